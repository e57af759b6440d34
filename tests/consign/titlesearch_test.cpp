/*
 * Tests the consign desk's title search, which turns a typed or scanned request into rows of the
 * desk's title grid: one row per title that has a call number, then location rows with copy
 * counts, open requests and a submit button for locations on other campuses. The fixture builds a
 * test database with five locations and loads the globals the desk reads: location names, one rule
 * composition, the workstation's campus and the MARC display fields. It then opens a desk with a
 * reader loaded, and TearDown clears those globals again. Tests drive the desk through search(),
 * which sets the query field and text and calls SearchApplyTitles, and read the grid back through
 * titleRow and locationRow. Several tests change the title batch size to check three things:
 * batched listing matches one-by-one reads, the first batch is painted early, and a cancelled
 * progress window leaves the desk usable.
 */
#include "consign/desk/frmConsign.h"
#include "consign/desk/titlesearch.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/progresswindow.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "tests/support/paintwatch.h"
#include "tests/support/progresscancel.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using demo::FixtureBuilder;
using testsupport::MakeResult;

using testsupport::Str;

// The columns 1 to 4 of a title row as the worker sees them, with the
// entries of a drop-down cell and the one chosen.
struct TitleRow {
    // Column 1's text; for a drop-down cell this is the entry the desk chose, so a test can check
    // the choice apart from the list.
    std::string callNo;
    std::vector<std::string> entries;  // empty for a plain cell
    std::string title, author, publisher;

    // The defaulted equality compares all five members, so a drop-down row never equals a plain
    // row with the same texts.
    bool operator==(const TitleRow&) const = default;
};

// Lets gtest print a TitleRow in failure messages; for example a row with call number A12 and
// entries A1, A12, B1 prints as "A12 [A1 A12 B1 ] title / author / publisher".
std::ostream& operator<<(std::ostream& out, const TitleRow& row)
{
    out << row.callNo << " [";
    for (const std::string& entry : row.entries)
        out << entry << ' ';
    return out << "] " << row.title << " / " << row.author << " / " << row.publisher;
}

using testsupport::CancelWhenShown;

using testsupport::PaintWatch;

// Runs a check each time the search's progress window shows.
class WhenProgressShown : public QObject {
public:
    // The filter is installed on the application, so it sees the Show events of every object and
    // not only of one window; the destructor removes it so the callback never outlives the test
    // case that captured its locals.
    explicit WhenProgressShown(std::function<void()> check) : m_check(std::move(check)) { qApp->installEventFilter(this); }
    ~WhenProgressShown() override { qApp->removeEventFilter(this); }
    // Counts the showings so a test can compare them with the number it expects.
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a Show of a frmShowRate counts, and the check runs at that moment, so it records
        // the grid as it was just before the progress window came up.
        if (event->type() == QEvent::Show && qobject_cast<frmShowRate*>(watched)) {
            ++shown;
            m_check();
        }
        // Returning false passes the event on, so the progress window still shows as usual.
        return false;
    }

private:
    std::function<void()> m_check;
};

