/*
 * Exercises FixtureBuilder, which writes rows of each record kind into a fresh schema for a fixed
 * today. The rows are judged by testsupport::LibraryRuleBreaches, which yields a rule name and a
 * breach count per rule. Positive tests build rows, require every count to be zero, then read
 * single columns back to show the returned keys and amounts match what was stored. Refusal tests
 * expect a db::DbError whose text mentions the fixture, and end with the rule sweep again. One
 * test breaks each rule on purpose to show the rule sees it; the last adds builder rows to a
 * generated demo library to show the keys do not clash.
 */
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"

#include "core/workerpassword.h"
#include "platform/db/dberror.h"
#include "tests/support/libraryrules.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

using demo::FixtureBuilder;
using Stage = FixtureBuilder::ArrivalStage;

using testsupport::Str;

// The members are built in declaration order: database first, then the session from it, then the
// builder holding that session. Reordering them would hand the builder a null session. SetUp
// creates the schema before any test body calls the builder.
class FixtureBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { database.createSchema(*session); }

    // First column of the first row as text, for queries that return one value.
    QString one(const QString& sql) { return session->Query(sql).value(0, 0).toText(); }

    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session = database.connect();
    FixtureBuilder library{*session, QDate(2026, 12, 1)};
};

// A small library with every kind of row the builder writes, the road's
// every stage included, breaks none of the rules the demo library keeps.
TEST_F(FixtureBuilderTest, its_rows_keep_the_rules_of_the_demo_library)
{
    library.AddLocation({.code = "A01", .name = "总馆借书处"});
    // Two locations, so requests can be held at one desk and collected at the other.
    library.AddLocation({.code = "B01", .name = "东校区借书处", .campus = "05"});
    library.AddWorkstation("testbox", "A01");
    library.AddWorker({.number = "0001", .computers = {"TESTBOX"}, .locations = {"A01"}});
    const auto reader = library.AddReader({});
    // Two cards for one reader. The first card is flagged "2", and the query further down finds
    // that flag on cards.value(0), so cards come back in the order given.
    const auto other = library.AddReader({.name = "李四", .cards = {{.barcode = "OLD", .flag = "2"}, {.barcode = "NEW"}}});
    const auto title = library.AddTitle({});
    const auto lent = library.AddCopy({.title = title, .location = "A01"});
    library.AddLoan({.reader = reader.certId, .copy = lent});

    // Two readers queue for a title held at A01; the first is served.
    const auto queued = library.AddTitle({.title = "史记"});
    const qint64 first = library.AddRequest({.reader = reader.certId, .title = queued, .holding = "A01", .pickup = "B01"});
    const qint64 second = library.AddRequest({.reader = other.certId, .title = queued, .holding = "A01", .pickup = "B01"});
    // Serving the first request is what moves the second one up the queue, as the relegate_no
    // check below shows.
    library.AddArrival({.request = first, .copy = library.AddCopy({.title = queued, .location = "A01"})});
    // One arrival at each further stage of the road.
    for (Stage stage : {Stage::Received, Stage::Collected, Stage::Returned, Stage::CheckedIn}) {
        const auto t = library.AddTitle({});
        const qint64 key = library.AddRequest({.reader = other.certId, .title = t, .holding = "A01", .pickup = "B01", .flag = "1"});
        library.AddArrival({.request = key, .copy = library.AddCopy({.title = t, .location = "A01"}), .stage = stage});
    }

    const auto breaches = testsupport::LibraryRuleBreaches(*session);
    // Requiring more than 20 rules keeps the loop below from passing trivially on an empty rule
    // list.
    ASSERT_GT(breaches.size(), 20u);
    for (const auto& [rule, count] : breaches)
        EXPECT_EQ(count, 0) << Str(rule);

    // The keys it returned are the rows it wrote.
    EXPECT_EQ(Str(one(QStringLiteral("SELECT cert_flag FROM reader_cert WHERE redr_cert_id = '%1'").arg(other.cards.value(0)))), "2");
    // A reader built from defaults has exactly one card, and it belongs to that reader's cert_id.
    EXPECT_EQ(reader.cards.size(), 1);
    EXPECT_EQ(Str(one(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(reader.cards.value(0)))),
              Str(reader.certId));
    EXPECT_EQ(Str(one(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = '%1'").arg(lent.propNo))), "1");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT relegate_no FROM relegate_lst WHERE rele_key_no = %1").arg(second))), "1")
        << "the second in the queue moved up when the first was served";
    const QStringList stages = [&] {
        const db::Rowset rows = session->Query(QStringLiteral("SELECT relegate_end_flag FROM relegate_arri_lst ORDER BY relegate_end_flag"));
        QStringList flags;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            flags << rows.value(r, 0).toText();
        return flags;
    }();
    EXPECT_EQ(stages, QStringList({"1", "2", "3", "4", "5"}));
}

