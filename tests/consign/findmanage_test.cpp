#include "consign/allocation/frmFindManage.h"

#include "consign/allocation/emailoption.h"
#include "consign/allocation/frmEmail.h"
#include "consign/allocation/frmKeepDayEdit.h"
#include "consign/allocation/violations.h"
#include "core/libdb.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/otherworkstation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using demo::FixtureBuilder;
using desktest::Str;
using ui::MessageAnswer;

// The arrival manager at the desk A01 of campus 01 on 2026-12-01: the
// holding locations B01 and C01 are consignment desks whose copies wait for
// readers who collect them at A01.
class ArrivalManager : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('C01', '3', 2)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A01', '1', 1)"});
        title = library.AddTitle({});
    }

    void TearDown() override
    {
        gstrSmtpAddress.clear();
        gstrEmailAddress.clear();
        gintEmailBak = 0;
        DeskReaderFixture::TearDown();
    }

    struct Waiting {
        QString certId;
        QString propNo;
    };
    // A copy of the title at that location kept for a new reader who
    // collects it at A01: allocated that many days ago for that many keep
    // days (expired when the keep days are fewer).
    Waiting addArrival(int allocatedDaysAgo, int keepDays, const QString& location = QStringLiteral("B01"),
                       FixtureBuilder::ArrivalStage stage = FixtureBuilder::ArrivalStage::Received)
    {
        const QString reader = addReader({}).certId;
        const auto copy = library.AddCopy({.title = title, .location = location});
        const qint64 request = library.AddRequest({.reader = reader, .title = title, .holding = location,
                                                   .pickup = QStringLiteral("A01"), .daysAgo = allocatedDaysAgo + 2});
        library.AddArrival({.request = request, .copy = copy, .stage = stage,
                            .allocatedDaysAgo = allocatedDaysAgo, .keepDays = keepDays});
        return {reader, copy.propNo};
    }

    // The manager open with that location chosen (index in the desk list).
    frmFindManage& open(int location = 0)
    {
        if (!manager) {
            manager = new frmFindManage;
            manager->show();
        }
        if (location >= 0)
            manager->cmbLocation->setCurrentIndex(location);
        return *manager;
    }

    void click(const char* key) { manager->tbFindManage->Item(QString::fromLatin1(key)).Click(); }

    // The single release of that grid row, "QCM003" answered with OK; with
    // reported, the box that reports a failure too.
    void release(int row, bool reported = false)
    {
        manager->spdBook->SetActiveCell(row, 1);
        messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
        if (reported)
            messages.queueAnswer(MessageAnswer::Ok);
        click("Delete");
    }

    std::string arrival(const Waiting& w)
    {
        return rows("SELECT relegate_end_flag, relegate_lend_date, relegate_ret_date, relegate_ret_location "
                    "FROM relegate_arri_lst WHERE prop_no = '" + w.propNo + "' AND cert_id = '" + w.certId + "'");
    }
    std::string loans(const Waiting& w)
    {
        return rows("SELECT count(*) FROM lend_lst WHERE prop_no = '" + w.propNo + "'") +
               rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + w.propNo + "' AND ret_date IS NULL") +
               rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + w.propNo + "'");
    }
    std::string violations()
    {
        return rows("SELECT cert_id, volt_code, prop_no, location_f, froz_end_date, volt_deal_flag, "
                    "resp_wkr, remark FROM reader_volt_lst ORDER BY cert_id, volt_deal_flag, volt_code");
    }
    std::string releaseLog()
    {
        return rows("SELECT log_type, marc_rec_no, prop_no, cert_id, data1, data2 FROM log_detl "
                    "WHERE log_type = '44008' ORDER BY prop_no");
    }

    FixtureBuilder::TitleKeys title;
    QPointer<frmFindManage> manager;
};

// ---------------------------------------------------------------------------
// The list

