// How a statement reaches the server: the round trips a statement costs
// inside a transaction on PostgreSQL, and SQLite's kept prepared statements.

#include "platform/db/connection.h"
#include "platform/db/postgresconnection.h"
#include "platform/db/sqliteconnection.h"
#include "tests/support/pgwire.h"
#include "tests/support/testdatabase.h"

#include <libpq-fe.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

using db::DbError;
using testsupport::TestDatabase;

namespace {

const QStringList kRoundTripSchema = {
    QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY, name varchar(40) NOT NULL, "
                   "debt numeric(12,2), visits integer, barcode varchar(20))"),
    QStringLiteral("CREATE TABLE lend_lst (prop_no varchar(20), cert_id_f varchar(20) "
                   "CONSTRAINT fk_lend_ref_reader REFERENCES reader (cert_id))"),
    QStringLiteral("INSERT INTO reader VALUES ('R1', 'Ann', 12.5, 3, 'B1')"),
    QStringLiteral("INSERT INTO reader VALUES ('R2', 'O''Neil', -4, -2, NULL)"),
    QStringLiteral("INSERT INTO reader VALUES ('R3', '王五', NULL, 0, 'B3')"),
    QStringLiteral("INSERT INTO lend_lst VALUES ('P1', 'R1')"),
    QStringLiteral("INSERT INTO lend_lst VALUES ('P2', 'R1')"),
    QStringLiteral("INSERT INTO lend_lst VALUES ('P3', 'R3')"),
};

std::optional<DbError> failureIfAny(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DbError& error) {
        return error;
    }
    return std::nullopt;
}

// A result written out whole: each column's name, type and size, then each
// value with its kind.
std::string written(const db::Rowset& rows)
{
    QString out;
    for (const db::Column& c : rows.columns)
        out += QStringLiteral("%1:%2:%3|").arg(c.name).arg(c.typeCode).arg(c.size);
    for (size_t i = 0; i < rows.values.size(); ++i) {
        const Variant& v = rows.values[i];
        out += QStringLiteral(" %1=%2").arg(static_cast<int>(v.kind())).arg(v.isNull() ? QStringLiteral("NULL") : v.toText());
    }
    return out.toStdString();
}

std::string written(const std::optional<DbError>& error)
{
    return error ? QStringLiteral("ORA-%1 %2").arg(error->oraNumber()).arg(error->text()).toStdString() : std::string("ok");
}

class RoundTripsOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.run(kRoundTripSchema);
        session = database.connect();
    }

    // The session's own libpq connection, found by its server process.
    PGconn* connectionOf(db::Connection& connection) { return testsupport::PostgresConnectionOf(connection); }

    // The round trips work makes on the session's connection.
    int roundTrips(const std::function<void()>& work)
    {
        PGconn* pg = connectionOf(*session);
        EXPECT_NE(pg, nullptr);
        return testsupport::RoundTrips(pg, work);
    }

    qint64 count(const QString& sql) { return session->Query(sql).value(0, 0).toLong(); }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

