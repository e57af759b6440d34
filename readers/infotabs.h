#pragma once

// The nineteen tabs of the reader information window, in their order on the
// tab strip: each with its key, its caption and the captions of its grid's
// columns 1 onward (column 0 carries the row count and no caption).

#include <QString>
#include <QStringList>

#include <vector>

struct ReaderInfoTab {
    const char16_t* key;
    const char16_t* caption;
    std::vector<const char16_t*> columns;
};

// Tab i of the strip is element i - 1.
const std::vector<ReaderInfoTab>& ReaderInfoTabs();

// The column captions of the tab with the key, compared exactly; none for a
// key no tab carries.
QStringList ReaderInfoTabColumns(const QString& key);

// The position on the strip of the tab the window shows after each reader
// load: "LendInfo".
inline constexpr int kLendInfoTab = 6;
