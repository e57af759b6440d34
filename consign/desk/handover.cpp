#include "consign/desk/handover.h"

#include "circrules/calendar.h"
#include "circrules/circrules.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/duedate.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/loanlimits.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/holdloansignature.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/sysparams.h"
#include "platform/db/dberror.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/ui/messageseam.h"

#include <QScopeGuard>
#include <QSet>

#include <cmath>

const QString kHandOverRequestGone =
    QStringLiteral("E该读者的委托已被其他工作站取消或划到，本书未划给该读者。");
const QString kHandOverCopyOnConsignedLoan = QStringLiteral("E该书处于委托借出状态，无法划到，请查询相关划到信息。");
const QString kHandOverNoRequest = QStringLiteral("没有任何读者委托该书。");
const QString kHandOverNobodyEligible = QStringLiteral("没有任何读者符合借阅该书的条件。");
const QString kHandOverCopyKeepsChanging =
    QStringLiteral("E该书正被其他工作站处理，本次划到未作任何修改，请稍后重新扫描。");

namespace {

// Columns of the copy record.
namespace HandOverCopy {
constexpr int PropNo = 0, MarcNo = 1, Location = 2, CallNo = 3, Barcode = 4, BookState = 5, LendFlag = 6,
              Attachment = 7, TitleGrade = 8, CircType = 9, Price = 10, InDate = 11;
}

// Columns of the queue.
namespace Queue {
constexpr int CertId = 0, Position = 1, Pickup = 2, RequestDate = 3, Key = 4, SendAddress = 5;
}

// Columns of a circulation rule row (gvarCircRule).
namespace Rule {
constexpr int RuleNo = 0, TimeUnit = 2, Term = 3;
}

// The copy's location while it waits for its location to be corrected.
const QString kUnsetLocation = QStringLiteral("99999");

// A copy whose flag or state moved on between its checks and its lock is
// read and checked again; one that keeps moving is left alone.
constexpr int kCopyAttempts = 3;

// The queue is read from its head as far as the walk goes: a first read of a
// few requests, where the walk nearly always ends, and each further read
// four times as long. A title's queue may hold a thousand requests, and
// serving its first must cost what it costs with three.
constexpr int kFirstQueueRead = 16;
constexpr int kQueueReadGrowth = 4;

QString DayText(const QDateTime& value)
{
    return rt::Format(value, QStringLiteral("yyyy-mm-dd"));
}

// Reports the failure just recorded and tells the walk whether it must stop
// there (1) or may try the next requester (-1). It stops at a row another
// desk held past the layer's lock timeout, or in a deadlock the server broke
// by failing this desk's statement: the requester keeps his place
// rather than be passed over. It stops at a lost connection too, which the
// report offers to make anew: what this requester was being given is gone
// with the old session, and on the new one the walk would give the copy to
// the requester behind him while he kept his place.
qint16 ReportFailure()
{
    const qint32 error = LastError.glngOraErr;
    const bool stop = LIB_IsRowHeld(error) || LIB_IsConnectionLost(error);
    LIB_ErrorHandle();
    return stop ? 1 : -1;
}

// A server clock that could not be read stops the walk. A lost connection is
// only recorded by the reading and the session left dead (nothing can be
// written on it), and is reported here as a statement's would be, with the
// offer to connect anew; any other failure the reading has reported itself.
qint16 ClockUnread()
{
    if (LIB_IsConnectionLost(LastError.glngOraErr))
        LIB_ErrorHandle();
    return 1;
}

void InformationBox(const QString& text)
{
    LIB_ShowPlainBox(text, ui::MessageIcon::Information);
}

// What the checks of the copy found.
struct CheckedCopy {
    QString propNo;
    QString storedLocation;  // item.location as stored: the queue's location
    QString location;        // the location the copy is allocated at
    QString callNo;
    QString lendFlag;
    QString bookState;
    QString circType;
    bool ownReservation = false;
};

// The copy as the circulation rule's check sees it (LoanRuleRefusal).
RuleCopy RuleCopyOf(const CheckedCopy& copy)
{
    return {.location = copy.location, .circType = copy.circType, .callNo = copy.callNo, .heldForReader = copy.ownReservation};
}

// The copy with its title's grade and circulation type, as its checks read
// it: the twelve columns of Copy.
QString CopySql(const QString& copyKey, bool byBarcode)
{
    return QStringLiteral(" SELECT item.prop_no, item.marc_rec_no, item.location, item.call_no, item.bar_code, "
                          "item.book_stat_code, item.book_lend_flag, item.attachment, call_no_lst.lend_grd, "
                          "call_no_lst.circ_type_code, item.price, item.in_date ") +
           QStringLiteral("   FROM item, call_no_lst ") +
           (byBarcode ? QStringLiteral("  WHERE item.bar_code = ") : QStringLiteral("  WHERE item.prop_no = ")) +
           Quote(copyKey) + QStringLiteral("    AND call_no_lst.call_no = item.call_no");
}

}  // namespace

