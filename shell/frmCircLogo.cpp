#include "shell/frmCircLogo.h"

#include "circrules/barreadrule.h"
#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "core/startupreaders.h"
#include "core/sysparams.h"
#include "marc/marcpara.h"
#include "platform/runtime/strings.h"
#include "platform/text/paths.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/desktop.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/passwordbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "shell/frmChgPwd.h"
#include "shell/frmMain.h"
#include "shell/laterwindows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>

#include <utility>
#include <vector>

namespace {

const QString kModeLogin = QStringLiteral("登录");
const QString kModePassword = QStringLiteral("修改密码");
const QString kModeAbout = QStringLiteral("关于");

const QString kStatusLogin = QStringLiteral("用户登录");
const QString kStartFailed = QStringLiteral("系统初始化出错，启动失败！");

// Opened by the about box's web link.
const QString kSupportAddress = QStringLiteral("https://vorlex.example");
const QString kCopyrightNotice = QStringLiteral("版权所有 © 澜汐软件\n保留一切权利。");
const QString kReleaseDate = QStringLiteral("2015-03-31");

// The picture's size fixes the window's.
constexpr int kPictureWidthTwips = 6165;
constexpr int kPictureHeightTwips = 3300;

std::vector<std::function<void()>>& loginLoaders()
{
    static std::vector<std::function<void()>> loaders;
    return loaders;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The splash picture: a calm tide under the product's name, and a darker
// strip along the bottom for the white status line.
QPixmap splashPicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = size.width();
    const qreal height = size.height();

    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0.0, QColor(247, 251, 253));
    sky.setColorAt(1.0, QColor(203, 224, 236));
    painter.fillRect(picture.rect(), sky);

    for (int wave = 0; wave < 3; ++wave) {
        const qreal base = height * (0.62 + 0.07 * wave);
        QPainterPath swell(QPointF(0, base));
        swell.cubicTo(width * 0.3, base - 18 + 5 * wave, width * 0.6, base + 16 - 4 * wave, width, base - 6);
        swell.lineTo(width, height);
        swell.lineTo(0, height);
        swell.closeSubpath();
        painter.fillPath(swell, QColor(54, 120, 150, 38 + 22 * wave));
    }
    QLinearGradient strip(0, height - 36, 0, height);
    strip.setColorAt(0.0, QColor(36, 88, 116));
    strip.setColorAt(1.0, QColor(22, 62, 86));
    painter.fillRect(QRectF(0, height - 36, width, 36), strip);

    QFont title(ui::kYaHei);
    title.setPixelSize(15);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(31, 78, 112));
    painter.drawText(QPointF(18, 62), QStringLiteral("澜汐文献信息服务系统"));
    title.setPixelSize(28);
    painter.setFont(title);
    painter.setPen(QColor(22, 62, 86));
    painter.drawText(QPointF(18, 104), App::Title());
    return picture;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* makeLink(QWidget* parent, const char* name, const QString& text)
{
    QLabel* link = makeLabel(parent, name, text);
    link->setFont(ui::SongFont({.underline = true}));
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Only the button a change made the default answers Enter.
    button->setAutoDefault(false);
    return button;
}

// A window opened from the about box: modal, so that the box stays open under it.
void showModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        ui::runModal(*dialog);
        return;
    }
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

}  // namespace

void RegisterLoginLoader(std::function<void()> loader)
{
    if (loader)
        loginLoaders().push_back(std::move(loader));
}

