/*
 * Tests LIB_ErrorHandle, which reads the failure recorded in LastError or Err, picks the box to
 * show, logs the description and the statement in gstrSQL, and clears the record. The ErrorHandle
 * cases fill LastError directly through record, with gvarMessages loaded from the demo messages.
 * Each checks the chosen code or literal against a scripted box. ReconnectOnPostgres runs against
 * a private PostgreSQL cluster that the tests stop, restart or freeze, and checks the reconnect
 * dialogue held with the worker. StoppedProcess freezes one server process for the length of a
 * scope.
 */
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"

#include "db/demolibrary.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/screen.h"
#include "tests/support/fixtures.h"
#include "tests/support/privatecluster.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <signal.h>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// The text after the log line's "yyyy-mm-dd hh:mm:ss;".
QStringList LoggedTexts(const QStringList& lines)
{
    // mid(20) skips the 20 characters of the prefix: 10 for the date, one blank, 8 for the time
    // and the semicolon.
    QStringList texts;
    for (const QString& line : lines)
        texts.append(line.mid(20));
    return texts;
}

class ErrorHandle : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // Every demo message goes into the table, so codes such as ECM012 can be resolved by the
        // handler.
        std::vector<std::vector<Variant>> rows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            rows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, rows);
    }

    void record(qint32 kind, qint32 ora, const QString& description)
    {
        // Sets LastError as a failed LIB_DB_Execute would leave it; only kind, ORA number and
        // description vary.
        LastError.gintErrKind = kind;
        LastError.glngOraErr = ora;
        LastError.gstrErrDesc = description;
        LastError.gstrErrProc = QStringLiteral("LIB_DB_Execute");
    }

    // Made without a file, the folder gives each test its own log to read.
    testsupport::TestClientFolder folder{QString()};
};

