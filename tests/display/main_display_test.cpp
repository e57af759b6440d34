// The main window and every command of its menu bar and toolbar, on a real
// X server, from the demo library as "scripts/run 0001/1234" opens it: each
// window a command opens is on the screen with its caption, and closes again
// by its close path. A window added later joins the tables here.

#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmConsign.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "shell/frmCircLogo.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using displaytest::ExpectChildOnScreen;
using displaytest::ExpectOnScreen;
using displaytest::WaitGone;

using testsupport::Str;

using displaytest::kMainCaption;
// The start-up window, the about box and the re-login window are all frmCircLogo forms, so the
// three checks below share this one caption.
const QString kLoginCaption = QStringLiteral("Vorlex1.0登录 - 借阅转办");

// Adds nothing to DemoDesktop; the tests use its Start, WaitForForm, Click, main(), messages and
// onScreen.
class MainWindowOnScreen : public displaytest::DemoDesktop {};

TEST_F(MainWindowOnScreen, the_start_up_window_logs_the_worker_in_and_the_main_window_fills_the_screen)
{
    // With no credentials Start must hand back no main window; the start-up window is then found
    // by its form name instead.
    ASSERT_EQ(Start(QString()), nullptr);
    auto* login = qobject_cast<frmCircLogo*>(WaitForForm(QStringLiteral("frmCircLogo")));
    ASSERT_NE(login, nullptr);
    // Taken while the login window still lives, because the login can destroy it and WaitGone
    // needs a guard that clears on destruction.
    const QPointer<QWidget> loginGuard(login);
    ExpectOnScreen(*login, kLoginCaption);
    const QWidget* focus = displaytest::ActivateAsWorker(*login);
    // An editable combo box passes its focus on to its own line edit, so either widget counts as
    // the user box.
    EXPECT_TRUE(focus && (focus == login->cboUser || focus == login->cboUser->lineEdit()))
        << "the focus is on " << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    login->cboUser->setEditText(QStringLiteral("0001"));
    login->txtPwd->setText(QStringLiteral("1234"));
    login->cmdLogin_Click();
    auto* window = qobject_cast<frmMain*>(WaitForForm(QStringLiteral("frmMain")));
    ASSERT_NE(window, nullptr) << "the login did not open the main window";
    ExpectOnScreen(*window, kMainCaption);
    const QRect place = testsupport::XStateOf(*window).rootGeometry;
    // Integer arithmetic: on a 1024-wide screen 1024 * 9 / 10 is 921, so a maximised window must
    // be at least 921 wide.
    EXPECT_GE(place.width(), testsupport::ScreenRect().width() * 9 / 10) << "the main window is not maximised";
    EXPECT_TRUE(WaitGone(loginGuard)) << "the start-up window stayed on the screen";
    const QPointer<QWidget> mainGuard(window);
    // Closing the main window asks a question coded QCM000; the scripted Ok lets the close go
    // through, where the exit test's Cancel keeps the window.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("QCM000")});
    window->close();
    EXPECT_TRUE(WaitGone(mainGuard));
}

// A command that opens a child window of the main window: which window, its
// caption and the page in front.
struct ChildCommand {
    // Either "menu" or "toolbar"; it picks cmdBar or tbToolBar and is passed to Click as given.
    const char* bar;
    // The item's key on that bar, used both to look the item up and to click it.
    const char* key;
    const char* window;
    const char* caption;
    int page;  // the desk's front page or working frame; -1 when it has none
};

// Returns -1 for any other form; rows whose page is -1 skip the page check, so the manager windows
// never need a case here.
int FrontPageOf(QWidget& window)
{
    if (auto* find = qobject_cast<frmFind*>(&window))
        return find->FrontPage();
    if (auto* returns = qobject_cast<frmReturnManage*>(&window))
        return returns->FrontPage();
    if (auto* desk = qobject_cast<frmConsign*>(&window))
        return desk->WorkingFrame();
    return -1;
}

