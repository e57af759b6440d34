// The receipt of allocated copies at the pick-up desk, on page 书刊接收 of the
// allocation desk (by barcode) and over a list grid (in batch).

#include "consign/allocation/frmFind.h"

#include "consign/allocation/locationgroups.h"
#include "core/config.h"
#include "core/selectfault.h"
#include "core/windowlifecycle.h"
#include "platform/ui/colors.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using ui::MessageAnswer;
using Stage = demo::FixtureBuilder::ArrivalStage;

using testsupport::Str;

// This workstation stands at A01 (group 01). Three copies of a title were
// allocated from B01: two to readers who pick them up at A01, one to a reader
// at C01 (group 07); a fourth copy, picked up at A01, is received already.
class Receipt : public desktest::DeskReaderFixture {
public:
    using CopyKeys = demo::FixtureBuilder::CopyKeys;

    // Builds the scene the class comment describes. Each copy comes from allocate, so all four
    // share one title and the holding B01 and differ only in reader, pick-up desk and stage. The
    // log table is emptied last, so the log checks in the tests count only rows the window writes.
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        // Stands for this workstation's group 01 as a one-row, one-column select result. TearDown
        // puts back an empty result so that later tests start without it.
        gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{"01"}});
        title = library.AddTitle({.title = "围城", .author = "钱锺书"});
        zhang = library.AddReader({.name = "张三"}).certId;
        li = library.AddReader({.name = "李四"}).certId;
        wang = library.AddReader({.name = "王五"}).certId;
        zhao = library.AddReader({.name = "赵六"}).certId;
        atA1 = allocate(zhang, "A01", Stage::Allocated);
        atA2 = allocate(li, "A01", Stage::Allocated);
        atC = allocate(wang, "C01", Stage::Allocated);
        received = allocate(zhao, "A01", Stage::Received);
        database.run({"DELETE FROM log_detl"});
    }

    // Puts back the two globals a test may change: the location property, and gstrSdsd, which the
    // check-digit cases set to "1". It unloads the window only while find still points at one. The
    // QPointer is null once the window is gone, as after the failed batch closes it.
    void TearDown() override
    {
        gvarLocationProperty = SelectResult();
        gstrSdsd = QStringLiteral("0");
        if (find)
            LIB_UnloadForm(find);
        DeskReaderFixture::TearDown();
    }

    // Adds a copy held at B01, plus a request from the reader three days ago to pick it up at the
    // given desk. It then adds an arrival at the given stage with ten keep days and returns the
    // copy's keys. Those ten days are what parameter 39 adds to the server's day in the tests
    // below.
    CopyKeys allocate(const QString& reader, const char* pickup, Stage stage)
    {
        const CopyKeys copy = library.AddCopy({.title = title, .location = "B01"});
        const qint64 request =
            library.AddRequest({.reader = reader, .title = title, .holding = "B01", .pickup = pickup, .daysAgo = 3});
        library.AddArrival({.request = request, .copy = copy, .stage = stage, .keepDays = 10});
        return copy;
    }

    // Each call makes a new window on its Connect page, the by-barcode receipt, and stores it in
    // find for TearDown. A loop that opens one per pass therefore unloads it at the end of each
    // pass.
    frmFind& openFind()
    {
        find = new frmFind;
        find->show();
        find->ShowPage(QStringLiteral("Connect"));
        return *find;
    }

    // Types the text into the receipt box and presses Return, as a barcode reader would. The tests
    // check the result right after the key press.
    void scan(const QString& typed)
    {
        find->txtConnectBook->setText(typed);
        QTest::keyClick(find->txtConnectBook, Qt::Key_Return);
    }

    // The end flag of the copy's arrival row, one line per row. In these tests "1" means still
    // waiting, "2" received and "4" released.
    std::string flag(const CopyKeys& copy)
    {
        return rows("SELECT relegate_end_flag FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo + "'");
    }

    // The arrival, notice and keep-end dates joined by "|", to tell whether a receipt restarted
    // them.
    std::string dates(const CopyKeys& copy)
    {
        return rows("SELECT relegate_arri_date, relegate_noti_date, relegate_keep_end_date FROM relegate_arri_lst "
                    "WHERE prop_no = '" + copy.propNo + "'");
    }

    // Only receipt rows of type 44003, ordered by prop_no, so a batch's rows compare in a fixed
    // order whatever order they were written in.
    std::string receiptLogs()
    {
        return rows("SELECT log_type, marc_rec_no, prop_no, cert_id, data1, data2 FROM log_detl "
                    "WHERE log_type = '44003' ORDER BY prop_no");
    }

    // Every cell of one row of the receipt grid, from column 1 through MaxCols.
    std::vector<std::string> connectRow(int row) const
    {
        std::vector<std::string> cells;
        for (int col = 1; col <= find->spdConnect->MaxCols(); ++col)
            cells.push_back(Str(find->spdConnect->TextMatrix(row, col)));
        return cells;
    }

    // The allocation list as its search shows a copy: the columns the batch
    // reads and rewrites.
    void listRow(ui::Grid& grid, int row, const CopyKeys& copy, const QString& reader)
    {
        // Columns 8 and 9 get marker texts, so a test sees whether the batch rewrote the listed
        // dates. Column 14 holds the keep days, 10, that the batch adds under parameter 39.
        grid.SetTextMatrix(row, 1, copy.callNo);
        grid.SetTextMatrix(row, 2, QStringLiteral("东校区书库"));
        grid.SetTextMatrix(row, 3, copy.propNo);
        grid.SetTextMatrix(row, 6, reader);
        grid.SetTextMatrix(row, 8, QStringLiteral("old-arrival"));
        grid.SetTextMatrix(row, 9, QStringLiteral("old-keep-end"));
        grid.SetTextMatrix(row, 13, copy.marcNo);
        grid.SetTextMatrix(row, 14, QStringLiteral("10"));
    }

    // Steps through the group entries until one matches. An empty code means the last entry, all
    // groups, and any other code must match an entry that is not the last. FAIL returns from this
    // helper only, so the calling test is marked failed but goes on.
    void chooseGroup(const QString& code)
    {
        for (int i = 0; i < find->cmbFindTeam->count(); ++i) {
            find->cmbFindTeam->setCurrentIndex(i);
            const bool all = LastEntryChosen(*find->cmbFindTeam);
            if ((code.isEmpty() && all) || (!all && ChosenCode(*find->cmbFindTeam, find->m_varTeam) == code))
                return;
        }
        FAIL() << "no group " << Str(code);
    }

    demo::FixtureBuilder::TitleKeys title;
    QString zhang, li, wang, zhao;
    CopyKeys atA1, atA2, atC, received;
    // A QPointer, so it turns null when the window deletes itself and TearDown can tell.
    QPointer<frmFind> find;
};

