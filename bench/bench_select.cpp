// Times a select of many rows of mixed text and number columns into the
// result layout, against the same rows iterated through the bare Qt SQL
// driver the layer runs on, and through the C library under that driver. One
// line per backend and way of reading: the median, 90th percentile and best
// run, and the ratio of the layer's median to that way's. The layer's
// target is 1.5 times the Qt driver, on the medians.
//
// bench_select [--rows N] [--backend sqlite|postgresql|both]
// PostgreSQL is measured when VORLEX_TEST_PG_* name a server (scripts/bench).

#include "bench/benchsupport.h"
#include "core/libdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

// Names the seven columns fill creates; each of the three ways of reading runs this same text, so
// their row and byte checks describe the same result.
const char* kQuery = "SELECT id, cert_id, name, title, debt, due_date, qty FROM bench_rows";

using bench::Target;

using bench::Measure;
using bench::Timing;

// Opens its own db::Connection with createIfMissing set. It drops bench_rows, ignoring the DbError
// thrown when the table is absent, then recreates and fills it.
void fill(const Target& target, int rows)
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(target.dsn, QString());
    options.user = target.user;
    options.password = target.password;
    options.createIfMissing = true;
    auto session = db::Connection::Open(options);
    try {
        session->Execute(QStringLiteral("DROP TABLE bench_rows"));
    } catch (const db::DbError&) {
    }
    session->Execute(QStringLiteral(
        "CREATE TABLE bench_rows (id numeric(9), cert_id varchar(20), name varchar(40), title varchar(200), "
        "debt numeric(12,2), due_date varchar(10), qty numeric(4))"));
    // A recursive counter yields rows 1 to N; qty is i minus its hundreds, so i = 250 gives 250 -
    // 200 = 50, and debt is i / 4, so text and numbers differ on every row.
    session->Execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO bench_rows SELECT i, 'R' || i, '读者' || i, 'A title of some length for item ' || i, "
        "i * 0.25, '2026-12-01', i - (i / 100) * 100 FROM n")
                         .arg(rows));
}

// Times LIB_DB_Select into a fresh SelectResult over the global connection made in main; a failure
// or a wrong row count stops the program, so a short read is never reported as a timing.
Timing layer(int runs, qsizetype expected)
{
    return Measure(runs, [&] {
        SelectResult result;
        if (LIB_DB_Select(QString::fromLatin1(kQuery), result, 0) != 0 || result.RowCount() != expected)
            qFatal("layer select failed: %s", qPrintable(LastError.gstrErrDesc));
    });
}

Timing qtDriver(const Target& target, int runs, qsizetype expected)
{
    const bool sqlite = target.dsn.startsWith(QLatin1String("sqlite:"));
    QSqlDatabase database = bench::OpenBareDatabase(target);
    Timing timing;
    {
        QSqlQuery query(database);
        // The same modes the layer uses: stepping SQLite, whole results from the server.
        query.setForwardOnly(sqlite);
        // Numeric columns come back as doubles rather than as strings.
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        timing = Measure(runs, [&] {
            if (!query.exec(QString::fromLatin1(kQuery)))
                qFatal("bare driver: %s", qPrintable(query.lastError().text()));
            qsizetype touched = 0;
            // ReadAllRows reports through touched how much it read; zero fails the run, so rows
            // that were counted but never read do not pass.
            const qsizetype rows = bench::ReadAllRows(query, touched);
            if (rows != expected || touched == 0)
                qFatal("bare driver read %lld rows", static_cast<long long>(rows));
        });
    }
    bench::CloseBareDatabase(database);
    return timing;
}

Timing cLibrary(const Target& target, int runs, qsizetype expected)
{
    // A target with a SQLite path is read read-only through sqlite3 directly; any other target
    // goes through libpq.
    if (!target.sqlitePath.isEmpty()) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(target.sqlitePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const Timing timing = Measure(runs, [&] {
            sqlite3_stmt* statement = nullptr;
            // The statement is prepared inside each run, so preparing it counts in the timing,
            // just as the query's exec counts in the Qt driver's.
            sqlite3_prepare_v2(db, kQuery, -1, &statement, nullptr);
            qsizetype rows = 0;
            size_t bytes = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // Summing each column's byte count makes every value be fetched; a total of zero
                // fails the run.
                for (int i = 0; i < sqlite3_column_count(statement); ++i)
                    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, i));
                ++rows;
            }
            sqlite3_finalize(statement);
            if (rows != expected || bytes == 0)
                qFatal("sqlite3 read %lld rows", static_cast<long long>(rows));
        });
        sqlite3_close(db);
        return timing;
    }
    const db::Dsn dsn = db::Dsn::Parse(target.dsn, QString());
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(dsn.host).arg(dsn.port).arg(dsn.database, target.user, target.password)
                                    .toUtf8();
    PGconn* connection = PQconnectdb(conninfo.constData());
    const Timing timing = Measure(runs, [&] {
        // PQexec returns the whole result before any row is read, and rows are then counted from
        // it.
        PGresult* result = PQexec(connection, kQuery);
        size_t bytes = 0;
        const int rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < PQnfields(result); ++i)
                bytes += static_cast<size_t>(PQgetlength(result, r, i));
        }
        PQclear(result);
        if (rows != expected || bytes == 0)
            qFatal("libpq read %d rows", rows);
    });
    PQfinish(connection);
    return timing;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 100000;
    QString backend = QStringLiteral("both");
    const QStringList arguments = app.arguments();
    // The bound i + 1 < size keeps a value after each flag, so a trailing flag on its own is
    // ignored; a --rows value that is not a number becomes 0.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--rows"))
            rows = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--backend"))
            backend = arguments[i + 1];
    }

    QTemporaryDir folder;
    const std::vector<Target> targets = bench::Targets(backend, folder.path(), QStringLiteral("bench.db"));

    std::printf("select of %d rows x 7 columns into the result layout (7 runs each; the target, the layer within 1.5 "
                "times the Qt driver, judged on the medians)\n",
                rows);
    for (const Target& target : targets) {
        fill(target, rows);
        // LIB_DB_Connect reads these globals, so they are set for each target before it connects.
        gstrDbName = target.dsn;
        gstrDbUser = target.user;
        gstrDbPassword = target.password;
        if (LIB_DB_Connect() != 0)
            qFatal("connect: %s", qPrintable(LastError.gstrErrDesc));
        // All three ways are timed over seven runs, in the same order for every target.
        const Timing layerTiming = layer(7, rows);
        const Timing driverTiming = qtDriver(target, 7, rows);
        const Timing cTiming = cLibrary(target, 7, rows);
        std::printf("%-10s %-10s %s\n", qPrintable(target.label), "layer", qPrintable(bench::TimingText(layerTiming)));
        // The check uses medians and allows equality: a layer median of 30 ms against a driver
        // median of 20 ms, 1.5 times 20, prints ok.
        std::printf("%-10s %-10s %s | layer/this %5.2f | 1.5x %s\n", "", "Qt driver", qPrintable(bench::TimingText(driverTiming)),
                    layerTiming.median / driverTiming.median,
                    layerTiming.median <= 1.5 * driverTiming.median ? "ok" : "SLOW");
        std::printf("%-10s %-10s %s | layer/this %5.2f\n", "", "C library", qPrintable(bench::TimingText(cTiming)),
                    layerTiming.median / cTiming.median);
        std::fflush(stdout);
        // Both globals are reset at the end of each target, before the next target's
        // LIB_DB_Connect.
        gOraDatabase.reset();
        gOraSession.reset();
    }
    return 0;
}
