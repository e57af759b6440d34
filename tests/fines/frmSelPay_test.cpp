/*
 * Tests the payment-type picker frmSelPay. When it is shown modally, OK stays disabled until one
 * of the radio buttons optPay is chosen. The choice lands in m_sel, and cancelling leaves the last
 * value in place. Closing only hides the picker, so each case shows it twice and then unloads it.
 */
#include "fines/frmSelPay.h"

#include "tests/support/windowtest.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SelPay : public testsupport::WindowTest {};

TEST_F(SelPay, the_choice_is_answered_in_m_sel_and_cancel_keeps_the_last_answer)
{
    const struct {
        const char* name;
        // A choice of −1 means the cancel button is pressed without choosing anything.
        int choice;  // -1: 取消 without a choice
        qint16 answer;
    } cases[] = {
        {"cancelled at once", -1, -1},
        {"card", 1, 1},
        {"prepayment deduction", 2, 2},
        {"cash", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* picker = new frmSelPay;
        EXPECT_EQ(picker->windowTitle().toStdString(), "请选择罚款方式");
        EXPECT_EQ(picker->m_sel, -1);
        messages.queueModal(
            [&](QDialog&) {
                EXPECT_FALSE(picker->cmdOK->isEnabled()) << "nothing chosen yet";
                for (QRadioButton* option : picker->optPay)
                    EXPECT_FALSE(option->isChecked());
                if (c.choice < 0) {
                    picker->cmdExit->click();
                    return;
                }
                // The choice indexes optPay directly, so 0 is cash, 1 card and 2 prepayment.
                picker->optPay[static_cast<size_t>(c.choice)]->click();
                EXPECT_TRUE(picker->cmdOK->isEnabled());
                picker->cmdOK->click();
            },
            "frmSelPay");
        picker->ShowModal();
        EXPECT_EQ(picker->m_sel, c.answer);
        EXPECT_FALSE(picker->isVisible());
        // Hidden and not unloaded, so m_sel can still be read.
        EXPECT_FALSE(picker->IsUnloaded()) << "it only hides";

        // Shown again and cancelled: the earlier answer stays.
        messages.queueModal([&](QDialog&) { QTest::keyClick(picker, Qt::Key_Escape); }, "frmSelPay");
        picker->ShowModal();
        EXPECT_EQ(picker->m_sel, c.answer);
        // Unloading and then running deferred deletes frees the picker before the next case.
        LIB_UnloadForm(picker);
        testsupport::DeleteLaterNow();
    }
}

}  // namespace
