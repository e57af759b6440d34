/*
 * Creates the reader information and general information windows on request by their registered
 * names, each new window given the owner the forms registry passes in.
 */
#include "readers/readerwindows.h"

#include "platform/ui/forms.h"
#include "readers/frmGeneralInfo.h"
#include "readers/frmRedrInfo.h"

void RegisterReaderWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmRedrInfo"), [](QWidget* owner) -> QWidget* { return new frmRedrInfo(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmGeneralInfo"),
                            [](QWidget* owner) -> QWidget* { return new frmGeneralInfo(owner); });
}
