// The reservation and consignment tabs of the reader information window:
// the rows, state texts, location names, colours and queue places of the
// reader's reservations and requests, the copies that came for them, and a
// failed place read.

#include "tests/readers/tabfixture.h"
#include "platform/ui/colors.h"

#include <functional>
#include <optional>

namespace readertest {
namespace {

// Expected background values for some queue and arrival states, compared as plain integers against
// what the grid reports for a row.
constexpr qint32 kLightBlue = 15780518;
constexpr qint32 kCream = 15793151;
// A marker, not a colour: a case that expects it is checked against plainBack(row), whatever
// background the grid would give that row anyway.
constexpr qint32 kPlain = -1;  // the grid's own background

// Declared ahead so that checkQueueTab can take one before its table entries and its two instances
// are defined further down.
struct QueueTab;

// Indexed by QueueRow::title and in the same order as the titles vector that SetUp fills, so index
// 3 is the last title shown on the queue tabs.
const char* const kTitles[] = {"围城", "边城", "家", "子夜"};

class RoadTabs : public ReaderTabTest {
public:
    // Builds the shared library fixture: three locations whose names the tabs show, the four
    // readers kQueue uses, and one title per kTitles entry, each with an author made from its
    // name.
    void SetUp() override
    {
        ReaderTabTest::SetUp();
        library.AddLocation({.code = QStringLiteral("A01"), .name = QStringLiteral("总馆书库")});
        library.AddLocation({.code = QStringLiteral("A02"), .name = QStringLiteral("分馆书库")});
        library.AddLocation({.code = QStringLiteral("B01"), .name = QStringLiteral("东区借书处")});
        for (const char* reader : {"RQ1", "RQ7", "RQ8", "RQ9"})
            library.AddReader({.certId = QString::fromLatin1(reader)});
        for (const char* name : kTitles)
            titles.push_back(library.AddTitle({.title = QString::fromUtf8(name), .author = QStringLiteral("作者") + QString::fromUtf8(name)}));
    }

    // The rows of kQueue added for the tab's table, and the reader's rows
    // checked on the tab.
    void checkQueueTab(const QueueTab& tab);

