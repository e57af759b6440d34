// The item information window's tabs of consignments, reservations, overdue
// fines, losses, violations, processing and transfers: for a title, the rows
// each lists, the texts its codes show as and the colours of its rows, and
// which tabs follow the copy switch.

#include "core/libdb.h"
#include "platform/ui/colors.h"
#include "tests/items/iteminfofixture.h"

#include <QCheckBox>

#include <map>
#include <vector>

using namespace itemtests;

namespace {

// Expected row colours: navy is the foreground of a finished fine and of a handled violation,
// light blue the background of allocated, arrived and lent rows, and cream the background of
// cancelled and deleted ones.
constexpr qint32 kNavy = ui::RGB(0, 0, 128);
constexpr qint32 kLightBlue = ui::RGB(166, 202, 240);
constexpr qint32 kCream = ui::RGB(255, 251, 240);
// No background of its own: as the row's uncoloured column 0.
constexpr qint32 kPlain = -1;

// Fixture shared by the tests: every test shows title M001 and adds its records under it, while
// the second title gets records that the shown tab must leave out.
class ItemRecordTabs : public ItemWindowTest {
public:
    // The base SetUp runs first, then the two location codes that the helpers below use by default
    // or pass as holding and pickup.
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        library.AddLocation({.code = "A01", .name = "总馆"});
        library.AddLocation({.code = "B01", .name = "分馆"});
        title = library.AddTitle({.marcNo = "M001", .title = "红楼梦", .callNo = "I242/1"});
        other = library.AddTitle({.marcNo = "M002", .title = "西游记", .callNo = "I242/9"});
    }

    // Adds a reader whose certificate id is R plus n padded to three digits (n = 5 gives R005) and
    // returns that id. Every reader gets the same unit and occupation, which the request tab's
    // columns 9 and 10 are checked against.
    QString reader(int n)
    {
        return library.AddReader({.certId = QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0')),
                                  .name = QStringLiteral("读者%1").arg(n),
                                  .unit = QStringLiteral("文学院"),
                                  .occupation = QStringLiteral("教师")})
            .certId;
    }

    // Adds a copy of the shown title with property number P and barcode B, each followed by n
    // padded to four digits (n = 3 gives P0003 and B0003). The tests find rows by these values and
    // set them again by SQL.
    demo::FixtureBuilder::CopyKeys copy(int n, const QString& location = QStringLiteral("A01"))
    {
        return library.AddCopy({.title = title,
                                .location = location,
                                .propNo = QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0')),
                                .barcode = QStringLiteral("B%1").arg(n, 4, 10, QLatin1Char('0'))});
    }

    // Builds a SQL literal. A null pointer or an empty string becomes NULL, and any other text
    // goes through LIB_SqlQuote, so a case table can write nullptr to store NULL.
    static QString quoted(const char* text) { return text && *text ? LIB_SqlQuote(QString::fromUtf8(text)) : "NULL"; }

    // The copy switch ticked on the path, with the term in the search box.
    void onlyCopies(const char* code, const QString& term)
    {
        // Each test calls this before the next showTab, so the tab shown next is built with the
        // switch ticked and the term in cell (1,1) of the search box.
        open();
        choosePath(code);
        window->chkOnly->setChecked(true);
        window->txtQuickSearch->SetTextMatrix(1, 1, term);
    }

    // Checks the texts of the listed columns, then the colours of column 1 and of the last column,
    // which stand as samples for the row. kPlain makes the expected background whatever column 0
    // has.
    static void expectRow(ui::Grid& grid, int row, const std::map<int, QString>& texts, qint32 fore, qint32 back)
    {
        for (const auto& [col, text] : texts)
            EXPECT_EQ(Str(grid.TextMatrix(row, col)), Str(text)) << "row " << row << " column " << col;
        const int last = grid.Cols() - 1;
        for (int col : {1, last}) {
            EXPECT_EQ(grid.CellForeColor(row, col), fore) << "row " << row << " column " << col;
            EXPECT_EQ(grid.CellBackColor(row, col), back == kPlain ? grid.CellBackColor(row, 0) : back)
                << "row " << row << " column " << col;
        }
    }