TEST_F(ArrivalManager, lists_the_waiting_arrivals_of_the_chosen_location_by_keep_end_with_the_expired_in_red)
{
    const Waiting later = addArrival(1, 10);
    const Waiting today = addArrival(5, 5);
    const Waiting expired = addArrival(20, 10);
    addArrival(20, 10, QStringLiteral("C01"));
    addArrival(30, 10, QStringLiteral("B01"), FixtureBuilder::ArrivalStage::Collected);

    frmFindManage& m = open(-1);
    EXPECT_EQ(Str(m.cmbLocation->itemText(0)), "东校区书库");
    EXPECT_EQ(m.cmbLocation->count(), 2) << "the desks alone, without an \"all\" entry";
    EXPECT_EQ(m.cmbLocation->currentIndex(), -1);
    EXPECT_EQ(m.spdBook->MaxRows(), 0);
    // Before a location is chosen every button does nothing.
    for (const char* key : {"Modify", "Delete", "DeleteOld", "Email"})
        click(key);

    open(0);
    ASSERT_EQ(m.spdBook->MaxRows(), 3);
    const Waiting order[] = {expired, today, later};
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const Waiting& w = order[row - 1];
        EXPECT_EQ(m.spdBook->TextMatrix(row, 2), w.propNo);
        EXPECT_EQ(m.spdBook->TextMatrix(row, 4), w.certId);
        EXPECT_EQ(m.spdBook->TextMatrix(row, 10), title.marcNo);
        EXPECT_EQ(m.spdBook->TextMatrix(row, 1), title.callNo);
        EXPECT_TRUE(m.spdBook->TextMatrix(row, 3).contains(QStringLiteral("红楼梦")));
        EXPECT_EQ(m.spdBook->RowForeColor(row) == frmFindManage::kExpiredRowColor, row == 1)
            << "a keep end of today is not expired";
    }
    EXPECT_EQ(Str(m.spdBook->TextMatrix(2, 9)), "2026-12-01");
}

// ---------------------------------------------------------------------------
// Releasing one hold

TEST_F(ArrivalManager, releasing_an_expired_hold_frees_the_copy_sends_the_arrival_home_and_makes_the_fine)
{
    setSystemParameters({{34, "1;1;5"}});
    const Waiting w = addArrival(20, 10);

    open();
    release(1);

    EXPECT_EQ(loans(w), "0\n0\n0\n") << "the hold loan and its open history row gone, the copy free";
    EXPECT_EQ(arrival(w), "4|2026-12-01|2026-12-01|A01\n");
    EXPECT_EQ(releaseLog(), "44008|" + Str(title.marcNo) + "|" + Str(w.propNo) + "|" + Str(w.certId) +
                                "|东校区书库|" + Str(title.callNo) + "\n");
    EXPECT_EQ(violations(), Str(w.certId) + "|98||||2|0001|因超过委托到书超期限制违章\n")
        << "the strike replaced by the penalty: a fine, no suspension, no copy";
    EXPECT_EQ(rows("SELECT count(*) FROM reader_volt_lst WHERE real_fine_amt = 5.00"), "1\n");
    EXPECT_EQ(rows("SELECT volt_flag FROM reader WHERE cert_id = '" + w.certId + "'"), "1\n");
    EXPECT_EQ(manager->spdBook->MaxRows(), 0) << "the list is read again";
}

TEST_F(ArrivalManager, the_third_strike_makes_the_penalty_and_only_not_collected_strikes_go)
{
    setSystemParameters({{34, "3;0;30"}});
    const Waiting w = addArrival(20, 10);
    addViolation(w.certId, "0", 0);  // an old overdue, dealt with
    database.run({
        "INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, volt_deal_flag) VALUES ('" + w.certId +
            "', '2026-11-01 10:00:00', '98', '5')",
        // A strike of the future stands in the way of the clock: the next
        // row of the reader takes the second after it.
        "INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, volt_deal_flag) VALUES ('" + w.certId +
            "', '2026-12-01 09:30:00', '98', '5')",
        "INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, volt_deal_flag) VALUES ('" + w.certId +
            "', '2026-11-02 10:00:00', '07', '5')",
    });

    open();
    release(1);

    EXPECT_EQ(rows("SELECT volt_code, volt_deal_flag, froz_end_date, prop_no FROM reader_volt_lst "
                   "ORDER BY volt_code, volt_deal_flag"),
              "01|0|2026-12-01|P0000001\n07|5||\n98|1|2026-12-31|\n");
    EXPECT_EQ(rows("SELECT count(*) FROM reader_volt_lst WHERE volt_code = '98' AND real_fine_amt IS NULL"), "1\n");
    const std::string penalty = rows("SELECT punish_date FROM reader_volt_lst WHERE volt_code = '98'");
    EXPECT_NE(penalty.find("09:30:02"), std::string::npos) << penalty << " follows the strike at 09:30:01";
    EXPECT_EQ(rows("SELECT volt_flag FROM reader WHERE cert_id = '" + w.certId + "'"), "1\n");
}

