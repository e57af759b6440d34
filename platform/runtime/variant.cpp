#include "platform/runtime/variant.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"

#include <cmath>
#include <limits>
#include <ostream>

QString Variant::toText() const
{
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Boolean:
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Long:
        return QString::number(std::get<qint64>(m_value));
    case Kind::Double:
        return rt::NumberText(std::get<double>(m_value));
    case Kind::Text:
        return std::get<QString>(m_value);
    case Kind::Bytes: {
        // The runtime reads a byte array as UTF-16 text, two bytes a character.
        const QByteArray& bytes = std::get<QByteArray>(m_value);
        // The integer division drops an odd final byte. The bytes are read in the machine's own
        // UTF-16 order, the order toBytes writes them in.
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }
    }
    return {};
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Null:
        throw RuntimeError(vbErr::InvalidUseOfNull);
    case Kind::Boolean:
        // True counts as -1 and False as 0.
        return std::get<bool>(m_value) ? -1 : 0;
    case Kind::Long:
        return static_cast<double>(std::get<qint64>(m_value));
    case Kind::Double:
        return std::get<double>(m_value);
    case Kind::Text:
        if (auto number = rt::ParseNumber(std::get<QString>(m_value)))
            return *number;
        throw RuntimeError(vbErr::TypeMismatch);
    case Kind::Bytes:
        throw RuntimeError(vbErr::TypeMismatch);
    }
    return 0;
}

qint64 Variant::toLong() const
{
    if (kind() == Kind::Long)
        return std::get<qint64>(m_value);
    if (kind() == Kind::Text) {
        // A whole number in text is read exactly, beyond a double's 53 bits.
        bool whole = false;
        const qint64 value = std::get<QString>(m_value).trimmed().toLongLong(&whole);
        if (whole)
            return value;
    }
    const double rounded = rt::BankersRound(toDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw RuntimeError(vbErr::Overflow);
    return static_cast<qint64>(rounded);
}

bool Variant::toBool() const
{
    switch (kind()) {
    case Kind::Boolean:
        return std::get<bool>(m_value);
    case Kind::Text: {
        const QString& t = std::get<QString>(m_value);
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return toDouble() != 0;
    }
    default:
        return toDouble() != 0;
    }
}

QByteArray Variant::toBytes() const
{
    if (kind() == Kind::Bytes)
        return std::get<QByteArray>(m_value);
    if (kind() == Kind::Empty || kind() == Kind::Null)
        return {};
    const QString text = toText();
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const QString& Variant::textRef() const
{
    if (const QString* text = std::get_if<QString>(&m_value))
        return *text;
    // The reference points into this Variant's stored text and stays valid only while the Variant
    // keeps that text.
    throw RuntimeError(vbErr::TypeMismatch);
}

bool operator==(const Variant& a, const Variant& b)
{
    // When isNumber holds for both, they compare as doubles whatever their kinds. Otherwise
    // std::variant equality needs the same alternative and equal values, so values of different
    // kinds are unequal.
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    return a.m_value == b.m_value;
}

// Empty and Null print by name, text in double quotes, bytes as hex, and every other kind through
// toText.
void PrintTo(const Variant& value, std::ostream* os)
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
        *os << "Empty";
        return;
    case Variant::Kind::Null:
        *os << "Null";
        return;
    case Variant::Kind::Text:
        *os << '"' << value.toText().toStdString() << '"';
        return;
    case Variant::Kind::Bytes:
        *os << "Bytes(" << value.toBytes().toHex().toStdString() << ')';
        return;
    default:
        *os << value.toText().toStdString();
        return;
    }
}
