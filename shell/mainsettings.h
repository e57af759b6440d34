#pragma once

// The worker's per-user switches that the main window reads once, at its
// load, from the settings store under the program's title, and the campus of
// the workstation's location. The grid font (gstrFontName, gstrFontSize,
// gblnFontBold) is read at the same time; it lives with the grid helpers.
// The options dialog writes FineLend, FineReturn, ReturnClear and Sdsd and
// sets the matching global at once, so nothing is read again.

#include "core/selectresult.h"

#include <QString>

// "Settings"/"StyleID": the id of the interface theme; saved at unload.
extern QString gstrStyleID;
// "Settings"/"ShowLend": kept for the settings file; nothing uses it.
extern qint16 gintShowLend;
// "Settings"/"FineLend": 1 lets the consignment desk handle fines when lending.
extern qint16 gintFineLend;
// "Settings"/"FineReturn": other than 0 lets the desk handle fines when taking back.
extern qint16 gintFineReturn;
// "Settings"/"ReturnClear": 1 clears the desk's return screen when the reader changes.
extern qint16 gintReturnClear;
// "Settings"/"BM_SUBID_REP": the character code the item window shows for
// the MARC subfield delimiter.
extern qint16 gintSubfieldChar;
// "Option"/"Sdsd": the text as stored; its leading number 1 cuts the check
// digit from scanned barcodes.
extern QString gstrSdsd;

// The switches as the desks read them, the one place that says which value
// means on; the options window shows them by the same reading. A file written
// by hand may hold any value, so these are not "the value is 1" for all four.
// gintFineLend is 1.
bool FineHandledAtLend();
// gintFineReturn is other than 0.
bool FineHandledAtReturn();
// gintReturnClear is 1.
bool ReturnListClearedForNextReader();
// gstrSdsd's leading number (Val) is 1, so "1x" is on and "1.4" off.
bool CheckDigitCut();

// The campus code of the workstation's location (one column,
// location_property), read once at the main window's load; the allocation
// and return windows compare it with the campus of other locations.
extern SelectResult gvarLocationProperty;

// Reads gvarLocationProperty for the workstation's location (LIB_GetEnv 3).
// 0, or -1 with the failure recorded (not yet reported) and the campus as it was.
qint16 LoadLocationProperty();

// A per-user setting of this program read as its type. A stored value that
// does not convert (a non-number under a numeric key, a number beyond 16
// bits, a Boolean that is neither a number nor True or False) reads as the
// default, as a missing one does.
QString ReadTextSetting(const QString& section, const QString& key, const QString& defaultValue);
qint16 ReadIntegerSetting(const QString& section, const QString& key, qint16 defaultValue);
bool ReadBooleanSetting(const QString& section, const QString& key, bool defaultValue);

// The maker's pages, per user under "Settings", so that a library can point
// them at a mirror: the setting's address, else (missing or blank) the
// default. "HomePage" is the maker's home page, which the main window's
// 澜汐主页 and the add-in manager's 获取更多的插件 open.
QString MakerPage(const char* key, const char* defaultAddress);
QString MakerHomePage();
