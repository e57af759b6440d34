/*
 * Wraps a QTabBar in a widget that paints the tab-widget pane itself and maps the strip's
 * positions from 1 and its string keys onto the bar's 0-based tabs, each tab's key kept in the
 * bar's tab data. The nested Bar turns a mouse, Space or access-key selection of the tab that is
 * current already into Click and offers keys to KeyDown before Qt sees them. The strip connects
 * the bar's currentChanged to Click, so every other selection arrives that way. Changes the strip
 * makes itself run under a QSignalBlocker so they raise no Click. After any change that can alter
 * the bar's size, layoutBar asks the style where the bar goes, using the frame option
 * initFrameOption builds.
 */
#include "platform/ui/tabstrip.h"

#include "platform/ui/classickeys.h"
#include "platform/ui/controlerrors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyleOptionTabBarBase>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace ui {

namespace {

// The source name passed with every control error this strip raises.
const QString kTabStripSource = QStringLiteral("TabStrip");

}  // namespace

// The row of tabs. QTabBar reports a change of its current tab only; this bar
// also tells the strip when the worker selects the tab that is current
// already, with the mouse, Space or the tab's access key, and raises the
// strip's KeyDown before it handles a key.
class TabStrip::Bar : public QTabBar {
public:
    explicit Bar(TabStrip& strip) : QTabBar(&strip), m_strip(strip) {}

protected:
    // again is decided before Qt handles the press, because afterwards the pressed tab is current
    // whether or not it was before: pressing tab 2 while tab 2 is current gives true, pressing it
    // while tab 0 is current gives false, and Click then comes from currentChanged instead.
    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = tabAt(event->position().toPoint());
        m_pressed = event->button() == Qt::LeftButton && index >= 0 && isTabEnabled(index) ? index : -1;
        const bool again = m_pressed >= 0 && m_pressed == currentIndex() && selectsOn(QEvent::MouseButtonPress);
        // Qt's handling can raise Click, and a handler may delete the strip and this bar with it;
        // the pointer tells whether a member may still be touched.
        const QPointer<Bar> self(this);
        QTabBar::mousePressEvent(event);
        // Raised only when the pressed tab is still current, so a press that a handler moved
        // elsewhere raises nothing more.
        if (self && again && currentIndex() == m_pressed)
            emit m_strip.Click();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Styles that select on the release select there.
        const int index = tabAt(event->position().toPoint());
        // The release counts only on the tab the press began on, which m_pressed remembers.
        const bool again = event->button() == Qt::LeftButton && index >= 0 && index == m_pressed &&
                           index == currentIndex() && selectsOn(QEvent::MouseButtonRelease);
        // Cleared before Qt's handling, so a later release with no press over a tab matches
        // nothing.
        m_pressed = -1;
        const QPointer<Bar> self(this);
        QTabBar::mouseReleaseEvent(event);
        if (self && again && currentIndex() == index)
            emit m_strip.Click();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys with no classic code come back as 0 and skip KeyDown.
        int keyCode = VirtualKeyCode(event);
        if (keyCode != 0) {
            const QPointer<Bar> self(this);
            // Handlers get the code by pointer and may change it; the bar may be gone when they
            // return.
            emit m_strip.KeyDown(&keyCode, ShiftMask(event->modifiers()));
            if (!self)
                return;
            // A code set to 0 swallows the key: QTabBar never sees it, so neither arrow keys nor
            // Space act.
            if (keyCode == 0) {
                event->accept();
                return;
            }
        }
        // Space with no modifiers re-selects the current tab; it is accepted here and never
        // reaches QTabBar.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex() >= 0) {
            event->accept();
            emit m_strip.Click();
            return;
        }
        QTabBar::keyPressEvent(event);
    }

    bool event(QEvent* event) override
    {
        // Access keys arrive as shortcut events; every other event goes straight to QTabBar.
        if (event->type() != QEvent::Shortcut)
            return QTabBar::event(event);
        // The access key of the current tab's caption.
        const int current = currentIndex();
        // True when the shortcut is the current caption's mnemonic, as Alt+L is for "&Loans".
        const bool again = current >= 0 &&
                           QKeySequence::mnemonic(tabText(current)) == static_cast<QShortcutEvent*>(event)->key();
        const QPointer<Bar> self(this);
        const bool handled = QTabBar::event(event);
        if (self && again && currentIndex() == current)
            emit m_strip.Click();
        return handled;
    }

private:
    // Asks the style whether tabs are selected on the press or on the release, so only the handler
    // for that event raises the repeated Click.
    bool selectsOn(QEvent::Type type) const
    {
        QStyleOptionTabBarBase option;
        option.initFrom(this);
        option.documentMode = documentMode();
        return style()->styleHint(QStyle::SH_TabBar_SelectMouseType, &option, this) == type;
    }

    TabStrip& m_strip;
    // The enabled tab pressed with the left button, or -1; reset on every release.
    int m_pressed = -1;
};

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), m_bar(new Bar(*this))
{
    // The strip paints the pane in paintEvent, so the bar draws no base line; tabs keep their
    // natural width, scroll when they do not fit and are never elided.
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setElideMode(Qt::ElideNone);
    // A click on a tab gives the strip the focus, so that the keys the
    // windows take on a tab (Insert on a history tab) work at once.
    m_bar->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the strip goes to the bar, whose keyPressEvent raises KeyDown.
    setFocusProxy(m_bar);
    // Every change of the current tab that is not the strip's own (those run
    // with the bar's signals blocked) is a selection by the worker or by
    // Select.
    connect(m_bar, &QTabBar::currentChanged, this, [this] { emit Click(); });
    // Placed now so that the bar has a geometry before the strip's first resize.
    layoutBar();
}

