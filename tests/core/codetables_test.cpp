/*
 * Tests that the base code tables load from a generated demo library into global result sets, that
 * the desk list follows system parameter 47 and the worker's locations, and that code lookups and
 * fixed state texts give the expected names. The CodeTables fixture builds a fresh schema and demo
 * library for each test, connects the client and sets parameter 47 before any load, then clears
 * every global it touched in TearDown. The CodeLookUps tests need no database: they fill the
 * globals by hand and reset client state afterwards.
 */
#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"

#include "db/demolibrary.h"
#include "db/schema.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

demo::DemoOptions SmallLibrary()
{
    // A small demo with one workstation and a fixed today, so nothing generated depends on the
    // clock.
    demo::DemoOptions options;
    options.size = {60, 80, 160, 10};
    options.workstations = {QStringLiteral("TESTBOX")};
    options.today = QDate(2026, 12, 1);
    return options;
}

// The tables in loading order, with the columns each select gives.
const std::vector<std::pair<SelectResult*, int>> kTables = {
    {&gvarCircRule, 37}, {&gvarRuleComp, 6},     {&gvarStatType, 2},     {&gvarLocation, 4},      {&gvarCircType, 3},
    {&gvarCircTypeSort, 3}, {&gvarClassifica, 3}, {&gvarClsGroup, 2},   {&gvarStatTemplate, 3},  {&gvarDocType, 3},
    {&gvarCarrier, 2},   {&gvarGetMode, 2},      {&gvarLanguage, 2},     {&gvarCountry, 2},       {&gvarRedrType, 15},
    {&gvarLendGrd, 2},   {&gvarVoltCode, 4},     {&gvarWorker, 2},       {&gvarCloseDay, 4},      {&gvarOpenTime, 5},
    {&gvarDepartment, 2}, {&gvarLocaGroup, 2},   {&gvarGroupRuleComp, 4}, {&gvarLimitType, 2},
    {&gvarCreditRules, 5},
};

class CodeTables : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        auto session = database.connect();
        database.createSchema(*session);
        demo::GenerateDemoLibrary(*session, SmallLibrary());
        database.connectClient();
        // Parameter 47 at "0" lets a worker see every desk of the list; the desk-list test
        // switches it to "1" to narrow the list to the worker's own locations.
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"47", "0"}});
    }
    void TearDown() override
    {
        // The tables are process-wide globals, so each must be emptied or the next test would
        // start with this one's rows.
        for (const auto& [table, columns] : kTables)
            *table = SelectResult();
        gvarLocationList = SelectResult();
        WindowTest::TearDown();
    }

    QStringList locationListCodes()
    {
        QStringList codes;
        // Rows are addressed from 2 through RowCount() + 1, and column 0 holds the location code.
        for (qsizetype row = 2; row <= gvarLocationList.RowCount() + 1; ++row)
            codes.append(gvarLocationList(row, 0).toText());
        return codes;
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
};

TEST_F(CodeTables, all_25_load_from_the_library_with_their_columns)
{
    ASSERT_EQ(LoadBaseCodeTables(), 0) << Str(LastError.gstrErrDesc);
    // Failures name the table by its 1-based place in kTables, which is the loading order.
    for (size_t i = 0; i < kTables.size(); ++i) {
        const auto& [table, columns] = kTables[i];
        EXPECT_EQ(table->FieldCount(), columns) << "table " << i + 1;
        EXPECT_GT(table->RowCount(), 0) << "table " << i + 1;
    }
    // Rule compositions are held with the highest number first.
    EXPECT_GT((*kTables[1].first)(2, 0).toDouble(), (*kTables[1].first)(3, 0).toDouble());
    EXPECT_EQ(Str(GetLocationName("B01")), Str("东校区借书处"));
    EXPECT_EQ(Str(GetWorkerName("0001")), Str("王丽"));
    // The demo's rule for points against fines: 100 points a jiao, in use.
    bool found = false;
    for (qsizetype row = 2; row <= gvarCreditRules.RowCount() + 1; ++row) {
        // Only the demo's rule 900002 is checked: column 3 holds -100 and column 4 holds "1", its
        // in-use flag.
        if (gvarCreditRules(row, 0).toText() != "900002")
            continue;
        found = true;
        EXPECT_EQ(gvarCreditRules(row, 3).toDouble(), -100);
        EXPECT_EQ(Str(gvarCreditRules(row, 4).toText()), "1");
    }
    EXPECT_TRUE(found);
}

// stat_template is 9th and reader_type 15th in loading order, so tables 10 to 14 (document types
// through countries) still load while tables 16 onward stay empty; the single queued Ok answers
// the report of the reader_type failure, which carries CM012.
TEST_F(CodeTables, a_missing_table_stops_the_load_at_its_place_but_the_statistics_templates_do_not)
{
    auto session = database.connect();
    session->Execute("DROP TABLE stat_template");
    session->Execute("DROP TABLE reader_type");
    messages.queueAnswer(ui::MessageAnswer::Ok);  // the select failure of reader_type, reported
    EXPECT_EQ(LoadBaseCodeTables(), -1);
    EXPECT_TRUE(gvarStatTemplate.IsEmpty()) << "its failure was passed over";
    EXPECT_GT(gvarDocType.RowCount(), 0) << "the load went on after the templates";
    EXPECT_GT(gvarCountry.RowCount(), 0);
    EXPECT_TRUE(gvarRedrType.IsEmpty());
    EXPECT_TRUE(gvarLendGrd.IsEmpty()) << "nothing after the failed table";
    EXPECT_TRUE(gvarLimitType.IsEmpty());
    EXPECT_TRUE(messages.messages().back().text.contains("CM012"));
}

