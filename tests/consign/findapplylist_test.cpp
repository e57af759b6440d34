/*
 * Tests the request list page of frmFind against a seeded database. The fixture adds readers,
 * titles, copies, a loan and requests, then opens the form on that page with a fixed date window
 * and every group and location chosen. Each test clicks search or print and compares the grid, the
 * global print table and the preview labels with rows built by the helpers here. Any message box
 * or modal dialog must be queued before the click that raises it, and a stepsLeft of zero
 * afterwards shows that every queued step was used.
 */
#include "consign/allocation/frmFind.h"

#include "core/libdb.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "tests/consign/deskreaderfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;
using ui::MessageAnswer;
using CopyKeys = demo::FixtureBuilder::CopyKeys;
using Rows = std::vector<std::vector<std::string>>;

// On 2026-12-01 readers of the desk A01 (group 01) wait for two titles:
//   围城 at B01 (group 05): first 李四 (asked 11-29, one loan), then 王五
//        (asked 11-30, no loans). Of its four copies at B01 three are
//        lendable (state 41), two of those on the shelf (shelves S-2, S-1);
//        the fourth (state 42) counts nowhere.
//   边城 at C01 (group 07), no copy there: 王五, asked 11-21, kept to today.
// Not listed: 李四's request for 边城 that ended yesterday, and a cancelled
// one.
class RequestList : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        // The base SetUp runs first because it provides the database and library builders that
        // every later step uses.
        DeskReaderFixture::SetUp();
        database.run({"INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A01', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '3', 2)"});
        // The first reader's loan below shows in the row as "1/3", while the second reader, of
        // type 02 and with no loans, shows "0/10". This is why the two readers differ in type.
        first = library.AddReader({.name = "李四"}).certId;
        second = library.AddReader({.name = "王五", .type = "02"}).certId;
        database.run({"UPDATE reader SET tele = '0571-1', mobile = '139', email = 'ls@x.cn' WHERE cert_id = '" +
                      first + "'"});
        fortress = library.AddTitle({.title = "围城", .author = "钱锺书", .publisher = "人民文学出版社"});
        town = library.AddTitle({.title = "边城", .author = "沈从文", .publisher = "北岳文艺出版社"});
        // Copies are created in this order so the shelves can be set out of order: S-2 comes
        // before S-1 here, yet the grid lists "S-1,S-2", which shows the shelves come back sorted.
        const CopyKeys shelfTwo = library.AddCopy({.title = fortress, .location = "B01"});
        const CopyKeys lent = library.AddCopy({.title = fortress, .location = "B01"});
        const CopyKeys shelfOne = library.AddCopy({.title = fortress, .location = "B01"});
        const CopyKeys other = library.AddCopy({.title = fortress, .location = "B01", .state = "42"});
        // The only copy of the second title is at A01, not at its holding location C01, so its row
        // counts 0 lendable and 0 on the shelf and names no shelf.
        library.AddCopy({.title = town, .location = "A01"});
        library.AddLoan({.reader = first, .copy = lent});
        // The lent copy and the one of another state stand on shelves of
        // their own, which the list never names.
        database.run({"UPDATE indi_acct SET shelf_no = 'S-2' WHERE prop_no = '" + shelfTwo.propNo + "'",
                      "UPDATE indi_acct SET shelf_no = 'S-1' WHERE prop_no = '" + shelfOne.propNo + "'",
                      "UPDATE indi_acct SET shelf_no = 'S-8' WHERE prop_no = '" + lent.propNo + "'",
                      "UPDATE indi_acct SET shelf_no = 'S-9' WHERE prop_no = '" + other.propNo + "'"});
        // The daysAgo values give the first request the earlier date, so by default it takes the
        // first queue place and its row comes first.
        library.AddRequest({.reader = first, .title = fortress, .holding = "B01", .pickup = "A01", .daysAgo = 2});
        const qint64 secondAsk =
            library.AddRequest({.reader = second, .title = fortress, .holding = "B01", .pickup = "A01", .daysAgo = 1});
        // Only the second request gets a send address, so it alone fills the last grid column.
        database.run({QStringLiteral("UPDATE relegate_lst SET rele_send_addr = '3号楼' WHERE rele_key_no = %1")
                          .arg(secondAsk)});
        // With daysAgo 10 and keepDays 10 this request is still kept today and is listed. The next
        // one, kept only 9 days, has already ended, and the one with flag 2 is left out.
        library.AddRequest(
            {.reader = second, .title = town, .holding = "C01", .pickup = "A01", .daysAgo = 10, .keepDays = 10});
        library.AddRequest(
            {.reader = first, .title = town, .holding = "C01", .pickup = "A01", .daysAgo = 10, .keepDays = 9});
        library.AddRequest(
            {.reader = first, .title = town, .holding = "C01", .pickup = "A01", .daysAgo = 1, .flag = "2"});
    }

    frmFind& open()
    {
        // The form is shown before ShowPage switches it to the request list. The date pickers and
        // combos are then set, so every test starts from the same criteria.
        window = new frmFind;
        window->show();
        window->ShowPage(QStringLiteral("ApplyList"));
        window->dtpApplyBegin->setDate(QDate(2026, 11, 20));
        window->dtpApplyEnd->setDate(QDate(2026, 12, 1));
        // Every requesting group, every holding group and location.
        lastEntry(*window->cmbApplyTeam);
        lastEntry(*window->cmbApplyTeamII);
        lastEntry(*window->cmbApplyLocation);
        return *window;
    }

    // The last entry stands for "all" in these combos. An empty combo would get index -1.
    static void lastEntry(QComboBox& combo) { combo.setCurrentIndex(combo.count() - 1); }

    static Rows shown(const ui::Grid& grid)
    {
        Rows rows;
        // Rows and columns start at 1, so the grid's row 0 and column 0 are never compared.
        // Sixteen columns are read whether or not any is hidden.
        for (int row = 1; row <= grid.MaxRows(); ++row) {
            std::vector<std::string> cells;
            for (int col = 1; col <= 16; ++col)
                cells.push_back(Str(grid.TextMatrix(row, col)));
            rows.push_back(cells);
        }
        return rows;
    }

    // The three requests as the grid lists them.
    std::vector<std::string> firstRow() const
    {
        // The cells follow kTitles15 after its leading blank. Cell 9 is lendable copies (3: state
        // 42 excluded), cell 10 is copies on the shelf (2: the lent one excluded), and cell 14 is
        // loans out of the maximum.
        return {Str(fortress.callNo), "围城", "钱锺书", "人民文学出版社", "总馆借书处", Str(first), "李四",
                "东校区书库", "3", "2", "0571-1", "139", "ls@x.cn", "1/3", "S-1,S-2", ""};
    }
    std::vector<std::string> secondRow() const
    {
        return {Str(fortress.callNo), "围城", "钱锺书", "人民文学出版社", "总馆借书处", Str(second), "王五",
                "东校区书库", "3", "2", "", "", "", "0/10", "S-1,S-2", "3号楼"};
    }
    std::vector<std::string> townRow() const
    {
        return {Str(town.callNo), "边城", "沈从文", "北岳文艺出版社", "总馆借书处", Str(second), "王五",
                "西校区书库", "0", "0", "", "", "", "0/10", "", ""};
    }

    struct Shown {
        QString app;
        QStringList lines;
    };
    void expectPreview(Shown& seen)
    {
        // The handler runs when a modal frmFlexPrint opens. It copies the app name and seven info
        // labels and then closes the dialog, so the print click can return. The caller's Shown
        // must outlive the click because it is captured by reference.
        messages.queueModal(
            [&seen](QDialog& dialog) {
                auto& preview = static_cast<frmFlexPrint&>(dialog);
                seen.app = preview.m_strApp;
                for (int i = 0; i <= 6; ++i)
                    seen.lines << preview.lblInfo(i)->text();
                dialog.close();
            },
            QStringLiteral("frmFlexPrint"));
    }

    static Rows printed()
    {
        Rows table;
        // gvarPrintData is global and its upper bounds are inclusive, so row 0 (the titles) and
        // column 0 (the key) are both read.
        for (qint32 row = 0; row <= gvarPrintData.UBoundRows(); ++row) {
            std::vector<std::string> cells;
            for (qint32 col = 0; col <= gvarPrintData.UBoundCols(); ++col)
                cells.push_back(Str(gvarPrintData(row, col).toText()));
            table.push_back(cells);
        }
        return table;
    }

    // A grid row as printed: its key, then its columns less 16 (and less 8
    // for a single holding location).
    static std::vector<std::string> printRow(const QString& marcNo, std::vector<std::string> row, bool allHoldings)
    {
        // Worked: 16 grid cells lose the send address, leaving 15. For a single holding location,
        // index 7 (grid column 8, the location) also goes, leaving 14. The prepended key then
        // makes 16 or 15 cells, matching kTitles15 or titles14.
        row.pop_back();
        if (!allHoldings)
            row.erase(row.begin() + 7);
        row.insert(row.begin(), Str(marcNo));
        return row;
    }

    QString first, second;
    demo::FixtureBuilder::TitleKeys fortress, town;
    QPointer<frmFind> window;
};

