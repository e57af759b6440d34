#pragma once

#include <QString>

// The command line as the program received it, without the program's path.
// The start-up leaves the password part of a "worker/password" line in it.
extern QString gstrCommand;

// The start-up sequence: splash, configuration, database, base data, version
// check, then the login (at once for a "worker/password" command line).
void Main(const QString& commandLine);

// The version the database must expect of this client (system parameter 99):
// major, ".", minor, "." and the first two characters of the revision's
// decimal text ("5.5.10" for 5, 5 and 1023).
QString ClientVersionText(int major, int minor, int revision);
QString ClientVersionText();
