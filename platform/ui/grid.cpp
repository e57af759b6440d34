/*
 * Implements Grid, a QTableWidget that serves both GridKind::Spread and GridKind::Flex. It uses
 * control coordinates in which row 0 and column 0 may be header cells held outside the table
 * model. placeOf with modelRow and modelCol maps each position to a model cell, a header item or
 * the corner item. Cell text lives either in items from GridCellStore or, during a list fill,
 * compactly in GridRowTexts until an item is needed. Setters block the model's signals while
 * redraw is off, and each change ends in markChanged; SetRedraw later lays merge spans and emits
 * ContentsChanged.
 */
#include "platform/ui/grid.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid_p.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <optional>

namespace ui {

namespace {

// Width in pixels that the column header gives a column with no width of its own; SetColWidth also
// restores it for -1.
constexpr int kDefaultColumnPixels = 64;
// A list this large, dropped whole, gives back the room the table kept for it.
constexpr qint64 kReleasedTableBytes = qint64{1} << 20;

// The spreadsheet's widths in characters count characters of the Windows
// system fixed font, 8 pixels wide, whatever the grid's own font; the widths
// the windows give were chosen on Windows for text in the grid's Windows
// font. Here a character is that width grown as much as the grid's font is
// drawn wider than there, so a column holds the text it held there. Only
// these widths change: widths and heights in twips are the screen's.
constexpr double kColumnUnitWindowsPixels = 8;

// Pixels in one spreadsheet character for the given font: 8 times WindowsTextScale. A font
// measured 1.25 times wider than on Windows makes a character 10 pixels.
double columnUnitPixels(const QFont& font)
{
    return kColumnUnitWindowsPixels * WindowsTextScale(font);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and addressing

Grid::Grid(GridKind kind, QWidget* parent)
    : QTableWidget(parent),
      m_cells(std::make_unique<GridCellStore>()),
      m_texts(std::make_unique<GridRowTexts>()),
      m_kind(kind),
      m_backColor(vbWindowBackground),
      m_foreColor(vbWindowText),
      m_backColorFixed(vbButtonFace),
      m_foreColorFixed(vbButtonText),
      m_backColorSel(vbHighlight),
      m_foreColorSel(vbHighlightText),
      m_backColorBkg(vbApplicationWorkspace),
      m_sheetBorder(0xC0C0C0),
      m_gridColor(0xC0C0C0),
      m_gridColorFixed(0x808080)
{
    // A spreadsheet starts with resizable columns, flat fixed grid lines and an always-drawn
    // highlight. A flexible grid keeps the values the members start with.
    if (m_kind == GridKind::Spread) {
        m_allowUserResizing = flexResizeColumns;
        m_gridLinesFixed = flexGridFlat;
        m_highLight = flexHighlightAlways;
    }
    // The headers and the delegate are installed before the apply calls below, which read and
    // configure them.
    m_columnHeader = new GridHeader(Qt::Horizontal, *this);
    m_rowHeader = new GridHeader(Qt::Vertical, *this);
    setHorizontalHeader(m_columnHeader);
    setVerticalHeader(m_rowHeader);
    m_delegate = new GridDelegate(*this);
    setItemDelegate(m_delegate);
    // The items the table makes itself (an edit in a cell without one).
    setItemPrototype(GridCellItem::prototype());

    // Qt's own grid stays off. The grid-line style, width and colours are held in members, and
    // their setters only repaint the viewport.
    setShowGrid(false);
    QTableView::setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab and Shift+Tab go on to the next and previous control, as in every
    // other window: a grid that kept them, wrapping from its last cell to its
    // first, would hold a worker on the keyboard inside it for good. The
    // arrow keys move between cells.
    setTabKeyNavigation(false);
    // Vertically the view scrolls a whole row at a time and horizontally by pixels. SetLeftCol
    // relies on the latter when it sets the scroll bar to a column's pixel position.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse tracking delivers mouse moves over the cells even when no button is pressed.
    viewport()->setMouseTracking(true);

    for (GridHeader* header : {m_columnHeader, m_rowHeader}) {
        // Clicks on the headers are the grid's own (Click with row or column
        // 0, header sorting); the table's selecting of whole rows and columns
        // on a header press is not what either control did.
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(0);
        // The grid filters each header viewport's events itself, and tracks the mouse over the
        // headers as over the cells.
        header->viewport()->installEventFilter(this);
        header->viewport()->setMouseTracking(true);
    }
    m_columnHeader->setDefaultSectionSize(kDefaultColumnPixels);
    // Resizes from either header go to one handler with the orientation they came from; column
    // moves go to onSectionMoved.
    connect(m_columnHeader, &QHeaderView::sectionResized, this,
            [this](int section, int, int) { onSectionResized(Qt::Horizontal, section); });
    connect(m_rowHeader, &QHeaderView::sectionResized, this,
            [this](int section, int, int) { onSectionResized(Qt::Vertical, section); });
    connect(m_columnHeader, &QHeaderView::sectionMoved, this, &Grid::onSectionMoved);
    // Focus changes anywhere in the application reach the grid; the destructor disconnects this
    // before anything else.
    connect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);

    applyDefaultRowHeight();
    applyPalette();
    applySelectionBehaviour();
    applyEditTriggers();
    // Run with the member's own value, so that from the start the headers' resize modes match the
    // kind's default.
    SetAllowUserResizing(m_allowUserResizing);
    applyHeaderVisibility();
}

Grid::~Grid()
{
    // The widget's own teardown moves the focus; nothing of that may reach
    // the window's handlers, which may be gone already.
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Blocking the grid's own signals as well keeps ContentsChanged and the rest from firing
    // during teardown. The room reported below is the cell estimate for all current rows plus a
    // pointer's size for each row of the largest count setModelRowCount has set.
    blockSignals(true);
    // A window with a long list closing: its memory goes back once the
    // table's cells are gone too (the compact texts follow on their own),
    // and so does the room its rows had, also after the list was dropped.
    GridRowTexts::noteDropped(droppedCellBytes(rowCount()) + m_rowsRoom * static_cast<qint64>(sizeof(void*)));
}

qint64 Grid::droppedCellBytes(qint64 rows) const
{
    // What a dropped row's cells took besides compact texts, near enough to
    // tell a long list from a short one: the table's entry for each cell,
    // and an item's worth where the cell had one.
    constexpr qint64 kCellBytes = 16;
    constexpr qint64 kItemBytes = 160;
    const qint64 cells = rows * columnCount();
    const qint64 compact = m_texts ? m_texts->rowsHeld() * columnCount() : 0;
    // For 1,000 rows of 10 columns with no compact texts: 10,000 cells times 16 is 160,000 bytes,
    // plus 10,000 times 160 / 4 = 400,000, 560,000 in all. When the store holds at least as many
    // cells as are counted, the item part is 0 and only the 160,000 remain.
    return cells * kCellBytes + std::max<qint64>(0, cells - compact) * kItemBytes / 4;
}

// A scoped counter. While any ListFill on the grid is alive, m_listFills is above zero and
// SetTextMatrix may keep plain texts in the compact store. Fills may nest, and a null grid makes
// the object do nothing.
Grid::ListFill::ListFill(Grid* grid) : m_grid(grid)
{
    if (m_grid)
        ++m_grid->m_listFills;
}

Grid::ListFill::~ListFill()
{
    if (m_grid)
        --m_grid->m_listFills;
}

qint64 Grid::heldTextBytes() const
{
    return m_texts->bytes();
}

qint64 Grid::heldTextRows() const
{
    return m_texts->rowsHeld();
}

// Returns the cell's item and makes one when there is none. A text held compactly becomes the new
// item's text, so the cell keeps what it showed. The empty check skips the store's look-up in a
// grid that never filled compactly.
QTableWidgetItem* Grid::cellItemFor(int mr, int mc)
{
    QTableWidgetItem* it = item(mr, mc);
    if (it)
        return it;
    const std::optional<QString> text = m_texts->empty() ? std::nullopt : m_texts->take(mr, mc);
    it = text ? GridCellItem::make(*m_cells, *text) : GridCellItem::make(*m_cells);
    setItem(mr, mc, it);
    return it;
}

// Reads a compact text without making an item; false when the store holds nothing for the cell.
bool Grid::heldText(int mr, int mc, QString& text) const
{
    return !m_texts->empty() && m_texts->text(mr, mc, text);
}

// Turns every compact text of a model row into an item, so code that then reads only items, such
// as the header moves, sees the whole row.
void Grid::giveRowItems(int mr)
{
    if (m_texts->empty())
        return;
    for (int mc = 0; mc < columnCount(); ++mc)
        if (m_texts->has(mr, mc))
            cellItemFor(mr, mc);
}

// The same for one model column, across every row.
void Grid::giveColumnItems(int mc)
{
    if (m_texts->empty())
        return;
    for (int mr = 0; mr < rowCount(); ++mr)
        if (m_texts->has(mr, mc))
            cellItemFor(mr, mc);
}

// The type name that each RuntimeError this grid raises carries.
QString Grid::TypeName() const
{
    return m_kind == GridKind::Spread ? QStringLiteral("fpSpread") : QStringLiteral("VSFlexGrid");
}

// 1 when control row 0 is a header row outside the model: always for a spreadsheet, and for a
// flexible grid with at least one fixed row. Rows() counts that row on top of the model's rows.
int Grid::rowOffset() const
{
    return m_kind == GridKind::Spread || m_fixedRows >= 1 ? 1 : 0;
}

int Grid::colOffset() const
{
    return m_kind == GridKind::Spread || m_fixedCols >= 1 ? 1 : 0;
}

// Model row of the first scrollable row. A flexible grid with 3 fixed rows keeps the first in the
// header and the other 2 in the model, so data starts at model row 3 - 1 = 2; with 0 fixed rows it
// is 0 - 0 = 0.
int Grid::firstDataModelRow() const
{
    return m_kind == GridKind::Spread ? 0 : m_fixedRows - rowOffset();
}

int Grid::firstDataModelCol() const
{
    return m_kind == GridKind::Spread ? 0 : m_fixedCols - colOffset();
}

bool Grid::validRow(int row) const
{
    return row >= 0 && row < Rows();
}

bool Grid::validCol(int col) const
{
    return col >= 0 && col < Cols();
}

// Header cells exist only at row 0 or column 0, and only when the grid has that header; both at
// once give the corner.
Grid::Place Grid::placeOf(int row, int col) const
{
    if (!validRow(row) || !validCol(col))
        return Place::Outside;
    const bool headerRow = hasHeaderRow() && row == 0;
    const bool headerCol = hasHeaderCol() && col == 0;
    if (headerRow && headerCol)
        return Place::Corner;
    if (headerRow)
        return Place::ColumnHeader;
    if (headerCol)
        return Place::RowHeader;
    return Place::Cell;
}

// Never returns. The invalid-index error gets its own text and every other number the standard
// one, and each carries the grid's type name.
void Grid::raise(int number) const
{
    const QString text = number == vbErr::InvalidPropertyArrayIndex ? QStringLiteral("Invalid property array index")
                                                    : RuntimeError::standardText(number);
    throw RuntimeError(number, text, TypeName());
}

// A flexible grid raises for a position outside it, while a spreadsheet answers false and the
// caller skips the work. checkRow and checkCol below follow the same rule.
bool Grid::checkCell(int row, int col) const
{
    if (validRow(row) && validCol(col))
        return true;
    if (m_kind == GridKind::Flex)
        raise(vbErr::InvalidPropertyArrayIndex);
    return false;
}

bool Grid::checkRow(int row) const
{
    if (validRow(row))
        return true;
    if (m_kind == GridKind::Flex)
        raise(vbErr::InvalidPropertyArrayIndex);
    return false;
}

bool Grid::checkCol(int col) const
{
    if (validCol(col))
        return true;
    if (m_kind == GridKind::Flex)
        raise(vbErr::InvalidPropertyArrayIndex);
    return false;
}

// A member of the other kind of control raises no-such-property, with the member's name appended
// in parentheses.
void Grid::requireKind(GridKind kind, const char* member) const
{
    if (m_kind != kind)
        throw RuntimeError(vbErr::NoSuchPropertyOrMethod, RuntimeError::standardText(vbErr::NoSuchPropertyOrMethod) + QStringLiteral(" (")
                                             + QString::fromLatin1(member) + QLatin1Char(')'),
                           TypeName());
}

// A look-up that makes nothing: it returns nullptr where no item exists, which includes a cell
// whose text is held only compactly. The corner is the member m_corner, returned without const so
// that every case shares one return type.
QTableWidgetItem* Grid::itemAt(int row, int col) const
{
    switch (placeOf(row, col)) {
    case Place::Cell: return item(modelRow(row), modelCol(col));
    case Place::ColumnHeader: return horizontalHeaderItem(modelCol(col));
    case Place::RowHeader: return verticalHeaderItem(modelRow(row));
    case Place::Corner: return const_cast<QTableWidgetItem*>(&m_corner);
    case Place::Outside: break;
    }
    return nullptr;
}

// The writing counterpart of itemAt. Cell and header items are made on demand, so the result is
// non-null for every position inside the grid.
QTableWidgetItem* Grid::itemFor(int row, int col)
{
    switch (placeOf(row, col)) {
    case Place::Cell: {
        return cellItemFor(modelRow(row), modelCol(col));
    }
    case Place::ColumnHeader: return columnItemFor(modelCol(col));
    case Place::RowHeader: return rowItemFor(modelRow(row));
    case Place::Corner: return &m_corner;
    case Place::Outside: break;
    }
    return nullptr;
}

QTableWidgetItem* Grid::columnItem(int modelColumn) const
{
    return horizontalHeaderItem(modelColumn);
}

// Header items are made bare; column settings are stored as roles on them.
QTableWidgetItem* Grid::columnItemFor(int modelColumn)
{
    QTableWidgetItem* it = horizontalHeaderItem(modelColumn);
    if (!it) {
        it = new QTableWidgetItem;
        setHorizontalHeaderItem(modelColumn, it);
    }
    return it;
}

QTableWidgetItem* Grid::rowItem(int modelRowIndex) const
{
    return verticalHeaderItem(modelRowIndex);
}

QTableWidgetItem* Grid::rowItemFor(int modelRowIndex)
{
    QTableWidgetItem* it = verticalHeaderItem(modelRowIndex);
    if (!it) {
        it = new QTableWidgetItem;
        setVerticalHeaderItem(modelRowIndex, it);
    }
    return it;
}

// Column-wide settings are roles on the horizontal header item. Column 0 of a grid with a header
// column has no model column, so its settings live in m_headerColSettings.
QVariant Grid::columnSetting(int col, int role) const
{
    if (!validCol(col))
        return {};
    if (hasHeaderCol() && col == 0)
        return m_headerColSettings.data(role);
    const QTableWidgetItem* it = columnItem(modelCol(col));
    return it ? it->data(role) : QVariant();
}

void Grid::setColumnSetting(int col, int role, const QVariant& value)
{
    if (hasHeaderCol() && col == 0) {
        m_headerColSettings.setData(role, value);
        return;
    }
    // A blocker on nullptr does nothing, so the model is silenced only while redraw is off.
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    columnItemFor(modelCol(col))->setData(role, value);
}

// On a spreadsheet, -1 at either end of a range widens it to rows 1 to MaxRows or columns 1 to
// MaxCols. Reversed ends are swapped and an empty grid does nothing. Both corners are checked
// before any cell is visited, so a flexible grid raises on an outside corner without touching a
// cell.
template <typename F>
void Grid::forCells(int row1, int col1, int row2, int col2, F f)
{
    // The spreadsheet's -1: every data row of the columns, every data column
    // of the rows.
    if (m_kind == GridKind::Spread) {
        if (row1 == -1 || row2 == -1) {
            row1 = 1;
            row2 = MaxRows();
        }
        if (col1 == -1 || col2 == -1) {
            col1 = 1;
            col2 = MaxCols();
        }
    }
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    if (row1 > row2 || col1 > col2 || Rows() == 0 || Cols() == 0)
        return;
    if (!checkCell(row1, col1) || !checkCell(row2, col2))
        return;
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            f(r, c);
}

template <typename F>
void Grid::forColumns(int col, F f)
{
    // A spreadsheet's column, or every column for -1.
    const int first = col == -1 ? 1 : col;
    // Clamped to 1..MaxCols: with 5 columns, -1 visits 1 to 5 and 9 visits nothing. MaxCols raises
    // on a flexible grid, so this serves spreadsheets only.
    const int last = col == -1 ? MaxCols() : col;
    for (int c = std::max(first, 1); c <= std::min(last, MaxCols()); ++c)
        f(c);
}

// Writes one role over a range of control cells. A spreadsheet range over whole columns that has a
// column role stores the value on each column and clears the cells' own values, so the column's
// shows through. A range of data cells goes the fast way, and anything else, headers included,
// goes cell by cell.
void Grid::setCellRole(int row1, int col1, int row2, int col2, int role, const QVariant& value, int columnRole)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    // A spreadsheet's whole column takes the setting as the column's own, so
    // that rows added later have it too; the cells give up their own.
    if (m_kind == GridKind::Spread && (row1 == -1 || row2 == -1) && columnRole >= 0) {
        int c1 = col1;
        int c2 = col2;
        if (c1 == -1 || c2 == -1) {
            c1 = 1;
            c2 = MaxCols();
        }
        if (c2 < c1)
            std::swap(c1, c2);
        for (int c = std::max(c1, 1); c <= std::min(c2, MaxCols()); ++c) {
            setColumnSetting(c, columnRole, value);
            const int mc = modelCol(c);
            // Only existing items are cleared; compact texts carry no look.
            for (int mr = 0; mr < rowCount(); ++mr)
                if (QTableWidgetItem* it = item(mr, mc))
                    it->setData(role, QVariant());
        }
        markChanged();
        return;
    }
    if (setDataCellsRole(row1, col1, row2, col2, role, value)) {
        markChanged();
        return;
    }
    forCells(row1, col1, row2, col2, [&](int r, int c) {
        // A new row header is dressed before it joins the table (see
        // SetTextMatrix).
        const bool newRowHeader = placeOf(r, c) == Place::RowHeader && !rowItem(modelRow(r));
        QTableWidgetItem* it = newRowHeader ? new QTableWidgetItem : itemFor(r, c);
        // The guard attaches the new row header when the lambda ends, after its roles below are
        // set.
        const auto attach = qScopeGuard([&] {
            if (newRowHeader)
                setVerticalHeaderItem(modelRow(r), it);
        });
        it->setData(role, value);
        if (placeOf(r, c) != Place::Cell) {
            // The headers draw with Qt's own roles.
            if (role == gridrole::BackBgr)
                it->setData(Qt::BackgroundRole, value.isValid() ? QVariant(QBrush(ColorFromBgr(value.toInt()))) : QVariant());
            else if (role == gridrole::ForeBgr)
                it->setData(Qt::ForegroundRole, value.isValid() ? QVariant(QBrush(ColorFromBgr(value.toInt()))) : QVariant());
            else if (role == gridrole::AlignCode)
                it->setData(Qt::TextAlignmentRole,
                            value.isValid() ? QVariant(int(AlignmentFromCode(value.toInt(), it->text()))) : QVariant());
        }
    });
    markChanged();
}

bool Grid::setDataCellsRole(int row1, int col1, int row2, int col2, int role, const QVariant& value)
{
    // A list colours each row as it is filled: its cells take the setting
    // without the look-ups a header position needs, once the range's two
    // corners are known to be data cells (a header is row or column 0 only).
    if (row1 < 0 || col1 < 0 || row2 < 0 || col2 < 0)
        return false;
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    // Checking the two corners is enough. After the swaps the first corner holds the smallest row
    // and column, so if it is no header, no cell of the range is; the second corner's check keeps
    // the range inside the grid.
    if (placeOf(row1, col1) != Place::Cell || placeOf(row2, col2) != Place::Cell)
        return false;
    // A setting that changes only how the cells are painted tells the view
    // nothing cell by cell: the caller has the viewport painted again once.
    // A signal a cell costs the whole of a 2,000-row list's alignment once
    // it is shown (48,000 cells, 14 ms); the other roles may change what
    // the view must lay out or open, and keep their signals.
    const bool paintOnly = role == gridrole::BackBgr || role == gridrole::ForeBgr || role == gridrole::AlignCode ||
                           role == gridrole::TextStyle || role == gridrole::Border;
    const QSignalBlocker quiet(paintOnly ? model() : nullptr);
    for (int r = row1; r <= row2; ++r) {
        const int mr = modelRow(r);
        for (int c = col1; c <= col2; ++c) {
            cellItemFor(mr, modelCol(c))->setData(role, value);
        }
    }
    return true;
}

// Only a flexible grid has fixed cells inside the model: its second and later fixed rows and
// columns. With 3 fixed rows, model rows 0 and 1 are fixed and row 2 is data.
bool Grid::isFixedModelCell(int modelRowIndex, int modelColIndex) const
{
    return m_kind == GridKind::Flex
           && (modelRowIndex < firstDataModelRow() || modelColIndex < firstDataModelCol());
}

// The cell's own type wins, then its column's, else Text. A cell without an item reads straight
// from its column.
GridCellType Grid::effectiveType(int modelRowIndex, int modelColIndex) const
{
    if (const QTableWidgetItem* it = item(modelRowIndex, modelColIndex)) {
        const QVariant type = it->data(gridrole::Type);
        if (type.isValid())
            return static_cast<GridCellType>(type.toInt());
    }
    if (const QTableWidgetItem* column = columnItem(modelColIndex)) {
        const QVariant type = column->data(gridrole::ColType);
        if (type.isValid())
            return static_cast<GridCellType>(type.toInt());
    }
    return GridCellType::Text;
}

// A flexible grid's data cell also shows a box when its column's data type is boolean or the cell
// has a Checked value, even with no type set.
bool Grid::showsCheckBox(int modelRowIndex, int modelColIndex) const
{
    if (effectiveType(modelRowIndex, modelColIndex) == GridCellType::CheckBox)
        return true;
    if (m_kind != GridKind::Flex || isFixedModelCell(modelRowIndex, modelColIndex))
        return false;
    if (const QTableWidgetItem* column = columnItem(modelColIndex))
        if (column->data(gridrole::ColDataType).toInt() == flexDTBoolean)
            return true;
    const QTableWidgetItem* it = item(modelRowIndex, modelColIndex);
    return it && it->data(gridrole::Checked).isValid();
}

// Called after each change. While redraw is off it only records that something changed, for
// SetRedraw to report; spans are rescheduled whenever merging is on.
void Grid::markChanged()
{
    if (!m_redraw)
        m_changedWhileSuspended = true;
    if (m_mergeCells != flexMergeNever)
        scheduleMerges();
}

// ---------------------------------------------------------------------------
// Size

int Grid::MaxRows() const
{
    // A spreadsheet's row 0 is its header, so MaxRows is the model's row count and Rows() is one
    // more.
    requireKind(GridKind::Spread, "MaxRows");
    return rowCount();
}

void Grid::SetMaxRows(int rows)
{
    requireKind(GridKind::Spread, "MaxRows");
    if (rows < 0)
        raise(vbErr::InvalidPropertyValue);
    setModelRowCount(rows);
}

int Grid::MaxCols() const
{
    requireKind(GridKind::Spread, "MaxCols");
    return columnCount();
}

void Grid::SetMaxCols(int cols)
{
    requireKind(GridKind::Spread, "MaxCols");
    if (cols < 0)
        raise(vbErr::InvalidPropertyValue);
    setModelColumnCount(cols);
}

int Grid::Rows() const
{
    return rowCount() + rowOffset();
}

// Shrinking below the fixed rows lowers them first, so a header row goes back into the model
// before the count is cut. Rows 5 with 1 fixed row leaves 5 - 1 = 4 model rows.
void Grid::SetRows(int rows)
{
    requireKind(GridKind::Flex, "Rows");
    if (rows < 0)
        raise(vbErr::InvalidPropertyValue);
    if (rows < m_fixedRows)
        SetFixedRows(rows);
    setModelRowCount(rows - rowOffset());
}

int Grid::Cols() const
{
    return columnCount() + colOffset();
}

void Grid::SetCols(int cols)
{
    requireKind(GridKind::Flex, "Cols");
    if (cols < 0)
        raise(vbErr::InvalidPropertyValue);
    if (cols < m_fixedCols)
        SetFixedCols(cols);
    setModelColumnCount(cols - colOffset());
}

int Grid::FixedRows() const
{
    return m_kind == GridKind::Spread ? 1 : m_fixedRows;
}

// Data moves only when the grid passes between no fixed rows and some, since just the first fixed
// row lives in the column header. From 0 to any number, model row 0 goes into the header, and back
// to 0 it returns; from 2 to 3 only the count changes. An open edit is finished first.
void Grid::SetFixedRows(int rows)
{
    requireKind(GridKind::Flex, "FixedRows");
    if (rows < 0 || rows > Rows())
        raise(vbErr::InvalidPropertyValue);
    FinishEditing(true);
    const bool hadHeader = m_fixedRows >= 1;
    const bool header = rows >= 1;
    if (hadHeader && !header)
        moveHeaderRowIntoModel(true);
    else if (!hadHeader && header)
        moveHeaderRowIntoModel(false);
    m_fixedRows = rows;
    applyHeaderVisibility();
    viewport()->update();
    markChanged();
}

int Grid::FixedCols() const
{
    return m_kind == GridKind::Spread ? 1 : m_fixedCols;
}

void Grid::SetFixedCols(int cols)
{
    requireKind(GridKind::Flex, "FixedCols");
    if (cols < 0 || cols > Cols())
        raise(vbErr::InvalidPropertyValue);
    FinishEditing(true);
    const bool hadHeader = m_fixedCols >= 1;
    const bool header = cols >= 1;
    if (hadHeader && !header)
        moveHeaderColIntoModel(true);
    else if (!hadHeader && header)
        moveHeaderColIntoModel(false);
    m_fixedCols = cols;
    applyHeaderVisibility();
    viewport()->update();
    markChanged();
}

int Grid::FirstDataRow() const
{
    return m_kind == GridKind::Spread ? 1 : m_fixedRows;
}

int Grid::FirstDataCol() const
{
    return m_kind == GridKind::Spread ? 1 : m_fixedCols;
}

// The compact store is resized with the table so that both agree on the rows. m_rowsRoom keeps the
// largest count ever set, and the destructor reports that room.
void Grid::setModelRowCount(int rows)
{
    if (rows == rowCount())
        return;
    FinishEditing(true);
    // Estimated before either store shrinks, since droppedCellBytes reads how many rows the
    // compact store still holds.
    const qint64 dropped = rows < rowCount() ? droppedCellBytes(rowCount() - rows) : 0;
    m_texts->setRowCount(rows);
    setRowCount(rows);
    m_rowsRoom = std::max<qint64>(m_rowsRoom, rows);
    // Only a list cleared to no rows whose estimate reached 1 MiB (1,048,576 bytes) pays for the
    // empty sort and the header restore.
    if (rows == 0 && dropped >= kReleasedTableBytes && columnCount() > 0) {
        // The table keeps the room of its cell list when its rows go (8
        // bytes a cell: 27 MB after a month of the log); sorting no rows
        // gives it a list of its own size, that is none.
        model()->sort(0);
        // The row header keeps its sections' room too (8 bytes a row, 40 MB
        // after a year of the log); its own state read back is the same
        // header with a list of no sections.
        m_rowHeader->restoreState(m_rowHeader->saveState());
    }
    // Growing reports 0. Shrinking reports the estimate whether or not the room was given back.
    GridRowTexts::noteDropped(dropped);
    markChanged();
}

// The compact store follows the column count too; nothing is reported for dropped columns.
void Grid::setModelColumnCount(int cols)
{
    if (cols == columnCount())
        return;
    FinishEditing(true);
    m_texts->setColumnCount(cols);
    setColumnCount(cols);
    markChanged();
}

// The first fixed row of a flexible grid lives in the column header; a grid
// that loses its fixed rows gets that row back as model row 0, and one that
// gains them gives model row 0 to the header.
void Grid::moveHeaderRowIntoModel(bool toModel)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    const int cols = columnCount();
    // Going to the model, a new model row 0 takes each column header item's cell roles, which the
    // header then drops. Qt's background, foreground and alignment roles, which only headers draw
    // with, are cleared and not copied.
    if (toModel) {
        m_texts->insertRows(0, 1);
        insertRow(0);
        for (int mc = 0; mc < cols; ++mc) {
            QTableWidgetItem* header = horizontalHeaderItem(mc);
            if (!header)
                continue;
            auto* cell = GridCellItem::make(*m_cells);
            for (int role : kCellLookRoles) {
                if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::TextAlignmentRole)
                    continue;
                cell->setData(role, header->data(role));
                header->setData(role, QVariant());
            }
            header->setData(Qt::BackgroundRole, QVariant());
            header->setData(Qt::ForegroundRole, QVariant());
            header->setData(Qt::TextAlignmentRole, QVariant());
            setItem(0, mc, cell);
        }
        // The corner's look becomes the new row's header item's. Row settings kept for the header
        // row go onto that item too.
        if (hasHeaderCol()) {
            QTableWidgetItem* rowHeader = rowItemFor(0);
            for (int role : kCellLookRoles) {
                rowHeader->setData(role, m_corner.data(role));
                m_corner.setData(role, QVariant());
            }
        }
        for (int role : kRowRoles) {
            if (m_headerRowSettings.data(role).isValid())
                rowItemFor(0)->setData(role, m_headerRowSettings.data(role));
            m_headerRowSettings.setData(role, QVariant());
        }
        // The hidden state, and any custom height saved when the row went into the header, come
        // back, and the saved values are reset.
        setRowHidden(0, m_row0Hidden);
        if (m_headerRowHeight >= 0)
            setRowHeight(0, m_headerRowHeight);
        m_row0Hidden = false;
        m_headerRowHeight = -1;
        return;
    }
    // Going to the header, model row 0's items give the column headers their roles. BackBgr,
    // ForeBgr and AlignCode are also turned into Qt's roles, which is what headers draw with, and
    // then the row leaves both the store and the table.
    if (rowCount() == 0)
        return;
    // Compact texts become items first, so that every cell of the row is read.
    giveRowItems(0);
    for (int mc = 0; mc < cols; ++mc) {
        QTableWidgetItem* cell = item(0, mc);
        if (!cell)
            continue;
        QTableWidgetItem* header = columnItemFor(mc);
        for (int role : kCellLookRoles)
            if (cell->data(role).isValid())
                header->setData(role, cell->data(role));
        const QVariant back = cell->data(gridrole::BackBgr);
        const QVariant fore = cell->data(gridrole::ForeBgr);
        const QVariant align = cell->data(gridrole::AlignCode);
        if (back.isValid())
            header->setData(Qt::BackgroundRole, QBrush(ColorFromBgr(back.toInt())));
        if (fore.isValid())
            header->setData(Qt::ForegroundRole, QBrush(ColorFromBgr(fore.toInt())));
        if (align.isValid())
            header->setData(Qt::TextAlignmentRole, int(AlignmentFromCode(align.toInt(), cell->text())));
    }
    if (QTableWidgetItem* rowHeader = rowItem(0)) {
        if (hasHeaderCol())
            for (int role : kCellLookRoles)
                m_corner.setData(role, rowHeader->data(role));
        for (int role : kRowRoles)
            m_headerRowSettings.setData(role, rowHeader->data(role));
    }
    m_row0Hidden = isRowHidden(0);
    // Only a custom height is kept; -1 lets RowHeight fall back to the header's size hint.
    m_headerRowHeight = m_customRowHeights ? rowHeight(0) : -1;
    m_texts->removeRows(0, 1);
    removeRow(0);
}