HandOverRules ConsignDeskHandOverRules()
{
    return {};
}

HandOver::HandOver(HandOverRules rules, const QString& attachment) : m_strAttachment(attachment), m_rules(std::move(rules))
{
}

qint16 HandOver::runtimeError()
{
    LIB_SetErrFromCurrentException();
    LIB_DB_Rollback();
    LIB_ErrorHandle();
    if (m_rules.onRuntimeError)
        m_rules.onRuntimeError();
    return -1;
}

void HandOver::refuse(const QString& message)
{
    if (m_rules.reportRefusals)
        LIB_ShowMsg(message, 0);
}

qint16 HandOver::AllocateToNextApplicant(const QString& copy)
{
    try {
        const bool byBarcode = m_rules.copyKey == HandOverRules::CopyKey::Barcode;
        const bool requestKeys = m_rules.arrival == HandOverRules::Arrival::SeventeenColumns;
        m_strAllocatedTo.clear();
        m_strLocation.clear();
        m_strAllocatedDay.clear();
        m_strKeepEndDate.clear();
        m_varItem = SelectResult();
        m_blnCopyConfirmed = false;
        m_blnRequestWentElsewhere = false;
        // Today's date chooses the requests still waiting. A clock that could
        // not be read (a lost connection, reported with the offer to connect
        // anew) ends the scan rather than read the queue of no day.
        const QString today = LIB_GetEnv(1).toText();
        if (today.isEmpty()) {
            ClockUnread();
            return -1;
        }
        // The copy is read with the first requester's checks, and only in
        // this walk: a check or allocation called on its own reads its own.
        m_strWalkCopy = copy;
        const auto walkEnds = qScopeGuard([this] {
            m_strWalkCopy.clear();
            m_strCopyReadKey.clear();
            m_varCopyRead = SelectResult();
        });
        // The open requests for the copy's title at its holding location,
        // from whichever pick-up desk they were taken, still within their
        // keep days, first in line first: the head of the queue, as many
        // requests as the read asks for.
        const QString queue =
            QStringLiteral(" SELECT relegate_lst.cert_id,") + QStringLiteral(" relegate_lst.relegate_no,") +
            QStringLiteral(" relegate_lst.relegate_location ") +
            (requestKeys ? QStringLiteral(", relegate_lst.relegate_date, relegate_lst.rele_key_no, "
                                          "relegate_lst.rele_send_addr ")
                         : QString()) +
            QStringLiteral(" FROM relegate_lst,item ") +
            (byBarcode ? QStringLiteral(" WHERE item.bar_code=") : QStringLiteral(" WHERE item.prop_no=")) +
            LIB_SqlQuoteLookup(copy) + QStringLiteral(" AND relegate_lst.relegate_end_date>=") + Quote(today) +
            QStringLiteral(" AND relegate_lst.relegate_flag=") +
            Quote(RequestFlag::Open) + QStringLiteral(" AND relegate_lst.call_no=item.call_no ") +
            QStringLiteral(" AND relegate_lst.location=item.location ") +
            QStringLiteral(" ORDER BY relegate_lst.relegate_no");
        // Each read takes the queue's head anew, longer, and the walk goes on
        // with the requesters it has not examined yet: a request that moved
        // up meanwhile (another desk served or cancelled one ahead of it) is
        // still met, and none is examined twice.
        QSet<QString> examined;
        for (qint64 rows = kFirstQueueRead;; rows *= kQueueReadGrowth) {
            gstrSQL = QStringLiteral(" SELECT * FROM (") + queue + QStringLiteral(") queue_head WHERE rownum <= ") +
                      QString::number(rows);
            gintRet = LIB_DB_SelectByKey(gstrSQL, m_varApplyQueue);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            if (examined.isEmpty() && m_varApplyQueue.RowCount() < 1) {
                if (m_rules.reportRefusals)
                    InformationBox(kHandOverNoRequest);
                return -1;
            }
            for (qsizetype i = 0; i < m_varApplyQueue.RowCount(); ++i) {
                const QString requester = m_varApplyQueue(i + 2, Queue::CertId).toText();
                if (examined.contains(requester))
                    continue;
                examined.insert(requester);
                const qint16 eligible = CheckApplicantEligible(requester);
                // A requester whose rows another desk held past the lock
                // timeout keeps his place: the walk stops rather than pass
                // him over.
                if (eligible == 1)
                    return -1;
                if (eligible != 0)
                    continue;
                m_intApplyIndex = static_cast<qint32>(i);
                const qint16 result = AllocateAndLend(copy);
                if (result == 0)
                    return 0;
                if (result == 1)
                    return -1;
            }
            // The whole queue was read.
            if (m_varApplyQueue.RowCount() < rows)
                break;
        }
        // A requester whose request another desk served meanwhile did meet
        // the conditions; the worker has heard why he did not get the copy.
        if (m_rules.reportRefusals && !m_blnRequestWentElsewhere)
            InformationBox(kHandOverNobodyEligible);
        return -1;
    } catch (...) {
        return runtimeError();
    }
}

