// The title search of the consignment desk and the holding locations of the
// chosen title.
//
// A search lists every hit, so its reads are batched: the call numbers of a
// batch of hits in one statement and their records in a few more, instead of
// a call-number select and a record read per hit, which froze the desk for
// seconds on a short prefix. The rows, their order and their columns are what
// the one-by-one reads give.

#include "consign/desk/titlesearch.h"

#include "core/libdb.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/grid.h"

#include <QHash>

#include <algorithm>

namespace consign {

namespace {

int gTitleBatch = 500;

// Drawing suspended for a fill and resumed on every way out.
class SuspendedDrawing {
public:
    explicit SuspendedDrawing(ui::Grid& grid) : m_grid(grid), m_was(grid.Redraw()) { m_grid.SetRedraw(false); }
    ~SuspendedDrawing() { m_grid.SetRedraw(m_was); }
    SuspendedDrawing(const SuspendedDrawing&) = delete;
    SuspendedDrawing& operator=(const SuspendedDrawing&) = delete;

private:
    ui::Grid& m_grid;
    bool m_was;
};

QString quotedList(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& value : values)
        quoted << LIB_SqlQuote(value);
    return quoted.join(u',');
}

void fillTexts(TitleHit& hit, const MarcRec& record)
{
    hit.title = BM_GetMarcElement(record, 0);
    hit.author = BM_GetMarcElement(record, 1);
    hit.publisher = BM_GetMarcElement(record, 3);
}

}  // namespace

QString TitleSearchStatement(int queryIndex, const QString& text)
{
    const QString pattern = LIB_SqlQuote(text + u'%');
    if (queryIndex == 0)
        return QStringLiteral("SELECT DISTINCT marc_rec_no FROM call_no_lst WHERE call_no LIKE ") + pattern;
    QString group;
    switch (queryIndex) {
    case 1:
        group = QStringLiteral("02");
        break;
    case 2:
        group = QStringLiteral("03");
        break;
    default:
        group = QStringLiteral("09");
        break;
    }
    return QStringLiteral("SELECT DISTINCT marc_rec_no FROM marc_idx WHERE marc_idx_grp=") + LIB_SqlQuote(group) +
           QStringLiteral(" AND marc_idx_cont LIKE ") + pattern;
}

qint16 ReadTitleHits(const QStringList& marcRecNos, std::vector<TitleHit>& hits)
{
    hits.assign(static_cast<size_t>(marcRecNos.size()), TitleHit());
    for (qsizetype i = 0; i < marcRecNos.size(); ++i)
        hits[static_cast<size_t>(i)].marcRecNo = marcRecNos[i];
    if (marcRecNos.isEmpty())
        return 0;

    // Within one record the call numbers come in the order its own select
    // returns them: the same index, walked key by key.
    gstrSQL = QStringLiteral("SELECT marc_rec_no, call_no FROM call_no_lst WHERE marc_rec_no IN (") + quotedList(marcRecNos) + u')';
    SelectResult rows;
    gintRet = LIB_DB_Select(gstrSQL, rows, 0);
    if (gintRet < 0)
        return -1;
    QHash<QString, QStringList> callNos;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r)
        callNos[rows(r, 0).toText()].append(rows(r, 1).toText());

    QStringList withCallNo;
    std::vector<size_t> places;
    for (size_t i = 0; i < hits.size(); ++i) {
        const auto found = callNos.constFind(hits[i].marcRecNo);
        if (found == callNos.cend())
            continue;
        hits[i].callNos = *found;
        withCallNo << hits[i].marcRecNo;
        places.push_back(i);
    }
    const std::vector<MarcRec> records = BM_ReadMarcRecords(withCallNo);
    for (size_t k = 0; k < places.size(); ++k)
        fillTexts(hits[places[k]], records[k]);
    if (!records.empty())
        gMarcRec = records.back();
    return 0;
}

qint16 ReadTitleHitsOneByOne(const QStringList& marcRecNos, std::vector<TitleHit>& hits)
{
    hits.clear();
    for (const QString& number : marcRecNos) {
        TitleHit hit;
        hit.marcRecNo = number;
        gstrSQL = QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no=") + LIB_SqlQuote(number);
        SelectResult rows;
        gintRet = LIB_DB_Select(gstrSQL, rows, 0);
        if (gintRet < 0)
            return -1;
        for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r)
            hit.callNos << rows(r, 0).toText();
        if (!hit.callNos.isEmpty()) {
            gMarcRec = BM_ReadMarcRecord(number);
            fillTexts(hit, gMarcRec);
        }
        hits.push_back(std::move(hit));
    }
    return 0;
}

int ChosenCallNo(const QStringList& callNos, const QString& typed, bool callNoMode)
{
    int chosen = 0;
    if (!callNoMode)
        return chosen;
    for (int i = 0; i < callNos.size(); ++i) {
        if (!callNos[i].contains(typed))
            continue;
        chosen = i;
        if (callNos[i] == typed)
            break;
    }
    return chosen;
}

int AppendTitleRows(ui::Grid& grid, const std::vector<TitleHit>& hits, const QString& typed, bool callNoMode)
{
    const int added = static_cast<int>(std::count_if(hits.begin(), hits.end(), [](const TitleHit& hit) { return !hit.callNos.isEmpty(); }));
    if (added == 0)
        return 0;
    const SuspendedDrawing suspended(grid);
    int row = grid.MaxRows();
    grid.SetMaxRows(row + added);
    for (const TitleHit& hit : hits) {
        if (hit.callNos.isEmpty())
            continue;
        ++row;
        if (hit.callNos.size() == 1) {
            grid.SetTextMatrix(row, kApplyCallNo, hit.callNos.front());
        } else {
            QString entries;
            for (const QString& callNo : hit.callNos)
                entries += callNo + u'\t';
            grid.SetCellTypeComboBox(row, kApplyCallNo, entries);
            grid.SetComboIndex(row, kApplyCallNo, ChosenCallNo(hit.callNos, typed, callNoMode));
        }
        grid.SetTextMatrix(row, kApplyTitle, hit.title);
        grid.SetTextMatrix(row, kApplyAuthor, hit.author);
        grid.SetTextMatrix(row, kApplyPublisher, hit.publisher);
    }
    return added;
}

int TitleBatchSize()
{
    return gTitleBatch;
}

void SetTitleBatchSize(int hits)
{
    gTitleBatch = std::max(1, hits);
}

TitleListing ListTitleHits(ui::Grid& grid, const QStringList& marcRecNos, const QString& typed, bool callNoMode,
                           const std::function<bool(qsizetype)>& goOn)
{
    TitleListing listing;
    const SuspendedDrawing suspended(grid);
    grid.SetMaxRows(0);
    std::vector<TitleHit> hits;
    for (qsizetype from = 0; from < marcRecNos.size(); from += gTitleBatch) {
        if (from > 0 && goOn && !goOn(from)) {
            listing.cancelled = true;
            break;
        }
        if (ReadTitleHits(marcRecNos.mid(from, gTitleBatch), hits) < 0) {
            listing.result = -1;
            break;
        }
        listing.rows += AppendTitleRows(grid, hits, typed, callNoMode);
    }
    return listing;
}

}  // namespace consign
