/*
 * Checks the command bar control, which keeps a pool of keyed CommandItems shared by named
 * CommandBands. The control shows one band as its menu bar or its toolbar, and an item can open
 * another band as a popup menu. The tests rebuild the main window's menus and toolbar from the
 * tables below. They check order, captions, styles, tips, shortcuts and pictures, and that clicks,
 * action triggers and shortcuts report the item through ButtonClick with check items already
 * flipped. They also cover insertion order, and error numbers on bad keys or placements with the
 * pool and bars left unchanged. Finally they cover the update switch that batches changes into one
 * rebuild, height reports and items holding a widget.
 */
#include "platform/ui/commandbar.h"
#include "platform/ui/controlerrors.h"
#include "tests/support/runtimeerrors.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using ui::CommandBand;
using ui::CommandBar;
using ui::CommandItem;
using ui::CommandStyle;
using testsupport::RaisedErrorNumber;

// Wraps a UTF-16 literal so that the Chinese captions in the tables keep their characters.
QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Turns text into std::string so that gtest shows the actual text when a comparison fails.
std::string str(const QString& s)
{
    return s.toStdString();
}

// The main window's menus: every menu with its items in order. An empty
// expected shortcut is none.
struct MenuEntry {
    const char* key;
    const char16_t* caption;
    CommandStyle style = CommandStyle::Normal;
    // When set, the caption is passed as the item's tooltip; otherwise an empty tip is passed.
    bool tipIsCaption = false;
    // keyCode and shift are the pair handed to AddItem and mapped by ShortcutSequence. A keyCode
    // of 0 means no shortcut, as the first shortcut case shows.
    int keyCode = 0;
    int shift = 0;
    const char* shortcut = "";
    // The checked state the build sets. Only the two window-bar entries have it true.
    bool checked = false;
};

struct Menu {
    const char* key;
    const char16_t* caption;
    std::vector<MenuEntry> entries;
};

MenuEntry separator(const char* key)
{
    // Separators carry an empty caption and, through the default, no tip.
    return {key, u"", CommandStyle::Separator};
}

// Tips default to the caption. The tool and help entries pass false and get no tip.
MenuEntry entry(const char* key, const char16_t* caption, bool tipIsCaption = true)
{
    return {key, caption, CommandStyle::Normal, tipIsCaption};
}

const std::vector<Menu>& mainMenus()
{
    // Each menu's key names both its title item and the bar that holds its entries; buildMainMenu
    // links the two with SetPopupBar.
    static const std::vector<Menu> menus = {
        {"mnuConsign", u"委托借阅(&C)",
         {{"mnuConsignApply", u"委托申请", CommandStyle::Normal, true, 112, 0, "F1"},
          separator("mnuBar11"),
          entry("mnuConsignFind", u"书刊划到"),
          entry("mnuConsignApplyList", u"申请清单"),
          entry("mnuConsignFindList", u"划到清单"),
          entry("mnuConsignConnect", u"书刊接收"),
          separator("mnuBar12"),
          entry("mnuConsignCheck", u"书刊验收"),
          entry("mnuConsignReturnList", u"回库清单"),
          entry("mnuConsignCheckList", u"验收清单"),
          separator("mnuBar13"),
          entry("mnuConsignApplyManage", u"委托申请管理"),
          entry("mnuConsignFindManage", u"委托划到管理"),
          separator("mnuBar14"),
          entry("mnuLogin", u"重新登录"),
          entry("mnuExit", u"退出系统")}},
        {"mnuStat", u"统计查询(&S)",
         {entry("mnuStatWork", u"工作量统计"),
          separator("mnuBar31"),
          entry("mnuStatReader", u"读者信息查询"),
          entry("mnuStatBook", u"书刊信息查询"),
          separator("mnuBar32"),
          entry("mnuStatLogSearch", u"日志查询"),
          entry("mnuStatLogStat", u"日志统计")}},
        {"mnuOption", u"参数代码(&P)",
         {entry("mnuOptionEmailOption", u"邮件选项"),
          entry("mnuOptionBarReadRule", u"条码读取规则"),
          entry("mnuOptionOption", u"系统选项")}},
        {"mnuTool", u"工具(&T)",
         {{"mnuFindText", u"查找表格文本", CommandStyle::Normal, false, 70, CommandItem::CtrlMask, "Ctrl+F"},
          separator("mnuToolSeparator1"),
          entry("mnuToolTheme", u"界面主题(&T)", false),
          entry("mnuToolAddins", u"插件管理(&E)", false),
          separator("mnuToolSeparator2"),
          entry("mnuToolNews", u"消息管理中心(&N)", false)}},
        {"mnuWindow", u"窗口(&W)",
         {{"mnuWindowToolbar", u"工具栏", CommandStyle::Check, true, 0, 0, "", true},
          {"mnuWindowStatusBar", u"状态栏", CommandStyle::Check, true, 0, 0, "", true},
          separator("mnuBar41"),
          entry("mnuWindowTileHorizontal", u"横向平铺"),
          entry("mnuWindowTileVertical", u"纵向平铺"),
          entry("mnuWindowCascade", u"层叠"),
          entry("mnuWindowArrangeIcons", u"排列图标")}},
        {"mnuHelp", u"帮助(&H)",
         {entry("mnuLastUpdating", u"最新更新", false),
          separator("mnuHelpSeparator1"),
          entry("mnuHelpAbout", u"关于(&A)...", false)}},
        {"mnuOnline", u"澜汐在线(&I)",
         {entry("mnuOnlineEnter", u"澜汐在线"),
          entry("mnuOnlineWeb", u"澜汐主页"),
          entry("mnuOnlineCloud", u"澜汐云平台")}},
        {"mnuJump", u"模块切换(&J)",
         {entry("mnuJumpZI4", u"借阅转办"),
          entry("mnuJumpLT", u"流通")}},
    };
    return menus;
}

