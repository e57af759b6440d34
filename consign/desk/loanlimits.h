#pragma once

// A reader's loans counted against a circulation rule's two loan limits:
// limt_lend_qty (loans of one circulation type at a location) and
// max_lend_qty (loans at a location), and the whole rule check of a loan.
// The request, the desk loan and the allocation's hold loan read the
// reader's loans as rows of (cert_id, item.location, circ_type_code,
// call_no) (RuleLoansSql) and refuse at the limit.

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

// The reader's loans as the rule checks count them: cert_id, the copy's
// location, its title's circulation type and call number.
QString RuleLoansSql(const QString& certId);

// The title's lendable copies on the shelf, counted (one row): the copies a
// rule keeps in the library are counted among them.
QString ShelfCountSql(const QString& callNo);

// The copy a loan would lend, as the rule check sees it.
struct RuleCopy {
    QString location;
    QString circType;
    QString callNo;
    // A reservation held for the reader: his already, out of the shelf's count.
    bool heldForReader = false;
};

// The circulation rule's check of a loan of the copy to a reader of type
// readerType holding loans (RuleLoansSql), the same for the desk loan and
// the allocation's hold loan: "ELT118" he has a copy of the title on loan
// (unless system parameter 4 allows a second), "ELT119" no rule covers him,
// "ELT120" or "ELT121" a loan limit of the rule reached, "ELT122" no more
// copies on the shelf than the rule keeps there; "" when the loan may go,
// ruleRow then the rule's row of gvarCircRule. The shelf is counted here
// unless the caller has read ShelfCountSql (shelfCount). False when the
// count could not be read (the failure recorded for the caller's report).
bool LoanRuleRefusal(const SelectResult& loans, const RuleCopy& copy, const QString& readerType, QString& refusal,
                     qsizetype& ruleRow, const SelectResult* shelfCount = nullptr);
