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

QByteArray FromHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Only U+E5E5 has no code (A3A0 reads as the ideographic space), and half of
// a surrogate pair is no character at all.
TEST(CodePage, a_character_the_code_page_lacks_becomes_the_default_character_and_keeps_its_neighbours)
{
    const QByteArray before = text::ToCodePage(QStringLiteral("数"));
    const QByteArray after = text::ToCodePage(QStringLiteral("据"));
    const QString c = Character(0xE5E5);
    EXPECT_EQ(Hex(text::ToCodePage(c)), Hex("?"));
    EXPECT_EQ(text::CodePageLength(c), 1);
    EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("数") + c + QStringLiteral("据"))), Hex(before + "?" + after));
    EXPECT_EQ(text::CodePageLength(QStringLiteral("a") + c + QStringLiteral("据")), 4);
    EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))), Hex("a?b"));
    EXPECT_EQ(Hex(text::ToCodePage(QStringLiteral("a") + QChar(0xDC00))), Hex("a?"));
}

// The codes where the mappings in use part ways, as Windows workstations and
// browsers read and write them (the WHATWG index), not as glibc's 2022 table.
TEST(CodePage, the_codes_the_mappings_disagree_on_read_and_write_as_windows_workstations_have_them)
{
    struct Case {
        const char* bytes;    // hex
        char32_t code;        // what the bytes read as
        const char* written;  // hex of the character written back, nullptr: the same bytes
    };
    const std::vector<Case> cases = {
        {"80", 0x20AC, "a2e3"},
        {"a2e3", 0x20AC, nullptr},
        {"a3a0", 0x3000, "a1a1"},
        {"a1a1", 0x3000, nullptr},
        {"a8bc", 0x1E3F, nullptr},
        {"8135f437", 0xE7C7, nullptr},
        // Private-use points in GB18030-2005 and on Windows; plane-2 ideographs in glibc.
        {"fe51", 0xE816, nullptr},
        {"fe52", 0xE817, nullptr},
        {"fe53", 0xE818, nullptr},
        {"fe6c", 0xE831, nullptr},
        {"fe76", 0xE83B, nullptr},
        {"fe91", 0xE855, nullptr},
        // The plane-2 ideographs have their four-byte codes.
        {"95329031", 0x20087, nullptr},
        {"95329033", 0x20089, nullptr},
        {"95329730", 0x200CC, nullptr},
        {"9536b937", 0x215D7, nullptr},
        {"9630ba35", 0x2298F, nullptr},
        {"9635b630", 0x241FE, nullptr},
        // The 18 four-byte codes of GB18030-2005 for the vertical forms and
        // ideographs whose two-byte codes GB18030-2022 gave them.
        {"82359037", 0x9FB4, "fe59"}, {"82359038", 0x9FB5, "fe61"}, {"82359039", 0x9FB6, "fe66"},
        {"82359130", 0x9FB7, "fe67"}, {"82359131", 0x9FB8, "fe6d"}, {"82359132", 0x9FB9, "fe7e"},
        {"82359133", 0x9FBA, "fe90"}, {"82359134", 0x9FBB, "fea0"},
        {"84318236", 0xFE10, "a6d9"}, {"84318237", 0xFE11, "a6db"}, {"84318238", 0xFE12, "a6da"},
        {"84318239", 0xFE13, "a6dc"}, {"84318330", 0xFE14, "a6dd"}, {"84318331", 0xFE15, "a6de"},
        {"84318332", 0xFE16, "a6df"}, {"84318333", 0xFE17, "a6ec"}, {"84318334", 0xFE18, "a6ed"},
        {"84318335", 0xFE19, "a6f3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString character = Character(c.code);
        EXPECT_EQ(text::FromCodePage(FromHex(c.bytes)).toStdString(), character.toStdString());
        const QByteArray written = text::ToCodePage(character);
        EXPECT_EQ(Hex(written), Hex(FromHex(c.written ? c.written : c.bytes)));
        EXPECT_EQ(text::CodePageLength(character), written.size());
    }
    // The private-use points those two-byte codes had are still written as them.
    const struct {
        char32_t code;
        const char* bytes;
    } privateUse[] = {
        {0xE78D, "a6d9"}, {0xE78E, "a6da"}, {0xE78F, "a6db"}, {0xE790, "a6dc"}, {0xE791, "a6dd"}, {0xE792, "a6de"},
        {0xE793, "a6df"}, {0xE794, "a6ec"}, {0xE795, "a6ed"}, {0xE796, "a6f3"}, {0xE81E, "fe59"}, {0xE826, "fe61"},
        {0xE82B, "fe66"}, {0xE82C, "fe67"}, {0xE832, "fe6d"}, {0xE843, "fe7e"}, {0xE854, "fe90"}, {0xE864, "fea0"},
    };
    for (const auto& p : privateUse) {
        SCOPED_TRACE(p.bytes);
        EXPECT_EQ(Hex(text::ToCodePage(Character(p.code))), Hex(FromHex(p.bytes)));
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
        {"0x80 is the euro sign, no stray byte", "a\x80" "b", QStringLiteral("a€b")},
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
    EXPECT_EQ(text::FromCodePage(QByteArray("A\x80")), QStringLiteral("A€"));

    EXPECT_TRUE(text::ToCodePage(QString()).isEmpty());
    EXPECT_TRUE(text::FromCodePage(QByteArray()).isEmpty());
}

}  // namespace
