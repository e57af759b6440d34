#pragma once

// The one grid control of the windows. It plays both grid controls the
// windows were drawn with, told apart by its kind:
//   - GridKind::Spread, the spreadsheet (controls named spd...): data rows
//     1..MaxRows and data columns 1..MaxCols; row 0 holds the column
//     headers and column 0 the row headers.
//   - GridKind::Flex, the flexible grid (vs..., grd..., flx..., txt... input
//     lines): rows 0..Rows-1 and columns 0..Cols-1, of which the first
//     FixedRows rows and FixedCols columns are fixed.
// Every member takes (row, col), row first, in the control's own addressing.
// platform/ui/GRID.md lists what the windows need of a grid and which member
// gives it; read it before using this class.
//
// Row 0 of a spreadsheet and the first fixed row of a flexible grid are the
// grid's column header, the first column likewise its row header: they stay
// in view while the rest scrolls. Further fixed rows and columns are ordinary
// rows and columns drawn and treated as fixed.
//
// Addressing a cell outside the grid: the spreadsheet reads "" and ignores
// writes, as the spreadsheet did; the flexible grid raises run-time error 381.
// A member the other kind lacks (MaxRows on a flexible grid, Rows= on a
// spreadsheet, ...) raises 438, as a late-bound call to a missing member did.
//
// Colours are Windows colour numbers (colors.h); sizes and positions are
// twips, 15 to the pixel.
//
// Fills: SetRedraw(false) before and SetRedraw(true) after. In between no
// signal of this class is emitted and nothing is painted; SetRedraw(true)
// repaints once and emits ContentsChanged once when anything changed. Writing
// cells from code never raises the worker's events (Change, AfterEdit, ...).
//
// A long list's fill also holds a Grid::ListFill while it writes: the texts
// it writes into plain cells are then kept compactly, a row's texts in one
// allocation, with no table item behind them until the cell needs one (a
// colour, a type, an edit, data). Every member reads, moves, sorts, clears,
// saves and prints such a cell as any other; only the memory differs (a
// list's row of short texts costs a few hundred bytes instead of kilobytes).
// A list dropped (SetMaxRows(0), a new fill) frees those rows after events
// have next run, so that the next list's first screen comes first.
//
// Only members of this class keep it consistent: windows must not call the
// inherited QTableWidget members that change rows, columns, items or spans.

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include <memory>
#include <vector>

class QLineEdit;

