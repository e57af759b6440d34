#pragma once

// MessageCom: reporting a programming fault (a box, after which the caller
// goes on) and raising a run-time error that carries the system's text for a
// Windows error code. The system's message table is stood in for by a small
// table of the codes this program can meet.

#include <QString>

// The runtime's base of object-defined error numbers, 0x80040000.
inline constexpr qint32 vbObjectError = static_cast<qint32>(0x80040000u);

// The Windows error codes a raised system error can carry, by the system's
// names for them.
namespace winErr {
inline constexpr qint32 FileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr qint32 AccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr qint32 NotEnoughMemory = 8;    // ERROR_NOT_ENOUGH_MEMORY
inline constexpr qint32 GenFailure = 31;        // ERROR_GEN_FAILURE
inline constexpr qint32 InvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr qint32 InvalidName = 123;      // ERROR_INVALID_NAME
inline constexpr qint32 BadArguments = 160;     // ERROR_BAD_ARGUMENTS
inline constexpr qint32 AlreadyExists = 183;    // ERROR_ALREADY_EXISTS
}  // namespace winErr

// When the condition is false, shows "BugAssert failed: " followed by the
// text through ShowBugMessage; neither stops the program nor raises, so the
// caller goes on once the box is closed.
void BugAssert(bool condition, const QString& text);

// The text in a box with only an OK button, no icon and the program's title
// (the application's display name); returns when the box is closed.
void ShowBugMessage(const QString& text);

// Raises number vbObjectError + code (signed 32-bit, wrapping as the original
// arithmetic did), source ProgramExeName() & ".Windows", description
// GetApiErrorText(code), or "System error <code>." for a code the table does
// not hold.
[[noreturn]] void RaiseApiError(qint32 code);

// The system's message text for a Windows error code, with the line break the
// system ends it with; the empty text for a code it does not know.
QString GetApiErrorText(qint32 code);

// n with the bits of vbObjectError set.
qint32 ToObjectError(qint32 n);

// The program's executable name without its extension, the head of the
// source of the errors these helpers raise.
QString ProgramExeName();
