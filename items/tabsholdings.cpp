// The holdings side of the item window: the title summary per call number
// ("基本信息"), the copies of the register with their circulation figures
// and the summary per call number and location ("馆藏情况"), and the copies
// accepted but not yet on the shelf ("即将到馆").

#include "items/frmBookInfo.h"

#include "core/codetables.h"
#include "core/gridfill.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "items/tabloader.h"
#include "platform/runtime/format.h"
#include "platform/runtime/strings.h"
#include "platform/ui/grid.h"

#include <QCheckBox>
#include <QHash>

#include <cmath>
#include <vector>

namespace {

// Blue for the copy row that matches the quick search. TabColor packs the parts as red in the low
// byte and blue in the high byte, so (0, 0, 255) gives 0xFF0000.
constexpr qint32 kSearchedFore = TabColor(0, 0, 255);

// Circulation counts arrive as numbers and may carry fractions. Each count is rounded to the
// nearest whole number, with halves going away from zero (2.5 gives 3), before it is added to a
// group's sum.
qint64 wholeNumber(const Variant& value)
{
    return std::llround(value.toDouble());
}

// A rate on the held copies, "0.00%"; empty with none held.
QString rateText(qint64 loans, qint64 held)
{
    // With no held copy there is nothing to divide by, so the cell stays empty instead of showing
    // an infinite or undefined rate.
    if (held <= 0)
        return QString();
    // Example: 3 loans on 2 held copies passes the ratio 1.5 to the format.
    return rt::Format(Variant(static_cast<double>(loans) / static_cast<double>(held)), QStringLiteral("0.00%"));
}

// The register statement's columns.
enum RegisterColumn {
    // Positions 8 and 14 to 17 repeat other register columns in the select only to reserve places.
    // subLoadCallNoInfo overwrites each of them with the circulating copy's value, or with blanks
    // and zeros when there is no circulating copy.
    kRegCallNo = 0,
    kRegPropNo = 1,
    kRegBarcode = 2,
    kRegLocation = 3,
    kRegCurLoca = 4,
    kRegYear = 5,
    kRegVolume = 6,
    kRegState = 7,
    kRegLendFlag = 8,  // from the circulating copy
    kRegPrice = 9,
    kRegCarrier = 10,
    kRegAttachment = 11,
    kRegShelfNo = 12,
    kRegInDate = 13,
    kRegYearCirc = 14,  // from the circulating copy
    kRegTotalCirc = 15,  // from the circulating copy
    kRegFirstUse = 16,  // from the circulating copy
    kRegLastUse = 17,  // from the circulating copy
    kRegStateDate = 18,
    kRegWorker = 19,
    kRegRemark = 20,
};

}  // namespace

// One grid row per call number of the title, with its copy counts and the call number's
// circulation figures.
void frmBookInfo::subLoadBaseInfo()
{
    // With no record chosen nothing is read and the grid stays as the dispatcher left it.
    if (m_strMarcNo.isEmpty())
        return;
    gstrSQL = QStringLiteral(
                  "SELECT call_no_lst.call_no, call_no_lst.circ_type_code, call_no_lst.lend_grd, call_no_lst.cls_id, "
                  "call_no_lst.year_circ_times, call_no_lst.total_circ_times, call_no_lst.year_read_times, "
                  "call_no_lst.total_read_times, call_no_lst.year_preg_times, call_no_lst.total_preg_times, "
                  "item.book_stat_code, item.book_lend_flag FROM call_no_lst, item WHERE call_no_lst.marc_rec_no = ") +
              LIB_SqlQuote(m_strMarcNo) + QStringLiteral(" AND item.call_no = call_no_lst.call_no ORDER BY call_no_lst.call_no");
    // A failed select has already been reported and leaves the grid with its header row.
    if (!LIB_SelectTabResult(gvarResult))
        return;
    const SelectResult& result = gvarResult;
    const qsizetype count = result.RowCount();
    // No copies: only the header row remains.
    if (count == 0) {
        vsInfo->SetRows(1);
        return;
    }
    // Painting stays suspended until the function returns, on every path out of the loop.
    GridRedrawOff redraw(*vsInfo);
    // Sums for the current call number's group, set back to zero after each group's row is
    // written.
    qint64 copies = 0;
    qint64 held = 0;
    qint64 lendable = 0;
    qint64 lent = 0;
    for (qsizetype r = 0; r < count; ++r) {
        // Data row r of a result lives at result row r + 2, as in TabRow::field. Field 10 is the
        // copy's state code and field 11 its lending flag.
        const QString state = result.cell(r + 2, 10).toText();
        ++copies;
        // A copy is held when IsHoldingStateCode accepts its state, lendable only in state "41",
        // and lent when its lending flag is "1".
        held += IsHoldingStateCode(state) != 0 ? 1 : 0;
        lendable += state == u"41" ? 1 : 0;
        lent += result.cell(r + 2, 11).toText() == u"1" ? 1 : 0;
        const QString callNo = result.cell(r + 2, 0).toText();
        // The statement sorts by call number, so a group is the run of consecutive rows with one
        // number. Example: call numbers A, A, B write A with 2 copies at r = 1 and B with 1 copy
        // at r = 2. Equal numbers that are not adjacent would give separate rows.
        if (r + 1 < count && result.cell(r + 3, 0).toText() == callNo)
            continue;
        // The group of this call number ends here.
        const int row = vsInfo->Rows();
        vsInfo->SetRows(row + 1);
        const QString texts[] = {callNo,
                                 GetCircTypeName(result.cell(r + 2, 1).toText()),
                                 GetLendGrdName(result.cell(r + 2, 2).toText()),
                                 GetClassifName(result.cell(r + 2, 3).toText()),
                                 QString::number(copies),
                                 QString::number(held),
                                 QString::number(lendable),
                                 QString::number(lent)};
        // Grid columns 1 to 8 take the call number, the three code names and the four counts.
        for (int col = 1; col <= 8; ++col)
            vsInfo->SetTextMatrix(row, col, texts[col - 1]);
        // Grid columns 9 to 14 take fields 4 to 9, from year_circ_times to total_preg_times, as
        // they stand on the group's last row. For example, column 9 gets field 4.
        for (int col = 9; col <= 14; ++col)
            vsInfo->SetTextMatrix(row, col, result.cell(r + 2, col - 5).toText());
        copies = held = lendable = lent = 0;
    }
}

