#include "platform/db/postgresconnection.h"

#include "platform/db/oraclefunctions.h"
#include "platform/db/selectlist.h"
#include "platform/db/servernotice.h"
#include "platform/db/sqltext.h"
#include "platform/db/typemap.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>
#include <QDateTime>
#include <QTime>

#include <algorithm>

#include <cmath>
#include <cstdlib>

namespace db {

namespace {

// Type identifiers of the server's built-in types.
enum : int {
    BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    TextOid = 25, OidOid = 26, Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700,
};

QString diagnostic(PGresult* result, int field)
{
    if (!result)
        return {};
    return QString::fromUtf8(PQresultErrorField(result, field));
}

QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// The session settings the layer's text depends on, asked for in the
// connection request itself: they then hold before the driver's first
// statement (the driver decides there whether to escape backslashes in bound
// values), and they outrank whatever the database, the role or the
// workstation's PGOPTIONS would set. A backslash in a literal is a backslash,
// and \' is refused even in the E'' strings the layer never writes.
constexpr char kHeldSettings[] =
    "client_encoding=UTF8;options='-c standard_conforming_strings=on -c backslash_quote=off -c datestyle=ISO,YMD'";

struct HeldSetting {
    const char* name;
    const char* value;  // what SHOW gives; the date style by its first word
};
constexpr HeldSetting kHeldValues[] = {
    {"standard_conforming_strings", "on"},
    {"backslash_quote", "off"},
    {"client_encoding", "UTF8"},
    {"DateStyle", "ISO"},
};

}  // namespace

// The results of one message, freed together.
struct PostgresConnection::Results {
    std::vector<PGresult*> list;
    Results() = default;
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results()
    {
        for (PGresult* result : list)
            PQclear(result);
    }
};

namespace {

// How the session plans a cursor (configureSession).
constexpr const char* kCursorsForAllRows = "SET cursor_tuple_fraction = 1";

void forwardNotice(void*, const char* message)
{
    ReportServerNotice(QString::fromUtf8(message).trimmed());
}

// The server's words for a connection it lost, without the driver's empty
// "()" where a state code would stand.
QString lostConnectionDetail(PGconn* connection, const QSqlError& error)
{
    QString text = connection ? QString::fromUtf8(PQerrorMessage(connection)) : error.databaseText();
    text = text.simplified();
    if (text.endsWith(QLatin1String("()")))
        text = text.chopped(2).trimmed();
    return text;
}

}  // namespace

PostgresConnection::PostgresConnection(const ConnectOptions& options) : Connection(options, QStringLiteral("QPSQL")) {}

PostgresConnection::~PostgresConnection()
{
    // Before the driver closes the socket it watches.
    m_wait.reset();
}

void PostgresConnection::sessionCursorPlans() noexcept
{
    try {
        runNative(QString::fromLatin1(kCursorsForAllRows));
    } catch (const DbError&) {
        // A lost connection, or an aborted transaction whose rollback sets
        // it back: the next statement meets the failure.
    }
}

void PostgresConnection::awaitingServer()
{
    ++m_waitDepth;
    if (!m_wait && dsn().statementTimeoutMs > 0) {
        PGconn* connection = handle();
        const int socket = connection ? PQsocket(connection) : -1;
        if (socket >= 0)
            m_wait = AnswerWatch::Watch(socket, std::chrono::milliseconds(dsn().statementTimeoutMs)
                                                    + std::chrono::milliseconds(dsn().tcpUserTimeoutMs));
    }
    if (m_wait)
        m_wait->Start();
}

void PostgresConnection::serverAnswered()
{
    if (m_waitDepth > 0)
        --m_waitDepth;
    if (!m_wait)
        return;
    if (m_waitDepth > 0)
        m_wait->Start();
    else
        m_wait->Stop();
    if (m_wait->GaveUp())
        markLost();
}

DbError PostgresConnection::lostConnection(const QString& detail)
{
    markLost();
    if (m_wait && m_wait->GaveUp())
        return DbError(ora::EndOfFileOnChannel, QStringLiteral("end-of-file on communication channel: "
                                                               "the server did not answer within %1 ms")
                                                    .arg(m_wait->Bound().count()));
    QString message = QStringLiteral("end-of-file on communication channel");
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;
    return DbError(ora::EndOfFileOnChannel, message);
}

void PostgresConnection::prepareOpen()
{
    QSqlDatabase& db = database();
    db.setHostName(dsn().host);
    db.setPort(dsn().port);
    db.setDatabaseName(dsn().database);
    db.setUserName(m_options.user);
    db.setPassword(m_options.password);
    // A server that does not answer is given up after ten seconds, a
    // connection whose peer vanished is noticed within about a minute, and
    // data the network does not deliver within the DSN's bound ends it.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=vorlex;keepalives=1;"
                                        "keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                                        "tcp_user_timeout=%1;")
                             .arg(dsn().tcpUserTimeoutMs)
                         + QLatin1String(kHeldSettings));
}

pg_conn* PostgresConnection::handle()
{
    return NativeHandle<PGconn*>(database().driver()->handle(), "pg_conn*");
}

void PostgresConnection::configureSession()
{
    if (PGconn* connection = handle())
        PQsetNoticeProcessor(connection, &forwardNotice, nullptr);
    requireHeldSettings();
    runNative(QStringLiteral("SET lock_timeout = %1").arg(dsn().lockTimeoutMs));
    runNative(QStringLiteral("SET statement_timeout = %1").arg(dsn().statementTimeoutMs));
    // Dates travel as text; the server's own zone is what "now" means.
    runNative(QStringLiteral("RESET TIME ZONE"));
    runNative(QStringLiteral("SET client_min_messages = warning"));
    if (!dsn().schema.isEmpty())
        runNative(QStringLiteral("SET search_path = %1").arg(quotedIdentifier(dsn().schema)));
    // A random read costs little more than a sequential one on the solid-state
    // disks the servers run on. On the million-copy library (scripts/bench
    // desk, two runs) the desk's lists took 157 and 226 ms in all instead of
    // 237 and 291 ms; the arrival and e-mail lists about halved (61 to 36 ms,
    // 40 to 23 ms); only the queue manager's title list varied either way
    // (54 to 49 ms, 36 to 40 ms).
    runNative(QStringLiteral("SET random_page_cost = 1.1"));
    keepPlansSerial();
    // The server's global temporary work table of the batch reader look-up
    // (LT_COMMON.GetReaderData): each session has its own rows, which end
    // with the transaction. It stands in front of the library's own table of
    // that name (pg_temp comes first on the search path).
    runNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lt_tmp_table (text varchar(40)) ON COMMIT DELETE ROWS; "
                             "CREATE INDEX IF NOT EXISTS lt_tmp_table_text_idx ON lt_tmp_table (text)"));
    keepCommitMarks();
    // A feed's cursor is planned for all its rows, as the select run whole
    // is planned, not for its first tenth: a list fed a batch at a time is
    // read to its end, and its first batch is a screenful the whole plan
    // gives soon enough. Planned for the first rows, the title search's
    // DISTINCT walked every call number by record number and filtered it
    // (100,000 rows for 5,441 hits on a 100,000-title library: 137 ms
    // against 9 ms hashed).
    runNative(QString::fromLatin1(kCursorsForAllRows));
    // A kept select is planned for its values each time, as the select as
    // written is: a plan made once for any value (the server's choice after
    // a few runs) could serve a location of a few copies and one of 200,000
    // alike. Keeping the statement still saves reading it each time.
    if (PGconn* connection = handle())
        m_serverVersion = PQserverVersion(connection);
    if (m_serverVersion >= 120000)
        runNative(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
}

