/*
 * Tests the keep-days dialog by filling its labels and proposal in SetUp, then showing it modally
 * while a queued callback plays the worker's steps on the shown dialog and ends it. Each test
 * checks ShowModal's result and then reads the dialog's m_blnOk, visibility and box text through a
 * guarded pointer, so the dialog must outlive being hidden. Cases cover the captions and focus,
 * the end date recalculated as digits are typed, the six-digit limit, confirming within the
 * maximum, the reset to the maximum on empty or too-large input, and the three ways of answering
 * no.
 */
#include "consign/desk/frmReleKeepDay.h"

#include "platform/ui/forms.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::Str;

// The dialog as the desk uses it: request day 2026-12-01, the reader type's
// longest keep period 30 proposed.
class KeepDaysDialog : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        dialog = new frmReleKeepDay;
        dialog->lblBeginDate->setText("2026-12-01");
        dialog->lblMaxKeepDay->setText("30");
        dialog->txtKeepDay->setText("30");
    }

    // The worker's steps while the dialog is up; returns ShowModal's result.
    int show(std::function<void(frmReleKeepDay&)> steps)
    {
        // The steps are queued before ShowModal because ShowModal blocks until they end the
        // dialog; the form name lets the queue match the shown window.
        messages.queueModal([steps](QDialog& shown) { steps(static_cast<frmReleKeepDay&>(shown)); }, "frmReleKeepDay");
        return dialog->ShowModal();
    }

    static void retype(QLineEdit* box, const QString& text)
    {
        // Select-all then Delete empties the box through real key events, so the new text replaces
        // the old and the dialog reacts as it would to typing.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // QPointer turns null if the dialog is deleted, which lets the tests assert that it is still
    // loaded after it is hidden.
    QPointer<frmReleKeepDay> dialog;
};

TEST_F(KeepDaysDialog, shows_its_captions_with_the_proposal_focused_and_its_end_date)
{
    show([](frmReleKeepDay& shown) {
        EXPECT_EQ(Str(shown.windowTitle()), "委托保留天数");
        const char* titles[] = {"委托日期：", "委托保留天数：", "最大保留天数：", "委托截止日期："};
        for (std::size_t i = 0; i < shown.lblTitle.size(); ++i)
            EXPECT_EQ(Str(shown.lblTitle[i]->text()), titles[i]);
        EXPECT_EQ(Str(shown.cmdOK->text()), "确认(&O)");
        EXPECT_EQ(Str(shown.cmdCancel->text()), "取消(&C)");
        EXPECT_TRUE(shown.cmdOK->isDefault());
        EXPECT_EQ(shown.focusWidget(), shown.txtKeepDay);
        EXPECT_EQ(Str(shown.txtKeepDay->selectedText()), "30") << "typing replaces the proposal";
        // The request day plus the 30 proposed days gives 2026-12-01 + 30 = 2026-12-31.
        EXPECT_EQ(Str(shown.lblEndDate->text()), "2026-12-31");
        EXPECT_FALSE(shown.windowFlags() & Qt::WindowCloseButtonHint) << "no control box";
        shown.cmdCancel->click();
    });
}

TEST_F(KeepDaysDialog, the_end_date_follows_the_keep_days_and_the_box_takes_six_digits_only)
{
    const struct {
        const char* typed;
        const char* box;
        const char* endDate;
    } cases[] = {
        {"7", "7", "2026-12-08"},
        {"0", "0", "2026-12-01"},
        {"", "", "2026-12-01"},
        {"31", "31", "2027-01-01"},
        {"1a2-", "12", "2026-12-13"},
        {"1234567", "123456", "2364-12-05"},
    };
    show([&](frmReleKeepDay& shown) {
        for (const auto& c : cases) {
            retype(shown.txtKeepDay, QString::fromLatin1(c.typed));
            EXPECT_EQ(Str(shown.txtKeepDay->text()), c.box) << c.typed;
            EXPECT_EQ(Str(shown.lblEndDate->text()), c.endDate) << c.typed;
        }
        shown.cmdCancel->click();
    });
}

TEST_F(KeepDaysDialog, confirmed_keep_days_within_the_maximum_hide_the_dialog_with_its_answer)
{
    // "0" runs last, so the end-date check after the loop sees its result.
    for (const char* typed : {"30", "12", "0"}) {
        const int result = show([&](frmReleKeepDay& shown) {
            retype(shown.txtKeepDay, QString::fromLatin1(typed));
            // Return fires the default button, cmdOK.
            QTest::keyClick(shown.txtKeepDay, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted) << typed;
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->m_blnOk) << typed;
        EXPECT_FALSE(dialog->isVisible()) << "hidden, not unloaded";
        EXPECT_EQ(Str(dialog->txtKeepDay->text()), typed);
    }
    EXPECT_EQ(Str(dialog->lblEndDate->text()), "2026-12-01") << "0 days: the request day is the last";
}

TEST_F(KeepDaysDialog, empty_or_too_many_keep_days_give_back_the_maximum_and_wait)
{
    // An empty box and any value above the maximum of 30 are refused; "999999" fills all six
    // digits.
    for (const char* typed : {"", "31", "999999"}) {
        const int result = show([&](frmReleKeepDay& shown) {
            retype(shown.txtKeepDay, QString::fromLatin1(typed));
            // The first click puts the maximum back and keeps the dialog up. The second click
            // confirms 30, which is why the result is still Accepted.
            shown.cmdOK->click();
            EXPECT_TRUE(shown.isVisible()) << typed;
            EXPECT_EQ(Str(shown.txtKeepDay->text()), "30") << typed;
            EXPECT_EQ(Str(shown.lblEndDate->text()), "2026-12-31") << typed;
            shown.cmdOK->click();
        });
        EXPECT_EQ(result, QDialog::Accepted) << typed;
        EXPECT_TRUE(dialog->m_blnOk);
    }
}

TEST_F(KeepDaysDialog, cancel_and_escape_answer_no_and_leave_the_dialog_loaded)
{
    const std::function<void(frmReleKeepDay&)> ways[] = {
        [](frmReleKeepDay& shown) { shown.cmdCancel->click(); },
        [](frmReleKeepDay& shown) { QTest::keyClick(shown.txtKeepDay, Qt::Key_Escape); },
        [](frmReleKeepDay& shown) { shown.close(); },
    };
    for (const auto& way : ways) {
        const int result = show([&](frmReleKeepDay& shown) {
            retype(shown.txtKeepDay, "5");
            way(shown);
        });
        // All three ways leave the dialog hidden but loaded, with m_blnOk false even though 5 was
        // typed.
        EXPECT_EQ(result, QDialog::Rejected);
        ASSERT_TRUE(dialog) << "still loaded for the next request";
        EXPECT_TRUE(ui::IsFormLoaded(dialog));
        EXPECT_FALSE(dialog->m_blnOk);
        EXPECT_FALSE(dialog->isVisible());
    }
}

}  // namespace
