#pragma once

// What the reader and the item information windows build and do alike: the
// query slot of their command bar (a drop-down list of keys and the query
// box), the look of their list grids, the query text as Enter takes it, the
// corner cell of a grid that opens the column menu, and the guard that keeps
// the worker's input off the query and the list while a long list is fed.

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
