// The item information window as a worker uses it: opened from the main
// window, a path chosen and a term typed into the search box and Enter
// pressed, a title picked in the list, the tabs chosen, a long list
// cancelled or the window closed while it is listed.

#include "items/frmBookInfo.h"

#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/selectfault.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/startupreaders.h"
#include "core/unicodemarc.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "items/bookhits.h"
#include "marc/brieflist.h"
#include "marc/marcpara.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"
#include "print/printdata.h"
#include "tests/consign/printhandover.h"
#include "tests/items/bookinfoclient.h"
#include "tests/items/iteminfofixture.h"
#include "tests/support/columnroom.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostiletext.h"
#include "tests/support/progresscancel.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using itemtests::Str;

// Runs an action at the given turn of pending events from now: each turn
// posts the next, and Qt runs an event posted during a turn at the next one.
class AtTurn : public QObject {
public:
    // Queues the first User event at once, so a turn of 1 runs the action when that event is
    // handled, and a turn of N reposts N-1 times first. With a turn of 2, the first event counts
    // down to 1 and reposts, and the second event runs the action. A turn of 0 or less also runs
    // at the first event, because the count is taken down before it is tested.
    AtTurn(int turn, std::function<void()> action) : m_turns(turn), m_action(std::move(action))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool ran() const { return m_ran; }

protected:
    // Only the User events this object posts itself are counted; any other event goes on to
    // QObject unchanged.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The count is taken down before the test, so m_turns counts the events still to be
        // handled, this one included.
        if (--m_turns > 0) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        } else {
            // Set before the action runs, so ran() is already true while the action runs, even if
            // the action closes the window or spins its own event loop.
            m_ran = true;
            m_action();
        }
        return true;
    }

private:
    // Events left before the action runs; it starts at the turn given to the constructor.
    int m_turns;
    std::function<void()> m_action;
    bool m_ran = false;
};

// The tabs' fixture, with the code tables read before the test's rows go
// in, and the window initialised again at each opening.
class BookInfoWindow : public itemtests::ItemWindowTest {
public:
    // The base fixture comes first, so the session and the empty library exist before the code
    // tables are read; a non-zero result stops the test in SetUp.
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        ASSERT_EQ(LoadBaseCodeTables(), 0);
    }

    // The same window is kept between calls, so a second call initialises the existing window
    // again and does not build a new one. pInitialize runs at every call. It may leave the window
    // unloaded, so the window is shown only when it is still held and not unloaded; window can be
    // null here because the tests read it with isNull().
    frmBookInfo& open()
    {
        if (!window) {
            window = new frmBookInfo;
            window->hitListFeed.progress.after.reset();
        }
        window->pInitialize();
        if (window && !window->IsUnloaded())
            window->show();
        return *window;
    }

    // The term put into the box's cell as it stands (the editor would stop
    // a long one at 60 bytes), then Enter in the box's editor.
    void enter(const char* code, const QString& term)
    {
        // The path is chosen before the term goes in, since the copy switch and the term handling
        // depend on the path.
        choosePath(code);
        ui::Grid& box = *window->txtQuickSearch;
        // Any editor still open is closed without keeping its text, so the cell text set next is
        // the one searched.
        box.FinishEditing(false);
        // Writing the cell directly keeps the term whole, so the window's own 60-byte cut is what
        // the long-term case tests.
        box.SetTextMatrix(1, 1, term);
        box.SetActiveCell(1, 1);
        box.EditCell();
        ASSERT_TRUE(box.Editing());
        // The editor open now; one closed before may wait for its deletion.
        QWidget* editor = nullptr;
        // Only an editor visible in the box counts; a closed editor can still be a child of the
        // viewport until its deferred deletion, and sending Return to it would search nothing.
        for (QLineEdit* line : box.viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisibleTo(&box))
                editor = line;
        }
        ASSERT_NE(editor, nullptr);
        // keyClick delivers the key at once, so the whole search, listing included, has run when
        // enter returns, unless an event-loop turn runs code in between.
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Row 0 is the header, so rows start at 1; the tests read column 11, which holds the record
    // number.
    QStringList listColumn(int col) const
    {
        QStringList texts;
        for (int row = 1; row < window->vsBookInfo->Rows(); ++row)
            texts << window->vsBookInfo->TextMatrix(row, col);
        return texts;
    }
    // On the card the captions stand in columns 1, 4 and 7 (row 1, column 1 reads "题    名："), so
    // columns 2, 5 and 8 of rows 1, 3 and 5 give the nine value cells.
    QStringList card() const
    {
        QStringList texts;
        for (int row : {1, 3, 5}) {
            for (int col : {2, 5, 8})
                texts << window->vsBook->TextMatrix(row, col);
        }
        return texts;
    }
    // Column 0 is the row-number column, so the header captions start at column 1.
    QStringList headers(ui::Grid& grid) const
    {
        QStringList texts;
        for (int col = 1; col < grid.Cols(); ++col)
            texts << grid.TextMatrix(0, col);
        return texts;
    }

};

// ---- The quick search ------------------------------------------------------

