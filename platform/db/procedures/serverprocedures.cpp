#include "platform/db/procedures/serverprocedures.h"

namespace db {

const std::vector<ServerProcedure>& ServerProcedures()
{
    static const std::vector<ServerProcedure> list = {
        {"SYS_GetServerDate", &SYS_GetServerDate},
    };
    return list;
}

}  // namespace db
