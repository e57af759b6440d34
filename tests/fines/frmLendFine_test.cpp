/*
 * Tests the overdue-fine dialog frmLendFine through the LendFineDialog fixture. Each test makes a
 * reader with unpaid fines at A01, the desk's scope, or at B01 and C01, which lie outside it. It
 * opens the dialog with prepare(), which sets the current reader and the desk's debt before
 * initShowForm, and it always calls cancel() before the next case so that the dialog's transaction
 * rolls back. The tests cover the grid and its totals, selecting rows by mouse, keyboard and drag,
 * the credit-points timer, the lending and return desks, bill-number input, and row locks between
 * workstations on PostgreSQL.
 */
#include "fines/frmLendFine.h"

#include "circrules/circrules.h"
#include "core/formhelpers.h"
#include "core/startupreaders.h"
#include "fines/finerecords.h"
#include "fines/finewindows.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/forms.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/otherworkstation.h"
#include "tests/fines/lendfinefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using desktest::Str;

using finetest::LendFineDialog;

TEST_F(LendFineDialog, the_preparation_lists_the_unpaid_fines_with_their_totals_scope_and_rounding)
{
    // totals is "total/allowed/actual". In headers a ★ marks a selected row, and red lists the
    // numbers of out-of-scope rows run together. In the first case, 1.00+0.70+2.50 gives a total
    // of 4.20; the B01 row is out of scope, so 3.50 is allowed; rows 1 and 3 are selected and row
    // 2 is red.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> fines;
        const char* parameter9;
        const char* totals;  // 总欠款/可罚款/实罚款
        const char* headers;
        const char* red;
        bool settle;
        bool waive;
    } cases[] = {
        {"two here and one elsewhere", {{"A01", 1.00}, {"B01", 0.70}, {"A01", 2.50}}, "2", "4.20/3.50/3.50", "1★|2|3★", "2", true, true},
        {"parameter 0 cuts", {{"A01", 12.37}}, "0", "12.37/12.37/12.30", "1★", "", true, true},
        {"parameter 1 cuts", {{"A01", 12.37}}, "1", "12.37/12.37/12.30", "1★", "", true, true},
        {"parameter 2 rounds half a jiao up", {{"A01", 12.35}}, "2", "12.35/12.35/12.40", "1★", "", true, true},
        {"parameter 2 rounds less down", {{"A01", 12.34}}, "2", "12.34/12.34/12.30", "1★", "", true, true},
        {"parameter 3 leaves the box", {{"A01", 12.37}}, "3", "12.37/12.37/", "1★", "", true, true},
        {"every fine elsewhere", {{"B01", 0.70}, {"C01", 1.20}}, "2", "1.90/0.00/0.00", "1|2", "12", false, false},
    };
    // Parameter 9 decides how the actual amount is rounded. For 12.37, "0" and "1" cut it to
    // 12.30, "2" rounds 12.35 up to 12.40 and 12.34 down to 12.30, and "3" leaves the box empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for every case, because the preparation reads the parameter when it fills the
        // actual amount.
        setSystemParameters({{9, c.parameter9}});
        const QString reader = newReader(c.fines);
        ASSERT_EQ(prepare(reader), 0);
        EXPECT_EQ(Str(dialog->windowTitle()), "超期罚款(张三：" + Str(reader) + ")");
        EXPECT_EQ(totals(), c.totals);
        EXPECT_EQ(headers(), c.headers);
        EXPECT_EQ(redRows(), c.red);
        // m_intCount must equal the rows the grid really has selected, and the later tests hold it
        // to that after every change.
        EXPECT_EQ(dialog->m_intCount, selectedRows());
        // When every fine is out of scope, as in the last case, both buttons stay disabled.
        EXPECT_EQ(dialog->cmdOK->isEnabled(), c.settle);
        EXPECT_EQ(dialog->cmdCancelExceed->isEnabled(), c.waive);
        EXPECT_EQ(Str(dialog->lblPrint->text()), "本次实际支付(元)： " + Str(dialog->txtTrueFineExceed->text()));
        // The settlement's upper bound is the allowed amount plus 0.05, so an allowed 3.50 gives
        // 3.55.
        EXPECT_DOUBLE_EQ(dialog->m_dblMaxFine, rt::Val(dialog->txtAllowFine->text()) + 0.05);
        EXPECT_EQ(Str(dialog->txtBillNo->text()), "");
        // The fixture books each fine as one day late, so row 1 shows one day.
        EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 6)), "1天");
        EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 3)), "红楼梦");
        // The fixture grants no rights here, so the actual amount is read-only and the payment
        // type stays on its first entry.
        EXPECT_TRUE(dialog->txtTrueFineExceed->isReadOnly()) << "the worker lacks 4040";
        EXPECT_FALSE(dialog->cboFineType->isEnabled()) << "the worker lacks 4043";
        EXPECT_EQ(Str(dialog->cboFineType->currentText()), "现金");
        EXPECT_FALSE(dialog->chkCredit->isVisibleTo(dialog)) << "parameter 50 is off";
        // Cancelling rolls back what the preparation did, so the next case starts from the
        // committed tables.
        cancel();
    }
}

