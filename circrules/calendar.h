#pragma once

// The closed days and opening times of one location, cut out of the tables
// loaded at login (gvarCloseDay: close_bgn_day, close_end_day, ext_days,
// location; gvarOpenTime: morn_open_time, aftn_open_time, even_open_time,
// week, location), and the count of closed days in a date range.

#include "core/selectresult.h"

#include <QString>

#include <optional>

// The location's rows of gvarCloseDay, in their order there, as a result of
// the same columns (names and type codes included). The row count says how
// many; the table holds exactly those rows.
SelectResult GetLocationCloseDays(const QString& location);

// The same for gvarOpenTime.
SelectResult GetLocationOpenTimes(const QString& location);

// The two tables above for the one location a desk is computing a due date
// for: every caller of SkipClosedDays fills both from the two routines just
// before the call, so they always belong to the same location.
extern SelectResult gvarLocaCloseDay;
extern SelectResult gvarLocaOpenTime;

// Whether the reader window's overdue fines tab counts the closed days of a
// day loan: 0, off; no setting switches it on.
extern qint16 gintExcdCloseDayOn;

// The closed days of the periods in closeDays (a result of
// GetLocationCloseDays) that fall between begin and end, both included, all
// dates "yyyy-mm-dd": each period counts the days it shares with the range,
// a period that began before the range included. 0 when begin is after end,
// and for the whole range when any date cannot be read.
qint64 CountCloseDays(const QString& begin, const QString& end, const SelectResult& closeDays);

// The overdue time of a fine row (exceed_fine_lst) from its due date
// (norm_ret_date) to its return (ret_date), in the row's unit:
//   "D"  days: the midnights between the first 10 characters of each;
//   "H"  hours: the whole-hour marks passed between the two date-times
//        (10:59 to 11:01 is 1), each read as its first 10 characters, a
//        blank and its last 8, so that the server's run-together form and a
//        stored form with a blank read alike.
// Empty for another unit and for a date that cannot be read: the caller
// decides what such a row shows.
std::optional<qint64> FineOverdueTime(const QString& timeUnit, const QString& dueDate, const QString& returnDate);
