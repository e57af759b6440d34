#include "platform/net/inet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace net {

namespace {

constexpr int kBlockingLimitSeconds = 60;
constexpr quint16 kHttpDefaultPort = 80;
// How far the transport may read ahead of the one taking the body.
constexpr qint64 kReadAheadBytes = 64 * 1024;
// The most a fetched body reserves ahead; a larger bound grows past it.
constexpr qint64 kReservedBodyBytes = qint64{64} << 20;

QString tooLargeText(qint64 limit)
{
    return QStringLiteral("answer larger than %1 bytes").arg(limit);
}

}  // namespace

InetControl::InetControl(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
}

InetControl::~InetControl()
{
    dropReply();
}

QUrl InetControl::RequestUrl(const QString& address) const
{
    QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    if (url.port() == -1 && m_remotePort != 0 && !(scheme == u"https" && m_remotePort == kHttpDefaultPort))
        url.setPort(m_remotePort);
    return url;
}

QNetworkReply* InetControl::startGet(const QUrl& url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = m_manager->get(request);
    reply->setReadBufferSize(kReadAheadBytes);
    return reply;
}

void InetControl::dropReply()
{
    m_deadline->stop();
    m_deadline->disconnect(this);
    m_held.clear();
    m_heldAt = 0;
    m_bodyTaken = 0;
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void InetControl::Cancel()
{
    dropReply();
    m_executing = false;
    m_request = 0;
    m_requester = nullptr;
}

quint64 InetControl::Execute(const QString& address, const QString& operation, const QObject* requester)
{
    Cancel();
    m_lastError.clear();
    m_lastTooLarge = false;
    m_request = ++m_lastNumber;
    m_requester = requester;
    m_headerSeen = false;
    const quint64 request = m_request;
    const QUrl url = RequestUrl(address);
    if (url.isEmpty() || operation.compare(u"GET", Qt::CaseInsensitive) != 0) {
        m_lastError = url.isEmpty() ? QStringLiteral("not an http or https address: %1").arg(address)
                                    : QStringLiteral("unknown operation %1").arg(operation);
        post(request, icError);
        return request;
    }
    m_executing = true;
    m_reply = startGet(url, m_idleLimitMs);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this, request] { replyHeader(request); });
    connect(m_reply, &QNetworkReply::readyRead, this, [this, request] { replyData(request); });
    connect(m_reply, &QNetworkReply::finished, this, [this, request] { replyFinished(request); });
    connect(m_deadline, &QTimer::timeout, this, [this, request] {
        fail(request, QStringLiteral("no complete answer within %1 seconds").arg(m_transferLimitMs / 1000.0));
    });
    m_deadline->start(m_transferLimitMs);
    return request;
}

void InetControl::replyHeader(quint64 request)
{
    if (request != m_request || m_headerSeen || !m_reply)
        return;
    if (overLimit(request, m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()))
        return;
    m_headerSeen = true;
    post(request, icResponseReceived);
}

bool InetControl::wholeBody(QNetworkReply* reply, qint64 received, QString* why)
{
    // The transport may report a connection closed early as the answer's
    // end. A length is compared only where the transport did not unpack the
    // body (its length is then the packed one).
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || !(encoding.isEmpty() || encoding == "identity") || received == length.toLongLong())
        return true;
    *why = QStringLiteral("answer of %1 bytes where its header announced %2").arg(received).arg(length.toLongLong());
    return false;
}

bool InetControl::statusIsSuccess(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
}

void InetControl::replyData(quint64 request)
{
    if (request != m_request || !m_reply)
        return;
    // The body of a failing answer is no one's: it is let go, so that the
    // transport reads on to the answer's end.
    if (!statusIsSuccess(m_reply)) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    pull();
    if (overLimit(request, m_bodyTaken + m_reply->bytesAvailable()))
        return;
    if (m_dataPostedFor != request) {
        m_dataPostedFor = request;
        post(request, icReceivingResponse);
    }
}

bool InetControl::overLimit(quint64 request, qint64 bytes)
{
    if (bytes <= m_bodyLimit || request != m_request || !m_executing)
        return false;
    m_lastTooLarge = true;
    fail(request, tooLargeText(m_bodyLimit));
    return true;
}

void InetControl::fail(quint64 request, const QString& why)
{
    if (request != m_request || !m_executing)
        return;
    // The request stays current, so that its failure is still reported.
    dropReply();
    m_executing = false;
    m_lastError = why;
    post(request, icError);
}

bool InetControl::succeeded(QNetworkReply* reply, QString* why)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        *why = QStringLiteral("HTTP status %1").arg(status.toInt());
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        *why = reply->errorString();
        return false;
    }
    return true;
}

