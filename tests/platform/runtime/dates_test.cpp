/*
 * Checks the runtime's date functions: ParseDateText and IsDate reading date text, CDate
 * converting text and serial numbers, DateAdd, DateDiff and Weekday. Results are compared as text
 * through Format, and failures are compared by the runtime error number that RaisedErrorNumber
 * reads back. Day zero, 1899-12-30, is where a time with no date lands, where serial 0 points, and
 * what an empty value converts to.
 */
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"

#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using testsupport::RaisedErrorNumber;

// A date value as the system writes it, for readable expectations.
std::string Text(const QDateTime& value)
{
    // With this pattern, mm after hh gives minutes, as the expected "14:30:00" outputs show.
    return rt::Format(value, "yyyy-mm-dd hh:mm:ss").toStdString();
}

struct DateTextCase {
    const char* text;
    const char* expected;  // nullptr: not a date
};

TEST(DateText, reads_the_date_forms_the_system_meets)
{
    // The separators -, / and . are accepted but may not be mixed. A year needs three or four
    // digits without a leading zero (100 passes; 0099 and 24 do not), and year-month alone gives
    // day 1. A time needs at least hours and minutes, and two blanks before it are allowed.
    const std::vector<DateTextCase> cases = {
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"2024-3-5", "2024-03-05 00:00:00"},
        {"2024/3/5", "2024-03-05 00:00:00"},
        {"2024.3.5", "2024-03-05 00:00:00"},
        {" 2024-03-05 ", "2024-03-05 00:00:00"},
        {"2024-03-05 14:30:00", "2024-03-05 14:30:00"},
        {"2024-03-05  14:30", "2024-03-05 14:30:00"},
        {"2024-3-5 8:5:7", "2024-03-05 08:05:07"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"1998-01", "1998-01-01 00:00:00"},
        {"100-1-1", "100-01-01 00:00:00"},
        {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        // A time alone lies on the runtime's day zero.
        {"14:30:00", "1899-12-30 14:30:00"},
        {"00:00:00", "1899-12-30 00:00:00"},
        // The server's run-together form needs its blank put back first.
        {"2024-03-0514:30:00", nullptr},
        {"2024-13-01", nullptr},
        {"2024-02-30", nullptr},
        {"2023-02-29", nullptr},
        {"2024-3/5", nullptr},
        {"20240305", nullptr},
        {"0099-01-01", nullptr},
        {"10000-1-1", nullptr},
        {"24-1-5", nullptr},
        {"2024-03-05 24:00:00", nullptr},
        {"2024-03-05 12:60", nullptr},
        {"2024-03-05 12", nullptr},
        {"2024-03-05 x", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"abc", nullptr},
    };
    for (const DateTextCase& c : cases) {
        const std::optional<QDateTime> date = rt::ParseDateText(QString::fromUtf8(c.text));
        // IsDate on the same text must agree with whether ParseDateText gives a date.
        EXPECT_EQ(rt::IsDate(Variant(c.text)), c.expected != nullptr) << c.text;
        if (c.expected)
            EXPECT_EQ(date ? Text(*date) : std::string("no date"), c.expected) << c.text;
        else
            EXPECT_FALSE(date.has_value()) << c.text;
    }
}

TEST(IsDate, is_false_for_numbers_and_null)
{
    // CDate converts numbers, but IsDate still calls them no date.
    EXPECT_FALSE(rt::IsDate(Variant(45000)));
    EXPECT_FALSE(rt::IsDate(Variant(45000.5)));
    EXPECT_FALSE(rt::IsDate(Variant::Null()));
    EXPECT_FALSE(rt::IsDate(Variant()));
}

TEST(CDate, reads_texts_and_date_serials)
{
    EXPECT_EQ(Text(rt::CDate("2024-1-5 9:30")), "2024-01-05 09:30:00");
    // Serial 45292 is 2024-01-01, counted in days from day zero, and the fraction .75 of a day is
    // 18:00.
    EXPECT_EQ(Text(rt::CDate(45292)), "2024-01-01 00:00:00");
    EXPECT_EQ(Text(rt::CDate(45292.75)), "2024-01-01 18:00:00");
    // A negative serial keeps its fraction forward in time: -1.25 is day -1 (1899-12-29) plus 0.25
    // day, giving 06:00, not 1.25 days back.
    EXPECT_EQ(Text(rt::CDate(-1.25)), "1899-12-29 06:00:00");
    EXPECT_EQ(Text(rt::CDate(Variant())), "1899-12-30 00:00:00");
    // 0.99999999 falls about a millisecond short of a whole day and rounds to the next midnight.
    EXPECT_EQ(Text(rt::CDate(0.99999999)), "1899-12-31 00:00:00");
    EXPECT_DOUBLE_EQ(rt::DateSerial(rt::CDate("2024-01-01 18:00:00")), 45292.75);
    EXPECT_DOUBLE_EQ(rt::DateSerial(rt::CDate(-1.25)), -1.25);

    EXPECT_EQ(RaisedErrorNumber([] { rt::CDate("abc"); }), vbErr::TypeMismatch);
    EXPECT_EQ(RaisedErrorNumber([] { rt::CDate("2024-03-0514:30:00"); }), vbErr::TypeMismatch);
    EXPECT_EQ(RaisedErrorNumber([] { rt::CDate(Variant::Null()); }), vbErr::InvalidUseOfNull);
    // Serials as far out as 1e9 or -700000 days lie outside the calendar and raise Overflow.
    EXPECT_EQ(RaisedErrorNumber([] { rt::CDate(1e9); }), vbErr::Overflow);
    EXPECT_EQ(RaisedErrorNumber([] { rt::CDate(-700000); }), vbErr::Overflow);
}

