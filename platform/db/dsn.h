#pragma once

#include "platform/db/rowset.h"

#include <QString>

namespace db {

// Where the database is, as the configuration file's DSN names it:
//   sqlite:<path>                      a file; a relative path is taken from the client folder
//   postgresql://host[:port]/dbname    a server
// Either may carry options after "?": lock_timeout=<milliseconds> (how long a
// statement waits for a row or table another session holds, 10000 by default)
// and, on PostgreSQL:
//   schema=<name>                  the schema searched first;
//   statement_timeout=<ms>         the longest a statement runs before the
//                                  server cancels it (60000; 0: no limit, for
//                                  the tools that load a whole library);
//   tcp_user_timeout=<ms>          how long sent data may go unacknowledged,
//                                  and how long past a statement's limit the
//                                  client waits for a server that no longer
//                                  answers, before it takes the connection as
//                                  lost (10000).
struct Dsn {
    Backend backend = Backend::Sqlite;
    QString path;  // SQLite: absolute file path
    QString host;
    int port = 5432;
    QString database;
    QString schema;
    int lockTimeoutMs = 10000;
    int statementTimeoutMs = 60000;
    int tcpUserTimeoutMs = 10000;

    // Throws DbError (ORA-12154) when the text names no database this layer can reach.
    static Dsn Parse(const QString& text, const QString& clientFolder);
};

}  // namespace db
