#include "core/lasterror.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "platform/db/dberror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/screen.h"

#include <QScopeGuard>

LastErrorRecord LastError;

namespace {

// Unique keys whose violation has a message of its own. Longer names come
// before the names they begin with, so the first contained name is the one
// violated.
const std::pair<const char*, const char16_t*> kUniqueKeyMessages[] = {
    {"INDI_BARCODE_IDX", u"E条码号重复!"},
    {"PK_INDI_ACCT", u"E财产号重复!"},
    {"PK_CALL_NO_LST", u"E索书号重复!"},
    {"PK_ORDER", u"E订购号重复!"},
    {"PK_ASORD_CATA_DETL", u"E征订号重复!"},
    {"PK_ASORD_CATA", u"E征订目录重复!"},
    {"PK_INPUT_BATCH", u"E批次号重复!"},
    {"PK_CHECK_ACCT", u"E验收批次号重复!"},
    {"PK_READER_CERT", u"E读者条码号重复!"},
    {"PK_READER", u"E读者证件号重复!"},
    {"PK_LOCATION_FUND_DETL", u"E订户经费重复!"},
};

// Child-row failures by the parent named after "_RE" in the constraint's
// name (FK_<child>_RE_<parent>).
const std::pair<const char*, const char16_t*> kChildRowMessages[] = {
    {"ITEM", u"E该财产已经被相关记录引用!"},
    {"CALL", u"E该索书号已经被相关记录引用!"},
    {"MARC", u"E该MARC已经被相关记录引用!"},
    {"READER", u"E该读者已经被相关记录引用!"},
};

QString uniqueKeyMessage(const QString& description)
{
    for (const auto& [name, message] : kUniqueKeyMessages) {
        if (description.contains(QLatin1String(name)))
            return QString::fromUtf16(message);
    }
    return QStringLiteral("ECM010");
}

QString childRowMessage(const QString& description)
{
    const qsizetype re = description.indexOf(QLatin1String("_RE"));
    for (const auto& [word, message] : kChildRowMessages) {
        const qsizetype found = description.indexOf(QLatin1String(word));
        if (found >= 0 && (re < 0 || found > re))
            return QString::fromUtf16(message);
    }
    return QStringLiteral("ECM011");
}

// The report does not check its own log writes. A failed one leaves the
// record as it found it: callers read the ORA number after the report, and
// the file error must not take its place.
void writeLog(const QString& text)
{
    if (!LIB_GetEnv(8).toBool())
        return;
    const LastErrorRecord reported = LastError;
    if (LIB_WriteLogFile(reported.gstrErrProc, text, 0) != 0)
        LastError = reported;
}

}  // namespace

bool LIB_IsConnectionLost(qint32 oraNumber)
{
    return oraNumber == db::ora::SessionKilled || oraNumber == db::ora::HostdefExtensionMissing ||
           oraNumber == db::ora::EndOfFileOnChannel || oraNumber == db::ora::NotConnected;
}

bool LIB_IsRowHeld(qint32 oraNumber)
{
    return oraNumber == db::ora::ResourceBusy || oraNumber == db::ora::Deadlock;
}

// The failed statement is not repeated and an open transaction is gone; a
// failed attempt leaves its own record, which is what the reporter logs.
bool LIB_OfferReconnect()
{
    if (LIB_ShowMsg(QStringLiteral("S网络非正常中断，重新连接数据库？"), 0) != 1)
        return false;
    // A connect reads the server's version through gstrSQL and gvarResult.
    // The report this runs in logs the failed statement from gstrSQL after
    // it, and the caller may still read its result: both stay the caller's,
    // whether a connect succeeds or not.
    const QString statement = gstrSQL;
    const SelectResult result = gvarResult;
    const auto keepCallersStatement = qScopeGuard([&] {
        gstrSQL = statement;
        gvarResult = result;
    });
    for (;;) {
        gintRet = LIB_DB_Connect();
        if (gintRet == 0) {
            LIB_ShowMsg(QStringLiteral("I数据库连接成功！"), 0);
            return true;
        }
        if (LIB_ShowMsg(QStringLiteral("S数据库连接失败，重新连接数据库？"), 0) != 1)
            return false;
    }
}

