// The receipt of allocated copies at their pick-up location (frmFind's
// "Receipt" section): one copy by its barcode on page 书刊接收, or every row of
// a list grid at once. Receipt moves an arrival from '1' (划到) to '2' (交接);
// system parameter 39 makes it restart the keep period, parameter 40 limits it
// to this workstation's own location group.

#include "consign/allocation/frmFind.h"

#include "consign/allocation/listwindows.h"
#include "consign/allocation/locationgroups.h"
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
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "shell/frmOption.h"
#include "shell/mainsettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <cmath>

namespace {

const QString kNoArrival = QStringLiteral("E委托到书记录不存在。");
const QString kReceivedElsewhere = QStringLiteral("E该书已被其他工作站接收，本次接收未作任何修改。");
const QString kNotHere = QStringLiteral("E本地不是该书的接收地。");

// Columns of a list grid that the batch reads and rewrites.
namespace ListCol {
constexpr int CallNo = 1;
constexpr int Location = 2;
constexpr int PropNo = 3;
constexpr int CertId = 6;
constexpr int ArrivalDate = 8;
constexpr int KeepEndDate = 9;
constexpr int MarcNo = 13;
constexpr int KeepDays = 14;
}  // namespace ListCol

// The dates a receipt under parameter 39 writes.
struct RestartedKeep {
    QString arrivalDate;
    QString keepEndDate;
};

// Moves the arrival of that reader and copy from '1' to '2'; under
// parameter 39 it also restarts the keep period from the server's clock, the
// new dates then given in restarted. changed says how many arrivals moved:
// 0 when the arrival was no longer in '1' (received meanwhile, here or at
// another desk). 0, or -1 after a recorded failure.
qint16 markReceived(const QString& certId, const QString& propNo, double keepDays, bool restartKeep,
                    RestartedKeep& restarted, qint64& changed)
{
    gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET relegate_end_flag=") + LIB_SqlQuote(QStringLiteral("2"));
    if (restartKeep) {
        // The arrival and the notice date carry the time of day; the keep
        // end is a day. Each value asks the server anew.
        restarted.arrivalDate = LIB_GetEnv(0).toText();
        const QString noticeDate = LIB_GetEnv(0).toText();
        restarted.keepEndDate =
            rt::Format(rt::DateAdd(QStringLiteral("d"), keepDays, LIB_GetEnv(1)), QStringLiteral("yyyy-mm-dd"));
        gstrSQL += QStringLiteral(" ,relegate_arri_date=") + LIB_SqlQuote(restarted.arrivalDate) +
                   QStringLiteral(" ,relegate_noti_date=") + LIB_SqlQuote(noticeDate) +
                   QStringLiteral(" ,relegate_keep_end_date=") + LIB_SqlQuote(restarted.keepEndDate);
    }
    gstrSQL += QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(certId) + QStringLiteral(" AND prop_no=") +
               LIB_SqlQuote(propNo) + QStringLiteral(" AND relegate_end_flag=") + LIB_SqlQuote(QStringLiteral("1"));
    return LIB_DB_ExecuteCount(gstrSQL, changed, 0);
}

void writeReceiptLog(const QString& marcNo, const QString& propNo, const QString& certId,
                     const QString& locationName, const QString& callNo)
{
    LIB_WriteLogDetail(QStringLiteral("44003"), marcNo, propNo, certId, locationName, callNo, QString());
}

}  // namespace

void frmFind::InitConnectPage()
{
    On(txtConnectBook, &QLineEdit::returnPressed, [this] { txtConnectBook_Enter(); });
}

void frmFind::txtConnectBook_Enter()
{
    ClearReceiveItemPanel();
    // The check digit is cut first; it drops a scanner's trailing blank
    // before it cuts the last character.
    txtConnectBook->setText(rt::Trim(ZI4_CutCheckDigit(txtConnectBook->text())).toUpper());
    const QString barcode = txtConnectBook->text();
    if (barcode.isEmpty())
        return;
    ReceiveByBarcode(barcode);
    txtConnectBook->clear();
    txtConnectBook->setFocus();
}

void frmFind::ShowReceiveItemPanel(const SelectResult& item)
{
    const auto field = [&item](int column) { return item(2, column).toText(); };
    gMarcRec = BM_ReadMarcRecord(field(1));
    txtPropnoII->setText(field(0));
    txtBarCodeII->setText(txtConnectBook->text());
    txtLocationII->setText(GetLocationName(field(2)));
    txtStateII->setText(GetBookStateText(field(5)));
    txtCallnoII->setText(field(3));
    txtBookNameII->setText(BM_GetMarcElement(gMarcRec, 0));
    txtAuthorII->setText(BM_GetMarcElement(gMarcRec, 1));
    txtPublII->setText(BM_GetMarcElement(gMarcRec, 3));
    txtPriceII->setText(field(10));
    txtInDateII->setText(field(11));
    txtAttachII->setText(field(7));
}

