#pragma once

// What the reservation, consignment, violation and account tabs of the
// reader information window share in writing their rows: the colours, a
// row's colour over its data columns, a field of a result row, and a stored
// code matched by value against a table of texts.

#include "core/selectresult.h"
#include "platform/ui/grid.h"

#include <QString>

#include <initializer_list>

namespace readertabs {

// The tabs' colour numbers: red text for a row that still needs attention,
// dark blue for one dealt with; light blue and cream backgrounds by state.
inline constexpr qint32 kRed = 255;
inline constexpr qint32 kBlack = 0;
inline constexpr qint32 kDarkBlue = 8388608;     // RGB (0, 0, 128)
inline constexpr qint32 kLightBlue = 15780518;   // RGB (166, 202, 240)
inline constexpr qint32 kCream = 15793151;       // RGB (255, 251, 240)

// Field of data row (from 0) of a result, as its text.
inline QString Field(const SelectResult& result, qsizetype row, int field)
{
    return result(row + 2, field).toText();
}

// A grid row's text colour or background over columns 1 to the last; column
// 0 keeps the grid's own.
inline void PaintRowText(ui::Grid& grid, int row, qint32 colour)
{
    grid.SetCellForeColor(row, 1, row, grid.Cols() - 1, colour);
}
inline void PaintRowBack(ui::Grid& grid, int row, qint32 colour)
{
    grid.SetCellBackColor(row, 1, row, grid.Cols() - 1, colour);
}

// The text of a stored code in a table of texts for the codes 0, 1, 2 ...
// (and, in `letters`, the codes the table goes on with after 9: A, B ...).
// Matched by value: a number, or a text that is a number, matches its whole
// value ("5", 5 and "5.0" alike); a letter code matches as text. Anything
// else (empty, another text, a number off the table) gives "".
QString CodeText(const Variant& code, std::initializer_list<const char16_t*> texts);
// The code's place in such a table (A as 10, B as 11 ...), or -1.
int CodeIndex(const Variant& code);

}  // namespace readertabs
