/*
 * Checks SkipClosedDays, which moves a due date past a location's closed periods and shut weekdays
 * and returns a ClosedDayShift holding the resulting date and the flags limitReached and
 * unreadable. Most tests build the period and opening-time tables from rows through ClosePeriods
 * and OpenTimes. One test instead fills the global tables gvarCloseDay and gvarOpenTime, reads
 * them through GetLocationCloseDays and GetLocationOpenTimes, and clears them at its end. The
 * cases cover period edges, extra days, chains of periods and weekends, the bound on moves for a
 * calendar that never opens, and values that cannot be read.
 */
#include "circrules/calendar.h"
#include "consign/desk/duedate.h"
#include "core/codetables.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MakeResult;

namespace {

using Rows = std::vector<std::vector<Variant>>;

using testsupport::ClosePeriods;
using testsupport::kCloseColumns;
using testsupport::kOpenColumns;
using testsupport::OpenTimes;
using testsupport::Str;

// A close-period row for location A. As the cases show, a date inside the period moves to its last
// day plus one plus the extra days: a last day of 2024-06-12 with 2 extra days gives 2024-06-15.
std::vector<Variant> period(const char* begin, const char* end, double extDays)
{
    return {begin, end, Variant(extDays), "A"};
}

std::vector<Variant> shutOn(const char* week)
{
    // Blanks around a time do not make it a time.
    return {" 00:00", "00:00 ", "00:00", week, "A"};
}

// One opening time from 08:00 to 14:00. The cases show that one such row, or even 00:00 to 14:00,
// is enough to open the weekday.
std::vector<Variant> openOn(const char* week)
{
    return {"08:00", "14:00", "00:00", week, "A"};
}

// Saturday and Sunday shut, every other day open.
Rows weekendShut()
{
    // The rows stand in alphabetical order of the weekday, not calendar order, so the shift must
    // find a weekday by the name in the fourth column.
    return {openOn("FRI"), openOn("MON"), shutOn("SAT"), shutOn("SUN"), openOn("THU"), openOn("TUE"), openOn("WED")};
}

// In the chained cases, 2024-07-02 falls in 07-01..07-03 and moves to 07-04. That day falls in
// 07-04..07-06 with one extra day, so 07-06 + 1 + 1 gives 07-08. With the rows swapped, the search
// starts again from the first row and gives 07-07.
TEST(SkipClosedDays, moves_a_date_past_closed_periods_and_closed_weekdays)
{
    // 2024-03-01 is a Friday.
    struct Case {
        const char* what;
        Rows closed;
        Rows open;
        const char* date;
        const char* expected;
    } const cases[] = {
        {"a date on an open day outside every period stays", {period("2024-05-01", "2024-05-05", 0)}, weekendShut(),
         "2024-04-10", "2024-04-10"},
        {"the first day of a period is inside it", {period("2024-05-01", "2024-05-05", 0)}, {}, "2024-05-01", "2024-05-06"},
        {"the last day of a period is inside it", {period("2024-05-01", "2024-05-05", 0)}, {}, "2024-05-05", "2024-05-06"},
        {"the day before a period is outside it", {period("2024-05-01", "2024-05-05", 0)}, {}, "2024-04-30", "2024-04-30"},
        {"the day after a period is outside it", {period("2024-05-01", "2024-05-05", 0)}, {}, "2024-05-06", "2024-05-06"},
        {"ext_days 2 lands on the third day after the period, open days skipped",
         {period("2024-06-10", "2024-06-12", 2)}, {}, "2024-06-11", "2024-06-15"},
        {"a jump into a later period of the table moves again",
         {period("2024-07-01", "2024-07-03", 0), period("2024-07-04", "2024-07-06", 1)}, {}, "2024-07-02", "2024-07-08"},
        {"a jump into an earlier period of the table moves again: the search starts over",
         {period("2024-07-04", "2024-07-06", 0), period("2024-07-01", "2024-07-03", 0)}, {}, "2024-07-02", "2024-07-07"},
        {"a period ending on a Friday before a shut weekend gives the Monday",
         {period("2024-02-26", "2024-03-01", 0)}, weekendShut(), "2024-02-28", "2024-03-04"},
        {"a shut Saturday alone moves to the Monday", {}, weekendShut(), "2024-03-02", "2024-03-04"},
        {"a weekend that ends in a period moves past the period",
         {period("2024-03-11", "2024-03-12", 0)}, weekendShut(), "2024-03-09", "2024-03-13"},
        {"a period that ends before a shut weekend and a second period chains all three",
         {period("2024-03-01", "2024-03-01", 0), period("2024-03-04", "2024-03-05", 0)}, weekendShut(), "2024-03-01",
         "2024-03-06"},
        {"no opening-time rows: no weekday is shut", {}, {}, "2024-03-02", "2024-03-02"},
        {"no row for Saturday: Saturday is open", {}, {shutOn("SUN")}, "2024-03-02", "2024-03-02"},
        {"the shut Sunday of the same table still moves", {}, {shutOn("SUN")}, "2024-03-03", "2024-03-04"},
        {"one opening time is enough to open the day", {}, {{"00:00", "14:00", "00:00", "SAT", "A"}}, "2024-03-02",
         "2024-03-02"},
        {"the first row of a weekday decides", {}, {openOn("SAT"), shutOn("SAT")}, "2024-03-02", "2024-03-02"},
        {"a date not moved keeps its own form", {period("2024-05-01", "2024-05-05", 0)}, weekendShut(), "2024-4-10",
         "2024-4-10"},
    };
    for (const Case& c : cases) {
        // Each case gets tables of its own, and none of them reaches the bound or holds a value
        // that cannot be read.
        const ClosedDayShift shift = SkipClosedDays(QString::fromUtf8(c.date), ClosePeriods(c.closed), OpenTimes(c.open));
        EXPECT_EQ(Str(shift.date), c.expected) << c.what;
        EXPECT_FALSE(shift.limitReached) << c.what;
        EXPECT_FALSE(shift.unreadable) << c.what;
    }
}

// Only location A's rows count. The rows of locations 0 and B would close early March or shut
// Monday if they were read.
TEST(SkipClosedDays, other_locations_rows_have_no_effect)
{
    gvarCloseDay = MakeResult(kCloseColumns, {{"2024-03-01", "2024-03-10", Variant(0.0), "0"},
                                              {"2024-05-01", "2024-05-05", Variant(0.0), "A"},
                                              {"2024-03-01", "2024-03-10", Variant(0.0), "B"}});
    gvarOpenTime = MakeResult(kOpenColumns, {{"00:00", "00:00", "00:00", "MON", "0"}, openOn("MON"),
                                             {"00:00", "00:00", "00:00", "MON", "B"}});
    SelectResult closeDays = GetLocationCloseDays(QStringLiteral("A"));
    SelectResult openTimesOfA = GetLocationOpenTimes(QStringLiteral("A"));
    // Rows beyond the count are never read, even where a table holds some.
    closeDays(closeDays.RowCount() + 2, 0) = Variant("2024-03-01");
    closeDays(closeDays.RowCount() + 2, 1) = Variant("2024-03-10");
    openTimesOfA(openTimesOfA.RowCount() + 2, 0) = Variant("00:00");
    openTimesOfA(openTimesOfA.RowCount() + 2, 1) = Variant("00:00");
    openTimesOfA(openTimesOfA.RowCount() + 2, 2) = Variant("00:00");
    openTimesOfA(openTimesOfA.RowCount() + 2, 3) = Variant("MON");
    // These asserts prove the cells past the count really hold values, so an unmoved Monday shows
    // they are skipped rather than absent.
    ASSERT_EQ(closeDays(closeDays.RowCount() + 2, 1), Variant("2024-03-10"));
    ASSERT_EQ(openTimesOfA(openTimesOfA.RowCount() + 2, 3), Variant("MON"));

    const ClosedDayShift shift = SkipClosedDays(QStringLiteral("2024-03-04"), closeDays, openTimesOfA);  // a Monday
    EXPECT_EQ(Str(shift.date), "2024-03-04");
    EXPECT_EQ(Str(SkipClosedDays(QStringLiteral("2024-05-02"), closeDays, openTimesOfA).date), "2024-05-06")
        << "the location's own period still counts";
    // The globals are cleared so that later tests start with empty tables.
    gvarCloseDay = SelectResult();
    gvarOpenTime = SelectResult();
}

TEST(SkipClosedDays, a_location_that_never_opens_stops_at_the_bound_with_the_given_date)
{
    Rows allShut;
    for (const char* week : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})
        allShut.push_back(shutOn(week));
    struct Case {
        const char* what;
        Rows closed;
        Rows open;
    } const cases[] = {
        {"every weekday shut", {}, allShut},
        {"every weekday shut, with periods", {period("2024-05-01", "2024-05-05", 0), period("2024-05-10", "2024-05-20", 3)},
         allShut},
        {"negative extra days lead back into the period", {period("2024-05-01", "2024-05-05", -3)}, {}},
        {"extra days of -1 land on the last closed day", {period("2024-05-01", "2024-05-05", -1)}, {}},
        {"two periods send the date to each other",
         {period("2024-05-01", "2024-05-05", 3), period("2024-05-09", "2024-05-12", -12)}, {}},
    };
    // Every case starts inside the same period and never settles. For example, -3 extra days send
    // 2024-05-03 to 05-05 + 1 - 3 = 05-03 again. In the two-period case the date goes to 05-09,
    // then to 05-12 + 1 - 12 = 05-01, and round again.
    for (const Case& c : cases) {
        const ClosedDayShift shift = SkipClosedDays(QStringLiteral("2024-05-03"), ClosePeriods(c.closed), OpenTimes(c.open));
        EXPECT_TRUE(shift.limitReached) << c.what;
        EXPECT_FALSE(shift.unreadable) << c.what;
        EXPECT_EQ(Str(shift.date), "2024-05-03") << c.what;
    }
}

