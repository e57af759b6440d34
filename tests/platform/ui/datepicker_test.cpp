/*
 * Drives two date pickers that sit between two line edits in a shown, active window, pressing keys
 * at the window as the worker would. After each key it checks which control holds focus, which
 * part of the date is current and what the dates become. PickerRow builds the row and sends each
 * key through the window's handle, so Qt hands the key to whatever control has focus. A test must
 * call show() and have it succeed before pressing. The first test walks Tab and Shift+Tab across
 * the row, and the second moves within one picker and then types over a part.
 */
#include "platform/ui/datepicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ui::DatePicker;

// A criteria row as the windows lay it out: a box, two pickers, a box.
class PickerRow {
public:
    // The controls are made in their tab order (before, begin, end, after), since Qt's default
    // focus chain follows the order in which children are created.
    PickerRow()
    {
        before = new QLineEdit(&window);
        begin = new DatePicker(&window);
        end = new DatePicker(&window);
        after = new QLineEdit(&window);
        int left = 0;
        for (QWidget* control : {static_cast<QWidget*>(before), static_cast<QWidget*>(begin),
                                 static_cast<QWidget*>(end), static_cast<QWidget*>(after)}) {
            control->setGeometry(left, 0, 110, 24);
            // Each control is 110 pixels wide on a 120-pixel step, so after the four of them left
            // is 480, the width the window is given.
            left += 120;
        }
        for (DatePicker* picker : {begin, end}) {
            picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // Both pickers start at 2026-05-15: the first test expects that date untouched, and
            // the second traces its Up and Down from it.
            picker->setDate(QDate(2026, 5, 15));
        }
        window.resize(left, 24);
    }

    // Shown and active, so that keys sent to the window reach the control
    // with the focus, as the worker's do.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the window's handle rather than to a widget, so the focus decides which
        // control receives them.
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    QWidget window;
    QLineEdit* before = nullptr;
    DatePicker* begin = nullptr;
    DatePicker* end = nullptr;
    QLineEdit* after = nullptr;
};

TEST(DatePicker, tab_stops_once_in_each_picker_whichever_part_is_selected)
{
    PickerRow row;
    ASSERT_TRUE(row.show());
    row.before->setFocus(Qt::TabFocusReason);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focusExpected;
    } steps[] = {
        {"Tab into the first picker", Qt::Key_Tab, Qt::NoModifier, row.begin},
        {"Tab from its year", Qt::Key_Tab, Qt::NoModifier, row.end},
        {"Tab from the second picker", Qt::Key_Tab, Qt::NoModifier, row.after},
        {"Shift+Tab back into it", Qt::Key_Backtab, Qt::ShiftModifier, row.end},
        {"Right to its month", Qt::Key_Right, Qt::NoModifier, row.end},
        {"Shift+Tab from its month", Qt::Key_Backtab, Qt::ShiftModifier, row.begin},
        {"Shift+Tab from the first picker", Qt::Key_Backtab, Qt::ShiftModifier, row.before},
    };
    // If a picker stopped Tab once per date part, focus would still be in the first picker at "Tab
    // from its year", and the check would fail there.
    for (const auto& step : steps) {
        row.press(step.key, step.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), step.focusExpected) << step.name;
    }
    EXPECT_EQ(row.begin->date(), QDate(2026, 5, 15)) << "passing through changes no date";
    EXPECT_EQ(row.end->date(), QDate(2026, 5, 15));
}

TEST(DatePicker, left_and_right_move_between_year_month_and_day_and_up_and_down_change_the_part)
{
    PickerRow row;
    ASSERT_TRUE(row.show());
    row.begin->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(row.begin->currentSection(), QDateTimeEdit::YearSection);
    const struct {
        Qt::Key key;
        QDateTimeEdit::Section sectionExpected;
        QDate dateExpected;
    } steps[] = {
        {Qt::Key_Left, QDateTimeEdit::YearSection, QDate(2026, 5, 15)},  // stays at the first part
        {Qt::Key_Up, QDateTimeEdit::YearSection, QDate(2027, 5, 15)},
        {Qt::Key_Right, QDateTimeEdit::MonthSection, QDate(2027, 5, 15)},
        {Qt::Key_Up, QDateTimeEdit::MonthSection, QDate(2027, 6, 15)},
        {Qt::Key_Right, QDateTimeEdit::DaySection, QDate(2027, 6, 15)},
        {Qt::Key_Down, QDateTimeEdit::DaySection, QDate(2027, 6, 14)},
        {Qt::Key_Right, QDateTimeEdit::DaySection, QDate(2027, 6, 14)},  // stays at the last part
        {Qt::Key_Left, QDateTimeEdit::MonthSection, QDate(2027, 6, 14)},
        {Qt::Key_Down, QDateTimeEdit::MonthSection, QDate(2027, 5, 14)},
    };
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        row.press(step.key);
        EXPECT_EQ(QApplication::focusWidget(), row.begin);
        EXPECT_EQ(row.begin->currentSection(), step.sectionExpected);
        EXPECT_EQ(row.begin->date(), step.dateExpected);
    }
    // The part moved to is selected whole, so a typed number replaces it.
    row.press(Qt::Key_Right);
    // After the last Left the month is current, so the Right above makes the day current. Typing 0
    // then 3 replaces its 14, and 2027-05-14 becomes 2027-05-03.
    for (const char digit : {'0', '3'})
        QTest::keyClick(row.window.windowHandle(), digit);
    EXPECT_EQ(row.begin->date(), QDate(2027, 5, 3));
}

}  // namespace
