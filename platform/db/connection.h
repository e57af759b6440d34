#pragma once

#include "platform/db/dberror.h"
#include "platform/db/dsn.h"
#include "platform/db/serversession.h"
#include "platform/db/sqlrewrite.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

class QSqlQuery;

namespace db {

class ReadingThread;

// A transaction whose COMMIT went to the server and whose answer went with
// the connection: the server may have committed it or not, and only the
// server can say which.
struct CommitInDoubt {
    // The server's id of the transaction, learned from the answer to its
    // first write; none where the server gives no id or the layer could not
    // learn it.
    std::optional<qint64> transactionId;
    // No statement of the transaction changed a row, as the server's answers
    // showed: whatever became of the commit, nothing of it is kept.
    bool wroteNothing = false;
    // The server process that ran it.
    qint64 serverProcess = 0;
    // The mark the commit's own message wrote with it: once the transaction
    // has ended, the mark is on the server exactly when the work is. A
    // transaction id alone cannot say so after a crash: an id whose records
    // never reached the server's disk is handed out again after recovery,
    // and then reads as committed. Empty where the library keeps no marks.
    QByteArray mark;
};

// What became of a commit in doubt.
enum class CommitOutcome {
    Committed,     // the server kept the transaction's work
    NotCommitted,  // nothing of it is kept
    Unknown,       // the server cannot say, or could not be asked
};

struct ConnectOptions {
    Dsn dsn;
    QString user;
    QString password;
    // Only the tools that build a new library create its file; the client
    // refuses a SQLite file that is not there.
    bool createIfMissing = false;
};

// One session with the database, with the meaning the client expects of its
// Oracle server whichever backend stands behind it:
//  - outside a transaction every statement takes effect at once;
//  - inside one, a failing statement undoes only itself and the transaction
//    goes on;
//  - a commit that fails is reported, and what it would have committed is gone;
//    a commit whose answer the lost connection took is reported as the lost
//    connection, and LostCommit keeps what a new session needs to ask the
//    server whether it committed (OutcomeOf);
//  - no statement waits longer than the lock timeout for a row another session
//    holds (ORA-00054);
//  - every failure is a DbError with the server's ORA number.
class Connection : public ServerSession {
public:
    static std::shared_ptr<Connection> Open(const ConnectOptions& options);
    ~Connection() override;

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Backend backend() const override { return m_options.dsn.backend; }
    const Dsn& dsn() const { return m_options.dsn; }

    Rowset Query(const QString& sql, const BindList& binds = {}) override;
    // As Query, for a caller that decodes every hexadecimal dump it selects:
    // a whole column of the select list written DUMP(expr, 16) or
    // DUMP(expr, 1016), which the layer dumps itself, comes back as expr's
    // text undumped (NULL as NULL), its column marked dumpUndone; the same
    // failures. Decoding the dump would give that very text back.
    Rowset QueryHexDumpsUndone(const QString& sql, const BindList& binds = {});
    // As Query, for a read by a key: a select whose literals compared to a
    // column pick rows by a primary or unique key (or its leading columns),
    // so that its plan is the same whatever the values. PostgreSQL keeps one
    // plan for it once the select is kept prepared, instead of planning it
    // for each run's values as every other select is; the rows, columns and
    // failures are Query's. A select whose plan depends on its values (a
    // location of a few copies or of 200,000) must go through Query.
    Rowset QueryByKey(const QString& sql, const BindList& binds = {});
    qint64 Execute(const QString& sql, const BindList& binds = {}) override;
    // Inside a transaction on PostgreSQL the statements go in one message,
    // each with its savepoint: a failure undoes only its own statement, as
    // one run alone does, and the server runs none after it.
    void RunInTurn(std::span<StatementInTurn> statements, qsizetype* failed = nullptr) override;
    // The server's clock to the second. The server is asked at most once per
    // ServerClockInterval; between its answers the client's steady clock
    // carries the last one forward, so that the desk's every action does not
    // pay a round trip for today's date. Inside a transaction on a backend
    // whose clock stands still there (PostgreSQL) the first reading holds to
    // the transaction's end.
    QDateTime ServerTimestamp() override;
    // While one lives, ServerTimestamp reads the clock as outside a
    // transaction, and the open transaction neither gives its reading nor
    // keeps this one: for the time of an action whose writes go into a
    // transaction of their own, begun once the open one has ended.
    class ClockAfresh {
    public:
        explicit ClockAfresh(Connection& connection) : m_connection(connection), m_was(connection.m_clockAfresh)
        {
            m_connection.m_clockAfresh = true;
        }
        ~ClockAfresh() { m_connection.m_clockAfresh = m_was; }
        ClockAfresh(const ClockAfresh&) = delete;
        ClockAfresh& operator=(const ClockAfresh&) = delete;