// Scans atA1 with blanks around it and in lower case, then scans it again, then scans atA2, to
// show that a receipt happens once and that each newer row goes on top of the grid.
TEST_F(Receipt, a_scan_receives_the_copy_once_and_a_second_scan_finds_no_arrival)
{
    frmFind& d = openFind();
    const std::string storedDates = dates(atA1);
    // Blanks and lower case must not stop the look-up: afterwards the panel shows the copy's
    // stored barcode.
    scan(QStringLiteral("  ") + atA1.barcode.toLower() + QStringLiteral(" "));
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));

    EXPECT_EQ(flag(atA1), "2\n");
    // With parameter 39 off, the arrival, notice and keep-end dates keep their values.
    EXPECT_EQ(dates(atA1), storedDates) << "parameter 39 off keeps the dates";
    // One log row carrying marc number, prop_no, the reader's cert id, the holding location's name
    // and the call number.
    EXPECT_EQ(receiptLogs(),
              Str("44003|" + atA1.marcNo + "|" + atA1.propNo + "|" + zhang + "|东校区书库|" + atA1.callNo + "\n"));
    ASSERT_EQ(d.spdConnect->MaxRows(), 1);
    const std::vector<std::string> row = connectRow(1);
    // The first seven columns are call number, holding location, prop_no, title, pick-up desk
    // name, cert id and reader name. Columns 8 and 9 are checked against the stored dates, and
    // column 10 holds the marc number.
    const std::vector<std::string> expectedHead = {Str(atA1.callNo), "东校区书库", Str(atA1.propNo), "围城",
                                                   "总馆借书处",      Str(zhang),   "张三"};
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 7), expectedHead);
    EXPECT_EQ(row[7] + "|" + row[8] + "\n",
              rows("SELECT relegate_arri_date, relegate_keep_end_date FROM relegate_arri_lst WHERE prop_no = '" +
                   atA1.propNo + "'"));
    EXPECT_EQ(row[9], Str(atA1.marcNo));
    EXPECT_EQ(d.spdConnect->RowBackColor(1), frmFind::kNewestRowColor);
    EXPECT_EQ(Str(d.txtBarCodeII->text()), Str(atA1.barcode));
    EXPECT_EQ(Str(d.txtBookNameII->text()), "围城");
    // The box is emptied and keeps the focus, so the next scan can follow at once.
    EXPECT_EQ(Str(d.txtConnectBook->text()), "");
    EXPECT_EQ(d.focusWidget(), d.txtConnectBook);

    // Again: the arrival is no longer waiting; nothing is logged or listed,
    // yet the panel shows the copy.
    messages.queueAnswer(MessageAnswer::Ok, {.text = "委托到书记录不存在。"});
    scan(atA1.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
    // The refused second scan adds no log row, so the count stays at the first receipt's one.
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "1\n");
    EXPECT_EQ(d.spdConnect->MaxRows(), 1);
    EXPECT_EQ(Str(d.txtPropnoII->text()), Str(atA1.propNo));

    // The next copy goes on top; only it is highlighted.
    scan(atA2.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
    ASSERT_EQ(d.spdConnect->MaxRows(), 2);
    EXPECT_EQ(Str(d.spdConnect->TextMatrix(1, 3)), Str(atA2.propNo));
    EXPECT_EQ(d.spdConnect->RowBackColor(1), frmFind::kNewestRowColor);
    EXPECT_EQ(d.spdConnect->RowBackColor(2), ui::vbWindowBackground);
}

