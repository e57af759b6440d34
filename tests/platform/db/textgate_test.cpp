/*
 * Checks the two text gates a statement passes before it is sent. The first refuses a lone half of
 * a surrogate pair (ORA 29275) or a NUL character (911), and the second refuses statements that
 * would change a held session setting (2248). The helper refusal runs one check and turns its
 * DbError into that number, with 0 meaning the check passed, so each table row needs only an input
 * and a number. The session gate reads SqlTokens rather than raw text, and it also takes the bound
 * values so that a setting name passed through a placeholder is judged too.
 */
#include "platform/db/dberror.h"
#include "platform/db/sqltext.h"
#include "platform/db/textgate.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Returns the ORA number of the DbError that check throws, or 0 when check returns normally; any
// other exception passes through and fails the test.
int refusal(const std::function<void()>& check)
{
    try {
        check();
    } catch (const db::DbError& error) {
        return error.oraNumber();
    }
    return 0;
}

TEST(SendableText, whole_characters_pass_and_halves_of_pairs_or_nul_are_refused_with_where_they_stand)
{
    struct Case {
        QString text;
        int ora;
    };
    // Whole pairs pass, as in the third row. Each refused row holds at least one unpaired half: a
    // high half alone or before a quote, a low half after a letter, a low half before a high one,
    // or a high half followed by a complete pair.
    const std::vector<Case> cases = {
        {QString(), 0},
        {QStringLiteral("O'Brien \\ 张三\r\n"), 0},
        {QString::fromUtf16(u"\U0002A6A5 and \U0001F600"), 0},
        {QString::fromUtf16(u"\xD800"), 29275},
        {QString::fromUtf16(u"\xDBFF'"), 29275},
        {QString::fromUtf16(u"a\xDC00"), 29275},
        {QString::fromUtf16(u"\xDC00\xD800"), 29275},  // the halves in the wrong order
        {QString::fromUtf16(u"\xD800\xD800\xDC00"), 29275},
        {QString(QChar(u'\0')), 911},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), 911},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { db::RequireSendableText(c.text, u"the statement"); }), c.ora) << c.text.toStdString();

    // Bound values are checked by name: the message gives the name as NAME and places U+DC01 at
    // character 3, counting UTF-16 units from 1 after "a" and "b".
    try {
        db::RequireSendableStatement(QStringLiteral("SELECT :name FROM dual"),
                                     {{QStringLiteral("NAME"), Variant(QString::fromUtf16(u"ab\xDC01"))}});
        ADD_FAILURE() << "refused";
    } catch (const db::DbError& error) {
        EXPECT_EQ(error.text().toStdString(),
                  "ORA-29275: partial multibyte character: the value of :NAME holds half of a surrogate pair "
                  "(U+DC01 at character 3) that is no character");
    }
    // A QByteArray value with a NUL byte inside is not refused, because only text values go
    // through the character checks.
    EXPECT_EQ(refusal([] {
                  db::RequireSendableStatement(QStringLiteral("SELECT :b FROM dual"),
                                               {{QStringLiteral("b"), Variant(QByteArray("a\0b", 3))}});
              }),
              0)
        << "bytes are bytes";
}

TEST(SessionSettings, only_statements_that_would_change_a_held_setting_are_refused)
{
    struct Case {
        const char* sql;
        int ora;
    };
    // Refused rows change a held setting by SET, RESET, DISCARD ALL, set_config (with a literal or
    // a computed name), quoted or schema-qualified names, an UPDATE of pg_settings, or a function
    // body. Allowed rows touch other settings, or contain the words only inside a string literal
    // or in a longer quoted name.
    const std::vector<Case> cases = {
        {"SET standard_conforming_strings = off", 2248},
        {"SET SESSION datestyle TO 'SQL, DMY'", 2248},
        {"set local Client_Encoding = 'GBK'", 2248},
        {"SET NAMES 'GBK'", 2248},
        {"RESET backslash_quote", 2248},
        {"RESET ALL", 2248},
        {"DISCARD ALL", 2248},
        {"SELECT set_config('datestyle', 'German', false)", 2248},
        {"SELECT set_config(lower('DATESTYLE'), 'German', false)", 2248},
        {"UPDATE pg_settings SET setting = 'on' WHERE name LIKE 'backslash%'", 2248},
        {"SELECT \"set_config\"('datestyle', 'German', false)", 2248},
        {"SELECT pg_catalog.\"set_config\"('backslash_quote', 'on', false)", 2248},
        {"UPDATE pg_catalog.\"pg_settings\" SET setting = 'on' WHERE name = 'backslash_quote'", 2248},
        {"SELECT \"set_config_x\"('datestyle', 'German', false)", 0},
        {"CREATE FUNCTION f() RETURNS void LANGUAGE sql AS 'SET standard_conforming_strings = off'", 2248},
        {"SET lock_timeout = 500", 0},
        {"SET search_path = x", 0},
        {"RESET TIME ZONE", 0},
        {"SELECT set_config('search_path', 'x', false)", 0},
        {"UPDATE reader SET name = 'standard_conforming_strings' WHERE cert_id = 'R1'", 0},
        {"SELECT 'SET standard_conforming_strings = off' FROM dual", 0},
        {"DISCARD PLANS", 0},
    };
    for (const Case& c : cases) {
        // The tokens are built once per case, outside the lambda, so that only the gate itself
        // runs inside refusal.
        const db::SqlTokens tokens(QString::fromUtf8(c.sql));
        EXPECT_EQ(refusal([&] { db::RequireSessionSettingsKept(tokens, {}); }), c.ora) << c.sql;
    }
    // The setting name arrives only through :n, so the gate must look up the bound value; the
    // mixed-case "Standard_Conforming_Strings" is still refused, while "search_path" passes.
    const db::SqlTokens bound(QStringLiteral("SELECT set_config(:n, 'off', false)"));
    EXPECT_EQ(refusal([&] {
                  db::RequireSessionSettingsKept(bound, {{QStringLiteral("n"), Variant("Standard_Conforming_Strings")}});
              }),
              2248);
    EXPECT_EQ(refusal([&] { db::RequireSessionSettingsKept(bound, {{QStringLiteral("n"), Variant("search_path")}}); }), 0);
}

}  // namespace
