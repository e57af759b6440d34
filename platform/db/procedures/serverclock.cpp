#include "platform/db/procedures/serverclock.h"

namespace db {

namespace {
struct ClockSetting {
    QDateTime pinned;
    qint64 shiftSeconds = 0;
};

ClockSetting& setting()
{
    static ClockSetting s;
    return s;
}
}  // namespace

QDateTime ServerClock::Now(ServerSession& session)
{
    const ClockSetting& s = setting();
    if (s.pinned.isValid())
        return s.pinned;
    // Unshifted, the reading as it stands: shifting a local time by nothing
    // is still a round trip through the time zone.
    if (s.shiftSeconds == 0)
        return session.ServerTimestamp();
    return session.ServerTimestamp().addSecs(s.shiftSeconds);
}

void ServerClock::Pin(const QDateTime& instant)
{
    setting().pinned = instant;
}

void ServerClock::Shift(qint64 seconds)
{
    setting().pinned = QDateTime();
    setting().shiftSeconds = seconds;
}

void ServerClock::Reset()
{
    setting() = ClockSetting{};
}

}  // namespace db
