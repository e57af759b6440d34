/*
 * Checks the text helpers on tables of inputs: LIB_Replace and LIB_GetToken, which change the text
 * or start position handed to them, LIB_GetBetween, which consumes the text it reads,
 * LIB_TrimBlanks, LIB_IsDoubleByte, LIB_FormatDate and the date-box key filter LIB_MaskKeyPress.
 * Each case puts its own input into the failure message, so a broken row can be found in its
 * table.
 */
#include "core/texthelpers.h"

#include "platform/runtime/runtimeerror.h"
#include "tests/support/str.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// A non-empty text with a non-empty search string ends with start at 0, while an empty text or an
// empty search string leaves start as given. Matches never overlap: in "aaa" the first "aa"
// becomes "b" and the last "a" stays, giving "ba".
TEST(LIB_Replace, replaces_every_occurrence_from_start_and_never_inside_its_own_replacements)
{
    struct Case {
        QString text, find, replacement;
        qint16 start;
        QString expected;
        qint16 startAfter;
    };
    const Case cases[] = {
        {"A_B_C", "_", " ", 0, "A B C", 0},
        {"", "_", " ", 3, "", 3},            // nothing to do: start untouched
        {"A_B", "", "x", 2, "A_B", 2},
        {"a.b.c", ".", "..", 1, "a..b..c", 0},  // terminates; each once
        {"xaxa", "x", "", 2, "xaa", 0},         // from position 2 on
        {"aaa", "aa", "b", 1, "ba", 0},
        {"书_名", "_", "：", 0, "书：名", 0},
    };
    for (const Case& c : cases) {
        // A copy, because start is passed in and read back after the call.
        qint16 start = c.start;
        EXPECT_EQ(Str(LIB_Replace(c.text, c.find, c.replacement, start)), Str(c.expected)) << Str(c.text);
        EXPECT_EQ(start, c.startAfter) << Str(c.text);
    }
}

TEST(LIB_Replace, a_text_longer_than_a_16_bit_position_is_replaced_to_its_end)
{
    // 40012 characters, past the 32767 a qint16 holds, with underscores at index 40000 and 40011,
    // so both lie beyond a 16-bit position.
    const QString text = QString(40000, u'a') + u'_' + QString(10, u'b') + u'_';
    qint16 start = 0;
    const QString result = LIB_Replace(text, "_", " ", start);
    EXPECT_FALSE(result.contains(u'_'));
    // A one-for-one replacement keeps the length, so a doubled or dropped character would show
    // here even if no underscore were left.
    EXPECT_EQ(result.size(), text.size());
}

// The token is everything before the first delimiter, and the text keeps only what follows it.
// With no delimiter the whole text is the token and the text is left empty.
TEST(LIB_GetToken, splits_at_the_first_delimiter)
{
    struct Case {
        QString text, delimiter, token, rest;
    } const cases[] = {
        {"a,b,c", ",", "a", "b,c"},
        {"abc", ",", "abc", ""},
        {",x", ",", "", "x"},
        {"a||b", "||", "a", "b"},
        {"A,b", "a", "A,b", ""},  // case-sensitive
    };
    for (const Case& c : cases) {
        QString text = c.text;
        EXPECT_EQ(Str(LIB_GetToken(text, c.delimiter)), Str(c.token)) << Str(c.text);
        EXPECT_EQ(Str(text), Str(c.rest)) << Str(c.text);
    }
}

// One call returns what lies between the opening delimiter and the next closing one and leaves the
// text after the closing delimiter, so repeated calls walk "[a][b]" pair by pair. A text without
// the opening delimiter gives an empty result and is emptied.
TEST(LIB_GetBetween, takes_the_part_between_the_delimiters_and_keeps_what_follows)
{
    QString text = "$12;34.";
    EXPECT_EQ(LIB_GetBetween(text, "$", ";"), Variant("12"));
    EXPECT_EQ(Str(text), "34.");

    text = "no opening;";
    EXPECT_TRUE(LIB_GetBetween(text, "$", ";").isEmpty());
    EXPECT_EQ(Str(text), "");

    text = "[a][b]";
    EXPECT_EQ(LIB_GetBetween(text, "[", "]"), Variant("a"));
    EXPECT_EQ(LIB_GetBetween(text, "[", "]"), Variant("b"));
    EXPECT_EQ(Str(text), "");
}

// The error comes before the text is touched, so the caller's text survives intact.
TEST(LIB_GetBetween, an_opening_without_a_closing_delimiter_is_an_invalid_call_and_leaves_the_text)
{
    QString text = "$12 34";
    try {
        LIB_GetBetween(text, "$", ";");
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), vbErr::InvalidProcedureCall);
    }
    EXPECT_EQ(Str(text), "$12 34");
}

