#include "core/gridfill.h"

#include "core/libdb.h"
#include "platform/db/dberror.h"
#include "platform/ui/grid.h"

namespace {

// A map that does not fit the result or the grid is the calling window's
// fault, found before the grid is touched and reported the way a failed
// select is, so the window's usual "-1 then LIB_ErrorHandle" shows and logs it.
qint16 recordMapFailure(qint32 oraNumber, const QString& description)
{
    LastError.gintErrKind = ERR_KIND_SELECT;
    LastError.glngOraErr = oraNumber;
    LastError.gstrErrDesc = description;
    LastError.gstrErrProc = QStringLiteral("LIB_FillGrid");
    return -1;
}

}  // namespace

GridRedrawOff::GridRedrawOff(ui::Grid& grid) : m_grid(&grid), m_was(grid.Redraw())
{
    grid.SetRedraw(false);
}

GridRedrawOff::~GridRedrawOff()
{
    if (m_grid)
        m_grid->SetRedraw(m_was);
}

qint16 LIB_FillGrid(ui::Grid& grid, const SelectResult& result, const GridColumnMap& columns)
{
    const int fields = result.FieldCount();  // error 13 for a result never assigned
    std::vector<int> sources;
    sources.reserve(columns.size());
    for (const GridColumn& column : columns) {
        int source = column.fieldIndex;
        if (column.fieldIndex < 0) {
            for (int f = 0; f < fields && source < 0; ++f) {
                if (result.cell(0, f).toText().compare(column.field, Qt::CaseInsensitive) == 0)
                    source = f;
            }
            if (source < 0) {
                return recordMapFailure(
                    db::ora::InvalidIdentifier,
                    QStringLiteral("ORA-00904: \"%1\": invalid identifier (no such field in the result)").arg(column.field.toUpper()));
            }
        } else if (source >= fields) {
            return recordMapFailure(db::ora::InvalidIdentifier,
                                    QStringLiteral("ORA-00904: field %1 of a result of %2 fields").arg(source).arg(fields));
        }
        // Cols() reads on both kinds: a spreadsheet's row header column 0 and its
        // data columns 1..MaxCols, a flexible grid's columns 0..Cols-1.
        if (column.gridCol < 0 || column.gridCol >= grid.Cols())
            return recordMapFailure(-1, QStringLiteral("grid column %1 is outside the grid %2 of %3 columns")
                                            .arg(column.gridCol)
                                            .arg(grid.objectName())
                                            .arg(grid.Cols()));
        sources.push_back(source);
    }

    const qsizetype rows = result.RowCount();
    GridRedrawOff suspended(grid);
    const ui::Grid::ListFill fill(&grid);
    // Drop the old rows first so that nothing they carried (texts, colours,
    // cell types, row data) is left on the new ones.
    if (grid.Kind() == ui::GridKind::Spread) {
        grid.SetMaxRows(0);
        grid.SetMaxRows(static_cast<int>(rows));
    } else {
        const int fixed = grid.FixedRows();
        grid.SetRows(fixed);
        grid.SetRows(fixed + static_cast<int>(rows));
    }
    const int firstRow = grid.FirstDataRow();
    for (qsizetype r = 0; r < rows; ++r) {
        const int gridRow = firstRow + static_cast<int>(r);
        for (size_t c = 0; c < columns.size(); ++c) {
            const Variant& value = result.cell(r + 2, sources[c]);
            const GridColumn& column = columns[c];
            grid.SetTextMatrix(gridRow, column.gridCol, column.format ? column.format(value) : value.toText());
        }
    }
    return 0;
}

qint16 LIB_DB_SelectToGrid(const QString& sql, ui::Grid& grid, const GridColumnMap& columns)
{
    SelectResult result;
    if (LIB_DB_Select(sql, result, 0) != 0)
        return -1;
    return LIB_FillGrid(grid, result, columns);
}
