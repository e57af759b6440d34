/*
 * Drives the consigned-return window through its widgets: checking in copies returned at pick-up
 * desks by barcode, listing returns and check-ins by group and desk, and printing those lists.
 * After each action it reads relegate_arri_lst, item and log_detl to see what changed. The fixture
 * places copies of one title in several return states across groups 01, 05 and 07, with desk order
 * set in location_sort. A derived fixture loses the check-in commit's answer on the way back. A
 * main-window fixture checks that the menu and toolbar open the window once, and only with the
 * right 4030.
 */
#include "consign/allocation/frmReturnManage.h"

#include "consign/allocation/locationgroups.h"
#include "core/codetables.h"
#include "core/libdb.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "shell/mainsettings.h"
#include "shell/shelldialogs.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/lostcommit.h"
#include "tests/consign/printhandover.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/pgwire.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktest::Str;
using ui::MessageAnswer;
using CopyKeys = demo::FixtureBuilder::CopyKeys;
using Stage = demo::FixtureBuilder::ArrivalStage;

// The text of every entry in order, so a whole list can be compared at once.
std::vector<std::string> Entries(const QComboBox& combo)
{
    std::vector<std::string> entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.push_back(Str(combo.itemText(i)));
    return entries;
}

// The home of the copies is group 01, the workstation's: the desk A01 where
// the worker sits, the desk A03 and the stacks A02. Group 05 has the desk
// B01, group 07 the stacks C01 and no desk. On 2026-12-01 the consigned
// copies of one title stand so:
//   twice   home A01, returned at B01 by two readers (11-25 and, with its
//           time, 11-28): not yet checked in;
//   home    home A02, returned at B01 on 11-30 and checked in;
//   visitor home B01, returned at the desk A01 on 12-01, on the shelf;
//   lentOn  home B01, returned at the desk A03 on 11-26, lent again since;
//   old     home A02, returned at the desk A01 on 11-10;
//   plain   home A01, never consigned.
class ReturnManage : public desktest::DeskReaderFixture {
public:
    // Builds the groups, desks and copies the class comment lays out, then the two readers and the
    // title that every copy shares.
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        // A02 and A03 join campus 01, and B01 moves to group 05. In location_sort, oper_type '3'
        // marks the desks A03, A01 and B01 in that sequence, which is the order the desk lists
        // show, and '1' marks the stacks A02.
        library.AddLocation({.code = "A02", .name = "总馆书库", .campus = "01"});
        library.AddLocation({.code = "A03", .name = "总馆阅览室", .campus = "01"});
        database.run({"UPDATE location_lst SET location_property = '05' WHERE location = 'B01'",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A03', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A01', '3', 2)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '3', 3)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A02', '1', 4)"});
        // Loaded after the location changes, so the code tables hold the new groups and desks.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{"01"}});

