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

// True once the server process pid waits for a lock.
inline bool BackendWaits(db::Connection& asking, const QString& pid)
{
    return asking.Query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = ") + pid)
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
                while (!client.isEmpty() && !m_stop && !BackendWaits(*session, client))
                    std::this_thread::yield();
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

private:
    const testsupport::TestDatabase& m_database;
    Work m_first;
    Work m_then;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::string m_failure;
};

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
