/*
 * Checks what the consign desk does when a reader's card is scanned. Each test builds rows with
 * the fixture's library and database helpers, then opens the desk in "Apply" or "Lend" mode. It
 * queues the answers to the message boxes and the handlers for the modal dialogs it expects, calls
 * scan, and checks the result: 0 when the reader loads, -1 when refused. It also checks the boxes
 * shown, the panel and grids, and what stayed stored. Answers and handlers must be queued before
 * scan, because the boxes are answered from that queue. Globals that a test changes (the override
 * mode, the lend columns, the fine setting and its hook) are put back before the test ends.
 */
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"

#include "core/pages.h"
#include "core/startupreaders.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/frmAdmAuth.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;

// Adds two helpers to the desk fixture: one reads back what a load stored, the other reaches the
// override form.
class ConsignReaderLoading : public desktest::DeskReaderFixture {
protected:
    // What a load left of the reader in the database: the stored violation
    // count and the deal flags of the reader's violations, oldest first.
    std::string stored(const QString& certId)
    {
        // Each query's rows come back as lines joined by newlines. For example, a reader with
        // count 1 and one violation flagged 1 gives "1\n1\n", as the "suspension ends today" case
        // expects. The cert id is pasted into the SQL, so it must come from addReader.
        return rows("SELECT volt_flag FROM reader WHERE cert_id = '" + certId + "'") +
               rows("SELECT volt_deal_flag FROM reader_volt_lst WHERE cert_id = '" + certId + "' ORDER BY punish_date");
    }

    frmAdmAuth& overrideDialog()
    {
        // The cast result is dereferenced unchecked, so the form must load under this name as a
        // frmAdmAuth.
        return *qobject_cast<frmAdmAuth*>(ui::LoadFormByName("frmAdmAuth", nullptr));
    }
};

// One message box the scan must show: its code and the text it is matched against.
struct Box {
    const char* code;  // "" for a literal text
    const char* text;
};

// One reader at the desk: who, with what around them, scanned in which mode.
struct ReaderCase {
    const char* name;
    // Fields for addReader; an empty brace keeps the fixture's defaults for every field.
    desktest::DeskReaderFixture::DeskReader reader;
    // Rows the reader has besides (violations, loans, a loss record).
    std::function<void(desktest::DeskReaderFixture&, const QString& certId, const QString& card)> with;
    // Passed to openDesk. Some refusals depend on it: a full quota is refused in "Apply" but not
    // in "Lend".
    const char* mode;
    // Each box is queued in order; the number shown during the scan must equal the number listed.
    std::vector<Box> boxes;
    // The expected return of scan: 0 when loaded, -1 when refused.
    qint16 result;
    // The reader's stored violation count and violation flags afterwards.
    const char* stored;
    // When set, the scan uses "NOSUCHCARD" and the current-reader check is skipped.
    bool unknownCard = false;
    // The override mode on, and the worker gives the password when asked.
    bool overrideGranted = false;
};

// Adds count loans, each on a new copy at B01 with a 30-day term. With lentDaysAgo 31 the loan is
// overdue; with 30 it is due today and the cases expect no refusal.
void Loans(desktest::DeskReaderFixture& f, const QString& certId, int count, int lentDaysAgo = 1, const QString& state = "41")
{
    for (int i = 0; i < count; ++i)
        f.library.AddLoan({.reader = certId,
                           .copy = f.library.AddCopy({.location = "B01", .state = state}),
                           .lentDaysAgo = lentDaysAgo,
                           .loanDays = 30});
}

