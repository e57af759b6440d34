/*
 * Times each tab of the item information window, from its selection to its filled grid, for the
 * titles with the most copies, current loans, history rows and backup rows; it also times the
 * button that appends the backup history. MeasureItemTabs first loads the code tables and the
 * card's MARC parameters from the client folder, then picks the busiest titles with bare grouped
 * queries. For each tab it sets the window's record number, counts the server calls of the first
 * selection, times warm selections and reruns the tab's statements through the bare driver.
 * printLine prints each result with its ratio to the bare time and the 100 ms target.
 */
#include "bench/bench_itemtabs.h"

#include "bench/benchsupport.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "items/frmBookInfo.h"
#include "marc/marcpara.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"

#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The title with the most rows of a grouping, and that count.
struct Busiest {
    // Both fields hold text as the driver returns it, and both are empty when the grouping has no
    // rows.
    QString marcNo;
    QString rows;
};
Busiest busiest(QSqlDatabase& database, const QString& groupedCount)
{
    // Only the first row is kept: the queries sort by count descending and then by record number,
    // so ties go to the first record number in that order.
    const QStringList row = bench::BareRow(database, groupedCount);
    return {row.value(0), row.value(1)};
}

void printLine(const QString& label, double first, const bench::Timing& warm, double bare)
{
    // A bare time of zero means the tab's statements were not rerun, so no ratio is shown; for
    // example, a warm median of 12 with a bare time of 8 prints a ratio of 1.50.
    const QString bareText = bare > 0 ? QStringLiteral("bare %1  ratio %2").arg(bare, 8, 'f', 2).arg(warm.median / bare, 5, 'f', 2)
                                      : QStringLiteral("bare      -           ");
    std::printf("%-52s first %8.2f  warm %s  | %s | 100ms %s\n", qPrintable(label), first, qPrintable(bench::TimingText(warm)),
                qPrintable(bareText), std::max(first, warm.median) < 100 ? "ok" : "SLOW");
    std::fflush(stdout);
}

}  // namespace

