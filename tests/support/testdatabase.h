#pragma once

#include "db/schema.h"
#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace testsupport {

// The backend this run of a database test binary is for (--backend=...).
db::Backend CurrentBackend();
QString BackendName();

// A fresh, empty database of the current backend for one test: a new SQLite
// file in a temporary folder, or a new database on the test PostgreSQL server
// with an empty schema on the session's search path. Everything is dropped
// when it goes away.
//
// Building the suite's schema statement by statement cost a PostgreSQL test
// about a quarter of a second before its first assertion. The server's
// database is therefore copied from one the first test of a run builds (kept
// under a name that carries the schema text's digest, so a changed schema
// builds a new one), holding the built schema beside the empty one under
// another name; createSchema puts it in the empty one's place.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The configuration file's DSN for it, with the given lock timeout.
    QString dsn(int lockTimeoutMs = 1000) const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // A new session of its own.
    std::shared_ptr<db::Connection> connect(int lockTimeoutMs = 1000) const;
    // Runs statements (schema and fixture rows) on a session of its own.
    void run(const QStringList& statements) const;

    // Creates every table, index, view and sequence of the suite's schema, as
    // demo::CreateSchema does on session (one of this database's, which sees
    // them at once).
    void createSchema(db::Connection& session, const demo::SchemaOptions& options = {}) const;
    void createSchema(const demo::SchemaOptions& options = {}) const;

    // Points the client's connection settings at this database and connects.
    void connectClient(int lockTimeoutMs = 1000) const;

private:
    QTemporaryDir m_folder;
    QString m_database;
    QString m_schema;
    mutable bool m_builtSchemaAside = false;
    QString m_user;
    QString m_password;
};

// The rows of a query as one text, a line per row and "|" between the
// values: what a step left in the database, for comparing before and after.
std::string QueryText(db::Connection& session, const QString& sql);

// The box's text when another session's lock outlasts the lock timeout: the
// record-locked message where a lock holds rows (PostgreSQL), the busy
// library's where a transaction holds the whole library (SQLite).
QString HeldLockMessage();

// For the message seam's wait check (ui::ScriptedMessages::setWaitCheck):
// on SQLite, where a transaction holds the whole library's write lock from
// its begin, a transaction of the client's session open while a window
// waits for the worker stops every other desk; the fault's text then, else
// "".
QString LibraryLockedWhileWaiting();

// Puts the process-wide client state back as a new process has it: no
// session, empty error record, unpinned clock, no beep handler.
void ResetClientState();

}  // namespace testsupport