    private:
        Connection& m_connection;
        bool m_was;
    };
    // How long one answer of the server's clock serves (a minute; tests
    // shorten it).
    void SetServerClockInterval(std::chrono::milliseconds interval) { m_serverClockInterval = interval; }

    // Takes a batch of rows; false stops the feed.
    using BatchSink = std::function<bool(Rowset& batch)>;
    // Hands a select's rows to sink in batches of batchRows (the last one
    // shorter; no empty batch), each read from the backend only once the one
    // before has been handed, so that the client holds one batch at a time
    // however many rows the select gives: SQLite steps the statement,
    // PostgreSQL fetches from a cursor the session declares for it. The rows
    // and columns are what Query gives (with undoHexDumps, what
    // QueryHexDumpsUndone gives), except that SQLite types a column it can
    // only type from its values by the first batch's. Failures are Query's,
    // thrown when the batch that meets them is read; the batches handed
    // before stay handed. A statement the backend cannot feed (not a select)
    // runs whole and is handed in batches.
    //
    // Between batches sink may run other statements on this session; it
    // must not end the session's transaction. On PostgreSQL the cursor lives
    // in a transaction: the session's own, or one the feed begins and
    // commits at its end (what sink changed meanwhile is committed with it);
    // a cursor whose transaction sink ended fails the next batch with
    // ORA-01001. An exception sink throws ends the feed and goes on up.
    // firstBatchRows, when above 0 and below batchRows: the first batch's
    // rows, so that a list's first screen comes before the larger batches
    // of its rest.
    //
    // readAhead: while sink takes a batch, the next one is read on a thread
    // of its own, so that a long list is read while it is filled rather
    // than in turn with it. The session is the feed's alone meanwhile: any
    // other use of it (a statement sink runs after all, or one of an event
    // sink lets run) first waits for that batch to be read. A batch read
    // ahead of a sink that stops or throws is dropped, its failure with it.
    //
    // planForFirstRows: the backend plans the select for its first rows, as
    // it plans a feed for all of them otherwise; for a select whose plan for
    // its first rows also reads all of them soon (the rows of an index in
    // its order).
    void QueryInBatches(const QString& sql, const BindList& binds, int batchRows, const BatchSink& sink,
                        bool undoHexDumps = false, int firstBatchRows = 0, bool readAhead = false,
                        bool planForFirstRows = false);

    // A read of many rows spread over the library follows (a long list read
    // by keys, batch after batch), until the matching EndLongRead; the
    // backend may read it otherwise than a desk's few rows. Nests. Never
    // fails: a backend that cannot change how it reads reads as before.
    void BeginLongRead();
    void EndLongRead();
    bool ReadingLong() const
    {
        settleReadAhead();
        return m_longReads > 0;
    }

    // A begin inside a transaction is harmless and changes nothing.
    void Begin();
    // Commits; without a transaction does nothing. A failed commit rolls the
    // transaction back and throws: ORA-02091 with the cause, or the lost
    // connection. On a lost connection it throws ORA-03114 also without one.
    // When the connection was lost after the COMMIT went to the server, the
    // throw is the lost connection (ORA-03113) and LostCommit is set.
    void Commit();
    // Set by the last Commit when it threw the lost connection after its
    // COMMIT had gone to the server; none after any other Commit (a commit
    // never sent, or one the server refused, kept nothing).
    const std::optional<CommitInDoubt>& LostCommit() const
    {
        settleReadAhead();
        return m_lostCommit;
    }
    // The statement the last failed Commit met: "COMMIT", or a command the
    // backend sent with it (a table emptied at commit, a commit mark), so
    // that the failure is reported with the statement that failed.
    const QString& FailedCommitStatement() const { return m_failedCommitStatement; }
    // Asks this session's server what became of a commit another session of
    // the same database lost. Never Committed unless the server says so: no
    // id, an id the server no longer knows, or a failure to ask give Unknown.
    // Once the transaction has ended, its mark decides, after a crash of the
    // server too; without a mark an id the server calls committed is not
    // believed (after a crash it may be another transaction's), and Unknown.
    // A transaction the server still runs (its old process waiting for the
    // COMMIT the network lost, or still committing) is ended first, so that
    // the answer is final and its rows are free again: its old process is
    // ended where the server lets this account do so and waits for the end
    // (PostgreSQL 14 on), else the answer is Unknown.
    CommitOutcome OutcomeOf(const CommitInDoubt& commit);
    // The server's id of the open transaction once a write gave it one, as
    // the answers to its statements told it: the layer asks in the message
    // of the write itself, so that knowing costs no round trip. None outside
    // a transaction and on a backend without ids (SQLite commits locally).
    std::optional<qint64> TransactionId() const;