        first = library.AddReader({.name = "李四"}).certId;
        second = library.AddReader({.name = "王五"}).certId;
        title = library.AddTitle({.title = "围城", .author = "钱锺书", .publisher = "人民文学出版社"});
        // The second consignment of twice carries a time on its return date, to show that a range
        // ending on that day still covers it.
        twice = returned(first, "A01", "B01", "2026-11-25", Stage::Returned);
        consign(second, twice, "B01", "2026-11-28 10:15:00", Stage::Returned);
        home = returned(first, "A02", "B01", "2026-11-30", Stage::CheckedIn);
        visitor = returned(second, "B01", "A01", "2026-12-01", Stage::Returned);
        lentOn = returned(first, "B01", "A03", "2026-11-26", Stage::Returned);
        // Marks lentOn as lent again, which keeps it off the return list.
        database.run({"UPDATE item SET book_lend_flag = '1' WHERE prop_no = '" + lentOn.propNo + "'"});
        old = returned(second, "A02", "A01", "2026-11-10", Stage::Returned);
        // A copy with no arrival row, so a check-in of it has nothing to match.
        plain = library.AddCopy({.title = title, .location = "A01"});
    }

    // Puts back the location property and switches the check digit off again for the next test.
    void TearDown() override
    {
        gvarLocationProperty = SelectResult();
        gstrSdsd = QStringLiteral("0");
        DeskReaderFixture::TearDown();
    }

    // A copy of the title at home, with one consignment of the reader
    // through the pick-up desk, returned on that day.
    CopyKeys returned(const QString& reader, const QString& homeLocation, const QString& pickup, const QString& on,
                      Stage stage)
    {
        const CopyKeys copy = library.AddCopy({.title = title, .location = homeLocation});
        consign(reader, copy, pickup, on, stage);
        return copy;
    }

    // The request is thirty days old and the arrival was allocated twenty days ago. The return
    // date is then written as text, keyed by the request's id in rele_key_no, so it may carry a
    // time.
    void consign(const QString& reader, const CopyKeys& copy, const QString& pickup, const QString& on, Stage stage)
    {
        const qint64 request = library.AddRequest(
            {.reader = reader, .title = title, .holding = copy.location, .pickup = pickup, .daysAgo = 30});
        library.AddArrival({.request = request, .copy = copy, .stage = stage, .allocatedDaysAgo = 20});
        database.run({QStringLiteral("UPDATE relegate_arri_lst SET relegate_ret_date = '%1' WHERE rele_key_no = %2")
                          .arg(on)
                          .arg(request)});
    }

    // Shows the window on the named page, by default the check-in page Check, and keeps it in
    // window.
    frmReturnManage& open(const char* page = "Check")
    {
        window = new frmReturnManage;
        window->show();
        window->ShowPage(QString::fromLatin1(page));
        return *window;
    }

    static void setRange(QDateEdit& begin, QDateEdit& end, const char* from, const char* to)
    {
        begin.setDate(QDate::fromString(QString::fromLatin1(from), Qt::ISODate));
        end.setDate(QDate::fromString(QString::fromLatin1(to), Qt::ISODate));
    }

    // Types into the check-in box and presses Return, the way a scan reaches the window.
    void scan(const QString& typed)
    {
        window->txtCheckBook->setText(typed);
        QTest::keyClick(window->txtCheckBook, Qt::Key_Return);
    }

    std::vector<std::string> rowOf(const ui::Grid& grid, int row) const
    {
        std::vector<std::string> cells;
        for (int col = 1; col <= grid.MaxCols(); ++col)
            cells.push_back(Str(grid.TextMatrix(row, col)));
        return cells;
    }

    // The prop_no column of a list grid, one per line.
    static std::string listed(const ui::Grid& grid)
    {
        std::string text;
        for (int row = 1; row <= grid.MaxRows(); ++row)
            text += Str(grid.TextMatrix(row, 2)) + "\n";
        return text;
    }

    // The cert id and end flag of each of the copy's arrival rows, in order of return date. For
    // twice this gives first, then second.
    std::string arrivals(const CopyKeys& copy)
    {
        return rows("SELECT cert_id, relegate_end_flag FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo +
                    "' ORDER BY relegate_ret_date");
    }

    // The current location and lend flag. "A01|0" means the copy is home at A01 and not lent.
    std::string copyState(const CopyKeys& copy)
    {
        return rows("SELECT cur_loca, book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'");
    }

    // Ordering by log_type descending puts a check-in's 44004 row before its 41006 row. Date and
    // time order the rest.
    std::string logRows()
    {
        return rows("SELECT log_type, wkr_no, location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3 "
                    "FROM log_detl ORDER BY log_type DESC, log_date, log_time");
    }

    // One expected log line: worker 0001 and the workstation desk's name come first, and data3 is
    // always empty.
    std::string logRow(const char* type, const CopyKeys& copy, const QString& reader, const QString& data1,
                       const QString& data2)
    {
        return Str(QStringList{QString::fromLatin1(type), "0001", "总馆借书处", copy.marcNo, copy.propNo, reader,
                               data1, data2, QString()}
                       .join(u'|')) +
               "\n";
    }

    using Shown = desktest::ShownPreview;
    void expectPreview(Shown& shown) { desktest::ExpectPreview(messages, shown); }
    static std::vector<std::vector<std::string>> printed() { return desktest::PrintedTable(); }

    // Marc number, call number, prop_no, title, author and publisher. The location's name is added
    // when given, for the six-column prints.
    std::vector<std::string> printRow(const CopyKeys& copy, const char* location) const
    {
        std::vector<std::string> row = {Str(copy.marcNo), Str(copy.callNo), Str(copy.propNo), "围城", "钱锺书",
                                        "人民文学出版社"};
        if (location)
            row.push_back(location);
        return row;
    }

    QString first, second;
    demo::FixtureBuilder::TitleKeys title;
    CopyKeys twice, home, visitor, lentOn, old, plain;
    QPointer<frmReturnManage> window;
};

// The printed header rows: an empty first cell, then the column titles, with or without the
// location column.
const std::vector<std::string> kTitles6 = {"", "索书号", "财产号", "题名", "责任者", "出版社", "馆藏地"};
const std::vector<std::string> kTitles5 = {"", "索书号", "财产号", "题名", "责任者", "出版社"};

// ---------------------------------------------------------------------------
// The window

