// The program's boxes and Qt's file dialog on a real X server, as a worker
// reads them: a message box wide enough for its whole title, and the open-file
// dialog titled with the program's title when its caller gives none.

#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/xdisplay.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DialogsOnScreen : public displaytest::DemoDesktop {};

TEST_F(DialogsOnScreen, a_message_box_is_as_wide_as_its_whole_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString title = QStringLiteral("示范大学图书馆借阅转办系统：示范大学城市学院图书馆东校区流通服务部");
    const auto box = ui::buildMessageBox({.code = {}, .title = title, .text = QStringLiteral("完成。")});
    box->show();
    ASSERT_TRUE(testsupport::WaitViewable(*box));
    const testsupport::XWindowState state = testsupport::XStateOf(*box);
    EXPECT_EQ(state.title.toStdString(), title.toStdString());
    // Room beside the title for the title bar's icon and its three buttons.
    const int titleBar = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 4 * 24;
    EXPECT_GE(state.rootGeometry.width(), titleBar) << "the title bar cuts the title";
    displaytest::SaveShot(*box, QStringLiteral("long title"));
    box->close();
}

TEST_F(DialogsOnScreen, the_open_file_dialog_without_a_caption_carries_the_program_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            displaytest::ExpectOnScreen(dialog, QStringLiteral("借阅转办"));
            EXPECT_EQ(dialog.locale().language(), QLocale::Chinese);
            shown = true;
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.ShowOpen();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(open.FileName.isEmpty());
}

}  // namespace
