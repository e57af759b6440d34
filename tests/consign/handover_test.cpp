#include "consign/desk/handover.h"

#include "consign/desk/consignrecords.h"
#include "core/libdb.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/otherworkstation.h"
#include "tests/support/pgwire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

namespace {

using desktest::Str;
using CopyKeys = demo::FixtureBuilder::CopyKeys;

// A copy of B01 (another campus) stands on the shelf at desk A01 on
// 2026-12-01, and three readers wait for its title at B01: the first has an
// overdue loan, the second may borrow, the third waits behind them. Rule 1
// lends for 30 days and keeps a consigned copy 7 days (preg_keep_days) or
// 10 days (rele_keep_days).
class HandOverToNext : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"UPDATE circ_rule SET keep_book_qty = 0"});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        title = library.AddTitle({});
        copy = library.AddCopy({.title = title, .location = "B01"});
        first = addReader({}).certId;
        library.AddLoan({.reader = first, .copy = library.AddCopy({.location = "C01"}), .lentDaysAgo = 40, .loanDays = 30});
        second = addReader({}).certId;
        third = addReader({}).certId;
        addQueue();
    }

    // The three requests, first in line first.
    void addQueue()
    {
        library.AddRequest({.reader = first, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 3});
        secondKey = library.AddRequest({.reader = second, .title = title, .holding = "B01", .pickup = "C01", .daysAgo = 2});
        library.AddRequest({.reader = third, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 1});
    }

    std::string requests()
    {
        return rows("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '" + title.callNo +
                    "' ORDER BY cert_id");
    }
    std::string loans() { return rows("SELECT cert_id, norm_ret_date, rule_no_f FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"); }
    std::string lendFlag() { return rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'"); }
    std::string arrivals()
    {
        return rows("SELECT cert_id, relegate_end_flag, relegate_arri_date, relegate_noti_date, relegate_keep_end_date, "
                    "relegate_keep_days, relegate_location, relegate_find_location, rele_key_no "
                    "FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo + "'");
    }

    // Puts the copy back on the shelf and the queue back as it was, whoever
    // got the copy, for a table's next case.
    void putTheQueueBack()
    {
        database.run({"DELETE FROM relegate_arri_lst", "DELETE FROM lend_lst WHERE prop_no = '" + copy.propNo + "'",
                      "DELETE FROM lend_hist WHERE prop_no_f = '" + copy.propNo + "'",
                      "UPDATE item SET book_lend_flag = '0' WHERE prop_no = '" + copy.propNo + "'",
                      "DELETE FROM wkr_job_qty", "DELETE FROM relegate_lst WHERE call_no = '" + title.callNo + "'"});
        addQueue();
    }

    // The allocation desk's way of handing over (the copy by barcode, the
    // signed hold loan, its keep days, the request marked allocated, the
    // seventeen-column arrival), with the consignment desk's checks.
    static HandOverRules allocationDeskSteps()
    {
        HandOverRules rules;
        rules.copyKey = HandOverRules::CopyKey::Barcode;
        rules.holdLoan = HandOverRules::HoldLoan::SignedLendBookNew;
        rules.keepDaysColumn = 36;
        rules.requestClose = HandOverRules::RequestClose::MarkAllocated;
        rules.arrival = HandOverRules::Arrival::SeventeenColumns;
        return rules;
    }

    demo::FixtureBuilder::TitleKeys title;
    CopyKeys copy;
    QString first;
    QString second;
    QString third;
    qint64 secondKey = 0;
};

TEST_F(HandOverToNext, the_first_eligible_requester_gets_the_copy_and_the_queue_behind_moves_up)
{
    const HandOverRules allocationDesk = allocationDeskSteps();
    const struct {
        const char* name;
        HandOverRules rules;
        bool byBarcode;
        const char* secondRequest;  // the second's request row afterwards, "" deleted
        const char* arrival;        // %1 the second reader, %2 the request's key
    } cases[] = {
        {"the consignment desk's hand-over", ConsignDeskHandOverRules(), false, "",
         "%1|1|2026-12-01|2026-12-01|2026-12-08|7|C01|A01|\n"},
        {"the allocation desk's allocation", allocationDesk, true, "%1|0|1\n",
         "%1|1|2026-12-0109:30:00|2026-12-01|2026-12-11|10|C01|A01|%2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same library.
        HandOver handOver(c.rules, QStringLiteral("光盘1张"));

        EXPECT_EQ(handOver.AllocateToNextApplicant(c.byBarcode ? copy.barcode : copy.propNo), 0);

        EXPECT_EQ(Str(handOver.m_strAllocatedTo), Str(second));
        EXPECT_EQ(handOver.m_varApplyQueue.RowCount(), 3);
        EXPECT_EQ(loans(), Str(second + "|2026-12-31|0000000001\n"));
        EXPECT_EQ(rows("SELECT attachment FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), "光盘1张\n");
        EXPECT_EQ(lendFlag(), "3\n");
        EXPECT_EQ(arrivals(), Str(QString::fromUtf8(c.arrival).arg(second).arg(secondKey)));
        // The first keeps his place; the third moves up behind him.
        EXPECT_EQ(requests(), Str(first + "|1|0\n" + QString::fromUtf8(c.secondRequest).arg(second) + third + "|2|0\n"));
        EXPECT_EQ(rows("SELECT CAST(volume AS INTEGER) FROM wkr_job_qty WHERE job_type = '401'"), "1\n");

        putTheQueueBack();
    }
}

// A title's queue may hold hundreds of requests. The walk reads the queue
// from its head only as far as it goes: serving a requester costs the same
// statements whether a few or hundreds wait behind him, and reads the same
// rows whether 150 or 300 do. The requesters ahead of the one served are
// refused (their registration is withdrawn); the rows the allocation leaves
// are those of any queue: the served requester out, the queue behind him
// moved up one place, with no gap.
TEST_F(HandOverToNext, the_walk_reads_the_queue_no_further_than_the_requester_it_serves)
{
    std::vector<QString> refused;
    for (int i = 0; i < 40; ++i)
        refused.push_back(addReader({.flag = "0"}).certId);
    std::vector<QString> waiting;
    for (int i = 0; i < 300; ++i)
        waiting.push_back(library.AddReader({}).certId);
    qint64 nextKey = 900000;

    const HandOverRules allocationDesk = allocationDeskSteps();
    const struct {
        const char* name;
        HandOverRules rules;
        bool byBarcode;
    } desks[] = {
        {"the consignment desk's hand-over", ConsignDeskHandOverRules(), false},
        {"the allocation desk's allocation", allocationDesk, true},
    };
    // The place of the requester served; everybody ahead of him is refused.
    const int places[] = {1, 2, 40};
    for (const auto& d : desks) {
        for (const int place : places) {
            struct Walk {
                qint64 statements = 0;
                qint64 rows = 0;
                int roundTrips = 0;  // on PostgreSQL
            };
            // A new title whose queue at B01 holds the refused requesters, the
            // one to serve and `behind` more; the walk over it.
            const auto walk = [&](int behind) {
                SCOPED_TRACE(QStringLiteral("%1 waiting behind").arg(behind).toStdString());
                const auto queued = library.AddTitle({});
                const CopyKeys scanned = library.AddCopy({.title = queued, .location = "B01"});
                const QString served = addReader({}).certId;
                std::vector<QString> queue(refused.begin(), refused.begin() + (place - 1));
                queue.push_back(served);
                queue.insert(queue.end(), waiting.begin(), waiting.begin() + behind);
                qsizetype next = 0;
                session->BulkInsert(
                    "relegate_lst",
                    {"cert_id", "call_no", "location", "relegate_no", "relegate_date", "relegate_keep_days",
                     "relegate_end_date", "relegate_location", "wkr_no", "relegate_flag", "rele_key_no"},
                    [&](std::vector<Variant>& row) {
                        if (next == static_cast<qsizetype>(queue.size()))
                            return false;
                        row = {Variant(queue[static_cast<size_t>(next)]), Variant(queued.callNo), Variant("B01"),
                               Variant(static_cast<qint64>(next + 1)), Variant("2026-11-3009:30:00"), Variant(qint64(15)),
                               Variant("2026-12-15"), Variant("A01"), Variant("0001"), Variant("0"),
                               Variant(++nextKey)};
                        ++next;
                        return true;
                    });

                HandOver handOver(d.rules, QString());
                const qint64 statements = LIB_DB_ServerCalls();
                const qint64 rowsRead = LIB_DB_RowsRead();
                const auto allocate = [&] {
                    EXPECT_EQ(handOver.AllocateToNextApplicant(d.byBarcode ? scanned.barcode : scanned.propNo), 0);
                };
                int roundTrips = 0;
                if (pg_conn* pg = testsupport::PostgresConnectionOf(gOraDatabase->connection()))
                    roundTrips = testsupport::RoundTrips(pg, allocate);
                else
                    allocate();
                const Walk made{LIB_DB_ServerCalls() - statements, LIB_DB_RowsRead() - rowsRead, roundTrips};

                EXPECT_EQ(Str(handOver.m_strAllocatedTo), Str(served));
                EXPECT_EQ(Str(handOver.m_varApplyQueue(handOver.m_intApplyIndex + 2, 0).toText()), Str(served));
                EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + scanned.propNo + "'"), Str(served + "\n"));
                const QString open = " FROM relegate_lst WHERE call_no = '" + queued.callNo + "' AND relegate_flag = '0'";
                EXPECT_EQ(rows("SELECT count(*), min(relegate_no), max(relegate_no)" + open),
                          Str(QStringLiteral("%1|1|%1\n").arg(place - 1 + behind)));
                EXPECT_EQ(rows("SELECT count(*)" + open + " AND cert_id = '" + served + "'"), "0\n");
                if (place > 1) {
                    EXPECT_EQ(rows("SELECT relegate_no" + open + " AND cert_id = '" + refused[0] + "'"), "1\n");
                }
                EXPECT_EQ(rows("SELECT relegate_no" + open + " AND cert_id = '" + waiting[0] + "'"),
                          Str(QStringLiteral("%1\n").arg(place)));
                return made;
            };
            SCOPED_TRACE(std::string(d.name) + ", the requester at place " + std::to_string(place));
            const Walk few = walk(1);
            const Walk many = walk(150);
            const Walk twiceAsMany = walk(300);
            EXPECT_EQ(many.statements, few.statements);
            EXPECT_EQ(twiceAsMany.statements, few.statements);
            EXPECT_EQ(twiceAsMany.rows, many.rows) << "the walk read the queue behind the requester it served";
            // One more where the walk asked the server's clock (once a minute).
            EXPECT_LE(std::abs(twiceAsMany.roundTrips - few.roundTrips), 1);
            // The reads under the locks go to the server together, and so do
            // the hold loan's checks, its writes, and the writes after it; the
            // requester's loans and the copy go with the lock on his reader
            // row: one statement at a time, serving the first requester cost
            // 26 round trips (the allocation desk) and 28 (the hand-over).
            if (few.roundTrips > 0 && place == 1) {
                EXPECT_LE(few.roundTrips, 11);
            }
        }
    }
    // On PostgreSQL the reads by a key under the locks, and the hold loan's
    // checks, ran through the desk's kept statements with the plan made once.
    if (testsupport::PostgresConnectionOf(gOraDatabase->connection())) {
        const auto plans = [&](const char* pattern) {
            const db::Rowset found = gOraDatabase->connection().Query(
                QStringLiteral("SELECT sign(generic_plans), custom_plans FROM pg_prepared_statements WHERE statement LIKE :p"),
                {{QStringLiteral("p"), Variant(pattern)}});
            return found.rowCount == 1 ? std::make_pair(found.value(0, 0).toLong(), found.value(0, 1).toLong())
                                       : std::make_pair(qint64(-1), found.rowCount);
        };
        const std::pair<qint64, qint64> kept{1, 0};
        EXPECT_EQ(plans("SELECT cert_id FROM reader WHERE cert_id=$1 FOR UPDATE"), kept) << "the desk's lock";
        EXPECT_EQ(plans("SELECT cert_id FROM reader WHERE cert_id = $1 FOR UPDATE"), kept) << "the loan's";
        EXPECT_EQ(plans("%SELECT book_lend_flag, book_stat_code FROM item WHERE prop_no = $1 FOR UPDATE"), kept);
        EXPECT_EQ(plans("SELECT cert_id FROM lend_lst WHERE prop_no = $1"), kept);
    }
}

// The suite's other modules write requests without the key this database
// keeps (one open request per reader and title): the second waits at C01 as
// well, with a reader behind him there. Whichever desk gives him the copy,
// he leaves both queues and both close up: the consignment desk deletes his
// rows, the allocation desk marks them allocated.
TEST_F(HandOverToNext, the_requester_leaves_every_queue_of_the_title_and_each_closes_up)
{
    database.run({"DROP INDEX relegate_lst_open_uk"});
    const HandOverRules allocationDesk = allocationDeskSteps();
    const QString behind = addReader({}).certId;
    const struct {
        const char* name;
        HandOverRules rules;
        bool byBarcode;
        const char* secondsRows;  // "" deleted
    } cases[] = {
        {"the consignment desk's hand-over", ConsignDeskHandOverRules(), false, ""},
        {"the allocation desk's allocation", allocationDesk, true, "B01|0|1\nC01|0|1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A title of its own for each case, with the same readers waiting.
        const auto queued = library.AddTitle({});
        const CopyKeys scanned = library.AddCopy({.title = queued, .location = "B01"});
        for (const auto& [reader, holding] : std::initializer_list<std::pair<QString, const char*>>{
                 {first, "B01"}, {second, "B01"}, {third, "B01"}, {second, "C01"}, {behind, "C01"}})
            library.AddRequest({.reader = reader, .title = queued, .holding = holding, .pickup = "A01"});
        const auto rowsOf = [&](const QString& reader) {
            return rows("SELECT location, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '" +
                        queued.callNo + "' AND cert_id = '" + reader + "' ORDER BY rele_key_no");
        };

        HandOver handOver(c.rules, QString());
        ASSERT_EQ(handOver.AllocateToNextApplicant(c.byBarcode ? scanned.barcode : scanned.propNo), 0);

        EXPECT_EQ(Str(handOver.m_strAllocatedTo), Str(second));
        EXPECT_EQ(rowsOf(second), c.secondsRows);
        EXPECT_EQ(rowsOf(first), "B01|1|0\n");
        EXPECT_EQ(rowsOf(third), "B01|2|0\n");
        EXPECT_EQ(rowsOf(behind), "C01|1|0\n") << "the queue at C01 closed up too";
    }
}

TEST_F(HandOverToNext, nobody_gets_the_copy_when_no_requester_passes_or_the_copy_cannot_go)
{
    const struct {
        const char* name;
        QStringList change;
        bool everyoneOverdue = false;
    } cases[] = {
        {"every requester has an overdue loan", {}, true},
        {"the title's shelf copies are all to be kept", {"UPDATE circ_rule SET keep_book_qty = 1"}},
        {"the copy is not in the lendable state", {"UPDATE item SET book_stat_code = '42' WHERE prop_no = '" + copy.propNo + "'"}},
        {"no open request is in its keep days", {"UPDATE relegate_lst SET relegate_end_date = '2026-11-30'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.everyoneOverdue) {
            for (const QString& reader : {second, third})
                library.AddLoan({.reader = reader, .copy = library.AddCopy({.location = "C01"}), .lentDaysAgo = 40});
        }
        if (!c.change.isEmpty())
            database.run(c.change);
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        const std::string before = requests();
        HandOver handOver(ConsignDeskHandOverRules(), QString());
        EXPECT_EQ(handOver.AllocateToNextApplicant(copy.propNo), -1);
        EXPECT_EQ(loans(), "");
        EXPECT_EQ(arrivals(), "");
        EXPECT_EQ(requests(), before);
        // Undo the case's loans and change before the next.
        database.run({"DELETE FROM lend_lst WHERE cert_id IN ('" + second + "', '" + third + "')",
                      "UPDATE circ_rule SET keep_book_qty = 0",
                      "UPDATE item SET book_stat_code = '41' WHERE prop_no = '" + copy.propNo + "'",
                      "UPDATE relegate_lst SET relegate_end_date = '2026-12-31'"});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
    }
}

TEST_F(HandOverToNext, a_request_cancelled_by_another_desk_meanwhile_rolls_the_hand_over_back)
{
    HandOver handOver(ConsignDeskHandOverRules(), QString());
    gstrSQL = "SELECT cert_id, relegate_no, relegate_location FROM relegate_lst WHERE call_no = '" + title.callNo +
              "' AND relegate_flag = '0' ORDER BY relegate_no";
    ASSERT_EQ(LIB_DB_Select(gstrSQL, handOver.m_varApplyQueue, 0), 0);
    ASSERT_EQ(handOver.CheckApplicantEligible(second), 0);
    handOver.m_intApplyIndex = 1;

    // The second reader cancels at another desk after the checks.
    auto other = database.connect();
    other->Begin();
    other->Execute("UPDATE relegate_lst SET relegate_flag = '2', relegate_no = 0 WHERE cert_id = '" + second + "'");
    other->Execute("UPDATE relegate_lst SET relegate_no = 2 WHERE cert_id = '" + third + "'");
    other->Commit();
    const std::string cancelled = requests();

    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverRequestGone.mid(1)});
    EXPECT_EQ(handOver.AllocateAndLend(copy.propNo), -1);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loans(), "");
    EXPECT_EQ(rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + copy.propNo + "'"), "0\n");
    EXPECT_EQ(arrivals(), "");
    EXPECT_EQ(lendFlag(), "0\n");
    EXPECT_EQ(requests(), cancelled);
    EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty"), "0\n");
}