TEST_F(ReturnManage, each_page_key_brings_its_page_forward_with_its_item_alone_checked)
{
    // Opened on ReturnList, so the first page shown differs from the one the window starts on.
    frmReturnManage& w = open("ReturnList");
    const char* const keys[] = {"Check", "ReturnList", "CheckList"};
    // Page 0 comes twice in a row at the end, to show that showing the check-in page again still
    // empties the box.
    for (const int page : {1, 0, 2, 0, 0}) {
        SCOPED_TRACE(keys[page]);
        // Refilled on each pass, so only the check-in page's emptying shows.
        w.txtCheckBook->setText(QStringLiteral("X"));
        w.ShowPage(QString::fromLatin1(keys[page]));
        EXPECT_EQ(w.FrontPage(), page);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.tbReturnManage->Item(QString::fromLatin1(keys[i])).Checked(), i == page) << keys[i];
            EXPECT_EQ(w.fraBack[static_cast<std::size_t>(i)]->isVisible(), i == page) << keys[i];
        }
        // The check-in page empties the barcode box; the others leave it.
        EXPECT_EQ(Str(w.txtCheckBook->text()), page == 0 ? "" : "X");
    }
    // An unknown key leaves page 0 in front and changes nothing else the test checks.
    w.ShowPage(QStringLiteral("Find"));
    EXPECT_EQ(w.FrontPage(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("委托回库"));
}

TEST_F(ReturnManage, the_group_and_desk_lists_start_on_their_first_entries_and_the_location_columns_follow_them)
{
    frmReturnManage& w = open();
    // Groups 01, 05 and 07; the return list has no entry for all groups.
    EXPECT_EQ(Entries(*w.cmbReturnTeam), (std::vector<std::string>{"借书处", "远程分馆", "新增组03"}));
    EXPECT_EQ(Entries(*w.cmbCheckTeam), (std::vector<std::string>{"借书处", "远程分馆", "新增组03", "所有馆藏组"}));
    EXPECT_EQ(w.cmbReturnTeam->currentIndex(), 0);
    EXPECT_EQ(w.cmbCheckTeam->currentIndex(), 0);
    // The desks of the first group, by their sequence, and of this workstation's group.
    EXPECT_EQ(Entries(*w.cmbReturnLocation), (std::vector<std::string>{"总馆阅览室", "总馆借书处", "所有馆藏地"}));
    EXPECT_EQ(Entries(*w.cmbCheckLocation), (std::vector<std::string>{"总馆阅览室", "总馆借书处", "所有馆藏地"}));
    EXPECT_EQ(w.cmbReturnLocation->currentIndex(), 0);
    EXPECT_EQ(w.cmbCheckLocation->currentIndex(), 0);
    // Column 6 is the location name: hidden while one desk is chosen. The check grid keeps its
    // location in 6 and hides 7.
    EXPECT_TRUE(w.spdReturnList->ColHidden(6));
    EXPECT_TRUE(w.spdCheckList->ColHidden(6));
    EXPECT_TRUE(w.spdCheck->ColHidden(7));
    EXPECT_FALSE(w.spdCheck->ColHidden(6));

    // The last group of the return list is a real one: group 07 has no desk.
    w.cmbReturnTeam->setCurrentIndex(2);
    EXPECT_EQ(Entries(*w.cmbReturnLocation), (std::vector<std::string>{"所有馆藏地"}));
    EXPECT_EQ(Str(ChosenCode(*w.cmbReturnTeam, w.m_varTeam)), "07");
    EXPECT_FALSE(w.spdReturnList->ColHidden(6));
    // Group 05 lists its desk B01; with one desk chosen, the column hides again.
    w.cmbReturnTeam->setCurrentIndex(1);
    EXPECT_EQ(Entries(*w.cmbReturnLocation), (std::vector<std::string>{"东校区书库", "所有馆藏地"}));
    EXPECT_TRUE(w.spdReturnList->ColHidden(6));
    // The check list's desks stay this workstation's whatever group is chosen.
    w.cmbCheckTeam->setCurrentIndex(1);
    EXPECT_EQ(Entries(*w.cmbCheckLocation), (std::vector<std::string>{"总馆阅览室", "总馆借书处", "所有馆藏地"}));
    // Index 2 is all locations here, which shows the column; index 1, a single desk, hides it.
    w.cmbCheckLocation->setCurrentIndex(2);
    EXPECT_FALSE(w.spdCheckList->ColHidden(6));
    w.cmbCheckLocation->setCurrentIndex(1);
    EXPECT_TRUE(w.spdCheckList->ColHidden(6));
}

// ---------------------------------------------------------------------------
// The check-in

