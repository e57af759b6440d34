/*
 * Tests how the UI message seam turns requests into Qt message boxes, input dialogs and pop-up
 * menus, and how the desktop seam shows them for real and reports the answer. Builder tests
 * inspect the built widgets directly; one table of box cases feeds both the layout test and the
 * answer test. Tests of the desktop seam construct a ModalActor before the blocking call, so that
 * it acts on the window from inside that call's own loop. The last test checks that
 * ScopedMessageSeam installs seams as a stack and sends each request to the seam in place at the
 * time.
 */
#include "platform/ui/messageseam.h"
#include "platform/ui/scriptedmessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using ui::MessageAnswer;
using ui::MessageButtons;
using ui::MessageIcon;

// One box case: the request's buttons, default and icon, then the caption expected for each answer
// and the Qt icon, default and escape answer the built box must have.
struct BoxCase {
    MessageButtons buttons;
    MessageAnswer defaultButton;
    MessageIcon icon;
    std::vector<std::pair<MessageAnswer, const char16_t*>> captions;
    QMessageBox::Icon expectedIcon;
    MessageAnswer expectedDefault;
    MessageAnswer expectedEscape;
};

// A function-local static, built once on first call, so both box tests walk the very same rows.
const std::vector<BoxCase>& boxCases()
{
    static const std::vector<BoxCase> cases = {
        {MessageButtons::Ok, MessageAnswer::Ok, MessageIcon::Error, {{MessageAnswer::Ok, u"确定"}},
         QMessageBox::Critical, MessageAnswer::Ok, MessageAnswer::Ok},
        {MessageButtons::Ok, MessageAnswer::Ok, MessageIcon::None, {{MessageAnswer::Ok, u"确定"}},
         QMessageBox::NoIcon, MessageAnswer::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageAnswer::Cancel, MessageIcon::Question,
         {{MessageAnswer::Ok, u"确定"}, {MessageAnswer::Cancel, u"取消"}},
         QMessageBox::Question, MessageAnswer::Cancel, MessageAnswer::Cancel},
        {MessageButtons::OkCancel, MessageAnswer::Ok, MessageIcon::Warning,
         {{MessageAnswer::Ok, u"确定"}, {MessageAnswer::Cancel, u"取消"}},
         QMessageBox::Warning, MessageAnswer::Ok, MessageAnswer::Cancel},
        {MessageButtons::YesNo, MessageAnswer::Yes, MessageIcon::Question,
         {{MessageAnswer::Yes, u"是"}, {MessageAnswer::No, u"否"}},
         QMessageBox::Question, MessageAnswer::Yes, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageAnswer::No, MessageIcon::Information,
         {{MessageAnswer::Yes, u"是"}, {MessageAnswer::No, u"否"}, {MessageAnswer::Cancel, u"取消"}},
         QMessageBox::Information, MessageAnswer::No, MessageAnswer::Cancel},
        {MessageButtons::RetryCancel, MessageAnswer::Retry, MessageIcon::Warning,
         {{MessageAnswer::Retry, u"重试"}, {MessageAnswer::Cancel, u"取消"}},
         QMessageBox::Warning, MessageAnswer::Retry, MessageAnswer::Cancel},
        // A default that is none of the buttons takes the first.
        {MessageButtons::YesNoCancel, MessageAnswer::Ok, MessageIcon::Question,
         {{MessageAnswer::Yes, u"是"}, {MessageAnswer::No, u"否"}, {MessageAnswer::Cancel, u"取消"}},
         QMessageBox::Question, MessageAnswer::Yes, MessageAnswer::Cancel},
    };
    return cases;
}