    // For tests: runs once a COMMIT has gone to the server, before its answer
    // is read, with the socket of the server connection; a test cuts the
    // connection there. Empty: nothing runs.
    void SetCommitSentHook(std::function<void(int socket)> hook) { m_commitSentHook = std::move(hook); }
    // Rolls back; without a transaction does nothing. Never throws.
    void Rollback();
    // Holds name for the rest of the open transaction, as a row lock would
    // hold a row: another session that holds the same name waits until this
    // transaction ends (the lock timeout at most, then ORA-00054), so that
    // what each decides under the name sees the other's work committed or
    // gone. PostgreSQL takes a transaction-scoped advisory lock on a 64-bit
    // digest of the name (two names may share a digest: they then wait for
    // each other, which is harmless); on SQLite the transaction already holds
    // the whole database from its begin, and nothing is sent. No table and no
    // grant is needed. Outside a transaction it does nothing.
    void HoldForTransaction(const QString& name);
    bool InTransaction() const
    {
        settleReadAhead();
        return m_txn != TxnState::None;
    }

    // Fills the row and returns true, or returns false when no row is left.
    using RowSource = std::function<bool(std::vector<Variant>& row)>;
    // Appends rows to a table as fast as the backend takes them (SQLite steps
    // one prepared statement, PostgreSQL streams COPY), as one statement: all
    // rows or none. Values keep the server's meaning: the empty text is NULL.
    // The table and column names are the caller's own, never outside input.
    qint64 BulkInsert(const QString& table, const QStringList& columns, const RowSource& next);

    // How RunAtomically's savepoint reaches the server inside a transaction.
    // Deferred: with the first statement of the work, in its message, and its
    // release with the next statement after the work, so that the work costs
    // no round trip of its own; for work whose every statement goes through
    // Query and Execute (a server procedure's). Own: in messages of its own,
    // for work that reaches the server otherwise (a bulk insert).
    enum class CallSavepoint { Own, Deferred };
    // Runs several statements as one: when work throws, everything it changed
    // is undone and the transaction around it (if any) goes on.
    void RunAtomically(const std::function<void()>& work, CallSavepoint savepoint = CallSavepoint::Own);

    // The Qt driver's value of a column as the layer's variant: the server
    // knows no empty text, so an empty text reads as NULL.
    static Variant FromDriverValue(QVariant&& value);

    // The connection to the server was lost; every further call fails with ORA-03114.
    bool IsLost() const
    {
        settleReadAhead();
        return m_lost;
    }

protected:
    Connection(const ConnectOptions& options, const QString& driver);

