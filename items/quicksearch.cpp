/*
 * Turns the quick-search box text into a term and builds the select of record numbers matching it
 * on one path. QuickSearchTerm prepares the term first; QuickSearchStatement and
 * QuickSearchRowsStatement then differ only in their select list, since both pass it to
 * HitStatement, which picks the table and column from the path code.
 */
#include "items/quicksearch.h"

#include "core/libdb.h"
#include "core/texthelpers.h"
#include "core/unicodemarc.h"
#include "marc/searchterms.h"
#include "platform/runtime/strings.h"

QString QuickSearchTerm(const QString& code, const QString& boxText)
{
    QString term = rt::Trim(boxText).toUpper();
    if (BM_IsStopwordGroup(code))
        term = BM_RemoveStopwords(term);
    // Call numbers, property numbers and barcodes keep their blanks as typed.
    if (!code.startsWith(u'9'))
        term = LIB_TrimBlanks(term);
    // Keeps only the leading characters that BM_CharsWithinBytes counts as fitting in
    // gintIdxTermBytes.
    return term.left(BM_CharsWithinBytes(term, gintIdxTermBytes));
}

namespace {

// The statement of the path's hits with the select list given.
QString HitStatement(const QString& select, const QString& code, const QString& term)
{
    // Every path matches as a prefix: the term "AB" gives the pattern "AB%".
    const QString pattern = term + u'%';
    if (code == u"91")
        return select + QStringLiteral(" FROM call_no_lst WHERE call_no LIKE ") + LIB_SqlQuoteLookup(pattern);
    if (code == u"92")
        return select + QStringLiteral(" FROM indi_acct WHERE prop_no LIKE ") + LIB_SqlQuoteLookup(pattern);
    if (code == u"93")
        return select + QStringLiteral(" FROM indi_acct WHERE bar_code LIKE ") + LIB_SqlQuoteLookup(pattern);
    const QString head = select + QStringLiteral(" FROM marc_idx WHERE marc_idx_grp = ") + LIB_SqlQuote(code);
    // On the ISBN path, when BM_IsbnSearchForm gives another form of the term, a match on either
    // form is a hit; an empty form falls through to the single LIKE below.
    if (code == u"05") {
        const QString variant = BM_IsbnSearchForm(term);
        if (!variant.isEmpty()) {
            return head + QStringLiteral(" AND  ( marc_idx_cont LIKE ") + BM_SqlTextLiteral(pattern) +
                   QStringLiteral(" OR marc_idx_cont LIKE ") + BM_SqlTextLiteral(variant + u'%') + u')';
        }
    }
    return head + QStringLiteral(" AND  marc_idx_cont LIKE ") + BM_SqlTextLiteral(pattern);
}

}  // namespace

QString QuickSearchStatement(const QString& code, const QString& term)
{
    return HitStatement(QStringLiteral("SELECT distinct marc_rec_no"), code, term);
}

QString QuickSearchRowsStatement(const QString& code, const QString& term)
{
    return HitStatement(QStringLiteral("SELECT marc_rec_no"), code, term);
}