void PostgresConnection::keepPlansSerial()
{
    // A desk's lists read thousands of rows at most, in tens of
    // milliseconds: starting parallel workers costs them more than the
    // workers save. On the million-copy library the queue manager's title
    // list took 39 ms without workers and 66 ms with two while other desks
    // were busy (35 and 41 ms idle); no other list of the desks gained from
    // them (bench_desk --only parallel times each both ways, idle and
    // busy). A long read that does gain asks for them (ParallelPlans).
    runNative(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
}

void PostgresConnection::allowParallelPlans(bool allowed)
{
    // The server's own number of workers, not one of the client's.
    if (allowed)
        runNative(QStringLiteral("SET max_parallel_workers_per_gather TO DEFAULT"));
    else
        keepPlansSerial();
}

void PostgresConnection::keepCommitMarks()
{
    // A commit that wrote inserts its mark and deletes the session's mark
    // before it, a commit in doubt reads its mark, and the sweep below
    // deletes old ones: the account needs SELECT, INSERT and DELETE on the
    // table, each of them (has_table_privilege given a list of privileges
    // answers for any one). A library without the table, or an account
    // short of one of them, commits without marks: a commit in doubt is then
    // told only where the server says it did not happen.
    m_keptMarks.clear();
    readMarkRights();
    if (!m_marksCommits)
        return;
    // The marks of workstations that stopped without a later commit of
    // theirs, a day after the commit: no commit stays in doubt that long.
    // A plain delete, which needs no right beyond the marks' own (locking
    // the rows first would need UPDATE). A mark another session holds (its
    // sweep, or its commit taking its own mark away) is waited for a moment
    // at most and left to the next connect. The three commands are one
    // transaction: the session's lock timeout is back after a failed sweep
    // too, and a failed sweep keeps the marks all the same.
    try {
        runNative(QStringLiteral("SET lock_timeout = 100; "
                                 "DELETE FROM lt_commit_mark WHERE made < "
                                 "to_char(localtimestamp - interval '1 day', 'YYYY-MM-DD HH24:MI:SS'); "
                                 "SET lock_timeout = %1")
                      .arg(dsn().lockTimeoutMs));
    } catch (const DbError& error) {
        if (error.isConnectionLost())
            throw;
    }
}

void PostgresConnection::readMarkRights()
{
    try {
        m_marksCommits = selectValue("SELECT has_table_privilege(mark, 'SELECT') AND has_table_privilege(mark, 'INSERT') "
                                     "AND has_table_privilege(mark, 'DELETE') FROM to_regclass('lt_commit_mark') mark",
                                     {})
                         == QByteArrayLiteral("t");
    } catch (const DbError& error) {
        if (error.isConnectionLost())
            throw;
        m_marksCommits = false;
    }
}

void PostgresConnection::afterFailedCommit()
{
    // A mark refused for want of a right or of the table: the library's
    // administrator took it away while this desk was connected. Read the
    // rights again, so that the next commit goes with a mark or without one
    // as the library now allows, instead of failing at every commit until
    // the desk connects anew.
    if (!m_markRightsLost)
        return;
    m_markRightsLost = false;
    readMarkRights();
}

void PostgresConnection::requireHeldSettings()
{
    QString select;
    for (const HeldSetting& setting : kHeldValues)
        select += (select.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", "))
                  + QStringLiteral("current_setting('%1')").arg(QLatin1String(setting.name));
    QSqlQuery query(database());
    RewrittenStatement statement;
    statement.text = select;
    if (!query.exec(select) || !query.next())
        throw statementError(query, query.lastError(), statement);
    QStringList wrong;
    for (int i = 0; i < static_cast<int>(std::size(kHeldValues)); ++i) {
        const QString shown = query.value(i).toString();
        const QLatin1String wanted(kHeldValues[i].value);
        // The server shows the encoding by the name it was set by (the
        // driver sets it again as UNICODE); the date style by its output part.
        const bool held = i == 3   ? shown.section(u',', 0, 0).trimmed() == wanted
                          : i == 2 ? shown == wanted || shown == QLatin1String("UNICODE")
                                   : shown == wanted;
        if (!held)
            wrong.append(QStringLiteral("%1 is %2, not %3").arg(QLatin1String(kHeldValues[i].name), shown, wanted));
    }
    // The driver formats bound text by what it saw at its own first
    // statement; a backslash must reach the server as one backslash.
    QSqlField probe(QStringLiteral("probe"), QMetaType(QMetaType::QString));
    probe.setValue(QStringLiteral("\\"));
    if (database().driver()->formatValue(probe) != QLatin1String("'\\'"))
        wrong.append(QStringLiteral("the driver escapes backslashes in bound text"));
    if (!wrong.isEmpty())
        throw DbError(ora::InvalidNlsEnvironment,
                      QStringLiteral("Cannot access NLS data files or invalid environment specified: the server "
                                     "session does not hold the settings the client's text depends on (%1)")
                          .arg(wrong.join(QLatin1String("; "))));
}

void PostgresConnection::prepareStatement(const RewrittenStatement& statement)
{
    if (!statement.callsLayerFunctions || m_functionsReady)
        return;
    // Created when first needed: most sessions never call them, and creating
    // the temporary schema costs a connect several milliseconds. Created in
    // a transaction they go with its rollback, so only functions created
    // outside one are known to stay.
    for (const QString& definition : oracle::PostgresFunctions())
        runNative(definition);
    m_functionsReady = !InTransaction();
}

DbError PostgresConnection::openError(const QSqlError& error) const
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString message = text.simplified();
    if (message.contains(QLatin1String("password authentication failed")) || message.contains(QLatin1String("role \""))
        || message.contains(QLatin1String("no password supplied")) || message.contains(QLatin1String("authentication failed")))
        return DbError(ora::InvalidLogon, QStringLiteral("invalid username/password; logon denied"));
    if (message.contains(QLatin1String("database \"")) && message.contains(QLatin1String("does not exist")))
        return DbError(ora::UnknownService,
                       QStringLiteral("TNS:listener does not currently know of service requested in connect descriptor: ") + message);
    return DbError(ora::NoListener, QStringLiteral("TNS:no listener: ") + message);
}

