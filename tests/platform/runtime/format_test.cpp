/*
 * Checks rt::Format against tables of expected output. Numbers are rounded and laid out by zero,
 * digit, grouping, percent and literal pattern tokens, and sections are chosen by sign, zero and
 * Null. Texts, booleans and whole numbers are read as numbers where they parse. Date-times, dates
 * and date texts are written through date tokens. Each row goes through ExpectFormats, and the
 * date cases share the fixed UTC moment kMoment.
 */
#include "platform/runtime/format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of a table: the value, the pattern as UTF-8, and the expected result as UTF-16, so
// expectations can hold non-ASCII literals such as 册.
struct FormatCase {
    Variant value;
    const char* pattern;
    const char16_t* expected;
};

// Both sides are turned into std::string so gtest prints readable text on a mismatch. The message
// names the value through PrintToString and the pattern, so the failing row can be found in a long
// table.
void ExpectFormats(const std::vector<FormatCase>& cases)
{
    for (const FormatCase& c : cases) {
        EXPECT_EQ(rt::Format(c.value, QString::fromUtf8(c.pattern)).toStdString(),
                  QString::fromUtf16(c.expected).toStdString())
            << "Format(" << ::testing::PrintToString(c.value) << ", \"" << c.pattern << "\")";
    }
}

TEST(FormatNumber, rounds_money_half_away_from_zero_on_the_decimal_value)
{
    ExpectFormats({
        {2.675, "0.00", u"2.68"},
        {1.005, "0.00", u"1.01"},
        {12.345, "0.00", u"12.35"},
        {-2.675, "0.00", u"-2.68"},
        {1.27, "0.00", u"1.27"},
        {2, "0.00", u"2.00"},
        {0, "0.00", u"0.00"},
        {0.1, "0.00", u"0.10"},
        {0.1 + 0.2, "0.00", u"0.30"},
        {9.995, "0.00", u"10.00"},
        {0.005, "0.00", u"0.01"},
        {0.004, "0.00", u"0.00"},
        // The fine brought to the jiao: the amount plus 0.05, then the last digit cut.
        {12.35 + 0.05, "0.00", u"12.40"},
        {12.34 + 0.05, "0.00", u"12.39"},
        {1.25 + 0.05, "0.00", u"1.30"},
        {1234567.891, "0.00", u"1234567.89"},
        {1e20, "0.00", u"100000000000000000000.00"},
        {2.5, "0", u"3"},
        {-2.5, "0", u"-3"},
    });
}

// A negative value that rounds to zero at the pattern's precision loses its sign. -0.005 rounds
// away to -0.01 and keeps it. 0.3 - 0.1 - 0.2 is a tiny negative double, so this also covers
// leftover float error.
TEST(FormatNumber, writes_no_minus_sign_before_a_number_that_rounds_to_zero)
{
    ExpectFormats({
        {-0.004, "0.00", u"0.00"},
        {0.3 - 0.1 - 0.2, "0.00", u"0.00"},
        {-0.005, "0.00", u"-0.01"},
    });
}

TEST(FormatNumber, fills_zero_and_digit_placeholders_as_the_system_patterns_need)
{
    ExpectFormats({
        {7, "00", u"07"},
        {123, "00", u"123"},
        {1, "000", u"001"},
        {5, "0000", u"0005"},
        {1023, "0000", u"1023"},
        {161, "00000", u"00161"},
        {5, "######0.00", u"5.00"},
        {12345.678, "######0.00", u"12345.68"},
        {123456789.5, "####0.00", u"123456789.50"},
        {0.1, "####0.00", u"0.10"},
        // No placeholder before the point: the whole part as it is, none below 1.
        {12.5, ".00", u"12.50"},
        {0, ".00", u".00"},
        {0.5, ".00", u".50"},
        {-0.5, ".00", u"-.50"},
        {0.5, "#.00", u".50"},
        {1.5, "0.0#", u"1.5"},
        {1.25, "0.0#", u"1.25"},
        {1.2, "0.##", u"1.2"},
        {7, "0.##", u"7."},
        {5, "0#", u"05"},
        {1.5, "0.00%", u"150.00%"},
        {0, "0.00%", u"0.00%"},
        {0.0123, "0.0%", u"1.2%"},
        {123456, "000-000", u"123-456"},
        {1234567, "000-000", u"1234-567"},
    });
}

