#pragma once

// What the desk's windows and routines share: their grids' marker colour,
// amounts of money as the desk compares and shows them, and quoting.

#include "core/libdb.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <cmath>

// The desk's marker colour for the current row and the rows just changed.
inline constexpr qint32 kMarkedRowColor = 0xFFFFC0;

// Amounts are compared as the desk shows them, to the cent: a debt of
// 9.995 yuan summed from binary fractions is no less than 10.00.
inline qint64 Cents(double yuan)
{
    return std::llround(yuan * 100.0);
}

inline QString Money(double yuan)
{
    return rt::Format(Variant(yuan), QStringLiteral("0.00"));
}

inline QString Quote(const QString& text)
{
    return LIB_SqlQuote(text);
}
