#pragma once

// The bases of the program's windows: Form for the dialogs and the tool
// windows, DeskWindow for the main window's child windows (the desks and the
// managers). Both live as core/windowlifecycle.h describes: the forms
// registry, QueryUnload/Unload/FormUnload, the close path and the handler
// trap.
//
// The keys, one rule for every window:
//   - A dialog (Form): Escape acts as the dialog's cancel where it has one
//     (the button named with SetCancelButton is clicked, as its click would
//     run), else as its close box where it shows one (the window unloads
//     through Unload, so QueryUnload may keep it); a dialog with neither
//     takes no Escape. Enter presses the dialog's default button where it
//     has one (QPushButton::setDefault), unless the control with the focus
//     takes Enter itself; a dialog without one sets its buttons'
//     setAutoDefault(false), so that Qt does not make one of them the
//     default. A dialog whose cancel depends on its state overrides reject().
//   - A desk child window (DeskWindow) takes neither: Enter from a barcode
//     scanner ends the scan in the box that has the focus and never presses
//     a button, and Escape never closes a desk with work in it.

#include "core/windowlifecycle.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;

class Form : public WindowLifecycle<QDialog> {
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = {}, ui::FormKind kind = ui::FormKind::Owned);
    ~Form() override;

    // Shows the window modally through the seam and returns its result.
    int ShowModal();

    // Escape, by the rule above. Not QDialog's reject: that would hide the
    // window and leave it loaded.
    void reject() override;

protected:
    // The button Escape clicks: the dialog's cancel.
    void SetCancelButton(QAbstractButton* button);

private:
    QPointer<QAbstractButton> m_cancelButton;
};

// A child window of the main window. It is no dialog, so no key of its own
// closes it or presses a button (the rule above); it is registered as a
// child window from the start, and the main window shows it inside itself
// (frmMain::ShowMdiChild).
class DeskWindow : public WindowLifecycle<QWidget> {
    Q_OBJECT

public:
    explicit DeskWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~DeskWindow() override;

protected:
    // Enter and Escape that no control of the window took end here.
    void keyPressEvent(QKeyEvent* event) override;
};

// Places a window on its screen: centred across, and centred down and then
// raised by 270 twips when that would put its top more than 270 twips down.
// A non-zero flag puts it at the top, centred across.
void LIB_CenterForm(QWidget& window, qint16 flag);