namespace ui {

enum class GridKind { Spread, Flex };

// Cell types. A check cell of a spreadsheet reads "1" or "0" as its text; a
// drop-down cell reads the text of its chosen entry ("" when none is chosen).
enum class GridCellType { Text, Button, CheckBox, ComboBox };

// The spreadsheet's operation modes, numbered as the spreadsheet numbers them.
enum class SpreadOperationMode {
    Normal = 0,          // cells selected and edited
    ReadOnly = 1,        // cells selected, never edited
    RowMode = 2,         // whole rows highlighted, cells edited
    SingleSelect = 3,    // one whole row selected at a time, no editing
    MultiSelect = 4,     // a click flips the row's selection, no editing
    ExtendedSelect = 5,  // rows selected with Shift and Ctrl, no editing
};

// The flexible grid's settings, by their classic names and numbers.
inline constexpr int flexSelectionFree = 0;
inline constexpr int flexSelectionByRow = 1;
inline constexpr int flexSelectionByColumn = 2;
inline constexpr int flexSelectionListBox = 3;

inline constexpr int flexEDNone = 0;
inline constexpr int flexEDKbd = 1;
inline constexpr int flexEDKbdMouse = 2;

inline constexpr int flexAlignLeftTop = 0;
inline constexpr int flexAlignLeftCenter = 1;
inline constexpr int flexAlignLeftBottom = 2;
inline constexpr int flexAlignCenterTop = 3;
inline constexpr int flexAlignCenterCenter = 4;
inline constexpr int flexAlignCenterBottom = 5;
inline constexpr int flexAlignRightTop = 6;
inline constexpr int flexAlignRightCenter = 7;
inline constexpr int flexAlignRightBottom = 8;
inline constexpr int flexAlignGeneral = 9;  // text left, numbers right

inline constexpr int flexGridNone = 0;
inline constexpr int flexGridFlat = 1;
inline constexpr int flexGridInset = 2;
inline constexpr int flexGridRaised = 3;
inline constexpr int flexGridFlatHorz = 4;
inline constexpr int flexGridInsetHorz = 5;
inline constexpr int flexGridRaisedHorz = 6;
inline constexpr int flexGridFlatVert = 8;
inline constexpr int flexGridInsetVert = 9;
inline constexpr int flexGridRaisedVert = 10;
inline constexpr int flexGridDots = 12;

inline constexpr int flexTextFlat = 0;
inline constexpr int flexTextRaised = 1;
inline constexpr int flexTextInset = 2;

inline constexpr int flexSortNone = 0;
inline constexpr int flexSortGenericAscending = 1;
inline constexpr int flexSortGenericDescending = 2;
inline constexpr int flexSortNumericAscending = 3;
inline constexpr int flexSortNumericDescending = 4;
inline constexpr int flexSortStringNoCaseAscending = 5;
inline constexpr int flexSortStringNoCaseDescending = 6;
inline constexpr int flexSortStringAscending = 7;
inline constexpr int flexSortStringDescending = 8;
inline constexpr int flexSortUseColSort = 10;

// Header clicks: bit 1 sorts, bit 2 lets the worker drag columns, bit 4 shows
// the sort direction in the header.
inline constexpr int flexExNone = 0;
inline constexpr int flexExSort = 1;
inline constexpr int flexExMove = 2;
inline constexpr int flexExSortAndMove = 3;
inline constexpr int flexExSortShow = 5;
inline constexpr int flexExSortShowAndMove = 7;

inline constexpr int flexResizeNone = 0;
inline constexpr int flexResizeColumns = 1;
inline constexpr int flexResizeRows = 2;
inline constexpr int flexResizeBoth = 3;

inline constexpr int flexAutoSizeColWidth = 0;
inline constexpr int flexAutoSizeRowHeight = 1;

inline constexpr int flexHighlightNever = 0;
inline constexpr int flexHighlightAlways = 1;
inline constexpr int flexHighlightWithFocus = 2;

inline constexpr int flexFocusNone = 0;
inline constexpr int flexFocusLight = 1;

inline constexpr int flexScrollBarNone = 0;
inline constexpr int flexScrollBarHorizontal = 1;
inline constexpr int flexScrollBarVertical = 2;
inline constexpr int flexScrollBarBoth = 3;

// Merging of equal neighbouring cells in the rows and columns flagged with
// SetMergeRow / SetMergeCol. RestrictColumns joins two cells of a column only
// where the flagged columns to their left join too.
inline constexpr int flexMergeNever = 0;
inline constexpr int flexMergeFree = 1;
inline constexpr int flexMergeRestrictRows = 2;
inline constexpr int flexMergeRestrictColumns = 3;
inline constexpr int flexMergeRestrictAll = 4;

// Column data types (the runtime's type numbers): a Boolean column shows check
// boxes; a String column sorts as text even when its cells hold numbers.
inline constexpr int flexDTEmpty = 0;
inline constexpr int flexDTDouble = 5;
inline constexpr int flexDTDate = 7;
inline constexpr int flexDTString = 8;
inline constexpr int flexDTBoolean = 11;

inline constexpr int flexClearEverywhere = 0;
inline constexpr int flexClearScrollable = 1;
inline constexpr int flexClearSelection = 2;
inline constexpr int flexClearEverything = 0;
inline constexpr int flexClearFormatting = 1;
inline constexpr int flexClearData = 2;

// What SaveGrid and LoadGrid carry: everything (texts, check states, data
// values, sizes, hidden flags, fonts, colours, alignments, column settings),
// the data only, or the format only (column layout and settings and the
// grid-wide appearance, no rows).
inline constexpr int flexFileAll = 0;
inline constexpr int flexFileData = 1;
inline constexpr int flexFileFormat = 2;

// A block of cells, in the control's addressing; row2 >= row1, col2 >= col1.
struct GridRange {
    int row1 = -1;
    int col1 = -1;
    int row2 = -1;
    int col2 = -1;
    bool operator==(const GridRange&) const = default;
};

class GridCellStore;
class GridRowTexts;
class GridDelegate;
class GridHeader;

class Grid : public QTableWidget {
    Q_OBJECT

public:
    explicit Grid(GridKind kind, QWidget* parent = nullptr);
    ~Grid() override;

    GridKind Kind() const { return m_kind; }
    // The control's type name as the find-text tool tells grids apart:
    // "fpSpread" or "VSFlexGrid".
    QString TypeName() const;

