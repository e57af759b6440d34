/*
 * Tests for the main window frmMain, each loaded through the fixture's loadMain against the demo
 * database: the menu and toolbar layout compared with literal tables, the per-user settings read
 * at load, the README's table of hand-written switches, the start and end rows in log_detl, the
 * close paths with owned, inside and desk children, and the keep-alive timer. Factories registered
 * once per suite build the frmAdmAuth dialog as the fake, as a plain dialog or not at all, steered
 * by two globals that TearDown resets. Every message box a step raises needs its answer queued
 * before that step. Looping tests call DestroyLoadedForms between rounds so each loadMain starts
 * from nothing.
 */
#include "shell/frmMain.h"

#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/frmOption.h"
#include "shell/mainsettings.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using ui::CommandItem;
using ui::CommandStyle;
using ui::MessageAnswer;

using testsupport::Str;

// Turns a UTF-16 literal from the tables into a QString, so captions can be compared through Str
// like any other text.
QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The hidden override dialog, present only while a test asks for it.
class FakeOverrideDialog : public Form, public pages::Override {
    Q_OBJECT
    Q_INTERFACES(pages::Override)

public:
    explicit FakeOverrideDialog(QWidget* owner) : Form(owner) {}
    // Records both flags, so a test can read afterwards which override mode the main window set
    // while it loaded.
    void SetOverrideMode(bool checkAdmAuth, bool admAuth) override
    {
        m_blnCheckAdmAuth = checkAdmAuth;
        m_blnAdmAuth = admAuth;
    }
    // Grants the override only when both flags are true; the prompt text is ignored.
    bool AskOverride(const QString&) override { return m_blnCheckAdmAuth && m_blnAdmAuth; }
    // Both flags start true, so reading false after load proves that SetOverrideMode ran with
    // false.
    bool m_blnCheckAdmAuth = true;
    bool m_blnAdmAuth = true;
};

// A dialog registered under the override dialog's name whose class lacks its
// interface.
class PlainDialog : public Form {
    Q_OBJECT

public:
    using Form::Form;
};

// When true, and gOverrideDialogPlain is false, the frmAdmAuth factory builds a
// FakeOverrideDialog; otherwise it returns nullptr, the case where no override dialog exists.
bool gOverrideDialogBuilt = false;
// Checked first by the factory, so it wins over gOverrideDialogBuilt and yields a dialog without
// the Override interface.
bool gOverrideDialogPlain = false;

// A working window: it may refuse to unload, and tells when it unloads.
class ChildWindow : public Form {
public:
    using Form::Form;
    // Copied into cancel at each unload question, so true keeps this window loaded and with it the
    // program open.
    bool refuse = false;
    // Optional callback run from FormUnload; the close tests use it to read the log at the very
    // moment this window unloads.
    std::function<void()> unloading;

protected:
    void QueryUnload(bool& cancel) override { cancel = refuse; }
    // An empty callback is skipped, so windows with no observer unload quietly.
    void FormUnload() override
    {
        if (unloading)
            unloading();
    }
};

// A desk inside the main window: it may refuse to unload, and tells when it unloads.
class ChildDesk : public DeskWindow {
public:
    // Copied into cancel whenever the desk is asked to unload, whether by its frame's close box or
    // by the main window's close path.
    bool refuse = false;
    // Counts FormUnload calls.
    int unloads = 0;

protected:
    void QueryUnload(bool& cancel) override { cancel = refuse; }
    void FormUnload() override { ++unloads; }
};

// A desk that loads at its first show, with the log head the main window
// gave it in between.
class FirstShowDesk : public DeskWindow {
public:
    // The load step is handed to LoadAtFirstShow instead of running here, so it sees whatever
    // m_strLogHead the test or main window set between construction and the first ShowMdiChild.
    FirstShowDesk()
    {
        LoadAtFirstShow([this] {
            // Each run appends the head it saw, so the list's length counts how many times the
            // load ran and its items show with what head.
            loadedWith << m_strLogHead;
            // A thrown runtime error stands for a failed load; the main window must report it and
            // show no frame for this desk.
            if (failLoad)
                throw RuntimeError(vbErr::TypeMismatch);
        });
    }
    QString m_strLogHead;
    QStringList loadedWith;
    bool failLoad = false;
};

class MainWindow : public shelltest::MainWindowFixture {
protected:
    // Runs once for the whole suite; the frmAdmAuth factory reads the two globals at every call,
    // so a test sets them before loadMain to choose what load finds.
    static void SetUpTestSuite()
    {
        ui::RegisterFormFactory(QStringLiteral("frmAdmAuth"), [](QWidget* owner) -> QWidget* {
            // The plain dialog lacks pages::Override, which the main window must report and then
            // load without.
            if (gOverrideDialogPlain)
                return new PlainDialog(owner);
            return gOverrideDialogBuilt ? new FakeOverrideDialog(owner) : nullptr;
        });
        // The real options dialog, so the 系统选项 item opens the form whose boxes the switch test
        // reads.
        ui::RegisterFormFactory(QStringLiteral("frmOption"), [](QWidget* owner) -> QWidget* { return new frmOption(owner); });
    }

    void SetUp() override
    {
        // The base sets up the database and library first; the extra desk below is added to that
        // library.
        MainWindowFixture::SetUp();
        // A desk of another campus, so that the campus lookup has to pick the workstation's own.
        library().AddLocation({.code = "B01", .name = "东区借书处", .campus = "C2"});
    }

    void TearDown() override
    {
        // The base tears down first; the globals are reset afterwards so the next test starts with
        // no override dialog and an empty campus result, which load would otherwise find already
        // filled.
        MainWindowFixture::TearDown();
        gOverrideDialogBuilt = false;
        gOverrideDialogPlain = false;
        gvarLocationProperty = SelectResult();
    }