TEST_F(LendFineDialog, the_debt_is_corrected_to_the_listed_total_inside_the_open_transaction)
{
    // The desk read 4.20 while the table holds 9.99: equal to the listed
    // fines, so nothing is written.
    QString reader = newReader({{"A01", 4.20}});
    // The stored debt no longer matches the 4.20 of listed fines.
    database.run({"UPDATE reader SET debt_flag = 9.99 WHERE cert_id = '" + reader + "'"});
    // The desk's 4.2 equals the listed total, so the preparation writes nothing, and the session
    // still reads 9.99.
    ASSERT_EQ(prepare(reader, 4.2), 0);
    EXPECT_DOUBLE_EQ(clientDebt(reader), 9.99);
    cancel();

    // The desk read 9.99: corrected to 4.20 until 取消 rolls it back; the
    // desk is told 4.20 all the same. On SQLite, where the dialog holds
    // nothing while it is open, the correction goes with the preparation.
    ASSERT_EQ(prepare(reader, 9.99), 0);
    // The desk read 9.99, which differs from the listed 4.20. On PostgreSQL the session sees the
    // correction inside the open transaction. On SQLite it has already been undone by the time
    // this is read.
    EXPECT_DOUBLE_EQ(clientDebt(reader), testsupport::CurrentBackend() == db::Backend::Sqlite ? 9.99 : 4.2);
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 4.2);
    cancel();
    // After the rollback the table holds 9.99 again, while the desk's global keeps the listed 4.2.
    EXPECT_DOUBLE_EQ(clientDebt(reader), 9.99);
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 4.2);

    // Nothing unpaid behind a debt of 0.10: the debt is cleared for good and
    // no dialog opens.
    reader = newReader({});
    // A debt of 0.10 with no fine rows behind it.
    database.run({"UPDATE reader SET debt_flag = 0.1 WHERE cert_id = '" + reader + "'"});
    gstrCurCertId = reader;
    gdblRedrDebt = 0.1;
    // Called with no parent, as the desk does. With no unpaid rows it clears the debt and opens
    // nothing.
    OpenLendFineDialog(nullptr);
    EXPECT_TRUE(messages.dialogs().empty());
    // storedDebt reads through the fixture's own session, so a 0 here means the clearing was
    // committed.
    EXPECT_DOUBLE_EQ(storedDebt(reader), 0);
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
    // Either no form is loaded, or the last one loaded is not this dialog.
    EXPECT_TRUE(ui::LoadedForms().empty() || Str(ui::LoadedForms().back().window->objectName()) != "frmLendFine");
}

