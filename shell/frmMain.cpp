#include "shell/frmMain.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "core/messages.h"
#include "core/sysparams.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/ownedwindows.h"
#include "shell/addinhooks.h"
#include "shell/mainsettings.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kKeepAliveMilliseconds = 60000;
constexpr int kClockMilliseconds = 1000;

// The hidden dialog the consignment desk asks whether a refusal may be
// waived; built with the desk's override rules.
const QString kOverrideDialog = QStringLiteral("frmAdmAuth");

}  // namespace

frmMain::frmMain(QWidget* parent)
    : WindowLifecycle(parent, Qt::WindowFlags(), ui::FormKind::Main), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setCentralWidget(m_mdiArea);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The band is laid out by hand, as its height depends on whether the
    // toolbar is shown.
    pic = new QWidget(this);
    pic->setObjectName(QStringLiteral("pic"));
    pic->setAutoFillBackground(true);
    pic->setBackgroundRole(QPalette::Window);
    pic->installEventFilter(this);
    // A click anywhere in the main window, or its activation, brings its
    // owned windows back in front (raiseOwnedWindows); a window that takes
    // the focus counts as the one used last.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != this && focus && top->windowHandle() == focus)
                ui::MarkUsedLast(*top);
        }
    });
    cmdBar = new ui::CommandBar(pic);
    cmdBar->setObjectName(QStringLiteral("cmdBar"));
    tbToolBar = new ui::CommandBar(pic);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    setMenuWidget(pic);

    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    for (std::size_t i = 0; i < sbPanels.size(); ++i) {
        sbPanels[i] = new QLabel(sbStatusBar);
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
        sbPanels[i]->setContentsMargins(4, 0, 4, 0);
    }
    sbStatusBar->addWidget(sbPanels[0], 1);
    sbStatusBar->addPermanentWidget(sbPanels[1]);
    sbStatusBar->addPermanentWidget(sbPanels[2]);
    setStatusBar(sbStatusBar);

    tmLink = new QTimer(this);
    tmLink->setInterval(kKeepAliveMilliseconds);
    connect(tmLink, &QTimer::timeout, this, &frmMain::tmLink_Timer);
    m_clock = new QTimer(this);
    m_clock->setInterval(kClockMilliseconds);
    On(m_clock, &QTimer::timeout, [this] { updateClock(); });

    m_listener = new ModuleListener(*this);

    On(cmdBar, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { cmdBar_ButtonClick(item); });
    On(tbToolBar, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbToolbar_ButtonClick(item); });
    On(cmdBar, &ui::CommandBar::HeightChanged, [this] { cmdBar_HeightChanged(); });
    On(tbToolBar, &ui::CommandBar::HeightChanged, [this] { layoutBand(); });
}

frmMain::~frmMain() = default;

frmMain* frmMain::Instance()
{
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        if (form.kind == ui::FormKind::Main)
            if (auto* window = qobject_cast<frmMain*>(form.window.data()))
                return window;
    }
    return nullptr;
}

bool frmMain::Load()
{
    bool loaded = true;
    Trap([&] { loaded = loadSteps(); });
    return loaded;
}

bool frmMain::loadSteps()
{
    tmLink->start();
    m_clock->start();
    updateClock();

    readSettings();
    gThemes = NewThemeCollection();
    gAddins = NewAddinCollection();
    BuildMainMenu();
    loadAddins();
    loadTheme();
    setWorkerPanel();
    loadOverrideDialog();

    if (LoadLocationProperty() < 0) {
        LIB_ErrorHandle();
        // Without the campus the desks cannot work: the window goes without
        // asking the worker whether to leave a half-loaded program.
        m_loadFailed = true;
        LIB_UnloadForm(this);
        return false;
    }

    readDisplaySettings();
    // The module switch of every module finds this window by this title.
    setWindowTitle(ModuleWindowTitle(App::Title()));
    m_listener->Listen(windowTitle());
    LIB_WriteLogDetail(QStringLiteral("60042"), {}, {}, {}, App::Title());
    return true;
}

void frmMain::readSettings()
{
    const QString settings = QStringLiteral("Settings");
    gstrStyleID = ReadTextSetting(settings, QStringLiteral("StyleID"), QStringLiteral("DefaultTheme"));
    gintShowLend = ReadIntegerSetting(settings, QStringLiteral("ShowLend"), 1);
    gintFineLend = ReadIntegerSetting(settings, QStringLiteral("FineLend"), 0);
    gintFineReturn = ReadIntegerSetting(settings, QStringLiteral("FineReturn"), 0);
    gintReturnClear = ReadIntegerSetting(settings, QStringLiteral("ReturnClear"), 1);
}

