/*
 * Tests the storage of consignment requests: each title and holding location keeps its own
 * numbered queue, a leaving request closes the places behind it, and a second open request of a
 * reader for a title is refused. The fixture gives every test a fresh schema, three locations and
 * one title. request() adds a request the way a desk does, each in its own committed transaction,
 * and queue() reads the stored places and states back. The functions under test take no session
 * and run on the client connection opened in SetUp, reporting failures through LastError and
 * leaving their last statement in gstrSQL.
 */
#include "consign/desk/consignrecords.h"

#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using demo::FixtureBuilder;

using testsupport::Str;

// The members below are declared in the order they must be built: session comes from database, and
// library writes through *session.
class ConsignRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema is built through the fixture's own session before the client connection used
        // by the functions under test is opened.
        database.createSchema(*session);
        database.connectClient();
        library.AddLocation({.code = "A01", .name = "总馆借书处"});
        library.AddLocation({.code = "B01", .name = "东校区借书处", .campus = "05"});
        library.AddLocation({.code = "C01", .name = "西校区书库", .campus = "07"});
        title = library.AddTitle({});
    }
    void TearDown() override { testsupport::ResetClientState(); }

    // Each call adds a new reader and returns his certificate id; tests need distinct readers
    // because the database refuses a second open request of one reader for a title.
    QString reader() { return library.AddReader({}).certId; }

    // A request taken at desk B01 for a copy from the holding location, in a
    // transaction of its own as the desk takes it.
    qint32 request(const QString& certId, const QString& holding = QStringLiteral("A01"))
    {
        // The transaction commits before returning, so each request is visible to the next one's
        // queue-end read and to queue().
        DbTransaction transaction;
        // EXPECT rather than ASSERT lets the helper still return; if the insert fails without
        // setting the place, the caller sees -1.
        qint32 position = -1;
        qint64 key = 0;
        // requestDate is stored exactly as given, date and time run together, and the
        // stored-columns test compares against the same text.
        const ConsignRequest r{.certId = certId,
                               .callNo = title.callNo,
                               .location = holding,
                               .keepDays = 15,
                               .endDate = "2026-12-16",
                               .requestDate = "2026-12-0110:00:00",
                               .pickupLocation = "B01",
                               .worker = "0001"};
        // On success the insert fills position with the request's place in its queue and key with
        // the row's rele_key_no.
        EXPECT_EQ(InsertConsignRequest(r, position, key), 0) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(transaction.Commit(), 0);
        return position;
    }

    // Reader → place, state of the title's requests, as stored.
    std::map<std::string, std::pair<qint64, std::string>> queue()
    {
        // Rows of every holding location for the fixture title are read; a reader with two rows
        // keeps only the last one read in the map.
        const db::Rowset rows = session->Query(
            QStringLiteral("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = :c"),
            {{QStringLiteral("c"), title.callNo}});
        std::map<std::string, std::pair<qint64, std::string>> result;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            result[Str(rows.value(r, 0).toText())] = {rows.value(r, 1).toLong(), Str(rows.value(r, 2).toText())};
        return result;
    }

    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session = database.connect();
    FixtureBuilder library{*session, QDate(2026, 12, 1)};
    FixtureBuilder::TitleKeys title;
};

