#pragma once

// Fields, subfields and display elements of a loaded record. The scans keep
// their place in the process-wide cursors of marcrecord.h: a scan begins with
// BM_ResetMarcCursor, and successive calls go on where the last one stopped.
// Specs: "TTT" a field as display text; "TTTc" each subfield c of the fields
// TTT in turn (a control field whole); "TTT1EEEc" subfield c of the field EEE
// embedded in linking field TTT (CNMARC 401..499); "spec,spec,..." tried in turn.

#include "marc/marcrecord.h"

#include <QString>
#include <QStringList>

// 0 "C", 1 "U", 2 "c", 3 "u"; 0 for anything else.
qint16 BM_MarcTypeIndex(const MarcRec& record);

// The next field with the tag from the field cursor on; the cursor is left
// just past it (BM_GetNextField) or on it (BM_FindField). None: empty, and
// the cursor at FieldCount. Failures are reported and give empty.
QString BM_GetNextField(const MarcRec& record, const QString& tag);
QString BM_FindField(const MarcRec& record, const QString& tag);

// The next subfield with the code from the character cursor on, the cursor
// left past it; none: empty, the cursor unchanged.
QString BM_GetNextSubfield(const QString& fieldText, const QString& code);
// The first subfield with the code; no cursor.
QString BM_GetSubfieldOfText(const QString& fieldText, const QString& code);

// One value of "TTTc" per call; after the last, one empty result that resets
// both cursors. Failures are reported and give empty.
QString BM_GetSubfield(const MarcRec& record, const QString& spec);
// Every value of "TTTc", joined by ", ".
QString BM_GetAllSubfields(const MarcRec& record, const QString& spec);
// One value of "TTT1EEEc" per call.
QString BM_GetEmbeddedSubfield(const MarcRec& record, const QString& spec);

// A field for display: indicators dropped, each delimiter and its code a
// blank, trimmed.
QString BM_FieldToText(const QString& fieldText);

// The first value that the first item of the comma list to find any gives;
// the All form gives every value of a "TTTc" item. Items are taken as they
// stand: blanks around a "TTTc" item are trimmed by its getter, but a "TTT"
// or "TTT1EEEc" item with a blank beside it names nothing.
QString BM_GetFirstBySpecList(const MarcRec& record, const QString& specList);
QString BM_GetAllBySpecList(const MarcRec& record, const QString& specList);

// The display text of element n (0 title, 1 author, 3 publisher, ... 13);
// empty for 9 and outside 0..13.
QString BM_GetMarcElement(const MarcRec& record, qint16 element);
