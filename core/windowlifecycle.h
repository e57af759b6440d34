#pragma once

// The life of every window of the program, written once for the three kinds
// of window there are: the dialogs (Form, a QDialog), the main window (a
// QMainWindow) and the main window's child windows (DeskWindow, a plain
// QWidget). A window of any kind
//   - is put in the forms registry when it is built, with its kind, and taken
//     out when it unloads or is destroyed;
//   - unloads as the runtime's forms do: QueryUnload may refuse, FormUnload
//     runs, the window leaves the registry and is destroyed once control is
//     back in the event loop (a handler of the window may still be running);
//   - goes the same way when the worker closes it (the close box, Alt+F4, the
//     frame of a child window), and stays when QueryUnload refuses;
//   - runs its handlers under the trap (HandlerTrap): a run-time error is
//     reported through LIB_ErrorHandle, and when the reporter answers that
//     the window was unloaded under the handler (error 364) the window
//     unloads. Nothing a handler throws ever reaches Qt's event loop.

#include "platform/ui/forms.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <type_traits>
#include <utility>

class QCloseEvent;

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

private:
    // Reports the exception in flight as the pending run-time error.
    void reportCurrentException();

    QObject& m_window;
};

// The part of the life that is the same for every kind of window. Reached
// from a bare QWidget* (LIB_UnloadForm) by dynamic_cast.
class WindowLifecycleBase : public HandlerTrap {
public:
    ~WindowLifecycleBase() override;

    // The runtime's Unload: QueryUnload may cancel it; otherwise FormUnload
    // runs, the window leaves the registry, closes, and is destroyed once
    // control returns to the event loop. True when the window is unloaded
    // (also when it already was).
    bool Unload();
    bool IsUnloaded() const { return m_unloaded; }

protected:
    WindowLifecycleBase(QWidget* window, ui::FormKind kind);

    // The window is asked before it unloads; setting cancel keeps it loaded.
    virtual void QueryUnload(bool& cancel) { Q_UNUSED(cancel); }
    // The window is unloading.
    virtual void FormUnload() {}

    // The close event of the window, whoever closes it.
    void closeRequested(QCloseEvent& event);
    void UnloadAfterReport() override { Unload(); }

private:
    // QueryUnload and FormUnload, trapped; true when the window unloaded.
    bool unloadSteps();

    QWidget& m_widget;
    bool m_unloaded = false;
    // FormUnload is running: a close it causes is part of the unload.
    bool m_unloading = false;
};

// The lifecycle on a Qt window class: QDialog, QMainWindow or QWidget.
template <typename QtWindow>
class WindowLifecycle : public QtWindow, public WindowLifecycleBase {
    static_assert(std::is_base_of_v<QWidget, QtWindow>);

protected:
    WindowLifecycle(QWidget* parent, Qt::WindowFlags flags, ui::FormKind kind)
        : QtWindow(parent, flags), WindowLifecycleBase(this, kind)
    {
    }

    void closeEvent(QCloseEvent* event) override { closeRequested(*event); }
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