TEST_F(RoundTripsOnPostgres, a_statement_that_succeeds_in_a_transaction_costs_one_round_trip)
{
    session->Begin();
    // The driver asks the server once per session for the name of each table
    // a result's columns come from.
    session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R0'"));
    qint64 updated = 0;
    db::Rowset rows;
    const int trips = roundTrips([&] {
        session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P4', 'R2')"));
        updated = session->Execute(QStringLiteral("UPDATE reader SET visits = visits + 1 WHERE cert_id IN ('R1', 'R2')"));
        rows = session->Query(QStringLiteral("SELECT cert_id, visits FROM reader WHERE visits > 0 ORDER BY cert_id"));
        session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = 'P3'"));
    });
    EXPECT_EQ(trips, 4);
    EXPECT_EQ(updated, 2);
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 0), Variant("R1"));
    EXPECT_EQ(rows.value(0, 1).toLong(), 4);
    EXPECT_EQ(rows.columns.at(1).name, QStringLiteral("VISITS"));

    // A failure rolls back to its own savepoint only: what came before stays,
    // and the transaction goes on.
    EXPECT_EQ(failureIfAny([&] { session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P5', 'R9')")); })->oraNumber(), 2291);
    EXPECT_EQ(failureIfAny([&] { session->Query(QStringLiteral("SELECT nosuch FROM reader")); })->oraNumber(), 904);
    EXPECT_EQ(roundTrips([&] { session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P6', 'R2')")); }), 1);
    // Work run atomically finds its own savepoints, never the one the
    // statement before it left open.
    EXPECT_THROW(session->RunAtomically([&] {
        session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P7', 'R2')"));
        session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'dup')"));
    }),
                 DbError);
    session->RunAtomically([&] { session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P8', 'R2')")); });
    EXPECT_EQ(failureIfAny([&] { session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R2', 'dup')")); })
                  ->oraNumber(),
              1);
    session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES (:prop, 'R2')"), {{QStringLiteral("prop"), Variant("P9")}});
    session->Commit();

    const db::Rowset kept = session->Query(QStringLiteral("SELECT prop_no FROM lend_lst ORDER BY prop_no"));
    QStringList props;
    for (qsizetype r = 0; r < kept.rowCount; ++r)
        props.append(kept.value(r, 0).toText());
    EXPECT_EQ(props.join(u','), QStringLiteral("P1,P2,P4,P6,P8,P9"));
    EXPECT_EQ(count(QStringLiteral("SELECT sum(visits) FROM reader")), 3 + 1 - 2 + 1);

    // The transaction's end leaves no savepoint behind: a new one starts clean.
    session->Begin();
    EXPECT_EQ(roundTrips([&] { session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = 'P9'")); }), 1);
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no = 'P9'")), 1);
}

TEST_F(RoundTripsOnPostgres, a_bound_statement_costs_one_round_trip_and_means_what_the_driver_made_of_it)
{
    const auto bind = [](const char* name, const Variant& value) { return db::BindValue{QString::fromLatin1(name), value}; };
    const QString insert = QStringLiteral("INSERT INTO reader (cert_id, name, debt, visits, barcode) VALUES (:id, :name, :debt, :visits, :code)");
    session->Begin();
    session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = 'P0'"));
    // Text with quotes, a backslash and Chinese, a number, the empty text
    // (the server's NULL) and NULL itself.
    EXPECT_EQ(roundTrips([&] {
        session->Execute(insert, {bind("id", Variant("R7")), bind("name", Variant("O'Brien \\ 王")), bind("debt", Variant(qint64(12))),
                                  bind("visits", Variant(qint64(-3))), bind("code", Variant(""))});
    }),
              1);
    db::Rowset rows;
    EXPECT_EQ(roundTrips([&] {
        rows = session->Query(QStringLiteral("SELECT name, debt, visits, barcode FROM reader WHERE cert_id = :id AND visits < :limit"),
                              {bind("id", Variant("R7")), bind("limit", Variant(true))});
    }),
              1);
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 0).toText(), QStringLiteral("O'Brien \\ 王"));
    EXPECT_EQ(rows.value(0, 1).toLong(), 12);
    EXPECT_EQ(rows.value(0, 2).toLong(), -3);
    EXPECT_TRUE(rows.value(0, 3).isNull());
    EXPECT_EQ(rows.columns.at(0).name, QStringLiteral("NAME"));

    // A failure undoes only itself, as a literal statement's does, and its
    // number is the server's.
    std::optional<DbError> failed;
    EXPECT_EQ(roundTrips([&] {
        failed = failureIfAny([&] {
            session->Execute(insert, {bind("id", Variant("R1")), bind("name", Variant("dup")), bind("debt", Variant()),
                                      bind("visits", Variant(qint64(0))), bind("code", Variant())});
        });
    }),
              2) << "the statement, then the rollback to its savepoint";
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->oraNumber(), 1);
    EXPECT_EQ(failureIfAny([&] {
                  session->Execute(QStringLiteral("UPDATE reader SET visits = :v WHERE cert_id = :id"),
                                   {bind("v", Variant("many")), bind("id", Variant("R7"))});
              })->oraNumber(),
              1722);
    qint64 changed = 0;
    EXPECT_EQ(roundTrips([&] {
        changed = session->Execute(QStringLiteral("UPDATE reader SET visits = visits + :v WHERE cert_id IN (:a, :b)"),
                                   {bind("v", Variant(qint64(2))), bind("a", Variant("R7")), bind("b", Variant("R1"))});
    }),
              1);
    EXPECT_EQ(changed, 2);
    // A fraction goes as a number, as the driver's literal would: rounded
    // into an integer column, added to one, and in one round trip too.
    EXPECT_EQ(roundTrips([&] {
        session->Execute(QStringLiteral("UPDATE reader SET visits = :v WHERE cert_id = 'R1'"), {bind("v", Variant(4.6))});
    }),
              1);
    EXPECT_EQ(roundTrips([&] {
        session->Execute(QStringLiteral("UPDATE reader SET debt = debt + :d WHERE cert_id = 'R1'"), {bind("d", Variant(0.1))});
    }),
              1);
    session->Commit();
    EXPECT_DOUBLE_EQ(session->Query(QStringLiteral("SELECT debt FROM reader WHERE cert_id = 'R1'")).value(0, 0).toDouble(), 12.6);

    EXPECT_EQ(count(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R7'")), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R1'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reader WHERE name = 'dup'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no = 'P1'")), 1);
    // Outside a transaction too, and the session is still the driver's to use.
    EXPECT_EQ(roundTrips([&] {
        session->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id = :id"), {bind("id", Variant("R7"))});
    }),
              1);
    EXPECT_EQ(session->Query(QStringLiteral("SELECT count(*) FROM reader WHERE debt > :d"), {bind("d", Variant(0.5))}).value(0, 0).toLong(),
              1);
}

// A server procedure runs as one statement: its savepoint goes in the
// message of its first statement and its release in that of the next
// statement after it, so that the call costs only its statements' round
// trips, and a failure inside still undoes the whole call and nothing else.
TEST_F(RoundTripsOnPostgres, a_procedure_call_costs_no_round_trip_of_its_own)
{
    using Savepoint = db::Connection::CallSavepoint;
    const auto insert = [&](const char* prop) {
        session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES (:prop, 'R2')"), {{QStringLiteral("prop"), Variant(prop)}});
    };
    const auto duplicate = [&] { session->Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'dup')")); };
    session->Begin();
    session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R0'"));
    EXPECT_EQ(roundTrips([&] {
        session->RunAtomically(
            [&] {
                insert("P4");
                session->Execute(QStringLiteral("UPDATE reader SET visits = visits + 1 WHERE cert_id = 'R2'"));
            },
            Savepoint::Deferred);
        insert("P5");
    }),
              3);
    // A call that sends nothing costs nothing.
    EXPECT_EQ(roundTrips([&] { session->RunAtomically([] {}, Savepoint::Deferred); }), 0);
    // A failure inside undoes the whole call, and only the call.
    EXPECT_THROW(session->RunAtomically(
                     [&] {
                         insert("P6");
                         duplicate();
                     },
                     Savepoint::Deferred),
                 DbError);
    // A failure caught inside a call undoes only its own statement; a call
    // inside a call that fails undoes only itself.
    session->RunAtomically(
        [&] {
            insert("P7");
            EXPECT_TRUE(failureIfAny(duplicate));
            EXPECT_THROW(session->RunAtomically(
                             [&] {
                                 insert("P8");
                                 duplicate();
                             },
                             Savepoint::Deferred),
                         DbError);
            insert("P9");
        },
        Savepoint::Deferred);
    // A call of the other kind after one whose release is still to go: its
    // failure undoes it alone.
    session->RunAtomically([&] { insert("PA"); }, Savepoint::Deferred);
    EXPECT_THROW(session->RunAtomically([&] {
        insert("PB");
        duplicate();
    }),
                 DbError);
    session->RunAtomically([&] { insert("PC"); }, Savepoint::Deferred);
    EXPECT_EQ(roundTrips([&] { session->Commit(); }), 1) << "the commit releases the last call's savepoint itself";

    const db::Rowset kept = session->Query(QStringLiteral("SELECT prop_no FROM lend_lst ORDER BY prop_no"));
    QStringList props;
    for (qsizetype r = 0; r < kept.rowCount; ++r)
        props.append(kept.value(r, 0).toText());
    EXPECT_EQ(props.join(u','), QStringLiteral("P1,P2,P3,P4,P5,P7,P9,PA,PC"));
    EXPECT_EQ(session->Query(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R2'")).value(0, 0).toLong(), -1);
}

TEST_F(RoundTripsOnPostgres, the_server_clock_is_asked_once_a_minute_and_stands_still_in_a_transaction)
{
    // A desk's every action needs today's date: the server is asked once and
    // the client's steady clock carries its answer forward.
    const auto serverNow = [&] {
        return QDateTime::fromString(
            session->Query(QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS') FROM dual"))
                .value(0, 0)
                .toText(),
            QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    };
    QDateTime first;
    EXPECT_EQ(roundTrips([&] { first = session->ServerTimestamp(); }), 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.time().msec(), 0);
    session->Execute(QStringLiteral("SELECT pg_sleep(1.1) FROM dual"));
    QDateTime later;
    EXPECT_EQ(roundTrips([&] { later = session->ServerTimestamp(); }), 0);
    const QDateTime server = serverNow();
    EXPECT_GE(first.secsTo(later), 1);
    // The server's own clock, to the second.
    EXPECT_GE(later.msecsTo(server), 0);
    EXPECT_LT(later.msecsTo(server), 1500);

    // In a transaction the first reading holds to its end, so a log row per
    // released hold needs no read of its own.
    session->Begin();
    QDateTime atStart;
    QDateTime again;
    EXPECT_EQ(roundTrips([&] { atStart = session->ServerTimestamp(); }), 0);
    session->Execute(QStringLiteral("SELECT pg_sleep(1.1) FROM dual"));
    EXPECT_EQ(roundTrips([&] { again = session->ServerTimestamp(); }), 0);
    EXPECT_EQ(again, atStart);
    session->Commit();
    EXPECT_GE(atStart.secsTo(session->ServerTimestamp()), 1) << "outside the transaction the clock moves on";

    // Once an answer has served its time the server is asked again.
    session->SetServerClockInterval(std::chrono::milliseconds(0));
    EXPECT_EQ(roundTrips([&] {
        session->ServerTimestamp();
        session->ServerTimestamp();
    }),
              2);
}

// Statements run in turn in a transaction go in one message with their
// savepoints, the transaction's begin and id: one round trip for them all,
// and one more for the rollback to the savepoint of the one that failed.
TEST_F(RoundTripsOnPostgres, statements_run_in_turn_in_a_transaction_cost_one_round_trip)
{
    const auto bound = [](const char* sql, const char* value) {
        return db::StatementInTurn{QString::fromLatin1(sql), {{QStringLiteral("v"), Variant(value)}}, false, {}, 0};
    };
    std::vector<db::StatementInTurn> statements = {
        {QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R1'"), {}, true, {}, 0},
        {QStringLiteral("INSERT INTO lend_lst VALUES ('P4', 'R2')"), {}, false, {}, 0},
        bound("UPDATE reader SET visits = visits + 1 WHERE cert_id = :v", "R1"),
        {QStringLiteral("SELECT count(*) FROM lend_lst WHERE cert_id_f = :v"), {{QStringLiteral("v"), Variant("R1")}}, true, {}, 0},
        bound("DELETE FROM lend_lst WHERE prop_no = :v", "P3"),
    };
    session->Begin();
    std::optional<qint64> known;
    EXPECT_EQ(roundTrips([&] {
        // Inside a call whose savepoint waits for its first statement.
        session->RunAtomically([&] { session->RunInTurn(statements); }, db::Connection::CallSavepoint::Deferred);
        known = session->TransactionId();
    }),
              1);
    EXPECT_EQ(statements[0].rows.rowCount, 1);
    EXPECT_EQ(statements[1].affected, 1);
    EXPECT_EQ(statements[2].affected, 1);
    EXPECT_EQ(statements[3].rows.value(0, 0).toLong(), 2);
    EXPECT_EQ(statements[4].affected, 1);
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, session->Query(QStringLiteral("SELECT txid_current_if_assigned() FROM dual")).value(0, 0).toLong());

    std::vector<db::StatementInTurn> failing = {
        bound("INSERT INTO lend_lst VALUES ('P5', :v)", "R2"),
        bound("INSERT INTO lend_lst VALUES ('P6', :v)", "R9"),
        bound("INSERT INTO lend_lst VALUES ('P7', :v)", "R2"),
    };
    qsizetype failed = -1;
    std::optional<DbError> error;
    EXPECT_EQ(roundTrips([&] { error = failureIfAny([&] { session->RunInTurn(failing, &failed); }); }), 2)
        << "the statements, then the rollback to the savepoint of the one that failed";
    ASSERT_TRUE(error);
    EXPECT_EQ(error->oraNumber(), 2291);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(roundTrips([&] { session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P8', 'R2')")); }), 1);
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no IN ('P4', 'P5', 'P8')")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no IN ('P3', 'P6', 'P7')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R1'")), 4);
}

// A transaction that writes learns its id from the answer to its first
// write (what a commit whose answer is lost needs to ask the server about it
// afterwards), and learning it costs no round trip: a transaction costs one
// per statement and its commit, its begin going in the message of its first
// statement; one in which nothing ran costs nothing.
TEST_F(RoundTripsOnPostgres, a_write_transaction_learns_its_id_without_a_round_trip_of_its_own)
{
    PGconn* pg = connectionOf(*session);
    ASSERT_NE(pg, nullptr);
    const auto id = [](const char* name) { return db::BindList{{QStringLiteral("id"), Variant(name)}}; };
    struct Case {
        const char* name;
        std::function<void()> statements;
        int statementCount;
        bool changesRows;  // the server gives the transaction an id
    };
    const Case cases[] = {
        {"reads and writes, plain and bound",
         [&] {
             session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R1'"));
             session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P4', 'R2')"));
             session->Execute(QStringLiteral("UPDATE reader SET visits = visits + 1 WHERE cert_id = :id"), id("R1"));
             session->Query(QStringLiteral("SELECT count(*) FROM lend_lst"));
             session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = 'P4'"));
         },
         5, true},
        {"a bound write first",
         [&] { session->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('P5', :id)"), id("R3")); }, 1, true},
        {"a write that changes a row after one that changes none",
         [&] {
             session->Execute(QStringLiteral("UPDATE reader SET visits = 0 WHERE cert_id = 'R9'"));
             session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = 'P5'"));
         },
         2, true},
        {"writes that change no row",
         [&] {
             session->Execute(QStringLiteral("UPDATE reader SET visits = 0 WHERE cert_id = 'R9'"));
             session->Execute(QStringLiteral("DELETE FROM lend_lst WHERE prop_no = :id"), id("P9"));
         },
         2, false},
        {"reads only",
         [&] {
             session->Query(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R2'"));
             session->Query(QStringLiteral("SELECT count(*) FROM reader"));
         },
         2, false},
    };
    for (const Case& c : cases) {
        std::optional<qint64> known;
        EXPECT_EQ(testsupport::RoundTrips(pg, [&] {
                      session->Begin();
                      c.statements();
                      known = session->TransactionId();
                  }),
                  c.statementCount)
            << c.name;
        const Variant server = session->Query(QStringLiteral("SELECT txid_current_if_assigned() FROM dual")).value(0, 0);
        if (c.changesRows) {
            EXPECT_TRUE(known) << c.name;
            EXPECT_EQ(known.value_or(-1), server.toLong()) << c.name;
        } else {
            EXPECT_FALSE(known) << c.name << ": " << known.value_or(-1);
            EXPECT_TRUE(server.isNull()) << c.name;
        }
        EXPECT_EQ(testsupport::RoundTrips(pg, [&] { session->Commit(); }), 1) << c.name;
        EXPECT_FALSE(session->TransactionId()) << c.name << ": none outside a transaction";
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst")), 3) << "every transaction committed its work";
    EXPECT_EQ(testsupport::RoundTrips(pg,
                                      [&] {
                                          session->Begin();
                                          session->Commit();
                                          session->Begin();
                                          session->Rollback();
                                      }),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R1'")), 4);

    // A write the driver sends (a value only the driver formats: a number
    // that is not finite) cannot ask in its message: the next statement's
    // message asks, or else the commit asks before the COMMIT goes, while
    // losing the answer leaves no doubt.
    const db::BindList debt = {{QStringLiteral("debt"), Variant(std::numeric_limits<double>::quiet_NaN())}};
    const QString update = QStringLiteral("UPDATE reader SET debt = :debt WHERE cert_id = 'R1'");
    session->Begin();
    session->Execute(update, debt);
    EXPECT_FALSE(session->TransactionId());
    session->Query(QStringLiteral("SELECT count(*) FROM reader"));
    EXPECT_TRUE(session->TransactionId());
    EXPECT_EQ(testsupport::RoundTrips(pg, [&] { session->Commit(); }), 1);
    session->Begin();
    session->Execute(update, debt);
    EXPECT_EQ(testsupport::RoundTrips(pg, [&] { session->Commit(); }), 2);
}

class StatementCacheOnSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.run(kRoundTripSchema);
        cached = database.connect();
        uncached = database.connect();
        sqlite(*uncached).SetStatementCacheSize(0);
    }

    static db::SqliteConnection& sqlite(db::Connection& connection) { return dynamic_cast<db::SqliteConnection&>(connection); }

    TestDatabase database;
    std::shared_ptr<db::Connection> cached;
    std::shared_ptr<db::Connection> uncached;
};

TEST_F(StatementCacheOnSqlite, results_errors_and_types_are_the_same_with_and_without_kept_statements)
{
    const QStringList queries = {
        QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT * FROM reader WHERE cert_id = 'R2'"),
        QStringLiteral("SELECT name, debt FROM reader WHERE name = 'O''Neil'"),
        QStringLiteral("SELECT name FROM reader WHERE name = '王五'"),
        QStringLiteral("SELECT cert_id FROM reader WHERE debt < -3"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits = -2"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits = '3'"),
        QStringLiteral("SELECT cert_id FROM reader WHERE barcode = 3"),
        QStringLiteral("SELECT cert_id FROM reader WHERE debt = 12.5"),
        QStringLiteral("SELECT cert_id FROM reader WHERE barcode IS NULL"),
        QStringLiteral("SELECT cert_id FROM reader WHERE barcode = ''"),
        QStringLiteral("SELECT cert_id FROM reader WHERE cert_id IN ('R1', 'R3') ORDER BY 1 DESC"),
        QStringLiteral("SELECT name, 'fixed', 7, -1 FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT 'R' || cert_id || 'x' AS tagged, visits * 2 - 1 FROM reader WHERE visits >= 0 ORDER BY 2"),
        QStringLiteral("SELECT cert_id_f, count(*) FROM lend_lst GROUP BY 1 HAVING count(*) > 1"),
        QStringLiteral("SELECT cert_id FROM reader WHERE name LIKE 'A%' AND rownum <= 1"),
        QStringLiteral("SELECT substr(name, 2, 3) FROM reader WHERE cert_id = 'R2'"),
        QStringLiteral("SELECT CAST(visits AS varchar(3)) FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT x.cnt FROM (SELECT count(*) AS cnt FROM lend_lst WHERE prop_no <> 'P1') x"),
        QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = :id"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits = 99999999999999999999"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits = 9223372036854775807"),
        QStringLiteral("SELECT dump(name) FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT nosuch FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT * FROM nosuch WHERE a = 1"),
        QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R1' -- a comment"),
        QStringLiteral("SELECT cert_id FROM reader 'r' WHERE cert_id = 'R1'"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits = 1abc"),
        QStringLiteral("SELECT s.n FROM (SELECT name AS 'n' FROM reader WHERE cert_id = 'R1') s"),
        QStringLiteral("SELECT cert_id, CASE WHEN visits > 0 THEN 'many' WHEN visits < -1 THEN 'owes' END FROM reader "
                       "WHERE visits IN (3, -2, 0) ORDER BY cert_id"),
        QStringLiteral("SELECT count(*) FROM reader WHERE name LIKE '%''%' ESCAPE '\\'"),
        QStringLiteral("SELECT cert_id FROM reader WHERE visits BETWEEN -2 AND 007 ORDER BY visits DESC, 1"),
    };
    const QStringList changes = {
        QStringLiteral("INSERT INTO reader (cert_id, name, visits) VALUES ('R4', 'It''s', -7)"),
        QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R1', 'dup')"),
        QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R5', NULL)"),
        QStringLiteral("INSERT INTO reader (cert_id, name) VALUES ('R5', '')"),
        QStringLiteral("INSERT INTO lend_lst VALUES ('P9', 'R9')"),
        QStringLiteral("UPDATE reader SET visits = visits - 1 WHERE visits > -5"),
        QStringLiteral("UPDATE reader SET name = NULL WHERE cert_id = 'R1'"),
        QStringLiteral("DELETE FROM reader WHERE cert_id = 'R1'"),
        QStringLiteral("DELETE FROM lend_lst WHERE prop_no IN ('P1', 'P2')"),
        QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (:id, 'Bound')"),
    };
    const db::BindList binds = {{QStringLiteral("id"), Variant("R2")}};
    for (const QString& sql : queries) {
        db::Rowset expected;
        const std::string expectedError = written(failureIfAny([&] { expected = uncached->Query(sql, binds); }));
        for (int run = 0; run < 2; ++run) {  // prepared, then kept
            db::Rowset got;
            EXPECT_EQ(written(failureIfAny([&] { got = cached->Query(sql, binds); })), expectedError) << sql.toStdString();
            EXPECT_EQ(written(got), written(expected)) << sql.toStdString();
        }
    }
    for (const QString& sql : changes) {
        auto outcome = [&](db::Connection& connection) {
            qint64 affected = -1;
            connection.Begin();
            const std::string error = written(failureIfAny([&] { affected = connection.Execute(sql, binds); }));
            const std::string after = written(connection.Query(QStringLiteral("SELECT * FROM reader ORDER BY cert_id")));
            connection.Rollback();
            return error + " " + std::to_string(affected) + " " + after;
        };
        const std::string expected = outcome(*uncached);
        EXPECT_EQ(outcome(*cached), expected) << sql.toStdString();
        EXPECT_EQ(outcome(*cached), expected) << sql.toStdString();
    }
    EXPECT_GT(sqlite(*cached).CachedStatementCount(), 0);
    EXPECT_EQ(sqlite(*uncached).CachedStatementCount(), 0);
}

// Kept statements read text as UTF-8 when it is valid UTF-8; any other
// stored bytes read as the driver reads them, code unit for code unit.
TEST_F(StatementCacheOnSqlite, stored_text_reads_as_the_driver_reads_it_valid_utf8_or_not)
{
    const char* stored[] = {
        "41",            // ASCII
        "e78e8be4ba94",  // two ideographs
        "f0a08080",      // a character outside the BMP: a surrogate pair
        "410042",        // a NUL inside
        "efbbbf41",      // a byte-order mark first
        "c0af41",        // an overlong form
        "eda08041",      // an encoded surrogate
        "41ff42",        // a byte no UTF-8 has
        "e78e",          // a character cut short
    };
    for (const char* hex : stored) {
        const QString sql = QStringLiteral("SELECT CAST(x'%1' AS TEXT) AS t, 'x' FROM reader WHERE cert_id = 'R1'").arg(QLatin1String(hex));
        const db::Rowset expected = uncached->Query(sql);
        ASSERT_EQ(expected.rowCount, 1) << hex;
        for (int run = 0; run < 2; ++run) {  // prepared, then kept
            const db::Rowset got = cached->Query(sql);
            ASSERT_EQ(got.rowCount, 1) << hex;
            EXPECT_EQ(got.value(0, 0).kind(), expected.value(0, 0).kind()) << hex;
            const QString text = got.value(0, 0).isNull() ? QString() : got.value(0, 0).toText();
            const QString want = expected.value(0, 0).isNull() ? QString() : expected.value(0, 0).toText();
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())),
                      std::u16string(reinterpret_cast<const char16_t*>(want.utf16()), static_cast<size_t>(want.size())))
                << hex;
        }
    }
    EXPECT_GT(sqlite(*cached).CachedStatementCount(), 0);
}

TEST_F(StatementCacheOnSqlite, statements_differing_in_their_values_share_one_entry_and_the_cache_stays_bounded)
{
    const int before = sqlite(*cached).CachedStatementCount();
    for (int i = 0; i < 50; ++i) {
        const db::Rowset rows = cached->Query(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R%1' AND visits >= -%2").arg(i).arg(i));
        EXPECT_EQ(rows.rowCount, i >= 1 && i <= 3 ? 1 : 0) << i;
    }
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), before + 1);

    // A function's numbers are part of the expression (an index on
    // substr(name, 1, 2) matches only those very numbers): they stay in the
    // text, while the values compared with it still share one entry.
    const int beforeCalls = sqlite(*cached).CachedStatementCount();
    const struct {
        int from;
        const char* value;
        qsizetype rows;
    } calls[] = {{1, "An", 1}, {1, "O'", 1}, {2, "Ne", 0}, {2, "'N", 1}};
    for (const auto& call : calls) {
        const db::Rowset rows = cached->Query(QStringLiteral("SELECT cert_id FROM reader WHERE substr(name, %1, 2) = %2")
                                                  .arg(call.from)
                                                  .arg(QString(QLatin1Char('\'') + QString::fromUtf8(call.value).replace(u'\'', QLatin1String("''")) + QLatin1Char('\''))));
        EXPECT_EQ(rows.rowCount, call.rows) << call.from << call.value;
    }
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), beforeCalls + 2);

    // A count after LIMIT and OFFSET is a value, ordered or grouped before
    // or not.
    const int beforeLimits = sqlite(*cached).CachedStatementCount();
    const qsizetype groups[] = {1, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cached->Query(QStringLiteral("SELECT cert_id_f, count(*) FROM lend_lst WHERE prop_no <> 'P%1' GROUP BY 1 "
                                               "ORDER BY 1 LIMIT %2 OFFSET %3")
                                    .arg(i)
                                    .arg(i + 1)
                                    .arg(i % 2))
                      .rowCount,
                  groups[i])
            << i;
    }
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), beforeLimits + 1);

    // A blob (x'00ff') is one literal: kept whole, it leaves a statement
    // SQLite can prepare, whose other values share one entry.
    const int beforeBlobs = sqlite(*cached).CachedStatementCount();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(cached->Query(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id = 'R%1' AND x'00ff' IS NOT NULL").arg(i))
                      .rowCount,
                  1)
            << i;
    }
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), beforeBlobs + 1);

    for (int i = 0; i < 3 * db::SqliteConnection::kDefaultStatementCacheSize; ++i)
        cached->Query(QStringLiteral("SELECT visits AS v%1 FROM reader WHERE cert_id = 'R1'").arg(i));
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), db::SqliteConnection::kDefaultStatementCacheSize);
}

// SQLite plans a statement comparing a partial index's column with a bound
// value by that value, and prepares it again whenever a value is bound anew:
// kept with its flag taken out, it would be prepared at every call.
TEST_F(StatementCacheOnSqlite, a_value_a_partial_index_is_chosen_by_stays_in_the_text_and_nothing_is_prepared_again)
{
    database.run({
        QStringLiteral("CREATE TABLE queue_lst (cert_id varchar(20), call_no varchar(20), flag char(1), no integer, mark char(1), "
                       "done varchar(10))"),
        QStringLiteral("CREATE UNIQUE INDEX queue_open_uk ON queue_lst (cert_id, call_no) WHERE flag = '0'"),
        QStringLiteral("CREATE INDEX queue_undone_idx ON queue_lst (cert_id) WHERE done IS NULL"),
    });
    for (int i = 0; i < 40; ++i) {
        database.run({QStringLiteral("INSERT INTO queue_lst VALUES ('R%1', 'C1', '%2', %3, '%4', NULL)")
                          .arg(i)
                          .arg(i % 2)
                          .arg(i + 1)
                          .arg(i % 5)});
    }
    auto session = database.connect();
    db::SqliteConnection& kept = sqlite(*session);
    const int before = kept.CachedStatementCount();
    const struct {
        const char* sql;
        qsizetype rows;
    } cases[] = {
        {"SELECT no FROM queue_lst WHERE cert_id = 'R%1' AND call_no = 'C1' AND flag = '0'", 1},
        {"SELECT no FROM queue_lst WHERE cert_id = 'R%1' AND call_no = 'C1' AND flag = '1'", 0},
        {"SELECT q.no FROM queue_lst q WHERE q.cert_id = 'R%1' AND q.call_no = 'C1' AND '0' = q.\"flag\"", 1},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 20; i += 2) {
            const db::Rowset rows = session->Query(QString::fromLatin1(c.sql).arg(i));
            ASSERT_EQ(rows.rowCount, c.rows) << c.sql << " R" << i;
            if (c.rows > 0) {
                EXPECT_EQ(rows.value(0, 0).toLong(), i + 1) << c.sql;
            }
        }
    }
    // The readers' values share an entry; each flag has one of its own.
    EXPECT_EQ(kept.CachedStatementCount(), before + 3);
    // A column the index wants NULL plans alike for every value: its dates
    // share one entry too.
    for (int day = 10; day < 20; ++day) {
        EXPECT_EQ(session->Query(QStringLiteral("SELECT count(*) FROM queue_lst WHERE done >= '2026-12-%1'").arg(day))
                      .value(0, 0)
                      .toLong(),
                  0);
    }
    EXPECT_EQ(kept.CachedStatementCount(), before + 4);
    for (int i = 0; i < 20; i += 2) {
        session->Begin();
        EXPECT_EQ(session->Execute(QStringLiteral("UPDATE queue_lst SET no = no - 1 WHERE call_no = 'C1' AND no > %1 "
                                                  "AND flag = '0'")
                                       .arg(i)),
                  (40 - i) / 2);
        session->Rollback();
    }
    EXPECT_EQ(kept.CachedStatementReprepares(), 0);

    // An index the session makes itself is known from then on.
    session->Execute(QStringLiteral("CREATE INDEX queue_mark_idx ON queue_lst (no) WHERE \"MARK\" < '3'"));
    for (int i = 0; i < 20; ++i) {
        const db::Rowset rows =
            session->Query(QStringLiteral("SELECT count(*) FROM queue_lst WHERE no > %1 AND mark < '3'").arg(i));
        qint64 expected = 0;
        for (int j = i; j < 40; ++j)
            expected += j % 5 < 3;
        EXPECT_EQ(rows.value(0, 0).toLong(), expected) << i;
    }
    EXPECT_EQ(kept.CachedStatementReprepares(), 0);
}

// OFFSET and WINDOW are column names to SQLite unless they stand where the
// keyword does, and so is any word in brackets or backquotes: an ordinal
// after such a name is still a column's position, and taken out as a value
// it would group or order by a constant.
TEST_F(StatementCacheOnSqlite, an_ordinal_after_a_column_named_by_a_keyword_stays_a_position)
{
    database.run({
        QStringLiteral("CREATE TABLE t (id integer, offset integer, flag char(1), window integer, \"limit\" integer)"),
        QStringLiteral("INSERT INTO t VALUES (1, 0, 'a', 5, 7)"),
        QStringLiteral("INSERT INTO t VALUES (2, 0, 'b', 5, 7)"),
        QStringLiteral("INSERT INTO t VALUES (3, 1, 'a', 6, 8)"),
        QStringLiteral("INSERT INTO t VALUES (4, 1, 'b', 6, 8)"),
    });
    const struct {
        const char* sql;
        const char* rows;  // a line per row, the values apart by "|"
    } cases[] = {
        {"SELECT offset, flag, count(*) FROM t GROUP BY offset, 2", "0|a|1\n0|b|1\n1|a|1\n1|b|1\n"},
        {"SELECT id FROM t ORDER BY offset, 1 DESC", "2\n1\n4\n3\n"},
        {"SELECT window, flag, count(*) FROM t GROUP BY window, 2", "5|a|1\n5|b|1\n6|a|1\n6|b|1\n"},
        {"SELECT id FROM t ORDER BY window, 1 DESC", "2\n1\n4\n3\n"},
        {"SELECT id FROM t ORDER BY t.offset, 1 DESC LIMIT 3", "2\n1\n4\n"},
        // Names SQLite takes in brackets and backquotes too, keywords or not.
        {"SELECT id FROM t ORDER BY [window], 1 DESC", "2\n1\n4\n3\n"},
        {"SELECT id FROM t ORDER BY [limit], 1 DESC", "2\n1\n4\n3\n"},
        {"SELECT `offset`, flag, count(*) FROM t GROUP BY `offset`, 2 HAVING count(*) > 0", "0|a|1\n0|b|1\n1|a|1\n1|b|1\n"},
        // And the keywords themselves.
        {"SELECT flag, sum(offset) OVER w FROM t GROUP BY flag, offset WINDOW w AS (PARTITION BY flag) ORDER BY 1, 2",
         "a|1\na|1\nb|1\nb|1\n"},
        {"SELECT id FROM t ORDER BY id LIMIT 2 OFFSET 1", "2\n3\n"},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const std::string expected = testsupport::QueryText(*uncached, sql);
        EXPECT_EQ(expected, c.rows) << c.sql;
        for (int run = 0; run < 2; ++run)  // prepared, then kept
            EXPECT_EQ(testsupport::QueryText(*cached, sql), expected) << c.sql;
    }
}

// A select in FROM names its columns by the text of its select list, as the
// outer select does: a literal there taken out as a value would rename the
// column the statement around it reads.
TEST_F(StatementCacheOnSqlite, the_literals_of_a_select_list_in_from_stay_in_the_text_and_name_its_columns)
{
    const char* queries[] = {
        "SELECT * FROM (SELECT cert_id, 'fixed', 7, visits + 1 FROM reader WHERE cert_id = 'R1') s",
        "SELECT s.* FROM reader r, (SELECT 'x', -2 FROM lend_lst WHERE prop_no = 'P1') s WHERE r.cert_id = 'R1'",
        "SELECT * FROM reader r JOIN (SELECT cert_id_f, 'P' || prop_no FROM lend_lst WHERE prop_no <> 'P2') l "
        "ON l.cert_id_f = r.cert_id ORDER BY 1",
        "SELECT * FROM (SELECT 'a', 1 FROM reader WHERE cert_id = 'R1' UNION ALL SELECT 'b', 2 FROM reader "
        "WHERE cert_id = 'R2') s ORDER BY 2",
        // IS DISTINCT FROM does not end the select list.
        "SELECT * FROM (SELECT cert_id, visits IS DISTINCT FROM 3, 'x' FROM reader WHERE cert_id = 'R1') s",
    };
    for (const char* query : queries) {
        const QString sql = QString::fromUtf8(query);
        const db::Rowset expected = uncached->Query(sql);
        for (int run = 0; run < 2; ++run)  // prepared, then kept
            EXPECT_EQ(written(cached->Query(sql)), written(expected)) << query;
    }
    // Its values elsewhere are values still.
    const int before = sqlite(*cached).CachedStatementCount();
    for (int i = 1; i <= 3; ++i) {
        const db::Rowset rows =
            cached->Query(QStringLiteral("SELECT * FROM (SELECT cert_id, 'fixed' FROM reader WHERE cert_id = 'R%1') s").arg(i));
        ASSERT_EQ(rows.rowCount, 1) << i;
        EXPECT_EQ(rows.value(0, 0), Variant(QStringLiteral("R%1").arg(i)));
    }
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), before + 1);
}

// Statements drawn at random over a table whose columns are named by SQL's
// keywords and whose rows hold what a literal can hide (quotes, comment
// marks, negative and decimal numbers, blobs, NULLs). A statement's shape
// comes from one generator and its values from another, so that the two
// statements drawn from one shape differ only in their values and share a
// kept statement wherever the values are taken out of the text.
class KeywordStatements {
public:
    KeywordStatements(std::uint32_t shapeSeed, std::uint32_t valueSeed) : m_shape(shapeSeed), m_value(valueSeed) {}

    static QStringList schema()
    {
        QStringList statements = {
            QStringLiteral("CREATE TABLE kw (id integer PRIMARY KEY, offset integer, window varchar(30), \"limit\" numeric(8,2), "
                           "\"order\" varchar(30), \"group\" integer, \"select\" varchar(30), rows integer, data blob, \"key limit\" integer)"),
            // Comparisons with "order" keep their values in the text.
            QStringLiteral("CREATE INDEX kw_order_idx ON kw (offset) WHERE \"order\" < 'm'"),
        };
        const char* rows[] = {
            "1, 0, 'a', 2.5, 'it''s', 1, '-- not a comment', 3, x'00ff', 1",
            "2, 0, 'b', -1.5, 'a''''b', 1, '/* nor this */', NULL, x'41', 2",
            "3, 1, 'a', 0.25, '50%_off', 2, 'back\\slash', -2, NULL, 1",
            "4, 1, 'b', 10, NULL, 2, '王五', 0, x'0041', 2",
            "5, -3, '-- x', NULL, 'm', 3, 'x''41''', 7, x'00ff', NULL",
            "6, 2, '/* y */', -0.5, 'z', NULL, 'it''s', 3, x'00', -1",
            "7, NULL, 'it''s', 2.5, '''', 3, NULL, -2, x'7f', 1",
            "8, 2, NULL, 100, 'a%b', -1, '%', 1, NULL, 2",
            "9, 7, 'a', 0, 'order', 0, 'select', 7, x'41', 3",
        };
        for (const char* row : rows)
            statements.append(QStringLiteral("INSERT INTO kw VALUES (%1)").arg(QString::fromUtf8(row)));
        return statements;
    }

    // A select, or now and then a change to the table.
    QString next()
    {
        m_alias = QStringLiteral("k");
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            return grouped();
        case 3:
            return compound();
        case 4:
            return derived();
        case 5:
            return change();
        default:
            return plain();
        }
    }

    static bool isChange(const QString& sql) { return !sql.startsWith(QLatin1String("SELECT")); }

private:
    enum class Type { Integer, Text, Decimal, Blob };
    struct ColumnDef {
        Type type;
        std::vector<const char*> forms;  // the first as the table declares it; %1: the table's alias
    };

    static const std::vector<ColumnDef>& columns()
    {
        static const std::vector<ColumnDef> all = {
            {Type::Integer, {"id", "%1.id", "\"id\""}},
            // The names SQLite reads as keywords elsewhere most of all bare.
            {Type::Integer, {"offset", "OFFSET", "offset", "%1.offset", "\"offset\"", "`offset`", "[offset]", "%1.\"OFFSET\""}},
            {Type::Text, {"window", "WINDOW", "window", "%1.window", "\"window\"", "[window]"}},
            {Type::Decimal, {"\"limit\"", "%1.\"limit\"", "[limit]", "`limit`"}},
            {Type::Text, {"\"order\"", "%1.\"order\"", "[order]"}},
            {Type::Integer, {"\"group\"", "%1.\"group\"", "`group`"}},
            {Type::Text, {"\"select\"", "%1.\"select\""}},
            {Type::Integer, {"rows", "%1.rows"}},
            {Type::Integer, {"\"key limit\"", "[key limit]", "`key limit`", "%1.[key limit]"}},
            {Type::Blob, {"data", "%1.data"}},
        };
        return all;
    }

    size_t pick(size_t n) { return m_shape() % n; }
    bool chance(int percent) { return static_cast<int>(m_shape() % 100) < percent; }
    size_t pickValue(size_t n) { return m_value() % n; }

    const ColumnDef& column(bool comparable = false)
    {
        if (chance(30))
            return columns()[1 + pick(2)];  // offset or window
        for (;;) {
            const ColumnDef& c = columns()[pick(columns().size())];
            if (!comparable || c.type != Type::Blob || chance(30))
                return c;
        }
    }
    QString ref(const ColumnDef& c) { return ref(c, m_alias); }
    QString ref(const ColumnDef& c, const QString& alias)
    {
        return QString::fromUtf8(c.forms[pick(c.forms.size())]).replace(QLatin1String("%1"), alias);
    }

    static QString quoted(const QString& text) { return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\''; }

    QString literal(Type type)
    {
        static const char* texts[] = {"a", "b", "it's", "a''b", "-- x", "/* y */", "50%_off", "back\\slash", "王五", "m",
                                      "x'41'", "'", "", "order", "select", "1", "-3", "2.5", "z"};
        static const char* numbers[] = {"0", "1", "2", "3", "7", "-1", "-3", "-2", "2.5", "-0.5", "0.25", "10", "100", "007",
                                        "-1.5", "1e1", "'2'", "'-3'"};
        static const char* blobs[] = {"x'00ff'", "x'41'", "X'0041'", "x'00'", "'A'"};
        switch (type) {
        case Type::Text:
            // Now and then a number where a text is compared.
            return pickValue(8) == 0 ? QString::fromUtf8(numbers[pickValue(std::size(numbers))])
                                     : quoted(QString::fromUtf8(texts[pickValue(std::size(texts))]));
        case Type::Blob:
            return QString::fromUtf8(blobs[pickValue(std::size(blobs))]);
        case Type::Integer:
        case Type::Decimal:
            break;
        }
        return QString::fromUtf8(numbers[pickValue(std::size(numbers))]);
    }

    QString comparison()
    {
        static const char* operators[] = {"=", "<>", "<", "<=", ">", ">=", "!=", "=="};
        const ColumnDef& c = column(true);
        const QString op = QString::fromUtf8(operators[pick(std::size(operators))]);
        return chance(30) ? literal(c.type) + u' ' + op + u' ' + ref(c) : ref(c) + u' ' + op + u' ' + literal(c.type);
    }

    QString condition(int depth = 0)
    {
        const ColumnDef& c = column(true);
        switch (pick(depth < 2 ? 12 : 9)) {
        case 0:
        case 1:
            return comparison();
        case 2: {
            QStringList list;
            for (size_t n = 1 + pick(3); n > 0; --n)
                list.append(literal(c.type));
            return QStringLiteral("%1 %2IN (%3)").arg(ref(c), chance(25) ? QStringLiteral("NOT ") : QString(), list.join(u", "));
        }
        case 3:
            return QStringLiteral("%1 %2BETWEEN %3 AND %4")
                .arg(ref(c), chance(20) ? QStringLiteral("NOT ") : QString(), literal(c.type), literal(c.type));
        case 4: {
            static const char* patterns[] = {"%''%", "50\\%%", "%--%", "/*%", "%\\_%", "王%", "a%", "%", "\\\\%", "x''4%"};
            const ColumnDef& text = columns()[chance(50) ? 2 : (chance(50) ? 4 : 6)];
            return QStringLiteral("%1 LIKE '%2' ESCAPE '\\'")
                .arg(ref(text), QString::fromUtf8(patterns[pickValue(std::size(patterns))]));
        }
        case 5:
            return QStringLiteral("%1 IS %2NULL").arg(ref(c), chance(50) ? QStringLiteral("NOT ") : QString());
        case 6:
            return QStringLiteral("CASE WHEN %1 THEN %2 WHEN %3 IS NULL THEN %4 ELSE %5 END = %6")
                .arg(comparison(), literal(Type::Text), ref(c), literal(Type::Text), literal(Type::Text), literal(Type::Text));
        case 7: {
            const ColumnDef& n = columns()[pick(2) ? 1 : 5];
            return QStringLiteral("%1 %2 %3 > %4").arg(ref(n), chance(50) ? QStringLiteral("+") : QStringLiteral("-"),
                                                      literal(Type::Integer), literal(Type::Integer));
        }
        case 8:
            return chance(50) ? QStringLiteral("%1 || %2 = %3").arg(ref(columns()[2]), literal(Type::Text), literal(Type::Text))
                              : QStringLiteral("%1 IS %2DISTINCT FROM %3")
                                    .arg(ref(c), chance(50) ? QStringLiteral("NOT ") : QString(), literal(c.type));
        case 9:
            return QStringLiteral("(%1 OR %2)").arg(condition(depth + 1), condition(depth + 1));
        case 10:
            return QStringLiteral("%1 IN (SELECT %2 FROM kw i WHERE %3)").arg(ref(c), ref(c, QStringLiteral("i")), [&] {
                const ColumnDef& inner = column(true);
                return ref(inner, QStringLiteral("i")) + QStringLiteral(" <> ") + literal(inner.type);
            }());
        default:
            return QStringLiteral("NOT (%1)").arg(condition(depth + 1));
        }
    }

    QString where()
    {
        QStringList conditions;
        for (size_t n = pick(4); n > 0; --n)
            conditions.append(condition());
        if (conditions.isEmpty())
            return {};
        return QStringLiteral(" WHERE ") + conditions.join(chance(70) ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }

    QString direction()
    {
        static const char* directions[] = {"", "", " ASC", " DESC", " DESC NULLS LAST", " NULLS FIRST"};
        return QString::fromUtf8(directions[pick(std::size(directions))]);
    }

    QString limit()
    {
        switch (pick(6)) {
        case 0:
            return QStringLiteral(" LIMIT %1").arg(pickValue(6));
        case 1:
            return QStringLiteral(" LIMIT %1 OFFSET %2").arg(pickValue(6)).arg(pickValue(4));
        case 2:
            return QStringLiteral(" LIMIT %1, %2").arg(pickValue(4)).arg(pickValue(6));
        default:
            return {};
        }
    }

    // Columns and an ordering by them that ends with the key: the rows'
    // order is the same from any plan.
    QString plain()
    {
        QStringList items;
        for (size_t n = 1 + pick(3); n > 0; --n) {
            const size_t c = pick(columns().size());
            items.append(chance(15) ? QStringLiteral("%1 + %2").arg(ref(columns()[1]), literal(Type::Integer)) : ref(columns()[c]));
        }
        if (chance(15))
            items.append(literal(Type::Text));
        if (chance(10))
            items.append(QStringLiteral("%1 IS DISTINCT FROM %2").arg(ref(columns()[1]), literal(Type::Integer)));
        QStringList order;
        for (size_t n = pick(3); n > 0; --n) {
            if (chance(50))
                order.append(QString::number(1 + pick(static_cast<size_t>(items.size()))) + direction());
            else
                order.append(ref(column()) + direction());
        }
        order.append(chance(50) ? QStringLiteral("k.id") : QStringLiteral("id DESC"));
        return QStringLiteral("SELECT %1 FROM kw k%2 ORDER BY %3%4").arg(items.join(u", "), where(), order.join(u", "), limit());
    }

    // Grouped by names and positions in any mixture, each group one row, and
    // ordered by every group column.
    QString grouped()
    {
        QStringList items;
        QStringList groups;
        QStringList order;
        std::vector<size_t> taken;
        for (size_t n = 1 + pick(3); n > 0; --n) {
            const size_t c = chance(40) ? 1 + pick(2) : pick(columns().size() - 1);  // offset or window; no blob
            if (std::find(taken.begin(), taken.end(), c) != taken.end())
                continue;
            taken.push_back(c);
            const ColumnDef& def = columns()[c];
            const QString name = ref(def);
            items.append(name);
            const QString position = QString::number(items.size());
            groups.append(chance(50) ? position : ref(def));
            order.append((chance(50) ? position : ref(def)) + direction());
        }
        // Names and positions in any order: a position after a name most of all.
        std::vector<size_t> places(static_cast<size_t>(groups.size()));
        std::iota(places.begin(), places.end(), 0);
        std::shuffle(places.begin(), places.end(), m_shape);
        QStringList shuffledGroups;
        for (size_t p : places)
            shuffledGroups.append(groups[static_cast<qsizetype>(p)]);
        items.append(QStringLiteral("count(*)"));
        items.append(QStringLiteral("sum(%1)").arg(ref(columns()[pick(2) ? 3 : 1])));
        const QString having = chance(40) ? QStringLiteral(" HAVING count(*) >= %1").arg(literal(Type::Integer)) : QString();
        return QStringLiteral("SELECT %1 FROM kw k%2 GROUP BY %3%4 ORDER BY %5%6")
            .arg(items.join(u", "), where(), shuffledGroups.join(u", "), having, order.join(u", "), limit());
    }

    QString compound()
    {
        const ColumnDef& c = column();
        static const char* operators[] = {"UNION", "UNION ALL", "EXCEPT", "INTERSECT"};
        return QStringLiteral("SELECT %1 FROM kw k%2 %3 SELECT %4 FROM kw k%5 ORDER BY 1%6")
            .arg(ref(c), where(), QString::fromUtf8(operators[pick(std::size(operators))]), ref(c), where(), direction());
    }

    // A select in FROM whose literals name its columns for the select around it.
    QString derived()
    {
        const ColumnDef& c = column();
        return QStringLiteral("SELECT * FROM (SELECT k.id, %1, %2, %3 AS v FROM kw k%4) s ORDER BY %5")
            .arg(ref(c), literal(Type::Text), literal(Type::Integer), where(), chance(50) ? QStringLiteral("1") : QStringLiteral("s.id"));
    }

    QString change()
    {
        m_alias = QStringLiteral("kw");
        switch (pick(3)) {
        case 0: {
            const ColumnDef& c = column(true);
            // The column set is named without the table's name.
            return QStringLiteral("UPDATE kw SET %1 = %2, offset = offset + %3%4")
                .arg(QString::fromUtf8(c.forms.front()), literal(c.type), literal(Type::Integer), where());
        }
        case 1:
            return QStringLiteral("DELETE FROM kw%1").arg(where());
        default:
            return QStringLiteral("INSERT INTO kw (id, offset, window, \"limit\", \"order\", \"group\", \"select\", rows, data, "
                                  "[key limit]) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                .arg(QString::number(100 + pickValue(1000)), literal(Type::Integer), literal(Type::Text), literal(Type::Decimal),
                     literal(Type::Text), literal(Type::Integer), literal(Type::Text), literal(Type::Integer), literal(Type::Blob))
                .arg(literal(Type::Integer));
        }
    }

    std::mt19937 m_shape;
    std::mt19937 m_value;
    QString m_alias;
};

// Each shape drawn twice with other values; each statement runs through the
// kept statements twice, the second after the other values were bound to the
// same kept statement, and reads, changes and fails as without them.
TEST_F(StatementCacheOnSqlite, generated_statements_over_keyword_columns_read_and_change_as_without_kept_statements)
{
    database.run(KeywordStatements::schema());
    auto outcome = [&](db::Connection& connection, const QString& sql, bool change) {
        if (!change) {
            db::Rowset rows;
            const std::string error = written(failureIfAny([&] { rows = connection.Query(sql); }));
            return error + " " + written(rows);
        }
        qint64 affected = -1;
        connection.Begin();
        const std::string error = written(failureIfAny([&] { affected = connection.Execute(sql); }));
        const std::string after = written(connection.Query(QStringLiteral("SELECT * FROM kw ORDER BY id")));
        connection.Rollback();
        return error + " " + std::to_string(affected) + " " + after;
    };
    int statements = 0;
    int failed = 0;
    int differing = 0;
    for (std::uint32_t shape = 1; shape <= 1500; ++shape) {
        KeywordStatements first(shape, shape * 2);
        KeywordStatements second(shape, shape * 2 + 1);
        const QString sql[2] = {first.next(), second.next()};
        std::string expected[2];
        for (int i = 0; i < 2; ++i) {
            expected[i] = outcome(*uncached, sql[i], KeywordStatements::isChange(sql[i]));
            failed += expected[i].rfind("ok ", 0) != 0;
            ++statements;
        }
        for (int i : {0, 1, 0, 1}) {
            const std::string got = outcome(*cached, sql[i], KeywordStatements::isChange(sql[i]));
            if (got != expected[i] && ++differing <= 20)
                ADD_FAILURE() << sql[i].toStdString() << "\n  kept:    " << got << "\n  without: " << expected[i];
        }
    }
    EXPECT_EQ(differing, 0);
    // Nearly all of them run: what SQLite refuses is no test of the cache.
    EXPECT_LT(failed, statements / 20);
    EXPECT_EQ(sqlite(*cached).CachedStatementCount(), db::SqliteConnection::kDefaultStatementCacheSize);
}

TEST_F(StatementCacheOnSqlite, a_changed_or_replaced_table_is_never_read_through_a_stale_statement)
{
    const QString select = QStringLiteral("SELECT * FROM lend_lst WHERE prop_no = 'P1'");
    EXPECT_EQ(cached->Query(select).columns.size(), 2u);

    // Changed by another session: this one's layer never hears of it.
    auto other = database.connect();
    other->Execute(QStringLiteral("ALTER TABLE lend_lst ADD note varchar(10)"));
    other->Execute(QStringLiteral("UPDATE lend_lst SET note = 'n1' WHERE prop_no = 'P1'"));
    db::Rowset rows = cached->Query(select);
    ASSERT_EQ(rows.columns.size(), 3u);
    EXPECT_EQ(rows.columns[2].name, QStringLiteral("NOTE"));
    EXPECT_EQ(rows.value(0, 2), Variant("n1"));

    other->Execute(QStringLiteral("DROP TABLE lend_lst"));
    EXPECT_EQ(failureIfAny([&] { cached->Query(select); })->oraNumber(), 942);
    // The same names, other types: the statement differs from the first only
    // in its value, and its columns are described anew.
    other->Execute(QStringLiteral("CREATE TABLE lend_lst (prop_no integer, cert_id_f integer, note integer)"));
    other->Execute(QStringLiteral("INSERT INTO lend_lst VALUES (5, 2, 7)"));
    const QString five = QStringLiteral("SELECT * FROM lend_lst WHERE prop_no = 5");
    rows = cached->Query(five);
    ASSERT_EQ(rows.rowCount, 1);
    // A new session of its own, which reads the schema as it is now.
    auto fresh = database.connect();
    sqlite(*fresh).SetStatementCacheSize(0);
    EXPECT_EQ(written(rows), written(fresh->Query(five)));
    EXPECT_EQ(rows.value(0, 2).toLong(), 7);
    EXPECT_EQ(rows.columns[1].name, QStringLiteral("CERT_ID_F"));
    EXPECT_EQ(rows.value(0, 1).kind(), Variant::Kind::Long);
    EXPECT_NE(rows.columns[2].typeCode, db::typecode::Text);

    // And by this session itself.
    cached->Execute(QStringLiteral("DROP TABLE lend_lst"));
    cached->Execute(QStringLiteral("CREATE TABLE lend_lst (prop_no varchar(20), shelf varchar(5))"));
    cached->Execute(QStringLiteral("INSERT INTO lend_lst VALUES ('5', 'S1')"));
    rows = cached->Query(QStringLiteral("SELECT * FROM lend_lst WHERE prop_no = 5"));
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 1), Variant("S1"));
}

