/*
 * Builds and runs the statements on consignment requests and copies: state texts, the title lock,
 * a queue's end and open count, insertion at a queue's end, moving a queue up behind a freed
 * place, and taking a reader's open requests out of a title's queues. Queue changes go lock first
 * (call_no_lst FOR UPDATE), then the read of places or end, then the writes, all through the
 * shared gstrSQL and gintRet in the caller's transaction. Several operations come as a run form
 * and as ExecuteInTurn statements for a caller with writes of its own; the run forms wrap the
 * statement forms.
 */
#include "consign/desk/consignrecords.h"

#include "core/libdb.h"

#include <algorithm>

namespace {

// The first pair whose code equals the flag wins; an unmatched flag, empty included, comes back as
// stored, so "9" shows as "9".
QString FlagText(const QString& flag, std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts)
{
    for (const auto& [code, text] : texts) {
        if (flag == QStringView(code))
            return QString::fromUtf16(text);
    }
    return flag;
}

QString Number(qint64 value)
{
    return QString::number(value);
}

}  // namespace

QString RequestFlagText(const QString& flag)
{
    return FlagText(flag, {{u"0", u"申请中"}, {u"1", u"已划到"}, {u"2", u"已取消"}, {u"3", u"自助取消"}});
}

QString ArrivalFlagText(const QString& flag)
{
    return FlagText(flag, {{u"1", u"划到"},
                           {u"2", u"交接"},
                           {u"3", u"借出"},
                           {u"4", u"还回"},
                           {u"5", u"回库"},
                           {u"6", u"还书划到"}});
}

bool ArrivalIsWaiting(const QString& flag)
{
    return flag == ArrivalFlag::Allocated || flag == ArrivalFlag::Received;
}

QString RequestQueueLockSql(const QString& callNo)
{
    // FOR UPDATE holds the row lock until the caller's transaction commits or rolls back, which is
    // what serialises desks working on one title.
    return QStringLiteral("SELECT call_no FROM call_no_lst WHERE call_no=") + LIB_SqlQuote(callNo) +
           QStringLiteral(" FOR UPDATE");
}

qint16 LockRequestQueue(const QString& callNo)
{
    SelectResult locked;
    gstrSQL = RequestQueueLockSql(callNo);
    gintRet = LIB_DB_Select(gstrSQL, locked, 0);
    return gintRet;
}

QString RequestQueueEndSql(const QString& callNo, const QString& location)
{
    // max() over no matching rows still yields one row, holding NULL, which NextRequestPosition
    // reads as 0.
    return QStringLiteral("SELECT max(relegate_no) FROM relegate_lst WHERE call_no=") + LIB_SqlQuote(callNo) +
           QStringLiteral(" AND location=") + LIB_SqlQuote(location) + QStringLiteral(" AND relegate_flag=") +
           LIB_SqlQuote(RequestFlag::Open);
}

QString OpenRequestCountSql(const QString& callNo, const QString& location, const QString& today)
{
    return QStringLiteral("SELECT count(*) FROM relegate_lst WHERE call_no=") + LIB_SqlQuote(callNo) +
           QStringLiteral(" AND location=") + LIB_SqlQuote(location) + QStringLiteral(" AND relegate_end_date>=") +
           LIB_SqlQuote(today) + QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
}

qint16 NextRequestPosition(const QString& callNo, const QString& location, qint32& position)
{
    // Locking before the end is read makes a second desk wait here and then read the end this
    // transaction's insert has moved.
    if (LockRequestQueue(callNo) != 0)
        return -1;
    SelectResult end;
    gstrSQL = RequestQueueEndSql(callNo, location);
    gintRet = LIB_DB_Select(gstrSQL, end, 0);
    if (gintRet != 0)
        return -1;
    // Example: open places 1 to 4 give 5; an empty queue's NULL reads as 0 and gives 1.
    position = static_cast<qint32>(end(2, 0).toLong()) + 1;
    return 0;
}

