/*
 * Tests the arrival-notice mailer, the SMTP sending it uses, and the e-mail options that feed it:
 * the options loader, the options dialog and the files it writes. A Python script runs as a child
 * process and acts as a local SMTP server. It writes each mail it takes, and each login it is
 * offered, as a JSON file into a temporary folder; ReceivedMail and LoginAttempt read those files
 * back for the assertions. The loader, the dialog and the sender share the global option
 * variables, so every fixture clears them in both SetUp and TearDown. A server must be started
 * before gstrSmtpAddress is set, because its port is known only once the script reports it.
 */
#include "consign/allocation/emailoption.h"
#include "consign/allocation/frmEmail.h"
#include "consign/allocation/frmEmailOption.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/codetables.h"
#include "core/startupreaders.h"
#include "core/messages.h"
#include "core/sysparams.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "marc/marcpara.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/net/smtp.h"
#include "platform/runtime/settings.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/frmCircLogo.h"
#include "shell/frmMain.h"
#include "shell/workercheck.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using testsupport::Str;

// ---------------------------------------------------------------------------
// The local SMTP server: Debian's aiosmtpd behind a small script that writes
// every mail it takes into a folder, started for the test that needs it and
// stopped with it.

struct ReceivedMail {
    // The envelope sender as the script recorded it; one case below expects "<>" when the options
    // hold no sender address.
    QString mailFrom;
    QStringList recipients;
    // Set only when the record's "login" is a JSON string, so a mail sent without a login leaves
    // it empty.
    std::optional<QString> login;
    bool tls = false;
    // The whole message, headers and body, turned back into bytes one character per byte with
    // toLatin1.
    QByteArray content;

    // The header's value, continuation lines joined.
    QString header(const QString& name) const
    {
        // The header block ends at the first blank line, found as CRLF CRLF or else as a bare
        // double LF.
        const QByteArray head = content.left(content.indexOf("\r\n\r\n") >= 0 ? content.indexOf("\r\n\r\n") : content.indexOf("\n\n"));
        QString unfolded = QString::fromLatin1(head);
        // Unfolds the headers: a line break followed by a blank or a tab becomes one space. For
        // example, "Subject: a" CRLF " b" becomes "Subject: a b".
        unfolded.replace(QRegularExpression(QStringLiteral("\r?\n[ \t]")), QStringLiteral(" "));
        for (const QString& line : unfolded.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            // Matches the name and its colon without regard to case. The first matching header
            // wins, and its value is trimmed.
            if (line.startsWith(name + u':', Qt::CaseInsensitive))
                return line.mid(name.size() + 1).trimmed();
        }
        // A marker value for a missing header, so it compares unequal to any expected text.
        return QStringLiteral("<none>");
    }

    QStringList headerNames() const
    {
        // Splits only on CRLF. Lines that begin with a blank or a tab are continuations and are
        // skipped, so only names that open a header line are counted. This is how the test shows
        // that a line break inside a value did not create a header of its own.
        const qsizetype end = content.indexOf("\r\n\r\n");
        QStringList names;
        for (const QString& line : QString::fromLatin1(content.left(end)).split(kCrLf)) {
            if (!line.startsWith(u' ') && !line.startsWith(u'\t'))
                names << line.section(u':', 0, 0);
        }
        return names;
    }

    // The text of RFC 2047 encoded words (UTF-8, base64), words side by side
    // joined without the blanks between them.
    QString decodedHeader(const QString& name) const
    {
        // Only UTF-8 words in base64 ("B") form are decoded; any other encoded word stays as it is
        // in the value.
        static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
        QByteArray bytes;
        QString value = header(name);
        QString plain;
        qsizetype at = 0;
        auto it = word.globalMatch(value);
        while (it.hasNext()) {
            const auto match = it.next();
            // The plain text before each word is trimmed, so the blank that folding puts between
            // two neighbouring words disappears. Example: "=?UTF-8?B?X?= =?UTF-8?B?Y?=" decodes to
            // the text of X followed directly by the text of Y.
            plain += value.mid(at, match.capturedStart() - at).trimmed();
            plain += QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1()));
            at = match.capturedEnd();
        }
        // The text after the last word is kept untrimmed, so "<word> <desk@…>" keeps the blank
        // before the angle bracket.
        plain += value.mid(at);
        return plain;
    }

    QString body() const
    {
        const qsizetype start = content.indexOf("\r\n\r\n");
        // The body is read as base64 from just after the blank line. QByteArray::fromBase64 skips
        // characters that are not base64, such as the line breaks inside an encoded body, by
        // default.
        return QString::fromUtf8(QByteArray::fromBase64(content.mid(start + 4)));
    }
};

// Chooses which behaviours the script is started with; a default-built value gives a plain server
// with no login and no TLS.
struct SmtpServerOptions {
    QString user = {};  // with a password: offers a login for this account
    QString password = {};
    bool tls = false;   // offers STARTTLS with a certificate for 127.0.0.1 (certificate())
    bool quietAfterData = false;  // answers the greeting and the envelope, then nothing more
};

// A login the server was offered: the account, and whether it came over TLS.
struct LoginAttempt {
    QString login;
    bool tls = false;
};

class SmtpTestServer {
public:
    // Builds the script's argument list, with the mail folder first, and then blocks until the
    // script prints its port, exits, or 30 seconds pass.
    explicit SmtpTestServer(const SmtpServerOptions& options = {})
    {
        QStringList arguments{QStringLiteral(VORLEX_SOURCE_DIR "/tests/consign/smtp_test_server.py"), m_folder.path()};
        if (!options.user.isEmpty())
            arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
        if (options.tls) {
            // A fresh self-signed certificate for each server, valid only for the IP 127.0.0.1. A
            // client trusts it only when it is given this file as its CA file. The key and the
            // certificate stay in m_keys for as long as the server exists.
            QProcess openssl;
            openssl.start(QStringLiteral("/usr/bin/openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", m_keys.filePath("key.pem"), "-out",
                           certificate()});
            openssl.waitForFinished(60000);
            arguments << QStringLiteral("--tls") << certificate() << m_keys.filePath("key.pem");
        }
        if (options.quietAfterData)
            arguments << QStringLiteral("--quiet-after-data");
        // The script's stderr goes to the test's own stderr, while stdout is kept for the single
        // port line read below.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter, which has aiosmtpd; not whatever python3
        // comes first on the PATH.
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The script prints its port once it takes connections.
        const QDeadlineTimer deadline(30000);
        // The loop ends when a whole line can be read, when the process has stopped, or at the
        // deadline. waitForReadyRead is given the time left, in milliseconds.
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        // Text that is not a number parses as 0. ADD_FAILURE then records a failure without
        // stopping the test, so tests that need the server check port() themselves.
        m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        if (m_port <= 0)
            ADD_FAILURE() << "the SMTP test server did not start (/usr/bin/python3 with python3-aiosmtpd)";
    }