// A statement without bound values goes to the server through libpq itself;
// one with them through the Qt driver. Both must read alike, value for value,
// column for column, failure for failure.
class DirectPathOnPostgres : public RoundTripsOnPostgres {};

TEST_F(DirectPathOnPostgres, a_statement_without_bound_values_reads_and_fails_as_the_driver_does)
{
    database.run({
        QStringLiteral("CREATE TABLE kinds (k varchar(5), v varchar(30), c char(6), t text, n numeric(12,2), w numeric, i integer, "
                       "s smallint, b bigint, r real, d double precision, f boolean, dt date, ts timestamp, tm time, "
                       "by bytea)"),
        QStringLiteral("INSERT INTO kinds VALUES ('a', 'Ann  ', 'ab', 'tail ', 12.5, 3.25, 7, -2, 9007199254740993, 1.5, "
                       "-0.125, true, '2026-12-13', '2026-12-13 01:02:03', '23:59:58', 'x')"),
        QStringLiteral("INSERT INTO kinds VALUES ('b', '王五𠀀', NULL, NULL, -4, NULL, 0, NULL, -5, NULL, 1e300, false, NULL, "
                       "NULL, NULL, NULL)"),
        QStringLiteral("INSERT INTO kinds (k, v, t) VALUES ('c', ' ', '')"),
    });
    const QStringList selects = {
        QStringLiteral("SELECT * FROM kinds WHERE k <> %1 ORDER BY k"),
        QStringLiteral("SELECT k, n * 2 AS twice, i + s, b::text, count(*) over () FROM kinds WHERE k <> %1 ORDER BY 1"),
        QStringLiteral("SELECT max(v) AS most, sum(n), avg(i), 'lit' || k, NULL FROM kinds WHERE k <> %1 GROUP BY k ORDER BY k"),
        QStringLiteral("SELECT dump(v, 16), dump(t) FROM kinds WHERE k <> %1 ORDER BY k"),
        QStringLiteral("SELECT k FROM kinds WHERE k = %1"),
        QStringLiteral("SELECT 1 / i FROM kinds WHERE k <> %1"),
        QStringLiteral("SELECT nosuch FROM kinds WHERE k <> %1"),
        QStringLiteral("SELECT to_number(v) FROM kinds WHERE k <> %1"),
    };
    for (const QString& select : selects) {
        SCOPED_TRACE(select.toStdString());
        for (bool inTransaction : {false, true}) {
            if (inTransaction)
                session->Begin();
            db::Rowset direct;
            db::Rowset driver;
            const auto directFailure = failureIfAny([&] { direct = session->Query(select.arg(QStringLiteral("'z'"))); });
            const auto driverFailure =
                failureIfAny([&] { driver = session->Query(select.arg(QStringLiteral(":z")), {{QStringLiteral("z"), Variant("z")}}); });
            EXPECT_EQ(written(directFailure), written(driverFailure)) << inTransaction;
            EXPECT_EQ(written(direct), written(driver)) << inTransaction;
            if (inTransaction)
                session->Commit();
        }
    }
    const auto changed = [&](const QString& statement) { return session->Execute(statement); };
    EXPECT_EQ(changed(QStringLiteral("UPDATE kinds SET i = i + 1 WHERE k IN ('a', 'b')")), 2);
    EXPECT_EQ(changed(QStringLiteral("DELETE FROM kinds WHERE k = 'none'")), 0);
    EXPECT_EQ(written(failureIfAny([&] { changed(QStringLiteral("INSERT INTO kinds (k) VALUES ('toolong')")); })),
              written(failureIfAny([&] {
                  session->Execute(QStringLiteral("INSERT INTO kinds (k) VALUES (:k)"), {{QStringLiteral("k"), Variant("toolong")}});
              })));
}

