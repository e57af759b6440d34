#pragma once

// The one database session of the process and the helpers through which
// every window reaches the database. The calling convention of the whole
// system: build the text in gstrSQL (literals through LIB_SqlQuote), call a
// helper, keep its result in gintRet, and on -1 call LIB_ErrorHandle.

#include "core/lasterror.h"
#include "core/selectresult.h"
#include "platform/db/oraclient.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

// The session and the database opened on it, replaced by a reconnect.
extern std::shared_ptr<OraSession> gOraSession;
extern std::shared_ptr<OraDatabase> gOraDatabase;

// The database opened on the session; error 91 when none is open.
OraDatabase& LIB_Database();

// What to open, set from the configuration file before the first connect.
extern QString gstrDbName;      // the DSN
extern QString gstrDbUser;
extern QString gstrDbPassword;  // in the clear, in memory only

// Shared by every caller by convention.
extern QString gstrSQL;
extern qint16 gintRet;
extern SelectResult gvarResult;

// Opens the session. 0, or -1 with kind 1001 recorded (the pointer is left as
// the hourglass; the reporter restores it), glngOraErr holding the ORA number
// the failure's text gives (1017 a bad account, 12541 no listener), or the
// run-time error's number when it gives none. The session and its database
// are replaced together or not at all: after -1 the ones before are still
// there.
qint16 LIB_DB_Connect();
// Does nothing: the session lives as long as the process.
qint16 LIB_DB_Close();
// Touches the server so that an idle session is not dropped. Silent: it
// leaves gstrSQL, gintRet and the last-error record as they were, also when
// it fails, as it runs between any two handlers (one of them perhaps waiting
// in a box with its statement in gstrSQL and its failure in the record).
void LIB_DB_KeepAlive();

// Begin and rollback always return 0. A begin inside a transaction is harmless.
// A routine holds its transaction in a DbTransaction (core/dbtransaction.h),
// which rolls back on every way out that does not commit.
qint16 LIB_DB_BeginTrans();
// 0 when the transaction committed; -1 with kind 1005 recorded when the
// commit failed: the transaction's work is then gone, and the caller must not
// report success. Without a connection (none opened, or the one there lost
// before the commit) it fails with ORA-03114.
//
// A connection lost after the COMMIT went to the server (PostgreSQL) leaves
// the outcome to the server, which may have committed. The commit then
// offers the reconnect itself (LIB_OfferReconnect) and asks the new session's
// server what became of the transaction, by the id its first write learned:
//  - committed: it tells the worker (kCommitKeptMessage) and returns 0, and
//    the caller shows its success as after any commit;
//  - not committed: -1 with kind 1011 recorded (ORA-03113), whose report says
//    that nothing was written (kCommitLostMessage);
//  - not known (the reconnect declined, the server unable to say): -1 with
//    kind 1011, whose report says so (kCommitUnknownMessage); never 0.
// The caller reports -1 as any failed commit; the reporter offers no second
// reconnect for kind 1011.
qint16 LIB_DB_CommitTrans();

// What a commit whose answer the lost connection took tells the worker.
inline constexpr char16_t kCommitKeptMessage[] = u"I本次操作在网络中断前已经提交，数据已保存！";
inline constexpr char16_t kCommitLostMessage[] = u"E本次操作在网络中断时没有提交，数据未作任何修改，请重新操作！";
inline constexpr char16_t kCommitUnknownMessage[] = u"E网络中断，无法确认本次操作是否已经提交，请查看数据后再操作！";
qint16 LIB_DB_Rollback();
// True where a transaction holds the whole library from its begin (SQLite's
// write lock) rather than the rows it locks: there no transaction may stay
// open while a window waits for the worker, or every other desk waits too.
bool LIB_DB_TransactionHoldsLibrary();
// After a failure, before its report (which clears the record): true when it
// was a commit whose answer the lost connection took, the server could not
// say what it kept (a library without commit marks), and the session is
// connected again, the worker having taken the reconnect. The server may
// hold the work, and it can be read now.
bool LIB_DB_CommitUnknownAfterReconnect();
// Reports the failure (LIB_ErrorHandle); when it was such a commit, then
// runs readAgain, in which the window reads again what it lists of the work
// from the server: the worker, told to look at the data before going on,
// sees the work listed where the server kept it.
void LIB_ErrorHandleReadAgain(const std::function<void()>& readAgain);

