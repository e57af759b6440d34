/*
 * Exercises the Grid control in its two kinds, the spreadsheet and the flexible grid, through the
 * calls windows make on it and through real clicks and keys in a shown, active window. Helpers
 * build a grid with one header row and one header column, find a cell's centre from the grid's own
 * twip positions, and find the editor that holds focus inside a grid. The groups cover addressing,
 * rows in and out, the active cell, cell types, compact list fills and their freeing, colours,
 * cell storage, widths, merging, sorting, handlers that delete the grid, editing, files and the
 * right button. Several groups weigh heap use through glibc's mallinfo2 and through counters the
 * grid classes expose.
 */
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"
#include "tests/support/columnroom.h"
#include "tests/support/freedmemory.h"
#include "tests/support/xmlreaders.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using ui::Grid;
using ui::GridCellType;
using ui::GridKind;

// Gives the kind a readable name for SCOPED_TRACE messages, so a failure in a loop over both kinds
// says which grid failed.
const char* kindName(GridKind kind)
{
    return kind == GridKind::Spread ? "spreadsheet" : "flexible grid";
}

// A grid of the kind with dataRows x dataCols data cells, one header row and
// one header column, as the windows lay their lists out.
std::unique_ptr<Grid> makeGrid(GridKind kind, int dataRows, int dataCols)
{
    // Both kinds end with the same addresses: the spreadsheet counts only data cells in MaxRows
    // and MaxCols, while the flexible grid's Rows and Cols include the header row and column. For
    // example, makeGrid(Flex, 3, 2) calls SetRows(4) and SetCols(3), and either kind then reports
    // Rows() 4 and Cols() 3.
    auto grid = std::make_unique<Grid>(kind);
    if (kind == GridKind::Spread) {
        grid->SetMaxRows(dataRows);
        grid->SetMaxCols(dataCols);
    } else {
        grid->SetRows(dataRows + 1);
        grid->SetCols(dataCols + 1);
        // The flexible grid is made editable by keyboard and mouse, so the editing tests can type
        // into it as into a spreadsheet.
        grid->SetEditable(ui::flexEDKbdMouse);
    }
    // A fixed 640 by 400 pixels keeps the first rows and columns inside the viewport, where
    // cellPoint's clicks land.
    grid->resize(640, 400);
    return grid;
}

void showActive(Grid& grid)
{
    grid.show();
    grid.activateWindow();
    // Keys sent with QTest only reach the grid once its window is the active one, so the wait
    // comes before focus is set.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
}

// The centre of a cell in the viewport, found through the grid's own
// positions (twips from its top-left corner).
QPoint cellPoint(const Grid& grid, int row, int col)
{
    // A header that is not shown takes no room, so its size counts as 0 in the offset.
    const int headerWidth = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
    const int headerHeight = grid.horizontalHeader()->isVisible() ? grid.horizontalHeader()->height() : 0;
    // Dividing by 15 turns twips into pixels, the ratio the width tests assert. For example, a
    // column at 1500 twips with width 1500 has its centre at 2250 twips, which is 150 pixels; the
    // row header's width is then taken off, because the viewport starts after it.
    return {(grid.ColPos(col) + grid.ColWidth(col) / 2) / 15 - headerWidth,
            (grid.RowPos(row) + grid.RowHeight(row) / 2) / 15 - headerHeight};
}

void click(Grid& grid, int row, int col)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, row, col));
}

QWidget* editorOf(Grid& grid)
{
    // Walks up from the focus widget. It returns that widget only if the grid is among its
    // ancestors and it is not the grid itself, that is, the open editor. When the grid itself or
    // something outside it holds focus, it returns nullptr.
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (w == &grid && focus != &grid)
            return focus;
    return nullptr;
}

// Types text as the worker does, one character at a time, Chinese included.
void type(QWidget* target, const QString& text)
{
    // Each character goes as its own key event with Qt::Key_unknown and the character as text, so
    // ideographs that have no key code still arrive as typed text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The fixture has no body: it only carries the GridKind parameter that each TEST_P reads through
// GetParam().
class GridKinds : public ::testing::TestWithParam<GridKind> {};

std::string kindCaseName(const ::testing::TestParamInfo<GridKind>& test)
{
    // Names the instantiated cases Spread and Flex, so the output shows the kind in each test's
    // name.
    return test.param == GridKind::Spread ? "Spread" : "Flex";
}

// Runs every TEST_P of GridKinds once for the spreadsheet and once for the flexible grid.
INSTANTIATE_TEST_SUITE_P(BothKinds, GridKinds, ::testing::Values(GridKind::Spread, GridKind::Flex), kindCaseName);

// ---- Addressing -------------------------------------------------------------

TEST_P(GridKinds, row_0_and_column_0_are_the_headers_and_stay_in_view)
{
    // Three data rows and two data columns give 4 rows and 3 columns with the headers counted, for
    // both kinds.
    auto grid = makeGrid(GetParam(), 3, 2);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Cols(), 3);
    EXPECT_EQ(grid->FirstDataRow(), 1);
    EXPECT_EQ(grid->FirstDataCol(), 1);
    // Grid row 0 and column 0 are not table cells. Their texts go to the header views' items,
    // while data cell (3, 2) is the table's item (2, 1), one less each way.
    grid->SetTextMatrix(0, 2, QStringLiteral("题名"));
    grid->SetTextMatrix(3, 0, QStringLiteral("3★"));
    grid->SetTextMatrix(3, 2, QStringLiteral("红楼梦"));
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("题名"));
    EXPECT_EQ(grid->TextMatrix(3, 0), QStringLiteral("3★"));
    EXPECT_EQ(grid->TextMatrix(3, 2), QStringLiteral("红楼梦"));
    // The header texts are the header views' sections, which do not scroll.
    ASSERT_NE(grid->horizontalHeaderItem(1), nullptr);
    // Grid column 2's title sits in horizontal header item 1, because the table's columns start at
    // grid column 1.
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("题名"));
    ASSERT_NE(grid->verticalHeaderItem(2), nullptr);
    EXPECT_EQ(grid->verticalHeaderItem(2)->text(), QStringLiteral("3★"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("红楼梦"));
}

TEST_P(GridKinds, a_cell_outside_the_grid_is_ignored_by_the_spreadsheet_and_refused_by_the_flexible_grid)
{
    auto grid = makeGrid(GetParam(), 2, 2);
    // With two data rows and columns the grid spans rows and columns 0 to 2, so 3 is one past the
    // end on each axis, and -1 and -2 are below it.
    const std::vector<std::pair<int, int>> outside = {{3, 1}, {1, 3}, {-1, 1}, {1, -2}};
    for (auto [row, col] : outside) {
        SCOPED_TRACE(testing::Message() << kindName(GetParam()) << " (" << row << ", " << col << ")");
        // The spreadsheet reads an empty text outside its cells and ignores a write there. The
        // flexible grid throws RuntimeError for both reads and writes.
        if (GetParam() == GridKind::Spread) {
            EXPECT_EQ(grid->TextMatrix(row, col), QString());
            EXPECT_NO_THROW(grid->SetTextMatrix(row, col, QStringLiteral("x")));
        } else {
            try {
                grid->SetTextMatrix(row, col, QStringLiteral("x"));
                // Reached only when the write did not throw; the loop then goes on to the next
                // address.
                ADD_FAILURE() << "no error";
            } catch (const RuntimeError& error) {
                EXPECT_EQ(error.number(), vbErr::InvalidPropertyArrayIndex);
            }
        }
    }
}

TEST(Grid, members_of_the_other_control_raise_438)
{
    Grid spread(GridKind::Spread);
    Grid flex(GridKind::Flex);
    // Each call is a member of the other kind only: Rows, AddItem and Editable belong to the
    // flexible grid, and MaxRows, InsertRows and OperationMode to the spreadsheet. Each must throw
    // NoSuchPropertyOrMethod on the wrong kind.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Rows= on a spreadsheet", [&] { spread.SetRows(3); }},
        {"AddItem on a spreadsheet", [&] { spread.AddItem(QStringLiteral("a")); }},
        {"Editable on a spreadsheet", [&] { spread.SetEditable(ui::flexEDKbd); }},
        {"MaxRows on a flexible grid", [&] { flex.SetMaxRows(3); }},
        {"InsertRows on a flexible grid", [&] { flex.InsertRows(1); }},
        {"OperationMode on a flexible grid", [&] { flex.SetOperationMode(ui::SpreadOperationMode::ReadOnly); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), vbErr::NoSuchPropertyOrMethod);
        }
    }
}

TEST(Grid, flexible_grid_without_fixed_rows_addresses_row_0_as_data_and_keeps_texts_when_fixing_it)
{
    Grid grid(GridKind::Flex);
    grid.SetCols(3);
    grid.SetRows(3);
    // With no fixed rows or columns the header views are hidden and row 0 is an ordinary table
    // row, so rowCount() equals Rows(), both 3.
    grid.SetFixedRows(0);
    grid.SetFixedCols(0);
    grid.SetTextMatrix(0, 0, QStringLiteral("左上"));
    grid.SetTextMatrix(0, 2, QStringLiteral("标题"));
    grid.SetTextMatrix(2, 1, QStringLiteral("数据"));
    // Row data on row 0 shows whether it follows that row when the row becomes the header.
    grid.SetRowData(0, 7);
    EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
    EXPECT_EQ(grid.rowCount(), 3);

    // Fixing one row and column moves grid row 0 into the header view. Rows() stays 3, but the
    // table holds only 2 rows, and every text and the row data keep their grid addresses.
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("左上"));
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("标题"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("数据"));
    EXPECT_EQ(grid.RowData(0).toInt(), 7);
    // Column 2's title is now read from header item 1, because the fixed column 0 left the table.
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("标题"));

    // Freeing row 0 again puts it back in the table with its title and row data.
    grid.SetFixedRows(0);
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("标题"));
    EXPECT_EQ(grid.RowData(0).toInt(), 7);
}

// ---- Rows in and out --------------------------------------------------------

TEST(Grid, spreadsheet_insert_and_delete_keep_the_row_count_so_windows_grow_it_first)
{
    // Two data rows, so the inserts and deletes below can be traced from texts 甲 and 乙.
    auto grid = makeGrid(GridKind::Spread, 2, 1);
    grid->SetTextMatrix(1, 1, QStringLiteral("甲"));
    grid->SetTextMatrix(2, 1, QStringLiteral("乙"));

    // The newest-row-on-top pattern: one row more, then a row in at the top.
    grid->SetMaxRows(grid->MaxRows() + 1);
    // InsertRows keeps MaxRows. After growing to 3 rows, inserting at row 1 shifts 甲 to row 2 and
    // 乙 to row 3, and the new empty row 3 falls off the end.
    grid->InsertRows(1, 1);
    grid->SetTextMatrix(1, 1, QStringLiteral("丙"));
    EXPECT_EQ(grid->MaxRows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("丙"));
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("甲"));
    EXPECT_EQ(grid->TextMatrix(3, 1), QStringLiteral("乙"));

    // Without growing first the last row is pushed out.
    grid->InsertRows(1, 1);
    // Without growing first, the insert at row 1 drops 乙 off row 3. The rows read empty, 丙, 甲, and
    // there are still 3.
    EXPECT_EQ(grid->MaxRows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 1), QString());
    EXPECT_EQ(grid->TextMatrix(3, 1), QStringLiteral("甲"));

    // DeleteRows removes the empty row 1 and shifts the others up, so the rows read 丙, 甲 and an
    // empty row 3; the count still stays 3.
    grid->DeleteRows(1, 1);
    EXPECT_EQ(grid->MaxRows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("丙"));
    EXPECT_EQ(grid->TextMatrix(3, 1), QString());

    // MaxRows 0 leaves the table with no rows at all; only the header row remains.
    grid->SetMaxRows(0);
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST(Grid, flexible_grid_add_item_and_remove_item_change_the_row_count)
{
    // One data row and two data columns: Rows() is 2 before the AddItem calls.
    auto grid = makeGrid(GridKind::Flex, 1, 2);
    grid->SetTextMatrix(1, 1, QStringLiteral("一"));
    // AddItem splits its text on tabs into columns starting at column 0 and appends at the end
    // when no index is given. So row 2 reads 2, 二, 贰 across columns 0 to 2.
    grid->AddItem(QStringLiteral("2\t二\t贰"));
    // With index 1, the row goes in at row 1. Its column 0 is empty and its column 1 is 零, which
    // pushes 一 to row 2 and the appended row to row 3, for Rows() 4.
    grid->AddItem(QStringLiteral("\t零"), 1);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("零"));
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("一"));
    EXPECT_EQ(grid->TextMatrix(3, 0), QStringLiteral("2"));
    EXPECT_EQ(grid->TextMatrix(3, 2), QStringLiteral("贰"));
    // RemoveItem(1) takes out the 零 row, so 一 is back in row 1 and Rows() is 3.
    grid->RemoveItem(1);
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("一"));

    grid->SetRowData(1, QStringLiteral("key-1"));
    // Moving row 1 to position 2 carries its row data with it, so key-1 is read from row 2.
    grid->SetRowPosition(1, 2);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("一"));
    EXPECT_EQ(grid->RowData(2).toString(), QStringLiteral("key-1"));
}

// ---- Active cell ------------------------------------------------------------

TEST_P(GridKinds, clicks_and_arrow_keys_move_the_active_cell_through_leave_cell_which_may_cancel)
{
    // A grid of 4 by 3 data cells starts with the first data cell, (1, 1), active.
    auto grid = makeGrid(GetParam(), 4, 3);
    showActive(*grid);
    EXPECT_EQ(grid->ActiveRow(), 1);
    EXPECT_EQ(grid->ActiveCol(), 1);

    std::vector<std::vector<int>> leaves;
    bool refuse = false;
    // The handler records each move as from-row, from-column, to-row, to-column, and writes refuse
    // into the grid's cancel flag to allow or refuse the move.
    QObject::connect(grid.get(), &Grid::LeaveCell, [&](int row, int col, int newRow, int newCol, bool* cancel) {
        leaves.push_back({row, col, newRow, newCol});
        *cancel = refuse;
    });
    QSignalSpy entered(grid.get(), &Grid::EnterCell);

    // A click on (3, 2) raises one LeaveCell from (1, 1) to (3, 2), then one EnterCell whose first
    // argument is the new row.
    click(*grid, 3, 2);
    EXPECT_EQ(grid->ActiveRow(), 3);
    EXPECT_EQ(grid->ActiveCol(), 2);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves.back(), (std::vector<int>{1, 1, 3, 2}));
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(0).toInt(), 3);

    // Up from row 3 goes to row 2 in the same column, reported as a move from (3, 2) to (2, 2).
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(grid->ActiveRow(), 2);
    EXPECT_EQ(leaves.back(), (std::vector<int>{3, 2, 2, 2}));

    refuse = true;
    // While refused, the click and the Down key each raise LeaveCell (4 in all), but the cell
    // stays at (2, 2).
    click(*grid, 4, 3);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->ActiveRow(), 2);
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_EQ(leaves.size(), 4u);

    // Code moves the cell without the worker's events.
    grid->SetActiveCell(4, 1);
    // SetActiveCell moves the cell from code but raises no LeaveCell, which stays at 4.
    EXPECT_EQ(grid->ActiveRow(), 4);
    EXPECT_EQ(leaves.size(), 4u);
    // The two EnterCell signals came from the click and the Up key; the move from code added none.
    EXPECT_EQ(entered.count(), 2);
}

