#include "circrules/circrules.h"
#include "core/codetables.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

using testsupport::MakeResult;

namespace {

TEST(MatchRulePattern, follows_the_pattern_language_to_the_letter)
{
    struct Case {
        const char* code;
        const char* pattern;
        bool matches;
    } const cases[] = {
        {"X1", "*", true},
        {"", " * ", true},           // a star with blanks matches the empty code too
        {"anything", " * ", true},
        {"B7", "*B", true},          // an empty prefix matches every non-empty code
        {"", "*B", false},
        {"A7", "A*", true},
        {"", "A*", false},
        {"a7", "A*", false},         // case-sensitive
        {"A7", "A*,B", true},        // by prefix
        {"B", "A*,B", true},         // as a member
        {"A*", "A*,B", true},        // the first member compared literally
        {"C", "A*,B", false},
        {"02", "01,02", true},
        {" 02", "01,02", false},
        {"2", "01,02", false},
        {"02", "01, 02", false},     // members are not trimmed
        {" 02", "01, 02", true},
        {"", "01,,02", true},        // two adjacent commas hold the empty member
        {"", ",01", true},           // so does a leading comma
        {"", "01,02,", false},       // a trailing comma adds none
        {"02", "01,02,", true},
        {"", "", false},             // an empty pattern has no members
        {"X", "", false},
        {"\t*", "\t*", true},        // a tab is no blank: the star is a prefix "\t"
        {"x", "\t*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchRulePattern(QString::fromUtf8(c.code), QString::fromUtf8(c.pattern)), c.matches)
            << "code \"" << c.code << "\" pattern \"" << c.pattern << "\"";
    }
}

class FindCircRule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sorted by rule number, as the login loads it; rule 03 not in use.
        gvarCircRule = MakeResult({"rule_no", "rule_name", "rule_flag"},
                                  {{"01", "普通", "1"}, {"02", "教师", "1"}, {"03", "停用", "0"}, {"COPY000001", "复本", "1"}});
        // Highest composition number first, as the login loads it.
        gvarRuleComp = MakeResult({"no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c", "r_dep_id"},
                                  {{Variant(40.0), "03", "STOP", "*", "*", ""},
                                   {Variant(30.0), "99", "GONE", "*", "*", ""},
                                   {Variant(20.0), "02", "L1,L2", "B*", "T", ""},
                                   {Variant(10.0), "01", "*", "*", "*", ""}});
    }
    void TearDown() override
    {
        gvarCircRule = SelectResult();
        gvarRuleComp = SelectResult();
    }
};

TEST_F(FindCircRule, the_highest_matching_composition_names_the_rule_and_its_position_is_returned)
{
    struct Case {
        const char* location;
        const char* circType;
        const char* readerType;
        qint16 index;
    } const cases[] = {
        {"L1", "BK", "T", 1},     // row 20 beats the catch-all row 10
        {"L2", "B", "T", 1},
        {"L2", "BK", "S", 0},     // reader type differs: only the catch-all applies
        {"L3", "BK", "T", 0},
        {" L1", "BK", "T", 0},    // codes are not trimmed
        {"STOP", "X", "Y", 2},    // a rule not in use is still found
        {"GONE", "X", "Y", -1},   // the composition names a rule the table lacks
        {"", "", "", 0},          // "*" matches the empty code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCircRuleIndex(QString::fromUtf8(c.location), QString::fromUtf8(c.circType), QString::fromUtf8(c.readerType)),
                  c.index)
            << c.location << "/" << c.circType << "/" << c.readerType;
    }
}

TEST_F(FindCircRule, a_catch_all_with_the_highest_number_shadows_every_other_row)
{
    gvarRuleComp = MakeResult({"no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c", "r_dep_id"},
                              {{Variant(50.0), "COPY000001", " * ", "*", "*", ""}, {Variant(20.0), "02", "L1", "BK", "T", ""}});
    EXPECT_EQ(FindCircRuleIndex(QStringLiteral("L1"), QStringLiteral("BK"), QStringLiteral("T")), 3);
}

TEST_F(FindCircRule, without_compositions_or_loaded_tables_no_rule_applies)
{
    gvarRuleComp = MakeResult({"no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c", "r_dep_id"}, {});
    EXPECT_EQ(FindCircRuleIndex(QStringLiteral("L1"), QStringLiteral("BK"), QStringLiteral("T")), -1);
    gvarRuleComp = SelectResult();
    EXPECT_EQ(FindCircRuleIndex(QStringLiteral("L1"), QStringLiteral("BK"), QStringLiteral("T")), -1);
    SetUp();
    gvarCircRule = SelectResult();
    EXPECT_EQ(FindCircRuleIndex(QStringLiteral("L1"), QStringLiteral("BK"), QStringLiteral("T")), -1);
}

class LocationScope : public ::testing::Test {
protected:
    void SetUp() override
    {
        gvarLocationList = MakeResult(
            {"location", "location_name", "location_property", "short_loca_name", "lend_location", "ret_location",
             "fine_location", "group_id"},
            {{"A", "总馆", "1", "总", "A,B,C", "A, B", "", "G"},
             {"B", "分馆", "2", "分", ",", "A,", "B", "G"},
             {"C", "书库", "1", "库", "B", "C", "A", "G"}});
    }
    void TearDown() override { gvarLocationList = SelectResult(); }
};

TEST_F(LocationScope, each_mode_reads_its_own_list_with_every_comma_cutting)
{
    struct Case {
        const char* location;
        const char* other;
        qint16 mode;
        const char* answer;
    } const cases[] = {
        {"A", "B", kScopeLend, ""},                 // in the middle of the list
        {"A", "D", kScopeLend, "A,B,C"},            // the list itself names who may
        {"A", "A", kScopeReturn, ""},
        {"A", "B", kScopeReturn, "A, B"},           // a blank after the comma
        {"A", " B", kScopeReturn, ""},
        {"A", "A", kScopeFine, "未设置"},            // an empty list
        {"B", "", kScopeLend, ""},                  // a lone comma: two empty members
        {"B", "A", kScopeLend, ","},
        {"B", "", kScopeReturn, ""},                // a trailing comma holds the empty member
        {"C", "C", kScopeLend, "B"},                // the same location only when it lists itself
        {"C", "C", kScopeReturn, ""},
        {"A", "X", 3, ""},                          // an unknown mode
        {"A", "X", -1, ""},
        {"Z", "Z", kScopeLend, "书刊或机器所在地不属于流通部门,请检查参数设置"},
        {"a", "A", kScopeLend, "书刊或机器所在地不属于流通部门,请检查参数设置"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckLocationScope(QString::fromUtf8(c.location), QString::fromUtf8(c.other), c.mode).toStdString(), c.answer)
            << c.location << " / \"" << c.other << "\" / " << c.mode;
    }
}

TEST_F(LocationScope, a_list_never_loaded_answers_False)
{
    gvarLocationList = SelectResult();
    EXPECT_EQ(CheckLocationScope(QStringLiteral("A"), QStringLiteral("B"), kScopeLend), QStringLiteral("False"));
}

}  // namespace
