// The violation, account and other tabs of the reader information window:
// violations with their copies and states, account movements with their
// items, amounts and times, limits, the shelf, credit points and purchase
// suggestions, and a failed copy read.

#include "tests/readers/tabfixture.h"
#include "platform/ui/colors.h"

#include <optional>

namespace readertest {
namespace {


// Adds the location and the two readers that every case here uses. RV1 owns the rows under check.
// RV2 is named, serves as the related reader for limits, and is the other owner whose rows each
// tab must leave out.
class AccountTabs : public ReaderTabTest {
public:
    void SetUp() override
    {
        // The base set-up runs first, so the library it prepares exists before anything is added
        // to it.
        ReaderTabTest::SetUp();
        // A violation whose copy keys carry A01 shows this name in column 6, even when no copy
        // matches the keys.
        library.AddLocation({.code = QStringLiteral("A01"), .name = QStringLiteral("总馆书库")});
        library.AddReader({.certId = QStringLiteral("RV1")});
        library.AddReader({.certId = QStringLiteral("RV2"), .name = QStringLiteral("李四")});
    }
};

// ---------------------------------------------------------------------------
// Violations

TEST_F(AccountTabs, violations_show_their_copies_states_and_colours_newest_first)
{
    using State = demo::FixtureBuilder::ViolationState;
    // Only code 01 gets a name, so the violation with code 99 shows its bare code in the kind
    // column.
    library.AddViolationCode({.code = QStringLiteral("01"), .name = QStringLiteral("逾期未还")});
    const auto copy = library.AddCopy({.title = library.AddTitle({.title = QStringLiteral("围城"), .author = QStringLiteral("钱钟书")}),
                                       .location = QStringLiteral("A01")});
    // Keys that match no stored copy leave the copy cells empty. The row still names A01, since
    // the expected column 6 follows the keys' location alone.
    const demo::FixtureBuilder::CopyKeys unknown{.propNo = QStringLiteral("NOSUCH01"), .location = QStringLiteral("A01")};
    // Each case is one violation with the row it must produce. State text and colour follow the
    // state and the state code together: Dealt without a state code reads 已处理 in dark blue, while
    // Dealt with any state code, even an empty one, shows no state text and turns red.
    struct Case {
        demo::FixtureBuilder::CopyKeys copy;
        State state;
        std::optional<QString> stateCode;
        const char* code;
        double fine;
        Cells copyCells;  // columns 1 to 5
        const char* kind;
        const char* fineText;
        const char* stateText;
        qint32 colour;
    } cases[] = {
        {copy, State::Dealt, std::nullopt, "01", 0, {Str(copy.callNo), Str(copy.propNo), Str(copy.barcode), "围城", "钱钟书"}, "逾期未还", "0",
         "已处理", ui::kDarkBlue},
        {{}, State::Suspended, std::nullopt, "01", 0, Cells(5, ""), "逾期未还", "0", "停借", ui::vbRed},
        {unknown, State::Fined, std::nullopt, "99", 12.5, Cells(5, ""), "99", "12.5", "罚款", ui::vbRed},
        {copy, State::Dealt, QStringLiteral("6"), "01", 0, {Str(copy.callNo), Str(copy.propNo), Str(copy.barcode), "围城", "钱钟书"},
         "逾期未还", "0", "", ui::vbRed},
        {{}, State::Dealt, QString(), "01", 0, Cells(5, ""), "逾期未还", "0", "", ui::vbRed},
        {{}, State::ConsignmentNotCollected, std::nullopt, "01", 0, Cells(5, ""), "逾期未还", "0", "委托到书过期", ui::vbRed},
    };
    // The counter is raised before each use, so case i (from 0) is i + 1 days old; listed newest
    // first, row n shows the case made n days ago.
    int daysAgo = 0;
    for (const Case& c : cases) {
        library.AddViolation({.reader = QStringLiteral("RV1"),
                              .code = QString::fromLatin1(c.code),
                              .copy = c.copy,
                              .daysAgo = ++daysAgo,
                              .state = c.state,
                              .fine = c.fine,
                              .worker = QStringLiteral("0005"),
                              .remark = QStringLiteral("说明%1").arg(daysAgo),
                              .stateCode = c.stateCode});
    }
    // RV2's violation on the same copy must not appear: six rows plus the header make seven.
    library.AddViolation({.reader = QStringLiteral("RV2"), .copy = copy});
    open(QStringLiteral("RV1"));
    // Counted after open, so only the tab's own loading is measured.
    const qint64 calls = LIB_DB_ServerCalls();
    ui::Grid& grid = click("VoltInfo");
    // The violations, their copies in one batch, the copies' records.
    EXPECT_LE(LIB_DB_ServerCalls() - calls, 4);
    ASSERT_EQ(grid.Rows(), 7);
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row - 1];
        Cells shown = cells(row);
        EXPECT_EQ(Cells(shown.begin(), shown.begin() + 5), c.copyCells);
        EXPECT_EQ(shown[5], c.kind);
        EXPECT_EQ(shown[6], c.copy.location.isEmpty() ? "" : "总馆书库");
        // Column 7 begins with the violation's day, row n being n days before today.
        EXPECT_EQ(shown[7].substr(0, 10), Str(library.Today().addDays(-row).toString(QStringLiteral("yyyy-MM-dd"))));
        EXPECT_EQ(shown[8], c.fineText);
        EXPECT_EQ(shown[12], c.stateText);
        EXPECT_EQ(shown[13], "0005");
        EXPECT_EQ(shown[14], Str(QStringLiteral("说明%1").arg(row)));
        EXPECT_EQ(textColour(row), c.colour);
    }
    // With rows present, the header's first cell holds their count; the empty-tab case expects it
    // blank.
    EXPECT_EQ(Str(grid.TextMatrix(0, 0)), "6");
    EXPECT_TRUE(grid.Redraw());
    EXPECT_EQ(grid.AllowUserResizing(), ui::flexResizeBoth);
}