void MeasureItemTabs(int runs, QSqlDatabase& database, const QString& clientFolder)
{
    if (LoadBaseCodeTables() != 0)
        qFatal("the code tables: %s", qPrintable(LastError.gstrErrDesc));
    // The card's layout as the workstation reads it at login.
    const QString baseParam = gstrPaths[7];
    // BM_InitMarcPara reads the parameter path from this slot; the old value is put back
    // afterwards, so later code sees the original path.
    gstrPaths[7] = clientFolder + QStringLiteral("/CFG/BM/BaseParam");
    if (BM_InitMarcPara() != 0)
        qFatal("MARC parameters: %s", qPrintable(LastError.gstrErrDesc));
    gstrPaths[7] = baseParam;
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);

    const Busiest copies = busiest(database, QStringLiteral(
        "SELECT marc_rec_no, count(*) FROM item GROUP BY marc_rec_no ORDER BY 2 DESC, 1"));
    const Busiest loans = busiest(database, QStringLiteral(
        "SELECT item.marc_rec_no, count(*) FROM lend_lst, item WHERE item.prop_no = lend_lst.prop_no "
        "GROUP BY item.marc_rec_no ORDER BY 2 DESC, 1"));
    const Busiest history = busiest(database, QStringLiteral(
        "SELECT item.marc_rec_no, count(*) FROM lend_hist, item WHERE item.prop_no = lend_hist.prop_no_f "
        "AND lend_hist.ret_date IS NOT NULL GROUP BY item.marc_rec_no ORDER BY 2 DESC, 1"));
    const Busiest archive = busiest(database, QStringLiteral(
        "SELECT item.marc_rec_no, count(*) FROM lend_hist_bak, item WHERE item.prop_no = lend_hist_bak.prop_no_f "
        "GROUP BY item.marc_rec_no ORDER BY 2 DESC, 1"));
    // The other groupings may be empty, and their tabs are then skipped; with no copy at all, no
    // tab has a title to show.
    if (copies.marcNo.isEmpty()) {
        std::printf("\n-- the item tabs: the library has no copy\n");
        return;
    }

    auto* window = new frmBookInfo;
    // Initialized and shown once; every tab below is selected on this same window.
    window->pInitialize();
    window->show();
    std::printf("\n-- the item information window's tabs: a tab's selection to its filled grid, for the title with the most "
                "copies (%s, %s), current loans (%s, %s), history rows (%s, %s) and backup rows (%s, %s) (first = the first "
                "in this session; warm = %d runs; bare = the tab's statements through the driver) (ms)\n",
                qPrintable(copies.marcNo), qPrintable(copies.rows), qPrintable(loans.marcNo), qPrintable(loans.rows),
                qPrintable(history.marcNo), qPrintable(history.rows), qPrintable(archive.marcNo), qPrintable(archive.rows),
                runs);
    std::fflush(stdout);

    struct Tab {
        const char* key;
        QString marcNo;
    };
    // The tabs are selected in this order; the record's tabs (MarcInfo, Simple) and the holdings
    // tabs use the title with the most copies.
    const Tab tabs[] = {
        {"BaseInfo", copies.marcNo},     {"CallNoInfo", copies.marcNo}, {"ArriInfo", copies.marcNo},
        {"LendInfo", loans.marcNo},      {"LendHistory", history.marcNo}, {"MarcInfo", copies.marcNo},
        {"Simple", copies.marcNo},
    };
    for (const Tab& tab : tabs) {
        // Empty when the library has no rows of that grouping, for example no current loans, so
        // that tab is skipped.
        if (tab.marcNo.isEmpty())
            continue;
        const QString key = QString::fromLatin1(tab.key);
        // Set before the selection, because the selected tab reads the record number from the
        // window.
        window->m_strMarcNo = tab.marcNo;
        seam.boxes = 0;
        // Only the first selection's server calls are counted; the warm selections are not.
        const qint64 before = LIB_DB_ServerCalls();
        const double first = bench::TimeOf([&] { window->tbsBookInfo->Select(key); });
        const qint64 statements = LIB_DB_ServerCalls() - before;
        const bench::Timing warm = bench::Measure(runs, [&] { window->tbsBookInfo->Select(key); });
        if (seam.boxes != 0)
            qFatal("the item tab %s showed a box: %s", tab.key, qPrintable(seam.last));
        // The MARC tab counts as one row, the record; the other tabs count their info grid's rows
        // less one.
        const int rows = key == u"MarcInfo" ? 1 : window->vsInfo->Rows() - 1;
        // The statements of the tab: its last in gstrSQL; the holdings' copies
        // of the register before it. The record's tabs read the record.
        double bare = 0;
        if (key != u"MarcInfo" && key != u"Simple") {
            std::vector<QString> sent;
            if (key == u"CallNoInfo")
                sent.push_back(QStringLiteral(
                                   "SELECT indi_acct.call_no, indi_acct.prop_no, indi_acct.bar_code, indi_acct.dis_location, "
                                   "indi_acct.cur_loca, indi_acct.year, indi_acct.vol_peri, indi_acct.book_stat_code, "
                                   "indi_acct.book_stat_code, indi_acct.price, indi_acct.carrier_code, indi_acct.attachment, "
                                   "indi_acct.SHELF_NO, indi_acct.in_date, indi_acct.price, indi_acct.price, indi_acct.in_date, "
                                   "indi_acct.in_date, indi_acct.rec_flag_upt_date, indi_acct.resp_wkr, indi_acct.remark "
                                   "FROM indi_acct WHERE indi_acct.marc_rec_no = ") +
                               LIB_SqlQuote(tab.marcNo) + QStringLiteral(" ORDER BY indi_acct.call_no, indi_acct.dis_location"));
            // After the warm runs, gstrSQL holds the last statement this tab sent; for holdings,
            // the copies statement is placed ahead of it so both are timed in order.
            sent.push_back(gstrSQL);
            bare = bench::MedianOf(runs, [&] {
                for (const QString& sql : sent)
                    bench::BareRun(database, sql);
            });
        }
        // The holdings tab shows its copies in a grid of its own, so their rows are counted there.
        const int shownRows = key == u"CallNoInfo" ? window->vsItemInfo->Rows() - 1 : rows;
        // The record's tabs read it through the MARC access, which the
        // statement count does not see.
        const QString sentText = bare > 0 ? QStringLiteral("%1 statements").arg(statements) : QStringLiteral("the record read");
        printLine(QStringLiteral("%1, %2 rows, %3").arg(key).arg(shownRows).arg(sentText), first, warm, bare);
    }

    // The backup appended to the history: the tab loaded afresh before each
    // press, the press alone timed.
    if (!archive.marcNo.isEmpty()) {
        window->m_strMarcNo = archive.marcNo;
        std::vector<double> samples;
        double first = 0;
        QString statement;
        int appended = 0;
        // runs + 1 presses: press 0 is the first, the rest are warm samples, so 10 runs give 11
        // presses.
        for (int run = 0; run <= runs; ++run) {
            // Selecting again reloads the tab, so each press appends to a fresh history instead of
            // one that is already extended.
            window->tbsBookInfo->Select(QStringLiteral("LendHistory"));
            const int before = window->vsInfo->Rows();
            const double time = bench::TimeOf([&] { window->cmdBak->click(); });
            appended = window->vsInfo->Rows() - before;
            // The last press's statement is the one rerun bare below.
            statement = gstrSQL;
            if (run == 0)
                first = time;
            else
                samples.push_back(time);
        }
        const double bare = bench::MedianOf(runs, [&] { bench::BareRun(database, statement); });
        printLine(QStringLiteral("backup history appended, %1 rows").arg(appended), first, bench::Summarise(samples), bare);
    }
    bench::CloseWindow(window);
}
