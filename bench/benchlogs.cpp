#include "bench/benchlogs.h"

#include "bench/firstrowsdrawn.h"
#include "bench/quietseam.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "logstat/frmLogSearch.h"
#include "logstat/logfilterpanel.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace benchlogs {

QString BareValue(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    if (!query.exec(sql))
        qFatal("bare driver: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.next() ? query.value(0).toString() : QString();
}

namespace {

// The bare driver's first rows of the statement (its first screen) and all
// of them: SQLite steps the statement; PostgreSQL reads through a cursor,
// as the layer's feed does.
qsizetype bareRead(QSqlDatabase& database, const QString& sql, bool sqlite, qsizetype limit)
{
    QSqlQuery query(database);
    qsizetype rows = 0;
    qsizetype touched = 0;
    if (sqlite) {
        query.setForwardOnly(true);
        if (!query.exec(sql))
            qFatal("bare driver: %s", qPrintable(query.lastError().text()));
        while ((limit <= 0 || rows < limit) && query.next()) {
            for (int i = 0; i < 12; ++i)
                touched += query.value(i).isNull() ? 0 : 1;
            ++rows;
        }
        return rows;
    }
    database.transaction();
    if (!query.exec(QStringLiteral("DECLARE bench_log NO SCROLL CURSOR FOR ") + sql))
        qFatal("bare driver: %s", qPrintable(query.lastError().text()));
    const QString fetch = QStringLiteral("FETCH %1 FROM bench_log").arg(limit > 0 ? limit : 2000);
    while (true) {
        if (!query.exec(fetch))
            qFatal("bare driver: %s", qPrintable(query.lastError().text()));
        const qsizetype before = rows;
        rows += bench::ReadAllRows(query, touched);
        if (rows == before || limit > 0)
            break;
    }
    query.exec(QStringLiteral("CLOSE bench_log"));
    database.commit();
    return rows;
}

// The month's fill through the window against the same rows put into a
// bare grid of the same kind and size (drawing suspended, the texts already
// in hand, then drawn once), the two run in turn; beside it the bare
// driver's read of every row. The window's fill is judged against the read
// and the bare grid's fill together, target 2x; the bare grid alone for
// scale. Then the fill itself: the window's own thread's time against the
// bare grid's, target 2x. Then the first screen of a search repeated over
// the list it listed before (the previous rows not dropped first), target
// 100 ms.
void measureFillAgainstBareGrid(int runs, frmLogSearch& window, double bareReadAll)
{
    ui::Grid& list = *window.spdLog;
    const int rows = list.MaxRows();
    const int cols = list.MaxCols();
    std::vector<QString> texts(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c)
            texts[static_cast<size_t>(r - 1) * static_cast<size_t>(cols) + static_cast<size_t>(c - 1)] = list.TextMatrix(r, c);
    }
    ui::Grid bare(ui::GridKind::Spread);
    bare.resize(list.size());
    bare.SetMaxCols(cols);
    bare.show();
    QCoreApplication::processEvents();
    std::vector<double> windowFills;
    std::vector<double> bareFills;
    std::vector<double> windowOwn;
    std::vector<double> bareOwn;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        list.SetMaxRows(0);
        double wall = 0;
        windowOwn.push_back(bench::ThreadTimeOf([&] { wall = bench::TimeOf([&] { window.SearchLog(); }); }));
        windowFills.push_back(wall);
        bare.SetMaxRows(0);
        bareOwn.push_back(bench::ThreadTimeOf([&] { wall = bench::TimeOf([&] {
            bare.SetRedraw(false);
            bare.SetMaxRows(rows);
            const QString* text = texts.data();
            for (int r = 1; r <= rows; ++r) {
                for (int c = 1; c <= cols; ++c, ++text) {
                    if (!text->isEmpty())
                        bare.SetTextMatrix(r, c, *text);
                }
            }
            bare.SetRedraw(true);
            bare.repaint();
        }); }));
        bareFills.push_back(wall);
    }
    bare.SetMaxRows(0);
    const double windowFill = bench::Median(windowFills);
    const double bareFill = bench::Median(bareFills);
    const double ratio = windowFill / (bareReadAll + bareFill);
    std::printf("%-36s %8d | window %9s | bare read %9s + bare grid %9s = %9s | ratio %5.2f (grid alone %5.2f) | "
                "2x %s\n",
                "a month, the worker: fill vs bare", rows, qPrintable(bench::TimeText(windowFill)),
                qPrintable(bench::TimeText(bareReadAll)), qPrintable(bench::TimeText(bareFill)),
                qPrintable(bench::TimeText(bareReadAll + bareFill)), ratio, windowFill / bareFill,
                ratio <= 2.0 ? "ok" : "SLOW");
    // The window reads each batch after the first on a thread of its own
    // while it lists the one before: what the list costs the window's own
    // thread (its processor time) against the bare grid's, target 2x; the
    // window's time beside the longer of the bare read and the bare grid,
    // what it cannot be under.
    const double own = bench::Median(windowOwn);
    const double bareGridOwn = bench::Median(bareOwn);
    std::printf("%-36s %8d | window's thread %9s | bare grid's %9s | ratio %5.2f | 2x %s | window %9s, %5.2f x the longer "
                "of the bare read and grid\n",
                "a month, the worker: the fill itself", rows, qPrintable(bench::TimeText(own)),
                qPrintable(bench::TimeText(bareGridOwn)), own / bareGridOwn, own <= 2.0 * bareGridOwn ? "ok" : "SLOW",
                qPrintable(bench::TimeText(windowFill)), windowFill / std::max(bareReadAll, bareFill));

    // Searched again over its own list: the first screen as the worker
    // meets it, the previous list still in the grid.
    bench::FirstRowsDrawn screen(list);
    std::vector<double> firsts;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        screen.start();
        const double ms = bench::TimeOf([&] { window.SearchLog(); });
        firsts.push_back(screen.at().value_or(ms));
    }
    const bench::Timing first = bench::Summarise(firsts);
    std::printf("%-36s %8d | first screen median %8s p90 %8s | 100 %s\n", "a month, the worker, searched again", list.MaxRows(),
                qPrintable(bench::TimeText(first.median)), qPrintable(bench::TimeText(first.p90)),
                first.median < 100 ? "ok" : "SLOW");
    std::fflush(stdout);
}