TEST_F(AccountTabs, a_failed_copy_read_keeps_the_rows_before_and_is_reported_once)
{
    // Only the middle violation, two days old, has a copy; the other two have none.
    const auto copy = library.AddCopy({.location = QStringLiteral("A01")});
    library.AddViolation({.reader = QStringLiteral("RV1"), .daysAgo = 1});
    library.AddViolation({.reader = QStringLiteral("RV1"), .copy = copy, .daysAgo = 2});
    library.AddViolation({.reader = QStringLiteral("RV1"), .daysAgo = 3});
    open(QStringLiteral("RV1"));
    // From here on any select reading FROM item fails. That hits the copy read for row 2, while
    // the violation list itself still loads, as the four rows show.
    LIB_DB_SetSelectFaultForTests([](const QString& sql) { return sql.contains(QLatin1String("FROM item")); });
    // A single Ok is queued for the error box; no steps left and one message together show the
    // failure is reported once, not once per remaining row.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    ui::Grid& grid = click("VoltInfo");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(messages.messages().size(), 1u);
    // All three rows stay. Row 1, filled before the failure, keeps its state text and red colour.
    // Row 2 keeps only its number, and row 3 stays blank, number included.
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(cells(1)[12], "停借");
    EXPECT_EQ(textColour(1), ui::vbRed);
    EXPECT_EQ(Str(grid.TextMatrix(2, 0)), "2");
    EXPECT_EQ(cells(2), Cells(15, ""));
    EXPECT_EQ(Str(grid.TextMatrix(3, 0)), "");
    EXPECT_EQ(cells(3), Cells(15, ""));
    EXPECT_TRUE(grid.Redraw());
}

// ---------------------------------------------------------------------------
// Account movements

