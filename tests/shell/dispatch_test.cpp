/*
 * Tests how the main window dispatches menu and toolbar commands. They cover the rights check,
 * which window each command loads and how it is placed (inside the main window or as an owned
 * top-level), the interface calls it makes on that window, reader set-up, re-login, online pages
 * opened through the desktop handler, window arrangement, error trapping and command captions.
 * LaterWindow stands in for every later window, and PlainWindow for one that lacks the interfaces.
 * The factories are registered once per suite and look up builds() each time a window is made, so
 * a test picks, per window name, what the next load produces. The Dispatch fixture seeds a reader
 * and the system parameters, and records desktop requests instead of starting a browser; its
 * TearDown puts the shared flags, globals and build kinds back.
 */
#include "shell/frmMain.h"

#include "circrules/frmBarReadRule.h"
#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "core/upgrade.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/addinhooks.h"
#include "shell/currentreader.h"
#include "shell/frmCircLogo.h"
#include "shell/laterwindows.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/desktopopener.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// Stands for every window of a later subsystem: it implements the
// interfaces the main window asks for and records each call, with what the
// shared reader globals held at the time.
class LaterWindow : public Form,
                    public pages::Desk,
                    public pages::Initialize,
                    public pages::Refresh,
                    public pages::StatisticsHead,
                    public pages::FindText {
    Q_OBJECT
    Q_INTERFACES(pages::Desk pages::Initialize pages::Refresh pages::StatisticsHead pages::FindText)

public:
    // A window that loads at its first show records the head its load saw.
    explicit LaterWindow(QWidget* owner, bool loadsAtFirstShow = false) : Form(owner)
    {
        // The load callback runs at the window's first show. It captures m_head, so loadedWith
        // shows whether SetStatisticsHead came before that show. With failingLoad set, the
        // callback throws from inside the load.
        if (loadsAtFirstShow)
            LoadAtFirstShow([this] {
                // An entry is added on every run of the load, so one entry after two clicks proves
                // the load ran only once.
                loadedWith << m_head;
                if (failingLoad)
                    throw RuntimeError(vbErr::InvalidProcedureCall);
            });
    }

    // ShowPage goes through call, so with failing set it throws instead of recording anything.
    void ShowPage(const QString& key) override { call("ShowPage " + key); }
    void pInitialize() override
    {
        // Records the reader globals as they are at the moment of the call, e.g. "pInitialize
        // R0001/C0002"; when both globals are empty the record is "pInitialize /".
        call("pInitialize " + gstrRedrCertId + "/" + gstrRedrBarcode);
        // As the reader window does when its reader cannot be read.
        if (unloadsInInitialize)
            Unload();
    }
    // Recorded as well, so the tools test can check that the refresh came before the manager was
    // shown.
    void RefreshManager() override { call("RefreshManager"); }
    // The head is stored, not recorded in calls, and it bypasses call, so failing does not make it
    // throw.
    void SetStatisticsHead(const QString& head) override { m_head = head; }
    // A null owner is recorded as "-" so it cannot be confused with an owner whose name is empty.
    void SetSearchOwner(QWidget* owner) override { call("SetSearchOwner " + (owner ? owner->objectName() : "-")); }

    // The recorded calls in order. Tests compare the whole list, so any extra or missing call
    // fails the test.
    QStringList calls;
    // The statistics head the window held when it was shown.
    QString shownWith;
    QStringList loadedWith;
    // These flags are shared by every instance. TearDown resets failing and failingLoad, but
    // unloadsInInitialize is reset only by the test that sets it.
    static inline bool failing = false;
    static inline bool failingLoad = false;
    static inline bool unloadsInInitialize = false;

protected:
    // Captures the head before the base handler runs, so shownWith holds what SetStatisticsHead
    // had stored when the show happened.
    void showEvent(QShowEvent* event) override
    {
        shownWith = m_head;
        Form::showEvent(event);
    }

private:
    // Throws before appending, so a failing call leaves calls unchanged.
    void call(const QString& what)
    {
        if (failing)
            throw RuntimeError(vbErr::InvalidProcedureCall);
        calls << what;
    }

    // Empty until SetStatisticsHead is called.
    QString m_head;
};

// A window registered under a later window's name whose class lacks the
// interface the main window needs of it: a fault of the build.
class PlainWindow : public Form {
    Q_OBJECT

public:
    using Form::Form;
};

// What the factory of a later window's name makes.
enum class Built { Nothing, WithPages, LoadsAtFirstShow, Plain };

// The later windows the tests open; "frmFindManage" and "frmBookInfo" stay
// unbuilt unless a test builds them, so that a command for them finds nothing.
const char* const kBuiltLaterWindows[] = {"frmConsign", "frmFind",         "frmReturnManage", "frmApplyManage",
                                          "frmStatJob", "frmLogSearch",    "frmRedrInfo",     "frmThemeManager"};
// With Built::Nothing their factory returns nullptr, so the main window finds no window for the
// name.
const char* const kUnbuiltLaterWindows[] = {"frmFindManage",   "frmBookInfo",    "frmLogStat",    "frmAddinManager",
                                            "frmNewsManager",  "frmEmailOption", "frmFindText"};

// A function-local map read by the factories at build time, not at registration, so a test can
// change a kind between loads. Tests change kinds through this map, and resetBuilds puts every
// listed name back to its default.
std::map<QString, Built>& builds()
{
    static std::map<QString, Built> kinds;
    return kinds;
}

