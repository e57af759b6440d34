#pragma once

// The operation-log search on a large log (the demo library built with
// --log-rows), through the window's own routines and bare. Each search as
// the worker runs it in frmLogSearch: the time to the first screen (the
// list's first rows drawn) and to the list filled, against the same
// statement through the bare driver (its first 100 rows, and every row):
//   - the search the window opens with (the last day of the log, the busiest
//     worker of that day, circulation): filled under 100 ms;
//   - one month of that worker: first screen under 100 ms, filled under
//     500 ms;
//   - one month of every worker: first screen under 100 ms;
//   - a year of every worker read through, for scale (rows per second);
// and a click on a row of the month that names a copy and a reader: the
// detail pane filled under 20 ms, against its three statements bare.
// bench_desk --only logs runs it alone.

#include "bench/benchsupport.h"

#include <QSqlDatabase>

namespace benchlogs {

// The layer must be connected to the target; the bare database is the same.
void MeasureLogSearch(int runs, const bench::Target& target, QSqlDatabase& database);

// The log statistics (frmLogStat) on the same log, through the window and
// bare: the count the window opens with (the last day, the busiest worker,
// circulation) under 100 ms; a month of every worker under 300 ms, with the
// statement's plan; a year of every worker for scale. And the workload
// statistics (frmStatJob) of a year for one worker under 20 ms.
void MeasureLogStat(int runs, const bench::Target& target, QSqlDatabase& database);

// The first value of a statement's first row through the bare driver.
QString BareValue(QSqlDatabase& database, const QString& sql);

}  // namespace benchlogs
