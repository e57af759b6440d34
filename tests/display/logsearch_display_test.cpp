// The operation-log search on a real X server, opened from the main window
// as a worker opens it (统计查询 → 日志查询) on the demo library: it searches
// the last weeks of the worker's circulation rows, shows a row's copy and
// reader, prints into the preview, drags its splitter and is resized.

#include "logstat/frmLogSearch.h"
#include "logstat/logfilterpanel.h"
#include "logstat/logsplitbar.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;
using displaytest::WaitGone;

using testsupport::Str;

class LogSearchOnScreen : public displaytest::DemoDesktop {};

TEST_F(LogSearchOnScreen, the_worker_searches_the_last_weeks_sees_a_rows_copy_and_reader_prints_and_drags_the_splitter)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatLogSearch"));
    auto* window = qobject_cast<frmLogSearch*>(WaitForForm(QStringLiteral("frmLogSearch")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("日志查询"));
    EXPECT_EQ(window->size(), ui::TwipsSize(frmLogSearch::kFormWidth, frmLogSearch::kFormHeight));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), "DTPicker1_0");

    logstat::LogFilterPanel& panel = *window->fraCondition;
    EXPECT_EQ(Str(panel.cboType->currentText()), "流通");
    EXPECT_EQ(Str(panel.ChosenWorker()), "0001");
    panel.DTPicker1[0]->setDate(today().addDays(-28));
    panel.DTPicker1[1]->setDate(today());
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_GT(window->spdLog->MaxRows(), 0) << "the demo library's consignment rows of worker 0001";

    // A row that names a copy and a reader.
    int row = 0;
    for (int r = 1; r <= window->spdLog->MaxRows() && row == 0; ++r) {
        if (!window->spdLog->TextMatrix(r, 8).isEmpty() && !window->spdLog->TextMatrix(r, 9).isEmpty())
            row = r;
    }
    ASSERT_GT(row, 0) << "no row with a copy and a reader";
    const QModelIndex index = window->spdLog->model()->index(row - 1, 1);
    window->spdLog->scrollTo(index);
    QTest::mouseClick(window->spdLog->viewport(), Qt::LeftButton, {}, window->spdLog->visualRect(index).center());
    EXPECT_FALSE(window->spdInfo->TextMatrix(2, 2).isEmpty()) << "the copy's title";
    EXPECT_FALSE(window->spdInfo->TextMatrix(1, 4).isEmpty()) << "the reader's name";
    displaytest::SaveShot(*window, QStringLiteral("logsearch-row"));

    bool previewed = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            previewed = true;
            auto& preview = static_cast<frmFlexPrint&>(dialog);
            EXPECT_EQ(preview.grdOrder().Rows() - preview.grdOrder().FixedRows(), window->spdLog->MaxRows());
            EXPECT_EQ(Str(preview.lblInfo(4)->text()), "操作类型：[不限]");
            dialog.close();
        },
        QStringLiteral("frmFlexPrint"));
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(previewed);

    // The splitter dragged up, then the window made larger: the splitter
    // goes back above the detail pane's height.
    const int before = window->SplitTop();
    QTest::mousePress(window->picSplit, Qt::LeftButton, {}, QPoint(20, 1));
    const QPointF up(20, -40);
    QMouseEvent move(QEvent::MouseMove, up, window->picSplit->mapToGlobal(up), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->picSplit, &move);
    QTest::mouseRelease(window->picSplit, Qt::LeftButton, {}, QPoint(20, -40));
    EXPECT_NEAR(window->SplitTop(), before - 600, 15) << "the splitter is placed to the pixel";
    displaytest::SaveShot(*window, QStringLiteral("logsearch-dragged"));
    window->resize(window->width() + 60, window->height() + 45);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->SplitTop() == before + 675; }, testsupport::kScreenWait))
        << window->SplitTop();

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(guard));
}

// On the list, Tab and Shift+Tab take the worker to the window's other
// controls and back, and the arrow keys move between its cells; a search
// after the list was scrolled to its last columns shows the new list from
// its left edge, 操作日期 whole.
TEST_F(LogSearchOnScreen, tab_leaves_the_list_the_arrows_move_in_it_and_a_new_search_starts_at_its_left_edge)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatLogSearch"));
    auto* window = qobject_cast<frmLogSearch*>(WaitForForm(QStringLiteral("frmLogSearch")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("日志查询"));
    displaytest::ActivateAsWorker(*window);
    logstat::LogFilterPanel& panel = *window->fraCondition;
    panel.DTPicker1[0]->setDate(today().addDays(-28));
    panel.DTPicker1[1]->setDate(today());
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ui::Grid& list = *window->spdLog;
    ASSERT_GT(list.MaxRows(), 0) << "the demo library's consignment rows of worker 0001";

    const QModelIndex first = list.model()->index(0, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(first).center());
    ASSERT_EQ(QApplication::focusWidget(), &list);
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(list.ActiveCol(), 2);
    EXPECT_EQ(QApplication::focusWidget(), &list);

    displaytest::ExpectTabLeavesTheList(list, window);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(list.ActiveCol(), 2) << "the cell stays where the worker left it";

    QScrollBar& across = *list.horizontalScrollBar();
    ASSERT_GT(across.maximum(), 0) << "the list is wider than the window";
    across.setValue(across.maximum());
    ASSERT_LT(list.columnViewportPosition(0), 0) << "操作日期 is scrolled out of view";
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_GT(list.MaxRows(), 0);
    EXPECT_EQ(list.LeftCol(), 1);
    EXPECT_EQ(list.columnViewportPosition(0), 0) << "操作日期 starts at the list's left edge";
    QTest::qWait(50);  // for the picture only
    displaytest::SaveShot(*window, QStringLiteral("logsearch-new-search"));

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(guard));
}

}  // namespace