// The same moves for the first fixed column, between model column 0 and the row header items. The
// alignment code is not turned into Qt's role here, and the column's width is always kept.
void Grid::moveHeaderColIntoModel(bool toModel)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    const int rows = rowCount();
    if (toModel) {
        m_texts->insertColumns(0, 1);
        insertColumn(0);
        for (int mr = 0; mr < rows; ++mr) {
            QTableWidgetItem* header = verticalHeaderItem(mr);
            if (!header)
                continue;
            auto* cell = GridCellItem::make(*m_cells);
            for (int role : kCellLookRoles) {
                if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::TextAlignmentRole)
                    continue;
                cell->setData(role, header->data(role));
                header->setData(role, QVariant());
            }
            header->setData(Qt::BackgroundRole, QVariant());
            header->setData(Qt::ForegroundRole, QVariant());
            header->setData(Qt::TextAlignmentRole, QVariant());
            setItem(mr, 0, cell);
        }
        QTableWidgetItem* column = columnItemFor(0);
        if (hasHeaderRow())
            for (int role : kCellLookRoles) {
                column->setData(role, m_corner.data(role));
                m_corner.setData(role, QVariant());
            }
        for (int role : kColumnRoles) {
            column->setData(role, m_headerColSettings.data(role));
            m_headerColSettings.setData(role, QVariant());
        }
        setColumnHidden(0, m_col0Hidden);
        if (m_headerColWidth >= 0)
            setColumnWidth(0, m_headerColWidth);
        m_col0Hidden = false;
        m_headerColWidth = -1;
        return;
    }
    if (columnCount() == 0)
        return;
    giveColumnItems(0);
    for (int mr = 0; mr < rows; ++mr) {
        QTableWidgetItem* cell = item(mr, 0);
        if (!cell)
            continue;
        QTableWidgetItem* header = rowItemFor(mr);
        for (int role : kCellLookRoles)
            if (cell->data(role).isValid())
                header->setData(role, cell->data(role));
        const QVariant back = cell->data(gridrole::BackBgr);
        const QVariant fore = cell->data(gridrole::ForeBgr);
        if (back.isValid())
            header->setData(Qt::BackgroundRole, QBrush(ColorFromBgr(back.toInt())));
        if (fore.isValid())
            header->setData(Qt::ForegroundRole, QBrush(ColorFromBgr(fore.toInt())));
    }
    if (QTableWidgetItem* column = columnItem(0)) {
        if (hasHeaderRow())
            for (int role : kCellLookRoles)
                m_corner.setData(role, column->data(role));
        for (int role : kColumnRoles)
            m_headerColSettings.setData(role, column->data(role));
    }
    m_col0Hidden = isColumnHidden(0);
    // Kept whether or not it was ever set, so ColWidth of header column 0 reports it.
    m_headerColWidth = columnWidth(0);
    m_texts->removeColumns(0, 1);
    removeColumn(0);
}