TEST_F(ErrorHandle, picks_the_message_for_each_database_failure_and_logs_description_and_statement)
{
    struct Case {
        qint32 kind;
        qint32 ora;
        QString description;
        QString code;   // the code shown, or empty for a literal
        QString shown;  // the literal's text, or empty
    } const cases[] = {
        {1003, 1, "ORA-00001: unique constraint (PK_READER) violated", "", "读者证件号重复!"},
        {1005, 1, "ORA-00001: unique constraint (PK_READER_CERT) violated", "", "读者条码号重复!"},
        {1005, 1, "ora-00001: unique constraint (pk_asord_cata_detl) violated", "", "征订号重复!"},
        {1005, 1, "ORA-00001: unique constraint (INDI_BARCODE_IDX) violated", "", "条码号重复!"},
        {1005, 1, "ORA-00001: unique constraint (PK_INDI_ACCT) violated", "", "财产号重复!"},
        {1005, 1, "ORA-00001: unique constraint (PK_CALL_NO_LST) violated", "", "索书号重复!"},
        {1005, 1, "ORA-00001: unique constraint (LEND_HIST_OPEN_UK) violated", "ECM010", ""},
        {1005, 54, "ORA-00054: resource busy", "", "该记录已经被锁定!"},
        {1005, 2292, "ORA-02292: integrity constraint (FK_LEND_LST_RE_ITEM) violated - child record found", "",
         "该财产已经被相关记录引用!"},
        {1005, 2292, "ORA-02292: integrity constraint (FK_ITEM_RE_CALL_NO_LST) violated - child record found", "",
         "该索书号已经被相关记录引用!"},
        {1005, 2292, "ORA-02292: integrity constraint (FK_CALL_NO_LST_RE_MARC) violated - child record found", "",
         "该MARC已经被相关记录引用!"},
        {1005, 2292, "ORA-02292: integrity constraint (FK_LEND_LST_RE_READER) violated - child record found", "",
         "该读者已经被相关记录引用!"},
        {1005, 2292, "ORA-02292: integrity constraint (FK_USER_AUTH_LST_RE_LIB_WORKER) violated", "ECM011", ""},
        {1005, 2292, "ORA-02292: integrity constraint (ITEM_PARENT) violated", "", "该财产已经被相关记录引用!"},
        {1003, 942, "ORA-00942: table or view does not exist", "ECM012", ""},
        {1003, -1, "a call text without a blank", "ECM012", ""},
    };
    // Constraint names match in any case, as the lower-case one shows. ORA 1 and 2292 choose by
    // constraint, with ITEM_PARENT sharing the item literal. ORA 54 chooses by number alone, and a
    // missing table or a description with no blank gives ECM012.
    for (const Case& c : cases) {
        // The lines logged before this case are kept so that only this case's additions are
        // compared.
        const QStringList before = folder.logLines();
        record(c.kind, c.ora, c.description);
        gstrSQL = QStringLiteral("DELETE FROM item WHERE prop_no = '1'");
        messages.queueAnswer(MessageAnswer::Ok);
        EXPECT_EQ(LIB_ErrorHandle(), 0);
        const ui::MessageRequest& box = messages.messages().back();
        if (c.code.isEmpty()) {
            EXPECT_EQ(Str(box.text), Str(c.shown)) << Str(c.description);
        } else {
            EXPECT_EQ(Str(box.code), Str(c.code)) << Str(c.description);
        }
        const QStringList added = LoggedTexts(folder.logLines().mid(before.size()));
        // Exactly two lines are added: the description, then the statement.
        EXPECT_EQ(added, QStringList({c.description, gstrSQL})) << Str(c.description);
        // Kind, description and procedure are all cleared by the report.
        EXPECT_EQ(LastError.gintErrKind, 0);
        EXPECT_EQ(Str(LastError.gstrErrDesc), "");
        EXPECT_EQ(Str(LastError.gstrErrProc), "");
        EXPECT_EQ(LastError.glngOraErr, c.ora) << "the ORA number survives the report";
    }
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(ErrorHandle, other_kinds_and_run_time_errors)
{
    struct Case {
        qint32 kind;
        int runTimeError;
        QString shownCode;  // empty: the literal text below
        QString shownText;
        bool logged;
        qint16 result;
    } const cases[] = {
        {1001, 0, "", "与数据库连接失败，启动失败！", true, 0},
        {1007, 0, "ECM002", "", true, 0},
        {4242, 0, "ECM002", "", true, 0},
        {0, vbErr::InvalidProcedureCall, "ECM204", "", true, 0},
        {0, vbErr::Overflow, "ECM205", "", true, 0},
        {0, vbErr::TypeMismatch, "ECM206", "", true, 0},
        {0, vbErr::ObjectUnloaded, "", "", false, -1},
    };
    // Kind 1001 shows a literal, 1007 and an unknown 4242 fall back to ECM002, and
    // InvalidProcedureCall, Overflow and TypeMismatch map to ECM204, ECM205 and ECM206.
    for (const Case& c : cases) {
        const QStringList before = folder.logLines();
        const size_t shownBefore = messages.messages().size();
        // Non-zero kinds go through LastError with ORA 12541, while kind 0 sets a run-time error
        // on Err instead.
        if (c.kind != 0)
            record(c.kind, 12541, QStringLiteral("the failure of kind %1").arg(c.kind));
        else
            Err.Set(RuntimeError(c.runTimeError, QStringLiteral("run-time error %1").arg(c.runTimeError)));
        // Only cases that show a box get an answer; ObjectUnloaded shows and logs nothing and
        // returns -1.
        if (c.logged)
            messages.queueAnswer(MessageAnswer::Ok);
        EXPECT_EQ(LIB_ErrorHandle(), c.result) << c.kind << "/" << c.runTimeError;
        const QStringList added = LoggedTexts(folder.logLines().mid(before.size()));
        if (!c.logged) {
            EXPECT_EQ(messages.messages().size(), shownBefore);
            EXPECT_TRUE(added.isEmpty());
        } else {
            const ui::MessageRequest& box = messages.messages().back();
            if (c.shownCode.isEmpty())
                EXPECT_EQ(Str(box.text), Str(c.shownText));
            else
                EXPECT_EQ(Str(box.code), Str(c.shownCode));
            // One line only: for these kinds no statement is logged.
            EXPECT_EQ(added, QStringList({c.kind != 0 ? QStringLiteral("the failure of kind %1").arg(c.kind)
                                                        : QStringLiteral("run-time error %1").arg(c.runTimeError)}));
        }
        // Err.Number and the kind are cleared in every case, the silent one included.
        EXPECT_EQ(Err.Number, 0);
        EXPECT_EQ(LastError.gintErrKind, 0);
    }
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(ErrorHandle, rows_changed_elsewhere_show_the_callers_message_and_log_description_and_statement)
{
    struct Case {
        QString messageId;  // what the caller left
        QString code;       // shown: the code, or empty for a literal
        QString shown;
    } const cases[] = {
        {"ELT113", "ELT113", "该书已经借给其他读者！"},
        {"E该读者已被注销！", "", "该读者已被注销！"},
        {"", "", "该记录已被其他工作站修改，请重新读取后再试。"},
    };
    for (const Case& c : cases) {
        const QStringList before = folder.logLines();
        // The cases differ only in the message ID the caller left in the record.
        record(ERR_KIND_ROWS_CHANGED, -1, QStringLiteral("rows changed: 0, expected: 1"));
        LastError.gstrErrMsgID = c.messageId;
        gstrSQL = QStringLiteral("UPDATE item SET book_lend_flag = '1' WHERE prop_no = '1' AND book_lend_flag = '0'");
        // The code case shows ELT113 with its table text, the 'E' case its text without the 'E',
        // and the empty one the default literal.
        messages.queueAnswer(MessageAnswer::Ok, {.code = c.code, .text = c.shown});
        EXPECT_EQ(LIB_ErrorHandle(), 0);
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error) << Str(c.messageId);
        EXPECT_EQ(LoggedTexts(folder.logLines().mid(before.size())), QStringList({"rows changed: 0, expected: 1", gstrSQL}));
        EXPECT_EQ(LastError.gintErrKind, 0);
        // The message ID is cleared along with the kind.
        EXPECT_EQ(Str(LastError.gstrErrMsgID), "");
    }
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(ErrorHandle, the_pointer_is_put_back_and_a_lost_connection_declined_reconnects_nothing)
{
    // The hourglass is set so the test can see the handler restore the default pointer.
    Screen.SetMousePointer(vbHourglass);
    record(ERR_KIND_EXECUTE, 3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    gstrSQL = QStringLiteral("UPDATE item SET book_lend_flag = '1'");
    // ORA 3113 asks whether to reconnect; Cancel declines, so only the description and the
    // statement are logged.
    messages.queueAnswer(MessageAnswer::Cancel, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_FALSE(gOraSession) << "no connect was tried";
    EXPECT_EQ(LoggedTexts(folder.logLines()),
              QStringList({"ORA-03113: end-of-file on communication channel", "UPDATE item SET book_lend_flag = '1'"}));
    EXPECT_EQ(LastError.gintErrKind, 0);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

// The real thing: the server goes away under the client and comes back.
class ReconnectOnPostgres : public testsupport::WindowTest {
protected:

    void connectClient()
    {
        // The globals the connect reads are set from the cluster.
        gstrDbName = cluster.dsn();
        gstrDbUser = cluster.user();
        gstrDbPassword = cluster.password();
        ASSERT_EQ(LIB_DB_Connect(), 0) << Str(LastError.gstrErrDesc);
    }

    testsupport::PrivateCluster cluster;
    testsupport::TestClientFolder folder{QString()};
};

TEST_F(ReconnectOnPostgres, answered_ok_once_the_server_is_back_the_client_works_again)
{
    ASSERT_TRUE(cluster.started()) << Str(cluster.failure());
    connectClient();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("CREATE TABLE t (a varchar(5))"), 0), 0);
    // With the server stopped the insert fails with 3113, which stays recorded for the handler.
    cluster.stop();
    gstrSQL = QStringLiteral("INSERT INTO t VALUES ('x')");
    EXPECT_EQ(LIB_DB_Execute(gstrSQL, 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 3113);
    cluster.restart();

    // Two Oks: the first accepts the reconnect, the second closes the success box.
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "数据库连接成功！"});
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO t VALUES ('y')"), 0), 0);
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM t"), gvarResult, 0), 0);
    EXPECT_EQ(gvarResult(2, 0), Variant(1)) << "the failed statement is not repeated";
}

// Stops a process (SIGSTOP: its kernel still answers for it, so the network
// sees nothing wrong) until the end of the scope. Should the scope never end
// the process goes on after a minute, so that a test that waits for it fails
// rather than hangs.
class StoppedProcess {
public:
    // SIGSTOP freezes the process; the safety thread waits up to a minute for the destructor, then
    // sends SIGCONT either way.
    explicit StoppedProcess(pid_t pid) : m_pid(pid)
    {
        ::kill(m_pid, SIGSTOP);
        m_safety = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // The predicate reads m_done, so a destructor that runs before the wait starts is not
            // missed, and a spurious wakeup does not end the wait early.
            m_ended.wait_for(lock, std::chrono::minutes(1), [this] { return m_done; });
            ::kill(m_pid, SIGCONT);
        });
    }
    ~StoppedProcess()
    {
        {
            std::lock_guard lock(m_mutex);
            // m_done is set under the mutex before the notify so the waiting thread cannot miss
            // it; the join returns only after SIGCONT has been sent.
            m_done = true;
        }
        m_ended.notify_all();
        m_safety.join();
    }
    // Copying is deleted because the safety thread captures this.
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_safety;
};

