#include "core/gridfill.h"

#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/grid.h"
#include "tests/support/fixtures.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/windowtest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using ui::Grid;
using ui::GridKind;

// The grids a list window draws: a spreadsheet, a flexible list with one
// header row, and a flexible grid with a second fixed row (the print
// preview's hidden key row) and no fixed column.
struct GridShape {
    const char* name;
    GridKind kind;
    int fixedRows;
    int fixedCols;
};
void PrintTo(const GridShape& shape, std::ostream* out)
{
    *out << shape.name;
}

const GridShape kShapes[] = {
    {"spreadsheet", GridKind::Spread, 1, 1},
    {"flexible list", GridKind::Flex, 1, 1},
    {"flexible grid with two fixed rows", GridKind::Flex, 2, 0},
};

// Four grid columns after the row header (a spreadsheet's 1..4, a flexible
// grid's fixed columns then 4), titled, with five old rows of text in them.
std::unique_ptr<Grid> MakeGrid(const GridShape& shape)
{
    auto grid = std::make_unique<Grid>(shape.kind);
    grid->setObjectName(QStringLiteral("spdList"));
    if (shape.kind == GridKind::Spread) {
        grid->SetMaxCols(4);
        grid->SetMaxRows(5);
    } else {
        grid->SetCols(shape.fixedCols + 4);
        grid->SetFixedCols(shape.fixedCols);
        grid->SetRows(shape.fixedRows + 5);
        grid->SetFixedRows(shape.fixedRows);
    }
    for (int c = grid->FirstDataCol(); c < grid->Cols(); ++c) {
        grid->SetTextMatrix(0, c, QStringLiteral("title %1").arg(c));
        for (int r = grid->FirstDataRow(); r < grid->Rows(); ++r)
            grid->SetTextMatrix(r, c, QStringLiteral("old %1,%2").arg(r).arg(c));
    }
    return grid;
}

