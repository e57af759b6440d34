/*
 * Ties tests to the PostgreSQL client library: it finds the libpq connection behind a
 * db::Connection, counts a piece of work's round trips by tracing the wire protocol, and drains or
 * cuts a raw socket.
 */
#include "tests/support/pgwire.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <poll.h>
#include <sys/socket.h>

namespace testsupport {

pg_conn* PostgresConnectionOf(db::Connection& connection)
{
    if (connection.backend() != db::Backend::Postgres)
        return nullptr;
    // The server's process id identifies which of Qt's connections is this one.
    const qint64 pid = connection.Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QVariant handle = QSqlDatabase::database(name, false).driver()->handle();
        // Only drivers whose handle holds a libpq pointer are considered.
        if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
            continue;
        auto* pg = *static_cast<PGconn* const*>(handle.constData());
        if (pg && PQbackendPID(pg) == pid)
            return pg;
    }
    return nullptr;
}

// The trace goes to a temporary file while work runs; every frontend Query or Sync line ends a
// request the server answers, so each counts as one round trip. -1 without a connection.
int RoundTrips(pg_conn* connection, const std::function<void()>& work)
{
    if (!connection)
        return -1;
    FILE* trace = std::tmpfile();
    PQtrace(connection, trace);
    PQsetTraceFlags(connection, PQTRACE_SUPPRESS_TIMESTAMPS);
    work();
    PQuntrace(connection);
    std::rewind(trace);
    int count = 0;
    char line[4096];
    // fgets splits lines longer than 4096 bytes; only a chunk that starts a line is checked, so a
    // continuation is never counted.
    bool lineStart = true;
    while (std::fgets(line, sizeof line, trace)) {
        const QByteArray text(line);
        if (lineStart && text.startsWith("F\t")) {
            const QList<QByteArray> fields = text.split('\t');
            // With timestamps suppressed, the fields are direction, length and message type.
            if (fields.size() > 2 && (fields[2].startsWith("Query") || fields[2].startsWith("Sync")))
                ++count;
        }
        lineStart = text.endsWith('\n');
    }
    std::fclose(trace);
    return count;
}

// Reads until the data ends with ReadyForQuery: six bytes, of which the first five match kReady
// and the last is the transaction status.
void ReadOffTheAnswer(int socket)
{
    // The answer ends with ReadyForQuery: 'Z', its length 5, the status.
    static const std::string kReady("Z\0\0\0\5", 5);
    std::string received;
    for (;;) {
        pollfd readable{socket, POLLIN, 0};
        // Bounded all the same: a server that never answers fails the test
        // at the commit, rather than hanging it.
        if (::poll(&readable, 1, 30000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        // Would-block and interrupted reads are retried; 0 means the peer closed, so the loop
        // stops.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
        if (received.size() >= 6 && received.compare(received.size() - 6, 5, kReady) == 0)
            return;
    }
    ADD_FAILURE() << "the server's answer to the COMMIT never came";
}

void LoseTheAnswer(int socket)
{
    // The whole answer is consumed before both directions are shut.
    ReadOffTheAnswer(socket);
    ::shutdown(socket, SHUT_RDWR);
}

// Shuts the socket with any answer left unread.
void CutAtOnce(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

}  // namespace testsupport
