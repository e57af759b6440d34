#include "core/selectfeed.h"

#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/progresswindow.h"
#include "core/unicodemarc.h"
#include "platform/runtime/beep.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/grid_p.h"
#include "tests/support/paintwatch.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

bool onPostgres()
{
    return testsupport::CurrentBackend() == db::Backend::Postgres;
}

// Watches for the feed's progress window: counts its showings, and presses
// its Cancel as a worker does, the click posted so that it arrives when the
// feed next lets events run. Pressed before the window shows, it is pressed
// as the window shows.
class ProgressWindowWatch : public QObject {
public:
    ProgressWindowWatch() { qApp->installEventFilter(this); }
    ~ProgressWindowWatch() override { qApp->removeEventFilter(this); }

    void pressCancel()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* rate = qobject_cast<frmShowRate*>(window); rate && rate->isVisible()) {
                click(rate);
                return;
            }
        }
        m_armed = true;
    }

    // Runs at each showing.
    std::function<void()> whenShown;
    int shown = 0;

    static bool anyLoaded()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShowRate*>(window) && ui::IsFormLoaded(window))
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* rate = qobject_cast<frmShowRate*>(watched)) {
                ++shown;
                if (whenShown)
                    whenShown();
                if (m_armed) {
                    m_armed = false;
                    click(rate);
                }
            }
        }
        return false;
    }

private:
    static void click(frmShowRate* rate)
    {
        QMetaObject::invokeMethod(rate->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
    }

    bool m_armed = false;
};

// What a feed handed, batch by batch.
struct Handed {
    std::vector<SelectResult> batches;
    std::vector<QStringList> keys;  // the keyed form's

    qsizetype rows() const
    {
        qsizetype count = 0;
        for (const SelectResult& batch : batches)
            count += batch.RowCount();
        return count;
    }
    // Every handed row, field by field, as text.
    std::vector<std::vector<std::string>> table() const
    {
        std::vector<std::vector<std::string>> all;
        for (const SelectResult& batch : batches) {
            for (qsizetype r = 2; r <= batch.RowCount() + 1; ++r) {
                std::vector<std::string> row;
                for (int f = 0; f < batch.FieldCount(); ++f)
                    row.push_back(Str(batch(r, f).toText()));
                all.push_back(row);
            }
        }
        return all;
    }
};

// A feed that only watches: no window for its length or time.
FeedOptions quietFeed(int batchRows)
{
    FeedOptions feed;
    feed.batchRows = batchRows;
    feed.progress.aboveBatches.reset();
    feed.progress.after.reset();
    return feed;
}

// A feed of batches of five whose window shows above that many batches, or
// after that many milliseconds, or neither.
FeedOptions longAfter(std::optional<int> batches, std::optional<int> ms)
{
    FeedOptions feed;
    feed.batchRows = 5;
    feed.progress.aboveBatches = batches;
    feed.progress.after.reset();
    if (ms)
        feed.progress.after = std::chrono::milliseconds(*ms);
    return feed;
}

// An empty list of one column on the screen, its first showing painted.
void showEmptyList(ui::Grid& grid)
{
    grid.SetMaxCols(1);
    grid.SetMaxRows(0);
    grid.show();
    QCoreApplication::processEvents();
}

// A batch's first field appended to the list, a row a value.
void appendFirstField(ui::Grid& grid, const SelectResult& batch)
{
    int row = grid.MaxRows();
    grid.SetMaxRows(row + static_cast<int>(batch.RowCount()));
    for (qsizetype r = 2; r <= batch.RowCount() + 1; ++r)
        grid.SetTextMatrix(++row, 1, batch(r, 0).toText());
}

class SelectFeed : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        testsupport::ResetClientState();
        SetBeepHandler([this] { ++beeps; });
        database.run({
            QStringLiteral("CREATE TABLE nums (n numeric(10) CONSTRAINT pk_nums PRIMARY KEY, name varchar(20))"),
            QStringLiteral("CREATE TABLE kv (k varchar(20), v numeric(10), w varchar(10))"),
            QStringLiteral("CREATE SEQUENCE feed_seq"),
        });
        database.connectClient();
    }

    void TearDown() override
    {
        gblnUnicodeMarc = false;
        WindowTest::TearDown();
    }

    // Numbers 1 .. count, named "n<number>  " (blanks the result trims).
    void addNumbers(int count)
    {
        const std::shared_ptr<db::Connection> session = database.connect();
        int next = 0;
        session->BulkInsert(QStringLiteral("nums"), {QStringLiteral("n"), QStringLiteral("name")}, [&](std::vector<Variant>& row) {
            if (next == count)
                return false;
            ++next;
            row[0] = Variant(static_cast<qint64>(next));
            row[1] = Variant(QStringLiteral("n%1  ").arg(next));
            return true;
        });
    }

    void execute(const QString& sql)
    {
        ASSERT_EQ(LIB_DB_Execute(sql, 0), 0) << Str(LastError.gstrErrDesc);
    }

    qint64 selectNumber(const QString& sql)
    {
        SelectResult result;
        EXPECT_EQ(LIB_DB_Select(sql, result, 0), 0) << Str(LastError.gstrErrDesc);
        return result.IsEmpty() ? -1 : static_cast<qint64>(result(2, 0).toDouble());
    }

    qint64 sequenceNow() { return selectNumber(QStringLiteral("SELECT feed_seq.currval FROM dual")); }

    bool inTransaction() const { return gOraDatabase->connection().InTransaction(); }

    // After a feed, the caller's transaction (if any), which wrote the row
    // 'written' before it, goes on and commits that row (then deleted); no
    // transaction is left open.
    void expectTransactionGoesOn(std::optional<DbTransaction>& transaction)
    {
        if (transaction) {
            ASSERT_TRUE(inTransaction());
            ASSERT_EQ(transaction->Commit(), 0) << Str(LastError.gstrErrDesc);
            EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM kv WHERE k = 'written'")), 1);
            execute(QStringLiteral("DELETE FROM kv WHERE k = 'written'"));
        }
        EXPECT_FALSE(inTransaction());
    }

    // Before the message table is loaded a coded box shows its code.
    void expectFailureBox() { messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("CM012")}); }

    TestDatabase database;
    int beeps = 0;
};

