#pragma once

// The moment a list first draws rows after start(): the feeds draw their
// first batch at once, so the first paint of the grid with rows is the
// first screen a worker sees.

#include "platform/ui/grid.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <optional>

namespace bench {

class FirstRowsDrawn : public QObject {
public:
    explicit FirstRowsDrawn(ui::Grid& grid) : m_grid(grid) { grid.viewport()->installEventFilter(this); }
    ~FirstRowsDrawn() override { m_grid.viewport()->removeEventFilter(this); }

    void start()
    {
        m_at.reset();
        m_timer.start();
    }
    std::optional<double> at() const { return m_at; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_at && m_grid.MaxRows() > 0)
            m_at = m_timer.nsecsElapsed() / 1e6;
        return false;
    }

private:
    ui::Grid& m_grid;
    QElapsedTimer m_timer;
    std::optional<double> m_at;
};

}  // namespace bench
