// The log search: its filters over one log, the detail pane of a row, the
// print hand-over, the batched read and its Cancel, and the layout.

#include "tests/logstat/logsearchfixture.h"

#include "tests/support/hostiletext.h"
#include "tests/support/paintwatch.h"
#include "tests/support/progresscancel.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "logstat/logsplitbar.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>

#include <QMouseEvent>

#include <algorithm>
#include <functional>

namespace {

using logtest::Str;
using namespace logstat;

// LogSearch adds a shared log, a reader for the result order, and a quiet list choice to
// LogSearchFixture.
class LogSearch : public logtest::LogSearchFixture {
public:
    // The log every filter case reads: each row tagged in its location name
    // (column 6); r5's log type has no LOG_TYPE row, r7 lies before the
    // range of the cases.
    void addLog()
    {
        library.AddLogEntry({.type = "41001", .daysAgo = 0, .secondsOfDay = 9 * 3600, .worker = "0001", .computer = "DESK-A01",
                             .locationName = "r1", .marcNo = "M000000001", .propNo = "P0001", .reader = "R0001",
                             .data1 = "总馆", .data2 = "2026-12-31"});
        // r2's MARC number has nine characters, so the ten-character MARC filter never finds it.
        library.AddLogEntry({.type = "41002", .daysAgo = 0, .secondsOfDay = 8 * 3600, .worker = "0002", .computer = "DESK-B01",
                             .locationName = "r2", .marcNo = "M00000001", .propNo = "P0002", .reader = "R0002", .data2 = "3"});
        library.AddLogEntry({.type = "44001", .daysAgo = 1, .secondsOfDay = 10 * 3600, .worker = "0001", .computer = "DESK-A01",
                             .locationName = "r3", .reader = "R0003"});
        library.AddLogEntry({.type = "61001", .daysAgo = 0, .secondsOfDay = 11 * 3600, .worker = "OPAC", .computer = "DESK-B01",
                             .locationName = "r4"});
        // r5 is inserted directly with log type 49999, which has no LOG_TYPE row. It lies among
        // today's rows, yet it appears in no result below, not even with no filter.
        database.run({"INSERT INTO log_detl (log_date, log_time, log_type, wkr_no, computer, location_name) "
                      "VALUES ('2026-12-01', '12:00:00', '49999', '0001', 'DESK-A01', 'r5')"});
        library.AddLogEntry({.type = "42012", .daysAgo = 2, .secondsOfDay = 9 * 3600, .worker = "0001", .computer = "DESK-A01",
                             .locationName = "r6", .data2 = "B100", .data3 = "应罚:1"});
        // r7, five days back, lies outside the default range of two days back to today.
        library.AddLogEntry({.type = "41001", .daysAgo = 5, .locationName = "r7"});
    }

    // The tags of the data rows 1 to MaxRows are read from column 6 and joined with blanks, so a
    // result reads as the order of its rows. An empty grid gives "".
    std::string tags()
    {
        QStringList found;
        for (int row = 1; row <= window->spdLog->MaxRows(); ++row)
            found << window->spdLog->TextMatrix(row, 6);
        return Str(found.join(u' '));
    }

