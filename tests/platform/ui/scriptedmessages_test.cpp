/*
 * Tests the scripted seam that answers message boxes, input boxes and modal dialogs from one queue
 * of steps. Each shown box or dialog uses the next step and is recorded. A step of the wrong kind,
 * a failed check, an answer the box cannot give, or a box nothing was queued for adds an entry to
 * problems() and is closed as if cancelled. Steps left unused at the end are reported the same
 * way. Modal windows are shown, driven by their handler, and closed as rejected if the handler
 * leaves them open.
 */
#include "platform/ui/scriptedmessages.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using ui::MessageAnswer;
using ui::MessageButtons;
using ui::MessageIcon;

std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// A request with a code, a title, OK and Cancel buttons, and Cancel as the default, as an exit
// confirmation would be built.
ui::MessageRequest question(const QString& code, const QString& text)
{
    ui::MessageRequest request;
    request.code = code;
    request.title = QStringLiteral(u"澜汐图书馆");
    request.text = text;
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::OkCancel;
    request.defaultButton = MessageAnswer::Cancel;
    return request;
}

// A small dialog as the program's windows are driven: named controls, an OK
// button that accepts. Its Cancel may ask first and refuse, as some do.
class NameDialog : public QDialog {
public:
    explicit NameDialog(bool refuseToCancel = false)
        : m_refuseToCancel(refuseToCancel)
    {
        setObjectName(QStringLiteral("frmName"));
        setWindowTitle(QStringLiteral(u"姓名"));
        auto* layout = new QVBoxLayout(this);
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("txtName"));
        auto* ok = new QPushButton(QStringLiteral(u"确定"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        layout->addWidget(name);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }

    void reject() override
    {
        // Skipping the base class's reject() keeps the dialog open and its result unset.
        if (!m_refuseToCancel)
            QDialog::reject();
    }

    QString name() const { return findChild<QLineEdit*>(QStringLiteral("txtName"))->text(); }

private:
    bool m_refuseToCancel;
};

// The seam refers to messages, so messages must be declared first. Members are destroyed in
// reverse order, so the seam is removed before the script is destroyed.
class ScriptedMessagesTest : public ::testing::Test {
protected:
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
};

TEST_F(ScriptedMessagesTest, answers_boxes_in_order_and_records_what_was_shown)
{
    // The check on each answer names only the fields that must match. A field left out is not
    // checked.
    messages.queueAnswer(MessageAnswer::Cancel, {.code = QStringLiteral("QCM501")});
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral(u"条码号重复!")});

    const ui::MessageRequest first = question(QStringLiteral("QCM501"), QStringLiteral(u"确定要退出吗？"));
    ui::MessageRequest second;
    second.text = QStringLiteral(u"条码号重复!");
    second.icon = MessageIcon::Error;

    EXPECT_EQ(ui::showMessage(first), MessageAnswer::Cancel);
    EXPECT_EQ(ui::showMessage(second), MessageAnswer::Ok);

    ASSERT_EQ(messages.messages().size(), 2u);
    // Each request is recorded exactly as it was shown, including the fields that were not
    // checked.
    EXPECT_TRUE(messages.messages()[0] == first);
    EXPECT_TRUE(messages.messages()[1] == second);
    EXPECT_EQ(joined(messages.problems()), "");
    // Both queued steps were used, so nothing is left to report as unused.
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

TEST_F(ScriptedMessagesTest, a_box_nobody_expected_is_reported_and_closed_as_escape_would)
{
    const std::vector<std::pair<MessageButtons, MessageAnswer>> cases = {
        {MessageButtons::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageAnswer::Cancel},
        {MessageButtons::YesNo, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageAnswer::Cancel},
        {MessageButtons::RetryCancel, MessageAnswer::Cancel},
    };
    // With nothing queued, each set of buttons is closed as Escape would close it: Cancel when the
    // box has one, otherwise No, otherwise OK.
    for (const auto& [buttons, escape] : cases) {
        ui::ScriptedMessages fresh;
        ui::ScopedMessageSeam use(fresh);
        ui::MessageRequest request;
        request.code = QStringLiteral("WCF011");
        request.text = QStringLiteral(u"文件已存在");
        request.buttons = buttons;
        // The default is set to one of the box's own buttons, so the only problem reported is the
        // unexpected box.
        request.defaultButton = ui::buttonsOf(buttons).front();
        EXPECT_EQ(ui::showMessage(request), escape);
        ASSERT_EQ(fresh.problems().size(), 1);
        EXPECT_TRUE(fresh.problems()[0].startsWith(QStringLiteral("unexpected message box WCF011"))) << joined(fresh.problems());
        EXPECT_EQ(fresh.messages().size(), 1u);
    }
}

