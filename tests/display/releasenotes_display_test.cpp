// The release-notes viewer on a real X server, opened as a worker opens it:
// the about box's link "查看最新更新" on the demo client, whose folder holds
// one issue of this module's notes. The worker switches the grouping from the
// header's menu, zooms and opens an item's document.

#include "infocenter/frmLastUpdating.h"
#include "platform/ui/desktop.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "shell/frmCircLogo.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;
using Menu = frmLastUpdating::MenuItem;

// Opens the release-notes viewer from the about box's link and drives it inside a queued modal
// handler. The handler is registered before the click on the link, because that click blocks in
// the viewer's modal loop until the handler closes it. The desktop handler is swapped for one that
// records open requests instead of acting on them, and the previous one is restored afterwards.
// Inside the handler, menu choices are queued before each click on the header's button, then zoom
// keys and F5 are checked against the grid and the recorded requests.
class ReleaseNotesOnScreen : public displaytest::DemoDesktop {};

using displaytest::Shot;

TEST_F(ReleaseNotesOnScreen, the_about_boxs_link_shows_the_demo_notes_grouped_switched_zoomed_and_opened)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    Click(QStringLiteral("menu"), QStringLiteral("mnuHelpAbout"));
    auto* about = qobject_cast<frmCircLogo*>(WaitForForm(QStringLiteral("frmCircLogo")));
    ASSERT_NE(about, nullptr);

    std::vector<ui::DesktopRequest> opened;
    // Returning true reports the request as handled, so no document really opens; the returned
    // previous handler is restored at 582.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        opened.push_back(request);
        return true;
    });
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            shown = true;
            auto& viewer = dynamic_cast<frmLastUpdating&>(dialog);
            ExpectOnScreen(viewer, QStringLiteral("借阅转办 - 最新更新"));
            EXPECT_EQ(viewer.size(), ui::TwipsSize(7680, 4560));
            ui::Grid& grid = *viewer.vsUpdating;
            QWidget* focus = displaytest::ActivateAsWorker(viewer);
            EXPECT_EQ(focus, &grid) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
            // The demo issue: one group, its four notes, newest loaded first.
            ASSERT_EQ(grid.Rows(), 6);
            EXPECT_TRUE(viewer.IsGroupRow(1));
            EXPECT_EQ(grid.TextMatrix(1, 1).toStdString(), "2026-11-30");
            EXPECT_TRUE(grid.TextMatrix(2, 1).startsWith(QStringLiteral("登录窗口可查看最新更新\r\n  ")));
            EXPECT_GE(grid.geometry().right(), viewer.width() * 9 / 10);
            Shot(viewer, QStringLiteral("releasenotes-by-issue"));

            QHeaderView* header = grid.horizontalHeader();
            // The centre of header section 0 in viewport coordinates: its viewport offset plus
            // half its width, at half the header's height.
            const QPoint menuButton(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
            // The choice is queued first because the popup runs its own loop during the click.
            messages.queueMenu(Menu::mnuDisplayByCatalog);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, menuButton);
            EXPECT_EQ(viewer.m_DisplayMode, frmLastUpdating::kByCatalog);
            EXPECT_EQ(grid.TextMatrix(1, 1).toStdString(), "借阅");
            Shot(viewer, QStringLiteral("releasenotes-by-catalog"));

            messages.queueMenu(Menu::mnuDisplayByGroup);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, menuButton);
            EXPECT_EQ(viewer.m_DisplayMode, frmLastUpdating::kFlatList);
            // The flat list drops the group row: the header plus the four notes.
            EXPECT_EQ(grid.Rows(), 5);
            QTest::keyClick(&grid, Qt::Key_Plus);
            QTest::keyClick(&grid, Qt::Key_Plus);
            EXPECT_EQ(grid.FontSize(), 10.0);
            Shot(viewer, QStringLiteral("releasenotes-flat-zoomed"));

            // Model row 0, column 2 is clicked to make it current, so F5 acts on that item and
            // exactly one request is recorded.
            const QModelIndex item = grid.model()->index(0, 2);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(item).center());
            QTest::keyClick(&grid, Qt::Key_F5);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_TRUE(QUrl(opened[0].target).toLocalFile().endsWith(QStringLiteral("Update/借阅转办/zi4-2026-11-30.xml")))
                << opened[0].target.toStdString();

            // Escape leaves it open; the close box closes it.
            QTest::keyClick(&grid, Qt::Key_Escape);
            EXPECT_TRUE(viewer.isVisible());
            // Closing ends the viewer's modal loop, which lets the click at 581 return.
            viewer.close();
        },
        QStringLiteral("frmLastUpdating"));
    QTest::mouseClick(about->lblViewUpdate, Qt::LeftButton);
    // Restored only after the click has returned, so every request made while the viewer was open
    // went to the recorder.
    ui::SetDesktopHandler(previous);
    EXPECT_TRUE(shown);
    const QPointer<QWidget> aboutGuard(about);
    about->close();
    EXPECT_TRUE(displaytest::WaitGone(aboutGuard));
}

}  // namespace
