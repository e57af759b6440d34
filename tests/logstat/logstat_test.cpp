// The log statistics: its count under each restriction of the panel, a
// failed count, the print hand-over with the headings read when printing,
// and the window's size.

#include "tests/logstat/logsearchfixture.h"

#include "logstat/frmLogStat.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QSignalBlocker>

#include <functional>

namespace {

using logtest::Str;
using namespace logstat;

// Fixture that opens a frmLogStat beside the search fixture, sharing its database, its library
// today of 2026-12-01 and worker 0001 at DESK-A01; stat is a QPointer, so TearDown sees it null
// once the window has gone.
class LogStat : public logtest::LogSearchFixture {
public:
    // Unloads the statistics window and flushes the deferred deletes before the base fixture
    // unloads its own window and resets its state.
    void TearDown() override
    {
        if (stat)
            LIB_UnloadForm(stat);
        testsupport::DeleteLaterNow();
        LogSearchFixture::TearDown();
    }

    // As the main window opens it: built, given the head, shown.
    frmLogStat& openStat(const QString& head)
    {
        // The head is set before show, so the worker and type lists are already filled under it
        // when a test reads them.
        stat = new frmLogStat;
        stat->SetStatisticsHead(head);
        stat->show();
        return *stat;
    }

    LogFilterPanel& statPanel() { return *stat->fraCondition; }

    // Sets the panel's two dates, counted back from the library's today, and runs StatLog, which
    // the tests expect to give 0 on success and -1 on a failed read; count(2, 0) covers 2026-11-29
    // to 2026-12-01.
    qint16 count(int fromDaysAgo, int toDaysAgo)
    {
        statPanel().DTPicker1[0]->setDate(library.Today().addDays(-fromDaysAgo));
        statPanel().DTPicker1[1]->setDate(library.Today().addDays(-toDaysAgo));
        return stat->StatLog();
    }

    // The grid's data rows, a line each, "|" between columns 1 to 4.
    std::string counts()
    {
        std::string text;
        for (int row = 1; row <= stat->spdShow->MaxRows(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 4; ++col)
                cells << stat->spdShow->TextMatrix(row, col);
            text += Str(cells.join(u'|')) + "\n";
        }
        return text;
    }

    static void choose(QComboBox& list, const QString& text)
    {
        // The blocker keeps the list's change handlers from running, so choosing in one list never
        // resets another; findText gives -1 for a missing entry, which the assertion reports with
        // the text.
        const QSignalBlocker quiet(list);
        list.setCurrentIndex(list.findText(text));
        ASSERT_GE(list.currentIndex(), 0) << Str(text);
    }

    // One worker a log type, so that the order of the rows is the log
    // type's; 49999 has no LOG_TYPE row, 81001's first digit names no
    // business type.
    void addLog()
    {
        // Log type 81001 is added only here, so it exists for the statistics tests alone.
        library.AddLogType({.code = "81001", .name = "其它"});
        library.AddLogEntry({.type = "41001", .daysAgo = 0, .worker = "0001", .computer = "DESK-A01"});
        library.AddLogEntry({.type = "41001", .daysAgo = 1, .worker = "0001", .computer = "DESK-A01"});
        library.AddLogEntry({.type = "41002", .daysAgo = 0, .worker = "0002", .computer = "DESK-B01"});
        library.AddLogEntry({.type = "44001", .daysAgo = 1, .worker = "0001", .computer = "DESK-A01"});
        library.AddLogEntry({.type = "42012", .daysAgo = 2, .worker = "0001", .computer = "DESK-A01"});
        library.AddLogEntry({.type = "61001", .daysAgo = 0, .worker = "OPAC", .computer = "DESK-B01"});
        library.AddLogEntry({.type = "81001", .daysAgo = 0, .worker = "0001", .computer = "DESK-A01"});
        // Three days back lies outside the usual count(2, 0) range, which is why 借书 counts 2 for
        // worker 0001 rather than 3.
        library.AddLogEntry({.type = "41001", .daysAgo = 3, .worker = "0001", .computer = "DESK-A01"});
        // Written straight into log_detl, dated the library's today, so the row exists without any
        // LOG_TYPE entry.
        database.run({"INSERT INTO log_detl (log_date, log_time, log_type, wkr_no, computer) "
                      "VALUES ('2026-12-01', '12:00:00', '49999', '0001', 'DESK-A01')"});
    }