TEST_F(FixtureBuilderTest, a_worker_logs_in_with_the_password_given_and_where_admitted)
{
    // The computers are given in mixed case, but the query below finds them only in upper case, so
    // names are stored upper-cased.
    const QString worker = library.AddWorker({.number = "AB12", .password = "Se/cr/et", .rights = {"4025", "4026"},
                                              .computers = {"testbox", "READROOM"}});
    EXPECT_EQ(Str(worker), "AB12");
    const QString stored = one(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'AB12'"));
    // The password was given in mixed case; its lower-case spelling matches the stored value and a
    // different word does not.
    EXPECT_TRUE(LIB_WorkerPasswordMatches(QStringLiteral("se/cr/et"), stored));
    EXPECT_FALSE(LIB_WorkerPasswordMatches(QStringLiteral("secret"), stored));
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM user_auth_lst WHERE wkr_no = 'AB12'"))), "2");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM user_comp_lst WHERE wkr_no = 'AB12' AND comp_name IN ('TESTBOX', 'READROOM')"))),
              "2");
    // Defaults make a worker of their own with a number of their own.
    EXPECT_NE(library.AddWorker({}), library.AddWorker({}));
}

// A small library with every record kind the information windows, the fine
// dialog and the log windows read, each in its states, breaks none of the
// rules; the keys returned are the rows written.
class FixtureBuilderKindsTest : public FixtureBuilderTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since these rows need the schema.
        FixtureBuilderTest::SetUp();
        library.AddLocation({.code = "A01", .name = "总馆借书处"});
        library.AddLocation({.code = "B01", .name = "东校区借书处", .campus = "05"});
        reader = library.AddReader({}).certId;
        other = library.AddReader({.name = "李四"}).certId;
        title = library.AddTitle({});
    }

    // Each call adds another copy of the shared title at A01, so every call gives a distinct copy.
    FixtureBuilder::CopyKeys copy() { return library.AddCopy({.title = title, .location = "A01"}); }
    // Money and point columns are read as doubles, for EXPECT_DOUBLE_EQ.
    double number(const QString& sql) { return session->Query(sql).value(0, 0).toDouble(); }

    QString reader;
    QString other;
    FixtureBuilder::TitleKeys title;
};

