/*
 * Tests the circulation calendar helpers against two shared tables, gvarCloseDay with closed
 * periods and gvarOpenTime with opening hours, each row tagged with a location. The fixture fills
 * both before each test and empties them after. GetLocationCloseDays and GetLocationOpenTimes copy
 * one location's rows under the same columns. CountCloseDays counts the closed days of such a copy
 * that fall in a date range. FineOverdueTime, tested outside the fixture, gives the overdue time
 * in days or hours.
 */
#include "circrules/calendar.h"
#include "core/codetables.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

using testsupport::MakeResult;

namespace {

class Calendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Location B has a one-day period on 2026-01-05 and 2026-01-10 to 2026-01-20 with ext_days
        // 2; A and C have one period each.
        gvarCloseDay = MakeResult({"close_bgn_day", "close_end_day", "ext_days", "location"},
                                  {{"2026-01-01", "2026-01-03", Variant(0.0), "A"},
                                   {"2026-01-05", "2026-01-05", Variant(0.0), "B"},
                                   {"2026-01-10", "2026-01-20", Variant(2.0), "B"},
                                   {"2026-02-01", "2026-02-02", Variant(0.0), "C"}});
        gvarOpenTime = MakeResult({"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"},
                                  {{"08:00", "14:00", "", "1", "A"}, {"08:30", "14:00", "19:00", "1", "B"},
                                   {"08:00", "", "", "7", "A"}});
    }
    void TearDown() override
    {
        gvarCloseDay = SelectResult();
        gvarOpenTime = SelectResult();
    }
};

TEST_F(Calendar, a_location_s_copy_holds_its_rows_in_order_under_the_same_columns)
{
    const SelectResult b = GetLocationCloseDays(QStringLiteral("B"));
    ASSERT_EQ(b.RowCount(), 2);
    // Header(0) is expected to equal the copy's row count, 2.
    EXPECT_EQ(b.Header(0).toDouble(), 2.0);
    EXPECT_EQ(b.FieldCount(), 4);
    // Rows 0 and 1 of the copy match the source table's, and the location's own rows follow from
    // index 2 in source order.
    EXPECT_EQ(b(0, 0), gvarCloseDay(0, 0));
    EXPECT_EQ(b(1, 2), gvarCloseDay(1, 2));
    EXPECT_EQ(b(2, 0), Variant("2026-01-05"));
    EXPECT_EQ(b(3, 1), Variant("2026-01-20"));
    EXPECT_EQ(b(3, 2), Variant(2.0));
    EXPECT_TRUE(b(4, 0).toText().isEmpty()) << "nothing of other locations after the location's rows";

    EXPECT_EQ(GetLocationCloseDays(QStringLiteral("X")).RowCount(), 0);
    EXPECT_EQ(GetLocationCloseDays(QStringLiteral("b")).RowCount(), 0) << "codes compare exactly";

    // A's two rows are its week 1 and week 7 hours, so index 3 is the week 7 row.
    const SelectResult a = GetLocationOpenTimes(QStringLiteral("A"));
    ASSERT_EQ(a.RowCount(), 2);
    EXPECT_EQ(a.FieldCount(), 5);
    EXPECT_EQ(a(2, 0), Variant("08:00"));
    EXPECT_EQ(a(3, 3), Variant("7"));
    // B's evening time lands at index 2, the first of its rows.
    EXPECT_EQ(GetLocationOpenTimes(QStringLiteral("B"))(2, 2), Variant("19:00"));
}