    // ---- Size -----------------------------------------------------------
    // Spreadsheet. MaxRows 0 empties the grid; a smaller count drops the rows
    // beyond it with their contents.
    int MaxRows() const;
    void SetMaxRows(int rows);
    int MaxCols() const;
    void SetMaxCols(int cols);
    // Flexible grid. A count below the fixed count lowers the fixed count.
    // Rows/Cols/FixedRows/FixedCols read on both kinds (a spreadsheet has
    // MaxRows + 1 rows and one fixed row and column).
    int Rows() const;
    void SetRows(int rows);
    int Cols() const;
    void SetCols(int cols);
    int FixedRows() const;
    void SetFixedRows(int rows);
    int FixedCols() const;
    void SetFixedCols(int cols);
    // The first row and column that hold data: 1 on a spreadsheet,
    // FixedRows / FixedCols on a flexible grid.
    int FirstDataRow() const;
    int FirstDataCol() const;

    // Spreadsheet: rows and columns shift inside the grid, whose size stays:
    // InsertRows pushes the last rows out (so a window grows MaxRows by one
    // first, then inserts at the top), DeleteRows leaves empty rows at the
    // end.
    void InsertRows(int row, int count = 1);
    void DeleteRows(int row, int count = 1);
    void InsertCols(int col, int count = 1);
    void DeleteCols(int col, int count = 1);
    // Flexible grid: a row with its cells from a tab-separated text, from
    // column 0 on, at the given row (-1 or Rows: at the end); the grid grows.
    void AddItem(const QString& tabText, int row = -1);
    void RemoveItem(int row);
    // Flexible grid: moves a row or a column with everything it carries.
    void SetRowPosition(int row, int position);
    void SetColPosition(int col, int position);

    // Texts and/or formats of the whole grid, of the non-fixed cells
    // (flexClearScrollable) or of the selection; the size stays.
    void Clear(int where = flexClearEverywhere, int what = flexClearEverything);
    void ClearRange(int row1, int col1, int row2, int col2, int what = flexClearEverything);

    // ---- Cells ----------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    // The text of the active cell.
    QString Text() const;
    void SetText(const QString& text);
    // A number for a cell that reads as one, 1/0 for a check cell, else the
    // text. SetValue writes a number in the runtime's form.
    QVariant Value(int row, int col) const;
    void SetValue(int row, int col, const QVariant& value);
    // Values the windows keep beside the text: per cell, row and column.
    // Row data travels with its row when rows are sorted or moved.
    QVariant CellData(int row, int col) const;
    void SetCellData(int row, int col, const QVariant& value);
    QVariant RowData(int row) const;
    void SetRowData(int row, const QVariant& value);
    QVariant ColData(int col) const;
    void SetColData(int col, const QVariant& value);

    // ---- Cell types -------------------------------------------------------
    // On a spreadsheet row -1 stands for every row of a column (and rows
    // added later take it), col -1 for every column of a row.
    GridCellType CellType(int row, int col) const;
    void SetCellTypeText(int row, int col);
    void SetCellTypeButton(int row, int col, const QString& caption);
    void SetCellTypeCheckBox(int row, int col);
    // entries: the list in the spreadsheet's form, each entry followed by a
    // tab (a missing last tab is accepted). A cell starts with no entry
    // chosen; editable lets the worker type a text of his own.
    void SetCellTypeComboBox(int row, int col, const QString& entries, bool editable = false);
    bool CellChecked(int row, int col) const;
    void SetCellChecked(int row, int col, bool checked);
    int ComboIndex(int row, int col) const;  // -1: none chosen
    void SetComboIndex(int row, int col, int index);
    QStringList ComboItems(int row, int col) const;
    // Spreadsheet: a locked cell cannot be edited while the sheet is
    // protected (the default).
    bool Locked(int row, int col) const;
    void SetLocked(int row, int col, bool locked);
    bool Protect() const { return m_protect; }
    void SetProtect(bool protect);

    // Flexible grid editing lists, in its form: entries separated by "|"; a
    // leading "|" lets the worker type as well; "#n;text" entries show the
    // text and store n; "..." gives the cell an ellipsis button (ButtonClicked).
    // ComboList applies to every edit that starts while it is set (windows set
    // it in BeforeEdit); ColComboList to the cells of one column.
    QString ComboList() const { return m_comboList; }
    void SetComboList(const QString& list);
    QString ColComboList(int col) const;
    void SetColComboList(int col, const QString& list);
    int ColDataType(int col) const;
    void SetColDataType(int col, int dataType);