// Another desk gives the second requester a copy of the title while this
// desk's hand-over, its checks passed, is about to give him the returned
// copy: the hand-over waits for the title's queue, finds his request gone,
// writes nothing for him, and hands the copy to the third; the queue moves up
// once per allocation.
TEST_F(HandOverToNext, a_requester_served_at_another_desk_meanwhile_is_passed_over_and_the_queue_moves_once)
{
    const QString fourth = addReader({}).certId;
    library.AddRequest({.reader = fourth, .title = title, .holding = "B01", .pickup = "A01"});
    const CopyKeys otherCopy = library.AddCopy({.title = title, .location = "B01"});
    HandOver handOver(ConsignDeskHandOverRules(), QString());
    gstrSQL = "SELECT cert_id, relegate_no, relegate_location FROM relegate_lst WHERE call_no = '" + title.callNo +
              "' AND relegate_flag = '0' ORDER BY relegate_no";
    ASSERT_EQ(LIB_DB_Select(gstrSQL, handOver.m_varApplyQueue, 0), 0);
    ASSERT_EQ(handOver.CheckApplicantEligible(second), 0);
    handOver.m_intApplyIndex = 1;

    // The other desk's allocation, statement by statement, on a session of
    // its own. On PostgreSQL it commits once this desk waits for its lock; on
    // SQLite, where a transaction holds the whole database, before this desk
    // begins.
    const bool parallel = testsupport::CurrentBackend() == db::Backend::Postgres;
    QString pid;
    if (parallel) {
        SelectResult backend;
        ASSERT_EQ(LIB_DB_Select("SELECT pg_backend_pid()", backend, 0), 0);
        pid = backend(2, 0).toText();
    }
    std::promise<void> started;
    std::atomic<bool> done{false};
    std::string otherFailure;
    std::thread other([&] {
        bool signalled = false;
        try {
            auto otherDesk = database.connect(30000);
            otherDesk->Begin();
            otherDesk->Query(RequestQueueLockSql(title.callNo));
            otherDesk->Query("SELECT relegate_no FROM relegate_lst WHERE relegate_flag = '0' AND cert_id = '" + second +
                        "' FOR UPDATE");
            otherDesk->Execute("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, rule_no_f) VALUES ('" + second +
                          "', '" + otherCopy.propNo + "', '2026-12-0109:30:00', '2026-12-31', '0000000001')");
            otherDesk->Execute("UPDATE item SET book_lend_flag = '3' WHERE prop_no = '" + otherCopy.propNo + "'");
            otherDesk->Execute("UPDATE relegate_lst SET relegate_flag = '1', relegate_no = 0 WHERE relegate_flag = '0' AND cert_id = '" +
                          second + "'");
            otherDesk->Execute("UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE relegate_flag = '0' AND call_no = '" +
                          title.callNo + "' AND relegate_no > 2");
            started.set_value();
            signalled = true;
            const QString waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + pid;
            while (parallel && !done && otherDesk->Query(waiting).value(0, 0).toLong() == 0)
                std::this_thread::yield();
            otherDesk->Commit();
        } catch (const std::exception& error) {
            otherFailure = error.what();
            if (!signalled)
                started.set_value();
        }
    });
    started.get_future().wait();
    if (!parallel)
        other.join();

    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverRequestGone.mid(1)});
    EXPECT_EQ(handOver.AllocateAndLend(copy.propNo), -1);
    done = true;
    if (other.joinable())
        other.join();
    ASSERT_EQ(otherFailure, "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loans(), "") << "nothing written for the second";
    EXPECT_EQ(arrivals(), "");
    EXPECT_EQ(lendFlag(), "0\n");

    // The walk goes on with the next requester.
    handOver.m_intApplyIndex = 2;
    ASSERT_EQ(handOver.CheckApplicantEligible(third), 0);
    EXPECT_EQ(handOver.AllocateAndLend(copy.propNo), 0);
    EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), Str(third + "\n"));
    EXPECT_EQ(requests(), Str(first + "|1|0\n" + second + "|0|1\n" + fourth + "|2|0\n"));
}

