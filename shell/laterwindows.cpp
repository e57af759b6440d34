#include "shell/laterwindows.h"

#include "core/messages.h"
#include "platform/ui/forms.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QWidget>

QWidget* OpenLaterWindow(const QString& name, const QString& caption, QWidget* owner)
{
    if (QWidget* window = ui::LoadFormByName(name, owner))
        return window;
    LIB_ShowMsg(QStringLiteral("I“%1”在本版本中尚未提供。").arg(caption), 0);
    return nullptr;
}

namespace {

bool hasMethod(const QWidget* window, const char* member)
{
    const QMetaObject* meta = window->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == member)
            return true;
    }
    return false;
}

}  // namespace

bool CallWindowMember(QWidget* window, const char* member)
{
    return window && hasMethod(window, member) && QMetaObject::invokeMethod(window, member, Qt::DirectConnection);
}

bool CallWindowMember(QWidget* window, const char* member, const QString& argument)
{
    return window && hasMethod(window, member)
           && QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_ARG(QString, argument));
}

bool SetWindowMember(QWidget* window, const char* property, const QVariant& value)
{
    return window && window->metaObject()->indexOfProperty(property) >= 0 && window->setProperty(property, value);
}