    // Opens a new connection and counts the log_detl rows of one type; the type is pasted into the
    // SQL text, and 0 means no such row.
    qint64 logged(const char* code)
    {
        return database.connect()
            ->Query(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='%1'").arg(QLatin1String(code)))
            .value(0, 0)
            .toLong();
    }
};

// The menus: each with its items in order. The module items come from the
// module list (the built-in one: the client folder has no "Modules").
struct MenuEntry {
    const char* key;
    const char16_t* caption;
    // Normal unless given; a Separator entry has its caption and tooltip skipped in the check.
    CommandStyle style = CommandStyle::Normal;
    // True: the item's tooltip must equal its caption. False: the tooltip must be empty.
    bool tipIsCaption = true;
    // Parsed by QKeySequence; the empty default means the item must have no shortcut.
    const char* shortcut = "";
};

struct Menu {
    const char* key;
    const char16_t* caption;
    // In the order the menu shows them.
    std::vector<MenuEntry> entries;
};

// A separator with an empty caption and no tooltip; brace initialisation fills the fields in
// declaration order, leaving the shortcut empty.
MenuEntry Separator(const char* key)
{
    return {key, u"", CommandStyle::Separator, false};
}

// A normal item whose tooltip must be empty although it has a caption.
MenuEntry Untipped(const char* key, const char16_t* caption)
{
    return {key, caption, CommandStyle::Normal, false};
}

const std::vector<Menu>& MainMenus()
{
    // Built once on first call and shared by every later call; the vector's order is the menu
    // bar's order and each entries list is that menu's order.
    static const std::vector<Menu> menus = {
        {"mnuConsign", u"委托借阅(&C)",
         {{"mnuConsignApply", u"委托申请", CommandStyle::Normal, true, "F1"},
          {"mnuConsignLend", u"委托借书", CommandStyle::Normal, true, "F2"},
          {"mnuConsignReturn", u"委托还书", CommandStyle::Normal, true, "F3"},
          Separator("mnuBar11"),
          {"mnuConsignFind", u"书刊划到"},
          {"mnuConsignApplyList", u"申请清单"},
          {"mnuConsignFindList", u"划到清单"},
          {"mnuConsignConnect", u"书刊接收"},
          Separator("mnuBar12"),
          {"mnuConsignCheck", u"书刊验收"},
          {"mnuConsignReturnList", u"回库清单"},
          {"mnuConsignCheckList", u"验收清单"},
          Separator("mnuBar13"),
          {"mnuConsignApplyManage", u"委托申请管理"},
          {"mnuConsignFindManage", u"委托划到管理"},
          Separator("mnuBar14"),
          {"mnuLogin", u"重新登录"},
          {"mnuExit", u"退出系统"}}},
        {"mnuStat", u"统计查询(&S)",
         {{"mnuStatWork", u"工作量统计"},
          Separator("mnuBar31"),
          {"mnuStatReader", u"读者信息查询"},
          {"mnuStatBook", u"书刊信息查询"},
          Separator("mnuBar32"),
          {"mnuStatLogSearch", u"日志查询"},
          {"mnuStatLogStat", u"日志统计"}}},
        {"mnuOption", u"参数代码(&P)",
         {{"mnuOptionEmailOption", u"邮件选项"}, {"mnuOptionBarReadRule", u"条码读取规则"}, {"mnuOptionOption", u"系统选项"}}},
        {"mnuTool", u"工具(&T)",
         {{"mnuFindText", u"查找表格文本", CommandStyle::Normal, false, "Ctrl+F"},
          Separator("mnuToolSeparator1"),
          Untipped("mnuToolTheme", u"界面主题(&T)"),
          Untipped("mnuToolAddins", u"插件管理(&E)"),
          Separator("mnuToolSeparator2"),
          Untipped("mnuToolNews", u"消息管理中心(&N)")}},
        {"mnuWindow", u"窗口(&W)",
         {{"mnuWindowToolbar", u"工具栏", CommandStyle::Check},
          {"mnuWindowStatusBar", u"状态栏", CommandStyle::Check},
          Separator("mnuBar41"),
          {"mnuWindowTileHorizontal", u"横向平铺"},
          {"mnuWindowTileVertical", u"纵向平铺"},
          {"mnuWindowCascade", u"层叠"},
          {"mnuWindowArrangeIcons", u"排列图标"}}},
        {"mnuHelp", u"帮助(&H)",
         {Untipped("mnuLastUpdating", u"最新更新"), Separator("mnuHelpSeparator1"), Untipped("mnuHelpAbout", u"关于(&A)...")}},
        {"mnuOnline", u"澜汐在线(&I)",
         {{"mnuOnlineEnter", u"澜汐在线"}, {"mnuOnlineWeb", u"澜汐主页"}, {"mnuOnlineCloud", u"澜汐云平台"}}},
        {"mnuJump", u"模块切换(&J)",
         {{"mnuJumpCF", u"采访"},
          {"mnuJumpBM", u"编目"},
          {"mnuJumpLT", u"流通"},
          {"mnuJumpZI4", u"借阅转办"},
          {"mnuJumpQK", u"期刊"},
          {"mnuJumpXT", u"系统管理"}}},
    };
    return menus;
}

// Maps items to their keys as std::string so whole sequences compare with one EXPECT_EQ and print
// readably on failure.
std::vector<std::string> KeysOf(const std::vector<CommandItem*>& items)
{
    std::vector<std::string> keys;
    for (const CommandItem* item : items)
        keys.push_back(Str(item->Key()));
    return keys;
}

TEST_F(MainWindow, the_menu_bar_reads_the_eight_menus_and_each_menu_its_items_in_order)
{
    // The menu bar is the CommandBar cmdBar; the toolbar is a second CommandBar, tbToolBar.
    frmMain* main = loadMain();
    ui::CommandBar& menus = *main->cmdBar;
    ASSERT_TRUE(menus.ShowsMenuBar());
    EXPECT_EQ(Str(menus.DisplayedBar()->Key()), "MenuMain");
    EXPECT_EQ(Str(menus.DisplayedBar()->Caption()), "菜单栏");

    // The menu bar's action texts must equal the table's captions in order, so a missing, extra or
    // moved menu fails as one diff.
    std::vector<std::string> expectedBar;
    std::vector<std::string> shownBar;
    for (const Menu& menu : MainMenus())
        expectedBar.push_back(Str(Text(menu.caption)));
    for (const QAction* action : menus.MenuBarWidget()->actions())
        shownBar.push_back(Str(action->text()));
    EXPECT_EQ(shownBar, expectedBar);

    // For each menu, the QMenu shown must be the one attached to the item of the same key, and its
    // actions must be exactly the table's items' actions.
    for (const Menu& menu : MainMenus()) {
        SCOPED_TRACE(menu.key);
        const QString menuKey = QString::fromLatin1(menu.key);
        QMenu* shown = menus.MenuOf(menus.Bar(menuKey));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(menus.Item(menuKey).Action()->menu(), shown);
        const QList<QAction*> actions = shown->actions();
        // Asserted, since the loop below indexes actions by the table's positions and would run
        // past a shorter list.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(menu.entries.size()));
        for (std::size_t i = 0; i < menu.entries.size(); ++i) {
            const MenuEntry& e = menu.entries[i];
            SCOPED_TRACE(e.key);
            const CommandItem& item = menus.Item(QString::fromLatin1(e.key));
            EXPECT_EQ(actions[static_cast<qsizetype>(i)], item.Action());
            EXPECT_EQ(item.Style(), e.style);
            // Only Check-style items start checked; every other style must start unchecked.
            EXPECT_EQ(item.Checked(), e.style == CommandStyle::Check) << "the check items start checked";
            EXPECT_EQ(item.Shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
            // No menu item carries a picture.
            EXPECT_EQ(Str(item.Image()), "");
            // Separators have neither caption nor tooltip to compare.
            if (e.style != CommandStyle::Separator) {
                EXPECT_EQ(Str(item.Caption()), Str(Text(e.caption)));
                EXPECT_EQ(Str(item.ToolTipText()), e.tipIsCaption ? Str(Text(e.caption)) : "");
            }
        }
    }
}

TEST_F(MainWindow, feedback_and_upgrade_are_created_after_the_tools_and_stand_on_no_bar_and_module_items_come_last)
{
    frmMain* main = loadMain();
    ui::CommandBar& menus = *main->cmdBar;
    // Items() lists every item in the order it was created, so positions in this list show
    // creation order.
    const std::vector<std::string> pool = KeysOf(menus.Items());
    const auto news = std::find(pool.begin(), pool.end(), "mnuToolNews");
    ASSERT_NE(news, pool.end());
    // The four keys right after the last tool item show feedback, a separator and upgrade created
    // after the tools and before the window menu.
    EXPECT_EQ(std::vector<std::string>(news + 1, news + 5),
              (std::vector<std::string>{"mnuToolFeedback", "mnuToolSeparator3", "mnuToolUpgrade", "mnuWindow"}));
    // Created but placed on no bar, so they appear in no menu and no toolbar.
    for (const char* key : {"mnuToolFeedback", "mnuToolSeparator3", "mnuToolUpgrade"}) {
        for (const ui::CommandBand* bar : menus.Bars())
            EXPECT_FALSE(bar->Contains(menus.Item(QString::fromLatin1(key)))) << key << " on " << Str(bar->Key());
    }
    EXPECT_EQ(Str(menus.Item("mnuToolFeedback").Caption()), "信息反馈(&F)");
    EXPECT_EQ(Str(menus.Item("mnuToolUpgrade").Caption()), "在线智能升级(&U)");
    EXPECT_EQ(menus.Item("mnuToolSeparator3").Style(), CommandStyle::Separator);
    // The jump menu and its six items are the last seven items created.
    EXPECT_EQ(std::vector<std::string>(pool.end() - 7, pool.end()),
              (std::vector<std::string>{"mnuJump", "mnuJumpCF", "mnuJumpBM", "mnuJumpLT", "mnuJumpZI4", "mnuJumpQK",
                                        "mnuJumpXT"}));
}

TEST_F(MainWindow, the_toolbar_shows_the_desk_buttons_with_their_pictures_and_no_lending_or_taking_back)
{
    // A button with an empty caption is a separator and has no picture.
    struct Button {
        const char* key;
        const char16_t* caption;
        const char* image;
    };
    const std::vector<Button> buttons = {
        {"Split1", u"", ""},       {"Apply", u"委托申请", "Apply"},         {"Split2", u"", ""},
        {"Find", u"书刊划到", "Find"}, {"ApplyList", u"申请清单", "ApplyList"}, {"FindList", u"划到清单", "FindList"},
        {"Connect", u"书刊接收", "Connect"}, {"Split3", u"", ""},              {"Check", u"书刊验收", "Find"},
        {"ReturnList", u"回库清单", "ApplyList"}, {"CheckList", u"验收清单", "FindList"}, {"Split4", u"", ""},
    };
    frmMain* main = loadMain();
    ui::CommandBar& toolbar = *main->tbToolBar;
    // The toolbar's CommandBar shows a toolbar, not a menu bar.
    ASSERT_FALSE(toolbar.ShowsMenuBar());
    EXPECT_EQ(Str(toolbar.DisplayedBar()->Key()), "Standard");
    EXPECT_EQ(Str(toolbar.ToolBarWidget()->windowTitle()), "工具栏");
    std::vector<std::string> expectedKeys;
    for (const Button& b : buttons)
        expectedKeys.push_back(b.key);
    // The displayed bar's controls must be exactly these twelve keys, separators included, in this
    // order.
    EXPECT_EQ(KeysOf(toolbar.DisplayedBar()->Controls()), expectedKeys);

    // Six pictures of 16 x 16, each its own.
    const QStringList imageKeys = {"FindList", "Find", "ApplyList", "Apply", "Connect", "lt"};
    // The image list holds these six keys in this order, each 16 by 16.
    EXPECT_EQ(main->ilsMain.Keys(), imageKeys);
    EXPECT_EQ(main->ilsMain.ImageSize(), QSize(16, 16));
    // Renders an icon at 16 by 16 so two pictures can be compared pixel for pixel.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    // Every pair must differ: six keys give fifteen comparisons.
    for (int i = 0; i < imageKeys.size(); ++i)
        for (int j = i + 1; j < imageKeys.size(); ++j)
            EXPECT_NE(picture(main->ilsMain.Image(imageKeys[i])), picture(main->ilsMain.Image(imageKeys[j])))
                << Str(imageKeys[i]) << " and " << Str(imageKeys[j]);

    for (const Button& b : buttons) {
        SCOPED_TRACE(b.key);
        const CommandItem& item = toolbar.Item(QString::fromLatin1(b.key));
        // An empty caption begins with the NUL character, which marks a separator.
        const bool split = *b.caption == u'\0';
        EXPECT_EQ(item.Style(), split ? CommandStyle::Separator : CommandStyle::Normal);
        if (split)
            continue;
        EXPECT_EQ(Str(item.Caption()), Str(Text(b.caption)));
        EXPECT_EQ(Str(item.ToolTipText()), Str(Text(b.caption)));
        EXPECT_TRUE(item.Shortcut().isEmpty());
        // Some buttons share a picture key: Check uses Find, ReturnList uses ApplyList, CheckList
        // uses FindList.
        EXPECT_EQ(Str(item.Image()), b.image);
        // The tool button the toolbar built for the item's action must show the same pixels as the
        // image list entry named by the item.
        auto* button = qobject_cast<QToolButton*>(toolbar.ToolBarWidget()->widgetForAction(item.Action()));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(picture(button->icon()), picture(main->ilsMain.Image(QString::fromLatin1(b.image))));
    }
    // Neither a Lend nor a Return button exists on this toolbar.
    EXPECT_FALSE(toolbar.HasItem("Lend"));
    EXPECT_FALSE(toolbar.HasItem("Return"));
}

TEST_F(MainWindow, F1_and_ctrl_F_run_their_menu_commands)
{
    frmMain* main = loadMain();
    // The window must be active for the key clicks below to reach its shortcuts.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    // The worker has no right 4026; the find-text tool is not in this build.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
    // F1 runs mnuConsignApply; the worker lacks the right it needs, so the ECM504 box answered
    // above is expected.
    QTest::keyClick(main, Qt::Key_F1);
    messages.queueAnswer(MessageAnswer::Ok, {.text = "“查找表格文本”在本版本中尚未提供。"});
    // Ctrl+F runs mnuFindText, which only reports that the tool is not provided.
    QTest::keyClick(main, Qt::Key_F, Qt::ControlModifier);
    // Exactly two boxes: each key ran its command once and no further box appeared.
    EXPECT_EQ(messages.messages().size(), 2u);
}

TEST_F(MainWindow, the_per_user_settings_are_read_at_load_with_their_defaults_for_what_is_missing_or_does_not_convert)
{
    struct Setting {
        const char* section;
        const char* key;
        std::function<void()> scramble;  // puts a value no case expects into the global
        std::function<QString()> held;
        // Expected when nothing is stored or when the stored text cannot be read.
        const char* byDefault;
        const char* stored;
        // Expected after the stored text is read; " 2 " reading as 2 shows surrounding spaces are
        // trimmed.
        const char* storedReads;
        const char* unreadable;  // nullptr: every text is a value
    };
    // Each row names a global the main window fills at load from one key.
    const std::vector<Setting> table = {
        {"Settings", "StyleID", [] { gstrStyleID = "x"; }, [] { return gstrStyleID; }, "DefaultTheme", "Blue", "Blue", nullptr},
        {"Settings", "ShowLend", [] { gintShowLend = 99; }, [] { return QString::number(gintShowLend); }, "1", "0", "0", "many"},
        {"Settings", "FineLend", [] { gintFineLend = 99; }, [] { return QString::number(gintFineLend); }, "0", "1", "1", "yes"},
        {"Settings", "FineReturn", [] { gintFineReturn = 99; }, [] { return QString::number(gintFineReturn); }, "0", " 2 ", "2", "2x"},
        {"Settings", "ReturnClear", [] { gintReturnClear = 99; }, [] { return QString::number(gintReturnClear); }, "1", "0", "0", ""},
        {"Settings", "FontName", [] { gstrFontName = "x"; }, [] { return gstrFontName; }, "宋体", "黑体", "黑体", nullptr},
        {"Settings", "FontSize", [] { gstrFontSize = "x"; }, [] { return gstrFontSize; }, "9", "12", "12", nullptr},
        {"Settings", "FontBold", [] { gblnFontBold = true; }, [] { return QString::fromLatin1(gblnFontBold ? "True" : "False"); },
         "False", "True", "True", "maybe"},
        {"Settings", "BM_SUBID_REP", [] { gintSubfieldChar = 99; }, [] { return QString::number(gintSubfieldChar); }, "31", "36",
         "36", "70000"},
        {"Option", "Sdsd", [] { gstrSdsd = "x"; }, [] { return gstrSdsd; }, "0", "1", "1", nullptr},
    };
    // Three rounds: nothing stored, good values stored, unreadable values stored.
    enum class Stored { Nothing, Values, Unreadable };
    for (const Stored stored : {Stored::Nothing, Stored::Values, Stored::Unreadable}) {
        // The settings directory points at a new empty folder for this round only.
        QTemporaryDir own;
        testsupport::ScopedEnvironment redirected("VORLEX_SETTINGS_DIR", own.path());
        for (const Setting& s : table) {
            // Scrambled before load, so a value left from an earlier round or test cannot pass.
            s.scramble();
            if (stored == Stored::Values)
                rt::SaveSetting(App::Title(), s.section, s.key, QString::fromUtf8(s.stored));
            // Settings whose unreadable is nullptr store nothing in this round and so also read
            // their defaults.
            if (stored == Stored::Unreadable && s.unreadable)
                rt::SaveSetting(App::Title(), s.section, s.key, QString::fromUtf8(s.unreadable));
        }
        loadMain();
        for (const Setting& s : table) {
            // Both the empty and the unreadable rounds expect the default; for example
            // BM_SUBID_REP stored as 70000 must read as 31.
            const char* expected = stored == Stored::Values ? s.storedReads : s.byDefault;
            EXPECT_EQ(Str(s.held()), expected) << s.key << " with " << static_cast<int>(stored);
        }
        // Unloads the window so the next round's loadMain reads the settings again.
        testsupport::DestroyLoadedForms();
    }
}

// The desk's switches as an administrator writes them by hand into the
// worker's settings file, named for the program, with Windows line ends.
TEST_F(MainWindow, the_desk_switches_written_by_hand_into_the_settings_file_are_read_at_load)
{
    QTemporaryDir own;
    testsupport::ScopedEnvironment redirected("VORLEX_SETTINGS_DIR", own.path());
    QFile file(own.filePath(QStringLiteral("借阅转办.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Windows line ends and a blank line between the sections, as an editor would write them.
    file.write("[Settings]\r\nFineLend=1\r\nFineReturn=1\r\nReturnClear=0\r\n\r\n[Option]\r\nSdsd=1\r\n");
    file.close();
    // Each global is set opposite to the file's value, so only a real read can pass the checks
    // below.
    gintFineLend = 0;
    gintFineReturn = 0;
    gintReturnClear = 1;
    gstrSdsd = QStringLiteral("0");
    loadMain();
    EXPECT_EQ(gintFineLend, 1);
    EXPECT_EQ(gintFineReturn, 1);
    EXPECT_EQ(gintReturnClear, 0);
    EXPECT_EQ(Str(gstrSdsd), "1");
    testsupport::DestroyLoadedForms();
}

// The README's table of values written by hand into the settings file and
// whether each switch is then on, so that what the README tells the
// administrator and what the client does cannot part.
struct HandWrittenSwitches {
    // The header's cells after the first: the texts written by hand, one per column.
    QStringList values;
    // For each switch key, one flag per column, true where the README's cell reads on.
    std::map<std::string, std::vector<bool>> onByKey;
};

// Returns an empty table when the README cannot be opened or has no header row; the test then
// stops at its check for the expected values.
HandWrittenSwitches ReadmeSwitchTable()
{
    HandWrittenSwitches table;
    QFile readme(QStringLiteral(VORLEX_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    // Splits a row on bars, drops the pieces outside the outer bars, trims each cell, turns
    // (empty) into an empty text and removes backticks; "| `1x` | on |" gives 1x and on.
    const auto cells = [](const QString& line) {
        QStringList found = line.trimmed().split(u'|');
        found = found.mid(1, found.size() - 2);
        for (QString& cell : found) {
            cell = cell.trimmed();
            if (cell == u"(empty)")
                cell.clear();
            cell.remove(u'`');
        }
        return found;
    };
    qsizetype at = 0;
    // The table begins at the first line that starts with its header.
    while (at < lines.size() && !lines[at].startsWith(QStringLiteral("| Written by hand |")))
        ++at;
    if (at == lines.size())
        return table;
    table.values = cells(lines[at]).mid(1);
    // Skips the header and the line under it, then reads rows until the first line not starting
    // with a bar.
    for (at += 2; at < lines.size() && lines[at].startsWith(u'|'); ++at) {
        const QStringList row = cells(lines[at]);
        // The first cell is the switch key; operator[] creates its flag list, and a repeated key
        // would add to the same list.
        std::vector<bool>& on = table.onByKey[Str(row.front())];
        for (const QString& cell : row.mid(1))
            on.push_back(cell == u"on");
    }
    return table;
}

// Every switch written by hand with each value the README lists: the desk
// reads it as the README says, 系统选项 shows the one box as the desk reads
// it, and its 确认 pressed with nothing touched leaves each switch meaning
// what it meant at the next start. The hidden controls show their switches
// by the same reading.
TEST_F(MainWindow, each_switch_written_by_hand_means_what_the_readme_says_and_an_untouched_confirm_keeps_it)
{
    const HandWrittenSwitches readme = ReadmeSwitchTable();
    // The README must list each of these hard cases, so none can drop out of the table unnoticed.
    for (const char* value : {"0", "1", "2", "3", "-1", "1.4", "0.4", "1x", "", "True"})
        ASSERT_TRUE(readme.values.contains(QString::fromLatin1(value))) << "the README's table lacks [" << value << "]";
    struct Switch {
        const char* key;
        // The shown comment covers this one; shownOn reads the matching control of the 系统选项
        // dialog.
        std::function<bool()> deskReadsOn;  // what the desk asks at each use
        std::function<bool(frmOption&)> shownOn;
    };
    const std::vector<Switch> switches = {
        {"FineLend", FineHandledAtLend, [](frmOption& w) { return w.chkFineLend->isChecked(); }},
        {"FineReturn", FineHandledAtReturn, [](frmOption& w) { return w.chkFineReturn->isChecked(); }},
        {"ReturnClear", ReturnListClearedForNextReader, [](frmOption& w) { return w.optReturnClear[0]->isChecked(); }},
        {"Sdsd", CheckDigitCut, [](frmOption& w) { return w.chkSdsd->isChecked(); }},
    };
    // The README must have exactly one row per switch.
    ASSERT_EQ(readme.onByKey.size(), switches.size());
    // Values no README column expects, so every check after a load proves a real read.
    const auto scramble = [] {
        gintFineLend = 99;
        gintFineReturn = 99;
        gintReturnClear = 99;
        gstrSdsd = QStringLiteral("x");
    };
    // One round per column of the README table, with v indexing each switch's flags.
    for (qsizetype v = 0; v < readme.values.size(); ++v) {
        const QString& value = readme.values[v];
        SCOPED_TRACE("written: [" + Str(value) + "]");
        QTemporaryDir own;
        testsupport::ScopedEnvironment redirected("VORLEX_SETTINGS_DIR", own.path());
        QFile file(own.filePath(QStringLiteral("借阅转办.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The same text is written to all four switches.
        file.write(QStringLiteral("[Settings]\r\nFineLend=%1\r\nFineReturn=%1\r\nReturnClear=%1\r\n\r\n[Option]\r\nSdsd=%1\r\n")
                       .arg(value)
                       .toUtf8());
        file.close();

        scramble();
        frmMain* main = loadMain();
        for (const Switch& s : switches) {
            ASSERT_EQ(readme.onByKey.count(s.key), 1u) << s.key;
            // The desk's reading must equal the README's cell for this switch and column.
            EXPECT_EQ(s.deskReadsOn(), readme.onByKey.at(s.key)[v]) << s.key << " as the desk reads it";
        }
        // When Sdsd is on, cutting the check digit drops the last character: B0012345 becomes
        // B001234; when off the number is unchanged.
        EXPECT_EQ(Str(ZI4_CutCheckDigit("B0012345")), readme.onByKey.at("Sdsd")[v] ? "B001234" : "B0012345");

        main->cmdBar->Item("mnuOptionOption").Click();
        // A QPointer, so a dialog deleted by its 确认 reads as null below.
        QPointer<frmOption> options = qobject_cast<frmOption*>(ui::FindLoadedForm("frmOption"));
        ASSERT_NE(options, nullptr);
        for (const Switch& s : switches)
            EXPECT_EQ(s.shownOn(*options), readme.onByKey.at(s.key)[v]) << s.key << " as shown";
        EXPECT_FALSE(options->chkSdsd->isTristate()) << "a box of two states";
        // 确认 pressed with no control touched.
        QTest::mouseClick(options->cmdOK, Qt::LeftButton);
        // After 确认 the dialog is either deleted or unloaded.
        EXPECT_TRUE(!options || options->IsUnloaded());
        // Still the same meaning at once, before any reload.
        for (const Switch& s : switches)
            EXPECT_EQ(s.deskReadsOn(), readme.onByKey.at(s.key)[v]) << s.key << " at once after 确认";
        // The only text the desk reads as text is written back as it was.
        EXPECT_EQ(Str(rt::GetSetting(App::Title(), "Option", "Sdsd", "missing")), Str(value));
        // Unloads everything, so the next load reads the settings file as 确认 left it.
        testsupport::DestroyLoadedForms();

        // Scrambled again so the next start must read the written values.
        scramble();
        loadMain();
        for (const Switch& s : switches)
            EXPECT_EQ(s.deskReadsOn(), readme.onByKey.at(s.key)[v]) << s.key << " at the next start";
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(MainWindow, after_load_the_window_names_the_module_the_worker_and_the_campus_and_logs_the_start_once)
{
    // No instance exists before load; Instance then returns the loaded window, and returns null
    // again once it closes.
    ASSERT_EQ(frmMain::Instance(), nullptr);
    frmMain* main = loadMain();
    EXPECT_EQ(frmMain::Instance(), main);
    // The title joins the product name, the major and minor version and the module's title.
    EXPECT_EQ(Str(main->windowTitle()), "澜汐文献信息服务系统Vorlex" + std::to_string(App::Major) + "." +
                                            std::to_string(App::Minor) + " - 借阅转办");
    EXPECT_EQ(Str(main->windowTitle()), Str(ModuleWindowTitle(App::Title())));
    // Panel 0 names the library and the worker, panel 1 shows today's date as yyyy-MM-dd, and
    // panel 2 must only be non-empty.
    EXPECT_EQ(Str(main->sbPanels[0]->text()), "澜汐大学图书馆 - 0002");
    EXPECT_EQ(Str(main->sbPanels[1]->text()), Str(QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_FALSE(main->sbPanels[2]->text().isEmpty());
    // One row despite SetUp's desk B01 of campus C2: the lookup picked the workstation's own desk,
    // whose campus in column 2 is C1.
    ASSERT_EQ(gvarLocationProperty.RowCount(), 1);
    EXPECT_EQ(Str(gvarLocationProperty(2, 0).toText()), "C1");
    // The keep-alive timer runs every 60000 ms, once a minute.
    EXPECT_TRUE(main->tmLink->isActive());
    EXPECT_EQ(main->tmLink->interval(), 60000);

    // Exactly one log row after load, of type 60042, for this worker and desk, with the module's
    // title in data1 and the other columns empty.
    const db::Rowset log = database.connect()->Query(
        "SELECT log_type, wkr_no, location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3 FROM log_detl");
    ASSERT_EQ(log.rowCount, 1);
    const QStringList expected = {"60042", "0002", "总馆借书处", "", "", "", "借阅转办", "", ""};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(Str(log.value(0, c).toText()), Str(expected[c])) << c;
}

TEST_F(MainWindow, the_hidden_override_dialog_is_loaded_with_the_override_off_when_it_exists)
{
    // Once with no override dialog and once with the fake one.
    for (const bool built : {false, true}) {
        gOverrideDialogBuilt = built;
        frmMain* main = loadMain();
        // Every loaded form except the main window counts as loaded by it.
        std::vector<ui::LoadedForm> hidden;
        for (const ui::LoadedForm& form : ui::LoadedForms())
            if (form.window != main)
                hidden.push_back(form);
        // A hidden form exists only when the factory built one.
        ASSERT_EQ(hidden.size(), built ? 1u : 0u);
        if (built) {
            auto* dialog = qobject_cast<FakeOverrideDialog*>(hidden[0].window.data());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(hidden[0].kind, ui::FormKind::Hidden);
            EXPECT_FALSE(dialog->isVisible());
            // Both flags started true, so false here shows load set the override off.
            EXPECT_FALSE(dialog->m_blnCheckAdmAuth);
            EXPECT_FALSE(dialog->m_blnAdmAuth);
        }
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(MainWindow, an_override_dialog_without_its_interface_is_reported_and_the_window_loads_without_it)
{
    gOverrideDialogPlain = true;
    // One ECM206 box is expected for the dialog that lacks the interface.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM206"});
    frmMain* main = loadMain();
    // problems collects unexpected or unanswered messages; it must stay empty.
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
    EXPECT_EQ(frmMain::Instance(), main);
    EXPECT_TRUE(main->isVisible());
    // The steps after it ran: the caption and the start written to the log.
    EXPECT_FALSE(main->windowTitle().isEmpty());
    // The start logged once shows that load went on after the report.
    EXPECT_EQ(logged("60042"), 1);
}

TEST_F(MainWindow, a_failed_campus_query_is_reported_and_the_window_closes_without_asking)
{
    // Dropping the desk table makes the campus lookup at load fail.
    database.run({"DROP TABLE location_lst"});
    // One answer, for the error box; no close question may follow.
    messages.queueAnswer(MessageAnswer::Ok);
    // Built directly instead of through loadMain, so the failing Load can be checked.
    auto* main = new frmMain;
    EXPECT_FALSE(main->Load());
    // Runs pending deferred deletions, so the window's self-deletion after the failed load is done
    // before the checks.
    testsupport::DeleteLaterNow();
    EXPECT_EQ(frmMain::Instance(), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u) << "the error report, and no question";
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Error);
    // The start is logged only after a successful load.
    EXPECT_EQ(logged("60042"), 0);
}

TEST_F(MainWindow, hiding_the_toolbar_shrinks_the_band_to_the_menu_bar_also_after_a_resize_and_showing_restores_it)
{
    frmMain* main = loadMain();
    ui::CommandItem& toolbarItem = main->cmdBar->Item("mnuWindowToolbar");
    ui::CommandItem& statusItem = main->cmdBar->Item("mnuWindowStatusBar");
    const int menuHeight = main->cmdBar->Height();
    const int toolbarHeight = main->tbToolBar->Height();
    ASSERT_GT(menuHeight, 0);
    ASSERT_GT(toolbarHeight, 0);
    // The band pic stacks the menu bar and the toolbar: its height is their sum and the toolbar
    // sits right under the menu bar.
    EXPECT_EQ(main->pic->height(), menuHeight + toolbarHeight);
    EXPECT_EQ(main->tbToolBar->y(), menuHeight);

    // Clicking the check item unchecks it, hides the toolbar and shrinks the band to the menu
    // bar's height.
    toolbarItem.Click();
    EXPECT_FALSE(toolbarItem.Checked());
    EXPECT_TRUE(main->tbToolBar->isHidden());
    EXPECT_EQ(main->pic->height(), menuHeight);
    main->showNormal();
    // After a resize the band is laid out again; the wait lasts until the menu bar spans the band
    // and the window is 640 wide, and the band must still leave the toolbar out.
    main->resize(640, 480);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->cmdBar->width() == main->pic->width() && main->width() == 640; }));
    EXPECT_EQ(main->pic->height(), main->cmdBar->Height());

    // Clicking again checks the item, shows the toolbar, restores the stacked height and gives the
    // toolbar the band's full width.
    toolbarItem.Click();
    EXPECT_TRUE(toolbarItem.Checked());
    EXPECT_FALSE(main->tbToolBar->isHidden());
    EXPECT_EQ(main->pic->height(), main->cmdBar->Height() + main->tbToolBar->Height());
    EXPECT_EQ(main->tbToolBar->width(), main->pic->width());

    // The status bar item hides and shows the status bar the same way.
    statusItem.Click();
    EXPECT_TRUE(main->sbStatusBar->isHidden());
    statusItem.Click();
    EXPECT_FALSE(main->sbStatusBar->isHidden());
}

// The ways a worker closes the program; each asks first.
struct CloseWay {
    const char* name;
    std::function<void(frmMain&)> close;
};

// Three ways to close: the window's close box, the 退出系统 menu item and LIB_UnloadForm; each must
// ask QCM000 first.
const std::vector<CloseWay>& CloseWays()
{
    static const std::vector<CloseWay> ways = {
        {"close box", [](frmMain& main) { main.close(); }},
        {"退出系统", [](frmMain& main) { main.cmdBar->Item("mnuExit").Click(); }},
        {"LIB_UnloadForm", [](frmMain& main) { LIB_UnloadForm(&main); }},
    };
    return ways;
}

TEST_F(MainWindow, a_close_answered_with_cancel_leaves_every_window_open_and_logs_nothing)
{
    for (const CloseWay& way : CloseWays()) {
        frmMain* main = loadMain();
        // One child owned by the main window as a separate window, one shown inside it.
        QPointer<ChildWindow> owned = new ChildWindow(main);
        owned->show();
        QPointer<ChildWindow> inside = new ChildWindow;
        main->ShowMdiChild(inside);
        // The close question answered Cancel.
        messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM000"});
        way.close(*main);
        // Deferred deletions run, so a window wrongly deleted would now read as null.
        testsupport::DeleteLaterNow();
        EXPECT_EQ(frmMain::Instance(), main) << way.name;
        EXPECT_TRUE(main->isVisible()) << way.name;
        EXPECT_TRUE(owned && !owned->IsUnloaded() && owned->isVisible()) << way.name;
        EXPECT_TRUE(inside && !inside->IsUnloaded()) << way.name;
        EXPECT_EQ(logged("60043"), 0) << way.name;
        SelectResult stillThere;
        // A query still succeeds, showing the database stayed open.
        EXPECT_EQ(LIB_DB_Select("SELECT count(*) FROM hanzi", stillThere, 0), 0) << way.name << ": the database stays open";
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(MainWindow, a_close_answered_with_ok_unloads_the_other_windows_first_then_logs_the_end_once)
{
    for (const CloseWay& way : CloseWays()) {
        // The log is emptied each round, so counts below belong to this close way alone.
        database.run({"DELETE FROM log_detl"});
        // The hidden override dialog exists, so the close must unload it too.
        gOverrideDialogBuilt = true;
        frmMain* main = loadMain();
        // Set after load, so finding it saved afterwards proves the settings are written at close.
        gstrStyleID = "Autumn";
        QPointer<ChildWindow> owned = new ChildWindow(main);
        owned->show();
        QPointer<ChildWindow> inside = new ChildWindow;
        main->ShowMdiChild(inside);
        // Each child records the end-log count as it unloads; {0, 0} means both unloaded before
        // the end was logged.
        std::vector<qint64> endLoggedWhenUnloading;
        owned->unloading = [&] { endLoggedWhenUnloading.push_back(logged("60043")); };
        inside->unloading = [&] { endLoggedWhenUnloading.push_back(logged("60043")); };
        messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM000"});
        way.close(*main);
        testsupport::DeleteLaterNow();
        EXPECT_EQ(frmMain::Instance(), nullptr) << way.name;
        EXPECT_TRUE(ui::LoadedForms().empty()) << way.name << ": the hidden dialog went too";
        EXPECT_EQ(endLoggedWhenUnloading, (std::vector<qint64>{0, 0})) << way.name;
        EXPECT_EQ(logged("60042"), 1) << way.name;
        // The start and the end are each logged exactly once, and the end row carries the module's
        // title in data1.
        EXPECT_EQ(logged("60043"), 1) << way.name;
        EXPECT_EQ(Str(rt::GetSetting(App::Title(), "Settings", "StyleID")), "Autumn") << way.name;
        EXPECT_EQ(Str(database.connect()->Query("SELECT data1 FROM log_detl WHERE log_type='60043'").value(0, 0).toText()),
                  "借阅转办");
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(MainWindow, a_window_that_refuses_to_unload_keeps_the_program_open)
{
    frmMain* main = loadMain();
    QPointer<ChildWindow> busy = new ChildWindow;
    // This inside window refuses to unload, so the answered Ok must still leave the program open.
    busy->refuse = true;
    main->ShowMdiChild(busy);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM000"});
    main->close();
    testsupport::DeleteLaterNow();
    EXPECT_EQ(frmMain::Instance(), main);
    EXPECT_TRUE(busy && !busy->IsUnloaded());
    EXPECT_EQ(logged("60043"), 0);
}

TEST_F(MainWindow, a_desk_child_and_a_plain_widget_are_shown_inside_as_registered_child_windows)
{
    frmMain* main = loadMain();
    QPointer<ChildDesk> desk = new ChildDesk;
    QPointer<QWidget> plain = new QWidget;
    // The desk first, then a plain QWidget, each shown inside.
    for (QWidget* child : {static_cast<QWidget*>(desk.data()), plain.data()}) {
        QMdiSubWindow* frame = main->ShowMdiChild(child);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->widget(), child);
        // Showing an already shown child returns its existing frame instead of making another.
        EXPECT_EQ(main->ShowMdiChild(child), frame) << "a second time brings the same frame up";
        // The frame count grows by one per child: 1 after the desk, 2 after the plain widget.
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), child == desk ? 1 : 2);
    }
    std::vector<std::pair<QWidget*, ui::FormKind>> registered;
    for (const ui::LoadedForm& form : ui::LoadedForms())
        registered.emplace_back(form.window.data(), form.kind);
    // Both children are registered as MDI children after the main window, in the order shown.
    EXPECT_EQ(registered, (std::vector<std::pair<QWidget*, ui::FormKind>>{
                              {main, ui::FormKind::Main}, {desk.data(), ui::FormKind::MdiChild}, {plain.data(), ui::FormKind::MdiChild}}));

    // The frame's close box asks the desk; a desk that refuses stays with its frame.
    QPointer<QMdiSubWindow> frame = main->ShowMdiChild(desk);
    // The frame's close box asks the desk; refusing keeps both the desk and its frame.
    desk->refuse = true;
    frame->close();
    testsupport::DeleteLaterNow();
    ASSERT_TRUE(desk && frame);
    EXPECT_TRUE(ui::IsFormLoaded(desk));
    EXPECT_TRUE(frame->isVisible());
    // Allowed now, the desk unloads at once; the desk and frame are deleted only when deferred
    // deletions run.
    desk->refuse = false;
    frame->close();
    EXPECT_FALSE(ui::IsFormLoaded(desk));
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(desk.isNull());
    EXPECT_TRUE(frame.isNull());
    // Only the plain widget's frame remains.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
}

TEST_F(MainWindow, a_child_that_loads_at_its_first_show_loads_inside_once_and_one_whose_load_fails_leaves_no_frame)
{
    frmMain* main = loadMain();
    auto* desk = new FirstShowDesk;
    // Set after construction and before the first show, so the load records this head.
    desk->m_strLogHead = "4";
    QMdiSubWindow* frame = main->ShowMdiChild(desk);
    ASSERT_NE(frame, nullptr);
    // The load ran once, at the first show, with head 4.
    EXPECT_EQ(desk->loadedWith, QStringList{"4"});
    EXPECT_TRUE(desk->isVisible());
    // Showing again returns the same frame and does not load again.
    EXPECT_EQ(main->ShowMdiChild(desk), frame);
    EXPECT_EQ(desk->loadedWith, QStringList{"4"}) << "brought up again, it does not load again";

    QPointer<FirstShowDesk> failing = new FirstShowDesk;
    failing->failLoad = true;
    // The failing load raises one ECM206 error box.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM206"});
    // A failed load yields no frame, and the desk is not registered as loaded.
    EXPECT_EQ(main->ShowMdiChild(failing), nullptr);
    ASSERT_FALSE(failing.isNull());
    EXPECT_FALSE(ui::IsFormLoaded(failing));
    // The frame made for the failing desk never became active.
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), frame) << "the empty frame was never shown";
    testsupport::DeleteLaterNow();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(failing.isNull());
    EXPECT_EQ(main->mdiArea()->subWindowList(), QList<QMdiSubWindow*>{frame});
}

TEST_F(MainWindow, the_close_path_unloads_desk_children_and_a_desk_that_refuses_keeps_the_program_open)
{
    frmMain* main = loadMain();
    // In load order: the idle desk first.
    QPointer<ChildDesk> idle = new ChildDesk;
    // Shown after the idle desk, so the close path asks it second.
    QPointer<ChildDesk> busy = new ChildDesk;
    busy->refuse = true;
    main->ShowMdiChild(idle);
    main->ShowMdiChild(busy);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM000"});
    // The close path unloads the idle desk, then stops when the busy one refuses, leaving the
    // program open and no end logged.
    main->close();
    testsupport::DeleteLaterNow();
    EXPECT_EQ(frmMain::Instance(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(idle.isNull()) << "unloaded before the busy one refused";
    ASSERT_FALSE(busy.isNull());
    EXPECT_TRUE(ui::IsFormLoaded(busy));
    EXPECT_EQ(logged("60043"), 0);

    // Allowed now, a second close asks again, unloads the busy desk and closes the program.
    busy->refuse = false;
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM000"});
    main->close();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(busy.isNull());
    EXPECT_EQ(frmMain::Instance(), nullptr);
    // Over both attempts the end is logged once.
    EXPECT_EQ(logged("60043"), 1);
}

TEST_F(MainWindow, the_keep_alive_leaves_the_shared_buffer_the_result_and_the_error_record_as_they_were_even_when_it_fails)
{
    for (const bool databaseFails : {false, true}) {
        frmMain* main = loadMain();
        // Dropping the table the keep-alive queries makes its database call fail.
        if (databaseFails)
            database.run({"DROP TABLE hanzi"});
        // Shared query buffer, result and error record set as a caller would have left them; the
        // keep-alive must restore all of them.
        gstrSQL = "SELECT reader_name FROM the_callers_query";
        gintRet = -1;
        LastError = {ERR_KIND_SELECT, 942, "", "ORA-00942: table or view does not exist", "LIB_DB_Select"};
        // Calls the timer handler directly instead of waiting a minute.
        main->tmLink_Timer();
        EXPECT_EQ(Str(gstrSQL), "SELECT reader_name FROM the_callers_query") << databaseFails;
        EXPECT_EQ(gintRet, -1) << databaseFails;
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT) << databaseFails;
        EXPECT_EQ(LastError.glngOraErr, 942) << databaseFails;
        EXPECT_EQ(Str(LastError.gstrErrDesc), "ORA-00942: table or view does not exist") << databaseFails;
        EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_Select") << databaseFails;
        // Even after a failure the timer keeps running.
        EXPECT_TRUE(main->tmLink->isActive()) << databaseFails;
        testsupport::DestroyLoadedForms();
        // Cleared so neither the next round nor the next test starts with this error.
        LastError = LastErrorRecord();
    }
}

TEST_F(MainWindow, a_new_bar_gets_a_floating_menu_control_of_its_own_that_lives_with_the_main_window)
{
    frmMain* main = loadMain();
    // Each call makes a new bar, separate from the menu bar.
    ui::CommandBar* first = main->cmdBar_NewBar();
    ui::CommandBar* second = main->cmdBar_NewBar();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, main->cmdBar);
    // Parented to the main window, so it is destroyed with it; as a top-level window it floats,
    // docked to no edge.
    EXPECT_EQ(first->parentWidget(), main);
    EXPECT_TRUE(first->isWindow()) << "docked to no edge";
}

}  // namespace

#include "mainwindow_test.moc"
