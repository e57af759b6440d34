// The loan side of the reader information window: current loans with their
// date texts and colours, the loan history with its archive appended once per
// load, the history's date filter and its stop, overdue fines with their
// overdue times, and the compensations for lost copies.

#include "readers/frmRedrInfo.h"

#include "marc/brieflist.h"
#include "marc/marcfields.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "tests/readers/tabfixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace readertest {
namespace {

using Row = std::vector<std::string>;

// Colours are held as the integers the grid reports. In the cases below, kYellow is the background
// of rows whose pda_flag is 1 and kWhite the background of the rest.
constexpr qint32 kYellow = 14680063;
constexpr qint32 kWhite = 16777215;

class LoanTabs : public ReaderTabTest {
public:
    // The two locations supply names for codes A01 and B02, and the tabs show these names in place
    // of the codes. copyOf places a copy at A01 unless told otherwise.
    void SetUp() override
    {
        ReaderTabTest::SetUp();
        library.AddLocation({.code = "A01", .name = "总馆借书处"});
        library.AddLocation({.code = "B02", .name = "分馆"});
    }

    // The tabs put a row count in the header's corner cell; the history tests show it can also
    // stay empty.
    std::string corner() const { return Str(grid().TextMatrix(0, 0)); }
    Row row(int r, std::initializer_list<int> cols) const
    {
        Row cells;
        for (int col : cols)
            cells.push_back(Str(grid().TextMatrix(r, col)));
        return cells;
    }
    // Reads every data row, hidden ones too, whereas visibleColumn skips the rows the date filter
    // hid.
    Row column(int col) const
    {
        Row cells;
        for (int r = 1; r < grid().Rows(); ++r)
            cells.push_back(Str(grid().TextMatrix(r, col)));
        return cells;
    }
    Row visibleColumn(int col) const
    {
        Row cells;
        for (int r = 1; r < grid().Rows(); ++r) {
            if (!grid().RowHidden(r))
                cells.push_back(Str(grid().TextMatrix(r, col)));
        }
        return cells;
    }
    // Every cell of the row from the first column given to the last has the
    // colour.
    void expectRowColours(int r, int firstCol, qint32 fore, qint32 back = -1) const
    {
        for (int col = firstCol; col < grid().Cols(); ++col) {
            EXPECT_EQ(grid().CellForeColor(r, col), fore) << "row " << r << " col " << col;
            if (back >= 0) {
                EXPECT_EQ(grid().CellBackColor(r, col), back) << "row " << r << " col " << col;
            }
        }
    }

    // Each call adds a new title as well as a copy, so no two copies share a record and each row's
    // title tells the rows apart.
    demo::FixtureBuilder::CopyKeys copyOf(const char* title, const char* author, const char* location = "A01")
    {
        return library.AddCopy({.title = library.AddTitle({.title = title, .author = author}), .location = location});
    }

