#pragma once

// The splash, login, password-change and about window.

#include "core/form.h"

#include <QString>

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
};

// Set once the worker check of a login has passed; the re-login reads it.
extern bool gblnDlgOk;
