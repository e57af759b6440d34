/*
 * Defines the program-wide per-user switches and the workstation location's campus, plus the
 * functions that read and interpret them. Every setting is read as text under the program's title
 * through rt::GetSetting. The integer and Boolean readers build on the text reader and fall back
 * to the caller's default when a value does not convert. LoadLocationProperty fills
 * gvarLocationProperty through the shared gstrSQL and gintRet.
 */
#include "shell/mainsettings.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "core/libdb.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/settings.h"

QString gstrStyleID;
qint16 gintShowLend = 0;
qint16 gintFineLend = 0;
qint16 gintFineReturn = 0;
qint16 gintReturnClear = 0;
qint16 gintSubfieldChar = 0;
QString gstrSdsd;
SelectResult gvarLocationProperty;

bool FineHandledAtLend()
{
    return gintFineLend == 1;
}

bool FineHandledAtReturn()
{
    return gintFineReturn != 0;
}

bool ReturnListClearedForNextReader()
{
    return gintReturnClear == 1;
}

bool CheckDigitCut()
{
    return rt::Val(gstrSdsd) == 1;
}

QString ReadTextSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return rt::GetSetting(App::Title(), section, key, defaultValue);
}

qint16 ReadIntegerSetting(const QString& section, const QString& key, qint16 defaultValue)
{
    // The default goes in as text, so a missing key parses back to itself. A stored "12.6" reads
    // as 13, and "70000" does not fit in 16 bits, so it reads as the default.
    const std::optional<double> number = rt::ParseNumber(ReadTextSetting(section, key, QString::number(defaultValue)));
    if (!number)
        return defaultValue;
    return rt::RoundToInt16(*number).value_or(defaultValue);
}

bool ReadBooleanSetting(const QString& section, const QString& key, bool defaultValue)
{
    // Trimming and the case-blind compare make " true " read as true. "2" reads as true through
    // the number branch, and "yes" falls through to the default.
    const QString stored = ReadTextSetting(section, key, QString()).trimmed();
    if (stored.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (stored.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = rt::ParseNumber(stored))
        return *number != 0;
    return defaultValue;
}

qint16 LoadLocationProperty()
{
    // The location is taken from LIB_GetEnv(3) and quoted into the statement.
    gstrSQL = QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + LIB_SqlQuote(LIB_GetEnv(3).toText());
    gintRet = LIB_DB_Select(gstrSQL, gvarLocationProperty, 0);
    // Any negative result from LIB_DB_Select is folded into -1.
    return gintRet < 0 ? -1 : 0;
}

QString MakerPage(const char* key, const char* defaultAddress)
{
    const QString address =
        rt::GetSetting(App::Title(), QStringLiteral("Settings"), QString::fromLatin1(key), QString::fromLatin1(defaultAddress))
            .trimmed();
    // A key that is present but blank also yields the default.
    return address.isEmpty() ? QString::fromLatin1(defaultAddress) : address;
}

QString MakerHomePage()
{
    return MakerPage("HomePage", "https://www.vorlex.example/");
}
