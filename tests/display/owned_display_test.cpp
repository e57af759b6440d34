// The modeless windows the main window owns, on a real X server with a
// window manager: each stays in front of the main window when the worker
// clicks the main window (the window manager raises the main window's frame
// and gives it the focus), as the worker's way back to it is otherwise only
// the window list. A window the worker chooses from the menu comes in front
// of the others and is the one on top after such a click, also when the
// window manager never gave it the focus.

#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/xdisplay.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
                [&] { return testsupport::XStackPlace(*shown) > testsupport::XStackPlace(main()); }, testsupport::kScreenWait))
                << shown->objectName().toStdString() << " fell behind the main window";
        }
    }
}

// True when the X server stacks `top` above each of `others`.
bool StackedAbove(const QWidget& top, const std::vector<const QWidget*>& others)
{
    const int place = testsupport::XStackPlace(top);
    for (const QWidget* other : others) {
        if (place <= testsupport::XStackPlace(*other))
            return false;
    }
    return place >= 0;
}

TEST_F(OwnedWindowsOnScreen, a_window_chosen_from_the_menu_comes_in_front_of_the_others_and_stays_there_at_a_click_on_the_main_window)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    struct Case {
        const char* key;
        const char* window;
    } const cases[] = {
        {"mnuStatReader", "frmRedrInfo"},
        {"mnuStatBook", "frmBookInfo"},
        {"mnuStatWork", "frmStatJob"},
    };
    std::vector<QPointer<QWidget>> windows;
    for (const Case& c : cases) {
        Click(QStringLiteral("menu"), QString::fromLatin1(c.key));
        QWidget* window = WaitForForm(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr) << c.window;
        ASSERT_TRUE(testsupport::WaitViewable(*window)) << c.window;
        // The application has seen it mapped: what the opening asks of the
        // focus has gone to the server before the worker's next step.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << c.window;
        windows.emplace_back(window);
    }
    // The main window's menu, where no owned window lies: while the pointer
    // rests there, a window manager whose focus follows the pointer gives the
    // focus to none of them by itself.
    const QPoint menu = main().cmdBar->mapToGlobal(QPoint(4, main().cmdBar->height() / 2));
    for (const QPointer<QWidget>& window : windows)
        ASSERT_FALSE(window->frameGeometry().contains(menu)) << window->objectName().toStdString();
    // The pointer starts there, so that the worker's way into a window
    // crosses into it.
    QCursor::setPos(menu);
    // The windows' openings each moved the focus; the main window takes it
    // back under the pointer, and its raise of the owned windows follows.
    // On a busy machine that comes late: the worker's first step waits for it.
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main(); }, testsupport::kScreenWait));
    QCoreApplication::processEvents();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].key);
        QWidget& chosen = *windows[i];
        QWidget& used = *windows[(i + 1) % windows.size()];
        std::vector<const QWidget*> others{&main()};
        for (const QPointer<QWidget>& window : windows) {
            ASSERT_TRUE(window && window->isVisible());
            if (window != &chosen)
                others.push_back(window);
        }

        // The worker works in another of the windows, then goes to the main
        // window's menu: the main window takes the focus, and the owned
        // windows come back in front of it, that one on top.
        std::vector<const QWidget*> notUsed{&main()};
        for (const QPointer<QWidget>& window : windows) {
            if (window != &used)
                notUsed.push_back(window);
        }
        // A raise the application still had queued can bury it again: the
        // worker then brings it up once more.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (StackedAbove(used, notUsed))
                    return true;
                testsupport::XRaiseFrame(used);
                return false;
            },
            testsupport::kScreenWait));
        ASSERT_EQ(displaytest::ActivateAsWorker(used) ? QApplication::activeWindow() : nullptr, &used);
        QCursor::setPos(menu);
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main(); }, testsupport::kScreenWait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return StackedAbove(used, notUsed); }, testsupport::kScreenWait));

        {
            // The focus stays with the main window under the pointer: the
            // chosen window never hears that it had the focus.
            const testsupport::XFocusWithheld withheld(chosen);
            Click(QStringLiteral("menu"), QString::fromLatin1(cases[i].key));
            EXPECT_TRUE(QTest::qWaitFor([&] { return StackedAbove(chosen, others); }, testsupport::kScreenWait))
                << cases[i].window << " stayed behind";

            // A click on the main window: its frame goes to the top, then
            // every owned window comes back in front of it, the chosen one on
            // top of them all.
            testsupport::XRaiseFrame(main());
            QTest::mouseClick(&main(), Qt::LeftButton, Qt::NoModifier, main().rect().center());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return StackedAbove(chosen, others) &&
                           std::all_of(others.begin() + 1, others.end(), [&](const QWidget* owned) {
                               return StackedAbove(*owned, {&main()});
                           });
                },
                testsupport::kScreenWait))
                << cases[i].window << " is not on top after the click on the main window";
        }
        displaytest::SaveShot(main(), QStringLiteral("owned-%1-in-front").arg(QString::fromLatin1(cases[i].window)));
    }
}

// A click on the uncovered part of an owned window that another owned window
// partly covers brings it up over that one, also under a window manager that
// raises no window at a click (twm).
TEST_F(OwnedWindowsOnScreen, a_click_on_a_partly_covered_window_brings_it_over_the_other)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    ASSERT_TRUE(testsupport::WaitViewable(main()));
    std::vector<QWidget*> windows;
    for (const auto& [key, name] : {std::pair{"mnuStatReader", "frmRedrInfo"}, std::pair{"mnuStatWork", "frmStatJob"}}) {
        Click(QStringLiteral("menu"), QString::fromLatin1(key));
        QWidget* window = WaitForForm(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr) << name;
        ASSERT_TRUE(testsupport::WaitViewable(*window)) << name;
        windows.push_back(window);
    }
    QWidget& covered = *windows[0];
    QWidget& over = *windows[1];
    // The second window lies over the right part of the first.
    const QRect first = covered.frameGeometry();
    over.move(first.left() + first.width() / 2, first.top() + 40);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (StackedAbove(over, {&covered}))
                return true;
            testsupport::XRaiseFrame(over);
            return false;
        },
        testsupport::kScreenWait));
    const QRect overOnScreen = testsupport::XStateOf(over).rootGeometry;
    ASSERT_TRUE(QTest::qWaitFor([&] { return overOnScreen.left() > testsupport::XStateOf(covered).rootGeometry.left() + 60; },
                                testsupport::kScreenWait));

    // The worker points at the left part, which nothing covers, and clicks.
    const QRect coveredOnScreen = testsupport::XStateOf(covered).rootGeometry;
    const QPoint spot(coveredOnScreen.left() + 30, coveredOnScreen.center().y());
    ASSERT_FALSE(overOnScreen.contains(spot));
    ASSERT_EQ(displaytest::ActivateAsWorker(covered, spot) ? QApplication::activeWindow() : nullptr, &covered);
    QWidget* target = covered.childAt(covered.mapFromGlobal(spot));
    QTest::mouseClick(target ? target : &covered, Qt::LeftButton, Qt::NoModifier,
                      (target ? target : &covered)->mapFromGlobal(spot));
    EXPECT_TRUE(QTest::qWaitFor([&] { return StackedAbove(covered, {&over}); }, testsupport::kScreenWait))
        << "the window clicked stayed under the other";
    displaytest::SaveShot(main(), QStringLiteral("owned-clicked-in-front"));
}

}  // namespace