TEST(SkipClosedDays, the_bound_is_never_met_by_a_location_that_opens_on_some_weekday)
{
    // Open on Mondays only, and every Monday of ten weeks a closed period:
    // the longest path a sound calendar can take, six shut days and one jump
    // a week.
    Rows closed;
    QDate monday(2024, 3, 4);
    // Ten one-day periods fall on the Mondays from 2024-03-04. After the loop, monday holds
    // 2024-05-13, the first Monday left open.
    for (int week = 0; week < 10; ++week, monday = monday.addDays(7)) {
        const QString day = monday.toString(QStringLiteral("yyyy-MM-dd"));
        closed.push_back({Variant(day), Variant(day), Variant(0.0), "A"});
    }
    Rows open;
    for (const char* week : {"SUN", "TUE", "WED", "THU", "FRI", "SAT"})
        open.push_back(shutOn(week));
    open.push_back(openOn("MON"));

    // Starting from Friday 2024-03-01, the date walks through every shut day and every closed
    // Monday. The bound must therefore allow all ten weeks of moves before it stops a shift.
    const ClosedDayShift shift = SkipClosedDays(QStringLiteral("2024-03-01"), ClosePeriods(closed), OpenTimes(open));
    EXPECT_FALSE(shift.limitReached);
    // The expected date is the Monday after the last closed one, taken from the loop variable.
    EXPECT_EQ(Str(shift.date), Str(monday.toString(QStringLiteral("yyyy-MM-dd"))));
}

