#pragma once

// The checks of the display tests: what the X server shows of a window, as a
// worker at that screen would see it. Each check records its failures with
// the window's caption, so one table row's fault does not hide the next.

#include "platform/ui/scriptedmessages.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QMenu;
class QTimer;

namespace displaytest {

// A top-level window (a dialog, the main window, an owned tool window):
// mapped by the server's own account, neither 0 wide nor 0 high, inside the
// screen, titled exactly `caption` (unless it has no frame to show a title
// in), and drawn (the screen where it lies is
// not a single colour). With VORLEX_DISPLAY_SHOTS set to a folder, its
// picture is saved there for a person to look at.
void ExpectOnScreen(const QWidget& window, const QString& caption);

// A child window of the main window (a desk, a manager): the main window
// on the screen, the child's frame titled exactly `caption`, the child shown
// with a size, inside the screen, and drawn there.
void ExpectChildOnScreen(const QWidget& child, const QString& caption);

// Activates the window as the worker's click on it does (a bare X server
// activates nothing by itself) and returns the control that has the focus.
// The click is at the window's centre, or at the screen's point given.
QWidget* ActivateAsWorker(QWidget& window, std::optional<QPoint> at = std::nullopt);

// A pop-up menu of the window, opened by `open` as the worker opens it: the
// window in front first, with the window manager done with what the program
// asked of it, then the menu mapped, over every other window and drawn on
// the screen, where SaveShot saves the window with the menu open. Closed
// again as the worker's click elsewhere would.
void ExpectMenuOnScreen(QWidget& window, QMenu& menu, const QString& what, const std::function<void()>& open);

// The window manager raises `behind`, a window under the modal window in
// front, over it (as a click on its title does): the window in front comes
// back above it, nothing lies over it, and the program goes quiet.
void ExpectBackAboveWhatIsRaised(QWidget& front, QWidget& behind);

// Waits until the top-level window is gone from the screen: destroyed, or
// no longer viewable by the server's account. The guard is taken while the
// window lives: it may be destroyed under the wait.
bool WaitGone(const QPointer<QWidget>& window);

// Saves the screen where the window lies when VORLEX_DISPLAY_SHOTS is set.
void SaveShot(const QWidget& window, const QString& name);

// The window saved as SaveShot saves it, once it has drawn what the last
// step changed: steps that run inside a modal loop have not painted yet.
void Shot(QWidget& window, const QString& name);

// Tab goes from list to another control of window, Shift+Tab back to list
// and on to the control before it: a worker on the keyboard never stays in
// the list. The focus starts in list.
void ExpectTabLeavesTheList(QWidget& list, const QWidget* window);

// Watches, while it lives, for the progress window ("frmShowRate") a long
// list shows between its batches: the first time events run with it on the
// screen, it is checked there with its caption, kept in `shown` and handed
// to atShow (which may press its Cancel).
class ProgressOnScreen {
public:
    ProgressOnScreen(const QString& caption, std::function<void(QWidget&)> atShow);
    ~ProgressOnScreen();

    QPointer<QWidget> shown;

private:
    std::unique_ptr<QTimer> m_watch;
};

// The message seam of the display tests: the script answers every box as in
// the other window tests, and each box and input box is then shown for real
// on the X server, checked as a window (its title is the box's title) and
// closed with the button the script chose.
class OnScreenMessages : public ui::MessageSeam {
public:
    explicit OnScreenMessages(ui::ScriptedMessages& script) : m_script(script) {}

    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override;
    ui::InputAnswer inputBox(const ui::InputRequest& request) override;
    int runModal(QDialog& dialog) override { return m_script.runModal(dialog); }
    int popupMenu(const ui::PopupMenuRequest& request) override { return m_script.popupMenu(request); }

    int boxesShown() const { return m_boxesShown; }

private:
    ui::ScriptedMessages& m_script;
    int m_boxesShown = 0;
};

}  // namespace displaytest
