#pragma once

// The operation log, the workload counters, the rights check and the
// program's end.

#include "core/selectresult.h"

#include <QString>

// Set by the login: the worker's module rights (column 0 modu_code) and code-2 flag.
extern SelectResult gvarRights;
extern bool gblnWorkerCode2;

// One operation-log row through the server procedure xt_log_detl, stamped
// with the worker, computer and location. 0, or -1 when the write failed.
// A failure never reaches the caller's error report: it is written to the
// daily log and the last-error record is cleared, and the caller's
// transaction goes on (the failed call undid only itself).
qint16 LIB_WriteLogDetail(const QString& logType, const QString& marcRecNo = {}, const QString& propNo = {},
                          const QString& certId = {}, const QString& data1 = {}, const QString& data2 = {},
                          const QString& data3 = {});

// Adds to the logged-in worker's counters of a job through XT_wkr_job_qty,
// in the caller's transaction: 0, or -1 when not counted there. A counter
// row another session holds past the lock timeout does not hold back the
// caller's work: the count is made after its commit (LIB_DB_AfterCommit),
// waiting its turn for the row a few lock timeouts at most, and dropped with
// a rollback; only a count that cannot be made then, or that fails
// otherwise, is written to the daily log as the log's failures are.
qint16 LIB_AddJobQty(const QString& jobType, qint32 kind, qint32 volume, double amount);

// Whether the logged-in worker holds a right: ROOT holds all; kind 0 looks
// the code up in gvarRights (exact text), kind 4 always holds, kind 5 is the
// code-2 flag; any other kind does not hold. When refused and showMessage is
// set, "ECM504" is shown (never for kind 5). -1 true, 0 false.
qint16 LIB_CheckRight(const QString& code, qint16& kind, bool showMessage);

// Closes the database and ends the program at once (see core::EndProgram);
// under a test's exit handler it returns, and so must its caller.
void LIB_ExitSystem();