TEST_F(LendFineDialog, an_hour_fine_shows_its_whole_date_times_and_the_hour_marks_passed_and_a_day_fine_its_days)
{
    const QString reader = newReader({});
    const auto copy = library.AddCopy({.location = "A01"});
    // Two rows are inserted by hand so their time units and dates can be chosen. The hour fine was
    // due at 03-01 10:00 and came back at 03-02 12:30, 26.5 hours later, so 26 whole hours have
    // passed; at 0.10 an hour that is 2.60. The day fine was due 03-01 and came back 03-05, so it
    // is 4 days late. The debt of 3 is 2.60 + 0.40.
    database.run({"INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, norm_ret_date, fine_amt, "
                  "debt_deal_flag, time_unit, location_f, remark) VALUES ('" + copy.propNo + "', '" + reader +
                  "', '2021-02-2810:00:00', '2021-03-0212:30:00', '2021-03-0110:00:00', 2.6, '0', 'H', 'A01', "
                  "'26首期小时 * 0.10')",
                  // A day fine whose loan history is gone: its days come from its dates.
                  "INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, norm_ret_date, fine_amt, "
                  "debt_deal_flag, time_unit, location_f) VALUES ('" + copy.propNo + "', '" + reader +
                  "', '2021-03-0109:00:00', '2021-03-0514:00:00', '2021-03-01', 0.4, '0', 'D', 'A01')",
                  "UPDATE reader SET debt_flag = 3 WHERE cert_id = '" + reader + "'"});
    ASSERT_EQ(prepare(reader), 0);
    // An hour fine keeps the full date and time in the lend and return columns, while the day fine
    // in row 2 shows dates only.
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 4)), "2021-02-2810:00:00");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 5)), "2021-03-0212:30:00");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 6)), "26小时");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 7)), "2.60");
    // Column 8 shows the location's name rather than its code A01.
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 8)), "总馆借书处");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 9)), "2021-03-0110:00:00");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(1, 10)), "26首期小时 * 0.10");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(2, 4)), "2021-03-01");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(2, 5)), "2021-03-05");
    EXPECT_EQ(Str(dialog->spdFine->TextMatrix(2, 6)), "4天");
    cancel();
}

TEST_F(LendFineDialog, every_change_of_the_selection_counts_again_and_no_red_row_stays_selected)
{
    // Row 2 is the B01 fine. The total is 4.50 (1.00+0.70+2.50+0.30) and the allowed amount 3.80.
    const QString reader = newReader({{"A01", 1.00}, {"B01", 0.70}, {"A01", 2.50}, {"A01", 0.30}});
    ASSERT_EQ(prepare(reader), 0);
    dialog->show();
    ui::Grid& grid = *dialog->spdFine;
    EXPECT_EQ(headers(), "1★|2|3★|4★");
    EXPECT_EQ(totals(), "4.50/3.80/3.80");

    // A click on the red row: refused with its location, nothing counted.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "本地无权处理 东校区书库 的超期罚款"});
    // Selecting is refused, so the totals keep their values.
    desktest::ClickCell(grid, 2, 1);
    EXPECT_FALSE(grid.RowSelected(2));
    EXPECT_EQ(totals(), "4.50/3.80/3.80");

    // The keyboard takes the third row out.
    grid.setFocus();
    grid.SetActiveCell(3, 1);
    // Space toggles the active row: row 3's 2.50 comes out, 3.80 − 2.50 = 1.30, and two rows stay
    // selected.
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(headers(), "1★|2|3|4★");
    EXPECT_EQ(totals(), "4.50/1.30/1.30");
    EXPECT_EQ(dialog->m_intCount, 2);
    EXPECT_EQ(Str(dialog->lblPrint->text()), "本次实际支付(元)： 1.30");

    // Select-all takes the red row too, which is let go again.
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(headers(), "1★|2|3★|4★");
    EXPECT_FALSE(grid.RowSelected(2));
    EXPECT_EQ(totals(), "4.50/3.80/3.80");
    EXPECT_EQ(dialog->m_intCount, 3);

    // A drag from the fourth row up to the first over the red row: the rows
    // are taken out, then a drag back selects them all but the red one.
    const auto middleOf = [&](int row) {
        const int headerWidth = grid.verticalHeader()->width();
        const int headerHeight = grid.horizontalHeader()->height();
        return QPoint((grid.ColPos(1) + grid.ColWidth(1) / 2) / 15 - headerWidth,
                      (grid.RowPos(row) + grid.RowHeight(row) / 2) / 15 - headerHeight);
    };
    // A press, one move with the left button held, then a release. This is enough for the grid to
    // see a drag-select.
    const auto drag = [&](int from, int to) {
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, middleOf(from));
        QMouseEvent move(QEvent::MouseMove, middleOf(to), grid.viewport()->mapToGlobal(middleOf(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, middleOf(to));
    };
    // Dragging from row 4 to row 3 takes both rows out, leaving only row 1's 1.00.
    drag(4, 3);
    EXPECT_EQ(headers(), "1★|2|3|4");
    EXPECT_EQ(totals(), "4.50/1.00/1.00");
    // Dragging from row 4 back to row 1 selects rows 1 to 4; row 2 is dropped as red, which leaves
    // 3.80.
    drag(4, 1);
    EXPECT_EQ(headers(), "1★|2|3★|4★");
    EXPECT_FALSE(grid.RowSelected(2));
    EXPECT_EQ(totals(), "4.50/3.80/3.80");
    EXPECT_EQ(dialog->m_intCount, selectedRows());
    cancel();
}

// The fines are 0.05 here and 0.70 at B01.
TEST_F(LendFineDialog, a_payable_five_fen_may_be_settled_as_prepared_but_not_after_a_click)
{
    setSystemParameters({{9, "3"}});
    const QString reader = newReader({{"A01", 0.05}, {"B01", 0.70}});
    ASSERT_EQ(prepare(reader), 0);
    dialog->show();
    // As prepared, the allowed amount counts the 0.70 row too, so settling is enabled.
    EXPECT_TRUE(dialog->cmdOK->isEnabled()) << "above 0";
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "本地无权处理 东校区书库 的超期罚款"});
    // The click recounts the allowed amount over the A01 row alone, which leaves 0.05.
    desktest::ClickCell(*dialog->spdFine, 2, 1);
    EXPECT_EQ(Str(dialog->txtAllowFine->text()), "0.05");
    // Below 0.10 settling is disabled, but waiving stays enabled.
    EXPECT_FALSE(dialog->cmdOK->isEnabled()) << "under 0.10";
    EXPECT_TRUE(dialog->cmdCancelExceed->isEnabled());
    cancel();
}

