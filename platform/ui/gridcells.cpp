#include "platform/ui/grid_p.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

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

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

std::atomic<qint64> gBlocksHeld{0};

}  // namespace

struct GridCellStore::Block {
    // Cells not yet freed, plus the bias while the block is current. Freed
    // from the grid's thread as a rule; counted atomically all the same, as
    // a cell taken out of the table may be freed anywhere.
    std::atomic<qint64> cells{kBias};
    qint64 padding = 0;  // keeps the rooms after it aligned
};

static_assert(alignof(GridCellItem) <= kAlign && kTagBytes % kAlign == 0);

GridCellStore::~GridCellStore()
{
    retire();
}

void* GridCellStore::take(std::size_t bytes)
{
    static_assert(sizeof(Block) % kAlign == 0, "the first room after a block's count is aligned");
    const std::size_t need = kTagBytes + roundedUp(bytes);
    if (!m_block || need > static_cast<std::size_t>(m_end - m_next)) {
        retire();
        m_blockBytes = m_blockBytes == 0 ? kFirstBlockBytes : std::min(m_blockBytes * 2, kLargestBlockBytes);
        const std::size_t blockBytes = std::max(m_blockBytes, sizeof(Block) + need);
        void* memory = std::malloc(blockBytes);
        if (!memory)
            throw std::bad_alloc();
        m_block = new (memory) Block;
        gBlocksHeld.fetch_add(1, std::memory_order_relaxed);
        m_next = static_cast<char*>(memory) + sizeof(Block);
        m_end = static_cast<char*>(memory) + blockBytes;
        m_taken = 0;
    }
    char* at = m_next;
    m_next += need;
    ++m_taken;
    *reinterpret_cast<Block**>(at) = m_block;
    return at + kTagBytes;
}

void* GridCellStore::takeAlone(std::size_t bytes)
{
    void* memory = std::malloc(kTagBytes + bytes);
    if (!memory)
        throw std::bad_alloc();
    *static_cast<Block**>(memory) = nullptr;
    return static_cast<char*>(memory) + kTagBytes;
}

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
    const qint64 untaken = kBias - m_taken;
    if (m_block->cells.fetch_sub(untaken, std::memory_order_acq_rel) == untaken)
        freeBlock(m_block);
    m_block = nullptr;
    m_next = nullptr;
    m_end = nullptr;
    m_taken = 0;
}

// ---------------------------------------------------------------------------
// The cells

void* GridCellItem::room(GridCellStore* store, std::size_t bytes)
{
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
    return new (room(nullptr, sizeof(GridCellItem))) GridCellItem;
}

GridCellItem* GridCellItem::withText(GridCellStore* store, QStringView text, const GridCellItem* from)
{
    void* at = room(store, sizeof(GridCellItem) + static_cast<std::size_t>(text.size()) * sizeof(QChar));
    GridCellItem* cell = from ? new (at) GridCellItem(*from) : new (at) GridCellItem;
    std::copy(text.begin(), text.end(), reinterpret_cast<QChar*>(reinterpret_cast<char*>(cell) + sizeof(GridCellItem)));
    cell->m_textLength = text.size();
    return cell;
}

QTableWidgetItem* GridCellItem::clone() const
{
    if (m_textLength >= 0)
        return withText(nullptr, heldText(), this);
    return new (room(nullptr, sizeof(GridCellItem))) GridCellItem(*this);
}

QVariant GridCellItem::data(int role) const
{
    if (role == gridrole::BackBgr)
        return m_backBgr == kNone ? QVariant() : QVariant(static_cast<qint32>(m_backBgr));
    if (role == gridrole::ForeBgr)
        return m_foreBgr == kNone ? QVariant() : QVariant(static_cast<qint32>(m_foreBgr));
    if (m_textLength >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return heldText().toString();
    return QTableWidgetItem::data(role);
}

void GridCellItem::setData(int role, const QVariant& value)
{
    if (role == gridrole::BackBgr || role == gridrole::ForeBgr) {
        (role == gridrole::BackBgr ? m_backBgr : m_foreBgr) = value.isValid() ? value.toInt() : kNone;
        return;
    }
    if (m_textLength >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        m_textLength = -1;
    QTableWidgetItem::setData(role, value);
}

}  // namespace ui
