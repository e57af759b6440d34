/*
 * Converts a procedure's call arguments to the values their declared columns would accept, and
 * reads and writes those arguments. NumberValue and TextValue hold a value to a column's type,
 * width, precision and scale, and ColumnValue picks between them. RequireColumnValue then refuses
 * a NULL for a required column. ProcedureContext resolves an argument index either to a parsed
 * literal or to a named bind in the ParameterStore. Every refusal is thrown as a DbError carrying
 * the server's error number.
 */
#include "platform/db/procedures/procedurecontext.h"

#include "platform/db/dberror.h"
#include "platform/runtime/format.h"

#include <QRegularExpression>

#include <cmath>

namespace db {

namespace {

[[noreturn]] void invalidNumber()
{
    throw DbError(ora::InvalidNumber, QStringLiteral("invalid number"));
}

// Empty and null become NULL. A long or double is taken as a double. A text must match the decimal
// pattern. Any other kind is an invalid number.
Variant NumberValue(const Variant& value, const DeclaredColumn& column)
{
    double number = 0;
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return Variant::Null();
    case Variant::Kind::Long:
    case Variant::Kind::Double:
        number = value.toDouble();
        break;
    case Variant::Kind::Text: {
        if (value.textRef().isEmpty())
            return Variant::Null();
        // Built once; it accepts an optional sign, digits with an optional point ("12", "12.",
        // "12.5") or a leading point (".5"), an optional exponent, and blanks on either side. A
        // text such as "1,5", "inf" or "nan" does not match.
        static const QRegularExpression decimal(
            QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
        if (!decimal.match(value.textRef()).hasMatch())
            invalidNumber();
        // Trimmed because the pattern lets blanks surround the number.
        number = value.textRef().trimmed().toDouble();
        break;
    }
    default:
        invalidNumber();
    }
    // A long or double argument can itself carry NaN, which no column holds.
    if (std::isnan(number))
        invalidNumber();
    // Rounded on its decimal digits, half away from zero, as the server
    // rounds to a column's scale.
    if (std::isfinite(number)) {
        // Scale 2 gives the pattern "0.00" and scale 0 gives "0"; with scale 2, 0.125 is formatted
        // as "0.13" and read back as 0.13.
        const QString pattern = column.scale > 0 ? QStringLiteral("0.") + QString(column.scale, u'0') : QStringLiteral("0");
        number = rt::Format(Variant(number), pattern).toDouble();
    }
    // At most size minus scale integer digits: a column declared Number(14, 2) takes values whose
    // magnitude is below 10^12, so 1e12 is refused. An infinity, such as the text "1e999", fails
    // here as well.
    if (!std::isfinite(number) || std::fabs(number) >= std::pow(10.0, column.size - column.scale)) {
        throw DbError(ora::ValueLargerThanPrecision,
                      QStringLiteral("value larger than specified precision allowed for this column"));
    }
    return number;
}

// Bytes are refused. Any other kind goes through toText, and an empty result is NULL like a
// missing value. The width is compared with the QString length in UTF-16 units, so with width 10,
// ten units pass and eleven are refused.
Variant TextValue(const Variant& value, const DeclaredColumn& column)
{
    if (value.isEmpty() || value.isNull())
        return Variant::Null();
    if (value.isBytes())
        throw DbError(ora::InconsistentDatatypes, QStringLiteral("inconsistent datatypes: expected CHAR got BINARY"));
    const QString text = value.toText();
    if (text.isEmpty())
        return Variant::Null();
    if (text.size() > column.size) {
        throw DbError(ora::ValueTooLarge, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)")
                                              .arg(column.QualifiedName())
                                              .arg(text.size())
                                              .arg(column.size));
    }
    return text;
}

}  // namespace

QString DeclaredColumn::QualifiedName() const
{
    // The table and column are Latin-1 C strings, upper-cased and each put in double quotes.
    return QStringLiteral("\"%1\".\"%2\"").arg(QString::fromLatin1(table).toUpper(), QString::fromLatin1(name).toUpper());
}

