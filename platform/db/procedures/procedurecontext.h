#pragma once

#include "platform/db/procedures/blockparser.h"
#include "platform/db/serversession.h"

#include <QString>

#include <vector>

namespace db {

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
    // The value of an input argument: the literal, or the bound scalar's value.
    Variant In(int index) const;
    // The elements of an argument bound to a table parameter.
    const std::vector<Variant>& InTable(int index) const;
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
