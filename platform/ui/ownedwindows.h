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

}  // namespace ui
