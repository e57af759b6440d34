#include "consign/allocation/checkin.h"

#include "consign/desk/consignrecords.h"
#include "core/codetables.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"

namespace {

// The returned consignment rows of a copy in a return-date range. Only the
// date part of the stored return is compared, so a return stored with its
// time is found on its last day too.
QString returnedRowsOf(const QString& propNo, const QString& begin, const QString& end)
{
    return QStringLiteral(" WHERE prop_no=") + LIB_SqlQuote(propNo) +
           QStringLiteral(" AND substr(relegate_ret_date,1,10)>=") + LIB_SqlQuote(begin) +
           QStringLiteral(" AND substr(relegate_ret_date,1,10)<=") + LIB_SqlQuote(end) +
           QStringLiteral(" AND relegate_end_flag=") + LIB_SqlQuote(ArrivalFlag::Returned);
}

}  // namespace

qint16 ReadCheckInCopy(const QString& barcode, SelectResult& copy)
{
    gstrSQL = QStringLiteral(" SELECT item.prop_no,item.marc_rec_no,item.location,item.call_no,item.bar_code,") +
              QStringLiteral("        item.book_stat_code,item.attachment,item.price,item.in_date,") +
              QStringLiteral("        location_lst.location_property,item.cur_loca ") +
              QStringLiteral("   FROM item,location_lst ") +
              QStringLiteral("  WHERE item.location=location_lst.location ") +
              QStringLiteral("    AND item.bar_code=") + LIB_SqlQuoteLookup(barcode);
    gintRet = LIB_DB_Select(gstrSQL, copy, 0);
    if (gintRet < 0)
        return -1;
    return copy.RowCount() < 1 ? 1 : 0;
}

qint16 CheckInReturnedCopy(const SelectResult& copy, const QString& begin, const QString& end,
                           const QString& ownGroup, CheckInOutcome& outcome)
{
    outcome = {};
    const auto field = [&copy](int column) { return copy(2, column).toText(); };
    const QString propNo = field(CheckInCopy::PropNo);
    const QString home = field(CheckInCopy::Location);

    SelectResult arrivals;
    gstrSQL = QStringLiteral(" SELECT relegate_end_flag,cert_id FROM relegate_arri_lst ") +
              returnedRowsOf(propNo, begin, end) + QStringLiteral(" ORDER BY relegate_ret_date DESC");
    gintRet = LIB_DB_Select(gstrSQL, arrivals, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return -1;
    }

    if (field(CheckInCopy::Group) != ownGroup) {
        LIB_ShowMsg(QStringLiteral("E该书不是本馆藏组的书刊"), 0);
        return 1;
    }

    DbTransaction checkIn;
    // Every returned row in the range goes home, not only the most recent.
    // What the update changed decides whether the copy was matched: a row
    // another workstation checked in meanwhile is not this check-in's.
    qint64 changed = 0;
    gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET relegate_end_flag=") +
              LIB_SqlQuote(ArrivalFlag::CheckedIn) + returnedRowsOf(propNo, begin, end);
    gintRet = LIB_DB_ExecuteCount(gstrSQL, changed, 0);
    if (gintRet < 0) {
        checkIn.Rollback();
        LIB_ErrorHandle();
        return -1;
    }

    gstrSQL = QStringLiteral("lt_recover_curloca ") + LIB_SqlQuote(propNo) + u',' + LIB_SqlQuote(home);
    gintRet = LIB_DB_CallProc(gstrSQL, 0);
    if (gintRet < 0) {
        checkIn.Rollback();
        LIB_ErrorHandle();
        return -1;
    }

    outcome.matched = changed > 0;
    if (outcome.matched && arrivals.RowCount() > 0)
        outcome.reader = arrivals(2, 1).toText();
    const QString marcNo = field(CheckInCopy::MarcNo);
    LIB_WriteLogDetail(QStringLiteral("44004"), marcNo, propNo, outcome.reader, GetLocationName(home),
                       field(CheckInCopy::CallNo), QString());
    LIB_WriteLogDetail(QStringLiteral("41006"), marcNo, propNo, QString(), field(CheckInCopy::CurrentLocation), home,
                       QString());

    if (checkIn.Commit() != 0) {
        // A check-in the server may have kept (its answer lost, the server
        // unable to say) is read again: the copy back home, and none of the
        // returns it moved left to check, it stands, and is listed as after
        // its commit.
        const CheckInOutcome tried = outcome;
        outcome = {};
        bool stands = false;
        LIB_ErrorHandleReadAgain([&] {
            SelectResult copyNow;
            SelectResult left;
            const SelectInTurn reads[] = {
                {QStringLiteral(" SELECT cur_loca FROM item WHERE prop_no=") + LIB_SqlQuote(propNo), &copyNow},
                {QStringLiteral(" SELECT count(*) FROM relegate_arri_lst ") + returnedRowsOf(propNo, begin, end), &left},
            };
            if (LIB_DB_SelectInTurn(reads) != 0)
                LIB_ErrorHandle();
            else
                stands = copyNow.RowCount() > 0 && copyNow(2, 0).toText() == home && left(2, 0).toDouble() == 0;
        });
        if (!stands)
            return -1;
        outcome = tried;
    }
    return 0;
}
