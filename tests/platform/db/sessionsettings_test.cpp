#include "platform/db/connection.h"
#include "platform/db/sqliteconnection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using testsupport::TestDatabase;

namespace {

// One table with a primary key and a second index, holding three rows in two locations; the counts
// the tests expect, 2 at A01 and 1 at B01, come from these rows.
const QStringList kLibrary = {
    QStringLiteral("CREATE TABLE item (prop_no varchar(20) CONSTRAINT pk_item PRIMARY KEY, location varchar(10))"),
    QStringLiteral("CREATE INDEX item_location_idx ON item (location, prop_no)"),
    QStringLiteral("INSERT INTO item VALUES ('P1', 'A01')"),
    QStringLiteral("INSERT INTO item VALUES ('P2', 'A01')"),
    QStringLiteral("INSERT INTO item VALUES ('P3', 'B01')"),
};

qint64 count(db::Connection& session, const QString& sql)
{
    return session.Query(sql).value(0, 0).toLong();
}

// --- SQLite: the session's cache and statistics ----------------------------

class SessionOnSqlite : public ::testing::Test {
protected:
    // Every SQLite test starts from kLibrary; the PostgreSQL tests run it themselves where they
    // need it.
    void SetUp() override { database.run(kLibrary); }

    // sqlite_stat1 exists only after an ANALYZE, so its presence in sqlite_master is checked
    // before it is read; only rows for the item table count.
    bool hasStatistics(db::Connection& session)
    {
        if (count(session, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")) == 0)
            return false;
        return count(session, QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'item'")) > 0;
    }

    void dropStatistics(db::Connection& session)
    {
        session.Execute(QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1"));
        // An ASSERT in a void helper returns from the helper only, so the calling test goes on
        // even if the statistics survived, but the failure is still recorded.
        ASSERT_FALSE(hasStatistics(session));
    }

    TestDatabase database;
};

TEST_F(SessionOnSqlite, the_session_uses_the_chosen_cache_memory_map_and_analysis_limit)
{
    auto session = database.connect();
    const struct {
        const char* pragma;
        qint64 value;
    } cases[] = {
        {"cache_size", db::SqliteCacheSize},
        {"mmap_size", db::SqliteMemoryMapBytes},
        {"analysis_limit", db::SqliteAnalysisRowLimit},
        {"foreign_keys", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count(*session, QStringLiteral("PRAGMA %1").arg(QLatin1String(c.pragma))), c.value) << c.pragma;
    }
}

// A long read maps the file for as long as the outermost one lasts, and the
// session reads and writes the same rows through the mapping.
TEST_F(SessionOnSqlite, a_long_read_maps_the_file_until_the_outermost_one_ends)
{
    auto session = database.connect();
    const auto mapped = [&] { return count(*session, QStringLiteral("PRAGMA mmap_size")); };
    const auto copiesAt = [&](const char* location) {
        return count(*session, QStringLiteral("SELECT count(*) FROM item WHERE location = '%1'").arg(QLatin1String(location)));
    };
    ASSERT_FALSE(session->ReadingLong());
    session->BeginLongRead();
    EXPECT_TRUE(session->ReadingLong());
    EXPECT_EQ(mapped(), db::SqliteLongReadMapBytes);
    EXPECT_EQ(copiesAt("A01"), 2);
    session->BeginLongRead();  // a long read inside another
    session->EndLongRead();
    EXPECT_TRUE(session->ReadingLong());
    EXPECT_EQ(mapped(), db::SqliteLongReadMapBytes);
    // A write during the long read must be seen by later reads of the same session: P1 moves, so
    // B01 now holds P1 and P3.
    session->Execute(QStringLiteral("UPDATE item SET location = 'B01' WHERE prop_no = 'P1'"));
    EXPECT_EQ(copiesAt("B01"), 2);
    session->EndLongRead();
    EXPECT_FALSE(session->ReadingLong());
    // After the outermost end, mmap_size is back to the session's normal value.
    EXPECT_EQ(mapped(), db::SqliteMemoryMapBytes);
    EXPECT_EQ(copiesAt("B01"), 2);
    session->EndLongRead();  // one end too many changes nothing
    EXPECT_FALSE(session->ReadingLong());
    // A01 now holds only P2: the update stays after the unmatched end.
    EXPECT_EQ(copiesAt("A01"), 1);
}

TEST_F(SessionOnSqlite, a_library_without_statistics_gets_them_at_the_next_login)
{
    // The first connection drops the statistics and is released at once, so the next connect is a
    // new login, which must have rebuilt them.
    dropStatistics(*database.connect());
    auto session = database.connect();
    EXPECT_TRUE(hasStatistics(*session));
}

// Statistics that went missing (emptied, or gathered before a table had its
// rows) are found at the next login as well as a table of them that is gone.
TEST_F(SessionOnSqlite, statistics_emptied_or_lacking_a_table_with_rows_are_gathered_at_the_next_login)
{
    struct Case {
        const char* how;
        const char* loss;
    } const cases[] = {
        {"the table emptied", "DELETE FROM sqlite_stat1"},
        {"one table's rows gone", "DELETE FROM sqlite_stat1 WHERE tbl = 'item'"},
    };
    // Each case analyses and then removes statistics its own way; the inner block ends that
    // connection, so the next connect is a new login.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        {
            auto session = database.connect();
            session->Execute(QStringLiteral("ANALYZE"));
            session->Execute(QString::fromLatin1(c.loss));
            ASSERT_FALSE(hasStatistics(*session));
        }
        auto session = database.connect();
        EXPECT_TRUE(hasStatistics(*session));
    }

    // An empty table never gets statistics: it does not make every login
    // gather them again (the item table's would then be rewritten).
    {
        auto session = database.connect();
        // The empty note table gets no stat1 row from ANALYZE; item's row for its index is then
        // overwritten with a marker so the next login can be seen not to rewrite it.
        session->Execute(QStringLiteral("CREATE TABLE note (id varchar(10) PRIMARY KEY)"));
        session->Execute(QStringLiteral("ANALYZE"));
        session->Execute(QStringLiteral("UPDATE sqlite_stat1 SET stat = '999 1' WHERE tbl = 'item' AND idx = 'item_location_idx'"));
    }
    auto session = database.connect();
    // The marker survives the next login, so no ANALYZE ran there, although note still has no
    // statistics.
    EXPECT_EQ(session->Query(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = 'item_location_idx'")).value(0, 0).toText(),
              QStringLiteral("999 1"));
}

TEST_F(SessionOnSqlite, parallel_plans_allowed_for_a_read_change_nothing)
{
    auto session = database.connect();
    {
        // ParallelPlans lasts only until the closing brace; in the second scope that end falls
        // inside the open transaction, and the later Rollback must still undo the update, so
        // ending the scope commits nothing.
        const db::ParallelPlans parallel(*session);
        EXPECT_EQ(count(*session, QStringLiteral("SELECT count(*) FROM item")), 3);
    }
    session->Begin();
    {
        const db::ParallelPlans parallel(*session);
        session->Execute(QStringLiteral("UPDATE item SET location = 'A02' WHERE prop_no = 'P1'"));
    }
    session->Rollback();
    EXPECT_EQ(count(*session, QStringLiteral("SELECT count(*) FROM item WHERE location = 'A01'")), 2);
}

TEST_F(SessionOnSqlite, a_login_while_another_desk_writes_neither_waits_nor_fails_and_a_later_one_analyses)
{
    auto writer = database.connect();
    dropStatistics(*writer);
    writer->Begin();
    writer->Execute(QStringLiteral("INSERT INTO item VALUES ('P4', 'B01')"));

    std::shared_ptr<db::Connection> reader;
    // The reader logs in while the writer's transaction is open; it must return without throwing
    // and see the three committed rows, not the uncommitted P4.
    ASSERT_NO_THROW(reader = database.connect(20000));
    EXPECT_EQ(count(*reader, QStringLiteral("SELECT count(*) FROM item")), 3);
    EXPECT_FALSE(hasStatistics(*reader)) << "the write lock was another session's";
    reader.reset();

    // Once the writer has committed, the next login is free to gather the statistics.
    writer->Commit();
    EXPECT_TRUE(hasStatistics(*database.connect()));
}

// --- PostgreSQL: the planner's costs ----------------------------------------

class SessionOnPostgres : public ::testing::Test {
protected:
    TestDatabase database;
};

TEST_F(SessionOnPostgres, the_planner_counts_random_reads_at_a_solid_state_disks_cost)
{
    auto session = database.connect();
    EXPECT_EQ(session->Query(QStringLiteral("SELECT current_setting('random_page_cost')")).value(0, 0).toText(),
              QStringLiteral("1.1"));
}

// A desk's lists are short: parallel workers cost them more to start than
// they save. No plan of the session starts any, whatever the layer did to
// the session before: a transaction, a failed statement rolled back, a kept
// read (which changes the plan mode around it), a reconnect.
TEST_F(SessionOnPostgres, no_plan_of_the_session_starts_parallel_workers_after_what_the_layer_does)
{
    database.run(kLibrary);
    auto session = database.connect();
    auto other = database.connect();
    // Reads the setting on whatever session the variable holds at the time of the call, so after
    // the reconnect step it reads the new session.
    const auto workers = [&] {
        return session->Query(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')")).value(0, 0).toText();
    };
    const struct {
        const char* done;
        std::function<void()> step;
    } steps[] = {
        {"the connect", [] {}},
        {"a transaction committed",
         [&] {
             session->Begin();
             session->Query(QStringLiteral("SELECT count(*) FROM item"));
             session->Execute(QStringLiteral("UPDATE item SET location = 'A02' WHERE prop_no = 'P1'"));
             session->Commit();
         }},
        {"a failed statement in a transaction, rolled back",
         [&] {
             session->Begin();
             session->Query(QStringLiteral("SELECT count(*) FROM item"));
             EXPECT_THROW(session->Query(QStringLiteral("SELECT no_such_column FROM item")), db::DbError);
             session->Rollback();
         }},
        {"reads by a key, in a transaction and out of one",
         [&] {
             session->Begin();
             for (int run = 0; run < 3; ++run)
                 session->QueryByKey(QStringLiteral("SELECT location FROM item WHERE prop_no = 'P%1'").arg(run + 1));
             session->Rollback();
             for (int run = 0; run < 3; ++run)
                 session->QueryByKey(QStringLiteral("SELECT location FROM item WHERE prop_no = 'P%1'").arg(run + 1));
         }},
        {"a reconnect after the server process ended",
         [&] {
             // The session's own backend is ended from the other connection; the next query must
             // fail and mark the session lost before a new connection replaces it in the captured
             // variable.
             const qint64 pid = session->Query(QStringLiteral("SELECT pg_backend_pid() FROM dual")).value(0, 0).toLong();
             other->Query(QStringLiteral("SELECT pg_terminate_backend(%1, 30000) FROM dual").arg(pid));
             EXPECT_THROW(session->Query(QStringLiteral("SELECT count(*) FROM item")), db::DbError);
             ASSERT_TRUE(session->IsLost());
             session = database.connect();
         }},
    };
    // Steps run in order on the same session and each is followed by the check, so a setting lost
    // by any one step is reported under its name.
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(workers(), QStringLiteral("0")) << "after " << s.done;
    }
    // Even where the planner is told workers cost nothing, it plans none.
    session->Execute(QStringLiteral("SET parallel_setup_cost = 0"));
    session->Execute(QStringLiteral("SET parallel_tuple_cost = 0"));
    session->Execute(QStringLiteral("SET min_parallel_table_scan_size = 0"));
    // With every parallel cost set to zero, a Gather node could only stay out through the worker
    // limit; the plan rows are joined into one text before the check.
    const db::Rowset plan = session->Query(QStringLiteral("EXPLAIN SELECT count(*) FROM item"));
    QString text;
    for (qsizetype r = 0; r < plan.rowCount; ++r)
        text += plan.value(r, 0).toText() + u'\n';
    EXPECT_FALSE(text.contains(QLatin1String("Gather"))) << text.toStdString();
    // Makes sure the plan was actually read and names the scanned table, so the missing Gather is
    // not just an empty text.
    EXPECT_TRUE(text.contains(QLatin1String("item"))) << text.toStdString();
}

// A long read lets the server's parallel workers in for its own time only:
// the session plans without them after it, whether the read succeeded or
// failed, in a transaction or out of one.
TEST_F(SessionOnPostgres, parallel_plans_allowed_for_a_read_end_with_it)
{
    database.run(kLibrary);
    auto session = database.connect();
    const auto workers = [&] {
        return session->Query(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')")).value(0, 0).toText();
    };
    // reset_val is the value a RESET would restore, taken here as the server's default that the
    // session must use inside the scope.
    const QString serverDefault =
        session->Query(QStringLiteral("SELECT reset_val FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'"))
            .value(0, 0)
            .toText();
    ASSERT_NE(serverDefault, QStringLiteral("0")) << "the test server must allow parallel workers";
    const struct {
        const char* read;
        bool inTransaction;
        bool fails;
    } cases[] = {
        {"a read", false, false},
        {"a failed read", false, true},
        {"a read in a transaction", true, false},
        {"a failed read in a transaction", true, true},
    };
    for (const auto& c : cases) {
        if (c.inTransaction)
            session->Begin();
        {
            // At the closing brace the destructor must bring the limit back to 0, even after a
            // failed query, which in PostgreSQL aborts the open transaction, and again after the
            // commit.
            const db::ParallelPlans parallel(*session);
            EXPECT_EQ(workers(), serverDefault) << c.read;
            if (c.fails)
                EXPECT_THROW(session->Query(QStringLiteral("SELECT no_such_column FROM item")), db::DbError) << c.read;
            else
                EXPECT_EQ(count(*session, QStringLiteral("SELECT count(*) FROM item")), 3) << c.read;
        }
        EXPECT_EQ(workers(), QStringLiteral("0")) << "after " << c.read;
        if (c.inTransaction) {
            session->Commit();
            EXPECT_EQ(workers(), QStringLiteral("0")) << "after " << c.read << ", committed";
        }
    }
}

// A go-between on the way to the test server, as a connection pooler stands
// there: it passes every byte on, except that it can leave the "options"
// out of the connection request, which some poolers refuse or drop. A
// session behind it gets the server's defaults for the settings the client
// asked for there.
class StartupProxy {
public:
    // Binds a loopback socket with port 0 so the system picks a free port, read back through
    // getsockname. On any failure it returns before starting the thread, leaving port() at 0,
    // which the tests assert against.
    StartupProxy(quint16 serverPort, bool dropOptions) : m_serverPort(serverPort), m_dropOptions(dropOptions)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    // m_stop ends both the accept loop and the relay loop within about one 50 ms poll; the thread
    // is joined before the listener is closed, so serve never polls a closed descriptor.
    ~StartupProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    quint16 port() const { return m_port; }

private:
    // recv may return fewer bytes than asked, so it loops; a closed peer (0) or an error gives
    // false.
    static bool readExactly(int socket, char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::recv(socket, data, size, 0);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE; the failure comes back as
    // false instead.
    static bool writeAll(int socket, const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(socket, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Reads a network-order 32-bit integer from bytes that may not be aligned; memcpy avoids an
    // unaligned load.
    static quint32 bigEndian(const char* data)
    {
        quint32 value;
        std::memcpy(&value, data, 4);
        return ntohl(value);
    }

    // The connection request without its "options" pair.
    static QByteArray withoutOptions(const QByteArray& message)
    {
        // The first 8 bytes are the length and the protocol code; after them come null-terminated
        // key and value pairs, ended by an empty key, where the loop stops. For key user with
        // value pg, at advances by 4 + 2 + 2 = 8.
        QByteArray body = message.left(8);  // length, protocol
        qsizetype at = 8;
        while (at < message.size() && message[at] != '\0') {
            const QByteArray key(message.constData() + at);
            const QByteArray value(message.constData() + at + key.size() + 1);
            if (key != "options")
                body += key + '\0' + value + '\0';
            at += key.size() + value.size() + 2;
        }
        // The closing null is added back, and the first four bytes are rewritten with the new
        // size, since the length field counts itself.
        body += '\0';
        const quint32 length = htonl(static_cast<quint32>(body.size()));
        std::memcpy(body.data(), &length, 4);
        return body;
    }

    // One client at a time: each accepted connection is joined to the server, passed through
    // startup and relayed until either end closes, before the next accept. The 50 ms poll lets
    // m_stop be seen while no one connects.
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(m_serverPort);
            if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && startup(client, server))
                relay(client, server);
            if (server >= 0)
                ::close(server);
            ::close(client);
        }
    }

    // Encryption requests pass with their one-byte answers; the connection
    // request passes, without its options when asked.
    bool startup(int client, int server)
    {
        // Loops because an encryption request comes before the real startup message: its one-byte
        // answer is passed back, and the next message is read again.
        for (;;) {
            char head[4];
            if (!readExactly(client, head, 4))
                return false;
            const quint32 length = bigEndian(head);
            // A length outside 8..10000 is not taken as a startup message and ends the connection;
            // 8 is the smallest length that holds the length and the code.
            if (length < 8 || length > 10000)
                return false;
            QByteArray message(static_cast<qsizetype>(length), '\0');
            std::memcpy(message.data(), head, 4);
            if (!readExactly(client, message.data() + 4, length - 4))
                return false;
            const quint32 code = bigEndian(message.constData() + 4);
            if (code == 80877103 || code == 80877104) {  // SSL and GSS encryption requests
                char answer;
                if (!writeAll(server, message) || !readExactly(server, &answer, 1) || !writeAll(client, QByteArray(1, answer)))
                    return false;
                continue;
            }
            // Only the startup message can be rewritten; all later traffic goes through relay
            // unchanged.
            return writeAll(server, m_dropOptions ? withoutOptions(message) : message);
        }
    }

    void relay(int client, int server)
    {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        while (!m_stop) {
            if (::poll(ends, 2, 50) <= 0)
                continue;
            // A side is read when poll marks it readable, hung up or in error; a zero or failed
            // read, or a failed write to ends[1 - i], the opposite socket, ends the relay, and
            // serve then closes both sockets.
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || !writeAll(ends[1 - i].fd, QByteArray(buffer, n)))
                    return;
            }
        }
    }

    quint16 m_serverPort;
    bool m_dropOptions;
    int m_listener = -1;
    quint16 m_port = 0;
    // Atomic because the destructor sets it on the test's thread while serve and relay read it on
    // the proxy's thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Builds options that point at the proxy's port on loopback, taking the database, user and
// password from the same environment that configures the test server.
db::ConnectOptions throughProxy(const StartupProxy& proxy)
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(QStringLiteral("postgresql://127.0.0.1:%1/%2")
                                     .arg(proxy.port())
                                     .arg(qEnvironmentVariable("VORLEX_TEST_PG_DATABASE")),
                                 QString());
    options.user = qEnvironmentVariable("VORLEX_TEST_PG_USER");
    options.password = qEnvironmentVariable("VORLEX_TEST_PG_PASSWORD");
    return options;
}

TEST_F(SessionOnPostgres, a_session_that_cannot_hold_the_settings_its_text_depends_on_is_refused_with_ora_12705)
{
    // The real server's port comes from the environment; each proxy forwards every connection to
    // it on the loopback address.
    const quint16 serverPort = static_cast<quint16>(qEnvironmentVariableIntValue("VORLEX_TEST_PG_PORT"));
    {
        // The go-between itself changes nothing.
        StartupProxy faithful(serverPort, false);
        ASSERT_NE(faithful.port(), 0);
        // Through a proxy that changes nothing, the session holds backslash_quote at off, the
        // value the client asked for in its options.
        auto session = db::Connection::Open(throughProxy(faithful));
        EXPECT_EQ(session->Query(QStringLiteral("SELECT current_setting('backslash_quote') FROM dual")).value(0, 0).toText(),
                  QStringLiteral("off"));
    }
    StartupProxy dropping(serverPort, true);
    ASSERT_NE(dropping.port(), 0);
    // Open is wrapped in try and catch rather than ASSERT_THROW so the error's number and message
    // can be checked afterwards; session stays null when Open throws.
    std::optional<db::DbError> refusal;
    std::shared_ptr<db::Connection> session;
    try {
        session = db::Connection::Open(throughProxy(dropping));
    } catch (const db::DbError& error) {
        refusal = error;
    }
    EXPECT_EQ(session, nullptr) << "no session is handed out";
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->oraNumber(), db::ora::InvalidNlsEnvironment) << refusal->text().toStdString();
    // The message must both give the reason and name the setting that differs, with the server's
    // value and the one the client asked for.
    EXPECT_TRUE(refusal->message().contains(QLatin1String("does not hold the settings the client's text depends on")))
        << refusal->text().toStdString();
    // The server's default for the one the request no longer carries, named.
    EXPECT_TRUE(refusal->message().contains(QLatin1String("backslash_quote is safe_encoding, not off")))
        << refusal->text().toStdString();
}

}  // namespace
