#pragma once

#include "platform/db/connection.h"
#include "platform/db/typemap.h"

#include <QHash>
#include <QSet>

#include <list>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqlTokens;
struct SelectItem;

// The session's page cache (PRAGMA cache_size: negative in KiB) and
// memory-mapped I/O (bytes; none: the file is read into the cache), and the
// mapping of a long read (the most SQLite maps, the whole of a million-copy
// library), as measured on that library (see configureCache).
constexpr qint64 SqliteCacheSize = -8192;
constexpr qint64 SqliteMemoryMapBytes = 0;
constexpr qint64 SqliteLongReadMapBytes = 0x7fff0000;
// The rows of each index that gathering statistics reads (0: all of them).
// A limit reads the first rows of an index only: with 1,000 it took the first
// location's copies for all and estimated 1,001 copies per location instead
// of 200,000, and the arrival, e-mail and check lists then read a location's
// 400,000 copies (130-190 ms instead of 23-29 ms). A whole analysis of the
// million-copy library takes 2.5 s, and runs only when a library has no
// statistics or a table has grown many times over.
constexpr qint64 SqliteAnalysisRowLimit = 0;

// The embedded backend: one database file, locked for writing by the
// transaction that begins first.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const ConnectOptions& options);
    ~SqliteConnection() override;

    // Prepared statements kept for reuse, keyed by their text with the
    // literals taken out; 0 prepares every statement anew.
    static constexpr int kDefaultStatementCacheSize = 128;
    void SetStatementCacheSize(int size);
    int CachedStatementCount() const { return static_cast<int>(m_statements.size()); }
    // How many times SQLite has prepared the kept statements again since
    // they were first prepared.
    int CachedStatementReprepares() const;

    // The session's current value of a sequence, for name.currval.
    QHash<QString, qint64>& currentSequenceValues() { return m_currval; }

protected:
    void prepareOpen() override;
    void configureSession() override;
    QString beginStatement() const override;
    bool needsStatementSavepoints() const override { return false; }
    bool forwardOnlyQueries() const override { return true; }
    DbError openError(const QSqlError& error) const override;
    DbError statementError(const QSqlQuery& query, const QSqlError& error, const RewrittenStatement& statement) override;
    std::vector<Column> describeColumns(const QSqlQuery& query, const RewrittenStatement& statement,
                                        const Rowset& rows) override;
    std::optional<qint64> runEmulated(const RewrittenStatement& statement) override;
    bool transactionSurvivedFailure() override;
    QString serverTimestampSql() const override;
    void schemaChanged() override;
    qint64 bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) override;
    bool runOwnWay(const RewrittenStatement& statement, const std::vector<const Variant*>& binds, Rowset& rows,
                   qint64* affected) override;
    std::unique_ptr<Feed> openFeed(const RewrittenStatement& statement, const BindList& binds,
                                   const std::vector<const Variant*>& values) override;
    void readLong(bool on) override;

private:
    class StepFeed;
    // The failure of a statement whose step gave rc, read before the
    // statement is reset.
    DbError stepFailure(sqlite3_stmt* statement, int rc, const RewrittenStatement& rewritten);

    void configureCache();
    // The session's own work tables (temporary tables).
    void createWorkTables();
    void keepStatisticsCurrent();
    void optimizeAtClose();

    struct UniqueKey {
        QString name;
        QStringList columns;  // upper case
    };
    struct ForeignKey {
        QString name;
        QString table;        // the child, upper case
        QStringList columns;  // upper case
        QString parent;       // upper case
        QStringList parentColumns;
    };
    struct TableSchema {
        bool exists = false;
        QString declaredName;                  // as the schema writes it
        QHash<QString, QString> columnTypes;   // upper-case column -> declared type
        QStringList primaryKey;
        std::vector<UniqueKey> uniqueKeys;
        std::vector<ForeignKey> foreignKeys;
    };

    sqlite3* handle();
    const TableSchema& schemaOf(const QString& table);
    std::vector<QString> allTables();
    DbError constraintError(int extendedCode, const QString& message, const RewrittenStatement& statement);
    QString uniqueKeyName(const QString& message);
    DbError foreignKeyError(const QString& message, const RewrittenStatement& statement);
    DbError deferredForeignKeyError(const QString& message);
    QString foreignKeyName(const ForeignKey& key) const;
    FieldType inferExpression(const SqlTokens& tokens, size_t first, size_t last,
                              const QHash<QString, QString>& tables);
    std::vector<Column> describeStatement(sqlite3_stmt* statementHandle, int count,
                                          const std::function<QString(int)>& fieldName,
                                          const RewrittenStatement& statement, const Rowset& rows,
                                          bool* typedFromRows = nullptr);
    // A prepared statement for the key, from the cache or prepared now and
    // kept; nullptr when SQLite cannot prepare it (the driver then runs the
    // statement's own text and reports what is wrong with it).
    void clearStatementCache();

    struct CachedStatement {
        QString key;
        sqlite3_stmt* handle;
        // The columns as described for the last statement run through it,
        // reused while the select list as the client wrote it is the same
        // and SQLite has not prepared the statement again: a description
        // that took a type from the rows' values is not kept.
        QString describedSelectList;
        int describedAtPrepare = -1;
        std::vector<Column> columns;
    };
    CachedStatement* cachedStatement(const QString& key);
    // The columns the conditions of the file's partial indexes compare with a
    // literal, read once and again after the layer's own DDL.
    const QSet<QString>& partialIndexColumns();
    std::optional<QSet<QString>> m_partialIndexColumns;
    // Most recently used first.
    std::list<CachedStatement> m_statements;
    QHash<QString, std::list<CachedStatement>::iterator> m_statementIndex;
    int m_statementCacheSize = kDefaultStatementCacheSize;

    // Node-based, so that references handed out stay valid as tables are added.
    std::unordered_map<QString, TableSchema> m_schemas;
    QHash<QString, qint64> m_currval;
};

}  // namespace db
