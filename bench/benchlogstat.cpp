// The log statistics and the workload statistics on the large operation log
// (bench/benchlogs.h): each count through the window's own routine against
// the same statement through the bare driver.

#include "bench/benchlogs.h"

#include "bench/quietseam.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "logstat/frmLogStat.h"
#include "logstat/frmStatJob.h"
#include "logstat/logfilterpanel.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/forms.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace benchlogs {

namespace {

// Every row of the statement through the bare driver.
qsizetype bareCount(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    // Forward-only, so the driver need not keep rows for stepping back.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("bare driver: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    // The non-NULL count is dropped; only the row count is returned.
    qsizetype touched = 0;
    return bench::ReadAllRows(query, touched);
}

// The server's plan of the statement, a line each.
void printPlan(QSqlDatabase& database, const QString& sql, bool sqlite)
{
    QSqlQuery query(database);
    // SQLite takes EXPLAIN QUERY PLAN and PostgreSQL takes EXPLAIN. SQLite's plan text is in its
    // fourth column (detail); PostgreSQL gives a single text column.
    if (!query.exec((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql))
        qFatal("bare driver: %s", qPrintable(query.lastError().text()));
    while (query.next())
        std::printf("     plan: %s\n", qPrintable(query.value(sqlite ? 3 : 0).toString()));
}

// One count to time: its label, the window that runs it and the days before the last day. The
// target is in ms; without one, the line is only for scale. plan says whether to print the
// statement's plan.
struct Count {
    const char* name;
    frmLogStat* window;
    int days;  // before the last day
    std::optional<double> target;
    bool plan;
};

void printLine(const char* name, int rows, const bench::Timing& layer, double bare, const std::optional<double>& target)
{
    // For example, target 100 with a median of 80 prints "100 ok". The layer's ratio to bare is
    // printed as 0 when bare is 0, so nothing divides by zero.
    QString verdict = target ? QStringLiteral("%1 %2").arg(*target).arg(layer.median < *target ? "ok" : "SLOW")
                             : QStringLiteral("(for scale)");
    std::printf("%-36s %8d | %s | bare %9s, layer %.2fx | %s\n", name, rows, qPrintable(bench::TimingText(layer)),
                qPrintable(bench::TimeText(bare)), bare > 0 ? layer.median / bare : 0.0, qPrintable(verdict));
    std::fflush(stdout);
}

}  // namespace

void MeasureLogStat(int runs, const bench::Target& target, QSqlDatabase& database)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    // max() over an empty log gives NULL, which arrives here as an empty string and ends the
    // benchmark below.
    const QString lastDay = BareValue(database, QStringLiteral("SELECT max(log_date) FROM log_detl"));
    // The worker with the most type-4 rows on that day; ties go to the lowest wkr_no, and
    // BareValue keeps only that first row.
    const QString worker = BareValue(database, QStringLiteral("SELECT wkr_no FROM log_detl WHERE log_date = %1 "
                                                             "AND substr(log_type,1,1) = '4' GROUP BY wkr_no "
                                                             "ORDER BY count(*) DESC, wkr_no")
                                                   .arg(LIB_SqlQuote(lastDay)));
    std::printf("\n-- the log statistics (frmLogStat) on the same log: the last day %s, worker %s; %d runs (ms), the "
                "bare driver's median beside\n",
                qPrintable(lastDay), qPrintable(worker), runs);
    if (lastDay.isEmpty()) {
        std::printf("   the library has no operation log\n");
        return;
    }
    // The worker is set before the login's tables are loaded, so they load as that worker; any
    // nonzero result is fatal.
    gstrWorkerNo = worker;
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    // Message boxes are counted into seam rather than shown; the scoped install undoes it on every
    // return.
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);

    // As the main window opens it (head 4: circulation, the worker locked),
    // and without a head (every worker, every business type).
    auto* own = new frmLogStat;
    own->SetStatisticsHead(QStringLiteral("4"));
    own->show();
    auto* every = new frmLogStat;
    every->SetStatisticsHead(QString());
    every->show();
    // Lets both windows be shown before any clock starts.
    QCoreApplication::processEvents();

    const QDate last = QDate::fromString(lastDay, Qt::ISODate);
    const std::vector<Count> counts = {
        {"opening: the last day, the worker", own, 0, 100.0, false},
        {"a month, every worker", every, 30, 300.0, true},
        {"a year, every worker", every, 365, std::nullopt, false},
    };
    for (const Count& c : counts) {
        logstat::LogFilterPanel& panel = *c.window->fraCondition;
        // A span of 0 days counts the last day alone.
        panel.DTPicker1[0]->setDate(last.addDays(-c.days));
        panel.DTPicker1[1]->setDate(last);
        std::vector<double> samples;
        // Makes runs + 1 passes and drops the first, so there is always at least one sample: runs
        // 5 gives 6 passes and 5 samples, and runs 0 gives 2 passes and 1 sample.
        for (int i = 0; i < std::max(runs, 1) + 1; ++i) {
            seam.boxes = 0;
            const double ms = bench::TimeOf([&] { c.window->StatLog(); });
            // A box raised during a count means it failed.
            if (seam.boxes != 0)
                qFatal("the log statistics failed: %s", qPrintable(seam.last));
            if (i > 0)
                samples.push_back(ms);  // the first run warms the caches
        }
        // The bare statement is built by LogStatStatement from the same panel choices the window
        // just counted with.
        logstat::LogSearchFilter filter{.from = panel.DateText(0), .to = panel.DateText(1), .bizType = panel.ChosenBizType(),
                                        .logType = panel.ChosenLogType(), .worker = panel.ChosenWorker(),
                                        .computer = panel.ChosenComputer()};
        const QString sql = logstat::LogStatStatement(filter);
        const double bare = bench::MedianOf(runs, [&] { bareCount(database, sql); });
        printLine(c.name, c.window->spdShow->MaxRows(), bench::Summarise(samples), bare, c.target);
        if (c.plan)
            printPlan(database, sql, sqlite);
    }
    // Both windows are unloaded before the workload part, which opens its own.
    LIB_UnloadForm(own);
    LIB_UnloadForm(every);

    // The workload statistics of a year for the worker with the library's
    // counters, through the window's "统计" with "年" chosen.
    gstrWorkerNo = BareValue(database, QStringLiteral("SELECT wkr_no_f FROM wkr_job_qty GROUP BY wkr_no_f ORDER BY count(*) DESC, wkr_no_f"));
    auto* job = new frmStatJob;
    job->SetStatisticsHead(QStringLiteral("4%"));
    job->show();
    QCoreApplication::processEvents();
    job->optStatType[frmStatJob::Year]->setChecked(true);
    job->calJob->setSelectedDate(last);
    seam.boxes = 0;
    // One untimed click warms the caches; seam.boxes is reset only once before it, so the check
    // below covers the warm-up and every timed click.
    job->cmdStat_Click();  // warms the caches
    // At least 20 timed clicks, however few runs were asked for.
    const bench::Timing year = bench::Measure(std::max(runs, 20), [&] { job->cmdStat_Click(); });
    if (seam.boxes != 0)
        qFatal("the workload statistics failed: %s", qPrintable(seam.last));
    // The workload statement is spelled out here. The year is the first four characters of lastDay
    // followed by %, so LIKE matches every oper_date that starts with that year.
    const QString sql = QStringLiteral(" SELECT job_type, SUM(kind),SUM(volume),SUM(amount) FROM wkr_job_qty WHERE wkr_no_f=") +
                        LIB_SqlQuote(gstrWorkerNo) + QStringLiteral(" AND oper_date LIKE ") +
                        LIB_SqlQuote(lastDay.left(4) + QStringLiteral("%")) + QStringLiteral(" GROUP BY job_type ORDER BY job_type");
    const double bare = bench::MedianOf(std::max(runs, 20), [&] { bareCount(database, sql); });
    // The target is 20 ms; the row count comes from the workload grid.
    printLine(qPrintable(QStringLiteral("workload: a year of worker %1").arg(gstrWorkerNo)), job->spdJob->MaxRows(), year, bare,
              20.0);
    printPlan(database, sql, sqlite);
    LIB_UnloadForm(job);
    std::fflush(stdout);
}

}  // namespace benchlogs
