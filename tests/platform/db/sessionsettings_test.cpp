#include "platform/db/connection.h"
#include "platform/db/sqliteconnection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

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
    void SetUp() override { database.run(kLibrary); }

    bool hasStatistics(db::Connection& session)
    {
        if (count(session, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")) == 0)
            return false;
        return count(session, QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'item'")) > 0;
    }

    void dropStatistics(db::Connection& session)
    {
        session.Execute(QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1"));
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

TEST_F(SessionOnSqlite, a_library_without_statistics_gets_them_at_the_next_login)
{
    dropStatistics(*database.connect());
    auto session = database.connect();
    EXPECT_TRUE(hasStatistics(*session));
}

TEST_F(SessionOnSqlite, a_login_while_another_desk_writes_neither_waits_nor_fails_and_a_later_one_analyses)
{
    auto writer = database.connect();
    dropStatistics(*writer);
    writer->Begin();
    writer->Execute(QStringLiteral("INSERT INTO item VALUES ('P4', 'B01')"));

    std::shared_ptr<db::Connection> reader;
    ASSERT_NO_THROW(reader = database.connect(20000));
    EXPECT_EQ(count(*reader, QStringLiteral("SELECT count(*) FROM item")), 3);
    EXPECT_FALSE(hasStatistics(*reader)) << "the write lock was another session's";
    reader.reset();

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

}  // namespace
