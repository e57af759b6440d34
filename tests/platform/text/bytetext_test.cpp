/*
 * Tests the byte-measured text functions, which count a string in its code-page bytes and take
 * 1-based byte positions: CodePageLength, MidB, InStrB and LeftWithinBytes. Table cases pin each
 * function's handling of characters of two and four bytes, cuts inside a character, empty text and
 * positions past the end. MidB is also checked against cutting the converted bytes of a record and
 * converting them back. Arguments the runtime refuses must raise error 5 through
 * RaisedErrorNumber.
 */
#include "platform/runtime/runtimeerror.h"
#include "platform/text/bytetext.h"
#include "platform/text/codepage.h"

#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using testsupport::RaisedErrorNumber;

// Converts to UTF-8 std::string so that EXPECT_EQ prints failing texts readably.
std::string Std(const char16_t* text)
{
    return QString::fromUtf16(text).toStdString();
}

// 中 and 文 take two bytes each; ¥ is beyond GBK and takes four, as does
// U+20000 (a surrogate pair in the text).
constexpr const char16_t* kChineseFirst = u"\u4e2d\u6587abc";
// Byte positions: a at 1, ¥ at 2 to 5, b at 6, U+20000 at 7 to 10, c at 11; in kChineseFirst, 中 is
// at 1 to 2, 文 at 3 to 4, and a, b, c at 5, 6 and 7.
constexpr const char16_t* kWideAndNarrow = u"a\u00a5b\U00020000c";

TEST(ByteText, counts_the_code_page_bytes_the_cuts_rely_on)
{
    // 2 + 2 + 3 = 7, and for the other text 1 + 4 + 1 + 4 + 1 = 11.
    EXPECT_EQ(text::CodePageLength(QString::fromUtf16(kChineseFirst)), 7);
    EXPECT_EQ(text::CodePageLength(QString::fromUtf16(kWideAndNarrow)), 11);
}

struct MidBCase {
    const char16_t* text;
    qsizetype start;
    // -1 takes the rest of the text.
    qsizetype length;
    const char16_t* expected;
};

// With start 3 and length 4 in kWideAndNarrow, bytes 3 to 6 are covered: ¥ starts at byte 2,
// outside the range, so only b at byte 6 is kept.
TEST(MidB, keeps_whole_characters_whose_first_byte_lies_in_the_range)
{
    const std::vector<MidBCase> cases = {
        // A double-byte first character, from byte 3 for 2 bytes: the second
        // character when it is double-byte, the next two when single-byte.
        {u"\u4e2d\u6587\u5b57", 3, 2, u"\u6587"},
        {u"\u4e2dab", 3, 2, u"ab"},
        {kChineseFirst, 3, -1, u"\u6587abc"},
        {kChineseFirst, 1, 7, kChineseFirst},
        {kChineseFirst, 5, 2, u"ab"},
        // Cut inside a character: left out at the left edge, kept whole at the right.
        {kChineseFirst, 2, 2, u"\u6587"},
        {kChineseFirst, 1, 1, u"\u4e2d"},
        {kChineseFirst, 2, 1, u""},
        {kWideAndNarrow, 2, 4, u"\u00a5"},
        {kWideAndNarrow, 3, 4, u"b"},
        {kWideAndNarrow, 7, -1, u"\U00020000c"},
        {kWideAndNarrow, 8, -1, u"c"},
        {kChineseFirst, 8, -1, u""},
        {kChineseFirst, 1, 0, u""},
        {u"", 1, -1, u""},
    };
    for (const MidBCase& c : cases)
        EXPECT_EQ(text::MidB(QString::fromUtf16(c.text), c.start, c.length).toStdString(), Std(c.expected))
            << "MidB(\"" << Std(c.text) << "\", " << c.start << ", " << c.length << ")";
}

TEST(MidB, cuts_a_record_by_byte_positions_as_its_bytes_would_be_cut)
{
    // A field text taken by directory positions reads the same as the bytes
    // cut at those positions and converted back.
    const QString record = QString::fromUtf16(u"00161nam0 22000851  45 \u001e200  \u001fa\u4e2d\u6587\u6807\u9898\u001fbabc\u001e");
    const QByteArray bytes = text::ToCodePage(record);
    // boundary[i] is true where a character starts at 0-based byte offset i, or where the text
    // ends.
    std::vector<bool> boundary(bytes.size() + 1, false);
    qsizetype offset = 0;
    boundary[0] = true;
    // The record holds no surrogate pairs, so measuring one QChar at a time gives each character's
    // true byte count.
    for (QChar c : record) {
        offset += text::CodePageLength(QString(c));
        boundary[offset] = true;
    }
    // The per-character sum must equal the whole conversion, or boundary would be indexed out of
    // range.
    ASSERT_EQ(offset, bytes.size());
    for (qsizetype start = 1; start <= bytes.size(); ++start) {
        // Lengths run up to the last byte, so start + length - 1 never passes bytes.size().
        for (qsizetype length = 0; start + length - 1 <= bytes.size(); ++length) {
            // Only cuts that begin and end on character boundaries are compared, since bytes cut
            // mid-character would convert to replacement characters rather than whole characters.
            if (!boundary[start - 1] || !boundary[start - 1 + length])
                continue;
            const QByteArray cut = bytes.mid(start - 1, length);
            EXPECT_EQ(text::MidB(record, start, length).toStdString(), text::FromCodePage(cut).toStdString())
                << "start " << start << ", length " << length;
        }
    }
}

