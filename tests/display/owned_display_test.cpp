// The modeless windows the main window owns, on a real X server with a
// window manager: each stays in front of the main window when the worker
// clicks the main window (the window manager raises the main window's frame
// and gives it the focus), as the worker's way back to it is otherwise only
// the window list.

#include "platform/ui/forms.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/xdisplay.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OwnedWindowsOnScreen : public displaytest::DemoDesktop {};

TEST_F(OwnedWindowsOnScreen, every_modeless_window_of_the_menu_stays_in_front_of_the_main_window_at_a_click_on_it)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    struct Case {
        const char* key;
        const char* window;
    } const cases[] = {
        {"mnuStatReader", "frmRedrInfo"},      {"mnuStatBook", "frmBookInfo"},
        {"mnuStatWork", "frmStatJob"},         {"mnuStatLogSearch", "frmLogSearch"},
        {"mnuStatLogStat", "frmLogStat"},      {"mnuOptionEmailOption", "frmEmailOption"},
        {"mnuOptionOption", "frmOption"},      {"mnuOptionBarReadRule", "frmBarReadRule"},
        {"mnuFindText", "frmFindText"},        {"mnuToolTheme", "frmThemeManager"},
        {"mnuToolAddins", "frmAddinManager"},  {"mnuToolNews", "frmNewsManager"},
        {"mnuHelpAbout", "frmCircLogo"},
    };
    std::vector<QPointer<QWidget>> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Click(QStringLiteral("menu"), QString::fromLatin1(c.key));
        QWidget* window = WaitForForm(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isWindow());
        ASSERT_TRUE(testsupport::WaitViewable(*window));
        opened.emplace_back(window);
        // The owner is named to the window manager.
        EXPECT_EQ(testsupport::XTransientFor(*window), static_cast<quint32>(main().internalWinId()));

        // The worker clicks the main window: its frame goes to the top, it
        // takes the focus (unless it had it) and the click arrives.
        testsupport::XRaiseFrame(main());
        main().activateWindow();
        QTest::mouseClick(&main(), Qt::LeftButton, Qt::NoModifier, main().rect().center());
        for (const QPointer<QWidget>& shown : opened) {
            if (!shown || !shown->isVisible())
                continue;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return testsupport::XStackPlace(*shown) > testsupport::XStackPlace(main()); }, 3000))
                << shown->objectName().toStdString() << " fell behind the main window";
        }
    }
}

}  // namespace
