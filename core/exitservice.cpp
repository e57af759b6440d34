#include "core/exitservice.h"

#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

ExitHandler& handler()
{
    static ExitHandler current;
    return current;
}

}  // namespace

void EndProgram(int exitCode)
{
    if (handler()) {
        handler()(exitCode);
        return;
    }
    // At once, as the original's End: no window closes, no destructor runs.
    // The database server rolls back whatever the session left open.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

ExitHandler SetExitHandler(ExitHandler replacement)
{
    ExitHandler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

}  // namespace core
