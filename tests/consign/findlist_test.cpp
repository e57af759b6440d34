// The allocation desk's page 划到清单: the allocation list with its options,
// filters and red rows, its print, and the print of page 书刊划到's grid.
#include "consign/allocation/frmFind.h"

#include "consign/allocation/locationgroups.h"
#include "core/codetables.h"
#include "core/libdb.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/printhandover.h"
#include "tests/support/fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktest::Str;
using ui::MessageAnswer;
using CopyKeys = demo::FixtureBuilder::CopyKeys;
using Stage = demo::FixtureBuilder::ArrivalStage;

// The workstation sits at A01 (group 01); A02 is a second desk of group 01,
// B01 lies in group 05 and C01 in group 07. On 2026-12-01 the arrivals of one
// title stand so, each allocated on 11-30 unless said otherwise:
//   late     held at A01 for 李四, from B01, keep period ended 11-30, to be
//            delivered to an address;
//   waiting  received at A01 for 王五 (two valid cards), from C01, kept to
//            12-01 (today), an empty delivery address;
//   away     held at B01 for 李四, from C01, kept to 12-05, no address;
//   noCard   held at A01 for 赵六, whose only card is cancelled;
//   lent     collected by 李四 at A01;
//   early    held at A02 for 李四, from B01, allocated on 11-26.
class AllocationList : public desktest::DeskReaderFixture {
public:
    // The order here matters: the extra desk, the code tables and the workstation group come
    // first, then the readers and the title, and only then the six arrivals that use them.
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        library.AddLocation({.code = "A02", .name = "总馆阅览室", .campus = "01"});
        // ASSERT_EQ ends SetUp at once if the tables fail to load, so no test runs against
        // half-built data.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        // Sets the workstation's own group to 01. This is the group that pick-up index 0 names and
        // that parameter 40 is checked against. TearDown resets this global, and one test clears
        // it to stand for a location without a group.
        gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{"01"}});

        // 李四 holds four of the arrivals, so his rows show which filters and dates tell them apart.
        li = library.AddReader({.name = "李四", .cards = {{.barcode = "D100"}}}).certId;
        // Two valid cards, D209 and D201: the row must show D201, the lesser, and list the reader
        // only once.
        wang = library.AddReader({.name = "王五", .cards = {{.barcode = "D209"}, {.barcode = "D201"}}}).certId;
        // Card flag "0" cancels 赵六's only card, so noCard appears in no search result.
        zhao = library.AddReader({.name = "赵六", .cards = {{.barcode = "D300", .flag = "0"}}}).certId;
        // Only 王五 gets phone numbers, so 李四's row carries empty phone and mobile cells.
        database.run({"UPDATE reader SET tele = '0571-1234', mobile = '13900000001' WHERE cert_id = '" + wang + "'"});
        title = library.AddTitle({.title = "围城", .author = "钱锺书"});

        // Keep end is the allocation day plus keepDays, so late ends 11-30 + 0 = 11-30 (past),
        // waiting ends 11-30 + 1 = 12-01 (today), and away ends 12-05. early is allocated on 12-01
        // − 5 = 11-26.
        late = arrival(li, "B01", "A01", Stage::Allocated, 1, 0);
        waiting = arrival(wang, "C01", "A01", Stage::Received, 1, 1);
        away = arrival(li, "C01", "B01", Stage::Allocated, 1, 5);
        noCard = arrival(zhao, "B01", "A01", Stage::Allocated, 1, 5);
        lent = arrival(li, "B01", "A01", Stage::Collected, 1, 5);
        early = arrival(li, "B01", "A02", Stage::Allocated, 5, 10);
        // waiting's address is set to an empty string, not NULL, so the delivery-only case proves
        // an empty address counts as none.
        database.run({"UPDATE relegate_arri_lst SET rele_send_addr = '北区3栋201' WHERE prop_no = '" + late.propNo + "'",
                      "UPDATE relegate_arri_lst SET rele_send_addr = '' WHERE prop_no = '" + waiting.propNo + "'"});
    }

    void TearDown() override
    {
        // gvarLocationProperty is a global, so it is cleared before the base TearDown, or the next
        // test would inherit group 01.
        gvarLocationProperty = SelectResult();
        DeskReaderFixture::TearDown();
    }

    // Each call adds a fresh copy at the holding location, so every arrival has its own prop_no.
    // The request is always 10 days old; only daysAgo, the allocation date, decides the date-range
    // filter.
    CopyKeys arrival(const QString& reader, const QString& holding, const QString& pickup, Stage stage,
                     int daysAgo, int keepDays)
    {
        const CopyKeys copy = library.AddCopy({.title = title, .location = holding});
        const qint64 request =
            library.AddRequest({.reader = reader, .title = title, .holding = holding, .pickup = pickup, .daysAgo = 10});
        library.AddArrival(
            {.request = request, .copy = copy, .stage = stage, .allocatedDaysAgo = daysAgo, .keepDays = keepDays});
        return copy;
    }

    frmFind& open()
    {
        // The QPointer becomes null if the window is destroyed, so the fixture never keeps a
        // dangling reference.
        window = new frmFind;
        window->show();
        window->ShowPage(QStringLiteral("FindList"));
        // The default range 11-30 to 12-01 leaves early (11-26) out until a test narrows the range
        // to that day.
        window->dtpFindBegin->setDate(QDate(2026, 11, 30));
        window->dtpFindEnd->setDate(QDate(2026, 12, 1));
        return *window;
    }

    // The options of the page: the type, delivery only, and the entries of
    // the two group lists (3 is "所有馆藏组").
    static void choose(frmFind& w, int type, bool send, int team, int teamII)
    {
        // The cases and print titles use type 0 as all, 1 as received and 2 as not yet received.
        w.optType[static_cast<std::size_t>(type)]->setChecked(true);
        w.chkSend->setChecked(send);
        w.cmbFindTeam->setCurrentIndex(team);
        w.cmbFindTeamII->setCurrentIndex(teamII);
    }

    static void search(frmFind& w) { QTest::mouseClick(w.cmdFindSearch, Qt::LeftButton); }

    // The prop_no column of the list, one per line.
    static std::string listed(const ui::Grid& grid)
    {
        // Grid rows start at 1 and column 3 is prop_no. Every entry ends in a newline, so an empty
        // grid gives "".
        std::string text;
        for (int row = 1; row <= grid.MaxRows(); ++row)
            text += Str(grid.TextMatrix(row, 3)) + "\n";
        return text;
    }

    static std::string props(std::initializer_list<const CopyKeys*> copies)
    {
        // Builds the same text as listed, so the expected order is simply the order of the list
        // given.
        std::string text;
        for (const CopyKeys* copy : copies)
            text += Str(copy->propNo) + "\n";
        return text;
    }

    static std::vector<std::string> rowOf(const ui::Grid& grid, int row)
    {
        // Takes columns 1 to MaxCols, so an extra or missing column fails the comparison.
        std::vector<std::string> cells;
        for (int col = 1; col <= grid.MaxCols(); ++col)
            cells.push_back(Str(grid.TextMatrix(row, col)));
        return cells;
    }

    std::string arrivalDate(const CopyKeys& copy)
    {
        SelectResult r;
        // The arrival date is read back from the table because the fixture stores it.
        // relegate_end_flag < '3' keeps to the arrival that is not yet collected.
        EXPECT_EQ(LIB_DB_Select("SELECT relegate_arri_date FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo +
                                    "' AND relegate_end_flag < '3'",
                                r, 0),
                  0);
        // Anything but one match gives "?", so a missing arrival shows up as a wrong cell, not a
        // crash.
        return r.RowCount() == 1 ? Str(r(2, 0).toText()) : std::string("?");
    }

    using Shown = desktest::ShownPreview;
    void expectPreview(Shown& shown) { desktest::ExpectPreview(messages, shown); }
    static std::vector<std::vector<std::string>> printed() { return desktest::PrintedTable(); }

    QString li, wang, zhao;
    demo::FixtureBuilder::TitleKeys title;
    CopyKeys late, waiting, away, noCard, lent, early;
    QPointer<frmFind> window;
};

