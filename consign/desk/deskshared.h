#pragma once

// What the desk's windows and routines share: their grids' marker colour,
// amounts of money as the desk compares and shows them, quoting, and the
// reader's loans as the desk reads them.

#include "core/libdb.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <cmath>

// The desk's marker colour for the current row and the rows just changed.
inline constexpr qint32 kMarkedRowColor = 0xFFFFC0;

// Amounts are compared as the desk shows them, to the cent: a debt of
// 9.995 yuan summed from binary fractions is no less than 10.00.
inline qint64 Cents(double yuan)
{
    return std::llround(yuan * 100.0);
}

inline QString Money(double yuan)
{
    return rt::Format(Variant(yuan), QStringLiteral("0.00"));
}

inline QString Quote(const QString& text)
{
    return LIB_SqlQuote(text);
}

// A reader's loans with their copies, oldest first: the reader's page lists
// them and the eligibility checks count them.
inline QString ReaderLoansSql(const QString& certId)
{
    return QStringLiteral(" SELECT lend_lst.cert_id, ") +
           QStringLiteral("        lend_lst.prop_no, lend_lst.lend_date, lend_lst.norm_ret_date, ") +
           QStringLiteral("        item.marc_rec_no, item.bar_code, item.call_no, item.book_stat_code, ") +
           QStringLiteral("        item.location, item.book_lend_flag ") + QStringLiteral("   FROM lend_lst, item") +
           QStringLiteral("  WHERE lend_lst.cert_id = ") + Quote(certId) +
           QStringLiteral("    AND lend_lst.prop_no = item.prop_no") + QStringLiteral("  ORDER BY lend_lst.lend_date ");
}

// The loan a return takes back, found by its copy's barcode, with the copy,
// the reader and his card, all four locked in the order every desk locks
// them (docs/database.md, "The order of a desk's locks"): PostgreSQL locks
// the rows of a joined FOR UPDATE table by table in the order FROM names
// them.
inline QString ReturnLoanSql(const QString& barcode)
{
    return QStringLiteral(" SELECT lend_lst.norm_ret_date, ") +
           QStringLiteral("        lend_lst.rule_no_f, item.prop_no, item.marc_rec_no, item.location, ") +
           QStringLiteral("        item.call_no, item.bar_code, item.book_stat_code, item.book_lend_flag, ") +
           QStringLiteral("        lend_lst.attachment, reader.cert_id, reader.redr_type_code, ") +
           QStringLiteral("        reader.lend_grd, reader.id_card, reader.name, reader.dept, reader.sex, ") +
           QStringLiteral("        reader.volt_flag, reader.debt_flag, reader.total_lend_qty, ") +
           QStringLiteral("        reader.year_lend_qty, reader.redr_flag, reader.sex, reader.sex, reader.sex, ") +
           QStringLiteral("        reader_cert.cert_flag, reader_cert.bgn_date, reader_cert.end_date, ") +
           QStringLiteral("        item.price, reader_cert.redr_cert_id, lend_lst.lend_date ") +
           QStringLiteral("   FROM lend_lst,item, reader, reader_cert") +
           QStringLiteral("  WHERE item.bar_code = ") + LIB_SqlQuoteLookup(barcode) +
           QStringLiteral("    AND item.prop_no = lend_lst.prop_no") +
           QStringLiteral("    AND lend_lst.cert_id = reader.cert_id") +
           QStringLiteral("    AND reader_cert.cert_id = reader.cert_id") + QStringLiteral(" FOR UPDATE");
}

// The reader's own row, locked by every desk operation that checks the
// reader's limits (a request, a loan at the desk, the hold loan of an
// allocation) before it reads what it counts. A lock on the loans or
// requests he has would not stop another desk from adding one: rows not yet
// there lock nothing, and after a wait the server returns only the rows of
// the statement's snapshot. It is taken in the one order of a desk's locks
// (docs/database.md), after the title's and the copy's, before his card.
// His rows read after this lock need no lock of their own; a return locks
// its loan before the reader and would deadlock with a desk locking them.
inline QString ReaderLockSql(const QString& certId)
{
    return QStringLiteral("SELECT cert_id FROM reader WHERE cert_id=") + Quote(certId) + QStringLiteral(" FOR UPDATE");
}
