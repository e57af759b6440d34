#pragma once

// The consignment records every consignment window reads and writes.
//
// A request (relegate_lst) is a reader's wish for a title held at another
// location; it waits in the queue of its title (call_no) and holding location
// (location), relegate_no 1 first. An arrival (relegate_arri_lst) is one copy
// allocated to one requester and follows that copy from the holding location
// to the pick-up desk, to the reader and home again. While a copy waits for
// its reader it carries a hold loan and the lending flag '3'.
//
// The routines below follow the system's calling convention: each builds its
// statements in gstrSQL, runs them in the caller's transaction (the caller
// holds a DbTransaction), and returns 0, or -1 with the last-error record
// filled for the caller's rollback and LIB_ErrorHandle. A state change that
// finds its row already moved on by another desk fails with kind 1009
// (LIB_DB_ExecuteExpect) instead of changing nothing in silence.

#include "core/libdb.h"
#include "core/selectresult.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <vector>

// Request states (relegate_flag).
namespace RequestFlag {
inline const QString Open = QStringLiteral("0");           // 申请中: in the queue
inline const QString Allocated = QStringLiteral("1");      // 已划到: a copy was allocated to it
inline const QString Cancelled = QStringLiteral("2");      // 已取消: at the desk or by staff
inline const QString SelfCancelled = QStringLiteral("3");  // 自助取消: by the reader, written by another system
}  // namespace RequestFlag

// Arrival states (relegate_end_flag). '5' and '6' are final.
namespace ArrivalFlag {
inline const QString Allocated = QStringLiteral("1");  // 划到: on hold loan, travelling to the pick-up desk
inline const QString Received = QStringLiteral("2");   // 交接: waiting at the pick-up desk
inline const QString Collected = QStringLiteral("3");  // 借出: lent to the reader
inline const QString Returned = QStringLiteral("4");   // 还回: returned or released, travelling home
inline const QString CheckedIn = QStringLiteral("5");  // 回库: back at home
inline const QString HandedOn = QStringLiteral("6");   // 还书划到: returned and handed on at the desk
}  // namespace ArrivalFlag

// The copy's lending flag (item.book_lend_flag).
namespace BookLendFlag {
inline const QString OnShelf = QStringLiteral("0");             // 在馆
inline const QString Lent = QStringLiteral("1");                // 借出
inline const QString HeldForReservation = QStringLiteral("2");  // 预约回馆
inline const QString HeldForConsignment = QStringLiteral("3");  // 委托借出
}  // namespace BookLendFlag

// item.book_stat_code of a copy that may circulate.
inline const QString kLendableBookState = QStringLiteral("41");

// The texts the reader and item windows show for a state; an unknown state
// shows as it is stored. The copy's flag has its text in GetCircStateText.
QString RequestFlagText(const QString& flag);
QString ArrivalFlagText(const QString& flag);

// An arrival allocated and not yet collected ('1' or '2'): what the desks
// mean by "relegate_end_flag < '3'". Its keep end may have passed; it waits
// until the arrival manager releases it.
bool ArrivalIsWaiting(const QString& flag);

// ---- The queue of a title at a holding location --------------------------

// Every change of a queue's positions first locks the title's row in
// call_no_lst until the caller's transaction ends: two desks taking requests
// for one title, or cancelling and allocating in it, would otherwise read the
// same queue end and hand two readers one place. One lock per title rather
// than per queue, because an empty queue has no row of its own to lock.
QString RequestQueueLockSql(const QString& callNo);
qint16 LockRequestQueue(const QString& callNo);

// The last place of the open requests of the title at the holding location
// (any end date), as one row with one number, NULL for an empty queue.
QString RequestQueueEndSql(const QString& callNo, const QString& location);

// The open requests of the title at the holding location whose end date is
// not before today: the number the title grid shows, and the request limit
// of a title counts.
QString OpenRequestCountSql(const QString& callNo, const QString& location, const QString& today);

// Locks the queue and gives the place a new request takes: one more than the
// highest open place, 1 for an empty queue. Places left free by cancelled
// expired requests are not filled: a new request still goes last.
qint16 NextRequestPosition(const QString& callNo, const QString& location, qint32& position);