// Created in the pool after "mnuToolNews" but put on no bar.
const std::vector<MenuEntry>& unplacedToolItems()
{
    static const std::vector<MenuEntry> items = {
        entry("mnuToolFeedback", u"信息反馈(&F)", false),
        separator("mnuToolSeparator3"),
        entry("mnuToolUpgrade", u"在线智能升级(&U)", false),
    };
    return items;
}

struct ToolButtonEntry {
    const char* key;
    const char16_t* caption;
    const char* image;
    CommandStyle style;
};

const std::vector<ToolButtonEntry>& standardButtons()
{
    // Check, ReturnList and CheckList reuse the Find, ApplyList and FindList images, so each of
    // those pairs of buttons shows the same colour.
    static const std::vector<ToolButtonEntry> buttons = {
        {"Split1", u"", "", CommandStyle::Separator},
        {"Apply", u"委托申请", "Apply", CommandStyle::Normal},
        {"Split2", u"", "", CommandStyle::Separator},
        {"Find", u"书刊划到", "Find", CommandStyle::Normal},
        {"ApplyList", u"申请清单", "ApplyList", CommandStyle::Normal},
        {"FindList", u"划到清单", "FindList", CommandStyle::Normal},
        {"Connect", u"书刊接收", "Connect", CommandStyle::Normal},
        {"Split3", u"", "", CommandStyle::Separator},
        {"Check", u"书刊验收", "Find", CommandStyle::Normal},
        {"ReturnList", u"回库清单", "ApplyList", CommandStyle::Normal},
        {"CheckList", u"验收清单", "FindList", CommandStyle::Normal},
        {"Split4", u"", "", CommandStyle::Separator},
    };
    return buttons;
}

// One plain colour per image, so that a button's picture tells which image it is.
ui::ImageList mainImages(int size = 16)
{
    static const std::vector<std::pair<const char*, Qt::GlobalColor>> colours = {
        {"FindList", Qt::red}, {"Find", Qt::green}, {"ApplyList", Qt::blue},
        {"Apply", Qt::cyan},   {"Connect", Qt::magenta}, {"lt", Qt::yellow},
    };
    // Each call builds a new list, returned by value, at the given square size. The height test
    // passes 48 to get larger pictures.
    ui::ImageList images(QSize(size, size));
    for (const auto& [key, colour] : colours) {
        QPixmap pixmap(size, size);
        pixmap.fill(colour);
        images.Add(QString::fromLatin1(key), QIcon(pixmap));
    }
    return images;
}

QColor colourOf(const QIcon& icon)
{
    // Reads the centre pixel of a 16x16 rendering; with solid fills, that pixel is the image's
    // colour.
    return icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
}

void addEntry(CommandBar& control, const MenuEntry& e)
{
    // The empty second argument is the image key, so menu entries read back an empty Image().
    control.AddItem(QString::fromLatin1(e.key), {}, text(e.caption), e.style,
                    e.tipIsCaption ? text(e.caption) : QString(), e.keyCode, e.shift);
}

// The main window's build of its menus and toolbar.
void buildMainMenu(CommandBar& menus, CommandBar& toolbar)
{
    // With the switch off, the many AddItem, AddBar and Append calls are held back and shown by
    // the single rebuild when it is switched on at the end.
    menus.SetUpdateSwitch(false);
    for (const Menu& menu : mainMenus()) {
        menus.AddItem(QString::fromLatin1(menu.key), {}, text(menu.caption));
        for (const MenuEntry& e : menu.entries)
            addEntry(menus, e);
        // The feedback and upgrade items are created right after the tool menu's entries, but no
        // bar ever receives them.
        if (std::string(menu.key) == "mnuTool")
            for (const MenuEntry& e : unplacedToolItems())
                addEntry(menus, e);
    }
    // The entries are created unchecked and then ticked here, which the menu test expects to see
    // on the actions.
    menus.Item(QStringLiteral("mnuWindowToolbar")).SetChecked(true);
    menus.Item(QStringLiteral("mnuWindowStatusBar")).SetChecked(true);
    // MenuMain holds the eight title items in table order. Each title then gets a bar with its own
    // key as its popup.
    CommandBand& menuMain = menus.AddBar(QStringLiteral("MenuMain"), text(u"菜单栏"));
    for (const Menu& menu : mainMenus())
        menuMain.Append(menus.Item(QString::fromLatin1(menu.key)));
    for (const Menu& menu : mainMenus()) {
        CommandBand& bar = menus.AddBar(QString::fromLatin1(menu.key), {});
        for (const MenuEntry& e : menu.entries)
            bar.Append(menus.Item(QString::fromLatin1(e.key)));
        menus.Item(QString::fromLatin1(menu.key)).SetPopupBar(&bar);
    }
    // The menus get image lists too, although no menu entry names an image.
    menus.SetImageList(mainImages());
    menus.SetHotImageList(mainImages());
    // The menus control displays MenuMain as its menu bar; the toolbar control below displays
    // Standard as a toolbar.
    menus.SetMenuBar(menuMain);
    menus.SetUpdateSwitch(true);

    toolbar.SetUpdateSwitch(false);
    for (const ToolButtonEntry& b : standardButtons())
        toolbar.AddItem(QString::fromLatin1(b.key), QString::fromLatin1(b.image), text(b.caption), b.style,
                        text(b.caption));
    // Standard gets the buttons in table order, separators included, so the toolbar's action order
    // matches standardButtons().
    CommandBand& standard = toolbar.AddBar(QStringLiteral("Standard"), text(u"工具栏"));
    for (const ToolButtonEntry& b : standardButtons())
        standard.Append(toolbar.Item(QString::fromLatin1(b.key)));
    toolbar.SetImageList(mainImages());
    toolbar.SetHotImageList(mainImages());
    toolbar.SetToolBar(standard);
    toolbar.SetUpdateSwitch(true);
}

