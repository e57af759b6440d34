#pragma once

// The arguments of the classic key and mouse events that the controls raise
// (KeyDown, KeyUp, MouseDown ...): the virtual-key code of a key, the shift
// mask (1 Shift, 2 Ctrl, 4 Alt) and the button mask (1 left, 2 right, 4
// middle).

#include <Qt>

class QKeyEvent;

namespace ui {

// The classic KeyAscii of the Enter key.
inline constexpr int vbKeyReturn = 13;

int ShiftMask(Qt::KeyboardModifiers modifiers);
int MouseButtonMask(Qt::MouseButtons buttons);

// The classic virtual-key code of a key; 229 (the input method's code) for a
// character the keyboard has no key of its own for, 0 for a key with no code.
int VirtualKeyCode(const QKeyEvent* event);

// Either Enter key: the main keyboard's Return or the keypad's Enter.
bool IsEnterKey(const QKeyEvent& key);

}  // namespace ui
