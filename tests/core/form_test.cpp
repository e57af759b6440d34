/*
 * Exercises the window layer that forms are built on: the registry of loaded windows, unloading
 * through LIB_UnloadForm, close and Unload with a QueryUnload that may veto and a FormUnload that
 * runs once, the reporting of run-time errors thrown from handlers connected with On, the Escape
 * and Enter rules of dialogs and desk windows, and loading at the first show. Most tests run under
 * the WindowTest fixture, whose scripted messages answer boxes and modal loops in queued order and
 * record what was shown. DeleteLaterNow flushes deferred deletions, so a test can tell whether an
 * unloaded window was destroyed. The last group checks the grid helpers against the worker's font
 * globals.
 */
#include "core/form.h"
#include "core/formhelpers.h"
#include "core/unicodemarc.h"
#include "core/lasterror.h"
#include "core/messages.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/grid.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/testdatabase.h"

#include "tests/support/fixtures.h"
#include "tests/support/windowtest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

using ui::MessageAnswer;

using testsupport::DeleteLaterNow;

// Copies the registry's windows in registry order, so a test can compare them with an expected
// vector.
std::vector<QWidget*> Registered()
{
    std::vector<QWidget*> windows;
    for (const ui::LoadedForm& form : ui::LoadedForms())
        windows.push_back(form.window.data());
    return windows;
}

// refuse makes QueryUnload veto every unload, and unloads counts FormUnload calls, so a test can
// tell a vetoed unload (0) from a completed one (1).
class TestForm : public Form {
public:
    using Form::Form;
    bool refuse = false;
    int unloads = 0;

protected:
    void QueryUnload(bool& cancel) override { cancel = refuse; }
    void FormUnload() override { ++unloads; }
};

class Forms : public testsupport::WindowTest {};

TEST_F(Forms, the_registry_holds_the_windows_in_load_order_and_unloading_takes_them_out)
{
    auto* first = new TestForm;
    auto* second = new TestForm;
    QPointer<TestForm> third = new TestForm;
    // Constructing a TestForm registers it; nothing else is called between the news and this
    // check.
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first, second, third.data()}));

    TestForm* variable = second;
    // The variable is passed by reference and set to null once the unload goes through.
    LIB_UnloadForm(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(second->unloads, 1);
    // The registry drops the window at once, before any deferred deletion runs.
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first, third.data()}));

    LIB_UnloadForm(third);
    // The QPointer is cleared by the call itself, so isNull here does not show that the window was
    // destroyed.
    EXPECT_TRUE(third.isNull()) << "the variable is cleared";
    DeleteLaterNow();
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first}));

    TestForm* nothing = nullptr;
    // A null variable is accepted and left null.
    LIB_UnloadForm(nothing);  // nothing happens
    EXPECT_EQ(nothing, nullptr);
}

TEST_F(Forms, a_window_that_refuses_to_unload_stays_and_so_does_its_variable)
{
    auto* window = new TestForm;
    window->refuse = true;
    TestForm* variable = window;
    LIB_UnloadForm(variable);
    EXPECT_EQ(variable, window);
    EXPECT_TRUE(ui::IsFormLoaded(window));
    EXPECT_EQ(window->unloads, 0);
    window->show();
    // Closing through the window itself runs the same QueryUnload, and close returns false when it
    // vetoes.
    EXPECT_FALSE(window->close()) << "the close box asks too";
    window->refuse = false;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->unloads, 1);
    EXPECT_FALSE(ui::IsFormLoaded(window));
}

TEST_F(Forms, a_handlers_run_time_error_is_reported_and_364_unloads_the_window)
{
    QPointer<TestForm> window = new TestForm;
    QPushButton button;
    // On wraps the handler, so the RuntimeError it throws is caught and reported rather than
    // escaping click().
    window->On(&button, &QPushButton::clicked, [] { throw RuntimeError(vbErr::TypeMismatch); });
    // The expected box is matched on its text alone, with an empty code.
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "CM206"});
    button.click();
    EXPECT_EQ(Err.Number, 0) << "reported and cleared";
    EXPECT_TRUE(ui::IsFormLoaded(window));

    QPushButton close;
    // No answer is queued for this error: the reporter unloads the window instead of showing a
    // box.
    window->On(&close, &QPushButton::clicked, [] { throw RuntimeError(vbErr::ObjectUnloaded); });
    close.click();  // no box: the reporter tells the window to unload
    EXPECT_FALSE(ui::IsFormLoaded(window));
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
}

