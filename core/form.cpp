#include "core/form.h"

#include "core/lasterror.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QScreen>

Form::Form(QWidget* parent, Qt::WindowFlags flags, ui::FormKind kind) : QDialog(parent, flags), HandlerTrap(this)
{
    ui::RegisterForm(this, kind);
}

Form::~Form()
{
    ui::UnregisterForm(this);
}

void HandlerTrap::reportCurrentException()
{
    LIB_SetErrFromCurrentException();
    if (LIB_ErrorHandle() == -1)
        UnloadAfterReport();
}

bool Form::unloadSteps()
{
    if (m_unloaded)
        return true;
    bool cancel = false;
    QueryUnload(cancel);
    if (cancel)
        return false;
    m_unloading = true;
    FormUnload();
    m_unloaded = true;
    ui::UnregisterForm(this);
    return true;
}

bool Form::Unload()
{
    if (m_unloaded)
        return true;
    bool unloaded = false;
    Trap([&] { unloaded = unloadSteps(); });
    if (!unloaded)
        return false;
    // A modal loop of this window ends with it.
    if (isVisible())
        done(QDialog::Rejected);
    hide();
    deleteLater();
    return true;
}

int Form::ShowModal()
{
    return ui::runModal(*this);
}

void Form::closeEvent(QCloseEvent* event)
{
    // Closed by the worker (the close box, Alt+F4) or by done(): the window
    // unloads as the runtime's forms do, unless it refuses.
    if (m_unloading || m_unloaded) {
        event->accept();
        return;
    }
    bool unloaded = false;
    Trap([&] { unloaded = unloadSteps(); });
    if (!unloaded) {
        event->ignore();
        return;
    }
    event->accept();
    deleteLater();
}

void LIB_UnloadForm(QWidget* window)
{
    if (!window)
        return;
    try {
        if (auto* form = qobject_cast<Form*>(window)) {
            form->Unload();
            return;
        }
        if (window->close()) {
            ui::UnregisterForm(window);
            window->deleteLater();
        }
    } catch (...) {
    }
}

void LIB_CenterForm(QWidget& window, qint16 flag)
{
    try {
        const QScreen* screen = window.screen();
        if (!screen)
            return;
        const QRect area = screen->geometry();
        const QRect frame = window.frameGeometry();
        const qint64 screenWidth = area.width() * ui::kTwipsPerScreenPixel;
        const qint64 screenHeight = area.height() * ui::kTwipsPerScreenPixel;
        const qint64 width = frame.width() * ui::kTwipsPerScreenPixel;
        const qint64 height = frame.height() * ui::kTwipsPerScreenPixel;
        const qint64 left = static_cast<qint64>(rt::BankersRound((screenWidth - width) / 2.0));
        qint64 top = 0;
        if (flag == 0) {
            const qint64 room = static_cast<qint64>(rt::BankersRound((screenHeight - height) / 2.0));
            top = room <= 270 ? room : room - 270;
        }
        // Back to whole pixels, the fraction dropped.
        window.move(area.left() + static_cast<int>(left / ui::kTwipsPerScreenPixel),
                    area.top() + static_cast<int>(top / ui::kTwipsPerScreenPixel));
    } catch (...) {
    }
}
