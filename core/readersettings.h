#pragma once

// The reader windows' process-wide settings that no window assigns: the
// portrait switch, the union card service and the virtual card decoding. They
// come from the configuration file's [READER] section, one key per setting
// under the setting's own name, read with the connection settings; a key that
// is missing or empty leaves the setting empty or 0, and the windows then
// behave as without the service.

#include <QString>

namespace text {
class IniFile;
}

// 1: the reader card shows the reader's stored portrait.
extern qint16 gintRedrPhotoOn;
// The union card service: its base address, this library's code in it and
// the numeric reader type of its readers.
extern QString gstrGeneralUrl;
extern QString gstrGeneralLibCode;
extern qint16 gintGeneralRedrType;
// The virtual card decoding: its mode ("" or "0" off), server and prefix.
extern QString gstrVCardMode;
extern QString gstrVCardServer;
extern QString gstrVCardPrefix;
// 1: the campus card object is in use.
extern qint16 gintCardObjOn;
// The name of the shared text through which the local decoding program
// answers (VCardShared when empty), and how many seconds a request to the
// union card service or the decoding service may take (30 when 0).
extern QString gstrVCardShared;
extern qint16 gintGeneralTimeout;

// Reads the ten settings from the configuration file's [READER] section.
void ReadReaderSettings(const text::IniFile& ini);
