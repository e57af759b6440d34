#include "shell/frmChgPwd.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/workerpassword.h"
#include "platform/runtime/strings.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return {ui::TwipsToScreenPixels(left), ui::TwipsToScreenPixels(top), ui::TwipsToScreenPixels(width),
            ui::TwipsToScreenPixels(height)};
}

QLineEdit* makePasswordBox(QWidget* parent, const char* name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(8);
    box->setEchoMode(QLineEdit::Password);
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
    lblPwd[0]->move(ui::TwipsToScreenPixels(720), ui::TwipsToScreenPixels(435));
    lblPwd[1] = new QLabel(QStringLiteral("确认口令"), this);
    lblPwd[1]->move(ui::TwipsToScreenPixels(720), ui::TwipsToScreenPixels(930));
    for (std::size_t i = 0; i < lblPwd.size(); ++i)
        lblPwd[i]->setObjectName(QStringLiteral("lblPwd%1").arg(i));
    txtPwd = makePasswordBox(this, "txtPwd", twipsRect(1800, 345, 2175, 330));
    lblPwd[0]->setBuddy(txtPwd);
    txtPwdConfirm = makePasswordBox(this, "txtPwdConfirm", twipsRect(1800, 840, 2175, 330));
    lblPwd[1]->setBuddy(txtPwdConfirm);

    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(480, 1395, 1125, 330));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsRect(2970, 1395, 1125, 330));
    cmdCancel->setAutoDefault(false);
    cmdOK->setEnabled(false);

    setFixedSize(ui::TwipsToScreenPixels(4530), ui::TwipsToScreenPixels(1920));

    On(txtPwd, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(txtPwdConfirm, &QLineEdit::textChanged, [this] { txtBox_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    LIB_CenterForm(*this, 0);
}

void frmChgPwd::txtBox_Change()
{
    if (!txtPwd->text().isEmpty() && !txtPwdConfirm->text().isEmpty())
        cmdOK->setEnabled(true);
}

void frmChgPwd::cmdOK_Click()
{
    if (saveNewPassword())
        LIB_UnloadForm(this);
}

bool frmChgPwd::saveNewPassword()
{
    if (txtPwdConfirm->text() != txtPwd->text()) {
        LIB_ShowMsg(QStringLiteral("ECM510"), 0);
        return false;
    }
    const QString newPassword = rt::Trim(txtPwd->text());
    // Nobody could log in with a password of blanks: the worker would be locked out.
    if (newPassword.isEmpty()) {
        LIB_ShowMsg(QStringLiteral("E新口令不能为空，请重新输入！"), 0);
        txtPwd->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString worker = LIB_SqlQuote(rt::Trim(m_strWorkerName).toUpper());

    LIB_DB_BeginTrans();
    auto rollback = qScopeGuard([] { LIB_DB_Rollback(); });
    // Locked first, so that a worker removed meanwhile is not taken for a
    // changed password.
    gstrSQL = QStringLiteral("SELECT wkr_no FROM lib_worker WHERE wkr_no=") + worker + QStringLiteral(" FOR UPDATE NOWAIT");
    SelectResult row;
    if (LIB_DB_Select(gstrSQL, row, 0) < 0) {
        // Ended before the report, so that no lock is held while the box is up.
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        return false;
    }
    if (row.RowCount() == 0) {
        LIB_DB_Rollback();
        LIB_ShowMsg(QStringLiteral("ECM500"), 0);
        return false;
    }
    // The digest stays out of gstrSQL, which the error reporter writes to the daily log.
    gstrSQL = QStringLiteral(" UPDATE lib_worker SET password=… WHERE wkr_no=") + worker;
    const QString update = QStringLiteral(" UPDATE lib_worker SET password=") +
                           LIB_SqlQuote(LIB_WorkerPasswordDigest(newPassword)) + QStringLiteral(" WHERE wkr_no=") + worker;
    if (LIB_DB_Execute(update, 0) < 0) {
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        return false;
    }
    rollback.dismiss();
    if (LIB_DB_CommitTrans() != 0) {
        LIB_ErrorHandle();
        return false;
    }
    return true;
}
