// Lending at the consignment desk: the pick-up of an arrived consignment and
// the ordinary loan of any other copy, with the attachment question and the
// price notice.

#include "consign/desk/consignrecords.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/duedate.h"
#include "consign/desk/frmAttachment.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/loanlimits.h"

#include "circrules/calendar.h"
#include "circrules/circrules.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/startupreaders.h"
#include "core/sysparams.h"
#include "core/texthelpers.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "shell/currentreader.h"
#include "shell/mainsettings.h"

#include <QLineEdit>
#include <QPointer>

#include <iterator>

namespace {


// The columns of the copy as ordinary lending reads it.
namespace Copy {
constexpr int PropNo = 0;
constexpr int MarcNo = 1;
constexpr int Location = 2;
constexpr int CallNo = 3;
constexpr int Barcode = 4;
constexpr int BookState = 5;
constexpr int LendFlag = 6;
constexpr int Attachment = 7;
constexpr int TitleGrade = 8;
constexpr int CircType = 9;
constexpr int Price = 10;
}  // namespace Copy

// The loans grid (spdLendBook).
namespace LoanCol {
constexpr int Barcode = 1;
constexpr int Title = 2;
constexpr int CallNo = 3;
constexpr int LendTime = 4;
constexpr int DueTime = 5;
constexpr int Location = 6;
constexpr int LendState = 7;
constexpr int BookState = 10;
}  // namespace LoanCol


// The pick-up's refusals: plain boxes with the program's title.
const QString kNoSuchBarcode = QStringLiteral("该书条码不存在。");
const QString kNotThisReadersArrival = QStringLiteral("该书不是该读者的委托到书。");
const QString kKeepPeriodOver = QStringLiteral("已经超过到书保留截至日期。");
// The arrival moved on between the checks and the writes.
const QString kArrivalChangedMeanwhile =
    QStringLiteral("E该委托到书已被其他工作站释放或借出，本次借出未作任何修改，请重新读取读者。");
const QString kConsignmentHold = QStringLiteral("E该书处于委托借出状态，请在委托借阅模块中处理。");

void plainErrorBox(const QString& text)
{
    LIB_ShowPlainBox(text, ui::MessageIcon::Error);
}

// The due date of a loan made now under a rule: a day rule counts days from
// today and moves the date off the days the copy's location is shut; an hour
// rule counts hours from now and writes the time straight after the date.
struct DueDate {
    QString text;
    // The location opens on no day the search could reach: there is no due
    // date to give, and the location's calendar needs mending.
    bool noOpenDay = false;
};

DueDate LoanDueDate(qsizetype ruleRow, const QString& now, const QString& location)
{
    DueDate due;
    const double term = gvarCircRule(ruleRow, kRuleTerm).toDouble();
    const QString today = now.left(10);
    if (gvarCircRule(ruleRow, kRuleTimeUnit).toText() == QLatin1String("D")) {
        const QString counted = rt::Format(rt::DateAdd(QStringLiteral("d"), term, Variant(today)), QStringLiteral("yyyy-mm-dd"));
        gvarLocaCloseDay = GetLocationCloseDays(location);
        gvarLocaOpenTime = GetLocationOpenTimes(location);
        const ClosedDayShift shift = SkipClosedDays(counted, gvarLocaCloseDay, gvarLocaOpenTime);
        due.text = shift.date;
        due.noOpenDay = shift.limitReached;
        return due;
    }
    // The server's run-together date-time needs its blank back to be read.
    const Variant started(today + u' ' + now.mid(10));
    due.text = rt::Format(rt::DateAdd(QStringLiteral("h"), term, started), QStringLiteral("yyyy-mm-ddhh:mm:ss"));
    return due;
}

}  // namespace

void frmConsign::listLoansMarking(const QString& barcode)
{
    if (ListReaderLoans() != 0)
        return;
    ui::Grid& grid = *spdLendBook;
    for (int row = 1; row <= grid.MaxRows(); ++row) {
        if (grid.TextMatrix(row, LoanCol::Barcode) == barcode)
            grid.SetRowBackColor(row, kMarkedRowColor);
    }
}

