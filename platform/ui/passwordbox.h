#pragma once

// The password box: a text box whose characters show as "*", as the suite's
// password boxes have always shown them, whatever character the platform's
// style would draw (Qt's styles draw a bullet).

#include <QString>

class QLineEdit;
class QWidget;

namespace ui {

// The character a password box shows for each typed character.
inline constexpr QChar kPasswordCharacter = u'*';

// Makes the box a password box.
void SetPasswordBox(QLineEdit& box);

// A new password box with the object name given; a maximum length of 0
// leaves the box's own.
QLineEdit* NewPasswordBox(QWidget* parent, const QString& name, int maxLength = 0);

}  // namespace ui
