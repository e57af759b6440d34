#pragma once

// The one seam through which the program shows every message box, input box,
// modal window and pop-up menu. By default it shows the real thing; tests put
// a scripted answerer in its place (ScriptedMessages), so that no test ever
// waits for a person and every box shown can be checked afterwards.
//
// The seam belongs to the user-interface thread, like the boxes it shows.

#include <QMessageBox>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QDialog;
class QInputDialog;
class QMenu;
class QWidget;

namespace ui {

enum class MessageIcon { None, Error, Information, Warning, Question };

// The button sets the program's boxes use.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// A button of a message box; also the answer, the button the worker chose.
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
    // The message code the caller passed ("QCM000"); empty for a literal text.
    // The box never shows it; it is there so that a test can see it.
    QString code;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // Must be one of the buttons; a box whose default is not among them takes
    // its first button.
    MessageAnswer defaultButton = MessageAnswer::Ok;

    bool operator==(const MessageRequest&) const = default;
};

struct InputRequest {
    QString title;
    QString prompt;
    QString defaultText;

    bool operator==(const InputRequest&) const = default;
};

// An item of a pop-up menu that a window builds at run time.
struct PopupMenuItem {
    // "&" before a letter marks the access key, as in the menu bar.
    QString caption;
    bool checked = false;
    // A hidden item is left out of the menu; it keeps its index.
    bool visible = true;
    bool enabled = true;

    bool operator==(const PopupMenuItem&) const = default;
};

struct PopupMenuRequest {
    std::vector<PopupMenuItem> items;
    // Where the menu opens, in global screen pixels.
    QPoint position;

    bool operator==(const PopupMenuRequest&) const = default;
};

struct InputAnswer {
    bool cancelled = false;
    QString text;  // what the worker left in the box; empty when cancelled

    static InputAnswer typed(const QString& text) { return {false, text}; }
    static InputAnswer cancel() { return {true, {}}; }
};

// The buttons of a set, in the order the box shows them.
std::vector<MessageAnswer> buttonsOf(MessageButtons buttons);
// What Escape or the close box answers: Cancel, else No; the OK of a box that
// has nothing else.
MessageAnswer escapeAnswerOf(MessageButtons buttons);

class MessageSeam {
public:
    virtual ~MessageSeam() = default;

    // Shows the box and returns the button the worker chose.
    virtual MessageAnswer showMessage(const MessageRequest& request) = 0;
    virtual InputAnswer inputBox(const InputRequest& request) = 0;
    // Runs the dialog modally and returns its result code (QDialog::Accepted,
    // QDialog::Rejected or what the dialog passed to done()).
    virtual int runModal(QDialog& dialog) = 0;
    // Shows the menu, waits until it closes, and returns the index of the
    // item the worker chose; -1 when the menu closed without a choice. A seam
    // that shows no menus closes each one unchosen, as Escape would.
    virtual int popupMenu(const PopupMenuRequest& request);
};

// The seam in place now, and the real one that is in place unless a
// ScopedMessageSeam has put another.
MessageSeam& currentMessageSeam();
MessageSeam& defaultMessageSeam();

// Puts a seam in place for its lifetime and then puts back the one it found.
// Installers nest; each must end before the one installed before it.
class ScopedMessageSeam {
public:
    explicit ScopedMessageSeam(MessageSeam& seam);
    ~ScopedMessageSeam();
    ScopedMessageSeam(const ScopedMessageSeam&) = delete;
    ScopedMessageSeam& operator=(const ScopedMessageSeam&) = delete;

private:
    MessageSeam* m_previous;
};

// A window with a step of its own to run before it first shows: a window
// that loads at its first show (core's window life). runModal runs the step
// before the window's modal loop starts, so that no loop ever waits on a
// window that will not show.
class ShowReadiness {
public:
    virtual ~ShowReadiness() = default;
    // Runs what is still to run before the first show; false when the window
    // must not show (its load failed, or it went during it).
    virtual bool ReadyToShow() = 0;
};

// Through the current seam.
MessageAnswer showMessage(const MessageRequest& request);
InputAnswer inputBox(const InputRequest& request);
// A dialog that is not ready to show (ShowReadiness) is not run: the result is
// QDialog::Rejected, and the seam never sees it.
int runModal(QDialog& dialog);
int popupMenu(const PopupMenuRequest& request);

// The real thing: Qt's message box, input dialog and the dialog's own loop.
class DesktopMessageSeam : public MessageSeam {
public:
    MessageAnswer showMessage(const MessageRequest& request) override;
    InputAnswer inputBox(const InputRequest& request) override;
    int runModal(QDialog& dialog) override;
    int popupMenu(const PopupMenuRequest& request) override;
};

// The window a box or a modal window shown now belongs to: the modal window
// in front, else the active window, else the main window (nullptr when
// none is shown).
QWidget* BoxOwner();

// Names the owner to the window manager as the window the parentless window
// stands for (on X, its WM_TRANSIENT_FOR), so that the manager keeps it above
// that window; Qt would otherwise name its own hidden leader window, and a
// box could be left under the main window with the program waiting for it.
void BelongToOwner(QWidget& window);

// The box the desktop seam shows for a request, built but not shown:
// application-modal, above the program's other windows and transient for its
// owner (BelongToOwner), with the icon, the buttons under their Chinese
// captions, the default button and the Escape button. The text is plain text,
// never markup, selectable by mouse and keyboard whatever the style; Ctrl+C
// copies the selected part, else the whole text.
std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest& request);
// Qt's standard button for an answer.
QMessageBox::StandardButton standardButtonOf(MessageAnswer answer);
// The answer of a box built by buildMessageBox once it has been closed.
MessageAnswer answerOf(const QMessageBox& box, MessageButtons buttons);

std::unique_ptr<QInputDialog> buildInputDialog(const InputRequest& request);

// The menu the desktop seam shows for a request, built but not shown: one
// action for each item, in the items' order, so that the chosen action's
// position among the menu's actions is the item's index.
std::unique_ptr<QMenu> buildPopupMenu(const PopupMenuRequest& request);

}  // namespace ui
