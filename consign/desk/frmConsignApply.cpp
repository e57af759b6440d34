// The consignment request taken at the desk and the reader's own open
// requests.

#include "consign/desk/frmConsign.h"

qint16 frmConsign::SubmitConsignApply()
{
    // Not built yet.
    return -1;
}

qint16 frmConsign::LoadOwnApplyList(qint16 highlight)
{
    Q_UNUSED(highlight);
    return -1;
}
