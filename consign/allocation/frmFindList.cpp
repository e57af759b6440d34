// Page 划到清单 of the allocation desk: the list of allocated and received
// copies with its print and its batch receipt, and the print of the
// allocations made at page 书刊划到.
#include "consign/allocation/frmFind.h"

#include "consign/allocation/listwindows.h"
#include "consign/allocation/locationgroups.h"
#include "consign/desk/consignrecords.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/sysparams.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "shell/mainsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

// The fields of the allocation list's select list, by position.
enum ListField {
    CallNo = 0,
    Location = 1,
    PropNo = 2,
    MarcNo = 3,
    Pickup = 4,
    CertId = 5,
    Name = 6,
    ArrivalDate = 7,
    KeepEndDate = 8,
    CardBarcode = 9,
    Tele = 10,
    Mobile = 11,
    KeepDays = 12,
    SendAddr = 13,
};

// The grid's hidden record number and its delivery address column.
constexpr int kListMarcColumn = 13;
constexpr int kListSendColumn = 15;
// spdFind's hidden record number.
constexpr int kFindMarcColumn = 13;

// The text colour of a hold whose keep period has ended.
constexpr qint32 kExpiredHoldColor = 0xFF;

// The allocation list. A reader is reached through one valid card: the
// card's barcode shown is the least of the reader's valid ones, so a reader
// with two valid cards is listed once. "Only deliveries" means an address
// that holds something: an empty text, which another program may have
// stored, counts as none on every backend (the layer turns a literal '' into
// NULL, so the test is on the length). The
// list goes by call number, and by property number and arrival date within
// one, so that two searches list the same rows in the same order.
QString listStatement(const QString& begin, const QString& end, const QString& flagCondition,
                      const std::optional<QString>& pickupGroup, const std::optional<QString>& findGroup,
                      bool onlyDeliveries)
{
    const QString validCard = QStringLiteral(" FROM reader_cert WHERE reader_cert.cert_id=relegate_arri_lst.cert_id "
                                             " AND reader_cert.cert_flag='1'");
    QString sql =
        QStringLiteral(" SELECT relegate_arri_lst.call_no,item.location,relegate_arri_lst.prop_no,item.marc_rec_no,"
                       "relegate_arri_lst.relegate_location,relegate_arri_lst.cert_id,reader.name,"
                       "relegate_arri_lst.relegate_arri_date,relegate_arri_lst.relegate_keep_end_date,"
                       "(SELECT MIN(reader_cert.redr_cert_id)") +
        validCard +
        QStringLiteral(") AS redr_cert_id,reader.tele,reader.mobile,relegate_arri_lst.relegate_keep_days,"
                       "relegate_arri_lst.rele_send_addr ") +
        QStringLiteral(" FROM relegate_arri_lst,item,reader ") +
        QStringLiteral(" WHERE substr(relegate_arri_lst.relegate_arri_date,1,10)>=") + LIB_SqlQuote(begin) +
        QStringLiteral(" AND substr(relegate_arri_lst.relegate_arri_date,1,10)<=") + LIB_SqlQuote(end) +
        QStringLiteral(" AND EXISTS (SELECT 1") + validCard + QStringLiteral(")") +
        QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no ") +
        QStringLiteral(" AND relegate_arri_lst.cert_id=reader.cert_id ") + flagCondition;
    if (pickupGroup)
        sql += QStringLiteral(" AND relegate_arri_lst.relegate_location IN (SELECT location FROM location_lst ") +
               QStringLiteral(" WHERE location_lst.location_property=") + LIB_SqlQuote(*pickupGroup) +
               QStringLiteral(")");
    if (findGroup)
        sql += QStringLiteral(" AND relegate_arri_lst.relegate_find_location IN (SELECT location FROM location_lst "
                              "WHERE location_property=") +
               LIB_SqlQuote(*findGroup) + QStringLiteral(")");
    if (onlyDeliveries)
        sql += QStringLiteral(" AND relegate_arri_lst.rele_send_addr IS NOT NULL "
                              " AND length(relegate_arri_lst.rele_send_addr)>0 ");
    sql += QStringLiteral(" ORDER BY relegate_arri_lst.call_no,relegate_arri_lst.prop_no,"
                          "relegate_arri_lst.relegate_arri_date,relegate_arri_lst.cert_id");
    return sql;
}

// The chosen option of the page: 0 every copy, 1 received, 2 not received.
int chosenType(const frmFind& desk)
{
    for (int i = 0; i < 3; ++i) {
        if (desk.optType[static_cast<std::size_t>(i)]->isChecked())
            return i;
    }
    return 0;
}

