#pragma once

// The MARC tab's text of a record: one line per field (more for a long
// one), each ending in CR LF. A control field (001 to 009) is its tag, four
// blanks and its data; a data field its tag, a blank, its two indicators, a
// blank and its subfields. A body wider than 1000 (a character from U+0100
// on counts 2) goes on in lines of seven blanks. Each subfield delimiter
// (character 31) shows as the character subfieldChar.

#include "marc/marcrecord.h"

#include <QString>

QString MarcDisplayText(const MarcRec& record, qint16 subfieldChar);
