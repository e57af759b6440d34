#include "core/dbtransaction.h"

#include "core/libdb.h"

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
