#pragma once

#include "platform/db/answerwatch.h"
#include "platform/db/connection.h"

#include <QByteArray>
#include <QHash>

#include <list>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
typedef unsigned int Oid;

namespace db {

// The shared server of a library with many workstations.
class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const ConnectOptions& options);
    ~PostgresConnection() override;

    // Selects outside a transaction that the session runs again are kept
    // prepared on the server, their literals compared to a column taken out
    // as parameters, so that a load of many records parses and plans its
    // select once; at most this many, 0 for none.
    static constexpr int kDefaultPreparedSelectCount = 128;
    // Statements no longer kept are freed on the server this many at a time.
    static constexpr int kFreedTogether = 16;
    void SetPreparedSelectCacheSize(int size);
    int PreparedSelectCount() const { return static_cast<int>(m_prepared.size()); }

protected:
    void prepareOpen() override;
    void configureSession() override;
    void allowParallelPlans(bool allowed) override;
    QString beginStatement() const override { return QStringLiteral("BEGIN"); }
    bool defersBegin() const override { return true; }
    bool needsStatementSavepoints() const override { return true; }
    bool forwardOnlyQueries() const override { return false; }
    DbError openError(const QSqlError& error) const override;
    DbError statementError(const QSqlQuery& query, const QSqlError& error, const RewrittenStatement& statement) override;
    std::vector<Column> describeColumns(const QSqlQuery& query, const RewrittenStatement& statement,
                                        const Rowset& rows) override;
    void prepareStatement(const RewrittenStatement& statement) override;
    bool statementNeedsPreparation(const RewrittenStatement& statement) const override
    {
        return statement.callsLayerFunctions && !m_functionsReady;
    }
    bool runDirect(const RewrittenStatement& statement, const std::vector<const Variant*>& binds, const QString& leading,
                   int leadingCount, bool& leadingDone, Rowset& rows, qint64* affected) override;
    bool runPipeline(std::vector<PipelineStep>& steps) override;
    std::unique_ptr<Feed> openFeed(const RewrittenStatement& statement, const BindList& binds,
                                   const std::vector<const Variant*>& values) override;
    std::optional<qint64> runEmulated(const RewrittenStatement&) override { return std::nullopt; }
    bool transactionSurvivedFailure() override;
    QString serverTimestampSql() const override;
    QString holdStatement(qint64 key) const override;
    bool clockStillInTransaction() const override { return true; }
    void commitTransaction() override;
    bool tracksTransactionId() const override { return m_serverVersion >= 100000; }
    CommitOutcome transactionOutcome(const CommitInDoubt& commit) override;

    qint64 bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) override;

    void awaitingServer() override;
    void serverAnswered() override;