// The server process is stopped between two statements: to the client that
// is the same as a stop in the middle of one (the statement goes out and no
// answer comes back), and a process stopped while idle holds nothing its
// server's other processes wait for.
TEST_F(ReconnectOnPostgres, a_server_process_that_stops_answering_is_given_up_as_a_lost_connection)
{
    ASSERT_TRUE(cluster.started()) << Str(cluster.failure());
    // The short statement and TCP timeouts in the DSN make the client give up on the stopped
    // process instead of waiting on it.
    gstrDbName = cluster.dsn() + QStringLiteral("?statement_timeout=300&tcp_user_timeout=300");
    gstrDbUser = cluster.user();
    gstrDbPassword = cluster.password();
    ASSERT_EQ(LIB_DB_Connect(), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0);
    // The backend's process ID comes back as a number and is converted to pid_t to be stopped.
    const auto backend = static_cast<pid_t>(gvarResult(2, 0).toDouble());
    ASSERT_GT(backend, 0);
    // A transaction is opened so that the commit after the lost select can be checked.
    LIB_DB_BeginTrans();
    {
        const StoppedProcess stopped(backend);
        gstrSQL = QStringLiteral("SELECT count(*) FROM pg_class");
        EXPECT_EQ(LIB_DB_Select(gstrSQL, gvarResult, 0), -1) << "given up, not waited for";
        EXPECT_EQ(LastError.glngOraErr, 3113) << Str(LastError.gstrErrDesc);
        // The commit after the lost select finds no connection, so the number is 3114 rather than
        // 3113.
        EXPECT_EQ(LIB_DB_CommitTrans(), -1);
        EXPECT_EQ(LastError.glngOraErr, 3114) << Str(LastError.gstrErrDesc);
        // Clears the client's transaction state before the scope ends and the process runs again.
        LIB_DB_Rollback();
    }

    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "数据库连接成功！"});
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0)
        << Str(LastError.gstrErrDesc);
    // A different process ID shows that the reconnect opened a new session.
    EXPECT_NE(static_cast<pid_t>(gvarResult(2, 0).toDouble()), backend) << "a new session";
}

