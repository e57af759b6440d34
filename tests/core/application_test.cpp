#include "core/application.h"

#include "platform/ui/messageseam.h"
#include "tests/support/str.h"

#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// The application object of every test is the program's own, made as the
// client makes it.

// Qt appends the application display name, where one was set, to the title
// the platform shows for every window and box (" — 借阅转办" on X11); unset,
// Qt reports the application name in its place and appends nothing.
TEST(ProgramApplication, sets_no_display_name_so_titles_are_exactly_the_captions)
{
    EXPECT_EQ(Str(QCoreApplication::applicationName()), "vorlex");
    EXPECT_EQ(Str(QGuiApplication::applicationDisplayName()), Str(QCoreApplication::applicationName()));

    QDialog options;
    options.setWindowTitle(QStringLiteral("系统选项"));
    EXPECT_EQ(Str(options.windowTitle()), "系统选项");
    const std::unique_ptr<QMessageBox> box =
        ui::buildMessageBox({.code = {}, .title = QStringLiteral("提示"), .text = QStringLiteral("x")});
    EXPECT_EQ(Str(box->windowTitle()), "提示");
}

TEST(ProgramApplication, every_window_carries_the_program_icon_in_every_size)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
    }
    QDialog window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

}  // namespace
