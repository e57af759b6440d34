#pragma once

// The title search of the consignment desk without its window: the search
// statement, the hits' call numbers and display texts read a batch at a time,
// and the title rows they make in the title grid. The desk's SearchApplyTitles
// runs these with its pointer, progress window and messages; the benchmark
// runs them on the million-copy library.

#include <QString>
#include <QStringList>

#include <vector>

namespace ui {
class Grid;
}

namespace consign {

// The columns of the title grid spdApplyBook.
enum ApplyBookColumn {
    kApplyCallNo = 1,
    kApplyTitle = 2,
    kApplyAuthor = 3,
    kApplyPublisher = 4,
    kApplyLocation = 5,
    kApplyCirculating = 6,  // 可借
    kApplyOnShelf = 7,      // 在馆
    kApplyRequested = 8,    // 已委托
    kApplySubmit = 9,       // 提交申请
    kApplyCode = 10,        // the location code, hidden
    kApplyFlag = 11,        // 1 once the title's locations are loaded, hidden
    kApplyColumns = 11,
};

// The record numbers of the titles whose call number (query index 0), title
// (1), author (2) or publisher (3) begins with the text. The text goes into
// the pattern as it stands: a "%" or "_" the worker typed keeps its meaning.
// No ORDER BY: the titles are listed in the order the database returns them.
QString TitleSearchStatement(int queryIndex, const QString& text);

// One hit as its title row shows it.
struct TitleHit {
    QString marcRecNo;
    QStringList callNos;  // in the order the database returns them; none: no row
    QString title;        // display elements 0, 1 and 3 of the record
    QString author;
    QString publisher;
};

// The hits of the record numbers, in their order: the call numbers of all of
// them in one statement, then the records of those with a call number in a
// few more (BM_ReadMarcRecords). 0, or -1 when the call numbers could not be
// read (the failure recorded, not reported; hits left empty). gMarcRec holds
// the last record read, as the one-by-one reads leave it.
qint16 ReadTitleHits(const QStringList& marcRecNos, std::vector<TitleHit>& hits);

// The same, one record at a time: a call-number select and a record read per
// hit. The measure the batched read is held to, in the tests and the
// benchmark.
qint16 ReadTitleHitsOneByOne(const QStringList& marcRecNos, std::vector<TitleHit>& hits);

// The call number a title row shows chosen: the first; in call-number mode
// the last one containing the typed text, and one equal to it stops the scan
// (so "A" chooses A12 of A1, A12, B1, and "A1" chooses A1).
int ChosenCallNo(const QStringList& callNos, const QString& typed, bool callNoMode);

// Appends a title row for each hit that has a call number: column 1 the call
// number, or a drop-down list of them with ChosenCallNo chosen; columns 2 to
// 4 the title, author and publisher. The number of rows appended.
int AppendTitleRows(ui::Grid& grid, const std::vector<TitleHit>& hits, const QString& typed, bool callNoMode);

// How many hits one batch of the listing takes (ListTitleSearch,
// ListTitleHits) after its first, which takes at most 100 (a screenful
// and more, so that it shows at once); a search of more than four batches
// shows its progress and can be cancelled between batches. Tests and the
// benchmark may change it.
int TitleBatchSize();
void SetTitleBatchSize(int hits);

struct TitleListing {
    qint16 result = 0;  // -1 when the search or a batch's call numbers could not be read
    qsizetype hits = 0; // record numbers the search found (read so far, when stopped)
    int rows = 0;       // title rows appended
    bool cancelled = false;
};

// Runs the search (TitleSearchStatement) through the select feed
// (LIB_DB_SelectFeed): its first hits (a batch of at most 100) are listed at
// once, the batch's call numbers in one statement, then its records (as
// ReadTitleHits reads them), and drawn while the rest of the hits is read;
// those are then listed through the keyed feed (LIB_DB_SelectByKeys), a
// batch at a time, the grid's drawing suspended only while a batch is
// appended. The grid is emptied when the first hits come; a search that
// finds nothing or fails before it leaves the grid as it was. A search of
// more than four batches in all shows its progress ("查询书刊") from the end
// of its second batch on; its Cancel stops the listing before the next
// batch: the rows of the batches already listed stay, each complete. A
// failure is recorded (gstrSQL the statement that failed), not reported; the
// rows listed before it stay.
TitleListing ListTitleSearch(ui::Grid& grid, int queryIndex, const QString& text);

// Empties the grid and lists the hits of record numbers already read in it
// through the keyed feed (LIB_DB_SelectByKeys), a batch at a time, as
// ListTitleSearch lists them: the first batch drawn at once, the progress
// window ("查询书刊") from the end of the first batch of a listing of more
// than four batches on.
TitleListing ListTitleHits(ui::Grid& grid, const QStringList& marcRecNos, const QString& typed, bool callNoMode);

}  // namespace consign