// ---------------------------------------------------------------------------
// The search

TEST_F(AllocationList, options_and_groups_choose_the_arrivals_listed_in_call_number_and_copy_order)
{
    // noCard (cancelled card), lent (collected) and early (out of range) drop out of every case
    // here. The cases differ only in stage, address and the two group lists.
    frmFind& w = open();
    struct Case {
        const char* what;
        int type;
        bool send;
        int team;
        int teamII;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"every copy, every group", 0, false, 3, 3, props({&late, &waiting, &away})},
        {"received", 1, false, 3, 3, props({&waiting})},
        {"not yet received", 2, false, 3, 3, props({&late, &away})},
        {"delivery only: an empty address is none", 0, true, 3, 3, props({&late})},
        {"pick-up group 01", 0, false, 0, 3, props({&late, &waiting})},
        {"pick-up group 05", 0, false, 1, 3, props({&away})},
        {"allocated from group 07", 0, false, 3, 2, props({&waiting, &away})},
        {"pick-up 01, from group 07, received", 1, false, 0, 2, props({&waiting})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(w, c.type, c.send, c.team, c.teamII);
        search(w);
        EXPECT_EQ(listed(*w.spdFindList), c.expected);
        // The stored result must match the grid row for row, because the print reads both.
        EXPECT_EQ(w.m_varFindList.RowCount(), w.spdFindList->MaxRows());
    }
    // The dates of the last search are kept; the print headings take them from here.
    EXPECT_EQ(Str(w.m_strFindBegin), "2026-11-30");
    EXPECT_EQ(Str(w.m_strFindEnd), "2026-12-01");

    // The range takes the date part of the arrival, both ends included.
    w.dtpFindBegin->setDate(QDate(2026, 11, 26));
    w.dtpFindEnd->setDate(QDate(2026, 11, 26));
    choose(w, 0, false, 3, 3);
    search(w);
    EXPECT_EQ(listed(*w.spdFindList), props({&early}));
}

