#pragma once

// The run-time errors that the collections of the common controls raise when a
// caller names an element by key or by position. Callers trap them by number,
// as they trapped the original controls' errors.

#include <QString>

namespace ui {

namespace controlErr {
inline constexpr int IndexOutOfBounds = 35600; // no element at that position
inline constexpr int ElementNotFound = 35601;  // no element with that key
inline constexpr int KeyNotUnique = 35602;     // the key is already taken
inline constexpr int InvalidKey = 35603;       // an empty key
}  // namespace controlErr

// Throws RuntimeError with the number and the controls' own text for it.
[[noreturn]] void RaiseControlError(int number, const QString& source);

}  // namespace ui
