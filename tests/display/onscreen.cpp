#include "tests/display/onscreen.h"

#include "platform/ui/forms.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QScreen>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace displaytest {

namespace {

using testsupport::Str;

// Runs `check` once the dialog's own loop has shown it, then ends the loop.
void RunShown(QDialog& dialog, const std::function<void()>& check)
{
    const QPointer<QDialog> guard(&dialog);
    // exec() shows the dialog before it enters its loop, where the posted
    // call is delivered.
    QMetaObject::invokeMethod(
        &dialog,
        [guard, check] {
            check();
            if (guard && guard->isVisible())
                guard->QDialog::done(QDialog::Rejected);
        },
        Qt::QueuedConnection);
    dialog.exec();
}

}  // namespace

void Shot(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    window.repaint();
    SaveShot(window, name);
}

void SaveShot(const QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("VORLEX_DISPLAY_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>| ]")), QStringLiteral("_"));
    const QString server = qEnvironmentVariable("DISPLAY").remove(u':');
    testsupport::GrabFromScreen(window).save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(file, server)));
}

void ExpectOnScreen(const QWidget& window, const QString& caption)
{
    SCOPED_TRACE(Str(caption));
    ASSERT_TRUE(testsupport::OnXServer()) << "not on an X server";
    ASSERT_TRUE(window.isWindow()) << "not a top-level window";
    ASSERT_TRUE(testsupport::WaitViewable(window)) << "the X server never mapped the window";
    // Placed, framed and stacked as the window manager will leave it.
    EXPECT_TRUE(testsupport::WaitSettled()) << "the window manager never finished with the window";
    const testsupport::XWindowState state = testsupport::XStateOf(window);
    EXPECT_GT(state.rootGeometry.width(), 0);
    EXPECT_GT(state.rootGeometry.height(), 0);
    const QRect screen = testsupport::ScreenRect();
    EXPECT_TRUE(screen.contains(state.rootGeometry))
        << "the window lies at " << state.rootGeometry.x() << "," << state.rootGeometry.y() << " "
        << state.rootGeometry.width() << "x" << state.rootGeometry.height() << ", outside the screen";
    // A window without a frame shows no title anywhere.
    if (!window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        EXPECT_EQ(Str(state.title), Str(caption));
    }
    EXPECT_TRUE(testsupport::WaitDrawn(window)) << "the screen where the window lies is a single colour";
    EXPECT_TRUE(testsupport::WaitShowsItself(const_cast<QWidget&>(window)))
        << "the screen does not show what the window paints: it is not drawn, or something lies over it";
    SaveShot(window, caption);
}

void ExpectChildOnScreen(const QWidget& child, const QString& caption)
{
    SCOPED_TRACE(Str(caption));
    ASSERT_TRUE(testsupport::OnXServer()) << "not on an X server";
    const QWidget* top = child.window();
    ASSERT_NE(top, &child) << "not a child window";
    ASSERT_TRUE(testsupport::WaitViewable(*top)) << "the X server never mapped the main window";
    EXPECT_TRUE(testsupport::WaitSettled()) << "the window manager never finished with the main window";
    const auto* frame = qobject_cast<const QMdiSubWindow*>(child.parentWidget());
    ASSERT_NE(frame, nullptr) << "not in a frame of the main window";
    EXPECT_EQ(Str(frame->windowTitle()), Str(caption));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.isVisible() && frame->isVisible(); }, testsupport::kScreenWait))
        << "not shown";
    EXPECT_GT(child.width(), 0);
    EXPECT_GT(child.height(), 0);
    const QRect place(testsupport::XStateOf(*top).rootGeometry.topLeft() + child.mapTo(top, QPoint(0, 0)), child.size());
    EXPECT_TRUE(testsupport::ScreenRect().contains(place)) << "the child lies outside the screen";
    EXPECT_TRUE(testsupport::WaitShowsItself(const_cast<QWidget&>(child)))
        << "the screen does not show what the child paints: it is not drawn, or something lies over it";
    SaveShot(*top, caption);
}

QWidget* ActivateAsWorker(QWidget& window, std::optional<QPoint> at)
{
    // The pointer goes where the window manager has put the window.
    EXPECT_TRUE(testsupport::WaitSettled()) << "the window manager never finished with the window";
    // The pointer goes where the worker clicks: a window manager that gives
    // the focus to the window under the pointer would take it away again.
    // On a busy machine the manager may still be placing the window when the
    // pointer comes, so the pointer lands beside it and the focus goes with
    // the pointer; the worker then moves to the window again, as one would.
    const auto approach = [&] {
        const QRect place = testsupport::XStateOf(window).rootGeometry;
        QCursor::setPos(window.screen(), at ? *at : place.center());
        window.activateWindow();
    };
    const auto focused = [&] {
        const QWidget* focus = QApplication::focusWidget();
        return QApplication::activeWindow() == &window && focus && focus->window() == &window;
    };
    // Active is not yet focused: the focus can still sit in the window that
    // opened this one until the activation's focus event has run, which on a
    // busy machine can be seconds. A focus that never comes in is the
    // caller's to report: it gets the widget the focus is in.
    const QDeadlineTimer deadline(testsupport::kScreenWait);
    do {
        if (QApplication::activeWindow() != &window)
            approach();
    } while (!QTest::qWaitFor(focused, 500) && !deadline.hasExpired());
    if (QApplication::activeWindow() != &window) {
        ADD_FAILURE() << "the window " << Str(window.windowTitle()) << " could not be activated";
        return nullptr;
    }
    return QApplication::focusWidget();
}