// The server process stops with the COMMIT on its way (a stopped process
// still looks alive to the network): the client gives it up as a lost
// connection. After the reconnect the server says the transaction still
// runs, and the stopped process cannot be ended: whether the work will be
// kept is not known, and the worker is told so, never that it failed.
TEST_F(ReconnectOnPostgres, a_commit_whose_server_process_stopped_is_reported_as_not_known)
{
    ASSERT_TRUE(cluster.started()) << Str(cluster.failure());
    gstrDbName = cluster.dsn() + QStringLiteral("?statement_timeout=300&tcp_user_timeout=300");
    gstrDbUser = cluster.user();
    gstrDbPassword = cluster.password();
    ASSERT_EQ(LIB_DB_Connect(), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("CREATE TABLE t (a varchar(5))"), 0), 0);
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0);
    const auto backend = static_cast<pid_t>(gvarResult(2, 0).toDouble());
    ASSERT_GT(backend, 0);
    LIB_DB_BeginTrans();
    gstrSQL = QStringLiteral("INSERT INTO t VALUES ('x')");
    ASSERT_EQ(LIB_DB_Execute(gstrSQL, 0), 0);
    // The unknown-outcome message is used as LastError's message ID, and the box shows it without
    // its first character.
    const QString unknown = QString::fromUtf16(kCommitUnknownMessage);
    {
        const StoppedProcess stopped(backend);
        // The reconnect and success answers are queued ahead of the answer for the unknown
        // outcome, the order in which the boxes come.
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "数据库连接成功！"});
        EXPECT_EQ(LIB_DB_CommitTrans(), -1);
        // ERR_KIND_COMMIT_LOST sets this apart from an ordinary failed commit, which records
        // ERR_KIND_EXECUTE.
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_COMMIT_LOST);
        EXPECT_EQ(LastError.glngOraErr, 3113) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(Str(LastError.gstrErrMsgID), Str(unknown));
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = unknown.mid(1)});
        EXPECT_EQ(LIB_ErrorHandle(), 0);
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    }
    // The server's warning that the stopped process did not end is logged too.
    QStringList logged = LoggedTexts(folder.logLines());
    // Server notice lines are left out of the count; what remains is the description, starting
    // with ORA-03113 and saying the commit is not known, and then the statement.
    logged.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Server notice: ")); });
    ASSERT_EQ(logged.size(), 2) << Str(logged.join(u'\n'));
    EXPECT_TRUE(logged[0].startsWith(QLatin1String("ORA-03113"))) << Str(logged[0]);
    EXPECT_TRUE(logged[0].contains(QLatin1String("committed is not known"))) << Str(logged[0]);
    EXPECT_EQ(Str(logged[1]), "INSERT INTO t VALUES ('x')");
}

