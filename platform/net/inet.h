#pragma once

// The Internet transfer control the download queue is lent: one HTTP request
// at a time over QNetworkAccessManager, with the operations the queue drives.
//  - Execute starts a GET and reports it through StateChanged: 8 when the
//    response header has arrived, 7 each time more of a successful answer's
//    body can be read with GetChunk (the body waits there, a little at a
//    time: the transport reads ahead no further than a small buffer), then
//    12 when the whole answer is in, or 11 when it failed: a transport
//    error, an HTTP status other than success, a body that stopped short of
//    its Content-Length, an address that is neither http nor https, no data
//    for the idle limit (60 seconds), a body longer than BodyLimit (or a
//    header that claims one), or an answer not complete within
//    TransferLimitMs.
//  - OpenURL fetches a whole answer and waits for it in a local event loop,
//    at most RequestTimeout seconds (60 when it is 0); a body longer than
//    BodyLimit fails it as soon as it is known.
//  - Cancel drops the request; a cancelled request reports nothing more.
// Each event names the object that started the request, so that queues
// sharing one control take only their own. Events are posted and delivered
// one at a time in order: a handler that lets pending events run never sees
// the next event of the control before it has returned.
//
// Ports: an address that names its own port uses it; otherwise RemotePort
// applies (0: the scheme's default), except that port 80, HTTP's default,
// leaves an https address on its own default.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

namespace net {

// Protocol codes of the control.
inline constexpr qint16 icHTTP = 4;
inline constexpr qint16 icHTTPS = 5;

// State codes it reports.
inline constexpr int icReceivingResponse = 7;
inline constexpr int icResponseReceived = 8;
inline constexpr int icError = 11;
inline constexpr int icResponseCompleted = 12;

class InetControl : public QObject {
    Q_OBJECT
public:
    explicit InetControl(QObject* parent = nullptr);
    ~InetControl() override;

    // A request is under way (started and neither completed, failed nor cancelled).
    bool StillExecuting() const { return m_executing; }
    void Cancel();

    qint32 RequestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(qint32 seconds) { m_requestTimeout = seconds; }
    qint16 Protocol() const { return m_protocol; }
    void setProtocol(qint16 protocol) { m_protocol = protocol; }
    quint16 RemotePort() const { return m_remotePort; }
    void setRemotePort(quint16 port) { m_remotePort = port; }

    // How long an event-driven request may go without data before it fails
    // with code 11; 60 seconds unless a test shortens it.
    int IdleLimitMs() const { return m_idleLimitMs; }
    void setIdleLimitMs(int milliseconds) { m_idleLimitMs = milliseconds; }

    // The most bytes of body an answer may have (Execute and OpenURL alike);
    // a longer one fails. kDefaultBodyLimit unless the user sets another.
    static constexpr qint64 kDefaultBodyLimit = qint64{16} << 20;
    qint64 BodyLimit() const { return m_bodyLimit; }
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }
    // How long an event-driven request may take in all, data or not, before
    // it fails with code 11: a server that sends a byte now and then, or
    // never ends its body, is given up all the same.
    static constexpr int kDefaultTransferLimitMs = 10 * 60 * 1000;
    int TransferLimitMs() const { return m_transferLimitMs; }
    void setTransferLimitMs(int milliseconds) { m_transferLimitMs = milliseconds; }

    // Starts the operation (only "GET" is known) on the address, for
    // requester. The request's number, also carried by its events.
    quint64 Execute(const QString& address, const QString& operation, const QObject* requester);
    // The request whose events are still to come or whose body can be read; 0 when none.
    quint64 CurrentRequest() const { return m_request; }

    // The whole body of a successful answer, as received; empty after a
    // failure (why in LastError).
    QByteArray OpenURL(const QString& address);
    const QString& LastError() const { return m_lastError; }
    // The Content-Type header of the last answer OpenURL fetched; "" when it
    // had none or failed.
    const QString& LastContentType() const { return m_lastContentType; }
    // The last OpenURL ended at its time-out, or was cancelled (Cancel from
    // an event that ran while it waited).
    bool LastTimedOut() const { return m_lastTimedOut; }
    bool LastCancelled() const { return m_lastCancelled; }
    // The last request (either kind) failed on a body longer than BodyLimit.
    bool LastTooLarge() const { return m_lastTooLarge; }

    // The next part of the current answer's body, at most maxBytes; empty at
    // its end, or when no more has come yet (before code 12).
    QByteArray GetChunk(qint64 maxBytes);
    // The bytes of body GetChunk can take now.
    qint64 BytesAvailable() const;
    // A header of the current answer; "" when it has none of that name.
    QString GetHeader(const QString& name) const;

    // The address as the request is sent: the port applied as described
    // above. Empty (invalid) for an address that is neither http nor https.
    QUrl RequestUrl(const QString& address) const;

signals:
    void StateChanged(const QObject* requester, quint64 request, int state);

private:
    struct Event {
        const QObject* requester;
        quint64 request;
        int state;
    };
    QNetworkReply* startGet(const QUrl& url, int transferTimeoutMs);
    void dropReply();
    void post(quint64 request, int state);
    void deliver();
    void replyHeader(quint64 request);
    void replyFinished(quint64 request);
    void replyData(quint64 request);
    void fail(quint64 request, const QString& why);
    // Fails the request when its body is known to pass the limit.
    bool overLimit(quint64 request, qint64 bytes);
    // Takes what the transport holds into m_held, unless that is full.
    void pull();
    static bool succeeded(QNetworkReply* reply, QString* why);
    static bool statusIsSuccess(QNetworkReply* reply);
    // False, with why, for a body shorter or longer than its Content-Length.
    static bool wholeBody(QNetworkReply* reply, qint64 received, QString* why);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    const QObject* m_requester = nullptr;
    quint64 m_request = 0;
    quint64 m_lastNumber = 0;
    bool m_executing = false;
    bool m_headerSeen = false;
    qint32 m_requestTimeout = 0;
    qint16 m_protocol = icHTTP;
    quint16 m_remotePort = 80;
    int m_idleLimitMs = 60000;
    qint64 m_bodyLimit = kDefaultBodyLimit;
    int m_transferLimitMs = kDefaultTransferLimitMs;
    QTimer* m_deadline;
    // The body taken from the transport and not yet read, from m_heldAt on.
    // Emptying the transport's buffer each time lets it read on: it does not
    // always wake for more while part of its buffer is left.
    QByteArray m_held;
    qsizetype m_heldAt = 0;
    // The bytes of body taken from the transport so far.
    qint64 m_bodyTaken = 0;
    // The request whose code 7 waits in m_pending: more data need not post another.
    quint64 m_dataPostedFor = 0;
    QString m_lastError;
    QString m_lastContentType;
    bool m_lastTimedOut = false;
    bool m_lastCancelled = false;
    bool m_lastTooLarge = false;
    std::deque<Event> m_pending;
    bool m_delivering = false;
};

}  // namespace net
