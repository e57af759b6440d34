// The log filter panel as the search window loads it, and in the
// statistics window's mode: the preselection from the head, the lists and
// their item texts, the reactions to a choice (each exactly once, whether
// the worker or the code chooses), the transaction-content boxes, and a
// failed loader.

#include "tests/logstat/logsearchfixture.h"

#include <QTest>

namespace {

using logtest::Str;
using namespace logstat;

class LogPanel : public logtest::LogSearchFixture {};

const char* const kAllLogTypes = "[不限]|11001    订购|41001    借书|41002    还书|42012    超期罚款处理|"
                                 "44001    委托申请|61001    登录|71001    统计报表";

// For each head, open() builds the window and the checks read the chosen business type, the log
// types it lists and the log-type choice. Because the list order is 统计 before 系统, head "6" lands
// on entry 7 and head "7" on entry 6. An empty head, blanks, "0", a non-digit and "8" all fall
// back to entry 0, which lists every log type. The business-type list itself stays the same for
// every head.
TEST_F(LogPanel, the_head_preselects_the_business_type_whose_code_is_its_first_digit)
{
    const struct {
        const char* head;
        int entry;
        const char* type;
        const char* logTypes;
    } cases[] = {
        {"", 0, "[不限]", kAllLogTypes},
        {"   ", 0, "[不限]", kAllLogTypes},
        {"0", 0, "[不限]", kAllLogTypes},
        {"1", 1, "采访", "[不限]|11001    订购"},
        {"2", 2, "编目", "[不限]"},
        {"3", 3, "典藏", "[不限]"},
        {"4", 4, "流通", "[不限]|41001    借书|41002    还书|42012    超期罚款处理|44001    委托申请"},
        {"5", 5, "期刊", "[不限]"},
        {"6", 7, "系统", "[不限]|61001    登录"},
        {"7", 6, "统计", "[不限]|71001    统计报表"},
        {"x", 0, "[不限]", kAllLogTypes},
        // 8 and 9 name no business type: no filter.
        {"8", 0, "[不限]", kAllLogTypes},
    };
    // Each case ends by unloading the window and flushing pending deletions. This way the next
    // open() starts from a new form rather than the one the previous head preselected.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("head \"") + c.head + "\"");
        open(QString::fromUtf8(c.head));
        EXPECT_EQ(panel().cboType->currentIndex(), c.entry);
        EXPECT_EQ(Str(panel().cboType->currentText()), c.type);
        EXPECT_EQ(entries(*panel().cboTypeDetail), c.logTypes);
        // Whatever business type is preselected, the log-type choice starts on [不限], entry 0.
        EXPECT_EQ(panel().cboTypeDetail->currentIndex(), 0);
        EXPECT_EQ(entries(*panel().cboType), "[不限]|采访|编目|典藏|流通|期刊|统计|系统");
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

// BizTypeName takes a log-type code to its business-type name by the code's leading digit, so
// "61001" gives 系统. It gives an empty name for a digit with no type ("81001"), an empty code and a
// non-digit. BizTypeCode goes the other way from a name to its digit, and gives "0" both for [不限]
// and for any name it does not know, such as 其他.
TEST(LogBizTypes, names_and_codes_of_the_business_types)
{
    const struct {
        const char* logType;
        const char* name;
    } names[] = {{"61001", "系统"}, {"71001", "统计"}, {"81001", ""}, {"", ""}, {"41001", "流通"}, {"x", ""}};
    for (const auto& c : names)
        EXPECT_EQ(Str(BizTypeName(QString::fromUtf8(c.logType))), c.name) << c.logType;
    const struct {
        const char* name;
        const char* code;
    } codes[] = {{"统计", "7"}, {"系统", "6"}, {"采访", "1"}, {"[不限]", "0"}, {"其他", "0"}};
    for (const auto& c : codes)
        EXPECT_EQ(Str(BizTypeCode(QString::fromUtf8(c.name))), c.code) << c.name;
}

// Head "4" opens the window with both date pickers on today and circulation chosen, its log type
// at [不限]. The three content boxes are writable on white under their default captions. The
// computer list is left free at [不限], and the grid stays empty because loading runs no search.
TEST_F(LogPanel, the_main_windows_head_opens_circulation_and_the_logged_in_worker_locked)
{
    open("4");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(panel().DTPicker1[0]->date(), today);
    EXPECT_EQ(panel().DTPicker1[1]->date(), today);
    EXPECT_EQ(Str(panel().cboType->currentText()), "流通");
    EXPECT_EQ(Str(panel().cboTypeDetail->currentText()), "[不限]");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(panel().txtData[static_cast<size_t>(k)]->isReadOnly());
        EXPECT_EQ(panel().txtData[static_cast<size_t>(k)]->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(panel().lblData[static_cast<size_t>(k)]->text(), LogFilterPanel::DefaultDataCaption(k));
    }
    // Under a head the worker list holds [不限], the logged-in worker only, then the four fixed
    // entries. The headless list below shows the library's other worker, which is left out here.
    // The list is locked on entry 1.
    EXPECT_EQ(entries(*panel().cboWkr),
              "[不限]|0001    李强|OPAC    OPAC|APP     应用服务|SMS     短信服务|IVR     语音自助");
    EXPECT_EQ(panel().cboWkr->currentIndex(), 1);
    EXPECT_FALSE(panel().cboWkr->isEnabled());
    EXPECT_EQ(entries(*panel().cboCpt), "[不限]|DESK-A01|DESK-B01");
    EXPECT_EQ(panel().cboCpt->currentIndex(), 0);
    EXPECT_EQ(Str(window->windowTitle()), "日志查询");
    EXPECT_EQ(window->spdLog->MaxRows(), 0) << "no search at load";
}

// With gstrWorkerNo naming no worker row, the locked entry falls to the OPAC item. ChosenWorker
// still cuts the code "OPAC" from the item text.
TEST_F(LogPanel, a_logged_in_worker_without_a_worker_row_gets_the_opac_entry_locked)
{
    gstrWorkerNo = "9999";
    open("4");
    EXPECT_EQ(Str(panel().cboWkr->currentText()), "OPAC    OPAC");
    EXPECT_FALSE(panel().cboWkr->isEnabled());
    EXPECT_EQ(Str(panel().ChosenWorker()), "OPAC");
    LIB_UnloadForm(window);
    testsupport::DeleteLaterNow();
    // Without a head every worker is listed and the list stays free.
    open("");
    EXPECT_EQ(entries(*panel().cboWkr),
              "[不限]|0001    李强|0002    王芳|OPAC    OPAC|APP     应用服务|SMS     短信服务|IVR     语音自助");
    EXPECT_EQ(panel().cboWkr->currentIndex(), 0);
    EXPECT_TRUE(panel().cboWkr->isEnabled());
}

// LIB_DB_ServerCalls is counted around each step, so a reaction that ran twice, once from the
// signal and once from the code, would show as 2. Opening costs 3 calls. Choosing the same
// business type again still reloads its log types (1 call), and so does choosing the same log type
// again. Log type [不限] only opens the boxes and queries nothing. A Down key on the business types
// moves from 统计 to 系统, which lists 61001.
TEST_F(LogPanel, each_choice_raises_its_reaction_once_whether_the_code_or_the_worker_chooses)
{
    const qint64 before = LIB_DB_ServerCalls();
    open("4");
    // The log types of the preselection, the workers, the computers: entry
    // 0 of the log types opens the boxes without a query.
    EXPECT_EQ(LIB_DB_ServerCalls() - before, 3);

    // The fields are a trace label, the action, the exact server-call delta it must cause, and the
    // log-type list expected afterwards.
    struct Step {
        const char* name;
        std::function<void()> choose;
        qint64 queries;
        const char* logTypes;  // cboTypeDetail afterwards; null: not checked
    };
    const std::vector<Step> steps = {
        {"code: the same business type again", [&] { panel().ChooseBizType(4); }, 1, nullptr},
        {"code: 统计", [&] { panel().ChooseBizType(6); }, 1, "[不限]|71001    统计报表"},
        {"code: a log type", [&] { panel().ChooseLogType(1); }, 1, nullptr},
        {"code: the same log type again", [&] { panel().ChooseLogType(1); }, 1, nullptr},
        {"code: [不限] of the log types", [&] { panel().ChooseLogType(0); }, 0, nullptr},
        {"worker: the business type below",
         [&] { QTest::keyClick(panel().cboType, Qt::Key_Down); }, 1, "[不限]|61001    登录"},
        {"worker: the log type below", [&] { QTest::keyClick(panel().cboTypeDetail, Qt::Key_Down); }, 1, nullptr},
        {"code: [不限] of the business types", [&] { panel().ChooseBizType(0); }, 1, kAllLogTypes},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const qint64 at = LIB_DB_ServerCalls();
        step.choose();
        EXPECT_EQ(LIB_DB_ServerCalls() - at, step.queries);
        if (step.logTypes) {
            EXPECT_EQ(entries(*panel().cboTypeDetail), step.logTypes);
        }
    }
}

// A worker item is the code filled with blanks to four characters, then four blanks, then the
// name. "AB" becomes "AB" plus six blanks, while "ABCDEF" keeps its six characters and gets four
// blanks. The name is trimmed only in Search mode; Statistics keeps the leading blanks of "  赵六".
// ChosenWorker recovers "AB", "ABCDEF" and "APP" by cutting the item, whatever the code's length.
TEST_F(LogPanel, worker_items_are_the_code_filled_to_four_and_the_name_trimmed_in_the_search_window_only)
{
    library.AddWorker({.number = "AB", .name = "  赵六 "});
    library.AddWorker({.number = "ABCDEF", .name = "钱七"});
    struct Case {
        LogPanelMode mode;
        const char* shortCode;
        const char* longCode;
    } const cases[] = {
        {LogPanelMode::Search, "AB" "      " "赵六", "ABCDEF    钱七"},
        {LogPanelMode::Statistics, "AB" "      " "  赵六", "ABCDEF    钱七"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == LogPanelMode::Search ? "search" : "statistics");
        QWidget owner;
        const QString head;
        // The panel is built directly with an empty head and a runner that calls its function at
        // once, and a local widget owns it. LoadLogWorkers must be called by hand because the
        // window's loading is not involved here.
        LogFilterPanel statPanel(c.mode, head, [](const std::function<void()>& f) { f(); }, &owner);
        statPanel.LoadLogWorkers();
        const int shortEntry = statPanel.cboWkr->findText(QString::fromUtf8(c.shortCode));
        const int longEntry = statPanel.cboWkr->findText(QString::fromUtf8(c.longCode));
        ASSERT_GE(shortEntry, 1) << entries(*statPanel.cboWkr);
        ASSERT_GE(longEntry, 1) << entries(*statPanel.cboWkr);
        statPanel.cboWkr->setCurrentIndex(shortEntry);
        EXPECT_EQ(Str(statPanel.ChosenWorker()), "AB");
        statPanel.cboWkr->setCurrentIndex(longEntry);
        EXPECT_EQ(Str(statPanel.ChosenWorker()), "ABCDEF");
        statPanel.cboWkr->setCurrentIndex(statPanel.cboWkr->findText(QStringLiteral("APP     应用服务")));
        EXPECT_EQ(Str(statPanel.ChosenWorker()), "APP");
        EXPECT_EQ(statPanel.txtMarc == nullptr, c.mode == LogPanelMode::Statistics) << "text boxes in the search window only";
    }
    // The code " AB " loses its outer blanks before being filled, so the item is "AB", six blanks,
    // then "x".
    EXPECT_EQ(Str(WorkerItemText(" AB ", "x", true)), "AB      x");
}

// Choosing 42012 opens only the second box, captioned 票据号. The other two turn read-only on grey
// 0xC0C0C0. All three are emptied, including the open one, so a value typed under the old log type
// never filters the new one.
TEST_F(LogPanel, a_log_type_opens_the_boxes_it_names_and_no_filter_opens_all_three_under_their_defaults)
{
    open("4");
    for (QLineEdit* box : panel().txtData)
        box->setText(QStringLiteral("旧值"));
    panel().ChooseLogType(panel().cboTypeDetail->findText(QStringLiteral("42012    超期罚款处理")));
    const bool open[3] = {false, true, false};
    const char* captions[3] = {"事务内容一", "票据号", "事务内容三"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        QLineEdit& box = *panel().txtData[static_cast<size_t>(k)];
        EXPECT_EQ(box.isReadOnly(), !open[k]);
        EXPECT_EQ(box.palette().color(QPalette::Base), open[k] ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(Str(box.text()), "") << "every box is emptied";
        EXPECT_EQ(Str(panel().lblData[static_cast<size_t>(k)]->text()), captions[k]);
    }
    // The search's columns 10 to 12 take the labels of the time.
    ASSERT_EQ(search(0, 0), 0);
    EXPECT_EQ(Str(window->spdLog->TextMatrix(0, 11)), "票据号");

    panel().txtData[1]->setText(QStringLiteral("R1"));
    // Home on the log types returns to [不限]. This reopens all three boxes on white, empties the
    // box just typed into and restores the default captions.
    QTest::keyClick(panel().cboTypeDetail, Qt::Key_Home);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        QLineEdit& box = *panel().txtData[static_cast<size_t>(k)];
        EXPECT_FALSE(box.isReadOnly());
        EXPECT_EQ(box.palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(Str(box.text()), "");
        EXPECT_EQ(panel().lblData[static_cast<size_t>(k)]->text(), LogFilterPanel::DefaultDataCaption(k));
    }
}

// Both tables are renamed after a good load, so both loaders fail. Two answers are queued for the
// two ECM012 reports expected. Each loader reports once and leaves its list as it was, and
// LoadComputers still runs after LoadLogWorkers failed. The technical log names the missing
// computer table.
TEST_F(LogPanel, a_failed_loader_is_reported_once_keeps_its_list_and_the_next_loader_runs)
{
    open("4");
    const std::string computers = entries(*panel().cboCpt);
    const std::string workers = entries(*panel().cboWkr);
    database.run({"ALTER TABLE loca_comp_lst RENAME TO loca_comp_gone", "ALTER TABLE lib_worker RENAME TO lib_worker_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    const std::size_t before = messages.messages().size();
    panel().LoadLogWorkers();
    panel().LoadComputers();
    EXPECT_EQ(messages.messages().size(), before + 2) << "one report per failed loader";
    EXPECT_EQ(entries(*panel().cboCpt), computers);
    EXPECT_EQ(entries(*panel().cboWkr), workers);
    EXPECT_TRUE(folder.logLines().join(u'\n').contains(QStringLiteral("loca_comp_lst")));
}

// Here the worker table is gone before the window opens, so the worker loader fails during loading
// and cboWkr ends with no entries at all, not even [不限]. The computer loader still runs
// afterwards. A search then returns both workers' rows, because no worker filter applies.
TEST_F(LogPanel, in_single_worker_mode_a_failed_worker_list_stays_empty_and_the_search_takes_every_worker)
{
    library.AddLogEntry({.worker = "0001", .data1 = "一"});
    library.AddLogEntry({.worker = "0002", .data1 = "二"});
    database.run({"ALTER TABLE lib_worker RENAME TO lib_worker_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    open("4");
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(panel().cboWkr->count(), 0);
    EXPECT_EQ(entries(*panel().cboCpt), "[不限]|DESK-A01|DESK-B01") << "the computers load after the failure";
    ASSERT_EQ(search(0, 0), 0);
    EXPECT_EQ(window->spdLog->MaxRows(), 2);
}

}  // namespace
