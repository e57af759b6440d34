/*
 * Checks the helpers that turn a system error code into a thrown RuntimeError, look up the
 * system's text for a code, fold a number into the object-error range, and show a box when a
 * BugAssert fails. RaisedBy catches what RaiseApiError throws, so the table-driven tests can read
 * its number, description and source. The BugAssert tests run under the WindowTest fixture, whose
 * scripted messages record each box and match it against the answers queued beforehand.
 */
#include "core/errorraise.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/scriptedmessages.h"

#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::Str;

// Returns the RuntimeError that RaiseApiError throws, or nullopt if the call returns normally; an
// exception of any other type propagates into the test.
std::optional<RuntimeError> RaisedBy(qint32 code)
{
    try {
        RaiseApiError(code);
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

// The number is the code added to the object-error base, not ORed with it: 160 + (-2147221504)
// gives -2147221344, and -1 gives one below the base, where ToObjectError(-1) would give -1. A
// code with no system text gets a description that names the code.
TEST(ErrorRaise, an_api_error_carries_the_object_error_number_the_system_text_and_the_windows_source)
{
    struct Case {
        qint32 code;
        qint32 number;
        QString description;
    } const cases[] = {
        {160, -2147221344, "One or more arguments are not correct.\r\n"},
        {5, -2147221499, "Access is denied.\r\n"},
        {183, -2147221321, "Cannot create a file when that file already exists.\r\n"},
        {0, -2147221504, "System error 0."},            // no text for the code: it is named
        {99999, -2147121505, "System error 99999."},
        {-1, -2147221505, "System error -1."},          // signed arithmetic, no overflow error
    };
    for (const Case& c : cases) {
        const std::optional<RuntimeError> error = RaisedBy(c.code);
        ASSERT_TRUE(error.has_value()) << c.code;
        EXPECT_EQ(error->number(), c.number) << c.code;
        EXPECT_EQ(Str(error->description()), Str(c.description)) << c.code;
        EXPECT_EQ(Str(error->source()), "core_unit_tests.Windows") << c.code;
    }
}

TEST(ErrorRaise, a_code_the_system_does_not_know_has_the_empty_text)
{
    // 0x7FFFFFFF is the largest qint32, so the lookup is also tried at the top of the range.
    for (qint32 code : {0, 1, 99999, -1, 0x7FFFFFFF})
        EXPECT_EQ(Str(GetApiErrorText(code)), "") << code;
    EXPECT_EQ(Str(GetApiErrorText(87)), "The parameter is incorrect.\r\n");
}

// The last two cases tell OR from addition: a value whose base bits are already set comes back
// unchanged, and -1, with every bit set, stays -1.
TEST(ErrorRaise, an_object_error_sets_the_base_bits_and_keeps_the_rest)
{
    struct Case {
        qint32 n, expected;
    } const cases[] = {
        {13, static_cast<qint32>(0x8004000Du)},
        {0, vbObjectError},
        {static_cast<qint32>(0x80040005u), static_cast<qint32>(0x80040005u)},  // already an object error
        {0x10000, static_cast<qint32>(0x80050000u)},                            // or, not plus
        {-1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToObjectError(c.n), c.expected) << c.n;
}

class BugMessages : public testsupport::WindowTest {};

TEST_F(BugMessages, a_holding_assertion_shows_nothing)
{
    BugAssert(true, "x");
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(Str(messages.problems().join('\n')), "");
}

TEST_F(BugMessages, a_failing_assertion_shows_its_text_in_a_plain_box_and_returns)
{
    // Two boxes are queued in the order of the two failing calls; a null QString message leaves
    // only the prefix in the text.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "BugAssert failed: x"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = "BugAssert failed: "});
    BugAssert(false, "x");
    BugAssert(false, QString());
    EXPECT_EQ(Str(messages.problems().join('\n')), "");
    // Only the first box's style is checked: no icon, one OK button, the fixed title, and no code.
    ASSERT_EQ(messages.messages().size(), 2u);
    const ui::MessageRequest& box = messages.messages()[0];
    EXPECT_EQ(box.icon, ui::MessageIcon::None);
    EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(Str(box.title), "借阅转办");
    EXPECT_EQ(Str(box.code), "");
}

}  // namespace
