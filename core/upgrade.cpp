/*
 * Builds the client's two outward links: the request file the auto-upgrade program reads at start,
 * and the address of the cloud page. Every overridable value comes through setting, which opens
 * the configuration file in the client folder on each call. The cloud address carries the library
 * name and a short digest made from a shared key, that name and the server's day. Both are derived
 * again on every call.
 */
#include "core/upgrade.h"

#include "core/config.h"
#include "core/md5.h"
#include "core/sysparams.h"
#include "core/texthelpers.h"
#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr char kDefaultUpgradeProgram[] = "vorlex-update";
// The suite's system-management module; the upgrade program treats a request
// from it as one to report, not to act on.
constexpr char kSystemManagementProgram[] = "vorlex-sysman";
constexpr char kDefaultCloudPage[] = "https://cloud.vorlex.example/visit.action";
// The platform knows this key too; a library whose platform uses another one
// sets it in the configuration file.
constexpr char kDefaultCloudKey[] = "VLX-CLOUD-2026-KEY1";

QString setting(const char* section, const char* key, const char* fallback)
{
    const text::IniFile ini(ClientFolderPath(QString::fromLatin1(kConfigurationFileName)));
    const QString value = ini.value(QString::fromLatin1(section), QString::fromLatin1(key));
    // An empty or absent value falls back to the default, so a key written with no value cannot
    // blank a setting.
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QString libraryNameWithoutLibrary()
{
    qint16 start = 1;
    // The name and the digest both use this, so both are built from the same text of system
    // parameter 1.
    return LIB_Replace(LIB_GetSysPara(1).toText(), QStringLiteral("图书馆"), QString(), start);
}

}  // namespace

QString UpgradeProgramPath()
{
    const QString program = setting("UPDATE", "PROGRAM", kDefaultUpgradeProgram);
    return ClientFolderPath(program);
}

qint16 LIB_RunAutoUpdate()
{
    try {
        // Without an Update folder under the path of environment value 14, nothing is written or
        // started.
        const QString folder = text::ResolvePath(LIB_GetEnv(14).toText(), QStringLiteral("Update"));
        if (!QFileInfo(folder).isDir())
            return 0;
        // The base name is compared without regard to case, so the module is recognised whatever
        // extension or letter case its executable has.
        const bool systemManagement =
            QFileInfo(QCoreApplication::applicationFilePath()).baseName().compare(QLatin1String(kSystemManagementProgram),
                                                                                  Qt::CaseInsensitive) == 0;
        // An INI-style [sys] section with CRLF line ends. url is system parameter 2 followed by
        // /cloud, locVer is system parameter 99, and error is 1 only when the running program is
        // the system-management module.
        const QString request = QStringLiteral("[sys]\r\nurl=%1/cloud\r\nlocVer=%2\r\nerror=%3\r\n")
                                    .arg(LIB_GetSysPara(2).toText(), LIB_GetSysPara(99).toText(),
                                         QLatin1String(systemManagement ? "1" : "0"));
        // The upgrade program reads the file in the workstation's code page.
        if (!text::WriteTextFile(QDir(folder).filePath(QStringLiteral("ver.ini")), request, text::TextEncoding::CodePage))
            return 0;
        const QString program = UpgradeProgramPath();
        const QFileInfo installed(program);
        // The request file stays written even when the program is missing or not executable; the
        // program starts with no arguments.
        if (installed.isFile() && installed.isExecutable())
            ui::StartProgram(program, {}, LIB_GetEnv(10).toText());
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

QString LIB_CloudName()
{
    return BM_UrlEncodeUtf8(libraryNameWithoutLibrary());
}

QString LIB_CloudDigest()
{
    // Hyphens are removed from environment value 1, so the day enters the digest as digits only.
    const QString day = LIB_GetEnv(1).toText().remove(u'-');
    clsMD5Chi md5;
    const QString digest = md5.Md5_String_Calc(setting("CLOUD", "KEY", kDefaultCloudKey) + libraryNameWithoutLibrary() + day);
    // Keeps characters 4 to 10 of the MD5 text, lower-cased: from "0123456789ABCDEF..." it takes
    // "3456789".
    return digest.mid(3, 7).toLower();
}

QString LIB_CloudAddress()
{
    // The configuration file is read again here, and the library name is built twice, once here
    // and once inside the digest.
    return setting("CLOUD", "URL", kDefaultCloudPage) + QStringLiteral("?name=") + LIB_CloudName() + QStringLiteral("&crc=") +
           LIB_CloudDigest();
}

void LIB_OpenCloud()
{
    ui::OpenUrlOrTell(LIB_CloudAddress());
}
