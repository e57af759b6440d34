#pragma once

// The print hand-over: the process-wide array through which every list
// window passes its list to the print preview (frmFlexPrint), and the two
// counts that go with it. The caller dimensions the array 0..R by 0..C, sets
// glngPrintRows = R and glngPrintCols = C, writes the column titles into
// row 0 (columns 1..C), the row keys into column 0 (rows 1..R; the MARC record
// number of the row's title when the preview may add MARC columns) and the
// cell texts into the rest, and only then touches the preview window. The
// array keeps its content after the preview closes; the next caller
// dimensions it again.

#include "platform/runtime/variant.h"

#include <QtGlobal>

#include <vector>

// A two-dimensional array of variants with lower bounds 0, as the runtime's
// ReDim made it. Reading or writing outside the bounds raises run-time
// error 9, as the runtime did.
class PrintDataArray {
public:
    // ReDim: every element Empty, upper bounds rows and cols (both included).
    // A negative bound leaves the array with no element on that side.
    void ReDim(qint32 rows, qint32 cols);
    // Erase: no elements at all.
    void Erase();

    // The upper bounds; -1 while the array is not dimensioned.
    qint32 UBoundRows() const { return m_rows - 1; }
    qint32 UBoundCols() const { return m_cols - 1; }

    Variant& operator()(qint32 row, qint32 col);
    const Variant& operator()(qint32 row, qint32 col) const;

private:
    qsizetype index(qint32 row, qint32 col) const;

    qint32 m_rows = 0;  // element counts, not bounds
    qint32 m_cols = 0;
    std::vector<Variant> m_cells;
};

extern PrintDataArray gvarPrintData;
// R, the number of data rows, and C, the number of data columns.
extern qint32 glngPrintRows;
extern qint32 glngPrintCols;
