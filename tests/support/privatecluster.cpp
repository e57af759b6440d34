/*
 * Runs a PostgreSQL cluster of a test's own through the script named in
 * VORLEX_TEST_PG_CLUSTER_SCRIPT, with its data in the temporary folder's "pg" directory. Every
 * start and stop goes through run, which sets or clears VORLEX_PG_DURABLE by the chosen durability
 * and keeps a failing script's error output in m_failure. The constructor reads the script's
 * output into m_settings, whose port, user and password then make each session's options. crash
 * either stops and restarts the cluster, or kills one server process and waits on a witness
 * session until the server has ended it.
 */
#include "tests/support/privatecluster.h"

#include "tests/support/pgwire.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <poll.h>
#include <signal.h>

namespace testsupport {

PrivateCluster::PrivateCluster(Durability durability)
    : m_script(qEnvironmentVariable("VORLEX_TEST_PG_CLUSTER_SCRIPT")), m_durability(durability)
{
    if (m_script.isEmpty()) {
        m_failure = QStringLiteral("VORLEX_TEST_PG_CLUSTER_SCRIPT is not set: run through scripts/test");
        return;
    }
    // The output is "KEY=VALUE" lines, split at the first "=" only, so
    // "VORLEX_TEST_PG_PASSWORD=a=b" stores "a=b"; a failed script gives no lines, leaving m_port
    // empty and m_running false.
    const QString output = run({QStringLiteral("start"), m_folder.filePath(QStringLiteral("pg"))});
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
        m_settings.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    m_port = m_settings.value(QStringLiteral("VORLEX_TEST_PG_PORT"));
    m_running = !m_port.isEmpty();
}

PrivateCluster::~PrivateCluster()
{
    // Thrown away: nothing to write back first.
    if (m_running)
        stop(Stop::Immediate);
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
    // The port the first start reported is passed back, so a dsn() or options() taken before the
    // restart still reach the server.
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

namespace {

// The state letter and the parent of a process, as the kernel tells them;
// none when there is no such process.
std::optional<std::pair<char, qint64>> processState(qint64 process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold anything, the last ")" ends it.
    const QByteArray line = stat.readAll();
    // The fields are taken after the last ")", so a name holding spaces or ")" cannot shift them:
    // "42 (a) b) S 7 ..." gives state 'S' and parent 7.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    return std::make_pair(fields[0].at(0), fields[1].toLongLong());
}

}  // namespace

void PrivateCluster::crash(Crash how, qint64 serverProcess)
{
    if (how == Crash::StopAtOnce) {
        // Cleared so that only a failure of this stop or restart is reported.
        m_failure.clear();
        stop(Stop::Immediate);
        restart();
        if (!m_failure.isEmpty())
            ADD_FAILURE() << "the server did not stop at once and start again: " << m_failure.toStdString();
        return;
    }
    // The server ends every other session before it recovers: the end of
    // this one's is the crash's.
    auto witness = db::Connection::Open(options());
    pg_conn* connection = PostgresConnectionOf(*witness);
    // Only a live process of this server's: one that ended on its own (or
    // a stranger that took its number since) would crash nothing.
    QFile pidFile(m_folder.filePath(QStringLiteral("pg/postmaster.pid")));
    // An unreadable pid file gives 0, which matches no parent, so the kill is refused.
    const qint64 postmaster = pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toLongLong() : 0;
    const auto state = processState(serverProcess);
    // 'Z' (zombie) and 'X' (dead) are no live process, and a parent other than the postmaster
    // means some other program's process.
    if (!state || state->first == 'Z' || state->first == 'X' || state->second != postmaster) {
        ADD_FAILURE() << "server process " << serverProcess << " is not a live process of the server ("
                      << (state ? std::string(1, state->first) + ", parent " + std::to_string(state->second) : "gone")
                      << "): nothing would crash";
        return;
    }
    if (::kill(static_cast<pid_t>(serverProcess), SIGKILL) != 0) {
        ADD_FAILURE() << "server process " << serverProcess << " could not be killed: " << std::strerror(errno);
        return;
    }
    // Without a libpq connection the descriptor is -1, which poll ignores, so it returns 0 after
    // the timeout and the test fails after half a minute.
    pollfd ended{connection ? PQsocket(connection) : -1, POLLIN, 0};
    if (::poll(&ended, 1, 30000) <= 0)
        ADD_FAILURE() << "the server did not end its other sessions within half a minute of the kill";
}

std::shared_ptr<db::Connection> OpenOnceUp(const db::ConnectOptions& options)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        try {
            // Each DbError waits 20 ms and tries again; once the minute is over the last one is
            // rethrown, and any other exception passes through at once.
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
    // The query is asked again every 5 ms until a row of pg_stat_activity for that process shows
    // it waiting on a lock.
    while (watcher.Query(waiting).value(0, 0).toLong() == 0) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "server process " << serverProcess << " did not wait for a lock within half a minute";
            return;
        }
        QThread::msleep(5);
    }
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
    // A script that takes over two minutes or exits with a nonzero code leaves "script arguments:
    // error output" in m_failure and yields empty output.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        m_failure = QStringLiteral("%1 %2: %3")
                        .arg(m_script, arguments.join(u' '), QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace testsupport