    // Reads one column from row 1 on, skipping header row 0, so that a filtered tab can be
    // compared with the list of copies it should keep.
    static QStringList column(ui::Grid& grid, int col)
    {
        QStringList texts;
        for (int row = 1; row < grid.Rows(); ++row)
            texts << grid.TextMatrix(row, col);
        return texts;
    }

    // Keys of M001, the title each test shows; other (M002) only holds records that must stay out.
    demo::FixtureBuilder::TitleKeys title;
    demo::FixtureBuilder::TitleKeys other;
};

// One record state: the flag and end date written to the record, and the status text and row
// colours the tab must show for them.
struct StateCase {
    const char* label;
    const char* flag;
    const char* endDate;  // nullptr: none
    const char* text;
    qint32 fore;
    qint32 back;
};

// The server's date is 2026-12-01.
const StateCase kWaitingStates[] = {
    {"waiting, its last day today", "0", "2026-12-01", "申请中", ui::vbBlack, kPlain},
    {"waiting, its last day yesterday", "0", "2026-11-30", "申请中", ui::vbRed, kPlain},
    {"waiting, no last day", "0", nullptr, "申请中", ui::vbRed, kPlain},
    {"another state outside the table", "7", "2026-01-01", "7", ui::vbBlack, kPlain},
};

