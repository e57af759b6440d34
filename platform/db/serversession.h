#pragma once

#include "platform/db/rowset.h"

#include <QDateTime>

#include <span>

namespace db {

// One statement of a RunInTurn, and what it gave.
struct StatementInTurn {
    QString sql;
    BindList binds;
    // Its rows are read (Query); otherwise the rows it changed are counted
    // (Execute).
    bool query = false;
    Rowset rows;
    qint64 affected = 0;
    // A read by a key, which plans the same for every value: a server that
    // can keeps one plan for it, inside a transaction as outside
    // (Connection::QueryByKey).
    bool byKey = false;
};

// What the server-side procedures see of the session that called them: they
// run their statements on it, inside the caller's transaction, and never
// commit. Every failure is thrown as a DbError.
class ServerSession {
public:
    virtual ~ServerSession() = default;

    virtual Backend backend() const = 0;
    virtual Rowset Query(const QString& sql, const BindList& binds = {}) = 0;
    // Returns the number of rows the statement changed.
    virtual qint64 Execute(const QString& sql, const BindList& binds = {}) = 0;
    // Runs the statements in order, each as Query or Execute runs it alone,
    // and stops at the first that fails: its failure is thrown, failed (when
    // given) is set to its index, and the statements before it stay done.
    // For statements none of whose answers decides whether or how the next
    // one runs: a backend that waits a round trip for each statement sends
    // them together.
    virtual void RunInTurn(std::span<StatementInTurn> statements, qsizetype* failed = nullptr)
    {
        for (size_t i = 0; i < statements.size(); ++i) {
            StatementInTurn& statement = statements[i];
            try {
                if (statement.query)
                    statement.rows = Query(statement.sql, statement.binds);
                else
                    statement.affected = Execute(statement.sql, statement.binds);
            } catch (...) {
                if (failed)
                    *failed = static_cast<qsizetype>(i);
                throw;
            }
        }
    }
    // The server's own clock, in its local time.
    virtual QDateTime ServerTimestamp() = 0;
};

}  // namespace db