// A window of the system at work: a button opens a modal dialog, the worker
// types a name and confirms, and the window shows a message with it.
class AskingWindow : public Form {
public:
    AskingWindow()
    {
        auto* layout = new QVBoxLayout(this);
        auto* ask = new QPushButton("ask", this);
        ask->setObjectName("cmdAsk");
        layout->addWidget(ask);
        On(ask, &QPushButton::clicked, [this] {
            // The dialog lives on the handler's stack with this window as parent, so it is gone
            // once the handler returns.
            Form dialog(this);
            dialog.setObjectName("frmName");
            auto* name = new QLineEdit(&dialog);
            name->setObjectName("txtName");
            auto* ok = new QPushButton("OK", &dialog);
            ok->setObjectName("cmdOK");
            connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            auto* dialogLayout = new QVBoxLayout(&dialog);
            dialogLayout->addWidget(name);
            dialogLayout->addWidget(ok);
            // The box the test expects shows the text without its leading character, and answer
            // keeps LIB_ShowMsg's result, 1 when the box is answered Ok.
            if (dialog.ShowModal() == QDialog::Accepted)
                answer = LIB_ShowMsg("Q确定要为" + name->text() + "办理吗？", 0);
        });
    }
    qint16 answer = 0;
};

TEST_F(Forms, a_window_with_a_modal_dialog_and_a_message_completes_under_the_script)
{
    AskingWindow window;
    window.show();
    // The step runs inside the modal loop of the dialog named frmName, so the dialog is scripted
    // rather than waiting for a person.
    messages.queueModal(
        [](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("txtName");
            ASSERT_NE(name, nullptr);
            name->setFocus();
            // Each character is sent as a key event that carries only its text and no key code.
            for (QChar c : QString("张三"))
                QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        },
        "frmName");
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "确定要为张三办理吗？"});
    QTest::mouseClick(window.findChild<QPushButton*>("cmdAsk"), Qt::LeftButton);
    EXPECT_EQ(window.answer, 1);
    ASSERT_EQ(messages.dialogs().size(), 1u);
    EXPECT_EQ(messages.dialogs()[0].result, QDialog::Accepted);
}

TEST_F(Forms, centring_raises_a_window_by_270_twips_only_when_its_top_would_lie_lower)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        // In these cases one pixel is 15 twips: a centred top of 18 pixels is 270 twips, which is
        // not above 270, so it stays. A top of 19 pixels (285 twips) drops by 270 to 15 twips,
        // which is 1 pixel. A top of 100 pixels (1500 twips) becomes 1230 twips, which is 82
        // pixels.
        int heightBelowScreen;  // screen height minus window height, in pixels
        int expectedTop;        // pixels from the screen's top
    } const cases[] = {
        {36, 18},    // room 270 twips: stays centred
        {38, 1},     // room 285 twips: raised to 15 twips
        {200, 82},   // room 1500 twips: 1230 twips
        {-100, -50}, // taller than the screen: above it
    };
    for (const Case& c : cases) {
        QWidget window;
        // Frameless, so no title bar or border lies between the position set and the one read
        // back.
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(300, screen.height() - c.heightBelowScreen);
        LIB_CenterForm(window, 0);
        EXPECT_EQ(window.pos().y() - screen.top(), c.expectedTop) << c.heightBelowScreen;
        EXPECT_EQ(window.pos().x() - screen.left(), (screen.width() - 300) / 2);
    }
    QWidget top;
    top.setWindowFlags(Qt::FramelessWindowHint);
    top.resize(300, 200);
    // With 1 as the second argument the window is put flush at the screen's top instead.
    LIB_CenterForm(top, 1);
    EXPECT_EQ(top.pos().y(), screen.top());
}

