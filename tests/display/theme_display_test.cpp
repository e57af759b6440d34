// The demo client folder's sample theme on a real X server: the main window
// is themed at start-up, and an edited copy of the descriptor shows its own
// colours, while a window opened later keeps its own look.

#include "addins/cThemesCollection.h"
#include "consign/desk/frmConsign.h"
#include "db/demotheme.h"
#include "platform/ui/forms.h"
#include "shell/addinhooks.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

const QString kMainCaption = QStringLiteral("澜汐文献信息服务系统Vorlex1.0 - 借阅转办");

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

}  // namespace
