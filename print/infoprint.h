#pragma once

// Printing a tab of an information window (the reader's and the item's): the
// grid in front goes to the print preview as it is shown, the tab's caption
// followed by "清单" as the report's heading, the date and the worker under
// it, and one report title per window, so that every tab of a window shares
// the preview's print templates of that title.

#include <QString>

namespace ui {
class Grid;
}

// Nothing happens for a grid without a data row (one row or none): no
// hand-over, no preview, no message; the result is false. Otherwise the
// hand-over array gets rows 0 to the last and columns 1 to the last of the
// grid as their texts show, hidden rows and columns and texts the worker
// typed into cells included (an edit still open is kept first), column 0 of
// the array left empty; the preview then gets, in this order, the simple
// print flag 1, the title, and its heading lines: 0 tabCaption + "清单",
// 3 "制表日期：" and the server's date, 4 "制表人：" and the worker number,
// the others empty. The pointer goes back to the default and the preview
// shows modally without an owner; the result is true once it has closed.
bool PrintInfoGrid(ui::Grid& grid, const QString& app, const QString& tabCaption);
