/*
 * Measures the memory the log search's list holds: a month of every worker searched twice, then a
 * year with no row limit and the peak resident memory. Each measurement settles events, gives free
 * memory back, takes a baseline, opens frmLogSearch, sets a date range ending on the log's last
 * day and searches. It then compares the heap in use and resident memory against the baseline
 * while the list is shown, after the list is dropped (year only) and after the window closes.
 * settle has to run before each reading, because a closed window's rows are freed only through
 * deferred deletion and the events that follow it.
 */
#include "bench/bench_listmemory.h"

#include "bench/heldmemory.h"
#include "bench/benchlogs.h"
#include "bench/quietseam.h"
#include "bench/timing.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "logstat/frmLogSearch.h"
#include "logstat/logfilterpanel.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"
#include "platform/ui/messageseam.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace benchlistmemory {

namespace {

// Compared strictly, so a row at exactly 500 bytes is OVER.
constexpr qint64 kMostBytesARow = 500;
// 16 << 20 is 16,777,216 bytes; the printed lines show it as 16 through >> 20.
constexpr qint64 kMostKeptBytes = qint64{16} << 20;

// Events run until the windows closed are gone and the lists dropped freed:
// a closed window's list is dropped only as the window goes, so its rows
// await their free after that.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Capped at 1000 turns so that rows which never report dropped cannot hang the benchmark.
    for (int turn = 0; turn < 1000 && ui::GridRowTexts::rowsAwaitingDrop() > 0; ++turn)
        QCoreApplication::processEvents();
    // A second pass deletes the objects whose deletion was posted while the events above ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The process's peak resident memory (VmHWM), in bytes.
qint64 PeakResident()
{
    // Linux-only; returns 0 when the field or the file is missing.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            qint64 kilobytes = 0;
            status >> kilobytes;
            // VmHWM is given in kB: 204800 kB gives 209,715,200 bytes.
            return kilobytes * 1024;
        }
    }
    return 0;
}

// Starts the peak resident memory again from what the process holds now;
// false where the system keeps the peak since the start.
bool RestartPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    // On Linux, writing 5 to clear_refs resets the peak resident size; the stream's state after
    // the flush tells whether the write succeeded.
    clear << "5" << std::flush;
    return static_cast<bool>(clear);
}

// A year of every worker listed, read through with no row limit: what a row
// holds while listed, the process's peak on the way (the batches' growth of
// the table included), and what is left once the list is dropped and once
// the window has closed.
void MeasureYearList(const QDate& last, const bench::QuietSeam& seam)
{
    settle();
    // Free memory is given back before the baseline, so memory freed by earlier steps but still
    // kept by the process does not count against this list.
    rt::GiveBackFreeMemory();
    const bench::Held before = bench::HeldNow();
    const bool peakRestarted = RestartPeakResident();

    auto* window = new frmLogSearch;
    window->SetStatisticsHead(QString());
    window->show();
    QCoreApplication::processEvents();
    logstat::LogFilterPanel& panel = *window->fraCondition;
    panel.DTPicker1[0]->setDate(last.addDays(-365));
    panel.DTPicker1[1]->setDate(last);
    const double ms = bench::TimeOf([&] { window->SearchLog(); });
    if (seam.boxes != 0)
        qFatal("the log search failed: %s", qPrintable(seam.last));
    const int rows = window->spdLog->MaxRows();
    const bench::Held listed = bench::HeldNow();
    const qint64 peak = PeakResident();
    // Zero rows drops the list while the window stays open, giving the "dropped" reading.
    window->spdLog->SetMaxRows(0);
    settle();
    const bench::Held dropped = bench::HeldNow();
    LIB_UnloadForm(window);
    settle();
    const bench::Held closed = bench::HeldNow();

    // For example, 60 MB of heap growth over 150,000 rows is about 419 bytes a row, which is "ok".
    const qint64 aRow = rows > 0 ? (listed.heap - before.heap) / rows : 0;
    // The peak is set against the baseline's resident memory; when the restart failed, it may be a
    // peak from earlier, and the line says "since the start".
    const qint64 peakARow = rows > 0 ? (peak - before.resident) / rows : 0;
    std::printf("%-36s %8d | a row held: heap %lld bytes, resident %lld bytes; filled in %s | %lld %s\n", "a year, every worker", rows,
                static_cast<long long>(aRow), static_cast<long long>(rows > 0 ? (listed.resident - before.resident) / rows : 0),
                qPrintable(bench::TimeText(ms)), static_cast<long long>(kMostBytesARow), aRow < kMostBytesARow ? "ok" : "OVER");
    std::printf("%-36s %8s | peak resident %.1f MB%s (before %.1f, listed %.1f): %lld bytes a row over before | %lld %s\n",
                "its peak while filled", "", bench::Megabytes(peak), peakRestarted ? "" : " (since the start)",
                bench::Megabytes(before.resident), bench::Megabytes(listed.resident), static_cast<long long>(peakARow),
                static_cast<long long>(kMostBytesARow), peakARow < kMostBytesARow ? "ok" : "OVER");
    std::printf("%-36s %8s | heap in use %.1f MB, resident %.1f MB (before %.1f)\n", "its list dropped", "",
                bench::Megabytes(dropped.heap), bench::Megabytes(dropped.resident), bench::Megabytes(before.resident));
    // The heap in use and the resident memory must each stay within 16 MB of the baseline.
    const bool kept = closed.heap - before.heap < kMostKeptBytes && closed.resident - before.resident < kMostKeptBytes;
    std::printf("%-36s %8s | heap in use %.1f MB (before %.1f), resident %.1f MB (before %.1f) | %lld MB %s\n",
                "its window closed", "", bench::Megabytes(closed.heap), bench::Megabytes(before.heap),
                bench::Megabytes(closed.resident), bench::Megabytes(before.resident),
                static_cast<long long>(kMostKeptBytes >> 20), kept ? "ok" : "OVER");
    std::fflush(stdout);
}

}  // namespace

