#include "platform/db/dsn.h"

#include "platform/db/dberror.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using db::Backend;
using db::Dsn;

const QString kClientFolder = QStringLiteral("/opt/vorlex/client");

struct SqliteCase {
    const char16_t* text;
    const char16_t* path;
    int lockTimeoutMs;
};

TEST(Dsn, names_a_sqlite_file_from_the_client_folder_or_an_absolute_path)
{
    const std::vector<SqliteCase> cases = {
        {u"sqlite:library.db", u"/opt/vorlex/client/library.db", 10000},
        {u"sqlite:data/library.db", u"/opt/vorlex/client/data/library.db", 10000},
        {u"sqlite:data\\sub\\library.db", u"/opt/vorlex/client/data/sub/library.db", 10000},
        {u"sqlite:./data/../library.db", u"/opt/vorlex/client/library.db", 10000},
        {u"sqlite:../shared/library.db", u"/opt/vorlex/shared/library.db", 10000},
        {u"sqlite:/var/lib/vorlex/library.db", u"/var/lib/vorlex/library.db", 10000},
        {u"  SQLite:library.db  ", u"/opt/vorlex/client/library.db", 10000},
        {u"sqlite:library.db?lock_timeout=2500", u"/opt/vorlex/client/library.db", 2500},
    };
    for (const SqliteCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const Dsn dsn = Dsn::Parse(text, kClientFolder);
        EXPECT_EQ(dsn.backend, Backend::Sqlite) << text.toStdString();
        EXPECT_EQ(dsn.path.toStdString(), QString::fromUtf16(c.path).toStdString()) << text.toStdString();
        EXPECT_EQ(dsn.lockTimeoutMs, c.lockTimeoutMs) << text.toStdString();
    }
}

struct PostgresCase {
    const char16_t* text;
    const char16_t* host;
    int port;
    const char16_t* database;
    const char16_t* schema;
    int lockTimeoutMs;
};

TEST(Dsn, names_a_postgresql_server_database_and_schema)
{
    const std::vector<PostgresCase> cases = {
        {u"postgresql://dbhost/library", u"dbhost", 5432, u"library", u"", 10000},
        {u"postgres://dbhost/library", u"dbhost", 5432, u"library", u"", 10000},
        {u"PostgreSQL://dbhost:6543/library", u"dbhost", 6543, u"library", u"", 10000},
        {u"postgresql://10.0.0.7:5433/library?schema=circulation", u"10.0.0.7", 5433, u"library", u"circulation", 10000},
        {u"postgresql://[::1]/library?lock_timeout=3000&schema=_Desk_2", u"::1", 5432, u"library", u"_Desk_2", 3000},
    };
    for (const PostgresCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const Dsn dsn = Dsn::Parse(text, kClientFolder);
        EXPECT_EQ(dsn.backend, Backend::Postgres) << text.toStdString();
        EXPECT_EQ(dsn.host.toStdString(), QString::fromUtf16(c.host).toStdString()) << text.toStdString();
        EXPECT_EQ(dsn.port, c.port) << text.toStdString();
        EXPECT_EQ(dsn.database.toStdString(), QString::fromUtf16(c.database).toStdString()) << text.toStdString();
        EXPECT_EQ(dsn.schema.toStdString(), QString::fromUtf16(c.schema).toStdString()) << text.toStdString();
        EXPECT_EQ(dsn.lockTimeoutMs, c.lockTimeoutMs) << text.toStdString();
    }
}

TEST(Dsn, bounds_the_wait_for_a_server_by_its_options_or_their_defaults)
{
    struct Case {
        const char16_t* text;
        int statementTimeoutMs;
        int tcpUserTimeoutMs;
    };
    const std::vector<Case> cases = {
        {u"postgresql://dbhost/library", 60000, 10000},
        {u"postgresql://dbhost/library?statement_timeout=2500", 2500, 10000},
        {u"postgresql://dbhost/library?tcp_user_timeout=400&lock_timeout=100", 60000, 400},
        {u"postgresql://dbhost/library?statement_timeout=300&tcp_user_timeout=300", 300, 300},
        {u"postgresql://dbhost/library?statement_timeout=0", 0, 10000},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const Dsn dsn = Dsn::Parse(text, kClientFolder);
        EXPECT_EQ(dsn.statementTimeoutMs, c.statementTimeoutMs) << text.toStdString();
        EXPECT_EQ(dsn.tcpUserTimeoutMs, c.tcpUserTimeoutMs) << text.toStdString();
    }
}

TEST(Dsn, refuses_what_names_no_reachable_database)
{
    const std::vector<const char16_t*> cases = {
        u"",
        u"library.db",
        u"oracle:LIBPROD",
        u"mysql://dbhost/library",
        u"sqlite:",
        u"sqlite:?lock_timeout=5",
        u"sqlite:library.db?lock_timeout=",
        u"sqlite:library.db?lock_timeout=abc",
        u"sqlite:library.db?lock_timeout=0",
        u"sqlite:library.db?lock_timeout=-5",
        u"sqlite:library.db?schema=circulation",
        u"sqlite:library.db?journal=wal",
        u"postgresql://dbhost",
        u"postgresql://dbhost/",
        u"postgresql:///library",
        u"postgresql://dbhost/library/extra",
        u"postgresql://dbhost:port/library",
        // The user and password come from the logon, never from the configuration file.
        u"postgresql://librarian@dbhost/library",
        u"postgresql://librarian:secret@dbhost/library",
        u"postgresql://:secret@dbhost/library",
        u"postgresql://dbhost/library?sslmode=require",
        u"postgresql://dbhost/library?schema=",
        u"postgresql://dbhost/library?schema=1st",
        u"postgresql://dbhost/library?schema=circ-desk",
        u"postgresql://dbhost/library?schema=a;drop",
        u"postgresql://dbhost/library?schema=%22Circ%22",
        u"postgresql://dbhost/library?lock_timeout=soon",
        u"postgresql://dbhost/library?statement_timeout=-1",
        u"postgresql://dbhost/library?statement_timeout=soon",
        u"postgresql://dbhost/library?tcp_user_timeout=0",
        u"postgresql://dbhost/library?tcp_user_timeout=",
        u"sqlite:library.db?statement_timeout=5000",
        u"sqlite:library.db?tcp_user_timeout=5000",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        try {
            Dsn::Parse(text, kClientFolder);
            ADD_FAILURE() << "accepted: " << text.toStdString();
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), db::ora::UnresolvedIdentifier) << text.toStdString();
            EXPECT_FALSE(error.text().contains(QStringLiteral("secret"))) << "a password is not repeated: "
                                                                           << error.text().toStdString();
        }
    }
}

}  // namespace
