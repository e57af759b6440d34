/*
 * Fills the main window's two command bars from the static tables below. Each control first gets
 * every item in its pool, by key, and bars then take items from that pool by key: the menu bar
 * "MenuMain" with one item per menu, a popup bar per menu holding its entries, and the toolbar
 * "Standard". The module-switch items come from SuiteModules, kept in m_modules so that Modules()
 * returns the list the menu was built from. Updates are switched off on each control while it is
 * filled, and the band is laid out again at the end, as both bars now have their heights.
 */
#include "shell/frmMain.h"

#include "platform/ui/commandbar.h"
#include "platform/ui/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

using ui::CommandStyle;

// An item of a menu: style normal unless given; the tip is the caption or
// empty; a shortcut as a key code and a shift mask.
struct MenuEntry {
    const char* key;
    const char16_t* caption;
    CommandStyle style = CommandStyle::Normal;
    // False gives the item an empty tip, as separators and the untipped helper do; true repeats
    // the caption as the tip.
    bool tipIsCaption = true;
    // A key code and a mask such as CommandItem::CtrlMask, both handed to AddItem; entries that
    // give no shortcut keep 0 in both.
    int shortcutKey = 0;
    int shortcutShift = 0;
};

struct Menu {
    const char* key;
    const char16_t* caption;
    std::vector<MenuEntry> entries;
};

// Key codes for the shortcuts F1 to F3 and Ctrl+F.
constexpr int kF1 = 112;
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kLetterF = 70;

// Empty caption, no tip; each separator gets a key of its own, as the bars fetch their items from
// the pool by key.
MenuEntry separator(const char* key)
{
    return {key, u"", CommandStyle::Separator, false};
}

MenuEntry untipped(const char* key, const char16_t* caption)
{
    return {key, caption, CommandStyle::Normal, false};
}

// The menus in the order of the menu bar, each with its items in order; the
// module-switch menu is filled from the module list.
const std::vector<Menu>& mainMenus()
{
    // Built on the first call and shared by every later one; BuildMainMenu walks it three times,
    // so all walks see the same order.
    static const std::vector<Menu> menus = {
        {"mnuConsign", u"委托借阅(&C)",
         {{"mnuConsignApply", u"委托申请", CommandStyle::Normal, true, kF1, 0},
          // The desk's two other modes would otherwise be reachable only by
          // keys nothing shows; here the worker sees them with their keys.
          {"mnuConsignLend", u"委托借书", CommandStyle::Normal, true, kF2, 0},
          {"mnuConsignReturn", u"委托还书", CommandStyle::Normal, true, kF3, 0},
          separator("mnuBar11"),
          {"mnuConsignFind", u"书刊划到"},
          {"mnuConsignApplyList", u"申请清单"},
          {"mnuConsignFindList", u"划到清单"},
          {"mnuConsignConnect", u"书刊接收"},
          separator("mnuBar12"),
          {"mnuConsignCheck", u"书刊验收"},
          {"mnuConsignReturnList", u"回库清单"},
          {"mnuConsignCheckList", u"验收清单"},
          separator("mnuBar13"),
          {"mnuConsignApplyManage", u"委托申请管理"},
          {"mnuConsignFindManage", u"委托划到管理"},
          separator("mnuBar14"),
          {"mnuLogin", u"重新登录"},
          {"mnuExit", u"退出系统"}}},
        {"mnuStat", u"统计查询(&S)",
         {{"mnuStatWork", u"工作量统计"},
          separator("mnuBar31"),
          {"mnuStatReader", u"读者信息查询"},
          {"mnuStatBook", u"书刊信息查询"},
          separator("mnuBar32"),
          {"mnuStatLogSearch", u"日志查询"},
          {"mnuStatLogStat", u"日志统计"}}},
        {"mnuOption", u"参数代码(&P)",
         {{"mnuOptionEmailOption", u"邮件选项"}, {"mnuOptionBarReadRule", u"条码读取规则"}, {"mnuOptionOption", u"系统选项"}}},
        {"mnuTool", u"工具(&T)",
         {{"mnuFindText", u"查找表格文本", CommandStyle::Normal, false, kLetterF, ui::CommandItem::CtrlMask},
          separator("mnuToolSeparator1"),
          untipped("mnuToolTheme", u"界面主题(&T)"),
          untipped("mnuToolAddins", u"插件管理(&E)"),
          separator("mnuToolSeparator2"),
          untipped("mnuToolNews", u"消息管理中心(&N)")}},
        {"mnuWindow", u"窗口(&W)",
         {{"mnuWindowToolbar", u"工具栏", CommandStyle::Check},
          {"mnuWindowStatusBar", u"状态栏", CommandStyle::Check},
          separator("mnuBar41"),
          {"mnuWindowTileHorizontal", u"横向平铺"},
          {"mnuWindowTileVertical", u"纵向平铺"},
          {"mnuWindowCascade", u"层叠"},
          {"mnuWindowArrangeIcons", u"排列图标"}}},
        {"mnuHelp", u"帮助(&H)",
         {untipped("mnuLastUpdating", u"最新更新"), separator("mnuHelpSeparator1"), untipped("mnuHelpAbout", u"关于(&A)...")}},
        {"mnuOnline", u"澜汐在线(&I)",
         {{"mnuOnlineEnter", u"澜汐在线"}, {"mnuOnlineWeb", u"澜汐主页"}, {"mnuOnlineCloud", u"澜汐云平台"}}},
        {"mnuJump", u"模块切换(&J)", {}},
    };
    return menus;
}