    // Keys of the titles added in SetUp, at the kTitles index of each; the queue tests look titles
    // up here by QueueRow::title.
    std::vector<demo::FixtureBuilder::TitleKeys> titles;
};

// A row of the queue tables: a request or a reservation of a title at a
// location, and for the reader shown what its tab row shows.
struct QueueRow {
    const char* reader;
    // An index into kTitles and the titles vector.
    int title;
    const char* location;
    // Stored as a request's one-character flag or cast to a reservation state. In kQueue, '1'
    // expects the kLightBlue background, '2' and '3' kCream, '0' and '7' the plain one.
    char flag;
    // The queue number; a row's place is one more than the count of unexpired rows of the same
    // title and location with a lower number.
    int number;
    // An end date before today, or an empty one, leaves the place blank and expects red text; an
    // end date of today still counts as unexpired.
    const char* endDate;
    // More days ago means an earlier date, so kQueue is listed in the order the tab shows the
    // reader's rows.
    int daysAgo;  // its order on the reader's tab, earliest first
    // The reader's row:
    const char* place;
    // Expected text and background colour of the row; background may be kPlain.
    qint32 text;
    qint32 background;
    // The state text each tab is expected to show. The flag '7' row shows "7" on the request tab
    // and an empty state on the reservation tab.
    const char* requestState;
    const char* reservationState;
};

// A row that the tab does not show (another reader's) or whose cells the
// test does not check.
QueueRow unshown(const char* reader, int title, const char* location, char flag, int number, const char* endDate, int daysAgo)
{
    // The display fields are null or zero; checkQueueTab skips every row whose reader is not RQ1
    // before it reads them.
    return {reader, title, location, flag, number, endDate, daysAgo, nullptr, 0, 0, nullptr, nullptr};
}

// Today is 2026-12-01. Title 0 at A01 has a queue of several readers and
// states; the place counts every unexpired row of a lower number, whatever
// its reader or state.
const std::vector<QueueRow> kQueue = {
    unshown("RQ9", 0, "A01", '0', 1, "2026-12-20", 30),
    {"RQ1", 0, "A01", '1', 2, "2026-12-20", 29, "2", ui::vbBlack, kLightBlue, "已划到", "已到书"},
    unshown("RQ8", 0, "A01", '2', 3, "2026-12-20", 28),
    {"RQ1", 0, "A01", '0', 4, "2026-12-01", 27, "4", ui::vbBlack, kPlain, "申请中", "申请中"},
    {"RQ1", 0, "A01", '2', 4, "2026-12-25", 26, "4", ui::vbBlack, kCream, "已取消", "已取消"},
    unshown("RQ7", 0, "A01", '0', 5, "2026-11-30", 25),
    {"RQ1", 0, "A01", '3', 6, "2026-12-02", 24, "6", ui::vbBlack, kCream, "自助取消", "自助取消"},
    {"RQ1", 0, "A02", '2', 9, "2026-12-02", 23, "1", ui::vbBlack, kCream, "已取消", "已取消"},
    {"RQ1", 1, "A01", '0', 1, "2026-11-30", 22, "", ui::vbRed, kPlain, "申请中", "申请中"},
    {"RQ1", 2, "A01", '0', 1, "", 21, "", ui::vbRed, kPlain, "申请中", "申请中"},
    {"RQ1", 3, "A01", '7', 3, "2026-12-09", 20, "1", ui::vbBlack, kPlain, "7", ""},
    unshown("RQ9", 3, "A01", '0', 2, "2026-11-29", 19),
};

// Requests or reservations, by the tab.
struct QueueTab {
    // The tab key clicked in the reader window; it also names the trace of each check.
    const char* key;
    // Inserts one QueueRow into this tab's table for the given title.
    std::function<void(demo::FixtureBuilder&, const QueueRow&, const demo::FixtureBuilder::TitleKeys&)> add;
    // Picks which of QueueRow's two expected state texts this tab shows.
    const char* QueueRow::* state;
};

const QueueTab kRequestTab{"ReleInfo",
                           [](demo::FixtureBuilder& library, const QueueRow& q, const demo::FixtureBuilder::TitleKeys& title) {
                               library.AddRequest({.reader = QString::fromLatin1(q.reader),
                                                   .title = title,
                                                   .holding = QString::fromLatin1(q.location),
                                                   .pickup = QStringLiteral("B01"),
                                                   .daysAgo = q.daysAgo,
                                                   .flag = QString(QChar::fromLatin1(q.flag)),
                                                   .endDate = QString::fromLatin1(q.endDate),
                                                   .queueNumber = q.number,
                                                   .sendAddress = QStringLiteral("东区三号楼")});
                           },
                           &QueueRow::requestState};
const QueueTab kReservationTab{"PregInfo",
                               [](demo::FixtureBuilder& library, const QueueRow& q, const demo::FixtureBuilder::TitleKeys& title) {
                                   library.AddReservation({.reader = QString::fromLatin1(q.reader),
                                                           .title = title,
                                                           .location = QString::fromLatin1(q.location),
                                                           .pickup = QStringLiteral("B01"),
                                                           .daysAgo = q.daysAgo,
                                                           .keepDays = 15,
                                                           .state = static_cast<demo::FixtureBuilder::ReservationState>(q.flag),
                                                           .endDate = QString::fromLatin1(q.endDate),
                                                           .queueNumber = q.number,
                                                           .sendAddress = QStringLiteral("东区三号楼")});
                               },
                               &QueueRow::reservationState};

void RoadTabs::checkQueueTab(const QueueTab& tab)
{
    // Lets the body read like the tests while it runs against this fixture.
    RoadTabs& test = *this;
    SCOPED_TRACE(tab.key);
    // Every row is added, other readers' rows too, because their numbers count toward RQ1's
    // places.
    for (const QueueRow& q : kQueue)
        tab.add(test.library, q, test.titles[static_cast<size_t>(q.title)]);
    test.open(QStringLiteral("RQ1"));
    // The count is taken after the window opens, so only the statements run by the tab click are
    // measured.
    const qint64 calls = LIB_DB_ServerCalls();
    ui::Grid& grid = test.click(tab.key);
    int row = 0;
    for (const QueueRow& q : kQueue) {
        if (QByteArray(q.reader) != "RQ1")
            continue;
        // The grid row counter advances only on RQ1 rows, matching both the displayed sequence
        // number and the row index.
        ++row;
        SCOPED_TRACE(row);
        const auto& title = test.titles[static_cast<size_t>(q.title)];
        // The date the row was made, daysAgo before the fixture's today.
        const std::string name = Str(test.library.Today().addDays(-q.daysAgo).toString(QStringLiteral("yyyy-MM-dd")));
        // kQueue uses only A01 and A02, so any other code takes the A02 name here.
        const std::string location = QByteArray(q.location) == "A01" ? "总馆书库" : "分馆书库";
        const std::string titleText = kTitles[q.title];
        // Column 0 holds the row's sequence number, counted from 1.
        EXPECT_EQ(Str(grid.TextMatrix(row, 0)), std::to_string(row));
        EXPECT_EQ(test.cells(row), Cells({Str(title.callNo), titleText, "作者" + titleText, location, name, q.endDate, "15", q.place,
                                          "东区借书处", "东区三号楼", q.*tab.state}));
        EXPECT_EQ(test.textColour(row), q.text);
        // A kPlain expectation is resolved to whatever the grid paints for an uncoloured row at
        // that index.
        EXPECT_EQ(test.backColour(row), q.background == kPlain ? test.plainBack(row) : q.background);
    }
    // One header row plus each RQ1 row; with the checks above, the first row carries title 0 and
    // the last title 3, which confirms the ordering.
    ASSERT_EQ(grid.Rows(), row + 1);
    EXPECT_EQ(Str(grid.TextMatrix(1, 2)), "围城");
    EXPECT_EQ(Str(grid.TextMatrix(row, 2)), "子夜");
    // The header's first cell shows the number of rows listed.
    EXPECT_EQ(Str(grid.TextMatrix(0, 0)), std::to_string(row));
    // The main query, the places in one statement and the records in a few:
    // not a statement per row.
    EXPECT_LE(LIB_DB_ServerCalls() - calls, 5);
    // Redraw is checked so that a fill that switched drawing off must have switched it back on.
    EXPECT_TRUE(grid.Redraw());
    // The fill must not raise any message box.
    EXPECT_EQ(test.messages.messages().size(), 0u);
}

TEST_F(RoadTabs, requests_show_their_places_states_and_colours)
{
    checkQueueTab(kRequestTab);
}

TEST_F(RoadTabs, reservations_show_their_places_states_and_colours)
{
    checkQueueTab(kReservationTab);
}

TEST_F(RoadTabs, a_tab_without_rows_shows_its_header_only)
{
    // All four tabs are checked the same way.
    for (const char* key : {"PregInfo", "PregArriInfo", "ReleInfo", "ReleArriInfo"}) {
        SCOPED_TRACE(key);
        ui::Grid& grid = show(QStringLiteral("RQ1"), key);
        EXPECT_EQ(grid.Rows(), 1);
        // With no rows, the header count cell stays empty rather than showing zero.
        EXPECT_EQ(Str(grid.TextMatrix(0, 0)), "");
        EXPECT_TRUE(grid.Redraw());
    }
}

TEST_F(RoadTabs, a_failed_place_read_ends_the_fill_at_its_row_and_is_reported_once)
{
    for (const QueueTab* tab : {&kRequestTab, &kReservationTab}) {
        SCOPED_TRACE(tab->key);
        // Row 1 needs no place; row 2 is the first that does.
        tab->add(library, unshown("RQ1", 1, "A01", '0', 1, "2026-11-30", 22), titles[1]);
        // Number 2 with a lower-numbered row present, so its place is read through the failing
        // count statement.
        tab->add(library, unshown("RQ1", 0, "A01", '1', 2, "2026-12-20", 21), titles[0]);
        tab->add(library, unshown("RQ1", 2, "A01", '2', 1, "2026-12-20", 20), titles[2]);
        open(QStringLiteral("RQ1"));
        // Every select containing count(*) fails, so the place statement is the one that fails.
        LIB_DB_SetSelectFaultForTests([](const QString& sql) { return sql.contains(QLatin1String("count(*)")); });
        // One Ok answer is queued for the error box, and stepsLeft must reach zero afterwards. The
        // request tab expects one message and the reservation tab two.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        ui::Grid& grid = click(tab->key);
        // The fault is cleared before any further query, so the later checks and the next tab's
        // fill run normally.
        LIB_DB_SetSelectFaultForTests({});
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.messages().size(), tab == &kRequestTab ? 1u : 2u);
        ASSERT_EQ(grid.Rows(), 4);
        // Row 1 needed no place, so it was filled through to its state cell before the failure.
        EXPECT_EQ(cells(1)[10].empty(), false);
        const Cells second = cells(2);
        EXPECT_EQ(Str(grid.TextMatrix(2, 0)), "2");
        // On the failing row, the sequence number and the cells up to keep days are set; from the
        // place cell on, every cell is empty.
        EXPECT_EQ(second[6], "15");
        for (size_t c = 7; c < second.size(); ++c)
            EXPECT_EQ(second[c], "") << c + 1;
        EXPECT_EQ(textColour(2), ui::vbBlack);
        EXPECT_EQ(backColour(2), plainBack(2));
        // Row 3 is never filled: all 11 cells are blank and it has no sequence number, though the
        // grid already has room for it.
        EXPECT_EQ(cells(3), Cells(11, ""));
        EXPECT_EQ(Str(grid.TextMatrix(3, 0)), "");
        EXPECT_TRUE(grid.Redraw());
        // Closing the form and emptying both queue tables makes the second tab start from its own
        // three rows only.
        LIB_UnloadForm(window);
        database.run({"DELETE FROM relegate_lst", "DELETE FROM preg_lst"});
    }
}

// Only the request table is filled; the statement below reads relegate_lst alone.
TEST_F(RoadTabs, the_place_query_of_one_row_runs_as_the_server_reads_it_on_both_backends)
{
    for (const QueueRow& q : kQueue)
        kRequestTab.add(library, q, titles[static_cast<size_t>(q.title)]);
    // A row's own place query, with the blank inside its comparison: the
    // unexpired rows of title 0 at A01 before number 6.
    gstrSQL = QStringLiteral(
                  " SELECT call_no,cert_id,location,relegate_date,relegate_no,relegate_end_date,relegate_keep_days,relegate_location ") +
              QStringLiteral("   FROM relegate_lst ") + QStringLiteral("  WHERE call_no = ") + LIB_SqlQuote(titles[0].callNo) +
              QStringLiteral("    AND location = 'A01'") + QStringLiteral("    AND relegate_end_date > =") + LIB_SqlQuote("2026-12-01") +
              QStringLiteral("    AND relegate_no < ") + QStringLiteral("6");
    SelectResult ahead;
    ASSERT_EQ(LIB_DB_Select(gstrSQL, ahead, 0), 0) << Str(LastError.gstrErrDesc);
    // Numbers 1 to 4 are unexpired and counted, the two rows at 4 included; number 5 ended the day
    // before today and is left out. That gives 5, so the tab's place for number 6 shows "6".
    EXPECT_EQ(ahead.RowCount(), 5);
}

// ---------------------------------------------------------------------------
// Arrivals

TEST_F(RoadTabs, reservation_arrivals_show_their_states_transit_and_colours)
{
    using State = demo::FixtureBuilder::ReservationArrivalState;
    struct Case {
        State state;
        int arrivedDaysAgo;
        // The keep end date is today minus arrivedDaysAgo plus keepDays: the first case gives 10
        // back and 7 on, three days past, and the third gives today.
        int keepDays;  // keep_end_date from the arrival
        // The case with the value "1" expects one transit text; "0", no value and an empty string
        // all expect the other.
        std::optional<QString> takeFlag;
        const char* transit;
        const char* stateText;
        qint32 text;
        qint32 background;
    } cases[] = {
        {State::Waiting, 10, 7, QStringLiteral("1"), "运送中", "待借", ui::vbRed, kPlain},     // kept until 11-28
        {State::Waiting, 3, 5, QStringLiteral("0"), "已到馆", "待借", ui::vbBlack, kPlain},    // until 12-03
        {State::Waiting, 2, 2, std::nullopt, "已到馆", "待借", ui::vbBlack, kPlain},           // until today
        {State::Lent, 20, 7, QString(), "已到馆", "已借出", ui::vbBlack, kLightBlue},           // past, but lent
        {State::Deleted, 15, 7, QStringLiteral("0"), "已到馆", "已删除", ui::vbBlack, kCream},
        {static_cast<State>('5'), 12, 3, QStringLiteral("0"), "已到馆", "5", ui::vbBlack, kPlain},
    };
    std::vector<demo::FixtureBuilder::CopyKeys> copies;
    int number = 0;
    for (const Case& c : cases) {
        // Each case gets its own title, named from its position starting at 1, so a shown row can
        // be traced back to its case.
        const auto title = library.AddTitle({.title = QStringLiteral("书%1").arg(++number), .author = QStringLiteral("著者%1").arg(number)});
        const auto copy = library.AddCopy({.title = title, .location = QStringLiteral("A01")});
        const auto reservation = library.AddReservation(
            {.reader = QStringLiteral("RQ1"), .title = title, .location = QStringLiteral("A01"), .pickup = QStringLiteral("B01"), .daysAgo = 40});
        library.AddReservationArrival({.reservation = reservation,
                                       .copy = copy,
                                       .state = c.state,
                                       .arrivedDaysAgo = c.arrivedDaysAgo,
                                       .keepDays = c.keepDays,
                                       .worker = QStringLiteral("0007"),
                                       .takeFlag = c.takeFlag});
        copies.push_back(copy);
    }
    ui::Grid& grid = show(QStringLiteral("RQ1"), "PregArriInfo");
    // Oldest arrival first.
    const int order[] = {3, 4, 5, 0, 1, 2};
    ASSERT_EQ(grid.Rows(), 7);
    for (int row = 1; row <= 6; ++row) {
        const int i = order[row - 1];
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const Cells shown = cells(row);
        EXPECT_EQ(shown[0], Str(copies[static_cast<size_t>(i)].callNo));
        EXPECT_EQ(shown[1], Str(copies[static_cast<size_t>(i)].propNo));
        EXPECT_EQ(shown[2], Str(copies[static_cast<size_t>(i)].barcode));
        EXPECT_EQ(shown[3], Str(QStringLiteral("书%1").arg(i + 1)));
        EXPECT_EQ(shown[4], Str(QStringLiteral("著者%1").arg(i + 1)));
        // The keep end date shown is the date the arrival's keep period runs out.
        EXPECT_EQ(shown[7], Str(library.Today().addDays(-c.arrivedDaysAgo + c.keepDays).toString(QStringLiteral("yyyy-MM-dd"))));
        EXPECT_EQ(shown[8], std::to_string(c.keepDays));
        EXPECT_EQ(shown[9], "总馆书库");
        EXPECT_EQ(shown[10], "0007");
        EXPECT_EQ(shown[11], "东区借书处");
        EXPECT_EQ(shown[13], c.transit);
        EXPECT_EQ(shown[14], c.stateText);
        EXPECT_EQ(textColour(row), c.text);
        EXPECT_EQ(backColour(row), c.background == kPlain ? plainBack(row) : c.background);
    }
    EXPECT_TRUE(grid.Redraw());
}

TEST_F(RoadTabs, consignment_arrivals_show_each_stage_of_the_road_with_its_three_locations)
{
    using Stage = demo::FixtureBuilder::ArrivalStage;
    struct Case {
        Stage stage;
        const char* text;
        bool returned;
    } cases[] = {
        {Stage::Allocated, "划到", false}, {Stage::Received, "交接", false}, {Stage::Collected, "借出", false},
        {Stage::Returned, "还回", true},   {Stage::CheckedIn, "回库", true},
    };
    int number = 0;
    for (const Case& c : cases) {
        const auto title = library.AddTitle({.title = QStringLiteral("书%1").arg(++number), .author = QStringLiteral("著者%1").arg(number)});
        const auto copy = library.AddCopy({.title = title, .location = QStringLiteral("A02")});
        const qint64 request = library.AddRequest(
            {.reader = QStringLiteral("RQ1"), .title = title, .holding = QStringLiteral("A02"), .pickup = QStringLiteral("B01"), .daysAgo = 30});
        // allocatedDaysAgo runs 19, 18, 17, 16 and 15, so case order is also oldest-first and grid
        // row n holds case n-1.
        library.AddArrival({.request = request, .copy = copy, .stage = c.stage, .allocatedDaysAgo = 20 - number, .worker = QStringLiteral("0009")});
    }
    open(QStringLiteral("RQ1"));
    const qint64 calls = LIB_DB_ServerCalls();
    ui::Grid& grid = click("ReleArriInfo");
    // The tab's fill must stay within four statements after the window is open.
    EXPECT_LE(LIB_DB_ServerCalls() - calls, 4);
    ASSERT_EQ(grid.Rows(), 6);
    for (int row = 1; row <= 5; ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row - 1];
        const Cells shown = cells(row);
        EXPECT_EQ(shown[3], Str(QStringLiteral("书%1").arg(row)));
        EXPECT_EQ(shown[4], Str(QStringLiteral("著者%1").arg(row)));
        EXPECT_EQ(shown[5], "分馆书库");
        EXPECT_EQ(shown[9], "10");
        // Column 11 is empty exactly for the stages before the return.
        EXPECT_EQ(shown[11].empty(), !c.returned);
        EXPECT_EQ(shown[12], "东区借书处");
        EXPECT_EQ(shown[13], "分馆书库");
        // Column 14 shows the pickup location's name only for returned stages; the holding
        // location's name shows in columns 5 and 13 at every stage.
        EXPECT_EQ(shown[14], c.returned ? "东区借书处" : "");
        EXPECT_EQ(shown[16], c.text);
        EXPECT_EQ(shown[17], "0009");
        // This tab colours nothing.
        EXPECT_EQ(textColour(row), plainText(row));
        EXPECT_EQ(backColour(row), plainBack(row));
    }
}

}  // namespace
}  // namespace readertest