TEST_F(ReturnManage, a_copy_returned_in_the_range_is_checked_in_home_with_both_log_rows)
{
    frmReturnManage& w = open();
    // The range covers both returns of twice, the second with a time on its last day.
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-25", "2026-11-28");
    // Typed in lower case with blanks around it.
    scan(QStringLiteral("  ") + twice.barcode.toLower() + QStringLiteral(" "));
    ASSERT_EQ(messages.stepsLeft(), 0u);

    // Both returns in the range go home, the one with a time on the last day too.
    EXPECT_EQ(arrivals(twice), Str(first + "|5\n" + second + "|5\n"));
    EXPECT_EQ(copyState(twice), "A01|0\n");
    // The reader of the most recent return; the location the copy came from.
    EXPECT_EQ(logRows(), logRow("44004", twice, second, "总馆借书处", twice.callNo) +
                             logRow("41006", twice, QString(), "B01", "A01"));
    ASSERT_EQ(w.spdCheck->MaxRows(), 1);
    EXPECT_EQ(rowOf(*w.spdCheck, 1), (std::vector<std::string>{Str(twice.callNo), Str(twice.propNo), "围城", "钱锺书",
                                                                "人民文学出版社", "总馆借书处", Str(twice.marcNo)}));
    EXPECT_EQ(w.spdCheck->RowBackColor(1), frmReturnManage::kNewestRowColor);
    // Fore color 0 marks a match, against kUnmatchedTextColor for a check-in with no return in the
    // range.
    EXPECT_EQ(w.spdCheck->RowForeColor(1), 0);
    EXPECT_EQ(Str(w.txtPropno->text()), Str(twice.propNo));
    EXPECT_EQ(Str(w.txtBarCode->text()), Str(twice.barcode));
    EXPECT_EQ(Str(w.txtBookName->text()), "围城");
    EXPECT_EQ(Str(w.txtLocation->text()), "总馆借书处");
    EXPECT_EQ(Str(w.txtCheckBook->text()), "");
    EXPECT_EQ(w.focusWidget(), w.txtCheckBook);
    // The window keeps the range as date text.
    EXPECT_EQ(w.m_strBeginDate, QStringLiteral("2026-11-25"));
    EXPECT_EQ(w.m_strEndDate, QStringLiteral("2026-11-28"));
}

TEST_F(ReturnManage, a_copy_with_no_return_in_the_range_is_checked_in_unmatched_in_blue)
{
    struct Case {
        const char* name;
        const char* begin;
        const char* end;
        // A pointer to member, so each case can name its copy before the fixture has built the
        // copies.
        const CopyKeys ReturnManage::*copy;
        std::string arrivalsAfter;  // "" when the copy has none
    };
    const Case cases[] = {
        // The return on 11-25 lies one day before the range: the row stays.
        {"returned before the range", "2026-11-26", "2026-11-27", &ReturnManage::twice, "4|4"},
        // A begin after the end matches nothing.
        {"a begin after the end", "2026-11-28", "2026-11-25", &ReturnManage::twice, "4|4"},
        {"never consigned", "2026-11-01", "2026-12-01", &ReturnManage::plain, ""},
    };
    frmReturnManage& w = open();
    int listed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before each case, logs are cleared and the copy is moved to B01, so this check-in's move
        // home and its two log rows show afresh.
        database.run({"DELETE FROM log_detl", "UPDATE item SET cur_loca = 'B01' WHERE prop_no = '" +
                                                  (this->*c.copy).propNo + "'"});
        const CopyKeys& copy = this->*c.copy;
        setRange(*w.dtpBegin, *w.dtpEnd, c.begin, c.end);
        scan(copy.barcode);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        const std::string flags = rows("SELECT relegate_end_flag FROM relegate_arri_lst WHERE prop_no = '" +
                                       copy.propNo + "' ORDER BY relegate_ret_date");
        // twice keeps its two rows at flag 4, as built by the fixture, while plain has none.
        EXPECT_EQ(flags, c.arrivalsAfter.empty() ? "" : "4\n4\n");
        // Home all the same, and both rows written, the check-in's without a reader.
        EXPECT_EQ(copyState(copy), "A01|0\n");
        EXPECT_EQ(logRows(), logRow("44004", copy, QString(), "总馆借书处", copy.callNo) +
                                 logRow("41006", copy, QString(), "B01", "A01"));
        // Each case adds a row on top, so the grid grows by one and row 2 loses the highlight.
        ASSERT_EQ(w.spdCheck->MaxRows(), ++listed);
        EXPECT_EQ(Str(w.spdCheck->TextMatrix(1, 2)), Str(copy.propNo));
        EXPECT_EQ(w.spdCheck->RowForeColor(1), frmReturnManage::kUnmatchedTextColor);
        EXPECT_EQ(w.spdCheck->RowBackColor(1), frmReturnManage::kNewestRowColor);
        if (listed > 1) {
            EXPECT_EQ(w.spdCheck->RowBackColor(2), ui::vbWindowBackground);
        }
    }
}

