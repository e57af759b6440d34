#pragma once

// The older login dialog's password change: the worker who has just passed
// the worker check in frmLogin types the new password twice; OK stores it
// (as its digest) and closes without a message, Cancel closes.

#include "core/form.h"
#include "shell/workercheck.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the worker is shown after a password change, shared by this dialog
// and the login window's change mode: a failure goes to the error reporter,
// a refused change shows its message, and a new password of blanks only puts
// the focus back in its box. True when the password was stored; the caller
// says so where it does.
bool ReportPasswordChange(PasswordChangeResult result, QWidget* newPasswordBox);

class frmChgPwd : public Form {
    Q_OBJECT

public:
    // The worker number as frmLogin's box holds it; trimmed and upper-cased
    // when the password is stored.
    explicit frmChgPwd(const QString& workerName, QWidget* parent = nullptr);

    // 0 "新口令", 1 "确认口令" (object names "lblPwd0", "lblPwd1").
    std::array<QLabel*, 2> lblPwd{};
    QLineEdit* txtPwd = nullptr;  // the new password, at most 8 characters
    QLineEdit* txtPwdConfirm = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void txtBox_Change();
    void cmdOK_Click();
    // True when the new password was stored.
    bool saveNewPassword();

    QString m_strWorkerName;
};
