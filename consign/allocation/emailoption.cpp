#include "consign/allocation/emailoption.h"

#include "consign/allocation/frmEmail.h"
#include "consign/allocation/frmEmailOption.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/variant.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/forms.h"
#include "shell/frmCircLogo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

QString gstrSmtpAddress;
QString gstrEmailAddress;
qint16 gintSmtpAuth = 0;
QString gstrSmtpUser;
QString gstrSmtpPassWord;
qint16 gintEmailBak = 0;
QString gstrEmailSign;
QString gstrEmailBody;

namespace {

const QString kSection = QStringLiteral("EmailOption");
const QString kSmtpAddressKey = QStringLiteral("ZI4_strSmtpAddress");
const QString kEmailAddressKey = QStringLiteral("ZI4_strEmailAddress");
const QString kSmtpAuthKey = QStringLiteral("ZI4_strSmtp");
const QString kUserKey = QStringLiteral("ZI4_strUser");
const QString kPasswordKey = QStringLiteral("ZI4_strPassWord");
const QString kBakKey = QStringLiteral("ZI4_strBak");

const QString kSignatureFile = QStringLiteral("Lt\\ZI4_Email_Name.ini");
const QString kBodyFile = QStringLiteral("Lt\\ZI4_Email_Body.ini");
QString setting(const QString& key, const QString& defaultValue)
{
    return rt::GetSetting(App::Title(), kSection, key, defaultValue);
}

// The runtime's CInt of a stored flag: error 13 when it is no number.
qint16 flagOf(const QString& key)
{
    return rt::CInt(Variant(setting(key, QStringLiteral("0"))).toDouble());
}

bool isHeader(const QString& line)
{
    return line.startsWith(u'[');
}

bool isDefaultHeader(const QString& line)
{
    return line.size() > 1 && line.endsWith(u'*');
}

// The name between "[" and "]" (or "]*"); a header too short to hold one
// names nothing.
QString headerName(const QString& line)
{
    const qsizetype cut = isDefaultHeader(line) ? 2 : 1;
    return line.mid(1, std::max<qsizetype>(0, line.size() - 1 - cut));
}

bool isCloser(const QString& line)
{
    return line == QLatin1String("*");
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString malformed(const QString& path, qsizetype line, const QString& reason)
{
    return QStringLiteral("邮件设置文件%1第%2行格式不正确：%3").arg(fileName(path)).arg(line).arg(reason);
}

QString unreadable(const QString& path)
{
    return QStringLiteral("邮件设置文件%1无法读取。").arg(fileName(path));
}

// The file's lines, or nothing when it is missing; a file that is there but
// cannot be read is an error.
std::optional<QStringList> readLines(const QString& path, QString& error)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<text::TextFile> file = text::ReadTextFile(path);
    if (!file) {
        error = unreadable(path);
        return std::nullopt;
    }
    return text::SplitLines(file->text);
}

// A settings file the loader cannot take: its reason names the file and the
// line, and is shown as it is rather than as a bare run-time error.
struct EmailFileError {
    QString reason;
};

[[noreturn]] void raiseFileError(const QString& error)
{
    throw EmailFileError{error};
}

const QString kLoadTitle = QStringLiteral("系统初始化");
const QString kLoadFailed = QStringLiteral("初始化邮件参数出错，请与代码管理员联系。");

// The loader's reading of the signature file: the text of the first header
// marked default, up to the first "*" line after it.
void loadDefaultSignature()
{
    const QString path = EmailSignatureFilePath();
    QString error;
    const std::optional<QStringList> lines = readLines(path, error);
    if (!error.isEmpty())
        raiseFileError(error);
    if (!lines)
        return;
    QString text;
    bool defaultReached = false;
    qsizetype linesSinceHeader = 0;
    for (qsizetype n = 0; n < lines->size(); ++n) {
        const QString& line = lines->at(n);
        if (isHeader(line)) {
            text.clear();
            linesSinceHeader = 0;
            if (isDefaultHeader(line))
                defaultReached = true;
        } else if (isCloser(line) && defaultReached) {
            // A text is written with at least one line; a closer right under
            // its header was not written by the dialog.
            if (linesSinceHeader == 0)
                raiseFileError(malformed(path, n + 1, QStringLiteral("默认签名没有内容行。")));
            text.chop(kCrLf.size());
            gstrEmailSign = text;
            return;
        } else {
            text += line + kCrLf;
            ++linesSinceHeader;
        }
    }
}

void loadBody()
{
    const EmailBodyText body = ReadEmailBody();
    if (!body.error.isEmpty())
        raiseFileError(body.error);
    if (body.exists)
        gstrEmailBody = body.body;
}

void saveSetting(const QString& key, const QString& value)
{
    rt::SaveSetting(App::Title(), kSection, key, value);
}

bool writeFile(const QString& path, const QString& text, QString* error)
{
    QString reason;
    // In the workstation's code page, as the other workstations' clients
    // read these shared files.
    if (text::WriteTextFile(path, text, text::TextEncoding::CodePage, &reason))
        return true;
    if (error)
        *error = QStringLiteral("邮件设置文件%1无法写入：%2").arg(fileName(path), reason);
    return false;
}

}  // namespace

QString EmailSignatureFilePath()
{
    return text::ResolvePath(LIB_GetEnv(14).toText(), kSignatureFile);
}

QString EmailBodyFilePath()
{
    return text::ResolvePath(LIB_GetEnv(14).toText(), kBodyFile);
}

