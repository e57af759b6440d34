#include "platform/db/sqliteconnection.h"

#include "platform/db/oraclefunctions.h"
#include "platform/db/selectlist.h"
#include "platform/db/sqltext.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace db {

namespace {

using Kind = SqlToken::Kind;

QString unquoted(QStringView name)
{
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'`' || name.front() == u'['))
        return name.mid(1, name.size() - 2).toString();
    return name.toString();
}

// A table's name as SQLite reads it whatever it holds.
QString quotedName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// An error raised as an ORA text by one of the layer's SQL functions.
std::optional<DbError> oraTextError(const QString& message)
{
    const qsizetype at = message.indexOf(QLatin1String("ORA-"));
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const int number = message.mid(at + 4, 5).toInt(&ok);
    if (!ok)
        return std::nullopt;
    QString rest = message.mid(at + 9);
    if (rest.startsWith(QLatin1String(": ")))
        rest = rest.mid(2);
    return DbError(number, rest);
}

void raiseOra(sqlite3_context* context, int number, const QString& message)
{
    const QByteArray text = QStringLiteral("ORA-%1: %2").arg(number, 5, 10, QLatin1Char('0')).arg(message).toUtf8();
    sqlite3_result_error(context, text.constData(), static_cast<int>(text.size()));
}

void sequenceNextValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<SqliteConnection*>(sqlite3_user_data(context));
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toUpper();
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "UPDATE ora_sequence SET last_value = last_value + increment_by WHERE name = ?1 "
                                "RETURNING last_value",
                                -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        raiseOra(context, ora::SequenceDoesNotExist, QStringLiteral("sequence %1 does not exist").arg(name));
        return;
    }
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(statement, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const qint64 value = sqlite3_column_int64(statement, 0);
        self->currentSequenceValues().insert(name, value);
        sqlite3_result_int64(context, value);
    } else if (rc == SQLITE_DONE) {
        raiseOra(context, ora::SequenceDoesNotExist, QStringLiteral("sequence %1 does not exist").arg(name));
    } else {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(context, rc);
    }
    sqlite3_finalize(statement);
}

// The server's concatenation: NULL operands are skipped, and an empty result is NULL.
void concatenate(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    QByteArray joined;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        joined.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i]));
    }
    if (joined.isEmpty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, joined.constData(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
}

void sequenceCurrentValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<SqliteConnection*>(sqlite3_user_data(context));
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toUpper();
    const auto it = self->currentSequenceValues().constFind(name);
    if (it == self->currentSequenceValues().constEnd()) {
        raiseOra(context, 8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(name));
        return;
    }
    sqlite3_result_int64(context, it.value());
}

QString textOf(sqlite3_value* value)
{
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(utf8, sqlite3_value_bytes(value));
}

// The server's DUMP(value[, format]) of a text.
void dump(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    int format = oracle::kDefaultDumpFormat;
    if (argc > 1)
        format = sqlite3_value_type(argv[1]) == SQLITE_NULL ? -1 : sqlite3_value_int(argv[1]);
    QString value;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        break;
    case SQLITE_TEXT:
        value = textOf(argv[0]);
        break;
    case SQLITE_BLOB:
        raiseOra(context, ora::InconsistentDatatypes, QStringLiteral("inconsistent datatypes: expected CHAR got BINARY"));
        return;
    default:
        raiseOra(context, ora::InconsistentDatatypes, QStringLiteral("inconsistent datatypes: expected CHAR got NUMBER"));
        return;
    }
    try {
        const QByteArray text = oracle::Dump(value, format).toUtf8();
        sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } catch (const DbError& error) {
        raiseOra(context, error.oraNumber(), error.message());
    }
}

// The server's UNISTR(text).
void unistr(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        const QString text = oracle::Unistr(textOf(argv[0]));
        if (text.isEmpty()) {
            sqlite3_result_null(context);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    } catch (const DbError& error) {
        raiseOra(context, error.oraNumber(), error.message());
    }
}

// The column names in "(a, b)" starting at the opening parenthesis at i.
QStringList parenthesisedNames(const SqlTokens& t, size_t open)
{
    QStringList names;
    if (!t.isKind(open, Kind::OpenParen))
        return names;
    const size_t close = t.matchingParen(open);
    for (size_t i = open + 1; i < close; ++i) {
        if (t.at(i).kind != Kind::Word && t.at(i).kind != Kind::QuotedName)
            continue;
        names.append(unquoted(t.text(i)).toUpper());
        // Only the first word of each item is the column; ordering or collation words follow it.
        while (i + 1 < close && t.at(i + 1).kind != Kind::Comma)
            ++i;
    }
    return names;
}

QString sysName(const QString& table, const QStringList& columns)
{
    return QStringLiteral("SYS_C(%1.%2)").arg(table, columns.join(u','));
}

}  // namespace

SqliteConnection::SqliteConnection(const ConnectOptions& options) : Connection(options, QStringLiteral("QSQLITE")) {}

void SqliteConnection::prepareOpen()
{
    const QString& path = dsn().path;
    if (!m_options.createIfMissing && !QFileInfo(path).isFile()) {
        throw DbError(ora::UnresolvedIdentifier,
                      QStringLiteral("TNS:could not resolve the connect identifier specified (no database file %1)").arg(path));
    }
    database().setDatabaseName(path);
    database().setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(dsn().lockTimeoutMs));
}

sqlite3* SqliteConnection::handle()
{
    return NativeHandle<sqlite3*>(database().driver()->handle(), "sqlite3*");
}

