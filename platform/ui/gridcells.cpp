/*
 * Cuts grid cells from per-grid blocks and keeps a list fill's texts in compact per-row
 * allocations. GridCellStore hands out tagged rooms from blocks that count their live cells and
 * free themselves with the last one. GridCellItem is placed in those rooms, with its colours in
 * fields and a fill's text right behind it. GridRowTexts packs each row's texts with one end
 * offset per column, and the grid resizes and reorders it along with the model's rows and columns.
 * Long runs of dropped rows wait in a process-wide queue, which a zero-delay timer frees in slices
 * before the heap is given back.
 */
#include "platform/ui/grid_p.h"

#include "platform/runtime/heapwarmup.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

namespace ui {

// ---------------------------------------------------------------------------
// The cells' store

namespace {

// Each cell's room starts with the block it was cut from (none for a cell
// from the allocator), so that a cell freed anywhere finds its block.
constexpr std::size_t kTagBytes = sizeof(void*);
// A grid's first block is small (a form's grid holds a few cells); each next
// one twice the last, up to the size that keeps a long list's blocks few.
constexpr std::size_t kFirstBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kLargestBlockBytes = std::size_t{256} << 10;
// The current block's count starts this high, so that no cell freed before
// the block is retired can bring it to nothing; retiring takes back what was
// not taken.
constexpr qint64 kBias = qint64{1} << 62;

// Every room starts on this boundary, what its cell and its tag need.
constexpr std::size_t kAlign = 8;

// Rounds up to a multiple of kAlign, which is a power of two: 13 bytes become 16, and 16 stays 16.
std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

// Counts the blocks of every store in every thread, hence atomic; blocksHeld() reads it.
std::atomic<qint64> gBlocksHeld{0};

}  // namespace

struct GridCellStore::Block {
    // Cells not yet freed, plus the bias while the block is current. Freed
    // from the grid's thread as a rule; counted atomically all the same, as
    // a cell taken out of the table may be freed anywhere.
    std::atomic<qint64> cells{kBias};
    qint64 padding = 0;  // keeps the rooms after it aligned
};

// Rooms start 8 bytes after a tag, and the tag sits at a multiple of 8 from the start of a
// malloc'd block, so any type aligned to at most 8 can be placed in them.
static_assert(alignof(GridCellItem) <= kAlign && kTagBytes % kAlign == 0);

// Retiring gives up only the bias, so a block whose cells still sit in a table outlives the store
// and is freed with its last cell.
GridCellStore::~GridCellStore()
{
    retire();
}

// Bumps a pointer through the current block; a cell that does not fit in what is left retires the
// block and starts a larger one. A 100-byte cell needs 8 + 104 = 112 bytes, so a first 4096-byte
// block holds (4096 - sizeof(Block)) / 112 such cells.
void* GridCellStore::take(std::size_t bytes)
{
    static_assert(sizeof(Block) % kAlign == 0, "the first room after a block's count is aligned");
    const std::size_t need = kTagBytes + roundedUp(bytes);
    if (!m_block || need > static_cast<std::size_t>(m_end - m_next)) {
        retire();
        // Sizes double from 4 KiB (4, 8, 16 and so on) up to 256 KiB, then stay there.
        m_blockBytes = m_blockBytes == 0 ? kFirstBlockBytes : std::min(m_blockBytes * 2, kLargestBlockBytes);
        // A cell larger than the block size still gets a block big enough for it alone.
        const std::size_t blockBytes = std::max(m_blockBytes, sizeof(Block) + need);
        void* memory = std::malloc(blockBytes);
        if (!memory)
            throw std::bad_alloc();
        m_block = new (memory) Block;
        gBlocksHeld.fetch_add(1, std::memory_order_relaxed);
        m_next = static_cast<char*>(memory) + sizeof(Block);
        m_end = static_cast<char*>(memory) + blockBytes;
        // m_taken counts only this block's cells, so that retire() can take back the part of the
        // bias that was never taken.
        m_taken = 0;
    }
    char* at = m_next;
    m_next += need;
    ++m_taken;
    *reinterpret_cast<Block**>(at) = m_block;
    // The tag sits in front of the room, so giveBack() finds the block from the cell pointer
    // alone.
    return at + kTagBytes;
}

// A null tag marks a room malloc'd on its own, which giveBack() frees directly.
void* GridCellStore::takeAlone(std::size_t bytes)
{
    void* memory = std::malloc(kTagBytes + bytes);
    if (!memory)
        throw std::bad_alloc();
    *static_cast<Block**>(memory) = nullptr;
    return static_cast<char*>(memory) + kTagBytes;
}

// fetch_sub returns the count before the decrement, so 1 means this was the last cell of a retired
// block. A current block never reaches that, because its count still holds the bias.
void GridCellStore::giveBack(void* cell) noexcept
{
    if (!cell)
        return;
    char* at = static_cast<char*>(cell) - kTagBytes;
    Block* block = *reinterpret_cast<Block**>(at);
    if (!block) {
        std::free(at);
        return;
    }
    if (block->cells.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(block);
}

qint64 GridCellStore::blocksHeld()
{
    return gBlocksHeld.load(std::memory_order_relaxed);
}

void GridCellStore::freeBlock(Block* block) noexcept
{
    block->~Block();
    std::free(block);
    gBlocksHeld.fetch_sub(1, std::memory_order_relaxed);
}

// The current block no longer takes cells: freed now if none is left in it,
// else with its last cell.
void GridCellStore::retire() noexcept
{
    if (!m_block)
        return;
    // With 10 cells taken and 3 already freed, the count is bias - 3; taking away bias - 10 leaves
    // 7, the cells still alive. Had all 10 been freed, the count would equal untaken, and the
    // block is freed now.
    const qint64 untaken = kBias - m_taken;
    if (m_block->cells.fetch_sub(untaken, std::memory_order_acq_rel) == untaken)
        freeBlock(m_block);
    // With the pointers cleared, the next take() starts a new block.
    m_block = nullptr;
    m_next = nullptr;
    m_end = nullptr;
    m_taken = 0;
}

// ---------------------------------------------------------------------------
// The cells

void* GridCellItem::room(GridCellStore* store, std::size_t bytes)
{
    // A null store means a cell outside any grid, taken from the allocator.
    return store ? store->take(bytes) : GridCellStore::takeAlone(bytes);
}

GridCellItem* GridCellItem::make(GridCellStore& store)
{
    return new (room(&store, sizeof(GridCellItem))) GridCellItem;
}

GridCellItem* GridCellItem::make(GridCellStore& store, QStringView text)
{
    return withText(&store, text, nullptr);
}

GridCellItem* GridCellItem::prototype()
{
    // Taken alone, so it belongs to no grid's blocks; operator delete frees it through its null
    // tag.
    return new (room(nullptr, sizeof(GridCellItem))) GridCellItem;
}

GridCellItem* GridCellItem::withText(GridCellStore* store, QStringView text, const GridCellItem* from)
{
    // One room holds the item with its UTF-16 text right after it: for "abc", sizeof(GridCellItem)
    // + 6 bytes, which the store rounds up.
    void* at = room(store, sizeof(GridCellItem) + static_cast<std::size_t>(text.size()) * sizeof(QChar));
    // A clone copies the source's fields, colours included, before the text is copied in.
    GridCellItem* cell = from ? new (at) GridCellItem(*from) : new (at) GridCellItem;
    std::copy(text.begin(), text.end(), reinterpret_cast<QChar*>(reinterpret_cast<char*>(cell) + sizeof(GridCellItem)));
    // Once the length is set, data() answers the display and edit roles from the held text.
    cell->m_textLength = text.size();
    return cell;
}

QTableWidgetItem* GridCellItem::clone() const
{
    // A clone keeps held text in its own room rather than moving it into Qt's values; clones are
    // always taken from the allocator.
    if (m_textLength >= 0)
        return withText(nullptr, heldText(), this);
    return new (room(nullptr, sizeof(GridCellItem))) GridCellItem(*this);
}

QVariant GridCellItem::data(int role) const
{
    // Colours are read from the fields, never from QTableWidgetItem's values; kNone reads as an
    // invalid QVariant.
    if (role == gridrole::BackBgr)
        return m_backBgr == kNone ? QVariant() : QVariant(static_cast<qint32>(m_backBgr));
    if (role == gridrole::ForeBgr)
        return m_foreBgr == kNone ? QVariant() : QVariant(static_cast<qint32>(m_foreBgr));
    // Held text answers both display and edit roles, as a single stored display value would.
    if (m_textLength >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return heldText().toString();
    return QTableWidgetItem::data(role);
}

void GridCellItem::setData(int role, const QVariant& value)
{
    // Colour changes stay in the fields and return before QTableWidgetItem::setData, so the model
    // gets no notice of them; an invalid value clears the colour.
    if (role == gridrole::BackBgr || role == gridrole::ForeBgr) {
        (role == gridrole::BackBgr ? m_backBgr : m_foreBgr) = value.isValid() ? value.toInt() : kNone;
        return;
    }
    // A new display or edit value ends the held text. From then on the base class's values answer,
    // and the held characters stay unused in the room.
    if (m_textLength >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        m_textLength = -1;
    QTableWidgetItem::setData(role, value);
}

// ---------------------------------------------------------------------------
// The texts of a list's fill

namespace {

// A row's entry per column: where the cell's text ends among the row's
// characters, with this bit set for a cell not held (no text, or an item).
constexpr quint16 kAbsent = 0x8000;
// Offsets must stay clear of the absent bit, so a row holds at most 32767 characters.
constexpr int kMostCharacters = 0x7FFF;

// Rows dropped and awaiting their free, in the order dropped.
struct AwaitingDrop {
    // Each list holds the row pointers of one dropRange() call, nulls possibly among them; freeing
    // a null does nothing.
    std::vector<std::vector<void*>> lists;
    std::size_t next = 0;  // the first not yet freed of lists.front()
    qint64 rows = 0;
    qint64 bytes = 0;  // dropped since the heap was last given back
    bool scheduled = false;

    AwaitingDrop() = default;
    AwaitingDrop(const AwaitingDrop&) = delete;
    AwaitingDrop& operator=(const AwaitingDrop&) = delete;
    // The program ends with rows whose free no event ran for: they are
    // freed with the lists that hold them.
    ~AwaitingDrop()
    {
        for (std::size_t l = 0; l < lists.size(); ++l)
            for (std::size_t i = l == 0 ? next : 0; i < lists[l].size(); ++i)
                std::free(lists[l][i]);
    }
};

// A function-local static, made on first use.
AwaitingDrop& awaiting()
{
    static AwaitingDrop drop;
    return drop;
}

// Rows freed at a time: a long list freed in one go holds the events up
// (the worker's first clicks in the next list) for as long as it takes.
constexpr std::size_t kRowsFreedAtATime = 65536;

// Frees up to most rows, front list first. Once nothing waits, the bytes dropped since the last
// give-back go to rt::GiveBackDroppedMemory, and the count starts over. With lists of 100000 and
// 30000 rows, a first slice of 65536 stops inside the first list; the next frees its last 34464
// rows, then all 30000 of the second.
void freeAwaiting(std::size_t most)
{
    AwaitingDrop& drop = awaiting();
    while (most > 0 && !drop.lists.empty()) {
        std::vector<void*>& list = drop.lists.front();
        const std::size_t end = drop.next + std::min(most, list.size() - drop.next);
        for (std::size_t i = drop.next; i < end; ++i)
            std::free(list[i]);
        most -= end - drop.next;
        drop.rows -= static_cast<qint64>(end - drop.next);
        drop.next = end;
        if (drop.next == list.size()) {
            drop.lists.erase(drop.lists.begin());
            drop.next = 0;
        }
    }
    if (drop.lists.empty()) {
        rt::GiveBackDroppedMemory(static_cast<std::size_t>(drop.bytes));
        drop.bytes = 0;
    }
}

void scheduleDrop()
{
    AwaitingDrop& drop = awaiting();
    if (drop.scheduled)
        return;
    // Without an application no timer would fire, so everything is freed at once.
    if (!QCoreApplication::instance()) {
        freeAwaiting(std::numeric_limits<std::size_t>::max());
        return;
    }
    // The flag keeps one timer pending however many drops come before it fires.
    drop.scheduled = true;
    QTimer::singleShot(0, [] {
        AwaitingDrop& d = awaiting();
        // Cleared before the slice, so that the scheduleDrop() call below is not turned away.
        d.scheduled = false;
        freeAwaiting(kRowsFreedAtATime);
        if (!d.lists.empty())
            scheduleDrop();
    });
}

// Lists this long are dropped after events have run; shorter ones at once.
constexpr int kRowsDroppedLater = 4096;

}  // namespace

// A row is one malloc'd block: this header, then one quint16 end per column, then the characters,
// one byte or two each. Ends are cumulative: cells "ab", absent and "cde" give ends {2, 2|kAbsent,
// 5} and used 5.
struct GridRowTexts::Row {
    quint16 cols;      // entries
    quint16 used;      // characters
    quint16 capacity;  // room, in characters
    quint8 wide;       // UTF-16, else Latin-1
    quint8 spare;
    quint16* ends() { return reinterpret_cast<quint16*>(this + 1); }
    const quint16* ends() const { return reinterpret_cast<const quint16*>(this + 1); }
    char* chars() { return reinterpret_cast<char*>(ends() + cols); }
    const char* chars() const { return reinterpret_cast<const char*>(ends() + cols); }
    // An absent cell has zero length, its end equal to the one before it, so a start can always be
    // read from the previous end.
    int start(int col) const { return col == 0 ? 0 : ends()[col - 1] & ~kAbsent; }
    int end(int col) const { return ends()[col] & ~kAbsent; }
    bool present(int col) const { return (ends()[col] & kAbsent) == 0; }
    int unit() const { return wide ? 2 : 1; }
    static std::size_t bytesFor(int cols, int capacity, bool wide)
    {
        return sizeof(Row) + static_cast<std::size_t>(cols) * sizeof(quint16)
               + static_cast<std::size_t>(capacity) * (wide ? 2 : 1);
    }
    std::size_t bytes() const { return bytesFor(cols, capacity, wide != 0); }
    QString text(int col) const
    {
        const int from = start(col);
        const int length = end(col) - from;
        if (wide)
            return QString(reinterpret_cast<const QChar*>(chars()) + from, length);
        return QString::fromLatin1(chars() + from, length);
    }
};

GridRowTexts::~GridRowTexts()
{
    clear();
}

bool GridRowTexts::has(int row, int col) const
{
    // The row's own count of entries bounds col.
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return false;
    const Row* r = m_rows[static_cast<std::size_t>(row)];
    return r && col < r->cols && r->present(col);
}

bool GridRowTexts::text(int row, int col, QString& out) const
{
    if (!has(row, col))
        return false;
    out = m_rows[static_cast<std::size_t>(row)]->text(col);
    return true;
}

// Takes the row's bytes and one held row off the totals, and nulls the caller's entry.
void GridRowTexts::freeRow(Row*& row) noexcept
{
    if (!row)
        return;
    m_bytes -= static_cast<qint64>(row->bytes());
    --m_held;
    std::free(row);
    row = nullptr;
}

// Writes the cell's text into its row, shifting the later cells' characters. Returns false, with
// the cell no longer held, where the cell must take an item instead.
bool GridRowTexts::set(int row, int col, QStringView text)
{
    if (row < 0 || col < 0 || col >= m_cols)
        return false;
    // Writing past the vector's end grows it with null entries, which are rows that hold nothing.
    if (static_cast<std::size_t>(row) >= m_rows.size())
        m_rows.resize(static_cast<std::size_t>(row) + 1, nullptr);
    if (text.size() > kMostCharacters) {
        erase(row, col);
        return false;
    }
    // A fill writes row by row; leaving a row gives back its spare room and sets the starting room
    // for the next row.
    if (row != m_lastRow) {
        tighten(m_lastRow);
        m_lastRow = row;
    }
    const int length = static_cast<int>(text.size());
    // Any character above 0xFF makes the whole row UTF-16.
    const bool needWide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    Row*& r = m_rows[static_cast<std::size_t>(row)];
    if (!r) {
        // A new row starts with room for the text or for the hint, whichever is more, within the
        // limit.
        const int capacity = std::min(kMostCharacters, std::max(length, m_hint));
        const std::size_t bytes = Row::bytesFor(m_cols, capacity, needWide);
        void* memory = std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        r = static_cast<Row*>(memory);
        r->cols = static_cast<quint16>(m_cols);
        r->used = 0;
        r->capacity = static_cast<quint16>(capacity);
        r->wide = needWide ? 1 : 0;
        r->spare = 0;
        std::fill_n(r->ends(), m_cols, kAbsent);
        m_bytes += static_cast<qint64>(bytes);
        ++m_held;
    }
    const int from = r->start(col);
    const int to = r->end(col);
    // used is the row's length after the change. With ends {2, 5} ("ab", "cde"), writing "x" to
    // column 0 gives from 0, to 2 and used 5 - 2 + 1 = 4.
    const int used = r->used - (to - from) + length;
    if (used > kMostCharacters) {
        erase(row, col);
        return false;
    }
    if (needWide && !r->wide) {
        // The row's texts go over to UTF-16, in a room of their own.
        const int capacity = std::max<int>(r->capacity, used);
        const std::size_t bytes = Row::bytesFor(r->cols, capacity, true);
        auto* wider = static_cast<Row*>(std::malloc(bytes));
        if (!wider)
            throw std::bad_alloc();
        *wider = *r;
        wider->wide = 1;
        wider->capacity = static_cast<quint16>(capacity);
        std::copy_n(r->ends(), r->cols, wider->ends());
        auto* out = reinterpret_cast<char16_t*>(wider->chars());
        const auto* in = reinterpret_cast<const unsigned char*>(r->chars());
        // Latin-1 bytes widen to the same UTF-16 code units.
        for (int i = 0; i < r->used; ++i)
            out[i] = in[i];
        m_bytes += static_cast<qint64>(bytes) - static_cast<qint64>(r->bytes());
        std::free(r);
        r = wider;
    }
    // Grows the row with realloc, to the hint if that is larger, so a row being filled is not
    // reallocated for every cell.
    if (used > r->capacity) {
        const int capacity = std::min(kMostCharacters, std::max(used, m_hint));
        const std::size_t bytes = Row::bytesFor(r->cols, capacity, r->wide != 0);
        void* memory = std::realloc(r, bytes);
        if (!memory)
            throw std::bad_alloc();
        // The header still holds the old capacity here, so bytes() gives the old size and the
        // difference is the growth.
        m_bytes += static_cast<qint64>(bytes) - static_cast<qint64>(static_cast<Row*>(memory)->bytes());
        r = static_cast<Row*>(memory);
        r->capacity = static_cast<quint16>(capacity);
    }
    const int unit = r->unit();
    char* chars = r->chars();
    // Moves the characters after the cell's old end to just after its new end; in the example,
    // "cde" moves from offset 2 to offset 1.
    std::memmove(chars + (from + length) * unit, chars + to * unit, static_cast<std::size_t>(r->used - to) * unit);
    if (r->wide)
        std::copy(text.begin(), text.end(), reinterpret_cast<QChar*>(chars) + from);
    else
        for (int i = 0; i < length; ++i)
            chars[from + i] = static_cast<char>(text[i].unicode());
    const int delta = length - (to - from);
    quint16* ends = r->ends();
    // The cell's own end loses the absent bit, and later ends shift by delta keeping theirs: {2,
    // 5} becomes {1, 4}.
    ends[col] = static_cast<quint16>(from + length);
    for (int c = col + 1; c < r->cols; ++c)
        ends[c] = static_cast<quint16>(((ends[c] & ~kAbsent) + delta) | (ends[c] & kAbsent));
    r->used = static_cast<quint16>(used);
    return true;
}

// The room a fill's row was given beyond its texts goes back once the fill
// has moved on; the next new row starts with room for as much as it held.
void GridRowTexts::tighten(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return;
    Row*& r = m_rows[static_cast<std::size_t>(row)];
    if (!r)
        return;
    // The hint is used plus a quarter plus 4: a row of 40 characters gives 54.
    m_hint = std::min(kMostCharacters, r->used + r->used / 4 + 4);
    // Four spare characters or fewer are kept rather than reallocated.
    if (r->capacity - r->used <= 4)
        return;
    const std::size_t bytes = Row::bytesFor(r->cols, r->used, r->wide != 0);
    // A failed shrink leaves the row as it was, larger than needed but intact.
    if (void* memory = std::realloc(r, bytes)) {
        m_bytes -= static_cast<qint64>(static_cast<Row*>(memory)->bytes() - bytes);
        r = static_cast<Row*>(memory);
        r->capacity = r->used;
    }
}

std::optional<QString> GridRowTexts::take(int row, int col)
{
    QString out;
    if (!text(row, col, out))
        return std::nullopt;
    erase(row, col);
    return out;
}

void GridRowTexts::erase(int row, int col)
{
    if (!has(row, col))
        return;
    Row*& r = m_rows[static_cast<std::size_t>(row)];
    const int from = r->start(col);
    const int to = r->end(col);
    const int unit = r->unit();
    char* chars = r->chars();
    // Closes the gap by moving the later characters down over the cell's.
    std::memmove(chars + from * unit, chars + to * unit, static_cast<std::size_t>(r->used - to) * unit);
    quint16* ends = r->ends();
    // The cell's end becomes its start, so it reads as empty: "ab", "cde" with column 0 erased
    // gives ends {0|kAbsent, 3}.
    ends[col] = static_cast<quint16>(from) | kAbsent;
    for (int c = col + 1; c < r->cols; ++c)
        ends[c] = static_cast<quint16>(((ends[c] & ~kAbsent) - (to - from)) | (ends[c] & kAbsent));
    r->used = static_cast<quint16>(r->used - (to - from));
    // A row with no cell left is freed, so every held row holds some text.
    if (std::all_of(ends, ends + r->cols, [](quint16 e) { return (e & kAbsent) != 0; }))
        freeRow(r);
}

// Rows first .. first + count - 1 go: a long run after events have run.
void GridRowTexts::dropRange(int first, int count)
{
    const auto begin = m_rows.begin() + first;
    const auto end = begin + count;
    // Runs of fewer than 4096 rows are freed at once; only longer runs wait for events.
    if (count < kRowsDroppedLater) {
        for (auto it = begin; it != end; ++it)
            freeRow(*it);
        return;
    }
    std::vector<void*> dropped;
    qint64 bytes = 0;
    qint64 rows = 0;
    // For the whole list, the entries are copied as they stand, nulls included, and m_bytes gives
    // the byte total without summing row by row.
    if (first == 0 && static_cast<std::size_t>(count) == m_rows.size()) {
        // The whole list: its entries go as they stand (an empty row's is
        // null, which frees nothing).
        dropped.assign(m_rows.begin(), m_rows.end());
        std::fill(m_rows.begin(), m_rows.end(), nullptr);
        bytes = m_bytes;
        rows = static_cast<qint64>(dropped.size());
    } else {
        dropped.reserve(static_cast<std::size_t>(count));
        for (auto it = begin; it != end; ++it) {
            if (!*it)
                continue;
            bytes += static_cast<qint64>((*it)->bytes());
            dropped.push_back(*it);
            *it = nullptr;
        }
        rows = static_cast<qint64>(dropped.size());
    }
    // In the whole-list case rows counts the null entries too, so the held count comes from m_held
    // instead.
    const qint64 held = first == 0 && static_cast<std::size_t>(count) == m_rows.size() ? m_held : rows;
    m_bytes -= bytes;
    m_held -= held;
    // With nothing held there is nothing to free, and the copied nulls are discarded here.
    if (held == 0)
        return;
    AwaitingDrop& drop = awaiting();
    drop.rows += rows;
    // The room of the dropped entries counts towards the give-back as well.
    drop.bytes += bytes + count * static_cast<qint64>(sizeof(Row*));
    drop.lists.push_back(std::move(dropped));
    scheduleDrop();
}

void GridRowTexts::setRowCount(int rows)
{
    const int have = static_cast<int>(m_rows.size());
    if (rows < have) {
        // Shrinking drops the rows past the new end; growing changes nothing.
        dropRange(rows, have - rows);
        m_rows.resize(static_cast<std::size_t>(rows));
        // At zero rows the vector is swapped away, so its capacity goes too.
        if (rows == 0)
            std::vector<Row*>().swap(m_rows);
    }
    // Rows beyond the end are empty without an entry; set() makes one.
    if (m_lastRow >= rows)
        m_lastRow = -1;
}

void GridRowTexts::insertRows(int at, int count)
{
    // At or past the end there are no entries to shift.
    if (count <= 0 || static_cast<std::size_t>(at) >= m_rows.size())
        return;
    m_rows.insert(m_rows.begin() + at, static_cast<std::size_t>(count), nullptr);
    m_lastRow = -1;
}

void GridRowTexts::removeRows(int at, int count)
{
    const int have = static_cast<int>(m_rows.size());
    if (count <= 0 || at >= have)
        return;
    // Clamps the count to the entries there are; rows past them hold nothing.
    count = std::min(count, have - at);
    dropRange(at, count);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
    m_lastRow = -1;
}

void GridRowTexts::moveRow(int from, int to)
{
    const auto need = static_cast<std::size_t>(std::max(from, to)) + 1;
    // A source row past the entries holds nothing, and the call returns with no change.
    if (from == to || (static_cast<std::size_t>(from) >= m_rows.size() && m_rows.size() < need))
        return;
    // Pads with nulls so that to is a valid insert position after the erase.
    if (m_rows.size() < need)
        m_rows.resize(need, nullptr);
    Row* moving = m_rows[static_cast<std::size_t>(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, moving);
    m_lastRow = -1;
}

void GridRowTexts::permute(int first, const std::vector<int>& order)
{
    // With nothing held every row is empty, so the order changes nothing.
    if (m_held == 0 || order.empty())
        return;
    const std::size_t need = static_cast<std::size_t>(first) + order.size();
    if (m_rows.size() < need)
        m_rows.resize(need, nullptr);
    // Sources are gathered first, so no row is overwritten before it is read: first 2 with order
    // {3, 2} swaps rows 2 and 3.
    std::vector<Row*> moved(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        moved[i] = m_rows[static_cast<std::size_t>(order[i])];
    std::copy(moved.begin(), moved.end(), m_rows.begin() + first);
    m_lastRow = -1;
}

// sourceOf[c] is the old column whose text new column c takes, or -1 for an empty one. Each row is
// read out, freed and written again through set() at the new width.
void GridRowTexts::remapColumns(int cols, const std::vector<int>& sourceOf)
{
    m_cols = cols;
    m_lastRow = -1;
    for (Row*& r : m_rows) {
        if (!r)
            continue;
        std::vector<QString> texts(static_cast<std::size_t>(cols));
        std::vector<char> present(static_cast<std::size_t>(cols), 0);
        bool any = false;
        for (int c = 0; c < cols; ++c) {
            const int source = sourceOf[static_cast<std::size_t>(c)];
            if (source >= 0 && source < r->cols && r->present(source)) {
                texts[static_cast<std::size_t>(c)] = r->text(source);
                present[static_cast<std::size_t>(c)] = 1;
                any = true;
            }
        }
        // The index is taken before freeRow() nulls the entry; set() writes the rebuilt row into
        // the same slot.
        const std::size_t index = static_cast<std::size_t>(&r - m_rows.data());
        freeRow(r);
        if (!any)
            continue;
        for (int c = 0; c < cols; ++c)
            if (present[static_cast<std::size_t>(c)])
                set(static_cast<int>(index), c, texts[static_cast<std::size_t>(c)]);
    }
    // Reset so that no rebuilt row counts as the row a fill is writing.
    m_lastRow = -1;
}

void GridRowTexts::setColumnCount(int cols)
{
    if (cols == m_cols)
        return;
    // 3 columns to 5 gives {0, 1, 2, -1, -1}; 5 columns to 3 gives {0, 1, 2}.
    std::vector<int> sourceOf(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c)
        sourceOf[static_cast<std::size_t>(c)] = c < m_cols ? c : -1;
    remapColumns(cols, sourceOf);
}

void GridRowTexts::insertColumns(int at, int count)
{
    // at 1 and count 2 on 3 columns gives {0, -1, -1, 1, 2}.
    std::vector<int> sourceOf(static_cast<std::size_t>(m_cols + count));
    for (int c = 0; c < m_cols + count; ++c)
        sourceOf[static_cast<std::size_t>(c)] = c < at ? c : c < at + count ? -1 : c - count;
    remapColumns(m_cols + count, sourceOf);
}

void GridRowTexts::removeColumns(int at, int count)
{
    count = std::min(count, m_cols - at);
    if (count <= 0)
        return;
    std::vector<int> sourceOf(static_cast<std::size_t>(m_cols - count));
    // at 1 and count 1 on 3 columns gives {0, 2}.
    for (int c = 0; c < m_cols - count; ++c)
        sourceOf[static_cast<std::size_t>(c)] = c < at ? c : c + count;
    remapColumns(m_cols - count, sourceOf);
}

void GridRowTexts::moveColumn(int from, int to)
{
    if (from == to || from >= m_cols || to >= m_cols)
        return;
    std::vector<int> sourceOf(static_cast<std::size_t>(m_cols));
    // from 0 to 2 on 3 columns turns {0, 1, 2} into {1, 2, 0}, so new column 2 takes old column 0.
    std::iota(sourceOf.begin(), sourceOf.end(), 0);
    const int moving = sourceOf[static_cast<std::size_t>(from)];
    sourceOf.erase(sourceOf.begin() + from);
    sourceOf.insert(sourceOf.begin() + to, moving);
    remapColumns(m_cols, sourceOf);
}

void GridRowTexts::clear()
{
    // A long list goes to the drop queue; the vector's capacity and the fill's hint go now.
    dropRange(0, static_cast<int>(m_rows.size()));
    std::vector<Row*>().swap(m_rows);
    m_lastRow = -1;
    m_hint = 0;
}

qint64 GridRowTexts::rowsAwaitingDrop()
{
    return awaiting().rows;
}

void GridRowTexts::noteDropped(qint64 bytes)
{
    if (bytes <= 0)
        return;
    // The bytes count towards the next give-back, which the scheduled drop makes once no rows
    // wait, even when none wait now.
    awaiting().bytes += bytes;
    scheduleDrop();
}

void GridRowTexts::dropAwaitingNow()
{
    // Frees every waiting row now and, with nothing left, gives the heap back.
    freeAwaiting(std::numeric_limits<std::size_t>::max());
}

}  // namespace ui
