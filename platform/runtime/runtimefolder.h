#pragma once

// The runtime folder: where the program keeps what lives only while it runs
// (the sockets by which the suite's modules find each other). The desktop
// session names it in $XDG_RUNTIME_DIR; a client started without one (over
// ssh, from a plain X server, from a service) would otherwise get Qt's
// fallback along with a warning on the console at every start.

#include <QString>

namespace rt {

// When $XDG_RUNTIME_DIR is not set, makes the user's private runtime folder
// under the temporary folder, "runtime-" and the user's name (the folder Qt
// falls back to, so modules started either way meet), readable by the user
// alone, and names it there. A folder of that name that is not the user's own
// folder is not taken: the variable stays unset. Gives the runtime folder in
// use, empty when there is none. Run before the application object is made.
QString EnsureRuntimeFolder();

}  // namespace rt