// Runs every reader case against one desk database; readers from earlier cases stay but never
// share a cert id.
TEST_F(ConsignReaderLoading, each_reader_gets_the_desks_answer_its_message_and_its_stored_violations)
{
    using F = desktest::DeskReaderFixture;
    const ReaderCase cases[] = {
        {"unknown card", {}, {}, "Apply", {{"ELT101", "该读者证不存在！"}}, -1, "0\n", true},
        {"cancelled reader", {.flag = "0", .cancelled = "2026-06-01"}, {}, "Apply",
         {{"ELT102", "该读者已注销，注销日期：2026-06-01"}}, -1, "0\n"},
        {"refused card", {.cardFlag = "0"}, {}, "Apply", {{"ELT103", "该读者证已注销，不能借阅！"}}, -1, "0\n"},
        {"lost card", {.cardFlag = "2"},
         [](F& f, const QString&, const QString& card) {
             f.database.run({"INSERT INTO cert_loss (redr_cert_id, lose_date, cert_lose_flag) VALUES ('" + card +
                             "', '2026-11-2014:00:00', '1')"});
         },
         "Apply", {{"ELT104", "该读者证已挂失，挂失日期：2026-11-2014:00:00"}}, -1, "0\n"},
        {"expired with loans", {.cardToDays = -1}, [](F& f, const QString& id, const QString&) { Loans(f, id, 1); },
         "Lend",
         {{"ELT105", "读者证不在有效期内，有效期：2025-12-01-2026-11-30"}, {"ELT133", "读者证不在有效期内，且有未还的书刊！"}},
         -1, "0\n"},
        {"expired without loans", {.cardToDays = -1}, {}, "Lend",
         {{"ELT105", "读者证不在有效期内，有效期：2025-12-01-2026-11-30"}}, -1, "0\n"},
        {"not yet valid, type without the check", {.type = "02", .cardFromDays = 1}, {}, "Lend", {}, 0, "0\n"},
        {"suspension ended yesterday", {.voltFlag = "1"},
         [](F& f, const QString& id, const QString&) { f.addViolation(id, "1", -1); }, "Apply", {}, 0, "0\n0\n"},
        {"suspension ends today", {.voltFlag = "1"},
         [](F& f, const QString& id, const QString&) { f.addViolation(id, "1", 0); }, "Apply",
         {{"ELT106", "该读者有未处理的违章记录！"}}, -1, "1\n1\n"},
        {"fine with a suspension that ended", {.voltFlag = "2"},
         [](F& f, const QString& id, const QString&) {
             f.addViolation(id, "3", -1, "2026-10-0110:00:00");
             f.addViolation(id, "0", -30, "2026-09-0110:00:00");
         },
         "Apply", {{"ELT106", "该读者有未处理的违章记录！"}}, -1, "1\n0\n2\n"},
        {"violation count without open violations", {.voltFlag = "3"},
         [](F& f, const QString& id, const QString&) { f.addViolation(id, "0", -30); }, "Apply", {}, 0, "0\n0\n"},
        {"violation count 0 with an open violation", {},
         [](F& f, const QString& id, const QString&) { f.addViolation(id, "1", 5); }, "Apply", {}, 0, "0\n1\n"},
        {"debt at the limit", {.debt = 10.00}, {}, "Apply", {{"ELT107", "该读者的欠款已达到最大欠款额：10.00"}}, -1, "0\n"},
        {"debt under the limit", {.debt = 9.99}, {}, "Apply", {}, 0, "0\n"},
        {"overdue loan", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 1, 31); }, "Lend",
         {{"ELT108", "该读者有超期未还的书刊！"}}, -1, "0\n"},
        {"loan due today", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 1, 30); }, "Lend", {}, 0, "0\n"},
        {"loan of a copy not in circulation", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 1, 1, "42"); },
         "Lend", {{"ELT109", "该读者所借书刊中有非可借状态的书刊！"}}, -1, "0\n"},
        {"quota reached, request mode", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 3); }, "Apply",
         {{"ELT110", "该读者的借阅册数已达到最大可借册数！"}}, -1, "0\n"},
        {"quota reached, lending mode", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 3); }, "Lend", {},
         0, "0\n"},
        {"reader type without a row", {.type = "99"}, {}, "Apply", {{"ELT110", "该读者的借阅册数已达到最大可借册数！"}}, -1,
         "0\n"},
        {"override off: the overdue loan stands", {}, [](F& f, const QString& id, const QString&) { Loans(f, id, 1, 31); },
         "Apply", {{"ELT108", "该读者有超期未还的书刊！"}}, -1, "0\n"},
        {"override granted: the overdue loan is waived", {},
         [](F& f, const QString& id, const QString&) { Loans(f, id, 1, 31); }, "Apply", {}, 0, "0\n", false, true},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader is added for each case, so each stored check sees only that case's rows.
        const auto reader = addReader(c.reader);
        if (c.with)
            c.with(*this, reader.certId, reader.card);
        // The desk is opened before the override is set, and the override is switched off again at
        // the end of the loop so the next case starts without it.
        openDesk(c.mode);
        frmAdmAuth& override = overrideDialog();
        override.SetOverrideMode(c.overrideGranted, false);
        if (c.overrideGranted) {
            // Only the granted case queues this handler. It checks the refusal text, types the
            // password and presses OK, so the overdue loan is waived and the scan returns 0.
            messages.queueModal(
                [](QDialog& shown) {
                    auto& dialog = static_cast<frmAdmAuth&>(shown);
                    EXPECT_EQ(Str(dialog.lblMessage->text()), "该读者有超期未还的书刊！");
                    dialog.txtPassword->setText("1234");
                    dialog.cmdOK->click();
                },
                "frmAdmAuth");
        }
        // Shown messages pile up across cases, so only the growth during this scan is compared
        // with the box count.
        const std::size_t shownBefore = messages.messages().size();
        for (const Box& box : c.boxes)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = box.code, .text = QString::fromUtf8(box.text)});

        EXPECT_EQ(scan(c.unknownCard ? QStringLiteral("NOSUCHCARD") : reader.card), c.result);

        EXPECT_EQ(messages.messages().size() - shownBefore, c.boxes.size());
        // Every queued answer and modal step must have been used by the scan.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(stored(reader.certId), c.stored);
        if (!c.unknownCard) {
            // Even a refused reader becomes the current one; an unknown card leaves the previous
            // reader current.
            EXPECT_EQ(Str(gstrCurCertId), Str(reader.certId)) << "the reader stays current, also when refused";
        }
        override.SetOverrideMode(false, false);
    }
    // Anything the message stub could not match with a queued answer is collected here, so an
    // unexpected box fails the test.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