TEST(SkipClosedDays, a_date_that_cannot_be_read_ends_the_shift_where_it_stood)
{
    struct Case {
        const char* what;
        Rows closed;
        Rows open;
        const char* date;
        const char* expected;
        bool unreadable;
    } const cases[] = {
        {"an impossible due date with opening times to test", {}, weekendShut(), "2024-02-30", "2024-02-30", true},
        {"a due date that is no date", {}, weekendShut(), "someday", "someday", true},
        {"an impossible due date that nothing reads", {}, {}, "2024-02-30", "2024-02-30", false},
        {"a period whose last day cannot be read", {period("2024-05-01", "2024-05-3x", 0)}, {}, "2024-05-03", "2024-05-03",
         true},
        {"a period read after a first move", {period("2024-05-01", "2024-05-05", 0), {"2024-05-06", "2024-05-zz", "", "A"}},
         {}, "2024-05-02", "2024-05-06", true},
        {"extra days that are no number", {{"2024-05-01", "2024-05-05", "two", "A"}}, {}, "2024-05-02", "2024-05-02", true},
    };
    // A value that cannot be read stops the shift at the date reached so far. In one case
    // 2024-05-02 first moves to 05-06, then the next row's last day fails, so 05-06 is kept. An
    // impossible date with empty tables is never parsed, so unreadable stays false.
    for (const Case& c : cases) {
        const ClosedDayShift shift = SkipClosedDays(QString::fromUtf8(c.date), ClosePeriods(c.closed), OpenTimes(c.open));
        EXPECT_EQ(Str(shift.date), c.expected) << c.what;
        EXPECT_EQ(shift.unreadable, c.unreadable) << c.what;
        EXPECT_FALSE(shift.limitReached) << c.what;
    }
}

TEST(SkipClosedDays, tables_never_loaded_hold_no_rows)
{
    // Default SelectResults hold no rows, so Saturday 2024-03-02 stays where it is and nothing is
    // flagged.
    const ClosedDayShift shift = SkipClosedDays(QStringLiteral("2024-03-02"), SelectResult(), SelectResult());
    EXPECT_EQ(Str(shift.date), "2024-03-02");
    EXPECT_FALSE(shift.unreadable);
}

}  // namespace
