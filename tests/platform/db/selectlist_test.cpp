/*
 * Tests the select-list reader. OuterSelectList splits the outermost SELECT of a token stream into
 * items, each with its first and last token and an optional alias, and OracleColumnName derives
 * the name the server would report for one item. NamesOf chains the two and gives nothing when the
 * list cannot be read. OracleColumnNames must give the same names when asked for the right count
 * and nothing when asked for one more.
 */
#include "platform/db/selectlist.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using db::SqlTokens;

struct NamesCase {
    const char16_t* sql;
    std::vector<const char16_t*> names;
};

// An unreadable list gives nullopt, not an empty list, so a failure and a list without items stay
// apart.
std::optional<QStringList> NamesOf(const SqlTokens& tokens)
{
    const auto items = db::OuterSelectList(tokens);
    if (!items)
        return std::nullopt;
    QStringList names;
    for (const db::SelectItem& item : *items)
        names.append(db::OracleColumnName(tokens, item));
    return names;
}

TEST(OracleColumnName, names_columns_as_the_original_server_does)
{
    // The expected names show the rules: unquoted names and expressions are upper-cased with
    // qualifiers and spaces dropped, though a string literal keeps its spaces; quoted aliases keep
    // their case, with doubled quotes made single; an alias replaces the expression. For example
    // nvl(a, 0) + 1 becomes NVL(A,0)+1.
    const std::vector<NamesCase> cases = {
        {u"SELECT reader_no, Name FROM reader", {u"READER_NO", u"NAME"}},
        {u"select r.reader_no, lib.r.name from reader r", {u"READER_NO", u"NAME"}},
        {u"SELECT a AS x, b y, c \"Mixed Case\", d AS \"low\" FROM t", {u"X", u"Y", u"Mixed Case", u"low"}},
        {u"SELECT a \"say \"\"hi\"\"\" FROM t", {u"say \"hi\""}},
        {u"SELECT t.\"Title\", \"Author\" FROM t", {u"Title", u"Author"}},
        {u"SELECT COUNT(*) FROM t", {u"COUNT(*)"}},
        {u"SELECT count(*) cnt, max(queue_no) AS top FROM t", {u"CNT", u"TOP"}},
        {u"SELECT nvl(a, 0) + 1, a * 2 FROM t", {u"NVL(A,0)+1", u"A*2"}},
        {u"SELECT TO_CHAR(d, 'yyyy/mm dd') FROM t", {u"TO_CHAR(D,'YYYY/MM DD')"}},
        {u"SELECT 'x', 1, -1, NULL, NULL empty FROM dual", {u"'X'", u"1", u"-1", u"NULL", u"EMPTY"}},
        {u"SELECT CASE WHEN a = 1 THEN 'y' END, CASE WHEN a = 2 THEN 'n' END flag FROM t",
         {u"CASEWHENA=1THEN'Y'END", u"FLAG"}},
        {u"SELECT CAST(a AS integer), EXTRACT(YEAR FROM d) y FROM t", {u"CAST(AASINTEGER)", u"Y"}},
        {u"SELECT DISTINCT a, b FROM t", {u"A", u"B"}},
        {u"SELECT ALL r.a FROM t", {u"A"}},
        {u"SELECT UNIQUE r.a FROM t", {u"A"}},
        // A comma inside parentheses is no item boundary.
        {u"SELECT (SELECT max(b), min(c) FROM u WHERE u.a = t.a) mb, decode(a, 1, 'y', 'n') FROM t",
         {u"MB", u"DECODE(A,1,'Y','N')"}},
        {u"WITH x AS (SELECT a, b FROM t) SELECT b, c total FROM x", {u"B", u"TOTAL"}},
        {u"SELECT a /* first, */ , b -- second, third\n FROM t", {u"A", u"B"}},
        {u"SELECT a FROM t UNION SELECT b FROM u", {u"A"}},
        {u"SELECT a, b;", {u"A", u"B"}},
    };
    for (const NamesCase& c : cases) {
        const SqlTokens tokens(QString::fromUtf16(c.sql));
        QStringList expected;
        for (const char16_t* name : c.names)
            expected.append(QString::fromUtf16(name));
        const std::optional<QStringList> names = NamesOf(tokens);
        ASSERT_TRUE(names.has_value()) << tokens.sql().toStdString();
        EXPECT_EQ(names->join(u'|').toStdString(), expected.join(u'|').toStdString()) << tokens.sql().toStdString();
        // With the exact number of names it returns the same list; with one more it returns
        // nothing, so a caller whose result has a different column count gets no names at all.
        EXPECT_EQ(db::OracleColumnNames(tokens, static_cast<int>(expected.size())), expected)
            << tokens.sql().toStdString();
        EXPECT_FALSE(db::OracleColumnNames(tokens, static_cast<int>(expected.size()) + 1).has_value())
            << tokens.sql().toStdString();
    }
}

TEST(OuterSelectList, gives_nothing_when_the_text_cannot_tell_the_columns)
{
    // A star in any item, a statement that is not a SELECT at its top, an empty item or list, and
    // empty text all give nothing; the DELETE case shows that a SELECT nested in a subquery is not
    // taken as the outer list.
    const std::vector<const char16_t*> cases = {
        u"SELECT * FROM t",
        u"SELECT t.* FROM t",
        u"SELECT a, t.* FROM t",
        u"SELECT DISTINCT * FROM t",
        u"UPDATE t SET a = 1",
        u"DELETE FROM t WHERE a IN (SELECT b FROM u)",
        u"SELECT a, FROM t",
        u"SELECT FROM t",
        u"",
    };
    for (const char16_t* sql : cases) {
        const SqlTokens tokens(QString::fromUtf16(sql));
        EXPECT_FALSE(db::OuterSelectList(tokens).has_value()) << tokens.sql().toStdString();
    }
}

TEST(OuterSelectList, separates_an_alias_from_its_expression)
{
    const SqlTokens tokens(QStringLiteral("SELECT nvl(a, 0) AS total, b.c d, e FROM t"));
    const auto items = db::OuterSelectList(tokens);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3u);
    const db::SelectItem& total = (*items)[0];
    // first and last are token positions read back through tokens.text; for the first item they
    // span nvl to the closing parenthesis and leave AS total out.
    EXPECT_EQ(tokens.text(total.first).toString().toStdString(), "nvl");
    EXPECT_EQ(tokens.text(total.last).toString().toStdString(), ")");
    EXPECT_EQ(total.alias.toStdString(), "total");
    EXPECT_FALSE(total.aliasQuoted);
    const db::SelectItem& d = (*items)[1];
    EXPECT_EQ(tokens.text(d.first).toString().toStdString(), "b");
    EXPECT_EQ(tokens.text(d.last).toString().toStdString(), "c");
    EXPECT_EQ(d.alias.toStdString(), "d");
    const db::SelectItem& e = (*items)[2];
    // A one-token item has first equal to last, and an item without an alias has an empty alias
    // text.
    EXPECT_EQ(e.first, e.last);
    EXPECT_TRUE(e.alias.isEmpty());
}

}  // namespace