// Another workstation moves the arrival on between this desk's read of it
// and its receipt: nothing is received, logged or listed here, and the worker
// hears what became of it.
TEST_F(Receipt, an_arrival_another_workstation_moved_on_meanwhile_is_refused_with_what_became_of_it)
{
    frmFind& d = openFind();
    const struct {
        const char* name;
        const char* change;  // what the other workstation writes
        const char* text;
        const char* flag;
    } cases[] = {
        {"received there", "relegate_end_flag = '2'", "该书已被其他工作站接收，本次接收未作任何修改。", "2\n"},
        {"its hold released there", "relegate_end_flag = '4', relegate_ret_date = '2026-12-01'", "委托到书记录不存在。",
         "4\n"},
    };
    // A different copy for each case, so the second case starts from an arrival that is still
    // waiting.
    const CopyKeys* copies[] = {&atA1, &atA2};
    // Clears the select hook when the test ends, even on a failed assertion, so later tests run
    // without it.
    const auto hookGoes = qScopeGuard([] { LIB_DB_SetSelectFaultForTests({}); });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const CopyKeys& copy = *copies[i];
        SCOPED_TRACE(c.name);
        // The other workstation commits once this desk has read the arrival
        // and asks for the pick-up location's group.
        LIB_DB_SetSelectFaultForTests([&](const QString& sql) {
            if (sql.contains(QLatin1String("location_property")))
                database.run({QStringLiteral("UPDATE relegate_arri_lst SET %1 WHERE prop_no = '%2'")
                                  .arg(QString::fromLatin1(c.change), copy.propNo)});
            return false;
        });
        messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf8(c.text)});

        scan(copy.barcode);

        EXPECT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
        // The flag is what the other workstation wrote, not the "2" a receipt here would write.
        EXPECT_EQ(flag(copy), c.flag);
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
        // Neither case lists a row, yet the panel below still shows the copy that was scanned.
        EXPECT_EQ(d.spdConnect->MaxRows(), 0);
        EXPECT_EQ(Str(d.txtPropnoII->text()), Str(copy.propNo));
    }
}

