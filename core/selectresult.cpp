#include "core/selectresult.h"

#include "platform/runtime/runtimeerror.h"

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

qsizetype SelectResult::indexOf(qsizetype row, int column) const
{
    requireAssigned();
    if (row < 0 || row > d->rows + 2 || column < 0 || column > d->fields)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return row * (d->fields + 1) + column;
}

const Variant& SelectResult::cell(qsizetype row, int column) const
{
    return d->cells[static_cast<size_t>(indexOf(row, column))];
}

Variant& SelectResult::operator()(qsizetype row, int column)
{
    const qsizetype index = indexOf(row, column);
    return d->cells[static_cast<size_t>(index)];  // non-const d detaches a shared table first
}

SelectResult SelectResult::Allocate(qsizetype rows, int fields)
{
    SelectResult result;
    result.d = new Data;
    result.d->rows = rows;
    result.d->fields = fields;
    result.d->header[0] = Variant(static_cast<qint64>(rows));
    result.d->header[1] = Variant(fields);
    result.d->cells.resize(static_cast<size_t>((rows + 3) * (fields + 1)));
    return result;
}

Variant* SelectResult::rowData(qsizetype row)
{
    return &d->cells[static_cast<size_t>(indexOf(row, 0))];
}