// The keys of the clicks a control reported, with each item's checked flag as
// the click arrived.
struct ClickLog {
    explicit ClickLog(CommandBar& control)
    {
        // context is a member, so the connection ends when the log is destroyed. A log made inside
        // a loop step therefore stops recording when that step ends. Checked() is read during the
        // emission, so it records the state the receiver sees.
        QObject::connect(&control, &CommandBar::ButtonClick, &context, [this](CommandItem* item) {
            keys.push_back(str(item->Key()));
            checkedOnArrival.push_back(item->Checked());
        });
    }
    QObject context;
    std::vector<std::string> keys;
    std::vector<bool> checkedOnArrival;
};

std::vector<std::string> keysOf(const std::vector<CommandItem*>& items)
{
    std::vector<std::string> keys;
    for (const CommandItem* item : items)
        keys.push_back(str(item->Key()));
    return keys;
}

std::vector<std::string> keysOf(CommandBar& control, const QList<QAction*>& actions)
{
    std::vector<std::string> keys;
    for (const QAction* action : actions) {
        // An action that no pooled item owns shows as "?", so a foreign action fails the
        // comparison instead of being skipped.
        std::string key = "?";
        for (const CommandItem* item : control.Items())
            if (item->Action() == action)
                key = str(item->Key());
        keys.push_back(key);
    }
    return keys;
}

QToolButton* buttonOf(CommandBar& control, const char* key)
{
    // widgetForAction returns the toolbar's widget for the item's action; qobject_cast yields null
    // if that widget is not a tool button.
    return qobject_cast<QToolButton*>(
        control.ToolBarWidget()->widgetForAction(control.Item(QString::fromLatin1(key)).Action()));
}

// A window holding the menu control above the toolbar control, as the main
// window's band holds them.
struct MainBand {
    MainBand()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        menus = new CommandBar(&window);
        toolbar = new CommandBar(&window);
        layout->addWidget(menus);
        layout->addWidget(toolbar);
        // The stretch keeps both bars at the top at their own heights when the window is taller.
        layout->addStretch();
        buildMainMenu(*menus, *toolbar);
    }

    bool showActive()
    {
        window.resize(900, 300);
        window.show();
        window.activateWindow();
        // Shortcuts and real menu clicks need an active window. The returned flag lets a test stop
        // early when the window never becomes active.
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    CommandBar* menus = nullptr;
    CommandBar* toolbar = nullptr;
};

TEST(CommandBarMainMenu, menu_bar_reads_the_eight_menus_left_to_right_each_opening_its_own_bar)
{
    MainBand band;
    const std::vector<std::string> expected = {str(text(u"委托借阅(&C)")), str(text(u"统计查询(&S)")),
                                               str(text(u"参数代码(&P)")), str(text(u"工具(&T)")),
                                               str(text(u"窗口(&W)")),     str(text(u"帮助(&H)")),
                                               str(text(u"澜汐在线(&I)")), str(text(u"模块切换(&J)"))};
    std::vector<std::string> shown;
    for (const QAction* action : band.menus->MenuBarWidget()->actions())
        shown.push_back(str(action->text()));
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(band.menus->ShowsMenuBar());
    // The menus control shows its menu bar only; its toolbar widget stays hidden inside the
    // window.
    EXPECT_FALSE(band.menus->ToolBarWidget()->isVisibleTo(&band.window));

    for (const Menu& menu : mainMenus()) {
        const QString key = QString::fromLatin1(menu.key);
        QAction* title = band.menus->Item(key).Action();
        ASSERT_NE(title->menu(), nullptr) << menu.key;
        // Each title's action carries the very QMenu that the control built for the bar of the
        // same key.
        EXPECT_EQ(title->menu(), band.menus->MenuOf(band.menus->Bar(key))) << menu.key;
    }
}

TEST(CommandBarMainMenu, every_menu_shows_its_items_in_order_with_captions_styles_tips_and_shortcuts)
{
    MainBand band;
    CommandBar& menus = *band.menus;
    for (const Menu& menu : mainMenus()) {
        QMenu* shown = menus.MenuOf(menus.Bar(QString::fromLatin1(menu.key)));
        ASSERT_NE(shown, nullptr) << menu.key;
        const QList<QAction*> actions = shown->actions();
        // The menu has exactly the table's entries, so the unplaced tool items cannot appear in
        // it.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(menu.entries.size())) << menu.key;
        for (std::size_t i = 0; i < menu.entries.size(); ++i) {
            const MenuEntry& e = menu.entries[i];
            const CommandItem& item = menus.Item(QString::fromLatin1(e.key));
            QAction* action = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(action, item.Action()) << e.key;
            EXPECT_EQ(action->isSeparator(), e.style == CommandStyle::Separator) << e.key;
            EXPECT_EQ(action->isCheckable(), e.style == CommandStyle::Check) << e.key;
            EXPECT_EQ(action->isChecked(), e.checked) << e.key;
            // No entry in these tables opens a sub-menu, so every entry's action has no menu.
            EXPECT_EQ(action->menu(), nullptr) << e.key;
            // An empty shortcut string builds an empty QKeySequence, which matches the entries
            // added with keyCode 0.
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut))) << e.key;
            EXPECT_EQ(item.Image(), QString()) << e.key;
            if (e.style != CommandStyle::Separator) {
                EXPECT_EQ(str(action->text()), str(text(e.caption))) << e.key;
                EXPECT_EQ(str(item.ToolTipText()), e.tipIsCaption ? str(text(e.caption)) : "") << e.key;
            }
        }
    }
}