    QPointer<frmLogStat> stat;
};

// The full count of addLog from two days ago to today, ordered by log type code: 49999 is absent,
// and 81001's business type column is empty.
const char* const kEveryCount = "流通|借书|0001|2\n流通|还书|0002|1\n流通|超期罚款处理|0001|1\n流通|委托申请|0001|1\n"
                                "系统|登录|OPAC|1\n|其它|0001|1\n";

TEST_F(LogStat, each_restriction_narrows_the_count_and_a_chosen_log_type_overrides_the_business_type)
{
    addLog();
    struct Case {
        const char* name;
        std::function<void(LogFilterPanel&)> set;
        const char* counts;
        // Each case counts from two days ago to today unless it gives its own range.
        int from = 2;
        int to = 0;
    };
    // In the one-day case, 1 and 1 give 2026-11-30 alone, where only the second 41001 entry and
    // the 44001 entry fall; in the last case, 0 and 2 put the start after the end.
    const std::vector<Case> cases = {
        {"no restriction: the log type missing from LOG_TYPE is not counted, 8 names no business type",
         [](LogFilterPanel&) {}, kEveryCount},
        {"business type alone", [](LogFilterPanel& p) { p.ChooseBizType(7); }, "系统|登录|OPAC|1\n"},
        {"log type and then another business type: the log type alone counts",
         [](LogFilterPanel& p) {
             p.ChooseBizType(4);
             choose(*p.cboTypeDetail, "41001    借书");
             // With the lists' signals blocked, picking 系统 after 41001 leaves the log type chosen,
             // and the count follows the log type.
             choose(*p.cboType, "系统");
         },
         "流通|借书|0001|2\n"},
        {"worker", [](LogFilterPanel& p) { choose(*p.cboWkr, "0002    王芳"); }, "流通|还书|0002|1\n"},
        {"computer", [](LogFilterPanel& p) { choose(*p.cboCpt, "DESK-B01"); }, "流通|还书|0002|1\n系统|登录|OPAC|1\n"},
        {"one day", [](LogFilterPanel&) {}, "流通|借书|0001|1\n流通|委托申请|0001|1\n", 1, 1},
        {"start after end: the grid emptied", [](LogFilterPanel&) {}, "", 0, 2},
    };
    openStat("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case first clears each restriction and checks the full count, so what one case
        // sets never carries into the next.
        statPanel().ChooseBizType(0);
        choose(*statPanel().cboWkr, "[不限]");
        choose(*statPanel().cboCpt, "[不限]");
        ASSERT_EQ(count(2, 0), 0);
        ASSERT_EQ(counts(), kEveryCount);
        c.set(statPanel());
        EXPECT_EQ(count(c.from, c.to), 0);
        // gintRet stays 0 after a good count.
        EXPECT_EQ(gintRet, 0);
        EXPECT_EQ(counts(), c.counts);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(LogStat, the_main_windows_head_counts_the_workers_circulation_and_a_failed_worker_list_counts_every_worker)
{
    addLog();
    openStat("4");
    // The head "4" selects the signed-in worker, and the count then shows only 0001's circulation
    // rows: no 登录 row, no 81001 row and none of 0002's.
    EXPECT_EQ(Str(statPanel().cboWkr->currentText()), "0001    李强");
    ASSERT_EQ(count(2, 0), 0);
    EXPECT_EQ(counts(), "流通|借书|0001|2\n流通|超期罚款处理|0001|1\n流通|委托申请|0001|1\n");
    // The window is unloaded and its deletion flushed, so the second openStat builds a fresh
    // window that reads the worker list again.
    LIB_UnloadForm(stat);
    testsupport::DeleteLaterNow();

    // Renaming the workers' table makes that read fail on the next open; the queued answer accepts
    // the one ECM012 message it raises.
    database.run({"ALTER TABLE lib_worker RENAME TO lib_worker_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    openStat("4");
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(statPanel().cboWkr->count(), 0);
    ASSERT_EQ(count(2, 0), 0);
    // With the worker list empty, the count is not held to 0001, so 0002's 还书 appears, while rows
    // outside circulation still stay out.
    EXPECT_EQ(counts(), "流通|借书|0001|2\n流通|还书|0002|1\n流通|超期罚款处理|0001|1\n流通|委托申请|0001|1\n");
}

TEST_F(LogStat, a_failed_count_is_reported_and_leaves_the_grid_as_it_was)
{
    addLog();
    openStat("");
    ASSERT_EQ(count(2, 0), 0);
    database.run({"ALTER TABLE log_detl RENAME TO log_detl_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    // The hourglass is set beforehand to show that a failed count still puts the pointer back to
    // the default.
    Screen.SetMousePointer(vbHourglass);
    EXPECT_EQ(count(1, 0), -1);
    EXPECT_LT(gintRet, 0);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    // The failed count leaves the grid holding the earlier count(2, 0) result.
    EXPECT_EQ(counts(), kEveryCount);
    // The failing statement is written to the client folder's log.
    EXPECT_TRUE(folder.logLines().join(u'\n').contains(QStringLiteral("GROUP BY a.LOG_TYPE,b.LOG_NAME,a.WKR_NO")));
}

// A count reads the log with the server's parallel workers (as many as its
// own setting gives), and the session plans without them again after it, a
// failed count too. The log types' names show the setting they were read
// under.
TEST_F(LogStat, a_count_reads_with_the_servers_parallel_workers_and_the_session_plans_without_them_after)
{
    // max_parallel_workers_per_gather is a PostgreSQL setting, so other backends skip the test.
    if (testsupport::CurrentBackend() != db::Backend::Postgres)
        GTEST_SKIP() << "parallel workers are PostgreSQL's";
    addLog();
    // log_type becomes a view of the same name that appends the session's current parallel-worker
    // setting to each name, so the names read back show the setting in force while the count ran.
    database.run({"ALTER TABLE log_type RENAME TO log_type_kept",
                  "CREATE VIEW log_type AS SELECT log_type, log_name || '/' || "
                  "current_setting('max_parallel_workers_per_gather') AS log_name, data_name1, data_name2, data_name3 "
                  "FROM log_type_kept"});
    // Read on a separate connection; reset_val is the value the setting starts from, unaffected by
    // the client session's own SET.
    const QString serverDefault =
        database.connect()
            ->Query(QStringLiteral("SELECT reset_val FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'"))
            .value(0, 0)
            .toText();
    // A default of 0 would make the setting during the count look the same as the session's own.
    ASSERT_NE(serverDefault, QStringLiteral("0")) << "the test server must allow parallel workers";
    // Reads the setting on the client's session, the one the window counts on.
    const auto workers = [] {
        return Str(gOraDatabase->connection()
                       .Query(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')"))
                       .value(0, 0)
                       .toText());
    };
    openStat("");
    // Before any count, the window's session plans with no parallel workers.
    ASSERT_EQ(workers(), "0");
    ASSERT_EQ(count(2, 0), 0);
    // The name carries the server default, so the setting was raised for the read and then set
    // back to 0 once it finished.
    EXPECT_EQ(Str(stat->spdShow->TextMatrix(1, 2)), Str(QStringLiteral("借书/") + serverDefault));
    EXPECT_EQ(workers(), "0");

    database.run({"ALTER TABLE log_detl RENAME TO log_detl_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    EXPECT_EQ(count(1, 0), -1);
    EXPECT_EQ(messages.messages().size(), 1u);
    // Even after the failed count, the session is back to 0.
    EXPECT_EQ(workers(), "0");
}

TEST_F(LogStat, the_print_hands_over_the_counts_under_the_lists_as_they_stand_when_printing)
{
    addLog();
    openStat("4");
    // An empty grid prints nothing and says nothing.
    stat->Toolbar1_ButtonClick("print");
    EXPECT_TRUE(messages.dialogs().empty());

    ASSERT_EQ(count(2, 0), 0);
    // The log type and the start date are changed after the count and before printing, so the
    // headings show them while the data still comes from the count(2, 0) grid.
    statPanel().ChooseLogType(1);
    statPanel().DTPicker1[0]->setDate(QDate(2026, 11, 1));
    QStringList headings;
    // Handles the frmFlexPrint dialog when it opens modally: it checks its settings, collects the
    // seven heading labels, checks that every cell of its grid is centred, and then closes it.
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
    stat->Toolbar1_ButtonClick("print");
    EXPECT_EQ(Str(headings.join(u'\n')), "日志统计\n统计时期: 2026-11-01到2026-12-01\n工作人员：0001    李强\n业务类型：流通\n"
                                         "操作类型：41001    借书\n制表人：0001\n制表日期：2026-12-01");
    // Three data rows and four columns are handed over; row 0 holds the headers, and column 0
    // stays empty in every row.
    ASSERT_EQ(glngPrintRows, 3);
    ASSERT_EQ(glngPrintCols, 4);
    const char* const expected[4][5] = {{"", "业务类型", "操作类型", "工作人员", "操作次数"},
                                        {"", "流通", "借书", "0001", "2"},
                                        {"", "流通", "超期罚款处理", "0001", "1"},
                                        {"", "流通", "委托申请", "0001", "1"}};
    for (int row = 0; row <= 3; ++row) {
        for (int col = 0; col <= 4; ++col)
            EXPECT_EQ(Str(gvarPrintData(row, col).toText()), expected[row][col]) << row << "," << col;
    }

    // No rows again: nothing more is shown.
    ASSERT_EQ(count(0, 2), 0);
    stat->Toolbar1_ButtonClick("print");
    EXPECT_EQ(messages.dialogs().size(), 1u);
}

TEST_F(LogStat, the_window_snaps_back_to_its_least_size_and_shares_the_grid_among_its_columns)
{
    openStat("4");
    // The window opens at its declared size, given in twips.
    EXPECT_EQ(stat->size(), ui::TwipsSize(frmLogStat::kFormWidth, frmLogStat::kFormHeight));
    const QSize least = ui::TwipsSize(frmLogStat::kMinWidth, frmLogStat::kMinHeight);
    // A size below the minimum snaps back to the least size.
    stat->resize(100, 80);
    EXPECT_EQ(stat->size(), least);
    stat->resize(ui::TwipsSize(12000, 8000));
    for (const QSize& size : {least, ui::TwipsSize(12000, 8000)}) {
        stat->resize(size);
        // Each of the four columns gets an equal share of the grid's width in twips less 750; a
        // grid 8750 twips wide gives 2000 to each.
        const int share = static_cast<int>(std::lround((ui::ScreenPixelsToTwips(stat->spdShow->width()) - 750) / 4.0));
        for (int col = 1; col <= 4; ++col)
            EXPECT_NEAR(stat->spdShow->ColWidthChars(col), stat->spdShow->TwipsToColWidth(share), 0.1) << col;
        // The button strip spans the window, its toolbar ends at the strip's right edge, and the
        // grid ends above the strip.
        EXPECT_EQ(stat->picButton->width(), stat->width());
        EXPECT_EQ(stat->Toolbar1->geometry().right(), stat->picButton->width() - 1) << "the toolbar at the strip's right end";
        EXPECT_LT(stat->spdShow->geometry().bottom(), stat->picButton->y());
    }
    // "退出" unloads the window.
    stat->Toolbar1_ButtonClick("exit");
    EXPECT_TRUE(stat->IsUnloaded());
}

}  // namespace
