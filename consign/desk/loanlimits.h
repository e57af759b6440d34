#pragma once

// A reader's loans counted against a circulation rule's two loan limits:
// limt_lend_qty (loans of one circulation type at a location) and
// max_lend_qty (loans at a location). The request and the lending read the
// reader's loans as rows of (cert_id, item.location, circ_type_code,
// call_no) and refuse at the limit.

#include "circrules/circrules.h"
#include "core/codetables.h"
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

// The refusal of a loan or a request by the circulation rule of row ruleRow
// (of gvarCircRule) at the location: "ELT120" at max_lend_qty, "ELT121" at
// limt_lend_qty, "" below both.
inline QString LoanLimitRefusal(const SelectResult& loans, const QString& location, const QString& circType,
                                qsizetype ruleRow)
{
    const LoanCounts counts = CountLoansAtLocation(loans, location, circType);
    if (counts.atLocation >= gvarCircRule(ruleRow, kRuleLocationLimit).toDouble())
        return QStringLiteral("ELT120");
    if (counts.ofTypeAtLocation >= gvarCircRule(ruleRow, kRuleTypeLimit).toDouble())
        return QStringLiteral("ELT121");
    return QString();
}
