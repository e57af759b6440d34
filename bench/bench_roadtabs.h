#pragma once

// The reader information window's reservation, consignment, violation and
// account tabs on the million-copy library, for bench_desk (--only readers):
// a click on each of the ten tabs for a reader with 200 rows in each, the
// reservations and requests standing in long queues, against the statements
// it sends through the bare driver.

#include <QSqlDatabase>

void MeasureReaderRoadTabs(int runs, QSqlDatabase& database);
