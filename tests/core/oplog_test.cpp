/*
 * Tests the client library's operation log, workload counter, rights check and exit call against a
 * test database built fresh for each test. LIB_WriteLogDetail and LIB_AddJobQty put the procedure
 * call they send in gstrSQL, and the tests read back the rows those procedures write. The server
 * clock is pinned, so the dates and times in the rows are known in advance. Some tests register a
 * failing or wrapped procedure in place of the real one to show three things: a failure reaches
 * the daily log in the client folder, LastError stays clear, and the caller's transaction goes on.
 * LIB_CheckRight is checked against a rights result and scripted message answers, and
 * LIB_ExitSystem is checked through a replaced exit handler.
 */
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/oplog.h"

#include "db/schema.h"
#include "platform/db/procedures/registry.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// Every test gets a new schema and a connected client, and the worker, computer and location
// globals set here are what every log and workload call puts into its row.
class OperationLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema is created through a session of its own before the library's client
        // connection is made.
        auto session = database.connect();
        database.createSchema(*session);
        database.connectClient();
        gstrWorkerNo = "0001";
        gstrComputerName = "DESK-A01";
        gstrLocation = "A01";
        // The location result maps code A01 to its name, so log rows carry that name; a later test
        // sets a code this result lacks.
        gvarLocation = testsupport::MakeResult({"location", "location_name"}, {{"A01", "总馆借书处"}});
        // A pinned clock fixes the date and time columns that the first test expects, and the
        // per-day counter tests move it forward.
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    }
    // Puts the client globals back, so the next test starts from the same state.
    void TearDown() override { testsupport::ResetClientState(); }

    // A new session for each query reads what the library's own connection has written.
    db::Rowset rows(const QString& sql) { return database.connect()->Query(sql); }

    testsupport::TestDatabase database;
    // An empty client folder, whose daily log lines the failure tests read through logLines.
    testsupport::TestClientFolder folder{QString()};
};

// The worker, computer and location name come from the globals, not the arguments, and a detail
// left out is sent and stored as empty text.
TEST_F(OperationLog, a_log_row_carries_the_worker_computer_location_name_and_the_values_as_given)
{
    ASSERT_EQ(LIB_WriteLogDetail("44001", "0000000012", "", "R'001", "东校区借书处", "TP311/12"), 0);
    // The quote in R'001 is doubled in the call text, yet the stored value below keeps one quote;
    // the details follow the worker, computer and location name in argument order.
    EXPECT_EQ(Str(gstrSQL), Str(" xt_log_detl '44001','0001','DESK-A01','总馆借书处','0000000012','','R''001','东校区借书处','TP311/12',''"));
    const db::Rowset log = rows("SELECT log_date, log_time, log_type, wkr_no, computer, location_name, marc_rec_no, prop_no, "
                                "cert_id, data1, data2, data3 FROM log_detl");
    ASSERT_EQ(log.rowCount, 1);
    const QStringList expected = {"2026-12-01", "09:30:00", "44001", "0001", "DESK-A01", "总馆借书处", "0000000012", "",
                                  "R'001", "东校区借书处", "TP311/12", ""};
    // The column index is streamed with a failure, so a mismatch names the column.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(Str(log.value(0, c).toText()), Str(expected[c])) << c;
}

// Z99 has no row in the location result, so location_name falls back to the code itself.
TEST_F(OperationLog, an_unknown_location_is_logged_by_its_code)
{
    gstrLocation = "Z99";
    ASSERT_EQ(LIB_WriteLogDetail("60042", "", "", "", "借阅转办"), 0);
    EXPECT_EQ(rows("SELECT location_name FROM log_detl").value(0, 0), Variant("Z99"));
}