TEST(Grid, leaving_the_grid_reports_leave_cell_with_new_row_minus_one)
{
    QWidget window;
    // The grid and a line edit share one window, so focus can leave the grid for another control
    // in it.
    auto* grid = new Grid(GridKind::Spread, &window);
    grid->SetMaxRows(2);
    grid->SetMaxCols(2);
    auto* other = new QLineEdit(&window);
    other->move(0, 300);
    window.resize(400, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    std::vector<int> newRows;
    // A grid losing focus raises LeaveCell with a new row of -1, not the number of any cell.
    QObject::connect(grid, &Grid::LeaveCell, [&](int, int, int newRow, int, bool*) { newRows.push_back(newRow); });
    QSignalSpy lost(grid, &Grid::LostFocus);
    other->setFocus();
    ASSERT_EQ(newRows.size(), 1u);
    EXPECT_EQ(newRows.front(), -1);
    // LostFocus comes once, together with that LeaveCell.
    EXPECT_EQ(lost.count(), 1);
}

// A grid between two boxes, in the window's tab order, as the windows place
// their lists: Tab and Shift+Tab go on to the box after and the box before,
// from the grid and from a cell being edited alike, and never wrap inside the
// grid; the arrow keys still move between cells.
struct TabCase {
    // Case name, shown by PrintTo and used as the instantiated test's suffix.
    const char* name;
    GridKind kind;
    // Row and column of the active cell that Tab or Shift+Tab leaves from, in grid addresses with
    // the headers counted.
    int row;
    int col;
    // When set, a character is typed first, so that the key is sent to the open editor rather than
    // to the grid.
    bool editing;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // True when focus must land on the box after the grid, false for the box before it.
    bool forward;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture has no body: it only carries the TabCase parameter read through GetParam().
class TabLeavesGrid : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabLeavesGrid, tab_and_shift_tab_go_to_the_next_and_previous_control)
{
    const TabCase& c = GetParam();
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* grid = new Grid(c.kind, &window);
    auto* after = new QLineEdit(&window);
    // The spreadsheet gets 3 by 3 data cells. The flexible grid gets 4 by 4 with one fixed row and
    // column, which is also 3 by 3 data cells, so the same rows and columns serve both kinds.
    if (c.kind == GridKind::Spread) {
        grid->SetMaxRows(3);
        grid->SetMaxCols(3);
    } else {
        grid->SetRows(4);
        grid->SetCols(4);
        grid->SetFixedRows(1);
        grid->SetFixedCols(1);
        grid->SetEditable(ui::flexEDKbdMouse);
    }
    // The line edits sit above and below the grid, and their creation order (before, grid, after)
    // gives the tab chain.
    before->setGeometry(0, 0, 200, 24);
    grid->setGeometry(0, 30, 400, 200);
    after->setGeometry(0, 240, 200, 24);
    window.resize(420, 280);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    // The active cell is set after focus, so it is the cell the keys start from.
    grid->SetActiveCell(c.row, c.col);
    if (c.editing) {
        // A character typed on the grid opens the editor with it, and the editor then holds focus.
        type(grid, QStringLiteral("中"));
        ASSERT_TRUE(grid->Editing());
        ASSERT_NE(editorOf(*grid), nullptr);
    }

    // The key goes to whichever widget holds focus, the grid or its open editor, as the worker's
    // key would.
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), c.forward ? after : before);
    // Leaving by Tab or Shift+Tab ends the edit, and the typed 中 is kept as the cell's text.
    EXPECT_FALSE(grid->Editing());
    if (c.editing) {
        EXPECT_EQ(grid->TextMatrix(c.row, c.col), QStringLiteral("中")) << "the edit is kept";
    }

    // Back in the grid, the cell is where the worker left it and the arrow
    // keys move from it.
    grid->setFocus();
    EXPECT_EQ(grid->ActiveRow(), c.row);
    EXPECT_EQ(grid->ActiveCol(), c.col);
    // Right from column 1, Left otherwise, so the move stays inside 3 columns. Column 1 goes to 2,
    // column 2 to 1, and column 3 to 2, which is the column the next checks expect.
    QTest::keyClick(grid, c.col == 1 ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->ActiveRow(), c.row);
    EXPECT_EQ(grid->ActiveCol(), c.col == 1 ? 2 : c.col - 1);
}

// From the last cell and from the first cell, a grid that wrapped Tab inside itself would keep
// focus. These cases show that focus leaves the grid instead.
INSTANTIATE_TEST_SUITE_P(
    Grid, TabLeavesGrid,
    ::testing::Values(
        TabCase{"SpreadTab", GridKind::Spread, 2, 2, false, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"SpreadShiftTab", GridKind::Spread, 2, 2, false, Qt::Key_Backtab, Qt::ShiftModifier, false},
        TabCase{"SpreadTabFromTheLastCell", GridKind::Spread, 3, 3, false, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"SpreadShiftTabFromTheFirstCell", GridKind::Spread, 1, 1, false, Qt::Key_Backtab, Qt::ShiftModifier, false},
        TabCase{"SpreadTabWhileEditing", GridKind::Spread, 2, 2, true, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"FlexTab", GridKind::Flex, 2, 2, false, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"FlexShiftTab", GridKind::Flex, 2, 2, false, Qt::Key_Backtab, Qt::ShiftModifier, false},
        TabCase{"FlexTabFromTheLastCell", GridKind::Flex, 3, 3, false, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"FlexShiftTabFromTheFirstCell", GridKind::Flex, 1, 1, false, Qt::Key_Backtab, Qt::ShiftModifier, false},
        TabCase{"FlexTabWhileEditing", GridKind::Flex, 2, 2, true, Qt::Key_Tab, Qt::NoModifier, true},
        TabCase{"FlexShiftTabWhileEditing", GridKind::Flex, 2, 2, true, Qt::Key_Backtab, Qt::ShiftModifier, false}),
    [](const ::testing::TestParamInfo<TabCase>& test) { return std::string(test.param.name); });

// ---- Cell types ---------------------------------------------------------------

TEST(Grid, button_cell_raises_button_clicked_on_its_row_which_becomes_active)
{
    // Three data rows and two data columns, with a button captioned 提交 in cell (2, 2).
    auto grid = makeGrid(GridKind::Spread, 3, 2);
    grid->SetCellTypeButton(2, 2, QStringLiteral("提交"));
    showActive(*grid);
    QSignalSpy pressed(grid.get(), &Grid::ButtonClicked);
    // A click on the button cell raises ButtonClicked with its row and column, makes its row
    // active, and its caption reads as the cell's text.
    click(*grid, 2, 2);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(grid->ActiveRow(), 2);
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("提交"));

    // The button cell is now active, so Space presses it as a click would.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(pressed.count(), 2);

    // A plain cell again: the button and its caption are gone.
    grid->SetCellTypeText(2, 2);
    // Setting the cell back to text removes the button together with its caption, so the later
    // click raises nothing.
    EXPECT_EQ(grid->CellType(2, 2), GridCellType::Text);
    EXPECT_EQ(grid->TextMatrix(2, 2), QString());
    click(*grid, 2, 2);
    EXPECT_EQ(pressed.count(), 2);
}

TEST(Grid, spreadsheet_column_button_shows_on_rows_added_later)
{
    // Row -1 sets the type for the whole of column 1, so the rows SetMaxRows adds later are made
    // as buttons with the caption. Column 2 stays text.
    auto grid = makeGrid(GridKind::Spread, 0, 3);
    grid->SetCellTypeButton(-1, 1, QStringLiteral("删除"));
    grid->SetMaxRows(2);
    EXPECT_EQ(grid->CellType(2, 1), GridCellType::Button);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("删除"));
    EXPECT_EQ(grid->CellType(2, 2), GridCellType::Text);
}

struct CheckCase {
    // Case name, returned by checkCaseName as the instantiated test's suffix.
    const char* name;
    GridKind kind;
    // For the spreadsheet this locks cell (2, 1); for the flexible grid it makes the whole grid
    // not editable.
    bool locked;
    // How the cell is flipped: a click (byClick) or Space on the active cell (bySpace).
    std::function<void(Grid&, int, int)> toggle;
    // Whether the flip must take, with one Change and one AfterEdit, or leave the cell unchecked
    // with no signals.
    bool expectToggled;
};

// The fixture has no body: it only carries the CheckCase parameter read through GetParam().
class CheckCells : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCells, check_cell_toggles_by_click_and_by_space_unless_locked)
{
    const CheckCase& c = GetParam();
    auto grid = makeGrid(c.kind, 3, 2);
    if (c.kind == GridKind::Spread) {
        // The spreadsheet gets check boxes down all of column 1 through row -1, and only cell (2,
        // 1) is locked.
        grid->SetCellTypeCheckBox(-1, 1);
        grid->SetLocked(2, 1, c.locked);
    } else {
        // The flexible grid shows check boxes for a column of boolean data type, so no cell type
        // is set for it.
        grid->SetColDataType(1, ui::flexDTBoolean);
        if (c.locked)
            grid->SetEditable(ui::flexEDNone);
    }
    showActive(*grid);
    QSignalSpy changed(grid.get(), &Grid::Change);
    QSignalSpy after(grid.get(), &Grid::AfterEdit);
    EXPECT_EQ(grid->CellType(2, 1), GridCellType::CheckBox);
    EXPECT_FALSE(grid->CellChecked(2, 1));
    // A toggle that takes raises Change and AfterEdit once each; a locked cell or a grid that is
    // not editable raises neither.
    c.toggle(*grid, 2, 1);
    EXPECT_EQ(grid->CellChecked(2, 1), c.expectToggled);
    EXPECT_EQ(changed.count(), c.expectToggled ? 1 : 0);
    EXPECT_EQ(after.count(), c.expectToggled ? 1 : 0);
    if (c.kind == GridKind::Spread) {
        // The spreadsheet's checked cell reads "1" as text and its unchecked cell "0". Value reads
        // 1 or 0 for both kinds.
        EXPECT_EQ(grid->TextMatrix(2, 1), c.expectToggled ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_EQ(grid->Value(2, 1).toInt(), c.expectToggled ? 1 : 0);
}

std::string checkCaseName(const ::testing::TestParamInfo<CheckCase>& test)
{
    // Returns the case's own name for the instantiated test, so it reads SpreadClick, FlexSpace
    // and so on.
    return test.param.name;
}

// Clicks the cell's centre in the viewport, which also makes it the active cell.
const auto byClick = [](Grid& grid, int row, int col) { click(grid, row, col); };
const auto bySpace = [](Grid& grid, int row, int col) {
    // Space acts on the active cell, so the cell is made active first from code, which raises no
    // LeaveCell.
    grid.SetActiveCell(row, col);
    QTest::keyClick(&grid, Qt::Key_Space);
};

// The locked spreadsheet cell and the grid that is not editable are each tried only by click.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCells,
    ::testing::Values(CheckCase{"SpreadClick", GridKind::Spread, false, byClick, true},
                      CheckCase{"SpreadSpace", GridKind::Spread, false, bySpace, true},
                      CheckCase{"SpreadLockedClick", GridKind::Spread, true, byClick, false},
                      CheckCase{"FlexClick", GridKind::Flex, false, byClick, true},
                      CheckCase{"FlexSpace", GridKind::Flex, false, bySpace, true},
                      CheckCase{"FlexNotEditable", GridKind::Flex, true, byClick, false}),
    checkCaseName);

TEST(Grid, spreadsheet_drop_down_cell_is_chosen_from_its_list)
{
    auto grid = makeGrid(GridKind::Spread, 2, 2);
    // The list is split on tabs, and the trailing tab adds no empty entry, so there are three
    // items. Until one is chosen, the index is -1 and the text is empty.
    grid->SetCellTypeComboBox(1, 1, QStringLiteral("TP311\tTP312\tTP313\t"));
    EXPECT_EQ(grid->ComboItems(1, 1), (QStringList{"TP311", "TP312", "TP313"}));
    EXPECT_EQ(grid->ComboIndex(1, 1), -1);
    EXPECT_EQ(grid->TextMatrix(1, 1), QString());
    // Choosing index 0 from code writes that entry, TP311, as the cell's text.
    grid->SetComboIndex(1, 1, 0);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("TP311"));

    showActive(*grid);
    QSignalSpy selChange(grid.get(), &Grid::ComboSelChange);
    QSignalSpy closeUp(grid.get(), &Grid::ComboCloseUp);
    // A click on the cell opens its combo box with the list already dropped, found as the grid's
    // only QComboBox child.
    click(*grid, 1, 1);
    auto* combo = grid->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->view()->isVisible());
    // Down then Return in the open list choose the next entry: index 1, TP312. One ComboSelChange
    // and one ComboCloseUp follow, and the edit is over.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(grid->ComboIndex(1, 1), 1);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("TP312"));
    ASSERT_EQ(selChange.count(), 1);
    EXPECT_EQ(selChange.at(0).at(0).toInt(), 1);
    ASSERT_EQ(closeUp.count(), 1);
    EXPECT_TRUE(closeUp.at(0).at(2).toBool());
    EXPECT_FALSE(grid->Editing());

    // A text that is no entry chooses nothing in a choice-only list.
    grid->SetTextMatrix(1, 1, QStringLiteral("TP399"));
    // In a choice-only list, a text that is none of its entries sets the index to -1 and leaves
    // the cell empty.
    EXPECT_EQ(grid->ComboIndex(1, 1), -1);
    EXPECT_EQ(grid->TextMatrix(1, 1), QString());
}

TEST(Grid, flexible_grid_translated_list_stores_the_number_and_shows_the_text)
{
    auto grid = makeGrid(GridKind::Flex, 2, 2);
    // Each entry is written as #number;text and separated by |. The cell keeps the number and the
    // editor shows the text, so the stored "0" shows as 不排序. Two Downs choose the third entry, and
    // the cell then holds "2".
    grid->SetColComboList(2, QStringLiteral("#0;不排序|#1;升序|#2;降序"));
    grid->SetTextMatrix(1, 2, QStringLiteral("0"));
    showActive(*grid);
    QSignalSpy after(grid.get(), &Grid::AfterEdit);
    click(*grid, 1, 2);
    auto* combo = grid->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("不排序"));
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("2"));
    EXPECT_EQ(after.count(), 1);
}