TEST_F(ConsignReaderLoading, the_panel_shows_the_reader_and_an_unknown_card_leaves_it)
{
    // A debt of 3.5 is under the limit, so the reader loads and the panel shows it as "3.50".
    const auto reader = addReader({.debt = 3.5});
    Loans(*this, reader.certId, 2);
    frmConsign& window = openDesk("Apply");
    ASSERT_EQ(scan(reader.card), 0);
    // Expected panel texts by box index. Index 3 holds the generated cert id and is checked on its
    // own below. "2 / 3" is loans against the quota, matching the two loans added.
    const char* expected[] = {"张三", "女", "计算机学院", nullptr, "本科生", "2027-12-01", "2 / 3", "4/27", "3.50"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        if (expected[i]) {
            EXPECT_EQ(Str(window.txtDetail[i]->text()), expected[i]) << "box " << i;
        }
    }
    EXPECT_EQ(window.txtDetail[3]->text(), reader.certId);
    // After a successful load, each of these toolbar items must be enabled.
    for (const char* key : {"Detail", "Auth", "Rule", "ApplyList", "LendDetail"})
        EXPECT_TRUE(window.tbConsign->Item(key).Enabled()) << key;
    EXPECT_EQ(window.m_varCurRedr(2, 17).toLong(), 2) << "the request quota of the reader's type";
    EXPECT_EQ(window.m_varCurRedr(2, 21).toLong(), 30) << "the longest keep period";

    // An unknown card is refused, but the panel keeps the last reader's text and the current id;
    // only the cached reader row is emptied.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT101"});
    EXPECT_EQ(scan("NOSUCHCARD"), -1);
    EXPECT_EQ(Str(window.txtDetail[0]->text()), "张三");
    EXPECT_EQ(Str(gstrCurCertId), Str(reader.certId));
    EXPECT_EQ(window.m_varCurRedr.RowCount(), 0) << "no reader row after an unknown card";
}

