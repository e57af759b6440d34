/*
 * Keeps one process-wide table of callable procedures keyed by the upper-cased name, so lookups
 * ignore case. The table is seeded on first use from ServerProcedures and can then be changed by
 * RegisterProcedure and UnregisterProcedure. ProcedureOnlyReads consults the built-in list rather
 * than this table.
 */
#include "platform/db/procedures/registry.h"

#include "platform/db/procedures/serverprocedures.h"

#include <QHash>

namespace db {

namespace {

QHash<QString, Procedure>& procedures()
{
    // Filled once, on the first call, by the thread-safe initialisation of a function-local
    // static.
    static QHash<QString, Procedure> table = [] {
        QHash<QString, Procedure> builtIn;
        for (const ServerProcedure& p : ServerProcedures())
            builtIn.insert(QString::fromLatin1(p.name).toUpper(), p.body);
        return builtIn;
    }();
    return table;
}

}  // namespace

const Procedure* FindProcedure(const QString& name)
{
    const auto& table = procedures();
    auto it = table.constFind(name.toUpper());
    // The pointer refers into the hash, so a later insert or remove can invalidate it.
    return it == table.constEnd() ? nullptr : &it.value();
}

bool ProcedureOnlyReads(const QString& name)
{
    // Because the built-in list is checked and not the table, a replacement keeps the read-only
    // flag of the name it replaced.
    for (const ServerProcedure& p : ServerProcedures()) {
        if (p.onlyReads && name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Procedure RegisterProcedure(const QString& name, Procedure procedure)
{
    // take yields an empty std::function when nothing was registered under the name.
    Procedure previous = procedures().take(name.toUpper());
    procedures().insert(name.toUpper(), std::move(procedure));
    return previous;
}

void UnregisterProcedure(const QString& name)
{
    procedures().remove(name.toUpper());
}

}  // namespace db