qint16 LIB_ErrorHandle()
{
    Screen.SetMousePointer(vbDefault);
    const bool unloaded = LastError.gintErrKind == ERR_KIND_NONE && Err.Number == vbErr::ObjectUnloaded;
    switch (LastError.gintErrKind) {
    case ERR_KIND_NONE:
        if (!unloaded) {
            // Taken before the box: the box's own code may raise and clear errors.
            const QString description = Err.Description;
            LIB_ShowMsg(Err.Number == vbErr::InvalidProcedureCall ? QStringLiteral("ECM204")
                        : Err.Number == vbErr::Overflow           ? QStringLiteral("ECM205")
                                                                  : QStringLiteral("ECM206"),
                        0);
            writeLog(description);
        }
        break;
    case ERR_KIND_CONNECT:
        LIB_ShowMsg(QStringLiteral("与数据库连接失败，启动失败！"), 0);
        writeLog(LastError.gstrErrDesc);
        break;
    case ERR_KIND_SELECT:
    case ERR_KIND_EXECUTE: {
        const QString description = LastError.gstrErrDesc.toUpper();
        switch (LastError.glngOraErr) {
        case db::ora::UniqueConstraint:
            LIB_ShowMsg(uniqueKeyMessage(description), 0);
            break;
        case db::ora::ResourceBusy:
        case db::ora::Deadlock:
            // A deadlock the server broke by failing this statement met a
            // record another session holds, as a time-out does. On SQLite a
            // transaction locks the whole library: the time-out met another
            // desk's write lock, never a record anyone holds.
            LIB_ShowMsg(LIB_DB_TransactionHoldsLibrary() ? QString::fromUtf16(kLibraryBusyMessage)
                                                        : QStringLiteral("E该记录已经被锁定!"),
                        0);
            break;
        case db::ora::ChildRecordFound:
            LIB_ShowMsg(childRowMessage(description), 0);
            break;
        default:
            if (LIB_IsConnectionLost(LastError.glngOraErr)) {
                LIB_OfferReconnect();
                // A failed attempt leaves the hourglass up.
                Screen.SetMousePointer(vbDefault);
            } else {
                LIB_ShowMsg(QStringLiteral("ECM012"), 0);
            }
            break;
        }
        writeLog(LastError.gstrErrDesc);
        writeLog(gstrSQL);
        break;
    }
    case ERR_KIND_COMMIT_LOST:
        // The commit offered the reconnect itself and found out what it could
        // of the work; the message says which.
        LIB_ShowMsg(LastError.gstrErrMsgID, 0);
        writeLog(LastError.gstrErrDesc);
        writeLog(gstrSQL);
        break;
    case ERR_KIND_ROWS_CHANGED:
        // Another workstation changed the rows between the caller's reading
        // and its checked statement; the statement shows what was expected.
        LIB_ShowMsg(LastError.gstrErrMsgID.isEmpty() ? QString::fromUtf16(kRowsChangedMessage) : LastError.gstrErrMsgID, 0);
        writeLog(LastError.gstrErrDesc);
        writeLog(gstrSQL);
        break;
    default:
        LIB_ShowMsg(QStringLiteral("ECM002"), 0);
        writeLog(LastError.gstrErrDesc);
        break;
    }
    Err.Clear();
    LastError.gintErrKind = ERR_KIND_NONE;
    LastError.gstrErrMsgID.clear();
    LastError.gstrErrDesc.clear();
    LastError.gstrErrProc.clear();
    return unloaded ? -1 : 0;
}

void LIB_SetErrFromCurrentException()
{
    try {
        throw;
    } catch (const RuntimeError& error) {
        Err.Set(error);
    } catch (const db::DbError& error) {
        Err.Set(RuntimeError(vbErr::AutomationError, error.text()));
    } catch (const std::exception& error) {
        Err.Set(RuntimeError(vbErr::InternalError, QString::fromUtf8(error.what())));
    } catch (...) {
        Err.Set(RuntimeError(vbErr::InternalError));
    }
}
