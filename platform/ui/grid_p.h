#pragma once

// Inside the grid: where it keeps what the table widget has no place for,
// and the delegate and headers that draw it. Only the grid's own files and
// its tests include this.

#include "platform/ui/grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <QValidator>

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace ui {

// The pixels between a cell's edge and its text.
inline constexpr int kTextPadding = 3;

// Data roles of the table's items. A model cell's item carries the cell
// roles; a column's header item carries the header cell's look (cell roles)
// and the column's settings; a row's header item the row header cell's look
// and the row's settings. Colours are kept as Windows numbers, so that a
// system colour follows the desktop and reads back as itself.
namespace gridrole {
enum : int {
    // cells
    Type = Qt::UserRole + 1,  // GridCellType (absent: the column's, else text)
    ComboItems,               // QStringList
    ComboEditable,            // bool
    ComboIndex,               // int
    Checked,                  // bool
    Locked,                   // bool
    CellData,                 // the window's value
    TextStyle,                // flexText...
    Border,                   // QVariantList {bgr, left, top, right, bottom}
    AlignCode,                // flexAlign...
    BackBgr,                  // qint32
    ForeBgr,                  // qint32
    // columns
    ColData = Qt::UserRole + 40,
    ColAlign,
    ColSort,
    ColMerge,
    ColComboList,
    ColDataType,
    ColType,
    ColComboItems,
    ColComboEditable,
    ColLocked,
    ColBack,
    ColFore,
    SavedSize,  // the width of a hidden column, the height of a hidden row
    // rows
    RowData = Qt::UserRole + 70,
    RowMerge,
};
}  // namespace gridrole

// The roles that make a cell's content and look; they move between a header
// and the model when a flexible grid gains or loses a fixed row or column.
inline constexpr int kCellLookRoles[] = {
    Qt::DisplayRole,     Qt::FontRole,        Qt::DecorationRole,  Qt::BackgroundRole,
    Qt::ForegroundRole,  Qt::TextAlignmentRole, gridrole::Type,    gridrole::ComboItems,
    gridrole::ComboEditable, gridrole::ComboIndex, gridrole::Checked, gridrole::Locked,
    gridrole::CellData,  gridrole::TextStyle, gridrole::Border,    gridrole::AlignCode,
    gridrole::BackBgr,   gridrole::ForeBgr,
};

inline constexpr int kColumnRoles[] = {
    gridrole::ColData,  gridrole::ColAlign, gridrole::ColSort,      gridrole::ColMerge,
    gridrole::ColComboList, gridrole::ColDataType, gridrole::ColType, gridrole::ColComboItems,
    gridrole::ColComboEditable, gridrole::ColLocked, gridrole::ColBack, gridrole::ColFore,
    gridrole::SavedSize,
};

inline constexpr int kRowRoles[] = {gridrole::RowData, gridrole::RowMerge, gridrole::SavedSize};

// Where a grid's cells live. A long list is hundreds of thousands of cells,
// and a new search drops the last one before its first screen: each cell
// freed on its own by the allocator was most of that drop. The cells are cut
// from blocks instead, each block counting the cells still in it and freed
// with the last; one grid's blocks hold only its own cells, so a list that is
// dropped frees its blocks whatever the other windows keep.
class GridCellStore {
public:
    GridCellStore() = default;
    ~GridCellStore();
    GridCellStore(const GridCellStore&) = delete;
    GridCellStore& operator=(const GridCellStore&) = delete;

    // Room for one cell of that many bytes, from the current block.
    void* take(std::size_t bytes);
    // Room from the allocator, for a cell made outside any grid (a clone).
    static void* takeAlone(std::size_t bytes);
    // Gives back what either of the two gave.
    static void giveBack(void* cell) noexcept;
    // Blocks of every grid not yet freed: one a grid is cutting cells from,
    // and one for each that still holds a cell.
    static qint64 blocksHeld();

private:
    struct Block;
    void retire() noexcept;
    static void freeBlock(Block* block) noexcept;

    Block* m_block = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    qint64 m_taken = 0;  // cells taken from the current block
    std::size_t m_blockBytes = 0;
};

// A model cell's item. A list colours its rows cell by cell (a late loan red,
// a hand-held loan's row pale yellow), so the two colours are held in the
// item itself rather than as two more entries of its role list: each entry
// is an allocation and a model notice per cell, a good part of a long fill.
// The grid repaints after a colour change itself.
//
// A list's fill gives each new cell its text, held right behind the item in
// the same room rather than in Qt's list of role values (two more
// allocations per cell) or a string of its own (one more, and one more free
// when the list is dropped). Made only through the two makers, which give it
// that room.
class GridCellItem final : public QTableWidgetItem {
public:
    // An empty cell of the grid whose store is given.
    static GridCellItem* make(GridCellStore& store);
    // A cell that holds the text of a list's fill.
    static GridCellItem* make(GridCellStore& store, QStringView text);
    // The prototype of the cells Qt makes itself, outside any store.
    static GridCellItem* prototype();

    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;
    QTableWidgetItem* clone() const override;

    static void operator delete(void* cell) noexcept { GridCellStore::giveBack(cell); }

private:
    GridCellItem() = default;
    GridCellItem(const GridCellItem& other) = default;
    static void* operator new(std::size_t, void* room) noexcept { return room; }
    static void operator delete(void* cell, void*) noexcept { GridCellStore::giveBack(cell); }
    static void* room(GridCellStore* store, std::size_t bytes);
    static GridCellItem* withText(GridCellStore* store, QStringView text, const GridCellItem* from);
    QStringView heldText() const
    {
        return {reinterpret_cast<const QChar*>(reinterpret_cast<const char*>(this) + sizeof(GridCellItem)), m_textLength};
    }

    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 m_backBgr = kNone;
    qint64 m_foreBgr = kNone;
    // The length of the text held behind the item, until a display or edit
    // value is set (-1 then): that one goes to Qt's values, which tell the
    // table of the change.
    qsizetype m_textLength = -1;
};

// The texts a list's fill writes (Grid::ListFill), held without an item:
// an item is some 150 bytes a cell before its text, and a long list is
// millions of cells. A row's texts share one allocation (Latin-1 while they
// fit it, else UTF-16), cell by cell in column order. A cell held here is
// what an item with its text alone would be; it gets an item, taking its
// text along, as soon as anything else is set on it, and a cell with an item
// is never held here. Kept in step with the model's rows and columns by the
// grid, which moves them in both.
class GridRowTexts {
public:
    GridRowTexts() = default;
    ~GridRowTexts();
    GridRowTexts(const GridRowTexts&) = delete;
    GridRowTexts& operator=(const GridRowTexts&) = delete;

    bool empty() const { return m_held == 0; }
    bool has(int row, int col) const;
    // The cell's text into out; false for a cell not held here.
    bool text(int row, int col, QString& out) const;
    // False, with nothing held, for a text too long for a row's room: the
    // cell then takes an item.
    bool set(int row, int col, QStringView text);
    // The cell's text, no longer held here (the cell is getting an item).
    std::optional<QString> take(int row, int col);
    void erase(int row, int col);

    void setRowCount(int rows);
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void moveRow(int from, int to);
    // Row first + i takes what row order[i] held.
    void permute(int first, const std::vector<int>& order);
    void setColumnCount(int cols);
    void insertColumns(int at, int count);
    void removeColumns(int at, int count);
    void moveColumn(int from, int to);
    void clear();

    // Bytes the rows' texts take from the allocator, and rows holding any.
    qint64 bytes() const { return m_bytes; }
    qint64 rowsHeld() const { return m_held; }
    // Rows dropped and not yet freed: a long list dropped is freed after
    // events have run (the next list's first screen drawn), a piece at a
    // time, and the heap trimmed after a large one.
    static qint64 rowsAwaitingDrop();
    static void dropAwaitingNow();
    // Other memory of a list, freed by now or at once: counted with the rows
    // awaiting their free towards giving the heap back (rt::GiveBackDroppedMemory).
    static void noteDropped(qint64 bytes);

private:
    struct Row;
    void remapColumns(int cols, const std::vector<int>& sourceOf);
    void freeRow(Row*& row) noexcept;
    void dropRange(int first, int count);
    void tighten(int row);

    std::vector<Row*> m_rows;
    int m_cols = 0;
    qint64 m_bytes = 0;
    qint64 m_held = 0;
    int m_lastRow = -1;  // the row last written, tightened once the fill moves on
    int m_hint = 0;      // room for a new row, in characters: the last row's
};

// Qt's alignment for a classic alignment code; General needs the text.
Qt::Alignment AlignmentFromCode(int code, const QString& text);

// Keeps an editor's text within a number of code-page bytes: what would pass
// the limit is cut off whole characters at a time, so typing stops at it.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int bytes, QObject* parent) : QValidator(parent), m_bytes(bytes) {}
    State validate(QString& input, int& position) const override;

private:
    int m_bytes;
};

