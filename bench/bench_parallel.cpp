// The study of parallel plans on PostgreSQL (bench/bench_parallel.h).

#include "bench/bench_items.h"
#include "bench/bench_parallel.h"

#include "bench/backgroundload.h"
#include "bench/benchlogs.h"
#include "bench/quietseam.h"
#include "core/libdb.h"
#include "core/windowlifecycle.h"
#include "items/quicksearch.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "readers/frmRedrSearch.h"
#include "logstat/frmLogSearch.h"
#include "logstat/frmLogStat.h"
#include "platform/db/oraclient.h"

#include <QDate>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <cstdio>

namespace benchparallel {

namespace {

// The number of background threads that scan during the busy timings; the header prints it too.
constexpr int kBusyThreads = 4;

// The result is discarded: only the time of the select counts. A nonzero return aborts with the
// layer's error and the statement, so a failed list is never timed as a fast one.
void layerSelect(const QString& sql)
{
    SelectResult result;
    if (LIB_DB_Select(sql, result, 0) != 0)
        qFatal("layer: %s\n%s", qPrintable(LastError.gstrErrDesc), qPrintable(sql));
}

// Whether the statement's plan at the server's default gathers workers; "-"
// for a list of a window's several statements.
QString gathers(QSqlDatabase& database, const QString& sql)
{
    // An empty statement marks a window's list of several statements, which has no single plan to
    // explain.
    if (sql.isEmpty())
        return QStringLiteral("-");
    QSqlQuery query(database);
    // The setting is reset on the bare connection first, so the plan shown is the one at the
    // server's default whatever that connection had set; the result of this reset is not checked.
    query.exec(QStringLiteral("SET max_parallel_workers_per_gather TO DEFAULT"));
    // EXPLAIN without ANALYZE only plans the statement and does not run it. Each row returned is
    // one text line of the plan.
    if (!query.exec(QStringLiteral("EXPLAIN ") + sql))
        qFatal("EXPLAIN: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    while (query.next()) {
        // Any plan line containing Gather (which also matches Gather Merge) means the plan asks
        // for parallel workers.
        if (query.value(0).toString().contains(QLatin1String("Gather")))
            return QStringLiteral("yes");
    }
    return QStringLiteral("no");
}

// The two summaries of one list: serial with the setting at 0, parallel at the server's default.
struct Both {
    bench::Timing serial;
    bench::Timing parallel;
};

// The list's runs with the session's setting at 0 and at the server's
// default in turn, after a round that warms up.
Both timeBoth(int runs, db::Connection& session, const List& list)
{
    // times[0] holds the runs at 0, and times[1] those at the default.
    std::vector<double> times[2];
    // The run starting at -1 is the warm-up round: it runs both arms but keeps neither. So runs =
    // 7 gives 8 rounds, 16 executions and 7 timings per arm.
    for (int run = -1; run < runs; ++run) {
        // The arms alternate within each run, so drift on the server weighs on both alike.
        for (int arm = 0; arm < 2; ++arm) {
            // The SET is sent before every run, outside the timed call, on the layer's session
            // that list.run uses.
            session.Execute(arm == 0 ? QStringLiteral("SET max_parallel_workers_per_gather = 0")
                                     : QStringLiteral("SET max_parallel_workers_per_gather TO DEFAULT"));
            const double ms = bench::TimeOf(list.run);
            if (run >= 0)
                times[arm].push_back(ms);
        }
    }
    return {bench::Summarise(std::move(times[0])), bench::Summarise(std::move(times[1]))};
}

}  // namespace

std::vector<List> LogLists(QSqlDatabase& database)
{
    // The latest day in the operation log; an empty value means no log, and so no lists.
    const QString lastDay = benchlogs::BareValue(database, QStringLiteral("SELECT max(log_date) FROM log_detl"));
    if (lastDay.isEmpty())
        return {};
    // The worker with the most circulation entries (log_type starting with 4) on that day, with
    // ties broken by wkr_no.
    const QString worker = benchlogs::BareValue(database, QStringLiteral("SELECT wkr_no FROM log_detl WHERE log_date = %1 "
                                                                       "AND substr(log_type,1,1) = '4' GROUP BY wkr_no "
                                                                       "ORDER BY count(*) DESC, wkr_no")
                                                             .arg(LIB_SqlQuote(lastDay)));
    const QDate last = QDate::fromString(lastDay, Qt::ISODate);
    // from(30) is the ISO text of the day thirty days before the last day.
    const auto from = [&](int days) { return last.addDays(-days).toString(Qt::ISODate); };
    // The filters the windows send: circulation with the worker locked, as
    // the main window opens them, and every worker without a head.
    const logstat::LogSearchFilter day{.from = lastDay, .to = lastDay, .bizType = QStringLiteral("4"), .worker = worker};
    const logstat::LogSearchFilter workerMonth{.from = from(30), .to = lastDay, .bizType = QStringLiteral("4"), .worker = worker};
    const logstat::LogSearchFilter everyMonth{.from = from(30), .to = lastDay};
    const logstat::LogSearchFilter everyYear{.from = from(365), .to = lastDay};
    std::vector<List> lists;
    // The statement is captured by value into the run closure and also kept as the list's sql, so
    // the same text is timed and explained.
    const auto add = [&](const char* name, const QString& sql) {
        lists.push_back({QString::fromUtf8(name), [sql] { layerSelect(sql); }, sql});
    };
    add("log search: the last day, the worker", logstat::LogSearchStatement(day));
    add("log search: a month, the worker", logstat::LogSearchStatement(workerMonth));
    add("log search: a month, every worker", logstat::LogSearchStatement(everyMonth));
    add("log statistics: the last day, the worker", logstat::LogStatStatement(day));
    add("log statistics: a month, every worker", logstat::LogStatStatement(everyMonth));
    add("log statistics: a year, every worker", logstat::LogStatStatement(everyYear));
    return lists;
}

std::vector<List> ReaderAndItemLists(QSqlDatabase& database)
{
    std::vector<List> lists;
    // The item window's quick search on the title path: a prefix of about
    // 1,000 titles, and the two characters most titles begin with.
    const QStringList thousand = TitlePrefixOfAboutAThousand(database);
    // For each term, value(0) is the prefix that is searched and value(1) the count shown in the
    // list's name; an empty term is skipped.
    const QStringList widest = WidestTitlePrefix(database);
    for (const QStringList& term : {thousand, widest}) {
        if (term.isEmpty())
            continue;
        const QString sql = QuickSearchStatement(QStringLiteral("02"), term.value(0));
        lists.push_back({QStringLiteral("item quick search: %1 titles").arg(term.value(1)), [sql] { layerSelect(sql); }, sql});
    }

    // The reader search window: the commonest first character of a name and
    // no condition (the whole library), from the click to the filled list.
    struct Window {
        // The seam counts message boxes instead of showing them. The count is reset just before
        // the click, and any box aborts the run.
        bench::QuietSeam seam;
        frmRedrSearch* window = nullptr;
        // The form is unloaded when the last owner lets go of it; the lists' run closures share
        // ownership through the shared pointer.
        ~Window() { LIB_UnloadForm(window); }
        void query(const QString& name)
        {
            // The seam is installed only while the query runs, not while the lists are timed
            // elsewhere.
            const ui::ScopedMessageSeam installed(seam);
            window->optSel[0]->click();
            window->spdRedrQuery->SetTextMatrix(3, 1, name);
            // The query button is enabled by hand, since Qt ignores a click on a disabled button.
            window->cmdQuery->setEnabled(true);
            seam.boxes = 0;
            window->cmdQuery->click();
            if (seam.boxes != 0)
                qFatal("the reader search window showed a box: %s", qPrintable(seam.last));
        }
    };
    // Held by a shared pointer, so the window outlives this function inside the run closures that
    // repeat the search.
    auto search = std::make_shared<Window>();
    search->window = new frmRedrSearch;
    // The most common first character of reader names, with ties broken by the character itself.
    const QString prefix = bench::BareRow(database, QStringLiteral(
        "SELECT substr(name, 1, 1), count(*) FROM reader GROUP BY substr(name, 1, 1) ORDER BY 2 DESC, 1")).value(0);
    // The names run in order: the prefix first, then the empty name for no condition. A library
    // with no readers gets only the empty name.
    QStringList names = {QString()};
    if (!prefix.isEmpty())
        names.prepend(prefix);
    for (const QString& name : names) {
        search->query(name);
        // After the click, gstrSQL holds the statement the window sent last, and it is kept as the
        // list's plan statement.
        const QString sql = gstrSQL;
        const int rows = search->window->spdQueryResult->MaxRows();
        lists.push_back({name.isEmpty() ? QStringLiteral("reader search: no condition, %1 readers").arg(rows)
                                        : QStringLiteral("reader search: a name prefix, %1 readers").arg(rows),
                         [search, name] { search->query(name); }, sql});
    }
    return lists;
}

void MeasureParallelPlans(int runs, const bench::Target& target, QSqlDatabase& database, const std::vector<List>& lists)
{
    db::Connection& session = gOraDatabase->connection();
    // The session's current value is kept so that it can be set back at the end.
    const QString initial = session.Query(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')")).value(0, 0).toText();
    session.Execute(QStringLiteral("SET max_parallel_workers_per_gather TO DEFAULT"));
    // The default is read after the reset; it labels the columns of the table.
    const QString byDefault = session.Query(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')")).value(0, 0).toText();
    // Each list runs at least seven times per arm, whatever the caller asks.
    runs = std::max(runs, 7);
    std::printf("\n-- parallel plans: each list through the layer with max_parallel_workers_per_gather 0 and the server's %s "
                "in turn, median of %d (ms); idle, then busy (%d threads scanning the record table without parallel "
                "workers); \"gather\": the "
                "plan at %s has parallel workers\n",
                qPrintable(byDefault), runs, kBusyThreads, qPrintable(byDefault));
    std::printf("%-46s %6s | %10s %10s %6s | %10s %10s %6s\n", "list", "gather", "idle 0", qPrintable(byDefault), "ratio",
                "busy 0", qPrintable(byDefault), "ratio");
    std::fflush(stdout);
    // Idle first, every list; then the same under load.
    std::vector<Both> idle;
    std::vector<QString> plans;
    // Each list is planned once and then timed idle, before any load starts.
    for (const List& list : lists) {
        plans.push_back(gathers(database, list.sql));
        idle.push_back(timeBoth(runs, session, list));
    }
    std::vector<Both> busy;
    qint64 scans = 0;
    {
        // The other desks plan as this one does: the server's workers are
        // there for the list's plan when it asks for them.
        const bench::BackgroundLoad load(target, kBusyThreads, QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        // The same lists are timed in the same order while the load runs; the scan count is read
        // before the block ends.
        for (const List& list : lists)
            busy.push_back(timeBoth(runs, session, list));
        scans = load.Selects();
    }
    // The sums are, in order: idle at 0, idle at the default, busy at 0 and busy at the default.
    // Their ratio weighs long lists more: lists of 100 ms and 10 ms count ten to one.
    double sums[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < lists.size(); ++i) {
        const Both& a = idle[i];
        const Both& b = busy[i];
        // Each ratio is the default's median over the median at 0, so 40 ms against 50 ms prints
        // 0.80, which favours the parallel plans.
        std::printf("%-46s %6s | %10s %10s %6.2f | %10s %10s %6.2f\n", qPrintable(lists[i].name), qPrintable(plans[i]),
                    qPrintable(bench::TimeText(a.serial.median)), qPrintable(bench::TimeText(a.parallel.median)),
                    a.parallel.median / a.serial.median, qPrintable(bench::TimeText(b.serial.median)),
                    qPrintable(bench::TimeText(b.parallel.median)), b.parallel.median / b.serial.median);
        sums[0] += a.serial.median;
        sums[1] += a.parallel.median;
        sums[2] += b.serial.median;
        sums[3] += b.parallel.median;
    }
    std::printf("%-46s %6s | %10s %10s %6.2f | %10s %10s %6.2f\n", "all lists (sums of the medians)", "",
                qPrintable(bench::TimeText(sums[0])), qPrintable(bench::TimeText(sums[1])), sums[1] / sums[0],
                qPrintable(bench::TimeText(sums[2])), qPrintable(bench::TimeText(sums[3])), sums[3] / sums[2]);
    std::printf("   (ratio: the server's default over 0; %lld scans of the record table ran meanwhile)\n",
                static_cast<long long>(scans));
    std::fflush(stdout);
    // The layer's session gets back the setting it had before this study, so benches that run
    // later see it unchanged.
    session.Execute(QStringLiteral("SET max_parallel_workers_per_gather = %1").arg(initial));
}

}  // namespace benchparallel
