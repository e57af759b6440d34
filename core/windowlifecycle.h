#pragma once

// The life of every window of the program, written once for the three kinds
// of window there are: the dialogs (Form, a QDialog), the main window (a
// QMainWindow) and the main window's child windows (DeskWindow, a plain
// QWidget). A window of any kind
//   - is put in the forms registry when it is built, with its kind, and taken
//     out when it unloads or is destroyed;
//   - unloads as the runtime's forms do: QueryUnload may refuse, FormUnload
//     runs, the window leaves the registry and is destroyed once every
//     handler of the window that is running has returned and control is back
//     in the event loop. A handler that lets events run (a long list, a
//     progress window) may see its window closed meanwhile: the window is
//     then unloaded but still there, and so are its controls, whose own
//     event handling is below the window's handler;
//   - goes the same way when the worker closes it (the close box, Alt+F4, the
//     frame of a child window), and stays when QueryUnload refuses;
//   - runs its handlers under the trap (HandlerTrap): a run-time error is
//     reported through LIB_ErrorHandle, and when the reporter answers that
//     the window was unloaded under the handler (error 364) the window
//     unloads. Nothing a handler throws ever reaches Qt's event loop;
//   - loads in its constructor, or, when it declares so (LoadAtFirstShow),
//     once at its first show, before it is painted: a window that its opener
//     takes by name from the forms registry and then tells what to show (a
//     log head, a release-notes folder) loads with what it was told.

#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

class QCloseEvent;
class QShowEvent;

// The trap every window's handlers run under: a handler's run-time error is
// recorded as the pending error and reported through LIB_ErrorHandle; when
// the reporter answers that the window was unloaded under the handler (error
// 364), the window unloads.
class HandlerTrap {
public:
    virtual ~HandlerTrap() = default;

    // Runs a handler's body with its run-time errors trapped and reported.
    // False when the body failed.
    template <typename Body>
    bool Trap(Body&& body)
    {
        const Running running(*this);
        try {
            std::forward<Body>(body)();
            return true;
        } catch (...) {
            reportCurrentException();
            return false;
        }
    }

    // Connects a signal to a handler whose run-time errors are trapped; the
    // connection ends with the window.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection On(Sender* sender, Signal signal, Handler&& handler)
    {
        // Qt finds how many of the signal's arguments the handler takes by
        // trying calls; the constraint lets it.
        return QObject::connect(sender, signal, &m_window,
                                [this, handler = std::forward<Handler>(handler)](auto&&... arguments)
                                    requires std::is_invocable_v<std::decay_t<Handler>&, decltype(arguments)...>
                                { Trap([&] { handler(std::forward<decltype(arguments)>(arguments)...); }); });
    }

protected:
    explicit HandlerTrap(QObject* window) : m_window(*window) {}

    // The reporter answered that the window is gone under its handler.
    virtual void UnloadAfterReport() = 0;

    // A handler of the window is running (handlers may nest).
    bool HandlerRunning() const { return m_running > 0; }
    // The last handler of the window that was running has returned.
    virtual void HandlersReturned() {}

private:
    // Counts a handler as running while it runs. A window destroyed under
    // its handler all the same (its parent went) is not touched afterwards.
    class Running {
    public:
        explicit Running(HandlerTrap& trap) : m_trap(trap), m_window(&trap.m_window) { ++m_trap.m_running; }
        ~Running()
        {
            if (m_window && --m_trap.m_running == 0)
                m_trap.HandlersReturned();
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        HandlerTrap& m_trap;
        const QPointer<QObject> m_window;
    };

    // Reports the exception in flight as the pending run-time error.
    void reportCurrentException();

    QObject& m_window;
    int m_running = 0;
};

// The part of the life that is the same for every kind of window. Reached
// from a bare QWidget* (LIB_UnloadForm) by dynamic_cast.
class WindowLifecycleBase : public HandlerTrap, public ui::ShowReadiness {
public:
    ~WindowLifecycleBase() override;

    // The runtime's Unload: QueryUnload may cancel it; otherwise FormUnload
    // runs, the window leaves the registry, closes, and is destroyed once
    // control returns to the event loop. True when the window is unloaded
    // (also when it already was).
    bool Unload();
    bool IsUnloaded() const { return m_unloaded; }