struct DateAddCase {
    const char* interval;
    double number;
    const char* date;
    const char* expected;
};

TEST(DateAdd, adds_intervals_as_the_runtime_does)
{
    // Here y and w add days, so y 2 from 2024-02-28 crosses the leap day to 03-01, and ww adds
    // weeks. Interval letters may be upper case (D). q adds three months, with the same clamp to
    // the month's last day: 11-30 plus 1 gives 02-28.
    const std::vector<DateAddCase> cases = {
        {"d", 1, "2024-12-31", "2025-01-01 00:00:00"},
        {"d", -365, "2024-03-05", "2023-03-06 00:00:00"},
        {"y", 2, "2024-02-28", "2024-03-01 00:00:00"},
        {"w", 3, "2024-05-05", "2024-05-08 00:00:00"},
        {"ww", 2, "2024-05-01", "2024-05-15 00:00:00"},
        {"D", 1, "2024-05-01", "2024-05-02 00:00:00"},
        // A month's missing day becomes its last.
        {"m", 1, "2024-01-31", "2024-02-29 00:00:00"},
        {"m", 1, "2023-01-31", "2023-02-28 00:00:00"},
        {"m", -1, "2024-03-31 10:00:00", "2024-02-29 10:00:00"},
        {"m", 13, "2024-01-15", "2025-02-15 00:00:00"},
        {"q", 1, "2024-11-30", "2025-02-28 00:00:00"},
        {"yyyy", 1, "2024-02-29", "2025-02-28 00:00:00"},
        {"yyyy", -1, "2024-03-05", "2023-03-05 00:00:00"},
        // An hour-unit loan of 48 hours falls due two days later at the same time.
        {"h", 48, "2024-03-05 14:30:00", "2024-03-07 14:30:00"},
        {"h", 1, "2024-03-31 23:30:00", "2024-04-01 00:30:00"},
        {"n", 90, "2024-03-05 23:00:00", "2024-03-06 00:30:00"},
        {"s", 90, "00:00:00", "1899-12-30 00:01:30"},
        {"s", -1, "2024-01-01", "2023-12-31 23:59:59"},
        // A fraction is rounded to a whole number, halves to even.
        {"d", 1.5, "2024-03-05", "2024-03-07 00:00:00"},
        {"d", 2.5, "2024-03-05", "2024-03-07 00:00:00"},
        {"d", 0.4, "2024-03-05", "2024-03-05 00:00:00"},
    };
    for (const DateAddCase& c : cases)
        EXPECT_EQ(Text(rt::DateAdd(c.interval, c.number, Variant(c.date))), c.expected)
            << "DateAdd(\"" << c.interval << "\", " << c.number << ", \"" << c.date << "\")";
}

TEST(DateAdd, takes_date_values_and_shows_the_remaining_time_on_day_zero)
{
    // QDateTime and QDate values are taken as they are, and the time of day is kept.
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
    EXPECT_EQ(Text(rt::DateAdd("d", 7, start)), "2024-03-12 14:30:00");
    EXPECT_EQ(Text(rt::DateAdd("d", -365, QDate(2024, 3, 5))), "2023-03-06 00:00:00");
    // A local date-time keeps its wall-clock time, whatever the zone's rules.
    EXPECT_EQ(Text(rt::DateAdd("h", 24, QDateTime(QDate(2024, 3, 30), QTime(12, 0), Qt::LocalTime))),
              "2024-03-31 12:00:00");
    // Seconds added to "00:00:00" and written as a time: 90 seconds left.
    EXPECT_EQ(rt::Format(rt::DateAdd("s", 90, "00:00:00"), "h:nn:ss").toStdString(), "0:01:30");
}

