/*
 * Checks that ui::SetBoxMaxLength holds a QLineEdit to a count of UTF-16 units, whether the text
 * is typed, committed by an input method, pasted or set directly. Input that would pass the limit
 * is cut where it went in, and only between whole characters. Each case builds a fresh box and
 * sets the limit before the text and cursor, then compares the text and cursor that result.
 */
#include "platform/ui/boxlength.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// At 38 units of 39, this does not fit, so it is dropped whole.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units

using testsupport::Str;

// A box held to 39 units, as the fine dialog's bill number is, with the text
// and the cursor given; then the worker's input.
TEST(BoxLength, what_passes_the_limit_is_cut_where_it_went_in_at_whole_characters)
{
    // Qt::Key_unknown makes the event carry only its text, not a known key, into the box.
    const auto typed = [](QLineEdit& box, const QString& text) {
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, text, Qt::NoModifier);
    };
    const auto committed = [](QLineEdit& box, const QString& text) {
        // A character an input method gives, as most emoji come.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&box, &event);
    };
    // insert replaces any selection and puts the text at the cursor, as a paste does.
    const auto pasted = [](QLineEdit& box, const QString& text) { box.insert(text); };
    const QString b37(37, u'B');
    const QString b38(38, u'B');
    // Worked case: 35 units and a paste of "abc" plus an emoji at 35 reach 38 units after the "c".
    // The emoji would take units 39 and 40, so it is dropped whole, and the cursor stays at 38.
    const struct {
        const char* name;
        QString before;
        int cursor;
        std::function<void(QLineEdit&, const QString&)> input;
        QString text;
        QString after;
        int cursorAfter;
    } cases[] = {
        {"an emoji typed at the 39th place", b38, 38, typed, kEmoji, b38, 38},
        {"an emoji from an input method at the 39th place", b38, 38, committed, kEmoji, b38, 38},
        {"an emoji typed in the middle of 38", b38, 5, typed, kEmoji, b38, 5},
        {"an emoji that fits whole", b37, 37, typed, kEmoji, b37 + kEmoji, 39},
        {"a Chinese character at the 39th place", b38, 38, typed, QStringLiteral("说"), b38 + u'说', 39},
        {"a letter at the 40th place", b38 + u'B', 39, typed, QStringLiteral("B"), b38 + u'B', 39},
        {"a paste cut after an emoji", QString(35, u'B'), 35, pasted, "ab" + kEmoji + "cd",
         QString(35, u'B') + "ab" + kEmoji, 39},
        {"a paste cut inside an emoji", QString(35, u'B'), 35, pasted, "abc" + kEmoji, QString(35, u'B') + "abc", 38},
        {"a paste in the middle", b37, 1, pasted, "xy" + kEmoji, QStringLiteral("Bxy") + QString(36, u'B'), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit box;
        // The limit comes first so that setText and the input both pass through it.
        ui::SetBoxMaxLength(box, 39);
        box.setText(c.before);
        box.setCursorPosition(c.cursor);
        c.input(box, c.text);
        EXPECT_EQ(Str(box.text()), Str(c.after));
        EXPECT_EQ(box.cursorPosition(), c.cursorAfter);
    }
}

TEST(BoxLength, a_text_set_is_held_to_the_limit_at_whole_characters_and_kept_whole_within_it)
{
    // A high surrogate with no low one after it.
    const QString lone(QChar(0xD800));
    const struct {
        const char* name;
        QString set;
        QString kept;
    } cases[] = {
        {"200 characters and an emoji", QString(199, u'说') + kEmoji, QString(199, u'说')},
        {"201 characters", QString(201, u'说'), QString(200, u'说')},
        {"an emoji at the end that fits", QString(198, u'说') + kEmoji, QString(198, u'说') + kEmoji},
        // Text that is not whole characters within the limit is the caller's
        // to refuse, not the box's to change.
        {"half a pair within the limit", "a" + lone, "a" + lone},
    };
    // 199 characters and an emoji make 201 units. The emoji would straddle 200, so both its units
    // go, leaving 199.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit box;
        ui::SetBoxMaxLength(box, 200);
        box.setText(c.set);
        EXPECT_EQ(box.text(), c.kept);
    }
    QLineEdit unlimited;
    ui::SetBoxMaxLength(unlimited, 200);
    // A limit of 0 lifts the earlier limit of 200, so all 300 characters stay.
    ui::SetBoxMaxLength(unlimited, 0);
    unlimited.setText(QString(300, u'说'));
    EXPECT_EQ(unlimited.text().size(), 300);
}

}  // namespace