TEST(MessageBoxBuilding, box_has_the_icon_buttons_captions_default_and_escape_of_the_request)
{
    // Indexing rather than a range loop lets every failure name its case number.
    for (std::size_t i = 0; i < boxCases().size(); ++i) {
        const BoxCase& c = boxCases()[i];
        ui::MessageRequest request;
        request.code = QStringLiteral("QCM000");
        request.title = QStringLiteral(u"澜汐图书馆");
        request.text = QStringLiteral(u"确定要退出吗？");
        request.icon = c.icon;
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;

        const auto box = ui::buildMessageBox(request);
        EXPECT_EQ(box->windowTitle().toStdString(), request.title.toStdString()) << "case " << i;
        EXPECT_EQ(box->text().toStdString(), request.text.toStdString()) << "case " << i;
        EXPECT_EQ(box->icon(), c.expectedIcon) << "case " << i;
        // The count must match exactly, so a box with an extra button fails even when every
        // expected caption is found.
        EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.captions.size())) << "case " << i;
        for (const auto& [answer, caption] : c.captions) {
            QAbstractButton* button = box->button(ui::standardButtonOf(answer));
            ASSERT_NE(button, nullptr) << "case " << i;
            EXPECT_EQ(button->text().toStdString(), QString::fromUtf16(caption).toStdString()) << "case " << i;
        }
        EXPECT_EQ(box->defaultButton(), box->button(ui::standardButtonOf(c.expectedDefault))) << "case " << i;
        EXPECT_EQ(box->escapeButton(), box->button(ui::standardButtonOf(c.expectedEscape))) << "case " << i;
        // The escape answer follows from the button set alone: OkCancel with default Ok still
        // escapes to Cancel.
        EXPECT_EQ(ui::escapeAnswerOf(c.buttons), c.expectedEscape) << "case " << i;
        // Above the program's windows and blocking them, never the whole desktop.
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal) << "case " << i;
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "case " << i;
    }
}

TEST(MessageBoxBuilding, text_is_shown_as_plain_text_and_carriage_returns_break_lines)
{
    ui::MessageRequest request;
    // Tags must stay literal, and a lone \r as well as \r\n must each become one \n, as the
    // expected text below shows.
    request.text = QStringLiteral(u"<b>读者</b>\r已超期\r\n请续借");
    const auto box = ui::buildMessageBox(request);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text().toStdString(), QStringLiteral(u"<b>读者</b>\n已超期\n请续借").toStdString());
}

// What a box asks the worker to type elsewhere (an address to open) he
// copies instead: Ctrl+C copies the part of the text he selected by keyboard
// or mouse, else the whole text, wherever the focus is in the box.
TEST(MessageBoxBuilding, ctrl_c_copies_the_selected_text_else_the_whole_text)
{
    // The text's last line is the one the keyboard selection below must pick out exactly.
    const QString address = QStringLiteral("https://cloud.vorlex.example/lib?name=%E7%A4%BA%E8%8C%83&crc=3f9a0c1");
    const QString text = QStringLiteral(u"无法启动浏览器。请在浏览器中打开以下地址：\n") + address;
    // The style of the desktop the program comes from lets nothing select a
    // box's text by itself, and gives a box its flags again when it comes.
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(windows, nullptr);
    const auto box = ui::buildMessageBox({.code = {}, .title = QStringLiteral(u"提示"), .text = text});
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Restyling reapplies the label's flags, so selectability is checked again after it.
    box->setStyle(windows.get());
    EXPECT_EQ(label->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->show();
    // Key clicks need the box shown and active, or focus and the clipboard test would not hold.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Nothing selected, the focus on the button: the whole text.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // The default button starts with the focus, so Ctrl+C here copies with no text selected.
    ASSERT_TRUE(ok->hasFocus());
    // Cleared first so that a value left over from earlier cannot satisfy the check.
    clipboard->clear();
    QTest::keyClick(ok, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toStdString(), text.toStdString());

    // The second line selected by keyboard in the text: that line alone.
    label->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(label->hasFocus());
    using Keys = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    // Ctrl+Home goes to the text start, Down to the second line, Home to its start, and
    // Ctrl+Shift+End selects to the end, which is exactly the last line.
    for (const Keys& keys : {Keys{Qt::Key_Home, Qt::ControlModifier}, Keys{Qt::Key_Down, Qt::NoModifier},
                             Keys{Qt::Key_Home, Qt::NoModifier}, Keys{Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}})
        QTest::keyClick(label, keys.first, keys.second);
    EXPECT_EQ(label->selectedText().toStdString(), address.toStdString());
    clipboard->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toStdString(), address.toStdString());

    // Enter in the text still answers with the default button.
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    // The answer is still read from the box after it has closed.
    EXPECT_EQ(ui::answerOf(*box, ui::MessageButtons::Ok), MessageAnswer::Ok);
}

