/*
 * Drives the main window's add-in hooks against fake add-in and theme collections that write each
 * call they receive into a shared AddinWorld log, so the tests can check both the order of calls
 * and what the menus end up showing. SetUp installs factories that build the fakes over the
 * fixture's world. Loading the main window then makes the hooks load the add-ins, query the
 * main-menu extensions, merge their MenuItem entries into the command bar, and pick and apply a
 * theme. Closing the window runs the release path, and TearDown clears the global collections and
 * restores the default hooks so each test starts fresh.
 */
#include "shell/addinhooks.h"

#include "core/appinfo.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "shell/frmMain.h"
#include "shell/mainsettings.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/str.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using ui::CommandItem;

using testsupport::Str;

// Converts the tests' UTF-8 literals, including the Chinese captions, to QString; every spec
// string goes through here before the hooks see it.
QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// An add-in's descriptor as the test writes it: its extensions in order,
// each with a path and its items (element name and attributes).
struct ItemSpec {
    const char* kind;
    // Looked up without regard to case by FakeItem, first match first, so a repeated attribute
    // name after the first is never seen.
    std::vector<std::pair<const char*, const char*>> attributes;
};

struct ExtensionSpec {
    const char* path;
    std::vector<ItemSpec> items;
};

struct AddinSpec {
    const char* id;
    std::vector<ExtensionSpec> extensions;
};

// What the add-in side saw of the main window, in the order it happened.
struct AddinWorld {
    std::vector<AddinSpec> addins;
    std::vector<const char*> themes;  // theme ids in collection order
    // Each fake appends one line per call; the tests compare whole sequences or filter by prefix,
    // so the exact wording of each line is part of the expectations.
    std::vector<std::string> calls;
    bool releaseFails = false;  // the release raises a run-time error
};

// Serves one ItemSpec to the hooks: ItemKey is the element name, and GetAttributeValue finds an
// attribute without regard to case, e.g. "InsertAfter" matches "insertafter", returning the given
// default when none matches.
class FakeItem final : public AddinExtenItem {
public:
    explicit FakeItem(const ItemSpec& spec) : m_spec(spec) {}
    QString ItemKey() const override { return Utf8(m_spec.kind); }
    QString GetAttributeValue(const QString& name, const QString& defaultValue) const override
    {
        for (const auto& [attribute, value] : m_spec.attributes) {
            if (name.compare(Utf8(attribute), Qt::CaseInsensitive) == 0)
                return Utf8(value);
        }
        return defaultValue;
    }

private:
    // Holds a reference, so the ItemSpec inside world.addins must stay alive and unchanged while
    // the item is in use.
    const ItemSpec& m_spec;
};

class FakeExtension final : public AddinExtension {
public:
    explicit FakeExtension(const ExtensionSpec& spec) : m_spec(spec) {}
    QString Path() const { return Utf8(m_spec.path); }
    // Returns the segment that follows the given one, e.g.
    // "%frmMain%\\%MainMenu%\\mnuHelp\\Deeper" with "%MainMenu%" gives "mnuHelp"; an absent
    // segment gives an empty string.
    QString GetChildPathKey(const QString& segment) const override
    {
        const QStringList segments = Path().split(u'\\');
        // Stops one short of the end so segments[i + 1] always exists; a path that ends with the
        // segment has no child and yields an empty string.
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            if (segments[i].compare(segment, Qt::CaseInsensitive) == 0)
                return segments[i + 1];
        }
        return {};
    }
    // Builds fresh FakeItem objects on each call, in spec order, which is the order the hooks
    // merge them in.
    std::vector<std::shared_ptr<AddinExtenItem>> Items() const override
    {
        std::vector<std::shared_ptr<AddinExtenItem>> items;
        for (const ItemSpec& item : m_spec.items)
            items.push_back(std::make_shared<FakeItem>(item));
        return items;
    }

private:
    const ExtensionSpec& m_spec;
};

