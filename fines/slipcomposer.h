#pragma once

// Slips: receipts and notices of single transactions of a reader (an overdue
// fine, a loan, a return, a payment, a loss compensation, a recall, a
// due-date reminder), one slip text per slip row, composed from the plain-text
// templates a library words for itself under CFG\LT, or, where a library has
// no such file, from the built-in layout of the slip's kind.
//
// Slip rows: an array indexed (row, column), rows 0..N and columns 0..K.
// Row 0 and column 0 are never read; rows 1..N are one slip each. The kind
// is the text in the last column (K) of row 1 and holds for every row; it
// is matched exactly, letter case included, and any other text (the empty
// one too) is the loss-compensation slip. What the other columns mean
// depends on the kind: see the tables in slipcomposer.cpp.
//
// A template is read afresh for every slip, whole, in the workstation's code
// page (a UTF-8 file is recognised as every text file the client reads is).
// Its placeholders ("[姓名]" and the others of the kind) are replaced in the
// kind's order, every occurrence, each on the text the replacement before it
// left, so a value holding a later placeholder's name is replaced in its
// turn; a placeholder of another kind stays as written. A template path that
// names no regular file (nothing there, or a folder) counts as missing, as
// does an empty file: the slip then takes the built-in layout. This file
// system has no hidden or system attribute, so every regular file counts.

#include "print/printdata.h"

#include <QString>

// The routine of one kind: the slip text of slip i (0-based; it reads row
// i + 1) from the kind's template, or "" when the template is missing or
// empty. A row lacking a column the kind reads, an amount that must be a
// number and is not, or a template that exists but cannot be read raise a
// run-time error.
QString FillForceAsbSlip(const PrintDataArray& rows, qint32 i);
// "OverAsback" in row 1 reads LT_ExceedAsb.ini, any other kind LT_RetAsb.ini.
QString FillAsbSlip(const PrintDataArray& rows, qint32 i);
QString FillExceedFineSlip(const PrintDataArray& rows, qint32 i);
QString FillLendSlip(const PrintDataArray& rows, qint32 i);
QString FillReturnSlip(const PrintDataArray& rows, qint32 i);
QString FillMoneySlip(const PrintDataArray& rows, qint32 i);
QString FillPrintFeeSlip(const PrintDataArray& rows, qint32 i);
QString FillRegSlip(const PrintDataArray& rows, qint32 i);
QString FillLossSlip(const PrintDataArray& rows, qint32 i);

// The built-in layout of row `row` as the kind of row 1 lays it out; lines
// end in CR LF. Raises as the routines above do.
QString BuiltInSlip(const PrintDataArray& rows, qint32 row);

// One composition run, slipsPerRow (1 or 2) slips to a print row:
//   glngPrintRows = N (N = the rows' upper bound), or (N + 1) \ 2 for two a
//   row, and glngPrintCols = slipsPerRow, both before any slip is composed;
//   every slip from its template or its built-in layout; slip i at row i + 1,
//   column 1, or two a row at row i \ 2 + 1, column 1 for an even i and 2 for
//   an odd one; the result (rows 0..N, columns 0..slipsPerRow, the rest
//   empty) replaces gvarPrintData at the end.
// A failure ends the run silently and leaves gvarPrintData as it was (the
// two counts as set); so does a run over rows without a row 1.
void BuildSlips(const PrintDataArray& rows, qint32 slipsPerRow);
