#pragma once

// Control arrays: the windows were drawn with arrays of like controls (the
// labels lblPwd(0) and lblPwd(1), the option buttons optType(0) to (2)) that
// share one name and differ by an index. Here each element is a control of
// its own with an object name of its own ("lblPwd0", "lblInfo_0"); the mark
// below records the array it belongs to and its index, so that whatever
// finds controls by their classic name and index (the interface themes) does
// not depend on how the object name was spelled. A control never marked is
// outside any array.

#include <QString>

class QObject;

namespace ui {

// Marks the control as element index of the array name.
void SetControlArrayElement(QObject* control, const QString& arrayName, int index);

// The array's name; "" for a control outside any array.
QString ControlArrayName(const QObject* control);

// The element's index; -1 for a control outside any array.
int ControlArrayIndex(const QObject* control);

}  // namespace ui
