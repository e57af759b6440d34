/*
 * Copies a tab's grid into the shared print hand-over array, then opens the list preview on it,
 * setting the preview's members before any of its controls is touched.
 */
#include "print/infoprint.h"

#include "core/config.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QLabel>

bool PrintInfoGrid(ui::Grid& grid, const QString& app, const QString& tabCaption)
{
    if (grid.Rows() <= 1)
        return false;
    grid.FinishEditing(true);
    // Rows - 1 and Cols - 1 are upper bounds, not counts: a grid of 5 rows and 4 columns gives an
    // array 0..4 by 0..3, and row 0 takes the grid's titles.
    glngPrintRows = grid.Rows() - 1;
    glngPrintCols = grid.Cols() - 1;
    gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
    for (qint32 row = 0; row <= glngPrintRows; ++row) {
        // Column 0 is skipped, so the array's key column stays Empty.
        for (qint32 col = 1; col <= glngPrintCols; ++col)
            gvarPrintData(row, col) = Variant(grid.TextMatrix(row, col));
    }
    // The members before any control: the first control access loads the
    // preview, and its load reads them.
    auto* preview = new frmFlexPrint;
    preview->m_iSimplePrint = 1;
    preview->m_strApp = app;
    const QString lines[] = {
        tabCaption + QStringLiteral("清单"),
        QString(),
        QString(),
        QStringLiteral("制表日期：") + LIB_GetEnv(1).toText(),
        QStringLiteral("制表人：") + LIB_GetEnv(4).toText(),
        QString(),
        QString(),
    };
    // Seven lines, indexes 0 to 6; lblInfo raises error 9 for an index the preview did not make.
    for (int line = 0; line < 7; ++line)
        preview->lblInfo(line)->setText(lines[line]);
    Screen.SetMousePointer(vbDefault);
    preview->ShowModal();
    return true;
}