frmCircLogo::frmCircLogo(QWidget* parent) : Form(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmCircLogo"));
    buildControls();
    placeControls();

    On(cmdLogin, &QPushButton::clicked, [this] { cmdLogin_Click(); });
    On(cmdSave, &QPushButton::clicked, [this] { cmdSave_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    On(txtPwd, &QLineEdit::textChanged, [this] { cmdLogin->setDefault(true); });
    On(txtPwdConfirm, &QLineEdit::textChanged, [this] { cmdSave->setDefault(true); });

    // The window sees keys and link clicks before its controls.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    m_bBusy = false;
    m_bCloseOnLostFocus = true;
    subSetMode(QString());
    // The theme control's refresh would go here; this window takes no theme.
    setWindowTitle(QStringLiteral("Vorlex%1.%2登录 - %3").arg(App::Major).arg(App::Minor).arg(App::Title()));
    LIB_CenterForm(*this, 0);
}

void frmCircLogo::buildControls()
{
    imgLogo = makeLabel(this, "imgLogo", QString());
    imgLogo->setScaledContents(true);
    // Black border around the picture; clicks go through to what lies under it.
    auto* shpBorder = new QFrame(this);
    shpBorder->setObjectName(QStringLiteral("shpBorder"));
    shpBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
    shpBorder->setLineWidth(1);
    setTextColor(shpBorder, Qt::black);
    shpBorder->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblStatus = makeLabel(this, "lblStatus", QString());
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(lblStatus, Qt::white);

    const QFont fieldFont = ui::SongFont({.bold = true});
    const QColor grey(128, 128, 128);
    auto fieldLabel = [&](const char* name, const QString& caption) {
        QLabel* label = makeLabel(this, name, caption);
        label->setFont(fieldFont);
        setTextColor(label, grey);
        return label;
    };

    lblUser = fieldLabel("lblUser", QStringLiteral("名称："));
    cboUser = new QComboBox(this);
    cboUser->setObjectName(QStringLiteral("cboUser"));
    cboUser->setEditable(true);
    // Typed numbers are not collected into the list, which stays empty.
    cboUser->setInsertPolicy(QComboBox::NoInsert);
    lblUser->setBuddy(cboUser);
    lblPwd = fieldLabel("lblPwd", QStringLiteral("口令："));
    txtPwd = ui::NewPasswordBox(this, QStringLiteral("txtPwd"));
    lblPwd->setBuddy(txtPwd);
    cmdLogin = makeButton(this, "cmdLogin", QStringLiteral("登录"));

    lblNewPwd = fieldLabel("lblNewPwd", QStringLiteral("新口令："));
    txtNewPwd = ui::NewPasswordBox(this, QStringLiteral("txtNewPwd"));
    lblNewPwd->setBuddy(txtNewPwd);
    lblPwdConfirm = fieldLabel("lblPwdConfirm", QStringLiteral("确认口令："));
    txtPwdConfirm = ui::NewPasswordBox(this, QStringLiteral("txtPwdConfirm"));
    lblPwdConfirm->setBuddy(txtPwdConfirm);
    cmdSave = makeButton(this, "cmdSave", QStringLiteral("确定"));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("取消"));

    const QColor linkGreen(27, 164, 24);
    lblUpdate = makeLink(this, "lblUpdate", QStringLiteral("修改密码[F1]"));
    setTextColor(lblUpdate, linkGreen);
    lblExit = makeLink(this, "lblExit", QStringLiteral("退出"));
    setTextColor(lblExit, linkGreen);

    const char* const aboutNames[] = {"lblAbout0", "lblAbout1", "lblAbout2", "lblAbout3", "lblAbout4", "lblAbout5"};
    const QString aboutCaptions[] = {QStringLiteral("版本信息："), QStringLiteral("模块名称："), QStringLiteral("技术支持："),
                                     QStringLiteral("授权用户："), QStringLiteral("版权声明："), QStringLiteral("模块发布：")};
    for (std::size_t i = 0; i < lblAbout.size(); ++i)
        lblAbout[i] = fieldLabel(aboutNames[i], aboutCaptions[i]);
    lblModule = makeLabel(this, "lblModule", QString());
    lblVersion = makeLabel(this, "lblVersion", QString());
    lblWebPage = makeLink(this, "lblWebPage", QString());
    setTextColor(lblWebPage, QColor(0, 0, 255));
    lblLib = makeLabel(this, "lblLib", QString());
    lblIssue = makeLabel(this, "lblIssue", QString());
    lblNotice = makeLabel(this, "lblNotice", QString());
    QFont viewFont = ui::SongFont({.bold = true, .underline = true});
    lblViewLicense = makeLink(this, "lblViewLicense", QStringLiteral("查看最终用户许可协议"));
    lblViewUpdate = makeLink(this, "lblViewUpdate", QStringLiteral("查看最新更新"));
    for (QLabel* link : {lblViewLicense, lblViewUpdate}) {
        link->setFont(viewFont);
        setTextColor(link, Qt::white);
    }
}

void frmCircLogo::placeControls()
{
    // The picture fixes the window's size: 15 twips to a pixel.
    const QSize picture = ui::TwipsSize(kPictureWidthTwips, kPictureHeightTwips);
    imgLogo->setPixmap(splashPicture(picture));
    imgLogo->setGeometry(QRect(QPoint(0, 0), picture));
    findChild<QFrame*>(QStringLiteral("shpBorder"))->setGeometry(QRect(QPoint(0, 0), picture));
    setFixedSize(picture);
    // 50 twips above the bottom edge and 50 twips narrower than the picture.
    const int lineHeight = ui::TwipsToScreenPixels(255);
    const int margin = ui::TwipsToScreenPixels(50);
    lblStatus->setGeometry(0, picture.height() - lineHeight - margin, picture.width() - margin, lineHeight);

    const QSize box = ui::TwipsSize(1575, 300);
    const QSize button = ui::TwipsSize(810, 345);
    lblUser->move(ui::TwipsPoint(3630, 1140));
    cboUser->setGeometry(QRect(ui::TwipsPoint(4320, 1065), box));
    lblPwd->move(ui::TwipsPoint(3645, 1590));
    txtPwd->setGeometry(QRect(ui::TwipsPoint(4320, 1515), box));
    cmdLogin->setGeometry(QRect(ui::TwipsPoint(5145, 1980), button));
    lblNewPwd->move(ui::TwipsPoint(3435, 1140));
    txtNewPwd->setGeometry(QRect(ui::TwipsPoint(4320, 1065), box));
    lblPwdConfirm->move(ui::TwipsPoint(3255, 1590));
    txtPwdConfirm->setGeometry(QRect(ui::TwipsPoint(4320, 1515), box));
    cmdSave->setGeometry(QRect(ui::TwipsPoint(4320, 1980), button));
    cmdCancel->setGeometry(QRect(ui::TwipsPoint(5145, 1980), button));
    lblUpdate->move(ui::TwipsPoint(4245, 180));
    lblExit->move(ui::TwipsPoint(5580, 180));

    // The about lines top to bottom: module, version, support, notice (two
    // lines), licensed user, release.
    const int captionLeft = ui::TwipsToScreenPixels(2790);
    const int valueLeft = ui::TwipsToScreenPixels(3855);
    const int rowTops[] = {510, 810, 1110, 1410, 1920, 2220};
    const std::size_t captionOfRow[] = {1, 0, 2, 4, 3, 5};
    QLabel* const valueOfRow[] = {lblModule, lblVersion, lblWebPage, lblNotice, lblLib, lblIssue};
    for (std::size_t row = 0; row < 6; ++row) {
        const int top = ui::TwipsToScreenPixels(rowTops[row]);
        lblAbout[captionOfRow[row]]->move(captionLeft, top);
        valueOfRow[row]->move(valueLeft, top);
    }
    lblViewLicense->move(ui::TwipsPoint(2535, 2850));
    lblViewUpdate->move(ui::TwipsPoint(4755, 2850));

    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != imgLogo && label != lblStatus)
            label->adjustSize();
    }
}