TEST_F(ItemRecordTabs, the_request_tab_shows_states_expiry_and_names_in_request_order)
{
    // Starts from the waiting states shared with the reservation tab, then adds the three final
    // states; the first of these has a different text on each tab.
    std::vector<StateCase> cases(std::begin(kWaitingStates), std::end(kWaitingStates));
    cases.push_back({"allocated, long ended", "1", "2026-01-01", "已划到", ui::vbBlack, kLightBlue});
    cases.push_back({"cancelled", "2", "2026-01-01", "已取消", ui::vbBlack, kCream});
    cases.push_back({"cancelled by the reader", "3", "2026-01-01", "自助取消", ui::vbBlack, kCream});
    // Reader i and daysAgo 30 - i make each request one day newer than the one before, so case i
    // shows in row i + 1 when the tab lists in request order.
    for (size_t i = 0; i < cases.size(); ++i) {
        const qint64 key = library.AddRequest(
            {.reader = reader(static_cast<int>(i)), .title = title, .holding = "A01", .pickup = "B01", .daysAgo = 30 - static_cast<int>(i)});
        // The state is set after the request is added, keyed on the number AddRequest returns. A
        // nullptr end date becomes NULL through quoted.
        session->Execute(QStringLiteral("UPDATE relegate_lst SET relegate_flag = %1, relegate_end_date = %2 WHERE rele_key_no = %3")
                             .arg(quoted(cases[i].flag), quoted(cases[i].endDate))
                             .arg(key));
    }
    // A request of the other title: the row count below allows no room for it.
    library.AddRequest({.reader = reader(50), .title = other, .holding = "A01", .pickup = "B01"});
    // Copy switch or not, every request of the title.
    onlyCopies("92", QStringLiteral("NOTHING"));
    ui::Grid& grid = showTab("M001", "ReleInfo");
    // One header row plus one row per case, so 8 rows for the seven cases.
    ASSERT_EQ(grid.Rows(), static_cast<int>(cases.size()) + 1);
    // Cell (0,0) carries the count of records, 7 here.
    EXPECT_EQ(Str(grid.TextMatrix(0, 0)), std::to_string(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const int row = static_cast<int>(i) + 1;
        // Column 0 numbers the rows from 1, column 7 holds the reader id and column 13 the state
        // text.
        expectRow(grid, row,
                  {{0, QString::number(row)}, {1, "I242/1"}, {2, "总馆"}, {6, "分馆"}, {7, QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'))},
                   {9, "文学院"}, {10, "教师"}, {13, QString::fromUtf8(cases[i].text)}},
                  cases[i].fore, cases[i].back);
    }
}

TEST_F(ItemRecordTabs, the_allocation_tab_shows_stages_names_and_codes_and_follows_the_copy_switch)
{
    // Stages 1 to 6 each map to a text; 9 has none and shows as its own code.
    const char* stages[] = {"1", "2", "3", "4", "5", "6", "9"};
    const char* texts[] = {"划到", "交接", "借出", "还回", "回库", "还书划到", "9"};
    for (int i = 0; i < 7; ++i) {
        const qint64 request = library.AddRequest({.reader = reader(i), .title = title, .holding = "A01", .pickup = "B01"});
        const auto keys = copy(i);
        // Allocated 20 - i days ago, so copy i is expected in row i + 1.
        library.AddArrival({.request = request, .copy = keys, .allocatedDaysAgo = 20 - i});
        // Stage, finding location and returning location are set by the copy's property number.
        // Columns 16 and 17 show these codes as stored, while column 15 shows a location name.
        session->Execute(QStringLiteral("UPDATE relegate_arri_lst SET relegate_end_flag = '%1', relegate_find_location = 'B01', "
                                        "relegate_ret_location = 'A01' WHERE prop_no = '%2'")
                             .arg(QLatin1String(stages[i]), keys.propNo));
    }
    ui::Grid& grid = showTab("M001", "ReleArri");
    ASSERT_EQ(grid.Rows(), 8);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(stages[i]);
        const int row = i + 1;
        // No stage fixes a colour here: the foreground only has to match column 0, and so does the
        // background.
        expectRow(grid, row,
                  {{0, QString::number(row)}, {2, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {4, "总馆"}, {15, "分馆"},
                   {16, "B01"}, {17, "A01"}, {19, QString::fromUtf8(texts[i])}},
                  grid.CellForeColor(row, 0), kPlain);
    }
    // The term has blanks and lower case, yet the expected result is P0003, so the term is trimmed
    // and matched without regard to case.
    onlyCopies("92", QStringLiteral(" p0003 "));
    // The same grid is read again, so the test relies on showTab refilling the grid it returned
    // before.
    showTab("M001", "ReleArri");
    EXPECT_EQ(column(grid, 2), QStringList({"P0003"}));
    EXPECT_EQ(Str(grid.TextMatrix(0, 0)), "1");
    // The request tab ignores the switch: the header and all seven requests remain.
    showTab("M001", "ReleInfo");
    EXPECT_EQ(grid.Rows(), 8);
}

TEST_F(ItemRecordTabs, the_reservation_tab_shows_states_and_expiry_and_leaves_out_a_missing_reader)
{
    std::vector<StateCase> cases(std::begin(kWaitingStates), std::end(kWaitingStates));
    cases.push_back({"arrived, long ended", "1", "2026-01-01", "已到书", ui::vbBlack, kLightBlue});
    cases.push_back({"cancelled", "2", "2026-01-01", "已取消", ui::vbBlack, kCream});
    cases.push_back({"cancelled by the reader", "3", "2026-01-01", "自助取消", ui::vbBlack, kCream});
    for (size_t i = 0; i < cases.size(); ++i) {
        // Reader i and daysAgo 30 - i put the oldest first, so case i is expected in row i + 1.
        const auto keys = library.AddReservation(
            {.reader = reader(static_cast<int>(i)), .title = title, .location = "A01", .pickup = "B01", .daysAgo = 30 - static_cast<int>(i)});
        // The reservation is found by certificate id, which is unique because each case has its
        // own reader.
        session->Execute(QStringLiteral("UPDATE preg_lst SET preg_flag = %1, preg_end_date = %2 WHERE cert_id = '%3'")
                             .arg(quoted(cases[i].flag), quoted(cases[i].endDate), keys.reader));
    }
    library.AddReservation({.reader = reader(50), .title = other});
    // A reservation of this title under a certificate id that has no reader; the row count below
    // shows the tab leaves it out.
    database.run({"INSERT INTO preg_lst (cert_id, call_no, location, preg_date, preg_end_date, preg_flag) "
                  "VALUES ('NOBODY', 'I242/1', 'A01', '2026-11-01 10:00:00', '2026-12-31', '0')"});
    ui::Grid& grid = showTab("M001", "PregInfo");
    ASSERT_EQ(grid.Rows(), static_cast<int>(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const int row = static_cast<int>(i) + 1;
        // Column 0 stays empty here, unlike the request tab's numbering, and column 6 holds the
        // reader id.
        expectRow(grid, row,
                  {{0, ""}, {2, "总馆"}, {6, QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'))}, {11, "分馆"},
                   {13, QString::fromUtf8(cases[i].text)}},
                  cases[i].fore, cases[i].back);
    }
}

TEST_F(ItemRecordTabs, the_hold_tab_shows_states_expiry_and_transport_and_follows_the_copy_switch)
{
    struct Case {
        const char* label;
        const char* flag;
        const char* keepEnd;
        const char* take;
        const char* text;
        const char* transport;
        qint32 fore;
        qint32 back;
    } const cases[] = {
        {"waiting, kept until today", "0", "2026-12-01", "1", "待借", "运送中", ui::vbBlack, kPlain},
        {"waiting, kept until yesterday", "0", "2026-11-30", "0", "待借", "已到馆", ui::vbRed, kPlain},
        {"waiting, no keep end", "0", nullptr, nullptr, "待借", "已到馆", ui::vbRed, kPlain},
        {"lent", "1", "2026-01-01", "0", "已借出", "已到馆", ui::vbBlack, kLightBlue},
        {"deleted", "2", "2026-01-01", "0", "已删除", "已到馆", ui::vbBlack, kCream},
        {"outside the table", "8", "2026-01-01", "0", "8", "已到馆", ui::vbBlack, kPlain},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Each hold needs a reservation and a copy. Arriving 20 - i days ago puts case i in row i
        // + 1.
        const auto reservation = library.AddReservation({.reader = reader(i), .title = title, .location = "A01", .pickup = "B01"});
        const auto keys = copy(i);
        library.AddReservationArrival({.reservation = reservation, .copy = keys, .arrivedDaysAgo = 20 - i});
        // take_flag picks the transport text: in these cases a 1 shows one text, while a 0 or NULL
        // shows the other.
        session->Execute(QStringLiteral("UPDATE preg_arri_lst SET pregarri_deal_flag = %1, keep_end_date = %2, take_flag = %3 "
                                        "WHERE prop_no = '%4'")
                             .arg(quoted(cases[i].flag), quoted(cases[i].keepEnd), quoted(cases[i].take), keys.propNo));
    }
    ui::Grid& grid = showTab("M001", "PregArri");
    ASSERT_EQ(grid.Rows(), static_cast<int>(std::size(cases)) + 1);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].label);
        // Column 3 holds the barcode, 15 the state text and 16 the transport text.
        expectRow(grid, i + 1,
                  {{0, ""}, {3, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'))}, {4, "总馆"}, {13, "分馆"},
                   {15, QString::fromUtf8(cases[i].text)}, {16, QString::fromUtf8(cases[i].transport)}},
                  cases[i].fore, cases[i].back);
    }
    // With path 93 the term is matched against barcodes, and lower-case b0004 finds B0004.
    onlyCopies("93", QStringLiteral("b0004"));
    showTab("M001", "PregArri");
    EXPECT_EQ(column(grid, 3), QStringList({"B0004"}));
}

TEST_F(ItemRecordTabs, the_fine_tab_shows_overdue_time_amounts_and_states_and_goes_on_past_an_unreadable_date)
{
    struct Case {
        const char* label;
        const char* unit;
        const char* due;
        const char* returned;
        const char* flag;
        const char* overdue;
        const char* state;
        qint32 fore;
    } const cases[] = {
        // The first row's return date cannot be read; the rows after it are
        // filled all the same.
        {"an empty return date", "D", "2021-09-10", nullptr, "0", "2021-09-10", "未处理", ui::vbRed},
        {"three days", "D", "2021-09-10", "2021-09-13", "1", "3天", "处理完毕", kNavy},
        {"three hours, due stored without a blank", "H", "2021-09-1010:00:00", "2021-09-10 13:30:00", "0", "3小时", "未处理",
         ui::vbRed},
        {"one hour mark passed", "H", "2021-09-10 10:59:00", "2021-09-10 11:01:00", "1", "1小时", "处理完毕", kNavy},
        {"another unit", "W", "2021-09-10", "2021-09-20", "0", "2021-09-10", "未处理", ui::vbRed},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Each copy at its own location, so that the rows come in this order.
        const QString location = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        // Location i is named after i, and column 4 is checked against that name.
        library.AddLocation({.code = location, .name = QStringLiteral("书库%1").arg(i)});
        const auto keys = copy(i, location);
        // Unit, dates and state are then overwritten by property number. fine_amt 2 and a NULL
        // real_fine_amt are expected to show as 2.00 and 0.00.
        library.AddFine({.reader = reader(i), .copy = keys});
        session->Execute(QStringLiteral("UPDATE exceed_fine_lst SET time_unit = %1, norm_ret_date = %2, ret_date = %3, "
                                        "debt_deal_flag = %4, fine_amt = 2, real_fine_amt = NULL WHERE prop_no = '%5'")
                             .arg(quoted(cases[i].unit), quoted(cases[i].due), quoted(cases[i].returned), quoted(cases[i].flag),
                                  keys.propNo));
    }
    ui::Grid& grid = showTab("M001", "ExceedInfo");
    ASSERT_EQ(grid.Rows(), static_cast<int>(std::size(cases)) + 1);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].label);
        // Column 11 with unit D: 09-10 to 09-13 gives 3 days. With H, hours are counted as clock
        // hours passed: 10:00 to 13:30 gives 3, and 10:59 to 11:01 gives 1. With unit W, or with
        // no return date, the column shows the due date instead. Flag 0 makes the row red and flag
        // 1 makes it navy.
        expectRow(grid, i + 1,
                  {{2, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {4, QStringLiteral("书库%1").arg(i)},
                   {11, QString::fromUtf8(cases[i].overdue)}, {12, "2.00"}, {13, "0.00"},
                   {16, QString::fromUtf8(cases[i].state)}, {19, QString::fromUtf8(cases[i].unit)}},
                  cases[i].fore, kPlain);
    }
    // With path 92 the term is matched against property numbers, and P0002 is case 2.
    onlyCopies("92", QStringLiteral("P0002"));
    showTab("M001", "ExceedInfo");
    EXPECT_EQ(column(grid, 2), QStringList({"P0002"}));
}