// An unexpected failure of a list or a print: reported, then the window
// closes.
void closeAfterRuntimeError(frmFind& desk)
{
    Screen.SetMousePointer(vbDefault);
    LIB_SetErrFromCurrentException();
    LIB_ErrorHandle();
    LIB_UnloadForm(&desk);
}

// The hand-over's order: the members first, then the headings, whose first
// access loads the preview with the members and the array.
void handOverToPreview(const QString& title, const QStringList& lines)
{
    auto* preview = new frmFlexPrint;
    preview->m_iSimplePrint = 0;
    preview->m_strApp = title;
    preview->lblInfo(0)->setText(title);
    for (int i = 0; i < 6; ++i)
        preview->lblInfo(i + 1)->setText(lines.value(i));
    preview->ShowModal();
}

void searchAllocationList(frmFind& d);
void printAllocationList(frmFind& d);

}  // namespace

void frmFind::InitFindListPage()
{
    On(cmdFindSearch, &QPushButton::clicked, [this] { searchAllocationList(*this); });
    On(cmdFindPrint, &QPushButton::clicked, [this] { printAllocationList(*this); });
    // The list is not searched again after the receipt: the rows stay as
    // found, apart from the columns the receipt rewrites.
    On(cmdConnect, &QPushButton::clicked, [this] { BatchReceive(*spdFindList); });
}

namespace {

void searchAllocationList(frmFind& d)
{
    try {
        // The receiving location alone lists its arrivals while parameter 40
        // is on: "所有馆藏组" carries no code and so never matches, nor does
        // any entry at a workstation whose location has no group.
        if (LIB_GetSysPara(40).toBool()) {
            const QString own = OwnLocationGroup();
            if (LastEntryChosen(*d.cmbFindTeam) || own.isEmpty() || ChosenCode(*d.cmbFindTeam, d.m_varTeam) != own) {
                LIB_ShowMsg(QStringLiteral("E本地不是该书的接收地。"), 0);
                return;
            }
        }
        Screen.SetMousePointer(vbHourglass);
        d.m_strFindBegin = DateText(*d.dtpFindBegin);
        d.m_strFindEnd = DateText(*d.dtpFindEnd);

        // Allocated or received; lent and later states never show here.
        static const QString* const flags[] = {nullptr, &ArrivalFlag::Received, &ArrivalFlag::Allocated};
        const int type = chosenType(d);
        const QString flag = type == 0 ? QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<") +
                                             LIB_SqlQuote(ArrivalFlag::Collected)
                                       : QStringLiteral(" AND relegate_arri_lst.relegate_end_flag=") +
                                             LIB_SqlQuote(*flags[type]);
        // The last entry of a group list is no restriction; any other entry
        // restricts to its group.
        const auto groupOf = [&d](const QComboBox& combo) -> std::optional<QString> {
            if (LastEntryChosen(combo))
                return std::nullopt;
            return ChosenCode(combo, d.m_varTeam);
        };
        gstrSQL = listStatement(d.m_strFindBegin, d.m_strFindEnd, flag, groupOf(*d.cmbFindTeam),
                                groupOf(*d.cmbFindTeamII), d.chkSend->isChecked());

        SelectResult rows;
        gintRet = LIB_DB_Select(gstrSQL, rows, 0);
        if (gintRet < 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return;
        }
        d.m_varFindList = rows;
        ui::Grid& grid = *d.spdFindList;
        const int count = rows.RowCount();
        if (count == 0) {
            grid.SetMaxRows(0);
            Screen.SetMousePointer(vbDefault);
            Inform(QStringLiteral("没有任何委托到书数据。"));
            return;
        }

        // The records are read in one go and the server's date once: the
        // list of a desk group stays quick on a large library.
        const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, MarcNo);
        const QString today = LIB_GetEnv(1).toText().left(10);
        grid.SetRedraw(false);
        grid.SetMaxRows(0);
        grid.SetMaxRows(count);
        for (int r = 0; r < count; ++r) {
            const int row = r + 1;
            const auto field = [&rows, r](int column) { return rows(r + 2, column).toText(); };
            gMarcRec = records[static_cast<std::size_t>(r)];
            grid.SetTextMatrix(row, 1, field(CallNo));
            grid.SetTextMatrix(row, 2, GetLocationName(field(Location)));
            grid.SetTextMatrix(row, 3, field(PropNo));
            grid.SetTextMatrix(row, 4, BM_GetMarcElement(gMarcRec, 0));
            grid.SetTextMatrix(row, 5, GetLocationName(field(Pickup)));
            grid.SetTextMatrix(row, 6, field(CertId));
            grid.SetTextMatrix(row, 7, field(Name));
            grid.SetTextMatrix(row, 8, field(ArrivalDate));
            grid.SetTextMatrix(row, 9, field(KeepEndDate));
            grid.SetTextMatrix(row, 10, field(CardBarcode));
            grid.SetTextMatrix(row, 11, field(Tele));
            grid.SetTextMatrix(row, 12, field(Mobile));
            grid.SetTextMatrix(row, kListMarcColumn, field(MarcNo));
            grid.SetTextMatrix(row, 14, field(KeepDays));
            grid.SetTextMatrix(row, kListSendColumn, field(SendAddr));
            // A hold whose keep period ends today is still kept.
            grid.SetRowForeColor(row, field(KeepEndDate) < today ? kExpiredHoldColor : 0);
        }
        grid.SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        d.spdFindList->SetRedraw(true);
        closeAfterRuntimeError(d);
    }
}