TEST_F(AccountTabs, account_movements_show_items_amounts_ways_and_times)
{
    // Item and type codes become the item name in column 1 and the way in column 5; item Z has no
    // name. An income fills column 3 and an expenditure column 4, with two decimals. Any flag,
    // even an empty one, blanks both amounts; flag 7 also blanks the way, the empty flag keeps it.
    struct Case {
        const char* item;
        const char* type;
        bool income;
        std::optional<QString> flag;
        double amount;
        QString time;  // as stored; a day of this month when empty
        Cells shown;   // columns 1, 3, 4, 5
        // A stored time shows with a space after its ten date characters, so 2021-09-1809:30:00
        // becomes 2021-09-18 09:30:00 and a bare 2021-09-18 gains a trailing space. nullptr means
        // the generated time is checked by its day.
        const char* timeShown;
    } cases[] = {
        {"A", "0", true, std::nullopt, 12.5, QString(), {"技术费", "12.50", "", "现金"}, nullptr},
        {"Z", "1", false, std::nullopt, 12.5, QString(), {"", "", "12.50", "刷卡"}, nullptr},
        {"5", "4", true, QString(), 3, QString(), {"超期罚款", "", "", "支付宝"}, nullptr},
        {"B", "8", true, QStringLiteral("7"), 3, QString(), {"人工费", "", "", ""}, nullptr},
        {"0", "7", true, std::nullopt, 100, QStringLiteral("2021-09-1809:30:00"), {"押金", "100.00", "", "其他支付"}, "2021-09-18 09:30:00"},
        {"8", "6", false, std::nullopt, 0.4, QStringLiteral("2021-09-18"), {"其他", "", "0.40", "银联"}, "2021-09-18 "},
    };
    // As with violations, case i is i + 1 days old and appears at row i + 1.
    int daysAgo = 0;
    for (const Case& c : cases) {
        library.AddPayment({.reader = QStringLiteral("RV1"),
                            .item = QString::fromLatin1(c.item),
                            .type = QString::fromLatin1(c.type),
                            .income = c.income,
                            .amount = c.amount,
                            .daysAgo = ++daysAgo,
                            .bill = QStringLiteral("B%1").arg(daysAgo),
                            .worker = QStringLiteral("0003"),
                            .remark = QStringLiteral("备注"),
                            .flag = c.flag,
                            .time = c.time});
    }
    library.AddPayment({.reader = QStringLiteral("RV2")});
    open(QStringLiteral("RV1"));
    ui::Grid& grid = click("Deposit");
    ASSERT_EQ(grid.Rows(), 7);
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row - 1];
        const Cells shown = cells(row);
        EXPECT_EQ(Cells({shown[0], shown[2], shown[3], shown[4]}), c.shown);
        if (c.timeShown) {
            EXPECT_EQ(shown[1], c.timeShown);
        } else {
            // A generated time shows as the day, a space and eight more characters, 19 in all.
            const std::string day = Str(library.Today().addDays(-row).toString(QStringLiteral("yyyy-MM-dd")));
            EXPECT_EQ(shown[1].substr(0, 11), day + " ");
            EXPECT_EQ(shown[1].size(), 19u);
        }
        // Bill numbers follow the row, B1 at row 1, which checks the order a second time.
        EXPECT_EQ(Cells({shown[5], shown[6], shown[7]}), Cells({Str(QStringLiteral("B%1").arg(row)), "0003", "备注"}));
    }
    EXPECT_TRUE(grid.Redraw());
    EXPECT_EQ(grid.AllowUserResizing(), ui::flexResizeBoth);
}

// ---------------------------------------------------------------------------
// Limits, the shelf, credit points

