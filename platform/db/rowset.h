#pragma once

#include "platform/runtime/variant.h"

#include <QString>

#include <bit>
#include <utility>
#include <vector>

namespace db {

enum class Backend { Sqlite, Postgres };

// The type codes of the original database client's fields.
namespace typecode {
inline constexpr int None = 0;
inline constexpr int Boolean = 1;
inline constexpr int Integer = 3;    // 16-bit
inline constexpr int Long = 4;       // 32-bit
inline constexpr int Double = 7;
inline constexpr int Date = 8;
inline constexpr int Text = 10;
inline constexpr int LongBinary = 11;
}  // namespace typecode

// The values of a result, appended one by one and never moved once stored:
// they are kept in blocks, so that a large result grows without copying what
// it already holds. The first blocks are small and each twice the last up to
// a full block: most results are a row or a few, and a full block for each
// of them would have every read ask the system for half a megabyte and give
// it back.
class ValueStore {
public:
    static constexpr size_t BlockBits = 14;
    static constexpr size_t BlockSize = size_t{1} << BlockBits;
    static constexpr size_t FirstBlockBits = 6;

    ValueStore() = default;
    explicit ValueStore(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            push_back(Variant());
    }

    size_t size() const { return m_size; }
    void push_back(Variant&& value)
    {
        if (m_blocks.empty() || m_blocks.back().size() == blockCapacity(m_blocks.size() - 1)) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(blockCapacity(m_blocks.size() - 1));
        }
        m_blocks.back().push_back(std::move(value));
        ++m_size;
    }
    Variant& operator[](size_t index)
    {
        const auto [block, offset] = locate(index);
        return m_blocks[block][offset];
    }
    const Variant& operator[](size_t index) const
    {
        const auto [block, offset] = locate(index);
        return m_blocks[block][offset];
    }

    // Calls f on every value in order.
    template <typename F>
    void forEach(F&& f)
    {
        for (auto& block : m_blocks) {
            for (Variant& value : block)
                f(value);
        }
    }

private:
    // Block 0 holds [0, 64), block k up to the full size [2^(k+5), 2^(k+6)),
    // then each full block the next BlockSize values.
    static constexpr size_t GrowingBlocks = BlockBits - FirstBlockBits + 1;
    static constexpr size_t blockCapacity(size_t block)
    {
        if (block == 0)
            return size_t{1} << FirstBlockBits;
        return block < GrowingBlocks ? size_t{1} << (block + FirstBlockBits - 1) : BlockSize;
    }
    static std::pair<size_t, size_t> locate(size_t index)
    {
        if (index < (size_t{1} << FirstBlockBits))
            return {0, index};
        if (index < BlockSize) {
            const size_t top = std::bit_width(index) - 1;
            return {top - FirstBlockBits + 1, index - (size_t{1} << top)};
        }
        return {GrowingBlocks - 1 + (index >> BlockBits), index & (BlockSize - 1)};
    }

    std::vector<std::vector<Variant>> m_blocks;
    size_t m_size = 0;
};

struct Column {
    QString name;
    int typeCode = typecode::None;
    int size = 0;  // declared length of text, precision of numbers, 0 when none
    // A DUMP(x, 16) column the caller asked to have undone
    // (Connection::QueryHexDumpsUndone): its values are x's own text.
    bool dumpUndone = false;
};

// A fully fetched query result: the columns and every value, row by row. Values
// are raw: NULL as Null, text as stored (trailing blanks kept), numbers as
// numbers, binary as bytes.
struct Rowset {
    std::vector<Column> columns;
    ValueStore values;  // rowCount x columns.size(), row-major
    qsizetype rowCount = 0;

    const Variant& value(qsizetype row, qsizetype column) const
    {
        return values[static_cast<size_t>(row * static_cast<qsizetype>(columns.size()) + column)];
    }
};

// A bound value for a ":name" placeholder of a statement.
struct BindValue {
    QString name;  // without the colon, any case
    Variant value;
};
using BindList = std::vector<BindValue>;

}  // namespace db
