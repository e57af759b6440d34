/*
 * Keeps a single process-wide handler in a function-local static. Beep calls it only when one is
 * set, and SetBeepHandler swaps it out.
 */
#include "platform/runtime/beep.h"

namespace {
BeepHandler& currentHandler()
{
    static BeepHandler handler;
    return handler;
}
}  // namespace

void Beep()
{
    if (const BeepHandler& handler = currentHandler())
        handler();
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    BeepHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}
