// The reader information window's loan tabs on a real X server, on the demo
// library: a reader's loans after Enter, the loan history with the date
// frame above it, the archive appended by Insert with the strip's tooltip,
// the date filter, and the overdue fines and compensations of the readers
// who have most of them.

#include "platform/db/connection.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// A reader the window can show: with a card, a type and a lending grade.
const QString kShownReader = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM reader, reader_cert, reader_type, lend_grd WHERE reader.cert_id = %1 "
    "AND reader_cert.cert_id = reader.cert_id AND reader_type.redr_type_code = reader.redr_type_code "
    "AND lend_grd.lend_grd = reader.lend_grd)");

class ReaderLoansOnScreen : public displaytest::DemoDesktop {
protected:
    // The reader window as the worker opens it from the menu, on screen and
    // active; null (with the failure) when it did not come.
    frmRedrInfo* openAsWorker()
    {
        if (!Start(QStringLiteral("0001/1234"))) {
            ADD_FAILURE() << "the client did not start";
            return nullptr;
        }
        gstrCurCertId.clear();
        Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
        auto* window = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
        if (!window) {
            ADD_FAILURE() << "the reader window did not open";
            return nullptr;
        }
        displaytest::ExpectOnScreen(*window, QStringLiteral("读者信息查询"));
        displaytest::ActivateAsWorker(*window);
        return window;
    }

    // The reader typed into the query box by id, with Enter.
    void lookUp(frmRedrInfo& window, const QString& certId)
    {
        window.cboQuery->setCurrentIndex(1);
        window.txtQuery->clear();
        QTest::keyClicks(window.txtQuery, certId);
        QTest::keyClick(window.txtQuery, Qt::Key_Return);
        ASSERT_EQ(window.vsRedr->TextMatrix(3, 2), certId);
    }

    // The window painted as it stands, then its picture from the screen.
    static void shot(QWidget& window, const QString& name)
    {
        window.repaint();
        QApplication::processEvents();
        displaytest::SaveShot(window, name);
    }

    void clickTab(frmRedrInfo& window, const char* key)
    {
        QTabBar* bar = window.tbsRedrInfo->TabBarWidget();
        for (int i = 1; i <= window.tbsRedrInfo->Count(); ++i) {
            if (window.tbsRedrInfo->Key(i) == QLatin1String(key)) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i - 1).center());
                break;
            }
        }
        ASSERT_EQ(Str(window.tbsRedrInfo->SelectedKey()), key);
    }
};