void MeasureLogListMemory(QSqlDatabase& database)
{
    // An empty value means log_detl has no rows.
    const QString lastDay = benchlogs::BareValue(database, QStringLiteral("SELECT max(log_date) FROM log_detl"));
    std::printf("\n-- the log search's memory: a month of every worker listed, a row held (heap in use, target %lld bytes); "
                "after the window closed, the heap in use and resident memory against before it opened (each within %lld MB)\n",
                static_cast<long long>(kMostBytesARow), static_cast<long long>(kMostKeptBytes >> 20));
    if (lastDay.isEmpty()) {
        std::printf("   the library has no operation log (build it with --log-rows)\n");
        return;
    }
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    // Waited for before the baseline, so the warm-up's own allocations are inside it and not
    // counted against the list.
    rt::StartHeapWarmUp();
    rt::WaitForHeapWarmUp();
    settle();
    rt::GiveBackFreeMemory();
    const bench::Held before = bench::HeldNow();

    auto* window = new frmLogSearch;
    window->SetStatisticsHead(QString());
    window->show();
    QCoreApplication::processEvents();
    const QDate last = QDate::fromString(lastDay, Qt::ISODate);
    logstat::LogFilterPanel& panel = *window->fraCondition;
    panel.DTPicker1[0]->setDate(last.addDays(-30));
    panel.DTPicker1[1]->setDate(last);
    window->SearchLog();
    if (seam.boxes != 0)
        qFatal("the log search failed: %s", qPrintable(seam.last));
    // Searched again, as a worker does: the first list is dropped behind the
    // second one's first screen.
    window->SearchLog();
    // Settled so that the first list, dropped behind the second search, is freed before the
    // reading.
    settle();
    const int rows = window->spdLog->MaxRows();
    const bench::Held listed = bench::HeldNow();
    LIB_UnloadForm(window);
    settle();
    const bench::Held closed = bench::HeldNow();

    const qint64 aRow = rows > 0 ? (listed.heap - before.heap) / rows : 0;
    const bool kept = closed.heap - before.heap < kMostKeptBytes && closed.resident - before.resident < kMostKeptBytes;
    std::printf("%-36s %8d | a row held: heap %lld bytes, resident %lld bytes | %lld %s\n", "a month, every worker", rows,
                static_cast<long long>(aRow),
                static_cast<long long>(rows > 0 ? (listed.resident - before.resident) / rows : 0),
                static_cast<long long>(kMostBytesARow), aRow < kMostBytesARow ? "ok" : "OVER");
    std::printf("%-36s %8s | heap in use %.1f MB (before %.1f, listed %.1f), resident %.1f MB (before %.1f, listed %.1f) "
                "| %lld MB %s\n",
                "its window closed", "", bench::Megabytes(closed.heap), bench::Megabytes(before.heap), bench::Megabytes(listed.heap),
                bench::Megabytes(closed.resident), bench::Megabytes(before.resident), bench::Megabytes(listed.resident),
                static_cast<long long>(kMostKeptBytes >> 20), kept ? "ok" : "OVER");
    std::fflush(stdout);
    // The year runs last and takes its own baseline after this window has gone.
    MeasureYearList(last, seam);
}

}  // namespace benchlistmemory
