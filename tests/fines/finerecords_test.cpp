/*
 * Checks the fine helpers: amounts in fen and their texts, the rounding to the jiao chosen by
 * parameter 9, typed amounts read to the fen, the split of a settlement over its rows, bill
 * numbers and credit-rule look-ups. Each helper is driven by a table of cases under SCOPED_TRACE.
 * The FineRecords fixture then builds the schema on a test session, adds a reader with two deposit
 * rows, connects the client and sets the worker. These feed CountBillNo, ChangeReaderCredit and
 * WaitLockedRow.
 */
#include "fines/finerecords.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "shell/currentreader.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using testsupport::Str;

TEST(FineAmounts, fen_texts_and_the_rounding_to_the_jiao_by_parameter_9)
{
    EXPECT_EQ(FineFen(12.37), 1237);
    // 0.1 + 0.2 is just above 0.3 as a double, yet it still gives 30.
    EXPECT_EQ(FineFen(0.1 + 0.2), 30);
    // FineNumberText drops trailing zeros, so 1250 gives "12.5" and 600 gives "6"; FineMoneyText
    // keeps two places.
    EXPECT_EQ(Str(FineNumberText(1250)), "12.5");
    EXPECT_EQ(Str(FineNumberText(600)), "6");
    EXPECT_EQ(Str(FineNumberText(5)), "0.05");
    EXPECT_EQ(Str(FineMoneyText(1250)), "12.50");
    // Parameter 0 or 1 drops the fen, so 1237 gives 1230 and 5 gives 0. Parameter 2 rounds halves
    // up, so 1235 gives 1240, 1234 gives 1230 and 5 gives 10. Other values give no result, which
    // is read as -1.
    const struct {
        qint64 payable;
        double parameter9;
        qint64 rounded;  // -1: the box keeps its content
    } cases[] = {
        {1237, 0, 1230}, {1237, 1, 1230}, {1237, 2, 1240}, {1235, 2, 1240}, {1234, 2, 1230},
        {1230, 2, 1230}, {5, 0, 0},       {5, 2, 10},      {1237, 3, -1},   {1237, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.payable) + " by " + std::to_string(c.parameter9));
        EXPECT_EQ(RoundFineToJiao(c.payable, c.parameter9).value_or(-1), c.rounded);
    }
}