TEST(CommandBarMainMenu, feedback_and_upgrade_items_exist_in_the_pool_but_stand_on_no_menu)
{
    MainBand band;
    CommandBar& menus = *band.menus;
    for (const MenuEntry& e : unplacedToolItems()) {
        const QString key = QString::fromLatin1(e.key);
        ASSERT_TRUE(menus.HasItem(key)) << e.key;
        // The items must stand on no bar at all, the menu bar and every popup included.
        for (const CommandBand* bar : menus.Bars())
            EXPECT_FALSE(bar->Contains(menus.Item(key))) << e.key << " on " << str(bar->Key());
    }
    // Created right after the news item, before the window menu.
    const std::vector<std::string> pool = keysOf(menus.Items());
    const auto news = std::find(pool.begin(), pool.end(), "mnuToolNews");
    ASSERT_NE(news, pool.end());
    // The four keys after the news item are the three unplaced items, then the window menu's
    // title. That title is created first in its own loop step.
    EXPECT_EQ(std::vector<std::string>(news + 1, news + 5),
              (std::vector<std::string>{"mnuToolFeedback", "mnuToolSeparator3", "mnuToolUpgrade", "mnuWindow"}));
}

TEST(CommandBarMainMenu, toolbar_shows_the_desk_buttons_by_page_name_with_their_pictures)
{
    MainBand band;
    CommandBar& toolbar = *band.toolbar;
    // The toolbar control shows a toolbar, not a menu bar, titled with the bar's caption.
    EXPECT_FALSE(toolbar.ShowsMenuBar());
    EXPECT_EQ(str(toolbar.ToolBarWidget()->windowTitle()), str(text(u"工具栏")));
    std::vector<std::string> expectedKeys;
    for (const ToolButtonEntry& b : standardButtons())
        expectedKeys.push_back(b.key);
    EXPECT_EQ(keysOf(toolbar, toolbar.ToolBarWidget()->actions()), expectedKeys);

    const ui::ImageList images = mainImages();
    for (const ToolButtonEntry& b : standardButtons()) {
        QAction* action = toolbar.Item(QString::fromLatin1(b.key)).Action();
        EXPECT_EQ(action->isSeparator(), b.style == CommandStyle::Separator) << b.key;
        if (b.style == CommandStyle::Separator)
            continue;
        QToolButton* button = buttonOf(toolbar, b.key);
        ASSERT_NE(button, nullptr) << b.key;
        EXPECT_EQ(str(button->text()), str(text(b.caption))) << b.key;
        EXPECT_EQ(str(action->toolTip()), str(text(b.caption))) << b.key;
        // The toolbar items are added without a key code, so none has a shortcut.
        EXPECT_TRUE(action->shortcut().isEmpty()) << b.key;
        // Comparing centre colours ties each button's icon to the image its table row names.
        EXPECT_EQ(colourOf(button->icon()), colourOf(images.Image(QString::fromLatin1(b.image)))) << b.key;
    }
    // No buttons for the desk's lending and taking-back modes.
    EXPECT_FALSE(toolbar.HasItem(QStringLiteral("Lend")));
    EXPECT_FALSE(toolbar.HasItem(QStringLiteral("Return")));
}

TEST(CommandBarClicks, every_shown_item_reports_its_own_key_and_check_items_flip_before_the_click_arrives)
{
    MainBand band;
    // Gathers every non-separator item of both controls, paired with the control that owns it.
    std::vector<std::pair<CommandBar*, std::string>> clickable;
    for (const Menu& menu : mainMenus())
        for (const MenuEntry& e : menu.entries)
            if (e.style != CommandStyle::Separator)
                clickable.emplace_back(band.menus, e.key);
    for (const ToolButtonEntry& b : standardButtons())
        if (b.style != CommandStyle::Separator)
            clickable.emplace_back(band.toolbar, b.key);

    for (const auto& [control, key] : clickable) {
        // A fresh log for each item: the previous one was destroyed with the last step, so each
        // log records only this item's clicks.
        ClickLog log(*control);
        CommandItem& item = control->Item(QString::fromStdString(key));
        const bool before = item.Checked();
        const bool flips = item.Style() == CommandStyle::Check;
        item.Click();
        ASSERT_EQ(log.keys, std::vector<std::string>{key});
        EXPECT_EQ(log.checkedOnArrival[0], flips ? !before : before) << key;
        // The shared action's trigger is the same click.
        item.Action()->trigger();
        ASSERT_EQ(log.keys.size(), 2u) << key;
        EXPECT_EQ(log.keys[1], key);
        EXPECT_EQ(log.checkedOnArrival[1], before) << key;
    }
}

