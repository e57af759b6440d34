#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"

namespace db {

void SYS_GetServerDate(ProcedureContext& call)
{
    call.RequireArguments(1);
    // Date and time run together; callers cut the first 10 and the last 8 characters.
    call.Out(0, ServerClock::Now(call.session()).toString(QStringLiteral("yyyy-MM-ddhh:mm:ss")));
}

}  // namespace db
