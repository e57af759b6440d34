#pragma once

// The item information window's searches at their widest, for bench_desk
// (--only info, after its other lines):
//  - the MARC index search dialog's two index rows on the widest pair (the
//    title prefix most titles begin with and the author prefix most of them
//    share): 检索 to the statement's result with the hits' brief records,
//    first and warm, beside the rows joined alias by alias as the dialog
//    once sent them, bare; the backend run second sets SQLite's median against
//    PostgreSQL's (target: within 2x);
//  - the quick search of the widest title prefix with the window's own
//    progress settings: Enter to the progress window and its Cancel offered,
//    first and warm;
//  - the heap the window's search holds after the window has closed.

#include <QSqlDatabase>

void MeasureItemSearchWidest(int runs, bool sqlite, QSqlDatabase& database);
