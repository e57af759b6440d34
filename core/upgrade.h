#pragma once

// The client's links to things outside it: the auto-upgrade request at every
// start, and the suite maker's cloud page.

#include <QString>

// Writes CFG/Update/ver.ini for the auto-upgrade program and starts the
// program without waiting for it. Always 0: a client without the Update
// folder or without the program simply starts without it.
qint16 LIB_RunAutoUpdate();

// The library's name (system parameter 1) without "图书馆", percent-encoded as UTF-8.
QString LIB_CloudName();
// Seven lower-case hexadecimal digits that tie a visit to the library and the server's day.
QString LIB_CloudDigest();
// The cloud page's address with the name and the digest.
QString LIB_CloudAddress();
// Opens the cloud page in the worker's browser.
void LIB_OpenCloud();

// The configuration file's settings for these links, with their defaults:
// section "UPDATE" key "PROGRAM" (the upgrade program, relative to the client
// folder), section "CLOUD" keys "URL" (the visit page) and "KEY" (the client
// key the platform shares).
QString UpgradeProgramPath();
