#include "shell/frmMain.h"

#include "circrules/frmBarReadRule.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "core/sysparams.h"
#include "core/upgrade.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/forms.h"
#include "platform/ui/ownedwindows.h"
#include "shell/addinhooks.h"
#include "shell/currentreader.h"
#include "shell/frmCircLogo.h"
#include "shell/laterwindows.h"
#include "shell/mainsettings.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A consignment window that opens on one of its pages (pages::Desk). Its
// caption names the command only when the clicked item has none.
struct Desk {
    const char* window;
    const char16_t* caption;
};

constexpr Desk kConsignDesk{"frmConsign", u"委托借阅"};
constexpr Desk kAllocationDesk{"frmFind", u"书刊划到"};
constexpr Desk kReturnDesk{"frmReturnManage", u"书刊验收"};

// The page key is also the key of the main toolbar's button and of the
// window's own toolbar item. The list pages take the focus.
struct ConsignPage {
    const char* menuKey;
    const char* page;
    const char* right;
    const Desk& desk;
    bool focus;
};

const ConsignPage kConsignPages[] = {
    {"mnuConsignApply", "Apply", "4026", kConsignDesk, false},
    // The toolbar has no button for these two; the menu and F2 and F3 reach
    // them.
    {"mnuConsignLend", "Lend", "4027", kConsignDesk, false},
    {"mnuConsignReturn", "Return", "4028", kConsignDesk, false},
    {"mnuConsignFind", "Find", "4029", kAllocationDesk, false},
    {"mnuConsignApplyList", "ApplyList", "4029", kAllocationDesk, true},
    {"mnuConsignFindList", "FindList", "4029", kAllocationDesk, true},
    {"mnuConsignConnect", "Connect", "4029", kAllocationDesk, false},
    {"mnuConsignCheck", "Check", "4030", kReturnDesk, false},
    {"mnuConsignReturnList", "ReturnList", "4030", kReturnDesk, true},
    {"mnuConsignCheckList", "CheckList", "4030", kReturnDesk, true},
};

const ConsignPage* consignPageOf(const QString& key, bool fromToolbar)
{
    for (const ConsignPage& page : kConsignPages) {
        if (key == QLatin1String(fromToolbar ? page.page : page.menuKey))
            return &page;
    }
    return nullptr;
}

// The maker's release-notes page, per user under "Settings" (MakerPage).
constexpr char kUpdatePageKey[] = "UpdatePage";
constexpr char kDefaultUpdatePage[] = "https://www.vorlex.example/update.php";

// What the "not provided" message names: the command as the worker chose it,
// or, for an item without a caption, the window behind it.
QString commandName(const QString& chosen, const QString& window)
{
    return chosen.isEmpty() ? window : chosen;
}

}  // namespace

