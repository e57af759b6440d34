/*
 * Turns left-button presses, moves and releases on the bar into its three signals, and converts
 * each move's vertical position to twips. Every mouse event is accepted so none reaches the
 * parent.
 */
#include "logstat/logsplitbar.h"

#include "platform/ui/twips.h"

#include <QMouseEvent>

#include <cmath>

namespace logstat {

LogSplitBar::LogSplitBar(QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::SplitVCursor);
    setFrameShape(QFrame::NoFrame);
}

void LogSplitBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Pressed();
    event->accept();
}

void LogSplitBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        emit Dragged(ui::ScreenPixelsToTwips(static_cast<int>(std::lround(event->position().y()))));
    event->accept();
}

void LogSplitBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Released();
    event->accept();
}

}  // namespace logstat
