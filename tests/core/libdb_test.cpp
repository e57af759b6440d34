/*
 * Exercises the database helper layer against a live test database on SQLite or PostgreSQL:
 * selects, statements, procedure calls, transactions, the server clock, and connect and reconnect.
 * Most tests start from LibDbTest, which resets the client globals, counts beeps, builds the
 * reader tables and the commit-mark table, and connects the client. Each helper returns 0 or -1
 * and on failure fills the shared LastError record. LIB_ErrorHandle then shows the scripted box,
 * writes the daily log and clears the record. Select results are read as a grid: row 0 holds field
 * names, row 1 type codes, data from row 2, and one spare row and column.
 */
#include "core/basLibCommon.h"
#include "core/dbtransaction.h"
#include "db/schema.h"
#include "platform/db/procedures/registry.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/runtime/beep.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/screen.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostiletext.h"
#include "tests/support/pgwire.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <functional>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

// Two reader types are seeded so that every insert can name type '01' and meet the foreign key.
// The reader columns give the conversion test a padded text, a number with decimals and a date,
// and the type table gives it a whole number through a join.
const QStringList kReaderSchema = {
    QStringLiteral("CREATE TABLE reader_type (type_code varchar(4) CONSTRAINT pk_reader_type PRIMARY KEY, "
                   "type_name varchar(40), lend_qty numeric(4))"),
    QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY, name varchar(40) NOT NULL, "
                   "reader_type varchar(4) CONSTRAINT fk_reader_ref_type REFERENCES reader_type (type_code), "
                   "debt numeric(12,2), card_state char(6), born date)"),
    QStringLiteral("INSERT INTO reader_type VALUES ('01', 'Undergraduate', 10)"),
    QStringLiteral("INSERT INTO reader_type VALUES ('02', 'Teacher', 30)"),
};

// Fixture for the helper tests: a fresh TestDatabase per test, the client connected to it, and a
// beep counter that failing helpers raise.
class LibDbTest : public testsupport::WindowTest {
protected:
    // The client state is reset before the database is built, so no session, error record or
    // result from an earlier test reaches this one. The beep handler is in place before any helper
    // can fail.
    void SetUp() override
    {
        testsupport::ResetClientState();
        SetBeepHandler([this] { ++beeps; });
        database = std::make_unique<TestDatabase>();
        database->run(kReaderSchema);
        // A library's own: a lost commit is told by the mark its message wrote.
        database->run({demo::TableStatement(QStringLiteral("lt_commit_mark"))});
        // Connects the client globals that the LIB_DB helpers use to the schema just built.
        database->connectClient();
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        // The database is held by pointer so that each test's SetUp builds a new one and this
        // reset drops it after the window fixture has gone.
        database.reset();
    }

    qsizetype countRows(const QString& where)
    {
        SelectResult count;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM reader WHERE ") + where, count, 0), 0)
            << LastError.gstrErrDesc.toStdString();
        return static_cast<qsizetype>(count(2, 0).toDouble());
    }

    // Both values go through LIB_SqlQuote, so ids and names with apostrophes stay single literals.
    // Every reader gets type '01', which kReaderSchema seeds, so the foreign key holds.
    void insertReader(const QString& id, const QString& name = QStringLiteral("Ann"))
    {
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES (%1, %2, '01')")
                                     .arg(LIB_SqlQuote(id), LIB_SqlQuote(name)),
                                 0),
                  0)
            << LastError.gstrErrDesc.toStdString();
    }

    // Before the message table is loaded a coded box shows its code
    // without the type letter.
    void expectBox(const char* text) { messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QString::fromUtf8(text)}); }

    std::unique_ptr<TestDatabase> database;
    int beeps = 0;
};

TEST_F(LibDbTest, select_lays_out_names_type_codes_values_and_the_spare_row_and_column)
{
    insertReader(QStringLiteral("R1"), QStringLiteral("Ann"));
    insertReader(QStringLiteral("R2"), QStringLiteral("Bob"));
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id, name, debt FROM reader ORDER BY cert_id"), result, 0), 0);

    // Header(0) and Header(1) match the two data rows and the three selected fields, and Header(2)
    // is left unset.
    EXPECT_EQ(result.Header(0), Variant(2));
    EXPECT_EQ(result.Header(1), Variant(3));
    EXPECT_TRUE(result.Header(2).isEmpty());
    const std::vector<Variant> names = {Variant("CERT_ID"), Variant("NAME"), Variant("DEBT")};
    // The type codes come per field: the two varchar columns give 10 and the numeric debt column
    // gives 7.
    const std::vector<Variant> types = {Variant(10), Variant(10), Variant(7)};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(result(0, c), names[c]);
        EXPECT_EQ(result(1, c), types[c]);
    }
    EXPECT_EQ(result(2, 0), Variant("R1"));
    EXPECT_EQ(result(3, 1), Variant("Bob"));
    // The last row and the last column are spare and stay empty.
    for (int c = 0; c <= 3; ++c)
        EXPECT_TRUE(result(4, c).isEmpty()) << c;
    // With two data rows and three fields the grid runs to row 4 and column 3. That is names,
    // types, R1, R2 and one spare row, and three fields plus one spare column.
    for (qsizetype r = 0; r <= 4; ++r)
        EXPECT_TRUE(result(r, 3).isEmpty()) << r;
    EXPECT_EQ(beeps, 0);
}

TEST_F(LibDbTest, a_query_without_rows_keeps_names_types_and_one_spare_row)
{
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id, debt FROM reader WHERE 1 = 0"), result, 0), 0);
    EXPECT_EQ(result.RowCount(), 0);
    EXPECT_EQ(result.FieldCount(), 2);
    // With no data rows the bounds are still 2 and 2. Rows 0 and 1 hold names and types and row 2
    // is spare; columns 0 and 1 are the fields and column 2 is spare. Row 3 is out of range, so
    // reading it throws.
    EXPECT_EQ(result.UBoundRow(), 2);
    EXPECT_EQ(result.UBoundColumn(), 2);
    EXPECT_EQ(result(0, 1), Variant("DEBT"));
    EXPECT_EQ(result(1, 1), Variant(7));
    EXPECT_TRUE(result(2, 0).isEmpty());
    EXPECT_THROW(result(3, 0), RuntimeError);
}

TEST_F(LibDbTest, values_are_converted_by_the_type_of_their_field)
{
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, debt, card_state, born) "
                                            "VALUES ('R1', '  Ann   ', '01', 12.5, 'ok', '2001-02-03')"),
                             0),
              0)
        << LastError.gstrErrDesc.toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R2', 'Bob')"), 0), 0);
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT r.name, r.debt, r.card_state, r.born, t.lend_qty, r.reader_type "
                                           "FROM reader r LEFT JOIN reader_type t ON t.type_code = r.reader_type "
                                           "ORDER BY r.cert_id"),
                            result, 0),
              0)
        << LastError.gstrErrDesc.toStdString();

    EXPECT_EQ(result(2, 0), Variant("  Ann")) << "trailing blanks go, leading blanks stay";
    EXPECT_EQ(result(2, 1), Variant(12.5));
    EXPECT_EQ(result(2, 2), Variant("ok")) << "a padded fixed-width text arrives without its padding";
    EXPECT_TRUE(result(2, 3).isEmpty()) << "dates are never values of the layout";
    // Row 1 holds the type codes. The date column born gives 8, and lend_qty, a numeric with no
    // decimals, gives 3, unlike debt's 7.
    EXPECT_EQ(result(1, 3), Variant(8));
    // Reader R1's type '01' joins to lend_qty 10, and it arrives as the double 10.0.
    EXPECT_EQ(result(2, 4), Variant(10.0));
    EXPECT_EQ(result(1, 4), Variant(3));

    // NULL text is the empty text, a NULL number 0.
    EXPECT_EQ(result(3, 5), Variant(""));
    EXPECT_EQ(result(3, 1), Variant(0.0));
    // R2 has no reader type, so the LEFT JOIN gives a NULL lend_qty, and that arrives as 0.0 as
    // well.
    EXPECT_EQ(result(3, 4), Variant(0.0));
    // Checks that the NULL debt becomes a numeric zero and not a text.
    EXPECT_TRUE(result(3, 1).isNumber());
}

