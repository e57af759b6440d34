// The item window's loan, holdings and record tabs as a worker sees them: a
// title made current, a tab chosen, the rows, their colours and counts read
// off the grids; Insert and the backup button on the history tab.

#include "items/frmBookInfo.h"
#include "items/marctext.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/startupreaders.h"
#include "core/unicodemarc.h"
#include "db/demolibrary.h"
#include "db/demomarc.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "marc/marccard.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/text/codepage.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "shell/mainsettings.h"
#include "tests/items/bookinfoclient.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using testsupport::Str;

// Colour values in the form the grid's CellForeColor and CellBackColor return. They are compared
// directly with ui::vbBlack and ui::vbRed.
constexpr qint32 kBlue = 0xFF0000;
constexpr qint32 kPaleYellow = 0xDFFFFF;
constexpr qint32 kWhite = 0xFFFFFF;

// Each test gets a fresh schema, a connected client, the prepared client state, four copy search
// paths and the two locations A01 and A02, whose names the grids show.
class BookInfoTabs : public testsupport::WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        database.connectClient();
        // Pins the server day to 2026-12-01, which the due-date colours and the fixture's dates
        // are measured from.
        bookinfotest::PrepareClient();
        // The paths the copy filter and the searched copy look at.
        gSearchPath = {{QStringLiteral("02"), QStringLiteral("题名"), 0},
                       {QStringLiteral("91"), QStringLiteral("索书号"), 0},
                       {QStringLiteral("92"), QStringLiteral("财产号"), 0},
                       {QStringLiteral("93"), QStringLiteral("条码号"), 0}};
        // The subfield mark used when the record is turned into text. The record test shows that
        // 31 appears as the raw character and 36 as "$".
        gintSubfieldChar = 31;
        // Kept equal to gSearchPath's size, here 4.
        gintSearchPathCount = static_cast<qint16>(gSearchPath.size());
        library.AddLocation({.code = "A01", .name = "总馆书库"});
        library.AddLocation({.code = "A02", .name = "分馆书库"});
    }

    // Puts the globals set in SetUp or by tests back to zero or empty, so each test starts from
    // the same client state.
    void TearDown() override
    {
        // The QPointer is null if the window was already deleted, so a window is unloaded once at
        // most.
        if (window)
            LIB_UnloadForm(window);
        gSearchPath.clear();
        gintSearchPathCount = 0;
        gintSubfieldChar = 0;
        // Clears the card item count, which the card tab test sets to {2, 0}.
        gintCardItemCount = {0, 0};
        WindowTest::TearDown();
    }

    // The window open on the title, the tab chosen with the copy filter's
    // path and box as given.
    frmBookInfo& show(const QString& marcNo, const char* tab, int path = 0, const QString& box = {})
    {
        // The window is made once per test; later calls reuse it, so its checkbox and grids carry
        // over between calls in one test.
        if (!window) {
            EXPECT_EQ(LoadBaseCodeTables(), 0);
            window = new frmBookInfo;
            window->pInitialize();
            window->show();
        }
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so it is
        // emitted by hand to run the window's handler for the chosen path.
        window->cboQuickSearch->setCurrentIndex(path);
        emit window->cboQuickSearch->activated(path);
        // Ends any open edit of the search box before cell (1, 1) gets the text.
        window->txtQuickSearch->FinishEditing(false);
        window->txtQuickSearch->SetTextMatrix(1, 1, box);
        // The title and filter are set before the tab is selected, since selecting the tab is what
        // fills the grids.
        window->m_strMarcNo = marcNo;
        window->tbsBookInfo->Select(QString::fromLatin1(tab));
        return *window;
    }

    ui::Grid& info() const { return *window->vsInfo; }
    QString corner() const { return window->vsInfo->TextMatrix(0, 0); }
    // Starts at row 1, so the header row is never part of the list.
    QStringList column(const ui::Grid& grid, int col) const
    {
        QStringList texts;
        for (int row = 1; row < grid.Rows(); ++row)
            texts << grid.TextMatrix(row, col);
        return texts;
    }
    // Starts at column 1, so column 0 is left out.
    QStringList rowTexts(const ui::Grid& grid, int row) const
    {
        QStringList texts;
        for (int col = 1; col < grid.Cols(); ++col)
            texts << grid.TextMatrix(row, col);
        return texts;
    }
    // Returns -1 when no data row holds the text.
    int rowOf(const ui::Grid& grid, int col, const QString& text) const
    {
        for (int row = 1; row < grid.Rows(); ++row) {
            if (grid.TextMatrix(row, col) == text)
                return row;
        }
        return -1;
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    // Members are built in declaration order. session must come before library, which is built on
    // *session.
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    // A QPointer, so a window deleted elsewhere reads as null in show and TearDown.
    QPointer<frmBookInfo> window;
};