void frmMain::loadAddins()
{
    gAddins->SetMainForm(this);
    gAddins->SetConfigFile(QStringLiteral("addin.xml"));
    gAddins->LoadAddins(gstrPaths[0] + QStringLiteral("addins"));
    gAddins->RunAddinInitProcesses();
    MergeAddinMenus();
}

void frmMain::loadTheme()
{
    // The module number selects this program's theme folders ("zi4").
    gThemes->SetModule(6);
    gThemes->SetConfigFile(QStringLiteral("theme.xml"));
    gThemes->LoadThemes(gstrPaths[0] + QStringLiteral("themes"));

    // The collection keys its themes without regard to case, so a saved id
    // in other letters still finds its theme; the theme's own spelling is
    // what is saved again.
    gTheme = gThemes->FindTheme(gstrStyleID);
    const std::vector<std::shared_ptr<Theme>> themes = gThemes->Themes();
    // A saved id that names no theme is no error: the first theme stands in.
    if (!gTheme && !themes.empty())
        gTheme = themes.front();
    // With no theme at all the saved id stays, to be saved again at exit.
    if (!gTheme)
        return;
    gstrStyleID = gTheme->ID();
    gTheme->LoadTheme();
    gTheme->ApplyTheme();
}

void frmMain::readDisplaySettings()
{
    const QString settings = QStringLiteral("Settings");
    gstrFontName = ReadTextSetting(settings, QStringLiteral("FontName"), QStringLiteral("宋体"));
    gstrFontSize = ReadTextSetting(settings, QStringLiteral("FontSize"), QStringLiteral("9"));
    gblnFontBold = ReadBooleanSetting(settings, QStringLiteral("FontBold"), false);
    gintSubfieldChar = ReadIntegerSetting(settings, QStringLiteral("BM_SUBID_REP"), 31);
    gstrSdsd = ReadTextSetting(QStringLiteral("Option"), QStringLiteral("Sdsd"), QStringLiteral("0"));
}

void frmMain::loadOverrideDialog()
{
    if (!ui::HasFormFactory(kOverrideDialog))
        return;
    QWidget* dialog = ui::LoadFormByName(kOverrideDialog, this);
    if (!dialog)
        return;
    ui::RegisterForm(dialog, ui::FormKind::Hidden);
    // The override mode stays off: no command switches it on. A dialog
    // without its interface is reported, and the load goes on without it.
    Trap([&] {
        pages::Of<pages::Override>(dialog).SetOverrideMode(false, false);
        m_admAuth = dialog;
    });
}

void frmMain::setWorkerPanel()
{
    sbPanels[0]->setText(LIB_GetSysPara(1).toText() + QStringLiteral(" - ") + gstrWorkerNo);
}

void frmMain::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    sbPanels[1]->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
    sbPanels[2]->setText(now.toString(QStringLiteral("HH:mm")));
}

void frmMain::tmLink_Timer()
{
    LIB_DB_KeepAlive();
}

// ---------------------------------------------------------------------------
// The band

void frmMain::layoutBand()
{
    const int width = pic->width();
    const int menuHeight = cmdBar->Height();
    const int toolbarHeight = tbToolBar->Height();
    cmdBar->setGeometry(0, 0, width, menuHeight);
    tbToolBar->setGeometry(0, menuHeight, width, toolbarHeight);
    pic->setFixedHeight(menuHeight + (tbToolBar->isHidden() ? 0 : toolbarHeight));
}

void frmMain::cmdBar_HeightChanged()
{
    layoutBand();
}

