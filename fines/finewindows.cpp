/*
 * Wires the fine desk's windows into the forms registry and the consignment desk's hook, and runs
 * the fine dialog: it is built, prepared by initShowForm, shown modally only when that preparation
 * succeeded, then unloaded.
 */
#include "fines/finewindows.h"

#include "consign/desk/frmConsign.h"
#include "core/libdb.h"
#include "fines/frmLendFine.h"
#include "fines/frmPrtABF.h"
#include "fines/frmSelPay.h"
#include "platform/ui/forms.h"

#include <QPointer>

void OpenLendFineDialog(QWidget* desk)
{
    QPointer<frmLendFine> dialog = new frmLendFine(desk);
    // The constructor and initShowForm can both unload the dialog, so the pointer and its unloaded
    // state are checked again after the preparation, before anything is shown.
    if (dialog && !dialog->IsUnloaded() && dialog->initShowForm() == 0 && dialog && !dialog->IsUnloaded()) {
        dialog->ShowModal();
    } else {
        LIB_DB_Rollback();
    }
    if (dialog)
        LIB_UnloadForm(dialog);
}

void RegisterFineWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmLendFine"), [](QWidget* owner) -> QWidget* { return new frmLendFine(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmSelPay"), [](QWidget* owner) -> QWidget* { return new frmSelPay(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmPrtABF"), [](QWidget* owner) -> QWidget* { return new frmPrtABF(owner); });
    LendFineDialogHook() = &OpenLendFineDialog;
}