    // What each backend does its own way.
    virtual void configureSession() = 0;                 // after the driver has connected
    virtual QString beginStatement() const = 0;
    // The begin waits for the transaction's first statement and goes in its
    // message: a transaction costs no round trip of its own, and one in which
    // no statement ran costs none at all.
    virtual bool defersBegin() const { return false; }
    virtual bool needsStatementSavepoints() const = 0;   // a failed statement aborts the whole transaction
    virtual bool forwardOnlyQueries() const = 0;
    virtual DbError openError(const QSqlError& error) const = 0;
    virtual DbError statementError(const QSqlQuery& query, const QSqlError& error,
                                   const RewrittenStatement& statement) = 0;
    virtual std::vector<Column> describeColumns(const QSqlQuery& query, const RewrittenStatement& statement,
                                                const Rowset& rows) = 0;
    // Lets the session's plans gather the server's parallel workers, or
    // plans them without again (ParallelPlans); nothing where the backend
    // has none.
    virtual void allowParallelPlans(bool /*allowed*/) {}
    // Sets up what the session needs for a statement and lacks, as part of
    // the statement: a failure here is the statement's failure.
    virtual void prepareStatement(const RewrittenStatement&) {}
    // Runs the statement the backend's own way instead of through the Qt
    // driver (SQLite's cache of prepared statements): fills rows (a select)
    // or affected and returns true, or returns false to leave it to the driver.
    virtual bool runOwnWay(const RewrittenStatement&, const std::vector<const Variant*>& /*binds*/, Rowset& /*rows*/,
                           qint64* /*affected*/)
    {
        return false;
    }
    // Runs a statement on the backend's client library itself rather than
    // through the Qt driver, after the commands in leading (the statement's
    // savepoint, leadingCount of them; none outside a transaction) sent in
    // the same message, with the values bound to its placeholders in order:
    // fills rows (a select) or affected and returns true, or returns false,
    // having sent nothing, to leave it to the driver. leadingDone is set once
    // every leading command has succeeded, before the statement's own
    // failure is thrown.
    virtual bool runDirect(const RewrittenStatement&, const std::vector<const Variant*>& /*binds*/,
                           const QString& /*leading*/, int /*leadingCount*/, bool& /*leadingDone*/, Rowset& /*rows*/,
                           qint64* /*affected*/)
    {
        return false;
    }
    // One statement of RunInTurn sent with the others in one message, after
    // the commands in leading, and followed by the select of the
    // transaction's id when askId; then what came back.
    struct PipelineStep {
        const RewrittenStatement* statement = nullptr;
        std::vector<const Variant*> values;
        QStringList leading;
        bool askId = false;
        // A read by a key (StatementInTurn::byKey).
        bool byKey = false;
        // Every leading command succeeded.
        bool leadingDone = false;
        // The failure of a leading command or the statement; the server ran
        // nothing of the steps after it.
        std::optional<DbError> error;
        Rowset rows;
        qint64 affected = 0;
    };
    // Sends the steps in one message and reads their answers in order, up
    // to the first failure, passing on each id answered
    // (transactionIdAnswered); or returns false, having sent nothing, to
    // leave them to be run one at a time.
    virtual bool runPipeline(std::vector<PipelineStep>&) { return false; }
    // A select's rows read a batch at a time (QueryInBatches).
    class Feed {
    public:
        virtual ~Feed() = default;
        // Fills batch (empty) with up to rows rows and returns whether the
        // result may have more after them.
        virtual bool next(Rowset& batch, int rows) = 0;
        // After the last batch, or once the caller has stopped: frees what
        // the backend holds for the feed, reporting what fails. Destroyed
        // without it (a failure, an exception from the caller), the feed
        // frees the same and reports nothing.
        virtual void finish() {}
    };
    // Opens the feed of a select, or returns nullptr, having sent nothing,
    // when the backend cannot feed the statement (QueryInBatches then runs
    // it whole). values are the statement's bound values in order.
    virtual std::unique_ptr<Feed> openFeed(const RewrittenStatement&, const BindList& /*binds*/,
                                           const std::vector<const Variant*>& /*values*/)
    {
        return nullptr;
    }

    // The layer's DUMP columns of a fetched result: the values dumped, then
    // their columns typed as text.
    void DumpClientColumns(Rowset& rows, int columns, const RewrittenStatement& statement) const;
    void TypeClientColumns(Rowset& rows, int columns, const RewrittenStatement& statement) const;
    // Whether prepareStatement has anything to run for this statement.
    virtual bool statementNeedsPreparation(const RewrittenStatement&) const { return false; }
    // A statement the backend has no syntax for, run by the layer itself.
    virtual std::optional<qint64> runEmulated(const RewrittenStatement& statement) = 0;
    // After a failed statement inside a transaction: the backend may have
    // rolled the whole transaction back on its own.
    virtual bool transactionSurvivedFailure() = 0;
    // The server's clock as SQL reads it: its time now (not the
    // transaction's start), "yyyy-MM-dd hh:mm:ss.zzz" in its local time.
    virtual QString serverTimestampSql() const = 0;
    // The server's time as its SQL gives it stands still for the whole of a
    // transaction (PostgreSQL's localtimestamp is the transaction's start):
    // the client's reading holds there too, from its first to the end.
    virtual bool clockStillInTransaction() const { return false; }
    // Forgets what the backend caches about the schema after a DDL statement.
    virtual void schemaChanged() {}
    // The select that holds key until the open transaction ends
    // (HoldForTransaction); empty where the transaction holds everything
    // already.
    virtual QString holdStatement(qint64 /*key*/) const { return {}; }
    virtual qint64 bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) = 0;

