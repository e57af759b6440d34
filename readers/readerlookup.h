#pragma once

// The reader look-ups by key: the readers whose card barcode, reader id,
// identity card number, name or code06 begins with a typed or scanned text,
// handed to the window that asked through its members by name (latebound.h),
// chosen by an operation keyword. The keyword groups, compared exactly, case
// included:
//   "new" "money" "hasten" "point"        the reader lists (fines, deposits,
//                                         reminders, credit points)
//   "log" "loss" "reNewChg" "reNewUpd"    the reader management
//   "volt" "exceed" "amends" "back"       the violations
//   "pregadjust" "pregarriman"            the reservations
//   anything else, "" included            the reader information window
// Only the reader information window of this program passes a keyword (the
// empty one); the others belong to the suite's other modules, which offer
// the members each group calls. The look-ups only read.
//
// The text is a prefix: upper-cased, followed by "%", quoted; "%" and "_" in
// it stay wildcards, as they always were for the workers who type them. The
// name look-up compares the upper-cased name with it, so a name with Latin
// letters is found whatever their case.
//
// No match says so with the look-up's own message; a failed select and any
// run-time error (a member the window lacks: 438) are reported through
// LIB_ErrorHandle, and what was done before stays done.

#include <QString>
#include <QStringList>

class QWidget;

// The reader-list group's one reader: element 0 of each list (the lists have
// elements 0 and 1), and their count 1.
extern QStringList gstrRedrIdList;
extern QStringList gstrRedrBarcodeList;
extern qint16 gintRedrListCount;

// 1 while the reader search window is loaded.
extern qint16 gintRedrSearchLoaded;

// " AND column >= 'prefix' AND column < 'end'": the range of the texts that
// begin with the pattern's text before its first wildcard, beside a LIKE on
// an expression (UPPER(reader.name)), which SQLite matches by no index while
// its comparisons use one; empty when the pattern begins with a wildcard.
QString PrefixRange(const QString& column, const QString& pattern);

void FindReaderByBarcode(const QString& searchText, QWidget* window, const QString& operation);
void FindReaderByCertId(const QString& searchText, QWidget* window, const QString& operation);
void FindReaderByIdCard(const QString& searchText, QWidget* window, const QString& operation);
void FindReaderByCode06(const QString& searchText, QWidget* window, const QString& operation);
void FindReaderByName(const QString& searchText, QWidget* window, const QString& operation);