TEST_F(ReturnManage, a_second_scan_of_a_checked_in_copy_is_unmatched_and_listed_again)
{
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-01", "2026-12-01");
    // The first scan sets twice's arrivals to 5, so the second finds no return in the range and is
    // unmatched.
    scan(twice.barcode);
    scan(twice.barcode);
    ASSERT_EQ(w.spdCheck->MaxRows(), 2);
    // Row 1 is the newer second scan, in the unmatched color; row 2 is the first scan, matched and
    // no longer highlighted.
    EXPECT_EQ(w.spdCheck->RowForeColor(1), frmReturnManage::kUnmatchedTextColor);
    EXPECT_EQ(w.spdCheck->RowForeColor(2), 0);
    EXPECT_EQ(w.spdCheck->RowBackColor(2), ui::vbWindowBackground);
    // The second check-in's row names no reader.
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE log_type = '44004'"), "2\n");
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE log_type = '44004' AND cert_id = '" + second + "'"), "1\n");
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE log_type = '41006'"), "2\n");
}

TEST_F(ReturnManage, a_copy_of_another_group_is_refused_and_nothing_changes)
{
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-01", "2026-12-01");
    // visitor's home B01 is in group 05, not this workstation's group 01.
    const std::string before = arrivals(visitor) + copyState(visitor);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "该书不是本馆藏组的书刊"});
    scan(visitor.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(arrivals(visitor) + copyState(visitor), before);
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
    EXPECT_EQ(w.spdCheck->MaxRows(), 0);
    // The panel shows the copy; the box is ready for the next.
    EXPECT_EQ(Str(w.txtPropno->text()), Str(visitor.propNo));
    EXPECT_EQ(Str(w.txtCheckBook->text()), "");
}

// The check-in's COMMIT reaches the server and the answer is lost on its way
// back. With the reconnect the server tells that the check-in was kept, and
// the window shows it checked in as after any check-in; without it nobody
// can tell, and the window shows nothing checked in while the worker is told
// to look, not that it failed.
class ReturnManageCommitLostOnPostgres : public ReturnManage {};

TEST_F(ReturnManageCommitLostOnPostgres, a_check_in_the_server_kept_is_shown_as_checked_in)
{
    struct Case {
        const char* name;
        MessageAnswer reconnect;
        const CopyKeys ReturnManage::*copy;
        QString told;   // the outcome, without its type letter
        int listedAfter;
    };
    const Case cases[] = {
        {"reconnected", MessageAnswer::Ok, &ReturnManage::twice, QString::fromUtf16(kCommitKeptMessage).mid(1), 1},
        {"the reconnect declined", MessageAnswer::Cancel, &ReturnManage::old,
         QString::fromUtf16(kCommitUnknownMessage).mid(1), 1},
    };
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-01", "2026-12-01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyKeys& copy = this->*c.copy;
        // Set again on each pass, so each check-in's commit loses its answer.
        gOraDatabase->connection().SetCommitSentHook(&testsupport::LoseTheAnswer);
        messages.queueAnswer(c.reconnect, {.code = "", .text = "网络非正常中断，重新连接数据库？"});
        if (c.reconnect == MessageAnswer::Ok)
            messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "数据库连接成功！"});
        messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = c.told});
        scan(copy.barcode);
        ASSERT_EQ(messages.stepsLeft(), 0u);
        // The server kept the check-in either way.
        EXPECT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo + "'"),
                  copy.propNo == twice.propNo ? "5\n5\n" : "5\n");
        ASSERT_EQ(w.spdCheck->MaxRows(), c.listedAfter);
        // In the declined case the grid still holds just twice's row from the first case, so old's
        // check-in is not listed.
        EXPECT_EQ(Str(w.spdCheck->TextMatrix(1, 2)), Str(twice.propNo)) << "listed as a check-in is";
        EXPECT_EQ(w.spdCheck->RowForeColor(1), 0);
        EXPECT_EQ(Str(w.txtCheckBook->text()), "");
    }
    // The worker reconnects at the next failure; the test does so now.
    ASSERT_EQ(LIB_DB_Connect(), 0);
}

