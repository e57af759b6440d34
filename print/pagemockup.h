#pragma once

// The pieces of the white page mock-up that both print previews stand on,
// the list preview (print/frmFlexPrint.h) and the slip preview
// (fines/frmPrtABF.h), through their base (print/printpreviewwindow.h): how
// a page larger than the window is scrolled, where the red line of the
// printable width stands, how a free text is typed onto the page and becomes
// a label there, and the page-number line their documents print. Each window
// lays its own controls out.
//
// Sizes and positions are in twips; the pieces convert them to the screen's
// pixels.

#include <QMarginsF>
#include <Qt>

class QColor;
class QFont;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QScrollBar;
class QWidget;

namespace ui {
class Grid;
class PrintPreview;
class PrinterDevice;
}  // namespace ui

namespace pagemockup {

// The controls every preview stands its page on: below the menu bar the
// client area (button-shadow grey), on it the white page frame1 (its colour
// set by the window's load), the hidden edit box txtAdd ("在这里插入文本"),
// the red dotted lineScope, the document view vpOrder drawing on the
// window's printer (hidden), and the scroll bars hsb and vsb. The window
// puts its own grid and labels on frame1.
struct PageControls {
    QWidget* client = nullptr;
    QFrame* frame1 = nullptr;
    QPlainTextEdit* txtAdd = nullptr;
    QFrame* lineScope = nullptr;
    ui::PrintPreview* vpOrder = nullptr;
    QScrollBar* hsb = nullptr;
    QScrollBar* vsb = nullptr;
};
// The controls made in the window, the page frame watched by the window's
// event filter, and so are the client area and the edit box.
PageControls BuildPageControls(QWidget& window, QMenuBar* menuBar, ui::PrinterDevice& printer);

// A text style (0 flat, 1 raised, 2 inset) on the grid: on the selection
// while it is highlighted, else on every normal and fixed cell.
void SetGridTextStyle(ui::Grid& grid, int style);

// The scroll bar of one direction for a page `frameExtent` long in a window
// `innerWidth` by `innerHeight`: when `allowed` and the page is longer than
// the window, the bar is placed along the window's bottom (horizontal) or
// right edge (vertical) over its whole length, its range set to
// 0..(page - window + bar), its steps to the bar's thickness and the window
// less the bar, its value to 0, and the page moved back to 0 on that axis;
// otherwise it is hidden. True when shown.
bool PlaceScrollBar(QScrollBar& bar, QWidget& page, int frameExtent, int innerWidth, int innerHeight, bool allowed);

// The red line at x (twips) on the page, from its top to its bottom.
void PlaceScopeLine(QFrame& line, const QFrame& page, double x);

// The edit box a double click on the page opens for a new free text: the
// text "在这里插入文本", 2000 by 255 twips at (x, y), in the font given,
// black, shown and focused.
void OpenTextBox(QPlainTextEdit& box, int x, int y, const QFont& font);
// A label takes what the edit box holds: font, text colour, place, size and
// text, and is shown.
void TakeTextBox(QLabel& label, const QPlainTextEdit& box);
// Enter has been handled: the box is hidden and its cursor put back to the
// start.
void CloseTextBox(QPlainTextEdit& box);

// The part of the page between the document margins, in the device's
// positions (from the top left of its printable area): where running text
// and the grid go.
struct PrintArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double bottom = 0;
};
PrintArea AreaOf(const ui::PrinterDevice& device, const QMarginsF& margins);

// The page-number line "第 n 页，共 m 页" of the page being finished, at the
// left margin and `drop` twips below the bottom margin (page height - bottom
// margin + drop), in the font and colour given; left-aligned at the margin
// or centred over the printable width.
void PrintPageNumberLine(ui::PrinterDevice& device, const QMarginsF& margins, double drop, const QFont& font,
                         const QColor& color, Qt::Alignment alignment);

}  // namespace pagemockup