// Four calls on the same job type, worker and day fold into one row: kind 2×4=8, volume 3×4=12,
// and amount 2.5+0+12.25+1000000=1000014.75.
TEST_F(OperationLog, workload_amounts_are_sent_as_plain_decimals_and_added_up_per_day)
{
    struct Case {
        double amount;
        const char* sent;
    } const cases[] = {{2.5, "2.5"}, {0, "0"}, {12.25, "12.25"}, {1e6, "1000000"}};
    for (const Case& c : cases) {
        ASSERT_EQ(LIB_AddJobQty("415", 2, 3, c.amount), 0);
        EXPECT_EQ(Str(gstrSQL), Str(QStringLiteral("XT_wkr_job_qty '415','0001',2,3,%1").arg(QLatin1String(c.sent))));
    }
    const db::Rowset counters = rows("SELECT job_type, wkr_no_f, oper_date, kind, volume, amount FROM wkr_job_qty");
    ASSERT_EQ(counters.rowCount, 1);
    EXPECT_EQ(counters.value(0, 2), Variant("2026-12-01"));
    EXPECT_EQ(counters.value(0, 3), Variant(8));
    EXPECT_EQ(counters.value(0, 4), Variant(12));
    EXPECT_DOUBLE_EQ(counters.value(0, 5).toDouble(), 1000014.75);

    // The next day's call starts a second row instead of adding to the first day's row.
    db::ServerClock::Pin(QDateTime(QDate(2026, 12, 2), QTime(8, 0, 0)));
    ASSERT_EQ(LIB_AddJobQty("415", 1, 1, 1), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty").value(0, 0), Variant(2)) << "a row per day";
}

// The embedded backend keeps any text it is given: the procedures refuse what
// the server's columns refuse, with its numbers, and write nothing.
TEST_F(OperationLog, the_log_and_workload_procedures_refuse_what_their_columns_cannot_hold)
{
    // 201 characters, one past the 200 that the accepted case below sends.
    const QString long201 = QString(201, u'书');
    struct Case {
        QString call;
        int ora;  // 0 when accepted
    } const cases[] = {
        {QStringLiteral(" xt_log_detl '44001','0001','DESK','X','1','2','3','%1','',''").arg(long201), db::ora::ValueTooLarge},
        {QStringLiteral(" xt_log_detl '440011','0001','DESK','X','1','2','3','','',''"), db::ora::ValueTooLarge},
        {QStringLiteral(" xt_log_detl '44001','0001','DESK','X','1','2','3','%1','',''").arg(QString(200, u'书')), 0},
        {QStringLiteral("XT_wkr_job_qty '4155','0001',1,1,1"), db::ora::ValueTooLarge},
        {QStringLiteral("XT_wkr_job_qty '','0001',1,1,1"), db::ora::CannotInsertNull},
        {QStringLiteral("XT_wkr_job_qty '415','0001','abc',1,1"), db::ora::InvalidNumber},
        {QStringLiteral("XT_wkr_job_qty '415','0001',1000000000,1,1"), db::ora::ValueLargerThanPrecision},
        {QStringLiteral("XT_wkr_job_qty '415','0001',1,1,1000000000000"), db::ora::ValueLargerThanPrecision},
    };
    // The cases refuse a log type of six characters, a job type of four, an empty job type
    // (treated as null), letters in a number, and numbers with too many digits for kind or amount.
    for (const Case& c : cases) {
        // The text goes straight to LIB_DB_CallProc without the library's formatting, so any
        // refusal comes from the procedure itself.
        const qint16 result = LIB_DB_CallProc(c.call, 0);
        if (c.ora == 0) {
            EXPECT_EQ(result, 0) << Str(c.call.left(60)) << Str(LastError.gstrErrDesc);
        } else {
            EXPECT_EQ(result, -1) << Str(c.call.left(60));
            EXPECT_EQ(LastError.glngOraErr, c.ora) << Str(c.call.left(60)) << Str(LastError.gstrErrDesc);
        }
        // Cleared after each case, so a later case cannot pass on an earlier case's error number.
        LastError = LastErrorRecord();
    }
    // Only the 200-character call wrote a log row, and none of the refused workload calls wrote a
    // counter.
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl").value(0, 0), Variant(1));
    EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty").value(0, 0), Variant(0));
}

TEST_F(OperationLog, a_workload_increment_not_given_adds_nothing)
{
    ASSERT_EQ(LIB_AddJobQty("415", 2, 3, 4.5), 0);
    // An empty kind, a NULL volume and an empty amount each add nothing, so the row keeps the 2, 3
    // and 4.5 from the first call.
    ASSERT_EQ(LIB_DB_CallProc(QStringLiteral("XT_wkr_job_qty '415','0001','',NULL,''"), 0), 0) << Str(LastError.gstrErrDesc);
    const db::Rowset counters = rows("SELECT kind, volume, amount FROM wkr_job_qty");
    ASSERT_EQ(counters.rowCount, 1);
    EXPECT_EQ(counters.value(0, 0), Variant(2));
    EXPECT_EQ(counters.value(0, 1), Variant(3));
    EXPECT_DOUBLE_EQ(counters.value(0, 2).toDouble(), 4.5);
}

TEST_F(OperationLog, a_failed_log_write_is_kept_in_the_daily_log_and_leaves_the_callers_work_and_record_alone)
{
    // Every log write now fails; RegisterProcedure hands back the procedure it replaced, and that
    // procedure is registered again at the end.
    const db::Procedure removed = db::RegisterProcedure("xt_log_detl", [](db::ProcedureContext&) {
        throw db::DbError(db::ora::ValueTooLarge, "value too large for column");
    });
    // With a transaction open, the test can show that the failed log write rolls back neither the
    // insert before it nor the one after it.
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO hanzi (hz, py) VALUES ('a', 'a')", 0), 0);
    // The call reports -1 but leaves LastError clear; the daily log gets two lines, the error with
    // its code first and then the call text.
    EXPECT_EQ(LIB_WriteLogDetail("44002", "1", "2", "3"), -1);
    EXPECT_EQ(LastError.gintErrKind, 0) << "the caller's next report is about its own failure";
    EXPECT_EQ(Str(LastError.gstrErrDesc), "");
    const QStringList logged = folder.logLines();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].contains("ORA-12899")) << Str(logged[0]);
    EXPECT_TRUE(logged[1].contains("xt_log_detl '44002'")) << Str(logged[1]);
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO hanzi (hz, py) VALUES ('b', 'b')", 0), 0);
    ASSERT_EQ(LIB_DB_CommitTrans(), 0);
    // Both inserts survive the commit, and no log_detl row was written.
    EXPECT_EQ(rows("SELECT count(*) FROM hanzi").value(0, 0), Variant(2));
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl").value(0, 0), Variant(0));
    // Puts the real procedure back in the registry for the tests that follow.
    db::RegisterProcedure("xt_log_detl", removed);
}

