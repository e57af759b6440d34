/*
 * Implements the check-box list as a flat single-column QTreeWidget whose items hold their key and
 * icon key in two data roles. Positions from 1 map to items through itemAt, which raises the index
 * error for any other number. ItemClick has two sources: a change of the current item, silenced
 * while Select, Remove or Clear set m_selectingInCode, and a click on the item that was already
 * current, found by comparing with the item mousePressEvent recorded. Icons are looked up by key
 * in the image lists the owner sets.
 */
#include "platform/ui/checklistview.h"

#include "platform/ui/controlerrors.h"
#include "platform/ui/imagelist.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace ui {

namespace {

// The item's key and its icon key live in user roles of column 0; the icon key is kept as text so
// SmallIcon can return it.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconKeyRole = Qt::UserRole + 1;
const QString kListViewSource = QStringLiteral("ListView");

}  // namespace

CheckListView::CheckListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // There is only one column, so section 0 is the header the worker clicked.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            emit ColumnClick();
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { currentChanged(current); });
    // Pressing on item 2 while it is current fires no currentItemChanged, so this emits
    // ItemClick(2). Pressing on item 3 instead lets currentChanged emit ItemClick(3), and this
    // sees item 3 differ from item 2 and stays silent, giving one signal per click.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // A click on the item that was selected already: the selection did
        // not move, so only the click tells.
        if (item && item == m_currentAtPress)
            emit ItemClick(indexOfTopLevelItem(item) + 1);
    });
}

CheckListView::~CheckListView() = default;

QString CheckListView::HeaderText() const
{
    return headerItem()->text(0);
}

void CheckListView::SetHeaderText(const QString& text)
{
    headerItem()->setText(0, text);
}

void CheckListView::SetHeaderIcon(const QString& key)
{
    headerItem()->setIcon(0, key.isEmpty() ? QIcon() : iconOf(m_headerIcons, key));
    m_headerIcon = key;
}

int CheckListView::HeaderWidth() const
{
    return columnWidth(0);
}

void CheckListView::SetHeaderWidth(int pixels)
{
    setColumnWidth(0, pixels);
}

int CheckListView::Add(const QString& key, const QString& text, const QString& smallIcon)
{
    // An empty key is never checked, so any number of items may carry no key.
    if (!key.isEmpty() && HasKey(key))
        RaiseControlError(controlErr::KeyNotUnique, kListViewSource);
    // The icon is looked up before the item is made.
    const QIcon icon = smallIcon.isEmpty() ? QIcon() : iconOf(m_smallIcons, smallIcon);
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kKeyRole, key);
    item->setData(0, kIconKeyRole, smallIcon);
    item->setIcon(0, icon);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(item);
    // The new item is last, so the count is its position from 1.
    return topLevelItemCount();
}

void CheckListView::Remove(int index)
{
    QTreeWidgetItem* item = itemAt(index);
    // The previous flag is restored rather than cleared, so a call nested inside another selection
    // made in code leaves it set.
    const bool wasSelecting = m_selectingInCode;
    // The selection moving on from a removed item is the list's own doing.
    m_selectingInCode = true;
    // Forgotten so that a later click never compares against the deleted item.
    if (item == m_currentAtPress)
        m_currentAtPress = nullptr;
    // Deleting the item takes it out of the tree; if it was current, the current item moves and
    // currentItemChanged fires while the flag is set.
    delete item;
    m_selectingInCode = wasSelecting;
}

void CheckListView::Clear()
{
    const bool wasSelecting = m_selectingInCode;
    m_selectingInCode = true;
    m_currentAtPress = nullptr;
    clear();
    m_selectingInCode = wasSelecting;
}

int CheckListView::Index(const QString& key) const
{
    // Finds the first item whose key is exactly equal, by a linear scan; an empty key finds the
    // first item without a key.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, kKeyRole).toString() == key)
            return i + 1;
    }
    RaiseControlError(controlErr::ElementNotFound, kListViewSource);
}

bool CheckListView::HasKey(const QString& key) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, kKeyRole).toString() == key)
            return true;
    }
    return false;
}

QString CheckListView::Key(int index) const
{
    return itemAt(index)->data(0, kKeyRole).toString();
}

QString CheckListView::Text(int index) const
{
    return itemAt(index)->text(0);
}

void CheckListView::SetText(int index, const QString& text)
{
    itemAt(index)->setText(0, text);
}

QString CheckListView::SmallIcon(int index) const
{
    return itemAt(index)->data(0, kIconKeyRole).toString();
}

void CheckListView::SetSmallIcon(int index, const QString& key)
{
    QTreeWidgetItem* item = itemAt(index);
    item->setIcon(0, key.isEmpty() ? QIcon() : iconOf(m_smallIcons, key));
    item->setData(0, kIconKeyRole, key);
}

bool CheckListView::Checked(int index) const
{
    return itemAt(index)->checkState(0) == Qt::Checked;
}

void CheckListView::SetChecked(int index, bool checked)
{
    itemAt(index)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int CheckListView::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // SingleSelection allows at most one selected item, so the first is the only one.
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void CheckListView::Select(int index)
{
    QTreeWidgetItem* item = itemAt(index);
    const bool wasSelecting = m_selectingInCode;
    m_selectingInCode = true;
    // setCurrentItem fires currentItemChanged, which the flag silences; the item is then selected
    // explicitly.
    setCurrentItem(item);
    item->setSelected(true);
    m_selectingInCode = wasSelecting;
}

QRect CheckListView::ItemRect(int index) const
{
    return visualItemRect(itemAt(index));
}

void CheckListView::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base class moves the current item, so the itemClicked handler can tell a
    // click on the item already current.
    m_currentAtPress = currentItem();
    QTreeWidget::mousePressEvent(event);
}

QTreeWidgetItem* CheckListView::itemAt(int index) const
{
    // Positions run from 1 to Count: with three items, both 0 and 4 raise IndexOutOfBounds.
    if (index < 1 || index > topLevelItemCount())
        RaiseControlError(controlErr::IndexOutOfBounds, kListViewSource);
    return topLevelItem(index - 1);
}

QIcon CheckListView::iconOf(const ImageList* images, const QString& key) const
{
    // An image list that was never set counts as a missing element.
    if (!images)
        RaiseControlError(controlErr::ElementNotFound, kListViewSource);
    return images->Image(key);
}

void CheckListView::currentChanged(QTreeWidgetItem* current)
{
    // current is null once the list has been emptied, and that emits nothing.
    if (current && !m_selectingInCode)
        emit ItemClick(indexOfTopLevelItem(current) + 1);
}

}  // namespace ui