DbError PostgresConnection::statementError(const QSqlQuery& query, const QSqlError& error,
                                           const RewrittenStatement& statement)
{
    PGconn* connection = handle();
    if (!connection || PQstatus(connection) == CONNECTION_BAD || (m_wait && m_wait->GaveUp()))
        return lostConnection(lostConnectionDetail(connection, error));
    PGresult* result = query.result() ? NativeHandle<PGresult*>(query.result()->handle(), "pg_result*") : nullptr;
    QString message = diagnostic(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = error.databaseText().section(u'\n', 0, 0).remove(QLatin1String("ERROR:")).trimmed();
    return serverError(error.nativeErrorCode(), message, result, statement);
}

DbError PostgresConnection::serverError(const QString& state, const QString& message, pg_result* result,
                                        const RewrittenStatement& statement)
{
    const QString constraint = diagnostic(result, PG_DIAG_CONSTRAINT_NAME).toUpper();

    if (state == QLatin1String("23505"))
        return DbError(ora::UniqueConstraint, QStringLiteral("unique constraint (%1) violated: %2").arg(constraint, message));
    if (state == QLatin1String("23503")) {
        if (message.startsWith(QLatin1String("update or delete")))
            return DbError(ora::ChildRecordFound,
                           QStringLiteral("integrity constraint (%1) violated - child record found: %2").arg(constraint, message));
        return DbError(ora::ParentKeyNotFound,
                       QStringLiteral("integrity constraint (%1) violated - parent key not found: %2").arg(constraint, message));
    }
    if (state == QLatin1String("23502")) {
        const QString column = QStringLiteral("(\"%1\".\"%2\")")
                                   .arg(diagnostic(result, PG_DIAG_TABLE_NAME).toUpper(),
                                        diagnostic(result, PG_DIAG_COLUMN_NAME).toUpper());
        if (statement.verb == QLatin1String("UPDATE"))
            return DbError(ora::CannotUpdateToNull, QStringLiteral("cannot update %1 to NULL: %2").arg(column, message));
        return DbError(ora::CannotInsertNull, QStringLiteral("cannot insert NULL into %1: %2").arg(column, message));
    }
    if (state == QLatin1String("23514"))
        return DbError(ora::CheckConstraint, QStringLiteral("check constraint (%1) violated: %2").arg(constraint, message));
    if (state == QLatin1String("55P03"))
        return DbError(ora::ResourceBusy,
                       QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired: ") + message);
    if (state == QLatin1String("40P01"))
        return DbError(ora::Deadlock, QStringLiteral("deadlock detected while waiting for resource: ") + message);
    if (state == QLatin1String("57014"))
        return DbError(ora::UserRequestedCancel, QStringLiteral("user requested cancel of current operation: ") + message);
    if (state == QLatin1String("42703") || state == QLatin1String("42883")) {
        QString name = message.section(u'"', 1, 1);
        if (name.isEmpty())
            name = message.section(u' ', 1, 1);
        return DbError(ora::InvalidIdentifier, QStringLiteral("\"%1\": invalid identifier: %2").arg(name.toUpper(), message));
    }
    if (state == QLatin1String("2BP01"))
        return DbError(ora::KeysReferencedByForeignKeys,
                       QStringLiteral("unique/primary keys in table referenced by foreign keys: ") + message);
    if (state == QLatin1String("42P01")) {
        // A sequence the statement asks for is a relation to this server.
        const QString relation = message.section(u'"', 1, 1);
        if (!relation.isEmpty()
            && (statement.text.contains(QStringLiteral("nextval('%1')").arg(relation), Qt::CaseInsensitive)
                || statement.text.contains(QStringLiteral("currval('%1')").arg(relation), Qt::CaseInsensitive)))
            return DbError(ora::SequenceDoesNotExist, QStringLiteral("sequence does not exist: ") + message);
        return DbError(ora::TableDoesNotExist, QStringLiteral("table or view does not exist: ") + message);
    }
    if (state == QLatin1String("42P07") || state == QLatin1String("42710"))
        return DbError(ora::NameAlreadyUsed, QStringLiteral("name is already used by an existing object: ") + message);
    if (state == QLatin1String("42501"))
        return DbError(ora::InsufficientPrivileges, QStringLiteral("insufficient privileges: ") + message);
    if (state.startsWith(QLatin1String("42")))
        return DbError(ora::InvalidSqlStatement, QStringLiteral("invalid SQL statement: ") + message);
    if (state == QLatin1String("22001"))
        return DbError(ora::ValueTooLarge, QStringLiteral("value too large for column: ") + message);
    if (state == QLatin1String("22003"))
        return DbError(ora::ValueLargerThanPrecision,
                       QStringLiteral("value larger than specified precision allowed for this column: ") + message);
    if (state == QLatin1String("22012"))
        return DbError(ora::DivisorIsZero, QStringLiteral("divisor is equal to zero: ") + message);
    if (state == QLatin1String("22P02"))
        return DbError(ora::InvalidNumber, QStringLiteral("invalid number: ") + message);
    if (state == QLatin1String("34000"))
        return DbError(ora::InvalidCursor, QStringLiteral("invalid cursor: ") + message);
    if (state == QLatin1String("25006"))
        return DbError(ora::ReadOnlyDatabase, QStringLiteral("database open for read-only access: ") + message);
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03")) {
        markLost();
        return DbError(ora::EndOfFileOnChannel, QStringLiteral("end-of-file on communication channel: ") + message);
    }
    if (state.startsWith(QLatin1String("P0")) && message.startsWith(QLatin1String("ORA-"))) {
        bool ok = false;
        const int number = message.mid(4, 5).toInt(&ok);
        if (ok)
            return DbError(number, message.mid(9).remove(0, message.mid(9).startsWith(QLatin1String(": ")) ? 2 : 0));
    }
    return DbError(ora::InternalError, QStringLiteral("internal error [%1]: %2").arg(state, message));
}

bool PostgresConnection::transactionSurvivedFailure()
{
    PGconn* connection = handle();
    return connection && PQtransactionStatus(connection) != PQTRANS_INERROR;
}

void PostgresConnection::commitTransaction()
{
    const ServerWait wait(*this);
    RewrittenStatement statement;
    statement.text = QStringLiteral("COMMIT");
    statement.verb = statement.text;
    PGconn* connection = handle();
    if (!connection)
        throw lostConnection(QString());
    // A write that could not ask for the transaction's id has it asked now,
    // while a lost answer still leaves no doubt: nothing was committed.
    if (transactionIdPending()) {
        PGresult* result = PQexec(connection, transactionIdSql().constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            const DbError error = resultError(result, statement);
            PQclear(result);
            throw error;
        }
        takeTransactionId(result);
        PQclear(result);
    }
    // Known while the connection is: libpq forgets it once it is lost.
    const qint64 serverProcess = PQbackendPID(connection);
    // A transaction that wrote leaves its mark, in the same message and so
    // at no round trip of its own; the marks of this session's earlier
    // commits, whose answers came, go with it.
    QByteArray mark;
    QByteArrayList commands;
    if (m_marksCommits && TransactionId()) {
        mark = newCommitMark();
        commands = commitMarkCommands(mark);
    }
    commands.append(QByteArrayLiteral("COMMIT"));
    const QByteArray message = commands.join("; ");
    // Not sent, it commits nothing.
    if (!PQsendQuery(connection, message.constData()))
        throw resultError(nullptr, statement);
    if (commitSentHook())
        commitSentHook()(PQsocket(connection));
    Results results;
    while (PGresult* result = PQgetResult(connection))
        results.list.push_back(result);
    // The commands answer in turn; the server runs none after one that fails.
    PGresult* failed = nullptr;
    for (qsizetype i = 0; i < static_cast<qsizetype>(results.list.size()); ++i) {
        PGresult* result = results.list[static_cast<size_t>(i)];
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            failed = result;
            if (i < commands.size()) {
                statement.text = QString::fromLatin1(commands[i]);
                commitFailedAt(statement.text);
            }
            // insufficient_privilege, undefined_table
            const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            if (i < commands.size() - 1 && (state == "42501" || state == "42P01"))
                m_markRightsLost = true;
            break;
        }
    }
    if (failed || results.list.empty()) {
        const DbError error = resultError(failed, statement);
        // The COMMIT went out and its answer did not come back: the server
        // may have committed.
        if (error.isConnectionLost())
            commitAnswerLost(serverProcess, mark);
        throw error;
    }
    // The server answers COMMIT of a failed transaction with ROLLBACK and no
    // error; that is a failed commit all the same.
    if (qstrcmp(PQcmdStatus(results.list.back()), "ROLLBACK") == 0)
        throw DbError(ora::TransactionRolledBack, QStringLiteral("transaction rolled back"));
    if (!mark.isEmpty())
        m_keptMarks = {mark};
}

QByteArray PostgresConnection::newCommitMark()
{
    // Random, so that no other workstation's commit, before or after a
    // crash, can ever leave the same mark.
    QByteArray mark;
    for (int i = 0; i < 4; ++i)
        mark += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return mark;
}

QByteArrayList PostgresConnection::commitMarkCommands(const QByteArray& mark) const
{
    // The marks are hexadecimal digits of the layer's own, never outside
    // text: they go into the message as literals, which a message of several
    // commands needs.
    QByteArrayList commands;
    if (!m_keptMarks.empty()) {
        QByteArrayList kept;
        for (const QByteArray& earlier : m_keptMarks)
            kept.append('\'' + earlier + '\'');
        commands.append("DELETE FROM lt_commit_mark WHERE token IN (" + kept.join(", ") + ")");
    }
    commands.append("INSERT INTO lt_commit_mark (token, made) VALUES ('" + mark +
                    "', to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'))");
    return commands;
}

QByteArray PostgresConnection::transactionIdSql() const
{
    return m_serverVersion >= 130000 ? QByteArrayLiteral("SELECT pg_current_xact_id_if_assigned()")
                                     : QByteArrayLiteral("SELECT txid_current_if_assigned()");
}

void PostgresConnection::takeTransactionId(PGresult* result)
{
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1 || PQnfields(result) != 1)
        return;
    if (PQgetisnull(result, 0, 0)) {
        transactionIdAnswered(std::nullopt);
        return;
    }
    bool ok = false;
    const qint64 id = QByteArray(PQgetvalue(result, 0, 0)).toLongLong(&ok);
    if (ok)
        transactionIdAnswered(id);
}

std::optional<QByteArray> PostgresConnection::selectValue(const char* sql, const std::vector<QByteArray>& parameters)
{
    const ServerWait wait(*this);
    PGconn* connection = handle();
    RewrittenStatement statement;
    statement.text = QString::fromLatin1(sql);
    statement.verb = QStringLiteral("SELECT");
    if (!connection)
        throw lostConnection(QString());
    std::vector<const char*> values;
    for (const QByteArray& parameter : parameters)
        values.push_back(parameter.constData());
    PGresult* result = PQexecParams(connection, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                    nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const DbError error = resultError(result, statement);
        PQclear(result);
        throw error;
    }
    std::optional<QByteArray> value;
    if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0))
        value = QByteArray(PQgetvalue(result, 0, 0));
    PQclear(result);
    return value;
}

std::optional<QString> PostgresConnection::transactionStatus(qint64 id)
{
    const std::optional<QByteArray> status =
        selectValue(m_serverVersion >= 130000 ? "SELECT pg_xact_status($1::xid8)" : "SELECT txid_status($1::bigint)",
                    {QByteArray::number(id)});
    if (!status)
        return std::nullopt;
    return QString::fromLatin1(*status);
}