TEST_F(LendFineDialog, credit_points_pay_part_of_the_actual_amount_at_the_rule_s_rate)
{
    // Parameter 9 "0" cuts the actual amount to the jiao. Parameter 50 "1" shows the credit-points
    // box.
    setSystemParameters({{9, "0"}, {50, "1"}});
    // A rule of −100 points is shown as 100 points per jiao. LoadBaseCodeTables reloads it into
    // the globals the dialog reads.
    library.AddCreditRule({.code = "900002", .points = -100});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    // The cases run as follows. 50 points are less than one jiao, so the box is refused. 50 points
    // are worth 0.05, which leaves 0.95 to pay. −50 is taken as 50. 400 points, worth 0.40, are
    // more than a 0.30 fine, so the box goes back to 0. A request for 800 of 500 held points is
    // held to 500, worth 0.50.
    const struct {
        const char* name;
        int points;        // the reader's
        double fine;
        const char* asked;
        const char* refusal;  // "" none
        bool checked;         // afterwards
        const char* credit;   // txtCredit afterwards
        const char* value;    // lblRemark
        const char* print;
    } cases[] = {
        {"fewer points than a jiao", 50, 1.00, nullptr, "E积分不足", false, "0", "0", "本次实际支付(元)： 1.00"},
        {"50 points off 1.00", 500, 1.00, "50", "", true, "50", "0.05", "本次实际支付(元)：0.95"},
        {"a negative number is taken as its size", 500, 1.00, "-50", "", true, "50", "0.05", "本次实际支付(元)：0.95"},
        {"worth more than 0.30", 500, 0.30, "400", "E超过所需抵扣金额,请重新输入", true, "0", "0.00", "本次实际支付(元)：0.30"},
        {"more than the reader has", 500, 10.00, "800", "", true, "500", "0.50", "本次实际支付(元)：9.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = newReader({{"A01", c.fine}});
        library.AddCreditPoints({.reader = reader, .points = c.points});
        ASSERT_EQ(prepare(reader), 0);
        EXPECT_TRUE(dialog->chkCredit->isVisibleTo(dialog));
        EXPECT_EQ(Str(dialog->chkCredit->text()), "积分抵扣(100积分/角)");
        EXPECT_EQ(Str(dialog->txtCredit->text()), "0");
        EXPECT_EQ(Str(dialog->lblCredit->text()), std::to_string(c.points));
        // The table's refusal texts begin with a marker character, which is dropped before the
        // text is matched against the message.
        if (*c.refusal)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal).mid(1)});
        dialog->chkCredit->click();
        if (c.asked) {
            dialog->txtCredit->setText(QString::fromLatin1(c.asked));
            // Calls the timer's slot directly, so the test does not wait for the timer to fire.
            dialog->tmrCredit_Timer();
        }
        EXPECT_EQ(dialog->chkCredit->isChecked(), c.checked);
        EXPECT_EQ(dialog->txtCredit->isEnabled(), c.checked);
        // The timer runs only while the box is checked.
        EXPECT_EQ(dialog->tmrCredit->isActive(), c.checked);
        EXPECT_EQ(Str(dialog->txtCredit->text()), c.credit);
        EXPECT_EQ(Str(dialog->lblRemark->text()), c.value);
        EXPECT_EQ(Str(dialog->lblPrint->text()), c.print);
        // The timer never changes the actual amount.
        EXPECT_EQ(Str(dialog->txtTrueFineExceed->text()), Str(FineMoneyText(FineFen(c.fine) - FineFen(c.fine) % 10)));
        cancel();
    }

    // A rule switched off, or none at all, offers no points.
    for (const bool ruleThere : {true, false}) {
        SCOPED_TRACE(ruleThere ? "switched off" : "missing");
        if (ruleThere)
            library.AddCreditRule({.code = "900002", .points = -100, .enabled = false});
        else
            database.run({"DELETE FROM reader_credit_rule"});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        ASSERT_EQ(prepare(newReader({{"A01", 1.00}})), 0);
        EXPECT_FALSE(dialog->chkCredit->isVisibleTo(dialog));
        EXPECT_EQ(dialog->m_lngCreditRate, ruleThere ? kCreditRuleDisabled : 0);
        cancel();
    }
}

