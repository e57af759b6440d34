/*
 * Measures the item window's widest searches on one backend: the MARC index dialog's
 * title-and-author seek, the quick search up to its progress window's Cancel, and the heap a
 * search still holds once its window has closed. MeasureItemSearchWidest installs a quiet message
 * seam, makes SQLite's LIKE case-sensitive, finds the widest title prefix and passes it to the
 * three measurements in that order. Each measurement opens its own item window and closes it
 * before the next one starts. The file-scope medians outlive a call, so whichever backend is
 * measured second also prints the SQLite-to-PostgreSQL ratio.
 */
#include "bench/bench_items.h"
#include "bench/bench_itemsearch.h"

#include "bench/benchsupport.h"
#include "bench/progresscancel.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/startupreaders.h"
#include "items/frmBookInfo.h"
#include "items/frmMarcNoSeek.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QComboBox>

#include <malloc.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The widest pair's warm median on each backend, for the line of the
// backend measured second.
std::optional<double> g_sqliteSeek;
std::optional<double> g_postgresSeek;
// The hit count of the backend measured last; the ratio line prints this one.
qsizetype g_pairHits = 0;

// The heap the process's allocations hold now, in MB: not its resident
// memory, which keeps what the heap once touched.
double heapInUseMB()
{
    // uordblks counts the bytes in allocated arena chunks and hblkhd the bytes in mmapped blocks,
    // so their sum also takes in large allocations that live outside the arenas.
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

void closeWindow(frmBookInfo* window)
{
    bench::CloseWindow(window);
}

void measureWidestPair(int runs, bool sqlite, QSqlDatabase& database, const QString& title)
{
    // The author prefix most of the title's titles share.
    const QStringList author = bench::BareRow(database, QStringLiteral(
        "SELECT substr(marc_idx_cont, 1, 2), count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '03' AND "
        "marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND marc_idx_cont LIKE %1) "
        "GROUP BY substr(marc_idx_cont, 1, 2) ORDER BY 2 DESC, 1").arg(LIB_SqlQuote(title + u'%')));
    // An empty row means the grouped query found no author term on any record of the prefix, so
    // there is no pair to search.
    if (author.isEmpty()) {
        std::printf("%-44s the library has no author terms\n", "the widest pair");
        return;
    }
    frmBookInfo* window = OpenItemWindow();
    auto* dialog = new frmMarcNoSeek(window);
    // The first index row gets the title prefix and the second gets the author prefix most of its
    // titles share, both in the value grid's cell (1, 1).
    dialog->txtValue[0]->SetTextMatrix(1, 1, title);
    dialog->txtValue[1]->SetTextMatrix(1, 1, author.value(0));
    const auto seek = [&] {
        // A nonzero return is a failed seek, and it ends the benchmark with the last error text.
        if (dialog->intBookSeek() != 0)
            qFatal("the search failed: %s", qPrintable(LastError.gstrErrDesc));
    };
    // Timed once before the warm runs, so it includes whatever the session's first seek loads; the
    // hit count is read from this run.
    const double first = bench::TimeOf(seek);
    const qsizetype hits = dialog->varBookLst.RowCount();
    const bench::Timing warm = bench::Measure(runs, seek);
    // The rows joined alias by alias, as the dialog sent them before its
    // later rows became sets of record numbers: a few runs, it takes about a
    // second on SQLite at a million copies.
    const QString joined =
        QStringLiteral(" SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx0, marc_idx idx1 WHERE (idx0.marc_idx_grp = '02' "
                       "AND  idx0.marc_idx_cont Like %1) AND (idx1.marc_idx_grp = '03' AND  idx1.marc_idx_cont Like %2) AND "
                       "idx0.marc_rec_no = idx1.marc_rec_no ")
            .arg(LIB_SqlQuote(title + u'%'), LIB_SqlQuote(author.value(0) + u'%'));
    const double joinedBare = bench::MedianOf(3, [&] { bench::BareRun(database, joined); });
    std::printf("%-44s first %8.2f  warm %s  | the rows joined alias by alias, bare %9.2f\n",
                qPrintable(QStringLiteral("title \"%1\" and author \"%2\", %3 titles").arg(title, author.value(0)).arg(hits)),
                first, qPrintable(bench::TimingText(warm)), joinedBare);
    std::fflush(stdout);
    (sqlite ? g_sqliteSeek : g_postgresSeek) = warm.median;
    g_pairHits = hits;
    // Both slots are filled only once both backends have run: for example, 30 ms on SQLite against
    // 20 ms on PostgreSQL gives 1.50, "ok"; 50 against 20 gives 2.50, "SLOW".
    if (g_sqliteSeek && g_postgresSeek) {
        const double ratio = *g_sqliteSeek / *g_postgresSeek;
        std::printf("%-44s SQLite %8.2f against PostgreSQL %8.2f (warm medians)  ratio %5.2f | 2x %s\n",
                    qPrintable(QStringLiteral("the widest pair, %1 titles").arg(g_pairHits)), *g_sqliteSeek, *g_postgresSeek,
                    ratio, ratio <= 2.0 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    // The dialog is unloaded before the window it was created on is closed.
    LIB_UnloadForm(dialog);
    closeWindow(window);
}

// The quick search on the title path, as the worker types the term and
// presses Search; a box shown ends the benchmark.
void quickSearch(frmBookInfo& window, bench::QuietSeam& seam, const QString& term)
{
    // Reset so that the check below counts only this search's boxes.
    seam.boxes = 0;
    // Index 0 selects the title path before the term is typed.
    window.cboQuickSearch->setCurrentIndex(0);
    window.txtQuickSearch->SetTextMatrix(1, 1, term);
    window.tbStandard->Item(QStringLiteral("Search")).Click();
    if (seam.boxes != 0)
        qFatal("the item window showed a box: %s", qPrintable(seam.last));
}

void measureCancelOffered(int runs, bench::QuietSeam& seam, const QString& term)
{
    frmBookInfo* window = OpenItemWindow();
    const auto search = [&] { quickSearch(*window, seam, term); };
    double first = -1;
    int listed = 0;
    std::vector<double> warm;
    {
        // The scope ends the cancelling before the window is closed; a negative ShownAfter is read
        // below as the progress window never showing.
        bench::CancelProgressAtShow cancel;
        search();
        first = cancel.ShownAfter();
        listed = window->vsBookInfo->Rows() - 1;
        // At least three warm runs, otherwise a quarter of runs: 20 runs give 5, and 8 runs give
        // 3.
        for (int run = 0; run < std::max(3, runs / 4); ++run) {
            cancel.Restart();
            search();
            warm.push_back(cancel.ShownAfter());
        }
    }
    // Only the first search decides this; the warm samples are not reported then.
    if (first < 0) {
        std::printf("%-44s the list (%d rows) ends before the progress window shows\n",
                    qPrintable(QStringLiteral("prefix \"%1\": Cancel offered").arg(term)), listed);
        std::fflush(stdout);
        closeWindow(window);
        return;
    }
    const bench::Timing timing = bench::Summarise(warm);
    std::printf("%-44s first %8.2f  warm %s  | %d rows listed at Cancel | 100ms %s\n",
                qPrintable(QStringLiteral("prefix \"%1\": Cancel offered").arg(term)), first,
                qPrintable(bench::TimingText(timing)), listed,
                first >= 0 && std::max(first, timing.median) < 100 ? "ok" : "SLOW");
    std::fflush(stdout);
    closeWindow(window);
}

void measureHeldAfterClose(bench::QuietSeam& seam, const QString& term)
{
    // A window opened and closed first: what any window loads once (code
    // tables, the statements' plans) is not the search's.
    closeWindow(OpenItemWindow());
    // The baseline is taken after the warm-up window has gone and before the measured window
    // opens.
    const double before = heapInUseMB();
    frmBookInfo* window = OpenItemWindow();
    quickSearch(*window, seam, term);
    const int listed = window->vsBookInfo->Rows() - 1;
    // For example, a baseline of 120 MB, 126 MB with the window open and 123 MB after it closed
    // print 6 and 3 MB; 3 is under 5, so "ok".
    const double open = heapInUseMB() - before;
    closeWindow(window);
    const double held = heapInUseMB() - before;
    std::printf("%-44s heap held with the window open %8.2f MB, after it closed %8.2f MB | 5 MB %s\n",
                qPrintable(QStringLiteral("prefix \"%1\", %2 titles listed").arg(term).arg(listed)), open, held,
                held < 5 ? "ok" : "SLOW");
    std::fflush(stdout);
}

}  // namespace

void MeasureItemSearchWidest(int runs, bool sqlite, QSqlDatabase& database)
{
    bench::QuietSeam seam;
    // The seam stays installed until the function returns, so all three measurements report their
    // boxes to it.
    const ui::ScopedMessageSeam installed(seam);
    if (sqlite)
        bench::BareRun(database, QStringLiteral("PRAGMA case_sensitive_like = ON"));
    const QStringList widest = WidestTitlePrefix(database);
    if (widest.isEmpty()) {
        std::printf("\n-- the item window's widest searches: the library has no title terms\n");
        return;
    }
    std::printf("\n-- the item window's widest searches (first = the first in this session; warm = %d runs) (ms)\n", runs);
    std::fflush(stdout);
    // value(0) is the prefix itself; the list's later entries are its titles.
    measureWidestPair(runs, sqlite, database, widest.value(0));
    measureCancelOffered(runs, seam, widest.value(0));
    measureHeldAfterClose(seam, widest.value(0));
}
