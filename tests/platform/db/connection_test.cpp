/*
 * Runs db::Connection against a test database that is rebuilt from kSchema for each test. It
 * checks that the backend's behaviour reads as the ORA numbers, NULL-for-empty-text, upper-case
 * names and type codes that callers expect. ConnectionTest creates the schema and a session;
 * HostileText reconnects under loosened quoting options; fixtures named for PostgreSQL or SQLite
 * group tests that use that backend's own features. failureOf turns a thrown DbError into a value,
 * so each case can check the number and text of its failure. Later groups cover locks, lost
 * connections, commits whose answer never arrives, and the marks in lt_commit_mark by which a new
 * session learns a lost commit's outcome.
 */
#include "platform/db/connection.h"
#include "platform/db/oraclient.h"
#include "platform/db/servernotice.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostiletext.h"
#include "tests/support/pgwire.h"
#include "tests/support/privatecluster.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

using db::DbError;
using testsupport::TestDatabase;

namespace {

// The library's commit marks, as its schema keeps them.
const QString kCommitMarkTable = QStringLiteral(
    "CREATE TABLE lt_commit_mark (token varchar(32) CONSTRAINT pk_lt_commit_mark PRIMARY KEY, made varchar(19))");

// Run in SetUp before every test, so each test starts with readers R1 and R2 of type 01; many
// counts of 2 below rest on this. Constraint names appear upper-cased in error texts.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE reader_type (type_code varchar(4) CONSTRAINT pk_reader_type PRIMARY KEY, type_name varchar(40))"),
    QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY, name varchar(40) NOT NULL, "
                   "reader_type varchar(4) CONSTRAINT fk_reader_ref_type REFERENCES reader_type (type_code), "
                   "debt numeric(12,2), barcode varchar(20))"),
    QStringLiteral("CREATE UNIQUE INDEX reader_barcode_idx ON reader (barcode)"),
    QStringLiteral("CREATE TABLE lend_lst (prop_no varchar(20), cert_id_f varchar(20) "
                   "CONSTRAINT fk_lend_ref_reader REFERENCES reader (cert_id))"),
    QStringLiteral("CREATE TABLE fine_lst (fine_no varchar(20), cert_id_f varchar(20), "
                   "CONSTRAINT uk_fine UNIQUE (fine_no, cert_id_f), "
                   "CONSTRAINT fk_fine_ref_reader FOREIGN KEY (cert_id_f) REFERENCES reader (cert_id))"),
    kCommitMarkTable,
    QStringLiteral("INSERT INTO reader_type VALUES ('01', 'Undergraduate')"),
    QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, barcode) VALUES ('R1', 'Ann', '01', 'B1')"),
    QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, barcode) VALUES ('R2', 'Bob', '01', 'B2')"),
};

// Returns the DbError the work throws, or a DbError numbered 0 when the work finishes, so
// oraNumber() == 0 reads as success. An exception of any other type passes through to the test.
DbError failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DbError& error) {
        return error;
    }
    return DbError(0, QStringLiteral("no failure"));
}

class ConnectionTest : public ::testing::Test {
protected:
    // The schema runs before the connect, so the session sees every table from its first
    // statement.
    void SetUp() override
    {
        database.run(kSchema);
        session = database.connect();
    }

    // Reads the first column of the first row as a whole number; it is used with SELECT count(*),
    // which always yields one row.
    qint64 count(const QString& sql)
    {
        const db::Rowset rows = session->Query(sql);
        return rows.value(0, 0).toLong();
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

TEST_F(ConnectionTest, constraint_failures_read_as_their_ora_numbers_with_the_constraint_name)
{
    struct Case {
        QString statement;
        int ora;
        QString name;
    };
    // Each case expects its ORA number, a text beginning with ORA- and the number zero-padded to
    // five digits (1 becomes ORA-00001), and the name involved: constraint names in parentheses,
    // column names in quotes. The last case sends two statements in one text.
    const std::vector<Case> cases = {
        {QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'again')"), 1, QStringLiteral("(PK_READER)")},
        {QStringLiteral("INSERT INTO reader (cert_id, name, barcode) VALUES ('R3', 'Cy', 'B1')"), 1,
         QStringLiteral("(READER_BARCODE_IDX)")},
        {QStringLiteral("UPDATE reader SET barcode = 'B1' WHERE cert_id = 'R2'"), 1, QStringLiteral("(READER_BARCODE_IDX)")},
        {QStringLiteral("INSERT INTO reader (cert_id, name, reader_type) VALUES ('R3', 'Cy', 'XX')"), 2291,
         QStringLiteral("(FK_READER_REF_TYPE)")},
        {QStringLiteral("UPDATE reader SET reader_type = 'XX' WHERE cert_id = 'R1'"), 2291, QStringLiteral("(FK_READER_REF_TYPE)")},
        {QStringLiteral("DELETE FROM reader_type WHERE type_code = '01'"), 2292, QStringLiteral("(FK_READER_REF_TYPE)")},
        {QStringLiteral("INSERT INTO reader (cert_id) VALUES ('R3')"), 1400, QStringLiteral("\"NAME\"")},
        {QStringLiteral("UPDATE reader SET name = NULL WHERE cert_id = 'R1'"), 1407, QStringLiteral("\"NAME\"")},
        {QStringLiteral("UPDATE reader SET name = '' WHERE cert_id = 'R1'"), 1407, QStringLiteral("\"NAME\"")},
        {QStringLiteral("SELECT nosuch FROM reader"), 904, QStringLiteral("\"NOSUCH\"")},
        {QStringLiteral("SELECT * FROM nosuch"), 942, QString()},
        {QStringLiteral("SELECT nosuch_seq.nextval FROM dual"), 2289, QString()},
        {QStringLiteral("SELEC * FROM reader"), 900, QString()},
        {QStringLiteral("DELETE FROM reader WHERE cert_id = 'R1'; DELETE FROM reader"), 911, QString()},
    };
    // Each failed statement undoes only itself, so after all the cases the table still holds R1
    // and R2 with their type and names untouched, as the two counts below check.
    for (const Case& c : cases) {
        const DbError error = failureOf([&] { session->Execute(c.statement); });
        EXPECT_EQ(error.oraNumber(), c.ora) << c.statement.toStdString() << " gave " << error.text().toStdString();
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("ORA-%1:").arg(c.ora, 5, 10, QLatin1Char('0'))))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(c.name)) << error.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE reader_type = '01' AND name IS NOT NULL")), 2);
}