// Reads the register copies and the circulating copies of the title, joins them in memory by
// property number, and fills vsItemInfo with one row per copy and vsInfo with one row per call
// number and holding location.
void frmBookInfo::subLoadCallNoInfo()
{
    if (m_strMarcNo.isEmpty())
        return;
    // The ORDER BY on call number, then location, is what the summary's grouping below relies on.
    gstrSQL = QStringLiteral(
                  "SELECT indi_acct.call_no, indi_acct.prop_no, indi_acct.bar_code, indi_acct.dis_location, "
                  "indi_acct.cur_loca, indi_acct.year, indi_acct.vol_peri, indi_acct.book_stat_code, "
                  "indi_acct.book_stat_code, indi_acct.price, indi_acct.carrier_code, indi_acct.attachment, "
                  "indi_acct.SHELF_NO, indi_acct.in_date, indi_acct.price, indi_acct.price, indi_acct.in_date, "
                  "indi_acct.in_date, indi_acct.rec_flag_upt_date, indi_acct.resp_wkr, indi_acct.remark FROM indi_acct "
                  "WHERE indi_acct.marc_rec_no = ") +
              LIB_SqlQuote(m_strMarcNo) + QStringLiteral(" ORDER BY indi_acct.call_no, indi_acct.dis_location");
    // A failed register read is reported and returns before either grid is written.
    if (!LIB_SelectTabResult(gvarResult))
        return;
    // The circulating copies go into a local result so that gvarResult keeps the register rows.
    gstrSQL = QStringLiteral("SELECT item.prop_no, item.location, item.book_lend_flag, item.year_circ_times, "
                             "item.total_circ_times, item.fst_use_date, item.last_use_date FROM item WHERE item.marc_rec_no = ") +
              LIB_SqlQuote(m_strMarcNo);
    SelectResult circulating;
    // If this read fails, it is reported and neither grid is written, although gvarResult already
    // holds the register.
    if (!LIB_SelectTabResult(circulating))
        return;
    SelectResult& reg = gvarResult;
    const qsizetype count = reg.RowCount();
    // The circulating copy of each property number, matched exactly; of two
    // rows of one number the later counts, as a comparison of every pair
    // would leave it.
    QHash<QString, qsizetype> copyRow;
    copyRow.reserve(circulating.RowCount());
    for (qsizetype c = 0; c < circulating.RowCount(); ++c)
        copyRow.insert(circulating.cell(c + 2, 0).toText(), c);
    // Records which register rows found a circulating copy. The state column uses it to tell "no
    // copy" apart from a copy with an empty flag.
    std::vector<bool> matched(static_cast<size_t>(count), false);
    for (qsizetype r = 0; r < count; ++r) {
        // Property numbers are matched as exact text, with no trimming or case folding.
        const auto found = copyRow.constFind(reg.cell(r + 2, kRegPropNo).toText());
        if (found == copyRow.constEnd()) {
            // Without a circulating copy the counts become 0.0, so the sums below add nothing, and
            // the flag and dates become empty.
            reg(r + 2, kRegLendFlag) = Variant(QString());
            reg(r + 2, kRegYearCirc) = Variant(0.0);
            reg(r + 2, kRegTotalCirc) = Variant(0.0);
            reg(r + 2, kRegFirstUse) = Variant(QString());
            reg(r + 2, kRegLastUse) = Variant(QString());
            continue;
        }
        matched[static_cast<size_t>(r)] = true;
        // The hash holds 0-based rows; the + 2 gives the result row, as for the register.
        const qsizetype c = *found + 2;
        // Fields 2 to 6 of the circulating copy fill the placeholder positions, replacing the
        // duplicated register columns.
        reg(r + 2, kRegLendFlag) = circulating.cell(c, 2);
        reg(r + 2, kRegYearCirc) = circulating.cell(c, 3);
        reg(r + 2, kRegTotalCirc) = circulating.cell(c, 4);
        reg(r + 2, kRegFirstUse) = circulating.cell(c, 5);
        reg(r + 2, kRegLastUse) = circulating.cell(c, 6);
    }
    // Checked after the loop, which does nothing on zero rows. Both grids are cut to their header
    // rows.
    if (count == 0) {
        vsItemInfo->SetRows(1);
        vsInfo->SetRows(1);
        return;
    }

    // The copies, the one searched for in blue.
    QString searched;
    // The grid column compared with the search text: 2 (property number) for path "92", 3
    // (barcode) for "93", and 0, which means no highlight, otherwise. It is set only when chkOnly
    // is visible and checked.
    int searchedCol = 0;
    if (chkOnly->isVisibleTo(this) && chkOnly->isChecked()) {
        const QString code = SelectedPathCode();
        searchedCol = code == u"92" ? 2 : code == u"93" ? 3 : 0;
        // The search text is trimmed and upper-cased. The cell text it is compared with is taken
        // as displayed, without case folding.
        searched = rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper();
    }
    {
        // Painting of the copies grid is suspended only inside this block and resumes before the
        // summary is built.
        GridRedrawOff redraw(*vsItemInfo);
        // All copy rows are made at once: the header plus one row per register row.
        vsItemInfo->SetRows(static_cast<int>(count) + 1);
        for (qsizetype r = 0; r < count; ++r) {
            const int row = static_cast<int>(r) + 1;
            const auto text = [&](int f) { return reg.cell(r + 2, f).toText(); };
            // Twenty texts for grid columns 1 to 20. Column 6 joins year and volume with '-', so
            // "2020" and "3" give "2020-3" and two empty values give "-".
            const QString texts[] = {text(kRegCallNo),
                                     text(kRegPropNo),
                                     text(kRegBarcode),
                                     GetLocationName(text(kRegLocation)),
                                     GetLocationName(text(kRegCurLoca)),
                                     text(kRegYear) + u'-' + text(kRegVolume),
                                     GetBookStateText(text(kRegState)),
                                     // No circulating copy: no state at all.
                                     matched[static_cast<size_t>(r)] ? GetCircStateText(text(kRegLendFlag)) : QString(),
                                     text(kRegPrice),
                                     GetCarrierName(text(kRegCarrier)),
                                     text(kRegAttachment),
                                     text(kRegShelfNo),
                                     text(kRegInDate),
                                     text(kRegYearCirc),
                                     text(kRegTotalCirc),
                                     text(kRegFirstUse),
                                     text(kRegLastUse),
                                     text(kRegStateDate),
                                     text(kRegWorker),
                                     text(kRegRemark)};
            for (int col = 1; col <= 20; ++col)
                vsItemInfo->SetTextMatrix(row, col, texts[col - 1]);
            // The match colours the row from column 1 to the last column. Column 0 is left alone.
            if (searchedCol != 0 && texts[searchedCol - 1] == searched)
                vsItemInfo->SetCellForeColor(row, 1, row, vsItemInfo->Cols() - 1, kSearchedFore);
        }
        // The copy count goes into the top-left cell of this grid; the dispatcher fills only the
        // tab grid's own corner.
        vsItemInfo->SetTextMatrix(0, 0, QString::number(count));
        // All data cells, every column from 1 on, are aligned left and centred vertically.
        vsItemInfo->SetCellAlignment(1, 1, vsItemInfo->Rows() - 1, vsItemInfo->Cols() - 1, ui::flexAlignLeftCenter);
    }

    // The summary per call number and holding location.
    GridRedrawOff redraw(*vsInfo);
    // Sums for one group of call number and location. yearLoans and totalLoans add up the rounded
    // circulation counts of the group's copies.
    qint64 copies = 0;
    qint64 held = 0;
    qint64 lendable = 0;
    qint64 lent = 0;
    qint64 yearLoans = 0;
    qint64 totalLoans = 0;
    for (qsizetype r = 0; r < count; ++r) {
        const QString state = reg.cell(r + 2, kRegState).toText();
        ++copies;
        held += IsHoldingStateCode(state) != 0 ? 1 : 0;
        lendable += state == u"41" ? 1 : 0;
        lent += reg.cell(r + 2, kRegLendFlag).toText() == u"1" ? 1 : 0;
        yearLoans += wholeNumber(reg.cell(r + 2, kRegYearCirc));
        totalLoans += wholeNumber(reg.cell(r + 2, kRegTotalCirc));
        const QString callNo = reg.cell(r + 2, kRegCallNo).toText();
        const QString location = reg.cell(r + 2, kRegLocation).toText();
        // A group ends where the next row changes call number or location. Example: rows (A, L1),
        // (A, L1), (A, L2) write (A, L1) with 2 copies and then (A, L2) with 1. This relies on the
        // statement's sort on both columns.
        if (r + 1 < count && reg.cell(r + 3, kRegCallNo).toText() == callNo &&
            reg.cell(r + 3, kRegLocation).toText() == location)
            continue;
        // Rows are appended after whatever rows vsInfo already has.
        const int row = vsInfo->Rows();
        vsInfo->SetRows(row + 1);
        // The two rates are this year's loans and all loans per held copy of the group. They are
        // empty when the group holds no copy.
        const QString texts[] = {callNo,
                                 GetLocationName(location),
                                 QString::number(copies),
                                 QString::number(held),
                                 QString::number(lendable),
                                 QString::number(lent),
                                 QString::number(yearLoans),
                                 QString::number(totalLoans),
                                 rateText(yearLoans, held),
                                 rateText(totalLoans, held)};
        for (int col = 1; col <= 10; ++col)
            vsInfo->SetTextMatrix(row, col, texts[col - 1]);
        // All six sums start again at zero for the next group.
        copies = held = lendable = lent = yearLoans = totalLoans = 0;
    }
}

