#pragma once

// The operation-log search "日志查询": the rows of LOG_DETL that match the
// filter panel, oldest first, with the copy or title and the reader of the
// chosen row in the detail pane below, and the list handed to the print
// preview. An owned top-level window of the main window (no taskbar button,
// one instance); it reads the log and writes nothing.
//
// The main window builds it by name, sets the head through
// pages::StatisticsHead and then shows it, so the window loads at its first
// show and its panel sees the head. A search over a wide range can match
// hundreds of thousands of rows: they are read and listed a batch at a time
// (LIB_DB_SelectFeed), the first screen at once, and the progress window's
// Cancel keeps the rows listed so far.

#include "core/form.h"
#include "core/pages.h"
#include "platform/ui/imagelist.h"

#include <QString>

#include <array>
#include <vector>

class QLabel;
class QWidget;

namespace ui {
class CommandBar;
class Grid;
}  // namespace ui

namespace logstat {
class LogFilterPanel;
class LogSplitBar;

// What the filter panel stands for at the time of a search.
struct LogSearchFilter {
    QString from = {};  // "yyyy-mm-dd", both days included
    QString to = {};
    QString bizType = {};  // each empty for no filter
    QString logType = {};
    QString worker = {};
    QString computer = {};
    QString marcNo = {};  // applied only at exactly 10 characters
    QString propNo = {};
    QString certId = {};
    std::array<QString, 3> data = {};
};

// The search's statement: the filters in their order, each literal quoted,
// oldest first. The typed texts are quoted for a look-up: one no log column
// can hold matches no row, as any text not logged.
QString LogSearchStatement(const LogSearchFilter& filter);

// The batches a search reads: the first (a screenful) and the rest. Each of
// the rest is read while the one before is listed, so up to three are held
// at once: larger ones raised a year's peak memory past what its rows hold,
// and listed the month no sooner. Tests make them small so that a few rows
// make a long read.
struct LogSearchBatches {
    int first = 100;
    int rest = 5000;
};
LogSearchBatches& LogSearchBatchSize();

// Registers "frmLogSearch" with the forms registry.
void RegisterLogSearchWindow();

}  // namespace logstat

class frmLogSearch : public Form, public pages::StatisticsHead {
    Q_OBJECT
    Q_INTERFACES(pages::StatisticsHead)

public:
    explicit frmLogSearch(QWidget* parent = nullptr);
    ~frmLogSearch() override;

    // Stores the head; a loaded window only keeps it.
    void SetStatisticsHead(const QString& head) override { m_strLogHead = head; }

    QString m_strLogHead;

    // ---- Controls ------------------------------------------------------------
    logstat::LogFilterPanel* fraCondition = nullptr;
    ui::Grid* spdLog = nullptr;
    ui::Grid* spdInfo = nullptr;
    logstat::LogSplitBar* picSplit = nullptr;
    QLabel* lblSplit = nullptr;
    QWidget* picBotton = nullptr;
    ui::CommandBar* Toolbar1 = nullptr;

    // ---- The window's routines -------------------------------------------------
    void Toolbar1_ButtonClick(const QString& key);
    // 0 after a search that read every row, 1 after the worker's Cancel
    // (the rows read stay), -1 after a reported failure.
    qint16 SearchLog();
    void PrintLogList();
    // The details of a data row of spdLog (a click on the row, or row 1
    // after a search); any other row leaves the pane empty.
    void ShowLogDetails(int row);
    void ArrangeLogSearch();

    int SplitTop() const { return m_intSplitTop; }
    int InfoHeight() const { return m_intInfoHeight; }

    // The window's client size as laid out, in twips.
    static constexpr int kFormWidth = 12720;
    static constexpr int kFormHeight = 8670;
    static constexpr int kSplitHeight = 60;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void InitLogGrid();
    void ShowLogItemInfo(const QString& propNo);
    void ShowLogMarcInfo(const QString& marcNo);
    void ShowLogReaderInfo(const QString& certId);
    // Fills column 2 of the pane from a copy or title select; reports a
    // failure.
    void showTitleInfo(QString sql);
    void splitterDown();
    void splitterMove(int offsetTwips);
    void splitterUp();

    ui::ImageList m_images;
    int m_intSplitTop = 0;
    int m_intInfoHeight = 0;
    bool m_blnSplitting = false;
    // The dates of the last search.
    QString m_strFromDate;
    QString m_strToDate;
};
