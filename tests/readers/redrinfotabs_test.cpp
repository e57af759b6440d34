// The tab area of the reader information window: the nineteen tabs and their
// header rows, the click that loads a tab afresh, the corner count, the
// sorting switch, the column menu, printing a tab, and the card and rights
// tabs with their rows, texts and colours.

#include "readers/frmRedrInfo.h"

#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/twips.h"
#include "readers/infotabs.h"
#include "tests/consign/printhandover.h"
#include "tests/readers/readerfixture.h"

#include <QFrame>
#include <QPointer>

#include <string>
#include <vector>

namespace readertest {
namespace {

using Row = std::vector<std::string>;

// Opens one frmRedrInfo per test and reuses it when a test opens it again in a loop, reading its
// tab grid vsInfo cell by cell.
class RedrInfoTabs : public ReaderFixture {
public:
    // The window may already be gone, hence the QPointer check; the print globals and the worker
    // number are shared, so they are reset for the next test.
    void TearDown() override
    {
        if (window)
            LIB_UnloadForm(window);
        gvarPrintData.Erase();
        glngPrintRows = 0;
        glngPrintCols = 0;
        gstrWorkerNo.clear();
        ReaderFixture::TearDown();
    }

    frmRedrInfo& open(const QString& certId)
    {
        // The reader id is put in gstrRedrCertId before pInitialize runs; an empty id opens the
        // window with no reader.
        gstrRedrCertId = certId;
        if (!window)
            window = new frmRedrInfo;
        window->pInitialize();
        window->show();
        return *window;
    }

    // The tab clicked as the worker clicks it.
    void click(const char* key) { window->tbsRedrInfo->Select(QString::fromLatin1(key)); }

    ui::Grid& grid() const { return *window->vsInfo; }

    // Starts at column 1 because column 0 is the corner, which holds the row count instead of a
    // caption.
    Row header() const
    {
        Row cells;
        for (int col = 1; col < grid().Cols(); ++col)
            cells.push_back(Str(grid().TextMatrix(0, col)));
        return cells;
    }
    Row row(int r, std::initializer_list<int> cols) const
    {
        Row cells;
        for (int col : cols)
            cells.push_back(Str(grid().TextMatrix(r, col)));
        return cells;
    }
    Row wholeRow(int r) const
    {
        Row cells;
        for (int col = 1; col < grid().Cols(); ++col)
            cells.push_back(Str(grid().TextMatrix(r, col)));
        return cells;
    }
    // Blank for zero or one data row, otherwise the number of data rows, e.g. "2" for two losses.
    std::string corner() const { return Str(grid().TextMatrix(0, 0)); }

    // A mouse button let go over vsInfo, x and y in twips.
    void mouseUp(ui::Grid& target, int button, int x, int y) { emit target.MouseUp(button, 0, x, y); }

