#pragma once

// Members by name: how a window or a control lets a caller that knows only
// names (an interface theme's descriptor) find it, set its properties and call
// its methods. Three kinds of member answer, looked for in this order:
// - the classic members the windows were drawn with (BackColor, Caption,
//   Left, ColWidth(i) ...), mapped onto the Qt widgets here and only here;
// - every declared Qt property of the target, its name in any case;
// - the few methods listed in kNamedMethods, with text arguments. No other
//   slot or invokable method is reachable.
// A theme (addins/cTheme.cpp) sets through here only the members of
// appearance, so that a descriptor can change how a window looks but cannot
// make it do anything.
// addins/THEMES.md lists the vocabulary with an example. Names compare
// without regard to case. Every routine answers false, changing nothing, for
// a member the target lacks, a wrong number of arguments or a value the
// member does not take.

#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;
class QWidget;

namespace ui {

// The methods a caller may reach by name.
inline constexpr const char* kNamedMethods[] = {"Move", "Refresh", "SetFocus", "ZOrder"};

// The control's name as the windows were drawn: its array's name for an
// element of a control array (platform/ui/controlarray.h), else its object
// name.
QString ClassicControlName(const QObject* control);

// The window's first control (its child objects at any depth, in creation
// order) with that classic name, in any case, and that array index (-1: a
// control outside any array); nullptr when there is none.
QObject* FindNamedControl(const QWidget* window, const QString& name, int index);

// Sets the property to the value: a text (converted to the member's type; a
// truth value from "True", "False" or a number), a number, or a QPixmap (the
// null pixmap clears a picture). The indexes come first for an indexed
// member (a grid's ColWidth and RowHeight take one).
bool SetNamedProperty(QObject* target, const QString& name, const QStringList& indexes, const QVariant& value);

// Calls one of kNamedMethods with text arguments.
bool CallNamedMethod(QObject* target, const QString& name, const QStringList& arguments);

}  // namespace ui
