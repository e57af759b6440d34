/*
 * Keeps a single-column QTreeWidget whose nodes carry a key, an image key and a tag in user roles
 * of column 0, with the hash m_nodesByKey finding a node by its non-empty key. The hash is filled
 * only in AddNode and trimmed from the model's removal and reset signals, so a node that leaves by
 * any route is forgotten. NodeClick is raised when the worker makes a node current or clicks one:
 * m_selectingInCode silences the change of current node during the view's own selections, and
 * m_clickedBySelection stops one click that also made the node current from raising it twice.
 * Icons come from an optional ImageList.
 */
#include "platform/ui/treeview.h"

#include "platform/ui/controlerrors.h"
#include "platform/ui/imagelist.h"

#include <QHeaderView>
#include <QScopedValueRollback>

namespace ui {

namespace {

// Roles past Qt::UserRole keep the key, image key and tag apart from the node's text and icon.
constexpr int kNodeKeyRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kTagRole = Qt::UserRole + 3;
const QString kTreeViewSource = QStringLiteral("TreeView");

// Depth first, each node before its children, in tree order; nodes with an empty key are skipped.
void collect(const QTreeWidgetItem* node, QStringList& keys)
{
    const QString key = node->data(0, kNodeKeyRole).toString();
    if (!key.isEmpty())
        keys << key;
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), keys);
}

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // current is null when the tree empties; nothing is raised then.
        if (m_selectingInCode || !current)
            return;
        // Remembered so that the itemClicked that follows the same click is ignored.
        m_clickedBySelection = current;
        emit NodeClick(KeyOf(current));
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // The click that selected the node has raised NodeClick already.
        if (node == m_clickedBySelection) {
            // Cleared so that a further click on the same node raises NodeClick again.
            m_clickedBySelection = nullptr;
            return;
        }
        emit NodeClick(KeyOf(node));
    });
    // Nodes leave the tree through RemoveNode, ClearNodes or Qt's own calls
    // (clear, takeItem, deleting an item): the index follows the model.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                // forgetKeys also drops the keys of each removed row's descendants.
                for (int row = first; row <= last; ++row)
                    forgetKeys(itemFromIndex(model()->index(row, 0, parentIndex)));
            });
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_nodesByKey.clear(); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { emit Expand(KeyOf(node)); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { emit Collapse(KeyOf(node)); });
}

TreeView::~TreeView()
{
    // The tree widget empties its model after this part of it is gone.
    disconnect(model(), nullptr, this, nullptr);
}

void TreeView::forgetKeys(const QTreeWidgetItem* node)
{
    if (!node)
        return;
    const QString key = node->data(0, kNodeKeyRole).toString();
    // Removed only while the hash still points at this very node.
    if (!key.isEmpty() && m_nodesByKey.value(key) == node)
        m_nodesByKey.remove(key);
    for (int i = 0; i < node->childCount(); ++i)
        forgetKeys(node->child(i));
}

void TreeView::SetImageList(const ImageList* images)
{
    m_images = images;
    // A null list keeps the icon size and leaves every node without an icon.
    if (images)
        setIconSize(images->ImageSize());
    // Every node at every depth is redrawn with the new list.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        showImage(*it);
}

QTreeWidgetItem* TreeView::AddNode(const QString& key, const QString& text, const QString& imageKey, Place place,
                                   const QString& relativeKey)
{
    // A taken non-empty key raises before anything is created; empty keys may repeat, and such
    // nodes are reached only through the returned item.
    if (!key.isEmpty() && Node(key))
        RaiseControlError(controlErr::KeyNotUnique, kTreeViewSource);
    // Only Place::Child needs relativeKey, and the relative must exist; Place::First goes to the
    // top, any other place to the end of the top level.
    QTreeWidgetItem* parentNode = place == Place::Child ? nodeOrRaise(relativeKey) : nullptr;
    // An image key the list lacks also raises before the node exists.
    checkImage(imageKey);

    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kNodeKeyRole, key);
    node->setData(0, kImageRole, imageKey);
    // Adding the first node makes it current in Qt; a new node selects nothing.
    const QScopedValueRollback<bool> inCode(m_selectingInCode, true);
    if (parentNode)
        parentNode->addChild(node);
    else if (place == Place::First)
        insertTopLevelItem(0, node);
    else
        addTopLevelItem(node);
    // Nodes with the empty key stay out of the hash.
    if (!key.isEmpty())
        m_nodesByKey.insert(key, node);
    showImage(node);
    return node;
}