TEST_F(FixtureBuilderKindsTest, every_new_kind_in_every_state_keeps_the_rules)
{
    using Unit = FixtureBuilder::TimeUnit;
    using FineState = FixtureBuilder::FineState;
    using Reservation = FixtureBuilder::ReservationState;
    using Arrived = FixtureBuilder::ReservationArrivalState;
    using Compensation = FixtureBuilder::CompensationType;
    using Violation = FixtureBuilder::ViolationState;
    using Processing = FixtureBuilder::ProcessingType;

    // History, live and archived, on time and late, by hand-held reader, one never returned.
    const auto onTime = library.AddPastLoan({.reader = reader, .copy = copy()});
    library.AddPastLoan({.reader = reader, .copy = copy(), .kept = 35, .pda = true});
    library.AddPastLoan({.reader = reader, .copy = copy(), .lentDaysAgo = 600, .archived = true});
    // An archived loan that was never returned is allowed. A live one is refused in the refusal
    // test below.
    library.AddPastLoan({.reader = reader, .copy = copy(), .lentDaysAgo = 700, .archived = true, .returned = false});
    library.AddPastLoan({.reader = reader, .copy = copy(), .lentDaysAgo = 2, .unit = Unit::Hours, .term = 4, .kept = 6});

    // Fines in every state and unit, one of an archived loan.
    const auto unpaid = library.AddFine({.reader = reader, .copy = copy()});
    // An hourly fine: 3 overdue units at a rate of 0.5 give the 1.50 checked below.
    const auto hourly = library.AddFine({.reader = reader, .copy = copy(), .lentDaysAgo = 3, .unit = Unit::Hours, .term = 4,
                                         .overdue = 3, .rate = 0.5});
    const auto paid = library.AddFine({.reader = reader, .copy = copy(), .state = FineState::Paid, .bill = "BILL1"});
    const auto waived = library.AddFine({.reader = other, .copy = copy(), .state = FineState::Waived});
    // This archived paid fine belongs to the other reader, so it plays no part in the first
    // reader's debt.
    library.AddFine({.reader = other, .copy = copy(), .lentDaysAgo = 600, .state = FineState::Paid, .archived = true});

    // Reservations in every state, and arrivals kept, lent, deleted and on their way.
    std::vector<FixtureBuilder::ReservationKeys> reservations;
    // Waiting appears twice, so two reservations in that state exist. Each reservation gets its
    // own title, so each heads its own queue.
    for (Reservation state : {Reservation::Waiting, Reservation::Waiting, Reservation::Cancelled, Reservation::CancelledByReader})
        reservations.push_back(library.AddReservation({.reader = reader, .title = library.AddTitle({}), .state = state}));
    // "second" is added before "first" for the shared title, so it takes place 1 and "first" place
    // 2.
    const auto second = library.AddReservation({.reader = other, .title = title});
    const auto first = library.AddReservation({.reader = reader, .title = title, .location = "A01", .pickup = "B01"});
    for (Arrived state : {Arrived::Waiting, Arrived::Lent, Arrived::Deleted}) {
        const auto t = library.AddTitle({});
        const auto r = library.AddReservation({.reader = other, .title = t});
        library.AddReservationArrival({.reservation = r, .copy = library.AddCopy({.title = t, .location = "A01"}), .state = state});
    }
    const auto travelling = copy();
    // The travelling copy is at A01 and the reservation is picked up at B01, so the arrival can be
    // in transit.
    library.AddReservationArrival({.reservation = first, .copy = travelling, .inTransit = true});

    // Compensations of every type, violations of every state, money and points.
    std::vector<FixtureBuilder::CompensationKeys> compensations;
    // The index order follows this list: compensations[1] is Money and compensations[3] is
    // BookPending, as the checks below rely on.
    for (Compensation type : {Compensation::Book, Compensation::Money, Compensation::Refund, Compensation::BookPending})
        compensations.push_back(library.AddCompensation({.reader = reader, .copy = copy(), .type = type}));
    for (Violation state : {Violation::Dealt, Violation::Suspended, Violation::Fined, Violation::FinedAndSuspended,
                            Violation::ReservationNotCollected, Violation::ConsignmentNotCollected}) {
        library.AddViolation({.reader = other, .state = state});
    }
    const auto paidViolation = library.AddViolation({.reader = other, .code = "02", .copy = copy(), .state = Violation::Dealt,
                                                     .fine = 10, .paid = true});
    library.AddPayment({.reader = other, .item = "0", .amount = 100});
    library.AddPayment({.reader = other, .item = "0", .income = false, .amount = 40});
    library.AddPayment({.reader = other, .item = "9", .amount = 50});
    library.AddPayment({.reader = other, .item = "1", .type = "2", .amount = 5});
    library.AddCreditPoints({.reader = other, .points = 300});
    library.AddCreditPoints({.reader = other, .code = "900002", .points = -100});

    // Processing in an open and a finished batch, a copy withdrawn from the
    // register alone, and two transfers of one copy.
    const auto repaired = copy();
    const QString repairs = library.AddProcessing({.copy = repaired, .newState = "33"});
    library.AddProcessing({.copy = library.AddCopy({.title = title, .state = "35", .circulating = false}),
                           .type = Processing::Withdrawal, .batch = "XB9", .batchFinished = true});
    auto moved = library.AddTransfer({.copy = copy(), .to = "B01", .daysAgo = 60});
    // AddTransfer returns the copy's updated keys. Passing them back in chains the second move
    // from B01 back to A01.
    moved = library.AddTransfer({.copy = moved, .to = "A01", .daysAgo = 10});

    // The log and the workload counters.
    library.AddLogType({.code = "41006", .name = "委托回库", .dataNames = {"原所在地", "馆藏地"}});
    library.AddLogEntry({.type = "41006", .propNo = moved.propNo, .data1 = "B01", .data2 = "A01"});
    // The 42012 log type is never added by hand. The builder creates it, as the count below
    // checks.
    const auto logged = library.AddLogEntry({.type = "42012", .daysAgo = 2, .reader = reader, .data2 = paid.bill});
    library.AddWorkload({.job = "415", .kind = 1, .volume = 1, .amount = 1.5});
    // Two counters for job 415: volumes 1 + 2 give 3 and amounts 1.5 + 2.5 give 4.0, as summed
    // below.
    library.AddWorkload({.job = "415", .kind = 2, .volume = 2, .amount = 2.5});

    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);

    // What the keys and the readers' balances say.
    EXPECT_EQ(Str(one(QStringLiteral("SELECT excd_days FROM lend_hist WHERE cert_id_f = '%1' AND lend_date = '%2'")
                          .arg(reader, onTime.lendDate))),
              "0");
    EXPECT_DOUBLE_EQ(unpaid.amount, 1.00);
    EXPECT_DOUBLE_EQ(hourly.amount, 1.50);
    // Stored date-times are ten date characters followed directly by the time, so mid(10) is the
    // time of day.
    EXPECT_EQ(Str(hourly.lendDate.mid(10)), "09:00:00");
    // 1.00 from the default fine plus 1.50 from the hourly one. The first reader's paid fine adds
    // nothing.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = '%1'").arg(reader)), 2.50)
        << "the unpaid fines, not the paid one";
    // The two columns are concatenated so one query checks both the hour unit and the unsettled
    // flag.
    EXPECT_EQ(Str(one(QStringLiteral("SELECT time_unit || debt_deal_flag FROM exceed_fine_lst WHERE lend_date = '%1'").arg(hourly.lendDate))),
              "H0");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT payment_item FROM deposit_account_lst WHERE bill_no = '%1'").arg(paid.bill))), "5");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT payment_item FROM deposit_account_lst WHERE bill_no = '%1'").arg(waived.bill))), "6");
    EXPECT_EQ(Str(paid.bill), "BILL1");
    EXPECT_EQ(reservations[0].place, 1);
    EXPECT_EQ(second.place, 1);
    EXPECT_EQ(first.place, 2) << "the second reservation of the title at A01";
    EXPECT_EQ(Str(one(QStringLiteral("SELECT take_flag || pregarri_deal_flag FROM preg_arri_lst WHERE prop_no = '%1'")
                          .arg(travelling.propNo))),
              "10");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = '%1'").arg(travelling.propNo))), "2");
    EXPECT_DOUBLE_EQ(compensations[1].amount, 32.00) << "the price and both fees";
    EXPECT_TRUE(compensations[3].bill.isEmpty()) << "a pending replacement has settled nothing";
    EXPECT_EQ(Str(paidViolation.bill.left(4)), "0001");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT volt_flag FROM reader WHERE cert_id = '%1'").arg(other))), "1");
    // Item 0 movements of 100 in and 40 out give the deposit of 60.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT deposit FROM reader WHERE cert_id = '%1'").arg(other)), 60);
    // The 50 under item 9 less the 5 under item 1 give the prepaid balance of 45.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT obligate FROM reader WHERE cert_id = '%1'").arg(other)), 45);
    // 300 points added and 100 taken give 200.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT credit_num FROM reader WHERE cert_id = '%1'").arg(other)), 200);
    EXPECT_EQ(Str(one(QStringLiteral("SELECT deal_stat_flag FROM deal_batch_lst WHERE deal_batch_no = '%1'").arg(repairs))), "0");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT book_stat_code FROM item WHERE prop_no = '%1'").arg(repaired.propNo))), "33");
    // After moving out and back, both the home and the current location are A01; the two transfers
    // stay as two goto_detl rows.
    EXPECT_EQ(Str(one(QStringLiteral("SELECT location || cur_loca FROM item WHERE prop_no = '%1'").arg(moved.propNo))), "A01A01");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM goto_detl WHERE prop_no = '%1'").arg(moved.propNo))), "2");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT log_date || ' ' || log_time FROM log_detl WHERE log_type = '42012'"))),
              Str(logged.date + u' ' + logged.time));
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM log_type WHERE log_type = '42012'"))), "1") << "made when missing";
    EXPECT_EQ(Str(one(QStringLiteral("SELECT CAST(volume AS INTEGER) FROM wkr_job_qty WHERE job_type = '415'"))), "3");
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT amount FROM wkr_job_qty WHERE job_type = '415'")), 4.0);
}