void SqliteConnection::createWorkTables()
{
    // The server's global temporary work table of the batch reader look-up
    // (LT_COMMON.GetReaderData): each session has its own rows, which its
    // commit deletes (db::EmptyAtCommit) and its rollback takes with it. It
    // stands in front of the library's own table of that name.
    runNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lt_tmp_table (text varchar(40))"));
    runNative(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.lt_tmp_table_text_idx ON lt_tmp_table (text)"));
}

void SqliteConnection::configureSession()
{
    sqlite3* db = handle();
    if (!db)
        throw DbError(ora::InternalError, QStringLiteral("the SQLite driver gives no database handle"));
    sqlite3_extended_result_codes(db, 1);
    runNative(QStringLiteral("PRAGMA foreign_keys = ON"));
    runNative(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    configureCache();
    keepStatisticsCurrent();
    // Readers never wait for the writer with a write-ahead log; a read-only
    // file keeps its journal mode.
    try {
        runNative(QStringLiteral("PRAGMA journal_mode = WAL"));
        runNative(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const DbError&) {
    }
    createWorkTables();
    sqlite3_create_function_v2(db, "ora_nextval", 1, SQLITE_UTF8, this, &sequenceNextValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_currval", 1, SQLITE_UTF8, this, &sequenceCurrentValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_concat", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &concatenate, nullptr,
                               nullptr, nullptr);
    for (const int arguments : {1, 2})
        sqlite3_create_function_v2(db, "dump", arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &dump, nullptr,
                                   nullptr, nullptr);
    sqlite3_create_function_v2(db, "unistr", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &unistr, nullptr, nullptr,
                               nullptr);
}

void SqliteConnection::configureCache()
{
    // Each page a process maps for the first time costs the virtual machines
    // desks run on 10-20 us, a read of a page the system holds about 3 us:
    // the library read through a memory map made every first list of a
    // session pay for its pages one fault at a time (the allocation desk's
    // request list of 663 rows: 10,000 faults, 160-190 ms the first time,
    // 31-36 ms after). Read into a page cache of the session's own, the first
    // list pays a read per page, and the cache's memory is taken from the
    // heap the client touched at start (rt::StartHeapWarmUp). The request
    // list of today and a reader's 2,000 returned loans on the million-copy
    // library, first in a new process / warm, in ms, with the heap warmed:
    //   16 MB cache + mapped file    154/33    120/48
    //   2 MB cache                    50/46     85/80
    //   8 MB cache                    72/50     87/79
    //   64 MB cache                  107/28    110/54
    // A larger cache is faster warm but takes longer to fill the first time;
    // 8 MB holds the pages a large change dirties and both lists stay well
    // under 100 ms first and warm (scripts/bench desk repeats the study of
    // the lists through the bare driver).
    runNative(QStringLiteral("PRAGMA cache_size = %1").arg(SqliteCacheSize));
    runNative(QStringLiteral("PRAGMA mmap_size = %1").arg(SqliteMemoryMapBytes));
}

void SqliteConnection::readLong(bool on)
{
    // A long list reads pages all over the file, most of them more than
    // once, batch after batch, where the cache holds a batch's at most: read
    // through the cache, every one of them is a read of the file again.
    // Mapped, a page read once stays at hand, and the system maps its
    // neighbours with it. The 74,271 titles of a two-character call-number
    // prefix on the million-copy library, in paired runs: 2.6-3.4 s read
    // into the cache, 2.0-2.5 s mapped, the first listing of a session
    // included (330,000 reads of 90,000 pages a listing before). The mapping
    // ends with the long read, so that the next desk's list pays no first
    // touch of a mapped page (see configureCache). A mapping a statement
    // still reads from stays until the next change of size; SQLite never
    // unmaps a page in use.
    try {
        runNative(QStringLiteral("PRAGMA mmap_size = %1").arg(on ? SqliteLongReadMapBytes : SqliteMemoryMapBytes));
    } catch (const DbError&) {
        // Read through the cache, as every other list.
    }
}

void SqliteConnection::keepStatisticsCurrent()
{
    // Without statistics the planner takes the first index it can use, and a
    // location's arrivals read the location's copies instead of its arrivals.
    runNative(QStringLiteral("PRAGMA analysis_limit = %1").arg(SqliteAnalysisRowLimit));
    // A library that never had statistics (loaded by other means than the
    // demo tool) gets them at its first login. A tool building a new file
    // gathers them itself once its data is in.
    if (m_options.createIfMissing)
        return;
    QSqlQuery stat(database());
    const bool analysed = stat.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"))
                          && stat.next();
    stat.finish();
    QStringList missing;
    if (analysed) {
        // Statistics emptied or gathered before a table had rows: the tables
        // that hold rows and have none are analysed by themselves. An empty
        // table never gets a row of statistics, so it is not asked after.
        QSqlQuery tables(database());
        if (tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                       "ESCAPE '\\' AND name NOT IN (SELECT tbl FROM sqlite_stat1)"))) {
            while (tables.next())
                missing << tables.value(0).toString();
        }
        tables.finish();
        QStringList unanalysed;
        for (const QString& table : std::as_const(missing)) {
            QSqlQuery rows(database());
            if (rows.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quotedName(table))) && rows.next())
                unanalysed << table;
        }
        if (unanalysed.isEmpty())
            return;
        missing = unanalysed;
    }
    // Never waits for another session's write lock: a read-only file or one
    // another desk is writing gets its statistics at a later login.
    sqlite3_busy_timeout(handle(), 0);
    try {
        if (!analysed) {
            runNative(QStringLiteral("ANALYZE"));
        } else {
            for (const QString& table : std::as_const(missing))
                runNative(QStringLiteral("ANALYZE %1").arg(quotedName(table)));
        }
    } catch (const DbError&) {
    }
    sqlite3_busy_timeout(handle(), dsn().lockTimeoutMs);
}

void SqliteConnection::optimizeAtClose()
{
    // Brings the statistics of the tables this session used up to date when
    // they have grown many times over since they were gathered; a close never
    // waits for another session's write lock for it.
    if (!database().isOpen() || IsLost() || !handle())
        return;
    sqlite3_busy_timeout(handle(), 0);
    try {
        runNative(QStringLiteral("PRAGMA optimize"));
    } catch (const DbError&) {
    }
}

QString SqliteConnection::beginStatement() const
{
    // The write lock is taken at the start, so that rows read in the
    // transaction cannot change before it writes: SQLite's FOR UPDATE.
    return QStringLiteral("BEGIN IMMEDIATE");
}

bool SqliteConnection::transactionSurvivedFailure()
{
    sqlite3* db = handle();
    return db && sqlite3_get_autocommit(db) == 0;
}

QString SqliteConnection::serverTimestampSql() const
{
    return QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

void SqliteConnection::schemaChanged()
{
    m_schemas.clear();
    m_partialIndexColumns.reset();
    // SQLite prepares a kept statement again when the schema changed under
    // it; dropping them after the layer's own DDL also frees what they held.
    clearStatementCache();
}

DbError SqliteConnection::openError(const QSqlError& error) const
{
    return DbError(ora::UnresolvedIdentifier,
                   QStringLiteral("TNS:could not resolve the connect identifier specified (%1: %2)")
                       .arg(dsn().path, error.databaseText()));
}

std::optional<qint64> SqliteConnection::runEmulated(const RewrittenStatement& statement)
{
    if (!statement.sequence)
        return std::nullopt;
    const auto& s = *statement.sequence;
    const QString name = QStringLiteral("'%1'").arg(s.name);  // a plain identifier: letters, digits, _ $ #
    if (s.create) {
        runNative(QStringLiteral("CREATE TABLE IF NOT EXISTS ora_sequence (name TEXT PRIMARY KEY, "
                                 "last_value INTEGER NOT NULL, increment_by INTEGER NOT NULL)"));
        try {
            runNative(QStringLiteral("INSERT INTO ora_sequence (name, last_value, increment_by) VALUES (%1, %2, %3)")
                          .arg(name)
                          .arg(s.startWith - s.incrementBy)
                          .arg(s.incrementBy));
        } catch (const DbError& error) {
            if (error.oraNumber() == ora::UniqueConstraint)
                throw DbError(ora::NameAlreadyUsed, QStringLiteral("name is already used by an existing object"));
            throw;
        }
        return 0;
    }
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("DELETE FROM ora_sequence WHERE name = %1").arg(name)) || query.numRowsAffected() == 0)
        throw DbError(ora::SequenceDoesNotExist, QStringLiteral("sequence does not exist"));
    return 0;
}

DbError SqliteConnection::statementError(const QSqlQuery&, const QSqlError& error, const RewrittenStatement& statement)
{
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok);
    if (!ok && handle())
        code = sqlite3_extended_errcode(handle());
    QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (auto raised = oraTextError(message))
        return *raised;

    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT:
        return constraintError(code, message, statement);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(ora::ResourceBusy,
                       QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired: ") + message);
    case SQLITE_READONLY:
        return DbError(ora::ReadOnlyDatabase, QStringLiteral("database open for read-only access: ") + message);
    case SQLITE_MISMATCH:
        return DbError(ora::InvalidNumber, QStringLiteral("invalid number: ") + message);
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table")))
            return DbError(ora::TableDoesNotExist, QStringLiteral("table or view does not exist: ") + message);
        if (message.startsWith(QLatin1String("no such column")) || message.startsWith(QLatin1String("no such function"))) {
            const QString name = message.section(u':', 1).trimmed().toUpper();
            return DbError(ora::InvalidIdentifier, QStringLiteral("\"%1\": invalid identifier: %2").arg(name, message));
        }
        if (message.contains(QLatin1String("already exists")))
            return DbError(ora::NameAlreadyUsed, QStringLiteral("name is already used by an existing object: ") + message);
        return DbError(ora::InvalidSqlStatement, QStringLiteral("invalid SQL statement: ") + message);
    default:
        return DbError(ora::InternalError, QStringLiteral("internal error [SQLite %1]: %2").arg(code).arg(message));
    }
}

