#pragma once

// The grid helpers the windows share, and the worker's grid font they apply.

#include <QString>

namespace ui {
class Grid;
}

// The worker's grid font, from the per-user settings the main window loads.
extern QString gstrFontName;
extern QString gstrFontSize;  // points, as text
extern bool gblnFontBold;

// Gives a grid the worker's font: name, size, bold, in this order.
void LIB_SetGridFont(ui::Grid& grid);

// Turns a flexible grid into a one-line input box: one visible editable cell
// filling the control, no highlight, focus rectangle or scroll bars, and at
// most as many characters as an index term may have. A spreadsheet grid
// refuses the flexible grid's members with a run-time error.
void LIB_InitFlexGrid(ui::Grid& grid);
