#pragma once

// A transaction of the one database session that cannot be left open: it
// begins when the object is made and ends at Commit or Rollback; on every
// other way out of the scope (an early return, a thrown run-time error) the
// destructor rolls it back. A routine that reports a failure calls Rollback
// before LIB_ErrorHandle, so that no row stays locked while the worker reads
// the box.
//
// It is LIB_DB_BeginTrans, LIB_DB_CommitTrans and LIB_DB_Rollback bound to a
// scope, with their meaning: a begin inside an open transaction joins it, so
// the object's commit or rollback ends the whole of it.

#include <QtGlobal>

class DbTransaction {
public:
    DbTransaction();
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    // Commits: 0 when the transaction committed, or -1 with the failure
    // recorded as LIB_DB_CommitTrans records it (the transaction's work is
    // then gone, or, after a connection lost under the commit, not known to
    // be kept). A commit whose answer the lost connection took, and which the
    // server says after the reconnect that it committed, is 0 like any other:
    // the caller shows its success. The transaction has ended either way; a
    // second call does nothing and returns 0. After a commit, the work left
    // for it (LIB_DB_AfterCommit) runs before Commit returns.
    qint16 Commit();
    // Rolls back now, dropping the work left for the commit; a second call,
    // or one after Commit, does nothing.
    void Rollback();
    // Begins again once the transaction has ended (committed or rolled
    // back): for a routine that let its locks go while the worker answered
    // and takes them again to write. Does nothing while it is open.
    void Begin();
    // Begun and neither committed nor rolled back yet.
    bool IsOpen() const { return m_open; }

private:
    bool m_open = true;
};

#include <functional>

// Runs work once the DbTransaction open now has committed, right after its
// commit (in the order given): work that must not hold up or undo the
// transaction, yet must not happen without it. A rollback, or a commit that
// failed, drops it. With no DbTransaction open, work runs at once.
void LIB_DB_AfterCommit(std::function<void()> work);

// Runs work as one step of the open transaction (a transaction of its own
// when none is open): when work returns -1, everything it changed is undone
// and the transaction around it goes on; its failure stays recorded for the
// caller to report. Returns work's result, or -1 when the step itself could
// not be set up or undone (recorded as a failed statement).
qint16 LIB_DB_RunAtomically(const std::function<qint16()>& work);
