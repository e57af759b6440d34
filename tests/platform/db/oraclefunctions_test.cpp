/*
 * Checks the layer's DUMP and UNISTR functions and the NLS parameters view against the text the
 * server gives. The fixture evaluates one expression through a single-row SELECT FROM dual. value
 * returns the first cell of that query, and failure runs the same query and turns a DbError into
 * its ORA number. Most function cases run twice, bare and wrapped in substr(…, 1), so both a
 * top-level result and a nested call are covered. Later tests add table columns, ordering and
 * grouping, transactions and a second connection.
 */
#include "platform/db/connection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <functional>

using db::DbError;
using testsupport::TestDatabase;

namespace {

class OracleFunctions : public ::testing::Test {
protected:
    // Each test gets a fresh TestDatabase and one connected session before its body runs; value
    // and failure both rely on session being set here.
    void SetUp() override { session = database.connect(); }

    // Reads only row 0, column 0 of the result, so the expression must yield one scalar, as any
    // expression over dual does.
    Variant value(const QString& expression)
    {
        const db::Rowset rows = session->Query(QStringLiteral("SELECT %1 FROM dual").arg(expression));
        return rows.value(0, 0);
    }

    // A DbError becomes its ORA number and success gives 0, so a case that expects a refusal fails
    // with 0 instead of throwing; any other exception type passes through to the test.
    int failure(const QString& expression)
    {
        try {
            value(expression);
        } catch (const DbError& error) {
            return error.oraNumber();
        }
        return 0;
    }

    // Declared before session: members are destroyed in reverse order, so the connection ends
    // before the database it points at.
    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

TEST_F(OracleFunctions, dump_shows_text_as_the_server_shows_national_character_text)
{
    struct Case {
        const char* expression;
        const char* expected;
    } const cases[] = {
        {"dump('AB', 16)", "Typ=1 Len=4: 0,41,0,42"},
        {"dump('中文', 16)", "Typ=1 Len=4: 4e,2d,65,87"},
        {"dump('中', 1016)", "Typ=1 Len=2 CharacterSet=AL16UTF16: 4e,2d"},
        {"dump('AB')", "Typ=1 Len=4: 0,65,0,66"},
        {"dump('AB', 1010)", "Typ=1 Len=4 CharacterSet=AL16UTF16: 0,65,0,66"},
        {"dump('AB', 8)", "Typ=1 Len=4: 0,101,0,102"},
        {"dump('Ā', 8)", "Typ=1 Len=2: 1,0"},
        // Above U+FFFF: a surrogate pair, four bytes.
        {"dump('𠀀', 16)", "Typ=1 Len=4: d8,40,dc,0"},
        {"dump(' a ', 16)", "Typ=1 Len=6: 0,20,0,61,0,20"},
        // NULL, and the empty text the server holds as NULL.
        {"dump(NULL, 16)", "NULL"},
        {"dump('', 16)", "NULL"},
        {"dump(substr('AB', 5), 16)", "NULL"},
        {"dump(unistr('\\0041\\4E2D'), 16)", "Typ=1 Len=4: 0,41,4e,2d"},
    };
    // For the first case the second query is SELECT substr(dump('AB', 16), 1) FROM dual, which
    // must give exactly the same text as the bare dump.
    for (const Case& c : cases) {
        // A whole column is dumped by the layer as it fetches; inside an
        // expression the server's function does it. Both give the same text.
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), Variant(c.expected)) << c.expression;
        EXPECT_EQ(value(QStringLiteral("substr(%1, 1)").arg(QString::fromUtf8(c.expression))), Variant(c.expected)) << c.expression;
    }
}