// Created in the pool after the Tools menu's items but put on no bar: their
// commands exist, the worker cannot reach them.
const std::vector<MenuEntry>& unplacedToolItems()
{
    static const std::vector<MenuEntry> items = {
        untipped("mnuToolFeedback", u"信息反馈(&F)"),
        separator("mnuToolSeparator3"),
        untipped("mnuToolUpgrade", u"在线智能升级(&U)"),
    };
    return items;
}

struct ToolButton {
    const char* key;
    const char16_t* caption;
    const char* image;
};

// The desk's pages; the return-side buttons reuse the allocation side's pictures.
const std::vector<ToolButton>& standardButtons()
{
    // An empty caption marks a separator (see BuildMainMenu); its image name is empty too.
    static const std::vector<ToolButton> buttons = {
        {"Split1", u"", ""},
        {"Apply", u"委托申请", "Apply"},
        {"Split2", u"", ""},
        {"Find", u"书刊划到", "Find"},
        {"ApplyList", u"申请清单", "ApplyList"},
        {"FindList", u"划到清单", "FindList"},
        {"Connect", u"书刊接收", "Connect"},
        {"Split3", u"", ""},
        {"Check", u"书刊验收", "Find"},
        {"ReturnList", u"回库清单", "ApplyList"},
        {"CheckList", u"验收清单", "FindList"},
        {"Split4", u"", ""},
    };
    return buttons;
}

ui::ImageList mainImages()
{
    // 16 by 16 pictures, keyed by the names the toolbar buttons give as their image.
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("FindList"), FindListToolIcon());
    images.Add(QStringLiteral("Find"), FindToolIcon());
    images.Add(QStringLiteral("ApplyList"), ApplyListToolIcon());
    images.Add(QStringLiteral("Apply"), ApplyToolIcon());
    images.Add(QStringLiteral("Connect"), ConnectToolIcon());
    // A closed book: the program's own mark.
    images.Add(QStringLiteral("lt"), ProgramToolIcon());
    return images;
}

void addEntry(ui::CommandBar& control, const MenuEntry& e)
{
    control.AddItem(QString::fromLatin1(e.key), {}, QString::fromUtf16(e.caption), e.style,
                    e.tipIsCaption ? QString::fromUtf16(e.caption) : QString(), e.shortcutKey, e.shortcutShift);
}

}  // namespace

