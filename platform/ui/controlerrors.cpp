/*
 * Turns the four collection error numbers into their texts and throws a RuntimeError carrying
 * number, text and source; any other number is thrown with an empty text.
 */
#include "platform/ui/controlerrors.h"

#include "platform/runtime/runtimeerror.h"

namespace ui {

void RaiseControlError(int number, const QString& source)
{
    QString text;
    switch (number) {
    case controlErr::IndexOutOfBounds: text = QStringLiteral("Index out of bounds"); break;
    case controlErr::ElementNotFound: text = QStringLiteral("Element not found"); break;
    case controlErr::KeyNotUnique: text = QStringLiteral("Key is not unique in collection"); break;
    case controlErr::InvalidKey: text = QStringLiteral("Invalid key"); break;
    default: break;  // the runtime's standard text
    }
    throw RuntimeError(number, text, source);
}

}  // namespace ui