    // A QPointer, so TearDown skips a window that has already been destroyed.
    QPointer<frmRedrInfo> window;
};

// ---------------------------------------------------------------------------
// The tab set and its click

TEST_F(RedrInfoTabs, nineteen_tabs_in_order_with_the_loan_tab_selected)
{
    open(QString());
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"BaseAuth", "基本权限"},      {"PartInfo", "详细信息"},     {"Rule", "适应规则"},        {"CertLost", "证件挂失"},
        {"CertInfo", "办证情况"},      {"LendInfo", "书刊借阅"},     {"LendHistoryInfo", "借阅历史"}, {"VoltInfo", "违章情况"},
        {"ExceedInfo", "超期罚款"},    {"PregInfo", "书刊预约"},     {"PregArriInfo", "预约到馆"}, {"LostInfo", "遗失赔偿"},
        {"ReleInfo", "书刊委托"},      {"ReleArriInfo", "委托到馆"}, {"Deposit", "帐目清单"},     {"Limit", "限制担保"},
        {"Class", "读者书架"},         {"Credit", "积分明细"},       {"Suggest", "荐购历史"},
    };
    // Tabs are counted from 1; m_strTabInfo mirrors them with the caption at [i][0] and the key at
    // [i][1].
    ASSERT_EQ(window->tbsRedrInfo->Count(), 19);
    for (int i = 1; i <= 19; ++i) {
        EXPECT_EQ(Str(window->tbsRedrInfo->Key(i)), expected[i - 1].first) << i;
        EXPECT_EQ(Str(window->tbsRedrInfo->Caption(i)), expected[i - 1].second) << i;
        EXPECT_EQ(Str(window->m_strTabInfo[i][1]), expected[i - 1].first) << i;
        EXPECT_EQ(Str(window->m_strTabInfo[i][0]), expected[i - 1].second) << i;
    }
    // Entry 0 is left empty, so index i lines up with tab i.
    EXPECT_TRUE(window->m_strTabInfo[0][0].isEmpty() && window->m_strTabInfo[0][1].isEmpty());
    // Tab 6 is the loan tab, selected when the window opens; the header checked next is its
    // caption row.
    EXPECT_EQ(window->tbsRedrInfo->SelectedIndex(), 6);
    EXPECT_EQ(header(), Row({"索书号", "财产号", "条码号", "题名", "责任者", "借出日期", "应还日期", "续借日期", "续借次数",
                             "催还日期", "催还次数", "馆藏地", "经手人", "附件", "借阅规则"}));
}

TEST_F(RedrInfoTabs, with_no_reader_each_tab_shows_its_header_and_runs_no_statement)
{
    open(QString());
    // Caption counts in tab order; the grid has one extra column for the corner, e.g. 10 + 1 for
    // BaseAuth.
    const int counts[] = {10, 39, 36, 6, 9, 15, 24, 15, 22, 11, 15, 16, 11, 18, 8, 10, 9, 6, 6};
    const int clientTop = window->tbsRedrInfo->ClientTop();
    for (int i = 1; i <= 19; ++i) {
        const QString key = window->tbsRedrInfo->Key(i);
        SCOPED_TRACE(Str(key));
        // The server call counter stays unchanged, proving that with no reader no tab queries.
        const qint64 calls = LIB_DB_ServerCalls();
        window->tbsRedrInfo->Select(i);
        EXPECT_EQ(LIB_DB_ServerCalls(), calls);
        EXPECT_EQ(grid().Cols(), counts[i - 1] + 1);
        EXPECT_EQ(grid().Rows(), 1);
        EXPECT_EQ(grid().FixedRows(), 1);
        EXPECT_EQ(grid().FixedCols(), 0);
        EXPECT_EQ(corner(), "");
        const QStringList captions = ReaderInfoTabColumns(key);
        Row expected;
        for (const QString& caption : captions)
            expected.push_back(Str(caption));
        EXPECT_EQ(header(), expected);
        // Widths are in twips; the 15-twip tolerance absorbs pixel rounding.
        EXPECT_NEAR(grid().ColWidth(0), 500, 15);
        EXPECT_NEAR(grid().ColWidth(1), 1800, 15);
        EXPECT_NEAR(grid().ColWidth(counts[i - 1]), 1800, 15);
        // Only the loan history tab shows the date frame, 15 twips below the tab client area with
        // the grid under it; every other tab puts the grid 90 twips below.
        const bool history = key == u"LendHistoryInfo";
        EXPECT_EQ(!window->fraDate->isHidden(), history);
        if (history) {
            EXPECT_EQ(window->fraDate->y(), clientTop + ui::TwipsToScreenPixels(15));
            EXPECT_GT(grid().y(), window->fraDate->geometry().bottom());
        } else {
            EXPECT_EQ(grid().y(), clientTop + ui::TwipsToScreenPixels(90));
        }
    }
    // Tab keys match case-sensitively: "baseauth" yields no captions.
    EXPECT_TRUE(ReaderInfoTabColumns(QStringLiteral("baseauth")).isEmpty());
}

