/*
 * Implements the desktop database over the SQLite C API. The constructor opens only an existing
 * file, and proves it is a database by reading its catalogue; Create takes a new name exclusively
 * and writes an empty database into it. Readers prepare a one-off statement, step it to the end
 * and finalize it, raising unless stepping ends in SQLITE_DONE. Writes go through execute for
 * one-shot text, or through prepared for INSERTs, which are cached in m_statements until the
 * destructor finalizes them. m_inTransaction follows Begin, Commit and Rollback so that they and
 * the destructor agree with the engine.
 */
#include "platform/db/desktopdb.h"

#include "platform/runtime/runtimeerror.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace db {

namespace {

// How long a statement waits for another program that has the file locked
// before it fails: the export must not hang on a file someone has open.
constexpr int kBusyTimeoutMs = 5000;

// Marked noreturn, so callers need no return path after it.
[[noreturn]] void raiseText(const QString& description)
{
    throw RuntimeError(vbErr::AutomationError, description, QStringLiteral("DesktopDatabase"));
}

sqlite3* openHandle(const QString& path, int flags)
{
    sqlite3* handle = nullptr;
    // A failed open may still yield a handle; its errmsg then has the detail, and without one
    // errstr translates the bare code.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        raiseText(QStringLiteral("%1: %2").arg(path, text));
    }
    // A locked file is retried for up to kBusyTimeoutMs before SQLITE_BUSY; extended codes make
    // errors more specific.
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    sqlite3_extended_result_codes(handle, 1);
    return handle;
}

}  // namespace

DesktopDatabase::DesktopDatabase(const QString& path) : m_path(path)
{
    // Never create here: a mistyped name must fail, not leave a new file.
    if (!QFileInfo(path).isFile())
        raiseText(QStringLiteral("找不到数据库文件：%1").arg(path));
    // No SQLITE_OPEN_CREATE, so a file removed after the isFile check also fails rather than being
    // made.
    m_handle = openHandle(path, SQLITE_OPEN_READWRITE);
    // SQLite opens lazily: reading the catalogue is what tells a database
    // from any other file. A constructor that throws runs no destructor, so
    // the handle (and the file's descriptor) is closed here.
    try {
        // The list is discarded: only whether reading the catalogue throws matters.
        UserTables();
    } catch (...) {
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw;
    }
}

DesktopDatabase::~DesktopDatabase()
{
    // Cached statements are finalized before the handle is closed; sqlite3_close_v2 otherwise
    // defers the real close until they are.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    if (m_inTransaction)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_handle);
}

void DesktopDatabase::Create(const QString& path)
{
    // Taking the name with an exclusive create is what makes an existing file
    // fail, also one another program makes at the same moment.
    QFile file(path);
    // NewOnly fails when the name exists, so the check and the creation are one step.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            raiseText(QStringLiteral("数据库文件已存在：%1").arg(path));
        raiseText(QStringLiteral("不能创建数据库文件：%1: %2").arg(path, file.errorString()));
    }
    file.close();
    sqlite3* handle = nullptr;
    try {
        // Opening without the create flag works because the empty file now exists.
        handle = openHandle(path, SQLITE_OPEN_READWRITE);
        // Writes the file's header, so that the new file is a database to
        // any program and not an empty file.
        char* error = nullptr;
        if (sqlite3_exec(handle, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(handle));
            sqlite3_free(error);
            raiseText(QStringLiteral("%1: %2").arg(path, text));
        }
        sqlite3_close_v2(handle);
    } catch (...) {
        sqlite3_close_v2(handle);
        QFile::remove(path);
        throw;
    }
}

// Example: a"b becomes "a""b", so the name cannot end the quotes early.
QString DesktopDatabase::QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList DesktopDatabase::UserTables() const
{
    sqlite3_stmt* statement = nullptr;
    // rowid order is the order in which the tables were made.
    const char* text = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                       " ORDER BY rowid";
    // ESCAPE makes the underscore literal, so only names beginning "sqlite_" are left out, not
    // ones like "sqliteX".
    if (sqlite3_prepare_v2(m_handle, text, -1, &statement, nullptr) != SQLITE_OK)
        raise(QStringLiteral("读取表"));
    QStringList names;
    int rc = SQLITE_ROW;
    // rc is kept so that a step error, which also ends the loop, is told apart from reaching the
    // end.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        raise(QStringLiteral("读取表"));
    return names;
}

