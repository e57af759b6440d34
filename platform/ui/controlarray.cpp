#include "platform/ui/controlarray.h"

#include <QObject>
#include <QVariant>

namespace ui {

namespace {

// Dynamic properties, so that no control class needs to know about arrays;
// their names keep clear of the members a theme may set by name, which are
// the classes' declared properties only.
constexpr char kArrayNameProperty[] = "_vorlex_array_name";
constexpr char kArrayIndexProperty[] = "_vorlex_array_index";

}  // namespace

void SetControlArrayElement(QObject* control, const QString& arrayName, int index)
{
    if (!control)
        return;
    control->setProperty(kArrayNameProperty, arrayName);
    control->setProperty(kArrayIndexProperty, index);
}

QString ControlArrayName(const QObject* control)
{
    return control ? control->property(kArrayNameProperty).toString() : QString();
}

int ControlArrayIndex(const QObject* control)
{
    if (!control)
        return -1;
    const QVariant index = control->property(kArrayIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

}  // namespace ui
