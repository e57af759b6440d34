/*
 * Tests three string helpers. BM_MidByBytes cuts text by code-page byte positions, BM_UnistrEscape
 * writes UTF-16 units as escapes, and BM_SubstituteChars applies the gCharSubstitution table. The
 * substitution fixture clears the table and gblnUnicodeMarc after each test, because both are
 * globals.
 */
#include "core/unicodemarc.h"
#include "marc/marcstorage.h"

#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

TEST(MarcStorage, a_byte_range_gives_the_characters_whose_first_byte_lies_in_it)
{
    // Start is a 1-based byte position, any negative length takes the rest, and zero takes
    // nothing. For example, in the first case the first character takes bytes 1 and 2 and the
    // second bytes 3 and 4, so start 3 for 2 bytes gives the second character.
    struct Case {
        QString text;
        qint32 start;
        qint16 length;
        QString expected;
    } const cases[] = {
        {QStringLiteral("中文字"), 3, 2, QStringLiteral("文")},
        {QStringLiteral("中AB"), 3, 2, QStringLiteral("AB")},
        {QStringLiteral("中AB"), 1, 2, QStringLiteral("中")},
        {QStringLiteral("中文字"), 3, -1, QStringLiteral("文字")},
        {QStringLiteral("中文字"), 3, -7, QStringLiteral("文字")},
        {QStringLiteral("AB中"), 1, 0, QString()},
        {QStringLiteral("AB"), 3, 1, QString()},
        {QString(), 1, 5, QString()},
        // A character cut at the left edge is left out, one cut at the right
        // edge is kept whole: the directory's positions cut fields this way.
        {QStringLiteral("中文字"), 2, 2, QStringLiteral("文")},
        {QStringLiteral("A中B"), 1, 2, QStringLiteral("A中")},
        // A character beyond GBK takes four bytes of the code page.
        {QStringLiteral("A𠀀B"), 2, 4, QStringLiteral("𠀀")},
        {QStringLiteral("A𠀀B"), 6, 1, QStringLiteral("B")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_MidByBytes(c.text, c.start, c.length)), Str(c.expected))
            << Str(c.text) << " from " << c.start << " for " << c.length;

    // Byte positions begin at 1; a start of 0 raises InvalidProcedureCall instead of returning
    // text.
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { BM_MidByBytes(QStringLiteral("AB"), 0, 1); }), vbErr::InvalidProcedureCall);
}

TEST(MarcStorage, the_unistr_escape_writes_every_utf16_unit_as_four_upper_case_digits)
{
    // The quote, % and _ are escaped like any other character, and a character outside the Basic
    // Multilingual Plane gives two escapes, one per surrogate.
    struct Case {
        QString text;
        const char* expected;
    } const cases[] = {
        {QString(), ""},
        {QStringLiteral("AB"), "\\0041\\0042"},
        {QStringLiteral("中"), "\\4E2D"},
        {QStringLiteral("O'k%_"), "\\004F\\0027\\006B\\0025\\005F"},
        {QStringLiteral("𠀀"), "\\D840\\DC00"},
        {QString(QChar(0x00FF)), "\\00FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_UnistrEscape(c.text)), c.expected) << Str(c.text);
}

class CharSubstitutionTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        gCharSubstitution = {};
        gblnUnicodeMarc = false;
    }
};

TEST_F(CharSubstitutionTable, the_empty_table_leaves_every_term_as_it_is)
{
    for (const bool unicode : {false, true}) {
        gblnUnicodeMarc = unicode;
        EXPECT_EQ(Str(BM_SubstituteChars(QStringLiteral("Ä中 x"))), "Ä中 x") << unicode;
    }
}

TEST_F(CharSubstitutionTable, an_entry_replaces_its_characters_and_their_lower_case_forms_in_unicode_storage_only)
{
    // Entry 1 maps both accented capitals to "A", and entry 14 has an empty replacement, so it
    // deletes the middle dot.
    gCharSubstitution[1] = {QStringLiteral("A"), QStringLiteral("ÄÁ")};
    gCharSubstitution[14] = {QString(), QStringLiteral("·")};
    gblnUnicodeMarc = false;
    EXPECT_EQ(Str(BM_SubstituteChars(QStringLiteral("Äpfel·ä"))), "Äpfel·ä");
    gblnUnicodeMarc = true;
    // Ä and Á become A, their lower-case forms ä and á become a, and the dot is removed.
    EXPECT_EQ(Str(BM_SubstituteChars(QStringLiteral("Äpfel·äÁá"))), "ApfelaAa");
}

TEST_F(CharSubstitutionTable, the_first_entry_is_never_read)
{
    // Index 0 holds a valid entry, yet the Ä stays in Unicode storage.
    gCharSubstitution[0] = {QStringLiteral("A"), QStringLiteral("Ä")};
    gblnUnicodeMarc = true;
    EXPECT_EQ(Str(BM_SubstituteChars(QStringLiteral("Ä"))), "Ä");
}

}  // namespace