// Each rule for the new kinds notices the one row that breaks it: a rule
// that counted nothing whatever the rows would hide a broken fixture.
TEST_F(FixtureBuilderKindsTest, each_rule_of_the_new_kinds_notices_a_row_that_breaks_it)
{
    // One row of each new kind, so every rule below has a row it could flag. The clean sweep at
    // the end of this block shows any later count comes from the breach alone.
    const auto lent = copy();
    const auto fine = library.AddFine({.reader = reader, .copy = lent, .state = FixtureBuilder::FineState::Paid});
    library.AddPastLoan({.reader = reader, .copy = copy(), .lentDaysAgo = 600, .archived = true});
    const auto reserved = library.AddReservation({.reader = reader, .title = title});
    const auto kept = copy();
    library.AddReservationArrival({.reservation = reserved, .copy = kept});
    library.AddCompensation({.reader = reader, .copy = copy()});
    library.AddViolation({.reader = other, .fine = 5, .paid = true});
    library.AddCreditPoints({.reader = other});
    library.AddProcessing({.copy = copy()});
    const auto moved = library.AddTransfer({.copy = copy(), .to = "B01"});
    library.AddLogEntry({.reader = reader});
    library.AddWorkload({});
    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        ASSERT_EQ(count, 0) << Str(rule);

    struct Case {
        const char* rule;
        QString breach;
    };
    // Each case pairs a rule name, which must match a name the rule check reports exactly, with
    // one statement meant to break only that rule.
    const Case cases[] = {
        {"fine of an unknown copy", QStringLiteral("UPDATE exceed_fine_lst SET prop_no = 'NOSUCH'")},
        {"fine without the late return it was charged for", QStringLiteral("UPDATE lend_hist SET excd_days = 0")},
        {"unpaid fine with a settlement, or settled fine without its bill",
         QStringLiteral("UPDATE exceed_fine_lst SET debt_deal_flag = '0'")},
        {"settled fine without the account movement of its bill",
         QStringLiteral("DELETE FROM deposit_account_lst WHERE bill_no = '%1'").arg(fine.bill)},
        {"reader whose debt is not the sum of their unpaid fines", QStringLiteral("UPDATE reader SET debt_flag = 0.5")},
        {"live history of an unknown reader or copy", QStringLiteral("UPDATE lend_hist SET cert_id_f = 'NOSUCH'")},
        {"archived history of an unknown copy", QStringLiteral("UPDATE lend_hist_bak SET prop_no_f = 'NOSUCH'")},
        {"loan returned before it was lent", QStringLiteral("UPDATE lend_hist_bak SET ret_date = '2000-01-0100:00:00'")},
        {"archived loan also in the live history",
         QStringLiteral("INSERT INTO lend_hist_bak SELECT * FROM lend_hist WHERE prop_no_f = '%1'").arg(lent.propNo)},
        {"reservation of an unknown reader, title or location", QStringLiteral("UPDATE preg_lst SET location = 'Z99'")},
        {"reservation arrival without the arrived reservation of its reader and title",
         QStringLiteral("UPDATE preg_lst SET preg_flag = '2'")},
        {"reservation arrival of an unknown copy or a copy of another title",
         QStringLiteral("UPDATE preg_arri_lst SET call_no_f = 'X/1'")},
        {"waiting reservation arrival whose copy is not kept for it",
         QStringLiteral("UPDATE item SET book_lend_flag = '0' WHERE prop_no = '%1'").arg(kept.propNo)},
        {"copy kept for a reservation without one waiting arrival", QStringLiteral("UPDATE preg_arri_lst SET pregarri_deal_flag = '2'")},
        {"lent reservation arrival without the reader's loan of the copy",
         QStringLiteral("UPDATE preg_arri_lst SET pregarri_deal_flag = '1'")},
        {"compensation of an unknown reader or copy", QStringLiteral("UPDATE lost_recoup_lst SET cert_id = 'NOSUCH'")},
        {"settled compensation without the account movement of its bill",
         QStringLiteral("DELETE FROM deposit_account_lst WHERE payment_item IN ('3', 'A', 'B')")},
        {"violation of an unknown reader, code or copy", QStringLiteral("DELETE FROM violate_code")},
        {"paid violation without the account movement of its bill",
         QStringLiteral("DELETE FROM deposit_account_lst WHERE payment_item = '2'")},
        {"reader with a penalty in force not marked as violating", QStringLiteral("UPDATE reader SET volt_flag = '0'")},
        {"account movement of an unknown reader", QStringLiteral("UPDATE deposit_account_lst SET cert_id = 'NOSUCH'")},
        {"account movement of an unknown item, type or direction",
         QStringLiteral("UPDATE deposit_account_lst SET payment_type = '9'")},
        {"reader whose deposit is not the sum of their deposit movements", QStringLiteral("UPDATE reader SET deposit = 1")},
        {"reader whose prepaid balance is not their prepayments less the deductions from it",
         QStringLiteral("UPDATE reader SET obligate = 1")},
        {"credit movement of an unknown reader or kind", QStringLiteral("DELETE FROM reader_credit_type")},
        {"reader whose points are not the sum of their credit movements", QStringLiteral("UPDATE reader SET credit_num = 1")},
        {"register copy of an unknown title or at an unknown location", QStringLiteral("UPDATE indi_acct SET dis_location = 'Z99'")},
        {"circulating copy at another home than its register's",
         QStringLiteral("UPDATE item SET location = 'B01' WHERE prop_no = '%1'").arg(lent.propNo)},
        {"processing of a copy outside the register or without its batch", QStringLiteral("DELETE FROM deal_batch_lst")},
        {"transfer of a copy outside the register, without its batch or to where it was",
         QStringLiteral("UPDATE goto_detl SET src_loca = 'B01'")},
        {"copy whose last transfer took it elsewhere than its home",
         QStringLiteral("UPDATE indi_acct SET dis_location = 'A01', cur_loca = 'A01' WHERE prop_no = '%1'").arg(moved.propNo)},
        {"operation log row of a type the log types do not name", QStringLiteral("DELETE FROM log_type")},
        {"operation log row naming an unknown title, copy or reader", QStringLiteral("UPDATE log_detl SET prop_no = 'NOSUCH'")},
        {"workload counter of a job the job types do not name", QStringLiteral("DELETE FROM job_type")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The breach runs inside a transaction that is rolled back after each case, so every case
        // starts from the same clean rows.
        session->Begin();
        session->Execute(c.breach);
        bool named = false;
        for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session)) {
            // A case whose name matches no reported rule fails as "no such rule" instead of
            // passing unchecked.
            if (rule == QLatin1String(c.rule)) {
                named = true;
                EXPECT_GT(count, 0);
            }
        }
        EXPECT_TRUE(named) << "no such rule";
        session->Rollback();
    }
}

