#include "core/lasterror.h"
#include "platform/db/dberror.h"
#include "platform/db/procedures/registry.h"
#include "platform/db/procedures/serverclock.h"
#include "tests/consign/otherworkstation.h"
#include "tests/fines/lendfinefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>
#include <utility>
#include <string>

namespace {

using desktest::Str;

// A server procedure replaced for one test: the replacement is handed the
// call and the procedure it stands in for.
class ReplacedProcedure {
public:
    using Body = std::function<void(db::ProcedureContext&, const db::Procedure& original)>;
    ReplacedProcedure(const QString& name, Body body) : m_name(name), m_original(*db::FindProcedure(name))
    {
        db::RegisterProcedure(name, [body = std::move(body), original = m_original](db::ProcedureContext& call) {
            body(call, original);
        });
    }
    ~ReplacedProcedure() { db::RegisterProcedure(m_name, m_original); }
    ReplacedProcedure(const ReplacedProcedure&) = delete;
    ReplacedProcedure& operator=(const ReplacedProcedure&) = delete;

private:
    QString m_name;
    db::Procedure m_original;
};

// The worker may settle (4051), waive (4024), change the actual amount
// (4040) and the payment type (4043). The server's clock stands at
// 2026-12-01 09:30:00, the operation time of every settlement here.
class FineSettlement : public finetest::LendFineDialog {
public:
    void SetUp() override
    {
        LendFineDialog::SetUp();
        library.GrantRights("0001", {"4051", "4024", "4040", "4043"});
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0001'", gvarRights, 0), 0);
    }

    // What a settlement or a waiver writes, each as rows of text.
    std::string fines(const QString& reader)
    {
        return rows("SELECT real_fine_amt, bill_no, fine_date, debt_deal_flag, resp_wkr, remark FROM exceed_fine_lst "
                    "WHERE cert_id = '" + reader + "' ORDER BY lend_date, prop_no");
    }
    std::string deposits(const QString& reader)
    {
        return rows("SELECT payment_item, payment_type, payment_flag, payment_time, bill_no, resp_wkr, payment_money, "
                    "remark FROM deposit_account_lst WHERE cert_id = '" + reader + "' ORDER BY payment_item, bill_no");
    }
    std::string readerRow(const QString& reader)
    {
        return rows("SELECT debt_flag, obligate, credit_num FROM reader WHERE cert_id = '" + reader + "'");
    }
    std::string credits(const QString& reader)
    {
        return rows("SELECT credit_code, credit_num, credit_cont, credit_date, resp_wkr FROM reader_credit_detl "
                    "WHERE cert_id = '" + reader + "' AND credit_code = '900002'");
    }
    std::string logs(const QString& reader)
    {
        return rows("SELECT log_type, wkr_no, marc_rec_no, prop_no, cert_id, data1, data2, data3 FROM log_detl "
                    "WHERE cert_id = '" + reader + "' ORDER BY prop_no");
    }
    std::string workload()
    {
        return rows("SELECT job_type, wkr_no_f, CAST(kind AS INTEGER), CAST(volume AS INTEGER), amount FROM wkr_job_qty "
                    "ORDER BY job_type");
    }
    // Everything at once, to show that a refusal wrote nothing.
    std::string everything(const QString& reader)
    {
        return fines(reader) + deposits(reader) + readerRow(reader) + credits(reader) + logs(reader) + workload();
    }

    // A prepared dialog's first two fines of 6.00 and 4.00, as the worked example has them.
    QString exampleReader(double third = 0, const char* thirdLocation = "A01")
    {
        std::vector<std::pair<const char*, double>> rows = {{"A01", 6.00}, {"A01", 4.00}};
        if (third > 0)
            rows.push_back({thirdLocation, third});
        return newReader(rows);
    }
    QString propNo(const QString& reader, int row)
    {
        return session
            ->Query("SELECT prop_no FROM exceed_fine_lst WHERE cert_id = '" + reader + "' ORDER BY lend_date, prop_no")
            .value(row - 1, 0)
            .toText();
    }
    std::string marcNo(const QString& prop)
    {
        return Str(session->Query("SELECT marc_rec_no FROM item WHERE prop_no = '" + prop + "'").value(0, 0).toText());
    }