    // Closes the script's input and gives it ten seconds to end, then kills it. Members are
    // destroyed in reverse order, so the process is gone before m_keys and m_folder are removed.
    ~SmtpTestServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }
    QString certificate() const { return m_keys.filePath("cert.pem"); }
    // The "host:port" form that the sending code reads from gstrSmtpAddress.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The mails taken so far, in the order they came.
    std::vector<ReceivedMail> mails() const
    {
        // Reads only files whose names begin with a digit, sorted by name. The auth-*.json records
        // in the same folder are therefore never taken for mails. Files that cannot be opened are
        // skipped, and missing keys give empty values.
        std::vector<ReceivedMail> mails;
        QDir folder(m_folder.path());
        for (const QString& name : folder.entryList({QStringLiteral("[0-9]*.json")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
            ReceivedMail mail;
            mail.mailFrom = record.value(QStringLiteral("mail_from")).toString();
            for (const QJsonValue& recipient : record.value(QStringLiteral("rcpt_tos")).toArray())
                mail.recipients << recipient.toString();
            if (record.value(QStringLiteral("login")).isString())
                mail.login = record.value(QStringLiteral("login")).toString();
            mail.tls = record.value(QStringLiteral("tls")).toBool();
            mail.content = record.value(QStringLiteral("content")).toString().toLatin1();
            mails.push_back(mail);
        }
        return mails;
    }

    // Every login the server was offered, taken or refused, in order.
    std::vector<LoginAttempt> loginAttempts() const
    {
        // Reads the auth-*.json records, each holding the account offered and whether the
        // connection was under TLS at the time.
        std::vector<LoginAttempt> attempts;
        QDir folder(m_folder.path());
        for (const QString& name : folder.entryList({QStringLiteral("auth-*.json")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
            attempts.push_back({record.value(QStringLiteral("login")).toString(), record.value(QStringLiteral("tls")).toBool()});
        }
        return attempts;
    }

private:
    // Where the script writes its mail and login records; it is deleted together with the server.
    QTemporaryDir m_folder;
    QTemporaryDir m_keys;
    QProcess m_process;
    int m_port = 0;
};

// Gives one entry per mail, holding that mail's recipients joined by '+'. Two mails to A and then
// B join to "A,B", while one mail to both gives "A+B". This is how a copy sent as a second mail is
// told apart from an added recipient.
QStringList Recipients(const std::vector<ReceivedMail>& mails)
{
    QStringList all;
    for (const ReceivedMail& mail : mails)
        all << mail.recipients.join(u'+');
    return all;
}

// Clears every global that the loader fills or the dialog sets. Stored settings and option files
// are left as they are; the fixtures' folders take care of those.
void ResetEmailOptions()
{
    gstrSmtpAddress.clear();
    gstrEmailAddress.clear();
    gintSmtpAuth = 0;
    gstrSmtpUser.clear();
    gstrSmtpPassWord.clear();
    gintEmailBak = 0;
    gstrEmailSign.clear();
    gstrEmailBody.clear();
}

QString StoredOption(const QString& key)
{
    // "<absent>" is the default, so a key that was never stored is told apart from one stored
    // empty.
    return rt::GetSetting(App::Title(), QStringLiteral("EmailOption"), key, QStringLiteral("<absent>"));
}

void StoreOption(const QString& key, const QString& value)
{
    rt::SaveSetting(App::Title(), QStringLiteral("EmailOption"), key, value);
}

// ---------------------------------------------------------------------------
// The notices. The library as the pick-up desk A01 finds it on 2026-12-01:
// copies of the holding location B01 waiting for their readers, notified
// the day before.

class ArrivalNotices : public testsupport::WindowTest {
protected:
    // Creates the schema, then the three locations, and only then connects the client. One system
    // parameter row is set, and its value is the display name the From header carries. The server
    // clock is pinned to the fixture's day, so the query's idea of today and the date line that
    // ends each body are fixed.
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetEmailOptions();
        database.createSchema(*session);
        library.AddLocation({.code = "A01", .name = "总馆借书处", .campus = "01"});
        library.AddLocation({.code = "B01", .name = "东校区书库", .campus = "05"});
        library.AddLocation({.code = "C01", .name = "西校区书库", .campus = "07"});
        database.connectClient();
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"1", "澜汐大学图书馆"}});
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        gTitleFieldCN = {"200a", "200e", "200d", ""};

        // Body and signature are set directly instead of through the loader. A mail's body is
        // expected to be the body, the signature and the date, joined by CRLF.
        gstrEmailBody = QStringLiteral("您委托的图书已到，请到总馆借书处取书。");
        gstrEmailSign = QStringLiteral("澜汐大学图书馆流通部\r\n电话：1234");
        // Five seconds per mail. The tests that are about timing store smaller values.
        StoreOption(QStringLiteral("SmtpTimeOut"), QStringLiteral("5"));
    }

    void TearDown() override
    {
        gTitleFieldCN.clear();
        ResetEmailOptions();
        WindowTest::TearDown();
    }

    // A reader (with the address given; none when empty) whose request for
    // a new title of that name was allocated a copy of the location given.
    QString addWaitingCopy(const QString& email, const QString& title, const QString& location = QStringLiteral("B01"),
                           demo::FixtureBuilder::ArrivalStage stage = demo::FixtureBuilder::ArrivalStage::Received,
                           QString reader = QString())
    {
        // A new reader is made only when none is given. The address is stored only when non-empty,
        // so an empty one gives a reader with no address. The address is placed into the SQL text
        // as it is, so a value passed here must contain no quote.
        if (reader.isEmpty()) {
            reader = library.AddReader({}).certId;
            if (!email.isEmpty())
                database.run({QStringLiteral("UPDATE reader SET email = '%1' WHERE cert_id = '%2'").arg(email, reader)});
        }
        // Each call adds its own title, copy, request and arrival, with pick-up at A01. It returns
        // the reader's cert id so that a later call can give the same reader a second title.
        const auto titleKeys = library.AddTitle({.title = title});
        const auto copy = library.AddCopy({.title = titleKeys, .location = location});
        const qint64 request = library.AddRequest({.reader = reader, .title = titleKeys, .holding = location, .pickup = "A01"});
        library.AddArrival({.request = request, .copy = copy, .stage = stage});
        return reader;
    }

    // The dialog for the location, the range set, 发送 pressed; the count box
    // answered and returned. Empty when no count was shown.
    QString send(const QString& location = QStringLiteral("B01"), QDate begin = QDate(2026, 11, 30),
                 QDate end = QDate(2026, 12, 1))
    {
        // A new dialog for each call. The QPointer becomes null if the dialog deletes itself, and
        // DeleteLaterNow runs the pending deferred deletions, so closedAfterSend tells whether the
        // send closed the dialog.
        auto* dialog = new frmEmail;
        QPointer<frmEmail> alive(dialog);
        dialog->m_strLocation = location;
        dialog->dtpBeginDate->setDate(begin);
        dialog->dtpEndDate->setDate(end);
        const std::size_t before = messages.messages().size();
        dialog->cmdSend->click();
        testsupport::DeleteLaterNow();
        closedAfterSend = alive.isNull();
        // Only a message that appeared during this send is returned; earlier messages in the
        // recorder are ignored.
        if (messages.messages().size() == before)
            return QString();
        return messages.messages().back().text;
    }

    void answerCount()
    {
        // The count box is answered from a queue, so this must be called before send().
        messages.queueAnswer(ui::MessageAnswer::Ok);
    }

    testsupport::TestClientFolder folder;
    testsupport::TestDatabase database;
    // Initialised after database, because members are initialised in declaration order; the
    // fixture builder below writes through this session.
    std::shared_ptr<db::Connection> session = database.connect();
    // Builds the fixtures relative to the pinned day, which is where "notified the day before"
    // comes from.
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    // Meaningful only after a call to send().
    bool closedAfterSend = false;
};

TEST_F(ArrivalNotices, mails_each_reader_with_an_address_and_counts_a_reader_without_one_as_not_sent)
{
    SmtpTestServer server;
    // ASSERT stops here, because without a server every count below would be meaningless.
    ASSERT_GT(server.port(), 0);
    gstrSmtpAddress = server.address();
    gstrEmailAddress = QStringLiteral("desk@library.example");
    // The address begins with a blank, and the recipient is expected without it, so the address is
    // trimmed before sending.
    addWaitingCopy(QStringLiteral(" reader1@example.org"), QStringLiteral("红楼梦"));
    addWaitingCopy(QString(), QStringLiteral("西游记"));

    answerCount();
    // Two readers qualify, but only the one with an address counts as sent.
    EXPECT_EQ(Str(send()), "共有符合条件的读者2个，发送成功1个。");
    EXPECT_TRUE(closedAfterSend);
    ASSERT_EQ(messages.messages().size(), 1u);
    // The count comes in a plain box with only an OK button and no icon.
    EXPECT_EQ(messages.messages()[0].buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::None);

    const std::vector<ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& mail = mails[0];
    EXPECT_EQ(Str(mail.recipients.join(u',')), "reader1@example.org");
    EXPECT_EQ(Str(mail.mailFrom), "desk@library.example");
    EXPECT_FALSE(mail.login) << "no login was asked for";
    EXPECT_FALSE(mail.tls) << "a server without STARTTLS still gets the mail";
    EXPECT_EQ(Str(mail.decodedHeader("Subject")), "红楼梦");
    EXPECT_EQ(Str(mail.decodedHeader("From")), "澜汐大学图书馆 <desk@library.example>");
    EXPECT_EQ(Str(mail.header("To")), "reader1@example.org");
    EXPECT_EQ(Str(mail.header("Content-Type")), "text/plain; charset=UTF-8");
    EXPECT_EQ(Str(mail.body()),
              "您委托的图书已到，请到总馆借书处取书。\r\n澜汐大学图书馆流通部\r\n电话：1234\r\n2026-12-01");
    // The header is ASCII: the title went as an encoded word.
    EXPECT_TRUE(mail.header("Subject").startsWith("=?UTF-8?B?"));
}