// Stands in for the add-in collection: it records each call, builds extensions from every add-in
// at load, answers path queries by prefix, and can be made to fail on release.
class FakeAddins final : public AddinCollection {
public:
    explicit FakeAddins(AddinWorld& world) : m_world(world) {}
    // The destructor's log line shows when the hooks drop the collection, relative to the themes.
    ~FakeAddins() override { m_world.calls.push_back("drop add-ins"); }

    void LoadAddins(const QString& folder) override
    {
        auto* main = qobject_cast<frmMain*>(MainForm());
        // Adds " into the built menus" only when MainForm is the live frmMain and its command bar
        // already holds mnuExit, which shows the menus were built before the add-ins were loaded.
        m_world.calls.push_back("LoadAddins " + Str(folder) + " " + Str(ConfigFile()) +
                                (main && main == frmMain::Instance() && main->cmdBar->HasItem("mnuExit") ? " into the built menus" : ""));
        // Flattens all add-ins' extensions into one list in declaration order, so an earlier
        // add-in's extension is merged first.
        for (const AddinSpec& addin : m_world.addins)
            for (const ExtensionSpec& extension : addin.extensions)
                m_extensions.push_back(std::make_shared<FakeExtension>(extension));
    }
    void GetExtensByPath(const QString& path, AddinExtensionList& extensions) const override
    {
        m_world.calls.push_back("GetExtensByPath " + Str(path));
        // A case-insensitive prefix match: the query "%frmMain%\\%MainMenu%" returns the main menu
        // path itself and every deeper path, but no "%frmMain%\\%Toolbar%" path.
        for (const std::shared_ptr<FakeExtension>& extension : m_extensions)
            if (extension->Path().startsWith(path, Qt::CaseInsensitive))
                extensions.push_back(extension);
    }
    void RunAddinInitProcesses() override { m_world.calls.push_back("RunAddinInitProcesses"); }
    void RunExtenItemById(const QString& path, const QString& itemKind, const QString& id) override
    {
        m_world.calls.push_back("RunExtenItemById " + Str(path) + " " + Str(itemKind) + " " + Str(id));
    }
    void ReleaseAddinAssemblies() override
    {
        // Logs the StyleID setting as stored at release time, which lets the unload tests see that
        // the style was saved before this call.
        m_world.calls.push_back("ReleaseAddinAssemblies after StyleID " +
                                Str(rt::GetSetting(App::Title(), "Settings", "StyleID", "(none)")));
        // Throws only after logging, so the failed-release test still sees the call in the log.
        if (m_world.releaseFails)
            throw RuntimeError(vbErr::AutomationError);
    }
    void RemoveMarkedAddins() override { m_world.calls.push_back("RemoveMarkedAddins"); }

private:
    AddinWorld& m_world;
    std::vector<std::shared_ptr<FakeExtension>> m_extensions;
};

// Logs LoadTheme and ApplyTheme with its id and always reports success, so the log shows which
// theme the hooks chose.
class FakeTheme final : public Theme {
public:
    FakeTheme(AddinWorld& world, const char* id) : m_world(world), m_id(id) {}
    QString ID() const override { return Utf8(m_id); }
    bool LoadTheme() override
    {
        m_world.calls.push_back(std::string("LoadTheme ") + m_id);
        return true;
    }
    bool ApplyTheme() override
    {
        m_world.calls.push_back(std::string("ApplyTheme ") + m_id);
        return true;
    }

private:
    AddinWorld& m_world;
    const char* m_id;
};

class FakeThemes final : public ThemeCollection {
public:
    explicit FakeThemes(AddinWorld& world) : m_world(world) {}
    ~FakeThemes() override { m_world.calls.push_back("drop themes"); }

    bool LoadThemes(const QString& folder) override
    {
        // Records the folder, config file and module number, then creates one theme per id in
        // world.themes; an empty list makes the load return false, which the no-themes cases use.
        m_world.calls.push_back("LoadThemes " + Str(folder) + " " + Str(ConfigFile()) + " module " + std::to_string(Module()));
        for (const char* id : m_world.themes)
            m_themes.push_back(std::make_shared<FakeTheme>(m_world, id));
        return !m_themes.empty();
    }
    std::vector<std::shared_ptr<Theme>> Themes() const override { return m_themes; }

private:
    AddinWorld& m_world;
    std::vector<std::shared_ptr<Theme>> m_themes;
};