TEST_F(LibDbTest, failed_select_keeps_the_previous_result_and_fills_the_record)
{
    insertReader(QStringLiteral("R1"));
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM reader"), result, 0), 0);

    // The failed select leaves result holding the earlier R1 row and not an empty grid. It records
    // kind, ORA number, the failing helper's name and a description beginning with the ORA code.
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM no_such_table"), result, 0), -1);
    EXPECT_EQ(result.RowCount(), 1);
    EXPECT_EQ(result(2, 0), Variant("R1"));
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(LastError.glngOraErr, 942);
    EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_Select"));
    EXPECT_TRUE(LastError.gstrErrDesc.startsWith(QStringLiteral("ORA-00942"))) << LastError.gstrErrDesc.toStdString();
    // One beep for the one failure; the successful select before it did not beep.
    EXPECT_EQ(beeps, 1);

    // The reporter clears all but the ORA number.
    expectBox("CM012");
    // LIB_ErrorHandle shows the queued CM012 box and returns 0.
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(LastError.gintErrKind, 0);
    EXPECT_TRUE(LastError.gstrErrDesc.isEmpty());
    EXPECT_TRUE(LastError.gstrErrProc.isEmpty());
    EXPECT_EQ(LastError.glngOraErr, 942);
}

TEST_F(LibDbTest, a_read_by_key_gives_the_rows_of_the_select_each_time_and_fails_as_it_fails)
{
    insertReader(QStringLiteral("R1"), QStringLiteral("Ann"));
    insertReader(QStringLiteral("R2"), QStringLiteral("Bob"));
    // The same statement for each key, as a desk reads one reader after
    // another; in a transaction too, where the desk re-reads under its locks.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction) {
            ASSERT_EQ(LIB_DB_BeginTrans(), 0);
        }
        // R1 is read twice, to check that a repeated key still gives what the plain select gives,
        // and R3 matches no row, covering an empty result.
        for (const char* id : {"R1", "R2", "R1", "R3"}) {
            const QString sql = QStringLiteral("SELECT cert_id, name FROM reader WHERE cert_id = ") + LIB_SqlQuote(QString::fromLatin1(id));
            SelectResult byKey;
            SelectResult plain;
            ASSERT_EQ(LIB_DB_SelectByKey(sql, byKey), 0) << LastError.gstrErrDesc.toStdString();
            ASSERT_EQ(LIB_DB_Select(sql, plain, 0), 0);
            ASSERT_EQ(byKey.RowCount(), plain.RowCount()) << id;
            // Compares rows 0 through RowCount+1: names, type codes and every data row.
            for (qsizetype r = 0; r < plain.RowCount() + 2; ++r) {
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ(byKey(r, c), plain(r, c)) << id << " " << r << "," << c;
            }
        }
        if (inTransaction) {
            ASSERT_EQ(LIB_DB_CommitTrans(), 0);
        }
    }
    // A failure leaves the result as it was and is recorded as the select's.
    SelectResult kept;
    ASSERT_EQ(LIB_DB_SelectByKey(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R2'"), kept), 0);
    EXPECT_EQ(LIB_DB_SelectByKey(QStringLiteral("SELECT cert_id FROM no_such_table WHERE cert_id = 'R2'"), kept), -1);
    EXPECT_EQ(kept(2, 0), Variant("R2"));
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(LastError.glngOraErr, 942);
    expectBox("CM012");
    EXPECT_EQ(LIB_ErrorHandle(), 0);
}

TEST_F(LibDbTest, a_failure_of_a_helper_is_kept_until_a_later_one_overwrites_it)
{
    // The insert leaves out name, which is NOT NULL, so the server refuses it and the test expects
    // 1400 under the execute kind.
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id) VALUES ('R9')"), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 1400);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE);
    SelectResult result;
    // A later success does not clear the record: the number and the helper name of the earlier
    // failure stay until another failure replaces them.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM reader"), result, 0), 0);
    EXPECT_EQ(LastError.glngOraErr, 1400) << "a helper that succeeds leaves the record as it was";
    EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_Execute"));
}

TEST(LibSqlQuote, quotes_and_doubles_apostrophes)
{
    struct Case {
        Variant value;
        QString literal;
    };
    // Every value, numbers too, is wrapped in apostrophes and each inner apostrophe is doubled.
    // Null and the empty text both give two apostrophes. For example a''b has two inner
    // apostrophes, which become four, and is then wrapped as 'a''''b'.
    const std::vector<Case> cases = {
        {Variant::Null(), QStringLiteral("''")},
        {Variant(""), QStringLiteral("''")},
        {Variant("O'Brien"), QStringLiteral("'O''Brien'")},
        {Variant("a''b"), QStringLiteral("'a''''b'")},
        {Variant("'"), QStringLiteral("''''")},
        {Variant(12), QStringLiteral("'12'")},
        {Variant(1.5), QStringLiteral("'1.5'")},
        {Variant(u"张三"), QStringLiteral("'张三'")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LIB_SqlQuote(c.value), c.literal) << c.literal.toStdString();
}

TEST_F(LibDbTest, a_quoted_value_comes_back_as_it_was)
{
    // The value carries apostrophes, a statement separator and a comment marker. Finding it by an
    // equal test and reading it back unchanged shows LIB_SqlQuote keeps it one literal.
    const QString awkward = QStringLiteral("O'Brien ''; DROP TABLE reader; --");
    insertReader(QStringLiteral("R1"), awkward);
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT name FROM reader WHERE name = ") + LIB_SqlQuote(awkward), result, 0), 0);
    ASSERT_EQ(result.RowCount(), 1);
    EXPECT_EQ(result(2, 0), Variant(awkward));
}

// On PostgreSQL the session is opened where the server would read a
// backslash in a literal as an escape (the workstation's PGOPTIONS).
TEST_F(LibDbTest, a_hostile_quoted_value_changes_no_row_and_runs_no_other_statement_or_is_refused_clearly)
{
    insertReader(QStringLiteral("R1"));
    insertReader(QStringLiteral("R2"), QStringLiteral("Bob"));
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("CREATE TABLE note (id varchar(10), body varchar(2000000))"), 0), 0);
    {
        // The environment variable is set only around this reconnect, so the new session starts
        // with the loose quoting options and the variable is restored as the block ends.
        testsupport::ScopedEnvironment loose("PGOPTIONS", testsupport::LooseQuotingOptions());
        ASSERT_EQ(LIB_DB_Connect(), 0) << LastError.gstrErrDesc.toStdString();
    }
    int stored = 0;
    // Each text goes into the three statement shapes a desk uses. A text that HostileTexts marks
    // with refusedWith must fail all three with that number. Any other text must match no reader,
    // change no row, and be stored and read back unchanged.
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        SCOPED_TRACE(hostile.label);
        const QString quoted = LIB_SqlQuote(hostile.text);
        // The id counts only stored texts, because a refused text skips the increment; so each
        // stored note has its own id.
        const QString id = QStringLiteral("N%1").arg(stored);
        // The login check, the password change and a save.
        SelectResult login;
        const qint16 checked = LIB_DB_Select(
            QStringLiteral(" SELECT count(*) FROM reader WHERE cert_id = %1 AND name = %1 ").arg(quoted), login, 0);
        qint64 changed = -1;
        const qint16 updated =
            LIB_DB_ExecuteCount(QStringLiteral("UPDATE reader SET debt = 99 WHERE cert_id = %1 ").arg(quoted), changed, 0);
        const qint16 saved = LIB_DB_Execute(QStringLiteral("INSERT INTO note VALUES ('%1', %2)").arg(id, quoted), 0);
        if (hostile.refusedWith != 0) {
            for (const qint16 returned : {checked, updated, saved})
                EXPECT_EQ(returned, -1);
            EXPECT_EQ(LastError.glngOraErr, hostile.refusedWith) << LastError.gstrErrDesc.toStdString();
            EXPECT_TRUE(LastError.gstrErrDesc.contains(QStringLiteral("ORA-%1").arg(hostile.refusedWith, 5, 10, QLatin1Char('0'))))
                << LastError.gstrErrDesc.toStdString();
            continue;
        }
        ASSERT_EQ(checked, 0) << LastError.gstrErrDesc.toStdString();
        // A count arrives as a number, so no match is the double 0.0.
        EXPECT_EQ(login(2, 0), Variant(0.0)) << "no worker matches";
        EXPECT_EQ(updated, 0) << LastError.gstrErrDesc.toStdString();
        EXPECT_EQ(changed, 0);
        ASSERT_EQ(saved, 0) << LastError.gstrErrDesc.toStdString();
        SelectResult body;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT body FROM note WHERE id = '%1'").arg(id), body, 0), 0);
        ASSERT_EQ(body.RowCount(), 1);
        EXPECT_TRUE(body(2, 0).toText() == hostile.text) << "the text comes back as it was saved";
        ++stored;
    }
    // After every text has run, the reader table still has its two rows and no row has debt 99, so
    // no text went beyond its literal.
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 2) << "the reader table is there, its rows unchanged";
    EXPECT_EQ(countRows(QStringLiteral("debt = 99")), 0);
}

