/*
 * Loads a select's rows into a tab's grid, either replacing the rows below the header row or
 * appending after the last row. LIB_SelectTabResult runs gstrSQL into gvarResult, and fill copies
 * the cells from there, calling the caller's eachRow hook on each new row. The color helpers paint
 * one row from a given column to the last.
 */
#include "items/tabloader.h"

#include "core/gridfill.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "platform/ui/grid.h"

#include <algorithm>

namespace {

qsizetype fill(ui::Grid& grid, const TabRows& rows, bool append)
{
    if (!LIB_SelectTabResult(gvarResult))
        return -1;
    const SelectResult& result = gvarResult;
    const qsizetype count = result.RowCount();
    // With no rows, a load leaves only the header row, an append leaves the grid untouched, and
    // both return 0.
    if (count == 0) {
        if (!append)
            grid.SetRows(1);
        return 0;
    }
    const int fields = result.FieldCount();
    // Copies the fewest of the columns asked for, the result's fields and the grid's columns after
    // column 0.
    const int columns = std::min({rows.columns, fields, grid.Cols() - 1});
    GridRedrawOff redraw(grid);
    const int first = append ? grid.Rows() : 1;
    grid.SetRows(first + static_cast<int>(count));
    for (qsizetype r = 0; r < count; ++r) {
        const int row = first + static_cast<int>(r);
        if (rows.column0 == TabColumn0::RowNumber)
            grid.SetTextMatrix(row, 0, QString::number(row));
        for (int c = 0; c < columns; ++c)
            grid.SetTextMatrix(row, c + 1, result.cell(r + 2, c).toText());
        if (rows.eachRow)
            rows.eachRow(TabRow{grid, row, result, r});
    }
    // On append, the count in header cell (0,0) grows by the rows added: "10" plus 5 gives "15",
    // and unreadable text counts as 0.
    if (append) {
        bool ok = false;
        const qsizetype shown = grid.TextMatrix(0, 0).trimmed().toLongLong(&ok);
        grid.SetTextMatrix(0, 0, QString::number((ok ? shown : 0) + count));
    }
    return count;
}

}  // namespace

bool LIB_SelectTabResult(SelectResult& result)
{
    gintRet = LIB_DB_Select(gstrSQL, result, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return false;
    }
    return true;
}

qsizetype LIB_LoadTabRows(ui::Grid& grid, const TabRows& rows)
{
    return fill(grid, rows, false);
}

qsizetype LIB_AppendTabRows(ui::Grid& grid, const TabRows& rows)
{
    return fill(grid, rows, true);
}

void LIB_SetTabRowForeColor(ui::Grid& grid, int row, int first, qint32 fore)
{
    grid.SetCellForeColor(row, first, row, grid.Cols() - 1, fore);
}

void LIB_SetTabRowBackColor(ui::Grid& grid, int row, int first, qint32 back)
{
    grid.SetCellBackColor(row, first, row, grid.Cols() - 1, back);
}

void LIB_SetTabRowColors(ui::Grid& grid, int row, int first, qint32 fore, qint32 back)
{
    LIB_SetTabRowForeColor(grid, row, first, fore);
    LIB_SetTabRowBackColor(grid, row, first, back);
}
