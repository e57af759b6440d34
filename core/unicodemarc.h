#pragma once

// How the database stores MARC text, learnt once per connection, and what the
// query layer needs to read it in either form.
//
// A database of the suite keeps the record pieces (marc_data) and the brief
// columns of marc either as text of the workstation's code page (byte
// storage, pieces of at most 2000 bytes) or as Unicode text, which the
// client fetches through DUMP(x, 16) and decodes itself.

#include <QString>

// Set by LIB_DB_Connect from the probes below; kept for the run.
extern bool gblnUnicodeMarc;      // true: MARC text is stored as Unicode
extern bool gblnWideMarcTable;    // the marc table has more than 10 columns
extern qint16 gintIdxTermBytes;   // the byte limit of index terms and search boxes

// True when the first column of "select marc03 from marc_data where rownum=1"
// is declared wider than 2000 (the text is left in gstrSQL). Failures are not
// trapped: they reach the caller.
bool BM_IsUnicodeMarc();
// True when "select * from marc where rownum=1" has more than 10 columns (the
// text is left in gstrSQL). Failures reach the caller.
bool BM_IsWideMarcTable();
// 60.
qint16 BM_IndexTermMaxBytes();

// The text a DUMP(x, 16) text stands for, its bytes taken as UTF-16 units high
// byte first: "Typ=1 Len=4: 0,41,0,42" gives "AB". "NULL", the empty text and
// a text without ":" give the empty text; an odd last byte is the high byte
// of a last character whose low byte is 0. A piece that is no hexadecimal
// number is run-time error 13, one above ff error 6.
QString BM_DecodeDump(const QString& dump);

// The select of a brief-record query with every select-list item that names
// a MARC brief column (M_TITLE, M_AUTHOR, ...) wrapped in DUMP(..., 16), as
// LIB_DB_SelectMarc runs it in Unicode storage:
//   "select m_title, marc_rec_no from marc where x"
//   -> "SELECT  dump(M_TITLE,16) ,MARC_REC_NO FROM  marc where x"
// The lower-case select, distinct and from are taken wherever they stand,
// inside other words too; every item comes back in upper case; an item with
// a comma inside it is cut at the comma. A query it cannot take apart
// becomes invalid SQL and fails as a select.
QString DumpMarcBriefColumns(const QString& sql);
