#pragma once

// A bibliographic record as the cataloguing module stores it (ISO 2709,
// CNMARC or USMARC), loaded by number, and the process-wide scan cursors.

#include "core/selectresult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

inline constexpr char16_t kFieldTerminator = 30;
inline constexpr char16_t kRecordTerminator = 29;
inline constexpr char16_t kSubfieldDelimiter = 31;

struct MarcDirEntry {
    QString Tag;       // 3 characters
    qint32 Start = 0;  // bytes from the base address
    qint32 Length = 0; // bytes, field terminator included
};

struct MarcRec {
    QString MarcRecNo;
    QString MarcType;     // "C", "U", "c", "u"
    QString DocTypeCode;
    QString LangCode;
    QString CountryCode;
    QString MarcUseFlag;
    QString CataOper;
    QString CataDate;
    QString Leader;       // 24 characters, record length recomputed
    qint16 FieldCount = 0;
    std::vector<MarcDirEntry> Directory;  // FieldCount + 1 entries, the last empty
    // The data part after the base address, record terminator included, as
    // bytes of the workstation's code page: positions in the directory count
    // these bytes whichever way the database stores the text.
    QByteArray Data;
    QString CreateOper;
    QString CreateDate;
    QString OpacFlag;
    QString CatalogLevel;
};

// Where the next field and subfield scans start; shared by every window.
extern qint16 gintFieldCursor;
extern qint16 gintCharCursor;
extern MarcRec gMarcRec;

// Loads and parses one record; never raises or reports: any failure gives an
// empty record (with the number set when the failure came late).
MarcRec BM_ReadMarcRecord(const QString& marcRecNo);

// The records of many numbers read together, for a list that shows a line per
// record: one entry per number given, in that order, each the record
// BM_ReadMarcRecord gives for it. A few statements for the whole list instead
// of one or two per record; when one of them fails, the records are read one
// by one, so a failure costs time and never changes a record.
std::vector<MarcRec> BM_ReadMarcRecords(const QStringList& marcRecNos);
// The same for the record numbers in one column of a query's rows: entry i
// is the record of data row i.
std::vector<MarcRec> BM_ReadMarcRecords(const SelectResult& rows, int column);

// The leader, directory and data of a record given as its code-page bytes
// (terminator and line breaks as they are); an empty record when the leader
// cannot be read. The header fields stay empty.
MarcRec BM_ParseMarcBytes(const QByteArray& bytes);

// Field cursor 0, character cursor 1: the start of every scan.
void BM_ResetMarcCursor();

// The text of a field: its bytes from Start for Length - 1 (the terminator
// excluded), converted from the code page. Empty when the directory entry
// points outside the data: a stored directory is never trusted.
QString BM_FieldText(const MarcRec& record, int index);