// Assigns all fifteen listed names: eight to WithPages and seven to Nothing. Kinds changed by a
// test return to these defaults.
void resetBuilds()
{
    for (const char* name : kBuiltLaterWindows)
        builds()[QString::fromLatin1(name)] = Built::WithPages;
    for (const char* name : kUnbuiltLaterWindows)
        builds()[QString::fromLatin1(name)] = Built::Nothing;
}

class Dispatch : public shelltest::MainWindowFixture {
protected:
    // Registers a factory only for the names in builds() at this point, which are the fifteen
    // listed. Each lambda captures its name by value and reads the current kind every time it
    // builds.
    static void SetUpTestSuite()
    {
        resetBuilds();
        for (const auto& [name, built] : builds()) {
            ui::RegisterFormFactory(name, [name](QWidget* owner) -> QWidget* {
                // Built::Nothing breaks out of the switch and reaches the nullptr return below.
                switch (builds()[name]) {
                case Built::WithPages: return new LaterWindow(owner);
                case Built::LoadsAtFirstShow: return new LaterWindow(owner, true);
                case Built::Plain: return new PlainWindow(owner);
                case Built::Nothing: break;
                }
                return nullptr;
            });
        }
    }

    // The base SetUp runs first, because library() and the message script are used below.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A reader with a cancelled card and the valid one that replaced it.
        library().AddReader({.certId = "R0001", .name = "张三", .cards = {{.barcode = "C0001", .flag = "0"}, {.barcode = "C0002"}}});
        // The online service's address written with a closing "/", which the
        // address built from it must not double.
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"},
                                                {{"1", "澜汐大学图书馆"}, {"2", "http://opac.example.edu.cn/opac/"}});
        // Every desktop request is appended and answered with browserStarts. Setting it false
        // makes each open report that no browser started. The handler it replaces is kept for
        // TearDown.
        previousDesktop = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            desktop.push_back(request);
            return browserStarts;
        });
    }

    // Resets the shared state that the tests change: the desktop handler, the add-in hooks, the
    // failure flags, the build kinds and the reader globals. Without this, the next loadMain would
    // see stale values.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        ui::SetDesktopHandler(previousDesktop);
        AddinHooks() = MainWindowAddinHooks();
        LaterWindow::failing = false;
        LaterWindow::failingLoad = false;
        resetBuilds();
        gstrCurCertId.clear();
        gstrRedrCertId.clear();
        gstrRedrBarcode.clear();
    }

    // The worker's rights as the login reads them.
    void grantRights(const QStringList& rights)
    {
        // Deleting every row first makes the rights exactly the list given, so an empty list
        // leaves worker "0002" with none. The final select reloads gvarRights and must return 0.
        database.run({"DELETE FROM user_auth_lst"});
        library().GrantRights(QStringLiteral("0002"), rights);
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
    }

    // The windows loaded besides the main window.
    static std::vector<ui::LoadedForm> others(const frmMain* main)
    {
        // Compares by pointer, so a login window or an about box counts as well as the later
        // windows.
        std::vector<ui::LoadedForm> forms;
        for (const ui::LoadedForm& form : ui::LoadedForms())
            if (form.window != main)
                forms.push_back(form);
        return forms;
    }

    static LaterWindow* loaded(const char* name)
    {
        // Yields nullptr both when nothing is loaded under the name and when the loaded form is a
        // PlainWindow.
        return qobject_cast<LaterWindow*>(ui::FindLoadedForm(QString::fromLatin1(name)));
    }

    // A click on a toolbar key the main toolbar has no button for ("Lend").
    static void clickToolbarKey(frmMain& main, const char* key)
    {
        // The item belongs to a bar local to this call, so its pointer stays valid only while the
        // handler runs.
        ui::CommandBar elsewhere;
        main.tbToolbar_ButtonClick(&elsewhere.AddItem(QString::fromLatin1(key), {}, QString::fromLatin1(key)));
    }
    static void clickMenuKey(frmMain& main, const char* key)
    {
        ui::CommandBar elsewhere;
        main.cmdBar_ButtonClick(&elsewhere.AddItem(QString::fromLatin1(key), {}, QString::fromLatin1(key)));
    }

    // The handler in place before SetUp, put back in TearDown.
    ui::DesktopHandler previousDesktop;
    // Desktop requests in order. Tests clear the list after loadMain, so only the click's requests
    // are counted.
    std::vector<ui::DesktopRequest> desktop;
    // Whether the desktop's browser starts for an address.
    bool browserStarts = true;
};

// Every consignment command: the key, where it comes from, the right it
// needs, the window and the call that brings the page forward.
struct ConsignCommand {
    const char* key;
    // Chooses tbToolbar_ButtonClick over cmdBar_ButtonClick when the item has to be built off the
    // bars.
    bool toolbar;
    bool onABar;  // an item carries the key
    // The module code the worker must hold. Tests grant or withhold exactly this code.
    const char* right;
    const char* window;
    // The single call the window must record. nullptr means the command opens its window without
    // any ShowPage.
    const char* call;
    bool focused;
};

