#pragma once

// Moving a day-unit due date off the days its location is shut. The two
// tables come from GetLocationCloseDays and GetLocationOpenTimes for the
// copy's location (the callers keep them in gvarLocaCloseDay and
// gvarLocaOpenTime):
//   closed periods  close_bgn_day, close_end_day ("yyyy-mm-dd", both days
//                   closed), ext_days (days added after the last closed day),
//                   location;
//   opening times   morn_open_time, aftn_open_time, even_open_time ("hh:mm"),
//                   week ("SUN" .. "SAT"), location.
// Only the first row-count rows of each are read, whatever their location
// column says. Dates of loans counted in hours are never shifted.

#include "core/selectresult.h"

#include <QString>

struct ClosedDayShift {
    // The shifted date "yyyy-mm-dd"; the due date unchanged, in its own form,
    // when no shift applies.
    QString date;
    // No open day was found within the bound (every weekday of the location
    // closed, or periods whose negative extra days lead back into them): date
    // is the due date as given, and the caller reports the location.
    bool limitReached = false;
    // A date or a period that cannot be read ended the shift: date is the date
    // as it stood then. The desks carry on with it, as they always have; a
    // due date that cannot be read fails later where it is counted with.
    bool unreadable = false;
};

// The number of moves (a jump past a period or a single closed weekday) after
// which the search gives up, for a location with the given number of closed
// periods. While the extra days are not negative the date only moves forward,
// so each period is jumped at most once and at most six closed weekdays stand
// between two jumps: a location open on some weekday never meets the bound.
qint64 ClosedDayShiftLimit(qsizetype periods);

// The due date moved past the location's closed days:
//   1. the first period, in table order, whose days hold the date (text
//      comparison, both ends included) moves it to close_end_day plus
//      ext_days + 1 days, and the search starts over from the first period;
//   2. when the location has opening-time rows and the first row of the
//      date's weekday has all three times "00:00" (blanks trimmed), the date
//      moves one day on and the search starts over;
//   3. otherwise the date is the result.
// No row for a weekday, or no rows at all, means the location opens that day.
// The days of a period's extra days are skipped even when the location opens
// on them. A table that was never loaded counts as holding no rows.
[[nodiscard]] ClosedDayShift SkipClosedDays(const QString& dueDate, const SelectResult& closeDays,
                                            const SelectResult& openTimes);

// The message a desk shows when the location of a copy opens on no day the
// search reaches (limitReached): no due date can be given until the
// location's calendar is mended.
QString NoOpenDayMessage(const QString& location);