TEST_F(Receipt, a_received_copy_an_unknown_barcode_and_a_check_digit_are_handled_before_any_change)
{
    frmFind& d = openFind();
    struct Case {
        const char* name;
        bool checkDigit;
        QString typed;
        const char* text;  // the refusal's text; "" none
        const char* code;  // the refusal's message code; "" none
    };
    // The first case is refused by its text, the second by its code, and the third is received.
    // Its typed text, after trimming, loses a trailing "9" to the check digit, which leaves atA2's
    // barcode.
    const Case cases[] = {
        {"already received", false, received.barcode, "委托到书记录不存在。", ""},
        {"unknown barcode", false, QStringLiteral("NOSUCH"), "", "ELT130"},
        {"check digit and trailing blank", true, atA2.barcode.toLower() + QStringLiteral("9 "), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "1" turns the check-digit handling on: the box text loses its last character after the
        // blanks are trimmed.
        gstrSdsd = c.checkDigit ? QStringLiteral("1") : QStringLiteral("0");
        // An empty text or code means no message box is queued for that case, so the case must run
        // without one.
        if (*c.text)
            messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf8(c.text)});
        if (*c.code)
            messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.code)});
        scan(c.typed);
        EXPECT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
    }
    // After the three cases only atA2 changed: one log row and one grid row.
    EXPECT_EQ(flag(received), "2\n");
    EXPECT_EQ(flag(atA2), "2\n");
    EXPECT_EQ(rows("SELECT prop_no FROM log_detl"), Str(atA2.propNo + "\n"));
    ASSERT_EQ(d.spdConnect->MaxRows(), 1);

    // Enter on a blank box, or on a text the check digit empties, only
    // empties the panel: no look-up, no message, the focus stays.
    for (const QString& typed : {QStringLiteral("   "), QStringLiteral("7 ")}) {
        gstrSdsd = QStringLiteral("1");
        // Fills the panel first, so its emptying can be seen.
        d.txtBookNameII->setText(QStringLiteral("围城"));
        scan(typed);
        EXPECT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
        EXPECT_EQ(Str(d.txtBookNameII->text()), "");
        EXPECT_EQ(Str(d.txtConnectBook->text()), "");
        EXPECT_EQ(d.focusWidget(), d.txtConnectBook);
    }
    EXPECT_EQ(d.spdConnect->MaxRows(), 1);
}

