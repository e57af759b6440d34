// The title search of the consignment desk and the holding locations of the
// chosen title.
//
// A search lists every hit, so its reads are batched: the call numbers of a
// batch of hits in one statement and their records in a few more, instead of
// a call-number select and a record read per hit, which froze the desk for
// seconds on a short prefix. The rows, their order and their columns are what
// the one-by-one reads give.

#include "consign/desk/titlesearch.h"

#include "circrules/circrules.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/frmConsign.h"
#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/libdb.h"
#include "core/selectfeed.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "shell/mainsettings.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace consign {

namespace {

int gTitleBatch = 2000;
// The hits of a listing's first batch: more titles than the grid shows on a
// screen, read in a few milliseconds, so that the worker sees the first
// screenful at once; the larger batches of the rest cost fewer statements.
constexpr int kFirstTitleBatch = 100;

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
    const QString pattern = LIB_SqlQuoteLookup(text + u'%');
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

namespace {

// The select of the hits' call numbers; within one record they come in the
// order its own select returns them: the same index, walked key by key.
QString callNoSelect(const QString& quotedMarcRecNos)
{
    return QStringLiteral("SELECT marc_rec_no, call_no FROM call_no_lst WHERE marc_rec_no IN (") + quotedMarcRecNos + u')';
}

// The hits of the record numbers from their call-number rows (callNoSelect),
// and the records of those with a call number, read together.
void takeTitleHits(const QStringList& marcRecNos, const SelectResult& rows, std::vector<TitleHit>& hits)
{
    hits.assign(static_cast<size_t>(marcRecNos.size()), TitleHit());
    QHash<QString, QStringList> callNos;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r)
        callNos[rows(r, 0).toText()].append(rows(r, 1).toText());
    QStringList withCallNo;
    std::vector<size_t> places;
    for (size_t i = 0; i < hits.size(); ++i) {
        TitleHit& hit = hits[i];
        hit.marcRecNo = marcRecNos[static_cast<qsizetype>(i)];
        const auto found = callNos.constFind(hit.marcRecNo);
        if (found == callNos.cend())
            continue;
        hit.callNos = *found;
        withCallNo << hit.marcRecNo;
        places.push_back(i);
    }
    const std::vector<MarcRec> records = BM_ReadMarcRecords(withCallNo);
    for (size_t k = 0; k < places.size(); ++k)
        fillTexts(hits[places[k]], records[k]);
    if (!records.empty())
        gMarcRec = records.back();
}

}  // namespace

qint16 ReadTitleHits(const QStringList& marcRecNos, std::vector<TitleHit>& hits)
{
    if (marcRecNos.isEmpty()) {
        hits.clear();
        return 0;
    }
    gstrSQL = callNoSelect(quotedList(marcRecNos));
    SelectResult rows;
    gintRet = LIB_DB_Select(gstrSQL, rows, 0);
    if (gintRet < 0) {
        hits.clear();
        for (const QString& number : marcRecNos)
            hits.push_back(TitleHit{number, {}, {}, {}, {}});
        return -1;
    }
    takeTitleHits(marcRecNos, rows, hits);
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

namespace {

FeedOptions titleFeed(ui::Grid& grid)
{
    FeedOptions feed;
    feed.batchRows = gTitleBatch;
    feed.firstBatchRows = kFirstTitleBatch;
    // Drawn after each batch, the first at once.
    feed.grid = &grid;
    feed.progress.title = QStringLiteral("查询书刊");
    // A search of more batches than this shows its progress; one of fewer
    // ends before a progress window would be worth its showing. Its time
    // alone never shows it.
    feed.progress.aboveBatches = 4;
    feed.progress.after.reset();
    return feed;
}

}  // namespace

TitleListing ListTitleSearch(ui::Grid& grid, int queryIndex, const QString& text)
{
    TitleListing listing;
    const QString search = TitleSearchStatement(queryIndex, text);
    const bool callNoMode = queryIndex == 0;
    // The first hits the search gives are listed and drawn at once; the
    // rest of its hits are read in one more batch, and the feed's cursor
    // closed, before they are listed: on PostgreSQL the listing's own
    // statements then run outside the cursor's transaction, each without a
    // savepoint of its own, and the search is read as fast as whole.
    FeedOptions numbers;
    numbers.firstBatchRows = std::min(kFirstTitleBatch, gTitleBatch);
    numbers.batchRows = std::numeric_limits<int>::max();
    numbers.grid = &grid;
    numbers.progress.aboveBatches.reset();
    numbers.progress.after.reset();
    std::vector<TitleHit> hits;
    QStringList rest;
    bool first = true;
    bool failed = false;
    const qint16 fed = LIB_DB_SelectFeed(
        search,
        [&](const SelectResult& found) {
            QStringList batch;
            batch.reserve(found.RowCount());
            for (qsizetype r = 2; r <= found.RowCount() + 1; ++r)
                batch << found(r, 0).toText();
            listing.hits += batch.size();
            if (!first) {
                rest = std::move(batch);
                return true;
            }
            first = false;
            // The grid keeps its rows until the search has found something.
            grid.SetMaxRows(0);
            if (ReadTitleHits(batch, hits) < 0) {
                failed = true;
                return false;
            }
            listing.rows += AppendTitleRows(grid, hits, text, callNoMode);
            return true;
        },
        numbers);
    if (fed < 0)
        gstrSQL = search;  // the failure is the search's own
    if (fed != 0 || failed) {
        listing.result = -1;
        return listing;
    }
    if (rest.isEmpty())
        return listing;
    FeedOptions feed = titleFeed(grid);
    // The first batch is listed: the rest is long when, with it, the search
    // runs to more than four batches.
    feed.firstBatchRows = 0;
    feed.progress.aboveBatches = 3;
    const qint16 restFed = LIB_DB_SelectByKeys(
        &callNoSelect, 0, rest,
        [&](const SelectResult& rows, const QStringList& keys) {
            takeTitleHits(keys, rows, hits);
            listing.rows += AppendTitleRows(grid, hits, text, callNoMode);
            return true;
        },
        feed);
    listing.result = restFed < 0 ? -1 : 0;
    listing.cancelled = restFed == 1;
    return listing;
}

TitleListing ListTitleHits(ui::Grid& grid, const QStringList& marcRecNos, const QString& typed, bool callNoMode)
{
    TitleListing listing;
    grid.SetMaxRows(0);
    const FeedOptions feed = titleFeed(grid);
    listing.hits = marcRecNos.size();
    std::vector<TitleHit> hits;
    const qint16 fed = LIB_DB_SelectByKeys(
        &callNoSelect, 0, marcRecNos,
        [&](const SelectResult& rows, const QStringList& numbers) {
            takeTitleHits(numbers, rows, hits);
            listing.rows += AppendTitleRows(grid, hits, typed, callNoMode);
            return true;
        },
        feed);
    listing.result = fed < 0 ? -1 : 0;
    listing.cancelled = fed == 1;
    return listing;
}

}  // namespace consign