// ---- Current loans and the loan history ---------------------------------------

TEST_F(BookInfoTabs, current_loans_are_red_when_due_before_the_server_day_and_pale_yellow_from_column_0_by_pda_flag)
{
    const auto title = library.AddTitle({.marcNo = "M001", .callNo = "I242/1"});
    const auto reader = library.AddReader({.name = "李四", .unit = "中文系", .occupation = "学生"});
    // A loan's due date and hand-held flag, each written as NULL when null, with the colours
    // expected on its row.
    struct Case {
        const char* propNo;
        const char* due;  // nullptr: none
        const char* pda;
        qint32 fore;
        qint32 back;
    } const cases[] = {
        {"P1", "2026-12-01", "0", ui::vbBlack, kWhite},
        {"P2", "2026-12-01 08:00:00", "1", ui::vbBlack, kPaleYellow},
        {"P3", "2026-11-30 18:00", "0", ui::vbRed, kWhite},
        {"P4", nullptr, "1", ui::vbRed, kPaleYellow},
        {"P5", "2027-01-01", nullptr, ui::vbBlack, kWhite},
    };
    QStringList updates;
    // P1 is lent 1 day ago and P5 5 days ago, so newest-first gives P1 to P5 in the grid.
    int daysAgo = 1;
    for (const Case& c : cases) {
        library.AddLoan({.reader = reader.certId,
                         .copy = library.AddCopy({.title = title, .propNo = c.propNo}),
                         .lentDaysAgo = daysAgo++});
        // P1 and P2 fall due on the server day, P2 even before 09:30, and stay black. P3 fell due
        // the day before and P4 has no due date; both are red. A flag of 1 gives pale yellow and
        // NULL gives white.
        updates << QStringLiteral("UPDATE lend_lst SET norm_ret_date = %1, pda_flag = %2 WHERE prop_no = '%3'")
                       .arg(c.due ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.due)) : QStringLiteral("NULL"),
                            c.pda ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.pda)) : QStringLiteral("NULL"),
                            QString::fromLatin1(c.propNo));
    }
    // A loan whose reader is gone is not listed.
    const auto gone = library.AddReader({});
    library.AddLoan({.reader = gone.certId, .copy = library.AddCopy({.title = title, .propNo = "P6"}), .lentDaysAgo = 0});
    // Deleting the reader of a loan needs the foreign key out of the way: PostgreSQL drops the
    // constraint, run with the updates below, and SQLite turns key checks off.
    if (testsupport::CurrentBackend() == db::Backend::Postgres) {
        updates << QStringLiteral("ALTER TABLE lend_lst DROP CONSTRAINT fk_lend_lst_re_reader");
    } else {
        session->Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    database.run(updates);
    // The certificate row goes before the reader row.
    session->Execute(QStringLiteral("DELETE FROM reader_cert WHERE cert_id = '%1'").arg(gone.certId));
    session->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id = '%1'").arg(gone.certId));

    show("M001", "LendInfo");
    // Newest loan first; column 0 empty, column 4 the location's name.
    EXPECT_EQ(column(info(), 2), QStringList({"P1", "P2", "P3", "P4", "P5"}));
    // The corner cell holds the row count; the loan of the removed reader is not among the five.
    EXPECT_EQ(Str(corner()), "5");
    // Column 9 is taken from the grid itself, so this checks columns 1 to 8 and that the ninth
    // follows them.
    EXPECT_EQ(Str(rowTexts(info(), 1).mid(0, 9).join(u'|')),
              Str(QStringLiteral("I242/1|P1|CP1|总馆书库|%1|李四|中文系|学生|").arg(reader.certId)) +
                  Str(info().TextMatrix(1, 9)));
    EXPECT_EQ(Str(info().TextMatrix(1, 12)), "0");
    EXPECT_EQ(Str(info().TextMatrix(1, 17)), "0000000001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.propNo);
        const int row = rowOf(info(), 2, QString::fromLatin1(c.propNo));
        ASSERT_GT(row, 0);
        EXPECT_EQ(Str(info().TextMatrix(row, 0)), "");
        // Columns 0, 9 and 17 all take the row's colours, column 0 included.
        for (const int col : {0, 9, 17}) {
            EXPECT_EQ(info().CellForeColor(row, col), c.fore) << col;
            EXPECT_EQ(info().CellBackColor(row, col), c.back) << col;
        }
    }
}

