/*
 * Checks the runtime's conversions between text and numbers. Val reads the longest number it can
 * find at the start of a text and yields 0 when there is none; it fails only when a radix literal
 * overflows. ParseNumber takes a whole text or nothing. NumberText writes a double with up to
 * fifteen significant digits. BankersRound, RoundToInt16, CInt and CLng round halves to even, and
 * CInt and CLng raise runtime error numbers, which testsupport::RaisedErrorNumber reads back.
 */
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

struct ValCase {
    const char16_t* text;
    double expected;
};

TEST(Val, reads_the_leading_number_as_the_runtime_does)
{
    // Radix literals wrap by width. Up to four hex digits are read as a signed 16-bit value
    // (&HFFFF gives -1, &H8000 gives -32768), while five to eight digits are read as signed 32-bit
    // (&H10000 gives 65536, &HFFFFFFFF gives -1). Octal stops at the first 8, so &O178 gives 15. D
    // works as an exponent marker just as E does, and a comma ends the number.
    const std::vector<ValCase> cases = {
        {u"", 0},
        {u"abc", 0},
        {u"42", 42},
        {u"12abc", 12},
        {u"-1.5", -1.5},
        {u"+7", 7},
        {u".5", 0.5},
        {u"-.25", -0.25},
        {u"1.2.3", 1.2},
        {u"1,000", 1},
        {u"1e3", 1000},
        {u"1E-2", 0.01},
        {u"1D2", 100},
        {u"2.5d+1", 25},
        // An exponent marker without digits ends the number before it.
        {u"7e", 7},
        {u"7e+x", 7},
        {u".", 0},
        {u"-", 0},
        // Blanks, tabs and line feeds are skipped wherever they stand.
        {u" 1 2 3", 123},
        {u"\t4\n5", 45},
        {u" - 1 . 5 e 1", -15},
        // A carriage return is no skipped character: it ends the number.
        {u"1\r2", 1},
        // Only ASCII digits count.
        {u"\u0661\u0662", 0},
        {u"1\u06652", 1},
        {u"&HFF", 255},
        {u"&hff", 255},
        {u"&H 1 0", 16},
        {u"&HFFFF", -1},
        {u"&H8000", -32768},
        {u"&H7FFF", 32767},
        {u"&H10000", 65536},
        {u"&HFFFFF", 1048575},
        {u"&HFFFFFFFF", -1},
        {u"&H80000000", -2147483648.0},
        {u"&HFFxyz", 255},
        {u"&H", 0},
        {u"&HZ", 0},
        {u"&O17", 15},
        {u"&o777", 511},
        {u"&O8", 0},
        {u"&O178", 15},
        // A bare ampersand before octal digits reads them as octal too.
        {u"&17", 15},
        {u"&X1", 0},
    };
    for (const ValCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(rt::Val(text), c.expected) << "Val(\"" << text.toStdString() << "\")";
    }
}

// Both texts equal 2^32, one past what 32 bits hold, so Val raises instead of wrapping.
TEST(Val, overflows_on_a_radix_literal_beyond_32_bits)
{
    for (const QString& text : {QStringLiteral("&H100000000"), QStringLiteral("&O40000000000")}) {
        try {
            rt::Val(text);
            ADD_FAILURE() << text.toStdString() << " read without overflow";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), vbErr::Overflow) << text.toStdString();
        }
    }
}

struct NumberTextCase {
    double value;
    const char* expected;
};