TEST(CommandBarClicks, separators_disabled_and_hidden_items_report_no_click)
{
    struct Case {
        const char* name;
        const char* key;
        std::function<void(CommandItem&)> prepare;
    };
    // Each case builds its own band below, so a disabled or hidden item does not carry into the
    // next case.
    const std::vector<Case> cases = {
        {"separator", "mnuBar11", [](CommandItem&) {}},
        {"disabled", "mnuConsignFind", [](CommandItem& item) { item.SetEnabled(false); }},
        {"hidden", "mnuConsignFind", [](CommandItem& item) { item.SetVisible(false); }},
        {"disabled check item", "mnuWindowToolbar", [](CommandItem& item) { item.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        MainBand band;
        ClickLog log(*band.menus);
        CommandItem& item = band.menus->Item(QString::fromLatin1(c.key));
        c.prepare(item);
        const bool before = item.Checked();
        // The test expects Click on a separator, a disabled item or a hidden item to emit nothing.
        // A check item's state must stay as it was.
        item.Click();
        EXPECT_TRUE(log.keys.empty()) << c.name;
        EXPECT_EQ(item.Checked(), before) << c.name;
    }
}

TEST(CommandBarClicks, the_real_toolbar_button_and_menu_entry_report_their_keys)
{
    MainBand band;
    ASSERT_TRUE(band.showActive());

    ClickLog toolbarLog(*band.toolbar);
    QToolButton* find = buttonOf(*band.toolbar, "Find");
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(toolbarLog.keys, std::vector<std::string>{"Find"});

    // Open the window menu from the menu bar, then click its toolbar entry.
    ClickLog menuLog(*band.menus);
    QMenuBar* menuBar = band.menus->MenuBarWidget();
    QAction* windowMenu = band.menus->Item(QStringLiteral("mnuWindow")).Action();
    // Clicking the title in the menu bar opens its popup, which is the QMenu attached to the
    // title's action.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(windowMenu).center());
    QMenu* menu = windowMenu->menu();
    ASSERT_TRUE(menu->isVisible());
    QAction* toolbarEntry = band.menus->Item(QStringLiteral("mnuWindowToolbar")).Action();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(toolbarEntry).center());
    EXPECT_EQ(menuLog.keys, std::vector<std::string>{"mnuWindowToolbar"});
    ASSERT_EQ(menuLog.checkedOnArrival.size(), 1u);
    // mnuWindowToolbar starts checked, so the real click reports it already unchecked.
    EXPECT_FALSE(menuLog.checkedOnArrival[0]);
    // The popup closes once its entry has been triggered.
    EXPECT_FALSE(menu->isVisible());
}

TEST(CommandBarClicks, shortcuts_run_their_items_as_a_click_would)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(CommandBar&)> prepare;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"F1", Qt::Key_F1, Qt::NoModifier, [](CommandBar&) {}, {"mnuConsignApply"}},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, [](CommandBar&) {}, {"mnuFindText"}},
        {"F without Ctrl", Qt::Key_F, Qt::NoModifier, [](CommandBar&) {}, {}},
        {"disabled item", Qt::Key_F1, Qt::NoModifier,
         [](CommandBar& menus) { menus.Item(QStringLiteral("mnuConsignApply")).SetEnabled(false); }, {}},
        // A desk keeps an item on no bar only for its key and its shortcut.
        {"item on no bar", Qt::Key_F2, Qt::NoModifier,
         [](CommandBar& menus) {
             // Added after the build and put on no bar. The case expects key code 113 to answer to
             // F2 and still report a click.
             menus.AddItem(QStringLiteral("Lend"), {}, QStringLiteral("Lend"), CommandStyle::Check, {}, 113, 0);
         },
         {"Lend"}},
    };
    // Each case gets a new band, so a disabled or extra item stays within its case.
    for (const Case& c : cases) {
        MainBand band;
        c.prepare(*band.menus);
        ASSERT_TRUE(band.showActive()) << c.name;
        ClickLog log(*band.menus);
        // The key goes to the window as a whole, so only the items' shortcuts can pick it up.
        QTest::keyClick(&band.window, c.key, c.modifiers);
        EXPECT_EQ(log.keys, c.expected) << c.name;
    }
}

TEST(CommandBarShortcuts, key_codes_and_shift_masks_map_to_key_sequences)
{
    struct Case {
        int keyCode;
        int shift;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {0, 0, ""},
        {112, 0, "F1"},
        {123, 0, "F12"},
        {70, CommandItem::CtrlMask, "Ctrl+F"},
        {65, CommandItem::ShiftMask | CommandItem::AltMask, "Shift+Alt+A"},
        {48, CommandItem::CtrlMask, "Ctrl+0"},
        {13, 0, "Return"},
        {46, CommandItem::CtrlMask, "Ctrl+Del"},
        {27, 0, "Esc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ShortcutSequence(c.keyCode, c.shift), QKeySequence(QString::fromLatin1(c.expected)))
            << c.keyCode << "/" << c.shift;
    // Key code 97 maps to 1 with the keypad modifier, so it is compared with an explicit
    // combination.
    EXPECT_EQ(ui::ShortcutSequence(97, 0), QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_1)));
}

// A small control with one bar "Bar" holding A, B, C, shown as a toolbar.
struct SmallBar {
    SmallBar()
    {
        // X is pooled but not put on the bar, so the insertion tests can place it.
        for (const char* key : {"A", "B", "C", "X"})
            control.AddItem(QString::fromLatin1(key), {}, QString::fromLatin1(key));
        CommandBand& bar = control.AddBar(QStringLiteral("Bar"), {});
        for (const char* key : {"A", "B", "C"})
            bar.Append(item(key));
        control.SetToolBar(bar);
    }
    CommandItem& item(const char* key) { return control.Item(QString::fromLatin1(key)); }
    CommandBand& bar() { return control.Bar(QStringLiteral("Bar")); }

    CommandBar control;
};