// Twenty-one commands: eleven menu keys and ten toolbar keys. Pairs such as mnuConsignFind and
// Find must behave alike, needing the same right and reaching the same window and page.
const std::vector<ConsignCommand>& ConsignCommands()
{
    static const std::vector<ConsignCommand> commands = {
        {"mnuConsignApply", false, true, "4026", "frmConsign", "ShowPage Apply", false},
        {"mnuConsignLend", false, false, "4027", "frmConsign", "ShowPage Lend", false},
        {"mnuConsignReturn", false, false, "4028", "frmConsign", "ShowPage Return", false},
        {"mnuConsignFind", false, true, "4029", "frmFind", "ShowPage Find", false},
        {"mnuConsignApplyList", false, true, "4029", "frmFind", "ShowPage ApplyList", true},
        {"mnuConsignFindList", false, true, "4029", "frmFind", "ShowPage FindList", true},
        {"mnuConsignConnect", false, true, "4029", "frmFind", "ShowPage Connect", false},
        {"mnuConsignCheck", false, true, "4030", "frmReturnManage", "ShowPage Check", false},
        {"mnuConsignReturnList", false, true, "4030", "frmReturnManage", "ShowPage ReturnList", true},
        {"mnuConsignCheckList", false, true, "4030", "frmReturnManage", "ShowPage CheckList", true},
        {"mnuConsignApplyManage", false, true, "4031", "frmApplyManage", nullptr, true},
        {"Apply", true, true, "4026", "frmConsign", "ShowPage Apply", false},
        {"Lend", true, false, "4027", "frmConsign", "ShowPage Lend", false},
        {"Return", true, false, "4028", "frmConsign", "ShowPage Return", false},
        {"Find", true, true, "4029", "frmFind", "ShowPage Find", false},
        {"ApplyList", true, true, "4029", "frmFind", "ShowPage ApplyList", true},
        {"FindList", true, true, "4029", "frmFind", "ShowPage FindList", true},
        {"Connect", true, true, "4029", "frmFind", "ShowPage Connect", false},
        {"Check", true, true, "4030", "frmReturnManage", "ShowPage Check", false},
        {"ReturnList", true, true, "4030", "frmReturnManage", "ShowPage ReturnList", true},
        {"CheckList", true, true, "4030", "frmReturnManage", "ShowPage CheckList", true},
    };
    return commands;
}

// Clicks the command as the worker would; the keys no item carries arrive as
// a click on an item of that key.
void Click(frmMain& main, const ConsignCommand& c)
{
    // A key carried by one of the main bars is clicked there. Any other key is put on a throwaway
    // bar and passed straight to the handler, the same way an add-in's item would arrive.
    const QString key = QString::fromLatin1(c.key);
    if (c.onABar) {
        (c.toolbar ? main.tbToolBar : main.cmdBar)->Item(key).Click();
        return;
    }
    ui::CommandBar elsewhere;
    ui::CommandItem& item = elsewhere.AddItem(key, {}, key);
    if (c.toolbar)
        main.tbToolbar_ButtonClick(&item);
    else
        main.cmdBar_ButtonClick(&item);
}

// The worker holds all eight consignment codes except the one this command needs. So exactly one
// box must appear, and no window may be loaded or placed inside the main window.
TEST_F(Dispatch, a_consignment_command_without_its_right_says_so_once_and_opens_nothing)
{
    for (const ConsignCommand& c : ConsignCommands()) {
        SCOPED_TRACE(c.key);
        // The lambda is called at once. For "4029", for instance, seven codes remain.
        grantRights([&] {
            QStringList all = {"4025", "4026", "4027", "4028", "4029", "4030", "4031", "4032"};
            all.removeAll(QString::fromLatin1(c.right));
            return all;
        }());
        frmMain* main = loadMain();
        // Boxes pile up across loop passes, so each pass counts from the number already shown.
        const std::size_t before = messages.messages().size();
        // The answer is queued before the click, for the single box the missing right should
        // raise.
        messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
        Click(*main, c);
        EXPECT_EQ(messages.messages().size(), before + 1);
        EXPECT_TRUE(others(main).empty());
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
        testsupport::DestroyLoadedForms();
    }
}

// Only the needed right is granted. The command must load exactly one window, make it the active
// child inside the main window and visible, and leave exactly the expected call.
TEST_F(Dispatch, with_its_right_a_consignment_command_opens_its_window_inside_the_main_window_on_the_page)
{
    for (const ConsignCommand& c : ConsignCommands()) {
        SCOPED_TRACE(c.key);
        grantRights({QString::fromLatin1(c.right)});
        frmMain* main = loadMain();
        Click(*main, c);
        const std::vector<ui::LoadedForm> opened = others(main);
        ASSERT_EQ(opened.size(), 1u);
        LaterWindow* window = loaded(c.window);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(opened[0].window, window);
        EXPECT_EQ(opened[0].kind, ui::FormKind::MdiChild);
        ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
        EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), window);
        EXPECT_FALSE(window->isWindow()) << "inside the main window";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{});
        testsupport::DestroyLoadedForms();
    }
}

// Three clicks reuse one frmFind. Each click records its page in order, and no second child window
// appears.
TEST_F(Dispatch, choosing_a_list_twice_leaves_one_window_on_that_page_in_front)
{
    grantRights({"4029"});
    frmMain* main = loadMain();
    main->cmdBar->Item("mnuConsignApplyList").Click();
    main->cmdBar->Item("mnuConsignFind").Click();
    main->cmdBar->Item("mnuConsignApplyList").Click();
    ASSERT_EQ(others(main).size(), 1u);
    LaterWindow* desk = loaded("frmFind");
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->calls, (QStringList{"ShowPage ApplyList", "ShowPage Find", "ShowPage ApplyList"}));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), desk);
}