// An edit in progress: the cell, its editor and what it held before.
struct Grid::EditSession {
    enum class Kind { Text, List, Ellipsis };
    QPersistentModelIndex index;
    int row = -1;
    int col = -1;
    Kind kind = Kind::Text;
    QPointer<QWidget> editor;
    QPointer<QLineEdit> line;  // the part the worker types in, where there is one
    QPointer<QComboBox> combo;
    QStringList labels;  // list entries as shown
    QStringList keys;    // and as stored
    bool translated = false;
    bool editableList = false;
    bool spreadCombo = false;
    bool popupShown = false;
    bool loaded = false;     // the editor got the cell's text
    bool committed = false;  // the editor's text went into the cell
    QString before;
    int beforeIndex = -1;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridDelegate(Grid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The cell's look as the grid resolves it (cell, column, grid).
    QColor colorOf(int modelRow, int modelCol, int cellRole, int columnRole, qint32 gridBgr) const;
    QColor backColor(int modelRow, int modelCol, bool fixed) const;
    QColor foreColor(int modelRow, int modelCol, bool fixed) const;
    int alignCode(int modelRow, int modelCol, bool fixed) const;

private:
    void paintGridLines(QPainter* painter, const QRect& rect, bool fixed) const;
    void paintText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment alignment, int textStyle, bool wrap) const;

    Grid& m_grid;
};

class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    GridHeader(Qt::Orientation orientation, Grid& grid);
    QSize sizeHint() const override;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    // The text a section shows: its own, else the spreadsheet's letters or
    // numbers.
    QString shownText(int logicalIndex) const;
    // The width that shows the widest row number of the sections whole
    // (digits alone, as the spreadsheet numbers its rows and a list its
    // lines); 0 when none shows a number.
    int rowNumbersWidth() const;

    Grid& m_grid;
};

}  // namespace ui
