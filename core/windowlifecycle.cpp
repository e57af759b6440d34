#include "core/windowlifecycle.h"

#include "core/lasterror.h"

#include <QCloseEvent>
#include <QDialog>

#include <utility>

void HandlerTrap::reportCurrentException()
{
    LIB_SetErrFromCurrentException();
    if (LIB_ErrorHandle() == -1)
        UnloadAfterReport();
}

WindowLifecycleBase::WindowLifecycleBase(QWidget* window, ui::FormKind kind) : HandlerTrap(window), m_widget(*window)
{
    ui::RegisterForm(window, kind);
}

WindowLifecycleBase::~WindowLifecycleBase()
{
    ui::UnregisterForm(&m_widget);
}

void WindowLifecycleBase::LoadAtFirstShow(std::function<void()> load)
{
    m_loadsAtFirstShow = true;
    m_firstShowLoad = std::move(load);
}

bool WindowLifecycleBase::ReadyToShow()
{
    // A window that loads in its constructor shows as it always did.
    if (!m_loadsAtFirstShow)
        return true;
    if (m_unloaded)
        return false;
    if (!m_firstShowLoad)
        return true;
    // Taken before it runs: a show the load causes itself finds it gone.
    const std::function<void()> load = std::exchange(m_firstShowLoad, nullptr);
    const bool loaded = Trap(load);
    if (m_unloaded)
        return false;
    if (loaded)
        return true;
    // The error is reported; the half-loaded window goes as one whose
    // constructor failed, without the unload steps of a loaded window.
    m_unloaded = true;
    ui::UnregisterForm(&m_widget);
    destroyLater();
    return false;
}

bool WindowLifecycleBase::unloadSteps()
{
    if (m_unloaded)
        return true;
    if (m_firstShowLoad) {
        // Never loaded, so there is nothing to ask about or to put away.
        m_firstShowLoad = nullptr;
        m_unloaded = true;
        ui::UnregisterForm(&m_widget);
        return true;
    }
    bool unloaded = false;
    Trap([&] {
        bool cancel = false;
        QueryUnload(cancel);
        if (cancel)
            return;
        m_unloading = true;
        FormUnload();
        m_unloaded = true;
        ui::UnregisterForm(&m_widget);
        unloaded = true;
    });
    return unloaded;
}

bool WindowLifecycleBase::Unload()
{
    if (m_unloaded)
        return true;
    if (!unloadSteps())
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(&m_widget)) {
        // A modal loop of this window ends with it.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    } else {
        // Closed, not only hidden: the main window's close is what ends the
        // program once it is the last window.
        m_widget.close();
    }
    m_widget.hide();
    destroyLater();
    return true;
}

void WindowLifecycleBase::closeRequested(QCloseEvent& event)
{
    // Closed by the worker (the close box, Alt+F4, a child window's frame)
    // or by the unload itself: the window unloads as the runtime's forms
    // do, unless it refuses.
    if (m_unloading || m_unloaded) {
        event.accept();
        return;
    }
    if (!unloadSteps()) {
        event.ignore();
        return;
    }
    event.accept();
    destroyLater();
}

void WindowLifecycleBase::destroyLater()
{
    if (HandlerRunning()) {
        m_destroyWhenReturned = true;
        return;
    }
    m_widget.deleteLater();
}

void WindowLifecycleBase::HandlersReturned()
{
    if (std::exchange(m_destroyWhenReturned, false))
        m_widget.deleteLater();
}

void LIB_UnloadForm(QWidget* window)
{
    if (!window)
        return;
    try {
        if (auto* lifecycle = dynamic_cast<WindowLifecycleBase*>(window)) {
            lifecycle->Unload();
            return;
        }
        if (window->close()) {
            ui::UnregisterForm(window);
            window->deleteLater();
        }
    } catch (...) {
    }
}
