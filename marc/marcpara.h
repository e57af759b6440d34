#pragma once

// The parameters that say how to read bibliographic records, loaded once at
// login: display elements and index groups per MARC type, title subfields,
// stop words, and the catalogue-card layout.

#include <QString>

#include <array>
#include <vector>

// MARC type index: 0 CNMARC, 1 USMARC, 2 and 3 their authority forms.
inline constexpr int kMarcTypes = 4;

// One row of marc_idx_para.
struct MarcParaRow {
    QString Grp;        // marc_idx_grp: the index-group or display-element code
    QString MarcField;  // the spec list
    QString GrpName;
    qint16 StopwordFlag = 0;  // 1: terms of this group drop stop words
};

// Rows by MARC type, then row; every type has gintMarcParaRows + 1 rows, those
// beyond the type's own count empty.
using MarcParaTable = std::array<std::vector<MarcParaRow>, kMarcTypes>;
extern MarcParaTable gMarcIdxPara;   // index groups (use_type '0')
extern MarcParaTable gMarcShowPara;  // display elements (use_type '1')
extern qint16 gintMarcParaRows;

// marc_field of title_field per type, in serial order; the last slot stays empty.
extern std::vector<QString> gTitleFieldCN;
extern std::vector<QString> gTitleFieldUS;

// 0 stop words and 1 stop strings (comma lists), 2 and 3 the characters
// removed in the first and the second pass.
extern std::array<QString, 4> gStopword;

// One catalogue-card entry of MarcInfo.ini: caption and field spec.
struct CardItem {
    QString Name;
    QString Spec;
};
inline constexpr int kCardItems = 151;
extern std::array<std::array<CardItem, kCardItems>, 2> gCardItem;  // 0 "CN", 1 "US"
extern std::array<qint16, 2> gintCardItemCount;

// Loads everything above. 0, or -1 when a select failed or the data is
// malformed (then logged).
qint16 BM_InitMarcPara();