    // sendEvent delivers the event at once, so the window has handled the key by the time this
    // returns.
    void insertKey(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
};

// ---------------------------------------------------------------------------
// 书刊借阅

TEST_F(LoanTabs, loans_show_newest_first_with_dates_split_and_late_ones_red)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RL1")});
    // Lend texts come in two shapes, and the tab puts a space after the tenth character either
    // way. A text with the time run on after the date shows one space; a text that already had a
    // space shows two.
    struct Case {
        const char* title;
        const char* lent;
        const char* due;  // nullptr: NULL
        const char* pda;
        Row shown;  // columns 0, 4, 5, 6, 7, 12
        qint32 fore;
        qint32 back;
    } cases[] = {
        {"甲", "2026-11-30 10:00:00", "2026-11-30", "0", {"1", "甲", "作者甲", "2026-11-30  10:00:00", "2026-11-30", "总馆借书处"}, ui::vbRed, kWhite},
        {"乙", "2026-11-29 10:00:00", "2026-12-01", "1", {"2", "乙", "作者乙", "2026-11-29  10:00:00", "2026-12-01", "总馆借书处"}, ui::vbBlack, kYellow},
        {"丙", "2026-11-2808:00:00", "2026-12-0109:00:00", nullptr, {"3", "丙", "作者丙", "2026-11-28 08:00:00", "2026-12-01 09:00:00", "总馆借书处"}, ui::vbBlack, kWhite},
        {"丁", "2024-05-0114:30:00", nullptr, "1", {"4", "丁", "作者丁", "2024-05-01 14:30:00", "", "总馆借书处"}, ui::vbRed, kYellow},
    };
    // The builder's loans are then overwritten by statements that set the exact date texts and the
    // NULL due date and flag the cases need.
    QStringList updates;
    for (const Case& c : cases) {
        const auto copy = copyOf(c.title, (std::string("作者") + c.title).c_str());
        library.AddLoan({.reader = reader.certId, .copy = copy});
        updates << QStringLiteral("UPDATE lend_lst SET lend_date = '%1', norm_ret_date = %2, pda_flag = %3 WHERE prop_no = '%4'")
                       .arg(QString::fromUtf8(c.lent), c.due ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.due)) : QStringLiteral("NULL"),
                            c.pda ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.pda)) : QStringLiteral("NULL"), copy.propNo);
    }
    database.run(updates);
    open(reader.certId);
    // Opening the window selects the loans tab without any click.
    EXPECT_EQ(window->tbsRedrInfo->SelectedKey(), QStringLiteral("LendInfo"));
    ASSERT_EQ(grid().Rows(), 5);
    EXPECT_EQ(corner(), "4");
    EXPECT_EQ(grid().AllowUserResizing(), ui::flexResizeBoth);
    EXPECT_TRUE(grid().Redraw());
    // Rows come newest lend first, the order of the cases, so row r is case r-1. The loan due on
    // the day it was lent and the loan with no due date are red, and a pda_flag of 1 gives the
    // yellow background.
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const Case& c = cases[r - 1];
        EXPECT_EQ(row(r, {0, 4, 5, 6, 7, 12}), c.shown);
        expectRowColours(r, 0, c.fore, c.back);
    }
    // The last row's record stays the current one.
    EXPECT_EQ(Str(BM_GetMarcElement(gMarcRec, 0)), "丁");
}

TEST_F(LoanTabs, loans_cost_the_same_statements_for_two_rows_as_for_twelve)
{
    // Statements are counted around the tab's reload only, after open. Equal counts for two and
    // twelve loans show that no statement is issued per row.
    std::vector<qint64> calls;
    for (int loans : {2, 12}) {
        const auto reader = library.AddReader({.certId = QStringLiteral("RS%1").arg(loans)});
        for (int i = 0; i < loans; ++i)
            library.AddLoan({.reader = reader.certId, .copy = copyOf("题", "者")});
        open(reader.certId);
        const qint64 before = LIB_DB_ServerCalls();
        click("LendInfo");
        calls.push_back(LIB_DB_ServerCalls() - before);
        EXPECT_EQ(grid().Rows(), loans + 1);
    }
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_LE(calls[1], 5);
}

TEST_F(LoanTabs, a_reader_without_rows_sees_the_header_only_on_each_tab)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RE1")});
    open(reader.certId);
    for (const char* key : {"LendInfo", "LendHistoryInfo", "ExceedInfo", "LostInfo"}) {
        SCOPED_TRACE(key);
        // One statement: the tab's query, and nothing read for no rows.
        const qint64 calls = LIB_DB_ServerCalls();
        click(key);
        EXPECT_EQ(LIB_DB_ServerCalls(), calls + 1);
        EXPECT_EQ(grid().Rows(), 1);
        EXPECT_EQ(corner(), "");
    }
    // The archive of a reader with none is asked for and changes nothing.
    click("LendHistoryInfo");
    const qint64 calls = LIB_DB_ServerCalls();
    // Insert on the grid while the history tab is in front asks for the archive. This costs one
    // statement even when there is nothing to append.
    insertKey(window->vsInfo);
    EXPECT_EQ(LIB_DB_ServerCalls(), calls + 1);
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(corner(), "");
}

// ---------------------------------------------------------------------------
// 借阅历史 and its archive

