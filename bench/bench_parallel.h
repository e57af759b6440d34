#pragma once

// The study behind the PostgreSQL session's max_parallel_workers_per_gather
// of 0, and behind the log statistics' count with the server's workers
// (db::ParallelPlans): each of the desk's lists through the layer with the setting at 0 and
// at the server's default, in turn run by run, idle and under the load of
// other workstations (bench/backgroundload.h); the median of each, and
// whether the statement's plan at the server's default gathers parallel
// workers at all (a list whose plan has none is planned alike either way).
// No target: the lines are there to re-check the choice. bench_desk --only
// parallel runs it alone.

#include "bench/benchsupport.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

namespace benchparallel {

struct List {
    QString name;
    std::function<void()> run;  // the list once, through the layer
    QString sql;                // its statement, for the plan; empty for a window's several
};

// The operation log's searches and statistics as the log windows send them:
// the last day of the busiest circulation worker, a month of that worker and
// of every worker, and the statistics of a month and of a year. None when the
// library has no log.
std::vector<List> LogLists(QSqlDatabase& database);

// The item window's quick search of a prefix of about 1,000 titles and of the
// widest two characters; the reader search window's commonest first
// character of a name and its search with no condition.
std::vector<List> ReaderAndItemLists(QSqlDatabase& database);

// The layer must be connected to the target's PostgreSQL server.
void MeasureParallelPlans(int runs, const bench::Target& target, QSqlDatabase& database, const std::vector<List>& lists);

}  // namespace benchparallel