// The key rule of the dialogs: Escape is the cancel where the dialog has
// one, else its close box where it shows one, else nothing; Enter presses
// the default button.
class KeyedForm : public TestForm {
public:
    // Only ok is the default; cancel is not auto-default either, so Enter from the box always goes
    // to ok.
    KeyedForm(Qt::WindowFlags flags, bool withCancel) : TestForm(nullptr, flags)
    {
        box = new QLineEdit(this);
        ok = new QPushButton("OK", this);
        ok->setDefault(true);
        cancel = new QPushButton("Cancel", this);
        cancel->setAutoDefault(false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(box);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        On(ok, &QPushButton::clicked, [this] { ++oks; });
        // As the dialogs' cancels do: the window unloads through Unload.
        On(cancel, &QPushButton::clicked, [this] {
            ++cancels;
            // The handler unloads its own window, so Escape reaches QueryUnload and FormUnload by
            // the same path as a click on cancel.
            LIB_UnloadForm(this);
        });
        if (withCancel)
            SetCancelButton(cancel);
    }
    QLineEdit* box = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    int oks = 0;
    int cancels = 0;
};

// The close box is shown only where WindowCloseButtonHint joins CustomizeWindowHint; without that
// hint the title bar has none.
constexpr Qt::WindowFlags kCloseBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kNoCloseBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

TEST_F(Forms, escape_is_the_cancel_else_the_close_box_else_nothing_and_goes_through_the_unload)
{
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        bool withCancel;
        bool cancelEnabled;
        bool refuse;
        int cancelsExpected;
        bool unloadedExpected;
    } const cases[] = {
        {"cancel", kNoCloseBox, true, true, false, 1, true},
        {"cancel refused by QueryUnload", kCloseBox, true, true, true, 1, false},
        {"disabled cancel", kCloseBox, true, false, false, 0, false},
        {"close box", kCloseBox, false, true, false, 0, true},
        {"close box of the usual title bar", Qt::Dialog, false, true, false, 0, true},
        {"close box refused by QueryUnload", kCloseBox, false, true, true, 0, false},
        {"neither", kNoCloseBox, false, true, false, 0, false},
        {"frameless", Qt::Dialog | Qt::FramelessWindowHint, false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<KeyedForm> window = new KeyedForm(c.flags, c.withCancel);
        window->refuse = c.refuse;
        window->cancel->setEnabled(c.cancelEnabled);
        window->show();
        QTest::keyClick(window->box, Qt::Key_Escape);
        EXPECT_EQ(window->cancels, c.cancelsExpected);
        EXPECT_EQ(window->oks, 0);
        EXPECT_EQ(!ui::IsFormLoaded(window), c.unloadedExpected);
        EXPECT_EQ(window->unloads, c.unloadedExpected ? 1 : 0) << "FormUnload ran";
        // A vetoed close leaves the window visible rather than hiding it.
        EXPECT_EQ(window->isVisible(), !c.unloadedExpected) << "a refused close leaves the window shown, not hidden";
        DeleteLaterNow();
        EXPECT_EQ(window.isNull(), c.unloadedExpected);
        // Deletes the window that stayed loaded; where it was destroyed the pointer is null and
        // the delete does nothing.
        delete window.data();
    }
}

TEST_F(Forms, enter_presses_the_default_button_from_a_box)
{
    KeyedForm window(kCloseBox, true);
    window.show();
    QTest::keyClick(window.box, Qt::Key_Return);
    // Return and keypad Enter are both taken as Enter.
    QTest::keyClick(window.box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.oks, 2);
    EXPECT_EQ(window.cancels, 0);
    EXPECT_TRUE(ui::IsFormLoaded(&window));
}

// A desk window: a barcode box, a button a dialog would press on Enter, a
// QueryUnload that may keep it.
class TestDesk : public DeskWindow {
public:
    TestDesk()
    {
        barcode = new QLineEdit(this);
        button = new QPushButton("submit", this);
        button->setDefault(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(barcode);
        layout->addWidget(button);
        On(button, &QPushButton::clicked, [this] { ++presses; });
        // Enter in the barcode box fires returnPressed, which records the scanned text.
        On(barcode, &QLineEdit::returnPressed, [this] { scanned.push_back(barcode->text()); });
    }
    QLineEdit* barcode = nullptr;
    QPushButton* button = nullptr;
    int presses = 0;
    QStringList scanned;
    bool refuse = false;
    int unloads = 0;

protected:
    void QueryUnload(bool& cancel) override { cancel = refuse; }
    void FormUnload() override { ++unloads; }
};

TEST_F(Forms, a_desk_window_is_a_registered_child_window_that_takes_neither_enter_nor_escape)
{
    QPointer<TestDesk> desk = new TestDesk;
    ASSERT_EQ(ui::LoadedForms().size(), 1u);
    EXPECT_EQ(ui::LoadedForms()[0].window, desk.data());
    // A desk window registers as an MDI child, not as a dialog.
    EXPECT_EQ(ui::LoadedForms()[0].kind, ui::FormKind::MdiChild);
    desk->show();
    desk->barcode->setFocus();
    QTest::keyClicks(desk->barcode, "B0001");
    QTest::keyClick(desk->barcode, Qt::Key_Return);
    QTest::keyClick(desk->barcode, Qt::Key_Escape);
    // Escape and keypad Enter sent to the window itself, not to the box, must be ignored as well.
    QTest::keyClick(desk.data(), Qt::Key_Escape);
    QTest::keyClick(desk.data(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(desk->scanned, QStringList{"B0001"}) << "Enter ends the scan in the box";
    EXPECT_EQ(desk->presses, 0) << "and presses no button";
    EXPECT_TRUE(ui::IsFormLoaded(desk));
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(desk->unloads, 0);
}

// The ways a window is closed: by the worker, and by code.
struct CloseWay {
    const char* name;
    std::function<void(TestDesk&)> close;
};
// The worker's close box, LIB_UnloadForm on a temporary pointer, and the window's own Unload; the
// tests below expect the same outcome from each.
const CloseWay kCloseWays[] = {
    {"close", [](TestDesk& desk) { desk.close(); }},
    {"LIB_UnloadForm", [](TestDesk& desk) { LIB_UnloadForm(&desk); }},
    {"Unload", [](TestDesk& desk) { desk.Unload(); }},
};

TEST_F(Forms, a_desk_window_unloads_as_every_window_and_its_query_may_keep_it)
{
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        QPointer<TestDesk> desk = new TestDesk;
        desk->show();
        desk->refuse = true;
        way.close(*desk);
        // Flushing deferred deletions after a vetoed close shows that none was scheduled.
        DeleteLaterNow();
        ASSERT_FALSE(desk.isNull());
        EXPECT_TRUE(ui::IsFormLoaded(desk));
        EXPECT_TRUE(desk->isVisible());
        EXPECT_EQ(desk->unloads, 0);

        desk->refuse = false;
        // With the veto lifted, the same way unloads the window at once, while destruction waits
        // for DeleteLaterNow.
        way.close(*desk);
        EXPECT_FALSE(ui::IsFormLoaded(desk));
        EXPECT_TRUE(desk->IsUnloaded());
        EXPECT_EQ(desk->unloads, 1);
        DeleteLaterNow();
        EXPECT_TRUE(desk.isNull());
    }
}

// A handler that lets events run (a long list's progress) may see its window
// closed meanwhile, by the worker or by code: the window unloads at once,
// and is destroyed only once the handler has returned, so that neither the
// handler nor the control whose event it handles is left with a window gone.
TEST_F(Forms, a_window_closed_while_its_handler_lets_events_run_is_destroyed_once_the_handler_returns)
{
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        QPointer<TestDesk> desk = new TestDesk;
        desk->show();
        bool closed = false;
        bool thereAfterEvents = false;
        bool unloadedAfterEvents = false;
        desk->On(desk->barcode, &QLineEdit::returnPressed, [&] {
            // The close is queued, so it runs only inside one of the processEvents calls below,
            // while this handler is still on the stack.
            QMetaObject::invokeMethod(
                desk,
                [&] {
                    way.close(*desk);
                    closed = true;
                },
                Qt::QueuedConnection);
            // The events run between a long list's batches.
            for (int batch = 0; batch < 4; ++batch)
                QCoreApplication::processEvents();
            // Read after the events: the window must still exist here although it was closed, and
            // be marked unloaded.
            thereAfterEvents = !desk.isNull();
            unloadedAfterEvents = desk && desk->IsUnloaded();
        });
        // The press alone: the release would go to a box gone with its window.
        QTest::keyPress(desk->barcode, Qt::Key_Return);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(thereAfterEvents) << "destroyed under its handler";
        EXPECT_TRUE(unloadedAfterEvents);
        ASSERT_FALSE(desk.isNull());
        EXPECT_FALSE(ui::IsFormLoaded(desk));
        EXPECT_FALSE(desk->isVisible());
        EXPECT_EQ(desk->unloads, 1);
        // Destruction waits until the handler has returned and deferred deletions are flushed.
        DeleteLaterNow();
        EXPECT_TRUE(desk.isNull());
    }
}

// A window destroyed under its handler all the same, with the window that
// holds it, is not touched once the handler returns.
TEST_F(Forms, a_window_destroyed_with_its_parent_under_its_handler_is_not_touched_after)
{
    auto* parent = new QWidget;
    // The form is a child of parent, so deleting parent destroys the form inside its own handler.
    QPointer<TestForm> form = new TestForm(parent);
    QPushButton button;
    bool ran = false;
    form->On(&button, &QPushButton::clicked, [&] {
        ran = true;
        delete parent;
    });
    button.click();
    EXPECT_TRUE(ran);
    // The QPointer being null shows the form was destroyed within the click, and On did not touch
    // it after the handler returned.
    EXPECT_TRUE(form.isNull());
}

TEST_F(Forms, a_desk_windows_handler_error_is_reported_and_364_unloads_it)
{
    QPointer<TestDesk> desk = new TestDesk;
    // This handler is added alongside the one the constructor connected; presses being 1 shows
    // that the earlier one also ran.
    desk->On(desk->button, &QPushButton::clicked, [] { throw RuntimeError(vbErr::ObjectUnloaded); });
    desk->button->click();
    EXPECT_EQ(desk->presses, 1);
    EXPECT_FALSE(ui::IsFormLoaded(desk));
    DeleteLaterNow();
    EXPECT_TRUE(desk.isNull());
}

class Thrower : public QObject {
protected:
    // Throws out of event handling with no handler connected through On, so only the application
    // object can report it.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw RuntimeError(vbErr::Overflow);
        return QObject::event(event);
    }
};

TEST_F(Forms, an_error_no_handler_trapped_is_reported_by_the_application_object)
{
    Thrower thrower;
    QEvent event(QEvent::User);
    // The reporter's box differs in text from the one a handler error shows.
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "CM205"});
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_EQ(Err.Number, 0);
}