TEST_F(LendFineDialog, the_desk_opens_it_on_lending_and_on_return_and_escape_lets_the_fines_go)
{
    // Registers the fine window so the desk can open it by name.
    RegisterFineWindows();
    setSystemParameters({{9, "2"}, {6, "100"}});
    // Run after the dialog has gone: an update of the reader's fine rows from another session must
    // not throw, which shows no lock is held.
    const auto expectFree = [&](const QString& reader) {
        // Another desk could take the rows at once: nothing is held.
        EXPECT_NO_THROW(session->Execute("UPDATE exceed_fine_lst SET remark = remark WHERE cert_id = '" + reader + "'"));
    };
    // Queued before the desk opens the dialog, and run while the dialog is modal. The dialog must
    // belong to the desk, and the focus must start on the bill number. Return in that box must not
    // settle anything. Escape then closes the dialog with the fines left unpaid.
    const auto answerDialog = [&](const QString& reader, const char* rows) {
        messages.queueModal(
            [this, reader, rows](QDialog& shown) {
                auto& fine = static_cast<frmLendFine&>(shown);
                EXPECT_EQ(Str(fine.windowTitle()), "超期罚款(张三：" + Str(reader) + ")");
                EXPECT_EQ(fine.focusWidget(), fine.txtBillNo);
                EXPECT_EQ(Str(fine.txtTotalFine->text()), rows);
                EXPECT_EQ(fine.parentWidget(), desk.data());
                // 票据号 takes a scan's Enter without settling anything.
                QTest::keyClicks(fine.txtBillNo, "d0001");
                QTest::keyClick(fine.txtBillNo, Qt::Key_Return);
                EXPECT_TRUE(fine.isVisible());
                QTest::keyClick(&fine, Qt::Key_Escape);
            },
            "frmLendFine");
    };

    // Lending: the reader's card at the desk.
    openDesk("Lend");
    // With this global on, reading a card at the lending desk opens the dialog.
    gintFineLend = 1;
    const auto lender = addReader({});
    addFine(lender.certId, "A01", 1.20);
    answerDialog(lender.certId, "1.20");
    scan(lender.card);
    EXPECT_EQ(messages.dialogs().size(), 1u);
    // After Escape the desk's detail field still shows the unpaid 1.20.
    EXPECT_EQ(Str(desk->txtDetail[8]->text()), "1.20");
    expectFree(lender.certId);

    // Return: the copy comes back and the reader owes an older fine.
    gintFineReturn = 1;
    // The return path reads these globals. They are put back at the end because the fixture's
    // TearDown leaves them as they are.
    gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{"01"}});
    gintLendColumnCount = 1;
    gLendColumns[0].Element = "0";
    const auto returning = addReader({});
    addFine(returning.certId, "A01", 0.80);
    const auto copy = library.AddCopy({.location = "A01"});
    library.AddLoan({.reader = returning.certId, .copy = copy, .lentDaysAgo = 3});
    openDesk("Return");
    answerDialog(returning.certId, "0.80");
    desk->txtReturnBook->setText(copy.barcode);
    // Return in the barcode box returns the copy, and the reader's older 0.80 fine then opens the
    // second dialog.
    QTest::keyClick(desk->txtReturnBook, Qt::Key_Return);
    EXPECT_EQ(messages.dialogs().size(), 2u);
    expectFree(returning.certId);
    gintLendColumnCount = 0;
    gLendColumns[0] = {};
    gvarLocationProperty = SelectResult();
}