TEST_F(Receipt, parameter_40_refuses_copies_for_another_group_by_barcode_and_in_batch)
{
    // Parameter 40 is set before the window opens on each pass.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "parameter 40 on" : "parameter 40 off");
        setSystemParameters({{40, on ? "1" : "0"}});
        frmFind& d = openFind();
        if (on)
            messages.queueAnswer(MessageAnswer::Ok, {.text = "本地不是该书的接收地。"});
        scan(atC.barcode);
        ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
        // With the parameter on, the copy for group 07 stays waiting; with it off, it is received
        // like any other.
        EXPECT_EQ(flag(atC), on ? "1\n" : "2\n");
        EXPECT_EQ(d.spdConnect->MaxRows(), on ? 0 : 1);

        // The batch asks the group chosen for the list: all groups and
        // another group are refused under the parameter, the own one not.
        d.spdFindList->SetMaxRows(1);
        listRow(*d.spdFindList, 1, atA1, zhang);
        // The group entries in turn: all groups, then 07, then 01.
        for (const QString& group : {QString(), QStringLiteral("07"), QStringLiteral("01")}) {
            SCOPED_TRACE(Str(group.isEmpty() ? QStringLiteral("all groups") : group));
            chooseGroup(group);
            const bool refused = on && group != QStringLiteral("01");
            messages.queueAnswer(MessageAnswer::Ok, {.text = refused ? QStringLiteral("本地不是该书的接收地。")
                                                                     : QStringLiteral("批次接收正常结束。")});
            // BatchReceive returns 1 on this refusal and 0 on a normal end.
            EXPECT_EQ(d.BatchReceive(*d.spdFindList), refused ? 1 : 0);
            ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
            // With the parameter off, the first batch (all groups) already receives atA1, so later
            // batches would find nothing waiting.
            if (!on)
                break;
            // Under the parameter, atA1 stays waiting until the own group 01 is chosen.
            EXPECT_EQ(flag(atA1), refused ? "1\n" : "2\n");
        }
        EXPECT_EQ(flag(atA1), "2\n");
        // Closes this pass's window and puts both copies back to waiting with no logs, so the
        // second pass starts from the same state.
        LIB_UnloadForm(find);
        database.run({"UPDATE relegate_arri_lst SET relegate_end_flag = '1' WHERE prop_no IN ('" + atA1.propNo +
                          "', '" + atC.propNo + "')",
                      "DELETE FROM log_detl"});
    }
}

TEST_F(Receipt, parameter_39_restarts_the_keep_period_from_the_server_clock)
{
    setSystemParameters({{39, "1"}});
    frmFind& d = openFind();
    scan(atA1.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));

    // The server's date-time text as the clock gives it, the keep end today
    // plus the arrival's ten days.
    const QString now = LIB_GetEnv(0).toText();
    EXPECT_EQ(Str(now.left(10)), "2026-12-01");
    // The keep end is the clock's day plus the arrival's ten keep days.
    EXPECT_EQ(dates(atA1), Str(now + "|" + now + "|2026-12-11\n"));
    ASSERT_EQ(d.spdConnect->MaxRows(), 1);
    EXPECT_EQ(Str(d.spdConnect->TextMatrix(1, 8)), Str(now));
    EXPECT_EQ(Str(d.spdConnect->TextMatrix(1, 9)), "2026-12-11");

    // The allocations grid has no keep-days column: its batch counts none.
    d.spdFind->SetMaxRows(1);
    d.spdFind->SetTextMatrix(1, 3, atA2.propNo);
    d.spdFind->SetTextMatrix(1, 6, li);
    d.spdFind->SetTextMatrix(1, 13, atA2.marcNo);
    messages.queueAnswer(MessageAnswer::Ok, {.text = "批次接收正常结束。"});
    EXPECT_EQ(d.BatchReceive(*d.spdFind), 0);
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
    EXPECT_EQ(dates(atA2), Str(now + "|" + now + "|2026-12-01\n"));
    EXPECT_EQ(Str(d.spdFind->TextMatrix(1, 9)), "2026-12-01");
}