// Runs of blanks fold to one and both ends are trimmed. A blank with a Chinese character on either
// side is dropped, so "a b 数" keeps the blank between the Latin letters and loses the one before
// 数.
TEST(LIB_TrimBlanks, folds_blanks_and_drops_those_beside_chinese)
{
    struct Case {
        QString text, expected;
    } const cases[] = {
        {"  data   structures  ", "data structures"},
        {"     ", ""},
        {"数据 结构", "数据结构"},
        {"数据   structures", "数据structures"},
        {"C 语言 程序  设计", "C语言程序设计"},
        {"a b 数", "a b数"},
        {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(LIB_TrimBlanks(c.text)), Str(c.expected)) << Str(c.text);
}

// The result uses -1 for true and 0 for false. The check counts the bytes of the code-page form,
// so a Chinese character or a full-width comma is true and one ASCII letter is not.
TEST(LIB_IsDoubleByte, is_true_for_one_character_of_two_code_page_bytes)
{
    EXPECT_EQ(LIB_IsDoubleByte("书"), -1);
    EXPECT_EQ(LIB_IsDoubleByte("，"), -1);
    EXPECT_EQ(LIB_IsDoubleByte("a"), 0);
    EXPECT_EQ(LIB_IsDoubleByte(""), 0);
    EXPECT_EQ(LIB_IsDoubleByte("ab"), -1);  // two bytes, as the check counts them
}

// Two-digit years up to 50 read as 20xx and from 51 as 19xx. A 民国 or 民國 year adds 1911, so 88
// gives 1999. A missing month or day becomes 01 and surrounding words are ignored. A text that
// makes no valid date, such as one with month 13, comes back unchanged.
TEST(LIB_FormatDate, normalises_date_texts)
{
    struct Case {
        QString value, format, expected;
    } const cases[] = {
        {"98", "yyyy-mm-dd", "1998-01-01"},
        {"05", "yyyy-mm-dd", "2005-01-01"},
        {"50", "yyyy-mm-dd", "2050-01-01"},
        {"51", "yyyy-mm-dd", "1951-01-01"},
        {"民国88年", "yyyy-mm-dd", "1999-01-01"},
        {"民國88年", "yyyy-mm-dd", "1999-01-01"},
        {"2004", "yyyy-mm-dd", "2004-01-01"},
        {"2004.3.5", "yyyy-mm-dd", "2004-03-05"},
        {"2004/12/31", "yyyy-mm-dd", "2004-12-31"},
        {"出版于2004年", "yyyy-mm-dd", "2004-01-01"},
        {"2004.3.5", "yyyy", "2004"},
        {"c2004-3", "yyyy-mm-dd", "2004-03-01"},
        {"2004-13-01", "yyyy-mm-dd", "2004-13-01"},   // no date: unchanged
        {"not a date", "yyyy-mm-dd", "not a date"},
        {"", "yyyy-mm-dd", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(LIB_FormatDate(Variant(c.value), c.format)), Str(c.expected)) << Str(c.value);
    // A date value rather than a text is formatted directly.
    EXPECT_EQ(Str(LIB_FormatDate(QDate(2026, 3, 7), "yyyy-mm-dd")), "2026-03-07");
}

// The call returns the typed key to let it through, or 0 to swallow it. In the cases, the year
// must begin 19 or 20 and the fifth character must be "-". After a month digit 1, a 2 passes and a
// 3 does not. A day starts with 0 to 3, a day 3 takes a 1 but not a 2, and a 0 refuses a second 0.
TEST(LIB_MaskKeyPress, lets_only_plausible_dates_into_the_date_box)
{
    const QString mask = "####-##-##";
    struct Case {
        QString boxText;
        char typed;
        bool kept;
    } const cases[] = {
        {"", '0', false}, {"", '1', true}, {"", '2', true}, {"", '3', false}, {"", 'a', false},
        {"1", '8', false}, {"1", '9', true}, {"2", '0', true},
        {"2026", '-', true}, {"2026", '1', false},
        {"2026-", '1', true}, {"2026-", '2', false},
        {"2026-1", '3', false}, {"2026-1", '2', true}, {"2026-0", '0', false}, {"2026-0", '9', true},
        {"2026-12-", '4', false}, {"2026-12-", '3', true},
        {"2026-12-3", '2', false}, {"2026-12-3", '1', true}, {"2026-12-0", '0', false},
        {"2026-12-31", '1', false},  // an eleventh character
    };
    for (const Case& c : cases) {
        qint16 key = c.typed;
        // The caret stands at the end of the box's text, as when typing onto what is already
        // there.
        const qint16 kept = LIB_MaskKeyPress(c.boxText, static_cast<int>(c.boxText.size()), key, mask);
        EXPECT_EQ(kept, c.kept ? c.typed : 0) << Str(c.boxText) << " + " << c.typed;
    }
    qint16 backspace = 8;
    // Backspace, key code 8, passes even when the box is full.
    EXPECT_EQ(LIB_MaskKeyPress("2026-12-31", 10, backspace, mask), 8);
}

}  // namespace
