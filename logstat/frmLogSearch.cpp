#include "logstat/frmLogSearch.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectfeed.h"
#include "logstat/logfilterpanel.h"
#include "logstat/logsplitbar.h"
#include "logstat/logwindowparts.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace logstat {

namespace {

constexpr int kLogCols = 12;
constexpr int kInfoRows = 7;
constexpr int kGridLeft = 120;
constexpr int kPanelTop = 60;
constexpr int kBottomBarHeight = 600;
constexpr int kInfoDesignHeight = 2310;
// The splitter keeps this much room below it, and the log grid this much
// above it.
constexpr int kSplitRoomBelow = 800;
constexpr int kSplitLowestTop = 1200;

// The captions of spdLog's columns 1 to 9; 10 to 12 are the panel's labels.
constexpr const char16_t* kLogCaptions[9] = {u"操作日期", u"操作类型", u"业务类型",   u"工作人员",  u"计算机名",
                                             u"馆藏地",   u"MARC记录号", u"财产号", u"读者证件号"};
constexpr int kMarcCol = 7;
constexpr int kPropCol = 8;
constexpr int kCertCol = 9;

// The fixed captions of the detail pane, columns 1 and 3.
constexpr const char16_t* kTitleCaptions[kInfoRows] = {u"索  书 号", u"题      名", u"责  任 者", u"I  S  B N",
                                                       u"出  版 社", u"出  版 年", u"文献类型"};
constexpr const char16_t* kReaderCaptions[kInfoRows] = {u"姓      名", u"证  件 号",   u"条  码 号",  u"读者类型",
                                                        u"单       位", u"年       级", u"系       别"};

// The widest text of a column so far, in the grid's column-width unit,
// widened batch by batch as the rows come: the search fits its columns
// without a second pass over the grid.
class ColumnFit {
public:
    explicit ColumnFit(const ui::Grid& grid)
        : m_metrics(grid.font()), m_unitPixels(grid.ColWidthToTwips(1000.0) / 15.0 / 1000.0), m_widest(kLogCols + 1, 0.0)
    {
    }

    void take(int col, const QString& text)
    {
        if (text.isEmpty())
            return;
        // A column's texts come again and again (a worker's log names,
        // computers, locations; dates and numbers of one shape): a text like
        // one of the last few of its column cannot widen it, and is passed
        // over without a look-up.
        Recent& recent = m_recent[static_cast<size_t>(col)];
        for (const QString& seen : recent.keys) {
            if (sameKey(text, seen))
                return;
        }
        double& widest = m_widest[static_cast<size_t>(col)];
        const double width = measured(text);
        if (width > widest)
            widest = width;
        QString key = m_tabularFigures ? shapeOf(text) : text;
        if (recent.keys.size() < kRecentKept) {
            recent.keys.push_back(std::move(key));
        } else {
            recent.keys[recent.next] = std::move(key);
            recent.next = (recent.next + 1) % kRecentKept;
        }
    }

    // Width plus 1, as the columns are fitted.
    double fitted(int col) const
    {
        return (m_unitPixels > 0 ? m_widest[static_cast<size_t>(col)] / m_unitPixels : 0) + 1;
    }

private:
    // Most columns repeat a few values (log names, workers, computers,
    // locations): each such text is measured once. The date and time of
    // column 1 and the numbers of columns 7 to 9 differ row by row; where the
    // font's figures are tabular (all ten of one advance, as figures meant to
    // line up in columns are, without kerning between them), such a text is
    // as wide as any other of its shape, so it is measured by its shape: its
    // digits read as zeros. Shaping a text is the costly step of a long fill.
    double measured(const QString& text)
    {
        const QString key = m_tabularFigures ? shapeOf(text) : text;
        const auto found = m_measured.constFind(key);
        if (found != m_measured.cend())
            return *found;
        const double width = m_metrics.horizontalAdvance(text);
        if (m_measured.size() < kMeasuresKept)
            m_measured.insert(key, width);
        return width;
    }

