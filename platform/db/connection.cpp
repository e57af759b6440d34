#include "platform/db/connection.h"

#include "platform/db/oraclefunctions.h"
#include "platform/db/postgresconnection.h"
#include "platform/db/procedures/worktables.h"
#include "platform/db/sqliteconnection.h"
#include "platform/db/textgate.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QtEndian>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace db {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vorlex-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The backend's value as the client's variant: the server knows no empty text,
// so an empty text reads as NULL.
Variant fromQVariant(QVariant&& v)
{
    if (v.isNull())
        return Variant::Null();
    switch (v.typeId()) {
    case QMetaType::QString: {
        // Taken out of the driver's copy rather than shared with it: the copy
        // dies here anyway.
        QString& text = *static_cast<QString*>(v.data());
        return text.isEmpty() ? Variant::Null() : Variant(std::move(text));
    }
    case QMetaType::Int:
        return Variant(static_cast<qint64>(*static_cast<const int*>(v.constData())));
    case QMetaType::LongLong:
        return Variant(static_cast<qint64>(*static_cast<const qlonglong*>(v.constData())));
    case QMetaType::Double:
        return Variant(*static_cast<const double*>(v.constData()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Variant(v.toLongLong());
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QByteArray:
        return Variant(v.toByteArray());
    case QMetaType::Bool:
        return Variant(v.toBool());
    default: {
        QString text = v.toString();
        return text.isEmpty() ? Variant::Null() : Variant(std::move(text));
    }
    }
}

// A bound value as the backend takes it: the empty text is NULL, and a
// Boolean is the runtime's -1 or 0.
QVariant toQVariant(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return QVariant(QMetaType::fromType<QString>());
    case Variant::Kind::Boolean:
        return QVariant(static_cast<qlonglong>(v.toBool() ? -1 : 0));
    case Variant::Kind::Long:
        return QVariant(static_cast<qlonglong>(v.toLong()));
    case Variant::Kind::Double:
        return QVariant(v.toDouble());
    case Variant::Kind::Text:
        return v.textRef().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.textRef());
    case Variant::Kind::Bytes:
        return QVariant(v.toBytes());
    }
    return {};
}

}  // namespace

Variant Connection::FromDriverValue(QVariant&& value)
{
    return fromQVariant(std::move(value));
}

