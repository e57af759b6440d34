// The operation-log statistics and the workload statistics on a real X
// server, opened from the main window as a worker opens them (统计查询 →
// 日志统计, 工作量统计) on the demo library: the circulation log of the last
// weeks counted and printed; the worker's workload of the day, the month,
// the year and an interval picked on the calendar.

#include "logstat/frmLogStat.h"
#include "logstat/frmStatJob.h"
#include "logstat/logfilterpanel.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;
using displaytest::WaitGone;

using testsupport::Str;

class LogStatOnScreen : public displaytest::DemoDesktop {};

TEST_F(LogStatOnScreen, the_worker_counts_the_circulation_log_of_the_last_weeks_and_prints_the_counts)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatLogStat"));
    auto* window = qobject_cast<frmLogStat*>(WaitForForm(QStringLiteral("frmLogStat")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("日志统计"));
    EXPECT_EQ(window->size(), ui::TwipsSize(frmLogStat::kFormWidth, frmLogStat::kFormHeight));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), "DTPicker1_0");

    logstat::LogFilterPanel& panel = *window->fraCondition;
    EXPECT_EQ(Str(panel.cboType->currentText()), "流通");
    EXPECT_EQ(Str(panel.ChosenWorker()), "0001");
    panel.DTPicker1[0]->setDate(today().addDays(-28));
    panel.DTPicker1[1]->setDate(today());
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_GT(window->spdShow->MaxRows(), 0) << "the demo library's circulation rows of worker 0001";
    for (int row = 1; row <= window->spdShow->MaxRows(); ++row) {
        EXPECT_EQ(Str(window->spdShow->TextMatrix(row, 1)), "流通");
        EXPECT_EQ(Str(window->spdShow->TextMatrix(row, 3)), "0001");
        EXPECT_GT(window->spdShow->TextMatrix(row, 4).toInt(), 0);
    }
    QTest::qWait(50);  // for the picture only
    displaytest::SaveShot(*window, QStringLiteral("logstat-counted"));

    bool previewed = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            previewed = true;
            auto& preview = static_cast<frmFlexPrint&>(dialog);
            EXPECT_EQ(preview.grdOrder().Rows() - preview.grdOrder().FixedRows(), window->spdShow->MaxRows());
            EXPECT_EQ(Str(preview.lblInfo(0)->text()), "日志统计");
            EXPECT_EQ(Str(preview.lblInfo(4)->text()), "操作类型：[不限]");
            dialog.close();
        },
        QStringLiteral("frmFlexPrint"));
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(previewed);

    // Made smaller than it may be: it snaps back to its least size.
    window->resize(400, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == ui::TwipsSize(frmLogStat::kMinWidth, frmLogStat::kMinHeight); },
                                testsupport::kScreenWait));
    QTest::qWait(50);  // for the picture only
    displaytest::SaveShot(*window, QStringLiteral("logstat-least"));

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(guard));
}

TEST_F(LogStatOnScreen, the_worker_sees_the_workload_of_the_day_the_month_the_year_and_an_interval_picked_on_the_calendar)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatWork"));
    auto* window = qobject_cast<frmStatJob*>(WaitForForm(QStringLiteral("frmStatJob")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("工作量统计"));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), "optStatType_2");
    EXPECT_EQ(Str(window->lblTitle[0]->text()), "工号:0001");
    ASSERT_GT(window->spdJob->MaxRows(), 0) << "the demo library's circulation job types";

    // The sum of every row's 册数, "" when no row has one.
    const auto volumes = [&] {
        int sum = 0;
        bool any = false;
        for (int row = 1; row <= window->spdJob->MaxRows(); ++row) {
            const QString cell = window->spdJob->TextMatrix(row, 2);
            any = any || !cell.isEmpty();
            sum += cell.toInt();
        }
        return any ? sum : -1;
    };

    QTest::mouseClick(window->optStatType[frmStatJob::Month], Qt::LeftButton);
    QTest::mouseClick(window->cmdStat, Qt::LeftButton);
    const int month = volumes();
    EXPECT_GT(month, 0) << "the worker's counters of this month";
    QTest::mouseClick(window->optStatType[frmStatJob::Year], Qt::LeftButton);
    QTest::mouseClick(window->cmdStat, Qt::LeftButton);
    EXPECT_GE(volumes(), month);
    QTest::mouseClick(window->optStatType[frmStatJob::Day], Qt::LeftButton);
    QTest::mouseClick(window->cmdStat, Qt::LeftButton);
    EXPECT_LE(volumes(), month);

    // The interval: the first box clicked, then a day; the last box, then
    // another day; Enter on "统计", where the calendar left the focus.
    QTest::mouseClick(window->optStatType[frmStatJob::Interval], Qt::LeftButton);
    QTest::mouseClick(window->txtBgnDay, Qt::LeftButton);
    emit window->calJob->clicked(today().addDays(-20));
    QTest::mouseClick(window->txtEndDay, Qt::LeftButton);
    emit window->calJob->clicked(today().addDays(-10));
    EXPECT_EQ(Str(window->txtBgnDay->text()), Str(today().addDays(-20).toString(Qt::ISODate)));
    EXPECT_EQ(Str(window->txtEndDay->text()), Str(today().addDays(-10).toString(Qt::ISODate)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->cmdStat; }, testsupport::kScreenWait));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_GT(volumes(), 0) << "the worker's counters of those eleven days";
    QTest::qWait(50);  // for the picture only
    displaytest::SaveShot(*window, QStringLiteral("statjob-interval"));

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(guard));
}

// On the workload list, Tab and Shift+Tab take the worker to the window's
// other controls and back; the arrow keys move between its cells.
TEST_F(LogStatOnScreen, tab_leaves_the_workload_list_and_the_arrows_move_in_it)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatWork"));
    auto* window = qobject_cast<frmStatJob*>(WaitForForm(QStringLiteral("frmStatJob")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("工作量统计"));
    displaytest::ActivateAsWorker(*window);
    ui::Grid& list = *window->spdJob;
    ASSERT_GT(list.MaxRows(), 1) << "the demo library's circulation job types";

    const QModelIndex first = list.model()->index(0, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(first).center());
    ASSERT_EQ(QApplication::focusWidget(), &list);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(list.ActiveRow(), 2);
    EXPECT_EQ(list.ActiveCol(), 2);
    EXPECT_EQ(QApplication::focusWidget(), &list);

    displaytest::ExpectTabLeavesTheList(list, window);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(list.ActiveRow(), 2) << "the cell stays where the worker left it";
    EXPECT_EQ(list.ActiveCol(), 2);

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(guard));
}

}  // namespace