TEST_F(MainWindowOnScreen, each_desk_and_manager_command_shows_its_window_at_its_page_and_the_window_closes_by_its_frame)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // Menu and toolbar rows for one command expect the same window and page, so the two paths
    // cannot drift apart. frmConsign is reached at pages 2, 3 and 4.
    const ChildCommand commands[] = {
        {"menu", "mnuConsignApply", "frmConsign", "委托申请", 2},
        {"toolbar", "Apply", "frmConsign", "委托申请", 2},
        {"menu", "mnuConsignLend", "frmConsign", "委托申请", 3},
        {"menu", "mnuConsignReturn", "frmConsign", "委托申请", 4},
        {"menu", "mnuConsignFind", "frmFind", "委托划到", 0},
        {"toolbar", "Find", "frmFind", "委托划到", 0},
        {"menu", "mnuConsignApplyList", "frmFind", "委托划到", 1},
        {"toolbar", "ApplyList", "frmFind", "委托划到", 1},
        {"menu", "mnuConsignFindList", "frmFind", "委托划到", 2},
        {"toolbar", "FindList", "frmFind", "委托划到", 2},
        {"menu", "mnuConsignConnect", "frmFind", "委托划到", 3},
        {"toolbar", "Connect", "frmFind", "委托划到", 3},
        {"menu", "mnuConsignCheck", "frmReturnManage", "委托回库", 0},
        {"toolbar", "Check", "frmReturnManage", "委托回库", 0},
        {"menu", "mnuConsignReturnList", "frmReturnManage", "委托回库", 1},
        {"toolbar", "ReturnList", "frmReturnManage", "委托回库", 1},
        {"menu", "mnuConsignCheckList", "frmReturnManage", "委托回库", 2},
        {"toolbar", "CheckList", "frmReturnManage", "委托回库", 2},
        {"menu", "mnuConsignApplyManage", "frmApplyManage", "委托申请管理", -1},
        {"menu", "mnuConsignFindManage", "frmFindManage", "委托划到管理", -1},
    };
    for (const ChildCommand& c : commands) {
        // Names the failing row, for example "toolbar Find", since every row shares the same
        // expectations.
        SCOPED_TRACE(std::string(c.bar) + " " + c.key);
        const QString bar = QString::fromLatin1(c.bar);
        const QString key = QString::fromLatin1(c.key);
        // Every command of the table stands where the worker sees it.
        const ui::CommandBar& control = bar == QLatin1String("menu") ? *main().cmdBar : *main().tbToolBar;
        // An ASSERT here ends the whole test, so rows after a missing command are not run.
        ASSERT_TRUE(control.HasItem(key));
        const ui::CommandItem& item = control.Item(key);
        // Being registered on the bar is not enough: the item must sit in at least one of its
        // bands.
        EXPECT_TRUE(std::any_of(control.Bars().begin(), control.Bars().end(),
                                [&item](const ui::CommandBand* band) { return band->Contains(item); }))
            << "on no bar";
        Click(bar, key);
        QWidget* window = WaitForForm(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr);
        ExpectChildOnScreen(*window, QString::fromUtf8(c.caption));
        if (c.page >= 0) {
            EXPECT_EQ(FrontPageOf(*window), c.page);
        }
        // The worker closes the child by its frame's close box.
        const QPointer<QWidget> guard(window);
        // The parent is the QMdiSubWindow frame, as ExpectChildOnScreen asserts, so this is the
        // frame's close and not the child's own.
        window->parentWidget()->close();
        testsupport::DeleteLaterNow();
        // Waits for destruction rather than using WaitGone, which reads X state that only a
        // top-level window has.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !guard; }, testsupport::kScreenWait)) << "the window did not unload";
        // Each row must leave the MDI area empty, so the next row's WaitForForm cannot find the
        // previous row's window.
        EXPECT_TRUE(main().mdiArea()->subWindowList().isEmpty());
    }
}

// A command that opens a tool window of its own beside the main window.
struct ToolCommand {
    const char* key;
    const char* window;
    const char* caption;
    // The objectName of the control that must hold the focus once the window is activated.
    const char* firstBox;
};