// A LIKE means the same on both backends: "%" and "_" are the wildcards and
// every other character, "\" too, stands for itself, unless the statement
// names an escape character of its own.
TEST_F(LibDbTest, like_has_no_escape_character_unless_the_statement_names_one)
{
    // The names separate the backslash cases: R1 has one backslash between a and b, R2 two, R6
    // ends in one, and R7 has nothing between a and b.
    const std::vector<std::pair<const char*, QString>> readers = {
        {"R1", QStringLiteral("a\\b")},   {"R2", QStringLiteral("a\\\\b")}, {"R3", QStringLiteral("a%b")},
        {"R4", QStringLiteral("a_b")},    {"R5", QStringLiteral("axb")},    {"R6", QStringLiteral("C:\\temp\\")},
        {"R7", QStringLiteral("ab")},
    };
    for (const auto& [id, name] : readers)
        insertReader(QString::fromLatin1(id), name);
    // Worked cases: 'a\%' finds R1 and R2, because the backslash is a plain character and the
    // percent sign the wildcard. 'a\_b' wants exactly one character between the backslash and b,
    // which only R2's second backslash gives. 'a_b' matches any three-character a?b, so R1 counts
    // too. The ESCAPE case shows a named escape character still works.
    struct Case {
        QString condition;
        QStringList found;
    } const cases[] = {
        {QStringLiteral("name LIKE 'a\\b'"), {"R1"}},
        {QStringLiteral("name LIKE 'a\\%'"), {"R1", "R2"}},
        {QStringLiteral("name LIKE 'a\\_b'"), {"R2"}},
        {QStringLiteral("name LIKE '%\\'"), {"R6"}},
        {QStringLiteral("name LIKE 'a_b'"), {"R1", "R3", "R4", "R5"}},
        {QStringLiteral("name LIKE '%' || '\\' || '%'"), {"R1", "R2", "R6"}},
        {QStringLiteral("upper(name) LIKE upper('c:\\%') AND cert_id IS NOT NULL"), {"R6"}},
        {QStringLiteral("name NOT LIKE 'a\\b'"), {"R2", "R3", "R4", "R5", "R6", "R7"}},
        {QStringLiteral("(name LIKE ('a\\' || '%'))"), {"R1", "R2"}},
        {QStringLiteral("name LIKE 'a!%b' ESCAPE '!'"), {"R3"}},
        {QStringLiteral("name LIKE ") + LIB_SqlQuote(QStringLiteral("%\\temp\\")), {"R6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        SelectResult result;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM reader WHERE ") + c.condition +
                                    QStringLiteral(" ORDER BY cert_id"),
                                result, 0),
                  0)
            << LastError.gstrErrDesc.toStdString();
        QStringList found;
        // The data rows run from row 2 to RowCount+1.
        for (qsizetype row = 2; row < 2 + result.RowCount(); ++row)
            found << result(row, 0).toText();
        EXPECT_EQ(found, c.found);
    }
}

class LibDbOnPostgres : public LibDbTest {};

TEST_F(LibDbOnPostgres, server_notices_go_to_the_daily_log_and_leave_the_record_alone)
{
    testsupport::TestClientFolder folder{QString()};
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("CREATE FUNCTION warn_once() RETURNS integer LANGUAGE plpgsql AS "
                                            "'BEGIN RAISE WARNING ''disk nearly full''; RETURN 1; END'"),
                             0),
              0)
        << LastError.gstrErrDesc.toStdString();
    const LastErrorRecord before = LastError;
    SelectResult result;
    // A function that raises a warning makes the server send a notice with an otherwise successful
    // select.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT warn_once() FROM dual"), result, 0), 0);
    const QStringList lines = folder.logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    // The first 20 characters of a log line come before the entry's text. The notice is logged
    // once, with its level, and it neither beeps nor changes the error record.
    EXPECT_EQ(lines[0].mid(20).toStdString(), "Server notice: WARNING:  disk nearly full");
    EXPECT_EQ(LastError.gintErrKind, before.gintErrKind);
    EXPECT_EQ(beeps, 0);
}

TEST_F(LibDbTest, call_text_is_run_as_a_block_with_its_arguments)
{
    std::vector<Variant> received;
    // Registers a procedure under the name the call text uses, so the test can see which arguments
    // arrive. The procedure that had the name is returned into previous.
    const auto previous = db::RegisterProcedure(QStringLiteral("TEST_Record"), [&](db::ProcedureContext& call) {
        for (int i = 0; i < call.ArgumentCount(); ++i)
            received.push_back(call.In(i));
    });
    struct Case {
        QString call;
        std::vector<Variant> arguments;
    };
    // The cases cover blanks around the text, which are trimmed, and the name in another case.
    // They also cover quoted texts, where the doubled apostrophe arrives as one, a NULL that
    // arrives as Null, and a negative decimal.
    const std::vector<Case> cases = {
        {QStringLiteral("  TEST_Record 1,2  "), {Variant(1), Variant(2)}},
        {QStringLiteral("TEST_Record 'a','b''c',NULL"), {Variant("a"), Variant("b'c"), Variant::Null()}},
        {QStringLiteral("test_record  -1.5"), {Variant(-1.5)}},
    };
    for (const Case& c : cases) {
        received.clear();
        EXPECT_EQ(LIB_DB_CallProc(c.call, 0), 0) << c.call.toStdString() << ": " << LastError.gstrErrDesc.toStdString();
        EXPECT_EQ(received, c.arguments) << c.call.toStdString();
    }
    db::UnregisterProcedure(QStringLiteral("TEST_Record"));
}

TEST_F(LibDbTest, call_text_that_is_not_one_plain_call_fails_as_a_statement)
{
    struct Case {
        QString call;
        qint32 ora;
    };
    // Text after the name is put into a block as its argument list. So a closing parenthesis
    // followed by another statement, or a subquery, fails as a statement: the test expects 6550,
    // and 1756 for an unclosed quote. A text with no blank is refused by the client with -1.
    const std::vector<Case> cases = {
        {QStringLiteral("SYS_GetServerDate"), -1},                     // no blank: cannot be split
        {QStringLiteral("NO_SUCH_PROC 1"), 6550},                      // not declared
        {QStringLiteral("SYS_GetServerDate 1); DELETE FROM reader; X(1"), 6550},
        {QStringLiteral("SYS_GetServerDate (SELECT 1 FROM reader)"), 6550},
        {QStringLiteral("SYS_GetServerDate 'open"), 1756},
    };
    insertReader(QStringLiteral("R1"));
    for (const Case& c : cases) {
        EXPECT_EQ(LIB_DB_CallProc(c.call, 0), -1) << c.call.toStdString();
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE);
        EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_CallProc"));
        EXPECT_EQ(LastError.glngOraErr, c.ora) << c.call.toStdString() << ": " << LastError.gstrErrDesc.toStdString();
        expectBox("CM012");
        LIB_ErrorHandle();
    }
    // The one reader is still there, so the DELETE inside the third case never ran.
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 1);
}

TEST_F(LibDbTest, a_client_side_failure_does_not_carry_the_last_server_error_number)
{
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("SELECT * FROM no_such_table"), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 942);
    expectBox("CM012");
    LIB_ErrorHandle();
    // The last server error text still says 942, but this failure is the client's own.
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("NOBLANK"), 0), -1);
    // The client's own failure records -1 and the standard run-time text, while LIB_DB_OraErrNo
    // still reads 942 from the last server error text.
    EXPECT_EQ(LastError.glngOraErr, -1);
    EXPECT_EQ(LastError.gstrErrDesc, RuntimeError::standardText(vbErr::InvalidProcedureCall));
    EXPECT_EQ(LIB_DB_OraErrNo(), 942);
}

