#pragma once

// The tab strip of the information windows: a row of tabs over a client area,
// the pane the window lays its page controls over (they stay the window's
// controls, placed by the window at the strip's client area; the strip
// neither owns nor shows them). Tabs are numbered from 1 in their order on
// the strip and may carry a key, unique in the strip and compared exactly,
// case included.
//
// Click is raised each time a tab is selected: by the worker (a click on a
// tab, the arrow keys, Space, the access key of the tab's caption) or by the
// window (Select), and also when that tab was the selected one already. The
// windows lay out and query the selected tab afresh on every Click, so a
// worker who clicks the tab in front sees it read again; QTabBar alone says
// nothing when its current tab is chosen again. The selections the strip
// makes by itself (the first tab added becomes the selected one; removing or
// disabling the selected tab moves the selection on) raise no Click.
//
// A disabled tab cannot be selected, neither by the worker nor by the window.
//
// A position that is no tab raises run-time error 35600, a key no tab carries
// 35601, a key already taken 35602 and looking up the empty key 35603, as
// the collections of the common controls did.

#include <QRect>
#include <QString>
#include <QWidget>

class QTabBar;
class QStyleOptionTabWidgetFrame;

namespace ui {

class TabStrip : public QWidget {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);
    ~TabStrip() override;

    int Count() const;
    // Adds a tab at the end and returns its position. The key may be empty
    // for a tab reached only by its position; "&" before a letter of the
    // caption marks the access key, "&&" is an ampersand.
    int Add(const QString& key, const QString& caption);
    // Takes the tab away; the tabs after it move up one position.
    void Remove(int index);
    void Clear();

    // The position of the tab with the key.
    int Index(const QString& key) const;
    bool HasKey(const QString& key) const;
    QString Key(int index) const;
    QString Caption(int index) const;
    void SetCaption(int index, const QString& caption);
    bool TabEnabled(int index) const;
    void SetTabEnabled(int index, bool enabled);

    // The selected tab's position and key; 0 and empty while the strip has
    // no tab.
    int SelectedIndex() const;
    QString SelectedKey() const;
    // Selects the tab as the worker's click does and raises Click, also when
    // it is the selected tab already. A disabled tab stays unselected, no
    // Click comes, and the result is false.
    bool Select(int index);
    bool Select(const QString& key);

    // The client area: inside the pane below the tabs, in the coordinates of
    // the strip's parent, in pixels, as the strip's own geometry.
    QRect ClientRect() const;
    int ClientLeft() const { return ClientRect().left(); }
    int ClientTop() const { return ClientRect().top(); }
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }

    // The row of tabs, for tests that click a tab where the worker would.
    QTabBar* TabBarWidget() const;

signals:
    // A tab was selected, by the worker or by Select (above).
    void Click();
    // A key pressed while the strip has the focus, with the classic key code
    // and shift mask (1 Shift, 2 Ctrl, 4 Alt); a handler that sets the code
    // to 0 swallows the key.
    void KeyDown(int* keyCode, int shift);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Bar;
    friend class Bar;

    // The position checked: 35600 when it is no tab. Returns the bar's index.
    int barIndex(int index) const;
    void initFrameOption(QStyleOptionTabWidgetFrame& option) const;
    void layoutBar();

    Bar* m_bar = nullptr;
};

}  // namespace ui
