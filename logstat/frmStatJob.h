#pragma once

// The workload statistics "工作量统计": the logged-in worker's counters
// (wkr_job_qty) summed per job type for a year, a month or a day of the
// calendar, or for an interval of days picked on it. Only the job types
// whose code matches the opener's pattern are listed, one grid row each,
// fixed at load. The window reads and prints nothing else.
//
// The main window builds it by name, sets the pattern through
// pages::StatisticsHead and then shows it, so the window loads at its first
// show and reads the pattern then; a loaded window only keeps a new one.
//
// The two interval boxes are locked: their text comes only from the
// calendar, into the box clicked last (the white one) while "区间" is chosen.

#include "core/form.h"
#include "core/pages.h"
#include "core/selectresult.h"

#include <QString>

#include <array>

class QCalendarWidget;
class QDate;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class Grid;
}

class frmStatJob : public Form, public pages::StatisticsHead {
    Q_OBJECT
    Q_INTERFACES(pages::StatisticsHead)

public:
    explicit frmStatJob(QWidget* parent = nullptr);
    ~frmStatJob() override;

    // Stores the pattern; a loaded window only keeps it.
    void SetStatisticsHead(const QString& head) override { m_strJobHead = head; }

    QString m_strJobHead;

    // The period options, in the order of optStatType.
    enum StatType { Year = 0, Month = 1, Day = 2, Interval = 3 };

    // The interval boxes' backgrounds: the box the calendar fills, and the
    // other.
    static constexpr qint32 kActiveBox = 0xFFFFFF;
    static constexpr qint32 kInactiveBox = 13948116;  // &HD4D4D4

    // ---- Controls ------------------------------------------------------------
    std::array<QLabel*, 2> lblTitle{};  // 0 the worker, 1 the "-" between the boxes
    ui::Grid* spdJob = nullptr;
    QGroupBox* fraStatType = nullptr;
    std::array<QRadioButton*, 4> optStatType{};
    QLineEdit* txtBgnDay = nullptr;
    QLineEdit* txtEndDay = nullptr;
    QCalendarWidget* calJob = nullptr;
    QPushButton* cmdStat = nullptr;
    QPushButton* cmdExit = nullptr;

    // ---- The window's routines -------------------------------------------------
    void optStatType_Click(int index);
    void txtDay_Click(QLineEdit* box);
    // A key typed into an interval box; the key left after the mask (0:
    // swallowed).
    qint16 txtDay_KeyPress(QLineEdit* box, qint16 keyAscii);
    void calJob_DateClick(const QDate& day);
    void cmdStat_Click();
    // One run over the period (a year, a month or a day as the start of the
    // day's text; unused with "区间"). 0, or -1 after a reported failure.
    qint16 StatWorkload(const QString& period);

    // The background of an interval box as its number.
    static qint32 BoxColour(const QLineEdit& box);

    // The job types listed: field 0 job_type, 1 job_name.
    const SelectResult& JobTypes() const { return m_jobTypes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void SetStatJobCaptions();
    StatType chosenType() const;

    SelectResult m_jobTypes;
};
