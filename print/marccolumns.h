#pragma once

// MARC columns of the print grid: a column that shows, for every data row,
// one subfield of the row's bibliographic record (the row data of a data row
// is the record number). The column names the subfield twice: for records in
// the Chinese format (CN) and for USMARC records (US); each row takes the
// name that fits its own record's type.
//
// Keys: in the print grid (row 1) "$", the CN name, ";", the US name, "."; in
// the column designer's settings grid the same without the "$".
//
// A fill reads the records of all its rows together (BM_ReadMarcRecords), a
// few statements for the whole column instead of one read per row; a row
// whose record cannot be read gets an empty cell.

#include "marc/marcrecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ui {
class Grid;
}

struct MarcColumnSpec {
    QString Cn;  // "200a", a control field "001", or empty
    QString Us;
};

// The two names of a print-grid key: CN between the first "$" and the next
// ";", US between the first ";" and the next ".".
MarcColumnSpec MarcSpecFromPrintKey(const QString& key);
// The two names of a settings key: CN before the first ";", US between the
// first ";" and the next ".".
MarcColumnSpec MarcSpecFromSetupKey(const QString& key);
// The print-grid key of a settings key: "$" in front.
QString MarcPrintKey(const QString& setupKey);

// The cell of one record: the US name for a record of type "U", "c" or "u",
// the CN name for any other; the subfield's first occurrence (a control field
// whole), blanks trimmed; "" for an empty or malformed name.
QString MarcColumnValue(const MarcRec& record, const MarcColumnSpec& spec);

// Reads the records of many numbers, one entry per number in that order.
using MarcRecordsReader = std::function<std::vector<MarcRec>(const QStringList&)>;
// The reader of the database: BM_ReadMarcRecords.
MarcRecordsReader DatabaseMarcReader();

// Fills column col of rows firstRow..lastRow from the rows' records (their
// row data), with drawing suspended.
void FillMarcColumn(ui::Grid& grid, int col, const MarcColumnSpec& spec, int firstRow, int lastRow,
                    const MarcRecordsReader& read = DatabaseMarcReader());
