/*
 * Times the item information window's quick search on the title path and then runs the other
 * item-window measures. Two helpers pick terms from the title index (group '02'). One is a
 * four-character prefix with 500 to 2000 titles; the other is the two-character prefix with the
 * most titles. MeasureItemWindow gives the window the title path alone and times a search through
 * the toolbar's Search button against its bare statements. It also times a wide prefix's first
 * screen and whole list, and then calls MeasureItemRecordTabs, MeasureMarcNoSeek and
 * MeasureItemSearchWidest, in that order.
 */
#include "bench/bench_items.h"

#include "bench/bench_itemrecords.h"
#include "bench/bench_itemsearch.h"
#include "bench/benchsupport.h"
#include "bench/progresscancel.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/formhelpers.h"
#include "core/libdb.h"
#include "core/progresswindow.h"
#include "core/startupreaders.h"
#include "items/bookhits.h"
#include "items/frmBookInfo.h"
#include "items/quicksearch.h"
#include "marc/brieflist.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

// The row holds the prefix and its count of distinct titles. Ordering picks the largest count
// inside 500 to 2000, with ties going to the lowest prefix. The list is empty when no prefix falls
// in that range.
QStringList TitlePrefixOfAboutAThousand(QSqlDatabase& database)
{
    return bench::BareRow(database, QStringLiteral(
        "SELECT substr(marc_idx_cont, 1, 4), count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '02' "
        "GROUP BY substr(marc_idx_cont, 1, 4) HAVING count(DISTINCT marc_rec_no) BETWEEN 500 AND 2000 ORDER BY 2 DESC, 1"));
}

// With no HAVING, this comes back empty only when the title index has no terms.
QStringList WidestTitlePrefix(QSqlDatabase& database)
{
    return bench::BareRow(database, QStringLiteral(
        "SELECT substr(marc_idx_cont, 1, 2), count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '02' "
        "GROUP BY substr(marc_idx_cont, 1, 2) ORDER BY 2 DESC, 1"));
}

// Sets the font size only when it is still unset, and three search paths (02, 03, 93) with their
// count, before pInitialize builds the window from them.
frmBookInfo* OpenItemWindow()
{
    if (gstrFontSize.isEmpty())
        gstrFontSize = QStringLiteral("9");
    gSearchPath = {{QStringLiteral("02"), QStringLiteral("题名"), 0},
                   {QStringLiteral("03"), QStringLiteral("责任者"), 0},
                   {QStringLiteral("93"), QStringLiteral("条码号"), 0}};
    gintSearchPathCount = 3;
    auto* window = new frmBookInfo;
    window->pInitialize();
    return window;
}