TEST_F(AllocationList, a_row_carries_every_column_and_an_ended_keep_period_is_red)
{
    // Pick-up index 0 is group 01, so only late and waiting, both picked up at A01, come back, in
    // that order.
    frmFind& w = open();
    choose(w, 0, false, 0, 3);
    search(w);
    ASSERT_EQ(w.spdFindList->MaxRows(), 2);
    EXPECT_EQ(rowOf(*w.spdFindList, 1),
              (std::vector<std::string>{Str(late.callNo), "东校区书库", Str(late.propNo), "围城", "总馆借书处",
                                        Str(li), "李四", arrivalDate(late), "2026-11-30", "D100", "", "",
                                        Str(late.marcNo), "0", "北区3栋201"}));
    // A reader with two valid cards is listed once, by the least barcode.
    EXPECT_EQ(rowOf(*w.spdFindList, 2),
              (std::vector<std::string>{Str(waiting.callNo), "西校区书库", Str(waiting.propNo), "围城", "总馆借书处",
                                        Str(wang), "王五", arrivalDate(waiting), "2026-12-01", "D201", "0571-1234",
                                        "13900000001", Str(waiting.marcNo), "1", ""}));
    // Yesterday's end is past; today's is not.
    EXPECT_EQ(w.spdFindList->RowForeColor(1), 0xFF);
    EXPECT_EQ(w.spdFindList->RowForeColor(2), 0);

    // A second search over the same rows repaints them as they now are.
    database.run({"UPDATE relegate_arri_lst SET relegate_keep_end_date = '2026-12-09' WHERE prop_no = '" +
                  late.propNo + "'"});
    search(w);
    EXPECT_EQ(w.spdFindList->RowForeColor(1), 0);
    EXPECT_EQ(Str(w.spdFindList->TextMatrix(1, 9)), "2026-12-09");
}

TEST_F(AllocationList, an_empty_result_empties_the_grid_and_says_so)
{
    frmFind& w = open();
    choose(w, 0, false, 3, 3);
    search(w);
    // A full grid comes first, so the empty search below must actively clear it.
    ASSERT_EQ(w.spdFindList->MaxRows(), 3);
    w.dtpFindBegin->setDate(QDate(2026, 10, 1));
    w.dtpFindEnd->setDate(QDate(2026, 10, 2));
    // The message is queued before the search, so the box it raises gets its answer.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托到书数据。"});
    search(w);
    EXPECT_EQ(w.spdFindList->MaxRows(), 0);
    EXPECT_EQ(w.m_varFindList.RowCount(), 0);
    // The begin date is stored even when nothing is found; the dates are kept before the result is
    // checked.
    EXPECT_EQ(Str(w.m_strFindBegin), "2026-10-01");
}