TEST_F(OracleFunctions, ordering_and_grouping_by_a_dump_use_the_dump_text)
{
    session->Execute(QStringLiteral("CREATE TABLE t (a varchar(10))"));
    // Three rows with one duplicate, so grouping by the dump yields two groups and ordering has a
    // tie to keep together.
    for (const char* a : {"ab", "b", "b"})
        session->Execute(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QLatin1String(a)));
    // 'ab' sorts first, but its dump ("Len=4") after that of 'b' ("Len=2").
    for (const char* sql : {"SELECT dump(a, 16) FROM t ORDER BY 1", "SELECT dump(a, 16) d FROM t ORDER BY d"}) {
        const db::Rowset rows = session->Query(QString::fromUtf8(sql));
        // Both spellings of the order, by position and by alias, must give three rows, with the
        // two 'b' dumps first and the 'ab' dump last.
        ASSERT_EQ(rows.rowCount, 3) << sql;
        EXPECT_EQ(rows.value(0, 0), Variant("Typ=1 Len=2: 0,62")) << sql;
        EXPECT_EQ(rows.value(2, 0), Variant("Typ=1 Len=4: 0,61,0,62")) << sql;
    }
    const db::Rowset grouped =
        session->Query(QStringLiteral("SELECT dump(a, 16), count(*) FROM t GROUP BY dump(a, 16) ORDER BY 2"));
    // Ordering by the count puts the single 'ab' group first, so row 1 is the 'b' group with its
    // count of 2.
    ASSERT_EQ(grouped.rowCount, 2);
    EXPECT_EQ(grouped.value(1, 0), Variant("Typ=1 Len=2: 0,62"));
    EXPECT_EQ(grouped.value(1, 1), Variant(2));
}

TEST_F(OracleFunctions, dump_of_a_column_reads_what_the_column_holds)
{
    session->Execute(QStringLiteral("CREATE TABLE marc_data (marc_rec_no varchar(10), marc01 varchar(4000))"));
    session->Execute(QStringLiteral("INSERT INTO marc_data VALUES ('1', '中 A')"));
    session->Execute(QStringLiteral("INSERT INTO marc_data VALUES ('2', NULL)"));
    // marc01 holds three characters, so substr(marc01, 501) starts past its end and gives NULL,
    // whose dump is the text NULL; row 2 holds NULL outright and dumps the same way.
    const db::Rowset rows = session->Query(QStringLiteral(
        "SELECT dump(marc01, 16), dump(substr(marc01, 2, 500), 16), dump(substr(marc01, 501), 16) "
        "FROM marc_data ORDER BY marc_rec_no"));
    ASSERT_EQ(rows.rowCount, 2);
    EXPECT_EQ(rows.value(0, 0), Variant("Typ=1 Len=6: 4e,2d,0,20,0,41"));
    EXPECT_EQ(rows.value(0, 1), Variant("Typ=1 Len=4: 0,20,0,41"));
    EXPECT_EQ(rows.value(0, 2), Variant("NULL")) << "a piece beyond the end of the text";
    EXPECT_EQ(rows.value(1, 0), Variant("NULL"));
    // The dump column must be reported as text even when the value it dumps is NULL.
    EXPECT_EQ(rows.columns[0].typeCode, db::typecode::Text);
}

TEST_F(OracleFunctions, unistr_reads_four_digit_escapes_and_doubled_backslashes)
{
    struct Case {
        const char* expression;
        // Expected values are Variants so that the NULL case compares against Variant::Null()
        // rather than against a text.
        Variant expected;
    } const cases[] = {
        {"unistr('\\0041\\0042\\0025')", Variant("AB%")},
        {"unistr('\\4e2d\\6587')", Variant("中文")},
        {"unistr('a\\\\b')", Variant("a\\b")},
        {"unistr('x\\D840\\DC00y')", Variant("x𠀀y")},
        {"unistr('中A')", Variant("中A")},
        {"unistr(NULL)", Variant::Null()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), c.expected) << c.expression;
}

