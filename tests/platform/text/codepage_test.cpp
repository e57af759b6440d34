#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

QString Character(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// Private-use characters whose two-byte codes the current mapping gives to
// the vertical forms and a few ideographs: the code page lacks them.
const std::vector<char32_t> kLacking = {
    0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794, 0xE795, 0xE796, 0xE816, 0xE817,
    0xE818, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE831, 0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864,
};

TEST(CodePage, a_character_the_code_page_lacks_becomes_the_default_character_and_keeps_its_neighbours)
{
    ASSERT_EQ(kLacking.size(), 24u);
    const QByteArray before = text::ToCodePage(QStringLiteral("数"));
    const QByteArray after = text::ToCodePage(QStringLiteral("据"));
    for (char32_t code : kLacking) {
        SCOPED_TRACE(QString::number(code, 16).toStdString());
        const QString c = Character(code);
        EXPECT_EQ(Hex(text::ToCodePage(c)), Hex("?"));
        EXPECT_EQ(text::CodePageLength(c), 1);
        EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("数") + c + QStringLiteral("据"))), Hex(before + "?" + after));
        EXPECT_EQ(text::CodePageLength(QStringLiteral("a") + c + QStringLiteral("据")), 4);
    }
    // A lone surrogate is no character at all.
    EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))), Hex("a?b"));
    EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("a") + QChar(0xDC00))), Hex("a?"));
}

TEST(CodePage, the_characters_whose_codes_moved_between_mappings_round_trip_in_the_installed_one)
{
    struct Case {
        char32_t code;
        const char* bytes;  // hex, or nullptr: only the round trip is checked
    };
    std::vector<Case> cases = {
        {0xFE10, "a6 d9"}, {0xFE19, "a6 f3"}, {0x9FB4, "fe 59"}, {0x1E3F, "a8 bc"}, {0xE7C7, "81 35 f4 37"},
        {0x20087, "fe 51"}, {0x20089, nullptr}, {0x200CC, nullptr}, {0x215D7, nullptr}, {0x2298F, nullptr},
        {0x241FE, nullptr},
    };
    for (char32_t code = 0x9FB5; code <= 0x9FBB; ++code)
        cases.push_back({code, nullptr});
    for (char32_t code = 0xFE11; code <= 0xFE18; ++code)
        cases.push_back({code, nullptr});
    ASSERT_EQ(cases.size(), 26u);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.code, 16).toStdString());
        const QString character = Character(c.code);
        const QByteArray bytes = text::ToCodePage(character);
        if (c.bytes) {
            EXPECT_EQ(Hex(bytes), c.bytes);
        }
        EXPECT_NE(Hex(bytes), Hex("?"));
        EXPECT_EQ(text::FromCodePage(bytes).toStdString(), character.toStdString());
        EXPECT_EQ(text::CodePageLength(character), bytes.size());
    }
}

// A sequence that is no character reads as one U+FFFD, and the bytes that
// cannot belong to it are read again (the WHATWG GB18030 decoder's rule), so
// that no character of the text is lost with it.
TEST(CodePage, bytes_that_are_no_character_read_as_one_replacement_and_the_bytes_after_them_are_read_again)
{
    const QString r(QChar::ReplacementCharacter);
    const QByteArray price = text::ToCodePage(QStringLiteral("价格"));
    const QByteArray yuan = text::ToCodePage(QStringLiteral("元"));
    struct Case {
        const char* why;
        QByteArray bytes;
        QString text;
    } const cases[] = {
        {"a stray byte", "a\x80" "b", "a" + r + "b"},
        {"a byte that never leads", "a\xFF" "b", "a" + r + "b"},
        {"a lead cut short by the end", "a\xA1", "a" + r},
        {"an ASCII byte that cannot trail is read again", "\xA1 x", r + " x"},
        {"a byte that cannot trail nor stand alone goes with the lead", "\xA1\xFF" "b", r + "b"},
        {"a lead, a digit and a byte that cannot go on", price + "\xC9" "14" + yuan, QStringLiteral("价格") + r + QStringLiteral("14元")},
        {"a lead and a digit, then ASCII", "x\x81\x30" "12", "x" + r + "012"},
        {"a lead and a digit, then a two-byte character", "\xB0\xA1\x81\x30\xB0\xA1", QStringLiteral("啊") + r + QStringLiteral("0啊")},
        {"three bytes of four, then no digit", "\x81\x30\x81\x41", r + QStringLiteral("0丄")},
        {"a four-byte code cut short after two", "\x81\x30", r},
        {"a four-byte code cut short after three", "\x81\x30\x81", r},
        {"a four-byte code no character has", "\x85\x30\x81\x30" "7", r + "7"},
        {"the first four-byte code past the two-byte plane's end", "\x84\x31\xA5\x30", r},
        {"a four-byte code past the last character", "\xFE\x39\xFE\x39" "z", r + "z"},
        {"a four-byte character", "\x81\x30\x81\x30", QString(QChar(0x80))},
        {"the byte order mark leading the text is a character of it", "\x84\x31\x95\x33" "abc", QChar(0xFEFF) + QStringLiteral("abc")},
        {"the byte order mark inside the text", "a\x84\x31\x95\x33", "a" + QString(QChar(0xFEFF))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(text::FromCodePage(c.bytes).toStdString(), c.text.toStdString());
    }
    // The mark goes back to the same bytes: a text read and written again
    // keeps it.
    const QString marked = QChar(0xFEFF) + QStringLiteral("题名");
    EXPECT_EQ(text::FromCodePage(text::ToCodePage(marked)), marked);
}

// ASCII is the same byte in the code page: it needs no converter, and goes
// through none, alone or between other characters.
TEST(CodePage, ascii_is_its_own_byte_both_ways_alone_and_among_other_characters)
{
    QString ascii;
    QByteArray bytes;
    for (char16_t c = 0; c < 0x80; ++c) {
        ascii.append(QChar(c));
        bytes.append(static_cast<char>(c));
    }
    EXPECT_EQ(Hex(text::ToCodePage(ascii)), Hex(bytes));
    EXPECT_EQ(text::FromCodePage(bytes), ascii);

    const QString chinese = QStringLiteral("数据");
    const QString mixed = ascii + chinese + ascii;
    EXPECT_EQ(Hex(text::ToCodePage(mixed)), Hex(bytes + text::ToCodePage(chinese) + bytes));
    EXPECT_EQ(text::FromCodePage(text::ToCodePage(mixed)), mixed);
    EXPECT_EQ(text::FromCodePage(QByteArray("A\x80")), QStringLiteral("A") + QChar(0xFFFD));

    EXPECT_TRUE(text::ToCodePage(QString()).isEmpty());
    EXPECT_TRUE(text::FromCodePage(QByteArray()).isEmpty());
}

}  // namespace
