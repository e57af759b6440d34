#include "consign/allocation/allocation.h"

#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/duedate.h"
#include "platform/db/procedures/registry.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/lostcommit.h"
#include "tests/consign/otherworkstation.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <atomic>
#include <future>
#include <thread>

namespace {

using desktest::Str;
using CopyKeys = demo::FixtureBuilder::CopyKeys;

// The allocation desk at A01 on 2026-12-01 09:30. A copy of a title stands on
// the shelf at B01, with a CD and a price of 25.00 (the price notice starts
// at 20); three readers wait for the title at B01: the first has an overdue
// loan, the second may borrow, the third waits behind them. Rule 1 lends for
// 30 days and has the pick-up location keep an allocated copy 10 days
// (rele_keep_days).
class CopyAllocationTest : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"UPDATE circ_rule SET keep_book_qty = 0"});
        setSystemParameters({{6, "20"}});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        newQueue();
    }

    // A new title with a copy at B01 and the three requesters in its queue.
    void newQueue()
    {
        title = library.AddTitle({});
        copy = addCopy("B01");
        first = addReader({}).certId;
        library.AddLoan({.reader = first, .copy = library.AddCopy({.location = "C01"}), .lentDaysAgo = 40, .loanDays = 30});
        second = addReader({}).certId;
        third = addReader({}).certId;
        firstKey = library.AddRequest({.reader = first, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 3});
        secondKey = library.AddRequest({.reader = second, .title = title, .holding = "B01", .pickup = "C01", .daysAgo = 2});
        thirdKey = library.AddRequest({.reader = third, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 1});
    }

    CopyKeys addCopy(const QString& location)
    {
        const CopyKeys added = library.AddCopy({.title = title, .location = location});
        database.run({"UPDATE item SET attachment = '光盘1张' WHERE prop_no = '" + added.propNo + "'"});
        return added;
    }

    // The desk as the window lends it: the panel and the question counted,
    // the question answered with a corrected text.
    AllocationDesk desk(const QString& para56 = QStringLiteral("0"))
    {
        AllocationDesk lent;
        lent.para56 = para56;
        lent.showItemPanel = [this](const SelectResult& copyRow) { panels.append(copyRow(2, 0).toText()); };
        lent.confirmAttachment = [this](const QString& attachment) {
            questions.append(attachment);
            if (duringQuestion)
                duringQuestion();
            return QStringLiteral("光盘2张");
        };
        lent.onRuntimeError = [this] { ++runtimeErrors; };
        return lent;
    }

    qint16 allocate(const CopyKeys& scanned, const QString& para56 = QStringLiteral("0"))
    {
        allocation = std::make_unique<CopyAllocation>(desk(para56));
        return allocation->AllocateToNextApplicant(scanned.barcode);
    }

    std::string requests()
    {
        return rows("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '" + title.callNo +
                    "' ORDER BY rele_key_no");
    }
    std::string request(const QString& reader, qint64 place, const char* flag)
    {
        return Str(reader) + "|" + std::to_string(place) + "|" + flag + "\n";
    }
    std::string loanOf(const CopyKeys& c) { return rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + c.propNo + "'"); }
    std::string lendFlag(const CopyKeys& c)
    {
        return rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + c.propNo + "'");
    }
    std::string arrivalsOf(const CopyKeys& c)
    {
        return rows("SELECT cert_id FROM relegate_arri_lst WHERE prop_no = '" + c.propNo + "'");
    }

    demo::FixtureBuilder::TitleKeys title;
    CopyKeys copy;
    QString first, second, third;
    qint64 firstKey = 0, secondKey = 0, thirdKey = 0;
    std::unique_ptr<CopyAllocation> allocation;
    QStringList panels;     // the property numbers the item panel showed
    QStringList questions;  // the attachments asked about
    std::function<void()> duringQuestion;
    int runtimeErrors = 0;
};

TEST_F(CopyAllocationTest, the_second_of_three_gets_the_copy_past_an_overdue_first_and_the_third_moves_up)
{
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});

    ASSERT_EQ(allocate(copy), 0) << Str(messages.problems().join(u'\n'));

    EXPECT_EQ(panels, QStringList{copy.propNo}) << "the panel shows the copy once its requester has passed";
    EXPECT_EQ(questions, QStringList{"光盘1张"});
    EXPECT_EQ(messages.stepsLeft(), 0u) << "the price notice, once";
    const AllocatedCopy& made = allocation->Allocated();
    EXPECT_EQ(Str(QStringList{made.callNo, made.location, made.propNo, made.marcNo, made.pickupLocation, made.certId,
                              made.name, made.arrivalDate, made.keepEndDate}
                      .join(u'|')),
              Str(QStringList{title.callNo, "B01", copy.propNo, title.marcNo, "C01", second, "张三", "2026-12-01",
                              "2026-12-11"}
                      .join(u'|')));
    EXPECT_EQ(allocation->QueueRow(), 1);
    EXPECT_EQ(allocation->Queue().RowCount(), 3);
    EXPECT_EQ(Str(allocation->Attachment()), "光盘2张");

    // The signed hold loan with the confirmed attachment and its open history row.
    EXPECT_EQ(rows("SELECT cert_id, lend_date, norm_ret_date, rule_no_f, attachment, resp_wkr, pda_flag, location_f "
                   "FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"),
              Str(second + "|2026-12-0109:30:00|2026-12-31|0000000001|光盘2张|0001|0|B01\n"));
    EXPECT_EQ(rows("SELECT cert_id_f, lend_date, ret_date, rele_flag FROM lend_hist WHERE prop_no_f = '" + copy.propNo + "'"),
              Str(second + "|2026-12-0109:30:00||1\n"));
    // The arrival, all seventeen columns.
    EXPECT_EQ(rows("SELECT cert_id, prop_no, call_no, relegate_arri_date, relegate_noti_date, relegate_keep_end_date, "
                   "relegate_keep_days, relegate_lend_date, relegate_ret_date, relegate_location, "
                   "relegate_find_location, relegate_ret_location, relegate_end_flag, resp_wkr, relegate_date, "
                   "rele_key_no, rele_send_addr FROM relegate_arri_lst"),
              Str(QStringList{second, copy.propNo, title.callNo, "2026-12-0109:30:00", "2026-12-01", "2026-12-11", "10",
                              "", "", "C01", "A01", "", "1", "0001",
                              rows("SELECT relegate_date FROM relegate_lst WHERE cert_id = '" + second + "'").c_str(),
                              QString::number(secondKey), ""}
                      .join(u'|')
                      .remove(u'\n') +
                  "\n"));
    EXPECT_EQ(lendFlag(copy), "3\n");
    // The second's request allocated; the first keeps his place, the third moves up.
    EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 0, "1") + request(third, 2, "0"));
    EXPECT_EQ(rows("SELECT log_type, wkr_no, computer, location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3 "
                   "FROM log_detl"),
              Str(QStringList{"44002", "0001", "DESK-A01", "总馆借书处", title.marcNo, copy.propNo, second, "东校区书库",
                              title.callNo, ""}
                      .join(u'|') +
                  "\n"));
    EXPECT_EQ(rows("SELECT job_type, CAST(kind AS INTEGER), CAST(volume AS INTEGER), CAST(amount AS INTEGER) FROM wkr_job_qty"),
              "401|0|1|0\n");
    EXPECT_EQ(runtimeErrors, 0);
}

