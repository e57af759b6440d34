// The loan tabs of the item window: the current loans of the title's
// copies ("借阅信息"), their ended loans ("借阅历史") and, on request, the
// ended loans moved to the backup table, appended to the history.

#include "items/frmBookInfo.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "items/tabloader.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"

namespace {

constexpr qint32 kOverdueFore = TabColor(255, 0, 0);
constexpr qint32 kOnTimeFore = TabColor(0, 0, 0);
// A loan handled on the hand-held reader.
constexpr qint32 kPdaBack = TabColor(255, 255, 223);
constexpr qint32 kPlainBack = TabColor(255, 255, 255);

// The history statement on the live table or on its backup; the backup has
// no condition on the return date.
QString historyStatement(const QString& table, const QString& marcNo, const QString& copyFilter)
{
    const QString t = table + u'.';
    QString sql = QStringLiteral("SELECT ") + kCopyAndReader + t + QStringLiteral("lend_date, ") + t +
                  QStringLiteral("ret_date, ") + t + QStringLiteral("excd_days, ") + t + QStringLiteral("renew_date, ") + t +
                  QStringLiteral("renew_times, ") + t + QStringLiteral("asback_date, ") + t + QStringLiteral("asback_times, ") +
                  t + QStringLiteral("resp_wkr, ") + t + QStringLiteral("ret_wkr, ") + t + QStringLiteral("code1, ") + t +
                  QStringLiteral("code2, ") + t + QStringLiteral("marc_rec_no_f, ") + t + QStringLiteral("cls_id, ") + t +
                  QStringLiteral("attachment, ") + t + QStringLiteral("preg_flag, ") + t + QStringLiteral("rele_flag, ") + t +
                  QStringLiteral("copy_flag, ") + t + QStringLiteral("rule_no_f, ") + t + QStringLiteral("pda_flag") +
                  QStringLiteral(" FROM item, ") + table + QStringLiteral(", reader WHERE item.marc_rec_no = ") +
                  LIB_SqlQuote(marcNo) + QStringLiteral(" AND item.prop_no = ") + t + QStringLiteral("prop_no_f") +
                  QStringLiteral(" AND reader.cert_id = ") + t + QStringLiteral("cert_id_f");
    if (table == u"lend_hist")
        sql += QStringLiteral(" AND lend_hist.ret_date IS NOT NULL");
    return sql + copyFilter + QStringLiteral(" ORDER BY ") + t + QStringLiteral("ret_date DESC");
}

// A history row: location names in columns 4, 18 and 19, the background
// from column 1 by pda_flag (field 26); no text colour.
const TabRows& historyRows()
{
    static const TabRows rows{26, TabColumn0::RowNumber, [](const TabRow& row) {
                                  for (const int col : {4, 18, 19})
                                      row.grid.SetTextMatrix(row.gridRow, col, GetLocationName(row.text(col - 1)));
                                  LIB_SetTabRowBackColor(row.grid, row.gridRow, 1,
                                                         row.text(26) == u"1" ? kPdaBack : kPlainBack);
                              }};
    return rows;
}

}  // namespace

void frmBookInfo::subLoadLendInfo()
{
    if (m_strMarcNo.isEmpty())
        return;
    gstrSQL = QStringLiteral("SELECT ") + kCopyAndReader +
              QStringLiteral("lend_lst.lend_date, lend_lst.norm_ret_date, lend_lst.renew_date, lend_lst.renew_times, "
                             "lend_lst.asback_date, lend_lst.asback_times, lend_lst.attachment, lend_lst.resp_wkr, "
                             "lend_lst.rule_no_f, lend_lst.pda_flag FROM item, lend_lst, reader WHERE item.marc_rec_no = ") +
              LIB_SqlQuote(m_strMarcNo) +
              QStringLiteral(" AND item.prop_no = lend_lst.prop_no AND reader.cert_id = lend_lst.cert_id") +
              CopyRestriction() + QStringLiteral(" ORDER BY lend_lst.lend_date DESC");
    // Read once for the whole list: the server's day does not change the
    // marks between two rows of one load.
    QString today;
    LIB_LoadTabRows(*vsInfo, {17, TabColumn0::Empty, [&](const TabRow& row) {
                                  if (row.resultRow == 0)
                                      today = LIB_GetEnv(1).toText();
                                  row.grid.SetTextMatrix(row.gridRow, 4, GetLocationName(row.text(3)));
                                  // Compared as text: an empty due date is lower than any day.
                                  const bool overdue = row.text(9) < today;
                                  LIB_SetTabRowColors(row.grid, row.gridRow, 0, overdue ? kOverdueFore : kOnTimeFore,
                                                      row.text(17) == u"1" ? kPdaBack : kPlainBack);
                              }});
}

void frmBookInfo::subLoadLendHistory()
{
    if (m_strMarcNo.isEmpty())
        return;
    gstrSQL = historyStatement(QStringLiteral("lend_hist"), m_strMarcNo, CopyRestriction());
    LIB_LoadTabRows(*vsInfo, historyRows());
}

void frmBookInfo::subLoadLendHistoryBak()
{
    if (m_strMarcNo.isEmpty())
        return;
    gstrSQL = historyStatement(QStringLiteral("lend_hist_bak"), m_strMarcNo, CopyRestriction());
    const int first = vsInfo->Rows();
    // Aligned as the dispatcher aligned the history rows above them.
    if (LIB_AppendTabRows(*vsInfo, historyRows()) > 0 && vsInfo->Cols() > 1)
        vsInfo->SetCellAlignment(first, 1, vsInfo->Rows() - 1, vsInfo->Cols() - 1, ui::flexAlignLeftCenter);
}

void frmBookInfo::LendHistoryBak_Request()
{
    // Once per loading of the tab: the dispatcher empties m_strBakMarcNo,
    // and a failed read is not tried again until then.
    if (m_strBakMarcNo == m_strMarcNo)
        return;
    m_strBakMarcNo = m_strMarcNo;
    Screen.SetMousePointer(vbHourglass);
    subLoadLendHistoryBak();
    Screen.SetMousePointer(vbDefault);
}
