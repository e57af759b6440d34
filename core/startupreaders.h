#pragma once

// The start-up readers of field captions, list layouts, search paths and
// value lists, and the process-wide lists they fill.

#include "core/selectresult.h"

#include <QString>

#include <vector>

// Captions of the reader fields (section "读者", R000..R033; 34..39 empty)
// and of the card fields (section "读者证件", R000..R007) of LT\LT_reader.ini.
extern QString gstrRedrCaption[40];
extern QString gstrRedrCertCaption[32];

// One extra column of the desk's lending grid: caption, width, and the MARC
// display element that fills it.
struct LendColumn {
    QString Caption;
    qint16 Width = 0;
    QString Element;
};
extern LendColumn gLendColumns[11];
extern qint16 gintLendColumnCount;

// Section "INDEX FIELD" of LT_book.ini: caption before the ":", code after it.
struct IndexField {
    QString Code;
    QString Name;
};
extern IndexField gIndexFields[11];
extern qint16 gintIndexFieldCount;
extern qint16 gintReadingType;

// One search path of the search windows: the index-group code (or 91, 92, 93
// for call number, property number and barcode), its caption and the third
// field of its entry.
struct SearchPath {
    QString Code;
    QString Name;
    qint16 Number = 0;
};
extern std::vector<SearchPath> gSearchPath;
extern qint16 gintSearchPathCount;

// The value lists of tmp_itemlist item types 11 to 15 (column itemcontent).
extern SelectResult gvarItemList11;
extern SelectResult gvarItemList12;
extern SelectResult gvarItemList13;
extern SelectResult gvarItemList14;
extern SelectResult gvarItemList15;

// Reads the reader and card captions; a missing key leaves its caption as it
// was (a gap does not stop the reading). 0, or -1 after a failure.
qint16 LoadReaderIniCaptions();

// Reads the lending-grid columns, the index fields and the reading type of
// LT_book.ini and the search paths of BM_MarcIDX.ini; each list stops at its
// first missing key. A malformed line is skipped and written to the daily
// log, and the rest is read; the result is then -1, otherwise 0.
qint16 LoadBookIniSettings();

// Loads the five value lists; with limitFlag 1 each holds at most 999 rows.
// A failed select is reported and stops the load (-1).
qint16 LoadItemLists(qint16& limitFlag);