TEST_F(CopyAllocationTest, parameter_56_other_than_0_lets_a_requester_with_overdue_loans_through)
{
    const struct {
        const char* para56;
        int served;  // 1 the first requester, 2 the second
    } cases[] = {{"0", 2}, {"1", 1}, {"", 1}, {"00", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.para56);
        const CopyKeys scanned = addCopy("B01");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        ASSERT_EQ(allocate(scanned, QString::fromUtf8(c.para56)), 0);
        EXPECT_EQ(loanOf(scanned), Str((c.served == 1 ? first : second) + "\n"));
        // Back to the same queue for the next case.
        database.run({"DELETE FROM relegate_arri_lst", "DELETE FROM log_detl",
                      "UPDATE relegate_lst SET relegate_flag = '0', relegate_no = 1 WHERE rele_key_no = " +
                          QString::number(firstKey),
                      "UPDATE relegate_lst SET relegate_flag = '0', relegate_no = 2 WHERE rele_key_no = " +
                          QString::number(secondKey),
                      "UPDATE relegate_lst SET relegate_flag = '0', relegate_no = 3 WHERE rele_key_no = " +
                          QString::number(thirdKey),
                      "DELETE FROM lend_lst WHERE prop_no = '" + scanned.propNo + "'"});
    }
}