TEST_F(BookInfoTabs, the_history_numbers_its_ended_loans_names_their_places_and_marks_pda_loans_from_column_1)
{
    const auto title = library.AddTitle({.marcNo = "M001"});
    const auto reader = library.AddReader({});
    const auto a = library.AddCopy({.title = title, .propNo = "P1"});
    const auto b = library.AddCopy({.title = title, .location = "A02", .propNo = "P2"});
    // The first loan is lent 60 days ago and kept 10, so it was returned 50 days ago. The second
    // is lent 30 days ago and kept 5, returned 25 days ago, so it is the latest return and listed
    // first.
    const auto first = library.AddPastLoan({.reader = reader.certId, .copy = a, .lentDaysAgo = 60, .kept = 10});
    const auto second = library.AddPastLoan({.reader = reader.certId, .copy = b, .lentDaysAgo = 30, .kept = 5, .pda = true});
    // Lent now: an open history row, not an ended loan.
    library.AddLoan({.reader = reader.certId, .copy = a});

    show("M001", "LendHistory");
    // Latest return first.
    EXPECT_EQ(column(info(), 2), QStringList({"P2", "P1"}));
    // Column 0 numbers the rows from 1 in display order.
    EXPECT_EQ(column(info(), 0), QStringList({"1", "2"}));
    EXPECT_EQ(Str(corner()), "2");
    EXPECT_EQ(Str(info().TextMatrix(1, 9)), Str(second.lendDate));
    EXPECT_EQ(Str(info().TextMatrix(2, 10)), Str(first.returnDate));
    // Columns 4, 18 and 19 all show the name of P2's location, A02.
    for (const int col : {4, 18, 19})
        EXPECT_EQ(Str(info().TextMatrix(1, col)), "分馆书库") << col;
    EXPECT_EQ(Str(info().TextMatrix(1, 20)), "M001");
    // The hand-held row is pale yellow from column 1 through to column 26, while the other row
    // stays white.
    for (const int col : {1, 13, 26}) {
        EXPECT_EQ(info().CellBackColor(1, col), kPaleYellow) << col;
        EXPECT_EQ(info().CellBackColor(2, col), kWhite) << col;
    }
    EXPECT_NE(info().CellBackColor(1, 0), kPaleYellow) << "column 0 keeps its colour";
}

