#pragma once

// The bar between the log search's list and its detail pane: the worker
// drags it up or down (its cursor shows arrows up and down over a double
// bar). It reports the press, each move with the left button held, as the
// mouse's vertical offset from the bar's top in twips, and the release; the
// window moves its drag line and lays itself out.

#include <QFrame>

namespace logstat {

class LogSplitBar : public QFrame {
    Q_OBJECT

public:
    explicit LogSplitBar(QWidget* parent = nullptr);

signals:
    void Pressed();
    void Dragged(int offsetTwips);
    void Released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace logstat
