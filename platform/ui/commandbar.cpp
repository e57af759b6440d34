/*
 * Implements the command bar's item pool, its bars and the control that shows one of them. Each
 * item wraps a single QAction, created in its constructor and triggered by the worker, Click() or
 * its shortcut, and each bar holds ordered pointers to items of the same control. Changes to bar
 * contents, popup links or the displayed bar go through structureChanged(), which rebuilds the
 * menu bar, toolbar and drop-down menus at once or, while the update switch is off, once the
 * switch goes back on. Changes that can alter the shown height call checkHeight(), which emits
 * HeightChanged only when Height() differs from its last reported value.
 */
#include "platform/ui/commandbar.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/controlerrors.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace ui {

namespace {

// The source named in every run-time error this file raises.
const QString kCommandBarSource = QStringLiteral("CommandBar");

// Throws the InvalidProcedureCall run-time error (error 5 in the header's terms); callers such as
// keyOf's default case rely on it never returning.
[[noreturn]] void raiseInvalidCall()
{
    throw RuntimeError(vbErr::InvalidProcedureCall, {}, kCommandBarSource);
}

// The classic virtual-key codes that are not the same number as Qt's key.
Qt::Key keyOf(int keyCode, Qt::KeyboardModifiers& modifiers)
{
    // Letters and digits have the same number as their Qt key: 65 ('A') is Qt::Key_A.
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        return static_cast<Qt::Key>(keyCode);
    // F-keys count up from F1 at 112, so 115 gives Key_F1 + 3, which is F4.
    if (keyCode >= 112 && keyCode <= 127)
        return static_cast<Qt::Key>(Qt::Key_F1 + (keyCode - 112));
    // Keypad codes also add KeypadModifier to the caller's modifiers, so the shortcut matches only
    // the keypad key; 107 is index 11 of the table, Key_Plus.
    if (keyCode >= 96 && keyCode <= 111) {
        modifiers |= Qt::KeypadModifier;
        static constexpr Qt::Key keypad[] = {
            Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7,
            Qt::Key_8, Qt::Key_9, Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Enter, Qt::Key_Minus,
            Qt::Key_Period, Qt::Key_Slash,
        };
        return keypad[keyCode - 96];
    }
    // The remaining codes are matched one by one; any other value, for example 200, raises error
    // 5.
    switch (keyCode) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 12: return Qt::Key_Clear;
    case 13: return Qt::Key_Return;
    case 19: return Qt::Key_Pause;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 42: return Qt::Key_Print;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    case 47: return Qt::Key_Help;
    default: raiseInvalidCall();
    }
}

}  // namespace