namespace {

// The statement that moves a queue up behind a place.
QString ShiftQueueSql(const QString& callNo, const QString& location, qint32 position, bool openOnly)
{
    // Only rows past position move; the row at position itself has already been taken out or
    // deleted. Example: places 1 to 5 and position 3 turn 4 and 5 into 3 and 4.
    QString sql = QStringLiteral(" UPDATE relegate_lst ") + QStringLiteral(" SET relegate_no=relegate_no-1 ") +
                  QStringLiteral(" WHERE call_no=") + LIB_SqlQuote(callNo) + QStringLiteral(" AND location=") +
                  LIB_SqlQuote(location) + QStringLiteral(" AND relegate_no>") + LIB_SqlQuote(Number(position));
    if (openOnly)
        sql += QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
    return sql;
}

// ShiftRequestQueue for a caller that holds the title's lock already.
qint16 ShiftLockedQueue(const QString& callNo, const QString& location, qint32 position, bool openOnly)
{
    if (position <= 0)
        return 0;
    gstrSQL = ShiftQueueSql(callNo, location, position, openOnly);
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    return gintRet;
}

}  // namespace

qint16 ShiftRequestQueue(const QString& callNo, const QString& location, qint32 position, bool openOnly)
{
    // The guard comes before the lock, so a request outside the queue takes no lock either.
    if (position <= 0)
        return 0;
    if (LockRequestQueue(callNo) != 0)
        return -1;
    return ShiftLockedQueue(callNo, location, position, openOnly);
}

qint16 InsertConsignRequest(const ConsignRequest& request, qint32& position, qint64& key)
{
    // From here the title stays locked through the insert to the caller's commit, so no other desk
    // can read the same end.
    if (NextRequestPosition(request.callNo, request.location, position) != 0)
        return -1;
    SelectResult next;
    gstrSQL = QStringLiteral("SELECT s_rele_key_no.nextval FROM dual");
    gintRet = LIB_DB_Select(gstrSQL, next, 0);
    if (gintRet != 0)
        return -1;
    key = next(2, 0).toLong();
    // The key is read first and written as a number, so that the caller learns
    // which row it made without a second look-up.
    gstrSQL = QStringLiteral("INSERT INTO relegate_lst (cert_id,call_no,location,relegate_no,relegate_date,"
                             "relegate_keep_days,relegate_end_date,relegate_location,wkr_no,relegate_flag,"
                             "rele_key_no,rele_send_addr) VALUES (") +
              LIB_SqlQuote(request.certId) + u',' + LIB_SqlQuote(request.callNo) + u',' +
              LIB_SqlQuote(request.location) + u',' + Number(position) + u',' + LIB_SqlQuote(request.requestDate) +
              u',' + LIB_SqlQuote(Number(request.keepDays)) + u',' + LIB_SqlQuote(request.endDate) + u',' +
              LIB_SqlQuote(request.pickupLocation) + u',' + LIB_SqlQuote(request.worker) + u',' +
              LIB_SqlQuote(RequestFlag::Open) + u',' + Number(key) + QStringLiteral(",'')");
    // When the insert fails, position and key already hold values that were never stored; the
    // caller must not use them after its rollback.
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    return gintRet;
}

namespace {

QString ReaderRequests(const QString& certId, const QString& callNo)
{
    // One WHERE for the select, the close and the delete, so all three address the same open rows
    // of the reader.
    return QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(certId) + QStringLiteral(" AND call_no=") +
           LIB_SqlQuote(callNo) + QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
}

// The statement that takes the open requests read out of their queues, which
// must change every one of them and no other, then the moves of each queue up
// behind the place left. A queue left at two places moves from the last one
// forward, so that each shift still finds the rows behind its place where
// they were.
std::vector<ExecuteInTurn> CloseAndShift(const QString& statement, const QString& callNo, const SelectResult& places,
                                         const QString& goneMessage, bool shiftOpenOnly)
{
    // With no open request left the statement changes no row and reports
    // that another desk got there first.
    std::vector<ExecuteInTurn> statements = {{statement, std::max<qint64>(places.RowCount(), 1), goneMessage}};
    // The caller locked the title's queues before it read the places.
    for (qsizetype r = 2; r <= places.RowCount() + 1; ++r) {
        // Rows come last place first. Example: places 2 and 5 of one queue that reaches 6: the
        // shift behind 5 moves 6 to 5, then the shift behind 2 moves 3, 4, 5 to 2, 3, 4; in the
        // other order the row from 6 stops at 5 and place 4 stays empty.
        const auto position = static_cast<qint32>(places(r, 1).toLong());
        if (position > 0)
            statements.push_back({ShiftQueueSql(callNo, places(r, 0).toText(), position, shiftOpenOnly), -1, QString()});
    }
    return statements;
}

}  // namespace

