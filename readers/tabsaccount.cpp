// The violation, account and other tabs of the reader information window:
// violations ("VoltInfo"), account movements ("Deposit"), limits and
// guarantees ("Limit"), the reader's shelf ("Class"), credit points
// ("Credit") and purchase suggestions ("Suggest").
//
// The violation tab reads the copies its rows name in batches of property
// numbers, and their records in one read per batch, when the first row of a
// batch needs them.

#include "readers/frmRedrInfo.h"

#include "core/codetables.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectfeed.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/ui/grid.h"
#include "readers/tabrows.h"
#include "shell/currentreader.h"

#include <QSet>

#include <cmath>
#include <map>

using readertabs::CodeText;
using readertabs::Field;
using readertabs::PaintRowText;

namespace {

// Property numbers read in one copy statement.
constexpr int kCopyBatch = 400;

// A violation's copy: its call number, property number, barcode, and title
// and author from its record.
struct ViolationCopy {
    QString callNo;
    QString propNo;
    QString barcode;
    MarcRec record;
};

// The copies of the violations' property numbers, read a batch at a time.
class ViolationCopies {
public:
    explicit ViolationCopies(const SelectResult& violations) : m_violations(violations) {}

    // Whether the copy of row r's property number has been looked for, and
    // reads it with the next numbers after it when not. False when the read
    // failed (recorded for LIB_ErrorHandle).
    bool ensureRead(qsizetype r, const QString& propNo)
    {
        if (m_asked.contains(propNo))
            return true;
        QStringList keys;
        for (qsizetype k = r; k < m_violations.RowCount() && keys.size() < kCopyBatch; ++k) {
            const QString key = Field(m_violations, k, 3);
            if (!key.trimmed().isEmpty() && !m_asked.contains(key) && !keys.contains(key))
                keys << key;
        }
        FeedOptions options;
        options.batchRows = kCopyBatch;
        // One batch of a list already on its way to the screen: no progress window.
        options.progress.aboveBatches.reset();
        options.progress.after.reset();
        QStringList marcNos;
        std::vector<ViolationCopy> found;
        const qint16 read = LIB_DB_SelectByKeys(
            [](const QString& keyList) {
                return QStringLiteral(" SELECT item.call_no,") + QStringLiteral("        item.prop_no,") +
                       QStringLiteral("        item.bar_code,") + QStringLiteral("        item.marc_rec_no") +
                       QStringLiteral("   FROM item ") + QStringLiteral("  WHERE item.prop_no IN (") + keyList + u')';
            },
            1, keys,
            [&](const SelectResult& rows, const QStringList&) {
                for (qsizetype i = 0; i < rows.RowCount(); ++i) {
                    found.push_back({Field(rows, i, 0), Field(rows, i, 1), Field(rows, i, 2), MarcRec()});
                    marcNos << Field(rows, i, 3);
                }
                return true;
            },
            options);
        if (read < 0)
            return false;
        const std::vector<MarcRec> records = BM_ReadMarcRecords(marcNos);
        for (size_t i = 0; i < found.size(); ++i) {
            found[i].record = records[i];
            // The first row of a number, as a select by one number gives it.
            m_copies.emplace(found[i].propNo, found[i]);
        }
        for (const QString& key : keys)
            m_asked.insert(key);
        return true;
    }

    const ViolationCopy* copyOf(const QString& propNo) const
    {
        const auto found = m_copies.find(propNo);
        return found == m_copies.end() ? nullptr : &found->second;
    }

private:
    const SelectResult& m_violations;
    QSet<QString> m_asked;
    std::map<QString, ViolationCopy> m_copies;
};

// The amount of a movement: the absolute value of its money, two decimals.
QString amountText(const Variant& money)
{
    return rt::Format(Variant(std::abs(rt::Val(money.toText()))), QStringLiteral("0.00"));
}

// The suggestion's status from its catalogue, order and handling flags; the
// row waits for the worker ("待处理") when none is set.
QString suggestionStatus(const SelectResult& rows, qsizetype r, bool& waiting)
{
    waiting = false;
    const double catalogued = rt::Val(Field(rows, r, 7));
    const double ordered = rt::Val(Field(rows, r, 6));
    const double handled = rt::Val(Field(rows, r, 4));
    if (catalogued > 0)
        return QStringLiteral("已典藏");
    if (ordered != 0) {
        if (ordered == 1)
            return QStringLiteral("已订购");
        if (ordered == 2)
            return QStringLiteral("已处理");
        if (ordered == 3)
            return QStringLiteral("退订");
        return QString();
    }
    if (handled > 0)
        return QStringLiteral("已处理");
    waiting = true;
    return QStringLiteral("待处理");
}

}  // namespace

