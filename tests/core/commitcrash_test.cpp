#include "core/lasterror.h"
#include "core/libdb.h"

#include "db/schema.h"
#include "platform/db/connection.h"
#include "platform/runtime/runtimeerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/pgwire.h"
#include "tests/support/privatecluster.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// The worker's commit on a durable server that crashes with the COMMIT on
// its way, as at a desk or the fine dialog: what the worker is told after the
// reconnect is what the server kept, even when other workstations' commits
// reached the recovered server first (they may take the lost transaction's
// id, which the server then calls committed).
class CrashAtCommitOnPostgres : public testsupport::WindowTest {
protected:
    testsupport::PrivateCluster cluster{testsupport::PrivateCluster::Durability::Durable};
    testsupport::TestClientFolder folder{QString()};
};

TEST_F(CrashAtCommitOnPostgres, the_worker_is_told_what_the_server_kept)
{
    using Crash = testsupport::PrivateCluster::Crash;
    ASSERT_TRUE(cluster.started()) << Str(cluster.failure());
    const db::ConnectOptions options = cluster.options();
    {
        auto owner = db::Connection::Open(options);
        owner->Execute(QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY)"));
        owner->Execute(QStringLiteral("INSERT INTO reader VALUES ('R1')"));
        owner->Execute(QStringLiteral("CREATE TABLE fine (cert_id varchar(20) CONSTRAINT fk_fine_ref_reader "
                                      "REFERENCES reader (cert_id) DEFERRABLE INITIALLY DEFERRED, amount numeric(12,2))"));
        owner->Execute(QStringLiteral("CREATE TABLE other_work (n varchar(5))"));
        owner->Execute(demo::TableStatement(QStringLiteral("lt_commit_mark")));
    }
    struct Case {
        const char* name;
        Crash crash;
        bool kept;  // the server had kept the commit when the crash came
    };
    const Case cases[] = {
        {"stopped at once while the COMMIT waits", Crash::StopAtOnce, false},
        {"killed while the COMMIT waits", Crash::KillProcess, false},
        {"stopped at once once the server kept it", Crash::StopAtOnce, true},
        {"killed once the server kept it", Crash::KillProcess, true},
    };
    for (const Case& c : cases) {
        gstrDbName = cluster.dsn() + QStringLiteral("?lock_timeout=60000");
        gstrDbUser = cluster.user();
        gstrDbPassword = cluster.password();
        ASSERT_EQ(LIB_DB_Connect(), 0) << c.name << ": " << Str(LastError.gstrErrDesc);
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("DELETE FROM fine"), 0), 0) << c.name;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid() FROM dual"), gvarResult, 0), 0);
        const auto process = static_cast<pid_t>(gvarResult(2, 0).toDouble());
        auto holder = db::Connection::Open(options);
        auto watcher = db::Connection::Open(options);
        if (!c.kept) {
            holder->Begin();
            holder->Query(QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1' FOR UPDATE"));
        }
        LIB_DB_BeginTrans();
        gstrSQL = QStringLiteral("INSERT INTO fine VALUES ('R1', 12.5)");
        ASSERT_EQ(LIB_DB_Execute(gstrSQL, 0), 0) << c.name;
        gOraDatabase->connection().SetCommitSentHook([&](int socket) {
            // Kept: the answer has come and waits unread when the server
            // crashes under its idle process, and is lost with the connection.
            if (c.kept)
                testsupport::ReadOffTheAnswer(socket);
            else
                testsupport::AwaitLockWait(*watcher, process);
            cluster.crash(c.crash, process);
            if (c.kept)
                testsupport::CutAtOnce(socket);
            // Another workstation's work reaches the recovered server before
            // this one reconnects.
            auto other = testsupport::OpenOnceUp(options);
            for (int i = 0; i < 20; ++i) {
                other->Begin();
                other->Execute(QStringLiteral("INSERT INTO other_work VALUES ('x')"));
                other->Commit();
            }
        });
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "网络非正常中断，重新连接数据库？"});
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "数据库连接成功！"});
        const QString keptMessage = QString::fromUtf16(kCommitKeptMessage);
        if (c.kept)
            messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = keptMessage.mid(1)});
        const qint16 committed = LIB_DB_CommitTrans();
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "") << c.name;

        auto asking = testsupport::OpenOnceUp(options);
        const bool kept = asking->Query(QStringLiteral("SELECT count(*) FROM fine")).value(0, 0).toLong() == 1;
        EXPECT_EQ(kept, c.kept) << c.name << ": the crash came where the case says";
        if (kept) {
            EXPECT_EQ(committed, 0) << c.name << ": kept, as a commit that succeeded";
        } else {
            EXPECT_EQ(committed, -1) << c.name;
            EXPECT_EQ(LastError.gintErrKind, ERR_KIND_COMMIT_LOST) << c.name;
            EXPECT_EQ(Str(LastError.gstrErrMsgID), Str(QString::fromUtf16(kCommitLostMessage)))
                << c.name << ": told that nothing was written, never that it was saved";
            LIB_DB_Rollback();
        }
        LastError = LastErrorRecord{};
        gOraDatabase->connection().SetCommitSentHook({});
    }
}

}  // namespace