TEST_F(LibDbTest, ora_number_is_read_from_the_last_server_error_text)
{
    insertReader(QStringLiteral("R1"));
    EXPECT_EQ(LIB_DB_OraErrNo(), -1) << "no server error yet";
    LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'again')"), 0);
    // The second insert of R1 breaks the primary key, for which the test expects 1.
    EXPECT_EQ(LIB_DB_OraErrNo(), 1);
    SelectResult result;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT * FROM reader"), result, 0), 0);
    EXPECT_EQ(LIB_DB_OraErrNo(), 1) << "the text is not reset by a call that succeeds";
    LIB_DB_Execute(QStringLiteral("UPDATE reader SET nosuchcolumn = 1"), 0);
    EXPECT_EQ(LIB_DB_OraErrNo(), 904);
    // Clearing the server error text brings LIB_DB_OraErrNo back to -1.
    gOraDatabase->LastServerErrReset();
    EXPECT_EQ(LIB_DB_OraErrNo(), -1);
}

TEST_F(LibDbTest, close_does_nothing_and_the_session_goes_on)
{
    EXPECT_EQ(LIB_DB_Close(), 0);
    insertReader(QStringLiteral("R1"));
    EXPECT_EQ(countRows(QStringLiteral("cert_id = 'R1'")), 1);
}

TEST_F(LibDbTest, commit_without_a_transaction_returns_0_and_records_nothing)
{
    // Outside a transaction both commit and rollback return 0, record nothing and do not beep.
    EXPECT_EQ(LIB_DB_CommitTrans(), 0);
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_EQ(LastError.gintErrKind, 0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(LibDbTest, a_failed_statement_in_a_transaction_undoes_only_itself)
{
    // Within the transaction a failing insert and a failing select each undo only their own
    // effect. The commit still succeeds and keeps R1 and R2.
    LIB_DB_BeginTrans();
    insertReader(QStringLiteral("R1"));
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'twice')"), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 1);
    SelectResult ignored;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT nonsense FROM reader"), ignored, 0), -1);
    insertReader(QStringLiteral("R2"));
    ASSERT_EQ(LIB_DB_CommitTrans(), 0) << LastError.gstrErrDesc.toStdString();
    EXPECT_EQ(countRows(QStringLiteral("cert_id IN ('R1', 'R2')")), 2);
}

TEST_F(LibDbTest, rollback_undoes_the_transaction_and_a_nested_begin_changes_nothing)
{
    LIB_DB_BeginTrans();
    insertReader(QStringLiteral("R1"));
    // A begin inside a transaction returns 0 and adds no level, so the one rollback undoes both R1
    // and R2.
    EXPECT_EQ(LIB_DB_BeginTrans(), 0);
    insertReader(QStringLiteral("R2"));
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 0);

    LIB_DB_BeginTrans();
    insertReader(QStringLiteral("R3"));
    LIB_DB_BeginTrans();
    // The one commit ends the transaction even after two begins, so the rollback that follows has
    // nothing to undo and R3 stays.
    ASSERT_EQ(LIB_DB_CommitTrans(), 0);
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 1);
}

TEST_F(LibDbTest, a_commit_that_fails_returns_minus_one_and_keeps_nothing)
{
    // The deferred foreign key lets the insert of type 'XX' succeed and moves its check to the
    // commit. There it fails with 2091 and a description naming the constraint.
    database->run({QStringLiteral("CREATE TABLE loan (prop_no varchar(20), type_code varchar(4) "
                                  "CONSTRAINT fk_loan_ref_type REFERENCES reader_type (type_code) "
                                  "DEFERRABLE INITIALLY DEFERRED)")});
    LIB_DB_BeginTrans();
    insertReader(QStringLiteral("R1"));
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO loan VALUES ('P1', 'XX')"), 0), 0)
        << "the check waits for the commit";
    EXPECT_EQ(LIB_DB_CommitTrans(), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE);
    EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_CommitTrans"));
    EXPECT_EQ(LastError.glngOraErr, 2091);
    EXPECT_TRUE(LastError.gstrErrDesc.contains(QStringLiteral("FK_LOAN_REF_TYPE"))) << LastError.gstrErrDesc.toStdString();
    EXPECT_EQ(beeps, 1);
    expectBox("CM012");
    LIB_ErrorHandle();

    // The failed commit kept nothing: R1 from the same transaction is gone too.
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 0);
    insertReader(QStringLiteral("R2"));
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 1) << "the session goes on after the failed commit";
}

// A connect that fails, on a first start or in the reporter's reconnect,
// replaces nothing: the session and the database opened on it stay one pair,
// and a commit never reports work that no connection committed.
TEST_F(LibDbTest, a_failed_reconnect_leaves_the_session_and_its_database_as_they_were)
{
    // Copies of the shared pointers, so the test can check by identity that the failed connect
    // replaced neither global.
    const std::shared_ptr<OraSession> session = gOraSession;
    const std::shared_ptr<OraDatabase> opened = gOraDatabase;
    LIB_DB_BeginTrans();
    insertReader(QStringLiteral("R1"));

    const QString reachable = gstrDbName;
    // A target that cannot be reached, chosen for the backend under test, so that LIB_DB_Connect
    // fails with the connect kind.
    gstrDbName = testsupport::CurrentBackend() == db::Backend::Sqlite
                     ? QStringLiteral("sqlite:/nonexistent/vorlex/library.db")
                     : QStringLiteral("postgresql://127.0.0.1:1/vorlex_test");
    EXPECT_EQ(LIB_DB_Connect(), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_CONNECT);
    gstrDbName = reachable;
    EXPECT_EQ(gOraSession, session);
    EXPECT_EQ(gOraDatabase, opened);
    LastError = LastErrorRecord();

    // The transaction opened before the failed connect still commits on the old pair, and a
    // separate session sees its row.
    ASSERT_EQ(LIB_DB_CommitTrans(), 0) << LastError.gstrErrDesc.toStdString();
    auto other = database->connect();
    EXPECT_EQ(other->Query(QStringLiteral("SELECT count(*) FROM reader")).value(0, 0).toLong(), 1)
        << "the commit kept what the statements did, as another session sees";
}

TEST_F(LibDbTest, a_commit_without_a_connection_fails_with_3114)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    // Two ways to have no connection: never connecting, and a first connect that failed. Each must
    // make the commit fail with 3114 under LIB_DB_CommitTrans's name.
    const std::vector<Case> cases = {
        {"never connected", [] { testsupport::ResetClientState(); }},
        {"the first connect failed",
         [] {
             testsupport::ResetClientState();
             gstrDbName = QStringLiteral("sqlite:/nonexistent/vorlex/library.db");
             EXPECT_EQ(LIB_DB_Connect(), -1);
             EXPECT_FALSE(gOraSession || gOraDatabase) << "no half of a pair";
             LastError = LastErrorRecord();
         }},
    };
    for (const Case& c : cases) {
        c.setUp();
        // The fixture installs the beep handler after ResetClientState, so it is installed again
        // after each case's reset.
        SetBeepHandler([this] { ++beeps; });
        LIB_DB_BeginTrans();
        EXPECT_EQ(LIB_DB_CommitTrans(), -1) << c.what;
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE) << c.what;
        EXPECT_EQ(LastError.glngOraErr, 3114) << c.what;
        EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_CommitTrans")) << c.what;
        EXPECT_TRUE(LastError.gstrErrDesc.startsWith(QLatin1String("ORA-03114"))) << LastError.gstrErrDesc.toStdString();
        // With no connection a rollback still returns 0.
        EXPECT_EQ(LIB_DB_Rollback(), 0) << c.what;
    }
}

TEST_F(LibDbTest, execute_trims_blanks_and_option_1_turns_empty_literals_into_one_blank)
{
    // Blanks around the statement are trimmed. With option 0 the empty literal is stored as NULL,
    // and with option 1 as one blank, so each count finds one row.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("   INSERT INTO reader (cert_id, name, card_state) VALUES ('R1', 'Ann', '')   "), 0), 0);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name, card_state) VALUES ('R2', 'Bob', '')"), 1), 0);
    EXPECT_EQ(countRows(QStringLiteral("card_state IS NULL")), 1);
    EXPECT_EQ(countRows(QStringLiteral("card_state = ' '")), 1);
}

