/*
 * Checks ComputeOverdueFine, which counts the fine from its inputs alone, with no database or
 * global table. Its inputs are the stored due date, one FineRule, the closed periods and open
 * times, the server's date or time, and rounding parameter 9. rule builds a FineRule from numbers,
 * and expectFine compares every field of the result, including that fine() is the fen divided by
 * 100. The cases trace day rules, closed periods, hour rules, rounding, the clamping of the count,
 * and the errors that a failed result carries.
 */
#include "consign/desk/overduefine.h"
#include "platform/runtime/runtimeerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MakeResult;

namespace {

using Rows = std::vector<std::vector<Variant>>;

using testsupport::ClosePeriods;
using testsupport::OpenTimes;
using testsupport::Str;

FineRule rule(const char* unit, double grace, double firstUnits, double firstPrice, double otherPrice)
{
    // Every value goes in as a number Variant; the cases with text or Null values build FineRule
    // directly.
    return FineRule{QString::fromLatin1(unit), Variant(grace), Variant(firstUnits), Variant(firstPrice), Variant(otherPrice)};
}

struct Expected {
    const char* dueDate;
    qint16 units;
    qint64 fen;
    const char* unitCode;
    const char* text;
};

// An empty unitCode and text in the expectation mean the loan is not overdue. The what label tells
// table cases apart in a failure.
void expectFine(const OverdueFine& fine, const Expected& e, const std::string& what)
{
    EXPECT_FALSE(fine.failed()) << what << ": " << Str(fine.errorDescription);
    EXPECT_EQ(Str(fine.dueDate), e.dueDate) << what;
    EXPECT_EQ(fine.overdueUnits, e.units) << what;
    EXPECT_EQ(fine.fineFen, e.fen) << what;
    EXPECT_DOUBLE_EQ(fine.fine(), static_cast<double>(e.fen) / 100) << what;
    EXPECT_EQ(Str(fine.unitCode), e.unitCode) << what;
    EXPECT_EQ(Str(fine.fineText), e.text) << what;
}

// Within the grace, the reported due date is the stored date plus the grace, and nothing is owed.
// Once past it, every day since the stored date counts: 03-01 to 03-04 is 3 days at 0.10. Days
// past the first 7 cost the other price, so 10 days give 7 × 10 + 3 × 20 = 130 fen. The year case
// spans 29 February 2024, so it is 366 days: 30 × 5 + 336 × 15 = 5190 fen.
TEST(OverdueFine, a_day_rule_counts_from_the_due_date_once_the_grace_days_have_passed)
{
    // 2024-03-01 is a Friday; no closed days.
    struct Case {
        const char* what;
        FineRule rule;
        const char* due;
        const char* today;
        Expected expected;
    } const cases[] = {
        {"within the grace days: the due date plus the grace goes to the procedure", rule("D", 2, 7, 0.1, 0.2), "2024-03-01",
         "2024-03-03", {"2024-03-03", 0, 0, "", ""}},
        {"the day after the grace: overdue by every day since the due date", rule("D", 2, 7, 0.1, 0.2), "2024-03-01",
         "2024-03-04", {"2024-03-01", 3, 30, "D", "3首期天 * 0.10"}},
        {"10 days: the first 7 at the first price, 3 at the other", rule("D", 2, 7, 0.1, 0.2), "2024-03-01", "2024-03-11",
         {"2024-03-01", 10, 130, "D", "7首期天 * 0.10+3附加天 * 0.20"}},
        {"5 days", rule("D", 2, 7, 0.1, 0.2), "2024-03-01", "2024-03-06", {"2024-03-01", 5, 50, "D", "5首期天 * 0.10"}},
        {"exactly 7 days stay in the first period", rule("D", 2, 7, 0.1, 0.2), "2024-03-01", "2024-03-08",
         {"2024-03-01", 7, 70, "D", "7首期天 * 0.10"}},
        {"no grace: returned on the due date is not overdue", rule("D", 0, 7, 0.1, 0.2), "2024-03-01", "2024-03-01",
         {"2024-03-01", 0, 0, "", ""}},
        {"no grace: the day after is one day", rule("D", 0, 7, 0.1, 0.2), "2024-03-01", "2024-03-02",
         {"2024-03-01", 1, 10, "D", "1首期天 * 0.10"}},
        {"rule values held as text are read as numbers",
         FineRule{"D", Variant("2"), Variant("7"), Variant("0.1"), Variant("0.2")}, "2024-03-01", "2024-03-11",
         {"2024-03-01", 10, 130, "D", "7首期天 * 0.10+3附加天 * 0.20"}},
        {"the fine of a year adds up in fen", rule("D", 0, 30, 0.05, 0.15), "2023-03-01", "2024-03-01",
         {"2023-03-01", 366, 30 * 5 + 336 * 15, "D", "30首期天 * 0.05+336附加天 * 0.15"}},
    };
    for (const Case& c : cases) {
        OverdueFineInputs in;
        in.storedDueDate = QString::fromUtf8(c.due);
        in.rule = c.rule;
        in.today = QString::fromUtf8(c.today);
        // This text is no time at all; a day rule reads only today, so the case passes.
        in.now = QStringLiteral("not read for days");
        expectFine(ComputeOverdueFine(in), c.expected, c.what);
    }
}

TEST(OverdueFine, a_day_rule_counts_from_the_first_open_day_after_a_closed_period)
{
    // The period and its extra day move the due date to Monday 2024-03-04.
    const SelectResult closed = ClosePeriods({{"2024-02-28", "2024-03-02", Variant(1.0), "A"}});
    const SelectResult open = OpenTimes({{"08:00", "14:00", "00:00", "SUN", "A"}});
    struct Case {
        const char* what;
        const char* today;
        Expected expected;
    } const cases[] = {
        {"within the grace: the shifted date plus the grace days", "2024-03-06", {"2024-03-06", 0, 0, "", ""}},
        {"overdue: the shifted date, and the days since it", "2024-03-10", {"2024-03-04", 6, 60, "D", "6首期天 * 0.10"}},
    };
    // Counting from Monday 03-04, 03-06 is the last grace day, so it is reported with nothing
    // owed. By 03-10 it is 6 days at 0.10, which is 60 fen.
    for (const Case& c : cases) {
        OverdueFineInputs in;
        in.storedDueDate = QStringLiteral("2024-03-01");
        in.rule = rule("D", 2, 7, 0.1, 0.2);
        in.closeDays = closed;
        in.openTimes = open;
        in.today = QString::fromUtf8(c.today);
        const OverdueFine fine = ComputeOverdueFine(in);
        expectFine(fine, c.expected, c.what);
        EXPECT_FALSE(fine.closedDaysLimitReached) << c.what;
    }
}

TEST(OverdueFine, a_location_that_never_opens_fines_from_the_stored_date_and_says_so)
{
    Rows allShut;
    for (const char* week : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})
        allShut.push_back({"00:00", "00:00", "00:00", week, "A"});
    OverdueFineInputs in;
    in.storedDueDate = QStringLiteral("2024-03-01");
    in.rule = rule("D", 2, 7, 0.1, 0.2);
    in.openTimes = OpenTimes(allShut);
    in.today = QStringLiteral("2024-03-11");
    // No open day is found, so the date cannot move. The fine sets closedDaysLimitReached and
    // counts 10 days from the stored 03-01: 7 × 10 + 3 × 20 = 130 fen.
    const OverdueFine fine = ComputeOverdueFine(in);
    EXPECT_TRUE(fine.closedDaysLimitReached);
    expectFine(fine, {"2024-03-01", 10, 130, "D", "7首期天 * 0.10+3附加天 * 0.20"}, "all shut");
}

