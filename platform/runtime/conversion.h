#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Number conversions with the classic runtime's rules, the one place every
// layer takes them from.
namespace rt {

// Val: the leading number of a text. Blanks, tabs and line feeds anywhere
// are skipped; "&H" and "&O" prefixes read hexadecimal and octal; reading
// stops at the first character that cannot continue the number. A radix
// literal beyond 32 bits is error 6 (overflow).
double Val(QStringView text);

// The general format of a double as the runtime writes it (CStr): up to 15
// significant digits, no trailing zeros, "E+15" style beyond that range.
QString NumberText(double value);

// A whole text read as a number, as CDbl reads it (blanks around it allowed);
// nothing when the text is not a number.
std::optional<double> ParseNumber(QStringView text);

// Rounding to a whole number, half to even, as the runtime's CInt and CLng do.
double BankersRound(double value);

// The runtime's CInt of a number: rounded half to even, then error 6
// (overflow) when it does not fit 16 bits.
qint16 CInt(double value);

// The same rounding without the error: nothing when it does not fit.
std::optional<qint16> RoundToInt16(double value);

// The runtime's CLng of a text: the whole text read as a number (ParseNumber),
// rounded half to even; error 13 (type mismatch) for an empty or non-numeric
// text, error 6 (overflow) when the number does not fit 32 bits.
qint32 CLng(QStringView text);

}  // namespace rt
