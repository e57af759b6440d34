#pragma once

// The fill that the item window's circulation-record tabs share (loans, loan
// history and its backup, reservations and reserved arrivals, losses,
// violations, processing, transfers). A loader builds its statement in
// gstrSQL (select list, FROM, the condition on the current record, the
// joins, the copy filter where the tab has one, ORDER BY last) and hands the
// grid over:
//
//     gstrSQL = "SELECT item.call_no, ..., lend_lst.pda_flag FROM item, lend_lst, reader WHERE ..."
//               + CopyRestriction() + " ORDER BY lend_lst.lend_date DESC";
//     LIB_LoadTabRows(*vsInfo, {.columns = 17, .eachRow = [&](const TabRow& row) { ... }});
//
// The select runs into gvarResult (its code in gintRet); a failure is
// reported with LIB_ErrorHandle and the grid keeps its header row; no rows
// leave the header row alone; otherwise selected column k - 1 goes into grid
// column k for k = 1..columns, text as it came (right-trimmed, NULL empty),
// numbers in their shortest decimal form, and then the tab's own
// conversions and colours run row by row. The grid's painting is suspended
// for the whole fill and resumed on every way out, a run-time error
// included. The dispatcher writes the count into the top-left cell after
// the loader has returned.

#include "core/selectresult.h"

#include <QString>

#include <functional>

namespace ui {
class Grid;
}

// A colour from its red, green and blue parts, as the grid takes it.
constexpr qint32 TabColor(int red, int green, int blue)
{
    return (blue << 16) | (green << 8) | red;
}

// What column 0 of a data row holds.
enum class TabColumn0 {
    Empty,
    RowNumber,  // the grid row number as text (1, 2, ...), numbering on after rows already there
};

// One written row, for the tab's conversions and colours.
// The columns every circulation tab begins with: the copy and the reader,
// grid columns 1 to 8.
inline const QString kCopyAndReader = QStringLiteral(
    "item.call_no, item.prop_no, item.bar_code, item.location, reader.cert_id, reader.name, reader.dept, "
    "reader.occupation, ");

struct TabRow {
    ui::Grid& grid;
    int gridRow;
    const SelectResult& result;
    qsizetype resultRow;  // 0-based
    // Field f of this row (0-based, in select order).
    const Variant& field(int f) const { return result.cell(resultRow + 2, f); }
    QString text(int f) const { return field(f).toText(); }
};

struct TabRows {
    int columns = 0;  // grid columns 1..columns from the selected columns 0..columns - 1
    TabColumn0 column0 = TabColumn0::Empty;
    std::function<void(const TabRow&)> eachRow = {};
};

// Selects gstrSQL into the result, keeping the code in gintRet; false after
// a failure, which is reported (LIB_ErrorHandle). For the tabs that group
// their rows themselves.
bool LIB_SelectTabResult(SelectResult& result);

// Selects gstrSQL into gvarResult and fills the grid's data rows, which the
// dispatcher has cut down to the header row. The rows written, 0 for none,
// -1 after a failed select (reported).
qsizetype LIB_LoadTabRows(ui::Grid& grid, const TabRows& rows);

// The same, appending after the grid's rows; the top-left cell's count (an
// empty cell counts 0) raised by the rows appended. No rows and a failed
// select (reported) leave the grid as it was.
qsizetype LIB_AppendTabRows(ui::Grid& grid, const TabRows& rows);

// Text and background of one row from column first to the last column.
void LIB_SetTabRowColors(ui::Grid& grid, int row, int first, qint32 fore, qint32 back);
void LIB_SetTabRowForeColor(ui::Grid& grid, int row, int first, qint32 fore);
void LIB_SetTabRowBackColor(ui::Grid& grid, int row, int first, qint32 back);