TEST_F(CopyAllocationTest, the_questions_are_asked_only_of_a_copy_that_has_an_attachment_or_reaches_the_notice_price)
{
    const struct {
        const char* name;
        const char* attachment;            // NULL: none
        std::map<int, QString> parameters;  // parameter 6 the notice's price
        bool asked;
        bool notice;
    } cases[] = {
        {"neither", nullptr, {{6, "30"}}, false, false},
        {"an attachment only", "光盘1张", {{6, "30"}}, true, false},
        {"the price only", nullptr, {{6, "25"}}, false, true},
        {"no notice price: every price reaches it", nullptr, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSystemParameters(c.parameters);
        const CopyKeys scanned = addCopy("B01");
        database.run({QStringLiteral("UPDATE item SET attachment = %1 WHERE prop_no = '%2'")
                          .arg(c.attachment ? "'" + QString::fromUtf8(c.attachment) + "'" : QStringLiteral("NULL"),
                               scanned.propNo)});
        if (c.notice)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        questions.clear();

        ASSERT_EQ(allocate(scanned), 0);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(rows("SELECT attachment FROM lend_lst WHERE prop_no = '" + scanned.propNo + "'"),
                  c.asked ? "光盘2张\n" : "\n");
        // The next case serves the second again.
        database.run({"DELETE FROM lend_lst WHERE prop_no = '" + scanned.propNo + "'",
                      "UPDATE relegate_lst SET relegate_flag = '0', relegate_no = 2 WHERE rele_key_no = " +
                          QString::number(secondKey),
                      "UPDATE relegate_lst SET relegate_no = 3 WHERE rele_key_no = " + QString::number(thirdKey)});
    }
}

// The copy itself cannot go: the message, nothing written, and the walk
// stops at the first requester who passed the reader checks.
TEST_F(CopyAllocationTest, a_copy_that_cannot_go_is_refused_with_its_message_and_the_walk_stops)
{
    const QString stranger = addReader({}).certId;
    const struct {
        const char* name;
        std::function<void(const CopyKeys&)> change;
        ui::MessageCheck shown;
    } cases[] = {
        {"lent to another reader",
         [&](const CopyKeys& c) { library.AddLoan({.reader = stranger, .copy = c}); },
         {.code = "ELT113"}},
        {"on consigned loan",
         [&](const CopyKeys& c) { database.run({"UPDATE item SET book_lend_flag = '3' WHERE prop_no = '" + c.propNo + "'"}); },
         {.code = "", .text = kHandOverCopyOnConsignedLoan.mid(1)}},
        {"not in the lendable state",
         [&](const CopyKeys& c) { database.run({"UPDATE item SET book_stat_code = '42' WHERE prop_no = '" + c.propNo + "'"}); },
         {.code = "ELT114"}},
        {"kept for a reservation, the requester has none",
         [&](const CopyKeys& c) {
             database.run({"UPDATE item SET book_lend_flag = '2' WHERE prop_no = '" + c.propNo + "'",
                           "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, pregarri_deal_flag) VALUES ('" +
                               stranger + "', '" + c.propNo + "', '" + title.callNo + "', '0')"});
         },
         {.code = "ELT117"}},
        {"kept for another's reservation while another copy of the title waits for the requester",
         [&](const CopyKeys& c) {
             const CopyKeys other = addCopy("C01");
             database.run({"UPDATE item SET book_lend_flag = '2' WHERE prop_no IN ('" + c.propNo + "', '" + other.propNo + "')",
                           "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, pregarri_deal_flag) VALUES ('" +
                               stranger + "', '" + c.propNo + "', '" + title.callNo + "', '0')",
                           "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, pregarri_deal_flag) VALUES ('" +
                               second + "', '" + other.propNo + "', '" + title.callNo + "', '0')"});
         },
         {.code = "ELT116"}},
        {"its location opens on no day",
         [&](const CopyKeys&) {
             for (const char* day : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})
                 database.run({QStringLiteral("INSERT INTO open_time (morn_open_time, aftn_open_time, even_open_time, "
                                              "week, location) VALUES ('00:00', '00:00', '00:00', '%1', 'B01')")
                                   .arg(day)});
             ASSERT_EQ(LoadBaseCodeTables(), 0);
         },
         {.code = "", .text = NoOpenDayMessage("B01").mid(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyKeys scanned = addCopy("B01");
        c.change(scanned);
        const std::string queue = requests();
        const std::string loan = loanOf(scanned);
        const std::string flag = lendFlag(scanned);
        // The notice comes with the question, before the transaction that
        // finds the location shut.
        const bool asked = std::string(c.name) == "its location opens on no day";
        if (asked)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        messages.queueAnswer(ui::MessageAnswer::Ok, c.shown);
        panels.clear();
        questions.clear();

        EXPECT_EQ(allocate(scanned), -1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(panels, QStringList{scanned.propNo}) << "the third requester is not examined";
        EXPECT_EQ(questions.size(), asked ? 1 : 0);
        EXPECT_EQ(requests(), queue);
        EXPECT_EQ(loanOf(scanned), loan);
        EXPECT_EQ(lendFlag(scanned), flag);
        EXPECT_EQ(rows("SELECT count(*) FROM relegate_arri_lst"), "0\n");
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
        database.run({"DELETE FROM open_time"});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
    }

    // A copy the walk found that is gone by the time it is read.
    CopyAllocation gone(desk());
    gone.handOver().m_varApplicant = SelectResult();
    ASSERT_EQ(gone.handOver().CheckApplicantEligible(second), 0);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT130"});
    EXPECT_EQ(gone.handOver().AllocateAndLend("NO-SUCH-BARCODE"), 1);
}

// Reasons of the requester himself: skipped without a word, and the next
// requester is tried.
TEST_F(CopyAllocationTest, a_requester_the_rules_do_not_let_have_the_copy_is_passed_over_in_silence)
{
    const auto titleOfType = [&](const QString& circType) { return library.AddTitle({.circType = circType}); };
    const struct {
        const char* name;
        std::function<void()> change;
        const QString* served;  // null: nobody
    } cases[] = {
        {"already holds the title",
         [&] { library.AddLoan({.reader = second, .copy = library.AddCopy({.title = title, .location = "C01"})}); },
         &third},
        {"already holds the title, and parameter 4 allows a second copy",
         [&] {
             library.AddLoan({.reader = second, .copy = library.AddCopy({.title = title, .location = "C01"})});
             setSystemParameters({{6, "20"}, {4, "1"}});
         },
         &second},
        {"a lending grade below the title's",
         [&] { database.run({"UPDATE reader SET lend_grd = '0' WHERE cert_id = '" + second + "'"}); }, &third},
        {"no rule for his reader type",
         [&] {
             database.run({"INSERT INTO reader_type (redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, "
                           "max_debt_amt, max_rele_qty, max_rele_days, code_use_flag) VALUES ('03', '访客', '0', 3, 10, 2, "
                           "30, '1')",
                           "UPDATE reader SET redr_type_code = '03' WHERE cert_id = '" + second + "'",
                           "UPDATE rule_comp SET redr_type_code_c = '01,02'"});
             ASSERT_EQ(LoadBaseCodeTables(), 0);
         },
         &third},
        {"the loans the rule allows at the location",
         [&] {
             database.run({"UPDATE reader SET redr_type_code = '02' WHERE cert_id = '" + second + "'"});
             for (const char* type : {"01", "02", "02"})
                 library.AddLoan({.reader = second, .copy = library.AddCopy({.title = titleOfType(type), .location = "B01"})});
         },
         &third},
        {"the loans of the circulation type the rule allows at the location",
         [&] {
             database.run({"UPDATE reader SET redr_type_code = '02' WHERE cert_id = '" + second + "'"});
             for (int i = 0; i < 2; ++i)
                 library.AddLoan({.reader = second, .copy = library.AddCopy({.title = titleOfType("01"), .location = "B01"})});
         },
         &third},
        {"the title's shelf copies are all to be kept", [&] { database.run({"UPDATE circ_rule SET keep_book_qty = 1"}); },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library as the fixture made it, with a queue of its own.
        database.run({"UPDATE circ_rule SET keep_book_qty = 0", "UPDATE rule_comp SET redr_type_code_c = '*'"});
        setSystemParameters({{6, "20"}});
        newQueue();
        c.change();
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        const std::string queue = requests();
        if (c.served)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        else
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverNobodyEligible});

        EXPECT_EQ(allocate(copy), c.served ? 0 : -1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(copy), c.served ? Str(*c.served + "\n") : "");
        EXPECT_EQ(questions.size(), c.served ? 1 : 0) << "asked once, of the requester who got the copy";
        if (!c.served) {
            EXPECT_EQ(requests(), queue);
        }
        panels.clear();
        questions.clear();
    }
}

// The suite's other modules write requests without the key this database
// keeps (one open request per reader and title): the second waits at C01 as
// well, with a reader behind him there. The allocation takes him out of both
// queues and both close up, so that a copy at C01 goes to the reader who was
// behind him.
TEST_F(CopyAllocationTest, the_requester_leaves_every_queue_of_the_title_and_each_closes_up)
{
    database.run({"DROP INDEX relegate_lst_open_uk"});
    const QString behind = addReader({}).certId;
    library.AddRequest({.reader = second, .title = title, .holding = "C01", .pickup = "A01"});
    library.AddRequest({.reader = behind, .title = title, .holding = "C01", .pickup = "A01"});
    const auto queues = [&] {
        return rows("SELECT cert_id, location, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '" +
                    title.callNo + "' ORDER BY rele_key_no");
    };
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});

    ASSERT_EQ(allocate(copy), 0);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(copy), Str(second + "\n"));
    EXPECT_EQ(queues(), Str(first + "|B01|1|0\n" + second + "|B01|0|1\n" + third + "|B01|2|0\n" + second +
                            "|C01|0|1\n" + behind + "|C01|1|0\n"));

    const CopyKeys atC01 = addCopy("C01");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    ASSERT_EQ(allocate(atC01), 0);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(atC01), Str(behind + "\n"));
    EXPECT_EQ(rows("SELECT relegate_no, relegate_flag FROM relegate_lst WHERE cert_id = '" + behind + "'"), "0|1\n");
}

