/*
 * Builds the pieces the information windows share: a query slot pairing a combo with a line edit,
 * the grid look, the normalised query text, corner-cell and header look-ups, a column menu, and an
 * input filter. A column menu opens by remembering the grid, building its items from the grid's
 * header row, popping up, running the chosen item's click, and then unloading every item past the
 * first two. ItemClick finds its column again by caption through FindHeaderColumn. InputFreeze
 * filters events for the whole application while it lives, and drops input aimed at its widgets or
 * their descendants.
 */
#include "core/infowindow.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

// The combo's share of the slot: wide enough for the longest key caption.
constexpr double kComboTwips = 1200;

}  // namespace

QWidget* NewQuerySlot(QWidget* parent, double widthTwips, QComboBox*& combo, const char* comboName, QLineEdit*& box,
                      const char* boxName)
{
    auto* holder = new QWidget(parent);
    const int width = ui::TwipsToScreenPixels(widthTwips);
    const int comboWidth = ui::TwipsToScreenPixels(kComboTwips);
    combo = new QComboBox(holder);
    combo->setObjectName(QString::fromLatin1(comboName));
    combo->setEditable(false);
    box = new QLineEdit(holder);
    box->setObjectName(QString::fromLatin1(boxName));
    // Both controls take the taller of the two size hints, so they share one row height.
    const int height = std::max(combo->sizeHint().height(), box->sizeHint().height());
    combo->setGeometry(0, 0, comboWidth, height);
    // The box starts 2 pixels past the combo, and its width is clamped at 0 when the slot is
    // narrower than combo plus gap: a 100-pixel slot with an 80-pixel combo leaves the box 18
    // pixels.
    box->setGeometry(comboWidth + 2, 0, std::max(0, width - comboWidth - 2), height);
    holder->setFixedSize(width, height);
    return holder;
}

void SetInfoGridLook(ui::Grid& grid)
{
    grid.SetSelectionMode(ui::flexSelectionByRow);
    grid.SetEditable(ui::flexEDKbdMouse);
    grid.SetAllowUserResizing(ui::flexResizeColumns);
    grid.SetBackColorBkg(ui::vbWindowBackground);
    grid.SetSheetBorder(ui::vbWindowBackground);
}

QString PrepareQueryText(QLineEdit& box)
{
    const QString text = rt::Trim(box.text()).toUpper();
    box.setText(text);
    return text;
}

bool InCornerCell(const ui::Grid& grid, int x, int y)
{
    return x < grid.ColWidth(0) && y < grid.RowHeight(0);
}

int FindHeaderColumn(const ui::Grid& grid, const QString& caption)
{
    int found = 0;
    // Nothing stops the loop at a match, so a later match overwrites an earlier one and the
    // rightmost wins. Column 0 is never searched, which lets 0 mean none.
    for (int col = 1; col < grid.Cols(); ++col) {
        if (grid.TextMatrix(0, col) == caption)
            found = col;
    }
    return found;
}

namespace {

// One step of the column menu: a failing step is passed over.
template <typename Step>
void passOver(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

}  // namespace

ColumnMenu::ColumnMenu(ColumnMenuReach reach) : m_reach(reach)
{
    m_items.Load();
}

ui::Grid* ColumnMenu::MenuGrid() const
{
    return m_menuGrid;
}

int ColumnMenu::Show(ui::Grid& grid)
{
    return open(grid, nullptr);
}

int ColumnMenu::Show(ui::Grid& grid, const QPoint& position)
{
    return open(grid, &position);
}

int ColumnMenu::open(ui::Grid& grid, const QPoint* position)
{
    m_menuGrid = &grid;
    Build(grid);
    // A negative index means nothing was chosen, and then no click runs.
    const int chosen = position ? m_items.Popup(*position) : m_items.Popup();
    if (chosen >= 0)
        ItemClick(chosen);
    // The menu is cleared whether or not an item was chosen.
    Clear();
    return chosen;
}

void ColumnMenu::Build(const ui::Grid& grid)
{
    // Only columns with a header text advance item, so item k is the k-th headed column, not
    // column k.
    int item = 0;
    for (int col = 1; col < grid.Cols(); ++col) {
        const QString header = grid.TextMatrix(0, col);
        if (header.isEmpty())
            continue;
        ++item;
        passOver([&] {
            // Count() - 1 is the highest loaded index; an item beyond it is loaded before it is
            // filled.
            if (m_items.Count() - 1 < item)
                m_items.Load();
        });
        passOver([&] {
            ui::PopupMenuItem& entry = m_items.Item(item);
            entry.caption = header;
            entry.checked = !grid.ColHidden(col);
            entry.visible = true;
        });
    }
    passOver([&] { m_items.Item(0).visible = false; });
}

void ColumnMenu::Clear()
{
    while (m_items.Count() > 2)
        m_items.UnloadLast();
}

void ColumnMenu::ItemClick(int index)
{
    passOver([&] {
        ui::PopupMenuItem& entry = m_items.Item(index);
        entry.checked = !entry.checked;
    });
    if (!m_menuGrid)
        return;
    ui::Grid& grid = *m_menuGrid;
    // An index that is no item names no column: the look-up fails with it.
    passOver([&] {
        const int col = FindHeaderColumn(grid, m_items.Item(index).caption);
        // With AllButLast, the grid's last column (Cols() - 1) falls outside the range, and only
        // the check mark flips.
        const int reachEnd = m_reach == ColumnMenuReach::AllButLast ? grid.Cols() - 1 : grid.Cols();
        if (col > 0 && col < reachEnd)
            grid.SetColHidden(col, !grid.ColHidden(col));
    });
}

InputFreeze::InputFreeze(std::initializer_list<QWidget*> frozen)
{
    for (QWidget* widget : frozen)
        m_frozen.emplace_back(widget);
    // The filter is installed on the application, so events for child widgets pass through it too;
    // isFrozen matches them by ancestry.
    qApp->installEventFilter(this);
}

InputFreeze::~InputFreeze()
{
    qApp->removeEventFilter(this);
}

bool InputFreeze::isFrozen(const QObject* target) const
{
    const auto* widget = qobject_cast<const QWidget*>(target);
    if (!widget)
        return false;
    // A QPointer turns null once its widget is destroyed, so destroyed widgets never match.
    return std::ranges::any_of(m_frozen, [widget](const QPointer<QWidget>& frozen) {
        return frozen && (frozen == widget || frozen->isAncestorOf(widget));
    });
}

bool InputFreeze::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Escape passes on press, release and shortcut override alike, so the window can still be
        // closed.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return false;
        return isFrozen(watched);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        // Returning true drops the event before the widget sees it.
        return isFrozen(watched);
    default:
        return false;
    }
}