TEST_F(Calendar, closed_days_count_the_days_each_period_shares_with_the_range)
{
    // Range 2026-01-01 to 01-31 meets B's 05 (1 day) and 10 to 20 (11 days, both ends counted),
    // giving 12; ext_days 2 adds nothing. Cut at 01-12, the long period gives 10, 11, 12, so 1 +
    // 3.
    const SelectResult b = GetLocationCloseDays(QStringLiteral("B"));
    struct Case {
        const char* begin;
        const char* end;
        qint64 days;
    } const cases[] = {
        {"2026-01-01", "2026-01-31", 1 + 11},  // both inside, both ends counted
        {"2026-01-05", "2026-01-05", 1},        // a one-day period
        {"2026-01-01", "2026-01-12", 1 + 3},    // cut at the end of the range
        {"2026-01-01", "2026-01-10", 1 + 1},    // starts on the last day of the range
        {"2026-01-15", "2026-01-31", 6},        // began before the range: its days inside count
        {"2026-01-12", "2026-01-14", 3},        // covers the whole range
        {"2026-01-21", "2026-01-31", 0},
        {"2026-01-31", "2026-01-01", 0},        // begin after end
        {"2026-01-01", "not a date", 0},
    };
    // The counter works on the location's copy, not on gvarCloseDay itself.
    for (const Case& c : cases)
        EXPECT_EQ(CountCloseDays(QString::fromUtf8(c.begin), QString::fromUtf8(c.end), b), c.days) << c.begin << " .. " << c.end;
}

TEST_F(Calendar, a_long_closure_over_years_counts_without_wrapping)
{
    gvarCloseDay = MakeResult({"close_bgn_day", "close_end_day", "ext_days", "location"},
                              {{"1900-01-01", "2099-12-31", Variant(0.0), "A"}, {"1950-01-01", "2049-12-31", Variant(0.0), "A"}});
    const qint64 days = CountCloseDays(QStringLiteral("1900-01-01"), QStringLiteral("2099-12-31"),
                                       GetLocationCloseDays(QStringLiteral("A")));
    EXPECT_EQ(days, 73049 + 36525);
}

TEST_F(Calendar, an_unreadable_period_gives_0_for_the_whole_range)
{
    gvarCloseDay = MakeResult({"close_bgn_day", "close_end_day", "ext_days", "location"},
                              {{"2026-01-01", "2026-01-03", Variant(0.0), "A"}, {"2026-02-30", "2026-03-01", Variant(0.0), "A"}});
    EXPECT_EQ(CountCloseDays(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), GetLocationCloseDays(QStringLiteral("A"))), 0);
    // An empty result gives 0 too.
    EXPECT_EQ(CountCloseDays(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), SelectResult()), 0);
}

}  // namespace

TEST(FineOverdueTime, days_and_hour_marks_are_counted_from_the_due_date_to_the_return)
{
    const struct {
        const char* unit;
        const char* due;
        const char* returned;
        // The result is optional, read with value_or(-1), so -1 here stands for no value.
        qint64 expected;  // -1: no time
    } cases[] = {
        // Days: the dates alone, whatever time follows them.
        {"D", "2021-03-01", "2021-03-11 09:00:00", 10},
        {"D", "2021-03-01", "2021-03-0123:59:59", 0},
        {"D", "2021-02-28", "2021-03-0100:00:01", 1},
        // Hours: the stored run-together form and the form with a blank alike.
        {"H", "2021-03-0110:00:00", "2021-03-0212:30:00", 26},
        {"H", "2021-03-01 10:00:00", "2021-03-02 12:30:00", 26},
        {"H", "2021-03-0110:59:00", "2021-03-0111:01:00", 1},
        {"H", "2021-03-0110:00:00", "2021-03-0110:59:59", 0},
        // Neither unit, or a date that cannot be read.
        {"M", "2021-03-01", "2021-03-11", -1},
        {"", "2021-03-01", "2021-03-11", -1},
        {"D", "2021-13-01", "2021-03-11", -1},
        {"H", "2021-03-01", "2021-03-0212:30:00", -1},
        {"H", "2021-03-0110:00:00", "", -1},
    };
    // Days compare dates only, so 23:59:59 on the due date still gives 0. Hours count hour marks
    // passed: 10:59 to 11:01 gives 1, 10:00 to 10:59:59 gives 0, and 10:00 on 03-01 to 12:30 on
    // 03-02 gives 26. A due date without a time gives no value in hours.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.due + " .. " + c.returned);
        const std::optional<qint64> time = FineOverdueTime(QString::fromLatin1(c.unit), QString::fromLatin1(c.due),
                                                           QString::fromLatin1(c.returned));
        EXPECT_EQ(time.value_or(-1), c.expected);
    }
}