// Selects run again outside a transaction go through statements the server
// keeps prepared, their literals compared to a column as parameters: the
// same rows, types, names and failures as the select as written.
class PreparedSelectsOnPostgres : public RoundTripsOnPostgres {
protected:
    void SetUp() override
    {
        RoundTripsOnPostgres::SetUp();
        database.run({
            QStringLiteral("CREATE TABLE kinds (k varchar(5), v varchar(30), c char(6), t text, n numeric(12,2), i integer, "
                           "f boolean, dt date)"),
            QStringLiteral("INSERT INTO kinds VALUES ('a', 'Ann  ', 'ab', 'tail ', 12.5, 7, true, '2026-12-13')"),
            QStringLiteral("INSERT INTO kinds VALUES ('b', '王五𠀀', NULL, 'O''Neil', -4, 0, false, NULL)"),
            QStringLiteral("INSERT INTO kinds VALUES ('c', '\\', 'ab    ', '', NULL, NULL, NULL, NULL)"),
        });
        plain = database.connect();
        postgres(*plain).SetPreparedSelectCacheSize(0);
    }

    static db::PostgresConnection& postgres(db::Connection& connection)
    {
        return dynamic_cast<db::PostgresConnection&>(connection);
    }

    std::shared_ptr<db::Connection> plain;
};