TEST_F(LibDbTest, server_date_is_the_pinned_clock)
{
    db::ServerClock::Pin(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)));
    // The text is the date followed by the time with no separator, 10 characters plus 8, giving
    // the 18 the later tests check.
    EXPECT_EQ(LIB_GetServerDate(), QStringLiteral("2026-03-0508:09:10"));
    // The clock's bind parameter is taken off the shared database object after each reading.
    EXPECT_EQ(gOraDatabase->Parameters().Count(), 0) << "the bind parameter is removed again";
}

TEST_F(LibDbTest, server_date_follows_a_shifted_server_clock)
{
    const QString now = LIB_GetServerDate();
    ASSERT_EQ(now.size(), 18) << now.toStdString();
    const QDateTime server = QDateTime::fromString(now, QStringLiteral("yyyy-MM-ddhh:mm:ss"));
    ASSERT_TRUE(server.isValid());
    // Three days is 259200 seconds. The upper bound allows 60 seconds between the two readings.
    db::ServerClock::Shift(3 * 86400);
    const QDateTime shifted = QDateTime::fromString(LIB_GetServerDate(), QStringLiteral("yyyy-MM-ddhh:mm:ss"));
    const qint64 difference = server.secsTo(shifted);
    EXPECT_GE(difference, 3 * 86400);
    EXPECT_LE(difference, 3 * 86400 + 60);
}

TEST_F(LibDbTest, the_server_clock_is_read_while_another_workstation_holds_a_write_transaction)
{
    // On SQLite the other workstation's transaction holds the whole file's
    // write lock; reading the clock has nothing to wait for.
    insertReader(QStringLiteral("R1"));
    // The other session holds a write transaction on a reader row, and the clock must be read
    // without a box or a recorded error while it does.
    auto other = database->connect(30000);
    other->Begin();
    other->Execute(QStringLiteral("UPDATE reader SET name = name WHERE cert_id = 'R1'"));

    EXPECT_EQ(LIB_GetServerDate().size(), 18);
    other->Rollback();
    EXPECT_EQ(messages.messages().size(), 0u) << "no box";
    EXPECT_EQ(LastError.gintErrKind, 0);
}

TEST_F(LibDbTest, server_date_failure_is_reported_and_gives_the_empty_text)
{
    // A clock procedure that throws makes LIB_GetServerDate report the failure itself, with the
    // CM206 box. It then returns the empty text and leaves LastError, Err and the parameters
    // cleared.
    const auto previous = db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), [](db::ProcedureContext&) {
        throw db::DbError(20001, QStringLiteral("clock unavailable"));
    });
    expectBox("CM206");
    EXPECT_EQ(LIB_GetServerDate(), QString());
    EXPECT_EQ(LastError.gintErrKind, 0) << "the reporter has cleared what it reported";
    EXPECT_EQ(Err.Number, 0);
    EXPECT_EQ(gOraDatabase->Parameters().Count(), 0);
    // The procedure returned at registration is put back, and the clock reads again.
    db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), previous);
    EXPECT_EQ(LIB_GetServerDate().size(), 18);
}

// A clock reading that meets a lost connection is recorded as a failed
// statement's, not reported as a run-time error, and the session is left
// lost: the caller reports it as it reports a statement's, with the offer to
// connect anew, the description and the clock's block in the daily log. On
// PostgreSQL the server ends the idle session, as it does one left
// overnight, and nothing the caller goes on to run reaches the server; on
// both backends the clock's block fails as a connection lost under it (3113)
// or before it (3114).
TEST_F(LibDbTest, a_lost_connection_at_the_clock_is_recorded_as_a_lost_connection_for_the_caller_to_report)
{
    const bool postgres = testsupport::CurrentBackend() == db::Backend::Postgres;
    const testsupport::TestClientFolder folder{QString()};
    database->connectClient();
    insertReader(QStringLiteral("R1"));
    // The real clock procedure is saved first, and the guard puts it back even when an ASSERT
    // leaves the test early.
    const db::Procedure clock = *db::FindProcedure(QStringLiteral("SYS_GetServerDate"));
    const auto clockBack = qScopeGuard([&] { db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), clock); });
    // Builds a lose step that replaces the clock with one throwing the given number.
    const auto failing = [](int number) {
        return [number] {
            db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), [number](db::ProcedureContext&) {
                throw db::DbError(number, QStringLiteral("the connection is gone"));
            });
        };
    };
    // The first case really ends the server process from another session and is skipped on SQLite.
    // The other two make the clock's block throw 3113 or 3114 on both backends.
    const struct {
        const char* name;
        bool serverEnded;  // the server really ended the session (PostgreSQL)
        std::function<void()> lose;
        qint32 number;
        ui::MessageAnswer answer;
    } cases[] = {
        {"the server ended the idle session", true,
         [&] {
             ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0);
             const qint64 process = static_cast<qint64>(gvarResult(2, 0).toDouble());
             database->connect()->Query(QStringLiteral("SELECT pg_terminate_backend(%1, 30000) FROM dual").arg(process));
             // The clock asks the server rather than carry its last answer forward.
             gOraDatabase->connection().SetServerClockInterval(std::chrono::milliseconds(0));
         },
         db::ora::EndOfFileOnChannel, ui::MessageAnswer::Ok},
        {"lost under the clock's block", false, failing(db::ora::EndOfFileOnChannel), db::ora::EndOfFileOnChannel,
         ui::MessageAnswer::Ok},
        {"lost before the clock's block, no reconnect", false, failing(db::ora::NotConnected), db::ora::NotConnected,
         ui::MessageAnswer::Cancel},
    };
    for (const auto& c : cases) {
        // The server-ended case needs PostgreSQL's process functions.
        if (c.serverEnded && !postgres)
            continue;
        SCOPED_TRACE(c.name);
        database->connectClient();
        const std::shared_ptr<OraDatabase> before = gOraDatabase;
        const qsizetype logged = folder.logLines().size();
        c.lose();
        // The caller's statement is set first, to show that the clock's failure leaves its own
        // block in gstrSQL for the report to log.
        gstrSQL = QStringLiteral("UPDATE reader SET debt = 7");

        EXPECT_EQ(LIB_GetServerDate(), QString());
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "") << "no box at the reading";
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE);
        EXPECT_EQ(LastError.glngOraErr, c.number);
        EXPECT_EQ(Str(gstrSQL), "Begin SYS_GetServerDate(:SVRDATE); end;");
        EXPECT_EQ(before->Parameters().Count(), 0);
        if (c.serverEnded) {
            // The caller goes on as if it had its date: nothing it runs
            // reaches the server before the report's reconnect.
            EXPECT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE reader SET debt = 7"), 0), -1);
            EXPECT_EQ(LastError.glngOraErr, db::ora::NotConnected);
            // gstrSQL is set back to the clock's block, so the report logs the same entry in every
            // case.
            gstrSQL = QStringLiteral("Begin SYS_GetServerDate(:SVRDATE); end;");
        }

        // The report asks whether to reconnect. With Ok it reconnects and shows a second box, so
        // both answers are queued in order.
        messages.queueAnswer(c.answer, {.code = {}, .text = QStringLiteral("网络非正常中断，重新连接数据库？")});
        if (c.answer == ui::MessageAnswer::Ok)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("数据库连接成功！")});
        LIB_ErrorHandle();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(LastError.gintErrKind, 0) << "reported and cleared";
        QStringList entries;
        // Server notices are left out, so only the report's own entries are counted.
        for (const QString& line : folder.logLines().mid(logged)) {
            if (!line.mid(20).startsWith(QLatin1String("Server notice: ")))
                entries.append(line.mid(20));
        }
        // The report writes two entries: the description with its 311x number, then the clock's
        // block.
        ASSERT_EQ(entries.size(), 2) << Str(entries.join(u'\n'));
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("ORA-0311"))) << Str(entries[0]);
        EXPECT_EQ(Str(entries[1]), "Begin SYS_GetServerDate(:SVRDATE); end;");
        db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), clock);
        if (c.answer == ui::MessageAnswer::Ok) {
            EXPECT_NE(gOraDatabase, before) << "a new session";
            EXPECT_EQ(LIB_GetServerDate().size(), 18) << "the clock reads on the new session";
        }
        // Checks that the caller's UPDATE never reached the server in any case.
        EXPECT_EQ(countRows(QStringLiteral("debt = 7")), 0) << "nothing of the caller's reached the server";
    }
}