TEST_F(SelectFeed, a_select_is_handed_in_order_in_full_batches_and_a_shorter_last_laid_out_as_the_whole_select)
{
    addNumbers(23);
    struct Case {
        int batch;
        const char* where;
        std::vector<qsizetype> sizes;
    } const cases[] = {
        {5, "", {5, 5, 5, 5, 3}},
        {23, "", {23}},
        {100, "", {23}},
        {1, "WHERE n <= 3", {1, 1, 1}},
        {4, "WHERE n <= 8", {4, 4}},
        {4, "WHERE n > 100", {}},
    };
    for (const Case& c : cases) {
      for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << " " << c.where << (readAhead ? ", read ahead" : ""));
        const QString sql = QStringLiteral("SELECT n, name, n * 2 AS twice FROM nums %1 ORDER BY n").arg(QLatin1String(c.where));
        SelectResult whole;
        ASSERT_EQ(LIB_DB_Select(sql, whole, 0), 0) << Str(LastError.gstrErrDesc);
        Handed handed;
        FeedOptions feed = quietFeed(c.batch);
        feed.readAhead = readAhead;
        EXPECT_EQ(LIB_DB_SelectFeed(sql, [&](const SelectResult& batch) {
                      handed.batches.push_back(batch);
                      return true;
                  }, feed),
                  0)
            << Str(LastError.gstrErrDesc);
        std::vector<qsizetype> sizes;
        for (const SelectResult& batch : handed.batches) {
            sizes.push_back(batch.RowCount());
            // The head as the whole select's: names and type codes.
            ASSERT_EQ(batch.FieldCount(), whole.FieldCount());
            for (int f = 0; f < whole.FieldCount(); ++f) {
                EXPECT_EQ(batch(0, f), whole(0, f)) << f;
                EXPECT_EQ(batch(1, f), whole(1, f)) << f;
            }
        }
        EXPECT_EQ(sizes, c.sizes);
        // The values as the whole select's, in its order.
        Handed all;
        all.batches.push_back(whole);
        EXPECT_EQ(handed.table(), all.table());
        EXPECT_FALSE(inTransaction());
      }
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(SelectFeed, a_select_with_bind_parameters_is_fed_with_their_values)
{
    addNumbers(12);
    OraParameters& parameters = gOraDatabase->Parameters();
    parameters.Add(QStringLiteral("lowest"), Variant(static_cast<qint64>(4)), ORAPARM_INPUT);
    parameters.Add(QStringLiteral("named"), Variant(QStringLiteral("n9%")), ORAPARM_INPUT);
    Handed handed;
    const qint16 fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums WHERE n >= :lowest AND name NOT LIKE :named ORDER BY n"),
                                         [&](const SelectResult& batch) {
                                             handed.batches.push_back(batch);
                                             return true;
                                         }, quietFeed(3));
    parameters.Remove(QStringLiteral("lowest"));
    parameters.Remove(QStringLiteral("named"));
    ASSERT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(handed.table(), (std::vector<std::vector<std::string>>{{"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"10"}, {"11"}, {"12"}}));
    EXPECT_EQ(handed.batches.size(), 3u);
}

TEST_F(SelectFeed, dump_columns_are_decoded_as_the_dump_select_decodes_them)
{
    addNumbers(7);
    execute(QStringLiteral("UPDATE nums SET name = '中文' WHERE n = 2"));
    gblnUnicodeMarc = true;
    const QString sql = QStringLiteral("SELECT n, dump(name, 16), 'Typ=1 Len=2: 4e,2d', 'NULL' FROM nums ORDER BY n");
    SelectResult whole;
    ASSERT_EQ(LIB_DB_SelectDump(sql, whole, 0), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(whole(3, 1), Variant("中文"));
    FeedOptions feed = quietFeed(3);
    feed.dumps = true;
    Handed handed;
    ASSERT_EQ(LIB_DB_SelectFeed(sql, [&](const SelectResult& batch) {
                  handed.batches.push_back(batch);
                  return true;
              }, feed),
              0)
        << Str(LastError.gstrErrDesc);
    Handed all;
    all.batches.push_back(whole);
    EXPECT_EQ(handed.table(), all.table());
    EXPECT_EQ(handed.batches.size(), 3u);
}

// The select produces its rows only as they are fetched: each row draws the
// next number of a sequence, so the sequence tells the callback how many
// rows the statement has produced so far. A million rows, of which only the
// batches taken are ever produced and held.
TEST_F(SelectFeed, each_batch_of_a_million_row_select_is_produced_only_once_the_one_before_was_handed)
{
    addNumbers(1000);
    const QString sql = QStringLiteral("SELECT feed_seq.nextval AS drawn, a.n, b.name FROM nums a, nums b");
    for (const bool readAhead : {false, true}) {
      for (const bool inCallersTransaction : {false, true}) {
        SCOPED_TRACE(testing::Message() << (inCallersTransaction ? "in the caller's transaction" : "outside a transaction")
                                        << (readAhead ? ", read ahead" : ""));
        execute(QStringLiteral("DROP SEQUENCE feed_seq"));
        execute(QStringLiteral("CREATE SEQUENCE feed_seq"));
        std::optional<DbTransaction> transaction;
        if (inCallersTransaction)
            transaction.emplace();
        std::vector<qint64> producedAtBatch;
        std::vector<qsizetype> sizes;
        std::vector<qint64> cursorsOpen;
        FeedOptions feed = quietFeed(500);
        feed.readAhead = readAhead;
        const qint16 fed = LIB_DB_SelectFeed(sql, [&](const SelectResult& batch) {
            sizes.push_back(batch.RowCount());
            // The callback runs statements of its own between batches; read
            // ahead, each first waits for the next batch to be read.
            producedAtBatch.push_back(sequenceNow());
            if (onPostgres())
                cursorsOpen.push_back(selectNumber(QStringLiteral("SELECT count(*) FROM pg_cursors")));
            return sizes.size() < 4;
        }, feed);
        EXPECT_EQ(fed, 1) << "stopped by the callback";
        EXPECT_EQ(sizes, (std::vector<qsizetype>{500, 500, 500, 500}));
        const qint64 ahead = readAhead ? 500 : 0;
        EXPECT_EQ(producedAtBatch, (std::vector<qint64>{500 + ahead, 1000 + ahead, 1500 + ahead, 2000 + ahead}));
        EXPECT_EQ(sequenceNow(), 2000 + ahead) << "nothing read after the last batch taken, but the one read ahead";
        if (onPostgres()) {
            EXPECT_EQ(cursorsOpen, (std::vector<qint64>{1, 1, 1, 1})) << "the rows come from a cursor";
            EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM pg_cursors")), 0) << "closed with the feed";
        }
        // The caller's transaction goes on; the feed's own is over.
        EXPECT_EQ(inTransaction(), inCallersTransaction);
      }
    }
    EXPECT_EQ(beeps, 0);
}

// Read ahead, the next batch is read on a thread of its own while the
// callback takes one; the session stays the feed's until that batch is in:
// a statement of the callback, or of an event the progress window lets run,
// waits for it (on PostgreSQL one sent meanwhile would meet a connection
// still busy with the fetch). Batches of 100,000 rows keep each read going
// while the callback's statements come.
TEST_F(SelectFeed, a_batch_read_ahead_keeps_the_session_until_it_is_read_and_a_callback_that_throws_drops_it)
{
    addNumbers(1000);
    const QString sql = QStringLiteral("SELECT a.n, b.name FROM nums a, nums b");
    for (const bool inCallersTransaction : {false, true}) {
        SCOPED_TRACE(inCallersTransaction ? "in the caller's transaction" : "outside a transaction");
        std::optional<DbTransaction> transaction;
        if (inCallersTransaction)
            transaction.emplace();
        FeedOptions feed = quietFeed(100000);
        feed.readAhead = true;
        feed.progress.aboveBatches = 0;  // events run between batches
        ProgressWindowWatch watch;
        Handed handed;
        std::vector<qint64> counted;
        std::vector<qint64> countedByEvents;
        const qint16 fed = LIB_DB_SelectFeed(sql, [&](const SelectResult& batch) {
            handed.batches.push_back(batch);
            const int at = static_cast<int>(handed.batches.size());
            execute(QStringLiteral("INSERT INTO kv (k, v) VALUES ('batch', %1)").arg(at));
            counted.push_back(selectNumber(QStringLiteral("SELECT count(*) FROM kv WHERE k = 'batch'")));
            QTimer::singleShot(0, [&] {
                countedByEvents.push_back(selectNumber(QStringLiteral("SELECT count(*) FROM kv WHERE k = 'batch'")));
            });
            return at < 3;
        }, feed);
        const std::vector<qint64> countedDuring = countedByEvents;
        QCoreApplication::processEvents();  // the last batch's event
        EXPECT_EQ(fed, 1);
        EXPECT_EQ(handed.rows(), 300000);
        EXPECT_EQ(counted, (std::vector<qint64>{1, 2, 3}));
        EXPECT_EQ(countedDuring, (std::vector<qint64>{1, 2})) << "events run before the second and third batches";
        EXPECT_EQ(countedByEvents, (std::vector<qint64>{1, 2, 3}));
        EXPECT_EQ(inTransaction(), inCallersTransaction);

        // A callback that throws: what it throws goes on up once the batch
        // read ahead is in, and the session goes on.
        int batches = 0;
        EXPECT_THROW(LIB_DB_SelectFeed(sql, [&](const SelectResult&) {
            if (++batches == 2)
                throw std::runtime_error("the callback's own failure");
            return true;
        }, feed),
                     std::runtime_error);
        EXPECT_EQ(batches, 2);
        EXPECT_EQ(inTransaction(), inCallersTransaction);
        EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM nums")), 1000);
        if (onPostgres()) {
            EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM pg_cursors")), 0) << "the feeds' cursors are closed";
        }
        if (transaction) {
            ASSERT_EQ(transaction->Commit(), 0) << Str(LastError.gstrErrDesc);
        }
        EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM kv WHERE k = 'batch'")), 3);
        execute(QStringLiteral("DELETE FROM kv WHERE k = 'batch'"));
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(SelectFeed, a_cancel_between_batches_keeps_exactly_the_batches_handed)
{
    addNumbers(40);
    for (const char* kv : {"K01", "K02", "K03", "K04", "K05", "K06", "K07", "K08", "K09", "K10"})
        execute(QStringLiteral("INSERT INTO kv (k, v) VALUES ('%1', 1)").arg(QLatin1String(kv)));
    const QStringList keys = {"K01", "K02", "K03", "K04", "K05", "K06", "K07", "K08", "K09", "K10"};
    struct Case {
        bool keyed;
        int cancelDuring;  // the batch whose handling presses Cancel
        qsizetype rows;    // rows (keys) handed
        bool readAhead = false;
    } const cases[] = {
        {false, 1, 5}, {false, 2, 10}, {false, 5, 25}, {true, 1, 3}, {true, 3, 9}, {false, 1, 5, true}, {false, 5, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.keyed ? "keyed" : "select") << ", cancel during batch " << c.cancelDuring
                                        << (c.readAhead ? ", read ahead" : ""));
        FeedOptions feed = quietFeed(c.keyed ? 3 : 5);
        feed.readAhead = c.readAhead;
        feed.progress.aboveBatches = 0;  // the window from the end of the first batch on
        ProgressWindowWatch watch;
        Handed handed;
        const auto take = [&](const SelectResult& batch) {
            handed.batches.push_back(batch);
            if (static_cast<int>(handed.batches.size()) == c.cancelDuring)
                watch.pressCancel();
            return true;
        };
        const qint16 fed = c.keyed ? LIB_DB_SelectByKeys([](const QString& list) { return QStringLiteral("SELECT k FROM kv WHERE k IN (%1)").arg(list); },
                                                         0, keys, [&](const SelectResult& rows, const QStringList&) { return take(rows); }, feed)
                                   : LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums ORDER BY n"), take, feed);
        EXPECT_EQ(fed, 1);
        EXPECT_EQ(static_cast<int>(handed.batches.size()), c.cancelDuring);
        EXPECT_EQ(handed.rows(), c.rows);
        EXPECT_EQ(watch.shown, 1);
        EXPECT_FALSE(ProgressWindowWatch::anyLoaded()) << "the window is gone";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(inTransaction());
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(SelectFeed, rows_held_in_memory_are_handed_in_batches_a_small_first_one_and_a_cancel_keeps_those_handed)
{
    struct Case {
        qsizetype rows;
        int first;
        int cancelDuring;  // 0: no Cancel
        std::vector<std::pair<qsizetype, qsizetype>> batches;
        qint16 result;
    } const cases[] = {
        {0, 2, 0, {}, 0},
        {3, 2, 0, {{0, 2}, {2, 1}}, 0},
        {12, 2, 0, {{0, 2}, {2, 5}, {7, 5}}, 0},
        {12, 2, 2, {{0, 2}, {2, 5}}, 1},
        {12, 0, 1, {{0, 5}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, cancel during batch " << c.cancelDuring);
        FeedOptions feed = quietFeed(5);
        feed.firstBatchRows = c.first;
        feed.progress.aboveBatches = 0;
        ProgressWindowWatch watch;
        std::vector<std::pair<qsizetype, qsizetype>> handed;
        const qint16 fed = LIB_FeedHeldRows(c.rows, [&](qsizetype first, qsizetype count) {
            handed.emplace_back(first, count);
            if (static_cast<int>(handed.size()) == c.cancelDuring)
                watch.pressCancel();
            return true;
        }, feed);
        EXPECT_EQ(fed, c.result);
        EXPECT_EQ(handed, c.batches);
        EXPECT_FALSE(ProgressWindowWatch::anyLoaded()) << "the window is gone";
    }
}

TEST_F(SelectFeed, the_progress_window_shows_once_the_feed_is_long_by_its_length_or_its_time)
{
    addNumbers(21);
    const QStringList keys = [] {
        QStringList list;
        for (int i = 1; i <= 21; ++i)
            list << QString::number(i);
        return list;
    }();
    struct Case {
        const char* name;
        bool keyed;
        int count;                   // rows of the select, keys of the keyed form
        qsizetype knownRows;         // the select's rows as the caller gives them
        std::optional<int> above;
        std::optional<int> afterMs;  // the clock moves 40 ms a reading
        int shownAfter;              // batches handed when it shows; 0: never
        int first = 0;               // the first batch's rows (keys), 0: a full batch
    } const cases[] = {
        {"a select of four batches", false, 20, 0, 4, {}, 0},
        {"a select of a fifth batch, known once four are handed", false, 21, 0, 4, {}, 4},
        {"a select of three batches and a short fourth", false, 19, 0, 4, {}, 0},
        {"a select whose length the caller gives", false, 21, 21, 4, {}, 1},
        {"keys of five batches", true, 21, 0, 4, {}, 1},
        {"keys of four batches", true, 20, 0, 4, {}, 0},
        {"a select still running after 100 ms", false, 21, 0, {}, 100, 3},
        {"keys still running after 100 ms", true, 21, 0, {}, 100, 3},
        {"neither length nor time", false, 21, 0, {}, {}, 0},
        {"keys of a short first batch and four more", true, 21, 0, 4, {}, 1, 2},
        {"keys of a short first batch and three more", true, 17, 0, 4, {}, 0, 2},
        {"a select whose length the caller gives, a short first batch and three more", false, 17, 17, 4, {}, 0, 2},
        {"a select of a short first batch and four more", false, 21, 0, 4, {}, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedOptions feed = longAfter(c.above, c.afterMs);
        feed.progress.rows = c.knownRows;
        feed.firstBatchRows = c.first;
        qint64 time = 0;
        feed.progress.clock = [&time] {
            const qint64 now = time;
            time += 40;
            return now;
        };
        ProgressWindowWatch watch;
        int batches = 0;
        int shownAfter = 0;
        watch.whenShown = [&] { shownAfter = batches; };
        qint16 fed = 0;
        if (c.keyed) {
            fed = LIB_DB_SelectByKeys([](const QString& list) { return QStringLiteral("SELECT n FROM nums WHERE n IN (%1)").arg(list); }, 0,
                                      keys.mid(0, c.count), [&](const SelectResult&, const QStringList&) { return ++batches > 0; }, feed);
        } else {
            fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums WHERE n <= %1 ORDER BY n").arg(c.count),
                                    [&](const SelectResult&) { return ++batches > 0; }, feed);
        }
        EXPECT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(watch.shown, c.shownAfter > 0 ? 1 : 0);
        EXPECT_EQ(shownAfter, c.shownAfter);
        EXPECT_FALSE(ProgressWindowWatch::anyLoaded());
    }
}

// A keyed feed long by its length reads every batch as the session's long
// read, which ends with the feed however it ends; a shorter one, one long by
// its time alone and a select's feed read as any list does.
TEST_F(SelectFeed, a_keyed_feed_long_by_its_length_reads_as_a_long_read_until_it_ends)
{
    addNumbers(21);
    QStringList keys;
    for (int i = 1; i <= 21; ++i)
        keys << QString::number(i);
    db::Connection& session = gOraDatabase->connection();
    struct Case {
        const char* name;
        int count;  // keys (rows of the select's form)
        std::optional<int> above;
        std::optional<int> afterMs;
        int cancelDuring = 0;  // the batch whose handling presses Cancel
        bool fails = false;    // the second batch's statement fails
        bool keyed = true;
    } const cases[] = {
        {"keys of five batches", 21, 4, {}},
        {"keys of four batches", 20, 4, {}},
        {"keys long by their time alone", 21, {}, 0},
        {"keys of five batches, cancelled", 21, 4, {}, 2},
        {"keys of five batches, the second failing", 21, 4, {}, 0, true},
        {"a select of five batches", 21, 4, {}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool longRead = c.keyed && c.above && c.count > 5 * *c.above;
        FeedOptions feed = longAfter(c.above, c.afterMs);
        ProgressWindowWatch watch;
        std::vector<bool> reading;
        const auto take = [&] {
            reading.push_back(session.ReadingLong());
            if (static_cast<int>(reading.size()) == c.cancelDuring)
                watch.pressCancel();
            return true;
        };
        int statements = 0;
        const qint16 fed =
            c.keyed ? LIB_DB_SelectByKeys(
                          [&](const QString& list) {
                              ++statements;
                              return QStringLiteral("SELECT n FROM %1 WHERE n IN (%2)")
                                  .arg(c.fails && statements == 2 ? QStringLiteral("no_such_table") : QStringLiteral("nums"), list);
                          },
                          0, keys.mid(0, c.count), [&](const SelectResult&, const QStringList&) { return take(); }, feed)
                    : LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums WHERE n <= %1 ORDER BY n").arg(c.count),
                                        [&](const SelectResult&) { return take(); }, feed);
        EXPECT_EQ(fed, c.fails ? -1 : c.cancelDuring > 0 ? 1 : 0);
        ASSERT_FALSE(reading.empty());
        EXPECT_EQ(reading, std::vector<bool>(reading.size(), longRead));
        EXPECT_FALSE(session.ReadingLong()) << "the long read outlived its feed";
    }
}

TEST_F(SelectFeed, a_select_of_unknown_length_is_counted_once_when_its_window_shows_and_its_bar_runs_to_the_count)
{
    addNumbers(21);
    // The bar's end as the window shows it while a batch is handed.
    const auto shownEnd = []() -> float {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* rate = qobject_cast<frmShowRate*>(window); rate && rate->isVisible())
                return rate->prgTime->Max();
        }
        return -1;
    };
    struct Case {
        const char* name;
        int rows;
        qsizetype counted;        // the count's answer
        std::vector<float> ends;  // the bar's end at batches 2, 3, ...
        int asked;
    } const cases[] = {
        {"counted when it shows", 21, 21, {21, 21, 21, 21}, 1},
        {"a count that failed: a batch ahead", 21, 0, {10, 15, 20, 25}, 1},
        {"too short for the window: never counted", 5, 21, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedOptions feed;
        feed.batchRows = 5;
        feed.progress.aboveBatches = 0;
        feed.progress.after.reset();
        int asked = 0;
        feed.progress.count = [&] {
            ++asked;
            return c.counted;
        };
        int batches = 0;
        std::vector<float> ends;
        const qint16 fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums WHERE n <= %1 ORDER BY n").arg(c.rows),
                                             [&](const SelectResult&) {
                                                 if (++batches > 1)
                                                     ends.push_back(shownEnd());
                                                 return true;
                                             },
                                             feed);
        EXPECT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(ProgressWindowWatch::anyLoaded());
    }
}

using testsupport::PaintWatch;

// A grid filled by a feed shows its first batch while the rest is read: the
// first batch (smaller, when asked) is drawn as soon as it is handed, and
// drawing is suspended only while a batch is handed.
TEST_F(SelectFeed, a_grid_fed_in_batches_is_drawn_after_its_first_batch_and_suspended_only_while_a_batch_is_handed)
{
    addNumbers(13);
    QStringList keys;
    for (int i = 1; i <= 13; ++i)
        keys << QString::number(i);
    struct Case {
        const char* name;
        bool keyed;
        int first;
        bool suspendedByCaller;
        std::vector<int> sizes;
    } const cases[] = {
        {"a select, a short first batch", false, 2, false, {2, 5, 5, 1}},
        {"a select, every batch alike", false, 0, false, {5, 5, 3}},
        {"keys, a short first batch", true, 2, false, {2, 5, 5, 1}},
        {"keys, every batch alike", true, 0, false, {5, 5, 3}},
        {"a select, a first batch larger than the rest", false, 9, false, {5, 5, 3}},
        {"a select into a grid the caller suspended", false, 2, true, {2, 5, 5, 1}},
        {"keys into a grid the caller suspended", true, 2, true, {2, 5, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Grid grid(ui::GridKind::Spread);
        showEmptyList(grid);
        if (c.suspendedByCaller)
            grid.SetRedraw(false);
        PaintWatch paints(grid);
        FeedOptions feed = quietFeed(5);
        feed.firstBatchRows = c.first;
        feed.grid = &grid;
        std::vector<int> sizes;
        // Seen as each batch is handed: drawing suspended, and the rows
        // painted before it.
        std::vector<bool> redrawWhileHanded;
        std::vector<std::vector<int>> paintedBefore;
        const auto append = [&](const SelectResult& batch) {
            redrawWhileHanded.push_back(grid.Redraw());
            paintedBefore.push_back(paints.rowsPainted);
            sizes.push_back(static_cast<int>(batch.RowCount()));
            appendFirstField(grid, batch);
            return true;
        };
        const qint16 fed =
            c.keyed ? LIB_DB_SelectByKeys([](const QString& list) { return QStringLiteral("SELECT n FROM nums WHERE n IN (%1) ORDER BY n").arg(list); },
                                          0, keys, [&](const SelectResult& rows, const QStringList&) { return append(rows); }, feed)
                    : LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums ORDER BY n"), append, feed);
        ASSERT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_EQ(grid.MaxRows(), 13);
        EXPECT_EQ(Str(grid.TextMatrix(13, 1)), "13");
        EXPECT_EQ(redrawWhileHanded, std::vector<bool>(c.sizes.size(), false)) << "suspended while a batch is appended";
        if (c.suspendedByCaller) {
            EXPECT_FALSE(grid.Redraw()) << "left to the caller";
            EXPECT_EQ(paints.rowsPainted, std::vector<int>{});
            continue;
        }
        EXPECT_TRUE(grid.Redraw());
        // The second batch was handed after the first batch's rows had been
        // drawn, and before any other was.
        ASSERT_GE(paintedBefore.size(), 2u);
        EXPECT_EQ(paintedBefore[0], std::vector<int>{});
        EXPECT_EQ(paintedBefore[1], std::vector<int>{c.sizes.front()}) << "the first batch drawn at once";
    }
}

// Between batches, while the progress window lets events run, the list is
// drawn at most once a second by the feed's clock: the rows a batch adds
// lie below the first screen, and a drawing after each of them would lay
// out and paint the growing list again for nothing the worker sees.
TEST_F(SelectFeed, a_long_feed_draws_its_grid_between_batches_at_most_once_a_second)
{
    addNumbers(13);
    struct Case {
        const char* name;
        qint64 msPerBatch;  // the clock's advance at each reading
        std::vector<int> painted;  // the rows painted while the feed ran
    } const cases[] = {
        {"a fast feed", 0, {2}},
        {"a second a reading", 1000, {2, 7, 12}},
        {"half a second a reading", 500, {2, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Grid grid(ui::GridKind::Spread);
        showEmptyList(grid);
        PaintWatch paints(grid);
        FeedOptions feed = quietFeed(5);
        feed.firstBatchRows = 2;
        feed.grid = &grid;
        feed.progress.aboveBatches = 0;  // events run between batches
        qint64 now = 0;
        feed.progress.clock = [&] { return now += c.msPerBatch; };
        const qint16 fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums ORDER BY n"), [&](const SelectResult& batch) {
            appendFirstField(grid, batch);
            return true;
        }, feed);
        ASSERT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
        std::vector<int> painted;
        for (const int rows : paints.rowsPainted) {
            if (painted.empty() || painted.back() != rows)
                painted.push_back(rows);
        }
        EXPECT_EQ(painted, c.painted);
        EXPECT_TRUE(grid.Redraw()) << "drawing resumed once the feed is over";
        QCoreApplication::processEvents();
        ASSERT_FALSE(paints.rowsPainted.empty());
        EXPECT_EQ(paints.rowsPainted.back(), 13) << "drawn whole once filled";
    }
}

// A search repeated over a long list, cancelled at its third batch: the rows
// listed stay in the grid (kept compactly, as a list's fill keeps them) and
// read back whole after events have run; the last list was dropped only
// after the first screen of the new one.
TEST_F(SelectFeed, a_cancel_keeps_the_rows_listed_in_the_grid_and_the_last_list_goes_after_the_first_screen)
{
    addNumbers(40);
    ui::GridRowTexts::dropAwaitingNow();
    ui::Grid grid(ui::GridKind::Spread);
    grid.SetMaxCols(2);
    {
        const ui::Grid::ListFill lastList(&grid);
        grid.SetMaxRows(6000);
        for (int r = 1; r <= 6000; ++r)
            grid.SetTextMatrix(r, 2, QStringLiteral("上次的第%1行").arg(r));
    }
    grid.show();
    QCoreApplication::processEvents();
    grid.SetMaxRows(0);
    FeedOptions feed = quietFeed(5);
    feed.progress.aboveBatches = 0;
    feed.grid = &grid;
    ProgressWindowWatch watch;
    std::vector<qint64> awaitingAtBatch;
    const qint16 fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n, name FROM nums ORDER BY n"), [&](const SelectResult& batch) {
        awaitingAtBatch.push_back(ui::GridRowTexts::rowsAwaitingDrop());
        int row = grid.MaxRows();
        grid.SetMaxRows(row + static_cast<int>(batch.RowCount()));
        for (qsizetype r = 2; r <= batch.RowCount() + 1; ++r) {
            ++row;
            grid.SetTextMatrix(row, 1, batch(r, 0).toText());
            grid.SetTextMatrix(row, 2, QStringLiteral("第") + batch(r, 1).toText().trimmed());
        }
        if (awaitingAtBatch.size() == 3)
            watch.pressCancel();
        return true;
    }, feed);
    ASSERT_EQ(fed, 1) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(awaitingAtBatch.size(), 3u);
    EXPECT_EQ(awaitingAtBatch[0], 6000) << "the last list waits for the first screen";
    for (int turn = 0; turn < 10 && ui::GridRowTexts::rowsAwaitingDrop() > 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ui::GridRowTexts::rowsAwaitingDrop(), 0);
    ASSERT_EQ(grid.MaxRows(), 15);
    EXPECT_EQ(grid.heldTextRows(), 15) << "kept compactly";
    for (int row = 1; row <= 15; ++row) {
        EXPECT_EQ(Str(grid.TextMatrix(row, 1)), std::to_string(row));
        EXPECT_EQ(grid.TextMatrix(row, 2), QStringLiteral("第n%1").arg(row));
    }
}

TEST_F(SelectFeed, a_failed_statement_is_recorded_once_and_the_batches_before_it_stay)
{
    // The layer's reports are looked at inside the transaction the test
    // holds open; no window of the program waits so.
    messages.setWaitCheck(nullptr);
    addNumbers(1000);
    execute(QStringLiteral("INSERT INTO kv (k, v) VALUES ('K1', 1)"));
    // The 601st row the statement produces fails, whatever order it reads
    // in: the layer's UNISTR refuses a broken escape.
    const QString failsLate = QStringLiteral(
        "SELECT n, unistr(CASE WHEN feed_seq.nextval > 600 THEN '\\12' ELSE 'a' END) FROM nums");
    struct Case {
        const char* name;
        std::function<qint16(Handed&)> feed;
        qsizetype rows;
        int ora;
    } const cases[] = {
        {"a select that fails at once",
         [](Handed& h) {
             return LIB_DB_SelectFeed(QStringLiteral("SELECT n, no_such_column FROM nums"), [&h](const SelectResult& b) {
                 h.batches.push_back(b);
                 return true;
             }, quietFeed(500));
         },
         0, db::ora::InvalidIdentifier},
        {"a select that fails in its second batch",
         [&](Handed& h) {
             return LIB_DB_SelectFeed(failsLate, [&h](const SelectResult& b) {
                 h.batches.push_back(b);
                 return true;
             }, quietFeed(500));
         },
         500, db::ora::InvalidUnistrEscape},
        {"a select that fails in its second batch, read ahead",
         [&](Handed& h) {
             FeedOptions feed = quietFeed(500);
             feed.readAhead = true;
             return LIB_DB_SelectFeed(failsLate, [&h](const SelectResult& b) {
                 h.batches.push_back(b);
                 return true;
             }, feed);
         },
         500, db::ora::InvalidUnistrEscape},
        {"keys whose second statement fails",
         [](Handed& h) {
             const auto select = [](const QString& list) {
                 return QStringLiteral("SELECT %1 FROM kv WHERE k IN (%2)")
                     .arg(list.contains(QLatin1String("K3")) ? QStringLiteral("no_such_column") : QStringLiteral("k"), list);
             };
             return LIB_DB_SelectByKeys(select, 0, {"K1", "K2", "K3", "K4"}, [&h](const SelectResult& b, const QStringList&) {
                 h.batches.push_back(b);
                 return true;
             }, quietFeed(2));
         },
         1, db::ora::InvalidIdentifier},
    };
    for (const bool inCallersTransaction : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (inCallersTransaction ? ", in a transaction" : ""));
            beeps = 0;
            execute(QStringLiteral("DROP SEQUENCE feed_seq"));
            execute(QStringLiteral("CREATE SEQUENCE feed_seq"));
            std::optional<DbTransaction> transaction;
            if (inCallersTransaction) {
                transaction.emplace();
                execute(QStringLiteral("INSERT INTO kv (k, v) VALUES ('written', 1)"));
            }
            Handed handed;
            EXPECT_EQ(c.feed(handed), -1);
            EXPECT_EQ(handed.rows(), c.rows);
            EXPECT_EQ(beeps, 1) << "recorded once";
            EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
            EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_Select");
            EXPECT_EQ(LastError.glngOraErr, c.ora) << Str(LastError.gstrErrDesc);
            expectFailureBox();
            LIB_ErrorHandle();
            EXPECT_EQ(messages.stepsLeft(), 0u);
            // The session goes on; a transaction around the feed too, with
            // what it wrote before.
            EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM nums")), 1000);
            expectTransactionGoesOn(transaction);
        }
    }
}

TEST_F(SelectFeed, the_keyed_form_hands_each_batch_in_the_order_of_its_keys)
{
    // Each key's rows, the server's order within a key being v descending.
    for (const auto& [k, v] : std::vector<std::pair<const char*, int>>{
             {"K1", 1}, {"K1", 2}, {"K2", 3}, {"K3", 4}, {"K3", 5}, {"K3", 6}, {"O'Brien", 7}, {"K5", 8}, {"K4", 9}, {"EXTRA", 10}})
        execute(QStringLiteral("INSERT INTO kv (k, v) VALUES (%1, %2)").arg(LIB_SqlQuote(QString::fromUtf8(k))).arg(v));
    struct Case {
        const char* name;
        QStringList keys;
        int batch;
        QString extra;  // a further condition: rows of no key of the batch
        std::vector<QStringList> batchKeys;
        std::vector<std::vector<std::string>> rows;  // k, v
    } const cases[] = {
        {"keys against the server's order, with a missing key, a repeated one and a quote",
         {"K3", "K1", "K9", "K1", "K2", "O'Brien", "K5", "K4", "K3"},
         3,
         {},
         {{"K3", "K1", "K9"}, {"K2", "O'Brien", "K5"}, {"K4"}},
         {{"K3", "6"}, {"K3", "5"}, {"K3", "4"}, {"K1", "2"}, {"K1", "1"}, {"K2", "3"}, {"O'Brien", "7"}, {"K5", "8"}, {"K4", "9"}}},
        {"a row of no key of its batch comes last in it",
         {"K2", "K1"},
         5,
         QStringLiteral(" OR k = 'EXTRA'"),
         {{"K2", "K1"}},
         {{"K2", "3"}, {"K1", "2"}, {"K1", "1"}, {"EXTRA", "10"}}},
        {"a key no stored value can hold matches nothing",
         {QStringLiteral("K1") + QChar(0), "K2"},
         5,
         {},
         {{QStringLiteral("K1") + QChar(0), "K2"}},
         {{"K2", "3"}}},
        {"no keys, no statement", {}, 5, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handed handed;
        int statements = 0;
        const auto select = [&](const QString& list) {
            ++statements;
            return QStringLiteral("SELECT k, v FROM kv WHERE k IN (%1)%2 ORDER BY v DESC").arg(list, c.extra);
        };
        ASSERT_EQ(LIB_DB_SelectByKeys(select, 0, c.keys, [&](const SelectResult& rows, const QStringList& keys) {
                      handed.batches.push_back(rows);
                      handed.keys.push_back(keys);
                      return true;
                  }, quietFeed(c.batch)),
                  0)
            << Str(LastError.gstrErrDesc);
        EXPECT_EQ(statements, static_cast<int>(c.batchKeys.size()));
        EXPECT_EQ(handed.keys, c.batchKeys);
        EXPECT_EQ(handed.table(), c.rows);
        // The names and type codes stay with the reordered rows.
        SelectResult whole;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT k, v FROM kv"), whole, 0), 0);
        for (const SelectResult& batch : handed.batches) {
            for (int f = 0; f < 2; ++f) {
                EXPECT_EQ(batch(0, f), whole(0, f));
                EXPECT_EQ(batch(1, f), whole(1, f));
            }
        }
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(SelectFeed, numeric_keys_order_their_rows_by_the_keys_text)
{
    addNumbers(9);
    Handed handed;
    ASSERT_EQ(LIB_DB_SelectByKeys([](const QString& list) { return QStringLiteral("SELECT n, name FROM nums WHERE n IN (%1) ORDER BY n").arg(list); },
                                  0, {"7", "2", "9", "4"}, [&](const SelectResult& rows, const QStringList&) {
                                      handed.batches.push_back(rows);
                                      return true;
                                  }, quietFeed(500)),
              0)
        << Str(LastError.gstrErrDesc);
    EXPECT_EQ(handed.table(), (std::vector<std::vector<std::string>>{{"7", "n7"}, {"2", "n2"}, {"9", "n9"}, {"4", "n4"}}));
}

}  // namespace

namespace {

class SelectFeedOnPostgres : public SelectFeed {};

// The cursor lives in the transaction the feed read in: a callback that ends
// it (against the rule) ends the feed with the invalid cursor, reported once,
// whether or not it begins another.
TEST_F(SelectFeedOnPostgres, a_callback_that_ends_the_transaction_ends_the_feed_with_an_invalid_cursor)
{
    addNumbers(20);
    for (const bool beginsAgain : {false, true}) {
        SCOPED_TRACE(beginsAgain ? "a new transaction begun" : "none begun");
        beeps = 0;
        Handed handed;
        const qint16 fed = LIB_DB_SelectFeed(QStringLiteral("SELECT n FROM nums ORDER BY n"), [&](const SelectResult& batch) {
            handed.batches.push_back(batch);
            EXPECT_EQ(LIB_DB_CommitTrans(), 0);
            if (beginsAgain)
                LIB_DB_BeginTrans();
            return true;
        }, quietFeed(5));
        EXPECT_EQ(fed, -1);
        EXPECT_EQ(handed.rows(), 5);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(LastError.glngOraErr, db::ora::InvalidCursor) << Str(LastError.gstrErrDesc);
        expectFailureBox();
        LIB_ErrorHandle();
        LIB_DB_Rollback();
        EXPECT_EQ(selectNumber(QStringLiteral("SELECT count(*) FROM nums")), 20);
    }
}

// The log search's feed is planned for its first rows: the cursor is
// declared so, and the session plans every other cursor for all its rows
// again at once, after a DECLARE that failed too, in a transaction or not.
TEST_F(SelectFeedOnPostgres, a_feed_planned_for_its_first_rows_leaves_the_session_planning_for_all_rows)
{
    addNumbers(30);
    const auto fraction = [&] {
        SelectResult result;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT current_setting('cursor_tuple_fraction') FROM dual"), result, 0), 0)
            << Str(LastError.gstrErrDesc);
        return result.IsEmpty() ? std::string() : Str(result(2, 0).toText());
    };
    ASSERT_EQ(fraction(), "1");
    for (const bool inCallersTransaction : {false, true}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(testing::Message() << (inCallersTransaction ? "in the caller's transaction" : "outside a transaction")
                                            << (fails ? ", a select that fails" : ""));
            beeps = 0;
            std::optional<DbTransaction> transaction;
            if (inCallersTransaction) {
                transaction.emplace();
                execute(QStringLiteral("INSERT INTO kv (k, v) VALUES ('written', 1)"));
            }
            FeedOptions feed = quietFeed(7);
            feed.planForFirstRows = true;
            Handed handed;
            std::vector<std::string> during;
            const qint16 fed = LIB_DB_SelectFeed(
                fails ? QStringLiteral("SELECT n, no_such_column FROM nums ORDER BY n") : QStringLiteral("SELECT n FROM nums ORDER BY n"),
                [&](const SelectResult& batch) {
                    handed.batches.push_back(batch);
                    during.push_back(fraction());
                    return true;
                },
                feed);
            if (fails) {
                EXPECT_EQ(fed, -1);
                EXPECT_EQ(beeps, 1);
                expectFailureBox();
                LIB_ErrorHandle();
            } else {
                EXPECT_EQ(fed, 0) << Str(LastError.gstrErrDesc);
                EXPECT_EQ(handed.rows(), 30);
                EXPECT_EQ(Str(handed.batches.back()(handed.batches.back().RowCount() + 1, 0).toText()), "30");
                EXPECT_EQ(during, std::vector<std::string>(5, "1"));
            }
            EXPECT_EQ(fraction(), "1");
            expectTransactionGoesOn(transaction);
            EXPECT_EQ(fraction(), "1");
        }
    }
}

}  // namespace
