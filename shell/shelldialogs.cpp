/*
 * Connects each dialog's name to a factory in the forms registry, so the main window can open
 * these dialogs by name.
 */
#include "shell/shelldialogs.h"

#include "platform/ui/forms.h"
#include "shell/frmAdmAuth.h"
#include "shell/frmCommonView.h"
#include "shell/frmFindText.h"
#include "shell/frmOption.h"

void RegisterShellDialogs()
{
    // Each factory builds a new dialog parented to the owner the registry passes in, and does so
    // only when the registry calls it.
    ui::RegisterFormFactory(QStringLiteral("frmAdmAuth"), [](QWidget* owner) -> QWidget* { return new frmAdmAuth(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmOption"), [](QWidget* owner) -> QWidget* { return new frmOption(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmCommonView"), [](QWidget* owner) -> QWidget* { return new frmCommonView(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmFindText"), [](QWidget* owner) -> QWidget* { return new frmFindText(owner); });
}
