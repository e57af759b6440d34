// The return at the consignment desk: the copy taken back from whoever
// borrowed it, with its fine, the close of a consigned loan, the reservation
// hand-over, the return-to-stack row of another campus's copy and the
// hand-over to the next requester of its title.

#include "consign/desk/consignrecords.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/handover.h"
#include "consign/desk/overduefine.h"

#include "circrules/circrules.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/portrait.h"
#include "core/startupreaders.h"
#include "core/sysparams.h"
#include "core/texthelpers.h"
#include "core/windowlifecycle.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "shell/currentreader.h"
#include "shell/mainsettings.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <cmath>

namespace {

// Columns of the loan row (ReturnLoanSql).
namespace Loan {
// Indices into the row that ReturnLoanSql selects; the numbers left out are columns this method
// never reads. TypeName, CheckValidity and MaxLoans (22 to 24) are overwritten below from the
// reader-type table, so the shown values follow the type code rather than the row.
constexpr int DueDate = 0, RuleNo = 1, PropNo = 2, MarcNo = 3, Location = 4, CallNo = 5, Barcode = 6, BookState = 7,
              LendFlag = 8, Attachment = 9, CertId = 10, TypeCode = 11, Name = 14, Dept = 15, Sex = 16, Debt = 18,
              TotalLoans = 19, YearLoans = 20, TypeName = 22, CheckValidity = 23, MaxLoans = 24, CardTo = 27,
              Price = 28, Card = 29, LendDate = 30;
}

// Back colour the previous top row of the returns grid gets once a newer return is listed above
// it.
constexpr qint32 kWindowBackground = 0xFFFFFF;
// Fore colour of a listed return that has overdue units.
constexpr qint32 kOverdueRowColor = 0x0000FF;

// A consigned loan's arrival or the returned reader's arrivals changed by
// another desk between the read and the write.
const QString kArrivalChanged = QStringLiteral("E该书的委托记录已被其他工作站修改，本次还书未完成，请重新扫描。");
// The loan changed by another desk while the attachment question waited.
const QString kLoanChanged = QStringLiteral("E该书的借阅记录已被其他工作站修改，本次还书未完成，请重新扫描。");
// Shown when the rows this return wrote can no longer be marked handed on.
const QString kHandedOnMarkChanged =
    QStringLiteral("E该书的还回记录已被其他工作站修改，未能标记为还书划到。");

// The plain boxes of the hand-over: information icon, OK, the program's title.
void Inform(const QString& text)
{
    LIB_ShowPlainBox(text, ui::MessageIcon::Information);
}

}  // namespace

