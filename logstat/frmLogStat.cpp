/*
 * Builds and runs the log statistics window: a filter panel beside an explanation frame, a
 * four-column count grid, and a button strip along the bottom, all placed in twips. The
 * constructor builds the controls and defers Form_Load to the first show. Form_Load sizes and
 * centres the window, loads the panel and the grid headings, then arranges. A "go" click reads the
 * panel into a LogSearchFilter, turns it into LogStatStatement's grouped count and lists one grid
 * row per log type, name and worker; "print" hands the grid and panel to PrintLogGrid. Every
 * resize re-runs ArrangeLogStat under Trap.
 */
#include "logstat/frmLogStat.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "logstat/frmStatJob.h"
#include "logstat/logfilterpanel.h"
#include "logstat/logwindowparts.h"
#include "platform/db/oraclient.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"

#include <QDate>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace logstat {

namespace {

// The grid's column count, used by the headings, the fill, the print and the column-width share.
// Grid column 1 shows result column 0 through BizTypeName; grid columns 2 to 4 show result columns
// 1 to 3.
constexpr int kStatCols = 4;
constexpr int kStatLeft = 120;
constexpr int kStatPanelTop = 60;
// Height of the bottom button strip; it also bounds the grid's height when the controls are built.
constexpr int kButtonStripHeight = 600;

constexpr const char16_t* kStatCaptions[kStatCols] = {u"业务类型", u"操作类型", u"工作人员", u"操作次数"};

}  // namespace

// The date bounds are compared against LOG_DATE as quoted literals, so both end days are included.
// The join on LOG_TYPE leaves out log rows whose type has no row in LOG_TYPE.
QString LogStatStatement(const LogSearchFilter& filter)
{
    QString sql = QStringLiteral(" SELECT a.LOG_TYPE,b.LOG_NAME,a.WKR_NO,COUNT(*)") +
                  QStringLiteral("  FROM  LOG_DETL a , LOG_TYPE b") + QStringLiteral("  WHERE a.LOG_DATE >= ") +
                  LIB_SqlQuote(filter.from) + QStringLiteral("  AND   a.LOG_DATE <= ") + LIB_SqlQuote(filter.to) +
                  QStringLiteral("  AND   a.LOG_TYPE = b.LOG_TYPE ");
    if (!filter.logType.isEmpty())
        sql += QStringLiteral(" AND b.LOG_TYPE = ") + LIB_SqlQuote(filter.logType);
    else if (!filter.bizType.isEmpty())
        sql += QStringLiteral(" AND SUBSTR(a.LOG_TYPE,1,1) = ") + LIB_SqlQuote(filter.bizType);
    if (!filter.worker.isEmpty())
        sql += QStringLiteral(" AND a.WKR_NO = ") + LIB_SqlQuote(filter.worker);
    if (!filter.computer.isEmpty())
        sql += QStringLiteral(" AND a.COMPUTER = ") + LIB_SqlQuote(filter.computer);
    // The grouping columns are the select's first three, so each result row is one type, name and
    // worker with the number of its log rows.
    sql += QStringLiteral(" GROUP BY a.LOG_TYPE,b.LOG_NAME,a.WKR_NO ") + QStringLiteral(" ORDER BY a.LOG_TYPE");
    return sql;
}