TEST_F(AccountTabs, limits_in_force_are_red_and_finished_ones_black)
{
    // Three limits on RV1 against RV2, ending 10, 30 and 20 days ahead, with flags 0, 1 and empty.
    library.AddLimit({.reader = QStringLiteral("RV1"), .related = QStringLiteral("RV2"), .flag = QStringLiteral("0"), .endsInDays = 10});
    library.AddLimit({.reader = QStringLiteral("RV1"), .related = QStringLiteral("RV2"), .flag = QStringLiteral("1"), .type = QStringLiteral("02"),
                      .endsInDays = 30, .endWorker = QStringLiteral("0004"), .remark = QStringLiteral("担保")});
    library.AddLimit({.reader = QStringLiteral("RV1"), .related = QStringLiteral("RV2"), .flag = QString(), .endsInDays = 20});
    // A related reader the library no longer has: not listed.
    library.AddLimit({.reader = QStringLiteral("RV1"), .related = QStringLiteral("GONE"), .endsInDays = 40});
    open(QStringLiteral("RV1"));
    ui::Grid& grid = click("Limit");
    // The limit on GONE is dropped, leaving three rows. They come out by end: 30, 20, then the
    // flag 0 limit ending in 10 days.
    ASSERT_EQ(grid.Rows(), 4);
    const auto day = [&](int days) { return Str(library.Today().addDays(days).toString(QStringLiteral("yyyy-MM-dd"))); };
    const Cells first = cells(1);
    // Row 1 is the flag 1 limit, the only one shown as 有效; column 10 begins with the same day as
    // column 5.
    EXPECT_EQ(Cells(first.begin(), first.begin() + 9),
              Cells({"有效", "限制02", "RV2", "李四", day(-10), day(30), "0001", "0004", "担保"}));
    EXPECT_EQ(first[9].substr(0, 10), day(-10));
    EXPECT_EQ(cells(2)[0], "完成");
    EXPECT_EQ(cells(2)[5], day(20));
    EXPECT_EQ(cells(3)[0], "完成");
    // Limits added without a type show 限制01.
    EXPECT_EQ(cells(3)[1], "限制01");
    // Only the limit in force is red; the finished ones, with flag 0 and the empty flag, are
    // black.
    const qint32 colours[] = {ui::vbRed, ui::vbBlack, ui::vbBlack};
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(textColour(row), colours[row - 1]) << row;
}

TEST_F(AccountTabs, the_shelf_and_the_credit_points_show_their_values_unchanged)
{
    // S2 is named and holds two titles; S1 has no name and one default title; S3 has no titles; S4
    // belongs to RV2.
    library.AddShelf({.reader = QStringLiteral("RV1"),
                      .id = QStringLiteral("S2"),
                      .name = QStringLiteral("待读"),
                      .titles = {{.title = QStringLiteral("子夜"), .daysAgo = 1}, {.title = QStringLiteral("家"), .daysAgo = 5}}});
    library.AddShelf({.reader = QStringLiteral("RV1"), .id = QStringLiteral("S1"), .titles = {{}}});
    library.AddShelf({.reader = QStringLiteral("RV1"), .id = QStringLiteral("S3"), .name = QStringLiteral("空书架")});
    library.AddShelf({.reader = QStringLiteral("RV2"), .id = QStringLiteral("S4"), .titles = {{}}});
    // This entry gives no code or worker and shows 900001 and 0001. The other, three days old, is
    // listed first, so entries run oldest first.
    library.AddCreditPoints({.reader = QStringLiteral("RV1"), .points = -5, .text = QStringLiteral("超期扣分"), .daysAgo = 1});
    library.AddCreditPoints({.reader = QStringLiteral("RV1"), .code = QStringLiteral("900003"), .points = 10, .daysAgo = 3,
                             .worker = QStringLiteral("0002")});
    open(QStringLiteral("RV1"));
    ui::Grid& shelf = click("Class");
    // S3 and RV2's S4 give no rows, leaving three. S1, shown as 我的书架, comes before S2 though S2
    // was added first. Within S2, 家 from five days ago precedes 子夜 from yesterday. Only titles
    // were given, so the other columns repeat the same values.
    ASSERT_EQ(shelf.Rows(), 4);
    const std::vector<Cells> books = {
        {"我的书架", "S1", "红楼梦", "曹雪芹", "人民文学出版社", "1982", "I242.4/1", "978-7-02-000220-7"},
        {"待读", "S2", "家", "曹雪芹", "人民文学出版社", "1982", "I242.4/1", "978-7-02-000220-7"},
        {"待读", "S2", "子夜", "曹雪芹", "人民文学出版社", "1982", "I242.4/1", "978-7-02-000220-7"},
    };
    for (int row = 1; row <= 3; ++row) {
        const Cells shown = cells(row);
        EXPECT_EQ(Cells(shown.begin(), shown.begin() + 8), books[static_cast<size_t>(row - 1)]) << row;
    }
    EXPECT_EQ(shelf.AllowUserResizing(), ui::flexResizeBoth);

    ui::Grid& credit = click("Credit");
    ASSERT_EQ(credit.Rows(), 3);
    const Cells older = cells(1);
    // Column 2 names each entry 积分 followed by its code; an entry without text leaves column 4
    // empty.
    EXPECT_EQ(Cells({older[0], older[1], older[2], older[3], older[5]}), Cells({"900003", "积分900003", "10", "", "0002"}));
    const Cells newer = cells(2);
    EXPECT_EQ(Cells({newer[0], newer[1], newer[2], newer[3], newer[5]}), Cells({"900001", "积分900001", "-5", "超期扣分", "0001"}));
    EXPECT_TRUE(credit.Redraw());
}

