// The boxes of the consignment windows that look up a stored value (a reader's
// card, a barcode, a search text), given text that no stored value can hold:
// each answers as for any text it does not find, and nothing is written.

#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmConsign.h"

#include "core/windowlifecycle.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/support/hostiletext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;
using ui::MessageAnswer;

// A worker at desk A01 (group 01) with a reader on the desk's books, a title
// with a copy at B01 on loan to the reader, and a request waiting for it.
class LookupBoxes : public desktest::DeskReaderFixture {
public:
    // Besides the base fixture, gives A01 and B01 rows in location_sort (sequence 1 and 2), lends
    // the B01 copy to the reader, and has a second reader's request wait for the title at A01, so
    // every look-up box has real data that the hostile text must not match.
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A01', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '1', 2)"});
        reader = addReader({});
        const auto title = library.AddTitle({.title = "围城"});
        const auto copy = library.AddCopy({.title = title, .location = "B01"});
        library.AddLoan({.reader = reader.certId, .copy = copy});
        library.AddRequest({.reader = addReader({}).certId, .title = title, .holding = "B01", .pickup = "A01"});
    }

    // The QPointers turn null when a window was already deleted, so only windows still alive are
    // unloaded before the base fixture tears down.
    void TearDown() override
    {
        for (QWidget* window : {static_cast<QWidget*>(find.data()), static_cast<QWidget*>(manager.data())})
            if (window)
                LIB_UnloadForm(window);
        DeskReaderFixture::TearDown();
    }

    // The desk in a mode, with the reader loaded when the box needs one.
    QLineEdit* deskBox(const char* mode, QLineEdit* frmConsign::*box, bool withReader)
    {
        openDesk(QString::fromLatin1(mode));
        if (withReader) {
            desk->txtReader->setText(reader.card);
            QTest::keyClick(desk->txtReader, Qt::Key_Return);
            EXPECT_EQ(messages.stepsLeft(), 0u);
        }
        return desk->*box;
    }

    // The find window is created once and kept across cases; each call only switches it to the
    // requested page.
    QLineEdit* allocationBox(const char* page, QLineEdit* frmFind::*box)
    {
        if (!find) {
            find = new frmFind;
            find->show();
        }
        find->ShowPage(QString::fromLatin1(page));
        return find.data()->*box;
    }

    // Like allocationBox, the window is built on first use and reused, then switched to its
    // check-in page.
    QLineEdit* checkInBox()
    {
        if (!manager) {
            manager = new frmReturnManage;
            manager->show();
        }
        manager->ShowPage(QStringLiteral("Check"));
        return manager->txtCheckBook;
    }

    // What a look-up could change, as one text.
    std::string state()
    {
        return rows("SELECT cert_id, prop_no, norm_ret_date FROM lend_lst ORDER BY prop_no") + "--\n" +
               rows("SELECT prop_no, book_lend_flag FROM item ORDER BY prop_no") + "--\n" +
               rows("SELECT cert_id, relegate_flag, relegate_no FROM relegate_lst ORDER BY cert_id") + "--\n" +
               rows("SELECT count(*) FROM relegate_arri_lst") + rows("SELECT count(*) FROM lend_hist") +
               rows("SELECT count(*) FROM wkr_job_qty") + rows("SELECT count(*) FROM log_detl");
    }

    DeskReaderKeys reader;
    QPointer<frmFind> find;
    QPointer<frmReturnManage> manager;
};

// Each box gets every hostile text with a nonzero refusedWith. Each must raise exactly one message
// box, with the code and text that box gives for any unknown value, and leave state() as it was
// before the loop.
TEST_F(LookupBoxes, text_no_stored_value_can_hold_is_not_found_in_every_look_up_box)
{
    using F = LookupBoxes;
    const struct {
        const char* box;
        std::function<QLineEdit*(F&)> open;
        const char* code;  // "" for a literal text
        const char* text;
    } boxes[] = {
        {"the desk's reader box (request)", [](F& f) { return f.deskBox("Apply", &frmConsign::txtReader, false); },
         "ELT101", "该读者证不存在！"},
        {"the desk's reader box (lending)", [](F& f) { return f.deskBox("Lend", &frmConsign::txtReader, false); },
         "ELT101", "该读者证不存在！"},
        {"the desk's search box", [](F& f) { return f.deskBox("Apply", &frmConsign::txtApplyBook, true); }, "",
         "所查询书刊不存在！"},
        {"the desk's lending box", [](F& f) { return f.deskBox("Lend", &frmConsign::txtLendBook, true); }, "",
         "该书条码不存在。"},
        {"the desk's return box", [](F& f) { return f.deskBox("Return", &frmConsign::txtReturnBook, false); }, "ELT130",
         "该书不存在！"},
        {"the allocation desk's barcode box", [](F& f) { return f.allocationBox("Find", &frmFind::txtFindBook); }, "",
         "没有任何读者委托该书。"},
        {"the allocation desk's receipt box", [](F& f) { return f.allocationBox("Connect", &frmFind::txtConnectBook); },
         "ELT130", "该书不存在！"},
        {"the return manager's check-in box", [](F& f) { return f.checkInBox(); }, "ELT130", "该书不存在！"},
    };
    const std::string before = state();
    for (const auto& b : boxes) {
        for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
            // Texts with refusedWith of zero are not fed to the boxes.
            if (hostile.refusedWith == 0)
                continue;
            SCOPED_TRACE(std::string(b.box) + ", " + hostile.label);
            QLineEdit* box = b.open(*this);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isEnabled() && box->isVisible());
            // The queued Ok answers the one message box expected. stepsLeft() being zero
            // afterwards shows the box was actually raised.
            messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(b.code), .text = QString::fromUtf8(b.text)});

            const std::size_t shown = messages.messages().size();
            box->setFocus();
            box->setText(hostile.text);
            QTest::keyClick(box, Qt::Key_Return);

            EXPECT_EQ(messages.stepsLeft(), 0u);
            // This is an ASSERT so that back() below is never compared against an older message
            // when no new box appeared.
            ASSERT_EQ(messages.messages().size(), shown + 1) << "one box";
            EXPECT_EQ(Str(messages.messages().back().text), b.text);
            EXPECT_EQ(state(), before);
            // The desk is unloaded after each text, and its deferred deletion is run at once, so
            // the next box opens a new desk. The find and return windows stay open until TearDown.
            if (desk) {
                LIB_UnloadForm(desk);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

}  // namespace
