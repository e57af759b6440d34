// The consignment request taken at the desk and the reader's own open
// requests.

#include "consign/desk/consignrecords.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmReleKeepDay.h"
#include "consign/desk/loanlimits.h"

#include "circrules/circrules.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/sysparams.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/db/dberror.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "shell/currentreader.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString kAlreadyRequested = QStringLiteral("E该读者已经委托了该种书");

// The title grid's location row (spdApplyBook), as the title search fills it.
namespace LocationRow {
constexpr int Circulating = 6;  // 可借
constexpr int OnShelf = 7;      // 在馆
constexpr int Requested = 8;    // 已委托
constexpr int Submit = 9;       // the submit button
constexpr int Location = 10;    // the holding location's code (hidden)
}  // namespace LocationRow


// A whole number from a cell's text: its numeric value, rounded as the
// runtime rounds (halves to even).
qint64 WholeNumber(const QString& text)
{
    return static_cast<qint64>(rt::BankersRound(rt::Val(text)));
}

}  // namespace

qint16 frmConsign::SubmitConsignApply()
{
    try {
        using namespace DeskReader;
        // The submit buttons are there only once a reader is loaded; a row
        // left by a refused scan has no reader to request for.
        if (m_varCurRedr.IsEmpty() || m_varCurRedr.RowCount() < 1)
            return -1;
        const auto warn = [this](const QString& text) {
            ui::showMessage({.code = {},
                             .title = windowTitle(),
                             .text = text,
                             .icon = ui::MessageIcon::Warning,
                             .buttons = ui::MessageButtons::Ok,
                             .defaultButton = ui::MessageAnswer::Ok});
        };

        if (LIB_GetSysPara(44).toText() == u"0" && m_blnLocalAvail) {
            warn(QStringLiteral("本校区存在可借阅书刊，不能委托。"));
            return -1;
        }

        const int row = spdApplyBook->ActiveRow();
        if (row < 1 || row > spdApplyBook->MaxRows())
            return -1;
        const QString location = spdApplyBook->TextMatrix(row, LocationRow::Location);
        if (location.isEmpty())
            return -1;
        const qint64 circulating = WholeNumber(spdApplyBook->TextMatrix(row, LocationRow::Circulating));
        const qint64 onShelf = WholeNumber(spdApplyBook->TextMatrix(row, LocationRow::OnShelf));
        const qint64 requested = WholeNumber(spdApplyBook->TextMatrix(row, LocationRow::Requested));

        if (LIB_GetSysPara(46).toText() == u"0" && onShelf == 0) {
            warn(QStringLiteral("该馆藏地无可借阅书刊，不能委托。"));
            return -1;
        }

        // The title is the one the pressed button stands under: the grid's
        // row handler, which chooses it, runs only after the button.
        m_varCallNo = Variant(spdApplyBook->TextMatrix(spdApplyBook_TitleRowOf(row), 1));
        const QString callNo = m_varCallNo.toText();
        const QString certId = gstrCurCertId;

        // A title whose row cannot be read is not requested: its rule, grade
        // and log row would all be guesses.
        SelectResult title;
        gstrSQL = QStringLiteral("SELECT circ_type_code, marc_rec_no FROM call_no_lst WHERE call_no=") + LIB_SqlQuote(callNo);
        gintRet = LIB_DB_Select(gstrSQL, title, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        const QString circType = title(2, 0).toText();
        const QString marcRecNo = title(2, 1).toText();

        const qint16 rule = FindCircRuleIndex(location, circType, m_varCurRedr(Row, TypeCode).toText());
        if (rule < 0) {
            LIB_ShowMsg(QStringLiteral("ELT161"), 0);
            return -1;
        }

        SelectResult grade;
        gstrSQL = QStringLiteral("SELECT lend_grd FROM call_no_lst WHERE call_no=") + LIB_SqlQuote(callNo);
        gintRet = LIB_DB_Select(gstrSQL, grade, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        const QString titleGrade = grade(2, 0).toText();
        if (LendGradeBelow(m_varCurRedr(Row, LendGrade).toText(), titleGrade)) {
            LIB_ShowMsg(QStringLiteral("ELT164") + titleGrade, 0);
            return -1;
        }

        // Parameter 8: a negative number is the limit itself, any other a
        // number of requesters per circulating copy.
        const qint64 perCopy = static_cast<qint64>(rt::BankersRound(LIB_GetSysPara(8).toDouble()));
        const qint64 limit = perCopy < 0 ? -perCopy : perCopy * circulating;
        const QString titleFull = QStringLiteral("E该书已达到最大委托人数：") + QString::number(limit) + QStringLiteral("人");
        if (requested >= limit) {
            LIB_ShowMsg(titleFull, 0);
            return -1;
        }

        const QString reader = LIB_SqlQuote(certId);
        const QString theTitle = LIB_SqlQuote(callNo);
        const qsizetype ruleRow = rule + 2;
        // Runs a read of the open transaction; a failure ends it (with a
        // rollback: nothing was written, and the failure's record stays for
        // the report) and is reported.
        const auto read = [](DbTransaction& transaction, const QString& sql, SelectResult& rows) {
            gstrSQL = sql;
            gintRet = LIB_DB_Select(gstrSQL, rows, 0);
            if (gintRet == 0)
                return true;
            transaction.Rollback();
            LIB_ErrorHandle();
            return false;
        };
        const auto refuse = [](DbTransaction& transaction, const QString& message) {
            transaction.Commit();
            LIB_ShowMsg(message, 0);
            return qint16(-1);
        };

        // What the reader holds that refuses the request, read in the open
        // transaction once his own row is locked (ReaderLockSql): another
        // desk lending to him or taking a request from him waits there, and
        // what it wrote is read here after the wait. Empty when nothing
        // refuses; false when a read failed (reported).
        QString today;
        const auto readerRefusal = [&](DbTransaction& transaction, QString& refusal) {
            refusal.clear();
            SelectResult rows;
            if (!read(transaction, ReaderLockSql(certId), rows))
                return false;
            if (rows.RowCount() < 1) {
                refusal = QStringLiteral("ELT101");
                return true;
            }
            // Read under the lock: after any wait for another desk.
            today = LIB_GetEnv(1).toText();
            if (!read(transaction,
                      QStringLiteral("SELECT call_no FROM preg_lst WHERE cert_id=") + reader +
                          QStringLiteral(" AND preg_flag=") + LIB_SqlQuote(QStringLiteral("0")),
                      rows))
                return false;
            for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
                if (rows(r, 0).toText() == callNo) {
                    refusal = QStringLiteral("E该读者已经预约了该种书");
                    return true;
                }
            }
            if (!read(transaction,
                      QStringLiteral("SELECT call_no_f FROM preg_arri_lst WHERE cert_id=") + reader +
                          QStringLiteral(" AND call_no_f=") + theTitle + QStringLiteral(" AND keep_end_date>=") +
                          LIB_SqlQuote(today) + QStringLiteral(" AND pregarri_deal_flag=") +
                          LIB_SqlQuote(QStringLiteral("0")),
                      rows))
                return false;
            if (rows.RowCount() > 0) {
                refusal = QStringLiteral("E该读者已预约该书并已到书");
                return true;
            }
            if (!read(transaction,
                      QStringLiteral("SELECT call_no FROM relegate_arri_lst WHERE cert_id=") + reader +
                          QStringLiteral(" AND call_no=") + theTitle + QStringLiteral(" AND relegate_keep_end_date>=") +
                          LIB_SqlQuote(today) + QStringLiteral(" AND relegate_end_flag<") +
                          LIB_SqlQuote(ArrivalFlag::Collected),
                      rows))
                return false;
            if (rows.RowCount() > 0) {
                refusal = QStringLiteral("E该读者已委托该书并已到书");
                return true;
            }
            // His loans, each with its copy's location and its title: the
            // loan of a copy of this title and the two loan limits at the
            // holding location.
            SelectResult loans;
            if (!read(transaction, RuleLoansSql(certId), loans))
                return false;
            for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
                if (loans(r, 3).toText() == callNo) {
                    refusal = QStringLiteral("ELT165");
                    return true;
                }
            }
            refusal = LoanLimitRefusal(loans, location, circType, ruleRow);
            if (!refusal.isEmpty())
                return true;
            if (!read(transaction,
                      QStringLiteral("SELECT call_no FROM relegate_lst WHERE cert_id=") + reader +
                          QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open),
                      rows))
                return false;
            for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
                if (rows(r, 0).toText() == callNo) {
                    refusal = kAlreadyRequested;
                    return true;
                }
            }
            if (rows.RowCount() >= m_varCurRedr(Row, MaxRequests).toDouble())
                refusal = QStringLiteral("E该读者已达到最大委托册数：") + m_varCurRedr(Row, MaxRequests).toText() +
                          QStringLiteral("册");
            return true;
        };

        {
            // Checked before the keep days are asked: a reader who may not
            // have the title is told so at once. Nothing is written.
            DbTransaction transaction;
            QString refusal;
            if (!readerRefusal(transaction, refusal))
                return -1;
            if (!refusal.isEmpty())
                return refuse(transaction, refusal);
            transaction.Commit();
        }

        // Asked with no transaction open: on an embedded library a
        // transaction holds the whole file, and no other desk may wait on
        // this worker's answer.
        QPointer<frmReleKeepDay> keepDays =
            qobject_cast<frmReleKeepDay*>(ui::FindLoadedForm(QStringLiteral("frmReleKeepDay")));
        if (!keepDays)
            keepDays = new frmReleKeepDay(this);
        const QString longest = m_varCurRedr(Row, MaxKeepDays).toText();
        keepDays->lblBeginDate->setText(today);
        keepDays->lblMaxKeepDay->setText(longest);
        keepDays->txtKeepDay->setText(longest);
        keepDays->ShowModal();
        if (!keepDays || !keepDays->m_blnOk) {
            // Nothing was written; the dialog stays loaded for the next request.
            return -1;
        }
        const qint32 keepDayCount = static_cast<qint32>(rt::Val(keepDays->txtKeepDay->text()));
        const QString endDate = keepDays->lblEndDate->text();
        LIB_UnloadForm(keepDays);

        // The title's queue, then the reader, locked until the commit; what
        // the checks rested on is read again under them, for another desk may
        // have lent to the reader, taken a request from him or filled the
        // title's queue while the worker answered. Then this desk refuses as
        // it would have refused at first, and writes nothing.
        DbTransaction transaction;
        SelectResult rows;
        if (!read(transaction, RequestQueueLockSql(callNo), rows))
            return -1;
        QString refusal;
        if (!readerRefusal(transaction, refusal))
            return -1;
        if (!refusal.isEmpty())
            return refuse(transaction, refusal);
        // The title grid's count is the one read when the title was chosen.
        if (!read(transaction, OpenRequestCountSql(callNo, location, today), rows))
            return -1;
        if (rows(2, 0).toDouble() >= static_cast<double>(limit))
            return refuse(transaction, titleFull);

        const ConsignRequest request{.certId = certId,
                                     .callNo = callNo,
                                     .location = location,
                                     .keepDays = keepDayCount,
                                     .endDate = endDate,
                                     .requestDate = LIB_GetEnv(0).toText(),
                                     .pickupLocation = LIB_GetEnv(3).toText(),
                                     .worker = LIB_GetEnv(4).toText()};
        qint32 position = 0;
        qint64 key = 0;
        if (InsertConsignRequest(request, position, key) != 0) {
            transaction.Rollback();
            // The library's one open request of a reader for a title, met by
            // a request no desk of this client took (every desk's is counted
            // under the reader's lock above): the desk's own words.
            if (LastError.glngOraErr == db::ora::UniqueConstraint &&
                LastError.gstrErrDesc.toUpper().contains(QLatin1String("RELEGATE_LST_OPEN_UK"))) {
                LastError = LastErrorRecord();
                LIB_ShowMsg(kAlreadyRequested, 0);
                return -1;
            }
            LIB_ErrorHandle();
            return -1;
        }
        // A failed log row is written to the daily log and does not stop the request.
        LIB_WriteLogDetail(QStringLiteral("44001"), marcRecNo, QString(), certId, GetLocationName(location), callNo, QString());
        if (transaction.Commit() != 0) {
            LIB_ErrorHandleReadAgain([this] {
                if (LoadOwnApplyList(0) != 0)
                    spdApplyList->SetMaxRows(0);
            });
            return -1;
        }

        if (LoadOwnApplyList(1) != 0)
            spdApplyList->SetMaxRows(0);
        else
            spdApplyBook->SetCellTypeButton(row, LocationRow::Submit, QStringLiteral("提交成功"));
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

