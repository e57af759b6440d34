// The tabs of the item information window about what happened to a title's
// copies besides lending: consignment requests and allocated copies,
// reservations and reserved arrivals, overdue fines, loss compensations,
// violations, processing and transfers. Each loader is one statement for the
// current title (m_strMarcNo) into gvarResult; the k-th selected column goes
// into grid column k of vsInfo, then codes become names or texts and rows
// take the colours of their state. The tab click has laid out the headers
// and writes the row count into the corner cell afterwards.

#include "items/frmBookInfo.h"
#include "items/tabloader.h"

#include "circrules/calendar.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/runtime/format.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"

#include <map>

namespace {

// The colours that the state tables and the expiry marks give whole rows.
constexpr qint32 kBlack = ui::RGB(0, 0, 0);
constexpr qint32 kRed = ui::RGB(255, 0, 0);
constexpr qint32 kNavy = ui::RGB(0, 0, 128);
constexpr qint32 kLightBlue = ui::RGB(166, 202, 240);
constexpr qint32 kCream = ui::RGB(255, 251, 240);

// A state code's text and the colour it gives its row (-1: none).
struct StateText {
    // The code as stored in the database, compared exactly and case-sensitively.
    const char* code;
    const char16_t* text;
    // Whether this colour becomes the row's background or its text colour is chosen by the
    // showState caller, not by the table.
    qint32 color;
};

// The text of a code by the table; another code as stored, with no colour.
template <size_t N>
const StateText* findState(const StateText (&table)[N], const QString& code)
{
    // A linear search in which the first entry with an equal code wins.
    for (const StateText& state : table) {
        if (code == QLatin1String(state.code))
            return &state;
    }
    // Any code that is not in the table, an empty cell included, gives nullptr.
    return nullptr;
}

// One table per state column. kAllocationStages only names its codes. kCompensationTypes and
// kViolationStates colour the text, and the other tables colour the background.
constexpr StateText kRequestStates[] = {
    {"0", u"申请中", -1}, {"1", u"已划到", kLightBlue}, {"2", u"已取消", kCream}, {"3", u"自助取消", kCream}};
constexpr StateText kAllocationStages[] = {{"1", u"划到", -1}, {"2", u"交接", -1},     {"3", u"借出", -1},
                                           {"4", u"还回", -1}, {"5", u"回库", -1}, {"6", u"还书划到", -1}};
constexpr StateText kReservationStates[] = {
    {"0", u"申请中", -1}, {"1", u"已到书", kLightBlue}, {"2", u"已取消", kCream}, {"3", u"自助取消", kCream}};
constexpr StateText kHoldStates[] = {{"0", u"待借", -1}, {"1", u"已借出", kLightBlue}, {"2", u"已删除", kCream}};
constexpr StateText kCompensationTypes[] = {
    {"1", u"赔书", kBlack}, {"2", u"赔钱", kBlack}, {"3", u"赔退", kBlack}, {"4", u"赔书预处理", kRed}};
constexpr StateText kViolationStates[] = {
    {"0", u"已处理", kNavy}, {"1", u"停借", kRed}, {"2", u"罚款", kRed}, {"3", u"罚款并停借", kRed}};

// Runs the tab's statement into gvarResult. False after a failure, which is
// reported, and when nothing was found: the grid keeps its header row.
bool selectRows(ui::Grid& grid, const QString& statement)
{
    gstrSQL = statement;
    // The select's code stays in gintRet, and a negative code is a failure.
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return false;
    }
    // Rows from an earlier tab are cut away, so an empty result shows only the header row.
    if (gvarResult.RowCount() == 0) {
        grid.SetRows(1);
        return false;
    }
    return true;
}

// Writes every selected column k (from 1) into grid column k, the columns
// the map names through their conversion.
void writeColumns(ui::Grid& grid, const std::map<int, GridColumn::Formatter>& conversions = {})
{
    // Selected field f goes to grid column f + 1.
    GridColumnMap columns;
    for (int field = 0; field < gvarResult.FieldCount(); ++field) {
        // Conversions are keyed by grid column, counted from 1. For example, {2, locationName()}
        // converts field 1.
        const auto conversion = conversions.find(field + 1);
        columns.emplace_back(field, field + 1,
                             conversion == conversions.end() ? GridColumn::Formatter() : conversion->second);
    }
    // Any nonzero result from LIB_FillGrid cuts the grid back to its header row, and the rows it
    // may have written are dropped.
    if (LIB_FillGrid(grid, gvarResult, columns) != 0)
        grid.SetRows(1);
}

