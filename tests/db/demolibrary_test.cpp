/*
 * Tests the demo library generator against real test databases. One suite builds a single small
 * library and shares it: its checks read it, and the few that write wrap their changes in Begin
 * and Rollback. The other suites build their own libraries. They compare seeds, size the log on
 * request, break a load half way, check the codes the README's first walk names on chosen days,
 * and match message codes found in the product sources. The helpers build a fresh schema and
 * library (BuildLibrary), read one number from a query (Count) or hash a table in key order
 * (TableDigest).
 */
#include "db/demolibrary.h"
#include "db/schema.h"

#include "core/workerpassword.h"
#include "tests/support/libraryrules.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::TestDatabase;

using testsupport::Str;

// Fixed options make every build repeatable, so only the seed varies between callers. The shared
// suite expects 300 readers and 1200 items from these sizes. The date literal '2026-12-01' in the
// queries below is this today.
demo::DemoOptions SmallLibrary(quint64 seed = 7)
{
    demo::DemoOptions options;
    options.seed = seed;
    options.size = {300, 400, 1200, 60};
    // This machine name shows up later as TESTBOX at desk A01, upper-cased by the generator.
    options.workstations = {QStringLiteral("testbox")};
    options.today = QDate(2026, 12, 1);
    return options;
}

// Each call creates its own database with a fresh schema, so builds never share rows. The
// connection is local and released on return, while the caller owns the database. A DbError thrown
// by GenerateDemoLibrary passes straight out, and the report is copied only when asked for.
std::unique_ptr<TestDatabase> BuildLibrary(const demo::DemoOptions& options, demo::DemoReport* report = nullptr)
{
    auto database = std::make_unique<TestDatabase>();
    auto session = database->connect();
    database->createSchema(*session);
    const demo::DemoReport built = demo::GenerateDemoLibrary(*session, options);
    if (report)
        *report = built;
    return database;
}

// Reads the first column of the first row as an integer. Callers use it for count(*), max,
// nextval, and CASE queries that yield 1 or 0.
qint64 Count(db::Connection& session, const QString& sql)
{
    return session.Query(sql).value(0, 0).toLong();
}

// What a table holds, as one digest over its rows in key order.
QByteArray TableDigest(db::Connection& session, const QString& table, const QString& orderBy)
{
    // Sorting by the given key makes the digest independent of storage order. Table and key are
    // pasted into the SQL as text, so callers pass constants.
    const db::Rowset rows = session.Query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (size_t i = 0; i < rows.values.size(); ++i)
        hash.addData((rows.values[i].toText() + QChar(u'\x1f')).toUtf8());
    return hash.result().toHex();
}

// One library for the suite: the checks only read it, and the ones that write
// undo what they wrote.
class DemoLibraryTest : public ::testing::Test {
protected:
    // The library is built once per suite and released into a raw static pointer, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite() { database = BuildLibrary(SmallLibrary(), &report).release(); }
    static void TearDownTestSuite()
    {
        delete database;
        database = nullptr;
    }
    // Each test gets its own connection to the shared database.
    void SetUp() override { session = database->connect(); }

    static TestDatabase* database;
    static demo::DemoReport report;
    std::shared_ptr<db::Connection> session;
};

TestDatabase* DemoLibraryTest::database = nullptr;
demo::DemoReport DemoLibraryTest::report;