// A comma between placeholders groups the whole part in threes, even when rounding carries in a
// new digit (999.999 gives 1,000.00). A backslash copies the next character and quoted text is
// copied whole. The minus sign goes before the first digit, not before a leading literal, so -5
// under \$0.00 gives $-5.00.
TEST(FormatNumber, groups_thousands_and_copies_literals)
{
    ExpectFormats({
        {1234567.891, "#,##0.00", u"1,234,567.89"},
        {-1234.5, "#,##0.00", u"-1,234.50"},
        {999.999, "#,##0.00", u"1,000.00"},
        {5, "#,##0.00", u"5.00"},
        {1234, "00,000", u"01,234"},
        {5, "\\$0.00", u"$5.00"},
        {7, "\"No.\"000", u"No.007"},
        {-5, "\\$0.00", u"$-5.00"},
        {3, "0 \"册\"", u"3 册"},
    });
}

// Sections are split on ';' in the order positive, negative, zero, Null. A negative section brings
// its own marks and gets the value without its sign. Null with no fourth section gives the empty
// text.
TEST(FormatNumber, chooses_the_section_for_negative_zero_and_null_values)
{
    ExpectFormats({
        {1.5, "0.00;(0.00);\"zero\"", u"1.50"},
        {-1.5, "0.00;(0.00);\"zero\"", u"(1.50)"},
        {0, "0.00;(0.00);\"zero\"", u"zero"},
        // A missing section falls back to the first, sign and all.
        {-1.5, "0.00;;\"zero\"", u"-1.50"},
        {Variant::Null(), "0.00;(0.00);\"zero\";\"none\"", u"none"},
        {Variant::Null(), "0.00", u""},
    });
}

// A text that parses as a number after trimming is formatted as that number, so "12.5" under a
// whole-digit pattern rounds to 13. Empty counts as 0 and True as -1.
TEST(FormatNumber, reads_texts_and_other_values_as_the_runtime_does)
{
    ExpectFormats({
        {"12.5", "0.00", u"12.50"},
        {" 2.675 ", "0.00", u"2.68"},
        {"-3", "0.00", u"-3.00"},
        {"123", "0000000000", u"0000000123"},
        {"12.5", "0000000000", u"0000000013"},
        {"4711", "000000", u"004711"},
        // A text that is no number comes back as it is.
        {"A001", "0000000000", u"A001"},
        {"ABC", "000000", u"ABC"},
        {"", "0.00", u""},
        {"12abc", "0.00", u"12abc"},
        {Variant(), "0.00", u"0.00"},
        {true, "0", u"-1"},
        {false, "0.00", u"0.00"},
        // Whole numbers are written exactly, beyond a double's digits.
        {qint64(123456789012345678), "0", u"123456789012345678"},
        {qint64(-42), "000", u"-042"},
    });
}

// An empty pattern gives the value's general text. A pattern made only of '>' leaves "abc" as it
// is.
TEST(Format, gives_the_general_text_for_an_empty_pattern)
{
    ExpectFormats({
        {12.5, "", u"12.5"},
        {"abc", "", u"abc"},
        {Variant::Null(), "", u""},
        {"abc", ">", u"abc"},
    });
}

// Minutes, seconds, month and day are all different here, so each token's output below can be told
// apart. UTC keeps the result independent of the machine's zone.
const QDateTime kMoment(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);

struct DatePatternCase {
    const char* pattern;
    const char* expected;
};