// A requester another desk holds past the lock timeout keeps his place: the
// hand-over stops instead of giving the copy to the one behind him.
class HandOverToNextOnPostgres : public HandOverToNext {};

TEST_F(HandOverToNextOnPostgres, a_requester_locked_by_another_desk_stops_the_walk)
{
    auto other = database.connect();
    other->Begin();
    other->Query("SELECT cert_id FROM reader WHERE cert_id = '" + second + "' FOR UPDATE");
    const std::string before = requests();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该记录已经被锁定!"});

    HandOver handOver(ConsignDeskHandOverRules(), QString());
    EXPECT_EQ(handOver.AllocateToNextApplicant(copy.propNo), -1);
    other->Rollback();

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loans(), "");
    EXPECT_EQ(requests(), before) << "the third did not get the copy past him";
}

// A program outside the client takes the second requester's rows in another
// order than the desks, and the server breaks the deadlock by failing the
// walk's statement, at his check or at his allocation: he keeps his place,
// as behind a lock time-out. Nothing is written, the worker is told the
// record is held, ORA-00060 is in the daily log; walked again, the copy goes
// to him.
TEST_F(HandOverToNextOnPostgres, a_requester_in_a_deadlock_with_a_program_outside_the_client_keeps_his_place)
{
    database.connectClient(30000);
    const QString reader = "SELECT cert_id FROM reader WHERE cert_id = '" + second + "' FOR UPDATE";
    const struct {
        const char* name;
        QString holds;  // the program's first row, which the walk waits for
        QString asks;   // the row it then asks for, which the walk holds
    } cases[] = {
        {"at his check: the program takes his card, then him",
         "SELECT cert_id FROM reader_cert WHERE cert_id = '" + second + "' FOR UPDATE", reader},
        {"at his allocation: the program takes his request, then the copy",
         "SELECT relegate_no FROM relegate_lst WHERE cert_id = '" + second + "' FOR UPDATE",
         "SELECT prop_no FROM item WHERE prop_no = '" + copy.propNo + "' FOR UPDATE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = requests();
        const qsizetype linesBefore = folder.logLines().size();
        HandOver handOver(ConsignDeskHandOverRules(), QString());
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = testsupport::HeldLockMessage()});

        desktest::OutsideDeadlock outside(database, c.holds, c.asks);
        EXPECT_EQ(handOver.AllocateToNextApplicant(copy.propNo), -1);

        EXPECT_EQ(outside.finish(), "") << "the server failed the walk, not the program";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(loans(), "") << "the third did not get the copy past him";
        EXPECT_EQ(arrivals(), "");
        EXPECT_EQ(lendFlag(), "0\n");
        EXPECT_EQ(requests(), before);
        EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty"), "0\n");
        const QStringList lines = folder.logLines().mid(linesBefore);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QLatin1String("ORA-00060"));
        })) << Str(lines.join(u'\n'));

        const std::size_t boxesBefore = messages.messages().size();
        HandOver again(ConsignDeskHandOverRules(), QString());
        EXPECT_EQ(again.AllocateToNextApplicant(copy.propNo), 0) << "walked again";
        EXPECT_EQ(messages.messages().size(), boxesBefore);
        EXPECT_EQ(loans(), Str(second + "|2026-12-31|0000000001\n"));
        putTheQueueBack();
    }
}

