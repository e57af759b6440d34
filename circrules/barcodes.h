#pragma once

// Item barcodes printed by suppliers with a fixed prefix before the library's
// number and a check character after it: the rules say, per code length and
// code type, which characters are the library's number. Nothing fills the
// rules or sets the switch yet, so scanned barcodes reach the searches
// unchanged; a configuration source that fills both makes the feature live.

#include <QString>

#include <vector>

struct BarcodeRule {
    qint16 intLength = 0;    // length of the codes the rule applies to
    QString strPrefix;       // only its length counts: that many leading characters are skipped
    qint16 intCount = 0;     // characters kept after the prefix
    qint16 intCheckFlag = 0; // 1: the last kept character is a check character and goes
    QString strType;         // code type; "*" (or empty) for codes of no particular type
};

extern std::vector<BarcodeRule> gBarcodeRules;

// Above 0 the item searches route scanned barcodes through NormalizeBarcode.
extern qint16 gintItemBarNormalize;

// The library's number cut out of the code by the first rule of the code's
// length and type (an empty type is "*", and "*" is a type of its own, not a
// wildcard); the code itself when no rule applies or the rule cannot be
// applied. Changes nothing and shows nothing.
QString NormalizeBarcode(const QString& code, const QString& type);