TEST_F(OracleFunctions, what_the_functions_cannot_take_is_refused_alike_on_both_backends)
{
    struct Case {
        const char* expression;
        int ora;
    } const cases[] = {
        {"dump(12, 16)", db::ora::InconsistentDatatypes},
        {"dump('a', 17)", db::ora::InvalidNumberFormatModel},
        {"dump('a', 2016)", db::ora::InvalidNumberFormatModel},
        {"unistr('\\12')", db::ora::InvalidUnistrEscape},
        {"unistr('a\\')", db::ora::InvalidUnistrEscape},
        {"unistr('\\00G1')", db::ora::InvalidUnistrEscape},
        {"unistr('\\D840')", db::ora::InvalidUnistrEscape},
        {"unistr('\\DC00\\D840')", db::ora::InvalidUnistrEscape},
    };
    // Each refusal must also come through substr(…, 1), so the same ORA number is given wherever
    // the call sits in an expression.
    for (const Case& c : cases) {
        EXPECT_EQ(failure(QString::fromUtf8(c.expression)), c.ora) << c.expression;
        EXPECT_EQ(failure(QStringLiteral("substr(%1, 1)").arg(QString::fromUtf8(c.expression))), c.ora) << c.expression;
    }
    // Beyond the number, the full message for a bad escape is compared; ADD_FAILURE records a
    // failure if no DbError arrives, so an accepted \x cannot pass unnoticed.
    try {
        value(QStringLiteral("unistr('\\x')"));
        ADD_FAILURE() << "unistr took \\x";
    } catch (const DbError& error) {
        EXPECT_EQ(error.text().toStdString(),
                  "ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'");
    }
}

TEST_F(OracleFunctions, a_failed_call_in_a_transaction_undoes_only_itself_and_a_rollback_keeps_the_functions)
{
    session->Execute(QStringLiteral("CREATE TABLE t (a varchar(10))"));
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO t VALUES ('kept')"));
    // The refused dump inside the open transaction must not undo the earlier INSERT: after the
    // commit the table still holds its one row.
    EXPECT_EQ(failure(QStringLiteral("dump('a', 3)")), db::ora::InvalidNumberFormatModel);
    EXPECT_EQ(value(QStringLiteral("dump('B', 16)")), Variant("Typ=1 Len=2: 0,42"));
    session->Commit();
    EXPECT_EQ(session->Query(QStringLiteral("SELECT count(*) FROM t")).value(0, 0), Variant(1));

    // A second connection uses both functions around a rollback; after it, unistr must still work
    // on that connection, so the rollback does not take the functions away.
    auto fresh = database.connect();
    fresh->Begin();
    EXPECT_EQ(fresh->Query(QStringLiteral("SELECT dump('A', 16) FROM dual")).value(0, 0), Variant("Typ=1 Len=2: 0,41"));
    fresh->Rollback();
    EXPECT_EQ(fresh->Query(QStringLiteral("SELECT unistr('\\0041') FROM dual")).value(0, 0), Variant("A"));
}

TEST_F(OracleFunctions, every_session_has_the_nls_view_whatever_its_schema_holds)
{
    const db::Rowset version = session->Query(
        QStringLiteral("select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'"));
    ASSERT_EQ(version.rowCount, 1);
    EXPECT_EQ(version.value(0, 0), Variant("10.2.0.1.0"));
    // The column is checked as VALUE in upper case and typed as text, although the query names it
    // in lower case.
    EXPECT_EQ(version.columns[0].name, QStringLiteral("VALUE"));
    EXPECT_EQ(version.columns[0].typeCode, db::typecode::Text);
    // The view is named in lower case here and read through an alias, so it must be found however
    // the query spells and qualifies it.
    const db::Rowset national = session->Query(
        QStringLiteral("SELECT p.value FROM nls_database_parameters p WHERE p.parameter = 'NLS_NCHAR_CHARACTERSET'"));
    ASSERT_EQ(national.rowCount, 1);
    EXPECT_EQ(national.value(0, 0), Variant("AL16UTF16")) << "the character set DUMP shows";
}

}  // namespace
