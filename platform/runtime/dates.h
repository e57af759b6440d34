#pragma once

#include "platform/runtime/variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The classic runtime's date functions.
//
// A date value is a wall-clock date and time with no time zone: the system
// keeps dates as texts and takes "now" from the database server, so no
// daylight-saving rule may shift an hour. These functions hand such values
// out as QDateTime in UTC and read any QDateTime by its date() and time()
// alone. Dates run from year 100 to year 9999, as in the runtime.
namespace rt {

// The date texts the system reads, with blanks allowed around them:
//   date          yyyy-m-d, yyyy/m/d or yyyy.m.d (one separator throughout;
//                 the year has 3 or 4 digits, month and day 1 or 2)
//   year-month    yyyy-m (also with / or .), read as the first of the month
//   date time     a date, one or more blanks, and h:m or h:m:s (24-hour)
//   time          h:m or h:m:s alone, on the runtime's day zero, 1899-12-30
// The server's run-together form "yyyy-mm-ddhh:mm:ss" is no date text: the
// callers put a blank after the tenth character first, as the runtime needs.
std::optional<QDateTime> ParseDateText(QStringView text);

// IsDate: True for a text that ParseDateText reads; False for anything
// else, numbers included (the runtime's IsDate is False for a number).
bool IsDate(const Variant& value);

// CDate: a text by ParseDateText; a number as the runtime's date serial
// (whole days since 1899-12-30, the fraction the time of day); Empty is day
// zero. Error 13 for any other text, 94 for Null, 6 for a serial outside
// years 100 to 9999.
QDateTime CDate(const Variant& value);

// The runtime's date serial, both ways. DateFromSerial raises error 6 for a
// serial outside years 100 to 9999; the time is rounded to whole seconds.
QDateTime DateFromSerial(double serial);
double DateSerial(const QDateTime& date);

// DateAdd(interval, number, date). Intervals, in any letter case: "yyyy"
// years, "q" quarters, "m" months (a day beyond the new month's end becomes
// its last day: 2024-01-31 plus one month is 2024-02-29), "y", "d" and "w"
// days, "ww" weeks, "h" hours, "n" minutes, "s" seconds. A fractional
// number is rounded to a whole one (halves to even), as the runtime's Long
// conversion does. Error 5 for another interval or a result outside years
// 100 to 9999, error 6 for a number beyond the Long range; the Variant form
// raises CDate's errors for its date. A QDate is that day at midnight.
QDateTime DateAdd(const QString& interval, double number, const QDateTime& date);
QDateTime DateAdd(const QString& interval, double number, QDate date);
QDateTime DateAdd(const QString& interval, double number, const Variant& date);

// DateDiff(interval, date1, date2): the number of interval boundaries
// crossed from date1 to date2, negative when date2 is earlier. "yyyy", "q"
// and "m" compare calendar years, quarters and months (2024-12-31 to
// 2025-01-01 is one year); "y" and "d" count midnights; "h", "n" and "s"
// count hour, minute and second marks (10:59 to 11:01 is one hour, 10:00
// to 10:59 none); "w" is the number of whole weeks of days (days / 7, cut
// towards zero); "ww" counts the Sundays after date1 up to and including
// date2. Error 5 for another interval.
qint64 DateDiff(const QString& interval, const QDateTime& date1, const QDateTime& date2);
qint64 DateDiff(const QString& interval, QDate date1, QDate date2);
qint64 DateDiff(const QString& interval, const Variant& date1, const Variant& date2);

// Weekday: 1 for Sunday to 7 for Saturday.
int Weekday(QDate date);

}  // namespace rt
