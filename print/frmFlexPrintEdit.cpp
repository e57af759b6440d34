// The preview's grid editing: the mouse and edit handling of the list grid,
// the pop-up menus with the column and display commands, and the free texts
// the worker places on the page.

#include "print/frmFlexPrint.h"

#include "core/texthelpers.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/colors.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtNode.h"
#include "print/frmFlexPrtStyle.h"
#include "print/pagemockup.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// The mark that "removed" means. mnuTableDelete_Click sets it as a column's data, and
// HideKeyRowAndRemoved hides every column that carries it. mnuReinsert_Click looks for it first,
// and mnuTextHide_Click stores it as a text box's tag.
const QString kHideMark = QStringLiteral("Hide");
// A dynamic property that OfferTextMenu sets on a label once it has connected the right-click
// handler. A second call for the same box then connects nothing more, so the menu never opens
// twice.
constexpr const char* kTextMenuOffered = "textMenuOffered";
// The background that AfterInsert gives the whole title row (row 0, column 0 to the last) after
// each column insert.
constexpr qint32 kTitleRowColor = 0xE0E0E0;
constexpr int kRightButton = 2;
// Boxes 0 to 6 are the heading boxes, and free texts start here. m_iLastBox is 0 while there is no
// free text; otherwise it is the index of the last one.
constexpr int kFirstFreeText = 7;
// The insert-column menu's fixed items; the re-insert items follow them.
constexpr int kFixedInsertItems = 2;

// Returns the new action so the caller can still set its data, make it checkable or connect it.
QAction* addItem(QMenu* menu, const QString& caption, const QString& name)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// Each item carries its grid alignment as data, so one triggered handler on the submenu reads
// item->data() instead of one handler per item. The prefix keeps the object names of the table and
// style copies apart.
QMenu* addAlignmentMenu(QMenu* menu, const QString& prefix)
{
    QMenu* align = menu->addMenu(QStringLiteral("对齐方式"));
    align->setObjectName(prefix + QStringLiteral("Align"));
    addItem(align, QStringLiteral("左对齐"), prefix + QStringLiteral("AlignLeft"))->setData(ui::flexAlignLeftCenter);
    addItem(align, QStringLiteral("居中对齐"), prefix + QStringLiteral("AlignCenter"))
        ->setData(ui::flexAlignCenterCenter);
    addItem(align, QStringLiteral("右对齐"), prefix + QStringLiteral("AlignRight"))->setData(ui::flexAlignRightCenter);
    return align;
}