// A spreadsheet keeps its row count: n rows are inserted at the position and as many removed from
// the end, in the store and the table alike. At model row 7 of 10 with count 3, n = min(3, 10 - 7)
// = 3; the table grows to 13 and drops rows 10 to 12, which are the old rows 7 to 9.
void Grid::InsertRows(int row, int count)
{
    requireKind(GridKind::Spread, "InsertRows");
    if (row < 1 || row > MaxRows() || count < 1)
        return;
    FinishEditing(true);
    const int mr = modelRow(row);
    const int n = std::min(count, rowCount() - mr);
    m_texts->removeRows(rowCount() - n, n);
    m_texts->insertRows(mr, n);
    model()->insertRows(mr, n);
    model()->removeRows(rowCount() - n, n);
    markChanged();
}

// The mirror of InsertRows: n rows go at the position and n empty rows are appended, so MaxRows
// stays the same.
void Grid::DeleteRows(int row, int count)
{
    requireKind(GridKind::Spread, "DeleteRows");
    if (row < 1 || row > MaxRows() || count < 1)
        return;
    FinishEditing(true);
    const int mr = modelRow(row);
    const int n = std::min(count, rowCount() - mr);
    m_texts->removeRows(mr, n);
    model()->removeRows(mr, n);
    model()->insertRows(rowCount(), n);
    markChanged();
}

// The column counterpart of InsertRows, keeping MaxCols.
void Grid::InsertCols(int col, int count)
{
    requireKind(GridKind::Spread, "InsertCols");
    if (col < 1 || col > MaxCols() || count < 1)
        return;
    FinishEditing(true);
    const int mc = modelCol(col);
    const int n = std::min(count, columnCount() - mc);
    m_texts->removeColumns(columnCount() - n, n);
    m_texts->insertColumns(mc, n);
    model()->insertColumns(mc, n);
    model()->removeColumns(columnCount() - n, n);
    markChanged();
}

// The column counterpart of DeleteRows.
void Grid::DeleteCols(int col, int count)
{
    requireKind(GridKind::Spread, "DeleteCols");
    if (col < 1 || col > MaxCols() || count < 1)
        return;
    FinishEditing(true);
    const int mc = modelCol(col);
    const int n = std::min(count, columnCount() - mc);
    m_texts->removeColumns(mc, n);
    m_texts->insertColumns(columnCount() - n, n);
    model()->removeColumns(mc, n);
    model()->insertColumns(columnCount(), n);
    markChanged();
}

// Row -1 or Rows() appends. Any other row must lie inside the grid and not be a header row 0. The
// model row is inserted in both stores before the tab-separated fields fill columns from 0, the
// first landing in the row header when there is a header column; fields beyond Cols() are dropped.
void Grid::AddItem(const QString& tabText, int row)
{
    requireKind(GridKind::Flex, "AddItem");
    if (row == -1 || row == Rows())
        row = Rows();
    else if (!validRow(row) || row < rowOffset())
        raise(vbErr::InvalidPropertyArrayIndex);
    FinishEditing(true);
    const int mr = modelRow(row);
    m_texts->insertRows(mr, 1);
    model()->insertRows(mr, 1);
    const QStringList fields = tabText.split(QLatin1Char('\t'));
    for (int c = 0; c < fields.size() && c < Cols(); ++c)
        SetTextMatrix(row, c, fields.at(c));
    markChanged();
}

// The same range rule as AddItem, without the append case.
void Grid::RemoveItem(int row)
{
    requireKind(GridKind::Flex, "RemoveItem");
    if (!validRow(row) || row < rowOffset())
        raise(vbErr::InvalidPropertyArrayIndex);
    FinishEditing(true);
    m_texts->removeRows(modelRow(row), 1);
    model()->removeRows(modelRow(row), 1);
    markChanged();
}

// The row ends at the given position, and header row 0 can be neither end.
void Grid::SetRowPosition(int row, int position)
{
    requireKind(GridKind::Flex, "RowPosition");
    if (!validRow(row) || !validRow(position) || row < rowOffset() || position < rowOffset())
        raise(vbErr::InvalidPropertyArrayIndex);
    if (row == position)
        return;
    FinishEditing(true);
    moveModelRow(modelRow(row), modelRow(position));
    markChanged();
}

void Grid::SetColPosition(int col, int position)
{
    requireKind(GridKind::Flex, "ColPosition");
    if (!validCol(col) || !validCol(position) || col < colOffset() || position < colOffset())
        raise(vbErr::InvalidPropertyArrayIndex);
    if (col == position)
        return;
    FinishEditing(true);
    moveModelColumn(modelCol(col), modelCol(position));
    markChanged();
}

// Items and the header item are taken out before the row is removed so that they survive, then put
// into the fresh row at the target. Moving 2 to 5 removes row 2 and inserts at 5, so rows 3 to 5
// shift up one. The remove and insert themselves signal normally, so the view follows, and the
// hidden flag travels along, as does the height when heights are custom.
void Grid::moveModelRow(int from, int to)
{
    const int cols = columnCount();
    std::vector<QTableWidgetItem*> items(static_cast<size_t>(cols));
    QTableWidgetItem* header = nullptr;
    const bool hidden = isRowHidden(from);
    const int height = rowHeight(from);
    {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        for (int c = 0; c < cols; ++c)
            items[static_cast<size_t>(c)] = takeItem(from, c);
        header = takeVerticalHeaderItem(from);
    }
    m_texts->moveRow(from, to);
    removeRow(from);
    insertRow(to);
    {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        for (int c = 0; c < cols; ++c)
            if (items[static_cast<size_t>(c)])
                setItem(to, c, items[static_cast<size_t>(c)]);
        if (header)
            setVerticalHeaderItem(to, header);
    }
    setRowHidden(to, hidden);
    if (m_customRowHeights && !hidden)
        setRowHeight(to, height);
}

