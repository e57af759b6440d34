#pragma once

// The reader information window's look-ups on the million-copy library, for
// bench_desk (--only readers): Enter on a card barcode to the card shown,
// each of the five look-ups with one match, a name prefix listing about
// 1,000 readers, and a one-character prefix over the whole library for
// scale, each against the bare statements it sends.

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

void MeasureReaderWindow(int runs, bool sqlite, QSqlDatabase& database);

// The reader search window (bench_readersearch.cpp): a name prefix listing
// about 1,000 readers and text files of 1,000 and 10,000 card barcodes, from
// the click to the filled spread, and the whole library for scale.
// newProcess runs a new process of bench_desk that logs in and calls
// FirstReaderFileSearch with the arguments given; it answers what that printed.
void MeasureReaderSearch(int runs, bool sqlite, QSqlDatabase& database,
                         const std::function<QStringList(const QStringList&)>& newProcess);

// A new session's side of the above: the window opened in its file mode, the
// file (--file) searched twice; prints the first search's time, the next
// one's, the readers listed and the first opening of the dialogs (ms).
int FirstReaderFileSearch(const QStringList& arguments);

// The reader search window's first screen with no condition (the whole
// library), first in the session and warm (bench_readersearchscreen.cpp).
void MeasureReaderSearchFirstScreen(int runs, bool sqlite, QSqlDatabase& database);