TEST_F(BookInfoWindow, the_quick_search_sends_its_prefix_statement_and_lists_the_titles_found)
{
    // Each title goes into the catalogue by record number. The titles are chosen so that each case
    // below has a neighbour that the LIKE pattern matches or leaves out, such as AB_CD beside
    // ABXCD, or 100% LOVE beside 100 LOVE.
    library.AddTitle({.marcNo = "M001", .title = "红楼梦", .callNo = "I242/1"});
    library.AddTitle({.marcNo = "M002", .title = "红楼梦研究", .callNo = "I242/2"});
    library.AddTitle({.marcNo = "M003", .title = "O'NEILL PLAYS", .author = "O'NEILL"});
    library.AddTitle({.marcNo = "M004", .title = "AB_CD"});
    library.AddTitle({.marcNo = "M005", .title = "ABXCD"});
    library.AddTitle({.marcNo = "M006", .title = "100% LOVE"});
    library.AddTitle({.marcNo = "M007", .title = "100 LOVE"});
    library.AddTitle({.marcNo = "M008", .title = "C:\\DIR\\FILE"});
    library.AddTitle({.marcNo = "M009", .title = "ART OF WAR", .callNo = "K  1/2"});
    library.AddTitle({.marcNo = "M010", .title = QStringLiteral("长").repeated(40)});
    library.AddTitle({.marcNo = "M011", .title = "ISBN 10"});
    library.AddTitle({.marcNo = "M012", .title = "ISBN 13"});
    // Copies exist only for M001 and M002, so the property and barcode paths can find only those
    // two.
    library.AddCopy({.title = {"M001", "I242/1"}, .propNo = "P0001", .barcode = "B0001"});
    library.AddCopy({.title = {"M002", "I242/2"}, .propNo = "P0002", .barcode = "B0002"});
    // The ISBN index rows go in directly under group 05: the ISBN-10 form for M011 and the ISBN-13
    // form for M012.
    database.run({
        "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M011', '05', '7-5012-3456-6')",
        "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M012', '05', '978-7-5012-3456-6')",
    });
    // 35 characters go in and the statement holds 30, so the 60-byte cut counts two bytes for each
    // of these characters. M010's 40-character title still starts with the 30 kept.
    const QString longTerm = QStringLiteral("长").repeated(35);
    const QString cut = QStringLiteral("长").repeated(30);
    struct Case {
        const char* label;
        const char* code;
        QString term;
        QString statement;
        std::set<QString> hits;
    } const cases[] = {
        {"title prefix", "02", "红楼梦",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '红楼梦%'",
         {"M001", "M002"}},
        {"lower case, blanks around", "02", "  o'neill ",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE 'O''NEILL%'",
         {"M003"}},
        {"underscore is one character", "02", "AB_C",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE 'AB_C%'",
         {"M004", "M005"}},
        {"percent is any run", "02", "100%LOVE",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '100%LOVE%'",
         {"M006", "M007"}},
        {"backslash is a plain character", "02", "C:\\DIR\\F",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE 'C:\\DIR\\F%'",
         {"M008"}},
        {"blanks folded on an index path", "02", "ART    OF",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE 'ART OF%'",
         {"M009"}},
        {"blanks kept on the call number path", "91", "k  1",
         "SELECT distinct marc_rec_no FROM call_no_lst WHERE call_no LIKE 'K  1%'", {"M009"}},
        {"cut to 60 bytes", "02", longTerm,
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '" + cut + "%'",
         {"M010"}},
        {"ISBN-10 with its ISBN-13 form", "05", "7-5012-3456-6",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '05' AND  ( marc_idx_cont LIKE '7-5012-3456-6%' "
         "OR marc_idx_cont LIKE '978-7-5012-3456-%')",
         {"M011", "M012"}},
        {"ISBN without another form", "05", "978-7",
         "SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '05' AND  marc_idx_cont LIKE '978-7%'", {"M012"}},
        {"property number", "92", "p000",
         "SELECT distinct marc_rec_no FROM indi_acct WHERE prop_no LIKE 'P000%'", {"M001", "M002"}},
        {"barcode", "93", " b0001 ", "SELECT distinct marc_rec_no FROM indi_acct WHERE bar_code LIKE 'B0001%'", {"M001"}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The statement as the list is filled: the tab shown afterwards
        // leaves its own statement in gstrSQL.
        QString sent;
        // ContentsChanged fires while the list fills, so gstrSQL is read before the CallNoInfo tab
        // shown afterwards writes its own statement into it.
        const QMetaObject::Connection watch =
            QObject::connect(window->vsBookInfo, &ui::Grid::ContentsChanged, [&sent] { sent = gstrSQL; });
        enter(c.code, c.term);
        QObject::disconnect(watch);
        // The search statement reaches the database only inside the brief read, as the subquery of
        // "marc WHERE marc_rec_no in (…)", so the check is on the end of that statement.
        EXPECT_TRUE(sent.endsWith(QStringLiteral("marc WHERE marc_rec_no in (") + c.statement + u')')) << Str(sent);
        const QStringList numbers = listColumn(11);
        // The order of the hits is not checked, so the record numbers are compared as sets.
        EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()) == c.hits, true) << Str(numbers.join(u','));
        // The hit table keeps one row per title found, the same count as the set of record
        // numbers.
        EXPECT_EQ(gvarBookHits.RowCount(), static_cast<qsizetype>(c.hits.size()));
        // Row 1 is current, with "馆藏情况" selected.
        EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
        // A search that lists titles makes row 1 current and switches to the copies tab.
        EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
        EXPECT_EQ(Str(window->vsBook->TextMatrix(1, 2)), Str(window->vsBookInfo->TextMatrix(1, 1)));
    }
    // The barcode path shows the barcode as searched.
    EXPECT_EQ(Str(window->txtQuickSearch->TextMatrix(1, 1)), "B0001");
}

TEST_F(BookInfoWindow, nothing_found_or_nothing_to_search_says_IBM001_and_a_blank_barcode_nothing_at_all)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦"});
    // Group 03 is set up as a searchable index with its own entry, so the stop-word case reaches
    // the stop-word check and does not fail on an unknown path.
    gMarcIdxPara[0] = {{"03", "200f", "责任者", 1}, {}};
    // "the of" folds to "THE OF"; with both words in the stop list nothing is left to search, and
    // IBM001 follows as for a miss.
    gStopword = {QStringLiteral("THE,OF"), QString(), QString(), QString()};
    open();
    enter("02", "红楼梦");
    // A first search puts M001 on the list, so each case can show that a search which fails leaves
    // the list alone.
    ASSERT_EQ(listColumn(11), QStringList({"M001"}));
    struct Case {
        const char* label;
        const char* code;
        const char* term;
        bool message;
    } const cases[] = {
        {"no hit", "02", "西游记", true},
        {"stop words only", "03", "the of", true},
        {"blank box", "02", "   ", true},
        {"blank barcode", "93", "   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the cases that show a message queue an answer; the blank barcode must show nothing
        // and leave the list as it was.
        if (c.message)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("IBM001")});
        enter(c.code, QString::fromUtf8(c.term));
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        // The list and the shown title stay as they were.
        EXPECT_EQ(listColumn(11), QStringList({"M001"}));
        EXPECT_EQ(Str(window->m_strMarcNo), "M001");
    }
}