TEST(OverdueFine, an_hour_rule_counts_whole_hours_from_the_end_of_the_grace)
{
    struct Case {
        const char* what;
        const char* now;
        Expected expected;
    } const cases[] = {
        {"within the grace hour", "2024-03-0515:20:00", {"2024-03-0515:30:00", 0, 0, "", ""}},
        {"at the end of the grace hour", "2024-03-0515:30:00", {"2024-03-0515:30:00", 0, 0, "", ""}},
        {"past the grace in the same clock hour: overdue by no whole hour", "2024-03-0515:59:59",
         {"2024-03-0515:30:00", 0, 0, "H", "0首期小时 * 0.10"}},
        {"15:00 to 17:00 is two hours", "2024-03-0517:05:00", {"2024-03-0515:30:00", 2, 20, "H", "2首期小时 * 0.10"}},
        {"past midnight, past the first period", "2024-03-0601:10:00",
         {"2024-03-0515:30:00", 10, 130, "H", "7首期小时 * 0.10+3附加小时 * 0.20"}},
    };
    // Closed days never move an hour loan.
    const SelectResult closed = ClosePeriods({{"2024-03-01", "2024-03-10", Variant(0.0), "A"}});
    // Stored 14:30 plus 1 hour's grace reports 15:30, and up to and at 15:30 nothing is owed. Past
    // it, hours are counted between clock hours: 15:00 to 17:00 for 17:05. So 15:59:59 is past the
    // grace yet counts 0 hours, still with the unit and text. Past midnight, 15:00 to 01:00 is 10
    // hours: 7 × 10 + 3 × 20 = 130 fen.
    for (const Case& c : cases) {
        OverdueFineInputs in;
        in.storedDueDate = QStringLiteral("2024-03-0514:30:00");
        in.rule = rule("H", 1, 7, 0.1, 0.2);
        in.closeDays = closed;
        in.now = QString::fromUtf8(c.now);
        // This is text that is no date; an hour rule reads only now.
        in.today = QStringLiteral("not read for hours");
        expectFine(ComputeOverdueFine(in), c.expected, c.what);
    }
}

