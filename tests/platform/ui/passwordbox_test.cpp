/*
 * Tests the password box helpers: one creates a new star-masked line edit with a name and a length
 * limit, the other turns an existing line edit into a password box and leaves its length limit and
 * its siblings' style unchanged.
 */
#include "platform/ui/passwordbox.h"

#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PasswordBox, a_new_box_shows_a_star_for_each_character_and_keeps_the_text)
{
    QWidget window;
    QLineEdit* box = ui::NewPasswordBox(&window, QStringLiteral("txtPassword"), 8);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->objectName().toStdString(), "txtPassword");
    EXPECT_EQ(box->maxLength(), 8);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), u'*');
    // Nine characters are typed but the limit is 8, so the "!" is dropped and eight stars are
    // shown.
    QTest::keyClicks(box, QStringLiteral("Se/cr/et!"));
    EXPECT_EQ(box->text().toStdString(), "Se/cr/et");
    EXPECT_EQ(box->displayText().toStdString(), "********");
}

TEST(PasswordBox, an_existing_box_becomes_one_and_other_boxes_keep_their_style)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* plain = new QLineEdit(&window);
    const int maxLength = box->maxLength();
    ui::SetPasswordBox(*box);
    EXPECT_EQ(box->maxLength(), maxLength);
    box->setText(QStringLiteral("口令"));
    plain->setText(QStringLiteral("口令"));
    // Masking is per character, so two Chinese characters show as two stars.
    EXPECT_EQ(box->displayText().toStdString(), "**");
    EXPECT_EQ(plain->displayText().toStdString(), "口令");
    // The plain box must still use the window's style, which shows that the password style was
    // applied only to the one box.
    EXPECT_EQ(plain->style(), window.style());

    // Shown as text again, the box shows what was typed.
    box->setEchoMode(QLineEdit::Normal);
    EXPECT_EQ(box->displayText().toStdString(), "口令");
}

}  // namespace
