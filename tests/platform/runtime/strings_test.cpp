/*
 * Checks the runtime's text functions against the runtime's results. Trim, LTrim and RTrim strip
 * only the plain space. Mid, Left, Right, InStr and InStrRev count characters from 1 and accept
 * positions past the end without error. A position below 1, or a negative length other than -1,
 * raises error 5, and RaisedErrorNumber reports which number was raised. Each row is compared as
 * std::string so a failure prints readable text.
 */
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"

#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Each row holds one input with its expected result from each of the three trims, so the three
// functions are checked on the same text.
struct TrimCase {
    const char16_t* text;
    const char16_t* trimmed;
    const char16_t* leftTrimmed;
    const char16_t* rightTrimmed;
};

// Only U+0020 is removed. Tabs, CR and LF, the no-break space and the ideographic space stay, even
// where the plain spaces around them are removed.
TEST(Trim, removes_plain_blanks_only)
{
    const std::vector<TrimCase> cases = {
        {u"", u"", u"", u""},
        {u"   ", u"", u"", u""},
        {u"abc", u"abc", u"abc", u"abc"},
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u" x", u"x", u"x", u" x"},
        {u"x ", u"x", u"x ", u"x"},
        // Tabs, line breaks and other spaces are text, as in the runtime.
        {u"\ta\t", u"\ta\t", u"\ta\t", u"\ta\t"},
        {u" \r\n a \n ", u"\r\n a \n", u"\r\n a \n ", u" \r\n a \n"},
        {u"\u00a0a\u00a0", u"\u00a0a\u00a0", u"\u00a0a\u00a0", u"\u00a0a\u00a0"},
        {u" \u3000a\u3000 ", u"\u3000a\u3000", u"\u3000a\u3000 ", u" \u3000a\u3000"},
    };
    for (const TrimCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(rt::Trim(text).toStdString(), QString::fromUtf16(c.trimmed).toStdString()) << "Trim(\"" << text.toStdString() << "\")";
        EXPECT_EQ(rt::LTrim(text).toStdString(), QString::fromUtf16(c.leftTrimmed).toStdString()) << "LTrim(\"" << text.toStdString() << "\")";
        EXPECT_EQ(rt::RTrim(text).toStdString(), QString::fromUtf16(c.rightTrimmed).toStdString()) << "RTrim(\"" << text.toStdString() << "\")";
    }
}

// Std turns a UTF-16 literal into printable UTF-8 for comparisons and failure messages.
std::string Std(const char16_t* text)
{
    return QString::fromUtf16(text).toStdString();
}

using testsupport::RaisedErrorNumber;

struct MidCase {
    const char16_t* text;
    qsizetype start;
    qsizetype length;
    const char16_t* expected;
};

// A length of -1 means up to the end, and a start past the end gives the empty text. Positions
// count UTF-16 units, so each of the two CJK characters takes one position.
TEST(Mid, cuts_by_one_based_character_positions)
{
    const std::vector<MidCase> cases = {
        {u"abcdef", 2, 3, u"bcd"},
        {u"abcdef", 2, -1, u"bcdef"},
        {u"abcdef", 1, 0, u""},
        {u"abc", 3, 10, u"c"},
        {u"abc", 4, -1, u""},
        {u"abc", 9, 2, u""},
        {u"", 1, -1, u""},
        {u"\u4e2d\u6587abc", 2, 2, u"\u6587a"},
    };
    for (const MidCase& c : cases)
        EXPECT_EQ(rt::Mid(QString::fromUtf16(c.text), c.start, c.length).toStdString(), Std(c.expected))
            << "Mid(\"" << Std(c.text) << "\", " << c.start << ", " << c.length << ")";
}

// A count past the length gives the whole text, and a count of 0 gives the empty text.
TEST(LeftAndRight, take_the_whole_text_when_it_is_shorter)
{
    EXPECT_EQ(rt::Left(u"abc", 2).toStdString(), "ab");
    EXPECT_EQ(rt::Left(u"abc", 5).toStdString(), "abc");
    EXPECT_EQ(rt::Left(u"abc", 0).toStdString(), "");
    EXPECT_EQ(rt::Right(u"abc", 2).toStdString(), "bc");
    EXPECT_EQ(rt::Right(u"abc", 9).toStdString(), "abc");
    EXPECT_EQ(rt::Right(u"abc", 0).toStdString(), "");
}