// Returns 0 once the return is committed and listed, even if a later lookup or message fails.
// Returns -1 when the copy is refused, a step fails, or the window closes on a runtime error.
qint16 frmConsign::ReturnAtConsignDesk()
{
    // Stays -1 until listReturn has run; after that, early exits hand back 0 because the return is
    // already stored.
    qint16 result = -1;
    try {
        const QString barcode = txtReturnBook->text();
        // Environment slot 3 is the desk's location; it is compared against the copy's location
        // scope and written as the return location.
        const QString deskLocation = LIB_GetEnv(3).toText();

        SelectResult copy;
        gstrSQL = QStringLiteral(" SELECT item.location,") + QStringLiteral("        marc.marc_use_flag") +
                  QStringLiteral("   FROM item,marc") + QStringLiteral("  WHERE item.bar_code = ") + LIB_SqlQuoteLookup(barcode) +
                  QStringLiteral("    AND item.marc_rec_no = marc.marc_rec_no");
        gintRet = LIB_DB_Select(gstrSQL, copy, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // A barcode with no item row (or no matching marc row) is refused before any transaction
        // starts.
        if (copy.RowCount() < 1) {
            LIB_ShowMsg(QStringLiteral("ELT130"), 0);
            return -1;
        }
        const QString copyLocation = copy(2, 0).toText();
        const QString useFlag = copy(2, 1).toText();

        SelectResult campus;
        gstrSQL = QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + Quote(copyLocation);
        gintRet = LIB_DB_Select(gstrSQL, campus, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // A location the list does not hold belongs to no campus: another one.
        const QString copyCampus = campus(2, 0).toText();
        // With no campus loaded for the desk, deskCampus is empty, so every copy counts as another
        // campus's.
        const QString deskCampus = gvarLocationProperty.IsEmpty() ? QString() : gvarLocationProperty(2, 0).toText();
        const bool ownCampus = !copyCampus.isEmpty() && copyCampus == deskCampus;

        // The scope check runs only for copies of the desk's own campus. Another campus's copy may
        // always be taken back here and gets a return-to-stack row below.
        if (ownCampus) {
            QString scope = CheckLocationScope(copyLocation, deskLocation, kScopeReturn);
            if (!scope.isEmpty()) {
                QStringList names;
                // Each LIB_GetToken call takes the next comma-separated location off scope; the
                // loop ends when scope is used up and lists every location name in the refusal.
                while (!scope.isEmpty())
                    names << GetLocationName(LIB_GetToken(scope, QStringLiteral(",")));
                LIB_ShowMsg(QStringLiteral("ELT131") + names.join(u','), 0);
                return -1;
            }
        }

        // The loan with its copy, reader and card stays locked until the
        // return is written or refused (on PostgreSQL also while the
        // attachment question waits): another desk that wants one of them
        // waits.
        DbTransaction transaction;
        SelectResult loan;
        gstrSQL = ReturnLoanSql(barcode);
        // The statement is kept because gstrSQL is overwritten by every later query; it is re-run
        // verbatim if the lock is given up for the attachment question.
        const QString loanStatement = gstrSQL;
        gintRet = LIB_DB_Select(gstrSQL, loan, 0);
        if (gintRet != 0) {
            transaction.Rollback();
            LIB_ErrorHandle();
            return -1;
        }
        if (loan.RowCount() < 1) {
            // Nothing was written, so commit only ends the transaction and releases the locks
            // before refusing.
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("ELT132"), 0);
            return -1;
        }
        // Data rows are addressed from 2 in every SelectResult here, so the single loan row is row
        // 2.
        constexpr qsizetype Row = 2;
        // A copy currently lent under consignment is refused here and left for the consignment
        // module.
        if (loan(Row, Loan::LendFlag).toText() == BookLendFlag::HeldForConsignment) {
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("E该书处于委托借出状态，请在委托借阅模块中处理。"), 0);
            return -1;
        }

        const QString certId = loan(Row, Loan::CertId).toText();
        const QString propNo = loan(Row, Loan::PropNo).toText();
        // The returning reader's id is kept in a member; the consigned-loan queries and the
        // return-to-stack insert below read it from there.
        m_strRetRedr = certId;
        const QString typeCode = loan(Row, Loan::TypeCode).toText();
        const qsizetype typeRow = FindRedrTypeRow(typeCode);
        // Copies the reader type's columns 1 to 3 into TypeName, CheckValidity and MaxLoans. An
        // unknown type code (row -1) blanks all three instead of leaving the loan row's values.
        for (int c = 0; c < 3; ++c)
            loan(Row, Loan::TypeName + c) = typeRow < 0 ? Variant() : gvarRedrType(typeRow, 1 + c);

        // The returning reader in the panel, also when a later step refuses.
        ClearReaderPanel();
        const QString sex = loan(Row, Loan::Sex).toText();
        txtDetail[0]->setText(loan(Row, Loan::Name).toText());
        // Only the codes M and F are mapped; any other value, including empty, shows the
        // undetermined label.
        txtDetail[1]->setText(sex == u"M" ? QStringLiteral("男") : sex == u"F" ? QStringLiteral("女") : QStringLiteral("<不定>"));
        txtDetail[2]->setText(loan(Row, Loan::Dept).toText());
        txtDetail[3]->setText(loan(Row, Loan::Card).toText());
        txtDetail[4]->setText(loan(Row, Loan::TypeName).toText());
        txtDetail[5]->setText(loan(Row, Loan::CardTo).toText());
        // The loan count is unknown until the return is written; it is shown as ? and replaced
        // after the lend_lst count near the end.
        txtDetail[6]->setText(QStringLiteral("?/") + loan(Row, Loan::MaxLoans).toText());
        txtDetail[7]->setText(loan(Row, Loan::YearLoans).toText() + u'/' + loan(Row, Loan::TotalLoans).toText());
        double debtBefore = loan(Row, Loan::Debt).toDouble();
        txtDetail[8]->setText(Money(debtBefore));
        // The Photo image from the list serves as the default portrait for a reader without one.
        LoadReaderPortrait(certId, *imgPhoto, ilsPhoto.Image(QStringLiteral("Photo")).pixmap(ilsPhoto.ImageSize()));
        gstrCurCertId = certId;
        for (const char* key : {"Detail", "Auth", "Rule"})
            setItemEnabled(key, true);

        const QString attachment = loan(Row, Loan::Attachment).toText();
        // Loans with no attachment skip the question and keep the locks from the first read.
        if (!attachment.isEmpty()) {
            // On SQLite the transaction holds the whole library: the worker
            // answers with nothing locked, and the loan is locked and read
            // again after; a loan another desk changed meanwhile (returned,
            // renewed, its attachments or reader changed) is not returned.
            const bool askUnlocked = LIB_DB_TransactionHoldsLibrary();
            // Rolling back frees the library before the modal question, so other desks are not
            // blocked while the worker answers.
            if (askUnlocked)
                transaction.Rollback();
            // An answer of 2 refuses the return. Commit only ends whatever transaction is still
            // open; nothing was written.
            if (LIB_ShowMsg(QStringLiteral("QLT102") + attachment, 0) == 2) {
                transaction.Commit();
                return -1;
            }
            if (askUnlocked) {
                transaction.Begin();
                SelectResult again;
                // Re-reading with the saved statement re-takes the locks; any differing key column
                // below means the loan is no longer the one the worker confirmed.
                gstrSQL = loanStatement;
                gintRet = LIB_DB_Select(gstrSQL, again, 0);
                if (gintRet != 0) {
                    transaction.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
                const auto same = [&](int column) { return again(Row, column).toText() == loan(Row, column).toText(); };
                if (again.RowCount() < 1 || !same(Loan::PropNo) || !same(Loan::CertId) || !same(Loan::LendDate) ||
                    !same(Loan::DueDate) || !same(Loan::LendFlag) || !same(Loan::Attachment)) {
                    transaction.Rollback();
                    LIB_ShowMsg(kLoanChanged, 0);
                    return -1;
                }
                // The fresh row replaces the old one so the fine, debt and listing use current
                // values; debt may have changed while unlocked.
                loan = again;
                debtBefore = loan(Row, Loan::Debt).toDouble();
                txtDetail[8]->setText(Money(debtBefore));
            }
        }
        // Kept for the HandOver object, which receives it when the copy goes to the next
        // requester.
        m_strAttachment = attachment;

        const QString today = LIB_GetEnv(1).toText();
        // System parameter 23 equal to -1 turns off the same-day check; an unset or non-numeric
        // value leaves it on.
        const std::optional<double> sameDay = rt::ParseNumber(LIB_GetSysPara(23).toText());
        // The first ten characters of the lend date are compared with the environment's date, so a
        // copy lent and returned on the same day is refused unless the parameter allows it.
        if (!(sameDay && *sameDay == -1) && loan(Row, Loan::LendDate).toText().left(10) == today) {
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("ELT171"), 0);
            return -1;
        }

        // The fine comes from the stored due date and rule number, with the copy's own location,
        // not the desk's, deciding the closed days.
        const OverdueFine fine =
            CalcOverdueFine(loan(Row, Loan::DueDate).toText(), loan(Row, Loan::RuleNo).toText(), copyLocation);

        const QString callNo = loan(Row, Loan::CallNo).toText();
        const QString homeLocation = loan(Row, Loan::Location).toText();
        // The returns grid: the copy on top, alone highlighted.
        const auto listReturn = [&] {
            ui::Grid& grid = *spdReturnBook;
            // When the setting clears the list per reader, a return by a different reader than the
            // previous one empties the grid first.
            if (ReturnListClearedForNextReader() && certId != m_strPrevRetRedr)
                grid.SetMaxRows(0);
            m_strPrevRetRedr = certId;
            grid.SetRedraw(false);
            grid.SetMaxRows(grid.MaxRows() + 1);
            // Only the newest row is highlighted: the former top row is reset before the new row
            // is inserted above it at row 1.
            if (grid.MaxRows() > 1)
                grid.SetRowBackColor(1, kWindowBackground);
            grid.InsertRows(1, 1);
            grid.SetRowBackColor(1, kMarkedRowColor);
            grid.SetRowForeColor(1, 0);
            grid.SetTextMatrix(1, 1, loan(Row, Loan::Barcode).toText());
            grid.SetTextMatrix(1, 3, callNo);
            grid.SetTextMatrix(1, 4, GetLocationName(homeLocation));
            grid.SetTextMatrix(1, 5, loan(Row, Loan::LendDate).toText());
            grid.SetTextMatrix(1, 6, loan(Row, Loan::DueDate).toText());
            if (fine.overdueUnits > 0) {
                grid.SetTextMatrix(1, 7, QString::number(fine.overdueUnits) +
                                             (fine.unitCode == u"D" ? QStringLiteral("天") : QStringLiteral("小时")));
                grid.SetRowForeColor(1, kOverdueRowColor);
            }
            // The MARC record is also left in the shared gMarcRec.
            gMarcRec = BM_ReadMarcRecord(loan(Row, Loan::MarcNo).toText());
            // The first configured lend column goes to grid column 2; the rest go to columns 8
            // onward, and any beyond MaxCols are dropped.
            if (gintLendColumnCount > 0)
                grid.SetTextMatrix(1, 2, BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[0].Element))));
            for (int k = 1; k < gintLendColumnCount && k < static_cast<int>(std::size(gLendColumns)); ++k) {
                if (7 + k <= grid.MaxCols())
                    grid.SetTextMatrix(1, 7 + k, BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[k].Element))));
            }
            grid.SetRedraw(true);
        };

        // The return, its workload count and the close of a consigned loan
        // are stored together or not at all (a count whose row another
        // session holds follows the commit), in the transaction of the checks:
        // the rows they read stay locked until the return is written, so a
        // desk that takes the copy back meanwhile waits, and then finds it
        // no longer on loan.
        qsizetype consigned = 0;
        {
            const QString worker = LIB_GetEnv(4).toText();
            // The procedure gets the loan keys, the fine's due date, unit count, amount, unit
            // code, fine text and the worker from environment slot 4, all in one call.
            gstrSQL = QStringLiteral("LT_retbook_new ") +
                      QStringList{Quote(propNo),
                                  Quote(certId),
                                  Quote(fine.dueDate),
                                  QString::number(fine.overdueUnits),
                                  rt::NumberText(fine.fine()),
                                  Quote(fine.unitCode),
                                  Quote(fine.fineText),
                                  Quote(worker)}
                          .join(u',');
            gintRet = LIB_DB_CallProc(gstrSQL, 0);
            if (gintRet != 0) {
                transaction.Rollback();
                LIB_ErrorHandle();
                return -1;
            }
            // The panel shows debt plus this fine without reading the reader again, e.g. a debt of
            // 1.50 and a fine of 0.30 show as 1.80.
            txtDetail[8]->setText(Money(debtBefore + fine.fine()));
            // This is the workload count the comment above speaks of, written inside the same
            // transaction as the return.
            LIB_AddJobQty(QStringLiteral("402"), 0, 1, 0);

            // Matches the returning reader's consignment arrival for this copy that is still in
            // the collected state.
            const QString consignedLoan = QStringLiteral(" WHERE cert_id=") + Quote(m_strRetRedr) +
                                          QStringLiteral(" AND prop_no=") + Quote(propNo) +
                                          QStringLiteral(" AND relegate_end_flag=") + Quote(ArrivalFlag::Collected);
            SelectResult arrivals;
            gstrSQL = QStringLiteral(" SELECT cert_id ") + QStringLiteral(" FROM relegate_arri_lst ") + consignedLoan;
            gintRet = LIB_DB_Select(gstrSQL, arrivals, 0);
            if (gintRet != 0) {
                transaction.Rollback();
                LIB_ErrorHandle();
                return -1;
            }
            consigned = arrivals.RowCount();
            // Only a single matching arrival is closed. With zero, nothing is updated here, and
            // another campus's copy gets a new row further down.
            if (consigned == 1) {
                gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET relegate_end_flag=") +
                          Quote(ArrivalFlag::Returned) + QStringLiteral(", relegate_ret_date=") + Quote(today) +
                          QStringLiteral(", relegate_ret_location=") + Quote(deskLocation) + consignedLoan;
                // Exactly one row must change; any other count means another desk touched the
                // arrival, and the whole return rolls back with kArrivalChanged.
                if (LIB_DB_ExecuteExpect(gstrSQL, 1, kArrivalChanged) != 0) {
                    transaction.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
            }
            if (transaction.Commit() != 0) {
                // A return the server kept is one whose loan is gone.
                LIB_ErrorHandleReadAgain([&] {
                    // A loan row that no longer exists shows the server stored the return despite
                    // the failed commit, so the copy is still listed; -1 is returned either way.
                    SelectResult still;
                    gstrSQL = QStringLiteral(" SELECT count(*) FROM lend_lst WHERE prop_no=") + Quote(propNo) +
                              QStringLiteral(" AND cert_id=") + Quote(certId);
                    if (LIB_DB_Select(gstrSQL, still, 0) != 0)
                        LIB_ErrorHandle();
                    else if (still(2, 0).toDouble() == 0)
                        listReturn();
                });
                return -1;
            }
        }

        {
            // Runs in its own transaction after the return is committed, so a failure here does
            // not undo the return.
            DbTransaction reservation;
            SelectResult reserved;
            // A reservation counts if it is for the same call number at the copy's home location
            // and has not ended before today.
            gstrSQL = QStringLiteral(" SELECT cert_id FROM preg_lst") + QStringLiteral(" WHERE preg_lst.call_no = ") +
                      Quote(callNo) + QStringLiteral(" AND preg_end_date>=") + Quote(today) +
                      QStringLiteral(" AND location=") + Quote(homeLocation);
            gintRet = LIB_DB_Select(gstrSQL, reserved, 0);
            if (gintRet != 0) {
                reservation.Rollback();
                LIB_ErrorHandle();
                return -1;
            }
            if (reserved.RowCount() > 0) {
                // The procedure takes the copy's property number; the information box follows only
                // after it and the commit succeed.
                gstrSQL = QStringLiteral("LT_retpregbook ") + Quote(propNo);
                gintRet = LIB_DB_CallProc(gstrSQL, 0);
                if (gintRet != 0 || reservation.Commit() != 0) {
                    reservation.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
                LIB_ShowMsg(QStringLiteral("ILT103"), 0);
            }
            // Without a reservation nothing was written; the transaction ends
            // here all the same.
            reservation.Commit();
        }

        if (!ownCampus) {
            // Only when no consigned arrival was closed above does another campus's copy get a
            // fresh arrival row, stamped with today for arrival, lend and return dates, in the
            // returned state.
            if (consigned == 0) {
                DbTransaction toStack;
                gstrSQL = QStringLiteral(" INSERT INTO relegate_arri_lst(cert_id,prop_no,call_no,relegate_arri_date,"
                                         "relegate_lend_date,") +
                          QStringLiteral(" relegate_ret_date,relegate_ret_location,relegate_end_flag,resp_wkr) VALUES(") +
                          QStringList{Quote(m_strRetRedr), Quote(propNo), Quote(callNo), Quote(today), Quote(today),
                                      Quote(today), Quote(deskLocation), Quote(ArrivalFlag::Returned),
                                      Quote(LIB_GetEnv(4).toText())}
                              .join(u',') +
                          u')';
                gintRet = LIB_DB_Execute(gstrSQL, 0);
                if (gintRet != 0 || toStack.Commit() != 0) {
                    toStack.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
            }

            // Whether anybody waits: one open request is enough to know, a
            // title's queue may hold a thousand.
            SelectResult requests;
            // Looks for an open request for this title at the copy's home location that has not
            // ended before today.
            gstrSQL = QStringLiteral(" SELECT cert_id ") + QStringLiteral(" FROM relegate_lst ") +
                      QStringLiteral(" WHERE call_no=") + Quote(callNo) + QStringLiteral(" AND location=") +
                      Quote(homeLocation) + QStringLiteral(" AND relegate_end_date>=") + Quote(today) +
                      QStringLiteral(" AND relegate_flag=") + Quote(RequestFlag::Open) +
                      QStringLiteral(" AND rownum = 1");
            gintRet = LIB_DB_Select(gstrSQL, requests, 0);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            bool handedOn = false;
            if (requests.RowCount() > 0) {
                bool closed = false;
                HandOverRules rules = ConsignDeskHandOverRules();
                // If the hand-over hits a runtime error, the form is unloaded and closed is set,
                // so the method returns at once without touching the widgets again.
                rules.onRuntimeError = [this, &closed] {
                    closed = true;
                    LIB_UnloadForm(this);
                };
                HandOver handOver(rules, m_strAttachment);
                // The copy counts as handed on only when the allocation returns 0.
                handedOn = handOver.AllocateToNextApplicant(propNo) == 0;
                if (closed)
                    return -1;
            }
            // Both boxes are shown for another campus's copy; the second also says a local reader
            // has requested it.
            if (!handedOn) {
                Inform(QStringLiteral("该书为委托借阅书刊。"));
            } else {
                Inform(QStringLiteral("该书为委托借阅书刊，有本地读者委托该书。"));
                // The returning reader's rows of the copy returned today and
                // still on their way home; a row already checked in or handed
                // on stays as it is.
                DbTransaction mark;
                // Selects the reader's rows for this copy that were returned today and are still
                // in the returned state.
                const QString returnedToday = QStringLiteral(" WHERE cert_id=") + Quote(m_strRetRedr) +
                                              QStringLiteral(" AND prop_no=") + Quote(propNo) +
                                              QStringLiteral(" AND relegate_ret_date=") + Quote(today) +
                                              QStringLiteral(" AND relegate_end_flag=") + Quote(ArrivalFlag::Returned);
                SelectResult returned;
                // FOR UPDATE locks the rows so the count taken here matches what the update may
                // change.
                gstrSQL = QStringLiteral(" SELECT cert_id FROM relegate_arri_lst ") + returnedToday +
                          QStringLiteral(" FOR UPDATE");
                gintRet = LIB_DB_Select(gstrSQL, returned, 0);
                if (gintRet != 0) {
                    mark.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
                gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET relegate_end_flag=") +
                          Quote(ArrivalFlag::HandedOn) + returnedToday;
                // The row this return wrote is among them: none left means
                // another desk moved it on meanwhile.
                if (LIB_DB_ExecuteExpect(gstrSQL, std::max<qint64>(returned.RowCount(), 1), kHandedOnMarkChanged) != 0 ||
                    mark.Commit() != 0) {
                    mark.Rollback();
                    LIB_ErrorHandle();
                    return -1;
                }
            }
        }

        // The return is listed only now, after every step that can refuse it has passed.
        listReturn();
        result = 0;

        SelectResult loans;
        gstrSQL = QStringLiteral("SELECT prop_no FROM lend_lst WHERE cert_id=") + Quote(certId);
        gintRet = LIB_DB_Select(gstrSQL, loans, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return result;
        }
        // Replaces the ? placeholder with the count after this return, e.g. 4 remaining loans out
        // of a limit of 10 show 4/10.
        txtDetail[6]->setText(QString::number(loans.RowCount()) + u'/' + loan(Row, Loan::MaxLoans).toText());

        const QString price = loan(Row, Loan::Price).toText();
        // Copies priced at or above system parameter 6 draw an extra notice, with the price
        // appended.
        if (rt::Val(price) >= LIB_GetSysPara(6).toDouble())
            LIB_ShowMsg(QStringLiteral("ILT105") + price, 0);
        const QString bookState = loan(Row, Loan::BookState).toText();
        // A copy whose state is not the lendable one is reported by its state text.
        if (bookState != kLendableBookState)
            LIB_ShowMsg(QStringLiteral("ILT101") + GetBookStateText(bookState), 0);
        // A record whose use flag is 2 gets its own notice.
        if (useFlag == u"2")
            LIB_ShowMsg(QStringLiteral("ILT102"), 0);
        // The fine was counted from the stored due date: the worker may want
        // to check it by hand.
        if (fine.closedDaysLimitReached)
            LIB_ShowMsg(QStringLiteral("I") + GetLocationName(copyLocation) +
                            QStringLiteral("的闭馆日设置中找不到开馆日，应还日期未按闭馆日顺延，请核对罚款。"),
                        0);

        // Debt is read back from the reader because the return procedure may have added the fine
        // to it; a reader row that is missing counts as no debt.
        if (FineHandledAtReturn()) {
            SelectResult debt;
            gstrSQL = QStringLiteral(" SELECT debt_flag FROM reader WHERE cert_id = ") + Quote(certId);
            gintRet = LIB_DB_Select(gstrSQL, debt, 0);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return result;
            }
            gdblRedrDebt = debt.RowCount() > 0 ? debt(2, 0).toDouble() : 0;
            // The fine dialog opens only when the debt, as Cents gives it, reaches 10.
            if (Cents(gdblRedrDebt) >= 10) {
                // The fine settlement sets the hook; until it does, no dialog.
                if (const LendFineDialog& fineDialog = LendFineDialogHook()) {
                    fineDialog(this);
                    // Lets pending events run before the method returns.
                    QCoreApplication::processEvents();
                }
            }
        }
        return result;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}