qint16 HandOver::CheckApplicantEligible(const QString& certId)
{
    try {
        using namespace DeskReader;
        DbTransaction transaction;
        // The reader and card rows stay locked while they are checked: another
        // desk may be lending to the requester meanwhile.
        gstrSQL = RequesterSql(certId);
        // His loans go to the server with the lock, and in a walk the copy
        // too unless the read of it made with a requester before him waits
        // to be taken: each is read by its key, none decides whether the next
        // runs, and a round trip apiece would cost the walk more than reading
        // them for a requester who is refused.
        SelectResult loans;
        std::vector<SelectInTurn> reads = {
            {gstrSQL, &m_varApplicant, true},
            {ReaderLoansSql(certId), &loans, true},
        };
        const bool readCopy = !m_strWalkCopy.isEmpty() && m_strCopyReadKey != m_strWalkCopy;
        SelectResult copyRead;
        if (readCopy)
            reads.push_back({CopySql(m_strWalkCopy, m_rules.copyKey == HandOverRules::CopyKey::Barcode), &copyRead, true});
        gintRet = LIB_DB_SelectInTurn(reads);
        if (gintRet != 0) {
            transaction.Rollback();
            return ReportFailure();
        }
        if (readCopy) {
            m_varCopyRead = copyRead;
            m_strCopyReadKey = m_strWalkCopy;
        }
        if (m_varApplicant.RowCount() < 1) {
            transaction.Commit();
            return -1;
        }
        // A requester is judged on the server's day or not at all: a clock
        // that could not be read stops the walk, as a lost connection in a
        // statement does, rather than pass him over on an empty date.
        const QString today = LIB_GetEnv(1).toText();
        if (today.isEmpty()) {
            transaction.Rollback();
            return ClockUnread();
        }

        // The reader type's limits from the table loaded at login; a type
        // without a row leaves them empty, and an empty loan limit is reached
        // by any number of loans.
        const QString typeCode = m_varApplicant(Row, TypeCode).toText();
        const qsizetype typeRow = FindRedrTypeRow(typeCode);
        const std::pair<int, int> typeColumns[] = {{1, 13}, {2, 14}, {3, 15}, {4, 16}, {5, 17}, {6, 21}};
        for (const auto& [from, to] : typeColumns)
            m_varApplicant(Row, to) = typeRow < 0 ? Variant() : gvarRedrType(typeRow, from);

        if (m_varApplicant(Row, ReaderFlag).toText() == u"0") {
            transaction.Commit();
            return -1;
        }
        if (m_varApplicant(Row, CheckValidity).toText() == u"1") {
            const QString dayFormat = QStringLiteral("yyyy-mm-dd");
            if (rt::Format(m_varApplicant(Row, CardFrom), dayFormat) > today ||
                rt::Format(m_varApplicant(Row, CardTo), dayFormat) < today) {
                transaction.Commit();
                return -1;
            }
        }
        if (rt::Val(m_varApplicant(Row, ViolationCount).toText()) > 0) {
            SelectResult violations;
            gstrSQL = QStringLiteral(" SELECT reader_volt_lst.cert_id, reader_volt_lst.punish_date, "
                                     "reader_volt_lst.volt_code, reader_volt_lst.prop_no, reader_volt_lst.location_f, "
                                     "reader_volt_lst.real_fine_amt, reader_volt_lst.fine_date, reader_volt_lst.bill_no, "
                                     "reader_volt_lst.froz_end_date, reader_volt_lst.volt_deal_flag, "
                                     "reader_volt_lst.resp_wkr, reader_volt_lst.remark ") +
                      QStringLiteral("   FROM reader_volt_lst") + QStringLiteral("  WHERE reader_volt_lst.cert_id=") +
                      Quote(certId) + QStringLiteral("    AND reader_volt_lst.volt_deal_flag <> ") +
                      Quote(QStringLiteral("0")) + QStringLiteral(" FOR UPDATE");
            gintRet = LIB_DB_Select(gstrSQL, violations, 0);
            if (gintRet != 0) {
                transaction.Rollback();
                return ReportFailure();
            }
            if (violations.RowCount() > 0) {
                transaction.Commit();
                return -1;
            }
        }
        if (transaction.Commit() != 0)
            return ReportFailure();

        const double debt = m_varApplicant(Row, Debt).toDouble();
        const double maxDebt = m_varApplicant(Row, MaxDebt).toDouble();
        if (Cents(debt) >= 10) {
            gdblRedrDebt = debt;
            if (m_rules.debtAndOverdueRefuse &&
                (m_rules.debtRefusesAtLimit ? Cents(debt) >= Cents(maxDebt) : Cents(debt) > Cents(maxDebt)))
                return -1;
        }

        for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
            if (m_rules.debtAndOverdueRefuse && loans(r, 3).toText() < today)
                return -1;
            if (loans(r, 7).toText() != kLendableBookState)
                return -1;
        }
        if (static_cast<double>(loans.RowCount()) >= m_varApplicant(Row, MaxLoans).toDouble())
            return -1;
        return 0;
    } catch (...) {
        return runtimeError();
    }
}

