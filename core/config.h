#pragma once

// The configuration file, the client folders, the environment values and the
// base data every later step of the start-up needs.

#include "core/selectresult.h"
#include "platform/runtime/variant.h"

#include <QString>

// The client folders, each ending with the path separator: 0 the client
// folder (the one holding the configuration file), then BIN, DOC, CFG, LOG,
// TMP, DAT, and CFG's BM\BaseParam, BM\CardParam, BM\Template, BM\Z3950.
extern QString gstrPaths[11];

// Set by the login check; empty until then.
extern QString gstrLocation;      // this workstation's location for the worker
extern QString gstrWorkerNo;      // upper case
extern QString gstrWorkerPwd;     // as typed, in memory only
extern QString gstrComputerName;

// Loaded once after the first connect and kept for the whole run.
extern SelectResult gvarMessages;   // msg_id, msg_content; codes descending
extern SelectResult gvarSysParams;  // sys_para_code, sys_para_value; codes ascending

// The configuration file's name in the client folder.
inline constexpr char kConfigurationFileName[] = "vorlex.ini";

// Reads the configuration file into the connection settings (gstrDbName,
// gstrDbUser, gstrDbPassword) and fills gstrPaths. A missing file or key is
// no failure: the values stay empty and the connect fails later. -1 only
// after a failure while reading, logged to the daily log.
qint16 LIB_ReadIniFile();

// The configuration file's scramble of the account password, and its
// inverse. The scramble is a file format, not a secret: it keeps the password
// from being read over a shoulder; the file itself is readable by its owner only.
QString LIB_EncodeDbPwd(const QString& password);
QString LIB_DecodeDbPwd(const QString& stored);

// The longest account password the configuration file keeps, in UTF-8 bytes:
// the scramble writes two characters a byte and the reader takes at most 255
// characters of a value (127 ASCII characters, 42 Chinese ones).
inline constexpr qsizetype kDbPasswordMaxBytes = 127;
// Why the configuration file cannot keep the password, for whoever writes
// it; "" when it can. A longer password would read back cut short.
QString LIB_DbPwdRefusal(const QString& password);

// This computer's name as the suite registers workstations (loca_comp_lst,
// user_comp_lst): $VORLEX_COMPUTER_NAME when set (tests and a demo on a
// machine whose name changes), else the machine's host name; "" when none.
QString LIB_LocalComputerName();

// Small environment questions by number:
//   0 the server's date and time, 1 its date, 2 its time, 7 its year,
//   9 date, a blank and time (each asks the server anew);
//   3 gstrLocation, 4 gstrWorkerNo, 5 gstrWorkerPwd;
//   8 the daily-log switch (always true);
//   10..20 the client folders gstrPaths[0..10] in the order
//     10 client, 11 BIN, 12 DOC, 13 TMP, 14 CFG, 15 LOG, 16 DAT,
//     17 BaseParam, 18 CardParam, 19 Template, 20 Z3950;
//   anything else the empty text.
Variant LIB_GetEnv(qint16 number);

// A program or file the configuration names: an absolute path as it stands,
// else the path in the client folder (LIB_GetEnv 10), matched as every client
// path is.
QString ClientFolderPath(const QString& path);

// Loads the message texts and the system parameters. -1 after a failure,
// which has been reported.
qint16 LIB_LoadBaseData();
