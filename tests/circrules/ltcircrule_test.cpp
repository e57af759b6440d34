/*
 * Tests the LT_circ_rule server procedure, which saves one circulation rule into circ_rule from 34
 * positional arguments. Each test builds the call text with RuleArguments and Call and runs it
 * through LIB_DB_CallProc against a fresh schema with the server clock pinned. It then reads every
 * column back with kAllColumns. The tests cover insert then update, how arguments are converted or
 * refused, the argument count, the procedure leaving commit and rollback to the caller, and a race
 * that RacingSession stages between the procedure's update and insert.
 */
#include "core/lasterror.h"
#include "core/libdb.h"

#include "db/schema.h"
#include "platform/db/dberror.h"
#include "platform/db/procedures/blockparser.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::Str;

// The 34 arguments of a rule the worker 0001 saves, as the editor writes them.
QStringList RuleArguments(const QString& code)
{
    // Tests replace items by index, so the order must match the procedure's parameters. Index 0 is
    // the rule code, 1 rule_name, 12 preg_keep_days, 22 fst_fine_price and 33 the saving worker.
    // Only the code is quoted here, so callers pass it bare.
    return {LIB_SqlQuote(code), "'普通借阅'", "'D'", "30", "10", "20", "'1'", "'1'", "2", "3", "30", "15", "7", "1", "3",
            "7", "3", "3", "10", "20", "0", "30", "0.1", "0.25", "5", "2", "'TZ001'", "'TZ002'", "'TZ003'", "'YY001'",
            "0", "'0'", "'1'", "'0001'"};
}

QString Call(const QStringList& arguments)
{
    // Yields "LT_circ_rule a,b,…", the form LIB_DB_CallProc accepts; the race test rewrites this
    // text into a Begin … end; block.
    return QStringLiteral("LT_circ_rule ") + arguments.join(u',');
}

// Tests read columns by position. Indexes 0–32 follow the arguments, 33 and 34 are reg_day and
// upt_day, 35 is resp_wkr and 36 is rele_keep_days, so reordering this list breaks every index
// below.
const char kAllColumns[] =
    "SELECT rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, "
    "max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, "
    "use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, "
    "fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, thd_notice_no, "
    "preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr, rele_keep_days "
    "FROM circ_rule ORDER BY rule_no";

class CircRuleProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.createSchema();
        database.connectClient();
        // With the clock pinned, reg_day and upt_day of an insert are both 2026-12-01.
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    }
    // Runs after each test so client state left by connectClient or LastError does not leak into
    // the next test.
    void TearDown() override { testsupport::ResetClientState(); }

    // Rows come back ordered by rule_no, so row 0 is the only or lowest code.
    db::Rowset rules() { return database.connect()->Query(QString::fromLatin1(kAllColumns)); }

    testsupport::TestDatabase database;
};

TEST_F(CircRuleProcedure, a_new_code_is_inserted_and_a_second_call_updates_it_keeping_its_registration)
{
    ASSERT_EQ(LIB_DB_CallProc(Call(RuleArguments("0000000012")), 0), 0) << Str(LastError.gstrErrDesc);
    db::Rowset rows = rules();
    ASSERT_EQ(rows.rowCount, 1);
    // Besides the 34 arguments, the row gains both dates from the pinned clock and rele_keep_days
    // 7, equal here to preg_keep_days.
    const std::vector<Variant> inserted = {
        "0000000012", "普通借阅", "D", 30, 10, 20, "1", "1", 2, 3, 30, 15, 7, 1, 3, 7, 3, 3, 10, 20, 0, 30,
        0.1, 0.25, 5, 2, "TZ001", "TZ002", "TZ003", "YY001", 0, "0", "1", "2026-12-01", "2026-12-01", "0001", 7};
    for (int c = 0; c < 37; ++c)
        EXPECT_EQ(rows.value(0, c), inserted[static_cast<size_t>(c)]) << "column " << c;

    // Moving the clock two days lets the test tell upt_day, which must change, from reg_day, which
    // must not.
    db::ServerClock::Pin(QDateTime(QDate(2026, 12, 3), QTime(8, 0, 0)));
    QStringList changed = RuleArguments("0000000012");
    changed[1] = "'教师借阅'";
    changed[2] = "'H'";
    changed[12] = "14";     // preg_keep_days
    // Argument 22 is fst_fine_price; this value still fits, while 100000 is refused in the
    // conversion cases.
    changed[22] = "12345.67";
    changed[26] = "''";     // an emptied notice number is NULL
    changed[33] = "'0002'";
    ASSERT_EQ(LIB_DB_CallProc(Call(changed), 0), 0) << Str(LastError.gstrErrDesc);
    rows = rules();
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 1), Variant("教师借阅"));
    EXPECT_EQ(rows.value(0, 2), Variant("H"));
    EXPECT_EQ(rows.value(0, 12), Variant(14));
    EXPECT_DOUBLE_EQ(rows.value(0, 22).toDouble(), 12345.67);
    EXPECT_TRUE(rows.value(0, 26).isNull());
    EXPECT_EQ(rows.value(0, 33), Variant("2026-12-01")) << "registered once";
    EXPECT_EQ(rows.value(0, 34), Variant("2026-12-03"));
    EXPECT_EQ(rows.value(0, 35), Variant("0002"));
    EXPECT_EQ(rows.value(0, 36), Variant(7)) << "a consignment's keep days are set when the rule is made";
}

