#pragma once

// The command bar: the control that carries the menus and toolbars of the
// program's windows. One control keeps
//   - a pool of command items, each addressed by a unique text key;
//   - a set of bars, each an ordered list of items of that pool; the same item
//     may stand on several bars and is one QAction everywhere, so its caption,
//     checked and enabled state are the same wherever it is shown;
//   - the bar it displays, either as a menu bar (the bars its items open become
//     their drop-down menus, and so on down) or as a toolbar band.
// A click on any shown item, a call of CommandItem::Click() and an item's
// shortcut all arrive as ButtonClick with the item; the receiver reads its key.
//
// Keys are compared exactly, case included. Naming an item or a bar that does
// not exist raises run-time error 35601 ("Element not found"), a key already
// taken 35602 and an empty key 35603, as the collections of the common
// controls did; nothing here crashes on a bad key.

#include "platform/ui/imagelist.h"

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace ui {

class CommandBand;
class CommandBar;

// The item styles, numbered as the system numbers them.
enum class CommandStyle {
    Normal = 0,
    Separator = 1,
    Control = 3,  // a slot that holds a widget of the window (a label, a list)
    Check = 4,    // a button or menu entry with a checked state
};

// The key sequence of a shortcut given as the system gives it: a key code
// (the classic virtual-key codes: 65-90 the letters, 48-57 the digits, 112-127
// F1-F16, 96-111 the keypad, and the editing and arrow keys) and a shift mask
// (CommandItem::ShiftMask, CtrlMask, AltMask, combined). Key code 0 is no
// shortcut. A key code or mask outside these raises run-time error 5.
QKeySequence ShortcutSequence(int keyCode, int shiftMask);

class CommandItem : public QObject {
    Q_OBJECT

public:
    static constexpr int ShiftMask = 1;
    static constexpr int CtrlMask = 2;
    static constexpr int AltMask = 4;

    ~CommandItem() override;

    // The key is sent with every click and never changes.
    const QString& Key() const { return m_key; }
    CommandStyle Style() const { return m_style; }
    CommandBar& Owner() const { return m_owner; }

    // "&" before a letter marks the access key; "&&" is an ampersand.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QString ToolTipText() const { return m_toolTipText; }
    void SetToolTipText(const QString& text);
    // The key of the item's picture in the control's image list; empty for
    // none. A key the list does not hold shows no picture.
    QString Image() const { return m_image; }
    void SetImage(const QString& imageKey);

    // Shown as a check mark or a pressed button on check items; stored and
    // read back on any item. A click on a check item flips it before the
    // click arrives.
    bool Checked() const;
    void SetChecked(bool checked);
    // A disabled item cannot be clicked, by the worker, by Click() or by its
    // shortcut.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Items are visible from their creation; a hidden item is left out where
    // its bars are shown and cannot be clicked.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // The item opens a sub-menu: its popup bar, or an empty menu while it has
    // none. An item with a popup bar opens it whatever the flag says.
    bool SubMenu() const { return m_subMenu; }
    void SetSubMenu(bool subMenu);
    CommandBand* PopupBar() const { return m_popupBar; }
    // Null takes the popup bar away. A bar of another control raises error 5.
    void SetPopupBar(CommandBand* bar);

    int ShortcutKey() const { return m_shortcutKey; }
    int ShortcutShift() const { return m_shortcutShift; }
    void SetShortcut(int keyCode, int shiftMask);
    QKeySequence Shortcut() const;

    // Control items only (others raise error 5): the window's widget that the
    // item's slot holds, and the slot's width in pixels (0: the widget's own).
    // The item keeps the widget while it holds it; a widget that another one
    // replaces stays with the control, hidden. A widget can be shown in one
    // place at a time, so a control item belongs on one shown bar.
    QWidget* Control() const { return m_control; }
    void SetControl(QWidget* control);
    int Width() const { return m_width; }
    void SetWidth(int width);

    // Clicks the item as the worker clicks its toolbar button: nothing for a
    // separator or a disabled or hidden item.
    void Click();

    // The one action behind every place the item is shown.
    QAction* Action() const { return m_action; }

private:
    friend class CommandBar;
    CommandItem(CommandBar& owner, const QString& key, CommandStyle style);
    void applyIcon();

    CommandBar& m_owner;
    const QString m_key;
    const CommandStyle m_style;
    QAction* m_action = nullptr;
    QString m_caption;
    QString m_toolTipText;
    QString m_image;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_subMenu = false;
    CommandBand* m_popupBar = nullptr;
    int m_shortcutKey = 0;
    int m_shortcutShift = 0;
    QWidget* m_holder = nullptr;  // the slot of a control item
    QPointer<QWidget> m_control;
    int m_width = 0;
};

// A bar of the control: a caption and an ordered list of the pool's items.
// An item stands on a bar at most once.
class CommandBand : public QObject {
    Q_OBJECT

public:
    const QString& Key() const { return m_key; }
    CommandBar& Owner() const { return m_owner; }
    // The toolbar band's title; a menu shows the caption of the item that
    // opens it.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    const std::vector<CommandItem*>& Controls() const { return m_controls; }
    int Count() const { return static_cast<int>(m_controls.size()); }
    bool Contains(const CommandItem& item) const;

    // An item already on this bar raises 35602, an anchor that is not on it
    // 35601, an item of another control error 5.
    CommandItem& Append(CommandItem& item);
    CommandItem& InsertBefore(CommandItem& item, const CommandItem& before);
    CommandItem& InsertAfter(CommandItem& item, const CommandItem& after);

private:
    friend class CommandBar;
    CommandBand(CommandBar& owner, const QString& key, const QString& caption);
    void insertAt(CommandItem& item, std::ptrdiff_t position);
    std::ptrdiff_t positionOf(const CommandItem& anchor) const;

    CommandBar& m_owner;
    const QString m_key;
    QString m_caption;
    std::vector<CommandItem*> m_controls;
};

class CommandBar : public QWidget {
    Q_OBJECT

public:
    explicit CommandBar(QWidget* parent = nullptr);
    ~CommandBar() override;

    // Adds an item to the pool (on no bar yet). The image key is empty for
    // none; the shortcut is a key code and a shift mask as ShortcutSequence
    // takes them.
    CommandItem& AddItem(const QString& key, const QString& image, const QString& caption,
                         CommandStyle style = CommandStyle::Normal, const QString& toolTipText = {},
                         int shortcutKey = 0, int shortcutShift = 0);
    CommandItem& Item(const QString& key) const;
    bool HasItem(const QString& key) const { return m_itemsByKey.contains(key); }
    // The pool in the order the items were added.
    const std::vector<CommandItem*>& Items() const { return m_items; }

    CommandBand& AddBar(const QString& key, const QString& caption);
    CommandBand& Bar(const QString& key) const;
    bool HasBar(const QString& key) const { return m_barsByKey.contains(key); }
    const std::vector<CommandBand*>& Bars() const { return m_bars; }

    // The displayed bar, shown as the menu bar or as the toolbar band. A bar
    // of another control raises error 5.
    void SetMenuBar(CommandBand& bar);
    void SetToolBar(CommandBand& bar);
    CommandBand* DisplayedBar() const { return m_displayed; }
    bool ShowsMenuBar() const { return m_displayed && m_displayAsMenuBar; }

    // The pictures of the items, by their image keys; the hot list gives the
    // picture under the mouse. The lists are copied.
    void SetImageList(const ImageList& images);
    void SetHotImageList(const ImageList& images);
    const ImageList& Images() const { return m_images; }

    // Off while many items and bars change: the shown bars are rebuilt once,
    // when the switch goes on again. Item captions, states and pictures are
    // shown at once either way.
    void SetUpdateSwitch(bool on);
    bool UpdateSwitch() const { return m_updateOn; }

    // How the toolbar band shows its buttons; the caption beside the picture
    // unless a window says otherwise.
    void SetToolButtonStyle(Qt::ToolButtonStyle style);

    // The height in pixels the displayed bar takes at the control's width (its
    // preferred width before it has one); 0 while it displays nothing. It does
    // not depend on whether the control itself is shown, so a window can lay
    // out its band for a toolbar it is about to show.
    int Height() const;

    // The widgets that show the bars, for layout and for tests.
    QMenuBar* MenuBarWidget() const { return m_menuBar; }
    QToolBar* ToolBarWidget() const { return m_toolBar; }
    // The drop-down menu of a bar that an item opens; null for a bar that no
    // item has opened since the last rebuild.
    QMenu* MenuOf(const CommandBand& bar) const;

signals:
    // A click on an item (the worker's, Click() or the item's shortcut).
    void ButtonClick(ui::CommandItem* item);
    // Height() differs from what it was when last reported.
    void HeightChanged();
    // The shown bars were built anew from the control's bars.
    void Rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class CommandItem;
    friend class CommandBand;

    void structureChanged();
    void rebuild();
    void checkHeight();
    void display(CommandBand& bar, bool asMenuBar);
    QMenu* menuFor(const CommandBand& bar);
    QIcon iconFor(const QString& imageKey) const;
    void requireOwn(const CommandItem& item) const;
    void requireOwn(const CommandBand& bar) const;

    std::vector<CommandItem*> m_items;
    QHash<QString, CommandItem*> m_itemsByKey;
    std::vector<CommandBand*> m_bars;
    QHash<QString, CommandBand*> m_barsByKey;
    CommandBand* m_displayed = nullptr;
    bool m_displayAsMenuBar = true;
    ImageList m_images;
    ImageList m_hotImages;
    bool m_updateOn = true;
    bool m_dirty = false;
    int m_reportedHeight = 0;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::map<const CommandBand*, QMenu*> m_menus;
    QMenu* m_emptyMenu = nullptr;
};

}  // namespace ui