TEST(CommandBarBars, items_are_inserted_before_or_after_a_given_item)
{
    struct Case {
        const char* name;
        std::function<void(SmallBar&)> insert;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"append", [](SmallBar& s) { s.bar().Append(s.item("X")); }, {"A", "B", "C", "X"}},
        {"before the first", [](SmallBar& s) { s.bar().InsertBefore(s.item("X"), s.item("A")); }, {"X", "A", "B", "C"}},
        {"before the last", [](SmallBar& s) { s.bar().InsertBefore(s.item("X"), s.item("C")); }, {"A", "B", "X", "C"}},
        {"after the first", [](SmallBar& s) { s.bar().InsertAfter(s.item("X"), s.item("A")); }, {"A", "X", "B", "C"}},
        {"after the last", [](SmallBar& s) { s.bar().InsertAfter(s.item("X"), s.item("C")); }, {"A", "B", "C", "X"}},
    };
    for (const Case& c : cases) {
        SmallBar s;
        c.insert(s);
        EXPECT_EQ(keysOf(s.bar().Controls()), c.expected) << c.name;
        // The shown toolbar must follow the bar's new order after each insertion, not only the
        // bar's own list.
        EXPECT_EQ(keysOf(s.control, s.control.ToolBarWidget()->actions()), c.expected) << c.name;
    }
}

TEST(CommandBarBars, an_add_in_item_inserted_into_a_shown_menu_stands_after_its_anchor)
{
    MainBand band;
    CommandBar& menus = *band.menus;
    // The insertion is made with the switch off and appears once it is switched back on.
    menus.SetUpdateSwitch(false);
    CommandItem& added = menus.AddItem(QStringLiteral("AddinTool"), {}, QStringLiteral("Add-in tool"));
    menus.Bar(QStringLiteral("mnuTool")).InsertAfter(added, menus.Item(QStringLiteral("mnuToolAddins")));
    menus.SetUpdateSwitch(true);
    // The unplaced tool items stay out, and AddinTool lands straight after its anchor
    // mnuToolAddins.
    EXPECT_EQ(keysOf(menus, menus.MenuOf(menus.Bar(QStringLiteral("mnuTool")))->actions()),
              (std::vector<std::string>{"mnuFindText", "mnuToolSeparator1", "mnuToolTheme", "mnuToolAddins",
                                        "AddinTool", "mnuToolSeparator2", "mnuToolNews"}));
    ClickLog log(menus);
    added.Click();
    EXPECT_EQ(log.keys, std::vector<std::string>{"AddinTool"});
}

TEST(CommandBarBars, an_item_that_opens_a_sub_menu_shows_its_bar_inside_the_menu)
{
    MainBand band;
    CommandBar& menus = *band.menus;
    CommandItem& opener = menus.AddItem(QStringLiteral("AddinMenu"), {}, QStringLiteral("Add-ins"));
    menus.Bar(QStringLiteral("mnuTool")).Append(opener);
    // SetSubMenu gives the action an empty QMenu before any bar is attached.
    opener.SetSubMenu(true);
    ASSERT_NE(opener.Action()->menu(), nullptr);
    EXPECT_TRUE(opener.Action()->menu()->actions().isEmpty());

    CommandBand& sub = menus.AddBar(QStringLiteral("AddinMenu"), {});
    // Once the bar is attached, the action's menu is the bar's own, and items appended to the bar
    // afterwards appear in it.
    opener.SetPopupBar(&sub);
    sub.Append(menus.AddItem(QStringLiteral("AddinRun"), {}, QStringLiteral("Run")));
    ASSERT_EQ(opener.Action()->menu(), menus.MenuOf(sub));
    EXPECT_EQ(keysOf(menus, opener.Action()->menu()->actions()), std::vector<std::string>{"AddinRun"});
}

TEST(CommandBarErrors, bad_keys_and_bad_placements_raise_the_run_time_error_and_change_nothing)
{
    struct Case {
        const char* name;
        std::function<void(SmallBar&)> call;
        int expected;
    };
    // Item keys are case-sensitive, so "a" does not find "A".
    const std::vector<Case> cases = {
        {"unknown item", [](SmallBar& s) { s.control.Item(QStringLiteral("Z")); }, ui::controlErr::ElementNotFound},
        {"item key in another case", [](SmallBar& s) { s.control.Item(QStringLiteral("a")); },
         ui::controlErr::ElementNotFound},
        {"unknown bar", [](SmallBar& s) { s.control.Bar(QStringLiteral("Menu")); }, ui::controlErr::ElementNotFound},
        {"item key taken", [](SmallBar& s) { s.control.AddItem(QStringLiteral("A"), {}, {}); },
         ui::controlErr::KeyNotUnique},
        {"empty item key", [](SmallBar& s) { s.control.AddItem({}, {}, {}); }, ui::controlErr::InvalidKey},
        {"bar key taken", [](SmallBar& s) { s.control.AddBar(QStringLiteral("Bar"), {}); },
         ui::controlErr::KeyNotUnique},
        {"item twice on a bar", [](SmallBar& s) { s.bar().Append(s.item("A")); }, ui::controlErr::KeyNotUnique},
        {"anchor not on the bar", [](SmallBar& s) { s.bar().InsertAfter(s.item("X"), s.item("X")); },
         ui::controlErr::ElementNotFound},
        {"unknown shortcut key", [](SmallBar& s) { s.control.AddItem(QStringLiteral("Y"), {}, {}, {}, {}, 255, 0); },
         5},
        {"unknown shift mask", [](SmallBar& s) { s.item("A").SetShortcut(70, 8); }, 5},
        {"item of another control",
         [](SmallBar& s) {
             // other is destroyed at the end of the lambda, after the Append has been refused.
             CommandBar other;
             s.bar().Append(other.AddItem(QStringLiteral("Y"), {}, {}));
         },
         5},
        {"popup bar of another control",
         [](SmallBar& s) {
             CommandBar other;
             s.item("A").SetPopupBar(&other.AddBar(QStringLiteral("Y"), {}));
         },
         5},
        {"control of a plain item", [](SmallBar& s) { s.item("A").SetControl(nullptr); }, 5},
    };
    for (const Case& c : cases) {
        SmallBar s;
        // The result is compared as std::optional<int>, matching RaisedErrorNumber's return type.
        EXPECT_EQ(RaisedErrorNumber([&] { c.call(s); }), std::optional<int>(c.expected)) << c.name;
        // After every case, the pool, the bar and A's empty shortcut must be as SmallBar built
        // them.
        EXPECT_EQ(keysOf(s.control.Items()), (std::vector<std::string>{"A", "B", "C", "X"})) << c.name;
        EXPECT_EQ(keysOf(s.bar().Controls()), (std::vector<std::string>{"A", "B", "C"})) << c.name;
        EXPECT_EQ(s.item("A").Shortcut(), QKeySequence()) << c.name;
    }
}