// Lists the title's copies whose state is among kArrivingStateCodes, one row per copy.
void frmBookInfo::subLoadArriInfo()
{
    if (m_strMarcNo.isEmpty())
        return;
    // Builds an OR list over the arriving codes. With codes a and b it reads " AND
    // (item.book_stat_code = 'a' OR item.book_stat_code = 'b'", and the closing parenthesis is
    // added before ORDER BY.
    QString states;
    for (const char* code : kArrivingStateCodes)
        states += (states.isEmpty() ? QStringLiteral(" AND (item.book_stat_code = ") : QStringLiteral(" OR item.book_stat_code = ")) +
                  LIB_SqlQuote(QString::fromLatin1(code));
    gstrSQL = QStringLiteral("SELECT item.call_no, item.prop_no, item.bar_code, item.location, item.year, item.vol_peri, "
                             "item.book_stat_code, item.book_lend_flag, item.price, item.carrier_code, item.attachment, "
                             "item.in_date, item.rec_flag_upt_date, item.resp_wkr FROM item WHERE item.marc_rec_no = ") +
              LIB_SqlQuote(m_strMarcNo) + states + QStringLiteral(") ORDER BY item.call_no, item.location");
    // Columns of their own: 批次 and 获得方式 have no source and stay empty,
    // the lending flag is not shown.
    LIB_LoadTabRows(*vsInfo, {0, TabColumn0::Empty, [](const TabRow& row) {
                                  // With columns 0 the loader copies no field itself, so this step
                                  // writes all 14 grid columns. Grid columns 7 and 10 stay empty,
                                  // field 7 is skipped, and fields 10 to 13 go to columns 11 to
                                  // 14.
                                  const QString texts[] = {row.text(0),
                                                           row.text(1),
                                                           row.text(2),
                                                           GetLocationName(row.text(3)),
                                                           row.text(4) + u'-' + row.text(5),
                                                           GetBookStateText(row.text(6)),
                                                           QString(),
                                                           row.text(8),
                                                           GetCarrierName(row.text(9)),
                                                           QString(),
                                                           row.text(10),
                                                           row.text(11),
                                                           row.text(12),
                                                           row.text(13)};
                                  for (int col = 1; col <= 14; ++col)
                                      row.grid.SetTextMatrix(row.gridRow, col, texts[col - 1]);
                              }});
}