CommitOutcome PostgresConnection::transactionOutcome(const CommitInDoubt& commit)
{
    const qint64 id = *commit.transactionId;
    if (commit.serverProcess <= 0)
        return CommitOutcome::Unknown;
    // The old server process may still run the transaction: the COMMIT the
    // network lost has not reached it, or it is committing now, or it is
    // stopped. Ended, it either finishes its commit or rolls back, and
    // releases the rows it holds for the other workstations. Only while it
    // still runs this very transaction: its number may have gone to another
    // session since. The server waits for its end (version 14 on), within
    // the session's own statement timeout; an older server cannot, and what
    // becomes of a transaction still running is not known.
    const int statementTimeout = dsn().statementTimeoutMs;
    const int bound = statementTimeout > 0 ? std::min(dsn().tcpUserTimeoutMs, statementTimeout / 2) : dsn().tcpUserTimeoutMs;
    std::vector<QByteArray> process = {QByteArray::number(commit.serverProcess),
                                       QByteArray::number(static_cast<quint64>(id) & 0xffffffffu)};
    std::optional<QByteArray> ended;
    if (m_serverVersion >= 140000) {
        process.push_back(QByteArray::number(std::max(bound, 1)));
        ended = selectValue("SELECT pg_terminate_backend(pid, $3::bigint) FROM pg_stat_activity "
                            "WHERE pid = $1::integer AND backend_xid = $2::xid",
                            process);
    } else {
        ended = selectValue("SELECT false FROM pg_stat_activity WHERE pid = $1::integer AND backend_xid = $2::xid", process);
    }
    // No row: no process runs the transaction any more.
    if (ended && *ended != QByteArrayLiteral("t"))
        return CommitOutcome::Unknown;
    // The transaction is over: its mark is on the server exactly when its work is.
    if (!commit.mark.isEmpty())
        return selectValue("SELECT 1 FROM lt_commit_mark WHERE token = $1", {commit.mark}) ? CommitOutcome::Committed
                                                                                          : CommitOutcome::NotCommitted;
    // Without a mark only the id is left. An id the server calls aborted was
    // never kept; one it calls committed may be another transaction's that
    // was given the id after a crash lost this one's records.
    if (transactionStatus(id) == QLatin1String("aborted"))
        return CommitOutcome::NotCommitted;
    return CommitOutcome::Unknown;
}

QString PostgresConnection::serverTimestampSql() const
{
    return QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')");
}

QString PostgresConnection::holdStatement(qint64 key) const
{
    // Released by the server at the transaction's end, commit or rollback,
    // and with the session if the connection goes.
    return QStringLiteral("SELECT pg_advisory_xact_lock(%1) FROM dual").arg(key);
}

namespace {

// What the client knows of a result column: its server type, and its length
// and precision as the Qt driver reads them from the type modifier.
struct ServerField {
    QString name;
    int type = 0;
    int length = -1;
    int precision = -1;
};

ServerField serverField(PGresult* result, int i)
{
    ServerField field;
    field.name = QString::fromUtf8(PQfname(result, i));
    field.type = static_cast<int>(PQftype(result, i));
    int length = PQfsize(result, i);
    int precision = PQfmod(result, i);
    constexpr int kVarHeader = 4;
    switch (field.type) {
    case TimestampOid:
    case TimestampTzOid:
        precision = 3;
        break;
    case NumericOid:
        if (precision != -1) {
            length = precision >> 16;
            precision = (precision - kVarHeader) & 0xffff;
        }
        break;
    case 1560:  // bit
    case 1562:  // varbit
        length = precision;
        precision = -1;
        break;
    default:
        if (length == -1 && precision >= kVarHeader) {
            length = precision - kVarHeader;
            precision = -1;
        }
    }
    field.length = length;
    field.precision = precision;
    return field;
}

// The client's description of the columns, by the names the statement
// gives them (the server's upper-cased where it gives none).
template <typename FieldAt>
std::vector<Column> describe(int count, const RewrittenStatement& statement, FieldAt fieldAt)
{
    std::optional<SqlTokens> ownTokens;
    const SqlTokens& originalTokens =
        statement.originalTokens ? *statement.originalTokens : ownTokens.emplace(statement.original);
    const auto names = OracleColumnNames(originalTokens, count);
    std::vector<Column> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ServerField field = fieldAt(i);
        Column& c = columns[static_cast<size_t>(i)];
        c.name = names ? names->at(i) : field.name.toUpper();
        switch (field.type) {
        case TextOid:
        case VarcharOid:
        case BpcharOid:
        case NameOid:
        case CharOid:
            c.typeCode = typecode::Text;
            c.size = field.length > 0 ? field.length : 0;
            break;
        case Int2Oid:
        case Int4Oid:
        case OidOid:
        case Int8Oid:
        case Float4Oid:
        case Float8Oid:
            c.typeCode = typecode::Double;
            break;
        case NumericOid:
            c.typeCode = NumericTypeCode(field.length, field.precision < 0 ? 0 : field.precision);
            c.size = field.length > 0 ? field.length : 0;
            break;
        case BoolOid:
            c.typeCode = typecode::Boolean;
            break;
        case DateOid:
        case TimeOid:
        case TimestampOid:
        case TimestampTzOid:
            c.typeCode = typecode::Date;
            break;
        case ByteaOid:
            c.typeCode = typecode::LongBinary;
            break;
        default:
            c.typeCode = typecode::Text;
            break;
        }
    }
    return columns;
}

// A value of a result as the Qt driver gives it to the layer (its variant of
// the server's type, then the layer's variant of that): the same values
// whichever way a statement went.
Variant directValue(PGresult* result, int row, int column, int type)
{
    if (PQgetisnull(result, row, column))
        return Variant::Null();
    const char* value = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (type) {
    case BoolOid:
        return Variant(value[0] == 't');
    case Int8Oid: {
        const QByteArray digits = QByteArray::fromRawData(value, length);
        return Variant(static_cast<qint64>(value[0] == '-' ? digits.toLongLong() : static_cast<qint64>(digits.toULongLong())));
    }
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case 24:  // regproc
    case 28:  // xid
    case 29:  // cid
        return Variant(static_cast<qint64>(std::atoi(value)));
    case NumericOid:
    case Float4Oid:
    case Float8Oid: {
        bool ok = false;
        double number = QByteArray::fromRawData(value, length).toDouble(&ok);
        if (!ok) {
            if (qstricmp(value, "NaN") == 0)
                number = qQNaN();
            else if (qstricmp(value, "Infinity") == 0)
                number = qInf();
            else if (qstricmp(value, "-Infinity") == 0)
                number = -qInf();
            else
                return Variant::Null();
        }
        return Variant(number);
    }
    case ByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
        QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return Variant(std::move(data));
    }
    case DateOid:
    case 702:  // abstime
    case 703:  // reltime
        return Connection::FromDriverValue(QVariant(QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate)));
    case TimeOid:
    case 1266:  // timetz
        return Connection::FromDriverValue(QVariant(QTime::fromString(QString::fromLatin1(value, length), Qt::ISODate)));
    case TimestampOid:
    case TimestampTzOid:
        return Connection::FromDriverValue(
            QVariant(QDateTime::fromString(QString::fromLatin1(value, length), Qt::ISODate).toLocalTime()));
    default: {
        QString text = QString::fromUtf8(value, length);
        return text.isEmpty() ? Variant::Null() : Variant(std::move(text));
    }
    }
}

}  // namespace

std::vector<Column> PostgresConnection::describeColumns(const QSqlQuery& query, const RewrittenStatement& statement,
                                                        const Rowset&)
{
    const QSqlRecord record = query.record();
    return describe(record.count(), statement, [&](int i) {
        const QSqlField field = record.field(i);
        return ServerField{field.name(), field.typeID(), field.length(), field.precision()};
    });
}

DbError PostgresConnection::resultError(PGresult* result, const RewrittenStatement& statement)
{
    PGconn* connection = handle();
    if (!connection || PQstatus(connection) == CONNECTION_BAD || (m_wait && m_wait->GaveUp()))
        return lostConnection(lostConnectionDetail(connection, QSqlError()));
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    QString message = diagnostic(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection)).section(u'\n', 0, 0).remove(QLatin1String("ERROR:")).trimmed();
    return serverError(state, message, result, statement);
}

namespace {

// The server's type of a numeric value (NUMERICOID).
constexpr Oid kNumericType = 1700;

// A bound value as the server reads it from text, as the Qt driver would
// have written it into its EXECUTE, with the type the server is to read it
// as (0: the statement's context decides); false for a value the driver
// writes otherwise (bytes, a fraction that is no finite number), which is
// left to it. A fraction goes as a number, as the driver's unquoted literal
// does: into an integer column it is rounded, not refused.
bool boundText(const Variant& value, std::optional<QByteArray>& text, Oid& type)
{
    type = 0;
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        text.reset();
        return true;
    case Variant::Kind::Boolean:
        text = QByteArray(value.toBool() ? "-1" : "0");
        return true;
    case Variant::Kind::Long:
        text = QByteArray::number(static_cast<qlonglong>(value.toLong()));
        return true;
    case Variant::Kind::Text:
        // The server holds no empty text: bound empty, it is NULL.
        if (value.textRef().isEmpty())
            text.reset();
        else
            text = value.textRef().toUtf8();
        return true;
    case Variant::Kind::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return false;
        // The shortest text that reads back as the same double, as the
        // driver writes it.
        text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        type = kNumericType;
        return true;
    }
    case Variant::Kind::Bytes:
        return false;
    }
    return false;
}