TEST_F(ConsignReaderLoading, open_violations_are_listed_on_the_violation_frame)
{
    // The count is 2 and two violations are open, so the load is refused with the violation box
    // and the violation frame is shown.
    const auto reader = addReader({.voltFlag = "2"});
    addViolation(reader.certId, "3", 10, "2026-10-0110:00:00");
    addViolation(reader.certId, "7", 0, "2026-11-0110:00:00");
    frmConsign& window = openDesk("Apply");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT106"});
    EXPECT_EQ(scan(reader.card), -1);
    EXPECT_EQ(window.WorkingFrame(), 5);
    ASSERT_EQ(window.spdVolt->MaxRows(), 2);
    // The ninth column differs between the rows as the day offsets given to addViolation do (10
    // and 0); the first column has text only for the row flagged 3.
    const std::vector<std::vector<std::string>> expected = {
        {"罚款并停借", "2026-10-0110:00:00", "超期", "P0000001", "东校区书库", "1.5", "", "", "2026-12-11", "0001", "超期"},
        {"", "2026-11-0110:00:00", "超期", "P0000001", "东校区书库", "1.5", "", "", "2026-12-01", "0001", "超期"},
    };
    for (int row = 1; row <= 2; ++row) {
        for (int col = 1; col <= 11; ++col)
            EXPECT_EQ(Str(window.spdVolt->TextMatrix(row, col)), expected[row - 1][col - 1]) << row << "," << col;
    }
}

TEST_F(ConsignReaderLoading, arrivals_waiting_for_pick_up_are_listed_before_the_load_goes_on)
{
    // One arrival is still inside its keep period and must be listed. The second was allocated 11
    // days ago with a 10-day keep, so it has lapsed and stays off the list.
    const auto reader = addReader({});
    const auto title = library.AddTitle({.title = "围城", .author = "钱钟书", .publisher = "人民文学出版社"});
    const auto other = library.AddTitle({});
    const auto waiting = library.AddCopy({.title = title, .location = "B01"});
    library.AddArrival({.request = library.AddRequest({.reader = reader.certId, .title = title, .holding = "B01", .pickup = "A01"}),
                        .copy = waiting,
                        .stage = demo::FixtureBuilder::ArrivalStage::Received,
                        .allocatedDaysAgo = 10,
                        .keepDays = 10});
    // Kept until yesterday, and one already collected: neither is listed.
    library.AddArrival({.request = library.AddRequest({.reader = reader.certId, .title = other, .holding = "B01", .pickup = "A01"}),
                        .copy = library.AddCopy({.title = other, .location = "B01"}),
                        .stage = demo::FixtureBuilder::ArrivalStage::Received,
                        .allocatedDaysAgo = 11,
                        .keepDays = 10});

    openDesk("Lend");
    messages.queueModal(
        [&](QDialog& shown) {
            auto& list = static_cast<frmFindList&>(shown);
            EXPECT_EQ(Str(list.windowTitle()), "委托到书列表");
            ASSERT_EQ(list.spdFindList->MaxRows(), 1);
            const std::vector<std::string> expected = {Str(title.callNo), Str(waiting.propNo), "总馆借书处", "",
                                                       "2026-12-01", "围城", "钱钟书", "人民文学出版社"};
            // Column 4 carries a time after its date, so only the date prefix is compared.
            for (int col = 1; col <= 8; ++col) {
                if (col != 4) {
                    EXPECT_EQ(Str(list.spdFindList->TextMatrix(1, col)), expected[col - 1]) << col;
                }
            }
            // An ASSERT failing inside the handler only returns from the lambda; scan still runs
            // on.
            EXPECT_TRUE(list.spdFindList->TextMatrix(1, 4).startsWith("2026-11-21"));
            list.cmdOK->click();
        },
        "frmFindList");
    EXPECT_EQ(scan(reader.card), 0);
    ASSERT_EQ(messages.dialogs().size(), 1u);
    // closedByAnswerer false means the list's own OK button closed it, not the stub.
    EXPECT_FALSE(messages.dialogs()[0].closedByAnswerer);
    EXPECT_EQ(ui::FindLoadedForm("frmFindList"), nullptr) << "确定 unloads the list";
}