// ROOT holds no rights here and still gets no box. The 21 commands reach four distinct windows, so
// reuse leaves four children.
TEST_F(Dispatch, root_opens_every_consignment_window_without_a_question)
{
    grantRights({});
    gstrWorkerNo = "ROOT";
    frmMain* main = loadMain();
    for (const ConsignCommand& c : ConsignCommands())
        Click(*main, c);
    EXPECT_TRUE(messages.messages().empty());
    for (const char* window : {"frmConsign", "frmFind", "frmReturnManage", "frmApplyManage"})
        EXPECT_NE(loaded(window), nullptr) << window;
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 4);
}

// Right 4032 is granted, so the rights check passes. frmFindManage is unbuilt, and the
// not-provided box has to be information rather than an error.
TEST_F(Dispatch, a_window_not_yet_in_this_build_is_named_plainly_and_nothing_else_happens)
{
    grantRights({"4032"});
    frmMain* main = loadMain();
    messages.queueAnswer(MessageAnswer::Ok, {.text = "“委托划到管理”在本版本中尚未提供。"});
    main->cmdBar->Item("mnuConsignFindManage").Click();
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Information);
    EXPECT_TRUE(others(main).empty());
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// The statistics windows the menu opens, with the head each is given.
struct StatisticsWindow {
    const char* key;
    const char* window;
    const char* head;
};
// The head each command must pass; the test compares it exactly.
const StatisticsWindow kStatisticsWindows[] = {
    {"mnuStatWork", "frmStatJob", "4%"},
    {"mnuStatLogSearch", "frmLogSearch", "4"},
};

// shownWith equal to the head proves that SetStatisticsHead came before the show. These windows
// are owned by the main window yet are top-level and modeless, so no child window appears.
TEST_F(Dispatch, statistics_windows_get_their_member_before_they_show_owned_and_modeless)
{
    frmMain* main = loadMain();
    for (const StatisticsWindow& c : kStatisticsWindows) {
        main->cmdBar->Item(QString::fromLatin1(c.key)).Click();
        LaterWindow* window = loaded(c.window);
        ASSERT_NE(window, nullptr) << c.key;
        EXPECT_EQ(Str(window->shownWith), c.head) << c.key;
        EXPECT_EQ(window->parentWidget(), main) << c.key;
        EXPECT_TRUE(window->isWindow()) << c.key;
        EXPECT_TRUE(window->isVisible()) << c.key;
        EXPECT_FALSE(window->isModal()) << c.key;
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// The kind is switched before the first click so the factory makes a window that loads at its
// first show. The second click must bring the same window back without a second load.
TEST_F(Dispatch, a_statistics_window_that_loads_at_its_first_show_loads_once_with_the_head_it_was_given)
{
    frmMain* main = loadMain();
    for (const StatisticsWindow& c : kStatisticsWindows) {
        SCOPED_TRACE(c.key);
        builds()[QString::fromLatin1(c.window)] = Built::LoadsAtFirstShow;
        main->cmdBar->Item(QString::fromLatin1(c.key)).Click();
        LaterWindow* window = loaded(c.window);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->loadedWith, QStringList{c.head});
        EXPECT_TRUE(window->isVisible());
        main->cmdBar->Item(QString::fromLatin1(c.key)).Click();
        EXPECT_EQ(loaded(c.window), window) << "the same window comes up again";
        EXPECT_EQ(window->loadedWith, QStringList{c.head}) << "and does not load again";
    }
}

// The flag is set before loadMain, and the queued answer is for the error box of the failed load.
// An empty problems list is expected; the window must be gone from the registry and never visible.
TEST_F(Dispatch, a_window_whose_load_at_its_first_show_fails_is_reported_and_never_shows)
{
    builds()["frmLogSearch"] = Built::LoadsAtFirstShow;
    LaterWindow::failingLoad = true;
    frmMain* main = loadMain();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM204"});
    main->cmdBar->Item("mnuStatLogSearch").Click();
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
    EXPECT_EQ(loaded("frmLogSearch"), nullptr) << "the half-loaded window left the registry";
    // All top-level widgets are scanned because a window that has left the registry can no longer
    // be found by name.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LaterWindow*>(top) && top->isVisible());
    EXPECT_EQ(frmMain::Instance(), main) << "the main window goes on";
}

// The desk's reader becomes the reader window's cert id. For R0001 the barcode is C0002, because
// C0001 is flagged "0". An unknown R9999 keeps its id but gets an empty barcode. An empty desk
// reader gives "pInitialize /".
TEST_F(Dispatch, the_reader_window_opens_on_the_desks_reader_with_a_card_that_is_not_cancelled)
{
    struct Case {
        const char* deskReader;
        const char* initialisedWith;
    } const cases[] = {
        {"", "pInitialize /"},
        {"R0001", "pInitialize R0001/C0002"},
        {"R9999", "pInitialize R9999/"},
    };
    for (const Case& c : cases) {
        gstrCurCertId = QString::fromUtf8(c.deskReader);
        // The stale barcode shows that the barcode is always looked up again, never carried over
        // from before.
        gstrRedrBarcode = "stale";
        frmMain* main = loadMain();
        main->cmdBar->Item("mnuStatReader").Click();
        LaterWindow* window = loaded("frmRedrInfo");
        ASSERT_NE(window, nullptr) << c.deskReader;
        EXPECT_EQ(window->calls, QStringList{QString::fromUtf8(c.initialisedWith)}) << c.deskReader;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->parentWidget(), main);
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(Dispatch, a_reader_window_that_closes_itself_in_its_set_up_is_not_shown)
{
    gstrCurCertId = "R0001";
    frmMain* main = loadMain();
    // Set only around the click and cleared at once after it, because TearDown leaves this flag
    // alone.
    LaterWindow::unloadsInInitialize = true;
    main->cmdBar->Item("mnuStatReader").Click();
    LaterWindow::unloadsInInitialize = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LaterWindow*>(top) && top->isVisible()) << "the closed window was shown";
    EXPECT_EQ(loaded("frmRedrInfo"), nullptr);
    EXPECT_EQ(frmMain::Instance(), main) << "the main window goes on";
}

TEST_F(Dispatch, a_failed_card_look_up_is_reported_and_the_reader_window_opens_without_a_barcode)
{
    // Dropping the table makes the card lookup fail. One box is expected, and the window still
    // opens with the old "C0777" cleared to an empty barcode.
    database.run({"DROP TABLE reader_cert"});
    gstrCurCertId = "R0001";
    gstrRedrBarcode = "C0777";
    frmMain* main = loadMain();
    messages.queueAnswer(MessageAnswer::Ok);
    main->cmdBar->Item("mnuStatReader").Click();
    EXPECT_EQ(messages.messages().size(), 1u);
    LaterWindow* window = loaded("frmRedrInfo");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->calls, QStringList{"pInitialize R0001/"});
}

