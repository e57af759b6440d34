/*
 * Carries out the late-bound access that latebound.h declares. Each setter and getter first turns
 * the guarded window pointer into a reference through Require, which gives error 91 when the
 * window is gone. It then finds the member by name on the window's meta-object or among its child
 * widgets. An absent member raises 438 through RaiseMissingMember. The header's Call relies on
 * HasMethod to check the name and argument count before it invokes anything.
 */
#include "readers/latebound.h"

#include "platform/ui/grid.h"

#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>

namespace latebound {

void RaiseMissingMember(const QWidget& window, const char* member)
{
    // The message is the standard text for 438 followed by the window's object name and the member
    // in parentheses, as in "(w.m)" for window w and member m.
    throw RuntimeError(vbErr::NoSuchPropertyOrMethod,
                       QStringLiteral("%1 (%2.%3)")
                           .arg(RuntimeError::standardText(vbErr::NoSuchPropertyOrMethod), window.objectName(),
                                QString::fromLatin1(member)));
}

bool HasMethod(const QWidget& window, const char* method, int arguments)
{
    const QMetaObject* meta = window.metaObject();
    // methodCount includes inherited methods, so members declared by base classes count too. Only
    // the name and the argument count are compared, not the argument types, so
    // QMetaObject::invokeMethod in Call makes the final type check.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() == method && candidate.parameterCount() == arguments)
            return true;
    }
    return false;
}

QWidget& Require(const QPointer<QWidget>& window)
{
    if (!window)
        throw RuntimeError(vbErr::ObjectVariableNotSet);
    return *window;
}

void SetProperty(const QPointer<QWidget>& window, const char* name, const QVariant& value)
{
    QWidget& target = Require(window);
    // QObject::setProperty would add a dynamic property of that name.
    const int index = target.metaObject()->indexOfProperty(name);
    if (index < 0)
        RaiseMissingMember(target, name);
    // write fails when the value cannot be converted to the property's type or the property cannot
    // be written; both are reported as a type mismatch.
    if (!target.metaObject()->property(index).write(&target, value))
        throw RuntimeError(vbErr::TypeMismatch);
}

QVariant Property(const QPointer<QWidget>& window, const char* name)
{
    QWidget& target = Require(window);
    const int index = target.metaObject()->indexOfProperty(name);
    if (index < 0)
        RaiseMissingMember(target, name);
    return target.metaObject()->property(index).read(&target);
}

void SetControlText(const QPointer<QWidget>& window, const char* control, const QString& text)
{
    QWidget& target = Require(window);
    // findChild searches every descendant, not only direct children, and only a QLineEdit of that
    // object name qualifies.
    auto* box = target.findChild<QLineEdit*>(QString::fromLatin1(control));
    if (!box)
        RaiseMissingMember(target, control);
    box->setText(text);
}

void SetGridRows(const QPointer<QWidget>& window, const char* control, int rows)
{
    QWidget& target = Require(window);
    // Only a ui::Grid qualifies; a control of that name of any other class is reported as a
    // missing member.
    auto* grid = target.findChild<ui::Grid*>(QString::fromLatin1(control));
    if (!grid)
        RaiseMissingMember(target, control);
    grid->SetRows(rows);
}

}  // namespace latebound