TEST_F(ArrivalNotices, sends_the_copy_to_the_sender_only_when_asked_and_there_is_an_address)
{
    // The copy is a second mail to the sender, and it is sent only when the copy flag is 1 and a
    // sender address exists.
    const struct {
        qint16 bak;
        const char* sender;
        const char* recipients;  // of each mail received, in order
        const char* mailFrom;
    } cases[] = {
        {1, "desk@library.example", "reader1@example.org,desk@library.example", "desk@library.example"},
        {0, "desk@library.example", "reader1@example.org", "desk@library.example"},
        // No sender address: no copy, and the envelope names no sender.
        {1, "", "reader1@example.org", "<>"},
    };
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    // Each case gets its own server, so mails() holds only that case's mails. The same arrival is
    // selected again in every case, so sending does not take it out of the selection.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bak " << c.bak << " sender " << c.sender);
        SmtpTestServer server;
        gstrSmtpAddress = server.address();
        gintEmailBak = c.bak;
        gstrEmailAddress = QString::fromUtf8(c.sender);
        answerCount();
        EXPECT_EQ(Str(send()), "共有符合条件的读者1个，发送成功1个。");
        const std::vector<ReceivedMail> mails = server.mails();
        EXPECT_EQ(Str(Recipients(mails).join(u',')), c.recipients);
        for (const ReceivedMail& mail : mails) {
            EXPECT_EQ(Str(mail.mailFrom), c.mailFrom);
            // The copy is the reader's notice as the reader got it.
            EXPECT_EQ(Str(mail.header("To")), "reader1@example.org");
            EXPECT_EQ(Str(mail.decodedHeader("Subject")), "红楼梦");
        }
    }
}

// The server requires the account "mailer" and offers STARTTLS. SmtpCaFile points at its
// certificate, so the client can verify it. The case with the wrong password sends nothing and
// counts 0.
TEST_F(ArrivalNotices, logs_in_only_when_the_options_ask_for_it)
{
    const struct {
        qint16 auth;
        const char* user;
        const char* password;
        const char* count;
        const char* login;  // "" none
    } cases[] = {
        {1, "mailer", "s3cret", "共有符合条件的读者1个，发送成功1个。", "mailer"},
        // The account is not used when no login is asked for.
        {0, "mailer", "s3cret", "共有符合条件的读者1个，发送成功1个。", ""},
        {1, "mailer", "wrong", "共有符合条件的读者1个，发送成功0个。", ""},
    };
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "auth " << c.auth << " password " << c.password);
        SmtpTestServer server({.user = "mailer", .password = "s3cret", .tls = true});
        // Stored as a setting and not as a global, so the sending code reads the CA file from the
        // settings.
        StoreOption(QStringLiteral("SmtpCaFile"), server.certificate());
        gstrSmtpAddress = server.address();
        gintSmtpAuth = c.auth;
        gstrSmtpUser = QString::fromUtf8(c.user);
        gstrSmtpPassWord = QString::fromUtf8(c.password);
        answerCount();
        EXPECT_EQ(Str(send()), c.count);
        const std::vector<ReceivedMail> mails = server.mails();
        // Every login offered came over TLS.
        for (const LoginAttempt& attempt : server.loginAttempts())
            EXPECT_TRUE(attempt.tls) << Str(attempt.login);
        // A non-empty expected login, tested by its first character.
        if (*c.login) {
            ASSERT_EQ(mails.size(), 1u);
            ASSERT_TRUE(mails[0].login);
            EXPECT_EQ(Str(*mails[0].login), c.login);
            EXPECT_TRUE(mails[0].tls);
        } else {
            for (const ReceivedMail& mail : mails)
                EXPECT_FALSE(mail.login);
        }
        // The count box is the only box: the password is in no message.
        for (const ui::MessageRequest& shown : messages.messages())
            EXPECT_FALSE(shown.text.contains(QStringLiteral("s3cret")));
        for (const QString& line : folder.logLines())
            EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << Str(line);
    }
}

TEST_F(ArrivalNotices, the_login_goes_over_starttls_when_the_server_offers_it_and_its_certificate_holds)
{
    // Calls net::SendMail directly, without the dialog, to show the STARTTLS path on its own.
    SmtpTestServer server({.user = "mailer", .password = "s3cret", .tls = true});
    ASSERT_TRUE(QFileInfo::exists(server.certificate()));
    net::SmtpMail mail;
    mail.fromName = QStringLiteral("澜汐大学图书馆");
    mail.fromAddress = QStringLiteral("desk@library.example");
    mail.to = QStringList{QStringLiteral("reader1@example.org")};
    mail.subject = QStringLiteral("红楼梦");
    mail.body = QStringLiteral("正文");
    net::SmtpServer trusted{.address = server.address(), .login = true, .user = "mailer", .password = "s3cret",
                            .caFile = server.certificate()};
    QString error;
    ASSERT_TRUE(net::SendMail(trusted, mail, mail.to, &error)) << Str(error);
    ASSERT_EQ(server.mails().size(), 1u);
    EXPECT_TRUE(server.mails()[0].tls);
    ASSERT_TRUE(server.mails()[0].login);
    EXPECT_EQ(Str(*server.mails()[0].login), "mailer");

    // A certificate nobody vouches for: the mail is not sent, and the
    // account does not go out in the clear instead.
    net::SmtpServer untrusted = trusted;
    // A CA file that does not exist, so the server's certificate cannot be verified. Sending
    // fails, the server's count stays at one, and the error text does not contain the password.
    untrusted.caFile = server.certificate() + QStringLiteral(".none");
    EXPECT_FALSE(net::SendMail(untrusted, mail, mail.to, &error));
    EXPECT_FALSE(error.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(server.mails().size(), 1u);
}

TEST_F(ArrivalNotices, the_dialog_starts_at_today_and_stays_open_when_the_query_fails)
{
    auto* dialog = new frmEmail;
    QPointer<frmEmail> alive(dialog);
    EXPECT_EQ(Str(dialog->windowTitle()), "委托到书通知邮件");
    EXPECT_EQ(Str(dialog->lblBeginDate->text()), "委托到书通知起始日期：");
    EXPECT_EQ(Str(dialog->lblEndDate->text()), "委托到书通知截止日期：");
    EXPECT_EQ(Str(dialog->cmdSend->text()), "发送(&S)");
    EXPECT_EQ(Str(dialog->cmdCancel->text()), "取消(&C)");
    EXPECT_TRUE(dialog->cmdSend->isDefault());
    // The dates start at the local clock's date, not at the pinned server clock's date.
    EXPECT_EQ(dialog->dtpBeginDate->date(), QDate::currentDate());
    EXPECT_EQ(dialog->dtpEndDate->date(), QDate::currentDate());

    // A location the database layer refuses to send: the failure is
    // reported and the dialog stays for another try.
    dialog->m_strLocation = QStringLiteral("B0") + QChar(u'\0');
    messages.queueAnswer(ui::MessageAnswer::Ok);
    EXPECT_EQ(dialog->SendArrivalMails(), -1);
    testsupport::DeleteLaterNow();
    ASSERT_FALSE(alive.isNull());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_FALSE(messages.messages()[0].text.startsWith(QStringLiteral("共有符合条件的读者")));
    // Cancel then closes the dialog, which the deferred deletion confirms.
    dialog->cmdCancel->click();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ArrivalNotices, shown_modally_as_the_arrival_manager_shows_it_the_dialog_sends_and_closes)
{
    SmtpTestServer server;
    gstrSmtpAddress = server.address();
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    auto* dialog = new frmEmail;
    QPointer<frmEmail> alive(dialog);
    dialog->m_strLocation = QStringLiteral("B01");
    // The callback runs while ShowModal's dialog is up. The name "frmEmail" ties it to that
    // dialog.
    messages.queueModal(
        [](QDialog& shown) {
            auto& notices = static_cast<frmEmail&>(shown);
            notices.dtpBeginDate->setDate(QDate(2026, 11, 30));
            // Enter presses 发送, the default button.
            QTest::keyClick(notices.dtpEndDate, Qt::Key_Return);
        },
        "frmEmail");
    messages.queueAnswer(ui::MessageAnswer::Ok);
    dialog->ShowModal();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(alive.isNull());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].text), "共有符合条件的读者1个，发送成功1个。");
    EXPECT_EQ(server.mails().size(), 1u);
}

TEST_F(ArrivalNotices, tab_goes_from_date_to_date_to_send_one_stop_each)
{
    auto* dialog = new frmEmail;
    std::vector<QWidget*> stops;
    messages.queueModal(
        [&](QDialog& shown) {
            auto& notices = static_cast<frmEmail&>(shown);
            notices.dtpBeginDate->setFocus(Qt::TabFocusReason);
            stops.push_back(notices.focusWidget());
            for (int press = 0; press < 2; ++press) {
                // Keys go to the window handle, so Qt delivers each Tab to whatever widget has
                // focus, as a real key press would.
                QTest::keyClick(notices.windowHandle(), Qt::Key_Tab);
                stops.push_back(notices.focusWidget());
            }
            EXPECT_EQ(stops, (std::vector<QWidget*>{notices.dtpBeginDate, notices.dtpEndDate, notices.cmdSend}));
            // Cancel is pressed from inside the callback, so the recorder does not report the
            // dialog as closed by its answerer.
            notices.cmdCancel->click();
        },
        "frmEmail");
    dialog->ShowModal();
    ASSERT_EQ(stops.size(), 3u);
    ASSERT_EQ(messages.dialogs().size(), 1u);
    EXPECT_FALSE(messages.dialogs()[0].closedByAnswerer);
}