struct InStrBCase {
    qsizetype start;
    const char16_t* text;
    const char16_t* find;
    // A 1-based byte position, or 0 when nothing is found at or after start.
    qsizetype expected;
};

// A match counts only where a character starts, so start 4, the second byte of 文, finds nothing.
// An empty find returns start up to one byte past the end (5 for the 4-byte 中文) and 0 beyond it or
// in empty text.
TEST(InStrB, finds_byte_positions_on_character_boundaries_only)
{
    const std::vector<InStrBCase> cases = {
        {1, kChineseFirst, u"a", 5},
        {1, kChineseFirst, u"\u6587", 3},
        {2, kChineseFirst, u"\u6587", 3},
        {4, kChineseFirst, u"\u6587", 0},
        {6, kChineseFirst, u"a", 0},
        {1, kChineseFirst, u"\u6587ab", 3},
        {1, kWideAndNarrow, u"c", 11},
        {1, kWideAndNarrow, u"\U00020000", 7},
        // 丄 is 0x81 0x41: its second byte is no "A".
        {1, u"\u4e04", u"A", 0},
        {1, u"\u4e04A", u"A", 3},
        {1, u"\u4e02", u"@", 0},
        {1, kChineseFirst, u"x", 0},
        {3, u"\u4e2d\u6587", u"", 3},
        {5, u"\u4e2d\u6587", u"", 5},
        {6, u"\u4e2d\u6587", u"", 0},
        {1, u"", u"", 0},
    };
    for (const InStrBCase& c : cases)
        EXPECT_EQ(text::InStrB(c.start, QString::fromUtf16(c.text), QString::fromUtf16(c.find)), c.expected)
            << "InStrB(" << c.start << ", \"" << Std(c.text) << "\", \"" << Std(c.find) << "\")";
    // The overload without a start searches from byte 1.
    EXPECT_EQ(text::InStrB(QString::fromUtf16(kChineseFirst), QStringLiteral("c")), 7);
}

struct LeftWithinBytesCase {
    QString text;
    qsizetype limit;
    QString expected;
};

// Forty 中 of 2 bytes each: limit 59 keeps 29 (58 bytes) because a 30th would need 60. In
// kWideAndNarrow, limit 4 keeps only a, since ¥ would bring the total to 5.
TEST(LeftWithinBytes, keeps_only_characters_that_fit_whole)
{
    const QString forty = QString(40, QChar(0x4e2d));
    const std::vector<LeftWithinBytesCase> cases = {
        {forty, 60, QString(30, QChar(0x4e2d))},
        {forty, 59, QString(29, QChar(0x4e2d))},
        {QStringLiteral("AB CD"), 3, QStringLiteral("AB ")},
        {QString::fromUtf16(kChineseFirst), 3, QString::fromUtf16(u"\u4e2d")},
        {QString::fromUtf16(kWideAndNarrow), 4, QStringLiteral("a")},
        {QString::fromUtf16(kWideAndNarrow), 5, QString::fromUtf16(u"a\u00a5")},
        {QString::fromUtf16(kChineseFirst), 0, QString()},
        {QString::fromUtf16(kChineseFirst), 100, QString::fromUtf16(kChineseFirst)},
    };
    for (const LeftWithinBytesCase& c : cases)
        EXPECT_EQ(text::LeftWithinBytes(c.text, c.limit).toStdString(), c.expected.toStdString())
            << c.text.toStdString() << " within " << c.limit;
}

TEST(ByteText, refuses_positions_and_lengths_the_runtime_refuses_with_error_5)
{
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"MidB start 0", [] { text::MidB(QStringLiteral("abc"), 0); }},
        {"MidB length -2", [] { text::MidB(QStringLiteral("abc"), 1, -2); }},
        {"InStrB start 0", [] { text::InStrB(0, QStringLiteral("abc"), QStringLiteral("a")); }},
        {"LeftWithinBytes -1", [] { text::LeftWithinBytes(QStringLiteral("abc"), -1); }},
    };
    // name labels which call failed to raise the error.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(RaisedErrorNumber(call), vbErr::InvalidProcedureCall) << name;
}

}  // namespace