    // ---- Active cell and selection ------------------------------------------
    // The cell the worker is on: ActiveRow/ActiveCol on a spreadsheet,
    // Row/Col on a flexible grid (both read on both kinds). -1 when there is
    // none. Setting it from code raises no LeaveCell or EnterCell.
    int ActiveRow() const;
    int ActiveCol() const;
    void SetActiveCell(int row, int col);
    int Row() const;
    void SetRow(int row);
    int Col() const;
    void SetCol(int col);
    // The selected block: the active cell and the opposite corner.
    int RowSel() const;
    int ColSel() const;
    GridRange Selection() const;
    // Makes (row, col) active and selects the block to (row2, col2).
    void Select(int row, int col, int row2 = -1, int col2 = -1);
    int SelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode);
    SpreadOperationMode OperationMode() const { return m_operationMode; }
    void SetOperationMode(SpreadOperationMode mode);
    bool RowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    int SelectedRowCount() const;
    int HighLight() const { return m_highLight; }
    void SetHighLight(int highLight);
    int FocusRect() const { return m_focusRect; }
    void SetFocusRect(int focusRect);
    int TopRow() const;
    void SetTopRow(int row);
    int LeftCol() const;
    void SetLeftCol(int col);
    // The cell under the mouse at the last mouse event on the grid; -1 when
    // it was not over a cell.
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // ---- Editing ----------------------------------------------------------
    int Editable() const { return m_editable; }
    void SetEditable(int editable);
    // Starts editing the active cell (BeforeEdit may refuse it); header
    // cells too.
    void EditCell();
    bool Editing() const;
    QString EditText() const;
    void SetEditText(const QString& text);
    // Ends an edit in progress, keeping (commit) or dropping what was typed.
    void FinishEditing(bool commit = true);
    // Limits of the editor: characters, and bytes of the workstation's code
    // page (the search boxes count bytes); 0 for none. Both may be set.
    int EditMaxLength() const { return m_editMaxLength; }
    void SetEditMaxLength(int characters);
    int EditMaxBytes() const { return m_editMaxBytes; }
    void SetEditMaxBytes(int bytes);
    // An input mask of the editor in Qt's notation ("9" one digit).
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask);

    // ---- Look -------------------------------------------------------------
    qint32 BackColor() const { return m_backColor; }
    void SetBackColor(qint32 bgr);
    qint32 ForeColor() const { return m_foreColor; }
    void SetForeColor(qint32 bgr);
    qint32 BackColorFixed() const { return m_backColorFixed; }
    void SetBackColorFixed(qint32 bgr);
    qint32 ForeColorFixed() const { return m_foreColorFixed; }
    void SetForeColorFixed(qint32 bgr);
    qint32 BackColorSel() const { return m_backColorSel; }
    void SetBackColorSel(qint32 bgr);
    qint32 ForeColorSel() const { return m_foreColorSel; }
    void SetForeColorSel(qint32 bgr);
    // The area beyond the last row and column.
    qint32 BackColorBkg() const { return m_backColorBkg; }
    void SetBackColorBkg(qint32 bgr);
    // The line around the cells.
    qint32 SheetBorder() const { return m_sheetBorder; }
    void SetSheetBorder(qint32 bgr);
    qint32 GridColor() const { return m_gridColor; }
    void SetGridColor(qint32 bgr);
    qint32 GridColorFixed() const { return m_gridColorFixed; }
    void SetGridColorFixed(qint32 bgr);
    int GridLines() const { return m_gridLines; }
    void SetGridLines(int style);
    int GridLinesFixed() const { return m_gridLinesFixed; }
    void SetGridLinesFixed(int style);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int pixels);
    int TextStyle() const { return m_textStyle; }
    void SetTextStyle(int style);
    int TextStyleFixed() const { return m_textStyleFixed; }
    void SetTextStyleFixed(int style);

    // The grid's font, set member by member as the windows set it.
    QString FontName() const { return font().family(); }
    void SetFontName(const QString& name);
    double FontSize() const { return font().pointSizeF(); }
    void SetFontSize(double points);
    bool FontBold() const { return font().bold(); }
    void SetFontBold(bool bold);

    // Per cell (single cell or block). A spreadsheet also takes row -1 or
    // col -1 for a whole column or row (see the cell types above).
    qint32 CellBackColor(int row, int col) const;
    void SetCellBackColor(int row, int col, qint32 bgr);
    void SetCellBackColor(int row1, int col1, int row2, int col2, qint32 bgr);
    qint32 CellForeColor(int row, int col) const;
    void SetCellForeColor(int row, int col, qint32 bgr);
    void SetCellForeColor(int row1, int col1, int row2, int col2, qint32 bgr);
    // The whole row: its data cells (a spreadsheet's columns 1..MaxCols, a
    // flexible grid's non-fixed columns). Reading gives its first data cell.
    qint32 RowBackColor(int row) const;
    void SetRowBackColor(int row, qint32 bgr);
    qint32 RowForeColor(int row) const;
    void SetRowForeColor(int row, qint32 bgr);
    QFont CellFont(int row, int col) const;
    void SetCellFont(int row1, int col1, int row2, int col2, const QFont& font);
    int CellAlignment(int row, int col) const;
    void SetCellAlignment(int row, int col, int alignment);
    void SetCellAlignment(int row1, int col1, int row2, int col2, int alignment);
    int CellTextStyle(int row, int col) const;
    void SetCellTextStyle(int row1, int col1, int row2, int col2, int style);
    QIcon CellPicture(int row, int col) const;
    void SetCellPicture(int row, int col, const QIcon& picture);
    // Lines drawn inside the cells' edges, in pixels (0: none).
    void SetCellBorder(int row1, int col1, int row2, int col2, qint32 bgr, int left, int top, int right,
                       int bottom);
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int alignment);

    // ---- Sizes, hiding, layout ------------------------------------------------
    // The control's own size in twips.
    int Width() const;
    int Height() const;
    // The flexible grid's AutoResize: whether columns fit data loaded in bulk.
    // This grid sizes columns only through AutoSize, so the flag is only kept.
    bool AutoResize() const;
    void SetAutoResize(bool autoResize);
    int ColWidth(int col) const;  // twips
    void SetColWidth(int col, int twips);
    int RowHeight(int row) const;  // twips
    void SetRowHeight(int row, int twips);
    // The spreadsheet's column-width unit: a character of the Windows system
    // fixed font (8 pixels there), grown by WindowsTextScale of the grid's
    // font (fonts.h), so that a width chosen on Windows holds here the text
    // it held there.
    double ColWidthChars(int col) const;
    void SetColWidthChars(int col, double characters);
    double TwipsToColWidth(int twips) const;
    int ColWidthToTwips(double characters) const;
    // The width of the widest text of a column, in the spreadsheet's unit.
    double MaxTextColWidth(int col) const;
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    bool RowHidden(int row) const;
    void SetRowHidden(int row, bool hidden);
    // The cell's left and top edge from the grid's own top-left corner.
    int ColPos(int col) const;
    int RowPos(int row) const;
    bool ExtendLastCol() const { return m_extendLastCol; }
    void SetExtendLastCol(bool extend);
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int bars);
    int AllowUserResizing() const { return m_allowUserResizing; }
    void SetAllowUserResizing(int resizing);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap);
    int AutoSizeMode() const { return m_autoSizeMode; }
    void SetAutoSizeMode(int mode);
    // Fits the widths of the columns col1..col2 to their texts (width mode),
    // or every row's height to its texts in those columns (height mode).
    void AutoSize(int col1, int col2 = -1);

    // ---- Merging ----------------------------------------------------------
    int MergeCells() const { return m_mergeCells; }
    void SetMergeCells(int mode);
    bool MergeCol(int col) const;
    void SetMergeCol(int col, bool merge);
    bool MergeRow(int row) const;
    void SetMergeRow(int row, bool merge);
    // The block of cells that (row, col) is merged into; the cell alone when
    // it is not merged.
    GridRange MergedRange(int row, int col) const;

    // ---- Sorting ------------------------------------------------------------
    // Sorts the data rows by one column, or by the columns col1..col2 that
    // have a ColSort, the leftmost first. Generic orders compare numbers by
    // value and other texts by their characters; the sort is stable, and row
    // data, hidden flags and heights travel with the rows.
    void SortRows(int col, int order);
    void SortByColSettings(int col1, int col2);
    int ColSort(int col) const;
    void SetColSort(int col, int order);
    // Header clicks (flex... ExplorerBar values): sort by the clicked column
    // (ascending, then descending on the next click), show the direction,
    // let the worker drag columns.
    int ExplorerBar() const { return m_explorerBar; }
    void SetExplorerBar(int flags);

    // ---- Right button -----------------------------------------------------------
    // Whether a right press on a cell moves the active cell and the selection,
    // as the table does by default, or only reports MouseDown (no
    // BeforeSelChange), as the flexible grid did: a window that opens a
    // pop-up menu on the right button then acts on the selection the worker
    // made before.
    bool RightButtonSelects() const { return m_rightButtonSelects; }
    void SetRightButtonSelects(bool selects) { m_rightButtonSelects = selects; }

    // ---- Drawing ------------------------------------------------------------
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool redraw);

    // ---- A list's fill ------------------------------------------------------
    // Held while a list is written cell by cell (LIB_FillGrid and the batched
    // feeds hold one for their grid): see the note at the top. Nests; a grid
    // gone meanwhile is left alone.
    class ListFill {
    public:
        explicit ListFill(Grid* grid);
        ~ListFill();
        ListFill(const ListFill&) = delete;
        ListFill& operator=(const ListFill&) = delete;

    private:
        QPointer<Grid> m_grid;
    };
    // The bytes the compactly kept texts take, and the rows holding any.
    qint64 heldTextBytes() const;
    qint64 heldTextRows() const;

    // ---- Files --------------------------------------------------------------
    // The grid in its own file (JSON). Failures raise run-time errors: 75 a
    // file that cannot be written or read, 53 a missing file, 13 a file that
    // is no grid file.
    void SaveGrid(const QString& path, int content = flexFileAll) const;
    void LoadGrid(const QString& path, int content = flexFileAll);
    // The data cells and column headers as XML: a root element, one element
    // per row named by the row collection, one element per cell named by its
    // header (or "Col" and its number). UTF-8. A character no XML name may
    // hold (for expat and libxml2 alike) becomes "_", and a header whose name
    // an earlier column already has gets "_2", "_3" ... A CR in a cell goes
    // as "&#13;" so that it reads back as CR; a character XML cannot hold at
    // all goes as U+FFFD. Run-time error 75 when the file cannot be written.
    void ExportToXML(const QString& path, const QString& rootName, const QString& rowName) const;