TEST_F(ArrivalManager, a_hold_not_yet_expired_or_a_rule_without_count_draws_no_violation)
{
    const struct {
        const char* rule;
        int allocatedDaysAgo;
    } cases[] = {{"1;1;5", 10}, {"0;1;5", 20}, {"", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        setSystemParameters({{34, QString::fromLatin1(c.rule)}});
        const Waiting w = addArrival(c.allocatedDaysAgo, 10);
        open();
        // The rule as the window reads it when it opens.
        const PickupViolationRule rule = ReadPickupViolationRule();
        manager->m_lngVoltLimit = rule.limit;
        manager->m_strVoltType = rule.type;
        manager->m_strVoltValue = rule.value;
        manager->cmbLocation_Click();
        ASSERT_EQ(manager->spdBook->MaxRows(), 1);
        release(1);
        EXPECT_EQ(arrival(w).substr(0, 2), "4|");
        EXPECT_EQ(violations(), "");
    }
}

TEST_F(ArrivalManager, an_arrival_collected_meanwhile_is_refused_with_its_loan_intact)
{
    setSystemParameters({{34, "1;1;5"}});
    const Waiting w = addArrival(20, 10);
    open();
    // Collected at the desk after the list was read.
    database.run({"UPDATE relegate_arri_lst SET relegate_end_flag = '3' WHERE prop_no = '" + w.propNo + "'",
                  "UPDATE item SET book_lend_flag = '1' WHERE prop_no = '" + w.propNo + "'"});
    release(1, true);

    EXPECT_EQ(Str(messages.messages().back().text), "该记录已被其他工作站修改，请重新读取后再试。");
    EXPECT_EQ(loans(w), "1\n1\n1\n");
    EXPECT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst WHERE prop_no = '" + w.propNo + "'"), "3\n");
    EXPECT_EQ(releaseLog(), "");
    EXPECT_EQ(violations(), "");
}

TEST_F(ArrivalManager, a_violation_that_fails_is_undone_alone_and_reported_after_the_release)
{
    // A fine beyond what the violation row holds: the strike is written, the
    // penalty fails.
    setSystemParameters({{34, "1;1;999999999999"}});
    const Waiting w = addArrival(20, 10);
    open();
    release(1, true);

    EXPECT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(violations(), "") << "the strike went with the failed penalty";
    EXPECT_EQ(loans(w), "0\n0\n0\n");
    EXPECT_EQ(arrival(w).substr(0, 2), "4|");
    EXPECT_EQ(releaseLog().substr(0, 6), "44008|");
}

TEST_F(ArrivalManager, cancelling_the_question_changes_nothing)
{
    const Waiting w = addArrival(20, 10);
    open();
    manager->spdBook->SetActiveCell(1, 1);
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM003"});
    click("Delete");
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM003"});
    click("DeleteOld");
    EXPECT_EQ(loans(w), "1\n1\n3\n");
    EXPECT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst"), "2\n");
}

// ---------------------------------------------------------------------------
// Releasing every expired hold

TEST_F(ArrivalManager, the_batch_releases_the_expired_holds_the_database_holds_now_without_violations)
{
    setSystemParameters({{34, "1;1;5"}});
    const Waiting first = addArrival(20, 10);
    const Waiting second = addArrival(15, 10, QStringLiteral("B01"), FixtureBuilder::ArrivalStage::Allocated);
    const Waiting today = addArrival(10, 10);
    const Waiting collected = addArrival(25, 10);
    const Waiting elsewhere = addArrival(20, 10, QStringLiteral("C01"));
    open();
    ASSERT_EQ(manager->spdBook->MaxRows(), 4);
    // After the list was read: one expired hold collected at the desk.
    database.run({"UPDATE relegate_arri_lst SET relegate_end_flag = '3' WHERE prop_no = '" + collected.propNo + "'"});

    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("DeleteOld");

    EXPECT_EQ(loans(first), "0\n0\n0\n");
    EXPECT_EQ(loans(second), "0\n0\n0\n");
    EXPECT_EQ(arrival(first), "4|2026-12-01|2026-12-01|A01\n");
    EXPECT_EQ(arrival(second), "4|2026-12-01|2026-12-01|A01\n");
    EXPECT_EQ(loans(today), "1\n1\n3\n");
    EXPECT_EQ(loans(collected), "1\n1\n3\n") << "collected meanwhile: its loan stays";
    EXPECT_EQ(loans(elsewhere), "1\n1\n3\n");
    for (const Waiting* kept : {&today, &collected, &elsewhere})
        EXPECT_EQ(arrival(*kept).substr(0, 1) == "4", false);
    std::string expected;
    for (const Waiting* w : {&first, &second})
        expected += "44008|" + Str(title.marcNo) + "|" + Str(w->propNo) + "|" + Str(w->certId) + "|东校区书库|" +
                    Str(title.callNo) + "\n";
    EXPECT_EQ(releaseLog(), expected);
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(manager->spdBook->MaxRows(), 1);
}

// The batch's statements choose the rows the statements it was first written
// with chose (a location's copies as a list, each pair of copy and reader as
// one text), on both backends, among arrivals without a keep end date, ending
// today, collected, at another location, and a finished arrival of a waiting
// copy: the same arrivals and copies, the same loans and open history rows
// but for two, which stay: another reader's loan of a held copy, and an open
// history row whose copy and reader only run together into a hold's text.
TEST_F(ArrivalManager, the_batch_chooses_the_rows_its_first_statements_chose_but_another_reader_s)
{
    const Waiting first = addArrival(20, 10);
    const Waiting second = addArrival(15, 10, QStringLiteral("B01"), FixtureBuilder::ArrivalStage::Allocated);
    const Waiting today = addArrival(10, 10);
    const Waiting undated = addArrival(20, 10);
    const Waiting collected = addArrival(25, 10);
    const Waiting elsewhere = addArrival(20, 10, QStringLiteral("C01"));
    const QString other = addReader({}).certId;
    const QString runTogetherCopy = first.propNo + first.certId.left(1);
    const QString runTogetherReader = first.certId.mid(1);
    database.run({"UPDATE relegate_arri_lst SET relegate_keep_end_date = NULL WHERE prop_no = '" + undated.propNo + "'",
                  "UPDATE relegate_arri_lst SET relegate_end_flag = '3' WHERE prop_no = '" + collected.propNo + "'",
                  // An earlier arrival of a held copy, finished, for another reader.
                  "INSERT INTO relegate_arri_lst (cert_id, prop_no, relegate_keep_end_date, relegate_end_flag) VALUES ('" +
                      other + "', '" + first.propNo + "', '2026-10-01', '4')",
                  "UPDATE lend_lst SET cert_id = '" + other + "' WHERE prop_no = '" + second.propNo + "'",
                  "INSERT INTO lend_hist (cert_id_f, prop_no_f, lend_date, ret_date) VALUES ('" + other + "', '" +
                      second.propNo + "', '2026-09-01', '2026-09-10')",
                  "INSERT INTO lend_hist (cert_id_f, prop_no_f, lend_date) VALUES ('" + runTogetherReader + "', '" +
                      runTogetherCopy + "', '2026-11-01')"});

    const QString condition = QStringLiteral(
        " WHERE relegate_keep_end_date<'2026-12-01' AND relegate_end_flag<'3' AND prop_no IN "
        " (SELECT prop_no FROM item WHERE location='B01')");
    const ExpiredHoldChoices choices = ExpiredHolds(QStringLiteral("2026-12-01"), QStringLiteral("B01"));
    struct Case {
        const char* label;
        QString select;
        QString first;  // the choice as first written
        QString now;
        std::string rows;  // what the batch chooses now
        std::string more;  // what the first statements chose besides
    };
    const std::string firstCopy = Str(first.propNo);
    const std::string secondCopy = Str(second.propNo);
    const Case cases[] = {
        {"arrivals", "SELECT prop_no, cert_id, relegate_end_flag FROM relegate_arri_lst", condition, choices.arrivals,
         firstCopy + "|" + Str(first.certId) + "|2\n" + secondCopy + "|" + Str(second.certId) + "|1\n", ""},
        {"copies", "SELECT prop_no, book_lend_flag FROM item",
         " WHERE prop_no IN  (SELECT prop_no FROM relegate_arri_lst " + condition + ")", choices.copies,
         firstCopy + "|3\n" + secondCopy + "|3\n", ""},
        {"loans", "SELECT prop_no, cert_id FROM lend_lst",
         " WHERE prop_no IN  (SELECT prop_no FROM relegate_arri_lst " + condition + ")", choices.loans,
         firstCopy + "|" + Str(first.certId) + "\n", secondCopy + "|" + Str(other) + "\n"},
        {"history", "SELECT prop_no_f, cert_id_f FROM lend_hist",
         " WHERE prop_no_f || cert_id_f IN  (SELECT prop_no || cert_id FROM relegate_arri_lst " + condition +
             ") AND ret_date IS NULL ",
         choices.history,
         firstCopy + "|" + Str(first.certId) + "\n" + secondCopy + "|" + Str(second.certId) + "\n",
         Str(runTogetherCopy) + "|" + Str(runTogetherReader) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString order = QStringLiteral(" ORDER BY 1, 2");
        const std::string now = rows(c.select + c.now + order);
        EXPECT_EQ(now, c.rows);
        // The first statements' rows, those of now in their order.
        std::vector<std::string> firstRows;
        std::vector<std::string> expected;
        for (const std::string* text : {&now, &c.more}) {
            for (size_t from = 0, end; (end = text->find('\n', from)) != std::string::npos; from = end + 1)
                expected.push_back(text->substr(from, end - from + 1));
        }
        const std::string chosen = rows(c.select + c.first + order);
        for (size_t from = 0, end; (end = chosen.find('\n', from)) != std::string::npos; from = end + 1)
            firstRows.push_back(chosen.substr(from, end - from + 1));
        std::sort(expected.begin(), expected.end());
        std::sort(firstRows.begin(), firstRows.end());
        EXPECT_EQ(firstRows, expected);
    }
    for (const Waiting* kept : {&today, &undated, &collected, &elsewhere}) {
        const std::string copy = Str(kept->propNo);
        EXPECT_EQ(rows("SELECT count(*) FROM item" + choices.copies + " AND prop_no = '" + kept->propNo + "'"), "0\n")
            << copy;
    }
}

TEST_F(ArrivalManager, the_batch_without_expired_holds_changes_nothing)
{
    const Waiting w = addArrival(1, 10);
    open();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("DeleteOld");
    EXPECT_EQ(loans(w), "1\n1\n3\n");
    EXPECT_EQ(releaseLog(), "");
}

// ---------------------------------------------------------------------------
// Keep days

TEST_F(ArrivalManager, a_keep_days_change_writes_the_arrival_and_logs_it_and_a_cancel_changes_nothing)
{
    const Waiting w = addArrival(20, 10);
    open();
    const std::string before = rows("SELECT relegate_keep_days, relegate_keep_end_date FROM relegate_arri_lst");

    messages.queueModal([](QDialog& dialog) { static_cast<frmFindEdit&>(dialog).cmdCancel->click(); },
                        QStringLiteral("frmFindEdit"));
    manager->spdBook->SetActiveCell(1, 1);
    click("Modify");
    EXPECT_EQ(rows("SELECT relegate_keep_days, relegate_keep_end_date FROM relegate_arri_lst"), before);

    messages.queueModal(
        [](QDialog& dialog) {
            auto& editor = static_cast<frmFindEdit&>(dialog);
            editor.txtNewKeepDay->setText(QStringLiteral("30"));
            editor.cmdOK->click();
        },
        QStringLiteral("frmFindEdit"));
    click("Modify");

    // Counted from the arrival date, 2026-11-11.
    EXPECT_EQ(rows("SELECT relegate_keep_days, relegate_keep_end_date, relegate_end_flag FROM relegate_arri_lst"),
              "30|2026-12-11|2\n");
    EXPECT_EQ(rows("SELECT log_type, prop_no, cert_id, data1 FROM log_detl WHERE log_type = '44007'"),
              "44007|" + Str(w.propNo) + "|" + Str(w.certId) + "|东校区书库\n");
    EXPECT_EQ(manager->spdBook->RowForeColor(1) == frmFindManage::kExpiredRowColor, false);
}

// ---------------------------------------------------------------------------
// The e-mail guard

TEST_F(ArrivalManager, the_email_button_asks_for_the_settings_it_needs_then_opens_the_mailing_for_the_location)
{
    addArrival(1, 10, QStringLiteral("C01"));
    open(1);
    const struct {
        const char* server;
        const char* sender;
        qint16 copy;
        const char* refusal;
    } cases[] = {
        {"", "lib@example.org", 0, "请设置好SMTP服务器地址。"},
        {"smtp.example.org", "", 1, "请设置好发件人Email地址。"},
        {"smtp.example.org", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server + std::string(" ") + c.sender);
        gstrSmtpAddress = QString::fromLatin1(c.server);
        gstrEmailAddress = QString::fromLatin1(c.sender);
        gintEmailBak = c.copy;
        const std::size_t dialogs = messages.dialogs().size();
        QString location;
        if (c.refusal) {
            messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf8(c.refusal)});
        } else {
            messages.queueModal(
                [&](QDialog& dialog) {
                    auto& mailing = static_cast<frmEmail&>(dialog);
                    location = mailing.m_strLocation;
                    mailing.cmdCancel->click();
                },
                QStringLiteral("frmEmail"));
        }
        click("Email");
        EXPECT_EQ(messages.dialogs().size(), dialogs + (c.refusal ? 0u : 1u));
        if (!c.refusal) {
            EXPECT_EQ(Str(location), "C01");
        }
    }
}

}  // namespace