TEST_F(ArrivalNotices, a_server_that_does_not_answer_costs_the_mail_and_no_more_than_the_time_out)
{
    // Connections are taken by the system into the backlog, but nothing is
    // ever said to them.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    gstrSmtpAddress = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    // One second per mail, so the limit below shows that the option's value was used.
    StoreOption(QStringLiteral("SmtpTimeOut"), QStringLiteral("1"));
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));

    answerCount();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Str(send()), "共有符合条件的读者1个，发送成功0个。");
    // Far below the default bound of 30 seconds: the option's one second held.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(messages.messages().size(), 1u) << "only the count is shown";
    EXPECT_TRUE(closedAfterSend);
    // Why it was not sent is in the daily log.
    ASSERT_FALSE(folder.logLines().isEmpty());
    // The reason for the failure goes to the last line of the daily log, naming the address it was
    // meant for.
    EXPECT_TRUE(folder.logLines().back().contains(QStringLiteral("邮件没有发送到“reader1@example.org”："))) << Str(folder.logLines().back());
}

// Each mail's time-out holds wherever the server stops: here after the
// envelope, with the message sent and never acknowledged, and the close's
// QUIT never answered either. Before, the close alone waited two minutes.
TEST_F(ArrivalNotices, a_server_that_goes_quiet_after_the_message_costs_the_time_out_and_the_window_keeps_drawing)
{
    // Replies to the greeting and the envelope, then stays silent, so both the data's
    // acknowledgement and the reply to QUIT never arrive.
    SmtpTestServer server({.quietAfterData = true});
    gstrSmtpAddress = server.address();
    StoreOption(QStringLiteral("SmtpTimeOut"), QStringLiteral("2"));
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    addWaitingCopy(QStringLiteral("reader2@example.org"), QStringLiteral("西游记"));

    // The window's thread goes on with its events while the server is
    // waited for.
    int ticks = 0;
    // Ticks every 50 ms. A count above zero shows that the event loop ran while the mails were
    // waiting for the server.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    answerCount();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Str(send()), "共有符合条件的读者2个，发送成功0个。");
    // Two mails of two seconds each and their closes; two minutes a close
    // before.
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(closedAfterSend);
    EXPECT_TRUE(server.mails().empty());
    const QStringList log = folder.logLines();
    // Exactly one log line per reader, in the order in which the readers were mailed.
    ASSERT_EQ(log.size(), 2) << Str(log.join(u'|'));
    EXPECT_TRUE(log[0].contains(QStringLiteral("邮件没有发送到“reader1@example.org”："))) << Str(log[0]);
    EXPECT_TRUE(log[1].contains(QStringLiteral("邮件没有发送到“reader2@example.org”："))) << Str(log[1]);
}

// Closing the dialog while a mail is under way stops the run: that mail is
// given up, no further one is begun, and the count says what went out.
TEST_F(ArrivalNotices, closing_while_a_mail_is_under_way_stops_the_run_and_shows_the_count)
{
    SmtpTestServer server({.quietAfterData = true});
    gstrSmtpAddress = server.address();
    // A full minute per mail, so only the close can end the run in under 30 seconds.
    StoreOption(QStringLiteral("SmtpTimeOut"), QStringLiteral("60"));
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    addWaitingCopy(QStringLiteral("reader2@example.org"), QStringLiteral("西游记"));

    struct Closing {
        const char* how;
        std::function<void(frmEmail&)> close;
    } const closings[] = {
        {"the cancel button", [](frmEmail& dialog) { dialog.cmdCancel->click(); }},
        {"the close box", [](frmEmail& dialog) { dialog.close(); }},
    };
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.how);
        auto* dialog = new frmEmail;
        QPointer<frmEmail> alive(dialog);
        dialog->m_strLocation = QStringLiteral("B01");
        dialog->dtpBeginDate->setDate(QDate(2026, 11, 30));
        dialog->dtpEndDate->setDate(QDate(2026, 12, 1));
        // The first event the window takes once the run has begun.
        bool sendWasOff = false;
        // Runs on the first event-loop pass after the run has begun, from inside the send's own
        // event processing. Because the dialog is the context object, the lambda does not run if
        // the dialog is already gone.
        QTimer::singleShot(0, dialog, [&] {
            sendWasOff = !dialog->cmdSend->isEnabled();
            closing.close(*dialog);
        });
        answerCount();
        const std::size_t before = messages.messages().size();
        QElapsedTimer timer;
        timer.start();
        dialog->cmdSend->click();
        testsupport::DeleteLaterNow();
        EXPECT_LT(timer.elapsed(), 30000) << "far below the minute the mail could take";
        EXPECT_TRUE(sendWasOff) << "the send is not pressed twice";
        ASSERT_EQ(messages.messages().size(), before + 1);
        // Both readers are counted and none was sent: the first mail was given up and the second
        // was never begun.
        EXPECT_EQ(Str(messages.messages().back().text), "共有符合条件的读者2个，发送成功0个。");
        EXPECT_TRUE(alive.isNull()) << "the dialog closes after the count";
        EXPECT_TRUE(server.mails().empty());
    }
}

// A login is never sent in the clear: a server that offers a login but no
// STARTTLS (or whose STARTTLS was stripped on the way) gets no mail and no
// password, and the daily log says why.
TEST_F(ArrivalNotices, a_login_is_never_sent_to_a_server_that_offers_no_starttls)
{
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    const struct {
        const char* user;
        const char* password;
    } accounts[] = {{"mailer", "s3cret"}, {"", ""}};
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.user);
        SmtpTestServer server({.user = "mailer", .password = "s3cret"});
        gstrSmtpAddress = server.address();
        // Login asked for, while this server offers a login but no TLS.
        gintSmtpAuth = 1;
        gstrSmtpUser = QString::fromUtf8(account.user);
        gstrSmtpPassWord = QString::fromUtf8(account.password);
        answerCount();
        EXPECT_EQ(Str(send()), "共有符合条件的读者1个，发送成功0个。");
        EXPECT_TRUE(server.mails().empty());
        EXPECT_TRUE(server.loginAttempts().empty()) << "the account never reached the server";
        const QString last = folder.logLines().back();
        EXPECT_TRUE(last.contains(QStringLiteral("邮件没有发送到“reader1@example.org”："))) << Str(last);
        // The log line names STARTTLS as the reason and does not contain the password.
        EXPECT_TRUE(last.contains(QStringLiteral("STARTTLS"))) << Str(last);
        EXPECT_FALSE(last.contains(QStringLiteral("s3cret")));
    }
    // Without a login the same server still gets the mail, as it always did.
    SmtpTestServer server({.user = "mailer", .password = "s3cret"});
    gstrSmtpAddress = server.address();
    gintSmtpAuth = 0;
    answerCount();
    EXPECT_EQ(Str(send()), "共有符合条件的读者1个，发送成功1个。");
    EXPECT_EQ(server.mails().size(), 1u);
}

TEST_F(ArrivalNotices, selects_the_uncollected_arrivals_of_the_location_notified_in_the_range)
{
    SmtpTestServer server;
    gstrSmtpAddress = server.address();
    // The reader "twice" gets a second title below through the returned cert id, so one reader has
    // two arrivals.
    const QString twice = addWaitingCopy(QStringLiteral("twice@example.org"), QStringLiteral("红楼梦"));
    addWaitingCopy(QString(), QStringLiteral("水浒传"), QStringLiteral("B01"), demo::FixtureBuilder::ArrivalStage::Received, twice);
    addWaitingCopy(QStringLiteral("allocated@example.org"), QStringLiteral("三国演义"), QStringLiteral("B01"),
                   demo::FixtureBuilder::ArrivalStage::Allocated);
    addWaitingCopy(QStringLiteral("collected@example.org"), QStringLiteral("聊斋志异"), QStringLiteral("B01"),
                   demo::FixtureBuilder::ArrivalStage::Collected);
    addWaitingCopy(QStringLiteral("elsewhere@example.org"), QStringLiteral("儒林外史"), QStringLiteral("C01"));

    // Of the four B01 arrivals, the collected one is left out. The two of "twice" and the
    // allocated one make three. All are notified the day before the pinned day, so a range of only
    // the pinned day finds none.
    const struct {
        const char* location;
        QDate begin;
        QDate end;
        const char* count;
    } cases[] = {
        // One reader with two titles is counted, and mailed, twice.
        {"B01", QDate(2026, 11, 30), QDate(2026, 11, 30), "共有符合条件的读者3个，发送成功3个。"},
        {"C01", QDate(2026, 11, 1), QDate(2026, 12, 31), "共有符合条件的读者1个，发送成功1个。"},
        {"B01", QDate(2026, 12, 1), QDate(2026, 12, 1), "共有符合条件的读者0个，发送成功0个。"},
        // A begin after the end selects nothing.
        {"B01", QDate(2026, 12, 1), QDate(2026, 11, 30), "共有符合条件的读者0个，发送成功0个。"},
    };
    // Each case's count refers only to that case's selection. The server collects the mails of all
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.location << " " << Str(c.begin.toString(Qt::ISODate)));
        answerCount();
        EXPECT_EQ(Str(send(QString::fromLatin1(c.location), c.begin, c.end)), c.count);
        EXPECT_TRUE(closedAfterSend) << "the dialog closes whatever was sent";
    }
    // The second title of the reader "twice" went to the same address.
    QStringList subjects;
    // Only the mails to "twice" are kept; sorting makes the order of the two subjects irrelevant.
    for (const ReceivedMail& mail : server.mails()) {
        if (mail.recipients == QStringList{QStringLiteral("twice@example.org")})
            subjects << mail.decodedHeader(QStringLiteral("Subject"));
    }
    subjects.sort();
    EXPECT_EQ(Str(subjects.join(u',')), "水浒传,红楼梦");
}