// In a library without commit marks the server cannot say, after the
// reconnect, whether it kept a check-in whose answer was lost: the worker is
// told so, the copy is read again, and the check-in the server kept is
// listed as after its commit.
TEST_F(ReturnManageCommitLostOnPostgres, a_check_in_whose_commit_cannot_be_told_is_listed_as_the_server_kept_it)
{
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-01", "2026-12-01");
    // Arms the lost answer with no commit marks and queues the dialogue it leads to, since nothing
    // else is queued before the scan.
    desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
    scan(twice.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(arrivals(twice), Str(first + "|5\n" + second + "|5\n")) << "the server kept it";
    ASSERT_EQ(w.spdCheck->MaxRows(), 1);
    EXPECT_EQ(Str(w.spdCheck->TextMatrix(1, 2)), Str(twice.propNo));
    EXPECT_EQ(w.spdCheck->RowForeColor(1), 0) << "matched";
    EXPECT_EQ(Str(w.txtCheckBook->text()), "");
}

TEST_F(ReturnManage, an_unknown_barcode_or_an_empty_box_checks_nothing_in)
{
    frmReturnManage& w = open();
    // A stale value shows that Enter on a blank box empties the panel.
    w.txtPropno->setText(QStringLiteral("stale"));
    scan(QStringLiteral("   "));
    EXPECT_EQ(Str(w.txtPropno->text()), "");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT130"});
    scan(QStringLiteral("NO-SUCH-COPY"));
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), "0\n");
    EXPECT_EQ(w.spdCheck->MaxRows(), 0);
}

TEST_F(ReturnManage, with_the_check_digit_option_a_trailing_blank_goes_before_the_check_digit)
{
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-01", "2026-12-01");
    gstrSdsd = QStringLiteral("1");
    // A one-character entry is empty without its check digit: nothing happens.
    scan(QStringLiteral("7 "));
    EXPECT_EQ(w.spdCheck->MaxRows(), 0);
    // Trimmed to the lower-case barcode plus "7", then cut to the barcode; the look-up still finds
    // twice.
    scan(QStringLiteral(" ") + twice.barcode.toLower() + QStringLiteral("7 "));
    ASSERT_EQ(w.spdCheck->MaxRows(), 1);
    EXPECT_EQ(Str(w.spdCheck->TextMatrix(1, 2)), Str(twice.propNo));
    EXPECT_EQ(arrivals(twice), Str(first + "|5\n" + second + "|5\n"));
}

// ---------------------------------------------------------------------------
// The lists

