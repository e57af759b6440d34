// The item information window's MARC index search dialog on a real X server,
// opened from 查询 with an empty box as a worker opens it: its caption, the
// focus in the first row's value, the rows and buttons whole with the hit
// list out of view, a title typed through the input method and found; and
// the tabs of a title's consignments, reservations, fines, losses,
// violations, processing and transfers, each for a demo title with rows.

#include "db/fixturebuilder.h"
#include "items/frmBookInfo.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

using ItemSeekOnScreen = displaytest::DemoDesktop;

TEST_F(ItemSeekOnScreen, the_index_search_dialog_finds_titles_and_the_record_tabs_show_their_rows)
{
    // The demo's violations name no copy: two that do, on one title.
    const QString reader = DemoValue(QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id"));
    // Both queries are ordered, so the reader and copy chosen stay the same from run to run.
    const QString copy = DemoValue(QStringLiteral("SELECT prop_no FROM item ORDER BY prop_no"));
    // The two violations differ: one carries the Dealt state, the other only a date two days back.
    library().AddViolation({.reader = reader, .copy = {.propNo = copy}, .state = demo::FixtureBuilder::ViolationState::Dealt});
    library().AddViolation({.reader = reader, .copy = {.propNo = copy}, .daysAgo = 2});
    // Logs in as worker 0001; the ASSERT stops the test at once if no main window comes up.
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
    // qobject_cast yields null if the form found under that name is of another type, and the
    // ASSERT then ends the test.
    auto* window = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ActivateAsWorker(*window);

    // The first index entry of group '02' in record order; its first two characters are typed into
    // the dialog later, so the search has at least this record to find.
    const QString title = DemoValue(QStringLiteral("SELECT marc_idx_cont FROM marc_idx WHERE marc_idx_grp = '02' "
                                                   "ORDER BY marc_rec_no"));
    // A QPointer becomes null if the dialog is deleted, so the check after the search can tell a
    // destroyed dialog from one that is only hidden.
    QPointer<QWidget> shown;
    // The handler is queued under the dialog's class name before the toolbar click that opens the
    // dialog, and runs with the dialog once it is shown.
    messages.queueModal(
        [&](QDialog& dialog) {
            shown = &dialog;
            displaytest::ExpectOnScreen(dialog, QStringLiteral("图书检索"));
            QWidget* focus = displaytest::ActivateAsWorker(dialog);
            ASSERT_NE(focus, nullptr);
            QWidget* first = dialog.findChild<QWidget*>(QStringLiteral("txtValue_0"));
            // The focus may sit in a child editor inside the first value cell rather than in
            // txtValue_0 itself, hence the ancestor test.
            EXPECT_TRUE(focus == first || first->isAncestorOf(focus)) << "the focus is in " << Str(focus->objectName());
            // The five rows and the two buttons show whole; the hit list lies
            // below them, out of view.
            for (const char* name : {"cboIndex_4", "cboOperator_4", "txtValue_4", "cmdSearch", "cmdCancel"}) {
                const QWidget* part = dialog.findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(part, nullptr) << name;
                // geometry() is in the dialog's own coordinates, so containment in rect() means
                // the part is not clipped by the dialog's edge.
                EXPECT_TRUE(dialog.rect().contains(part->geometry())) << name << " is cut off";
            }
            const QWidget* hidden = dialog.findChild<QWidget*>(QStringLiteral("spdBookLst"));
            // Not even a one-pixel overlap with the dialog's rectangle is allowed.
            EXPECT_FALSE(dialog.rect().intersects(hidden->geometry()));
            for (auto* button : dialog.findChildren<QPushButton*>()) {
                // Only buttons fully inside the dialog are held to their size hint; buttons lying
                // out of view, like the hit list, are skipped.
                if (dialog.rect().contains(button->geometry())) {
                    EXPECT_GE(button->width(), button->sizeHint().width()) << Str(button->text()) << " is cut";
                }
            }
            // The input method event goes to whatever holds the focus now, which the check above
            // placed in the first row's value.
            QWidget* editor = QApplication::focusWidget();
            ASSERT_NE(editor, nullptr);
            // Chinese comes from the input method, as the worker types it.
            QInputMethodEvent typed;
            typed.setCommitString(title.left(2));
            QApplication::sendEvent(editor, &typed);
            // Gives the committed text time to paint before the screenshot is saved.
            QTest::qWait(50);
            displaytest::SaveShot(dialog, QStringLiteral("图书检索 a title typed"));
            // Return in the value field starts the search; the check after the toolbar click
            // expects the dialog closed or hidden by then.
            QTest::keyClick(editor, Qt::Key_Return);
        },
        QStringLiteral("frmMarcNoSeek"));
    // Search is pressed with the quick-search cell at row 1, column 1 emptied.
    window->txtQuickSearch->SetTextMatrix(1, 1, QString());
    window->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_TRUE(displaytest::WaitGone(shown) || (shown && !shown->isVisible()));
    // More than one row means at least one row beyond the grid's first.
    EXPECT_GT(window->vsBookInfo->Rows(), 1);
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");

    // key selects the tab, title names its screenshot, and sql picks the MARC record with the most
    // rows in that tab's table, ties going to the lowest record number.
    struct Tab {
        const char* key;
        const char* title;
        const char* sql;
    } const tabs[] = {
        {"ReleInfo", "委托情况", "SELECT c.marc_rec_no FROM relegate_lst r, call_no_lst c WHERE r.call_no = c.call_no "
                                 "GROUP BY c.marc_rec_no ORDER BY count(*) DESC, c.marc_rec_no"},
        {"ReleArri", "委托到馆", "SELECT i.marc_rec_no FROM relegate_arri_lst r, item i WHERE r.prop_no = i.prop_no "
                                 "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"PregInfo", "预约情况", "SELECT c.marc_rec_no FROM preg_lst r, call_no_lst c WHERE r.call_no = c.call_no "
                                 "GROUP BY c.marc_rec_no ORDER BY count(*) DESC, c.marc_rec_no"},
        {"PregArri", "预约到馆", "SELECT i.marc_rec_no FROM preg_arri_lst r, item i WHERE r.prop_no = i.prop_no "
                                 "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"ExceedInfo", "超期欠款", "SELECT i.marc_rec_no FROM exceed_fine_lst r, item i WHERE r.prop_no = i.prop_no "
                                   "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"LostInfo", "遗失赔偿", "SELECT i.marc_rec_no FROM lost_recoup_lst r, item i WHERE r.prop_no = i.prop_no "
                                 "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"VoltInfo", "使用违章", "SELECT i.marc_rec_no FROM reader_volt_lst r, item i WHERE r.prop_no = i.prop_no "
                                 "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"OperateInfo", "处理情况", "SELECT i.marc_rec_no FROM deal_log r, indi_acct i WHERE r.prop_no = i.prop_no "
                                    "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
        {"AdjustInfo", "调拨情况", "SELECT i.marc_rec_no FROM goto_detl r, indi_acct i WHERE r.prop_no = i.prop_no "
                                   "GROUP BY i.marc_rec_no ORDER BY count(*) DESC, i.marc_rec_no"},
    };
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.key);
        // The record number is set before the tab is selected, so selecting it lists that title's
        // rows.
        window->m_strMarcNo = DemoValue(QString::fromLatin1(tab.sql));
        window->tbsBookInfo->Select(QString::fromLatin1(tab.key));
        EXPECT_GT(window->vsInfo->Rows(), 1) << "the tab lists nothing";
        // Cell (0,0) holds the count of rows below the first: a grid of 4 rows must show "3".
        EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), std::to_string(window->vsInfo->Rows() - 1));
        QTest::qWait(50);
        displaytest::SaveShot(*window, QStringLiteral("书刊信息 ") + QString::fromUtf8(tab.title));
    }
}

}  // namespace