signals:
    // The worker's events. Rows and columns in the control's addressing; a
    // handler may set a pointed-to value (cancel, key) as the classic event's
    // by-reference argument.
    void Click(int row, int col);
    void DblClick(int row, int col);
    void ButtonClicked(int row, int col);       // button cell, check cell, ellipsis
    void ComboSelChange(int row, int col);      // another entry was chosen
    void ComboCloseUp(int row, int col, bool selChanged);
    // Keys, with the classic key codes and shift mask (1 Shift, 2 Ctrl, 4
    // Alt); a handler that sets the code to 0 swallows the key, one that
    // changes keyAscii types another character. A spreadsheet raises these
    // for keys typed into a cell too, after Enter or Esc has ended the edit;
    // a flexible grid raises the ...Edit events instead, while the editor is
    // still open (EditText reads what was typed).
    void KeyDown(int* keyCode, int shift);
    void KeyPress(int* keyAscii);
    void KeyUp(int* keyCode, int shift);
    void KeyDownEdit(int row, int col, int* keyCode, int shift);
    void KeyPressEdit(int row, int col, int* keyAscii);
    // The active cell is about to move (newRow -1: the grid loses the focus,
    // cancel is then ignored); cancel keeps it where it is.
    void LeaveCell(int row, int col, int newRow, int newCol, bool* cancel);
    void EnterCell(int row, int col);
    void BeforeEdit(int row, int col, bool* cancel);
    void ChangeEdit(int row, int col);          // the edited text changed
    void AfterEdit(int row, int col);           // an edit ended and was kept
    void Change(int row, int col);              // ...and changed the cell
    void BeforeSort(int col, int order, bool* cancel);
    void AfterSort(int col, int order);
    void BeforeMoveColumn(int col, int position, bool* cancel);
    void AfterMoveColumn(int col, int position);
    void AfterUserResize(int row, int col);     // the worker resized a row or column
    void MouseDown(int button, int shift, int x, int y);  // x, y twips
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void TopLeftChange(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol);
    void BeforeSelChange();
    void SelChange();
    void GotFocus();
    void LostFocus();
    // Once after a fill with drawing suspended changed anything.
    void ContentsChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridDelegate;
    friend class GridHeader;
    struct EditSession;

    // Where a control cell lives: a model cell, a header section or the
    // corner.
    enum class Place { Cell, ColumnHeader, RowHeader, Corner, Outside };

    int rowOffset() const;
    int colOffset() const;
    bool hasHeaderRow() const { return rowOffset() == 1; }
    bool hasHeaderCol() const { return colOffset() == 1; }
    int modelRow(int row) const { return row - rowOffset(); }
    int modelCol(int col) const { return col - colOffset(); }
    int controlRow(int modelRow) const { return modelRow + rowOffset(); }
    int controlCol(int modelCol) const { return modelCol + colOffset(); }
    int firstDataModelRow() const;
    int firstDataModelCol() const;
    Place placeOf(int row, int col) const;
    // Marks a header cell active; the header cell of a data row also takes
    // the table's current cell to its row, which brings the row into view.
    void setHeaderActive(int row, int col);
    bool validRow(int row) const;
    bool validCol(int col) const;
    // Raises 381 on a flexible grid; false on a spreadsheet (the caller
    // ignores the call).
    bool checkCell(int row, int col) const;
    bool checkRow(int row) const;
    bool checkCol(int col) const;
    void requireKind(GridKind kind, const char* member) const;
    [[noreturn]] void raise(int number) const;

    QTableWidgetItem* itemAt(int row, int col) const;
    QTableWidgetItem* itemFor(int row, int col);
    // A model cell's item, made when it has none (taking along the text
    // kept compactly for it, if any).
    QTableWidgetItem* cellItemFor(int modelRow, int modelCol);
    // The text a model cell without an item keeps compactly.
    bool heldText(int modelRow, int modelCol, QString& text) const;
    // Every compact text of model row (column) gets its item.
    void giveRowItems(int modelRow);
    void giveColumnItems(int modelCol);
    qint64 droppedCellBytes(qint64 rows) const;
    QTableWidgetItem* columnItem(int modelColumn) const;
    QTableWidgetItem* columnItemFor(int modelColumn);
    QTableWidgetItem* rowItem(int modelRow) const;
    QTableWidgetItem* rowItemFor(int modelRow);
    QVariant columnSetting(int col, int role) const;
    void setColumnSetting(int col, int role, const QVariant& value);
    // Calls f(row, col) for every cell of the block, expanding the
    // spreadsheet's -1 (whole column / row) and, when that is asked for,
    // recording a column-wide setting.
    template <typename F>
    void forCells(int row1, int col1, int row2, int col2, F f);
    template <typename F>
    void forColumns(int col, F f);
    // setCellRole over a range of data cells alone; false, with nothing
    // set, for a range that reaches a header or leaves the grid.
    bool setDataCellsRole(int row1, int col1, int row2, int col2, int role, const QVariant& value);
    void setCellRole(int row1, int col1, int row2, int col2, int role, const QVariant& value,
                     int columnRole = -1);

    QString cellText(const QTableWidgetItem* item) const;
    QString displayText(int row, int col) const;
    GridCellType effectiveType(int modelRowIndex, int modelColIndex) const;
    bool showsCheckBox(int modelRowIndex, int modelColIndex) const;
    bool isFixedModelCell(int modelRowIndex, int modelColIndex) const;
    bool cellEditable(int row, int col) const;
    bool hasClickList(int row, int col) const;
    bool isInside(const QWidget* widget) const;

    void setModelRowCount(int rows);
    void setModelColumnCount(int cols);
    void moveHeaderRowIntoModel(bool toModel);
    void moveHeaderColIntoModel(bool toModel);
    void permuteRows(int firstModelRow, const std::vector<int>& order);
    void moveModelRow(int from, int to);
    void moveModelColumn(int from, int to);
    void sortModelRows(const std::vector<std::pair<int, int>>& keys);
    int compareCells(const QString& a, const QString& b, int order, int dataType) const;

    void applyHeaderVisibility();
    void applySelectionBehaviour();
    void applyEditTriggers();
    void applyPalette();
    void applyDefaultRowHeight();
    void markChanged();
    void scheduleMerges();
    void applyMerges();
    std::vector<GridRange> computeMerges() const;

    bool userToggleCheck(int row, int col);
    void openListEditor(const QModelIndex& index);
    void startHeaderEdit(bool rowHeader, int section);
    void finishHeaderEdit(bool commit);
    bool handleEditorKey(QObject* editor, QKeyEvent* event);
    bool leaveByTab(QKeyEvent* event);
    bool emitKeyDown(QKeyEvent* event);
    bool confirmMove(const QModelIndex& target);
    void trackMouse(QMouseEvent* event, QWidget* source, int row, int col);
    void headerMouse(GridHeader* header, QMouseEvent* event);
    void onFocusChanged(QWidget* old, QWidget* now);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onHeaderClicked(Qt::Orientation orientation, int section);
    void headerSort(int col);
    void onSectionResized(Qt::Orientation orientation, int section);
    void emitTopLeftIfChanged();
    void paintSheetBorder();

    // Where the model cells live; before the rest, so that it is made first
    // and freed last of the grid's own (the cells themselves go with the
    // table after it, each giving its room back).
    std::unique_ptr<GridCellStore> m_cells;
    // The texts a list's fill wrote, kept without items, by model row.
    std::unique_ptr<GridRowTexts> m_texts;
    int m_listFills = 0;
    GridKind m_kind;
    int m_fixedRows = 1;  // flexible grid
    int m_fixedCols = 1;
    bool m_row0Hidden = false;
    bool m_col0Hidden = false;
    int m_headerRowHeight = -1;  // pixels; -1: the header's own
    int m_headerColWidth = -1;
    // The corner cell, and the settings of the header row and column (the
    // model's rows and columns keep theirs in their header items).
    QTableWidgetItem m_corner;
    QTableWidgetItem m_headerRowSettings;
    QTableWidgetItem m_headerColSettings;

    bool m_redraw = true;
    bool m_changedWhileSuspended = false;
    bool m_mergeDirty = false;
    bool m_mergeScheduled = false;
    bool m_programmaticResize = false;
    bool m_programmaticMove = false;

    int m_selectionMode = flexSelectionFree;
    SpreadOperationMode m_operationMode = SpreadOperationMode::Normal;
    int m_highLight = flexHighlightAlways;
    int m_focusRect = flexFocusLight;
    int m_editable = flexEDNone;
    bool m_protect = true;
    int m_editMaxLength = 0;
    int m_editMaxBytes = 0;
    QString m_editMask;
    QString m_comboList;

    qint32 m_backColor;
    qint32 m_foreColor;
    qint32 m_backColorFixed;
    qint32 m_foreColorFixed;
    qint32 m_backColorSel;
    qint32 m_foreColorSel;
    qint32 m_backColorBkg;
    qint32 m_sheetBorder;
    qint32 m_gridColor;
    qint32 m_gridColorFixed;
    int m_gridLines = flexGridFlat;
    int m_gridLinesFixed = flexGridInset;
    int m_gridLineWidth = 1;
    int m_textStyle = flexTextFlat;
    int m_textStyleFixed = flexTextFlat;

    bool m_extendLastCol = false;
    bool m_autoResize = true;
    int m_scrollBars = flexScrollBarBoth;
    int m_allowUserResizing = flexResizeNone;
    int m_autoSizeMode = flexAutoSizeColWidth;
    int m_mergeCells = flexMergeNever;
    int m_explorerBar = flexExNone;
    int m_lastSortCol = -1;
    int m_lastSortOrder = flexSortNone;
    bool m_customRowHeights = false;
    // The most rows the table has held: it keeps an entry's room for each
    // in its list of row headers until it goes.
    qint64 m_rowsRoom = 0;

    bool m_rightButtonSelects = true;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    int m_topRow = -1;
    int m_leftCol = -1;
    // A header cell made active by Select or SetActiveCell (the table's own
    // current cell is always a model cell).
    int m_headerActiveRow = -1;
    int m_headerActiveCol = -1;
    int m_rowSel = -1;
    int m_colSel = -1;

    // Above zero while the grid handles the worker's mouse or keys: only then
    // do current-cell and selection changes raise EnterCell and SelChange.
    int m_userDepth = 0;
    bool m_reentrantKey = false;
    QPersistentModelIndex m_pressedIndex;
    GridHeader* m_pressedHeader = nullptr;
    int m_pressedSection = -1;
    bool m_headerDragged = false;  // a section was resized or moved since the press
    int m_resizedRow = -2;         // what the worker resized during that press
    int m_resizedCol = -2;
    bool m_clickOpen = false;      // a click opens a drop-down list: the worker's edit
    bool m_focusInside = false;
    std::unique_ptr<EditSession> m_edit;
    QPointer<QLineEdit> m_headerEditor;
    int m_headerEditRow = -1;
    int m_headerEditCol = -1;
    QString m_headerEditBefore;

    GridDelegate* m_delegate = nullptr;
    GridHeader* m_columnHeader = nullptr;
    GridHeader* m_rowHeader = nullptr;
};

}  // namespace ui
