#pragma once

// The keyed tree view of the managers and the help viewer: nodes addressed by
// a text key (unique in the tree, compared exactly, case included), each with
// a text and an image named by its key in the image list attached to the
// tree. A node may have no key; it is then reached only through the tree's
// own items. Detaching the image list takes the pictures off the nodes, which
// keep their image keys; attaching one shows them again from that list.
//
// A key already in the tree raises run-time error 35602, a key no node
// carries 35601, an image key the attached list does not hold 35601, as the
// common controls did.
//
// NodeClick is raised when the worker chooses a node (a click, also on the
// selected node, or the keyboard) and when the window calls ClickNode; the
// selection a window makes with SelectNode raises nothing, nor does the
// node the tree makes current by itself when it gets the focus without one
// (the worker chose nothing yet). Expand and
// Collapse follow the worker's opening and closing of a node.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace ui {

class ImageList;

class TreeView : public QTreeWidget {
    Q_OBJECT

public:
    // Where AddNode puts a node.
    enum class Place { Last, First, Child };

    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // The image list the node images come from; nullptr detaches it. The
    // list must outlive the tree or be detached first.
    void SetImageList(const ImageList* images);
    const ImageList* GetImageList() const { return m_images; }

    // Adds a node: at the end of the top level, first in it, or as the last
    // child of the node keyed relativeKey. An empty image key means no image.
    QTreeWidgetItem* AddNode(const QString& key, const QString& text, const QString& imageKey = {},
                             Place place = Place::Last, const QString& relativeKey = {});
    // Removes the node with everything below it.
    void RemoveNode(const QString& key);
    void ClearNodes();

    int NodeCount() const;
    bool HasNode(const QString& key) const;
    QTreeWidgetItem* Node(const QString& key) const;
    // The node keys in tree order (nodes without a key left out).
    QStringList Keys() const;
    QString KeyOf(const QTreeWidgetItem* node) const;
    // The image key of any node, also of one without a key; "" for none.
    QString ImageOf(const QTreeWidgetItem* node) const;
    // The text a window keeps with a node (the node's Tag); "" until set.
    QString TagOf(const QTreeWidgetItem* node) const;
    void SetTagOf(QTreeWidgetItem* node, const QString& tag);

    QString NodeText(const QString& key) const;
    void SetNodeText(const QString& key, const QString& text);
    QString NodeImage(const QString& key) const;
    void SetNodeImage(const QString& key, const QString& imageKey);

    // The selected node's key; "" when none is selected (or it has no key).
    QString SelectedKey() const;
    bool HasSelection() const;
    // Selects the node without raising NodeClick.
    void SelectNode(const QString& key);
    // As the worker's click on the node: selects it and raises NodeClick.
    void ClickNode(const QString& key);

signals:
    void NodeClick(const QString& key);
    void Expand(const QString& key);
    void Collapse(const QString& key);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QTreeWidgetItem* nodeOrRaise(const QString& key) const;
    void showImage(QTreeWidgetItem* node) const;
    void checkImage(const QString& imageKey) const;
    // Drops the keys of the node and everything below it from the index.
    void forgetKeys(const QTreeWidgetItem* node);

    const ImageList* m_images = nullptr;
    // The keyed nodes by key: a help book's contents run to thousands of
    // nodes, and every node added asks whether its key is taken. Kept by
    // AddNode and by the model's removals, whoever removes.
    QHash<QString, QTreeWidgetItem*> m_nodesByKey;
    bool m_selectingInCode = false;
    // The node whose selection already raised NodeClick for the click that follows.
    QTreeWidgetItem* m_clickedBySelection = nullptr;
};

}  // namespace ui
