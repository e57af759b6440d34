// What the reader and the item information windows share beyond their
// look-ups: the column menu of a grid's corner cell and the print hand-over
// of the tab in front.

#include "core/infowindow.h"

#include "core/config.h"
#include "platform/ui/grid.h"
#include "print/infoprint.h"
#include "tests/consign/printhandover.h"
#include "tests/readers/readerfixture.h"

#include <memory>
#include <string>
#include <vector>

namespace readertest {
namespace {

// Columns 0 to 5: no caption, "甲", "乙", no caption, "乙" again, "丙".
std::unique_ptr<ui::Grid> captionedGrid()
{
    // A flex grid with one fixed header row and no fixed column, so row 0 holds the captions and
    // column 0 is an ordinary column with an empty caption. Rows 1 and 2 stay blank for tests to
    // fill. The caption repeated at columns 2 and 4 shows whether a look-up takes the leftmost or
    // the rightmost match.
    auto grid = std::make_unique<ui::Grid>(ui::GridKind::Flex);
    grid->SetCols(6);
    grid->SetRows(3);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    const char* captions[] = {"", "甲", "乙", "", "乙", "丙"};
    for (int col = 0; col < 6; ++col)
        grid->SetTextMatrix(0, col, QString::fromUtf8(captions[col]));
    return grid;
}

// Holds the parts of a popup item that the tests compare, with the caption as std::string so gtest
// can print it.
struct Listed {
    std::string caption;
    bool checked;
    bool visible;
};

// Copies every item of the request in menu order, hidden ones included, so an item's index matches
// its place in the vector.
std::vector<Listed> listed(const ui::PopupMenuRequest& request)
{
    std::vector<Listed> items;
    for (const ui::PopupMenuItem& item : request.items)
        items.push_back({item.caption.toStdString(), item.checked, item.visible});
    return items;
}

bool operator==(const Listed& a, const Listed& b)
{
    return a.caption == b.caption && a.checked == b.checked && a.visible == b.visible;
}

// gtest finds this through argument-dependent lookup in this namespace and uses it in failure
// messages.
void PrintTo(const Listed& item, std::ostream* out)
{
    *out << "{" << item.caption << "," << item.checked << "," << item.visible << "}";
}

using ColumnMenuTest = testsupport::WindowTest;

TEST_F(ColumnMenuTest, lists_the_captioned_columns_with_a_check_mark_while_they_show)
{
    auto grid = captionedGrid();
    // A hidden column keeps its item but loses the check mark.
    grid->SetColHidden(2, true);
    ColumnMenu menu(ColumnMenuReach::AllButLast);
    // The scripted popup answers -1. Show passes it back and no column changes.
    messages.queueMenu(-1);
    EXPECT_EQ(menu.Show(*grid), -1);
    ASSERT_EQ(messages.menus().size(), 1U);
    // Item 0 is an invisible, unmarked anchor. Then come the captioned columns 1, 2, 4 and 5,
    // while the uncaptioned columns 0 and 3 get no item. Column 5 is listed even though this reach
    // leaves the last column out.
    const std::vector<Listed> expected = {
        {"", false, false}, {"甲", true, true}, {"乙", false, true}, {"乙", true, true}, {"丙", true, true}};
    EXPECT_EQ(listed(messages.menus()[0]), expected);
    // The menu remembers the grid it was shown for, and a later ItemClick acts on that grid.
    EXPECT_EQ(menu.MenuGrid(), grid.get());
    // Closed: the anchor and item 1 stay for the next menu.
    EXPECT_EQ(menu.Items().Count(), 2);
}

TEST_F(ColumnMenuTest, a_choice_shows_or_hides_the_rightmost_column_of_its_caption_within_the_reach)
{
    // Item numbers follow the list above. Item 2 is the caption found at columns 2 and 4, and
    // choosing it hides column 4, the rightmost. Item 4 is column 5, which is hidden only when the
    // reach takes every column.
    struct Case {
        const char* label;
        ColumnMenuReach reach;
        int item;
        std::vector<bool> hiddenAfter;  // columns 1 to 5
    } cases[] = {
        {"first column", ColumnMenuReach::AllButLast, 1, {true, false, false, false, false}},
        {"second of two equal captions", ColumnMenuReach::AllButLast, 2, {false, false, false, true, false}},
        {"last column kept", ColumnMenuReach::AllButLast, 4, {false, false, false, false, false}},
        {"last column too", ColumnMenuReach::AllColumns, 4, {false, false, false, false, true}},
    };
    // Each case gets a fresh grid and menu, so a column hidden in one case cannot carry into the
    // next.
    for (const Case& c : cases) {
        auto grid = captionedGrid();
        ColumnMenu menu(c.reach);
        messages.queueMenu(c.item);
        EXPECT_EQ(menu.Show(*grid), c.item) << c.label;
        std::vector<bool> hidden;
        for (int col = 1; col <= 5; ++col)
            hidden.push_back(grid->ColHidden(col));
        EXPECT_EQ(hidden, c.hiddenAfter) << c.label;
        EXPECT_EQ(menu.Items().Count(), 2) << c.label;
    }
}

TEST_F(ColumnMenuTest, a_hidden_column_comes_back_through_its_item_and_the_last_item_keeps_no_mark_of_its_own)
{
    auto grid = captionedGrid();
    ColumnMenu menu(ColumnMenuReach::AllButLast);
    // The first choice of item 1 hides column 1. The menu built for the second Show leaves item 1
    // unmarked, so the same choice shows the column again.
    messages.queueMenu(1);
    menu.Show(*grid);
    messages.queueMenu(1);
    menu.Show(*grid);
    EXPECT_FALSE(grid->ColHidden(1));
    // The last column's item flips its mark only; the next menu marks it
    // again, as its column still shows.
    menu.Build(*grid);
    menu.ItemClick(4);
    EXPECT_FALSE(menu.Items().Item(4).checked);
    EXPECT_FALSE(grid->ColHidden(5));
    // Each build takes the marks from the grid again, so a mark flipped without any column change
    // does not last.
    menu.Build(*grid);
    EXPECT_TRUE(menu.Items().Item(4).checked);
}

TEST_F(ColumnMenuTest, failing_steps_are_passed_over)
{
    ColumnMenu menu(ColumnMenuReach::AllColumns);
    // No menu opened yet: the mark flips, no grid is touched.
    menu.Items().Load(QStringLiteral("甲"));
    menu.ItemClick(1);
    EXPECT_TRUE(menu.Items().Item(1).checked);
    // An index that is no item changes nothing and raises nothing.
    auto grid = captionedGrid();
    menu.Build(*grid);
    EXPECT_NO_THROW(menu.ItemClick(9));
    // The grid gone since its menu: the mark flips alone.
    messages.queueMenu(-1);
    menu.Show(*grid);
    grid.reset();
    EXPECT_EQ(menu.MenuGrid(), nullptr);
    // The mark is read before the click, because its value depends on what the last Show left.
    const bool before = menu.Items().Item(1).checked;
    EXPECT_NO_THROW(menu.ItemClick(1));
    EXPECT_NE(menu.Items().Item(1).checked, before);
}

TEST_F(ColumnMenuTest, find_header_column_takes_the_rightmost_exact_caption)
{
    auto grid = captionedGrid();
    // A caption found nowhere, or one differing only by a trailing space, yields 0, which is also
    // the number of column 0.
    const std::pair<const char*, int> cases[] = {{"甲", 1}, {"乙", 4}, {"丙", 5}, {"丁", 0}, {"甲 ", 0}};
    for (const auto& [caption, col] : cases)
        EXPECT_EQ(FindHeaderColumn(*grid, QString::fromUtf8(caption)), col) << caption;
}

class InfoPrintTest : public ReaderFixture {
public:
    // PrintInfoGrid writes the print hand-over into shared variables. Resetting them here keeps
    // one test's table out of the next test.
    void TearDown() override
    {
        gvarPrintData.Erase();
        glngPrintRows = 0;
        glngPrintCols = 0;
        gstrWorkerNo.clear();
        ReaderFixture::TearDown();
    }
};

TEST_F(InfoPrintTest, hands_over_every_column_as_shown_and_the_heading_lines)
{
    gstrWorkerNo = QStringLiteral("W07");
    auto grid = captionedGrid();
    for (int row = 1; row <= 2; ++row) {
        grid->SetTextMatrix(row, 0, QString::number(row));
        for (int col = 1; col <= 5; ++col)
            grid->SetTextMatrix(row, col, QStringLiteral("r%1c%2").arg(row).arg(col));
    }
    // Column 2 is hidden but is still handed over, as the table below shows.
    grid->SetColHidden(2, true);
    grid->SetEditable(ui::flexEDKbdMouse);
    // A text the worker is still typing counts as shown.
    grid->SetActiveCell(2, 3);
    grid->EditCell();
    grid->SetEditText(QStringLiteral("typed"));

    desktest::ShownPreview shown;
    // Scripts the print preview and records what it is shown with.
    desktest::ExpectPreview(messages, shown);
    EXPECT_TRUE(PrintInfoGrid(*grid, QStringLiteral("读者信息"), QStringLiteral("证件挂失")));

    // The counts leave out the header row and column 0, giving two rows and five columns. The
    // table still keeps a slot for column 0, which stays blank even where the grid holds row
    // numbers.
    EXPECT_EQ(glngPrintRows, 2);
    EXPECT_EQ(glngPrintCols, 5);
    const std::vector<std::vector<std::string>> table = {
        {"", "甲", "乙", "", "乙", "丙"},
        {"", "r1c1", "r1c2", "r1c3", "r1c4", "r1c5"},
        {"", "r2c1", "r2c2", "typed", "r2c4", "r2c5"},
    };
    EXPECT_EQ(desktest::PrintedTable(), table);
    EXPECT_EQ(Str(shown.app), "读者信息");
    EXPECT_EQ(shown.simple, 1);
    // The first heading line is the second argument with a suffix added, and the fifth line names
    // the worker set above.
    const QStringList lines = {QStringLiteral("证件挂失清单"), QString(), QString(), QStringLiteral("制表日期：2026-12-01"),
                               QStringLiteral("制表人：W07"), QString(), QString()};
    EXPECT_EQ(shown.lines, lines);
}

TEST_F(InfoPrintTest, a_grid_without_data_rows_hands_over_nothing_and_shows_nothing)
{
    auto grid = captionedGrid();
    grid->SetRows(1);
    // Seeds the hand-over with marker values, so the checks below prove the call wrote nothing.
    gvarPrintData.ReDim(0, 0);
    gvarPrintData(0, 0) = Variant(QStringLiteral("before"));
    glngPrintRows = 7;
    // No preview is queued: one shown would be a fault of the script.
    EXPECT_FALSE(PrintInfoGrid(*grid, QStringLiteral("读者信息"), QStringLiteral("证件挂失")));
    EXPECT_EQ(glngPrintRows, 7);
    EXPECT_EQ(gvarPrintData(0, 0).toText(), QStringLiteral("before"));
}

}  // namespace
}  // namespace readertest
