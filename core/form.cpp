/*
 * Implements the key rules of the two window bases and the placing of a window on its screen. Form
 * turns Escape into a click on its cancel button, or into Unload when it shows a close box.
 * DeskWindow stops any Enter or Escape that no control took. LIB_CenterForm works in twips with
 * banker's rounding, then goes back to pixels.
 */
#include "core/form.h"

#include "platform/runtime/conversion.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScreen>

namespace {

// The window shows a close box in its title bar: the platform's usual title
// bar has one unless the window chose its buttons and left it out.
bool showsCloseBox(const QWidget& window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return false;
    // A window that chose its own title buttons shows the close box only when it kept
    // WindowCloseButtonHint.
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
}

}  // namespace

Form::Form(QWidget* parent, Qt::WindowFlags flags, ui::FormKind kind) : WindowLifecycle(parent, flags, kind) {}

Form::~Form() = default;

int Form::ShowModal()
{
    return ui::runModal(*this);
}

void Form::SetCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

void Form::reject()
{
    if (m_cancelButton) {
        // As a click would: a hidden or disabled cancel does nothing.
        if (m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        // Once a cancel is set, Escape never falls through to Unload, even while that button is
        // hidden.
        return;
    }
    // QDialog::reject is never called, so Escape without a close box leaves the dialog shown.
    if (showsCloseBox(*this))
        Unload();
}

DeskWindow::DeskWindow(QWidget* parent, Qt::WindowFlags flags) : WindowLifecycle(parent, flags, ui::FormKind::MdiChild) {}

DeskWindow::~DeskWindow() = default;

void DeskWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the event keeps it from going on to the parent window.
        event->accept();
        return;
    default:
        WindowLifecycle::keyPressEvent(event);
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
            // For example, room 400 gives top 130 twips, while room 200 keeps top 200.
            top = room <= 270 ? room : room - 270;
        }
        // Back to whole pixels, the fraction dropped.
        window.move(area.left() + static_cast<int>(left / ui::kTwipsPerScreenPixel),
                    area.top() + static_cast<int>(top / ui::kTwipsPerScreenPixel));
    } catch (...) {
    }
}