// Like moveModelRow. A hidden column's width comes from the size saved when it was hidden, since
// the header holds none.
void Grid::moveModelColumn(int from, int to)
{
    const int rows = rowCount();
    std::vector<QTableWidgetItem*> items(static_cast<size_t>(rows));
    QTableWidgetItem* header = nullptr;
    const bool hidden = isColumnHidden(from);
    const int width = hidden ? columnSetting(controlCol(from), gridrole::SavedSize).toInt() : columnWidth(from);
    {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        for (int r = 0; r < rows; ++r)
            items[static_cast<size_t>(r)] = takeItem(r, from);
        header = takeHorizontalHeaderItem(from);
    }
    // Held true during the remove, insert and resize, and put back as found after.
    const bool wasProgrammatic = m_programmaticResize;
    m_programmaticResize = true;
    m_texts->moveColumn(from, to);
    removeColumn(from);
    insertColumn(to);
    {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        for (int r = 0; r < rows; ++r)
            if (items[static_cast<size_t>(r)])
                setItem(r, to, items[static_cast<size_t>(r)]);
        if (header)
            setHorizontalHeaderItem(to, header);
    }
    setColumnWidth(to, width);
    setColumnHidden(to, hidden);
    m_programmaticResize = wasProgrammatic;
}

// Picks the range by where: the selection, the scrollable area from the first data row and column,
// or the whole grid.
void Grid::Clear(int where, int what)
{
    if (where == flexClearSelection) {
        const GridRange range = Selection();
        // A selection with no active cell (-1) clears nothing.
        if (range.row1 >= 0 && range.col1 >= 0)
            ClearRange(range.row1, range.col1, range.row2, range.col2, what);
        return;
    }
    if (Rows() == 0 || Cols() == 0)
        return;
    // Everywhere with everything goes wholesale. clearContents drops every cell item and the
    // compact store is emptied, then the header cells are cleared cell by cell, since
    // clearContents keeps header items.
    if (where == flexClearEverywhere && what == flexClearEverything) {
        // The fast way for a whole grid: the items go, the headers keep their
        // settings.
        FinishEditing(false);
        {
            const QSignalBlocker quiet(m_redraw ? nullptr : model());
            clearContents();
            m_texts->clear();
        }
        if (hasHeaderRow())
            ClearRange(0, 0, 0, Cols() - 1, what);
        if (hasHeaderCol())
            ClearRange(0, 0, Rows() - 1, 0, what);
        viewport()->update();
        markChanged();
        return;
    }
    if (where == flexClearScrollable) {
        if (FirstDataRow() < Rows() && FirstDataCol() < Cols())
            ClearRange(FirstDataRow(), FirstDataCol(), Rows() - 1, Cols() - 1, what);
        return;
    }
    ClearRange(0, 0, Rows() - 1, Cols() - 1, what);
}

// what picks the roles. Everything deletes a data cell's item outright. Data clears the display
// text, the check and the combo index, and formatting clears every other look role.
void Grid::ClearRange(int row1, int col1, int row2, int col2, int what)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    forCells(row1, col1, row2, col2, [&](int r, int c) {
        QTableWidgetItem* it = itemAt(r, c);
        if (!it) {
            // A compact text is the cell's data and nothing of its look.
            if (placeOf(r, c) == Place::Cell && what != flexClearFormatting)
                m_texts->erase(modelRow(r), modelCol(c));
            return;
        }
        if (placeOf(r, c) == Place::Cell && what == flexClearEverything) {
            delete takeItem(modelRow(r), modelCol(c));
            return;
        }
        for (int role : kCellLookRoles) {
            const bool isData = role == Qt::DisplayRole || role == gridrole::Checked || role == gridrole::ComboIndex;
            if (what == flexClearEverything || (what == flexClearData) == isData)
                if (it->data(role).isValid())
                    it->setData(role, QVariant());
        }
    });
    viewport()->update();
    markChanged();
}

// ---------------------------------------------------------------------------
// Cells

QString Grid::TextMatrix(int row, int col) const
{
    // A spreadsheet check box reads as 1 or 0. A button with no text of its own shows its column's
    // first combo entry as its caption. Any other cell gives its item's text, or the compact text
    // when it has no item.
    if (!checkCell(row, col))
        return {};
    if (placeOf(row, col) == Place::Cell) {
        const int mr = modelRow(row);
        const int mc = modelCol(col);
        const QTableWidgetItem* it = item(mr, mc);
        const GridCellType type = effectiveType(mr, mc);
        if (m_kind == GridKind::Spread && type == GridCellType::CheckBox)
            return it && it->data(gridrole::Checked).toBool() ? QStringLiteral("1") : QStringLiteral("0");
        QString held;
        const bool hasHeld = !it && heldText(mr, mc, held);
        if (type == GridCellType::Button && !(it ? it->data(Qt::DisplayRole).isValid() : hasHeld)) {
            const QTableWidgetItem* column = columnItem(mc);
            return column ? column->data(gridrole::ColComboItems).toStringList().value(0) : QString();
        }
        return it ? it->data(Qt::DisplayRole).toString() : held;
    }
    const QTableWidgetItem* it = itemAt(row, col);
    return it ? it->data(Qt::DisplayRole).toString() : QString();
}

void Grid::SetTextMatrix(int row, int col, const QString& text)
{
    // One look at the position: a list's fill sets every cell this way.
    const Place place = placeOf(row, col);
    // checkCell raises for a flexible grid here; a spreadsheet returns without writing.
    if (place == Place::Outside) {
        checkCell(row, col);
        return;
    }
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    if (place == Place::Cell) {
        const int mr = modelRow(row);
        const int mc = modelCol(col);
        QTableWidgetItem* it = item(mr, mc);
        if (!it) {
            // The fill's path: a plain cell gets its text, compactly in a
            // list's fill, else with an item made to hold it.
            if (effectiveType(mr, mc) == GridCellType::Text) {
                // In a list fill the text goes to the compact store when the store accepts it.
                // Otherwise the cell gets an item, and any older compact text is erased, so that
                // only the item holds the cell's text.
                if (m_listFills > 0 && m_texts->set(mr, mc, text)) {
                    markChanged();
                    return;
                }
                m_texts->erase(mr, mc);
                setItem(mr, mc, GridCellItem::make(*m_cells, text));
                markChanged();
                return;
            }
            it = cellItemFor(mr, mc);
        }
        const GridCellType type = effectiveType(mr, mc);
        // A spreadsheet check box takes a number: 1 or -2 checks it, and 0 or a text that does not
        // parse clears it. A combo box's own editable flag wins over its column's.
        if (m_kind == GridKind::Spread && type == GridCellType::CheckBox) {
            const std::optional<double> number = rt::ParseNumber(text);
            it->setData(gridrole::Checked, number && *number != 0);
        } else if (type == GridCellType::ComboBox
                   && !(it->data(gridrole::ComboEditable).isValid()
                            ? it->data(gridrole::ComboEditable).toBool()
                            : columnSetting(col, gridrole::ColComboEditable).toBool())) {
            // A choice-only list takes a text by choosing its entry.
            const QStringList items = ComboItems(row, col);
            // A text not among the entries gives index -1 and an empty display. An editable combo,
            // in the next branch, keeps the text as typed with whatever index it matched.
            const int index = static_cast<int>(items.indexOf(text));
            it->setData(gridrole::ComboIndex, index);
            it->setData(Qt::DisplayRole, index >= 0 ? text : QString());
        } else if (type == GridCellType::ComboBox) {
            it->setData(gridrole::ComboIndex, static_cast<int>(ComboItems(row, col).indexOf(text)));
            it->setData(Qt::DisplayRole, text);
        } else {
            it->setData(Qt::DisplayRole, text);
        }
        markChanged();
        return;
    }
    if (place == Place::RowHeader && !rowItem(modelRow(row))) {
        // A new row header takes its text before it joins the table: the
        // table finds a changed header item by searching all its row
        // headers, which a long list numbering its rows paid for each row.
        setVerticalHeaderItem(modelRow(row), new QTableWidgetItem(text));
        markChanged();
        return;
    }
    itemFor(row, col)->setData(Qt::DisplayRole, text);
    markChanged();
}

// -1 from ActiveRow or ActiveCol means no active cell and gives an empty string.
QString Grid::Text() const
{
    const int row = ActiveRow();
    const int col = ActiveCol();
    return row >= 0 && col >= 0 ? TextMatrix(row, col) : QString();
}

void Grid::SetText(const QString& text)
{
    const int row = ActiveRow();
    const int col = ActiveCol();
    if (row >= 0 && col >= 0)
        SetTextMatrix(row, col, text);
}

// Check-box cells give 1 or 0. A text that parses as a number comes back as that number, and any
// other as the text.
QVariant Grid::Value(int row, int col) const
{
    if (!checkCell(row, col))
        return {};
    if (placeOf(row, col) == Place::Cell && showsCheckBox(modelRow(row), modelCol(col)))
        return CellChecked(row, col) ? 1 : 0;
    const QString text = TextMatrix(row, col);
    if (const std::optional<double> number = rt::ParseNumber(text))
        return *number;
    return text;
}

// A variant of any of the six numeric types is turned into a double and written through
// NumberText; any other variant as its string form.
void Grid::SetValue(int row, int col, const QVariant& value)
{
    if (!checkCell(row, col))
        return;
    if (placeOf(row, col) == Place::Cell && showsCheckBox(modelRow(row), modelCol(col))) {
        SetCellChecked(row, col, value.toBool());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        SetTextMatrix(row, col, rt::NumberText(value.toDouble()));
        break;
    default: SetTextMatrix(row, col, value.toString()); break;
    }
}

// A value attached to a cell in its own role, made on demand when written.
QVariant Grid::CellData(int row, int col) const
{
    if (!checkCell(row, col))
        return {};
    const QTableWidgetItem* it = itemAt(row, col);
    return it ? it->data(gridrole::CellData) : QVariant();
}

void Grid::SetCellData(int row, int col, const QVariant& value)
{
    if (!checkCell(row, col))
        return;
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    itemFor(row, col)->setData(gridrole::CellData, value);
}

// The header row has no model row, so its data lives in m_headerRowSettings; other rows keep it on
// their row header item.
QVariant Grid::RowData(int row) const
{
    if (!checkRow(row))
        return {};
    if (hasHeaderRow() && row == 0)
        return m_headerRowSettings.data(gridrole::RowData);
    const QTableWidgetItem* it = rowItem(modelRow(row));
    return it ? it->data(gridrole::RowData) : QVariant();
}

void Grid::SetRowData(int row, const QVariant& value)
{
    if (!checkRow(row))
        return;
    if (hasHeaderRow() && row == 0) {
        m_headerRowSettings.setData(gridrole::RowData, value);
        return;
    }
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    rowItemFor(modelRow(row))->setData(gridrole::RowData, value);
}

QVariant Grid::ColData(int col) const
{
    if (!checkCol(col))
        return {};
    return columnSetting(col, gridrole::ColData);
}

void Grid::SetColData(int col, const QVariant& value)
{
    if (!checkCol(col))
        return;
    setColumnSetting(col, gridrole::ColData, value);
}

// ---------------------------------------------------------------------------
// Cell types

GridCellType Grid::CellType(int row, int col) const
{
    // Header positions and outside cells report Text. A cell drawn with a check box reports
    // CheckBox even with no type set.
    if (!checkCell(row, col) || placeOf(row, col) != Place::Cell)
        return GridCellType::Text;
    const int mr = modelRow(row);
    const int mc = modelCol(col);
    return showsCheckBox(mr, mc) ? GridCellType::CheckBox : effectiveType(mr, mc);
}

// Works on one cell, or on a spreadsheet's whole column when row is -1; there the column type is
// cleared, and the cells' own types with it. A single cell also loses its combo entries and index.
void Grid::SetCellTypeText(int row, int col)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    if (m_kind == GridKind::Spread && row == -1) {
        setCellRole(row, col, row, col, gridrole::Type, QVariant(), gridrole::ColType);
        return;
    }
    forCells(row, col, row, col, [&](int r, int c) {
        if (placeOf(r, c) != Place::Cell)
            return;
        // A button's caption is no text of the cell: it goes with the button.
        const bool wasButton = effectiveType(modelRow(r), modelCol(c)) == GridCellType::Button;
        QTableWidgetItem* it = itemFor(r, c);
        it->setData(gridrole::Type, static_cast<int>(GridCellType::Text));
        it->setData(gridrole::ComboItems, QVariant());
        it->setData(gridrole::ComboIndex, QVariant());
        if (wasButton)
            it->setData(Qt::DisplayRole, QVariant());
    });
    viewport()->update();
    markChanged();
}

void Grid::SetCellTypeButton(int row, int col, const QString& caption)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    if (m_kind == GridKind::Spread && row == -1) {
        setCellRole(row, col, row, col, gridrole::Type, static_cast<int>(GridCellType::Button), gridrole::ColType);
        // A whole column of buttons keeps the caption as the column's first combo entry, which
        // TextMatrix shows for a cell with no text.
        forColumns(col, [&](int c) { setColumnSetting(c, gridrole::ColComboItems, QStringList{caption}); });
        viewport()->update();
        return;
    }
    forCells(row, col, row, col, [&](int r, int c) {
        if (placeOf(r, c) != Place::Cell)
            return;
        QTableWidgetItem* it = itemFor(r, c);
        it->setData(gridrole::Type, static_cast<int>(GridCellType::Button));
        it->setData(Qt::DisplayRole, caption);
    });
    viewport()->update();
    markChanged();
}

void Grid::SetCellTypeCheckBox(int row, int col)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    if (m_kind == GridKind::Spread && row == -1) {
        setCellRole(row, col, row, col, gridrole::Type, static_cast<int>(GridCellType::CheckBox), gridrole::ColType);
        return;
    }
    forCells(row, col, row, col, [&](int r, int c) {
        if (placeOf(r, c) != Place::Cell)
            return;
        QTableWidgetItem* it = itemFor(r, c);
        it->setData(gridrole::Type, static_cast<int>(GridCellType::CheckBox));
        if (!it->data(gridrole::Checked).isValid())
            it->setData(gridrole::Checked, false);
    });
    viewport()->update();
    markChanged();
}