TEST_F(Dispatch, a_re_login_changes_the_worker_panel_only_when_the_check_passed)
{
    struct Case {
        const char* name;
        std::function<void(QDialog&)> worker;
        const char* panel;
    };
    const std::vector<Case> cases = {
        {"passed", [](QDialog& login) {
             gstrWorkerNo = "0003";
             gblnDlgOk = true;
             login.QDialog::done(QDialog::Accepted);
         },
         "澜汐大学图书馆 - 0003"},
        {"refused", [](QDialog& login) { login.QDialog::done(QDialog::Rejected); }, "澜汐大学图书馆 - 0002"},
    };
    for (const Case& c : cases) {
        // Each case starts from worker "0002" with gblnDlgOk already true, so the refused case
        // begins with the flag set.
        gstrWorkerNo = "0002";
        // The start-up login left the flag set.
        gblnDlgOk = true;
        frmMain* main = loadMain();
        const QString caption = main->windowTitle();
        bool reLoginMode = false;
        // Runs when a modal dialog opens. It records whether the dialog was the login in re-login
        // mode, then plays the worker's part. The qualified QDialog::done calls the base
        // implementation, skipping any override in the login class.
        messages.queueModal([&](QDialog& dialog) {
            auto* login = qobject_cast<frmCircLogo*>(&dialog);
            reLoginMode = login && login->m_bReLogin;
            c.worker(dialog);
        });
        main->cmdBar->Item("mnuLogin").Click();
        // Runs the deferred deletions, so the closed login window no longer counts as loaded when
        // others() is checked.
        testsupport::DeleteLaterNow();
        EXPECT_TRUE(reLoginMode) << c.name;
        EXPECT_EQ(Str(main->sbPanels[0]->text()), c.panel) << c.name;
        EXPECT_EQ(main->windowTitle(), caption) << c.name;
        EXPECT_TRUE(others(main).empty()) << c.name << ": the login window is gone";
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(Dispatch, online_pages_open_by_their_encoded_address_and_never_carry_the_password)
{
    struct Case {
        const char* name;
        const char* key;
        std::function<void()> prepare;
        const char* address;
    };
    // Encoding turns "A&B+C D" into "A%26B%2BC%20D": "&" becomes %26, "+" becomes %2B and a space
    // becomes %20. A saved HomePage setting replaces the default home page.
    const std::vector<Case> cases = {
        {"online service", "mnuOnlineEnter", [] {}, "http://opac.example.edu.cn/opac/manual/login.php?wkr_id=0002"},
        {"a worker number that needs encoding", "mnuOnlineEnter", [] { gstrWorkerNo = "A&B+C D"; },
         "http://opac.example.edu.cn/opac/manual/login.php?wkr_id=A%26B%2BC%20D"},
        {"maker's home page", "mnuOnlineWeb", [] {}, "https://www.vorlex.example/"},
        {"maker's home page from the settings", "mnuOnlineWeb",
         [] { rt::SaveSetting(App::Title(), "Settings", "HomePage", "https://mirror.example.edu.cn/vorlex/"); },
         "https://mirror.example.edu.cn/vorlex/"},
        {"release page", "mnuLastUpdating", [] {}, "https://www.vorlex.example/update.php"},
    };
    for (const Case& c : cases) {
        gstrWorkerNo = "0002";
        // The settings are deleted before each case so that one case's HomePage cannot leak into
        // the next.
        rt::DeleteSetting(App::Title(), "Settings");
        c.prepare();
        frmMain* main = loadMain();
        // Cleared after loadMain, so that only the click's request is checked.
        desktop.clear();
        main->cmdBar->Item(QString::fromLatin1(c.key)).Click();
        ASSERT_EQ(desktop.size(), 1u) << c.name;
        EXPECT_EQ(desktop[0].kind, ui::DesktopRequest::Kind::OpenUrl) << c.name;
        EXPECT_EQ(Str(desktop[0].target), c.address) << c.name;
        EXPECT_FALSE(desktop[0].target.contains(gstrWorkerPwd)) << c.name;
        testsupport::DestroyLoadedForms();
    }

    frmMain* main = loadMain();
    desktop.clear();
    // The cloud page has no fixed address here; it is compared with what LIB_CloudAddress returns.
    main->cmdBar->Item("mnuOnlineCloud").Click();
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(Str(desktop[0].target), Str(LIB_CloudAddress()));
}

TEST_F(Dispatch, a_page_no_browser_could_show_is_told_with_its_address)
{
    // The handler answers false for every request, which stands for a desktop where no browser
    // starts.
    browserStarts = false;
    for (const char* key : {"mnuLastUpdating", "mnuOnlineEnter", "mnuOnlineWeb", "mnuOnlineCloud"}) {
        SCOPED_TRACE(key);
        frmMain* main = loadMain();
        desktop.clear();
        const std::size_t before = messages.messages().size();
        messages.queueAnswer(MessageAnswer::Ok);
        main->cmdBar->Item(QString::fromLatin1(key)).Click();
        ASSERT_EQ(desktop.size(), 1u);
        ASSERT_EQ(messages.messages().size(), before + 1);
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
        EXPECT_TRUE(box.text.contains(QStringLiteral("无法启动浏览器"))) << Str(box.text);
        EXPECT_TRUE(box.text.contains(desktop[0].target)) << Str(box.text);
        testsupport::DestroyLoadedForms();
    }
}

// With an opener that starts and ends in failure (xdg-open with no browser
// behind it) the box comes once it has ended; with none at all, at once.
// Either way the worker reads the address to open himself.
TEST_F(Dispatch, a_page_an_opener_failed_to_show_or_none_was_there_for_is_told_with_its_address)
{
    // Here a real opener is used, not the handler. A failing opener reports only after it ends, so
    // WaitForBoxes waits for the box. With no opener the box comes at once.
    for (const auto kind : {testsupport::DesktopOpener::Kind::Failing, testsupport::DesktopOpener::Kind::None}) {
        const bool failing = kind == testsupport::DesktopOpener::Kind::Failing;
        SCOPED_TRACE(failing ? "an opener that fails" : "no opener");
        testsupport::DesktopOpener opener(kind);
        for (const char* key : {"mnuLastUpdating", "mnuOnlineEnter", "mnuOnlineWeb", "mnuOnlineCloud"}) {
            SCOPED_TRACE(key);
            frmMain* main = loadMain();
            const std::size_t before = messages.messages().size();
            messages.queueAnswer(MessageAnswer::Ok);
            main->cmdBar->Item(QString::fromLatin1(key)).Click();
            ASSERT_TRUE(testsupport::WaitForBoxes(messages, before + 1));
            const ui::MessageRequest& box = messages.messages().back();
            EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("无法启动浏览器。请在浏览器中打开以下地址："))) << Str(box.text);
            if (failing) {
                ASSERT_FALSE(opener.opened().isEmpty());
                // With a failing opener the box ends with a newline and then the exact address the
                // opener was given.
                EXPECT_TRUE(box.text.endsWith(u'\n' + opener.opened().back())) << Str(box.text);
            } else {
                EXPECT_TRUE(box.text.contains(QStringLiteral("://"))) << Str(box.text);
            }
            testsupport::DestroyLoadedForms();
        }
        // One open per key, so four with the failing opener and none when there is no opener.
        EXPECT_EQ(opener.opened().size(), failing ? 4 : 0);
    }
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

// An opener may keep running as long as the browser it started: the click
// does not wait for it, and nothing is said while it runs.
TEST_F(Dispatch, an_opener_that_keeps_running_is_not_waited_for_and_says_nothing)
{
    // The opener keeps running, so the loop gives it up to 20 seconds to report, processing events
    // meanwhile. An empty box list proves the click did not wait.
    testsupport::DesktopOpener opener(testsupport::DesktopOpener::Kind::KeepsRunning);
    frmMain* main = loadMain();
    main->cmdBar->Item("mnuOnlineWeb").Click();
    const QDeadlineTimer deadline(20000);
    while (opener.opened().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(opener.opened(), QStringList{"https://www.vorlex.example/"});
    EXPECT_TRUE(messages.messages().empty()) << "the opener still runs: the click came back without waiting";
}

TEST_F(Dispatch, window_commands_tile_cascade_and_line_up_the_children)
{
    grantRights({"4026", "4029", "4031"});
    frmMain* main = loadMain();
    for (const char* key : {"mnuConsignApply", "mnuConsignFind", "mnuConsignApplyManage"})
        main->cmdBar->Item(QString::fromLatin1(key)).Click();
    // Creation order lets the checks rely on the first child being the one mnuConsignApply opened.
    const QList<QMdiSubWindow*> children = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(children.size(), 3);
    const QRect area = main->mdiArea()->viewport()->rect();

    main->cmdBar->Item("mnuWindowTileHorizontal").Click();
    for (int i = 0; i < 3; ++i) {
        // Integer bands: for a height of 601 the tops are 0, 200 and 400 and the heights are 200,
        // 200 and 201, so the last band takes the remainder and the three cover the whole area.
        EXPECT_EQ(children[i]->geometry(), QRect(0, area.height() * i / 3, area.width(), area.height() * (i + 1) / 3 - area.height() * i / 3)) << i;
    }
    main->cmdBar->Item("mnuWindowTileVertical").Click();
    for (int i = 0; i < 3; ++i) {
        // The same split applied across the width, each child taking the full height.
        EXPECT_EQ(children[i]->geometry(), QRect(area.width() * i / 3, 0, area.width() * (i + 1) / 3 - area.width() * i / 3, area.height())) << i;
    }
    main->cmdBar->Item("mnuWindowCascade").Click();
    EXPECT_LT(children[0]->y(), children[1]->y());
    EXPECT_LT(children[1]->y(), children[2]->y());

    // Minimised and then dragged out of line.
    for (QMdiSubWindow* child : children) {
        // Children are minimised and then moved out of line, so the arrange command has to put
        // every icon back.
        child->showMinimized();
        child->move(40, 40);
    }
    main->cmdBar->Item("mnuWindowArrangeIcons").Click();
    // Arranged icons start at the bottom left, stay inside the area and do not overlap one
    // another.
    EXPECT_EQ(children[0]->geometry().bottomLeft(), area.bottomLeft()) << "the first at the bottom left";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(area.contains(children[i]->geometry())) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry())) << i << " and " << j;
    }
}

