#include "shell/frmLogin.h"

#include "core/appinfo.h"
#include "core/messages.h"
#include "core/lasterror.h"
#include "core/oplog.h"
#include "platform/runtime/strings.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/passwordbox.h"
#include "platform/ui/twips.h"
#include "shell/frmChgPwd.h"
#include "shell/frmCircLogo.h"
#include "shell/workercheck.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

frmLogin::frmLogin(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(App::Title() + QStringLiteral("-") + QStringLiteral("系统登录"));

    lblName = new QLabel(QStringLiteral("用户"), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->move(ui::TwipsPoint(690, 375));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(4);
    txtName->setGeometry(ui::TwipsRect(1770, 300, 2175, 330));
    lblName->setBuddy(txtName);

    lblPwd = new QLabel(QStringLiteral("口令"), this);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    lblPwd->move(ui::TwipsPoint(690, 915));
    txtPwd = ui::NewPasswordBox(this, QStringLiteral("txtPwd"), 10);
    txtPwd->setGeometry(ui::TwipsRect(1770, 825, 2175, 330));
    lblPwd->setBuddy(txtPwd);

    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(450, 1425, 1125, 330));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(2940, 1425, 1125, 330));
    cmdCancel->setAutoDefault(false);
    // Escape asks as 取消 does.
    SetCancelButton(cmdCancel);
    cmdOK->setEnabled(false);

    setFixedSize(ui::TwipsSize(4560, 1965));

    On(txtName, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(txtPwd, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    // The dialog sees keys before its controls.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    LIB_CenterForm(*this, 0);
}

void frmLogin::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    txtName->setFocus(Qt::ActiveWindowFocusReason);
}

void frmLogin::txtBox_Change()
{
    // Not disabled again when a box is emptied: a refusal disables it, and
    // the next change with both boxes filled enables it.
    if (!txtName->text().isEmpty() && !txtPwd->text().isEmpty())
        cmdOK->setEnabled(true);
}

bool frmLogin::checkWorker()
{
    // The row is looked up by the trimmed number; the session keeps the
    // number as typed, upper-cased, and reads its computers by that.
    WorkerCheckRequest request;
    request.lookupNo = rt::Trim(txtName->text()).toUpper();
    request.workerNo = txtName->text().toUpper();
    request.password = txtPwd->text();
    request.rootOnAnyComputer = false;

    WorkerLoginValues values;
    const WorkerCheckResult result = CheckWorkerAdmission(request, values);
    switch (result) {
    case WorkerCheckResult::Passed:
        StoreWorkerLogin(values);
        return true;
    case WorkerCheckResult::QueryFailed:
        LIB_ErrorHandle();
        return false;
    case WorkerCheckResult::WrongPassword:
        LIB_ShowMsg(WorkerCheckMessage(result), 0);
        cmdOK->setEnabled(false);
        txtPwd->setFocus(Qt::OtherFocusReason);
        return false;
    case WorkerCheckResult::UnknownWorker:
    case WorkerCheckResult::DisabledWorker:
    case WorkerCheckResult::UnregisteredComputer:
        LIB_ShowMsg(WorkerCheckMessage(result), 0);
        cmdOK->setEnabled(false);
        txtName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return false;
}

bool frmLogin::workerPasses()
{
    bool passed = false;
    // A run-time error half-way leaves the session neither the old worker's
    // nor the new one's: it is reported and the program ends.
    if (!Trap([&] { passed = checkWorker(); }))
        LIB_ExitSystem();
    return passed;
}

void frmLogin::cmdOK_Click()
{
    if (!workerPasses())
        return;
    gblnDlgOk = true;
    LIB_UnloadForm(this);
}

void frmLogin::cmdCancel_Click()
{
    if (LIB_ShowMsg(QStringLiteral("QCM501"), 0) != 1)
        return;
    gblnDlgOk = false;
    LIB_UnloadForm(this);
}

void frmLogin::F1_Press()
{
    if (txtName->text().isEmpty() || txtPwd->text().isEmpty())
        return;
    if (!workerPasses())
        return;
    // The check has let the worker in: the change of the password may be
    // made or cancelled, the login stands either way.
    hide();
    QPointer<frmChgPwd> change = new frmChgPwd(txtName->text(), parentWidget());
    change->ShowModal();
    LIB_UnloadForm(change);
    gblnDlgOk = true;
    LIB_UnloadForm(this);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_F1) {
            Trap([this] { F1_Press(); });
            return true;
        }
        if (watched == txtName && ui::IsEnterKey(key) && !txtName->text().isEmpty()) {
            txtPwd->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}