TEST_F(LendFineDialog, the_bill_number_is_trimmed_and_upper_cased_and_a_wrong_amount_is_refused)
{
    const QString reader = newReader({{"A01", 1.00}});
    // Right 4040 makes the actual amount editable. gvarRights is reloaded so the dialog sees it.
    library.GrantRights("0001", {"4040"});
    ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0001'", gvarRights, 0), 0);
    gstrCurCertId = reader;
    gdblRedrDebt = 1;
    dialog = new frmLendFine;
    ASSERT_EQ(dialog->initShowForm(), 0);
    EXPECT_FALSE(dialog->txtTrueFineExceed->isReadOnly()) << "4040 lets the worker change it";
    // Runs once ShowModal has shown the dialog, and drives it by moving the focus.
    messages.queueModal(
        [this](QDialog&) {
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            EXPECT_EQ(QApplication::focusWidget(), dialog->txtBillNo) << "票据号 has the focus at every activation";
            QTest::keyClicks(dialog->txtBillNo, "  ab12 ");
            // Leaving the box trims the bill number and upper-cases it.
            dialog->txtRemark->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(Str(dialog->txtBillNo->text()), "AB12");

            dialog->txtTrueFineExceed->setFocus(Qt::TabFocusReason);
            dialog->txtTrueFineExceed->setText("-1");
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实罚款额输入错误!"});
            // Leaving the box with −1 shows the message, keeps the focus there, and leaves
            // m_dblTrueFine at its last good 1.0.
            dialog->txtRemark->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), dialog->txtTrueFineExceed);
            EXPECT_DOUBLE_EQ(dialog->m_dblTrueFine, 1.0);

            dialog->txtTrueFineExceed->setText("1e17");
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "实际罚款额过大!"});
            dialog->txtRemark->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), dialog->txtTrueFineExceed);
            EXPECT_DOUBLE_EQ(dialog->m_dblTrueFine, 1.0);

            // Kept as the fen the digits give, not as the double that falls short of the half.
            dialog->txtTrueFineExceed->setText("0.285");
            dialog->txtRemark->setFocus(Qt::TabFocusReason);
            // The value comes from the typed digits, so 0.285 rounds up to 0.29.
            EXPECT_DOUBLE_EQ(dialog->m_dblTrueFine, 0.29);
            dialog->txtTrueFineExceed->setFocus(Qt::TabFocusReason);

            dialog->txtTrueFineExceed->setText("0.8");
            dialog->txtRemark->setFocus(Qt::TabFocusReason);
            EXPECT_DOUBLE_EQ(dialog->m_dblTrueFine, 0.8);
            // The label repeats the text as typed, so it shows "0.8" and not "0.80".
            EXPECT_EQ(Str(dialog->lblPrint->text()), "本次实际支付(元)： 0.8");
            dialog->cmdCancel->click();
        },
        "frmLendFine");
    dialog->ShowModal();
    // The box holds AB12, so the number given for any time is the typed one.
    EXPECT_EQ(Str(dialog->BillNumberFor("2024-03-0514:07:09")), "AB12");
    EXPECT_TRUE(dialog->IsUnloaded());
}

// ---- Two workstations at the same reader's fines ------------------------------

class LendFineDialogOnPostgres : public LendFineDialog {};