// A viewer its opener takes from the registry by name and tells which folder
// to read before showing it, as the release-notes viewer is told. Each load
// records the folder it saw.
template <class Window>
class FolderViewer : public Window {
public:
    explicit FolderViewer(bool loadsAtFirstShow, QWidget* parent = nullptr) : Window(parent)
    {
        this->setObjectName("frmFolderViewer");
        // With loadsAtFirstShow, Form_Load is deferred until the window first shows, after the
        // opener has set m_LoadPath; otherwise it runs here, before any path is set.
        if (loadsAtFirstShow)
            this->LoadAtFirstShow([this] { Form_Load(); });
        else
            Form_Load();
    }
    QString m_LoadPath;
    QStringList loadsSaw;
    bool failLoad = false;
    bool unloadInLoad = false;
    int unloads = 0;

protected:
    void FormUnload() override { ++unloads; }

private:
    void Form_Load()
    {
        // Each load records the path it saw, so a test can count the loads and see the opener's
        // setting.
        loadsSaw << m_LoadPath;
        // Unload is called from inside the load, and when failLoad is set the throw comes only
        // after the path is recorded.
        if (unloadInLoad)
            this->Unload();
        if (failLoad)
            throw RuntimeError(vbErr::TypeMismatch);
    }
};

using DialogViewer = FolderViewer<Form>;
using DeskViewer = FolderViewer<DeskWindow>;