    void expectSettleQuestion(int rows)
    {
        messages.queueAnswer(ui::MessageAnswer::Ok,
                             {.text = "已选择" + QString::number(rows) + "条记录,即将进行交款操作,是否继续?"});
    }
    void usePoints(const QString& points)
    {
        dialog->chkCredit->click();
        dialog->txtCredit->setText(points);
    }
    void pointsRule(const QString& reader, int held)
    {
        library.AddCreditPoints({.reader = reader, .points = held});
    }
    // A settlement of a reader's first row done at another workstation:
    // the fine closed, its money booked, the debt lowered, committed.
    void settledElsewhere(const QString& reader, int row, double amount)
    {
        auto other = database.connect();
        other->Begin();
        const db::Rowset fine = other->Query("SELECT prop_no, lend_date FROM exceed_fine_lst WHERE cert_id = '" + reader +
                                             "' ORDER BY lend_date, prop_no");
        const QString money = QString::number(amount);
        desktest::CallProcedure(*other, "Begin LT_UPD_exceed_fine_lst('" + fine.value(row - 1, 0).toText() + "','" +
                                            reader + "','" + fine.value(row - 1, 1).toText() +
                                            "',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL," + money +
                                            ",'OTHER1','2026-12-0109:29:00','1','0002','～',NULL,NULL); end;");
        desktest::CallProcedure(*other, "Begin INSERT_DEPOSIT_ACCOUNT_LST('" + reader +
                                            "','5','0','1','2026-12-0109:29:00','OTHER1','0002','" + money +
                                            "',''); end;");
        other->Execute("UPDATE reader SET debt_flag = debt_flag - " + money + " WHERE cert_id = '" + reader + "'");
        other->Commit();
    }
};

TEST_F(FineSettlement, the_worked_example_spreads_the_amount_and_the_points_over_the_rows)
{
    const struct {
        const char* name;
        int points;  // used; 0 none
        const char* remark;
        const char* fineRows;
        const char* depositRows;
        const char* logTexts[2];
        const char* jobs;
        const char* readerAfter;
        const char* creditRows;
    } cases[] = {
        {"in money", 0, "读者交款",
         "4.8|B0001|2026-12-0109:30:00|1|0001|读者交款～1首期天 * 6.00\n"
         "3.2|B0001|2026-12-0109:30:00|1|0001|读者交款～1首期天 * 4.00\n",
         "5|0|1|2026-12-0109:30:00|B0001|0001|8|读者交款\n"
         "6|0|1|2026-12-0109:30:00|B0001C|0001|2|读者交款\n",
         {"应罚:6,实罚:4.8", "应罚:4,实罚:3.2"},
         "415|0001|2|2|8\n419|0001|2|2|2\n", "0|0|1500\n", ""},
        {"with 1,000 points worth 1.00", 1000, "",
         "4.2|B0001|2026-12-0109:30:00|1|0001|～1首期天 * 6.00～使用600积分抵扣\n"
         "2.8|B0001|2026-12-0109:30:00|1|0001|～1首期天 * 4.00～使用400积分抵扣\n",
         "5|0|1|2026-12-0109:30:00|B0001|0001|7|～使用1000积分抵扣1.00\n"
         "6|0|1|2026-12-0109:30:00|B0001C|0001|2|\n"
         "6|3|1|2026-12-0109:30:00|B0001F|0001|1|～使用1000积分抵扣1.00\n",
         {"应罚:6,实罚:4.2～使用600积分抵扣", "应罚:4,实罚:2.8～使用400积分抵扣"},
         "415|0001|2|2|8\n419|0001|2|2|3\n", "0|0|500\n",
         "900002|-1000|积分抵扣超期罚款1.00|2026-12-0109:30:00|0001\n"},
    };
    setSystemParameters({{9, "2"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        EXPECT_EQ(totals(), "10.00/10.00/10.00");
        dialog->txtTrueFineExceed->setText("8.00");
        dialog->txtBillNo->setText("B0001");
        dialog->txtRemark->setText(QString::fromUtf8(c.remark));
        if (c.points)
            usePoints(QString::number(c.points));
        expectSettleQuestion(2);
        dialog->cmdOK->click();

        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "the dialog closes";
        EXPECT_EQ(fines(reader), c.fineRows);
        EXPECT_EQ(deposits(reader), c.depositRows);
        EXPECT_EQ(readerRow(reader), c.readerAfter);
        EXPECT_EQ(credits(reader), c.creditRows);
        const QString first = propNo(reader, 1);
        const QString second = propNo(reader, 2);
        EXPECT_EQ(logs(reader), "42012|0001|" + marcNo(first) + "|" + Str(first) + "|" + Str(reader) + "|总馆借书处|B0001|" +
                                    c.logTexts[0] + "\n42012|0001|" + marcNo(second) + "|" + Str(second) + "|" +
                                    Str(reader) + "|总馆借书处|B0001|" + c.logTexts[1] + "\n");
        EXPECT_EQ(workload(), c.jobs);
        EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, the_actual_amount_is_checked_against_the_payable_10_00_before_anything_is_written)
{
    const struct {
        const char* typed;
        const char* refusal;  // "" none
        bool asked;           // the rows' question comes before the refusal
        const char* over;     // the question for an amount over P: "" none, "ok", "cancel"
        const char* shown;    // the box afterwards
        const char* jobs;     // "" when nothing is written
        const char* uncollected;  // the item 6 rows
    } cases[] = {
        {"abc", "实罚款额输入错误!", false, "", "abc", "", ""},
        {"-1", "实罚款额输入错误!", false, "", "-1", "", ""},
        {"0", "实际罚款额为0,请使用免罚!", true, "", "0.00", "", ""},
        {"9.95", "", true, "", "9.95", "415|0001|2|2|9.95\n419|0001|2|2|0.05\n", "6|0|B0001C|0.05\n"},
        {"10.03", "", true, "ok", "10.03", "415|0001|2|2|10.03\n", ""},
        {"10.03", "", true, "cancel", "10.03", "", ""},
        {"10.06", "实际罚款额过大!", true, "", "10.06", "", ""},
        {" 12.3 ", "实际罚款额过大!", true, "", "12.30", "", ""},
        // Taken to the fen from the digits typed: a double holds 9.575 just below the half.
        {"9.575", "", true, "", "9.58", "415|0001|2|2|9.58\n419|0001|2|2|0.42\n", "6|0|B0001C|0.42\n"},
        // Beyond any money column: refused at once, before the bill number and the question.
        {"1e17", "实际罚款额过大!", false, "", "1e17", "", ""},
        {"1e300", "实际罚款额过大!", false, "", "1e300", "", ""},
        {"99999999999999999999", "实际罚款额过大!", false, "", "99999999999999999999", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.over);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        const std::string before = everything(reader);
        dialog->txtTrueFineExceed->setText(QString::fromUtf8(c.typed));
        dialog->txtBillNo->setText("B0001");
        if (c.asked)
            expectSettleQuestion(2);
        if (*c.refusal)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal)});
        if (*c.over)
            messages.queueAnswer(std::string(c.over) == "ok" ? ui::MessageAnswer::Ok : ui::MessageAnswer::Cancel,
                                 {.text = "实际罚款额超过最大可罚款额,是否继续?"});
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (!*c.jobs) {
            ASSERT_TRUE(dialog && !dialog->IsUnloaded());
            EXPECT_EQ(Str(dialog->txtTrueFineExceed->text()), c.shown);
            EXPECT_EQ(dialog->focusWidget(), dialog->txtTrueFineExceed);
            EXPECT_EQ(everything(reader), before);
            cancel();
            continue;
        }
        EXPECT_TRUE(!dialog || dialog->IsUnloaded());
        EXPECT_EQ(workload(), c.jobs);
        EXPECT_EQ(rows("SELECT payment_item, payment_type, bill_no, payment_money FROM deposit_account_lst "
                       "WHERE cert_id = '" + reader + "' AND payment_item = '6'"),
                  c.uncollected)
            << "an amount over the payable one writes no uncollected row";
        EXPECT_EQ(rows("SELECT payment_money FROM deposit_account_lst WHERE cert_id = '" + reader + "' AND payment_item = '5'"),
                  std::string(c.shown) + "\n");
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, the_amount_collected_is_shared_with_no_row_below_0_or_above_its_fine_to_the_fen)
{
    const struct {
        const char* name;
        int fines;           // small fines of 0.05, every third 0.01
        const char* actual;  // typed
        int points;          // used; 0 none
        qint64 collectedFen;
    } cases[] = {
        {"eleven fines settled for 0.06", 11, "0.06", 0, 6},
        {"eleven fines settled for 0.09 with 30 points worth 0.03", 11, "0.09", 30, 6},
        {"a hundred fines settled for 1.00", 100, "1.00", 0, 100},
    };
    setSystemParameters({{50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, double>> small;
        for (int i = 0; i < c.fines; ++i)
            small.push_back({"A01", i % 3 == 2 ? 0.01 : 0.05});
        const QString reader = newReader(small);
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtTrueFineExceed->setText(c.actual);
        dialog->txtBillNo->setText("B0002");
        if (c.points)
            usePoints(QString::number(c.points));
        expectSettleQuestion(c.fines);
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "the dialog closes";

        const db::Rowset settled = session->Query(
            "SELECT exceed_fine_lst.fine_amt, exceed_fine_lst.real_fine_amt, exceed_fine_lst.remark, log_detl.data3 "
            "FROM exceed_fine_lst, log_detl WHERE exceed_fine_lst.cert_id = '" + reader +
            "' AND log_detl.cert_id = exceed_fine_lst.cert_id AND log_detl.prop_no = exceed_fine_lst.prop_no "
            "ORDER BY exceed_fine_lst.lend_date, exceed_fine_lst.prop_no");
        ASSERT_EQ(settled.rowCount, c.fines);
        qint64 collected = 0;
        qint64 points = 0;
        for (int row = 0; row < c.fines; ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            const qint64 fine = FineFen(settled.value(row, 0).toDouble());
            const qint64 paid = FineFen(settled.value(row, 1).toDouble());
            EXPECT_GE(paid, 0);
            EXPECT_LE(paid, fine);
            collected += paid;
            const std::string log = Str(settled.value(row, 3).toText());
            EXPECT_EQ(log.find('-'), std::string::npos) << log;
            EXPECT_NE(log.find(",实罚:" + Str(FineNumberText(paid))), std::string::npos) << log;
            if (c.points) {
                const QString remark = settled.value(row, 2).toText();
                const qsizetype from = remark.indexOf("～使用") + 3;
                const qint64 rowPoints = remark.mid(from, remark.indexOf("积分抵扣") - from).toLongLong();
                EXPECT_GE(rowPoints, 0) << Str(remark);
                points += rowPoints;
            }
        }
        EXPECT_EQ(collected, c.collectedFen);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(rows("SELECT payment_money FROM deposit_account_lst WHERE cert_id = '" + reader +
                       "' AND payment_item = '5'"),
                  Str(FineNumberText(c.collectedFen)) + "\n");
        database.run({"DELETE FROM deposit_account_lst"});
        testsupport::DeleteLaterNow();
    }
}

// Each selected row but the last collects its part of what is collected in
// money and of the points, the last what is left, as the other workstations
// write them; only where a row would fall below 0 or above its fine are they
// shared by largest remainders.
TEST_F(FineSettlement, the_rows_take_their_parts_of_the_amount_and_the_points_and_the_last_what_is_left)
{
    const struct {
        const char* name;
        std::vector<double> fines;  // in grid order
        const char* actual;
        int points;  // used; 0 none
        std::vector<qint64> rowFens;
        std::vector<qint64> rowPoints;  // empty when no points are used
    } cases[] = {
        {"a third each", {1.00, 1.00, 1.00}, "1.00", 0, {33, 33, 34}, {}},
        {"a third each, 100 points worth 0.10", {1.00, 1.00, 1.00}, "1.10", 100, {33, 33, 34}, {33, 33, 34}},
        {"0.15 three times settled for 0.40", {0.15, 0.15, 0.15}, "0.40", 0, {13, 13, 14}, {}},
        // 5 points are worth 0.005, 0.01 at the fen: 0.99 collected.
        {"half a fen up, half a point to the even number", {1.00, 1.00}, "1.00", 5, {50, 49}, {2, 3}},
        // The parts would leave the last row at -0.01.
        {"eleven small fines settled for 0.06", {0.05, 0.05, 0.01, 0.05, 0.05, 0.01, 0.05, 0.05, 0.01, 0.05, 0.05},
         "0.06", 0, {1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0}, {}},
    };
    setSystemParameters({{50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, double>> fines;
        for (const double fine : c.fines)
            fines.push_back({"A01", fine});
        const QString reader = newReader(fines);
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtTrueFineExceed->setText(c.actual);
        dialog->txtBillNo->setText("B0003");
        if (c.points)
            usePoints(QString::number(c.points));
        expectSettleQuestion(static_cast<int>(c.fines.size()));
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "the dialog closes";

        const db::Rowset settled = session->Query("SELECT fine_amt, real_fine_amt, remark FROM exceed_fine_lst "
                                                  "WHERE cert_id = '" + reader + "' ORDER BY lend_date, prop_no");
        ASSERT_EQ(settled.rowCount, static_cast<int>(c.fines.size()));
        std::vector<qint64> rowFens;
        std::vector<qint64> rowPoints;
        for (int row = 0; row < settled.rowCount; ++row) {
            ASSERT_EQ(FineFen(settled.value(row, 0).toDouble()), FineFen(c.fines[static_cast<size_t>(row)]))
                << "the rows in grid order";
            rowFens.push_back(FineFen(settled.value(row, 1).toDouble()));
            const QString remark = settled.value(row, 2).toText();
            if (c.points) {
                const qsizetype from = remark.indexOf("～使用") + 3;
                rowPoints.push_back(remark.mid(from, remark.indexOf("积分抵扣") - from).toLongLong());
            }
        }
        EXPECT_EQ(rowFens, c.rowFens);
        EXPECT_EQ(rowPoints, c.rowPoints);
        database.run({"DELETE FROM deposit_account_lst"});
        testsupport::DeleteLaterNow();
    }
}

// A fine as large as its column holds, with the amount rounded up past it
// and the overpayment confirmed, would need a row the column cannot hold:
// refused before anything is written. The fine itself settles.
TEST_F(FineSettlement, an_amount_over_the_largest_fine_its_column_holds_is_refused_before_anything_is_written)
{
    const struct {
        const char* name;
        const char* actual;  // "" as the dialog proposes it
        bool refused;
    } cases[] = {
        {"the proposed 100000000.00, confirmed", "", true},
        {"the fine itself", "99999999.99", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        const QString reader = newReader({{"A01", 99'999'999.99}});
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        ASSERT_EQ(totals(), "99999999.99/99999999.99/100000000.00");
        if (*c.actual)
            dialog->txtTrueFineExceed->setText(c.actual);
        dialog->txtBillNo->setText("B0004");
        const std::string before = everything(reader);
        expectSettleQuestion(1);
        if (c.refused) {
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实际罚款额超过最大可罚款额,是否继续?"});
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实际罚款额过大!"});
        }
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
        if (c.refused) {
            ASSERT_TRUE(dialog && !dialog->IsUnloaded());
            EXPECT_EQ(dialog->focusWidget(), dialog->txtTrueFineExceed);
            EXPECT_EQ(everything(reader), before);
            cancel();
            continue;
        }
        EXPECT_TRUE(!dialog || dialog->IsUnloaded());
        EXPECT_EQ(rows("SELECT real_fine_amt FROM exceed_fine_lst WHERE cert_id = '" + reader + "'"), "99999999.99\n");
        EXPECT_EQ(storedDebt(reader), 0);
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, without_the_rights_both_buttons_are_refused_and_nothing_is_asked)
{
    database.run({"DELETE FROM user_auth_lst WHERE wkr_no = '0001' AND modu_code IN ('4051', '4024')"});
    ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0001'", gvarRights, 0), 0);
    const QString reader = exampleReader();
    ASSERT_EQ(prepare(reader), 0);
    const std::string before = everything(reader);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM504"});
    dialog->cmdOK->click();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM504"});
    dialog->cmdCancelExceed->click();
    EXPECT_EQ(everything(reader), before);
    EXPECT_TRUE(dialog && !dialog->IsUnloaded());
    EXPECT_EQ(Str(dialog->txtBillNo->text()), "") << "nothing was looked at";
    cancel();
}

TEST_F(FineSettlement, a_prepayment_is_checked_first_on_the_balance_shown_and_then_on_the_balance_stored)
{
    const struct {
        const char* name;
        double shown;              // obligate when the dialog is prepared
        double storedAtClick;      // obligate when 结算 is clicked; < 0 unchanged
        const char* refusal;       // "" settled
        const char* obligateAfter;
    } cases[] = {
        {"short", 5.00, -1, "读者预付款不足(5.00),不能罚款!", "5"},
        {"sufficient", 50.00, -1, "", "42"},
        {"raised elsewhere", 50.00, 150.00, "", "142"},
        {"spent elsewhere", 50.00, 5.00, "读者预付款不足(5.00),不能罚款!", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        database.run({"UPDATE reader SET obligate = " + QString::number(c.shown) + " WHERE cert_id = '" + reader + "'"});
        ASSERT_EQ(prepare(reader), 0);
        EXPECT_EQ(Str(dialog->lblOB->text()), Str(FineMoneyText(FineFen(c.shown))));
        dialog->txtTrueFineExceed->setText("8.00");
        dialog->txtBillNo->setText("B0001");
        dialog->cboFineType->setCurrentIndex(2);
        if (c.storedAtClick >= 0) {
            // The dialog's rows let go as the settlement lets them go, another
            // workstation changes the balance, then 结算.
            LIB_DB_Rollback();
            database.run({"UPDATE reader SET obligate = " + QString::number(c.storedAtClick) + " WHERE cert_id = '" +
                          reader + "'"});
        }
        const std::string before = everything(reader);
        expectSettleQuestion(2);
        if (*c.refusal)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal)});
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (*c.refusal) {
            EXPECT_EQ(everything(reader), before);
            ASSERT_TRUE(dialog && !dialog->IsUnloaded());
            if (c.storedAtClick < 0 && testsupport::CurrentBackend() == db::Backend::Postgres) {
                // Refused before the settlement let the dialog's rows go.
                auto other = database.connect();
                other->Begin();
                EXPECT_ANY_THROW(other->Query(FineRowsLockStatement(reader)));
                other->Rollback();
            }
            cancel();
            continue;
        }
        EXPECT_EQ(rows("SELECT obligate FROM reader WHERE cert_id = '" + reader + "'"), std::string(c.obligateAfter) + "\n");
        EXPECT_EQ(rows("SELECT payment_item, payment_type, payment_money FROM deposit_account_lst WHERE cert_id = '" +
                       reader + "' AND bill_no = 'B0001'"),
                  "5|2|8\n");
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, the_debt_never_goes_below_0_and_points_may_pay_everything)
{
    // A debt of 7.00 stored behind fines of 10.00 the desk saw: '0.00'.
    QString reader = exampleReader();
    database.run({"UPDATE reader SET debt_flag = 7 WHERE cert_id = '" + reader + "'"});
    ASSERT_EQ(prepare(reader, 10), 0);
    dialog->txtBillNo->setText("B0001");
    expectSettleQuestion(2);
    dialog->cmdOK->click();
    EXPECT_EQ(rows("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'"), "0\n");
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
    testsupport::DeleteLaterNow();

    // Points worth the whole 1.00: the collected row of 0 is still written.
    setSystemParameters({{9, "0"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    reader = newReader({{"A01", 1.00}});
    pointsRule(reader, 1500);
    ASSERT_EQ(prepare(reader), 0);
    dialog->txtBillNo->setText("B0002");
    usePoints("1000");
    expectSettleQuestion(1);
    dialog->cmdOK->click();
    EXPECT_EQ(deposits(reader), "5|0|1|2026-12-0109:30:00|B0002|0001|0|～使用1000积分抵扣1.00\n"
                                "6|3|1|2026-12-0109:30:00|B0002F|0001|1|～使用1000积分抵扣1.00\n");
    EXPECT_EQ(fines(reader), "0|B0002|2026-12-0109:30:00|1|0001|～1首期天 * 1.00～使用1000积分抵扣\n");
    EXPECT_EQ(readerRow(reader), "0|0|500\n");
    testsupport::DeleteLaterNow();

    // The actual amount lowered after the points were counted: the points
    // are worth more than it, and nothing is written.
    reader = newReader({{"A01", 10.00}});
    pointsRule(reader, 1500);
    ASSERT_EQ(prepare(reader), 0);
    dialog->show();
    dialog->txtBillNo->setText("B0003");
    usePoints("1000");
    dialog->tmrCredit_Timer();
    EXPECT_EQ(Str(dialog->lblRemark->text()), "1.00");
    dialog->txtTrueFineExceed->setText("0.50");
    const std::string before = everything(reader);
    expectSettleQuestion(1);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "超过所需抵扣金额,请重新输入"});
    dialog->cmdOK->click();
    EXPECT_EQ(everything(reader), before);
    EXPECT_EQ(dialog->focusWidget(), dialog->txtCredit);
    cancel();
}

TEST_F(FineSettlement, a_failed_write_undoes_the_settlement_and_a_failed_log_does_not)
{
    setSystemParameters({{9, "2"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const struct {
        const char* name;
        const char* procedure;
        int failingCall;
        bool settled;
    } cases[] = {
        {"the second deposit row", "INSERT_DEPOSIT_ACCOUNT_LST", 2, false},
        {"the points", "XT_reader_credit", 1, false},
        {"a log row", "xt_log_detl", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtTrueFineExceed->setText("8.00");
        dialog->txtBillNo->setText("B0001");
        usePoints("1000");
        const std::string before = everything(reader);
        int calls = 0;
        ReplacedProcedure failing(QString::fromLatin1(c.procedure),
                                  [&](db::ProcedureContext& call, const db::Procedure& original) {
                                      if (++calls == c.failingCall)
                                          throw db::DbError(20000, QStringLiteral("injected"));
                                      original(call);
                                  });
        expectSettleQuestion(2);
        if (!c.settled)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (!c.settled) {
            EXPECT_EQ(everything(reader), before);
            ASSERT_TRUE(dialog && !dialog->IsUnloaded()) << "the dialog stays open";
            // And holds nothing: another workstation could settle at once.
            EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader)));
            cancel();
            continue;
        }
        EXPECT_TRUE(!dialog || dialog->IsUnloaded());
        EXPECT_EQ(rows("SELECT count(*) FROM exceed_fine_lst WHERE cert_id = '" + reader + "' AND debt_deal_flag = '1'"),
                  "2\n");
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE cert_id = '" + reader + "'"), "1\n") << "the other log row stays";
        EXPECT_EQ(readerRow(reader), "0|0|500\n");
        EXPECT_EQ(workload(), "415|0001|2|2|8\n419|0001|2|2|3\n");
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, a_card_payment_is_taken_at_the_worker_s_word_and_its_cancel_writes_nothing)
{
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "cancelled");
        database.run({"DELETE FROM deposit_account_lst", "DELETE FROM wkr_job_qty"});
        const QString reader = exampleReader();
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtBillNo->setText("B0001");
        dialog->cboFineType->setCurrentIndex(1);
        const std::string before = everything(reader);
        expectSettleQuestion(2);
        messages.queueAnswer(confirmed ? ui::MessageAnswer::Ok : ui::MessageAnswer::Cancel,
                             {.text = "未启用一卡通接口,是否确定以刷卡方式结算?"});
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (!confirmed) {
            EXPECT_EQ(everything(reader), before);
            ASSERT_TRUE(dialog && !dialog->IsUnloaded());
            // Asked before the settlement locks anything: the dialog holds
            // its rows as before the click (on SQLite, none).
            if (testsupport::CurrentBackend() == db::Backend::Sqlite)
                EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader))) << "nothing is held";
            else
                EXPECT_ANY_THROW(session->Query(FineRowsLockStatement(reader))) << "the dialog's rows stay held";
            cancel();
            continue;
        }
        EXPECT_EQ(rows("SELECT payment_item, payment_type, payment_money FROM deposit_account_lst WHERE cert_id = '" +
                       reader + "'"),
                  "5|1|10\n");
        EXPECT_TRUE(!dialog || dialog->IsUnloaded());
        testsupport::DeleteLaterNow();
    }
}

TEST_F(FineSettlement, a_debt_settled_meanwhile_closes_the_dialog_with_nothing_written)
{
    for (const bool waiver : {false, true}) {
        SCOPED_TRACE(waiver ? "waiver" : "settlement");
        const QString reader = exampleReader();
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtBillNo->setText("B0003");
        // The dialog's rows let go, and the debt cleared elsewhere.
        LIB_DB_Rollback();
        database.run({"UPDATE reader SET debt_flag = 0 WHERE cert_id = '" + reader + "'"});
        const std::string before = everything(reader);
        if (waiver)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            expectSettleQuestion(2);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "读者无未处理超期罚款记录,请检查!"});
        (waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(everything(reader), before);
        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "the dialog closes";
        EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
        EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader))) << "nothing is held";
        testsupport::DeleteLaterNow();
    }
}

// ---- Waiver -----------------------------------------------------------------

TEST_F(FineSettlement, a_waiver_closes_the_selected_rows_for_nothing_and_lists_what_is_left)
{
    const struct {
        const char* name;
        double third;  // a third fine left out of the waiver; 0 none
        const char* thirdLocation;
        double storedDebt;        // when not the fines' total; 0 the total
        const char* debtWritten;  // inside the waiver's transaction
        const char* debtAfter;    // after the preparation again
        int rowsLeft;
        const char* headers;
        bool waiveAgain;
    } cases[] = {
        {"all", 0, "A01", 0, "0", "0", 0, "", false},
        {"a third one here left", 3.00, "A01", 0, "3", "3", 1, "1★", true},
        {"a third one elsewhere left", 3.00, "B01", 0, "3", "3", 1, "1", false},
        {"a debt below the waived", 0, "A01", 8.00, "-2", "0", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader(c.third, c.thirdLocation);
        if (c.storedDebt > 0)
            database.run({"UPDATE reader SET debt_flag = " + QString::number(c.storedDebt) + " WHERE cert_id = '" + reader + "'"});
        ASSERT_EQ(prepare(reader, 10 + c.third), 0);
        dialog->show();
        if (c.third > 0 && std::string(c.thirdLocation) == "A01") {
            ui::Grid& grid = *dialog->spdFine;
            grid.setFocus();
            grid.SetActiveCell(3, 1);
            QTest::keyClick(&grid, Qt::Key_Space);
        }
        EXPECT_EQ(Str(dialog->txtAllowFine->text()), "10.00");
        dialog->txtBillNo->setText("W0001");
        dialog->txtRemark->setText("读者生病");
        // The debt the waiver writes, seen inside its transaction when it
        // counts the work.
        std::string written;
        ReplacedProcedure counting(QStringLiteral("XT_wkr_job_qty"),
                                   [&](db::ProcedureContext& call, const db::Procedure& original) {
                                       written = Str(call.session()
                                                         .Query("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'")
                                                         .value(0, 0)
                                                         .toText());
                                       original(call);
                                   });
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        dialog->cmdCancelExceed->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);

        EXPECT_EQ(written, c.debtWritten);
        EXPECT_EQ(rows("SELECT real_fine_amt, bill_no, fine_date, debt_deal_flag, resp_wkr, remark FROM exceed_fine_lst "
                       "WHERE cert_id = '" + reader + "' AND debt_deal_flag = '1' ORDER BY lend_date, prop_no"),
                  "0|W0001|2026-12-0109:30:00|1|0001|读者生病\n0|W0001|2026-12-0109:30:00|1|0001|读者生病\n");
        EXPECT_EQ(deposits(reader), "6|0|1|2026-12-0109:30:00|W0001|0001|10|读者生病\n");
        EXPECT_EQ(workload(), "419|0001|2|2|10\n");
        const QString first = propNo(reader, 1);
        const QString second = propNo(reader, 2);
        EXPECT_EQ(rows("SELECT prop_no, data1, data2, data3 FROM log_detl WHERE cert_id = '" + reader + "' ORDER BY prop_no"),
                  Str(first) + "|总馆借书处|W0001|6 to 0\n" + Str(second) + "|总馆借书处|W0001|4 to 0\n");
        EXPECT_EQ(rows("SELECT marc_rec_no FROM log_detl WHERE prop_no = '" + first + "'"), marcNo(first) + "\n");
        EXPECT_EQ(rows("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'"), std::string(c.debtAfter) + "\n");
        EXPECT_DOUBLE_EQ(gdblRedrDebt, rt::Val(QString::fromLatin1(c.debtAfter)));

        ASSERT_TRUE(dialog && !dialog->IsUnloaded()) << "the dialog stays open";
        EXPECT_EQ(dialog->spdFine->MaxRows(), c.rowsLeft);
        EXPECT_EQ(headers(), c.headers);
        EXPECT_EQ(dialog->cmdCancelExceed->isEnabled(), c.waiveAgain);
        EXPECT_EQ(dialog->cmdOK->isEnabled(), c.waiveAgain);
        EXPECT_EQ(Str(dialog->txtRemark->text()), "");
        cancel();
    }
}

// The bill number is held for the settlement's transaction with no table of
// the client's: a library without one settles and waives, and an older
// library that has the bill table the client once wrote keeps it as it is.
TEST_F(FineSettlement, a_library_without_a_bill_table_of_the_client_s_settles_and_waives)
{
    const struct {
        const char* name;
        bool olderTable;  // the library has fine_bill_lst, one number in it
    } cases[] = {
        {"without the table", false},
        {"an older library's table", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM wkr_job_qty", "DELETE FROM deposit_account_lst"});
        if (c.olderTable)
            database.run({"CREATE TABLE fine_bill_lst (bill_no varchar(40) CONSTRAINT pk_fine_bill_lst PRIMARY KEY)",
                          "INSERT INTO fine_bill_lst VALUES ('OLD0001')"});
        const QString paying = exampleReader();
        ASSERT_EQ(prepare(paying), 0);
        dialog->txtTrueFineExceed->setText("10.00");
        dialog->txtBillNo->setText("S0001");
        expectSettleQuestion(2);
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "settled, the dialog closes";
        EXPECT_EQ(deposits(paying), "5|0|1|2026-12-0109:30:00|S0001|0001|10|\n");
        EXPECT_EQ(readerRow(paying), "0|0|\n");
        testsupport::DeleteLaterNow();

        const QString waived = exampleReader();
        ASSERT_EQ(prepare(waived), 0);
        dialog->show();
        dialog->txtBillNo->setText("W0001");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        dialog->cmdCancelExceed->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(deposits(waived), "6|0|1|2026-12-0109:30:00|W0001|0001|10|\n");
        EXPECT_EQ(readerRow(waived), "0|0|\n");
        if (dialog && !dialog->IsUnloaded())
            cancel();

        if (c.olderTable) {
            EXPECT_EQ(rows("SELECT bill_no FROM fine_bill_lst"), "OLD0001\n") << "the client writes nothing there";
            database.run({"DROP TABLE fine_bill_lst"});
        }
    }
}

TEST_F(FineSettlement, a_used_bill_number_stops_a_waiver_and_its_cancel_empties_the_number)
{
    const QString reader = exampleReader();
    library.AddPayment({.reader = reader, .bill = "USED1"});
    ASSERT_EQ(prepare(reader), 0);
    dialog->show();
    const std::string before = everything(reader);

    dialog->txtBillNo->setText(" USED1 ");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
    dialog->cmdCancelExceed->click();
    EXPECT_EQ(Str(dialog->txtBillNo->text()), "USED1");
    EXPECT_EQ(dialog->focusWidget(), dialog->txtBillNo);

    dialog->txtBillNo->setText("W0002");
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = "WLT285"});
    dialog->cmdCancelExceed->click();
    EXPECT_EQ(Str(dialog->txtBillNo->text()), "");