// Tokens are read without regard to case. An m is the minutes only straight after an hour token,
// otherwise the month. y is the day of the year (31 + 29 + 5 = 65 in this leap year), q is the
// quarter and w is the weekday counted from Sunday as 1. ww is the week of the year, and AM/PM or
// a/p switch the hour to a 12-hour clock.
TEST(FormatDate, writes_the_tokens_the_system_uses)
{
    const std::vector<DatePatternCase> cases = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"hh:mm:ss", "14:07:09"},
        {"yyyymmdd", "20240305"},
        {"hhmmss", "140709"},
        {"yyyy-mm-dd hh:mm", "2024-03-05 14:07"},
        {"yyyy-mm-ddhh:mm:ss", "2024-03-0514:07:09"},
        {"yyyy-mm", "2024-03"},
        {"yyyy", "2024"},
        {"yyyy/m/d", "2024/3/5"},
        {"m/d/yy", "3/5/24"},
        {"h:n:s", "14:7:9"},
        {"hh:nn", "14:07"},
        {"hh:mm AM/PM", "02:07 PM"},
        {"h:mm a/p", "2:07 p"},
        {"mmm d, yyyy", "Mar 5, 2024"},
        {"mmmm", "March"},
        {"ddd dddd", "Tue Tuesday"},
        {"y", "65"},
        {"q", "1"},
        {"w", "3"},
        {"ww", "10"},
        // Only the first m after an hour is the minutes; after a day, months again.
        {"hh:mm dd mm", "14:07 05 03"},
        {"hh:mm:ss mm", "14:07:09 03"},
        {"yyyy\"年\"m\"月\"d\"日\"", "2024年3月5日"},
        {"\\d\\a\\y d", "day 5"},
    };
    for (const DatePatternCase& c : cases)
        EXPECT_EQ(rt::Format(kMoment, QString::fromUtf8(c.pattern)).toStdString(), c.expected) << c.pattern;
}

// A date alone has midnight as its time, and midnight under AM/PM is 12 AM. Under a number pattern
// a date becomes its day serial, counted from 1899-12-30, the date Empty gives. So 2024-01-01 is
// 45292, and 45356.5 is noon on 2024-03-05. Date texts are read loosely, and a missing day becomes
// the 1st. A text with an impossible month, or a number beyond the date range, comes back as it
// was.
TEST(FormatDate, formats_dates_times_and_date_texts)
{
    EXPECT_EQ(rt::Format(QDate(2024, 1, 5), "yyyy-mm-dd").toStdString(), "2024-01-05");
    EXPECT_EQ(rt::Format(QDate(2024, 1, 5), "hh:mm:ss").toStdString(), "00:00:00");
    EXPECT_EQ(rt::Format(QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC), "h AM/PM").toStdString(), "12 AM");
    // A local time is read by its date and time of day alone.
    EXPECT_EQ(rt::Format(QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::LocalTime), "yyyy-mm-dd hh:mm").toStdString(),
              "2024-03-05 14:07");
    EXPECT_EQ(rt::Format(QDate(2024, 1, 1), "0").toStdString(), "45292");

    ExpectFormats({
        {"2024-1-5", "yyyy-mm-dd", u"2024-01-05"},
        {"2024/1/5 8:05", "yyyy-mm-dd hh:mm:ss", u"2024-01-05 08:05:00"},
        {"2024-03-05 14:30:00", "yyyy-mm-dd", u"2024-03-05"},
        {"1998-01", "yyyy-mm-dd", u"1998-01-01"},
        {45356.5, "yyyy-mm-dd hh:nn", u"2024-03-05 12:00"},
        {Variant(), "yyyy-mm-dd", u"1899-12-30"},
        // What is no date comes back as it is.
        {"abc", "yyyy-mm-dd", u"abc"},
        {"2024-13-01", "yyyy-mm-dd", u"2024-13-01"},
        {"", "yyyy-mm-dd", u""},
        {1e12, "yyyy-mm-dd", u"1000000000000"},
        {Variant::Null(), "yyyy-mm-dd", u""},
    });
}

// With no pattern, a moment gives date and time and a date gives the date only. A value on serial
// day zero, 1899-12-30, gives the time only.
TEST(FormatDate, gives_the_general_date_text_for_an_empty_pattern)
{
    EXPECT_EQ(rt::Format(kMoment, "").toStdString(), "2024-03-05 14:07:09");
    EXPECT_EQ(rt::Format(QDate(2024, 3, 5), "").toStdString(), "2024-03-05");
    EXPECT_EQ(rt::Format(QDateTime(QDate(1899, 12, 30), QTime(0, 1, 30), Qt::UTC), "").toStdString(), "00:01:30");
}

}  // namespace