// The worker scans the card and reads the list with the focus in it: Enter
// closes it as 确定 does, so the next scan needs no Escape or click first.
TEST_F(ConsignReaderLoading, enter_in_the_arrivals_list_presses_its_ok)
{
    const auto reader = addReader({});
    const auto title = library.AddTitle({});
    library.AddArrival({.request = library.AddRequest({.reader = reader.certId, .title = title, .holding = "B01", .pickup = "A01"}),
                        .copy = library.AddCopy({.title = title, .location = "B01"}),
                        .stage = demo::FixtureBuilder::ArrivalStage::Received,
                        .allocatedDaysAgo = 1,
                        .keepDays = 10});
    // Both the main Return key and the keypad Enter must act as the list's OK button.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    openDesk("Lend");
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        int presses = 0;
        messages.queueModal(
            [&](QDialog& shown) {
                auto& list = static_cast<frmFindList&>(shown);
                // Counting clicked signals proves the key went through cmdOK rather than closing
                // the dialog some other way.
                QObject::connect(list.cmdOK, &QPushButton::clicked, [&] { ++presses; });
                list.spdFindList->setFocus();
                ASSERT_EQ(list.focusWidget(), list.spdFindList);
                QTest::keyClick(list.spdFindList, k.key, k.modifiers);
            },
            "frmFindList");
        // The desk stays open across both keys, so each pass expects exactly one more dialog than
        // before its scan.
        const std::size_t before = messages.dialogs().size();
        EXPECT_EQ(scan(reader.card), 0);
        ASSERT_EQ(messages.dialogs().size(), before + 1);
        EXPECT_EQ(presses, 1);
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "the list was left open";
        EXPECT_EQ(ui::FindLoadedForm("frmFindList"), nullptr) << "确定 unloads the list";
    }
}

TEST_F(ConsignReaderLoading, lending_mode_lists_the_loans_with_overdue_ones_red_and_a_resting_copy_grey)
{
    const auto reader = addReader({.type = "02"});
    const auto title = library.AddTitle({.title = "围城", .author = "钱钟书", .publisher = "人民文学出版社"});
    const auto due = library.AddCopy({.title = title, .location = "B01"});
    library.AddLoan({.reader = reader.certId, .copy = due, .lentDaysAgo = 31, .loanDays = 30});
    library.AddLoan({.reader = reader.certId, .copy = library.AddCopy({.location = "B01", .state = "42"}), .lentDaysAgo = 2});
    // Sets the global lend column layout to three columns for this load only; the count is set
    // back to 0 right after the scan.
    gLendColumns[0].Element = "0";
    gLendColumns[1].Element = "1";
    gLendColumns[2].Element = "3";
    gintLendColumnCount = 3;
    frmAdmAuth& override = *qobject_cast<frmAdmAuth*>(ui::LoadFormByName("frmAdmAuth", nullptr));
    override.SetOverrideMode(true, true);  // both refusals waived by a grant in force

    frmConsign& window = openDesk("Lend");
    EXPECT_EQ(scan(reader.card), 0);
    // Switched off straight after the scan, so the grant cannot reach later tests.
    override.SetOverrideMode(false, false);
    gintLendColumnCount = 0;
    ASSERT_EQ(window.spdLendBook->MaxRows(), 2);
    EXPECT_EQ(window.spdLendBook->TextMatrix(1, 1), due.barcode);
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 2)), "围城");
    EXPECT_EQ(window.spdLendBook->TextMatrix(1, 3), title.callNo);
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 5)), "2026-11-30");
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 6)), "东校区书库");
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 7)), "借出");
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 8)), "钱钟书");
    EXPECT_EQ(Str(window.spdLendBook->TextMatrix(1, 9)), "人民文学出版社");
    // As the test name says, the first row (the overdue loan) is coloured red and the second row
    // (the copy with state "42") grey.
    EXPECT_EQ(window.spdLendBook->RowForeColor(1), 0x000000FF);
    EXPECT_EQ(window.spdLendBook->RowForeColor(2), 0x00C0C0C0);
    // The reader is of type "02", whose quota shown here is 10, against two loans.
    EXPECT_EQ(Str(window.txtDetail[6]->text()), "2 / 10");
}

