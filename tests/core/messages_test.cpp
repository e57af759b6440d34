/*
 * Tests LIB_GetMsgText and LIB_ShowMsg, which turn a message code or a typed text into what a
 * message box shows. The fixture loads a small message table and a system parameter table into the
 * shared results gvarMessages and gvarSysParams. Scripted answers stand in for the user, and each
 * box request is recorded with its icon, buttons, default button, text and title. A beep counter
 * shows which kinds of message sound.
 */
#include "core/config.h"
#include "core/messages.h"

#include "platform/runtime/beep.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

namespace {

using ui::MessageAnswer;
using ui::MessageButtons;
using ui::MessageIcon;

using testsupport::Str;

class Messages : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        SetBeepHandler([this] { ++beeps; });
        // Codes are six characters; texts hold %S or %s where the rest of the argument goes, and
        // \N or \n for a line break.
        gvarMessages = testsupport::MakeResult(
            {"msg_id", "msg_content"},
            {{"QLT020", "确定要删除读者%S的委托吗？"},
             {"ILT101", "该书的状态为：%s，请注意！"},
             {"ECM504", "您没有此项操作的权限！"},
             {"ECM010", "数据重复！"},
             {"ECM002", "第一行\\N第二行%S与%S"},
             {"ECM001", "换行\\n在前"}});
        // Parameter "1" supplies the title of every box.
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"1", "示范大学图书馆"}});
    }
    int beeps = 0;
};

TEST_F(Messages, a_code_gives_its_text_with_the_substitution_and_line_break)
{
    struct Case {
        QString argument, expected;
    } const cases[] = {
        {"QLT020", "确定要删除读者的委托吗？"},
        {"QLT020张三", "确定要删除读者张三的委托吗？"},
        {"ILT101在馆", "该书的状态为：在馆，请注意！"},     // lower-case marker
        {"ECM002ab", "第一行\r第二行ab与%S"},                // only the first of each marker
        {"ECM001", "换行\r在前"},                            // lower-case line break
        {"ECM999", "ECM999"},                                 // unknown: the argument
        {"ecm504", "ecm504"},                                 // codes compare exactly
        {"", ""},
    };
    // The first six characters pick the code and the rest replaces the first marker, so "QLT020张三"
    // puts 张三 in place of %S; with no rest the marker is removed, and a code not in the table
    // gives the argument back.
    for (const Case& c : cases)
        EXPECT_EQ(Str(LIB_GetMsgText(c.argument)), Str(c.expected)) << Str(c.argument);
}

TEST_F(Messages, before_the_table_is_loaded_a_code_is_its_own_text)
{
    // An empty result stands for a message table not loaded yet.
    gvarMessages = SelectResult();
    EXPECT_EQ(Str(LIB_GetMsgText("ECM504")), "ECM504");
    messages.queueAnswer(MessageAnswer::Ok);
    // The first letter of "ECM504" is read as the type letter E and the rest is shown, so the box
    // says "CM504".
    LIB_ShowMsg("ECM504", 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].text), "CM504");
}

TEST_F(Messages, the_type_letter_decides_icon_buttons_default_beep_and_result)
{
    struct Case {
        QString argument;
        MessageAnswer answer;
        MessageIcon icon;
        MessageButtons buttons;
        MessageAnswer defaultButton;
        bool beep;
        QString shown;
        qint16 result;
    } const cases[] = {
        {"E条码号重复!", MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok, true, "条码号重复!", 1},
        {"I保存成功", MessageAnswer::Ok, MessageIcon::Information, MessageButtons::Ok, MessageAnswer::Ok, false, "保存成功", 1},
        {"W继续吗？", MessageAnswer::Ok, MessageIcon::Warning, MessageButtons::OkCancel, MessageAnswer::Cancel, true, "继续吗？", 1},
        {"W继续吗？", MessageAnswer::Cancel, MessageIcon::Warning, MessageButtons::OkCancel, MessageAnswer::Cancel, true, "继续吗？", 2},
        {"QLT020张三", MessageAnswer::Cancel, MessageIcon::Question, MessageButtons::OkCancel, MessageAnswer::Cancel, true,
         "确定要删除读者张三的委托吗？", 2},
        {"QLT020张三", MessageAnswer::Ok, MessageIcon::Question, MessageButtons::OkCancel, MessageAnswer::Cancel, true,
         "确定要删除读者张三的委托吗？", 1},
        {"S重新连接？", MessageAnswer::Ok, MessageIcon::Question, MessageButtons::OkCancel, MessageAnswer::Ok, true, "重新连接？", 1},
        {"S重新连接？", MessageAnswer::Cancel, MessageIcon::Question, MessageButtons::OkCancel, MessageAnswer::Ok, true, "重新连接？", 2},
        {"与数据库连接失败，启动失败！", MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok, false,
         "与数据库连接失败，启动失败！", 1},
        {"e小写不是类型", MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok, false, "e小写不是类型", 1},
    };
    // Each case queues one answer and must produce exactly one new box.
    for (const Case& c : cases) {
        const int beepsBefore = beeps;
        const size_t shownBefore = messages.messages().size();
        messages.queueAnswer(c.answer);
        // Ok returns 1 and Cancel 2; W and Q default to Cancel, S to Ok, and text without an
        // upper-case type letter shows as an error without a beep.
        EXPECT_EQ(LIB_ShowMsg(c.argument, 0), c.result) << Str(c.argument);
        ASSERT_EQ(messages.messages().size(), shownBefore + 1) << Str(c.argument);
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(box.icon, c.icon) << Str(c.argument);
        EXPECT_EQ(box.buttons, c.buttons) << Str(c.argument);
        EXPECT_EQ(box.defaultButton, c.defaultButton) << Str(c.argument);
        EXPECT_EQ(Str(box.text), Str(c.shown)) << Str(c.argument);
        // The title comes from system parameter "1".
        EXPECT_EQ(Str(box.title), Str("示范大学图书馆")) << Str(c.argument);
        EXPECT_EQ(beeps - beepsBefore, c.beep ? 1 : 0) << Str(c.argument);
    }
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(Messages, the_box_of_a_code_carries_the_code_and_no_title_without_parameters)
{
    // With no parameters loaded there is no title, so the box's title is empty.
    gvarSysParams = SelectResult();
    // The queued answer is tied to code ECM504, so an empty problem list below shows the box
    // carried that code.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504", .text = {}});
    LIB_ShowMsg("ECM504", 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].title), "");
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

}  // namespace
