// The demo client folder's sample theme on a real X server: the main window
// is themed at start-up, and an edited copy of the descriptor shows its own
// colours, while a window opened later keeps its own look.

#include "addins/cThemesCollection.h"
#include "addins/frmThemeManager.h"
#include "consign/desk/frmConsign.h"
#include "core/config.h"
#include "db/demotheme.h"
#include "items/frmBookInfo.h"
#include "platform/ui/forms.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "shell/addinhooks.h"
#include "shell/frmMain.h"
#include "shell/mainsettings.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/packages.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using displaytest::kMainCaption;

class ThemeOnScreen : public displaytest::DemoDesktop {
protected:
    QString descriptorPath() const
    {
        return clientFolder() + QStringLiteral("/themes/") + QString::fromLatin1(demo::kSampleThemeFolder) +
               QStringLiteral("/theme.xml");
    }
};

TEST_F(ThemeOnScreen, the_sample_theme_colours_the_main_window_at_start_up)
{
    frmMain* main = Start(QStringLiteral("0001/1234"));
    ASSERT_NE(main, nullptr);
    displaytest::ExpectOnScreen(*main, kMainCaption);
    ASSERT_NE(gTheme, nullptr);
    EXPECT_EQ(gTheme->ID().toStdString(), "DefaultTheme");
    EXPECT_EQ(static_cast<const cTheme&>(*gTheme).Name().toStdString(), "青瓷");
    // The client area shows the glaze picture, the band and status line its colour.
    EXPECT_FALSE(main->mdiArea()->background().texture().isNull());
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(0xDE, 0xE6, 0xD6));
    EXPECT_EQ(main->sbStatusBar->palette().color(QPalette::Window), QColor(214, 230, 222));
    EXPECT_TRUE(main->sbPanels[0]->font().bold());
    displaytest::SaveShot(*main, QStringLiteral("theme-sample"));

    // A desk opened later keeps its own look until the theme is applied
    // again; then its array element lblTitle(0) takes the theme's colour.
    Click(QStringLiteral("menu"), QStringLiteral("mnuConsignApply"));
    auto* desk = qobject_cast<frmConsign*>(WaitForForm(QStringLiteral("frmConsign")));
    ASSERT_NE(desk, nullptr);
    displaytest::ExpectChildOnScreen(*desk, QStringLiteral("委托申请"));
    const QColor own = desk->lblTitle[0]->palette().color(QPalette::WindowText);
    ASSERT_NE(own, QColor(0x28, 0x50, 0x40));
    EXPECT_TRUE(gTheme->LoadTheme());
    EXPECT_TRUE(gTheme->ApplyTheme());
    EXPECT_EQ(desk->lblTitle[0]->palette().color(QPalette::WindowText), QColor(0x28, 0x50, 0x40));
    EXPECT_EQ(desk->lblTitle[1]->palette().color(QPalette::WindowText), own);
    displaytest::SaveShot(*main, QStringLiteral("theme-desk"));
}