// A fresh box for each button, since clicking one answers that box; then Escape on a shown box
// must close it and give the table's escape answer.
TEST(MessageBoxBuilding, every_button_and_escape_answer_for_themselves)
{
    for (std::size_t i = 0; i < boxCases().size(); ++i) {
        const BoxCase& c = boxCases()[i];
        ui::MessageRequest request;
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;
        for (const auto& [answer, caption] : c.captions) {
            const auto box = ui::buildMessageBox(request);
            // The box is never shown here; a click alone must record the answer that answerOf
            // reads.
            box->button(ui::standardButtonOf(answer))->click();
            EXPECT_EQ(ui::answerOf(*box, c.buttons), answer) << "case " << i;
        }
        const auto box = ui::buildMessageBox(request);
        // Shown first, so the box becoming invisible proves that Escape closed it.
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible()) << "case " << i;
        EXPECT_EQ(ui::answerOf(*box, c.buttons), c.expectedEscape) << "case " << i;
    }
}

TEST(InputDialogBuilding, dialog_has_the_title_prompt_default_text_and_captions_of_the_request)
{
    // Fields in order: title, prompt, then the text the dialog starts with.
    const ui::InputRequest request{QStringLiteral(u"提示"), QStringLiteral(u"请输入条码号："), QStringLiteral("A0001")};
    const auto dialog = ui::buildInputDialog(request);
    EXPECT_EQ(dialog->windowTitle().toStdString(), request.title.toStdString());
    EXPECT_EQ(dialog->labelText().toStdString(), request.prompt.toStdString());
    EXPECT_EQ(dialog->textValue().toStdString(), "A0001");
    EXPECT_EQ(dialog->inputMode(), QInputDialog::TextInput);
    EXPECT_EQ(dialog->okButtonText().toStdString(), QStringLiteral(u"确定").toStdString());
    EXPECT_EQ(dialog->cancelButtonText().toStdString(), QStringLiteral(u"取消").toStdString());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Acts on the modal window (or the pop-up menu) the code under test is about
// to open, from inside its loop. A guard closes every modal window and pop-up
// should the action not, so that a fault here fails the test instead of
// hanging it.
class ModalActor {
public:
    enum class Kind { ModalWindow, PopupMenu };

    // The zero-delay shot fires once an event loop runs, which is the modal loop of the call under
    // test, and looks up the active modal or pop-up window only at that moment. The actor must
    // therefore be constructed before the blocking call.
    explicit ModalActor(std::function<void(QWidget*)> act, Kind kind = Kind::ModalWindow)
    {
        // With m_context as the context object, Qt drops the queued call if the actor is destroyed
        // before it fires.
        QTimer::singleShot(0, &m_context, [act, kind] {
            act(kind == Kind::PopupMenu ? QApplication::activePopupWidget() : QApplication::activeModalWidget());
        });
        m_guard.setSingleShot(true);
        // Pop-ups are closed before modal windows; each loop repeats because closing one window
        // can leave another active.
        QObject::connect(&m_guard, &QTimer::timeout, &m_context, [] {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // Thirty seconds, after which a stuck test fails rather than hangs.
        m_guard.start(30000);
    }

private:
    QObject m_context;
    QTimer m_guard;
};

TEST(DesktopMessageSeam, shows_a_real_box_and_returns_the_button_pressed)
{
    ui::MessageRequest request;
    request.text = QStringLiteral(u"确定要删除吗？");
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNoCancel;
    request.defaultButton = MessageAnswer::Yes;

    QString shownText;
    ModalActor actor([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT returns from the lambda only, leaving the box open for the guard to
        // close.
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    // Blocks in the real box until the actor clicks No; the answer comes from that click, not from
    // the default Yes.
    EXPECT_EQ(ui::defaultMessageSeam().showMessage(request), MessageAnswer::No);
    EXPECT_EQ(shownText.toStdString(), request.text.toStdString());
}

TEST(DesktopMessageSeam, input_box_returns_the_typed_text_or_cancelled)
{
    const ui::InputRequest request{QStringLiteral(u"提示"), QStringLiteral(u"请输入："), QStringLiteral("old")};
    {
        ModalActor actor([](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setTextValue(QStringLiteral("new"));
            dialog->accept();
        });
        const ui::InputAnswer answer = ui::defaultMessageSeam().inputBox(request);
        EXPECT_FALSE(answer.cancelled);
        EXPECT_EQ(answer.text.toStdString(), "new");
    }
    {
        ModalActor actor([](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setTextValue(QStringLiteral("typed"));
            // Text typed before a reject is discarded: the answer is cancelled and empty.
            dialog->reject();
        });
        const ui::InputAnswer answer = ui::defaultMessageSeam().inputBox(request);
        EXPECT_TRUE(answer.cancelled);
        EXPECT_EQ(answer.text.toStdString(), "");
    }
}

// Item fields in order: caption, checked, visible, enabled. The first item is a hidden one, so
// menu indices and visible positions differ.
ui::PopupMenuRequest columnMenu()
{
    ui::PopupMenuRequest request;
    request.items = {
        {QString(), false, false, true},
        {QStringLiteral(u"条码号(&B)"), true, true, true},
        {QStringLiteral(u"职业"), false, true, true},
        {QStringLiteral(u"单位"), true, true, false},
    };
    request.position = QPoint(60, 40);
    return request;
}

TEST(PopupMenuBuilding, menu_has_one_action_for_each_item_with_its_caption_mark_and_state)
{
    const ui::PopupMenuRequest request = columnMenu();
    const auto menu = ui::buildPopupMenu(request);
    const QList<QAction*> actions = menu->actions();
    // One action per item, hidden ones included, so an action's index equals its item's index.
    ASSERT_EQ(actions.size(), 4);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        const ui::PopupMenuItem& item = request.items[static_cast<std::size_t>(i)];
        EXPECT_EQ(actions[i]->text().toStdString(), item.caption.toStdString());
        EXPECT_EQ(actions[i]->isChecked(), item.checked);
        EXPECT_EQ(actions[i]->isVisible(), item.visible);
        // Qt counts a hidden action as disabled.
        EXPECT_EQ(actions[i]->isEnabled(), item.visible && item.enabled);
    }
}

// Only a caption of exactly "-" becomes a separator, and a separator still occupies its index even
// when hidden, so later indices stay aligned with the request.
TEST(PopupMenuBuilding, an_item_captioned_with_one_dash_is_a_separator_that_keeps_its_index)
{
    ui::PopupMenuRequest request;
    request.items = {{QStringLiteral("放大"), false, true, true},
                     {QStringLiteral("-"), false, true, true},
                     {QStringLiteral("-x"), false, true, true},
                     {QStringLiteral("-"), false, false, true}};
    const auto menu = ui::buildPopupMenu(request);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[1]->isVisible());
    EXPECT_FALSE(actions[2]->isSeparator()) << "only a caption of one dash alone";
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_FALSE(actions[3]->isVisible());
}

TEST(PopupMenuBuilding, only_a_marked_item_carries_a_mark_and_a_separator_draws_no_dash)
{
    ui::PopupMenuRequest request;
    request.items = {{QStringLiteral("放大文本"), false, true, true},
                     {QStringLiteral("缩小文本"), false, true, true},
                     {QStringLiteral("-"), false, true, true},
                     {QStringLiteral("按分组显示"), true, true, true},
                     {QStringLiteral("-"), false, true, true},
                     {QStringLiteral("在浏览器中查看"), false, true, true}};
    const auto menu = ui::buildPopupMenu(request);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        const ui::PopupMenuItem& item = request.items[static_cast<std::size_t>(i)];
        if (item.caption == QStringLiteral("-")) {
            EXPECT_TRUE(actions[i]->isSeparator());
            EXPECT_EQ(actions[i]->text().toStdString(), "");
            continue;
        }
        // Qt draws a box beside every checkable item, ticked or not.
        EXPECT_EQ(actions[i]->isCheckable(), item.checked);
        EXPECT_EQ(actions[i]->isChecked(), item.checked);
    }
}

TEST(MessageBoxBuilding, a_box_grows_to_show_its_whole_title)
{
    const QString title = QStringLiteral("示范大学图书馆借阅转办系统：示范大学城市学院图书馆东校区流通服务部");
    const auto box = ui::buildMessageBox({.code = {}, .title = title, .text = QStringLiteral("完成。")});
    box->show();
    // The title bar also holds the window's icon and its three buttons.
    const int titleBar = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 3 * 24 + 24;
    EXPECT_GE(box->width(), titleBar);
    // A short title leaves the box as narrow as its text makes it.
    const auto small = ui::buildMessageBox({.code = {}, .title = QStringLiteral("提示"), .text = QStringLiteral("完成。")});
    small->show();
    // The same text with a short title must give a narrower box, so the width comes from the title
    // rather than a fixed minimum.
    EXPECT_LT(small->width(), box->width());
}

TEST(DesktopMessageSeam, shows_a_real_menu_and_returns_the_index_of_the_item_chosen_or_minus_one)
{
    {
        ModalActor actor(
            [](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                ASSERT_NE(menu, nullptr);
                // Index 2 is the unmarked visible item; the hidden item at index 0 still counts,
                // so the seam returns 2 and not 1.
                menu->setActiveAction(menu->actions().at(2));
                QTest::keyClick(menu, Qt::Key_Return);
            },
            ModalActor::Kind::PopupMenu);
        EXPECT_EQ(ui::defaultMessageSeam().popupMenu(columnMenu()), 2);
    }
    {
        ModalActor actor(
            [](QWidget* popup) {
                ASSERT_NE(qobject_cast<QMenu*>(popup), nullptr);
                // Closing the menu without choosing gives -1.
                QTest::keyClick(popup, Qt::Key_Escape);
            },
            ModalActor::Kind::PopupMenu);
        EXPECT_EQ(ui::defaultMessageSeam().popupMenu(columnMenu()), -1);
    }
}

TEST(ScopedMessageSeam, installs_a_seam_and_restores_the_previous_one)
{
    // The test main has its guard against unexpected boxes in place.
    ui::MessageSeam* const before = &ui::currentMessageSeam();
    ui::ScriptedMessages outer;
    ui::ScriptedMessages inner;
    {
        ui::ScopedMessageSeam installOuter(outer);
        EXPECT_EQ(&ui::currentMessageSeam(), &outer);
        {
            ui::ScopedMessageSeam installInner(inner);
            EXPECT_EQ(&ui::currentMessageSeam(), &inner);
            // Queued before the call, so the scripted seam has the answer ready when the box
            // comes.
            inner.queueAnswer(MessageAnswer::Ok);
            // Goes to the current seam, the inner one, and not to the outer.
            ui::showMessage({});
        }
        EXPECT_EQ(&ui::currentMessageSeam(), &outer);
        outer.queueInput(ui::InputAnswer::typed(QStringLiteral("x")));
        ui::inputBox({});
    }
    // Leaving both scopes brings back the seam from before the test, not a default one.
    EXPECT_EQ(&ui::currentMessageSeam(), before);
    // Each box went to the seam in place when it came.
    EXPECT_EQ(inner.messages().size(), 1u);
    EXPECT_EQ(inner.inputs().size(), 0u);
    EXPECT_EQ(outer.messages().size(), 0u);
    EXPECT_EQ(outer.inputs().size(), 1u);
}

}  // namespace
