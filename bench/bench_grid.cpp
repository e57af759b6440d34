// Times the fill of a large list into the grid as a window fills it: the grid
// on screen, drawing suspended, the old rows dropped, the new row count set,
// every cell written by row and column, drawing resumed and the result
// painted. Beside it the same rows put straight into a bare QTableWidget, the
// floor the grid stands on. One line per kind of grid: the grid's median,
// 90th percentile and best run, the bare table's median and the ratio of the
// medians. The grid's target is one second for 100,000 rows of 12 columns,
// on the median. A further line per kind times the list windows' own fill
// from a query's result (LIB_FillGrid with a column map), against the same
// floor and with the same target, and the fill as a batched feed makes it (a
// list's fill, the texts kept compactly): within 2x of the floor.
//
// Then the memory of a list as long as a month of the log (--memory-rows,
// 245,000 by default) of 14 short columns, as the log search lists them:
// the heap and resident memory the list holds a row, against what a row's
// texts need; and after the list is dropped and events have run, what the
// process still holds, in use and resident, against what it held before.
//
// bench_grid [--rows N] [--runs N] [--memory-rows N]

#include "bench/heldmemory.h"
#include "bench/timing.h"
#include "core/gridfill.h"
#include "core/selectresult.h"
#include "platform/db/rowset.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kColumns = 12;

using bench::Measure;
using bench::Timing;

// Cell texts of the kind the lists show: titles, authors, publishers, call
// numbers, dates. A pool shared by both fills, so that neither pays for
// making the texts.
std::vector<QString> makeTexts()
{
    const QStringList titles = {QStringLiteral("红楼梦"),          QStringLiteral("中国古代文学史"),
                                QStringLiteral("计算机程序设计艺术"), QStringLiteral("史记选注"),
                                QStringLiteral("图书馆学概论"),     QStringLiteral("数据库系统原理与应用")};
    const QStringList people = {QStringLiteral("曹雪芹"), QStringLiteral("司马迁"), QStringLiteral("张晓明"),
                                QStringLiteral("李华")};
    const QStringList places = {QStringLiteral("人民文学出版社"), QStringLiteral("中华书局"),
                                QStringLiteral("清华大学出版社")};
    std::vector<QString> texts;
    for (int i = 0; i < 1009; ++i) {
        switch (i % 6) {
        case 0: texts.push_back(titles.at(i % titles.size()) + QStringLiteral("（第%1卷）").arg(i)); break;
        case 1: texts.push_back(people.at(i % people.size()) + QStringLiteral("著")); break;
        case 2: texts.push_back(places.at(i % places.size())); break;
        case 3: texts.push_back(QStringLiteral("I242.4/%1").arg(i)); break;
        case 4: texts.push_back(QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))); break;
        default: texts.push_back(QStringLiteral("总馆三楼借阅区")); break;
        }
    }
    return texts;
}

const QString& textOf(const std::vector<QString>& texts, int row, int col)
{
    return texts[static_cast<size_t>((row * kColumns + col) % static_cast<int>(texts.size()))];
}

// A grid of the kind on screen with room for the columns, as a list window
// holds it before its first fill.
std::unique_ptr<ui::Grid> shownGrid(ui::GridKind kind)
{
    auto grid = std::make_unique<ui::Grid>(kind);
    grid->resize(1000, 700);
    if (kind == ui::GridKind::Spread)
        grid->SetMaxCols(kColumns);
    else
        grid->SetCols(kColumns + 1);
    grid->show();
    QApplication::processEvents();
    return grid;
}

// The fill, and within it the drop of the last fill's rows (what a window's
// next search pays before its first screen).
Timing fillGrid(ui::GridKind kind, int rows, int runs, const std::vector<QString>& texts, Timing& drop, bool listFill)
{
    const std::unique_ptr<ui::Grid> shown = shownGrid(kind);
    ui::Grid& grid = *shown;
    std::vector<double> drops;
    const Timing fill = Measure(runs, [&] {
        grid.SetRedraw(false);
        QElapsedTimer dropTimer;
        dropTimer.start();
        if (kind == ui::GridKind::Spread)
            grid.SetMaxRows(0);
        else
            grid.SetRows(1);
        drops.push_back(dropTimer.nsecsElapsed() / 1e6);
        if (kind == ui::GridKind::Spread)
            grid.SetMaxRows(rows);
        else
            grid.SetRows(rows + 1);
        {
            const std::optional<ui::Grid::ListFill> listFilling =
                listFill ? std::optional<ui::Grid::ListFill>(std::in_place, &grid) : std::nullopt;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= kColumns; ++c)
                    grid.SetTextMatrix(r, c, textOf(texts, r, c));
        }
        grid.SetRedraw(true);
        QApplication::processEvents();
        if (grid.TextMatrix(rows, kColumns) != textOf(texts, rows, kColumns))
            qFatal("the grid lost a cell");
    });
    // The first run dropped nothing.
    drops.erase(drops.begin());
    drop = bench::Summarise(drops);
    return fill;
}

