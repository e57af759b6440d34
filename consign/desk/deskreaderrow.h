#pragma once

// The columns of the desk reader row (frmConsign::m_varCurRedr): the reader,
// the card scanned and the limits of the reader's type, one row of a
// SelectResult, data row 2. The reader loading selects columns 0 to 12 and
// 18 to 20 from the database and fills the others from the reader type table
// loaded at login; the request, lending and hand-over read them by these
// numbers.

#include "core/libdb.h"

#include <QString>

namespace DeskReader {
inline constexpr int Row = 2;  // the one data row of the result

inline constexpr int CertId = 0;         // reader.cert_id
inline constexpr int TypeCode = 1;       // reader.redr_type_code
inline constexpr int LendGrade = 2;      // reader.lend_grd
inline constexpr int IdCard = 3;         // reader.id_card
inline constexpr int Name = 4;           // reader.name
inline constexpr int Dept = 5;           // reader.dept, the unit code as stored
inline constexpr int Sex = 6;            // reader.sex, "M" or "F"
inline constexpr int ViolationCount = 7; // reader.volt_flag, rewritten by the loading
inline constexpr int Debt = 8;           // reader.debt_flag, in yuan
inline constexpr int TotalLoans = 9;     // reader.total_lend_qty
inline constexpr int YearLoans = 10;     // reader.year_lend_qty
inline constexpr int ReaderFlag = 11;    // reader.redr_flag, "0" cancelled
inline constexpr int CancelDay = 12;     // reader.redr_del_day
inline constexpr int TypeName = 13;      // reader_type.redr_type_name
inline constexpr int CheckValidity = 14; // reader_type.chk_validity_period, "1" checks the card's period
inline constexpr int MaxLoans = 15;      // reader_type.max_lend_qty
inline constexpr int MaxDebt = 16;       // reader_type.max_debt_amt
inline constexpr int MaxRequests = 17;   // reader_type.max_rele_qty
inline constexpr int CardFlag = 18;      // reader_cert.cert_flag: "0" refused, "2" lost
inline constexpr int CardFrom = 19;      // reader_cert.bgn_date
inline constexpr int CardTo = 20;        // reader_cert.end_date
inline constexpr int MaxKeepDays = 21;   // reader_type.max_rele_days

// The row's 22 columns as the database gives them, the reader's rows locked
// reader first and card second, as every desk locks a reader's rows
// (docs/database.md, "The order of a desk's locks"). Columns 13 to 17 and 21
// only hold places for the reader type's limits.
inline QString ReaderWithCardSql(const QString& condition)
{
    return QStringLiteral(" SELECT reader.cert_id, ") +
           QStringLiteral("        reader.redr_type_code, reader.lend_grd, reader.id_card, reader.name, ") +
           QStringLiteral("        reader.dept, reader.sex, reader.volt_flag, reader.debt_flag, ") +
           QStringLiteral("        reader.total_lend_qty, reader.year_lend_qty, reader.redr_flag, ") +
           QStringLiteral("        reader.redr_del_day, ") + QStringLiteral("        reader.sex, ").repeated(5) +
           QStringLiteral("        reader_cert.cert_flag, reader_cert.bgn_date, ") +
           QStringLiteral("        reader_cert.end_date, reader.sex ") + QStringLiteral("   FROM reader, reader_cert") +
           QStringLiteral("  WHERE ") + condition + QStringLiteral("    AND reader_cert.cert_id = reader.cert_id") +
           QStringLiteral("    FOR UPDATE");
}

// The reader loading's row: the reader of the card scanned.
inline QString ReaderByCardSql(const QString& card)
{
    return ReaderWithCardSql(QStringLiteral("reader_cert.redr_cert_id = ") + LIB_SqlQuoteLookup(card));
}

// A requester's row: the reader with his valid card.
inline QString RequesterSql(const QString& certId)
{
    return ReaderWithCardSql(QStringLiteral("reader.cert_id=") + LIB_SqlQuote(certId) +
                             QStringLiteral("    AND reader_cert.cert_flag=") + LIB_SqlQuote(QStringLiteral("1")));
}

// Whether a reader's lending grade is below a title's. The request, the
// lending and the hand-over compare the two codes as the queries return
// them, as texts, so that the desk and the hand-over refuse the same
// readers: grade "9" is not below "10".
inline bool LendGradeBelow(const QString& readerGrade, const QString& titleGrade)
{
    return readerGrade < titleGrade;
}
}  // namespace DeskReader
