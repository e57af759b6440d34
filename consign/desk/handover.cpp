#include "consign/desk/handover.h"

#include "circrules/calendar.h"
#include "circrules/circrules.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/duedate.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/holdloansignature.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/oplog.h"
#include "core/sysparams.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"

#include <cmath>

const QString kHandOverRequestGone =
    QStringLiteral("E该读者的委托已被其他工作站取消或划到，本书未划给该读者。");

namespace {

// Columns of the copy record.
namespace Copy {
constexpr int PropNo = 0, MarcNo = 1, Location = 2, CallNo = 3, Barcode = 4, BookState = 5, LendFlag = 6,
              Attachment = 7, TitleGrade = 8, CircType = 9, Price = 10, InDate = 11;
}

// Columns of the queue.
namespace Queue {
constexpr int CertId = 0, Position = 1, Pickup = 2, RequestDate = 3, Key = 4, SendAddress = 5;
}

// Columns of a circulation rule row (gvarCircRule).
namespace Rule {
constexpr int RuleNo = 0, TimeUnit = 2, Term = 3, TypeLimit = 4, LocationLimit = 5, KeepShelf = 30;
}

// Columns of the requester's loans in AllocateAndLend.
namespace HeldLoan {
constexpr int Location = 1, CircType = 2, CallNo = 3;
}

QString Quote(const QString& text)
{
    return LIB_SqlQuote(text);
}

// Amounts compared to the cent, as the desk shows them.
qint64 Cents(double yuan)
{
    return std::llround(yuan * 100.0);
}

QString DayText(const QDateTime& value)
{
    return rt::Format(value, QStringLiteral("yyyy-mm-dd"));
}

}  // namespace

HandOverRules ConsignDeskHandOverRules()
{
    return {};
}

HandOver::HandOver(HandOverRules rules, const QString& attachment) : m_rules(std::move(rules)), m_attachment(attachment)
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