TEST(FineAmounts, a_typed_amount_is_taken_to_the_fen_from_its_digits_with_halves_away_from_zero)
{
    // A value too large comes back as one past kFineMaxFen, signed like the input. Text that is no
    // number comes back empty and is read as -999.
    constexpr qint64 kTooLarge = kFineMaxFen + 1;
    constexpr qint64 kNotANumber = -999;
    // Rounding works on the typed digits. "5d-3" gives 1 but "2d-3" gives 0, "&H10" is read as
    // hexadecimal 16, and "9999999999.995" rounds past the maximum.
    const struct {
        const char* typed;
        qint64 fen;  // kNotANumber: refused as no number
    } cases[] = {
        // The halves a double holds below the half still round up, as "0.00" shows them.
        {"1.005", 101},
        {"0.285", 29},
        {"2.675", 268},
        {"1.004999", 100},
        {"-1.005", -101},
        {" 12.3 ", 1230},
        {"12", 1200},
        {".5", 50},
        {"5.", 500},
        {"0.30000000000000004", 30},
        {"0.1+0.2", kNotANumber},
        {"0.12345678901234567890", 12},
        {"0.99500000000000000000", 100},
        {"1.5e2", 15000},
        {"1.005E0", 101},
        {"2d-3", 0},
        {"5d-3", 1},
        {"000001.00", 100},
        {"0e20", 0},
        {"-0.00d999", 0},
        {"100000000000000000000e-20", 100},
        {"&H10", 1600},
        {"9999999999.99", kFineMaxFen},
        {"9999999999.994", kFineMaxFen},
        // Beyond the money columns: refused as too large, never wrapped.
        {"9999999999.995", kTooLarge},
        {"10000000000", kTooLarge},
        {"1e17", kTooLarge},
        {"1e300", kTooLarge},
        {"1e999999999999999", kTooLarge},
        {"99999999999999999999", kTooLarge},
        {"-99999999999999999999", -kTooLarge},
        // Full-width digits and other non-ASCII forms are no number.
        {"１０", kNotANumber},
        {"1．5", kNotANumber},
        {"abc", kNotANumber},
        {"", kNotANumber},
        {"1e", kNotANumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // value_or maps an empty result to kNotANumber.
        EXPECT_EQ(FineFenOfText(QString::fromUtf8(c.typed)).value_or(kNotANumber), c.fen);
    }
}

// A settlement's money and points over its rows: each row but the last its
// part f x K / P (money: halves away from zero; points: halves to the even
// number), the last what is left, as every workstation shares them; by
// largest remainders only where that would put a row below 0, or (money)
// above its fine and any amount over P.
TEST(FineAmounts, a_settlement_s_rows_take_their_parts_and_the_last_the_rest_unless_a_row_would_fall_out_of_bounds)
{
    // Ten fines of 5 and one of 1 total 51. For 0.06, each of the first ten would get 5 × 6 / 51 ≈
    // 0.59, rounded to 1, leaving 6 - 10 = -4 for the last. So largest remainders apply, and the
    // six earliest of the tied rows get 1.
    const std::vector<qint64> elevenSmall = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1};
    // Fines of 3, 3 and 1 repeat over 100 rows for a total of 234. The first 99 rows would take 66
    // × 1 + 33 × 0 = 66, leaving 34 for a last fine of 3.
    const std::vector<qint64> hundredSmall = [] {
        std::vector<qint64> fines;
        for (int i = 0; i < 100; ++i)
            fines.push_back(i % 3 == 2 ? 1 : 3);
        return fines;
    }();
    enum Kind { Money, Points };
    // For {600, 400} settled for 800, the first row gets 600 × 800 / 1000 = 480 and the last 800 -
    // 480 = 320. For {1, 2, 7} settled for 5, the rows get 0.5 rounded to 1, then 1, and the last
    // 3. Points {100, 100} for 5 give 2.5, rounded to 2, and the last 3. The 99'999'999'999 rows
    // need products past 64 bits.
    const struct {
        const char* name;
        Kind kind;
        std::vector<qint64> fines;
        qint64 amount;
        std::vector<qint64> shares;  // empty: only the bounds and the sum are checked
    } cases[] = {
        // Each row its part, the last the rest.
        {"the worked example in money", Money, {600, 400}, 800, {480, 320}},
        {"the worked example with points", Money, {600, 400}, 700, {420, 280}},
        {"the worked example's points", Points, {600, 400}, 1000, {600, 400}},
        {"a third each", Money, {100, 100, 100}, 100, {33, 33, 34}},
        {"a third each of the points", Points, {100, 100, 100}, 100, {33, 33, 34}},
        {"0.15 three times settled for 0.40", Money, {15, 15, 15}, 40, {13, 13, 14}},
        {"a part of 1.2 and one of 0.6", Money, {2, 1, 7}, 6, {1, 1, 4}},
        {"a half fen goes up", Money, {1, 2, 7}, 5, {1, 1, 3}},
        {"half a point goes to the even number", Points, {100, 100}, 5, {2, 3}},
        {"one and a half points go to the even number", Points, {100, 100}, 3, {2, 1}},
        {"everything", Money, {123, 1, 4567}, 4691, {123, 1, 4567}},
        {"nothing", Money, {123, 1, 4567}, 0, {0, 0, 0}},
        {"one row", Money, {250}, 120, {120}},
        {"an amount over the fines, confirmed", Money, {600, 400}, 1003, {602, 401}},
        {"points beyond the fen", Points, {3, 7}, 1001, {300, 701}},
        {"fines beyond 64-bit products", Money, {99'999'999'999, 99'999'999'998}, 199'999'999'990,
         {99'999'999'995, 99'999'999'995}},
        // The parts would leave a row out of bounds: largest remainders.
        {"eleven small fines for 0.06 (the last at -0.04)", Money, elevenSmall, 6, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"their points (the last at -4)", Points, elevenSmall, 6, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"the last above its fine", Money, {3, 3, 3, 3, 1}, 6, {2, 1, 1, 1, 1}},
        {"a hundred small fines for 1.00 (the last far above its fine)", Money, hundredSmall, 100, {}},
        {"rows that owe nothing", Money, {0, 0}, 7, {0, 7}},
        {"rows that owe nothing, points", Points, {0, 0}, 7, {0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<qint64> shares = c.kind == Money ? FineRowAmounts(c.amount, c.fines) : FineRowPoints(c.amount, c.fines);
        ASSERT_EQ(shares.size(), c.fines.size());
        // An empty expectation still runs the checks on bounds and sum.
        if (!c.shares.empty()) {
            EXPECT_EQ(shares, c.shares);
        }
        qint64 sum = 0;
        qint64 finesTotal = 0;
        for (size_t i = 0; i < shares.size(); ++i) {
            EXPECT_GE(shares[i], 0) << "row " << i + 1;
            sum += shares[i];
            finesTotal += c.fines[i];
        }
        // The shares must add up exactly to the amount.
        EXPECT_EQ(sum, c.amount);
        if (c.kind == Money) {
            // over lets a money row exceed its fine only by what the amount exceeds all fines. For
            // {600, 400} settled for 1003, each row may take 3 more, and 602 and 401 fit.
            const qint64 over = std::max<qint64>(0, c.amount - finesTotal);
            for (size_t i = 0; i < shares.size(); ++i)
                EXPECT_LE(shares[i], c.fines[i] + over) << "row " << i + 1;
        }
    }
}

TEST(FineBillNumbers, an_empty_box_or_the_reader_s_id_or_card_gives_the_worker_and_the_operation_time)
{
    gstrWorkerNo = "A01";
    gstrCurCertId = "R0001";
    gstrRedrBarcode = "D0001";
    // Blank text, or the current reader's id or card in any case and with spaces around it, gives
    // the worker's number followed by the time without separators. Any other text is trimmed and
    // upper-cased, so " yf001 " becomes "YF001".
    const struct {
        const char* typed;
        const char* bill;
    } cases[] = {
        {"", "A0120240305140709"},
        {"   ", "A0120240305140709"},
        {"R0001", "A0120240305140709"},
        {" D0001 ", "A0120240305140709"},
        {" AB12 ", "AB12"},
        {"r0001", "A0120240305140709"},
        {" d0001", "A0120240305140709"},
        {" yf001 ", "YF001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Str(FineBillNumber(QString::fromLatin1(c.typed), "2024-03-0514:07:09")), c.bill);
    }
    // Clears the globals so later tests start without them.
    gstrWorkerNo.clear();
    gstrCurCertId.clear();
    gstrRedrBarcode.clear();
}

TEST(FineCreditRules, the_first_rule_of_the_code_gives_its_value_when_in_use)
{
    gvarCreditRules = testsupport::MakeResult({"credit_code", "credit_name", "credit_cont", "credit_value", "use_flag"},
                                              {{"900001", "奖励", "", Variant(5.0), "1"},
                                               {"900002", "抵扣", "", Variant(-100.0), "1"},
                                               {"900002", "抵扣", "", Variant(-50.0), "1"},
                                               {"900003", "活动", "", Variant(7.0), "0"}});
    // The first 900002 row wins, so the value is -100 and not -50. 900003 is not in use, and
    // 900009 is absent, which gives 0.
    EXPECT_EQ(GetCreditRuleValue("900002"), -100);
    EXPECT_EQ(GetCreditRuleValue("900001"), 5);
    EXPECT_EQ(GetCreditRuleValue("900003"), kCreditRuleDisabled);
    EXPECT_EQ(GetCreditRuleValue("900009"), 0);
    // An empty result leaves no table to search, so the look-up throws.
    gvarCreditRules = SelectResult();
    EXPECT_ANY_THROW(GetCreditRuleValue("900002")) << "no table loaded: the look-up fails";
}

class FineRecords : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        reader = library.AddReader({}).certId;
        // B100 and B100C make CountBillNo match the whole number, so B100 counts 1 and not 2.
        library.AddPayment({.reader = reader, .item = "5", .bill = "B100"});
        library.AddPayment({.reader = reader, .item = "5", .bill = "B100C"});
        // The client connects after the fixture rows are in place.
        database.connectClient();
        gstrWorkerNo = "0001";
    }
    void TearDown() override
    {
        gstrWorkerNo.clear();
        WindowTest::TearDown();
    }

    testsupport::TestDatabase database;
    // session is declared after database, and library after session, so each is built from the one
    // before it.
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    QString reader;
};

TEST_F(FineRecords, a_bill_number_counts_its_deposit_rows_and_a_failure_is_reported)
{
    EXPECT_EQ(CountBillNo("B100"), 1);
    EXPECT_EQ(CountBillNo("B10"), 0);
    EXPECT_EQ(CountBillNo(""), 0) << "an empty number is NULL to the database";
    // A quote in the number is passed as text and matches nothing.
    EXPECT_EQ(CountBillNo("B'100"), 0);
    session->Execute("DROP TABLE deposit_account_lst");
    // The failure shows a message box; the queued Ok answers it, and the count comes back -1.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    EXPECT_EQ(CountBillNo("B100"), -1);
}

TEST_F(FineRecords, points_are_moved_for_the_logged_in_worker_and_a_failure_is_left_for_the_caller)
{
    // The reader starts without points, so -300 leaves credit_num at -300, with gstrWorkerNo as
    // resp_wkr.
    EXPECT_EQ(ChangeReaderCredit(reader, "900002", -300, "积分抵扣罚款", "2026-12-0109:30:00"), 0);
    EXPECT_EQ(session->Query("SELECT credit_num FROM reader WHERE cert_id = '" + reader + "'").value(0, 0).toLong(), -300);
    EXPECT_EQ(session->Query("SELECT resp_wkr FROM reader_credit_detl WHERE cert_id = '" + reader + "'").value(0, 0).toText(),
              "0001");
    // Not reported: no box, the record kept for the caller.
    EXPECT_EQ(ChangeReaderCredit("NOBODY", "900002", -300, "", "2026-12-0109:30:00"), -1);
    // LastError keeps code 20101 and an error kind for the caller.
    EXPECT_EQ(LastError.glngOraErr, 20101);
    EXPECT_NE(LastError.gintErrKind, ERR_KIND_NONE);
}

TEST_F(FineRecords, the_wait_runs_the_statement_without_its_lower_case_nowait_and_rolls_back)
{
    // The update locks the reader's row inside an open transaction.
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute("UPDATE reader SET debt_flag = 7 WHERE cert_id = " + LIB_SqlQuote(reader), 0), 0);
    // Only the trailing lower-case nowait is removed, which leaves the quoted 'NOWAIT' and the
    // space before it.
    EXPECT_EQ(WaitLockedRow("SELECT cert_id FROM reader WHERE name = 'NOWAIT' FOR UPDATE nowait"), 0);
    EXPECT_EQ(Str(gstrSQL), "SELECT cert_id FROM reader WHERE name = 'NOWAIT' FOR UPDATE ");
    EXPECT_EQ(session->Query("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'").value(0, 0).toDouble(), 0)
        << "rolled back";
}

}  // namespace
