#include "platform/ui/messageseam.h"

#include "platform/ui/forms.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>

namespace ui {

QMessageBox::StandardButton standardButtonOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok: return QMessageBox::Ok;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
    case MessageAnswer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::NoButton;
}

namespace {

MessageSeam* g_installed = nullptr;

// The captions of the Chinese edition of the desktop's own message boxes.
QString captionOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok: return QStringLiteral(u"确定");
    case MessageAnswer::Cancel: return QStringLiteral(u"取消");
    case MessageAnswer::Yes: return QStringLiteral(u"是");
    case MessageAnswer::No: return QStringLiteral(u"否");
    case MessageAnswer::Retry: return QStringLiteral(u"重试");
    }
    return {};
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Message texts break lines with a carriage return alone (the "\N" of the
// message table becomes one); the desktop's boxes took it as a line break,
// Qt's label does not.
QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Boxes come from any window, and from routines that have none at hand, so
// they block the whole program and keep in front of its windows; never the
// whole desktop.
void makeApplicationModalOnTop(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    BelongToOwner(dialog);
}

}  // namespace

QWidget* BoxOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (const LoadedForm& form : LoadedForms()) {
        if (form.kind == FormKind::Main && form.window && form.window->isVisible())
            return form.window;
    }
    return nullptr;
}

void BelongToOwner(QWidget& window)
{
    // A window with a parent is its parent's already; Qt names that one.
    if (window.parentWidget())
        return;
    QWidget* owner = BoxOwner();
    if (!owner || owner->window() == &window)
        return;
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

std::vector<MessageAnswer> buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return {MessageAnswer::Ok};
    case MessageButtons::OkCancel: return {MessageAnswer::Ok, MessageAnswer::Cancel};
    case MessageButtons::YesNo: return {MessageAnswer::Yes, MessageAnswer::No};
    case MessageButtons::YesNoCancel: return {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel};
    case MessageButtons::RetryCancel: return {MessageAnswer::Retry, MessageAnswer::Cancel};
    }
    return {MessageAnswer::Ok};
}

MessageAnswer escapeAnswerOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel: return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

MessageSeam& defaultMessageSeam()
{
    static DesktopMessageSeam seam;
    return seam;
}

MessageSeam& currentMessageSeam()
{
    return g_installed ? *g_installed : defaultMessageSeam();
}

ScopedMessageSeam::ScopedMessageSeam(MessageSeam& seam)
    : m_previous(g_installed)
{
    g_installed = &seam;
}

ScopedMessageSeam::~ScopedMessageSeam()
{
    g_installed = m_previous;
}

MessageAnswer showMessage(const MessageRequest& request)
{
    return currentMessageSeam().showMessage(request);
}

InputAnswer inputBox(const InputRequest& request)
{
    return currentMessageSeam().inputBox(request);
}

int MessageSeam::popupMenu(const PopupMenuRequest& request)
{
    Q_UNUSED(request);
    return -1;
}

int popupMenu(const PopupMenuRequest& request)
{
    return currentMessageSeam().popupMenu(request);
}

int runModal(QDialog& dialog)
{
    if (auto* readiness = dynamic_cast<ShowReadiness*>(&dialog); readiness && !readiness->ReadyToShow())
        return QDialog::Rejected;
    return currentMessageSeam().runModal(dialog);
}

namespace {

// The window manager cuts a title longer than the box ("示范…书馆"), and Qt
// sizes a message box by its text and buttons alone, fixing that size when it
// is shown. A row as wide as the title, with room for the title bar's icon
// and buttons, makes the box grow to it.
void widenToTitle(QMessageBox& box)
{
    constexpr int kTitleBarAllowance = 160;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The seam's box. Its text is selectable by mouse and keyboard whatever the
// style: a style gives a box's text flags of its own when the box is made
// and again at every change of style (Fusion lets the mouse select it, the
// Windows style nothing). Ctrl+C copies what the worker selected of the
// text, else the whole text, wherever the focus is in the box: as the
// desktop's own boxes copy theirs, and so that what a box asks him to type
// elsewhere (an address to open, a call number) never has to be typed from
// the screen. The text stands flush with its label's edge, so a drag a
// worker begins a little before its first character, in the blank between
// the icon and the text, would select nothing: a press anywhere in the box's
// blank beside the text (between the icon and the buttons) begins the
// selection at the nearest character, and the drag goes on in the text.
class SeamMessageBox final : public QMessageBox {
public:
    SeamMessageBox()
    {
        makeTextSelectable();
        // Once it has the focus, the label takes Ctrl+C itself, and copies
        // nothing when nothing is selected.
        if (QLabel* label = textLabel())
            label->installEventFilter(this);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange)
            makeTextSelectable();
    }

    // What the focused button does not take comes up to the box.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            copyText();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            copyText();
            return true;
        }
        return QMessageBox::eventFilter(watched, event);
    }

    // Only what no control of the box took comes here.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_dragInText = event->button() == Qt::LeftButton && besideText(event->position().toPoint());
        if (!m_dragInText || !toText(*event))
            QMessageBox::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_dragInText = event->button() == Qt::LeftButton && besideText(event->position().toPoint());
        if (!m_dragInText || !toText(*event))
            QMessageBox::mouseDoubleClickEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragInText || !toText(*event))
            QMessageBox::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool inText = m_dragInText;
        m_dragInText = false;
        if (!inText || !toText(*event))
            QMessageBox::mouseReleaseEvent(event);
    }

