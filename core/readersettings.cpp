/*
 * Fills the ten reader settings from the [READER] section. Each key's value is trimmed; the
 * addresses, codes and names are kept as text, and the switches, the type code and the timeout
 * become 16-bit numbers.
 */
#include "core/readersettings.h"

#include "platform/runtime/conversion.h"
#include "platform/text/inifile.h"

qint16 gintRedrPhotoOn = 0;
QString gstrGeneralUrl;
QString gstrGeneralLibCode;
qint16 gintGeneralRedrType = 0;
QString gstrVCardMode;
QString gstrVCardServer;
QString gstrVCardPrefix;
qint16 gintCardObjOn = 0;
QString gstrVCardShared;
qint16 gintGeneralTimeout = 0;

namespace {

// A switch or a type code: its leading whole number, 0 for a text without
// one or one beyond 16 bits.
qint16 smallNumber(const QString& text)
{
    // A number that does not fit in 16 bits yields no value from the rounding, and value_or turns
    // that into 0.
    return rt::RoundToInt16(rt::Val(text)).value_or(0);
}

}  // namespace

void ReadReaderSettings(const text::IniFile& ini)
{
    const QString section = QStringLiteral("READER");
    // Because of the trim, a key holding only blanks counts as empty, the same as a missing key.
    auto value = [&](const char* key) { return ini.value(section, QString::fromLatin1(key)).trimmed(); };
    gintRedrPhotoOn = smallNumber(value("gintRedrPhotoOn"));
    gstrGeneralUrl = value("gstrGeneralUrl");
    gstrGeneralLibCode = value("gstrGeneralLibCode");
    gintGeneralRedrType = smallNumber(value("gintGeneralRedrType"));
    gstrVCardMode = value("gstrVCardMode");
    gstrVCardServer = value("gstrVCardServer");
    gstrVCardPrefix = value("gstrVCardPrefix");
    gintCardObjOn = smallNumber(value("gintCardObjOn"));
    gstrVCardShared = value("gstrVCardShared");
    gintGeneralTimeout = smallNumber(value("gintGeneralTimeout"));
}