TEST_F(ItemRecordTabs, the_loss_tab_shows_types_with_a_pending_one_red_and_follows_the_copy_switch)
{
    // Types 1 to 4 map to texts; 7 has none and shows as its code.
    const char* types[] = {"1", "2", "3", "4", "7"};
    const char* texts[] = {"赔书", "赔钱", "赔退", "赔书预处理", "7"};
    for (int i = 0; i < 5; ++i) {
        const auto keys = copy(i);
        // Compensated 20 - i days ago, so copy i is expected in row i + 1.
        library.AddCompensation({.reader = reader(i), .copy = keys, .daysAgo = 20 - i});
        session->Execute(QStringLiteral("UPDATE lost_recoup_lst SET recoup_type = '%1' WHERE prop_no = '%2'")
                             .arg(QLatin1String(types[i]), keys.propNo));
    }
    ui::Grid& grid = showTab("M001", "LostInfo");
    ASSERT_EQ(grid.Rows(), 6);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(types[i]);
        // Only type 4 (i == 3) is expected in red; every other type is black.
        expectRow(grid, i + 1, {{2, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {4, "总馆"}, {15, QString::fromUtf8(texts[i])}},
                  i == 3 ? ui::vbRed : ui::vbBlack, kPlain);
    }
    // P0001 is case 1, the only row that should stay under the switch.
    onlyCopies("92", QStringLiteral("P0001"));
    showTab("M001", "LostInfo");
    EXPECT_EQ(column(grid, 2), QStringList({"P0001"}));
}

