#include "tests/support/privatecluster.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <signal.h>

namespace testsupport {

PrivateCluster::PrivateCluster(Durability durability)
    : m_script(qEnvironmentVariable("VORLEX_TEST_PG_CLUSTER_SCRIPT")), m_durability(durability)
{
    if (m_script.isEmpty()) {
        m_failure = QStringLiteral("VORLEX_TEST_PG_CLUSTER_SCRIPT is not set: run through scripts/test");
        return;
    }
    const QString output = run({QStringLiteral("start"), m_folder.filePath(QStringLiteral("pg"))});
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
        m_settings.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    m_port = m_settings.value(QStringLiteral("VORLEX_TEST_PG_PORT"));
    m_running = !m_port.isEmpty();
}

PrivateCluster::~PrivateCluster()
{
    if (m_running)
        stop();
}

void PrivateCluster::stop(Stop how)
{
    QStringList arguments = {QStringLiteral("stop"), m_folder.filePath(QStringLiteral("pg"))};
    if (how == Stop::Immediate)
        arguments.append(QStringLiteral("immediate"));
    run(arguments);
    m_running = false;
}

void PrivateCluster::restart()
{
    run({QStringLiteral("start"), m_folder.filePath(QStringLiteral("pg")), m_port});
    m_running = true;
}

QString PrivateCluster::dsn() const
{
    return QStringLiteral("postgresql://127.0.0.1:%1/vorlex_test").arg(m_port);
}

db::ConnectOptions PrivateCluster::options(const QString& dsnOptions) const
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(dsnOptions.isEmpty() ? dsn() : dsn() + u'?' + dsnOptions, QString());
    options.user = user();
    options.password = password();
    return options;
}

void PrivateCluster::crash(Crash how, qint64 serverProcess)
{
    if (how == Crash::StopAtOnce) {
        stop(Stop::Immediate);
        restart();
        return;
    }
    // The server ends every other session before it recovers: once this
    // one's has gone, a new session is the recovered server's.
    auto witness = db::Connection::Open(options());
    ::kill(static_cast<pid_t>(serverProcess), SIGKILL);
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        try {
            witness->Query(QStringLiteral("SELECT 1 FROM dual"));
        } catch (const db::DbError&) {
            break;
        }
        QThread::msleep(5);
    }
}

std::shared_ptr<db::Connection> OpenOnceUp(const db::ConnectOptions& options)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        try {
            return db::Connection::Open(options);
        } catch (const db::DbError&) {
            if (deadline.hasExpired())
                throw;
            QThread::msleep(20);
        }
    }
}

void AwaitLockWait(db::Connection& watcher, qint64 serverProcess)
{
    const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                           "WHERE pid = %1 AND wait_event_type = 'Lock'")
                                .arg(serverProcess);
    QDeadlineTimer deadline(30000);
    while (watcher.Query(waiting).value(0, 0).toLong() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
}

QString PrivateCluster::run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (m_durability == Durability::Durable)
        environment.insert(QStringLiteral("VORLEX_PG_DURABLE"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("VORLEX_PG_DURABLE"));
    process.setProcessEnvironment(environment);
    process.start(m_script, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        m_failure = QStringLiteral("%1 %2: %3")
                        .arg(m_script, arguments.join(u' '), QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace testsupport