    // Called as the first long read begins (true) and the last one ends
    // (BeginLongRead, EndLongRead).
    virtual void readLong(bool) {}

    // The session waits for the server's answer from the first call until the
    // matching second; calls nest, and an answer inside starts the wait anew.
    // A backend whose server can stop answering bounds that wait.
    virtual void awaitingServer() {}
    virtual void serverAnswered() {}
    // Both around a scope.
    class ServerWait {
    public:
        explicit ServerWait(Connection& connection) : m_connection(connection) { m_connection.awaitingServer(); }
        ~ServerWait() { m_connection.serverAnswered(); }
        ServerWait(const ServerWait&) = delete;
        ServerWait& operator=(const ServerWait&) = delete;

    private:
        Connection& m_connection;
    };

    // Sets the driver up before it connects (file, host, account, options).
    virtual void prepareOpen() = 0;

    // The transaction's id. A backend whose server gives transactions ids
    // says so, asks for the id in the message of each write of the open
    // transaction until it is known (asksTransactionIdWith), and passes the
    // answer on (transactionIdAnswered: none while no write has changed a
    // row). A write whose message could not ask leaves the id to be asked
    // before the commit.
    virtual bool tracksTransactionId() const { return false; }
    bool asksTransactionIdWith(const RewrittenStatement& statement) const;
    void transactionIdAnswered(std::optional<qint64> id);
    // A write ran and no answer since has told the transaction's id.
    bool transactionIdPending() const { return m_txn == TxnState::Open && m_writeUnasked && !m_transactionId; }
    // The backend lost the connection after sending COMMIT: LostCommit is set
    // from what is known of the transaction and the mark its message wrote.
    void commitAnswerLost(qint64 serverProcess, const QByteArray& mark = {});
    const std::function<void(int)>& commitSentHook() const { return m_commitSentHook; }
    // What the server says of a transaction id (OutcomeOf without the
    // cases every backend decides alike).
    virtual CommitOutcome transactionOutcome(const CommitInDoubt&) { return CommitOutcome::Unknown; }
    // Commits natively; a backend that can commit "successfully" by rolling
    // back checks for that.
    virtual void commitTransaction();
    // A command sent with the COMMIT failed: the statement the failure names.
    void commitFailedAt(const QString& statement) { m_failedCommitStatement = statement; }
    // After a failed commit has been rolled back, while the connection
    // stands: the backend may read again what the failure showed changed.
    virtual void afterFailedCommit() {}

    // The driver's own handle (connection or statement) behind a Qt handle,
    // when it is of the named type.
    template <typename Handle>
    static Handle NativeHandle(const QVariant& handle, const char* typeName)
    {
        if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
            return nullptr;
        return *static_cast<Handle const*>(handle.constData());
    }

    // Runs SQL that is already in the backend's dialect, outside the
    // rewriting and the savepoints (session setup, savepoint statements),
    // after the deferred commands, in the same message.
    void runNative(const QString& sql);
    // Sends the deferred commands (a begin, a call's savepoint) before work
    // that reaches the server other than through runNative and the
    // statements (a bulk insert's COPY).
    void sendDeferredCommands()
    {
        if (!m_deferredCommands.isEmpty())
            runNative(QString());
    }
    // The statement running was asked for through QueryByKey.
    bool readingByKey() const { return m_readingByKey; }
    // The feed being opened is planned for its first rows (QueryInBatches).
    bool feedPlannedForFirstRows() const { return m_feedForFirstRows; }
    QSqlDatabase& database() { return m_db; }
    void markLost() { m_lost = true; }

private:
    enum class TxnState { None, Open, Broken };