TEST_F(ItemRecordTabs, the_violation_tab_shows_states_and_names_and_ignores_the_copy_switch)
{
    // Only code 01 has a name; case 77 expects a code without a name to show as itself in column
    // 9.
    library.AddViolationCode({.code = "01", .name = "污损图书"});
    struct Case {
        const char* code;
        const char* state;
        const char* name;
        const char* text;
        qint32 fore;
    } const cases[] = {
        {"01", "0", "污损图书", "已处理", kNavy},
        {"01", "1", "污损图书", "停借", ui::vbRed},
        {"01", "5", "污损图书", "5", ui::vbBlack},
        {"77", "2", "77", "罚款", ui::vbRed},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QString location = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        library.AddLocation({.code = location, .name = QStringLiteral("书库%1").arg(i)});
        const auto keys = copy(i, location);
        // Each violation is added with code 01, then its code and deal state are overwritten by
        // property number.
        library.AddViolation({.reader = reader(i), .code = "01", .copy = keys});
        session->Execute(QStringLiteral("UPDATE reader_volt_lst SET volt_code = '%1', volt_deal_flag = '%2' WHERE prop_no = '%3'")
                             .arg(QLatin1String(cases[i].code), QLatin1String(cases[i].state), keys.propNo));
    }
    // The switch is ticked with a term that matches only P0001, yet all four rows are expected.
    onlyCopies("92", QStringLiteral("P0001"));
    ui::Grid& grid = showTab("M001", "VoltInfo");
    ASSERT_EQ(grid.Rows(), static_cast<int>(std::size(cases)) + 1);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].state);
        // State 0 is navy, states 1 and 2 are red, and state 5, which has no text, is black and
        // shows its code.
        expectRow(grid, i + 1,
                  {{2, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {9, QString::fromUtf8(cases[i].name)},
                   {15, QString::fromUtf8(cases[i].text)}},
                  cases[i].fore, kPlain);
    }
}