// A term no stored value can hold (a NUL, half of a surrogate pair) finds
// nothing on every path and in either storage of MARC text: "IBM001", as for
// any term not stored, and the list stays.
TEST_F(BookInfoWindow, a_term_no_stored_value_can_hold_finds_nothing_and_says_IBM001)
{
    // The same text R1 is the title, author, call number, property number and barcode, so each of
    // the five paths tried finds M001.
    const auto title = library.AddTitle({.marcNo = "M001", .title = "R1", .author = "R1", .callNo = "R1"});
    library.AddCopy({.title = title, .propNo = "R1", .barcode = "R1"});
    database.run({"INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M001', '05', 'R1')"});
    auto tables = [this] {
        return testsupport::QueryText(*session, QStringLiteral("SELECT * FROM marc_idx ORDER BY marc_idx_grp")) +
               testsupport::QueryText(*session, QStringLiteral("SELECT * FROM indi_acct")) +
               testsupport::QueryText(*session, QStringLiteral("SELECT * FROM call_no_lst"));
    };
    // A snapshot of the three searched tables, compared at the end to show that no search wrote to
    // them.
    const std::string before = tables();
    open();
    // Both storages of MARC text are tried, since the term is turned into the stored form
    // differently in each.
    for (const bool unicode : {false, true}) {
        gblnUnicodeMarc = unicode;
        for (const char* code : {"02", "05", "91", "92", "93"}) {
            for (const testsupport::UnstorableText& unstorable : testsupport::UnstorableTexts()) {
                SCOPED_TRACE(std::string(unicode ? "unicode storage, " : "byte storage, ") + code + ", " + unstorable.label);
                // A search for R1 first puts M001 back on the list, so the unstorable term's miss
                // is seen to leave that list.
                enter(code, QStringLiteral("R1"));
                ASSERT_EQ(listColumn(11), QStringList({"M001"}));

                messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("IBM001")});
                enter(code, unstorable.text);
                // No answer is left in the queue, so IBM001 was shown exactly once for the term.
                EXPECT_EQ(messages.stepsLeft(), 0u);
                EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
                ASSERT_FALSE(window->IsUnloaded());
                EXPECT_EQ(listColumn(11), QStringList({"M001"}));
            }
        }
    }
    // gblnUnicodeMarc is set back so that the tests after this one start with byte storage.
    gblnUnicodeMarc = false;
    EXPECT_EQ(tables(), before);
}

TEST_F(BookInfoWindow, a_search_that_fails_is_reported_then_says_IBM001_and_keeps_the_list)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦"});
    open();
    enter("02", "红楼梦");
    ASSERT_EQ(listColumn(11), QStringList({"M001"}));
    // With the table renamed, the search select fails on the database side rather than finding
    // nothing.
    database.run({"ALTER TABLE marc_idx RENAME TO marc_idx_gone"});
    // Two answers in order: the first for the error report, then IBM001 for the empty result.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("IBM001")});
    enter("02", "红楼");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    EXPECT_FALSE(window->IsUnloaded());
    EXPECT_EQ(listColumn(11), QStringList({"M001"}));
    // The wait cursor set for the search is restored even though the search failed.
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    // The table gets its name back so the next search and the teardown find it.
    database.run({"ALTER TABLE marc_idx_gone RENAME TO marc_idx"});
}

// ---- The window ------------------------------------------------------------

TEST_F(BookInfoWindow, a_first_opening_shows_an_empty_list_and_card_and_the_headers_of_the_first_tab)
{
    open();
    EXPECT_EQ(Str(window->windowTitle()), "书刊信息");
    // Only the header row exists; column 11, the record number, is hidden from the worker.
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
    EXPECT_EQ(window->vsBookInfo->Cols(), 12);
    EXPECT_TRUE(window->vsBookInfo->ColHidden(11));
    EXPECT_EQ(Str(headers(*window->vsBookInfo).mid(0, 10).join(u',')), "题名,责任者,出版社,ISBN,文献类型,语种,国家代码,MARC类型,索书号,记录状态");
    // Without a current title every value cell on the card is empty, while the captions are
    // already in place.
    EXPECT_EQ(card(), QStringList(9, QString()));
    EXPECT_EQ(Str(window->vsBook->TextMatrix(1, 1)), "题    名：");
    EXPECT_EQ(Str(window->vsBook->TextMatrix(5, 7)), "记录状态：");
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");
    // Sixteen tabs, with BaseInfo selected, whose grid has 15 columns and only its header row.
    EXPECT_EQ(window->tbsBookInfo->Count(), 16);
    EXPECT_EQ(window->vsInfo->Cols(), 15);
    EXPECT_EQ(window->vsInfo->Rows(), 1);
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), "");
    // Six search paths are offered; the path test below relies on this count for its out-of-range
    // cases.
    EXPECT_EQ(window->cboQuickSearch->count(), 6);
    EXPECT_TRUE(window->chkOnly->isChecked());
    EXPECT_TRUE(window->optInfo[1]->isChecked());
    EXPECT_EQ(window->dtpTo->date(), QDate(2026, 12, 1));
    EXPECT_EQ(window->dtpFrom->date(), QDate(2025, 12, 1));
    EXPECT_EQ(Str(window->m_strMarcNo), "");
}

TEST_F(BookInfoWindow, opening_it_again_lists_the_current_title_alone_unselected_and_a_missing_one_by_its_number)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦", .author = "曹雪芹"});
    library.AddTitle({.marcNo = "M002", .title = "红楼梦研究"});
    open();
    enter("02", "红楼梦");
    ASSERT_EQ(window->vsBookInfo->Rows(), 3);
    window->vsBookInfo->SetRow(2);
    emit window->vsBookInfo->Click(2, 1);
    const QString shown = window->m_strMarcNo;
    ASSERT_EQ(Str(shown), Str(window->vsBookInfo->TextMatrix(2, 11)));

    // A second opening lists only the current title, numbered 1, with no row selected and BaseInfo
    // chosen again.
    open();
    EXPECT_EQ(listColumn(11), QStringList({shown}));
    EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(1, 0)), "1");
    EXPECT_FALSE(window->vsBookInfo->selectionModel()->hasSelection()) << "the row is not highlighted";
    EXPECT_EQ(Str(window->vsBook->TextMatrix(1, 2)), Str(window->vsBookInfo->TextMatrix(1, 1)));
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");
    EXPECT_EQ(Str(window->m_strMarcNo), Str(shown));

    // A record the catalogue no longer holds: its number and row number only.
    window->m_strMarcNo = QStringLiteral("GONE");
    open();
    ASSERT_EQ(window->vsBookInfo->Rows(), 2);
    EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(1, 0)), "1");
    for (int col = 1; col <= 10; ++col)
        EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(1, col)), "") << col;
    EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(1, 11)), "GONE");
    EXPECT_EQ(card(), QStringList(9, QString()));
}

TEST_F(BookInfoWindow, the_saved_path_is_chosen_and_one_out_of_the_list_chooses_the_first)
{
    // Six paths are offered, so the valid indices are 0 to 5. The values "-1", "12", "6" and "x"
    // all fall back to 0, and no saved value gives 0 too.
    struct Case {
        const char* saved;
        int index;
    } const cases[] = {{nullptr, 0}, {"3", 3}, {"-1", 0}, {"12", 0}, {"6", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        // Only cases with a value save one; the first case runs before any value is stored.
        if (c.saved)
            rt::SaveSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("QuickList"), QString::fromUtf8(c.saved));
        open();
        EXPECT_EQ(window->cboQuickSearch->currentIndex(), c.index);
        // Unloading saves the current index. The value is read back after the deferred deletion,
        // so the next open builds a new window that reads its setting again.
        LIB_UnloadForm(window);
        // Runs the deferred deletion now, so window is null and the next open builds a new window.
        testsupport::DeleteLaterNow();
        EXPECT_EQ(Str(rt::GetSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("QuickList"), QString())),
                  Str(QString::number(c.index)));
    }
}