TEST_F(PreparedSelectsOnPostgres, kept_selects_read_and_fail_as_the_selects_as_written)
{
    const QStringList selects = {
        QStringLiteral("SELECT * FROM kinds WHERE k = %1"),
        QStringLiteral("SELECT k, v FROM kinds WHERE v = %1 ORDER BY k"),
        QStringLiteral("SELECT k FROM kinds WHERE c = %1 ORDER BY k"),
        QStringLiteral("SELECT k, n FROM kinds WHERE i = %1"),
        QStringLiteral("SELECT k FROM kinds WHERE n = %1 OR t = %1"),
        QStringLiteral("SELECT k FROM kinds WHERE dt = %1"),
        QStringLiteral("SELECT k FROM kinds WHERE (f = %1)"),
        QStringLiteral("SELECT k, nosuch FROM kinds WHERE k = %1"),
        QStringLiteral("SELECT a.k, b.v FROM kinds a JOIN kinds b ON b.k = %1 WHERE a.k = %1 ORDER BY 1"),
        QStringLiteral("SELECT k FROM kinds WHERE k = %1 || 'x'"),
        QStringLiteral("SELECT k = %1, count(*) OVER () FROM kinds WHERE t = %1 ORDER BY k"),
        QStringLiteral("SELECT k FROM kinds WHERE v = %1 ORDER BY k DESC"),
    };
    const QStringList values = {QStringLiteral("'a'"),   QStringLiteral("'Ann  '"),      QStringLiteral("'ab'"),
                                QStringLiteral("'7'"),   QStringLiteral("'abc'"),        QStringLiteral("'O''Neil'"),
                                QStringLiteral("'王五𠀀'"), QStringLiteral("'\\'"),         QStringLiteral("'2026-12-13'"),
                                QStringLiteral("'t'"),   QStringLiteral("'12.50'"),      QStringLiteral("'tail '")};
    for (const QString& select : selects) {
        for (int run = 0; run < 3; ++run) {  // seen, prepared, kept
            for (const QString& value : values) {
                const QString sql = select.arg(value);
                db::Rowset expected;
                db::Rowset got;
                const std::string expectedError = written(failureIfAny([&] { expected = plain->Query(sql); }));
                EXPECT_EQ(written(failureIfAny([&] { got = session->Query(sql); })), expectedError) << sql.toStdString();
                EXPECT_EQ(written(got), written(expected)) << sql.toStdString();
            }
        }
    }
    // Every select but the ones with a function call or an unknown column,
    // whatever value failed in them.
    EXPECT_GE(postgres(*session).PreparedSelectCount(), 8);
    EXPECT_EQ(postgres(*plain).PreparedSelectCount(), 0);
    const qint64 onServer = count(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'vorlex_select_%'"));
    EXPECT_GE(onServer, postgres(*session).PreparedSelectCount());
    EXPECT_LT(onServer, postgres(*session).PreparedSelectCount() + db::PostgresConnection::kFreedTogether);
}

TEST_F(PreparedSelectsOnPostgres, a_kept_select_costs_one_round_trip_and_their_number_stays_bounded)
{
    const QString select = QStringLiteral("SELECT v FROM kinds WHERE k = '%1'");
    session->Query(select.arg(QLatin1String("a")));
    session->Query(select.arg(QLatin1String("b")));
    db::Rowset rows;
    EXPECT_EQ(roundTrips([&] { rows = session->Query(select.arg(QLatin1String("b"))); }), 1);
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 0), Variant("王五𠀀"));
    EXPECT_EQ(rows.columns.at(0).name, QStringLiteral("V"));

    const int bound = db::PostgresConnection::kDefaultPreparedSelectCount;
    for (int i = 0; i < 2 * bound; ++i) {
        for (int run = 0; run < 2; ++run)
            session->Query(QStringLiteral("SELECT v AS v%1 FROM kinds WHERE k = '%2'").arg(i).arg(run));
    }
    EXPECT_EQ(postgres(*session).PreparedSelectCount(), bound);
    const qint64 onServer = count(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'vorlex_select_%'"));
    EXPECT_GE(onServer, bound);
    EXPECT_LT(onServer, bound + db::PostgresConnection::kFreedTogether);
    // Inside a transaction every select runs as written, with its savepoint.
    postgres(*session).SetPreparedSelectCacheSize(bound);
    session->Begin();
    for (int run = 0; run < 3; ++run)
        session->Query(select.arg(QLatin1String("a")));
    EXPECT_EQ(postgres(*session).PreparedSelectCount(), 0);
    session->Commit();
}

