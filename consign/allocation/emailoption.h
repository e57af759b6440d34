#pragma once

// The e-mail settings the arrival notices are sent with: the worker's own
// per-user values (program title, section "EmailOption": server, sender,
// login, password, copy to the sender) and two files shared by the
// installation in the configuration folder's "Lt\": the signature list
// ZI4_Email_Name.ini and the mail body ZI4_Email_Body.ini.
//
// The signature file holds, per signature, a header line "[name]" (or
// "[name]*" for the default), the text's lines, and a line "*" that closes
// the text. The body file is the body followed by CR LF. Both are written
// in the workstation's code page (GB18030) with CR LF line ends, and read in
// the code page or in UTF-8, whichever the bytes are.
//
// The password is kept in the per-user store, whose file only its owner can
// read; nothing here writes it to a log or a message.

#include <QString>

#include <vector>

// The line end of the e-mail files and of a mail's text.
inline const QString kCrLf = QStringLiteral("\r\n");

// Filled at login (ZI4_LoadEmailOption); read by the arrival manager's
// e-mail guard and by the notices.
extern QString gstrSmtpAddress;
extern QString gstrEmailAddress;
extern qint16 gintSmtpAuth;  // 1: the server needs a login
extern QString gstrSmtpUser;
extern QString gstrSmtpPassWord;
extern qint16 gintEmailBak;  // 1: every notice is copied to the sender
extern QString gstrEmailSign;  // the default signature's text
extern QString gstrEmailBody;

// The six per-user values as the dialog edits them.
struct EmailServerOptions {
    QString smtpAddress;
    QString emailAddress;
    qint16 smtpAuth = 0;
    QString smtpUser;
    QString smtpPassword;
    qint16 emailBak = 0;
};

// One signature of the list, as the dialog shows it.
struct EmailSignature {
    QString name;
    bool isDefault = false;
    QString text;  // lines joined with CR LF

    bool operator==(const EmailSignature&) const = default;
};

// The two files of this installation, resolved on disk.
QString EmailSignatureFilePath();
QString EmailBodyFilePath();

// The start-up loader the login runs: the six values, the default
// signature, the body. A file that is missing leaves its value alone. A
// failure (a flag that is no number, a file that cannot be read or is
// malformed) writes "初始化邮件参数出错，请与代码管理员联系。" to the daily log
// and is reported through LIB_ErrorHandle with a text that names the file
// and the line; what was read before it stays and the login goes on.
void ZI4_LoadEmailOption();

// The outcome of reading one of the files: what could be read, and the
// reason it stopped when it stopped early (empty when it did not).
struct EmailSignatureList {
    std::vector<EmailSignature> signatures;
    QString error;
};

// The signature list as the dialog reads it. A header line ends the text
// before it; a "*" line sets the text of the signature above it to every
// text line read since its header (so a "*" inside a text drops just that
// line). An empty list without error when the file is missing. A "*" line
// with no header above it, or right after its header (a text is never
// written without a line), stops the reading with the reason.
EmailSignatureList ReadEmailSignatures();

// The body file's text less its closing line end; nothing, and no error,
// when the file is missing.
struct EmailBodyText {
    bool exists = false;
    QString body;
    QString error;
};
EmailBodyText ReadEmailBody();

// The signature file's text for a list, as it is written.
QString EmailSignatureFileText(const std::vector<EmailSignature>& signatures);

// Stores what the dialog's OK stores, in the order the dialog always did:
// the six per-user values, which then take effect at once, then the
// signature file and the body file (the "Lt" folder made when missing, each
// file written whole or not at all). The default signature and the body in
// memory stay as the login read them. False with the reason in error when
// something could not be written; what was written before it stays, the
// per-user values in force too.
bool SaveEmailOptions(const EmailServerOptions& options, const std::vector<EmailSignature>& signatures,
                      const QString& body, QString* error = nullptr);

// The bound on one hand-over to the mail server, in seconds, so that a
// server that does not answer holds the run up only so long: the per-user
// value "SmtpTimeOut" of section "EmailOption", 30 when it is missing or no
// whole number from 1 to 600.
int EmailSmtpTimeOutSeconds();

// The certificates a STARTTLS mail server is checked against: the per-user
// value "SmtpCaFile" of section "EmailOption", a PEM file, for a library
// whose mail server has a certificate of its own authority; the system's
// store when it is missing or empty.
QString EmailSmtpCaFile();

// The login loader and the e-mail windows ("frmEmailOption", "frmEmail"),
// registered with the shell at program start.
void RegisterEmailOption();
