#pragma once

// Another workstation working on the same PostgreSQL database as the client
// under test, on a session of its own in a thread of its own, so that the two
// can meet at a row lock. Its work is in two parts: the first runs at once
// and takes the locks it takes; the second, and the commit, wait until the
// client's session waits for a lock (or until finish() is called, when the
// client never came to wait). No sleeping: the wait asks pg_locks.

#include "consign/desk/consignrecords.h"
#include "consign/desk/deskshared.h"
#include "core/libdb.h"
#include "platform/db/procedures/blockparser.h"
#include "platform/db/procedures/procedurecontext.h"
#include "platform/db/procedures/registry.h"
#include "tests/support/testdatabase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace desktest {

// The server process of the client's own session.
inline QString ClientBackendPid()
{
    SelectResult backend;
    if (LIB_DB_Select(QStringLiteral("SELECT pg_backend_pid()"), backend, 0) != 0)
        return QString();
    return backend(2, 0).toText();
}

// True once the server process pid waits for a lock.
inline bool BackendWaits(db::Connection& asking, const QString& pid)
{
    return asking.Query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = ") + pid)
               .value(0, 0)
               .toLong() > 0;
}

// A session waiting for a lock looks for a deadlock once, the server's
// deadlock_timeout (1 s) after that wait began, and if it finds one it is
// the session failed. A session of a program outside the client puts its
// look past any wait of a test (its lock timeout ends the wait first), so
// that in a deadlock with the client the client's look is the only one. The
// test server lets the test account set it (scripts/pg-cluster); nothing of
// the client's needs that.
inline void NeverLookForADeadlock(db::Connection& session)
{
    session.Execute(QStringLiteral("SET deadlock_timeout = '1h'"));
}

// Runs a server procedure block ("Begin P(args); end;") on a session, as
// the client's database runs it.
inline void CallProcedure(db::Connection& session, const QString& block)
{
    const db::ParsedCall call = db::ParseProcedureBlock(block);
    const db::Procedure* procedure = db::FindProcedure(call.name);
    if (!procedure)
        throw db::DbError(db::ora::PlsqlCompilationError, call.name);
    db::ProcedureContext context(session, call, nullptr);
    session.RunAtomically([&] { (*procedure)(context); });
}

// Another desk's loan of a copy to a reader, as the consignment desk makes
// it: the copy's title locked, then the copy, then the reader, then the loan
// procedure (30 days under rule 1, counted). Not committed.
inline void LendAsADesk(db::Connection& desk, const QString& certId, const QString& propNo)
{
    const QString callNo = desk.Query("SELECT call_no FROM item WHERE prop_no = '" + propNo + "'").value(0, 0).toText();
    desk.Query(RequestQueueLockSql(callNo));
    desk.Query("SELECT book_lend_flag FROM item WHERE prop_no = '" + propNo + "' FOR UPDATE");
    desk.Query(ReaderLockSql(certId));
    CallProcedure(desk, "Begin LT_lendbook_new('" + certId + "','" + propNo +
                            "','2026-12-31','0000000001','','0001','0','1'); end;");
}

class OtherWorkstation {
public:
    using Work = std::function<void(db::Connection&)>;

    OtherWorkstation(const testsupport::TestDatabase& database, Work first, Work then)
        : m_database(database), m_first(std::move(first)), m_then(std::move(then))
    {
    }
    ~OtherWorkstation() { finish(); }
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;

    // Runs the first part; returns once it is done (or has failed).
    void start() { startWaitingFor(ClientBackendPid()); }
    // start() with the server process whose lock wait lets the second part
    // go on; with none (SQLite, whose transaction holds the whole file) the
    // second part and the commit follow the first at once.
    void startWaitingFor(const QString& client)
    {
        std::promise<void> started;
        std::future<void> firstDone = started.get_future();
        m_thread = std::thread([this, client, &started] {
            bool signalled = false;
            try {
                auto session = m_database.connect(30000);
                session->Begin();
                m_first(*session);
                started.set_value();
                signalled = true;
                while (!client.isEmpty() && !m_stop) {
                    if (BackendWaits(*session, client)) {
                        m_clientWaited = true;
                        break;
                    }
                    std::this_thread::yield();
                }
                m_then(*session);
                session->Commit();
            } catch (const std::exception& error) {
                m_failure = error.what();
                if (!signalled)
                    started.set_value();
            }
        });
        firstDone.wait();
    }