TEST_F(ReconnectOnPostgres, failed_attempts_ask_again_until_cancel_and_the_last_failure_is_logged)
{
    ASSERT_TRUE(cluster.started()) << Str(cluster.failure());
    connectClient();
    cluster.stop();
    gstrSQL = QStringLiteral("SELECT count(*) FROM hanzi");
    EXPECT_EQ(LIB_DB_Select(gstrSQL, gvarResult, 0), -1);
    // Either number counts as a lost connection here.
    const qint32 lost = LastError.glngOraErr;
    EXPECT_TRUE(lost == 3113 || lost == 3114) << lost;

    // Ok to reconnect, Ok to try again after a failed attempt, then Cancel to stop.
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "数据库连接失败，重新连接数据库？"});
    messages.queueAnswer(MessageAnswer::Cancel, {.code = {}, .text = "数据库连接失败，重新连接数据库？"});
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    const QStringList logged = LoggedTexts(folder.logLines());
    ASSERT_EQ(logged.size(), 2);
    // Two lines: the failure from the final connect attempt, in place of the original loss, then
    // the statement.
    EXPECT_TRUE(logged[0].contains(QLatin1String("ORA-12541"))) << Str(logged[0]) << ": the last connect's failure";
    EXPECT_EQ(Str(logged[1]), "SELECT count(*) FROM hanzi");
    EXPECT_EQ(LastError.gintErrKind, 0);
    // The pointer is back to default even though the worker cancelled.
    EXPECT_EQ(Screen.MousePointer(), vbDefault);

    // The failed attempts left the lost session in place, not half a new one.
    LIB_DB_BeginTrans();
    EXPECT_EQ(LIB_DB_CommitTrans(), -1) << "no commit without a connection";
    EXPECT_EQ(LastError.glngOraErr, 3114) << Str(LastError.gstrErrDesc);
    LIB_DB_Rollback();
}

}  // namespace