TEST_F(BookInfoWindow, the_copy_switch_is_offered_on_the_property_and_barcode_paths_and_keeps_its_tick)
{
    open();
    struct Case {
        const char* code;
        bool shown;
        const char* caption;
    } const cases[] = {
        {"92", true, "仅显示本财产相关流通信息"}, {"02", false, nullptr}, {"93", true, "仅显示本条码相关流通信息"},
        {"91", false, nullptr},                {"93", true, "仅显示本条码相关流通信息"}, {"92", true, "仅显示本财产相关流通信息"},
    };
    // The cases go through each path twice, once with the switch ticked and once without, to show
    // that hiding the switch never changes its tick.
    for (const bool ticked : {true, false}) {
        window->chkOnly->setChecked(ticked);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            choosePath(c.code);
            EXPECT_EQ(window->chkOnly->isVisible(), c.shown);
            if (c.caption) {
                EXPECT_EQ(Str(window->chkOnly->text()), c.caption);
            }
            EXPECT_EQ(window->chkOnly->isChecked(), ticked);
        }
    }
    // The restriction the loaders add: the box's text as it stands now.
    window->txtQuickSearch->SetTextMatrix(1, 1, QStringLiteral(" p'01 "));
    window->chkOnly->setChecked(true);
    choosePath("92");
    EXPECT_EQ(Str(window->CopyRestriction()), " AND item.prop_no LIKE 'P''01%'");
    choosePath("93");
    // The barcode path uses the same box text on the barcode column.
    EXPECT_EQ(Str(window->CopyRestriction()), " AND item.bar_code LIKE 'P''01%'");
    window->chkOnly->setChecked(false);
    EXPECT_EQ(Str(window->CopyRestriction()), "");
    window->chkOnly->setChecked(true);
    choosePath("02");
    // The switch is still ticked, but on a path where it is hidden it adds nothing.
    EXPECT_EQ(Str(window->CopyRestriction()), "") << "ticked but hidden";
}

TEST_F(BookInfoWindow, a_click_on_the_list_header_changes_nothing_and_a_row_click_shows_that_title)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦"});
    library.AddTitle({.marcNo = "M002", .title = "红楼梦研究"});
    open();
    enter("02", "红楼梦");
    ASSERT_EQ(window->vsBookInfo->Rows(), 3);
    const QString first = window->m_strMarcNo;
    // Another tab is chosen first, so a click that changed the title would be seen switching back
    // to CallNoInfo.
    window->tbsBookInfo->Select(QStringLiteral("LendInfo"));
    QHeaderView* header = window->vsBookInfo->horizontalHeader();
    // Where the header is not shown, the same click is sent as a click on row 0.
    if (header->isVisible()) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    } else {
        window->vsBookInfo->SetRow(0);
        emit window->vsBookInfo->Click(0, 2);
    }
    EXPECT_EQ(Str(window->m_strMarcNo), Str(first));
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "LendInfo");

    // A click on a data row makes its record current, loads it onto the card and chooses the
    // copies tab.
    window->vsBookInfo->SetRow(2);
    emit window->vsBookInfo->Click(2, 1);
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(2, 11)));
    EXPECT_NE(Str(window->m_strMarcNo), Str(first));
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
    EXPECT_EQ(Str(window->vsBook->TextMatrix(1, 2)), Str(window->vsBookInfo->TextMatrix(2, 1)));
}

// ---- The tabs --------------------------------------------------------------

TEST_F(BookInfoWindow, each_tab_without_a_title_shows_its_headers_only_and_an_empty_corner)
{
    // Tabs are held 1-based by position, in the order of this table.
    struct Case {
        const char* key;
        const char* caption;
        int cols;
        // MarcInfo and Simple have no column 6, so nothing is checked there.
        const char* sample;  // header of column 6, when there is one
    } const cases[] = {
        {"BaseInfo", "基本信息", 15, "在馆复本"},  {"CallNoInfo", "馆藏情况", 11, "已借册数"},
        {"LendInfo", "借阅信息", 18, "读者姓名"},  {"LendHistory", "借阅历史", 27, "读者姓名"},
        {"PregInfo", "预约情况", 14, "证件号"},    {"PregArri", "预约到馆", 18, "读者姓名"},
        {"LostInfo", "遗失赔偿", 19, "读者姓名"},  {"VoltInfo", "使用违章", 18, "读者姓名"},
        {"OperateInfo", "处理情况", 14, "处理批次"}, {"AdjustInfo", "调拨情况", 12, "原馆藏地"},
        {"ExceedInfo", "超期欠款", 20, "读者姓名"}, {"ArriInfo", "即将到馆", 15, "书刊状态"},
        {"MarcInfo", "MARC信息", 1, nullptr},       {"ReleInfo", "委托情况", 14, "委托馆藏地"},
        {"ReleArri", "委托到馆", 21, "姓名"},       {"Simple", "书目信息", 3, nullptr},
    };
    open();
    ASSERT_EQ(window->tbsBookInfo->Count(), 16);
    int position = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ++position;
        EXPECT_EQ(Str(window->tbsBookInfo->Key(position)), c.key);
        EXPECT_EQ(Str(window->tbsBookInfo->Caption(position)), c.caption);
        window->tbsBookInfo->Select(position);
        EXPECT_EQ(window->vsInfo->Cols(), c.cols);
        EXPECT_EQ(window->vsInfo->Rows(), 1);
        EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 0)), "");
        if (c.sample) {
            EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 6)), c.sample);
        }
        // Each of the three extra controls belongs to one tab only: the MARC text, the date frame
        // and the copy-grid options.
        EXPECT_EQ(window->txtMarc->isVisibleTo(window), QLatin1String(c.key) == u"MarcInfo");
        EXPECT_EQ(window->fraDate->isVisibleTo(window), QLatin1String(c.key) == u"LendHistory");
        EXPECT_EQ(window->optInfo[0]->isVisibleTo(window), QLatin1String(c.key) == u"CallNoInfo");
    }
    // The differences between like tabs.
    window->tbsBookInfo->Select(QStringLiteral("LendInfo"));
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 10)), "应还期");
    window->tbsBookInfo->Select(QStringLiteral("LendHistory"));
    EXPECT_EQ(Str(window->vsInfo->TextMatrix(0, 10)), "还期");
    window->tbsBookInfo->Select(QStringLiteral("AdjustInfo"));
    EXPECT_FALSE(headers(*window->vsInfo).contains(QStringLiteral("馆藏地")));
    window->tbsBookInfo->Select(QStringLiteral("Simple"));
    EXPECT_EQ(headers(*window->vsInfo), QStringList({"字段名称", "内容"}));
}

