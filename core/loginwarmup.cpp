#include "core/loginwarmup.h"

#include "core/libdb.h"
#include "platform/db/oraclient.h"
#include "platform/db/sqlitefile.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A piece of the file read ahead at a time: the warm-up stops between two.
constexpr std::int64_t kFilePieceBytes = std::int64_t{8} << 20;

// Joined at exit: a program that ends normally while its warm-up runs
// waits for the step under way rather than end with a thread running.
struct WarmUpThread {
    std::thread thread;
    std::atomic<bool> stop{false};
    ~WarmUpThread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

std::mutex gMutex;
WarmUpThread gWarmUp;
bool gStarted = false;
std::mutex gFiguresMutex;
LoginWarmUpFigures gFigures;
std::function<void(int)> gStepHook;

void record(std::int64_t fileBytes, int statements)
{
    const std::lock_guard lock(gFiguresMutex);
    gFigures.fileBytes += fileBytes;
    gFigures.statements += statements;
}

bool beforeStep(int step)
{
    if (gWarmUp.stop)
        return false;
    if (gStepHook)
        gStepHook(step);
    return !gWarmUp.stop;
}

// Half the memory the system has free: the file's pages read ahead must not
// push out what the desk's other programs hold.
std::int64_t fileBudget()
{
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (!meminfo)
        return INT64_MAX;
    char line[256];
    std::int64_t available = -1;
    while (std::fgets(line, sizeof line, meminfo)) {
        long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) {
            available = kilobytes * 1024;
            break;
        }
    }
    std::fclose(meminfo);
    return available < 0 ? INT64_MAX : available / 2;
}

// The library's file read ahead into the system's cache, piece by piece, the
// write-ahead log after the file (it holds the newest pages), up to budget.
// Read through SQLite's file layer: a descriptor of the file opened and
// closed here beside SQLite would drop the session's locks on it (see
// db::SqliteFileReader), and another desk's client would take the library
// for unused.
void readFilesAhead(const QString& databasePath, int& step)
{
    std::int64_t budget = fileBudget();
    for (const auto part : {db::SqliteFileReader::Part::Database, db::SqliteFileReader::Part::WriteAheadLog}) {
        db::SqliteFileReader file(databasePath, part);
        if (!file.isOpen())
            continue;
        const std::int64_t size = file.size();
        std::vector<char> buffer(static_cast<size_t>(kFilePieceBytes));
        for (std::int64_t offset = 0; offset < size && budget > 0; offset += kFilePieceBytes) {
            if (!beforeStep(step++))
                break;
            const std::int64_t piece = std::min({kFilePieceBytes, size - offset, budget});
            // Read, not only announced: readahead(2) returned long before
            // the pages were in, and the first searches after it still
            // took 250-450 ms. Read, the warm-up's end means the file is in
            // the system's cache.
            if (!file.read(buffer.data(), piece, offset))
                break;
            budget -= piece;
            record(piece, 0);
        }
    }
}

// The statements on a connection of the warm-up's own, each to its end; a
// failure (a table this library lacks, a lost server) ends the warm-up.
void readTables(const db::ConnectOptions& options, int& step)
{
    try {
        const std::shared_ptr<db::Connection> connection = db::Connection::Open(options);
        // One process reads: the server's parallel workers would only take
        // cores the other desks' searches need.
        connection->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        for (const QString& statement : LoginWarmUpStatements()) {
            if (!beforeStep(step++))
                break;
            if (statement.startsWith(QLatin1String("SET ")))
                connection->Execute(statement);
            else
                connection->Query(statement);
            record(0, 1);
        }
    } catch (...) {
    }
}

void warmUp(const db::ConnectOptions& options)
{
    int step = 0;
    if (options.dsn.backend == db::Backend::Sqlite)
        readFilesAhead(options.dsn.path, step);
    else
        readTables(options, step);
}

}  // namespace

