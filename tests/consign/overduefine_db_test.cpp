/*
 * Runs the overdue fine the way the desk's return asks for it, through CalcOverdueFine, which
 * reads the rule, closed-day and open-time tables from client globals, the pinned server clock and
 * the copy's location. SetUp connects the client, pins the server clock at Monday 2024-03-11 17:05
 * and loads three rules, two locations' periods and open times, and rounding parameter 9. TearDown
 * empties every table again. Each test checks the fine, the per-location tables the call leaves
 * behind and the daily log lines it writes. Here an unreadable value is raised as a runtime error,
 * not returned.
 */
#include "circrules/calendar.h"
#include "consign/desk/overduefine.h"
#include "core/codetables.h"
#include "core/config.h"
#include "platform/db/procedures/serverclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::MakeResult;
using testsupport::Str;

namespace {

// A rule row of gvarCircRule with the columns the fine reads filled.
std::vector<Variant> ruleRow(const char* ruleNo, const char* unit, double grace, double firstUnits, double firstPrice,
                             double otherPrice)
{
    // All 37 columns start as empty text; only the rule number (0 and 1), the unit (2), the grace
    // (20) and the two periods' count and prices (21 to 23) are filled.
    std::vector<Variant> row(37, Variant(QString()));
    row[0] = ruleNo;
    row[1] = ruleNo;
    row[2] = unit;
    row[20] = grace;
    row[21] = firstUnits;
    row[22] = firstPrice;
    row[23] = otherPrice;
    return row;
}

SelectResult ruleTable(const std::vector<std::vector<Variant>>& rows)
{
    // The names c0 to c36 carry nothing the tests depend on; only their count has to match the 37
    // columns of ruleRow.
    QStringList names;
    for (int c = 0; c < 37; ++c)
        names << QStringLiteral("c%1").arg(c);
    return MakeResult(names, rows);
}

// The fine as the return at the desk asks for it: the loaded tables, the
// server's clock and the daily log.
class OverdueFineAtTheDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.connectClient();
        // Monday 2024-03-11 17:05 is the today and now that every test below counts to, whatever
        // the machine's clock says.
        db::ServerClock::Pin(QDateTime(QDate(2024, 3, 11), QTime(17, 5, 0)));
        // Rule 01 counts days with 2 days' grace, the first 7 at 0.10 and later ones at 0.20. Rule
        // 05 counts the same way by hours, with 1 hour's grace. Rule 09 counts days with no grace
        // and 0.35 throughout.
        gvarCircRule = ruleTable({ruleRow("01", "D", 2, 7, 0.1, 0.2), ruleRow("05", "H", 1, 7, 0.1, 0.2),
                                  ruleRow("09", "D", 0, 7, 0.35, 0.35)});
        // Location A is closed 02-28 to 03-02 plus one extra day, and B from 02-01 to 03-10.
        // Locations C and Z have no period.
        gvarCloseDay = MakeResult({"close_bgn_day", "close_end_day", "ext_days", "location"},
                                  {{"2024-02-28", "2024-03-02", Variant(1.0), "A"}, {"2024-02-01", "2024-03-10", Variant(0.0), "B"}});
        gvarOpenTime = MakeResult({"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"},
                                  {{"00:00", "00:00", "00:00", "MON", "B"}, {"08:00", "14:00", "00:00", "MON", "A"}});
        setRounding("0");
    }
    void TearDown() override
    {
        // This also clears the per-location tables that CalcOverdueFine itself fills, so none of
        // them leaks into the next test.
        for (SelectResult* table : {&gvarCircRule, &gvarCloseDay, &gvarOpenTime, &gvarLocaCloseDay, &gvarLocaOpenTime,
                                    &gvarSysParams})
            *table = SelectResult();
        testsupport::ResetClientState();
    }
    static void setRounding(const char* mode)
    {
        gvarSysParams = MakeResult({"sys_para_code", "sys_para_value"}, {{"1", "Library"}, {"9", mode}});
    }
    QStringList logged() const
    {
        QStringList texts;
        // Keeps only the text after the first ';' of each log line.
        for (const QString& line : folder.logLines())
            texts << line.section(u';', 1);
        return texts;
    }

    testsupport::TestClientFolder folder{QString()};
    testsupport::TestDatabase database;
};

