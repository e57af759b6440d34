#pragma once

#include "platform/db/procedures/blockparser.h"
#include "platform/db/serversession.h"

#include <QString>

#include <initializer_list>
#include <span>
#include <vector>

namespace db {

// The column a procedure writes an argument to, as its table declares it.
// The procedures hold their arguments to these before writing them, so that a
// value the server would refuse is refused on every backend (the embedded one
// keeps whatever it is given), with the server's ORA numbers.
struct DeclaredColumn {
    enum class Type { Text, Number };

    const char* table;
    const char* name;
    Type type;
    int size;       // characters of a text; the precision of a number
    int scale;      // digits after the point of a number
    bool required;  // NOT NULL

    static constexpr DeclaredColumn Text(const char* table, const char* name, int width, bool required = false)
    {
        return {table, name, Type::Text, width, 0, required};
    }
    static constexpr DeclaredColumn Number(const char* table, const char* name, int precision, int scale = 0,
                                           bool required = false)
    {
        return {table, name, Type::Number, precision, scale, required};
    }

    // "CIRC_RULE"."RULE_NO", as the server names a column in its messages.
    QString QualifiedName() const;
};

// A value as the column would hold it, converted as the server converts it:
//  - text: NULL or "" is NULL, a number is its text, bytes are refused
//    (ORA-00932), and more characters than the width are refused (ORA-12899);
//  - number: NULL or "" is NULL, a text only when it is a plain decimal
//    number with blanks around it allowed (otherwise ORA-01722); then rounded
//    to the scale half away from zero, and refused beyond the precision
//    (ORA-01438).
// Whether a NULL is allowed is RequireColumnValue's question.
Variant ColumnValue(const Variant& value, const DeclaredColumn& column);
// Refuses a NULL for a required column (ORA-01400).
void RequireColumnValue(const Variant& value, const DeclaredColumn& column);

// The bind parameters a caller has declared for its block, by name in any case.
class ParameterStore {
public:
    virtual ~ParameterStore() = default;
    virtual bool HasParameter(const QString& name) const = 0;
    virtual bool IsTableParameter(const QString& name) const = 0;
    virtual Variant ParameterValue(const QString& name) const = 0;
    virtual const std::vector<Variant>& TableElements(const QString& name) const = 0;
    virtual void SetParameterValue(const QString& name, const Variant& value) = 0;
};

// What a server procedure receives: the session it runs on and its arguments.
class ProcedureContext {
public:
    ProcedureContext(ServerSession& session, const ParsedCall& call, ParameterStore* parameters);

    ServerSession& session() const { return m_session; }
    const QString& name() const { return m_call.name; }
    int ArgumentCount() const { return static_cast<int>(m_call.arguments.size()); }

    // Refuses the call unless it has exactly this many arguments (PLS-00306).
    void RequireArguments(int count) const;
    // For a procedure with several argument lists: refuses the call unless
    // its argument count is one of these (PLS-00306), and returns the count.
    int RequireArguments(std::initializer_list<int> counts) const;
    // The value of an input argument: the literal, or the bound scalar's value.
    Variant In(int index) const;
    // The elements of an argument bound to a table parameter.
    const std::vector<Variant>& InTable(int index) const;
    // An input argument held to the column it is written to: ColumnValue,
    // then RequireColumnValue.
    Variant In(int index, const DeclaredColumn& column) const;
    // The arguments from first on held to the columns, one argument per
    // column in order. Every value is converted before any is found missing,
    // as a row is checked when it is written: a text too long is reported
    // before a NULL key.
    std::vector<Variant> InColumns(std::span<const DeclaredColumn> columns, int first = 0) const;
    // Sets an output argument; it must be a bind.
    void Out(int index, const Variant& value) const;

private:
    [[noreturn]] void wrongArguments() const;
    const CallArgument& argument(int index) const;

    ServerSession& m_session;
    const ParsedCall& m_call;
    ParameterStore* m_parameters;
};

}  // namespace db
