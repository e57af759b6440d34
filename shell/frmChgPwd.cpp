/*
 * Builds the password-change dialog and reports its result. Each of the two boxes takes at most
 * eight characters. OK stays disabled until both boxes hold text; then saveNewPassword hands the
 * worker name and both entries to ChangeWorkerPassword and passes the outcome to
 * ReportPasswordChange. The dialog unloads only when the password was stored. The reporter is
 * shared: a failure goes to the error reporter, and any other refusal shows its message when it
 * has one.
 */
#include "shell/frmChgPwd.h"

#include "core/lasterror.h"
#include "core/messages.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/passwordbox.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* makePasswordBox(QWidget* parent, const char* name, const QRect& place)
{
    QLineEdit* box = ui::NewPasswordBox(parent, QString::fromLatin1(name), 8);
    box->setGeometry(place);
    return box;
}

}  // namespace

frmChgPwd::frmChgPwd(const QString& workerName, QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowStaysOnTopHint),
      m_strWorkerName(workerName)
{
    setObjectName(QStringLiteral("frmChgPwd"));
    setWindowTitle(QStringLiteral("修改口令"));

    lblPwd[0] = new QLabel(QStringLiteral("新口令"), this);
    lblPwd[0]->move(ui::TwipsPoint(720, 435));
    lblPwd[1] = new QLabel(QStringLiteral("确认口令"), this);
    lblPwd[1]->move(ui::TwipsPoint(720, 930));
    for (std::size_t i = 0; i < lblPwd.size(); ++i) {
        lblPwd[i]->setObjectName(QStringLiteral("lblPwd%1").arg(i));
        // Registers the labels as elements 0 and 1 of the lblPwd control array, matching their
        // indexes.
        ui::SetControlArrayElement(lblPwd[i], QStringLiteral("lblPwd"), static_cast<int>(i));
    }
    txtPwd = makePasswordBox(this, "txtPwd", ui::TwipsRect(1800, 345, 2175, 330));
    lblPwd[0]->setBuddy(txtPwd);
    txtPwdConfirm = makePasswordBox(this, "txtPwdConfirm", ui::TwipsRect(1800, 840, 2175, 330));
    lblPwd[1]->setBuddy(txtPwdConfirm);

    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(480, 1395, 1125, 330));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(2970, 1395, 1125, 330));
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);
    cmdOK->setEnabled(false);

    setFixedSize(ui::TwipsSize(4530, 1920));

    On(txtPwd, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(txtPwdConfirm, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    LIB_CenterForm(*this, 0);
}

void frmChgPwd::txtBox_Change()
{
    // Once enabled, OK stays enabled even if a box is emptied again; the result of
    // ChangeWorkerPassword then decides.
    if (!txtPwd->text().isEmpty() && !txtPwdConfirm->text().isEmpty())
        cmdOK->setEnabled(true);
}

void frmChgPwd::cmdOK_Click()
{
    // A refused or failed change keeps the dialog open for another try.
    if (saveNewPassword())
        LIB_UnloadForm(this);
}

bool frmChgPwd::saveNewPassword()
{
    return ReportPasswordChange(ChangeWorkerPassword(m_strWorkerName, txtPwd->text(), txtPwdConfirm->text()), txtPwd);
}

bool ReportPasswordChange(PasswordChangeResult result, QWidget* newPasswordBox)
{
    if (result == PasswordChangeResult::Stored)
        return true;
    // Failed goes to the error reporter and shows no message of its own.
    if (result == PasswordChangeResult::Failed) {
        LIB_ErrorHandle();
        return false;
    }
    const QString message = PasswordChangeMessage(result);
    if (!message.isEmpty())
        LIB_ShowMsg(message, 0);
    // Only an Empty result moves the focus back to the new-password box, and only when a box was
    // passed in.
    if (result == PasswordChangeResult::Empty && newPasswordBox)
        newPasswordBox->setFocus(Qt::OtherFocusReason);
    return false;
}