    // The settlement refuses the used number too, before its question.
    dialog->txtBillNo->setText("USED1");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
    dialog->cmdOK->click();
    EXPECT_EQ(everything(reader), before);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    cancel();
}

// A bill number typed in lower case and the button pressed by its key (the
// box never loses the focus, so it never upper-cases itself) is stored as
// the button's click stores it, and a used number in upper case is found.
TEST_F(FineSettlement, a_bill_number_typed_in_lower_case_is_stored_upper_cased_and_checked_so)
{
    const struct {
        const char* name;
        bool waiver;
        const char* typed;
        const char* stored;  // empty: refused as used
    } cases[] = {
        {"settlement", false, " yf001 ", "YF001"},
        {"waiver", true, "yf002", "YF002"},
        {"settlement of a used number", false, "used9", ""},
        {"waiver of a used number", true, "used9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = exampleReader();
        library.AddPayment({.reader = reader, .bill = "USED9"});
        ASSERT_EQ(prepare(reader), 0);
        const std::string before = everything(reader);
        dialog->txtBillNo->setText(QString::fromLatin1(c.typed));
        if (!*c.stored)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
        else if (c.waiver)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            expectSettleQuestion(2);
        (c.waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (*c.stored) {
            EXPECT_EQ(rows("SELECT DISTINCT bill_no FROM exceed_fine_lst WHERE cert_id = '" + reader + "'"),
                      std::string(c.stored) + "\n");
            EXPECT_EQ(rows("SELECT bill_no FROM deposit_account_lst WHERE cert_id = '" + reader +
                           "' AND payment_item IN ('5', '6')"),
                      std::string(c.stored) + "\n");
        } else {
            EXPECT_EQ(everything(reader), before);
        }
        cancel();
    }
}

// A text its column cannot hold is refused with a message that names its
// box, before anything is written, and the dialog stays open; the boxes
// themselves take no more than their columns hold, the bill number leaving
// room for the settlement's "C" or "F".
TEST_F(FineSettlement, texts_the_columns_cannot_hold_are_refused_naming_their_box_before_anything_is_written)
{
    setSystemParameters({{9, "2"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const QString lone(QChar(0xD800));
    const struct {
        const char* name;
        bool waiver;
        QString bill;
        QString remark;
        const char* points;  // used; empty none
        const char* refusal;
        QLineEdit* frmLendFine::*box;
    } cases[] = {
        {"settlement, NUL in the remark", false, "B1", QStringLiteral("a") + QChar(0) + "b", "",
         "说明含有无法保存的字符,请重新输入!", &frmLendFine::txtRemark},
        {"settlement, lone surrogate in the remark", false, "B1", "a" + lone, "", "说明含有无法保存的字符,请重新输入!",
         &frmLendFine::txtRemark},
        {"settlement, NUL in the bill number", false, QStringLiteral("B") + QChar(0) + "1", "", "",
         "票据号含有无法保存的字符,请重新输入!", &frmLendFine::txtBillNo},
        {"settlement, the longest remark with its points note", false, "B1", QString(200, u'说'), "1000",
         "说明过长,请重新输入!", &frmLendFine::txtRemark},
        {"waiver, lone surrogate in the remark", true, "B1", lone + "a", "", "说明含有无法保存的字符,请重新输入!",
         &frmLendFine::txtRemark},
        {"waiver, lone surrogate in the bill number", true, "B" + lone, "", "", "票据号含有无法保存的字符,请重新输入!",
         &frmLendFine::txtBillNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = exampleReader();
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        const std::string before = everything(reader);
        dialog->txtBillNo->setText(c.bill);
        dialog->txtRemark->setText(c.remark);
        ASSERT_EQ(dialog->txtRemark->text(), c.remark) << "the box keeps the text";
        dialog->txtTrueFineExceed->setText("8.00");
        if (*c.points)
            usePoints(QString::fromLatin1(c.points));
        // The remark is held to its columns with the points note the
        // settlement adds, which is known once the question is answered.
        if (!c.waiver && dialog->*c.box == dialog->txtRemark)
            expectSettleQuestion(2);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal)});
        (c.waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(everything(reader), before);
        ASSERT_TRUE(dialog && !dialog->IsUnloaded());
        EXPECT_EQ(dialog->focusWidget(), dialog->*c.box);
        cancel();
    }
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
}

TEST_F(FineSettlement, the_boxes_hold_what_the_columns_hold_and_the_longest_bill_number_takes_its_C)
{
    const QString reader = exampleReader();
    ASSERT_EQ(prepare(reader), 0);
    dialog->txtBillNo->setText(QString(40, u'B'));
    dialog->txtRemark->setText(QString(201, u'说'));
    EXPECT_EQ(dialog->txtBillNo->text().size(), 39) << "room for the C or F";
    EXPECT_EQ(dialog->txtRemark->text().size(), 200);
    dialog->txtTrueFineExceed->setText("8.00");
    expectSettleQuestion(2);
    dialog->cmdOK->click();
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "settled";
    EXPECT_EQ(rows("SELECT bill_no FROM deposit_account_lst WHERE cert_id = '" + reader + "' ORDER BY payment_item"),
              Str(QString(39, u'B')) + "\n" + Str(QString(39, u'B')) + "C\n");
    testsupport::DeleteLaterNow();
}

// A character the worker types where only half of it would fit (an emoji,
// two UTF-16 units, at the bill number's 39th or the remark's 200th place)
// is not taken: the box keeps whole characters, and the settlement goes
// through with what it shows.
TEST_F(FineSettlement, an_emoji_typed_where_only_half_of_it_fits_is_not_taken_and_the_box_settles_as_shown)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char* name;
        QLineEdit* frmLendFine::*box;
        QString before;
        QString after;
    } cases[] = {
        {"the bill number's 39th place", &frmLendFine::txtBillNo, QString(38, u'B'), QString(38, u'B')},
        {"the bill number's 38th and 39th places", &frmLendFine::txtBillNo, QString(37, u'B'), QString(37, u'B') + emoji},
        {"the remark's 200th place", &frmLendFine::txtRemark, QString(199, u'说'), QString(199, u'说')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        dialog->txtBillNo->setText("B0005");
        QLineEdit* box = dialog->*c.box;
        box->setText(c.before);
        box->setFocus(Qt::OtherFocusReason);
        box->end(false);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, emoji, Qt::NoModifier);
        EXPECT_EQ(Str(box->text()), Str(c.after));
        dialog->txtTrueFineExceed->setText("8.00");
        expectSettleQuestion(2);
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
        EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "settled";
        const db::Rowset deposit = session->Query(
            "SELECT bill_no, remark FROM deposit_account_lst WHERE cert_id = '" + reader + "' AND payment_item = '5'");
        ASSERT_EQ(deposit.rowCount, 1);
        EXPECT_EQ(Str(deposit.value(0, c.box == &frmLendFine::txtBillNo ? 0 : 1).toText()), Str(c.after));
        testsupport::DeleteLaterNow();
    }
}

// The script's answers, with another desk's work done when a box of the
// code or text first comes: what that desk does while this one asks.
class AnswersWithWorkElsewhere : public ui::ScriptedMessages {
public:
    AnswersWithWorkElsewhere(QString when, std::function<void()> work) : m_when(std::move(when)), m_work(std::move(work)) {}
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        if (m_work && (request.code == m_when || request.text.startsWith(m_when))) {
            m_work();
            m_work = nullptr;
        }
        return ScriptedMessages::showMessage(request);
    }

private:
    QString m_when;
    std::function<void()> m_work;
};

// Another desk of the same worker settles another reader in the same second
// while this one asks its question: both made the same default bill number.
// This desk is told the number is used, writes nothing, and its next try a
// second later makes a fresh one.
TEST_F(FineSettlement, a_default_bill_number_another_desk_took_after_the_check_is_refused_and_the_next_try_makes_a_fresh_one)
{
    const struct {
        const char* name;
        bool waiver;
        const char* question;
    } cases[] = {
        {"settlement", false, "已选择"},
        {"waiver", true, "WLT285"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM deposit_account_lst"});
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        const QString reader = exampleReader();
        const QString elsewhere = newReader({});
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        LIB_DB_Rollback();
        const std::string before = everything(reader);
        AnswersWithWorkElsewhere answers(QString::fromUtf8(c.question), [&] {
            library.AddPayment({.reader = elsewhere, .item = "5", .bill = "000120261201093000"});
        });
        ui::ScopedMessageSeam answering(answers);
        if (c.waiver)
            answers.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            answers.queueAnswer(ui::MessageAnswer::Ok, {.text = "已选择2条记录,即将进行交款操作,是否继续?"});
        answers.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
        (c.waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(answers.stepsLeft(), 0u);
        EXPECT_EQ(everything(reader), before);
        EXPECT_EQ(rows("SELECT count(*) FROM deposit_account_lst WHERE bill_no = '000120261201093000'"), "1\n");
        ASSERT_TRUE(dialog && !dialog->IsUnloaded());
        EXPECT_EQ(Str(dialog->txtBillNo->text()), "") << "the used default is not offered again";
        EXPECT_EQ(dialog->focusWidget(), dialog->txtBillNo);
        EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader))) << "nothing is held";

        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 1)));
        answers.queueAnswer(ui::MessageAnswer::Ok);
        (c.waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(answers.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT DISTINCT bill_no FROM exceed_fine_lst WHERE cert_id = '" + reader + "'"),
                  "000120261201093001\n");
        EXPECT_EQ(answers.problems().join('\n').toStdString(), "");
        cancel();
    }
}