// The Tools menu keys in the order the main window builds them, without add-ins; expected menus
// are derived from it with With.
const std::vector<std::string> kToolMenu = {"mnuFindText",   "mnuToolSeparator1", "mnuToolTheme",
                                            "mnuToolAddins", "mnuToolSeparator2", "mnuToolNews"};

// Returns a copy with the key inserted before the element now at position, e.g. position 4 puts
// mnuAddinSync between mnuToolAddins and mnuToolSeparator2, and position 6, the size, appends it.
std::vector<std::string> With(std::vector<std::string> keys, std::size_t position, const char* key)
{
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(position), key);
    return keys;
}

class AddinHooksTest : public shelltest::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Both factories capture this, so every collection the hooks build during the test logs
        // into the same world.
        SetAddinFactories([this] { return std::make_unique<FakeAddins>(world); },
                          [this] { return std::make_unique<FakeThemes>(world); });
    }

    void TearDown() override
    {
        // Afterwards drops the globals the hooks left set and restores the default hooks, so no
        // fake that refers to this fixture's world stays reachable once the test ends.
        MainWindowFixture::TearDown();
        gTheme.reset();
        gThemes.reset();
        gAddins.reset();
        AddinHooks() = MainWindowAddinHooks();
    }

    // The keys of a menu as its drop-down shows them.
    static std::vector<std::string> shownKeys(const ui::CommandBar& menus, const char* barKey)
    {
        // Maps each action of the bar's QMenu back to the CommandItem that owns it, so the result
        // follows the shown drop-down; a bar with no menu gives "(not shown)" and an action no
        // item owns gives "(unknown)".
        std::vector<std::string> keys;
        const QMenu* shown = menus.MenuOf(menus.Bar(QString::fromLatin1(barKey)));
        if (!shown)
            return {"(not shown)"};
        for (const QAction* action : shown->actions()) {
            std::string key = "(unknown)";
            for (const CommandItem* item : menus.Items())
                if (item->Action() == action)
                    key = Str(item->Key());
            keys.push_back(key);
        }
        return keys;
    }

    std::vector<std::string> callsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // rfind from position 0 can only match at the start, which makes this a starts-with test.
        for (const std::string& call : world.calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    AddinWorld world;
};

// The Tools menu's path: the segment after %MainMenu% names the menu the item is merged into.
constexpr char kToolPath[] = "%frmMain%\\%MainMenu%\\mnuTool";

TEST_F(AddinHooksTest, load_builds_the_menus_then_loads_starts_and_merges_the_addins_then_applies_the_theme)
{
    world.themes = {"Classic"};
    frmMain* main = loadMain();
    // The add-in and theme folders in the expected log are built from the first entry of
    // gstrPaths.
    const std::string root = Str(gstrPaths[0]);
    // The order shows that the menus exist before LoadAddins, that init processes run before the
    // merge query, and that themes are loaded only after the add-ins are merged.
    EXPECT_EQ(world.calls, (std::vector<std::string>{
                               "LoadAddins " + root + "addins addin.xml into the built menus",
                               "RunAddinInitProcesses",
                               "GetExtensByPath %frmMain%\\%MainMenu%",
                               "LoadThemes " + root + "themes theme.xml module 6",
                               "LoadTheme Classic",
                               "ApplyTheme Classic",
                           }));
    ASSERT_NE(gAddins, nullptr);
    EXPECT_EQ(gAddins->MainForm(), main);
    // With no saved style, the first and only theme is the one kept in gTheme.
    EXPECT_EQ(gTheme, gThemes->Themes().front());
}

