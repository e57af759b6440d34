#pragma once

#include "platform/ui/grid.h"

#include <QEvent>
#include <QObject>

#include <vector>

namespace testsupport {

// Watches a grid's drawing: the data rows it held each time it was painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(ui::Grid& grid) : m_grid(grid) { grid.viewport()->installEventFilter(this); }
    ~PaintWatch() override { m_grid.viewport()->removeEventFilter(this); }
    std::vector<int> rowsPainted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rowsPainted.push_back(m_grid.MaxRows());
        return false;
    }

private:
    ui::Grid& m_grid;
};

}  // namespace testsupport
