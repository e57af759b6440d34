#pragma once

#include "platform/runtime/variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The classic runtime's Format function, in the C locale: "." is the decimal
// point, "," the thousands separator, and "/" and ":" stand for themselves.
//
// As in the runtime, the first character of the pattern that only a number
// or only a date pattern can hold decides which of the two it is: "0", "#"
// or "." make a number pattern; "/", ":", "c", "ttttt", "AM/PM", "A/P" or a
// letter among d, h, m, n, q, s, w, y (any case) a date pattern. The other
// kind's characters are literal after that. Text between double quotes and a
// character after "\" are literal in both.
//
// Number patterns:
//   0  a digit, or 0 where the number has none ("00" writes 7 as "07")
//   #  a digit, or nothing (".00" writes 0.5 as ".50", "####0.00" 5 as "5.00")
//   .  the decimal point; without a digit placeholder before it the whole
//      part is written there as it is (".00" writes 12.5 as "12.50")
//   ,  after the first placeholder: thousands separators in the whole part
//   %  the number times 100, and the sign itself
//   ;  sections: positive;negative;zero;Null. A negative section is written
//      without a minus sign; an empty or missing one falls back to the first
//   anything else is copied. A whole part longer than the placeholders is
//   written in full. The number is rounded to the placeholders after the
//   point half away from zero on its decimal digits (a double is read with
//   the runtime's 15 significant digits), so 2.675 gives "2.68" and 1.005
//   with "0.00" gives "1.01". A minus sign stands before the first
//   placeholder or the point.
//   Not supported, being used nowhere in the system: scientific "E+00",
//   scaling commas and named formats ("Standard", "Percent", ...).
//
// Date patterns (tokens in any letter case):
//   yyyy year; yy two-digit year; y day of the year
//   m, mm month (without / with leading zero); mmm, mmmm "Jan", "January";
//     m and mm are the minutes instead when an h token stands before them
//     with no d token in between, once per pattern ("hh:mm:ss", "hhmmss",
//     "yyyy-mm-ddhh:mm:ss")
//   d, dd day; ddd, dddd "Sun", "Sunday"
//   h, hh hour (12-hour when the pattern holds AM/PM, am/pm, A/P or a/p);
//   n, nn minutes; s, ss seconds; q quarter; w weekday (1 Sunday to 7);
//   ww week of the year (weeks start on Sunday, week 1 holds 1 January)
//   Not supported: ddddd, dddddd, c and ttttt (the workstation's own forms).
//
// Values: a number, Boolean (True is -1) or Empty (0) is formatted as a
// number, or as the runtime's date serial under a date pattern. A text is
// read as a number (as CDbl reads it) under a number pattern and as a date
// text (ParseDateText) under a date pattern; a text that cannot be read so
// comes back unchanged, as in the runtime ("ABC" with "000000" is "ABC").
// Null gives "" (the runtime's Null, which reads as ""), or the fourth
// section of a number pattern. An empty pattern, or one that is neither
// kind, gives the value's general text (a date as "yyyy-mm-dd hh:mm:ss",
// without the time at midnight and without the date on day zero).
//
// One departure: where the runtime wrote a negative number that rounds to
// zero with its minus sign ("-0.00"), no sign is written; amounts are
// formatted, stored and shown, and a "-0.00" there would only mislead.
namespace rt {

QString Format(const Variant& value, const QString& pattern);
QString Format(const QDateTime& value, const QString& pattern);
QString Format(QDate value, const QString& pattern);

}  // namespace rt