// The reconnect a lost connection's report makes reads the server's version
// through the shared globals; the report logs the statement that failed all
// the same, and the caller's statement and result are still its own. A
// connect's failure is recorded by the ORA number its text gives.
TEST_F(LibDbTest, the_daily_log_names_the_statement_that_failed_after_a_reconnect)
{
    const testsupport::TestClientFolder folder{QString()};
    database->connectClient();
    insertReader(QStringLiteral("R1"));
    const QString failed = QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'");
    const QString reachable = gstrDbName;
    const struct {
        const char* name;
        bool reconnects;  // else the one attempt fails, and the worker stops asking
    } cases[] = {{"the reconnect succeeds", true}, {"the reconnect fails", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logged = folder.logLines().size();
        // Fills the shared gvarResult, so the test can check that the reconnect's version read
        // leaves the caller's rows in place.
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM reader"), gvarResult, 0), 0);
        // What a statement that met a lost connection leaves for its report.
        gstrSQL = failed;
        LastError.gintErrKind = ERR_KIND_EXECUTE;
        LastError.glngOraErr = db::ora::EndOfFileOnChannel;
        LastError.gstrErrDesc = QStringLiteral("ORA-03113: end-of-file on communication channel");
        LastError.gstrErrProc = QStringLiteral("LIB_DB_Execute");
        // Only in the second case is the target unreachable, so the one reconnect attempt fails
        // and the queued Cancel stops further tries.
        if (!c.reconnects)
            gstrDbName = testsupport::CurrentBackend() == db::Backend::Sqlite
                             ? QStringLiteral("sqlite:/nonexistent/vorlex/library.db")
                             : QStringLiteral("postgresql://127.0.0.1:1/vorlex_test");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("网络非正常中断，重新连接数据库？")});
        if (c.reconnects)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("数据库连接成功！")});
        else
            messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = {}, .text = QStringLiteral("数据库连接失败，重新连接数据库？")});

        EXPECT_EQ(LIB_ErrorHandle(), 0);
        gstrDbName = reachable;

        EXPECT_EQ(messages.stepsLeft(), 0u);
        const QStringList entries = folder.logLines().mid(logged);
        ASSERT_EQ(entries.size(), 2) << Str(entries.join(u'\n'));
        // The second entry is the statement that failed, not the version query the reconnect ran.
        EXPECT_EQ(Str(entries[1].mid(20)), Str(failed));
        EXPECT_EQ(Str(gstrSQL), Str(failed));
        EXPECT_EQ(gvarResult.RowCount(), 1);
        EXPECT_EQ(gvarResult(2, 0), Variant("R1")) << "the caller's result is its own";
        if (!c.reconnects) {
            // The failed attempt's description, by the number its text gives.
            const qint32 number = LastError.glngOraErr;
            // The failed attempt is recorded by the number its description gives and not under the
            // automation error number.
            EXPECT_NE(number, vbErr::AutomationError);
            EXPECT_TRUE(entries[0].mid(20).startsWith(QStringLiteral("ORA-%1").arg(number, 5, 10, QLatin1Char('0'))))
                << Str(entries[0]);
        }
    }
}

// A connect the server refuses is recorded by the number the server gave,
// as its description gives it: a bad account 1017, no listener 12541, an
// unknown service 12154.
TEST_F(LibDbTest, a_failed_connect_records_the_ora_number_its_text_gives)
{
    const bool postgres = testsupport::CurrentBackend() == db::Backend::Postgres;
    const QString reachable = gstrDbName;
    const QString password = gstrDbPassword;
    const struct {
        const char* name;
        bool postgresOnly;
        QString dsn;
        QString password;
        qint32 number;
    } cases[] = {
        {"an unknown service", false, QStringLiteral("oracle:nowhere"), password, db::ora::UnresolvedIdentifier},
        {"a bad account", true, reachable, password + QStringLiteral("x"), db::ora::InvalidLogon},
        {"no listener", true, QStringLiteral("postgresql://127.0.0.1:1/vorlex_test"), password, db::ora::NoListener},
    };
    for (const auto& c : cases) {
        // The bad account and no-listener cases need a PostgreSQL server; the unknown service
        // fails on either backend.
        if (c.postgresOnly && !postgres)
            continue;
        SCOPED_TRACE(c.name);
        gstrDbName = c.dsn;
        gstrDbPassword = c.password;
        EXPECT_EQ(LIB_DB_Connect(), -1);
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_CONNECT);
        EXPECT_EQ(LastError.glngOraErr, c.number) << Str(LastError.gstrErrDesc);
        EXPECT_TRUE(LastError.gstrErrDesc.startsWith(QStringLiteral("ORA-%1:").arg(c.number, 5, 10, QLatin1Char('0'))))
            << Str(LastError.gstrErrDesc);
        // The record is cleared between cases, so each case's number is its own.
        LastError = LastErrorRecord();
    }
    gstrDbName = reachable;
    gstrDbPassword = password;
}

TEST_F(LibDbTest, connect_failure_records_kind_1001_and_leaves_the_hourglass)
{
    gstrDbName = QStringLiteral("oracle:nowhere");
    EXPECT_EQ(LIB_DB_Connect(), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_CONNECT);
    EXPECT_EQ(LastError.glngOraErr, db::ora::UnresolvedIdentifier) << "the number the text gives";
    EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_Connect"));
    EXPECT_TRUE(LastError.gstrErrDesc.startsWith(QStringLiteral("ORA-12154"))) << LastError.gstrErrDesc.toStdString();
    // The hourglass set for the connect stays after the failure until the report sets the pointer
    // back to the default.
    EXPECT_EQ(Screen.MousePointer(), vbHourglass);
    expectBox("与数据库连接失败，启动失败！");
    LIB_ErrorHandle();
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

TEST_F(LibDbTest, reconnect_replaces_the_session)
{
    const auto before = gOraDatabase;
    ASSERT_EQ(LIB_DB_Connect(), 0);
    // A successful connect puts a new database object in the global even when one was already
    // open.
    EXPECT_NE(gOraDatabase, before);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    insertReader(QStringLiteral("R1"));
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 1);
}

// A desk's write transaction: its begin, each statement and its commit are
// one call to the server each, and on PostgreSQL one round trip each:
// learning the transaction's id, which a commit whose answer is lost needs,
// costs none.
TEST_F(LibDbTest, a_write_transaction_costs_one_server_call_and_one_round_trip_per_helper)
{
    insertReader(QStringLiteral("R1"));
    // pg is null on SQLite, so round trips are counted only on PostgreSQL.
    pg_conn* pg = testsupport::PostgresConnectionOf(gOraDatabase->connection());
    const qint64 calls = LIB_DB_ServerCalls();
    const auto transaction = [&] {
        DbTransaction write;
        SelectResult rows;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R1' FOR UPDATE NOWAIT"), rows, 0), 0);
        EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES ('R2', 'Bob', '01')"), 0),
                  0);
        EXPECT_EQ(LIB_DB_ExecuteExpect(QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1' AND debt IS NULL"), 1), 0);
        EXPECT_EQ(write.Commit(), 0) << LastError.gstrErrDesc.toStdString();
    };
    // The begin goes in the message of the first statement.
    if (pg)
        EXPECT_EQ(testsupport::RoundTrips(pg, transaction), 4);
    else
        transaction();
    // Five calls: the begin, the locking select, the insert, the checked update and the commit. On
    // PostgreSQL these take four round trips, because the begin goes with the select.
    EXPECT_EQ(LIB_DB_ServerCalls() - calls, 5);
    EXPECT_EQ(countRows(QStringLiteral("debt = 1")), 1);
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 2);
}