// The mapped cells of every data row, one line per row.
QStringList DataRows(const Grid& grid)
{
    QStringList rows;
    for (int r = grid.FirstDataRow(); r < grid.Rows(); ++r) {
        QStringList cells;
        for (int c = grid.FirstDataCol(); c < grid.Cols(); ++c)
            cells << grid.TextMatrix(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

int DataRowCount(const Grid& grid)
{
    return grid.Rows() - grid.FirstDataRow();
}

SelectResult Loans(int count)
{
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("R%1").arg(i), QStringLiteral("2026-11-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')),
                        Variant(i * 1.5), QStringLiteral("C%1").arg(i)});
    return testsupport::MakeResult({"cert_id", "lend_date", "fine_amt", "prop_no"}, rows);
}

// By name in another case, by position, with and without a formatter; one
// grid column left unmapped.
GridColumnMap LoanColumns(const Grid& grid)
{
    const int first = grid.FirstDataCol();
    return {
        {"CERT_ID", first},
        {1, first + 1, [](const Variant& value) { return value.toText().left(10); }},
        {"fine_amt", first + 3},
    };
}

class GridFill : public testsupport::WindowTest, public ::testing::WithParamInterface<GridShape> {
protected:
    void TearDown() override
    {
        LastError = LastErrorRecord();
        WindowTest::TearDown();
    }
};

TEST_P(GridFill, the_result_rows_replace_the_old_rows_in_the_mapped_columns)
{
    const auto grid = MakeGrid(GetParam());
    ASSERT_EQ(LIB_FillGrid(*grid, Loans(3), LoanColumns(*grid)), 0);

    EXPECT_EQ(DataRowCount(*grid), 3);
    EXPECT_EQ(DataRows(*grid), QStringList({"R1|2026-11-01||1.5", "R2|2026-11-02||3", "R3|2026-11-03||4.5"}));
    // The header row is the window's and stays as it was drawn.
    EXPECT_EQ(grid->TextMatrix(0, grid->FirstDataCol()), QStringLiteral("title %1").arg(grid->FirstDataCol()));
    if (GetParam().kind == GridKind::Flex) {
        EXPECT_EQ(grid->FixedRows(), GetParam().fixedRows);
    }
    EXPECT_TRUE(grid->Redraw());
}

// What the window set for whole columns when it drew the grid (a check-box
// column, an alignment) holds for the rows the fill makes; what the old rows
// carried of their own (a marker colour) goes with them.
TEST_P(GridFill, the_windows_column_settings_hold_for_the_new_rows)
{
    const auto grid = MakeGrid(GetParam());
    const int checkCol = grid->FirstDataCol() + 2;
    const int alignedCol = grid->FirstDataCol() + 3;
    if (GetParam().kind == GridKind::Spread)
        grid->SetCellTypeCheckBox(-1, checkCol);
    else
        grid->SetColDataType(checkCol, ui::flexDTBoolean);
    grid->SetColAlignment(alignedCol, ui::flexAlignRightCenter);
    grid->SetRowBackColor(grid->FirstDataRow(), 0xFFFFC0);

    ASSERT_EQ(LIB_FillGrid(*grid, Loans(2), LoanColumns(*grid)), 0);
    for (int r = grid->FirstDataRow(); r < grid->Rows(); ++r) {
        EXPECT_EQ(grid->CellType(r, checkCol), ui::GridCellType::CheckBox) << r;
        EXPECT_EQ(grid->CellAlignment(r, alignedCol), ui::flexAlignRightCenter) << r;
    }
    EXPECT_NE(grid->RowBackColor(grid->FirstDataRow()), 0xFFFFC0);
}

TEST_P(GridFill, an_empty_result_leaves_no_data_row)
{
    const auto grid = MakeGrid(GetParam());
    ASSERT_EQ(LIB_FillGrid(*grid, Loans(0), LoanColumns(*grid)), 0);

    EXPECT_EQ(DataRowCount(*grid), 0);
    EXPECT_EQ(grid->TextMatrix(0, grid->FirstDataCol()), QStringLiteral("title %1").arg(grid->FirstDataCol()));
    if (GetParam().kind == GridKind::Flex) {
        EXPECT_EQ(grid->Rows(), GetParam().fixedRows);
    }
}

TEST_P(GridFill, the_whole_fill_is_drawn_once)
{
    const auto grid = MakeGrid(GetParam());
    QSignalSpy drawn(grid.get(), &Grid::ContentsChanged);
    ASSERT_EQ(LIB_FillGrid(*grid, Loans(50), LoanColumns(*grid)), 0);
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_TRUE(grid->Redraw());

    // A window that suspended drawing around more work of its own keeps it
    // suspended: the grid is drawn once, when the window switches it on.
    grid->SetRedraw(false);
    ASSERT_EQ(LIB_FillGrid(*grid, Loans(2), LoanColumns(*grid)), 0);
    EXPECT_FALSE(grid->Redraw());
    EXPECT_EQ(drawn.count(), 1);
    grid->SetRedraw(true);
    EXPECT_EQ(drawn.count(), 2);
    EXPECT_EQ(DataRowCount(*grid), 2);
}

TEST_P(GridFill, a_map_that_does_not_fit_fails_clearly_and_leaves_the_grid_as_it_was)
{
    struct Case {
        const char* what;
        GridColumn column;
        qint32 oraNumber;
        const char* named;  // in the recorded text
    };
    const auto probe = MakeGrid(GetParam());
    const Case cases[] = {
        {"a field the query does not select", {"redr_name", probe->FirstDataCol()}, 904, "REDR_NAME"},
        {"a position past the select list", {4, probe->FirstDataCol()}, 904, "field 4"},
        {"a column past the grid", {"cert_id", probe->Cols()}, -1, "spdList"},
    };
    for (const Case& c : cases) {
        const auto grid = MakeGrid(GetParam());
        const QStringList before = DataRows(*grid);
        GridColumnMap columns = LoanColumns(*grid);
        columns.push_back(c.column);

        EXPECT_EQ(LIB_FillGrid(*grid, Loans(3), columns), -1) << c.what;
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT) << c.what;
        EXPECT_EQ(LastError.glngOraErr, c.oraNumber) << c.what;
        EXPECT_TRUE(LastError.gstrErrDesc.contains(QLatin1String(c.named))) << c.what << ": " << LastError.gstrErrDesc.toStdString();
        EXPECT_EQ(DataRows(*grid), before) << c.what;
        EXPECT_TRUE(grid->Redraw()) << c.what;
        LastError = LastErrorRecord();
    }
}

TEST_P(GridFill, a_formatter_that_raises_reaches_the_caller_with_drawing_back_on)
{
    const auto grid = MakeGrid(GetParam());
    const GridColumnMap columns = {
        {"fine_amt", grid->FirstDataCol(), [](const Variant& value) -> QString {
             if (value.toDouble() > 2)
                 throw RuntimeError(vbErr::TypeMismatch);
             return value.toText();
         }}};
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { LIB_FillGrid(*grid, Loans(3), columns); }), vbErr::TypeMismatch);
    EXPECT_TRUE(grid->Redraw());
}

TEST_P(GridFill, a_result_never_assigned_is_error_13)
{
    const auto grid = MakeGrid(GetParam());
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { LIB_FillGrid(*grid, SelectResult(), LoanColumns(*grid)); }),
              vbErr::TypeMismatch);
    EXPECT_EQ(DataRowCount(*grid), 5);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, GridFill, ::testing::ValuesIn(kShapes), [](const ::testing::TestParamInfo<GridShape>& shape) {
    std::string name = shape.param.name;
    for (char& ch : name) {
        if (ch == ' ')
            ch = '_';
    }
    return name;
});

}  // namespace
