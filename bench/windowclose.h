#pragma once

// A window the benchmark closes, taken down as the client's event loop takes
// it once the worker has closed it: deleted, and the rows of its lists freed
// with the heap given back (which waits for events to run), before the next
// timing begins. A worker's next search never waits for them: the loop has
// run them while he moved to it. Left pending, they ran inside the next
// window's first search, which then paid another window's list.

#include "core/windowlifecycle.h"
#include "platform/ui/grid_p.h"

#include <QApplication>
#include <QEvent>

namespace bench {

// What the event loop runs after a window closed.
inline void RunEventsAfterClose()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::GridRowTexts::dropAwaitingNow();
}

inline void CloseWindow(QWidget* window)
{
    LIB_UnloadForm(window);
    RunEventsAfterClose();
}

}  // namespace bench