// Selects run in turn fill their results as LIB_DB_Select fills each, in a
// transaction with one round trip for them all; the first that fails is
// recorded as the select's failure with its own text, the ones before it
// keep their rows and the rest keep what they held.
TEST_F(LibDbTest, selects_in_turn_fill_each_result_and_stop_at_the_first_failure)
{
    // The layer's reports are looked at inside the transaction the test
    // holds open; no window of the program waits so.
    messages.setWaitCheck(nullptr);
    insertReader(QStringLiteral("R1"), QStringLiteral("Ann"));
    insertReader(QStringLiteral("R2"), QStringLiteral("王五"));
    pg_conn* pg = testsupport::PostgresConnectionOf(gOraDatabase->connection());
    const QString byId = QStringLiteral("SELECT cert_id, name FROM reader WHERE cert_id = 'R2'");
    const QString locked = QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R1' FOR UPDATE");
    const QString counted = QStringLiteral("SELECT count(*) FROM reader");
    const QString missing = QStringLiteral("SELECT cert_id FROM no_such_table");
    SelectResult one;
    SelectResult two;
    SelectResult three;
    // The same select run plainly, outside the transaction, is the layout the first result must
    // match.
    SelectResult expected;
    ASSERT_EQ(LIB_DB_Select(byId, expected, 0), 0);

    DbTransaction transaction;
    const qint64 calls = LIB_DB_ServerCalls();
    const qint64 rows = LIB_DB_RowsRead();
    const auto inTurn = [&] {
        EXPECT_EQ(LIB_DB_SelectInTurn(std::vector<SelectInTurn>{{byId, &one}, {locked, &two}, {counted, &three}}), 0);
    };
    if (pg)
        EXPECT_EQ(testsupport::RoundTrips(pg, inTurn), 1);
    else
        inTurn();
    // Three selects, three server calls, and one row each: R2's row, the locked R1 and the count.
    EXPECT_EQ(LIB_DB_ServerCalls() - calls, 3);
    EXPECT_EQ(LIB_DB_RowsRead() - rows, 3);
    ASSERT_EQ(one.RowCount(), 1);
    for (qsizetype r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(one(r, c), expected(r, c)) << r << "," << c;
    }
    EXPECT_EQ(two(2, 0), Variant("R1"));
    EXPECT_EQ(three(2, 0).toDouble(), 2);

    SelectResult untouched = three;
    // The second run locks R1 into one and fails on the missing table for two. The count never
    // runs, so three keeps the first run's result.
    EXPECT_EQ(LIB_DB_SelectInTurn(std::vector<SelectInTurn>{{locked, &one}, {missing, &two}, {counted, &three}}), -1);
    EXPECT_EQ(one(2, 0), Variant("R1"));
    EXPECT_EQ(two(2, 0), Variant("R1")) << "the failed select's result is left as it was";
    EXPECT_EQ(three.RowCount(), untouched.RowCount());
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(LastError.glngOraErr, 942);
    EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_Select"));
    // gstrSQL names the select that failed, and the record carries LIB_DB_Select's name as a
    // failed select would.
    EXPECT_EQ(gstrSQL, missing);
    expectBox("CM012");
    EXPECT_EQ(LIB_ErrorHandle(), 0);

    // The transaction goes on: the lock taken before the failure holds to
    // its end.
    insertReader(QStringLiteral("R3"));
    EXPECT_EQ(transaction.Commit(), 0) << LastError.gstrErrDesc.toStdString();
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 3);
}

// Statements run in turn each change their rows as LIB_DB_Execute would; the
// first that fails is recorded as its failure, with none after it run, and
// the first that changed another number of rows than it must as
// LIB_DB_ExecuteExpect records it, with its message.
TEST_F(LibDbTest, statements_in_turn_stop_at_a_failure_and_check_the_rows_each_changed)
{
    // The layer's reports are looked at inside the transaction the test
    // holds open; no window of the program waits so.
    messages.setWaitCheck(nullptr);
    insertReader(QStringLiteral("R1"));
    insertReader(QStringLiteral("R2"));
    // Each entry is a statement, the rows it must change, and a message. A count of -1 accepts any
    // number of rows.
    const ExecuteInTurn renameBoth{QStringLiteral("UPDATE reader SET name = 'Zed' WHERE cert_id IN ('R1', 'R2')"), 2, QString()};
    const ExecuteInTurn renameNone{QStringLiteral("UPDATE reader SET name = 'Zed' WHERE cert_id = 'R9'"), 1,
                                   QStringLiteral("E另一工作站已改动该读者。")};
    const ExecuteInTurn insertR3{QStringLiteral(" INSERT INTO reader (cert_id, name, reader_type) VALUES ('R3', 'Cy', '01') "), 1,
                                 QString()};
    const ExecuteInTurn insertAny{QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES ('R4', 'Di', '01')"), -1,
                                  QString()};
    const ExecuteInTurn duplicate{QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES ('R1', 'Ann', '01')"), -1,
                                  QString()};
    // A count mismatch does not stop the run: after renameNone changes 0 rows of 1, insertR3 still
    // runs, yet gstrSQL names renameNone. A server failure stops it: after the duplicate, insertR3
    // is never sent. With no failure, gstrSQL is the last statement run.
    const struct {
        const char* name;
        std::vector<ExecuteInTurn> statements;
        qint16 result;
        qint32 kind;
        const ExecuteInTurn* blamed;
        const char* kept;  // the readers once the transaction has committed
    } cases[] = {
        {"all change what they must", {renameBoth, insertR3, insertAny}, 0, 0, &insertAny, "R1 Zed,R2 Zed,R3 Cy,R4 Di"},
        {"the second changes no row", {renameBoth, renameNone, insertR3}, -1, ERR_KIND_ROWS_CHANGED, &renameNone,
         "R1 Zed,R2 Zed,R3 Cy"},
        {"the second fails", {renameBoth, duplicate, insertR3}, -1, ERR_KIND_EXECUTE, &duplicate, "R1 Zed,R2 Zed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from R1 and R2 named Ann.
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("DELETE FROM reader WHERE cert_id NOT IN ('R1', 'R2')"), 0), 0);
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE reader SET name = 'Ann'"), 0), 0);
        DbTransaction transaction;
        const qint64 calls = LIB_DB_ServerCalls();
        EXPECT_EQ(LIB_DB_ExecuteInTurn(c.statements), c.result);
        EXPECT_EQ(LastError.gintErrKind, c.kind);
        EXPECT_EQ(gstrSQL, c.blamed->sql);
        if (c.kind == ERR_KIND_ROWS_CHANGED) {
            EXPECT_EQ(LastError.gstrErrMsgID, c.blamed->message);
            EXPECT_EQ(LastError.gstrErrDesc, QStringLiteral("rows changed: 0, expected: 1"));
        }
        if (c.kind == ERR_KIND_EXECUTE) {
            EXPECT_EQ(LastError.glngOraErr, 1);
            // Two server calls, renameBoth and the duplicate, show the statement after the failure
            // was not sent.
            EXPECT_EQ(LIB_DB_ServerCalls() - calls, 2);
        }
        if (c.result != 0) {
            // The worker hears the statement's own message, or the reader's
            // number taken twice.
            expectBox(c.kind == ERR_KIND_ROWS_CHANGED ? "另一工作站已改动该读者。" : "读者证件号重复!");
            LIB_ErrorHandle();
        }
        // The transaction goes on; the caller that met -1 would roll back.
        EXPECT_EQ(transaction.Commit(), 0) << LastError.gstrErrDesc.toStdString();
        SelectResult readers;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id, name FROM reader ORDER BY cert_id"), readers, 0), 0);
        QStringList kept;
        // The data rows run from row 2 to RowCount+1.
        for (qsizetype r = 2; r <= readers.RowCount() + 1; ++r)
            kept << readers(r, 0).toText() + u' ' + readers(r, 1).toText();
        EXPECT_EQ(kept.join(u','), QString::fromUtf8(c.kept));
    }
}

