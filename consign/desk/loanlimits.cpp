/*
 * Builds the two statements the rule check reads and runs that check in order: same title on loan,
 * rule lookup, loan limits, then the shelf count, stopping at the first refusal.
 */
#include "consign/desk/loanlimits.h"

#include "consign/desk/consignrecords.h"
#include "core/libdb.h"
#include "core/sysparams.h"

QString RuleLoansSql(const QString& certId)
{
    return QStringLiteral("SELECT lend_lst.cert_id, item.location, call_no_lst.circ_type_code, call_no_lst.call_no "
                          "FROM lend_lst, item, call_no_lst WHERE lend_lst.cert_id=") +
           LIB_SqlQuote(certId) + QStringLiteral(" AND lend_lst.prop_no=item.prop_no AND item.call_no=call_no_lst.call_no");
}

QString ShelfCountSql(const QString& callNo)
{
    return QStringLiteral("SELECT count(*) FROM item WHERE call_no=") + LIB_SqlQuote(callNo) +
           QStringLiteral(" AND book_stat_code=") + LIB_SqlQuote(kLendableBookState) +
           QStringLiteral(" AND book_lend_flag=") + LIB_SqlQuote(BookLendFlag::OnShelf);
}

bool LoanRuleRefusal(const SelectResult& loans, const RuleCopy& copy, const QString& readerType, QString& refusal,
                     qsizetype& ruleRow, const SelectResult* shelfCount)
{
    refusal.clear();
    if (!LIB_GetSysPara(4).toBool()) {
        // Data rows start at row 2, and column 3 is the loan's call number, so any loan of the
        // same title refuses.
        for (qsizetype r = 2; r <= loans.RowCount() + 1; ++r) {
            if (loans(r, 3).toText() == copy.callNo) {
                refusal = QStringLiteral("ELT118");
                return true;
            }
        }
    }
    const qint16 rule = FindCircRuleIndex(copy.location, copy.circType, readerType);
    if (rule < 0) {
        refusal = QStringLiteral("ELT119");
        return true;
    }
    // The rule's index is 0-based, and gvarCircRule's data rows start at 2.
    ruleRow = rule + 2;
    refusal = LoanLimitRefusal(loans, copy.location, copy.circType, ruleRow);
    // A copy held for this reader is already out of the shelf's count, so the shelf is not counted
    // for it.
    if (!refusal.isEmpty() || copy.heldForReader)
        return true;
    SelectResult counted;
    if (!shelfCount) {
        gstrSQL = ShelfCountSql(copy.callNo);
        gintRet = LIB_DB_SelectByKey(gstrSQL, counted);
        // A failed count leaves gintRet and gstrSQL set for the caller's report.
        if (gintRet != 0)
            return false;
        shelfCount = &counted;
    }
    // Two copies on the shelf with two kept by the rule gives ELT122.
    if ((*shelfCount)(2, 0).toDouble() <= gvarCircRule(ruleRow, kRuleKeepCopies).toDouble())
        refusal = QStringLiteral("ELT122");
    return true;
}