TEST_F(ReaderLoansOnScreen, loans_history_with_its_archive_and_filter_fines_and_compensations)
{
    frmRedrInfo* window = openAsWorker();
    ASSERT_NE(window, nullptr);

    const QString borrower = DemoValue(
        QStringLiteral("SELECT l.cert_id FROM lend_lst l WHERE EXISTS (SELECT 1 FROM lend_hist h WHERE h.cert_id_f = l.cert_id "
                       "AND h.ret_date IS NOT NULL) AND EXISTS (SELECT 1 FROM lend_hist_bak b WHERE b.cert_id_f = l.cert_id)") +
        kShownReader.arg(QStringLiteral("l.cert_id")) + QStringLiteral(" GROUP BY l.cert_id ORDER BY COUNT(*) DESC, l.cert_id"));
    lookUp(*window, borrower);
    EXPECT_EQ(Str(window->tbsRedrInfo->SelectedKey()), "LendInfo");
    EXPECT_GT(window->vsInfo->Rows(), 1) << "the reader's loans are listed";
    shot(*window, QStringLiteral("读者信息查询 书刊借阅"));

    clickTab(*window, "LendHistoryInfo");
    EXPECT_FALSE(window->fraDate->isHidden());
    EXPECT_LT(window->fraDate->geometry().bottom(), window->vsInfo->geometry().top()) << "the date frame covers the grid";
    const int live = window->vsInfo->Rows();
    ASSERT_GT(live, 1);
    QTest::mouseMove(window->tbsRedrInfo->TabBarWidget(), QPoint(5, 5));
    // The pointer's move comes back from the X server as an event.
    EXPECT_TRUE(testsupport::WaitSettled());
    EXPECT_EQ(Str(window->tbsRedrInfo->toolTip()), "按 Insert 键可显示借阅历史备份表中的借阅历史记录");
    QTest::keyClick(window->tbsRedrInfo->TabBarWidget(), Qt::Key_Insert);
    EXPECT_GT(window->vsInfo->Rows(), live) << "Insert appends the archive";
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(live, 0)), std::to_string(live)) << "numbered on";
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), std::to_string(window->vsInfo->Rows() - 1));
    shot(*window, QStringLiteral("读者信息查询 借阅历史 with the archive"));

    window->cboLend->setCurrentIndex(0);
    window->dtpFrom->setDate(today().addDays(-500));
    window->dtpTo->setDate(today());
    QTest::mouseClick(window->cmdRefresh, Qt::LeftButton);
    int visible = 0;
    for (int r = 1; r < window->vsInfo->Rows(); ++r)
        visible += window->vsInfo->RowHidden(r) ? 0 : 1;
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), std::to_string(visible));
    shot(*window, QStringLiteral("读者信息查询 借阅历史 filtered"));

    const QString fined = DemoValue(QStringLiteral("SELECT f.cert_id FROM exceed_fine_lst f WHERE 1 = 1") + kShownReader.arg(QStringLiteral("f.cert_id")) +
                                    QStringLiteral(" GROUP BY f.cert_id ORDER BY COUNT(*) DESC, f.cert_id"));
    lookUp(*window, fined);
    clickTab(*window, "ExceedInfo");
    ASSERT_GT(window->vsInfo->Rows(), 1);
    for (int r = 1; r < window->vsInfo->Rows(); ++r) {
        const QString time = window->vsInfo->TextMatrix(r, 10);
        EXPECT_TRUE(time.endsWith(QStringLiteral("天")) || time.endsWith(QStringLiteral("小时"))) << Str(time);
    }
    // The overdue times in view, as the worker scrolls to them.
    window->vsInfo->horizontalScrollBar()->setValue(window->vsInfo->horizontalScrollBar()->maximum() / 3);
    shot(*window, QStringLiteral("读者信息查询 超期罚款"));

    const QString compensated = DemoValue(QStringLiteral("SELECT c.cert_id FROM lost_recoup_lst c, item WHERE item.prop_no = c.prop_no") +
                                          kShownReader.arg(QStringLiteral("c.cert_id")) +
                                          QStringLiteral(" GROUP BY c.cert_id ORDER BY COUNT(*) DESC, c.cert_id"));
    lookUp(*window, compensated);
    clickTab(*window, "LostInfo");
    EXPECT_GT(window->vsInfo->Rows(), 1);
    shot(*window, QStringLiteral("读者信息查询 遗失赔偿"));

    QPointer<QWidget> shown(window);
    QTest::keyClick(window->txtQuery, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(shown));
}

TEST_F(ReaderLoansOnScreen, insert_brings_the_archive_right_after_a_click_on_the_history_tab)
{
    frmRedrInfo* window = openAsWorker();
    ASSERT_NE(window, nullptr);
    const QString borrower = DemoValue(
        QStringLiteral("SELECT b.cert_id_f FROM lend_hist_bak b WHERE 1 = 1") + kShownReader.arg(QStringLiteral("b.cert_id_f")) +
        QStringLiteral(" GROUP BY b.cert_id_f ORDER BY COUNT(*) DESC, b.cert_id_f"));
    lookUp(*window, borrower);
    // The worker typed the reader: the focus is in the query box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->txtQuery->hasFocus(); }, testsupport::kScreenWait));

    clickTab(*window, "LendHistoryInfo");
    const int live = window->vsInfo->Rows();
    // The key goes where the click left the focus, as the keyboard's does.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == window->tbsRedrInfo->TabBarWidget() || focus == window->vsInfo ||
                window->vsInfo->isAncestorOf(focus))
        << "the focus stayed in " << Str(focus->objectName());
    QTest::keyClick(focus, Qt::Key_Insert);
    EXPECT_GT(window->vsInfo->Rows(), live) << "Insert appends the archive";
}

}  // namespace