TEST_F(PreparedSelectsOnPostgres, a_table_changed_under_a_kept_select_reads_as_it_now_is)
{
    const QString select = QStringLiteral("SELECT * FROM kinds WHERE k = 'a'");
    for (int run = 0; run < 3; ++run)
        session->Query(select);
    ASSERT_EQ(postgres(*session).PreparedSelectCount(), 1);
    // Changed by another session: this one's layer never hears of it.
    plain->Execute(QStringLiteral("ALTER TABLE kinds ADD COLUMN extra varchar(3) DEFAULT 'x'"));
    plain->Execute(QStringLiteral("ALTER TABLE kinds ALTER COLUMN i TYPE varchar(9)"));
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(written(session->Query(select)), written(plain->Query(select))) << run;
    plain->Execute(QStringLiteral("DROP TABLE kinds"));
    EXPECT_EQ(written(failureIfAny([&] { session->Query(select); })), written(failureIfAny([&] { plain->Query(select); })));
}

// A read by a key keeps the plan the server made once for any value; every
// other kept select is planned for its values at each run, and the session
// stays so whatever a read by a key met on its way.
TEST_F(PreparedSelectsOnPostgres, a_read_by_key_keeps_one_plan_and_every_other_select_is_planned_for_its_values)
{
    const QString byKey = QStringLiteral("SELECT v FROM kinds WHERE k = '%1'");
    const QString byValue = QStringLiteral("SELECT k FROM kinds WHERE v = '%1' ORDER BY k");
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z"),
                              QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (const QString& key : keys) {
        EXPECT_EQ(written(session->QueryByKey(byKey.arg(key))), written(plain->Query(byKey.arg(key)))) << key.toStdString();
        EXPECT_EQ(written(session->Query(byValue.arg(key))), written(plain->Query(byValue.arg(key)))) << key.toStdString();
    }
    // The first run of each goes as written; every later one through the kept statement.
    const auto plans = [&](const QString& kept) {
        const db::Rowset rows = session->Query(
            QStringLiteral("SELECT generic_plans, custom_plans FROM pg_prepared_statements WHERE statement = :kept"),
            {{QStringLiteral("kept"), Variant(kept)}});
        EXPECT_EQ(rows.rowCount, 1) << kept.toStdString();
        return std::make_pair(rows.value(0, 0).toLong(), rows.value(0, 1).toLong());
    };
    const qint64 kept = keys.size() - 1;
    EXPECT_EQ(plans(QStringLiteral("SELECT v FROM kinds WHERE k = $1")), std::make_pair(kept, qint64(0)));
    EXPECT_EQ(plans(QStringLiteral("SELECT k FROM kinds WHERE v = $1 ORDER BY k")), std::make_pair(qint64(0), kept));

    // A read by a key whose value the column refuses fails as the select as
    // written; one whose table went away as well. Neither leaves the session
    // keeping plans for the selects after it.
    const QString numbered = QStringLiteral("SELECT k FROM kinds WHERE i = '%1'");
    for (const char* value : {"7", "0", "x7", "7"}) {
        const QString sql = numbered.arg(QLatin1String(value));
        EXPECT_EQ(written(failureIfAny([&] { session->QueryByKey(sql); })), written(failureIfAny([&] { plain->Query(sql); })))
            << value;
    }
    const auto setting = [&] {
        return session->Query(QStringLiteral("SELECT current_setting('plan_cache_mode')")).value(0, 0).toText();
    };
    EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
    for (int run = 0; run < 2; ++run)
        session->Query(byValue.arg(QLatin1String("Ann  ")));
    EXPECT_EQ(plans(QStringLiteral("SELECT k FROM kinds WHERE v = $1 ORDER BY k")), std::make_pair(qint64(0), kept + 2));
    plain->Execute(QStringLiteral("DROP TABLE kinds"));
    EXPECT_EQ(written(failureIfAny([&] { session->QueryByKey(byKey.arg(QLatin1String("a"))); })),
              written(failureIfAny([&] { plain->Query(byKey.arg(QLatin1String("a"))); })));
    EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
}

