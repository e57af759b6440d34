// The add-in manager on a real X server, opened as a worker opens it: 工具 →
// 插件管理(&E) on the demo client, first with no add-in, then with two add-ins
// in the collection, one of them marked for removal.

#include "addins/cAddinsCollection.h"
#include "addins/frmAddinManager.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;

// Adds nothing of its own; each test gets DemoDesktop's fresh copy of the demo library, its client
// folder and its exit capture.
class AddinManagerOnScreen : public displaytest::DemoDesktop {};

// Handles pending events first so queued layout and text changes reach the window, then repaints
// at once, so the saved image shows the state the test has just checked.
void Shot(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    window.repaint();
    displaytest::SaveShot(window, name);
}

TEST_F(AddinManagerOnScreen, the_tools_command_shows_the_manager_empty_then_with_its_addins)
{
    // Without a main window the menu clicks below have nothing to act on, so the test stops here.
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuToolAddins"));
    // Null comes either from WaitForForm timing out or from a form of another class, and both fail
    // the next assertion.
    auto* manager = qobject_cast<frmAddinManager*>(WaitForForm(QStringLiteral("frmAddinManager")));
    ASSERT_NE(manager, nullptr);
    ExpectOnScreen(*manager, QStringLiteral("插件管理器"));
    EXPECT_EQ(manager->size(), ui::TwipsSize(7365, 4605));
    // The focused widget may be null, hence the "nothing" in the failure message.
    QWidget* focus = displaytest::ActivateAsWorker(*manager);
    EXPECT_EQ(focus, manager->tvTree) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    // With an empty collection only installing makes sense, so UnInstall starts disabled.
    EXPECT_TRUE(manager->Button(QStringLiteral("Install"))->isEnabled());
    EXPECT_FALSE(manager->Button(QStringLiteral("UnInstall"))->isEnabled());
    Shot(*manager, QStringLiteral("addinmanager-empty"));

    // Two add-ins as the collection holds them: one loaded with its picture,
    // one marked for removal.
    cAddinsCollection* addins = AddinsCollection();
    ASSERT_NE(addins, nullptr);
    auto sample = std::make_shared<cAddin>();
    sample->ID = QStringLiteral("sample");
    sample->Name = QStringLiteral("样例插件");
    sample->Version = QStringLiteral("1.10");
    sample->Provider = QStringLiteral("澜汐软件");
    sample->Description = QStringLiteral("记录借阅转办的每一次操作，供馆员日后查阅。");
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(QColor(200, 220, 240));
    sample->DemoPic = QPixmap::fromImage(picture);
    sample->Status = cAddin::kLoaded;
    // Each add-in is keyed by its ID, so the tree's node keys below are "K" plus that ID, in the
    // order added.
    addins->Addins().Add(sample, sample->ID);
    auto marked = std::make_shared<cAddin>();
    marked->ID = QStringLiteral("old");
    marked->Name = QStringLiteral("旧版统计");
    marked->Status = cAddin::kMarked;
    addins->Addins().Add(marked, marked->ID);

    // The manager is already open; the test expects a second click on the same command to list the
    // two add-ins in it.
    Click(QStringLiteral("menu"), QStringLiteral("mnuToolAddins"));
    EXPECT_EQ(manager->tvTree->Keys(), (QStringList{"Ksample", "Kold"}));
    // The description shown is the first add-in's, so the loaded sample is the selected node.
    EXPECT_EQ(manager->lblDesc->text(), sample->Description);
    EXPECT_TRUE(manager->Button(QStringLiteral("UnInstall"))->isEnabled());
    Shot(*manager, QStringLiteral("addinmanager-loaded"));

    // An add-in already marked for removal cannot be uninstalled again, so selecting it disables
    // the button.
    manager->tvTree->ClickNode(QStringLiteral("Kold"));
    EXPECT_FALSE(manager->Button(QStringLiteral("UnInstall"))->isEnabled());
    Shot(*manager, QStringLiteral("addinmanager-marked"));
    manager->close();
}

}  // namespace
