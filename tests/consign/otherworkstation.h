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
#include <functional>
#include <future>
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

// How long a server process has waited for a lock.
enum class Waited {
    AtAll,
    // Half the server's deadlock_timeout: the server's check of a deadlock
    // closed now runs in this process, at the end of its own wait, before
    // it runs in the process that closed it.
    HalfTheDeadlockCheck,
};

// True once the server process pid waits for a lock, and has waited as long
// as asked.
inline bool BackendWaits(db::Connection& asking, const QString& pid, Waited waited = Waited::AtAll)
{
    return asking
               .Query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = ") + pid +
                      (waited == Waited::HalfTheDeadlockCheck
                           ? QStringLiteral(" AND waitstart <= clock_timestamp() - "
                                            "current_setting('deadlock_timeout')::interval / 2")
                           : QString()))
               .value(0, 0)
               .toLong() > 0;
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

    // waited: how long the client waits before the second part goes on.
    OtherWorkstation(const testsupport::TestDatabase& database, Work first, Work then, Waited waited = Waited::AtAll)
        : m_database(database), m_first(std::move(first)), m_then(std::move(then)), m_waited(waited)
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
                    if (BackendWaits(*session, client, m_waited)) {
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
    Waited m_waited;
    std::atomic<bool> m_clientWaited{false};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::string m_failure;
};

// A program outside the client that takes two rows in another order than the
// desks: it holds the first at once and, once the client's session has
// waited for it half the server's deadlock_timeout, asks for the second,
// which the client holds. The server's check finds the deadlock when the
// client's wait comes to that time and fails the client's statement, whose
// wait began first; asked at once, it could be the program's check that runs
// first on a busy machine. Nothing is written.
class OutsideDeadlock : public OtherWorkstation {
public:
    // holds and thenAsks: statements that lock one row each (FOR UPDATE).
    OutsideDeadlock(const testsupport::TestDatabase& database, const QString& holds, const QString& thenAsks)
        : OtherWorkstation(
              database,
              [holds](db::Connection& program) {
                  program.Query(holds);
                  // A statement after the lock releases the savepoint it was
                  // taken in: the client then waits once, on the program's
                  // transaction, not first on the savepoint's and again,
                  // anew, when the program's next statement releases it.
                  program.Query(QStringLiteral("SELECT count(*) FROM dual"));
              },
              [thenAsks](db::Connection& program) { program.Query(thenAsks); }, Waited::HalfTheDeadlockCheck)
    {
        start();
    }

    // Called once the client's work is over: "" when the program closed the
    // circle and the server failed the client, not the program.
    std::string finish()
    {
        const std::string failure = OtherWorkstation::finish();
        if (failure.empty() && !clientWaited())
            return "the client never waited for the row the program holds";
        return failure;
    }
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
