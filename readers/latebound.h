#pragma once

// The reader look-ups hand what they found to the window that asked, through
// members of that window chosen by name at run time, as the suite's other
// modules expect of them: methods the window declares invokable
// (Q_INVOKABLE), properties it declares (Q_PROPERTY) and its controls by
// their object names. A member the window lacks is run-time error 438, the
// window gone error 91; neither is ever a call that silently does nothing.

#include "platform/runtime/runtimeerror.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace latebound {

// Raises 438 for the member of the window.
[[noreturn]] void RaiseMissingMember(const QWidget& window, const char* member);
// The window, or error 91 when it is gone.
QWidget& Require(const QPointer<QWidget>& window);

void SetProperty(const QPointer<QWidget>& window, const char* name, const QVariant& value);
QVariant Property(const QPointer<QWidget>& window, const char* name);

// The text box of that name among the window's controls: its Text.
void SetControlText(const QPointer<QWidget>& window, const char* control, const QString& text);
// The flexible grid of that name among the window's controls: its Rows.
void SetGridRows(const QPointer<QWidget>& window, const char* control, int rows);

// The window declares an invokable method of that name taking that many
// arguments.
bool HasMethod(const QWidget& window, const char* method, int arguments);

// Calls the window's invokable method of that name with the arguments, each
// given as Q_ARG(type, value); a result the method gives is dropped.
template <typename... Arguments>
void Call(const QPointer<QWidget>& window, const char* method, Arguments... arguments)
{
    QWidget& target = Require(window);
    if (!HasMethod(target, method, sizeof...(Arguments)) ||
        !QMetaObject::invokeMethod(&target, method, Qt::DirectConnection, arguments...))
        RaiseMissingMember(target, method);
}

}  // namespace latebound