qint16 HandOver::AllocateToNextApplicant(const QString& copy)
{
    try {
        const bool byBarcode = m_rules.copyKey == HandOverRules::CopyKey::Barcode;
        const bool requestKeys = m_rules.arrival == HandOverRules::Arrival::SeventeenColumns;
        m_strAllocatedTo.clear();
        // The open requests for the copy's title at its holding location,
        // from whichever pick-up desk they were taken, still within their
        // keep days.
        gstrSQL = QStringLiteral(" SELECT relegate_lst.cert_id,") + QStringLiteral(" relegate_lst.relegate_no,") +
                  QStringLiteral(" relegate_lst.relegate_location ") +
                  (requestKeys ? QStringLiteral(", relegate_lst.relegate_date, relegate_lst.rele_key_no, "
                                                "relegate_lst.rele_send_addr ")
                               : QString()) +
                  QStringLiteral(" FROM relegate_lst,item ") +
                  (byBarcode ? QStringLiteral(" WHERE item.bar_code=") : QStringLiteral(" WHERE item.prop_no=")) +
                  Quote(copy) + QStringLiteral(" AND relegate_lst.relegate_end_date>=") +
                  Quote(LIB_GetEnv(1).toText()) + QStringLiteral(" AND relegate_lst.relegate_flag=") +
                  Quote(RequestFlag::Open) + QStringLiteral(" AND relegate_lst.call_no=item.call_no ") +
                  QStringLiteral(" AND relegate_lst.location=item.location ") +
                  QStringLiteral(" ORDER BY relegate_lst.relegate_no");
        gintRet = LIB_DB_Select(gstrSQL, m_varApplyQueue, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        for (qsizetype i = 0; i < m_varApplyQueue.RowCount(); ++i) {
            if (CheckApplicantEligible(m_varApplyQueue(i + 2, Queue::CertId).toText()) != 0)
                continue;
            m_intApplyIndex = static_cast<qint32>(i);
            const qint16 result = AllocateAndLend(copy);
            if (result == 0)
                return 0;
            if (result == 1)
                return -1;
        }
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
        gstrSQL = QStringLiteral(" SELECT reader.cert_id, ") +
                  QStringLiteral("        reader.redr_type_code, reader.lend_grd, reader.id_card, reader.name, ") +
                  QStringLiteral("        reader.dept, reader.sex, reader.volt_flag, reader.debt_flag, ") +
                  QStringLiteral("        reader.total_lend_qty, reader.year_lend_qty, reader.redr_flag, ") +
                  QStringLiteral("        reader.redr_del_day, ") + QStringLiteral("        reader.sex, ").repeated(5) +
                  QStringLiteral("        reader_cert.cert_flag, reader_cert.bgn_date, ") +
                  QStringLiteral("        reader_cert.end_date, reader.sex ") +
                  QStringLiteral("   FROM reader, reader_cert") + QStringLiteral("  WHERE reader.cert_id=") +
                  Quote(certId) + QStringLiteral("    AND reader_cert.cert_flag=") + Quote(QStringLiteral("1")) +
                  QStringLiteral("    AND reader.cert_id = reader_cert.cert_id") + QStringLiteral("    FOR UPDATE");
        gintRet = LIB_DB_Select(gstrSQL, m_varApplicant, 0);
        if (gintRet != 0) {
            transaction.Rollback();
            LIB_ErrorHandle();
            return -1;
        }
        if (m_varApplicant.RowCount() < 1) {
            transaction.Commit();
            return -1;
        }
        const QString today = LIB_GetEnv(1).toText();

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
                LIB_ErrorHandle();
                return -1;
            }
            if (violations.RowCount() > 0) {
                transaction.Commit();
                return -1;
            }
        }
        if (transaction.Commit() != 0) {
            LIB_ErrorHandle();
            return -1;
        }

        const double debt = m_varApplicant(Row, Debt).toDouble();
        const double maxDebt = m_varApplicant(Row, MaxDebt).toDouble();
        if (m_rules.debtAndOverdueRefuse && Cents(debt) >= 10 &&
            (m_rules.debtRefusesAtLimit ? Cents(debt) >= Cents(maxDebt) : Cents(debt) > Cents(maxDebt)))
            return -1;

        SelectResult loans;
        gstrSQL = QStringLiteral(" SELECT lend_lst.cert_id, ") +
                  QStringLiteral("        lend_lst.prop_no, lend_lst.lend_date, lend_lst.norm_ret_date, ") +
                  QStringLiteral("        item.marc_rec_no, item.bar_code, item.call_no, item.book_stat_code, ") +
                  QStringLiteral("        item.location, item.book_lend_flag ") + QStringLiteral("   FROM lend_lst, item") +
                  QStringLiteral("  WHERE lend_lst.cert_id = ") + Quote(certId) +
                  QStringLiteral("    AND lend_lst.prop_no = item.prop_no") +
                  QStringLiteral("  ORDER BY lend_lst.lend_date ");
        gintRet = LIB_DB_Select(gstrSQL, loans, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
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
        using namespace DeskReader;
        const bool byBarcode = m_rules.copyKey == HandOverRules::CopyKey::Barcode;
        const bool seventeen = m_rules.arrival == HandOverRules::Arrival::SeventeenColumns;
        const qsizetype queueRow = m_intApplyIndex + 2;
        const QString requester = m_varApplicant(Row, CertId).toText();

        SelectResult item;
        gstrSQL = QStringLiteral(" SELECT item.prop_no, item.marc_rec_no, item.location, item.call_no, item.bar_code, "
                                 "item.book_stat_code, item.book_lend_flag, item.attachment, call_no_lst.lend_grd, "
                                 "call_no_lst.circ_type_code, item.price, item.in_date ") +
                  QStringLiteral("   FROM item, call_no_lst ") +
                  (byBarcode ? QStringLiteral("  WHERE item.bar_code = ") : QStringLiteral("  WHERE item.prop_no = ")) +
                  Quote(copy) + QStringLiteral("    AND call_no_lst.call_no = item.call_no");
        gintRet = LIB_DB_Select(gstrSQL, item, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        if (item.RowCount() < 1)
            return 1;
        const QString propNo = item(2, Copy::PropNo).toText();
        const QString location = item(2, Copy::Location).toText();
        const QString callNo = item(2, Copy::CallNo).toText();
        const QString lendFlag = item(2, Copy::LendFlag).toText();

        if (lendFlag == BookLendFlag::Lent) {
            SelectResult loan;
            gstrSQL = QStringLiteral(" SELECT lend_lst.prop_no FROM lend_lst WHERE prop_no = ") + Quote(propNo);
            gintRet = LIB_DB_Select(gstrSQL, loan, 0);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            if (loan.RowCount() > 0)
                return 1;
        }
        if (item(2, Copy::BookState).toText() != kLendableBookState)
            return 1;
        if (m_varApplicant(Row, LendGrade).toText() < item(2, Copy::TitleGrade).toText())
            return -1;
        bool ownReservation = false;
        if (lendFlag == BookLendFlag::HeldForReservation) {
            SelectResult arrived;
            gstrSQL = QStringLiteral(" SELECT prop_no, call_no_f FROM preg_arri_lst WHERE cert_id = ") + Quote(requester);
            gintRet = LIB_DB_Select(gstrSQL, arrived, 0);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            for (qsizetype r = 2; r <= arrived.RowCount() + 1; ++r)
                ownReservation = ownReservation || arrived(r, 0).toText() == propNo;
            if (!ownReservation)
                return 1;
        }

        DbTransaction transaction;
        const auto refuse = [&transaction] {
            transaction.Commit();
            return qint16(-1);
        };
        const auto fail = [&transaction] {
            transaction.Rollback();
            LIB_ErrorHandle();
            return qint16(-1);
        };
        // The requester's loans stay locked from the limits to the commit:
        // another desk lending to him meanwhile waits.
        SelectResult locked;
        gstrSQL = QStringLiteral(" SELECT cert_id ") + QStringLiteral("   FROM lend_lst ") +
                  QStringLiteral("  WHERE cert_id = ") + Quote(requester) + QStringLiteral(" FOR UPDATE");
        gintRet = LIB_DB_Select(gstrSQL, locked, 0);
        if (gintRet != 0)
            return fail();
        SelectResult loans;
        gstrSQL = QStringLiteral(" SELECT lend_lst.cert_id, item.location, call_no_lst.circ_type_code, "
                                 "call_no_lst.call_no ") +
                  QStringLiteral("   FROM lend_lst, item, call_no_lst ") + QStringLiteral("  WHERE lend_lst.cert_id = ") +
                  Quote(requester) + QStringLiteral("    AND lend_lst.prop_no = item.prop_no") +
                  QStringLiteral("    AND item.call_no = call_no_lst.call_no");
        gintRet = LIB_DB_Select(gstrSQL, loans, 0);
        if (gintRet != 0)
            return fail();

        const QString circType = item(2, Copy::CircType).toText();
        if (!LIB_GetSysPara(4).toBool()) {
            for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
                if (loans(r, HeldLoan::CallNo).toText() == callNo)
                    return refuse();
            }
        }
        const qint16 ruleIndex = FindCircRuleIndex(location, circType, m_varApplicant(Row, TypeCode).toText());
        if (ruleIndex < 0)
            return refuse();
        const qsizetype rule = ruleIndex + 2;
        qint64 atLocation = 0;
        qint64 ofType = 0;
        for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
            if (loans(r, HeldLoan::Location).toText() != location)
                continue;
            ++atLocation;
            if (loans(r, HeldLoan::CircType).toText() == circType)
                ++ofType;
        }
        if (static_cast<double>(atLocation) >= gvarCircRule(rule, Rule::LocationLimit).toDouble())
            return refuse();
        if (static_cast<double>(ofType) >= gvarCircRule(rule, Rule::TypeLimit).toDouble())
            return refuse();
        if (!ownReservation) {
            SelectResult shelf;
            gstrSQL = QStringLiteral(" SELECT prop_no FROM item ") + QStringLiteral("  WHERE call_no = ") +
                      Quote(callNo) + QStringLiteral("    AND book_stat_code = ") + Quote(kLendableBookState) +
                      QStringLiteral("    AND book_lend_flag = ") + Quote(BookLendFlag::OnShelf);
            gintRet = LIB_DB_Select(gstrSQL, shelf, 0);
            if (gintRet != 0)
                return fail();
            if (static_cast<double>(shelf.RowCount()) <= gvarCircRule(rule, Rule::KeepShelf).toDouble())
                return refuse();
        }

        // The due date of the hold loan, from today by the rule's unit.
        const QString today = LIB_GetEnv(1).toText();
        const double term = gvarCircRule(rule, Rule::Term).toDouble();
        QString due;
        if (gvarCircRule(rule, Rule::TimeUnit).toText() == u"D") {
            due = DayText(rt::DateAdd(QStringLiteral("d"), term, rt::CDate(Variant(today))));
            gvarLocaCloseDay = GetLocationCloseDays(location);
            gvarLocaOpenTime = GetLocationOpenTimes(location);
            const ClosedDayShift shift = SkipClosedDays(due, gvarLocaCloseDay, gvarLocaOpenTime);
            // The hand-over is silent: a location that opens on no day the
            // search reaches keeps the unshifted date, and the log says so.
            if (shift.limitReached)
                LIB_WriteLogFile(QStringLiteral("委托划到"),
                                 QStringLiteral("馆藏地[%1]的闭馆日设置找不到开馆日, 应还日期%2未顺延。").arg(location, due), 0);
            due = shift.date;
        } else {
            const QDateTime start = rt::CDate(Variant(today + u' ' + LIB_GetEnv(2).toText()));
            due = rt::Format(rt::DateAdd(QStringLiteral("h"), term, start), QStringLiteral("yyyy-mm-ddhh:mm:ss"));
        }

        const QString worker = LIB_GetEnv(4).toText();
        const QString ruleNo = gvarCircRule(rule, Rule::RuleNo).toText();
        QString arrivedAt = today;
        if (m_rules.holdLoan == HandOverRules::HoldLoan::LendBook) {
            gstrSQL = QStringLiteral("LT_lendbook ") + QStringList{Quote(requester), Quote(propNo), Quote(due),
                                                                   Quote(ruleNo), Quote(m_attachment), Quote(worker)}
                                                           .join(u',');
        } else {
            arrivedAt = LIB_GetEnv(0).toText();
            gstrSQL = QStringLiteral("LT_lendbook_new ") +
                      QStringList{Quote(requester),  Quote(propNo),      Quote(due),       Quote(ruleNo),
                                  Quote(m_attachment), Quote(worker),    Quote("0"),       Quote("1"),
                                  Quote(QString()),    Quote(QString()), Quote(arrivedAt),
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
        gintRet = LIB_DB_Execute(gstrSQL, 0);
        if (gintRet != 0)
            return fail();
        // The hold loan has just lent the copy: it is now held for the
        // requester.
        if (ChangeBookLendFlag(propNo, BookLendFlag::Lent, BookLendFlag::HeldForConsignment) != 0)
            return fail();

        // The request leaves the queue as it stands now, under the title's
        // lock: another desk may have cancelled it or given the requester a
        // copy since the queue was read, and the places may have moved.
        if (LockRequestQueue(callNo) != 0)
            return fail();
        const QString openRequest = QStringLiteral(" WHERE cert_id=") + Quote(requester) +
                                    QStringLiteral(" AND call_no=") + Quote(callNo) +
                                    QStringLiteral(" AND location=") + Quote(location) +
                                    QStringLiteral(" AND relegate_flag=") + Quote(RequestFlag::Open);
        SelectResult place;
        gstrSQL = QStringLiteral(" SELECT relegate_no FROM relegate_lst ") + openRequest;
        gintRet = LIB_DB_Select(gstrSQL, place, 0);
        if (gintRet != 0)
            return fail();
        const qint32 position = place.RowCount() > 0 ? static_cast<qint32>(place(2, 0).toLong()) : 0;
        if (m_rules.requestClose == HandOverRules::RequestClose::Delete) {
            gstrSQL = QStringLiteral(" DELETE FROM relegate_lst ") + openRequest;
            if (LIB_DB_ExecuteExpect(gstrSQL, 1, kHandOverRequestGone) != 0)
                return fail();
            // Every other row of the requester for the title goes too,
            // whatever its state and holding location.
            gstrSQL = QStringLiteral(" DELETE FROM relegate_lst ") + QStringLiteral(" WHERE cert_id=") +
                      Quote(requester) + QStringLiteral(" AND call_no=") + Quote(callNo);
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet != 0)
                return fail();
        } else {
            gstrSQL = QStringLiteral(" UPDATE relegate_lst SET ") + QStringLiteral(" relegate_flag=") +
                      Quote(RequestFlag::Allocated) + QStringLiteral(", relegate_no=0 ") + openRequest;
            if (LIB_DB_ExecuteExpect(gstrSQL, 1, kHandOverRequestGone) != 0)
                return fail();
        }
        if (ShiftRequestQueue(callNo, location, position,
                              m_rules.requestClose == HandOverRules::RequestClose::MarkAllocated) != 0)
            return fail();

        if (transaction.Commit() != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        m_strAllocatedTo = requester;
        return 0;
    } catch (...) {
        return runtimeError();
    }
}