    // Lets a workstation whose client never waited go on, waits for it and
    // gives what made it fail ("" when it committed).
    std::string finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

    // Whether the second part went on because the client waited.
    bool clientWaited() const { return m_clientWaited; }

private:
    const testsupport::TestDatabase& m_database;
    Work m_first;
    Work m_then;
    std::atomic<bool> m_clientWaited{false};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::string m_failure;
};

// A program outside the client that takes two rows in another order than the
// desks: it holds the first at once and, once the client's session waits for
// it, asks for the second, which the client holds. The server fails the
// client's statement, whatever the timing of the sessions. Nothing is
// written.
//
// The server fails the session whose look (NeverLookForADeadlock) first
// finds the circle, and a look that comes before the circle is closed finds
// nothing and never comes again in that wait. The program's sessions never
// look; the client's last wait must therefore begin only once the circle is
// closed. A second session of the program queues for the first row before
// the client comes to it, so that the client waits first for that session
// (its place in the row's line), which is cancelled once the program waits
// for the second row: only then does the client wait for the program, anew,
// and its look then finds the circle, however late it runs. (A look of the
// first wait fails the client as well when the circle is closed by then.)
class OutsideDeadlock {
public:
    // holds and thenAsks: statements that lock one row each (FOR UPDATE).
    OutsideDeadlock(const testsupport::TestDatabase& database, const QString& holds, const QString& thenAsks)
        : m_program(
              database,
              [this, holds](db::Connection& program) {
                  NeverLookForADeadlock(program);
                  program.Query(holds);
                  // A statement after the lock releases the savepoint it was
                  // taken in: the row is then held by the program's
                  // transaction, which every wait for it waits for.
                  m_programPid = program.Query(QStringLiteral("SELECT pg_backend_pid()")).value(0, 0).toText();
              },
              [this, thenAsks](db::Connection& program) {
                  {
                      const std::lock_guard<std::mutex> lock(m_mutex);
                      m_programAsks = true;
                  }
                  m_changed.notify_all();
                  const Asked asked{m_programAsked};
                  program.Query(thenAsks);
              })
    {
        m_program.start();
        if (m_programPid.isEmpty())
            return;  // finish() tells why
        try {
            m_watch = database.connect();
        } catch (const std::exception& error) {
            m_failure = error.what();
            return;
        }
        std::promise<QString> queued;
        std::future<QString> queuedPid = queued.get_future();
        m_inLine = std::thread([&database, holds, queued = std::move(queued), this]() mutable {
            bool told = false;
            try {
                auto session = database.connect(30000);
                NeverLookForADeadlock(*session);
                queued.set_value(session->Query(QStringLiteral("SELECT pg_backend_pid()")).value(0, 0).toText());
                told = true;
                session->Begin();
                session->Query(holds);
                session->Rollback();
            } catch (const std::exception& error) {
                // Cancelled in its wait, as it should be; only a session
                // that never came to queue fails the program.
                if (!told) {
                    m_failure = error.what();
                    queued.set_value(QString());
                }
            }
            m_inLineDone = true;
        });
        m_inLinePid = queuedPid.get();
        if (m_inLinePid.isEmpty())
            return;
        try {
            while (!m_inLineDone && !BackendWaits(*m_watch, m_inLinePid))
                std::this_thread::yield();
        } catch (const std::exception& error) {
            m_failure = error.what();
            return;
        }
        // Once the program asks, and not before: the client's work runs
        // meanwhile, without a session asking the server all along.
        m_referee = std::thread([this] {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_programAsks || m_stop; });
            }
            try {
                while (!m_stop && !m_programAsked) {
                    if (BackendWaits(*m_watch, m_programPid)) {
                        m_watch->Query(QStringLiteral("SELECT pg_cancel_backend(") + m_inLinePid + QStringLiteral(")"));
                        return;
                    }
                    std::this_thread::yield();
                }
            } catch (const std::exception& error) {
                m_refereeFailure = error.what();
            }
        });
    }
    ~OutsideDeadlock() { finish(); }
    OutsideDeadlock(const OutsideDeadlock&) = delete;
    OutsideDeadlock& operator=(const OutsideDeadlock&) = delete;

    // Called once the client's work is over: "" when the program closed the
    // circle and the server failed the client, not the program.
    std::string finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        const std::string program = m_program.finish();
        if (m_referee.joinable())
            m_referee.join();
        if (m_inLine.joinable())
            m_inLine.join();
        if (!m_failure.empty())
            return m_failure;
        if (!program.empty())
            return program;
        if (!m_refereeFailure.empty())
            return m_refereeFailure;
        if (!m_program.clientWaited())
            return "the client never waited for the row the program holds";
        return "";
    }

