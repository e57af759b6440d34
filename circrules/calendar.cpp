#include "circrules/calendar.h"

#include "core/codetables.h"
#include "platform/runtime/dates.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace {

SelectResult rowsOfLocation(const SelectResult& whole, int locationColumn, const QString& location)
{
    const int fields = whole.FieldCount();
    std::vector<qsizetype> rows;
    for (qsizetype row = 2; row < whole.RowCount() + 2; ++row) {
        if (whole(row, locationColumn).toText() == location)
            rows.push_back(row);
    }
    // Only the location's rows: the original copy kept the whole table's
    // rows after them, which a reader going past the count would have taken
    // for the location's own.
    SelectResult copy = SelectResult::Allocate(static_cast<qsizetype>(rows.size()), fields);
    Variant* head = copy.headData();
    for (int c = 0; c < fields; ++c) {
        head[c] = whole(0, c);
        head[fields + c] = whole(1, c);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        for (int c = 0; c < fields; ++c)
            copy(static_cast<qsizetype>(k) + 2, c) = whole(rows[k], c);
    }
    return copy;
}

QDate dateOf(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

SelectResult gvarLocaCloseDay;
qint16 gintExcdCloseDayOn = 0;
SelectResult gvarLocaOpenTime;

SelectResult GetLocationCloseDays(const QString& location)
{
    return rowsOfLocation(gvarCloseDay, 3, location);
}

SelectResult GetLocationOpenTimes(const QString& location)
{
    return rowsOfLocation(gvarOpenTime, 4, location);
}

qint64 CountCloseDays(const QString& begin, const QString& end, const SelectResult& closeDays)
{
    const QDate from = dateOf(begin);
    const QDate to = dateOf(end);
    if (!from.isValid() || !to.isValid() || closeDays.IsEmpty())
        return 0;
    qint64 days = 0;
    for (qsizetype row = 2; row < closeDays.RowCount() + 2; ++row) {
        const QDate first = dateOf(closeDays(row, 0).toText());
        const QDate last = dateOf(closeDays(row, 1).toText());
        if (!first.isValid() || !last.isValid())
            return 0;
        // The days the period shares with the range. The original counted a
        // period only from its first day, so one that began before the range
        // added nothing for the days it closed inside it.
        const QDate shareFrom = std::max(first, from);
        const QDate shareTo = std::min(last, to);
        if (shareFrom <= shareTo)
            days += shareFrom.daysTo(shareTo) + 1;
    }
    return days;
}

std::optional<qint64> FineOverdueTime(const QString& timeUnit, const QString& dueDate, const QString& returnDate)
{
    const bool hours = timeUnit == QLatin1String("H");
    if (!hours && timeUnit != QLatin1String("D"))
        return std::nullopt;
    // A date-time is its date, a blank and its time, whether it was stored
    // with the blank or without.
    const auto instant = [hours](const QString& text) -> std::optional<QDateTime> {
        if (text.size() < 10 || (hours && text.size() < 18))
            return std::nullopt;
        return rt::ParseDateText(hours ? text.left(10) + u' ' + text.right(8) : text.left(10));
    };
    const std::optional<QDateTime> due = instant(dueDate);
    const std::optional<QDateTime> returned = instant(returnDate);
    if (!due || !returned)
        return std::nullopt;
    return rt::DateDiff(hours ? QStringLiteral("h") : QStringLiteral("d"), *due, *returned);
}