TEST_F(Dispatch, errors_of_menu_and_toolbar_commands_are_trapped_and_reported_alike)
{
    grantRights({"4029"});
    frmMain* main = loadMain();
    // Each ShowPage now throws, so both the menu path and the toolbar path hit the same error. The
    // two boxes must be equal.
    LaterWindow::failing = true;
    messages.queueAnswer(MessageAnswer::Ok);
    main->cmdBar->Item("mnuConsignFind").Click();
    messages.queueAnswer(MessageAnswer::Ok);
    main->tbToolBar->Item("Find").Click();
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0], messages.messages()[1]);
    EXPECT_EQ(frmMain::Instance(), main) << "the main window goes on";
}

TEST_F(Dispatch, the_tools_open_their_managers_after_refreshing_them)
{
    frmMain* main = loadMain();
    main->cmdBar->Item("mnuToolTheme").Click();
    LaterWindow* themes = loaded("frmThemeManager");
    ASSERT_NE(themes, nullptr);
    // Exactly one recorded call, the refresh. A manager shown without being refreshed would fail
    // this check.
    EXPECT_EQ(themes->calls, QStringList{"RefreshManager"});
    EXPECT_TRUE(themes->isVisible());
    EXPECT_EQ(themes->parentWidget(), main);
}

TEST_F(Dispatch, the_reading_rule_editor_and_the_about_box_open_owned_and_modeless_once_each)
{
    frmMain* main = loadMain();
    // Two rounds of clicks must still leave one editor and one about box, each owned by the main
    // window and modeless.
    for (int time = 0; time < 2; ++time) {
        main->cmdBar->Item("mnuOptionBarReadRule").Click();
        main->cmdBar->Item("mnuHelpAbout").Click();
    }
    int editors = 0;
    int abouts = 0;
    for (const ui::LoadedForm& form : others(main)) {
        QWidget* window = form.window;
        editors += qobject_cast<frmBarReadRule*>(window) != nullptr;
        abouts += qobject_cast<frmCircLogo*>(window) != nullptr;
        EXPECT_EQ(window->parentWidget(), main);
        EXPECT_FALSE(window->isModal());
    }
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(abouts, 1);
}