namespace {

// Entries are separated by tabs, and one trailing tab is dropped rather than adding an empty
// entry. "A\tB\t" gives A and B, an empty string gives none, and "A\t\tB" keeps its empty middle
// entry.
QStringList splitEntries(const QString& entries)
{
    if (entries.isEmpty())
        return {};
    QStringList items = entries.split(QLatin1Char('\t'));
    if (entries.endsWith(QLatin1Char('\t')))
        items.removeLast();
    return items;
}

}  // namespace

void Grid::SetCellTypeComboBox(int row, int col, const QString& entries, bool editable)
{
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    const QStringList items = splitEntries(entries);
    if (m_kind == GridKind::Spread && row == -1) {
        setCellRole(row, col, row, col, gridrole::Type, static_cast<int>(GridCellType::ComboBox), gridrole::ColType);
        forColumns(col, [&](int c) {
            setColumnSetting(c, gridrole::ColComboItems, items);
            setColumnSetting(c, gridrole::ColComboEditable, editable);
        });
        viewport()->update();
        return;
    }
    // Each cell made a combo box starts with no choice: index -1 and an empty text.
    forCells(row, col, row, col, [&](int r, int c) {
        if (placeOf(r, c) != Place::Cell)
            return;
        QTableWidgetItem* it = itemFor(r, c);
        it->setData(gridrole::Type, static_cast<int>(GridCellType::ComboBox));
        it->setData(gridrole::ComboItems, items);
        it->setData(gridrole::ComboEditable, editable);
        it->setData(gridrole::ComboIndex, -1);
        it->setData(Qt::DisplayRole, QString());
    });
    viewport()->update();
    markChanged();
}

bool Grid::CellChecked(int row, int col) const
{
    if (!checkCell(row, col))
        return false;
    const QTableWidgetItem* it = itemAt(row, col);
    return it && it->data(gridrole::Checked).toBool();
}

void Grid::SetCellChecked(int row, int col, bool checked)
{
    if (!checkCell(row, col))
        return;
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    itemFor(row, col)->setData(gridrole::Checked, checked);
    markChanged();
}

int Grid::ComboIndex(int row, int col) const
{
    if (!checkCell(row, col))
        return -1;
    const QTableWidgetItem* it = itemAt(row, col);
    return it && it->data(gridrole::ComboIndex).isValid() ? it->data(gridrole::ComboIndex).toInt() : -1;
}

// -1 clears the choice, and 0 up to the entry count minus one shows that entry's text; a cell with
// 3 entries takes -1 to 2, and anything else raises.
void Grid::SetComboIndex(int row, int col, int index)
{
    if (!checkCell(row, col))
        return;
    const QStringList items = ComboItems(row, col);
    if (index < -1 || index >= items.size())
        raise(vbErr::InvalidPropertyValue);
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    QTableWidgetItem* it = itemFor(row, col);
    it->setData(gridrole::ComboIndex, index);
    it->setData(Qt::DisplayRole, index >= 0 ? items.at(index) : QString());
    markChanged();
}

// The cell's own entries come first. Failing those, a combo cell takes its column's entries, and
// any other cell has none.
QStringList Grid::ComboItems(int row, int col) const
{
    if (!checkCell(row, col))
        return {};
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::ComboItems).isValid())
        return it->data(gridrole::ComboItems).toStringList();
    if (placeOf(row, col) == Place::Cell && effectiveType(modelRow(row), modelCol(col)) == GridCellType::ComboBox)
        return columnSetting(col, gridrole::ColComboItems).toStringList();
    return {};
}

// The cell's own flag wins over its column's; with neither set the cell is unlocked.
bool Grid::Locked(int row, int col) const
{
    if (!checkCell(row, col))
        return false;
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::Locked).isValid())
        return it->data(gridrole::Locked).toBool();
    return columnSetting(col, gridrole::ColLocked).toBool();
}

void Grid::SetLocked(int row, int col, bool locked)
{
    setCellRole(row, col, row, col, gridrole::Locked, locked, gridrole::ColLocked);
}

void Grid::SetProtect(bool protect)
{
    m_protect = protect;
}

void Grid::SetComboList(const QString& list)
{
    m_comboList = list;
}

QString Grid::ColComboList(int col) const
{
    if (!checkCol(col))
        return {};
    return columnSetting(col, gridrole::ColComboList).toString();
}

void Grid::SetColComboList(int col, const QString& list)
{
    if (!checkCol(col))
        return;
    setColumnSetting(col, gridrole::ColComboList, list);
    viewport()->update();
}

int Grid::ColDataType(int col) const
{
    if (!checkCol(col))
        return flexDTEmpty;
    return columnSetting(col, gridrole::ColDataType).toInt();
}

void Grid::SetColDataType(int col, int dataType)
{
    if (!checkCol(col))
        return;
    setColumnSetting(col, gridrole::ColDataType, dataType);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Active cell and selection

int Grid::ActiveRow() const
{
    // A header cell made active is held in m_headerActiveRow and m_headerActiveCol, since the
    // table's current index can only be a model cell. -1 there hands over to the current index.
    if (m_headerActiveRow >= 0)
        return m_headerActiveRow;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return controlRow(current.row());
    // Before the worker has chosen a cell the first data cell is active, as
    // both controls start.
    return FirstDataRow() < Rows() && FirstDataCol() < Cols() ? FirstDataRow() : -1;
}

int Grid::ActiveCol() const
{
    if (m_headerActiveRow >= 0)
        return m_headerActiveCol;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return controlCol(current.column());
    return FirstDataRow() < Rows() && FirstDataCol() < Cols() ? FirstDataCol() : -1;
}

// Records the cell as the selection's other corner too, then either marks a header cell or moves
// the table's current index. Single-block modes select the new cell, or its row or column under
// row or column behaviour. Multi and extended modes move only the current index and leave the
// selection as it was.
void Grid::SetActiveCell(int row, int col)
{
    if (!checkCell(row, col))
        return;
    FinishEditing(true);
    m_rowSel = row;
    m_colSel = col;
    if (placeOf(row, col) != Place::Cell) {
        setHeaderActive(row, col);
        return;
    }
    m_headerActiveRow = -1;
    m_headerActiveCol = -1;
    const QModelIndex index = model()->index(modelRow(row), modelCol(col));
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect;
    if (selectionMode() == QAbstractItemView::MultiSelection
        || selectionMode() == QAbstractItemView::ExtendedSelection)
        command = QItemSelectionModel::NoUpdate;
    else if (selectionBehavior() == QAbstractItemView::SelectRows)
        command |= QItemSelectionModel::Rows;
    else if (selectionBehavior() == QAbstractItemView::SelectColumns)
        command |= QItemSelectionModel::Columns;
    selectionModel()->setCurrentIndex(index, command);
}

void Grid::setHeaderActive(int row, int col)
{
    // A row's own header cell made active (a list's "row 1 current, the
    // whole row selected" from its number): the table's current cell goes
    // to that row, in the column it was in, so that the worker's arrow keys
    // go on from the row, and the table brings it into view as it does a
    // data cell made active. The selection stays the caller's.
    const int mr = modelRow(row);
    if (placeOf(row, col) == Place::RowHeader && mr >= 0 && columnCount() > 0) {
        // The current column is kept; with none, the leftmost visible column, or 0 when columnAt
        // finds none at the left edge.
        int mc = currentIndex().isValid() ? currentIndex().column() : columnAt(0);
        if (mc < 0)
            mc = 0;
        selectionModel()->setCurrentIndex(model()->index(mr, mc), QItemSelectionModel::NoUpdate);
    }
    // After the move, which takes the mark off.
    m_headerActiveRow = row;
    m_headerActiveCol = col;
}

int Grid::Row() const
{
    return ActiveRow();
}

// Keeps the active column. With none, it takes the first data column, or the last column when
// there are fewer: 1 fixed of 1 column gives min(1, 0) = 0.
void Grid::SetRow(int row)
{
    requireKind(GridKind::Flex, "Row");
    int col = ActiveCol();
    if (col < 0)
        col = std::min(FirstDataCol(), Cols() - 1);
    SetActiveCell(row, col);
}

int Grid::Col() const
{
    return ActiveCol();
}

void Grid::SetCol(int col)
{
    requireKind(GridKind::Flex, "Col");
    int row = ActiveRow();
    if (row < 0)
        row = std::min(FirstDataRow(), Rows() - 1);
    SetActiveCell(row, col);
}

// With a header active, the stored other corner is returned. Otherwise the selection range holding
// the current cell gives the corner across from it: current at the top of rows 3 to 7 gives 7, and
// at any other row gives the top.
int Grid::RowSel() const
{
    if (m_headerActiveRow >= 0)
        return m_rowSel;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return ActiveRow();
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.contains(current))
            return controlRow(current.row() == range.top() ? range.bottom() : range.top());
    return controlRow(current.row());
}

int Grid::ColSel() const
{
    if (m_headerActiveRow >= 0)
        return m_colSel;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return ActiveCol();
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.contains(current))
            return controlCol(current.column() == range.left() ? range.right() : range.left());
    return controlCol(current.column());
}

// Normalised so that row1 ≤ row2 and col1 ≤ col2, whichever corner is active. With no active cell
// all four are -1.
GridRange Grid::Selection() const
{
    const int row = ActiveRow();
    const int col = ActiveCol();
    const int rowSel = RowSel();
    const int colSel = ColSel();
    return {std::min(row, rowSel), std::min(col, colSel), std::max(row, rowSel), std::max(col, colSel)};
}

// A row2 or col2 below 0 means a single cell. The selected block is cut at the headers: from row 0
// of a grid with a header row it starts at row 1, and a block lying wholly in the header clears
// the selection.
void Grid::Select(int row, int col, int row2, int col2)
{
    if (row2 < 0)
        row2 = row;
    if (col2 < 0)
        col2 = col;
    if (!checkCell(row, col) || !checkCell(row2, col2))
        return;
    FinishEditing(true);
    if (placeOf(row, col) == Place::Cell) {
        m_headerActiveRow = -1;
        m_headerActiveCol = -1;
        selectionModel()->setCurrentIndex(model()->index(modelRow(row), modelCol(col)),
                                          QItemSelectionModel::NoUpdate);
    } else {
        setHeaderActive(row, col);
    }
    m_rowSel = row2;
    m_colSel = col2;
    const int top = std::max(std::min(row, row2), rowOffset());
    const int bottom = std::max(row, row2);
    const int left = std::max(std::min(col, col2), colOffset());
    const int right = std::max(col, col2);
    if (top <= bottom && left <= right) {
        const QItemSelection block(model()->index(modelRow(top), modelCol(left)),
                                   model()->index(modelRow(bottom), modelCol(right)));
        selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
    }
}

void Grid::SetSelectionMode(int mode)
{
    requireKind(GridKind::Flex, "SelectionMode");
    if (mode < flexSelectionFree || mode > flexSelectionListBox)
        raise(vbErr::InvalidPropertyValue);
    m_selectionMode = mode;
    applySelectionBehaviour();
}

void Grid::SetOperationMode(SpreadOperationMode mode)
{
    requireKind(GridKind::Spread, "OperationMode");
    m_operationMode = mode;
    applySelectionBehaviour();
    applyEditTriggers();
}

// Maps each mode onto Qt's selection behaviour and mode. A flexible grid's free mode falls to
// single cells in one contiguous block.
void Grid::applySelectionBehaviour()
{
    if (m_kind == GridKind::Flex) {
        switch (m_selectionMode) {
        case flexSelectionByRow:
            setSelectionBehavior(SelectRows);
            setSelectionMode(ContiguousSelection);
            break;
        case flexSelectionByColumn:
            setSelectionBehavior(SelectColumns);
            setSelectionMode(ContiguousSelection);
            break;
        case flexSelectionListBox:
            setSelectionBehavior(SelectRows);
            setSelectionMode(ExtendedSelection);
            break;
        default:
            setSelectionBehavior(SelectItems);
            setSelectionMode(ContiguousSelection);
            break;
        }
        return;
    }
    switch (m_operationMode) {
    case SpreadOperationMode::Normal:
        setSelectionBehavior(SelectItems);
        setSelectionMode(ContiguousSelection);
        break;
    case SpreadOperationMode::ReadOnly:
        setSelectionBehavior(SelectItems);
        setSelectionMode(SingleSelection);
        break;
    case SpreadOperationMode::RowMode:
    case SpreadOperationMode::SingleSelect:
        setSelectionBehavior(SelectRows);
        setSelectionMode(SingleSelection);
        break;
    case SpreadOperationMode::MultiSelect:
        setSelectionBehavior(SelectRows);
        setSelectionMode(MultiSelection);
        break;
    case SpreadOperationMode::ExtendedSelect:
        setSelectionBehavior(SelectRows);
        setSelectionMode(ExtendedSelection);
        break;
    }
}

// The header row, and any row of a grid with no columns, report unselected.
bool Grid::RowSelected(int row) const
{
    if (!checkRow(row) || row < rowOffset() || columnCount() == 0)
        return false;
    return selectionModel()->isRowSelected(modelRow(row), QModelIndex());
}

