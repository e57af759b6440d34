// Reader loading at the consignment desk: the reader and card read under a
// lock, the panel, the checks in their order and the mode's list.

#include "consign/desk/consignrecords.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/portrait.h"
#include "core/startupreaders.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"
#include "shell/mainsettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <utility>

LendFineDialog& LendFineDialogHook()
{
    static LendFineDialog hook;
    return hook;
}

namespace {

// The grids mark a loan due before today in red and one of a copy that may
// not circulate in grey.
constexpr qint32 kOverdueLoanColor = 0x000000FF;
constexpr qint32 kNotCirculatingColor = 0x00C0C0C0;

// Violation deal flags (reader_volt_lst.volt_deal_flag).
const QString kViolationDealt = QStringLiteral("0");
const QString kSuspension = QStringLiteral("1");
const QString kFine = QStringLiteral("2");
const QString kFineAndSuspension = QStringLiteral("3");

// Columns of the violation query, reader_volt_lst in table order.
namespace Violation {
constexpr int CertId = 0, PunishDate = 1, Code = 2, PropNo = 3, Location = 4, FineAmount = 5, FineDate = 6,
              BillNo = 7, SuspendedTo = 8, DealFlag = 9, Worker = 10, Remark = 11;
constexpr int Count = 12;
}  // namespace Violation

// Columns of the loans query.
namespace ReaderLoan {
constexpr int PropNo = 1, LendDate = 2, DueDate = 3, MarcNo = 4, Barcode = 5, CallNo = 6, BookState = 7, Location = 8,
              LendFlag = 9;
}

// Columns of the arrivals query.
namespace Arrival {
constexpr int CallNo = 0, PropNo = 1, Pickup = 2, ArrivedOn = 3, KeptTo = 4, MarcNo = 5;
}

// The first ten characters of a stored date or date-time: its day.
QString Day(const Variant& value)
{
    return value.toText().left(10);
}

QString ViolationStateText(const QString& dealFlag)
{
    if (dealFlag == kFine)
        return QStringLiteral("罚款");
    if (dealFlag == kSuspension)
        return QStringLiteral("停借");
    if (dealFlag == kFineAndSuspension)
        return QStringLiteral("罚款并停借");
    return {};
}

// A procedure call of the desk: the name, a blank and the arguments joined
// by ",".
QString ProcedureCall(const QString& name, const QStringList& arguments)
{
    return name + u' ' + arguments.join(u',');
}

}  // namespace

// ---------------------------------------------------------------------------
// The arrivals list

frmFindList::frmFindList(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFindList"));
    setWindowTitle(QStringLiteral("委托到书列表"));

    spdFindList = new ui::Grid(ui::GridKind::Spread, this);
    spdFindList->setObjectName(QStringLiteral("spdFindList"));
    spdFindList->setGeometry(ui::TwipsRect(120, 120, 10200, 3600));
    spdFindList->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"索书号", 14}, {u"财产号", 11},  {u"馆藏地", 14}, {u"到书日期", 18},
                   {u"到书保留截止日期", 16}, {u"题名", 30}, {u"责任者", 16}, {u"出版社", 16}};
    spdFindList->SetMaxCols(static_cast<int>(std::size(columns)));
    for (int col = 1; col <= static_cast<int>(std::size(columns)); ++col) {
        spdFindList->SetTextMatrix(0, col, QString::fromUtf16(columns[col - 1].title));
        spdFindList->SetColWidthChars(col, columns[col - 1].width);
    }
    spdFindList->SetMaxRows(0);

    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(9120, 3840, 1200, 360));
    cmdOK->setDefault(true);
    On(cmdOK, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    setFixedSize(ui::TwipsSize(10440, 4380));
    LIB_CenterForm(*this, 0);
}

// ---------------------------------------------------------------------------
// The override