GridColumn::Formatter locationName()
{
    // Turns a stored location code into its name.
    return [](const Variant& value) { return GetLocationName(value.toText()); };
}

// Runs the step for each data row, with the grid's drawing off.
template <typename Step>
void eachRow(ui::Grid& grid, Step&& step)
{
    // Painting is suspended for the whole loop and resumes when the guard goes out of scope.
    const GridRedrawOff redraw(grid);
    // Row 0 is the header. Rows() is read again on each pass.
    for (int row = 1; row < grid.Rows(); ++row)
        step(row);
}

void rowForeColor(ui::Grid& grid, int row, qint32 color)
{
    // From column 1 to the last column; column 0, which holds the row number, keeps its colour.
    grid.SetCellForeColor(row, 1, row, grid.Cols() - 1, color);
}

void rowBackColor(ui::Grid& grid, int row, qint32 color)
{
    grid.SetCellBackColor(row, 1, row, grid.Cols() - 1, color);
}

// Column col gets the state's text; the state's background where it has
// one. The code as stored, on an uncoloured row, for a code outside the
// table.
template <size_t N>
void showState(ui::Grid& grid, int row, int col, const StateText (&table)[N], bool background)
{
    // The lookup reads the cell's current text. Any code check on that cell, such as markExpired,
    // must therefore run first, before the code is replaced by its text.
    if (const StateText* state = findState(table, grid.TextMatrix(row, col))) {
        grid.SetTextMatrix(row, col, QString::fromUtf16(state->text));
        if (state->color >= 0) {
            // A background table leaves the text colour alone, so the red or black set by
            // markExpired stays visible over the state's background.
            if (background)
                rowBackColor(grid, row, state->color);
            else
                rowForeColor(grid, row, state->color);
        }
    } else if (!background) {
        // Black overrides any text colour set before on this row.
        rowForeColor(grid, row, kBlack);
    }
}

// Red for a waiting entry ("0") whose last day, as text, is before the
// server's date; black otherwise. An empty last day is before every date.
void markExpired(ui::Grid& grid, int row, int flagCol, int endCol, const QString& today)
{
    // Example: flag "0" with an empty last day is expired. A flag other than "0" is never expired,
    // whatever its day.
    const bool expired = grid.TextMatrix(row, flagCol) == u"0" && grid.TextMatrix(row, endCol) < today;
    // Every row gets a text colour here, so no row keeps a colour from an earlier mark.
    rowForeColor(grid, row, expired ? kRed : kBlack);
}

QString serverDate()
{
    // The value is read from the server on each call, so the loaders fetch it once per load.
    return LIB_GetEnv(1).toText();
}

}  // namespace

// ---- Consignment ---------------------------------------------------------------

void frmBookInfo::subLoadReleInfo()
{
    // The requests belong to call numbers, not copies, so the join goes through call_no_lst and
    // the copy filter is not applied.
    const QString statement =
        QStringLiteral("SELECT relegate_lst.call_no, relegate_lst.location, relegate_lst.relegate_date, "
                       "relegate_lst.relegate_end_date, relegate_lst.relegate_keep_days, relegate_lst.relegate_location, "
                       "reader.cert_id, reader.name, reader.dept, reader.occupation, relegate_lst.relegate_no, "
                       "relegate_lst.rele_send_addr, relegate_lst.relegate_flag "
                       "FROM relegate_lst, call_no_lst, reader WHERE call_no_lst.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND relegate_lst.call_no = call_no_lst.call_no AND reader.cert_id = relegate_lst.cert_id "
                       "ORDER BY relegate_lst.relegate_date");
    if (!selectRows(*vsInfo, statement))
        return;
    // Grid column 2 is the item location and column 6 the consignment location; both show names.
    writeColumns(*vsInfo, {{2, locationName()}, {6, locationName()}});
    // The server's date once for the whole list: the marks are the same.
    const QString today = serverDate();
    eachRow(*vsInfo, [&](int row) {
        // writeColumns leaves column 0 empty, so the row number is written here.
        vsInfo->SetTextMatrix(row, 0, QString::number(row));
        // Column 13 holds the raw flag and column 4 the end date. The mark runs before showState
        // replaces the flag "0" with its text.
        markExpired(*vsInfo, row, 13, 4, today);
        showState(*vsInfo, row, 13, kRequestStates, true);
    });
}

