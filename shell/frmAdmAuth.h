#pragma once

// The administrator override: while the override mode is on, a desk that
// meets a refusal which may be waived asks this dialog (AskOverride), and the
// logged-in worker's own password waives it for the operation at hand. The
// main window loads it hidden and keeps it for its whole life; its buttons
// only hide it, so its members keep their values between uses.

#include "core/form.h"
#include "core/pages.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The main window, which does not include this header, and the desks reach
// it through pages::Override.
class frmAdmAuth : public Form, public pages::Override {
    Q_OBJECT
    Q_INTERFACES(pages::Override)

public:
    explicit frmAdmAuth(QWidget* parent = nullptr);

    // The override mode is on: refusals that may be waived lead to this dialog.
    bool m_blnCheckAdmAuth = false;
    // The override was granted for the operation at hand; the caller sets it
    // back to False when the next operation begins.
    bool m_blnAdmAuth = false;
    // Sets both; the main window switches the mode off at its load.
    void SetOverrideMode(bool checkAdmAuth, bool admAuth) override;

    // Asked by a caller that meets a refusal which may be waived, with the
    // refusal's message code (which may carry a text to insert after its six
    // characters). True when the refusal is waived: the mode is on and the
    // override is granted, earlier in the same operation or now in the dialog.
    bool AskOverride(const QString& messageCode) override;

    QLabel* lblMessage = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The close box answers as Cancel does, and the dialog stays loaded.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Activate();
    void cmdOK_Click();
    void cmdCancel_Click();
    // True when the password is the one stored for the logged-in worker.
    bool passwordMatches(const QString& typed);
};
