// Times a long list through the print preview as a list window sends it: the
// hand-over array filled, the preview loaded (the grid built and sized) and
// laid out on its page, the paginated document composed and its pages
// counted; then the document printed to the PDF stand-in. One line each:
// the median, 90th percentile and best run, and the pages per second of the
// median run. No target: the times are there to compare with the last run.
//
// bench_print [--rows N] [--runs N] [--pdf FILE]   (FILE keeps the printout)

#include "bench/timing.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Twelve data columns; column 0 of each row holds a number as well.
constexpr int kColumns = 12;

// Fills the global hand-over array and its row and column counts, which frmFlexPrint reads when it
// loads.
void handOver(int rows)
{
    const QStringList titles = {QStringLiteral("题名"),   QStringLiteral("著者"),   QStringLiteral("出版社"),
                                QStringLiteral("索书号"), QStringLiteral("册数"),   QStringLiteral("定价"),
                                QStringLiteral("读者"),   QStringLiteral("证号"),   QStringLiteral("申请日期"),
                                QStringLiteral("馆藏地"), QStringLiteral("状态"),   QStringLiteral("备注")};
    const QStringList books = {QStringLiteral("红楼梦"), QStringLiteral("中国古代文学史"),
                               QStringLiteral("计算机程序设计艺术"), QStringLiteral("图书馆学概论")};
    // The array is used from index 0 up to rows and up to kColumns: row 0 holds the headings and
    // column 0 the row numbers.
    gvarPrintData.ReDim(rows, kColumns);
    glngPrintRows = rows;
    glngPrintCols = kColumns;
    for (int j = 1; j <= kColumns; ++j)
        gvarPrintData(0, j) = titles.at(j - 1);
    for (int i = 1; i <= rows; ++i) {
        // Row numbers start at 100001, so every row's key has the same width.
        gvarPrintData(i, 0) = 100000 + i;
        // The title cycles through the four books by i % 4, with a volume of i % 37: i = 5 gives
        // the second book, volume 5.
        gvarPrintData(i, 1) = books.at(i % books.size()) + QStringLiteral("（第%1卷）").arg(i % 37);
        gvarPrintData(i, 2) = QStringLiteral("张晓明著");
        gvarPrintData(i, 3) = QStringLiteral("人民文学出版社");
        gvarPrintData(i, 4) = QStringLiteral("I242.4/%1").arg(i);
        gvarPrintData(i, 5) = QString::number(1 + i % 3);
        gvarPrintData(i, 6) = QStringLiteral("%1.00").arg(20 + i % 80);
        gvarPrintData(i, 7) = QStringLiteral("李华");
        gvarPrintData(i, 8) = QStringLiteral("R%1").arg(200000 + i);
        // The day is 1 + i % 28, padded to two digits: i = 30 gives 03.
        gvarPrintData(i, 9) = QStringLiteral("2026-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        gvarPrintData(i, 10) = QStringLiteral("总馆三楼");
        gvarPrintData(i, 11) = QStringLiteral("待取");
        gvarPrintData(i, 12) = QString();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenWithoutDisplay();
    QApplication app(argc, argv);
    ui::InstallFonts();
    const QStringList args = QApplication::arguments();
    // A value that is not a number turns into 0, which the check below rejects along with negative
    // counts.
    const int rows = bench::Option(args, QStringLiteral("--rows"), QStringLiteral("10000")).toInt();
    const int runs = bench::Option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    const QString kept = bench::Option(args, QStringLiteral("--pdf"));
    if (rows < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_print [--rows N] [--runs N] [--pdf FILE]\n");
        return 2;
    }
    QTemporaryDir folder;
    // Without --pdf, the printout goes into the temporary folder and is removed with it at exit.
    const QString pdf = kept.isEmpty() ? folder.filePath(QStringLiteral("list.pdf")) : kept;
    handOver(rows);

    std::printf("print preview of %d rows x %d columns (%d runs each; pages per second from the median)\n", rows,
                kColumns, runs);
    int pages = 0;
    frmFlexPrint* window = nullptr;
    // The window is shown and Form_Resize is called at once, so the grid's layout at 1280 by 900
    // falls inside the timed load.
    const auto open = [&] {
        window = new frmFlexPrint;
        window->m_iSimplePrint = 1;
        window->m_strApp = QStringLiteral("委托申请清单");
        window->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
        window->lblInfo(1)->setText(QStringLiteral("制表日期：2026-12-13"));
        window->lblInfo(2)->setText(QStringLiteral("制表人：张三"));
        window->PrintDevice().UsePdfStandIn(pdf);
        window->resize(1280, 900);
        window->show();
        window->Form_Resize();
    };
    // Posted deferred deletes are sent right away, so the closed window is destroyed within this
    // run rather than during a later timed one.
    const auto close = [&] {
        window->Unload();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = nullptr;
    };

    // Every run after the first also closes the window the previous run opened; the last run's
    // window stays open for the compose and print timings.
    const bench::Timing load = bench::Measure(runs, [&] {
        if (window)
            close();
        open();
    });
    std::printf("%-18s %s\n", "load and lay out", qPrintable(bench::TimingText(load)));
    // The compose runs reuse that last window; pages keeps the count from the last run.
    const bench::Timing compose = bench::Measure(runs, [&] {
        window->BuildPrintDoc();
        pages = window->DocPageCount();
    });
    // Pages per second come from the median: 250 pages in 500 ms give 500 pages/s.
    std::printf("%-18s %s  %5d pages  %8.1f pages/s\n", "compose and count", qPrintable(bench::TimingText(compose)), pages,
                pages / (compose.median / 1000.0));
    std::printf("%-18s median %10s (the two medians added)\n", "preview in all",
                qPrintable(bench::TimeText(load.median + compose.median)));

    // Each print run prints the same composed document again; the size reported is that of the
    // file after the last run.
    const bench::Timing print = bench::Measure(runs, [&] { window->menuPrint_Click(); });
    std::printf("%-18s %s  %5d pages  %8.1f pages/s  (%lld kB)\n", "print to PDF", qPrintable(bench::TimingText(print)), pages,
                pages / (print.median / 1000.0), static_cast<long long>(QFileInfo(pdf).size() / 1024));
    close();
    return 0;
}