// The rows the selects hand over are counted, a batch's as it is handed:
// what a walk that stops early has read.
TEST_F(LibDbTest, the_rows_read_count_what_the_selects_handed_over)
{
    for (const char* id : {"R1", "R2", "R3", "R4", "R5"})
        insertReader(QString::fromLatin1(id));
    const auto select = [](const char* sql, qint16 expected) {
        SelectResult rows;
        EXPECT_EQ(LIB_DB_Select(QString::fromLatin1(sql), rows, 0), expected);
    };
    const struct {
        const char* name;
        std::function<void()> read;
        qint64 rows;
    } cases[] = {
        {"a whole select", [&] { select("SELECT cert_id FROM reader", 0); }, 5},
        {"a select of no row", [&] { select("SELECT cert_id FROM reader WHERE 1 = 0", 0); }, 0},
        {"a failed select", [&] { select("SELECT nosuch FROM reader", -1); }, 0},
        {"two batches of two, then stopped",
         [] {
             int batches = 0;
             // The callback returns true after the first batch and false after the second, since
             // ++batches < 2 fails at 2. So two batches of two, four rows, are read, and the walk
             // returns 1.
             EXPECT_EQ(LIB_DB_SelectInBatches(QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id"), 2,
                                              [&](const SelectResult&) { return ++batches < 2; }),
                       1);
         },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = LIB_DB_RowsRead();
        c.read();
        EXPECT_EQ(LIB_DB_RowsRead() - before, c.rows);
    }
}

// The COMMIT reached the server and the connection was lost before its
// answer. The commit offers the reconnect, asks the server what became of
// the transaction, and tells the worker: the work stands (and the commit is
// a success to its caller), nothing was written, or nobody can say yet.
class CommitAnswerLostOnPostgres : public LibDbTest {};

TEST_F(CommitAnswerLostOnPostgres, the_worker_is_told_whether_the_work_stands_and_work_that_stands_is_a_success)
{
    using ui::MessageAnswer;
    struct Case {
        const char* name;
        QString write;
        // Set true, the server process is ended before the commit is sent. Set false, the commit
        // is sent and a hook loses its answer.
        bool processEndsFirst;   // the server process ends before the COMMIT; else the answer is lost
        MessageAnswer reconnect;  // to the question whether to reconnect
        qint16 returned;
        const char16_t* told;
        bool kept;
    };
    const QString insert = QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES ('R1', 'Ann', '01')");
    const Case cases[] = {
        {"the server committed", insert, false, MessageAnswer::Ok, 0, kCommitKeptMessage, true},
        {"the server process ended first", insert, true, MessageAnswer::Ok, -1, kCommitLostMessage, false},
        // The worker would not reconnect: nobody asked the server.
        {"the server committed, no reconnect", insert, false, MessageAnswer::Cancel, -1, kCommitUnknownMessage, true},
        {"the server process ended first, no reconnect", insert, true, MessageAnswer::Cancel, -1, kCommitUnknownMessage,
         false},
        // A transaction that changed no row kept nothing, whatever the server did.
        {"nothing changed, no reconnect", QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R9'"), false,
         MessageAnswer::Cancel, -1, kCommitLostMessage, false},
    };
    auto other = database->connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->Execute(QStringLiteral("DELETE FROM reader"));
        database->connectClient();
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0);
        // The client's server process id, which the other session ends in the process-ends-first
        // cases.
        const qint64 process = static_cast<qint64>(gvarResult(2, 0).toDouble());
        LIB_DB_BeginTrans();
        gstrSQL = c.write;
        ASSERT_EQ(LIB_DB_Execute(gstrSQL, 0), 0) << LastError.gstrErrDesc.toStdString();
        if (c.processEndsFirst)
            other->Query(QStringLiteral("SELECT pg_terminate_backend(%1, 30000) FROM dual").arg(process));
        else
            gOraDatabase->connection().SetCommitSentHook(&testsupport::LoseTheAnswer);

        messages.queueAnswer(c.reconnect, {.code = {}, .text = QStringLiteral("网络非正常中断，重新连接数据库？")});
        if (c.reconnect == MessageAnswer::Ok)
            messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("数据库连接成功！")});
        const QString told = QString::fromUtf16(c.told);
        // When the work stands, the commit itself tells the worker in a box. mid(1) drops the
        // message's first character, the type letter, which the box does not show.
        if (c.returned == 0)
            messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = told.mid(1)});
        EXPECT_EQ(LIB_DB_CommitTrans(), c.returned);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (c.returned == 0) {
            EXPECT_EQ(LastError.gintErrKind, 0) << "as after any commit that succeeded";
        } else {
            // Every outcome other than success records the commit-lost kind with 3113 and the
            // message as its id. The caller's report then shows only that message and asks no
            // second reconnect.
            EXPECT_EQ(LastError.gintErrKind, ERR_KIND_COMMIT_LOST);
            EXPECT_EQ(LastError.glngOraErr, 3113) << LastError.gstrErrDesc.toStdString();
            EXPECT_EQ(LastError.gstrErrProc, QStringLiteral("LIB_DB_CommitTrans"));
            EXPECT_EQ(LastError.gstrErrMsgID, told);
            // The caller's report: the message alone, no second reconnect.
            messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = told.mid(1)});
            LIB_ErrorHandle();
            EXPECT_EQ(messages.stepsLeft(), 0u);
            EXPECT_EQ(LastError.gintErrKind, 0);
        }
        // The other session sees the row only where the server committed, whether or not the desk
        // reconnected.
        EXPECT_EQ(other->Query(QStringLiteral("SELECT count(*) FROM reader")).value(0, 0).toLong(), c.kept ? 1 : 0);
        if (c.reconnect == MessageAnswer::Ok) {
            EXPECT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE reader SET debt = 2"), 0), 0) << "the new session works";
        }
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    }
}

// The library's administrator takes the commit marks away while the desk is
// connected. The desk's next commit fails as the server refuses its mark;
// nothing of it is kept, and the daily log names the refused statement, not
// the one before the commit. The session then reads the marks' rights
// again: the same work tried again commits, without a mark.
TEST_F(CommitAnswerLostOnPostgres, marks_taken_away_while_the_desk_is_connected_fail_one_commit_and_the_next_try_writes)
{
    const testsupport::TestClientFolder folder{QString()};
    // The account is put in double quotes so that REVOKE and GRANT read it as one identifier.
    const QString account = QLatin1Char('"') + database->user() + QLatin1Char('"');
    const struct {
        const char* name;
        QString takeAway;
    } cases[] = {
        {"INSERT revoked", QStringLiteral("REVOKE INSERT ON lt_commit_mark FROM ") + account},
        {"every right revoked", QStringLiteral("REVOKE ALL ON lt_commit_mark FROM ") + account},
        {"the table dropped", QStringLiteral("DROP TABLE lt_commit_mark")},
    };
    auto other = database->connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->Execute(QStringLiteral("DELETE FROM reader"));
        // An earlier case may have dropped the mark table, so it is made again before rights are
        // granted.
        if (other->Query(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'lt_commit_mark'")).value(0, 0).toLong() == 0)
            database->run({demo::TableStatement(QStringLiteral("lt_commit_mark"))});
        other->Execute(QStringLiteral("GRANT ALL ON lt_commit_mark TO ") + account);
        database->connectClient();
        // A commit with its mark, so that the next one also deletes it.
        LIB_DB_BeginTrans();
        insertReader(QStringLiteral("R0"));
        ASSERT_EQ(LIB_DB_CommitTrans(), 0);
        // The rights go after the desk has connected and committed once, so the session still
        // holds the rights it read at connect.
        other->Execute(c.takeAway);

        const qsizetype logged = folder.logLines().size();
        LIB_DB_BeginTrans();
        insertReader(QStringLiteral("R1"));
        EXPECT_EQ(LIB_DB_CommitTrans(), -1);
        expectBox("CM012");
        LIB_ErrorHandle();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(countRows(QStringLiteral("cert_id = 'R1'")), 0) << "nothing of the failed commit";
        const QStringList entries = folder.logLines().mid(logged);
        // The two entries are the description and the refused statement, which names the mark
        // table and not the insert before the commit.
        ASSERT_EQ(entries.size(), 2) << Str(entries.join(u'\n'));
        EXPECT_TRUE(entries[1].mid(20).contains(QLatin1String("lt_commit_mark"))) << Str(entries[1]);

        // After the failed commit the session has read the rights again, so the same work commits
        // without a mark.
        LIB_DB_BeginTrans();
        insertReader(QStringLiteral("R1"));
        EXPECT_EQ(LIB_DB_CommitTrans(), 0) << LastError.gstrErrDesc.toStdString();
        EXPECT_EQ(countRows(QStringLiteral("cert_id = 'R1'")), 1) << "the next try writes";
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    }
}

}  // namespace