// ---------------------------------------------------------------------------
// Pick-up of an arrived consignment

qint16 frmConsign::LendArrivedConsignment()
{
    try {
        const QString barcode = txtLendBook->text();
        SelectResult copy;
        gstrSQL = QStringLiteral("SELECT prop_no, location FROM item WHERE bar_code=") + LIB_SqlQuoteLookup(barcode);
        gintRet = LIB_DB_Select(gstrSQL, copy, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        if (copy.RowCount() == 0) {
            plainErrorBox(kNoSuchBarcode);
            return -1;
        }
        const QString propNo = copy(2, 0).toText();
        const QString location = copy(2, 1).toText();
        const QString certId = gstrCurCertId;

        const QString today = LIB_GetEnv(1).toText();
        // Every waiting arrival of the copy with its hold loan, in one
        // reading: a release or a collection at another desk is seen whole or
        // not at all, so the refusal below names what really stands.
        SelectResult waiting;
        gstrSQL = QStringLiteral("SELECT relegate_arri_lst.cert_id, relegate_arri_lst.relegate_keep_end_date, "
                                 "lend_lst.rule_no_f, lend_lst.prop_no FROM relegate_arri_lst LEFT JOIN lend_lst "
                                 "ON lend_lst.prop_no=relegate_arri_lst.prop_no AND lend_lst.cert_id=relegate_arri_lst.cert_id "
                                 "WHERE relegate_arri_lst.prop_no=") +
                  LIB_SqlQuote(propNo) + QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<") +
                  LIB_SqlQuote(ArrivalFlag::Collected);
        gintRet = LIB_DB_Select(gstrSQL, waiting, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // Within their keep period, any reader's; and this reader's, whatever
        // their keep period (the first of them decides the refusal).
        qsizetype withinKeep = 0;
        qsizetype mine = 0;
        qsizetype firstMine = 0;
        for (qsizetype r = 2; r <= waiting.RowCount() + 1; ++r) {
            if (waiting(r, 1).toText() >= today)
                ++withinKeep;
            if (waiting(r, 0).toText() == certId && mine++ == 0)
                firstMine = r;
        }

        if (withinKeep == 0 && mine == 0)
            return LendAtConsignDesk(barcode);
        if (mine == 0) {
            plainErrorBox(kNotThisReadersArrival);
            return -1;
        }
        if (withinKeep == 0 && waiting(firstMine, 1).toText() < today) {
            // The hold stays: releasing it is the arrival manager's work.
            plainErrorBox(kKeepPeriodOver);
            return -1;
        }

        ui::Grid& grid = *spdLendBook;
        for (int row = 1; row <= grid.MaxRows(); ++row) {
            if (grid.RowBackColor(row) == kMarkedRowColor)
                grid.SetRowBackColor(row, ui::vbWindowBackground);
        }
        int line = 0;
        for (int row = 1; row <= grid.MaxRows(); ++row) {
            if (grid.TextMatrix(row, LoanCol::Barcode) == barcode) {
                line = row;
                break;
            }
        }
        // Allocated after the reader was loaded: loading the reader again
        // shows it, and the pick-up is made from there.
        if (line == 0)
            return -1;

        // One reading of the server's clock for the lend date, the due date
        // and the grid, taken before the transaction so that they agree
        // however close to midnight the scan comes.
        const QString now = LIB_GetEnv(0).toText();
        const QString worker = LIB_GetEnv(4).toText();
        const QString theCopy = LIB_SqlQuote(propNo);
        const QString theReader = LIB_SqlQuote(certId);

        // The hold loan is the reader's: an arrival whose loan is gone has
        // been released, and then nothing may be written.
        if (waiting(firstMine, 3).toText().isEmpty()) {
            LIB_ShowMsg(kArrivalChangedMeanwhile, 0);
            return -1;
        }
        const QString ruleNo = waiting(firstMine, 2).toText();
        qsizetype ruleRow = -1;
        for (qsizetype r = 2; r <= gvarCircRule.RowCount() + 1; ++r) {
            if (gvarCircRule(r, kRuleNo).toText() == ruleNo) {
                ruleRow = r;
                break;
            }
        }
        // A rule missing from the table reads as empty: an hour rule of no
        // hours, the loan due now, as the desk has always let it be.
        if (ruleRow < 0)
            ruleRow = gvarCircRule.RowCount() + 2;
        const DueDate due = LoanDueDate(ruleRow, now, location);
        if (due.noOpenDay) {
            LIB_ShowMsg(NoOpenDayMessage(location), 0);
            return -1;
        }

        DbTransaction transaction;
        const auto fail = [&transaction] {
            transaction.Rollback();
            LIB_ErrorHandle();
            return qint16(-1);
        };
        // The arrival first, then its loan and the copy: the arrival
        // manager's release takes them in the same order, so a pick-up and a
        // release of one hold wait for each other instead of deadlocking.
        // Each write names the state it was checked in; one that finds its
        // row moved on by another desk (released, collected) undoes them all.
        gstrSQL = QStringLiteral("UPDATE relegate_arri_lst SET relegate_end_flag=") +
                  LIB_SqlQuote(ArrivalFlag::Collected) + QStringLiteral(",relegate_lend_date=") + LIB_SqlQuote(today) +
                  QStringLiteral(" WHERE cert_id=") + theReader + QStringLiteral(" AND prop_no=") + theCopy +
                  QStringLiteral(" AND relegate_end_flag<") + LIB_SqlQuote(ArrivalFlag::Collected);
        if (LIB_DB_ExecuteExpect(gstrSQL, mine, kArrivalChangedMeanwhile) != 0)
            return fail();
        gstrSQL = QStringLiteral("UPDATE lend_lst SET lend_date=") + LIB_SqlQuote(now) +
                  QStringLiteral(",norm_ret_date=") + LIB_SqlQuote(due.text) + QStringLiteral(",resp_wkr=") +
                  LIB_SqlQuote(worker) + QStringLiteral(" WHERE prop_no=") + theCopy + QStringLiteral(" AND cert_id=") +
                  theReader;
        if (LIB_DB_ExecuteExpect(gstrSQL, 1, kArrivalChangedMeanwhile) != 0)
            return fail();
        gstrSQL = QStringLiteral("UPDATE item SET book_lend_flag=") + LIB_SqlQuote(BookLendFlag::Lent) +
                  QStringLiteral(" WHERE prop_no=") + theCopy + QStringLiteral(" AND book_lend_flag=") +
                  LIB_SqlQuote(BookLendFlag::HeldForConsignment);
        if (LIB_DB_ExecuteExpect(gstrSQL, 1, kArrivalChangedMeanwhile) != 0)
            return fail();
        if (transaction.Commit() != 0) {
            LIB_ErrorHandleReadAgain([this, &barcode] { listLoansMarking(barcode); });
            return -1;
        }

        grid.SetTextMatrix(line, LoanCol::LendTime, now);
        grid.SetTextMatrix(line, LoanCol::DueTime, due.text);
        grid.SetTextMatrix(line, LoanCol::LendState, GetCircStateShortText(BookLendFlag::Lent));
        grid.SetRowBackColor(line, kMarkedRowColor);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Ordinary lending

qint16 frmConsign::LendAtConsignDesk(const QString& barcode)
{
    try {
        using namespace DeskReader;
        if (m_varCurRedr.IsEmpty() || m_varCurRedr.RowCount() < 1)
            return -1;
        const QString certId = m_varCurRedr(Row, CertId).toText();
        const QString theReader = LIB_SqlQuote(certId);

        SelectResult copy;
        gstrSQL = QStringLiteral("SELECT item.prop_no, item.marc_rec_no, item.location, item.call_no, item.bar_code, "
                                 "item.book_stat_code, item.book_lend_flag, item.attachment, call_no_lst.lend_grd, "
                                 "call_no_lst.circ_type_code, item.price, item.in_date FROM item, call_no_lst "
                                 "WHERE item.bar_code=") +
                  LIB_SqlQuoteLookup(barcode) + QStringLiteral(" AND call_no_lst.call_no=item.call_no");
        gintRet = LIB_DB_Select(gstrSQL, copy, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // The pick-up has already answered a barcode that is not there.
        if (copy.RowCount() == 0)
            return -1;
        const auto field = [&copy](int column) { return copy(2, column).toText(); };
        const QString propNo = field(Copy::PropNo);
        const QString location = field(Copy::Location);
        const QString callNo = field(Copy::CallNo);
        const QString lendFlag = field(Copy::LendFlag);
        const QString circType = field(Copy::CircType);

        // Lending scope: only a copy of the workstation's own campus is held
        // to the lending locations of its location.
        SelectResult campus;
        gstrSQL = QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + LIB_SqlQuote(location);
        gintRet = LIB_DB_Select(gstrSQL, campus, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        if (campus(2, 0).toText() == gvarLocationProperty(2, 0).toText()) {
            QString allowed = CheckLocationScope(location, LIB_GetEnv(3).toText(), kScopeLend);
            if (!allowed.isEmpty()) {
                QStringList names;
                while (!allowed.isEmpty())
                    names.append(GetLocationName(LIB_GetToken(allowed, QStringLiteral(","))));
                LIB_ShowMsg(QStringLiteral("ELT111") + names.join(u','), 0);
                return -1;
            }
        }

        // The checks that hang on the copy's lending flag. 0 when the copy may
        // be lent, 1 with the refusal's message, -1 after a failed query.
        bool heldReservation = false;
        const auto checkLendFlag = [&](const QString& flag, QString& refusal) -> qint16 {
            heldReservation = false;
            if (flag == BookLendFlag::Lent) {
                SelectResult loan;
                gstrSQL = QStringLiteral("SELECT cert_id FROM lend_lst WHERE prop_no=") + LIB_SqlQuote(propNo);
                gintRet = LIB_DB_Select(gstrSQL, loan, 0);
                if (gintRet != 0)
                    return -1;
                // Flagged lent without a loan row: lent like a copy on the shelf.
                if (loan.RowCount() > 0) {
                    refusal = loan(2, 0).toText() == certId ? QStringLiteral("ELT112") : QStringLiteral("ELT113");
                    return 1;
                }
            }
            if (flag == BookLendFlag::HeldForConsignment) {
                refusal = kConsignmentHold;
                return 1;
            }
            if (flag == BookLendFlag::HeldForReservation) {
                // Only the reservations still waiting for the reader: a closed
                // arrival of the same copy from an earlier reservation holds
                // nothing for the reader any more.
                SelectResult held;
                gstrSQL = QStringLiteral("SELECT prop_no, call_no_f FROM preg_arri_lst WHERE cert_id=") + theReader +
                          QStringLiteral(" AND pregarri_deal_flag=") + LIB_SqlQuote(QStringLiteral("0"));
                gintRet = LIB_DB_Select(gstrSQL, held, 0);
                if (gintRet != 0)
                    return -1;
                bool titleHeld = false;
                for (qsizetype r = 2; r <= held.RowCount() + 1; ++r) {
                    if (held(r, 0).toText() == propNo)
                        heldReservation = true;
                    if (held(r, 1).toText() == callNo)
                        titleHeld = true;
                }
                if (!heldReservation) {
                    refusal = titleHeld ? QStringLiteral("ELT116") : QStringLiteral("ELT117");
                    return 1;
                }
            }
            return 0;
        };
        const auto stateRefusal = [](const QString& state) {
            return state == kLendableBookState ? QString() : QStringLiteral("ELT114") + GetBookStateText(state);
        };

        QString refusal;
        // A held reservation is looked at after the state and the grade.
        if (lendFlag != BookLendFlag::HeldForReservation) {
            const qint16 checked = checkLendFlag(lendFlag, refusal);
            if (checked < 0) {
                LIB_ErrorHandle();
                return -1;
            }
            if (checked > 0) {
                LIB_ShowMsg(refusal, 0);
                return -1;
            }
        }
        refusal = stateRefusal(field(Copy::BookState));
        if (!refusal.isEmpty()) {
            LIB_ShowMsg(refusal, 0);
            return -1;
        }
        const QString titleGrade = field(Copy::TitleGrade);
        if (LendGradeBelow(m_varCurRedr(Row, LendGrade).toText(), titleGrade)) {
            LIB_ShowMsg(QStringLiteral("ELT115") + titleGrade, 0);
            return -1;
        }
        if (lendFlag == BookLendFlag::HeldForReservation) {
            const qint16 checked = checkLendFlag(lendFlag, refusal);
            if (checked < 0) {
                LIB_ErrorHandle();
                return -1;
            }
            if (checked > 0) {
                LIB_ShowMsg(refusal, 0);
                return -1;
            }
        }

        // The rule's checks against the reader's loans and the title's copies
        // on the shelf, as they stand when read: once before the questions,
        // so that a loan the rule refuses is refused before anything is
        // asked, and again under the locks below. The rule's row for the
        // due date; false after a failed read (recorded).
        qsizetype ruleRow = 0;
        const auto ruleRefusal = [&](QString& refused) {
            SelectResult loans;
            gstrSQL = RuleLoansSql(certId);
            gintRet = LIB_DB_Select(gstrSQL, loans, 0);
            if (gintRet != 0)
                return false;
            return LoanRuleRefusal(loans,
                                   {.location = location, .circType = circType, .callNo = callNo, .heldForReader = heldReservation},
                                   m_varCurRedr(Row, TypeCode).toText(), refused, ruleRow);
        };
        if (!ruleRefusal(refusal)) {
            LIB_ErrorHandle();
            return -1;
        }
        if (!refusal.isEmpty()) {
            LIB_ShowMsg(refusal, 0);
            return -1;
        }
        if (LoanDueDate(ruleRow, LIB_GetEnv(0).toText(), location).noOpenDay) {
            LIB_ShowMsg(NoOpenDayMessage(location), 0);
            return -1;
        }

        // The attachment question and the price notice come before the
        // locks: on SQLite a transaction holds the whole library, and no
        // desk may wait while the worker answers. What the loan rests on is
        // checked again under the locks below.
        const QString attachment = field(Copy::Attachment).trimmed();
        m_strAttachment = attachment;
        if (!attachment.isEmpty()) {
            QPointer<frmAttachment> dialog = new frmAttachment(this);
            dialog->m_frmLend = this;
            dialog->ShowModal();
            // The buttons unload it; a dialog closed otherwise goes the same way.
            LIB_UnloadForm(dialog);
        }
        const QString price = field(Copy::Price);
        if (rt::Val(price) >= LIB_GetSysPara(6).toDouble())
            LIB_ShowMsg(QStringLiteral("ILT104") + price, 0);

        DbTransaction transaction;
        const auto failedQuery = [&transaction] {
            transaction.Rollback();
            LIB_ErrorHandle();
            return qint16(-1);
        };
        // Nothing has been written: the refusal ends the transaction and
        // with it the lock before the worker reads the box.
        const auto refuse = [&transaction](const QString& message) {
            transaction.Commit();
            LIB_ShowMsg(message, 0);
            return qint16(-1);
        };
        // The title's row first, as the hand-over takes it: another desk
        // lending or allocating a copy of the title meanwhile waits here, so
        // that the copies the rule keeps on the shelf are counted as that
        // desk left them. Then the copy, checked again under its lock:
        // another desk may have lent or allocated it since it was read, and
        // then this desk refuses it as it refuses a copy found so.
        if (LockRequestQueue(callNo) != 0)
            return failedQuery();
        SelectResult copyNow;
        gstrSQL = QStringLiteral("SELECT book_lend_flag, book_stat_code FROM item WHERE prop_no=") + LIB_SqlQuote(propNo) +
                  QStringLiteral(" FOR UPDATE");
        gintRet = LIB_DB_Select(gstrSQL, copyNow, 0);
        if (gintRet != 0)
            return failedQuery();
        if (copyNow.RowCount() == 0) {
            transaction.Commit();
            plainErrorBox(kNoSuchBarcode);
            return -1;
        }
        const QString lockedFlag = copyNow(2, 0).toText();
        if (lockedFlag != lendFlag) {
            const qint16 checked = checkLendFlag(lockedFlag, refusal);
            if (checked < 0)
                return failedQuery();
            if (checked > 0)
                return refuse(refusal);
        }
        refusal = stateRefusal(copyNow(2, 1).toText());
        if (!refusal.isEmpty())
            return refuse(refusal);
        // The reader's row stays locked from the counts to the loan: another
        // desk lending to the same reader or allocating him a copy meanwhile
        // would make the counts wrong. That desk waits at this lock, and the
        // loans are read after it.
        SelectResult locked;
        gstrSQL = ReaderLockSql(certId);
        gintRet = LIB_DB_Select(gstrSQL, locked, 0);
        if (gintRet != 0)
            return failedQuery();
        if (locked.RowCount() < 1)
            return refuse(QStringLiteral("ELT101"));
        if (!ruleRefusal(refusal))
            return failedQuery();
        if (!refusal.isEmpty())
            return refuse(refusal);

        // One reading of the clock for the due date, so that date and time
        // belong to the same moment.
        const DueDate due = LoanDueDate(ruleRow, LIB_GetEnv(0).toText(), location);
        if (due.noOpenDay)
            return refuse(NoOpenDayMessage(location));

        gstrSQL = QStringLiteral("LT_lendbook_new ") +
                  QStringList{LIB_SqlQuote(certId), LIB_SqlQuote(propNo), LIB_SqlQuote(due.text),
                              LIB_SqlQuote(gvarCircRule(ruleRow, kRuleNo).toText()), LIB_SqlQuote(m_strAttachment),
                              LIB_SqlQuote(LIB_GetEnv(4).toText()), LIB_SqlQuote(QStringLiteral("0")),
                              LIB_SqlQuote(QStringLiteral("1"))}
                      .join(u',');
        gintRet = LIB_DB_CallProc(gstrSQL, 0);
        if (gintRet != 0)
            return failedQuery();
        // A workload count that fails is logged by the counter and does not
        // hold back the loan.
        LIB_AddJobQty(QStringLiteral("401"), 0, 1, 0);
        if (transaction.Commit() != 0) {
            LIB_ErrorHandleReadAgain([this, &field] { listLoansMarking(field(Copy::Barcode)); });
            return -1;
        }

        ui::Grid& grid = *spdLendBook;
        grid.SetRedraw(false);
        grid.SetMaxRows(grid.MaxRows() + 1);
        if (grid.MaxRows() > 1)
            grid.SetRowBackColor(1, ui::vbWindowBackground);
        grid.InsertRows(1, 1);
        grid.SetRowBackColor(1, kMarkedRowColor);
        gMarcRec = BM_ReadMarcRecord(field(Copy::MarcNo));
        grid.SetTextMatrix(1, LoanCol::Barcode, field(Copy::Barcode));
        grid.SetTextMatrix(1, LoanCol::CallNo, callNo);
        grid.SetTextMatrix(1, LoanCol::LendTime, LIB_GetEnv(0).toText());
        grid.SetTextMatrix(1, LoanCol::DueTime, due.text);
        grid.SetTextMatrix(1, LoanCol::Location, GetLocationName(location));
        grid.SetTextMatrix(1, LoanCol::LendState, GetCircStateShortText(BookLendFlag::Lent));
        grid.SetTextMatrix(1, LoanCol::BookState, GetBookStateText(field(Copy::BookState)));
        // The configured columns, as the reader loading fills its rows: the
        // first in the title column, the others from column 8 on.
        if (gintLendColumnCount > 0)
            grid.SetTextMatrix(1, LoanCol::Title, BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[0].Element))));
        for (int i = 1; i < gintLendColumnCount && i < static_cast<int>(std::size(gLendColumns)); ++i)
            grid.SetTextMatrix(1, LoanCol::LendState + i,
                               BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[i].Element))));
        grid.SetRedraw(true);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}