// ---------------------------------------------------------------------------
// The desk's routines

using namespace consign;

namespace {

constexpr qint32 kCurrentRowColor = 0xFFFFC0;

// A refusal of the search: the critical box under the program's title.
void showSearchRefusal(const QString& text)
{
    ui::MessageRequest box;
    box.title = App::Title();
    box.text = text;
    box.icon = ui::MessageIcon::Error;
    ui::showMessage(box);
}

}  // namespace

qint16 frmConsign::SearchApplyTitles()
{
    Screen.SetMousePointer(vbHourglass);
    try {
        const QString text = txtApplyBook->text();
        const int queryIndex = cmbQuery->currentIndex();
        ui::Grid& grid = *spdApplyBook;
        // The hits are listed as the search reads them: the first screenful
        // shows while the rest of a long search is read.
        const TitleListing listing = ListTitleSearch(grid, queryIndex, text);
        gintRet = listing.result;
        if (listing.result < 0) {
            // A search that failed before its first hit leaves the grid as
            // it was; the rows of the batches listed before a later failure
            // stay.
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return -1;
        }
        if (listing.hits == 0) {
            Screen.SetMousePointer(vbDefault);
            showSearchRefusal(QStringLiteral("所查询书刊不存在！"));
            grid.SetMaxRows(0);
            return -1;
        }
        if (grid.MaxRows() == 0) {
            Screen.SetMousePointer(vbDefault);
            // A worker who stopped the search has been told nothing is there.
            if (!listing.cancelled)
                showSearchRefusal(QStringLiteral("没有符合该读者借阅条件的书刊！"));
            return -1;
        }
        // A stopped search shows the titles listed so far as a whole search
        // shows its titles: the first one chosen, with its locations.
        grid.SetActiveCell(1, kApplyCallNo);
        spdApplyBook_RowChosen(1);
        grid.SetTextMatrix(1, 0, QStringLiteral("*"));
        grid.SetRowBackColor(1, kCurrentRowColor);
        Screen.SetMousePointer(vbDefault);
        return 0;
    } catch (...) {
        Screen.SetMousePointer(vbDefault);
        closeAfterRuntimeError();
        return -1;
    }
}