// The blank first title heads the key column that printRow prepends. The other 15 titles name the
// grid columns without the send address.
const std::vector<std::string> kTitles15 = {"",     "索书号", "题名",     "责任者", "出版社",   "委托馆藏地",
                                            "证件号", "姓名",   "馆藏地",   "可借数量", "在馆数量", "电话",
                                            "移动电话", "邮箱", "已借/最大", "密集库排架号"};

TEST_F(RequestList, lists_the_open_unexpired_requests_by_title_and_queue_with_their_counts)
{
    frmFind& w = open();
    w.cmdApplySearch->click();
    // The search is expected to raise no message box at all.
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(shown(*w.spdApplyList), (Rows{firstRow(), secondRow(), townRow()}));
    EXPECT_EQ(w.m_varApplyList.RowCount(), 3);
    EXPECT_EQ(Str(w.m_strApplyBegin), "2026-11-20");
    EXPECT_EQ(Str(w.m_strApplyEnd), "2026-12-01");
    // Column 8 of the grid is the holding location. It stays visible because the location combo is
    // on its "all" entry.
    EXPECT_FALSE(w.spdApplyList->ColHidden(8)) << "every holding location: its column is shown";
    EXPECT_EQ(w.spdApplyList->MaxCols(), 16);
    // The mouse pointer must be back to default once the search ends.
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

TEST_F(RequestList, each_criterion_narrows_the_list_and_an_empty_one_says_so)
{
    struct Case {
        const char* name;
        QDate begin;
        // The combo indices map to groups as described here. -1 leaves the combo on its "all"
        // entry, as set before each case.
        int team;      // requesting group: -1 the last entry, else 0 01, 1 05, 2 07
        int teamII;    // holding group
        int location;  // holding location after the group: -1 the last entry
        std::function<Rows(const RequestList&)> rows;
    };
    // The second case picks holding group 05 (index 1) and then its first location, B01, which
    // leaves only the two requests of the first title. A begin date after the end date gives an
    // empty list, as does requesting group 05.
    const Case cases[] = {
        {"holding group 07", QDate(2026, 11, 20), -1, 2, -1, [](const RequestList& t) { return Rows{t.townRow()}; }},
        {"holding location B01", QDate(2026, 11, 20), -1, 1, 0,
         [](const RequestList& t) { return Rows{t.firstRow(), t.secondRow()}; }},
        {"requesting group 01", QDate(2026, 11, 20), 0, -1, -1,
         [](const RequestList& t) { return Rows{t.firstRow(), t.secondRow(), t.townRow()}; }},
        {"requesting group 05", QDate(2026, 11, 20), 1, -1, -1, [](const RequestList&) { return Rows{}; }},
        {"from 11-30", QDate(2026, 11, 30), -1, -1, -1, [](const RequestList& t) { return Rows{t.secondRow()}; }},
        {"begin after end", QDate(2026, 12, 2), -1, -1, -1, [](const RequestList&) { return Rows{}; }},
    };
    frmFind& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full list first, so that an empty search visibly empties it.
        lastEntry(*w.cmbApplyTeam);
        lastEntry(*w.cmbApplyTeamII);
        lastEntry(*w.cmbApplyLocation);
        w.dtpApplyBegin->setDate(QDate(2026, 11, 20));
        w.cmdApplySearch->click();
        ASSERT_EQ(w.spdApplyList->MaxRows(), 3);

        w.dtpApplyBegin->setDate(c.begin);
        if (c.team >= 0)
            w.cmbApplyTeam->setCurrentIndex(c.team);
        if (c.teamII >= 0)
            w.cmbApplyTeamII->setCurrentIndex(c.teamII);
        if (c.location >= 0)
            w.cmbApplyLocation->setCurrentIndex(c.location);
        const Rows expected = c.rows(*this);
        if (expected.empty())
            messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托申请数据。"});
        w.cmdApplySearch->click();
        ASSERT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(shown(*w.spdApplyList), expected);
        // The location column is hidden exactly when a single location is chosen.
        EXPECT_EQ(w.spdApplyList->ColHidden(8), c.location >= 0);
    }
}

