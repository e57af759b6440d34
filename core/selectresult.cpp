/*
 * Implements a select's result table. Rows 0 and 1 are header rows held in head, and data rows
 * start at row 2 in values, stored row by row with fields columns. One extra column and one extra
 * row past the table are kept sparsely in spare. Every accessor throws type mismatch on an
 * unassigned result and subscript out of range outside the bounds. Writes through operator()
 * detach shared data and drop any cached FindRow index; FindRow builds that index one column at a
 * time, under a lock.
 */
#include "core/selectresult.h"

#include "platform/runtime/runtimeerror.h"

namespace {
// Returned for a spare cell never written, so a read does not create an entry.
const Variant emptyCell;
}

void SelectResult::requireAssigned() const
{
    if (!d)
        throw RuntimeError(vbErr::TypeMismatch);
}

const Variant& SelectResult::Header(int index) const
{
    requireAssigned();
    if (index < 0 || index > 2)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return d->header[index];
}

qsizetype SelectResult::RowCount() const
{
    requireAssigned();
    return d->rows;
}

int SelectResult::FieldCount() const
{
    requireAssigned();
    return d->fields;
}

void SelectResult::checkBounds(qsizetype row, int column) const
{
    requireAssigned();
    // Both bounds are inclusive, so row d->rows + 2 and column d->fields are the spare edge: with
    // 3 rows and 4 fields, row 5 and column 4 are allowed.
    if (row < 0 || row > d->rows + 2 || column < 0 || column > d->fields)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
}

const Variant& SelectResult::cell(qsizetype row, int column) const
{
    checkBounds(row, column);
    const Data& data = *d;
    if (column == data.fields || row == data.rows + 2) {
        // The spare key is row * (fields + 1) + column: with 4 fields, row 5 and column 4 give key
        // 29.
        const auto it = data.spare.find(row * (data.fields + 1) + column);
        return it == data.spare.end() ? emptyCell : it->second;
    }
    if (row < 2)
        return data.head[static_cast<size_t>(row * data.fields + column)];
    return data.values[static_cast<size_t>((row - 2) * data.fields + column)];
}

Variant& SelectResult::operator()(qsizetype row, int column)
{
    checkBounds(row, column);
    Data& data = *d;  // detaches a shared table first
    data.dropIndex();
    if (column == data.fields || row == data.rows + 2)
        return data.spare[row * (data.fields + 1) + column];
    if (row < 2)
        return data.head[static_cast<size_t>(row * data.fields + column)];
    return data.values[static_cast<size_t>((row - 2) * data.fields + column)];
}

SelectResult SelectResult::Allocate(qsizetype rows, int fields)
{
    return Adopt(rows, fields, db::ValueStore(static_cast<size_t>(rows * fields)));
}

SelectResult SelectResult::Adopt(qsizetype rows, int fields, db::ValueStore&& values)
{
    Q_ASSERT(values.size() == static_cast<size_t>(rows * fields));
    SelectResult result;
    result.d = new Data;
    result.d->rows = rows;
    result.d->fields = fields;
    result.d->header[0] = Variant(static_cast<qint64>(rows));
    result.d->header[1] = Variant(fields);
    result.d->head.resize(static_cast<size_t>(2 * fields));
    result.d->values = std::move(values);
    return result;
}

Variant* SelectResult::headData()
{
    d->dropIndex();
    return d->head.data();
}

void SelectResult::GiveBackValues(db::ValueStore& into)
{
    // Only a table that is not shared hands over its store; a shared one keeps its rows.
    if (!d || d.constData()->ref.loadRelaxed() != 1)
        return;
    into = std::move(d->values);
    d->values = db::ValueStore();
    d->rows = 0;
    d->header[0] = Variant(static_cast<qint64>(0));
    d->dropIndex();
}

db::ValueStore& SelectResult::values()
{
    d->dropIndex();
    return d->values;
}

qsizetype SelectResult::FindRow(int column, const QString& key) const
{
    requireAssigned();
    const Data& data = *d;
    // An empty table answers -1 before the column is checked.
    if (data.rows == 0)
        return -1;
    if (column < 0 || column >= data.fields)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    const QMutexLocker locked(&data.indexLock);
    auto built = data.index.find(column);
    if (built == data.index.end()) {
        QHash<QString, qsizetype> rows;
        rows.reserve(data.rows);
        // From the last row up, so that a key's first row is the one kept.
        for (qsizetype row = data.rows - 1; row >= 0; --row)
            rows.insert(data.values[static_cast<size_t>(row * data.fields + column)].toText(), row + 2);
        built = data.index.emplace(column, std::move(rows)).first;
    }
    const auto found = built->second.constFind(key);
    return found == built->second.cend() ? -1 : *found;
}