class LoanHistory : public LoanTabs {
public:
    // Three returned loans and one still out in the live history; two
    // returned loans and one never recorded as returned in the archive.
    QString addReader(const QString& certId, int live = 3)
    {
        const auto reader = library.AddReader({.certId = certId});
        QStringList updates;
        for (int i = 0; i < live; ++i) {
            const auto copy = copyOf("历史", "史家");
            // Lent 40, 41 and 42 days ago and kept ten days each, so the returns fall 30, 31 and
            // 32 days ago and the grid lists them in that order.
            library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 40 + i, .kept = 10});
            // Only the second live row gets overdue days (2), and only the third gets a pda_flag
            // of 1. Every row gets location B02 in code1 and a code2 that no location has.
            updates << QStringLiteral("UPDATE lend_hist SET excd_days = %1, pda_flag = '%2', code1 = 'B02', code2 = 'ZZ' WHERE prop_no_f = '%3'")
                           .arg(i == 1 ? 2 : 0)
                           .arg(i == 2 ? 1 : 0)
                           .arg(copy.propNo);
        }
        // A loan still out, which the history tab must not list.
        library.AddLoan({.reader = reader.certId, .copy = copyOf("在借", "借者")});
        for (int i = 0; i < 3; ++i) {
            // The third archive loan has no return, which the later tests follow through.
            library.AddPastLoan({.reader = reader.certId, .copy = copyOf("档案", "旧人"), .lentDaysAgo = 400 + i, .kept = 5,
                                 .archived = true, .returned = i != 2});
        }
        database.run(updates);
        return reader.certId;
    }
};

TEST_F(LoanHistory, the_live_history_lists_returned_loans_newest_return_first)
{
    open(addReader(QStringLiteral("RH1")));
    click("LendHistoryInfo");
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(corner(), "3");
    EXPECT_EQ(column(0), Row({"1", "2", "3"}));
    EXPECT_EQ(column(4), Row({"历史", "历史", "历史"}));
    EXPECT_EQ(column(5), Row({"史家", "史家", "史家"}));
    EXPECT_EQ(column(8), Row({"0", "2", "0"}));
    EXPECT_EQ(column(13), Row({"总馆借书处", "总馆借书处", "总馆借书处"}));
    // Code1 shows as its location's name, while code2 matches no location and shows as stored.
    EXPECT_EQ(column(16), Row({"分馆", "分馆", "分馆"}));
    EXPECT_EQ(column(17), Row({"ZZ", "ZZ", "ZZ"}));
    // Newest return first: lent 40, 41, 42 days ago and kept ten days each.
    EXPECT_EQ(column(7), Row({"2026-11-01 14:00:00", "2026-10-31 14:00:00", "2026-10-30 14:00:00"}));
    // Colours are checked from column 1 on. Row 2, with overdue days, is red, and row 3, with
    // pda_flag 1, has the yellow background.
    expectRowColours(1, 1, ui::vbBlack, kWhite);
    expectRowColours(2, 1, ui::vbRed, kWhite);
    expectRowColours(3, 1, ui::vbBlack, kYellow);
}