TEST(Grid, ellipsis_list_gives_the_editor_a_button_that_raises_button_clicked)
{
    auto grid = makeGrid(GridKind::Flex, 2, 1);
    // EditCell raises BeforeEdit, so the handler sets the list for the cell about to be edited:
    // "..." on row 1, which gives the editor a button, and an empty list on any other row.
    QObject::connect(grid.get(), &Grid::BeforeEdit,
                     [&](int row, int, bool*) { grid->SetComboList(row == 1 ? QStringLiteral("...") : QString()); });
    showActive(*grid);
    grid->SetActiveCell(1, 1);
    grid->EditCell();
    QSignalSpy pressed(grid.get(), &Grid::ButtonClicked);
    auto* button = grid->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    // Clicking the editor's button raises ButtonClicked, with row 1 as its first argument.
    button->click();
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
}

// ---- A list's fill kept compactly ------------------------------------------------

// The texts of a list: empty ones, Latin-1, Chinese, a row that turns from
// Latin-1 to Chinese half-way, numbers, and one too long for a row's room.
QString listText(int row, int col)
{
    // A cell is empty wherever row plus column is a multiple of 7; for example (3, 4) and (2, 5)
    // are empty. Cell (5, 2) gets a text of 40000 ideographs.
    if ((row + col) % 7 == 0)
        return {};
    if (row == 5 && col == 2)
        return QString(40000, QChar(u'书'));
    // Column modulo 4 picks the kind of text. Column 1 (and 5) holds a Chinese title, except on
    // rows divisible by 3, which get a short Latin code. For example, row 2 gives 计算机程序设计艺术第2卷 and
    // row 3 gives C3.
    switch (col % 4) {
    case 0: return QStringLiteral("TP%1.%2").arg(row * 37 % 11).arg(col);
    case 1: return row % 3 ? QStringLiteral("计算机程序设计艺术第%1卷").arg(row % 5) : QStringLiteral("C%1").arg(row % 4);
    case 2: return QString::number((row * 13) % 9) + QStringLiteral(".5");
    default: return row % 2 ? QStringLiteral("张晓明") : QStringLiteral("2024-03-%1").arg(row % 4 + 10);
    }
}

// Every text, value and colour a window can read of the grid.
std::vector<QString> everything(const Grid& grid)
{
    // Starts with the size, then one line per cell with its address, text, value, back colour and
    // alignment. Two grids compare equal only if all of these match.
    std::vector<QString> seen;
    seen.push_back(QStringLiteral("%1x%2").arg(grid.Rows()).arg(grid.Cols()));
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            seen.push_back(QStringLiteral("%1,%2 %3 %4 %5 %6")
                               .arg(r)
                               .arg(c)
                               .arg(grid.TextMatrix(r, c), grid.Value(r, c).toString())
                               .arg(grid.CellBackColor(r, c))
                               .arg(grid.CellAlignment(r, c)));
    return seen;
}

// A list written through a list's fill, against the same list written cell
// by cell with items: whatever is done to them next, both read the same.
TEST(GridCompactTexts, a_list_filled_compactly_reads_moves_sorts_clears_and_saves_as_one_filled_with_items)
{
    // Nine data rows by five data columns, so listText gives empty, Latin, Chinese, numeric and
    // over-long cells.
    constexpr int kRows = 9;
    constexpr int kCols = 5;
    using Action = std::function<void(Grid&)>;
    struct Case {
        const char* what;
        GridKind kind;
        Action action;
    } const cases[] = {
        {"nothing", GridKind::Spread, [](Grid&) {}},
        {"nothing", GridKind::Flex, [](Grid&) {}},
        {"sorted up by column 1", GridKind::Spread, [](Grid& g) { g.SortRows(1, ui::flexSortGenericAscending); }},
        {"sorted down by column 3", GridKind::Flex, [](Grid& g) { g.SortRows(3, ui::flexSortGenericDescending); }},
        {"rows inserted", GridKind::Spread, [](Grid& g) { g.InsertRows(3, 2); }},
        {"grown, then a row inserted on top", GridKind::Spread,
         [](Grid& g) {
             // Grows the grid first, so that the row inserted on top pushes nothing out, then
             // writes into the new row.
             g.SetMaxRows(g.MaxRows() + 1);
             g.InsertRows(1, 1);
             g.SetTextMatrix(1, 2, QStringLiteral("新"));
         }},
        {"rows deleted", GridKind::Spread, [](Grid& g) { g.DeleteRows(2, 3); }},
        {"rows dropped and added", GridKind::Spread,
         [](Grid& g) {
             // Dropping to 4 rows and growing back to 7 must leave rows 5 to 7 empty in both
             // grids.
             g.SetMaxRows(4);
             g.SetMaxRows(7);
         }},
        {"columns inserted", GridKind::Spread, [](Grid& g) { g.InsertCols(2, 2); }},
        {"columns deleted", GridKind::Spread, [](Grid& g) { g.DeleteCols(1, 2); }},
        {"columns dropped and added", GridKind::Spread,
         [](Grid& g) {
             g.SetMaxCols(3);
             g.SetMaxCols(6);
         }},
        {"a row added and one removed", GridKind::Flex,
         [](Grid& g) {
             // Adds a row at position 2 and then removes row 5, which lies below the added row.
             g.AddItem(QStringLiteral("a\tb\tc"), 2);
             g.RemoveItem(5);
         }},
        {"a row and a column moved", GridKind::Flex,
         [](Grid& g) {
             // Moves row 2 to position 7 and column 4 to position 1 in the same step.
             g.SetRowPosition(2, 7);
             g.SetColPosition(4, 1);
         }},
        {"fixed row and column given up and taken again", GridKind::Flex,
         [](Grid& g) {
             // Gives up both fixed rows and columns, then fixes two rows and one column, so row 1
             // moves into the header as well.
             g.SetFixedRows(0);
             g.SetFixedCols(0);
             g.SetFixedRows(2);
             g.SetFixedCols(1);
         }},
        {"columns dropped", GridKind::Flex, [](Grid& g) { g.SetCols(3); }},
        {"a block's data cleared", GridKind::Flex, [](Grid& g) { g.ClearRange(2, 1, 4, 3, ui::flexClearData); }},
        {"a block's formatting cleared", GridKind::Spread,
         [](Grid& g) { g.ClearRange(2, 1, 4, 3, ui::flexClearFormatting); }},
        {"everything cleared", GridKind::Flex, [](Grid& g) { g.Clear(ui::flexClearEverywhere, ui::flexClearEverything); }},
        {"cells coloured, aligned, typed", GridKind::Spread,
         [](Grid& g) {
             // Colours a block, sets one cell's alignment, a button, cell data and a column of
             // check boxes; each must read back alike from both grids.
             g.SetCellBackColor(2, 1, 4, 3, 0xFFFFC0);
             g.SetCellAlignment(3, 4, ui::flexAlignRightCenter);
             g.SetCellTypeButton(6, 2, QStringLiteral("删除"));
             g.SetCellData(7, 3, 42);
             g.SetCellTypeCheckBox(-1, 5);
         }},
        {"cells written again", GridKind::Flex,
         [](Grid& g) {
             // Rewrites a filled cell, empties one, and gives one a value instead of a text.
             g.SetTextMatrix(3, 2, QStringLiteral("改"));
             g.SetTextMatrix(4, 4, QString());
             g.SetValue(5, 3, 7.25);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kindName(c.kind) << ", " << c.what);
        auto plain = makeGrid(c.kind, kRows, kCols);
        auto compact = makeGrid(c.kind, kRows, kCols);
        for (Grid* grid : {plain.get(), compact.get()}) {
            // The fill object is made only for the compact grid, and the optional keeps it alive
            // through the writes. It ends with the loop body, after the last SetTextMatrix, so the
            // compact grid's texts are held without items.
            const std::optional<Grid::ListFill> fill =
                grid == compact.get() ? std::optional<Grid::ListFill>(std::in_place, grid) : std::nullopt;
            for (int r = 1; r <= kRows; ++r)
                for (int col = 1; col <= kCols; ++col)
                    grid->SetTextMatrix(r, col, listText(r, col));
        }
        // heldTextRows counts the rows whose texts are kept compactly. The plain grid has none,
        // and the compact one must hold more than 7 of its 9 rows.
        ASSERT_EQ(plain->heldTextRows(), 0);
        ASSERT_GT(compact->heldTextRows(), kRows - 2) << "the list's texts are kept without items";
        // The same action is applied to both grids, which must then read alike in size, texts,
        // values, colours and alignments.
        c.action(*plain);
        c.action(*compact);
        EXPECT_EQ(everything(*compact), everything(*plain));
    }
}

// What a window hands on of a list: its file, its export, the widths fitted
// to it and an edit started in it.
TEST(GridCompactTexts, a_list_filled_compactly_is_saved_exported_fitted_and_edited_as_one_filled_with_items)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Returns the file's bytes, or a fixed marker when the file cannot be opened.
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    };
    for (GridKind kind : {GridKind::Spread, GridKind::Flex}) {
        SCOPED_TRACE(kindName(kind));
        std::vector<std::unique_ptr<Grid>> grids;
        for (bool compact : {false, true}) {
            auto grid = makeGrid(kind, 6, 4);
            const std::optional<Grid::ListFill> fill =
                compact ? std::optional<Grid::ListFill>(std::in_place, grid.get()) : std::nullopt;
            for (int r = 1; r <= 6; ++r)
                for (int col = 1; col <= 4; ++col)
                    grid->SetTextMatrix(r, col, r == 5 && col == 2 ? QStringLiteral("很长的一段书名文字") : listText(r, col));
            grids.push_back(std::move(grid));
        }
        // The compact grid (index 1) must really hold its texts compactly, or the comparisons
        // below would test nothing.
        ASSERT_GT(grids[1]->heldTextRows(), 0);
        QByteArray files[2];
        QByteArray exports[2];
        QString edits[2];
        std::vector<int> widths[2];
        for (int i = 0; i < 2; ++i) {
            Grid& grid = *grids[static_cast<size_t>(i)];
            const QString file = folder.filePath(QStringLiteral("grid%1").arg(i));
            // Each grid is saved and exported to its own file in the temporary folder, and the
            // bytes are then compared.
            grid.SaveGrid(file, ui::flexFileAll);
            files[i] = read(file);
            const QString xml = folder.filePath(QStringLiteral("grid%1.xml").arg(i));
            grid.ExportToXML(xml, QStringLiteral("list"), QStringLiteral("row"));
            exports[i] = read(xml);
            // AutoSize fits columns 1 to 4, and the widths it chose are compared in twips.
            grid.AutoSize(1, 4);
            for (int col = 1; col <= 4; ++col)
                widths[i].push_back(grid.ColWidth(col));
            showActive(grid);
            // An edit opened on (5, 2) must start with the cell's text in both grids;
            // FinishEditing(true) then ends it before the comparison.
            grid.SetActiveCell(5, 2);
            grid.EditCell();
            edits[i] = grid.EditText();
            grid.FinishEditing(true);
        }
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(exports[1], exports[0]);
        EXPECT_EQ(widths[1], widths[0]);
        EXPECT_EQ(edits[0], QStringLiteral("很长的一段书名文字"));
        EXPECT_EQ(edits[1], edits[0]);
        EXPECT_EQ(everything(*grids[1]), everything(*grids[0]));
        // A file of a compact list loads back to the same list.
        auto loaded = makeGrid(kind, 1, 1);
        // The file saved from the compact grid is loaded into a fresh 1-by-1 grid and must read as
        // the plain grid does.
        loaded->LoadGrid(folder.filePath(QStringLiteral("grid1")), ui::flexFileAll);
        EXPECT_EQ(everything(*loaded), everything(*grids[0]));
    }
}

// The heap a list of 100,000 rows of 14 short columns takes, as the log
// search lists them: a few hundred bytes a row, where an item a cell took
// nearly two kilobytes.
TEST(GridCompactTexts, a_long_list_takes_a_few_hundred_bytes_a_row)
{
    // 100000 rows of 14 columns, with at most 600 bytes of heap allowed for each row.
    constexpr int kRows = 100000;
    constexpr int kCols = 14;
    constexpr qint64 kMostBytesARow = 600;
    // Two of the fourteen columns are empty and are not written at all.
    const QString texts[kCols] = {
        QStringLiteral("2024-03-05 10:22:31"), QStringLiteral("还书"), QStringLiteral("C0012345"),
        QStringLiteral("R2024001"), QStringLiteral("张晓明"), QStringLiteral("0000123456"),
        QStringLiteral("总馆"), QStringLiteral("admin"), QStringLiteral("1"),
        QStringLiteral("I242.4/12"), QString(), QStringLiteral("计算机程序设计艺术"), QStringLiteral("2.50"), QString()};
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        // glibc's uordblks counts bytes in allocated chunks and hblkhd counts bytes in mmapped
        // blocks; their sum is the heap in use.
        return static_cast<qint64>(info.uordblks + info.hblkhd);
    };
    auto grid = makeGrid(GridKind::Spread, 0, kCols);
    grid->SetRedraw(false);
    // Frees rows left waiting by earlier lists, so they are not freed inside the span being
    // measured and taken off its count.
    ui::GridRowTexts::dropAwaitingNow();
    const qint64 before = heapInUse();
    {
        const Grid::ListFill fill(grid.get());
        grid->SetMaxRows(kRows);
        // Every tenth row gets its row number appended, so not every row repeats the same texts.
        // For example, row 100000 column 12 reads 计算机程序设计艺术100000.
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                if (!texts[c - 1].isEmpty())
                    grid->SetTextMatrix(r, c, r % 10 == 0 ? texts[c - 1] + QString::number(r) : texts[c - 1]);
    }
    grid->SetRedraw(true);
    // The bytes gained per row cover the whole list, the table's room included. The texts alone,
    // heldTextBytes, must take no more than that.
    const qint64 perRow = (heapInUse() - before) / kRows;
    EXPECT_LE(perRow, kMostBytesARow);
    EXPECT_LE(grid->heldTextBytes() / kRows, perRow);
    EXPECT_EQ(grid->TextMatrix(kRows, 12), QStringLiteral("计算机程序设计艺术100000"));
    // Row 99999 is not a multiple of ten, so it keeps the plain text.
    EXPECT_EQ(grid->TextMatrix(kRows - 1, 1), QStringLiteral("2024-03-05 10:22:31"));
    std::cout << "a row of " << kCols << " short columns: " << perRow << " bytes of heap, "
              << grid->heldTextBytes() / kRows << " of them its texts\n";
}