// Each case names which of the two text functions to call, so both share one table: an unknown
// request flag such as "9" comes back as stored, and an empty arrival flag comes back empty.
TEST(ConsignFlags, each_state_has_the_text_the_windows_show_and_an_unknown_one_shows_as_stored)
{
    const struct {
        QString (*text)(const QString&);
        const char* flag;
        const char* expected;
    } cases[] = {
        {RequestFlagText, "0", "申请中"}, {RequestFlagText, "1", "已划到"},   {RequestFlagText, "2", "已取消"},
        {RequestFlagText, "3", "自助取消"}, {RequestFlagText, "9", "9"},       {ArrivalFlagText, "1", "划到"},
        {ArrivalFlagText, "2", "交接"},     {ArrivalFlagText, "3", "借出"},     {ArrivalFlagText, "4", "还回"},
        {ArrivalFlagText, "5", "回库"},     {ArrivalFlagText, "6", "还书划到"}, {ArrivalFlagText, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(c.text(QString::fromUtf8(c.flag))), c.expected) << c.flag;
    // Only arrival states "1" and "2" count as waiting; every other value tried, including empty
    // and "0", does not.
    for (const char* flag : {"1", "2"})
        EXPECT_TRUE(ArrivalIsWaiting(QString::fromLatin1(flag))) << flag;
    for (const char* flag : {"3", "4", "5", "6", "", "0"})
        EXPECT_FALSE(ArrivalIsWaiting(QString::fromLatin1(flag))) << flag;
}

// Trace: a gets 1 and b gets 2 at A01; c starts C01's queue at 1; d goes on at A01 with 3.
TEST_F(ConsignRecords, requests_queue_per_title_and_holding_location_in_the_order_they_are_taken)
{
    const QString a = reader(), b = reader(), c = reader(), d = reader();
    EXPECT_EQ(request(a), 1);
    EXPECT_EQ(request(b), 2);
    EXPECT_EQ(request(c, "C01"), 1) << "another holding location has a queue of its own";
    EXPECT_EQ(request(d), 3);

    const db::Rowset row = session->Query(
        QStringLiteral("SELECT call_no, location, relegate_date, relegate_keep_days, relegate_end_date, "
                       "relegate_location, wkr_no, relegate_flag, rele_key_no, rele_send_addr FROM relegate_lst "
                       "WHERE cert_id = :r"),
        {{QStringLiteral("r"), d}});
    ASSERT_EQ(row.rowCount, 1);
    const std::vector<Variant> expected = {title.callNo, "A01", "2026-12-0110:00:00", 15, "2026-12-16", "B01",
                                           "0001",       "0",   Variant(),            Variant()};
    // Columns 8 and 9 are left out of the loop: the key is generated and the address may be stored
    // as NULL or empty.
    for (int column : {0, 1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(row.value(0, column), expected[static_cast<size_t>(column)]) << "column " << column;
    EXPECT_GT(row.value(0, 8).toLong(), 0) << "a key from s_rele_key_no";
    EXPECT_TRUE(row.value(0, 9).isNull() || row.value(0, 9).toText().isEmpty()) << "no delivery address";
}

// Trace: a 1, b 2, c 3. b cancelled becomes place 0, state "2", and c moves from 3 to 2. a
// allocated becomes 0, state "1", and c moves to 1, so the next request gets 2.
TEST_F(ConsignRecords, a_request_leaving_the_queue_moves_the_open_ones_behind_it_up)
{
    const QString a = reader(), b = reader(), c = reader();
    request(a);
    request(b);
    request(c);

    // The leave and its shift of the others commit together in this one transaction.
    DbTransaction cancel;
    ASSERT_EQ(LeaveRequestQueue(b, title.callNo, RequestFlag::Cancelled), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(cancel.Commit(), 0);
    EXPECT_EQ(queue()[Str(a)], std::make_pair(qint64(1), std::string("0")));
    EXPECT_EQ(queue()[Str(b)], std::make_pair(qint64(0), std::string("2")));
    EXPECT_EQ(queue()[Str(c)], std::make_pair(qint64(2), std::string("0")));

    DbTransaction allocate;
    ASSERT_EQ(LeaveRequestQueue(a, title.callNo, RequestFlag::Allocated), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(allocate.Commit(), 0);
    EXPECT_EQ(queue()[Str(a)], std::make_pair(qint64(0), std::string("1")));
    EXPECT_EQ(queue()[Str(c)], std::make_pair(qint64(1), std::string("0")));
    EXPECT_EQ(request(reader()), 2) << "a new request goes behind the one left";
}

// The suite's other modules write requests too, without the key this
// database keeps (one open request per reader and title): a reader may wait
// in the queues of two holding locations, or twice in one. He leaves every
// queue of the title he waits in, and each closes up behind him.
TEST_F(ConsignRecords, a_reader_waiting_in_several_queues_of_the_title_leaves_them_all_and_each_closes_up)
{
    // Without the index the test can write the duplicate rows that other modules leave.
    session->Execute(QStringLiteral("DROP INDEX relegate_lst_open_uk"));
    const struct {
        const char* name;
        QString newFlag;
    } cases[] = {{"cancelled", RequestFlag::Cancelled}, {"allocated", RequestFlag::Allocated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes a fresh title, so its queues do not hold the previous case's rows.
        title = library.AddTitle({});
        const QString a = reader(), b = reader(), d = reader(), e = reader();
        // A01: a 1, b 2, d 3, b 4, e 5; C01: e 1, b 2, a 3.
        for (const auto& [who, holding] : std::initializer_list<std::pair<QString, const char*>>{
                 {a, "A01"}, {b, "A01"}, {d, "A01"}, {b, "A01"}, {e, "A01"}, {e, "C01"}, {b, "C01"}, {a, "C01"}})
            request(who, QString::fromLatin1(holding));
        // Rows are listed in rele_key_no order, which the expected text assumes follows the order
        // the loop wrote them.
        const auto places = [&] {
            std::string text;
            const db::Rowset rows = session->Query(
                QStringLiteral("SELECT cert_id, location, relegate_no, relegate_flag FROM relegate_lst "
                               "WHERE call_no = :c ORDER BY rele_key_no"),
                {{QStringLiteral("c"), title.callNo}});
            for (qsizetype r = 0; r < rows.rowCount; ++r) {
                const QString who = rows.value(r, 0).toText();
                text += (who == a ? "a" : who == b ? "b" : who == d ? "d" : "e") + std::string(" ") +
                        Str(rows.value(r, 1).toText()) + " " + std::to_string(rows.value(r, 2).toLong()) + " " +
                        Str(rows.value(r, 3).toText()) + "\n";
            }
            return text;
        };

        DbTransaction leave;
        ASSERT_EQ(LeaveRequestQueue(b, title.callNo, c.newFlag), 0) << Str(LastError.gstrErrDesc);
        ASSERT_EQ(leave.Commit(), 0);

        const std::string flag = Str(c.newFlag);
        // Trace at A01: b leaves places 2 and 4, so d goes from 3 to 2 and e from 5 to 3. At C01:
        // b leaves 2 and a goes from 3 to 2. The new request then gets 3 + 1 = 4.
        EXPECT_EQ(places(), "a A01 1 0\nb A01 0 " + flag + "\nd A01 2 0\nb A01 0 " + flag + "\ne A01 3 0\n" +
                                "e C01 1 0\nb C01 0 " + flag + "\na C01 2 0\n");
        EXPECT_EQ(request(reader()), 4) << "a new request goes behind the last one left";
    }
}

// Trace: a, b and c hold 1, 2 and 3. a is cancelled in place, so b and c keep 2 and 3, and the new
// request gets 4, one past the highest place rather than the count of open requests plus one (3).
TEST_F(ConsignRecords, cancelled_expired_requests_leave_gaps_and_a_new_request_still_goes_last)
{
    const QString a = reader(), b = reader(), c = reader();
    request(a);
    request(b);
    request(c);
    // The request manager cancels expired requests without moving the others.
    session->Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = '2', relegate_no = 0 WHERE cert_id = :r"),
                     {{QStringLiteral("r"), a}});
    EXPECT_EQ(request(reader()), 4);
    EXPECT_EQ(queue()[Str(b)].first, 2);
}

// Trace: a 1, b 2, c 3 with state "3". Shifting open rows behind place 1 moves only b to 1, and c
// keeps 3. Shifting every row behind place 1 moves c to 2 and leaves b, which is not behind 1.
// Place 0 runs no statement at all.
TEST_F(ConsignRecords, the_shift_moves_only_the_rows_behind_the_place_and_only_open_ones_when_asked)
{
    const QString a = reader(), b = reader(), c = reader();
    request(a);
    request(b);
    request(c);
    // An old row of another state that kept its place (written by another system).
    session->Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = '3' WHERE cert_id = :r"),
                     {{QStringLiteral("r"), c}});

    ASSERT_EQ(ShiftRequestQueue(title.callNo, "A01", 1, true), 0);
    // gstrSQL holds the text of the last statement run, which shows whether the state filter was
    // added.
    EXPECT_TRUE(gstrSQL.contains(QLatin1String(" AND relegate_flag='0'"))) << Str(gstrSQL);
    EXPECT_EQ(queue()[Str(a)].first, 1);
    EXPECT_EQ(queue()[Str(b)].first, 1);
    EXPECT_EQ(queue()[Str(c)].first, 3) << "not open: kept";

    ASSERT_EQ(ShiftRequestQueue(title.callNo, "A01", 1, false), 0);
    EXPECT_FALSE(gstrSQL.contains(QLatin1String("relegate_flag"))) << Str(gstrSQL);
    EXPECT_EQ(queue()[Str(b)].first, 1) << "not behind place 1";
    EXPECT_EQ(queue()[Str(c)].first, 2);

    // The sentinel only survives if ShiftRequestQueue builds no statement for place 0.
    gstrSQL = QStringLiteral("untouched");
    EXPECT_EQ(ShiftRequestQueue(title.callNo, "A01", 0, false), 0);
    EXPECT_EQ(Str(gstrSQL), "untouched") << "a request that was not queued moves nothing";
}

// a's row is cancelled behind the client's back, so the leave finds no open row: it returns -1
// with ERR_KIND_ROWS_CHANGED and, after the rollback, b stays at 2.
TEST_F(ConsignRecords, a_request_another_desk_took_out_of_the_queue_is_reported_and_nothing_moves)
{
    const QString a = reader(), b = reader();
    request(a);
    request(b);
    session->Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = '2', relegate_no = 0 WHERE cert_id = :r"),
                     {{QStringLiteral("r"), a}});

    DbTransaction cancel;
    EXPECT_EQ(LeaveRequestQueue(a, title.callNo, RequestFlag::Cancelled), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_ROWS_CHANGED);
    cancel.Rollback();
    EXPECT_EQ(queue()[Str(b)].first, 2);
}

// The refused request is at C01, a different holding location, so the database key covers reader
// and title across locations.
TEST_F(ConsignRecords, a_second_open_request_of_a_reader_for_the_title_is_refused_by_the_database)
{
    const QString a = reader();
    request(a);
    DbTransaction transaction;
    qint32 position = 0;
    qint64 key = 0;
    EXPECT_EQ(InsertConsignRequest({.certId = a, .callNo = title.callNo, .location = "C01", .keepDays = 3,
                                    .endDate = "2026-12-04", .requestDate = "2026-12-0111:00:00",
                                    .pickupLocation = "B01", .worker = "0001"},
                                   position, key),
              -1);
    transaction.Rollback();
    EXPECT_EQ(queue().size(), 1u);
}

// odd.left(10) keeps the first ten characters, quote and comma included; the new title has its own
// queue, so the place stored is 1.
TEST_F(ConsignRecords, text_with_apostrophes_and_commas_is_stored_as_typed)
{
    const QString odd = QStringLiteral("O'Brien, \"Jr\"; --");
    const auto quoted = library.AddTitle({.callNo = "I247.5/O'B,1"});
    library.AddLocation({.code = "D'1", .name = "书库"});
    const QString requester = reader();
    DbTransaction transaction;
    qint32 position = 0;
    qint64 key = 0;
    ASSERT_EQ(InsertConsignRequest({.certId = requester, .callNo = quoted.callNo, .location = "D'1", .keepDays = 3,
                                    .endDate = "2026-12-04", .requestDate = "2026-12-0111:00:00",
                                    .pickupLocation = "B01", .worker = odd.left(10)},
                                   position, key),
              0)
        << Str(LastError.gstrErrDesc);
    ASSERT_EQ(transaction.Commit(), 0);
    const db::Rowset row = session->Query(
        QStringLiteral("SELECT call_no, location, wkr_no, relegate_no FROM relegate_lst WHERE rele_key_no = %1").arg(key));
    ASSERT_EQ(row.rowCount, 1);
    EXPECT_EQ(Str(row.value(0, 0).toText()), "I247.5/O'B,1");
    EXPECT_EQ(Str(row.value(0, 1).toText()), "D'1");
    EXPECT_EQ(Str(row.value(0, 2).toText()), Str(odd.left(10)));
    EXPECT_EQ(row.value(0, 3).toLong(), 1);
}

// The first change moves the copy from OnShelf to HeldForConsignment, stored as "3"; the second
// still expects OnShelf, so it changes no row and reports ERR_KIND_ROWS_CHANGED.
TEST_F(ConsignRecords, the_lending_flag_changes_only_from_the_state_the_caller_read)
{
    const auto copy = library.AddCopy({.title = title, .location = "A01"});
    ASSERT_EQ(ChangeBookLendFlag(copy.propNo, BookLendFlag::OnShelf, BookLendFlag::HeldForConsignment), 0);
    EXPECT_EQ(ChangeBookLendFlag(copy.propNo, BookLendFlag::OnShelf, BookLendFlag::Lent), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_ROWS_CHANGED);
    LastError = LastErrorRecord();
    EXPECT_EQ(Str(session->Query(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = :p"),
                                 {{QStringLiteral("p"), copy.propNo}})
                      .value(0, 0)
                      .toText()),
              "3");
}

// Two desks take requests for one title at once: the second waits for the
// first's queue lock and goes behind it, never onto the same place.
TEST_F(ConsignRecords, two_desks_requesting_one_title_at_once_get_two_places)
{
    const QString first = reader(), second = reader();
    // On SQLite, while this transaction holds the position read, the other session's queue-end
    // read throws db::DbError; both roll back, and the requests are then taken one after the
    // other.
    if (testsupport::CurrentBackend() == db::Backend::Sqlite) {
        // SQLite hands the write lock to a transaction when it begins: the
        // other desk cannot even begin until this one has ended.
        DbTransaction transaction;
        qint32 position = 0;
        ASSERT_EQ(NextRequestPosition(title.callNo, "A01", position), 0);
        auto other = database.connect(50);
        other->Begin();
        EXPECT_THROW(other->Query(RequestQueueEndSql(title.callNo, "A01")), db::DbError);
        other->Rollback();
        transaction.Rollback();
        EXPECT_EQ(request(first), 1);
        EXPECT_EQ(request(second), 2);
        return;
    }

    SelectResult backend;
    DbTransaction transaction;
    qint32 position = 0;
    qint64 key = 0;
    ASSERT_EQ(InsertConsignRequest({.certId = first, .callNo = title.callNo, .location = "A01", .keepDays = 15,
                                    .endDate = "2026-12-16", .requestDate = "2026-12-0110:00:00",
                                    .pickupLocation = "B01", .worker = "0001"},
                                   position, key),
              0)
        << Str(LastError.gstrErrDesc);
    // This desk now holds the queue lock until its commit, with place 1 written but not committed.
    ASSERT_EQ(position, 1);

    // The other desk runs the same statements on a session of its own.
    std::promise<QString> started;
    std::atomic<qint64> otherPosition{-1};
    std::string otherFailure;
    std::atomic<bool> otherEnded{false};
    // The other desk repeats the desk's steps on its own session: lock the title's queue, read the
    // queue end, and insert one past it with a fixed key of 999.
    std::thread other([&] {
        try {
            auto desk = database.connect(30000);
            // The backend pid is handed back, so the main thread can watch that session's locks in
            // pg_locks.
            started.set_value(desk->Query(QStringLiteral("SELECT pg_backend_pid()")).value(0, 0).toText());
            desk->Begin();
            desk->Query(RequestQueueLockSql(title.callNo));
            const Variant last = desk->Query(RequestQueueEndSql(title.callNo, "A01")).value(0, 0);
            // An empty queue reads as NULL and counts as end 0, which would give place 1.
            const qint64 end = last.isNull() ? 0 : last.toLong();
            desk->Execute(QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, "
                                         "relegate_flag, rele_key_no) VALUES (:r, :c, 'A01', :n, '0', 999)"),
                          {{QStringLiteral("r"), second},
                           {QStringLiteral("c"), title.callNo},
                           {QStringLiteral("n"), end + 1}});
            desk->Commit();
            otherPosition = end + 1;
        } catch (const std::exception& error) {
            otherFailure = error.what();
        }
        otherEnded = true;
    });
    const QString pid = started.get_future().get();
    // Wait until the other desk stands in the queue lock, then commit.
    SelectResult waiting;
    // Polls until the other session has a lock it has not been granted, or the thread has ended,
    // so that a failure there cannot leave the loop spinning.
    do {
        ASSERT_EQ(LIB_DB_Select("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + pid, waiting, 0), 0);
    } while (waiting(2, 0).toLong() == 0 && !otherEnded);
    EXPECT_EQ(otherPosition, -1) << "the other desk read the queue end before this one committed";
    // The commit releases the queue lock; the other desk then reads end 1 and inserts at 2.
    ASSERT_EQ(transaction.Commit(), 0);
    other.join();
    // An empty otherFailure means the thread caught no exception from its statements.
    ASSERT_EQ(otherFailure, "");
    EXPECT_EQ(otherPosition, 2);
    EXPECT_EQ(queue()[Str(first)].first, 1);
    EXPECT_EQ(queue()[Str(second)].first, 2);
}

}  // namespace