TEST_F(ConsignReaderLoading, a_debt_offers_the_fine_dialog_by_the_setting_and_is_checked_as_the_dialog_leaves_it)
{
    const struct {
        const char* name;
        double debt;
        qint16 fineLend;
        bool hookSet;
        double paidDownTo;  // what the fine dialog leaves of the debt
        int dialogs;        // times the fine dialog was opened
        // The text expected in txtDetail[8] after the scan.
        const char* shown;  // box (8)
        qint16 result;
    } cases[] = {
        {"setting off", 12, 0, true, 4.5, 0, "12.00", -1},
        // Values written by hand: only 1 is on.
        {"setting 3, off", 12, 3, true, 4.5, 0, "12.00", -1},
        {"setting -1, off", 12, -1, true, 4.5, 0, "12.00", -1},
        {"setting on, paid down", 12, 1, true, 4.5, 1, "4.50", 0},
        {"setting on, nothing paid", 12, 1, true, 12, 1, "12.00", -1},
        {"setting on, no fine settlement yet", 12, 1, false, 0, 0, "12.00", -1},
        {"under a tenth of a yuan", 0.09, 1, true, 0, 0, "0.09", 0},
    };
    openDesk("Apply");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader({.debt = c.debt});
        // Set for each case; the comments in the table say only the value 1 turns the dialog on.
        gintFineLend = c.fineLend;
        int opened = 0;
        if (c.hookSet) {
            // Stands in for the fine dialog. It checks the owner, the current reader and the debt
            // it is given, then lowers gdblRedrDebt to paidDownTo. For example, 12 paid down to
            // 4.5 falls under the limit of 10, so the load goes on and shows "4.50".
            LendFineDialogHook() = [&](QWidget* owner) {
                ++opened;
                EXPECT_EQ(owner, desk.data());
                EXPECT_EQ(Str(gstrCurCertId), Str(reader.certId)) << "the dialog settles the reader at the desk";
                EXPECT_DOUBLE_EQ(gdblRedrDebt, c.debt);
                gdblRedrDebt = c.paidDownTo;
            };
        }
        // The debt box is queued only for the cases that end refused.
        if (c.result != 0)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT107", .text = "该读者的欠款已达到最大欠款额：10.00"});
        EXPECT_EQ(scan(reader.card), c.result);
        EXPECT_EQ(opened, c.dialogs);
        EXPECT_EQ(Str(desk->txtDetail[8]->text()), c.shown);
        // The hook is cleared after each case, so the case without a hook really has none set.
        LendFineDialogHook() = nullptr;
    }
    // The fine setting is put back for later tests.
    gintFineLend = 0;
}

TEST_F(ConsignReaderLoading, a_failed_violation_update_is_undone_and_reported_and_only_a_suspension_closes_the_desk)
{
    // A violation without its punishment date cannot be found again by the
    // procedure, which then fails; an earlier row's update goes back too. A
    // suspension that cannot be lifted ends the desk as its run-time errors
    // do; a fine with suspension leaves it open.
    for (const char* flag : {"3", "1"}) {
        SCOPED_TRACE(flag);
        const auto reader = addReader({.voltFlag = "2"});
        // An earlier violation whose update must be rolled back together with the failing one.
        addViolation(reader.certId, "1", -5, "2026-09-0110:00:00");
        // The empty punishment date is what makes the procedure fail, as the test's opening
        // comment explains.
        addViolation(reader.certId, flag, -1, "");
        openDesk("Apply");
        // The stored state before the scan must come back unchanged after the failure.
        const std::string before = stored(reader.certId);
        // The error box's code and text are not fixed, so an Ok answer with no match fields is
        // queued.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        EXPECT_EQ(scan(reader.card), -1);
        EXPECT_EQ(stored(reader.certId), before);
        // The desk stays loaded only for flag "3"; with flag "1" the failed lift closes it.
        EXPECT_EQ(desk && ui::IsFormLoaded(desk), std::string(flag) == "3");
    }
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

// On SQLite the other desk's transaction holds the whole library: the
// look-up meets its write lock and is told the library is busy, not that a
// record is locked.
TEST_F(ConsignReaderLoading, a_second_desk_holding_the_readers_row_gets_the_locked_message)
{
    const auto reader = addReader({});
    openDesk("Apply");
    auto other = database.connect();
    // A second connection opens a transaction and locks the reader's row, holding it during the
    // first scan.
    other->Begin();
    other->Query("SELECT cert_id FROM reader WHERE cert_id = '" + reader.certId + "' FOR UPDATE");

    // The expected box has an empty code and the text of the held-lock message.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = testsupport::HeldLockMessage()});
    EXPECT_EQ(scan(reader.card), -1);
    // Rolling back releases the lock, so the next scan of the same card loads normally.
    other->Rollback();

    // Once the other desk lets go, the reader loads.
    EXPECT_EQ(scan(reader.card), 0);
}

}  // namespace
