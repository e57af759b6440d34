#include "platform/net/smtp.h"

#include "platform/runtime/strings.h"

#include <QFile>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

namespace net {

namespace {

// An encoded word is "=?UTF-8?B?" + base64 + "?=" and may be 75 characters
// long; a header line should not pass 76. A continuation line starts with a
// blank, which leaves 63 characters of base64: 45 bytes of text.
constexpr qsizetype kLineLength = 76;
constexpr qsizetype kEncodedWordFrame = 12;
constexpr qsizetype kEncodedWordBytes = 45;

// The bytes of text whose base64 fits in the room left on a line.
qsizetype wordBytesFor(qsizetype room)
{
    return std::clamp<qsizetype>((room - kEncodedWordFrame) / 4 * 3, 3, kEncodedWordBytes);
}
constexpr qsizetype kBodyLineLength = 76;
// What the close of a connection may take beyond the mail's time-out.
constexpr std::chrono::milliseconds kCloseGrace{2000};

// Lines ended by CR LF whatever the text used, so that the base64 body
// decodes to text every mail reader shows line by line.
QString withCrLf(const QString& text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    normal.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return normal;
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += kBodyLineLength)
        lines += encoded.mid(at, kBodyLineLength) + "\r\n";
    return lines;
}

QByteArray rfc2822Date(const QDateTime& when)
{
    // Day and month names are English whatever the workstation's language.
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return (c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) +
            QStringLiteral("%1%2%3").arg(QChar(offset < 0 ? u'-' : u'+')).arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0')))
        .toLatin1();
}

QByteArray addressList(const QStringList& addresses)
{
    QByteArray list;
    for (const QString& address : addresses) {
        if (!list.isEmpty())
            list += ", ";
        list += address.toLatin1();
    }
    return list;
}

// The server part of the URL: host and port only. A user or password in it
// would put the account into the URL, so "@" is refused, as is anything that
// would end the host.
bool isSafeServerAddress(const QString& hostAndPort)
{
    if (hostAndPort.isEmpty())
        return false;
    for (const QChar c : hostAndPort) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7f)
            return false;
        if (u == u'@' || u == u'/' || u == u'?' || u == u'#' || u == u'\\')
            return false;
    }
    return true;
}

std::optional<QByteArray> serverUrl(const QString& address, QString* error)
{
    QString text = address.trimmed();
    QString scheme = QStringLiteral("smtp");
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    if (separator >= 0) {
        scheme = text.left(separator).toLower();
        if (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) {
            if (error)
                *error = QStringLiteral("the mail server address names no SMTP server");
            return std::nullopt;
        }
        text = text.mid(separator + 3);
        if (text.endsWith(u'/'))
            text.chop(1);
    }
    if (!isSafeServerAddress(text)) {
        if (error)
            // Not repeated: an address written with an account in it would
            // put the password into the log.
            *error = QStringLiteral("the mail server address is empty or not a host name and port");
        return std::nullopt;
    }
    return (scheme + QStringLiteral("://") + text).toLatin1();
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* data)
{
    auto* upload = static_cast<Upload*>(data);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = upload->bytes.size() - upload->sent;
    const qsizetype chunk = std::min(room, left);
    std::copy_n(upload->bytes.constData() + upload->sent, chunk, buffer);
    upload->sent += chunk;
    return static_cast<size_t>(chunk);
}

// What the progress callback needs to end a hand-over: the moment past which
// nothing more is waited for (the close included), and the caller's stop.
struct Bound {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop = nullptr;
};

int checkBound(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* bound = static_cast<const Bound*>(data);
    if (bound->stop && bound->stop->load())
        return 1;
    return std::chrono::steady_clock::now() >= bound->deadline ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

QByteArray EncodeHeaderText(const QString& text, qsizetype lineStart)
{
    const QString flat = rt::OneLine(text);
    QByteArray encoded;
    qsizetype at = 0;
    while (at < flat.size()) {
        // As many whole characters as fit into one word.
        const qsizetype room = encoded.isEmpty() ? kLineLength - lineStart : kLineLength - 1;
        const qsizetype wordBytes = wordBytesFor(room);
        QByteArray chunk;
        while (at < flat.size()) {
            const qsizetype width = flat.at(at).isHighSurrogate() && at + 1 < flat.size() ? 2 : 1;
            const QByteArray next = flat.mid(at, width).toUtf8();
            if (!chunk.isEmpty() && chunk.size() + next.size() > wordBytes)
                break;
            chunk += next;
            at += width;
        }
        if (!encoded.isEmpty())
            encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    }
    return encoded;
}

bool IsSafeMailAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7f)
            return false;
        switch (u) {
        case u'<': case u'>': case u',': case u';': case u'"': case u'(': case u')': case u'[': case u']': case u'\\':
            return false;
        default:
            break;
        }
    }
    return true;
}