DbError SqliteConnection::constraintError(int code, const QString& message, const RewrittenStatement& statement)
{
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DbError(ora::UniqueConstraint,
                       QStringLiteral("unique constraint (%1) violated: %2").arg(uniqueKeyName(message), message));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        if (statement.text.trimmed().startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive))
            return deferredForeignKeyError(message);
        return foreignKeyError(message, statement);
    case SQLITE_CONSTRAINT_NOTNULL: {
        const QStringList target = message.section(u':', 1).trimmed().toUpper().split(u'.');
        const QString column = QStringLiteral("(\"%1\")").arg(target.join(QLatin1String("\".\"")));
        if (statement.verb == QLatin1String("UPDATE"))
            return DbError(ora::CannotUpdateToNull, QStringLiteral("cannot update %1 to NULL: %2").arg(column, message));
        return DbError(ora::CannotInsertNull, QStringLiteral("cannot insert NULL into %1: %2").arg(column, message));
    }
    case SQLITE_CONSTRAINT_CHECK:
        return DbError(ora::CheckConstraint,
                       QStringLiteral("check constraint (%1) violated: %2")
                           .arg(message.section(u':', 1).trimmed().toUpper(), message));
    default:
        return DbError(ora::InternalError, QStringLiteral("internal error [SQLite %1]: %2").arg(code).arg(message));
    }
}

QString SqliteConnection::uniqueKeyName(const QString& message)
{
    // "UNIQUE constraint failed: reader.cert_id, reader.name" or "...: index 'name'"
    const QString detail = message.section(u':', 1).trimmed();
    if (detail.startsWith(QLatin1String("index ")))
        return detail.mid(6).remove(u'\'').toUpper();
    QString table;
    QStringList columns;
    for (const QString& part : detail.split(u',')) {
        const QString p = part.trimmed();
        table = p.section(u'.', 0, 0).toUpper();
        columns.append(p.section(u'.', 1).toUpper());
    }
    const TableSchema& schema = schemaOf(table);
    for (const UniqueKey& key : schema.uniqueKeys) {
        if (QSet<QString>(key.columns.begin(), key.columns.end()) == QSet<QString>(columns.begin(), columns.end()))
            return key.name.isEmpty() ? sysName(table, columns) : key.name;
    }
    return sysName(table, columns);
}

QString SqliteConnection::foreignKeyName(const ForeignKey& key) const
{
    return key.name.isEmpty() ? sysName(key.table, key.columns) : key.name;
}

DbError SqliteConnection::foreignKeyError(const QString& message, const RewrittenStatement& statement)
{
    // SQLite does not say which key failed; the statement and the schema tell.
    const SqlTokens t(statement.text);
    QString target;
    size_t where = t.count();
    QStringList assigned;
    if (statement.verb == QLatin1String("DELETE") && t.isWord(1, QLatin1String("FROM")))
        target = unquoted(t.text(2)).toUpper();
    else if (statement.verb == QLatin1String("INSERT") && t.isWord(1, QLatin1String("INTO")))
        target = unquoted(t.text(2)).toUpper();
    else if (statement.verb == QLatin1String("UPDATE"))
        target = unquoted(t.text(1)).toUpper();
    for (size_t i = 0; i < t.count(); ++i) {
        if (t.depth()[i] == 0 && t.isWord(i, QLatin1String("WHERE"))) {
            where = i;
            break;
        }
        if (statement.verb == QLatin1String("UPDATE") && t.depth()[i] == 0 && t.isOperator(i + 1, QLatin1String("="))
            && t.at(i).kind == Kind::Word)
            assigned.append(t.text(i).toString().toUpper());
    }

    const TableSchema& own = schemaOf(target);
    const bool parentMissing = statement.verb == QLatin1String("INSERT")
                               || (statement.verb == QLatin1String("UPDATE")
                                   && std::any_of(own.foreignKeys.begin(), own.foreignKeys.end(), [&](const ForeignKey& k) {
                                          return std::any_of(k.columns.begin(), k.columns.end(),
                                                             [&](const QString& c) { return assigned.contains(c); });
                                      }));
    if (parentMissing) {
        for (const ForeignKey& key : own.foreignKeys) {
            const bool touched = statement.verb == QLatin1String("INSERT")
                                 || std::any_of(key.columns.begin(), key.columns.end(),
                                                [&](const QString& c) { return assigned.contains(c); });
            if (touched) {
                return DbError(ora::ParentKeyNotFound,
                               QStringLiteral("integrity constraint (%1) violated - parent key not found: %2")
                                   .arg(foreignKeyName(key), message));
            }
        }
        return DbError(ora::ParentKeyNotFound,
                       QStringLiteral("integrity constraint violated - parent key not found: ") + message);
    }

    std::vector<ForeignKey> children;
    for (const QString& table : allTables()) {
        for (const ForeignKey& key : schemaOf(table).foreignKeys) {
            if (key.parent == target)
                children.push_back(key);
        }
    }
    const ForeignKey* found = children.empty() ? nullptr : &children.front();
    if (children.size() > 1 && statement.bindNames.isEmpty()) {
        // Ask each child table whether it holds rows of the parent rows the
        // statement meant to change.
        const QString condition = where < t.count() ? statement.text.mid(t.at(where).start) : QString();
        for (const ForeignKey& key : children) {
            const QStringList parentColumns = key.parentColumns.isEmpty() ? schemaOf(target).primaryKey : key.parentColumns;
            if (parentColumns.size() != key.columns.size())
                continue;
            const QString probe = QStringLiteral("SELECT 1 FROM \"%1\" WHERE (%2) IN (SELECT %3 FROM \"%4\" %5) LIMIT 1")
                                      .arg(schemaOf(key.table).declaredName, key.columns.join(u','),
                                           parentColumns.join(u','), own.declaredName, condition);
            QSqlQuery query(database());
            if (query.exec(probe) && query.next()) {
                found = &key;
                break;
            }
        }
    }
    if (!found)
        return DbError(ora::ChildRecordFound, QStringLiteral("integrity constraint violated - child record found: ") + message);
    return DbError(ora::ChildRecordFound, QStringLiteral("integrity constraint (%1) violated - child record found: %2")
                                              .arg(foreignKeyName(*found), message));
}

DbError SqliteConnection::deferredForeignKeyError(const QString& message)
{
    QSqlQuery check(database());
    if (check.exec(QStringLiteral("PRAGMA foreign_key_check")) && check.next()) {
        const QString table = check.value(0).toString().toUpper();
        const QString parent = check.value(2).toString().toUpper();
        const int id = check.value(3).toInt();
        QSqlQuery list(database());
        QStringList columns;
        if (list.exec(QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(schemaOf(table).declaredName))) {
            while (list.next()) {
                if (list.value(0).toInt() == id)
                    columns.append(list.value(3).toString().toUpper());
            }
        }
        for (const ForeignKey& key : schemaOf(table).foreignKeys) {
            if (key.parent == parent && key.columns == columns) {
                return DbError(ora::ParentKeyNotFound,
                               QStringLiteral("integrity constraint (%1) violated - parent key not found: %2")
                                   .arg(foreignKeyName(key), message));
            }
        }
    }
    return DbError(ora::ParentKeyNotFound, QStringLiteral("integrity constraint violated - parent key not found: ") + message);
}

std::vector<QString> SqliteConnection::allTables()
{
    std::vector<QString> tables;
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        while (query.next())
            tables.push_back(query.value(0).toString().toUpper());
    }
    return tables;
}