    // Whether text measures as the key kept: the same text, or with tabular
    // figures the same shape.
    bool sameKey(const QString& text, const QString& key) const
    {
        if (text.size() != key.size())
            return false;
        if (!m_tabularFigures)
            return text == key;
        const QChar* a = text.constData();
        const QChar* b = key.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = a[i] >= u'1' && a[i] <= u'9' ? QChar(u'0') : a[i];
            if (c != b[i])
                return false;
        }
        return true;
    }

    static QString shapeOf(const QString& text)
    {
        // Only a text with a figure other than zero is copied.
        const auto isFigure = [](QChar c) { return c >= u'1' && c <= u'9'; };
        const qsizetype first = std::find_if(text.cbegin(), text.cend(), isFigure) - text.cbegin();
        if (first == text.size())
            return text;
        QString shape = text;
        QChar* chars = shape.data();
        for (qsizetype i = first; i < shape.size(); ++i) {
            if (isFigure(chars[i]))
                chars[i] = u'0';
        }
        return shape;
    }

    static bool tabularFigures(const QFontMetricsF& metrics)
    {
        const double zero = metrics.horizontalAdvance(u'0');
        for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
            if (metrics.horizontalAdvance(QChar(digit)) != zero)
                return false;
        }
        return true;
    }

    struct Recent {
        std::vector<QString> keys;
        size_t next = 0;
    };
    static constexpr qsizetype kMeasuresKept = 50000;
    static constexpr size_t kRecentKept = 4;
    QFontMetricsF m_metrics;
    double m_unitPixels;
    bool m_tabularFigures = tabularFigures(m_metrics);
    std::vector<double> m_widest;
    std::vector<Recent> m_recent = std::vector<Recent>(kLogCols + 1);
    QHash<QString, double> m_measured;
};

// The business type's name of each log type: the name goes by the type's
// first character, so each is made once a search, not once a row.
class BizTypeNames {
public:
    QString of(const QString& logType)
    {
        if (logType.isEmpty())
            return {};
        const char16_t first = logType.at(0).unicode();
        if (first >= m_names.size())
            return BizTypeName(logType);
        std::optional<QString>& name = m_names[first];
        if (!name)
            name = BizTypeName(logType);
        return *name;
    }

private:
    std::array<std::optional<QString>, 128> m_names;
};

}  // namespace

LogSearchBatches& LogSearchBatchSize()
{
    static LogSearchBatches batches;
    return batches;
}

QString LogSearchStatement(const LogSearchFilter& filter)
{
    QString sql = QStringLiteral(" SELECT a.LOG_DATE || ' ' || a.LOG_TIME,b.LOG_NAME,a.LOG_TYPE,a.WKR_NO,a.COMPUTER,") +
                  QStringLiteral("        a.LOCATION_NAME,a.MARC_REC_NO,a.PROP_NO,a.CERT_ID, ") +
                  QStringLiteral("        a.DATA1,a.DATA2,a.DATA3 ") + QStringLiteral("  FROM  LOG_DETL a , LOG_TYPE b") +
                  QStringLiteral("  WHERE a.LOG_DATE >= ") + LIB_SqlQuote(filter.from) +
                  QStringLiteral("  AND   a.LOG_DATE <= ") + LIB_SqlQuote(filter.to) +
                  QStringLiteral("  AND   a.LOG_TYPE = b.LOG_TYPE ");
    if (!filter.bizType.isEmpty())
        sql += QStringLiteral(" AND SUBSTR(a.LOG_TYPE,1,1) = ") + LIB_SqlQuote(filter.bizType);
    if (!filter.logType.isEmpty())
        sql += QStringLiteral(" AND b.LOG_TYPE = ") + LIB_SqlQuote(filter.logType);
    if (!filter.worker.isEmpty())
        sql += QStringLiteral(" AND a.WKR_NO = ") + LIB_SqlQuote(filter.worker);
    if (!filter.computer.isEmpty())
        sql += QStringLiteral(" AND a.COMPUTER = ") + LIB_SqlQuote(filter.computer);
    const QString marcNo = rt::Trim(filter.marcNo);
    if (marcNo.size() == 10)
        sql += QStringLiteral(" AND a.MARC_REC_NO = ") + LIB_SqlQuoteLookup(marcNo);
    const QString propNo = rt::Trim(filter.propNo);
    if (!propNo.isEmpty())
        sql += QStringLiteral(" AND a.PROP_NO = ") + LIB_SqlQuoteLookup(propNo);
    const QString certId = rt::Trim(filter.certId);
    if (!certId.isEmpty())
        sql += QStringLiteral(" AND a.CERT_ID = ") + LIB_SqlQuoteLookup(certId);
    for (int k = 0; k < 3; ++k) {
        const QString value = rt::Trim(filter.data[static_cast<size_t>(k)]);
        if (!value.isEmpty())
            sql += QStringLiteral(" AND a.DATA%1 = ").arg(k + 1) + LIB_SqlQuoteLookup(value);
    }
    sql += QStringLiteral(" ORDER BY a.LOG_DATE,a.LOG_TIME ");
    return sql;
}