TEST_F(ThemeOnScreen, an_edited_descriptor_shows_its_own_colours_and_a_missing_picture_is_skipped)
{
    QFile file(descriptorPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    QByteArray edited = original;
    edited.replace("<Value>176,204,190</Value>", "<Value>128,64,32</Value>");
    edited.replace("skin\\back.bmp", "skin\\gone.bmp");
    edited.replace("0xD6E6DE", "0x2040A0");
    ASSERT_NE(edited, original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
    file.close();

    frmMain* main = Start(QStringLiteral("0001/1234"));
    // The sample files stay as the demo tool wrote them for the next test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
    file.close();
    ASSERT_NE(main, nullptr);
    displaytest::ExpectOnScreen(*main, kMainCaption);
    EXPECT_TRUE(main->mdiArea()->background().texture().isNull());
    EXPECT_EQ(main->mdiArea()->background().color(), QColor(128, 64, 32));
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(0xA0, 0x40, 0x20));
    displaytest::SaveShot(*main, QStringLiteral("theme-edited"));
}

// The client folder's themes stay as the demo tool wrote them for the tests
// after this one, whatever the manager did to them.
class ThemeFolderRestorer {
public:
    explicit ThemeFolderRestorer(QString themes) : m_themes(std::move(themes)) {}
    ~ThemeFolderRestorer()
    {
        for (const QString& folder : QDir(m_themes).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (folder != QLatin1String(demo::kSampleThemeFolder))
                QDir(m_themes + u'/' + folder).removeRecursively();
        }
        for (const demo::DemoFile& file : demo::SampleThemeFiles()) {
            const QString path = m_themes + u'/' + file.path;
            QDir().mkpath(QFileInfo(path).path());
            QFile written(path);
            if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
                written.write(file.bytes);
        }
    }

private:
    QString m_themes;
};

TEST_F(ThemeOnScreen, the_theme_manager_installs_applies_and_uninstalls_themes_on_the_screen)
{
    const QString themes = clientFolder() + QStringLiteral("/themes");
    const ThemeFolderRestorer restorer(themes);
    frmMain* main = Start(QStringLiteral("0001/1234"));
    ASSERT_NE(main, nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuToolTheme"));
    auto* manager = qobject_cast<frmThemeManager*>(WaitForForm(QStringLiteral("frmThemeManager")));
    ASSERT_NE(manager, nullptr);
    displaytest::ExpectOnScreen(*manager, QStringLiteral("主题管理器"));
    EXPECT_EQ(manager->size(), ui::TwipsSize(7380, 4605));
    QWidget* focus = displaytest::ActivateAsWorker(*manager);
    EXPECT_EQ(focus, manager->tvTree) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    EXPECT_EQ(manager->tvTree->Keys(), QStringList{"ADefaultTheme"});
    EXPECT_EQ(manager->tvTree->NodeText(QStringLiteral("ADefaultTheme")), QStringLiteral("青瓷(当前应用主题)"));
    EXPECT_EQ(manager->lblDesc->text(), QStringLiteral("青灰的底色与冰裂纹，示例主题。"));
    EXPECT_FALSE(manager->Button(QStringLiteral("UnInstall"))->isEnabled());
    EXPECT_FALSE(manager->Button(QStringLiteral("Apply"))->isEnabled());
    QCoreApplication::processEvents();
    displaytest::SaveShot(*manager, QStringLiteral("thememanager-sample"));
    // Enter presses no button.
    const int boxesBefore = onScreen.boxesShown();
    QTest::keyClick(manager->tvTree, Qt::Key_Return);
    EXPECT_EQ(onScreen.boxesShown(), boxesBefore);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_EQ(manager->tvTree->Keys(), QStringList{"ADefaultTheme"});

    // A second theme: the sample under another id and folder, its band dark red.
    testsupport::Package entries;
    for (const demo::DemoFile& file : demo::SampleThemeFiles()) {
        QByteArray bytes = file.bytes;
        bytes.replace("id=\"DefaultTheme\" name=\"青瓷\"", "id=\"Garnet\" name=\"石榴红\"");
        bytes.replace("0xD6E6DE", "0x2020A0");
        QString path = file.path;
        path.replace(QLatin1String(demo::kSampleThemeFolder), QStringLiteral("divo.vorlex.zi4.garnet.1"));
        entries.emplace_back(path.toUtf8(), bytes);
    }
    const QString package = QDir(QDir::tempPath()).filePath(QStringLiteral("garnet-%1.htz").arg(QCoreApplication::applicationPid()));
    testsupport::WritePackage(package, entries);
    bool chosen = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            chosen = true;
            displaytest::ExpectOnScreen(dialog, QStringLiteral("选择要安装的界面主题"));
            // As the worker types it: the name box has the focus, and a
            // selection made in code does not change what it holds.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(package);
            dialog.accept();
        },
        QStringLiteral("dlgOpenFile"));
    const int before = onScreen.boxesShown();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("是否确定从 ") + package + QStringLiteral(" 中安装界面主题？")});
    manager->Button(QStringLiteral("Install"))->trigger();
    QFile::remove(package);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(onScreen.boxesShown(), before + 1);
    EXPECT_EQ(manager->tvTree->Keys(), (QStringList{"ADefaultTheme", "KGarnet"}));
    EXPECT_EQ(manager->tvTree->SelectedKey(), QStringLiteral("KGarnet"));

    manager->Button(QStringLiteral("Apply"))->trigger();
    EXPECT_EQ(gstrStyleID, QStringLiteral("Garnet"));
    EXPECT_EQ(manager->tvTree->Keys(), (QStringList{"KDefaultTheme", "AGarnet"}));
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(0xA0, 0x20, 0x20));

    manager->tvTree->ClickNode(QStringLiteral("KDefaultTheme"));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("您确定要卸载界面主题 青瓷 吗？")});
    manager->Button(QStringLiteral("UnInstall"))->trigger();
    EXPECT_EQ(manager->tvTree->Keys(), QStringList{"AGarnet"});
    EXPECT_FALSE(QFileInfo::exists(themes + u'/' + QString::fromLatin1(demo::kSampleThemeFolder)));
    QCoreApplication::processEvents();
    displaytest::SaveShot(*manager, QStringLiteral("thememanager-garnet"));
    manager->close();
}

// Started as scripts/run starts it, with the client folder relative to the
// folder it starts in: each theme application moves the working folder into
// the client folder, and the windows still read their files from it.
TEST_F(ThemeOnScreen, a_relative_client_folder_still_serves_the_windows_after_the_theme_moved_the_working_folder)
{
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::isRelativePath(QDir(started).relativeFilePath(clientFolder())));
    frmMain* main = Start(QStringLiteral("0001/1234"));
    ASSERT_NE(main, nullptr);
    displaytest::ExpectOnScreen(*main, kMainCaption);
    ASSERT_NE(gTheme, nullptr);
    for (int again = 0; again < 2; ++again) {
        EXPECT_TRUE(gTheme->LoadTheme());
        EXPECT_TRUE(gTheme->ApplyTheme());
    }
    EXPECT_NE(QDir::currentPath().toStdString(), started.toStdString()) << "the theme's picture moved the working folder";
    EXPECT_FALSE(main->mdiArea()->background().texture().isNull()) << "the picture was found each time";
    EXPECT_EQ(QFileInfo(gstrPaths[0]).canonicalFilePath().toStdString(),
              QFileInfo(clientFolder()).canonicalFilePath().toStdString());

    // The item window's search paths come from the client folder's CFG.
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatBook"));
    auto* items = qobject_cast<frmBookInfo*>(WaitForForm(QStringLiteral("frmBookInfo")));
    ASSERT_NE(items, nullptr);
    EXPECT_GT(items->cboQuickSearch->count(), 1) << "the search paths file was read";
}

}  // namespace