// The common start of the tabs: the statement run into the result; false
// (the header row alone) when it failed, reported, or gave no rows.
bool frmRedrInfo::selectTabRows(SelectResult& rows)
{
    gintRet = LIB_DB_Select(gstrSQL, rows, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return false;
    }
    if (rows.RowCount() == 0) {
        vsInfo->SetRows(1);
        return false;
    }
    return true;
}

// Writes the rows of a tab whose columns 1 on take the selected values in
// their order, with the redraw suspended and rows resizable; then each row
// is finished by its own step. A run-time error is reported and ends it.
void frmRedrInfo::writeTabRows(const SelectResult& rows, int fields, const std::function<void(qsizetype, int)>& finishRow)
{
    const GridRedrawOff painting(*vsInfo);
    vsInfo->SetAllowUserResizing(ui::flexResizeBoth);
    Trap([&] {
        const qsizetype n = rows.RowCount();
        vsInfo->SetRows(static_cast<int>(n + 1));
        for (qsizetype r = 0; r < n; ++r) {
            const int row = static_cast<int>(r + 1);
            vsInfo->SetTextMatrix(row, 0, QString::number(r + 1));
            for (int c = 0; c < fields; ++c)
                vsInfo->SetTextMatrix(row, c + 1, Field(rows, r, c));
            if (finishRow)
                finishRow(r, row);
        }
    });
}

void frmRedrInfo::subLoadVoltInfo()
{
    gstrSQL = QStringLiteral(" SELECT reader_volt_lst.cert_id, ") + QStringLiteral("        reader_volt_lst.punish_date,") +
              QStringLiteral("        reader_volt_lst.volt_code,") + QStringLiteral("        reader_volt_lst.prop_no,") +
              QStringLiteral("        reader_volt_lst.location_f,") + QStringLiteral("        reader_volt_lst.real_fine_amt,") +
              QStringLiteral("        reader_volt_lst.fine_date,") + QStringLiteral("        reader_volt_lst.bill_no,") +
              QStringLiteral("        reader_volt_lst.froz_end_date,") + QStringLiteral("        reader_volt_lst.volt_deal_flag,") +
              QStringLiteral("        reader_volt_lst.resp_wkr,") + QStringLiteral("        reader_volt_lst.remark") +
              QStringLiteral("   FROM reader_volt_lst ") + QStringLiteral("  WHERE cert_id=") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("  ORDER BY reader_volt_lst.punish_date DESC");
    SelectResult rows;
    if (!selectTabRows(rows))
        return;
    const GridRedrawOff painting(*vsInfo);
    vsInfo->SetAllowUserResizing(ui::flexResizeBoth);
    Trap([&] {
        ViolationCopies copies(rows);
        const qsizetype n = rows.RowCount();
        vsInfo->SetRows(static_cast<int>(n + 1));
        for (qsizetype r = 0; r < n; ++r) {
            const int row = static_cast<int>(r + 1);
            vsInfo->SetTextMatrix(row, 0, QString::number(r + 1));
            const QString propNo = Field(rows, r, 3);
            if (!propNo.trimmed().isEmpty()) {
                if (!copies.ensureRead(r, propNo)) {
                    LIB_ErrorHandle();
                    return;
                }
                if (const ViolationCopy* copy = copies.copyOf(propNo)) {
                    vsInfo->SetTextMatrix(row, 1, copy->callNo);
                    vsInfo->SetTextMatrix(row, 2, copy->propNo);
                    vsInfo->SetTextMatrix(row, 3, copy->barcode);
                    gMarcRec = copy->record;
                    vsInfo->SetTextMatrix(row, 4, BM_GetMarcElement(gMarcRec, 0));
                    vsInfo->SetTextMatrix(row, 5, BM_GetMarcElement(gMarcRec, 1));
                }
            }
            vsInfo->SetTextMatrix(row, 6, GetVoltName(Field(rows, r, 2)));
            vsInfo->SetTextMatrix(row, 7, GetLocationName(Field(rows, r, 4)));
            vsInfo->SetTextMatrix(row, 8, Field(rows, r, 1));
            vsInfo->SetTextMatrix(row, 9, Field(rows, r, 5));
            vsInfo->SetTextMatrix(row, 10, Field(rows, r, 7));
            vsInfo->SetTextMatrix(row, 11, Field(rows, r, 6));
            vsInfo->SetTextMatrix(row, 12, Field(rows, r, 8));
            vsInfo->SetTextMatrix(row, 14, Field(rows, r, 10));
            vsInfo->SetTextMatrix(row, 15, Field(rows, r, 11));
            // Red until dealt with.
            PaintRowText(*vsInfo, row, readertabs::kRed);
            const Variant& flag = rows(r + 2, 9);
            vsInfo->SetTextMatrix(row, 13, CodeText(flag, {u"已处理", u"停借", u"罚款", u"罚款并停借", u"预约到书过期", u"委托到书过期"}));
            if (readertabs::CodeIndex(flag) == 0)
                PaintRowText(*vsInfo, row, readertabs::kDarkBlue);
        }
    });
}

