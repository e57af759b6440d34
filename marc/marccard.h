#pragma once

// The catalogue card of a record: captioned lines built from MarcInfo.ini's
// entries for the record's format.

#include "marc/marcrecord.h"

#include <QString>
#include <QStringList>

#include <vector>

struct CardLine {
    QString Name;
    QString Text;
};

// After a build, the card's lines in order; a card without lines is one
// entry with both texts empty.
extern std::vector<CardLine> gCardLine;

// Rebuilds gCardLine for the record ("C" the CN layout, "U" the US layout,
// anything else the empty card). A spec is the tag, the codes to show, and a
// final character that is dropped; with "{" each code is preceded by its own
// separator, otherwise the codes string's last character separates them all;
// "(" and "[" enclose a value instead.
void BM_BuildCard(const MarcRec& record);