QStringList DesktopDatabase::Fields(const QString& table) const
{
    sqlite3_stmt* statement = nullptr;
    // Only prepared, never stepped: the column names are known after preparation, so an empty
    // table still yields its fields, and an unknown table fails at prepare.
    const QByteArray text = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK)
        raise(table);
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        names << QString::fromUtf8(sqlite3_column_name(statement, i));
    sqlite3_finalize(statement);
    return names;
}

QList<QStringList> DesktopDatabase::Rows(const QString& table) const
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK)
        raise(table);
    QList<QStringList> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // A NULL value gives a null pointer and so a null QString, while empty text gives an
            // empty, non-null one; the length is read after the text.
            row << (value ? QString::fromUtf8(value, sqlite3_column_bytes(statement, i)) : QString());
        }
        rows << row;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        raise(table);
    return rows;
}

void DesktopDatabase::Begin()
{
    // A second Begin fails instead of nesting.
    if (m_inTransaction)
        raiseText(QStringLiteral("%1: 事务已开始").arg(m_path));
    // IMMEDIATE takes the write lock now: a file another program writes fails
    // here, before anything is done.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    // Set only after BEGIN succeeded, so a failed Begin records no transaction.
    m_inTransaction = true;
}

void DesktopDatabase::Commit()
{
    if (!m_inTransaction)
        raiseText(QStringLiteral("%1: 没有事务").arg(m_path));
    execute(QStringLiteral("COMMIT"));
    // If COMMIT throws, the flag stays set, so Rollback or the destructor still ends the
    // transaction.
    m_inTransaction = false;
}

void DesktopDatabase::Rollback()
{
    if (!m_inTransaction)
        return;
    // Cleared first, so a failing ROLLBACK does not leave the flag set; a nonzero autocommit means
    // the engine has no transaction open.
    m_inTransaction = false;
    // A failed statement may have ended the transaction already.
    if (!sqlite3_get_autocommit(m_handle))
        execute(QStringLiteral("ROLLBACK"));
}

void DesktopDatabase::CreateTextTable(const QString& table, const QStringList& fields)
{
    QStringList columns;
    columns.reserve(fields.size());
    for (const QString& field : fields)
        columns << QuoteIdentifier(field) + QLatin1String(" TEXT");
    // Example: table t with fields 书名 and a b gives CREATE TABLE "t" ("书名" TEXT, "a b" TEXT).
    execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(table), columns.join(QLatin1String(", "))));
}

void DesktopDatabase::InsertRow(const QString& table, const QStringList& fields, const QStringList& values)
{
    if (fields.size() != values.size())
        raiseText(QStringLiteral("%1: 字段数与值数不同").arg(table));
    QStringList names;
    QStringList marks;
    for (const QString& field : fields) {
        names << QuoteIdentifier(field);
        marks << QStringLiteral("?");
    }
    // The cache key is the statement text, so rows naming the same table and fields in the same
    // order share one statement.
    sqlite3_stmt* statement = prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(QuoteIdentifier(table), names.join(QLatin1Char(',')),
                                                marks.join(QLatin1Char(','))));
    // A cached statement may still hold the last row's state and values, so it is reset and
    // cleared before binding.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray value = values.at(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since value is destroyed at the end of
        // each iteration.
        if (sqlite3_bind_text(statement, i + 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            raise(table);
    }
    if (sqlite3_step(statement) != SQLITE_DONE) {
        // Reset so the cached statement is not left mid-step for the next row.
        sqlite3_reset(statement);
        raise(table);
    }
    sqlite3_reset(statement);
}

void DesktopDatabase::raise(const QString& doing) const
{
    // Example text: "<path>: <doing>: <engine message>".
    raiseText(QStringLiteral("%1: %2: %3").arg(m_path, doing, QString::fromUtf8(sqlite3_errmsg(m_handle))));
}

void DesktopDatabase::execute(const QString& statement)
{
    char* error = nullptr;
    // The error text is allocated by SQLite and must be released with sqlite3_free.
    if (sqlite3_exec(m_handle, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(m_handle));
        sqlite3_free(error);
        raiseText(QStringLiteral("%1: %2: %3").arg(m_path, statement, text));
    }
}

sqlite3_stmt* DesktopDatabase::prepared(const QString& statement)
{
    // value() returns null for an absent key; only statements that prepared successfully are ever
    // stored.
    if (sqlite3_stmt* kept = m_statements.value(statement))
        return kept;
    sqlite3_stmt* made = nullptr;
    const QByteArray text = statement.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), static_cast<int>(text.size()), &made, nullptr) != SQLITE_OK)
        raise(statement);
    m_statements.insert(statement, made);
    return made;
}

}  // namespace db
