#pragma once

// A reader's loans counted against a circulation rule's two loan limits:
// limt_lend_qty (loans of one circulation type at a location) and
// max_lend_qty (loans at a location). The request and the lending read the
// reader's loans as rows of (cert_id, item.location, circ_type_code,
// call_no) and refuse at the limit.

#include "core/selectresult.h"

#include <QString>

struct LoanCounts {
    qint64 atLocation = 0;
    qint64 ofTypeAtLocation = 0;
};

// The loans (column 1 the copy's location, column 2 the title's circulation
// type) at the location, and those of them of the circulation type.
inline LoanCounts CountLoansAtLocation(const SelectResult& loans, const QString& location, const QString& circType)
{
    LoanCounts counts;
    for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
        if (loans(r, 1).toText() != location)
            continue;
        ++counts.atLocation;
        if (loans(r, 2).toText() == circType)
            ++counts.ofTypeAtLocation;
    }
    return counts;
}