TEST_F(BookInfoWindow, the_copy_grid_takes_its_saved_column_width_and_keeps_columns_the_worker_hid)
{
    // The stored value is read as the width of the copy grid's column 5, despite the name of the
    // setting.
    rt::SaveSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("curLocaColHeight"), QStringLiteral("2500"));
    open();
    window->tbsBookInfo->Select(QStringLiteral("CallNoInfo"));
    ASSERT_EQ(window->vsItemInfo->Cols(), 21);
    EXPECT_EQ(Str(window->vsItemInfo->TextMatrix(0, 5)), "当前所在地");
    EXPECT_EQ(Str(window->vsItemInfo->TextMatrix(0, 20)), "说明");
    // NEAR rather than EQ: the width read back may differ a little from the stored 2500.
    EXPECT_NEAR(window->vsItemInfo->ColWidth(5), 2500, 15);
    EXPECT_TRUE(window->vsItemInfo->isVisibleTo(window)) << "复本情况 is chosen";
    // A dragged width lasts until the tab is set up again; a hidden column
    // of the copy grid stays hidden, one of vsInfo comes back.
    window->vsItemInfo->SetColWidth(5, 3000);
    window->vsItemInfo->SetColHidden(7, true);
    window->vsInfo->SetColHidden(3, true);
    window->tbsBookInfo->Select(QStringLiteral("BaseInfo"));
    window->tbsBookInfo->Select(QStringLiteral("CallNoInfo"));
    EXPECT_NEAR(window->vsItemInfo->ColWidth(5), 2500, 15);
    EXPECT_TRUE(window->vsItemInfo->ColHidden(7));
    EXPECT_FALSE(window->vsInfo->ColHidden(3));
    // The option buttons choose the grid in front.
    window->optInfo[0]->click();
    EXPECT_TRUE(window->vsInfo->isVisibleTo(window));
    EXPECT_FALSE(window->vsItemInfo->isVisibleTo(window));
    window->optInfo[1]->click();
    EXPECT_FALSE(window->vsInfo->isVisibleTo(window));
    // The width at unload is saved.
    window->vsItemInfo->SetColWidth(5, 3300);
    // The width saved at unload is the one on screen, 3300, not the 2500 it was opened with.
    LIB_UnloadForm(window);
    EXPECT_EQ(Str(rt::GetSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("curLocaColHeight"), QString())),
              "3300");
}

TEST_F(BookInfoWindow, the_date_filter_hides_rows_outside_the_range_and_counts_the_rest)
{
    open();
    window->tbsBookInfo->Select(QStringLiteral("LendHistory"));
    ui::Grid& grid = *window->vsInfo;
    // Lending dates go in column 9 and return dates in column 10; some carry a time of day and row
    // 2 has no return date.
    const char* lent[] = {"2026-01-05 10:00:00", "2026-06-01", "2026-11-30", "2025-01-01"};
    const char* back[] = {"2026-02-01", "", "2026-12-01 08:00:00", "2025-02-01"};
    grid.SetRows(5);
    for (int row = 1; row <= 4; ++row) {
        grid.SetTextMatrix(row, 9, QString::fromUtf8(lent[row - 1]));
        grid.SetTextMatrix(row, 10, QString::fromUtf8(back[row - 1]));
    }
    struct Case {
        int column;
        QDate from, to;
        std::vector<bool> hidden;
        const char* count;
    } const cases[] = {
        {0, QDate(2026, 1, 1), QDate(2026, 11, 30), {false, false, false, true}, "3"},
        {1, QDate(2026, 1, 1), QDate(2026, 11, 30), {false, true, true, true}, "1"},
        {0, QDate(2026, 12, 1), QDate(2026, 1, 1), {true, true, true, true}, "0"},
    };
    for (const Case& c : cases) {
        // cboLend chooses which date column is filtered: index 0 for the lending date and index 1
        // for the return date.
        window->cboLend->setCurrentIndex(c.column);
        window->dtpFrom->setDate(c.from);
        window->dtpTo->setDate(c.to);
        window->cmdRefresh->click();
        // Case 1 on lending dates keeps rows 1 to 3 and hides row 4, which falls a year before the
        // range. Case 2 on return dates hides row 2, which is blank, and row 3, whose return falls
        // after the To day, as well as row 4. Case 3 has From after To, so every row is hidden.
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(grid.RowHidden(row), c.hidden[static_cast<size_t>(row - 1)]) << row;
        // The corner cell shows the count of rows left visible, for example 3 in case 1.
        EXPECT_EQ(Str(grid.TextMatrix(0, 0)), c.count);
        EXPECT_EQ(grid.Rows(), 5) << "hidden, never removed";
    }
}