namespace {

TEST_F(ArrivalManager, system_parameter_34_gives_count_type_and_value)
{
    const struct {
        const char* raw;
        qint32 limit;
        const char* type;
        const char* value;
    } cases[] = {
        {"1;1;5", 1, "1", "5"}, {"3;0;30", 3, "0", "30"}, {"2.5;2;7", 2, "2", "7"},
        {"3", 3, "", ""},       {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        setSystemParameters({{34, QString::fromLatin1(c.raw)}});
        const PickupViolationRule rule = ReadPickupViolationRule();
        EXPECT_EQ(rule.limit, c.limit);
        EXPECT_EQ(Str(rule.type), c.type);
        EXPECT_EQ(Str(rule.value), c.value);
    }
}

// ---------------------------------------------------------------------------
// Two arrival managers at once

class ArrivalManagerOnPostgres : public ArrivalManager {};

// Another workstation releases one expired hold while this one releases them
// all: the other has changed the arrival and not yet its loan when the batch
// begins. The batch waits for that arrival, leaves it to the other, and
// releases the rest; both go through. (The batch once took the loans first
// and the arrivals last, the opposite order, and the two deadlocked.)
TEST_F(ArrivalManagerOnPostgres, the_batch_meeting_a_single_release_under_way_waits_for_it_and_releases_the_rest)
{
    // A lock wait longer than the server's deadlock check: two managers
    // taking the rows in opposite orders would be told of a deadlock.
    database.connectClient(10000);
    const Waiting single = addArrival(20, 10);
    const Waiting rest = addArrival(15, 10);
    open();
    ASSERT_EQ(manager->spdBook->MaxRows(), 2);
    const QString pair = " WHERE prop_no = '" + single.propNo + "' AND cert_id = '" + single.certId + "'";

    desktest::OtherHoldRelease other(database, single.propNo, single.certId);
    other.start();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("DeleteOld");

    EXPECT_EQ(other.finish(), "") << "the single release went through";
    EXPECT_EQ(messages.stepsLeft(), 0u);
    for (const Waiting* w : {&single, &rest}) {
        EXPECT_EQ(loans(*w), "0\n0\n0\n");
        EXPECT_EQ(arrival(*w), "4|2026-12-01|2026-12-01|A01\n");
    }
    EXPECT_EQ(releaseLog(), "44008|" + Str(title.marcNo) + "|" + Str(rest.propNo) + "|" + Str(rest.certId) +
                                "|东校区书库|" + Str(title.callNo) + "\n")
        << "the batch logs the hold it released";
    EXPECT_EQ(manager->spdBook->MaxRows(), 0);
}

// Another arrival manager is recording a not-collected strike of the same
// reader: it holds the reader's row and has written the strike, not yet
// committed. Two strikes make the penalty. This release waits for the
// reader, counts the other strike with its own and gives the penalty; the
// strikes go. (Each counting its own strike alone, neither gave it.)
TEST_F(ArrivalManagerOnPostgres, a_strike_another_manager_is_recording_is_counted_with_this_one)
{
    setSystemParameters({{34, "2;0;30"}});
    const Waiting w = addArrival(20, 10);
    open();
    ASSERT_EQ(manager->spdBook->MaxRows(), 1);

    desktest::OtherWorkstation other(
        database,
        [&](db::Connection& elsewhere) {
            elsewhere.Query(ReaderLockSql(w.certId));
            elsewhere.Execute("INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, prop_no, volt_deal_flag, resp_wkr) "
                         "VALUES ('" + w.certId + "', '2026-12-01 09:30:00', '98', 'P9', '5', '0002')");
        },
        [](db::Connection&) {});
    other.start();
    release(1);

    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT volt_code, volt_deal_flag, froz_end_date FROM reader_volt_lst WHERE cert_id = '" + w.certId +
                   "'"),
              "98|1|2026-12-31\n")
        << "the two strikes made the suspension and went";
    EXPECT_EQ(rows("SELECT volt_flag FROM reader WHERE cert_id = '" + w.certId + "'"), "1\n");
}

}  // namespace