void frmBookInfo::subLoadReleArri()
{
    // Per copy, so the copy filter applies. The eight copy-and-reader columns come first, and grid
    // column 19 holds the end flag.
    const QString statement =
        QStringLiteral("SELECT ") + kCopyAndReader +
        QStringLiteral("relegate_arri_lst.relegate_arri_date, relegate_arri_lst.relegate_noti_date, "
                       "relegate_arri_lst.relegate_keep_end_date, relegate_arri_lst.relegate_keep_days, "
                       "relegate_arri_lst.relegate_lend_date, relegate_arri_lst.relegate_ret_date, "
                       "relegate_arri_lst.relegate_location, relegate_arri_lst.relegate_find_location, "
                       "relegate_arri_lst.relegate_ret_location, relegate_arri_lst.rele_send_addr, "
                       "relegate_arri_lst.relegate_end_flag, relegate_arri_lst.resp_wkr "
                       "FROM relegate_arri_lst, item, reader WHERE item.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND relegate_arri_lst.prop_no = item.prop_no AND reader.cert_id = relegate_arri_lst.cert_id") +
        CopyRestriction() + QStringLiteral(" ORDER BY relegate_arri_lst.relegate_arri_date");
    if (!selectRows(*vsInfo, statement))
        return;
    // Column 15 is the consignment location. The find and return locations in columns 16 and 17
    // stay as stored codes.
    writeColumns(*vsInfo, {{4, locationName()}, {15, locationName()}});
    eachRow(*vsInfo, [&](int row) {
        vsInfo->SetTextMatrix(row, 0, QString::number(row));
        // The stage gets its text; an unknown stage stays as stored, and no colour is set.
        if (const StateText* stage = findState(kAllocationStages, vsInfo->TextMatrix(row, 19)))
            vsInfo->SetTextMatrix(row, 19, QString::fromUtf16(stage->text));
    });
}

// ---- Reservations ----------------------------------------------------------------

void frmBookInfo::subLoadPregInfo()
{
    // Reservations by call number, like the consignment requests, but no row number is written
    // into column 0.
    const QString statement =
        QStringLiteral("SELECT preg_lst.call_no, preg_lst.location, preg_lst.preg_date, preg_lst.preg_end_date, "
                       "preg_lst.preg_keep_days, reader.cert_id, reader.name, reader.dept, reader.occupation, "
                       "preg_lst.preg_no, preg_lst.take_location, preg_lst.preg_send_addr, preg_lst.preg_flag "
                       "FROM preg_lst, call_no_lst, reader WHERE call_no_lst.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND preg_lst.call_no = call_no_lst.call_no AND reader.cert_id = preg_lst.cert_id "
                       "ORDER BY preg_lst.preg_date");
    if (!selectRows(*vsInfo, statement))
        return;
    // Column 2 is the location and column 11 the pick-up location.
    writeColumns(*vsInfo, {{2, locationName()}, {11, locationName()}});
    const QString today = serverDate();
    eachRow(*vsInfo, [&](int row) {
        // Column 13 is the reservation flag and column 4 its end date.
        markExpired(*vsInfo, row, 13, 4, today);
        showState(*vsInfo, row, 13, kReservationStates, true);
    });
}

void frmBookInfo::subLoadPregArri()
{
    // Reserved arrivals per copy: column 11 is the end of keeping, 13 the pick-up location, 15 the
    // handling flag and 16 the take flag.
    const QString statement =
        QStringLiteral("SELECT ") + kCopyAndReader +
        QStringLiteral("preg_arri_lst.preg_arri_date, preg_arri_lst.noti_send_date, preg_arri_lst.keep_end_date, "
                       "preg_arri_lst.preg_keep_days, preg_arri_lst.take_location, preg_arri_lst.preg_send_addr, "
                       "preg_arri_lst.pregarri_deal_flag, preg_arri_lst.take_flag, preg_arri_lst.resp_wkr "
                       "FROM preg_arri_lst, item, reader WHERE item.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND preg_arri_lst.prop_no = item.prop_no AND reader.cert_id = preg_arri_lst.cert_id") +
        CopyRestriction() + QStringLiteral(" ORDER BY preg_arri_lst.preg_arri_date");
    if (!selectRows(*vsInfo, statement))
        return;
    // A take flag of "1" reads 运送中. Any other value, an empty one included, reads 已到馆.
    writeColumns(*vsInfo, {{4, locationName()},
                           {13, locationName()},
                           {16, [](const Variant& value) {
                                return value.toText() == u"1" ? QStringLiteral("运送中") : QStringLiteral("已到馆");
                            }}});
    const QString today = serverDate();
    eachRow(*vsInfo, [&](int row) {
        // A waiting arrival whose keeping has ended turns red. The handling flag then gets its
        // text and background.
        markExpired(*vsInfo, row, 15, 11, today);
        showState(*vsInfo, row, 15, kHoldStates, true);
    });
}