void frmRedrInfo::subLoadDeposit()
{
    gstrSQL = QStringLiteral(" SELECT cert_id,payment_item,") + QStringLiteral("        payment_time,payment_flag,") +
              QStringLiteral("        payment_money,payment_type,") + QStringLiteral("        bill_no,resp_wkr,remark ") +
              QStringLiteral(" FROM   deposit_account_lst ") + QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral(" ORDER BY payment_time DESC");
    SelectResult rows;
    if (!selectTabRows(rows))
        return;
    writeTabRows(rows, 0, [&](qsizetype r, int row) {
        vsInfo->SetTextMatrix(row, 1, CodeText(rows(r + 2, 1), {u"押金", u"手续费", u"违章罚款", u"遗失赔款", u"书刊退赔", u"超期罚款",
                                                                 u"超期免罚", u"遗失赔书", u"其他", u"预付款", u"技术费", u"人工费"}));
        const QString time = Field(rows, r, 2);
        vsInfo->SetTextMatrix(row, 2, time.left(10) + u' ' + time.mid(10));
        // Income on the debit side, expense on the credit side; another flag
        // shows no amount.
        const int direction = readertabs::CodeIndex(rows(r + 2, 3));
        if (direction == 1)
            vsInfo->SetTextMatrix(row, 3, amountText(rows(r + 2, 4)));
        else if (direction == 0)
            vsInfo->SetTextMatrix(row, 4, amountText(rows(r + 2, 4)));
        vsInfo->SetTextMatrix(row, 5, CodeText(rows(r + 2, 5), {u"现金", u"刷卡", u"预付款扣除", u"积分抵扣", u"支付宝", u"微信", u"银联",
                                                                 u"其他支付"}));
        vsInfo->SetTextMatrix(row, 6, Field(rows, r, 6));
        vsInfo->SetTextMatrix(row, 7, Field(rows, r, 7));
        vsInfo->SetTextMatrix(row, 8, Field(rows, r, 8));
    });
}

