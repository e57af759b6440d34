// The reader search window's first screen with no condition, the whole
// library, for bench_desk (--only readers): from the query to the result
// spread's first drawing with rows, first in the session (a window new to
// the session, no list before it) and warm (the search repeated over the
// list it left), target 100 ms; the whole list filled beside it, for scale.

#include "bench/firstrowsdrawn.h"
#include "bench/bench_readers.h"

#include "bench/benchsupport.h"
#include "bench/quietseam.h"
#include "core/libdb.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "readers/frmRedrSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <optional>

void MeasureReaderSearchFirstScreen(int runs, bool sqlite, QSqlDatabase& database)
{
    Q_UNUSED(sqlite);
    const QString readers = bench::BareRow(database, QStringLiteral("SELECT count(*) FROM reader")).value(0);
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    auto* window = new frmRedrSearch;
    window->show();
    QCoreApplication::processEvents();
    bench::FirstRowsDrawn drawn(*window->spdQueryResult);
    // Mode 0 with an empty condition grid: every reader.
    auto query = [&] {
        seam.boxes = 0;
        drawn.start();
        const double ms = bench::TimeOf([&] { window->cmdQuery_Click(); });
        if (seam.boxes != 0)
            qFatal("the reader search window showed a box: %s", qPrintable(seam.last));
        return std::pair(drawn.at().value_or(ms), ms);
    };
    std::printf("\n-- the reader search window with no condition (%s readers): the first screen from the query to the "
                "spread's first drawing with rows, first in the session and warm (the search repeated over its list), "
                "median of %d runs (ms)\n",
                qPrintable(readers), std::min(runs, 5));
    const auto [first, firstFilled] = query();
    const int listed = window->spdQueryResult->MaxRows();
    std::vector<double> screens;
    std::vector<double> filled;
    for (int i = 0; i < std::max(1, std::min(runs, 5)); ++i) {
        const auto [screen, whole] = query();
        screens.push_back(screen);
        filled.push_back(whole);
    }
    const bench::Timing warm = bench::Summarise(screens);
    std::printf("%-48s first %8.2f  warm %s | filled first %8.2f warm %8.2f (for scale) | 100 %s\n",
                qPrintable(QStringLiteral("no condition, first screen, %1 readers").arg(listed)), first,
                qPrintable(bench::TimingText(warm)), firstFilled, bench::Median(filled),
                std::max(first, warm.median) < 100 ? "ok" : "SLOW");
    std::fflush(stdout);
    LIB_UnloadForm(window);
}
