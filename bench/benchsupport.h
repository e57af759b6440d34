#pragma once

// What the benchmarks share: the backends to measure and the bare Qt driver
// connection each is compared with.

#include "bench/timing.h"
#include "platform/db/dsn.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Steps through an executed bare query's rows and touches every value, as the
// layer's fill reads them; the number of rows, and in touched the values that
// were not NULL (so that no reading is optimised away).
inline qsizetype ReadAllRows(QSqlQuery& query, qsizetype& touched)
{
    const int columns = query.record().count();
    qsizetype rows = 0;
    touched = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            touched += query.value(i).isNull() ? 0 : 1;
        ++rows;
    }
    return rows;
}

struct Target {
    QString label;
    QString dsn;
    QString user;
    QString password;
    QString sqlitePath;  // the SQLite file, for the C library floor
};

// SQLite in `folder`, and PostgreSQL when VORLEX_TEST_PG_* name a server
// (scripts/bench starts one); `backend` is sqlite, postgresql or both.
// `schema` keeps a benchmark's PostgreSQL tables apart; empty for the default.
inline std::vector<Target> Targets(const QString& backend, const QString& folder, const QString& sqliteFile,
                                   const QString& schema = QString())
{
    std::vector<Target> targets;
    if (backend != QLatin1String("postgresql")) {
        const QString path = QDir(folder).filePath(sqliteFile);
        targets.push_back({QStringLiteral("sqlite"), QStringLiteral("sqlite:") + path, {}, {}, path});
    }
    if (backend != QLatin1String("sqlite")) {
        if (qEnvironmentVariableIsEmpty("VORLEX_TEST_PG_PORT")) {
            std::printf("postgresql: skipped (no server; run scripts/bench)\n");
        } else {
            QString dsn = QStringLiteral("postgresql://%1:%2/%3")
                              .arg(qEnvironmentVariable("VORLEX_TEST_PG_HOST"), qEnvironmentVariable("VORLEX_TEST_PG_PORT"),
                                   qEnvironmentVariable("VORLEX_TEST_PG_DATABASE"));
            if (!schema.isEmpty())
                dsn += QStringLiteral("?schema=") + schema;
            targets.push_back({QStringLiteral("postgresql"), dsn, qEnvironmentVariable("VORLEX_TEST_PG_USER"),
                               qEnvironmentVariable("VORLEX_TEST_PG_PASSWORD"), {}});
        }
    }
    return targets;
}

// The bare driver on the target's database, under the connection name given
// ("bare" unless a caller opens several, one per thread); the caller removes
// it with CloseBareDatabase.
inline QSqlDatabase OpenBareDatabase(const Target& target, const QString& name = QStringLiteral("bare"))
{
    const db::Dsn dsn = db::Dsn::Parse(target.dsn, QString());
    const bool sqlite = dsn.backend == db::Backend::Sqlite;
    QSqlDatabase database = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
    if (sqlite) {
        database.setDatabaseName(dsn.path);
    } else {
        database.setHostName(dsn.host);
        database.setPort(dsn.port);
        database.setDatabaseName(dsn.database);
        database.setUserName(target.user);
        database.setPassword(target.password);
        if (!dsn.schema.isEmpty())
            database.setConnectOptions(QStringLiteral("options='-c search_path=%1'").arg(dsn.schema));
    }
    if (!database.open())
        qFatal("bare driver: %s", qPrintable(database.lastError().text()));
    return database;
}

// The first row of a select through the bare driver, its values as text;
// empty when it gives none. A failure ends the benchmark.
inline QStringList BareRow(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    if (!query.exec(sql))
        qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    QStringList row;
    if (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i).toString());
    }
    return row;
}

// The first column of every row of a select through the bare driver, as
// text. A failure ends the benchmark.
inline QStringList BareColumn(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// A reader the reader window can show (of a type and a lending grade the
// library has), whose type and grade a benchmark's own reader copies: the
// first by number; empty when the library has none.
inline QStringList ModelReader(QSqlDatabase& database)
{
    return BareRow(database, QStringLiteral("SELECT reader.cert_id FROM reader, reader_type, lend_grd "
                                            "WHERE reader_type.redr_type_code = reader.redr_type_code "
                                            "AND lend_grd.lend_grd = reader.lend_grd ORDER BY reader.cert_id"));
}

// Runs a statement through the bare driver and reads all its rows, every
// value touched, as a window's statement is timed against (the count); a
// failure ends the benchmark.
inline qsizetype BareRun(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    qsizetype touched = 0;
    return ReadAllRows(query, touched);
}

inline void CloseBareDatabase(QSqlDatabase& database)
{
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

}  // namespace bench