struct InStrCase {
    qsizetype start;
    const char16_t* text;
    const char16_t* find;
    qsizetype expected;
};

// The result is a 1-based position, or 0 when nothing is found, and matching is case-sensitive. An
// empty find returns start while start is at most length + 1: 4 on "abc" gives 4, while 5 gives 0.
// On the empty text it gives 0 even at start 1. The two-argument form starts at 1.
TEST(InStr, finds_the_first_exact_occurrence_at_or_after_start)
{
    const std::vector<InStrCase> cases = {
        {1, u"abcabc", u"bc", 2},
        {3, u"abcabc", u"bc", 5},
        {6, u"abcabc", u"bc", 0},
        {7, u"abcabc", u"c", 0},
        {1, u"a,b,c", u",", 2},
        {1, u"ABC", u"b", 0},
        {1, u"abc", u"abcd", 0},
        {1, u"\u4e2d\u6587", u"\u6587", 2},
        // An empty find is found where the search starts, up to one past the end.
        {1, u"abc", u"", 1},
        {4, u"abc", u"", 4},
        {5, u"abc", u"", 0},
        // An empty text holds nothing, not even the empty text.
        {1, u"", u"", 0},
        {1, u"", u"a", 0},
    };
    for (const InStrCase& c : cases)
        EXPECT_EQ(rt::InStr(c.start, QString::fromUtf16(c.text), QString::fromUtf16(c.find)), c.expected)
            << "InStr(" << c.start << ", \"" << Std(c.text) << "\", \"" << Std(c.find) << "\")";
    EXPECT_EQ(rt::InStr(u"xyz", u"z"), 3);
}

struct InStrRevCase {
    const char16_t* text;
    const char16_t* find;
    qsizetype start;
    qsizetype expected;
};

// A start of -1 means the end of the text. A match counts only when its last character is at or
// before start. So "bc" in "abcabc" at start 5 skips the match at 5, which ends at 6, and gives 2.
// An empty find returns start, or the length for -1, and gives 0 on the empty text. A start past
// the length gives 0, unlike InStr.
TEST(InStrRev, finds_the_last_occurrence_that_ends_by_start)
{
    const std::vector<InStrRevCase> cases = {
        {u"C:\\lib\\addin.xml", u"\\", -1, 7},
        {u"abcabc", u"bc", -1, 5},
        {u"abcabc", u"bc", 6, 5},
        // The occurrence at 5 ends at 6, beyond start.
        {u"abcabc", u"bc", 5, 2},
        {u"abcabc", u"bc", 2, 0},
        {u"abc", u"x", -1, 0},
        {u"abc", u"", -1, 3},
        {u"abc", u"", 2, 2},
        {u"abc", u"a", 4, 0},
        {u"", u"a", -1, 0},
        {u"", u"", -1, 0},
    };
    for (const InStrRevCase& c : cases)
        EXPECT_EQ(rt::InStrRev(QString::fromUtf16(c.text), QString::fromUtf16(c.find), c.start), c.expected)
            << "InStrRev(\"" << Std(c.text) << "\", \"" << Std(c.find) << "\", " << c.start << ")";
}

// Each call is made only for the error it raises. An empty text must not spare InStr from error 5
// for start 0.
TEST(CharacterFunctions, refuse_positions_and_lengths_the_runtime_refuses_with_error_5)
{
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Mid start 0", [] { rt::Mid(u"abc", 0); }},
        {"Mid length -2", [] { rt::Mid(u"abc", 1, -2); }},
        {"Left -1", [] { rt::Left(u"abc", -1); }},
        {"Right -1", [] { rt::Right(u"abc", -1); }},
        {"InStr start 0", [] { rt::InStr(0, u"abc", u"a"); }},
        {"InStr start 0 on empty text", [] { rt::InStr(0, u"", u""); }},
        {"InStrRev start 0", [] { rt::InStrRev(u"abc", u"a", 0); }},
        {"InStrRev start -2", [] { rt::InStrRev(u"abc", u"a", -2); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(RaisedErrorNumber(call), vbErr::InvalidProcedureCall) << name;
}

}  // namespace