TEST_F(Dispatch, the_not_provided_message_names_the_command_the_worker_chose)
{
    // An item no bar of the main window carries: an add-in's, with its own
    // caption or none.
    const auto clickItem = [](bool toolbar, const char* key, const char16_t* caption) {
        return [=](frmMain& main) {
            ui::CommandBar elsewhere;
            ui::CommandItem& item = elsewhere.AddItem(QString::fromLatin1(key), {}, QString::fromUtf16(caption));
            if (toolbar)
                main.tbToolbar_ButtonClick(&item);
            else
                main.cmdBar_ButtonClick(&item);
        };
    };
    const auto menu = [](const char* key) { return [=](frmMain& main) { main.cmdBar->Item(QString::fromLatin1(key)).Click(); }; };
    const auto button = [](const char* key) { return [=](frmMain& main) { main.tbToolBar->Item(QString::fromLatin1(key)).Click(); }; };
    struct Case {
        const char* name;
        std::function<void(frmMain&)> click;
        const char* window;
        const char16_t* shown;
    };
    // The caption's access key and ellipsis are dropped: "借出(&L)..." is shown as "借出". For the
    // item with an empty caption, the expected text is the caption of the main bar's
    // mnuConsignReturn.
    const std::vector<Case> cases = {
        {"menu 申请清单", menu("mnuConsignApplyList"), "frmFind", u"“申请清单”在本版本中尚未提供。"},
        {"toolbar 书刊接收", button("Connect"), "frmFind", u"“书刊接收”在本版本中尚未提供。"},
        {"menu 委托申请", menu("mnuConsignApply"), "frmConsign", u"“委托申请”在本版本中尚未提供。"},
        {"toolbar 委托申请", button("Apply"), "frmConsign", u"“委托申请”在本版本中尚未提供。"},
        {"toolbar 回库清单", button("ReturnList"), "frmReturnManage", u"“回库清单”在本版本中尚未提供。"},
        {"menu 书刊验收", menu("mnuConsignCheck"), "frmReturnManage", u"“书刊验收”在本版本中尚未提供。"},
        {"menu 委托申请管理", menu("mnuConsignApplyManage"), "frmApplyManage", u"“委托申请管理”在本版本中尚未提供。"},
        {"menu 工作量统计", menu("mnuStatWork"), "frmStatJob", u"“工作量统计”在本版本中尚未提供。"},
        {"menu 日志统计", menu("mnuStatLogStat"), "frmLogStat", u"“日志统计”在本版本中尚未提供。"},
        {"menu 读者信息查询", menu("mnuStatReader"), "frmRedrInfo", u"“读者信息查询”在本版本中尚未提供。"},
        {"menu with an access key", menu("mnuToolTheme"), "frmThemeManager", u"“界面主题”在本版本中尚未提供。"},
        {"menu 查找表格文本", menu("mnuFindText"), "frmFindText", u"“查找表格文本”在本版本中尚未提供。"},
        {"an add-in's item", clickItem(true, "Lend", u"借出(&L)..."), "frmConsign", u"“借出”在本版本中尚未提供。"},
        {"an item without a caption", clickItem(false, "mnuConsignReturn", u""), "frmConsign", u"“委托借阅”在本版本中尚未提供。"},
    };
    // ROOT keeps the rights check out of the way, so only the unbuilt window decides the outcome.
    gstrWorkerNo = "ROOT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unbuilding the command's window makes the factory return nullptr, which leads to the
        // information box. resetBuilds restores the kind after each case.
        builds()[QString::fromLatin1(c.window)] = Built::Nothing;
        frmMain* main = loadMain();
        const std::size_t before = messages.messages().size();
        messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf16(c.shown)});
        c.click(*main);
        EXPECT_EQ(messages.messages().size(), before + 1);
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Information);
        EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
        EXPECT_TRUE(others(main).empty());
        testsupport::DestroyLoadedForms();
        resetBuilds();
    }
}

