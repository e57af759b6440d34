#pragma once

// A list with a tick box before every item, in one column under a header
// that carries a text and an icon: the report view of the list control with
// check boxes, as the message centre lists its messages.
//
// Items are numbered from 1 in their order in the list and carry a key,
// unique in the list and compared exactly; a second item with a key already
// listed raises run-time error 35602, a key no item carries 35601, a position
// that is no item 35600. Each item shows a small icon taken by its key from
// the small-icon image list, the header its icon from the header image list;
// an icon key the list does not hold raises 35601 (ImageList).
//
// ItemClick comes when the worker chooses an item: a click on it (also on
// the item already selected) or a move of the selection with the keys. A
// selection made in code (Select) raises nothing. ColumnClick comes when the
// worker clicks the column header.

#include <QString>
#include <QTreeWidget>

namespace ui {

class ImageList;

class CheckListView : public QTreeWidget {
    Q_OBJECT

public:
    explicit CheckListView(QWidget* parent = nullptr);
    ~CheckListView() override;

    // The image lists; the lists stay their owner's and must outlive the view.
    void SetSmallIcons(const ImageList* images) { m_smallIcons = images; }
    void SetColumnHeaderIcons(const ImageList* images) { m_headerIcons = images; }

    QString HeaderText() const;
    void SetHeaderText(const QString& text);
    // The key of the header's icon; empty when it shows none.
    QString HeaderIcon() const { return m_headerIcon; }
    void SetHeaderIcon(const QString& key);
    int HeaderWidth() const;
    void SetHeaderWidth(int pixels);

    int Count() const { return topLevelItemCount(); }
    // Appends an item and returns its position.
    int Add(const QString& key, const QString& text, const QString& smallIcon);
    void Remove(int index);
    void Clear();

    // The position of the item with the key.
    int Index(const QString& key) const;
    bool HasKey(const QString& key) const;
    QString Key(int index) const;
    QString Text(int index) const;
    void SetText(int index, const QString& text);
    QString SmallIcon(int index) const;
    void SetSmallIcon(int index, const QString& key);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);

    // The selected item's position; 0 when none is.
    int SelectedIndex() const;
    // Selects the item and makes it current, raising nothing.
    void Select(int index);

    // The item at a position, for tests that click where the worker would.
    QRect ItemRect(int index) const;

signals:
    void ItemClick(int index);
    void ColumnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* itemAt(int index) const;
    QIcon iconOf(const ImageList* images, const QString& key) const;
    void currentChanged(QTreeWidgetItem* current);

    const ImageList* m_smallIcons = nullptr;
    const ImageList* m_headerIcons = nullptr;
    QString m_headerIcon;
    bool m_selectingInCode = false;
    QTreeWidgetItem* m_currentAtPress = nullptr;
};

}  // namespace ui