// A toolbar whose "More" button opens a menu holding the toolbar's own "Mark".
struct SharedItem {
    // Mark stands on Standard and, second, on MoreMenu, so one action backs both the toolbar
    // button and the menu entry.
    SharedItem()
    {
        control.AddItem(QStringLiteral("Mark"), {}, QStringLiteral("Mark"), CommandStyle::Check);
        control.AddItem(QStringLiteral("More"), {}, QStringLiteral("More"));
        control.AddItem(QStringLiteral("Other"), {}, QStringLiteral("Other"));
        CommandBand& standard = control.AddBar(QStringLiteral("Standard"), {});
        standard.Append(control.Item(QStringLiteral("Mark")));
        standard.Append(control.Item(QStringLiteral("More")));
        CommandBand& more = control.AddBar(QStringLiteral("MoreMenu"), {});
        more.Append(control.Item(QStringLiteral("Other")));
        more.Append(control.Item(QStringLiteral("Mark")));
        control.Item(QStringLiteral("More")).SetPopupBar(&more);
        control.SetToolBar(standard);
    }
    CommandItem& mark() { return control.Item(QStringLiteral("Mark")); }
    QToolButton* button() { return buttonOf(control, "Mark"); }
    QAction* menuEntry()
    {
        const QList<QAction*> actions = control.MenuOf(control.Bar(QStringLiteral("MoreMenu")))->actions();
        // Mark is MoreMenu's second action. If the menu holds any other number of actions, this
        // returns null.
        return actions.size() == 2 ? actions[1] : nullptr;
    }

    CommandBar control;
};

TEST(CommandBarBars, an_item_on_the_toolbar_and_in_a_menu_shows_the_same_state_in_both)
{
    struct Case {
        const char* name;
        std::function<void(SharedItem&)> change;
        std::function<bool(QToolButton*)> buttonShows;
        std::function<bool(QAction*)> menuShows;
    };
    const std::vector<Case> cases = {
        {"caption", [](SharedItem& s) { s.mark().SetCaption(QStringLiteral("Marked")); },
         [](QToolButton* b) { return b->text() == QStringLiteral("Marked"); },
         [](QAction* a) { return a->text() == QStringLiteral("Marked"); }},
        {"checked", [](SharedItem& s) { s.mark().SetChecked(true); }, [](QToolButton* b) { return b->isChecked(); },
         [](QAction* a) { return a->isChecked(); }},
        {"disabled", [](SharedItem& s) { s.mark().SetEnabled(false); },
         [](QToolButton* b) { return !b->isEnabled(); }, [](QAction* a) { return !a->isEnabled(); }},
        {"clicked in the menu", [](SharedItem& s) { s.menuEntry()->trigger(); },
         [](QToolButton* b) { return b->isChecked(); }, [](QAction* a) { return a->isChecked(); }},
        {"clicked on the toolbar", [](SharedItem& s) { QTest::mouseClick(s.button(), Qt::LeftButton); },
         [](QToolButton* b) { return b->isChecked(); }, [](QAction* a) { return a->isChecked(); }},
    };
    for (const Case& c : cases) {
        SharedItem s;
        // The control is shown so that its toolbar buttons exist and the real click reaches the
        // Mark button.
        s.control.show();
        ASSERT_NE(s.button(), nullptr) << c.name;
        // The menu entry is the item's own action, so state set once shows on both the button and
        // the entry.
        ASSERT_EQ(s.menuEntry(), s.mark().Action()) << c.name;
        c.change(s);
        EXPECT_TRUE(c.buttonShows(s.button())) << c.name;
        EXPECT_TRUE(c.menuShows(s.menuEntry())) << c.name;
    }
}