// Each test gets a fresh schema, five locations, the desk's globals and a desk with a reader
// loaded; TearDown undoes the global state.
class TitleSearch : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The schema must exist before FixtureBuilder adds the locations below.
        database.createSchema(*session);
        // A01 and E01 share campus 01, B01 and D01 share campus 05, and C01 alone has 07; with the
        // workstation on 01, only A01 and E01 count as its own campus.
        library.AddLocation({.code = "A01", .name = "总馆书库", .campus = "01"});
        library.AddLocation({.code = "B01", .name = "东校区书库", .campus = "05"});
        library.AddLocation({.code = "C01", .name = "西校区书库", .campus = "07"});
        library.AddLocation({.code = "D01", .name = "南校区书库", .campus = "05"});
        library.AddLocation({.code = "E01", .name = "总馆阅览室", .campus = "01"});
        database.connectClient();

        // What the login and the main window load: the locations' names, one
        // rule composition for every copy and reader, the workstation's campus.
        ASSERT_EQ(LIB_DB_Select("SELECT location, location_name FROM location_lst ORDER BY location", gvarLocation, 0), 0);
        // "*" lets the one composition take every location, so all of them can be listed until a
        // test narrows the pattern.
        setRuleLocations("*");
        // The workstation's campus; the submit-button test swaps in other values.
        gvarLocationProperty = MakeResult({"location_property"}, {{"01"}});
        // The display elements of a CNMARC record: title, author, publisher.
        gMarcShowPara[0].assign(12, MarcParaRow());
        // The author and publisher columns the tests expect come from these display rows, e.g. the
        // fixture record's author through 701a and its publisher through 210c.
        gMarcShowPara[0][2].MarcField = "200f,701a";
        gMarcShowPara[0][8].MarcField = "210c";
        gTitleFieldCN = {"200a", "200e", ""};

        // The reader's type 01 is matched by the "*" reader type of the rule composition.
        reader = library.AddReader({.type = "01"});
        // A QPointer reads null if the window is deleted, so a destroyed desk is never used
        // through a dangling pointer.
        desk = new frmConsign;
        // The desk's current reader, loaded as the cert id and type columns the desk reads from
        // m_varCurRedr.
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id, redr_type_code FROM reader WHERE cert_id='%1'").arg(reader.certId),
                                desk->m_varCurRedr, 0),
                  0);
    }

    void TearDown() override
    {
        // The batch size is global, so it goes back to 500 here and a test that lowers it cannot
        // change the next test.
        consign::SetTitleBatchSize(500);
        gMarcShowPara[0].clear();
        gTitleFieldCN.clear();
        // Emptied so one test's locations, composition, campus or system parameters never reach
        // the next test.
        for (SelectResult* table : {&gvarLocation, &gvarRuleComp, &gvarLocationProperty, &gvarSysParams})
            *table = SelectResult();
        WindowTest::TearDown();
    }

    // One composition row whose location column is the pattern: "*" for all, or a list such as
    // "A01,B01,C01", which drops D01 and E01 from the listing.
    void setRuleLocations(const QString& pattern)
    {
        gvarRuleComp = MakeResult({"no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c", "r_dep_id"},
                                  {{1, "0000000001", pattern, "*", "*", ""}});
    }

    // A search as the request box's Enter runs it.
    qint16 search(int field, const QString& text)
    {
        // Field 0 searches by call number and field 1 by title, as the cases use them; the result
        // is 0 when rows are listed and -1 when the desk reports that nothing was found.
        desk->cmbQuery->setCurrentIndex(field);
        desk->txtApplyBook->setText(text);
        return desk->SearchApplyTitles();
    }

    // A further call number of a title.
    void addCallNo(const FixtureBuilder::TitleKeys& title, const QString& callNo)
    {
        // A second call_no_lst row for the same MARC record; a title with more than one call
        // number gets a drop-down cell in column 1.
        session->Execute(QStringLiteral("INSERT INTO call_no_lst (call_no, marc_rec_no, circ_type_code, lend_grd) "
                                        "VALUES ('%1', '%2', '01', '1')")
                             .arg(callNo, title.marcNo));
    }

    ui::Grid& titles() { return *desk->spdApplyBook; }

    // The entries are read only for combo cells, so a plain cell leaves them empty and compares
    // with TitleRow{..., {}, ...}.
    TitleRow titleRow(int row)
    {
        ui::Grid& grid = titles();
        TitleRow shown{Str(grid.TextMatrix(row, 1)), {}, Str(grid.TextMatrix(row, 2)), Str(grid.TextMatrix(row, 3)),
                       Str(grid.TextMatrix(row, 4))};
        if (grid.CellType(row, 1) == ui::GridCellType::ComboBox) {
            for (const QString& entry : grid.ComboItems(row, 1))
                shown.entries.push_back(Str(entry));
        }
        return shown;
    }

    // The location columns 5 to 8 and 10 of a row, and whether 9 is a button.
    std::vector<std::string> locationRow(int row)
    {
        ui::Grid& grid = titles();
        std::vector<std::string> shown;
        for (int col : {5, 6, 7, 8, 10})
            shown.push_back(Str(grid.TextMatrix(row, col)));
        // "-" stands for any cell that is not a button, so a missing submit button compares as a
        // plain string.
        shown.push_back(grid.CellType(row, 9) == ui::GridCellType::Button ? Str(grid.TextMatrix(row, 9)) : "-");
        return shown;
    }

    // Members are initialized in declaration order: session needs database, and library needs
    // session, so this order must stay.
    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session = database.connect();
    FixtureBuilder library{*session};
    FixtureBuilder::ReaderKeys reader;
    QPointer<frmConsign> desk;
};