// Inside a transaction a read by a key goes through its kept statement too,
// in one message with its savepoint: one plan for every value, the rows of
// the select as written, a lock taken as the select takes it, and the
// session planning every other select for its values afterwards.
TEST_F(PreparedSelectsOnPostgres, reads_by_key_in_a_transaction_keep_one_plan_and_read_as_the_selects_as_written)
{
    const QString locking = QStringLiteral("SELECT v, n FROM kinds WHERE k = '%1' FOR UPDATE");
    const QString asRead = QStringLiteral("SELECT v, n FROM kinds WHERE k = '%1'");
    const auto setting = [&] {
        return session->Query(QStringLiteral("SELECT current_setting('plan_cache_mode')")).value(0, 0).toText();
    };
    const auto plans = [&](const QString& kept) {
        const db::Rowset rows = session->Query(
            QStringLiteral("SELECT generic_plans, custom_plans FROM pg_prepared_statements WHERE statement = :kept"),
            {{QStringLiteral("kept"), Variant(kept)}});
        return rows.rowCount == 1 ? std::make_pair(rows.value(0, 0).toLong(), rows.value(0, 1).toLong())
                                  : std::make_pair(qint64(-1), qint64(-1));
    };
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("c"),
                              QStringLiteral("a")};
    session->Begin();
    for (const QString& key : keys) {
        db::Rowset rows;
        EXPECT_EQ(roundTrips([&] { rows = session->QueryByKey(locking.arg(key)); }), 1) << key.toStdString();
        EXPECT_EQ(written(rows), written(plain->Query(asRead.arg(key)))) << key.toStdString();
        EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
    }
    const qint64 kept = keys.size() - 1;
    EXPECT_EQ(plans(QStringLiteral("SELECT v, n FROM kinds WHERE k = $1 FOR UPDATE")), std::make_pair(kept, qint64(0)));
    // The rows it read stay locked to the transaction's end.
    const QString noWait = locking.arg(QLatin1String("b")) + QStringLiteral(" NOWAIT");
    const std::optional<DbError> held = failureIfAny([&] { plain->Query(noWait); });
    ASSERT_TRUE(held);
    EXPECT_EQ(held->oraNumber(), 54);
    session->Commit();
    EXPECT_FALSE(failureIfAny([&] { plain->Query(noWait); }));

    // Statements run in turn: reads by a key, literal and bound, with a
    // write between them; the second time through their kept statements,
    // still in one message.
    const auto inTurn = [](const char* bound) {
        return std::vector<db::StatementInTurn>{
            {QStringLiteral("SELECT k, t FROM kinds WHERE c = 'ab' ORDER BY k"), {}, true, {}, 0, true},
            {QStringLiteral("UPDATE kinds SET i = i + 1 WHERE k = 'a'"), {}, false, {}, 0},
            {QStringLiteral("SELECT k, n FROM kinds WHERE i = :i ORDER BY k"), {{QStringLiteral("i"), Variant(bound)}}, true, {}, 0,
             true},
        };
    };
    session->Begin();
    std::vector<db::StatementInTurn> first = inTurn("8");
    session->RunInTurn(first);
    std::vector<db::StatementInTurn> second = inTurn("9");
    EXPECT_EQ(roundTrips([&] { session->RunInTurn(second); }), 1);
    for (const auto* run : {&first, &second}) {
        EXPECT_EQ(written((*run)[0].rows),
                  written(plain->Query(QStringLiteral("SELECT k, t FROM kinds WHERE c = 'ab' ORDER BY k"))));
        EXPECT_EQ((*run)[1].affected, 1);
        ASSERT_EQ((*run)[2].rows.rowCount, 1);
        EXPECT_EQ((*run)[2].rows.value(0, 0), Variant("a"));
    }
    EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
    session->Rollback();
    EXPECT_EQ(plans(QStringLiteral("SELECT k, t FROM kinds WHERE c = $1 ORDER BY k")), std::make_pair(qint64(1), qint64(0)));
    EXPECT_EQ(plans(QStringLiteral("SELECT k, n FROM kinds WHERE i = $1 ORDER BY k")), std::make_pair(qint64(1), qint64(0)));
    EXPECT_EQ(count(QStringLiteral("SELECT i FROM kinds WHERE k = 'a'")), 7);
}

