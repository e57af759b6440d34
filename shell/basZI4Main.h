#pragma once

#include <QString>

// The command line as the program received it, without the program's path.
extern QString gstrCommand;

// The start-up sequence: splash, configuration, database, base data, version
// check, then the login (at once for a "worker/password" command line).
void Main(const QString& commandLine);