void ZI4_LoadEmailOption()
{
    try {
        gstrSmtpAddress = setting(kSmtpAddressKey, QString());
        gstrEmailAddress = setting(kEmailAddressKey, QString());
        gintSmtpAuth = flagOf(kSmtpAuthKey);
        gstrSmtpUser = setting(kUserKey, QString());
        gstrSmtpPassWord = setting(kPasswordKey, QString());
        gintEmailBak = flagOf(kBakKey);
        loadDefaultSignature();
        loadBody();
    } catch (const EmailFileError& failure) {
        LIB_WriteLogFile(kLoadTitle, kLoadFailed, 0);
        LIB_WriteLogFile(kLoadTitle, failure.reason, 0);
        LIB_ShowMsg(QStringLiteral("E") + failure.reason, 0);
    } catch (...) {
        LIB_WriteLogFile(kLoadTitle, kLoadFailed, 0);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

EmailSignatureList ReadEmailSignatures()
{
    EmailSignatureList list;
    const QString path = EmailSignatureFilePath();
    const std::optional<QStringList> lines = readLines(path, list.error);
    if (!lines)
        return list;
    QString text;
    qsizetype linesSinceHeader = 0;
    for (qsizetype n = 0; n < lines->size(); ++n) {
        const QString& line = lines->at(n);
        if (isHeader(line)) {
            list.signatures.push_back({headerName(line), isDefaultHeader(line), QString()});
            text.clear();
            linesSinceHeader = 0;
        } else if (isCloser(line)) {
            if (list.signatures.empty()) {
                list.error = malformed(path, n + 1, QStringLiteral("“*”之前没有签名标题行。"));
                return list;
            }
            if (linesSinceHeader == 0) {
                list.error = malformed(path, n + 1,
                                       QStringLiteral("签名“%1”没有内容行。").arg(list.signatures.back().name));
                return list;
            }
            // The text is not emptied here: a "*" inside a text only drops
            // that line, and the next closer sets the whole text again.
            list.signatures.back().text = text.chopped(kCrLf.size());
        } else {
            text += line + kCrLf;
            ++linesSinceHeader;
        }
    }
    return list;
}

EmailBodyText ReadEmailBody()
{
    EmailBodyText result;
    const QString path = EmailBodyFilePath();
    if (!QFileInfo::exists(path))
        return result;
    const std::optional<text::TextFile> file = text::ReadTextFile(path);
    if (!file) {
        result.error = unreadable(path);
        return result;
    }
    result.exists = true;
    result.body = file->text;
    // The dialog closes the body with CR LF. A file saved by an editor may
    // end in LF or in nothing: only a line end is dropped, never a
    // character of the text.
    if (result.body.endsWith(kCrLf))
        result.body.chop(kCrLf.size());
    else if (result.body.endsWith(u'\n') || result.body.endsWith(u'\r'))
        result.body.chop(1);
    return result;
}

QString EmailSignatureFileText(const std::vector<EmailSignature>& signatures)
{
    QString text;
    for (const EmailSignature& signature : signatures) {
        text += u'[' + signature.name + (signature.isDefault ? QStringLiteral("]*") : QStringLiteral("]")) + kCrLf;
        text += signature.text + kCrLf;
        text += QStringLiteral("*") + kCrLf;
    }
    return text;
}

bool SaveEmailOptions(const EmailServerOptions& options, const std::vector<EmailSignature>& signatures,
                      const QString& body, QString* error)
{
    EmailServerOptions stored = options;
    stored.smtpAddress = rt::Trim(options.smtpAddress);
    stored.emailAddress = rt::Trim(options.emailAddress);
    stored.smtpUser = rt::Trim(options.smtpUser);
    stored.smtpPassword = rt::Trim(options.smtpPassword);
    try {
        saveSetting(kSmtpAddressKey, stored.smtpAddress);
        saveSetting(kEmailAddressKey, stored.emailAddress);
        saveSetting(kSmtpAuthKey, QString::number(stored.smtpAuth));
        saveSetting(kUserKey, stored.smtpUser);
        saveSetting(kPasswordKey, stored.smtpPassword);
        saveSetting(kBakKey, QString::number(stored.emailBak));
    } catch (const RuntimeError&) {
        if (error)
            *error = QStringLiteral("邮件选项无法保存到%1。").arg(QDir::toNativeSeparators(rt::SettingsFolder()));
        return false;
    }
    // Stored, so in force: the mails go with what the next login would read
    // even when a file below cannot be written.
    gstrSmtpAddress = stored.smtpAddress;
    gstrEmailAddress = stored.emailAddress;
    gintSmtpAuth = stored.smtpAuth;
    gstrSmtpUser = stored.smtpUser;
    gstrSmtpPassWord = stored.smtpPassword;
    gintEmailBak = stored.emailBak;

    const QString signaturePath = EmailSignatureFilePath();
    const QString folder = QFileInfo(signaturePath).path();
    // Only the Lt folder is made: a configuration folder that is missing
    // means a broken installation, not a first save.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        if (error)
            *error = QStringLiteral("无法建立文件夹%1。").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!writeFile(signaturePath, EmailSignatureFileText(signatures), error))
        return false;
    return writeFile(EmailBodyFilePath(), rt::Trim(body) + kCrLf, error);
}

int EmailSmtpTimeOutSeconds()
{
    constexpr int kDefaultSeconds = 30;
    bool number = false;
    const int seconds = rt::Trim(setting(QStringLiteral("SmtpTimeOut"), QString())).toInt(&number);
    return number && seconds >= 1 && seconds <= 600 ? seconds : kDefaultSeconds;
}

QString EmailSmtpCaFile()
{
    return rt::Trim(setting(QStringLiteral("SmtpCaFile"), QString()));
}

void RegisterEmailOption()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterLoginLoader(&ZI4_LoadEmailOption);
    ui::RegisterFormFactory(QStringLiteral("frmEmailOption"), [](QWidget* owner) -> QWidget* { return new frmEmailOption(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmEmail"), [](QWidget* owner) -> QWidget* { return new frmEmail(owner); });
}