void printAllocationList(frmFind& d)
{
    try {
        const ui::Grid& grid = *d.spdFindList;
        const qint32 count = grid.MaxRows();
        if (count == 0) {
            Inform(QStringLiteral("没有任何委托到书数据。"));
            return;
        }
        Screen.SetMousePointer(vbHourglass);
        static const char16_t* const titles[] = {u"索书号",     u"馆藏地",   u"财产号", u"题名",     u"委托馆藏地",
                                                 u"证件号",     u"姓名",     u"到书日期", u"到书保留截至日期",
                                                 u"读者条码号", u"电话",     u"移动电话", u"送书地"};
        glngPrintRows = count;
        glngPrintCols = 13;
        gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
        for (qint32 col = 1; col <= glngPrintCols; ++col)
            gvarPrintData(0, col) = QString::fromUtf16(titles[col - 1]);
        // Each row's key is the record number the row itself carries, so the
        // print stays right after the worker re-sorted the grid.
        for (qint32 row = 1; row <= count; ++row) {
            gvarPrintData(row, 0) = grid.TextMatrix(row, kListMarcColumn);
            for (qint32 col = 1; col <= 12; ++col)
                gvarPrintData(row, col) = grid.TextMatrix(row, col);
            gvarPrintData(row, 13) = grid.TextMatrix(row, kListSendColumn);
        }
        static const char16_t* const heads[] = {u"委托到书清单(全部)", u"委托到书清单(已接收)",
                                                u"委托到书清单(未接收)"};
        handOverToPreview(QString::fromUtf16(heads[chosenType(d)]),
                          {QStringLiteral("到书起始日期：") + d.m_strFindBegin,
                           QStringLiteral("到书截止日期：") + d.m_strFindEnd,
                           QStringLiteral("委托馆藏组：") + d.cmbFindTeam->currentText(), QString(),
                           QStringLiteral("总计：%1册").arg(count),
                           QStringLiteral("制表日期：") + LIB_GetEnv(1).toText() + QStringLiteral("  经手人：") +
                               LIB_GetEnv(4).toText()});
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        closeAfterRuntimeError(d);
    }
}

}  // namespace

qint16 frmFind::PrintAllocatedList()
{
    try {
        const qint32 count = spdFind->MaxRows();
        if (count == 0) {
            Inform(QStringLiteral("没有任何书刊划到数据。"));
            return 0;
        }
        Screen.SetMousePointer(vbHourglass);
        static const char16_t* const titles[] = {u"索书号", u"馆藏地", u"财产号",   u"题名",
                                                 u"委托馆藏地", u"证件号", u"姓名", u"到书日期",
                                                 u"到书保留截至日期"};
        glngPrintRows = count;
        glngPrintCols = 9;
        gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
        for (qint32 col = 1; col <= glngPrintCols; ++col)
            gvarPrintData(0, col) = QString::fromUtf16(titles[col - 1]);
        for (qint32 row = 1; row <= count; ++row) {
            gvarPrintData(row, 0) = spdFind->TextMatrix(row, kFindMarcColumn);
            for (qint32 col = 1; col <= glngPrintCols; ++col)
                gvarPrintData(row, col) = spdFind->TextMatrix(row, col);
        }
        handOverToPreview(QStringLiteral("书刊划到清单"),
                          {QStringLiteral("总计：%1册").arg(count), QStringLiteral("制表日期：") + LIB_GetEnv(1).toText(),
                           QStringLiteral("经手人：") + LIB_GetEnv(4).toText()});
        Screen.SetMousePointer(vbDefault);
        return 0;
    } catch (...) {
        closeAfterRuntimeError(*this);
        return -1;
    }
}
