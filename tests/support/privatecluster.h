#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A PostgreSQL cluster of a test's own, so that stopping it under a session
// disturbs no other test. Started by the constructor, stopped at the end.
class PrivateCluster {
public:
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // False (with the reason) when the cluster script is not available or failed.
    bool started() const { return !m_port.isEmpty(); }
    const QString& failure() const { return m_failure; }

    void stop();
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
    QHash<QString, QString> m_settings;
    bool m_running = false;
};

}  // namespace testsupport