TEST_F(RedrInfoTabs, every_click_queries_again_and_the_corner_counts_two_rows_or_more)
{
    struct Case {
        int losses;
        const char* corner;
    } cases[] = {{0, ""}, {1, ""}, {2, "2"}, {3, "3"}};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.losses);
        const auto reader = library.AddReader({.certId = QStringLiteral("RL%1").arg(++number)});
        for (int i = 0; i < c.losses; ++i)
            library.AddCardLoss({.card = reader.cards[0], .lostDaysAgo = 30 + i});
        open(reader.certId);
        click("CertLost");
        EXPECT_EQ(grid().Rows(), c.losses + 1);
        EXPECT_EQ(corner(), c.corner);
        // The selected tab clicked again reads again: one statement.
        const qint64 calls = LIB_DB_ServerCalls();
        click("CertLost");
        EXPECT_EQ(LIB_DB_ServerCalls(), calls + 1);
        EXPECT_EQ(corner(), c.corner);
    }
}

TEST_F(RedrInfoTabs, a_reader_load_reloads_the_loan_tab_even_when_it_is_selected)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RS1")});
    open(QString());
    click("CertInfo");
    // Moves the selection back to the loan tab before the reader load, so the load finds it
    // already selected.
    window->tbsRedrInfo->Select(6);
    // A sentinel that only the loan tab's click clears.
    window->m_strBakCertId = QStringLiteral("OLD");
    window->lRedrSearch = 0;
    window->frmRedrInfoSet(reader.certId, reader.cards[0], SelectResult());
    EXPECT_EQ(window->tbsRedrInfo->SelectedIndex(), 6);
    // The tab's click ran for the reader: it empties the backup's reader id.
    EXPECT_TRUE(window->m_strBakCertId.isEmpty());
}

// ---------------------------------------------------------------------------
// Sorting, the column menu, printing

TEST_F(RedrInfoTabs, a_sort_request_on_column_0_switches_header_sorting_off_and_the_menu_switches_it_on)
{
    open(QString());
    click("BaseAuth");
    // A sort request on column 0 turns header sorting off; a request on any other column turns it
    // back on, as 3 and 10 show.
    const std::pair<int, int> cases[] = {{0, ui::flexExNone}, {3, ui::flexExSortShow}, {0, ui::flexExNone}, {10, ui::flexExSortShow}};
    for (const auto& [col, bar] : cases) {
        bool cancel = false;
        emit grid().BeforeSort(col, 1, &cancel);
        EXPECT_EQ(grid().ExplorerBar(), bar) << col;
    }
    bool cancel = false;
    emit grid().BeforeSort(0, 1, &cancel);
    // The menu is dismissed without a choice, yet opening it still turns header sorting back on.
    messages.queueMenu(-1);
    mouseUp(grid(), 2, 10, 10);
    EXPECT_EQ(grid().ExplorerBar(), ui::flexExSortShow);
}

