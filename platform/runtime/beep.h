#pragma once

#include <functional>

// The runtime's Beep statement. The desktop layer installs the real sound;
// tests install a counter. Until one is installed a beep makes no sound.
void Beep();

using BeepHandler = std::function<void()>;
// Installs a handler and returns the one it replaces.
BeepHandler SetBeepHandler(BeepHandler handler);
