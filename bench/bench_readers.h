#pragma once

// The reader information window's look-ups on the million-copy library, for
// bench_desk (--only readers): Enter on a card barcode to the card shown,
// each of the five look-ups with one match, a name prefix listing about
// 1,000 readers, and a one-character prefix over the whole library for
// scale, each against the bare statements it sends.

#include <QSqlDatabase>

void MeasureReaderWindow(int runs, bool sqlite, QSqlDatabase& database);