TEST_F(CircRuleProcedure, a_row_holding_only_its_code_is_filled_and_registered_as_a_new_rule)
{
    // What the editor inserts to hold a new code before the call.
    database.run({"INSERT INTO circ_rule (rule_no) VALUES ('0000000012')"});
    // The update finds the placeholder row, yet reg_day and rele_keep_days are still filled as for
    // an insert.
    ASSERT_EQ(LIB_DB_CallProc(Call(RuleArguments("0000000012")), 0), 0) << Str(LastError.gstrErrDesc);
    const db::Rowset rows = rules();
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_EQ(rows.value(0, 1), Variant("普通借阅"));
    EXPECT_EQ(rows.value(0, 33), Variant("2026-12-01"));
    EXPECT_EQ(rows.value(0, 34), Variant("2026-12-01"));
    EXPECT_EQ(rows.value(0, 36), Variant(7));
}

TEST_F(CircRuleProcedure, runs_inside_the_callers_transaction_and_never_commits)
{
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    ASSERT_EQ(LIB_DB_CallProc(Call(RuleArguments("0000000012")), 0), 0) << Str(LastError.gstrErrDesc);
    // The row is gone after rollback, so the procedure did not commit on its own.
    ASSERT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_EQ(rules().rowCount, 0);
}

TEST_F(CircRuleProcedure, arguments_are_converted_as_the_server_converts_them_or_refused)
{
    struct Case {
        int argument;  // 0-based
        const char* value;
        int ora;         // 0 when accepted
        Variant stored;  // the column's value when accepted
    };
    // 51 characters, enough to be refused as too large for rule_name.
    const QString longName = LIB_SqlQuote(QString(51, u'借'));
    // Rounding follows the column scale. For example, 4.5 for norm_term stores 5, 2.675 stores
    // 2.68, and 999.995 for argument 23 rounds up past the column's precision and is refused. An
    // empty string acts as NULL, which is why an empty code is refused as a null key.
    const Case cases[] = {
        {3, "'45'", 0, 45},                   // a number in quotes is a number
        {3, "' 45 '", 0, 45},
        {3, "'4.5e1'", 0, 45},
        {3, "4.5", 0, 5},                     // rounded to the column's scale
        {22, "2.675", 0, 2.68},
        {22, "'1.234'", 0, 1.23},
        {3, "''", 0, Variant::Null()},
        {3, "NULL", 0, Variant::Null()},
        {0, "12", 0, "12"},                   // a number for a text column is its text
        {3, "'abc'", db::ora::InvalidNumber, {}},
        {3, "'12abc'", db::ora::InvalidNumber, {}},
        {3, "'&H10'", db::ora::InvalidNumber, {}},
        {3, "'1,5'", db::ora::InvalidNumber, {}},
        {3, "1000000", db::ora::ValueLargerThanPrecision, {}},
        {22, "100000", db::ora::ValueLargerThanPrecision, {}},
        {23, "999.995", db::ora::ValueLargerThanPrecision, {}},
        {8, "1e400", db::ora::ValueLargerThanPrecision, {}},
        {0, "'COPYABCDEFGHIJ'", db::ora::ValueTooLarge, {}},
        {0, "''", db::ora::CannotInsertNull, {}},
        {2, "'HD'", db::ora::ValueTooLarge, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("argument ") + std::to_string(c.argument + 1) + " = " + c.value);
        // Each case starts from an empty table, so a refused case's zero-row check proves nothing
        // was left behind.
        database.run({"DELETE FROM circ_rule"});
        QStringList arguments = RuleArguments("0000000012");
        arguments[c.argument] = QString::fromUtf8(c.value);
        const qint16 result = LIB_DB_CallProc(Call(arguments), 0);
        if (c.ora != 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(LastError.glngOraErr, c.ora) << Str(LastError.gstrErrDesc);
            EXPECT_EQ(rules().rowCount, 0) << "nothing of a refused call stays";
            continue;
        }
        ASSERT_EQ(result, 0) << Str(LastError.gstrErrDesc);
        const db::Rowset rows = rules();
        ASSERT_EQ(rows.rowCount, 1);
        // The procedure's arguments are the table's first 33 columns and resp_wkr.
        const int column = c.argument == 33 ? 35 : c.argument;
        // Numbers are compared as doubles because values such as 2.68 need not come back in the
        // exact form written here.
        if (c.stored.isNumber())
            EXPECT_DOUBLE_EQ(rows.value(0, column).toDouble(), c.stored.toDouble());
        else
            EXPECT_EQ(rows.value(0, column), c.stored);
    }

    // Checked outside the table so the error text can also be required to name the column.
    QStringList arguments = RuleArguments("0000000012");
    arguments[1] = longName;
    EXPECT_EQ(LIB_DB_CallProc(Call(arguments), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, db::ora::ValueTooLarge);
    EXPECT_TRUE(LastError.gstrErrDesc.contains("RULE_NAME")) << Str(LastError.gstrErrDesc);
}

TEST_F(CircRuleProcedure, a_call_without_exactly_34_arguments_is_refused)
{
    // One argument fewer and one more than the 34 the procedure declares.
    for (int count : {33, 35}) {
        QStringList arguments = RuleArguments("0000000012");
        if (count == 33)
            arguments.removeLast();
        else
            arguments.append("'x'");
        EXPECT_EQ(LIB_DB_CallProc(Call(arguments), 0), -1) << count;
        EXPECT_EQ(LastError.glngOraErr, db::ora::PlsqlCompilationError) << count;
        EXPECT_TRUE(LastError.gstrErrDesc.contains("PLS-00306")) << Str(LastError.gstrErrDesc);
    }
    EXPECT_EQ(rules().rowCount, 0);
}

// A session on which another workstation saves the same new code between the
// procedure's update and its insert.
class RacingSession : public db::ServerSession {
public:
    RacingSession(db::Connection& own, std::function<void()> other) : m_own(own), m_other(std::move(other)) {}

    db::Backend backend() const override { return m_own.backend(); }
    db::Rowset Query(const QString& sql, const db::BindList& binds) override { return m_own.Query(sql, binds); }
    qint64 Execute(const QString& sql, const db::BindList& binds) override
    {
        // Keeps only the first word of each statement, such as "UPDATE", so the test can check the
        // order of statements.
        statements.append(sql.section(u' ', 0, 0));
        const qint64 changed = m_own.Execute(sql, binds);
        // The other save runs once, right after the procedure's first statement. Because it goes
        // through LIB_DB_CallProc and not this session, its statements are not recorded.
        if (statements.size() == 1)
            m_other();
        return changed;
    }
    QDateTime ServerTimestamp() override { return m_own.ServerTimestamp(); }

    QStringList statements;

private:
    db::Connection& m_own;
    std::function<void()> m_other;
};

TEST_F(CircRuleProcedure, a_code_saved_by_another_workstation_meanwhile_is_updated_instead_of_failing)
{
    auto own = database.connect();
    // A complete save with a different name and worker, committed before the procedure reaches its
    // insert.
    RacingSession session(*own, [this] {
        QStringList other = RuleArguments("0000000012");
        other[1] = "'另一台工作站'";
        other[33] = "'0002'";
        ASSERT_EQ(LIB_DB_CallProc(Call(other), 0), 0) << Str(LastError.gstrErrDesc);
    });
    const db::ParsedCall parsed =
        db::ParseProcedureBlock("Begin " + Call(RuleArguments("0000000012")).replace("LT_circ_rule ", "LT_circ_rule(") + "); end;");
    db::ProcedureContext call(session, parsed, nullptr);
    db::LT_circ_rule(call);

    // The first update finds no row and the insert meets the code saved meanwhile. A second update
    // then saves the rule instead of returning an error.
    EXPECT_EQ(session.statements, (QStringList{"UPDATE", "INSERT", "UPDATE"}));
    const db::Rowset rows = rules();
    ASSERT_EQ(rows.rowCount, 1);
    // The procedure's own name and worker replace the other workstation's values.
    EXPECT_EQ(rows.value(0, 1), Variant("普通借阅")) << "the later save wins";
    EXPECT_EQ(rows.value(0, 35), Variant("0001"));
}

}  // namespace