QString ReaderRequestsSelectSql(const QString& certId, const QString& callNo)
{
    // FOR UPDATE also locks the rows read, so the count the close then expects cannot change
    // before it runs.
    return QStringLiteral("SELECT location,relegate_no FROM relegate_lst") + ReaderRequests(certId, callNo) +
           QStringLiteral(" ORDER BY relegate_no DESC FOR UPDATE");
}

qint16 SelectReaderRequests(const QString& certId, const QString& callNo, SelectResult& places)
{
    gstrSQL = ReaderRequestsSelectSql(certId, callNo);
    gintRet = LIB_DB_Select(gstrSQL, places, 0);
    return gintRet;
}

std::vector<ExecuteInTurn> CloseReaderRequestsStatements(const QString& certId, const QString& callNo,
                                                         const SelectResult& places, const QString& newFlag,
                                                         const QString& goneMessage)
{
    // Place 0 takes each closed row out of the numbering: shifts only move rows past a position of
    // at least 1, and the end select only sees open rows.
    return CloseAndShift(QStringLiteral("UPDATE relegate_lst SET relegate_flag=") + LIB_SqlQuote(newFlag) +
                             QStringLiteral(",relegate_no=0") + ReaderRequests(certId, callNo),
                         callNo, places, goneMessage, true);
}

qint16 CloseReaderRequests(const QString& certId, const QString& callNo, const SelectResult& places,
                           const QString& newFlag, const QString& goneMessage)
{
    gintRet = LIB_DB_ExecuteInTurn(CloseReaderRequestsStatements(certId, callNo, places, newFlag, goneMessage));
    return gintRet;
}

std::vector<ExecuteInTurn> DeleteReaderRequestsStatements(const QString& certId, const QString& callNo,
                                                          const SelectResult& places, const QString& goneMessage)
{
    std::vector<ExecuteInTurn> statements =
        CloseAndShift(QStringLiteral("DELETE FROM relegate_lst") + ReaderRequests(certId, callNo), callNo, places,
                      goneMessage, false);
    // The rows of the reader for the title that had left their queues go too.
    statements.push_back({QStringLiteral("DELETE FROM relegate_lst WHERE cert_id=") + LIB_SqlQuote(certId) +
                          QStringLiteral(" AND call_no=") + LIB_SqlQuote(callNo),
                          -1, QString()});
    return statements;
}

qint16 DeleteReaderRequests(const QString& certId, const QString& callNo, const SelectResult& places,
                            const QString& goneMessage)
{
    gintRet = LIB_DB_ExecuteInTurn(DeleteReaderRequestsStatements(certId, callNo, places, goneMessage));
    return gintRet;
}

qint16 LeaveRequestQueue(const QString& certId, const QString& callNo, const QString& newFlag,
                         const QString& goneMessage)
{
    // Lock, read, close in this order: the places read and the shifts built from them hold only
    // while the title's lock keeps other desks out.
    if (LockRequestQueue(callNo) != 0)
        return -1;
    SelectResult places;
    if (SelectReaderRequests(certId, callNo, places) != 0)
        return -1;
    // An empty places still gives the close an expected count of 1, which turns "no open request"
    // into a failure instead of a silent success.
    return CloseReaderRequests(certId, callNo, places, newFlag, goneMessage);
}

ExecuteInTurn ChangeBookLendFlagStatement(const QString& propNo, const QString& from, const QString& to)
{
    // The WHERE on the old flag makes the expected count of 1 fail when another desk has already
    // moved the copy on.
    return {QStringLiteral("UPDATE item SET book_lend_flag=") + LIB_SqlQuote(to) + QStringLiteral(" WHERE prop_no=") +
                LIB_SqlQuote(propNo) + QStringLiteral(" AND book_lend_flag=") + LIB_SqlQuote(from),
            1, QString()};
}

qint16 ChangeBookLendFlag(const QString& propNo, const QString& from, const QString& to)
{
    gstrSQL = ChangeBookLendFlagStatement(propNo, from, to).sql;
    gintRet = LIB_DB_ExecuteExpect(gstrSQL, 1);
    return gintRet;
}
