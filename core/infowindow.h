#pragma once

// What the reader and the item information windows build and do alike: the
// query slot of their command bar (a drop-down list of keys and the query
// box), the look of their list grids, the query text as Enter takes it, the
// corner cell of a grid that opens the column menu, and the guard that keeps
// the worker's input off the query and the list while a long list is fed,
// and the column menu that the corner cell opens.

#include "platform/ui/popupmenu.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <vector>

class QComboBox;
class QEvent;
class QLineEdit;
class QWidget;

namespace ui {
class Grid;
}

// The holder a command bar's control slot takes: the combo at its left, the
// box filling the rest, widthTwips wide in all.
QWidget* NewQuerySlot(QWidget* parent, double widthTwips, QComboBox*& combo, const char* comboName, QLineEdit*& box,
                      const char* boxName);

// The information windows' list look: whole rows selected, cells editable by
// keyboard and mouse (nothing edited is stored; printing copies the texts as
// edited), columns resized by the worker, the window background beyond the
// cells and around the sheet.
void SetInfoGridLook(ui::Grid& grid);

// The box's text trimmed and upper-cased, written back into the box.
QString PrepareQueryText(QLineEdit& box);

// A mouse position, in twips from the grid's top left, inside the corner
// cell: left of the end of column 0 and above the end of row 0.
bool InCornerCell(const ui::Grid& grid, int x, int y);

// The column whose header text (row 0) equals the caption exactly, among
// columns 1 to the last: the rightmost of them when two carry it, 0 when
// none does. The current cell stays where it is: making each header
// current would scroll the grid to its last column.
int FindHeaderColumn(const ui::Grid& grid, const QString& caption);

// Which column a choice in the column menu may show or hide.
enum class ColumnMenuReach {
    // Every listed column.
    AllColumns,
    // Every listed column but the grid's last: its item flips its check mark
    // alone, and the next menu shows the mark again.
    AllButLast,
};

// The column menu of an information window (mnuPopup with its item array
// mnuItem): opened from the corner cell of a grid, one item for each column
// from 1 to the last that has a header text, checked while the column shows;
// choosing an item shows or hides its column. Item 0 is the array's anchor,
// loaded from the start with an empty caption and hidden in every menu;
// item 1 is loaded by the first menu that lists a column and stays loaded
// with item 0 for the life of the window; items 2 and up live only while a
// menu that lists that many columns is open. A step that fails while the
// menu is built or an item chosen is passed over and the next one runs.
class ColumnMenu {
public:
    explicit ColumnMenu(ColumnMenuReach reach);

    // mnuItem.
    ui::PopupMenu& Items() { return m_items; }
    const ui::PopupMenu& Items() const { return m_items; }
    // m_objMenuGrid: the grid whose menu opened last; null before the first
    // menu, or once that grid has gone.
    ui::Grid* MenuGrid() const;

    // The whole opening: the grid becomes the menu's grid, the items are
    // built from it, the menu shows at the mouse pointer and waits, the item
    // chosen (if any) runs its click, and the items beyond the first two are
    // unloaded. The index chosen, -1 for none.
    int Show(ui::Grid& grid);
    // The same at a point of the screen (global pixels).
    int Show(ui::Grid& grid, const QPoint& position);

    // subBuildColumnMenu: the items for the grid's header row, item 0 hidden.
    void Build(const ui::Grid& grid);
    // subClearColumnMenu: unloads the last item while more than two are
    // loaded.
    void Clear();
    // The click of item index: its check mark flips; the column of its
    // caption in the menu's grid (FindHeaderColumn) is shown or hidden when
    // the reach allows it.
    void ItemClick(int index);

private:
    int open(ui::Grid& grid, const QPoint* position);

    ColumnMenuReach m_reach;
    ui::PopupMenu m_items;
    QPointer<ui::Grid> m_menuGrid;
};

// While it lives, the worker's keys and mouse clicks do not reach the
// widgets named (nor their children): a list being fed row by row lets
// pending events run, and a click or an Enter then would start a second
// feed inside the first. Escape still goes through, so the window can be
// closed; so do paint, timer and every other event.
class InputFreeze : public QObject {
public:
    explicit InputFreeze(std::initializer_list<QWidget*> frozen);
    ~InputFreeze() override;
    InputFreeze(const InputFreeze&) = delete;
    InputFreeze& operator=(const InputFreeze&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFrozen(const QObject* target) const;

    std::vector<QPointer<QWidget>> m_frozen;
};