TEST(NumberText, writes_doubles_in_the_general_format_of_fifteen_digits)
{
    // Values round to fifteen significant digits: 2/3 ends in 7, and 0.1 + 0.2 prints as 0.3
    // because its error lies past that digit. A whole number switches to E form at 16 digits
    // (1e15), while 999999999999999 stays fixed. Small values switch below 0.0001, and the
    // exponent has at least two digits (1E-05). Negative zero prints without a sign.
    const std::vector<NumberTextCase> cases = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {3.0, "3"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {999999999999999, "999999999999999"},
        {-999999999999999, "-999999999999999"},
        {1e15, "1E+15"},
        {-1e15, "-1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {1e100, "1E+100"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-10, "1.5E-10"},
        {std::pow(2.0, -16), "1.52587890625E-05"},
        {123456789.125, "123456789.125"},
    };
    for (const NumberTextCase& c : cases)
        EXPECT_EQ(rt::NumberText(c.value).toStdString(), c.expected) << "value " << c.value;
}

struct ParseNumberCase {
    const char16_t* text;
    std::optional<double> expected;
};

TEST(ParseNumber, accepts_only_a_whole_text_that_is_a_number)
{
    // Blanks, tabs and line feeds may only surround the number, unlike in Val, so "1 2" is
    // refused. Radix literals follow Val's wrapping (&HFFFF gives -1), and inf, nan and 0x forms
    // are refused.
    const std::vector<ParseNumberCase> cases = {
        {u"12", 12},
        {u"  12  ", 12},
        {u"\t-3\n", -3},
        {u"1.5", 1.5},
        {u".5", 0.5},
        {u"+4", 4},
        {u"1e3", 1000},
        {u"1D2", 100},
        {u"2.5E-1", 0.25},
        {u"&HFF", 255},
        {u"&HFFFF", -1},
        {u"&O17", 15},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"abc", std::nullopt},
        {u"12abc", std::nullopt},
        {u"1 2", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1e", std::nullopt},
        {u"+", std::nullopt},
        {u"--5", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"0x10", std::nullopt},
        {u"&H", std::nullopt},
        {u"&HFG", std::nullopt},
        {u"&O8", std::nullopt},
        {u"&X1", std::nullopt},
        {u"\u0661", std::nullopt},
        {u"1\u06652", std::nullopt},
    };
    for (const ParseNumberCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<double> parsed = rt::ParseNumber(text);
        // ASSERT ends the test at the first mismatch in presence, so *c.expected is never read
        // when it is empty.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "\"" << text.toStdString() << "\"";
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.expected) << "\"" << text.toStdString() << "\"";
        }
    }
}

TEST(BankersRound, rounds_halves_to_the_even_neighbour)
{
    // 1e15 + 0.5 is an exact half in a double, because the spacing of doubles near 1e15 is 0.125,
    // so it rounds to the even 1e15.
    const std::vector<std::pair<double, double>> cases = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}, {1e15 + 0.5, 1e15},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(rt::BankersRound(value), expected) << "value " << value;
}

TEST(CInt, rounds_half_to_even_and_refuses_what_does_not_fit_16_bits)
{
    // RoundToInt16 gives nullopt exactly where CInt raises Overflow. 32767.5 rounds to even 32768,
    // which does not fit, while -32768.5 rounds to even -32768, which does; NaN never fits.
    struct Case {
        double value;
        std::optional<qint16> whole;  // nothing: error 6
    } const cases[] = {
        {2.5, 2},           {3.5, 4},          {-2.5, -2},           {-0.4, 0},
        {32767.4, 32767},   {32766.5, 32766},  {32767.5, std::nullopt}, {32768, std::nullopt},
        {-32768.5, -32768}, {-32768, -32768},  {-32769, std::nullopt},  {-32768.6, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::RoundToInt16(c.value), c.whole) << "value " << c.value;
        // RaisedErrorNumber gives nullopt when the call raises nothing, so rows that fit expect no
        // error at all.
        EXPECT_EQ(testsupport::RaisedErrorNumber([&] { rt::CInt(c.value); }),
                  c.whole ? std::nullopt : std::optional<int>(vbErr::Overflow))
            << "value " << c.value;
        if (c.whole) {
            EXPECT_EQ(rt::CInt(c.value), *c.whole) << "value " << c.value;
        }
    }
}

TEST(CLng, reads_a_whole_text_as_a_32_bit_number_or_raises_13_or_6)
{
    // The text must be a whole number text, as in ParseNumber, which is then rounded half to even
    // (2.5 gives 2, 3.5 gives 4). Text that is not a number raises TypeMismatch, and a value out
    // of 32-bit range raises Overflow.
    struct Case {
        const char16_t* text;
        std::optional<qint32> whole;  // nothing: the error below
        int error = 0;
    } const cases[] = {
        {u"0", 0},
        {u" 300 ", 300},
        {u"-17", -17},
        {u"2.5", 2},
        {u"3.5", 4},
        {u"&H10", 16},
        {u"2147483647", 2147483647},
        {u"-2147483648", qint32(-2147483647 - 1)},
        {u"2147483648", std::nullopt, vbErr::Overflow},
        {u"", std::nullopt, vbErr::TypeMismatch},
        {u"   ", std::nullopt, vbErr::TypeMismatch},
        {u"abc", std::nullopt, vbErr::TypeMismatch},
        {u"12abc", std::nullopt, vbErr::TypeMismatch},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        if (c.whole) {
            EXPECT_EQ(rt::CLng(text), *c.whole) << text.toStdString();
        } else {
            EXPECT_EQ(testsupport::RaisedErrorNumber([&] { rt::CLng(text); }), c.error) << text.toStdString();
        }
    }
}

}  // namespace