TEST_F(AllocationList, with_parameter_40_on_only_the_workstations_own_group_is_listed)
{
    setSystemParameters({{40, "1"}});
    frmFind& w = open();
    choose(w, 0, false, 0, 3);
    search(w);
    // With the parameter on, the workstation's own group 01 still searches as usual.
    EXPECT_EQ(listed(*w.spdFindList), props({&late, &waiting}));

    // Another group, or every group: refused, the grid and the dates as
    // they were.
    w.dtpFindBegin->setDate(QDate(2026, 11, 1));
    for (const int team : {1, 3}) {
        SCOPED_TRACE(team);
        choose(w, 0, false, team, 3);
        messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "本地不是该书的接收地。"});
        search(w);
        EXPECT_EQ(listed(*w.spdFindList), props({&late, &waiting}));
        EXPECT_EQ(Str(w.m_strFindBegin), "2026-11-30");
    }

    // A workstation whose location has no group receives nothing.
    gvarLocationProperty = SelectResult();
    choose(w, 0, false, 0, 3);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "本地不是该书的接收地。"});
    search(w);
    EXPECT_EQ(listed(*w.spdFindList), props({&late, &waiting}));

    // Off: any group searches.
    setSystemParameters({{40, "0"}});
    // Index 1 is group 05, and away at B01 is its only arrival.
    choose(w, 0, false, 1, 3);
    search(w);
    EXPECT_EQ(listed(*w.spdFindList), props({&away}));
}

// ---------------------------------------------------------------------------
// The prints

const std::vector<std::string> kListTitles = {"",         "索书号",   "馆藏地",   "财产号", "题名",
                                              "委托馆藏地", "证件号",   "姓名",     "到书日期", "到书保留截至日期",
                                              "读者条码号", "电话",     "移动电话", "送书地"};

TEST_F(AllocationList, the_print_hands_the_rows_and_headings_to_the_preview_titled_by_the_option_at_print_time)
{
    frmFind& w = open();
    choose(w, 0, false, 0, 3);
    search(w);
    ASSERT_EQ(w.spdFindList->MaxRows(), 2);

    struct Case {
        int type;
        const char* title;
    };
    const Case cases[] = {{0, "委托到书清单(全部)"}, {1, "委托到书清单(已接收)"}, {2, "委托到书清单(未接收)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The option changes without a new search: the rows stay.
        w.optType[static_cast<std::size_t>(c.type)]->setChecked(true);
        Shown shown;
        expectPreview(shown);
        QTest::mouseClick(w.cmdFindPrint, Qt::LeftButton);
        EXPECT_EQ(Str(shown.app), c.title);
        EXPECT_EQ(shown.simple, 0);
        EXPECT_EQ(shown.lines,
                  (QStringList{QString::fromUtf8(c.title), "到书起始日期：2026-11-30", "到书截止日期：2026-12-01",
                               "委托馆藏组：" + w.cmbFindTeam->itemText(0), "", "总计：2册",
                               "制表日期：2026-12-01  经手人：0001"}));
        const auto table = printed();
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(table[0], kListTitles);
        // The grid's column 14 (0 or 1 by stage) is left out of the print, and the address follows
        // the mobile number.
        EXPECT_EQ(table[1], (std::vector<std::string>{Str(late.marcNo), Str(late.callNo), "东校区书库",
                                                      Str(late.propNo), "围城", "总馆借书处", Str(li), "李四",
                                                      arrivalDate(late), "2026-11-30", "D100", "", "", "北区3栋201"}));
        EXPECT_EQ(table[2][3], Str(waiting.propNo));
        EXPECT_EQ(table[2][13], "");
        EXPECT_EQ(glngPrintRows, 2);
        // 13 columns: the record-number column and the dropped stage column are not counted.
        EXPECT_EQ(glngPrintCols, 13);
    }
}

TEST_F(AllocationList, the_print_keeps_each_rows_record_number_after_the_grid_is_re_sorted)
{
    frmFind& w = open();
    // Two titles, so that the record numbers differ between rows.
    const auto other = library.AddTitle({.title = "边城", .author = "沈从文"});
    const CopyKeys copy = library.AddCopy({.title = other, .location = "B01"});
    const qint64 request = library.AddRequest({.reader = li, .title = other, .holding = "B01", .pickup = "A01"});
    library.AddArrival({.request = request, .copy = copy, .allocatedDaysAgo = 1, .keepDays = 5});

    choose(w, 0, false, 0, 3);
    search(w);
    ASSERT_EQ(w.spdFindList->MaxRows(), 3);
    // The worker sorts the grid by title, descending.
    w.spdFindList->SortRows(4, ui::flexSortStringDescending);
    // The sort moved the other title's row away from its place in the result.
    int moved = 0;
    for (int row = 1; row <= 3; ++row)
        moved += w.m_varFindList(row + 1, 3).toText() != w.spdFindList->TextMatrix(row, 13);
    // Without a mismatch the check below would pass even if the print used result positions, so
    // the test stops.
    ASSERT_GT(moved, 0);
    Shown shown;
    expectPreview(shown);
    QTest::mouseClick(w.cmdFindPrint, Qt::LeftButton);
    const auto table = printed();
    ASSERT_EQ(table.size(), 4u);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const std::string prop = table[static_cast<std::size_t>(row)][3];
        EXPECT_EQ(prop, Str(w.spdFindList->TextMatrix(row, 3)));
        // Each printed row's record number must match its own prop_no. The print therefore takes
        // it from the grid row as it now stands.
        EXPECT_EQ(table[static_cast<std::size_t>(row)][0], prop == Str(copy.propNo) ? Str(copy.marcNo)
                                                                                     : Str(title.marcNo));
    }
}

