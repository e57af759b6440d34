#pragma once

// The memory of the log search's list (frmLogSearch) on a large log: a month
// of every worker listed, what a row of it holds (the heap in use, against
// a target of 500 bytes: the grid keeps a list's texts compactly), and what
// the process still holds once the window has closed and events have run
// (the heap in use and resident memory, each within 16 MB of before the
// window opened: the list's memory goes back to the system); then a year of
// every worker, no row limit, with the process's peak resident memory while
// it fills (each under 500 bytes a row) and what is left once it is dropped
// and once its window has closed. The heap as
// the client sets it up at start. bench_desk --only logs runs it after the
// log search.

#include <QSqlDatabase>

namespace benchlistmemory {

// The layer must be connected to the library the bare database reads.
void MeasureLogListMemory(QSqlDatabase& database);

}  // namespace benchlistmemory