void TreeView::RemoveNode(const QString& key)
{
    QTreeWidgetItem* node = nodeOrRaise(key);
    // Deleting the node removes it and its children through the model, whose signal drops their
    // keys; any change of current node this causes raises no NodeClick.
    const QScopedValueRollback<bool> inCode(m_selectingInCode, true);
    // Cleared so that no later click is compared with the deleted node.
    if (m_clickedBySelection == node)
        m_clickedBySelection = nullptr;
    delete node;
}

void TreeView::ClearNodes()
{
    const QScopedValueRollback<bool> inCode(m_selectingInCode, true);
    m_clickedBySelection = nullptr;
    // clear goes through the model's signals, which empty the hash.
    clear();
}

int TreeView::NodeCount() const
{
    int count = 0;
    // Counts every node at every depth, with or without a key; the iterator needs a non-const tree
    // though it only reads.
    for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it; ++it)
        ++count;
    return count;
}

bool TreeView::HasNode(const QString& key) const
{
    return Node(key) != nullptr;
}

QTreeWidgetItem* TreeView::Node(const QString& key) const
{
    // The empty key finds nothing, so nodes added without a key never answer to it.
    return key.isEmpty() ? nullptr : m_nodesByKey.value(key, nullptr);
}

QStringList TreeView::Keys() const
{
    QStringList keys;
    for (int i = 0; i < topLevelItemCount(); ++i)
        collect(topLevelItem(i), keys);
    return keys;
}

QString TreeView::KeyOf(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, kNodeKeyRole).toString() : QString();
}

QString TreeView::ImageOf(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, kImageRole).toString() : QString();
}

QString TreeView::TagOf(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, kTagRole).toString() : QString();
}

void TreeView::SetTagOf(QTreeWidgetItem* node, const QString& tag)
{
    // node must not be null, unlike in the readers above.
    node->setData(0, kTagRole, tag);
}

QString TreeView::NodeText(const QString& key) const
{
    return nodeOrRaise(key)->text(0);
}

void TreeView::SetNodeText(const QString& key, const QString& text)
{
    nodeOrRaise(key)->setText(0, text);
}

QString TreeView::NodeImage(const QString& key) const
{
    return nodeOrRaise(key)->data(0, kImageRole).toString();
}

void TreeView::SetNodeImage(const QString& key, const QString& imageKey)
{
    QTreeWidgetItem* node = nodeOrRaise(key);
    // An image key the list lacks raises before the node is changed.
    checkImage(imageKey);
    node->setData(0, kImageRole, imageKey);
    showImage(node);
}

QString TreeView::SelectedKey() const
{
    return KeyOf(currentItem());
}

bool TreeView::HasSelection() const
{
    return currentItem() != nullptr;
}

void TreeView::SelectNode(const QString& key)
{
    QTreeWidgetItem* node = nodeOrRaise(key);
    const QScopedValueRollback<bool> inCode(m_selectingInCode, true);
    // The node becomes current with no NodeClick; ClickNode adds that.
    setCurrentItem(node);
}

void TreeView::ClickNode(const QString& key)
{
    SelectNode(key);
    // Raised with the key asked for, after the selection, as a worker's click would be.
    emit NodeClick(key);
}

void TreeView::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first node current when the tree gets the focus with no
    // current node; that is no choice of the worker's.
    const QScopedValueRollback<bool> inCode(m_selectingInCode, true);
    QTreeWidget::focusInEvent(event);
}

QTreeWidgetItem* TreeView::nodeOrRaise(const QString& key) const
{
    QTreeWidgetItem* node = Node(key);
    if (!node)
        RaiseControlError(controlErr::ElementNotFound, kTreeViewSource);
    return node;
}

void TreeView::showImage(QTreeWidgetItem* node) const
{
    const QString imageKey = node->data(0, kImageRole).toString();
    // No icon while there is no list, the image key is empty or the list lacks it.
    node->setIcon(0, m_images && !imageKey.isEmpty() && m_images->Exists(imageKey) ? m_images->Image(imageKey) : QIcon());
}

void TreeView::checkImage(const QString& imageKey) const
{
    // Only a named image the list lacks raises; an empty key or no list passes.
    if (m_images && !imageKey.isEmpty() && !m_images->Exists(imageKey))
        RaiseControlError(controlErr::ElementNotFound, kTreeViewSource);
}

}  // namespace ui
