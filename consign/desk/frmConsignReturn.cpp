#include "consign/desk/frmConsign.h"

qint16 frmConsign::ReturnAtConsignDesk()
{
    // The return is not built yet: the scan is taken and nothing is returned.
    return -1;
}