// Where one add-in item lands in the Tools menu.
struct Placement {
    const char* name;
    std::vector<std::pair<const char*, const char*>> anchors;
    std::vector<std::string> tools;
};

TEST_F(AddinHooksTest, an_addin_item_stands_after_or_before_its_anchor_and_at_the_end_when_the_anchor_is_not_in_that_menu)
{
    // insertafter is tried first and wins when found; an empty, unknown or other-menu anchor falls
    // through to insertbefore, and with neither found the item goes last, e.g. "unknown after,
    // known before" lands at position 5, just before mnuToolNews.
    const std::vector<Placement> table = {
        {"after", {{"insertafter", "mnuToolAddins"}}, With(kToolMenu, 4, "mnuAddinSync")},
        {"before", {{"insertbefore", "mnuToolTheme"}}, With(kToolMenu, 2, "mnuAddinSync")},
        {"after wins over before", {{"insertafter", "mnuFindText"}, {"insertbefore", "mnuToolNews"}},
         With(kToolMenu, 1, "mnuAddinSync")},
        {"no anchor", {}, With(kToolMenu, 6, "mnuAddinSync")},
        {"empty anchors", {{"insertafter", ""}, {"insertbefore", ""}}, With(kToolMenu, 6, "mnuAddinSync")},
        {"after an unknown key", {{"insertafter", "mnuNoSuchItem"}}, With(kToolMenu, 6, "mnuAddinSync")},
        {"before an unknown key", {{"insertbefore", "mnuNoSuchItem"}}, With(kToolMenu, 6, "mnuAddinSync")},
        {"after an item of another menu", {{"insertafter", "mnuExit"}}, With(kToolMenu, 6, "mnuAddinSync")},
        {"unknown after, known before", {{"insertafter", "mnuNoSuchItem"}, {"insertbefore", "mnuToolNews"}},
         With(kToolMenu, 5, "mnuAddinSync")},
    };
    for (const Placement& placement : table) {
        SCOPED_TRACE(placement.name);
        std::vector<std::pair<const char*, const char*>> attributes = {{"id", "mnuAddinSync"}, {"label", "同步(&Y)"}};
        attributes.insert(attributes.end(), placement.anchors.begin(), placement.anchors.end());
        // One add-in with a single MenuItem under the Tools path; only the anchor attributes
        // change from row to row.
        world.addins = {{"sync", {{kToolPath, {{"MenuItem", attributes}}}}}};
        frmMain* main = loadMain();
        ASSERT_EQ(frmMain::Instance(), main) << "the load went through";
        ui::CommandBar& menus = *main->cmdBar;
        EXPECT_EQ(shownKeys(menus, "mnuTool"), placement.tools);
        ASSERT_TRUE(menus.HasItem("mnuAddinSync"));
        const CommandItem& item = menus.Item("mnuAddinSync");
        EXPECT_EQ(Str(item.Caption()), "同步(&Y)");
        // A merged item takes only its id and label: style, image, tooltip, shortcut and sub-menu
        // keep their defaults, and the bar's UpdateSwitch is on after the merge.
        EXPECT_EQ(item.Style(), ui::CommandStyle::Normal);
        EXPECT_EQ(Str(item.Image()), "");
        EXPECT_EQ(Str(item.ToolTipText()), "");
        EXPECT_EQ(item.ShortcutKey(), 0);
        EXPECT_FALSE(item.SubMenu());
        EXPECT_TRUE(menus.UpdateSwitch());
        // Unloads the window, so the next row loads a fresh one with only the built-in menu.
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(AddinHooksTest, the_item_after_the_addin_manager_follows_its_caption_in_the_shown_tools_menu)
{
    world.addins = {{"sync", {{kToolPath, {{"MenuItem", {{"id", "mnuAddinSync"}, {"label", "同步"}, {"insertafter", "mnuToolAddins"}}}}}}}};
    frmMain* main = loadMain();
    const QList<QAction*> shown = main->cmdBar->MenuOf(main->cmdBar->Bar("mnuTool"))->actions();
    const qsizetype manager = shown.indexOf(main->cmdBar->Item("mnuToolAddins").Action());
    ASSERT_GE(manager, 0);
    ASSERT_LT(manager + 1, shown.size());
    // Compares the shown captions, not the keys, to confirm the live QMenu puts the add-in's
    // action right after the manager's.
    EXPECT_EQ(Str(shown[manager]->text()), "插件管理(&E)");
    EXPECT_EQ(Str(shown[manager + 1]->text()), "同步");
}

TEST_F(AddinHooksTest, items_that_are_no_menu_items_or_have_no_free_id_are_skipped_and_kind_is_compared_without_case)
{
    // Kinds are matched without case (menuitem, MENUITEM) and CommandItem is dropped; an empty or
    // missing id, the id of a built-in item, or an id already taken by an earlier add-in drops the
    // item.
    world.addins = {
        {"first",
         {{kToolPath,
           {{"menuitem", {{"id", "mnuAddinLower"}, {"label", "小写"}}},
            {"CommandItem", {{"id", "mnuAddinCommand"}, {"label", "命令"}}},
            {"MenuItem", {{"id", ""}, {"label", "空"}}},
            {"MenuItem", {{"label", "无"}}},
            {"MenuItem", {{"id", "mnuExit"}, {"label", "插件退出"}}},
            {"MenuItem", {{"id", "mnuToolTheme"}, {"label", "插件主题"}, {"insertafter", "mnuToolNews"}}},
            {"MENUITEM", {{"id", "mnuAddinShared"}, {"label", "第一个"}}}}}}},
        {"second", {{kToolPath, {{"MenuItem", {{"id", "mnuAddinShared"}, {"label", "第二个"}}}}}}},
    };
    frmMain* main = loadMain();
    ui::CommandBar& menus = *main->cmdBar;
    std::vector<std::string> tools = kToolMenu;
    tools.insert(tools.end(), {"mnuAddinLower", "mnuAddinShared"});
    // Only mnuAddinLower and the first mnuAddinShared reach the menu, both appended since they
    // have no anchor; the mnuToolTheme entry is dropped despite its insertafter because its id is
    // taken.
    EXPECT_EQ(shownKeys(menus, "mnuTool"), tools);
    EXPECT_FALSE(menus.HasItem("mnuAddinCommand"));
    EXPECT_EQ(Str(menus.Item("mnuExit").Caption()), "退出系统");
    EXPECT_EQ(Str(menus.Item("mnuToolTheme").Caption()), "界面主题(&T)");
    EXPECT_EQ(Str(menus.Item("mnuAddinShared").Caption()), "第一个");

    // The program's own item keeps its command: the close question, no add-in.
    world.calls.clear();
    // Answering Cancel to the close question QCM000 keeps the window open, so the click shows
    // mnuExit still runs its own command.
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = "QCM000"});
    menus.Item("mnuExit").Click();
    EXPECT_EQ(world.calls, std::vector<std::string>{});
    EXPECT_EQ(frmMain::Instance(), main);
}