private:
    QLabel* textLabel() const { return findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

    // The blank right of the icon and above the buttons.
    bool besideText(QPoint at) const
    {
        int left = 0;
        if (const QLabel* icon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")); icon && icon->isVisible())
            left = icon->geometry().right() + 1;
        int bottom = height();
        if (const auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox")))
            bottom = buttons->geometry().top();
        return at.x() >= left && at.y() < bottom;
    }

    // The event handed to the text at the nearest point inside it; false
    // when the box has no text label.
    bool toText(const QMouseEvent& event)
    {
        QLabel* label = textLabel();
        if (!label || label->width() <= 0 || label->height() <= 0)
            return false;
        const QPoint at = label->mapFrom(this, event.position().toPoint());
        const QPoint inside(std::clamp(at.x(), 0, label->width() - 1), std::clamp(at.y(), 0, label->height() - 1));
        if (event.type() == QEvent::MouseButtonPress)
            label->setFocus(Qt::MouseFocusReason);
        QMouseEvent handed(event.type(), QPointF(inside), event.globalPosition(), event.button(), event.buttons(),
                           event.modifiers(), event.pointingDevice());
        QCoreApplication::sendEvent(label, &handed);
        return true;
    }

    void makeTextSelectable() { setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard); }

    void copyText() const
    {
        const QLabel* label = textLabel();
        QGuiApplication::clipboard()->setText(label && label->hasSelectedText() ? label->selectedText() : text());
    }

    bool m_dragInText = false;
};

}  // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest& request)
{
    std::unique_ptr<QMessageBox> box = std::make_unique<SeamMessageBox>();
    box->setWindowTitle(request.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(displayText(request.text));
    box->setIcon(iconOf(request.icon));
    makeApplicationModalOnTop(*box);
    widenToTitle(*box);

    const std::vector<MessageAnswer> answers = buttonsOf(request.buttons);
    for (MessageAnswer answer : answers)
        box->addButton(standardButtonOf(answer))->setText(captionOf(answer));

    const bool defaultIsAButton = std::find(answers.begin(), answers.end(), request.defaultButton) != answers.end();
    box->setDefaultButton(standardButtonOf(defaultIsAButton ? request.defaultButton : answers.front()));
    // Set even where Qt would guess the same, so that a box with Retry never
    // takes a guess.
    box->setEscapeButton(standardButtonOf(escapeAnswerOf(request.buttons)));
    return box;
}

MessageAnswer answerOf(const QMessageBox& box, MessageButtons buttons)
{
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (MessageAnswer answer : buttonsOf(buttons)) {
        if (standardButtonOf(answer) == clicked)
            return answer;
    }
    return escapeAnswerOf(buttons);
}

std::unique_ptr<QInputDialog> buildInputDialog(const InputRequest& request)
{
    auto dialog = std::make_unique<QInputDialog>();
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(request.title);
    dialog->setLabelText(displayText(request.prompt));
    dialog->setTextValue(request.defaultText);
    dialog->setOkButtonText(captionOf(MessageAnswer::Ok));
    dialog->setCancelButtonText(captionOf(MessageAnswer::Cancel));
    makeApplicationModalOnTop(*dialog);
    return dialog;
}

std::unique_ptr<QMenu> buildPopupMenu(const PopupMenuRequest& request)
{
    auto menu = std::make_unique<QMenu>();
    for (const PopupMenuItem& item : request.items) {
        QAction* action = menu->addAction(item.caption);
        // A caption of one "-" is a separator line, as the menu editor drew it.
        if (item.caption == QStringLiteral("-")) {
            // Qt draws a separator's text on the line.
            action->setText(QString());
            action->setSeparator(true);
            action->setVisible(item.visible);
            continue;
        }
        // Only a marked item shows the mark: Qt draws every checkable item
        // with a box, as if it were a toggle. Qt lines the captions up anyway.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setVisible(item.visible);
        action->setEnabled(item.enabled);
    }
    return menu;
}

MessageAnswer DesktopMessageSeam::showMessage(const MessageRequest& request)
{
    const std::unique_ptr<QMessageBox> box = buildMessageBox(request);
    box->exec();
    return answerOf(*box, request.buttons);
}

InputAnswer DesktopMessageSeam::inputBox(const InputRequest& request)
{
    const std::unique_ptr<QInputDialog> dialog = buildInputDialog(request);
    if (dialog->exec() != QDialog::Accepted)
        return InputAnswer::cancel();
    return InputAnswer::typed(dialog->textValue());
}

int DesktopMessageSeam::runModal(QDialog& dialog)
{
    BelongToOwner(dialog);
    return dialog.exec();
}

int DesktopMessageSeam::popupMenu(const PopupMenuRequest& request)
{
    const std::unique_ptr<QMenu> menu = buildPopupMenu(request);
    QAction* chosen = menu->exec(request.position);
    return chosen ? static_cast<int>(menu->actions().indexOf(chosen)) : -1;
}

}  // namespace ui