void frmMain::cmdBar_ButtonClick(ui::CommandItem* item)
{
    if (!item)
        return;
    const QString key = item->Key();
    const auto is = [&key](const char* name) { return key == QLatin1String(name); };
    const QString chosen = CommandCaption(*item);
    const auto named = [&chosen](const char16_t* window) { return commandName(chosen, QString::fromUtf16(window)); };

    if (runConsignPage(key, chosen, false))
        return;
    if (is("mnuConsignApplyManage")) {
        openManager(QStringLiteral("4031"), QStringLiteral("frmApplyManage"), named(u"委托申请管理"));
    } else if (is("mnuConsignFindManage")) {
        openManager(QStringLiteral("4032"), QStringLiteral("frmFindManage"), named(u"委托划到管理"));
    } else if (is("mnuLogin")) {
        ReLogin();
    } else if (is("mnuExit")) {
        // The close path asks first and closes the database only once the
        // worker has confirmed.
        LIB_UnloadForm(this);
    } else if (is("mnuStatWork")) {
        if (QWidget* window = OpenLaterWindow(QStringLiteral("frmStatJob"), named(u"工作量统计"), this)) {
            pages::Of<pages::StatisticsHead>(window).SetStatisticsHead(QStringLiteral("4%"));
            showOwned(window);
        }
    } else if (is("mnuStatReader")) {
        ShowReaderInfo();
    } else if (is("mnuStatBook")) {
        if (QWidget* window = OpenLaterWindow(QStringLiteral("frmBookInfo"), named(u"书刊信息查询"), this)) {
            pages::Of<pages::Initialize>(window).pInitialize();
            showOwned(window);
        }
    } else if (is("mnuStatLogSearch") || is("mnuStatLogStat")) {
        const bool search = is("mnuStatLogSearch");
        if (QWidget* window = OpenLaterWindow(search ? QStringLiteral("frmLogSearch") : QStringLiteral("frmLogStat"),
                                              named(search ? u"日志查询" : u"日志统计"), this)) {
            pages::Of<pages::StatisticsHead>(window).SetStatisticsHead(QStringLiteral("4"));
            showOwned(window);
        }
    } else if (is("mnuOptionEmailOption")) {
        showOwned(OpenLaterWindow(QStringLiteral("frmEmailOption"), named(u"邮件选项"), this));
    } else if (is("mnuOptionBarReadRule")) {
        showBarReadRule();
    } else if (is("mnuOptionOption")) {
        showOwned(OpenLaterWindow(QStringLiteral("frmOption"), named(u"系统选项"), this));
    } else if (is("mnuWindowToolbar")) {
        showToolbar(item->Checked());
    } else if (is("mnuWindowStatusBar")) {
        sbStatusBar->setVisible(item->Checked());
    } else if (is("mnuWindowTileHorizontal")) {
        tileChildren(Qt::Vertical);
    } else if (is("mnuWindowTileVertical")) {
        tileChildren(Qt::Horizontal);
    } else if (is("mnuWindowCascade")) {
        m_mdiArea->cascadeSubWindows();
    } else if (is("mnuWindowArrangeIcons")) {
        arrangeIcons();
    } else if (is("mnuFindText")) {
        showFindText(named(u"查找表格文本"));
    } else if (is("mnuToolTheme") || is("mnuToolAddins") || is("mnuToolNews")) {
        // Each manager reads its list again before it shows (pages::Refresh).
        struct Manager {
            const char* key;
            const char* window;
            const char16_t* caption;
        };
        static const Manager managers[] = {
            {"mnuToolTheme", "frmThemeManager", u"界面主题"},
            {"mnuToolAddins", "frmAddinManager", u"插件管理"},
            {"mnuToolNews", "frmNewsManager", u"消息管理中心"},
        };
        for (const Manager& m : managers) {
            if (!is(m.key))
                continue;
            if (QWidget* window = OpenLaterWindow(QString::fromLatin1(m.window), named(m.caption), this)) {
                pages::Of<pages::Refresh>(window).RefreshManager();
                showOwned(window);
            }
        }
    } else if (is("mnuToolFeedback") || is("mnuToolIIC")) {
        // Kept keys with no command.
    } else if (is("mnuToolUpgrade")) {
        if (AddinHooks().RunLiveUpdate)
            AddinHooks().RunLiveUpdate(QStringLiteral("zi4"), this);
    } else if (is("mnuLastUpdating")) {
        openPage(MakerPage(kUpdatePageKey, kDefaultUpdatePage));
    } else if (is("mnuHelpAbout")) {
        showAbout();
    } else if (is("mnuOnlineEnter")) {
        openOnlineService();
    } else if (is("mnuOnlineWeb")) {
        openPage(MakerHomePage());
    } else if (is("mnuOnlineCloud")) {
        LIB_OpenCloud();
    } else {
        for (const SuiteModule& module : m_modules) {
            if (key == module.MenuKey()) {
                OpenSiblingModule(module);
                return;
            }
        }
        runAddinItem(kMainMenuExtensionPath, kMenuItemKind, key);
    }
}

void frmMain::tbToolbar_ButtonClick(ui::CommandItem* item)
{
    if (!item)
        return;
    if (!runConsignPage(item->Key(), CommandCaption(*item), true))
        runAddinItem(kToolbarExtensionPath, kCommandItemKind, item->Key());
}

bool frmMain::runConsignPage(const QString& key, const QString& command, bool fromToolbar)
{
    const ConsignPage* page = consignPageOf(key, fromToolbar);
    if (!page)
        return false;
    qint16 kind = 0;
    if (LIB_CheckRight(QString::fromLatin1(page->right), kind, true) == 0)
        return true;
    QWidget* window =
        OpenLaterWindow(QString::fromLatin1(page->desk.window), commandName(command, QString::fromUtf16(page->desk.caption)), this);
    if (!window)
        return true;
    // Looked up before the desk shows: a desk without its pages is a fault
    // of the build, reported, and not shown half-working.
    pages::Desk& desk = pages::Of<pages::Desk>(window);
    if (!ShowMdiChild(window))
        return true;
    if (page->focus)
        window->setFocus();
    // As if the worker had clicked the window's own button: it switches to
    // the page (the consignment desk checks the right once more).
    desk.ShowPage(QString::fromLatin1(page->page));
    return true;
}

void frmMain::openManager(const QString& right, const QString& name, const QString& caption)
{
    qint16 kind = 0;
    if (LIB_CheckRight(right, kind, true) == 0)
        return;
    if (QWidget* window = OpenLaterWindow(name, caption, this)) {
        if (ShowMdiChild(window))
            window->setFocus();
    }
}

