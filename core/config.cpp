#include "core/config.h"

#include "core/libdb.h"
#include "core/logfile.h"
#include "core/readersettings.h"
#include "platform/db/oraclient.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/runtime/beep.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QSysInfo>

#include <stdexcept>

QString gstrPaths[11];
QString gstrLocation;
QString gstrWorkerNo;
QString gstrWorkerPwd;
QString gstrComputerName;
SelectResult gvarMessages;
SelectResult gvarSysParams;

namespace {

// The scramble's key stream. Changing it makes every configuration file
// written before unreadable.
constexpr unsigned char kScrambleKey[] = {0x5A, 0xC3, 0x17, 0x88, 0x2E, 0xF1, 0x64, 0x9B,
                                          0x31, 0xD6, 0x4F, 0xA2, 0x7C, 0x05, 0xE9, 0xB8};

unsigned char scrambleByte(qsizetype position)
{
    return static_cast<unsigned char>(kScrambleKey[position % sizeof(kScrambleKey)] ^ ((position * 0x3D) & 0xFF));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QString withSeparator(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// The server's date and time, or "" after a failure that has been reported.
QString serverDateTime()
{
    return LIB_GetServerDate();
}

}  // namespace

QString LIB_EncodeDbPwd(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    QString stored;
    stored.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) ^ scrambleByte(i));
        stored += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return stored;
}

QString LIB_DbPwdRefusal(const QString& password)
{
    static_assert(kDbPasswordMaxBytes * 2 <= text::kProfileBufferBytes - 1);
    const qsizetype bytes = password.toUtf8().size();
    if (bytes <= kDbPasswordMaxBytes)
        return QString();
    return QStringLiteral("the account password takes %1 bytes in UTF-8; the configuration file keeps at most %2 "
                          "(%2 ASCII characters or %3 Chinese characters)")
        .arg(bytes)
        .arg(kDbPasswordMaxBytes)
        .arg(kDbPasswordMaxBytes / 3);
}

QString LIB_DecodeDbPwd(const QString& stored)
{
    // A text that does not follow the scramble gives a shortened password,
    // which only shows as a failed connect.
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const int high = hexValue(stored[i]);
        const int low = hexValue(stored[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes.append(static_cast<char>((high << 4 | low) ^ scrambleByte(bytes.size())));
    }
    return QString::fromUtf8(bytes);
}

qint16 LIB_ReadIniFile()
{
    try {
        const QString folder = withSeparator(QDir::cleanPath(OraSession::ClientFolder()));
        const text::IniFile ini(text::ResolvePath(folder, QString::fromLatin1(kConfigurationFileName)));
        // A file that is there but cannot be read is not a missing file: the
        // administrator must hear of it rather than see a failed connect.
        if (ini.loadFailed())
            throw std::runtime_error(ini.loadError().toStdString());
        const QString server = ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"));
        // DRIVER, SERVER and DATABASE belong to the file's format and mean
        // nothing to this client.
        gstrDbName = ini.value(server, QStringLiteral("DSN"));
        gstrDbUser = ini.value(server, QStringLiteral("UID"));
        gstrDbPassword = LIB_DecodeDbPwd(ini.value(server, QStringLiteral("PWD")));
        ReadReaderSettings(ini);

        // Named, never created here; a folder that exists in another letter
        // case is the one meant.
        auto folderOf = [&](const QString& relative) { return withSeparator(text::ResolvePath(folder, relative)); };
        gstrPaths[0] = folder;
        const char* const clientFolders[] = {"BIN", "DOC", "CFG", "LOG", "TMP", "DAT"};
        for (int i = 0; i < 6; ++i)
            gstrPaths[i + 1] = folderOf(QString::fromLatin1(clientFolders[i]));
        const char* const marcFolders[] = {"CFG/BM/BaseParam", "CFG/BM/CardParam", "CFG/BM/Template", "CFG/BM/Z3950"};
        for (int i = 0; i < 4; ++i)
            gstrPaths[i + 7] = folderOf(QString::fromLatin1(marcFolders[i]));
        // The allocation desk signs its hold loans with this key and the loan
        // procedure checks them with it: both read it from here. A bad value
        // is logged (never the value itself) once the log folder is known.
        if (!db::SetHoldLoanKey(ini.value(QStringLiteral("CONSIGN"), QStringLiteral("HoldLoanKey")))) {
            LIB_WriteLogFile(QStringLiteral("系统初始化"),
                             QStringLiteral("配置文件[vorlex.ini]中[CONSIGN]的HoldLoanKey不是10个可打印的ASCII字符，"
                                            "已改用内置值。"),
                             0);
        }
        return 0;
    } catch (const std::exception&) {
        Beep();
        LIB_WriteLogFile(QStringLiteral("系统初始化"),
                         QStringLiteral("初始化文件[vorlex.ini]出错，请与系统管理员联系，恢复正常的文件。"), 0);
        return -1;
    }
}

Variant LIB_GetEnv(qint16 number)
{
    try {
        switch (number) {
        case 0:
            return serverDateTime();
        case 1:
            return serverDateTime().left(10);
        case 2:
            return serverDateTime().right(8);
        case 3:
            return gstrLocation;
        case 4:
            return gstrWorkerNo;
        case 5:
            return gstrWorkerPwd;
        case 7:
            return serverDateTime().left(4);
        case 8:
            return true;
        case 9: {
            const QString now = serverDateTime();
            return now.left(10) + u' ' + now.mid(10);
        }
        case 10:
            return gstrPaths[0];
        case 11:
            return gstrPaths[1];
        case 12:
            return gstrPaths[2];
        case 13:
            return gstrPaths[5];
        case 14:
            return gstrPaths[3];
        case 15:
            return gstrPaths[4];
        case 16:
            return gstrPaths[6];
        case 17:
        case 18:
        case 19:
        case 20:
            return gstrPaths[number - 10];
        default:
            return QString();
        }
    } catch (const std::exception&) {
        return QString();
    }
}

QString ClientFolderPath(const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : text::ResolvePath(LIB_GetEnv(10).toText(), path);
}

qint16 LIB_LoadBaseData()
{
    try {
        gstrSQL = QStringLiteral("SELECT msg_id, msg_content FROM msg_mst ORDER BY msg_id DESC");
        if (LIB_DB_Select(gstrSQL, gvarMessages, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        gstrSQL = QStringLiteral("SELECT sys_para_code,sys_para_value FROM sys_comm_para ORDER BY sys_para_code");
        if (LIB_DB_Select(gstrSQL, gvarSysParams, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        return 0;
    } catch (const std::exception&) {
        Beep();
        LIB_WriteLogFile(QStringLiteral("系统初始化"),
                         QStringLiteral("初始化基本数据:[消息库/系统基本代码]时出错，请检查消息库(msg_mst)和基本代码库(sys_comm_para)。"), 0);
        return -1;
    }
}

QString LIB_LocalComputerName()
{
    const QString configured = qEnvironmentVariable("VORLEX_COMPUTER_NAME");
    if (!configured.isEmpty())
        return configured;
    return QSysInfo::machineHostName();
}