// ---------------------------------------------------------------------------
// Suggestions

TEST_F(AccountTabs, suggestions_and_recommendations_interleave_by_date_with_their_status)
{
    // Each case is one row, in date order. Status and colour come from catalogued, ordered and
    // repeated together. Catalogued 1 reads 已典藏; a recommendation with all three zero reads 待处理
    // and is the only red row; ordered 3 with repeated 1 reads 退订.
    struct Case {
        bool recommendation;
        const char* date;
        int catalogued;
        int ordered;
        int repeated;
        const char* status;
        bool red;
    } cases[] = {
        {false, "2026-11-01", 1, 3, 0, "已典藏", false}, {true, "2026-11-05", 0, 0, 0, "待处理", true},
        {false, "2026-11-10", 0, 4, 0, "", false},       {true, "2026-11-15", 0, 1, 0, "已订购", false},
        {false, "2026-11-20", 0, 0, 1, "已处理", false}, {true, "2026-11-25", 0, 2, 0, "已处理", false},
        {false, "2026-11-28", 0, 3, 1, "退订", false},
    };
    // Stored out of order, each table by itself.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass stores one table newest first, suggestions then recommendations, so the grid
        // must merge and sort them by date. Title 书n and reason 理由n tie row n to case n - 1.
        for (int i = 6; i >= 0; --i) {
            const Case& c = cases[i];
            if (c.recommendation != (pass == 1))
                continue;
            library.AddSuggestion({.reader = QStringLiteral("RV1"),
                                   .recommendation = c.recommendation,
                                   .title = QStringLiteral("书%1").arg(i + 1),
                                   .date = QString::fromLatin1(c.date),
                                   .repeated = c.repeated,
                                   .reason = QStringLiteral("理由%1").arg(i + 1),
                                   .ordered = c.ordered,
                                   .catalogued = c.catalogued});
        }
    }
    library.AddSuggestion({.reader = QStringLiteral("RV2")});
    open(QStringLiteral("RV1"));
    ui::Grid& grid = click("Suggest");
    ASSERT_EQ(grid.Rows(), 8);
    for (int row = 1; row <= 7; ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row - 1];
        EXPECT_EQ(cells(row), Cells({Str(QStringLiteral("书%1").arg(row)), "曹雪芹", "人民文学出版社", c.date, c.status,
                                     Str(QStringLiteral("理由%1").arg(row))}));
        // Unmarked rows keep the grid's ordinary colour, read back from the grid rather than fixed
        // here.
        EXPECT_EQ(textColour(row), c.red ? ui::vbRed : plainText(row));
    }
    EXPECT_TRUE(grid.Redraw());
    // The tab keeps the resizing its set-up gave.
    EXPECT_EQ(grid.AllowUserResizing(), ui::flexResizeColumns);
    // The result set behind the grid holds RV1's seven entries and nothing of RV2's.
    EXPECT_EQ(window->varResult.RowCount(), 7);
}

TEST_F(AccountTabs, a_tab_without_rows_shows_its_header_only)
{
    open(QStringLiteral("RV1"));
    // Every tab, the violations with their count cell included, shows only its header and an empty
    // first header cell when the reader has nothing.
    for (const char* key : {"VoltInfo", "Deposit", "Limit", "Class", "Credit", "Suggest"}) {
        SCOPED_TRACE(key);
        ui::Grid& grid = click(key);
        EXPECT_EQ(grid.Rows(), 1);
        EXPECT_EQ(Str(grid.TextMatrix(0, 0)), "");
    }
}

}  // namespace
}  // namespace readertest
