/*
 * Shows one worker's workload: the job types matching m_strJobHead are listed by name, and beside
 * each one the summed kind, volume and amount for the chosen year, month, day or interval.
 * Form_Load, deferred to the first show, reads the job types into m_jobTypes and names the grid
 * rows. A Stat click takes the period from the calendar, or from the two day boxes in interval
 * mode, and StatWorkload writes each summed row against its job type. In interval mode a box's
 * background colour records whether the calendar writes to that box.
 */
#include "logstat/frmStatJob.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/texthelpers.h"
#include "logstat/logwindowparts.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kFormWidth = 8400;
constexpr int kFormHeight = 5520;
// The left edge and the width of the right-hand column, which holds the type frame, the calendar
// and the two buttons.
constexpr int kRightLeft = 4440;
constexpr int kRightWidth = 3840;

// The input mask passed to LIB_MaskKeyPress for both day boxes. It is ten characters long, as
// "yyyy-mm-dd" is.
const QString kDateMask = QStringLiteral("####-##-##");

// Colours are given as BGR values. Base is the box's background, which BoxColour reads back when
// deciding which box the calendar writes to.
void setBoxColours(QLineEdit& box, qint32 foreBgr, qint32 backBgr)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, ui::ColorFromBgr(foreBgr));
    palette.setColor(QPalette::Base, ui::ColorFromBgr(backBgr));
    box.setPalette(palette);
}

// Changes only the background, so the text colour set in Form_Load stays.
void setBoxBack(QLineEdit& box, qint32 backBgr)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, ui::ColorFromBgr(backBgr));
    box.setPalette(palette);
}

}  // namespace

