#pragma once

// The item information window's quick search on the million-copy library,
// for bench_desk (--only info): a title prefix of about 1,000 titles listed
// with their brief records, and the two-character prefix most titles begin
// with: its first batch on the screen and the whole list behind the progress
// window, each against the bare statements it sends.

#include <QSqlDatabase>
#include <QStringList>

class frmBookInfo;

void MeasureItemWindow(int runs, bool sqlite, QSqlDatabase& database);

// The title prefix (four characters) of about 1,000 titles, and the
// two-character prefix most titles begin with: the prefix and its titles,
// empty where the library has none.
QStringList TitlePrefixOfAboutAThousand(QSqlDatabase& database);
QStringList WidestTitlePrefix(QSqlDatabase& database);

// The item window as the main window opens it, with the paths title, author
// and barcode; its progress settings are its own.
frmBookInfo* OpenItemWindow();