// A settlement that leaves part of the fine uncollected, or paid in points,
// writes the number with "C" or "F" after it too: a number already used so
// is refused as the number itself is, and nothing is written.
TEST_F(FineSettlement, a_number_the_uncollected_or_points_part_would_write_already_used_is_refused_with_ELT179)
{
    setSystemParameters({{9, "2"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const struct {
        const char* name;
        const char* used;
        const char* actual;
        const char* points;  // used; "" none
        bool refused;
    } cases[] = {
        {"uncollected part", "K0001C", "8.00", "", true},
        {"points part", "K0001F", "10.00", "100", true},
        {"both parts, the points' number used", "K0001F", "8.00", "100", true},
        {"no uncollected part writes no C", "K0001C", "10.00", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM deposit_account_lst"});
        const QString reader = exampleReader();
        pointsRule(reader, 1500);
        library.AddPayment({.reader = newReader({}), .item = "6", .bill = c.used});
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtTrueFineExceed->setText(c.actual);
        dialog->txtBillNo->setText("K0001");
        if (*c.points)
            usePoints(c.points);
        const std::string before = everything(reader);
        expectSettleQuestion(2);
        if (c.refused)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
        dialog->cmdOK->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (c.refused) {
            EXPECT_EQ(everything(reader), before);
            ASSERT_TRUE(dialog && !dialog->IsUnloaded());
            EXPECT_EQ(Str(dialog->txtBillNo->text()), "K0001") << "a typed number stays";
            cancel();
        } else {
            EXPECT_EQ(rows("SELECT count(*) FROM deposit_account_lst WHERE cert_id = '" + reader + "' AND bill_no = 'K0001'"),
                      "1\n");
            testsupport::DeleteLaterNow();
        }
    }
}

// ---- An open dialog and the other desks -----------------------------------------

// While the dialog waits for the worker, another desk looks a reader up,
// takes a request for another reader and opens the dialog of a third: on
// SQLite, where a transaction holds the whole library, the dialog holds
// nothing, and none of them waits (the other desk's lock timeout would end
// each with ORA-00054). The worker then settles, the settlement reading
// again under the reader's lock what it rests on; a fine the other desk
// settled meanwhile is told in the desk's words and nothing is written.
TEST_F(FineSettlement, other_desks_work_at_once_while_the_dialog_waits_and_a_fine_settled_meanwhile_is_told)
{
    const struct {
        const char* name;
        bool settledElsewhere;
    } cases[] = {
        {"nothing changed", false},
        {"the first fine settled at the other desk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On PostgreSQL the open dialog holds its fine rows: no other desk
        // settles them meanwhile.
        if (c.settledElsewhere && testsupport::CurrentBackend() != db::Backend::Sqlite)
            continue;
        const QString bill = c.settledElsewhere ? QStringLiteral("S0002") : QStringLiteral("S0001");
        const QString reader = exampleReader();
        const QString another = newReader({});
        const QString third = newReader({{"A01", 2.00}});
        const auto title = library.AddTitle({});
        library.AddCopy({.title = title, .location = "B01"});
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtBillNo->setText(bill);
        std::string before;
        messages.queueModal(
            [&](QDialog&) {
                auto otherDesk = database.connect(1000);
                EXPECT_EQ(otherDesk->Query("SELECT name FROM reader WHERE cert_id = '" + another + "'").rowCount, 1);
                EXPECT_NO_THROW({
                    otherDesk->Begin();
                    demo::FixtureBuilder(*otherDesk).AddRequest(
                        {.reader = another, .title = title, .holding = "B01", .pickup = "A01"});
                    otherDesk->Commit();
                });
                EXPECT_NO_THROW({
                    otherDesk->Begin();
                    EXPECT_EQ(otherDesk->Query(FineRowsLockStatement(third)).rowCount, 1);
                    otherDesk->Rollback();
                });
                if (c.settledElsewhere)
                    settledElsewhere(reader, 1, 6.00);
                before = everything(reader);
                expectSettleQuestion(2);
                if (c.settledElsewhere)
                    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已被其他工作站修改，请重新读取后再试。"});
                dialog->cmdOK->click();
                if (dialog && !dialog->IsUnloaded())
                    dialog->cmdCancel->click();
            },
            "frmLendFine");
        dialog->ShowModal();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + another + "'"), "1\n");
        if (c.settledElsewhere) {
            EXPECT_EQ(everything(reader), before);
        } else {
            EXPECT_EQ(rows("SELECT count(*) FROM exceed_fine_lst WHERE cert_id = '" + reader +
                           "' AND debt_deal_flag = '1' AND bill_no = '" + bill + "'"),
                      "2\n");
            EXPECT_EQ(readerRow(reader), "0|0|\n");
        }
        testsupport::DeleteLaterNow();
    }
}

// ---- Two workstations at one reader's fines ------------------------------------

// The second workstation is the client: its dialog is prepared, then its
// transaction ends as the settlement's first write step ends it, and the
// first workstation settles the reader's first fine and commits before the
// second clicks.
TEST_F(FineSettlement, a_second_workstation_finds_the_rows_settled_meanwhile_and_writes_nothing)
{
    setSystemParameters({{9, "2"}, {50, "1"}});
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const struct {
        const char* name;
        bool waiver;
        bool points;  // the first workstation spent the points instead
        const char* refusal;
    } cases[] = {
        {"settlement", false, false, "该记录已被其他工作站修改，请重新读取后再试。"},
        {"waiver", true, false, "该记录已被其他工作站修改，请重新读取后再试。"},
        {"points", false, true, "积分不足"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = exampleReader(3.00);
        pointsRule(reader, 1500);
        ASSERT_EQ(prepare(reader), 0);
        dialog->txtBillNo->setText("B0002");
        if (c.points)
            usePoints("1000");
        LIB_DB_Rollback();
        if (c.points) {
            auto other = database.connect();
            other->Begin();
            desktest::CallProcedure(*other, "Begin XT_reader_credit('" + reader +
                                                "','900002','-800','积分抵扣超期罚款0.80','2026-12-0109:29:00','0002'); end;");
            other->Commit();
        } else {
            settledElsewhere(reader, 1, 6.00);
        }
        const std::string before = everything(reader);
        if (c.waiver)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            expectSettleQuestion(3);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal)});
        (c.waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(everything(reader), before);
        ASSERT_TRUE(dialog && !dialog->IsUnloaded());
        EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader))) << "nothing is held";
        if (!c.points) {
            EXPECT_EQ(rows("SELECT count(*), sum(payment_money) FROM deposit_account_lst WHERE cert_id = '" + reader + "'"),
                      "1|6\n");
            EXPECT_EQ(rows("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'"), "7\n");
        }
        cancel();
    }
}