namespace {

const BindValue* findBind(const BindList& binds, const QString& name)
{
    for (const BindValue& b : binds) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

// A statement's binds found by name, the first of a name as findBind finds
// it. A statement of hundreds of binds (the batch reader look-up binds 500
// values to one) would otherwise compare each of its names with every bind.
// The index hashes each name's case-folded characters as they stand, without
// a folded copy; a name with a character beyond the BMP, whose folding
// compare() takes whole, is left to findBind.
class BindsByName {
public:
    explicit BindsByName(const BindList& binds) : m_binds(binds)
    {
        if (binds.size() <= kCompared)
            return;
        for (const BindValue& b : binds) {
            if (hasSurrogate(b.name))
                return;
        }
        m_index.reserve(binds.size());
        for (const BindValue& b : binds)
            m_index.emplace(QStringView(b.name), &b);
        m_indexed = true;
    }

    const BindValue* find(const QString& name) const
    {
        if (!m_indexed || hasSurrogate(name))
            return findBind(m_binds, name);
        const auto found = m_index.find(QStringView(name));
        return found == m_index.end() ? nullptr : found->second;
    }

private:
    struct FoldedHash {
        size_t operator()(QStringView name) const noexcept
        {
            size_t hash = 1469598103934665603ULL;
            for (const QChar c : name) {
                hash ^= c.toCaseFolded().unicode();
                hash *= 1099511628211ULL;
            }
            return hash;
        }
    };
    struct FoldedEqual {
        bool operator()(QStringView a, QStringView b) const noexcept { return a.compare(b, Qt::CaseInsensitive) == 0; }
    };

    static bool hasSurrogate(const QString& name)
    {
        for (const QChar c : name) {
            if (c.isSurrogate())
                return true;
        }
        return false;
    }

    // So few that comparing them one by one costs less than an index.
    static constexpr size_t kCompared = 16;
    const BindList& m_binds;
    std::unordered_map<QStringView, const BindValue*, FoldedHash, FoldedEqual> m_index;
    bool m_indexed = false;
};

// Sets a flag for a scope and clears it on every way out.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, bool value) : m_flag(flag) { m_flag = value; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

// The thread a feed reads its batches ahead on: one for the whole feed, so
// that the values it makes come from one heap arena, which the batches
// freed on it give back for the next. A thread a batch would each leave an
// arena of its own behind, still mapped.
class ReadingThread {
public:
    ReadingThread() : m_thread([this] { serve(); }) {}
    ~ReadingThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;

    std::future<void> run(std::function<void()> work)
    {
        std::packaged_task<void()> task(std::move(work));
        std::future<void> done = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_task = std::move(task);
        }
        m_wake.notify_one();
        return done;
    }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void serve()
    {
        while (true) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_task.valid(); });
                if (!m_task.valid())
                    return;
                task = std::move(m_task);
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::packaged_task<void()> m_task;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

namespace {

// Whether a statement may change rows: anything but a plain select (a WITH
// may hold an INSERT, an unknown verb anything).
bool changesRows(const RewrittenStatement& statement)
{
    return statement.kind != RewrittenStatement::Kind::Query || statement.verb != QLatin1String("SELECT");
}

}  // namespace

std::shared_ptr<Connection> Connection::Open(const ConnectOptions& options)
{
    std::shared_ptr<Connection> connection;
    if (options.dsn.backend == Backend::Sqlite)
        connection.reset(new SqliteConnection(options));
    else
        connection.reset(new PostgresConnection(options));
    connection->open();
    return connection;
}

Connection::Connection(const ConnectOptions& options, const QString& driver)
    : m_options(options), m_connectionName(nextConnectionName())
{
    m_db = QSqlDatabase::addDatabase(driver, m_connectionName);
}

Connection::~Connection()
{
    TakeEmptiedAtCommit(*this);
    releaseConnection();
}

void Connection::releaseConnection()
{
    if (m_connectionName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void Connection::open()
{
    prepareOpen();
    if (!m_db.open())
        throw openError(m_db.lastError());
    // The password is not kept past the connect.
    m_db.setPassword(QString());
    m_options.password.clear();
    configureSession();
}

void Connection::ensureUsable() const
{
    if (m_lost)
        throw DbError(ora::NotConnected, QStringLiteral("not connected to ORACLE"));
    if (m_txn == TxnState::Broken)
        throw *m_brokenBy;
}

void Connection::abandonBrokenTransaction()
{
    const DbError error = *m_brokenBy;
    Rollback();
    throw error;
}

void Connection::runNative(const QString& sql)
{
    const ServerWait wait(*this);
    QSqlQuery query(m_db);
    // The deferred commands go first, in the same message (alone when sql is
    // empty).
    QStringList commands = m_deferredCommands;
    if (!sql.isEmpty())
        commands << sql;
    const QString text = commands.join(QStringLiteral("; "));
    deferredCommandsSent();
    bool ok = query.exec(text);
    // Several statements in one message (a release with the next savepoint)
    // answer one result each; the server stops at the first that fails.
    while (ok && query.nextResult()) {
    }
    if (!ok || query.lastError().isValid()) {
        RewrittenStatement statement;
        statement.text = text;
        throw statementError(query, query.lastError(), statement);
    }
}

Rowset Connection::Query(const QString& sql, const BindList& binds)
{
    settleReadAhead();
    return run(sql, binds, nullptr);
}

Rowset Connection::QueryHexDumpsUndone(const QString& sql, const BindList& binds)
{
    settleReadAhead();
    const ScopedFlag undo(m_undoHexDumps, true);
    return run(sql, binds, nullptr);
}

Rowset Connection::QueryByKey(const QString& sql, const BindList& binds)
{
    settleReadAhead();
    const ScopedFlag byKey(m_readingByKey, true);
    return run(sql, binds, nullptr);
}

qint64 Connection::Execute(const QString& sql, const BindList& binds)
{
    settleReadAhead();
    qint64 affected = 0;
    run(sql, binds, &affected);
    return affected;
}

void Connection::QueryInBatches(const QString& sql, const BindList& binds, int batchRows, const BatchSink& sink,
                                bool undoHexDumps, int firstBatchRows, bool readAhead, bool planForFirstRows)
{
    settleReadAhead();
    batchRows = std::max(batchRows, 1);
    const int firstRows = firstBatchRows > 0 ? std::min(firstBatchRows, batchRows) : batchRows;
    const RewrittenStatement statement = checkedStatement(sql, binds);
    std::unique_ptr<Feed> feed;
    // A WITH may change rows, which no cursor runs.
    if (statement.kind == RewrittenStatement::Kind::Query && statement.verb == QLatin1String("SELECT")) {
        const ScopedFlag undo(m_undoHexDumps, undoHexDumps);
        const ScopedFlag forFirstRows(m_feedForFirstRows, planForFirstRows);
        feed = openFeed(statement, binds, boundValues(statement, binds));
    }
    if (!feed) {
        Rowset all = undoHexDumps ? QueryHexDumpsUndone(sql, binds) : Query(sql, binds);
        const qsizetype width = static_cast<qsizetype>(all.columns.size());
        size_t at = 0;
        for (qsizetype from = 0; from < all.rowCount;) {
            Rowset batch;
            batch.columns = all.columns;
            batch.rowCount = std::min<qsizetype>(from == 0 ? firstRows : batchRows, all.rowCount - from);
            from += batch.rowCount;
            for (qsizetype i = 0; i < batch.rowCount * width; ++i)
                batch.values.push_back(std::move(all.values[at++]));
            if (!sink(batch))
                break;
        }
        return;
    }
    // The flag holds while a batch is read, never while sink runs its own
    // statements.
    const auto read = [&](Rowset& batch, int rows) {
        const ScopedFlag undo(m_undoHexDumps, undoHexDumps);
        return feed->next(batch, rows);
    };
    Rowset batch;
    // The batch sink took last, freed by the next read ahead on its thread:
    // freed here, the values the reading thread made would contend for its
    // heap with the read going on there.
    Rowset spent;
    // Started at the first batch read ahead; gone before the batches are.
    std::optional<ReadingThread> reader;
    bool more = read(batch, firstRows);
    while (batch.rowCount > 0) {
        Rowset next;
        bool nextMore = false;
        if (more && readAhead && startReadAhead(reader, [&] {
                spent = Rowset();
                nextMore = read(next, batchRows);
            })) {
            bool goOn = false;
            try {
                goOn = sink(batch);
            } catch (...) {
                dropReadAhead();
                throw;
            }
            if (!goOn) {
                dropReadAhead();
                break;
            }
            awaitReadAhead();
            spent = std::move(batch);
        } else {
            if (!sink(batch))
                break;
            if (more)
                nextMore = read(next, batchRows);
        }
        batch = std::move(next);
        more = nextMore;
    }
    feed->finish();
}

bool Connection::startReadAhead(std::optional<ReadingThread>& reader, std::function<void()> read)
{
    try {
        if (!reader)
            reader.emplace();
    } catch (const std::system_error&) {
        // No thread to be had: the batch is read in turn.
        return false;
    }
    m_readAheadThread.store(reader->id());
    m_readAhead = reader->run(std::move(read));
    return true;
}

void Connection::awaitReadAhead()
{
    m_readAhead.wait();
    std::future<void> ahead = std::move(m_readAhead);
    ahead.get();
}

void Connection::dropReadAhead() noexcept
{
    if (!m_readAhead.valid())
        return;
    m_readAhead.wait();
    std::future<void> ahead = std::move(m_readAhead);
    try {
        ahead.get();
    } catch (...) {
        // The batch nobody takes: its failure is nobody's either.
    }
}

QDateTime Connection::ServerTimestamp()
{
    settleReadAhead();
    const bool held = m_txn == TxnState::Open && !m_clockAfresh;
    if (held && m_transactionClock)
        return *m_transactionClock;
    QDateTime now;
    if (m_serverClockAnswer.isValid() && m_serverClockSince.isValid()
        && m_serverClockSince.elapsed() < m_serverClockInterval.count()) {
        const qint64 elapsed = m_serverClockSince.elapsed();
        // To the second, as the server's own reading would give it. A change
        // of the offset from UTC falls on a whole second, so the second
        // counted from the answer decides the reading.
        const qint64 sinceAnswer = m_serverClockAnswer.time().msec() + elapsed;
        const qint64 second = sinceAnswer / 1000;
        if (second != m_serverClockReadingSecond) {
            m_serverClockReading = m_serverClockAnswer.addMSecs(elapsed - sinceAnswer % 1000);
            m_serverClockReadingSecond = second;
        }
        now = m_serverClockReading;
    } else {
        const Rowset rows = Query(serverTimestampSql());
        m_serverClockSince.start();
        const QString text = rows.rowCount > 0 ? rows.value(0, 0).toText() : QString();
        m_serverClockAnswer = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        m_serverClockReadingSecond = -1;
        if (!m_serverClockAnswer.isValid())
            m_serverClockSince.invalidate();
        now = m_serverClockAnswer;
        if (now.isValid())
            now = now.addMSecs(-now.time().msec());
    }
    if (held && clockStillInTransaction() && now.isValid())
        m_transactionClock = now;
    return now;
}

RewrittenStatement Connection::checkedStatement(const QString& sql, const BindList& binds)
{
    ensureUsable();
    RequireSendableStatement(sql, binds);
    RewrittenStatement statement = RewriteStatement(sql, backend());
    RequireSessionSettingsKept(*statement.originalTokens, binds);
    const BindsByName byName(binds);
    for (const QString& name : statement.bindNames) {
        if (!byName.find(name))
            throw DbError(ora::NotAllVariablesBound, QStringLiteral("not all variables bound"));
    }
    return statement;
}

std::vector<const Variant*> Connection::boundValues(const RewrittenStatement& statement, const BindList& binds) const
{
    std::vector<const Variant*> values;
    values.reserve(static_cast<size_t>(statement.bindNames.size()));
    const BindsByName byName(binds);
    for (const QString& name : statement.bindNames)
        values.push_back(&byName.find(name)->value);
    return values;
}

Rowset Connection::run(const QString& sql, const BindList& binds, qint64* affected)
{
    return runChecked(checkedStatement(sql, binds), binds, affected);
}

void Connection::RunInTurn(std::span<StatementInTurn> statements, qsizetype* failed)
{
    settleReadAhead();
    // Only a transaction with statement savepoints keeps a failure to its
    // own statement when the statements go together: outside one, the server
    // would run the message as one transaction of its own.
    std::vector<RewrittenStatement> checked;
    bool together = statements.size() > 1 && m_txn == TxnState::Open && needsStatementSavepoints();
    if (together) {
        try {
            checked.reserve(statements.size());
            for (const StatementInTurn& statement : statements) {
                checked.push_back(checkedStatement(statement.sql, statement.binds));
                const RewrittenStatement& last = checked.back();
                together = together
                           && (last.kind == RewrittenStatement::Kind::Query || last.kind == RewrittenStatement::Kind::Dml)
                           && !statementNeedsPreparation(last) && last.originalTokens && last.originalTokens->count() > 0;
            }
        } catch (const DbError&) {
            // Run one at a time, the statement that fails its checks does so
            // after those before it ran, as it would alone.
            together = false;
            checked.clear();
        }
    }
    if (together && runTogether(statements, checked, failed))
        return;
    for (size_t i = 0; i < statements.size(); ++i) {
        StatementInTurn& statement = statements[i];
        try {
            qint64* affected = statement.query ? nullptr : &statement.affected;
            const ScopedFlag byKey(m_readingByKey, statement.query && statement.byKey);
            statement.rows = checked.empty() ? run(statement.sql, statement.binds, affected)
                                             : runChecked(checked[i], statement.binds, affected);
        } catch (...) {
            if (failed)
                *failed = static_cast<qsizetype>(i);
            throw;
        }
    }
}

bool Connection::runTogether(std::span<StatementInTurn> statements, const std::vector<RewrittenStatement>& checked,
                             qsizetype* failed)
{
    const ServerWait wait(*this);
    std::vector<PipelineStep> steps(statements.size());
    // Each write asks for the transaction's id while none is known, as it
    // would alone: the answers come only once every step has been sent.
    bool written = m_writeUnasked;
    const bool askIds = m_txn == TxnState::Open && !m_transactionId && tracksTransactionId();
    for (size_t i = 0; i < steps.size(); ++i) {
        PipelineStep& step = steps[i];
        step.statement = &checked[i];
        step.values = boundValues(checked[i], statements[i].binds);
        step.byKey = statements[i].byKey;
        step.leading = i == 0 ? statementSavepointCommands()
                              : QStringList{QStringLiteral("RELEASE SAVEPOINT ora_statement"),
                                            QStringLiteral("SAVEPOINT ora_statement")};
        written = written || changesRows(checked[i]);
        step.askId = askIds && written;
    }
    const bool held = m_statementSavepointHeld;
    m_statementSavepointHeld = false;
    if (!runPipeline(steps)) {
        m_statementSavepointHeld = held;
        return false;
    }
    deferredCommandsSent();

    size_t done = 0;
    while (done < steps.size() && !steps[done].error) {
        statements[done].rows = std::move(steps[done].rows);
        statements[done].affected = steps[done].affected;
        // A write whose message did not ask leaves the id to be asked later.
        if (changesRows(checked[done]) && !steps[done].askId && !m_transactionId)
            m_writeUnasked = true;
        ++done;
    }
    if (done == steps.size()) {
        // The last statement's savepoint stays until the next message
        // releases it, as a statement's alone does.
        m_statementSavepointHeld = true;
        return true;
    }

    if (failed)
        *failed = static_cast<qsizetype>(done);
    const DbError error = *steps[done].error;
    // The failed statement's own savepoint is rolled back to; a failure
    // before it was set leaves nothing to roll back to but the transaction.
    if (steps[done].leadingDone && !m_lost) {
        try {
            runNative(QStringLiteral("ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
        } catch (const DbError&) {
            // The connection went away under the rollback; the statement's
            // own error says so when it was the cause.
        }
    }
    if (m_txn == TxnState::Open && !m_lost && !transactionSurvivedFailure()) {
        m_txn = TxnState::Broken;
        m_brokenBy = DbError(ora::TransactionRolledBack, QStringLiteral("transaction rolled back; ") + error.text());
    }
    throw error;
}

Rowset Connection::runChecked(const RewrittenStatement& statement, const BindList& binds, qint64* affected)
{
    if (statement.kind != RewrittenStatement::Kind::Ddl) {
        const quint64 answers = m_transactionIdAnswers;
        Rowset rows = runRewritten(statement, binds, affected);
        // A write whose message did not ask leaves the transaction's id to
        // be asked later: it may have changed rows.
        if (m_txn == TxnState::Open && changesRows(statement) && m_transactionIdAnswers == answers && !m_transactionId)
            m_writeUnasked = true;
        return rows;
    }

    // The server commits the open transaction before and after every DDL
    // statement; the session then goes on in a new transaction.
    const bool inTransaction = m_txn == TxnState::Open;
    if (inTransaction)
        Commit();
    struct Reopen {
        Connection* self;
        bool active;
        ~Reopen()
        {
            self->schemaChanged();
            if (active)
                self->Begin();
        }
    } reopen{this, inTransaction};
    if (auto emulated = runEmulated(statement)) {
        if (affected)
            *affected = *emulated;
        return {};
    }
    return runRewritten(statement, binds, affected);
}

QStringList Connection::statementSavepointCommands() const
{
    QStringList commands = m_deferredCommands;
    if (m_statementSavepointHeld)
        commands << QStringLiteral("RELEASE SAVEPOINT ora_statement");
    commands << QStringLiteral("SAVEPOINT ora_statement");
    return commands;
}

void Connection::deferredCommandsSent()
{
    if (m_deferredCommands.isEmpty())
        return;
    m_deferredCommands.clear();
    m_beginDeferred = false;
    ++m_deferredSends;
}

void Connection::endUnsentTransaction()
{
    m_txn = TxnState::None;
    m_brokenBy.reset();
    m_statementSavepointHeld = false;
    m_deferredCommands.clear();
    m_beginDeferred = false;
    m_transactionClock.reset();
}

Rowset Connection::runRewritten(const RewrittenStatement& statement, const BindList& binds, qint64* affected)
{
    const ServerWait wait(*this);
    const bool savepoint = m_txn == TxnState::Open && needsStatementSavepoints();
    // A statement goes to the server in one message with its savepoint (and
    // the release of the one before): the server answers with the
    // statement's own result, or its error. The driver takes a bound
    // statement alone, so such a statement's savepoint goes first when the
    // backend cannot send its values itself.
    const bool together = savepoint && !statementNeedsPreparation(statement) && statement.originalTokens
                          && statement.originalTokens->count() > 0;
    if (savepoint && !together) {
        try {
            // runNative sends the deferred commands itself.
            const bool held = m_statementSavepointHeld;
            m_statementSavepointHeld = false;
            runNative(held ? QStringLiteral("RELEASE SAVEPOINT ora_statement; SAVEPOINT ora_statement")
                           : QStringLiteral("SAVEPOINT ora_statement"));
            m_statementSavepointHeld = true;
        } catch (const DbError&) {
            m_statementSavepointHeld = false;
            if (m_txn == TxnState::Open && !m_lost && !transactionSurvivedFailure()) {
                m_txn = TxnState::Broken;
                m_brokenBy = DbError(ora::TransactionRolledBack, QStringLiteral("transaction rolled back"));
            }
            throw;
        }
    }

    Rowset rows;
    // Whether the statement's own savepoint was set, so that a failure can
    // roll back to it: a failure in the savepoint or the release before it
    // leaves nothing to roll back to but the transaction.
    bool savepointSet = savepoint && !together;
    // Outlives the rollback to the savepoint: a statement the server prepared
    // is freed when the query goes, and in a transaction the failure aborted
    // the server refuses to free it, which leaves it prepared for the rest of
    // the session.
    std::optional<QSqlQuery> query;
    try {
        prepareStatement(statement);
        const std::vector<const Variant*> values = boundValues(statement, binds);
        if (!together && runOwnWay(statement, values, rows, affected))
            return rows;
        if (!statementNeedsPreparation(statement)
            && (statement.kind == RewrittenStatement::Kind::Query || statement.kind == RewrittenStatement::Kind::Dml)
            && statement.originalTokens && statement.originalTokens->count() > 0) {
            const bool held = m_statementSavepointHeld;
            const QStringList commands = together ? statementSavepointCommands() : QStringList();
            const QString leading = commands.join(QStringLiteral("; "));
            const int leadingCount = static_cast<int>(commands.size());
            if (together)
                m_statementSavepointHeld = false;
            bool leadingDone = false;
            try {
                // Sent when it ran or failed; declined, it sent nothing.
                const bool ran = runDirect(statement, values, leading, leadingCount, leadingDone, rows, affected);
                if (together && leadingDone)
                    savepointSet = m_statementSavepointHeld = true;
                if (ran) {
                    if (together)
                        deferredCommandsSent();
                    return rows;
                }
                if (together)
                    m_statementSavepointHeld = held;
            } catch (const DbError&) {
                if (together) {
                    deferredCommandsSent();
                    if (leadingDone)
                        savepointSet = true;
                }
                throw;
            }
        }
        if (together && !statement.bindNames.isEmpty()) {
            // Left to the driver, which takes one statement a message.
            const bool held = m_statementSavepointHeld;
            m_statementSavepointHeld = false;
            runNative(held ? QStringLiteral("RELEASE SAVEPOINT ora_statement; SAVEPOINT ora_statement")
                           : QStringLiteral("SAVEPOINT ora_statement"));
            savepointSet = m_statementSavepointHeld = true;
        }
        query.emplace(m_db);
        query->setForwardOnly(forwardOnlyQueries());
        query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        bool ok;
        if (together && statement.bindNames.isEmpty()) {
            // The driver answers with the first result and keeps the rest:
            // the release, the savepoint, then the statement's own. The
            // server stops at the first that fails.
            const QStringList commands = statementSavepointCommands();
            const QString sql = commands.join(QStringLiteral("; ")) + QStringLiteral("; ") + statement.text;
            auto before = commands.size();
            m_statementSavepointHeld = false;
            deferredCommandsSent();
            ok = query->exec(sql);
            while (ok && before > 0) {
                if (--before == 0)
                    savepointSet = m_statementSavepointHeld = true;
                ok = query->nextResult();
            }
        } else if (statement.bindNames.isEmpty()) {
            ok = query->exec(statement.text);
        } else {
            ok = query->prepare(statement.text);
            if (ok) {
                for (const Variant* value : values)
                    query->addBindValue(toQVariant(*value));
                ok = query->exec();
            }
        }
        if (!ok)
            throw statementError(*query, query->lastError(), statement);
        if (query->isSelect())
            fetch(*query, rows, statement);
        else if (affected)
            *affected = query->numRowsAffected();
        query.reset();
    } catch (const DbError& error) {
        if (savepointSet && !m_lost) {
            m_statementSavepointHeld = false;
            try {
                runNative(QStringLiteral("ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
            } catch (const DbError&) {
                // The connection went away under the rollback; the statement's
                // own error says so when it was the cause.
            }
        }
        query.reset();
        if (m_txn == TxnState::Open && !m_lost && !transactionSurvivedFailure()) {
            m_txn = TxnState::Broken;
            m_brokenBy = DbError(ora::TransactionRolledBack, QStringLiteral("transaction rolled back; ") + error.text());
        }
        throw;
    }
    // The savepoint stays until the next statement's message releases it, or
    // the transaction ends.
    return rows;
}

void Connection::fetch(QSqlQuery& query, Rowset& rows, const RewrittenStatement& statement)
{
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            rows.values.push_back(FromDriverValue(query.value(i)));
        ++rows.rowCount;
    }
    if (query.lastError().isValid())
        throw statementError(query, query.lastError(), statement);
    DumpClientColumns(rows, columns, statement);
    rows.columns = describeColumns(query, statement, rows);
    TypeClientColumns(rows, columns, statement);
}

namespace {

// A hexadecimal dump, which a caller that asked for it would decode back.
bool undoable(const RewrittenStatement::ClientDump& dump)
{
    return dump.format == 16 || dump.format == 1016;
}

}  // namespace

void Connection::DumpClientColumns(Rowset& rows, int columns, const RewrittenStatement& statement) const
{
    for (const RewrittenStatement::ClientDump& dump : statement.clientDumps) {
        if (dump.column >= columns)
            break;
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            Variant& value = rows.values[static_cast<size_t>(r * columns + dump.column)];
            if (value.isNumber() || value.isBytes() || value.kind() == Variant::Kind::Boolean) {
                throw DbError(ora::InconsistentDatatypes, QStringLiteral("inconsistent datatypes: expected CHAR got %1")
                                                              .arg(value.isBytes() ? QLatin1String("BINARY") : QLatin1String("NUMBER")));
            }
            if (m_undoHexDumps && undoable(dump)) {
                continue;
            }
            value = Variant(oracle::Dump(value.isNull() ? QString() : value.toText(), dump.format));
        }
    }
}

void Connection::TypeClientColumns(Rowset& rows, int columns, const RewrittenStatement& statement) const
{
    for (const RewrittenStatement::ClientDump& dump : statement.clientDumps) {
        if (dump.column < columns) {
            Column& column = rows.columns[static_cast<size_t>(dump.column)];
            column.typeCode = typecode::Text;
            column.size = 0;
            column.dumpUndone = m_undoHexDumps && undoable(dump);
        }
    }
}

void Connection::BeginLongRead()
{
    settleReadAhead();
    if (m_longReads++ == 0)
        readLong(true);
}

void Connection::EndLongRead()
{
    settleReadAhead();
    if (m_longReads > 0 && --m_longReads == 0)
        readLong(false);
}

void Connection::Begin()
{
    settleReadAhead();
    if (m_txn != TxnState::None)
        return;
    try {
        ensureUsable();
        m_transactionId.reset();
        m_writeUnasked = false;
        m_deferredCommands.clear();
        if (defersBegin()) {
            m_deferredCommands << beginStatement();
            m_beginDeferred = true;
        } else {
            runNative(beginStatement());
        }
        m_txn = TxnState::Open;
        m_statementSavepointHeld = false;
        m_transactionClock.reset();
    } catch (const DbError& error) {
        // The caller goes on as if the transaction were open; nothing may run
        // outside it, so every statement until the rollback fails with this.
        m_txn = TxnState::Broken;
        m_brokenBy = error;
    }
}

void Connection::HoldForTransaction(const QString& name)
{
    settleReadAhead();
    if (m_txn == TxnState::None)
        return;
    // The digest, not the name, so that any text may be held; the same on
    // every workstation, whatever its client's build.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    const QString sql = holdStatement(qFromBigEndian<qint64>(digest.constData()));
    if (!sql.isEmpty())
        Query(sql);
}

void Connection::commitTransaction()
{
    runNative(QStringLiteral("COMMIT"));
}

bool Connection::asksTransactionIdWith(const RewrittenStatement& statement) const
{
    return m_txn == TxnState::Open && !m_transactionId && tracksTransactionId()
           && (m_writeUnasked || changesRows(statement));
}

void Connection::transactionIdAnswered(std::optional<qint64> id)
{
    ++m_transactionIdAnswers;
    // The answer covers every write before it: none means none changed a row.
    m_writeUnasked = false;
    if (id)
        m_transactionId = id;
}

std::optional<qint64> Connection::TransactionId() const
{
    settleReadAhead();
    return m_txn == TxnState::Open ? m_transactionId : std::nullopt;
}

void Connection::commitAnswerLost(qint64 serverProcess, const QByteArray& mark)
{
    CommitInDoubt commit;
    commit.transactionId = m_transactionId;
    commit.wroteNothing = !m_transactionId && !m_writeUnasked;
    commit.serverProcess = serverProcess;
    commit.mark = mark;
    m_lostCommit = commit;
}

CommitOutcome Connection::OutcomeOf(const CommitInDoubt& commit)
{
    settleReadAhead();
    if (commit.wroteNothing)
        return CommitOutcome::NotCommitted;
    if (!commit.transactionId || m_lost)
        return CommitOutcome::Unknown;
    try {
        return transactionOutcome(commit);
    } catch (const DbError&) {
        return CommitOutcome::Unknown;
    }
}

void Connection::Commit()
{
    settleReadAhead();
    m_lostCommit.reset();
    commitFailedAt(QStringLiteral("COMMIT"));
    // Without a connection no commit succeeds, inside a transaction or not:
    // the work the caller means to keep may have gone with the connection.
    if (m_lost) {
        m_txn = TxnState::None;
        m_brokenBy.reset();
        throw DbError(ora::NotConnected, QStringLiteral("not connected to ORACLE"));
    }
    if (m_txn == TxnState::None)
        return;
    if (m_txn == TxnState::Broken)
        abandonBrokenTransaction();
    if (m_beginDeferred) {
        // Nothing ran: there is nothing to commit.
        endUnsentTransaction();
        return;
    }
    m_statementSavepointHeld = false;
    // The commit releases every savepoint.
    m_deferredCommands.clear();
    try {
        for (const QString& table : TakeEmptiedAtCommit(*this)) {
            commitFailedAt(QStringLiteral("DELETE FROM ") + table);
            runNative(m_failedCommitStatement);
        }
        commitFailedAt(QStringLiteral("COMMIT"));
        commitTransaction();
        m_txn = TxnState::None;
    } catch (const DbError& error) {
        m_txn = TxnState::None;
        if (!m_lost) {
            try {
                // SQLite keeps the transaction open after a failed commit.
                runNative(QStringLiteral("ROLLBACK"));
                afterFailedCommit();
            } catch (const DbError&) {
            }
        }
        if (error.isConnectionLost() || error.oraNumber() == ora::TransactionRolledBack)
            throw;
        throw DbError(ora::TransactionRolledBack, QStringLiteral("transaction rolled back; ") + error.text());
    }
}

void Connection::Rollback()
{
    settleReadAhead();
    TakeEmptiedAtCommit(*this);
    if (m_txn == TxnState::None)
        return;
    if (m_beginDeferred) {
        endUnsentTransaction();
        return;
    }
    m_txn = TxnState::None;
    m_brokenBy.reset();
    m_statementSavepointHeld = false;
    m_deferredCommands.clear();
    m_transactionClock.reset();
    if (m_lost)
        return;
    try {
        runNative(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // Nothing was open (a begin that failed) or the backend rolled back already.
    }
}

qint64 Connection::BulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    settleReadAhead();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList names = columns;
    names.append(table);
    for (const QString& name : names) {
        if (!plainName.match(name).hasMatch())
            throw DbError(ora::InvalidIdentifier, QStringLiteral("\"%1\": invalid identifier").arg(name));
    }
    // The rows' text passes the same gate as a statement's bound values.
    const RowSource checked = [&next](std::vector<Variant>& row) {
        if (!next(row))
            return false;
        for (const Variant& value : row) {
            if (value.isText())
                RequireSendableText(value.textRef(), u"a row's value");
        }
        return true;
    };
    qint64 rows = 0;
    RunAtomically([&] { rows = bulkInsert(table, columns, checked); });
    // The rows went without a statement's message to ask in.
    if (m_txn == TxnState::Open && rows > 0 && !m_transactionId)
        m_writeUnasked = true;
    return rows;
}

void Connection::RunAtomically(const std::function<void()>& work, CallSavepoint savepoint)
{
    settleReadAhead();
    ensureUsable();
    if (m_txn == TxnState::Open && savepoint == CallSavepoint::Deferred && needsStatementSavepoints()) {
        runDeferredCall(work);
        return;
    }
    if (m_txn == TxnState::Open) {
        const QString name = QStringLiteral("ora_call%1").arg(++m_savepointDepth);
        try {
            // A statement savepoint held from before is released first: the
            // statements inside must find their own, never this one.
            if (m_statementSavepointHeld) {
                m_statementSavepointHeld = false;
                runNative(QStringLiteral("RELEASE SAVEPOINT ora_statement; SAVEPOINT ") + name);
            } else {
                runNative(QStringLiteral("SAVEPOINT ") + name);
            }
            work();
            m_statementSavepointHeld = false;
            runNative(QStringLiteral("RELEASE SAVEPOINT ") + name);
        } catch (...) {
            --m_savepointDepth;
            // Statement savepoints inside go with the call's.
            m_statementSavepointHeld = false;
            if (!m_lost && m_txn == TxnState::Open) {
                try {
                    // One command a message: SQLite's driver runs only the first.
                    runNative(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
                    runNative(QStringLiteral("RELEASE SAVEPOINT ") + name);
                } catch (const DbError&) {
                }
            }
            throw;
        }
        --m_savepointDepth;
        return;
    }

    // Outside a transaction the call is a transaction of its own.
    Begin();
    if (m_txn == TxnState::Broken)
        abandonBrokenTransaction();
    try {
        work();
    } catch (...) {
        Rollback();
        throw;
    }
    Commit();
}

void Connection::runDeferredCall(const std::function<void()>& work)
{
    const QString name = QStringLiteral("ora_call%1").arg(++m_savepointDepth);
    const QString open = QStringLiteral("SAVEPOINT ") + name;
    // A statement savepoint held from before is released first: the
    // statements inside must find their own, never this one.
    if (m_statementSavepointHeld) {
        m_deferredCommands << QStringLiteral("RELEASE SAVEPOINT ora_statement");
        m_statementSavepointHeld = false;
    }
    const qsizetype at = m_deferredCommands.size();
    m_deferredCommands << open;
    const quint64 sends = m_deferredSends;
    // Until a message has taken them, the call's savepoint is only ours.
    const auto dropUnsent = [&] {
        if (m_deferredCommands.size() > at && m_deferredCommands.at(at) == open)
            m_deferredCommands.resize(at);
    };
    try {
        work();
    } catch (...) {
        --m_savepointDepth;
        m_statementSavepointHeld = false;
        if (m_deferredSends == sends) {
            // Nothing of the call reached the server.
            dropUnsent();
        } else {
            // What is deferred now lies inside the call and goes with it.
            m_deferredCommands.clear();
            if (!m_lost && m_txn == TxnState::Open) {
                try {
                    runNative(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name + QStringLiteral("; RELEASE SAVEPOINT ") + name);
                } catch (const DbError&) {
                }
            }
        }
        throw;
    }
    --m_savepointDepth;
    // The statement savepoints inside are released with the call's.
    m_statementSavepointHeld = false;
    if (m_deferredSends == sends)
        dropUnsent();
    else
        m_deferredCommands << QStringLiteral("RELEASE SAVEPOINT ") + name;
}

ParallelPlans::ParallelPlans(Connection& connection) : m_connection(connection)
{
    m_connection.settleReadAhead();
    try {
        m_connection.allowParallelPlans(true);
    } catch (const DbError&) {
    }
}

ParallelPlans::~ParallelPlans()
{
    m_connection.settleReadAhead();
    try {
        m_connection.allowParallelPlans(false);
    } catch (const DbError&) {
    }
}

}  // namespace db