TEST_F(AddinHooksTest, an_extension_goes_to_the_menu_right_after_the_main_menu_and_a_missing_menu_is_skipped)
{
    // Rows: a menu key the bar lacks, a path with no segment after %MainMenu%, a deeper path that
    // still lands in mnuHelp, and a toolbar path that the main-menu query never returns.
    world.addins = {{"paths",
                     {{"%frmMain%\\%MainMenu%\\mnuNoSuchMenu", {{"MenuItem", {{"id", "mnuAddinLost"}}}}},
                      {"%frmMain%\\%MainMenu%", {{"MenuItem", {{"id", "mnuAddinNowhere"}}}}},
                      {"%frmMain%\\%MainMenu%\\mnuHelp\\Deeper", {{"MenuItem", {{"id", "mnuAddinHelp"}, {"label", "插件帮助"}}}}},
                      {"%frmMain%\\%Toolbar%\\Standard", {{"MenuItem", {{"id", "mnuAddinToolbar"}}}}}}}};
    frmMain* main = loadMain();
    ui::CommandBar& menus = *main->cmdBar;
    EXPECT_FALSE(menus.HasItem("mnuAddinLost"));
    EXPECT_FALSE(menus.HasItem("mnuAddinNowhere"));
    EXPECT_FALSE(menus.HasItem("mnuAddinToolbar"));
    EXPECT_FALSE(main->tbToolBar->HasItem("mnuAddinToolbar"));
    EXPECT_EQ(shownKeys(menus, "mnuHelp"),
              (std::vector<std::string>{"mnuLastUpdating", "mnuHelpSeparator1", "mnuHelpAbout", "mnuAddinHelp"}));
    EXPECT_EQ(shownKeys(menus, "mnuTool"), kToolMenu);
}