class FineSettlementOnPostgres : public FineSettlement {};

// Two settlements meet at the reader's row: the second workstation is told
// the row is locked, waits until the first has committed, and its next
// click finds the first's rows settled. The money is counted once.
TEST_F(FineSettlementOnPostgres, two_settlements_racing_for_one_reader_count_the_money_once)
{
    const QString reader = exampleReader(3.00);
    ASSERT_EQ(prepare(reader), 0);
    dialog->txtBillNo->setText("B0002");
    const QString first = propNo(reader, 1);
    desktest::OtherWorkstation other(
        database,
        [&](db::Connection& elsewhere) {
            elsewhere.Query("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "' FOR UPDATE");
        },
        [&](db::Connection& elsewhere) {
            const db::Rowset fine =
                elsewhere.Query("SELECT lend_date FROM exceed_fine_lst WHERE prop_no = '" + first + "'");
            desktest::CallProcedure(elsewhere, "Begin LT_UPD_exceed_fine_lst('" + first + "','" + reader + "','" +
                                                 fine.value(0, 0).toText() +
                                                 "',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,6,'OTHER1','2026-12-0109:29:00',"
                                                 "'1','0002','～',NULL,NULL); end;");
            desktest::CallProcedure(elsewhere, "Begin INSERT_DEPOSIT_ACCOUNT_LST('" + reader +
                                                 "','5','0','1','2026-12-0109:29:00','OTHER1','0002','6',''); end;");
            elsewhere.Execute("UPDATE reader SET debt_flag = debt_flag - 6 WHERE cert_id = '" + reader + "'");
        });
    // The dialog's fine rows are let go as the settlement lets them go before
    // it locks the reader; the other workstation holds the reader.
    LIB_DB_Rollback();
    other.start();
    expectSettleQuestion(3);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已经被锁定!"});
    dialog->cmdOK->click();
    EXPECT_EQ(other.finish(), "");
    ASSERT_TRUE(dialog && !dialog->IsUnloaded());
    EXPECT_EQ(rows("SELECT count(*) FROM exceed_fine_lst WHERE cert_id = '" + reader + "' AND debt_deal_flag = '1'"), "1\n");

    const std::string before = everything(reader);
    expectSettleQuestion(3);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已被其他工作站修改，请重新读取后再试。"});
    dialog->cmdOK->click();
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(everything(reader), before);
    EXPECT_EQ(rows("SELECT count(*), sum(payment_money) FROM deposit_account_lst WHERE cert_id = '" + reader + "'"), "1|6\n");
    EXPECT_EQ(rows("SELECT debt_flag FROM reader WHERE cert_id = '" + reader + "'"), "7\n");
    cancel();
}

// Another desk holds the fine a waiver leaves (its own dialog opening on
// it) when the dialog lists what is left: the waiver was committed, so the
// worker is told it was saved after the locked-record message, and the
// dialog closes rather than go on listing the waived rows as unpaid.
TEST_F(FineSettlementOnPostgres, a_waiver_whose_rest_another_desk_holds_is_told_as_saved_and_the_dialog_closes)
{
    const QString reader = exampleReader(3.00, "B01");
    ASSERT_EQ(prepare(reader), 0);
    dialog->show();
    dialog->txtBillNo->setText("W0003");
    const QString left =
        session->Query("SELECT prop_no FROM exceed_fine_lst WHERE cert_id = '" + reader + "' AND location_f = 'B01'")
            .value(0, 0)
            .toText();
    desktest::OtherWorkstation other(
        database,
        [&](db::Connection& elsewhere) {
            elsewhere.Query("SELECT prop_no FROM exceed_fine_lst WHERE prop_no = '" + left + "' FOR UPDATE");
        },
        [](db::Connection&) {});
    // The dialog's rows are let go as the waiver lets them go before it locks
    // the reader, and the other desk takes the one left.
    LIB_DB_Rollback();
    other.start();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已经被锁定!"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "免罚已保存,未能重新读取剩余的超期罚款记录!"});
    dialog->cmdCancelExceed->click();
    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_TRUE(!dialog || dialog->IsUnloaded()) << "no waived row stays listed as unpaid";
    EXPECT_EQ(rows("SELECT count(*), sum(fine_amt) FROM exceed_fine_lst WHERE cert_id = '" + reader +
                   "' AND debt_deal_flag = '1' AND bill_no = 'W0003'"),
              "2|10\n");
    EXPECT_EQ(deposits(reader), "6|0|1|2026-12-0109:30:00|W0003|0001|10|\n");
    EXPECT_EQ(readerRow(reader), "3|0|\n");
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 3);
    EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader))) << "nothing is held";
    testsupport::DeleteLaterNow();
}