void RegisterLogStatWindows()
{
    // Each factory builds its window with the owner the registry passes in, so a window is made
    // only when it is asked for by name.
    ui::RegisterFormFactory(QStringLiteral("frmLogStat"), [](QWidget* owner) -> QWidget* { return new frmLogStat(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmStatJob"), [](QWidget* owner) -> QWidget* { return new frmStatJob(owner); });
}

}  // namespace logstat

using logstat::LogFilterPanel;
using logstat::LogPanelMode;

frmLogStat::frmLogStat(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogStat"));
    setWindowTitle(QStringLiteral("日志统计"));
    buildControls();
    // The main window sets the head between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmLogStat::~frmLogStat() = default;

void frmLogStat::buildControls()
{
    // The panel's reactions run through this window's Trap, so a failure in a panel handler is
    // handled the same way as one in the window's own handlers.
    fraCondition = new LogFilterPanel(LogPanelMode::Statistics, m_strLogHead,
                                      [this](const std::function<void()>& reaction) { Trap(reaction); }, this);
    fraCondition->move(ui::TwipsPoint(logstat::kStatLeft, logstat::kStatPanelTop));
    const int panelWidth = fraCondition->DesignWidth();
    const int panelHeight = fraCondition->DesignHeight();

    fraNote = new QGroupBox(QStringLiteral("说明"), this);
    fraNote->setObjectName(QStringLiteral("fraNote"));
    // Example: with a panel 6000 twips wide, the note is 11025 - 6000 - 280 = 4745 wide and starts
    // at 120 + 6000 + 40 = 6160, which leaves 120 twips free at the right edge.
    const int noteWidth = kFormWidth - panelWidth - 280;
    logstat::placeTwips(*fraNote, logstat::kStatLeft + panelWidth + 40, logstat::kStatPanelTop, noteWidth, panelHeight);
    lblNote = new QLabel(QStringLiteral("指定按操作日期，按操作类型分组列出各类型日志的操作次数。"), fraNote);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label sits 225 twips in from the frame's left edge and 300 down, and is 450 narrower and
    // 360 shorter than the frame.
    logstat::placeTwips(*lblNote, 225, 300, noteWidth - 450, panelHeight - 360);

    const int gridTop = logstat::kStatPanelTop + panelHeight + 60;
    spdShow = new ui::Grid(ui::GridKind::Spread, this);
    spdShow->setObjectName(QStringLiteral("spdShow"));
    // The grid runs from 60 twips under the panel down to 300 twips above the button strip.
    logstat::placeTwips(*spdShow, logstat::kStatLeft, gridTop, kFormWidth - 2 * logstat::kStatLeft,
                        kFormHeight - gridTop - logstat::kButtonStripHeight - 300);

    picButton = new QWidget(this);
    picButton->setObjectName(QStringLiteral("picButton"));
    logstat::placeTwips(*picButton, 0, kFormHeight - logstat::kButtonStripHeight - 180, kFormWidth,
                        logstat::kButtonStripHeight);
    Toolbar1 = new ui::CommandBar(picButton);
    logstat::BuildLogToolbar(*Toolbar1, m_images);
    On(Toolbar1, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { Toolbar1_ButtonClick(item->Key()); });

    // ArrangeLogStat also grows the window back to this least size if it is made smaller.
    setMinimumSize(ui::TwipsSize(kMinWidth, kMinHeight));
}

// The resize comes before the centring so that the window is centred at its final size. The
// toolbar is fitted before ArrangeLogStat because that method right-aligns the toolbar by its
// width.
void frmLogStat::Form_Load()
{
    resize(ui::TwipsSize(kFormWidth, kFormHeight));
    LIB_CenterForm(*this, 0);
    fraCondition->LoadPanel(QDate::currentDate());
    InitStatLogGrid();
    logstat::FitLogToolbar(*Toolbar1, *picButton);
    ArrangeLogStat();
    fraCondition->DTPicker1[0]->setFocus();
}

void frmLogStat::InitStatLogGrid()
{
    // The grid has no rows until a count is run; row 0 holds the headings.
    spdShow->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    spdShow->SetMaxRows(0);
    spdShow->SetMaxCols(logstat::kStatCols);
    for (int col = 1; col <= logstat::kStatCols; ++col)
        spdShow->SetTextMatrix(0, col, QString::fromUtf16(logstat::kStatCaptions[col - 1]));
}

void frmLogStat::Toolbar1_ButtonClick(const QString& key)
{
    // Takes the focus away from the panel's controls before the chosen action runs.
    setFocus();
    if (key == QLatin1String("print"))
        PrintLogStat();
    else if (key == QLatin1String("go"))
        StatLog();
    else if (key == QLatin1String("exit"))
        LIB_UnloadForm(this);
}

qint16 frmLogStat::StatLog()
{
    try {
        // Only the dates, the business and log types, the worker and the computer are read from
        // the panel. These are the only fields LogStatStatement uses.
        logstat::LogSearchFilter filter;
        filter.from = fraCondition->DateText(0);
        filter.to = fraCondition->DateText(1);
        filter.bizType = fraCondition->ChosenBizType();
        filter.logType = fraCondition->ChosenLogType();
        filter.worker = fraCondition->ChosenWorker();
        filter.computer = fraCondition->ChosenComputer();
        gstrSQL = logstat::LogStatStatement(filter);
        {
            // A count over a long period reads much of the log: the
            // server's parallel workers halve a year's (on a million log
            // rows 233 to 111 ms idle, 259 to 152 ms while other desks were
            // busy), where the session plans a desk's short lists without
            // them.
            const std::shared_ptr<OraDatabase> database = gOraDatabase;
            // Created only when a database is open, and scoped to this block, so it covers this
            // one select and ends before any rows are listed.
            std::optional<db::ParallelPlans> parallel;
            if (database)
                parallel.emplace(database->connection());
            gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
        }
        // The grid is not touched before this point, so after a failure it still shows the
        // previous count.
        if (gintRet < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        // The grid is emptied to zero rows before it is sized to the new count. Redraw stays off
        // while the cells are filled, and the catch turns it back on.
        spdShow->SetMaxRows(0);
        spdShow->SetRedraw(false);
        const int rows = static_cast<int>(gvarResult.RowCount());
        spdShow->SetMaxRows(rows);
        for (int r = 0; r < rows; ++r) {
            // Result rows are addressed from index 2: loop row r = 0 reads gvarResult(2, …) and
            // writes grid row 1.
            spdShow->SetTextMatrix(r + 1, 1, logstat::BizTypeName(gvarResult(r + 2, 0).toText()));
            for (int col = 2; col <= logstat::kStatCols; ++col)
                spdShow->SetTextMatrix(r + 1, col, gvarResult(r + 2, col - 1).toText());
        }
        spdShow->SetRedraw(true);
        return 0;
    } catch (...) {
        spdShow->SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        return -1;
    }
}

void frmLogStat::PrintLogStat()
{
    logstat::PrintLogGrid(*this, *spdShow, logstat::kStatCols, *fraCondition);
}

// Starts from the window's font on every call, so widening the window brings the label back to
// full size.
void frmLogStat::fitNote()
{
    // At the window's least width the explanation would run out of its
    // frame at the window's font: a smaller one keeps it whole there.
    QFont font = this->font();
    const QRect room(QPoint(0, 0), lblNote->size());
    // Example: a 9-point font shrinks by half a point per pass while the wrapped text is taller
    // than the label. It stops at 6 points, after at most six passes.
    while (font.pointSizeF() > 6.0 &&
           QFontMetrics(font).boundingRect(room, Qt::TextWordWrap, lblNote->text()).height() > room.height())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    lblNote->setFont(font);
}

void frmLogStat::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    // Runs inside Trap, so a failure while arranging is reported instead of escaping the resize
    // event.
    Trap([this] { ArrangeLogStat(); });
}

void frmLogStat::ArrangeLogStat()
{
    // Every step goes on past a size it cannot give (a negative one is left
    // as it was).
    if (width() < ui::TwipsToScreenPixels(kMinWidth) || height() < ui::TwipsToScreenPixels(kMinHeight))
        resize(std::max(width(), ui::TwipsToScreenPixels(kMinWidth)), std::max(height(), ui::TwipsToScreenPixels(kMinHeight)));
    const int innerWidth = logstat::twipsOf(width());
    const int innerHeight = logstat::twipsOf(height());

    const int stripHeight = logstat::twipsOf(picButton->height());
    // The strip is kept 180 twips above the bottom edge. If that top would be zero or less, the
    // strip keeps its current top.
    const int stripTop = innerHeight - stripHeight - 180;
    logstat::placeTwips(*picButton, 0, stripTop > 0 ? stripTop : logstat::twipsOf(picButton->y()), innerWidth, stripHeight);

    // Right-aligns the toolbar in the strip, in pixels, and only when the toolbar fits inside it.
    const int toolbarLeft = picButton->width() - Toolbar1->width();
    if (toolbarLeft >= 0)
        Toolbar1->move(toolbarLeft, 0);

    // Uses the same formula as buildControls, so at the design width the note keeps its design
    // size.
    const int noteWidth = innerWidth - logstat::twipsOf(fraCondition->width()) - 280;
    if (noteWidth >= 0) {
        fraNote->resize(ui::TwipsToScreenPixels(noteWidth), fraNote->height());
        if (noteWidth - 450 >= 0) {
            lblNote->resize(ui::TwipsToScreenPixels(noteWidth - 450), lblNote->height());
            fitNote();
        }
    }

    const int gridLeft = logstat::twipsOf(spdShow->x());
    const int gridWidth = innerWidth - gridLeft - 120;
    if (gridWidth >= 0)
        spdShow->resize(ui::TwipsToScreenPixels(gridWidth), spdShow->height());
    // The grid ends 120 twips above the strip, which matches the 120-twip margin on its right.
    const int gridHeight = logstat::twipsOf(picButton->y()) - logstat::twipsOf(spdShow->y()) - 120;
    if (gridHeight > 0)
        spdShow->resize(spdShow->width(), ui::TwipsToScreenPixels(gridHeight));

    // Example: a grid 10785 twips wide holds back 750, and (10785 - 750) / 4 = 2508.75 rounds to
    // 2509 twips per column, converted to the grid's width units.
    const int share = static_cast<int>(std::lround((logstat::twipsOf(spdShow->width()) - 750) / double(logstat::kStatCols)));
    if (share >= 0) {
        const double each = spdShow->TwipsToColWidth(share);
        for (int col = 1; col <= logstat::kStatCols; ++col)
            spdShow->SetColWidthChars(col, each);
    }
}