TEST_F(ArrivalNotices, a_notice_date_written_with_its_time_of_day_belongs_to_its_day)
{
    SmtpTestServer server;
    gstrSmtpAddress = server.address();
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    // Sets every arrival's notice date; there is only one here. It gets a time of day on the
    // pinned day.
    database.run({"UPDATE relegate_arri_lst SET relegate_noti_date = '2026-12-01 10:15:00'"});

    answerCount();
    // A range ending on that day includes the notice despite its time of day, and a range starting
    // on the next day excludes it.
    EXPECT_EQ(Str(send(QStringLiteral("B01"), QDate(2026, 11, 1), QDate(2026, 12, 1))), "共有符合条件的读者1个，发送成功1个。");
    answerCount();
    EXPECT_EQ(Str(send(QStringLiteral("B01"), QDate(2026, 12, 1), QDate(2026, 12, 1))), "共有符合条件的读者1个，发送成功1个。");
    answerCount();
    EXPECT_EQ(Str(send(QStringLiteral("B01"), QDate(2026, 12, 2), QDate(2026, 12, 9))), "共有符合条件的读者0个，发送成功0个。");
}

TEST_F(ArrivalNotices, line_breaks_in_a_title_or_an_address_cannot_add_headers_or_recipients)
{
    SmtpTestServer server;
    gstrSmtpAddress = server.address();
    addWaitingCopy(QStringLiteral("reader1@example.org"), QStringLiteral("红楼梦"));
    // A hand-edited address that would smuggle a recipient into the
    // dialogue: the mail is refused before it is sent.
    const QString smuggler = library.AddReader({}).certId;
    session->Execute(QStringLiteral("UPDATE reader SET email = :e WHERE cert_id = :c"),
                     {{QStringLiteral("e"), Variant(QStringLiteral("x@example.org>\r\nRCPT TO:<evil@example.org"))},
                      {QStringLiteral("c"), Variant(smuggler)}});
    addWaitingCopy(QString(), QStringLiteral("西游记"), QStringLiteral("B01"), demo::FixtureBuilder::ArrivalStage::Received, smuggler);

    answerCount();
    EXPECT_EQ(Str(send()), "共有符合条件的读者2个，发送成功1个。");
    const std::vector<ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Str(mails[0].recipients.join(u',')), "reader1@example.org");
    // Why it was refused is one entry on one line of the daily log: the
    // address's line break does not begin a line of its own.
    static const QRegularExpression entry(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d;[^\\r\\n]*$"));
    const QStringList log = folder.logLines();
    ASSERT_EQ(log.size(), 1) << Str(log.join(u'|'));
    EXPECT_TRUE(entry.match(log[0]).hasMatch()) << Str(log[0]);
    // In the log the address's line break appears as a single blank.
    EXPECT_TRUE(log[0].contains(QStringLiteral("“x@example.org> RCPT TO:<evil@example.org”"))) << Str(log[0]);

    // A title with a line break stays one header.
    net::SmtpMail mail;
    // Display name and subject both carry CRLF and a Bcc line. Neither becomes a header or a
    // recipient, and the subject's line break decodes as a blank.
    mail.fromName = QStringLiteral("图书馆\r\nBcc: evil@example.org");
    mail.fromAddress = QStringLiteral("desk@library.example");
    mail.to = QStringList{QStringLiteral("reader1@example.org")};
    mail.subject = QStringLiteral("红楼梦\r\nBcc: evil@example.org");
    mail.body = QStringLiteral("正文");
    ASSERT_TRUE(net::SendMail({.address = server.address()}, mail, mail.to));
    const ReceivedMail received = server.mails().back();
    EXPECT_FALSE(received.headerNames().contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
    EXPECT_EQ(Str(received.recipients.join(u',')), "reader1@example.org");
    EXPECT_EQ(Str(received.decodedHeader("Subject")), "红楼梦 Bcc: evil@example.org");
}

TEST_F(ArrivalNotices, a_long_title_is_folded_into_encoded_words_that_each_fit_a_line)
{
    SmtpTestServer server;
    gstrSmtpAddress = server.address();
    // 71 characters, one of them outside the BMP, so the subject needs several encoded words. Each
    // word is decoded on its own, so the decoded text equals the title only if no word splits a
    // character's UTF-8 bytes.
    const QString title = QString(40, QChar(u'书')) + QStringLiteral("😀") + QString(30, QChar(u'书'));
    net::SmtpMail mail;
    mail.fromName = QStringLiteral("澜汐大学图书馆");
    mail.to = QStringList{QStringLiteral("reader1@example.org")};
    mail.subject = title;
    ASSERT_TRUE(net::SendMail({.address = server.address()}, mail, mail.to));
    const ReceivedMail received = server.mails().back();
    EXPECT_EQ(Str(received.decodedHeader("Subject")), Str(title));
    // Header lines are split on LF alone, so each still carries its CR; 77 bytes allow 76
    // characters plus that CR.
    for (const QByteArray& line : received.content.left(received.content.indexOf("\r\n\r\n")).split('\n'))
        EXPECT_LE(line.size(), 77) /* 76 and the CR */ << line.toStdString();
}

TEST(MailComponent, refuses_what_could_end_a_command_or_a_header_before_it_connects)
{
    // Only plain local@domain forms of ASCII letters, digits and ".+" pass, or a bare local part
    // such as "postmaster". Blanks, line breaks, brackets, lists, quotes and non-ASCII characters
    // are refused.
    const struct {
        const char* address;
        bool safe;
    } addresses[] = {
        {"reader1@example.org", true},
        {"first.last+tag@mail.example.edu.cn", true},
        {"postmaster", true},
        {"", false},
        {"a b@example.org", false},
        {"x@example.org>\r\nRCPT TO:<evil@example.org", false},
        {"x@example.org\nBcc: evil@example.org", false},
        {"<x@example.org>", false},
        {"x@example.org,y@example.org", false},
        {"x@example.org;y@example.org", false},
        {"\"x\"@example.org", false},
        {"读者@example.org", false},
    };
    for (const auto& a : addresses)
        EXPECT_EQ(net::IsSafeMailAddress(QString::fromUtf8(a.address)), a.safe) << a.address;

    // Server addresses that are no host (an account in the URL, another
    // protocol, a line break) are refused without a connection.
    net::SmtpMail mail;
    mail.to = QStringList{QStringLiteral("reader1@example.org")};
    for (const char* server : {"", "user:secret@mail.example.org", "http://mail.example.org", "mail.example.org\r\nQUIT",
                               "mail.example.org/path"}) {
        QString error;
        // Timeouts of 1 ms, so any connection attempt would fail at once. The specific error
        // prefix shows that each address was refused before any connection was made.
        EXPECT_FALSE(net::SendMail({.address = QString::fromUtf8(server), .connectTimeoutMs = 1, .totalTimeoutMs = 1}, mail,
                                   mail.to, &error))
            << server;
        EXPECT_TRUE(error.startsWith(QStringLiteral("the mail server address"))) << Str(error);
        // The account in the URL is not repeated in the error.
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << Str(error);
    }
}

// ---------------------------------------------------------------------------
// The options: the loader, the dialog and the files.

class EmailOptions : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetEmailOptions();
    }

    void TearDown() override
    {
        ResetEmailOptions();
        WindowTest::TearDown();
    }

    // Option files live in CFG/Lt under the client folder, which is created as needed; ASSERT
    // inside a void helper ends only this helper.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("CFG/Lt/") + name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(folder.filePath(QStringLiteral("CFG/Lt/") + name));
        // "<missing>" marks a file that was never written, as distinct from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    frmEmailOption& open()
    {
        // The QPointer member is cleared when the dialog deletes itself, which the tests use to
        // tell whether OK closed it.
        dialog = new frmEmailOption;
        dialog->show();
        return *dialog;
    }

    testsupport::TestClientFolder folder;
    QPointer<frmEmailOption> dialog;
};