// The ways a window is shown: by itself, modally through the window's own
// call, through the seam as a caller with only a QDialog does, and as a child
// that shows with its parent and is never asked itself.
enum class ShowWay { Show, ShowModal, SeamModal, WithParent };

// visibleWhenShown means shown for the non-modal ways and a modal loop ran for the modal ones;
// result stays -1 unless a modal way ran.
struct Shown {
    QPointer<QWidget> window;
    bool visibleWhenShown = false;
    int result = -1;
};

class FirstShow : public testsupport::WindowTest {
protected:
    // Builds the viewer, sets its folder as the opener does, and shows it;
    // a modal window is looked at from inside its loop and accepted.
    template <class Viewer>
    Shown openAndShow(ShowWay way, Viewer* viewer, const std::function<void(Viewer&)>& before = {})
    {
        viewer->m_LoadPath = "Update/借阅转办";
        // before runs after the path is set and before any show, so it can set failLoad or
        // unloadInLoad.
        if (before)
            before(*viewer);
        Shown shown;
        shown.window = viewer;
        switch (way) {
        case ShowWay::Show:
            viewer->show();
            shown.visibleWhenShown = viewer->isVisible();
            break;
        case ShowWay::ShowModal:
        case ShowWay::SeamModal:
            // The modal ways compile only for a QDialog viewer; for a desk viewer they do nothing
            // and leave the defaults.
            if constexpr (std::is_base_of_v<QDialog, Viewer>) {
                shown.result = way == ShowWay::ShowModal ? viewer->ShowModal() : ui::runModal(*viewer);
                shown.visibleWhenShown = !messages.dialogs().empty();
            }
            break;
        case ShowWay::WithParent:
            // The viewer is never shown itself: it shows because its parent does.
            m_parent.show();
            shown.visibleWhenShown = viewer->isVisible();
            break;
        }
        return shown;
    }

