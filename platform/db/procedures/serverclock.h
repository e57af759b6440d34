#pragma once

#include "platform/db/serversession.h"

#include <QDateTime>

namespace db {

// The server's clock as the client sees it. Tests and the demo library pin it
// to a fixed instant or shift it, never the machine's clock.
class ServerClock {
public:
    static QDateTime Now(ServerSession& session);

    static void Pin(const QDateTime& instant);
    static void Shift(qint64 seconds);
    static void Reset();
};

}  // namespace db