TEST_F(FixtureBuilderKindsTest, a_row_of_a_new_kind_that_would_not_agree_is_refused)
{
    // The copy is put on loan so the cases can try to reserve, compensate or transfer a copy that
    // is still lent.
    const auto lent = copy();
    library.AddLoan({.reader = reader, .copy = lent});
    // A cancelled and a waiting reservation of the shared title give the reservation cases one
    // target that must be refused and one that is otherwise valid.
    const auto cancelled = library.AddReservation({.reader = reader, .title = title,
                                                   .state = FixtureBuilder::ReservationState::Cancelled});
    const auto waiting = library.AddReservation({.reader = other, .title = title});
    const auto otherTitle = library.AddTitle({.title = "史记"});
    struct Case {
        const char* what;
        std::function<void()> build;
    } const cases[] = {
        {"a fine of a loan returned on time", [&] { library.AddFine({.reader = reader, .copy = copy(), .overdue = 0}); }},
        {"a loan returned after today", [&] { library.AddPastLoan({.reader = reader, .copy = copy(), .lentDaysAgo = 5, .kept = 10}); }},
        {"a live loan never returned", [&] { library.AddPastLoan({.reader = reader, .copy = copy(), .returned = false}); }},
        {"a copy for a cancelled reservation", [&] { library.AddReservationArrival({.reservation = cancelled, .copy = copy()}); }},
        {"a copy of another title for a reservation",
         [&] { library.AddReservationArrival({.reservation = waiting, .copy = library.AddCopy({.title = otherTitle})}); }},
        {"a copy on loan for a reservation", [&] { library.AddReservationArrival({.reservation = waiting, .copy = lent}); }},
        {"a copy in transit to the desk it is at",
         [&] { library.AddReservationArrival({.reservation = waiting, .copy = copy(), .inTransit = true}); }},
        {"a compensation for a copy still on loan", [&] { library.AddCompensation({.reader = reader, .copy = lent}); }},
        {"a paid violation without a fine", [&] { library.AddViolation({.reader = reader, .paid = true}); }},
        {"a transfer to the copy's own home", [&] { library.AddTransfer({.copy = copy(), .to = "A01"}); }},
        {"a transfer of a copy on loan", [&] { library.AddTransfer({.copy = lent, .to = "B01"}); }},
        {"a transfer into a batch bound elsewhere",
         [&] {
             // The first transfer ties batch DBX to B01. The second tries to add a move to A01
             // into that same batch, which must be refused.
             library.AddTransfer({.copy = copy(), .to = "B01", .batch = "DBX"});
             library.AddTransfer({.copy = library.AddCopy({.title = title, .location = "B01"}), .to = "A01", .batch = "DBX"});
         }},
        {"processing of a copy the register lacks", [&] { library.AddProcessing({.copy = {.propNo = "NOSUCH"}}); }},
    };
    for (const Case& c : cases) {
        // Rolling back discards whatever a case wrote before the refusal, such as the copies made
        // by copy() or the first DBX transfer.
        session->Begin();
        try {
            c.build();
            ADD_FAILURE() << c.what << " was written";
        } catch (const db::DbError& error) {
            // The refusal must be the builder's own: its text names the fixture, so an unrelated
            // database error does not count.
            EXPECT_TRUE(error.text().contains(QLatin1String("fixture"))) << c.what << ": " << error.what();
        }
        session->Rollback();
    }
    // After every refused case, the rows built in setup still keep every rule.
    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);
}