// ChosenCallNo scans the list; in call-number mode an equal entry stops the scan, otherwise the
// last entry containing the text wins, and with no such entry, or in any other mode, index 0 is
// taken.
TEST(TitleSearchScan, the_drop_down_chooses_the_exact_call_number_else_the_last_containing_the_text)
{
    const QStringList callNos = {"A1", "A12", "B1"};
    struct Case {
        const char* typed;
        bool callNoMode;
        int chosen;
    } const cases[] = {
        {"A1", true, 0},   // equal: the scan stops there
        {"A", true, 1},    // the last one containing the text
        {"A12", true, 1},
        {"1", true, 2},    // in all three, equal to none: the last
        {"B", true, 2},
        {"Z", true, 0},    // in none: the first
        {"A", false, 0},   // the other fields: always the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(consign::ChosenCallNo(callNos, QString::fromLatin1(c.typed), c.callNoMode), c.chosen) << c.typed << c.callNoMode;
    // With "A1" at both 0 and 2, the scan stops at 0 and never reaches the later duplicate.
    EXPECT_EQ(consign::ChosenCallNo({"A1", "A1X", "A1"}, "A1", true), 0) << "the first equal one stops the scan";
}

// The same title with call numbers A1, A12 and B1 is searched several ways; a second title with A2
// joins the hits for "A" and for the title text.
TEST_F(TitleSearch, the_drop_down_of_a_title_with_several_call_numbers_chooses_by_contains_and_an_exact_match_wins)
{
    const auto title = library.AddTitle({.title = "红楼梦", .callNo = "A1"});
    addCallNo(title, "A12");
    addCallNo(title, "B1");
    // This title also matches "A" and the title search, which is why those cases expect two rows.
    library.AddTitle({.title = "红楼梦新证", .author = "周汝昌", .callNo = "A2"});

    struct Case {
        int field;
        const char* typed;
        int rows;
        const char* chosen;  // row 1's call number
    } const cases[] = {
        {0, "A1", 1, "A1"},
        {0, "A", 2, "A12"},
        {0, "A12", 1, "A12"},
        {0, "B", 1, "B1"},
        {1, "红楼梦", 2, "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The last error's description is printed on failure to show why the search returned
        // non-zero.
        ASSERT_EQ(search(c.field, QString::fromUtf8(c.typed)), 0) << Str(LastError.gstrErrDesc);
        // Each title's row, its locations none (no copies).
        ASSERT_EQ(titles().MaxRows(), c.rows);
        int row = 1;
        // The order of the two titles is not fixed, so the row is looked up by its title text.
        while (titles().TextMatrix(row, 2) != "红楼梦")
            ++row;
        const TitleRow shown = titleRow(row);
        EXPECT_EQ(shown.entries, (std::vector<std::string>{"A1", "A12", "B1"}));
        // For example, "A" is contained in A1 and A12 but equals neither, so the last containing
        // entry, A12, is chosen.
        EXPECT_EQ(shown.callNo, c.chosen);
        EXPECT_EQ(shown.title, "红楼梦");
        EXPECT_EQ(shown.author, "曹雪芹");
        EXPECT_EQ(shown.publisher, "人民文学出版社");
        if (c.rows == 2) {
            // With two rows, the other title is the one not found above.
            const int other = row == 1 ? 2 : 1;
            EXPECT_EQ(titleRow(other), (TitleRow{"A2", {}, "红楼梦新证", "周汝昌", "人民文学出版社"}));
        }
        // Row 1 is the current title, its call number the desk's.
        EXPECT_EQ(Str(titles().TextMatrix(1, 0)), "*");
        // Row 1 is marked current by "*" and its background colour, and the desk's call number
        // follows that row's chosen entry.
        EXPECT_EQ(titles().RowBackColor(1), 0xFFFFC0);
        EXPECT_EQ(Str(desk->m_varCallNo.toText()), Str(titles().TextMatrix(1, 1)));
        EXPECT_EQ(Str(titles().TextMatrix(1, 11)), "1");
    }
}

TEST_F(TitleSearch, a_scan_into_the_request_box_searches_its_trimmed_upper_case_text_and_empties_the_box)
{
    const auto title = library.AddTitle({.callNo = "A1"});
    addCallNo(title, "A12");
    gvarSysParams = MakeResult({"sys_para_code", "sys_para_value"}, {{"22", "CMD-RESTART"}});
    desk->cmbQuery->setCurrentIndex(0);
    // Typed with spaces and in lower case; the row shows A1 rather than A12, the last entry
    // containing "A1", which shows that the text was trimmed and upper-cased before the
    // exact-match scan.
    QTest::keyClicks(desk->txtApplyBook, " a1 ");
    QTest::keyClick(desk->txtApplyBook, Qt::Key_Return);
    ASSERT_EQ(titles().MaxRows(), 1);
    EXPECT_EQ(titleRow(1).callNo, "A1") << "the exact call number, as typed in lower case";
    // The box is emptied once Return has run the search.
    EXPECT_EQ(Str(desk->txtApplyBook->text()), "");
}

TEST_F(TitleSearch, a_search_without_hits_or_without_call_numbers_says_so_and_leaves_the_grid_empty)
{
    const auto title = library.AddTitle({.title = "无索书号", .callNo = "X9"});
    // The title is first found normally, so the later empty results come from the changes made
    // below.
    ASSERT_EQ(search(0, "X"), 0);
    ASSERT_EQ(titles().MaxRows(), 1);
    // Unlinks the only call number from the record, so the title stays findable by its text but
    // has no call number.
    session->Execute(QStringLiteral("UPDATE call_no_lst SET marc_rec_no = NULL WHERE call_no = 'X9'"));

    // The answer is queued before the call that shows the message box, so the modal box is
    // answered without blocking the test.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = "所查询书刊不存在！"});
    // No call number contains "Q", so this is the not-found path.
    EXPECT_EQ(search(0, "Q"), -1);
    ASSERT_FALSE(messages.messages().empty());
    EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
    EXPECT_EQ(titles().MaxRows(), 0);

    // Found by its title, but without a call number.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = "没有符合该读者借阅条件的书刊！"});
    // The title text matches, but with no call number the desk shows a different message and still
    // lists no row.
    EXPECT_EQ(search(1, "无索"), -1);
    EXPECT_EQ(titles().MaxRows(), 0);
}

TEST_F(TitleSearch, locations_are_listed_first_in_the_title_row_then_in_descending_code_order_with_their_counts)
{
    // A01 has two circulating copies with one lent, so it shows 2 and 1; C01 has two copies, but
    // the withdrawn one is not counted, so it shows 1 and 1; E01 has no circulating copy and gets
    // no row.
    const auto title = library.AddTitle({.callNo = "I242/1"});
    // A01 two circulating (one lent), E01 none circulating, B01 one lent,
    // C01 one on the shelf and one withdrawn, D01 one on the shelf.
    const auto a1 = library.AddCopy({.title = title, .location = "A01"});
    library.AddCopy({.title = title, .location = "A01"});
    library.AddCopy({.title = title, .location = "E01", .state = "12"});
    const auto b1 = library.AddCopy({.title = title, .location = "B01"});
    library.AddCopy({.title = title, .location = "C01"});
    library.AddCopy({.title = title, .location = "C01", .state = "12"});
    library.AddCopy({.title = title, .location = "D01"});
    const QString other = library.AddReader({}).certId;
    library.AddLoan({.reader = other, .copy = a1});
    library.AddLoan({.reader = other, .copy = b1});

    ASSERT_EQ(search(0, "I242/1"), 0);
    // Four rows: A01 on the title row, then D01, C01 and B01 in descending code order.
    ASSERT_EQ(titles().MaxRows(), 4);
    using Row = std::vector<std::string>;
    EXPECT_EQ(locationRow(1), (Row{"总馆书库", "2", "1", "0", "A01", "-"}));
    EXPECT_EQ(locationRow(2), (Row{"南校区书库", "1", "1", "0", "D01", "提交"}));
    EXPECT_EQ(locationRow(3), (Row{"西校区书库", "1", "1", "0", "C01", "提交"}));
    EXPECT_EQ(locationRow(4), (Row{"东校区书库", "1", "0", "0", "B01", "提交"}));
    for (int row : {2, 3, 4}) {
        // Location rows after the first leave columns 1 to 4 empty and do not carry the
        // current-row colour.
        EXPECT_EQ(titleRow(row), TitleRow{}) << "a location row has no title columns";
        EXPECT_NE(titles().RowBackColor(row), 0xFFFFC0);
    }
    EXPECT_EQ(Str(titles().TextMatrix(1, 11)), "1");
    // m_blnLocalAvail reflects a copy on the shelf at a location of the workstation's campus: A01
    // still has one.
    EXPECT_TRUE(desk->m_blnLocalAvail) << "A01 has a copy on the shelf";

    // Chosen again, the rows are rebuilt, not added to.
    desk->spdApplyBook_RowChosen(1);
    EXPECT_EQ(titles().MaxRows(), 4);
    EXPECT_EQ(locationRow(4), (Row{"东校区书库", "1", "0", "0", "B01", "提交"}));

    // A location no rule composition takes is not listed.
    setRuleLocations("A01,B01,C01");
    // With D01 and E01 no longer in the composition, only A01, C01 and B01 remain.
    desk->spdApplyBook_RowChosen(1);
    ASSERT_EQ(titles().MaxRows(), 3);
    EXPECT_EQ(locationRow(2), (Row{"西校区书库", "1", "1", "0", "C01", "提交"}));
    EXPECT_EQ(locationRow(3), (Row{"东校区书库", "1", "0", "0", "B01", "提交"}));
}

TEST_F(TitleSearch, the_submit_button_stands_only_on_locations_of_another_campus)
{
    // A01's only copy is lent and B01's only copy is on the shelf; the cases move the workstation
    // between campuses.
    const auto title = library.AddTitle({.callNo = "I242/2"});
    const auto a1 = library.AddCopy({.title = title, .location = "A01"});
    library.AddCopy({.title = title, .location = "B01"});
    library.AddLoan({.reader = library.AddReader({}).certId, .copy = a1});

    struct Case {
        const char* campus;  // the workstation's
        std::vector<std::string> titleRow, furtherRow;
        bool localAvail;
    } const cases[] = {
        // The own campus's A01 has its one copy lent: nothing on the shelf here.
        {"01", {"总馆书库", "1", "0", "0", "A01", "-"}, {"东校区书库", "1", "1", "0", "B01", "提交"}, false},
        {"05", {"总馆书库", "1", "0", "0", "A01", "提交"}, {"东校区书库", "1", "1", "0", "B01", "-"}, true},
        {"09", {"总馆书库", "1", "0", "0", "A01", "提交"}, {"东校区书库", "1", "1", "0", "B01", "提交"}, false},
        // Back on the own campus: the title row's button of the last load goes.
        {"01", {"总馆书库", "1", "0", "0", "A01", "-"}, {"东校区书库", "1", "1", "0", "B01", "提交"}, false},
    };
    ASSERT_EQ(search(0, "I242/2"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.campus);
        // Only the global campus changes; choosing row 1 again reloads the locations with it.
        gvarLocationProperty = MakeResult({"location_property"}, {{QString::fromLatin1(c.campus)}});
        desk->spdApplyBook_RowChosen(1);
        ASSERT_EQ(titles().MaxRows(), 2);
        EXPECT_EQ(locationRow(1), c.titleRow);
        EXPECT_EQ(locationRow(2), c.furtherRow);
        EXPECT_EQ(desk->m_blnLocalAvail, c.localAvail);
    }

    // The campus test by itself: no composition for the values, the own
    // campus, another one, a location without its row.
    setRuleLocations("A01,B01,Z01");
    // C01 is in no composition, giving -1; A01's campus 01 equals the workstation's, giving 0;
    // B01's 05 differs, giving 1; Z01 has no location row but is in the composition, and it also
    // gives 1.
    EXPECT_EQ(desk->CampusOfLocation("C01", "01", "01"), -1);
    EXPECT_EQ(desk->CampusOfLocation("A01", "01", "01"), 0);
    EXPECT_EQ(desk->CampusOfLocation("B01", "01", "01"), 1);
    EXPECT_EQ(desk->CampusOfLocation("Z01", "01", "01"), 1);
}

TEST_F(TitleSearch, open_requests_count_only_while_open_and_not_expired)
{
    // Copies at B01 and C01 give the title two location rows, each with its own request count.
    const auto title = library.AddTitle({.callNo = "I242/3"});
    library.AddCopy({.title = title, .location = "B01"});
    library.AddCopy({.title = title, .location = "C01"});
    struct Request {
        const char* holding;
        int daysAgo;
        int keepDays;
        const char* flag;
    } const requests[] = {
        {"B01", 1, 15, "0"},   // counted
        {"B01", 15, 15, "0"},  // ends today: counted
        {"B01", 16, 15, "0"},  // ended yesterday
        {"B01", 30, 15, "0"},  // ended long ago
        {"B01", 1, 15, "1"},   // allocated
        {"B01", 1, 15, "2"},   // cancelled
        {"B01", 1, 15, "3"},   // cancelled by the reader
        {"C01", 1, 15, "0"},   // another holding location's queue
    };
    // Each request comes from its own new reader, so reader limits cannot hide any of them.
    for (const Request& r : requests) {
        library.AddRequest({.reader = library.AddReader({}).certId, .title = title, .holding = r.holding, .pickup = "A01",
                            .daysAgo = r.daysAgo, .keepDays = r.keepDays, .flag = r.flag});
    }
    // B01 counts the two open requests still in time, the 1-day and 15-day ones; C01 counts its
    // one.
    ASSERT_EQ(search(0, "I242/3"), 0);
    ASSERT_EQ(titles().MaxRows(), 2);
    EXPECT_EQ(Str(titles().TextMatrix(1, 10)), "B01");
    EXPECT_EQ(Str(titles().TextMatrix(1, 8)), "2");
    EXPECT_EQ(Str(titles().TextMatrix(2, 10)), "C01");
    EXPECT_EQ(Str(titles().TextMatrix(2, 8)), "1");
}

// The titles listed a batch at a time are the titles the one-by-one reads
// give, in their order and with their columns, whatever their records hold.
TEST_F(TitleSearch, the_batched_listing_shows_the_rows_the_one_by_one_reads_give)
{
    // Each variant damages the record of one title in its own way; an empty spoil keeps the record
    // as built.
    struct Odd {
        const char* name;
        std::function<void(const FixtureBuilder::TitleKeys&)> spoil;
    };
    const std::vector<Odd> odd = {
        {"a plain record", {}},
        {"several call numbers",
         [&](const FixtureBuilder::TitleKeys& t) {
             // "-2" is inserted before "-1", so the call-number order does not follow insertion
             // order by chance.
             addCallNo(t, t.callNo + "-2");
             addCallNo(t, t.callNo + "-1");
         }},
        {"no call number",
         [&](const FixtureBuilder::TitleKeys& t) {
             session->Execute(QStringLiteral("UPDATE call_no_lst SET marc_rec_no = NULL WHERE marc_rec_no = '%1'").arg(t.marcNo));
         }},
        {"no record text",
         [&](const FixtureBuilder::TitleKeys& t) {
             session->Execute(QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1'").arg(t.marcNo));
         }},
        {"an unreadable leader",
         [&](const FixtureBuilder::TitleKeys& t) {
             session->Execute(QStringLiteral("UPDATE marc_data SET marc01 = 'garbage' WHERE marc_rec_no = '%1'").arg(t.marcNo));
         }},
        {"a record cut short",
         [&](const FixtureBuilder::TitleKeys& t) {
             // Truncates the record text to its first 110 characters.
             session->Execute(QStringLiteral("UPDATE marc_data SET marc01 = substr(marc01, 1, 110) WHERE marc_rec_no = '%1'").arg(t.marcNo));
         }},
        {"no author",
         [&](const FixtureBuilder::TitleKeys& t) {
             session->Execute(QStringLiteral("UPDATE marc_data SET marc01 = replace(marc01, '曹雪芹', '') WHERE marc_rec_no = '%1'").arg(t.marcNo));
         }},
        {"a second text row",
         [&](const FixtureBuilder::TitleKeys& t) {
             // A second text row for the same record, with data_serial 2.
             session->Execute(QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('%1', 2, 'tail')").arg(t.marcNo));
         }},
    };
    // Title i gets name 石头记i and call number I242.4/i, so index 0 is the plain record and index 3
    // has no record text.
    for (size_t i = 0; i < odd.size(); ++i) {
        const auto title = library.AddTitle({.title = QStringLiteral("石头记%1").arg(i), .callNo = QStringLiteral("I242.4/%1").arg(i)});
        if (odd[i].spoil)
            odd[i].spoil(title);
    }

    // 500 takes all eight hits in one batch, 3 splits them into 3, 3 and 2, and 1 reads one title
    // per batch.
    for (int batch : {500, 3, 1}) {
        SCOPED_TRACE(batch);
        consign::SetTitleBatchSize(batch);
        for (int field : {0, 1}) {
            const QString text = field == 0 ? QStringLiteral("I242.4/") : QStringLiteral("石头记");
            // The one-by-one reads of the same hits, in the order the search gives them.
            SelectResult found;
            // The search statement the desk runs, read directly; the hits' numbers sit in rows 2
            // through RowCount()+1 of column 0.
            ASSERT_EQ(LIB_DB_Select(consign::TitleSearchStatement(field, text), found, 0), 0);
            QStringList numbers;
            for (qsizetype r = 2; r <= found.RowCount() + 1; ++r)
                numbers << found(r, 0).toText();
            ASSERT_EQ(numbers.size(), static_cast<qsizetype>(odd.size()));
            std::vector<consign::TitleHit> hits;
            // The one-by-one reads give the reference titles, in the order of the numbers.
            ASSERT_EQ(consign::ReadTitleHitsOneByOne(numbers, hits), 0);
            std::vector<TitleRow> expected;
            for (const consign::TitleHit& hit : hits) {
                // A hit without call numbers gets no row, as in the desk.
                if (hit.callNos.isEmpty())
                    continue;
                TitleRow row{Str(hit.callNos.front()), {}, Str(hit.title), Str(hit.author), Str(hit.publisher)};
                if (hit.callNos.size() > 1) {
                    for (const QString& callNo : hit.callNos)
                        row.entries.push_back(Str(callNo));
                    // The expected chosen entry comes from the same ChosenCallNo rule, in
                    // call-number mode only when field is 0.
                    row.callNo = Str(hit.callNos[consign::ChosenCallNo(hit.callNos, text, field == 0)]);
                }
                expected.push_back(row);
            }
            // Eight titles minus the one whose call number was unlinked leaves seven rows.
            ASSERT_EQ(expected.size(), odd.size() - 1) << "the title without a call number has no row";

            ASSERT_EQ(search(field, text), 0) << Str(LastError.gstrErrDesc);
            // No title has copies, so the grid holds title rows only and row r must equal
            // expected[r-1].
            ASSERT_EQ(titles().MaxRows(), static_cast<int>(expected.size())) << "no title has copies: no location rows";
            for (int row = 1; row <= titles().MaxRows(); ++row)
                EXPECT_EQ(titleRow(row), expected[static_cast<size_t>(row - 1)]) << "row " << row;
        }
    }
    // The odd records show as they are: the plain one whole, the one
    // without text empty.
    const auto rowOf = [&](const char* callNo) {
        for (int row = 1; row <= titles().MaxRows(); ++row) {
            if (titles().TextMatrix(row, 1) == QString::fromLatin1(callNo))
                return titleRow(row);
        }
        return TitleRow{};
    };
    EXPECT_EQ(rowOf("I242.4/0"), (TitleRow{"I242.4/0", {}, "石头记0", "曹雪芹", "人民文学出版社"}));
    // The title whose record text was deleted keeps its call number but shows empty texts.
    EXPECT_EQ(rowOf("I242.4/3"), (TitleRow{"I242.4/3", {}, "", "", ""}));
}

// The worker sees the first titles of a search at once: the grid is drawn
// with the first batch's titles while the rest is still read, and its
// drawing is not suspended while the progress window shows.
TEST_F(TitleSearch, the_first_titles_of_a_long_search_are_drawn_before_the_search_ends)
{
    // Seven hits: batch size 2 gives four batches, and batch size 1 gives seven.
    for (int i = 0; i < 7; ++i)
        library.AddTitle({.title = QStringLiteral("水浒传%1").arg(i), .callNo = QStringLiteral("I242.47/%1").arg(i)});
    // The desk must be visible for the grid to paint, which PaintWatch needs in order to record
    // anything.
    desk->show();
    QCoreApplication::processEvents();  // its first showing painted
    struct Case {
        const char* name;
        int field;
        const char* text;
        bool numbersRead;  // the hits' numbers read before, listed by them
        int batch;
        int progressShown;  // showings of the progress window
    } const cases[] = {
        {"by call number, batches of two", 0, "I242.47/", false, 2, 0},
        {"by title, batches of two", 1, "水浒传", false, 2, 0},
        {"by call number, a long search", 0, "I242.47/", false, 1, 1},
        {"by title, a long search", 1, "水浒传", false, 1, 1},
        {"numbers read before, batches of two", 0, "I242.47/", true, 2, 0},
        {"numbers read before, a long search", 0, "I242.47/", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consign::SetTitleBatchSize(c.batch);
        // The grid is emptied before each case, so the first paint recorded belongs to this
        // search.
        titles().SetMaxRows(0);
        PaintWatch paints(titles());
        std::vector<int> paintedWhenShown;
        bool drawingWhenShown = false;
        // At the moment the progress window shows, this records the paints so far and whether the
        // grid's drawing is on.
        WhenProgressShown progress([&] {
            paintedWhenShown = paints.rowsPainted;
            drawingWhenShown = titles().Redraw();
        });
        const QString text = QString::fromUtf8(c.text);
        if (c.numbersRead) {
            SelectResult found;
            ASSERT_EQ(LIB_DB_Select(consign::TitleSearchStatement(c.field, text), found, 0), 0);
            QStringList numbers;
            for (qsizetype r = 2; r <= found.RowCount() + 1; ++r)
                numbers << found(r, 0).toText();
            // The listing path for numbers already read, called directly on the grid, with
            // call-number mode for field 0.
            const consign::TitleListing listing = consign::ListTitleHits(titles(), numbers, text, c.field == 0);
            ASSERT_EQ(listing.result, 0);
            EXPECT_EQ(listing.rows, 7);
        } else {
            ASSERT_EQ(search(c.field, text), 0) << Str(LastError.gstrErrDesc);
        }
        EXPECT_GE(titles().MaxRows(), 7);
        EXPECT_TRUE(titles().Redraw());
        // Drawn first with the first batch's titles alone, before the search
        // listed the rest.
        ASSERT_FALSE(paints.rowsPainted.empty()) << "nothing drawn before the search ended";
        // The first paint holds exactly one batch of rows, e.g. 2 rows for batch size 2.
        EXPECT_EQ(paints.rowsPainted.front(), c.batch);
        EXPECT_EQ(progress.shown, c.progressShown);
        if (c.progressShown > 0) {
            EXPECT_TRUE(drawingWhenShown) << "drawing suspended under the progress window";
            ASSERT_FALSE(paintedWhenShown.empty()) << "nothing drawn before the progress window showed";
            // With batch size 1, the grid had already painted its single first row before the
            // progress window showed.
            EXPECT_EQ(paintedWhenShown.front(), 1);
        }
    }
}

TEST_F(TitleSearch, a_cancelled_long_search_keeps_the_batches_listed_and_leaves_the_desk_usable)
{
    for (int i = 0; i < 7; ++i) {
        const auto title = library.AddTitle({.title = QStringLiteral("水浒传%1").arg(i), .callNo = QStringLiteral("I242.47/%1").arg(i)});
        // Each title has one copy at B01, so the first title gets a location row to check.
        library.AddCopy({.title = title, .location = "B01"});
    }
    consign::SetTitleBatchSize(1);  // seven hits: seven batches, a long search
    {
        // CancelWhenShown is scoped so that it cancels only this search, and the next search below
        // runs to its end.
        CancelWhenShown cancel;
        ASSERT_EQ(search(0, "I242.47/"), 0);
        EXPECT_EQ(cancel.shown, 1);
    }
    // The first batch, listed as the search read it, and the first batch of
    // the rest, after which the progress window showed: each whole; the
    // first title chosen with its location.
    ASSERT_EQ(titles().MaxRows(), 2);
    // Both listed rows must be whole, with a call number and a title, not half-written by the
    // cancel.
    for (int row : {1, 2}) {
        EXPECT_FALSE(titles().TextMatrix(row, 1).isEmpty());
        EXPECT_FALSE(titles().TextMatrix(row, 2).isEmpty());
    }
    EXPECT_EQ(Str(titles().TextMatrix(1, 0)), "*");
    EXPECT_EQ(locationRow(1), (std::vector<std::string>{"东校区书库", "1", "1", "0", "B01", "提交"}));
    EXPECT_EQ(Str(desk->m_varCallNo.toText()), Str(titles().TextMatrix(1, 1)));
    EXPECT_TRUE(titles().Redraw()) << "drawing resumed";
    // After the cancel, no frmShowRate may remain loaded, no modal window may be active, and the
    // desk must be enabled.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmShowRate*>(window) && ui::IsFormLoaded(window)) << "the progress window is gone";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(desk->isEnabled());

    // The next search runs to its end through the progress window.
    ASSERT_EQ(search(0, "I242.47/"), 0);
    // All seven titles are listed, and B01 is again on the title row.
    EXPECT_EQ(titles().MaxRows(), 7);
    EXPECT_EQ(locationRow(1), (std::vector<std::string>{"东校区书库", "1", "1", "0", "B01", "提交"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TitleSearch, the_loans_of_the_title_at_the_chosen_location)
{
    const auto title = library.AddTitle({.callNo = "I242/5"});
    // B01 has one lent copy and C01 has two, so the two location rows list one and two loans.
    const auto b1 = library.AddCopy({.title = title, .location = "B01"});
    library.AddCopy({.title = title, .location = "B01"});
    const auto c1 = library.AddCopy({.title = title, .location = "C01"});
    const auto c2 = library.AddCopy({.title = title, .location = "C01"});
    const QString other = library.AddReader({}).certId;
    for (const auto& copy : {b1, c1, c2})
        library.AddLoan({.reader = other, .copy = copy});
    ASSERT_EQ(search(0, "I242/5"), 0);
    ASSERT_EQ(titles().MaxRows(), 2);
    ASSERT_EQ(Str(titles().TextMatrix(2, 10)), "C01");

    ui::Grid& loans = *desk->spdLendDetail;
    // LoadTitleLoans reads the grid's active cell, so the row is chosen through SetActiveCell
    // first.
    titles().SetActiveCell(1, 1);
    ASSERT_EQ(desk->LoadTitleLoans(), 0);
    ASSERT_EQ(loans.MaxRows(), 1);
    EXPECT_EQ(Str(loans.TextMatrix(1, 1)), "I242/5");
    EXPECT_EQ(Str(loans.TextMatrix(1, 2)), Str(b1.propNo));
    EXPECT_EQ(Str(loans.TextMatrix(1, 3)), "东校区书库");
    // Columns 4 and 5 are only checked to be non-empty, since their values come from the loan as
    // FixtureBuilder creates it.
    EXPECT_FALSE(loans.TextMatrix(1, 4).isEmpty());
    EXPECT_FALSE(loans.TextMatrix(1, 5).isEmpty());
    EXPECT_EQ(Str(loans.TextMatrix(1, 6)), "红楼梦");
    EXPECT_EQ(Str(loans.TextMatrix(1, 7)), "曹雪芹");
    EXPECT_EQ(Str(loans.TextMatrix(1, 8)), "人民文学出版社");

    // A further location row: its loans, without the title's texts.
    titles().SetActiveCell(2, 1);
    ASSERT_EQ(desk->LoadTitleLoans(), 0);
    ASSERT_EQ(loans.MaxRows(), 2);
    for (int row : {1, 2}) {
        EXPECT_EQ(Str(loans.TextMatrix(row, 3)), "西校区书库");
        for (int col : {6, 7, 8})
            EXPECT_EQ(Str(loans.TextMatrix(row, col)), "");
    }
}

}  // namespace
