// Reader loading at the consignment desk: the reader and card read under a
// lock, the panel, the checks in their order and the mode's list.

#include "consign/desk/frmConsign.h"

LendFineDialog& LendFineDialogHook()
{
    static LendFineDialog hook;
    return hook;
}

qint16 frmConsign::LoadConsignReader()
{
    // Not built yet: every card is refused without a message.
    return -1;
}

bool frmConsign::blnCheckAdmAuth(const QString& strMessageID)
{
    Q_UNUSED(strMessageID);
    return false;
}