TEST_F(OverdueFineAtTheDesk, a_day_rule_reads_the_server_date_and_the_copy_s_location)
{
    // Location A closes to 2024-03-02 plus a day: counted from Monday 03-04.
    const OverdueFine fine = CalcOverdueFine(QStringLiteral("2024-03-01"), QStringLiteral("01"), QStringLiteral("A"));
    ASSERT_FALSE(fine.failed()) << Str(fine.errorDescription);
    EXPECT_EQ(Str(fine.dueDate), "2024-03-04");
    EXPECT_EQ(fine.overdueUnits, 7);
    EXPECT_EQ(fine.fineFen, 70);
    EXPECT_EQ(Str(fine.unitCode), "D");
    EXPECT_EQ(Str(fine.fineText), "7首期天 * 0.10");
    EXPECT_FALSE(fine.ruleMissing);

    // Row index 2 addresses the only row of each result, as RowCount of 1 shows. The call keeps
    // location A's single period and open time for the desk.
    ASSERT_EQ(gvarLocaCloseDay.RowCount(), 1) << "the copy's location's periods are left for the desk";
    EXPECT_EQ(Str(gvarLocaCloseDay(2, 3).toText()), "A");
    ASSERT_EQ(gvarLocaOpenTime.RowCount(), 1);
    EXPECT_EQ(Str(gvarLocaOpenTime(2, 4).toText()), "A");
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(OverdueFineAtTheDesk, an_hour_rule_reads_the_server_time)
{
    // Due 14:30 plus the 1 hour grace reports 15:30. Whole clock hours from 15:00 to the pinned
    // 17:05 are 2, at 0.10 each: 20 fen.
    const OverdueFine fine = CalcOverdueFine(QStringLiteral("2024-03-1114:30:00"), QStringLiteral("05"), QStringLiteral("A"));
    EXPECT_EQ(Str(fine.dueDate), "2024-03-1115:30:00");
    EXPECT_EQ(fine.overdueUnits, 2);
    EXPECT_EQ(fine.fineFen, 20);
    EXPECT_EQ(Str(fine.unitCode), "H");
    EXPECT_TRUE(gvarLocaCloseDay.IsEmpty()) << "an hour loan leaves the calendars alone";
}

TEST_F(OverdueFineAtTheDesk, parameter_9_rounds_the_fine)
{
    struct Case {
        const char* mode;
        qint64 fen;
    } const cases[] = {{"1", 30}, {"2", 40}, {"0", 35}, {"", 35}};
    // Mode 1 cuts 35 fen to 30, mode 2 rounds it to 40, and "0" or an empty value keep 35. The
    // text keeps the rule's price each time.
    for (const Case& c : cases) {
        setRounding(c.mode);
        // Rule 09: no grace, 0.35 a day; Monday 03-11 is one day after 03-10.
        const OverdueFine fine = CalcOverdueFine(QStringLiteral("2024-03-10"), QStringLiteral("09"), QStringLiteral("C"));
        EXPECT_EQ(fine.fineFen, c.fen) << "mode '" << c.mode << "'";
        EXPECT_EQ(Str(fine.fineText), "1首期天 * 0.35") << "mode '" << c.mode << "'";
    }
}

TEST_F(OverdueFineAtTheDesk, a_missing_rule_fines_by_the_first_rule_and_logs_which)
{
    // Rule 77 is not in gvarCircRule, so the fine falls back to the table's first row. It writes
    // one log line naming both rule numbers and the due date.
    const OverdueFine fine = CalcOverdueFine(QStringLiteral("2024-03-05"), QStringLiteral("77"), QStringLiteral("C"));
    EXPECT_TRUE(fine.ruleMissing);
    // Rule 01: grace 2, 6 days overdue at 0.10.
    EXPECT_EQ(Str(fine.dueDate), "2024-03-05");
    EXPECT_EQ(fine.overdueUnits, 6);
    EXPECT_EQ(Str(fine.fineText), "6首期天 * 0.10");
    EXPECT_EQ(logged(), QStringList({"借阅规则[77]不在流通规则表中, 应还日期[2024-03-05]的超期罚款按第一条规则[01]计算。"}));
}

TEST_F(OverdueFineAtTheDesk, a_location_that_never_opens_is_logged_and_flagged)
{
    std::vector<std::vector<Variant>> allShut;
    // Z has no period, but it is shut on every weekday, so no open day is found. The due date
    // stays 03-01, and 03-01 to 03-11 counts 10 days.
    for (const char* week : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})
        allShut.push_back({"00:00", "00:00", "00:00", week, "Z"});
    gvarOpenTime = MakeResult({"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"}, allShut);

    const OverdueFine fine = CalcOverdueFine(QStringLiteral("2024-03-01"), QStringLiteral("01"), QStringLiteral("Z"));
    EXPECT_TRUE(fine.closedDaysLimitReached);
    EXPECT_EQ(Str(fine.dueDate), "2024-03-01");
    EXPECT_EQ(fine.overdueUnits, 10);
    EXPECT_EQ(logged(), QStringList({"馆藏地[Z]的闭馆日与开馆时间里找不到开馆日, 应还日期[2024-03-01]未顺延。"}));
}

TEST_F(OverdueFineAtTheDesk, a_value_that_cannot_be_read_raises_the_runtime_error_for_the_return_to_report)
{
    struct Case {
        const char* what;
        const char* due;
        const char* ruleNo;
        int error;
    } const cases[] = {
        {"a day loan's impossible due date", "2024-02-30", "01", vbErr::TypeMismatch},
        {"an hour loan's impossible due time", "2024-03-1199:00:00", "05", vbErr::TypeMismatch},
    };
    for (const Case& c : cases) {
        // CalcOverdueFine raises the error instead of returning a failed result; RaisedErrorNumber
        // catches it and gives its number.
        const auto raised = testsupport::RaisedErrorNumber(
            [&] { (void)CalcOverdueFine(QString::fromUtf8(c.due), QString::fromUtf8(c.ruleNo), QStringLiteral("C")); });
        EXPECT_EQ(raised, c.error) << c.what;
    }

    // With no rule at all there is no first row to fall back on. The call raises
    // SubscriptOutOfRange and still writes one log line.
    gvarCircRule = ruleTable({});
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { (void)CalcOverdueFine("2024-03-01", "01", "C"); }),
              vbErr::SubscriptOutOfRange);
    EXPECT_EQ(logged().size(), 1) << "an empty rule table is logged";
}

}  // namespace