qint16 frmConsign::LoadOwnApplyList(qint16 highlight)
{
    try {
        SelectResult requests;
        gstrSQL = QStringLiteral("SELECT relegate_lst.call_no, relegate_lst.location, relegate_lst.relegate_date, "
                                 "relegate_lst.relegate_end_date, relegate_lst.relegate_no, call_no_lst.marc_rec_no "
                                 "FROM relegate_lst, call_no_lst WHERE relegate_lst.call_no=call_no_lst.call_no "
                                 "AND relegate_lst.cert_id=") +
                  LIB_SqlQuote(gstrCurCertId) + QStringLiteral(" AND relegate_lst.relegate_flag=") +
                  LIB_SqlQuote(RequestFlag::Open) + QStringLiteral(" ORDER BY relegate_lst.relegate_date DESC");
        gintRet = LIB_DB_Select(gstrSQL, requests, 0);
        if (gintRet != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        ui::Grid& grid = *spdApplyList;
        grid.SetRedraw(false);
        grid.SetMaxRows(0);
        grid.SetMaxRows(static_cast<int>(requests.RowCount()));
        const std::vector<MarcRec> records = BM_ReadMarcRecords(requests, 5);
        for (qsizetype r = 2; r <= requests.RowCount() + 1; ++r) {
            const int line = static_cast<int>(r - 1);
            gMarcRec = records[static_cast<size_t>(r - 2)];
            const QString location = requests(r, 1).toText();
            grid.SetTextMatrix(line, 2, requests(r, 0).toText());
            grid.SetTextMatrix(line, 3, GetLocationName(location));
            grid.SetTextMatrix(line, 4, requests(r, 2).toText());
            grid.SetTextMatrix(line, 5, requests(r, 3).toText());
            grid.SetTextMatrix(line, 6, requests(r, 4).toText());
            grid.SetTextMatrix(line, 7, BM_GetMarcElement(gMarcRec, 0));
            grid.SetTextMatrix(line, 8, BM_GetMarcElement(gMarcRec, 1));
            grid.SetTextMatrix(line, 9, BM_GetMarcElement(gMarcRec, 3));
            grid.SetTextMatrix(line, 10, location);
        }
        if (highlight == 1 && grid.MaxRows() > 0)
            grid.SetRowBackColor(1, kMarkedRowColor);
        grid.SetRedraw(true);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}