TEST_F(Receipt, a_batch_receives_the_waiting_rows_and_leaves_a_received_row_unlogged)
{
    // The same batch runs once with parameter 39 off and once with it on, each pass in its own
    // window.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "parameter 39 on" : "parameter 39 off");
        setSystemParameters({{39, restart ? "1" : "0"}});
        frmFind& d = openFind();
        const std::string receivedDates = dates(received);
        const std::string waitingDates = dates(atA1);

        // An empty list is told so.
        messages.queueAnswer(MessageAnswer::Ok, {.text = "没有任何委托到书数据。"});
        EXPECT_EQ(d.BatchReceive(*d.spdFindList), 0);
        messages.queueAnswer(MessageAnswer::Ok, {.text = "没有任何书刊划到数据。"});
        EXPECT_EQ(d.BatchReceive(*d.spdFind), 0);

        // Three rows, the middle one already received.
        d.spdFindList->SetMaxRows(3);
        listRow(*d.spdFindList, 1, atA1, zhang);
        listRow(*d.spdFindList, 2, received, zhao);
        listRow(*d.spdFindList, 3, atA2, li);
        messages.queueAnswer(MessageAnswer::Ok, {.text = "批次接收正常结束。"});
        EXPECT_EQ(d.BatchReceive(*d.spdFindList), 0);
        ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));

        EXPECT_EQ(flag(atA1), "2\n");
        EXPECT_EQ(flag(atA2), "2\n");
        EXPECT_EQ(flag(received), "2\n");
        // The received row's stored dates stay as they were in both passes.
        EXPECT_EQ(dates(received), receivedDates);
        std::vector<std::pair<std::string, std::string>> logs = {
            {Str(atA1.propNo), Str("44003|" + atA1.marcNo + "|" + atA1.propNo + "|" + zhang + "|东校区书库|" +
                                   atA1.callNo + "\n")},
            {Str(atA2.propNo), Str("44003|" + atA2.marcNo + "|" + atA2.propNo + "|" + li + "|东校区书库|" +
                                   atA2.callNo + "\n")}};
        // Sorted by prop_no to match the order receiptLogs returns.
        std::sort(logs.begin(), logs.end());
        EXPECT_EQ(receiptLogs(), logs[0].second + logs[1].second) << "two log rows, not three";

        // The received row keeps its listed dates; the rows received now
        // show the restarted ones under parameter 39.
        EXPECT_EQ(Str(d.spdFindList->TextMatrix(2, 8)), "old-arrival");
        EXPECT_EQ(Str(d.spdFindList->TextMatrix(2, 9)), "old-keep-end");
        const QString now = LIB_GetEnv(0).toText();
        // Rows 1 and 3 were received now, so they show the restarted dates only when parameter 39
        // is on.
        for (const int row : {1, 3}) {
            EXPECT_EQ(Str(d.spdFindList->TextMatrix(row, 8)), restart ? Str(now) : "old-arrival");
            EXPECT_EQ(Str(d.spdFindList->TextMatrix(row, 9)), restart ? "2026-12-11" : "old-keep-end");
        }
        if (restart)
            EXPECT_EQ(dates(atA1), Str(now + "|" + now + "|2026-12-11\n"));
        else
            EXPECT_EQ(dates(atA1), waitingDates);
        EXPECT_EQ(d.spdFindList->MaxRows(), 3) << "the list keeps its rows";

        // Closes the window and puts the two copies back to waiting with no logs for the next
        // pass.
        LIB_UnloadForm(find);
        database.run({"UPDATE relegate_arri_lst SET relegate_end_flag = '1' WHERE prop_no IN ('" + atA1.propNo +
                          "', '" + atA2.propNo + "')",
                      "DELETE FROM log_detl"});
    }
}

TEST_F(Receipt, a_batch_that_fails_part_way_receives_nothing_and_closes_the_window)
{
    setSystemParameters({{39, "1"}});
    frmFind& d = openFind();
    d.spdFindList->SetMaxRows(2);
    listRow(*d.spdFindList, 1, atA1, zhang);
    listRow(*d.spdFindList, 2, atA2, li);
    // The second row's keep period runs past any date the clock can give.
    d.spdFindList->SetTextMatrix(2, 14, QStringLiteral("99999999"));
    // An Ok for any message, since the failure's text is not checked.
    messages.queueAnswer(MessageAnswer::Ok);
    // -1 marks the failed batch, unlike 0 for a normal end and 1 for a refusal.
    EXPECT_EQ(d.BatchReceive(*d.spdFindList), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u) << "the failure is reported";
    EXPECT_EQ(flag(atA1), "1\n") << "the first row's receipt is rolled back";
    EXPECT_EQ(flag(atA2), "1\n");
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
    // The window is gone or unloaded after the failure; find turns null if it was deleted.
    EXPECT_TRUE(find.isNull() || !ui::IsFormLoaded(find.data()));
}

}  // namespace
