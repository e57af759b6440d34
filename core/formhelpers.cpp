#include "core/formhelpers.h"

#include "core/unicodemarc.h"
#include "platform/runtime/variant.h"
#include "platform/ui/grid.h"

QString gstrFontName;
QString gstrFontSize;
bool gblnFontBold = false;

void LIB_SetGridFont(ui::Grid& grid)
{
    grid.SetFontName(gstrFontName);
    // The size is text in the settings; the runtime converts it (error 13
    // for a text that is no number, which reaches the caller's handler).
    grid.SetFontSize(Variant(gstrFontSize).toDouble());
    grid.SetFontBold(gblnFontBold);
}

void LIB_InitFlexGrid(ui::Grid& grid)
{
    LIB_SetGridFont(grid);
    grid.SetEditable(ui::flexEDKbdMouse);
    grid.SetAutoResize(false);
    grid.SetCols(2);
    grid.SetRows(2);
    grid.SetColHidden(0, true);
    grid.SetRowHidden(0, true);
    grid.SetExtendLastCol(true);
    grid.SetRowHeight(1, grid.Height());
    grid.SetColAlignment(1, ui::flexAlignLeftTop);
    grid.SetHighLight(ui::flexHighlightNever);
    grid.SetFocusRect(ui::flexFocusNone);
    grid.SetScrollBars(ui::flexScrollBarNone);
    // Search terms are limited in bytes of the code page, as the index is.
    grid.SetEditMaxBytes(gintIdxTermBytes);
}