// Two clicks a few seconds apart on one open dialog: the dialog's
// preparation transaction stays open between them, and each click reads
// the server's clock afresh: the default bill number of a click after an
// ELT179 is a fresh one, and a settlement records its own time, not the
// first click's.
TEST_F(FineSettlementOnPostgres, each_click_on_the_open_dialog_takes_its_own_time)
{
    db::ServerClock::Reset();
    const auto secondAfter = [&](const QString& stamp) {
        // The server's clock past the second the stamp names: a fresh
        // session's reading, asked until it is.
        auto clock = database.connect();
        clock->SetServerClockInterval(std::chrono::milliseconds(0));
        while (clock->ServerTimestamp().toString("yyyyMMddhhmmss") <= stamp)
            std::this_thread::yield();
    };
    const QString reader = exampleReader();
    // Every reading of the desk asks the server, as the waits below do.
    gOraDatabase->connection().SetServerClockInterval(std::chrono::milliseconds(0));
    ASSERT_EQ(prepare(reader), 0);

    // A click refused for its amount leaves its default number in the box.
    dialog->txtTrueFineExceed->setText("0");
    expectSettleQuestion(2);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实际罚款额为0,请使用免罚!"});
    dialog->cmdOK->click();
    const QString first = dialog->txtBillNo->text();
    ASSERT_EQ(first.size(), 18) << Str(first);
    // Another desk of the worker takes that number.
    library.AddPayment({.reader = newReader({}), .item = "5", .bill = first});
    secondAfter(first.mid(4));

    // Emptied, the box gets a fresh default number, not the used one.
    dialog->txtBillNo->clear();
    dialog->txtTrueFineExceed->setText("0");
    expectSettleQuestion(2);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实际罚款额为0,请使用免罚!"});
    dialog->cmdOK->click();
    const QString second = dialog->txtBillNo->text();
    EXPECT_GT(second, first);
    secondAfter(second.mid(4));

    // The settlement, a second later still, records its own time.
    dialog->txtTrueFineExceed->setText("10.00");
    expectSettleQuestion(2);
    dialog->cmdOK->click();
    EXPECT_EQ(messages.stepsLeft(), 0u);
    const db::Rowset paid = session->Query("SELECT bill_no, payment_time FROM deposit_account_lst WHERE cert_id = '" +
                                           reader + "'");
    ASSERT_EQ(paid.rowCount, 1);
    EXPECT_EQ(Str(paid.value(0, 0).toText()), Str(second));
    const QString time = paid.value(0, 1).toText();
    EXPECT_GT(QString(time).remove('-').remove(':'), second.mid(4)) << Str(time);
    testsupport::DeleteLaterNow();
}