// A fixture that would break a rule is refused before the test runs on it.
TEST_F(FixtureBuilderTest, a_row_that_would_not_agree_is_refused)
{
    const auto reader = library.AddReader({});
    const auto wanted = library.AddTitle({});
    const auto otherTitle = library.AddTitle({.title = "史记"});
    // A request left with its default locations, so only the arrival cases below decide the
    // outcome.
    const qint64 request = library.AddRequest({.reader = reader.certId, .title = wanted});
    struct Case {
        const char* what;
        std::function<void()> build;
    } const cases[] = {
        {"an arrival of a copy of another title",
         [&] { library.AddArrival({.request = request, .copy = library.AddCopy({.title = otherTitle})}); }},
        {"a request collected where it is held",
         [&] { library.AddRequest({.reader = reader.certId, .title = wanted, .holding = "A01", .pickup = "A01"}); }},
        {"an arrival for no request", [&] { library.AddArrival({.request = 424242, .copy = library.AddCopy({.title = wanted})}); }},
    };
    // No transaction here, so copies made inside a case before its refusal stay. The closing sweep
    // requires that what is left still keeps the rules.
    for (const Case& c : cases) {
        try {
            c.build();
            ADD_FAILURE() << c.what << " was written";
        } catch (const db::DbError& error) {
            EXPECT_TRUE(error.text().contains(QLatin1String("fixture"))) << c.what << ": " << error.what();
        }
    }
    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);
}

