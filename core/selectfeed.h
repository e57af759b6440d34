#pragma once

// The feed of a list that can run long (a name prefix over 200,000 readers,
// a quick search over 500,000 titles, a log of millions of rows): its rows
// handed to the window a batch at a time as they are read, the progress
// window (core/progresswindow.h) once the feed is long, and its Cancel
// answered between batches. Two forms:
//  - a select's rows, read from the server a batch at a time
//    (LIB_DB_SelectInBatches): only a batch is held however many rows come;
//  - the rows of a list of keys the worker already has (readers, copies,
//    records), one statement per batch of keys, handed in the order of the
//    keys whatever order the server gives.
//
//     FeedOptions feed;
//     feed.progress.title = QStringLiteral("查询读者");
//     gstrSQL = "SELECT cert_id, name FROM reader WHERE name LIKE " + LIB_SqlQuote(prefix + '%');
//     spdReader.SetMaxRows(0);
//     const qint16 fed = LIB_DB_SelectFeed(gstrSQL, [&](const SelectResult& batch) {
//         appendRows(spdReader, batch);
//         return true;
//     }, feed);
//     if (fed < 0) {
//         LIB_ErrorHandle();  // the rows listed before the failure stay
//         return;
//     }
//     // fed == 1: the worker pressed Cancel; the rows listed so far stay.
//
// While the progress window shows, the feed lets events run between batches;
// the window is application-modal, so that its Cancel is all the worker can
// press (no second search, nothing closed under the feed).
//
// A list that fills a grid names it (FeedOptions::grid) and takes a small
// first batch (firstBatchRows): the worker then sees the first screenful as
// soon as that batch is in, and the rest comes in larger batches behind it.

#include "core/libdb.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// When and how a feed shows its progress.
struct FeedProgress {
    // The progress window's caption.
    QString title = QStringLiteral("任务进度");
    // A feed known to run to more than this many batches shows the window
    // from the end of its first batch on: the keyed form knows its length
    // from its keys, a select from rows; a select of rows not known shows it
    // once a batch after this many has been read. None: never for its length.
    std::optional<int> aboveBatches = 4;
    // A feed still running this long after it began shows the window before
    // its next batch. None: never for its time.
    std::optional<std::chrono::milliseconds> after = std::chrono::milliseconds(400);
    // The select's row count when the caller knows it (the bar runs to it);
    // 0 when not known, and the bar's end then stays a batch ahead of the
    // rows handed. The keyed form counts its keys.
    qsizetype rows = 0;
    // For a select whose row count is not known (rows 0): the count, asked
    // once, when the window first shows (after the first screenful is
    // listed), so that a long list's bar runs to its end. An answer of 0 or
    // less leaves the bar a batch ahead.
    std::function<qsizetype()> count;
    // The time in milliseconds, read when the feed begins and before each
    // batch; none: a steady clock. Tests give their own.
    std::function<qint64()> clock;
};

namespace ui {
class Grid;
}

struct FeedOptions {
    // Rows of a select's batch; keys of a batch of the keyed form.
    int batchRows = 500;
    // The first batch's rows (keys), when above 0 and below batchRows: a
    // screenful or so, so that the first rows show before the larger
    // batches of the rest are read.
    int firstBatchRows = 0;
    // The grid the batches fill, if any. Its drawing is suspended while a
    // batch is handed, and after the first batch the grid is drawn at once,
    // without waiting for events to run: the rows of the first batch are on
    // the screen while the rest is read. Later batches are drawn when events
    // next run (between batches while the progress window shows; else once
    // the feed has returned), at most once a second while the feed goes on
    // (its clock, FeedProgress::clock): the rows they add lie below the
    // first screen. A grid whose drawing the caller had suspended stays
    // suspended throughout. The batches' texts are kept compactly, as a
    // list's (ui::Grid::ListFill).
    ui::Grid* grid = nullptr;
    FeedProgress progress;
    // The values as LIB_DB_SelectDump gives them.
    bool dumps = false;
    // A select's next batch is read while onBatch takes one, on a thread of
    // its own (LIB_DB_SelectInBatches), for an onBatch that runs no
    // statement: a long list is then read while it is listed.
    bool readAhead = false;
    // A select whose plan for its first rows also reads all of them soon (in
    // the order of an index): planned so, its first screen does not wait
    // for a plan of all its rows (a sort) on PostgreSQL, which plans a
    // feed's cursor for all its rows otherwise.
    bool planForFirstRows = false;
};

// Hands the select's rows to onBatch a batch at a time (LIB_DB_SelectInBatches),
// showing the progress window as options say. Before each batch after the
// first is handed (once it has been read), the window's bar moves and
// pending events run; a Cancel pressed stops the feed there, and the batch
// read is not handed.
// 0 when every row was handed; 1 when the worker cancelled or onBatch returned
// false: the batches handed stay the caller's; -1 with the failure recorded
// as LIB_DB_Select records it, once (the caller reports it with
// LIB_ErrorHandle): the batches handed before stay the caller's. The window
// is gone when the feed returns.
qint16 LIB_DB_SelectFeed(const QString& sql, const SelectBatch& onBatch, const FeedOptions& options = {});

// The statement of one batch of keys, from the batch's list of quoted keys
// ("'R001','R002'"), which it places where the key list goes:
//     [](const QString& keys) { return "SELECT cert_id, name FROM reader WHERE cert_id IN (" + keys + ")"; }
using KeyedSelect = std::function<QString(const QString& keyList)>;
// A batch's rows in the order of its keys, and the keys (each once).
using KeyedBatch = std::function<bool(const SelectResult& rows, const QStringList& keys)>;

// Runs the statement once for each batch of options.batchRows keys (a few
// hundred to a statement), each key quoted as a looked-up text
// (LIB_SqlQuoteLookup: a key no stored value can hold matches nothing), with
// gstrSQL holding the batch's statement, and hands each batch's rows to
// onBatch in the order of the keys given: a key's rows stand where the key
// stands, in the order the server gives them; a key given again is one key,
// at its first place; a key without rows gives none (the batch's keys tell
// which were asked); a row whose key field (keyField, the position in the
// select list from 0, compared with its trailing blanks removed) matches no
// key of the batch comes after the batch's other rows. The progress window,
// its Cancel, the first batch, the grid and the results are
// LIB_DB_SelectFeed's, counted in keys.
qint16 LIB_DB_SelectByKeys(const KeyedSelect& select, int keyField, const QStringList& keys, const KeyedBatch& onBatch,
                           const FeedOptions& options = {});

// A list the window already holds in memory (a search's hits whose records
// it has read), listed a batch at a time: onBatch(first, count) lists the
// rows first .. first + count - 1 of the rows counted. The progress window,
// its Cancel, the first batch and the grid are LIB_DB_SelectFeed's, counted
// in rows. 0 when every row was handed; 1 when the worker cancelled or
// onBatch returned false: the batches handed stay the caller's.
using HeldBatch = std::function<bool(qsizetype first, qsizetype count)>;
qint16 LIB_FeedHeldRows(qsizetype rows, const HeldBatch& onBatch, const FeedOptions& options = {});