frmStatJob::frmStatJob(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmStatJob"));
    buildControls();
    // The main window sets the pattern between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmStatJob::~frmStatJob() = default;

void frmStatJob::buildControls()
{
    setFixedSize(ui::TwipsSize(kFormWidth, kFormHeight));

    lblTitle[0] = new QLabel(this);
    lblTitle[0]->setObjectName(QStringLiteral("lblTitle_0"));
    logstat::placeTwips(*lblTitle[0], 120, 120, 4200, 255);

    spdJob = new ui::Grid(ui::GridKind::Spread, this);
    spdJob->setObjectName(QStringLiteral("spdJob"));
    // The grid runs from under the worker label down to 180 twips above the bottom edge.
    logstat::placeTwips(*spdJob, 120, 450, 4200, kFormHeight - 450 - 180);
    spdJob->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    spdJob->SetMaxCols(3);
    spdJob->SetMaxRows(0);
    // The job names and the three sums side by side, within the grid's
    // width beside its vertical scroll bar.
    spdJob->SetColWidth(0, 1500);
    for (int col = 1; col <= 3; ++col)
        spdJob->SetColWidth(col, 800);

    fraStatType = new QGroupBox(this);
    fraStatType->setObjectName(QStringLiteral("fraStatType"));
    logstat::placeTwips(*fraStatType, kRightLeft, 360, kRightWidth, 1320);
    // The four options are placed 900 twips apart inside the frame. Each one passes its index to
    // optStatType_Click, and chosenType casts that same index to StatType.
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(fraStatType);
        option->setObjectName(QStringLiteral("optStatType_%1").arg(i));
        logstat::placeTwips(*option, 120 + i * 900, 300, i == 3 ? 900 : 840, 300);
        optStatType[static_cast<size_t>(i)] = option;
        On(option, &QRadioButton::clicked, [this, i] { optStatType_Click(i); });
    }
    txtBgnDay = new QLineEdit(fraStatType);
    txtBgnDay->setObjectName(QStringLiteral("txtBgnDay"));
    logstat::placeTwips(*txtBgnDay, 120, 780, 1650, 330);
    lblTitle[1] = new QLabel(fraStatType);
    lblTitle[1]->setObjectName(QStringLiteral("lblTitle_1"));
    lblTitle[1]->setAlignment(Qt::AlignCenter);
    logstat::placeTwips(*lblTitle[1], 1770, 810, 300, 270);
    txtEndDay = new QLineEdit(fraStatType);
    txtEndDay->setObjectName(QStringLiteral("txtEndDay"));
    logstat::placeTwips(*txtEndDay, 2070, 780, 1650, 330);
    // The filter routes the boxes' mouse presses and key presses through eventFilter.
    for (QLineEdit* box : {txtBgnDay, txtEndDay})
        box->installEventFilter(this);

    calJob = new QCalendarWidget(this);
    calJob->setObjectName(QStringLiteral("calJob"));
    calJob->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Months and weekdays in the window's language, whatever the desktop's.
    calJob->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    logstat::placeTwips(*calJob, kRightLeft, 1800, kRightWidth, 3000);
    On(calJob, &QCalendarWidget::clicked, [this](QDate day) { calJob_DateClick(day); });

    cmdStat = new QPushButton(this);
    cmdStat->setObjectName(QStringLiteral("cmdStat"));
    logstat::placeTwips(*cmdStat, kRightLeft, kFormHeight - 180 - 375, 1200, 375);
    cmdExit = new QPushButton(this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    logstat::placeTwips(*cmdExit, kRightLeft + kRightWidth - 1200, kFormHeight - 180 - 375, 1200, 375);
    // Enter runs the statistics only from the focused "统计" (where the
    // calendar's click leaves the focus); Escape is "退出".
    cmdStat->setAutoDefault(true);
    cmdExit->setAutoDefault(false);
    SetCancelButton(cmdExit);
    On(cmdStat, &QPushButton::clicked, [this] { cmdStat_Click(); });
    On(cmdExit, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    // Tab order: down the options, through the two boxes and the calendar, then the two buttons,
    // and finally the grid.
    setTabOrder(optStatType[0], optStatType[1]);
    setTabOrder(optStatType[1], optStatType[2]);
    setTabOrder(optStatType[2], optStatType[3]);
    setTabOrder(optStatType[3], txtBgnDay);
    setTabOrder(txtBgnDay, txtEndDay);
    setTabOrder(txtEndDay, calJob);
    setTabOrder(calJob, cmdStat);
    setTabOrder(cmdStat, cmdExit);
    setTabOrder(cmdExit, spdJob);
}

// Sets the headings in row 0 of columns 1 to 3; column 0 is later filled with the job names.
void frmStatJob::SetStatJobCaptions()
{
    setWindowTitle(QStringLiteral("工作量统计"));
    cmdStat->setText(QStringLiteral("统计(&S)"));
    cmdExit->setText(QStringLiteral("退出(&X)"));
    fraStatType->setTitle(QStringLiteral("类型"));
    lblTitle[0]->setText(QStringLiteral("工号") + QStringLiteral(":"));
    lblTitle[1]->setText(QStringLiteral("-"));
    const char16_t* options[4] = {u"年", u"月", u"日", u"区间"};
    for (int i = 0; i < 4; ++i)
        optStatType[static_cast<size_t>(i)]->setText(QString::fromUtf16(options[i]));
    spdJob->SetTextMatrix(0, 1, QStringLiteral("种数"));
    spdJob->SetTextMatrix(0, 2, QStringLiteral("册数"));
    spdJob->SetTextMatrix(0, 3, QStringLiteral("价格"));
}

void frmStatJob::Form_Load()
{
    LIB_CenterForm(*this, 0);
    SetStatJobCaptions();
    // Appends the worker that LIB_GetEnv(4) gives, the same value StatWorkload filters on.
    lblTitle[0]->setText(lblTitle[0]->text() + LIB_GetEnv(4).toText());

    // The job types are matched by LIKE against the head pattern, so the set of rows depends on
    // what the main window put in m_strJobHead.
    gstrSQL = QStringLiteral("SELECT job_type,job_name FROM job_type WHERE job_type LIKE ") + LIB_SqlQuote(m_strJobHead) +
              QStringLiteral(" ORDER BY job_type");
    if (LIB_DB_Select(gstrSQL, m_jobTypes, 0) < 0) {
        // Reported, with a grid of no rows: the window still opens on the
        // worker's period choices, and no run writes anything.
        m_jobTypes = SelectResult::Allocate(0, 2);
        LIB_ErrorHandle();
    }
    // Grid row i + 1 takes the job name from result row i + 2. StatWorkload relies on this to find
    // a job type's grid row.
    const int jobs = static_cast<int>(m_jobTypes.RowCount());
    spdJob->SetMaxRows(jobs);
    for (int i = 0; i < jobs; ++i)
        spdJob->SetTextMatrix(i + 1, 0, m_jobTypes(i + 2, 1).toText());

    // The window starts in Day mode on today's date. The boxes are disabled and read-only, so the
    // user can never type into them.
    optStatType[Day]->setChecked(true);
    const QString today = LIB_GetEnv(1).toText();
    calJob->setSelectedDate(QDate::fromString(today, Qt::ISODate));
    for (QLineEdit* box : {txtBgnDay, txtEndDay}) {
        box->setText(today);
        // Both boxes start with the active background. The first click on Interval turns them
        // inactive, so the calendar writes to neither box until one is clicked.
        setBoxColours(*box, 0x000000, kActiveBox);
        box->setReadOnly(true);
        box->setEnabled(false);
    }
    optStatType[Day]->setFocus();
}

// Returns the index of the first checked option, or Day when no option is checked.
frmStatJob::StatType frmStatJob::chosenType() const
{
    for (int i = 0; i < 4; ++i) {
        if (optStatType[static_cast<size_t>(i)]->isChecked())
            return static_cast<StatType>(i);
    }
    return Day;
}

qint32 frmStatJob::BoxColour(const QLineEdit& box)
{
    return ui::BgrFromColor(box.palette().color(QPalette::Base));
}

// Entering Interval enables both boxes and marks both inactive. Leaving it only disables them and
// keeps their colours.
void frmStatJob::optStatType_Click(int index)
{
    const bool interval = index == Interval;
    for (QLineEdit* box : {txtBgnDay, txtEndDay}) {
        box->setEnabled(interval);
        if (interval)
            setBoxBack(*box, kInactiveBox);
    }
}

// Makes the clicked box the only active one. The calendar then writes the day into that box alone.
void frmStatJob::txtDay_Click(QLineEdit* box)
{
    setBoxBack(*box, kActiveBox);
    setBoxBack(box == txtBgnDay ? *txtEndDay : *txtBgnDay, kInactiveBox);
}

// A return value of 0 tells eventFilter to swallow the key.
qint16 frmStatJob::txtDay_KeyPress(QLineEdit* box, qint16 keyAscii)
{
    LIB_MaskKeyPress(*box, keyAscii, kDateMask);
    return keyAscii;
}

void frmStatJob::calJob_DateClick(const QDate& day)
{
    // Outside interval mode the click only selects the calendar's day, which cmdStat_Click then
    // reads.
    if (chosenType() == Interval) {
        for (QLineEdit* box : {txtBgnDay, txtEndDay}) {
            if (BoxColour(*box) == kActiveBox)
                box->setText(LIB_FormatDate(day, QStringLiteral("yyyy-mm-dd")));
        }
    }
    // Moves the focus to "统计", so a following Enter runs the statistics through the auto-default
    // button.
    cmdStat->setFocus();
}

void frmStatJob::cmdStat_Click()
{
    Screen.SetMousePointer(vbHourglass);
    // For a ten-character day, Year keeps its first 4 characters and Month its first 7. Day passes
    // the day whole.
    const QString day = LIB_FormatDate(calJob->selectedDate(), QStringLiteral("yyyy-mm-dd"));
    switch (chosenType()) {
    case Year: StatWorkload(day.left(4)); break;
    case Month: StatWorkload(day.left(7)); break;
    case Day:
    // In Interval mode the day is passed but not used: StatWorkload reads the two boxes instead.
    case Interval: StatWorkload(day); break;
    }
    Screen.SetMousePointer(vbDefault);
}

qint16 frmStatJob::StatWorkload(const QString& period)
{
    const QString worker = LIB_GetEnv(4).toText();
    // Sums are grouped by job_type for the one worker; the select's columns 1 to 3 fill grid
    // columns 1 to 3.
    gstrSQL = QStringLiteral(" SELECT job_type, SUM(kind),SUM(volume),SUM(amount) FROM wkr_job_qty WHERE wkr_no_f=") +
              LIB_SqlQuote(worker);
    if (chosenType() == Interval)
        gstrSQL += QStringLiteral(" AND oper_date >= ") + LIB_SqlQuote(txtBgnDay->text()) +
                   QStringLiteral(" AND oper_date<=") + LIB_SqlQuote(txtEndDay->text());
    else
        gstrSQL += QStringLiteral(" AND oper_date LIKE ") + LIB_SqlQuote(period + QStringLiteral("%"));
    gstrSQL += QStringLiteral(" GROUP BY job_type ORDER BY job_type");
    SelectResult sums;
    const qint16 read = LIB_DB_Select(gstrSQL, sums, 0);
    // Every value cell at once; the headings stay. Also after a failure, so
    // that no sums of an earlier period stand under the new one.
    if (spdJob->MaxRows() > 0)
        spdJob->ClearRange(1, 1, spdJob->MaxRows(), spdJob->MaxCols(), ui::flexClearData);
    if (read < 0) {
        LIB_ErrorHandle();
        return -1;
    }
    // Each summed row is matched to m_jobTypes by job code and written to grid row j - 1, the row
    // Form_Load named for it. A code with no job-type row is not shown, and a job type with no
    // sums keeps its cleared cells.
    for (qsizetype r = 2; r <= sums.RowCount() + 1; ++r) {
        const QString job = sums(r, 0).toText();
        for (qsizetype j = 2; j <= m_jobTypes.RowCount() + 1; ++j) {
            if (m_jobTypes(j, 0).toText() != job)
                continue;
            const int row = static_cast<int>(j - 1);
            for (int col = 1; col <= 3; ++col)
                spdJob->SetTextMatrix(row, col, sums(r, col).toText());
        }
    }
    return 0;
}

bool frmStatJob::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == txtBgnDay || box == txtEndDay)) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press is handled under Trap and then still goes on to the box through
            // Form::eventFilter.
            Trap([&] { txtDay_Click(box); });
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only the first character of the key's text is checked; a key with no text counts as
            // 0 and passes through to the window.
            const char16_t typed = key->text().isEmpty() ? u'\0' : key->text().at(0).unicode();
            // Characters and Backspace; Escape, Enter and Tab go on to the window.
            if (typed == 8 || (typed >= 32 && typed != 0x7f)) {
                qint16 keyAscii = static_cast<qint16>(typed);
                bool swallowed = false;
                // Runs the mask check under Trap. If the check throws, swallowed stays false and
                // the key goes on.
                Trap([&] { swallowed = txtDay_KeyPress(box, keyAscii) == 0; });
                // The box is locked, so a key that passes changes nothing
                // either.
                return swallowed;
            }
        }
    }
    // Every other event, and any watched object other than the two boxes, gets the default
    // handling.
    return Form::eventFilter(watched, event);
}
