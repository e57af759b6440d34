/*
 * Builds the runtime's error exception and keeps the global Err object that records one. A
 * RuntimeError fixes its number, description and source when it is made. ErrObject::Set copies
 * them into Err after a handler catches one. Raise and RaiseInvalidProcedureCall are the throwing
 * side.
 */
#include "platform/runtime/runtimeerror.h"

#include "platform/runtime/invalidcall.h"

// An empty description takes the standard text, so RuntimeError(9) reads "Run-time error 9:
// Subscript out of range". m_what is built from m_number and m_description, which works only
// because both are declared before it. It is kept as bytes so that what() can hand out a pointer
// that lives as long as the exception.
RuntimeError::RuntimeError(int number, QString description, QString source)
    : m_number(number),
      m_description(description.isEmpty() ? standardText(number) : std::move(description)),
      m_source(std::move(source)),
      m_what(QStringLiteral("Run-time error %1: %2").arg(m_number).arg(m_description).toUtf8())
{
}

QString RuntimeError::standardText(int number)
{
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 94: return QStringLiteral("Invalid use of Null");
    case 364: return QStringLiteral("Object was unloaded");
    case 380: return QStringLiteral("Invalid property value");
    case 424: return QStringLiteral("Object required");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 440: return QStringLiteral("Automation error");
    case 450: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    // Any number not listed gets this text, including 381 and 482 from vbErr.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void RaiseInvalidProcedureCall()
{
    throw RuntimeError(vbErr::InvalidProcedureCall);
}

ErrObject Err;

void ErrObject::Clear()
{
    Number = 0;
    Description.clear();
    Source.clear();
}

void ErrObject::Set(const RuntimeError& error)
{
    Number = error.number();
    Description = error.description();
    Source = error.source();
}

// The arguments arrive as source then description and are passed on in the constructor's order. An
// empty description again takes the standard text.
void ErrObject::Raise(int number, const QString& source, const QString& description)
{
    throw RuntimeError(number, description, source);
}