TEST_F(BookInfoTabs, the_copy_filter_limits_the_loans_to_the_searched_prefix_only_while_the_switch_shows)
{
    const auto title = library.AddTitle({.marcNo = "M001"});
    const auto reader = library.AddReader({});
    // O'B1 carries a quote, which must be doubled in the SQL.
    for (const char* propNo : {"AB1", "AB10", "XY2", "O'B1"})
        library.AddLoan({.reader = reader.certId, .copy = library.AddCopy({.title = title, .propNo = propNo})});
    struct Case {
        const char* label;
        int path;
        const char* box;
        bool ticked;
        const char* filter;  // nullptr: none
        QStringList listed;
    } const cases[] = {
        {"property number path", 2, " ab1 ", true, " AND item.prop_no LIKE 'AB1%' ORDER BY lend_lst.lend_date DESC",
         {"AB1", "AB10"}},
        {"barcode path", 3, "cab1", true, " AND item.bar_code LIKE 'CAB1%' ORDER BY lend_lst.lend_date DESC", {"AB1", "AB10"}},
        {"a quote doubled", 2, "o'b", true, " AND item.prop_no LIKE 'O''B%' ORDER BY", {"O'B1"}},
        {"switch unticked", 2, "ab1", false, nullptr, {"AB1", "AB10", "O'B1", "XY2"}},
        {"switch hidden on the title path", 0, "ab1", true, nullptr, {"AB1", "AB10", "O'B1", "XY2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The switch is set before show, whose tab selection loads with it, then set again and the
        // tab selected again, so the load inspected is the one made with the switch as given.
        if (window)
            window->chkOnly->setChecked(c.ticked);
        show("M001", "LendInfo", c.path, QString::fromUtf8(c.box));
        window->chkOnly->setChecked(c.ticked);
        window->tbsBookInfo->Select(QStringLiteral("LendInfo"));
        // gstrSQL holds the text of the last query the window ran.
        if (c.filter)
            EXPECT_TRUE(gstrSQL.contains(QString::fromUtf8(c.filter))) << Str(gstrSQL);
        else
            EXPECT_FALSE(gstrSQL.contains(QStringLiteral("LIKE"))) << Str(gstrSQL);
        QStringList listed = column(info(), 2);
        // Sorted, since every loan here is lent on the same day.
        listed.sort();
        EXPECT_EQ(listed, c.listed);
    }
    // The history tab filters the same way.
    show("M001", "LendHistory", 2, QStringLiteral("xy"));
    EXPECT_TRUE(gstrSQL.contains(QStringLiteral(" AND lend_hist.ret_date IS NOT NULL AND item.prop_no LIKE 'XY%' ORDER BY")))
        << Str(gstrSQL);
}

TEST_F(BookInfoTabs, insert_or_the_backup_button_appends_the_backup_history_once_numbered_on_and_counted)
{
    const auto reader = library.AddReader({});
    struct Case {
        const char* label;
        int live;
        int archived;
        QStringList numbers;  // column 0 after the backup
        const char* count;
    } const cases[] = {
        {"no history, three in the backup", 0, 3, {"1", "2", "3"}, "3"},
        {"five, then two", 5, 2, {"1", "2", "3", "4", "5", "6", "7"}, "7"},
        {"nothing in the backup", 2, 0, {"1", "2"}, "2"},
    };
    // n gives the titles M1 to M3, one per case, in the same order in both loops.
    int n = 0;
    for (const Case& c : cases) {
        const QString marcNo = QStringLiteral("M%1").arg(++n);
        const auto title = library.AddTitle({.marcNo = marcNo});
        const auto copy = library.AddCopy({.title = title});
        for (int i = 0; i < c.live; ++i)
            library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 40 + i});
        for (int i = 0; i < c.archived; ++i)
            library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 400 + i, .archived = true, .pda = i == 0});
    }
    // The three triggers, each tried twice.
    using Trigger = std::function<void(frmBookInfo&)>;
    const std::pair<const char*, Trigger> triggers[] = {
        {"Insert on the tab strip", [](frmBookInfo& w) { QTest::keyClick(w.tbsBookInfo->TabBarWidget(), Qt::Key_Insert); }},
        {"Insert on the grid", [](frmBookInfo& w) { QTest::keyClick(w.vsInfo, Qt::Key_Insert); }},
        {"the backup button", [](frmBookInfo& w) { w.cmdBak->click(); }},
    };
    n = 0;
    for (const Case& c : cases) {
        const QString marcNo = QStringLiteral("M%1").arg(++n);
        for (const auto& [name, trigger] : triggers) {
            SCOPED_TRACE(std::string(c.label) + ", " + name);
            // Selecting the tab again reloads it, so each trigger starts from the live rows alone.
            show(marcNo, "LendHistory");
            ASSERT_EQ(info().Rows(), c.live + 1);
            trigger(*window);
            // Numbering goes on past the live rows: five live and two backup rows are numbered 1
            // to 7.
            EXPECT_EQ(column(info(), 0), c.numbers);
            EXPECT_EQ(Str(corner()), c.count);
            if (c.archived > 0) {
                // The first backup row is the latest return, lent on the hand-held reader.
                EXPECT_EQ(info().CellBackColor(c.live + 1, 1), kPaleYellow);
                EXPECT_EQ(Str(info().TextMatrix(c.live + 1, 4)), "总馆书库");
                EXPECT_EQ(info().CellAlignment(info().Rows() - 1, 2), ui::flexAlignLeftCenter);
            }
            // Any second trigger, of any kind, adds nothing once the backup is shown.
            for (const auto& [other, again] : triggers) {
                again(*window);
                EXPECT_EQ(column(info(), 0), c.numbers) << other;
                EXPECT_EQ(Str(corner()), c.count) << other;
            }
        }
    }
    // On another tab Insert reads nothing.
    show("M1", "LendInfo");
    QTest::keyClick(window->tbsBookInfo->TabBarWidget(), Qt::Key_Insert);
    QTest::keyClick(window->vsInfo, Qt::Key_Insert);
    // M1 has no current loans, so the loan tab shows the header row only and an empty corner.
    EXPECT_EQ(info().Rows(), 1);
    EXPECT_EQ(Str(corner()), "");
}

