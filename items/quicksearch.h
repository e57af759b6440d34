#pragma once

// The quick search of the item information window: one term typed on its
// toolbar and one search path (a code of gSearchPath) give the statement
// that selects the record numbers found. The paths:
//   "91" call numbers (call_no_lst.call_no),
//   "92" property numbers (indi_acct.prop_no),
//   "93" item barcodes (indi_acct.bar_code),
//   any other code an index group of marc_idx, "05" the ISBNs.
// Every path matches the term as a prefix. The term is not escaped: a "%"
// or "_" typed in it is a wildcard, and a backslash is a plain character on
// both backends.

#include <QString>

// The term as the box's text is searched: trimmed and upper-cased, without
// its stop words where the path's index group has them, its blanks folded
// on an index path (a code not beginning with "9"), and cut to the width of
// an index term (gintIdxTermBytes bytes of the code page). Empty when nothing
// is left to search.
QString QuickSearchTerm(const QString& code, const QString& boxText);

// The select of the record numbers matching a prepared, non-empty term on
// the path. The copy columns take LIB_SqlQuoteLookup, the index terms
// BM_SqlTextLiteral, so that a term no stored value can hold finds nothing;
// an ISBN term with another form ("05") looks for both.
QString QuickSearchStatement(const QString& code, const QString& term);

// The same hits as rows of the index (or copy) table, a record number once
// for each of its rows that match: read in the order of the path's index,
// its first rows come as soon as the index is reached. A distinct select
// gives its first row only once it has read every match on PostgreSQL (it
// gathers them in a hash), which for a prefix half the library shares is
// tens of milliseconds before the first screenful. The reader of these rows
// drops a number it has met already.
QString QuickSearchRowsStatement(const QString& code, const QString& term);