// Two desks take one bill number at the same moment: two desks of one
// worker settling two readers in the same second with the bill box empty
// (one default number), or two workers typing one number. The other desk
// holds the number as the dialog holds it and has written its deposit, until
// it commits; this desk's claim waits for that commit, finds the number taken,
// is told it is used, and writes nothing. No table of the client's is there
// to decide between them. A default number goes from the box
// so that the next try makes a fresh one; a typed one stays.
TEST_F(FineSettlementOnPostgres, two_settlements_with_one_bill_number_leave_one_of_them_refused_with_ELT179)
{
    const struct {
        const char* name;
        QString typed;   // in the bill box; empty for the default number
        QString bill;    // the number the other desk takes
        QString worker;  // the other desk's worker
        QString actual;  // the amount this desk settles; empty for the whole 10.00
    } cases[] = {
        {"one worker's default number", QString(), QStringLiteral("000120261201093000"), QStringLiteral("0001"), QString()},
        {"one number typed by two workers", QStringLiteral("YF777"), QStringLiteral("YF777"), QStringLiteral("0002"),
         QString()},
        {"the number of this desk's uncollected part", QStringLiteral("YF778"), QStringLiteral("YF778C"),
         QStringLiteral("0002"), QStringLiteral("8.00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = exampleReader();
        const QString elsewhere = newReader({});
        ASSERT_EQ(prepare(reader), 0);
        LIB_DB_Rollback();
        const std::string before = everything(reader);
        desktest::OtherWorkstation other(
            database,
            [&](db::Connection& otherDesk) {
                otherDesk.HoldForTransaction(FineBillHoldName(c.bill));
                desktest::CallProcedure(otherDesk, "Begin INSERT_DEPOSIT_ACCOUNT_LST('" + elsewhere +
                                                   "','5','0','1','2026-12-0109:30:00','" + c.bill + "','" +
                                                   c.worker + "','6',''); end;");
            },
            [](db::Connection&) {});
        other.start();
        dialog->txtBillNo->setText(c.typed);
        if (!c.actual.isEmpty())
            dialog->txtTrueFineExceed->setText(c.actual);
        expectSettleQuestion(2);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT179"});
        dialog->cmdOK->click();
        EXPECT_EQ(other.finish(), "");
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(everything(reader), before);
        EXPECT_EQ(rows("SELECT count(*) FROM deposit_account_lst WHERE bill_no = '" + c.bill + "'"), "1\n");
        ASSERT_TRUE(dialog && !dialog->IsUnloaded());
        EXPECT_EQ(Str(dialog->txtBillNo->text()), Str(c.typed));
        cancel();
    }
}

}  // namespace