TEST_F(RequestList, requests_of_one_title_and_holding_location_list_by_their_queue_place)
{
    // 王五 moved ahead of 李四 in the queue: the list follows the queue, not
    // the request dates.
    database.run({QStringLiteral("UPDATE relegate_lst SET relegate_no = 3 - relegate_no WHERE call_no = '%1' "
                                 "AND relegate_flag = '0'")
                      .arg(fortress.callNo)});
    frmFind& w = open();
    w.cmdApplySearch->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(shown(*w.spdApplyList), (Rows{secondRow(), firstRow(), townRow()}));
}

TEST_F(RequestList, shelves_come_from_the_register_title_once_each_and_only_for_copies_on_the_shelf)
{
    // Filed under 围城 in the register but under 边城 in circulation: its
    // shelf counts for 围城 and its circulation copy is read by its number.
    const CopyKeys filedElsewhere = library.AddCopy({.title = town, .location = "B01"});
    const CopyKeys sameShelf = library.AddCopy({.title = fortress, .location = "B01"});
    const CopyKeys lentElsewhere = library.AddCopy({.title = town, .location = "B01"});
    library.AddLoan({.reader = second, .copy = lentElsewhere});
    database.run({"UPDATE indi_acct SET call_no = '" + fortress.callNo + "', shelf_no = 'S-0' WHERE prop_no = '" +
                      filedElsewhere.propNo + "'",
                  "UPDATE indi_acct SET shelf_no = 'S-1' WHERE prop_no = '" + sameShelf.propNo + "'",
                  "UPDATE indi_acct SET call_no = '" + fortress.callNo + "', shelf_no = 'S-7' WHERE prop_no = '" +
                      lentElsewhere.propNo + "'"});
    frmFind& w = open();
    w.cmdApplySearch->click();
    ASSERT_EQ(w.spdApplyList->MaxRows(), 3);
    EXPECT_EQ(Str(w.spdApplyList->TextMatrix(1, 15)), "S-0,S-1,S-2");
    EXPECT_EQ(Str(w.spdApplyList->TextMatrix(2, 15)), "S-0,S-1,S-2");
    // The count rises from 3 to 4 only through sameShelf. filedElsewhere circulates under the
    // other title, so it is not counted here.
    EXPECT_EQ(Str(w.spdApplyList->TextMatrix(1, 9)), "4") << "circulation's own title counts the lendable copies";
    EXPECT_EQ(Str(w.spdApplyList->TextMatrix(3, 15)), "");
}

