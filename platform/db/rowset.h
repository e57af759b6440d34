#pragma once

#include "platform/runtime/variant.h"

#include <QString>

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
// it already holds.
class ValueStore {
public:
    static constexpr size_t BlockBits = 14;
    static constexpr size_t BlockSize = size_t{1} << BlockBits;

    ValueStore() = default;
    explicit ValueStore(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            push_back(Variant());
    }

    size_t size() const { return m_size; }
    void push_back(Variant&& value)
    {
        if ((m_size & (BlockSize - 1)) == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(BlockSize);
        }
        m_blocks.back().push_back(std::move(value));
        ++m_size;
    }
    Variant& operator[](size_t index) { return m_blocks[index >> BlockBits][index & (BlockSize - 1)]; }
    const Variant& operator[](size_t index) const { return m_blocks[index >> BlockBits][index & (BlockSize - 1)]; }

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
