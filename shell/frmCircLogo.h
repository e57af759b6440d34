#pragma once

// The splash, login, password-change and about window. One borderless window
// in four modes: the bare splash while the program starts (""), the login
// ("登录"), the change of the worker's own password ("修改密码") and the about
// box ("关于"). The main window opens it again modal for a re-login and
// modeless for the about box.

#include "core/form.h"
#include "core/selectresult.h"
#include "shell/workercheck.h"

#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmCircLogo : public Form {
    Q_OBJECT

public:
    explicit frmCircLogo(QWidget* parent = nullptr);

    // Shows the controls of a mode: "" (splash), "登录", "修改密码" or "关于".
    void subSetMode(const QString& mode);
    // Puts the text on the status line and paints it at once.
    void subShowStatus(const QString& text);
    // The login button's handler; the start-up runs it for a command-line login.
    void cmdLogin_Click();

    // The window serves a re-login from the main window.
    bool m_bReLogin = false;

    // The current mode text.
    const QString& Mode() const { return m_strMode; }
    // The window's own mouse pointer: vbHourglass while it works, else vbDefault.
    int MousePointer() const { return m_intMousePointer; }
    void SetMousePointer(int pointer);

    QLabel* imgLogo = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblUser = nullptr;
    QComboBox* cboUser = nullptr;
    QLabel* lblPwd = nullptr;
    QLineEdit* txtPwd = nullptr;
    QPushButton* cmdLogin = nullptr;
    QLabel* lblNewPwd = nullptr;
    QLineEdit* txtNewPwd = nullptr;
    QLabel* lblPwdConfirm = nullptr;
    QLineEdit* txtPwdConfirm = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    // The two links at the top: the password change and the exit.
    QLabel* lblUpdate = nullptr;
    QLabel* lblExit = nullptr;
    // The about lines' captions: 0 version, 1 module, 2 support, 3 licensed
    // user, 4 copyright, 5 release (object names "lblAbout0" ...).
    std::array<QLabel*, 6> lblAbout{};
    QLabel* lblModule = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblWebPage = nullptr;
    QLabel* lblLib = nullptr;
    QLabel* lblIssue = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* lblViewLicense = nullptr;
    QLabel* lblViewUpdate = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    // Escape is the way out of the mode shown: the password change's 取消,
    // the exit link of the login (which asks first) and of the about box;
    // the bare splash has none.
    void reject() override;

private:
    void buildControls();
    void placeControls();
    void fillAbout();

    void loginSteps();
    qint16 CheckWorkerLogin();
    bool candidateHoldsRight(const QString& code) const;
    qint16 checkWorkstation();
    void refuseLogin();
    bool loadAfterLogin();

    bool SaveNewPassword();

    void lblUpdate_Click();
    void lblExit_Click();
    void cmdSave_Click();
    void cmdCancel_Click();
    void lblViewLicense_Click();
    void lblViewUpdate_Click();
    void lblWebPage_Click();
    bool cboUser_KeyPress(QKeyEvent& key);

    bool m_bBusy = false;
    QString m_strMode;
    bool m_bCloseOnLostFocus = false;
    int m_intMousePointer = 0;
    // Who the last passed worker check is about to let in. It becomes the
    // session's worker only once every check of the login has passed, so
    // that a refused attempt, or a refused re-login, leaves the running
    // worker's identity whole.
    WorkerLoginValues m_candidate;
};

// Start-up data of subsystems built after the shell (the e-mail options) is
// loaded after a login by loaders they register here at program start; they
// run in registration order, after the reader captions and before the reader
// barcode reading rule.
void RegisterLoginLoader(std::function<void()> loader);
