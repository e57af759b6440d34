#pragma once

// The brief records of many titles fetched in one select, for the windows
// that list titles (search hits, loan histories, fines): they load the list
// for the record numbers they need and look each row's record up in it.

#include <QString>

#include <vector>

// One brief record; the fields are named after their columns and kept in this
// order, which is the order field() numbers them.
struct BriefRec {
    QString marc_rec_no;
    QString doc_type_code;
    QString marc_use_flag;  // empty for the order catalogue (asord_marc)
    QString marc_type;
    QString lang_code;
    QString country_code;
    QString m_call_no;
    QString m_title;
    QString m_author;
    QString m_publisher;
    QString m_pub_year;
    QString m_isbn;

    // Field 0 (marc_rec_no) to 11 (m_isbn); another index is run-time error 9.
    const QString& field(int index) const;
};

// Entries 0 .. n - 1 hold the n rows of the last load in the order the
// database returned them; entry n is empty. Empty until the first load.
extern std::vector<BriefRec> gBriefList;

// Loads the brief records of the records whose numbers the subquery selects
// (its text goes unchanged between the parentheses of an IN): source 1 from
// the order catalogue asord_marc, any other source from the catalogue marc.
// The statement is left in gstrSQL (a caller may pass gstrSQL itself) and the
// select's result in gintRet, which is also returned. A failed select is
// reported and leaves the list as it was.
qint16 BM_LoadBriefList(const QString& subquery, qint16 source);

// The index of the first entry 0 .. n - 1 whose record number equals the
// number exactly; n, the empty entry, when there is none, so a record missing
// from the list shows empty texts rather than another record's. Before any
// load: run-time error 9.
qint32 BM_FindBrief(const QString& marcRecNo);

// The number of the last load of the list (counted from 1 in this process; 0
// before the first), so that a window can tell whether the list still holds
// the records it loaded.
quint64 BM_BriefListLoad();

// Empties the list, as before the first load, and gives its memory back.
void BM_ReleaseBriefList();