TEST_F(LoanHistory, insert_appends_the_archive_once_per_load_numbered_on)
{
    open(addReader(QStringLiteral("RH2")));
    // The steps run in order on one window. The first Insert appends the three archive rows (7
    // rows, corner 6). Further Inserts or the archive button change nothing until the tab loads
    // again. On another tab, neither the key nor the button appends.
    struct Step {
        const char* label;
        std::function<void()> act;
        int rows;
        const char* corner;
    } steps[] = {
        {"the tab", [&] { click("LendHistoryInfo"); }, 4, "3"},
        {"Insert on the strip", [&] { insertKey(window->tbsRedrInfo->TabBarWidget()); }, 7, "6"},
        {"Insert again", [&] { insertKey(window->vsInfo); }, 7, "6"},
        {"the archive button", [&] { window->cmdBak->click(); }, 7, "6"},
        {"the tab again", [&] { click("LendHistoryInfo"); }, 4, "3"},
        {"the archive button after the reload", [&] { window->cmdBak->click(); }, 7, "6"},
        {"another tab", [&] { click("LostInfo"); }, 1, ""},
        {"Insert on another tab", [&] { insertKey(window->vsInfo); }, 1, ""},
        {"Insert on the strip of another tab", [&] { insertKey(window->tbsRedrInfo->TabBarWidget()); }, 1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.act();
        EXPECT_EQ(grid().Rows(), step.rows);
        EXPECT_EQ(corner(), step.corner);
    }
    // After the steps end on another tab the remembered reader is empty, and the next load of the
    // history tab lets Insert append again.
    EXPECT_TRUE(window->m_strBakCertId.isEmpty());
    click("LendHistoryInfo");
    insertKey(window->vsInfo);
    ASSERT_EQ(grid().Rows(), 7);
    // After an append, the window holds the id of the reader whose archive is shown.
    EXPECT_EQ(window->m_strBakCertId, QStringLiteral("RH2"));
    // Archive rows number on from the live rows rather than restarting at 1.
    EXPECT_EQ(column(0), Row({"1", "2", "3", "4", "5", "6"}));
    // The archive's loan without a return is listed (first or last of the
    // archive rows, as the backend sorts an empty return); the brief list is
    // read for the returned loans only, so its title shows empty.
    const Row titles = column(4);
    const Row returns = column(7);
    EXPECT_EQ(Row(titles.begin(), titles.begin() + 3), Row({"历史", "历史", "历史"}));
    EXPECT_EQ(std::count(returns.begin() + 3, returns.end(), ""), 1);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(titles[i], returns[i].empty() ? "" : "档案") << i;
    for (int r = 4; r <= 6; ++r)
        expectRowColours(r, 1, ui::vbBlack, kWhite);
}

TEST_F(LoanHistory, the_corner_counts_a_single_live_row_when_the_archive_comes)
{
    // The corner stays empty with one live row or none. Once the archive is appended it counts
    // every row, so one live row plus three archive rows gives 4.
    struct Case {
        int live;
        const char* before;
        const char* after;
    } cases[] = {{1, "", "4"}, {2, "2", "5"}, {0, "", "3"}};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live);
        open(addReader(QStringLiteral("RC%1").arg(++number), c.live));
        click("LendHistoryInfo");
        EXPECT_EQ(corner(), c.before);
        window->cmdBak->click();
        EXPECT_EQ(corner(), c.after);
        EXPECT_EQ(grid().Rows(), c.live + 4);
        // The first archive row takes the number after the last live row.
        EXPECT_EQ(Str(grid().TextMatrix(c.live + 1, 0)), std::to_string(c.live + 1));
    }
}

TEST_F(LoanHistory, a_reader_id_that_looks_like_a_placeholder_is_read_as_it_is)
{
    // The table's name is put into the statement around the quoted id, not
    // into the id.
    for (const char* certId : {"H%1", "H%2%1"}) {
        SCOPED_TRACE(certId);
        open(addReader(QString::fromLatin1(certId)));
        click("LendHistoryInfo");
        EXPECT_EQ(grid().Rows(), 4);
        window->cmdBak->click();
        EXPECT_EQ(grid().Rows(), 7);
        // There are three archive rows, but the one without a return shows no title, so only two
        // titles join.
        EXPECT_EQ(column(4)[3] + column(4)[4] + column(4)[5], "档案档案");
    }
}

TEST_F(LoanHistory, a_row_whose_record_is_missing_shows_no_title_and_author)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RM1")});
    const auto kept = copyOf("留存", "在者");
    const auto gone = copyOf("删除", "去者");
    library.AddPastLoan({.reader = reader.certId, .copy = kept, .lentDaysAgo = 50});
    library.AddPastLoan({.reader = reader.certId, .copy = gone, .lentDaysAgo = 40});
    // Points the copy at a record number that no record has, so the brief list has nothing for
    // that row.
    database.run({QStringLiteral("UPDATE item SET marc_rec_no = 'X000000404' WHERE prop_no = '%1'").arg(gone.propNo)});
    open(reader.certId);
    click("LendHistoryInfo");
    ASSERT_EQ(grid().Rows(), 3);
    // The later lend comes first. The record-less row still shows its copy number and, in column
    // 18, its record number, with title and author left empty.
    EXPECT_EQ(row(1, {2, 4, 5, 18}), Row({Str(gone.propNo), "", "", "X000000404"}));
    EXPECT_EQ(row(2, {2, 4, 5}), Row({Str(kept.propNo), "留存", "在者"}));
}

TEST_F(LoanHistory, a_failed_archive_query_is_reported_once_and_leaves_the_grid)
{
    open(addReader(QStringLiteral("RF1")));
    click("LendHistoryInfo");
    // Renaming the archive table makes the next archive query fail.
    database.run({"ALTER TABLE lend_hist_bak RENAME TO lend_hist_bak_gone"});
    // One OK answer is queued for the error box. None being left afterwards shows the box appeared
    // exactly once.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    insertKey(window->vsInfo);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(grid().Rows(), 4);
    EXPECT_EQ(corner(), "3");
    // No second try until the tab loads again (an unexpected box would fail
    // the test at its end).
    window->cmdBak->click();
    EXPECT_EQ(grid().Rows(), 4);
}

