#pragma once

#include "platform/db/connection.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A PostgreSQL cluster of a test's own, so that stopping it under a session
// disturbs no other test. Started by the constructor, stopped at the end.
class PrivateCluster {
public:
    // Throwaway: the server skips the disk's flushes, as every other test's
    // does. Durable: every commit is on disk before it is answered, as on a
    // library's server, so that a crash keeps exactly what was answered.
    enum class Durability { Throwaway, Durable };
    explicit PrivateCluster(Durability durability = Durability::Throwaway);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // False (with the reason) when the cluster script is not available or failed.
    bool started() const { return !m_port.isEmpty(); }
    const QString& failure() const { return m_failure; }

    // Fast: the server ends its sessions and writes a checkpoint.
    // Immediate: it stops as a crash would, and recovers from its log at
    // the next start.
    enum class Stop { Fast, Immediate };
    void stop(Stop how = Stop::Fast);
    // Starts it again on the same port.
    void restart();

    // Crashes the server under its sessions: stopped at once and started
    // again, or the server process serverProcess killed (the server then
    // ends every other session and recovers from its log). Returns once the
    // server has ended its other sessions; OpenOnceUp waits for its
    // recovery. A kill that finds no live process of the server's crashes
    // nothing: the test fails at once.
    enum class Crash { StopAtOnce, KillProcess };
    void crash(Crash how, qint64 serverProcess);

    QString dsn() const;
    // A session's options on its test account; dsnOptions after the "?".
    db::ConnectOptions options(const QString& dsnOptions = {}) const;
    QString user() const { return m_settings.value(QStringLiteral("VORLEX_TEST_PG_USER")); }
    QString password() const { return m_settings.value(QStringLiteral("VORLEX_TEST_PG_PASSWORD")); }

private:
    QString run(const QStringList& arguments);

    QTemporaryDir m_folder;
    QString m_script;
    QString m_port;
    QString m_failure;
    Durability m_durability;
    QHash<QString, QString> m_settings;
    bool m_running = false;
};

// A session once the server takes connections again, as after a crash's
// recovery; a minute at most, then the connect's failure.
std::shared_ptr<db::Connection> OpenOnceUp(const db::ConnectOptions& options);

// Returns once the server process waits for a lock (a row another session
// holds), as watcher's session sees it; half a minute at most, then the test
// fails.
void AwaitLockWait(db::Connection& watcher, qint64 serverProcess);

}  // namespace testsupport
