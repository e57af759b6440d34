#pragma once

// The mail component the arrival notices go out through: one plain-text mail
// handed to an SMTP server with libcurl. It stands where the system created a
// mail component by its class id and called "Charset", "From", "Subject",
// "Body", "AddRecipient", "MailServerUserName", "MailServerPassWord" and
// "Send" by name.
//
// What the wire sees:
//   - headers in UTF-8 as RFC 2047 encoded words (the display name and the
//     subject), the body in UTF-8, base64, lines ended by CR LF;
//   - a value carrying CR or LF never reaches the wire as a line break: the
//     display name and the subject have them turned into blanks, and an
//     address holding one (or any other character that would end an SMTP
//     command or a header) is refused before anything is sent;
//   - STARTTLS whenever the server offers it; the login only when the caller
//     asks for it, with the account given apart from the URL, and only over
//     TLS with the server's certificate checked;
//   - a bound on the connect and on the whole hand-over, the close included,
//     so a server that stops answering anywhere costs at most the total
//     time-out and two seconds.
// Nothing here writes a log, and the password is in no error text.
//
// One call blocks the calling thread until the server has taken the mail or
// refused it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>

namespace net {

struct SmtpServer {
    // "host", "host:port" (port 25 when none is given), or a URL "smtp://..."
    // or "smtps://..." as a library may have written it.
    QString address;
    // True: log in with user and password (even empty ones) when the server
    // offers a login; the mail then goes over TLS or not at all. False: no
    // login is tried.
    bool login = false;
    QString user = {};
    QString password = {};
    // The certificates a STARTTLS server is checked against: a PEM file, or
    // the system's store when empty. The server's certificate is always
    // checked.
    QString caFile = {};
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
};

struct SmtpMail {
    // The sender as the reader sees it: a display name and an address. The
    // address may be empty; the envelope then names no sender ("MAIL
    // FROM:<>"), as bounces do.
    QString fromName;
    QString fromAddress;
    // The header's recipients (To).
    QStringList to;
    QString subject;
    QString body;
    // The Date header; now when not valid.
    QDateTime date;
};

// The mail as the server receives it after DATA: headers, a blank line and
// the base64 body, every line ended by CR LF. Addresses are taken as given;
// SendMail checks them first.
QByteArray BuildMessage(const SmtpMail& mail);

// A header text as RFC 2047 encoded words (UTF-8, base64), each at most 75
// characters, folded onto continuation lines so that no line passes 76
// characters; lineStart is how much of the first line the header's name
// already takes ("Subject: " is 9). CR and LF become blanks first. The empty
// text stays empty.
QByteArray EncodeHeaderText(const QString& text, qsizetype lineStart = 0);

// True when the address can stand in an SMTP command and a header: not
// empty, printable ASCII without blanks, "<", ">", "," , ";", quotes or
// brackets.
bool IsSafeMailAddress(const QString& address);

// Hands the mail to the server for the envelope recipients given (which may
// differ from the header's To, as for a copy to the sender). True when the
// server took it for every recipient and ended the dialogue with success;
// false with the reason in error otherwise, also when the server address or
// a mail address is unsafe or empty (nothing is sent then), and when stop
// (if given) becomes true before the server has taken the mail. It may be
// called on any thread; stop is read from it.
bool SendMail(const SmtpServer& server, const SmtpMail& mail, const QStringList& envelopeRecipients,
              QString* error = nullptr, const std::atomic<bool>* stop = nullptr);

}  // namespace net
