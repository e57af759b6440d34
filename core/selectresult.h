#pragma once

#include "platform/db/rowset.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QMutex>
#include <QSharedDataPointer>

#include <unordered_map>
#include <vector>

// The result of every query of the system, laid out as the original kept it:
//   element 0, the header: [0] the row count, [1] the field count, [2] empty;
//   element 1, the table, addressed (row, column) with rows 0 .. row count + 2
//     and columns 0 .. field count: row 0 the field names, row 1 the type
//     codes, rows 2 .. row count + 1 the values (field i of result row k is
//     cell (k + 2, i)), the last row and the last column spare and empty;
//   element 2: empty.
// A result that was never assigned is Empty: reading it is error 13. Reading
// outside its bounds is error 9. Copies share their cells until one changes.
class SelectResult {
public:
    SelectResult() = default;

    bool IsEmpty() const { return !d; }

    // Element 0.
    const Variant& Header(int index) const;
    qsizetype RowCount() const;
    int FieldCount() const;

    // Element 1: the cell at (row, column).
    const Variant& operator()(qsizetype row, int column) const { return cell(row, column); }
    Variant& operator()(qsizetype row, int column);
    const Variant& cell(qsizetype row, int column) const;
    qsizetype UBoundRow() const { return RowCount() + 2; }

    // The first value row (2 ..) whose cell in the column reads as the key,
    // or -1. A code table is looked up per row of every list it names, so
    // the column's rows are indexed at the first look-up and the index is
    // dropped by any write into the table.
    qsizetype FindRow(int column, const QString& key) const;
    int UBoundColumn() const { return FieldCount(); }

    // For the query layer: a table of empty cells, or one that takes over
    // rows x fields values (row-major) without copying them. The caller fills
    // the names and type codes (headData: fields names, then fields codes)
    // and may rewrite the values in place before handing the result on.
    static SelectResult Allocate(qsizetype rows, int fields);
    static SelectResult Adopt(qsizetype rows, int fields, db::ValueStore&& values);
    Variant* headData();
    db::ValueStore& values();
    // For the query layer: moves the values into `into` when no copy of the
    // result shares them, so that they are freed where the layer made them
    // (a batch read on a thread of its own); the result keeps no values.
    // Nothing when a copy shares them.
    void GiveBackValues(db::ValueStore& into);

private:
    // The names and codes, and the values, are kept apart from the spare row
    // and column, which only hold what a caller writes into them.
    struct Data : QSharedData {
        Variant header[3];
        qsizetype rows = 0;
        int fields = 0;
        std::vector<Variant> head;
        db::ValueStore values;
        std::unordered_map<qsizetype, Variant> spare;

        // Copies share the index with the cells; a detached copy starts
        // without one.
        Data() = default;
        Data(const Data& other)
            : QSharedData(other), header{other.header[0], other.header[1], other.header[2]}, rows(other.rows),
              fields(other.fields), head(other.head), values(other.values), spare(other.spare)
        {
        }
        Data& operator=(const Data&) = delete;
        void dropIndex()
        {
            const QMutexLocker locked(&indexLock);
            index.clear();
        }
        mutable QMutex indexLock;
        mutable std::unordered_map<int, QHash<QString, qsizetype>> index;
    };
    void requireAssigned() const;
    void checkBounds(qsizetype row, int column) const;

    QSharedDataPointer<Data> d;
};