void ExpectMenuOnScreen(QWidget& window, QMenu& menu, const QString& what, const std::function<void()>& open)
{
    SCOPED_TRACE(Str(what));
    ASSERT_TRUE(testsupport::OnXServer()) << "not on an X server";
    // The worker's press comes on the window in front, once the window
    // manager has carried out the raises the program asked for: one carried
    // out after the menu opened would bury the menu under the window.
    ASSERT_TRUE(testsupport::WaitViewable(window)) << "the X server never mapped the window of the menu";
    EXPECT_TRUE(testsupport::WaitSettled()) << "the window manager never finished with the window of the menu";
    EXPECT_EQ(testsupport::XWindowOver(window), 0u) << "a window lies over the window of the menu";
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, testsupport::kScreenWait)) << "the menu did not open";
    EXPECT_TRUE(testsupport::WaitViewable(menu)) << "the X server never mapped the menu";
    // Whatever the opening made the program ask of the window manager is
    // done before the stack and the pixels are read.
    EXPECT_TRUE(testsupport::WaitSettled()) << "the window manager never finished after the menu opened";
    const quint32 over = testsupport::XWindowOver(menu);
    EXPECT_EQ(over, 0u) << "the window 0x" << std::hex << over << " lies over the menu";
    EXPECT_TRUE(testsupport::WaitShowsItself(menu)) << "the menu is not drawn on the screen";
    SaveShot(window, what);
    menu.hide();
}

void ExpectBackAboveWhatIsRaised(QWidget& front, QWidget& behind)
{
    ASSERT_TRUE(testsupport::WaitSettled());
    testsupport::XRaiseFrame(behind);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return testsupport::XStackPlace(front) > testsupport::XStackPlace(behind); }, testsupport::kScreenWait))
        << Str(front.windowTitle()) << " stayed under " << Str(behind.windowTitle());
    EXPECT_TRUE(testsupport::WaitIdle()) << "the program raises its windows again and again";
    EXPECT_EQ(testsupport::XWindowOver(front), 0u) << Str(front.windowTitle()) << " is not on top";
    SaveShot(behind, behind.windowTitle() + QStringLiteral("-behind-") + front.windowTitle());
}

bool WaitGone(const QPointer<QWidget>& window)
{
    return QTest::qWaitFor([&] { return !window || !testsupport::XStateOf(*window).viewable; }, testsupport::kScreenWait);
}

ui::MessageAnswer OnScreenMessages::showMessage(const ui::MessageRequest& request)
{
    const ui::MessageAnswer answer = m_script.showMessage(request);
    const std::unique_ptr<QMessageBox> box = ui::buildMessageBox(request);
    ++m_boxesShown;
    RunShown(*box, [&] {
        ExpectOnScreen(*box, request.title);
        if (QAbstractButton* button = box->button(ui::standardButtonOf(answer)))
            button->click();
        else
            ADD_FAILURE() << "the box \"" << Str(request.text) << "\" has no button for the scripted answer";
    });
    EXPECT_EQ(ui::answerOf(*box, request.buttons), answer) << "the box closed with another button";
    return answer;
}

ui::InputAnswer OnScreenMessages::inputBox(const ui::InputRequest& request)
{
    const ui::InputAnswer answer = m_script.inputBox(request);
    const std::unique_ptr<QInputDialog> dialog = ui::buildInputDialog(request);
    ++m_boxesShown;
    RunShown(*dialog, [&] {
        ExpectOnScreen(*dialog, request.title);
        if (answer.cancelled) {
            dialog->reject();
        } else {
            dialog->setTextValue(answer.text);
            dialog->accept();
        }
    });
    return answer;
}

ProgressOnScreen::ProgressOnScreen(const QString& caption, std::function<void(QWidget&)> atShow)
    : m_watch(std::make_unique<QTimer>())
{
    // The list runs in the test's own call, letting events run between its
    // batches: the window is looked for then, not waited for.
    m_watch->setInterval(0);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this, caption, atShow = std::move(atShow)] {
        QWidget* window = ui::FindLoadedForm(QStringLiteral("frmShowRate"));
        if (!window || !window->isVisible())
            return;
        m_watch->stop();
        shown = window;
        ExpectOnScreen(*window, caption);
        atShow(*window);
    });
    m_watch->start();
}

ProgressOnScreen::~ProgressOnScreen() = default;

void ExpectTabLeavesTheList(QWidget& list, const QWidget* window)
{
    QTest::keyClick(&list, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, &list) << "Tab stayed in the list";
    EXPECT_EQ(next->window(), window);
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &list) << "Shift+Tab comes back to the list";
    QTest::keyClick(&list, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* previous = QApplication::focusWidget();
    ASSERT_NE(previous, nullptr);
    EXPECT_NE(previous, &list) << "Shift+Tab stayed in the list";
    EXPECT_EQ(previous->window(), window);
}

}  // namespace displaytest
