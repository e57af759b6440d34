#pragma once

// The controls the main window's child windows (the desks, the managers and
// the information windows: the desk windows, whence the namespace) and their
// dialogs are built from, made the one way every such window makes them:
// read-only list grids with their titles, frames, labels, boxes, drop-down
// lists, date pickers and buttons placed in twips, the locked grey item
// panel, and the command bar's "Standard" band. The password box is
// passwordbox.h.

#include "platform/ui/commandbar.h"

#include <QSize>
#include <QString>

#include <initializer_list>
#include <span>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QWidget;

namespace ui {
class Grid;
class ImageList;
}

namespace desk {

// A list grid's column: its title and width in characters; 0 hides it.
struct GridColumn {
    const char16_t* title;
    double width;
};

// A read-only spreadsheet grid with its titles in row 0, a narrow row-number
// column and no rows.
ui::Grid* NewListGrid(QWidget* parent, const char* name, const QRect& place, std::initializer_list<GridColumn> columns);

// A page carries no border of its own; the frames inside it do.
QFrame* NewFrame(QWidget* parent, const char* name, const QRect& place, bool page);
// A label at (left, top) in twips, sized to its caption, naming its buddy.
QLabel* NewLabel(QWidget* parent, const char16_t* caption, double left, double top, QWidget* buddy = nullptr);
QLineEdit* NewBox(QWidget* parent, const char* name, const QRect& place);
QComboBox* NewList(QWidget* parent, const char* name, const QRect& place);
// A date picker showing "yyyy-MM-dd" with its calendar, one stop in the Tab
// order (ui::DatePicker).
QDateEdit* NewDatePicker(QWidget* parent, const char* name, const QRect& place);
// A button that Enter never presses: Enter belongs to the scanner.
QPushButton* NewButton(QWidget* parent, const char* name, const char16_t* caption, const QRect& place);

// One box of an item panel, at a row and column of the panel's grid of boxes;
// a wide box takes the width of two.
struct PanelBox {
    QLineEdit** box;
    const char* name;
    const char16_t* caption;
    int row;
    int column;
    bool wide;
};

// The spacing of an item panel's columns, in twips.
struct PanelSpacing {
    double columnStep;
    double labelWidth;
    double boxWidth;
};

// The locked grey boxes that show a scanned copy, each with its label.
void BuildItemPanel(QFrame& panel, std::initializer_list<PanelBox> boxes, const PanelSpacing& spacing);

// A command bar's item: separators take no picture, the others the picture
// of their key; the caption is also the tip.
struct ToolItem {
    const char* key;
    const char16_t* caption;
    ui::CommandStyle style;
};

// The window's widget that a band's control slot holds (the item of style
// Control: a location choice on the bar), and the slot's width in pixels.
struct BandControl {
    QWidget* widget = nullptr;
    int width = 0;
};

// Adds the items and the band "Standard" ("工具栏") holding them in order,
// with the pictures for normal and hot items, and makes it the bar's toolbar.
// A separator and a control slot show no picture; the slot holds control.
void BuildStandardBand(ui::CommandBar& bar, std::span<const ToolItem> items, const ui::ImageList& images,
                       const BandControl& control = {});

// ---- Windows of several pages ------------------------------------------------
// The pages of such a window lie on one another under its command bar; the
// one in front alone is shown, so that the keyboard never reaches a control
// of a page behind it. A page is a frame or a group box. A window that
// derives from PagedWindow (core/pagedwindow.h) has these done for it.

// Shows the page alone and brings it to the front.
void BringPageToFront(std::span<QWidget* const> pages, int page);
// The page in front; -1 before any is.
int FrontPageOf(std::span<QWidget* const> pages);

// The bar takes the window's width and the height its band needs; the pages
// start under it at (pageLeft, pageTop) in twips, lower when the band is
// taller than the design. Gives how far the band pushed the pages down, in
// pixels.
int PlaceBandAndPages(ui::CommandBar& bar, int windowWidth, std::span<QWidget* const> pages, double pageLeft,
                      double pageTop);

// A page's list grid and how much of the page's height it leaves, in twips.
struct PageGrid {
    ui::Grid* grid;
    double heightMargin;
};

// Each page takes the window's size less the margins and the band's push;
// each grid the page's width less gridWidthMargin and its height less its
// own margin; none shrinks below nothing.
void LayoutPages(const QSize& window, int bandShift, std::span<QWidget* const> pages, std::span<const PageGrid> grids,
                 double pageWidthMargin, double pageHeightMargin, double gridWidthMargin);

// A desk opens maximised inside the main window, the first time it is shown.
void MaximiseOnFirstShow(QWidget& window, bool& shownOnce);

}  // namespace desk