TEST_F(ReturnManage, the_check_list_lists_each_copy_of_this_group_once_by_state_group_and_desk)
{
    frmReturnManage& w = open("CheckList");
    setRange(*w.dtpCheckBegin, *w.dtpCheckEnd, "2026-11-20", "2026-12-01");
    struct Case {
        const char* name;
        int option;
        int team;      // entry of cmbCheckTeam: 0 group 01, 1 group 05, 3 all
        int location;  // entry of cmbCheckLocation: 1 the desk A01, 2 all
        std::vector<const CopyKeys*> listed;
    };
    // Index 3 of the group list is all groups and index 2 of the desk list is all desks. home was
    // returned at group 05's desk and is already checked in. old's return lies before the range,
    // and visitor and lentOn belong to group 05, so group 01 finds none.
    const Case cases[] = {
        // twice has two returns in the range and is listed once.
        {"all states, groups and desks", 0, 3, 2, {&twice, &home}},
        {"checked in", 1, 3, 2, {&home}},
        {"still to check", 2, 3, 2, {&twice}},
        {"returned at group 05", 0, 1, 2, {&twice, &home}},
        {"the copies of the desk A01", 0, 3, 1, {&twice}},
        {"returned at group 01", 0, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.optType[static_cast<std::size_t>(c.option)]->setChecked(true);
        w.cmbCheckTeam->setCurrentIndex(c.team);
        w.cmbCheckLocation->setCurrentIndex(c.location);
        if (c.listed.empty())
            messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托验收数据。"});
        w.cmdCheckSearch->click();
        ASSERT_EQ(messages.stepsLeft(), 0u);
        std::string expected;
        for (const CopyKeys* copy : c.listed)
            expected += Str(copy->propNo) + "\n";
        EXPECT_EQ(listed(*w.spdCheckList), expected);
        if (c.listed.empty())
            continue;
        const CopyKeys& top = *c.listed.front();
        // The location name is filled only when all desks are chosen; otherwise that cell is empty
        // and the column hidden.
        EXPECT_EQ(rowOf(*w.spdCheckList, 1),
                  (std::vector<std::string>{Str(top.callNo), Str(top.propNo), "围城", "钱锺书", "人民文学出版社",
                                            c.location == 2 ? Str(GetLocationName(top.location)) : "",
                                            Str(top.marcNo)}));
        EXPECT_EQ(w.spdCheckList->ColHidden(6), c.location != 2);
    }
}

TEST_F(ReturnManage, the_return_list_lists_copies_returned_here_on_the_shelf_of_the_chosen_group)
{
    frmReturnManage& w = open("ReturnList");
    struct Case {
        const char* name;
        const char* begin;
        int team;      // 0 group 01, 1 group 05
        int location;  // 0 the group's first desk, last entry all
        std::vector<const CopyKeys*> listed;
    };
    // For group 05, index 0 is its desk B01 and 1 is all locations. For group 01, index 2 is all.
    // old's return date is before the range in the third case and inside it from that day in the
    // fourth.
    const Case cases[] = {
        // lentOn went out again; twice and home were returned at another group's desk.
        {"group 05, all its locations", "2026-11-20", 1, 1, {&visitor}},
        {"group 05, the desk B01", "2026-11-20", 1, 0, {&visitor}},
        {"group 01 in the range", "2026-11-20", 0, 2, {}},
        {"group 01 from 11-10", "2026-11-10", 0, 2, {&old}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRange(*w.dtpReturnBegin, *w.dtpReturnEnd, c.begin, "2026-12-01");
        w.cmbReturnTeam->setCurrentIndex(c.team);
        w.cmbReturnLocation->setCurrentIndex(c.location);
        if (c.listed.empty())
            messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托回库数据。"});
        w.cmdReturnSearch->click();
        ASSERT_EQ(messages.stepsLeft(), 0u);
        std::string expected;
        for (const CopyKeys* copy : c.listed)
            expected += Str(copy->propNo) + "\n";
        EXPECT_EQ(listed(*w.spdReturnList), expected);
    }
}

TEST_F(ReturnManage, a_failed_list_query_is_reported_and_leaves_the_grid_as_it_was)
{
    frmReturnManage& w = open("CheckList");
    setRange(*w.dtpCheckBegin, *w.dtpCheckEnd, "2026-11-20", "2026-12-01");
    w.cmbCheckTeam->setCurrentIndex(3);
    w.cmbCheckLocation->setCurrentIndex(2);
    w.cmdCheckSearch->click();
    ASSERT_EQ(listed(*w.spdCheckList), Str(twice.propNo + "\n" + home.propNo + "\n"));
    // Renaming the table makes the list query fail; it is renamed back at the end for the
    // fixture's own teardown.
    database.run({"ALTER TABLE relegate_arri_lst RENAME TO relegate_arri_lst_gone"});
    messages.queueAnswer(MessageAnswer::Ok);
    w.cmdCheckSearch->click();
    EXPECT_EQ(messages.stepsLeft(), 0u) << "the failure is reported";
    // The grid still shows the two rows from before the failure, the mouse pointer is back to
    // default and the window stays open.
    EXPECT_EQ(listed(*w.spdCheckList), Str(twice.propNo + "\n" + home.propNo + "\n"));
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_TRUE(ui::IsFormLoaded(&w));
    database.run({"ALTER TABLE relegate_arri_lst_gone RENAME TO relegate_arri_lst"});
}

TEST_F(ReturnManage, the_list_prints_hand_over_the_grid_as_shown_with_the_dates_of_its_query)
{
    frmReturnManage& w = open("CheckList");
    // Nothing listed yet: a box and no preview.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托验收数据。"});
    w.cmdCheckPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);

    setRange(*w.dtpCheckBegin, *w.dtpCheckEnd, "2026-11-20", "2026-12-01");
    w.cmbCheckTeam->setCurrentIndex(3);
    w.cmbCheckLocation->setCurrentIndex(2);
    w.cmdCheckSearch->click();
    // The pickers moved after the query: the print names the query's range.
    setRange(*w.dtpCheckBegin, *w.dtpCheckEnd, "2026-01-01", "2026-01-02");
    // After the query, the state option is changed as well. The printed title follows this option,
    // while the dates and the two rows come from the query.
    w.optType[1]->setChecked(true);
    Shown shown;
    expectPreview(shown);
    w.cmdCheckPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(shown.app, QStringLiteral("委托验收清单(已验收)"));
    EXPECT_EQ(shown.lines, (QStringList{"委托验收清单(已验收)", "还书起始日期：2026-11-20", "还书截止日期：2026-12-01",
                                        "委托馆藏组：所有馆藏组", "馆藏地：所有馆藏地", "总计：2册",
                                        "制表日期：2026-12-01  经手人：0001"}));
    EXPECT_EQ(printed(), (std::vector<std::vector<std::string>>{kTitles6, printRow(twice, "总馆借书处"),
                                                                printRow(home, "总馆书库")}));

    // One desk: five columns, the desk named in line 4.
    setRange(*w.dtpReturnBegin, *w.dtpReturnEnd, "2026-11-20", "2026-12-01");
    w.ShowPage(QStringLiteral("ReturnList"));
    w.cmbReturnTeam->setCurrentIndex(1);
    w.cmbReturnLocation->setCurrentIndex(0);
    w.cmdReturnSearch->click();
    Shown returnShown;
    expectPreview(returnShown);
    w.cmdReturnPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(returnShown.app, QStringLiteral("委托回库清单"));
    EXPECT_EQ(returnShown.lines,
              (QStringList{"委托回库清单", "还书起始日期：2026-11-20", "还书截止日期：2026-12-01", "馆藏组：远程分馆",
                           "馆藏地：东校区书库", "总计：1册", "制表日期：2026-12-01  经手人：0001"}));
    EXPECT_EQ(printed(), (std::vector<std::vector<std::string>>{kTitles5, printRow(visitor, nullptr)}));
}

TEST_F(ReturnManage, the_direct_prints_hand_over_this_groups_copies_checked_in_or_still_to_check)
{
    frmReturnManage& w = open();
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-11-20", "2026-12-01");
    struct Case {
        QPushButton* button;
        const char* title;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {w.cmdCheck, "书刊验收清单(已验收)", {kTitles6, printRow(home, "总馆书库")}},
        // twice has two returns in the range and is printed once.
        {w.cmdUnCheck, "书刊验收清单(未验收)", {kTitles6, printRow(twice, "总馆借书处")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Shown shown;
        expectPreview(shown);
        c.button->click();
        ASSERT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(shown.app, QString::fromUtf8(c.title));
        EXPECT_EQ(shown.lines, (QStringList{QString::fromUtf8(c.title), "还书起始日期：2026-11-20",
                                            "还书截止日期：2026-12-01", "", "", "总计：1册",
                                            "制表日期：2026-12-01  经手人：0001"}));
        EXPECT_EQ(printed(), c.rows);
    }
    // A range with no returns brings the empty-list box instead of a preview.
    setRange(*w.dtpBegin, *w.dtpEnd, "2026-12-02", "2026-12-03");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何书刊验收数据。"});
    w.cmdCheck->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
}

// ---------------------------------------------------------------------------
// Opening from the main window

class ReturnManageFromMain : public shelltest::MainWindowFixture {
protected:
    // Registers the shell dialogs and this window once for the whole suite, before any main window
    // is loaded.
    static void SetUpTestSuite()
    {
        RegisterShellDialogs();
        RegisterReturnManageWindows();
    }

    // Replaces worker 0002's rights, then reloads gvarRights from the table, so the main window
    // sees the new set.
    void grantRights(const QStringList& rights)
    {
        database.run({"DELETE FROM user_auth_lst"});
        library().GrantRights(QStringLiteral("0002"), rights);
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
    }
};

TEST_F(ReturnManageFromMain, each_menu_command_opens_the_one_window_on_its_page_only_with_right_4030)
{
    struct Command {
        const char* how;
        const char* item;
        int page;
    };
    const Command commands[] = {
        {"menu", "mnuConsignReturnList", 1}, {"menu", "mnuConsignCheck", 0}, {"menu", "mnuConsignCheckList", 2},
        {"toolbar", "ReturnList", 1},        {"toolbar", "Check", 0},
    };
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "with the right" : "without the right");
        // Without 4030, two neighbouring rights are granted, so only that code is missing.
        grantRights(granted ? QStringList{"4030"} : QStringList{"4029", "4031"});
        auto* main = loadMain();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        frmReturnManage* opened = nullptr;
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.how) + " " + c.item);
            // Each command without the right is answered by ECM504 and leaves no window loaded.
            if (!granted)
                messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
            if (QLatin1String(c.how) == QLatin1String("toolbar"))
                main->tbToolBar->Item(QString::fromLatin1(c.item)).Click();
            else
                main->cmdBar->Item(QString::fromLatin1(c.item)).Click();
            EXPECT_EQ(messages.stepsLeft(), 0u);
            auto* w = qobject_cast<frmReturnManage*>(ui::FindLoadedForm(QStringLiteral("frmReturnManage")));
            if (!granted) {
                EXPECT_EQ(w, nullptr);
                continue;
            }
            ASSERT_NE(w, nullptr);
            // Every later command reuses the window the first one opened.
            if (opened) {
                EXPECT_EQ(w, opened) << "one instance";
            }
            opened = w;
            EXPECT_EQ(w->FrontPage(), c.page);
            // The toolbar key is the item name without its mnuConsign prefix, so menu and toolbar
            // commands check the same toolbar item.
            EXPECT_TRUE(w->tbReturnManage->Item(QString::fromLatin1(c.item).remove(QStringLiteral("mnuConsign")))
                            .Checked());
            ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
            EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), w);
            if (c.page == 0) {
                EXPECT_EQ(w->focusWidget(), w->txtCheckBook);
            }
        }
        // Destroys every loaded form, so the next pass starts without the main window or this one.
        testsupport::DestroyLoadedForms();
    }
}

}  // namespace
