#include "tests/support/httpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testsupport {

namespace {

QByteArray framePiece(const QByteArray& piece, HttpAnswer::Framing framing)
{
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
        const auto candidate = static_cast<quint16>(32768 + QRandomGenerator::global()->bounded(32767));
        if (m_server->listen(QHostAddress::LocalHost, candidate))
            m_port = candidate;
    }
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (auto& [socket, buffer] : m_buffers) {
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
    m_script[path].push_back(answer);
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers[socket];
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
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
        const qsizetype bodyLength = request.header("Content-Length").toLongLong();
        if (buffer.size() < headEnd + 4 + bodyLength)
            return;
        request.body = buffer.mid(headEnd + 4, bodyLength);
        buffer.remove(0, headEnd + 4 + bodyLength);

        const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                      : request.target.indexOf('?'));
        m_requests.push_back(request);
        HttpAnswer answer = m_fallback;
        auto queued = m_script.find(path);
        if (queued != m_script.end() && !queued->second.empty()) {
            answer = queued->second.front();
            queued->second.pop_front();
        }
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
    if (answer.framing == Framing::Silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (answer.framing == Framing::ContentLength)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    else if (answer.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    sendBody(socket, answer);
}

void ScriptedHttpServer::sendBody(QTcpSocket* socket, const HttpAnswer& answer)
{
    using Framing = HttpAnswer::Framing;
    const int pieceBytes = answer.pieceBytes > 0 ? answer.pieceBytes : 1024;
    auto finish = [answer](QTcpSocket* s) {
        if (answer.framing == Framing::Chunked)
            s->write("0\r\n\r\n");
        else if (answer.framing == Framing::CloseDelimited)
            s->disconnectFromHost();
    };
    if (answer.pauseMs <= 0) {
        for (qsizetype at = 0; at < answer.body.size(); at += pieceBytes)
            socket->write(framePiece(answer.body.mid(at, pieceBytes), answer.framing));
        finish(socket);
        return;
    }
    // A slow server: one piece per tick of a timer that lives with the socket.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [timer, socket, sent, answer, pieceBytes, finish] {
        if (*sent >= answer.body.size()) {
            timer->stop();
            timer->deleteLater();
            finish(socket);
            return;
        }
        socket->write(framePiece(answer.body.mid(*sent, pieceBytes), answer.framing));
        *sent += pieceBytes;
    });
    timer->start(answer.pauseMs);
}

}  // namespace testsupport