// Moves every request of the queue behind the position one place up: the
// statement the desks have always sent. The desk's and the request manager's
// cancels and the allocation move only open requests (openOnly); the desk's
// hand-over, which deletes the requester's rows, moves every row behind it.
// Locks the queue first; a position of 0 or less (a request that was not in
// the queue) moves nothing and sends nothing.
qint16 ShiftRequestQueue(const QString& callNo, const QString& location, qint32 position, bool openOnly);

// A request taken at the desk, as the keep-days dialog left it.
struct ConsignRequest {
    QString certId;          // the requester
    QString callNo;          // the title
    QString location;        // the holding location a copy is wanted from
    qint32 keepDays = 0;     // relegate_keep_days
    QString endDate;         // relegate_end_date, "yyyy-mm-dd"
    QString requestDate;     // relegate_date: the server's date-time text
    QString pickupLocation;  // relegate_location: the desk's location
    QString worker;          // wkr_no
};

// Inserts the request at the end of its queue in state '0', with a key from
// s_rele_key_no and an empty delivery address. The queue is locked from the
// read of its end to the caller's commit. A reader who already holds an open
// request for the title is refused by the database (one open request per
// reader and title). Gives the place and the key.
qint16 InsertConsignRequest(const ConsignRequest& request, qint32& position, qint64& key);

// A reader leaves the queues of a title with every open request he holds for
// it, at whichever holding location it waits. The request desk takes one per
// reader and title, but the suite's other modules write this table too, and a
// reader left with a place in a second queue could be given a second copy.
// Each queue a request leaves closes its gap: the requests behind it move up.

// The reader's open requests for the title, locked until the caller's
// transaction ends: holding location and place, one row each, the last place
// first. The caller holds the title's lock (LockRequestQueue), which covers
// all the title's queues.
qint16 SelectReaderRequests(const QString& certId, const QString& callNo, SelectResult& places);
// Its select.
QString ReaderRequestsSelectSql(const QString& certId, const QString& callNo);

// Takes the open requests SelectReaderRequests read out of their queues:
// each becomes newFlag ('1' allocated, '2' cancelled) with place 0, and the
// open requests behind it move up. Fails with kind 1009 and goneMessage
// (kRowsChangedMessage when empty) when the statement changes another number
// of rows than were read, or none: another desk cancelled or allocated them
// meanwhile. The caller still holds the title's lock it read the places
// under; the queues move up under it.
qint16 CloseReaderRequests(const QString& certId, const QString& callNo, const SelectResult& places,
                           const QString& newFlag, const QString& goneMessage = QString());

// The consignment desk's hand-over: the open requests read are deleted with
// every other row of the reader for the title, whatever its state, and each
// queue left moves up behind it whatever the state of the rows there (as the
// hand-over has always moved it). Fails as CloseReaderRequests.
qint16 DeleteReaderRequests(const QString& certId, const QString& callNo, const SelectResult& places,
                            const QString& goneMessage = QString());
// The statements of the two, in turn (LIB_DB_ExecuteInTurn), for a caller
// that runs them with writes of its own; it rolls back on a failure.
std::vector<ExecuteInTurn> CloseReaderRequestsStatements(const QString& certId, const QString& callNo,
                                                         const SelectResult& places, const QString& newFlag,
                                                         const QString& goneMessage = QString());
std::vector<ExecuteInTurn> DeleteReaderRequestsStatements(const QString& certId, const QString& callNo,
                                                          const SelectResult& places,
                                                          const QString& goneMessage = QString());

// The three in one: locks the title's queues, reads the reader's open
// requests for the title and closes them with newFlag. Fails with kind 1009
// when he has none any more; nothing is changed then.
qint16 LeaveRequestQueue(const QString& certId, const QString& callNo, const QString& newFlag,
                         const QString& goneMessage = QString());

// ---- The copy --------------------------------------------------------------

// Changes the copy's lending flag from the state the caller read to another;
// kind 1009 when the copy is not in that state any more.
qint16 ChangeBookLendFlag(const QString& propNo, const QString& from, const QString& to);
// Its statement, to run in turn with others.
ExecuteInTurn ChangeBookLendFlagStatement(const QString& propNo, const QString& from, const QString& to);