// The worker's counter of the day is held by a program outside the client
// that then asks for the copy the hand-over holds: the server breaks the
// deadlock by failing the count, as a counter row held past the lock timeout
// fails it. The hand-over goes through, and the count follows its commit,
// waiting its turn for the row; the worker is told nothing and the daily
// log holds nothing of it.
TEST_F(HandOverToNextOnPostgres, a_count_in_a_deadlock_with_a_program_outside_the_client_follows_the_hand_over)
{
    database.connectClient(30000);
    database.run({"INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) "
                  "VALUES ('401', '0001', '2026-12-01', 0, 5, 0)"});
    const std::size_t boxesBefore = messages.messages().size();
    const qsizetype linesBefore = folder.logLines().size();
    HandOver handOver(ConsignDeskHandOverRules(), QString());

    desktest::OutsideDeadlock outside(
        database, "SELECT volume FROM wkr_job_qty WHERE wkr_no_f = '0001' AND job_type = '401' FOR UPDATE",
        "SELECT prop_no FROM item WHERE prop_no = '" + copy.propNo + "' FOR UPDATE");
    EXPECT_EQ(handOver.AllocateToNextApplicant(copy.propNo), 0);

    EXPECT_EQ(outside.finish(), "") << "the server failed the count, not the program";
    EXPECT_EQ(messages.messages().size(), boxesBefore);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(loans(), Str(second + "|2026-12-31|0000000001\n"));
    EXPECT_EQ(lendFlag(), "3\n");
    EXPECT_EQ(rows("SELECT CAST(volume AS INTEGER) FROM wkr_job_qty WHERE job_type = '401'"), "6\n");
    EXPECT_EQ(Str(folder.logLines().mid(linesBefore).join(u'\n')), "");
}

}  // namespace
