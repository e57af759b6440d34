#pragma once

#include "platform/db/rowset.h"

#include <QDateTime>

namespace db {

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
    // The server's own clock, in its local time.
    virtual QDateTime ServerTimestamp() = 0;
};

}  // namespace db