const SqliteConnection::TableSchema& SqliteConnection::schemaOf(const QString& table)
{
    const QString key = table.toUpper();
    auto it = m_schemas.find(key);
    if (it != m_schemas.end())
        return it->second;
    TableSchema& schema = m_schemas[key];

    QSqlQuery master(database());
    master.prepare(QStringLiteral("SELECT name, sql, type FROM sqlite_master WHERE type IN ('table', 'view') AND upper(name) = ?"));
    master.addBindValue(key);
    if (!master.exec() || !master.next())
        return schema;
    schema.exists = true;
    schema.declaredName = master.value(0).toString();
    const QString createSql = master.value(1).toString();
    master.finish();

    QSqlQuery info(database());
    if (info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(schema.declaredName))) {
        QList<QPair<int, QString>> pk;
        while (info.next()) {
            const QString column = info.value(1).toString().toUpper();
            schema.columnTypes.insert(column, info.value(2).toString());
            if (info.value(5).toInt() > 0)
                pk.append({info.value(5).toInt(), column});
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            schema.primaryKey.append(p.second);
    }

    // Constraint names live only in the CREATE TABLE text.
    const SqlTokens t(createSql);
    size_t open = 0;
    while (open < t.count() && t.at(open).kind != Kind::OpenParen)
        ++open;
    const size_t close = open < t.count() ? t.matchingParen(open) : t.count();
    size_t partStart = open + 1;
    for (size_t i = open + 1; i <= close && i < t.count() + 1; ++i) {
        if (i < close && !(t.at(i).kind == Kind::Comma && t.depth()[i] == t.depth()[open] + 1))
            continue;
        const size_t a = partStart, b = i;  // [a, b)
        partStart = i + 1;
        if (a >= b)
            continue;
        QString constraintName;
        size_t k = a;
        if (t.isWord(k, QLatin1String("CONSTRAINT"))) {
            constraintName = unquoted(t.text(k + 1)).toUpper();
            k += 2;
        }
        if (t.isWord(k, QLatin1String("PRIMARY")) && t.isWord(k + 1, QLatin1String("KEY"))) {
            schema.uniqueKeys.push_back({constraintName, parenthesisedNames(t, k + 2)});
        } else if (t.isWord(k, QLatin1String("UNIQUE"))) {
            schema.uniqueKeys.push_back({constraintName, parenthesisedNames(t, k + 1)});
        } else if (t.isWord(k, QLatin1String("FOREIGN")) && t.isWord(k + 1, QLatin1String("KEY"))) {
            ForeignKey fk{constraintName, key, parenthesisedNames(t, k + 2), {}, {}};
            for (size_t r = k + 2; r < b; ++r) {
                if (t.isWord(r, QLatin1String("REFERENCES"))) {
                    fk.parent = unquoted(t.text(r + 1)).toUpper();
                    fk.parentColumns = parenthesisedNames(t, r + 2);
                    break;
                }
            }
            schema.foreignKeys.push_back(fk);
        } else if (!t.isWord(k, QLatin1String("CHECK")) && constraintName.isEmpty()) {
            // A column definition, with constraints of its own.
            const QString column = unquoted(t.text(k)).toUpper();
            QString pending;
            for (size_t r = k + 1; r < b; ++r) {
                if (t.isWord(r, QLatin1String("CONSTRAINT"))) {
                    pending = unquoted(t.text(r + 1)).toUpper();
                    ++r;
                } else if (t.isWord(r, QLatin1String("PRIMARY")) || t.isWord(r, QLatin1String("UNIQUE"))) {
                    schema.uniqueKeys.push_back({pending, {column}});
                    pending.clear();
                } else if (t.isWord(r, QLatin1String("REFERENCES"))) {
                    schema.foreignKeys.push_back(
                        {pending, key, {column}, unquoted(t.text(r + 1)).toUpper(), parenthesisedNames(t, r + 2)});
                    pending.clear();
                } else if (t.isWord(r, QLatin1String("CHECK")) || t.isWord(r, QLatin1String("NOT"))
                           || t.isWord(r, QLatin1String("DEFAULT"))) {
                    pending.clear();
                }
            }
        }
    }

    // Unique indexes made by CREATE UNIQUE INDEX carry their own names.
    QSqlQuery indexes(database());
    if (indexes.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(schema.declaredName))) {
        std::vector<QString> names;
        while (indexes.next()) {
            if (indexes.value(2).toInt() == 1 && indexes.value(3).toString() == QLatin1String("c"))
                names.push_back(indexes.value(1).toString());
        }
        for (const QString& name : names) {
            QSqlQuery columns(database());
            UniqueKey unique{name.toUpper(), {}};
            if (columns.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(name))) {
                while (columns.next())
                    unique.columns.append(columns.value(2).toString().toUpper());
            }
            schema.uniqueKeys.push_back(unique);
        }
    }
    return schema;
}

namespace {

// The tables a statement names after FROM and JOIN, by alias and by name.
void collectTables(const SqlTokens& tokens, QHash<QString, QString>& tables)
{
    for (size_t i = 0; i + 1 < tokens.count(); ++i) {
        if (!(tokens.isWord(i, QLatin1String("FROM")) || tokens.isWord(i, QLatin1String("JOIN"))))
            continue;
        size_t k = i + 1;
        while (k < tokens.count() && (tokens.at(k).kind == Kind::Word || tokens.at(k).kind == Kind::QuotedName)
               && !IsReservedWord(tokens.text(k))) {
            const QString table = unquoted(tokens.text(k)).toUpper();
            tables.insert(table, table);
            ++k;
            if (tokens.isWord(k, QLatin1String("AS")))
                ++k;
            if (k < tokens.count() && tokens.at(k).kind == Kind::Word && !IsReservedWord(tokens.text(k))) {
                tables.insert(tokens.text(k).toString().toUpper(), table);
                ++k;
            }
            if (!tokens.isKind(k, Kind::Comma))
                break;
            ++k;
        }
    }
}

}  // namespace

std::vector<Column> SqliteConnection::describeColumns(const QSqlQuery& query, const RewrittenStatement& statement,
                                                      const Rowset& rows)
{
    const QSqlRecord record = query.record();
    auto* statementHandle = NativeHandle<sqlite3_stmt*>(query.result()->handle(), "sqlite3_stmt*");
    return describeStatement(statementHandle, record.count(), [&](int i) { return record.fieldName(i); }, statement, rows);
}

std::vector<Column> SqliteConnection::describeStatement(sqlite3_stmt* statementHandle, int count,
                                                        const std::function<QString(int)>& fieldName,
                                                        const RewrittenStatement& statement, const Rowset& rows,
                                                        bool* typedFromRows)
{
    std::optional<SqlTokens> ownTokens;
    const SqlTokens& originalTokens =
        statement.originalTokens ? *statement.originalTokens : ownTokens.emplace(statement.original);
    const auto names = OracleColumnNames(originalTokens, count);

    // Columns of tables have their declared type; only an expression's type
    // needs the statement taken apart, which a statement run per record
    // should not pay for.
    std::vector<const char*> declaredTypes(static_cast<size_t>(count), nullptr);
    bool everyColumnDeclared = true;
    for (int i = 0; i < count; ++i) {
        declaredTypes[static_cast<size_t>(i)] = statementHandle ? sqlite3_column_decltype(statementHandle, i) : nullptr;
        everyColumnDeclared = everyColumnDeclared && declaredTypes[static_cast<size_t>(i)];
    }
    std::optional<SqlTokens> tokens;
    std::optional<std::vector<SelectItem>> items;
    QHash<QString, QString> tables;
    if (!everyColumnDeclared) {
        tokens.emplace(statement.text);
        items = OuterSelectList(*tokens);
        if (items && static_cast<int>(items->size()) != count)
            items.reset();
        // The tables the statement names, by alias and by name, for the type
        // of a column that an expression passes through (max(queue_no) is a number).
        collectTables(*tokens, tables);
    }

    std::vector<Column> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Column& c = columns[static_cast<size_t>(i)];
        c.name = names ? names->at(i) : fieldName(i).toUpper();
        const char* declared = declaredTypes[static_cast<size_t>(i)];
        FieldType type;
        if (declared) {
            // A handful of declared types recur in every statement.
            thread_local QHash<QByteArray, FieldType> knownTypes;
            const QByteArray key(declared);
            auto known = knownTypes.constFind(key);
            if (known == knownTypes.cend())
                known = knownTypes.insert(key, TypeOfDeclaredColumn(QString::fromUtf8(declared)));
            type = *known;
        } else if (items) {
            type = inferExpression(*tokens, (*items)[static_cast<size_t>(i)].first, (*items)[static_cast<size_t>(i)].last, tables);
        }
        if (type.code == typecode::None) {
            if (typedFromRows)
                *typedFromRows = true;
            type.code = typecode::Text;
            for (qsizetype r = 0; r < rows.rowCount; ++r) {
                const Variant& v = rows.value(r, i);
                if (v.isNumber()) {
                    type.code = typecode::Double;
                    break;
                }
                if (v.isBytes()) {
                    type.code = typecode::LongBinary;
                    break;
                }
                if (!v.isNull())
                    break;
            }
        }
        c.typeCode = type.code;
        c.size = type.size;
    }
    return columns;
}

