#include "core/oplog.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "platform/runtime/conversion.h"

SelectResult gvarRights;
bool gblnWorkerCode2 = false;

namespace {

// A log or counter write is a side note to the caller's work: its failure is
// kept in the daily log, and the record is cleared so that the caller's next
// report is about its own failure, not this one.
qint16 runSideCall(const QString& call)
{
    gstrSQL = call;
    if (LIB_DB_CallProc(gstrSQL, 0) == 0)
        return 0;
    LIB_WriteLogFile(LastError.gstrErrProc, LastError.gstrErrDesc, 0);
    LIB_WriteLogFile(LastError.gstrErrProc, call, 0);
    LastError.gintErrKind = ERR_KIND_NONE;
    LastError.gstrErrMsgID.clear();
    LastError.gstrErrDesc.clear();
    LastError.gstrErrProc.clear();
    return -1;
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
        return runSideCall(call);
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