TEST_F(AddinHooksTest, an_item_that_opens_a_sub_menu_gets_a_bar_by_its_id_that_later_extensions_fill)
{
    // Extensions are merged in add-in order, so the early one looks for mnuAddinTools before the
    // opener creates it, while the filler comes later and fills the new bar.
    world.addins = {
        // Too early: the sub-menu does not exist yet.
        {"early", {{"%frmMain%\\%MainMenu%\\mnuAddinTools", {{"MenuItem", {{"id", "mnuAddinEarly"}}}}}}},
        {"opener",
         {{kToolPath,
           {{"MenuItem", {{"id", "mnuAddinTools"}, {"label", "插件工具"}, {"menu", "TRUE"}, {"insertbefore", "mnuToolNews"}}},
            {"MenuItem", {{"id", "mnuAddinPlain"}, {"label", "普通"}, {"menu", "yes"}}}}}}},
        {"filler",
         {{"%frmMain%\\%MainMenu%\\mnuAddinTools",
           {{"MenuItem", {{"id", "mnuAddinCount"}, {"label", "计数"}}},
            {"MenuItem", {{"id", "mnuAddinClear"}, {"label", "清除"}, {"insertbefore", "mnuAddinCount"}}}}}}},
    };
    frmMain* main = loadMain();
    ui::CommandBar& menus = *main->cmdBar;
    ASSERT_TRUE(menus.HasItem("mnuAddinTools"));
    const CommandItem& opener = menus.Item("mnuAddinTools");
    // menu="TRUE" makes a sub-menu while "yes" does not, as mnuAddinPlain shows below.
    EXPECT_TRUE(opener.SubMenu());
    ASSERT_TRUE(menus.HasBar("mnuAddinTools"));
    EXPECT_EQ(opener.PopupBar(), &menus.Bar("mnuAddinTools"));
    EXPECT_EQ(Str(menus.Bar("mnuAddinTools").Caption()), "");
    // Anchors work the same way inside the new bar: mnuAddinClear goes before mnuAddinCount.
    EXPECT_EQ(shownKeys(menus, "mnuAddinTools"), (std::vector<std::string>{"mnuAddinClear", "mnuAddinCount"}));
    // The opener's QAction carries the bar's QMenu, which is how the sub-menu is shown.
    EXPECT_EQ(opener.Action()->menu(), menus.MenuOf(menus.Bar("mnuAddinTools")));
    EXPECT_FALSE(menus.HasItem("mnuAddinEarly"));

    EXPECT_FALSE(menus.Item("mnuAddinPlain").SubMenu());
    EXPECT_FALSE(menus.HasBar("mnuAddinPlain"));
    EXPECT_EQ(shownKeys(menus, "mnuTool"), (std::vector<std::string>{"mnuFindText", "mnuToolSeparator1", "mnuToolTheme",
                                                                     "mnuToolAddins", "mnuToolSeparator2", "mnuAddinTools",
                                                                     "mnuToolNews", "mnuAddinPlain"}));
}

