#pragma once

// The item information window's record tabs and its MARC index search dialog
// on the million-copy library, for bench_desk (--only info, after the quick search): each of the
// consignment, reservation, fine, loss, violation, processing and transfer
// tabs for the title with the most rows of its table, first and warm,
// against its bare statement; the dialog's search with two index rows on
// common terms and with an index row and a barcode row, to the statement's
// result with the hits' brief records; and a many-hit search listed through
// the batched feed, its first screen behind the progress window.

#include <QSqlDatabase>

void MeasureItemRecordTabs(int runs, QSqlDatabase& database);
void MeasureMarcNoSeek(int runs, QSqlDatabase& database);