TEST_F(LoanHistory, an_archive_of_loans_never_returned_lists_them_without_titles_and_without_a_message)
{
    // The brief list is read for the returned loans only: here there is none.
    const auto reader = library.AddReader({.certId = "RN1"});
    library.AddPastLoan({.reader = reader.certId, .copy = copyOf("历史", "史家"), .lentDaysAgo = 40, .kept = 10});
    for (int i = 0; i < 2; ++i) {
        library.AddPastLoan({.reader = reader.certId, .copy = copyOf("档案", "旧人"), .lentDaysAgo = 400 + i, .kept = 5,
                             .archived = true, .returned = false});
    }
    open(reader.certId);
    click("LendHistoryInfo");
    window->cmdBak->click();
    // The two archive loans are listed and numbered on, both without titles, and no box is queued
    // for them.
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(corner(), "3");
    EXPECT_EQ(column(4), Row({"历史", "", ""}));
    EXPECT_EQ(column(0), Row({"1", "2", "3"}));
}

TEST_F(LoanHistory, the_strip_tells_of_the_insert_key_on_the_history_tab_only)
{
    // No reader is opened, since only the tab strip's tip is under test.
    open(QString());
    // Going back to the history tab checks that the tip returns after another tab cleared it.
    for (const char* key : {"LendHistoryInfo", "LendInfo", "LendHistoryInfo", "ExceedInfo"}) {
        SCOPED_TRACE(key);
        click(key);
        // The mouse is moved over the strip before the tip is read.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->tbsRedrInfo->TabBarWidget(), &move);
        const bool history = std::string(key) == "LendHistoryInfo";
        EXPECT_EQ(Str(window->tbsRedrInfo->toolTip()), history ? "按 Insert 键可显示借阅历史备份表中的借阅历史记录" : "");
    }
}

// ---------------------------------------------------------------------------
// The date filter

class DateFilter : public LoanTabs {
public:
    // History rows of the lend and return dates given, in that order on the
    // grid (newest return first).
    void openWith(const std::vector<std::pair<const char*, const char*>>& dates, const QString& certId = QStringLiteral("RD1"))
    {
        const auto reader = library.AddReader({.certId = certId});
        QStringList updates;
        for (const auto& [lent, returned] : dates) {
            const auto copy = copyOf("题", "者");
            library.AddPastLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = 100});
            // A null lend text becomes SQL NULL, giving a row that only the return filter can
            // show.
            updates << QStringLiteral("UPDATE lend_hist SET lend_date = %1, ret_date = '%2' WHERE prop_no_f = '%3'")
                           .arg(lent ? QStringLiteral("'%1'").arg(QString::fromLatin1(lent)) : QStringLiteral("NULL"),
                                QString::fromLatin1(returned), copy.propNo);
        }
        database.run(updates);
        open(reader.certId);
        click("LendHistoryInfo");
        ASSERT_EQ(grid().Rows(), static_cast<int>(dates.size()) + 1);
    }
    // Index 0 of the combo box filters on the lend date and index 1 on the return date, as the
    // cases below use them.
    void range(int index, QDate from, QDate to)
    {
        window->cboLend->setCurrentIndex(index);
        window->dtpFrom->setDate(from);
        window->dtpTo->setDate(to);
    }
};