TEST_F(MainWindowOnScreen, each_tool_window_of_the_menus_is_on_the_screen_with_its_caption_takes_keys_in_its_first_box_and_closes_on_escape)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const ToolCommand commands[] = {
        {"mnuOptionEmailOption", "frmEmailOption", "邮件选项", "txtSmtpAddress"},
        {"mnuOptionBarReadRule", "frmBarReadRule", "读者条码读取规则", "chkBarReadRule"},
        {"mnuOptionOption", "frmOption", "系统选项", "chkSdsd"},
        {"mnuFindText", "frmFindText", "查找文本", "cmbValue"},
        {"mnuStatLogSearch", "frmLogSearch", "日志查询", "DTPicker1_0"},
        {"mnuToolTheme", "frmThemeManager", "主题管理器", "tvTree"},
    };
    for (const ToolCommand& c : commands) {
        SCOPED_TRACE(c.key);
        Click(QStringLiteral("menu"), QString::fromLatin1(c.key));
        QWidget* window = WaitForForm(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr);
        ExpectOnScreen(*window, QString::fromUtf8(c.caption));
        // The worker types into the first box at once.
        QWidget* focus = displaytest::ActivateAsWorker(*window);
        // A null focus becomes "nothing", which no box name in the table matches, so the row fails
        // with a readable value.
        EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), c.firstBox);
        // Escape is a dialog's cancel or its close box.
        const QPointer<QWidget> guard(window);
        // The key goes to the focused control, as the worker's key would, and to the window only
        // when nothing holds the focus.
        QTest::keyClick(focus ? focus : window, Qt::Key_Escape);
        EXPECT_TRUE(WaitGone(guard));
    }
}

TEST_F(MainWindowOnScreen, the_about_box_and_the_re_login_window_are_on_the_screen)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuHelpAbout"));
    auto* about = qobject_cast<frmCircLogo*>(WaitForForm(QStringLiteral("frmCircLogo")));
    ASSERT_NE(about, nullptr);
    ExpectOnScreen(*about, kLoginCaption);
    const QPointer<QWidget> aboutGuard(about);
    about->close();
    EXPECT_TRUE(WaitGone(aboutGuard));

    // Set only inside the modal callback, so the check after the click proves that the re-login
    // window actually ran as a modal.
    bool relogin = false;
    messages.queueModal(
        [&](QDialog& window) {
            relogin = true;
            ExpectOnScreen(window, kLoginCaption);
            window.close();
        },
        QStringLiteral("frmCircLogo"));
    // The click returns only after the queued modal callback has closed the window, so the flag is
    // final by the next line.
    Click(QStringLiteral("menu"), QStringLiteral("mnuLogin"));
    EXPECT_TRUE(relogin);
}

}  // namespace

namespace {

TEST_F(MainWindowOnScreen, exit_asks_on_the_screen_and_cancel_keeps_the_main_window)
{
    frmMain* window = Start(QStringLiteral("0001/1234"));
    ASSERT_NE(window, nullptr);
    // Counted from the main window's start, so boxes shown during start-up do not count.
    const int before = onScreen.boxesShown();
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = QStringLiteral("QCM000")});
    Click(QStringLiteral("menu"), QStringLiteral("mnuExit"));
    // Exactly one box, the exit question; a second box would mean the Cancel was not taken as
    // cancel.
    EXPECT_EQ(onScreen.boxesShown(), before + 1);
    // After Cancel the main window must still be on the screen with its caption.
    ExpectOnScreen(*window, kMainCaption);
}

}  // namespace

namespace {

TEST_F(MainWindowOnScreen, the_upgrade_command_asks_for_a_missing_program_and_shows_the_open_dialog_on_the_screen)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // Only message and input boxes raise this count; the open dialog goes through runModal, which
    // adds nothing to it.
    const int before = onScreen.boxesShown();
    messages.queueAnswer(ui::MessageAnswer::Yes,
                         {.text = QStringLiteral("没有找到默认的智能升级程序，是否选择新的升级程序文件？")});
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            shown = true;
            ExpectOnScreen(dialog, QStringLiteral("选择升级执行程序"));
            // Rejecting behaves like the worker cancelling the file choice, so no upgrade program
            // is started.
            dialog.reject();
        },
        QStringLiteral("dlgOpenFile"));
    // The command stands on no bar: its key alone reaches it.
    Click(QStringLiteral("menu"), QStringLiteral("mnuToolUpgrade"));
    // One box only: the question about the missing upgrade program, answered Yes.
    EXPECT_EQ(onScreen.boxesShown(), before + 1);
    EXPECT_TRUE(shown);
}

}  // namespace