void frmRedrInfo::subLoadLimit()
{
    gstrSQL = QStringLiteral(" select a.limit_flag,a.limit_type_code,a.f_cert_id,") +
              QStringLiteral("        b.name,a.limit_bgn_date,a.limit_end_date,") +
              QStringLiteral("        a.oper_wkr,a.end_wkr,a.remark,a.oper_date ") + QStringLiteral("   from reader_limit a,reader b ") +
              QStringLiteral("  where a.cert_id = ") + LIB_SqlQuote(gstrRedrCertId) + QStringLiteral("    and a.f_cert_id = b.cert_id ") +
              QStringLiteral("  order by a.limit_end_date desc ");
    SelectResult rows;
    if (!selectTabRows(rows))
        return;
    writeTabRows(rows, 10, [&](qsizetype r, int row) {
        vsInfo->SetTextMatrix(row, 2, GetLimitTypeName(vsInfo->TextMatrix(row, 2)));
        const bool inForce = Field(rows, r, 0) == u"1";
        vsInfo->SetTextMatrix(row, 1, inForce ? QStringLiteral("有效") : QStringLiteral("完成"));
        PaintRowText(*vsInfo, row, inForce ? readertabs::kRed : readertabs::kBlack);
    });
}

void frmRedrInfo::subLoadClass()
{
    gstrSQL = QStringLiteral(
                  " select a.class_name,a.class_id,b.m_title,b.m_author,b.m_publisher,b.m_pub_year,b.m_call_no,b.m_isbn,b.in_date") +
              QStringLiteral(" from VIRTUAL_SHELF_CLASS a,VIRTUAL_SHELF_BOOK b ") + QStringLiteral(" Where a.class_id = b.class_id") +
              QStringLiteral(" and a.user_id=") + LIB_SqlQuote(gstrRedrCertId) + QStringLiteral(" order by a.class_id,b.in_date");
    SelectResult rows;
    if (!selectTabRows(rows))
        return;
    writeTabRows(rows, 9, {});
}

void frmRedrInfo::subLoadCredit()
{
    gstrSQL = QStringLiteral(" select a.credit_code,b.credit_name,a.credit_num,a.credit_cont,a.credit_date,a.resp_wkr") +
              QStringLiteral(" from READER_CREDIT_DETL a,READER_CREDIT_TYPE b") + QStringLiteral(" Where a.credit_code = b.credit_code") +
              QStringLiteral(" and a.cert_id=") + LIB_SqlQuote(gstrRedrCertId) + QStringLiteral(" order by a.credit_date");
    SelectResult rows;
    if (!selectTabRows(rows))
        return;
    writeTabRows(rows, 6, {});
}

void frmRedrInfo::subLoadSuggest()
{
    gstrSQL = QStringLiteral(" (select a.m_title as tm,a.m_author as zrz,a.m_publisher as cbs,a.sug_date as jgrq,a.repeat_flag as "
                             "clzt,a.reason as bz,a.order_flag as dgzt,a.dc_reply_flag as dczt ") +
              QStringLiteral("  from suggest a where a.cert_id=") + LIB_SqlQuote(gstrRedrCertId) + QStringLiteral(")") +
              QStringLiteral(" Union All ") +
              QStringLiteral(" (select b.m_title as tm,b.m_author as zrz,b.m_publisher as cbs,b.recm_date as jgrq,b.repeat_flag as "
                             "clzt,b.reason as bz,b.order_reply_flag as dgzt,b.dc_reply_flag as dczt ") +
              QStringLiteral("  from recm_doc b where b.cert_id=") + LIB_SqlQuote(gstrRedrCertId) + QStringLiteral(")") +
              QStringLiteral(" ORDER BY jgrq ");
    if (!selectTabRows(varResult))
        return;
    // Written as it is drawn, with the resizing the tab set up.
    Trap([&] {
        const qsizetype n = varResult.RowCount();
        vsInfo->SetRows(static_cast<int>(n + 1));
        for (qsizetype r = 0; r < n; ++r) {
            const int row = static_cast<int>(r + 1);
            vsInfo->SetTextMatrix(row, 0, QString::number(r + 1));
            for (const int c : {1, 2, 3, 4})
                vsInfo->SetTextMatrix(row, c, Field(varResult, r, c - 1));
            bool waiting = false;
            vsInfo->SetTextMatrix(row, 5, suggestionStatus(varResult, r, waiting));
            vsInfo->SetTextMatrix(row, 6, Field(varResult, r, 5));
            if (waiting)
                PaintRowText(*vsInfo, row, readertabs::kRed);
        }
    });
    vsInfo->SetRedraw(true);
}
