#pragma once

// The work tables of a session's own whose rows end with the open
// transaction where the backend cannot say so in the table's definition
// (SQLite has no ON COMMIT DELETE ROWS): a server procedure that fills one
// names it here, inside the caller's transaction, and the session deletes
// its rows just before that transaction commits; a rollback takes them with
// it anyway.

#include "platform/db/serversession.h"

#include <QString>
#include <QStringList>

namespace db {

// A table named twice is emptied once.
void EmptyAtCommit(const ServerSession& session, const QString& table);

// The session's: the tables its commit must empty, taken (a commit or a
// rollback ends the list, as does the session's end).
QStringList TakeEmptiedAtCommit(const ServerSession& session);

}  // namespace db
