/*
 * Turns a stored code, a number or a text, into its place in a table of texts, and looks up the
 * text there: whole digits 0 to 9 by value, single capital letters from 10 on.
 */
#include "readers/tabrows.h"

#include <cmath>

namespace readertabs {

int CodeIndex(const Variant& code)
{
    const auto wholeDigit = [](double value) { return value >= 0 && value < 10 && std::floor(value) == value; };
    if (code.isNumber()) {
        const double value = code.toDouble();
        return wholeDigit(value) ? static_cast<int>(value) : -1;
    }
    if (!code.isText())
        return -1;
    const QString text = code.toText().trimmed();
    bool number = false;
    const double value = text.toDouble(&number);
    if (number)
        return wholeDigit(value) ? static_cast<int>(value) : -1;
    // Example: "C" gives 10 + 2 = 12; a lower-case letter or a longer text gives -1.
    if (text.size() == 1 && text.at(0) >= u'A' && text.at(0) <= u'Z')
        return 10 + (text.at(0).unicode() - u'A');
    return -1;
}

QString CodeText(const Variant& code, std::initializer_list<const char16_t*> texts)
{
    const int index = CodeIndex(code);
    // A code past the table's end gives "", as -1 does.
    if (index < 0 || index >= static_cast<int>(texts.size()))
        return QString();
    return QString::fromUtf16(texts.begin()[index]);
}

}  // namespace readertabs