// Runs a query into a SelectResult. On failure the caller's result is left
// exactly as it was and kind 1003 is recorded. The option has no effect.
qint16 LIB_DB_Select(const QString& sql, SelectResult& result, qint16 option);
// LIB_DB_Select for a read by a key whose plan is the same whatever the
// key's value (a reader's loans by the reader, a copy by its number): on a
// server that plans each run for its values, the plan is made once and kept.
qint16 LIB_DB_SelectByKey(const QString& sql, SelectResult& result);
// One select of LIB_DB_SelectInTurn: its text and the result it fills.
struct SelectInTurn {
    QString sql;
    SelectResult* result;
    // A read by a key, as LIB_DB_SelectByKey reads.
    bool byKey = false;
};
// LIB_DB_Select of several selects in turn, for selects none of whose rows
// decides whether or how the next one runs: a server that costs a round trip
// a statement takes them together (db::Connection::RunInTurn). 0 when every
// select ran, each result filled; -1 at the first that failed, recorded as
// LIB_DB_Select records it (gstrSQL holding its text), the results of the
// ones before it filled and its own and the later ones' left as they were.
qint16 LIB_DB_SelectInTurn(std::span<const SelectInTurn> selects);
// LIB_DB_Select for queries whose text values may be DUMP texts: in Unicode
// MARC storage (gblnUnicodeMarc) every text value that begins "Typ=" or is
// "NULL" is replaced by the text it stands for (BM_DecodeDump). A value that
// cannot be decoded fails the select. Failures are recorded as LIB_DB_Select's.
qint16 LIB_DB_SelectDump(const QString& sql, SelectResult& result, qint16 option);
// LIB_DB_SelectDump of a brief-record query: in Unicode MARC storage the
// select list is first rewritten to dump its MARC brief columns
// (DumpMarcBriefColumns), and sql holds the rewritten text afterwards,
// whether the query succeeds or not.
qint16 LIB_DB_SelectMarc(QString& sql, SelectResult& result, qint16 option);
// A batch of a select's rows, laid out as LIB_DB_Select lays out a whole
// result (names, type codes, values, the spare row and column); false stops
// the select.
using SelectBatch = std::function<bool(const SelectResult& batch)>;
// LIB_DB_Select a batch at a time: the select's rows are read from the server
// batchRows at a time, each batch only once onBatch has taken the one before,
// so that however many rows it gives only a batch is held (the backend's
// cursor or stepped statement; see db::Connection::QueryInBatches). No empty
// batch is handed. 0 when every row was handed; 1 when onBatch stopped it;
// -1 with the failure recorded as LIB_DB_Select records it, once, whichever
// batch met it: the batches handed before stay the caller's. dumps: the
// values as LIB_DB_SelectDump gives them. What onBatch throws goes on up,
// unrecorded. Between batches onBatch may run statements of its own; it
// must not end the session's transaction. The progress window and its
// Cancel, and the form that runs a statement per batch of keys, are in
// core/selectfeed.h. firstBatchRows, when above 0 and below batchRows: the
// first batch's rows (a list's first screen before the larger batches).
// readAhead: the next batch is read on a thread of its own while onBatch
// takes one (db::Connection::QueryInBatches), for an onBatch that runs no
// statement of its own. planForFirstRows: the select is planned for its
// first rows (db::Connection::QueryInBatches).
qint16 LIB_DB_SelectInBatches(const QString& sql, int batchRows, const SelectBatch& onBatch, bool dumps = false,
                              int firstBatchRows = 0, bool readAhead = false, bool planForFirstRows = false);