// A long list dropped while its window stays open leaves little of the room
// it took: the table's lists of rows (its cells, its row header's sections)
// give back what they grew to, batch by batch as the log search fills.
TEST(GridCompactTexts, a_long_list_dropped_leaves_little_of_the_tables_room_for_its_rows)
{
    // 500000 rows filled in batches of 10000, after which at most 12 bytes per row may remain once
    // the list is dropped.
    constexpr int kRows = 500000;
    constexpr int kBatch = 10000;
    constexpr qint64 kMostBytesARowLeft = 12;
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<qint64>(info.uordblks + info.hblkhd);
    };
    auto grid = makeGrid(GridKind::Spread, 1, 2);
    // The row height is taken before the grid is emptied, so rows added after the drop can be
    // checked against it.
    const int height = grid->RowHeight(1);
    grid->SetMaxRows(0);
    grid->SetRedraw(false);
    ui::GridRowTexts::dropAwaitingNow();
    const qint64 before = heapInUse();
    // Each batch has a fill of its own and grows the grid by 10000 rows, writing every 97th row:
    // the first batch writes rows 1, 98, 195 and so on.
    for (int first = 1; first <= kRows; first += kBatch) {
        const Grid::ListFill fill(grid.get());
        grid->SetMaxRows(first - 1 + kBatch);
        for (int r = first; r < first + kBatch; r += 97)
            grid->SetTextMatrix(r, 1, QStringLiteral("R%1").arg(r));
    }
    // Dropping every row and then freeing the waiting texts at once leaves in the count only what
    // the table keeps for the rows it once held.
    grid->SetMaxRows(0);
    ui::GridRowTexts::dropAwaitingNow();
    const qint64 leftARow = (heapInUse() - before) / kRows;
    EXPECT_LE(leftARow, kMostBytesARowLeft);
    // The grid lists again as it did.
    grid->SetMaxRows(3);
    grid->SetTextMatrix(3, 2, QStringLiteral("新的一行"));
    EXPECT_EQ(grid->TextMatrix(3, 2), QStringLiteral("新的一行"));
    // A row added after the drop takes the height the rows had before.
    EXPECT_EQ(grid->RowHeight(3), height);
    grid->SetRedraw(true);
}

// A list dropped for the next one is freed after the next one's first
// screen: held until events run, then freed, also when the grid is gone by
// then (its window closed).
TEST(GridCompactTexts, a_long_list_dropped_is_freed_once_events_run_also_after_its_grid_is_gone)
{
    // The first pass keeps the grid and refills it; the second deletes the grid before the freeing
    // runs.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the grid closed meanwhile" : "the grid filled anew");
        ui::GridRowTexts::dropAwaitingNow();
        auto grid = makeGrid(GridKind::Spread, 0, 3);
        {
            const Grid::ListFill fill(grid.get());
            grid->SetMaxRows(20000);
            for (int r = 1; r <= 20000; ++r)
                grid->SetTextMatrix(r, 2, QStringLiteral("第%1行").arg(r));
        }
        const qint64 bytes = grid->heldTextBytes();
        ASSERT_GT(bytes, 0);
        {
            // Emptying a grid inside a fill does not free its old rows. The 20000 rows wait to be
            // dropped, and the new row is written at once.
            const Grid::ListFill fill(grid.get());
            grid->SetMaxRows(0);
            grid->SetMaxRows(2);
            grid->SetTextMatrix(1, 2, QStringLiteral("新的一行"));
        }
        EXPECT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), 20000) << "the old rows wait";
        EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("新的一行"));
        EXPECT_EQ(grid->TextMatrix(2, 2), QString());
        // In the second pass the grid is deleted while its old rows still wait, so the freeing
        // must work without it.
        if (closed)
            grid.reset();
        // At most ten event turns are allowed for the waiting rows to go.
        for (int turn = 0; turn < 10 && ui::GridRowTexts::rowsAwaitingDrop() > 0; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), 0);
        // In the first pass the grid still lives, and the row written after the drop must be
        // intact.
        if (grid) {
            EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("新的一行"));
        }
    }
}

// A list longer than a piece is freed a piece each time events run; freed
// at once half-way, every row is freed once.
TEST(GridCompactTexts, a_list_freed_piece_by_piece_and_then_at_once_frees_each_row_once)
{
    // 150000 rows is more than one piece of freeing, so one event turn frees some rows but not
    // all.
    constexpr int kRows = 150000;
    ui::GridRowTexts::dropAwaitingNow();
    auto grid = makeGrid(GridKind::Spread, 0, 1);
    {
        const Grid::ListFill fill(grid.get());
        grid->SetMaxRows(kRows);
        for (int r = 1; r <= kRows; ++r)
            grid->SetTextMatrix(r, 1, QStringLiteral("R%1").arg(r));
    }
    grid->SetMaxRows(0);
    // Every row of the emptied list waits; none is freed yet.
    ASSERT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), kRows);
    QCoreApplication::processEvents();
    const qint64 left = ui::GridRowTexts::rowsAwaitingDrop();
    EXPECT_GT(left, 0) << "a piece at a time";
    EXPECT_LT(left, kRows);
    // Freeing the rest at once must leave nothing waiting, and a further event turn must find
    // nothing left to free, so no row is freed twice.
    ui::GridRowTexts::dropAwaitingNow();
    EXPECT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), 0);
}

// ---- Colours --------------------------------------------------------------------

TEST(Colors, windows_numbers_convert_both_ways)
{
    // A Windows colour number holds red in its low byte and blue in its third, so 0xFF is red,
    // 0xFF0000 is blue, and 0xFFFFC0 is red 192 with green and blue 255.
    EXPECT_EQ(ui::ColorFromBgr(0xFF), QColor(255, 0, 0));
    EXPECT_EQ(ui::ColorFromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ui::ColorFromBgr(0xFFFFC0), QColor(192, 255, 255));
    EXPECT_EQ(ui::BgrFromColor(QColor(192, 255, 255)), 0xFFFFC0);
    EXPECT_EQ(ui::BgrFromColor(QColor(255, 0, 0)), 0xFF);
    // A system colour number maps to the application's palette: the window background maps to the
    // palette's Base colour.
    EXPECT_EQ(ui::ColorFromBgr(ui::vbWindowBackground), QApplication::palette().color(QPalette::Base));
    EXPECT_TRUE(ui::IsSystemColor(ui::vbButtonFace));
    EXPECT_EQ(ui::ColorFromBgr(static_cast<qint32>(0x800000FE)), QColor(Qt::black));
}

TEST_P(GridKinds, row_colour_in_windows_numbers_paints_and_reads_back)
{
    auto grid = makeGrid(GetParam(), 3, 2);
    // A row's back colour applies to each of its cells, and it reads back as the same Windows
    // number, both for the row and for a cell in it.
    grid->SetRowBackColor(2, ui::vbRed);
    grid->SetCellForeColor(3, 1, 0xFF0000);
    EXPECT_EQ(grid->RowBackColor(2), ui::vbRed);
    EXPECT_EQ(grid->CellBackColor(2, 2), ui::vbRed);
    // Cells left alone read the system window background number, not a plain colour.
    EXPECT_EQ(grid->CellBackColor(1, 1), ui::vbWindowBackground);
    EXPECT_EQ(grid->CellForeColor(3, 1), 0xFF0000);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    const QImage image = grid->viewport()->grab().toImage();
    // The pixel 3 pixels above the centre of cell (2, 1) must be pure red, while row 1's centre
    // must not be.
    const QPoint inside = cellPoint(*grid, 2, 1) + QPoint(0, -3);
    EXPECT_EQ(image.pixelColor(inside), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(cellPoint(*grid, 1, 1)), QColor(255, 0, 0));
}

// Colour, alignment and text style of a range tell the view nothing cell by
// cell: the grid has its viewport painted again, and each cell then shows
// the setting.
TEST_P(GridKinds, a_range_restyled_while_the_grid_shows_is_painted_again_with_its_cells_settings)
{
    // 40 rows fill more than the viewport, so the restyled ranges reach past the visible cells.
    auto grid = makeGrid(GetParam(), 40, 3);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QCoreApplication::processEvents();
    // Counts the viewport's paint events and lets each event through unchanged by returning false.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    grid->viewport()->installEventFilter(&counter);
    const struct {
        const char* label;
        std::function<void()> set;
        std::function<bool()> holds;
    } settings[] = {
        {"back colour", [&] { grid->SetCellBackColor(1, 1, 40, 3, ui::vbRed); },
         [&] { return grid->CellBackColor(2, 1) == ui::vbRed && grid->CellBackColor(40, 3) == ui::vbRed; }},
        {"fore colour", [&] { grid->SetCellForeColor(1, 1, 40, 3, 0xFF0000); },
         [&] { return grid->CellForeColor(7, 2) == 0xFF0000; }},
        {"alignment", [&] { grid->SetCellAlignment(1, 1, 40, 3, ui::flexAlignRightCenter); },
         [&] { return grid->CellAlignment(40, 1) == ui::flexAlignRightCenter; }},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.label);
        // The count is reset for each setting, so a paint from the one before does not satisfy the
        // wait.
        counter.paints = 0;
        setting.set();
        // Ends on the paint; the time only guards.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
        EXPECT_TRUE(setting.holds());
    }
    const QImage image = grid->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(cellPoint(*grid, 2, 1) + QPoint(0, -3)), QColor(255, 0, 0));
    grid->viewport()->removeEventFilter(&counter);
}

TEST(Grid, cell_colours_go_with_their_cells_when_rows_sort_move_into_the_header_or_go)
{
    auto grid = makeGrid(GridKind::Flex, 4, 2);
    // Four distinct colours, handed to the rows as fore colours in order and as back colours in
    // reverse.
    const qint32 colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    for (int r = 1; r <= 4; ++r) {
        // Rows 1 to 4 get texts 4, 3, 2, 1. Row r takes fore colour r-1 and back colour 4-r,
        // counting from 0.
        grid->SetTextMatrix(r, 1, QString::number(5 - r));
        grid->SetCellForeColor(r, 1, r, 2, colours[r - 1]);
        grid->SetCellBackColor(r, 1, r, 2, colours[4 - r]);
    }
    // Row 4 ("1") had the last fore colour and the first back colour.
    grid->SortRows(1, ui::flexSortGenericAscending);
    for (int r = 1; r <= 4; ++r) {
        // The text tells which row a sorted row came from: "1" came from row 4, so its fore colour
        // must be colours[3] and its back colour colours[0].
        const int was = 5 - grid->TextMatrix(r, 1).toInt();
        EXPECT_EQ(grid->CellForeColor(r, 2), colours[was - 1]) << r;
        EXPECT_EQ(grid->CellBackColor(r, 1), colours[4 - was]) << r;
    }
    // A colour set again replaces the one before.
    grid->SetCellForeColor(2, 1, 0);
    // Cell (2, 1) had a colour from the range set above, and the single-cell set replaces it with
    // 0.
    EXPECT_EQ(grid->CellForeColor(2, 1), 0);
    // Row 1 fixed and freed again keeps its cells' colours.
    const qint32 fore = grid->CellForeColor(1, 1);
    // Fixing two rows moves row 1 into the header, yet its fore colour is still read at (1, 1),
    // and again once it is freed.
    grid->SetFixedRows(2);
    EXPECT_EQ(grid->CellForeColor(1, 1), fore);
    grid->SetFixedRows(1);
    EXPECT_EQ(grid->CellForeColor(1, 1), fore);
    // A removed row takes its colours along; the rows below keep theirs.
    const qint32 below = grid->CellBackColor(3, 2);
    // Removing row 2 shifts row 3 up, and row 3's back colour comes with it to row 2.
    grid->RemoveItem(2);
    EXPECT_EQ(grid->CellBackColor(2, 2), below);
}

TEST_P(GridKinds, a_filled_cells_text_reads_back_changes_with_the_view_told_sorts_and_moves_into_the_header)
{
    // Rows 1 to 3 get texts 3, 2, 1 in column 1.
    auto grid = makeGrid(GetParam(), 3, 2);
    const bool flex = GetParam() == GridKind::Flex;
    for (int r = 1; r <= 3; ++r)
        grid->SetTextMatrix(r, 1, QString::number(4 - r));
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("3"));
    // Model index (0, 0) is grid cell (1, 1), and both the display and the edit role give its
    // text.
    const QModelIndex first = grid->model()->index(0, 0);
    EXPECT_EQ(grid->model()->data(first, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(grid->model()->data(first, Qt::EditRole).toString(), QStringLiteral("3"));

    // A text set again replaces the first, and the view hears of it.
    QSignalSpy changed(grid->model(), &QAbstractItemModel::dataChanged);
    grid->SetTextMatrix(1, 1, QStringLiteral("9"));
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("9"));
    EXPECT_EQ(grid->model()->data(first, Qt::DisplayRole).toString(), QStringLiteral("9"));
    // Rewriting the text raises exactly one dataChanged, the signal the view repaints from.
    EXPECT_EQ(changed.count(), 1);
    // Emptied, it reads empty.
    grid->SetTextMatrix(2, 1, QString());
    EXPECT_EQ(grid->TextMatrix(2, 1), QString());
    grid->SetTextMatrix(2, 1, QStringLiteral("2"));

    // SortRows and SetFixedRows are only tried on the flexible grid here, so the spreadsheet stops
    // after the text checks.
    if (!flex)
        return;
    // After the writes above, rows 1 to 3 hold 9, 2, 1, and an ascending sort puts them in the
    // order 1, 2, 9.
    grid->SortRows(1, ui::flexSortGenericAscending);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->TextMatrix(3, 1), QStringLiteral("9"));
    // Row 1 fixed keeps its text, and freed again too.
    grid->SetFixedRows(2);
    // Row 1 moved into the header by fixing two rows still reads 1, and again once it is freed.
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1"));
    grid->SetFixedRows(1);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1"));
}

// ---- Where the cells live -----------------------------------------------------------

// A list filled, dropped and filled again, as a desk searches again and
// again: every text reads back whole (the empty one, a long Chinese one, one
// longer than any block), and no block outlives the grid and its cells.
TEST(GridCells, a_list_filled_dropped_and_filled_again_reads_back_whole_and_frees_its_blocks)
{
    // The count of blocks held before the grid is made, which must be back when the grid is gone.
    const qint64 before = ui::GridCellStore::blocksHeld();
    const QString longest = QString(200000, QChar(u'书'));
    {
        auto grid = makeGrid(GridKind::Spread, 0, 3);
        // Two rounds of emptying and refilling 20000 rows. Each text carries the round's mark, so
        // reads show the refill and not a leftover from the round before.
        for (const QString& round : {QStringLiteral("一"), QStringLiteral("二")}) {
            grid->SetRedraw(false);
            grid->SetMaxRows(0);
            grid->SetMaxRows(20000);
            for (int r = 1; r <= 20000; ++r) {
                grid->SetTextMatrix(r, 1, QStringLiteral("TP%1/%2").arg(r).arg(round));
                grid->SetTextMatrix(r, 2, QStringLiteral("计算机程序设计艺术第%1卷（%2）").arg(r).arg(round));
                // Odd rows leave column 3 empty, so empty texts are mixed in among stored ones.
                grid->SetTextMatrix(r, 3, r % 2 ? QString() : round);
            }
            // A 200000-character text, longer than any block, is stored in the middle of the list.
            grid->SetTextMatrix(10000, 2, longest);
            grid->SetRedraw(true);
            EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("TP1/") + round);
            EXPECT_EQ(grid->TextMatrix(19999, 2), QStringLiteral("计算机程序设计艺术第19999卷（%1）").arg(round));
            EXPECT_EQ(grid->TextMatrix(19999, 3), QString());
            EXPECT_EQ(grid->TextMatrix(20000, 3), round);
            EXPECT_EQ(grid->TextMatrix(10000, 2), longest);
            EXPECT_GT(ui::GridCellStore::blocksHeld(), before);
        }
        // A list dropped gives its blocks back at once, the one still
        // being cut from aside.
        grid->SetMaxRows(0);
        // Emptying the grid gives back every block except at most one, the block still being cut
        // from.
        EXPECT_LE(ui::GridCellStore::blocksHeld(), before + 1);
    }
    // Once the grid and its cells are destroyed, not even that block remains.
    EXPECT_EQ(ui::GridCellStore::blocksHeld(), before);
}

