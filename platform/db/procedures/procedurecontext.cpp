#include "platform/db/procedures/procedurecontext.h"

#include "platform/db/dberror.h"

namespace db {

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
    if (index < 0 || index >= ArgumentCount())
        wrongArguments();
    return m_call.arguments[static_cast<size_t>(index)];
}

void ProcedureContext::RequireArguments(int count) const
{
    if (ArgumentCount() != count)
        wrongArguments();
}

Variant ProcedureContext::In(int index) const
{
    const CallArgument& a = argument(index);
    if (!a.isBind)
        return a.literal;
    if (m_parameters->IsTableParameter(a.bindName))
        wrongArguments();
    return m_parameters->ParameterValue(a.bindName);
}

const std::vector<Variant>& ProcedureContext::InTable(int index) const
{
    const CallArgument& a = argument(index);
    if (!a.isBind || !m_parameters->IsTableParameter(a.bindName))
        wrongArguments();
    return m_parameters->TableElements(a.bindName);
}

void ProcedureContext::Out(int index, const Variant& value) const
{
    const CallArgument& a = argument(index);
    if (!a.isBind || m_parameters->IsTableParameter(a.bindName)) {
        throw DbError(ora::PlsqlCompilationError,
                      QStringLiteral("line 1, column 7: PLS-00363: expression cannot be used as an assignment target"));
    }
    m_parameters->SetParameterValue(a.bindName, value);
}

}  // namespace db