void frmCircLogo::subSetMode(const QString& mode)
{
    m_strMode = mode;
    txtNewPwd->clear();
    txtPwdConfirm->clear();

    const bool login = mode == kModeLogin;
    const bool password = mode == kModePassword;
    const bool about = mode == kModeAbout;

    lblUpdate->setVisible(login);
    lblExit->setVisible(login || about);
    lblExit->setText(about ? QStringLiteral("关闭") : QStringLiteral("退出"));
    lblExit->adjustSize();
    for (QWidget* control : std::initializer_list<QWidget*>{lblUser, cboUser, lblPwd, txtPwd, cmdLogin})
        control->setVisible(login);
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblNewPwd, txtNewPwd, lblPwdConfirm, txtPwdConfirm, cmdSave, cmdCancel})
        control->setVisible(password);
    if (about)
        fillAbout();
    for (QLabel* label : lblAbout)
        label->setVisible(about);
    for (QLabel* label : {lblModule, lblVersion, lblWebPage, lblLib, lblIssue, lblNotice, lblViewLicense, lblViewUpdate})
        label->setVisible(about);
    m_bCloseOnLostFocus = about;
    // The window's result is "not passed" until a login in it passes: the
    // main window reads it after a re-login the worker may leave untried.
    if (login)
        gblnDlgOk = false;

    if (password)
        txtNewPwd->setFocus(Qt::OtherFocusReason);
}

