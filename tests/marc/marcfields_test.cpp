/*
 * Checks how values are pulled from parsed MARC records: assembled titles, numbered display
 * elements, repeated subfield iteration, spec lists of three, four or eight characters, and
 * catalogue-card lines. Record builds each test record with the demo builder, encodes it to the
 * code page, parses it back with BM_ParseMarcBytes, and then sets its type. As the cases show,
 * type "C" records follow the CN title list and display rows and type "U" records follow the US
 * ones. SetUp fills both title lists and eleven display rows per type, then resets the subfield
 * cursor that BM_GetSubfield carries between calls. TearDown clears these globals and the card
 * counts.
 */
#include "marc/marccard.h"
#include "marc/marcfields.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"

#include "db/demomarc.h"
#include "platform/text/codepage.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

using Subfields = std::vector<std::pair<QChar, QString>>;

using testsupport::Str;

// Record tests indicators with isNull, so only a default QString() makes a control field.
// Indicators of two blanks still make a data field.
struct FieldSpec {
    QString tag;
    QString indicators;  // empty for a control field
    Subfields subfields;
    QString control;
};

MarcRec Record(const char* type, const std::vector<FieldSpec>& fields)
{
    demo::MarcRecordBuilder builder;
    for (const FieldSpec& f : fields) {
        if (f.indicators.isNull())
            builder.addControlField(f.tag, f.control);
        else
            builder.addDataField(f.tag, f.indicators, f.subfields);
    }
    // The round trip through code-page bytes makes each record reach the getters the way a stored
    // record would.
    MarcRec record = BM_ParseMarcBytes(text::ToCodePage(builder.build()));
    // The type is set after parsing and decides which parameter tables the getters consult.
    record.MarcType = QString::fromLatin1(type);
    return record;
}

class MarcFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each title list ends with an empty string, as does every list the tests assign.
        gTitleFieldCN = {"200a", "200e", "200d", ""};
        gTitleFieldUS = {"245a", "245b", ""};
        for (auto& rows : gMarcShowPara)
            rows.clear();
        // Display rows in group order: 01..11, as the suite keeps them.
        const char* cn[] = {"200a", "225a", "200f,701a", "210d", "010a", "205a", "690a", "606a", "210c", "215a", "010d"};
        const char* us[] = {"245a", "490a", "100a,245c", "260c", "020a", "250a", "050a", "650a", "260b", "300a", "020c"};
        for (int r = 0; r < 11; ++r) {
            // Group codes are zero-padded to two digits: r = 0 gives "01" and r = 10 gives "11".
            gMarcShowPara[0].push_back({QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')), cn[r], {}, 0});
            gMarcShowPara[1].push_back({QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')), us[r], {}, 0});
        }
        // Starts every test with the field and character cursors of BM_GetSubfield at their
        // initial place.
        BM_ResetMarcCursor();
    }
    void TearDown() override
    {
        gTitleFieldCN.clear();
        gTitleFieldUS.clear();
        for (auto& rows : gMarcShowPara)
            rows.clear();
        gintCardItemCount = {0, 0};
        testsupport::ResetClientState();
    }
};

TEST_F(MarcFields, the_cnmarc_title_follows_the_title_list_and_its_separators)
{
    struct Case {
        std::vector<FieldSpec> fields;
        std::vector<QString> titleList;
        QString expected;
    } const cases[] = {
        {{{"200", "1 ", {{'a', "A"}, {'e', "E"}, {'d', "D"}, {'f', "F"}}, {}}}, {"200a", "200e", "200d", ""}, "A:E=D"},
        {{{"200", "1 ", {{'a', "A"}}, {}}, {"225", "2 ", {{'a', "S"}}, {}}}, {"200a", "225a", ""}, "A.S"},
        {{{"225", "2 ", {{'a', "S"}}, {}}}, {"200a", ""}, ""},
        {{{"200", "1 ", {{'a', "数据结构"}, {'i', "上册"}}, {}}}, {"200a", "200i", ""}, "数据结构,上册"},
    };
    for (const Case& c : cases) {
        gTitleFieldCN = c.titleList;
        // The third case shows that a record without 200a gives "", even though its 225a is
        // present.
        EXPECT_EQ(Str(BM_GetMarcElement(Record("C", c.fields), 0)), Str(c.expected));
    }
}

TEST_F(MarcFields, display_elements_of_cnmarc_and_usmarc_records)
{
    const MarcRec cn = Record("C", {{"001", QString(), {}, "0000000042"},
                                    {"010", "  ", {{'a', "978-7-111-12345-6"}, {'d', "CNY35.00"}}, {}},
                                    {"200", "1 ", {{'a', "数据结构"}, {'f', "严蔚敏"}}, {}},
                                    {"210", "  ", {{'a', "北京"}, {'c', "清华大学出版社"}, {'d', "2007"}}, {}},
                                    {"606", "0 ", {{'a', "数据结构"}}, {}},
                                    {"606", "0 ", {{'a', "程序设计"}}, {}},
                                    {"701", " 0", {{'a', "吴伟民"}}, {}}});
    const MarcRec us = Record("U", {{"100", "1 ", {{'a', "Knuth, Donald"}}, {}},
                                    {"245", "10", {{'a', "The art of programming"}, {'b', "volume 1"}}, {}},
                                    {"260", "  ", {{'b', "Addison-Wesley"}, {'c', "1997"}}, {}}});
    struct Case {
        const MarcRec* record;
        qint16 element;
        QString expected;
    } const cases[] = {
        {&cn, 0, "数据结构"}, {&cn, 1, "严蔚敏"}, {&cn, 3, "清华大学出版社"}, {&cn, 4, "数据结构, 程序设计"},
        {&cn, 5, "2007"},     {&cn, 8, "CNY35.00"}, {&cn, 9, ""},            {&cn, 14, ""},
        {&cn, -1, ""},        {&cn, 13, "978-7-111-12345-6"},
        {&us, 0, "The art of programming volume 1"}, {&us, 1, "Knuth, Donald"}, {&us, 3, "Addison-Wesley"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_GetMarcElement(*c.record, c.element)), Str(c.expected)) << c.element;
}

TEST_F(MarcFields, a_repeated_subfield_spec_goes_through_every_field_then_gives_one_empty_result)
{
    const MarcRec r = Record("C", {{"606", "0 ", {{'a', "A1"}, {'x', "X"}, {'a', "A2"}}, {}}, {"200", "1 ", {{'a', "T"}}, {}},
                                   {"606", "0 ", {{'a', "B1"}}, {}}});
    QStringList seen;
    // Each call returns the next 606a across the fields in turn, skips 606x and the 200 field, and
    // gives "" once after the last. The fifth call starts over at A1. The blanks around the spec
    // do not stop the match.
    for (int i = 0; i < 5; ++i)
        seen << BM_GetSubfield(r, " 606a ");
    EXPECT_EQ(seen, QStringList({"A1", "A2", "B1", "", "A1"})) << "and then it starts again";
}

TEST_F(MarcFields, a_field_with_nothing_after_its_indicators_ends_the_iteration)
{
    // The first 606 holds only indicators, so iteration stops there without reaching "later".
    const MarcRec r = Record("C", {{"606", "0 ", {}, {}}, {"606", "0 ", {{'a', "later"}}, {}}});
    EXPECT_EQ(Str(BM_GetSubfield(r, "606a")), "");
    // The cursors are left at field 0, character 1, inside the first field.
    EXPECT_EQ(gintFieldCursor, 0);
    EXPECT_EQ(gintCharCursor, 1);
}

TEST_F(MarcFields, spec_forms_of_three_four_and_eight_characters)
{
    // Character 31 is the MARC subfield delimiter.
    const QChar d(31);
    const MarcRec cn = Record("C", {{"001", QString(), {}, "0000000042"},
                                    {"200", "1 ", {{'a', "A"}, {'b', "B"}}, {}},
                                    {"461", " 0", {{'1', QStringLiteral("0010000000007")}}, {}},
                                    {"462", " 0", {}, {}}});
    // The linking field 461 embeds 001 and a 200 with subfield a.
    demo::MarcRecordBuilder builder;
    // The second $1 embeds a whole field: tag 200, indicators "1 ", then subfield a.
    builder.addDataField("461", " 0", {{'1', QString("0010000000007")}, {'1', QString("2001 ") + d + "aSeries title"}});
    MarcRec linking = BM_ParseMarcBytes(text::ToCodePage(builder.build()));
    linking.MarcType = "C";
    MarcRec usLinking = linking;
    // Same bytes with type "U": the eight-character form then finds nothing.
    usLinking.MarcType = "U";

    struct Case {
        const MarcRec* record;
        QString specs;
        QString expected;
    } const cases[] = {
        {&cn, "200", "A B"},
        {&cn, "001", "00000042"},  // a control field loses two characters too
        {&cn, "999,200b", "B"},
        {&cn, " 200a , 200b", "A"},
        {&cn, "200 ,200b", "B"},  // a three-character item may not carry blanks
        {&linking, "4611200a", "Series title"},
        {&linking, "4611001a", "0000000007"},
        {&usLinking, "4611200a", ""},
        {&cn, "20", ""},
    };
    // The first item that yields a value wins, so "999,200b" falls through the missing 999 to "B".
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_GetFirstBySpecList(*c.record, c.specs)), Str(c.expected)) << Str(c.specs);
    // Drops the two indicators and joins subfield values with a blank.
    EXPECT_EQ(Str(BM_FieldToText(QString("1 ") + d + "aA" + d + "bB")), "A B");
}