// What a kept statement cannot serve in a transaction is run as written in
// the statement's own savepoint, and the transaction goes on: a select the
// server will not prepare (here, under a name some other statement of the
// session holds), a table changed since it was prepared (in a transaction
// that was rolled back, which keeps the statement), a value the column
// refuses (the select's own failure, as written).
TEST_F(PreparedSelectsOnPostgres, a_read_by_key_its_kept_statement_cannot_serve_in_a_transaction_runs_as_written_there)
{
    const QString refused = QStringLiteral("SELECT k FROM kinds WHERE t = 'O''Neil'");
    const QString whole = QStringLiteral("SELECT * FROM kinds WHERE k = 'a'");
    const auto inTurn = [&](const char* prop) {
        return std::vector<db::StatementInTurn>{
            {QStringLiteral("INSERT INTO lend_lst VALUES ('%1', 'R2')").arg(QLatin1String(prop)), {}, false, {}, 0},
            {refused, {}, true, {}, 0, true},
            {whole, {}, true, {}, 0, true},
            {QStringLiteral("UPDATE reader SET visits = visits + 1 WHERE cert_id = 'R2'"), {}, false, {}, 0},
        };
    };
    const auto setting = [&] {
        return session->Query(QStringLiteral("SELECT current_setting('plan_cache_mode')")).value(0, 0).toText();
    };
    const auto check = [&](const std::vector<db::StatementInTurn>& run) {
        EXPECT_EQ(run[0].affected, 1);
        EXPECT_EQ(written(run[1].rows), written(plain->Query(refused)));
        EXPECT_EQ(written(run[2].rows), written(plain->Query(whole)));
        EXPECT_EQ(run[3].affected, 1);
        EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
    };

    // The first statement this session prepares takes the first name.
    PQclear(PQexec(connectionOf(*session), "PREPARE vorlex_select_1 AS SELECT 1"));
    session->Begin();
    std::vector<db::StatementInTurn> seen = inTurn("P10");
    session->RunInTurn(seen);
    check(seen);
    std::vector<db::StatementInTurn> refusedOnce = inTurn("P11");
    qsizetype failed = -1;
    EXPECT_EQ(roundTrips([&] { session->RunInTurn(refusedOnce, &failed); }), 3)
        << "the statements up to the refused preparation, the rollback to its savepoint, the rest";
    EXPECT_EQ(failed, -1);
    check(refusedOnce);
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement = 'SELECT * FROM kinds "
                                   "WHERE k = $1'")),
              1);

    plain->Execute(QStringLiteral("ALTER TABLE kinds ADD COLUMN extra varchar(3) DEFAULT 'x'"));
    session->Begin();
    std::vector<db::StatementInTurn> changed = inTurn("P12");
    EXPECT_EQ(roundTrips([&] { session->RunInTurn(changed, &failed); }), 3);
    EXPECT_EQ(failed, -1);
    check(changed);
    ASSERT_EQ(changed[2].rows.columns.size(), 9u);

    // A value the column refuses fails as the select as written does, alone
    // and in turn, and the transaction goes on.
    const QString numbered = QStringLiteral("SELECT k FROM kinds WHERE i = '%1'");
    for (const char* value : {"7", "0", "x7"}) {
        const QString sql = numbered.arg(QLatin1String(value));
        EXPECT_EQ(written(failureIfAny([&] { session->QueryByKey(sql); })), written(failureIfAny([&] { plain->Query(sql); })))
            << value;
    }
    std::vector<db::StatementInTurn> refusedValue = {
        {numbered.arg(QLatin1String("x8")), {}, true, {}, 0, true},
        {QStringLiteral("INSERT INTO lend_lst VALUES ('P13', 'R2')"), {}, false, {}, 0},
    };
    const std::optional<DbError> error = failureIfAny([&] { session->RunInTurn(refusedValue, &failed); });
    EXPECT_EQ(written(error), written(failureIfAny([&] { plain->Query(numbered.arg(QLatin1String("x8"))); })));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(setting(), QStringLiteral("force_custom_plan"));
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lend_lst WHERE prop_no IN ('P10', 'P11', 'P12', 'P13')")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT visits FROM reader WHERE cert_id = 'R2'")), -1);
}

// A read by a key gives what the select gives through Query, row for row
// and failure for failure, outside and inside a transaction.
class ReadsByKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.run(kRoundTripSchema);
        session = database.connect();
        other = database.connect();
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
    std::shared_ptr<db::Connection> other;
};

TEST_F(ReadsByKey, read_and_fail_as_the_same_selects_through_query)
{
    const QStringList selects = {
        QStringLiteral("SELECT * FROM reader WHERE cert_id = %1"),
        QStringLiteral("SELECT r.name, l.prop_no FROM lend_lst l LEFT JOIN reader r ON r.cert_id = l.cert_id_f "
                       "WHERE l.cert_id_f = %1 ORDER BY l.prop_no"),
        QStringLiteral("SELECT debt, visits FROM reader WHERE visits = %1"),
        QStringLiteral("SELECT nosuch FROM reader WHERE cert_id = %1"),
        QStringLiteral("SELECT name FROM reader WHERE cert_id = :id"),
    };
    const QStringList values = {QStringLiteral("'R1'"), QStringLiteral("'R3'"), QStringLiteral("'3'"),
                                QStringLiteral("'x'"), QStringLiteral("'王五'")};
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            session->Begin();
        for (const QString& select : selects) {
            for (int run = 0; run < 3; ++run) {  // seen, prepared, kept
                for (const QString& value : values) {
                    const QString sql = select.arg(value);
                    const db::BindList binds = {{QStringLiteral("id"), Variant(value.mid(1, value.size() - 2))}};
                    db::Rowset expected;
                    db::Rowset got;
                    const std::string expectedError = written(failureIfAny([&] { expected = other->Query(sql, binds); }));
                    EXPECT_EQ(written(failureIfAny([&] { got = session->QueryByKey(sql, binds); })), expectedError)
                        << sql.toStdString() << inTransaction;
                    EXPECT_EQ(written(got), written(expected)) << sql.toStdString() << inTransaction;
                }
            }
        }
        if (inTransaction)
            session->Commit();
    }
}

// A caller that decodes every hexadecimal dump it selects gets the text the
// dump stands for, undumped: what decoding the dump gives, on both backends.
class HexDumpsUndone : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.run({
            QStringLiteral("CREATE TABLE piece (id varchar(5), body varchar(4000), n numeric(5))"),
            QStringLiteral("INSERT INTO piece VALUES ('1', '  blanks around  ', 1)"),
            QStringLiteral("INSERT INTO piece VALUES ('2', '王五𠀀 ', 2)"),
            QStringLiteral("INSERT INTO piece VALUES ('3', NULL, NULL)"),
        });
        session = database.connect();
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

TEST_F(HexDumpsUndone, give_the_text_each_dump_stands_for_and_fail_as_the_dump_fails)
{
    const QString sql = QStringLiteral("SELECT id, dump(body, 16), dump(substr(body, 2, 3), 1016), dump(body), body FROM piece ORDER BY id");
    const db::Rowset dumped = session->Query(sql);
    const db::Rowset undone = session->QueryHexDumpsUndone(sql);
    ASSERT_EQ(undone.rowCount, 3);
    ASSERT_EQ(undone.columns.size(), 5u);
    const bool marks[] = {false, true, true, false, false};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(undone.columns[static_cast<size_t>(c)].dumpUndone, marks[c]) << c;
        EXPECT_EQ(undone.columns[static_cast<size_t>(c)].name, dumped.columns[static_cast<size_t>(c)].name) << c;
        EXPECT_EQ(undone.columns[static_cast<size_t>(c)].typeCode, dumped.columns[static_cast<size_t>(c)].typeCode) << c;
    }
    for (qsizetype r = 0; r < 3; ++r) {
        EXPECT_EQ(undone.value(r, 1), dumped.value(r, 4)) << r;
        EXPECT_EQ(undone.value(r, 3), dumped.value(r, 3)) << "a decimal dump stays a dump";
    }
    EXPECT_EQ(undone.value(0, 2), Variant(" bl"));
    EXPECT_EQ(undone.value(1, 2), Variant("五𠀀 "));
    EXPECT_TRUE(undone.value(2, 2).isNull());
    // A number is no text to dump, undone or not; and a later plain query dumps again.
    const QString numbers = QStringLiteral("SELECT dump(n, 16) FROM piece WHERE n IS NOT NULL");
    EXPECT_EQ(written(failureIfAny([&] { session->QueryHexDumpsUndone(numbers); })), written(failureIfAny([&] { session->Query(numbers); })));
    EXPECT_TRUE(session->Query(sql).value(0, 1).toText().startsWith(QLatin1String("Typ=1 Len=34: ")));
}

}  // namespace