TEST_F(BookInfoWindow, the_column_menu_of_each_list_grid_hides_and_shows_a_column_and_column_0_never_sorts)
{
    library.AddTitle({.marcNo = "M001", .title = "红楼梦"});
    open();
    enter("02", "红楼梦");
    ASSERT_EQ(window->vsBookInfo->Rows(), 2);
    struct Case {
        const char* tab;
        // A pointer to a member chooses which grid of the window each case works on.
        ui::Grid* frmBookInfo::*grid;
        int item;
        int col;
        const char* caption;
    } const cases[] = {
        {"BaseInfo", &frmBookInfo::vsBookInfo, 2, 2, "责任者"},
        {"BaseInfo", &frmBookInfo::vsInfo, 3, 3, "借阅等级"},
        {"CallNoInfo", &frmBookInfo::vsItemInfo, 5, 5, "当前所在地"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        window->tbsBookInfo->Select(QString::fromLatin1(c.tab));
        ui::Grid& grid = *(window->*(c.grid));
        ASSERT_FALSE(grid.ColHidden(c.col));
        // The queued item is picked when the menu opens; here item N toggles column N, for example
        // item 2 hides column 2.
        messages.queueMenu(c.item);
        // A release of button 1 on the corner cell opens the column menu.
        emit grid.MouseUp(1, 0, 30, 30);
        EXPECT_TRUE(grid.ColHidden(c.col));
        // Hiding a column leaves its caption in place.
        EXPECT_EQ(Str(grid.TextMatrix(0, c.col)), c.caption);
        // After the menu closes only its first two items remain; the column items are unloaded
        // until the menu is built again.
        EXPECT_EQ(window->mnuPopup.Items().Count(), 2) << "the items past the first two are unloaded";
        messages.queueMenu(c.item);
        // A release of button 2 opens the same menu, and picking the same item shows the column
        // again.
        emit grid.MouseUp(2, 0, 30, 30);
        EXPECT_FALSE(grid.ColHidden(c.col));
        // A release away from the corner cell opens nothing.
        emit grid.MouseUp(1, 0, grid.ColWidth(0) + 30, 30);
    }
    // A header click on column 0 sorts nothing and turns sorting off until
    // the column menu has closed.
    window->tbsBookInfo->Select(QStringLiteral("BaseInfo"));
    bool cancel = false;
    // Sorting on column 0 is cancelled, and ExplorerBar goes to none so the header click cannot
    // sort either.
    emit window->vsInfo->BeforeSort(0, 1, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(window->vsInfo->ExplorerBar(), ui::flexExNone);
    // -1 closes the menu without a choice; sorting is turned back on once it has closed.
    messages.queueMenu(-1);
    emit window->vsInfo->MouseUp(1, 0, 30, 30);
    EXPECT_EQ(window->vsInfo->ExplorerBar(), ui::flexExSortShow);
    cancel = false;
    emit window->vsInfo->BeforeSort(2, 1, &cancel);
    EXPECT_FALSE(cancel) << "another column sorts";
}

TEST_F(BookInfoWindow, printing_a_tab_hands_over_its_grid_as_shown_or_nothing_for_the_marc_text_and_an_empty_tab)
{
    gstrWorkerNo = QStringLiteral("W07");
    open();
    // Fills column 0 with row numbers and every other column with "r<row>c<col>", so each printed
    // cell shows where it came from.
    const auto fill = [](ui::Grid& grid, int rows) {
        grid.SetRows(rows + 1);
        for (int row = 1; row <= rows; ++row) {
            grid.SetTextMatrix(row, 0, QString::number(row));
            for (int col = 1; col < grid.Cols(); ++col)
                grid.SetTextMatrix(row, col, QStringLiteral("r%1c%2").arg(row).arg(col));
        }
    };
    // The print data is emptied first, so after a tab that prints nothing the data is seen to stay
    // empty. A preview is expected only when the tab prints.
    const auto print = [&](bool expected) {
        gvarPrintData.Erase();
        desktest::ShownPreview shown;
        if (expected)
            desktest::ExpectPreview(messages, shown);
        window->tbStandard->Item(QStringLiteral("Print")).Click();
        return shown;
    };

    // The history tab with a row hidden by the date filter and a column by
    // the menu: all handed over.
    window->tbsBookInfo->Select(QStringLiteral("LendHistory"));
    // LendHistory has 27 columns, so 26 are handed over once column 0 is left out.
    fill(*window->vsInfo, 2);
    // A hidden row and a hidden column are still handed over: 2 rows and 26 columns.
    window->vsInfo->SetRowHidden(1, true);
    window->vsInfo->SetColHidden(3, true);
    desktest::ShownPreview shown = print(true);
    EXPECT_EQ(glngPrintRows, 2);
    EXPECT_EQ(glngPrintCols, 26);
    const auto table = desktest::PrintedTable();
    ASSERT_EQ(table.size(), 3u);
    // Row 0 of the table holds the headers, and its column 0 stays empty as column 0 is not
    // printed.
    EXPECT_EQ(table[0][1], "索书号");
    EXPECT_EQ(table[0][0], "");
    EXPECT_EQ(table[1][3], "r1c3");
    EXPECT_EQ(table[2][26], "r2c26");
    EXPECT_EQ(table[1][0], "") << "column 0 is not handed over";
    EXPECT_EQ(Str(shown.app), "书刊信息");
    EXPECT_EQ(shown.simple, 1);
    // The first line is the tab's caption followed by 清单, and the worker line carries
    // gstrWorkerNo.
    const QStringList lines = {QStringLiteral("借阅历史清单"), QString(), QString(), QStringLiteral("制表日期：2026-12-01"),
                               QStringLiteral("制表人：W07"), QString(), QString()};
    EXPECT_EQ(shown.lines, lines);

    // 馆藏情况 prints the grid its option shows.
    window->tbsBookInfo->Select(QStringLiteral("CallNoInfo"));
    fill(*window->vsInfo, 1);
    // With option 1 the copy grid prints: 3 rows, and 21 columns less column 0, which gives 20.
    fill(*window->vsItemInfo, 3);
    print(true);
    EXPECT_EQ(glngPrintRows, 3);
    EXPECT_EQ(glngPrintCols, 20);
    // With option 0, vsInfo prints instead: 1 row, and 11 columns less column 0, which gives 10.
    window->optInfo[0]->click();
    shown = print(true);
    EXPECT_EQ(glngPrintRows, 1);
    EXPECT_EQ(glngPrintCols, 10);
    EXPECT_EQ(Str(shown.lines.value(0)), "馆藏情况清单");

    // The MARC text and a tab without rows print nothing, and say nothing.
    window->tbsBookInfo->Select(QStringLiteral("MarcInfo"));
    // MarcInfo prints nothing even with a row in vsInfo.
    fill(*window->vsInfo, 1);
    print(false);
    // UBoundRows of -1 means nothing was put into the print data.
    EXPECT_EQ(gvarPrintData.UBoundRows(), -1);
    window->tbsBookInfo->Select(QStringLiteral("ExceedInfo"));
    // ExceedInfo has only its header row, so it prints nothing and shows no preview.
    print(false);
    EXPECT_EQ(gvarPrintData.UBoundRows(), -1);
    // The worker number is cleared so that later tests start without it.
    gstrWorkerNo.clear();
}

// ---- Long lists ------------------------------------------------------------

class BookInfoLongList : public BookInfoWindow {
public:
    void addTitles(int count)
    {
        // Record numbers are padded to three digits, so 7 becomes L007 and 120 becomes L120. Each
        // title is 长篇 followed by the unpadded number, so all match the prefix 长篇.
        for (int i = 1; i <= count; ++i)
            library.AddTitle({.marcNo = QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), .title = QStringLiteral("长篇%1").arg(i)});
    }

    // Twelve titles "长篇…" and the window open, listing two hits first and
    // then batchRows at a time.
    void openWithBatches(int batchRows)
    {
        addTitles(12);
        open();
        // The first batch holds two hits, so the first screenful is listed early and the later
        // batches are of batchRows hits each.
        window->hitListFeed.firstBatchRows = 2;
        window->hitListFeed.batchRows = batchRows;
    }
};

TEST_F(BookInfoLongList, a_cancelled_list_keeps_the_rows_listed_and_shows_row_one)
{
    openWithBatches(3);
    // With aboveBatches at 0 the progress window is shown from the first batch, and
    // CancelWhenShown presses Cancel as it appears.
    window->hitListFeed.progress.aboveBatches = 0;
    testsupport::CancelWhenShown cancel;
    enter("02", "长篇");
    EXPECT_EQ(cancel.shown, 1);
    // The first batch is in; Cancel is read before the second is listed.
    EXPECT_EQ(window->vsBookInfo->Rows(), 3);
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "CallNoInfo");
    // The progress window is gone after the cancel, and the cursor is back to normal.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

// Takes the select fault away however the test ends: the check captures
// the test's locals.
struct SelectFaultGuard {
    // Clears the select hook on destruction. Declared after the locals its hook captures, it is
    // destroyed before them.
    ~SelectFaultGuard() { LIB_DB_SetSelectFaultForTests({}); }
};

// The key lists of the brief reads, in turn, while it lives.
struct BriefReads {
    // The hook records the key list of each brief read and returns false, so no select is ever
    // made to fail.
    BriefReads()
    {
        LIB_DB_SetSelectFaultForTests([this](const QString& sql) {
            if (sql.contains(QLatin1String("marc WHERE marc_rec_no in (")))
                keys << sql.section(QStringLiteral("marc WHERE marc_rec_no in ("), 1).chopped(1);
            return false;
        });
    }
    BriefReads(const BriefReads&) = delete;
    BriefReads& operator=(const BriefReads&) = delete;

    QStringList keys;
    // Last, so that the hook is taken off before keys goes.
    SelectFaultGuard guard;
};

// The hits of rows first .. last (1-based) of the last search, quoted as a
// brief read lists them.
QString QuotedHits(int first, int last)
{
    QStringList quoted;
    for (int row = first; row <= last; ++row)
        quoted << u'\'' + gvarBookHits(row + 1, 0).toText() + u'\'';
    return quoted.join(u',');
}

TEST_F(BookInfoLongList, each_batch_reads_the_brief_records_of_its_own_hits)
{
    openWithBatches(4);
    QStringList briefReads;
    int failAt = 0;
    const SelectFaultGuard guard;
    // Returning true fails the select; with failAt at 0 no read fails, since the count is already
    // 1 at the first read.
    LIB_DB_SetSelectFaultForTests([&](const QString& sql) {
        if (!sql.contains(QLatin1String("marc WHERE marc_rec_no in (")))
            return false;
        briefReads << sql.section(QStringLiteral("marc WHERE marc_rec_no in ("), 1).chopped(1);
        return briefReads.size() == failAt;
    });
    enter("02", "长篇");
    // The first two hits, then each batch of four and the last two, by their
    // numbers: never the search itself, which reads the records of every hit.
    ASSERT_EQ(briefReads.size(), 4);
    EXPECT_EQ(Str(briefReads[0]), Str(QuotedHits(1, 2)));
    EXPECT_EQ(Str(briefReads[1]), Str(QuotedHits(3, 6)));
    EXPECT_EQ(Str(briefReads[2]), Str(QuotedHits(7, 10)));
    EXPECT_EQ(Str(briefReads[3]), Str(QuotedHits(11, 12)));
    // Each row's texts are its own title's, in the order of the hits.
    ASSERT_EQ(window->vsBookInfo->Rows(), 13);
    for (int row = 1; row <= 12; ++row) {
        const QString number = window->vsBookInfo->TextMatrix(row, 11);
        EXPECT_EQ(Str(number), Str(gvarBookHits(row + 1, 0).toText())) << row;
        // A title is 长篇 followed by its number without the L, so L007 must show 长篇7.
        EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(row, 1)), Str(QStringLiteral("长篇%1").arg(number.mid(1).toInt())))
            << row;
    }

    // A batch's records cannot be read: the failure is reported, and the
    // rows listed before stay, with row 1 current.
    briefReads.clear();
    // The third brief read fails, after 2 + 4 = 6 titles were listed, so 7 rows remain, header
    // included.
    failAt = 3;
    // A single answer, for the report of the failed read.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    enter("02", "长篇");
    LIB_DB_SetSelectFaultForTests({});
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(briefReads.size(), 3);
    ASSERT_EQ(window->vsBookInfo->Rows(), 7);
    EXPECT_EQ(Str(window->vsBookInfo->TextMatrix(6, 11)), Str(gvarBookHits(7, 0).toText()));
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