// ---- Overdue fines ----------------------------------------------------------------

void frmBookInfo::subLoadExceedInfo()
{
    // Fines per copy. Column 10 is the return date, 11 the due date, 16 the settlement flag and 19
    // the time unit.
    const QString statement =
        QStringLiteral("SELECT ") + kCopyAndReader +
        QStringLiteral("exceed_fine_lst.lend_date, exceed_fine_lst.ret_date, exceed_fine_lst.norm_ret_date, "
                       "exceed_fine_lst.fine_amt, exceed_fine_lst.real_fine_amt, exceed_fine_lst.bill_no, "
                       "exceed_fine_lst.fine_date, exceed_fine_lst.debt_deal_flag, exceed_fine_lst.resp_wkr, "
                       "exceed_fine_lst.remark, exceed_fine_lst.time_unit "
                       "FROM exceed_fine_lst, item, reader WHERE item.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND exceed_fine_lst.prop_no = item.prop_no AND reader.cert_id = exceed_fine_lst.cert_id") +
        CopyRestriction() + QStringLiteral(" ORDER BY item.call_no, item.location");
    if (!selectRows(*vsInfo, statement))
        return;
    // Both amounts are shown with two decimals.
    const auto money = [](const Variant& value) { return rt::Format(value, QStringLiteral("0.00")); };
    writeColumns(*vsInfo, {{4, locationName()}, {12, money}, {13, money}});
    eachRow(*vsInfo, [&](int row) {
        // A row whose dates cannot be read keeps its due date as stored, and
        // the rows after it are still shown.
        const QString unit = vsInfo->TextMatrix(row, 19);
        // FineOverdueTime takes the unit, the due date and the return date, in that order. Without
        // a result, column 11 keeps the stored due date.
        const std::optional<qint64> overdue =
            FineOverdueTime(unit, vsInfo->TextMatrix(row, 11), vsInfo->TextMatrix(row, 10));
        if (overdue)
            vsInfo->SetTextMatrix(row, 11, QString::number(*overdue) + (unit == u"H" ? QStringLiteral("小时") : QStringLiteral("天")));
        // Only a flag of "0" counts as unsettled, in red. Every other value reads 处理完毕 in navy.
        const bool unpaid = vsInfo->TextMatrix(row, 16) == u"0";
        vsInfo->SetTextMatrix(row, 16, unpaid ? QStringLiteral("未处理") : QStringLiteral("处理完毕"));
        rowForeColor(*vsInfo, row, unpaid ? kRed : kNavy);
    });
}

// ---- Losses, violations, processing and transfers ------------------------------------

void frmBookInfo::subLoadLostInfo()
{
    // Compensations per copy; column 15 holds the compensation type and colours the row's text.
    const QString statement =
        QStringLiteral("SELECT ") + kCopyAndReader +
        QStringLiteral("lost_recoup_lst.recoup_date, lost_recoup_lst.src_price, lost_recoup_lst.tech_fee, "
                       "lost_recoup_lst.serv_fee, lost_recoup_lst.real_recoup_amt, lost_recoup_lst.bill_no, "
                       "lost_recoup_lst.recoup_type, lost_recoup_lst.recoup_flag, lost_recoup_lst.resp_wkr, "
                       "lost_recoup_lst.remark "
                       "FROM lost_recoup_lst, item, reader WHERE item.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND lost_recoup_lst.prop_no = item.prop_no AND reader.cert_id = lost_recoup_lst.cert_id") +
        CopyRestriction() + QStringLiteral(" ORDER BY lost_recoup_lst.recoup_date");
    if (!selectRows(*vsInfo, statement))
        return;
    writeColumns(*vsInfo, {{4, locationName()}});
    // An unknown type keeps its code as stored and is shown in black.
    eachRow(*vsInfo, [&](int row) { showState(*vsInfo, row, 15, kCompensationTypes, false); });
}