// The statement's "?" placeholders as the server numbers them ($1, $2, ...),
// and how many there are.
QByteArray numberedPlaceholders(const QString& text, int& number)
{
    const SqlTokens t(text);
    QString out;
    out.reserve(text.size() + 8);
    qsizetype copied = 0;
    number = 0;
    for (size_t i = 0; i < t.count(); ++i) {
        if (t.at(i).kind != SqlToken::Kind::Other || t.text(i) != u"?")
            continue;
        out.append(QStringView(text).mid(copied, t.at(i).start - copied));
        out.append(u'$').append(QString::number(++number));
        copied = t.at(i).end();
    }
    out.append(QStringView(text).mid(copied));
    return out.toUtf8();
}

}  // namespace

void PostgresConnection::takeOutcome(PGresult* result, const RewrittenStatement& statement, Rowset& rows, qint64* affected)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK) {
        if (affected)
            *affected = QByteArray(PQcmdTuples(result)).toInt();
        return;
    }
    if (status != PGRES_TUPLES_OK)
        throw resultError(result, statement);
    readRows(result, statement, rows);
}

void PostgresConnection::finishPipeline(PGconn* connection, bool sent, const std::vector<Results*>& answers)
{
    if (sent) {
        for (Results* answer : answers) {
            // Each answer starts the wait for the next anew: a pipeline of
            // statements is bounded as each of them is alone.
            const ServerWait wait(*this);
            while (PGresult* result = PQgetResult(connection))
                answer->list.push_back(result);
        }
        while (PGresult* result = PQgetResult(connection)) {
            const bool synced = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
            PQclear(result);
            if (synced)
                break;
        }
    }
    for (int tries = 0; tries < 3 && !PQexitPipelineMode(connection); ++tries) {
        while (PGresult* result = PQgetResult(connection))
            PQclear(result);
    }
}

namespace {

// A statement as the server takes it with its values sent apart from its
// text. Its pointers are into its own texts: it is never copied.
struct BoundStatement {
    BoundStatement() = default;
    BoundStatement(const BoundStatement&) = delete;
    BoundStatement& operator=(const BoundStatement&) = delete;

    QByteArray sql;
    std::vector<std::optional<QByteArray>> texts;
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;

    // False for a statement whose values or placeholders the layer cannot
    // send itself.
    bool bind(const RewrittenStatement& statement, const std::vector<const Variant*>& binds)
    {
        texts.resize(binds.size());
        types.resize(binds.size());
        for (size_t i = 0; i < binds.size(); ++i) {
            if (!boundText(*binds[i], texts[i], types[i]))
                return false;
        }
        int placeholders = 0;
        sql = numberedPlaceholders(statement.text, placeholders);
        if (placeholders != static_cast<int>(binds.size()))
            return false;
        values.resize(binds.size());
        lengths.resize(binds.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            values[i] = texts[i] ? texts[i]->constData() : nullptr;
            lengths[i] = texts[i] ? static_cast<int>(texts[i]->size()) : 0;
        }
        return true;
    }

    bool send(PGconn* connection) const
    {
        return PQsendQueryParams(connection, sql.constData(), static_cast<int>(values.size()), types.data(),
                                 values.data(), lengths.data(), nullptr, 0);
    }
};

bool sendCommand(PGconn* connection, const QString& command)
{
    return PQsendQueryParams(connection, command.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
}

constexpr char kGenericPlans[] = "SET plan_cache_mode = force_generic_plan";
constexpr char kCustomPlans[] = "SET plan_cache_mode = force_custom_plan";

}  // namespace

struct PostgresConnection::KeptRead {
    QString key;  // the text the server prepares, $n for the values
    QByteArray name;
    // Prepared in the same message, ahead of its run.
    bool parse = false;
    QByteArray sql;
    std::vector<QByteArray> literals;  // a select's literals taken out as values
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;

    int answers() const { return parse ? 4 : 3; }