    void queueLookInside(QStringList& sawInside)
    {
        messages.queueModal(
            [&sawInside](QDialog& dialog) {
                // The scripted step reads loadsSaw while the modal loop runs, then accepts so the
                // loop ends; sawInside is captured by reference and must outlive the step.
                sawInside = static_cast<DialogViewer&>(dialog).loadsSaw;
                dialog.accept();
            },
            "frmFolderViewer");
    }

    QWidget m_parent;
};

TEST_F(FirstShow, a_window_that_loads_at_its_first_show_sees_what_its_opener_set_and_loads_once)
{
    const ShowWay ways[] = {ShowWay::Show, ShowWay::ShowModal, ShowWay::SeamModal, ShowWay::WithParent};
    for (ShowWay way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        QStringList sawInside;
        Shown shown;
        // Only a desk viewer is a child of m_parent; the other ways use a parentless dialog
        // viewer.
        if (way == ShowWay::WithParent) {
            auto* viewer = new DeskViewer(true, &m_parent);
            EXPECT_TRUE(viewer->loadsSaw.isEmpty()) << "nothing loads while the window is built";
            shown = openAndShow<DeskViewer>(way, viewer);
            EXPECT_EQ(viewer->loadsSaw, QStringList{"Update/借阅转办"});
            // Hiding and showing the parent again must not run a second load.
            m_parent.hide();
            m_parent.show();
            EXPECT_EQ(viewer->loadsSaw.size(), 1) << "a second show does not load again";
            m_parent.hide();
        } else {
            auto* viewer = new DialogViewer(true);
            EXPECT_TRUE(viewer->loadsSaw.isEmpty()) << "nothing loads while the window is built";
            if (way != ShowWay::Show)
                queueLookInside(sawInside);
            shown = openAndShow<DialogViewer>(way, viewer);
            EXPECT_EQ(viewer->loadsSaw, QStringList{"Update/借阅转办"});
            if (way != ShowWay::Show) {
                EXPECT_EQ(sawInside, QStringList{"Update/借阅转办"}) << "loaded before its modal loop began";
                EXPECT_EQ(shown.result, QDialog::Accepted);
                queueLookInside(sawInside);
                // A second modal show queues its own step and must accept without loading again.
                EXPECT_EQ(viewer->ShowModal(), QDialog::Accepted);
            } else {
                viewer->hide();
                viewer->show();
            }
            EXPECT_EQ(viewer->loadsSaw.size(), 1) << "a second show does not load again";
            EXPECT_TRUE(ui::IsFormLoaded(viewer));
        }
        EXPECT_TRUE(shown.visibleWhenShown);
        // Destroys the windows of this pass, so the next way starts with an empty registry.
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(FirstShow, a_failed_load_is_reported_and_the_window_goes_without_showing)
{
    const ShowWay ways[] = {ShowWay::Show, ShowWay::ShowModal, ShowWay::SeamModal, ShowWay::WithParent};
    for (ShowWay way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        const std::size_t boxesBefore = messages.messages().size();
        messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "CM206"});
        Shown shown;
        int unloads = -1;
        if (way == ShowWay::WithParent) {
            auto* viewer = new DeskViewer(true, &m_parent);
            // A failing load throws from inside the show; the test expects it to be reported and
            // the window put away.
            shown = openAndShow<DeskViewer>(way, viewer, [](DeskViewer& v) { v.failLoad = true; });
            unloads = viewer->unloads;
        } else {
            auto* viewer = new DialogViewer(true);
            // No modal step is queued: a modal loop run on the window would be
            // an unexpected window in the script.
            shown = openAndShow<DialogViewer>(way, viewer, [](DialogViewer& v) { v.failLoad = true; });
            unloads = viewer->unloads;
            EXPECT_FALSE(shown.visibleWhenShown);
            if (way != ShowWay::Show) {
                EXPECT_EQ(shown.result, QDialog::Rejected);
            }
        }
        EXPECT_EQ(Err.Number, 0) << "reported and cleared";
        EXPECT_EQ(messages.messages().size(), boxesBefore + 1) << "one box for the error";
        EXPECT_TRUE(messages.dialogs().empty()) << "no modal loop ran";
        // unloads is read while the window still exists, before DeleteLaterNow destroys it.
        EXPECT_EQ(unloads, 0) << "a window that never loaded puts nothing away";
        ASSERT_FALSE(shown.window.isNull());
        EXPECT_FALSE(ui::IsFormLoaded(shown.window));
        DeleteLaterNow();
        EXPECT_TRUE(shown.window.isNull()) << "the half-loaded window is destroyed";
        // Hides the parent so the next pass's show is a fresh one.
        m_parent.hide();
    }
}

