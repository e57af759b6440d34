/*
 * Runs a scripted HTTP/1.1 server on loopback for tests. Each accepted socket gets a byte buffer
 * in m_buffers. readFrom cuts complete requests out of that buffer and records each in m_requests.
 * It then takes the next answer queued for the request's path, or the fallback, emits
 * requestReceived and has respond write the head. sendBody sends the body all at once, pumped on
 * bytesWritten for generated bodies, or one piece per timer tick. Sockets are children of the
 * server, buffers are erased on disconnect, and timers are children of their socket.
 */
#include "tests/support/httpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace testsupport {

namespace {

QByteArray framePiece(const QByteArray& piece, HttpAnswer::Framing framing)
{
    // Chunked framing puts each piece behind its size in hex, so a 26-byte piece goes out as 1a,
    // CRLF, the bytes, CRLF; other framings send pieces unchanged.
    if (framing != HttpAnswer::Framing::Chunked)
        return piece;
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

}  // namespace

QByteArray HttpRequestSeen::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_fallback.status = 404;
    m_fallback.reason = "Not Found";
    // Ports above 32767 are the ones a 16-bit hand-over would turn negative.
    for (int attempt = 0; attempt < 200 && !m_server->isListening(); ++attempt) {
        // bounded(32767) yields 0 to 32766, so ports run from 32768 to 65534. A taken port moves
        // on to the next attempt. After 200 failures the server is left not listening, with m_port
        // still 0.
        const auto candidate = static_cast<quint16>(32768 + QRandomGenerator::global()->bounded(32767));
        if (m_server->listen(QHostAddress::LocalHost, candidate))
            m_port = candidate;
    }
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (auto& [socket, buffer] : m_buffers) {
        // Disconnecting first keeps abort's disconnected signal from running the lambda that
        // erases from m_buffers while this loop walks it.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

bool ScriptedHttpServer::isListening() const
{
    return m_server->isListening();
}

QString ScriptedHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void ScriptedHttpServer::answer(const QByteArray& path, const HttpAnswer& answer)
{
    // Answers for one path are served first in, first out, each once.
    m_script[path].push_back(answer);
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Parenting to the server deletes any socket still open along with it; operator[] then
        // creates the socket's empty buffer.
        socket->setParent(this);
        m_buffers[socket];
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            // Deleted later, since the socket is still inside its own signal here.
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // The loop lets several pipelined requests in one read each get an answer. An incomplete head
    // or body returns and keeps the buffer until more bytes arrive.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split on LF and trimmed, which drops the CR of each CRLF. Lines with no colon
        // after their first byte are not taken as headers.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        HttpRequestSeen request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // A missing or non-numeric Content-Length reads as 0, meaning no body. With Content-Length
        // 5 the request waits until five bytes follow the blank line.
        const qsizetype bodyLength = request.header("Content-Length").toLongLong();
        if (buffer.size() < headEnd + 4 + bodyLength)
            return;
        request.body = buffer.mid(headEnd + 4, bodyLength);
        // Only this request's bytes go, leaving the start of any next request at the front.
        buffer.remove(0, headEnd + 4 + bodyLength);

        // The path is the target up to any "?": /news?page=2 looks up /news.
        const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                      : request.target.indexOf('?'));
        m_requests.push_back(request);
        HttpAnswer answer = m_fallback;
        auto queued = m_script.find(path);
        if (queued != m_script.end() && !queued->second.empty()) {
            answer = queued->second.front();
            queued->second.pop_front();
        }
        // Emitted before the answer is written, so a handler sees the request while its answer is
        // still unsent.
        emit requestReceived(static_cast<int>(m_requests.size()) - 1);
        respond(socket, answer);
        // The connection closes behind such an answer (and may be gone already).
        if (answer.framing == HttpAnswer::Framing::CloseDelimited)
            return;
    }
}

