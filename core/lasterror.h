#pragma once

#include <QString>

// The last-error record: what the last failing helper left for the error
// reporter. Helpers fill it and never clear it; only the reporter clears it,
// all but glngOraErr.
struct LastErrorRecord {
    qint32 gintErrKind = 0;  // 0 nothing recorded, 1001 connect, 1003 select, 1005 statement or call, 1007 log file,
                             // 1009 a checked statement changed other rows than expected,
                             // 1011 a commit whose answer the lost connection took, settled after the reconnect
    qint32 glngOraErr = 0;   // ORA number of the failure; the run-time error number for log failures, and for
                             // connect failures whose text names no ORA number
    QString gstrErrMsgID;    // a message code a caller may leave for the reporter; kind 1009 shows it
    QString gstrErrDesc;
    QString gstrErrProc;     // the failing helper's name
};

extern LastErrorRecord LastError;

inline constexpr qint32 ERR_KIND_NONE = 0;
inline constexpr qint32 ERR_KIND_CONNECT = 1001;
inline constexpr qint32 ERR_KIND_SELECT = 1003;
inline constexpr qint32 ERR_KIND_EXECUTE = 1005;
inline constexpr qint32 ERR_KIND_LOGFILE = 1007;
inline constexpr qint32 ERR_KIND_ROWS_CHANGED = 1009;
// The commit lost its connection after the COMMIT went out, and the worker
// has already been offered the reconnect: the reporter shows the message in
// gstrErrMsgID (what became of the work) and offers no second reconnect.
// glngOraErr keeps the lost connection's number.
inline constexpr qint32 ERR_KIND_COMMIT_LOST = 1011;

// True for the ORA numbers the reporter takes for a lost connection (28,
// 1041, 3113, 3114), the ones whose report offers to connect anew.
bool LIB_IsConnectionLost(qint32 oraNumber);

// True for a row another session held: past the lock timeout (54), or in a
// deadlock the server broke by failing this statement (60). Either way the
// statement wrote nothing, and the worker is told the record is held.
bool LIB_IsRowHeld(qint32 oraNumber);

// What kind 1009 shows when the caller left no message of its own.
inline constexpr char16_t kRowsChangedMessage[] = u"E该记录已被其他工作站修改，请重新读取后再试。";

// What a lock timeout (ORA-00054) tells the worker where a transaction
// holds the whole library (SQLite): no record is held, another desk is
// writing and holds the library's write lock, and a try later goes through.
inline constexpr char16_t kLibraryBusyMessage[] = u"E其他工作站正在使用数据库，请稍后再试!";

// Reports the current failure (the record, or the pending run-time error in
// Err when nothing is recorded) and clears both. Returns -1 only for run-time
// error 364, telling the calling window to unload itself.
qint16 LIB_ErrorHandle();

// The reporter's reconnect after a lost connection: asks whether to
// reconnect, and after a failed attempt whether to try again, until the
// worker cancels or the connect succeeds, which it announces. True when
// connected. A failed attempt leaves its own record (kind 1001). gstrSQL and
// gvarResult are the caller's afterwards, whatever the connects read.
bool LIB_OfferReconnect();

// Inside a catch block: makes the exception in flight the pending run-time
// error (Err) for the reporter. A database failure no helper caught is the
// client's automation error (440); anything else unexpected is error 51.
void LIB_SetErrFromCurrentException();