// The suites that start from the demo library add their own rows to it: the
// builder's keys stay clear of the demo's, and together they keep the rules.
TEST(FixtureBuilderOnTheDemo, its_rows_join_the_demo_library_without_a_clash)
{
    testsupport::TestDatabase database;
    auto session = database.connect();
    database.createSchema(*session);
    demo::DemoOptions options;
    options.size = {20, 40, 60, 5};
    options.today = QDate(2026, 12, 1);
    // The builder is attached only after the demo library is generated, so every key it picks must
    // avoid rows already present.
    demo::GenerateDemoLibrary(*session, options);

    FixtureBuilder library(*session, options.today);
    library.AddLocation({});
    library.AddWorker({});
    const auto reader = library.AddReader({});
    const auto title = library.AddTitle({});
    library.AddLoan({.reader = reader.certId, .copy = library.AddCopy({.title = title})});
    // The request is held at A01 and collected at B01.
    const qint64 request = library.AddRequest({.reader = reader.certId, .title = library.AddTitle({}), .holding = "A01", .pickup = "B01"});
    // The builder's request key is above the largest key in the demo's arrival list, so the two
    // sets of keys do not meet.
    EXPECT_GT(request, session->Query(QStringLiteral("SELECT max(rele_key_no) FROM relegate_arri_lst")).value(0, 0).toLong());

    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);
}

}  // namespace