    // Runs the load declared with LoadAtFirstShow if it has not run yet; the
    // window's show does this by itself, and so does the seam before a modal
    // loop. False when the window must not show: its load failed (reported
    // through LIB_ErrorHandle), or the window unloaded during it or before.
    // A window without such a load is always ready, as it always was.
    bool ReadyToShow() override;

protected:
    WindowLifecycleBase(QWidget* window, ui::FormKind kind);

    // Declared in the constructor of a window that loads at its first show
    // rather than at once: the load runs once, before the window is first
    // painted, and sees every member its opener set in between. A load that
    // fails is reported through LIB_ErrorHandle and the window goes without
    // showing, as a window whose constructor failed never shows: it leaves
    // the registry and is destroyed, and neither QueryUnload nor FormUnload
    // runs for a window that never was loaded. A load that unloads the window
    // (Unload, or error 364) keeps it from showing too. A window unloaded
    // before its first show never loads, and skips the same two steps.
    void LoadAtFirstShow(std::function<void()> load);

    // The window is asked before it unloads; setting cancel keeps it loaded.
    virtual void QueryUnload(bool& cancel) { Q_UNUSED(cancel); }
    // The window is unloading.
    virtual void FormUnload() {}

    // The close event of the window, whoever closes it.
    void closeRequested(QCloseEvent& event);
    void UnloadAfterReport() override { Unload(); }
    void HandlersReturned() override;

private:
    // The window is destroyed once control is back in the event loop, and
    // not before the handlers of it that are running have returned: Qt
    // destroys a window closed during events that a handler lets run (a long
    // list's progress) as soon as that handler lets events run again, while
    // the handler, and the control whose event it handles, still use it.
    void destroyLater();

    // QueryUnload and FormUnload, trapped; true when the window unloaded.
    bool unloadSteps();

    QWidget& m_widget;
    bool m_unloaded = false;
    // FormUnload is running: a close it causes is part of the unload.
    bool m_unloading = false;
    // The window loads at its first show (LoadAtFirstShow), and the load
    // still to run; empty once it has run or the window went.
    bool m_loadsAtFirstShow = false;
    std::function<void()> m_firstShowLoad;
    // Gone from the registry, destroyed once its running handlers return.
    bool m_destroyWhenReturned = false;
};

// The lifecycle on a Qt window class: QDialog, QMainWindow or QWidget.
template <typename QtWindow>
class WindowLifecycle : public QtWindow, public WindowLifecycleBase {
    static_assert(std::is_base_of_v<QWidget, QtWindow>);

public:
    // A window asked to show runs its load at the first show first, and stays
    // hidden when it is not ready (ReadyToShow).
    void setVisible(bool visible) override
    {
        if (visible && !ReadyToShow())
            return;
        QtWindow::setVisible(visible);
    }

protected:
    WindowLifecycle(QWidget* parent, Qt::WindowFlags flags, ui::FormKind kind)
        : QtWindow(parent, flags), WindowLifecycleBase(this, kind)
    {
    }

    void closeEvent(QCloseEvent* event) override { closeRequested(*event); }

    // A child window that shows with its parent is never asked to show
    // itself: its load runs here, still before it is painted. One that is not
    // ready is hidden again once this show is over.
    void showEvent(QShowEvent* event) override
    {
        if (!ReadyToShow()) {
            QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
            return;
        }
        QtWindow::showEvent(event);
    }
};

// Unloads the window held by the variable and clears the variable. Nothing
// happens for a variable that holds no window; a window that refuses to
// unload stays, and so does the variable. A window of another kind (a plain
// widget the registry holds) is closed and taken out of the registry.
void LIB_UnloadForm(QWidget* window);
template <typename Window>
void LIB_UnloadForm(Window*& variable)
{
    QPointer<QWidget> window(variable);
    LIB_UnloadForm(window.data());
    if (!window || !ui::IsFormLoaded(window))
        variable = nullptr;
}
template <typename Window>
void LIB_UnloadForm(QPointer<Window>& variable)
{
    Window* window = variable.data();
    LIB_UnloadForm(window);
    if (!window)
        variable.clear();
}
