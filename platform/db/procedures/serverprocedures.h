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

// xt_log_detl(log type, worker, computer, location name, MARC record number,
// property number, reader id, data1, data2, data3): one operation-log row,
// stamped with the server's date and time.
void xt_log_detl(ProcedureContext& call);

// XT_wkr_job_qty(job, worker, kind, volume, amount): adds to the worker's
// counters of the job for the server's day.
void XT_wkr_job_qty(ProcedureContext& call);

// LT_circ_rule(rule_no, rule_name, time_unit, norm_term, ..., keep_book_qty,
// renew_calc_flag, rule_flag, resp_wkr): the circ_rule columns rule_no to
// rule_flag in table order and the worker who saves them; updates the rule of
// that code or inserts it.
void LT_circ_rule(ProcedureContext& call);

}  // namespace db