TEST_F(CopyAllocationTest, a_copy_nobody_asked_for_is_answered_with_the_box_and_nothing_else)
{
    const CopyKeys elsewhere = addCopy("C01");
    for (const QString& barcode : {elsewhere.barcode, QStringLiteral("NO-SUCH-BARCODE")}) {
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverNoRequest});
        CopyAllocation scan(desk());
        EXPECT_EQ(scan.AllocateToNextApplicant(barcode), -1);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(panels.isEmpty());
    }
}

// The due date is moved past the closed days of the location the copy is
// allocated at: its own, or for a copy at "99999" the desk's, which is then
// stored as the copy's location.
TEST_F(CopyAllocationTest, the_due_date_skips_the_closed_days_of_the_copys_corrected_location)
{
    database.run({"INSERT INTO close_day (close_bgn_day, close_end_day, ext_days, location) "
                  "VALUES ('2026-12-30', '2027-01-02', 0, 'B01')",
                  "INSERT INTO close_day (close_bgn_day, close_end_day, ext_days, location) "
                  "VALUES ('2026-12-31', '2027-01-04', 1, 'A01')"});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const struct {
        const char* name;
        QString stored;
        const char* due;
        const char* locationAfter;
        const char* locationName;
    } cases[] = {
        {"a copy at its own location", "B01", "2027-01-03", "B01", "东校区书库"},
        {"a copy waiting for its location", "99999", "2027-01-06", "A01", "总馆借书处"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        title = library.AddTitle({});
        const CopyKeys scanned = addCopy(c.stored);
        const QString requester = addReader({}).certId;
        const QString behind = addReader({}).certId;
        library.AddRequest({.reader = requester, .title = title, .holding = c.stored, .pickup = "C01"});
        library.AddRequest({.reader = behind, .title = title, .holding = c.stored, .pickup = "C01"});
        const std::string otherQueues = rows("SELECT cert_id, relegate_no FROM relegate_lst WHERE location <> '" +
                                             c.stored + "' ORDER BY rele_key_no");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});

        ASSERT_EQ(allocate(scanned), 0);

        EXPECT_EQ(rows("SELECT cert_id, norm_ret_date FROM lend_lst WHERE prop_no = '" + scanned.propNo + "'"),
                  Str(requester + "|" + c.due + "\n"));
        EXPECT_EQ(rows("SELECT location FROM item WHERE prop_no = '" + scanned.propNo + "'"), std::string(c.locationAfter) + "\n");
        EXPECT_EQ(Str(allocation->Allocated().location), c.locationAfter);
        EXPECT_EQ(rows("SELECT data1 FROM log_detl WHERE prop_no = '" + scanned.propNo + "'"), std::string(c.locationName) + "\n");
        // The queue the requester came from moves up, and no other.
        EXPECT_EQ(rows("SELECT relegate_no, relegate_flag FROM relegate_lst WHERE cert_id = '" + behind + "'"), "1|0\n");
        EXPECT_EQ(rows("SELECT cert_id, relegate_no FROM relegate_lst WHERE location <> '" + c.stored +
                       "' ORDER BY rele_key_no"),
                  otherQueues);
    }
}

TEST_F(CopyAllocationTest, the_questions_come_before_any_lock_and_once_though_the_request_went_meanwhile)
{
    // While the worker reads the attachment question, the second cancels his
    // request at another desk: that desk waits for no lock of this one.
    duringQuestion = [&] {
        auto other = database.connect(200);
        other->Begin();
        other->Execute("UPDATE relegate_lst SET relegate_flag = '2', relegate_no = 0 WHERE cert_id = '" + second + "'");
        other->Execute("UPDATE relegate_lst SET relegate_no = 2 WHERE cert_id = '" + third + "'");
        other->Commit();
    };
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverRequestGone.mid(1)});

    ASSERT_EQ(allocate(copy), 0);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(questions.size(), 1) << "not asked again for the third";
    EXPECT_EQ(loanOf(copy), Str(third + "\n"));
    EXPECT_EQ(rows("SELECT attachment FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), "光盘2张\n");
    EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 0, "2") + request(third, 0, "1"));
}

// Another desk holds the second requester's reader row past the lock
// timeout: the walk stops with the locked message rather than pass him over.
// (On SQLite a desk's transaction holds the whole database, and the other
// desk's hold is met before the queue is read.)
class CopyAllocationOnPostgres : public CopyAllocationTest {};

TEST_F(CopyAllocationOnPostgres, a_requester_locked_by_another_desk_stops_the_walk)
{
    auto other = database.connect();
    other->Begin();
    other->Query("SELECT cert_id FROM reader WHERE cert_id = '" + second + "' FOR UPDATE");
    const std::string queue = requests();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该记录已经被锁定!"});

    EXPECT_EQ(allocate(copy), -1);
    other->Rollback();

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(copy), "");
    EXPECT_EQ(requests(), queue);
    EXPECT_TRUE(panels.isEmpty()) << "the third is not examined";

    // Another desk holding the copy's row while this one allocates it.
    other->Begin();
    other->Query("SELECT prop_no FROM item WHERE prop_no = '" + copy.propNo + "' FOR UPDATE");
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该记录已经被锁定!"});

    EXPECT_EQ(allocate(copy), -1);
    other->Rollback();

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(copy), "");
    EXPECT_EQ(requests(), queue);
    EXPECT_EQ(panels, QStringList{copy.propNo}) << "the third is not examined";
}

// Another desk lends the second requester a copy after the walk has found
// him eligible, while the worker here answers the attachment question: it
// holds his row and has made its loan, not yet committed, when the hold
// loan counts his loans. He has one loan of the circulation type at B01,
// where two are the limit. The hold loan waits for him, counts the other
// desk's loan and passes him over: the third requester gets the copy, and
// the second ends with two loans, not three.
TEST_F(CopyAllocationOnPostgres, a_loan_another_desk_is_making_to_a_requester_is_counted_by_the_hold_loan)
{
    library.AddLoan({.reader = second, .copy = library.AddCopy({.title = library.AddTitle({}), .location = "B01"})});
    const CopyKeys there = library.AddCopy({.title = library.AddTitle({}), .location = "B01"});
    desktest::OtherWorkstation other(
        database, [&](db::Connection& elsewhere) { desktest::LendAsADesk(elsewhere, second, there.propNo); },
        [](db::Connection&) {});
    duringQuestion = [&] { other.start(); };
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});

    EXPECT_EQ(allocate(copy), 0);

    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(copy), Str(third + "\n"));
    EXPECT_EQ(rows("SELECT count(*) FROM lend_lst WHERE cert_id = '" + second + "'"), "2\n");
    EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 2, "0") + request(third, 0, "1"));
}