void RegisterLogSearchWindow()
{
    ui::RegisterFormFactory(QStringLiteral("frmLogSearch"), [](QWidget* owner) -> QWidget* { return new frmLogSearch(owner); });
}

}  // namespace logstat

using logstat::LogFilterPanel;
using logstat::LogPanelMode;

frmLogSearch::frmLogSearch(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogSearch"));
    setWindowTitle(QStringLiteral("日志查询"));
    buildControls();
    // The main window sets the head between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmLogSearch::~frmLogSearch() = default;

void frmLogSearch::buildControls()
{
    fraCondition = new LogFilterPanel(LogPanelMode::Search, m_strLogHead,
                                      [this](const std::function<void()>& reaction) { Trap(reaction); }, this);
    fraCondition->move(ui::TwipsPoint(logstat::kGridLeft, logstat::kPanelTop));

    const int gridTop = logstat::kPanelTop + fraCondition->DesignHeight() + 60;
    spdLog = new ui::Grid(ui::GridKind::Spread, this);
    spdLog->setObjectName(QStringLiteral("spdLog"));
    logstat::placeTwips(*spdLog, logstat::kGridLeft, gridTop, kFormWidth - 2 * logstat::kGridLeft, 3000);

    picSplit = new logstat::LogSplitBar(this);
    picSplit->setObjectName(QStringLiteral("picSplit"));
    lblSplit = new QLabel(this);
    lblSplit->setObjectName(QStringLiteral("lblSplit"));
    lblSplit->setAutoFillBackground(true);
    QPalette splitPalette = lblSplit->palette();
    splitPalette.setColor(QPalette::Window, ui::ColorFromBgr(ui::vbApplicationWorkspace));
    lblSplit->setPalette(splitPalette);
    lblSplit->hide();

    spdInfo = new ui::Grid(ui::GridKind::Spread, this);
    spdInfo->setObjectName(QStringLiteral("spdInfo"));
    logstat::placeTwips(*spdInfo, logstat::kGridLeft, gridTop + 3000 + kSplitHeight, kFormWidth - 2 * logstat::kGridLeft,
                        logstat::kInfoDesignHeight);
    spdInfo->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    spdInfo->SetMaxCols(4);
    spdInfo->SetMaxRows(logstat::kInfoRows);
    spdInfo->SetColHidden(0, true);
    const double infoWidths[4] = {10, 40, 10, 40};
    for (int col = 1; col <= 4; ++col)
        spdInfo->SetColWidthChars(col, infoWidths[col - 1]);
    spdInfo->SetTextMatrix(0, 1, QStringLiteral("书目信息"));
    spdInfo->SetTextMatrix(0, 2, QStringLiteral("  "));
    spdInfo->SetTextMatrix(0, 3, QStringLiteral("读者信息"));
    spdInfo->SetTextMatrix(0, 4, QStringLiteral("  "));
    // The caption row and the seven rows stand whole above the pane's
    // horizontal scroll bar.
    for (int row = 0; row <= logstat::kInfoRows; ++row)
        spdInfo->SetRowHeight(row, 240);
    for (int row = 1; row <= logstat::kInfoRows; ++row) {
        spdInfo->SetTextMatrix(row, 1, QString::fromUtf16(logstat::kTitleCaptions[row - 1]));
        spdInfo->SetTextMatrix(row, 3, QString::fromUtf16(logstat::kReaderCaptions[row - 1]));
    }

    picBotton = new QWidget(this);
    picBotton->setObjectName(QStringLiteral("picBotton"));
    logstat::placeTwips(*picBotton, 0, kFormHeight - logstat::kBottomBarHeight - 60, kFormWidth, logstat::kBottomBarHeight);
    Toolbar1 = new ui::CommandBar(picBotton);
    logstat::BuildLogToolbar(*Toolbar1, m_images);
    On(Toolbar1, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { Toolbar1_ButtonClick(item->Key()); });

    On(spdLog, &ui::Grid::Click, [this](int row, int) { ShowLogDetails(row); });
    On(picSplit, &logstat::LogSplitBar::Pressed, [this] { splitterDown(); });
    On(picSplit, &logstat::LogSplitBar::Dragged, [this](int offset) { splitterMove(offset); });
    On(picSplit, &logstat::LogSplitBar::Released, [this] { splitterUp(); });

    setMinimumSize(ui::TwipsSize(kFormWidth, kFormHeight));
}

void frmLogSearch::Form_Load()
{
    resize(ui::TwipsSize(kFormWidth, kFormHeight));
    m_intInfoHeight = spdInfo->Height();
    m_blnSplitting = false;
    LIB_CenterForm(*this, 0);
    fraCondition->LoadPanel(QDate::currentDate());
    InitLogGrid();
    // Three buttons' room and a little more, at the right of the bar.
    logstat::FitLogToolbar(*Toolbar1, *picBotton);
    ArrangeLogSearch();
    fraCondition->DTPicker1[0]->setFocus();
}

void frmLogSearch::InitLogGrid()
{
    spdLog->SetOperationMode(ui::SpreadOperationMode::SingleSelect);
    spdLog->SetMaxRows(0);
    spdLog->SetMaxCols(logstat::kLogCols);
    for (int col = 1; col <= 9; ++col)
        spdLog->SetTextMatrix(0, col, QString::fromUtf16(logstat::kLogCaptions[col - 1]));
    for (int k = 0; k < 3; ++k)
        spdLog->SetTextMatrix(0, 10 + k, fraCondition->lblData[static_cast<size_t>(k)]->text());
}

void frmLogSearch::Toolbar1_ButtonClick(const QString& key)
{
    setFocus();
    if (key == QLatin1String("go"))
        SearchLog();
    else if (key == QLatin1String("print"))
        PrintLogList();
    else if (key == QLatin1String("exit"))
        LIB_UnloadForm(this);
}

qint16 frmLogSearch::SearchLog()
{
    try {
        m_strFromDate = fraCondition->DateText(0);
        m_strToDate = fraCondition->DateText(1);
        InitLogGrid();
        // A new list is read from its first column: the scroll of the last
        // one would show 操作日期 cut to its time.
        spdLog->SetLeftCol(1);
        logstat::LogSearchFilter filter;
        filter.from = m_strFromDate;
        filter.to = m_strToDate;
        filter.bizType = fraCondition->ChosenBizType();
        filter.logType = fraCondition->ChosenLogType();
        filter.worker = fraCondition->ChosenWorker();
        filter.computer = fraCondition->ChosenComputer();
        filter.marcNo = fraCondition->txtMarc->text();
        filter.propNo = fraCondition->txtPropNo->text();
        filter.certId = fraCondition->txtCertId->text();
        for (int k = 0; k < 3; ++k)
            filter.data[static_cast<size_t>(k)] = fraCondition->txtData[static_cast<size_t>(k)]->text();
        gstrSQL = logstat::LogSearchStatement(filter);
        const QString search = gstrSQL;

        // The first screen comes from a small first batch at once; a read
        // of more than a few batches shows the progress window, whose
        // Cancel keeps the rows listed so far.
        FeedOptions feed;
        feed.firstBatchRows = logstat::LogSearchBatchSize().first;
        feed.batchRows = logstat::LogSearchBatchSize().rest;
        // The first screen drawn at once, the rest now and then.
        feed.grid = spdLog;
        feed.progress.title = QStringLiteral("查询日志");
        feed.progress.aboveBatches = 4;
        feed.progress.after.reset();
        // The fill runs no statement: the next batch is read meanwhile.
        feed.readAhead = true;
        // The log's indexes give its rows in date and time order: the first
        // screen need not wait for a sort of the whole search.
        feed.planForFirstRows = true;

        logstat::ColumnFit fit(*spdLog);
        for (int col = 1; col <= logstat::kLogCols; ++col)
            fit.take(col, spdLog->TextMatrix(0, col));
        logstat::BizTypeNames bizTypes;
        Screen.SetMousePointer(vbHourglass);
        const qint16 fed = LIB_DB_SelectFeed(
            search,
            [&](const SelectResult& batch) {
                const int first = spdLog->MaxRows() + 1;
                const int rows = static_cast<int>(batch.RowCount());
                spdLog->SetMaxRows(first - 1 + rows);
                for (int r = 0; r < rows; ++r) {
                    const int row = first + r;
                    for (int col = 1; col <= logstat::kLogCols; ++col) {
                        const QString text = col == 3 ? bizTypes.of(batch(r + 2, 2).toText()) : batch(r + 2, col - 1).toText();
                        // A new row's cell reads "" without an item of its
                        // own: many log rows leave half their columns empty.
                        if (text.isEmpty())
                            continue;
                        spdLog->SetTextMatrix(row, col, text);
                        fit.take(col, text);
                    }
                }
                // Each batch widens what it must, so the first screen is
                // already fitted; the row numbers are as wide as the last.
                fit.take(0, QString::number(spdLog->MaxRows()));
                for (int col = 0; col <= logstat::kLogCols; ++col)
                    spdLog->SetColWidthChars(col, fit.fitted(col));
                return true;
            },
            feed);
        Screen.SetMousePointer(vbDefault);
        if (fed < 0) {
            gstrSQL = search;
            spdLog->SetMaxRows(0);
            LIB_ErrorHandle();
            return -1;
        }
        if (spdLog->MaxRows() == 0) {
            // No rows: the captions alone set the widths.
            for (int col = 0; col <= logstat::kLogCols; ++col)
                spdLog->SetColWidthChars(col, fit.fitted(col));
        }
        ShowLogDetails(1);
        return fed;
    } catch (...) {
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        return -1;
    }
}

void frmLogSearch::ShowLogDetails(int row)
{
    for (int r = 1; r <= logstat::kInfoRows; ++r) {
        spdInfo->SetTextMatrix(r, 2, QString());
        spdInfo->SetTextMatrix(r, 4, QString());
    }
    if (row < 1 || row > spdLog->MaxRows())
        return;
    const QString marcNo = spdLog->TextMatrix(row, logstat::kMarcCol);
    const QString propNo = spdLog->TextMatrix(row, logstat::kPropCol);
    const QString certId = spdLog->TextMatrix(row, logstat::kCertCol);
    if (!propNo.isEmpty())
        ShowLogItemInfo(propNo);
    else if (!marcNo.isEmpty())
        ShowLogMarcInfo(marcNo);
    if (!certId.isEmpty())
        ShowLogReaderInfo(certId);
}

void frmLogSearch::ShowLogItemInfo(const QString& propNo)
{
    showTitleInfo(QStringLiteral(" SELECT  a.CALL_NO,b.M_TITLE,b.M_AUTHOR, ") +
                  QStringLiteral("         b.M_ISBN,b.M_PUBLISHER, ") + QStringLiteral("         b.M_PUB_YEAR,b.DOC_TYPE_CODE ") +
                  QStringLiteral(" FROM    INDI_ACCT a ,MARC b ") + QStringLiteral(" WHERE   a.PROP_NO = ") +
                  LIB_SqlQuote(propNo) + QStringLiteral(" AND     a.MARC_REC_NO = b.MARC_REC_NO "));
}

void frmLogSearch::ShowLogMarcInfo(const QString& marcNo)
{
    showTitleInfo(QStringLiteral(" SELECT  M_CALL_NO,M_TITLE,M_AUTHOR, ") + QStringLiteral("         M_ISBN,M_PUBLISHER, ") +
                  QStringLiteral("         M_PUB_YEAR,DOC_TYPE_CODE ") + QStringLiteral(" FROM    MARC ") +
                  QStringLiteral(" WHERE MARC.MARC_REC_NO = ") + LIB_SqlQuote(marcNo));
}

void frmLogSearch::showTitleInfo(QString sql)
{
    SelectResult title;
    if (LIB_DB_SelectMarc(sql, title, 0) < 0) {
        // Reported, as the reader's look-up is: silent, the failure would
        // read as a copy or title that does not exist.
        gstrSQL = sql;
        LIB_ErrorHandle();
        return;
    }
    if (title.RowCount() != 1)
        return;
    for (int r = 1; r <= 6; ++r)
        spdInfo->SetTextMatrix(r, 2, title(2, r - 1).toText());
    spdInfo->SetTextMatrix(7, 2, GetDocTypeName(title(2, 6).toText()));
    spdInfo->SetColWidthChars(2, spdInfo->MaxTextColWidth(2) + 1);
}

void frmLogSearch::ShowLogReaderInfo(const QString& certId)
{
    gstrSQL = QStringLiteral(" SELECT reader.name,") + QStringLiteral("        reader.cert_id,") +
              QStringLiteral("        reader_cert.redr_cert_id ,") + QStringLiteral("        reader.redr_type_code,") +
              QStringLiteral("        reader.dept,") + QStringLiteral("        reader.code01,") +
              QStringLiteral("        reader.r_dep_id ") + QStringLiteral("   FROM reader,reader_cert ") +
              QStringLiteral("  WHERE reader.cert_id = ") + LIB_SqlQuote(certId) +
              QStringLiteral("    AND reader.cert_id = reader_cert.cert_id ") +
              QStringLiteral("  ORDER BY reader_cert.cert_flag,reader_cert.oper_date DESC");
    SelectResult reader;
    if (LIB_DB_Select(gstrSQL, reader, 0) < 0) {
        LIB_ErrorHandle();
        return;
    }
    if (reader.RowCount() < 1)
        return;
    spdInfo->SetRedraw(false);
    spdInfo->SetTextMatrix(1, 4, reader(2, 0).toText());
    spdInfo->SetTextMatrix(2, 4, reader(2, 1).toText());
    spdInfo->SetTextMatrix(3, 4, reader(2, 2).toText());
    spdInfo->SetTextMatrix(4, 4, GetRedrTypeName(reader(2, 3).toText()));
    spdInfo->SetTextMatrix(5, 4, reader(2, 4).toText());
    spdInfo->SetTextMatrix(6, 4, reader(2, 5).toText());
    spdInfo->SetTextMatrix(7, 4, GetDeptName(reader(2, 6).toText()));
    spdInfo->SetColWidthChars(4, spdInfo->MaxTextColWidth(4) + 1);
    spdInfo->SetRedraw(true);
}

void frmLogSearch::PrintLogList()
{
    logstat::PrintLogGrid(*this, *spdLog, logstat::kLogCols, *fraCondition);
}

void frmLogSearch::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    Trap([this] { ArrangeLogSearch(); });
}

