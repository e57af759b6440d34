/*
 * Carries out the runtime's number conversions over Qt strings. Val reads a leading number
 * leniently after dropping blanks, while ParseNumber needs the whole text to be a number. Both
 * send &H and &O literals through radixValue, which folds them to 16- or 32-bit signed values.
 * NumberText writes doubles back. RoundToInt16, CInt and CLng share BankersRound and raise runtime
 * errors where the runtime does.
 */
#include "platform/runtime/conversion.h"

#include "platform/runtime/runtimeerror.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

bool isSkippedByVal(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

int digitValue(QChar c, int radix)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    // A digit not below the radix also gives -1: '8' in radix 8 ends an octal reading there.
    return d >= 0 && d < radix ? d : -1;
}

// Hexadecimal and octal literals are Integer (16-bit) or Long (32-bit) in the
// runtime, so &HFFFF reads as -1 and &HFFFFF as 1048575; more digits overflow.
double radixValue(QStringView digits, int radix)
{
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c, radix);
        if (d < 0)
            break;
        value = value * radix + d;
        // The check after each digit keeps the value at most 0xFFFFFFFF before the next multiply,
        // so quint64 never wraps. &H100000000 overflows at its ninth digit.
        if (value > 0xFFFFFFFFull)
            throw RuntimeError(vbErr::Overflow);
    }
    // No digits gives 0. &H8000 reads as -32768, and &HFFFFFFFF as -1 through the 32-bit cast.
    if (value <= 0xFFFF)
        return static_cast<qint16>(static_cast<quint16>(value));
    return static_cast<qint32>(static_cast<quint32>(value));
}

}  // namespace

double Val(QStringView text)
{
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!isSkippedByVal(c))
            compact.append(c);
    }
    // After "&", H or O picks the radix. A bare octal digit reads as octal ("&17" is 15), and
    // anything else ("&X1") gives 0.
    if (compact.startsWith(u'&') && compact.size() > 1) {
        const QChar prefix = compact.at(1).toUpper();
        if (prefix == u'H')
            return radixValue(QStringView(compact).mid(2), 16);
        if (prefix == u'O')
            return radixValue(QStringView(compact).mid(2), 8);
        if (digitValue(prefix, 8) >= 0)
            return radixValue(QStringView(compact).mid(1), 8);
        return 0;
    }

    // Longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
    QByteArray number;
    qsizetype i = 0;
    const qsizetype n = compact.size();
    if (i < n && (compact[i] == u'+' || compact[i] == u'-'))
        number.append(static_cast<char>(compact[i++].unicode()));
    bool digits = false;
    // isDigit alone would also take digits of other scripts, which strtod cannot read, so only
    // ASCII is kept.
    while (i < n && compact[i].isDigit() && compact[i].unicode() < 128) {
        number.append(static_cast<char>(compact[i++].unicode()));
        digits = true;
    }
    if (i < n && compact[i] == u'.') {
        number.append('.');
        ++i;
        while (i < n && compact[i].unicode() >= u'0' && compact[i].unicode() <= u'9') {
            number.append(static_cast<char>(compact[i++].unicode()));
            digits = true;
        }
    }
    // A sign or point with no digit ("-", ".") gives 0 without calling strtod.
    if (!digits)
        return 0;
    // D is an exponent letter too and is written as "e" for strtod. The exponent is kept only when
    // it has a digit, so "1E" reads as 1 and "2E+" as 2.
    if (i < n && (compact[i] == u'E' || compact[i] == u'e' || compact[i] == u'D' || compact[i] == u'd')) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (compact[j] == u'+' || compact[j] == u'-'))
            exponent.append(static_cast<char>(compact[j++].unicode()));
        bool expDigits = false;
        while (j < n && compact[j].unicode() >= u'0' && compact[j].unicode() <= u'9') {
            exponent.append(static_cast<char>(compact[j++].unicode()));
            expDigits = true;
        }
        if (expDigits)
            number.append(exponent);
    }
    return std::strtod(number.constData(), nullptr);
}

QString NumberText(double value)
{
    // Covers -0 too, which prints as "0".
    if (value == 0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole values below 1e15 print as plain integers (1e14 gives "100000000000000"). Others use
    // %.15G: 0.1 gives "0.1", and 1e15 gives "1E+15".
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));

    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return QString::fromLatin1(buffer);
}

std::optional<double> ParseNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Unlike Val, each character after the prefix must be a digit of the radix. "&H" alone falls
    // to the path below, where '&' is refused.
    if (t.startsWith(u'&') && t.size() > 2) {
        const QChar prefix = t.at(1).toUpper();
        const int radix = prefix == u'H' ? 16 : prefix == u'O' ? 8 : 0;
        if (radix == 0)
            return std::nullopt;
        for (QChar c : t.mid(2)) {
            if (digitValue(c, radix) < 0)
                return std::nullopt;
        }
        return radixValue(t.mid(2), radix);
    }
    QByteArray latin;
    latin.reserve(t.size());
    for (QChar c : t) {
        if (c.unicode() >= 128)
            return std::nullopt;
        char ch = static_cast<char>(c.unicode());
        if (ch == 'd' || ch == 'D')
            ch = 'e';
        latin.append(ch);
    }
    // strtod alone accepts "inf", "nan" and hexadecimal floats; the runtime does not.
    for (char ch : latin) {
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
            return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(latin.constData(), &end);
    // strtod must use the whole text and at least one character. "1e" stops before the "e", and
    // "+" reads nothing, so both give nothing.
    if (end != latin.constData() + latin.size() || end == latin.constData())
        return std::nullopt;
    return value;
}

double BankersRound(double value)
{
    // In the default rounding mode this rounds halves to even: 2.5 gives 2, and 3.5 gives 4.
    return std::nearbyint(value);
}

std::optional<qint16> RoundToInt16(double value)
{
    const double rounded = BankersRound(value);
    // Written so that NaN fits nowhere.
    if (!(rounded >= -32768 && rounded <= 32767))
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

qint16 CInt(double value)
{
    const std::optional<qint16> whole = RoundToInt16(value);
    if (!whole)
        throw RuntimeError(vbErr::Overflow);
    return *whole;
}

qint32 CLng(QStringView text)
{
    const std::optional<double> number = ParseNumber(text);
    if (!number)
        throw RuntimeError(vbErr::TypeMismatch);
    const double rounded = BankersRound(*number);
    // As in RoundToInt16, a NaN fails this test and raises overflow.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw RuntimeError(vbErr::Overflow);
    return static_cast<qint32>(rounded);
}

}  // namespace rt