TEST_F(Dispatch, a_window_without_the_interface_its_command_needs_is_reported_and_not_shown)
{
    struct Case {
        const char* name;
        std::function<void(frmMain&)> click;
        const char* window;
        const char* missing;
    };
    const std::vector<Case> cases = {
        {"menu desk page", [](frmMain& main) { main.cmdBar->Item("mnuConsignFindList").Click(); }, "frmFind", "Desk"},
        {"toolbar desk page", [](frmMain& main) { main.tbToolBar->Item("Apply").Click(); }, "frmConsign", "Desk"},
        {"statistics head", [](frmMain& main) { main.cmdBar->Item("mnuStatLogStat").Click(); }, "frmLogStat", "StatisticsHead"},
        {"set-up before the show", [](frmMain& main) { main.cmdBar->Item("mnuStatBook").Click(); }, "frmBookInfo", "Initialize"},
        {"reader window", [](frmMain& main) { main.cmdBar->Item("mnuStatReader").Click(); }, "frmRedrInfo", "Initialize"},
        {"manager refresh", [](frmMain& main) { main.cmdBar->Item("mnuToolNews").Click(); }, "frmNewsManager", "Refresh"},
        {"find-text tool", [](frmMain& main) { main.cmdBar->Item("mnuFindText").Click(); }, "frmFindText", "FindText"},
    };
    gstrWorkerNo = "ROOT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory makes a Form without the required interface. A box is expected, and the log
        // must name the window together with the missing interface.
        builds()[QString::fromLatin1(c.window)] = Built::Plain;
        frmMain* main = loadMain();
        // The lines logged before the click are skipped, so the check sees only what this command
        // wrote.
        const QStringList logBefore = folder.logLines();
        messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM206"});
        c.click(*main);
        EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
        EXPECT_EQ(frmMain::Instance(), main) << "the main window goes on";
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
        QWidget* window = ui::FindLoadedForm(QString::fromLatin1(c.window));
        // The window may stay loaded but hidden, or be gone altogether; either way it must not be
        // visible.
        EXPECT_TRUE(!window || !window->isVisible()) << "not shown half-working";
        // The log says which window lacks what.
        const QString logged = folder.logLines().mid(logBefore.size()).join('\n');
        EXPECT_TRUE(logged.contains(QStringLiteral("Object doesn't support this property or method (%1: vorlex.circ.pages.%2)")
                                        .arg(QLatin1String(c.window), QLatin1String(c.missing))))
            << Str(logged);
        testsupport::DestroyLoadedForms();
        resetBuilds();
    }
}

TEST_F(Dispatch, the_find_text_tool_searches_the_main_window)
{
    // frmFindText is unbuilt by default, so this test builds it. SetSearchOwner must receive the
    // main window, recorded by its object name.
    builds()["frmFindText"] = Built::WithPages;
    frmMain* main = loadMain();
    main->cmdBar->Item("mnuFindText").Click();
    LaterWindow* tool = loaded("frmFindText");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->calls, QStringList{"SetSearchOwner frmMain"});
    EXPECT_EQ(tool->parentWidget(), main);
    EXPECT_TRUE(tool->isVisible());
}

TEST(CommandCaption, is_the_caption_as_the_worker_reads_it)
{
    struct Case {
        const char16_t* caption;
        const char16_t* read;
    } const cases[] = {
        {u"申请清单", u"申请清单"},   {u"界面主题(&T)", u"界面主题"}, {u"关于(&A)...", u"关于"},
        {u"&File", u"File"},          {u"Save &As", u"Save As"},       {u"R&&D", u"R&D"},
        {u"委托借阅(&C)", u"委托借阅"}, {u"", u""},
    };
    // Each item gets its own key, k1 to k8, on a single bar.
    ui::CommandBar bar;
    int n = 0;
    for (const Case& c : cases) {
        ui::CommandItem& item = bar.AddItem(QStringLiteral("k%1").arg(++n), {}, QString::fromUtf16(c.caption));
        // The table covers each form: "(&T)" is removed together with its brackets, a trailing
        // "..." is dropped, a lone "&" disappears, "&&" becomes "&", and an empty caption stays
        // empty.
        EXPECT_EQ(Str(CommandCaption(item)), Str(QString::fromUtf16(c.read))) << Str(QString::fromUtf16(c.caption));
    }
}

}  // namespace

#include "dispatch_test.moc"