TEST_F(RedrInfoTabs, the_corner_opens_the_column_menu_which_toggles_any_column_but_the_last)
{
    open(QString());
    click("BaseAuth");
    // Outside the corner: no menu (one shown would be a fault of the script).
    mouseUp(grid(), 1, 600, 10);
    mouseUp(grid(), 1, 10, 400);
    struct Case {
        int button;
        int item;
        int col;  // hidden afterwards, 0 for none
    } cases[] = {{1, 3, 3}, {2, 10, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clicking the tab again reloads it, which shows every column before the case runs.
        click("BaseAuth");
        messages.queueMenu(c.item);
        const size_t menus = messages.menus().size();
        // (480,280) twips lies inside the corner, which opens the menu for either button.
        mouseUp(grid(), c.button, 480, 280);
        ASSERT_EQ(messages.menus().size(), menus + 1);
        const ui::PopupMenuRequest& shown = messages.menus().back();
        // One item per column: item 0 for the corner is hidden, and items 1 to 10 carry the header
        // captions, checked while their columns show.
        ASSERT_EQ(shown.items.size(), 11U);
        EXPECT_FALSE(shown.items[0].visible);
        for (int item = 1; item <= 10; ++item) {
            EXPECT_EQ(shown.items[item].caption, grid().TextMatrix(0, item));
            EXPECT_TRUE(shown.items[item].checked);
        }
        for (int col = 1; col <= 10; ++col)
            EXPECT_EQ(grid().ColHidden(col), col == c.col) << col;
        EXPECT_EQ(window->mnuPopup.Items().Count(), 2);
        // The menu remembers the grid it acts on, which lets the same menu serve both vsInfo and
        // vsRedrInfo.
        EXPECT_EQ(window->mnuPopup.MenuGrid(), &grid());
    }
    // A hidden column shows unchecked in the next menu.
    messages.queueMenu(-1);
    mouseUp(grid(), 1, 10, 10);
    EXPECT_FALSE(messages.menus().back().items[1].checked);
    // The next tab shows every column again.
    click("CertLost");
    EXPECT_FALSE(grid().ColHidden(1));
}

TEST_F(RedrInfoTabs, the_reader_list_opens_the_same_menu_and_leaves_the_tab_sorting_alone)
{
    open(QString());
    bool cancel = false;
    // Tab sorting is switched off first, so any change that opening the list's menu made would
    // show.
    emit grid().BeforeSort(0, 1, &cancel);
    messages.queueMenu(2);
    mouseUp(*window->vsRedrInfo, 2, 10, 10);
    ASSERT_EQ(messages.menus().size(), 1U);
    // Column 8 (职业) is hidden by design: its item is unchecked.
    EXPECT_EQ(Str(messages.menus()[0].items[8].caption), "职业");
    EXPECT_FALSE(messages.menus()[0].items[8].checked);
    EXPECT_TRUE(messages.menus()[0].items[7].checked);
    // The list's item 2 hides column 2 of vsRedrInfo, not of vsInfo.
    EXPECT_TRUE(window->vsRedrInfo->ColHidden(2));
    EXPECT_EQ(window->mnuPopup.MenuGrid(), window->vsRedrInfo);
    // Header sorting stays off on vsInfo because the menu opened on the list.
    EXPECT_EQ(grid().ExplorerBar(), ui::flexExNone);
}

TEST_F(RedrInfoTabs, print_hands_over_the_tab_as_shown_under_its_caption)
{
    // The worker number appears in the printed heading lines.
    gstrWorkerNo = QStringLiteral("0007");
    // Cards issued 5 and 50 days before the pinned day; the newer one is listed first.
    const auto reader = library.AddReader({.certId = QStringLiteral("RP1"), .cards = {{.barcode = "P1", .issued = -5}, {.barcode = "P2", .issued = -50}}});
    open(reader.certId);
    click("CertInfo");
    messages.queueMenu(2);
    mouseUp(grid(), 1, 10, 10);
    ASSERT_TRUE(grid().ColHidden(2));
    // A cell typed into the grid is printed as it stands, not as loaded.
    grid().SetTextMatrix(2, 9, QStringLiteral("typed"));
    desktest::ShownPreview shown;
    desktest::ExpectPreview(messages, shown);
    window->tbStandard->Item(QStringLiteral("Print")).Click();
    // Two data rows and nine columns, the tab's nine captions; the printed rows carry an empty
    // first cell for the corner.
    EXPECT_EQ(glngPrintRows, 2);
    EXPECT_EQ(glngPrintCols, 9);
    const auto table = desktest::PrintedTable();
    ASSERT_EQ(table.size(), 3U);
    EXPECT_EQ(table[0], Row({"", "条码号", "证件状态", "办证日期", "有效起始日", "有效截止日", "手续费", "押金", "预付款", "经手人"}));
    EXPECT_EQ(table[1], Row({"", "P1", "有效", "2026-11-26", "2025-12-01", "2029-11-30", "5.00", ".00", ".00", "0001"}));
    EXPECT_EQ(table[2][0], "");
    EXPECT_EQ(table[2][1], "P2");
    EXPECT_EQ(table[2][9], "typed");
    EXPECT_EQ(Str(shown.app), "读者信息");
    EXPECT_EQ(shown.simple, 1);
    // The heading starts with the tab's caption followed by a list suffix, then holds the table
    // date and the worker number.
    EXPECT_EQ(shown.lines, QStringList({"办证情况清单", "", "", "制表日期：2026-12-01", "制表人：0007", "", ""}));
}

TEST_F(RedrInfoTabs, an_empty_tab_prints_nothing_and_shows_nothing)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RP2")});
    open(reader.certId);
    click("CertLost");
    // Preset so it is visible that Print leaves the row count alone on an empty tab.
    glngPrintRows = 5;
    window->tbStandard->Item(QStringLiteral("Print")).Click();
    EXPECT_EQ(glngPrintRows, 5);
    // The print data stays erased, and ExpectPreview was never armed, so no preview is shown
    // either.
    EXPECT_EQ(gvarPrintData.UBoundRows(), -1);
}