TEST_F(AddinHooksTest, keys_the_main_window_does_not_know_go_to_every_matching_addin_item_by_their_path)
{
    // The second add-in repeats the id in upper case, so only the first item is merged and one
    // click yields one call.
    world.addins = {{"sync", {{kToolPath, {{"MenuItem", {{"id", "mnuAddinSync"}, {"label", "同步"}}}}}}},
                    {"again", {{kToolPath, {{"MenuItem", {{"id", "MNUADDINSYNC"}, {"label", "同步二"}}}}}}}};
    frmMain* main = loadMain();
    CommandItem& button = main->tbToolBar->AddItem("AddinButton", {}, "插件按钮");
    main->tbToolBar->Bar("Standard").Append(button);
    world.calls.clear();

    main->cmdBar->Item("mnuAddinSync").Click();
    button.Click();
    // Kept keys without a command never reach the add-ins, even when no item
    // carries them.
    main->cmdBar->Item("mnuToolFeedback").Click();
    ui::CommandBar elsewhere;
    // Calls the click handler directly with a key the window keeps but that no item of its own bar
    // carries.
    main->cmdBar_ButtonClick(&elsewhere.AddItem("mnuToolIIC", {}, "mnuToolIIC"));
    // Each click sends one RunExtenItemById with the main-menu or toolbar path, the item kind and
    // the key; the menu item reports the %MainMenu% path, not the Tools path, and the toolbar
    // button reports kind CommandItem.
    EXPECT_EQ(world.calls, (std::vector<std::string>{
                               "RunExtenItemById %frmMain%\\%MainMenu% MenuItem mnuAddinSync",
                               "RunExtenItemById %frmMain%\\%Toolbar%\\Standard CommandItem AddinButton",
                           }));
}

// The theme the load chooses from the saved id and the loaded themes.
struct ThemeChoice {
    const char* name;
    std::vector<const char*> themes;
    const char* saved;  // nullptr: nothing stored yet
    const char* applied;  // nullptr: none
    // Expected gstrStyleID after the load, and the setting stored after the close.
    const char* styleId;
};

TEST_F(AddinHooksTest, the_saved_theme_is_applied_else_the_first_and_with_none_the_saved_id_is_kept_and_saved_again)
{
    // The saved id is matched without case, else the first theme is used; at first start
    // DefaultTheme is used if loaded, else the first; with no themes nothing is applied, and the
    // saved id, or DefaultTheme at first start, is kept.
    const std::vector<ThemeChoice> table = {
        {"saved id found", {"Classic", "Blue"}, "Blue", "Blue", "Blue"},
        {"saved id in other letters", {"Classic", "Blue"}, "bLUE", "Blue", "Blue"},
        {"saved id unknown", {"Classic", "Blue"}, "Autumn", "Classic", "Classic"},
        {"first start finds the default", {"Classic", "DefaultTheme"}, nullptr, "DefaultTheme", "DefaultTheme"},
        {"first start without the default", {"Classic", "Blue"}, nullptr, "Classic", "Classic"},
        {"no themes", {}, "Autumn", nullptr, "Autumn"},
        {"no themes at first start", {}, nullptr, nullptr, "DefaultTheme"},
    };
    for (const ThemeChoice& choice : table) {
        SCOPED_TRACE(choice.name);
        QTemporaryDir own;
        // Points the settings at an empty temporary folder for this row, so a null saved entry
        // really means nothing is stored.
        testsupport::ScopedEnvironment redirected("VORLEX_SETTINGS_DIR", own.path());
        if (choice.saved)
            rt::SaveSetting(App::Title(), "Settings", "StyleID", Utf8(choice.saved));
        world.themes = choice.themes;
        world.calls.clear();

        frmMain* main = loadMain();
        std::vector<std::string> expected;
        if (choice.applied)
            expected = {std::string("LoadTheme ") + choice.applied, std::string("ApplyTheme ") + choice.applied};
        // Gathers loads before applies rather than keeping the raw order, so each row expects one
        // of each, for the chosen theme only.
        std::vector<std::string> applied = callsStartingWith("LoadTheme ");
        for (const std::string& call : callsStartingWith("ApplyTheme "))
            applied.push_back(call);
        EXPECT_EQ(applied, expected);
        EXPECT_EQ(gTheme ? Str(gTheme->ID()) : "(none)", choice.applied ? choice.applied : "(none)");
        EXPECT_EQ(Str(gstrStyleID), choice.styleId);

        closeMain(*main);
        EXPECT_EQ(frmMain::Instance(), nullptr);
        // The close writes gstrStyleID back, so even with no theme the kept id is stored again.
        EXPECT_EQ(Str(rt::GetSetting(App::Title(), "Settings", "StyleID")), choice.styleId);
    }
}