TEST(DateAdd, refuses_unknown_intervals_and_dates_beyond_the_calendar)
{
    // Each of these raises InvalidProcedureCall: an unknown interval such as dd, a result past
    // 9999-12-31 or before year 100, and a month count too large.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"interval x", [] { rt::DateAdd("x", 1, "2024-01-01"); }},
        {"interval dd", [] { rt::DateAdd("dd", 1, "2024-01-01"); }},
        {"past 9999", [] { rt::DateAdd("d", 1, "9999-12-31"); }},
        {"before 100", [] { rt::DateAdd("yyyy", -1, "100-06-01"); }},
        {"months far out", [] { rt::DateAdd("m", 2000000000, "2024-01-01"); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(RaisedErrorNumber(call), vbErr::InvalidProcedureCall) << name;
    // A day count as large as 1e10 raises Overflow instead, while text that is not a date and Null
    // keep their own errors.
    EXPECT_EQ(RaisedErrorNumber([] { rt::DateAdd("d", 1e10, "2024-01-01"); }), vbErr::Overflow);
    EXPECT_EQ(RaisedErrorNumber([] { rt::DateAdd("d", 1, "not a date"); }), vbErr::TypeMismatch);
    EXPECT_EQ(RaisedErrorNumber([] { rt::DateAdd("d", 1, Variant::Null()); }), vbErr::InvalidUseOfNull);
}

struct DateDiffCase {
    const char* interval;
    const char* date1;
    const char* date2;
    qint64 expected;
};

TEST(DateDiff, counts_the_boundaries_crossed)
{
    // Results come from boundaries crossed, not elapsed time: one second over midnight is 1 day. y
    // counts days as d does, and 2023-03-05 to 2024-03-05 is 366 because of the leap day. Hour
    // marks count the same way before day zero. w counts whole seven-day spans: 13 days give 1, 14
    // give 2, and 14 days backwards give -2.
    const std::vector<DateDiffCase> cases = {
        {"d", "2024-03-01", "2024-03-04", 3},
        {"d", "2024-03-04", "2024-03-01", -3},
        {"d", "2024-03-04", "2024-03-04", 0},
        {"d", "2024-03-05 23:59:59", "2024-03-06 00:00:00", 1},
        {"d", "2024-03-05 00:00:00", "2024-03-05 23:59:59", 0},
        {"d", "2023-03-05", "2024-03-05", 366},
        {"y", "2024-02-28", "2024-03-01", 2},
        // Hours are marks passed: 10:59 to 11:01 is one, 10:01 to 10:59 none.
        {"h", "2024-05-01 10:59:00", "2024-05-01 11:01:00", 1},
        {"h", "2024-05-01 10:01:00", "2024-05-01 10:59:00", 0},
        {"h", "2024-05-01 10:00:00", "2024-05-01 10:59:00", 0},
        {"h", "2024-05-01 14:30:00", "2024-05-03 14:30:00", 48},
        {"h", "2024-05-01 11:01:00", "2024-05-01 10:59:00", -1},
        {"h", "1899-12-29 23:30:00", "1899-12-30 00:30:00", 1},
        {"n", "2024-05-01 10:00:59", "2024-05-01 10:01:00", 1},
        {"s", "2024-05-01 10:00:00", "2024-05-01 10:01:01", 61},
        {"yyyy", "2024-12-31", "2025-01-01", 1},
        {"yyyy", "2024-01-01", "2024-12-31", 0},
        {"q", "2024-03-31", "2024-04-01", 1},
        {"q", "2024-01-01", "2024-03-31", 0},
        {"m", "2024-01-31", "2024-02-01", 1},
        {"m", "2024-03-15", "2023-03-15", -12},
        // "w": whole weeks of days; "ww": Sundays after date1 up to date2.
        {"w", "2024-03-04", "2024-03-17", 1},
        {"w", "2024-03-04", "2024-03-18", 2},
        {"w", "2024-03-18", "2024-03-04", -2},
        {"ww", "2024-03-09", "2024-03-10", 1},
        {"ww", "2024-03-10", "2024-03-16", 0},
        {"ww", "2024-03-10", "2024-03-17", 1},
        {"ww", "2024-03-17", "2024-03-09", -2},
    };
    for (const DateDiffCase& c : cases)
        EXPECT_EQ(rt::DateDiff(c.interval, Variant(c.date1), Variant(c.date2)), c.expected)
            << "DateDiff(\"" << c.interval << "\", \"" << c.date1 << "\", \"" << c.date2 << "\")";
}

TEST(DateDiff, takes_date_values)
{
    EXPECT_EQ(rt::DateDiff("d", QDate(2024, 3, 1), QDate(2024, 3, 4)), 3);
    // One value is UTC and the other local, yet the expected 1 is reached by reading both at their
    // wall-clock times.
    EXPECT_EQ(rt::DateDiff("h", QDateTime(QDate(2024, 3, 1), QTime(10, 59), Qt::UTC),
                           QDateTime(QDate(2024, 3, 1), QTime(11, 1), Qt::LocalTime)),
              1);
}

TEST(DateDiff, refuses_unknown_intervals_and_non_dates)
{
    EXPECT_EQ(RaisedErrorNumber([] { rt::DateDiff("x", "2024-01-01", "2024-01-02"); }), vbErr::InvalidProcedureCall);
    // An empty text is no date, so DateDiff raises TypeMismatch as CDate does.
    EXPECT_EQ(RaisedErrorNumber([] { rt::DateDiff("d", "", "2024-01-02"); }), vbErr::TypeMismatch);
}

TEST(Weekday, counts_from_sunday)
{
    // 2024-03-10 is a Sunday, so it gives 1, the Monday after gives 2, and Saturday 03-16 gives 7.
    EXPECT_EQ(rt::Weekday(QDate(2024, 3, 10)), 1);
    EXPECT_EQ(rt::Weekday(QDate(2024, 3, 11)), 2);
    EXPECT_EQ(rt::Weekday(QDate(2024, 3, 16)), 7);
}

}  // namespace
