// The workload statistics: the sums of each period over counters of several
// days, job types and workers; the interval boxes and the calendar; the
// keys; a pattern that lists no job type; and the reports of a failed read.

#include "tests/logstat/logsearchfixture.h"

#include "logstat/frmStatJob.h"
#include "platform/ui/colors.h"
#include "platform/ui/screen.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using logtest::Str;

// Fixture for frmStatJob: it adds job types on the fixture's session and opens the window with a
// job-type pattern, keeping it in a QPointer that TearDown unloads.
class StatJob : public logtest::LogSearchFixture {
public:
    void SetUp() override
    {
        LogSearchFixture::SetUp();
        // Three of the four job types start with 4; 501 lies outside the default pattern and so
        // never gets a row.
        database.run({"INSERT INTO job_type (job_type, job_name) VALUES ('401', '借书')",
                      "INSERT INTO job_type (job_type, job_name) VALUES ('402', '还书')",
                      "INSERT INTO job_type (job_type, job_name) VALUES ('403', '续借')",
                      "INSERT INTO job_type (job_type, job_name) VALUES ('501', '期刊登到')"});
    }

    void TearDown() override
    {
        if (job)
            LIB_UnloadForm(job);
        testsupport::DeleteLaterNow();
        // A test sets the hourglass, so the pointer is put back before the next test starts.
        Screen.SetMousePointer(vbDefault);
        LogSearchFixture::TearDown();
    }

    // The pattern is matched against job_type with LIKE, as the logged statement of a failed read
    // shows.
    frmStatJob& openJob(const QString& pattern = QStringLiteral("4%"))
    {
        job = new frmStatJob;
        job->SetStatisticsHead(pattern);
        job->show();
        return *job;
    }

    // Today is 2026-12-01.
    void addCounters()
    {
        // The cells read, in order, kind, volume and amount: this counter alone gives the day
        // run's 借书|1|2|12.5.
        library.AddWorkload({.job = "401", .daysAgo = 0, .kind = 1, .volume = 2, .amount = 12.5});
        // One day back is 2026-11-30, so this counter falls in November, in 2026 and in the
        // interval ending on 11-30.
        library.AddWorkload({.job = "401", .daysAgo = 1, .kind = 1, .volume = 1, .amount = 0.25});
        library.AddWorkload({.job = "402", .daysAgo = 0, .kind = 0, .volume = 3, .amount = 0});
        // Forty days back is 2026-10-22, the interval's first day, so the interval includes both
        // of its ends.
        library.AddWorkload({.job = "402", .daysAgo = 40, .kind = 1, .volume = 1, .amount = 1});
        // Four hundred days back falls in 2025, and this is the only counter the earlier year
        // sums.
        library.AddWorkload({.job = "401", .daysAgo = 400, .kind = 5, .volume = 5, .amount = 5});
        // 501 has no row, so this counter is never shown.
        library.AddWorkload({.job = "501", .daysAgo = 0, .kind = 7, .volume = 7, .amount = 7});
        // Worker 0002's counter is never summed, since the window counts for the signed-in 0001.
        library.AddWorkload({.worker = "0002", .job = "401", .daysAgo = 0, .kind = 100, .volume = 100, .amount = 100});
    }

    // Each job type's row: its heading and the three cells, rows "/" apart.
    std::string sums()
    {
        // Column 0 holds the job name and columns 1 to 3 the values; an empty cell means no
        // counter for that type.
        QStringList rows;
        for (int row = 1; row <= job->spdJob->MaxRows(); ++row) {
            QStringList cells;
            for (int col = 0; col <= 3; ++col)
                cells << job->spdJob->TextMatrix(row, col);
            rows << cells.join(u'|');
        }
        return Str(rows.join(u'/'));
    }

    // The worker's run: the period type chosen, a day clicked on the
    // calendar, "统计".
    void run(frmStatJob::StatType type, const QDate& day)
    {
        // optStatType is indexed by the StatType value, so the click chooses that period before
        // the day is picked.
        job->optStatType[static_cast<size_t>(type)]->click();
        job->calJob->setSelectedDate(day);
        job->cmdStat->click();
    }

    // The interval picked on the calendar, box by box, and run.
    void runInterval(const QDate& first, const QDate& last)
    {
        job->optStatType[frmStatJob::Interval]->click();
        // Clicking a box makes it the one the calendar fills, so the calendar click after each box
        // sets that box.
        QTest::mouseClick(job->txtBgnDay, Qt::LeftButton);
        emit job->calJob->clicked(first);
        QTest::mouseClick(job->txtEndDay, Qt::LeftButton);
        emit job->calJob->clicked(last);
        job->cmdStat->click();
    }

    QPointer<frmStatJob> job;
};