ui::CommandBar* frmMain::cmdBar_NewBar()
{
    auto* bar = new ui::CommandBar(this);
    bar->setWindowFlags(Qt::Tool);
    bar->setObjectName(QStringLiteral("cmdBar%1").arg(m_newBars.size() + 1));
    m_newBars.push_back(bar);
    return bar;
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        layoutBand();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The band's own width follows the window's; its controls follow it.
    if (watched == pic && event->type() == QEvent::Resize)
        layoutBand();
    const bool clicked = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
                         static_cast<QWidget*>(watched)->window() == this;
    const bool activated = event->type() == QEvent::WindowActivate && watched == this;
    // After the window manager's own raise of the main window, once per click.
    if ((clicked || activated) && !m_raisePending) {
        m_raisePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_raisePending = false;
                raiseOwnedWindows();
            },
            Qt::QueuedConnection);
    }
    // An owned window the worker clicks in, or that becomes active, comes in
    // front of the other owned windows: twm raises no window at a click.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::WindowActivate) &&
        watched->isWidgetType()) {
        QWidget* top = static_cast<QWidget*>(watched)->window();
        if ((event->type() == QEvent::MouseButtonPress || watched == top) && ui::IsOwnedWindow(*top, *this))
            top->raise();
    }
    // A window of the program shown again over the modal window in front
    // (the window manager raised it): the modal window comes back above it.
    // Not for a pop-up or a tip, which may lie over the modal window; nor for
    // a window going away (it is told it is no longer exposed). A modal
    // window behind the one in front is shown when the window manager raises
    // it, and by the program's own raise of the modal windows for a moment:
    // then the one in front is raised alone, which shows nothing behind it,
    // so the program goes quiet after one raise.
    if ((event->type() == QEvent::Expose || event->type() == QEvent::Paint) && watched->isWindowType()) {
        const auto* exposed = static_cast<QWindow*>(watched);
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && exposed != modal->windowHandle() && exposed->isExposed() &&
            (exposed->type() == Qt::Window || exposed->type() == Qt::Dialog)) {
            const ModalRaise wanted = exposed->modality() == Qt::NonModal ? ModalRaise::All : ModalRaise::Front;
            if (m_modalRaise == ModalRaise::None) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const ModalRaise raise = m_modalRaise;
                        m_modalRaise = ModalRaise::None;
                        if (raise == ModalRaise::All)
                            ui::RaiseModalWindows();
                        else
                            ui::RaiseFrontModalWindow();
                    },
                    Qt::QueuedConnection);
            }
            m_modalRaise = std::max(m_modalRaise, wanted);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::raiseOwnedWindows()
{
    ui::RaiseOwnedWindows(*this);
}

// ---------------------------------------------------------------------------
// Children

QMdiSubWindow* frmMain::ShowMdiChild(QWidget* window)
{
    QMdiSubWindow* frame = nullptr;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
        if (sub->widget() == window)
            frame = sub;
    }
    if (!frame) {
        frame = m_mdiArea->addSubWindow(window);
        // A child that unloads itself takes its frame with it.
        connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
        ui::RegisterForm(window, ui::FormKind::MdiChild);
    }
    window->show();
    if (!ui::IsFormLoaded(window))
        return nullptr;
    if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    m_mdiArea->setActiveSubWindow(frame);
    return frame;
}

// ---------------------------------------------------------------------------
// Close

void frmMain::MDIForm_QueryUnload(bool& cancel)
{
    if (!m_loadFailed && LIB_ShowMsg(QStringLiteral("QCM000"), 0) == 2) {
        cancel = true;
        return;
    }
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        const QPointer<QWidget> window = form.window;
        if (!window || window == this)
            continue;
        LIB_UnloadForm(window.data());
        // A window that refuses keeps work the worker wants: the program stays.
        if (window && ui::IsFormLoaded(window)) {
            cancel = true;
            return;
        }
    }
}

void frmMain::MDIForm_Unload()
{
    tmLink->stop();
    m_clock->stop();
    m_listener->Close();
    // Each step goes on after a failure of the one before, which is reported.
    Trap([] { rt::SaveSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("StyleID"), gstrStyleID); });
    // The removal has a trap of its own: an add-in marked for removal goes at
    // this exit even when releasing the add-ins' objects failed (a loaded
    // library's file can be deleted here; a folder that cannot be deleted
    // stays, and its add-in loads again at the next start).
    Trap([] {
        if (gAddins)
            gAddins->ReleaseAddinAssemblies();
    });
    Trap([] {
        if (gAddins)
            gAddins->RemoveMarkedAddins();
    });
    gTheme.reset();
    gThemes.reset();
    gAddins.reset();
    LIB_WriteLogDetail(QStringLiteral("60043"), {}, {}, {}, App::Title());
    if (LIB_DB_Close() < 0)
        LIB_ErrorHandle();
}
