#pragma once

// A window the benchmark closes, taken down as the client's event loop takes
// it once the worker has closed it: deleted, and the rows of its lists freed
// with the heap given back (which waits for events to run), before the next
// timing begins. A worker's next search never waits for them: the loop has
// run them while he moved to it. Left pending, they ran inside the next
// window's first search, which then paid another window's list.

#include "core/windowlifecycle.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/ui/grid_p.h"

#include <QApplication>
#include <QEvent>

#include <unistd.h>

#include <cstdlib>
#include <vector>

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

// The heap as a new client process has it once its warm-up has run
// (rt::StartHeapWarmUp), for a section that stands for another desk's
// session in a process that ran one before: the lists of that one gave
// their memory back to the system, the warmed memory with it.
inline void WarmHeapAsAtStart()
{
    constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    for (std::size_t taken = 0; taken < rt::kHeapWarmUpBytes; taken += kBlockBytes) {
        auto* block = static_cast<volatile unsigned char*>(std::malloc(kBlockBytes));
        if (!block)
            break;
        for (std::size_t offset = 0; offset < kBlockBytes; offset += page)
            block[offset] = 0;
        blocks.push_back(const_cast<unsigned char*>(block));
    }
    for (void* block : blocks)
        std::free(block);
}

}  // namespace bench
