#pragma once

// The display tests' desktop: the demo library, built once per run as
// scripts/run builds it (this machine at the main campus's lending desk),
// and for each test a fresh copy of its database, the client folder made the
// program's, every window registered as the program registers them, and
// worker 0001 logged in through the start-up window as "scripts/run
// 0001/1234" does. Every box the program shows appears on the X server and
// is checked there (OnScreenMessages) before the script answers it.

#include "tests/display/onscreen.h"
#include "tests/support/windowtest.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <memory>

class frmMain;
class QWidget;

namespace db {
class Connection;
}
namespace demo {
class FixtureBuilder;
}

namespace displaytest {

// The main window's caption once a worker has logged in.
inline const QString kMainCaption = QStringLiteral("澜汐文献信息服务系统Vorlex1.0 - 借阅转办");

class DemoDesktop : public testsupport::WindowTest {
protected:
    DemoDesktop();
    ~DemoDesktop() override;

    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Starts the program as scripts/run does, with the command line given;
    // the main window when the line logged a worker in.
    frmMain* Start(const QString& commandLine);

    frmMain& main() { return *m_main; }

    // Runs a command of the main window's menu bar or toolbar as a click on
    // it does, and the child window or loaded window it left in front.
    void Click(const QString& bar, const QString& key);

    // A loaded window by its name, waiting for it to come.
    QWidget* WaitForForm(const QString& name);

    // The rows a test adds to the demo library, on a session of its own.
    demo::FixtureBuilder& library();

    // The first value the select finds in the demo library; a failure of
    // the test when it finds none.
    QString DemoValue(const QString& sql);

    static QDate today();
    static QString clientFolder();

    OnScreenMessages onScreen{messages};
    ui::ScopedMessageSeam onScreenInstalled{onScreen};
    std::vector<int> exits;

private:
    QPointer<frmMain> m_main;
    std::shared_ptr<db::Connection> m_librarySession;
    std::unique_ptr<demo::FixtureBuilder> m_library;
    QString m_workingFolder;
};

}  // namespace displaytest