void frmLogSearch::ArrangeLogSearch()
{
    // Each step whose size would be negative is skipped, as the controls
    // refused it, and the next step runs.
    if (width() < ui::TwipsToScreenPixels(kFormWidth) || height() < ui::TwipsToScreenPixels(kFormHeight))
        resize(std::max(width(), ui::TwipsToScreenPixels(kFormWidth)), std::max(height(), ui::TwipsToScreenPixels(kFormHeight)));
    const int clientWidth = logstat::twipsOf(width());
    const int clientHeight = logstat::twipsOf(height());
    const int barHeight = logstat::twipsOf(picBotton->height());

    const int barTop = clientHeight - barHeight - 60;
    if (barTop >= 0)
        logstat::placeTwips(*picBotton, 0, barTop, clientWidth, barHeight);
    const int barTopNow = logstat::twipsOf(picBotton->y());
    const int toolbarLeft = logstat::twipsOf(picBotton->width() - Toolbar1->width());
    if (toolbarLeft >= 0)
        Toolbar1->move(ui::TwipsToScreenPixels(toolbarLeft), 0);

    if (!m_blnSplitting)
        m_intSplitTop = barTopNow - m_intInfoHeight - 100;

    const int left = logstat::twipsOf(spdLog->x());
    const int logTop = logstat::twipsOf(spdLog->y());
    const int logWidth = clientWidth - 2 * left;
    if (logWidth >= 0) {
        spdLog->resize(ui::TwipsToScreenPixels(logWidth), spdLog->height());
        fraCondition->resize(ui::TwipsToScreenPixels(logWidth), fraCondition->height());
    }
    const int logHeight = m_intSplitTop - logTop;
    if (logHeight >= 0)
        spdLog->resize(spdLog->width(), ui::TwipsToScreenPixels(logHeight));

    // Every column the same width: half as wide again as an even share.
    const int share = logstat::twipsOf(spdLog->width()) / logstat::kLogCols;
    const double even = 1.5 * spdLog->TwipsToColWidth(share);
    for (int col = 1; col <= logstat::kLogCols; ++col)
        spdLog->SetColWidthChars(col, even);

    const int logBottom = logstat::twipsOf(spdLog->y() + spdLog->height());
    logstat::placeTwips(*picSplit, left, logBottom, logstat::twipsOf(spdLog->width()), kSplitHeight);
    const int infoTop = logBottom + kSplitHeight;
    const int infoHeight = barTopNow - infoTop - 80;
    if (infoHeight >= 0)
        logstat::placeTwips(*spdInfo, left, infoTop, logstat::twipsOf(spdLog->width()), infoHeight);
    else
        logstat::placeTwips(*spdInfo, left, infoTop, logstat::twipsOf(spdLog->width()), logstat::twipsOf(spdInfo->height()));
}

void frmLogSearch::splitterDown()
{
    lblSplit->setGeometry(picSplit->geometry());
    lblSplit->show();
    lblSplit->raise();
}

void frmLogSearch::splitterMove(int offsetTwips)
{
    int top = logstat::twipsOf(picSplit->y()) + offsetTwips;
    const int clientHeight = logstat::twipsOf(height());
    if (clientHeight - top < logstat::kSplitRoomBelow)
        top = clientHeight - logstat::kSplitRoomBelow;
    if (top < logstat::kSplitLowestTop)
        top = logstat::kSplitLowestTop;
    lblSplit->move(lblSplit->x(), ui::TwipsToScreenPixels(top));
    m_intSplitTop = top;
}

void frmLogSearch::splitterUp()
{
    lblSplit->hide();
    if (m_intSplitTop < logstat::kSplitLowestTop)
        m_intSplitTop = logstat::kSplitLowestTop;
    m_blnSplitting = true;
    ArrangeLogSearch();
    m_blnSplitting = false;
}