private:
    // Set once the program's second statement is over, however it ended.
    struct Asked {
        std::atomic<bool>& done;
        ~Asked() { done = true; }
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_programAsks = false;
    OtherWorkstation m_program;
    QString m_programPid;
    std::atomic<bool> m_programAsked{false};
    std::shared_ptr<db::Connection> m_watch;
    std::thread m_inLine;
    QString m_inLinePid;
    std::atomic<bool> m_inLineDone{false};
    std::thread m_referee;
    std::atomic<bool> m_stop{false};
    std::string m_failure;
    std::string m_refereeFailure;
};

// Another desk's work run whole, to its commit, on a session of its own in a
// thread of its own, whatever lock it meets on the way. Its server process
// is known once the constructor returns, so that a test can wait until it
// waits (BackendWaits).
class DeskInItsOwnThread {
public:
    using Work = std::function<void(db::Connection&)>;

    DeskInItsOwnThread(const testsupport::TestDatabase& database, Work work)
    {
        std::promise<QString> pid;
        std::future<QString> known = pid.get_future();
        m_thread = std::thread([&database, &pid, work = std::move(work), this] {
            bool told = false;
            try {
                auto session = database.connect(30000);
                pid.set_value(session->Query(QStringLiteral("SELECT pg_backend_pid()")).value(0, 0).toText());
                told = true;
                session->Begin();
                work(*session);
                session->Commit();
            } catch (const std::exception& error) {
                m_failure = error.what();
                if (!told)
                    pid.set_value(QString());
            }
        });
        m_pid = known.get();
    }
    ~DeskInItsOwnThread() { finish(); }
    DeskInItsOwnThread(const DeskInItsOwnThread&) = delete;
    DeskInItsOwnThread& operator=(const DeskInItsOwnThread&) = delete;

    const QString& pid() const { return m_pid; }
    // Waits for the work to end and gives what made it fail ("" when it
    // committed).
    std::string finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

private:
    std::thread m_thread;
    QString m_pid;
    std::string m_failure;
};

// Waits until the server process pid waits for a lock, asking on a session
// of its own; false when it has not come to wait within the deadline (a
// guard: a test that comes here expects the wait).
inline bool WaitUntilWaiting(const testsupport::TestDatabase& database, const QString& pid,
                             std::chrono::seconds deadline = std::chrono::seconds(60))
{
    if (pid.isEmpty())
        return false;
    auto asking = database.connect();
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!BackendWaits(*asking, pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The arrival manager of another workstation releasing one waiting hold in
// the order the manager takes its rows: the arrival first (marked returned),
// then, once the client waits, the hold loan, its history row and the copy's
// flag.
class OtherHoldRelease : public OtherWorkstation {
public:
    OtherHoldRelease(const testsupport::TestDatabase& database, const QString& propNo, const QString& certId)
        : OtherWorkstation(
              database,
              [pair = pairOf(propNo, certId)](db::Connection& release) {
                  release.Execute("UPDATE relegate_arri_lst SET relegate_end_flag = '4', relegate_lend_date = '2026-12-01', "
                                  "relegate_ret_date = '2026-12-01', relegate_ret_location = 'A01'" + pair +
                                  " AND relegate_end_flag < '3'");
              },
              [propNo, certId, pair = pairOf(propNo, certId)](db::Connection& release) {
                  release.Execute("DELETE FROM lend_lst" + pair);
                  release.Execute("DELETE FROM lend_hist WHERE prop_no_f = '" + propNo + "' AND cert_id_f = '" + certId +
                                  "' AND ret_date IS NULL");
                  release.Execute("UPDATE item SET book_lend_flag = '0' WHERE prop_no = '" + propNo + "'");
              })
    {
    }

private:
    static QString pairOf(const QString& propNo, const QString& certId)
    {
        return " WHERE prop_no = '" + propNo + "' AND cert_id = '" + certId + "'";
    }
};

}  // namespace desktest
