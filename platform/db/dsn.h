#pragma once

#include "platform/db/rowset.h"

#include <QString>

namespace db {

// Where the database is, as the configuration file's DSN names it:
//   sqlite:<path>                      a file; a relative path is taken from the client folder
//   postgresql://host[:port]/dbname    a server
// Either may carry options after "?": lock_timeout=<milliseconds> (how long a
// statement waits for a row or table another session holds, 10000 by default)
// and, on PostgreSQL, schema=<name> (the schema searched first).
struct Dsn {
    Backend backend = Backend::Sqlite;
    QString path;  // SQLite: absolute file path
    QString host;
    int port = 5432;
    QString database;
    QString schema;
    int lockTimeoutMs = 10000;

    // Throws DbError (ORA-12154) when the text names no database this layer can reach.
    static Dsn Parse(const QString& text, const QString& clientFolder);
};

}  // namespace db
