#pragma once

// The base of every window of the program. It puts the window in the forms
// registry when it loads and takes it out when it unloads, runs it modally
// through the message seam, and traps the run-time errors of its handlers
// (HandlerTrap): each is reported through LIB_ErrorHandle, and when the
// reporter answers that the window was unloaded under it (error 364) the
// window unloads. Nothing a handler throws ever reaches Qt's event loop.

#include "platform/ui/forms.h"

#include <QDialog>
#include <QPointer>

#include <type_traits>
#include <utility>

// The trap every window's handlers run under, shared by the dialogs and the
// main window: a handler's run-time error is recorded as the pending error
// and reported through LIB_ErrorHandle; when the reporter answers that the
// window was unloaded under the handler (error 364), the window unloads.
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

class Form : public QDialog, public HandlerTrap {
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = {}, ui::FormKind kind = ui::FormKind::Owned);
    ~Form() override;

    // The runtime's Unload: QueryUnload may cancel it; otherwise FormUnload
    // runs, the window leaves the registry and is destroyed once control
    // returns to the event loop (a handler of the window may still be
    // running). True when the window is unloaded.
    bool Unload();
    bool IsUnloaded() const { return m_unloaded; }

    // Shows the window modally through the seam and returns its result.
    int ShowModal();

protected:
    // The window is asked before it unloads; setting cancel keeps it loaded.
    virtual void QueryUnload(bool& cancel) { Q_UNUSED(cancel); }
    // The window is unloading.
    virtual void FormUnload() {}

    void closeEvent(QCloseEvent* event) override;
    void UnloadAfterReport() override { Unload(); }

private:
    bool unloadSteps();

    bool m_unloaded = false;
    bool m_unloading = false;
};

// Unloads the window held by the variable and clears the variable. Nothing
// happens for a variable that holds no window; a window that refuses to
// unload stays, and so does the variable.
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

// Places a window on its screen: centred across, and centred down and then
// raised by 270 twips when that would put its top more than 270 twips down.
// A non-zero flag puts it at the top, centred across.
void LIB_CenterForm(QWidget& window, qint16 flag);