TEST_F(FirstShow, a_load_that_unloads_its_window_keeps_it_from_showing)
{
    QPointer<DialogViewer> viewer = new DialogViewer(true);
    const Shown shown = openAndShow<DialogViewer>(ShowWay::ShowModal, viewer.data(),
                                                  [](DialogViewer& v) { v.unloadInLoad = true; });
    // The load unloaded the window, so the modal show returns Rejected without running a loop.
    EXPECT_EQ(shown.result, QDialog::Rejected);
    EXPECT_TRUE(messages.dialogs().empty()) << "no modal loop ran";
    EXPECT_EQ(viewer->loadsSaw.size(), 1);
    EXPECT_EQ(viewer->unloads, 1) << "it had loaded, so it unloads as every window does";
    EXPECT_FALSE(ui::IsFormLoaded(viewer));
    // Showing a window that has been unloaded leaves it hidden.
    viewer->show();
    EXPECT_FALSE(viewer->isVisible()) << "an unloaded window does not come back";
    DeleteLaterNow();
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(FirstShow, a_window_unloaded_before_its_first_show_never_loads)
{
    QPointer<DialogViewer> viewer = new DialogViewer(true);
    viewer->m_LoadPath = "Update/借阅转办";
    DialogViewer* variable = viewer.data();
    // Unloading before any show clears the variable and skips FormUnload, since no load ran.
    LIB_UnloadForm(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_FALSE(ui::IsFormLoaded(viewer));
    ASSERT_FALSE(viewer.isNull());
    EXPECT_TRUE(viewer->loadsSaw.isEmpty());
    EXPECT_EQ(viewer->unloads, 0) << "nothing was loaded to put away";
    viewer->show();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(viewer->loadsSaw.isEmpty());
    DeleteLaterNow();
    EXPECT_TRUE(viewer.isNull());
}

TEST_F(FirstShow, a_window_that_loads_in_its_constructor_loads_there_and_shows_as_before)
{
    for (ShowWay way : {ShowWay::Show, ShowWay::ShowModal}) {
        SCOPED_TRACE(static_cast<int>(way));
        auto* viewer = new DialogViewer(false);
        // The constructor's load ran before the opener set the path, so the single entry is a null
        // QString.
        EXPECT_EQ(viewer->loadsSaw, QStringList{QString()}) << "loaded while it was built, before the opener set anything";
        QStringList sawInside;
        if (way == ShowWay::ShowModal)
            queueLookInside(sawInside);
        const Shown shown = openAndShow<DialogViewer>(way, viewer);
        EXPECT_EQ(viewer->loadsSaw, QStringList{QString()}) << "the show does not load";
        EXPECT_TRUE(shown.visibleWhenShown);
        // A window that loaded in its constructor is ready to show at once.
        EXPECT_TRUE(viewer->ReadyToShow());
        testsupport::DestroyLoadedForms();
    }
}

}  // namespace

namespace {

class GridHelpers : public ::testing::Test {
protected:
    // The font globals and client state are shared by every test, so each is reset here to keep
    // one test's setting from leaking into the next.
    void TearDown() override
    {
        gstrFontName.clear();
        gstrFontSize.clear();
        gblnFontBold = false;
        testsupport::ResetClientState();
    }
};

TEST_F(GridHelpers, the_workers_grid_font_is_applied)
{
    gstrFontName = "WenQuanYi Micro Hei";
    gstrFontSize = "12";
    gblnFontBold = true;
    ui::Grid grid(ui::GridKind::Spread);
    LIB_SetGridFont(grid);
    EXPECT_EQ(grid.FontName().toStdString(), "WenQuanYi Micro Hei");
    EXPECT_DOUBLE_EQ(grid.FontSize(), 12.0);
    EXPECT_TRUE(grid.FontBold());

    // A size that is not a number makes LIB_SetGridFont throw instead of applying a size.
    gstrFontSize = "large";
    EXPECT_THROW(LIB_SetGridFont(grid), RuntimeError) << "the caller's handler hears of it";
}

TEST_F(GridHelpers, a_flexible_grid_becomes_one_input_line_of_60_bytes)
{
    gstrFontName = "WenQuanYi Micro Hei";
    gstrFontSize = "9";
    ui::Grid grid(ui::GridKind::Flex);
    grid.resize(300, 24);
    // Shapes a 2 by 2 grid whose first row and column are hidden, leaving one visible cell as the
    // input line; the row takes the grid's full height.
    LIB_InitFlexGrid(grid);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_TRUE(grid.RowHidden(0));
    EXPECT_TRUE(grid.ColHidden(0));
    EXPECT_FALSE(grid.RowHidden(1));
    EXPECT_TRUE(grid.ExtendLastCol());
    EXPECT_EQ(grid.RowHeight(1), grid.Height());
    EXPECT_EQ(grid.HighLight(), ui::flexHighlightNever);
    EXPECT_EQ(grid.FocusRect(), ui::flexFocusNone);
    EXPECT_EQ(grid.ScrollBars(), ui::flexScrollBarNone);
    EXPECT_EQ(grid.Editable(), ui::flexEDKbdMouse);
    // The edit limit is gintIdxTermBytes, 60 bytes according to the test's name.
    EXPECT_EQ(grid.EditMaxBytes(), gintIdxTermBytes);

    ui::Grid spreadsheet(ui::GridKind::Spread);
    // A spreadsheet grid is refused with a RuntimeError.
    EXPECT_THROW(LIB_InitFlexGrid(spreadsheet), RuntimeError) << "a spreadsheet has no flexible members";
}

}  // namespace