void Grid::SetRowSelected(int row, bool selected)
{
    if (!checkRow(row) || row < rowOffset() || columnCount() == 0)
        return;
    const int mr = modelRow(row);
    // The whole model row is selected or deselected; its header cell is not part of it.
    const QItemSelection line(model()->index(mr, 0), model()->index(mr, columnCount() - 1));
    selectionModel()->select(line, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// Counts the rows in which every column is selected.
int Grid::SelectedRowCount() const
{
    if (columnCount() == 0)
        return 0;
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void Grid::SetHighLight(int highLight)
{
    m_highLight = highLight;
    viewport()->update();
}

void Grid::SetFocusRect(int focusRect)
{
    m_focusRect = focusRect;
    viewport()->update();
}

// The row under the viewport's top edge, or -1 when no row is there, as in an empty grid.
int Grid::TopRow() const
{
    const int mr = rowAt(0);
    return mr < 0 ? -1 : controlRow(mr);
}

void Grid::SetTopRow(int row)
{
    if (!checkRow(row) || row < rowOffset() || columnCount() == 0)
        return;
    const int column = std::max(0, columnAt(0));
    // The row is scrolled to the top, in the leftmost visible column or else column 0.
    scrollTo(model()->index(modelRow(row), column), PositionAtTop);
}

int Grid::LeftCol() const
{
    const int mc = columnAt(0);
    return mc < 0 ? -1 : controlCol(mc);
}

void Grid::SetLeftCol(int col)
{
    if (!checkCol(col) || col < colOffset())
        return;
    // Columns scroll by pixels, and a grid without data rows has no cell to
    // scroll to: the column's left edge itself becomes the view's.
    horizontalScrollBar()->setValue(m_columnHeader->sectionPosition(modelCol(col)));
}

// ---------------------------------------------------------------------------
// Editing settings

void Grid::SetEditable(int editable)
{
    // Out-of-range values raise, and the triggers follow the new value at once.
    requireKind(GridKind::Flex, "Editable");
    if (editable < flexEDNone || editable > flexEDKbdMouse)
        raise(vbErr::InvalidPropertyValue);
    m_editable = editable;
    applyEditTriggers();
}

// A flexible grid edits from the keyboard from flexEDKbd up, and by mouse as well from
// flexEDKbdMouse, relying on the order of those values. A spreadsheet edits by typing and
// double-click in normal and row mode only; other operation modes edit on no trigger.
void Grid::applyEditTriggers()
{
    EditTriggers triggers = NoEditTriggers;
    if (m_kind == GridKind::Flex) {
        if (m_editable >= flexEDKbd)
            triggers |= AnyKeyPressed | EditKeyPressed;
        if (m_editable >= flexEDKbdMouse)
            triggers |= DoubleClicked | SelectedClicked;
    } else if (m_operationMode == SpreadOperationMode::Normal || m_operationMode == SpreadOperationMode::RowMode) {
        triggers = AnyKeyPressed | EditKeyPressed | DoubleClicked;
    }
    setEditTriggers(triggers);
}

void Grid::SetEditMaxLength(int characters)
{
    if (characters < 0)
        raise(vbErr::InvalidPropertyValue);
    m_editMaxLength = characters;
}

void Grid::SetEditMaxBytes(int bytes)
{
    if (bytes < 0)
        raise(vbErr::InvalidPropertyValue);
    m_editMaxBytes = bytes;
}

void Grid::SetEditMask(const QString& mask)
{
    m_editMask = mask;
}

// ---------------------------------------------------------------------------
// Look

void Grid::applyPalette()
{
    // The viewport's base and window colours are BackColorBkg, and both headers take the fixed
    // colours. Colours of data cells are not set here; their setters only repaint the viewport.
    QPalette background = viewport()->palette();
    background.setColor(QPalette::Base, ColorFromBgr(m_backColorBkg));
    background.setColor(QPalette::Window, ColorFromBgr(m_backColorBkg));
    viewport()->setPalette(background);
    viewport()->setAutoFillBackground(true);
    for (GridHeader* header : {m_columnHeader, m_rowHeader}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, ColorFromBgr(m_backColorFixed));
        palette.setColor(QPalette::Window, ColorFromBgr(m_backColorFixed));
        palette.setColor(QPalette::ButtonText, ColorFromBgr(m_foreColorFixed));
        palette.setColor(QPalette::WindowText, ColorFromBgr(m_foreColorFixed));
        header->setPalette(palette);
        header->viewport()->update();
    }
    viewport()->update();
}

void Grid::SetBackColor(qint32 bgr)
{
    m_backColor = bgr;
    viewport()->update();
}

void Grid::SetForeColor(qint32 bgr)
{
    m_foreColor = bgr;
    viewport()->update();
}

void Grid::SetBackColorFixed(qint32 bgr)
{
    m_backColorFixed = bgr;
    applyPalette();
}

void Grid::SetForeColorFixed(qint32 bgr)
{
    m_foreColorFixed = bgr;
    applyPalette();
}

void Grid::SetBackColorSel(qint32 bgr)
{
    m_backColorSel = bgr;
    viewport()->update();
}

void Grid::SetForeColorSel(qint32 bgr)
{
    m_foreColorSel = bgr;
    viewport()->update();
}

void Grid::SetBackColorBkg(qint32 bgr)
{
    m_backColorBkg = bgr;
    applyPalette();
}

void Grid::SetSheetBorder(qint32 bgr)
{
    m_sheetBorder = bgr;
    viewport()->update();
}

void Grid::SetGridColor(qint32 bgr)
{
    m_gridColor = bgr;
    viewport()->update();
}

void Grid::SetGridColorFixed(qint32 bgr)
{
    m_gridColorFixed = bgr;
    viewport()->update();
}

void Grid::SetGridLines(int style)
{
    m_gridLines = style;
    viewport()->update();
}

void Grid::SetGridLinesFixed(int style)
{
    m_gridLinesFixed = style;
    viewport()->update();
}

// Negative widths raise; AutoSize also adds this width to each column it sizes.
void Grid::SetGridLineWidth(int pixels)
{
    if (pixels < 0)
        raise(vbErr::InvalidPropertyValue);
    m_gridLineWidth = pixels;
    viewport()->update();
}

void Grid::SetTextStyle(int style)
{
    m_textStyle = style;
    viewport()->update();
}

void Grid::SetTextStyleFixed(int style)
{
    m_textStyleFixed = style;
    viewport()->update();
}

void Grid::SetFontName(const QString& name)
{
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}

// Zero or negative sizes raise.
void Grid::SetFontSize(double points)
{
    if (points <= 0)
        raise(vbErr::InvalidPropertyValue);
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void Grid::SetFontBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

// Rows default to the font's line height plus 4 pixels: a 15-pixel line gives 19-pixel rows.
void Grid::applyDefaultRowHeight()
{
    const QFontMetrics metrics(font());
    m_rowHeader->setDefaultSectionSize(metrics.height() + 4);
}

// The cell's own colour comes first, then the fixed colour for a header position, then its
// column's colour, then the fixed or normal colour by whether the model cell is fixed. Outside the
// grid it is the normal back colour.
qint32 Grid::CellBackColor(int row, int col) const
{
    if (!checkCell(row, col))
        return m_backColor;
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::BackBgr).isValid())
        return it->data(gridrole::BackBgr).toInt();
    if (placeOf(row, col) != Place::Cell)
        return m_backColorFixed;
    const QVariant column = columnSetting(col, gridrole::ColBack);
    if (column.isValid())
        return column.toInt();
    return isFixedModelCell(modelRow(row), modelCol(col)) ? m_backColorFixed : m_backColor;
}

void Grid::SetCellBackColor(int row, int col, qint32 bgr)
{
    setCellRole(row, col, row, col, gridrole::BackBgr, bgr, gridrole::ColBack);
    viewport()->update();
}

void Grid::SetCellBackColor(int row1, int col1, int row2, int col2, qint32 bgr)
{
    setCellRole(row1, col1, row2, col2, gridrole::BackBgr, bgr, gridrole::ColBack);
    viewport()->update();
}

qint32 Grid::CellForeColor(int row, int col) const
{
    if (!checkCell(row, col))
        return m_foreColor;
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::ForeBgr).isValid())
        return it->data(gridrole::ForeBgr).toInt();
    if (placeOf(row, col) != Place::Cell)
        return m_foreColorFixed;
    const QVariant column = columnSetting(col, gridrole::ColFore);
    if (column.isValid())
        return column.toInt();
    return isFixedModelCell(modelRow(row), modelCol(col)) ? m_foreColorFixed : m_foreColor;
}

void Grid::SetCellForeColor(int row, int col, qint32 bgr)
{
    setCellRole(row, col, row, col, gridrole::ForeBgr, bgr, gridrole::ColFore);
    viewport()->update();
}

void Grid::SetCellForeColor(int row1, int col1, int row2, int col2, qint32 bgr)
{
    setCellRole(row1, col1, row2, col2, gridrole::ForeBgr, bgr, gridrole::ColFore);
    viewport()->update();
}

// A row's colour is read from its first data column; a grid with no data column gives the normal
// colour.
qint32 Grid::RowBackColor(int row) const
{
    if (!checkRow(row) || FirstDataCol() >= Cols())
        return m_backColor;
    return CellBackColor(row, FirstDataCol());
}

void Grid::SetRowBackColor(int row, qint32 bgr)
{
    if (!checkRow(row) || FirstDataCol() >= Cols())
        return;
    // Colours the row from the first data column to the last and leaves fixed columns as they are.
    SetCellBackColor(row, FirstDataCol(), row, Cols() - 1, bgr);
}

qint32 Grid::RowForeColor(int row) const
{
    if (!checkRow(row) || FirstDataCol() >= Cols())
        return m_foreColor;
    return CellForeColor(row, FirstDataCol());
}

void Grid::SetRowForeColor(int row, qint32 bgr)
{
    if (!checkRow(row) || FirstDataCol() >= Cols())
        return;
    SetCellForeColor(row, FirstDataCol(), row, Cols() - 1, bgr);
}

QFont Grid::CellFont(int row, int col) const
{
    if (!checkCell(row, col))
        return font();
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(Qt::FontRole).isValid())
        return it->data(Qt::FontRole).value<QFont>();
    return font();
}

void Grid::SetCellFont(int row1, int col1, int row2, int col2, const QFont& cellFont)
{
    setCellRole(row1, col1, row2, col2, Qt::FontRole, cellFont);
    viewport()->update();
}

// Unset header cells read centre-centre on a spreadsheet and left-centre on a flexible grid. Unset
// data cells take the code the delegate gives for them.
int Grid::CellAlignment(int row, int col) const
{
    if (!checkCell(row, col))
        return flexAlignGeneral;
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::AlignCode).isValid())
        return it->data(gridrole::AlignCode).toInt();
    if (placeOf(row, col) != Place::Cell)
        return m_kind == GridKind::Spread ? flexAlignCenterCenter : flexAlignLeftCenter;
    return m_delegate->alignCode(modelRow(row), modelCol(col), isFixedModelCell(modelRow(row), modelCol(col)));
}

void Grid::SetCellAlignment(int row, int col, int alignment)
{
    SetCellAlignment(row, col, row, col, alignment);
}

void Grid::SetCellAlignment(int row1, int col1, int row2, int col2, int alignment)
{
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        raise(vbErr::InvalidPropertyValue);
    setCellRole(row1, col1, row2, col2, gridrole::AlignCode, alignment, gridrole::ColAlign);
    viewport()->update();
}

int Grid::CellTextStyle(int row, int col) const
{
    if (!checkCell(row, col))
        return m_textStyle;
    const QTableWidgetItem* it = itemAt(row, col);
    if (it && it->data(gridrole::TextStyle).isValid())
        return it->data(gridrole::TextStyle).toInt();
    return placeOf(row, col) == Place::Cell && !isFixedModelCell(modelRow(row), modelCol(col)) ? m_textStyle
                                                                                                : m_textStyleFixed;
}

void Grid::SetCellTextStyle(int row1, int col1, int row2, int col2, int style)
{
    setCellRole(row1, col1, row2, col2, gridrole::TextStyle, style);
    viewport()->update();
}

QIcon Grid::CellPicture(int row, int col) const
{
    if (!checkCell(row, col))
        return {};
    const QTableWidgetItem* it = itemAt(row, col);
    return it ? it->data(Qt::DecorationRole).value<QIcon>() : QIcon();
}

void Grid::SetCellPicture(int row, int col, const QIcon& picture)
{
    setCellRole(row, col, row, col, Qt::DecorationRole, picture.isNull() ? QVariant() : QVariant(picture));
    viewport()->update();
}

// A border is stored as a list of colour, left, top, right and bottom; all four at 0 removes it.
void Grid::SetCellBorder(int row1, int col1, int row2, int col2, qint32 bgr, int left, int top, int right,
                         int bottom)
{
    const QVariant border = left || top || right || bottom ? QVariant(QVariantList{bgr, left, top, right, bottom})
                                                           : QVariant();
    setCellRole(row1, col1, row2, col2, gridrole::Border, border);
    viewport()->update();
}

// Unset columns read left-centre on a spreadsheet and general on a flexible grid.
int Grid::ColAlignment(int col) const
{
    if (!checkCol(col))
        return flexAlignGeneral;
    const QVariant align = columnSetting(col, gridrole::ColAlign);
    if (align.isValid())
        return align.toInt();
    return m_kind == GridKind::Spread ? flexAlignLeftCenter : flexAlignGeneral;
}

