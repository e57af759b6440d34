#pragma once

// What a grid column must give a text to show it whole, here and on the
// Windows the windows were measured on. The spreadsheet's widths in
// characters were taken there in its unit, one character of the system fixed
// font (8 pixels), and 宋体 drew a Latin character or a digit half an em wide
// and an ideograph a whole em.

#include <QFont>
#include <QString>

namespace ui {
class Grid;
}

namespace testsupport {

// The Windows pixels of one unit of a spreadsheet width in characters.
inline constexpr double kWindowsColumnUnitPixels = 8;

// The pixels a column of a grid in that font needs to show the text whole,
// by the grid's own measure (its automatic sizing: the text's advance, the
// cell's padding and its grid line).
int PixelsToShowWhole(const QFont& font, const QString& text);

// The width of the text in the Windows font of the same name and size, in
// pixels: half an em for each Latin character and digit, an em for each
// other character.
double WindowsTextPixels(const QFont& font, const QString& text);

// Whether the text showed whole on Windows in a spreadsheet column of that
// many characters of a grid in that font, with the cell's padding as here.
bool ShowedWholeOnWindows(const QFont& font, const QString& text, double characters);

// The column's width on the screen, in pixels.
int ColumnPixels(const ui::Grid& grid, int col);

// Whether the grid's row header, as wide as it stands now, shows the text
// whole: the text's advance in the header's font fits inside the margins
// its style draws a section's label within.
bool RowHeaderShowsWhole(const ui::Grid& grid, const QString& text);

}  // namespace testsupport
