#pragma once

// The multiple-document main window.

#include <QMainWindow>

class QMdiArea;

class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load step. False when the window unloaded itself on the
    // way (it is then gone).
    bool Load();

    // The main window while it is loaded; nullptr before the login and after
    // it closed.
    static frmMain* Instance();

    QMdiArea* mdiArea() const { return m_mdiArea; }

private:
    QMdiArea* m_mdiArea = nullptr;
};