TEST_F(DemoLibraryTest, every_window_has_rows_to_show)
{
    // Every one of these tables must hold at least one row; the table name is printed when one is
    // empty.
    for (const char* table :
         {"msg_mst", "sys_comm_para", "lib_worker", "user_auth_lst", "location_lst", "loca_comp_lst", "user_comp_lst",
          "circ_rule", "rule_comp", "reader_type", "marc", "marc_data", "marc_idx", "marc_idx_para", "call_no_lst",
          "indi_acct", "item", "reader", "reader_cert", "cert_loss", "reader_portrait", "lend_lst", "lend_hist",
          "lend_hist_bak", "preg_lst", "preg_arri_lst", "relegate_lst", "relegate_arri_lst", "exceed_fine_lst",
          "lost_recoup_lst", "deposit_account_lst", "log_detl", "wkr_job_qty", "hanzi", "deal_log", "goto_detl",
          "reader_volt_lst", "reader_credit_detl", "virtual_shelf_book", "suggest"}) {
        EXPECT_GT(Count(*session, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    }
    // These exact counts come from the sizes set in SmallLibrary.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM item")), 1200);
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM reader")), 300);
    qint64 reported = 0;
    // The report lists pairs of table and row count. The loop keeps the last entry for item, and
    // stays 0 when item is missing, which fails the check below.
    for (const auto& [table, rows] : report.rows) {
        if (table == QLatin1String("item"))
            reported = rows;
    }
    EXPECT_EQ(reported, 1200);
}

// Each query counts rows that break one rule the client relies on; none may.
TEST_F(DemoLibraryTest, every_reference_resolves_and_every_state_agrees)
{
    // Each pair names a rule and the number of rows breaking it. The rule text is printed on
    // failure.
    for (const auto& [rule, breaches] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(breaches, 0) << Str(rule);

    // Every stage of the road has copies to work on.
    for (const char* flag : {"1", "2", "3", "4", "5"}) {
        // Each relegate_end_flag value from 1 to 5 must occur at least once among the arrivals.
        EXPECT_GT(Count(*session, QStringLiteral("SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag = '%1'")
                                      .arg(QLatin1String(flag))),
                  0)
            << "arrivals at stage " << flag;
    }
    // Flag '0' marks an open request, the same state the uniqueness test below duplicates.
    EXPECT_GT(Count(*session, QStringLiteral("SELECT count(*) FROM relegate_lst WHERE relegate_flag = '0'")), 0);
}

// A new user finds each record kind in every state the information windows,
// the fine dialog and the log windows colour or filter by.
TEST_F(DemoLibraryTest, every_state_the_windows_show_is_in_the_library)
{
    // Each query must return a positive number. The CASE queries return 1 only when exactly the
    // stated number of distinct values occurs, so a missing kind and an extra one both fail. The
    // date literals equal SmallLibrary's today, which splits reservations into running and run
    // out.
    const std::pair<const char*, const char*> states[] = {
        {"live history returned on time", "SELECT count(*) FROM lend_hist WHERE ret_date IS NOT NULL AND excd_days = 0"},
        {"live history returned late", "SELECT count(*) FROM lend_hist WHERE excd_days > 0"},
        {"live history lent by hand-held reader", "SELECT count(*) FROM lend_hist WHERE ret_date IS NOT NULL AND pda_flag = '1'"},
        {"archived history returned late", "SELECT count(*) FROM lend_hist_bak WHERE excd_days > 0"},
        {"archived history lent by hand-held reader", "SELECT count(*) FROM lend_hist_bak WHERE pda_flag = '1'"},
        {"archived history never returned", "SELECT count(*) FROM lend_hist_bak WHERE ret_date IS NULL"},
        {"unpaid fine of a day loan", "SELECT count(*) FROM exceed_fine_lst WHERE debt_deal_flag = '0' AND time_unit = 'D'"},
        {"unpaid fine of an hour loan", "SELECT count(*) FROM exceed_fine_lst WHERE debt_deal_flag = '0' AND time_unit = 'H'"},
        {"paid fine", "SELECT count(*) FROM exceed_fine_lst WHERE debt_deal_flag = '1' AND real_fine_amt > 0"},
        {"waived fine", "SELECT count(*) FROM exceed_fine_lst WHERE debt_deal_flag = '1' AND real_fine_amt = 0"},
        {"fine partly paid by points", "SELECT count(*) FROM deposit_account_lst WHERE payment_item = '6' AND payment_type = '3'"},
        {"waiting reservation", "SELECT count(*) FROM preg_lst WHERE preg_flag = '0' AND preg_end_date >= '2026-12-01'"},
        {"waiting reservation run out", "SELECT count(*) FROM preg_lst WHERE preg_flag = '0' AND preg_end_date < '2026-12-01'"},
        {"arrived reservation", "SELECT count(*) FROM preg_lst WHERE preg_flag = '1'"},
        {"cancelled reservation", "SELECT count(*) FROM preg_lst WHERE preg_flag = '2'"},
        {"reservation cancelled by the reader", "SELECT count(*) FROM preg_lst WHERE preg_flag = '3'"},
        {"reserved copy waiting", "SELECT count(*) FROM preg_arri_lst WHERE pregarri_deal_flag = '0' AND keep_end_date >= '2026-12-01'"},
        {"reserved copy kept too long", "SELECT count(*) FROM preg_arri_lst WHERE pregarri_deal_flag = '0' AND keep_end_date < '2026-12-01'"},
        {"reserved copy on its way", "SELECT count(*) FROM preg_arri_lst WHERE take_flag = '1'"},
        {"reserved copy lent", "SELECT count(*) FROM preg_arri_lst WHERE pregarri_deal_flag = '1'"},
        {"reserved copy deleted", "SELECT count(*) FROM preg_arri_lst WHERE pregarri_deal_flag = '2'"},
        {"compensation by a copy", "SELECT count(*) FROM lost_recoup_lst WHERE recoup_type = '1'"},
        {"compensation in money", "SELECT count(*) FROM lost_recoup_lst WHERE recoup_type = '2'"},
        {"compensation paid back", "SELECT count(*) FROM lost_recoup_lst WHERE recoup_type = '3'"},
        {"replacement being processed", "SELECT count(*) FROM lost_recoup_lst WHERE recoup_type = '4'"},
        {"violation dealt with", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '0'"},
        {"violation suspending", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '1'"},
        {"violation fined", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '2'"},
        {"violation fined and suspending", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '3'"},
        {"reserved copy not collected", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '4'"},
        {"consigned copy not collected", "SELECT count(*) FROM reader_volt_lst WHERE volt_deal_flag = '5'"},
        {"money received", "SELECT count(*) FROM deposit_account_lst WHERE payment_flag = '1'"},
        {"money paid out", "SELECT count(*) FROM deposit_account_lst WHERE payment_flag = '0'"},
        {"every account item", "SELECT CASE WHEN count(DISTINCT payment_item) = 12 THEN 1 ELSE 0 END FROM deposit_account_lst"},
        {"every payment type", "SELECT CASE WHEN count(DISTINCT payment_type) = 8 THEN 1 ELSE 0 END FROM deposit_account_lst"},
        {"points gained", "SELECT count(*) FROM reader_credit_detl WHERE credit_num > 0"},
        {"points spent", "SELECT count(*) FROM reader_credit_detl WHERE credit_num < 0"},
        {"every credit kind used", "SELECT CASE WHEN count(DISTINCT credit_code) = 3 THEN 1 ELSE 0 END FROM reader_credit_detl"},
        {"every processing type", "SELECT CASE WHEN count(DISTINCT deal_type_code) = 5 THEN 1 ELSE 0 END FROM deal_log"},
        {"processing in progress", "SELECT count(*) FROM deal_log d, deal_batch_lst b WHERE b.deal_batch_no = d.deal_batch_no "
                                   "AND b.deal_stat_flag = '0'"},
        {"processing finished", "SELECT count(*) FROM deal_log d, deal_batch_lst b WHERE b.deal_batch_no = d.deal_batch_no "
                                "AND b.deal_stat_flag = '1'"},
        {"transfer", "SELECT count(*) FROM goto_detl d, goto_batch b WHERE b.batch_no = d.batch_no"},
        {"register copy outside circulation",
         "SELECT count(*) FROM indi_acct a WHERE NOT EXISTS (SELECT 1 FROM item i WHERE i.prop_no = a.prop_no)"},
        {"every business type in the log",
         "SELECT CASE WHEN count(DISTINCT substr(log_type, 1, 1)) = 7 THEN 1 ELSE 0 END FROM log_detl"},
        {"every worker of the desks in the log",
         "SELECT CASE WHEN count(DISTINCT wkr_no) = 3 THEN 1 ELSE 0 END FROM log_detl"},
        {"every desk computer in the log",
         "SELECT CASE WHEN count(DISTINCT computer) = 4 THEN 1 ELSE 0 END FROM log_detl"},
        {"recent loans in the log", "SELECT count(*) FROM log_detl WHERE log_type = '41001'"},
        {"recent returns in the log", "SELECT count(*) FROM log_detl WHERE log_type = '41002'"},
        {"a year of workload", "SELECT count(*) FROM wkr_job_qty WHERE oper_date < '2026-01-01'"},
        {"renewals counted", "SELECT count(*) FROM wkr_job_qty WHERE job_type = '403'"},
    };
    // The label, not the SQL, is what a failure prints.
    for (const auto& [what, sql] : states)
        EXPECT_GT(Count(*session, QString::fromUtf8(sql)), 0) << what;
}

// A library loaded in one go is analysed, so that the planner picks a
// location's copies by their index rather than reading every copy.
TEST_F(DemoLibraryTest, the_loaded_library_has_planner_statistics)
{
    // Statistics live in sqlite_stat1 on SQLite and in pg_stats otherwise. A table the analysis
    // skipped has no rows there.
    const QString sql = testsupport::CurrentBackend() == db::Backend::Sqlite
                            ? QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl = '%1'")
                            : QStringLiteral("SELECT count(*) FROM pg_stats WHERE schemaname = current_schema() AND tablename = '%1'");
    for (const char* table : {"item", "relegate_arri_lst", "relegate_lst", "reader", "lend_hist"})
        EXPECT_GT(Count(*session, sql.arg(QLatin1String(table))), 0) << table;
}

TEST_F(DemoLibraryTest, new_request_keys_follow_the_demos_own)
{
    // The sequence must start one past the largest key the demo wrote, so requests made in the
    // client never collide with demo rows. Reading nextval draws a key, so this holds for the
    // first draw on a freshly built library.
    const qint64 last = Count(*session, QStringLiteral("SELECT max(rele_key_no) FROM relegate_lst"));
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")), last + 1);
}

TEST_F(DemoLibraryTest, the_listed_logins_match_their_workers)
{
    // Each listed login must match exactly one worker, and wkr_flag must be '1'. ASSERT stops the
    // test at the first login without its worker.
    for (const demo::DemoLogin& login : demo::DemoLogins()) {
        const db::Rowset rows = session->Query(QStringLiteral("SELECT password, wkr_flag FROM lib_worker WHERE wkr_no = :w"),
                                               {{QStringLiteral("w"), Variant(login.worker)}});
        ASSERT_EQ(rows.rowCount, 1) << Str(login.worker);
        EXPECT_TRUE(LIB_WorkerPasswordMatches(login.password, rows.value(0, 0).toText())) << Str(login.worker);
        // The same password with one character appended must fail, so a match is not merely a
        // prefix match.
        EXPECT_FALSE(LIB_WorkerPasswordMatches(login.password + u'x', rows.value(0, 0).toText())) << Str(login.worker);
        EXPECT_EQ(rows.value(0, 1).toText(), QStringLiteral("1")) << Str(login.worker);
    }
    // No password is stored as it is typed.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM lib_worker WHERE password NOT LIKE 'PBKDF2-SHA256$%'")), 0);
}

TEST_F(DemoLibraryTest, the_given_machine_stands_at_the_main_desk_and_the_named_desks_at_theirs)
{
    // Ordering by name makes the list comparison below independent of row order.
    const db::Rowset rows = session->Query(QStringLiteral("SELECT comp_name, location FROM loca_comp_lst ORDER BY comp_name"));
    QStringList pairs;
    for (qsizetype r = 0; r < rows.rowCount; ++r)
        pairs.append(rows.value(r, 0).toText() + u'@' + rows.value(r, 1).toText());
    // The given machine is upper-cased and placed at A01, while the three named desks sit at their
    // own locations.
    EXPECT_EQ(pairs, QStringList({"DESK-A03@A03", "DESK-B01@B01", "DESK-C01@C01", "TESTBOX@A01"}));
}

TEST_F(DemoLibraryTest, a_machine_is_registered_once_however_often_it_is_let_in)
{
    // The transaction keeps the shared library as built. EXPECT failures do not return early, so
    // the rollback still runs.
    session->Begin();
    // The padded lower-case name and the plain upper-case name must resolve to one machine,
    // NEWBOX, so the second call adds nothing.
    demo::RegisterWorkstation(*session, QStringLiteral(" newbox "));
    demo::RegisterWorkstation(*session, QStringLiteral("NEWBOX"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT location FROM loca_comp_lst WHERE comp_name = 'NEWBOX'")).value(0, 0),
              Variant("A01"));
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM loca_comp_lst WHERE comp_name = 'NEWBOX'")), 1);
    // Four user_comp_lst rows remain after both calls.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM user_comp_lst WHERE comp_name = 'NEWBOX'")), 4);
    session->Rollback();
}

// A worker trying the demo lends a copy and takes it back the same day; the
// return desk allows that only while parameter 23 is the number -1.
TEST_F(DemoLibraryTest, a_copy_lent_today_may_be_returned_today)
{
    const db::Rowset rows =
        session->Query(QStringLiteral("SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '23'"));
    // Exactly one row must hold parameter 23.
    ASSERT_EQ(rows.rowCount, 1);
    // Trimming keeps padding stored around the text from failing the check.
    EXPECT_EQ(Str(rows.value(0, 0).toText().trimmed()), "-1");
}

TEST_F(DemoLibraryTest, the_open_states_are_unique_where_the_client_counts_on_it)
{
    // Any one open loan, open request and waiting arrival (flag '1') serve as the rows each case
    // duplicates.
    const QString openLoan = session->Query(QStringLiteral("SELECT prop_no FROM lend_lst WHERE rownum = 1")).value(0, 0).toText();
    const db::Rowset request = session->Query(
        QStringLiteral("SELECT cert_id, call_no, location FROM relegate_lst WHERE relegate_flag = '0' AND rownum = 1"));
    const db::Rowset waiting = session->Query(QStringLiteral(
        "SELECT prop_no, cert_id, call_no FROM relegate_arri_lst WHERE relegate_end_flag = '1' AND rownum = 1"));
    const QString reader = session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE rownum = 1")).value(0, 0).toText();
    ASSERT_EQ(request.rowCount, 1);
    ASSERT_EQ(waiting.rowCount, 1);

    // The refused insert must raise a unique-constraint error. The allowed insert, with the same
    // values in a closed state, must go through, which shows the uniqueness covers only open rows.
    struct Case {
        const char* what;
        QString refused;  // a second open row
        QString allowed;  // the same row once closed
    };
    // The request case reuses the open request's reader, title and location.
    const QString cert = request.value(0, 0).toText();
    const QString callNo = request.value(0, 1).toText();
    const QString prop = waiting.value(0, 0).toText();
    // The three cases cover a loan without ret_date against one with it, request flag '0' against
    // '3', and arrival flag '2' against '5'.
    const std::vector<Case> cases = {
        {"second open loan of a copy",
         QStringLiteral("INSERT INTO lend_hist (cert_id_f, prop_no_f, lend_date) VALUES ('%1', '%2', '2026-12-0110:00:00')")
             .arg(reader, openLoan),
         QStringLiteral("INSERT INTO lend_hist (cert_id_f, prop_no_f, lend_date, ret_date) "
                        "VALUES ('%1', '%2', '2026-12-0110:00:00', '2026-12-0111:00:00')")
             .arg(reader, openLoan)},
        {"second open request of a reader for a title",
         QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_flag, rele_key_no) "
                        "VALUES ('%1', '%2', '%3', '0', 99999901)")
             .arg(cert, callNo, request.value(0, 2).toText()),
         QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_flag, rele_key_no) "
                        "VALUES ('%1', '%2', '%3', '3', 99999902)")
             .arg(cert, callNo, request.value(0, 2).toText())},
        {"second waiting arrival of a copy",
         QStringLiteral("INSERT INTO relegate_arri_lst (cert_id, prop_no, call_no, relegate_end_flag) VALUES ('%1', '%2', '%3', '2')")
             .arg(reader, prop, waiting.value(0, 2).toText()),
         QStringLiteral("INSERT INTO relegate_arri_lst (cert_id, prop_no, call_no, relegate_end_flag) VALUES ('%1', '%2', '%3', '5')")
             .arg(reader, prop, waiting.value(0, 2).toText())},
    };
    // Each case runs in its own transaction and is rolled back, so no inserted row reaches the
    // other cases or tests.
    for (const Case& c : cases) {
        session->Begin();
        try {
            session->Execute(c.refused);
            // ADD_FAILURE rather than FAIL lets the allowed insert and the rollback still run.
            ADD_FAILURE() << c.what << " was taken";
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), db::ora::UniqueConstraint) << c.what << ": " << error.what();
        }
        EXPECT_NO_THROW(session->Execute(c.allowed)) << c.what;
        session->Rollback();
    }
}

// Three separate databases are built. The two built from seed 7 must agree row for row on five
// tables; seed 8 must change at least the readers.
TEST(DemoLibraryBuild, the_same_seed_builds_the_same_library_and_another_seed_another)
{
    const auto first = BuildLibrary(SmallLibrary(7));
    const auto again = BuildLibrary(SmallLibrary(7));
    const auto other = BuildLibrary(SmallLibrary(8));
    const auto a = first->connect();
    const auto b = again->connect();
    const auto c = other->connect();
    for (const auto& [table, order] : std::vector<std::pair<QString, QString>>{
             {"item", "prop_no"}, {"reader", "cert_id"}, {"marc_data", "marc_rec_no, data_serial"},
             {"relegate_lst", "rele_key_no"}, {"lend_hist", "prop_no_f, lend_date"}}) {
        EXPECT_EQ(TableDigest(*a, table, order), TableDigest(*b, table, order)) << Str(table);
    }
    EXPECT_NE(TableDigest(*a, "reader", "cert_id"), TableDigest(*c, "reader", "cert_id"));
}

// The log search's benchmark asks for a log of a given size: the library's
// own events and, up to that many, a year of routine desk work in date order,
// every row keeping the rules.
TEST(DemoLibraryBuild, the_large_log_option_writes_the_number_of_rows_asked_for)
{
    // A build with the default log size first gives the number of rows the library logs for its
    // own events.
    demo::DemoOptions options = SmallLibrary();
    const auto plain = BuildLibrary(options);
    const qint64 events = Count(*plain->connect(), QStringLiteral("SELECT count(*) FROM log_detl"));
    ASSERT_GT(events, 0);

    // One request asks for more than the events and one for fewer. With 100 events that is 5100
    // and 50, and the second is expected to yield 100, since max keeps the larger.
    for (const qint64 asked : {events + 5000, events / 2}) {
        SCOPED_TRACE(asked);
        options.size.logRows = asked;
        const auto database = BuildLibrary(options);
        const auto session = database->connect();
        EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM log_detl")), std::max(asked, events))
            << "never fewer than the library's own events";
        for (const auto& [rule, breaches] : testsupport::LibraryRuleBreaches(*session))
            EXPECT_EQ(breaches, 0) << Str(rule);
        // Only when routine rows are added must they span over 300 days, and none may fall after
        // today.
        if (asked > events) {
            EXPECT_GT(Count(*session, QStringLiteral("SELECT count(DISTINCT log_date) FROM log_detl")), 300) << "a year of days";
            EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM log_detl WHERE log_date > '2026-12-01'")), 0);
        }
    }
}

// A fresh schema holding one clashing reader makes the generator throw part way. Afterwards no
// transaction is open, the tables it fills are empty, and the reader inserted first remains. So
// the load runs as one transaction that rolls back only its own work.
TEST(DemoLibraryBuild, a_failure_half_way_leaves_no_half_built_library)
{
    TestDatabase database;
    auto session = database.connect();
    database.createSchema(*session);
    // A reader already there under the first generated card number stops the
    // load in the middle of its data.
    const QString firstReader = [] {
        TestDatabase probe;
        auto s = probe.connect();
        probe.createSchema(*s);
        demo::GenerateDemoLibrary(*s, SmallLibrary());
        return s->Query(QStringLiteral("SELECT min(cert_id) FROM reader")).value(0, 0).toText();
    }();
    session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (:c, 'x')"),
                     {{QStringLiteral("c"), Variant(firstReader)}});
    try {
        demo::GenerateDemoLibrary(*session, SmallLibrary());
        // FAIL returns from the test, so reaching it means no error was thrown.
        FAIL() << "the load went through";
    } catch (const db::DbError& error) {
        EXPECT_EQ(error.oraNumber(), db::ora::UniqueConstraint) << error.what();
    }
    // The generator must not leave its transaction open after the error.
    EXPECT_FALSE(session->InTransaction());
    for (const char* table : {"msg_mst", "marc", "item"})
        EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM reader")), 1);
}

// The README's first walk at the main campus's desk names cards and copies
// the demo makes with its defaults, each in the state the README gives it,
// whatever the day the library is built on. The parameter is the library's
// today, as the tool's --today takes it.
class DemoFirstWalk : public ::testing::TestWithParam<const char*> {};

// The codes the README's first walk names, in its order.
QStringList FirstWalkCodes()
{
    // The source directory is pasted onto the file name at compile time. A missing file or heading
    // gives an empty list, and the order check at the end of the walk test then fails.
    QFile file(QStringLiteral(VORLEX_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The section starts at its heading line. Searching for the end from begin + 1 skips the
    // heading's own newline and stops at the next heading of any level, or at the end of the text
    // when there is none.
    const qsizetype begin = text.indexOf(QStringLiteral("\n### A first walk\n"));
    if (begin < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n#"), begin + 1);
    // Matches C or D and nine digits in backticks, such as `D000000010`. A code named twice is
    // kept once, at its first place.
    static const QRegularExpression code(QStringLiteral("`([CD]\\d{9})`"));
    QStringList codes;
    for (auto match = code.globalMatch(text.mid(begin, end < 0 ? -1 : end - begin)); match.hasNext();) {
        const QString found = match.next().captured(1);
        if (!codes.contains(found))
            codes.append(found);
    }
    return codes;
}

TEST_P(DemoFirstWalk, each_card_and_copy_the_readme_names_is_there_in_its_state)
{
    // Every option keeps the generator's default except today, so the codes checked are those a
    // default build makes.
    demo::DemoOptions defaults;
    // A parameter that is not an ISO date stops the test at the next line.
    defaults.today = QDate::fromString(QLatin1String(GetParam()), Qt::ISODate);
    ASSERT_TRUE(defaults.today.isValid());
    const auto database = BuildLibrary(defaults);
    const auto session = database->connect();
    // The same text is compared against the first ten characters of stored timestamps, such as
    // substr(l.lend_date, 1, 10).
    const QString today = QLatin1String(GetParam());

    // A card the desk takes: valid today, the reader neither cancelled nor
    // suspended; his loans under his type's limit and none overdue.
    const QString cardTaken = QStringLiteral(
        "SELECT count(*) FROM reader r, reader_cert c, reader_type t WHERE c.redr_cert_id = '%1' AND c.cert_id = r.cert_id "
        "AND c.cert_flag = '1' AND c.bgn_date <= '%2' AND c.end_date >= '%2' AND r.redr_flag = '1' AND r.volt_flag = '0' "
        "AND t.redr_type_code = r.redr_type_code AND t.redr_type_code <> '04' "
        "AND NOT EXISTS (SELECT 1 FROM reader_volt_lst v WHERE v.cert_id = r.cert_id AND v.volt_deal_flag <> '0') "
        "AND (SELECT count(*) FROM lend_lst l WHERE l.cert_id = r.cert_id) < t.max_lend_qty "
        "AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.cert_id = r.cert_id AND substr(l.norm_ret_date, 1, 10) < '%2') ");
    // The price from which a copy lent or taken back is announced as valuable.
    const QString valuable = QStringLiteral("(SELECT CAST(sys_para_value AS numeric) FROM sys_comm_para WHERE sys_para_code = '6')");
    // Each query returns 1 when the code is in its state, so Count must equal 1.
    struct Case {
        const char* code;
        const char* what;
        QString sql;  // one row when the code is in its state
    };
    // The order of these cases must match the README's order, checked after the loop.
    // cardTaken.arg fills %1 with the card and every %2 with today.
    const std::vector<Case> cases = {
        {"D000000010", "a reader who may borrow, owing nothing",
         cardTaken.arg(QStringLiteral("D000000010"), today) +
             QStringLiteral("AND r.debt_flag = 0 AND NOT EXISTS (SELECT 1 FROM exceed_fine_lst f WHERE f.cert_id = r.cert_id "
                            "AND f.debt_deal_flag = '0')")},
        {"C000000001", "another campus's copy waiting for him at the main desk, on its hold loan",
         QStringLiteral("SELECT count(*) FROM item i, relegate_arri_lst a, reader_cert c, lend_lst l WHERE i.bar_code = "
                        "'C000000001' AND a.prop_no = i.prop_no AND a.relegate_end_flag = '2' AND a.relegate_location = 'A01' "
                        "AND a.relegate_keep_end_date >= '%1' AND a.cert_id = c.cert_id AND c.redr_cert_id = 'D000000010' "
                        "AND i.book_lend_flag = '3' AND i.book_stat_code = '41' AND i.cur_loca = 'A01' AND i.location = 'B01' "
                        "AND i.attachment IS NULL AND l.prop_no = i.prop_no AND l.cert_id = a.cert_id")
             .arg(today)},
        {"C000000002", "a copy on the main desk's shelf, lent for days without a word",
         QStringLiteral("SELECT count(*) FROM item i, call_no_lst t WHERE i.bar_code = 'C000000002' AND i.location = 'A01' "
                        "AND i.cur_loca = 'A01' AND i.book_stat_code = '41' AND i.book_lend_flag = '0' AND i.attachment IS NULL "
                        "AND t.call_no = i.call_no AND t.circ_type_code <> '03' "
                        "AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = i.prop_no) "
                        "AND NOT EXISTS (SELECT 1 FROM relegate_arri_lst a WHERE a.prop_no = i.prop_no "
                        "AND a.relegate_end_flag < '5') AND CAST(i.price AS numeric) < %1")
             .arg(valuable)},
        {"C000000003", "a valuable copy the reader has on loan from the main desk, not yet due",
         QStringLiteral("SELECT count(*) FROM item i, lend_lst l, reader_cert c WHERE i.bar_code = 'C000000003' "
                        "AND i.location = 'A01' AND i.book_lend_flag = '1' AND l.prop_no = i.prop_no AND l.cert_id = c.cert_id "
                        "AND c.redr_cert_id = 'D000000010' AND substr(l.lend_date, 1, 10) < '%1' "
                        "AND substr(l.norm_ret_date, 1, 10) > '%1' AND CAST(i.price AS numeric) >= %2")
             .arg(today, valuable)},
        {"D000000020", "a reader owing 1.20 of unpaid overdue fines, under his type's debt limit",
         cardTaken.arg(QStringLiteral("D000000020"), today) +
             QStringLiteral("AND abs(r.debt_flag - 1.2) < 0.005 AND r.debt_flag < t.max_debt_amt "
                            "AND abs(r.debt_flag - (SELECT sum(f.fine_amt) FROM exceed_fine_lst f WHERE f.cert_id = r.cert_id "
                            "AND f.debt_deal_flag = '0')) < 0.005")},
        {"C000000004", "a closed-store copy whose title has two requests taken today at the main desk",
         QStringLiteral("SELECT CASE WHEN count(*) = 2 THEN 1 ELSE 0 END FROM item i, relegate_lst q WHERE i.bar_code = "
                        "'C000000004' AND i.location = 'A03' AND q.call_no = i.call_no AND q.location = 'A03' "
                        "AND q.relegate_flag = '0' AND q.relegate_location = 'A01' AND substr(q.relegate_date, 1, 10) = '%1' "
                        "AND q.relegate_end_date >= '%1'")
             .arg(today)},
    };
    // Codes are collected in case order for the comparison with the README.
    QStringList checked;
    for (const Case& c : cases) {
        EXPECT_EQ(Count(*session, c.sql), 1) << c.code << ": " << c.what << " on " << Str(today);
        checked.append(QLatin1String(c.code));
    }
    // Joining both lists with spaces makes the check fail on a missing code, an extra code or a
    // different order.
    EXPECT_EQ(Str(FirstWalkCodes().join(u' ')), Str(checked.join(u' ')))
        << "the README names the codes checked here, in this order";
}

// A leap day, and a day years away.
INSTANTIATE_TEST_SUITE_P(Days, DemoFirstWalk, ::testing::Values("2028-02-29", "2034-11-05"),
                         [](const ::testing::TestParamInfo<const char*>& day) {
                             // Names each instance after its date without dashes, such as
                             // 2028-02-29 becoming 20280229, since test names cannot hold dashes.
                             return QString::fromLatin1(day.param).remove(u'-').toStdString();
                         });

// Every message code the product's sources name has its text in the demo
// library, so no box of the client comes up empty.
TEST(DemoMessages, every_code_the_sources_name_has_a_text)
{
    // Each demo message code must be listed once, with non-blank text.
    QSet<QString> known;
    for (const demo::DemoMessage& message : demo::DemoMessages()) {
        EXPECT_FALSE(known.contains(QLatin1String(message.code))) << message.code << " twice";
        known.insert(QLatin1String(message.code));
        EXPECT_FALSE(QString::fromUtf16(message.text).trimmed().isEmpty()) << message.code;
    }

    // Matches a quoted code of E, I, Q or W, two capitals and three digits, such as "EAB001".
    static const QRegularExpression code(QStringLiteral("\"([EIQW][A-Z]{2}\\d{3})\""));
    const QDir root(QStringLiteral(VORLEX_SOURCE_DIR));
    QStringList missing;
    int files = 0;
    // Walks every .cpp and .h file below the source root, including subdirectories.
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // Skips paths starting with build (build-debug as well), tests/, db/ or a dot.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1String("tests/"))
            || relative.startsWith(QLatin1String("db/")) || relative.startsWith(QLatin1Char('.')))
            continue;
        QFile file(path);
        // A file found but unreadable stops the test with its path.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << Str(path);
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = code.globalMatch(text); match.hasNext();) {
            const QString found = match.next().captured(1);
            if (!known.contains(found))
                missing.append(relative + u':' + found);
        }
    }
    // Requiring more than ten files keeps a wrong or empty root from passing with nothing missing.
    EXPECT_GT(files, 10);
    // Each missing entry reads path:code, and all of them are printed together.
    EXPECT_TRUE(missing.isEmpty()) << Str(missing.join(u", "));
}

}  // namespace