// Another session holds the worker's counter row past the lock timeout, or
// in a deadlock the server broke by failing the count: the caller's work
// goes on and commits, and the count follows the commit, waiting its turn
// for the row; a rollback takes it away with the work, and only a count that
// cannot be made after all reaches the daily log.
TEST_F(OperationLog, a_count_whose_counter_row_is_held_follows_the_commit_and_only_a_lost_one_is_logged)
{
    // A copy of the real procedure, which the wrapper calls once the failing calls are used up and
    // which is registered again after each case.
    const db::Procedure original = *db::FindProcedure("XT_wkr_job_qty");
    enum class Ends { Commit, Rollback, NoTransaction };
    const struct {
        const char* name;
        int busy;  // the calls that find the row held; the ones after it count
        int ora;   // the failure of those calls
        Ends ends;
        // The total number of times the procedure ran once the case's block has closed, counting
        // the tries made after the transaction ended.
        int calls;
        const char* counted;  // the volume counted, "" none
        bool logged;
    } cases[] = {
        {"free", 0, db::ora::ResourceBusy, Ends::Commit, 1, "1", false},
        {"held through the transaction, then free", 1, db::ora::ResourceBusy, Ends::Commit, 2, "1", false},
        {"held through the transaction and the first try after it", 2, db::ora::ResourceBusy, Ends::Commit, 3, "1",
         false},
        {"held past every try", 100, db::ora::ResourceBusy, Ends::Commit, 4, "", true},
        {"in a deadlock the server broke by failing the count, then free", 1, db::ora::Deadlock, Ends::Commit, 2, "1",
         false},
        {"in a deadlock at every try", 100, db::ora::Deadlock, Ends::Commit, 4, "", true},
        {"held, and the transaction rolled back", 1, db::ora::ResourceBusy, Ends::Rollback, 1, "", false},
        {"held, outside a transaction", 1, db::ora::ResourceBusy, Ends::NoTransaction, 2, "1", false},
        {"refused for another reason", 1, db::ora::ValueTooLarge, Ends::Commit, 1, "", true},
    };
    // By the table, a held row is tried at most four times in all, only busy and deadlock failures
    // are tried again, and a rollback stops any further try.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables and counts the log lines already there, so that only
        // this case's lines are checked.
        database.connect()->Execute("DELETE FROM wkr_job_qty");
        database.connect()->Execute("DELETE FROM hanzi");
        const qsizetype linesBefore = folder.logLines().size();
        int calls = 0;
        // Throws the case's error for the first busy calls and then runs the real procedure; calls
        // is captured by reference so it can be checked after the block.
        db::RegisterProcedure("XT_wkr_job_qty", [&](db::ProcedureContext& call) {
            if (++calls <= c.busy)
                throw db::DbError(c.ora, "held or refused");
            original(call);
        });
        {
            // An optional, so the no-transaction case runs the same body without opening a
            // transaction.
            std::optional<DbTransaction> transaction;
            if (c.ends != Ends::NoTransaction)
                transaction.emplace();
            ASSERT_EQ(LIB_DB_Execute("INSERT INTO hanzi (hz, py) VALUES ('a', 'a')", 0), 0);
            // The first try failing makes the call return -1, even in cases where the count is
            // made later.
            EXPECT_EQ(LIB_AddJobQty("401", 0, 1, 0), c.busy == 0 ? 0 : -1);
            EXPECT_EQ(LastError.gintErrKind, 0) << "the caller's next report is about its own failure";
            if (c.ends != Ends::NoTransaction) {
                // Inside a transaction, a failed count is not tried again before the transaction
                // ends.
                EXPECT_EQ(calls, 1) << "nothing more while the transaction holds its locks";
            }
            // The test sets gstrSQL itself, so the check after the block shows that a later count
            // leaves the caller's statement in place.
            gstrSQL = "INSERT INTO hanzi (hz, py) VALUES ('b', 'b')";
            ASSERT_EQ(LIB_DB_Execute(gstrSQL, 0), 0);
            if (c.ends == Ends::Commit) {
                ASSERT_EQ(transaction->Commit(), 0);
            }
            if (c.ends == Ends::Rollback)
                transaction->Rollback();
        }
        // The real procedure is registered again before the checks, so the next case wraps the
        // original and not a wrapper.
        db::RegisterProcedure("XT_wkr_job_qty", original);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(LastError.gintErrKind, 0);
        EXPECT_EQ(Str(gstrSQL), "INSERT INTO hanzi (hz, py) VALUES ('b', 'b')") << "the caller's statement as it left it";
        EXPECT_EQ(rows("SELECT count(*) FROM hanzi").value(0, 0), Variant(c.ends == Ends::Rollback ? 0 : 2));
        const db::Rowset counted = rows("SELECT volume FROM wkr_job_qty");
        // Empty text when no counter row exists, otherwise the volume as text, compared with the
        // case's counted value.
        EXPECT_EQ(Str(counted.rowCount ? counted.value(0, 0).toText() : QString()), c.counted);
        const QStringList logged = folder.logLines().mid(linesBefore);
        if (!c.logged) {
            EXPECT_TRUE(logged.isEmpty()) << Str(logged.join(u'\n'));
        } else {
            ASSERT_EQ(logged.size(), 2);
            // The error number is padded with zeros to five digits, so 7 would be matched as
            // ORA-00007.
            EXPECT_TRUE(logged[0].contains(QStringLiteral("ORA-%1").arg(c.ora, 5, 10, QChar(u'0')))) << Str(logged[0]);
            EXPECT_TRUE(logged[1].contains("XT_wkr_job_qty '401','0001',0,1,0")) << Str(logged[1]);
        }
    }
}