qint16 frmFind::ReceiveByBarcode(const QString& barcode)
{
    try {
        SelectResult item;
        gstrSQL = QStringLiteral(" SELECT item.prop_no,") + QStringLiteral("        item.marc_rec_no,") +
                  QStringLiteral("        item.location,") + QStringLiteral("        item.call_no,") +
                  QStringLiteral("        item.bar_code,") + QStringLiteral("        item.book_stat_code,") +
                  QStringLiteral("        item.book_lend_flag,") + QStringLiteral("        item.attachment,") +
                  QStringLiteral("        call_no_lst.lend_grd,") + QStringLiteral("        call_no_lst.circ_type_code,") +
                  QStringLiteral("        item.price,") + QStringLiteral("        item.in_date ") +
                  QStringLiteral("   FROM item,call_no_lst ") + QStringLiteral("  WHERE item.bar_code=") +
                  LIB_SqlQuoteLookup(barcode) + QStringLiteral("    AND call_no_lst.call_no=item.call_no ");
        gintRet = LIB_DB_Select(gstrSQL, item, 0);
        if (gintRet == -1) {
            LIB_ErrorHandle();
            return -1;
        }
        if (item.RowCount() == 0) {
            LIB_ShowMsg(QStringLiteral("ELT130"), 0);
            return 1;
        }
        ShowReceiveItemPanel(item);
        const QString propNo = item(2, 0).toText();
        const QString marcNo = item(2, 1).toText();
        const QString location = item(2, 2).toText();
        const QString callNo = item(2, 3).toText();

        // The reader's row by its cert_id: ordered, so that the arrival found
        // is always the same one.
        SelectResult arrival;
        gstrSQL = QStringLiteral(" SELECT relegate_arri_lst.cert_id,relegate_arri_lst.relegate_location,reader.name,") +
                  QStringLiteral("        relegate_arri_lst.relegate_arri_date,relegate_arri_lst.relegate_keep_end_date,") +
                  QStringLiteral("        relegate_arri_lst.relegate_keep_days ") +
                  QStringLiteral("   FROM relegate_arri_lst,reader ") +
                  QStringLiteral("  WHERE relegate_arri_lst.prop_no=") + LIB_SqlQuote(propNo) +
                  QStringLiteral("    AND relegate_arri_lst.relegate_end_flag='1' ") +
                  QStringLiteral("    AND relegate_arri_lst.cert_id=reader.cert_id ") +
                  QStringLiteral("  ORDER BY relegate_arri_lst.cert_id");
        gintRet = LIB_DB_Select(gstrSQL, arrival, 0);
        if (gintRet == -1) {
            LIB_ErrorHandle();
            return -1;
        }
        if (arrival.RowCount() == 0) {
            LIB_ShowMsg(kNoArrival, 0);
            return 1;
        }
        const QString certId = arrival(2, 0).toText();
        const QString pickup = arrival(2, 1).toText();
        const QString name = arrival(2, 2).toText();
        QString arrivalDate = arrival(2, 3).toText();
        QString keepEndDate = arrival(2, 4).toText();
        const double keepDays = arrival(2, 5).toDouble();

        SelectResult pickupGroup;
        gstrSQL = QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + LIB_SqlQuote(pickup);
        gintRet = LIB_DB_Select(gstrSQL, pickupGroup, 0);
        if (gintRet == -1) {
            LIB_ErrorHandle();
            return -1;
        }
        if (LIB_GetSysPara(40).toBool()) {
            const QString group = pickupGroup.RowCount() == 0 ? QString() : pickupGroup(2, 0).toText();
            if (group != OwnLocationGroup()) {
                LIB_ShowMsg(kNotHere, 0);
                return 1;
            }
        }

        const bool restartKeep = LIB_GetSysPara(39).toBool();
        DbTransaction transaction;
        RestartedKeep restarted;
        qint64 changed = 0;
        if (markReceived(certId, propNo, keepDays, restartKeep, restarted, changed) != 0) {
            transaction.Rollback();
            LIB_ErrorHandle();
            return -1;
        }
        if (changed == 0) {
            // Received at another desk since it was read, or its hold released
            // there: nothing moved, so nothing is logged or listed, and the
            // worker hears which of the two it was.
            SelectResult now;
            gstrSQL = QStringLiteral(" SELECT count(*) FROM relegate_arri_lst WHERE cert_id=") + LIB_SqlQuote(certId) +
                      QStringLiteral(" AND prop_no=") + LIB_SqlQuote(propNo) + QStringLiteral(" AND relegate_end_flag=") +
                      LIB_SqlQuote(QStringLiteral("2"));
            gintRet = LIB_DB_Select(gstrSQL, now, 0);
            transaction.Rollback();
            if (gintRet == -1) {
                LIB_ErrorHandle();
                return -1;
            }
            LIB_ShowMsg(now(2, 0).toDouble() > 0 ? kReceivedElsewhere : kNoArrival, 0);
            return 1;
        }
        writeReceiptLog(marcNo, propNo, certId, GetLocationName(location), callNo);
        if (transaction.Commit() != 0) {
            // A receipt the server may have kept (its answer lost, the server
            // unable to say) is read again: the arrival received, it stands,
            // and is listed as after its commit.
            bool stands = false;
            LIB_ErrorHandleReadAgain([&] {
                SelectResult now;
                gstrSQL = QStringLiteral(" SELECT count(*) FROM relegate_arri_lst WHERE cert_id=") + LIB_SqlQuote(certId) +
                          QStringLiteral(" AND prop_no=") + LIB_SqlQuote(propNo) +
                          QStringLiteral(" AND relegate_end_flag=") + LIB_SqlQuote(QStringLiteral("2"));
                if (LIB_DB_Select(gstrSQL, now, 0) != 0)
                    LIB_ErrorHandle();
                else
                    stands = now(2, 0).toDouble() > 0;
            });
            if (!stands)
                return -1;
        }
        if (restartKeep) {
            arrivalDate = restarted.arrivalDate;
            keepEndDate = restarted.keepEndDate;
        }
        AddNewestRow(*spdConnect, {callNo, GetLocationName(location), propNo, txtBookNameII->text(),
                                   GetLocationName(pickup), certId, name, arrivalDate, keepEndDate, marcNo});
        return 0;
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        return -1;
    }
}

