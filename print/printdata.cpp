/*
 * Defines the process-wide print hand-over array and its two counts. The array is one flat vector
 * laid out row by row, and every access is checked against its bounds.
 */
#include "print/printdata.h"

#include "platform/runtime/runtimeerror.h"

PrintDataArray gvarPrintData;
qint32 glngPrintRows = 0;
qint32 glngPrintCols = 0;

void PrintDataArray::ReDim(qint32 rows, qint32 cols)
{
    // Bounds become counts: ReDim(3, 2) makes 4 rows by 3 columns, 12 Empty elements, while
    // ReDim(-1, 2) makes none.
    const qint32 rowCount = rows < 0 ? 0 : rows + 1;
    const qint32 colCount = cols < 0 ? 0 : cols + 1;
    std::vector<Variant> cells(static_cast<size_t>(rowCount) * static_cast<size_t>(colCount));
    // The new vector is swapped in, and the old contents leave with the temporary.
    m_cells.swap(cells);
    m_rows = rowCount;
    m_cols = colCount;
}

void PrintDataArray::Erase()
{
    m_cells.clear();
    m_rows = 0;
    m_cols = 0;
}

qsizetype PrintDataArray::index(qint32 row, qint32 col) const
{
    // Both indexes are checked on every access, and error 9 is raised instead of reading outside
    // the vector.
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    // The layout is row-major, so in a 4 by 3 array element (2, 1) sits at 2 * 3 + 1 = 7.
    return static_cast<qsizetype>(row) * m_cols + col;
}

Variant& PrintDataArray::operator()(qint32 row, qint32 col)
{
    return m_cells[static_cast<size_t>(index(row, col))];
}

const Variant& PrintDataArray::operator()(qint32 row, qint32 col) const
{
    return m_cells[static_cast<size_t>(index(row, col))];
}
