#pragma once

// The reader information window's card and rights tabs on the million-copy
// library, for bench_desk (--only readers): a click on each tab for a reader
// with ten cards, against the bare statements it sends, and the click of a
// tab with no reader, which sends none.

#include <QSqlDatabase>

void MeasureReaderTabs(int runs, QSqlDatabase& database);
