/*
 * Builds and runs the administrator-override dialog. AskOverride answers at once from the two
 * flags when the mode is off or the override is already granted. Otherwise it shows the refusal's
 * message text and waits modally, and the buttons decide the result through the flags. OK sets
 * m_blnAdmAuth once the typed password matches the stored one, while Cancel, Escape and the close
 * box clear both flags and untick the main window's mode item. Because the dialog object is kept
 * between uses, each showing empties the password box.
 */
#include "shell/frmAdmAuth.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/messages.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/passwordbox.h"
#include "platform/ui/twips.h"
#include "shell/frmMain.h"
#include "shell/workercheck.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The main window's switch of the override mode.
const QString kModeItem = QStringLiteral("mnuAssistAdmin");

}  // namespace

frmAdmAuth::frmAdmAuth(QWidget* parent)
    : Form(parent,
           Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           ui::FormKind::Hidden)
{
    setObjectName(QStringLiteral("frmAdmAuth"));
    setWindowTitle(QStringLiteral("越权处理"));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(ui::TwipsRect(195, 210, 3690, 300));
    lblTitle = new QLabel(QStringLiteral("请输入越权口令："), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(ui::TwipsPoint(195, 720));
    txtPassword = ui::NewPasswordBox(this, QStringLiteral("txtPassword"));
    txtPassword->setGeometry(ui::TwipsRect(1685, 645, 2200, 300));
    lblTitle->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("确认(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(1725, 1140, 1000, 320));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(2885, 1140, 1000, 320));
    cmdCancel->setAutoDefault(false);
    // Escape answers as 取消 does: the override mode goes off.
    SetCancelButton(cmdCancel);
    cmdOK->setEnabled(false);

    setFixedSize(ui::TwipsSize(4005, 1605));

    // OK is enabled only while the box holds text, and Form_Activate disables it again on each
    // showing.
    On(txtPassword, &QLineEdit::textChanged, [this](const QString& text) { cmdOK->setEnabled(!text.isEmpty()); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    LIB_CenterForm(*this, 0);
}

void frmAdmAuth::SetOverrideMode(bool checkAdmAuth, bool admAuth)
{
    m_blnCheckAdmAuth = checkAdmAuth;
    m_blnAdmAuth = admAuth;
}

bool frmAdmAuth::AskOverride(const QString& messageCode)
{
    if (!m_blnCheckAdmAuth)
        return false;
    // Granted earlier in the same operation.
    if (m_blnAdmAuth)
        return true;
    // A false result from Trap counts as a refusal and clears any grant.
    const bool asked = Trap([&] {
        lblMessage->setText(LIB_GetMsgText(messageCode));
        ShowModal();
    });
    if (!asked) {
        m_blnAdmAuth = false;
        return false;
    }
    // After the modal run the flag holds what the buttons set, which is true only after a matching
    // password.
    return m_blnAdmAuth;
}

void frmAdmAuth::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    // The password box is emptied on every showing, not only the first, because the same dialog
    // object is reused.
    Trap([this] { Form_Activate(); });
}

void frmAdmAuth::Form_Activate()
{
    txtPassword->clear();
    txtPassword->setFocus(Qt::ActiveWindowFocusReason);
    cmdOK->setEnabled(false);
}

bool frmAdmAuth::passwordMatches(const QString& typed)
{
    // The stored row, not the password typed at login: a password changed
    // since then is the one that counts.
    const StoredPasswordResult check = CheckStoredPassword(gstrWorkerNo, typed);
    // A query failure is reported and counts as no match.
    if (check == StoredPasswordResult::QueryFailed)
        LIB_ErrorHandle();
    return check == StoredPasswordResult::Matches;
}

void frmAdmAuth::cmdOK_Click()
{
    if (passwordMatches(txtPassword->text())) {
        m_blnAdmAuth = true;
        done(QDialog::Accepted);
        return;
    }
    // No message: the box empties and waits for another try.
    txtPassword->clear();
    txtPassword->setFocus(Qt::OtherFocusReason);
}

void frmAdmAuth::cmdCancel_Click()
{
    // Cancelling switches the override mode off until it is switched on again.
    m_blnCheckAdmAuth = false;
    // The mode item is unticked only when the main window and its command bar both exist and the
    // bar holds that item.
    if (frmMain* main = frmMain::Instance(); main && main->cmdBar && main->cmdBar->HasItem(kModeItem))
        main->cmdBar->Item(kModeItem).SetChecked(false);
    m_blnAdmAuth = false;
    done(QDialog::Rejected);
}

void frmAdmAuth::closeEvent(QCloseEvent* event)
{
    // An unloaded or hidden dialog closes normally. A visible one ignores the close and cancels
    // instead, so it stays loaded with the mode switched off.
    if (IsUnloaded() || !isVisible()) {
        Form::closeEvent(event);
        return;
    }
    event->ignore();
    Trap([this] { cmdCancel_Click(); });
}