TEST_F(BookInfoLongList, a_list_cancelled_after_its_second_batch_has_read_the_records_of_those_batches_alone)
{
    openWithBatches(4);
    // The progress window shows before the third batch is listed.
    window->hitListFeed.progress.aboveBatches = 2;
    const BriefReads briefReads;
    testsupport::CancelWhenShown cancel;
    enter("02", "长篇");
    EXPECT_EQ(cancel.shown, 1);
    // The rows listed stay, and the hits are theirs.
    ASSERT_EQ(window->vsBookInfo->Rows(), 7);
    // The hits are cut back to the six listed rows, and only the first two batches' records were
    // read.
    ASSERT_EQ(gvarBookHits.RowCount(), 6);
    EXPECT_EQ(briefReads.keys, QStringList({QuotedHits(1, 2), QuotedHits(3, 6)}));
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
}

TEST_F(BookInfoLongList, the_first_screenful_is_listed_before_the_search_has_read_more_than_its_first_hits)
{
    openWithBatches(4);
    // At each read of brief records: the rows the selects had handed over
    // since Enter, and the rows on the list.
    std::vector<std::pair<qint64, int>> seen;
    const qint64 before = LIB_DB_RowsRead();
    const SelectFaultGuard guard;
    LIB_DB_SetSelectFaultForTests([&](const QString& sql) {
        if (sql.contains(QLatin1String("marc WHERE marc_rec_no in (")))
            seen.emplace_back(LIB_DB_RowsRead() - before, window->vsBookInfo->Rows() - 1);
        return false;
    });
    enter("02", "长篇");
    LIB_DB_SetSelectFaultForTests({});
    // The first two hits alone are read before their records, not the
    // search's twelve; then each batch's records once its hits are in, with
    // the batches before listed.
    EXPECT_EQ(seen, (std::vector<std::pair<qint64, int>>{{2, 0}, {2 + 2 + 4, 2}, {8 + 4 + 4, 6}, {16 + 4 + 2, 10}}));
    EXPECT_EQ(window->vsBookInfo->Rows(), 13);
    EXPECT_EQ(gvarBookHits.RowCount(), 12);
    EXPECT_EQ(Str(window->m_strMarcNo), Str(window->vsBookInfo->TextMatrix(1, 11)));
}

