#pragma once

// The operation-log statistics "日志统计": the rows of LOG_DETL between two
// days counted by log type and worker, under the filter panel's business
// type or log type, worker and computer; the counts handed to the print
// preview. An owned top-level window of the main window (one instance); it
// reads the log and writes nothing.
//
// The main window builds it by name, sets the head through
// pages::StatisticsHead and then shows it, so the window loads at its first
// show and its panel sees the head.

#include "core/form.h"
#include "core/pages.h"
#include "logstat/frmLogSearch.h"
#include "platform/ui/imagelist.h"

#include <QString>

class QGroupBox;
class QLabel;
class QWidget;

namespace ui {
class CommandBar;
class Grid;
}  // namespace ui

namespace logstat {
class LogFilterPanel;

// The count's statement: the log type restricts when one is chosen, else the
// business type (never both); then the worker and the computer; grouped by
// log type, log name and worker, ordered by log type. The filter's MARC
// number, property number, reader id and data are not read.
QString LogStatStatement(const LogSearchFilter& filter);

// Registers "frmLogStat" and "frmStatJob" with the forms registry.
void RegisterLogStatWindows();

}  // namespace logstat

class frmLogStat : public Form, public pages::StatisticsHead {
    Q_OBJECT
    Q_INTERFACES(pages::StatisticsHead)

public:
    explicit frmLogStat(QWidget* parent = nullptr);
    ~frmLogStat() override;

    // Stores the head; a loaded window only keeps it.
    void SetStatisticsHead(const QString& head) override { m_strLogHead = head; }

    QString m_strLogHead;

    // ---- Controls ------------------------------------------------------------
    logstat::LogFilterPanel* fraCondition = nullptr;
    QGroupBox* fraNote = nullptr;  // "说明"
    QLabel* lblNote = nullptr;
    ui::Grid* spdShow = nullptr;
    QWidget* picButton = nullptr;
    ui::CommandBar* Toolbar1 = nullptr;

    // ---- The window's routines -------------------------------------------------
    void Toolbar1_ButtonClick(const QString& key);
    // 0 after a count, -1 after a reported failure (the grid as it was).
    qint16 StatLog();
    void PrintLogStat();
    void ArrangeLogStat();

    // The window's size as laid out, and the least it can be made, in twips.
    static constexpr int kFormWidth = 11025;
    static constexpr int kFormHeight = 7455;
    static constexpr int kMinWidth = 9680;
    static constexpr int kMinHeight = 7245;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void InitStatLogGrid();
    void fitNote();

    ui::ImageList m_images;
};
