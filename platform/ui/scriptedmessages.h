#pragma once

// The message seam of the tests: it answers boxes from a script and records
// everything that was shown, so that a test drives a window as the worker
// would and then checks the boxes. It never shows a message box, an input
// box or a pop-up menu and never leaves a test waiting: a box or menu nobody
// expected, or a modal window its handler leaves open, is answered or closed
// at once and the fault is kept in problems() for the test to assert on.
//
//     ui::ScriptedMessages messages;
//     ui::ScopedMessageSeam installed(messages);
//     messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = "QCM501"});
//     ... drive the window ...
//     EXPECT_EQ(messages.problems().join('\n').toStdString(), "");

#include "platform/ui/messageseam.h"

#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

namespace ui {

// What a queued answer requires of the box it answers; an empty field is not
// checked. Both compare exactly.
struct MessageCheck {
    QString code = {};
    QString text = {};
};

// A modal window that was run through the seam.
struct ShownDialog {
    QString objectName;
    QString title;
    int result = 0;
    // Its handler left it open, so the answerer closed it as rejected.
    bool closedByAnswerer = false;
};

class ScriptedMessages : public MessageSeam {
public:
    // Called once the dialog is shown, inside its own modal loop: type into
    // its controls, press its buttons, close it (or leave that to the
    // answerer, which then rejects it).
    using ModalHandler = std::function<void(QDialog&)>;

    // The script is one queue, taken in order whatever the kind of box.
    void queueAnswer(MessageAnswer answer, const MessageCheck& check = {});
    void queueInput(const InputAnswer& answer);
    // A non-empty object name must be that of the dialog.
    void queueModal(ModalHandler handler, const QString& objectName = {});
    // The index of the pop-up menu's item to choose; -1 closes the menu
    // without a choice. An index that is no visible, enabled item of the
    // menu is a fault, and the menu closes unchosen.
    void queueMenu(int chosen);

    MessageAnswer showMessage(const MessageRequest& request) override;
    InputAnswer inputBox(const InputRequest& request) override;
    int runModal(QDialog& dialog) override;
    int popupMenu(const PopupMenuRequest& request) override;

    // Asked as each box, input box, modal window or menu comes, before it
    // is answered: a text it gives names what is wrong with the program's
    // state while the worker would be waiting there (a lock still held), and
    // is kept among the problems with the window it came with. None by
    // default.
    using WaitCheck = std::function<QString()>;
    void setWaitCheck(WaitCheck check) { m_waitCheck = std::move(check); }

    // What was shown, in the order it came.
    const std::vector<MessageRequest>& messages() const { return m_messages; }
    const std::vector<InputRequest>& inputs() const { return m_inputs; }
    const std::vector<ShownDialog>& dialogs() const { return m_dialogs; }
    const std::vector<PopupMenuRequest>& menus() const { return m_menus; }

    // Everything that went against the script, one line each: boxes no step
    // was queued for, failed checks, answers a box could not give, defaults
    // that are none of the box's buttons, handlers that threw, and the steps
    // still queued. Empty when the script was followed exactly.
    QStringList problems() const;
    std::size_t stepsLeft() const { return m_steps.size(); }

private:
    enum class StepKind { Message, Input, Modal, Menu };
    struct Step {
        StepKind kind = StepKind::Message;
        MessageAnswer answer = MessageAnswer::Ok;
        MessageCheck check;
        InputAnswer input;
        ModalHandler handler;
        QString objectName;
        int menuChoice = -1;
    };

    // The next step when it is of the kind asked for; otherwise records the
    // request as unexpected and leaves the queue as it is.
    bool takeStep(StepKind kind, const QString& what, Step& step);
    int runWithHandler(QDialog& dialog, const ModalHandler& handler, std::size_t record);
    void checkWait(const QString& what);

    std::deque<Step> m_steps;
    std::vector<MessageRequest> m_messages;
    std::vector<InputRequest> m_inputs;
    std::vector<ShownDialog> m_dialogs;
    std::vector<PopupMenuRequest> m_menus;
    QStringList m_failures;
    WaitCheck m_waitCheck;
};

}  // namespace ui