TEST_F(RequestList, a_failed_read_is_reported_and_the_list_stays_as_it_was)
{
    frmFind& w = open();
    w.cmdApplySearch->click();
    ASSERT_EQ(w.spdApplyList->MaxRows(), 3);
    // Renaming the table makes the next read fail. The Ok answer is queued for the error box, and
    // the name is restored at the end so the fixture's teardown finds the table.
    database.run({"ALTER TABLE relegate_lst RENAME TO relegate_lst_gone"});
    messages.queueAnswer(MessageAnswer::Ok);
    w.cmdApplySearch->click();
    EXPECT_EQ(messages.stepsLeft(), 0u) << "the failure is reported";
    // The failed search leaves the previous three rows untouched. The pointer is reset and the
    // form stays loaded.
    EXPECT_EQ(shown(*w.spdApplyList), (Rows{firstRow(), secondRow(), townRow()}));
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_TRUE(ui::IsFormLoaded(&w));
    database.run({"ALTER TABLE relegate_lst_gone RENAME TO relegate_lst"});
}

TEST_F(RequestList, the_print_hands_over_the_grid_as_shown_keyed_by_each_rows_title)
{
    frmFind& w = open();
    // Nothing listed yet: a box and no preview.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "没有任何委托申请数据。"});
    w.cmdApplyPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);

    w.cmdApplySearch->click();
    // The pickers moved after the search: the print names the search's range.
    w.dtpApplyBegin->setDate(QDate(2026, 1, 1));
    w.dtpApplyEnd->setDate(QDate(2026, 1, 2));
    // The worker sorts the grid by reader id, descending: 王五's rows first.
    w.spdApplyList->SortRows(6, ui::flexSortStringDescending);
    Shown seen;
    expectPreview(seen);
    w.cmdApplyPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(seen.app, QStringLiteral("委托申请清单"));
    const QString group = w.cmbApplyTeam->currentText();
    EXPECT_EQ(seen.lines, (QStringList{"委托申请清单", "申请起始日期：2026-11-20", "申请截止日期：2026-12-01",
                                       "委托馆藏组：" + group, "馆藏地：所有馆藏地", "总计：3册",
                                       "制表日期：2026-12-01  经手人：0001"}));
    const Rows sorted = shown(*w.spdApplyList);
    ASSERT_EQ(sorted.size(), 3u);
    // The descending sort on column 6 puts the second reader's two rows first, so the print must
    // follow the grid's current order, not the query's order.
    EXPECT_EQ(sorted[2], firstRow()) << "the sort moved 李四's row last";
    Rows expected = {kTitles15};
    for (const auto& row : sorted)
        expected.push_back(printRow(row[1] == "围城" ? fortress.marcNo : town.marcNo, row, true));
    EXPECT_EQ(printed(), expected);

    // A single holding location chosen since, without a new search: the
    // location column is left out.
    w.cmbApplyTeamII->setCurrentIndex(1);
    w.cmbApplyLocation->setCurrentIndex(0);
    Shown single;
    expectPreview(single);
    w.cmdApplyPrint->click();
    ASSERT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(single.lines[4], QStringLiteral("馆藏地：东校区书库"));
    std::vector<std::string> titles14 = kTitles15;
    titles14.erase(titles14.begin() + 8);
    expected = {titles14};
    for (const auto& row : sorted)
        expected.push_back(printRow(row[1] == "围城" ? fortress.marcNo : town.marcNo, row, false));
    EXPECT_EQ(printed(), expected);
    // The same three rows are printed, now with 14 columns, one fewer than before.
    EXPECT_EQ(glngPrintRows, 3);
    EXPECT_EQ(glngPrintCols, 14);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

}  // namespace
