#include "core/dbtransaction.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/db/connection.h"
#include "platform/db/oraclient.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The DbTransactions open, and the work waiting for their commit. A begin
// inside an open transaction joins it, so whichever of them ends first ends
// the transaction, and settles its waiting work.
int openTransactions = 0;

std::vector<std::function<void()>>& waitingForCommit()
{
    static std::vector<std::function<void()>> work;
    return work;
}

std::vector<std::function<void()>> takeWaitingWork()
{
    return std::exchange(waitingForCommit(), {});
}

}  // namespace

DbTransaction::DbTransaction()
{
    LIB_DB_BeginTrans();
    ++openTransactions;
}

DbTransaction::~DbTransaction()
{
    // Runs while a run-time error unwinds the caller: nothing may escape.
    try {
        Rollback();
    } catch (...) {
    }
}

void DbTransaction::Begin()
{
    if (m_open)
        return;
    LIB_DB_BeginTrans();
    ++openTransactions;
    m_open = true;
}

qint16 DbTransaction::Commit()
{
    if (!m_open)
        return 0;
    m_open = false;
    --openTransactions;
    const qint16 committed = LIB_DB_CommitTrans();
    const std::vector<std::function<void()>> work = takeWaitingWork();
    if (committed == 0) {
        for (const std::function<void()>& step : work)
            step();
    }
    return committed;
}

void DbTransaction::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    --openTransactions;
    takeWaitingWork();
    LIB_DB_Rollback();
}

void LIB_DB_AfterCommit(std::function<void()> work)
{
    if (openTransactions == 0) {
        work();
        return;
    }
    waitingForCommit().push_back(std::move(work));
}

namespace {

// Carries work's own failure out through the layer's savepoint.
struct WorkFailed {};

}  // namespace

qint16 LIB_DB_RunAtomically(const std::function<qint16()>& work)
{
    qint16 result = 0;
    try {
        if (!gOraDatabase)
            throw std::runtime_error("no database is open");
        gOraDatabase->connection().RunAtomically([&] {
            result = work();
            if (result < 0)
                throw WorkFailed{};
        });
        return result;
    } catch (const WorkFailed&) {
        return -1;
    } catch (const std::exception& error) {
        LastError.gintErrKind = ERR_KIND_EXECUTE;
        LastError.gstrErrProc = QStringLiteral("LIB_DB_RunAtomically");
        LastError.gstrErrDesc = QString::fromUtf8(error.what());
        LastError.glngOraErr = -1;
        return -1;
    }
}