FieldType SqliteConnection::inferExpression(const SqlTokens& t, size_t first, size_t last,
                                            const QHash<QString, QString>& tables)
{
    while (first < last && t.at(first).kind == Kind::OpenParen && t.matchingParen(first) == last) {
        ++first;
        --last;
    }
    if (first > last || last >= t.count())
        return {};
    auto columnType = [&](const QString& qualifier, const QString& column) -> FieldType {
        QStringList candidates;
        if (!qualifier.isEmpty())
            candidates.append(tables.value(qualifier, qualifier));
        else
            candidates = tables.values();
        for (const QString& table : candidates) {
            const TableSchema& schema = schemaOf(table);
            const auto it = schema.columnTypes.constFind(column);
            if (it != schema.columnTypes.constEnd())
                return TypeOfDeclaredColumn(it.value());
        }
        return {};
    };

    if (first == last) {
        switch (t.at(first).kind) {
        case Kind::Number:
            return {typecode::Double, 0};
        case Kind::String:
            return {typecode::Text, 0};
        case Kind::Word:
        case Kind::QuotedName:
            if (t.isWord(first, QLatin1String("NULL")))
                return {};
            return columnType({}, unquoted(t.text(first)).toUpper());
        default:
            return {};
        }
    }
    if (last == first + 2 && t.isKind(first + 1, Kind::Dot))
        return columnType(unquoted(t.text(first)).toUpper(), unquoted(t.text(last)).toUpper());

    if (t.at(first).kind == Kind::Word && t.isKind(first + 1, Kind::OpenParen) && t.matchingParen(first + 1) == last) {
        static const QSet<QString> numeric = {
            QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("TOTAL"),
            QStringLiteral("LENGTH"), QStringLiteral("INSTR"), QStringLiteral("ABS"), QStringLiteral("ROUND"),
            QStringLiteral("TRUNC"), QStringLiteral("FLOOR"), QStringLiteral("CEIL"), QStringLiteral("CEILING"),
            QStringLiteral("MOD"), QStringLiteral("SIGN"), QStringLiteral("POWER"), QStringLiteral("SQRT"),
            QStringLiteral("ORA_NEXTVAL"), QStringLiteral("ORA_CURRVAL"), QStringLiteral("ROW_NUMBER"),
            QStringLiteral("RANK"), QStringLiteral("DENSE_RANK"), QStringLiteral("TO_NUMBER")};
        static const QSet<QString> text = {
            QStringLiteral("SUBSTR"), QStringLiteral("SUBSTRING"), QStringLiteral("TRIM"), QStringLiteral("LTRIM"),
            QStringLiteral("RTRIM"), QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("REPLACE"),
            QStringLiteral("LPAD"), QStringLiteral("RPAD"), QStringLiteral("TO_CHAR"), QStringLiteral("DUMP"),
            QStringLiteral("UNISTR"), QStringLiteral("CONCAT"), QStringLiteral("CHR"), QStringLiteral("HEX"),
            QStringLiteral("QUOTE"), QStringLiteral("STRFTIME"), QStringLiteral("DATE"), QStringLiteral("TIME"),
            QStringLiteral("DATETIME"), QStringLiteral("TYPEOF"), QStringLiteral("GROUP_CONCAT"),
            QStringLiteral("ORA_CONCAT")};
        static const QSet<QString> passThrough = {
            QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("NVL"), QStringLiteral("COALESCE"),
            QStringLiteral("IFNULL"), QStringLiteral("NULLIF")};
        const QString function = t.text(first).toString().toUpper();
        if (numeric.contains(function))
            return {typecode::Double, 0};
        if (text.contains(function))
            return {typecode::Text, 0};
        if (function == QLatin1String("CAST")) {
            for (size_t i = first + 2; i < last; ++i) {
                if (t.isWord(i, QLatin1String("AS")) && t.depth()[i] == t.depth()[first] + 1)
                    return TypeOfDeclaredColumn(QStringView(t.sql()).mid(t.at(i + 1).start, t.at(last - 1).end() - t.at(i + 1).start));
            }
            return {};
        }
        if (passThrough.contains(function)) {
            size_t argStart = first + 2;
            const int argDepth = t.depth()[first] + 1;
            for (size_t i = first + 2; i <= last; ++i) {
                if (i == last || (t.isKind(i, Kind::Comma) && t.depth()[i] == argDepth)) {
                    if (i > argStart) {
                        const FieldType type = inferExpression(t, argStart, i - 1, tables);
                        if (type.code != typecode::None)
                            return type;
                    }
                    argStart = i + 1;
                }
            }
        }
        return {};
    }

    if (t.isWord(first, QLatin1String("CASE"))) {
        const int d = t.depth()[first];
        for (size_t i = first + 1; i < last; ++i) {
            if (t.depth()[i] != d || !t.isWord(i, QLatin1String("THEN")))
                continue;
            size_t end = i + 1;
            while (end < last && !(t.depth()[end] == d && (t.isWord(end, QLatin1String("WHEN")) || t.isWord(end, QLatin1String("ELSE"))
                                                           || t.isWord(end, QLatin1String("END")))))
                ++end;
            if (end > i + 1) {
                const FieldType type = inferExpression(t, i + 1, end - 1, tables);
                if (type.code != typecode::None)
                    return type;
            }
        }
        return {};
    }

    const int d = t.depth()[first];
    bool arithmetic = false;
    for (size_t i = first; i <= last; ++i) {
        if (t.depth()[i] != d || t.at(i).kind != Kind::Operator)
            continue;
        if (t.text(i) == u"||")
            return {typecode::Text, 0};
        if (t.text(i) == u"+" || t.text(i) == u"-" || t.text(i) == u"*" || t.text(i) == u"/" || t.text(i) == u"%")
            arithmetic = true;
    }
    if (arithmetic)
        return {typecode::Double, 0};
    return {};
}

}  // namespace db

