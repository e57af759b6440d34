#pragma once

// Small text helpers shared by the whole client. Positions are 1-based, a
// blank is U+0020 only, and every search is exact and case-sensitive.

#include "platform/runtime/variant.h"

#include <QString>

class QDate;
class QLineEdit;

// Every occurrence of find from position start on replaced; the search goes
// on behind each inserted replacement, so a replacement holding find is not
// replaced again. start 0 counts as 1 and is 0 on return. An empty text or
// find returns the text and leaves start alone.
QString LIB_Replace(const QString& text, const QString& find, const QString& replacement, qint16& start);

// The part before the first delimiter; text keeps what follows it (or
// becomes "" when there is no delimiter).
QString LIB_GetToken(QString& text, const QString& delimiter);

// The part between the first opening delimiter and the next closing one
// (searched from the opening delimiter itself); text keeps what follows the
// closing one. Without an opening delimiter: Empty, and text becomes "".
// An opening delimiter without a closing one is run-time error 5, and text
// is left as it was.
Variant LIB_GetBetween(QString& text, const QString& opening, const QString& closing);

// Outer blanks removed, inner runs folded to one, and a blank next to a
// double-byte character removed (search terms mix Chinese and Latin words).
QString LIB_TrimBlanks(const QString& text);

// -1 when the text takes exactly two bytes in the workstation's code page.
qint16 LIB_IsDoubleByte(const QString& text);

// A date text normalised: leading non-digits dropped (noting the Republic of
// China era "民国"/"民國"), cut at the first character that is no digit, ".",
// "-" or "/"; a two-digit year expanded (era: +1911; else 20xx up to 50,
// 19xx above), a bare year given "-01"; then read year-month-day and written
// with the format ("yyyy" takes the first four characters). A value that is
// no date comes back as its text.
QString LIB_FormatDate(const Variant& value, const QString& format);
QString LIB_FormatDate(const QDate& value, const QString& format);

// For a text box's key press with a mask of "#" (a digit) and "-": the key to
// keep, or 0 to drop it. Only the date mask "####-##-##" is used; its year
// starts 19 or 2, its month 01..12, its day 01..31.
qint16 LIB_MaskKeyPress(const QString& boxText, int caretPosition, qint16& keyAscii, const QString& mask);
qint16 LIB_MaskKeyPress(const QLineEdit& box, qint16& keyAscii, const QString& mask);

// The UTF-8 bytes of the text, every byte (letters and digits included)
// written as "%" and two upper-case hexadecimal digits.
QString BM_UrlEncodeUtf8(const QString& text);