// Column 9 holds the violation code, shown as its name, and column 15 the handling flag, which
// colours the text.
void frmBookInfo::subLoadVoltInfo()
{
    if (m_strMarcNo.isEmpty())
        return;
    // Every copy's violations, whatever the copy switch says.
    const QString statement =
        QStringLiteral("SELECT ") + kCopyAndReader +
        QStringLiteral("reader_volt_lst.volt_code, reader_volt_lst.punish_date, reader_volt_lst.real_fine_amt, "
                       "reader_volt_lst.bill_no, reader_volt_lst.fine_date, reader_volt_lst.froz_end_date, "
                       "reader_volt_lst.volt_deal_flag, reader_volt_lst.resp_wkr, reader_volt_lst.remark "
                       "FROM reader_volt_lst, item, reader WHERE item.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND reader_volt_lst.prop_no = item.prop_no AND reader.cert_id = reader_volt_lst.cert_id "
                       "ORDER BY item.call_no, item.location");
    if (!selectRows(*vsInfo, statement))
        return;
    writeColumns(*vsInfo,
                 {{4, locationName()}, {9, [](const Variant& value) { return GetVoltName(value.toText()); }}});
    eachRow(*vsInfo, [&](int row) { showState(*vsInfo, row, 15, kViolationStates, false); });
}

void frmBookInfo::subLoadOperateInfo()
{
    // Processing log entries of the register copies, joined to their batch. There is no copy
    // filter and no row loop; the conversions are the only change after the copy.
    const QString statement =
        QStringLiteral("SELECT indi_acct.call_no, indi_acct.prop_no, indi_acct.bar_code, indi_acct.dis_location, "
                       "deal_log.deal_type_code, deal_log.deal_batch_no, deal_batch_lst.deal_stat_flag, "
                       "deal_log.log_date, deal_log.source_state, deal_log.fee, deal_log.book_target, "
                       "deal_log.resp_wkr, deal_log.remark "
                       "FROM indi_acct, deal_log, deal_batch_lst WHERE indi_acct.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND deal_log.prop_no = indi_acct.prop_no "
                       "AND deal_log.deal_batch_no = deal_batch_lst.deal_batch_no "
                       "ORDER BY indi_acct.dis_location, deal_log.deal_type_code, deal_batch_lst.deal_stat_flag");
    if (!selectRows(*vsInfo, statement))
        return;
    const auto stateText = [](const Variant& value) { return GetBookStateText(value.toText()); };
    writeColumns(*vsInfo, {{4, locationName()},
                           {5, [](const Variant& value) { return GetBookDealText(value.toText()); }},
                           {7,
                            [](const Variant& value) {
                                // A batch state of "0" reads 处理中, and anything else reads 处理结束.
                                return value.toText() == u"0" ? QStringLiteral("处理中") : QStringLiteral("处理结束");
                            }},
                           {9, stateText}});
}

void frmBookInfo::subLoadAdjustInfo()
{
    // Transfers of the register copies. The target location and the remark come from the batch,
    // the rest from the detail row.
    const QString statement =
        QStringLiteral("SELECT indi_acct.call_no, indi_acct.prop_no, indi_acct.bar_code, goto_detl.deal_date, "
                       "goto_detl.batch_no, goto_detl.src_loca, goto_batch.dst_loca, goto_detl.src_book_stat, "
                       "goto_detl.dst_book_stat, goto_detl.wkr_no, goto_batch.remark "
                       "FROM indi_acct,goto_detl,goto_batch WHERE indi_acct.marc_rec_no = ") +
        LIB_SqlQuote(m_strMarcNo) +
        QStringLiteral(" AND goto_detl.prop_no = indi_acct.prop_no AND goto_detl.batch_no = goto_batch.batch_no "
                       "ORDER BY goto_detl.deal_date,goto_detl.batch_no");
    if (!selectRows(*vsInfo, statement))
        return;
    const auto stateText = [](const Variant& value) { return GetBookStateText(value.toText()); };
    // Columns 6 and 7 hold the source and target locations, and columns 8 and 9 the states before
    // and after the transfer.
    writeColumns(*vsInfo, {{6, locationName()}, {7, locationName()}, {8, stateText}, {9, stateText}});
}
