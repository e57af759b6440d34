#include "consign/desk/frmConsign.h"

qint16 frmConsign::LendArrivedConsignment()
{
    // Pick-up lending and ordinary lending are not built yet: the scan is
    // taken and nothing is lent.
    return -1;
}