// The allocation's commit goes out and its answer is lost; the worker takes
// the reconnect, and the server of a library without commit marks cannot
// say whether it kept the allocation. The worker is told so; the copy's
// arrival is read again, and the allocation the server kept is the
// allocation made, for the desk to list as after its commit.
TEST_F(CopyAllocationOnPostgres, an_allocation_whose_commit_cannot_be_told_is_made_where_the_server_kept_it)
{
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
    ASSERT_EQ(allocate(copy), 0);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(arrivalsOf(copy), Str(second + "\n")) << "the server kept it";
    const AllocatedCopy& made = allocation->Allocated();
    EXPECT_EQ(Str(QStringList{made.propNo, made.pickupLocation, made.certId, made.arrivalDate, made.keepEndDate}.join(u'|')),
              Str(QStringList{copy.propNo, "C01", second, "2026-12-01", "2026-12-11"}.join(u'|')));
}

// Another session holds the worker's workload counter row of the day past
// the lock timeout (his desk at another workstation, say): the allocation
// stands without a word about it, and its count is made after its commit
// once the row is free; a row held past the tries after the commit leaves
// the count in the daily log instead.
TEST_F(CopyAllocationOnPostgres, a_workload_counter_row_held_past_the_lock_timeout_is_counted_after_the_commit)
{
    database.connectClient(300);
    const struct {
        const char* name;
        bool letGo;  // the other session lets go once the allocation committed
    } cases[] = {
        {"let go once the allocation committed", true},
        {"held until the desk is done", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newQueue();
        database.run({"DELETE FROM wkr_job_qty"});
        library.AddWorkload({.job = "401"});
        const qsizetype linesBefore = folder.logLines().size();
        std::promise<void> locked;
        std::atomic<bool> done{false};
        std::string failure;
        std::thread holder([&] {
            bool signalled = false;
            try {
                auto other = database.connect();
                other->Begin();
                other->Execute("UPDATE wkr_job_qty SET volume = volume WHERE wkr_no_f = '0001' AND job_type = '401'");
                locked.set_value();
                signalled = true;
                const QString allocated = "SELECT count(*) FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo + "'";
                while (!done && !(c.letGo && other->Query(allocated).value(0, 0).toLong() > 0))
                    std::this_thread::yield();
                other->Commit();
            } catch (const std::exception& error) {
                failure = error.what();
                if (!signalled)
                    locked.set_value();
            }
        });
        locked.get_future().wait();
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});

        EXPECT_EQ(allocate(copy), 0);
        done = true;
        holder.join();

        ASSERT_EQ(failure, "");
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(loanOf(copy), Str(second + "\n"));
        EXPECT_EQ(arrivalsOf(copy), Str(second + "\n"));
        EXPECT_EQ(rows("SELECT CAST(volume AS INTEGER) FROM wkr_job_qty WHERE job_type = '401'"), c.letGo ? "2\n" : "1\n");
        const QStringList logged = folder.logLines().mid(linesBefore);
        if (c.letGo) {
            EXPECT_TRUE(logged.isEmpty()) << Str(logged.join(u'\n'));
        } else {
            ASSERT_EQ(logged.size(), 2) << Str(logged.join(u'\n'));
            EXPECT_TRUE(logged[0].contains("ORA-00054")) << Str(logged[0]);
            EXPECT_TRUE(logged[1].contains("XT_wkr_job_qty '401','0001',0,1,0")) << Str(logged[1]);
        }
        EXPECT_EQ(runtimeErrors, 0);
    }
}

// Another workstation writing on SQLite holds the whole file: the
// allocation meets the held write lock and is told the library is busy at
// another desk (no record is locked), and nothing else follows.
class CopyAllocationOnSqlite : public CopyAllocationTest {};

TEST_F(CopyAllocationOnSqlite, another_workstation_holding_the_write_lock_gets_the_busy_message)
{
    auto other = database.connect();
    other->Begin();
    other->Execute("UPDATE reader SET dept = dept WHERE cert_id = '" + third + "'");
    const std::string queue = requests();
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "其他工作站正在使用数据库，请稍后再试!"});

    EXPECT_EQ(allocate(copy), -1);
    other->Rollback();

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(loanOf(copy), "");
    EXPECT_EQ(requests(), queue);
    EXPECT_EQ(runtimeErrors, 0);
}

// ---- Two desks at once ------------------------------------------------------

// The other desk's allocation of a copy to the second requester, statement by
// statement as the allocation makes it, on a session of its own: the title's
// queue locked, the request and the copy locked, the hold loan, the copy's
// flag, the request allocated and the queue moved up. It commits once this
// desk's session waits for one of its locks (PostgreSQL), or at once
// (SQLite, where a transaction holds the whole database from its begin).
class OtherDesk {
public:
    OtherDesk(testsupport::TestDatabase& database, const CopyKeys& copy, const QString& requester, const QString& callNo)
        : m_copy(copy), m_requester(requester), m_callNo(callNo),
          m_workstation(database, [this](db::Connection& desk) { writeAllocation(desk); }, [](db::Connection&) {})
    {
    }

    void allocateInParallel(const QString& waitingPid) { m_workstation.startWaitingFor(waitingPid); }

