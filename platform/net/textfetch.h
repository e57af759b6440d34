#pragma once

// A whole text answer fetched over the transfer control (inet.h): the
// synchronous GET the union card window and the virtual card decoding make.
// The wait runs in a local event loop, bounded by the time-out, so other
// windows stay alive meanwhile; the caller's own window may even be closed
// under it, which is why a caller touches its window afterwards only when it
// is still loaded. While the request runs, the control's StillExecuting is
// true: the callers test it before each request and start no second one.

#include <QByteArray>
#include <QString>

namespace net {

class InetControl;

struct TextAnswer {
    bool ok = false;
    // Cancelled while it waited (its window closing): nothing to report.
    bool cancelled = false;
    // The body as text: in the charset the answer names; without one, UTF-8
    // when the bytes are valid UTF-8, else the code page, as the client reads
    // its text files.
    QString text;
    // Why it failed, in words for the worker: no address, the time-out, an
    // answer too long, or the transport's own reason.
    QString failure;
};

// The time-out of one request, in seconds: the setting given, 30 when it is
// 0 or less.
int FetchTimeoutSeconds(int setting);

// The most bytes a text answer may have: a service's answer is a few lines,
// and a longer one is refused as soon as it is known, before it is decoded.
inline constexpr qint64 kTextAnswerLimit = qint64{1} << 20;

// GETs the address (http or https, as its scheme says) and waits at most
// timeoutSeconds for the whole answer, of at most kTextAnswerLimit bytes.
TextAnswer FetchText(InetControl& control, const QString& address, int timeoutSeconds);

// The body decoded as above for the Content-Type header given.
QString DecodeAnswerText(const QByteArray& body, const QString& contentType);

}  // namespace net