TEST_F(ItemRecordTabs, the_processing_and_transfer_tabs_show_texts_and_leave_out_rows_without_their_batch)
{
    // Two copies at different locations, each processed in its own batch.
    const auto first = copy(1);
    const auto second = copy(2, "B01");
    library.AddProcessing({.copy = first, .type = demo::FixtureBuilder::ProcessingType::Repair, .batch = "XB01"});
    library.AddProcessing({.copy = second, .type = demo::FixtureBuilder::ProcessingType::Gift, .batch = "XB02",
                           .batchFinished = true});
    // Batch XB02 gets a type code and source state for which row 2 expects empty texts, and its
    // state flag is set to NULL. The NOBATCH log row has no batch.
    database.run({"UPDATE deal_log SET source_state = '41' WHERE deal_batch_no = 'XB01'",
                  "UPDATE deal_log SET deal_type_code = '06', source_state = '99' WHERE deal_batch_no = 'XB02'",
                  "UPDATE deal_batch_lst SET deal_stat_flag = NULL WHERE deal_batch_no = 'XB02'",
                  "INSERT INTO deal_log (prop_no, deal_type_code, deal_batch_no, log_date) VALUES ('P0001', '01', 'NOBATCH', '2026-11-01')"});
    ui::Grid& grid = showTab("M001", "OperateInfo");
    // Header plus XB01 and XB02; the NOBATCH row is left out.
    ASSERT_EQ(grid.Rows(), 3);
    expectRow(grid, 1, {{2, "P0001"}, {4, "总馆"}, {5, "书刊修补"}, {6, "XB01"}, {7, "处理中"}, {9, "可借"}}, grid.CellForeColor(1, 0), kPlain);
    expectRow(grid, 2, {{2, "P0002"}, {4, "分馆"}, {5, ""}, {6, "XB02"}, {7, "处理结束"}, {9, ""}}, grid.CellForeColor(2, 0), kPlain);

    library.AddTransfer({.copy = copy(3), .to = "B01", .batch = "DB01", .daysAgo = 5});
    // A transfer row for P0003 under a batch that does not exist; only the DB01 row is expected.
    database.run({"INSERT INTO goto_detl (prop_no, batch_no, deal_date, src_loca) VALUES ('P0003', 'NOBATCH', '2026-11-01', 'A01')"});
    showTab("M001", "AdjustInfo");
    ASSERT_EQ(grid.Rows(), 2);
    // Columns 6 and 7 show the names of the source and target locations.
    expectRow(grid, 1, {{2, "P0003"}, {5, "DB01"}, {6, "总馆"}, {7, "分馆"}, {8, "可借"}, {9, "可借"}}, grid.CellForeColor(1, 0), kPlain);
}

}  // namespace
