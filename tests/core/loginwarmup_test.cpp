/*
 * Tests the login warm-up, which reads the library database in a thread of its own while the login
 * window runs. Each test starts it with StartLoginWarmUp, waits with WaitForLoginWarmUp and reads
 * the figures from LastLoginWarmUp. On SQLite those figures are the bytes of the file read; on
 * other backends they are the statements run to their end. A step hook lets a test record which
 * thread each step runs on, or stop the warm-up early. The checks also confirm that the client's
 * own session, its open transaction and its file locks come through unchanged.
 */
#include "core/libdb.h"
#include "core/loginwarmup.h"
#include "platform/db/oraclient.h"
#include "tests/support/filelocks.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using testsupport::TestDatabase;

namespace {

class LoginWarmUpTest : public ::testing::Test {
protected:
    // Resets the warm-up first so a run from an earlier test does not count as this program's one
    // run, then builds a schema with two readers and connects the client.
    void SetUp() override
    {
        testsupport::ResetClientState();
        ResetLoginWarmUp();
        database = std::make_unique<TestDatabase>();
        database->createSchema();
        database->run({QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'Ann')"),
                       QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R2', 'Bo')")});
        database->connectClient();
    }

    void TearDown() override
    {
        // The warm-up is reset and the hook cleared before the database goes, so no later run
        // calls a hook that captured this test's locals.
        ResetLoginWarmUp();
        SetLoginWarmUpStepHook({});
        testsupport::ResetClientState();
        database.reset();
    }

    // Counts readers through the given connection; used on the client session and on a second
    // connection to tell uncommitted rows from committed ones.
    static qint64 readers(db::Connection& session)
    {
        return session.Query(QStringLiteral("SELECT count(*) FROM reader")).value(0, 0).toText().toLongLong();
    }

    std::unique_ptr<TestDatabase> database;
};

TEST_F(LoginWarmUpTest, reads_the_library_beside_the_session_and_leaves_the_session_as_it_was)
{
    db::Connection& session = gOraDatabase->connection();
    session.Begin();
    // An uncommitted third reader that only this session can see until the rollback below.
    session.Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R3', 'Cy')"));

    std::vector<std::thread::id> threads;
    // Records the thread of each step so the checks below can compare it with the test's own
    // thread.
    SetLoginWarmUpStepHook([&](int) { threads.push_back(std::this_thread::get_id()); });
    StartLoginWarmUp();
    WaitForLoginWarmUp();

    // Read in a thread of its own: the login window's events go on.
    ASSERT_FALSE(threads.empty());
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    const LoginWarmUpFigures read = LastLoginWarmUp();
    // SQLite's file is read whole, so at least its size in bytes and no statements; any other
    // backend runs each listed statement.
    if (testsupport::CurrentBackend() == db::Backend::Sqlite) {
        EXPECT_GE(read.fileBytes, QFileInfo(session.dsn().path).size());
        EXPECT_EQ(read.statements, 0);
    } else {
        // Every statement ran to its end on this schema.
        EXPECT_EQ(read.statements, LoginWarmUpStatements().size());
    }

    // The session's transaction is still its own and still open.
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(readers(session), 3);
    // A second connection still sees 2, so nothing of the session's work was committed by the
    // warm-up; after the rollback the session sees 2 as well.
    EXPECT_EQ(readers(*database->connect()), 2);
    session.Rollback();
    EXPECT_EQ(readers(session), 2);
}

// The shared locks by which another desk's client knows the library is in
// use: a file read beside SQLite and closed would drop them all.
TEST_F(LoginWarmUpTest, the_session_keeps_its_locks_on_the_library_file_through_the_warm_up)
{
    if (testsupport::CurrentBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "the server holds a PostgreSQL library's locks";
    const QString library = gOraDatabase->connection().dsn().path;
    EXPECT_EQ(readers(gOraDatabase->connection()), 2);
    // Before the warm-up this process holds locks on the library file and its shared-memory file;
    // the same check is repeated after it.
    for (const QString& file : {library, library + QStringLiteral("-shm")})
        ASSERT_GT(testsupport::PosixLocksHeld(::getpid(), file), 0) << file.toStdString();

    StartLoginWarmUp();
    WaitForLoginWarmUp();
    EXPECT_GE(LastLoginWarmUp().fileBytes, QFileInfo(library).size());
    for (const QString& file : {library, library + QStringLiteral("-shm")})
        EXPECT_GT(testsupport::PosixLocksHeld(::getpid(), file), 0) << file.toStdString();
    EXPECT_EQ(readers(gOraDatabase->connection()), 2);
}

TEST_F(LoginWarmUpTest, a_warm_up_stopped_before_its_first_step_reads_nothing_and_starts_no_second_time)
{
    std::vector<int> steps;
    // The hook stops the warm-up at its first step, numbered 0, before anything is read.
    SetLoginWarmUpStepHook([&](int step) {
        steps.push_back(step);
        StopLoginWarmUp();
    });
    StartLoginWarmUp();
    WaitForLoginWarmUp();
    EXPECT_EQ(steps, std::vector<int>{0});
    EXPECT_EQ(LastLoginWarmUp().fileBytes, 0);
    EXPECT_EQ(LastLoginWarmUp().statements, 0);

    // Once a program.
    StartLoginWarmUp();
    StopLoginWarmUp();
    EXPECT_EQ(steps, std::vector<int>{0});
    // The session goes on as before.
    EXPECT_EQ(readers(gOraDatabase->connection()), 2);
}

TEST_F(LoginWarmUpTest, a_library_the_warm_up_cannot_read_ends_it_at_the_failing_statement)
{
    if (testsupport::CurrentBackend() == db::Backend::Sqlite)
        GTEST_SKIP() << "SQLite's file is read whole, whatever it holds";
    // A table of the reads gone: the warm-up ends where it failed, the
    // session knows nothing of it.
    database->run({QStringLiteral("DROP TABLE relegate_lst CASCADE")});
    StartLoginWarmUp();
    WaitForLoginWarmUp();
    // The figure counts the statements finished before the failing one: if the statement reading
    // relegate_lst sits at index 5, statements 0 to 4 finished and the figure is 5.
    EXPECT_EQ(LastLoginWarmUp().statements, LoginWarmUpStatements().indexOf(QStringLiteral("SELECT count(*) FROM relegate_lst")));
    EXPECT_EQ(readers(gOraDatabase->connection()), 2);
}

}  // namespace
