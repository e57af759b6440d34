#pragma once

// The few Oracle functions and views the client's SQL uses that neither
// backend has: DUMP, UNISTR and NLS_DATABASE_PARAMETERS. Both backends give
// the same text for them; SQLite runs the C++ below as SQL functions,
// PostgreSQL the session's own copies created from postgresFunctions().
//
// The layer keeps all text as Unicode, so DUMP shows a text the way the
// server shows national-character text (NVARCHAR2 in AL16UTF16): two bytes a
// UTF-16 unit, high byte first. That is the form the MARC layer decodes.

#include <QString>
#include <QStringList>

namespace db::oracle {

// The character set DUMP names with a format above 1000.
inline constexpr const char* kDumpCharacterSet = "AL16UTF16";

// DUMP(value, format) of a text value, for format 8, 10 or 16 (octal, decimal
// or hexadecimal bytes without leading zeros) or the same plus 1000 (with the
// character set):
//   DUMP('AB', 16)   = "Typ=1 Len=4: 0,41,0,42"
//   DUMP('中', 1016) = "Typ=1 Len=2 CharacterSet=AL16UTF16: 4e,2d"
// NULL and the empty text (which the server holds as NULL) give "NULL".
// Throws DbError ORA-01481 for any other format.
QString Dump(const QString& value, int format);
inline constexpr int kDefaultDumpFormat = 10;

// UNISTR(text): every "\xxxx" (four hexadecimal digits, a UTF-16 unit; a
// surrogate pair as two escapes) becomes its character, "\\" a backslash,
// anything else stays. The empty result is NULL (a null QString).
// Throws DbError ORA-30186 for any other backslash or an unpaired surrogate.
QString Unistr(const QString& text);

// The server's NLS database parameters as a derived table in SQL both
// backends take: "(SELECT 'NLS_RDBMS_VERSION' AS parameter, ... AS value ...)".
QString NlsDatabaseParametersTable();

// The functions as a PostgreSQL session creates them in its own temporary
// schema (no privilege beyond TEMP, whatever the search path); statements
// call them as pg_temp.dump and pg_temp.unistr.
QStringList PostgresFunctions();

}  // namespace db::oracle
