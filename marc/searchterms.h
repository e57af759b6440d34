#pragma once

// Preparing a search term typed at the client for comparison with the index
// terms of marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont): the search
// paths offered, stop words and stop characters, the byte-limited cut, the
// ISBN forms, and the SQL literal of a term. The search windows chain these:
// upper case and trim, drop stop words when the path's group asks for it,
// fold blanks, cut to gintIdxTermBytes, quote.

#include <QString>

// Reads the search paths again from section "使用检索途径" of BM_MarcIDX.ini
// in the BaseParam folder: keys "001", "002", ... up to the first missing or
// empty one, each value name:code:number, into gSearchPath from entry 0.
// gintSearchPathCount stays as the login set it, and the list is never left
// shorter than it: entries the file no longer holds keep what they held.
// Without a first key the list is left alone. A number that is not a whole
// 16-bit number stops the reading: it is reported, logged with the file's
// path, and the entries read before it stay. Always true.
bool BM_LoadSearchPaths();

// True when the first CNMARC index group (gMarcIdxPara, type 0) with this
// code carries stop-word flag 1; false for any other flag or no such group.
bool BM_IsStopwordGroup(const QString& groupCode);

// The term trimmed, without the characters of gStopword 2 and then of
// gStopword 3, without the words listed in gStopword 0 (a word matches in
// upper case, so the list holds upper case), its words joined by single
// blanks, and then without every occurrence of each item of gStopword 1.
// What the last step leaves is not trimmed again.
QString BM_RemoveStopwords(const QString& term);

// How many leading characters (UTF-16 units) of the text to keep so that
// they take at most byteLimit bytes of the code page, blanks at the end of
// the kept part not counted. When the whole text takes fewer bytes than the
// limit: its length + 1. A character is never split, a surrogate pair
// included; a lone surrogate counts two bytes.
qint16 BM_CharsWithinBytes(const QString& text, qint16 byteLimit);

// A 13-character EAN as the hyphenated term the index holds:
//   978 + 9 digits -> the ISBN-10 with its check digit recomputed
//     ("9787501234566" -> "7-5012-3456-6"), the publisher part as long as the
//     ranges of group 7 make it; a body that is not all digits comes
//     hyphenated without a check digit;
//   977 -> the ISSN form of its digits 4 to 10 ("0317-847");
//   anything else, 979 included (such an ISBN has no 10-digit form), and any
//   term not 13 characters long: unchanged.
QString BM_EanToIsbn(const QString& term);

// The other form of an ISBN term to search beside it, without check digit:
//   13 characters with "-" (an ISBN-10)  -> "978-" + its first 12;
//   17 characters with "-" (an ISBN-13)  -> its characters 5 to 16;
//   10 characters without "-"            -> "978" + its first 9;
//   13 characters without "-"            -> characters 4 to 10 after 977,
//                                           else 4 to 12;
//   anything else, and any ISBN-13 beginning 979, which has no 10-digit
//   form: the empty text.
QString BM_IsbnSearchForm(const QString& term);

// The term as an SQL literal for a comparison with index terms: in Unicode
// storage unistr('<BM_UnistrEscape of the term>'), otherwise LIB_SqlQuote;
// a term no index term can hold (LIB_SqlQuoteLookup) the empty literal,
// which matches nothing.
QString BM_SqlTextLiteral(const QString& term);
