#pragma once

// The older login dialog: the worker check of the splash and login window in
// a small modal dialog, with the password change (F1) in frmChgPwd. It checks
// the worker and nothing else (no right, no workstation, no start-up data);
// it reports its outcome in gblnDlgOk. No command of the program opens it.

#include "core/form.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public Form {
    Q_OBJECT

public:
    explicit frmLogin(QWidget* parent = nullptr);

    QLabel* lblName = nullptr;
    QLineEdit* txtName = nullptr;  // the worker number, at most 4 characters
    QLabel* lblPwd = nullptr;
    QLineEdit* txtPwd = nullptr;  // the password, at most 10 characters
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void txtBox_Change();
    void cmdOK_Click();
    void cmdCancel_Click();
    void F1_Press();
    // The worker check; on a pass the worker becomes the session's.
    bool checkWorker();
    // checkWorker, with the program ended when it fails with a run-time error.
    bool workerPasses();
};