TEST_F(BookInfoTabs, a_failed_select_is_reported_and_leaves_the_header_row_or_the_history_as_it_was)
{
    const auto title = library.AddTitle({.marcNo = "M001"});
    const auto reader = library.AddReader({});
    const auto copy = library.AddCopy({.title = title});
    library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 60});
    library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 40});
    show("M001", "LendHistory");
    ASSERT_EQ(info().Rows(), 3);
    // Without the backup table the backup select fails.
    database.run({"DROP TABLE lend_hist_bak"});
    // One OK answer is queued for the error box. stepsLeft of 0 shows the box was shown and
    // answered.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    QTest::keyClick(window->vsInfo, Qt::Key_Insert);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    // The two live rows keep their numbers and count.
    EXPECT_EQ(column(info(), 0), QStringList({"1", "2"}));
    EXPECT_EQ(Str(corner()), "2");
    // Not tried again until the tab is loaded again: no second box.
    window->cmdBak->click();
    QTest::keyClick(window->tbsBookInfo->TabBarWidget(), Qt::Key_Insert);
    // No message came beyond the one answered, so the failed backup is not tried again by the
    // button or by Insert.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(info().Rows(), 3);

    // Renaming these tables makes the select of each of the four tabs fail.
    database.run({"ALTER TABLE lend_lst RENAME TO lend_lst_gone", "ALTER TABLE lend_hist RENAME TO lend_hist_gone",
                  "ALTER TABLE call_no_lst RENAME TO call_no_lst_gone", "ALTER TABLE indi_acct RENAME TO indi_acct_gone"});
    for (const char* tab : {"LendInfo", "LendHistory", "BaseInfo", "CallNoInfo"}) {
        SCOPED_TRACE(tab);
        messages.queueAnswer(ui::MessageAnswer::Ok);
        show("M001", tab);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(info().Rows(), 1);
        EXPECT_EQ(Str(corner()), "");
        // The copy grid is emptied to its header too, not only the summary grid.
        EXPECT_EQ(window->vsItemInfo->Rows(), 1);
    }
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

// ---- Holdings ----------------------------------------------------------------