TEST_F(AllocationList, printing_an_empty_list_says_so_and_hands_nothing_over)
{
    frmFind& w = open();
    // gvarPrintData is sized 1 by 1 first, so a bound still at 1 afterwards shows nothing was
    // written into it.
    gvarPrintData.ReDim(1, 1);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托到书数据。"});
    QTest::mouseClick(w.cmdFindPrint, Qt::LeftButton);
    EXPECT_EQ(gvarPrintData.UBoundRows(), 1);

    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何书刊划到数据。"});
    // PrintAllocatedList returns 0 here as on success, so only the message and the untouched data
    // tell the two apart.
    EXPECT_EQ(w.PrintAllocatedList(), 0);
    EXPECT_EQ(gvarPrintData.UBoundRows(), 1);
}

TEST_F(AllocationList, the_print_of_page_find_takes_its_nine_columns_and_hidden_record_number)
{
    frmFind& w = open();
    // Thirteen cells: nine visible, three empty, and the record number last. The print keeps the
    // nine and moves the record number to the front.
    w.AddNewestRow(*w.spdFind, {"I247/F1", "东校区书库", "F000000001", "围城", "总馆借书处", "R1", "李四",
                                "2026-12-01", "2026-12-11", "", "", "", "F000000009"});
    w.AddNewestRow(*w.spdFind, {"I247/F2", "西校区书库", "F000000002", "边城", "总馆借书处", "R2", "王五",
                                "2026-12-01", "2026-12-06", "", "", "", "F000000008"});
    Shown shown;
    expectPreview(shown);
    EXPECT_EQ(w.PrintAllocatedList(), 0);
    EXPECT_EQ(Str(shown.app), "书刊划到清单");
    EXPECT_EQ(shown.simple, 0);
    // Seven heading lines; the last three are empty.
    EXPECT_EQ(shown.lines, (QStringList{"书刊划到清单", "总计：2册", "制表日期：2026-12-01", "经手人：0001", "", "", ""}));
    // The second row added comes out first in the printed table.
    EXPECT_EQ(printed(),
              (std::vector<std::vector<std::string>>{
                  {"", "索书号", "馆藏地", "财产号", "题名", "委托馆藏地", "证件号", "姓名", "到书日期",
                   "到书保留截至日期"},
                  {"F000000008", "I247/F2", "西校区书库", "F000000002", "边城", "总馆借书处", "R2", "王五",
                   "2026-12-01", "2026-12-06"},
                  {"F000000009", "I247/F1", "东校区书库", "F000000001", "围城", "总馆借书处", "R1", "李四",
                   "2026-12-01", "2026-12-11"}}));
}

}  // namespace
