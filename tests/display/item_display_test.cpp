// The item information window on a real X server, opened from the main
// window's menu as a worker opens it: its caption, the focus in the search
// box, the path list, the box and the copy switch on the toolbar, the three
// panels filling the window, a title found by the quick search, and Escape
// closing it unless the box is being edited.

#include "db/fixturebuilder.h"
#include "items/frmBookInfo.h"
#include "platform/db/connection.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& text)
{
    return text.toStdString();
}

class ItemWindowOnScreen : public displaytest::DemoDesktop {
protected:
    QString demoValue(const QString& sql)
    {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), clientFolder());
        const db::Rowset found = db::Connection::Open(options)->Query(sql);
        if (found.rowCount < 1) {
            ADD_FAILURE() << "the demo library has no row for: " << Str(sql);
            return {};
        }
        return found.value(0, 0).toText();
    }
};

TEST_F(ItemWindowOnScreen, the_window_opens_from_the_menu_and_finds_a_title_by_its_barcode)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
    auto* window = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ExpectOnScreen(*window, QStringLiteral("书刊信息"));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == window->txtQuickSearch || window->txtQuickSearch->isAncestorOf(focus))
        << "the focus is in " << Str(focus->objectName());
    EXPECT_GT(window->cboQuickSearch->count(), 0);
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");

    // The window and its parts lie on a 1024 by 768 screen; the toolbar's
    // slot shows whole.
    const QRect screen = window->screen()->geometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window leaves the screen";
    for (QWidget* part : {static_cast<QWidget*>(window->picInfo), static_cast<QWidget*>(window->picList),
                          static_cast<QWidget*>(window->picOtherInfo)}) {
        EXPECT_TRUE(window->rect().contains(part->geometry())) << Str(part->objectName()) << " is cut off";
    }
    EXPECT_LE(window->tbStandard->geometry().bottom(), window->picInfo->geometry().top()) << "the toolbar covers the card";
    const QWidget* slot = window->cboQuickSearch->parentWidget();
    EXPECT_TRUE(window->rect().contains(QRect(slot->mapTo(window, QPoint(0, 0)), slot->size())))
        << "the search slot is cut off";
    EXPECT_GE(window->chkOnly->width(), window->chkOnly->sizeHint().width()) << "the copy switch's caption is cut";

    // A barcode typed in lower case is searched in upper case.
    const QString barcode = demoValue(QStringLiteral("SELECT bar_code FROM indi_acct ORDER BY prop_no"));
    int barcodePath = -1;
    for (int i = 0; i < window->cboQuickSearch->count(); ++i) {
        window->cboQuickSearch->setCurrentIndex(i);
        emit window->cboQuickSearch->activated(i);
        if (window->chkOnly->isVisible() && window->chkOnly->text().contains(QStringLiteral("条码"))) {
            barcodePath = i;
            break;
        }
    }
    if (barcodePath >= 0 && !barcode.isEmpty()) {
        // The box edits its cell as soon as it is clicked.
        QTest::mouseClick(window->txtQuickSearch->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QWidget* editor = nullptr;
        for (QLineEdit* line : window->txtQuickSearch->viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisible())
                editor = line;
        }
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, barcode.toLower());
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(window->vsBookInfo->Rows(), 2);
        EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
        EXPECT_EQ(Str(window->txtQuickSearch->TextMatrix(1, 1)), Str(barcode.toUpper()));
    }
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("书刊信息 a title found"));

    // Escape drops an edit of the box first, and then closes the window.
    QPointer<QWidget> shown(window);
    window->txtQuickSearch->SetActiveCell(1, 1);
    window->txtQuickSearch->EditCell();
    if (window->txtQuickSearch->Editing()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(shown.isNull());
        EXPECT_FALSE(window->txtQuickSearch->Editing());
    }
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(shown));
}

}  // namespace

namespace {

// The MARC index search dialog over the window, and the tabs of a title's
// consignments, reservations, fines, losses, violations, processing and
// transfers, each for a title of the demo library that has rows in it.
TEST_F(ItemWindowOnScreen, the_index_search_dialog_finds_titles_and_the_record_tabs_show_their_rows)
{
    // The demo's violations name no copy: two that do, on one title.
    const QString reader = demoValue(QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id"));
    const QString copy = demoValue(QStringLiteral("SELECT prop_no FROM item ORDER BY prop_no"));
    library().AddViolation({.reader = reader, .copy = {.propNo = copy}, .state = demo::FixtureBuilder::ViolationState::Dealt});
    library().AddViolation({.reader = reader, .copy = {.propNo = copy}, .daysAgo = 2});
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
    auto* window = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ActivateAsWorker(*window);

    const QString title = demoValue(QStringLiteral("SELECT marc_idx_cont FROM marc_idx WHERE marc_idx_grp = '02' "
                                                   "ORDER BY marc_rec_no"));
    QPointer<QWidget> shown;
    messages.queueModal(
        [&](QDialog& dialog) {
            shown = &dialog;
            displaytest::ExpectOnScreen(dialog, QStringLiteral("图书检索"));
            QWidget* focus = displaytest::ActivateAsWorker(dialog);
            ASSERT_NE(focus, nullptr);
            QWidget* first = dialog.findChild<QWidget*>(QStringLiteral("txtValue_0"));
            EXPECT_TRUE(focus == first || first->isAncestorOf(focus)) << "the focus is in " << Str(focus->objectName());
            // The five rows and the two buttons show whole; the hit list lies
            // below them, out of view.
            for (const char* name : {"cboIndex_4", "cboOperator_4", "txtValue_4", "cmdSearch", "cmdCancel"}) {
                const QWidget* part = dialog.findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(part, nullptr) << name;
                EXPECT_TRUE(dialog.rect().contains(part->geometry())) << name << " is cut off";
            }
            const QWidget* hidden = dialog.findChild<QWidget*>(QStringLiteral("spdBookLst"));
            EXPECT_FALSE(dialog.rect().intersects(hidden->geometry()));
            for (auto* button : dialog.findChildren<QPushButton*>()) {
                if (dialog.rect().contains(button->geometry())) {
                    EXPECT_GE(button->width(), button->sizeHint().width()) << Str(button->text()) << " is cut";
                }
            }
            QWidget* editor = QApplication::focusWidget();
            ASSERT_NE(editor, nullptr);
            // Chinese comes from the input method, as the worker types it.
            QInputMethodEvent typed;
            typed.setCommitString(title.left(2));
            QApplication::sendEvent(editor, &typed);
            QTest::qWait(50);
            displaytest::SaveShot(dialog, QStringLiteral("图书检索 a title typed"));
            QTest::keyClick(editor, Qt::Key_Return);
        },
        QStringLiteral("frmMarcNoSeek"));
    window->txtQuickSearch->SetTextMatrix(1, 1, QString());
    window->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_TRUE(displaytest::WaitGone(shown) || (shown && !shown->isVisible()));
    EXPECT_GT(window->vsBookInfo->Rows(), 1);
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");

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
        window->m_strMarcNo = demoValue(QString::fromLatin1(tab.sql));
        window->tbsBookInfo->Select(QString::fromLatin1(tab.key));
        EXPECT_GT(window->vsInfo->Rows(), 1) << "the tab lists nothing";
        EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), std::to_string(window->vsInfo->Rows() - 1));
        QTest::qWait(50);
        displaytest::SaveShot(*window, QStringLiteral("书刊信息 ") + QString::fromUtf8(tab.title));
    }
}

}  // namespace