Variant ColumnValue(const Variant& value, const DeclaredColumn& column)
{
    // Every type other than Number is converted as text.
    return column.type == DeclaredColumn::Type::Number ? NumberValue(value, column) : TextValue(value, column);
}

void RequireColumnValue(const Variant& value, const DeclaredColumn& column)
{
    // When this runs after ColumnValue, an empty text has already become NULL, so "" is refused
    // here too.
    if (column.required && (value.isNull() || value.isEmpty()))
        throw DbError(ora::CannotInsertNull, QStringLiteral("cannot insert NULL into (%1)").arg(column.QualifiedName()));
}

// Keeps references to the session and the parsed call, so both must outlive the context. The
// parameter store is dereferenced only for bind arguments, so a call with only literals never
// touches it.
ProcedureContext::ProcedureContext(ServerSession& session, const ParsedCall& call, ParameterStore* parameters)
    : m_session(session), m_call(call), m_parameters(parameters)
{
}

void ProcedureContext::wrongArguments() const
{
    throw DbError(ora::PlsqlCompilationError,
                  QStringLiteral("line 1, column 7: PLS-00306: wrong number or types of arguments in call to '%1'")
                      .arg(m_call.name.toUpper()));
}

const CallArgument& ProcedureContext::argument(int index) const
{
    // An index past the end is reported as a wrong call rather than read out of range.
    if (index < 0 || index >= ArgumentCount())
        wrongArguments();
    return m_call.arguments[static_cast<size_t>(index)];
}

void ProcedureContext::RequireArguments(int count) const
{
    if (ArgumentCount() != count)
        wrongArguments();
}

int ProcedureContext::RequireArguments(std::initializer_list<int> counts) const
{
    for (int count : counts) {
        if (ArgumentCount() == count)
            return count;
    }
    // No listed count matched; wrongArguments never returns.
    wrongArguments();
}

Variant ProcedureContext::In(int index) const
{
    const CallArgument& a = argument(index);
    if (!a.isBind)
        return a.literal;
    // A table bind cannot serve as a scalar input.
    if (m_parameters->IsTableParameter(a.bindName))
        wrongArguments();
    return m_parameters->ParameterValue(a.bindName);
}

const std::vector<Variant>& ProcedureContext::InTable(int index) const
{
    const CallArgument& a = argument(index);
    // Only a bind whose parameter is a table yields elements; a literal or a scalar bind is a
    // wrong call.
    if (!a.isBind || !m_parameters->IsTableParameter(a.bindName))
        wrongArguments();
    return m_parameters->TableElements(a.bindName);
}

Variant ProcedureContext::In(int index, const DeclaredColumn& column) const
{
    Variant value = ColumnValue(In(index), column);
    RequireColumnValue(value, column);
    return value;
}

std::vector<Variant> ProcedureContext::InColumns(std::span<const DeclaredColumn> columns, int first) const
{
    std::vector<Variant> values;
    values.reserve(columns.size());
    for (const DeclaredColumn& column : columns)
        values.push_back(ColumnValue(In(first + static_cast<int>(values.size())), column));
    // A second pass, so that conversion errors from later columns win over a NULL in an earlier
    // required column.
    for (size_t i = 0; i < columns.size(); ++i)
        RequireColumnValue(values[i], columns[i]);
    return values;
}

void ProcedureContext::Out(int index, const Variant& value) const
{
    const CallArgument& a = argument(index);
    // A literal, or a table parameter, cannot receive a scalar result.
    if (!a.isBind || m_parameters->IsTableParameter(a.bindName)) {
        throw DbError(ora::PlsqlCompilationError,
                      QStringLiteral("line 1, column 7: PLS-00363: expression cannot be used as an assignment target"));
    }
    m_parameters->SetParameterValue(a.bindName, value);
}

}  // namespace db