qint16 HandOver::AllocateAndLend(const QString& copy)
{
    try {
        for (int attempt = 1;; ++attempt) {
            const qint16 result = allocateAndLend(copy);
            if (result != kCopyMovedOn)
                return result;
            // The copy moved on between its checks and its lock: read and
            // check it again, so that the worker hears what it is now.
            if (attempt == kCopyAttempts) {
                refuse(kHandOverCopyKeepsChanging);
                return 1;
            }
        }
    } catch (...) {
        return runtimeError();
    }
}

qint16 HandOver::allocateAndLend(const QString& copyKey)
{
    using namespace DeskReader;
    const bool byBarcode = m_rules.copyKey == HandOverRules::CopyKey::Barcode;
    const bool seventeen = m_rules.arrival == HandOverRules::Arrival::SeventeenColumns;
    const qsizetype queueRow = m_intApplyIndex + 2;
    const QString requester = m_varApplicant(Row, CertId).toText();

    // ---- The copy, read and checked without locks -------------------------
    SelectResult& item = m_varItem;
    // The copy as the requester's checks read it with his loans, taken once;
    // a copy checked again after it moved on is read anew.
    if (!m_strCopyReadKey.isEmpty() && m_strCopyReadKey == copyKey) {
        item = m_varCopyRead;
        m_varCopyRead = SelectResult();
        m_strCopyReadKey.clear();
    } else {
        gstrSQL = CopySql(copyKey, byBarcode);
        gintRet = LIB_DB_SelectByKey(gstrSQL, item);
        if (gintRet != 0)
            return ReportFailure();
    }
    if (item.RowCount() < 1) {
        refuse(QStringLiteral("ELT130"));
        return 1;
    }
    if (m_rules.onCopyRead)
        m_rules.onCopyRead(item);

    CheckedCopy copy;
    copy.propNo = item(2, HandOverCopy::PropNo).toText();
    copy.storedLocation = item(2, HandOverCopy::Location).toText();
    copy.location = copy.storedLocation;
    copy.callNo = item(2, HandOverCopy::CallNo).toText();
    copy.lendFlag = item(2, HandOverCopy::LendFlag).toText();
    copy.bookState = item(2, HandOverCopy::BookState).toText();
    copy.circType = item(2, HandOverCopy::CircType).toText();
    const QString& propNo = copy.propNo;
    const QString& callNo = copy.callNo;
    const QString& location = copy.location;
    // A copy waiting for its location to be corrected is allocated at this
    // desk's location, which is stored once the allocation stands.
    const bool correctLocation = m_rules.correctUnsetLocation && copy.storedLocation == kUnsetLocation;
    if (correctLocation)
        copy.location = LIB_GetEnv(3).toText();

    if (copy.lendFlag == BookLendFlag::Lent) {
        SelectResult loan;
        gstrSQL = QStringLiteral(" SELECT lend_lst.cert_id FROM lend_lst WHERE prop_no = ") + Quote(propNo);
        gintRet = LIB_DB_Select(gstrSQL, loan, 0);
        if (gintRet != 0)
            return ReportFailure();
        // Flagged lent without a loan row: allocated like a copy on the shelf.
        if (loan.RowCount() > 0) {
            if (loan(2, 0).toText() == requester)
                return -1;
            refuse(QStringLiteral("ELT113"));
            return 1;
        }
    }
    if (copy.lendFlag == BookLendFlag::HeldForConsignment) {
        refuse(kHandOverCopyOnConsignedLoan);
        return 1;
    }
    if (copy.bookState != kLendableBookState) {
        refuse(QStringLiteral("ELT114") + GetBookStateText(copy.bookState));
        return 1;
    }
    if (LendGradeBelow(m_varApplicant(Row, LendGrade).toText(), item(2, HandOverCopy::TitleGrade).toText()))
        return -1;
    if (copy.lendFlag == BookLendFlag::HeldForReservation) {
        SelectResult arrived;
        gstrSQL = QStringLiteral(" SELECT prop_no, call_no_f FROM preg_arri_lst WHERE cert_id = ") + Quote(requester);
        gintRet = LIB_DB_Select(gstrSQL, arrived, 0);
        if (gintRet != 0)
            return ReportFailure();
        bool titleArrived = false;
        for (qsizetype r = 2; r <= arrived.RowCount() + 1; ++r) {
            copy.ownReservation = copy.ownReservation || arrived(r, 0).toText() == propNo;
            titleArrived = titleArrived || arrived(r, 1).toText() == callNo;
        }
        if (!copy.ownReservation) {
            refuse(titleArrived ? QStringLiteral("ELT116") : QStringLiteral("ELT117"));
            return 1;
        }
    }

    // ---- The questions, once per scan and before any lock -----------------
    // Asked only of a requester who passes the rule checks as they stand now,
    // and never while a row is locked: no desk waits on this one while the
    // worker reads a dialog. The answers hold for the rest of the scan.
    if (!m_blnCopyConfirmed) {
        const QString attachment = item(2, HandOverCopy::Attachment).toText().trimmed();
        const QString price = item(2, HandOverCopy::Price).toText();
        const bool askAttachment = m_rules.confirmAttachment && !attachment.isEmpty();
        const bool priceNotice = m_rules.priceNotice && rt::Val(price) >= LIB_GetSysPara(6).toDouble();
        if (askAttachment || priceNotice) {
            // His loans and the title's copies on the shelf go to the server
            // together, as the reads under the locks below do: each is read
            // by its key, and neither decides whether the other runs.
            SelectResult loans;
            SelectResult shelf;
            std::vector<SelectInTurn> reads = {{RuleLoansSql(requester), &loans, true}};
            if (!copy.ownReservation)
                reads.push_back({ShelfCountSql(copy.callNo), &shelf, true});
            if (LIB_DB_SelectInTurn(reads) != 0)
                return ReportFailure();
            qsizetype rule = 0;
            QString refusal;
            if (!LoanRuleRefusal(loans, RuleCopyOf(copy), m_varApplicant(Row, TypeCode).toText(), refusal, rule,
                                 &shelf))
                return ReportFailure();
            if (!refusal.isEmpty())
                return -1;
        }
        m_blnCopyConfirmed = true;
        if (m_rules.confirmAttachment)
            m_strAttachment = askAttachment ? m_rules.confirmAttachment(attachment) : QString();
        if (priceNotice)
            LIB_ShowMsg(QStringLiteral("ILT104") + price, 0);
    }

    // ---- The allocation, under locks --------------------------------------
    DbTransaction transaction;
    // Nothing has been written yet: the transaction ends with its locks.
    const auto skip = [&transaction] {
        transaction.Rollback();
        return qint16(-1);
    };
    // A row another desk held past the lock timeout, or a lost connection,
    // stops the walk; any other failure is this requester's, and the next
    // one is tried.
    const auto fail = [&transaction] {
        transaction.Rollback();
        return ReportFailure();
    };
    // The server's clock could not be read: nothing is written on no day.
    const auto stopUnread = [&transaction] {
        transaction.Rollback();
        return ClockUnread();
    };

    // The title's queue first: two desks allocating copies of one title take
    // their requesters one after the other, so that the second reads the
    // queue and the requester's loans as the first left them. Then the copy
    // as its checks saw it (another desk may have allocated or lent it
    // since); the requester's own row, locked from the limits to the commit
    // so that another desk lending to him or taking a request from him
    // meanwhile waits (ReaderLockSql); his open requests for the title at
    // every holding location, which the allocation takes him out of; his
    // loans as the rule counts them; and the title's copies on the shelf.
    // The reads go to the server together, in this order of locks: a check
    // that fails below ends the transaction, and the locks its reads took go
    // with it.
    SelectResult queueLock;
    SelectResult state;
    SelectResult locked;
    SelectResult requests;
    SelectResult loans;
    SelectResult shelf;
    // Each finds its rows by a key.
    std::vector<SelectInTurn> reads = {
        {RequestQueueLockSql(callNo), &queueLock, true},
        {QStringLiteral(" SELECT book_lend_flag, book_stat_code FROM item WHERE prop_no = ") + Quote(propNo) +
             QStringLiteral(" FOR UPDATE"),
         &state, true},
        {ReaderLockSql(requester), &locked, true},
        {ReaderRequestsSelectSql(requester, callNo), &requests, true},
        {RuleLoansSql(requester), &loans, true},
    };
    if (!copy.ownReservation)
        reads.push_back({ShelfCountSql(callNo), &shelf, true});
    if (LIB_DB_SelectInTurn(reads) != 0)
        return fail();
    // A requester whose row is gone has nobody to lend to: the next one is tried.
    if (locked.RowCount() < 1)
        return skip();
    // Checked before the request: a copy another desk gave to this very
    // requester is refused as the copy it now is, and the worker hears that
    // once, not that the request went and then that nobody may have it.
    if (state.RowCount() < 1 || state(2, 0).toText() != copy.lendFlag || state(2, 1).toText() != copy.bookState) {
        transaction.Rollback();
        return kCopyMovedOn;
    }
    // The request is still open and in the queue the walk read (another desk
    // may have cancelled it or given the requester a copy).
    bool queued = false;
    for (qsizetype r = 2; r <= requests.RowCount() + 1; ++r)
        queued = queued || requests(r, 0).toText() == copy.storedLocation;
    if (!queued) {
        transaction.Rollback();
        LIB_ShowMsg(kHandOverRequestGone, 0);
        m_blnRequestWentElsewhere = true;
        return -1;
    }
    qsizetype rule = 0;
    QString refusal;
    if (!LoanRuleRefusal(loans, RuleCopyOf(copy), m_varApplicant(Row, TypeCode).toText(), refusal, rule, &shelf))
        return fail();
    if (!refusal.isEmpty())
        return skip();

    // The due date of the hold loan, from today by the rule's unit. A clock
    // reading that failed stops the walk, the requester keeping his place.
    const QString today = LIB_GetEnv(1).toText();
    if (today.isEmpty())
        return stopUnread();
    const double term = gvarCircRule(rule, Rule::Term).toDouble();
    QString due;
    if (gvarCircRule(rule, Rule::TimeUnit).toText() == u"D") {
        due = DayText(rt::DateAdd(QStringLiteral("d"), term, rt::CDate(Variant(today))));
        gvarLocaCloseDay = GetLocationCloseDays(location);
        gvarLocaOpenTime = GetLocationOpenTimes(location);
        const ClosedDayShift shift = SkipClosedDays(due, gvarLocaCloseDay, gvarLocaOpenTime);
        if (shift.limitReached) {
            // The desk tells the worker: no copy of this location can be
            // lent until its calendar is mended. The silent hand-over keeps
            // the unshifted date, and the log says so.
            if (m_rules.reportRefusals) {
                transaction.Rollback();
                LIB_ShowMsg(NoOpenDayMessage(location), 0);
                return 1;
            }
            LIB_WriteLogFile(QStringLiteral("委托划到"),
                             QStringLiteral("馆藏地[%1]的闭馆日设置找不到开馆日, 应还日期%2未顺延。").arg(location, due), 0);
        }
        due = shift.date;
    } else {
        const QString time = LIB_GetEnv(2).toText();
        if (time.isEmpty())
            return stopUnread();
        const QDateTime start = rt::CDate(Variant(today + u' ' + time));
        due = rt::Format(rt::DateAdd(QStringLiteral("h"), term, start), QStringLiteral("yyyy-mm-ddhh:mm:ss"));
    }

    const QString worker = LIB_GetEnv(4).toText();
    const QString ruleNo = gvarCircRule(rule, Rule::RuleNo).toText();
    QString arrivedAt = today;
    if (m_rules.holdLoan == HandOverRules::HoldLoan::LendBook) {
        gstrSQL = QStringLiteral("LT_lendbook ") + QStringList{Quote(requester), Quote(propNo), Quote(due),
                                                               Quote(ruleNo), Quote(m_strAttachment), Quote(worker)}
                                                       .join(u',');
    } else {
        arrivedAt = LIB_GetEnv(0).toText();
        if (arrivedAt.isEmpty())
            return stopUnread();
        gstrSQL = QStringLiteral("LT_lendbook_new ") +
                  QStringList{Quote(requester),   Quote(propNo),    Quote(due),         Quote(ruleNo),
                              Quote(m_strAttachment), Quote(worker), Quote("0"),         Quote("1"),
                              Quote(QString()),   Quote(QString()), Quote(arrivedAt),
                              Quote(LIB_HoldLoanSignature(arrivedAt, propNo))}
                      .join(u',');
    }
    gintRet = LIB_DB_CallProc(gstrSQL, 0);
    if (gintRet != 0)
        return fail();
    LIB_AddJobQty(QStringLiteral("401"), 0, 1, 0);

    const double keepDays = gvarCircRule(rule, m_rules.keepDaysColumn).toDouble();
    const QString keepEnd = DayText(rt::DateAdd(QStringLiteral("d"), keepDays, rt::CDate(Variant(today))));
    const QString pickup = m_varApplyQueue(queueRow, Queue::Pickup).toText();
    gstrSQL = QStringLiteral(" INSERT INTO relegate_arri_lst(cert_id,prop_no,call_no,relegate_arri_date,"
                             "relegate_noti_date,relegate_keep_end_date,relegate_keep_days,") +
              QStringLiteral(" relegate_lend_date,relegate_ret_date,relegate_location,relegate_find_location,"
                             "relegate_ret_location,relegate_end_flag,resp_wkr") +
              (seventeen ? QStringLiteral(",relegate_date,rele_key_no,rele_send_addr") : QString()) +
              QStringLiteral(") VALUES(") + Quote(requester) + u',' + Quote(propNo) + u',' + Quote(callNo) + u',' +
              Quote(arrivedAt) + u',' + Quote(today) + u',' + Quote(keepEnd) + u',' + rt::NumberText(keepDays) +
              QStringLiteral(",Null,Null,") + Quote(pickup) + u',' + Quote(LIB_GetEnv(3).toText()) +
              QStringLiteral(",Null,") + Quote(ArrivalFlag::Allocated) + u',' + Quote(worker);
    if (seventeen) {
        gstrSQL += u',' + Quote(m_varApplyQueue(queueRow, Queue::RequestDate).toText()) + u',' +
                   QString::number(m_varApplyQueue(queueRow, Queue::Key).toLong()) + u',' +
                   Quote(m_varApplyQueue(queueRow, Queue::SendAddress).toText());
    }
    gstrSQL += u')';
    // The arrival's row; the hold loan has just lent the copy, from the state
    // locked above, and it is now held for the requester; he leaves every
    // queue of the title he waits in, the ones read and locked above, and
    // each closes up behind him. The writes go to the server together.
    std::vector<ExecuteInTurn> writes = {
        {gstrSQL, 1, QString()},
        ChangeBookLendFlagStatement(propNo, BookLendFlag::Lent, BookLendFlag::HeldForConsignment),
    };
    const std::vector<ExecuteInTurn> leave =
        m_rules.requestClose == HandOverRules::RequestClose::Delete
            ? DeleteReaderRequestsStatements(requester, callNo, requests, kHandOverRequestGone)
            : CloseReaderRequestsStatements(requester, callNo, requests, RequestFlag::Allocated, kHandOverRequestGone);
    writes.insert(writes.end(), leave.begin(), leave.end());
    if (LIB_DB_ExecuteInTurn(writes) != 0)
        return fail();
    // The log is written with the allocation; a failed write does not hold
    // it back.
    if (!m_rules.logCode.isEmpty())
        LIB_WriteLogDetail(m_rules.logCode, item(2, HandOverCopy::MarcNo).toText(), propNo, requester, GetLocationName(location),
                           callNo, QString());

    if (transaction.Commit() != 0) {
        // The allocation is gone with the failed commit: the worker hears so,
        // and the walk stops rather than meet the same failure again. One the
        // server may have kept (its answer lost, the server unable to say)
        // is read again: its arrival row there, it is the allocation made,
        // shown as after its commit.
        bool stands = false;
        LIB_ErrorHandleReadAgain([&] {
            SelectResult arrival;
            gstrSQL = QStringLiteral(" SELECT count(*) FROM relegate_arri_lst WHERE cert_id=") + Quote(requester) +
                      QStringLiteral(" AND prop_no=") + Quote(propNo) + QStringLiteral(" AND relegate_arri_date=") +
                      Quote(arrivedAt) + QStringLiteral(" AND relegate_end_flag=") + Quote(ArrivalFlag::Allocated);
            if (LIB_DB_Select(gstrSQL, arrival, 0) != 0)
                LIB_ErrorHandle();
            else
                stands = arrival(2, 0).toDouble() > 0;
        });
        if (!stands)
            return 1;
    }
    m_strAllocatedTo = requester;
    m_strLocation = location;
    m_strAllocatedDay = today;
    m_strKeepEndDate = keepEnd;

    if (correctLocation) {
        // Stored in a transaction of its own: the allocation stands whether
        // or not the correction is made.
        DbTransaction correction;
        gstrSQL = QStringLiteral("LT_ModiLoca ") + Quote(propNo) + u',' + Quote(location);
        if (LIB_DB_CallProc(gstrSQL, 0) != 0 || correction.Commit() != 0) {
            correction.Rollback();
            LIB_WriteLogFile(QStringLiteral("委托划到"),
                             QStringLiteral("财产号[%1]的馆藏地未能改为%2: %3").arg(propNo, location, LastError.gstrErrDesc),
                             0);
            LastError = LastErrorRecord();
        }
    }
    return 0;
}
