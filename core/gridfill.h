#pragma once

// The one fill of a grid from a query's result, for every list window: the
// result's rows become the grid's data rows, the columns a map names go into
// the grid columns it gives them, all inside one suspended redraw.
//
//     const GridColumnMap columns = {
//         {"cert_id", 1},
//         {"lend_date", 2, [](const Variant& v) { return v.toText().left(10); }},
//         {3, 5},  // the fourth field of the select list
//     };
//     gstrSQL = "SELECT cert_id, lend_date, ... FROM lend_lst WHERE ...";
//     if (LIB_DB_SelectToGrid(gstrSQL, spdLendList, columns) != 0) {
//         LIB_ErrorHandle();
//         return;
//     }
//
// The grid's columns, headers and formats are the window's: the fill only
// sizes the rows to the result (a spreadsheet's MaxRows, a flexible grid's
// Rows after its fixed rows) and writes the mapped cells; the rows that were
// there before are dropped with what they carried.

#include "core/selectresult.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ui {
class Grid;
}

// One result column and the grid column it fills.
struct GridColumn {
    // A cell's text from its value; without one, the value's own text (a
    // number in the runtime's form, NULL as "").
    using Formatter = std::function<QString(const Variant&)>;

    // By the field's name in the select list, in any case; of two fields of
    // one name (a join), the first.
    GridColumn(const QString& fieldName, int gridColumn, Formatter formatter = {})
        : field(fieldName), gridCol(gridColumn), format(std::move(formatter))
    {
    }
    GridColumn(const char* fieldName, int gridColumn, Formatter formatter = {})
        : GridColumn(QString::fromUtf8(fieldName), gridColumn, std::move(formatter))
    {
    }
    // By the field's position in the select list, from 0.
    GridColumn(int fieldPosition, int gridColumn, Formatter formatter = {})
        : fieldIndex(fieldPosition), gridCol(gridColumn), format(std::move(formatter))
    {
    }

    QString field;
    int fieldIndex = -1;
    int gridCol = 0;  // in the grid's own addressing
    Formatter format;
};
using GridColumnMap = std::vector<GridColumn>;

// Fills the grid's data rows from the result. 0, or -1 with kind 1003
// recorded when the map names a field the result lacks (ORA-00904, as the
// server reports an unknown column) or a column the grid lacks; the grid is
// then left as it was. A result that was never assigned is run-time error 13.
// Drawing is suspended once for the whole fill and switched back on after it,
// also when a formatter raises; a grid whose drawing the caller had
// suspended stays suspended.
qint16 LIB_FillGrid(ui::Grid& grid, const SelectResult& result, const GridColumnMap& columns);

// Runs the query (LIB_DB_Select) and fills the grid from its result. A failed
// query leaves the grid as it was and its failure recorded as LIB_DB_Select
// records it.
qint16 LIB_DB_SelectToGrid(const QString& sql, ui::Grid& grid, const GridColumnMap& columns);

// A grid's drawing off for a fill, and back as it was on every way out of
// the fill, unless the grid went with its window meanwhile.
class GridRedrawOff {
public:
    explicit GridRedrawOff(ui::Grid& grid);
    ~GridRedrawOff();
    GridRedrawOff(const GridRedrawOff&) = delete;
    GridRedrawOff& operator=(const GridRedrawOff&) = delete;

private:
    QPointer<ui::Grid> m_grid;
    bool m_was;
};
