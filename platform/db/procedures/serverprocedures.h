#pragma once

#include "platform/db/procedures/procedurecontext.h"

#include <vector>

namespace db {

struct ServerProcedure {
    const char* name;
    void (*body)(ProcedureContext&);
};

// Every procedure the server offers the client, by the name the client calls.
const std::vector<ServerProcedure>& ServerProcedures();

// SYS_GetServerDate(:date): the server's date and time as "yyyy-mm-ddhh:mm:ss".
void SYS_GetServerDate(ProcedureContext& call);

}  // namespace db