bool frmConsign::blnCheckAdmAuth(const QString& strMessageID)
{
    try {
        // The main window keeps the dialog loaded; a desk without it (no main
        // window, no shell dialogs registered) has no override to ask.
        QWidget* dialog = ui::LoadFormByName(QStringLiteral("frmAdmAuth"), this);
        if (!dialog)
            return false;
        return pages::Of<pages::Override>(dialog).AskOverride(strMessageID);
    } catch (...) {
        // The dialog clears its own grant when its question fails; a failure
        // to reach it waives nothing.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Loading the reader

qint16 frmConsign::LoadConsignReader()
{
    try {
        using namespace DeskReader;
        const QString card = txtReader->text();
        // Refuses a waivable check unless the override waives it.
        const auto refusedUnlessWaived = [this](const QString& message) {
            if (blnCheckAdmAuth(message))
                return false;
            LIB_ShowMsg(message, 0);
            return true;
        };

        DbTransaction transaction;

        // The reader and card rows stay locked until the checks that write
        // (the violations) are done: another desk may be lending to the
        // reader or changing the card meanwhile.
        gstrSQL = ReaderByCardSql(card);
        gintRet = LIB_DB_Select(gstrSQL, m_varCurRedr, 0);
        // A failed read has written nothing: the rollback ends the
        // transaction as a commit would, and leaves the failure's record for
        // the report.
        if (gintRet != 0) {
            transaction.Rollback();
            LIB_ErrorHandle();
            return -1;
        }
        if (m_varCurRedr.RowCount() < 1) {
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("ELT101"), 0);
            return -1;
        }
        // Read once the reader's row is ours: the day the checks hold for is
        // the one after any wait for another desk's lock.
        const QString today = LIB_GetEnv(1).toText();

        // The limits of the reader's type come from the table loaded at
        // login; a type without a row leaves them empty (an empty limit is 0).
        const QString typeCode = m_varCurRedr(Row, TypeCode).toText();
        const std::pair<int, int> typeColumns[] = {{1, TypeName}, {2, CheckValidity}, {3, MaxLoans},
                                                   {4, MaxDebt},  {13, MaxRequests},  {14, MaxKeepDays}};
        const qsizetype typeRow = FindRedrTypeRow(typeCode);
        for (const auto& [from, to] : typeColumns)
            m_varCurRedr(Row, to) = typeRow < 0 ? Variant() : gvarRedrType(typeRow, from);

        // The panel shows the reader before any check, also one a check
        // refuses, so that the worker sees whom the refusal is about.
        ClearReaderPanel();
        gstrCurCertId = m_varCurRedr(Row, CertId).toText();
        const QString sex = m_varCurRedr(Row, Sex).toText();
        txtDetail[0]->setText(m_varCurRedr(Row, Name).toText());
        txtDetail[1]->setText(sex == u"M" ? QStringLiteral("男") : sex == u"F" ? QStringLiteral("女") : QStringLiteral("<不定>"));
        txtDetail[2]->setText(m_varCurRedr(Row, Dept).toText());
        txtDetail[3]->setText(gstrCurCertId);
        txtDetail[4]->setText(m_varCurRedr(Row, TypeName).toText());
        txtDetail[5]->setText(m_varCurRedr(Row, CardTo).toText());
        txtDetail[7]->setText(m_varCurRedr(Row, YearLoans).toText() + u'/' + m_varCurRedr(Row, TotalLoans).toText());
        txtDetail[8]->setText(Money(m_varCurRedr(Row, Debt).toDouble()));
        LoadReaderPortrait(gstrCurCertId, *imgPhoto, ilsPhoto.Image(QStringLiteral("Photo")).pixmap(ilsPhoto.ImageSize()));
        for (const char* key : {"Detail", "Auth", "Rule"})
            setItemEnabled(key, true);

        if (m_varCurRedr(Row, ReaderFlag).toText() == u"0") {
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("ELT102") + m_varCurRedr(Row, CancelDay).toText(), 0);
            return -1;
        }
        const QString cardFlag = m_varCurRedr(Row, CardFlag).toText();
        if (cardFlag == u"0") {
            transaction.Commit();
            LIB_ShowMsg(QStringLiteral("ELT103"), 0);
            return -1;
        }
        if (cardFlag == u"2") {
            transaction.Commit();
            gstrSQL = QStringLiteral(" SELECT lose_date FROM cert_loss") + QStringLiteral(" WHERE redr_cert_id=") +
                      LIB_SqlQuote(card) + QStringLiteral(" AND cert_lose_flag=") + LIB_SqlQuote(QStringLiteral("1"));
            gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
            if (gintRet != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            LIB_ShowMsg(QStringLiteral("ELT104") + gvarResult(2, 0).toText(), 0);
            return -1;
        }

        // An expired card is said first, but the violations and the debt
        // are still dealt with; the loans step ends the load. Said once the
        // transaction has ended: on SQLite it holds the whole library, and
        // no desk may wait while the worker reads a box.
        bool expired = false;
        QString expiredMessage;
        if (m_varCurRedr(Row, CheckValidity).toText() == u"1") {
            const QString from = m_varCurRedr(Row, CardFrom).toText();
            const QString to = m_varCurRedr(Row, CardTo).toText();
            const QString dayFormat = QStringLiteral("yyyy-mm-dd");
            if (rt::Format(Variant(to), dayFormat) < today || rt::Format(Variant(from), dayFormat) > today) {
                expired = true;
                expiredMessage = QStringLiteral("ELT105") + from + u'-' + to;
            }
        }
        const auto sayExpired = [&expiredMessage] {
            if (!expiredMessage.isEmpty())
                LIB_ShowMsg(std::exchange(expiredMessage, QString()), 0);
        };

        if (rt::Val(m_varCurRedr(Row, ViolationCount).toText()) > 0) {
            SelectResult violations;
            gstrSQL = QStringLiteral(" SELECT cert_id, punish_date, volt_code, prop_no, location_f, real_fine_amt, "
                                     "fine_date, bill_no, froz_end_date, volt_deal_flag, resp_wkr, remark ") +
                      QStringLiteral("   FROM reader_volt_lst") + QStringLiteral("  WHERE cert_id=") +
                      LIB_SqlQuote(gstrCurCertId) + QStringLiteral("    AND reader_volt_lst.volt_deal_flag <> ") +
                      LIB_SqlQuote(kViolationDealt) + QStringLiteral(" FOR UPDATE");
            gintRet = LIB_DB_Select(gstrSQL, violations, 0);
            if (gintRet != 0) {
                transaction.Rollback();
                LIB_ErrorHandle();
                return -1;
            }

            // A suspension runs through its last day and ends the day after:
            // a plain suspension is then dealt with, a fine with suspension
            // is left a fine.
            for (qsizetype r = 2; r <= violations.RowCount() + 1; ++r) {
                const QString flag = violations(r, Violation::DealFlag).toText();
                const bool ended = Day(violations(r, Violation::SuspendedTo)) < today;
                QString newFlag;
                if (flag == kSuspension && ended)
                    newFlag = kViolationDealt;
                else if (flag == kFineAndSuspension && ended)
                    newFlag = kFine;
                else
                    continue;
                violations(r, Violation::DealFlag) = newFlag;
                QStringList arguments = {LIB_SqlQuote(violations(r, Violation::CertId)),
                                         LIB_SqlQuote(violations(r, Violation::PunishDate))};
                for (int c = Violation::Code; c <= Violation::SuspendedTo; ++c)
                    arguments << QStringLiteral("NULL");
                arguments << LIB_SqlQuote(newFlag) << QStringLiteral("NULL") << QStringLiteral("NULL");
                gstrSQL = ProcedureCall(QStringLiteral("LT_UPD_reader_volt_lst"), arguments);
                gintRet = LIB_DB_CallProc(gstrSQL, 0);
                if (gintRet != 0) {
                    transaction.Rollback();
                    LIB_ErrorHandle();
                    // A suspension that cannot be lifted ends the desk as its
                    // run-time errors do, with the call's own report; a fine
                    // with suspension leaves it open.
                    if (flag == kSuspension)
                        LIB_UnloadForm(this);
                    return -1;
                }
            }

            spdVolt->SetRedraw(false);
            spdVolt->SetMaxRows(0);
            int lines = 0;
            for (qsizetype r = 2; r <= violations.RowCount() + 1; ++r) {
                const QString flag = violations(r, Violation::DealFlag).toText();
                if (flag == kViolationDealt)
                    continue;
                spdVolt->SetMaxRows(++lines);
                spdVolt->SetTextMatrix(lines, 1, ViolationStateText(flag));
                spdVolt->SetTextMatrix(lines, 2, violations(r, Violation::PunishDate).toText());
                spdVolt->SetTextMatrix(lines, 3, GetVoltName(violations(r, Violation::Code).toText()));
                spdVolt->SetTextMatrix(lines, 4, violations(r, Violation::PropNo).toText());
                spdVolt->SetTextMatrix(lines, 5, GetLocationName(violations(r, Violation::Location).toText()));
                spdVolt->SetTextMatrix(lines, 6, violations(r, Violation::FineAmount).toText());
                spdVolt->SetTextMatrix(lines, 7, violations(r, Violation::FineDate).toText());
                spdVolt->SetTextMatrix(lines, 8, violations(r, Violation::BillNo).toText());
                spdVolt->SetTextMatrix(lines, 9, violations(r, Violation::SuspendedTo).toText());
                spdVolt->SetTextMatrix(lines, 10, violations(r, Violation::Worker).toText());
                spdVolt->SetTextMatrix(lines, 11, violations(r, Violation::Remark).toText());
            }
            spdVolt->SetRedraw(true);

            // The reader's violation count is what is still open now.
            m_varCurRedr(Row, ViolationCount) = Variant(static_cast<qint64>(lines));
            QStringList arguments = {LIB_SqlQuote(gstrCurCertId)};
            for (int i = 0; i < 16; ++i)
                arguments << QStringLiteral("NULL");
            arguments << QString::number(lines);
            for (int i = 0; i < 14; ++i)
                arguments << QStringLiteral("NULL");
            gstrSQL = ProcedureCall(QStringLiteral("LT_UPD_reader_new"), arguments);
            gintRet = LIB_DB_CallProc(gstrSQL, 0);
            if (gintRet != 0) {
                transaction.Rollback();
                LIB_ErrorHandle();
                return -1;
            }
            if (transaction.Commit() != 0) {
                LIB_ErrorHandle();
                return -1;
            }
            sayExpired();

            if (lines > 0 && !blnCheckAdmAuth(QStringLiteral("ELT106"))) {
                showWorkingFrame(5);
                LIB_ShowMsg(QStringLiteral("ELT106"), 0);
                if (!expired)
                    return -1;
            }
        }

        // No lock is held past this point: not during the fine dialog, the
        // arrivals list or anything the worker does next.
        if (transaction.Commit() != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        sayExpired();

        const double debt = m_varCurRedr(Row, Debt).toDouble();
        if (Cents(debt) >= 10) {
            gdblRedrDebt = debt;
            if (FineHandledAtLend()) {
                // The fine settlement sets the hook; until it does, no dialog.
                if (const LendFineDialog& fineDialog = LendFineDialogHook()) {
                    fineDialog(this);
                    QCoreApplication::processEvents();
                }
            }
            txtDetail[8]->setText(Money(gdblRedrDebt));
            const double maxDebt = m_varCurRedr(Row, MaxDebt).toDouble();
            if (Cents(gdblRedrDebt) >= Cents(maxDebt) && refusedUnlessWaived(QStringLiteral("ELT107") + Money(maxDebt)))
                return -1;
        }

        SelectResult loans;
        gstrSQL = ReaderLoansSql(gstrCurCertId);
        gintRet = LIB_DB_Select(gstrSQL, loans, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        const qsizetype loanCount = loans.RowCount();
        if (expired) {
            if (loanCount > 0)
                LIB_ShowMsg(QStringLiteral("ELT133"), 0);
            return -1;
        }

        txtDetail[6]->setText(QString::number(loanCount) + QStringLiteral(" / ") + m_varCurRedr(Row, MaxLoans).toText());
        bool overdue = false;
        bool notCirculating = false;
        for (qsizetype r = 2; r <= loanCount + 1; ++r) {
            overdue = overdue || Day(loans(r, ReaderLoan::DueDate)) < today;
            notCirculating = notCirculating || loans(r, ReaderLoan::BookState).toText() != kLendableBookState;
        }

        SelectResult arrivals;
        gstrSQL = QStringLiteral(" SELECT relegate_arri_lst.call_no,") +
                  QStringLiteral("        relegate_arri_lst.prop_no, relegate_arri_lst.relegate_location, ") +
                  QStringLiteral("        relegate_arri_lst.relegate_arri_date, relegate_arri_lst.relegate_keep_end_date, ") +
                  QStringLiteral("        item.marc_rec_no ") + QStringLiteral("   FROM relegate_arri_lst,item ") +
                  QStringLiteral("  WHERE relegate_arri_lst.cert_id = ") + LIB_SqlQuote(gstrCurCertId) +
                  QStringLiteral("    AND relegate_arri_lst.relegate_end_flag<") + LIB_SqlQuote(ArrivalFlag::Collected) +
                  QStringLiteral("    AND relegate_arri_lst.relegate_keep_end_date>=") + LIB_SqlQuote(today) +
                  QStringLiteral("    AND relegate_arri_lst.prop_no = item.prop_no");
        gintRet = LIB_DB_Select(gstrSQL, arrivals, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        if (arrivals.RowCount() > 0) {
            // Held by a guarded pointer: the close box unloads the list
            // itself, and it may be gone once its modal loop has ended.
            QPointer<frmFindList> list = new frmFindList(this);
            ui::Grid& grid = *list->spdFindList;
            grid.SetRedraw(false);
            grid.SetMaxRows(static_cast<int>(arrivals.RowCount()));
            const std::vector<MarcRec> records = BM_ReadMarcRecords(arrivals, Arrival::MarcNo);
            for (qsizetype r = 2; r <= arrivals.RowCount() + 1; ++r) {
                const int line = static_cast<int>(r - 1);
                gMarcRec = records[static_cast<size_t>(r - 2)];
                grid.SetTextMatrix(line, 1, arrivals(r, Arrival::CallNo).toText());
                grid.SetTextMatrix(line, 2, arrivals(r, Arrival::PropNo).toText());
                grid.SetTextMatrix(line, 3, GetLocationName(arrivals(r, Arrival::Pickup).toText()));
                grid.SetTextMatrix(line, 4, arrivals(r, Arrival::ArrivedOn).toText());
                grid.SetTextMatrix(line, 5, arrivals(r, Arrival::KeptTo).toText());
                grid.SetTextMatrix(line, 6, BM_GetMarcElement(gMarcRec, 0));
                grid.SetTextMatrix(line, 7, BM_GetMarcElement(gMarcRec, 1));
                grid.SetTextMatrix(line, 8, BM_GetMarcElement(gMarcRec, 3));
            }
            grid.SetRedraw(true);
            list->ShowModal();
            // 确定 unloads it; a list closed otherwise goes the same way.
            LIB_UnloadForm(list);
        }

        if (overdue && refusedUnlessWaived(QStringLiteral("ELT108")))
            return -1;
        if (notCirculating && refusedUnlessWaived(QStringLiteral("ELT109")))
            return -1;

        if (m_intDeskMode != ModeApply) {
            fillLoanGrid(loans, today);
            return 0;
        }

        if (Cents(static_cast<double>(loanCount)) >= Cents(m_varCurRedr(Row, MaxLoans).toDouble()) &&
            refusedUnlessWaived(QStringLiteral("ELT110")))
            return -1;
        if (LoadOwnApplyList(0) != 0)
            spdApplyList->SetMaxRows(0);
        setItemEnabled("ApplyList", true);
        setItemEnabled("LendDetail", true);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

void frmConsign::fillLoanGrid(const SelectResult& loans, const QString& today)
{
    using namespace DeskReader;
    const qsizetype loanCount = loans.RowCount();
    spdLendBook->SetRedraw(false);
    spdLendBook->SetMaxRows(0);
    spdLendBook->SetMaxRows(static_cast<int>(loanCount));
    const std::vector<MarcRec> records = BM_ReadMarcRecords(loans, ReaderLoan::MarcNo);
    for (qsizetype r = 2; r <= loanCount + 1; ++r) {
        const int line = static_cast<int>(r - 1);
        spdLendBook->SetTextMatrix(line, 1, loans(r, ReaderLoan::Barcode).toText());
        spdLendBook->SetTextMatrix(line, 3, loans(r, ReaderLoan::CallNo).toText());
        spdLendBook->SetTextMatrix(line, 4, loans(r, ReaderLoan::LendDate).toText());
        spdLendBook->SetTextMatrix(line, 5, loans(r, ReaderLoan::DueDate).toText());
        spdLendBook->SetTextMatrix(line, 6, GetLocationName(loans(r, ReaderLoan::Location).toText()));
        spdLendBook->SetTextMatrix(line, 7, GetCircStateShortText(loans(r, ReaderLoan::LendFlag).toText()));
        spdLendBook->SetTextMatrix(line, 10, GetBookStateText(loans(r, ReaderLoan::BookState).toText()));
        gMarcRec = records[static_cast<size_t>(r - 2)];
        // The configured columns: the first fills the title column,
        // the others the columns from 8 on (a fourth writes over the
        // item state, as the desk has always laid them out).
        if (gintLendColumnCount > 0)
            spdLendBook->SetTextMatrix(line, 2, BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[0].Element))));
        for (int i = 1; i < gintLendColumnCount && i < static_cast<int>(std::size(gLendColumns)); ++i)
            spdLendBook->SetTextMatrix(line, 7 + i,
                                       BM_GetMarcElement(gMarcRec, rt::CInt(rt::Val(gLendColumns[i].Element))));
        if (Day(loans(r, ReaderLoan::DueDate)) < today)
            spdLendBook->SetRowForeColor(line, kOverdueLoanColor);
        if (loans(r, ReaderLoan::BookState).toText() != kLendableBookState)
            spdLendBook->SetRowForeColor(line, kNotCirculatingColor);
    }
    spdLendBook->SetRedraw(true);
}

qint16 frmConsign::ListReaderLoans()
{
    SelectResult loans;
    gstrSQL = ReaderLoansSql(gstrCurCertId);
    if (LIB_DB_Select(gstrSQL, loans, 0) != 0) {
        LIB_ErrorHandle();
        return -1;
    }
    fillLoanGrid(loans, LIB_GetEnv(1).toText());
    return 0;
}
