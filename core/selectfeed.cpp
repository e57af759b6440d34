#include "core/selectfeed.h"

#include "core/progresswindow.h"
#include "platform/runtime/strings.h"
#include "platform/ui/grid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// The progress of one feed: the window shown once the feed is long, and the
// worker's Cancel read between batches.
class FeedProgressWindow {
public:
    // total: rows (or keys) the feed will hand, 0 when not known.
    FeedProgressWindow(const FeedProgress& progress, int firstRows, int batchRows, qsizetype total)
        : m_progress(progress), m_firstRows(firstRows), m_batchRows(batchRows), m_total(total)
    {
        m_timer.start();
        m_start = now();
    }

    // Before a batch after the first, with the batches and the rows (keys)
    // handed so far: whether to go on.
    bool goOn(qsizetype batches, qsizetype handed)
    {
        if (!m_bar) {
            if (!isLong(batches))
                return true;
            m_bar = std::make_unique<clsProgressBar>();
            m_bar->SetTitle(m_progress.title);
            m_bar->Window()->setWindowModality(Qt::ApplicationModal);
            m_bar->Show();
            if (m_total <= 0 && m_progress.count)
                m_total = std::max<qsizetype>(m_progress.count(), 0);
        }
        // A length not known: the bar's end a batch ahead of the rows handed.
        const qsizetype end = m_total > 0 ? m_total : handed + m_batchRows;
        m_bar->SetMax(static_cast<float>(end));
        m_bar->SetValue(static_cast<float>(std::min(handed, end)));
        m_bar->ValueAdd(0);
        QCoreApplication::processEvents();
        return !m_bar->Interrupt();
    }

    // Long by its length alone, known before its first batch: a progress
    // window will show.
    bool longByLength() const { return m_total > 0 && m_progress.aboveBatches && m_total > heldBy(*m_progress.aboveBatches); }

private:
    qint64 now() const { return m_progress.clock ? m_progress.clock() : m_timer.elapsed(); }

    // The rows (keys) that many batches hold: the first one may be smaller
    // than the rest.
    qsizetype heldBy(qsizetype batches) const { return batches > 0 ? m_firstRows + (batches - 1) * m_batchRows : 0; }

    bool isLong(qsizetype batches) const
    {
        if (m_progress.aboveBatches) {
            const qsizetype above = *m_progress.aboveBatches;
            if (m_total > 0 ? m_total > heldBy(above) : batches >= above)
                return true;
        }
        return m_progress.after && now() - m_start >= m_progress.after->count();
    }

    const FeedProgress& m_progress;
    const int m_firstRows;
    const int m_batchRows;
    qsizetype m_total;
    QElapsedTimer m_timer;
    qint64 m_start = 0;
    std::unique_ptr<clsProgressBar> m_bar;
};

int batchSize(const FeedOptions& options)
{
    return std::max(options.batchRows, 1);
}

int firstBatchSize(const FeedOptions& options)
{
    const int rows = batchSize(options);
    return options.firstBatchRows > 0 ? std::min(options.firstBatchRows, rows) : rows;
}

// The drawing of the grid a feed fills (FeedOptions::grid): the first batch
// drawn at once, then the list drawn when events run between batches, at
// most once per interval: a drawing after every batch lays the growing list
// out and paints it again for rows below the first screen, which cost a
// desk's long title listing 3-4 ms a batch. Drawing is suspended while a
// batch is handed, and resumed for good once the feed is over.
class FeedGridDrawing {
public:
    // A grid whose drawing the caller suspended is left to the caller.
    FeedGridDrawing(ui::Grid* grid, const FeedProgress& progress)
        : m_grid(grid && grid->Redraw() ? grid : nullptr), m_filled(grid), m_clock(progress.clock)
    {
        m_timer.start();
    }
    ~FeedGridDrawing()
    {
        if (m_grid)
            m_grid->SetRedraw(true);
    }
    FeedGridDrawing(const FeedGridDrawing&) = delete;
    FeedGridDrawing& operator=(const FeedGridDrawing&) = delete;

    template <typename Hand>
    bool hand(Hand&& handBatch)
    {
        // The batch's texts are a list's: kept compactly by the grid.
        const ui::Grid::ListFill fill(m_filled);
        if (!m_grid)
            return handBatch();
        m_grid->SetRedraw(false);
        const bool goOn = handBatch();
        if (m_drawnAt && now() - *m_drawnAt < kDrawEveryMs)
            return goOn;
        // Drawing stays on until the next batch begins, so that the drawing
        // asked is done when events next run.
        m_grid->SetRedraw(true);
        if (!m_drawnAt) {
            // Events do not run before the progress window shows (and not at
            // all in a feed too short for one): the first screenful is drawn
            // here, not when the feed is over.
            m_grid->repaint();
        }
        m_drawnAt = now();
        return goOn;
    }

private:
    static constexpr qint64 kDrawEveryMs = 1000;

    qint64 now() const { return m_clock ? m_clock() : m_timer.elapsed(); }

    ui::Grid* m_grid;
    ui::Grid* m_filled;
    std::function<qint64()> m_clock;
    QElapsedTimer m_timer;
    std::optional<qint64> m_drawnAt;
};