TEST_F(ScriptedMessagesTest, a_box_that_fails_its_check_or_cannot_give_the_answer_is_reported)
{
    struct Case {
        ui::MessageCheck check;
        MessageAnswer queued;
        MessageAnswer returned;
        const char* problem;
    };
    // A failed code or text check is reported but the queued answer is still returned. An answer
    // the box has no button for falls back to the Escape answer.
    const std::vector<Case> cases = {
        {{.code = QStringLiteral("QCM003")}, MessageAnswer::Ok, MessageAnswer::Ok, "expected the code QCM003"},
        {{.text = QStringLiteral(u"别的")}, MessageAnswer::Ok, MessageAnswer::Ok, "expected the text"},
        // The box has OK and Cancel: Yes is no answer it can give.
        {{}, MessageAnswer::Yes, MessageAnswer::Cancel, "has no button Yes"},
    };
    for (const Case& c : cases) {
        ui::ScriptedMessages fresh;
        ui::ScopedMessageSeam use(fresh);
        fresh.queueAnswer(c.queued, c.check);
        EXPECT_EQ(ui::showMessage(question(QStringLiteral("QCM501"), QStringLiteral(u"确定要退出吗？"))), c.returned);
        ASSERT_EQ(fresh.problems().size(), 1) << c.problem;
        EXPECT_TRUE(fresh.problems()[0].contains(QLatin1String(c.problem))) << joined(fresh.problems());
    }
}

TEST_F(ScriptedMessagesTest, a_default_that_is_none_of_the_buttons_is_reported)
{
    messages.queueAnswer(MessageAnswer::Yes);
    ui::MessageRequest request;
    request.buttons = MessageButtons::YesNo;  // the default stayed OK
    // The default button is checked against the box's buttons, and a mismatch is reported. The
    // queued answer is still given.
    EXPECT_EQ(ui::showMessage(request), MessageAnswer::Yes);
    ASSERT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(messages.problems()[0].contains(QLatin1String("default button OK"))) << joined(messages.problems());
}

TEST_F(ScriptedMessagesTest, steps_never_used_are_reported)
{
    messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("ILT104")});
    messages.queueInput(ui::InputAnswer::typed(QStringLiteral("7")));
    messages.queueModal([](QDialog&) {}, QStringLiteral("frmLendFine"));
    // Unused steps are reported in queue order with what they were queued for, and reporting them
    // does not remove them.
    EXPECT_EQ(messages.stepsLeft(), 3u);
    EXPECT_EQ(joined(messages.problems()),
              "queued answer OK for ILT104 was never asked for\n"
              "queued input answer \"7\" was never asked for\n"
              "queued modal handler frmLendFine was never run");
}

TEST_F(ScriptedMessagesTest, the_script_is_one_queue_across_kinds_of_box)
{
    messages.queueModal([](QDialog& dialog) { dialog.accept(); });
    messages.queueAnswer(MessageAnswer::Ok);

    // The question came before the window the script expected first.
    EXPECT_EQ(ui::showMessage(question(QStringLiteral("QCM003"), QStringLiteral(u"确定？"))), MessageAnswer::Cancel);
    NameDialog dialog;
    EXPECT_EQ(ui::runModal(dialog), QDialog::Accepted);
    EXPECT_EQ(ui::showMessage(question(QStringLiteral("QCM003"), QStringLiteral(u"确定？"))), MessageAnswer::Ok);

    ASSERT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(messages.problems()[0].contains(QLatin1String("the next queued step is a modal handler")))
        << joined(messages.problems());
}

TEST_F(ScriptedMessagesTest, input_boxes_get_their_queued_answers_and_an_unexpected_one_is_cancelled)
{
    messages.queueInput(ui::InputAnswer::typed(QStringLiteral("30")));
    messages.queueInput(ui::InputAnswer::cancel());

    // The fields are the title, the prompt and the default text.
    const ui::InputRequest request{QStringLiteral(u"提示"), QStringLiteral(u"保留天数："), QStringLiteral("7")};
    const ui::InputAnswer typed = ui::inputBox(request);
    EXPECT_FALSE(typed.cancelled);
    EXPECT_EQ(typed.text.toStdString(), "30");
    EXPECT_TRUE(ui::inputBox(request).cancelled);
    EXPECT_EQ(joined(messages.problems()), "");

    // With no step left, an input box is cancelled and reported by its prompt.
    EXPECT_TRUE(ui::inputBox(request).cancelled);
    ASSERT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(messages.problems()[0].startsWith(QStringLiteral(u"unexpected input box \"保留天数：\"")));
    ASSERT_EQ(messages.inputs().size(), 3u);
    EXPECT_TRUE(messages.inputs()[0] == request);
}

