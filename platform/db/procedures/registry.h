#pragma once

#include "platform/db/procedures/procedurecontext.h"

#include <functional>

namespace db {

// A server procedure. It runs on the caller's session inside the caller's
// transaction, never commits, and reports failures by throwing DbError; the
// layer undoes everything it did when it throws.
using Procedure = std::function<void(ProcedureContext&)>;

// The procedure registered under a name (any case), or null. The server's own
// procedures are always registered.
const Procedure* FindProcedure(const QString& name);

// True for a procedure of the server's own that only reads (its clock): the
// layer runs it without opening a transaction for it. A procedure registered
// in its place is taken to read only as well.
bool ProcedureOnlyReads(const QString& name);

// Adds or replaces a procedure; returns the one it replaced, if any.
Procedure RegisterProcedure(const QString& name, Procedure procedure);
void UnregisterProcedure(const QString& name);

}  // namespace db