// A cell taken out of its grid lives on after the grid, and so does its
// block; its copy reads the same text and lives on after it.
TEST(GridCells, a_cell_taken_out_outlives_its_grid_and_its_copy_outlives_it)
{
    const qint64 before = ui::GridCellStore::blocksHeld();
    QTableWidgetItem* taken = nullptr;
    {
        auto grid = makeGrid(GridKind::Spread, 2, 2);
        grid->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        grid->SetTextMatrix(2, 2, QStringLiteral("史记选注"));
        // takeItem removes table item (0, 0), which is grid cell (1, 1), and hands it to the
        // caller, who deletes it. Its block stays held after the grid is gone.
        taken = grid->takeItem(0, 0);
        ASSERT_NE(taken, nullptr);
    }
    EXPECT_EQ(ui::GridCellStore::blocksHeld(), before + 1);
    EXPECT_EQ(taken->text(), QStringLiteral("红楼梦"));
    // The copy holds its text apart from the block: deleting the taken cell brings the count back
    // to before, and the copy still reads 红楼梦.
    QTableWidgetItem* copy = taken->clone();
    delete taken;
    EXPECT_EQ(ui::GridCellStore::blocksHeld(), before);
    EXPECT_EQ(copy->text(), QStringLiteral("红楼梦"));
    EXPECT_EQ(copy->data(Qt::EditRole).toString(), QStringLiteral("红楼梦"));
    // A text set on the copy takes the place of the one it holds.
    copy->setText(QStringLiteral("史记"));
    EXPECT_EQ(copy->text(), QStringLiteral("史记"));
    delete copy;
}

// A cell the table makes itself (a value set through the model where the
// grid has none) reads back as a cell of the grid's own does.
TEST(GridCells, a_cell_the_table_makes_itself_holds_its_value)
{
    auto grid = makeGrid(GridKind::Spread, 2, 2);
    // Model index (1, 1) is grid cell (2, 2), which has no item yet, so the table makes one
    // itself. The text must then read back through TextMatrix.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(1, 1), QStringLiteral("中华书局")));
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("中华书局"));
    // Colouring row 2 must leave the text of the cell the table made.
    grid->SetRowBackColor(2, ui::vbRed);
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("中华书局"));
}

// ---- Hidden rows and columns --------------------------------------------------------

TEST_P(GridKinds, hidden_rows_and_columns_keep_their_size_and_hide_the_headers)
{
    auto grid = makeGrid(GetParam(), 3, 3);
    // A hidden column keeps its 1200-twip width, both while hidden and after it is shown again.
    grid->SetColWidth(2, 1200);
    grid->SetColHidden(2, true);
    grid->SetRowHidden(3, true);
    EXPECT_TRUE(grid->ColHidden(2));
    EXPECT_TRUE(grid->RowHidden(3));
    EXPECT_EQ(grid->ColWidth(2), 1200);
    // Grid column 2 is table column 1, which the table reports as hidden.
    EXPECT_TRUE(grid->isColumnHidden(1));
    grid->SetColHidden(2, false);
    EXPECT_EQ(grid->ColWidth(2), 1200);

    // Hiding row 0 and column 0 hides the header views that show them.
    grid->SetColHidden(0, true);
    grid->SetRowHidden(0, true);
    EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid.get()));
    EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid.get()));
    EXPECT_TRUE(grid->ColHidden(0));
}

TEST(Grid, spreadsheet_column_of_width_zero_counts_as_hidden)
{
    auto grid = makeGrid(GridKind::Spread, 1, 2);
    // A spreadsheet column set to width 0 reads as hidden, while its neighbour does not.
    grid->SetColWidth(2, 0);
    EXPECT_TRUE(grid->ColHidden(2));
    EXPECT_FALSE(grid->ColHidden(1));
}

TEST(Grid, auto_size_fits_widths_to_the_widest_text_or_heights_to_wrapped_text)
{
    auto grid = makeGrid(GridKind::Flex, 2, 2);
    grid->SetTextMatrix(1, 1, QStringLiteral("短"));
    grid->SetTextMatrix(2, 2, QStringLiteral("一个相当长的题名用来撑开这一列的宽度"));
    // Column 2's 19 ideographs must make it more than three times as wide as column 1's single
    // one.
    grid->AutoSize(1, 2);
    EXPECT_GT(grid->ColWidth(2), 3 * grid->ColWidth(1));

    // Column 2 is narrowed to 900 twips, 60 pixels, with word wrap on and auto-size set to row
    // heights. Row 2's long title then wraps onto more lines than row 1 needs.
    grid->SetColWidth(2, 900);
    grid->SetWordWrap(true);
    grid->SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    grid->AutoSize(1, 2);
    EXPECT_GT(grid->RowHeight(2), 2 * grid->RowHeight(1));
}

// ---- Column widths --------------------------------------------------------

// The fonts the windows give their grids, drawn here in the fonts mapped to
// them.
std::vector<QFont> gridFonts()
{
    // Song at 9, 10.5 and 12 points, Hei at 9, and the fixed-pitch font.
    return {ui::SongFont(), ui::WindowFont(ui::kSongTi, 10.5), ui::WindowFont(ui::kSongTi, 12),
            ui::WindowFont(ui::kHeiTi, 9), ui::FixedPitchFont()};
}

// A spreadsheet width in characters was measured on Windows: what a column
// showed whole there, it shows whole here, whether digits (a date, a
// call number, a reader id) or ideographs (a title).
TEST(GridColumnWidths, a_width_in_characters_holds_as_many_digits_and_ideographs_as_it_held_on_windows)
{
    // Widths in characters, fractional and whole, across the range the windows use.
    const double widths[] = {6.75, 8.58, 9.25, 11, 12.75, 17.5, 22.25, 30};
    for (const QFont& font : gridFonts()) {
        const double em = QFontInfo(font).pixelSize();
        // The pixels the grid needs to show an empty text, its padding. It is taken off the
        // Windows width so that only the room for the text is counted.
        const int padding = testsupport::PixelsToShowWhole(font, QString());
        for (const double characters : widths) {
            SCOPED_TRACE(font.family().toStdString() + " " + std::to_string(font.pointSizeF()) + " pt, " +
                         std::to_string(characters) + " characters");
            Grid grid(GridKind::Spread);
            grid.setFont(font);
            grid.SetMaxRows(1);
            grid.SetMaxCols(1);
            grid.SetColWidthChars(1, characters);
            // The text's room in pixels on Windows. Digits count half an em and ideographs a whole
            // em: with an em of 12 pixels and a room of 60, that is 10 digits and 5 ideographs.
            const double windows = characters * testsupport::kWindowsColumnUnitPixels - padding;
            const QString digits(static_cast<qsizetype>(windows / (em / 2)), u'8');
            const QString ideographs(static_cast<qsizetype>(windows / em), u'书');
            // The digit and ideograph strings must have shown whole on Windows at this width, or
            // the checks that follow would test nothing.
            ASSERT_TRUE(testsupport::ShowedWholeOnWindows(font, digits, characters));
            ASSERT_TRUE(testsupport::ShowedWholeOnWindows(font, ideographs, characters));
            EXPECT_GE(testsupport::ColumnPixels(grid, 1), testsupport::PixelsToShowWhole(font, digits))
                << digits.size() << " digits";
            EXPECT_GE(testsupport::ColumnPixels(grid, 1), testsupport::PixelsToShowWhole(font, ideographs))
                << ideographs.size() << " ideographs";
            // And no more than that: one more digit and one more ideograph
            // do not both fit.
            EXPECT_FALSE(testsupport::ColumnPixels(grid, 1) >= testsupport::PixelsToShowWhole(font, digits + u'8') + 2 &&
                         testsupport::ColumnPixels(grid, 1) >= testsupport::PixelsToShowWhole(font, ideographs + u'书') + 2)
                << "the column is wider than what it held on Windows";
            // The width reads back in the characters it was given.
            EXPECT_NEAR(grid.ColWidthChars(1), characters, 0.1);
            // Twips converted from a width in characters come back to the same width in
            // characters, within a tenth.
            EXPECT_NEAR(grid.TwipsToColWidth(grid.ColWidthToTwips(characters)), characters, 0.1);
        }
    }
}

// The widest text of a column in characters, plus one, as the windows size a
// column to its texts, shows that text whole.
TEST(GridColumnWidths, the_widest_text_in_characters_gives_a_column_that_shows_it)
{
    for (const QFont& font : gridFonts()) {
        SCOPED_TRACE(font.family().toStdString() + " " + std::to_string(font.pointSizeF()) + " pt");
        Grid grid(GridKind::Spread);
        grid.setFont(font);
        grid.SetMaxRows(2);
        grid.SetMaxCols(1);
        grid.SetTextMatrix(1, 1, QStringLiteral("2026-12-1305:59:15"));
        grid.SetTextMatrix(2, 1, QStringLiteral("数据库系统概论"));
        // The widest text in characters, plus one, must show both the date and the title whole in
        // every font.
        grid.SetColWidthChars(1, grid.MaxTextColWidth(1) + 1);
        EXPECT_GE(testsupport::ColumnPixels(grid, 1),
                  testsupport::PixelsToShowWhole(font, QStringLiteral("2026-12-1305:59:15")));
        EXPECT_GE(testsupport::ColumnPixels(grid, 1), testsupport::PixelsToShowWhole(font, QStringLiteral("数据库系统概论")));
    }
}

// Only widths in characters change with the font: widths and heights in
// twips are the screen's, 15 to the pixel, as the windows' other places and
// sizes are.
TEST(GridColumnWidths, widths_and_heights_in_twips_stay_fifteen_to_the_pixel_in_every_font)
{
    for (const QFont& font : gridFonts()) {
        for (const GridKind kind : {GridKind::Spread, GridKind::Flex}) {
            SCOPED_TRACE(font.family().toStdString() + " " + std::to_string(font.pointSizeF()) + " pt, " + kindName(kind));
            auto grid = makeGrid(kind, 2, 2);
            grid->setFont(font);
            // The twips are the screen's at 15 to the pixel: 1500 is table column 0 at 100 pixels,
            // 315 is 21 pixels, and row 1's 300 is 20 pixels.
            grid->SetColWidth(1, 1500);
            grid->SetColWidth(2, 315);
            grid->SetRowHeight(1, 300);
            EXPECT_EQ(grid->ColWidth(1), 1500);
            EXPECT_EQ(grid->columnWidth(0), 100);
            EXPECT_EQ(grid->columnWidth(1), 21);
            EXPECT_EQ(grid->RowHeight(1), 300);
            EXPECT_EQ(grid->rowHeight(0), 20);
            // Read and given back, a width stays what it was.
            grid->SetColWidth(2, grid->ColWidth(2));
            EXPECT_EQ(grid->ColWidth(2), 315);
        }
    }
}

TEST(Grid, scrolling_reports_the_new_top_row)
{
    auto grid = makeGrid(GridKind::Spread, 200, 2);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy moved(grid.get(), &Grid::TopLeftChange);
    // Scrolling to row 50 from code raises TopLeftChange, whose third argument is the new top row.
    grid->SetTopRow(50);
    EXPECT_EQ(grid->TopRow(), 50);
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(2).toInt(), 50);
}

// Whether the row lies whole in the grid's view.
bool rowInView(Grid& grid, int row)
{
    // Rows() minus rowCount() is the number of header rows held outside the table. Taking it off
    // gives the table row: with Rows() 201 and rowCount() 200, grid row 1 is table row 0.
    const int mr = row - (grid.Rows() - grid.rowCount());
    // columnAt(0) is the column at the viewport's left edge, or -1 when there is none, which is
    // clamped to 0.
    const QRect place = grid.visualRect(grid.model()->index(mr, std::max(0, grid.columnAt(0))));
    // A row counts as in view only when its rectangle is valid and lies wholly inside the
    // viewport.
    return place.isValid() && grid.viewport()->rect().contains(place);
}

