#include "shell/currentreader.h"

QString gstrCurCertId;
QString gstrRedrCertId;
QString gstrRedrBarcode;