TEST_F(BookInfoTabs, the_holdings_count_copies_per_location_rate_loans_on_held_copies_and_mark_the_searched_copy)
{
    const auto title = library.AddTitle({.marcNo = "M001", .callNo = "C1"});
    struct Copy {
        const char* propNo;
        const char* location;
        const char* state;
        bool circulating;
        const char* flag;
        int yearLoans;
        int totalLoans;
    } const copies[] = {
        {"AB1", "A01", "41", true, "1", 2, 5},  // held, lendable and lent
        {"AB10", "A01", "3C", true, "0", 1, 1},  // held only
        {"X3", "A01", "38", true, "0", 0, 0},  // among the copies only
        {"X4", "A02", "38", true, "0", 4, 9},  // all withdrawn here: no rates
        {"X5", "A02", "38", false, nullptr, 0, 0},  // in the register alone
    };
    QStringList updates;
    for (const Copy& c : copies) {
        // Only circulating copies get lend flags and loan counters; X5 has none.
        library.AddCopy({.title = title, .location = c.location, .propNo = c.propNo, .state = c.state, .circulating = c.circulating});
        if (c.circulating)
            updates << QStringLiteral("UPDATE item SET book_lend_flag = '%1', year_circ_times = %2, total_circ_times = %3, "
                                      "fst_use_date = '2025-01-02', last_use_date = '2026-11-02' WHERE prop_no = '%4'")
                           .arg(QString::fromLatin1(c.flag))
                           .arg(c.yearLoans)
                           .arg(c.totalLoans)
                           .arg(QString::fromLatin1(c.propNo));
    }
    database.run(updates);

    struct Case {
        const char* label;
        int path;
        const char* box;
        QStringList blue;
    } const cases[] = {
        {"property number", 2, " ab1 ", {"AB1"}},
        {"barcode", 3, "cab10", {"AB10"}},
        {"call number path", 1, "ab1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        show("M001", "CallNoInfo", c.path, QString::fromUtf8(c.box));
        const ui::Grid& copyGrid = *window->vsItemInfo;
        EXPECT_EQ(column(copyGrid, 2), QStringList({"AB1", "AB10", "X3", "X4", "X5"}));
        EXPECT_EQ(Str(copyGrid.TextMatrix(0, 0)), "5");
        QStringList blue;
        for (int row = 1; row < copyGrid.Rows(); ++row) {
            // A marked row is blue in both columns 1 and 20.
            if (copyGrid.CellForeColor(row, 1) == kBlue && copyGrid.CellForeColor(row, 20) == kBlue)
                blue << copyGrid.TextMatrix(row, 2);
        }
        EXPECT_EQ(blue, c.blue);
        // The summary per call number and location.
        ASSERT_EQ(info().Rows(), 3);
        // A01 holds 3 copies: 2 held (AB1 and AB10), 1 lendable, 1 lent. Its year loans are 3 and
        // total loans 6. Over the 2 held copies that gives 3 / 2 = 150.00% and 6 / 2 = 300.00%.
        EXPECT_EQ(rowTexts(info(), 1), QStringList({"C1", "总馆书库", "3", "2", "1", "1", "3", "6", "150.00%", "300.00%"}));
        // A02 has no held copies, so its rates are left empty instead of dividing by zero, though
        // its counts 4 and 9 are shown.
        EXPECT_EQ(rowTexts(info(), 2), QStringList({"C1", "分馆书库", "2", "0", "0", "0", "4", "9", "", ""}));
        EXPECT_EQ(Str(corner()), "2");
    }
    const ui::Grid& copyGrid = *window->vsItemInfo;
    // A copy with its circulating copy, and one of the register alone.
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 4)), "总馆书库");
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 8)), Str(GetCircStateText(QStringLiteral("1"))));
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 14)), "2");
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 15)), "5");
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 16)), "2025-01-02");
    EXPECT_EQ(Str(copyGrid.TextMatrix(1, 17)), "2026-11-02");
    // X5, on row 5 and found in the register alone, shows its book state. Its circulation state
    // and dates are empty and its counters zero.
    EXPECT_EQ(Str(copyGrid.TextMatrix(5, 7)), Str(GetBookStateText(QStringLiteral("38"))));
    for (const auto& [col, text] : std::vector<std::pair<int, const char*>>{{8, ""}, {14, "0"}, {15, "0"}, {16, ""}, {17, ""}})
        EXPECT_EQ(Str(copyGrid.TextMatrix(5, col)), text) << col;
    EXPECT_EQ(copyGrid.CellAlignment(5, 20), ui::flexAlignLeftCenter);
    // "同种书刊" shows the summary, "复本情况" the copies.
    EXPECT_TRUE(copyGrid.isVisible());
    // The first option shows the summary grid and hides the copy grid; the second brings the
    // copies back.
    window->optInfo[0]->click();
    EXPECT_TRUE(info().isVisible());
    EXPECT_FALSE(copyGrid.isVisible());
    window->optInfo[1]->click();
}

TEST_F(BookInfoTabs, copies_in_circulation_without_register_rows_leave_both_holdings_grids_with_headers_only)
{
    const auto title = library.AddTitle({.marcNo = "M001"});
    library.AddCopy({.title = title});
    // With the register rows removed, the circulating copy alone fills neither holdings grid.
    database.run({"DELETE FROM indi_acct WHERE marc_rec_no = 'M001'"});
    show("M001", "CallNoInfo");
    EXPECT_EQ(window->vsItemInfo->Rows(), 1);
    EXPECT_EQ(info().Rows(), 1);
    EXPECT_EQ(Str(corner()), "");
}

