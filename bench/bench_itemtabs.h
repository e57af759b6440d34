#pragma once

// The item information window's tabs of the title summary, holdings,
// arrivals, loans, loan history and its backup, and the record's MARC text
// and card, on the million-copy library, for bench_desk (--only info): each
// tab for the title with the most copies, current loans, history rows or
// backup rows, from the tab's selection to the filled grid, against the
// tab's statements through the bare driver. The card's layout is read from
// the demo client folder's MarcInfo.ini.

#include <QSqlDatabase>

#include <QString>

void MeasureItemTabs(int runs, QSqlDatabase& database, const QString& clientFolder);
