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

namespace {

using ui::MessageAnswer;

using testsupport::DeleteLaterNow;

std::vector<QWidget*> Registered()
{
    std::vector<QWidget*> windows;
    for (const ui::LoadedForm& form : ui::LoadedForms())
        windows.push_back(form.window.data());
    return windows;
}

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
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first, second, third.data()}));

    TestForm* variable = second;
    LIB_UnloadForm(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(second->unloads, 1);
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first, third.data()}));

    LIB_UnloadForm(third);
    EXPECT_TRUE(third.isNull()) << "the variable is cleared";
    DeleteLaterNow();
    EXPECT_EQ(Registered(), (std::vector<QWidget*>{first}));

    TestForm* nothing = nullptr;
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
    window->On(&button, &QPushButton::clicked, [] { throw RuntimeError(vbErr::TypeMismatch); });
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "CM206"});
    button.click();
    EXPECT_EQ(Err.Number, 0) << "reported and cleared";
    EXPECT_TRUE(ui::IsFormLoaded(window));

    QPushButton close;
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
    messages.queueModal(
        [](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("txtName");
            ASSERT_NE(name, nullptr);
            name->setFocus();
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
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(300, screen.height() - c.heightBelowScreen);
        LIB_CenterForm(window, 0);
        EXPECT_EQ(window.pos().y() - screen.top(), c.expectedTop) << c.heightBelowScreen;
        EXPECT_EQ(window.pos().x() - screen.left(), (screen.width() - 300) / 2);
    }
    QWidget top;
    top.setWindowFlags(Qt::FramelessWindowHint);
    top.resize(300, 200);
    LIB_CenterForm(top, 1);
    EXPECT_EQ(top.pos().y(), screen.top());
}

class Thrower : public QObject {
protected:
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
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = "CM205"});
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_EQ(Err.Number, 0);
}

}  // namespace

namespace {

class GridHelpers : public ::testing::Test {
protected:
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

    gstrFontSize = "large";
    EXPECT_THROW(LIB_SetGridFont(grid), RuntimeError) << "the caller's handler hears of it";
}

TEST_F(GridHelpers, a_flexible_grid_becomes_one_input_line_of_60_bytes)
{
    gstrFontName = "WenQuanYi Micro Hei";
    gstrFontSize = "9";
    ui::Grid grid(ui::GridKind::Flex);
    grid.resize(300, 24);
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
    EXPECT_EQ(grid.EditMaxBytes(), gintIdxTermBytes);

    ui::Grid spreadsheet(ui::GridKind::Spread);
    EXPECT_THROW(LIB_InitFlexGrid(spreadsheet), RuntimeError) << "a spreadsheet has no flexible members";
}

}  // namespace