// "[Name]" starts a signature, and a "*" right after the bracket marks it as the default. A line
// of only "*" ends a text. Here "Full" is the default, with two lines of text.
const QByteArray kTwoSignatures = "[Short]\r\nReading room\r\n*\r\n[Full]*\r\nCirculation desk\r\nPhone 1234\r\n*\r\n";

TEST_F(EmailOptions, the_loader_leaves_everything_empty_without_settings_or_files)
{
    gstrEmailSign = QStringLiteral("before");
    // No settings and no files: every value comes back empty or zero. A missing names file leaves
    // the signature alone instead of clearing it.
    ZI4_LoadEmailOption();
    EXPECT_EQ(Str(gstrSmtpAddress), "");
    EXPECT_EQ(Str(gstrEmailAddress), "");
    EXPECT_EQ(gintSmtpAuth, 0);
    EXPECT_EQ(Str(gstrSmtpUser), "");
    EXPECT_EQ(Str(gstrSmtpPassWord), "");
    EXPECT_EQ(gintEmailBak, 0);
    EXPECT_EQ(Str(gstrEmailSign), "before") << "a missing file leaves the value alone";
    EXPECT_EQ(Str(gstrEmailBody), "");
}

TEST_F(EmailOptions, the_loader_reads_the_settings_the_default_signature_and_the_body)
{
    StoreOption("ZI4_strSmtpAddress", "mail.library.example:587");
    StoreOption("ZI4_strEmailAddress", "desk@library.example");
    StoreOption("ZI4_strSmtp", "1");
    StoreOption("ZI4_strUser", "mailer");
    StoreOption("ZI4_strPassWord", "s3cret");
    StoreOption("ZI4_strBak", "1");
    // Each case rewrites the names file and reloads the options. Only the default signature's text
    // reaches gstrEmailSign, with its lines joined by CRLF.
    const struct {
        QByteArray names;
        const char* sign;
    } cases[] = {
        {kTwoSignatures, "Circulation desk\r\nPhone 1234"},
        // Without a default the signature stays as it was.
        {"[Short]\r\nReading room\r\n*\r\n", ""},
        // A "*" line ends the default's text for the loader.
        {"[Full]*\r\nfirst\r\n*\r\nsecond\r\n*\r\n", "first"},
        // A line beginning with "[" starts another signature.
        {"[Full]*\r\n[inside\r\ntext\r\n*\r\n", "text"},
        // A file saved by an editor as UTF-8 with LF line ends.
        {"[Full]*\n图书馆\n*\n", "图书馆"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.toStdString());
        ResetEmailOptions();
        writeFile("ZI4_Email_Name.ini", c.names);
        // The body's trailing line break is dropped while its inner CRLF stays.
        writeFile("ZI4_Email_Body.ini", "Your book has arrived.\r\nPlease collect it.\r\n");
        ZI4_LoadEmailOption();
        EXPECT_EQ(Str(gstrSmtpAddress), "mail.library.example:587");
        EXPECT_EQ(Str(gstrEmailAddress), "desk@library.example");
        EXPECT_EQ(gintSmtpAuth, 1);
        EXPECT_EQ(Str(gstrSmtpUser), "mailer");
        EXPECT_EQ(Str(gstrSmtpPassWord), "s3cret");
        EXPECT_EQ(gintEmailBak, 1);
        EXPECT_EQ(Str(gstrEmailSign), c.sign);
        EXPECT_EQ(Str(gstrEmailBody), "Your book has arrived.\r\nPlease collect it.");
    }
}

TEST_F(EmailOptions, a_malformed_file_or_flag_is_reported_clearly_and_the_login_goes_on)
{
    // The first case has a default signature with no text line. The second has a copy flag that is
    // not a number, which stops the loading at the flag.
    const struct {
        const char* flag;
        QByteArray names;
        const char* reported;  // the text shown
        const char* user;      // what was read before the failure stays
    } cases[] = {
        {"1", "[Full]*\r\n*\r\n", "邮件设置文件ZI4_Email_Name.ini第2行格式不正确：默认签名没有内容行。", "mailer"},
        // A flag that is no number stops the loading there; the run-time
        // error is reported as such.
        {"yes", kTwoSignatures, "程序运行错误，详细信息请查看日志文件。", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ResetEmailOptions();
        StoreOption("ZI4_strSmtpAddress", "mail.library.example");
        StoreOption("ZI4_strSmtp", c.flag);
        StoreOption("ZI4_strUser", "mailer");
        writeFile("ZI4_Email_Name.ini", c.names);
        messages.queueAnswer(ui::MessageAnswer::Ok);
        const qsizetype logLines = folder.logLines().size();
        // The message table is loaded from the demo messages, so the codes used for the error
        // texts resolve to text.
        std::vector<std::vector<Variant>> messageRows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            messageRows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, messageRows);
        ZI4_LoadEmailOption();
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(Str(messages.messages().back().text), c.reported);
        EXPECT_EQ(Str(gstrSmtpAddress), "mail.library.example");
        // The user is read after the copy flag, so it is read in the first case and stays empty in
        // the second. The address is read earlier and stays in both.
        EXPECT_EQ(Str(gstrSmtpUser), c.user);
        EXPECT_EQ(Str(gstrEmailSign), "");
        const QStringList written = folder.logLines().mid(logLines);
        // Two log lines per failure; the first is the fixed initialisation message.
        ASSERT_EQ(written.size(), 2) << Str(written.join(u'|'));
        EXPECT_TRUE(written[0].endsWith(QStringLiteral(";初始化邮件参数出错，请与代码管理员联系。")));
    }
}

TEST_F(EmailOptions, the_dialog_shows_the_options_and_lists_the_signatures)
{
    gstrSmtpAddress = "mail.library.example";
    gstrEmailAddress = "desk@library.example";
    gintSmtpAuth = 0;
    gstrSmtpUser = "mailer";
    gstrSmtpPassWord = "s3cret";
    gintEmailBak = 1;
    writeFile("ZI4_Email_Name.ini", kTwoSignatures);
    writeFile("ZI4_Email_Body.ini", "Come and collect it.\r\n");

    frmEmailOption& shown = open();
    EXPECT_EQ(Str(shown.windowTitle()), "邮件选项");
    // Three tabs; the signatures are on the second.
    EXPECT_EQ(shown.stEmailOption->count(), 3);
    EXPECT_EQ(Str(shown.stEmailOption->tabText(1)), "签名设置");
    EXPECT_EQ(Str(shown.txtSmtpAddress->text()), "mail.library.example");
    EXPECT_EQ(Str(shown.txtEmailAddress->text()), "desk@library.example");
    EXPECT_FALSE(shown.chkSmtp->isChecked());
    EXPECT_TRUE(shown.chkBak->isChecked());
    EXPECT_EQ(shown.txtPassWord->echoMode(), QLineEdit::Password);
    EXPECT_EQ(shown.txtSmtpAddress->maxLength(), 255);
    // No login asked for: the account boxes are closed.
    EXPECT_FALSE(shown.txtUser->isEnabled());
    EXPECT_FALSE(shown.txtPassWord->isEnabled());
    shown.chkSmtp->click();
    EXPECT_TRUE(shown.txtUser->isEnabled());
    EXPECT_TRUE(shown.txtPassWord->isEnabled());

    // The grid counts rows from 1. Column 1 holds the name, column 2 the default mark, and column
    // 3 each row's text.
    ASSERT_EQ(shown.spdName->MaxRows(), 2);
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 1)), "Short");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 2)), "");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(2, 1)), "Full");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(2, 2)), "默认签名");
    EXPECT_EQ(Str(shown.txtName->toPlainText()), "Reading room") << "the first row's text";
    EXPECT_EQ(Str(shown.txtBody->toPlainText()), "Come and collect it.");
    // Opening the dialog rereads the body file and also updates the global.
    EXPECT_EQ(Str(gstrEmailBody), "Come and collect it.") << "the opening reads the body anew";

    // Another row chosen: its text shows, the edited one is kept.
    shown.txtName->setPlainText("Reading room 2");
    shown.spdName->SetActiveCell(2, 1);
    shown.ShowSignatureText();
    EXPECT_EQ(Str(shown.txtName->toPlainText()), "Circulation desk\nPhone 1234");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 3)), "Reading room 2");
    shown.cmdCancel->click();
}

