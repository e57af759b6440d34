#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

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

    QString dsn() const;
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

}  // namespace testsupport
