/*
 * Tests the SelectResult table: reads on a default-constructed result raise type mismatch, cell
 * and header indexes are bounds-checked, copies keep their own cells, and FindRow gives the first
 * row that holds a key in a column. Data rows begin at row 2, so Allocate(rows, columns) gives
 * rows 0 to rows+2 and columns 0 to columns. errorNumberOf turns each expected RuntimeError into
 * its number, so tables of cases can compare errors.
 */
#include "core/selectresult.h"
#include "platform/runtime/runtimeerror.h"

#include <gtest/gtest.h>

namespace {

// Runs read and returns the number of the RuntimeError it throws, or 0 when it returns normally;
// any other exception passes through to the test.
int errorNumberOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

TEST(SelectResult, never_assigned_result_is_a_type_mismatch_to_read)
{
    const SelectResult empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(errorNumberOf([&] { empty.RowCount(); }), vbErr::TypeMismatch);
    EXPECT_EQ(errorNumberOf([&] { empty(0, 0); }), vbErr::TypeMismatch);
    EXPECT_EQ(errorNumberOf([&] { empty.Header(0); }), vbErr::TypeMismatch);
}

TEST(SelectResult, reading_outside_the_table_is_subscript_out_of_range)
{
    const SelectResult result = SelectResult::Allocate(2, 3);  // rows 0..4, columns 0..3
    struct Case {
        qsizetype row;
        int column;
        int error;
    };
    // Each corner of the 5 by 4 grid reads without error, and one step past any edge in either
    // direction raises subscript out of range.
    const std::vector<Case> cases = {
        {0, 0, 0}, {4, 3, 0}, {4, 0, 0}, {0, 3, 0},
        {5, 0, vbErr::SubscriptOutOfRange}, {0, 4, vbErr::SubscriptOutOfRange},
        {-1, 0, vbErr::SubscriptOutOfRange}, {0, -1, vbErr::SubscriptOutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberOf([&] { result(c.row, c.column); }), c.error) << c.row << "," << c.column;
    EXPECT_EQ(errorNumberOf([&] { result.Header(3); }), vbErr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { result.Header(-1); }), vbErr::SubscriptOutOfRange);
}

TEST(SelectResult, header_holds_the_counts_and_an_empty_third_value)
{
    // For Allocate(7, 2) the header gives 7 and 2, and UBoundRow is 7 + 2 = 9 because two rows
    // come before the data.
    const SelectResult result = SelectResult::Allocate(7, 2);
    EXPECT_EQ(result.Header(0), Variant(7));
    EXPECT_EQ(result.Header(1), Variant(2));
    EXPECT_TRUE(result.Header(2).isEmpty());
    EXPECT_EQ(result.UBoundRow(), 9);
    EXPECT_EQ(result.UBoundColumn(), 2);
}

TEST(SelectResult, a_copy_keeps_its_cells_when_the_original_changes)
{
    SelectResult original = SelectResult::Allocate(1, 1);
    original(2, 0) = Variant("first");
    const SelectResult copy = original;
    original(2, 0) = Variant("second");
    EXPECT_EQ(copy(2, 0), Variant("first"));
    EXPECT_EQ(original(2, 0), Variant("second"));
}

TEST(SelectResult, find_row_answers_the_first_row_of_a_key_and_follows_writes)
{
    SelectResult table = SelectResult::Allocate(4, 2);
    // Data rows 2 to 5 get the keys 01, 02, 01 and 1. The duplicate 01 must give row 2, and 001
    // must miss because keys match as text, not as numbers.
    const char* keys[] = {"01", "02", "01", "1"};
    for (qsizetype r = 0; r < 4; ++r) {
        table(r + 2, 0) = Variant(keys[r]);
        table(r + 2, 1) = Variant(QStringLiteral("name %1").arg(r));
    }
    table(3, 1) = Variant(2);  // a number reads as its text
    struct Case {
        int column;
        const char* key;
        qsizetype row;
    };
    // Column 1 is searched too: row 3 holds the number 2 and is found by the text 2.
    const std::vector<Case> cases = {{0, "01", 2}, {0, "02", 3}, {0, "1", 5}, {0, "001", -1}, {0, "", -1},
                                     {1, "2", 3},  {1, "name 0", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(table.FindRow(c.column, QString::fromLatin1(c.key)), c.row) << c.column << " " << c.key;

    // A copy shares the index until either is written; each then answers
    // from its own cells.
    const SelectResult copy = table;
    table(2, 0) = Variant("09");
    // Rewriting row 2 makes row 4 the first 01 in table, while copy still gives row 2 and has no
    // 09.
    EXPECT_EQ(table.FindRow(0, QStringLiteral("01")), 4);
    EXPECT_EQ(table.FindRow(0, QStringLiteral("09")), 2);
    EXPECT_EQ(copy.FindRow(0, QStringLiteral("01")), 2);
    EXPECT_EQ(copy.FindRow(0, QStringLiteral("09")), -1);

    EXPECT_EQ(SelectResult::Allocate(0, 2).FindRow(0, QStringLiteral("01")), -1);
    // FindRow accepts only columns below the column count, so column 2 of Allocate(4, 2) fails
    // here even though cell reads reach it.
    EXPECT_EQ(errorNumberOf([&] { table.FindRow(2, QStringLiteral("01")); }), vbErr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { SelectResult().FindRow(0, QString()); }), vbErr::TypeMismatch);
}

}  // namespace
