#pragma once

// The item information window's quick search on the million-copy library,
// for bench_desk (--only info): a title prefix of about 1,000 titles listed
// with their brief records, and the two-character prefix most titles begin
// with: its first batch on the screen and the whole list behind the progress
// window, each against the bare statements it sends.

#include <QSqlDatabase>

void MeasureItemWindow(int runs, bool sqlite, QSqlDatabase& database);