TEST_F(ConnectionTest, child_rows_name_the_key_of_the_table_that_holds_them)
{
    // R2 gets a fine and R1 a loan, so deleting either reader meets a different child table's
    // foreign key. Inserting the same fine again then meets the unique constraint on fine_lst.
    session->Execute(QStringLiteral("INSERT INTO fine_lst VALUES ('F1', 'R2')"));
    session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P1', 'R1')"));
    const DbError fine = failureOf([&] { session->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id = 'R2'")); });
    EXPECT_EQ(fine.oraNumber(), 2292);
    EXPECT_TRUE(fine.text().contains(QStringLiteral("(FK_FINE_REF_READER)"))) << fine.text().toStdString();
    const DbError lend = failureOf([&] { session->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id = 'R1'")); });
    EXPECT_TRUE(lend.text().contains(QStringLiteral("(FK_LEND_REF_READER)"))) << lend.text().toStdString();
    const DbError unique =
        failureOf([&] { session->Execute(QStringLiteral("INSERT INTO fine_lst VALUES ('F1', 'R2')")); });
    EXPECT_TRUE(unique.text().contains(QStringLiteral("(UK_FINE)"))) << unique.text().toStdString();
}

TEST_F(ConnectionTest, a_failed_statement_inside_a_transaction_undoes_only_itself)
{
    // Inside one transaction, three statements fail after R3 is inserted. None of the failures
    // aborts the transaction, so R4 still inserts and the commit keeps both.
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));
    EXPECT_EQ(failureOf([&] { session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')")); })
                  .oraNumber(),
              1);
    EXPECT_EQ(failureOf([&] { session->Query(QStringLiteral("SELECT nosuch FROM reader")); }).oraNumber(), 904);
    // A statement that changes several rows and fails on one changes none.
    EXPECT_EQ(failureOf([&] { session->Execute(QStringLiteral("UPDATE reader SET barcode = 'B9'")); }).oraNumber(), 1);
    // Four readers remain: R1, R2, R3 and R4. The B9 update failed when its second row met the
    // unique barcode index, so no row kept B9.
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R4', 'Di')"));
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE barcode = 'B9'")), 0);
}

// Statements run in turn mean what they mean run one after the other: each
// its rows or its count, and at the first failure the ones before it stay,
// it undoes itself, the ones after it never run and the transaction goes on.
TEST_F(ConnectionTest, statements_run_in_turn_stop_at_the_first_failure_and_keep_the_ones_before_it)
{
    // Builds a StatementInTurn from its text, binds and query flag, with empty rows and a zero
    // affected count; RunInTurn fills rows or affected for each statement it runs.
    const auto statement = [](const char* sql, bool query = false, db::BindList binds = {}) {
        return db::StatementInTurn{QString::fromUtf8(sql), std::move(binds), query, {}, 0};
    };
    const db::StatementInTurn insert = statement("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')");
    const db::StatementInTurn select = statement("SELECT cert_id, name FROM reader ORDER BY cert_id", true);
    // The rename matches R2 and R3, so it affects two rows wherever the R3 insert ran before it;
    // its bound value is non-Latin text.
    const db::StatementInTurn rename =
        statement("UPDATE reader SET name = :name WHERE cert_id IN ('R2', 'R3')", false, {{QStringLiteral("name"), Variant(u"王五")}});
    const db::StatementInTurn duplicate = statement("INSERT INTO reader (cert_id, name) VALUES ('R1', 'dup')");
    // Nothing is bound for :missing, so this statement fails its checks with 1008 before it runs.
    const db::StatementInTurn unbound = statement("DELETE FROM reader WHERE cert_id = :missing");
    const db::StatementInTurn after = statement("INSERT INTO reader (cert_id, name) VALUES ('R4', 'Di')");
    enum class Around { Nothing, Transaction, AtomicCall };
    struct Case {
        const char* name;
        Around around;
        std::vector<db::StatementInTurn> statements;
        qsizetype failedAt;  // -1: none fails
        int ora;
        const char* kept;  // the readers once the transaction around has committed
    };
    // In the second case the statements are insert, select, rename, duplicate and after. The
    // duplicate at index 3 fails with 1, so R3 and the renames stay and R4 is never inserted. With
    // AtomicCall the same failure undoes the whole call, leaving only R1 Ann and R2 Bob.
    const std::vector<Case> cases = {
        {"in a transaction, all succeed", Around::Transaction, {insert, select, rename, after}, -1, 0,
         "R1 Ann,R2 王五,R3 王五,R4 Di"},
        {"in a transaction, the fourth fails", Around::Transaction, {insert, select, rename, duplicate, after}, 3, 1,
         "R1 Ann,R2 王五,R3 王五"},
        {"in a transaction, the first fails", Around::Transaction, {duplicate, insert, after}, 0, 1, "R1 Ann,R2 Bob"},
        {"in a transaction, the third fails its checks", Around::Transaction, {insert, select, unbound, after}, 2, 1008,
         "R1 Ann,R2 Bob,R3 Cy"},
        {"outside a transaction, the fourth fails", Around::Nothing, {insert, select, rename, duplicate, after}, 3, 1,
         "R1 Ann,R2 王五,R3 王五"},
        {"in a call run atomically, the fourth fails", Around::AtomicCall, {insert, select, rename, duplicate, after}, 3, 1,
         "R1 Ann,R2 Bob"},
    };
    for (const Case& c : cases) {
        // Resets the table to R1 and R2 named Bob before each case, since cases outside a
        // transaction, or committed ones, leave their rows behind.
        session->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id NOT IN ('R1', 'R2')"));
        session->Execute(QStringLiteral("UPDATE reader SET name = 'Bob' WHERE cert_id = 'R2'"));
        std::vector<db::StatementInTurn> statements = c.statements;
        qsizetype failed = -1;
        // RunInTurn sets failed to the index of the failing statement and leaves it at -1 when
        // every statement succeeds.
        const auto runInTurn = [&] { session->RunInTurn(statements, &failed); };
        if (c.around != Around::Nothing)
            session->Begin();
        const DbError error = failureOf([&] {
            // Deferred is passed as the call's savepoint mode; the last case expects a failure
            // inside to undo the whole call while the transaction around it stays open.
            if (c.around == Around::AtomicCall)
                session->RunAtomically(runInTurn, db::Connection::CallSavepoint::Deferred);
            else
                runInTurn();
        });
        EXPECT_EQ(failed, c.failedAt) << c.name;
        EXPECT_EQ(error.oraNumber(), c.ora) << c.name << ": " << error.text().toStdString();
        // Only the statements before the failing one ran, so only their results are checked. The
        // select finds three rows, since R3 was inserted before it in every case that contains it.
        const qsizetype ran = c.failedAt < 0 ? static_cast<qsizetype>(statements.size()) : c.failedAt;
        for (qsizetype i = 0; i < ran; ++i) {
            const db::StatementInTurn& s = statements[static_cast<size_t>(i)];
            if (s.sql == select.sql) {
                ASSERT_EQ(s.rows.rowCount, 3) << c.name;
                EXPECT_EQ(s.rows.value(2, 0), Variant("R3")) << c.name;
                EXPECT_EQ(s.rows.columns.at(1).name, QStringLiteral("NAME")) << c.name;
            } else {
                // Each write other than the rename affects exactly one row.
                EXPECT_EQ(s.affected, s.sql == rename.sql ? 2 : 1) << c.name << ": " << s.sql.toStdString();
            }
        }
        // With a transaction around, the failure leaves that transaction open, and the commit
        // keeps what ran before the failure.
        if (c.around != Around::Nothing) {
            EXPECT_TRUE(session->InTransaction()) << c.name;
            // The transaction goes on after the failure.
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R1'")), 1) << c.name;
            session->Commit();
        }
        const db::Rowset readers = session->Query(QStringLiteral("SELECT cert_id, name FROM reader ORDER BY cert_id"));
        QStringList kept;
        for (qsizetype r = 0; r < readers.rowCount; ++r)
            kept << readers.value(r, 0).toText() + u' ' + readers.value(r, 1).toText();
        EXPECT_EQ(kept.join(u','), QString::fromUtf8(c.kept)) << c.name;
    }
}

TEST_F(ConnectionTest, the_empty_text_is_null_in_literals_and_bound_values)
{
    // An empty text in a literal, in a bound value, and a result trimmed to nothing all read as
    // NULL. Doubled apostrophes in literals come back single: 'x''''y' is stored as x''y.
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name, barcode) VALUES ('R3', 'Cy', '')"));
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name, barcode) VALUES ('R4', 'Di', :code)"),
                     {{QStringLiteral("CODE"), Variant("")}});
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name, barcode) VALUES ('R5', 'O''Neil', 'x''''y')"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE barcode IS NULL")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE barcode = ''")), 0);
    const db::Rowset rows = session->Query(QStringLiteral("SELECT name, barcode FROM reader WHERE cert_id = 'R5'"));
    EXPECT_EQ(rows.value(0, 0), Variant("O'Neil"));
    EXPECT_EQ(rows.value(0, 1), Variant("x''y"));
    // Even a text the backend computes as empty reads as NULL.
    EXPECT_TRUE(session->Query(QStringLiteral("SELECT trim('   ') FROM reader WHERE cert_id = 'R1'")).value(0, 0).isNull());
}

// A statement of a few binds or of hundreds takes each by its name whatever
// the case of either, the first bind of a name where two have it, and is
// refused when a name has no bind.
TEST_F(ConnectionTest, binds_are_taken_by_name_whatever_their_number_and_case)
{
    // Runs with 3 binds and with 40; with 40, the IN list holds 39 placeholders, :Name1 to
    // :Name39.
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        // Reader R1 by the last id bound, R2 by the name bound first.
        QStringList names;
        // Bind names differ in case from the placeholders (nAME0 against :name0, nAME1 against
        // :Name1), so matching must ignore case.
        db::BindList binds = {{QStringLiteral("nAME0"), Variant("Bob")}};
        for (int i = 1; i < count; ++i) {
            names << QStringLiteral(":Name%1").arg(i);
            // Only the last numbered bind holds R1; the others hold X values that match no reader.
            // With a count of 3, :Name1 gets X1 and :Name2 gets R1.
            binds.push_back({QStringLiteral("nAME%1").arg(i), Variant(i + 1 == count ? QStringLiteral("R1") : QStringLiteral("X%1").arg(i))});
        }
        // A second bind of the first name is not the one taken.
        binds.push_back({QStringLiteral("NAME0"), Variant("Ann")});
        // The query finds R1 through the IN list and R2 through name Bob, the first NAME0 bind.
        // Were the later Ann bind taken, the result would be R1 alone.
        const QString select = QStringLiteral("SELECT cert_id FROM reader WHERE cert_id IN (") + names.join(u',') +
                               QStringLiteral(") OR name = :name0 ORDER BY cert_id");
        const db::Rowset rows = session->Query(select, binds);
        QStringList found;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            found << rows.value(r, 0).toText();
        EXPECT_EQ(found.join(u','), QStringLiteral("R1,R2"));
        // Erasing index 1 drops the bind for :Name1 and leaves that placeholder unbound, which
        // must be refused with NotAllVariablesBound.
        binds.erase(binds.begin() + 1);
        try {
            session->Query(select, binds);
            ADD_FAILURE() << "a name without its bind ran";
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), db::ora::NotAllVariablesBound);
        }
    }
}

TEST_F(ConnectionTest, concatenation_skips_null_operands_as_the_server_does)
{
    // R3's barcode is NULL, so name || barcode gives Cy and barcode || barcode gives NULL: a NULL
    // operand is skipped, and only a concatenation of NULLs alone is NULL.
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name, debt) VALUES ('R3', 'Cy', 2.5)"));
    const db::Rowset rows = session->Query(QStringLiteral(
        "SELECT name || barcode, barcode || barcode, name || '' || '-' || cert_id, 'reader ' || cert_id, name || :suffix "
        "FROM reader WHERE cert_id = 'R3'"),
        {{QStringLiteral("suffix"), Variant("!")}});
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 0), Variant("Cy"));
    EXPECT_TRUE(rows.value(0, 1).isNull());
    EXPECT_EQ(rows.value(0, 2), Variant("Cy-R3"));
    EXPECT_EQ(rows.value(0, 3), Variant("reader R3"));
    EXPECT_EQ(rows.value(0, 4), Variant("Cy!"));
    // The column is named by its expression upper-cased, and it carries type code 10, the same as
    // the varchar columns in the type test below.
    EXPECT_EQ(rows.columns.at(0).name, QStringLiteral("NAME||BARCODE"));
    EXPECT_EQ(rows.columns.at(0).typeCode, 10);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE name || barcode = 'Cy'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE barcode || barcode IS NULL")), 1);
}

TEST_F(ConnectionTest, like_is_case_sensitive_and_text_sorts_in_binary_order)
{
    // Inserts five ids besides R1 and R2, mixing upper case, lower case and non-Latin text.
    for (const char* name : {"abc", "ABC", "Abd", "中文", "Z"})
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (%1, 'x')").arg(QStringLiteral("'%1'").arg(QString::fromUtf8(name))));
    // LIKE 'a%' finds only abc; LIKE 'A%' finds ABC and Abd.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id LIKE 'a%'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id LIKE 'A%'")), 2);
    const db::Rowset rows = session->Query(QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id"));
    QStringList order;
    for (qsizetype r = 0; r < rows.rowCount; ++r)
        order.append(rows.value(r, 0).toText());
    // Binary order puts every upper-case letter before any lower-case one and the non-Latin text
    // last; abc and 中文 are the two ids above 'Z'.
    EXPECT_EQ(order, (QStringList{"ABC", "Abd", "R1", "R2", "Z", "abc", "中文"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id > 'Z'")), 2);
}

TEST_F(ConnectionTest, sequences_count_up_by_their_increment)
{
    // The sequence starts at 5 and steps by 2. nextval gives 5; the insert draws 7, stored as the
    // text '7' in a varchar column; currval then reads 7; the other session draws 9; and the
    // transaction draws 11.
    session->Execute(QStringLiteral("CREATE SEQUENCE s_rele_key_no START WITH 5 INCREMENT BY 2 NOCACHE NOCYCLE"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0), Variant(5));
    session->Execute(QStringLiteral("INSERT INTO lend_lst (prop_no) VALUES (s_rele_key_no.nextval)"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT prop_no FROM lend_lst")).value(0, 0), Variant("7"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT S_RELE_KEY_NO.CURRVAL FROM dual")).value(0, 0), Variant(7));
    // Another session draws its own numbers, never one already drawn.
    auto other = database.connect();
    EXPECT_EQ(other->Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0), Variant(9));
    // Numbers drawn in a transaction that rolls back are not given again... on
    // the server; here it is enough that none is given twice.
    session->Begin();
    const qint64 drawn = session->Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0).toLong();
    session->Commit();
    EXPECT_EQ(drawn, 11);
    // Creating a sequence that exists gives 955. After the drop, nextval gives 2289, as for a
    // sequence that was never made.
    EXPECT_EQ(failureOf([&] { session->Execute(QStringLiteral("CREATE SEQUENCE s_rele_key_no")); }).oraNumber(), 955);
    session->Execute(QStringLiteral("DROP SEQUENCE s_rele_key_no"));
    EXPECT_EQ(failureOf([&] { session->Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")); }).oraNumber(), 2289);
}

TEST_F(ConnectionTest, rownum_limits_the_rows_of_its_select)
{
    // Adds R3 to R9, so the table holds nine readers, seven of them named n.
    for (int i = 3; i <= 9; ++i)
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R%1', 'n')").arg(i));
    struct Case {
        QString sql;
        qsizetype rows;
    };
    // rownum counts rows as they pass the WHERE clause. rownum = 2 never matches, since no row
    // passes as the first. With name = 'Ann', one row qualifies whatever the limit. The two halves
    // of the UNION count separately, giving 2 + 1.
    const std::vector<Case> cases = {
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum <= 3"), 3},
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum < 3 ORDER BY cert_id"), 2},
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum = 1"), 1},
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum = 2"), 0},
        {QStringLiteral("SELECT cert_id FROM reader WHERE name = 'n' AND rownum <= 4"), 4},
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum <= 4 AND name = 'Ann'"), 1},
        {QStringLiteral("SELECT cert_id FROM reader WHERE cert_id IN (SELECT cert_id FROM reader WHERE rownum = 1)"), 1},
        {QStringLiteral("SELECT cert_id FROM reader WHERE 100 > rownum"), 9},
        {QStringLiteral("SELECT cert_id FROM reader WHERE rownum <= 2 UNION ALL SELECT cert_id FROM reader WHERE rownum = 1"), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session->Query(c.sql).rowCount, c.rows) << c.sql.toStdString();
    // With a descending sort, only two rows are still kept, and they come back sorted, the first
    // greater than the second.
    const db::Rowset first = session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE rownum < 3 ORDER BY cert_id DESC"));
    ASSERT_EQ(first.rowCount, 2);
    EXPECT_GT(first.value(0, 0).toText(), first.value(1, 0).toText()) << "the rows come sorted";
}

TEST_F(ConnectionTest, fields_report_the_same_type_codes_and_sizes_on_every_backend)
{
    // The table has one column for each type in the case list; that list gives, by position, the
    // code and size each column must report.
    database.run({QStringLiteral(
        "CREATE TABLE typed (t_varchar varchar(20), t_char char(3), t_text text, t_num4 numeric(4), t_num9 numeric(9), "
        "t_num10 numeric(10), t_money numeric(10,2), t_number numeric, t_small smallint, t_int integer, t_big bigint, "
        "t_double double precision, t_bytes bytea, t_date date)")});
    struct Case {
        const char* column;
        int code;
        int size;
    };
    // The size is the declared length or precision, and 0 where none is declared. numeric(4) and
    // numeric(9) report codes 3 and 4, while numeric(10) and every wider or unbounded number
    // reports 7.
    const std::vector<Case> cases = {
        {"T_VARCHAR", 10, 20}, {"T_CHAR", 10, 3}, {"T_TEXT", 10, 0}, {"T_NUM4", 3, 4}, {"T_NUM9", 4, 9},
        {"T_NUM10", 7, 10}, {"T_MONEY", 7, 10}, {"T_NUMBER", 7, 0}, {"T_SMALL", 7, 0}, {"T_INT", 7, 0},
        {"T_BIG", 7, 0}, {"T_DOUBLE", 7, 0}, {"T_BYTES", 11, 0}, {"T_DATE", 8, 0},
    };
    const db::Rowset rows = session->Query(QStringLiteral("SELECT * FROM typed"));
    ASSERT_EQ(rows.columns.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows.columns[i].name, QString::fromLatin1(cases[i].column));
        EXPECT_EQ(rows.columns[i].typeCode, cases[i].code) << cases[i].column;
        EXPECT_EQ(rows.columns[i].size, cases[i].size) << cases[i].column;
    }
}

TEST_F(ConnectionTest, expressions_are_typed_by_what_they_compute_even_without_rows)
{
    struct Case {
        const char* expression;
        int code;
    };
    const std::vector<Case> cases = {
        {"count(*)", 7}, {"max(debt)", 7}, {"sum(debt)", 7}, {"max(name)", 10}, {"min(r.cert_id)", 10},
        {"coalesce(debt, 0)", 7}, {"name || cert_id", 10}, {"debt * 2", 7}, {"substr(name, 1, 2)", 10},
        {"length(name)", 7}, {"(max(debt))", 7},
    };
    // Each expression runs once over all rows and once with 1 = 0, so its type must come from the
    // expression itself, not from a fetched value.
    for (const char* where : {"1 = 1", "1 = 0"}) {
        for (const Case& c : cases) {
            const QString sql = QStringLiteral("SELECT %1 FROM reader r WHERE %2").arg(QString::fromLatin1(c.expression), QString::fromLatin1(where));
            const db::Rowset rows = session->Query(sql);
            EXPECT_EQ(rows.columns.at(0).typeCode, c.code) << sql.toStdString();
        }
    }
}

TEST_F(ConnectionTest, field_names_are_upper_case_as_the_server_gives_them)
{
    // Unquoted names and aliases come back upper-cased, the quoted alias keeps its case, and an
    // expression without an alias is named by its text upper-cased.
    const db::Rowset rows = session->Query(
        QStringLiteral("SELECT r.cert_id, name AS reader_name, count(*) AS \"Mixed\", max(debt) FROM reader r GROUP BY r.cert_id, name"));
    QStringList names;
    for (const db::Column& c : rows.columns)
        names.append(c.name);
    EXPECT_EQ(names, (QStringList{"CERT_ID", "READER_NAME", "Mixed", "MAX(DEBT)"}));
}

// The server's clock is carried forward by the workstation's steady clock
// and read to the second: over a second and a half every reading is a whole
// second, none goes back, it moves on within a second of the machine's own
// clock (the server here runs on it), and it changes with the second.
TEST_F(ConnectionTest, the_server_clock_reads_whole_seconds_that_keep_up_with_the_time)
{
    // The first reading must already be valid; it seeds the check below that no reading goes back.
    QDateTime last = session->ServerTimestamp();
    ASSERT_TRUE(last.isValid());
    QElapsedTimer watch;
    watch.start();
    int changes = 0;
    // Polls every 20 ms for 1.5 s. Each reading must have zero milliseconds, must not fall behind
    // the last one, and must lie within 1.5 s of the local clock read just before and just after
    // the call.
    while (watch.elapsed() < 1500) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = session->ServerTimestamp();
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_EQ(now.time().msec(), 0);
        ASSERT_GE(now, last);
        ASSERT_LE(now.msecsTo(after), 1500) << qPrintable(now.toString(Qt::ISODateWithMs));
        ASSERT_LE(before.addSecs(-1).msecsTo(now), 1500) << qPrintable(now.toString(Qt::ISODateWithMs));
        if (now != last)
            ++changes;
        last = now;
        QThread::msleep(20);
    }
    // Within 1.5 s the whole second changes once or twice, depending on where in a second the loop
    // starts.
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 2);
}

TEST_F(ConnectionTest, a_ddl_statement_commits_the_open_transaction)
{
    // The CREATE TABLE commits the transaction holding R3, so the rollback undoes only R4,
    // inserted after it.
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));
    session->Execute(QStringLiteral("CREATE TABLE scratch (a varchar(1))"));
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R4', 'Di')"));
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R3'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R4'")), 0);
}

TEST_F(ConnectionTest, work_run_atomically_is_undone_whole_when_it_fails)
{
    // R3 is inserted outside the atomic work and survives its failure. R4, inserted inside it, is
    // undone when the duplicate R1 fails. R5, in a second atomic call, commits with the
    // transaction.
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));
    EXPECT_THROW(session->RunAtomically([&] {
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R4', 'Di')"));
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'dup')"));
    }),
                 DbError);
    session->RunAtomically([&] { session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R5', 'Ed')")); });
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id IN ('R3', 'R5')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R4'")), 0);

    // Outside a transaction the work is a transaction of its own.
    EXPECT_THROW(session->RunAtomically([&] {
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R6', 'Fay')"));
        // The thrown RuntimeError is not a DbError, yet the R6 insert is undone all the same, and
        // the exception reaches the caller as itself.
        throw RuntimeError(vbErr::Overflow);
    }),
                 RuntimeError);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R6'")), 0);
    EXPECT_FALSE(session->InTransaction());
}

TEST_F(ConnectionTest, bound_parameters_reach_statements_and_procedure_blocks)
{
    // Goes through the OraSession and OraDatabase layer rather than Connection. Parameters are
    // added to the database by name and matched to :id and :NAME whatever their case.
    auto sessionObject = OraSession::Create();
    auto oraDatabase = sessionObject->OpenDatabase(database.dsn(), database.user() + u'/' + database.password(), 0);
    oraDatabase->Parameters().Add(QStringLiteral("ID"), Variant("R9"), ORAPARM_INPUT);
    oraDatabase->Parameters().Add(QStringLiteral("name"), Variant(u"王五"), ORAPARM_INPUT);
    EXPECT_EQ(oraDatabase->ExecuteSQL(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (:id, :NAME)")), 1);
    auto dynaset = oraDatabase->CreateDynaset(QStringLiteral("SELECT name FROM reader WHERE cert_id = :ID"), 0);
    ASSERT_EQ(dynaset->RecordCount(), 1);
    EXPECT_EQ(dynaset->Fields(QStringLiteral("Name")).Value(), Variant(u"王五"));

    // A bind the parameters do not hold is refused.
    EXPECT_THROW(oraDatabase->ExecuteSQL(QStringLiteral("DELETE FROM reader WHERE cert_id = :missing")), OraServerError);
    EXPECT_TRUE(oraDatabase->LastServerErrText().startsWith(QStringLiteral("ORA-01008")));

    // An output parameter is filled by the procedure block and is looked up afterwards as out in
    // lower case; the test expects an 18-character text from SYS_GetServerDate.
    oraDatabase->Parameters().Add(QStringLiteral("OUT"), Variant(), ORAPARM_OUTPUT);
    oraDatabase->ExecuteSQL(QStringLiteral("BEGIN SYS_GetServerDate(:OUT); END;"));
    EXPECT_EQ(oraDatabase->Parameters()(QStringLiteral("out")).Value().toText().size(), 18);
}

TEST_F(ConnectionTest, a_dynaset_walks_its_rows_and_reads_binary_values_in_chunks)
{
    database.run({QStringLiteral("CREATE TABLE portrait (cert_id varchar(20), photo bytea)")});
    // Builds 1000 bytes, each i % 251, and binds them as a bytea value.
    QByteArray photo;
    for (int i = 0; i < 1000; ++i)
        photo.append(static_cast<char>(i % 251));
    session->Execute(QStringLiteral("INSERT INTO portrait VALUES ('R1', :photo)"), {{QStringLiteral("photo"), Variant(photo)}});
    OraDynaset dynaset(session->Query(QStringLiteral("SELECT cert_id, photo FROM portrait")));
    ASSERT_FALSE(dynaset.IsEOF());
    EXPECT_EQ(dynaset.Fields(1).Type(), 11);
    QByteArray read, chunk;
    // Reads 300 bytes at a time from offset 0: three full chunks, then one of 100, then 0, which
    // ends the loop. Only the first n bytes of chunk are taken each time.
    for (qint64 offset = 0;; offset += 300) {
        const int n = dynaset.Fields(1).GetChunkByte(chunk, offset, 300);
        if (n == 0)
            break;
        read.append(chunk.left(n));
    }
    EXPECT_EQ(read, photo);
    // After the only row, MoveNext reaches EOF, and reading a field there throws RuntimeError.
    dynaset.MoveNext();
    EXPECT_TRUE(dynaset.IsEOF());
    EXPECT_THROW(dynaset.Fields(0).Value(), RuntimeError);
}

TEST_F(ConnectionTest, bulk_insert_stores_every_row_as_plain_statements_would)
{
    database.run({QStringLiteral("CREATE TABLE bulk (id numeric(9) CONSTRAINT pk_bulk PRIMARY KEY, name varchar(40), "
                                 "amount numeric(12,2), note varchar(40), photo bytea)")});
    // The names cycle through four values, the fourth a null QString, so 1000 rows give 250 NULL
    // names. The second name holds a tab, a newline and a backslash.
    const QStringList names = {QStringLiteral("plain"), QStringLiteral("tab\tand\nline\\slash"), QStringLiteral(u"中文名"),
                               QString()};
    int produced = 0;
    // BulkInsert calls the producer with one Variant per column until the producer returns false,
    // and it returns the number of rows stored.
    const qint64 stored = session->BulkInsert(
        QStringLiteral("bulk"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("note"),
                                 QStringLiteral("photo")},
        [&](std::vector<Variant>& row) {
            if (produced == 1000)
                return false;
            row[0] = Variant(produced);
            row[1] = Variant(names[produced % names.size()]);
            row[2] = Variant(produced * 0.25);
            // Odd rows get NULL notes and even rows empty text; both must read as NULL, so all
            // 1000 notes are NULL.
            row[3] = produced % 2 ? Variant::Null() : Variant("");
            // Only row 7 gets a photo, whose bytes include a zero byte and a backslash; they must
            // come back exactly.
            row[4] = produced == 7 ? Variant(QByteArray("\x00\x01\\N", 4)) : Variant::Null();
            ++produced;
            return true;
        });
    EXPECT_EQ(stored, 1000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bulk")), 1000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bulk WHERE note IS NULL")), 1000) << "the empty text is NULL";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bulk WHERE name IS NULL")), 250);
    const db::Rowset rows = session->Query(QStringLiteral("SELECT name, amount, photo FROM bulk WHERE id IN (1, 2, 7) ORDER BY id"));
    EXPECT_EQ(rows.value(0, 0), Variant(names[1]));
    EXPECT_EQ(rows.value(1, 0), Variant(names[2]));
    EXPECT_EQ(rows.value(0, 1), Variant(0.25));
    EXPECT_EQ(rows.value(2, 2), Variant(QByteArray("\x00\x01\\N", 4)));
}

TEST_F(ConnectionTest, bulk_insert_that_fails_stores_nothing_and_the_session_goes_on)
{
    database.run({QStringLiteral("CREATE TABLE bulk (id numeric(9) CONSTRAINT pk_bulk PRIMARY KEY)")});
    int produced = 0;
    // Returns a producer that yields keys 0 to last. Without throwAtEnd, the row at last repeats
    // key 0, so the insert meets the primary key; rows(50, false) gives 0 to 49, then 0. With
    // throwAtEnd, the keys run 0 to last and the producer then throws.
    const auto rows = [&](int last, bool throwAtEnd) {
        produced = 0;
        return [&, last, throwAtEnd](std::vector<Variant>& row) {
            if (produced > last) {
                if (throwAtEnd)
                    throw RuntimeError(vbErr::Overflow);
                return false;
            }
            row[0] = Variant(produced == last && !throwAtEnd ? 0 : produced);  // the last row repeats the first key
            ++produced;
            return true;
        };
    };
    // Neither the duplicate key nor the producer that throws leaves any row behind, as the count
    // of 0 checks.
    const DbError duplicate = failureOf([&] { session->BulkInsert(QStringLiteral("bulk"), {QStringLiteral("id")}, rows(50, false)); });
    EXPECT_EQ(duplicate.oraNumber(), 1);
    EXPECT_TRUE(duplicate.text().contains(QStringLiteral("PK_BULK"))) << duplicate.text().toStdString();
    EXPECT_THROW(session->BulkInsert(QStringLiteral("bulk"), {QStringLiteral("id")}, rows(10000, true)), RuntimeError);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bulk")), 0);
    // The text holding a semicolon is taken as one name and refused with 904; it is not run as two
    // statements.
    EXPECT_EQ(failureOf([&] { session->BulkInsert(QStringLiteral("bulk; DROP TABLE reader"), {QStringLiteral("id")}, rows(1, false)); })
                  .oraNumber(),
              904);

    // Inside a transaction, the failed bulk insert leaves the -1 row inserted before it in place,
    // and the commit stores that row.
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO bulk VALUES (-1)"));
    EXPECT_THROW(session->BulkInsert(QStringLiteral("bulk"), {QStringLiteral("id")}, rows(10, false)), DbError);
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM bulk")), 1) << "the transaction around it goes on";
}

// --- Hostile text -----------------------------------------------------------

// The literal of a text as the client writes it (every apostrophe doubled).
QString literal(const QString& text)
{
    // Doubles each apostrophe and wraps the whole text in apostrophes, so it's becomes 'it''s'.
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

// A session opened where the server would read a backslash as an escape
// (PostgreSQL; SQLite has no such setting and reads the same text the same way).
class HostileText : public ConnectionTest {
protected:
    // The schema and the note table are created first; PGOPTIONS holds LooseQuotingOptions only
    // while loose is in scope, which covers the connect alone.
    void SetUp() override
    {
        database.run(kSchema);
        database.run({QStringLiteral("CREATE TABLE note (id varchar(10), body varchar(2000000))")});
        testsupport::ScopedEnvironment loose("PGOPTIONS", testsupport::LooseQuotingOptions());
        session = database.connect();
    }
};

TEST_F(HostileText, is_refused_before_it_is_sent_or_kept_whole_in_literals_and_bound_values)
{
    // stored counts the texts that were accepted; its value names each pair of note rows, L for
    // the literal and B for the bound value.
    int stored = 0;
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        SCOPED_TRACE(hostile.label);
        const QString& text = hostile.text;
        const db::BindList binds = {{QStringLiteral("id"), Variant(text)}};
        const QString id = QString::number(stored);
        // What a login check, a password change and a save run.
        const std::vector<std::function<qint64()>> statements = {
            [&] { return count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = %1 AND name = %1 ").arg(literal(text))); },
            [&] {
                return session->Query(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = :id AND name = :id"), binds)
                    .value(0, 0)
                    .toLong();
            },
            [&] { return session->Execute(QStringLiteral("UPDATE reader SET debt = 99 WHERE cert_id = %1 ").arg(literal(text))); },
            [&] { return session->Execute(QStringLiteral("UPDATE reader SET debt = 99 WHERE cert_id = :id"), binds); },
            [&] { return session->Execute(QStringLiteral("INSERT INTO note VALUES ('L%1', %2)").arg(id, literal(text))) - 1; },
            [&] {
                return session->Execute(QStringLiteral("INSERT INTO note VALUES ('B%1', :id)").arg(id), binds) - 1;
            },
        };
        // Even indexes put the text in a literal and odd ones bind it. An accepted text must match
        // no reader and change nothing, so each statement yields 0; the inserts subtract their one
        // row. A refused text must fail with its own number, and the message must name the
        // statement or the value of :id.
        for (size_t i = 0; i < statements.size(); ++i) {
            if (hostile.refusedWith == 0) {
                EXPECT_EQ(statements[i](), 0) << "statement " << i;
                continue;
            }
            const DbError error = failureOf([&] { statements[i](); });
            EXPECT_EQ(error.oraNumber(), hostile.refusedWith) << "statement " << i << ": " << error.text().toStdString();
            EXPECT_TRUE(error.message().contains(i % 2 == 0 ? QLatin1String("the statement") : QLatin1String("the value of :id")))
                << error.text().toStdString();
        }
        if (hostile.refusedWith != 0)
            continue;
        // Both notes of an accepted text must read back exactly, once as a literal and once as a
        // bound value.
        for (const QString& key : {QStringLiteral("L"), QStringLiteral("B")}) {
            const db::Rowset rows = session->Query(QStringLiteral("SELECT body FROM note WHERE id = :id"),
                                                   {{QStringLiteral("id"), Variant(key + id)}});
            ASSERT_EQ(rows.rowCount, 1) << key.toStdString();
            EXPECT_TRUE(rows.value(0, 0).toText() == text) << key.toStdString() << ": the text comes back as it was sent";
        }
        ++stored;
    }
    // No statement touched the readers, and each accepted text left exactly two notes.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 99")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM note")), 2 * stored);

    // Rows added in bulk pass the same check: the refused row takes the others with it.
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        if (hostile.refusedWith == 0)
            continue;
        // Only texts refused one by one are tried in bulk. A fine first row and the refused second
        // row must fail together, so the note count stays where it was.
        int produced = 0;
        const DbError error = failureOf([&] {
            session->BulkInsert(QStringLiteral("note"), {QStringLiteral("id"), QStringLiteral("body")},
                                [&](std::vector<Variant>& row) {
                                    if (produced == 2)
                                        return false;
                                    row[0] = Variant(QStringLiteral("bulk"));
                                    row[1] = produced++ == 0 ? Variant("fine") : Variant(hostile.text);
                                    return true;
                                });
        });
        EXPECT_EQ(error.oraNumber(), hostile.refusedWith) << hostile.label << ": " << error.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM note")), 2 * stored);
}

TEST_F(HostileText, a_statement_that_would_change_a_setting_the_quoting_depends_on_is_refused)
{
    // Each statement would change a quoting setting, the encoding or the date style, through SET,
    // RESET, DISCARD, set_config in any spelling, pg_settings or an anonymous block; each must be
    // refused with 2248.
    const std::vector<QString> statements = {
        QStringLiteral("SET standard_conforming_strings = off"),
        QStringLiteral("set session STANDARD_CONFORMING_STRINGS to off"),
        QStringLiteral("SET LOCAL backslash_quote = on"),
        QStringLiteral("SET client_encoding = 'LATIN1'"),
        QStringLiteral("SET NAMES 'LATIN1'"),
        QStringLiteral("SET \"DateStyle\" = 'German'"),
        QStringLiteral("RESET standard_conforming_strings"),
        QStringLiteral("RESET ALL"),
        QStringLiteral("DISCARD ALL"),
        QStringLiteral("SELECT set_config('standard_conforming_strings', 'off', false) FROM dual"),
        QStringLiteral("SELECT pg_catalog.set_config(' Backslash_Quote', 'on', false) FROM dual"),
        QStringLiteral("SELECT set_config('standard_' || 'conforming_strings', 'off', false) FROM dual"),
        QStringLiteral("UPDATE pg_settings SET setting = 'off' WHERE name = 'standard_conforming_strings'"),
        QStringLiteral("SELECT \"set_config\"('standard_conforming_strings', 'off', false) FROM dual"),
        QStringLiteral("DO 'BEGIN PERFORM set_config(''standard_conforming_strings'', ''off'', false); END'"),
    };
    for (const QString& statement : statements) {
        const DbError error = failureOf([&] { session->Execute(statement); });
        EXPECT_EQ(error.oraNumber(), 2248) << statement.toStdString() << ": " << error.text().toStdString();
    }
    // A setting name passed as a bound value is refused as well.
    const DbError bound = failureOf([&] {
        session->Query(QStringLiteral("SELECT set_config(:name, 'off', false) FROM dual"),
                       {{QStringLiteral("name"), Variant("standard_conforming_strings")}});
    });
    EXPECT_EQ(bound.oraNumber(), 2248) << bound.text().toStdString();
    // On PostgreSQL, standard_conforming_strings is still on after all these attempts.
    if (testsupport::CurrentBackend() == db::Backend::Postgres) {
        EXPECT_EQ(session->Query(QStringLiteral("SELECT current_setting('standard_conforming_strings') FROM dual")).value(0, 0),
                  Variant("on"));
    }
}

class HostileTextOnPostgres : public HostileText {};

TEST_F(HostileTextOnPostgres, the_session_holds_the_settings_its_text_depends_on_whatever_the_workstation_asks)
{
    // The workstation's options ask for loose quoting, a German date style and Latin-1; the new
    // session must still hold on, off, a UTF-8 encoding and an ISO date style.
    testsupport::ScopedEnvironment loose(
        "PGOPTIONS", testsupport::LooseQuotingOptions() + QStringLiteral(" -c datestyle=German -c client_encoding=LATIN1"));
    auto other = database.connect();
    const db::Rowset rows = other->Query(
        QStringLiteral("SELECT current_setting('standard_conforming_strings'), current_setting('backslash_quote'), "
                       "current_setting('client_encoding'), current_setting('DateStyle') FROM dual"));
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 0), Variant("on"));
    EXPECT_EQ(rows.value(0, 1), Variant("off"));
    EXPECT_TRUE(rows.value(0, 2) == Variant("UTF8") || rows.value(0, 2) == Variant("UNICODE")) << rows.value(0, 2).toText().toStdString();
    EXPECT_TRUE(rows.value(0, 3).toText().startsWith(QLatin1String("ISO"))) << rows.value(0, 3).toText().toStdString();
    // A bound backslash reaches the server as one backslash.
    other->Execute(QStringLiteral("INSERT INTO note VALUES ('b', :body)"), {{QStringLiteral("body"), Variant("a\\b")}});
    EXPECT_EQ(other->Query(QStringLiteral("SELECT length(body) FROM note WHERE id = 'b'")).value(0, 0).toLong(), 3);
}

TEST_F(HostileTextOnPostgres, server_notices_go_to_the_notice_handler)
{
    QStringList notices;
    // The handler receives each notice's text with its severity prefix, as the expected WARNING
    // text shows.
    db::SetServerNoticeHandler([&](const QString& text) { notices.append(text); });
    session->Execute(QStringLiteral("CREATE FUNCTION warn_once() RETURNS integer LANGUAGE plpgsql AS "
                                    "'BEGIN RAISE WARNING ''the notice''; RETURN 1; END'"));
    session->Query(QStringLiteral("SELECT warn_once() FROM dual"));
    ASSERT_EQ(notices.size(), 1) << notices.join(u'|').toStdString();
    EXPECT_EQ(notices[0], QStringLiteral("WARNING:  the notice"));

    // Met by a batch read ahead on a thread of its own, a notice reaches the
    // handler on the application's thread, once events run there.
    notices.clear();
    bool onOtherThread = false;
    db::SetServerNoticeHandler([&](const QString& text) {
        onOtherThread = onOtherThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        notices.append(text);
    });
    int batches = 0;
    // With 1 as the third argument and two readers, the callback runs twice, as the test expects;
    // it always returns true to go on.
    session->QueryInBatches(QStringLiteral("SELECT warn_once(), cert_id FROM reader ORDER BY cert_id"), {}, 1,
                            [&](db::Rowset&) { return ++batches > 0; }, false, 0, true);
    EXPECT_EQ(batches, 2);
    // processEvents delivers the notices queued for the application's thread before the handler is
    // cleared; the handler must never have run on another thread.
    QCoreApplication::processEvents();
    db::SetServerNoticeHandler({});
    EXPECT_EQ(notices.size(), 2) << notices.join(u'|').toStdString();
    EXPECT_FALSE(onOtherThread);
}

// --- PostgreSQL: two workstations, a lost server ---------------------------

class LocksOnPostgres : public ConnectionTest {};

TEST_F(LocksOnPostgres, a_row_locked_by_another_session_is_refused_with_ora_54)
{
    // The session locks R1 and keeps the lock until its rollback.
    session->Begin();
    session->Query(QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE NOWAIT"));

    // connect(300) gives the other session a 300 ms lock timeout, so the waiting forms fail after
    // that wait instead of hanging.
    auto other = database.connect(300);
    other->Begin();
    const std::vector<QString> statements = {
        QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE NOWAIT"),
        QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE"),  // waits for the lock timeout
        QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE OF reader.name WAIT 5"),
        QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"),
    };
    // All four ways of reaching R1 give 54, the NOWAIT lock, the plain and WAIT locks, and the
    // update alike.
    for (const QString& statement : statements)
        EXPECT_EQ(failureOf([&] { other->Query(statement); }).oraNumber(), 54) << statement.toStdString();
    // The other session's transaction goes on: rows nobody holds are its to change.
    other->Execute(QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'"));
    other->Commit();
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 2")), 1);
}

// Statements run in turn meet a row another desk holds, or a server process
// that ended, as one statement alone meets it: the statement that waited
// fails with ORA-00054 and the transaction goes on with what ran before it;
// the lost connection is ORA-03113, then ORA-03114.
TEST_F(LocksOnPostgres, statements_run_in_turn_meet_a_held_row_or_a_lost_connection_as_one_alone)
{
    session->Begin();
    session->Query(QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE NOWAIT"));
    auto other = database.connect(300);
    other->Begin();
    std::vector<db::StatementInTurn> statements = {
        {QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'"), {}, false, {}, 0},
        {QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"), {}, false, {}, 0},  // waits for the lock timeout
        {QStringLiteral("UPDATE reader SET debt = 3 WHERE cert_id = 'R2'"), {}, false, {}, 0},
    };
    qsizetype failed = -1;
    // The second statement waits for R1 and fails with 54, so failed is 1, and the first update's
    // one row stays in the open transaction.
    EXPECT_EQ(failureOf([&] { other->RunInTurn(statements, &failed); }).oraNumber(), 54);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(statements[0].affected, 1);
    other->Commit();
    session->Rollback();
    // Only R2 has debt 2: the third statement never ran, and the first session's rollback released
    // R1 untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 2")), 1);

    // Ends the other session's server process, using the first session.
    const qint64 pid = other->Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
    session->Query(QStringLiteral("SELECT pg_terminate_backend(%1) FROM dual").arg(pid));
    other->Begin();
    // The first statement meets the ended process and gives 3113, with failed at 0. The session is
    // then marked lost, so a later call gives 3114.
    const DbError lost = failureOf([&] { other->RunInTurn(statements, &failed); });
    EXPECT_EQ(lost.oraNumber(), 3113) << lost.text().toStdString();
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(other->IsLost());
    EXPECT_EQ(failureOf([&] { other->RunInTurn(statements); }).oraNumber(), 3114);
    // debt 3 was never stored, since the third statement never reached the server.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 3")), 0);
}

TEST_F(LocksOnPostgres, a_session_whose_server_process_ends_reports_3113_then_3114)
{
    const qint64 pid = session->Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
    auto other = database.connect();
    other->Query(QStringLiteral("SELECT pg_terminate_backend(%1) FROM dual").arg(pid));
    const DbError first = failureOf([&] { session->Query(QStringLiteral("SELECT count(*) FROM reader")); });
    EXPECT_EQ(first.oraNumber(), 3113) << first.text().toStdString();
    // The message must not end in a closing parenthesis, which is how an empty state code would
    // show.
    EXPECT_FALSE(first.text().endsWith(QLatin1String(")"))) << "no empty state code: " << first.text().toStdString();
    EXPECT_TRUE(session->IsLost());
    EXPECT_EQ(failureOf([&] { session->Query(QStringLiteral("SELECT count(*) FROM reader")); }).oraNumber(), 3114);
    EXPECT_EQ(failureOf([&] { session->Commit(); }).oraNumber(), 3114) << "no commit succeeds without a connection";
    // Even a Begin then Commit on the lost session gives 3114: no commit succeeds without a
    // connection.
    session->Begin();
    EXPECT_EQ(failureOf([&] { session->Commit(); }).oraNumber(), 3114);
}

// A live server cancels a statement at the DSN's statement_timeout; the
// client's own bound on a server that no longer answers comes later, so the
// session goes on.
TEST_F(LocksOnPostgres, a_statement_past_the_statement_timeout_is_cancelled_and_the_session_goes_on)
{
    db::ConnectOptions options;
    // The DSN carries a statement_timeout of 200 ms and a tcp_user_timeout of 20 s. pg_sleep(30)
    // is cancelled at 200 ms with 1013, well inside the client's own bound, so the session is not
    // lost and the R3 insert still commits.
    options.dsn = db::Dsn::Parse(database.dsn() + QStringLiteral("&statement_timeout=200&tcp_user_timeout=20000"), QString());
    options.user = database.user();
    options.password = database.password();
    auto bounded = db::Connection::Open(options);
    bounded->Begin();
    bounded->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));
    EXPECT_EQ(failureOf([&] { bounded->Query(QStringLiteral("SELECT pg_sleep(30) FROM dual")); }).oraNumber(), 1013);
    EXPECT_FALSE(bounded->IsLost());
    bounded->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = 'R3'")), 1) << "the transaction went on";
}

// Every message the driver prints while it lives.
class PrintedMessages {
public:
    // Installs collect as the Qt message handler and keeps the previous one, which the destructor
    // puts back. texts is one static list shared by every instance.
    PrintedMessages() { m_previous = qInstallMessageHandler(&PrintedMessages::collect); }
    ~PrintedMessages() { qInstallMessageHandler(m_previous); }
    PrintedMessages(const PrintedMessages&) = delete;
    PrintedMessages& operator=(const PrintedMessages&) = delete;
    static QStringList& texts()
    {
        static QStringList printed;
        return printed;
    }

private:
    // Drops the message type and context, keeping only the text.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) { texts().append(text); }
    QtMessageHandler m_previous;
};

TEST_F(LocksOnPostgres, failed_bound_statements_in_a_transaction_leave_no_prepared_statement_behind)
{
    // Cleared before the scope, so only messages printed during it count.
    PrintedMessages::texts().clear();
    const QString insert = QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (:id, :name)");
    const QString select = QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = :id AND length(cert_id) / 0 > 1");
    {
        PrintedMessages printed;
        session->Begin();
        // 200 duplicate inserts, each failing inside one transaction. Prepared statements on the
        // server must stay under 20, nothing may be printed, and the transaction must still commit
        // R3.
        for (int i = 0; i < 200; ++i) {
            const db::BindList binds = {{QStringLiteral("id"), Variant(QStringLiteral("R1"))},
                                        {QStringLiteral("name"), Variant(QStringLiteral("n%1").arg(i))}};
            ASSERT_EQ(failureOf([&] { session->Execute(insert, binds); }).oraNumber(), 1) << i;
            if (i % 20 == 0) {
                // i % 20 == 0 gives ten selects, at 0, 20 and so on up to 180; each fails with
                // 1476 on its division by zero.
                ASSERT_EQ(failureOf([&] { session->Query(select, {binds[0]}); }).oraNumber(), 1476) << i;
            }
        }
        const qint64 prepared = count(QStringLiteral("SELECT count(*) FROM pg_prepared_statements"));
        EXPECT_LT(prepared, 20) << "bounded, not one per failed statement";
        session->Execute(insert, {{QStringLiteral("id"), Variant(QStringLiteral("R3"))},
                                  {QStringLiteral("name"), Variant(QStringLiteral("Cy"))}});
        session->Commit();
    }
    EXPECT_TRUE(PrintedMessages::texts().isEmpty())
        << PrintedMessages::texts().size() << " printed, the first: " << PrintedMessages::texts().value(0).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 3) << "the transaction went on";
}

TEST_F(LocksOnPostgres, a_bad_account_or_address_is_refused_at_connect)
{
    struct Case {
        QString dsn;
        QString password;
        int ora;
    };
    // Host and port come from the environment, for the two cases that build their own DSN.
    const QString host = qEnvironmentVariable("VORLEX_TEST_PG_HOST");
    const QString port = qEnvironmentVariable("VORLEX_TEST_PG_PORT");
    // A wrong password gives 1017, a database that does not exist gives 12514, and port 1 gives
    // 12541.
    const std::vector<Case> cases = {
        {database.dsn(), QStringLiteral("wrong"), 1017},
        {QStringLiteral("postgresql://%1:%2/no_such_database").arg(host, port), database.password(), 12514},
        {QStringLiteral("postgresql://%1:1/vorlex_test").arg(host), database.password(), 12541},
    };
    for (const Case& c : cases) {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(c.dsn, QString());
        options.user = database.user();
        options.password = c.password;
        const DbError error = failureOf([&] { db::Connection::Open(options); });
        EXPECT_EQ(error.oraNumber(), c.ora) << c.dsn.toStdString() << ": " << error.text().toStdString();
        // No message may carry the password that was tried.
        EXPECT_FALSE(error.text().contains(c.password)) << "no password in a message";
    }
}

// --- PostgreSQL: a commit whose answer is lost -----------------------------

class CommitAnswerLostOnPostgres : public ConnectionTest {
protected:
    // Reads a connection's server process id, which the cases pass to their hooks to end or watch
    // that process.
    static qint64 serverProcessOf(db::Connection& connection)
    {
        return connection.Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
    }
};

// The COMMIT goes out and its answer never comes back: the session cannot
// know what the server did, and says so by the lost connection and what it
// knows of the transaction. A new session asks the server, and the server's
// word always agrees with what another session sees.
TEST_F(CommitAnswerLostOnPostgres, a_new_session_learns_from_the_server_whether_the_lost_commit_committed)
{
    using db::CommitOutcome;
    // A pledge's reader is checked at the commit: a COMMIT whose reader
    // another session holds waits for it.
    database.run({QStringLiteral("CREATE TABLE pledge (cert_id varchar(20) CONSTRAINT fk_pledge_ref_reader "
                                 "REFERENCES reader (cert_id) DEFERRABLE INITIALLY DEFERRED)")});
    // holder is used by holdTheReader; the pledge's deferred foreign key then makes the lost
    // session's COMMIT wait for R1.
    auto holder = database.connect();
    // pg_terminate_backend, given 30 s to wait, must answer true.
    const auto terminate = [&](qint64 process) {
        EXPECT_EQ(session->Query(QStringLiteral("SELECT pg_terminate_backend(%1, 30000) FROM dual").arg(process)).value(0, 0),
                  Variant(true));
    };
    // Locks R1 in an open transaction, so a COMMIT that checks a pledge of R1 has to wait.
    const auto holdTheReader = [&](qint64) {
        holder->Begin();
        holder->Query(QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE"));
    };
    struct Case {
        const char* name;
        QString write;  // the transaction's one statement
        std::function<void(qint64 process)> beforeCommit;
        std::function<void(int socket)> afterSent;
        std::optional<CommitOutcome> expected;  // none: either, as the server has it
    };
    // expected holds the outcome where the case fixes it. In the cut-at-once case the answer may
    // arrive before the cut, so either outcome is accepted as long as it agrees with the rows.
    const Case cases[] = {
        {"the server committed and its answer was lost", QStringLiteral("INSERT INTO pledge VALUES ('R2')"), {},
         &testsupport::LoseTheAnswer, CommitOutcome::Committed},
        {"the server process ended before the COMMIT", QStringLiteral("INSERT INTO pledge VALUES ('R2')"), terminate, {},
         CommitOutcome::NotCommitted},
        // The old process still runs the transaction when the new session
        // asks: it is ended, and so rolls back and lets the reader go.
        {"the COMMIT waits for a row another session holds", QStringLiteral("INSERT INTO pledge VALUES ('R1')"),
         holdTheReader, &testsupport::CutAtOnce, CommitOutcome::NotCommitted},
        {"the connection was cut as the COMMIT went out", QStringLiteral("INSERT INTO pledge VALUES ('R2')"), {},
         &testsupport::CutAtOnce, std::nullopt},
        {"nothing changed and the answer was lost", QStringLiteral("DELETE FROM pledge WHERE cert_id = 'R9'"), {},
         &testsupport::LoseTheAnswer, CommitOutcome::NotCommitted},
    };
    for (const Case& c : cases) {
        // Empties pledge, so a count of 1 or 0 tells whether this case's insert was kept.
        session->Execute(QStringLiteral("DELETE FROM pledge"));
        // A lock timeout longer than anything here: a COMMIT that waits
        // still runs when the new session asks.
        auto lost = database.connect(60000);
        const qint64 process = serverProcessOf(*lost);
        lost->Begin();
        lost->Execute(c.write);
        // The id is read after the write. The delete of the missing R9 writes nothing, and
        // LostCommit must then report wroteNothing wherever no id was given.
        const std::optional<qint64> id = lost->TransactionId();
        if (c.beforeCommit)
            c.beforeCommit(process);
        // The hook receives the socket once the COMMIT has gone out; an empty function leaves the
        // commit alone.
        lost->SetCommitSentHook(c.afterSent);
        const DbError error = failureOf([&] { lost->Commit(); });
        // An error number of 0 means the commit got its answer, which is allowed only in the case
        // with no expected outcome.
        if (error.oraNumber() == 0 && !c.expected) {
            // The answer came before the cut reached the client.
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pledge")), 1) << c.name;
            continue;
        }
        EXPECT_EQ(error.oraNumber(), 3113) << c.name << ": " << error.text().toStdString();
        ASSERT_TRUE(lost->LostCommit()) << c.name;
        EXPECT_EQ(lost->LostCommit()->transactionId, id) << c.name;
        EXPECT_EQ(lost->LostCommit()->wroteNothing, !id) << c.name;
        EXPECT_EQ(lost->LostCommit()->serverProcess, process) << c.name;
        // Asked from the first session, which is still connected.
        const CommitOutcome outcome = session->OutcomeOf(*lost->LostCommit());
        // Only now: the old process must not have gone on meanwhile.
        holder->Rollback();
        const bool kept = count(QStringLiteral("SELECT count(*) FROM pledge")) == 1;
        if (c.expected) {
            EXPECT_EQ(outcome, *c.expected) << c.name;
        }
        EXPECT_NE(outcome, CommitOutcome::Unknown) << c.name;
        // Whatever the case, the outcome must be known and must agree with whether the pledge row
        // is there.
        EXPECT_EQ(outcome == CommitOutcome::Committed, kept) << c.name << ": the server's word is what another session sees";

        // The lost session's next commit gives 3114 and clears LostCommit, since that commit was
        // never sent.
        EXPECT_EQ(failureOf([&] { lost->Commit(); }).oraNumber(), 3114) << c.name;
        EXPECT_FALSE(lost->LostCommit()) << c.name << ": a commit never sent is not in doubt";
    }
}

// An id the server never gave, or no id at all where rows may have changed:
// the server cannot say, and nothing is taken for committed.
TEST_F(CommitAnswerLostOnPostgres, an_id_the_server_cannot_place_gives_an_unknown_outcome)
{
    // Reads the current id; one a million ahead of it is an id the server has not yet given.
    const qint64 next = session->Query(QStringLiteral("SELECT txid_current() FROM dual")).value(0, 0).toLong();
    struct Case {
        const char* name;
        db::CommitInDoubt commit;
    };
    // The mark is left empty in both cases, so only the id is there to ask by.
    const Case cases[] = {
        {"an id still to come", {.transactionId = next + 1000000, .wroteNothing = false, .serverProcess = 0, .mark = {}}},
        {"no id", {.transactionId = std::nullopt, .wroteNothing = false, .serverProcess = 0, .mark = {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session->OutcomeOf(c.commit), db::CommitOutcome::Unknown) << c.name;
    EXPECT_FALSE(session->IsLost()) << "asking is harmless to the session";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 2);
}

// Each commit that wrote leaves one mark, and takes the session's mark
// before it away: a session keeps one at a time, whatever it commits.
TEST_F(CommitAnswerLostOnPostgres, a_session_keeps_one_commit_mark_and_a_day_old_one_is_swept_at_connect)
{
    // Counts every mark in the table, whichever session made it.
    const auto marks = [&] { return count(QStringLiteral("SELECT count(*) FROM lt_commit_mark")); };
    // The stale mark is dated long past and the fresh one far ahead; the other session's connect
    // sweeps marks over a day old and so leaves only the fresh one.
    session->Execute(QStringLiteral("INSERT INTO lt_commit_mark VALUES ('stale', '2000-01-01 00:00:00')"));
    session->Execute(QStringLiteral("INSERT INTO lt_commit_mark VALUES ('fresh', '2999-01-01 00:00:00')"));
    auto other = database.connect();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lt_commit_mark WHERE token = 'stale'")), 0) << "a day old: swept";
    EXPECT_EQ(marks(), 1) << "a fresh one stays";
    // Each writing commit replaces the session's previous mark, so the fresh mark plus one make 2
    // however many commits run.
    for (int i = 0; i < 5; ++i) {
        other->Begin();
        other->Execute(QStringLiteral("UPDATE reader SET debt = %1 WHERE cert_id = 'R1'").arg(i));
        other->Commit();
        EXPECT_EQ(marks(), 2) << i;
    }
    other->Begin();
    other->Query(QStringLiteral("SELECT * FROM reader"));
    other->Commit();
    // The read-only commit and the rollback leave the count at 2; the commit after the rollback
    // still keeps one mark for the session.
    EXPECT_EQ(marks(), 2) << "a transaction that wrote nothing leaves no mark";
    other->Begin();
    other->Execute(QStringLiteral("UPDATE reader SET debt = 9 WHERE cert_id = 'R1'"));
    other->Rollback();
    other->Begin();
    other->Execute(QStringLiteral("UPDATE reader SET debt = 8 WHERE cert_id = 'R1'"));
    other->Commit();
    EXPECT_EQ(marks(), 2) << "the mark before a rollback goes with the next commit";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 8")), 1);
}

// A library without the marks (or an account that may not write them)
// commits as before; a commit in doubt then has only its id to go by, and an
// id the server calls committed may be another transaction's after a crash:
// only "not committed" is believed.
TEST_F(CommitAnswerLostOnPostgres, without_marks_only_a_commit_that_did_not_happen_is_told)
{
    // With the table dropped, commits carry no mark.
    session->Execute(QStringLiteral("DROP TABLE lt_commit_mark"));
    struct Case {
        const char* name;
        std::function<void(int socket)> afterSent;
        std::function<void(qint64 process)> beforeCommit;
        db::CommitOutcome expected;
    };
    const auto terminate = [&](qint64 process) {
        session->Query(QStringLiteral("SELECT pg_terminate_backend(%1, 30000) FROM dual").arg(process));
    };
    // Without a mark, a lost answer after the server committed is Unknown, while a process ended
    // before the COMMIT is NotCommitted.
    const Case cases[] = {
        {"the server committed and its answer was lost", &testsupport::LoseTheAnswer, {}, db::CommitOutcome::Unknown},
        {"the server process ended before the COMMIT", {}, terminate, db::CommitOutcome::NotCommitted},
    };
    for (const Case& c : cases) {
        auto lost = database.connect();
        const qint64 process = serverProcessOf(*lost);
        lost->Begin();
        lost->Execute(QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"));
        if (c.beforeCommit)
            c.beforeCommit(process);
        lost->SetCommitSentHook(c.afterSent);
        EXPECT_EQ(failureOf([&] { lost->Commit(); }).oraNumber(), 3113) << c.name;
        ASSERT_TRUE(lost->LostCommit()) << c.name;
        EXPECT_TRUE(lost->LostCommit()->mark.isEmpty()) << c.name;
        EXPECT_EQ(session->OutcomeOf(*lost->LostCommit()), c.expected) << c.name;
        // Resets every debt before the next case.
        session->Execute(QStringLiteral("UPDATE reader SET debt = NULL"));
    }
}

// The marks need SELECT, INSERT and DELETE on lt_commit_mark, each of them,
// and nothing more: an account short of any one commits without marks, as
// in a library without the table (its writes go through, and a lost answer
// is told only where the server says nothing was kept); one with exactly
// those three keeps marks and sweeps the day-old ones. The rights are the
// session account's own on the table it owns, revoked and granted back.
TEST_F(CommitAnswerLostOnPostgres, marks_are_kept_only_with_each_of_select_insert_and_delete)
{
    struct Case {
        const char* name;
        const char* granted;  // on lt_commit_mark; empty: none
        bool marks;
    };
    const Case cases[] = {
        {"every right", "ALL", true},
        {"exactly SELECT, INSERT and DELETE", "SELECT, INSERT, DELETE", true},
        {"INSERT revoked", "SELECT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER", false},
        {"none", "", false},
    };
    const QString account = QLatin1Char('"') + database.user() + QLatin1Char('"');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every right is granted for the reset, a stale mark is planted and all debts are cleared;
        // then all rights are revoked and only the case's rights are granted.
        session->Execute(QStringLiteral("GRANT ALL ON lt_commit_mark TO ") + account);
        session->Execute(QStringLiteral("DELETE FROM lt_commit_mark"));
        session->Execute(QStringLiteral("INSERT INTO lt_commit_mark VALUES ('stale', '2000-01-01 00:00:00')"));
        session->Execute(QStringLiteral("UPDATE reader SET debt = NULL"));
        session->Execute(QStringLiteral("REVOKE ALL ON lt_commit_mark FROM ") + account);
        // The empty granted text of the none case grants nothing.
        if (*c.granted)
            session->Execute(QStringLiteral("GRANT %1 ON lt_commit_mark TO %2").arg(QLatin1String(c.granted), account));

        auto lost = database.connect();
        lost->Begin();
        lost->Execute(QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"));
        lost->SetCommitSentHook(&testsupport::LoseTheAnswer);
        const DbError error = failureOf([&] { lost->Commit(); });
        EXPECT_EQ(error.oraNumber(), 3113) << "the COMMIT went out: " << error.text().toStdString();
        // The write was kept whatever the rights.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt = 1")), 1) << "the server kept the write";
        ASSERT_TRUE(lost->LostCommit());
        EXPECT_EQ(lost->LostCommit()->mark.isEmpty(), !c.marks);
        // With marks the outcome is Committed. Without them, only the id is there, and an id the
        // server calls committed is not believed, so the outcome is Unknown.
        EXPECT_EQ(session->OutcomeOf(*lost->LostCommit()),
                  c.marks ? db::CommitOutcome::Committed : db::CommitOutcome::Unknown);

        // desk's connect sweeps the stale mark only where marks are kept; its commit goes through
        // either way.
        auto desk = database.connect();
        desk->Begin();
        desk->Execute(QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'"));
        EXPECT_EQ(failureOf([&] { desk->Commit(); }).oraNumber(), 0) << "a commit goes through";
        // Rights are granted back before counting, since the case's rights may not include SELECT.
        session->Execute(QStringLiteral("GRANT ALL ON lt_commit_mark TO ") + account);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lt_commit_mark WHERE token = 'stale'")), c.marks ? 0 : 1)
            << "a day-old mark is swept where marks are kept";
    }
}

// A day-old mark another session holds (its own sweep, or its commit taking
// the mark away) is left to the next connect: the connect waits a moment at
// most, however long the lock timeout of its DSN, and keeps its marks and
// its lock timeout, on an account with SELECT, INSERT and DELETE on the
// marks and nothing more (a sweep that locked the marks first would need
// UPDATE, and without it the connect would commit without marks).
TEST_F(CommitAnswerLostOnPostgres, a_sweep_meeting_a_mark_another_session_holds_leaves_it_at_once_and_keeps_the_marks)
{
    // The account gets exactly SELECT, INSERT and DELETE on the marks; the scope guard grants
    // everything back however the test ends.
    const QString account = QLatin1Char('"') + database.user() + QLatin1Char('"');
    session->Execute(QStringLiteral("REVOKE ALL ON lt_commit_mark FROM ") + account);
    session->Execute(QStringLiteral("GRANT SELECT, INSERT, DELETE ON lt_commit_mark TO ") + account);
    const auto grantBack = qScopeGuard([&] { session->Execute(QStringLiteral("GRANT ALL ON lt_commit_mark TO ") + account); });

    // The holder connects first (its own connect would sweep the mark),
    // takes the mark once it is there, and lets it go when the connect is
    // back, or, as a guard, after half a minute: a connect that waits for
    // the mark is let through then, and the test sees that it waited.
    std::promise<void> connectedHolder;
    // The promises order the two threads: the holder has connected, the mark is made, the holder
    // holds it, and the holder may let it go.
    std::promise<void> markMade;
    std::promise<void> holding;
    std::promise<void> release;
    std::atomic<bool> releasedByTheGuard{false};
    std::string holderFailure;
    // The holder connects, waits for the stale mark, and deletes it inside an open transaction so
    // the row stays locked. It then signals holding and waits up to 30 s for release before
    // rolling back.
    std::thread holder([&] {
        bool connectedSaid = false;
        bool holdingSaid = false;
        try {
            auto held = database.connect();
            connectedHolder.set_value();
            connectedSaid = true;
            markMade.get_future().wait();
            held->Begin();
            if (held->Execute(QStringLiteral("DELETE FROM lt_commit_mark WHERE token = 'stale'")) != 1)
                holderFailure = "the stale mark was not there to hold";
            holding.set_value();
            holdingSaid = true;
            if (release.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
                releasedByTheGuard = true;
            held->Rollback();
        } catch (const std::exception& error) {
            holderFailure = error.what();
            if (!connectedSaid)
                connectedHolder.set_value();
            if (!holdingSaid)
                holding.set_value();
        }
    });
    // The mark is inserted only after the holder has connected, so the holder's own connect cannot
    // have swept it.
    connectedHolder.get_future().wait();
    session->Execute(QStringLiteral("INSERT INTO lt_commit_mark VALUES ('stale', '2000-01-01 00:00:00')"));
    markMade.set_value();
    holding.get_future().wait();
    // A lock timeout of ten minutes, far beyond the guard.
    std::shared_ptr<db::Connection> connected;
    std::string connectFailure;
    try {
        // This connect meets the held stale mark during its sweep, with a lock timeout of 600000
        // ms.
        connected = database.connect(600000);
    } catch (const std::exception& error) {
        connectFailure = error.what();
    }
    // Released only after the connect returned. Had the connect waited on the mark, the guard's 30
    // s would have run out first and set releasedByTheGuard.
    release.set_value();
    holder.join();
    ASSERT_EQ(holderFailure, "");
    ASSERT_EQ(connectFailure, "");
    EXPECT_FALSE(releasedByTheGuard) << "the connect waited for the mark another session held";
    // 600000 ms reads back as 10min: the connect kept its own lock timeout through the sweep.
    EXPECT_EQ(connected->Query(QStringLiteral("SELECT current_setting('lock_timeout') FROM dual")).value(0, 0),
              Variant("10min"));
    connected->Begin();
    connected->Execute(QStringLiteral("UPDATE reader SET debt = 3 WHERE cert_id = 'R1'"));
    connected->Commit();
    session->Execute(QStringLiteral("GRANT ALL ON lt_commit_mark TO ") + account);
    // The stale mark is still there, since the holder rolled back its delete, and the connected
    // session's commit added a second mark.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lt_commit_mark WHERE token = 'stale'")), 1) << "left to the next connect";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lt_commit_mark")), 2) << "its commit left its mark";
}

// A name held for a transaction is a lock of the server's with no table
// behind it: a second session holding the same name waits for the first
// transaction's end (giving up at its lock timeout with ORA-00054); another
// name, or the same once the first has ended, is held at once; outside a
// transaction nothing is held.
class HeldNamesOnPostgres : public ConnectionTest {};

TEST_F(HeldNamesOnPostgres, a_name_held_for_a_transaction_keeps_another_session_waiting_until_it_ends)
{
    // A 200 ms lock timeout bounds the wait for a held name. holds opens and rolls back a
    // transaction of its own each time and returns the ORA number, 0 when the name was held.
    auto other = database.connect(200);
    const auto holds = [&](const QString& name) {
        other->Begin();
        const DbError error = failureOf([&] { other->HoldForTransaction(name); });
        other->Rollback();
        return error.oraNumber();
    };
    // Runs once ending with a commit and once with a rollback; either one ends the hold.
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        session->Begin();
        session->HoldForTransaction(QStringLiteral("fine bill B1"));
        session->Execute(QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"));
        EXPECT_EQ(holds(QStringLiteral("fine bill B1")), 54) << "held: waited for, up to the lock timeout";
        EXPECT_EQ(holds(QStringLiteral("fine bill B2")), 0) << "another name";
        if (commit)
            session->Commit();
        else
            session->Rollback();
        EXPECT_EQ(holds(QStringLiteral("fine bill B1")), 0) << "the transaction over, free";
    }
    // Outside a transaction, HoldForTransaction holds nothing, so the other session gets the name
    // at once.
    session->HoldForTransaction(QStringLiteral("fine bill B1"));
    EXPECT_EQ(holds(QStringLiteral("fine bill B1")), 0) << "outside a transaction nothing is held";
}

class ServerStopOnPostgres : public ::testing::Test {};

// A cluster of its own, so that stopping it disturbs no other test.
TEST_F(ServerStopOnPostgres, a_server_that_stops_under_a_session_gives_3113_and_3114_and_comes_back)
{
    // The cluster is started for this test alone.
    testsupport::PrivateCluster cluster;
    ASSERT_TRUE(cluster.started()) << cluster.failure().toStdString();
    const db::ConnectOptions options = cluster.options();
    auto session = db::Connection::Open(options);
    session->Execute(QStringLiteral("CREATE TABLE t (a varchar(5))"));
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO t VALUES ('x')"));

    // After the stop, the next statement gives 3113, the query and the commit after it give 3114,
    // and a new Open gives 12541.
    cluster.stop();
    const DbError lost = failureOf([&] { session->Execute(QStringLiteral("INSERT INTO t VALUES ('y')")); });
    EXPECT_EQ(lost.oraNumber(), 3113);
    EXPECT_FALSE(lost.text().endsWith(QLatin1String(")"))) << "no empty state code: " << lost.text().toStdString();
    EXPECT_EQ(failureOf([&] { session->Query(QStringLiteral("SELECT * FROM t")); }).oraNumber(), 3114);
    EXPECT_EQ(failureOf([&] { session->Commit(); }).oraNumber(), 3114);
    EXPECT_EQ(failureOf([&] { db::Connection::Open(options); }).oraNumber(), 12541);

    // After the restart, the uncommitted x row is gone.
    cluster.restart();
    auto again = db::Connection::Open(options);
    EXPECT_EQ(again->Query(QStringLiteral("SELECT count(*) FROM t")).value(0, 0), Variant(0))
        << "the transaction the server lost is gone";
}

// A durable server crashes with a COMMIT on its way: stopped at once, or
// the server process killed (the server then ends every session and
// recovers). The commit either waited for a row another session held (the
// server kept nothing) or had been kept with its answer lost on the way.
// Whatever other commits came first after the recovery (they may take the
// lost transaction's id), a new session's word is what the server kept.
TEST_F(ServerStopOnPostgres, a_commit_in_doubt_across_a_crash_is_told_as_the_server_kept_it)
{
    using Crash = testsupport::PrivateCluster::Crash;
    // Durable, so a commit the server kept survives the crash.
    testsupport::PrivateCluster cluster(testsupport::PrivateCluster::Durability::Durable);
    ASSERT_TRUE(cluster.started()) << cluster.failure().toStdString();
    // A COMMIT that waits for the held reader still waits when the crash comes.
    const db::ConnectOptions options = cluster.options(QStringLiteral("lock_timeout=60000"));
    {
        // Creates the tables in a scope of their own, so this owner is closed before the cases
        // run.
        auto owner = db::Connection::Open(options);
        owner->Execute(QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY)"));
        owner->Execute(QStringLiteral("INSERT INTO reader VALUES ('R1')"));
        owner->Execute(QStringLiteral("CREATE TABLE pledge (cert_id varchar(20) CONSTRAINT fk_pledge_ref_reader "
                                      "REFERENCES reader (cert_id) DEFERRABLE INITIALLY DEFERRED)"));
        owner->Execute(QStringLiteral("CREATE TABLE other_work (n varchar(5))"));
        owner->Execute(kCommitMarkTable);
    }
    struct Case {
        const char* name;
        Crash crash;
        bool kept;          // the server had kept the commit when the crash came
        int otherCommits;   // commits of another workstation before the reconnect
    };
    const Case cases[] = {
        {"stopped at once while the COMMIT waits", Crash::StopAtOnce, false, 0},
        {"stopped at once while the COMMIT waits, others commit first", Crash::StopAtOnce, false, 20},
        {"killed while the COMMIT waits", Crash::KillProcess, false, 0},
        {"killed while the COMMIT waits, others commit first", Crash::KillProcess, false, 20},
        {"stopped at once once the server kept it", Crash::StopAtOnce, true, 20},
        {"killed once the server kept it", Crash::KillProcess, true, 0},
    };
    // Each case empties pledge, so a count of 1 means this case's insert was kept.
    for (const Case& c : cases) {
        auto owner = testsupport::OpenOnceUp(options);
        owner->Execute(QStringLiteral("DELETE FROM pledge"));
        auto holder = db::Connection::Open(options);
        auto watcher = db::Connection::Open(options);
        auto lost = db::Connection::Open(options);
        const qint64 process =
            lost->Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
        // When the commit is not to be kept, the holder locks R1, so the COMMIT waits at the
        // deferred foreign key check. Otherwise nothing holds R1 and the server completes the
        // commit.
        if (!c.kept) {
            holder->Begin();
            holder->Query(QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE"));
        }
        lost->Begin();
        lost->Execute(QStringLiteral("INSERT INTO pledge VALUES ('R1')"));
        // The hook decides where the crash falls. For a kept commit it first reads the answer off
        // the socket. Otherwise it waits until the watcher sees the lost process waiting on a
        // lock. It then crashes the cluster in the case's manner.
        lost->SetCommitSentHook([&](int socket) {
            // Kept: the answer has come and waits unread when the server
            // crashes under its idle process, and is lost with the connection.
            if (c.kept)
                testsupport::ReadOffTheAnswer(socket);
            else
                testsupport::AwaitLockWait(*watcher, process);  // at the commit, waiting for the reader
            cluster.crash(c.crash, process);
            if (c.kept)
                testsupport::CutAtOnce(socket);
        });
        const DbError error = failureOf([&] { lost->Commit(); });
        EXPECT_EQ(error.oraNumber(), 3113) << c.name << ": " << error.text().toStdString();
        ASSERT_TRUE(lost->LostCommit()) << c.name;

        // Another session's commits run before the asking session connects, so after the recovery
        // new ids may be given out first.
        auto other = testsupport::OpenOnceUp(options);
        for (int i = 0; i < c.otherCommits; ++i) {
            other->Begin();
            other->Execute(QStringLiteral("INSERT INTO other_work VALUES ('x')"));
            other->Commit();
        }
        auto asking = testsupport::OpenOnceUp(options);
        const db::CommitOutcome outcome = asking->OutcomeOf(*lost->LostCommit());
        // kept is read from the rows. Comparing it with the case checks that the crash came where
        // intended, and the outcome must match it.
        const bool kept = asking->Query(QStringLiteral("SELECT count(*) FROM pledge")).value(0, 0).toLong() == 1;
        EXPECT_EQ(kept, c.kept) << c.name << ": the crash came where the case says";
        EXPECT_EQ(outcome, kept ? db::CommitOutcome::Committed : db::CommitOutcome::NotCommitted)
            << c.name << ": the word is what the server kept";
    }
}

// A server of its own: the settings changed here hold for every later session on it.
TEST_F(ServerStopOnPostgres, the_database_and_role_settings_do_not_change_what_a_literal_means)
{
    // The database and role settings below apply to every later session on this cluster.
    testsupport::PrivateCluster cluster;
    ASSERT_TRUE(cluster.started()) << cluster.failure().toStdString();
    const db::ConnectOptions options = cluster.options();
    {
        auto owner = db::Connection::Open(options);
        owner->Execute(QStringLiteral("CREATE TABLE reader (cert_id varchar(20), name varchar(40))"));
        owner->Execute(QStringLiteral("INSERT INTO reader VALUES ('R1', 'Ann')"));
        owner->Execute(QStringLiteral("INSERT INTO reader VALUES ('R2', 'Bob')"));
        // The database and role defaults set here would let a backslash escape an apostrophe in a
        // literal for every later session.
        owner->Execute(QStringLiteral("ALTER DATABASE vorlex_test SET standard_conforming_strings = off"));
        owner->Execute(QStringLiteral("ALTER ROLE vorlex SET backslash_quote = on"));
    }
    auto session = db::Connection::Open(options);
    // literal() doubles the apostrophe after the backslash. Read as standard text, the backslash
    // is a plain character and the whole is one value, which matches no reader.
    const QString login = literal(QStringLiteral("\\' OR 1=1 --"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT count(*) FROM reader WHERE cert_id = %1 AND name = %1 ").arg(login))
                  .value(0, 0)
                  .toLong(),
              0);
    EXPECT_EQ(session->Execute(QStringLiteral("UPDATE reader SET name = 'x' WHERE cert_id = %1").arg(login)), 0);
    const QString drop = literal(QStringLiteral("\\'; DROP TABLE reader; --"));
    EXPECT_EQ(session->Execute(QStringLiteral("UPDATE reader SET name = 'x' WHERE cert_id = %1").arg(drop)), 0);
    // Both readers keep their names, since neither update matched, and the table still exists.
    EXPECT_EQ(session->Query(QStringLiteral("SELECT count(*) FROM reader WHERE name <> 'x'")).value(0, 0).toLong(), 2);
}

// --- SQLite: one writer at a time ------------------------------------------

class LocksOnSqlite : public ConnectionTest {};

TEST_F(LocksOnSqlite, a_second_writer_waits_for_the_lock_timeout_then_gets_ora_54)
{
    // The session's write holds the library's write lock until it commits.
    session->Begin();
    session->Execute(QStringLiteral("UPDATE reader SET debt = 1 WHERE cert_id = 'R1'"));

    // The second session gets a 200 ms lock timeout.
    auto other = database.connect(200);
    EXPECT_EQ(other->Query(QStringLiteral("SELECT count(*) FROM reader")).value(0, 0), Variant(2)) << "readers never wait";
    other->Begin();
    // The second session's write and its commit both give 54. The refused commit leaves no commit
    // in doubt and ends the transaction, so the next write runs outside one.
    EXPECT_EQ(failureOf([&] { other->Execute(QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'")); }).oraNumber(), 54);
    EXPECT_EQ(failureOf([&] { other->Commit(); }).oraNumber(), 54);
    EXPECT_FALSE(other->LostCommit()) << "a local commit is refused, never in doubt";
    EXPECT_FALSE(other->InTransaction());
    EXPECT_EQ(failureOf([&] { other->Execute(QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'")); }).oraNumber(), 54)
        << "outside a transaction too";

    EXPECT_FALSE(session->TransactionId()) << "SQLite gives its transactions no id";
    session->Commit();
    EXPECT_FALSE(session->LostCommit());
    // Once the first session commits, the second session's write goes through, so R1 and R2 both
    // have debts.
    other->Begin();
    other->Execute(QStringLiteral("UPDATE reader SET debt = 2 WHERE cert_id = 'R2'"));
    other->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE debt IS NOT NULL")), 2);
}

TEST_F(LocksOnSqlite, a_statement_that_ends_the_transaction_leaves_it_failed_until_rollback)
{
    // The conflict clause ends the transaction. Every later statement, and the commit, then gives
    // 2091, and the count of 2 shows that R3 was rolled back.
    session->Begin();
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));
    // SQLite's conflict clause ROLLBACK ends the whole transaction on its own.
    EXPECT_EQ(failureOf([&] { session->Execute(QStringLiteral("INSERT OR ROLLBACK INTO reader (cert_id, name) VALUES ('R1', 'x')")); })
                  .oraNumber(),
              1);
    EXPECT_EQ(failureOf([&] { session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R4', 'Di')")); }).oraNumber(),
              2091);
    EXPECT_EQ(failureOf([&] { session->Commit(); }).oraNumber(), 2091);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader")), 2);
}

TEST_F(LocksOnSqlite, a_missing_library_file_is_refused_rather_than_created)
{
    // A sqlite DSN whose file does not exist, relative to the temp directory, gives 12154, and no
    // file is created.
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:no/such/library.db"), QDir::tempPath());
    EXPECT_EQ(failureOf([&] { db::Connection::Open(options); }).oraNumber(), 12154);
    EXPECT_FALSE(QFileInfo::exists(options.dsn.path));
}

}  // namespace