private:
    class CursorFeed;
    // The cursors the session has declared, which name the next one.
    quint64 m_cursors = 0;

    pg_conn* handle();
    // Refuses a session whose quoting, encoding or date settings are not the
    // ones the layer's text depends on: ORA-12705, a failed connect.
    void requireHeldSettings();
    void keepPlansSerial();
    // The session's planning of cursors, for all their rows, set again after
    // a feed planned for its first rows; never fails.
    void sessionCursorPlans() noexcept;
    // The lost connection, saying why when the wait for the server was given up.
    DbError lostConnection(const QString& detail);
    // The wait for the server's answer, bounded by the statement timeout and
    // the grace after it; none when the DSN sets no statement timeout.
    std::unique_ptr<AnswerWatch::Wait> m_wait;
    int m_waitDepth = 0;
    // The layer's DUMP and UNISTR exist in the session's temporary schema.
    bool m_functionsReady = false;
    // The server's version number (150004 for 15.4).
    int m_serverVersion = 0;
    // The library keeps commit marks (lt_commit_mark) and this account may
    // select, insert and delete them: a commit that wrote leaves one in its
    // own message, so that a commit in doubt can be told after a crash too.
    // Sweeps old marks.
    void keepCommitMarks();
    // Whether this account may select, insert and delete the marks; false
    // without the table.
    void readMarkRights();
    void afterFailedCommit() override;
    bool m_marksCommits = false;
    // A commit's mark was refused for want of a right or of the table.
    bool m_markRightsLost = false;
    // The marks of this session's commits whose answers came: no longer
    // needed, removed with the next commit's mark.
    std::vector<QByteArray> m_keptMarks;
    static QByteArray newCommitMark();
    // The commands that go before COMMIT in its message to leave mark.
    QByteArrayList commitMarkCommands(const QByteArray& mark) const;
    // The select that gives the open transaction's id, NULL before it has one.
    QByteArray transactionIdSql() const;
    // Passes on the answer to that select; nothing when the answer is missing.
    void takeTransactionId(pg_result* result);
    // The server's word on a transaction id ("committed", "aborted", "in
    // progress"); none for an id it no longer knows. Throws the failure.
    std::optional<QString> transactionStatus(qint64 id);
    // One value (or NULL: none) of a select of the layer's own, with its
    // parameters, bounded as any statement; throws the failure.
    std::optional<QByteArray> selectValue(const char* sql, const std::vector<QByteArray>& parameters);
    // The failure a result of libpq's own stands for (none: the connection's).
    DbError resultError(pg_result* result, const RewrittenStatement& statement);
    DbError serverError(const QString& state, const QString& message, pg_result* result,
                        const RewrittenStatement& statement);

    // The rows of a select's result, described as the layer describes them.
    void readRows(pg_result* result, const RewrittenStatement& statement, Rowset& rows);
    // Runs a select through its kept prepared statement and returns true, or
    // returns false to leave it to the plain path, which then gives its rows
    // or its failure: a select seen the first time, one the server would not
    // prepare, and one whose prepared run failed in a way its literals might
    // not (its text, a value, a table changed since).
    bool runPrepared(const RewrittenStatement& statement, Rowset& rows);
    // A bound statement and the commands before it in one pipeline: one
    // round trip, the values sent apart from the text.
    bool runBound(const RewrittenStatement& statement, const std::vector<const Variant*>& binds, const QString& leading,
                  int leadingCount, bool& leadingDone, Rowset& rows, qint64* affected);
    // What the statement's outcome was: rows or affected filled, or its failure thrown.
    void takeOutcome(pg_result* result, const RewrittenStatement& statement, Rowset& rows, qint64* affected);
    // Runs a kept select with the plan the server made once for any value
    // (a read by a key), its answer in results; false, having run nothing,
    // to leave the select to the plain path.
    struct Results;
    // Reads the answers of a pipeline that was sent (each command's results
    // into its own list, in order, then the sync), and leaves pipeline mode
    // in every case, since the Qt driver shares the connection.
    void finishPipeline(pg_conn* connection, bool sent, const std::vector<Results*>& answers);
    bool runWithGenericPlan(const QByteArray& name, const std::vector<const char*>& texts, const std::vector<int>& lengths,
                            Results& results);
    // Drops a kept statement, to be freed on the server with the next few.
    void forgetPrepared(const QString& key, bool deallocate);
    // After a kept statement's run failed in a way its literals (or its
    // prepared types) might not have: drops what no longer serves, and
    // returns true to run the statement as written. False for a failure
    // that is the statement's own.
    bool runAsWrittenAfter(pg_result* failure, const QString& key);
    // Whether the connection is gone, or the wait for it given up.
    bool connectionGone();
    struct KeptRead;
    // The kept prepared statement a read by a key in a transaction runs
    // through, with the plan made once, inside its own statement savepoint;
    // none for a step the plain way serves (not a read by a key, no
    // savepoint of its own to roll back to, seen for the first time, one the
    // server would not prepare).
    std::optional<KeptRead> keptRead(const PipelineStep& step, const QByteArray& boundSql,
                                     const std::vector<Oid>& boundTypes, const std::vector<const char*>& boundValues,
                                     const std::vector<int>& boundLengths);
    // The name a select is kept under; a new name (isNew) for one seen once
    // before, to be prepared and then kept (keep); none for one seen the
    // first time, or one the server would not prepare.
    std::optional<QByteArray> keptName(const QString& key, bool& isNew);
    // Keeps a prepared select, the least recently used pushed out beyond the
    // limit.
    void keep(const QString& key, const QByteArray& name);
    // A kept statement sent to be prepared that the server never prepared:
    // it is prepared when next seen, or never when the server refused it.
    void unprepared(const KeptRead& kept, bool refused);
    // Frees the dropped statements on the server when more than keep wait.
    void freeForgotten(int keep);

    struct PreparedSelect {
        QString key;      // the text the server prepared, $n for the literals
        QByteArray name;
    };
    std::list<PreparedSelect> m_prepared;  // most recently used first
    QHash<QString, std::list<PreparedSelect>::iterator> m_preparedIndex;
    // Selects seen once and not yet prepared: false when the server refused.
    QHash<QString, bool> m_seenSelects;
    int m_preparedLimit = kDefaultPreparedSelectCount;
    int m_preparedNames = 0;
    std::vector<QByteArray> m_forgotten;
};

}  // namespace db