void Grid::SetColAlignment(int col, int alignment)
{
    if (!checkCol(col))
        return;
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        raise(vbErr::InvalidPropertyValue);
    setColumnSetting(col, gridrole::ColAlign, alignment);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Sizes, hiding, layout

int Grid::Width() const
{
    // Twips from the widget's pixel size, by the screen's conversion.
    return ScreenPixelsToTwips(width());
}

int Grid::Height() const
{
    return ScreenPixelsToTwips(height());
}

bool Grid::AutoResize() const
{
    requireKind(GridKind::Flex, "AutoResize");
    return m_autoResize;
}

void Grid::SetAutoResize(bool autoResize)
{
    requireKind(GridKind::Flex, "AutoResize");
    m_autoResize = autoResize;
}

// Header column 0 reports its saved width or the row header's size hint. A hidden column reports
// the width saved when it was hidden, else the default section size.
int Grid::ColWidth(int col) const
{
    if (!checkCol(col))
        return 0;
    if (hasHeaderCol() && col == 0)
        return ScreenPixelsToTwips(m_headerColWidth >= 0 ? m_headerColWidth : m_rowHeader->sizeHint().width());
    const int mc = modelCol(col);
    if (isColumnHidden(mc)) {
        const QVariant saved = columnSetting(col, gridrole::SavedSize);
        return ScreenPixelsToTwips(saved.isValid() ? saved.toInt() : m_columnHeader->defaultSectionSize());
    }
    return ScreenPixelsToTwips(columnWidth(mc));
}

// -1 restores 64 pixels, and any other value is converted from twips. A hidden column stores the
// width as its saved size and resizes its section too. m_programmaticResize is restored to what it
// was, so nested calls keep the outer value.
void Grid::SetColWidth(int col, int twips)
{
    if (!checkCol(col))
        return;
    if (twips < -1)
        raise(vbErr::InvalidPropertyValue);
    const int pixels = twips == -1 ? kDefaultColumnPixels : TwipsToScreenPixels(twips);
    if (hasHeaderCol() && col == 0) {
        m_headerColWidth = pixels;
        m_rowHeader->updateGeometry();
        updateGeometries();
        return;
    }
    const int mc = modelCol(col);
    const bool wasProgrammatic = m_programmaticResize;
    m_programmaticResize = true;
    if (isColumnHidden(mc)) {
        setColumnSetting(col, gridrole::SavedSize, pixels);
        m_columnHeader->resizeSection(mc, pixels);
    } else {
        setColumnWidth(mc, pixels);
    }
    m_programmaticResize = wasProgrammatic;
}

int Grid::RowHeight(int row) const
{
    if (!checkRow(row))
        return 0;
    if (hasHeaderRow() && row == 0)
        return ScreenPixelsToTwips(m_headerRowHeight >= 0 ? m_headerRowHeight : m_columnHeader->sizeHint().height());
    const int mr = modelRow(row);
    if (isRowHidden(mr)) {
        const QTableWidgetItem* it = rowItem(mr);
        return ScreenPixelsToTwips(it && it->data(gridrole::SavedSize).isValid() ? it->data(gridrole::SavedSize).toInt()
                                                                      : m_rowHeader->defaultSectionSize());
    }
    return ScreenPixelsToTwips(rowHeight(mr));
}

void Grid::SetRowHeight(int row, int twips)
{
    if (!checkRow(row))
        return;
    if (twips < -1)
        raise(vbErr::InvalidPropertyValue);
    // -1 gives the default row height. Any explicit height sets m_customRowHeights, after which
    // moves, sorts and header moves carry the heights with the rows.
    const int pixels = twips == -1 ? m_rowHeader->defaultSectionSize() : TwipsToScreenPixels(twips);
    if (hasHeaderRow() && row == 0) {
        m_headerRowHeight = pixels;
        m_columnHeader->updateGeometry();
        updateGeometries();
        return;
    }
    const int mr = modelRow(row);
    m_customRowHeights = true;
    const bool wasProgrammatic = m_programmaticResize;
    m_programmaticResize = true;
    if (isRowHidden(mr)) {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        rowItemFor(mr)->setData(gridrole::SavedSize, pixels);
        m_rowHeader->resizeSection(mr, pixels);
    } else {
        setRowHeight(mr, pixels);
    }
    m_programmaticResize = wasProgrammatic;
}

// Twips to pixels, then to characters: if a pixel is 15 twips and a character 10 pixels, 1,500
// twips are 100 pixels, 10 characters.
double Grid::TwipsToColWidth(int twips) const
{
    const double unit = columnUnitPixels(font());
    return unit > 0 ? (twips / static_cast<double>(kTwipsPerScreenPixel)) / unit : 0;
}

// Rounded to whole pixels before going to twips: 4.3 characters of 10 pixels are 43 pixels.
int Grid::ColWidthToTwips(double characters) const
{
    return ScreenPixelsToTwips(static_cast<int>(std::lround(characters * columnUnitPixels(font()))));
}

double Grid::ColWidthChars(int col) const
{
    return TwipsToColWidth(ColWidth(col));
}

void Grid::SetColWidthChars(int col, double characters)
{
    if (characters < 0)
        raise(vbErr::InvalidPropertyValue);
    SetColWidth(col, ColWidthToTwips(characters));
}

// The widest line of any row's text in the column, in each cell's own font, counted in characters
// of the grid's font; the header row counts too.
double Grid::MaxTextColWidth(int col) const
{
    if (!checkCol(col))
        return 0;
    double widest = 0;
    for (int row = 0; row < Rows(); ++row) {
        const QString text = TextMatrix(row, col);
        if (text.isEmpty())
            continue;
        const QFontMetricsF metrics(CellFont(row, col));
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const double unit = columnUnitPixels(font());
    return unit > 0 ? widest / unit : 0;
}

bool Grid::ColHidden(int col) const
{
    if (!checkCol(col))
        return false;
    if (hasHeaderCol() && col == 0)
        return m_col0Hidden;
    const int mc = modelCol(col);
    // A spreadsheet column drawn 0 wide is a hidden one.
    return isColumnHidden(mc) || (m_kind == GridKind::Spread && columnWidth(mc) == 0);
}

// Header column 0 is hidden by hiding the row header. For any other column the width is saved
// before hiding, for ColWidth and moveModelColumn to read.
void Grid::SetColHidden(int col, bool hidden)
{
    if (!checkCol(col))
        return;
    if (hasHeaderCol() && col == 0) {
        m_col0Hidden = hidden;
        applyHeaderVisibility();
        return;
    }
    const int mc = modelCol(col);
    if (hidden == isColumnHidden(mc))
        return;
    if (hidden)
        setColumnSetting(col, gridrole::SavedSize, columnWidth(mc));
    setColumnHidden(mc, hidden);
    if (m_mergeCells != flexMergeNever)
        scheduleMerges();
}

bool Grid::RowHidden(int row) const
{
    if (!checkRow(row))
        return false;
    if (hasHeaderRow() && row == 0)
        return m_row0Hidden;
    return isRowHidden(modelRow(row));
}

// A row's height is saved before hiding only when heights are custom; otherwise RowHeight reports
// the default for it.
void Grid::SetRowHidden(int row, bool hidden)
{
    if (!checkRow(row))
        return;
    if (hasHeaderRow() && row == 0) {
        m_row0Hidden = hidden;
        applyHeaderVisibility();
        return;
    }
    const int mr = modelRow(row);
    if (hidden == isRowHidden(mr))
        return;
    if (hidden && m_customRowHeights) {
        const QSignalBlocker quiet(m_redraw ? nullptr : model());
        rowItemFor(mr)->setData(gridrole::SavedSize, rowHeight(mr));
    }
    setRowHidden(mr, hidden);
}

// The column's left edge in twips within the scrolled view, plus the row header's width when that
// is visible; header column 0 is at 0.
int Grid::ColPos(int col) const
{
    if (!checkCol(col))
        return 0;
    if (hasHeaderCol() && col == 0)
        return 0;
    const int header = m_rowHeader->isVisibleTo(this) ? m_rowHeader->width() : 0;
    return ScreenPixelsToTwips(header + columnViewportPosition(modelCol(col)));
}

int Grid::RowPos(int row) const
{
    if (!checkRow(row))
        return 0;
    if (hasHeaderRow() && row == 0)
        return 0;
    const int header = m_columnHeader->isVisibleTo(this) ? m_columnHeader->height() : 0;
    return ScreenPixelsToTwips(header + rowViewportPosition(modelRow(row)));
}

void Grid::SetExtendLastCol(bool extend)
{
    m_extendLastCol = extend;
    m_columnHeader->setStretchLastSection(extend);
}

// The horizontal and vertical flags each turn their bar on as needed; a missing flag keeps that
// bar off.
void Grid::SetScrollBars(int bars)
{
    if (bars < flexScrollBarNone || bars > flexScrollBarBoth)
        raise(vbErr::InvalidPropertyValue);
    m_scrollBars = bars;
    setHorizontalScrollBarPolicy(bars & flexScrollBarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(bars & flexScrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Each flag makes its header's sections resizable by the worker; without it their size is fixed.
void Grid::SetAllowUserResizing(int resizing)
{
    if (resizing < flexResizeNone || resizing > flexResizeBoth)
        raise(vbErr::InvalidPropertyValue);
    m_allowUserResizing = resizing;
    m_columnHeader->setSectionResizeMode(resizing & flexResizeColumns ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    m_rowHeader->setSectionResizeMode(resizing & flexResizeRows ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void Grid::SetWordWrap(bool wrap)
{
    QTableView::setWordWrap(wrap);
    viewport()->update();
}

void Grid::SetAutoSizeMode(int mode)
{
    if (mode != flexAutoSizeColWidth && mode != flexAutoSizeRowHeight)
        raise(vbErr::InvalidPropertyValue);
    m_autoSizeMode = mode;
}

// A col2 below 0 means col1 alone. In column mode each column becomes its widest line plus the
// padding on both sides and one grid line: 57.3 pixels of text with padding 2 and line width 1
// gives 58 + 4 + 1 = 63 pixels.
void Grid::AutoSize(int col1, int col2)
{
    if (col2 < 0)
        col2 = col1;
    if (col2 < col1)
        std::swap(col1, col2);
    if (!checkCol(col1) || !checkCol(col2))
        return;
    const QFontMetricsF gridMetrics(font());
    if (m_autoSizeMode == flexAutoSizeColWidth) {
        for (int col = col1; col <= col2; ++col) {
            double widest = 0;
            for (int row = 0; row < Rows(); ++row) {
                const QString text = displayText(row, col);
                if (text.isEmpty())
                    continue;
                const QTableWidgetItem* it = itemAt(row, col);
                const bool ownFont = it && it->data(Qt::FontRole).isValid();
                const QFontMetricsF metrics = ownFont ? QFontMetricsF(it->data(Qt::FontRole).value<QFont>())
                                                      : gridMetrics;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
            }
            SetColWidth(col, ScreenPixelsToTwips(static_cast<int>(std::ceil(widest)) + 2 * kTextPadding + m_gridLineWidth));
        }
        return;
    }
    // Row heights: each row as high as its tallest text in those columns,
    // wrapped at the column's width when word wrap is on.
    for (int row = 0; row < Rows(); ++row) {
        // Every row is at least one line of the grid's font high, plus 4 pixels. A text with a
        // line break, or wider than the column less its padding while word wrap is on, is measured
        // wrapped at that width.
        double tallest = gridMetrics.height();
        for (int col = col1; col <= col2; ++col) {
            const QString text = displayText(row, col);
            if (text.isEmpty())
                continue;
            const QTableWidgetItem* it = itemAt(row, col);
            const bool ownFont = it && it->data(Qt::FontRole).isValid();
            const QFontMetricsF metrics = ownFont ? QFontMetricsF(it->data(Qt::FontRole).value<QFont>())
                                                  : gridMetrics;
            const double width = std::max(1, TwipsToScreenPixels(ColWidth(col)) - 2 * kTextPadding);
            const bool oneLine = !text.contains(QLatin1Char('\n'))
                                 && (!wordWrap() || metrics.horizontalAdvance(text) <= width);
            const double height = oneLine ? metrics.height()
                                          : metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                                                 Qt::TextWordWrap | Qt::AlignLeft, text)
                                                .height();
            tallest = std::max(tallest, height);
        }
        SetRowHeight(row, ScreenPixelsToTwips(static_cast<int>(std::ceil(tallest)) + 4));
    }
}

// A header widget shows only when its header line exists and is not hidden, so hiding row 0 or
// column 0 hides the whole header.
void Grid::applyHeaderVisibility()
{
    m_columnHeader->setVisible(hasHeaderRow() && !m_row0Hidden);
    m_rowHeader->setVisible(hasHeaderCol() && !m_col0Hidden);
    updateGeometries();
}

// ---------------------------------------------------------------------------
// Merging

void Grid::SetMergeCells(int mode)
{
    // Out-of-range modes raise; the spans are recomputed on the next turn of the event loop.
    if (mode < flexMergeNever || mode > flexMergeRestrictAll)
        raise(vbErr::InvalidPropertyValue);
    m_mergeCells = mode;
    scheduleMerges();
}

bool Grid::MergeCol(int col) const
{
    if (!checkCol(col))
        return false;
    return columnSetting(col, gridrole::ColMerge).toBool();
}

void Grid::SetMergeCol(int col, bool merge)
{
    if (!checkCol(col))
        return;
    setColumnSetting(col, gridrole::ColMerge, merge);
    scheduleMerges();
}

bool Grid::MergeRow(int row) const
{
    if (!checkRow(row))
        return false;
    if (hasHeaderRow() && row == 0)
        return m_headerRowSettings.data(gridrole::RowMerge).toBool();
    const QTableWidgetItem* it = rowItem(modelRow(row));
    return it && it->data(gridrole::RowMerge).toBool();
}

void Grid::SetMergeRow(int row, bool merge)
{
    if (!checkRow(row))
        return;
    if (hasHeaderRow() && row == 0) {
        m_headerRowSettings.setData(gridrole::RowMerge, merge);
        return;
    }
    const QSignalBlocker quiet(m_redraw ? nullptr : model());
    rowItemFor(modelRow(row))->setData(gridrole::RowMerge, merge);
    scheduleMerges();
}

void Grid::scheduleMerges()
{
    m_mergeDirty = true;
    // With redraw off nothing is scheduled; SetRedraw lays the pending spans itself when redraw
    // comes back on.
    if (!m_redraw || m_mergeScheduled)
        return;
    // Spans are laid once per turn of the event loop, however many cells a
    // handler writes; MergedRange reads the data itself and never waits.
    m_mergeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_mergeScheduled = false;
        if (m_mergeDirty && m_redraw)
            applyMerges();
    });
}

// The spans are cleared and laid again from scratch, so turning merging off leaves none.
void Grid::applyMerges()
{
    m_mergeDirty = false;
    clearSpans();
    if (m_mergeCells == flexMergeNever)
        return;
    for (const GridRange& range : computeMerges())
        setSpan(modelRow(range.row1), modelCol(range.col1), range.row2 - range.row1 + 1, range.col2 - range.col1 + 1);
}

namespace {

// Empty cells never join, not even with each other.
bool joinable(const QString& a, const QString& b)
{
    return !a.isEmpty() && a == b;
}

}  // namespace

// Row merges come first, on model rows flagged RowMerge: each run of equal neighbouring texts
// becomes one horizontal range, and a row merged this way takes no part in column merging.
std::vector<GridRange> Grid::computeMerges() const
{
    std::vector<GridRange> ranges;
    if (m_mergeCells == flexMergeNever)
        return ranges;
    const int rows = rowCount();
    const int cols = columnCount();
    std::vector<char> rowMerged(static_cast<size_t>(rows), 0);
    // Rows first: equal neighbours across a flagged row.
    for (int mr = 0; mr < rows; ++mr) {
        const QTableWidgetItem* settings = rowItem(mr);
        if (!settings || !settings->data(gridrole::RowMerge).toBool())
            continue;
        int start = 0;
        while (start < cols) {
            const QString text = displayText(controlRow(mr), controlCol(start));
            int end = start;
            while (end + 1 < cols && joinable(text, displayText(controlRow(mr), controlCol(end + 1))))
                ++end;
            if (end > start) {
                ranges.push_back({controlRow(mr), controlCol(start), controlRow(mr), controlCol(end)});
                rowMerged[static_cast<size_t>(mr)] = 1;
            }
            start = end + 1;
        }
    }
    // Then equal neighbours down a flagged column, in rows no row merge took.
    std::vector<int> flagged;
    // Column merging looks only at columns flagged ColMerge, in model order.
    for (int mc = 0; mc < cols; ++mc) {
        const QTableWidgetItem* settings = columnItem(mc);
        if (settings && settings->data(gridrole::ColMerge).toBool())
            flagged.push_back(mc);
    }
    // In the restrict modes a cell joins the one below only where the previous flagged column
    // joins there too. With flagged columns A and B, B's rows 2 and 3 can merge only if A's did.
    const bool restrict = m_mergeCells == flexMergeRestrictColumns || m_mergeCells == flexMergeRestrictAll;
    // joinsBelow[i][r]: cell r of flagged column i joins the cell below it.
    std::vector<std::vector<char>> joinsBelow(flagged.size(), std::vector<char>(static_cast<size_t>(rows), 0));
    for (size_t i = 0; i < flagged.size(); ++i) {
        const int mc = flagged[i];
        for (int mr = 0; mr + 1 < rows; ++mr) {
            if (rowMerged[static_cast<size_t>(mr)] || rowMerged[static_cast<size_t>(mr + 1)])
                continue;
            if (!joinable(displayText(controlRow(mr), controlCol(mc)), displayText(controlRow(mr + 1), controlCol(mc))))
                continue;
            if (restrict && i > 0 && !joinsBelow[i - 1][static_cast<size_t>(mr)])
                continue;
            joinsBelow[i][static_cast<size_t>(mr)] = 1;
        }
        // A run of joins becomes one vertical range: joins at rows 2 and 3 make rows 2 to 4 one
        // range.
        for (int mr = 0; mr < rows;) {
            int end = mr;
            while (end + 1 < rows && joinsBelow[i][static_cast<size_t>(end)])
                ++end;
            if (end > mr)
                ranges.push_back({controlRow(mr), controlCol(mc), controlRow(end), controlCol(mc)});
            mr = end + 1;
        }
    }
    return ranges;
}

// Computes the merges afresh on each call, so the answer is right even before the scheduled spans
// are laid. Header cells, and a grid with merging off, give the cell alone, and the first range
// holding the cell wins.
GridRange Grid::MergedRange(int row, int col) const
{
    if (!checkCell(row, col))
        return {};
    const GridRange alone{row, col, row, col};
    if (m_mergeCells == flexMergeNever || placeOf(row, col) != Place::Cell)
        return alone;
    for (const GridRange& range : computeMerges())
        if (row >= range.row1 && row <= range.row2 && col >= range.col1 && col <= range.col2)
            return range;
    return alone;
}

// ---------------------------------------------------------------------------
// Sorting

int Grid::ColSort(int col) const
{
    // An unset column reads as 0 through toInt.
    if (!checkCol(col))
        return flexSortNone;
    return columnSetting(col, gridrole::ColSort).toInt();
}

void Grid::SetColSort(int col, int order)
{
    if (!checkCol(col))
        return;
    if (order < flexSortNone || order > flexSortStringDescending)
        raise(vbErr::InvalidPropertyValue);
    setColumnSetting(col, gridrole::ColSort, order);
}

// A header column or flexSortNone does nothing, and flexSortUseColSort sorts by the column's own
// ColSort.
void Grid::SortRows(int col, int order)
{
    if (!checkCol(col) || col < colOffset() || order == flexSortNone)
        return;
    if (order == flexSortUseColSort) {
        SortByColSettings(col, col);
        return;
    }
    if (order < flexSortNone || order > flexSortStringDescending)
        raise(vbErr::InvalidPropertyValue);
    sortModelRows({{modelCol(col), order}});
}

// Each column from col1 to col2, header column left out, whose ColSort is not none becomes a key;
// the leftmost key ranks first.
void Grid::SortByColSettings(int col1, int col2)
{
    if (col2 < col1)
        std::swap(col1, col2);
    if (!checkCol(col1) || !checkCol(col2))
        return;
    std::vector<std::pair<int, int>> keys;
    for (int col = std::max(col1, colOffset()); col <= col2; ++col) {
        const int order = ColSort(col);
        if (order != flexSortNone)
            keys.emplace_back(modelCol(col), order);
    }
    if (!keys.empty())
        sortModelRows(keys);
}

// Generic orders compare as numbers when both texts parse as numbers, numeric orders read each
// text through Val, and string data-type columns compare as text in both. NoCase orders ignore
// case, other string orders keep it, and every descending order negates the result.
int Grid::compareCells(const QString& a, const QString& b, int order, int dataType) const
{
    int result = 0;
    switch (order) {
    case flexSortGenericAscending:
    case flexSortGenericDescending:
    case flexSortNumericAscending:
    case flexSortNumericDescending: {
        const bool numeric = order == flexSortNumericAscending || order == flexSortNumericDescending;
        if (dataType != flexDTString) {
            const std::optional<double> x = numeric ? std::optional<double>(rt::Val(a)) : rt::ParseNumber(a);
            const std::optional<double> y = numeric ? std::optional<double>(rt::Val(b)) : rt::ParseNumber(b);
            if (x && y) {
                result = *x < *y ? -1 : (*x > *y ? 1 : 0);
                break;
            }
        }
        result = a.compare(b);
        break;
    }
    case flexSortStringNoCaseAscending:
    case flexSortStringNoCaseDescending: result = a.compare(b, Qt::CaseInsensitive); break;
    default: result = a.compare(b); break;
    }
    const bool descending = order == flexSortGenericDescending || order == flexSortNumericDescending
                            || order == flexSortStringNoCaseDescending || order == flexSortStringDescending;
    return descending ? -result : result;
}

// Only rows from the first data model row take part, so fixed rows stay at the top; fewer than two
// rows, or no keys, do nothing. Each key's texts are read once through TextMatrix, so compact
// texts and button captions sort as they are shown.
void Grid::sortModelRows(const std::vector<std::pair<int, int>>& keys)
{
    const int first = firstDataModelRow();
    const int count = rowCount() - first;
    if (count < 2 || keys.empty())
        return;
    FinishEditing(true);
    struct Key {
        QString text;
        std::optional<double> number;
    };
    std::vector<std::vector<QString>> texts(keys.size(), std::vector<QString>(static_cast<size_t>(count)));
    std::vector<int> types(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const int control = controlCol(keys[k].first);
        types[k] = ColDataType(control);
        for (int i = 0; i < count; ++i)
            texts[k][static_cast<size_t>(i)] = TextMatrix(controlRow(first + i), control);
    }
    // Generic comparison reads numbers once per cell, not once per compare.
    std::vector<std::vector<std::optional<double>>> numbers(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const int order = keys[k].second;
        if ((order == flexSortGenericAscending || order == flexSortGenericDescending) && types[k] != flexDTString) {
            numbers[k].resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                numbers[k][static_cast<size_t>(i)] = rt::ParseNumber(texts[k][static_cast<size_t>(i)]);
        }
    }
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps equal rows in their old order, and later keys only break ties of earlier
    // ones. Generic keys compare the cached numbers when both cells have one, else fall back to
    // compareCells.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            int result;
            if (!numbers[k].empty() && numbers[k][static_cast<size_t>(a)] && numbers[k][static_cast<size_t>(b)]) {
                const double x = *numbers[k][static_cast<size_t>(a)];
                const double y = *numbers[k][static_cast<size_t>(b)];
                result = x < y ? -1 : (x > y ? 1 : 0);
                if (keys[k].second == flexSortGenericDescending)
                    result = -result;
            } else {
                result = compareCells(texts[k][static_cast<size_t>(a)], texts[k][static_cast<size_t>(b)],
                                      keys[k].second, types[k]);
            }
            if (result != 0)
                return result < 0;
        }
        return false;
    });
    // The order was built over positions from 0; adding first makes it name model rows.
    for (int& row : order)
        row += first;
    permuteRows(first, order);
    markChanged();
}

// Puts model row order[i] at row first + i, with its cells, its header item
// (row data, row header text), its hidden flag and its height.
void Grid::permuteRows(int first, const std::vector<int>& order)
{
    const int cols = columnCount();
    const auto count = static_cast<int>(order.size());
    std::vector<QTableWidgetItem*> items(static_cast<size_t>(count) * static_cast<size_t>(cols));
    std::vector<QTableWidgetItem*> headers(static_cast<size_t>(count));
    std::vector<char> hidden(static_cast<size_t>(count));
    std::vector<int> heights(m_customRowHeights ? static_cast<size_t>(count) : 0);
    const QModelIndex current = currentIndex();
    // The store is permuted the same way, so compact texts follow their rows.
    m_texts->permute(first, order);
    {
        // Every item is taken out before any is put back, since a row's target may still hold a
        // row not yet taken. Order {2, 0, 1} with first 0 puts old row 2 at 0, old row 0 at 1 and
        // old row 1 at 2.
        const QSignalBlocker quiet(model());
        for (int i = 0; i < count; ++i) {
            const int row = first + i;
            for (int c = 0; c < cols; ++c)
                items[static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = takeItem(row, c);
            headers[static_cast<size_t>(i)] = takeVerticalHeaderItem(row);
            hidden[static_cast<size_t>(i)] = isRowHidden(row) ? 1 : 0;
            if (m_customRowHeights)
                heights[static_cast<size_t>(i)] = rowHeight(row);
        }
        for (int i = 0; i < count; ++i) {
            const int row = first + i;
            const size_t from = static_cast<size_t>(order[static_cast<size_t>(i)] - first);
            for (int c = 0; c < cols; ++c)
                if (QTableWidgetItem* it = items[from * static_cast<size_t>(cols) + static_cast<size_t>(c)])
                    setItem(row, c, it);
            if (headers[from])
                setVerticalHeaderItem(row, headers[from]);
        }
    }
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        const size_t from = static_cast<size_t>(order[static_cast<size_t>(i)] - first);
        const bool hide = hidden[from] != 0;
        if (isRowHidden(row) != hide)
            setRowHidden(row, hide);
        if (m_customRowHeights && !hide)
            setRowHeight(row, heights[from]);
    }
    // The current index is set back to the same model position it had before the items moved.
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    viewport()->update();
    m_rowHeader->viewport()->update();
}

// The move flag lets the worker drag column headers. The sort indicator is shown only when the
// flag bit tested here is set and m_lastSortCol names a column.
void Grid::SetExplorerBar(int flags)
{
    m_explorerBar = flags;
    m_columnHeader->setSectionsMovable((flags & flexExMove) != 0);
    m_columnHeader->setSortIndicatorShown((flags & 4) != 0 && m_lastSortCol >= 0);
}

// ---------------------------------------------------------------------------
// Drawing

void Grid::SetRedraw(bool redraw)
{
    // Turning redraw off only suspends painting; the setters then block the model's signals.
    // Turning it back on lays pending spans, re-enables updates, refreshes the geometry, repaints
    // the viewport and both headers, and emits ContentsChanged once if anything changed in
    // between.
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    if (!redraw) {
        setUpdatesEnabled(false);
        return;
    }
    if (m_mergeDirty)
        applyMerges();
    setUpdatesEnabled(true);
    updateGeometries();
    viewport()->update();
    m_columnHeader->viewport()->update();
    m_rowHeader->viewport()->update();
    if (m_changedWhileSuspended) {
        m_changedWhileSuspended = false;
        emit ContentsChanged();
    }
}

}  // namespace ui