// A menu caption shows "&" as the mnemonic mark; a column title is shown as
// it is.
QString literalCaption(const QString& text)
{
    QString caption = text;
    // For example, a key "A&B" becomes "A&&B" and is shown as "A&B" rather than underlining B. The
    // action's data keeps the raw key.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

// The font dialog's choice as the preview takes it: name, size, bold and
// italic; underline and strikethrough are left out.
QFont chosenFont(const QFont& chosen)
{
    QFont font(chosen.family());
    // A size of zero or below, such as Qt's -1 for a font set in pixels, falls back to 9 points.
    font.setPointSizeF(chosen.pointSizeF() > 0 ? chosen.pointSizeF() : 9);
    font.setBold(chosen.bold());
    font.setItalic(chosen.italic());
    return font;
}

// Runs the font dialog through the message seam; false when cancelled.
bool chooseFont(QWidget* owner, const QFont& current, QFont& chosen)
{
    const std::optional<QFont> font = ui::ChooseFont(owner, current);
    if (!font)
        return false;
    chosen = chosenFont(*font);
    return true;
}

QColor foreColorOf(const QWidget& widget, QPalette::ColorRole role)
{
    return widget.palette().color(role);
}

void setForeColor(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

// What a display command acts on: the selection while it is highlighted,
// else every cell from row 1 and column 1 on.
ui::GridRange styleRange(ui::Grid& grid)
{
    // For example, with 5 rows and 4 columns and no highlight, the range is rows 1–4 and columns
    // 1–3, so the hidden key row is included. With only one row, row2 is 0 and falls below row1,
    // and mnuStyleAlign_Click then does nothing.
    if (grid.HighLight() == ui::flexHighlightAlways)
        return grid.Selection();
    return {1, 1, grid.Rows() - 1, grid.Cols() - 1};
}

}  // namespace

void frmFlexPrint::BuildEditMenus()
{
    mnuText = menuBar->addMenu(QStringLiteral("文本操作"));
    mnuText->setObjectName(QStringLiteral("mnuText"));
    On(addItem(mnuText, QStringLiteral("字体"), QStringLiteral("mnuTextFont")), &QAction::triggered,
       [this] { mnuTextFont_Click(); });
    // Kept as a member so that lblInfo_ContextMenu can set its check from the box's tag before the
    // menu shows.
    mnuTextHide = addItem(mnuText, QStringLiteral("隐藏"), QStringLiteral("mnuTextHide"));
    mnuTextHide->setCheckable(true);
    On(mnuTextHide, &QAction::triggered, [this] { mnuTextHide_Click(); });
    On(addItem(mnuText, QStringLiteral("颜色"), QStringLiteral("mnuTextColor")), &QAction::triggered,
       [this] { mnuTextColor_Click(); });
    // Kept as a member so that lblInfo_ContextMenu can disable it for the heading boxes.
    mnuTextDelete = addItem(mnuText, QStringLiteral("删除"), QStringLiteral("mnuTextDelete"));
    On(mnuTextDelete, &QAction::triggered, [this] { mnuTextDelete_Click(); });

    mnuTable = menuBar->addMenu(QStringLiteral("表格操作"));
    mnuTable->setObjectName(QStringLiteral("mnuTable"));
    On(addItem(mnuTable, QStringLiteral("升序"), QStringLiteral("mnuTableAscending")), &QAction::triggered,
       [this] { mnuTableSort_Click(ui::flexSortGenericAscending); });
    On(addItem(mnuTable, QStringLiteral("降序"), QStringLiteral("mnuTableDescending")), &QAction::triggered,
       [this] { mnuTableSort_Click(ui::flexSortGenericDescending); });
    On(addAlignmentMenu(mnuTable, QStringLiteral("mnuTable")), &QMenu::triggered,
       [this](QAction* item) { mnuTableAlign_Click(item->data().toInt()); });
    // Kept as a member: mnuTableDelete_Click appends a re-insert item for each removed column of
    // the caller's, and mnuReinsert_Click takes it out again. The two fixed items always come
    // first.
    mnuInsertCol = mnuTable->addMenu(QStringLiteral("插入列"));
    mnuInsertCol->setObjectName(QStringLiteral("mnuInsertCol"));
    mnuInsertMarc = addItem(mnuInsertCol, QStringLiteral("新增Marc子字段"), QStringLiteral("mnuInsertMarc"));
    On(mnuInsertMarc, &QAction::triggered, [this] { mnuInsertMarc_Click(); });
    mnuInsertCustom = addItem(mnuInsertCol, QStringLiteral("自定义列"), QStringLiteral("mnuInsertCustom"));
    On(mnuInsertCustom, &QAction::triggered, [this] { mnuInsertCustom_Click(); });
    On(addItem(mnuTable, QStringLiteral("删除列"), QStringLiteral("mnuTableDelete")), &QAction::triggered,
       [this] { mnuTableDelete_Click(); });
    On(addItem(mnuTable, QStringLiteral("重命名"), QStringLiteral("mnuTableRename")), &QAction::triggered,
       [this] { mnuTableRename_Click(); });
    On(addItem(mnuTable, QStringLiteral("选中列"), QStringLiteral("mnuTableSelect")), &QAction::triggered,
       [this] { mnuTableSelect_Click(); });
    On(addItem(mnuTable, QStringLiteral("合并相同项"), QStringLiteral("mnuTableMerge")), &QAction::triggered,
       [this] { mnuTableMerge_Click(true); });
    On(addItem(mnuTable, QStringLiteral("取消合并相同项"), QStringLiteral("mnuTableUnmerge")), &QAction::triggered,
       [this] { mnuTableMerge_Click(false); });

    mnuStyle = menuBar->addMenu(QStringLiteral("展现样式"));
    mnuStyle->setObjectName(QStringLiteral("mnuStyle"));
    On(addAlignmentMenu(mnuStyle, QStringLiteral("mnuStyle")), &QMenu::triggered,
       [this](QAction* item) { mnuStyleAlign_Click(item->data().toInt()); });
    QMenu* textStyle = mnuStyle->addMenu(QStringLiteral("文本样式"));
    textStyle->setObjectName(QStringLiteral("mnuStyleText"));
    // Each style value travels as the item's data to mnuStyleText_Click through the submenu's
    // single triggered handler.
    addItem(textStyle, QStringLiteral("平面"), QStringLiteral("mnuStyleFlat"))->setData(ui::flexTextFlat);
    addItem(textStyle, QStringLiteral("凸出"), QStringLiteral("mnuStyleRaised"))->setData(ui::flexTextRaised);
    addItem(textStyle, QStringLiteral("凹进"), QStringLiteral("mnuStyleInset"))->setData(ui::flexTextInset);
    On(textStyle, &QMenu::triggered, [this](QAction* item) { mnuStyleText_Click(item->data().toInt()); });
    On(addItem(mnuStyle, QStringLiteral("字体"), QStringLiteral("mnuStyleFont")), &QAction::triggered,
       [this] { mnuStyleFont_Click(); });
    // The colour and grid-line commands open the same style dialog; the argument becomes its
    // iMode, 0 or 1.
    On(addItem(mnuStyle, QStringLiteral("颜色"), QStringLiteral("mnuStyleColor")), &QAction::triggered,
       [this] { mnuStyleDialog_Click(0); });
    On(addItem(mnuStyle, QStringLiteral("网格线"), QStringLiteral("mnuStyleLines")), &QAction::triggered,
       [this] { mnuStyleDialog_Click(1); });

    // The right button opens these menus over what the worker selected
    // before; it does not select.
    m_grdOrder->SetRightButtonSelects(false);

    // The heading boxes offer the text-box menu on a right click; free-text
    // boxes get it when they are made.
    for (int index = 0; index < kFirstFreeText && index < static_cast<int>(m_lblInfo.size()); ++index)
        OfferTextMenu(index);
}

// popup returns at once, and the chosen item's handler runs later. It acts on m_iMouseCol as it
// stands at that time.
void frmFlexPrint::PopupMenu(QMenu* menu)
{
    menu->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// The grid's handlers

void frmFlexPrint::grdOrder_MouseDown(int button, int shift, int x, int y)
{
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    ui::Grid& grid = grdOrder();
    // The press's cell is kept here because the column commands and the double-click act on it
    // later, not on the grid's current cell.
    m_varMouseRow = Variant(static_cast<qint32>(grid.MouseRow()));
    m_iMouseCol = static_cast<qint16>(grid.MouseCol());
    if (button != kRightButton) {
        // A press on the row numbers shows the selection highlighted, so the
        // display commands act on it; a press elsewhere shows the list plain.
        grid.SetHighLight(m_iMouseCol == 0 ? ui::flexHighlightAlways : ui::flexHighlightNever);
        return;
    }
    // A right click on the title row over a data column opens the column menu. Anywhere else,
    // including row 0 over the row numbers or any data cell, it opens the display menu.
    if (grid.MouseRow() == 0 && m_iMouseCol >= 1)
        PopupMenu(mnuTable);
    else
        PopupMenu(mnuStyle);
}

void frmFlexPrint::grdOrder_DblClick()
{
    ui::Grid& grid = grdOrder();
    const int row = m_varMouseRow.toText().toInt();
    const int col = m_iMouseCol;
    // Goes on only for a double-click on title row 0 within the grid's columns after a press was
    // recorded. An empty variant means there was no press.
    if (m_varMouseRow.isEmpty() || row < 0 || col < 0 || row != 0 || col >= grid.Cols())
        return;
    // Row 1 holds the column's key. Only a key that starts with '$' once trimmed opens the MARC
    // pop-up; rest is reset to the whole key before each search so that each one starts from its
    // beginning.
    const QString key = grid.TextMatrix(1, col);
    if (!key.trimmed().startsWith(QLatin1Char('$')))
        return;
    QString rest = key;
    const QString cn = LIB_GetBetween(rest, QStringLiteral("$"), QStringLiteral(";")).toText();
    rest = key;
    const QString us = LIB_GetBetween(rest, QStringLiteral(";"), QStringLiteral(".")).toText();
    ShowMarcPopup(0, col, cn, us);
}

void frmFlexPrint::grdOrder_BeforeEdit(int row, int col, bool& cancel)
{
    // Titles can always be renamed; cells only in a column of the worker's
    // own, which has no key.
    if (!grdOrder().TextMatrix(1, col).isEmpty() && row != 0)
        cancel = true;
}

void frmFlexPrint::grdOrder_AfterUserChange()
{
    // A user edit may change widths and show rows or columns again, so the data columns are
    // refitted and then the key row and the removed columns are hidden again.
    FitDataColumns();
    HideKeyRowAndRemoved();
}

void frmFlexPrint::grdOrder_AfterSort(int col, int order)
{
    // Any order other than descending is recorded as ascending. The rows have moved, so their
    // numbers are redone.
    grdOrder().SetColSort(col, order == ui::flexSortGenericDescending ? ui::flexSortGenericDescending
                                                                        : ui::flexSortGenericAscending);
    RenumberRows();
}

// ---------------------------------------------------------------------------
// Shared steps

void frmFlexPrint::FitDataColumns()
{
    ui::Grid& grid = grdOrder();
    // Column 0, the row numbers, keeps its width. A grid of one column or fewer fits nothing.
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
    // The fitted rows keep the grid's least row height.
    applyRowHeightMin();
}

void frmFlexPrint::HideKeyRowAndRemoved()
{
    ui::Grid& grid = grdOrder();
    // Row 1 is the key row, hidden whenever it exists. Column 0 is never checked for the mark.
    if (grid.Rows() > 1)
        grid.SetRowHidden(1, true);
    for (int col = 1; col < grid.Cols(); ++col) {
        if (grid.ColData(col).toString() == kHideMark)
            grid.SetColHidden(col, true);
    }
}

void frmFlexPrint::RenumberRows()
{
    // Only when m_iAddOrder is 1, which menuFields_Click sets while column 0 is shown. Data rows
    // start at 2 and are numbered from 1: row 2 shows "1", and row 5 shows "4".
    if (m_iAddOrder != 1)
        return;
    ui::Grid& grid = grdOrder();
    for (int row = 2; row < grid.Rows(); ++row)
        grid.SetTextMatrix(row, 0, QString::number(row - 1));
}

void frmFlexPrint::AfterInsert()
{
    ui::Grid& grid = grdOrder();
    FitDataColumns();
    grid.SetCellBackColor(0, 0, 0, grid.Cols() - 1, kTitleRowColor);
}

int frmFlexPrint::AddColumnAt(int position, const QString& title)
{
    ui::Grid& grid = grdOrder();
    // The new column is appended at index Cols() and then moved to position, so position is where
    // it now sits. For example, with 5 columns and position 2, column 5 gets the title and moves
    // to 2, and 2 is returned.
    const int added = grid.Cols();
    grid.SetCols(added + 1);
    grid.SetTextMatrix(0, added, title);
    grid.SetCellAlignment(0, added, ui::flexAlignCenterCenter);
    grid.SetColPosition(added, position);
    return position;
}

void frmFlexPrint::ShowMarcPopup(int row, int col, const QString& cn, const QString& us)
{
    // The QPointer turns null if the pop-up is deleted while ShowNote runs, so the check below
    // never touches a deleted object.
    QPointer<frmFlexPrtNode> popup = new frmFlexPrtNode;
    popup->txtCN->setText(cn);
    popup->txtUS->setText(us);
    popup->ShowNote(grdOrder(), row, col);
    // The pop-up unloads itself when it closes; one closed from outside is
    // unloaded here, so that none is left behind.
    if (popup && !popup->IsUnloaded())
        popup->Unload();
}

// ---------------------------------------------------------------------------
// Column commands (表格操作), on the column right-clicked

void frmFlexPrint::mnuTableSort_Click(int order)
{
    ui::Grid& grid = grdOrder();
    // The sort order is stored on the column and the column made current before the rows are
    // sorted; the numbers in column 0 are then redone.
    const int col = m_iMouseCol;
    grid.SetColSort(col, order);
    grid.SetCol(col);
    grid.SortRows(col, order);
    RenumberRows();
}

void frmFlexPrint::mnuTableAlign_Click(int alignment)
{
    ui::Grid& grid = grdOrder();
    // Only rows 1 to the last of the right-clicked column are aligned; the title in row 0 keeps
    // its alignment.
    grid.SetCellAlignment(1, m_iMouseCol, grid.Rows() - 1, m_iMouseCol, alignment);
}

void frmFlexPrint::mnuInsertMarc_Click()
{
    ui::Grid& grid = grdOrder();
    // The pop-up opens on row 1 of the new column, the key row, so what is entered there becomes
    // the column's key.
    const int col = AddColumnAt(m_iMouseCol, QStringLiteral("新增Marc子字段"));
    ShowMarcPopup(1, col, {}, {});
    if (grid.TextMatrix(1, col).isEmpty()) {
        // Nothing entered: the column goes again.
        grid.SetColPosition(col, grid.Cols() - 1);
        grid.SetCols(grid.Cols() - 1);
    }
    AfterInsert();
}

void frmFlexPrint::mnuInsertCustom_Click()
{
    ui::Grid& grid = grdOrder();
    AddColumnAt(m_iMouseCol, QStringLiteral("自定义列"));
    // Editing is switched on for the whole grid, and grdOrder_BeforeEdit still limits it to titles
    // and columns without a key.
    grid.SetEditable(ui::flexEDKbdMouse);
    AfterInsert();
}

void frmFlexPrint::mnuReinsert_Click(QAction* item)
{
    ui::Grid& grid = grdOrder();
    // The data holds the raw key stored by mnuTableDelete_Click. If no column matches at all, only
    // the menu item goes.
    const QString key = item->data().toString().trimmed();
    // The removed column of that key: two columns of the caller's list may
    // carry the same title, and the one shown must stay where it is.
    int found = -1;
    for (int col = 1; col < grid.Cols() && found < 0; ++col) {
        if (grid.TextMatrix(1, col).trimmed() == key && grid.ColData(col).toString() == kHideMark)
            found = col;
    }
    for (int col = 1; col < grid.Cols() && found < 0; ++col) {
        if (grid.TextMatrix(1, col).trimmed() == key)
            found = col;
    }
    if (found >= 0) {
        grid.SetColHidden(found, false);
        grid.SetColData(found, QVariant());
        grid.SetColPosition(found, m_iMouseCol);
    }
    // deleteLater is used because the item is the sender of the signal being handled; it is
    // deleted once control returns to the event loop.
    mnuInsertCol->removeAction(item);
    item->deleteLater();
    const int items = static_cast<int>(mnuInsertCol->actions().size());
    // Records the index of the last re-insert item, or 0 when none is left. For example, 2 fixed
    // items and 3 re-insert items before this call leave 4 actions, so the value is 3.
    m_iLastReinsert = static_cast<qint16>(items > kFixedInsertItems ? items - 1 : 0);
    AfterInsert();
}

void frmFlexPrint::mnuTableDelete_Click()
{
    ui::Grid& grid = grdOrder();
    const int col = m_iMouseCol;
    const QString key = grid.TextMatrix(1, col);
    // A caller's column has a non-empty key not starting with '$'. It is only hidden, marked and
    // moved to the end, so that it can be inserted again.
    const bool callersColumn = !key.isEmpty() && !key.trimmed().startsWith(QLatin1Char('$'));
    grid.SetColHidden(col, true);
    grid.SetColData(col, kHideMark);
    grid.SetColPosition(col, grid.Cols() - 1);
    if (!callersColumn) {
        // A MARC or user-defined column is gone for good.
        grid.SetCols(grid.Cols() - 1);
        return;
    }
    QAction* item = mnuInsertCol->addAction(literalCaption(key));
    item->setObjectName(QStringLiteral("mnuReinsert"));
    item->setData(key);
    On(item, &QAction::triggered, [this, item] { mnuReinsert_Click(item); });
    // For example, the first removal leaves the two fixed items plus this one, so the value is 2.
    m_iLastReinsert = static_cast<qint16>(mnuInsertCol->actions().size() - 1);
}

void frmFlexPrint::mnuTableRename_Click()
{
    ui::Grid& grid = grdOrder();
    // Selects the column's title cell and opens it for editing; grdOrder_BeforeEdit always lets
    // row 0 be edited.
    grid.Select(0, m_iMouseCol);
    grid.EditCell();
}

void frmFlexPrint::mnuTableSelect_Click()
{
    ui::Grid& grid = grdOrder();
    // The highlight makes the display commands act on this selection. Rows 2 to the last are the
    // data rows below the hidden key row, and with no data row only the highlight changes.
    grid.SetHighLight(ui::flexHighlightAlways);
    if (grid.Rows() > 2)
        grid.Select(2, m_iMouseCol, grid.Rows() - 1, m_iMouseCol);
}

void frmFlexPrint::mnuTableMerge_Click(bool merge)
{
    ui::Grid& grid = grdOrder();
    // Merging a column needs a merge mode other than never. Only "never" is switched to free, so a
    // mode set earlier is kept.
    if (grid.MergeCells() == ui::flexMergeNever)
        grid.SetMergeCells(ui::flexMergeFree);
    grid.SetMergeCol(m_iMouseCol, merge);
}

// ---------------------------------------------------------------------------
// Display commands (展现样式): the highlighted selection, or every data cell

void frmFlexPrint::mnuStyleAlign_Click(int alignment)
{
    ui::Grid& grid = grdOrder();
    const ui::GridRange range = styleRange(grid);
    if (range.row1 < 0 || range.col1 < 0 || range.row2 < range.row1 || range.col2 < range.col1)
        return;
    grid.SetCellAlignment(range.row1, range.col1, range.row2, range.col2, alignment);
}

void frmFlexPrint::mnuStyleText_Click(int style)
{
    pagemockup::SetGridTextStyle(grdOrder(), style);
}

void frmFlexPrint::mnuStyleFont_Click()
{
    ui::Grid& grid = grdOrder();
    // When highlighted with a valid selection, the dialog starts from the first selected cell's
    // font and the choice goes to the selection. When not highlighted, it goes to the whole grid.
    // When highlighted without a valid selection, nothing changes, though the refit still runs.
    const bool highlighted = grid.HighLight() == ui::flexHighlightAlways;
    const ui::GridRange range = grid.Selection();
    const bool onSelection = highlighted && range.row1 >= 0 && range.col1 >= 0;
    QFont chosen;
    if (!chooseFont(this, onSelection ? grid.CellFont(range.row1, range.col1) : grid.font(), chosen))
        return;
    if (onSelection)
        grid.SetCellFont(range.row1, range.col1, range.row2, range.col2, chosen);
    else if (!highlighted)
        grid.setFont(chosen);
    FitDataColumns();
    HideKeyRowAndRemoved();
}

void frmFlexPrint::mnuStyleDialog_Click(int mode)
{
    // The style dialog is made once, with this form as its parent, and reused; only its mode
    // changes between the colour and grid-line commands.
    if (!m_style)
        m_style = new frmFlexPrtStyle(grdOrder(), this);
    m_style->iMode = static_cast<qint16>(mode);
    m_style->ShowModal();
}

// ---------------------------------------------------------------------------
// Free texts

void frmFlexPrint::txtAdd_KeyPress(int& keyAscii)
{
    // Only Return finishes the entry; other keys pass through unchanged.
    if (keyAscii != ui::vbKeyReturn)
        return;
    QPlainTextEdit& box = txtAdd();
    // With no free text yet, counting restarts below the first free-text index, so the first one
    // becomes box 7.
    if (m_iLastBox == 0)
        m_iLastBox = kFirstFreeText - 1;
    const QString text = box.toPlainText();
    if (!text.trimmed().isEmpty()) {
        ++m_iLastBox;
        pagemockup::TakeTextBox(*LoadInfoBox(m_iLastBox), box);
        OfferTextMenu(m_iLastBox);
    }
    // The entry box closes whether or not the text was blank. Setting keyAscii to 0 swallows the
    // Return so that it is not typed into the text.
    pagemockup::CloseTextBox(box);
    keyAscii = 0;
}

// ---------------------------------------------------------------------------
// The text-box menu (文本操作), on the box right-clicked

void frmFlexPrint::OfferTextMenu(int index)
{
    if (index < 0 || index >= static_cast<int>(m_lblInfo.size()))
        return;
    QLabel* box = m_lblInfo[static_cast<size_t>(index)];
    // Once per box, however often it is asked for.
    if (!box || box->property(kTextMenuOffered).toBool())
        return;
    box->setProperty(kTextMenuOffered, true);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The handler reaches the box only while it still exists, since free-text boxes are unloaded
    // when deleted.
    const QPointer<QLabel> target(box);
    On(box, &QWidget::customContextMenuRequested, [this, target](const QPoint&) {
        if (target)
            lblInfo_ContextMenu(*target);
    });
}

void frmFlexPrint::lblInfo_ContextMenu(QLabel& box)
{
    // The index is looked up at each click from the box itself. A box not in m_lblInfo leaves
    // m_iCurBox at -1, and no menu shows.
    m_iCurBox = -1;
    for (size_t index = 0; index < m_lblInfo.size(); ++index) {
        if (m_lblInfo[index] == &box)
            m_iCurBox = static_cast<qint16>(index);
    }
    if (m_iCurBox < 0)
        return;
    // A non-empty tag means the box is hidden from printing, so the check shows that state.
    mnuTextHide->setChecked(!BoxTag(box).isEmpty());
    // The heading boxes stay; only a free text can be removed.
    mnuTextDelete->setEnabled(m_iCurBox >= kFirstFreeText);
    PopupMenu(mnuText);
}

QLabel* frmFlexPrint::CurrentBox()
{
    // Gives null when no box was right-clicked or the index is out of range, and the text commands
    // then do nothing.
    if (m_iCurBox < 0 || m_iCurBox >= static_cast<int>(m_lblInfo.size()))
        return nullptr;
    return m_lblInfo[static_cast<size_t>(m_iCurBox)];
}

void frmFlexPrint::mnuTextFont_Click()
{
    QLabel* box = CurrentBox();
    if (!box)
        return;
    QFont chosen;
    if (chooseFont(this, box->font(), chosen))
        box->setFont(chosen);
}

void frmFlexPrint::mnuTextHide_Click()
{
    QLabel* box = CurrentBox();
    if (!box)
        return;
    // Toggles: an empty tag becomes the hide mark, and any tag is cleared.
    const bool hide = BoxTag(*box).isEmpty();
    SetBoxTag(*box, hide ? kHideMark : QString());
    mnuTextHide->setChecked(hide);
}

void frmFlexPrint::mnuTextColor_Click()
{
    QLabel* box = CurrentBox();
    if (!box)
        return;
    if (const std::optional<QColor> chosen = ui::ChooseColor(this, foreColorOf(*box, QPalette::WindowText)))
        setForeColor(*box, QPalette::WindowText, *chosen);
}

void frmFlexPrint::mnuTextDelete_Click()
{
    // Only a free text within range can go. For example, with m_iLastBox 9, deleting 7 copies 8
    // into 7 and 9 into 8, unloads box 9 and leaves 8 as the last.
    if (m_iCurBox < kFirstFreeText || m_iCurBox > m_iLastBox || !CurrentBox())
        return;
    // Each later box moves one place down; the last one goes.
    for (int index = m_iCurBox; index < m_iLastBox; ++index) {
        QLabel* box = m_lblInfo[static_cast<size_t>(index)];
        const QLabel* next = m_lblInfo[static_cast<size_t>(index) + 1];
        box->setText(next->text());
        box->setFont(next->font());
        setForeColor(*box, QPalette::WindowText, foreColorOf(*next, QPalette::WindowText));
        box->setGeometry(next->geometry());
        // The printing mark goes with the text it was set on.
        SetBoxTag(*box, BoxTag(*next));
    }
    UnloadInfoBox(m_iLastBox);
    --m_iLastBox;
    // Deleting the only free text (7 of 7) leaves 6, which is reset to 0, meaning no free text.
    if (m_iLastBox < kFirstFreeText)
        m_iLastBox = 0;
    // Cleared so that the text commands act on nothing until the next right click.
    m_iCurBox = -1;
}
