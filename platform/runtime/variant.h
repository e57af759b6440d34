#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>
#include <variant>

// A value as the classic runtime's Variant holds it: Empty (never assigned),
// Null (the database's NULL), or a Boolean, whole number, double, text or
// byte array. Query results, bound parameters and the system's loosely typed
// globals are made of these.
class Variant {
public:
    enum class Kind : quint8 { Empty, Null, Boolean, Long, Double, Text, Bytes };

    Variant() noexcept = default;
    Variant(bool value) : m_value(value) {}
    Variant(int value) : m_value(static_cast<qint64>(value)) {}
    Variant(qint64 value) : m_value(value) {}
    Variant(double value) : m_value(value) {}
    Variant(const QString& value) : m_value(value) {}
    Variant(QString&& value) noexcept : m_value(std::move(value)) {}
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(const char16_t* text) : m_value(QString::fromUtf16(text)) {}
    Variant(const QByteArray& bytes) : m_value(bytes) {}

    static Variant Null() { Variant v; v.m_value = NullValue{}; return v; }

    Kind kind() const noexcept { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isText() const noexcept { return kind() == Kind::Text; }
    bool isNumber() const noexcept { return kind() == Kind::Long || kind() == Kind::Double; }
    bool isBytes() const noexcept { return kind() == Kind::Bytes; }

    // The text a concatenation with "" gives: Empty and Null become "",
    // numbers their general format, Booleans "True" or "False".
    QString toText() const;
    // As CDbl: Empty is 0, text must hold a number (else error 13), Null is error 94.
    double toDouble() const;
    // As CLng with 64-bit range: toDouble rounded half to even, error 6 beyond range.
    qint64 toLong() const;
    bool toBool() const;
    QByteArray toBytes() const;

    // Direct access when the kind is known; error 13 otherwise.
    const QString& textRef() const;

    // Structural equality (same kind and value; whole and double numbers
    // compare by value). Not the runtime's Null-propagating "=".
    friend bool operator==(const Variant& a, const Variant& b);

private:
    struct NullValue {
        bool operator==(const NullValue&) const = default;
    };
    std::variant<std::monostate, NullValue, bool, qint64, double, QString, QByteArray> m_value;
};

// For test failure output.
void PrintTo(const Variant& value, std::ostream* os);