// The same texts as a query's result of 12 text fields, and the map that
// puts field i into the grid's i-th data column.
SelectResult makeResult(int rows, const std::vector<QString>& texts)
{
    SelectResult result = SelectResult::Allocate(rows, kColumns);
    Variant* head = result.headData();
    for (int c = 0; c < kColumns; ++c) {
        head[c] = QStringLiteral("F%1").arg(c + 1);
        head[kColumns + c] = Variant(db::typecode::Text);
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            result(r + 1, c - 1) = textOf(texts, r, c);
    return result;
}

Timing fillGridFromResult(ui::GridKind kind, const SelectResult& result, int runs, const std::vector<QString>& texts)
{
    const std::unique_ptr<ui::Grid> shown = shownGrid(kind);
    ui::Grid& grid = *shown;
    GridColumnMap columns;
    for (int c = 0; c < kColumns; ++c)
        columns.emplace_back(c, grid.FirstDataCol() + c);
    const int rows = static_cast<int>(result.RowCount());
    return Measure(runs, [&] {
        if (LIB_FillGrid(grid, result, columns) != 0)
            qFatal("the fill from a result failed");
        QApplication::processEvents();
        if (grid.TextMatrix(grid.FirstDataRow() + rows - 1, grid.FirstDataCol() + kColumns - 1)
            != textOf(texts, rows, kColumns))
            qFatal("the fill from a result lost a cell");
    });
}

Timing fillTable(int rows, int runs, const std::vector<QString>& texts)
{
    QTableWidget table;
    table.resize(1000, 700);
    table.setColumnCount(kColumns);
    table.show();
    QApplication::processEvents();
    return Measure(runs, [&] {
        table.setUpdatesEnabled(false);
        table.setRowCount(0);
        table.setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < kColumns; ++c)
                table.setItem(r, c, new QTableWidgetItem(textOf(texts, r + 1, c + 1)));
        table.setUpdatesEnabled(true);
        QApplication::processEvents();
    });
}