TEST_F(BookInfoTabs, the_title_summary_counts_the_copies_of_each_call_number_with_its_counters)
{
    const auto title = library.AddTitle({.marcNo = "M001", .callNo = "C1"});
    // C2 gets a circulation type and C3 none. C1 gets six counters, which show as the last six
    // values of its row.
    database.run({"INSERT INTO call_no_lst (call_no, marc_rec_no, circ_type_code, lend_grd, cls_id) VALUES ('C2', 'M001', '01', '1', '1')",
                  "INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('C3', 'M001')",
                  "UPDATE call_no_lst SET year_circ_times = 7, total_circ_times = 70, year_read_times = 2, "
                  "total_read_times = 20, year_preg_times = 1, total_preg_times = 10 WHERE call_no = 'C1'"});
    for (const char* state : {"41", "3C", "38"})
        library.AddCopy({.title = title, .state = state});
    library.AddCopy({.title = {"M001", "C2"}, .state = "41"});
    // C3 has copies in the register alone: it is not summed up.
    library.AddCopy({.title = {"M001", "C3"}, .state = "38", .circulating = false});
    // Only C1's copy in state 41 is marked lent.
    database.run({"UPDATE item SET book_lend_flag = '1' WHERE call_no = 'C1' AND book_stat_code = '41'"});
    show("M001", "BaseInfo");
    ASSERT_EQ(info().Rows(), 3);
    const QStringList c1 = rowTexts(info(), 1);
    EXPECT_EQ(Str(c1[0]), "C1");
    EXPECT_EQ(Str(c1[1]), Str(GetCircTypeName(QStringLiteral("01"))));
    // C1 has 3 copies, of which 2 are held, 1 is lendable and 1 is lent, followed by its counters
    // 7, 70, 2, 20, 1 and 10.
    EXPECT_EQ(c1.mid(4), QStringList({"3", "2", "1", "1", "7", "70", "2", "20", "1", "10"}));
    // C2's single copy in state 41 is held and lendable but not lent, and C2 has no counters.
    EXPECT_EQ(rowTexts(info(), 2).mid(4), QStringList({"1", "1", "1", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(Str(corner()), "2");
}

TEST_F(BookInfoTabs, the_arrival_tab_lists_the_copies_accepted_but_not_yet_on_the_shelf)
{
    const auto title = library.AddTitle({.marcNo = "M001", .callNo = "C1"});
    // Only S17 goes to A01. All share call number C1, so S17 comes first by location, ahead of the
    // A02 copies.
    for (const char* state : {"17", "11", "12", "13", "14", "15", "16", "41"})
        library.AddCopy({.title = title, .location = state[0] == '1' && state[1] == '7' ? "A01" : "A02",
                         .propNo = QStringLiteral("S%1").arg(QString::fromLatin1(state)), .state = state});
    // With vol_peri NULL, the year shows as "2026-".
    database.run({"UPDATE item SET year = '2026', vol_peri = NULL"});
    show("M001", "ArriInfo");
    // States 15, 16 and 41 are left out, as the query text checked below shows.
    EXPECT_EQ(column(info(), 2), QStringList({"S17", "S11", "S12", "S13", "S14"})) << "by call number, then location";
    EXPECT_EQ(Str(info().TextMatrix(1, 4)), "总馆书库");
    EXPECT_EQ(Str(info().TextMatrix(1, 5)), "2026-");
    EXPECT_EQ(Str(info().TextMatrix(1, 6)), Str(GetBookStateText(QStringLiteral("17"))));
    EXPECT_EQ(Str(info().TextMatrix(1, 7)), "");
    EXPECT_EQ(Str(info().TextMatrix(1, 8)), "25.00");
    EXPECT_EQ(Str(info().TextMatrix(1, 10)), "");
    EXPECT_EQ(Str(corner()), "5");
    EXPECT_TRUE(gstrSQL.contains(QStringLiteral(
        "AND (item.book_stat_code = '11' OR item.book_stat_code = '12' OR item.book_stat_code = '13' OR "
        "item.book_stat_code = '14' OR item.book_stat_code = '17') ORDER BY item.call_no, item.location")))
        << Str(gstrSQL);
}

// ---- The record and its card --------------------------------------------------

MarcRec record(const std::function<void(demo::MarcRecordBuilder&)>& fields)
{
    demo::MarcRecordBuilder builder;
    fields(builder);
    // Built, turned into code-page bytes and parsed, so the record comes through the same parsing
    // path as stored records.
    return BM_ParseMarcBytes(text::ToCodePage(builder.build()));
}

TEST(MarcDisplayText, fields_become_prefixed_lines_and_long_bodies_wrap_at_width_1000)
{
    // 1200 single-width characters, or 600 double-width ones, both overrun width 1000.
    const QString single = QString(1200, u'x');
    const QString wide = QString(600, u'字');
    struct Case {
        const char* label;
        MarcRec record;
        qint16 mark;
        QString text;
    } const cases[] = {
        {"control and data fields",
         record([](demo::MarcRecordBuilder& b) {
             b.addControlField("001", "M001");
             b.addControlField("005", "20261201093000.0");
             b.addDataField("200", "1 ", {{u'a', "红楼梦"}, {u'f', "曹雪芹"}});
         }),
         31, "001    M001\r\n005    20261201093000.0\r\n200 1  \x1f" "a红楼梦\x1f" "f曹雪芹\r\n"},
        {"the subfield mark chosen", record([](demo::MarcRecordBuilder& b) { b.addDataField("200", "1 ", {{u'a', "AB"}}); }),
         36, "200 1  $aAB\r\n"},
        {"indicators only", record([](demo::MarcRecordBuilder& b) { b.addDataField("300", "  ", {}); }), 31, "300    \r\n"},
        {"1200 single-width characters", record([&](demo::MarcRecordBuilder& b) { b.addControlField("009", single); }), 31,
         "009    " + single.left(1001) + "\r\n       " + single.mid(1001) + "\r\n"},
        {"double-width characters", record([&](demo::MarcRecordBuilder& b) { b.addControlField("009", wide); }), 31,
         "009    " + wide.left(501) + "\r\n       " + wide.mid(501) + "\r\n"},
        {"no fields", MarcRec{}, 31, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Str(MarcDisplayText(c.record, c.mark)), Str(c.text));
    }
}

TEST_F(BookInfoTabs, the_marc_tab_shows_the_record_in_size_12_and_the_card_tab_one_row_per_card_line)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦"});
    library.AddTitle({.marcNo = "M002"});
    // Changing M002's marc_type leaves it with no card lines, as its card tab below shows.
    database.run({"UPDATE marc SET marc_type = 'X' WHERE marc_rec_no = 'M002'"});
    gintSubfieldChar = 36;
    // Two card items for the first kind and none for the second, defined in the two lines below.
    gintCardItemCount = {2, 0};
    gCardItem[0][0] = {"题名与责任", "200{a/f}"};
    gCardItem[0][1] = {"出版发行", "210ac,."};
    show("M001", "MarcInfo");
    const QString text = window->txtMarc->TextMatrix(1, 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("001    M001\r\n"))) << Str(text);
    EXPECT_TRUE(text.contains(QStringLiteral("$a红楼梦"))) << Str(text);
    // With mark 36, no raw subfield character is left in the text.
    EXPECT_FALSE(text.contains(QChar(u'\x1f')));
    EXPECT_EQ(window->txtMarc->CellFont(1, 1).pointSize(), 12);

    show("M001", "Simple");
    // Each card item gives one card line, and one grid row follows per line.
    ASSERT_EQ(gCardLine.size(), 2u);
    ASSERT_EQ(info().Rows(), 3);
    // Each name is followed by a full-width colon and two spaces.
    EXPECT_EQ(Str(info().TextMatrix(1, 1)), "题名与责任：  ");
    EXPECT_TRUE(info().TextMatrix(1, 2).startsWith(QStringLiteral("红楼梦/"))) << Str(info().TextMatrix(1, 2));
    for (int row = 1; row < info().Rows(); ++row) {
        EXPECT_EQ(Str(info().TextMatrix(row, 1)), Str(gCardLine[static_cast<size_t>(row - 1)].Name + QStringLiteral("：  ")));
        EXPECT_EQ(Str(info().TextMatrix(row, 2)), Str(gCardLine[static_cast<size_t>(row - 1)].Text));
    }
    EXPECT_EQ(info().FontSize(), 12);
    EXPECT_TRUE(info().WordWrap());

    // A record that gives no card line: one row of the colon alone.
    show("M002", "Simple");
    // With no card line there is still one row, holding the colon alone and empty text.
    ASSERT_EQ(info().Rows(), 2);
    EXPECT_EQ(Str(info().TextMatrix(1, 1)), "：  ");
    EXPECT_EQ(Str(info().TextMatrix(1, 2)), "");
    // The tabs after it keep the size and the wrap.
    show("M001", "LendInfo");
    // The loan tab keeps the 12-point font and word wrap the card tab set.
    EXPECT_EQ(info().FontSize(), 12);
    EXPECT_TRUE(info().WordWrap());
}

}  // namespace
