#pragma once

// The closed days and opening times of one location, cut out of the tables
// loaded at login (gvarCloseDay: close_bgn_day, close_end_day, ext_days,
// location; gvarOpenTime: morn_open_time, aftn_open_time, even_open_time,
// week, location), and the count of closed days in a date range.

#include "core/selectresult.h"

#include <QString>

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

// The closed days of the periods in closeDays (a result of
// GetLocationCloseDays) that fall between begin and end, both included, all
// dates "yyyy-mm-dd": each period counts the days it shares with the range,
// a period that began before the range included. 0 when begin is after end,
// and for the whole range when any date cannot be read.
qint64 CountCloseDays(const QString& begin, const QString& end, const SelectResult& closeDays);