    // The preparation when it is new, then the run between the settings that
    // keep the one plan for it and put the session back: inside the
    // statement's savepoint, which a failure rolls back with the setting.
    bool send(PGconn* connection) const
    {
        const int count = static_cast<int>(values.size());
        return (!parse || PQsendPrepare(connection, name.constData(), sql.constData(), count, types.data()))
               && PQsendQueryParams(connection, kGenericPlans, 0, nullptr, nullptr, nullptr, nullptr, 0)
               && PQsendQueryPrepared(connection, name.constData(), count, values.data(), lengths.data(), nullptr, 0)
               && PQsendQueryParams(connection, kCustomPlans, 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
};

bool PostgresConnection::runBound(const RewrittenStatement& statement, const std::vector<const Variant*>& binds,
                                  const QString& leading, int leadingCount, bool& leadingDone, Rowset& rows,
                                  qint64* affected)
{
    PGconn* connection = handle();
    BoundStatement bound;
    const QList<QString> commands = leading.isEmpty() ? QList<QString>() : leading.split(QStringLiteral("; "));
    if (commands.size() != leadingCount || !bound.bind(statement, binds))
        return false;
    if (!PQenterPipelineMode(connection))
        return false;
    // A write asks for the transaction's id after it, in the same pipeline.
    const bool askId = asksTransactionIdWith(statement);
    bool sent = true;
    for (const QString& command : commands)
        sent = sent && sendCommand(connection, command);
    sent = sent && bound.send(connection);
    if (askId)
        sent = sent && PQsendQueryParams(connection, transactionIdSql().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(connection);
    // Each command's results end with a null; the sync's own result ends the
    // pipeline. A command after a failed one is answered as aborted.
    std::vector<Results> answers(static_cast<size_t>(leadingCount) + (askId ? 2 : 1));
    std::vector<Results*> lists;
    for (Results& answer : answers)
        lists.push_back(&answer);
    finishPipeline(connection, sent, lists);
    if (!sent)
        throw resultError(nullptr, statement);
    for (int i = 0; i < leadingCount; ++i) {
        const Results& answer = answers[static_cast<size_t>(i)];
        PGresult* result = answer.list.empty() ? nullptr : answer.list.front();
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            throw resultError(result, statement);
    }
    leadingDone = true;
    const Results& own = answers[static_cast<size_t>(leadingCount)];
    takeOutcome(own.list.empty() ? nullptr : own.list.front(), statement, rows, affected);
    if (askId && !answers.back().list.empty())
        takeTransactionId(answers.back().list.front());
    return true;
}

bool PostgresConnection::runPipeline(std::vector<PipelineStep>& steps)
{
    PGconn* connection = handle();
    if (!connection)
        return false;
    std::vector<BoundStatement> bound(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!bound[i].bind(*steps[i].statement, steps[i].values))
            return false;
    }
    std::vector<std::optional<KeptRead>> kept(steps.size());
    // Kept statements sent to be prepared whose preparation the server
    // never ran or refused.
    const auto unpreparedFrom = [&](size_t from) {
        for (size_t i = from; i < steps.size(); ++i) {
            if (kept[i] && kept[i]->parse)
                unprepared(*kept[i], false);
        }
    };
    // The steps from this one on go in one message; after a kept read that
    // must run as written, the rest go again from it.
    for (size_t from = 0;;) {
        if (!PQenterPipelineMode(connection)) {
            if (from == 0)
                return false;
            steps[from].error = resultError(nullptr, *steps[from].statement);
            return true;
        }
        size_t commands = 0;
        for (size_t i = from; i < steps.size(); ++i) {
            kept[i] = keptRead(steps[i], bound[i].sql, bound[i].types, bound[i].values, bound[i].lengths);
            commands += static_cast<size_t>(steps[i].leading.size()) + (kept[i] ? kept[i]->answers() : 1) +
                        (steps[i].askId ? 1 : 0);
        }
        bool sent = true;
        for (size_t i = from; i < steps.size(); ++i) {
            for (const QString& command : steps[i].leading)
                sent = sent && sendCommand(connection, command);
            sent = sent && (kept[i] ? kept[i]->send(connection) : bound[i].send(connection));
            if (steps[i].askId)
                sent = sent && PQsendQueryParams(connection, transactionIdSql().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        }
        sent = sent && PQpipelineSync(connection);
        std::vector<Results> answers(commands);
        std::vector<Results*> lists;
        for (Results& answer : answers)
            lists.push_back(&answer);
        finishPipeline(connection, sent, lists);

        // The server ran the commands in turn up to the first that failed,
        // and answered each after it as aborted; not sent, none has an answer.
        size_t at = 0;
        const auto first = [&answers, &at] {
            const Results& answer = answers[at++];
            return answer.list.empty() ? nullptr : answer.list.front();
        };
        const auto stop = [&](size_t i, PGresult* result) {
            steps[i].error = resultError(result, *steps[i].statement);
            unpreparedFrom(i + 1);
            return true;
        };
        std::optional<size_t> asWritten;
        for (size_t i = from; i < steps.size() && !asWritten; ++i) {
            PipelineStep& step = steps[i];
            for (qsizetype c = 0; c < step.leading.size(); ++c) {
                PGresult* result = first();
                if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) {
                    if (kept[i] && kept[i]->parse)
                        unprepared(*kept[i], false);
                    return stop(i, result);
                }
            }
            step.leadingDone = true;
            PGresult* own = nullptr;
            if (kept[i]) {
                PGresult* prepared = kept[i]->parse ? first() : nullptr;
                PGresult* generic = first();
                own = first();
                PGresult* custom = first();
                if (kept[i]->parse && PQresultStatus(prepared) != PGRES_COMMAND_OK) {
                    unprepared(*kept[i], prepared != nullptr);
                    if (!prepared || connectionGone())
                        return stop(i, prepared);
                    own = nullptr;
                } else if (PQresultStatus(generic) != PGRES_COMMAND_OK) {
                    if (!generic || connectionGone())
                        return stop(i, generic);
                    own = nullptr;
                } else if (PQresultStatus(own) == PGRES_TUPLES_OK) {
                    // The setting put back, as it must be for what follows.
                    if (PQresultStatus(custom) != PGRES_COMMAND_OK)
                        return stop(i, custom);
                } else if (!own || connectionGone() || !runAsWrittenAfter(own, kept[i]->key)) {
                    return stop(i, own);
                } else {
                    own = nullptr;
                }
                if (!own) {
                    asWritten = i;
                    unpreparedFrom(i + 1);
                    break;
                }
            }
            try {
                if (own)
                    readRows(own, *step.statement, step.rows);
                else
                    takeOutcome(first(), *step.statement, step.rows, &step.affected);
            } catch (const DbError& error) {
                step.error = error;
                unpreparedFrom(i + 1);
                return true;
            }
            if (step.askId) {
                if (PGresult* result = first())
                    takeTransactionId(result);
            }
        }
        if (!asWritten)
            return true;
        // Back to the statement's own savepoint, which takes its setting of
        // the plans with it, and the statement runs as written in it.
        from = *asWritten;
        {
            const ServerWait wait(*this);
            PGresult* back = PQexec(connection, "ROLLBACK TO SAVEPOINT ora_statement");
            const bool ok = PQresultStatus(back) == PGRES_COMMAND_OK;
            if (!ok) {
                steps[from].error = resultError(back, *steps[from].statement);
                PQclear(back);
                return true;
            }
            PQclear(back);
        }
        steps[from].leading.clear();
    }
}

bool PostgresConnection::runDirect(const RewrittenStatement& statement, const std::vector<const Variant*>& binds,
                                   const QString& leading, int leadingCount, bool& leadingDone, Rowset& rows,
                                   qint64* affected)
{
    PGconn* connection = handle();
    if (!connection)
        return false;
    if (readingByKey() && leadingCount > 0 && statement.kind == RewrittenStatement::Kind::Query) {
        // A read by a key in a transaction: through its kept statement once
        // it is seen again, with its savepoint in the same message.
        std::vector<PipelineStep> steps(1);
        PipelineStep& step = steps.front();
        step.statement = &statement;
        step.values = binds;
        step.leading = leading.split(QStringLiteral("; "));
        step.byKey = true;
        if (step.leading.size() == leadingCount && runPipeline(steps)) {
            leadingDone = step.leadingDone;
            if (step.error)
                throw *step.error;
            rows = std::move(step.rows);
            return true;
        }
    }
    if (!binds.empty() || !statement.bindNames.isEmpty())
        return runBound(statement, binds, leading, leadingCount, leadingDone, rows, affected);
    if (leadingCount == 0 && !affected && runPrepared(statement, rows))
        return true;
    // One message: the savepoint's commands, then the statement, then for a
    // write the transaction's id; the server answers each in turn and stops
    // at the first that fails. The id's select goes on a line of its own, so
    // that a comment closing the statement cannot swallow it.
    const bool askId = asksTransactionIdWith(statement);
    QByteArray text = (leading.isEmpty() ? statement.text : leading + QStringLiteral("; ") + statement.text).toUtf8();
    if (askId)
        text += "\n; " + transactionIdSql();
    if (!PQsendQuery(connection, text.constData()))
        throw resultError(nullptr, statement);
    Results results;
    while (PGresult* result = PQgetResult(connection))
        results.list.push_back(result);
    const int count = static_cast<int>(results.list.size());
    for (int i = 0; i < leadingCount; ++i) {
        PGresult* result = i < count ? results.list[static_cast<size_t>(i)] : nullptr;
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            throw resultError(result, statement);
    }
    leadingDone = true;
    takeOutcome(leadingCount < count ? results.list[static_cast<size_t>(leadingCount)] : nullptr, statement, rows,
                affected);
    if (askId && leadingCount + 1 < count)
        takeTransactionId(results.list[static_cast<size_t>(leadingCount) + 1]);
    return true;
}

// A select's rows fetched from a cursor a batch at a time. libpq's
// single-row mode streams rows as well, but holds the connection until the
// last row is read, and the caller runs statements of its own between
// batches; a cursor leaves the session free between fetches, each a
// statement of its own, with its own savepoint and time-out.
class PostgresConnection::CursorFeed final : public Connection::Feed {
public:
    CursorFeed(PostgresConnection& connection, const RewrittenStatement& statement, const BindList& binds)
        : m_connection(connection), m_name(QStringLiteral("vorlex_feed_%1").arg(++connection.m_cursors)),
          m_fetch(statement)
    {
        // A cursor lives in a transaction, and outside the caller's it lives
        // in one of the feed's own.
        m_ownTransaction = !connection.InTransaction();
        if (m_ownTransaction) {
            connection.Begin();
            if (connection.m_txn == TxnState::Broken)
                connection.abandonBrokenTransaction();
        }
        RewrittenStatement declare = statement;
        declare.text = QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_name) + statement.text;
        // The server plans a cursor at its DECLARE: for its first rows, the
        // fraction the server plans cursors for by default, then back to the
        // session's (configureSession). Inside a transaction that is later
        // rolled back the settings go with it, back to the session's.
        const bool firstRows = connection.feedPlannedForFirstRows();
        try {
            if (firstRows)
                connection.runNative(QStringLiteral("SET cursor_tuple_fraction = 0.1"));
            qint64 affected = 0;
            connection.runRewritten(declare, binds, &affected);
        } catch (...) {
            if (firstRows)
                connection.sessionCursorPlans();
            if (m_ownTransaction)
                connection.Rollback();
            throw;
        }
        if (firstRows)
            connection.sessionCursorPlans();
        // Each fetch answers with the select's columns, named and dumped as
        // the select's own answer would be.
        m_fetch.bindNames.clear();
        m_fetch.callsLayerFunctions = false;
    }
    ~CursorFeed() override
    {
        try {
            end();
        } catch (const DbError&) {
            // The failure that ended the feed early is the one reported.
        }
    }
    CursorFeed(const CursorFeed&) = delete;
    CursorFeed& operator=(const CursorFeed&) = delete;

    bool next(Rowset& batch, int rows) override
    {
        m_connection.ensureUsable();
        if (!m_connection.InTransaction())
            throw DbError(ora::InvalidCursor, QStringLiteral("invalid cursor: the transaction it was read in has ended"));
        m_fetch.text = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(m_name);
        batch = m_connection.runRewritten(m_fetch, {}, nullptr);
        return batch.rowCount == rows;
    }

    void finish() override { end(); }

private:
    // The feed's own transaction commits, which closes the cursor (and keeps
    // what the caller changed between batches); in the caller's transaction
    // the cursor is closed, so that the rows it holds are freed now.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_connection.IsLost())
            return;
        if (m_ownTransaction) {
            if (m_connection.InTransaction())
                m_connection.Commit();
            return;
        }
        if (m_connection.m_txn != TxnState::Open)
            return;
        RewrittenStatement close;
        close.original = close.text = QStringLiteral("CLOSE ") + m_name;
        close.originalTokens = std::make_shared<const SqlTokens>(close.text);
        close.verb = QStringLiteral("CLOSE");
        m_connection.runRewritten(close, {}, nullptr);
    }