void MeasureItemWindow(int runs, bool sqlite, QSqlDatabase& database)
{
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    // SQLite's LIKE ignores ASCII case by default; case_sensitive_like lets a prefix LIKE be
    // served by an ordinary index.
    if (sqlite)
        bench::BareRun(database, QStringLiteral("PRAGMA case_sensitive_like = ON"));

    // A title prefix of about 1,000 titles, and the two-character prefix
    // that most titles begin with.
    const QStringList thousand = TitlePrefixOfAboutAThousand(database);
    const QStringList widest = WidestTitlePrefix(database);

    // The grids take the worker's font, which the main window reads at its
    // load; the benchmark has no main window.
    if (gstrFontSize.isEmpty())
        gstrFontSize = QStringLiteral("9");
    // The window searches the title path alone.
    gSearchPath = {{QStringLiteral("02"), QStringLiteral("题名"), 0}};
    gintSearchPathCount = 1;
    auto* window = new frmBookInfo;
    window->pInitialize();
    window->hitListFeed.progress.after.reset();
    // titlePath is the title path's position in the quick search box. With the single path set
    // above, it is 0.
    int titlePath = -1;
    for (int i = 0; i < static_cast<int>(gSearchPath.size()) && i < gintSearchPathCount; ++i) {
        if (gSearchPath[static_cast<size_t>(i)].Code == u"02")
            titlePath = i;
    }
    // Without a title path, the window is closed and the function returns, which also skips the
    // three measures called at its end.
    if (titlePath < 0) {
        std::printf("\n-- the item window: no title path\n");
        bench::CloseWindow(window);
        return;
    }
    // The box count is reset before each search, and any message box raised during it ends the run
    // with the last box's text.
    auto search = [&](const QString& term) {
        seam.boxes = 0;
        window->cboQuickSearch->setCurrentIndex(titlePath);
        window->txtQuickSearch->SetTextMatrix(1, 1, term);
        window->tbStandard->Item(QStringLiteral("Search")).Click();
        if (seam.boxes != 0)
            qFatal("the item window showed a box: %s", qPrintable(seam.last));
    };
    // The bare form runs the quick search statement, then the brief-record select with that
    // statement nested in its IN list.
    const auto bareSearch = [&](const QString& term) {
        const QString sql = QuickSearchStatement(QStringLiteral("02"), term);
        bench::BareRun(database, sql);
        bench::BareRun(database, QStringLiteral("SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,"
                                         "COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,"
                                         "MARC_USE_FLAG FROM marc WHERE marc_rec_no in (") +
                              sql + u')');
    };

    std::printf("\n-- the item information window's quick search on the title path: Enter to the list with its brief "
                "records and row 1 shown (first = the first in this session; warm = %d runs; bare = the search and the "
                "brief records' select through the driver) (ms)\n",
                runs);
    std::fflush(stdout);

    if (!thousand.isEmpty()) {
        const QString term = thousand.value(0);
        const double first = bench::TimeOf([&] { search(term); });
        // Rows are counted after the first search; the warm runs repeat the same term.
        const int listed = window->vsBookInfo->Rows() - 1;
        const bench::Timing warm = bench::Measure(runs, [&] { search(term); });
        const double bare = bench::MedianOf(runs, [&] { bareSearch(term); });
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | 100ms %s\n",
                    qPrintable(QStringLiteral("prefix \"%1\", %2 titles").arg(term).arg(listed)), first,
                    qPrintable(bench::TimingText(warm)), bare, warm.median / bare,
                    std::max(first, warm.median) < 100 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    if (!widest.isEmpty()) {
        const QString term = widest.value(0);
        // The first batch on the screen: the progress window shows after it,
        // which is when the first screen is timed, and is cancelled at once.
        window->hitListFeed.progress.aboveBatches = 0;
        double firstScreen = 0;
        int shownRows = 0;
        std::vector<double> screens;
        {
            bench::CancelProgressAtShow cancel;
            search(term);
            // ShownAfter gives the time at which the progress window appeared, which is taken as
            // the first screen's time.
            firstScreen = cancel.ShownAfter();
            shownRows = window->vsBookInfo->Rows() - 1;
            // At least three warm screens are timed: runs = 20 gives 5, and runs = 5 gives 3.
            // Restart readies the canceller before each search.
            for (int run = 0; run < std::max(3, runs / 4); ++run) {
                cancel.Restart();
                search(term);
                screens.push_back(cancel.ShownAfter());
            }
        }
        const bench::Timing warmScreen = bench::Summarise(screens);
        // The whole list and its bare selects take a median of 3, whatever `runs` is, since each
        // search lists every hit.
        window->hitListFeed.progress.aboveBatches = 4;
        const double whole = bench::MedianOf(3, [&] { search(term); });
        const int listed = window->vsBookInfo->Rows() - 1;
        const double bare = bench::MedianOf(3, [&] { bareSearch(term); });
        std::printf("%-44s first screen %8.2f (%d rows)  warm %s  | 100ms %s | whole list (median of 3) %9.2f | bare selects %8.2f\n",
                    qPrintable(QStringLiteral("prefix \"%1\", %2 titles").arg(term).arg(listed)), firstScreen, shownRows,
                    qPrintable(bench::TimingText(warmScreen)), std::max(firstScreen, warmScreen.median) < 100 ? "ok" : "SLOW",
                    whole, bare);
        std::fflush(stdout);
    }
    // The window is closed before the next measures, each of which opens its own.
    bench::CloseWindow(window);
    MeasureItemRecordTabs(runs, database);
    MeasureMarcNoSeek(runs, database);
    MeasureItemSearchWidest(runs, sqlite, database);
}
