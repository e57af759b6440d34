/*
 * Times the item information window's record tabs and its MARC index search dialog against the
 * bare statements they send. MeasureItemRecordTabs opens the window and, when the library's
 * violations name no copy, adds 40 that do for the run. For each tab it then picks the title with
 * the most rows, times the tab's first and warm loads, and reruns the statement left in gstrSQL
 * through the driver. MeasureMarcNoSeek fills the dialog's index rows and records the selects a
 * search sends through the select fault hook, so the same statements can be timed bare. It then
 * hands a wide prefix's hits to the window's batched list.
 */
#include "bench/bench_items.h"
#include "bench/bench_itemrecords.h"

#include "bench/benchsupport.h"
#include "bench/progresscancel.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/codetables.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectfault.h"
#include "core/progresswindow.h"
#include "core/startupreaders.h"
#include "items/bookhits.h"
#include "items/frmBookInfo.h"
#include "items/frmMarcNoSeek.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Builds the window as OpenItemWindow does, then resets the hit list feed's progress `after`
// setting, the same step MeasureItemWindow takes after pInitialize.
frmBookInfo* openWindow()
{
    frmBookInfo* window = OpenItemWindow();
    window->hitListFeed.progress.after.reset();
    return window;
}

}  // namespace

void MeasureItemRecordTabs(int runs, QSqlDatabase& database)
{
    // The code tables must load before the window's tabs are used; a nonzero return ends the run
    // with the error's description.
    if (LoadBaseCodeTables() != 0)
        qFatal("the code tables: %s", qPrintable(LastError.gstrErrDesc));
    // The seam and its installed guard are both scoped to the function, so the seam stays
    // installed until every tab has been timed and the window closed.
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    frmBookInfo* window = openWindow();
    // The library's violations name no copy: for the run, 40 that do, on the
    // copies of the title with the most copies, taken away after it.
    const QStringList copies = bench::BareRow(database, QStringLiteral(
        "SELECT marc_rec_no, count(*) FROM item GROUP BY marc_rec_no ORDER BY 2 DESC, 1"));
    // The reader with the lowest cert_id is the one the added violations are charged to.
    const QStringList readerRow = bench::BareRow(database, QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id"));
    // Rows are added only when there is a title with copies, a reader, and no existing violation
    // with a prop_no. Otherwise the VoltInfo tab is timed on the library's own rows, and nothing
    // is deleted afterwards.
    const bool addViolations = !copies.isEmpty() && !readerRow.isEmpty() &&
                               bench::BareRow(database, QStringLiteral("SELECT prop_no FROM reader_volt_lst WHERE prop_no IS NOT NULL")).isEmpty();
    if (addViolations) {
        for (int i = 0; i < 40; ++i) {
            // The three `%` sums spread the 40 rows. For example, i = 29 gives day 29 % 28 + 1 = 2
            // ('02') and deal flag 29 % 4 = 1. On a title of 12 copies it gives offset 29 % 12 =
            // 5, the sixth copy by prop_no. A title with fewer than 40 copies gets several rows
            // per copy. std::max(1, …) keeps the modulus positive if the count reads as 0.
            bench::BareRun(database, QStringLiteral("INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, prop_no, volt_deal_flag, "
                                             "resp_wkr, remark) SELECT %1, '2026-11-%2 10:00:00', '01', prop_no, '%3', '0001', "
                                             "'BENCHVOLT' FROM item WHERE marc_rec_no = %4 ORDER BY prop_no LIMIT 1 OFFSET %5")
                                  .arg(LIB_SqlQuote(readerRow.value(0)))
                                  .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                  .arg(i % 4)
                                  .arg(LIB_SqlQuote(copies.value(0)))
                                  .arg(i % std::max(1, copies.value(1).toInt())));
        }
        // The planner's figures as a library whose violations name copies
        // has them: before, every prop_no was empty and the index looked
        // useless.
        bench::BareRun(database, QStringLiteral("ANALYZE reader_volt_lst"));
    }
    // `key` names the tab for Select, and `table` is the printed name. `busiest` counts the
    // table's rows per title; the loop completes it with its GROUP BY and ORDER BY.
    struct Tab {
        const char* key;
        const char* table;
        const char* busiest;
    } const tabs[] = {
        {"ReleInfo", "relegate_lst", "SELECT c.marc_rec_no, count(*) FROM relegate_lst r, call_no_lst c WHERE r.call_no = c.call_no"},
        {"ReleArri", "relegate_arri_lst", "SELECT i.marc_rec_no, count(*) FROM relegate_arri_lst r, item i WHERE r.prop_no = i.prop_no"},
        {"PregInfo", "preg_lst", "SELECT c.marc_rec_no, count(*) FROM preg_lst r, call_no_lst c WHERE r.call_no = c.call_no"},
        {"PregArri", "preg_arri_lst", "SELECT i.marc_rec_no, count(*) FROM preg_arri_lst r, item i WHERE r.prop_no = i.prop_no"},
        {"ExceedInfo", "exceed_fine_lst", "SELECT i.marc_rec_no, count(*) FROM exceed_fine_lst r, item i WHERE r.prop_no = i.prop_no"},
        {"LostInfo", "lost_recoup_lst", "SELECT i.marc_rec_no, count(*) FROM lost_recoup_lst r, item i WHERE r.prop_no = i.prop_no"},
        {"VoltInfo", "reader_volt_lst", "SELECT i.marc_rec_no, count(*) FROM reader_volt_lst r, item i WHERE r.prop_no = i.prop_no"},
        {"OperateInfo", "deal_log", "SELECT i.marc_rec_no, count(*) FROM deal_log r, indi_acct i WHERE r.prop_no = i.prop_no"},
        {"AdjustInfo", "goto_detl", "SELECT i.marc_rec_no, count(*) FROM goto_detl r, indi_acct i WHERE r.prop_no = i.prop_no"},
    };
    std::printf("\n-- the item information window's record tabs: the tab's click to its rows, for the title with the most "
                "rows of its table (first = the first in this session; warm = %d runs; bare = the tab's statement through "
                "the driver) (ms)\n",
                runs);
    std::fflush(stdout);
    for (const Tab& tab : tabs) {
        // Ordered by count descending and then by title number, so the first row is the busiest
        // title, with ties going to the lowest marc_rec_no.
        const QStringList busiest = bench::BareRow(
            database, QString::fromLatin1(tab.busiest) + QStringLiteral(" GROUP BY 1 ORDER BY 2 DESC, 1"));
        // A table with no rows is reported and skipped; the window is not touched for it.
        if (busiest.isEmpty()) {
            std::printf("%-44s the library has no row\n", tab.table);
            continue;
        }
        // The title is set before the tab is selected, so the tab loads that title's rows.
        window->m_strMarcNo = busiest.value(0);
        const QString key = QString::fromLatin1(tab.key);
        const auto load = [&] { window->tbsBookInfo->Select(key); };
        const double first = bench::TimeOf(load);
        // gstrSQL is read straight after the first load, before the warm runs repeat the Select,
        // and this text is what the bare timing reruns.
        const QString statement = gstrSQL;
        // The count leaves out the grid's first row.
        const int rows = window->vsInfo->Rows() - 1;
        const bench::Timing warm = bench::Measure(runs, load);
        const double bare = bench::MedianOf(runs, [&] { bench::BareRun(database, statement); });
        // The ratio divides the warm median by the bare median. The verdict is SLOW when either
        // the first load or the warm median reaches 100 ms; for example, first 120 with warm 40
        // prints SLOW.
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | 100ms %s\n",
                    qPrintable(QStringLiteral("%1, %2 rows").arg(key).arg(rows)), first, qPrintable(bench::TimingText(warm)),
                    bare, warm.median / bare, std::max(first, warm.median) < 100 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    // Only rows marked BENCHVOLT are deleted, and only when this run added them, so the library's
    // own violations stay.
    if (addViolations)
        bench::BareRun(database, QStringLiteral("DELETE FROM reader_volt_lst WHERE remark = 'BENCHVOLT'"));
    bench::CloseWindow(window);
}

void MeasureMarcNoSeek(int runs, QSqlDatabase& database)
{
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    // A title prefix of about 1,000 titles, the commonest author initial,
    // a barcode of a copy of such a title, and the commonest title initials.
    const QStringList title = TitlePrefixOfAboutAThousand(database);
    // This is the two-character title prefix shared by the most titles; it is used for the
    // many-hit listing at the end.
    const QStringList widest = WidestTitlePrefix(database);
    // The commonest author initial among those titles.
    const QStringList author = title.isEmpty() ? QStringList() : bench::BareRow(database, QStringLiteral(
        "SELECT substr(a.marc_idx_cont, 1, 1), count(*) FROM marc_idx t, marc_idx a WHERE t.marc_idx_grp = '02' AND "
        "t.marc_idx_cont LIKE %1 AND a.marc_rec_no = t.marc_rec_no AND a.marc_idx_grp = '03' GROUP BY 1 ORDER BY 2 DESC, 1")
        .arg(LIB_SqlQuote(title.value(0) + u'%')));
    // If any of the three terms is missing, the function returns before a window or dialog is
    // opened.
    if (title.isEmpty() || author.isEmpty() || widest.isEmpty()) {
        std::printf("\n-- the MARC index search dialog: the library has no index terms\n");
        return;
    }
    // The barcode comes from a copy of a title under the same prefix; when none is found, the
    // second search is left out.
    const QStringList barcode = bench::BareRow(database, QStringLiteral(
        "SELECT indi_acct.bar_code FROM indi_acct, marc_idx WHERE marc_idx.marc_rec_no = indi_acct.marc_rec_no AND "
        "marc_idx.marc_idx_grp = '02' AND marc_idx.marc_idx_cont LIKE %1 ORDER BY 1").arg(LIB_SqlQuote(title.value(0) + u'%')));

    frmBookInfo* window = openWindow();
    // The dialog is created with the window as its owner and is unloaded at the end, before the
    // window is closed.
    auto* dialog = new frmMarcNoSeek(window);
    // Every index row is cleared first, so a value from the previous search never carries into the
    // next. Rows 0, 1 and 2 take title, author and barcode, the order of the paths OpenItemWindow
    // sets.
    const auto setRows = [&](const std::vector<std::pair<int, QString>>& rows) {
        for (int i = 0; i < frmMarcNoSeek::kRows; ++i)
            dialog->txtValue[i]->SetTextMatrix(1, 1, QString());
        for (const auto& [row, value] : rows)
            dialog->txtValue[row]->SetTextMatrix(1, 1, value);
    };
    std::printf("\n-- the MARC index search dialog: 检索 to the statement's result with the hits' brief records "
                "(first = the first in this session; warm = %d runs; bare = the search and the brief records' select "
                "through the driver) (ms)\n",
                runs);
    std::fflush(stdout);
    // `label` is the printed name of a search, and `rows` pairs an index row with the value
    // written into it.
    struct Search {
        QString label;
        std::vector<std::pair<int, QString>> rows;
    };
    std::vector<Search> searches = {
        {QStringLiteral("title \"%1\" and author \"%2\"").arg(title.value(0), author.value(0)),
         {{0, title.value(0)}, {1, author.value(0)}}},
    };
    if (!barcode.isEmpty())
        searches.push_back({QStringLiteral("title \"%1\" and barcode %2").arg(title.value(0), barcode.value(0)),
                            {{0, title.value(0)}, {2, barcode.value(0)}}});
    for (const Search& search : searches) {
        setRows(search.rows);
        const auto seek = [&] {
            if (dialog->intBookSeek() != 0)
                qFatal("the search failed: %s", qPrintable(LastError.gstrErrDesc));
        };
        // The search is the first select the dialog sends; its brief
        // records are read by the hits' numbers or by the search.
        QStringList sent;
        // The hook records each select and returns false. It is cleared before the warm runs, so
        // `sent` holds only the first seek's selects: value(0) is the search, and value(1) is the
        // brief-record read, or empty when only one select was sent.
        LIB_DB_SetSelectFaultForTests([&sent](const QString& sql) {
            sent << sql;
            return false;
        });
        const double first = bench::TimeOf(seek);
        LIB_DB_SetSelectFaultForTests({});
        const QString statement = sent.value(0);
        const QString briefRead = sent.value(1);
        // The hit count is read after the first seek; the warm runs repeat the same search.
        const qsizetype hits = dialog->varBookLst.RowCount();
        const bench::Timing warm = bench::Measure(runs, seek);
        const double bare = bench::MedianOf(runs, [&] {
            bench::BareRun(database, statement);
            // With no second select recorded, the bare timing covers the search alone.
            if (!briefRead.isEmpty())
                bench::BareRun(database, briefRead);
        });
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | 100ms %s\n",
                    qPrintable(QStringLiteral("%1, %2 titles").arg(search.label).arg(hits)), first,
                    qPrintable(bench::TimingText(warm)), bare, warm.median / bare,
                    std::max(first, warm.median) < 100 ? "ok" : "SLOW");
        std::fflush(stdout);
    }

    // Many hits handed to the window's list: the first screen behind the
    // progress window, then the whole list.
    setRows({{0, widest.value(0)}});
    // The wide search runs untimed; its hits stay in varBookLst for the listing below.
    if (dialog->intBookSeek() != 0)
        qFatal("the search failed: %s", qPrintable(LastError.gstrErrDesc));
    // Each call copies the hits into gvarBookHits and cuts the list back to one row before
    // frmBookInfoSet lists them, so every timing starts from an empty list.
    const auto list = [&] {
        gvarBookHits = dialog->varBookLst;
        window->vsBookInfo->SetRows(1);
        window->frmBookInfoSet();
    };
    // With aboveBatches at 0, the progress window shows after the first batch. The
    // CancelProgressAtShow object cancels it there, so the timing and the `shown` row count cover
    // only the first screen.
    window->hitListFeed.progress.aboveBatches = 0;
    double firstScreen = 0;
    int shown = 0;
    {
        // The canceller lives only inside these braces, so the whole-list timing below runs to the
        // end uncancelled.
        bench::CancelProgressAtShow cancel;
        firstScreen = bench::TimeOf(list);
        shown = window->vsBookInfo->Rows() - 1;
    }
    // Set back to 4, the value MeasureItemWindow also uses before timing its whole list.
    window->hitListFeed.progress.aboveBatches = 4;
    const double whole = bench::TimeOf(list);
    std::printf("%-44s first screen %8.2f (%d rows) | 100ms %s | whole list %9.2f (%d rows)\n",
                qPrintable(QStringLiteral("title \"%1\", %2 titles listed").arg(widest.value(0)).arg(dialog->varBookLst.RowCount())),
                firstScreen, shown, firstScreen < 100 ? "ok" : "SLOW", whole, window->vsBookInfo->Rows() - 1);
    std::fflush(stdout);
    LIB_UnloadForm(dialog);
    bench::CloseWindow(window);
}