TEST_F(BookInfoLongList, a_title_found_by_two_of_its_terms_is_listed_once_where_its_first_term_is_read)
{
    openWithBatches(4);
    // L001's second title sorts after every other title's: it is read in the
    // last batch, after L001 was listed from the first.
    database.run({"INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('L001', '02', '长篇续集')"});
    const BriefReads briefReads;
    enter("02", "长篇");
    ASSERT_EQ(window->vsBookInfo->Rows(), 13);
    ASSERT_EQ(gvarBookHits.RowCount(), 12);
    const QStringList numbers = listColumn(11);
    // Twelve distinct numbers across twelve rows: L001 is listed once, at row 1 where its first
    // entry was read.
    EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()).size(), 12u) << Str(numbers.join(u','));
    EXPECT_EQ(Str(numbers.value(0)), "L001");
    for (int row = 1; row <= 12; ++row)
        EXPECT_EQ(Str(numbers.value(row - 1)), Str(gvarBookHits(row + 1, 0).toText())) << row;
    // The last batch's records are those of its two new titles alone.
    ASSERT_EQ(briefReads.keys.size(), 4);
    // The last read lists only the two titles new in that batch, not the L001 entry read with
    // them.
    EXPECT_EQ(Str(briefReads.keys[3]), Str(QuotedHits(11, 12)));
}

TEST_F(BookInfoLongList, what_waits_for_events_when_the_search_starts_runs_behind_the_first_screenful)
{
    openWithBatches(4);
    // Such as the memory of the list the search replaces: it must not hold
    // up the first rows.
    int rowsWhenRun = -1;
    // A turn of 1 runs at the first event handled after Enter; by then the first two hits must
    // already be listed.
    AtTurn waiting(1, [&] { rowsWhenRun = window->vsBookInfo->Rows(); });
    enter("02", "长篇");
    ASSERT_TRUE(waiting.ran());
    // Header row plus two hits.
    EXPECT_EQ(rowsWhenRun, 3) << "the first two hits listed, and no more";
    EXPECT_EQ(window->vsBookInfo->Rows(), 13);
}

TEST_F(BookInfoLongList, closing_the_window_gives_back_the_last_search_hits_and_brief_records)
{
    openWithBatches(4);
    enter("02", "长篇");
    ASSERT_EQ(gvarBookHits.RowCount(), 12);
    ASSERT_FALSE(gBriefList.empty());
    // close() then the deferred deletion destroys the window, which must give back the shared hit
    // table and brief list.
    window->close();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
    // As before the first search.
    EXPECT_TRUE(gvarBookHits.IsEmpty());
    EXPECT_TRUE(gBriefList.empty());
}

TEST_F(BookInfoLongList, closing_the_window_leaves_the_brief_records_another_window_loaded_since)
{
    openWithBatches(4);
    enter("02", "长篇");
    // Another window's list of its own titles.
    ASSERT_EQ(BM_LoadBriefList(QStringLiteral("'L001','L002'"), 0), 0);
    window->close();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(gvarBookHits.IsEmpty());
    ASSERT_EQ(gBriefList.size(), 3u);
    // L002's brief record is still found with its own title after the close.
    EXPECT_EQ(Str(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("L002")))].m_title), "长篇2");
}

TEST_F(BookInfoLongList, closing_the_window_while_a_list_is_listed_stops_it_and_makes_no_row_current)
{
    openWithBatches(3);
    // Clears the current record, so a title made current by the search, even after the close,
    // would show.
    window->m_strMarcNo.clear();
    int rowsWhenClosed = -1;
    // A turn of 2 falls while the batches are being listed, so the close comes in the middle of
    // the list.
    AtTurn worker(2, [&] {
        rowsWhenClosed = window->vsBookInfo->Rows();
        window->close();
    });
    enter("02", "长篇");
    ASSERT_TRUE(worker.ran());
    // Strictly between the header alone and all 13 rows: the close came partway through.
    EXPECT_GT(rowsWhenClosed, 1);
    EXPECT_LT(rowsWhenClosed, 13);
    // The search's handler, and the search box whose Enter it handled, ran
    // on after the close: the window waited for them to return.
    ASSERT_FALSE(window.isNull()) << "destroyed under the search";
    EXPECT_TRUE(window->IsUnloaded());
    EXPECT_FALSE(window->isVisible());
    // Listing stopped at the close: no row was added after it.
    EXPECT_EQ(window->vsBookInfo->Rows(), rowsWhenClosed);
    EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo") << "no row was made current";
    // Only now is the window deleted, and the cursor is back to normal.
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
}

// The worker sees the current row after a search that lists more titles than
// the list has room for, and every row number whole.
TEST_F(BookInfoLongList, a_search_longer_than_the_list_keeps_its_first_rows_while_listed_then_shows_row_one_and_whole_numbers)
{
    addTitles(120);
    open();
    // Only the batch size is set, so the first batch keeps its default size.
    window->hitListFeed.batchRows = 30;
    ui::Grid& list = *window->vsBookInfo;
    // While it is listed, the list stays at its first rows: the top row as
    // each batch after the first reads its records.
    std::vector<int> topRows;
    const SelectFaultGuard guard;
    LIB_DB_SetSelectFaultForTests([&](const QString& sql) {
        // Recorded only once rows are on the list, that is for each batch after the first.
        if (sql.contains(QLatin1String("marc WHERE marc_rec_no in (")) && list.Rows() > 1)
            topRows.push_back(list.TopRow());
        return false;
    });
    ASSERT_NO_FATAL_FAILURE(enter("02", "长篇"));
    LIB_DB_SetSelectFaultForTests({});
    // Three batches read their records after rows were listed, and at each the top row was still
    // row 1.
    EXPECT_EQ(topRows, (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(list.Rows(), 121);
    ASSERT_EQ(list.Row(), 1);
    // Lets layout and scrolling settle before the row's on-screen position is measured.
    QCoreApplication::processEvents();
    const QRect shown = list.viewport()->rect();
    const QRect current = list.visualRect(list.model()->index(0, 0));
    EXPECT_TRUE(shown.contains(current)) << "row 1 at " << current.y() << ", top row " << list.TopRow();
    // The last row lies below the visible area, so the list really is longer than its room.
    EXPECT_GT(list.visualRect(list.model()->index(list.rowCount() - 1, 0)).top(), shown.bottom())
        << "the list is not longer than its room";
    // The row header is wide enough to show the largest row number, 120, in full.
    EXPECT_TRUE(testsupport::RowHeaderShowsWhole(list, QStringLiteral("120"))) << list.verticalHeader()->width();
    // Down goes on from row 1, and shows the title of row 2.
    list.setFocus();
    // Down moves from the current row 1 to row 2 and makes that row's record current.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.Row(), 2);
    EXPECT_EQ(Str(window->m_strMarcNo), Str(list.TextMatrix(2, 11)));
}

}  // namespace