QStringList LoginWarmUpStatements()
{
    // The title search (call numbers, their records and record data), the
    // allocation desk's request list (requests, copies and their register,
    // loans, readers) and a reader's loan history (the history, copies and
    // the titles' records). A table is read whole by a count that the
    // planner may answer only by reading the table (a count left to it is
    // answered from its smallest index); each index the searches walk by a
    // count of the rows its columns give, which it answers from that index
    // alone once table scans are ruled out.
    const char* const tables[] = {"call_no_lst", "marc",     "marc_data", "item",  "indi_acct",
                                  "relegate_lst", "lend_lst", "lend_hist", "reader"};
    const char* const indexes[][3] = {
        {"call_no_lst", "marc_rec_no", "call_no"},  {"call_no_lst", "*", "marc_rec_no"},
        {"marc", "*", "marc_rec_no"},               {"marc_data", "*", "marc_rec_no"},
        {"item", "*", "prop_no"},                   {"item", "location", "call_no"},
        {"indi_acct", "dis_location", "call_no"},   {"relegate_lst", "location", "call_no"},
        {"lend_lst", "*", "cert_id"},               {"lend_hist", "*", "cert_id_f"},
        {"reader", "*", "cert_id"},
    };
    QStringList statements = {QStringLiteral("SET enable_indexscan = off"), QStringLiteral("SET enable_indexonlyscan = off"),
                              QStringLiteral("SET enable_bitmapscan = off")};
    for (const char* table : tables)
        statements << QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table));
    statements << QStringLiteral("SET enable_seqscan = off") << QStringLiteral("SET enable_indexscan = on")
               << QStringLiteral("SET enable_indexonlyscan = on");
    for (const auto& [table, counted, leading] : indexes)
        statements << QStringLiteral("SELECT count(%2) FROM %1 WHERE %3 IS NOT NULL")
                          .arg(QLatin1String(table), QLatin1String(counted), QLatin1String(leading));
    return statements;
}

void StartLoginWarmUp()
{
    const std::lock_guard lock(gMutex);
    if (gStarted || !gOraDatabase)
        return;
    gStarted = true;
    {
        const std::lock_guard figuresLock(gFiguresMutex);
        gFigures = {};
    }
    db::ConnectOptions options;
    options.dsn = gOraDatabase->connection().dsn();
    options.user = gstrDbUser;
    options.password = gstrDbPassword;
    // Before the application object goes, with the database drivers it
    // unloads.
    static const bool stopRegistered = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(&StopLoginWarmUp);
        return true;
    }();
    Q_UNUSED(stopRegistered);
    gWarmUp.stop = false;
    // The thread takes its first step once its handle is stored: a step's
    // hook may ask it to stop, which tells the warm-up's own thread by the
    // handle, and the store would otherwise race with that read.
    std::promise<void> handleStored;
    gWarmUp.thread = std::thread(
        [options = std::move(options)](std::future<void> stored) {
            stored.wait();
            warmUp(options);
        },
        handleStored.get_future());
    handleStored.set_value();
}

void WaitForLoginWarmUp()
{
    const std::lock_guard lock(gMutex);
    if (gWarmUp.thread.joinable())
        gWarmUp.thread.join();
}

void StopLoginWarmUp()
{
    gWarmUp.stop = true;
    // From the warm-up's own thread (a step's hook) it can only be asked.
    if (gWarmUp.thread.get_id() == std::this_thread::get_id())
        return;
    WaitForLoginWarmUp();
}

LoginWarmUpFigures LastLoginWarmUp()
{
    const std::lock_guard lock(gFiguresMutex);
    return gFigures;
}

void SetLoginWarmUpStepHook(std::function<void(int step)> hook)
{
    const std::lock_guard lock(gMutex);
    gStepHook = std::move(hook);
}

void ResetLoginWarmUp()
{
    StopLoginWarmUp();
    const std::lock_guard lock(gMutex);
    gStarted = false;
}
