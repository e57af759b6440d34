#include "infocenter/frmFeedbackManager.h"

#include "infocenter/webserver.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <memory>
#include <optional>

namespace {

// The window's inner size as designed, in twips.
constexpr int kFeedbackInnerWidth = 10500;
constexpr int kFeedbackInnerHeight = 7500;
// The browser's place below the toolbar, and what the window's outer size
// gives it, in twips.
constexpr int kBrowseTop = 330;
constexpr int kFeedbackWidthAllowance = 90;
constexpr int kFeedbackHeightAllowance = 720;

void TellFormNotShown(const QString& reason)
{
    ui::showMessage({.code = {},
                     .title = QStringLiteral("提示"),
                     .text = QStringLiteral("无法显示反馈页面！\n%1").arg(reason),
                     .icon = ui::MessageIcon::Warning});
}

}  // namespace

frmFeedbackManager::frmFeedbackManager(QWidget* parent)
    : Form(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFeedbackManager"));
    setWindowTitle(QStringLiteral("反馈信息管理"));
    setFont(ui::SongFont());

    tbToolbar = new ui::CommandBar(this);
    tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
    tbToolbar->SetToolButtonStyle(Qt::ToolButtonTextOnly);
    ui::CommandBand& band = tbToolbar->AddBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    band.Append(tbToolbar->AddItem(QStringLiteral("Line1"), QString(), QString(), ui::CommandStyle::Separator));
    band.Append(tbToolbar->AddItem(QStringLiteral("Send"), QString(), QStringLiteral("填写反馈单")));
    band.Append(tbToolbar->AddItem(QStringLiteral("Line2"), QString(), QString(), ui::CommandStyle::Separator));
    band.Append(tbToolbar->AddItem(QStringLiteral("View"), QString(), QStringLiteral("查看回复")));
    tbToolbar->SetToolBar(band);

    wbBrowse = new ui::BrowserPane(this);
    wbBrowse->setObjectName(QStringLiteral("wbBrowse"));

    On(tbToolbar, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbToolbar_ButtonClick(item->Key()); });

    resize(ui::TwipsSize(kFeedbackInnerWidth, kFeedbackInnerHeight));
    // Centred on the owner it is opened over, once that is known.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmFeedbackManager::~frmFeedbackManager() = default;

void frmFeedbackManager::Form_Load()
{
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
}

QString frmFeedbackManager::FeedbackPage(const QString& key)
{
    // Fixed queries: the feedback application knows every workstation as SYS.
    if (key == u"Send")
        return QStringLiteral("/PlinketWebApp/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS");
    if (key == u"View")
        return QStringLiteral("/PlinketWebApp/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS");
    return {};
}

void frmFeedbackManager::tbToolbar_ButtonClick(const QString& key)
{
    const QString page = FeedbackPage(key);
    if (page.isEmpty())
        return;
    const QString server = ConfiguredWebServer(QStringLiteral("FEEDBACK"));
    if (server.isEmpty())
        return;
    const QString address = server + page;
    // The pages are forms the worker fills in: the desktop's browser can, the
    // pane shows them as far as it renders them. When neither shows the form
    // the worker is told, or he would wait for a page that never comes. The
    // desktop's opener may end in failure after the pane has answered, or
    // while the pane still fetches the page: whichever answers last tells.
    struct Showing {
        bool desktopFailed = false;
        std::optional<bool> paneShown;  // none while the pane fetches
        QString paneError;
    };
    const auto showing = std::make_shared<Showing>();
    const auto tellWhenNeitherShows = [showing] {
        if (showing->desktopFailed && showing->paneShown == false)
            TellFormNotShown(showing->paneError);
    };
    if (!ui::OpenUrl(address, [showing, tellWhenNeitherShows] {
            showing->desktopFailed = true;
            tellWhenNeitherShows();
        }))
        showing->desktopFailed = true;
    showing->paneShown = wbBrowse->Navigate(address);
    showing->paneError = wbBrowse->LastError();
    tellWhenNeitherShows();
}

void frmFeedbackManager::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    Form_Resize();
}

void frmFeedbackManager::Form_Resize()
{
    tbToolbar->setGeometry(0, 0, width(), tbToolbar->Height());
    const int browseWidth = ui::ScreenPixelsToTwips(width()) + kFrameWidth - kFeedbackWidthAllowance;
    const int browseHeight = ui::ScreenPixelsToTwips(height()) + kFrameHeight - kFeedbackHeightAllowance;
    // A window too small for the browser leaves it as it was.
    if (browseWidth < 0 || browseHeight < 0)
        return;
    wbBrowse->setGeometry(ui::TwipsRect(0, kBrowseTop, browseWidth, browseHeight));
}

void RegisterFeedbackManager()
{
    ui::RegisterFormFactory(QStringLiteral("frmFeedbackManager"),
                            [](QWidget* owner) -> QWidget* { return new frmFeedbackManager(owner); });
}