struct Search {
    const char* name;
    frmLogSearch* window;
    int days;  // before the last day
    std::optional<double> firstTarget;
    std::optional<double> filledTarget;
};

}  // namespace

void MeasureLogSearch(int runs, const bench::Target& target, QSqlDatabase& database)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    const QString total = BareValue(database, QStringLiteral("SELECT count(*) FROM log_detl"));
    const QString lastDay = BareValue(database, QStringLiteral("SELECT max(log_date) FROM log_detl"));
    const QString worker = BareValue(database, QStringLiteral("SELECT wkr_no FROM log_detl WHERE log_date = %1 "
                                                             "AND substr(log_type,1,1) = '4' GROUP BY wkr_no "
                                                             "ORDER BY count(*) DESC, wkr_no")
                                                   .arg(LIB_SqlQuote(lastDay)));
    std::printf("\n-- the log search (frmLogSearch) on a log of %s rows: the last day %s, worker %s; first screen and "
                "filled, median of %d runs (ms), the bare driver's first 100 rows and every row beside\n",
                qPrintable(total), qPrintable(lastDay), qPrintable(worker), runs);
    if (lastDay.isEmpty()) {
        std::printf("   the library has no operation log (build it with --log-rows)\n");
        return;
    }
    gstrWorkerNo = worker;
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);

    // As the main window opens it (head 4: circulation, the worker locked),
    // and without a head (every worker, every business type).
    auto* own = new frmLogSearch;
    own->SetStatisticsHead(QStringLiteral("4"));
    own->show();
    auto* every = new frmLogSearch;
    every->SetStatisticsHead(QString());
    every->show();
    // On the (offscreen) screen before the clock starts: the feed's first
    // batch is then drawn as soon as it is listed.
    QCoreApplication::processEvents();

    const QDate last = QDate::fromString(lastDay, Qt::ISODate);
    const std::vector<Search> searches = {
        {"opening: the last day, the worker", own, 0, std::nullopt, 100.0},
        {"a month, the worker", own, 30, 100.0, 500.0},
        {"a month, every worker", every, 30, 100.0, std::nullopt},
    };
    std::printf("%-36s %8s | %-28s %-28s | %-24s | %s\n", "search", "rows", "first screen", "filled", "bare first / all",
                "targets (median)");
    for (const Search& s : searches) {
        logstat::LogFilterPanel& panel = *s.window->fraCondition;
        panel.DTPicker1[0]->setDate(last.addDays(-s.days));
        panel.DTPicker1[1]->setDate(last);
        bench::FirstRowsDrawn screen(*s.window->spdLog);
        std::vector<double> firsts;
        std::vector<double> filled;
        std::vector<double> dropped;
        for (int i = 0; i < std::max(runs, 1) + 1; ++i) {
            seam.boxes = 0;
            // Each run meets the list empty, as the window's first search
            // does; dropping the last run's rows is timed apart.
            dropped.push_back(bench::TimeOf([&] { s.window->spdLog->SetMaxRows(0); }));
            screen.start();
            const double ms = bench::TimeOf([&] { s.window->SearchLog(); });
            if (seam.boxes != 0)
                qFatal("the log search failed: %s", qPrintable(seam.last));
            if (i == 0)
                continue;  // the first run warms the caches
            filled.push_back(ms);
            firsts.push_back(screen.at().value_or(ms));
        }
        const bench::Timing first = bench::Summarise(firsts);
        const bench::Timing whole = bench::Summarise(filled);
        logstat::LogSearchFilter filter{.from = panel.DateText(0), .to = panel.DateText(1), .bizType = panel.ChosenBizType(),
                                        .worker = panel.ChosenWorker()};
        const QString sql = logstat::LogSearchStatement(filter);
        const double bareFirst = bench::MedianOf(runs, [&] { bareRead(database, sql, sqlite, 100); });
        const double bareAll = bench::MedianOf(runs, [&] { bareRead(database, sql, sqlite, 0); });
        QString verdict;
        if (s.firstTarget)
            verdict += QStringLiteral("first %1 %2  ").arg(*s.firstTarget).arg(first.median < *s.firstTarget ? "ok" : "SLOW");
        if (s.filledTarget)
            verdict += QStringLiteral("filled %1 %2").arg(*s.filledTarget).arg(whole.median < *s.filledTarget ? "ok" : "SLOW");
        verdict += QStringLiteral("  (the last run's rows dropped: %1)").arg(bench::TimeText(bench::Median(dropped)));
        std::printf("%-36s %8d | median %8s p90 %8s | median %8s p90 %8s | %9s / %9s | %s\n", s.name, s.window->spdLog->MaxRows(),
                    qPrintable(bench::TimeText(first.median)), qPrintable(bench::TimeText(first.p90)),
                    qPrintable(bench::TimeText(whole.median)), qPrintable(bench::TimeText(whole.p90)),
                    qPrintable(bench::TimeText(bareFirst)), qPrintable(bench::TimeText(bareAll)), qPrintable(verdict));
        std::fflush(stdout);
        if (s.window == own && s.days == 30)
            measureFillAgainstBareGrid(runs, *own, bareAll);
    }

    // A click on a row of the worker's month that names a copy and a reader.
    frmLogSearch& window = *own;
    int row = 0;
    for (int r = 1; r <= window.spdLog->MaxRows() && row == 0; ++r) {
        if (!window.spdLog->TextMatrix(r, 8).isEmpty() && !window.spdLog->TextMatrix(r, 9).isEmpty())
            row = r;
    }
    if (row > 0) {
        const bench::Timing click = bench::Measure(std::max(runs, 20), [&] { window.ShowLogDetails(row); });
        const QString propNo = window.spdLog->TextMatrix(row, 8);
        const QString certId = window.spdLog->TextMatrix(row, 9);
        const QString copy = QStringLiteral("SELECT a.CALL_NO,b.M_TITLE,b.M_AUTHOR,b.M_ISBN,b.M_PUBLISHER,b.M_PUB_YEAR,"
                                            "b.DOC_TYPE_CODE FROM INDI_ACCT a, MARC b WHERE a.PROP_NO = %1 "
                                            "AND a.MARC_REC_NO = b.MARC_REC_NO")
                                 .arg(LIB_SqlQuote(propNo));
        const QString reader = QStringLiteral("SELECT reader.name,reader.cert_id,reader_cert.redr_cert_id,reader.redr_type_code,"
                                              "reader.dept,reader.code01,reader.r_dep_id FROM reader,reader_cert "
                                              "WHERE reader.cert_id = %1 AND reader.cert_id = reader_cert.cert_id "
                                              "ORDER BY reader_cert.cert_flag,reader_cert.oper_date DESC")
                                   .arg(LIB_SqlQuote(certId));
        const double bare = bench::MedianOf(std::max(runs, 20), [&] {
            bareRead(database, copy, sqlite, 0);
            bareRead(database, reader, sqlite, 0);
        });
        std::printf("%-36s %8s | median %8s p90 %8s | %-28s | %9s           | 20 %s\n", "a click on a row: copy and reader", "",
                    qPrintable(bench::TimeText(click.median)), qPrintable(bench::TimeText(click.p90)), "",
                    qPrintable(bench::TimeText(bare)), click.median < 20 ? "ok" : "SLOW");
    } else {
        std::printf("   no row of the month names a copy and a reader\n");
    }

    // A year of every worker, read through once, for scale.
    {
        logstat::LogFilterPanel& panel = *every->fraCondition;
        panel.DTPicker1[0]->setDate(last.addDays(-365));
        panel.DTPicker1[1]->setDate(last);
        const double ms = bench::TimeOf([&] { every->SearchLog(); });
        const int rows = every->spdLog->MaxRows();
        std::printf("%-36s %8d | filled %s, %.0f rows per second (for scale)\n", "a year, every worker", rows,
                    qPrintable(bench::TimeText(ms)), rows / (ms / 1000.0));
        every->spdLog->SetMaxRows(0);
    }
    std::fflush(stdout);
    LIB_UnloadForm(own);
    LIB_UnloadForm(every);
}

}  // namespace benchlogs
