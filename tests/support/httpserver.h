#pragma once

// A local HTTP server for the tests, answering from a script. It listens on
// 127.0.0.1 on a port above 32767 and records every request it got. Answers
// are queued per path (the target without its query); a request whose path
// has no queued answer takes the fallback (404 unless set). Each answer says
// how its body goes over the wire:
//   - ContentLength: with a Content-Length header, the connection kept open;
//   - CloseDelimited: without a length, the connection closed at its end;
//   - Chunked: "Transfer-Encoding: chunked", pieces of pieceBytes;
//   - Silent: the request is taken and never answered.
// A pauseMs above 0 sends the header and then the body in pieces of
// pieceBytes, one every pauseMs (a slow server); the pauses run on timers of
// the server's thread, so the test's event loop must be running.
// A body may be made as it goes out (generatedBytes, or kEndless for one that
// never ends), written only as fast as the client takes it, so that a huge or
// endless body costs the test no memory; claimedLength sends a Content-Length
// other than the body's (the connection is closed behind a shorter body).
//
//     testsupport::ScriptedHttpServer server;
//     server.answer("/news", {.body = "<items></items>"});
//     ... fetch server.url("/news") ...
//     EXPECT_EQ(server.requests().at(0).target, "/news");

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <deque>
#include <map>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct HttpAnswer {
    enum class Framing { ContentLength, CloseDelimited, Chunked, Silent };
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body = {};
    Framing framing = Framing::ContentLength;
    // Further header lines, sent as given.
    QList<QPair<QByteArray, QByteArray>> headers = {};
    int pieceBytes = 1024;
    int pauseMs = 0;
    // Bytes of a body made as it is sent, in place of body; 0: body is sent.
    qint64 generatedBytes = 0;
    // The Content-Length sent; -1: the body's own.
    qint64 claimedLength = -1;
    static constexpr qint64 kEndless = -1;
};

struct HttpRequestSeen {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The first header of that name in any case; empty when none.
    QByteArray header(const QByteArray& name) const;
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    bool isListening() const;
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString& path) const;

    void answer(const QByteArray& path, const HttpAnswer& answer);
    void setFallback(const HttpAnswer& answer) { m_fallback = answer; }

    const std::vector<HttpRequestSeen>& requests() const { return m_requests; }

signals:
    // A request has been read; its index in requests().
    void requestReceived(int index);

private:
    struct Connection;
    void accept();
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpAnswer& answer);
    void sendBody(QTcpSocket* socket, const HttpAnswer& answer);

    QTcpServer* m_server;
    quint16 m_port = 0;
    std::map<QByteArray, std::deque<HttpAnswer>> m_script;
    HttpAnswer m_fallback;
    std::vector<HttpRequestSeen> m_requests;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

}  // namespace testsupport
