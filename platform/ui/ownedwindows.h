#pragma once

// The modeless windows a window owns (the main window's query windows,
// managers and tools) in front of their owner. A window manager that stacks
// without owner hints leaves them behind the owner at a click on it, so the
// owner raises them again, the one the worker used last on top
// (RaiseOwnedWindows). A window counts as used when it takes the focus, and
// when the worker asks for it by a menu, a toolbar or a key (BringToFront):
// under a window manager whose focus follows the pointer, a window so shown
// may never take the focus while the pointer rests on the owner's menu, and
// it is still the one the worker means to have in front.

class QWidget;

namespace ui {

// Shows the window the worker asked for, raises it above the other windows,
// activates it and counts it as the one used last.
void BringToFront(QWidget& window);

// Counts the top-level window as the one the worker used last.
void MarkUsedLast(QWidget& window);

// Raises the owner's visible modeless windows in the order the worker last
// used them (those never used first), so that the one used last ends on top. Nothing while a modal window is open: it stays in front
// of everything it blocks.
void RaiseOwnedWindows(const QWidget& owner);

// True when the top-level window is one of the owner's visible modeless
// windows (not a pop-up, a tip or a splash screen).
bool IsOwnedWindow(const QWidget& window, const QWidget& owner);

// Raises the open modal windows, the one in front last, above the program's
// other windows: a window manager that keeps no window above the one it
// stands for (twm) leaves a box under the main window raised over it, and the
// program would wait for an answer the worker cannot see. Nothing while a
// pop-up menu is open.
void RaiseModalWindows();

// Raises the modal window in front alone, above every other window of the
// program, the modal windows behind it too: the raise shows nothing behind
// it. Nothing while a pop-up menu is open.
void RaiseFrontModalWindow();

}  // namespace ui