TEST_F(LendFineDialogOnPostgres, a_second_workstation_is_told_the_rows_are_locked_and_gets_no_dialog)
{
    // Two fines of 1.00 and 2.00, so the debt is 3.
    const QString reader = newReader({{"A01", 1.00}, {"A01", 2.00}});
    // The first workstation's dialog holds the rows.
    auto first = database.connect();
    // The first connection keeps its transaction open, and with it the lock on the reader's fine
    // rows.
    first->Begin();
    first->Query(FineRowsLockStatement(reader));

    // The second workstation's dialog meets the lock. It shows this message and opens nothing.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已经被锁定!"});
    gstrCurCertId = reader;
    gdblRedrDebt = 3;
    OpenLendFineDialog(nullptr);
    EXPECT_TRUE(messages.dialogs().empty());
    first->Rollback();
    // Nothing of the second workstation is left holding anything.
    EXPECT_NO_THROW(session->Query(FineRowsLockStatement(reader)));
}

TEST_F(LendFineDialogOnPostgres, a_copy_whose_fine_is_open_in_a_dialog_is_lent_elsewhere_without_waiting)
{
    const QString reader = newReader({});
    const auto copy = addFine(reader, "A01", 1.00);
    const QString other = library.AddReader({.name = QStringLiteral("李四")}).certId;
    ASSERT_EQ(prepare(reader), 0);

    // The lending runs in its own transaction and must commit without error, so the dialog's lock
    // does not reach the copy's rows.
    auto third = database.connect(1000);
    third->Begin();
    EXPECT_NO_THROW(desktest::CallProcedure(
        *third, "Begin LT_lendbook_new('" + other + "','" + copy.propNo + "','2026-12-31','0000000001',NULL,'0002','0','1'); end;"));
    EXPECT_NO_THROW(third->Commit());
    // The fine itself stays the dialog's.
    auto fourth = database.connect(1000);
    fourth->Begin();
    // The fine rows themselves are still locked by the open dialog.
    EXPECT_ANY_THROW(fourth->Query(FineRowsLockStatement(reader)));
    fourth->Rollback();
    cancel();
}

// A return at another desk books a new fine and raises the debt while the
// dialog is being prepared on a debt the desk read before: the correction
// is made only under the reader's row, which the return holds until it
// commits, so the new fine stays owed instead of being written over by the
// total of the fines listed before it.
TEST_F(LendFineDialogOnPostgres, the_debt_correction_never_writes_over_a_fine_another_desk_s_return_adds)
{
    const QString reader = newReader({{"A01", 1.00}});
    const auto copy = library.AddCopy({.location = "A01"});
    // Once started, the other session books a new fine of 2 and raises the debt. It holds the
    // reader's row until finish() commits it.
    desktest::OtherWorkstation other(
        database,
        [&](db::Connection& elsewhere) {
            elsewhere.Execute("INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, norm_ret_date, "
                              "fine_amt, debt_deal_flag, remark, time_unit, location_f) VALUES ('" +
                              copy.propNo + "','" + reader +
                              "','2026-11-0109:00:00','2026-12-0109:00:00','2026-11-3009:00:00',2,'0',"
                              "'1首期天 * 2.00','D','A01')");
            elsewhere.Execute("UPDATE reader SET debt_flag = debt_flag + 2 WHERE cert_id = '" + reader + "'");
        },
        [](db::Connection&) {});
    other.start();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "该记录已经被锁定!"});
    // The preparation meets the locked reader row. It shows the message and returns −1 without
    // writing the listed total over the debt.
    EXPECT_EQ(prepare(reader, 0.5), -1);
    // finish() returns an empty text when the other session committed without error.
    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    // The debt keeps both fines, 1 + 2 = 3.
    EXPECT_DOUBLE_EQ(clientDebt(reader), 3);
    cancel();
    EXPECT_DOUBLE_EQ(storedDebt(reader), 3);

    // Prepared again, the desk having read 1.00: both fines are listed and
    // owed, and nothing is corrected.
    ASSERT_EQ(prepare(reader, 1.0), 0);
    EXPECT_EQ(totals(), "3.00/3.00/3.00");
    EXPECT_DOUBLE_EQ(clientDebt(reader), 3);
    EXPECT_DOUBLE_EQ(gdblRedrDebt, 3);
    cancel();
}

}  // namespace