TEST_F(EmailOptions, ok_stores_the_options_trimmed_and_writes_both_files_while_the_mails_keep_the_login_signature)
{
    gstrEmailSign = QStringLiteral("signature read at login");
    gstrEmailBody = QStringLiteral("body read at login");
    frmEmailOption& shown = open();
    // Values with blanks around them; OK stores them trimmed, the password included.
    shown.txtSmtpAddress->setText("  mail.library.example  ");
    shown.txtEmailAddress->setText("desk@library.example ");
    shown.chkSmtp->click();
    shown.txtUser->setText(" mailer");
    shown.txtPassWord->setText("  pass word  ");
    shown.chkBak->click();

    // The first signature added is the default.
    shown.cmdNew->click();
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 1)), "新增签名");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 2)), "默认签名");
    shown.spdName->SetTextMatrix(1, 1, "Desk");
    shown.txtName->setPlainText("Circulation desk\nPhone 1234  ");
    shown.cmdNew->click();
    EXPECT_EQ(Str(shown.spdName->TextMatrix(2, 2)), "");
    shown.spdName->SetTextMatrix(2, 1, "Empty");
    shown.txtBody->setPlainText("  Your book has arrived.\nPlease collect it. ");

    QPointer<frmEmailOption> alive(dialog);
    shown.cmdOk->click();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(alive.isNull()) << "OK closes the dialog";

    EXPECT_EQ(Str(StoredOption("ZI4_strSmtpAddress")), "mail.library.example");
    EXPECT_EQ(Str(StoredOption("ZI4_strEmailAddress")), "desk@library.example");
    EXPECT_EQ(Str(StoredOption("ZI4_strSmtp")), "1");
    EXPECT_EQ(Str(StoredOption("ZI4_strUser")), "mailer");
    EXPECT_EQ(Str(StoredOption("ZI4_strPassWord")), "pass word");
    EXPECT_EQ(Str(StoredOption("ZI4_strBak")), "1");
    // Written with CRLF line ends: the default's trailing blanks are trimmed, and an empty text
    // still gets one empty line before its "*".
    EXPECT_EQ(readFile("ZI4_Email_Name.ini").toStdString(),
              "[Desk]*\r\nCirculation desk\r\nPhone 1234\r\n*\r\n[Empty]\r\n\r\n*\r\n");
    EXPECT_EQ(readFile("ZI4_Email_Body.ini").toStdString(), "Your book has arrived.\r\nPlease collect it.\r\n");
    // The server settings take effect at once; the texts at the next login.
    EXPECT_EQ(Str(gstrSmtpAddress), "mail.library.example");
    EXPECT_EQ(gintSmtpAuth, 1);
    EXPECT_EQ(Str(gstrSmtpPassWord), "pass word");
    EXPECT_EQ(gintEmailBak, 1);
    EXPECT_EQ(Str(gstrEmailSign), "signature read at login");
    EXPECT_EQ(Str(gstrEmailBody), "body read at login");

    // The settings folder holds the password readable by its owner only.
    for (const QFileInfo& file : QDir(settings.path()).entryInfoList(QDir::Files)) {
        // No settings file may be readable by its group or by others.
        EXPECT_FALSE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther)) << Str(file.fileName());
    }

    // Read back at the next login.
    ZI4_LoadEmailOption();
    EXPECT_EQ(Str(gstrEmailSign), "Circulation desk\r\nPhone 1234");
    EXPECT_EQ(Str(gstrEmailBody), "Your book has arrived.\r\nPlease collect it.");
}

TEST_F(EmailOptions, deleting_the_default_passes_the_mark_and_default_moves_it)
{
    // Three signatures; the first is the default.
    writeFile("ZI4_Email_Name.ini", "[One]*\r\n1\r\n*\r\n[Two]\r\n2\r\n*\r\n[Three]\r\n3\r\n*\r\n");
    frmEmailOption& shown = open();
    shown.spdName->SetActiveCell(3, 1);
    // The default mark moves from row 1 to the active row 3.
    shown.cmdDefault->click();
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 2)), "");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(3, 2)), "默认签名");

    // The deleted row was the default, so the mark passes to row 2, the row active after the
    // deletion, and that row's text is shown.
    shown.cmdDelete->click();
    ASSERT_EQ(shown.spdName->MaxRows(), 2);
    EXPECT_EQ(Str(shown.spdName->TextMatrix(2, 1)), "Two");
    EXPECT_EQ(Str(shown.spdName->TextMatrix(2, 2)), "默认签名") << "the row active after the deletion";
    EXPECT_EQ(Str(shown.txtName->toPlainText()), "2");

    shown.spdName->SetActiveCell(1, 1);
    shown.cmdDelete->click();
    shown.cmdDelete->click();
    EXPECT_EQ(shown.spdName->MaxRows(), 0);
    EXPECT_EQ(Str(shown.txtName->toPlainText()), "");
    // Delete and Default on an empty grid change nothing, and OK then writes an empty file.
    shown.cmdDelete->click();  // nothing left: nothing happens
    shown.cmdDefault->click();
    EXPECT_EQ(shown.spdName->MaxRows(), 0);

    shown.cmdOk->click();
    EXPECT_EQ(readFile("ZI4_Email_Name.ini").toStdString(), "");
}

TEST_F(EmailOptions, the_dialog_names_the_line_of_a_malformed_signature_file)
{
    writeFile("ZI4_Email_Name.ini", "[Good]\r\ntext\r\n*\r\n[Bad]*\r\n*\r\n");
    messages.queueAnswer(ui::MessageAnswer::Ok);
    frmEmailOption& shown = open();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].text), "邮件设置文件ZI4_Email_Name.ini第5行格式不正确：签名“Bad”没有内容行。");
    // What could be read is listed.
    ASSERT_EQ(shown.spdName->MaxRows(), 2);
    EXPECT_EQ(Str(shown.spdName->TextMatrix(1, 3)), "text");
    shown.cmdCancel->click();
}

TEST_F(EmailOptions, a_signature_text_round_trips_through_the_file_as_the_dialog_reads_it)
{
    const std::vector<EmailSignature> signatures = {
        {"Lines", true, "first\r\nsecond\r\n\r\nfourth"},
        {"Empty", false, ""},
        {"Star", false, "before\r\n*\r\nafter"},
    };
    // Written by EmailSignatureFileText and read back by ReadEmailSignatures.
    writeFile("ZI4_Email_Name.ini", EmailSignatureFileText(signatures).toUtf8());
    const EmailSignatureList read = ReadEmailSignatures();
    EXPECT_EQ(Str(read.error), "");
    ASSERT_EQ(read.signatures.size(), 3u);
    // Multi-line and empty texts, and the default flag, come back unchanged.
    EXPECT_EQ(read.signatures[0], signatures[0]);
    EXPECT_EQ(read.signatures[1], signatures[1]);
    // A "*" line inside a text: the dialog leaves that one line out.
    EXPECT_EQ(Str(read.signatures[2].text), "before\r\nafter");
}

TEST_F(EmailOptions, ok_writes_both_files_in_the_code_page_and_they_are_read_back_whole)
{
    frmEmailOption& shown = open();
    shown.cmdNew->click();
    shown.spdName->SetTextMatrix(1, 1, "流通部");
    shown.txtName->setPlainText("图书馆流通部\n电话 1234 €");
    shown.txtBody->setPlainText("您预约的图书已到，\n请在七天内取书。");
    shown.cmdOk->click();

    // The file texts expected after OK, with CRLF line ends and the default mark; the euro sign
    // tests the code page beyond ASCII.
    const QString names = QStringLiteral("[流通部]*\r\n图书馆流通部\r\n电话 1234 €\r\n*\r\n");
    const QString body = QStringLiteral("您预约的图书已到，\r\n请在七天内取书。\r\n");
    EXPECT_EQ(readFile("ZI4_Email_Name.ini").toHex().toStdString(),
              text::EncodeText(names, text::TextEncoding::CodePage).toHex().toStdString());
    EXPECT_EQ(readFile("ZI4_Email_Body.ini").toHex().toStdString(),
              text::EncodeText(body, text::TextEncoding::CodePage).toHex().toStdString());
    // The written names file is also detected as code page, not as UTF-8.
    EXPECT_EQ(text::DetectTextEncoding(readFile("ZI4_Email_Name.ini")), text::TextEncoding::CodePage);

    ZI4_LoadEmailOption();
    EXPECT_EQ(Str(gstrEmailSign), "图书馆流通部\r\n电话 1234 €");
    EXPECT_EQ(Str(gstrEmailBody), "您预约的图书已到，\r\n请在七天内取书。");
    frmEmailOption& again = open();
    ASSERT_EQ(again.spdName->MaxRows(), 1);
    EXPECT_EQ(Str(again.spdName->TextMatrix(1, 1)), "流通部");
    EXPECT_EQ(Str(again.txtBody->toPlainText()), "您预约的图书已到，\n请在七天内取书。");
    again.cmdCancel->click();
}