// Rows added with a use flag of '0' are never loaded, so their lookups fall back to returning the
// code unchanged.
TEST_F(CodeTables, only_codes_in_use_are_loaded_so_others_show_as_their_code)
{
    auto session = database.connect();
    session->Execute("INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('ZZ', 'retired', '0')");
    session->Execute("INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('99', 'closed', '0')");
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    EXPECT_EQ(Str(GetCircTypeName("ZZ")), "ZZ");
    EXPECT_EQ(Str(GetDeptName("99")), "99");
}

// Traced: worker 0002 with parameter 47 at "0" gets A01, A03, B01 and C01 in 8 columns; at "1"
// only B01, his own; worker 0003 owns none and gets an empty list; an argument of -1 gives all 5
// locations.
TEST_F(CodeTables, the_desk_list_follows_parameter_47_and_the_workers_locations)
{
    gstrWorkerNo = "0002";
    ASSERT_EQ(LoadLocationList(3), 0);
    EXPECT_EQ(locationListCodes(), QStringList({"A01", "A03", "B01", "C01"}));
    EXPECT_EQ(gvarLocationList.FieldCount(), 8);

    gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"47", "1"}});
    ASSERT_EQ(LoadLocationList(3), 0);
    EXPECT_EQ(locationListCodes(), QStringList({"B01"}));

    gstrWorkerNo = "0003";  // no locations of his own
    ASSERT_EQ(LoadLocationList(3), 0);
    EXPECT_TRUE(locationListCodes().isEmpty());

    ASSERT_EQ(LoadLocationList(-1), 0);
    EXPECT_EQ(locationListCodes().size(), 5) << "every location";
}

// The reload after the drop fails with -1 and shows no message, yet the four codes of the earlier
// load remain and LastError still records a select failure.
TEST_F(CodeTables, a_failed_location_list_is_silent_and_keeps_the_list)
{
    ASSERT_EQ(LoadLocationList(3), 0);
    database.connect()->Execute("DROP TABLE location_sort");
    EXPECT_EQ(LoadLocationList(3), -1);
    EXPECT_EQ(locationListCodes().size(), 4);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT) << "the record stays filled";
}

class CodeLookUps : public ::testing::Test {
protected:
    void TearDown() override
    {
        gvarLocation = gvarLanguage = gvarCountry = SelectResult();
        testsupport::ResetClientState();
    }
};

TEST_F(CodeLookUps, names_by_exact_code_or_the_code_itself)
{
    // The duplicate A01 row shows that the first matching row wins. Locations match only by exact
    // case, while "chi" and "cn" still find their names.
    gvarLocation = testsupport::MakeResult({"location", "location_name"}, {{"A01", "Main desk"}, {"A01", "second row never seen"}});
    gvarLanguage = testsupport::MakeResult({"lang_code", "lang_name"}, {{"CHI", "Chinese"}});
    gvarCountry = testsupport::MakeResult({"country_code", "country_name"}, {{"CN", "China"}});
    struct Case {
        QString (*lookUp)(const QString&);
        QString code, expected;
    } const cases[] = {
        {GetLocationName, "A01", "Main desk"},
        {GetLocationName, "a01", "a01"},
        {GetLocationName, "Z99", "Z99"},
        {GetLanguageName, "chi", "Chinese"},
        {GetLanguageName, "eng", "eng"},
        {GetCountryName, "cn", "China"},
        {GetDeptName, "01", "01"},  // never loaded
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.lookUp(c.code)), Str(c.expected)) << Str(c.code);
}

// Unknown circulation states come back as the code itself, while unknown book, bibliographic, MARC
// and dealing codes come back empty. IsHoldingStateCode gives -1 for a held state and 0 otherwise,
// and a lower-case letter or a trailing space fails both state checks.
TEST_F(CodeLookUps, fixed_texts)
{
    struct Case {
        QString (*text)(const QString&);
        QString code, expected;
    } const cases[] = {
        {GetCircStateText, "3", "委托借出"},  {GetCircStateText, "4", "馆际借出"}, {GetCircStateText, "9", "9"},
        {GetCircStateShortText, "2", "预约回馆"}, {GetCircStateShortText, "4", "4"},
        {GetBookStateText, "41", "可借"},     {GetBookStateText, "3C", "停借"},   {GetBookStateText, "3c", ""},
        {GetBibStateText, "3", "已编"},        {GetBibStateText, "5", ""},
        {GetMarcTypeText, "N", "CN"},          {GetMarcTypeText, "C", "CN"},      {GetMarcTypeText, "n", ""},
        {GetMarcTypeText, "u", "US规范"},      {GetBookDealText, "05", "书刊交换"}, {GetBookDealText, "5", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.text(c.code)), Str(c.expected)) << Str(c.code);
    for (const char* held : {"33", "41", "42", "3C", "43", "44", "45", "46"})
        EXPECT_EQ(IsHoldingStateCode(held), -1) << held;
    for (const char* other : {"34", "38", "3c", "", "41 "})
        EXPECT_EQ(IsHoldingStateCode(other), 0) << other;
    // About to arrive: accepted, not yet catalogued out to the shelf; the
    // cataloguing states and every held or lower-case code stay out.
    for (const char* arriving : {"11", "12", "13", "14", "17"})
        EXPECT_TRUE(IsArrivingStateCode(arriving)) << arriving;
    for (const char* other : {"15", "16", "41", "3a", "3A", "", "11 ", "1"})
        EXPECT_FALSE(IsArrivingStateCode(other)) << other;
    // Lower-case "3a" is neither a known book state nor a held state.
    EXPECT_EQ(Str(GetBookStateText("3a")), "");
    EXPECT_EQ(IsHoldingStateCode("3a"), 0);
}

}  // namespace