// A list of the log's 14 short columns, as the log search lists it.
void listMemory(int rows)
{
    constexpr int kLogColumns = 14;
    constexpr qint64 kMostBytesARow = 500;
    // After the drop: the heap back to what it held before but for this
    // much, and resident memory too (the heap given back to the system).
    constexpr qint64 kMostKeptBytes = qint64{16} << 20;
    const QString texts[kLogColumns] = {
        QStringLiteral("2024-03-05 10:22:31"), QStringLiteral("还书"), QStringLiteral("C0012345"),
        QStringLiteral("R2024001"), QStringLiteral("张晓明"), QStringLiteral("0000123456"),
        QStringLiteral("总馆"), QStringLiteral("admin"), QStringLiteral("1"),
        QStringLiteral("I242.4/12"), QString(), QStringLiteral("计算机程序设计艺术"), QStringLiteral("2.50"), QString()};
    std::printf("\nmemory of a list of %d rows x %d short columns, as the log search lists it (targets: under %lld "
                "bytes a row held; after the drop, the heap in use and resident memory within %lld MB of before)\n",
                rows, kLogColumns, static_cast<long long>(kMostBytesARow), static_cast<long long>(kMostKeptBytes >> 20));
    for (bool listFill : {false, true}) {
        auto grid = std::make_unique<ui::Grid>(ui::GridKind::Spread);
        grid->resize(1000, 700);
        grid->SetMaxCols(kLogColumns);
        grid->show();
        QApplication::processEvents();
        ui::GridRowTexts::dropAwaitingNow();
        rt::GiveBackFreeMemory();
        const bench::Held before = bench::HeldNow();
        grid->SetRedraw(false);
        {
            const std::optional<ui::Grid::ListFill> fill =
                listFill ? std::optional<ui::Grid::ListFill>(std::in_place, grid.get()) : std::nullopt;
            grid->SetMaxRows(rows);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= kLogColumns; ++c)
                    if (!texts[c - 1].isEmpty())
                        grid->SetTextMatrix(r, c, r % 10 == 0 ? texts[c - 1] + QString::number(r) : texts[c - 1]);
        }
        grid->SetRedraw(true);
        QApplication::processEvents();
        const bench::Held full = bench::HeldNow();
        const qint64 heapARow = (full.heap - before.heap) / rows;
        const qint64 residentARow = (full.resident - before.resident) / rows;
        // Cells written one by one outside a list's fill (an item each, as a
        // form's grid keeps them) are there for comparison: only a list's
        // fill is judged.
        const char* what = listFill ? "a list's fill" : "items";
        const QString verdict = listFill ? QStringLiteral("%1 %2").arg(kMostBytesARow).arg(heapARow < kMostBytesARow ? "ok" : "OVER")
                                         : QStringLiteral("for comparison");
        std::printf("%-14s a row held: heap %5lld bytes, resident %5lld bytes (its texts %lld) | %s\n", what,
                    static_cast<long long>(heapARow), static_cast<long long>(residentARow),
                    static_cast<long long>(grid->heldTextBytes() / rows), qPrintable(verdict));
        grid->SetMaxRows(0);
        for (int turn = 0; turn < 1000 && ui::GridRowTexts::rowsAwaitingDrop() > 0; ++turn)
            QApplication::processEvents();
        QApplication::processEvents();
        const bench::Held dropped = bench::HeldNow();
        const bool ok = dropped.heap - before.heap < kMostKeptBytes && dropped.resident - before.resident < kMostKeptBytes;
        std::printf("%-14s after the drop: heap in use %7.1f MB (before the list %7.1f, with it %7.1f), resident %7.1f MB "
                    "(before %7.1f, with it %7.1f) | %s\n",
                    what, bench::Megabytes(dropped.heap), bench::Megabytes(before.heap), bench::Megabytes(full.heap), bench::Megabytes(dropped.resident),
                    bench::Megabytes(before.resident), bench::Megabytes(full.resident), ok ? "ok" : "OVER");
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int rows = bench::Option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt();
    const int runs = bench::Option(args, QStringLiteral("--runs"), QStringLiteral("9")).toInt();
    const int memoryRows = bench::Option(args, QStringLiteral("--memory-rows"), QStringLiteral("245000")).toInt();
    if (rows < 1 || runs < 1 || memoryRows < 1) {
        std::fprintf(stderr, "usage: bench_grid [--rows N] [--runs N] [--memory-rows N]\n");
        return 2;
    }
    const std::vector<QString> texts = makeTexts();
    std::printf("grid fill of %d rows x %d columns of Chinese text, drawing suspended (%d runs each; the target, "
                "1000 ms, judged on the median)\n",
                rows, kColumns, runs);
    const Timing floor = fillTable(rows, runs, texts);
    std::printf("%-31s %s\n", "QTableWidget", qPrintable(bench::TimingText(floor)));
    // The grid's timings, the bare table's median beside them and the
    // ratio of the medians.
    const auto line = [&](ui::GridKind kind, const char* what, const Timing& timing, double mostRatio = 0) {
        const double ratio = timing.median / floor.median;
        const bool ok = timing.median < 1000 && (mostRatio == 0 || ratio <= mostRatio);
        std::printf("%-12s %-18s %s | QTableWidget %10s  ratio %5.2f | 1000ms%s %s\n",
                    kind == ui::GridKind::Spread ? "spreadsheet" : "flexible", what, qPrintable(bench::TimingText(timing)),
                    qPrintable(bench::TimeText(floor.median)), ratio, mostRatio == 0 ? "" : ", 2x", ok ? "ok" : "SLOW");
        std::fflush(stdout);
    };
    for (ui::GridKind kind : {ui::GridKind::Spread, ui::GridKind::Flex}) {
        Timing drop;
        line(kind, "cell by cell", fillGrid(kind, rows, runs, texts, drop, false));
        std::printf("%-12s %-18s %s | (no target: within the fill above)\n", kind == ui::GridKind::Spread ? "spreadsheet" : "flexible",
                    "the last fill dropped", qPrintable(bench::TimingText(drop)));
        Timing listDrop;
        line(kind, "a list's fill", fillGrid(kind, rows, runs, texts, listDrop, true), 2.0);
        std::printf("%-12s %-18s %s | 10ms %s (before the next list's first screen)\n",
                    kind == ui::GridKind::Spread ? "spreadsheet" : "flexible", "the list dropped",
                    qPrintable(bench::TimingText(listDrop)), listDrop.median < 10 ? "ok" : "SLOW");
    }
    const SelectResult result = makeResult(rows, texts);
    for (ui::GridKind kind : {ui::GridKind::Spread, ui::GridKind::Flex})
        line(kind, "from a result", fillGridFromResult(kind, result, runs, texts), 2.0);
    // The heap as the client sets it up at start (its thresholds, its warm
    // memory), so that what is given back is what the client gives back.
    rt::StartHeapWarmUp();
    rt::WaitForHeapWarmUp();
    listMemory(memoryRows);
    return 0;
}