    void open();
    // The statement rewritten for the backend, once it has passed every check
    // a statement passes before it is sent.
    RewrittenStatement checkedStatement(const QString& sql, const BindList& binds);
    std::vector<const Variant*> boundValues(const RewrittenStatement& statement, const BindList& binds) const;
    Rowset run(const QString& sql, const BindList& binds, qint64* affected);
    Rowset runChecked(const RewrittenStatement& statement, const BindList& binds, qint64* affected);
    // RunInTurn's statements in one message, once they have passed their
    // checks; false when the backend sent nothing.
    bool runTogether(std::span<StatementInTurn> statements, const std::vector<RewrittenStatement>& checked,
                     qsizetype* failed);
    Rowset runRewritten(const RewrittenStatement& statement, const BindList& binds, qint64* affected);
    void fetch(QSqlQuery& query, Rowset& rows, const RewrittenStatement& statement);
    void ensureUsable() const;
    // Reads ahead on the feed's thread (QueryInBatches's readAhead), started
    // at its first use; false when no thread can be started.
    bool startReadAhead(std::optional<ReadingThread>& reader, std::function<void()> read);
    // Waits for the read ahead and throws its failure.
    void awaitReadAhead();
    // Waits for the read ahead and drops it, its failure with it.
    void dropReadAhead() noexcept;
    // Waits for a batch being read ahead before another use of the session;
    // nothing on the thread that reads it.
    void settleReadAhead() const
    {
        // The reading thread never touches the future, which the waiting
        // one takes once the read is over.
        if (m_readAheadThread.load() != std::this_thread::get_id() && m_readAhead.valid())
            m_readAhead.wait();
    }
    [[noreturn]] void abandonBrokenTransaction();
    [[noreturn]] void fail(const DbError& error);
    void releaseConnection();
    // RunAtomically's work inside a transaction, its savepoint deferred.
    void runDeferredCall(const std::function<void()>& work);
    // The commands that open a statement's savepoint: the deferred ones,
    // the release of the statement savepoint held, the savepoint.
    QStringList statementSavepointCommands() const;
    // The deferred commands went to the server (in whatever message).
    void deferredCommandsSent();
    // The transaction ends before anything of it reached the server.
    void endUnsentTransaction();

    ConnectOptions m_options;
    QString m_connectionName;
    QSqlDatabase m_db;
    TxnState m_txn = TxnState::None;
    std::optional<DbError> m_brokenBy;  // why a transaction cannot go on
    int m_savepointDepth = 0;
    // The statement savepoint of the last statement that succeeded inside the
    // transaction is still open: it is released in the same message as the
    // next savepoint, so that a statement that succeeds costs one round trip.
    bool m_statementSavepointHeld = false;
    // Savepoint commands of calls (CallSavepoint::Deferred) that go to the
    // server at the front of the next message; how many times such commands
    // have gone, so that a call knows whether its savepoint reached the server.
    QStringList m_deferredCommands;
    quint64 m_deferredSends = 0;
    // The open transaction's begin is among the deferred commands: nothing of
    // the transaction has reached the server.
    bool m_beginDeferred = false;
    bool m_lost = false;
    // The server's clock as read in the open transaction, when it stands still there.
    std::optional<QDateTime> m_transactionClock;
    bool m_clockAfresh = false;
    // The server's last answer to the millisecond, and the steady clock
    // started with it.
    QDateTime m_serverClockAnswer;
    QElapsedTimer m_serverClockSince;
    std::chrono::milliseconds m_serverClockInterval{60000};
    // The last reading to the second, and the second since the answer's
    // own (counting its milliseconds) it was read in: every reading within
    // that second is the same, and a desk's action reads the clock a dozen
    // times, each a time-zone conversion or two when worked out afresh.
    QDateTime m_serverClockReading;
    qint64 m_serverClockReadingSecond = -1;
    // The statement running was asked for through QueryHexDumpsUndone.
    bool m_undoHexDumps = false;
    bool m_readingByKey = false;
    bool m_feedForFirstRows = false;
    int m_longReads = 0;
    // The open transaction's id, once an answer told it; a write ran since
    // the last answer without asking; answers so far (a statement's message
    // asked when the count moved).
    std::optional<qint64> m_transactionId;
    bool m_writeUnasked = false;
    quint64 m_transactionIdAnswers = 0;
    std::optional<CommitInDoubt> m_lostCommit;
    QString m_failedCommitStatement;
    std::function<void(int)> m_commitSentHook;
    // The batch a feed reads ahead, and the thread reading it.
    std::future<void> m_readAhead;
    std::atomic<std::thread::id> m_readAheadThread;

    friend class SqliteConnection;
    friend class PostgresConnection;
    friend class ParallelPlans;
};

// For a long read that gains from the server's parallel workers (a year of
// the operation log counted): while it lives the session's plans may gather
// them, as many as the server's own setting allows; after it the session
// plans without them again. A session it cannot change (a lost connection;
// an aborted transaction, whose rollback undoes the change with it) is left
// as it is: the read meets the failure itself.
class ParallelPlans {
public:
    explicit ParallelPlans(Connection& connection);
    ~ParallelPlans();
    ParallelPlans(const ParallelPlans&) = delete;
    ParallelPlans& operator=(const ParallelPlans&) = delete;

private:
    Connection& m_connection;
};

}  // namespace db