TEST_F(DateFilter, refresh_hides_the_rows_outside_the_range_of_the_chosen_date)
{
    openWith({{"2024-01-31 18:00:00", "2024-03-05 10:00:00"},
              {"2024-02-01 09:00:00", "2024-03-04 10:00:00"},
              {"2023-12-3108:00:00", "2024-01-1509:00:00"},
              {nullptr, "2024-01-14 09:00:00"}});
    // The end day counts in full: row 1, lent on the evening of the range's last day, stays
    // visible. Row 3's run-together text is still read. Row 4, with no lend date, shows only under
    // the return filter. A start after the end hides every row.
    struct Case {
        const char* label;
        int index;
        QDate from;
        QDate to;
        Row visible;  // column 0
    } cases[] = {
        {"lent in January", 0, QDate(2024, 1, 1), QDate(2024, 1, 31), {"1"}},
        {"lent from new year's eve", 0, QDate(2023, 12, 31), QDate(2024, 2, 1), {"1", "2", "3"}},
        {"returned in January", 1, QDate(2024, 1, 1), QDate(2024, 1, 31), {"3", "4"}},
        {"returned on 4 March", 1, QDate(2024, 3, 4), QDate(2024, 3, 4), {"2"}},
        {"from after to", 0, QDate(2024, 2, 1), QDate(2024, 1, 1), {}},
        {"everything", 1, QDate(2000, 1, 1), QDate(2030, 1, 1), {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        range(c.index, c.from, c.to);
        const qint64 calls = LIB_DB_ServerCalls();
        window->cmdRefresh->click();
        // Refresh only hides and shows grid rows and costs no statement.
        EXPECT_EQ(LIB_DB_ServerCalls(), calls);
        EXPECT_EQ(visibleColumn(0), c.visible);
        // The corner counts the visible rows only.
        EXPECT_EQ(corner(), std::to_string(c.visible.size()));
    }
}

TEST_F(DateFilter, archive_rows_appended_after_a_refresh_stay_visible_and_count_on)
{
    openWith({{"2024-01-31 18:00:00", "2024-03-05 10:00:00"}, {"2024-02-01 09:00:00", "2024-03-04 10:00:00"}});
    // This archive loan is added after the window opened; the archive is read when the button is
    // pressed, so it is still found.
    library.AddPastLoan({.reader = QStringLiteral("RD1"), .copy = copyOf("档案", "旧人"), .lentDaysAgo = 400, .archived = true});
    range(0, QDate(2024, 1, 1), QDate(2024, 1, 31));
    window->cmdRefresh->click();
    EXPECT_EQ(corner(), "1");
    window->cmdBak->click();
    EXPECT_EQ(corner(), "2");
    // The archive row is numbered 3, after the hidden row 2, so numbering counts hidden rows, and
    // the row stays visible under the filter.
    EXPECT_EQ(visibleColumn(0), Row({"1", "3"}));
}

TEST_F(DateFilter, a_run_stops_when_the_tab_changes_the_window_closes_or_refresh_comes_again)
{
    struct Case {
        const char* label;
        // The step runs while refresh is under way. Visible rows are compared only if the history
        // tab is still in front afterwards.
        std::function<void(frmRedrInfo&)> meanwhile;
        Row visible;  // column 0 of the history tab, when it is still shown
    } cases[] = {
        {"another tab", [](frmRedrInfo& w) { w.tbsRedrInfo->Select(QStringLiteral("LendInfo")); }, {}},
        {"the history tab laid out again", [](frmRedrInfo& w) { w.tbsRedrInfo->Select(QStringLiteral("LendHistoryInfo")); },
         {"1", "2", "3"}},
        {"the window closed", [](frmRedrInfo& w) { w.close(); }, {"1", "2", "3"}},
        {"refresh again with another range",
         [](frmRedrInfo& w) {
             w.dtpTo->setDate(QDate(2024, 2, 1));
             w.cmdRefresh->click();
         },
         {"1", "2"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        openWith({{"2024-01-31 18:00:00", "2024-03-05 10:00:00"},
                  {"2024-02-01 09:00:00", "2024-03-04 10:00:00"},
                  {"2023-12-31 08:00:00", "2024-01-15 09:00:00"}},
                 QStringLiteral("RT%1").arg(++number));
        range(0, QDate(2024, 1, 1), QDate(2024, 1, 31));
        // QPointer turns null if the window is deleted before the timer fires, and the step is
        // then skipped.
        const QPointer<frmRedrInfo> self(window);
        // Runs among the events the filter lets in before its first row.
        QTimer::singleShot(0, window, [self, &c] {
            if (self)
                c.meanwhile(*self);
        });
        window->cmdRefresh->click();
        ASSERT_TRUE(window);
        // The "another tab" case leaves the loans tab in front, so its empty grid is checked
        // instead. A stopped run leaves all three rows shown. The second refresh, whose range ends
        // a day later, shows rows 1 and 2.
        if (window->tbsRedrInfo->SelectedKey() == u"LendHistoryInfo") {
            EXPECT_EQ(visibleColumn(0), c.visible);
            EXPECT_EQ(corner(), std::to_string(c.visible.size()));
        } else {
            EXPECT_EQ(grid().Rows(), 1);
            EXPECT_EQ(corner(), "");
        }
        // A new window for the next case.
        LIB_UnloadForm(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = nullptr;
    }
}

// ---------------------------------------------------------------------------
// 超期罚款

TEST_F(LoanTabs, fines_show_their_overdue_time_amounts_and_state)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RX1")});
    // Unit H counts the difference of the hour parts, so 10:59 to 11:01 shows 1 hour and 10:00 to
    // 15:20 shows 5. D and lowercase h count days, 3 from the first to the fourth of the month,
    // and a return before the due date gives a negative count. A flag of 0 gives red text, while 1
    // or NULL gives dark blue.
    struct Case {
        const char* unit;
        const char* due;
        const char* returned;
        const char* flag;  // nullptr: NULL
        const char* amount;
        Row shown;  // columns 4, 6, 8, 10, 11, 12, 19
        qint32 fore;
    } cases[] = {
        {"h", "2024-05-01 10:00:00", "2024-05-04 09:00:00", "0", "0", {"罚甲", "总馆借书处", "2024-05-04 09:00:00", "3天", "0.00", "0.00", "未处理"}, ui::vbRed},
        {"D", "2024-05-01", "2024-05-04", "1", "1.5", {"罚乙", "总馆借书处", "2024-05-04", "3天", "1.50", "1.50", "处理完毕"}, ui::kDarkBlue},
        {"H", "2024-05-01 10:00:00", "2024-05-01 15:20:00", nullptr, "2", {"罚丙", "总馆借书处", "2024-05-01 15:20:00", "5小时", "2.00", "2.00", "处理完毕"}, ui::kDarkBlue},
        {"H", "2024-05-0110:59:00", "2024-05-01 11:01:00", "0", "0.1", {"罚丁", "总馆借书处", "2024-05-01 11:01:00", "1小时", "0.10", "0.10", "未处理"}, ui::vbRed},
        {"D", "2024-05-04", "2024-05-01", "1", "0", {"罚戊", "总馆借书处", "2024-05-01", "-3天", "0.00", "0.00", "处理完毕"}, ui::kDarkBlue},
    };
    QStringList updates;
    for (const Case& c : cases) {
        // The title is the case's first shown cell, so each row's title names its case.
        const auto copy = copyOf(c.shown[0].c_str(), "罚者");
        library.AddFine({.reader = reader.certId, .copy = copy});
        updates << QStringLiteral("UPDATE exceed_fine_lst SET time_unit = '%1', norm_ret_date = '%2', ret_date = '%3', debt_deal_flag = %4, "
                                  "fine_amt = %5, real_fine_amt = %5, fine_date = '2024-06-01 08:00:00' WHERE prop_no = '%6'")
                       .arg(QString::fromLatin1(c.unit), QString::fromLatin1(c.due), QString::fromLatin1(c.returned),
                            c.flag ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.flag)) : QStringLiteral("NULL"),
                            QString::fromLatin1(c.amount), copy.propNo);
    }
    database.run(updates);
    open(reader.certId);
    click("ExceedInfo");
    ASSERT_EQ(grid().Rows(), 6);
    EXPECT_EQ(corner(), "5");
    EXPECT_TRUE(grid().Redraw());
    for (int r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        const Case& c = cases[r - 1];
        // Column 0 stays empty on this tab, so the expected row is one empty cell followed by the
        // shown cells.
        EXPECT_EQ(row(r, {0, 4, 6, 8, 10, 11, 12, 19}), [&] {
            Row expected{""};
            expected.insert(expected.end(), c.shown.begin(), c.shown.end());
            return expected;
        }());
        // Column 9 shows the due text as stored, and column 18 shows only the date part of the
        // fine's date.
        EXPECT_EQ(row(r, {9, 18}), Row({c.due, "2024-06-01"}));
        expectRowColours(r, 1, c.fore);
    }
}

TEST_F(LoanTabs, a_fine_whose_date_cannot_be_read_ends_the_list_reported)
{
    const auto reader = library.AddReader({.certId = QStringLiteral("RX2")});
    const char* returns[] = {"2024-05-09", "2024-05-08", "2024-05-07"};
    QStringList updates;
    int i = 0;
    for (const char* returned : returns) {
        const auto copy = copyOf("罚", "者");
        library.AddFine({.reader = reader.certId, .copy = copy});
        // Only i == 1 gets a due text that names no real month or day; the others share one due
        // date.
        updates << QStringLiteral("UPDATE exceed_fine_lst SET time_unit = 'D', norm_ret_date = '%1', ret_date = '%2' WHERE prop_no = '%3'")
                       .arg(i == 1 ? QStringLiteral("2024-13-45") : QStringLiteral("2024-05-01"), QString::fromLatin1(returned), copy.propNo);
        ++i;
    }
    database.run(updates);
    open(reader.certId);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    click("ExceedInfo");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    // Filling stops at the bad row, yet the grid keeps a row for every fine.
    ASSERT_EQ(grid().Rows(), 4);
    // The first row shows eight days from the due date to the return.
    EXPECT_EQ(row(1, {8, 10}), Row({"2024-05-09", "8天"}));
    // The row that failed keeps the cells before its overdue time.
    EXPECT_EQ(row(2, {8, 9, 10, 11}), Row({"2024-05-08", "2024-13-45", "", ""}));
    // Row 3, after the failing row, is left empty.
    EXPECT_EQ(row(3, {1, 8}), Row({"", ""}));
    // Drawing is switched back on even after the failure.
    EXPECT_TRUE(grid().Redraw());
}

// ---------------------------------------------------------------------------
// 遗失赔偿

TEST_F(LoanTabs, compensations_show_their_type_texts_plain_amounts_and_pending_ones_red)
{
    using Type = demo::FixtureBuilder::CompensationType;
    const auto reader = library.AddReader({.certId = QStringLiteral("RP1")});
    // Types show as text, with the pending book type in red. A stored type that no text matches,
    // "5", shows as stored. Prices show as plain numbers, such as 20 and 12.5, and rows come
    // newest first by days ago.
    struct Case {
        Type type;
        int daysAgo;
        double price;
        const char* storedType;  // nullptr: as the builder wrote it
        Row shown;               // columns 4, 5, 6, 7, 8, 13
        qint32 fore;
    } cases[] = {
        {Type::Money, 1, 20, nullptr, {"赔甲", "赔者", "分馆", "2026-11-30", "20", "赔钱"}, ui::vbBlack},
        {Type::BookPending, 2, 12.5, nullptr, {"赔乙", "赔者", "总馆借书处", "2026-11-29", "12.5", "赔书预处理"}, ui::vbRed},
        {Type::Money, 3, 30, "5", {"赔丙", "赔者", "总馆借书处", "2026-11-28", "30", "5"}, ui::vbBlack},
        {Type::Book, 4, 25, nullptr, {"赔丁", "赔者", "总馆借书处", "2026-11-27", "25", "赔书"}, ui::vbBlack},
    };
    QStringList updates;
    for (const Case& c : cases) {
        // The case shown at B02's location gets its copy there; the rest go to A01.
        const auto copy = copyOf(c.shown[0].c_str(), "赔者", c.shown[2] == "分馆" ? "B02" : "A01");
        library.AddCompensation({.reader = reader.certId, .copy = copy, .daysAgo = c.daysAgo, .type = c.type, .price = c.price});
        if (c.storedType)
            updates << QStringLiteral("UPDATE lost_recoup_lst SET recoup_type = '%1' WHERE prop_no = '%2'")
                           .arg(QString::fromLatin1(c.storedType), copy.propNo);
    }
    // The statement runs only when some case overrides the stored type.
    if (!updates.isEmpty())
        database.run(updates);
    open(reader.certId);
    click("LostInfo");
    ASSERT_EQ(grid().Rows(), 5);
    // This tab leaves column 0 empty, with no row numbers.
    EXPECT_EQ(column(0), Row({"", "", "", ""}));
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const Case& c = cases[r - 1];
        EXPECT_EQ(row(r, {4, 5, 6, 7, 8, 13}), c.shown);
        EXPECT_EQ(row(r, {9, 10}), Row({"5", "2"}));
        expectRowColours(r, 0, c.fore);
    }
    // As on the loans tab, the last row's record stays the current one.
    EXPECT_EQ(Str(BM_GetMarcElement(gMarcRec, 0)), "赔丁");
}

}  // namespace
}  // namespace readertest