TEST_F(ScriptedMessagesTest, a_modal_window_is_driven_by_its_handler_and_returns_its_result)
{
    bool wasShown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            // The handler runs only after the dialog is on screen, so typing and clicks reach real
            // widgets.
            wasShown = dialog.isVisible();
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtName")), QStringLiteral("Li Lei"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        },
        QStringLiteral("frmName"));

    NameDialog dialog;
    EXPECT_EQ(ui::runModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.name().toStdString(), "Li Lei");
    ASSERT_EQ(messages.dialogs().size(), 1u);
    EXPECT_EQ(messages.dialogs()[0].objectName.toStdString(), "frmName");
    EXPECT_EQ(messages.dialogs()[0].title.toStdString(), QStringLiteral(u"姓名").toStdString());
    EXPECT_EQ(messages.dialogs()[0].result, QDialog::Accepted);
    // The handler closed the window itself through OK, so the seam did not have to close it.
    EXPECT_FALSE(messages.dialogs()[0].closedByAnswerer);
    EXPECT_EQ(joined(messages.problems()), "");
}

TEST_F(ScriptedMessagesTest, boxes_a_modal_window_shows_are_answered_from_the_same_script)
{
    // The handler's click opens a message box inside the modal window. That box uses the next step
    // in the same queue.
    messages.queueModal([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("QCM003")});

    NameDialog dialog;
    // OK asks first, as the program's dialogs do before they write.
    QObject::disconnect(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), nullptr, &dialog, nullptr);
    QObject::connect(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), &QPushButton::clicked, &dialog, [&dialog] {
        if (ui::showMessage(question(QStringLiteral("QCM003"), QStringLiteral(u"确定要保存吗？"))) == MessageAnswer::Ok)
            dialog.accept();
    });
    EXPECT_EQ(ui::runModal(dialog), QDialog::Accepted);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(joined(messages.problems()), "");
}

TEST_F(ScriptedMessagesTest, a_window_its_handler_leaves_open_is_closed_as_rejected)
{
    struct Case {
        bool refuseToCancel;
        bool handlerThrows;
    };
    // Three ways a handler can fail to close the window: it leaves it open, it leaves it open
    // while reject() refuses, or it throws. The window must end up rejected and hidden in every
    // case.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        ui::ScriptedMessages fresh;
        ui::ScopedMessageSeam use(fresh);
        fresh.queueModal([&](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtName")), QStringLiteral("x"));
            if (c.handlerThrows)
                throw std::runtime_error("no such control");
        });
        NameDialog dialog(c.refuseToCancel);
        EXPECT_EQ(ui::runModal(dialog), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(fresh.dialogs().size(), 1u);
        // The seam closes the window itself, even when the dialog's reject() refuses. The result
        // is still Rejected.
        EXPECT_TRUE(fresh.dialogs()[0].closedByAnswerer);
        EXPECT_EQ(fresh.dialogs()[0].result, QDialog::Rejected);
        if (c.handlerThrows) {
            ASSERT_EQ(fresh.problems().size(), 1);
            EXPECT_TRUE(fresh.problems()[0].contains(QLatin1String("its handler threw: no such control")));
        } else {
            EXPECT_EQ(joined(fresh.problems()), "");
        }
    }
}

TEST_F(ScriptedMessagesTest, a_modal_window_nobody_expected_is_not_shown_and_is_reported)
{
    messages.queueModal([](QDialog& dialog) { dialog.accept(); }, QStringLiteral("frmLendFine"));

    NameDialog unexpectedName;
    // The first window does not match the queued name. It uses that step, is not shown, and is
    // rejected.
    EXPECT_EQ(ui::runModal(unexpectedName), QDialog::Rejected);
    EXPECT_FALSE(unexpectedName.isVisible());
    NameDialog unexpectedKind;
    // The queue is now empty, so the second window is reported as unexpected.
    EXPECT_EQ(ui::runModal(unexpectedKind), QDialog::Rejected);

    EXPECT_EQ(joined(messages.problems()),
              QStringLiteral(u"modal window frmName \"姓名\": expected the window frmLendFine\n"
                             u"unexpected modal window frmName \"姓名\": nothing was queued for it")
                  .toStdString());
    // Both windows are recorded even though neither was shown.
    EXPECT_EQ(messages.dialogs().size(), 2u);
}

TEST_F(ScriptedMessagesTest, a_window_that_deletes_itself_on_close_is_run_safely)
{
    messages.queueModal([](QDialog& dialog) { dialog.accept(); });
    // With WA_DeleteOnClose, closing the dialog deletes it, so the test gives up ownership here.
    // The result must still be returned and recorded after the object is gone.
    auto* dialog = new NameDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(ui::runModal(*dialog), QDialog::Accepted);
    ASSERT_EQ(messages.dialogs().size(), 1u);
    EXPECT_EQ(messages.dialogs()[0].result, QDialog::Accepted);
}

}  // namespace