    std::string finish() { return m_workstation.finish(); }

private:
    void writeAllocation(db::Connection& desk)
    {
        desk.Query(RequestQueueLockSql(m_callNo));
        const qint64 place =
            desk.Query("SELECT relegate_no FROM relegate_lst WHERE relegate_flag = '0' AND cert_id = '" + m_requester +
                       "' AND call_no = '" + m_callNo + "' FOR UPDATE")
                .value(0, 0)
                .toLong();
        desk.Query("SELECT book_lend_flag FROM item WHERE prop_no = '" + m_copy.propNo + "' FOR UPDATE");
        desk.Execute("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, rule_no_f) VALUES ('" +
                     m_requester + "', '" + m_copy.propNo + "', '2026-12-0109:30:00', '2026-12-31', '0000000001')");
        desk.Execute("UPDATE item SET book_lend_flag = '3' WHERE prop_no = '" + m_copy.propNo + "'");
        desk.Execute("UPDATE relegate_lst SET relegate_flag = '1', relegate_no = 0 WHERE relegate_flag = '0' AND cert_id = '" +
                     m_requester + "' AND call_no = '" + m_callNo + "'");
        desk.Execute("UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE relegate_flag = '0' AND call_no = '" +
                     m_callNo + "' AND location = 'B01' AND relegate_no > " + QString::number(place));
    }

    CopyKeys m_copy;
    QString m_requester;
    QString m_callNo;
    desktest::OtherWorkstation m_workstation;
};

QString BackendPid()
{
    if (testsupport::CurrentBackend() != db::Backend::Postgres)
        return {};
    return desktest::ClientBackendPid();
}

// Another desk gives this very copy to the requester this desk is giving it
// to, between this desk's checks and its locks: the worker hears once what
// the copy now is, not that the request went and then that nobody may have
// the copy, whoever waits behind him.
TEST_F(CopyAllocationTest, a_copy_another_desk_gave_to_the_same_requester_meanwhile_is_refused_once)
{
    for (const bool nobodyBehind : {false, true}) {
        SCOPED_TRACE(nobodyBehind ? "nobody waits behind him" : "the third waits behind him");
        newQueue();
        if (nobodyBehind)
            database.run({"DELETE FROM relegate_lst WHERE cert_id = '" + third + "'"});
        const std::string behind = nobodyBehind ? "" : request(third, 2, "0");
        OtherDesk other(database, copy, second, title.callNo);
        // The other desk commits while the worker here reads the question.
        duringQuestion = [&] {
            other.allocateInParallel({});
            EXPECT_EQ(other.finish(), "");
        };
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverCopyOnConsignedLoan.mid(1)});

        EXPECT_EQ(allocate(copy), -1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(loanOf(copy), Str(second + "\n")) << "the other desk's allocation stands";
        EXPECT_EQ(arrivalsOf(copy), "");
        EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 0, "1") + behind);
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE prop_no = '" + copy.propNo + "'"), "0\n");
        duringQuestion = nullptr;
    }
}

// The connection is lost while the second is checked or in the middle of
// the allocation's writes (the server ends the session while a statement
// waits for a lock another session holds), and the worker connects anew: the
// walk ends there, with nothing written and the queue as it was, rather than
// give the copy to the third on the new session while the second keeps his
// place. Scanning the copy again allocates it to the second.
TEST_F(CopyAllocationOnPostgres, a_connection_lost_in_the_walk_ends_it_and_the_next_scan_allocates_the_copy)
{
    // The statements wait for the other session's lock, never past it.
    database.connectClient(60000);
    const struct {
        const char* step;  // the statement whose lock the other session holds
        std::function<QString()> lock;
        bool priceNotice = true;  // shown before the statement
    } cases[] = {
        {"the requester's check",
         [&] { return "SELECT cert_id FROM reader WHERE cert_id = '" + second + "' FOR UPDATE"; }, false},
        {"the hold loan", [] { return QStringLiteral("LOCK TABLE lend_lst IN SHARE MODE"); }},
        {"the arrival", [] { return QStringLiteral("LOCK TABLE relegate_arri_lst IN SHARE MODE"); }},
        {"the request allocated", [] { return QStringLiteral("LOCK TABLE relegate_lst IN SHARE MODE"); }},
        {"the queue moved up",
         [&] { return "SELECT cert_id FROM relegate_lst WHERE cert_id = '" + third + "' FOR UPDATE"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        newQueue();
        const std::string queue = requests();
        const QString pid = BackendPid();
        // The other session takes its lock, waits until this desk's session
        // waits for it, has the server end that session, and lets go.
        std::promise<void> locked;
        std::atomic<bool> done{false};
        std::string failure;
        bool ended = false;
        std::thread holder([&] {
            bool signalled = false;
            try {
                auto other = database.connect();
                other->Begin();
                const QString lock = c.lock();
                if (lock.startsWith(QLatin1String("SELECT")))
                    other->Query(lock);
                else
                    other->Execute(lock);
                locked.set_value();
                signalled = true;
                const QString waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + pid;
                while (!done && other->Query(waiting).value(0, 0).toLong() == 0)
                    std::this_thread::yield();
                if (!done) {
                    ended = other->Query("SELECT pg_terminate_backend(" + pid + ", 60000) FROM dual")
                                .value(0, 0)
                                .toBool();
                }
                other->Rollback();
            } catch (const std::exception& error) {
                failure = error.what();
                if (!signalled)
                    locked.set_value();
            }
        });
        locked.get_future().wait();
        if (c.priceNotice)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "网络非正常中断，重新连接数据库？"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "数据库连接成功！"});

        EXPECT_EQ(allocate(copy), -1);
        done = true;
        holder.join();

        ASSERT_EQ(failure, "");
        EXPECT_TRUE(ended) << "the session ended while its statement waited";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(loanOf(copy), "");
        EXPECT_EQ(lendFlag(copy), "0\n");
        EXPECT_EQ(arrivalsOf(copy), "");
        EXPECT_EQ(requests(), queue) << "the second keeps his place; the third got nothing";
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE prop_no = '" + copy.propNo + "'"), "0\n");
        EXPECT_EQ(runtimeErrors, 0);

        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        EXPECT_EQ(allocate(copy), 0) << "on the new session";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(copy), Str(second + "\n"));
        EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 0, "1") + request(third, 2, "0"));
    }
}