// Messages hold the refusal text under ECM504, and the rights result holds three module codes, the
// third stored with a leading blank.
class Rights : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, {{"ECM504", "您没有此项操作的权限！"}});
        gvarRights = testsupport::MakeResult({"modu_code"}, {{"4025"}, {"4026"}, {" 4027"}});
    }
};

// In the cases, -1 means the right is granted and 0 that it is refused. Kinds 4, and 5 with the
// code-2 flag, grant a code that is not held, and kind 3 refuses even a held code.
TEST_F(Rights, each_worker_and_kind)
{
    struct Case {
        const char* worker;
        const char* code;
        qint16 kind;
        // Whether a refusal may show the ECM504 message.
        bool showMessage;
        bool code2;
        qint16 held;
        // Whether exactly one message is expected from this call.
        bool shown;
    } const cases[] = {
        {"ROOT", "9999", 0, true, false, -1, false},
        {"ROOT", "9999", 7, true, false, -1, false},
        {"root", "4026", 0, true, false, -1, false},  // only the exact ROOT passes everything
        {"root", "9999", 0, true, false, 0, true},
        {"0001", "4026", 0, true, false, -1, false},
        {"0001", "4027", 0, true, false, 0, true},    // a stored leading blank does not match
        {"0001", "4051", 0, false, false, 0, false},
        {"0001", "4051", 4, true, false, -1, false},
        {"0001", "4051", 5, true, true, -1, false},
        {"0001", "4051", 5, true, false, 0, false},  // the code-2 flag never says so
        {"0001", "4026", 3, true, false, 0, true},
    };
    for (const Case& c : cases) {
        gstrWorkerNo = c.worker;
        gblnWorkerCode2 = c.code2;
        qint16 kind = c.kind;
        const size_t before = messages.messages().size();
        // The Ok answer is queued only where a box is expected, and the count after the call
        // checks that exactly that many messages were shown.
        if (c.shown)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM504", .text = {}});
        EXPECT_EQ(LIB_CheckRight(c.code, kind, c.showMessage), c.held) << c.worker << " " << c.code << " kind " << c.kind;
        EXPECT_EQ(messages.messages().size() - before, c.shown ? 1u : 0u) << c.worker << " " << c.code << " kind " << c.kind;
    }
    // Any problem the scripted messages recorded during the cases fails the test here.
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(Rights, without_a_rights_table_nothing_is_held_and_nothing_shown)
{
    // An empty result means no rights table; the call refuses and shows nothing, even though a
    // message is allowed.
    gvarRights = SelectResult();
    gstrWorkerNo = "0001";
    qint16 kind = 0;
    EXPECT_EQ(LIB_CheckRight("4025", kind, true), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST(ExitSystem, ends_the_program_through_the_exit_service)
{
    std::vector<int> ended;
    // The handler records the code instead of ending the process, so the test can check it.
    core::SetExitHandler([&](int code) { ended.push_back(code); });
    LIB_ExitSystem();
    EXPECT_EQ(ended, std::vector<int>({0}));
    // Resets client state, as the fixtures' TearDown does.
    testsupport::ResetClientState();
}

}  // namespace