namespace db {

qint64 SqliteConnection::bulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    sqlite3* db = handle();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    RewrittenStatement statement;
    statement.verb = QStringLiteral("INSERT");
    statement.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u','));
    const QByteArray sql = statement.text.toUtf8();
    sqlite3_stmt* insert = nullptr;
    auto fail = [&](int code) -> DbError {
        const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                              QString::number(code));
        return statementError(QSqlQuery(), error, statement);
    };
    int rc = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &insert, nullptr);
    if (rc != SQLITE_OK) {
        const DbError error = fail(sqlite3_extended_errcode(db));
        sqlite3_finalize(insert);
        throw error;
    }

    struct Finalize {
        sqlite3_stmt*& statement;
        ~Finalize() { sqlite3_finalize(statement); }
    } finalize{insert};
    std::vector<Variant> row(static_cast<size_t>(columns.size()));
    qint64 count = 0;
    QByteArray utf8;
    while (next(row)) {
        for (int i = 0; i < static_cast<int>(row.size()); ++i) {
            const Variant& v = row[static_cast<size_t>(i)];
            switch (v.kind()) {
            case Variant::Kind::Empty:
            case Variant::Kind::Null:
                sqlite3_bind_null(insert, i + 1);
                break;
            case Variant::Kind::Boolean:
                sqlite3_bind_int64(insert, i + 1, v.toBool() ? -1 : 0);
                break;
            case Variant::Kind::Long:
                sqlite3_bind_int64(insert, i + 1, v.toLong());
                break;
            case Variant::Kind::Double:
                sqlite3_bind_double(insert, i + 1, v.toDouble());
                break;
            case Variant::Kind::Text:
                if (v.textRef().isEmpty()) {
                    sqlite3_bind_null(insert, i + 1);
                } else {
                    utf8 = v.textRef().toUtf8();
                    sqlite3_bind_text(insert, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
                }
                break;
            case Variant::Kind::Bytes: {
                const QByteArray bytes = v.toBytes();
                sqlite3_bind_blob(insert, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        rc = sqlite3_step(insert);
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db);
            sqlite3_reset(insert);
            throw fail(code);
        }
        sqlite3_reset(insert);
        ++count;
    }
    return count;
}

}  // namespace db

namespace db {

namespace {

// A value the statement's text carried as a literal, or one the caller bound.
struct StatementValue {
    enum class Kind { Bound, Text, Integer } kind = Kind::Text;
    const Variant* bound = nullptr;
    QString text;
    qint64 integer = 0;
};

bool onlyAsciiDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return !text.isEmpty();
}

bool isComparison(const SqlTokens& t, size_t i)
{
    if (!t.isKind(i, Kind::Operator))
        return false;
    const QStringView op = t.text(i);
    return op == u"=" || op == u"==" || op == u"<" || op == u"<=" || op == u">" || op == u">=" || op == u"<>"
           || op == u"!=";
}

// The name a word or quoted name gives, as partialIndexColumns holds it.
QString columnName(const SqlTokens& t, size_t i)
{
    QStringView name = t.text(i);
    if (t.at(i).kind == Kind::QuotedName)
        name = name.mid(1, name.size() - 2);
    return name.toString().toLower();
}

// A literal compared with one of the columns: the literal beside a
// comparison whose other side is the column (qualified or not).
bool comparedWithAny(const SqlTokens& t, size_t i, const QSet<QString>& columns)
{
    if (columns.isEmpty())
        return false;
    const auto named = [&](size_t j) {
        return j < t.count() && (t.at(j).kind == Kind::Word || t.at(j).kind == Kind::QuotedName)
               && columns.contains(columnName(t, j));
    };
    // A qualified column's name is its last part.
    size_t after = i + 2;
    while (t.isKind(after + 1, Kind::Dot))
        after += 2;
    return (i >= 2 && isComparison(t, i - 1) && named(i - 2)) || (isComparison(t, i + 1) && named(after));
}

// The tokens that make a name in brackets or backquotes ([limit], `offset`),
// which SQLite reads as one name and SqlTokens as the tokens inside them.
std::vector<char> bracketedNames(const SqlTokens& t)
{
    std::vector<char> inside;
    if (!t.sql().contains(u'[') && !t.sql().contains(u'`'))
        return inside;
    inside.resize(t.count(), 0);
    for (size_t i = 0; i < t.count(); ++i) {
        if (t.at(i).kind != Kind::Other || (t.text(i) != u"[" && t.text(i) != u"`"))
            continue;
        const QStringView close = t.text(i) == u"[" ? QStringView(u"]") : QStringView(u"`");
        size_t end = i + 1;
        while (end < t.count() && !(t.at(end).kind == Kind::Other && t.text(end) == close))
            ++end;
        for (size_t k = i; k < t.count() && k <= end; ++k)
            inside[k] = 1;
        i = end;
    }
    return inside;
}

// Whether the select a parenthesis opens names columns that the statement
// reads by those names (a select in FROM, a WITH's table), so that the text
// of its select list is part of what it means. Not so after a word or an
// operator that an expression follows (IN, EXISTS, =, ...): the select there
// is a value.
bool opensNamedColumns(const SqlTokens& t, size_t open)
{
    if (open == 0)
        return true;
    const size_t before = open - 1;
    if (t.at(before).kind == Kind::Operator)
        return false;
    static const QLatin1String operandWords[] = {
        QLatin1String("IN"), QLatin1String("EXISTS"), QLatin1String("NOT"), QLatin1String("AND"), QLatin1String("OR"),
        QLatin1String("WHERE"), QLatin1String("HAVING"), QLatin1String("ON"), QLatin1String("WHEN"), QLatin1String("THEN"),
        QLatin1String("ELSE"), QLatin1String("CASE"), QLatin1String("BETWEEN"), QLatin1String("LIKE"), QLatin1String("IS"),
        QLatin1String("SELECT")};
    if (t.at(before).kind == Kind::Word) {
        for (const QLatin1String& word : operandWords) {
            if (t.isWord(before, word))
                return false;
        }
    }
    return true;
}

// The statement's text with its string and integer literals taken out as
// parameters, so that statements differing only in their values share one
// prepared statement. A literal compared with a column that a partial
// index's condition compares with a literal (relegate_flag = '0') stays in
// the text: SQLite chooses whether the index serves the statement by the
// value bound there, and so prepares the statement again each time any value
// is bound anew, which is every call; such columns hold a handful of flags,
// each of which gets an entry of its own. A literal stays where a parameter
// would not mean the same: in a select list whose columns are read by their
// names (the outer one, a select in FROM: a column's name is its text), in
// ORDER BY and GROUP BY (a number is a column's position), after AS (an
// alias), in a type's arguments, inside a name in brackets or backquotes, in
// a blob (x'00ff'), and where it touches the next token. A number that is not
// a plain integer stays too: only SQLite itself reads it to the same double.
// So does a number given to a function: substr(relegate_date, ?, ?) no longer
// matches the index on substr(relegate_date, 1, 10), and such numbers are part
// of what the statement computes, not values that change between calls.
//
// A word opens or ends a clause only where SQLite reads it as the keyword: not
// in brackets or backquotes, nor after a dot; OFFSET never ends ORDER BY or
// GROUP BY (it follows a LIMIT, which did), and WINDOW only where a name and
// AS follow it, as SQLite decides. Anywhere else they name columns, and an
// ordinal after such a name is still a position.
bool parameterize(const SqlTokens& t, const std::vector<const Variant*>& binds, const QSet<QString>& plannedColumns,
                  QString& key, std::vector<StatementValue>& values)
{
    const QString& sql = t.sql();
    // What holds at each parenthesis depth.
    struct Level {
        bool orderedBy = false;      // inside ORDER BY or GROUP BY
        bool typeArguments = false;
        bool callArguments = false;
        bool namesRead = false;      // a select here names columns read by their names
        bool selectSeen = false;     // the first select here began (a compound's first member names its columns)
        bool selectList = false;     // inside that select's list
    };
    std::vector<Level> levels(1);
    levels[0].namesRead = t.isWord(0, QLatin1String("SELECT"));
    const std::vector<char> bracketed = bracketedNames(t);
    size_t nextBind = 0;
    qsizetype copied = 0;
    key.clear();
    key.reserve(sql.size());
    values.clear();
    auto takeOut = [&](size_t i) {
        key.append(QStringView(sql).mid(copied, t.at(i).start - copied));
        key.append(u'?');
        copied = t.at(i).end();
    };
    auto touchesNext = [&](size_t i) {
        return i + 1 < t.count() && t.at(i + 1).start == t.at(i).end()
               && (t.at(i + 1).kind == Kind::Word || t.at(i + 1).kind == Kind::QuotedName || t.at(i + 1).kind == Kind::String
                   || t.at(i + 1).kind == Kind::Number || t.at(i + 1).kind == Kind::Dot);
    };
    for (size_t i = 0; i < t.count(); ++i) {
        const size_t d = static_cast<size_t>(t.depth()[i]);
        if (levels.size() < d + 2)
            levels.resize(d + 2);
        Level& level = levels[d];
        const SqlToken& token = t.at(i);
        switch (token.kind) {
        case Kind::OpenParen: {
            Level& inner = levels[d + 1];
            inner = Level();
            inner.typeArguments = i >= 2 && t.at(i - 1).kind == Kind::Word && t.isWord(i - 2, QLatin1String("AS"));
            // A word before the parenthesis names a function, unless it is
            // one that opens a list of values.
            inner.callArguments = i >= 1 && t.at(i - 1).kind == Kind::Word && !t.isWord(i - 1, QLatin1String("IN"))
                                  && !t.isWord(i - 1, QLatin1String("VALUES"));
            inner.namesRead = opensNamedColumns(t, i);
            continue;
        }
        case Kind::Word:
            // Only words of the lengths looked for are compared.
            if ((token.length < 4 || token.length > 6) && token.length != 9)
                continue;
            if ((!bracketed.empty() && bracketed[i]) || (i > 0 && t.at(i - 1).kind == Kind::Dot))
                continue;
            if (t.isWord(i, QLatin1String("FROM"))) {
                if (i == 0 || !t.isWord(i - 1, QLatin1String("DISTINCT")))  // not IS DISTINCT FROM
                    level.selectList = false;
            } else if (t.isWord(i, QLatin1String("SELECT"))) {
                level.selectList = level.namesRead && !level.selectSeen;
                level.selectSeen = true;
            } else if ((t.isWord(i, QLatin1String("ORDER")) || t.isWord(i, QLatin1String("GROUP")))
                       && t.isWord(i + 1, QLatin1String("BY"))) {
                level.orderedBy = true;
            } else if (t.isWord(i, QLatin1String("HAVING")) || t.isWord(i, QLatin1String("LIMIT"))
                       || t.isWord(i, QLatin1String("UNION")) || t.isWord(i, QLatin1String("INTERSECT"))
                       || t.isWord(i, QLatin1String("EXCEPT"))
                       || (t.isWord(i, QLatin1String("WINDOW"))
                           && (t.isKind(i + 1, Kind::Word) || t.isKind(i + 1, Kind::QuotedName) || t.isKind(i + 1, Kind::String))
                           && t.isWord(i + 2, QLatin1String("AS")))) {
                level.orderedBy = false;
            }
            continue;
        case Kind::Other:
            if (t.text(i) == u"?") {
                if (nextBind >= binds.size())
                    return false;
                StatementValue value;
                value.kind = StatementValue::Kind::Bound;
                value.bound = binds[nextBind++];
                values.push_back(std::move(value));
                takeOut(i);
            }
            continue;
        case Kind::String:
        case Kind::Number:
            break;
        default:
            continue;
        }
        bool keep = level.typeArguments || touchesNext(i) || (token.kind == Kind::Number && level.callArguments)
                    || (i > 0 && t.at(i - 1).end() == token.start
                        && (t.at(i - 1).kind == Kind::Dot || t.isWord(i - 1, QLatin1String("X"))))
                    || (!bracketed.empty() && bracketed[i]) || comparedWithAny(t, i, plannedColumns);
        for (size_t outer = 0; outer <= d && !keep; ++outer)
            keep = levels[outer].orderedBy || levels[outer].selectList;
        if (keep)
            continue;
        StatementValue value;
        if (token.kind == Kind::String) {
            if (i > 0 && t.isWord(i - 1, QLatin1String("AS")))
                continue;
            value.text = t.text(i).mid(1, token.length - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
        } else {
            bool ok = false;
            if (!onlyAsciiDigits(t.text(i)))
                continue;
            value.kind = StatementValue::Kind::Integer;
            value.integer = t.text(i).toLongLong(&ok);
            if (!ok)
                continue;
        }
        values.push_back(std::move(value));
        takeOut(i);
    }
    if (nextBind != binds.size())
        return false;
    key.append(QStringView(sql).mid(copied));
    return true;
}

// What the client wrote before the outer FROM: the columns' names and types
// come from it (the whole text when there is no FROM).
QStringView outerSelectList(const RewrittenStatement& statement)
{
    if (!statement.originalTokens)
        return statement.original;
    const SqlTokens& t = *statement.originalTokens;
    for (size_t i = 1; i < t.count(); ++i) {
        if (t.depth()[i] == 0 && t.at(i).length == 4 && t.isWord(i, QLatin1String("FROM")))
            return QStringView(statement.original).left(t.at(i).start);
    }
    return statement.original;
}

int bindValue(sqlite3_stmt* statement, int index, const StatementValue& value)
{
    auto bindText = [&](const QString& text) {
        return sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    };
    switch (value.kind) {
    case StatementValue::Kind::Text:
        return bindText(value.text);
    case StatementValue::Kind::Integer:
        return sqlite3_bind_int64(statement, index, value.integer);
    case StatementValue::Kind::Bound:
        break;
    }
    // As the driver binds the layer's values: the empty text is NULL, a
    // Boolean the runtime's -1 or 0.
    const Variant& v = *value.bound;
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return sqlite3_bind_null(statement, index);
    case Variant::Kind::Boolean:
        return sqlite3_bind_int64(statement, index, v.toBool() ? -1 : 0);
    case Variant::Kind::Long:
        return sqlite3_bind_int64(statement, index, v.toLong());
    case Variant::Kind::Double:
        return sqlite3_bind_double(statement, index, v.toDouble());
    case Variant::Kind::Text:
        return v.textRef().isEmpty() ? sqlite3_bind_null(statement, index) : bindText(v.textRef());
    case Variant::Kind::Bytes: {
        const QByteArray bytes = v.toBytes();
        return sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

// A column's value as the driver reads it: the empty text is NULL.
Variant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return Variant::Null();
    case SQLITE_INTEGER:
        return Variant(static_cast<qint64>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                  sqlite3_column_bytes(statement, column)));
    default: {
        // The text as SQLite stores it, UTF-8, decoded by Qt: faster than
        // SQLite's own conversion to UTF-16 and the copy after it, and the
        // same characters for text that is valid UTF-8 (all the layer
        // writes). Anything else, and a text that begins with a byte-order
        // mark, takes SQLite's conversion as before.
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        if (bytes == 0)
            return Variant::Null();
        const QByteArrayView view(utf8, bytes);
        if (!view.startsWith("\xEF\xBB\xBF") && view.isValidUtf8())
            return Variant(QString::fromUtf8(view));
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
        const int length = sqlite3_column_bytes16(statement, column) / static_cast<int>(sizeof(QChar));
        if (length == 0)
            return Variant::Null();
        return Variant(QString(text, length));
    }
    }
}

}  // namespace

SqliteConnection::~SqliteConnection()
{
    optimizeAtClose();
    // Before the driver closes the database, which refuses while statements live.
    clearStatementCache();
}

void SqliteConnection::SetStatementCacheSize(int size)
{
    clearStatementCache();
    m_statementCacheSize = size;
}

void SqliteConnection::clearStatementCache()
{
    for (CachedStatement& cached : m_statements)
        sqlite3_finalize(cached.handle);
    m_statements.clear();
    m_statementIndex.clear();
}

SqliteConnection::CachedStatement* SqliteConnection::cachedStatement(const QString& key)
{
    const auto found = m_statementIndex.constFind(key);
    if (found != m_statementIndex.cend()) {
        m_statements.splice(m_statements.begin(), m_statements, found.value());
        return &m_statements.front();
    }
    sqlite3* db = handle();
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(db, key.utf16(), static_cast<int>(key.size() * sizeof(QChar)),
                                        SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    // What follows the statement (a comment) is left to the driver, which refuses it.
    if (tail) {
        const auto* rest = static_cast<const QChar*>(tail);
        const qsizetype left = key.size() - (rest - key.constData());
        if (left > 0 && !QStringView(rest, left).trimmed().isEmpty()) {
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    m_statements.push_front({key, statement, QString(), -1, {}});
    m_statementIndex.insert(key, m_statements.begin());
    while (static_cast<int>(m_statements.size()) > m_statementCacheSize) {
        sqlite3_finalize(m_statements.back().handle);
        m_statementIndex.remove(m_statements.back().key);
        m_statements.pop_back();
    }
    return &m_statements.front();
}

int SqliteConnection::CachedStatementReprepares() const
{
    int prepares = 0;
    for (const CachedStatement& cached : m_statements)
        prepares += sqlite3_stmt_status(cached.handle, SQLITE_STMTSTATUS_REPREPARE, 0);
    return prepares;
}

const QSet<QString>& SqliteConnection::partialIndexColumns()
{
    if (m_partialIndexColumns)
        return *m_partialIndexColumns;
    QSet<QString>& columns = m_partialIndexColumns.emplace();
    // Only a column the condition compares with a literal: SQLite matches the
    // statement's term against that one (a column the condition wants NULL
    // plans the same for any value compared with it).
    QSqlQuery indexes(database());
    if (!indexes.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
        return columns;
    const auto isLiteral = [](const SqlTokens& t, size_t i) {
        return t.isKind(i, Kind::String) || t.isKind(i, Kind::Number);
    };
    while (indexes.next()) {
        const SqlTokens t(indexes.value(0).toString());
        size_t i = 0;
        while (i < t.count() && !(t.depth()[i] == 0 && t.isWord(i, QLatin1String("WHERE"))))
            ++i;
        for (++i; i < t.count(); ++i) {
            if ((t.at(i).kind == Kind::Word || t.at(i).kind == Kind::QuotedName)
                && ((isComparison(t, i + 1) && isLiteral(t, i + 2)) || (i >= 2 && isComparison(t, i - 1) && isLiteral(t, i - 2))))
                columns.insert(columnName(t, i));
        }
    }
    return columns;
}

bool SqliteConnection::runOwnWay(const RewrittenStatement& statement, const std::vector<const Variant*>& binds,
                                 Rowset& rows, qint64* affected)
{
    if (m_statementCacheSize <= 0 || statement.sequence
        || (statement.kind != RewrittenStatement::Kind::Query && statement.kind != RewrittenStatement::Kind::Dml))
        return false;
    if (statement.verb != QLatin1String("SELECT") && statement.verb != QLatin1String("INSERT")
        && statement.verb != QLatin1String("UPDATE") && statement.verb != QLatin1String("DELETE"))
        return false;
    sqlite3* db = handle();
    if (!db)
        return false;
    QString key;
    std::vector<StatementValue> values;
    // Most statements run as written: their tokens are read already.
    std::optional<SqlTokens> ownTokens;
    const SqlTokens& tokens = statement.originalTokens && statement.text == statement.original
                                  ? *statement.originalTokens
                                  : ownTokens.emplace(statement.text);
    if (!parameterize(tokens, binds, partialIndexColumns(), key, values))
        return false;
    CachedStatement* cached = cachedStatement(key);
    if (!cached)
        return false;
    sqlite3_stmt* prepared = cached->handle;

    // The statement goes back to the cache reset and without its values,
    // holding no lock and no copy of a large text.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{prepared};
    for (size_t i = 0; i < values.size(); ++i) {
        if (bindValue(prepared, static_cast<int>(i) + 1, values[i]) != SQLITE_OK)
            return false;  // the driver binds it and reports what is wrong
    }

    // Read after the first step: a statement SQLite prepares again because
    // the schema changed under it may have other columns.
    int columns = -1;
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        if (columns < 0)
            columns = sqlite3_column_count(prepared);
        for (int c = 0; c < columns; ++c)
            rows.values.push_back(columnValue(prepared, c));
        ++rows.rowCount;
    }
    if (rc != SQLITE_DONE)
        throw stepFailure(prepared, rc, statement);
    columns = sqlite3_column_count(prepared);
    if (columns > 0) {
        DumpClientColumns(rows, columns, statement);
        const QStringView selectList = outerSelectList(statement);
        const int prepares = sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (cached->describedAtPrepare == prepares && static_cast<int>(cached->columns.size()) == columns
            && cached->describedSelectList == selectList) {
            rows.columns = cached->columns;
        } else {
            bool typedFromRows = false;
            rows.columns = describeStatement(
                prepared, columns,
                [&](int i) { return QString(static_cast<const QChar*>(sqlite3_column_name16(prepared, i))).remove(u'"'); },
                statement, rows, &typedFromRows);
            cached->describedAtPrepare = typedFromRows ? -1 : prepares;
            cached->describedSelectList = typedFromRows ? QString() : selectList.toString();
            cached->columns = typedFromRows ? std::vector<Column>() : rows.columns;
        }
        TypeClientColumns(rows, columns, statement);
    } else if (affected) {
        *affected = sqlite3_changes(db);
    }
    return true;
}

DbError SqliteConnection::stepFailure(sqlite3_stmt* statement, int rc, const RewrittenStatement& rewritten)
{
    // What the driver reports for a failed step.
    const QString message = QString(static_cast<const QChar*>(sqlite3_errmsg16(handle())));
    sqlite3_reset(statement);
    const QSqlError error(QStringLiteral("Unable to fetch row"), message, QSqlError::ConnectionError, QString::number(rc));
    return statementError(QSqlQuery(), error, rewritten);
}

// A select stepped a batch at a time, on a statement of its own: the caller's
// statements between batches may run the same text through the cache, which
// would reset a cached statement under the feed.
class SqliteConnection::StepFeed final : public Connection::Feed {
public:
    StepFeed(SqliteConnection& connection, const RewrittenStatement& statement, sqlite3_stmt* prepared)
        : m_connection(connection), m_statement(statement), m_prepared(prepared)
    {
    }
    ~StepFeed() override { sqlite3_finalize(m_prepared); }
    StepFeed(const StepFeed&) = delete;
    StepFeed& operator=(const StepFeed&) = delete;

    bool next(Rowset& batch, int rows) override
    {
        if (m_done)
            return false;
        int rc = SQLITE_ROW;
        // Read after the first step: a statement SQLite prepares again
        // because the schema changed under it may have other columns.
        int columns = -1;
        while (batch.rowCount < rows && (rc = sqlite3_step(m_prepared)) == SQLITE_ROW) {
            if (columns < 0)
                columns = sqlite3_column_count(m_prepared);
            for (int c = 0; c < columns; ++c)
                batch.values.push_back(columnValue(m_prepared, c));
            ++batch.rowCount;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_done = true;
            throw m_connection.stepFailure(m_prepared, rc, m_statement);
        }
        // A statement stepped past its end would run again from the start.
        m_done = rc == SQLITE_DONE;
        columns = sqlite3_column_count(m_prepared);
        m_connection.DumpClientColumns(batch, columns, m_statement);
        // The columns as the first batch describes them hold for every batch.
        if (!m_described) {
            m_columns = m_connection.describeStatement(
                m_prepared, columns,
                [&](int i) { return QString(static_cast<const QChar*>(sqlite3_column_name16(m_prepared, i))).remove(u'"'); },
                m_statement, batch);
            m_described = batch.rowCount > 0;
        }
        batch.columns = m_columns;
        m_connection.TypeClientColumns(batch, columns, m_statement);
        return !m_done;
    }

private:
    SqliteConnection& m_connection;
    const RewrittenStatement m_statement;
    sqlite3_stmt* m_prepared;
    bool m_done = false;
    bool m_described = false;
    std::vector<Column> m_columns;
};

std::unique_ptr<Connection::Feed> SqliteConnection::openFeed(const RewrittenStatement& statement, const BindList&,
                                                             const std::vector<const Variant*>& values)
{
    sqlite3* db = handle();
    if (!db || statement.sequence)
        return nullptr;
    sqlite3_stmt* prepared = nullptr;
    const void* tail = nullptr;
    const QString& text = statement.text;
    // What SQLite cannot prepare, or a text with more after the statement,
    // is left to the whole run, which reports what is wrong with it.
    if (sqlite3_prepare16_v3(db, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)), 0, &prepared, &tail) != SQLITE_OK
        || !prepared) {
        sqlite3_finalize(prepared);
        return nullptr;
    }
    auto feed = std::make_unique<StepFeed>(*this, statement, prepared);
    if (tail) {
        const auto* rest = static_cast<const QChar*>(tail);
        const qsizetype left = text.size() - (rest - text.constData());
        if (left > 0 && !QStringView(rest, left).trimmed().isEmpty())
            return nullptr;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        StatementValue value;
        value.kind = StatementValue::Kind::Bound;
        value.bound = values[i];
        if (bindValue(prepared, static_cast<int>(i) + 1, value) != SQLITE_OK)
            return nullptr;
    }
    return feed;
}

}  // namespace db