// ---------------------------------------------------------------------------
// The card and rights tabs

TEST_F(RedrInfoTabs, base_auth_shows_the_rights_of_the_readers_type)
{
    // Type 01 fills every rights column, three attributes included.
    library.AddReaderType({.code = "01", .name = "本科生", .attributes = {"甲", "乙", "丙"}, .maxLoans = 12, .maxDebt = 20.5,
                           .maxReservations = 2, .reservationDays = 5, .checkValidity = "1", .remark = "说明一"});
    // Only the validity check is set for type 02; the other cells of its row show values this test
    // does not pass.
    library.AddReaderType({.code = "02", .name = "教师", .checkValidity = "0"});
    struct Case {
        const char* type;
        std::vector<Row> rows;
    } cases[] = {
        {"01", {{"本科生", "甲", "乙", "丙", "12", "20.5", "2", "5", "是", "说明一"}}},
        {"02", {{"教师", "", "", "", "10", "50", "3", "7", "否", ""}}},
        {"09", {}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto reader = library.AddReader({.certId = QStringLiteral("RB%1").arg(++number), .type = c.type});
        open(reader.certId);
        const qint64 calls = LIB_DB_ServerCalls();
        click("BaseAuth");
        // This tab takes two statements per click, where the other tabs here take one.
        EXPECT_EQ(LIB_DB_ServerCalls(), calls + 2);
        ASSERT_EQ(grid().Rows(), static_cast<int>(c.rows.size()) + 1);
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(wholeRow(static_cast<int>(r) + 1), c.rows[r]);
        EXPECT_EQ(header()[0], "读者类型");
    }
}

TEST_F(RedrInfoTabs, part_info_shows_the_current_card_and_only_whether_a_password_is_set)
{
    struct Case {
        const char* label;
        std::vector<demo::FixtureBuilder::Reader::Card> cards;
        const char* sex;
        const char* department;
        const char* password;
        // A0 is the newest card but is cancelled, so the newest card that is not cancelled, A2 at
        // three days back, is the one shown.
        Row shown;  // columns 1, 2, 3, 6, 7, 8, 15, 20, 36
    } cases[] = {
        {"several cards, male, known department, password", {{"A0", "0", -1}, {"A1", "1", -9}, {"A2", "1", -3}}, "M", "D01",
         "secret", {"A2", "RI1", "张三", "男", "本科生", "普通", "中文系", "5", "******"}},
        {"female, unknown department, no password", {{"B1", "1", -9}}, "F", "D99", "", {"B1", "RI2", "张三", "女", "本科生", "普通", "D99", "5", ""}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto reader = library.AddReader({.certId = QStringLiteral("RI%1").arg(++number), .cards = c.cards, .sex = c.sex,
                                               .department = c.department, .password = c.password});
        open(reader.certId);
        const qint64 calls = LIB_DB_ServerCalls();
        click("PartInfo");
        EXPECT_EQ(LIB_DB_ServerCalls(), calls + 1);
        ASSERT_EQ(grid().Rows(), 2);
        EXPECT_EQ(row(1, {1, 2, 3, 6, 7, 8, 15, 20, 36}), c.shown);
        // Index 35 of the header is column 36, the password column.
        EXPECT_EQ(header()[35], "密码");
        // The password never reaches the window.
        for (int f = 0; f < window->m_varRedr.FieldCount(); ++f)
            EXPECT_NE(Str(window->m_varRedr(2, f).toText()), "secret") << f;
    }
}

TEST_F(RedrInfoTabs, rule_lists_the_compositions_that_lending_applies_to_the_readers_type)
{
    library.AddCircRule({.number = "R1", .name = "小时规则", .timeUnit = "H", .term = 4, .renewFrom = "0"});
    library.AddCircRule({.number = "R2", .name = "天规则", .timeUnit = "D", .term = 30, .renewFrom = "1"});
    library.AddCircRule({.number = "R3", .name = "前缀规则"});
    library.AddCircRule({.number = "R4", .name = "系别规则"});
    // Reader types can be "*", a comma list such as "11,12", or a prefix such as "1*"; departments
    // can be empty, "*" or a comma list.
    library.AddRuleComposition({.number = 90, .rule = "R1", .locations = "A01", .circTypes = "01", .readerTypes = "*", .departments = ""});
    library.AddRuleComposition({.number = 80, .rule = "R2", .readerTypes = "11,12", .departments = "*"});
    library.AddRuleComposition({.number = 70, .rule = "R3", .readerTypes = "1*"});
    library.AddRuleComposition({.number = 60, .rule = "R4", .readerTypes = "*", .departments = "D01,D02"});
    // R9 has no rule row, so this composition appears in neither case.
    library.AddRuleComposition({.number = 50, .rule = "R9", .readerTypes = "*", .departments = "*"});
    library.AddRuleComposition({.number = 40, .rule = "R2", .readerTypes = "99"});
    // Reloaded after the rules and compositions are added, before any tab reads them.
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    struct Case {
        const char* label;
        const char* type;
        const char* department;
        // Rows come in descending composition number (90, 80, 70, 60) and end with one empty row.
        std::vector<Row> rows;  // columns 1 to 8 and 35
    } cases[] = {
        {"type 12 of the list, second department of the list",
         "12",
         "D02",
         {{"A01", "01", "", "R1", "小时规则", "小时", "4", "5", "当前日算起"},
          {"*", "*", "*", "R2", "天规则", "天", "30", "5", "期满日算起"},
          {"*", "*", "", "R3", "前缀规则", "天", "30", "5", "期满日算起"},
          {"", "", "", "", "", "", "", "", ""}}},
        {"type 1, not of the list; first department of the list",
         "1",
         "D01",
         {{"A01", "01", "", "R1", "小时规则", "小时", "4", "5", "当前日算起"},
          {"*", "*", "", "R3", "前缀规则", "天", "30", "5", "期满日算起"},
          {"*", "*", "D01,D02", "R4", "系别规则", "天", "30", "5", "期满日算起"},
          {"", "", "", "", "", "", "", "", ""}}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto reader = library.AddReader({.certId = QStringLiteral("RR%1").arg(++number), .type = c.type, .department = c.department});
        open(reader.certId);
        const qint64 calls = LIB_DB_ServerCalls();
        click("Rule");
        EXPECT_EQ(LIB_DB_ServerCalls(), calls + 1);
        ASSERT_EQ(grid().Rows(), static_cast<int>(c.rows.size()) + 1);
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(row(static_cast<int>(r) + 1, {1, 2, 3, 4, 5, 6, 7, 8, 35}), c.rows[r]) << r;
    }
}

TEST_F(RedrInfoTabs, rule_without_a_matching_composition_keeps_the_caption_row)
{
    library.AddCircRule({.number = "R2"});
    // Type 99 does not match reader type 01, and D02 does not match D01, so no composition
    // applies.
    library.AddRuleComposition({.number = 40, .rule = "R2", .readerTypes = "99"});
    library.AddRuleComposition({.number = 30, .rule = "R2", .readerTypes = "*", .departments = "D02"});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const auto reader = library.AddReader({.certId = QStringLiteral("RN1"), .type = "01", .department = "D01"});
    open(reader.certId);
    click("Rule");
    EXPECT_EQ(grid().Rows(), 1);
    // With no match there is neither the trailing empty row nor a count in the corner.
    EXPECT_EQ(corner(), "");
}

TEST_F(RedrInfoTabs, cert_lost_lists_the_losses_of_the_readers_cards_newest_first)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RC1"), .cards = {{.barcode = "K1"}, {.barcode = "K2"}}});
    // K9 belongs to RC2, so its loss must not be listed for RC1.
    library.AddReader({.certId = QStringLiteral("RC2"), .cards = {{.barcode = "K9"}}});
    library.AddCardLoss({.card = "K1", .lostDaysAgo = 40, .solvedDaysAgo = 35, .flag = "1", .remark = "找回"});
    // A negative solved offset leaves the solved date blank; a loss without a worker shows 0001.
    library.AddCardLoss({.card = "K2", .lostDaysAgo = 10, .solvedDaysAgo = -1, .flag = "0", .worker = "0002"});
    library.AddCardLoss({.card = "K9", .lostDaysAgo = 5});
    open(reader.certId);
    click("CertLost");
    ASSERT_EQ(grid().Rows(), 3);
    // The newest loss comes first: ten days back before forty days back.
    EXPECT_EQ(wholeRow(1), Row({"K2", "2026-11-21", "", "是", "0002", ""}));
    EXPECT_EQ(wholeRow(2), Row({"K1", "2026-10-22", "2026-10-27", "否", "0001", "找回"}));
}

TEST_F(RedrInfoTabs, cert_info_lists_every_card_with_its_state_colour_and_fees)
{
    // Cards with the flags 0 to 3, issued 40 to 10 days back, with fees 0.0, 0.5, 12.5 and 1.0.
    const auto reader = library.AddReader({.certId = QStringLiteral("RF1"),
                                           .cards = {{"F0", "0", -40, 0.0}, {"F1", "1", -30, 0.5}, {"F2", "2", -20, 12.5}, {"F3", "3", -10, 1.0}}});
    open(reader.certId);
    click("CertInfo");
    ASSERT_EQ(grid().Rows(), 5);
    // Four data rows, so the corner shows "4".
    EXPECT_EQ(corner(), "4");
    struct Expected {
        Row cells;  // columns 1, 2, 6, 7, 8
        qint32 colour;
    } expected[] = {
        {{"F3", "停借", "1.00", ".00", ".00"}, 8388608},
        {{"F2", "挂失", "12.50", ".00", ".00"}, 8388608},
        {{"F1", "有效", ".50", ".00", ".00"}, -1},
        {{"F0", "注销", ".00", ".00", ".00"}, 255},
    };
    // Row 3 holds F1, whose flag "1" keeps the grid's usual colour; that colour is taken as the
    // baseline.
    const qint32 normal = grid().CellForeColor(3, 1);
    EXPECT_NE(normal, 255);
    EXPECT_NE(normal, 8388608);
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const Expected& e = expected[r - 1];
        EXPECT_EQ(row(r, {1, 2, 6, 7, 8}), e.cells);
        const qint32 colour = e.colour < 0 ? normal : e.colour;
        // The state colour covers every column from 1 to 9 of the row.
        for (int col = 1; col <= 9; ++col)
            EXPECT_EQ(grid().CellForeColor(r, col), colour) << col;
        // Column 0 never takes the state colour.
        EXPECT_NE(grid().CellForeColor(r, 0), e.colour < 0 ? -2 : e.colour);
    }
}

}  // namespace
}  // namespace readertest