// A row made current from code comes into view, also when it is made current
// by its number (its row header cell), as a list selects its first row after
// a search; and the arrow keys go on from that row.
TEST_P(GridKinds, a_row_made_current_from_code_comes_into_view_and_the_keys_go_on_from_it)
{
    struct Way {
        const char* name;
        std::function<void(Grid&, int)> makeCurrent;
    } const ways[] = {
        {"its number", [](Grid& grid, int row) { grid.SetActiveCell(row, 0); }},
        {"its number and the whole row selected",
         [](Grid& grid, int row) { grid.Select(row, 0, row, grid.Cols() - 1); }},
        {"a cell", [](Grid& grid, int row) { grid.SetActiveCell(row, 2); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto grid = makeGrid(GetParam(), 200, 3);
        grid->resize(300, 200);
        showActive(*grid);
        // Row 200 active and row 190 on top put row 1 well out of view before each way is tried.
        grid->SetActiveCell(200, 1);
        grid->SetTopRow(190);
        ASSERT_FALSE(rowInView(*grid, 1));
        // Each way is tried on a row far above the view, then one far below it, then one near the
        // top, so each call must scroll.
        for (const int row : {1, 150, 3}) {
            way.makeCurrent(*grid, row);
            EXPECT_EQ(grid->ActiveRow(), row);
            EXPECT_TRUE(rowInView(*grid, row)) << "row " << row << ", top row " << grid->TopRow();
        }
        // Down goes on from row 3, the last row made current, to row 4.
        QTest::keyClick(grid.get(), Qt::Key_Down);
        EXPECT_EQ(grid->ActiveRow(), 4);
    }
}

// The row numbers of a long list show whole in a row header a window made
// narrow for a short one: the spreadsheet's own numbers and a list's numbers
// written into its header column; a text that is no number keeps the width.
TEST_P(GridKinds, a_narrow_row_header_shows_five_digit_row_numbers_whole)
{
    // 12000 rows have five-digit numbers, wider than the header column set below.
    constexpr int kRows = 12000;
    auto grid = makeGrid(GetParam(), kRows, 2);
    // 300 twips is 20 pixels, narrow enough for a short list's numbers only.
    grid->SetColWidth(0, 300);
    if (GetParam() == GridKind::Flex) {
        // The flexible grid writes the row numbers into its header column under a fill, as a
        // list's numbers would be written there.
        const Grid::ListFill fill(grid.get());
        for (int row = 1; row <= kRows; ++row)
            grid->SetTextMatrix(row, 0, QString::number(row));
    }
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QCoreApplication::processEvents();
    const QString last = QString::number(kRows);
    EXPECT_TRUE(testsupport::RowHeaderShowsWhole(*grid, last)) << grid->verticalHeader()->width();
    // Brought to the last rows, the numbers are those measured.
    grid->SetTopRow(kRows - 5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::RowHeaderShowsWhole(*grid, last)) << grid->verticalHeader()->width();

    if (GetParam() == GridKind::Flex) {
        auto marks = makeGrid(GridKind::Flex, 3, 2);
        marks->SetColWidth(0, 300);
        marks->SetTextMatrix(1, 0, QStringLiteral("展开全部条目"));
        marks->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(marks.get()));
        QCoreApplication::processEvents();
        // A header text that is no number leaves the header at its 20 pixels, the 300 twips it was
        // given.
        EXPECT_EQ(marks->verticalHeader()->width(), 20);
    }
}

// ---- Merging --------------------------------------------------------------------

TEST(Grid, equal_neighbours_merge_down_flagged_columns_and_across_flagged_rows)
{
    auto grid = makeGrid(GridKind::Flex, 5, 4);
    const QStringList first = {"文学", "文学", "历史", "历史", "历史"};
    const QStringList second = {"甲", "甲", "甲", "乙", "乙"};
    // Column 1 reads 文学 twice then 历史 three times; column 2 reads 甲 three times then 乙 twice.
    for (int r = 0; r < 5; ++r) {
        grid->SetTextMatrix(r + 1, 1, first.at(r));
        grid->SetTextMatrix(r + 1, 2, second.at(r));
    }
    grid->SetMergeCol(1, true);
    grid->SetMergeCol(2, true);
    grid->SetMergeCells(ui::flexMergeFree);
    // Free merging joins equal neighbours down each flagged column: rows 1 to 2 and 3 to 5 of
    // column 1, and rows 1 to 3 of column 2.
    EXPECT_EQ(grid->MergedRange(2, 1), (ui::GridRange{1, 1, 2, 1}));
    EXPECT_EQ(grid->MergedRange(4, 1), (ui::GridRange{3, 1, 5, 1}));
    EXPECT_EQ(grid->MergedRange(3, 2), (ui::GridRange{1, 2, 3, 2}));
    // Restricted: a cell joins the one below only where the column to its
    // left joins too.
    grid->SetMergeCells(ui::flexMergeRestrictColumns);
    // Row 3's 甲 matches row 2's, but column 1 changes from 文学 to 历史 between those rows, so the
    // cell stands alone. Rows 1 and 2 still join, because column 1 joins there too.
    EXPECT_EQ(grid->MergedRange(3, 2), (ui::GridRange{3, 2, 3, 2}));
    EXPECT_EQ(grid->MergedRange(1, 2), (ui::GridRange{1, 2, 2, 2}));

    // A group row: one label across four cells.
    grid->AddItem(QStringLiteral("\t2024-05\t2024-05\t2024-05\t2024-05"));
    grid->SetMergeRow(6, true);
    EXPECT_EQ(grid->MergedRange(6, 3), (ui::GridRange{6, 1, 6, 4}));
    // Switching redraw off and on lays the merges onto the table as spans.
    grid->SetRedraw(false);
    grid->SetRedraw(true);
    // Table row 5, column 0 is grid cell (6, 1), spanning the four columns. Table (4, 3) is grid
    // (5, 4), which joins nothing.
    EXPECT_EQ(grid->columnSpan(5, 0), 4);
    EXPECT_EQ(grid->rowSpan(4, 3), 1);

    grid->SetMergeCells(ui::flexMergeNever);
    // With merging off, every cell is its own range again.
    EXPECT_EQ(grid->MergedRange(6, 3), (ui::GridRange{6, 3, 6, 3}));
}

// ---- Sorting ------------------------------------------------------------------

struct SortCase {
    // Case name, returned by sortCaseName as the instantiated test's suffix.
    const char* name;
    // The sort order handed to SortRows, one of the flexSort constants.
    int order;
    // Texts written down column 1 in order, from row 1.
    QStringList cells;
    // Column 1 as it must read after the sort.
    QStringList sorted;
};

// The fixture has no body: it only carries the SortCase parameter read through GetParam().
class Sorting : public ::testing::TestWithParam<SortCase> {};

std::string sortCaseName(const ::testing::TestParamInfo<SortCase>& test)
{
    // Returns the case's own name for the instantiated test.
    return test.param.name;
}

TEST_P(Sorting, rows_sort_stably_with_their_row_data_and_hidden_flags)
{
    const SortCase& c = GetParam();
    for (GridKind kind : {GridKind::Spread, GridKind::Flex}) {
        SCOPED_TRACE(kindName(kind));
        // One data row for each text in the case, and two data columns.
        auto grid = makeGrid(kind, static_cast<int>(c.cells.size()), 2);
        for (int r = 0; r < c.cells.size(); ++r) {
            grid->SetTextMatrix(r + 1, 1, c.cells.at(r));
            // Column 2 and the row data both hold the row's first index, so a row that sorted
            // whole still pairs them.
            grid->SetTextMatrix(r + 1, 2, QString::number(r));
            grid->SetRowData(r + 1, r);
        }
        // Row 1, first index 0, is hidden. After the sort the hidden flag must sit on the row
        // whose column 2 reads "0".
        grid->SetRowHidden(1, true);
        grid->SortRows(1, c.order);
        QStringList result;
        for (int r = 1; r <= c.cells.size(); ++r) {
            result << grid->TextMatrix(r, 1);
            EXPECT_EQ(grid->RowData(r).toInt(), grid->TextMatrix(r, 2).toInt());
            EXPECT_EQ(grid->RowHidden(r), grid->TextMatrix(r, 2) == QStringLiteral("0"));
        }
        EXPECT_EQ(result, c.sorted);
    }
}

// The generic sort orders numbers by value and other texts by character code, so B comes before a.
// Equal keys keep their order. The string sort puts 10 before 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sorting,
    ::testing::Values(SortCase{"NumbersByValue", ui::flexSortGenericAscending, {"10", "9", "100", "9.5"},
                               {"9", "9.5", "10", "100"}},
                      SortCase{"TextByCharacters", ui::flexSortGenericAscending, {"b", "B", "a", "ab"},
                               {"B", "a", "ab", "b"}},
                      SortCase{"Descending", ui::flexSortGenericDescending, {"2", "10", "1"}, {"10", "2", "1"}},
                      SortCase{"StableForEqualKeys", ui::flexSortGenericAscending, {"x", "a", "x", "a"},
                               {"a", "a", "x", "x"}},
                      SortCase{"NumbersAsText", ui::flexSortStringAscending, {"10", "9", "100"}, {"10", "100", "9"}}),
    sortCaseName);

TEST(Grid, sorting_by_column_settings_takes_the_leftmost_sorted_column_first)
{
    auto grid = makeGrid(GridKind::Flex, 4, 3);
    const QStringList a = {"2", "1", "2", "1"};
    const QStringList b = {"x", "y", "z", "w"};
    for (int r = 0; r < 4; ++r) {
        grid->SetTextMatrix(r + 1, 1, a.at(r));
        grid->SetTextMatrix(r + 1, 3, b.at(r));
    }
    // Column 1 sorts descending and column 3 ascending; the leftmost sorted column decides first
    // and column 3 breaks ties. This gives 2x, 2z, then 1w, 1y.
    grid->SetColSort(1, ui::flexSortGenericDescending);
    grid->SetColSort(3, ui::flexSortGenericAscending);
    grid->SortByColSettings(1, 3);
    QStringList result;
    for (int r = 1; r <= 4; ++r)
        result << grid->TextMatrix(r, 1) + grid->TextMatrix(r, 3);
    EXPECT_EQ(result, (QStringList{"2x", "2z", "1w", "1y"}));
}

TEST(Grid, header_click_sorts_ascending_then_descending_unless_before_sort_refuses)
{
    auto grid = makeGrid(GridKind::Flex, 3, 2);
    for (int r = 1; r <= 3; ++r)
        grid->SetTextMatrix(r, 1, QString::number(4 - r));
    // The explorer bar's sort setting lets a click on a column title sort by that column.
    grid->SetExplorerBar(ui::flexExSortShow);
    bool refuse = false;
    std::vector<int> orders;
    // Records the order each sort asks for and cancels it when refuse is set.
    QObject::connect(grid.get(), &Grid::BeforeSort, [&](int, int order, bool* cancel) {
        orders.push_back(order);
        *cancel = refuse;
    });
    QSignalSpy clicks(grid.get(), &Grid::Click);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QHeaderView* header = grid->horizontalHeader();
    // A point 10 pixels into section 0, the title of grid column 1, halfway down the header.
    const QPoint title(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    // The first click sorts ascending, so 1 comes to the top, and the second sorts descending,
    // which brings 3 there.
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("3"));
    refuse = true;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    // The third click asks for ascending again, but the refused sort leaves 3 on top.
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("3"));
    EXPECT_EQ(orders, (std::vector<int>{ui::flexSortGenericAscending, ui::flexSortGenericDescending,
                                        ui::flexSortGenericAscending}));
    // Each of the three clicks raises Click, and the first has row 0, column 1.
    ASSERT_EQ(clicks.count(), 3);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 1);
}

// ---- A handler that destroys the grid -------------------------------------------

// A window closed while a handler of its grid lets events run may be gone,
// grid and all, when the handler returns. The grid then touches nothing of
// itself on the way out of the event: the window is made in a freed-memory
// trap, so that a use of the grid or of anything of its window after the
// delete stops the test at once.
struct DestroyingCase {
    const char* name;
    // The kind of grid the case drives.
    GridKind kind;
    // Connects the handler (which destroys the grid's window) to the grid's
    // signal.
    std::function<void(Grid&, const std::function<void()>&)> hook;
    // The worker's one event.
    std::function<void(Grid&)> drive;
};

void PrintTo(const DestroyingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture has no body: it only carries the DestroyingCase parameter read through GetParam().
class GridDestroyedByHandler : public ::testing::TestWithParam<DestroyingCase> {};

// The editor a typed character opens, a key pressed in it: one event each,
// so that nothing is sent to an editor gone with its grid.
void pressInEditor(Grid& grid, Qt::Key key)
{
    // Only a press is sent to the editor, with no release, so nothing goes to an editor deleted
    // along with its grid.
    type(&grid, QStringLiteral("书"));
    ASSERT_TRUE(grid.Editing());
    QWidget* editor = editorOf(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyPress(editor, key);
}

QPoint headerTitle(Grid& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    // Section 1 is grid column 2's title, halfway down the header.
    return {header->sectionViewportPosition(1) + 10, header->height() / 2};
}

TEST_P(GridDestroyedByHandler, the_event_ends_without_the_grid)
{
    const DestroyingCase& c = GetParam();
    // The trap is made before the window. A use of freed memory after the delete stops the test,
    // so a run that ends normally shows no such use.
    const testsupport::FreedMemoryTrap trap;
    ASSERT_TRUE(trap.armed());
    auto* window = new QWidget;
    // The grid is a child of the window, so the handler's delete of the window deletes the grid as
    // well.
    auto* grid = new Grid(c.kind, window);
    if (c.kind == GridKind::Spread) {
        grid->SetMaxRows(3);
        grid->SetMaxCols(2);
    } else {
        grid->SetRows(4);
        grid->SetCols(3);
        grid->SetEditable(ui::flexEDKbdMouse);
    }
    grid->resize(400, 300);
    window->resize(400, 300);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    grid->setFocus();
    grid->SetActiveCell(1, 1);
    // The guarded pointer turns null when the grid is destroyed, which shows the grid went with
    // its window.
    const QPointer<Grid> alive(grid);
    int destroyed = 0;
    // The handler counts its runs and deletes the window; the case must run it exactly once.
    c.hook(*grid, [&] {
        ++destroyed;
        delete window;
    });
    c.drive(*grid);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(alive.isNull());
    // If the handler never ran, the window would still be alive, so it is deleted here.
    if (alive)
        delete window;
}

// Each case pairs a grid signal with the single event that raises it: Enter and Down in an editor,
// a key down, press and up on the grid, presses, a click and a double click on a cell, and a click
// on a column title.
const DestroyingCase kDestroyingCases[] = {
    {"enter_in_a_flexible_grids_editor", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::KeyPressEdit, [destroy](int, int, int* keyAscii) {
             // 13 is the carriage return code that Return gives in KeyPressEdit.
             if (*keyAscii == 13)
                 destroy();
         });
     },
     [](Grid& grid) { pressInEditor(grid, Qt::Key_Return); }},
    {"a_key_down_in_a_flexible_grids_editor", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::KeyDownEdit, [destroy](int, int, int* keyCode, int) {
             // The handler reacts only to the key code the Down press in the editor yields.
             if (*keyCode == 40)
                 destroy();
         });
     },
     [](Grid& grid) { pressInEditor(grid, Qt::Key_Down); }},
    {"enter_ending_a_spreadsheets_edit", GridKind::Spread,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::AfterEdit, [destroy] { destroy(); });
     },
     [](Grid& grid) { pressInEditor(grid, Qt::Key_Return); }},
    {"a_key_up_in_a_spreadsheets_editor", GridKind::Spread,
     [](Grid& grid, const std::function<void()>& destroy) {
         // Not the release of the character that opens the editor.
         QObject::connect(&grid, &Grid::KeyUp, [destroy](int* keyCode, int) {
             // The handler reacts only to the code of the A release that the drive sends.
             if (*keyCode == 65)
                 destroy();
         });
     },
     [](Grid& grid) {
         type(&grid, QStringLiteral("书"));
         ASSERT_TRUE(grid.Editing());
         // The release goes to the open editor, after the typing has opened it.
         QTest::keyRelease(editorOf(grid), Qt::Key_A);
     }},
    {"a_key_down_on_the_grid", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::KeyDown, [destroy] { destroy(); });
     },
     [](Grid& grid) { QTest::keyPress(&grid, Qt::Key_Down); }},
    {"a_key_typed_on_the_grid", GridKind::Spread,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::KeyPress, [destroy] { destroy(); });
     },
     [](Grid& grid) { QTest::keyPress(&grid, Qt::Key_A); }},
    {"a_key_up_on_the_grid", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::KeyUp, [destroy] { destroy(); });
     },
     [](Grid& grid) { QTest::keyRelease(&grid, Qt::Key_Down); }},
    {"a_press_on_a_cell", GridKind::Spread,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::MouseDown, [destroy] { destroy(); });
     },
     [](Grid& grid) { QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, 2, 2)); }},
    {"a_click_on_a_cell", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::Click, [destroy] { destroy(); });
     },
     [](Grid& grid) {
         // A press and then a release, sent one at a time, since Click comes only when both have
         // arrived.
         QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, 2, 2));
         QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, 2, 2));
     }},
    {"a_double_click_on_a_cell", GridKind::Spread,
     [](Grid& grid, const std::function<void()>& destroy) {
         // The handler deletes the window on the first press, so the rest of the double click must
         // not touch the grid.
         QObject::connect(&grid, &Grid::MouseDown, [destroy] { destroy(); });
     },
     [](Grid& grid) { QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, 2, 2)); }},
    {"a_click_on_a_column_title", GridKind::Flex,
     [](Grid& grid, const std::function<void()>& destroy) {
         QObject::connect(&grid, &Grid::Click, [destroy] { destroy(); });
     },
     [](Grid& grid) {
         // The press and release go to the header's viewport, at grid column 2's title.
         QHeaderView* header = grid.horizontalHeader();
         QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerTitle(grid));
         QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerTitle(grid));
     }},
};