void frmCircLogo::fillAbout()
{
    const QPair<QLabel*, QString> values[] = {
        {lblModule, App::Title()},
        {lblVersion, QStringLiteral("%1.%2.%3").arg(App::Major).arg(App::Minor).arg(App::Revision)},
        {lblWebPage, kSupportAddress},
        {lblNotice, kCopyrightNotice},
        {lblLib, LIB_GetSysPara(1).toText()},
        {lblIssue, kReleaseDate},
    };
    for (const auto& [label, text] : values) {
        label->setText(text);
        label->adjustSize();
    }
}

void frmCircLogo::subShowStatus(const QString& text)
{
    lblStatus->setText(text);
    lblStatus->repaint();
}

void frmCircLogo::SetMousePointer(int pointer)
{
    m_intMousePointer = pointer;
    if (pointer == vbHourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// ---- Login ----------------------------------------------------------------

void frmCircLogo::cmdLogin_Click()
{
    if (m_bBusy)
        return;
    // A run-time error half-way leaves the session neither the old worker's
    // nor the new one's: it is reported and the program ends.
    if (!Trap([this] { loginSteps(); }))
        LIB_ExitSystem();
}

void frmCircLogo::loginSteps()
{
    m_bBusy = true;
    QCoreApplication::processEvents();
    subShowStatus(QStringLiteral("正在登录..."));
    SetMousePointer(vbHourglass);
    gblnDlgOk = false;

    if (CheckWorkerLogin() < 0) {
        refuseLogin();
        return;
    }
    // A re-login checks the right and the workstation too: the worker taking
    // over must be one who could have started the program here.
    if (!candidateHoldsRight(QStringLiteral("4025"))) {
        LIB_ShowMsg(QStringLiteral("ECM504"), 0);
        refuseLogin();
        return;
    }
    switch (checkWorkstation()) {
    case 0:
        break;
    case 1:
        // No consignment desk here. At start-up there is nothing to go on
        // with; a re-login is only refused, so that the open windows and
        // whatever the running worker has typed into them are not lost.
        if (!m_bReLogin) {
            LIB_ExitSystem();
            return;
        }
        refuseLogin();
        return;
    default:
        refuseLogin();
        return;
    }

    StoreWorkerLogin(m_candidate);
    gblnDlgOk = true;
    if (m_bReLogin) {
        LIB_UnloadForm(this);
        return;
    }
    if (!loadAfterLogin())
        return;

    subShowStatus(QStringLiteral("初始化主窗体..."));
    auto* mainWindow = new frmMain;
    const bool loaded = mainWindow->Load();
    SetMousePointer(vbDefault);
    if (loaded)
        mainWindow->show();
    LIB_UnloadForm(this);
    // A main window that unloaded itself while loading leaves no window to
    // live in; the program ends as it does once its last window is gone.
    if (!loaded)
        LIB_ExitSystem();
}

void frmCircLogo::refuseLogin()
{
    m_bBusy = false;
    subShowStatus(kStatusLogin);
    SetMousePointer(vbDefault);
}

bool frmCircLogo::loadAfterLogin()
{
    subShowStatus(QStringLiteral("用户成功登录，初始化代码数据..."));
    if (LoadBaseCodeTables() < 0) {
        LIB_ShowMsg(kStartFailed, 0);
        LIB_ExitSystem();
        return false;
    }
    LoadLocationList(3);
    if (BM_InitMarcPara() < 0) {
        LIB_ShowMsg(kStartFailed, 0);
        LIB_ExitSystem();
        return false;
    }
    // These loaders report their own failures where they have any; a missing
    // caption or layout file leaves its defaults and the program goes on.
    LoadBookIniSettings();
    LoadReaderIniCaptions();
    for (const std::function<void()>& loader : loginLoaders())
        loader();
    LoadBarReadRule();
    return true;
}

qint16 frmCircLogo::CheckWorkerLogin()
{
    qint16 result = -1;
    Trap([&] {
        WorkerCheckRequest request;
        request.workerNo = rt::Trim(cboUser->currentText()).toUpper();
        request.lookupNo = request.workerNo;
        request.password = txtPwd->text();
        request.rootOnAnyComputer = true;
        const WorkerCheckResult check = CheckWorkerAdmission(request, m_candidate);
        switch (check) {
        case WorkerCheckResult::Passed:
            result = 0;
            break;
        case WorkerCheckResult::QueryFailed:
            LIB_ErrorHandle();
            break;
        case WorkerCheckResult::WrongPassword:
            LIB_ShowMsg(WorkerCheckMessage(check), 0);
            txtPwd->setFocus(Qt::OtherFocusReason);
            break;
        case WorkerCheckResult::UnknownWorker:
        case WorkerCheckResult::DisabledWorker:
        case WorkerCheckResult::UnregisteredComputer:
            LIB_ShowMsg(WorkerCheckMessage(check), 0);
            cboUser->setFocus(Qt::OtherFocusReason);
            break;
        }
    });
    return result;
}

// The right check of LIB_CheckRight (kind 0), asked of the worker trying to
// log in rather than of the session's worker, who stays in place until every
// check has passed.
bool frmCircLogo::candidateHoldsRight(const QString& code) const
{
    if (m_candidate.workerNo == QLatin1String("ROOT"))
        return true;
    for (qsizetype r = 2; r <= m_candidate.rights.RowCount() + 1; ++r) {
        if (m_candidate.rights(r, 0).toText() == code)
            return true;
    }
    return false;
}

// 0 when this computer stands at a consignment desk (or the worker is ROOT),
// 1 when it does not ("ILT003" shown), -1 when the query failed (reported,
// then "ILT003" shown).
qint16 frmCircLogo::checkWorkstation()
{
    switch (CheckConsignWorkstation(m_candidate.computerName, m_candidate.workerNo)) {
    case ConsignWorkstationResult::AtConsignDesk:
        return 0;
    case ConsignWorkstationResult::NoConsignDesk:
        LIB_ShowMsg(QStringLiteral("ILT003"), 0);
        return 1;
    case ConsignWorkstationResult::QueryFailed:
        break;
    }
    LIB_ErrorHandle();
    LIB_ShowMsg(QStringLiteral("ILT003"), 0);
    return -1;
}

// ---- Password change ------------------------------------------------------

void frmCircLogo::lblUpdate_Click()
{
    if (m_bBusy)
        return;
    if (cboUser->currentText().isEmpty() && txtPwd->text().isEmpty()) {
        ui::MessageRequest box;
        box.title = QStringLiteral("提示");
        box.text = QStringLiteral("请输入正确的名称以及口令！");
        box.icon = ui::MessageIcon::Warning;
        ui::showMessage(box);
        return;
    }
    // The check only proves who is changing the password; the session's
    // worker stays as it is until a login.
    if (CheckWorkerLogin() == 0)
        subSetMode(kModePassword);
}

bool frmCircLogo::SaveNewPassword()
{
    if (!ReportPasswordChange(ChangeWorkerPassword(cboUser->currentText(), txtNewPwd->text(), txtPwdConfirm->text()),
                              txtNewPwd))
        return false;
    LIB_ShowMsg(QStringLiteral("I成功修改登录口令！"), 0);
    return true;
}

void frmCircLogo::cmdSave_Click()
{
    const QString newPassword = rt::Trim(txtNewPwd->text());
    if (!SaveNewPassword())
        return;
    txtPwd->setText(newPassword);
    subSetMode(kModeLogin);
}

void frmCircLogo::cmdCancel_Click()
{
    subSetMode(kModeLogin);
}

// ---- Exit and about links -------------------------------------------------

void frmCircLogo::reject()
{
    Trap([this] {
        if (m_strMode == kModePassword) {
            if (cmdCancel->isEnabled())
                cmdCancel_Click();
        } else if (m_strMode == kModeLogin || m_strMode == kModeAbout) {
            lblExit_Click();
        }
    });
}

void frmCircLogo::lblExit_Click()
{
    if (m_strMode == kModeAbout) {
        LIB_UnloadForm(this);
        return;
    }
    if (m_bBusy)
        return;
    if (LIB_ShowMsg(QStringLiteral("QCM501"), 0) != 1)
        return;
    const bool endProgram = !m_bReLogin;
    LIB_UnloadForm(this);
    if (endProgram)
        LIB_ExitSystem();
}

void frmCircLogo::lblViewLicense_Click()
{
    // The box stays open under the viewer, which takes the focus from it.
    m_bCloseOnLostFocus = false;
    const auto restore = qScopeGuard([this] { m_bCloseOnLostFocus = true; });
    QWidget* viewer = OpenLaterWindow(QStringLiteral("frmCommonView"), QStringLiteral("最终用户许可协议"), this);
    if (!viewer)
        return;
    // The agreement itself, not a file.
    pages::Of<pages::CommonViewer>(viewer).subLoadViewFile(QString());
    showModal(viewer);
}

void frmCircLogo::lblViewUpdate_Click()
{
    m_bCloseOnLostFocus = false;
    const auto restore = qScopeGuard([this] { m_bCloseOnLostFocus = true; });
    QWidget* viewer = OpenLaterWindow(QStringLiteral("frmLastUpdating"), QStringLiteral("最新更新"), this);
    if (!viewer)
        return;
    pages::Of<pages::UpdateViewer>(viewer).SetUpdateSource(
        QStringLiteral("qz.vorlex.zi4"), text::ResolvePath(LIB_GetEnv(10).toText(), QStringLiteral("Update/借阅转办")));
    showModal(viewer);
}

void frmCircLogo::lblWebPage_Click()
{
    // A box saying at once that no browser could be started takes the
    // focus: the window stays behind it. One that comes once a started
    // opener has failed finds the window closed as any loss of focus
    // closes it, and stands for the main window.
    const auto restore = qScopeGuard([this, closes = std::exchange(m_bCloseOnLostFocus, false)] {
        m_bCloseOnLostFocus = closes;
    });
    ui::OpenUrlOrTell(lblWebPage->text());
}

// ---- Keys, clicks and focus -----------------------------------------------

bool frmCircLogo::cboUser_KeyPress(QKeyEvent& key)
{
    if (key.key() == Qt::Key_Backspace)
        return false;
    if (ui::IsEnterKey(key)) {
        if (cboUser->currentText().isEmpty())
            return false;
        txtPwd->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Only keys that put text into the box are counted; moving and deleting pass.
    const bool typesText = key.matches(QKeySequence::Paste) ||
                           (!key.text().isEmpty() && key.text().at(0).isPrint() &&
                            !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    if (!typesText)
        return false;
    // Worker numbers have at most four characters.
    return !cboUser->lineEdit()->hasSelectedText() && rt::Trim(cboUser->currentText()).size() >= 4;
}

bool frmCircLogo::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (key.key() == Qt::Key_F1) {
            Trap([this] { lblUpdate_Click(); });
            return true;
        }
        if (watched == cboUser || watched == cboUser->lineEdit()) {
            bool refused = false;
            Trap([&] { refused = cboUser_KeyPress(key); });
            return refused;
        }
        if (watched == txtPwd && ui::IsEnterKey(key)) {
            cmdLogin_Click();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (watched == txtPwd)
            txtPwd->selectAll();
        break;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        const std::pair<QLabel*, void (frmCircLogo::*)()> links[] = {
            {lblUpdate, &frmCircLogo::lblUpdate_Click},           {lblExit, &frmCircLogo::lblExit_Click},
            {lblViewLicense, &frmCircLogo::lblViewLicense_Click}, {lblViewUpdate, &frmCircLogo::lblViewUpdate_Click},
            {lblWebPage, &frmCircLogo::lblWebPage_Click},
        };
        for (const auto& [label, handler] : links) {
            if (watched == label) {
                Trap([this, handler] { (this->*handler)(); });
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return Form::eventFilter(watched, event);
}

bool frmCircLogo::event(QEvent* event)
{
    // The about box goes away when the worker clicks outside it.
    if (event->type() == QEvent::WindowDeactivate && m_bCloseOnLostFocus && !IsUnloaded())
        Trap([this] { LIB_UnloadForm(this); });
    return Form::event(event);
}