TEST_F(MarcFields, spec_list_items_are_taken_as_they_stand_between_the_commas)
{
    const QChar d(31);
    const MarcRec cn = Record("C", {{"200", "1 ", {{'a', "A"}}, {}},
                                    {"210", "  ", {{'c', "C1"}}, {}},
                                    {"210", "  ", {{'c', "C2"}}, {}}});
    demo::MarcRecordBuilder builder;
    builder.addDataField("461", " 0", {{'1', QString("2001 ") + d + "aSeries title"}});
    MarcRec linking = BM_ParseMarcBytes(text::ToCodePage(builder.build()));
    linking.MarcType = "C";

    struct Case {
        const MarcRec* record;
        // first comes from BM_GetFirstBySpecList and all from BM_GetAllBySpecList, which joins
        // repeated fields' values with ", ".
        QString specs;
        QString first;
        QString all;
    } const cases[] = {
        {&cn, "999a,210c", "C1", "C1, C2"},
        {&cn, "999a, 210c", "C1", "C1, C2"},    // a four-character item's getter trims it
        {&cn, "999a,210c ", "C1", "C1, C2"},
        {&cn, " 210c", "C1", "C1, C2"},
        {&cn, "999a,200", "A", "A"},
        {&cn, "999a, 200", "", ""},             // " 200" is no three-character item
        {&cn, " 200", "", ""},                  // nor at the head of the list
        {&cn, "200 ", "", ""},
        {&linking, "999a,4611200a", "Series title", "Series title"},
        {&linking, "999a, 4611200a", "", ""},   // nor an eight-character one
        {&cn, "999a, ,210c", "C1", "C1, C2"},   // a blank item finds nothing and the list goes on
        {&cn, "999a,  ", "", ""},
        {&cn, "  ", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(BM_GetFirstBySpecList(*c.record, c.specs)), Str(c.first)) << Str(c.specs);
        EXPECT_EQ(Str(BM_GetAllBySpecList(*c.record, c.specs)), Str(c.all)) << Str(c.specs);
    }
}

TEST_F(MarcFields, catalogue_card_lines_follow_the_layout)
{
    // Four card items for the CN table and none for US.
    gintCardItemCount = {4, 0};
    gCardItem[0][0] = {"题名与责任", "200{a:e/f;g}"};
    gCardItem[0][1] = {"出版发行", "210ac,."};
    gCardItem[0][2] = {"主题", "606a "};
    // The cases show that braces give a separator before each listed subfield and drop unlisted
    // ones like 200z. "606a " gives a line per 606 that has an a, and a 606 with only x gives
    // none.
    gCardItem[0][3] = {"价格", "010{a(d}"};
    const MarcRec r = Record("C", {{"010", "  ", {{'a', "7-111"}, {'d', "CNY35"}}, {}},
                                   {"200", "1 ", {{'a', "A"}, {'e', "E"}, {'f', "F"}, {'g', "G"}, {'z', "not listed"}}, {}},
                                   {"210", "  ", {{'a', "Beijing"}, {'c', "Press"}, {'d', "2007"}}, {}},
                                   {"606", "0 ", {{'a', "S1"}}, {}},
                                   {"606", "0 ", {{'a', "S2"}}, {}},
                                   {"606", "0 ", {{'x', "unlisted only"}}, {}}});
    BM_BuildCard(r);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const CardLine& line : gCardLine)
        lines.emplace_back(Str(line.Name), Str(line.Text));
    // Lines follow the item order, not the field order: 010 comes first in the record but its
    // price line comes last.
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{{"题名与责任", "A:E/F;G"},
                                                                       {"出版发行", "Beijing,Press"},
                                                                       {"主题", "S1"},
                                                                       {"主题", "S2"},
                                                                       {"价格", "7-111(CNY35)"}}));

    MarcRec authority = r;
    authority.MarcType = "c";
    // A record of type "c" yields a single card line whose name and text are both empty.
    BM_BuildCard(authority);
    ASSERT_EQ(gCardLine.size(), 1u);
    EXPECT_TRUE(gCardLine[0].Name.isEmpty() && gCardLine[0].Text.isEmpty());
}

}  // namespace