qint16 frmConsign::LoadTitleLocations()
{
    try {
        m_blnLocalAvail = false;
        ui::Grid& grid = *spdApplyBook;
        const int titleRow = grid.ActiveRow();
        const QString callNo = m_varCallNo.toText();

        gstrSQL = QStringLiteral("SELECT location, book_stat_code, book_lend_flag FROM item WHERE call_no=") + LIB_SqlQuote(callNo) +
                  QStringLiteral(" ORDER BY location");
        SelectResult copies;
        if (LIB_DB_Select(gstrSQL, copies, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        gstrSQL = QStringLiteral("SELECT circ_type_code FROM call_no_lst WHERE call_no=") + LIB_SqlQuote(callNo);
        SelectResult title;
        if (LIB_DB_Select(gstrSQL, title, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // The spare row answers for a call number without its row.
        const QString circType = title(2, 0).toText();
        // No reader loaded yet: no reader type, as an empty row gives.
        const QString readerType = m_varCurRedr.IsEmpty() ? QString() : m_varCurRedr(2, 1).toText();
        const QString today = LIB_GetEnv(1).toText();

        bool firstListed = true;
        bool titleRowButton = false;
        int circulating = 0;
        int onShelf = 0;
        const qsizetype copyCount = copies.RowCount();
        for (qsizetype r = 2; r <= copyCount + 1; ++r) {
            const QString location = copies(r, 0).toText();
            if (copies(r, 1).toText() == QLatin1String("41")) {
                ++circulating;
                if (copies(r, 2).toText() == QLatin1String("0"))
                    ++onShelf;
            }
            if (r <= copyCount && copies(r + 1, 0).toText() == location)
                continue;  // not the group's last copy
            if (circulating > 0) {
                const qint16 campus = CampusOfLocation(location, circType, readerType);
                if (campus != -1) {
                    gstrSQL = OpenRequestCountSql(callNo, location, today);
                    SelectResult requests;
                    if (LIB_DB_Select(gstrSQL, requests, 0) < 0) {
                        LIB_ErrorHandle();
                        return -1;
                    }
                    // The first location goes into the title row; each
                    // further one into a row right under it, so they stand
                    // there in descending order of their codes.
                    int row = titleRow;
                    if (!firstListed) {
                        grid.SetMaxRows(grid.MaxRows() + 1);
                        grid.InsertRows(titleRow + 1);
                        row = titleRow + 1;
                    }
                    grid.SetTextMatrix(row, kApplyLocation, GetLocationName(location));
                    grid.SetTextMatrix(row, kApplyCirculating, QString::number(circulating));
                    grid.SetTextMatrix(row, kApplyOnShelf, QString::number(onShelf));
                    grid.SetTextMatrix(row, kApplyRequested, requests(2, 0).toText());
                    grid.SetTextMatrix(row, kApplyCode, location);
                    if (campus == 1) {
                        grid.SetCellTypeButton(row, kApplySubmit, QStringLiteral("提交"));
                    } else {
                        grid.SetCellTypeText(row, kApplySubmit);
                        if (onShelf > 0)
                            m_blnLocalAvail = true;
                    }
                    if (firstListed)
                        titleRowButton = campus == 1;
                    firstListed = false;
                }
            }
            circulating = 0;
            onShelf = 0;
        }
        // Also removes a button an earlier load of this row left.
        if (!titleRowButton)
            grid.SetCellTypeText(titleRow, kApplySubmit);
        grid.SetTextMatrix(titleRow, kApplyFlag, QStringLiteral("1"));
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

qint16 frmConsign::CampusOfLocation(const QString& location, const QString& circType, const QString& readerType)
{
    try {
        bool matched = false;
        for (qsizetype r = 2; r <= gvarRuleComp.RowCount() + 1 && !matched; ++r) {
            matched = MatchRulePattern(location, gvarRuleComp(r, 2).toText()) && MatchRulePattern(circType, gvarRuleComp(r, 3).toText()) &&
                      MatchRulePattern(readerType, gvarRuleComp(r, 4).toText());
        }
        if (!matched)
            return -1;
        gstrSQL = QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + LIB_SqlQuote(location);
        SelectResult property;
        if (LIB_DB_Select(gstrSQL, property, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        return property(2, 0).toText() == gvarLocationProperty(2, 0).toText() ? 0 : 1;
    } catch (...) {
        // The location is then not listed; nothing is reported.
        return -1;
    }
}

qint16 frmConsign::LoadTitleLoans()
{
    try {
        const ui::Grid& titles = *spdApplyBook;
        const int row = titles.ActiveRow();
        if (row < 1 || row > titles.MaxRows())
            return -1;
        const QString location = titles.TextMatrix(row, kApplyCode);
        const QString title = titles.TextMatrix(row, kApplyTitle);
        const QString author = titles.TextMatrix(row, kApplyAuthor);
        const QString publisher = titles.TextMatrix(row, kApplyPublisher);
        const QString callNo = m_varCallNo.toText();

        gstrSQL = QStringLiteral("SELECT lend_lst.prop_no, lend_lst.lend_date, lend_lst.norm_ret_date FROM lend_lst, item "
                                 "WHERE lend_lst.prop_no=item.prop_no AND lend_lst.location_f=") +
                  LIB_SqlQuote(location) + QStringLiteral(" AND item.call_no=") + LIB_SqlQuote(callNo);
        SelectResult loans;
        if (LIB_DB_Select(gstrSQL, loans, 0) < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        ui::Grid& grid = *spdLendDetail;
        if (LIB_FillGrid(grid, loans, {{0, 2}, {1, 4}, {2, 5}}) != 0) {
            LIB_ErrorHandle();
            return -1;
        }
        const QString locationName = GetLocationName(location);
        const bool redraw = grid.Redraw();
        grid.SetRedraw(false);
        for (int r = 1; r <= grid.MaxRows(); ++r) {
            grid.SetTextMatrix(r, 1, callNo);
            grid.SetTextMatrix(r, 3, locationName);
            grid.SetTextMatrix(r, 6, title);
            grid.SetTextMatrix(r, 7, author);
            grid.SetTextMatrix(r, 8, publisher);
        }
        grid.SetRedraw(redraw);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}
