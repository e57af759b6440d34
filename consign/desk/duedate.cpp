#include "consign/desk/duedate.h"

#include "core/codetables.h"

#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"

#include <optional>

namespace {

// Closed-period columns.
constexpr int kCloseBegin = 0;
constexpr int kCloseEnd = 1;
constexpr int kCloseExtDays = 2;

// Opening-time columns.
constexpr int kOpenMorning = 0;
constexpr int kOpenAfternoon = 1;
constexpr int kOpenEvening = 2;
constexpr int kOpenWeek = 3;

qsizetype rowsOf(const SelectResult& table)
{
    return table.IsEmpty() ? 0 : table.RowCount();
}

QString dayText(const QDateTime& date)
{
    return rt::Format(date, QStringLiteral("yyyy-mm-dd"));
}

// Where one move takes the date, or nothing when the date is on an open day
// outside every period. Raises the runtime's error for a date that cannot be
// read.
std::optional<QString> nextMove(const QString& date, const SelectResult& closeDays, const SelectResult& openTimes)
{
    for (qsizetype row = 2; row < rowsOf(closeDays) + 2; ++row) {
        if (closeDays(row, kCloseBegin).toText() <= date && date <= closeDays(row, kCloseEnd).toText())
            return dayText(rt::DateAdd(QStringLiteral("d"), closeDays(row, kCloseExtDays).toDouble() + 1,
                                       closeDays(row, kCloseEnd)));
    }
    const qsizetype openRows = rowsOf(openTimes);
    if (openRows == 0)
        return std::nullopt;
    static const char* const weekCodes[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    const QDateTime day = rt::CDate(Variant(date));
    const QString week = QString::fromLatin1(weekCodes[rt::Weekday(day.date()) - 1]);
    for (qsizetype row = 2; row < openRows + 2; ++row) {
        if (openTimes(row, kOpenWeek).toText() != week)
            continue;
        const QString shut = QStringLiteral("00:00");
        if (rt::Trim(openTimes(row, kOpenMorning).toText()) == shut && rt::Trim(openTimes(row, kOpenAfternoon).toText()) == shut
            && rt::Trim(openTimes(row, kOpenEvening).toText()) == shut)
            return dayText(rt::DateAdd(QStringLiteral("d"), 1, day));
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

qint64 ClosedDayShiftLimit(qsizetype periods)
{
    return 8 * (static_cast<qint64>(periods) + 1);
}

ClosedDayShift SkipClosedDays(const QString& dueDate, const SelectResult& closeDays, const SelectResult& openTimes)
{
    // One move at a time and starting over after each: the same date as the
    // nested search that restarts from the first period after every move,
    // without a call depth that grows with the days skipped.
    ClosedDayShift shift;
    QString date = dueDate;
    const qint64 limit = ClosedDayShiftLimit(rowsOf(closeDays));
    try {
        for (qint64 moves = 0;; ++moves) {
            std::optional<QString> next = nextMove(date, closeDays, openTimes);
            if (!next) {
                shift.date = date;
                return shift;
            }
            if (moves == limit) {
                // The date reached by then means nothing; the given one at
                // least is the date the caller computed.
                shift.date = dueDate;
                shift.limitReached = true;
                return shift;
            }
            date = *next;
        }
    } catch (const RuntimeError&) {
        shift.date = date;
        shift.unreadable = true;
        return shift;
    }
}

QString NoOpenDayMessage(const QString& location)
{
    return QStringLiteral("E馆藏地“") + GetLocationName(location) +
           QStringLiteral("”在可推算的日期内没有开馆日，无法确定应还日期，请检查该馆藏地的闭馆日和开馆时间设置。");
}