qint16 frmFind::BatchReceive(ui::Grid& grid)
{
    if (grid.MaxRows() == 0) {
        Inform(&grid == spdFind ? QStringLiteral("没有任何书刊划到数据。") : QStringLiteral("没有任何委托到书数据。"));
        return 0;
    }
    if (LIB_GetSysPara(40).toBool()) {
        const QString group = LastEntryChosen(*cmbFindTeam) ? QString() : ChosenCode(*cmbFindTeam, m_varTeam);
        if (group != OwnLocationGroup()) {
            LIB_ShowMsg(kNotHere, 0);
            return 1;
        }
    }

    try {
        Screen.SetMousePointer(vbHourglass);
        const bool restartKeep = LIB_GetSysPara(39).toBool();
        DbTransaction transaction;
        const bool hasKeepDays = grid.MaxCols() >= ListCol::KeepDays;
        for (int row = 1; row <= grid.MaxRows(); ++row) {
            const QString propNo = grid.TextMatrix(row, ListCol::PropNo);
            const QString certId = grid.TextMatrix(row, ListCol::CertId);
            const QString callNo = grid.TextMatrix(row, ListCol::CallNo);
            const QString locationName = grid.TextMatrix(row, ListCol::Location);
            const QString marcNo = grid.TextMatrix(row, ListCol::MarcNo);
            // A grid without the keep-days column (spdFind) counts none.
            const double keepDays =
                hasKeepDays ? std::trunc(rt::Val(grid.TextMatrix(row, ListCol::KeepDays))) : 0.0;

            RestartedKeep restarted;
            qint64 changed = 0;
            if (markReceived(certId, propNo, keepDays, restartKeep, restarted, changed) != 0) {
                Screen.SetMousePointer(vbDefault);
                transaction.Rollback();
                LIB_ErrorHandle();
                return -1;
            }
            // A row already received (or gone) is left as listed: neither
            // its dates nor the log speak of a receipt that did not happen.
            if (changed == 0)
                continue;
            if (restartKeep) {
                grid.SetTextMatrix(row, ListCol::ArrivalDate, restarted.arrivalDate);
                grid.SetTextMatrix(row, ListCol::KeepEndDate, restarted.keepEndDate);
            }
            writeReceiptLog(marcNo, propNo, certId, locationName, callNo);
        }
        if (transaction.Commit() != 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return -1;
        }
        Screen.SetMousePointer(vbDefault);
        Inform(QStringLiteral("批次接收正常结束。"));
        return 0;
    } catch (...) {
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        LIB_UnloadForm(this);
        return -1;
    }
}