INSTANTIATE_TEST_SUITE_P(EachEvent, GridDestroyedByHandler, ::testing::ValuesIn(kDestroyingCases),
                         [](const ::testing::TestParamInfo<DestroyingCase>& test) { return std::string(test.param.name); });

// ---- Fills ----------------------------------------------------------------------

TEST_P(GridKinds, a_suspended_fill_of_ten_thousand_rows_raises_one_change_and_no_cell_signals)
{
    // The grid starts with no data rows and has three data columns.
    auto grid = makeGrid(GetParam(), 0, 3);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy modelData(grid->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy cellChanged(grid.get(), &QTableWidget::cellChanged);
    QSignalSpy changes(grid.get(), &Grid::Change);
    QSignalSpy edits(grid.get(), &Grid::AfterEdit);
    QSignalSpy contents(grid.get(), &Grid::ContentsChanged);

    // With redraw off, the 30000 texts and the row colour raise no model, cell, Change or
    // AfterEdit signal. Turning redraw back on raises a single ContentsChanged.
    grid->SetRedraw(false);
    if (GetParam() == GridKind::Spread)
        grid->SetMaxRows(10000);
    else
        grid->SetRows(10001);
    for (int r = 1; r <= 10000; ++r)
        for (int c = 1; c <= 3; ++c)
            grid->SetTextMatrix(r, c, QStringLiteral("第%1行").arg(r));
    grid->SetRowBackColor(5000, ui::vbRed);
    grid->SetRedraw(true);

    EXPECT_EQ(modelData.count(), 0);
    EXPECT_EQ(cellChanged.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(contents.count(), 1);
    EXPECT_EQ(grid->TextMatrix(10000, 3), QStringLiteral("第10000行"));
    // 10000 data rows and the header give Rows() 10001 for both kinds.
    EXPECT_EQ(grid->Rows(), 10001);
}

// ---- Editing ----------------------------------------------------------------------

TEST_P(GridKinds, typing_chinese_edits_the_cell_and_enter_keeps_it_with_change_events)
{
    auto grid = makeGrid(GetParam(), 2, 2);
    showActive(*grid);
    grid->SetActiveCell(2, 2);
    QSignalSpy typed(grid.get(), &Grid::ChangeEdit);
    QSignalSpy after(grid.get(), &Grid::AfterEdit);
    QSignalSpy changed(grid.get(), &Grid::Change);
    // What a handler of Enter reads: a spreadsheet's cell, already holding
    // the typed text; a flexible grid's editor, still open.
    QString readAtEnter;
    // At Enter, the spreadsheet's cell already holds the typed text and its edit is over. The
    // flexible grid's editor is still open, so its text is read through KeyPressEdit instead.
    QObject::connect(grid.get(), &Grid::KeyPress, [&](int* keyAscii) {
        if (*keyAscii == 13)
            readAtEnter = grid->Editing() ? QStringLiteral("editing") : grid->TextMatrix(2, 2);
    });
    QObject::connect(grid.get(), &Grid::KeyPressEdit, [&](int, int, int* keyAscii) {
        if (*keyAscii == 13)
            readAtEnter = grid->EditText();
    });

    // A character typed on the grid opens the editor, holding that character.
    type(grid.get(), QStringLiteral("中"));
    ASSERT_TRUE(grid->Editing());
    QWidget* editor = editorOf(*grid);
    ASSERT_NE(editor, nullptr);
    // The editor now holds 中文书, and ChangeEdit has come once for each of the three characters, the
    // one that opened it included.
    type(editor, QStringLiteral("文书"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("中文书"));
    EXPECT_EQ(typed.count(), 3);
    // Return ends the edit, keeps the text, and raises AfterEdit and Change once, with row 2 and
    // column 2.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(readAtEnter, QStringLiteral("中文书"));
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("中文书"));
    EXPECT_EQ(after.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 2);

    // Escape drops what was typed.
    type(grid.get(), QStringLiteral("新"));
    // Escape ends the edit on 新 without keeping it, so neither the text nor the Change count
    // moves.
    QTest::keyClick(editorOf(*grid), Qt::Key_Escape);
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("中文书"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_P(GridKinds, enter_outside_an_edit_presses_the_dialogs_default_button_and_inside_one_ends_the_edit)
{
    // Each case is run for both kinds through GetParam, in a dialog of its own.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool editing;          // a cell is being edited when Enter comes
        bool handlerKeepsIt;   // a KeyDown handler sets the code to 0
        int pressesExpected;
    } const cases[] = {
        {"Return on the list", Qt::Key_Return, Qt::NoModifier, false, false, 1},
        {"keypad Enter on the list", Qt::Key_Enter, Qt::KeypadModifier, false, false, 1},
        {"Return ending an edit", Qt::Key_Return, Qt::NoModifier, true, false, 0},
        {"Return a handler keeps", Qt::Key_Return, Qt::NoModifier, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a QDialog, a default button takes Return and keypad Enter that no child keeps for
        // itself.
        QDialog dialog;
        auto* grid = new Grid(GetParam(), &dialog);
        if (GetParam() == GridKind::Spread) {
            grid->SetMaxRows(2);
            grid->SetMaxCols(2);
        } else {
            grid->SetRows(3);
            grid->SetCols(3);
            grid->SetEditable(ui::flexEDKbdMouse);
        }
        grid->setGeometry(0, 0, 300, 200);
        auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
        ok->setGeometry(0, 210, 80, 24);
        ok->setDefault(true);
        int presses = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { ++presses; });
        // When handlerKeepsIt is set, the handler clears Enter's code, so the grid keeps the key
        // and the dialog's default button does not get it.
        QObject::connect(grid, &Grid::KeyDown, [&](int* keyCode, int) {
            if (c.handlerKeepsIt && *keyCode == 13)
                *keyCode = 0;
        });
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        grid->setFocus();
        grid->SetActiveCell(1, 1);
        QWidget* target = grid;
        if (c.editing) {
            type(grid, QStringLiteral("书"));
            ASSERT_TRUE(grid->Editing());
            target = editorOf(*grid);
            ASSERT_NE(target, nullptr);
        }
        // Sent to the grid, or to the open editor when editing, so the key starts where the
        // worker's would.
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_EQ(presses, c.pressesExpected);
        EXPECT_FALSE(grid->Editing());
        if (c.editing) {
            // Enter that ends an edit keeps the typed 书 in the cell.
            EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("书")) << "Enter keeps the edit";
        }
    }
}

TEST(Grid, spreadsheet_multi_select_click_flips_the_row_and_counts_selected_rows)
{
    auto grid = makeGrid(GridKind::Spread, 4, 2);
    // In multi-select mode a click flips its row's selection, and nothing is edited.
    grid->SetOperationMode(ui::SpreadOperationMode::MultiSelect);
    // Rows 1, 2 and 4 are selected and row 3 is not, which gives a count of 3.
    for (int row = 1; row <= 4; ++row)
        grid->SetRowSelected(row, row != 3);
    EXPECT_EQ(grid->SelectedRowCount(), 3);
    showActive(*grid);
    QSignalSpy clicks(grid.get(), &Grid::Click);
    // The click turns row 2 off and the next turns row 3 on, so rows 1, 3 and 4 are selected and
    // the count stays 3.
    click(*grid, 2, 1);
    EXPECT_FALSE(grid->RowSelected(2));
    click(*grid, 3, 2);
    EXPECT_TRUE(grid->RowSelected(3));
    EXPECT_EQ(grid->SelectedRowCount(), 3);
    ASSERT_EQ(clicks.count(), 2);
    // The second Click reports row 3 as its first argument.
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 3);
    // Nothing is edited in this mode.
    QTest::keyClick(grid.get(), Qt::Key_A);
    // In this mode the typed A does not open an editor.
    EXPECT_FALSE(grid->Editing());
}

TEST(Grid, before_edit_may_refuse_and_key_press_may_swallow_or_change_a_key)
{
    auto grid = makeGrid(GridKind::Flex, 2, 2);
    showActive(*grid);
    grid->SetActiveCell(1, 1);
    bool refuse = true;
    // BeforeEdit cancels while refuse is set, so the first A opens no edit.
    QObject::connect(grid.get(), &Grid::BeforeEdit, [&](int, int, bool* cancel) { *cancel = refuse; });
    // KeyPress swallows x by setting its code to 0 and turns a lowercase letter into its capital
    // by taking off 32: a, 97, becomes A, 65.
    QObject::connect(grid.get(), &Grid::KeyPress, [](int* keyAscii) {
        if (*keyAscii == 'x')
            *keyAscii = 0;
        else if (*keyAscii >= 'a' && *keyAscii <= 'z')
            *keyAscii -= 32;
    });
    QTest::keyClick(grid.get(), Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(grid->Editing());
    refuse = false;
    // The swallowed x starts no edit even though editing is now allowed.
    QTest::keyClick(grid.get(), Qt::Key_X, Qt::NoModifier);
    EXPECT_FALSE(grid->Editing());
    QTest::keyClick(grid.get(), Qt::Key_A, Qt::NoModifier);
    ASSERT_TRUE(grid->Editing());
    // The A typed after that opens the edit with the capital the handler made of it.
    EXPECT_EQ(grid->EditText(), QStringLiteral("A"));
}

TEST(Grid, header_cell_is_edited_in_place_by_edit_cell)
{
    auto grid = makeGrid(GridKind::Flex, 2, 2);
    grid->SetTextMatrix(0, 2, QStringLiteral("题名"));
    showActive(*grid);
    QSignalSpy changed(grid.get(), &Grid::Change);
    // Select makes header cell (0, 2) the current cell, so EditCell edits the title in place.
    grid->Select(0, 2);
    grid->EditCell();
    ASSERT_TRUE(grid->Editing());
    grid->SetEditText(QStringLiteral("正题名"));
    QTest::keyClick(editorOf(*grid), Qt::Key_Return);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("正题名"));
    // The changed title is kept, and Change comes once, as for a data cell.
    EXPECT_EQ(changed.count(), 1);
}

// A search box's grid: one editable cell, its fixed row and column hidden,
// the cell stretched across the control.
void makeOneCellBox(Grid& grid)
{
    // 22 pixels high holds one row; hiding row 0 and column 0 leaves only cell (1, 1), and
    // extending the last column stretches it across the control.
    grid.resize(300, 22);
    grid.SetEditable(ui::flexEDKbdMouse);
    grid.SetCols(2);
    grid.SetRows(2);
    grid.SetColHidden(0, true);
    grid.SetRowHidden(0, true);
    grid.SetExtendLastCol(true);
}

// The search boxes: a flexible grid shown as one editable cell that fills the
// control, limited to 60 bytes of the code page.
TEST(Grid, one_cell_input_line_accepts_sixty_code_page_bytes_and_copies_text_as_typed)
{
    Grid grid(GridKind::Flex);
    makeOneCellBox(grid);
    grid.SetAutoResize(false);
    // Row 1 is as tall as the control, so the one cell fills it in height as well as width.
    grid.SetRowHeight(1, grid.Height());
    grid.SetColAlignment(1, ui::flexAlignLeftTop);
    grid.SetHighLight(ui::flexHighlightNever);
    grid.SetFocusRect(ui::flexFocusNone);
    grid.SetScrollBars(ui::flexScrollBarNone);
    // The editor accepts at most 60 bytes of the code page, counted as in text::CodePageLength.
    grid.SetEditMaxBytes(60);
    // The window copies every change of the edited text into the cell.
    QObject::connect(&grid, &Grid::ChangeEdit, [&](int row, int col) { grid.SetTextMatrix(row, col, grid.EditText()); });
    showActive(grid);
    EXPECT_FALSE(grid.horizontalHeader()->isVisible());
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    // With grid column 0 hidden, table column 0 is grid column 1, stretched to the viewport's
    // whole width.
    EXPECT_EQ(grid.columnWidth(0), grid.viewport()->width());

    grid.SetActiveCell(1, 1);
    grid.EditCell();
    QWidget* editor = editorOf(grid);
    ASSERT_NE(editor, nullptr);
    // The 35 characters would take 70 bytes, so the editor stops after 30 characters (6 repeats),
    // which is 60 bytes.
    type(editor, QStringLiteral("红楼梦研究").repeated(7));  // 35 characters, 70 bytes
    EXPECT_EQ(grid.EditText(), QStringLiteral("红楼梦研究").repeated(6));
    EXPECT_EQ(text::CodePageLength(grid.TextMatrix(1, 1)), 60);
    // With 60 bytes already in the editor, the a would go over the limit, so it is refused and the
    // text stays at 30 characters.
    type(editor, QStringLiteral("a"));
    EXPECT_EQ(grid.EditText().size(), 30);
}

// A box that takes typing looks like one: its editor shows the cell's
// colours, not the grey of the area beyond the cells it sits on.
TEST(Grid, an_editor_shows_the_colours_of_its_cell)
{
    struct Case {
        const char* name;
        qint32 back;
        qint32 fore;
    } cases[] = {{"the default cell", ui::vbWindowBackground, ui::vbWindowText}, {"a coloured cell", 0xC0FFFF, 0x800000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(GridKind::Flex);
        makeOneCellBox(grid);
        grid.SetRowHeight(1, grid.Height());
        grid.SetBackColor(c.back);
        grid.SetForeColor(c.fore);
        showActive(grid);
        grid.SetActiveCell(1, 1);
        grid.EditCell();
        QWidget* editor = editorOf(grid);
        ASSERT_NE(editor, nullptr);
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr);
        // The editor must be enabled, or its palette's Active colours would not be the ones drawn.
        EXPECT_TRUE(line->isEnabled());
        EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::Base), ui::ColorFromBgr(c.back));
        EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::Text), ui::ColorFromBgr(c.fore));
        // The editor's base must differ from the colour of the area beyond the cells.
        EXPECT_NE(line->palette().color(QPalette::Active, QPalette::Base), ui::ColorFromBgr(grid.BackColorBkg()));
    }
}