QWidget* frmMain::showOwned(QWidget* window)
{
    if (!window)
        return nullptr;
    // Owned: it stays above the main window and goes with it.
    if (!window->parentWidget())
        window->setParent(this, window->windowFlags() | Qt::Window);
    ui::BringToFront(*window);
    return window;
}

void frmMain::ShowReaderInfo()
{
    gstrRedrCertId = gstrCurCertId;
    // A failure leaves the barcode empty: another reader's must not stand
    // beside this reader's id.
    if (ReadReaderCardBarcode(gstrRedrCertId, gstrRedrBarcode) < 0)
        LIB_ErrorHandle();
    if (QWidget* window = OpenLaterWindow(QStringLiteral("frmRedrInfo"), QString::fromUtf16(u"读者信息查询"), this)) {
        const QPointer<QWidget> opened(window);
        pages::Of<pages::Initialize>(window).pInitialize();
        // A reader that cannot be read closes the window in its set-up.
        if (opened && ui::IsFormLoaded(opened))
            showOwned(window);
    }
}

void frmMain::ReLogin()
{
    QPointer<frmCircLogo> login = new frmCircLogo(this);
    login->subSetMode(QString::fromUtf16(u"登录"));
    login->m_bReLogin = true;
    login->subShowStatus(QString::fromUtf16(u"用户重新登录"));
    // Only a check passed in this window counts: a window left with its exit
    // link must not find the flag of the last login still set.
    gblnDlgOk = false;
    login->ShowModal();
    if (login && ui::IsFormLoaded(login))
        login->Unload();
    if (gblnDlgOk)
        setWorkerPanel();
}

void frmMain::showToolbar(bool shown)
{
    tbToolBar->setVisible(shown);
    layoutBand();
}

void frmMain::tileChildren(Qt::Orientation orientation)
{
    std::vector<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (child->isVisible() && !child->isMinimized())
            children.push_back(child);
    }
    const QRect area = m_mdiArea->viewport()->rect();
    const int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[static_cast<std::size_t>(i)];
        if (child->isMaximized())
            child->showNormal();
        if (orientation == Qt::Vertical) {
            const int top = area.height() * i / count;
            child->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
        } else {
            const int left = area.width() * i / count;
            child->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
        }
    }
}

void frmMain::arrangeIcons()
{
    // The minimised children in rows along the bottom edge, left to right.
    const QRect area = m_mdiArea->viewport()->rect();
    int left = 0;
    int bottom = area.height();
    for (QMdiSubWindow* child : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!child->isMinimized())
            continue;
        const QSize size = child->size();
        if (left > 0 && left + size.width() > area.width()) {
            left = 0;
            bottom -= size.height();
        }
        child->move(left, bottom - size.height());
        left += size.width();
    }
}

void frmMain::showBarReadRule()
{
    frmBarReadRule* editor = nullptr;
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        if (auto* loaded = qobject_cast<frmBarReadRule*>(form.window.data()))
            editor = loaded;
    }
    if (!editor)
        editor = new frmBarReadRule(this);
    ui::BringToFront(*editor);
}

void frmMain::showAbout()
{
    frmCircLogo* about = nullptr;
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        if (auto* loaded = qobject_cast<frmCircLogo*>(form.window.data()))
            about = loaded;
    }
    if (!about)
        about = new frmCircLogo(this);
    about->subSetMode(QString::fromUtf16(u"关于"));
    ui::BringToFront(*about);
}

void frmMain::showFindText(const QString& command)
{
    QWidget* tool = OpenLaterWindow(QStringLiteral("frmFindText"), command, this);
    if (!tool)
        return;
    pages::FindText& finder = pages::Of<pages::FindText>(tool);
    showOwned(tool);
    // The tool searches the grids of the windows this one holds.
    finder.SetSearchOwner(this);
}

void frmMain::openPage(const QString& address)
{
    ui::OpenUrlOrTell(QUrl(address).toString(QUrl::FullyEncoded));
}

void frmMain::openOnlineService()
{
    QString base = LIB_GetSysPara(2).toText().trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl address(base + QStringLiteral("/manual/login.php"));
    // The page asks for the password itself: an address is kept in the
    // browser's history and the server's logs.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("wkr_id"), QString::fromLatin1(QUrl::toPercentEncoding(gstrWorkerNo)));
    address.setQuery(query);
    ui::OpenUrlOrTell(address.toString(QUrl::FullyEncoded));
}

void frmMain::runAddinItem(const char* path, const char* kind, const QString& key)
{
    // A key no add-in claims does nothing.
    if (gAddins)
        gAddins->RunExtenItemById(QString::fromLatin1(path), QString::fromLatin1(kind), key);
}
