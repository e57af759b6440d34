/*
 * Lists the built-in procedures under the names callers send; the registry upper-cases them. The
 * list is built once, and SYS_GetServerDate is the only entry marked as only reading; every other
 * entry keeps the default of false.
 */
#include "platform/db/procedures/serverprocedures.h"

namespace db {

const std::vector<ServerProcedure>& ServerProcedures()
{
    static const std::vector<ServerProcedure> list = {
        {"SYS_GetServerDate", &SYS_GetServerDate, true},
        {"xt_log_detl", &xt_log_detl},
        {"XT_wkr_job_qty", &XT_wkr_job_qty},
        {"LT_circ_rule", &LT_circ_rule},
        {"LT_lendbook", &LT_lendbook},
        {"LT_lendbook_new", &LT_lendbook_new},
        {"LT_retbook_new", &LT_retbook_new},
        {"LT_retpregbook", &LT_retpregbook},
        {"LT_UPD_reader_volt_lst", &LT_UPD_reader_volt_lst},
        {"LT_UPD_reader_new", &LT_UPD_reader_new},
        {"LT_ModiLoca", &LT_ModiLoca},
        {"lt_recover_curloca", &lt_recover_curloca},
        {"LT_reader_volt_lst", &LT_reader_volt_lst},
        {"LT_UPD_exceed_fine_lst", &LT_UPD_exceed_fine_lst},
        {"INSERT_DEPOSIT_ACCOUNT_LST", &INSERT_DEPOSIT_ACCOUNT_LST},
        {"XT_reader_credit", &XT_reader_credit},
        {"LT_COMMON.GetReaderData", &LT_COMMON_GetReaderData},
    };
    return list;
}

}  // namespace db