QByteArray BuildMessage(const SmtpMail& mail)
{
    const QDateTime date = mail.date.isValid() ? mail.date : QDateTime::currentDateTime();
    const QString domain = mail.fromAddress.contains(u'@') ? mail.fromAddress.section(u'@', -1) : QStringLiteral("localhost");

    QByteArray from = EncodeHeaderText(mail.fromName, 6);
    if (!from.isEmpty())
        from += ' ';
    from += '<' + mail.fromAddress.toLatin1() + '>';

    QByteArray message;
    message += "Date: " + rfc2822Date(date) + "\r\n";
    message += "From: " + from + "\r\n";
    message += "To: " + addressList(mail.to) + "\r\n";
    message += "Subject: " + EncodeHeaderText(mail.subject, 9) + "\r\n";
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
               rt::OneLine(domain).toLatin1() + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "\r\n";
    message += base64Lines(withCrLf(mail.body).toUtf8());
    return message;
}

bool SendMail(const SmtpServer& server, const SmtpMail& mail, const QStringList& envelopeRecipients, QString* error,
              const std::atomic<bool>* stop)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const std::optional<QByteArray> url = serverUrl(server.address, error);
    if (!url)
        return false;
    if (envelopeRecipients.isEmpty())
        return fail(QStringLiteral("the mail has no recipient"));
    for (const QString& address : envelopeRecipients + mail.to) {
        if (!IsSafeMailAddress(address))
            return fail(QStringLiteral("the recipient address is empty or not an address: %1").arg(rt::OneLine(address)));
    }
    if (!mail.fromAddress.isEmpty() && !IsSafeMailAddress(mail.fromAddress))
        return fail(QStringLiteral("the sender address is not an address: %1").arg(rt::OneLine(mail.fromAddress)));

    initialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("the mail component could not be made"));

    curl_slist* list = nullptr;
    for (const QString& address : envelopeRecipients) {
        const QByteArray angle = '<' + address.toLatin1() + '>';
        curl_slist* longer = curl_slist_append(list, angle.constData());
        if (!longer) {
            curl_slist_free_all(list);
            return fail(QStringLiteral("out of memory"));
        }
        list = longer;
    }
    const std::unique_ptr<curl_slist, ListDeleter> recipients(list);
    const QByteArray sender = '<' + mail.fromAddress.toLatin1() + '>';
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(server.caFile);
    Upload upload{BuildMessage(mail)};
    char curlError[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url->constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const int totalMs = std::max(1, server.totalTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, server.connectTimeoutMs)));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(totalMs));
    // The total bound does not cover the close: QUIT waits for its answer
    // under the server-response bound, two minutes unless set. The
    // connection is closed within the hand-over (never kept for a next mail),
    // so that the progress check below also watches the close.
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((totalMs + 999) / 1000));
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    Bound bound{std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs) + kCloseGrace, stop};
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkBound);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &bound);
    // A login goes over TLS or not at all: a server that offers no STARTTLS
    // (or a STARTTLS stripped on the way) gets no password in the clear.
    // Without a login the mail still goes in the clear to such a server.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(server.login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    if (server.login) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_USE_SSL_FAILED && server.login)
        return fail(QStringLiteral("the mail server offers no STARTTLS, and the login is never sent without TLS"));
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return fail(stop && stop->load() ? QStringLiteral("the mail was stopped before the server had taken it")
                                         : QStringLiteral("the mail server did not answer within the time-out"));
    if (result != CURLE_OK) {
        const QString detail = curlError[0] ? QString::fromLocal8Bit(curlError) : QString::fromLatin1(curl_easy_strerror(result));
        return fail(QStringLiteral("the mail server did not take the mail: %1").arg(detail));
    }
    return true;
}

}  // namespace net