TEST(CommandBarUpdateSwitch, changes_made_while_off_are_shown_by_one_rebuild_when_switched_on)
{
    CommandBar control;
    QSignalSpy rebuilt(&control, &CommandBar::Rebuilt);
    control.SetUpdateSwitch(false);
    CommandBand& main = control.AddBar(QStringLiteral("Main"), {});
    for (const char* key : {"mnuA", "mnuB", "mnuC"}) {
        CommandItem& menu = control.AddItem(QString::fromLatin1(key), {}, QString::fromLatin1(key));
        main.Append(menu);
        CommandBand& bar = control.AddBar(QString::fromLatin1(key), {});
        bar.Append(control.AddItem(QString::fromLatin1(key) + QStringLiteral("Run"), {}, QStringLiteral("Run")));
        menu.SetPopupBar(&bar);
    }
    control.SetMenuBar(main);
    EXPECT_EQ(rebuilt.count(), 0);
    // While the switch is off, SetMenuBar has neither rebuilt nor filled the menu bar.
    EXPECT_TRUE(control.MenuBarWidget()->actions().isEmpty());

    control.SetUpdateSwitch(true);
    // Switching on performs one rebuild that shows the bars, titles and popups made while it was
    // off.
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(keysOf(control, control.MenuBarWidget()->actions()), (std::vector<std::string>{"mnuA", "mnuB", "mnuC"}));
    EXPECT_EQ(keysOf(control, control.MenuOf(control.Bar(QStringLiteral("mnuB")))->actions()),
              std::vector<std::string>{"mnuBRun"});

    // Nothing changed: switching on again builds nothing.
    control.SetUpdateSwitch(false);
    control.SetUpdateSwitch(true);
    // Nothing changed while it was off, so switching on again leaves the count at 1.
    EXPECT_EQ(rebuilt.count(), 1);

    // While on, a change is shown at once.
    main.InsertBefore(control.AddItem(QStringLiteral("mnuZ"), {}, QStringLiteral("Z")), control.Item(QStringLiteral("mnuA")));
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_EQ(keysOf(control, control.MenuBarWidget()->actions()),
              (std::vector<std::string>{"mnuZ", "mnuA", "mnuB", "mnuC"}));
}

TEST(CommandBarHeight, height_changed_is_reported_exactly_when_the_band_height_changes)
{
    struct Case {
        const char* name;
        std::function<void(SmallBar&)> prepare;
        std::function<void(SmallBar&)> change;
        bool changes;
    };
    // Gives A a picture so that image size and the text-under-icon style affect the row height.
    const auto pictured = [](SmallBar& s) {
        s.item("A").SetImage(QStringLiteral("Find"));
        s.control.SetImageList(mainImages());
    };
    const auto nothing = [](SmallBar&) {};
    // Pictures made larger, the caption moved under the picture and a larger font each raise the
    // height. A longer caption, an extra item and hiding the control do not change it.
    const std::vector<Case> cases = {
        {"larger pictures", pictured, [](SmallBar& s) { s.control.SetImageList(mainImages(48)); }, true},
        {"caption under the picture", pictured,
         [](SmallBar& s) { s.control.SetToolButtonStyle(Qt::ToolButtonTextUnderIcon); }, true},
        {"larger font", nothing,
         [](SmallBar& s) {
             QFont font = s.control.font();
             font.setPointSize(font.pointSize() * 3);
             s.control.setFont(font);
         },
         true},
        {"another caption", nothing, [](SmallBar& s) { s.item("A").SetCaption(QStringLiteral("AAAA")); }, false},
        {"an item more", nothing, [](SmallBar& s) { s.bar().Append(s.item("X")); }, false},
        {"hidden control", nothing, [](SmallBar& s) { s.control.hide(); }, false},
    };
    for (const Case& c : cases) {
        SmallBar s;
        c.prepare(s);
        // The control is sized to its hint height before showing, so the first reading is settled
        // and only the change is counted.
        s.control.resize(600, s.control.sizeHint().height());
        s.control.show();
        const int before = s.control.Height();
        // The spy is created after show, so it counts only the change made by the case.
        QSignalSpy changed(&s.control, &CommandBar::HeightChanged);
        c.change(s);
        EXPECT_EQ(changed.count(), c.changes ? 1 : 0) << c.name;
        EXPECT_EQ(s.control.Height() != before, c.changes) << c.name;
    }
}

TEST(CommandBarHeight, displaying_a_bar_on_an_empty_control_reports_its_height)
{
    for (const bool asMenuBar : {true, false}) {
        CommandBar control;
        // A control with nothing displayed reports a height of 0.
        EXPECT_EQ(control.Height(), 0);
        QSignalSpy changed(&control, &CommandBar::HeightChanged);
        CommandBand& bar = control.AddBar(QStringLiteral("Bar"), {});
        bar.Append(control.AddItem(QStringLiteral("A"), {}, QStringLiteral("A")));
        // Adding a bar and an item displays nothing yet, so the height does not change.
        EXPECT_EQ(changed.count(), 0);
        if (asMenuBar)
            control.SetMenuBar(bar);
        else
            control.SetToolBar(bar);
        EXPECT_EQ(changed.count(), 1) << asMenuBar;
        EXPECT_GT(control.Height(), 0) << asMenuBar;
    }
}

TEST(CommandBarControlItems, a_control_item_holds_the_window_widget_at_its_width_across_rebuilds)
{
    CommandBar control;
    // A Control-style item holds a caller's widget in place of a button.
    CommandItem& search = control.AddItem(QStringLiteral("Search"), {}, {}, CommandStyle::Control);
    auto* location = new QWidget;
    search.SetControl(location);
    // 176 is the pixel width that the toolbar slot must keep.
    search.SetWidth(176);
    CommandBand& bar = control.AddBar(QStringLiteral("Standard"), {});
    bar.Append(control.AddItem(QStringLiteral("Split1"), {}, {}, CommandStyle::Separator));
    bar.Append(search);
    control.SetToolBar(bar);
    control.resize(600, control.sizeHint().height());
    control.show();
    // Appending Modify after the control is shown rebuilds the toolbar, and the widget must
    // survive that rebuild.
    bar.Append(control.AddItem(QStringLiteral("Modify"), {}, QStringLiteral("Modify")));
    // The toolbar lays its widgets out on its next layout pass.
    QApplication::processEvents();

    // The slot is the toolbar's widget for the item's action. The widget sits inside it, stays
    // visible and keeps the width of 176.
    QWidget* slot = control.ToolBarWidget()->widgetForAction(search.Action());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(location->parentWidget(), slot);
    EXPECT_TRUE(location->isVisible());
    EXPECT_EQ(slot->width(), 176);
}

}  // namespace
