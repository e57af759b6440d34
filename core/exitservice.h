#pragma once

#include <functional>

// How the program ends at once, without closing events: in production the
// process ends; tests install a recorder, and the caller returns right after
// asking, as every caller does.
namespace core {

using ExitHandler = std::function<void(int exitCode)>;

// Ends the program (production) or tells the installed handler.
void EndProgram(int exitCode);

// Installs a handler and returns the one it replaces; an empty handler
// restores the production behaviour.
ExitHandler SetExitHandler(ExitHandler handler);

}  // namespace core
