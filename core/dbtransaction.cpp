#include "core/dbtransaction.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/db/connection.h"
#include "platform/db/oraclient.h"

#include <exception>
#include <stdexcept>

DbTransaction::DbTransaction()
{
    LIB_DB_BeginTrans();
}

DbTransaction::~DbTransaction()
{
    // Runs while a run-time error unwinds the caller: nothing may escape.
    try {
        Rollback();
    } catch (...) {
    }
}

qint16 DbTransaction::Commit()
{
    if (!m_open)
        return 0;
    m_open = false;
    return LIB_DB_CommitTrans();
}

void DbTransaction::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    LIB_DB_Rollback();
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
