#pragma once

// The reader barcode reading rule: what a scanner delivers for a reader card
// (the card barcode itself, or a longer code such as a campus card track) is
// turned into the card barcode before the reader is looked up. Position mode
// joins fixed segments (start, length) of the scanned code; separator mode
// cuts the barcode out of "="-separated fields.
//
// The two switches belong to the workstation's user (settings application
// "LT", section "BarReadRule", keys "Type" and "Used"); the segments live in
// the file "Lt\BarReadRule.ini" under the configuration folder, shared by
// every user of the installation, one "start,length" line per segment in the
// order they are joined.

#include <QString>

#include <optional>
#include <vector>

// One line of the segment file, as texts: the part before the line's first
// comma and the part after it (empty when the line has no comma). They are
// read as numbers only when the rule is applied.
struct BarReadSegment {
    QString strStart;
    QString strLength;

    bool operator==(const BarReadSegment&) const = default;
};

// 1 when the rule is in use; the scanning windows apply it only then.
extern qint16 gintBarReadUsed;
// True for position mode, False for separator mode.
extern bool gblnBarReadByPosition;
// The n segments of the file in order, then one empty entry; empty until a
// segment file has been loaded.
extern std::vector<BarReadSegment> gBarReadSegments;

// The segment file of this installation, resolved on disk.
QString BarReadRuleFilePath();

// Reads the two switches and the segment file into the globals above. Shows
// nothing and fails silently: a malformed switch ends the load at that
// switch, and a segment file that cannot be read leaves the segments as they
// were.
void LoadBarReadRule();

// The segment's start and length as the rule uses them: whole numbers in
// decimal digits (blanks around them allowed), start 1 to 32767, length 0 to
// 32767. Nothing for a segment outside these limits.
struct BarReadPosition {
    qint16 start = 1;
    qint16 length = 0;
};
std::optional<BarReadPosition> ReadBarReadSegment(const BarReadSegment& segment);

// The card barcode read from a scanned code. A code ending in "*SS*" has
// those four characters replaced by "成" first. A rule that cannot be applied
// (position mode without a loaded segment list, or with a segment outside
// the limits of ReadBarReadSegment) leaves the code as that first step made it.
QString ApplyBarReadRule(const QString& scannedCode);

// Stores a rule as the editor saves it: the segment file (segments without
// the trailing empty entry, "start,length" lines ending in CR LF, written
// atomically, the Lt folder made when missing), then the two switches; then
// the rule is loaded anew. When the file cannot be written nothing is
// changed; when a switch cannot be stored the file has been written and the
// rule is reloaded from what was stored. False after a failure, with the
// reason in error.
bool SaveBarReadRule(bool byPosition, bool used, const std::vector<BarReadSegment>& segments,
                     QString* error = nullptr);
