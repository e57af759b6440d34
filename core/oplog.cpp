#include "core/oplog.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "platform/db/dberror.h"
#include "platform/runtime/conversion.h"

#include <exception>

SelectResult gvarRights;
bool gblnWorkerCode2 = false;

namespace {

// A counter row another session holds past the lock timeout is tried again
// after the caller's commit, each try waiting up to the lock timeout for it.
constexpr int kHeldCounterTries = 3;

// The record is cleared so that the caller's next report is about its own
// failure, not this one.
void clearSideCallFailure()
{
    LastError.gintErrKind = ERR_KIND_NONE;
    LastError.gstrErrMsgID.clear();
    LastError.gstrErrDesc.clear();
    LastError.gstrErrProc.clear();
}

void logSideCallFailure(const QString& call)
{
    LIB_WriteLogFile(LastError.gstrErrProc, LastError.gstrErrDesc, 0);
    LIB_WriteLogFile(LastError.gstrErrProc, call, 0);
}

// A log or counter write is a side note to the caller's work: its failure is
// kept in the daily log.
qint16 runSideCall(const QString& call)
{
    gstrSQL = call;
    if (LIB_DB_CallProc(gstrSQL, 0) == 0)
        return 0;
    logSideCallFailure(call);
    clearSideCallFailure();
    return -1;
}

// The count whose row was held, made once the caller's work is committed and
// its own locks are gone: it waits its turn for the row, and only a count
// that still cannot be made reaches the daily log. The caller's statement,
// result and record are left as its commit left them.
void addHeldCount(const QString& call)
{
    const QString statement = gstrSQL;
    const qint16 returned = gintRet;
    const LastErrorRecord pending = LastError;
    try {
        for (int tried = 1;; ++tried) {
            gstrSQL = call;
            if (LIB_DB_CallProc(gstrSQL, 0) == 0)
                break;
            if (!LIB_IsRowHeld(LastError.glngOraErr) || tried == kHeldCounterTries) {
                logSideCallFailure(call);
                break;
            }
        }
    } catch (const std::exception&) {
        // It runs inside the caller's commit, which has succeeded.
    }
    gstrSQL = statement;
    gintRet = returned;
    LastError = pending;
}

}  // namespace

qint16 LIB_WriteLogDetail(const QString& logType, const QString& marcRecNo, const QString& propNo, const QString& certId,
                          const QString& data1, const QString& data2, const QString& data3)
{
    try {
        const QStringList values = {logType, gstrWorkerNo, gstrComputerName, GetLocationName(gstrLocation),
                                    marcRecNo, propNo, certId, data1, data2, data3};
        QStringList literals;
        for (const QString& value : values)
            literals.append(LIB_SqlQuote(value));
        return runSideCall(QStringLiteral(" xt_log_detl ") + literals.join(u','));
    } catch (const std::exception&) {
        return -1;
    }
}

qint16 LIB_AddJobQty(const QString& jobType, qint32 kind, qint32 volume, double amount)
{
    try {
        const QString call = QStringLiteral("XT_wkr_job_qty %1,%2,%3,%4,%5")
                                 .arg(LIB_SqlQuote(jobType), LIB_SqlQuote(LIB_GetEnv(4).toText()))
                                 .arg(kind)
                                 .arg(volume)
                                 .arg(rt::NumberText(amount));
        gstrSQL = call;
        if (LIB_DB_CallProc(gstrSQL, 0) == 0)
            return 0;
        if (!LIB_IsRowHeld(LastError.glngOraErr)) {
            logSideCallFailure(call);
            clearSideCallFailure();
            return -1;
        }
        // Another session holds the worker's counter row of the day (his
        // desk at another workstation, say) past the lock timeout. The
        // caller's work goes on without it, and the count follows the
        // commit rather than being lost.
        clearSideCallFailure();
        LIB_DB_AfterCommit([call] { addHeldCount(call); });
        return -1;
    } catch (const std::exception&) {
        return -1;
    }
}

qint16 LIB_CheckRight(const QString& code, qint16& kind, bool showMessage)
{
    try {
        if (gstrWorkerNo == QLatin1String("ROOT"))
            return -1;
        switch (kind) {
        case 0:
            for (qsizetype row = 2; row <= gvarRights.RowCount() + 1; ++row) {
                if (gvarRights(row, 0).toText() == code)
                    return -1;
            }
            break;
        case 4:
            return -1;
        case 5:
            return gblnWorkerCode2 ? -1 : 0;
        default:
            break;
        }
        if (showMessage)
            LIB_ShowMsg(QStringLiteral("ECM504"), 0);
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void LIB_ExitSystem()
{
    if (LIB_DB_Close() < 0)
        LIB_ErrorHandle();
    core::EndProgram(0);
}