TEST(OverdueFine, parameter_9_cuts_or_rounds_the_fine_to_jiao_and_the_text_keeps_the_price)
{
    struct Case {
        double price;
        double mode;
        qint64 fen;
    } const cases[] = {
        {0.35, 1, 30}, {0.09, 1, 0},  {1.27, 1, 120}, {0.35, 2, 40}, {0.04, 2, 0},   {1.25, 2, 130},
        {1.24, 2, 120}, {0.35, 0, 35}, {0.35, 3, 35},  {0.35, 1.5, 35}, {0.30, 1, 30}, {0.30, 2, 30},
    };
    // Mode 1 cuts to whole jiao (35 → 30, 9 → 0, 127 → 120). Mode 2 rounds half up to jiao (35 →
    // 40, 4 → 0, 125 → 130, 124 → 120). Any other value, such as 0, 3 or 1.5, leaves the fen as
    // they are, and 30 is already whole under both modes.
    for (const Case& c : cases) {
        OverdueFineInputs in;
        in.storedDueDate = QStringLiteral("2024-03-01");
        in.rule = rule("D", 0, 7, c.price, 0.2);
        in.today = QStringLiteral("2024-03-02");  // one day
        in.roundingMode = c.mode;
        const OverdueFine fine = ComputeOverdueFine(in);
        EXPECT_EQ(fine.fineFen, c.fen) << c.price << " mode " << c.mode;
        // The text prints the rule's price to two decimals whatever the rounding does to the fen.
        EXPECT_EQ(Str(fine.fineText), "1首期天 * " + Str(QString::number(c.price, 'f', 2))) << c.price << " mode " << c.mode;
    }
}

TEST(OverdueFine, counts_beyond_16_bits_are_clamped_and_the_fine_follows_the_clamped_count)
{
    // 2000 to 2024 is far more than 32767 hours, the largest qint16, so the count stops there and
    // unitsClamped is set. The fine follows the clamped count: the first 10 hours at 0.10 give 100
    // fen and the other 32757 at 0.01 give 32757 fen.
    OverdueFineInputs in;
    in.storedDueDate = QStringLiteral("2000-01-0100:00:00");
    in.rule = rule("H", 0, 10, 0.1, 0.01);
    in.now = QStringLiteral("2024-03-0100:00:00");
    const OverdueFine fine = ComputeOverdueFine(in);
    EXPECT_TRUE(fine.unitsClamped);
    expectFine(fine, {"2000-01-0100:00:00", 32767, 10 * 10 + 32757, "H", "10首期小时 * 0.10+32757附加小时 * 0.01"},
               "clamped");
}

TEST(OverdueFine, a_value_that_cannot_be_read_fails_with_the_runtime_error)
{
    struct Case {
        const char* what;
        FineRule rule;
        const char* due;
        const char* today;
        const char* now;
        int error;
    } const cases[] = {
        {"an impossible due date", rule("D", 2, 7, 0.1, 0.2), "2024-02-30", "2024-03-11", "", vbErr::TypeMismatch},
        {"a due date that is no date", rule("D", 2, 7, 0.1, 0.2), "", "2024-03-11", "", vbErr::TypeMismatch},
        {"the server's date did not arrive, even for a loan not overdue", rule("D", 2, 7, 0.1, 0.2), "2024-03-01", "", "",
         vbErr::TypeMismatch},
        {"an impossible due time", rule("H", 1, 7, 0.1, 0.2), "2024-03-0525:30:00", "", "2024-03-0617:05:00",
         vbErr::TypeMismatch},
        {"the server's time did not arrive", rule("H", 1, 7, 0.1, 0.2), "2024-03-0514:30:00", "", "", vbErr::TypeMismatch},
        {"a price that is no number",
         FineRule{"D", Variant(2.0), Variant(7.0), Variant("ten fen"), Variant(0.2)}, "2024-03-01", "2024-03-11", "",
         vbErr::TypeMismatch},
        {"a grace that is Null", FineRule{"D", Variant::Null(), Variant(7.0), Variant(0.1), Variant(0.2)}, "2024-03-01",
         "2024-03-11", "", vbErr::InvalidUseOfNull},
        {"a price too large to count in fen", rule("D", 0, 7, 1e300, 0.2), "2024-03-01", "2024-03-02", "", vbErr::Overflow},
    };
    // A failure carries the runtime error's number, no fen and an empty due date. A day rule
    // always reads today, so an empty today fails even for a loan that would not be overdue. A
    // price that is no number is a TypeMismatch, a Null grace is InvalidUseOfNull, and 1e300
    // counted in fen is an Overflow.
    for (const Case& c : cases) {
        OverdueFineInputs in;
        in.storedDueDate = QString::fromUtf8(c.due);
        in.rule = c.rule;
        in.today = QString::fromUtf8(c.today);
        in.now = QString::fromUtf8(c.now);
        const OverdueFine fine = ComputeOverdueFine(in);
        EXPECT_TRUE(fine.failed()) << c.what;
        EXPECT_EQ(fine.errorNumber, c.error) << c.what;
        EXPECT_EQ(fine.fineFen, 0) << c.what;
        EXPECT_TRUE(fine.dueDate.isEmpty()) << c.what;
    }
}

}  // namespace