TEST_F(AddinHooksTest, unload_saves_the_style_then_releases_then_removes_the_addins_and_drops_everything)
{
    world.themes = {"Classic", "Blue"};
    frmMain* main = loadMain();
    // Set after the load, so the release log shows the value the close saves rather than the one
    // chosen at load.
    gstrStyleID = "Blue";
    world.calls.clear();
    closeMain(*main);
    EXPECT_EQ(frmMain::Instance(), nullptr);
    // The style is saved before release, removal follows release, and the theme collection is
    // destroyed before the add-in collection.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"ReleaseAddinAssemblies after StyleID Blue", "RemoveMarkedAddins",
                                                     "drop themes", "drop add-ins"}));
    EXPECT_EQ(gAddins, nullptr);
    EXPECT_EQ(gThemes, nullptr);
    EXPECT_EQ(gTheme, nullptr);
}

TEST_F(AddinHooksTest, a_release_that_fails_is_reported_and_the_marked_addins_are_still_removed)
{
    frmMain* main = loadMain();
    world.calls.clear();
    world.releaseFails = true;
    // Ok to QCM000 confirms the close; ECM206 is the message that reports the failed release, and
    // its Ok lets the unload go on.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "QCM000"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
    main->close();
    // Runs the pending deferred deletion, so the window is gone before the checks.
    testsupport::DeleteLaterNow();
    EXPECT_EQ(frmMain::Instance(), nullptr);
    // With no themes loaded the logged style is DefaultTheme, and RemoveMarkedAddins still follows
    // the throw.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"ReleaseAddinAssemblies after StyleID DefaultTheme",
                                                     "RemoveMarkedAddins", "drop themes", "drop add-ins"}));
    EXPECT_EQ(gAddins, nullptr);
}

// Without the add-in subsystem the main window takes the same path through
// empty collections.
class AddinHooksWithoutSubsystem : public shelltest::MainWindowFixture {};

TEST_F(AddinHooksWithoutSubsystem, the_menus_stay_as_built_unknown_keys_do_nothing_and_the_saved_style_is_kept)
{
    // Uses the default hooks, so the collections are created but hold nothing.
    AddinHooks() = MainWindowAddinHooks();
    rt::SaveSetting(App::Title(), "Settings", "StyleID", "Autumn");
    frmMain* main = loadMain();
    ASSERT_NE(gAddins, nullptr);
    ASSERT_NE(gThemes, nullptr);
    EXPECT_EQ(gTheme, nullptr);
    EXPECT_EQ(Str(gstrStyleID), "Autumn");
    std::vector<std::string> tools;
    // Reads the bar's own Controls list rather than the shown QMenu; either way no add-in item
    // appears.
    for (const CommandItem* item : main->cmdBar->Bar("mnuTool").Controls())
        tools.push_back(Str(item->Key()));
    EXPECT_EQ(tools, kToolMenu);

    CommandItem& button = main->tbToolBar->AddItem("AddinButton", {}, "插件按钮");
    main->tbToolBar->Bar("Standard").Append(button);
    button.Click();
    // An unknown key goes to the empty collection and raises no message.
    EXPECT_TRUE(messages.messages().empty());

    closeMain(*main);
    EXPECT_EQ(frmMain::Instance(), nullptr);
    EXPECT_EQ(gAddins, nullptr);
    EXPECT_EQ(Str(rt::GetSetting(App::Title(), "Settings", "StyleID")), "Autumn");
}

}  // namespace
