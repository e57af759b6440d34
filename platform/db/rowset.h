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

struct Column {
    QString name;
    int typeCode = typecode::None;
    int size = 0;  // declared length of text, precision of numbers, 0 when none
};

// A fully fetched query result: the columns and every value, row by row. Values
// are raw: NULL as Null, text as stored (trailing blanks kept), numbers as
// numbers, binary as bytes.
struct Rowset {
    std::vector<Column> columns;
    std::vector<Variant> values;  // rowCount x columns.size(), row-major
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