    PostgresConnection& m_connection;
    const QString m_name;
    RewrittenStatement m_fetch;
    bool m_ownTransaction = false;
    bool m_ended = false;
};

std::unique_ptr<Connection::Feed> PostgresConnection::openFeed(const RewrittenStatement& statement, const BindList& binds,
                                                               const std::vector<const Variant*>& values)
{
    // A bound statement the server cannot be sent itself goes through the Qt
    // driver, which prepares it, and no cursor's DECLARE is prepared: it
    // runs whole.
    if (!handle())
        return nullptr;
    if (!values.empty()) {
        if (statementNeedsPreparation(statement))
            return nullptr;
        std::optional<QByteArray> text;
        Oid type = 0;
        for (const Variant* value : values) {
            if (!boundText(*value, text, type))
                return nullptr;
        }
    }
    return std::make_unique<CursorFeed>(*this, statement, binds);
}

void PostgresConnection::readRows(PGresult* result, const RewrittenStatement& statement, Rowset& rows)
{
    const int columns = PQnfields(result);
    const int tuples = PQntuples(result);
    std::vector<int> types(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        types[static_cast<size_t>(c)] = static_cast<int>(PQftype(result, c));
    for (int r = 0; r < tuples; ++r) {
        for (int c = 0; c < columns; ++c)
            rows.values.push_back(directValue(result, r, c, types[static_cast<size_t>(c)]));
    }
    rows.rowCount = tuples;
    DumpClientColumns(rows, columns, statement);
    rows.columns = describe(columns, statement, [&](int i) { return serverField(result, i); });
    TypeClientColumns(rows, columns, statement);
}

namespace {

// The select's text with each literal that is compared by "=" to a column
// taken out as a parameter ($1, $2, ...), and the literals' values; false for
// a select the layer does not prepare. Such a parameter takes the column's
// type exactly as the literal does, so the select means the same. Only the
// plainest selects qualify: no function call (a failed run is run again
// as written, which must change nothing), no BETWEEN (whose AND is no
// clause's), no "$" outside a literal (a parameter of its own), and no FOR
// UPDATE but in a transaction (locking), where the lock is kept.
bool preparedForm(const SqlTokens& t, QString& key, std::vector<QByteArray>& values, bool locking = false)
{
    using Kind = SqlToken::Kind;
    if (!t.isWord(0, QLatin1String("SELECT")))
        return false;
    const QString& sql = t.sql();
    key.clear();
    values.clear();
    qsizetype copied = 0;
    auto isName = [&](size_t i) {
        return t.isKind(i, Kind::QuotedName) || (t.isKind(i, Kind::Word) && !IsReservedWord(t.text(i)));
    };
    for (size_t i = 0; i < t.count(); ++i) {
        const SqlToken& token = t.at(i);
        if (token.kind == Kind::Word) {
            if ((t.isWord(i, QLatin1String("FOR")) && !locking) || t.isWord(i, QLatin1String("BETWEEN"))
                || (t.isKind(i + 1, Kind::OpenParen) && !IsReservedWord(t.text(i))))
                return false;
            continue;
        }
        if (token.kind == Kind::Other || token.kind == Kind::Operator) {
            if (t.text(i).contains(u'$'))
                return false;
            continue;
        }
        if (token.kind != Kind::String || i < 2 || !t.isOperator(i - 1, QLatin1String("=")) || !isName(i - 2))
            continue;
        // The column, perhaps qualified, must open its comparison, and the
        // literal close it: nothing binding tighter than "=" on either side.
        size_t column = i - 2;
        while (column >= 2 && t.isKind(column - 1, Kind::Dot) && isName(column - 2))
            column -= 2;
        if (column == 0)
            continue;
        const size_t before = column - 1;
        if (!(t.isWord(before, QLatin1String("WHERE")) || t.isWord(before, QLatin1String("AND"))
              || t.isWord(before, QLatin1String("OR")) || t.isWord(before, QLatin1String("ON"))
              || t.isKind(before, Kind::OpenParen)))
            continue;
        const size_t after = i + 1;
        static const char* const closing[] = {"AND",   "OR",    "ORDER", "GROUP", "HAVING", "LIMIT", "OFFSET", "WHERE",
                                              "UNION", "INTERSECT", "EXCEPT", "JOIN", "LEFT", "RIGHT", "INNER", "FULL",
                                              "CROSS", "FOR"};
        bool closes = after >= t.count() || t.isKind(after, Kind::CloseParen);
        for (const char* word : closing)
            closes = closes || t.isWord(after, QLatin1String(word));
        if (!closes)
            continue;
        key.append(QStringView(sql).mid(copied, token.start - copied));
        values.push_back(t.text(i).mid(1, token.length - 2).toString().replace(QLatin1String("''"), QLatin1String("'")).toUtf8());
        key.append(u'$').append(QString::number(values.size()));
        copied = token.end();
    }
    key.append(QStringView(sql).mid(copied));
    return true;
}

// The statement's tokens: the ones read with its text when the text is
// still as written, else read now into own.
const SqlTokens& tokensOf(const RewrittenStatement& statement, std::optional<SqlTokens>& own)
{
    return statement.originalTokens && statement.text == statement.original ? *statement.originalTokens
                                                                            : own.emplace(statement.text);
}

}  // namespace

bool PostgresConnection::runWithGenericPlan(const QByteArray& name, const std::vector<const char*>& texts,
                                            const std::vector<int>& lengths, Results& results)
{
    // The session plans every run for its values; a read by a key asks for
    // the plan made once, in the message of its run, and the next command
    // puts the session back. The three run as one implicit transaction: when
    // one fails, the session's setting is as it was, and the select's own
    // answer (its rows, or its failure) is what the caller reads. Two SETs
    // cost the server far less than planning the read again (a record's
    // read with its join: 0.08 ms against 0.13 ms on a busy machine).
    PGconn* connection = handle();
    if (!PQenterPipelineMode(connection))
        return false;
    bool sent = PQsendQueryParams(connection, kGenericPlans, 0, nullptr, nullptr, nullptr, nullptr, 0)
                && PQsendQueryPrepared(connection, name.constData(), static_cast<int>(texts.size()), texts.data(),
                                       lengths.data(), nullptr, 0)
                && PQsendQueryParams(connection, kCustomPlans, 0, nullptr, nullptr, nullptr, nullptr, 0)
                && PQpipelineSync(connection);
    Results generic;
    Results custom;
    finishPipeline(connection, sent, {&generic, &results, &custom});
    RewrittenStatement set;
    set.text = set.verb = QStringLiteral("SET");
    if (!sent)
        throw resultError(nullptr, set);
    PGresult* first = generic.list.empty() ? nullptr : generic.list.front();
    if (PQresultStatus(first) != PGRES_COMMAND_OK) {
        // Never refused on a server that knows the setting; a connection
        // gone is the select's failure, anything else leaves the select to
        // run as written.
        if (!first || connectionGone())
            throw resultError(first, set);
        for (PGresult* result : results.list)
            PQclear(result);
        results.list.clear();
        return false;
    }
    return true;
}

void PostgresConnection::SetPreparedSelectCacheSize(int size)
{
    while (!m_prepared.empty())
        forgetPrepared(m_prepared.back().key, true);
    freeForgotten(0);
    m_seenSelects.clear();
    m_preparedLimit = size;
}

void PostgresConnection::forgetPrepared(const QString& key, bool deallocate)
{
    const auto found = m_preparedIndex.find(key);
    if (found == m_preparedIndex.end())
        return;
    if (deallocate)
        m_forgotten.push_back(found.value()->name);
    m_prepared.erase(found.value());
    m_preparedIndex.erase(found);
}

bool PostgresConnection::connectionGone()
{
    PGconn* connection = handle();
    return !connection || PQstatus(connection) == CONNECTION_BAD || (m_wait && m_wait->GaveUp());
}

bool PostgresConnection::runAsWrittenAfter(PGresult* failure, const QString& key)
{
    // A value the column's type refuses is that value's fault, and the
    // statement stays for the next; a table changed since (or a statement
    // freed) is prepared anew when next seen; a statement the server no
    // longer takes is not prepared again. Any other failure (a lock held, a
    // timeout, a lost connection) is the select's, and running it again
    // would only wait again.
    const QByteArray state(PQresultErrorField(failure, PG_DIAG_SQLSTATE));
    if (state.startsWith("22"))
        return true;
    if (state == "0A000" || state == "26000") {
        forgetPrepared(key, state != "26000");
        return true;
    }
    if (state.startsWith("42")) {
        forgetPrepared(key, true);
        m_seenSelects.insert(key, false);
        return true;
    }
    return false;
}

std::optional<PostgresConnection::KeptRead> PostgresConnection::keptRead(const PipelineStep& step,
                                                                         const QByteArray& boundSql,
                                                                         const std::vector<Oid>& boundTypes,
                                                                         const std::vector<const char*>& boundValues,
                                                                         const std::vector<int>& boundLengths)
{
    const RewrittenStatement& statement = *step.statement;
    if (!step.byKey || m_preparedLimit <= 0 || m_serverVersion < 120000 || step.leading.isEmpty()
        || step.leading.back() != QLatin1String("SAVEPOINT ora_statement") || statement.kind != RewrittenStatement::Kind::Query
        || statement.verb != QLatin1String("SELECT") || statement.callsLayerFunctions)
        return std::nullopt;
    KeptRead kept;
    if (statement.bindNames.isEmpty()) {
        std::optional<SqlTokens> ownTokens;
        if (!preparedForm(tokensOf(statement, ownTokens), kept.key, kept.literals, true))
            return std::nullopt;
        kept.sql = kept.key.toUtf8();
        kept.types.assign(kept.literals.size(), 0);
        for (const QByteArray& literal : kept.literals) {
            kept.values.push_back(literal.constData());
            kept.lengths.push_back(static_cast<int>(literal.size()));
        }
    } else {
        // Bound: the text as the server numbers its placeholders, and the
        // types the values were sent with, which the preparation fixes.
        kept.sql = boundSql;
        kept.types = boundTypes;
        kept.values = boundValues;
        kept.lengths = boundLengths;
        kept.key = QString::fromUtf8(boundSql);
        for (Oid type : boundTypes)
            kept.key += QStringLiteral("\n-- ") + QString::number(type);
    }

    std::optional<QByteArray> name = keptName(kept.key, kept.parse);
    if (!name)
        return std::nullopt;
    kept.name = *name;
    // Kept from now on, so that the same select later in the message runs
    // through it; dropped again if the server does not prepare it. The ones
    // it pushes out are freed outside a transaction.
    if (kept.parse)
        keep(kept.key, kept.name);
    return kept;
}

std::optional<QByteArray> PostgresConnection::keptName(const QString& key, bool& isNew)
{
    isNew = false;
    const auto found = m_preparedIndex.find(key);
    if (found != m_preparedIndex.end()) {
        m_prepared.splice(m_prepared.begin(), m_prepared, found.value());
        return found.value()->name;
    }
    // A select run once is never prepared: only one run again pays for it.
    const auto seen = m_seenSelects.find(key);
    if (seen == m_seenSelects.end()) {
        if (m_seenSelects.size() >= 1024)
            m_seenSelects.clear();
        m_seenSelects.insert(key, true);
        return std::nullopt;
    }
    if (!seen.value())
        return std::nullopt;
    m_seenSelects.erase(seen);
    isNew = true;
    return "vorlex_select_" + QByteArray::number(++m_preparedNames);
}

void PostgresConnection::keep(const QString& key, const QByteArray& name)
{
    m_prepared.push_front({key, name});
    m_preparedIndex.insert(key, m_prepared.begin());
    while (static_cast<int>(m_prepared.size()) > m_preparedLimit)
        forgetPrepared(m_prepared.back().key, true);
}

void PostgresConnection::unprepared(const KeptRead& kept, bool refused)
{
    const auto found = m_preparedIndex.find(kept.key);
    if (found != m_preparedIndex.end() && found.value()->name == kept.name)
        forgetPrepared(kept.key, false);
    std::erase(m_forgotten, kept.name);
    m_seenSelects.insert(kept.key, !refused);
}

void PostgresConnection::freeForgotten(int keep)
{
    if (static_cast<int>(m_forgotten.size()) <= keep)
        return;
    QByteArray sql;
    for (const QByteArray& name : m_forgotten)
        sql += "DEALLOCATE " + name + ';';
    m_forgotten.clear();
    PGconn* connection = handle();
    // Outside a transaction, where every kept select runs, the server frees
    // them whatever came before; a connection gone frees them with the session.
    if (connection && PQstatus(connection) == CONNECTION_OK)
        PQclear(PQexec(connection, sql.constData()));
}

bool PostgresConnection::runPrepared(const RewrittenStatement& statement, Rowset& rows)
{
    if (m_preparedLimit <= 0 || InTransaction() || statement.kind != RewrittenStatement::Kind::Query
        || statement.verb != QLatin1String("SELECT") || !statement.bindNames.isEmpty() || statement.callsLayerFunctions)
        return false;
    PGconn* connection = handle();
    if (!connection)
        return false;
    std::optional<SqlTokens> ownTokens;
    QString key;
    std::vector<QByteArray> values;
    if (!preparedForm(tokensOf(statement, ownTokens), key, values))
        return false;
    bool isNew = false;
    const std::optional<QByteArray> kept = keptName(key, isNew);
    if (!kept)
        return false;
    const QByteArray& name = *kept;
    if (isNew) {
        PGresult* prepared = PQprepare(connection, name.constData(), key.toUtf8().constData(), static_cast<int>(values.size()),
                                       nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            if (!prepared || connectionGone()) {
                const DbError error = resultError(prepared, statement);
                PQclear(prepared);
                throw error;
            }
            PQclear(prepared);
            m_seenSelects.insert(key, false);
            return false;
        }
        PQclear(prepared);
        keep(key, name);
        // Freed some at a time, in one message: a session that runs more
        // kinds of select than it keeps pays one round trip for many.
        freeForgotten(kFreedTogether - 1);
    }

    std::vector<const char*> texts;
    std::vector<int> lengths;
    for (const QByteArray& value : values) {
        texts.push_back(value.constData());
        lengths.push_back(static_cast<int>(value.size()));
    }
    Results results;
    if (readingByKey() && m_serverVersion >= 120000) {
        if (!runWithGenericPlan(name, texts, lengths, results))
            return false;
    } else {
        if (!PQsendQueryPrepared(connection, name.constData(), static_cast<int>(values.size()), texts.data(),
                                 lengths.data(), nullptr, 0))
            throw resultError(nullptr, statement);
        while (PGresult* result = PQgetResult(connection))
            results.list.push_back(result);
    }
    PGresult* result = results.list.empty() ? nullptr : results.list.front();
    if (result && PQresultStatus(result) == PGRES_TUPLES_OK) {
        readRows(result, statement, rows);
        return true;
    }
    // A failure the literals might not have had: the select runs as written,
    // and its own outcome stands.
    if (!result || connectionGone() || !runAsWrittenAfter(result, key))
        throw resultError(result, statement);
    return false;
}

}  // namespace db

namespace db {

namespace {

// A value in COPY's text format: NULL as \N, the format's own characters escaped.
void appendCopyValue(QByteArray& line, const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        line.append("\\N");
        return;
    case Variant::Kind::Boolean:
        line.append(v.toBool() ? "-1" : "0");
        return;
    case Variant::Kind::Long:
        line.append(QByteArray::number(v.toLong()));
        return;
    case Variant::Kind::Double:
        line.append(QByteArray::number(v.toDouble(), 'g', 17));
        return;
    case Variant::Kind::Bytes:
        line.append("\\\\x").append(v.toBytes().toHex());
        return;
    case Variant::Kind::Text:
        break;
    }
    if (v.textRef().isEmpty()) {
        line.append("\\N");
        return;
    }
    for (const char c : v.textRef().toUtf8()) {
        switch (c) {
        case '\\': line.append("\\\\"); break;
        case '\t': line.append("\\t"); break;
        case '\n': line.append("\\n"); break;
        case '\r': line.append("\\r"); break;
        default: line.append(c); break;
        }
    }
}

}  // namespace

qint64 PostgresConnection::bulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    sendDeferredCommands();
    const ServerWait wait(*this);
    PGconn* connection = handle();
    RewrittenStatement statement;
    statement.verb = QStringLiteral("INSERT");
    statement.text = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u','));
    auto failure = [&](PGresult* result) -> DbError {
        if (PQstatus(connection) == CONNECTION_BAD || (m_wait && m_wait->GaveUp()))
            return lostConnection(QString::fromUtf8(PQerrorMessage(connection)).simplified());
        const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        QString message = diagnostic(result, PG_DIAG_MESSAGE_PRIMARY);
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        return serverError(state, message, result, statement);
    };

    PGresult* start = PQexec(connection, statement.text.toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        const DbError error = failure(start);
        PQclear(start);
        throw error;
    }
    PQclear(start);

    std::vector<Variant> row(static_cast<size_t>(columns.size()));
    QByteArray buffer;
    qint64 count = 0;
    bool sent = true;
    try {
        while (sent && next(row)) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0)
                    buffer.append('\t');
                appendCopyValue(buffer, row[i]);
            }
            buffer.append('\n');
            ++count;
            if (buffer.size() > (1 << 20)) {
                sent = PQputCopyData(connection, buffer.constData(), static_cast<int>(buffer.size())) == 1;
                buffer.clear();
            }
        }
    } catch (...) {
        // The session must leave COPY before anything else can run on it.
        PQputCopyEnd(connection, "the client stopped sending");
        while (PGresult* rest = PQgetResult(connection))
            PQclear(rest);
        throw;
    }
    if (sent && !buffer.isEmpty())
        sent = PQputCopyData(connection, buffer.constData(), static_cast<int>(buffer.size())) == 1;
    PQputCopyEnd(connection, sent ? nullptr : "the client stopped sending");
    PGresult* end = PQgetResult(connection);
    const bool ok = PQresultStatus(end) == PGRES_COMMAND_OK;
    std::optional<DbError> error;
    if (!ok)
        error = failure(end);
    PQclear(end);
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    if (error)
        throw *error;
    return count;
}

}  // namespace db