// ---- Files ------------------------------------------------------------------------

TEST_P(GridKinds, saved_grid_loads_back_with_its_texts_values_and_layout)
{
    QTemporaryDir folder;
    auto grid = makeGrid(GetParam(), 3, 3);
    grid->SetTextMatrix(0, 1, QStringLiteral("列内容"));
    grid->SetTextMatrix(2, 2, QStringLiteral("值"));
    // Cell data goes on a data cell and on a header cell, and row data on the header row and on a
    // data row, so the file must carry both.
    grid->SetCellData(1, 1, QStringLiteral("NewField"));
    grid->SetCellData(1, 0, 900);
    grid->SetRowData(0, 1);
    grid->SetRowData(2, 5);
    grid->SetColData(3, QStringLiteral("Hide"));
    grid->SetColHidden(3, true);
    grid->SetColWidth(2, 1545);
    grid->SetCellForeColor(2, 2, ui::vbRed);
    // A check box set and checked on (3, 1) must come back checked.
    grid->SetCellTypeCheckBox(3, 1);
    grid->SetCellChecked(3, 1, true);
    const QString path = folder.filePath(QStringLiteral("订单"));
    grid->SaveGrid(path, ui::flexFileAll);

    auto copy = makeGrid(GetParam(), 1, 1);
    copy->LoadGrid(path, ui::flexFileAll);
    // Three data rows and columns plus the headers come back as 4 by 4, even though the grid
    // loaded into started at 1 by 1.
    EXPECT_EQ(copy->Rows(), 4);
    EXPECT_EQ(copy->Cols(), 4);
    EXPECT_EQ(copy->TextMatrix(0, 1), QStringLiteral("列内容"));
    EXPECT_EQ(copy->TextMatrix(2, 2), QStringLiteral("值"));
    EXPECT_EQ(copy->CellData(1, 1).toString(), QStringLiteral("NewField"));
    EXPECT_EQ(copy->CellData(1, 0).toInt(), 900);
    EXPECT_EQ(copy->RowData(0).toInt(), 1);
    EXPECT_EQ(copy->RowData(2).toInt(), 5);
    EXPECT_EQ(copy->ColData(3).toString(), QStringLiteral("Hide"));
    EXPECT_TRUE(copy->ColHidden(3));
    EXPECT_EQ(copy->ColWidth(2), 1545);
    EXPECT_EQ(copy->CellForeColor(2, 2), ui::vbRed);
    EXPECT_TRUE(copy->CellChecked(3, 1));

    // Format only: the layout comes back, the rows stay as they are.
    auto formatted = makeGrid(GetParam(), 2, 1);
    formatted->SetTextMatrix(1, 1, QStringLiteral("保留"));
    // Loading the format only takes the column count and widths from the file. The two data rows
    // and their texts stay, so Rows() is 3.
    formatted->LoadGrid(path, ui::flexFileFormat);
    EXPECT_EQ(formatted->Cols(), 4);
    EXPECT_EQ(formatted->Rows(), 3);
    EXPECT_EQ(formatted->ColWidth(2), 1545);
    EXPECT_EQ(formatted->TextMatrix(1, 1), QStringLiteral("保留"));
}

TEST(Grid, loading_a_missing_or_foreign_file_raises)
{
    QTemporaryDir folder;
    Grid grid(GridKind::Flex);
    try {
        // A path that does not exist throws FileNotFound.
        grid.LoadGrid(folder.filePath(QStringLiteral("none")));
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), vbErr::FileNotFound);
    }
    QFile foreign(folder.filePath(QStringLiteral("foreign")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("[1,2,3]");
    foreign.close();
    try {
        // A file that exists but holds something other than a saved grid throws TypeMismatch.
        grid.LoadGrid(foreign.fileName());
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), vbErr::TypeMismatch);
    }
}

TEST(Grid, export_to_xml_writes_one_element_per_row_named_by_the_headers)
{
    QTemporaryDir folder;
    auto grid = makeGrid(GridKind::Spread, 2, 2);
    grid->SetTextMatrix(0, 1, QStringLiteral("索书号"));
    grid->SetTextMatrix(0, 2, QStringLiteral("到书 日期"));
    grid->SetTextMatrix(1, 1, QStringLiteral("I242/1"));
    grid->SetTextMatrix(1, 2, QStringLiteral("2024-05-01"));
    grid->SetTextMatrix(2, 1, QStringLiteral("<&>"));
    const QString path = folder.filePath(QStringLiteral("export.xml"));
    // aa names the root element and bb each row's element.
    grid->ExportToXML(path, QStringLiteral("aa"), QStringLiteral("bb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("<aa>")));
    EXPECT_EQ(xml.count(QStringLiteral("<bb>")), 2);
    // Each column's title becomes its cells' element name: the blank in 到书 日期 becomes an
    // underscore, and the text <&> is written with entities.
    EXPECT_TRUE(xml.contains(QStringLiteral("<索书号>I242/1</索书号>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<到书_日期>2024-05-01</到书_日期>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("&lt;&amp;&gt;")));
}

// Titles Qt counts as letters or numbers but no XML name may hold, titles
// that come out as the same name, and cells with what XML cannot hold as it
// is: the file still reads in expat and libxml2, every column under a name of
// its own, every cell as it was (what XML cannot hold at all as U+FFFD).
TEST(Grid, export_to_xml_reads_back_in_strict_readers_whatever_the_titles_and_cells_hold)
{
    // The replacement character, a lone high surrogate, and the surrogate pair for U+20000, used
    // both in titles and in cells.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const QString lone(QChar(0xD800));
    const QString pair = QString::fromUcs4(U"\U00020000", 1);
    struct Column {
        // The header text written into row 0 for this column.
        QString title;
        bool nameable;  // every character of the title may stand in a name, or is a blank or ":"
        // The element name the export must give this column.
        QString name;
        // The text written into row 1 for this column.
        QString cell;
        // What a strict reader must get back for that text: the same text where XML can hold it,
        // and U+FFFD where it cannot.
        QString readBack;
    };
    // Clashing names get a numbered suffix past the names already taken. The second 题名 becomes
    // 题名_2, and a_b becomes a_b_3, because a_b goes to a b and a_b_2 to a later column's own
    // title. The empty 18th title becomes Col18.
    const std::vector<Column> columns = {
        {QStringLiteral("题名"), true, QStringLiteral("题名"), QStringLiteral("a\rb"), QStringLiteral("a\rb")},
        {QStringLiteral("索书号"), true, QStringLiteral("索书号"), QStringLiteral("a\r\nb\r"), QStringLiteral("a\r\nb\r")},
        {QStringLiteral("单价²"), false, QStringLiteral("单价_"), QStringLiteral("x") + QChar(0x01) + QStringLiteral("y"),
         QStringLiteral("x") + fffd + QStringLiteral("y")},
        {QStringLiteral("单价½"), false, QStringLiteral("单价__2"), QString(QChar(0x1B)), fffd},
        {QStringLiteral("µ"), false, QStringLiteral("_"), QString(QChar(0xFFFE)) + QChar(0xFFFF), fffd + fffd},
        {QStringLiteral("ª"), false, QStringLiteral("__2"), lone + QStringLiteral("z") + QChar(0xDC00),
         fffd + QStringLiteral("z") + fffd},
        {QStringLiteral("①"), false, QStringLiteral("__3"), QStringLiteral("<&>]]>"), QStringLiteral("<&>]]>")},
        {QStringLiteral("Ⅻ"), false, QStringLiteral("__4"), QStringLiteral("\t\n\r\r"), QStringLiteral("\t\n\r\r")},
        {QStringLiteral("题名"), true, QStringLiteral("题名_2"), pair + QChar(0x85), pair + QChar(0x85)},
        {QStringLiteral("a b"), true, QStringLiteral("a_b"), QStringLiteral("\"'"), QStringLiteral("\"'")},
        {QStringLiteral("a_b"), true, QStringLiteral("a_b_3"), QString(), QString()},
        {QStringLiteral("a_b_2"), true, QStringLiteral("a_b_2"), QStringLiteral(" "), QStringLiteral(" ")},
        {QStringLiteral("1号"), true, QStringLiteral("_1号"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("-x"), true, QStringLiteral("_-x"), QStringLiteral("2"), QStringLiteral("2")},
        {QStringLiteral("xml:lang"), true, QStringLiteral("xml_lang"), QStringLiteral("3"), QStringLiteral("3")},
        {QStringLiteral("a") + pair, false, QStringLiteral("a_"), QStringLiteral("4"), QStringLiteral("4")},
        {QStringLiteral("t") + QChar(0x01) + lone, false, QStringLiteral("t__"), QStringLiteral("5"), QStringLiteral("5")},
        {QString(), true, QStringLiteral("Col18"), QStringLiteral("6"), QStringLiteral("6")},
    };
    // Eighteen columns, one for each entry above.
    const int cols = static_cast<int>(columns.size());
    // Whether a pass takes none, some or all of the columns' titles or cells.
    enum class Take { None, Some, All };
    struct Pass {
        const char* label;
        // Some takes the titles marked nameable.
        Take titles;  // Some: the nameable ones
        // Some takes the cells that read back unchanged.
        Take cells;   // Some: those XML holds as they are (CR and all)
    };
    // Each pass mixes hard titles or hard cells with plain ones, so a failure points at titles or
    // at cells alone.
    const Pass passes[] = {
        {"titles that give the same name", Take::Some, Take::None},
        {"titles no name may hold", Take::All, Take::None},
        {"cells with CR", Take::None, Take::Some},
        {"cells XML cannot hold", Take::None, Take::All},
        {"all", Take::All, Take::All},
    };
    const auto plain = [](const char* prefix, int j) { return QString::fromLatin1(prefix) + QString::number(j + 1); };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.label);
        std::vector<QString> titles, names, cells, readBack;
        for (int j = 0; j < cols; ++j) {
            const Column& c = columns[j];
            // A column not taken in this pass gets the plain title and the plain cell, which read
            // back as written.
            const bool title = pass.titles == Take::All || (pass.titles == Take::Some && c.nameable);
            const bool cell = pass.cells == Take::All || (pass.cells == Take::Some && c.cell == c.readBack);
            titles.push_back(title ? c.title : plain("c", j));
            names.push_back(title ? c.name : plain("c", j));
            cells.push_back(cell ? c.cell : plain("v", j));
            readBack.push_back(cell ? c.readBack : plain("v", j));
        }
        auto grid = makeGrid(GridKind::Spread, 2, cols);
        for (int j = 0; j < cols; ++j) {
            grid->SetTextMatrix(0, j + 1, titles[j]);
            grid->SetTextMatrix(1, j + 1, cells[j]);
            // Row 2 holds plain texts only, so the second row element can be checked without
            // exceptions.
            grid->SetTextMatrix(2, j + 1, plain("r2c", j));
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.xml"));
        try {
            grid->ExportToXML(path, QStringLiteral("aa"), QStringLiteral("bb"));
        } catch (const RuntimeError& error) {
            ADD_FAILURE() << error.description().toStdString();
            continue;
        }

        // xmllint must refuse nothing in the file, so the joined list of its messages must be
        // empty.
        EXPECT_EQ(testsupport::XmllintRefusals({path}).join(u'\n').toStdString(), "");
        const testsupport::XmlReading reading = testsupport::ReadWithExpat(path);
        if (!reading.read) {
            ADD_FAILURE() << "expat: " << reading.error.toStdString();
            continue;
        }
        // One root, then for each of the 2 rows a row element and 18 cells: 1 + 2 × 19 = 39
        // elements in document order.
        ASSERT_EQ(reading.elements.size(), static_cast<std::size_t>(1 + 2 * (1 + cols)));
        EXPECT_EQ(reading.elements[0].name.toStdString(), "aa");
        for (int r = 0; r < 2; ++r) {
            // Row r's element stands at 1 + r × 19, and its cells follow it in column order at
            // depth 3.
            const std::size_t row = 1 + static_cast<std::size_t>(r) * (1 + cols);
            EXPECT_EQ(reading.elements[row].name.toStdString(), "bb");
            EXPECT_EQ(reading.elements[row].depth, 2);
            for (int j = 0; j < cols; ++j) {
                const testsupport::XmlElement& cell = reading.elements[row + 1 + j];
                EXPECT_EQ(cell.depth, 3);
                EXPECT_EQ(cell.name.toStdString(), names[j].toStdString()) << "column " << j + 1;
                const QString text = r == 0 ? readBack[j] : plain("r2c", j);
                EXPECT_EQ(cell.text.toStdString(), text.toStdString()) << "column " << j + 1;
            }
        }
    }
}

// ---- Right button ----------------------------------------------------------------

TEST(Grid, right_press_moves_the_selection_only_while_the_right_button_selects)
{
    struct Case {
        bool selects;
        ui::GridRange after;
        int beforeSelChanges;
    };
    // With the right button selecting, the press moves the selection to (3, 2) after one
    // BeforeSelChange. Without it, the column 1 selection stays and no BeforeSelChange is raised.
    const Case cases[] = {
        {true, ui::GridRange{3, 2, 3, 2}, 1},
        {false, ui::GridRange{1, 1, 4, 1}, 0},
    };
    for (const Case& c : cases) {
        auto grid = makeGrid(GridKind::Flex, 4, 3);
        grid->SetRightButtonSelects(c.selects);
        EXPECT_EQ(grid->RightButtonSelects(), c.selects);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        // Rows 1 to 4 of column 1 are selected first, so a press that does not select leaves a
        // range that differs from the pressed cell.
        grid->Select(1, 1, 4, 1);
        int beforeSelChanges = 0;
        std::vector<int> buttons;
        QObject::connect(grid.get(), &Grid::BeforeSelChange, [&] { ++beforeSelChanges; });
        QObject::connect(grid.get(), &Grid::MouseDown, [&](int button, int, int, int) { buttons.push_back(button); });
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, cellPoint(*grid, 3, 2));
        EXPECT_EQ(grid->Selection(), c.after) << c.selects;
        EXPECT_EQ(beforeSelChanges, c.beforeSelChanges) << c.selects;
        // Either way, MouseDown reports button 2 for the right button, and MouseRow and MouseCol
        // give the pressed cell.
        EXPECT_EQ(buttons, std::vector<int>{2}) << c.selects;
        EXPECT_EQ(grid->MouseRow(), 3) << c.selects;
        EXPECT_EQ(grid->MouseCol(), 2) << c.selects;
    }
}

}  // namespace
