/*
 * Answers message boxes, input boxes, modal windows and pop-up menus from a queue of scripted
 * steps, and records each request and each mismatch as a failure text. Each show method records
 * the request, runs the optional wait check, then takes the front step, which must be of the
 * matching kind. When no fitting step is queued, it gives an answer that lets the code under test
 * carry on: the escape answer, a cancelled input, a rejected window or no menu choice. Modal
 * windows really run: ShownWatcher posts the handler into the dialog's own modal loop, and the
 * dialog is closed afterwards if the handler left it open. problems() adds every step left unused
 * to the failures.
 */
#include "platform/ui/scriptedmessages.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace ui {

namespace {

// Gives the button name used in failure texts; "?" covers a value outside the listed answers.
QString nameOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok: return QStringLiteral("OK");
    case MessageAnswer::Cancel: return QStringLiteral("Cancel");
    case MessageAnswer::Yes: return QStringLiteral("Yes");
    case MessageAnswer::No: return QStringLiteral("No");
    case MessageAnswer::Retry: return QStringLiteral("Retry");
    }
    return QStringLiteral("?");
}

// Gives the text that failures are prefixed with, for example message box E12 "Saved", or message
// box "Saved" when the request has no code.
QString describe(const MessageRequest& request)
{
    QString what = QStringLiteral("message box ");
    if (!request.code.isEmpty())
        what += request.code + QLatin1Char(' ');
    return what + QLatin1Char('"') + request.text + QLatin1Char('"');
}

QString describe(const InputRequest& request)
{
    return QStringLiteral("input box \"%1\"").arg(request.prompt);
}

QString describe(const QDialog& dialog)
{
    return QStringLiteral("modal window %1 \"%2\"").arg(dialog.objectName(), dialog.windowTitle());
}

QString describe(const PopupMenuRequest& request)
{
    QStringList captions;
    for (const PopupMenuItem& item : request.items)
        captions << item.caption;
    return QStringLiteral("pop-up menu \"%1\"").arg(captions.join(QStringLiteral("|")));
}

// True when the answer is among those that buttonsOf lists for this set of buttons.
bool hasButton(MessageButtons buttons, MessageAnswer answer)
{
    const std::vector<MessageAnswer> answers = buttonsOf(buttons);
    return std::find(answers.begin(), answers.end(), answer) != answers.end();
}

// Runs the drive once, after the dialog has been shown and its modal loop
// has started: a call posted from the show event is delivered by that loop.
class ShownWatcher : public QObject {
public:
    explicit ShownWatcher(std::function<void()> drive)
        : m_drive(std::move(drive))
    {
    }

    // m_posted lets the drive be posted only once, even when runWithHandler posts it early and a
    // show event still follows.
    void postDrive()
    {
        if (m_posted)
            return;
        m_posted = true;
        // Context this: when the loop ends before the call is delivered, the
        // watcher goes and the call with it.
        QMetaObject::invokeMethod(this, m_drive, Qt::QueuedConnection);
    }

protected:
    // The base result is returned, so the show event still reaches the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            postDrive();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_drive;
    bool m_posted = false;
};

}  // namespace

// Steps are taken strictly from the front; an empty code or text in the check skips that
// comparison.
void ScriptedMessages::queueAnswer(MessageAnswer answer, const MessageCheck& check)
{
    Step step;
    step.kind = StepKind::Message;
    step.answer = answer;
    step.check = check;
    m_steps.push_back(std::move(step));
}

void ScriptedMessages::queueInput(const InputAnswer& answer)
{
    Step step;
    step.kind = StepKind::Input;
    step.input = answer;
    m_steps.push_back(std::move(step));
}

void ScriptedMessages::queueModal(ModalHandler handler, const QString& objectName)
{
    Step step;
    step.kind = StepKind::Modal;
    step.handler = std::move(handler);
    step.objectName = objectName;
    m_steps.push_back(std::move(step));
}

void ScriptedMessages::queueMenu(int chosen)
{
    Step step;
    step.kind = StepKind::Menu;
    step.menuChoice = chosen;
    m_steps.push_back(std::move(step));
}

// The front step is moved out only when its kind matches; otherwise it stays queued, so one
// unexpected request does not shift the later answers onto the wrong requests.
bool ScriptedMessages::takeStep(StepKind kind, const QString& what, Step& step)
{
    if (m_steps.empty()) {
        m_failures << QStringLiteral("unexpected %1: nothing was queued for it").arg(what);
        return false;
    }
    if (m_steps.front().kind != kind) {
        // Indexed by the StepKind value, so this order has to follow the order of the enum.
        static const char* const kindNames[] = {"message answer", "input answer", "modal handler", "menu choice"};
        m_failures << QStringLiteral("unexpected %1: the next queued step is a %2")
                          .arg(what, QLatin1String(kindNames[static_cast<int>(m_steps.front().kind)]));
        return false;
    }
    step = std::move(m_steps.front());
    m_steps.pop_front();
    return true;
}