void InetControl::replyFinished(quint64 request)
{
    if (request != m_request || !m_reply)
        return;
    m_executing = false;
    m_deadline->stop();
    // An answer that failed before its header came reports only its failure.
    const bool ok = succeeded(m_reply, &m_lastError) &&
                    wholeBody(m_reply, m_bodyTaken + m_reply->bytesAvailable(), &m_lastError);
    if (ok && !m_headerSeen) {
        m_headerSeen = true;
        post(request, icResponseReceived);
    }
    post(request, ok ? icResponseCompleted : icError);
}

void InetControl::post(quint64 request, int state)
{
    m_pending.push_back({m_requester, request, state});
    QMetaObject::invokeMethod(this, &InetControl::deliver, Qt::QueuedConnection);
}

void InetControl::deliver()
{
    if (m_delivering)
        return;
    m_delivering = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_delivering};
    while (!m_pending.empty()) {
        const Event event = m_pending.front();
        m_pending.pop_front();
        if (event.state == icReceivingResponse && event.request == m_dataPostedFor)
            m_dataPostedFor = 0;
        // A cancelled or replaced request reports nothing more.
        if (event.request == m_request)
            emit StateChanged(event.requester, event.request, event.state);
    }
}

QByteArray InetControl::OpenURL(const QString& address)
{
    Cancel();
    m_lastError.clear();
    m_lastContentType.clear();
    m_lastTimedOut = false;
    m_lastCancelled = false;
    m_lastTooLarge = false;
    const QUrl url = RequestUrl(address);
    if (url.isEmpty()) {
        m_lastError = QStringLiteral("not an http or https address: %1").arg(address);
        return {};
    }
    const int limitMs = (m_requestTimeout > 0 ? m_requestTimeout : kBlockingLimitSeconds) * 1000;
    m_request = ++m_lastNumber;
    m_executing = true;
    QNetworkReply* reply = startGet(url, limitMs);
    m_reply = reply;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The body is taken as it comes, so that the transport never holds more
    // than its small buffer, and one that passes the limit ends the wait.
    QByteArray body;
    const qint64 limit = m_bodyLimit;
    // Room for the whole bound at once: a body grown by appending is copied
    // as it outgrows its room, and the copies would double what a page over
    // the bound costs before it is refused. Only the pages written take
    // memory.
    body.reserve(static_cast<qsizetype>(std::min<qint64>(limit + 1, kReservedBodyBytes)));
    auto take = [&] {
        if (m_lastTooLarge)
            return;
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit ||
            body.size() + reply->bytesAvailable() > limit) {
            m_lastTooLarge = true;
            loop.quit();
            return;
        }
        body += reply->readAll();
    };
    connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    // A Cancel from an event that runs meanwhile destroys the reply.
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    deadline.start(limitMs);
    if (!reply->isFinished())
        loop.exec();
    if (m_reply == reply)
        take();
    if (m_reply != reply) {
        m_lastCancelled = true;
        m_lastError = QStringLiteral("cancelled");
    } else if (m_lastTooLarge) {
        m_lastError = tooLargeText(limit);
    } else if (!reply->isFinished() || reply->error() == QNetworkReply::TimeoutError ||
               reply->error() == QNetworkReply::OperationCanceledError) {
        // The transfer's own time-out (no data for the limit) aborts the
        // reply before the deadline does: the same time-out to the caller.
        m_lastTimedOut = true;
        m_lastError = QStringLiteral("no answer within %1 seconds").arg(limitMs / 1000);
    } else if (succeeded(reply, &m_lastError) && wholeBody(reply, body.size(), &m_lastError)) {
        m_lastContentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    }
    if (m_reply == reply)
        Cancel();
    if (!m_lastError.isEmpty())
        return {};
    return body;
}

void InetControl::pull()
{
    if (!m_reply || m_held.size() - m_heldAt >= kReadAheadBytes || !statusIsSuccess(m_reply))
        return;
    if (m_heldAt >= kReadAheadBytes) {
        m_held.remove(0, m_heldAt);
        m_heldAt = 0;
    }
    const QByteArray more = m_reply->readAll();
    m_bodyTaken += more.size();
    m_held += more;
}

QByteArray InetControl::GetChunk(qint64 maxBytes)
{
    if (!m_reply || maxBytes <= 0)
        return {};
    pull();
    const qsizetype bytes = static_cast<qsizetype>(std::min<qint64>(maxBytes, m_held.size() - m_heldAt));
    QByteArray chunk = m_held.mid(m_heldAt, bytes);
    m_heldAt += bytes;
    if (m_heldAt == m_held.size()) {
        m_held.clear();
        m_heldAt = 0;
    }
    pull();
    return chunk;
}

qint64 InetControl::BytesAvailable() const
{
    return m_reply ? m_held.size() - m_heldAt + m_reply->bytesAvailable() : 0;
}

QString InetControl::GetHeader(const QString& name) const
{
    if (!m_reply)
        return {};
    return QString::fromLatin1(m_reply->rawHeader(name.toLatin1()));
}

}  // namespace net