// The server's clock is read at the scan (the queue of the day), at each
// requester's check and at the allocation (its day and the arrival's time).
// Whichever reading meets a connection the server has ended, the worker is
// asked to connect anew as for any statement, not shown a run-time error;
// the walk ends there with nothing written and the queue as it was, rather
// than go on to the next requester on an empty date. The daily log names the
// clock's block. Scanning the copy again on the new session allocates it to
// the second. On PostgreSQL the server ends the session and the clock asks
// it; on SQLite, whose file no server ends, the clock's block fails as a
// lost connection.
TEST_F(CopyAllocationTest, a_connection_lost_at_a_clock_reading_stops_the_walk_and_offers_to_connect_anew)
{
    const bool postgres = testsupport::CurrentBackend() == db::Backend::Postgres;
    const db::Procedure clock = *db::FindProcedure(QStringLiteral("SYS_GetServerDate"));
    const auto clockBack = qScopeGuard([&] { db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), clock); });
    int readings = 0;
    int cutAt = 0;
    QString pid;
    db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), [&](db::ProcedureContext& call) {
        if (++readings != cutAt)
            return clock(call);
        if (!postgres)
            throw db::DbError(db::ora::EndOfFileOnChannel, QStringLiteral("end-of-file on communication channel"));
        const QString end = "SELECT pg_terminate_backend(" + pid + ", 60000) FROM dual";
        EXPECT_TRUE(database.connect()->Query(end).value(0, 0).toBool()) << "the server ended the session";
        call.session().ServerTimestamp();
        ADD_FAILURE() << "the clock read a connection the server had ended";
    });
    // The readings of an allocation to the second, the questions before the fourth.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    ASSERT_EQ(allocate(copy), 0);
    ASSERT_EQ(readings, 5);
    const struct {
        const char* reading;
        int number;
    } cases[] = {
        {"the queue of the day", 1},
        {"the first requester's check", 2},
        {"the second requester's check", 3},
        {"the allocation's day", 4},
        {"the arrival's time", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        newQueue();
        const std::string queue = requests();
        if (postgres) {
            pid = BackendPid();
            // The clock asks the server at every reading.
            gOraDatabase->connection().SetServerClockInterval(std::chrono::milliseconds(0));
        }
        const qsizetype logged = folder.logLines().size();
        readings = 0;
        cutAt = c.number;
        if (c.number >= 4)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "网络非正常中断，重新连接数据库？"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "数据库连接成功！"});

        EXPECT_EQ(allocate(copy), -1);

        EXPECT_EQ(readings, c.number) << "the walk read the clock no more";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(runtimeErrors, 0);
        EXPECT_EQ(loanOf(copy), "");
        EXPECT_EQ(lendFlag(copy), "0\n");
        EXPECT_EQ(arrivalsOf(copy), "");
        EXPECT_EQ(requests(), queue) << "the second keeps his place; the third got nothing";
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE prop_no = '" + copy.propNo + "'"), "0\n");
        QStringList entries;
        for (const QString& line : folder.logLines().mid(logged)) {
            if (!line.mid(20).startsWith(QLatin1String("Server notice: ")))
                entries.append(line.mid(20));
        }
        ASSERT_EQ(entries.size(), 2) << Str(entries.join(u'\n'));
        EXPECT_TRUE(entries[0].startsWith(QLatin1String("ORA-03113"))) << Str(entries[0]);
        EXPECT_EQ(Str(entries[1]), "Begin SYS_GetServerDate(:SVRDATE); end;");

        cutAt = 0;
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        EXPECT_EQ(allocate(copy), 0) << "on the new session";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(copy), Str(second + "\n"));
    }
}

TEST_F(CopyAllocationTest, two_desks_allocating_two_copies_of_one_title_at_once_serve_two_requesters)
{
    const QString fourth = addReader({}).certId;
    library.AddRequest({.reader = fourth, .title = title, .holding = "B01", .pickup = "C01"});
    const CopyKeys otherCopy = addCopy("B01");
    // The other desk gives its copy to the second while this desk checks the
    // same requester for its own copy.
    OtherDesk other(database, otherCopy, second, title.callNo);
    const bool parallel = testsupport::CurrentBackend() == db::Backend::Postgres;
    if (!parallel) {
        other.allocateInParallel({});
        ASSERT_EQ(other.finish(), "");
    }
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
    if (parallel) {
        // The second passes the checks here before the other desk commits.
        duringQuestion = [&] { other.allocateInParallel(BackendPid()); };
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverRequestGone.mid(1)});
    }

    ASSERT_EQ(allocate(copy), 0);
    ASSERT_EQ(other.finish(), "");

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(otherCopy), Str(second + "\n"));
    EXPECT_EQ(loanOf(copy), Str(third + "\n"));
    // Each allocation moved the queue up once: the fourth is second now.
    EXPECT_EQ(rows("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE relegate_flag = '0' ORDER BY relegate_no"),
              request(first, 1, "0") + request(fourth, 2, "0"));
}

// The other desk serves the requester this desk is about to give its copy
// to, with a copy of its own, after this desk's checks passed him: the
// worker hears that the request went, and no second box saying that nobody
// met the conditions (he did), whether nobody else waits or the one before
// him may not have the copy. The other desk commits while the worker reads
// the question, or (PostgreSQL) once this desk waits for its lock.
TEST_F(CopyAllocationTest, a_race_lost_to_another_desk_ends_with_the_one_box_that_the_request_went)
{
    const bool postgres = testsupport::CurrentBackend() == db::Backend::Postgres;
    const struct {
        const char* name;
        bool firstWaits;  // the first, refused for his overdue loan, waits too
        bool atTheLock;
    } cases[] = {
        {"the only requester, the other desk commits during the question", false, false},
        {"a refused requester before him, the other desk commits during the question", true, false},
        {"the only requester, the other desk commits once this one waits for its lock", false, true},
        {"a refused requester before him, the other desk commits once this one waits for its lock", true, true},
    };
    for (const auto& c : cases) {
        if (c.atTheLock && !postgres)
            continue;
        SCOPED_TRACE(c.name);
        newQueue();
        database.run({"DELETE FROM relegate_lst WHERE cert_id = '" + third + "'"});
        if (!c.firstWaits)
            database.run({"DELETE FROM relegate_lst WHERE cert_id = '" + first + "'"});
        const CopyKeys otherCopy = addCopy("B01");
        OtherDesk other(database, otherCopy, second, title.callNo);
        duringQuestion = [&] {
            if (c.atTheLock)
                return other.allocateInParallel(BackendPid());
            other.allocateInParallel({});
            EXPECT_EQ(other.finish(), "");
        };
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverRequestGone.mid(1)});

        EXPECT_EQ(allocate(copy), -1);
        ASSERT_EQ(other.finish(), "");

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "") << "no box after the one";
        EXPECT_EQ(loanOf(otherCopy), Str(second + "\n"));
        EXPECT_EQ(loanOf(copy), "");
        EXPECT_EQ(lendFlag(copy), "0\n");
        EXPECT_EQ(arrivalsOf(copy), "");
        EXPECT_EQ(requests(), (c.firstWaits ? request(first, 1, "0") : std::string()) + request(second, 0, "1"));
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE prop_no = '" + copy.propNo + "'"), "0\n");
        duringQuestion = nullptr;
    }
}