TEST_F(EmailOptions, the_per_user_values_are_stored_first_so_a_file_that_cannot_be_written_leaves_them_in_force)
{
    const struct {
        // An empty name blocks CFG/Lt itself with a file; the others put a folder where that
        // option file would go.
        const char* blocked;  // made a folder, or a file where the folder goes
        bool isFolder;
        const char* reason;
        // Whether the names file is written, because it is written before the body file.
        bool signaturesWritten;
    } cases[] = {
        {"", false, "无法建立文件夹", false},
        {"ZI4_Email_Name.ini", true, "邮件设置文件ZI4_Email_Name.ini无法写入", false},
        {"ZI4_Email_Body.ini", true, "邮件设置文件ZI4_Email_Body.ini无法写入", true},
    };
    const QString lt = folder.filePath(QStringLiteral("CFG/Lt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ResetEmailOptions();
        // Removes whatever the previous case left at CFG/Lt, a folder or a file.
        ASSERT_TRUE(QDir(lt).removeRecursively());
        QFile::remove(lt);
        for (const char* key : {"ZI4_strSmtpAddress", "ZI4_strSmtp", "ZI4_strPassWord"})
            StoreOption(key, "old");

        frmEmailOption& shown = open();
        shown.txtSmtpAddress->setText("mail.library.example");
        shown.chkSmtp->click();
        shown.txtPassWord->setText(" s3cret ");
        shown.cmdNew->click();
        shown.txtName->setPlainText("签名");
        shown.txtBody->setPlainText("正文");
        if (!c.isFolder) {
            QFile file(lt);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(QDir(lt).filePath(QString::fromUtf8(c.blocked))));
        }
        messages.queueAnswer(ui::MessageAnswer::Ok);
        shown.cmdOk->click();

        ASSERT_FALSE(messages.messages().empty());
        EXPECT_TRUE(messages.messages().back().text.contains(QString::fromUtf8(c.reason)))
            << Str(messages.messages().back().text);
        // The settings are stored before the files are written, so they hold in every case, both
        // stored and in the globals.
        EXPECT_EQ(Str(StoredOption("ZI4_strSmtpAddress")), "mail.library.example");
        EXPECT_EQ(Str(StoredOption("ZI4_strSmtp")), "1");
        EXPECT_EQ(Str(StoredOption("ZI4_strPassWord")), "s3cret");
        EXPECT_EQ(Str(gstrSmtpAddress), "mail.library.example");
        EXPECT_EQ(gintSmtpAuth, 1);
        EXPECT_EQ(Str(gstrSmtpPassWord), "s3cret");
        EXPECT_EQ(QFileInfo(QDir(lt).filePath(QStringLiteral("ZI4_Email_Name.ini"))).isFile(), c.signaturesWritten);
        // The body file is never left behind, in any of the three cases.
        EXPECT_FALSE(QFileInfo(QDir(lt).filePath(QStringLiteral("ZI4_Email_Body.ini"))).isFile());
        // The dialog stays open with what was typed, to try again.
        testsupport::DeleteLaterNow();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(Str(shown.txtBody->toPlainText()), "正文");
        shown.cmdCancel->click();
        testsupport::DeleteLaterNow();
    }
}

// ---------------------------------------------------------------------------
// The program as it starts: the login runs the loader, and the main window's
// 邮件选项 opens the dialog.

class EmailAtLogin : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetEmailOptions();
        // The loader is registered before the login; the demo library then provides workers, a
        // client folder and base data, as at a real start-up.
        RegisterEmailOption();
        auto session = database.connect();
        database.createSchema(*session);
        demo::DemoOptions options;
        options.size = {20, 40, 60, 5};
        options.today = QDate(2026, 12, 1);
        options.workstations = {QStringLiteral("TESTBOX")};
        demo::GenerateDemoLibrary(*session, options);
        demo::WriteDemoClientFolder(folder.path(), {database.dsn(), database.user(), database.password()});
        ASSERT_EQ(LIB_ReadIniFile(), 0);
        ASSERT_EQ(LIB_DB_Connect(), 0) << Str(LastError.gstrErrDesc);
        ASSERT_EQ(LIB_LoadBaseData(), 0);
        // Exits are recorded instead of ending the test process; the login test expects none.
        core::SetExitHandler([this](int code) { exits.push_back(code); });
    }

    void TearDown() override
    {
        // Loaded forms and main windows are destroyed and deferred deletions run before the
        // globals the login filled are cleared.
        testsupport::DestroyLoadedForms();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmMain*>(window))
                delete window;
        }
        testsupport::DeleteLaterNow();
        gvarWorkerLocations = SelectResult();
        gvarLocationList = SelectResult();
        for (QString& caption : gstrRedrCaption)
            caption.clear();
        ResetEmailOptions();
        WindowTest::TearDown();
    }

    // Worker 0001 logs in at the start-up window; the main window it opens.
    static frmMain* LogIn()
    {
        // Logs in worker 0001 through the start-up window; after the deferred deletions, the
        // visible main window is the result.
        auto* login = new frmCircLogo;
        login->subSetMode("登录");
        login->show();
        login->cboUser->setEditText("0001");
        login->txtPwd->setText("1234");
        login->cmdLogin->click();
        testsupport::DeleteLaterNow();
        return MainWindow();
    }

    static frmMain* MainWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<frmMain*>(window); main && main->isVisible())
                return main;
        }
        return nullptr;
    }

    testsupport::ScopedEnvironment computerName{"VORLEX_COMPUTER_NAME", QStringLiteral("TESTBOX")};
    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    std::vector<int> exits;
};

TEST_F(EmailAtLogin, the_login_loads_the_options_and_the_main_window_opens_the_dialog_owned_and_modeless)
{
    StoreOption("ZI4_strSmtpAddress", "mail.library.example");
    StoreOption("ZI4_strSmtp", "1");
    StoreOption("ZI4_strUser", "mailer");
    const QString names = QStringLiteral("[Desk]*\r\nCirculation desk\r\n*\r\n");
    // The names file goes where the client folder's settings point, written as UTF-8, which the
    // loader also accepts.
    const QString lt = text::ResolvePath(LIB_GetEnv(14).toText(), QStringLiteral("Lt"));
    ASSERT_TRUE(QDir().mkpath(lt));
    ASSERT_TRUE(text::WriteTextFile(QDir(lt).filePath(QStringLiteral("ZI4_Email_Name.ini")), names, text::TextEncoding::Utf8));

    frmMain* main = LogIn();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(Str(gstrSmtpAddress), "mail.library.example");
    EXPECT_EQ(gintSmtpAuth, 1);
    EXPECT_EQ(Str(gstrSmtpUser), "mailer");
    EXPECT_EQ(Str(gstrEmailSign), "Circulation desk");

    // Opening the dialog twice leaves a single modeless dialog owned by the main window.
    for (int time = 0; time < 2; ++time)
        main->cmdBar->Item("mnuOptionEmailOption").Click();
    int dialogs = 0;
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        auto* dialog = qobject_cast<frmEmailOption*>(form.window);
        if (!dialog)
            continue;
        ++dialogs;
        EXPECT_EQ(dialog->parentWidget(), main);
        EXPECT_FALSE(dialog->isModal());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Str(dialog->txtSmtpAddress->text()), "mail.library.example");
    }
    EXPECT_EQ(dialogs, 1) << "shown again, not opened twice";
    // Registering the e-mail options also makes the arrival-notice dialog available by name.
    EXPECT_TRUE(ui::HasFormFactory(QStringLiteral("frmEmail")));
}

TEST_F(EmailAtLogin, the_dialog_opens_on_the_server_address_and_takes_what_the_worker_types)
{
    frmMain* main = LogIn();
    ASSERT_NE(main, nullptr);

    main->cmdBar->Item("mnuOptionEmailOption").Click();
    auto* dialog = qobject_cast<frmEmailOption*>(ui::FindLoadedForm("frmEmailOption"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // The first focus goes to the server address box and not to the tab strip.
    EXPECT_EQ(QApplication::focusWidget(), dialog->txtSmtpAddress) << "not the tab strip";
    // Typed as the worker types: into the window, wherever its focus is.
    for (const char key : std::string_view("mail.lib"))
        QTest::keyClick(dialog->windowHandle(), key);
    EXPECT_EQ(Str(dialog->txtSmtpAddress->text()), "mail.lib");
}

}  // namespace
