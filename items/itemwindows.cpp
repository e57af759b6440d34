/*
 * Registers a factory that builds frmBookInfo over the owner widget given.
 */
#include "items/itemwindows.h"

#include "items/frmBookInfo.h"
#include "platform/ui/forms.h"

void RegisterItemWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmBookInfo"), [](QWidget* owner) -> QWidget* { return new frmBookInfo(owner); });
}