    // The choice is made with the list's signals blocked, so no reaction runs and the log types
    // are not reloaded. The search must therefore read the choice from the list as it stands. A
    // failed ASSERT here returns only from this helper, though the test still fails.
    void choose(QComboBox& list, const QString& text)
    {
        const QSignalBlocker quiet(list);
        list.setCurrentIndex(list.findText(text));
        ASSERT_GE(list.currentIndex(), 0) << Str(text);
    }
};

// Rows are sorted by date, then by time. r6 (two days back) comes first, then r3 (one day back),
// then today's r2 at 8:00, r1 at 9:00 and r4 at 11:00. Each case reopens a headless window,
// applies its filter and searches from days-back from to days-back to. The default of 2 to 0
// leaves out r7. "one day" (1 to 1) keeps only r3, and "from after to" (0 to 2) finds nothing.
TEST_F(LogSearch, each_filter_narrows_the_list_which_stays_oldest_first)
{
    addLog();
    struct Case {
        const char* name;
        std::function<void(LogFilterPanel&)> set;
        const char* tags;
        int from = 2;
        int to = 0;
    };
    const std::vector<Case> cases = {
        {"no filter", [](LogFilterPanel&) {}, "r6 r3 r2 r1 r4"},
        {"MARC number of 10", [](LogFilterPanel& p) { p.txtMarc->setText("M000000001"); }, "r1"},
        {"MARC number of 10 with blanks", [](LogFilterPanel& p) { p.txtMarc->setText("  M000000001 "); }, "r1"},
        {"MARC number of 9 is ignored", [](LogFilterPanel& p) { p.txtMarc->setText("M00000001"); }, "r6 r3 r2 r1 r4"},
        {"MARC number of 11 is ignored", [](LogFilterPanel& p) { p.txtMarc->setText("M0000000011"); }, "r6 r3 r2 r1 r4"},
        {"property number", [](LogFilterPanel& p) { p.txtPropNo->setText(" P0002 "); }, "r2"},
        {"reader id", [](LogFilterPanel& p) { p.txtCertId->setText("R0001"); }, "r1"},
        {"content one", [](LogFilterPanel& p) { p.txtData[0]->setText("总馆"); }, "r1"},
        {"content two", [](LogFilterPanel& p) { p.txtData[1]->setText("3"); }, "r2"},
        {"content three", [](LogFilterPanel& p) { p.txtData[2]->setText("应罚:1"); }, "r6"},
        {"business type", [](LogFilterPanel& p) { p.ChooseBizType(4); }, "r6 r3 r2 r1"},
        {"business and log type", [this](LogFilterPanel& p) {
             p.ChooseBizType(4);
             choose(*p.cboTypeDetail, "41002    还书");
         }, "r2"},
        {"business and log type are both applied", [this](LogFilterPanel& p) {
             p.ChooseBizType(4);
             choose(*p.cboTypeDetail, "41001    借书");
             choose(*p.cboType, "系统");
         }, ""},
        {"worker cut from its item", [this](LogFilterPanel& p) { choose(*p.cboWkr, "0002    王芳"); }, "r2"},
        {"a fixed worker", [this](LogFilterPanel& p) { choose(*p.cboWkr, "OPAC    OPAC"); }, "r4"},
        {"computer", [this](LogFilterPanel& p) { choose(*p.cboCpt, "DESK-B01"); }, "r2 r4"},
        {"one day", [](LogFilterPanel&) {}, "r3", 1, 1},
        {"from after to", [](LogFilterPanel&) {}, "", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("");
        c.set(panel());
        ASSERT_EQ(search(c.from, c.to), 0);
        EXPECT_EQ(tags(), c.tags);
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

// A text no log column can hold (a NUL, half of a surrogate pair) in a box
// finds no row, as any text not logged: the list empties and no box is shown.
TEST_F(LogSearch, a_text_no_log_column_can_hold_finds_no_row)
{
    // For each box, the logged value is searched first to prove the box filters at all. The box
    // then gets text no column can hold. The search must still succeed, list no row, and raise
    // neither a problem nor a message. The log table's full text is compared before and after the
    // loop, which shows the searches changed no row.
    addLog();
    const QString everyRow = QStringLiteral("SELECT * FROM log_detl ORDER BY location_name");
    const std::string before = testsupport::QueryText(*session, everyRow);
    const struct Box {
        const char* label;
        std::function<QLineEdit*(LogFilterPanel&)> box;
        const char* logged;
        const char* tags;
        const char* padding;  // the MARC number applies at 10 characters only
    } boxes[] = {
        {"MARC number", [](LogFilterPanel& p) { return p.txtMarc; }, "M000000001", "r1", "M000000"},
        {"property number", [](LogFilterPanel& p) { return p.txtPropNo; }, "P0002", "r2", ""},
        {"reader id", [](LogFilterPanel& p) { return p.txtCertId; }, "R0001", "r1", ""},
        {"content one", [](LogFilterPanel& p) { return p.txtData[0]; }, "总馆", "r1", ""},
        {"content two", [](LogFilterPanel& p) { return p.txtData[1]; }, "3", "r2", ""},
        {"content three", [](LogFilterPanel& p) { return p.txtData[2]; }, "应罚:1", "r6", ""},
    };
    for (const Box& b : boxes) {
        for (const testsupport::UnstorableText& unstorable : testsupport::UnstorableTexts()) {
            SCOPED_TRACE(std::string(b.label) + ", " + unstorable.label);
            open("");
            QLineEdit* box = b.box(panel());
            box->setText(QString::fromUtf8(b.logged));
            ASSERT_EQ(search(2, 0), 0);
            ASSERT_EQ(tags(), b.tags);

            const QString text = QString::fromUtf8(b.padding) + unstorable.text;
            box->setText(text);
            ASSERT_EQ(box->text(), text) << "the box keeps the text as typed";
            EXPECT_EQ(search(2, 0), 0);
            EXPECT_EQ(tags(), "");
            EXPECT_EQ(window->spdLog->MaxRows(), 0);
            EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
            LIB_UnloadForm(window);
            testsupport::DeleteLaterNow();
        }
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(testsupport::QueryText(*session, everyRow), before);
}

// Head "4" limits the result to circulation and to the locked logged-in worker 0001. That drops r2
// (worker 0002) and r4 (a system log type), leaving "r6 r3 r1". Row 3 joins date and time in
// column 1. Column 3 holds the business type derived from the log type, and column 12 stays empty,
// giving the trailing "||".
TEST_F(LogSearch, a_row_shows_its_columns_with_the_business_type_and_the_main_windows_head_lists_the_workers_circulation)
{
    addLog();
    open("4");
    ASSERT_EQ(search(2, 0), 0);
    EXPECT_EQ(tags(), "r6 r3 r1");
    EXPECT_EQ(Str(window->spdLog->TextMatrix(3, 1)), "2026-12-01 09:00:00");
    std::string row3;
    for (int col = 1; col <= 12; ++col)
        row3 += Str(window->spdLog->TextMatrix(3, col)) + "|";
    EXPECT_EQ(row3, "2026-12-01 09:00:00|借书|流通|0001|DESK-A01|r1|M000000001|P0001|R0001|总馆|2026-12-31||");
    const char* captions[12] = {"操作日期", "操作类型", "业务类型", "工作人员", "计算机名", "馆藏地",
                                "MARC记录号", "财产号", "读者证件号", "事务内容一", "事务内容二", "事务内容三"};
    for (int col = 1; col <= 12; ++col)
        EXPECT_EQ(Str(window->spdLog->TextMatrix(0, col)), captions[col - 1]) << col;
    // Each column is its widest text and one more character wide (to the
    // pixel).
    for (int col = 1; col <= 12; ++col)
        EXPECT_NEAR(window->spdLog->ColWidthChars(col), window->spdLog->MaxTextColWidth(col) + 1, 0.1) << col;
}

// Two details are tested. The copy found by property number wins over the row's MARC number: "copy
// and reader" logs title 2's MARC number with P0001, yet the pane shows title 1's copy. The
// reader's card is the newest oper_date among cards flagged "1", so C2 beats C1, and C0 is passed
// over although it is newer, because its flag is "2". An unknown property number empties the copy
// half instead of falling back to the MARC number's title.
TEST_F(LogSearch, the_detail_pane_shows_the_copy_or_the_title_and_the_readers_best_card)
{
    const auto title = library.AddTitle({.marcNo = "M000000001", .title = "红楼梦", .callNo = "I242.4/1"});
    library.AddCopy({.title = title, .propNo = "P0001"});
    library.AddTitle({.marcNo = "M000000002", .title = "三国演义", .author = "罗贯中", .callNo = "I242.4/2"});
    const auto reader = library.AddReader({.certId = "R0001", .name = "张三",
                                           .cards = {{.barcode = "C1", .flag = "1"}, {.barcode = "C2", .flag = "1"},
                                                     {.barcode = "C0", .flag = "2"}}});
    database.run({"UPDATE reader SET dept = '一系', code01 = '2024级', r_dep_id = 'D1' WHERE cert_id = 'R0001'",
                  "UPDATE reader_cert SET oper_date = '2026-01-01' WHERE redr_cert_id = 'C1'",
                  "UPDATE reader_cert SET oper_date = '2026-06-01' WHERE redr_cert_id = 'C2'",
                  "UPDATE reader_cert SET oper_date = '2026-11-30' WHERE redr_cert_id = 'C0'"});
    const char* const reader1 = "张三|R0001|C2|本科生|一系|2024级|计算机学院";
    const char* const copy1 = "I242.4/1|红楼梦|曹雪芹|978-7-02-000220-7|人民文学出版社|1982|中文图书";
    struct Case {
        const char* name;
        const char* marcNo;
        const char* propNo;
        const char* reader;
        std::string pane;
    };
    const std::vector<Case> cases = {
        {"copy and reader", "M000000002", "P0001", "R0001", std::string(copy1) + " / " + reader1},
        {"title only", "M000000002", "", "", "I242.4/2|三国演义|罗贯中|978-7-02-000220-7|人民文学出版社|1982|中文图书 / ||||||"},
        {"neither", "", "", "R0001", std::string("|||||| / ") + reader1},
        {"unknown copy", "M000000002", "P9999", "", "|||||| / ||||||"},
        {"MARC number of no record", "M000000009", "", "", "|||||| / ||||||"},
        {"unknown reader", "", "", "R9999", "|||||| / ||||||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database.run({"DELETE FROM log_detl"});
        library.AddLogEntry({.marcNo = c.marcNo, .propNo = c.propNo, .reader = c.reader});
        open("");
        ASSERT_EQ(search(0, 0), 0);
        ASSERT_EQ(window->spdLog->MaxRows(), 1);
        EXPECT_EQ(pane(), c.pane) << "row 1 after the search";
        // A click on the caption row leaves the pane empty; on the row it
        // shows the row again.
        emit window->spdLog->Click(0, 2);
        EXPECT_EQ(pane(), "|||||| / ||||||");
        emit window->spdLog->Click(1, 2);
        EXPECT_EQ(pane(), c.pane);
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

// The copy table is renamed after opening, so only the search's automatic look-up of row 1 fails.
// That failure is reported once, and the search still returns 0 with the pane empty.
TEST_F(LogSearch, a_failed_copy_look_up_is_reported_and_leaves_the_pane_empty)
{
    library.AddLogEntry({.propNo = "P0001", .reader = "R0001"});
    open("");
    database.run({"ALTER TABLE indi_acct RENAME TO indi_acct_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    ASSERT_EQ(search(0, 0), 0);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(pane(), "|||||| / ||||||");
    EXPECT_TRUE(folder.logLines().join(u'\n').contains(QStringLiteral("INDI_ACCT")));
}

// The search runs first and the filters are changed afterwards. The headings therefore show the
// worker, business type and start date as they stand at the print, while the printed rows remain
// the grid's. ChooseBizType here runs no new search. Every preview cell must be centred.
TEST_F(LogSearch, the_print_hands_over_the_grid_and_the_headings_read_when_printing)
{
    addLog();
    open("");
    ASSERT_EQ(search(2, 0), 0);
    // Changed after the search: the headings take the lists and dates as
    // they stand now, the rows are the grid's.
    choose(*panel().cboWkr, "0002    王芳");
    panel().ChooseBizType(4);
    panel().DTPicker1[0]->setDate(QDate(2026, 11, 1));
    QStringList headings;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& preview = static_cast<frmFlexPrint&>(dialog);
            EXPECT_EQ(preview.m_iSimplePrint, 1);
            EXPECT_EQ(Str(preview.m_strApp), "");
            for (int i = 0; i <= 6; ++i)
                headings << preview.lblInfo(i)->text();
            ui::Grid& list = preview.grdOrder();
            for (int row = 0; row < list.Rows(); ++row) {
                for (int col = 0; col < list.Cols(); ++col)
                    EXPECT_EQ(list.CellAlignment(row, col), ui::flexAlignCenterCenter) << row << "," << col;
            }
            dialog.close();
        },
        "frmFlexPrint");
    window->Toolbar1_ButtonClick("print");
    EXPECT_EQ(Str(headings.join(u'\n')), "日志查询\n统计时期: 2026-11-01到2026-12-01\n工作人员：0002    王芳\n业务类型：流通\n"
                                         "操作类型：[不限]\n制表人：0001\n制表日期：2026-12-01");
    // The hand-over copies the grid with its caption row: 5 data rows and 12 columns in rows 0 to
    // 5, with column 0 left empty.
    ASSERT_EQ(glngPrintRows, 5);
    ASSERT_EQ(glngPrintCols, 12);
    for (int row = 0; row <= 5; ++row) {
        EXPECT_TRUE(gvarPrintData(row, 0).toText().isEmpty()) << row;
        for (int col = 1; col <= 12; ++col)
            EXPECT_EQ(gvarPrintData(row, col).toText(), window->spdLog->TextMatrix(row, col)) << row << "," << col;
    }

    // An empty grid prints nothing and says nothing.
    ASSERT_EQ(search(0, 2), 0);
    // The second print finds an empty grid and opens no preview, so the dialog count stays at the
    // single preview.
    window->Toolbar1_ButtonClick("print");
    EXPECT_EQ(messages.dialogs().size(), 1u);
}


// With batches of 2 first and 3 after, 40 rows take 2 + 12×3 = 38 rows in 13 batches plus a 14th
// for the last 2. Each grid row r+1 must equal the single statement's row r+2 in column col−1,
// over the same three days. Column 3 is the exception: it is BizTypeName of the log type in column
// 2. data1 grows by one character per row, so the column widths depend on every row read.
TEST_F(LogSearch, a_read_of_many_batches_lists_what_one_statement_reads_and_cancel_keeps_the_rows_read)
{
    const auto title = library.AddTitle({.marcNo = "M000000001"});
    library.AddCopy({.title = title, .propNo = "P0001"});
    library.AddReader({.certId = "R0001"});
    for (int i = 0; i < 40; ++i) {
        library.AddLogEntry({.type = i % 3 ? "41001" : "41002", .daysAgo = i % 4, .secondsOfDay = 30000 + (i * 37) % 500,
                             .worker = i % 2 ? "0001" : "0002", .locationName = QStringLiteral("n%1").arg(i),
                             .propNo = i == 0 ? "P0001" : "", .reader = "R0001", .data1 = QString(i, u'长')});
    }
    LogSearchBatchSize() = {.first = 2, .rest = 3};
    open("");
    ASSERT_EQ(search(3, 0), 0);
    SelectResult whole;
    gstrSQL = LogSearchStatement({.from = "2026-11-28", .to = "2026-12-01"});
    ASSERT_EQ(LIB_DB_Select(gstrSQL, whole, 0), 0);
    ASSERT_EQ(window->spdLog->MaxRows(), 40);
    for (int r = 0; r < 40; ++r) {
        for (int col = 1; col <= 12; ++col) {
            const QString expected = col == 3 ? BizTypeName(whole(r + 2, 2).toText()) : whole(r + 2, col - 1).toText();
            ASSERT_EQ(Str(window->spdLog->TextMatrix(r + 1, col)), Str(expected)) << r << "," << col;
        }
    }
    for (int col = 1; col <= 12; ++col)
        EXPECT_NEAR(window->spdLog->ColWidthChars(col), window->spdLog->MaxTextColWidth(col) + 1, 0.1) << col;

    // Cancelled when the progress window shows: the rows read stay, in
    // order, and row 1's details are shown.
    testsupport::CancelWhenShown cancel;
    EXPECT_EQ(search(3, 0), 1);
    EXPECT_EQ(cancel.shown, 1);
    const int kept = window->spdLog->MaxRows();
    EXPECT_GT(kept, 2);
    EXPECT_LT(kept, 40);
    for (int r = 0; r < kept; ++r)
        EXPECT_EQ(window->spdLog->TextMatrix(r + 1, 6), whole(r + 2, 5).toText()) << r;
    for (int col = 1; col <= 12; ++col)
        EXPECT_NEAR(window->spdLog->ColWidthChars(col), window->spdLog->MaxTextColWidth(col) + 1, 0.1) << "fitted to the rows read";
    EXPECT_EQ(Str(window->spdInfo->TextMatrix(2, 4)), "R0001") << "row 1's reader";
}

// A long search draws its first screen as soon as the first batch is listed,
// then leaves the list undrawn while the rest is read (the progress window
// shows how far it is): drawing it after every batch would lay out and paint
// rows below the first screen for nothing. Once filled it is drawn whole.
TEST_F(LogSearch, a_long_search_draws_its_first_screen_at_once_and_not_after_every_batch)
{
    for (int i = 0; i < 40; ++i)
        library.AddLogEntry({.type = "41001", .daysAgo = i % 4, .secondsOfDay = 30000 + i, .locationName = QStringLiteral("n%1").arg(i)});
    LogSearchBatchSize() = {.first = 2, .rest = 3};
    open("");
    QApplication::processEvents();  // its first showing painted
    testsupport::PaintWatch paints(*window->spdLog);
    testsupport::ProgressWatch progress;
    ASSERT_EQ(search(3, 0), 0);
    ASSERT_EQ(window->spdLog->MaxRows(), 40);
    EXPECT_EQ(progress.shown, 1) << "a read of 14 batches shows its progress";
    std::vector<int> painted;
    for (const int rows : paints.rowsPainted) {
        if (rows > 0)
            painted.push_back(rows);
    }
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), 2) << "the first batch drawn as soon as it is listed";
    EXPECT_LT(painted.size(), 5u) << "not drawn after each of the batches";
    QApplication::processEvents();
    EXPECT_EQ(paints.rowsPainted.back(), 40) << "drawn whole once filled";
}

// The form's twips size is both its start size and its minimum, and a smaller resize is refused.
// After a resize the splitter sits at the bottom bar's top minus the info height 2310 and 100
// more. The drag sends a move of offsetTwips/15 pixels, so "down to the bottom" stops at
// clientHeight − 800, for example 10500 − 800 = 9700 when 700 pixels are 10500 twips. "up beyond
// the top" stops at 1200.
TEST_F(LogSearch, the_window_keeps_its_minimum_and_its_splitter_between_its_limits_until_the_next_resize)
{
    open("4");
    const QSize minimum = ui::TwipsSize(frmLogSearch::kFormWidth, frmLogSearch::kFormHeight);
    EXPECT_EQ(window->size(), minimum);
    EXPECT_EQ(window->minimumSize(), minimum);
    EXPECT_EQ(window->InfoHeight(), 2310);
    window->resize(500, 300);
    EXPECT_EQ(window->size(), minimum) << "cannot be made smaller";

    window->resize(1000, 700);
    const int clientHeight = ui::ScreenPixelsToTwips(700);
    const int barTop = ui::ScreenPixelsToTwips(window->picBotton->y());
    EXPECT_EQ(window->SplitTop(), barTop - 2310 - 100);
    const int logTop = ui::ScreenPixelsToTwips(window->spdLog->y());
    const QRect logBefore = window->spdLog->geometry();

    struct Drag {
        const char* name;
        int offsetTwips;  // the mouse's offset from the splitter's top
    };
    const Drag drags[] = {{"up a little", -600}, {"down to the bottom", 20000}, {"up beyond the top", -20000}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        const int from = ui::ScreenPixelsToTwips(window->picSplit->y());
        // Within 800 twips of the bottom it stops there, and never above 1200.
        const int expected = std::max(1200, std::min(from + d.offsetTwips, clientHeight - 800));
        QTest::mousePress(window->picSplit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 0));
        EXPECT_TRUE(window->lblSplit->isVisible());
        const QPointF at(5, d.offsetTwips / 15.0);
        QMouseEvent move(QEvent::MouseMove, at, window->picSplit->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window->picSplit, &move);
        EXPECT_EQ(window->SplitTop(), expected);
        EXPECT_NEAR(ui::ScreenPixelsToTwips(window->lblSplit->y()), expected, 15) << "the drag line follows";
        QTest::mouseRelease(window->picSplit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 0));
        EXPECT_FALSE(window->lblSplit->isVisible());
        // When the splitter ends below the list's top, the list's bottom follows it. Above the
        // list's top, the list keeps its height. Either way the splitter sits under the list and
        // the info grid under the splitter.
        if (expected > logTop) {
            EXPECT_NEAR(ui::ScreenPixelsToTwips(window->spdLog->y() + window->spdLog->height()), expected, 15);
        } else {
            EXPECT_EQ(window->spdLog->height(), logBefore.height()) << "a splitter above the list leaves its height";
        }
        EXPECT_EQ(window->picSplit->y(), window->spdLog->y() + window->spdLog->height());
        EXPECT_EQ(window->spdInfo->y(), window->picSplit->y() + window->picSplit->height());
        // Any resize puts the splitter back.
        window->resize(window->width() == 1000 ? 1001 : 1000, 700);
        EXPECT_EQ(window->SplitTop(), barTop - 2310 - 100);
        EXPECT_EQ(window->spdLog->geometry().bottom(), logBefore.bottom());
    }
}

// The worker scrolls the list to its last columns and searches again: the
// new list starts at its left edge, whether it holds rows or not.
TEST_F(LogSearch, a_new_search_starts_at_the_lists_left_edge)
{
    addLog();
    struct Case {
        const char* name;
        int fromDaysAgo;
        int toDaysAgo;
        int rows;
    };
    const std::vector<Case> cases = {
        {"a search with rows", 2, 0, 5},
        {"a search without rows", 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("");
        window->resize(640, window->height());
        ASSERT_GE(search(2, 0), 0);
        ASSERT_EQ(window->spdLog->MaxRows(), 5);
        QScrollBar& across = *window->spdLog->horizontalScrollBar();
        ASSERT_GT(across.maximum(), 0) << "the list is wider than the window";
        across.setValue(across.maximum());
        ASSERT_LT(window->spdLog->columnViewportPosition(0), 0) << "操作日期 is scrolled out of view";

        ASSERT_GE(search(c.fromDaysAgo, c.toDaysAgo), 0);
        EXPECT_EQ(window->spdLog->MaxRows(), c.rows);
        EXPECT_EQ(across.value(), 0);
        EXPECT_EQ(window->spdLog->LeftCol(), 1);
        EXPECT_EQ(window->spdLog->columnViewportPosition(0), 0) << "操作日期 starts at the list's left edge";
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

// The button captions carry their access keys and a trailing blank, and go's tooltip reads 统计.
// Clicking go searches the dates on the pickers, two days back to today, giving 5 rows. An unknown
// key changes nothing. After exit the window is either already deleted or reports IsUnloaded.
TEST_F(LogSearch, the_toolbar_keys_press_their_buttons_and_exit_closes_the_window)
{
    addLog();
    open("");
    panel().DTPicker1[0]->setDate(library.Today().addDays(-2));
    panel().DTPicker1[1]->setDate(library.Today());
    ui::CommandBar& bar = *window->Toolbar1;
    EXPECT_EQ(Str(bar.Item("go").Caption()), "查询(&S) ");
    EXPECT_EQ(Str(bar.Item("go").ToolTipText()), "统计");
    EXPECT_EQ(Str(bar.Item("print").Caption()), "打印(&P) ");
    EXPECT_EQ(Str(bar.Item("exit").Caption()), "退出(&E) ");
    bar.Item("go").Click();
    EXPECT_EQ(window->spdLog->MaxRows(), 5);
    window->Toolbar1_ButtonClick("other");
    EXPECT_EQ(window->spdLog->MaxRows(), 5) << "another key does nothing";
    bar.Item("exit").Click();
    EXPECT_TRUE(window.isNull() || window->IsUnloaded());
}

}  // namespace
