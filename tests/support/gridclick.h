/*
 * Clicks a grid cell's middle as a worker would: the centre, from the column and row positions and
 * sizes divided by 15, is shifted back by any visible header, since the click lands on the
 * viewport.
 */
#pragma once

#include "platform/ui/grid.h"

#include <QHeaderView>
#include <QPoint>
#include <QTest>

namespace testsupport {

// A worker's click in the middle of a grid's cell.
inline void ClickCell(ui::Grid& grid, int row, int col)
{
    const int headerWidth = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
    const int headerHeight = grid.horizontalHeader()->isVisible() ? grid.horizontalHeader()->height() : 0;
    const QPoint middle((grid.ColPos(col) + grid.ColWidth(col) / 2) / 15 - headerWidth,
                        (grid.RowPos(row) + grid.RowHeight(row) / 2) / 15 - headerHeight);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
}

}  // namespace testsupport
