#include "shell/basZI4Main.h"

QString gstrCommand;

void Main(const QString&) {}
