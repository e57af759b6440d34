#pragma once

// The reader information window's virtual card step on the million-copy
// library, for bench_desk (--only readers): Enter on a virtual card code in
// mode "1" to the card shown, with a local decoding service answering at
// once, and the decoded reader's card query against the bare statement.

#include <QSqlDatabase>

void MeasureVirtualCard(int runs, QSqlDatabase& database);
