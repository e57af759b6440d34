#pragma once

// Every top-level window reaches the X server with a size it can map.
//
// Qt never asks the window system to show a native window whose width or
// height is 0 (it counts as outside the window system's range), yet the
// widget then reports itself visible: a modal window shown so waits in its
// loop while nothing is on the screen. A window set to open maximised before
// its first show is the usual way in: Qt leaves its size to the window
// manager and skips the layout's size, so a window whose controls are placed
// by hand (the print preview) arrives at 0 wide; without a window manager,
// nobody maximises it at all.
//
// The guard is an application-wide filter on the show of each top-level
// window, installed once by the program's application object: a maximised
// (or full-screen) window takes the screen's working area on its first show,
// and any other window whose width or height is 0 takes its layout's size,
// at least a usable one and at most the working area.

class QWidget;

namespace ui {

// The place and size the window takes as it is shown; nothing for a child
// widget, a pop-up or a tooltip.
void PlaceForShowing(QWidget& window);

// Installs the filter on the running application; once is enough.
void InstallShowGuard();

}  // namespace ui