// The mask is checked before the key, so a bad mask raises even with key code 0. Example: key 83
// with mask 2 gives Ctrl+S.
QKeySequence ShortcutSequence(int keyCode, int shiftMask)
{
    constexpr int allMasks = CommandItem::ShiftMask | CommandItem::CtrlMask | CommandItem::AltMask;
    // A negative mask or any bit above Alt, such as 8, raises error 5.
    if (shiftMask < 0 || (shiftMask & ~allMasks) != 0)
        raiseInvalidCall();
    if (keyCode == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (shiftMask & CommandItem::ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (shiftMask & CommandItem::CtrlMask)
        modifiers |= Qt::ControlModifier;
    if (shiftMask & CommandItem::AltMask)
        modifiers |= Qt::AltModifier;
    // keyOf may add KeypadModifier to the modifiers or raise for an unknown code.
    const Qt::Key key = keyOf(keyCode, modifiers);
    return QKeySequence(QKeyCombination(modifiers, key));
}

// ---------------------------------------------------------------------------
// CommandItem

CommandItem::CommandItem(CommandBar& owner, const QString& key, CommandStyle style)
    : QObject(&owner), m_owner(owner), m_key(key), m_style(style)
{
    // A control item gets a QWidgetAction whose default widget is the slot that SetControl and
    // SetWidth work on.
    if (style == CommandStyle::Control) {
        auto* widgetAction = new QWidgetAction(this);
        // The slot keeps the window's widget, so that the widget survives the
        // bars being built anew and keeps the width given to the item.
        m_holder = new QWidget;
        // SetControl relies on the slot having this layout; zero margins let the held widget fill
        // the slot.
        auto* layout = new QHBoxLayout(m_holder);
        layout->setContentsMargins(0, 0, 0, 0);
        widgetAction->setDefaultWidget(m_holder);
        m_action = widgetAction;
    } else {
        m_action = new QAction(this);
    }
    // The style is fixed for the item's life, so separator and checkable are set once here.
    m_action->setSeparator(style == CommandStyle::Separator);
    m_action->setCheckable(style == CommandStyle::Check);
    // The owner is the connection's context, so the click arrives as the owner's ButtonClick
    // carrying this item.
    connect(m_action, &QAction::triggered, &m_owner, [this] { emit m_owner.ButtonClick(this); });
}

CommandItem::~CommandItem() = default;

void CommandItem::SetCaption(const QString& caption)
{
    // The caption goes straight to the shared action, with no rebuild; a longer caption can change
    // the bar's height, hence checkHeight.
    m_caption = caption;
    m_action->setText(caption);
    m_owner.checkHeight();
}

void CommandItem::SetToolTipText(const QString& text)
{
    m_toolTipText = text;
    // An action without a tip of its own shows its caption as the tip, which
    // is what a toolbar button without one should show.
    m_action->setToolTip(text);
    // The same text serves as the status tip.
    m_action->setStatusTip(text);
}

void CommandItem::SetImage(const QString& imageKey)
{
    // The key is kept so that a later image list can resolve it again through applyIcon.
    m_image = imageKey;
    applyIcon();
    m_owner.checkHeight();
}

void CommandItem::applyIcon()
{
    // A key that the current list lacks yields an empty icon.
    m_action->setIcon(m_owner.iconFor(m_image));
}

bool CommandItem::Checked() const
{
    // A check item's state is the action's, which the worker's clicks flip.
    return m_style == CommandStyle::Check ? m_action->isChecked() : m_checked;
}

void CommandItem::SetChecked(bool checked)
{
    // QAction keeps a checked state only for checkable actions, so for other styles the stored
    // flag is what Checked() reads back.
    m_checked = checked;
    m_action->setChecked(checked);
}

void CommandItem::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // A disabled action blocks the worker's clicks and the shortcut; Click() checks m_enabled
    // itself.
    m_action->setEnabled(enabled);
}

void CommandItem::SetVisible(bool visible)
{
    m_visible = visible;
    // A hidden action drops out of every menu and toolbar that carries it, which can change the
    // bar's height.
    m_action->setVisible(visible);
    m_owner.checkHeight();
}

void CommandItem::SetSubMenu(bool subMenu)
{
    // An unchanged flag leaves the bars as they are, without a rebuild.
    if (subMenu == m_subMenu)
        return;
    m_subMenu = subMenu;
    m_owner.structureChanged();
}

void CommandItem::SetPopupBar(CommandBand* bar)
{
    // A bar of another control raises error 5 before anything changes; null skips the check.
    if (bar)
        m_owner.requireOwn(*bar);
    if (bar == m_popupBar)
        return;
    m_popupBar = bar;
    m_owner.structureChanged();
}

void CommandItem::SetShortcut(int keyCode, int shiftMask)
{
    // Validated first: a bad shortcut throws before the stored key and mask are touched.
    const QKeySequence sequence = ShortcutSequence(keyCode, shiftMask);
    m_shortcutKey = keyCode;
    m_shortcutShift = shiftMask;
    m_action->setShortcut(sequence);
}

QKeySequence CommandItem::Shortcut() const
{
    // Gives the built sequence, including KeypadModifier for keypad keys.
    return m_action->shortcut();
}

void CommandItem::SetControl(QWidget* control)
{
    if (m_style != CommandStyle::Control)
        raiseInvalidCall();
    if (control == m_control)
        return;
    // The old widget leaves the slot hidden and is reparented to the control, so removing it from
    // the slot does not destroy it.
    if (m_control) {
        m_holder->layout()->removeWidget(m_control);
        m_control->hide();
        m_control->setParent(&m_owner);
    }
    // m_control is a QPointer, so it reads null if the widget is deleted elsewhere.
    m_control = control;
    if (control) {
        // Adding to the slot's layout reparents the widget into the slot.
        m_holder->layout()->addWidget(control);
        control->show();
    }
    m_owner.checkHeight();
}

void CommandItem::SetWidth(int width)
{
    // Non-control items and negative widths raise error 5.
    if (m_style != CommandStyle::Control || width < 0)
        raiseInvalidCall();
    m_width = width;
    // A positive width fixes the slot; 0 lifts both limits, so after SetWidth(120) then
    // SetWidth(0) the widget's own size applies again.
    if (width > 0) {
        m_holder->setFixedWidth(width);
    } else {
        m_holder->setMinimumWidth(0);
        m_holder->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void CommandItem::Click()
{
    // A hidden action is not disabled for a trigger from code, so both states
    // are checked here.
    if (m_style == CommandStyle::Separator || !m_enabled || !m_visible)
        return;
    // trigger() flips a check item before emitting triggered, which reaches ButtonClick through
    // the constructor's connection.
    m_action->trigger();
}

// ---------------------------------------------------------------------------
// CommandBand

CommandBand::CommandBand(CommandBar& owner, const QString& key, const QString& caption)
    : QObject(&owner), m_owner(owner), m_key(key), m_caption(caption)
{
}

void CommandBand::SetCaption(const QString& caption)
{
    // The caption becomes the toolbar's window title during rebuild, so a change needs one.
    m_caption = caption;
    m_owner.structureChanged();
}

bool CommandBand::Contains(const CommandItem& item) const
{
    // A linear search by pointer identity.
    return std::find(m_controls.begin(), m_controls.end(), &item) != m_controls.end();
}

std::ptrdiff_t CommandBand::positionOf(const CommandItem& anchor) const
{
    // An anchor that is not on this bar raises 35601 (ElementNotFound).
    const auto found = std::find(m_controls.begin(), m_controls.end(), &anchor);
    if (found == m_controls.end())
        RaiseControlError(controlErr::ElementNotFound, kCommandBarSource);
    return found - m_controls.begin();
}

void CommandBand::insertAt(CommandItem& item, std::ptrdiff_t position)
{
    // Order matters: ownership (error 5), then a duplicate (35602), and only then the insert and
    // the rebuild.
    m_owner.requireOwn(item);
    // One action cannot stand twice in one menu or toolbar.
    if (Contains(item))
        RaiseControlError(controlErr::KeyNotUnique, kCommandBarSource);
    m_controls.insert(m_controls.begin() + position, &item);
    m_owner.structureChanged();
}

CommandItem& CommandBand::Append(CommandItem& item)
{
    // Appending is inserting at the end index.
    insertAt(item, static_cast<std::ptrdiff_t>(m_controls.size()));
    return item;
}

CommandItem& CommandBand::InsertBefore(CommandItem& item, const CommandItem& before)
{
    insertAt(item, positionOf(before));
    return item;
}

CommandItem& CommandBand::InsertAfter(CommandItem& item, const CommandItem& after)
{
    // After the last item the position equals the size, the same as Append.
    insertAt(item, positionOf(after) + 1);
    return item;
}

// ---------------------------------------------------------------------------
// CommandBar

CommandBar::CommandBar(QWidget* parent) : QWidget(parent)
{
    // The menu bar and toolbar stack vertically with no margins or spacing, so the control is
    // exactly as tall as the shown one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_menuBar = new QMenuBar(this);
    // The menu bar stands in the window's own band, under the window's control,
    // also on desktops that would move it to a global menu.
    m_menuBar->setNativeMenuBar(false);
    // Both widgets start hidden; rebuild shows the one that matches the displayed bar.
    m_menuBar->hide();
    layout->addWidget(m_menuBar);

    m_toolBar = new QToolBar(this);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Uses the size of the default image list until SetImageList replaces it.
    m_toolBar->setIconSize(m_images.ImageSize());
    m_toolBar->hide();
    layout->addWidget(m_toolBar);

    // The fixed vertical policy keeps the height at the shown bar's size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CommandBar::~CommandBar()
{
    // Take every action off the widgets before the items go, so that no widget
    // is left holding a control item's slot that its action deletes.
    m_menuBar->clear();
    m_toolBar->clear();
    for (auto& [bar, menu] : m_menus)
        menu->clear();
    // Items are deleted here; bars and menus go with the control as its QObject children.
    for (CommandItem* item : m_items)
        delete item;
    m_items.clear();
    m_itemsByKey.clear();
}

CommandItem& CommandBar::AddItem(const QString& key, const QString& image, const QString& caption,
                                 CommandStyle style, const QString& toolTipText, int shortcutKey,
                                 int shortcutShift)
{
    // An empty key raises 35603 (InvalidKey) and a taken one 35602 (KeyNotUnique).
    if (key.isEmpty())
        RaiseControlError(controlErr::InvalidKey, kCommandBarSource);
    if (m_itemsByKey.contains(key))
        RaiseControlError(controlErr::KeyNotUnique, kCommandBarSource);
    // An enum value outside the four styles, for example one cast from 2, raises error 5.
    switch (style) {
    case CommandStyle::Normal:
    case CommandStyle::Separator:
    case CommandStyle::Control:
    case CommandStyle::Check: break;
    default: raiseInvalidCall();
    }
    // Checked before the item exists, so that a bad shortcut adds nothing.
    ShortcutSequence(shortcutKey, shortcutShift);

    // The setters run while the item stands on no bar, so their checkHeight calls change nothing
    // shown.
    auto* item = new CommandItem(*this, key, style);
    item->SetCaption(caption);
    item->SetToolTipText(toolTipText);
    item->SetImage(image);
    item->SetShortcut(shortcutKey, shortcutShift);
    // The control carries every item's action, so that a shortcut works while
    // the control is shown, also for an item that stands on no bar.
    addAction(item->Action());
    // The vector keeps the order of adding; the hash serves lookups by key.
    m_items.push_back(item);
    m_itemsByKey.insert(key, item);
    return *item;
}

CommandItem& CommandBar::Item(const QString& key) const
{
    // A missing key gives null from value(), which then raises 35601.
    CommandItem* item = m_itemsByKey.value(key);
    if (!item)
        RaiseControlError(controlErr::ElementNotFound, kCommandBarSource);
    return *item;
}

CommandBand& CommandBar::AddBar(const QString& key, const QString& caption)
{
    if (key.isEmpty())
        RaiseControlError(controlErr::InvalidKey, kCommandBarSource);
    if (m_barsByKey.contains(key))
        RaiseControlError(controlErr::KeyNotUnique, kCommandBarSource);
    // Bars are children of the control and stay as long as it does.
    auto* bar = new CommandBand(*this, key, caption);
    m_bars.push_back(bar);
    m_barsByKey.insert(key, bar);
    return *bar;
}

CommandBand& CommandBar::Bar(const QString& key) const
{
    CommandBand* bar = m_barsByKey.value(key);
    if (!bar)
        RaiseControlError(controlErr::ElementNotFound, kCommandBarSource);
    return *bar;
}

void CommandBar::requireOwn(const CommandItem& item) const
{
    // Ownership is identity of the owning control, not equality of keys.
    if (&item.Owner() != this)
        raiseInvalidCall();
}

void CommandBar::requireOwn(const CommandBand& bar) const
{
    if (&bar.Owner() != this)
        raiseInvalidCall();
}

void CommandBar::SetMenuBar(CommandBand& bar)
{
    display(bar, true);
}

void CommandBar::SetToolBar(CommandBand& bar)
{
    display(bar, false);
}

void CommandBar::display(CommandBand& bar, bool asMenuBar)
{
    requireOwn(bar);
    // Only one bar is displayed; a new call replaces the previous one and its mode.
    m_displayed = &bar;
    m_displayAsMenuBar = asMenuBar;
    structureChanged();
}

QIcon CommandBar::iconFor(const QString& imageKey) const
{
    // An empty or unknown key shows no picture.
    if (imageKey.isEmpty() || !m_images.Exists(imageKey))
        return {};
    QIcon icon = m_images.Image(imageKey);
    // The hot picture is added in Active mode, which toolbar buttons use under the mouse.
    if (m_hotImages.Exists(imageKey)) {
        const QIcon hot = m_hotImages.Image(imageKey);
        icon.addPixmap(hot.pixmap(m_hotImages.ImageSize()), QIcon::Active);
    }
    return icon;
}

void CommandBar::SetImageList(const ImageList& images)
{
    // The list is copied and every item's key is resolved again against it; the toolbar's icon
    // size follows the new list.
    m_images = images;
    m_toolBar->setIconSize(images.ImageSize());
    for (CommandItem* item : m_items)
        item->applyIcon();
    checkHeight();
}

void CommandBar::SetHotImageList(const ImageList& images)
{
    // Only the hover pictures change, not the icon size, so no height check is needed.
    m_hotImages = images;
    for (CommandItem* item : m_items)
        item->applyIcon();
}

void CommandBar::SetToolButtonStyle(Qt::ToolButtonStyle style)
{
    m_toolBar->setToolButtonStyle(style);
    checkHeight();
}

void CommandBar::SetUpdateSwitch(bool on)
{
    // Turning the switch on rebuilds only if a change was put off; turning it off just defers
    // later changes.
    m_updateOn = on;
    if (on && m_dirty)
        rebuild();
}

void CommandBar::structureChanged()
{
    // The dirty flag remembers a rebuild skipped while the switch is off.
    m_dirty = true;
    if (m_updateOn)
        rebuild();
}

QMenu* CommandBar::menuFor(const CommandBand& bar)
{
    // operator[] inserts a null entry on first use; the menu is created then and kept for the
    // control's life.
    QMenu*& menu = m_menus[&bar];
    if (!menu)
        menu = new QMenu(this);
    return menu;
}

QMenu* CommandBar::MenuOf(const CommandBand& bar) const
{
    const auto found = m_menus.find(&bar);
    return found == m_menus.end() ? nullptr : found->second;
}

void CommandBar::rebuild()
{
    // Cleared first, so a rebuild started by a later switch-on is not repeated.
    m_dirty = false;

    // Every item that opens a bar gets that bar's menu; the menus are filled
    // once each, so a bar that opens from several items, or from inside
    // itself, is still built once.
    for (CommandItem* item : m_items) {
        // A popup bar takes precedence over the sub-menu flag; with neither, the action gets no
        // menu.
        QMenu* menu = nullptr;
        if (item->PopupBar()) {
            menu = menuFor(*item->PopupBar());
        } else if (item->SubMenu()) {
            if (!m_emptyMenu)
                m_emptyMenu = new QMenu(this);
            menu = m_emptyMenu;
        }
        // The menu is set only when it differs, so unchanged items keep their menu.
        if (item->Action()->menu() != menu)
            item->Action()->setMenu(menu);
    }
    // A menu opened from an item takes its title from that item's caption: a
    // QMenu's own title would be written into the item's action.
    for (auto& [bar, menu] : m_menus) {
        // Every menu created so far is cleared and filled again from its bar's current item list.
        menu->clear();
        for (CommandItem* item : bar->Controls())
            menu->addAction(item->Action());
    }

    // Both widgets are emptied and only the mode chosen in display() is refilled.
    m_menuBar->clear();
    m_toolBar->clear();
    if (m_displayed) {
        if (m_displayAsMenuBar) {
            for (CommandItem* item : m_displayed->Controls())
                m_menuBar->addAction(item->Action());
        } else {
            m_toolBar->setWindowTitle(m_displayed->Caption());
            for (CommandItem* item : m_displayed->Controls())
                m_toolBar->addAction(item->Action());
        }
    }
    // At most one widget is visible; with nothing displayed, both stay hidden.
    m_menuBar->setVisible(m_displayed && m_displayAsMenuBar);
    m_toolBar->setVisible(m_displayed && !m_displayAsMenuBar);

    // Rebuilt is emitted before the height check, so HeightChanged comes after it.
    emit Rebuilt();
    checkHeight();
}

int CommandBar::Height() const
{
    // Nothing displayed gives a height of 0.
    if (!m_displayed)
        return 0;
    // Until a layout or the window has given the control a width, its width is
    // a default that says nothing; the bar's preferred size does.
    const bool hasWidth = testAttribute(Qt::WA_Resized);
    // The menu bar wraps its entries into more rows on a narrow control, so its height depends on
    // the width; the toolbar's does not.
    if (m_displayAsMenuBar)
        return hasWidth ? m_menuBar->heightForWidth(width()) : m_menuBar->sizeHint().height();
    return m_toolBar->sizeHint().height();
}

void CommandBar::checkHeight()
{
    const int height = Height();
    // m_reportedHeight starts at 0, so the first displayed bar with a height reports a change.
    if (height == m_reportedHeight)
        return;
    m_reportedHeight = height;
    emit HeightChanged();
}

void CommandBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change how many rows the menu bar needs.
    checkHeight();
}

void CommandBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Font and style changes alter the size hints that Height() reads.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        checkHeight();
}

}  // namespace ui