TEST_F(StatJob, each_period_sums_the_workers_counters_into_the_rows_of_the_listed_job_types)
{
    addCounters();
    openJob();
    EXPECT_EQ(Str(job->windowTitle()), "工作量统计");
    EXPECT_EQ(Str(job->lblTitle[0]->text()), "工号:0001");
    // Before any run, only the listed job types show, with empty values.
    EXPECT_EQ(sums(), "借书|||/还书|||/续借|||");
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* sums;
    };
    // Run one after the other: each run empties the values of the one
    // before, and the interval boxes stay filled for the year, month and
    // day runs, which do not read them.
    const std::vector<Case> cases = {
        {"day", [&] { run(frmStatJob::Day, QDate(2026, 12, 1)); }, "借书|1|2|12.5/还书|0|3|0/续借|||"},
        {"month", [&] { run(frmStatJob::Month, QDate(2026, 11, 15)); }, "借书|1|1|0.25/还书|||/续借|||"},
        {"interval", [&] { runInterval(QDate(2026, 10, 22), QDate(2026, 11, 30)); }, "借书|1|1|0.25/还书|1|1|1/续借|||"},
        {"year", [&] { run(frmStatJob::Year, QDate(2026, 3, 3)); }, "借书|2|3|12.75/还书|1|4|1/续借|||"},
        {"an earlier year", [&] { run(frmStatJob::Year, QDate(2025, 12, 31)); }, "借书|5|5|5/还书|||/续借|||"},
        {"interval reversed", [&] { runInterval(QDate(2026, 11, 30), QDate(2026, 10, 22)); }, "借书|||/还书|||/续借|||"},
        {"day with no counters", [&] { run(frmStatJob::Day, QDate(2026, 11, 29)); }, "借书|||/还书|||/续借|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the 2026-12-01 day run, so its expected row also shows that the
        // run empties the values it does not fill; 还书's 0|3|0 is gone after the month run. For the
        // year, 401's volumes 2 and 1 sum to 3, and 12.5 plus 0.25 gives 12.75.
        run(frmStatJob::Day, QDate(2026, 12, 1));
        c.run();
        EXPECT_EQ(sums(), c.sums);
        // Each run leaves the pointer at the default.
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StatJob, a_pattern_that_matches_no_job_type_gives_no_rows_and_a_run_writes_nothing)
{
    addCounters();
    openJob("9%");
    // With 9% no job type matches, so the grid has no rows and a run writes none.
    EXPECT_EQ(job->spdJob->MaxRows(), 0);
    run(frmStatJob::Day, QDate(2026, 12, 1));
    EXPECT_EQ(job->spdJob->MaxRows(), 0);
    // A loaded window keeps its rows whatever pattern comes later.
    job->SetStatisticsHead("4%");
    job->show();
    EXPECT_EQ(job->spdJob->MaxRows(), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StatJob, the_calendar_fills_the_white_interval_box_only_and_typing_changes_nothing)
{
    openJob();
    QLineEdit& first = *job->txtBgnDay;
    QLineEdit& last = *job->txtEndDay;
    // Gives each box's text, enabled state, read-only state and background colour as six hex
    // digits.
    const auto state = [&] {
        return Str(QStringLiteral("%1 %2 %3 %4 / %5 %6 %7 %8")
                       .arg(first.text())
                       .arg(first.isEnabled() ? "on" : "off")
                       .arg(first.isReadOnly() ? "locked" : "open")
                       .arg(frmStatJob::BoxColour(first), 6, 16, QLatin1Char('0'))
                       .arg(last.text())
                       .arg(last.isEnabled() ? "on" : "off")
                       .arg(last.isReadOnly() ? "locked" : "open")
                       .arg(frmStatJob::BoxColour(last), 6, 16, QLatin1Char('0')));
    };
    EXPECT_TRUE(job->optStatType[frmStatJob::Day]->isChecked());
    EXPECT_EQ(job->calJob->selectedDate(), QDate(2026, 12, 1));
    // In the day type, both boxes hold today, disabled and read-only, on white.
    EXPECT_EQ(state(), "2026-12-01 off locked ffffff / 2026-12-01 off locked ffffff");
    // The boxes' text is black.
    EXPECT_EQ(ui::BgrFromColor(first.palette().color(QPalette::Text)), 0);

    // A day clicked outside "区间" fills nothing, and leaves the focus on "统计".
    emit job->calJob->clicked(QDate(2026, 11, 3));
    EXPECT_EQ(state(), "2026-12-01 off locked ffffff / 2026-12-01 off locked ffffff");
    EXPECT_EQ(job->focusWidget(), job->cmdStat);

    job->optStatType[frmStatJob::Interval]->click();
    // Choosing 区间 enables both boxes and greys them until one is clicked.
    EXPECT_EQ(state(), "2026-12-01 on locked d4d4d4 / 2026-12-01 on locked d4d4d4");
    emit job->calJob->clicked(QDate(2026, 11, 3));
    // No box is white yet, so the calendar has nowhere to write.
    EXPECT_EQ(state(), "2026-12-01 on locked d4d4d4 / 2026-12-01 on locked d4d4d4") << "no box clicked yet";

    QTest::mouseClick(&last, Qt::LeftButton);
    // The clicked box turns white and becomes the one the calendar fills next.
    EXPECT_EQ(state(), "2026-12-01 on locked d4d4d4 / 2026-12-01 on locked ffffff");
    emit job->calJob->clicked(QDate(2026, 11, 20));
    EXPECT_EQ(state(), "2026-12-01 on locked d4d4d4 / 2026-11-20 on locked ffffff");
    QTest::mouseClick(&first, Qt::LeftButton);
    emit job->calJob->clicked(QDate(2026, 11, 10));
    // Clicking the other box moves the white to it and greys the first again, and the day goes to
    // the box that is now white.
    EXPECT_EQ(state(), "2026-11-10 on locked ffffff / 2026-11-20 on locked d4d4d4");
    EXPECT_EQ(job->focusWidget(), job->cmdStat);

    first.setFocus();
    // The read-only boxes take no typed text, so neither text nor colour changes.
    QTest::keyClicks(&first, "2026");
    QTest::keyClick(&first, Qt::Key_Backspace);
    EXPECT_EQ(state(), "2026-11-10 on locked ffffff / 2026-11-20 on locked d4d4d4") << "typing changes nothing";

    // Another type disables the boxes and keeps their colours; the calendar
    // then fills nothing.
    job->optStatType[frmStatJob::Month]->click();
    EXPECT_EQ(state(), "2026-11-10 off locked ffffff / 2026-11-20 off locked d4d4d4");
    emit job->calJob->clicked(QDate(2026, 10, 1));
    EXPECT_EQ(state(), "2026-11-10 off locked ffffff / 2026-11-20 off locked d4d4d4");
}

TEST_F(StatJob, enter_on_stat_runs_it_after_a_calendar_click_and_escape_exits)
{
    addCounters();
    openJob();
    // The window is activated so the key clicks reach the focused button.
    job->activateWindow();
    job->optStatType[frmStatJob::Month]->click();
    job->calJob->setSelectedDate(QDate(2026, 11, 30));
    // The calendar click moves focus to 统计 without running it, so Return on that button is what
    // runs the November count.
    emit job->calJob->clicked(QDate(2026, 11, 30));
    EXPECT_EQ(sums(), "借书|||/还书|||/续借|||") << "the click does not run";
    ASSERT_EQ(job->focusWidget(), job->cmdStat);
    QTest::keyClick(job->cmdStat, Qt::Key_Return);
    EXPECT_EQ(sums(), "借书|1|1|0.25/还书|||/续借|||");
    // Escape on the focused button unloads the window.
    QTest::keyClick(job->cmdStat, Qt::Key_Escape);
    EXPECT_TRUE(job->IsUnloaded());
}

TEST_F(StatJob, a_failed_job_type_read_is_reported_and_leaves_a_grid_without_rows)
{
    addCounters();
    // The job types are read when the window opens, so the renamed table makes that read fail; the
    // queued answer accepts its ECM012 message.
    database.run({"ALTER TABLE job_type RENAME TO job_type_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    // The hourglass shows that the failed read puts the pointer back.
    Screen.SetMousePointer(vbHourglass);
    openJob();
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_EQ(job->spdJob->MaxRows(), 0);
    EXPECT_TRUE(job->isVisible()) << "the window still opens";
    run(frmStatJob::Day, QDate(2026, 12, 1));
    EXPECT_EQ(job->spdJob->MaxRows(), 0);
    EXPECT_TRUE(folder.logLines().join(u'\n').contains(QStringLiteral("job_type LIKE '4%'")));
}

TEST_F(StatJob, a_failed_run_is_reported_and_empties_every_value_cell)
{
    addCounters();
    openJob();
    run(frmStatJob::Day, QDate(2026, 12, 1));
    ASSERT_EQ(sums(), "借书|1|2|12.5/还书|0|3|0/续借|||");
    // The counters' table is renamed after a good run, so the next run fails.
    database.run({"ALTER TABLE wkr_job_qty RENAME TO wkr_job_qty_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    run(frmStatJob::Month, QDate(2026, 12, 1));
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_EQ(sums(), "借书|||/还书|||/续借|||");
    // The month run matches oper_date against the chosen day's year and month, here 2026-12.
    EXPECT_TRUE(folder.logLines().join(u'\n').contains(QStringLiteral("oper_date LIKE '2026-12%'")));
}

}  // namespace