// A long read on the session (db::Connection::BeginLongRead) for as long as
// it lives, when the feed is long: one that shows its progress reads rows all
// over the library, batch after batch.
class LongRead {
public:
    explicit LongRead(bool isLong)
    {
        if (isLong && gOraDatabase) {
            m_session = gOraDatabase;
            m_session->connection().BeginLongRead();
        }
    }
    ~LongRead()
    {
        if (m_session)
            m_session->connection().EndLongRead();
    }
    LongRead(const LongRead&) = delete;
    LongRead& operator=(const LongRead&) = delete;

private:
    std::shared_ptr<OraDatabase> m_session;
};

// The rows of a batch of keys in the order of the keys: stable, so that a
// key's rows keep the server's order; rows of no key of the batch last.
SelectResult inKeyOrder(const SelectResult& rows, int keyField, const QStringList& keys)
{
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < keys.size(); ++i)
        place.insert(rt::RTrim(keys[i]), i);
    const qsizetype count = rows.RowCount();
    std::vector<qsizetype> rank(static_cast<size_t>(count));
    for (qsizetype r = 0; r < count; ++r)
        rank[static_cast<size_t>(r)] = place.value(rt::RTrim(rows(r + 2, keyField).toText()), std::numeric_limits<qsizetype>::max());
    if (std::is_sorted(rank.begin(), rank.end()))
        return rows;
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(b)]; });
    const int fields = rows.FieldCount();
    db::ValueStore values;
    for (const qsizetype r : order) {
        for (int f = 0; f < fields; ++f)
            values.push_back(Variant(rows(r + 2, f)));
    }
    SelectResult ordered = SelectResult::Adopt(count, fields, std::move(values));
    Variant* head = ordered.headData();
    for (int f = 0; f < fields; ++f) {
        head[f] = rows(0, f);
        head[fields + f] = rows(1, f);
    }
    return ordered;
}

}  // namespace

qint16 LIB_DB_SelectFeed(const QString& sql, const SelectBatch& onBatch, const FeedOptions& options)
{
    const int batchRows = batchSize(options);
    const int firstRows = firstBatchSize(options);
    FeedProgressWindow progress(options.progress, firstRows, batchRows, options.progress.rows);
    FeedGridDrawing drawing(options.grid, options.progress);
    qsizetype batches = 0;
    qsizetype handed = 0;
    return LIB_DB_SelectInBatches(
        sql, batchRows,
        [&](const SelectResult& batch) {
            // Asked before each batch after the first is handed, once it has
            // been read: a select whose end is not known is long only once a
            // batch past the length arrives. A Cancel drops that batch.
            if (batches > 0 && !progress.goOn(batches, handed))
                return false;
            ++batches;
            handed += batch.RowCount();
            return drawing.hand([&] { return onBatch(batch); });
        },
        options.dumps, firstRows, options.readAhead, options.planForFirstRows);
}

qint16 LIB_DB_SelectByKeys(const KeyedSelect& select, int keyField, const QStringList& keys, const KeyedBatch& onBatch,
                           const FeedOptions& options)
{
    QStringList distinct;
    distinct.reserve(keys.size());
    {
        QSet<QString> seen;
        for (const QString& key : keys) {
            if (!seen.contains(key)) {
                seen.insert(key);
                distinct << key;
            }
        }
    }
    const int batchKeys = batchSize(options);
    const int firstKeys = firstBatchSize(options);
    FeedProgressWindow progress(options.progress, firstKeys, batchKeys, distinct.size());
    FeedGridDrawing drawing(options.grid, options.progress);
    const LongRead longRead(progress.longByLength());
    qsizetype batches = 0;
    for (qsizetype from = 0; from < distinct.size();) {
        if (from > 0 && !progress.goOn(batches, from))
            return 1;
        const QStringList part = distinct.mid(from, from == 0 ? firstKeys : batchKeys);
        from += part.size();
        QStringList quoted;
        quoted.reserve(part.size());
        for (const QString& key : part)
            quoted << LIB_SqlQuoteLookup(key);
        gstrSQL = select(quoted.join(u','));
        SelectResult rows;
        const qint16 read = options.dumps ? LIB_DB_SelectDump(gstrSQL, rows, 0) : LIB_DB_Select(gstrSQL, rows, 0);
        if (read < 0)
            return -1;
        ++batches;
        if (!drawing.hand([&] { return onBatch(inKeyOrder(rows, keyField, part), part); }))
            return 1;
    }
    return 0;
}

qint16 LIB_FeedHeldRows(qsizetype rows, const HeldBatch& onBatch, const FeedOptions& options)
{
    const int batchRows = batchSize(options);
    const int firstRows = firstBatchSize(options);
    FeedProgressWindow progress(options.progress, firstRows, batchRows, rows);
    FeedGridDrawing drawing(options.grid, options.progress);
    qsizetype batches = 0;
    for (qsizetype from = 0; from < rows;) {
        if (from > 0 && !progress.goOn(batches, from))
            return 1;
        const qsizetype count = std::min<qsizetype>(rows - from, from == 0 ? firstRows : batchRows);
        ++batches;
        if (!drawing.hand([&] { return onBatch(from, count); }))
            return 1;
        from += count;
    }
    return 0;
}