void frmMain::BuildMainMenu()
{
    // Read before the pool is filled: the module items and the Jump menu's bar both take their
    // keys from this list.
    m_modules = SuiteModules();
    ilsMain = mainImages();

    // Kept off until the menu bar is set, then switched back on.
    cmdBar->SetUpdateSwitch(false);
    for (const Menu& menu : mainMenus()) {
        cmdBar->AddItem(QString::fromLatin1(menu.key), {}, QString::fromUtf16(menu.caption));
        for (const MenuEntry& e : menu.entries) {
            addEntry(*cmdBar, e);
            // The two check items start as the toolbar and the status bar start: shown.
            if (e.style == CommandStyle::Check)
                cmdBar->Item(QString::fromLatin1(e.key)).SetChecked(true);
        }
        // The unplaced items join the pool right after the Tools entries; no bar below appends
        // them, as the bars walk only each menu's entries.
        if (qstrcmp(menu.key, "mnuTool") == 0) {
            for (const MenuEntry& e : unplacedToolItems())
                addEntry(*cmdBar, e);
        }
    }
    // Each module is an item keyed by MenuKey, with its name as both caption and tip.
    for (const SuiteModule& module : m_modules)
        cmdBar->AddItem(module.MenuKey(), {}, module.name, CommandStyle::Normal, module.name);

    ui::CommandBand& menuMain = cmdBar->AddBar(QStringLiteral("MenuMain"), QString::fromUtf16(u"菜单栏"));
    // The menu bar holds the menus' own items, in table order.
    for (const Menu& menu : mainMenus())
        menuMain.Append(cmdBar->Item(QString::fromLatin1(menu.key)));
    for (const Menu& menu : mainMenus()) {
        const QString key = QString::fromLatin1(menu.key);
        ui::CommandBand& bar = cmdBar->AddBar(key, {});
        for (const MenuEntry& e : menu.entries)
            bar.Append(cmdBar->Item(QString::fromLatin1(e.key)));
        // mnuJump has no entries in the table; its popup bar is filled with the module items
        // instead.
        if (key == QLatin1String("mnuJump")) {
            for (const SuiteModule& module : m_modules)
                bar.Append(cmdBar->Item(module.MenuKey()));
        }
        cmdBar->Item(key).SetPopupBar(&bar);
    }
    // The same images serve the normal and the hot state on both controls.
    cmdBar->SetImageList(ilsMain);
    cmdBar->SetHotImageList(ilsMain);
    cmdBar->SetMenuBar(menuMain);
    cmdBar->SetUpdateSwitch(true);

    tbToolBar->SetUpdateSwitch(false);
    for (const ToolButton& b : standardButtons()) {
        // Split1 to Split4 have empty captions and become separators; the others show their
        // caption, also as tip.
        const bool split = b.caption[0] == u'\0';
        tbToolBar->AddItem(QString::fromLatin1(b.key), QString::fromLatin1(b.image), QString::fromUtf16(b.caption),
                           split ? CommandStyle::Separator : CommandStyle::Normal, QString::fromUtf16(b.caption));
    }
    ui::CommandBand& standard = tbToolBar->AddBar(QStringLiteral("Standard"), QString::fromUtf16(u"工具栏"));
    for (const ToolButton& b : standardButtons())
        standard.Append(tbToolBar->Item(QString::fromLatin1(b.key)));
    tbToolBar->SetImageList(ilsMain);
    tbToolBar->SetHotImageList(ilsMain);
    tbToolBar->SetToolBar(standard);
    tbToolBar->SetUpdateSwitch(true);

    // tbToolBar was created after cmdBar and so stacks above it among the band's children; this
    // puts the menu control back on top.
    cmdBar->raise();
    // The band's height is now the filled menu bar's plus the toolbar's.
    layoutBand();
}