TabStrip::~TabStrip() = default;

int TabStrip::Count() const
{
    return m_bar->count();
}

int TabStrip::barIndex(int index) const
{
    // With three tabs, positions 1 to 3 become bar indices 0 to 2; 0 and 4 raise the position
    // error.
    if (index < 1 || index > Count())
        RaiseControlError(controlErr::IndexOutOfBounds, kTabStripSource);
    return index - 1;
}

int TabStrip::Add(const QString& key, const QString& caption)
{
    // HasKey answers false for the empty key, so any number of tabs may carry it.
    if (HasKey(key))
        RaiseControlError(controlErr::KeyNotUnique, kTabStripSource);
    int index = 0;
    {
        // QTabBar makes the first tab added current; blocked so that selection raises no Click.
        const QSignalBlocker quiet(m_bar);
        index = m_bar->addTab(caption);
        m_bar->setTabData(index, key);
    }
    layoutBar();
    // Bar index 0 is position 1.
    return index + 1;
}

void TabStrip::Remove(int index)
{
    const int at = barIndex(index);
    {
        // Removing the current tab moves the selection on; blocked so that move raises no Click.
        const QSignalBlocker quiet(m_bar);
        m_bar->removeTab(at);
    }
    layoutBar();
}

void TabStrip::Clear()
{
    {
        const QSignalBlocker quiet(m_bar);
        // Taken from the end, one at a time, until none is left.
        while (m_bar->count() > 0)
            m_bar->removeTab(m_bar->count() - 1);
    }
    layoutBar();
}

int TabStrip::Index(const QString& key) const
{
    // The empty key raises its own error rather than not-found.
    if (key.isEmpty())
        RaiseControlError(controlErr::InvalidKey, kTabStripSource);
    // The tabs are searched in order and the key is compared exactly, case included.
    for (int i = 0; i < m_bar->count(); ++i) {
        if (m_bar->tabData(i).toString() == key)
            return i + 1;
    }
    RaiseControlError(controlErr::ElementNotFound, kTabStripSource);
}

bool TabStrip::HasKey(const QString& key) const
{
    // Unlike Index, the empty key is answered false instead of raising.
    if (key.isEmpty())
        return false;
    for (int i = 0; i < m_bar->count(); ++i) {
        if (m_bar->tabData(i).toString() == key)
            return true;
    }
    return false;
}

QString TabStrip::Key(int index) const
{
    return m_bar->tabData(barIndex(index)).toString();
}

QString TabStrip::Caption(int index) const
{
    return m_bar->tabText(barIndex(index));
}

void TabStrip::SetCaption(int index, const QString& caption)
{
    m_bar->setTabText(barIndex(index), caption);
    // A new caption changes the bar's size, so the bar is placed again.
    layoutBar();
}

bool TabStrip::TabEnabled(int index) const
{
    return m_bar->isTabEnabled(barIndex(index));
}

void TabStrip::SetTabEnabled(int index, bool enabled)
{
    const int at = barIndex(index);
    // Any move of the selection that disabling the current tab causes raises no Click.
    const QSignalBlocker quiet(m_bar);
    m_bar->setTabEnabled(at, enabled);
}

int TabStrip::SelectedIndex() const
{
    // The bar's index is -1 with no tabs, so the position is 0.
    return m_bar->currentIndex() + 1;
}

QString TabStrip::SelectedKey() const
{
    const int current = m_bar->currentIndex();
    return current < 0 ? QString() : m_bar->tabData(current).toString();
}

bool TabStrip::Select(int index)
{
    const int at = barIndex(index);
    if (!m_bar->isTabEnabled(at))
        return false;
    // Setting the current index to itself would emit nothing, so the repeat is raised here.
    if (at == m_bar->currentIndex())
        emit Click();
    else
        m_bar->setCurrentIndex(at);  // Click comes with the change
    return true;
}

bool TabStrip::Select(const QString& key)
{
    // Index raises for an empty or unknown key before the position is checked.
    return Select(Index(key));
}

QRect TabStrip::ClientRect() const
{
    QStyleOptionTabWidgetFrame option;
    initFrameOption(option);
    // The style gives the pane's content rectangle in strip coordinates; pos() shifts it into the
    // parent's, where the window places its page controls.
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).translated(pos());
}

QTabBar* TabStrip::TabBarWidget() const
{
    return m_bar;
}

void TabStrip::initFrameOption(QStyleOptionTabWidgetFrame& option) const
{
    // As QTabWidget describes its frame to the style, without corner widgets.
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.shape = m_bar->shape();
    option.tabBarSize = m_bar->sizeHint();
    option.tabBarRect = m_bar->geometry();
    const int current = m_bar->currentIndex();
    // Tab rectangles are in the bar's coordinates, so the bar's offset in the strip is added; the
    // rectangle is empty while no tab is current.
    option.selectedTabRect = current < 0 ? QRect() : m_bar->tabRect(current).translated(m_bar->pos());
    // Zero sizes keep the style from reserving room for corner widgets.
    option.leftCornerWidgetSize = QSize(0, 0);
    option.rightCornerWidgetSize = QSize(0, 0);
}

void TabStrip::layoutBar()
{
    QStyleOptionTabWidgetFrame option;
    initFrameOption(option);
    // The style places the bar within the strip from the frame option; update repaints the pane
    // around it.
    m_bar->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
    update();
}

void TabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBar();
}

void TabStrip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initFrameOption(option);
    // Only the pane frame is painted here; the bar, a child widget, paints its own tabs.
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void TabStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Style and font changes alter tab sizes and frame metrics, so the bar is placed again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        layoutBar();
}

}  // namespace ui
