/*
 * Checks LIB_GetSysPara against a parameter table placed straight into gvarSysParams by load, with
 * client state reset after each test. The cases show that the code decides the form of the answer.
 * Codes 4, 39 and 40 give true only for the exact text "1". Codes 8, 9 and 6 read a leading
 * number, with 0 when there is none. Code 22 trims blanks, code 23 keeps the stored text, and code
 * 1 without a row gives an empty Variant.
 */
#include "core/config.h"
#include "core/sysparams.h"

#include "tests/support/fixtures.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

class SysParams : public ::testing::Test {
protected:
    void TearDown() override { testsupport::ResetClientState(); }

    static void load(const std::vector<std::vector<Variant>>& rows)
    {
        // Replaces the whole table, so each call leaves exactly the rows given, under the column
        // names the lookup reads.
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, rows);
    }
};

TEST_F(SysParams, each_number_comes_back_in_its_form)
{
    struct Case {
        const char* stored;  // nullptr: no row
        qint16 code;
        Variant expected;
    } const cases[] = {
        {"1", 4, true},
        {" 1", 4, false},
        {"true", 4, false},
        {"-1", 4, false},
        {"0", 4, false},
        {nullptr, 4, false},
        {"1", 39, true},
        {"1", 40, true},
        {"-3", 8, -3.0},
        {"", 8, 0.0},
        {"1.5abc", 9, 1.5},
        {"abc", 6, 0.0},
        {nullptr, 6, 0.0},
        {"  SCAN01  ", 22, "SCAN01"},
        {nullptr, 22, ""},
        {" 0", 23, " 0"},  // the text as stored
        {nullptr, 1, Variant()},
        {"示范大学图书馆", 1, "示范大学图书馆"},
    };
    for (const Case& c : cases) {
        // A case without a stored text still loads a row, under code 999, so the lookup searches a
        // loaded table that lacks the code rather than an unloaded one.
        if (c.stored)
            load({{QString::number(c.code), QString::fromUtf8(c.stored)}});
        else
            load({{"999", "x"}});
        EXPECT_EQ(LIB_GetSysPara(c.code), c.expected) << "code " << c.code << " stored " << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(SysParams, the_first_row_whose_code_reads_as_the_number_wins)
{
    // Both "08" and "8" read as 8, so the first row's -5 wins over 7. "x" has no digits and reads
    // as 0, which makes its text the answer for code 0.
    load({{"08", "-5"}, {"8", "7"}, {"x", "text without digits reads as code 0"}});
    EXPECT_EQ(LIB_GetSysPara(8), Variant(-5.0));
    EXPECT_EQ(LIB_GetSysPara(0), Variant("text without digits reads as code 0"));
}

TEST_F(SysParams, before_the_table_is_loaded_every_number_gives_the_empty_text)
{
    // Nothing is loaded here, which differs from a loaded table without the code: code 1 gives the
    // empty text instead of an empty Variant.
    for (qint16 code : {1, 4, 8, 22, 99})
        EXPECT_EQ(LIB_GetSysPara(code), Variant("")) << code;
}

}  // namespace