void ScriptedHttpServer::respond(QTcpSocket* socket, const HttpAnswer& answer)
{
    using Framing = HttpAnswer::Framing;
    // Silent writes nothing and leaves the connection open.
    if (answer.framing == Framing::Silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    const qint64 bodyBytes = answer.generatedBytes != 0 ? answer.generatedBytes : answer.body.size();
    // A claimedLength of 100 with a 10-byte body announces 100 bytes, and sendBody closes the
    // connection after the 10.
    if (answer.framing == Framing::ContentLength)
        head += "Content-Length: " + QByteArray::number(answer.claimedLength >= 0 ? answer.claimedLength : bodyBytes) +
                "\r\n";
    else if (answer.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    sendBody(socket, answer);
}

namespace {

// The body still to send, given or made as it goes.
struct BodyStream {
    QByteArray given;
    qint64 total = 0;  // HttpAnswer::kEndless: no end
    qint64 sent = 0;
    bool generated = false;

    bool atEnd() const { return total != HttpAnswer::kEndless && sent >= total; }
    QByteArray next(qint64 bytes)
    {
        // An endless stream is never at its end and its pieces are never clipped; otherwise the
        // last piece is cut to what remains.
        if (total != HttpAnswer::kEndless)
            bytes = std::min(bytes, total - sent);
        QByteArray piece = generated ? QByteArray(bytes, 'x') : given.mid(sent, bytes);
        sent += bytes;
        return piece;
    }
};

// What a generated body may have queued on the socket before it waits for the client.
constexpr qint64 kQueuedBytes = qint64{1} << 20;

}  // namespace

void ScriptedHttpServer::sendBody(QTcpSocket* socket, const HttpAnswer& answer)
{
    using Framing = HttpAnswer::Framing;
    const int pieceBytes = answer.pieceBytes > 0 ? answer.pieceBytes : 1024;
    // Shared, because the pump and timer lambdas go on using it after this method returns.
    auto stream = std::make_shared<BodyStream>();
    stream->generated = answer.generatedBytes != 0;
    stream->given = answer.body;
    stream->total = stream->generated ? answer.generatedBytes : answer.body.size();
    const bool cutShort = answer.framing == Framing::ContentLength && answer.claimedLength > stream->total;
    // ContentLength with a true length keeps the connection open for the next request.
    auto finish = [answer, cutShort](QTcpSocket* s) {
        if (answer.framing == Framing::Chunked)
            s->write("0\r\n\r\n");
        else if (answer.framing == Framing::CloseDelimited || cutShort)
            s->disconnectFromHost();
    };
    // A given body with no pause is written whole at once, and the socket holds whatever it cannot
    // send yet.
    if (answer.pauseMs <= 0 && !stream->generated) {
        while (!stream->atEnd())
            socket->write(framePiece(stream->next(pieceBytes), answer.framing));
        finish(socket);
        return;
    }
    if (answer.pauseMs <= 0) {
        // As fast as the client reads, never more than a little ahead of it.
        auto pump = [socket, stream, answer, pieceBytes, finish] {
            if (stream->atEnd())
                return;
            // Pieces of at least 64 KiB go out until 1 MiB waits unsent, and each bytesWritten
            // tops the queue up again. An endless body never reaches finish.
            while (!stream->atEnd() && socket->bytesToWrite() < kQueuedBytes)
                socket->write(framePiece(stream->next(std::max(pieceBytes, 65536)), answer.framing));
            if (stream->atEnd())
                finish(socket);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        return;
    }
    // A slow server: one piece per tick of a timer that lives with the socket.
    auto* timer = new QTimer(socket);
    // The socket is the context, so ticks stop with it. The end is seen one tick after the last
    // piece, and then finish runs.
    connect(timer, &QTimer::timeout, socket, [timer, socket, stream, answer, pieceBytes, finish] {
        if (stream->atEnd()) {
            timer->stop();
            timer->deleteLater();
            finish(socket);
            return;
        }
        socket->write(framePiece(stream->next(pieceBytes), answer.framing));
    });
    timer->start(answer.pauseMs);
}

}  // namespace testsupport