// Runs one statement (blanks around it removed). Option 1 first turns every
// empty literal '' into ' '; callers pass 0.
qint16 LIB_DB_Execute(const QString& sql, qint16 option);
// LIB_DB_Execute that also gives the number of rows the statement changed,
// as the driver counts them on either backend (0 for a statement that
// changes no rows, a procedure block among them). changed is 0 after a failure.
qint16 LIB_DB_ExecuteCount(const QString& sql, qint64& changed, qint16 option);
// Holds name until the open transaction ends, as a row lock holds a row
// (db::Connection::HoldForTransaction): a second desk holding the same name
// waits for this one's commit or rollback, at most the lock timeout, so that
// what it then reads of the work done under the name is that work committed
// or gone. No table or grant of the library's is needed. 0, or -1 with the
// failure recorded as LIB_DB_Execute records it (ORA-00054 after the lock
// timeout).
qint16 LIB_DB_HoldForTransaction(const QString& name);
// Runs a conditional insert, update or delete (its condition says what the
// caller read, "... WHERE key=... AND state='0'") that must change exactly
// the expected number of rows. 0 when it did. -1 when the statement failed,
// recorded as LIB_DB_Execute records it, or when it changed another number of
// rows: another workstation got there first. Then kind 1009 is recorded with
// message in gstrErrMsgID, which LIB_ErrorHandle shows (a message code or a
// literal led by its type letter; empty for kRowsChangedMessage). What the
// statement changed stays until the caller rolls its transaction back, which
// it does before the report.
qint16 LIB_DB_ExecuteExpect(const QString& sql, qint64 expected, const QString& message = QString());
// One statement of LIB_DB_ExecuteInTurn: its text, the rows it must change
// (-1: any number) and the worker's message when it changes another number
// (LIB_DB_ExecuteExpect's).
struct ExecuteInTurn {
    QString sql;
    qint64 expected = -1;
    QString message;
};
// LIB_DB_Execute of several statements in turn in the caller's transaction,
// for statements none of whose outcomes decides whether or how the next one
// runs: a server that costs a round trip a statement takes them together
// (db::Connection::RunInTurn). No procedure call among them. 0 when each ran
// and changed the rows it must; -1 with the failure recorded (gstrSQL holding
// the statement's text): the first that failed, as LIB_DB_Execute records it,
// none after it having run; else the first that changed another number of
// rows, as LIB_DB_ExecuteExpect records it, the ones after it having run. On
// -1 the caller rolls its transaction back.
qint16 LIB_DB_ExecuteInTurn(std::span<const ExecuteInTurn> statements);
// Calls a server procedure given as its name, one blank and its argument list
// ("XT_wkr_job_qty 'a',1"), as the block "Begin name(args); end;".
qint16 LIB_DB_CallProc(const QString& call, qint16 option);

// How many calls the helpers above have made to the server since the
// process began: each select, statement, procedure call, begin, commit,
// rollback and server clock reading once. The benchmarks count a desk
// action's round trips with it.
qint64 LIB_DB_ServerCalls();
// How many rows the selects above have handed to their callers since the
// process began (a batch's rows as each batch is handed): what a walk that
// should stop early actually read.
qint64 LIB_DB_RowsRead();

// The number after the first "ORA-" of the last server error text, or -1.
qint32 LIB_DB_OraErrNo();

// The SQL literal of a value: quoted, with every apostrophe doubled; NULL gives ''.
// Text that is not whole characters (half of a surrogate pair) or holds a NUL
// is quoted as it is: the database layer refuses the statement that carries
// it before sending it (ORA-29275, ORA-00911), as it refuses such a bound value.
QString LIB_SqlQuote(const Variant& value);
inline QString LIB_SqlQuote(const QString& value)
{
    return LIB_SqlQuote(Variant(value));
}
inline QString LIB_SqlQuote(const char* value)
{
    return LIB_SqlQuote(Variant(value));
}
// The SQL literal of a text that a look-up compares with stored values (a
// scanned barcode, a reader's card, a search pattern, a worker number). A
// text no stored value can hold, because the layer refuses to send it (a
// NUL, half of a surrogate pair), gives the empty literal instead, which the
// server takes as NULL and which equals and matches nothing: the look-up
// finds nothing, and the window says so as for any text that is not stored.
QString LIB_SqlQuoteLookup(const QString& text);

// The database server's major version, set at connect; nothing reads it.
extern qint16 gintOraVersion;
// The leading number of the server's NLS_RDBMS_VERSION ("10.2.0.1.0" gives
// 10), read into gvarResult with the text in gstrSQL. A failed query is a
// run-time error (440, the server's text), as is a version beyond 16 bits (6).
qint16 LIB_GetOraVersion();

// The server's date and time, "yyyy-mm-ddhh:mm:ss"; after a failure the
// empty text. A lost connection is recorded as a failed statement's (kind
// 1005, ORA-03113 or 03114, gstrSQL the block "Begin SYS_GetServerDate(:SVRDATE);
// end;") for the caller to report, as it reports a statement's, with the
// offer to connect anew; the session stays lost until then, so that nothing
// the caller goes on to run reaches the server. Any other failure it reports
// itself, as a run-time error.
QString LIB_GetServerDate();
// LIB_GetServerDate read afresh inside an open transaction too, where the
// layer holds the transaction's first reading (PostgreSQL, whose own clock
// stands still in a transaction): for an action whose writes go into a
// transaction of their own, begun after the open one ends. Outside a
// transaction the same as LIB_GetServerDate; failures as its.
QString LIB_GetServerDateAfresh();
