#pragma once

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
// file in a temporary folder, or a new schema on the test PostgreSQL server.
// Everything is dropped when it goes away.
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

    // Points the client's connection settings at this database and connects.
    void connectClient(int lockTimeoutMs = 1000) const;

private:
    QTemporaryDir m_folder;
    QString m_schema;
    QString m_user;
    QString m_password;
};

// The rows of a query as one text, a line per row and "|" between the
// values: what a step left in the database, for comparing before and after.
std::string QueryText(db::Connection& session, const QString& sql);

// Puts the process-wide client state back as a new process has it: no
// session, empty error record, unpinned clock, no beep handler.
void ResetClientState();

}  // namespace testsupport