MessageAnswer ScriptedMessages::showMessage(const MessageRequest& request)
{
    // Recorded before any check, so even a request that fails is listed.
    m_messages.push_back(request);
    const QString what = describe(request);
    checkWait(what);
    // A default button missing from the box is reported, but the box is still answered.
    if (!hasButton(request.buttons, request.defaultButton))
        m_failures << QStringLiteral("%1: its default button %2 is none of its buttons").arg(what, nameOf(request.defaultButton));

    Step step;
    if (!takeStep(StepKind::Message, what, step))
        return escapeAnswerOf(request.buttons);
    if (!step.check.code.isEmpty() && step.check.code != request.code)
        m_failures << QStringLiteral("%1: expected the code %2").arg(what, step.check.code);
    if (!step.check.text.isEmpty() && step.check.text != request.text)
        m_failures << QStringLiteral("%1: expected the text \"%2\"").arg(what, step.check.text);
    // An answer the box cannot give is reported and replaced by the escape answer, as though the
    // worker had closed the box.
    if (!hasButton(request.buttons, step.answer)) {
        m_failures << QStringLiteral("%1: has no button %2 to answer with").arg(what, nameOf(step.answer));
        return escapeAnswerOf(request.buttons);
    }
    return step.answer;
}

InputAnswer ScriptedMessages::inputBox(const InputRequest& request)
{
    m_inputs.push_back(request);
    checkWait(describe(request));
    Step step;
    if (!takeStep(StepKind::Input, describe(request), step))
        return InputAnswer::cancel();
    return step.input;
}

int ScriptedMessages::runModal(QDialog& dialog)
{
    // The record is first set to Rejected and not closed by the answerer, so a window refused
    // below keeps that result; record is its index for the update after exec.
    m_dialogs.push_back({dialog.objectName(), dialog.windowTitle(), QDialog::Rejected, false});
    const std::size_t record = m_dialogs.size() - 1;
    const QString what = describe(dialog);
    checkWait(what);

    // A window nobody expected is not shown at all: it would wait for a
    // worker who is not there.
    Step step;
    if (!takeStep(StepKind::Modal, what, step))
        return QDialog::Rejected;
    // The step is already used up, so a window with another name is reported and rejected without
    // being shown.
    if (!step.objectName.isEmpty() && step.objectName != dialog.objectName()) {
        m_failures << QStringLiteral("%1: expected the window %2").arg(what, step.objectName);
        return QDialog::Rejected;
    }
    const int result = runWithHandler(dialog, step.handler, record);
    m_dialogs[record].result = result;
    return result;
}

int ScriptedMessages::popupMenu(const PopupMenuRequest& request)
{
    m_menus.push_back(request);
    const QString what = describe(request);
    checkWait(what);
    Step step;
    if (!takeStep(StepKind::Menu, what, step))
        return -1;
    const int chosen = step.menuChoice;
    // A scripted -1 dismisses the menu and needs no item checks.
    if (chosen == -1)
        return -1;
    // The range is checked before indexing; for example, choice 3 on a two-item menu fails and
    // returns -1.
    const bool isItem = chosen >= 0 && static_cast<std::size_t>(chosen) < request.items.size();
    if (!isItem || !request.items[chosen].visible || !request.items[chosen].enabled) {
        m_failures << QStringLiteral("%1: has no visible, enabled item %2 to choose").arg(what).arg(chosen);
        return -1;
    }
    return chosen;
}

// The wait check gives an empty string when all is well, else a fault that is reported under this
// request's description.
void ScriptedMessages::checkWait(const QString& what)
{
    if (!m_waitCheck)
        return;
    const QString fault = m_waitCheck();
    if (!fault.isEmpty())
        m_failures << QStringLiteral("%1: %2").arg(what, fault);
}

int ScriptedMessages::runWithHandler(QDialog& dialog, const ModalHandler& handler, std::size_t record)
{
    // The QPointer lets the drive, and the cleanup after exec, notice a dialog that the handler
    // deleted.
    const QPointer<QDialog> guard(&dialog);
    const QString what = describe(dialog);
    // The references that are captured stay valid because the watcher, and with it the posted
    // call, lives only until this function returns.
    ShownWatcher watcher([&] {
        try {
            if (handler && guard)
                handler(*guard);
        } catch (const std::exception& error) {
            m_failures << QStringLiteral("%1: its handler threw: %2").arg(what, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            m_failures << QStringLiteral("%1: its handler threw").arg(what);
        }
        if (guard && guard->isVisible()) {
            m_dialogs[record].closedByAnswerer = true;
            // The base class's own close: a dialog whose reject() asks first
            // or refuses must not keep the test waiting.
            guard->QDialog::done(QDialog::Rejected);
        }
    });
    dialog.installEventFilter(&watcher);
    if (dialog.isVisible())
        watcher.postDrive();  // shown already: exec() will not show it again
    // Runs the modal loop; the posted drive is delivered inside it, after the dialog is shown.
    const int result = dialog.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
    return result;
}

// The failures come first, then one line for each step never taken, in queue order.
QStringList ScriptedMessages::problems() const
{
    QStringList all = m_failures;
    for (const Step& step : m_steps) {
        switch (step.kind) {
        case StepKind::Message:
            all << QStringLiteral("queued answer %1%2 was never asked for")
                       .arg(nameOf(step.answer),
                            step.check.code.isEmpty() ? QString() : QStringLiteral(" for ") + step.check.code);
            break;
        case StepKind::Input:
            all << QStringLiteral("queued input answer \"%1\" was never asked for").arg(step.input.text);
            break;
        case StepKind::Modal:
            all << QStringLiteral("queued modal handler %1 was never run").arg(step.objectName);
            break;
        case StepKind::Menu:
            all << QStringLiteral("queued menu choice %1 was never asked for").arg(step.menuChoice);
            break;
        }
    }
    return all;
}

}  // namespace ui
