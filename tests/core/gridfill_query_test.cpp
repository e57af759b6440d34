/*
 * Checks LIB_DB_SelectToGrid against a test database seeded with two readers. A query that runs
 * fills one grid row per result row, in the columns its map names. A query that fails records a
 * select error and leaves the grid's rows and text as they were.
 */
#include "core/gridfill.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/ui/grid.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

namespace {

class GridFillFromQuery : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto session = database.connect();
        database.createSchema(*session);
        demo::FixtureBuilder library(*session, QDate(2026, 12, 1));
        // The readers are added out of certificate order, so the query's ORDER BY, not the
        // insertion order, is what puts R1 in the first grid row.
        library.AddReader({.certId = "R2", .name = "李四"});
        library.AddReader({.certId = "R1", .name = "张三"});
        database.connectClient();
        grid.SetMaxCols(2);
    }

    testsupport::TestDatabase database;
    ui::Grid grid{ui::GridKind::Spread};
};

TEST_F(GridFillFromQuery, the_querys_rows_fill_the_grid)
{
    // The map reverses the select list: name goes to column 1 and cert_id to column 2. So row 1
    // column 1 holds R1's name and row 2 column 2 holds R2's id.
    ASSERT_EQ(LIB_DB_SelectToGrid("SELECT cert_id, name FROM reader ORDER BY cert_id", grid, {{"name", 1}, {"cert_id", 2}}), 0);
    EXPECT_EQ(grid.MaxRows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1).toStdString(), "张三");
    EXPECT_EQ(grid.TextMatrix(2, 2).toStdString(), "R2");
}

TEST_F(GridFillFromQuery, a_failed_query_is_recorded_and_leaves_the_grid_as_it_was)
{
    grid.SetMaxRows(1);
    grid.SetTextMatrix(1, 1, "kept");
    EXPECT_EQ(LIB_DB_SelectToGrid("SELECT cert_id FROM no_such_table", grid, {{"cert_id", 1}}), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(LastError.glngOraErr, 942);
    EXPECT_EQ(grid.MaxRows(), 1);
    EXPECT_EQ(grid.TextMatrix(1, 1).toStdString(), "kept");
}

}  // namespace