// The other desk gives the same copy to the third (its queue read before
// the second came back, say) while this desk is about to give it to the
// second: the copy is locked and found moved on, read again, and refused as
// the copy on consigned loan it now is.
TEST_F(CopyAllocationTest, one_copy_scanned_at_two_desks_at_once_is_allocated_once)
{
    OtherDesk other(database, copy, third, title.callNo);
    const bool parallel = testsupport::CurrentBackend() == db::Backend::Postgres;
    if (!parallel) {
        other.allocateInParallel({});
        ASSERT_EQ(other.finish(), "");
    } else {
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT104"});
        duringQuestion = [&] { other.allocateInParallel(BackendPid()); };
    }
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = kHandOverCopyOnConsignedLoan.mid(1)});

    EXPECT_EQ(allocate(copy), -1);
    ASSERT_EQ(other.finish(), "");

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(panels.size(), parallel ? 2 : 1) << "read again after it moved on";
    EXPECT_EQ(loanOf(copy), Str(third + "\n"));
    EXPECT_EQ(lendFlag(copy), "3\n");
    EXPECT_EQ(arrivalsOf(copy), "");
    EXPECT_EQ(requests(), request(first, 1, "0") + request(second, 2, "0") + request(third, 0, "1"));
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
    EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty"), "0\n");
}

// ---- The procedures of the consignment road ----------------------------------

class ConsignRoadProcedures : public CopyAllocationTest {};

TEST_F(ConsignRoadProcedures, the_location_procedures_set_their_column_and_refuse_what_they_cannot)
{
    const struct {
        const char* call;
        int result;
        const char* location;  // item.location, cur_loca afterwards
        const char* error;     // the start of the server's text
    } cases[] = {
        {"LT_ModiLoca '%1','C01'", 0, "C01|B01", ""},
        {"lt_recover_curloca '%1','A01'", 0, "B01|A01", ""},
        {"LT_ModiLoca '%1'", -1, "B01|B01", "PLS-00306"},
        {"lt_recover_curloca '%1','A01','B01'", -1, "B01|B01", "PLS-00306"},
        {"LT_ModiLoca 'NO-SUCH-COPY','C01'", -1, "B01|B01", "ORA-20102"},
        {"lt_recover_curloca 'NO-SUCH-COPY','C01'", -1, "B01|B01", "ORA-20102"},
        {"LT_ModiLoca '%1',''", -1, "B01|B01", "ORA-01400"},
        {"LT_ModiLoca '%1','LOCATION-TOO-LONG'", -1, "B01|B01", "ORA-12899"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        database.run({"UPDATE item SET location = 'B01', cur_loca = 'B01' WHERE prop_no = '" + copy.propNo + "'"});
        DbTransaction transaction;
        EXPECT_EQ(LIB_DB_CallProc(QString::fromUtf8(c.call).replace("%1", copy.propNo), 0), c.result);
        if (c.result == 0)
            EXPECT_EQ(Str(LastError.gstrErrDesc), "");
        else
            EXPECT_TRUE(LastError.gstrErrDesc.contains(QString::fromUtf8(c.error))) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(transaction.Commit(), 0);
        LastError = LastErrorRecord();
        EXPECT_EQ(rows("SELECT location, cur_loca FROM item WHERE prop_no = '" + copy.propNo + "'"),
                  std::string(c.location) + "\n");
    }
}

TEST_F(ConsignRoadProcedures, a_violation_is_added_in_the_callers_transaction_with_the_bare_null_allowed)
{
    const QString row = "'%1','2026-12-0109:30:00','98','%2','B01',NULL,NULL,NULL,'2026-12-31','5','0001','未取书'";
    {
        DbTransaction transaction;
        ASSERT_EQ(LIB_DB_CallProc("LT_reader_volt_lst " + row.arg(second, copy.propNo), 0), 0) << Str(LastError.gstrErrDesc);
        transaction.Rollback();
    }
    EXPECT_EQ(rows("SELECT count(*) FROM reader_volt_lst"), "0\n") << "rolled back with the caller's transaction";
    {
        DbTransaction transaction;
        ASSERT_EQ(LIB_DB_CallProc("LT_reader_volt_lst " + row.arg(second, copy.propNo), 0), 0);
        ASSERT_EQ(transaction.Commit(), 0);
    }
    EXPECT_EQ(rows("SELECT cert_id, punish_date, volt_code, prop_no, location_f, real_fine_amt, fine_date, bill_no, "
                   "froz_end_date, volt_deal_flag, resp_wkr, remark FROM reader_volt_lst"),
              Str(second + "|2026-12-0109:30:00|98|" + copy.propNo + "|B01||||2026-12-31|5|0001|未取书\n"));

    const struct {
        QString call;
        const char* error;
    } refused[] = {
        {"LT_reader_volt_lst '" + second + "','2026-12-01'", "PLS-00306"},
        {"LT_reader_volt_lst NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL", "ORA-01400"},
        {"LT_reader_volt_lst " + row.arg(second, copy.propNo).replace("'5'", "'55'"), "ORA-12899"},
        {"LT_reader_volt_lst " + row.arg(second, copy.propNo).replace("'B01',NULL", "'B01','many'"), "ORA-01722"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(Str(c.call));
        DbTransaction transaction;
        EXPECT_EQ(LIB_DB_CallProc(c.call, 0), -1);
        EXPECT_TRUE(LastError.gstrErrDesc.contains(QString::fromUtf8(c.error))) << Str(LastError.gstrErrDesc);
        transaction.Rollback();
        LastError = LastErrorRecord();
    }
    EXPECT_EQ(rows("SELECT count(*) FROM reader_volt_lst"), "1\n");
}

}  // namespace
