/*
 * Lists the titles that have open consignment requests at a chosen location, shows the queue of
 * readers waiting for the chosen title, and lets the worker change a request's keep days, cancel
 * one request, swap two neighbouring places, or cancel the expired requests of one title or of the
 * whole location. The free functions make the database changes. Each first locks the queue it
 * touches, and each returns -1 when a step fails. The window runs each change inside a
 * DbTransaction, writes the log rows, commits and reloads the list. LoadApplyQueue sets the title
 * state the commands use (m_strCallNo, m_strMarcRecNo, m_queueRow), and emptyQueue clears it.
 * Every event handler runs through runAction, which reports an exception and closes the window.
 */
#include "consign/allocation/frmApplyManage.h"

#include "consign/allocation/locationgroups.h"
#include "consign/desk/consignrecords.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "shell/workercheck.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <initializer_list>

namespace {

using ui::CommandStyle;

// Records that the queue is not as the grid showed it: the report says that
// another workstation changed the rows, as a checked update's does.
qint16 QueueChangedElsewhere(const QString& procedure)
{
    LastError.gintErrKind = ERR_KIND_ROWS_CHANGED;
    LastError.gstrErrProc = procedure;
    LastError.gstrErrDesc = QStringLiteral("the requests are no longer open in the queue");
    LastError.gstrErrMsgID = QString::fromUtf16(kRowsChangedMessage);
    LastError.glngOraErr = -1;
    // Returns -1, the failure value of the database calls, so the caller's `!= 0` check rolls back
    // and reports this as it would a failed update.
    return -1;
}

// The condition of one reader's open request for the title at the location.
QString OpenRequest(const QString& callNo, const QString& location, const QString& certId)
{
    // Starts with " WHERE" so it can follow a table name or a SET list directly, and every value
    // goes through LIB_SqlQuote. The open flag in the condition is what makes an update of a
    // request that has meanwhile been cancelled change no row.
    return QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(certId) + QStringLiteral(" AND call_no=") +
           LIB_SqlQuote(callNo) + QStringLiteral(" AND location=") + LIB_SqlQuote(location) +
           QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
}

// ---- Layout (twips, as designed) -------------------------------------------
constexpr double kApplyManageWindowWidth = 11400;
constexpr double kApplyManageWindowHeight = 8100;
constexpr double kApplyManageFrameLeft = 45;
constexpr double kApplyManageFrameTop = 450;
// The width and height margins DeclarePages keeps between the window and the outer frame.
constexpr double kApplyManageFrameWidthMargin = 210;
constexpr double kApplyManageFrameHeightMargin = 1000;
constexpr double kBookLeft = 120;
constexpr double kBookTop = 300;
constexpr double kQueueFrameLeft = 105;
// The queue frame keeps this height, and the titles grid gets whatever height of the outer frame
// is left above it.
constexpr double kQueueFrameHeight = 3075;
constexpr double kReaderLeft = 105;
constexpr double kReaderTop = 285;
constexpr double kReaderHeight = 2595;

// The keys are the ones tbFindManage_ButtonClick tests, and each Normal key has an image of the
// same key in applyManageToolBarImages. "Search" is a Control slot that BuildBand fills with
// imgSearch.
const desk::ToolItem kApplyManageToolItems[] = {
    {"Split1", u"", CommandStyle::Separator},
    {"Search", u"", CommandStyle::Control},
    {"Split2", u"", CommandStyle::Separator},
    {"Modify", u"修改", CommandStyle::Normal},
    {"Delete", u"删除", CommandStyle::Normal},
    {"Up", u"上移", CommandStyle::Normal},
    {"Down", u"下移", CommandStyle::Normal},
    {"Split3", u"", CommandStyle::Separator},
    {"DeleteOld", u"清除", CommandStyle::Normal},
    {"DeleteAllOld", u"清空", CommandStyle::Normal},
    {"Split4", u"", CommandStyle::Separator},
};

// The pixel size the "Search" slot is given: the room of the location label
// and list, which lie on the bar at its left.
constexpr int kSearchSlotWidth = 176;

// Each icon is drawn on a 16 by 16 image and added under the key of its tool item. "lt" adds the
// program's own icon.
ui::ImageList applyManageToolBarImages()
{
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Modify"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QPen(QColor(40, 40, 160), 2));
                   p.drawLine(3, 13, 12, 4);
                   p.setPen(QColor(60, 60, 60));
                   p.drawLine(2, 14, 5, 14);
               }));
    images.Add(QStringLiteral("Delete"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QPen(QColor(190, 30, 30), 2));
                   p.drawLine(3, 3, 13, 13);
                   p.drawLine(13, 3, 3, 13);
               }));
    images.Add(QStringLiteral("Up"), DrawToolIcon([](QPainter& p) {
                   p.setPen(Qt::NoPen);
                   p.setBrush(QColor(30, 120, 40));
                   p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 10), QPoint(2, 10)}));
                   p.drawRect(6, 10, 4, 4);
               }));
    images.Add(QStringLiteral("Down"), DrawToolIcon([](QPainter& p) {
                   p.setPen(Qt::NoPen);
                   p.setBrush(QColor(30, 120, 40));
                   p.drawPolygon(QPolygon({QPoint(8, 14), QPoint(14, 6), QPoint(2, 6)}));
                   p.drawRect(6, 2, 4, 4);
               }));
    images.Add(QStringLiteral("DeleteOld"), DrawToolIcon([](QPainter& p) {
                   DrawListSheet(p, 3);
                   p.setPen(QPen(QColor(190, 30, 30), 2));
                   p.drawLine(8, 9, 14, 15);
                   p.drawLine(14, 9, 8, 15);
               }));
    images.Add(QStringLiteral("DeleteAllOld"), DrawToolIcon([](QPainter& p) {
                   DrawListSheet(p, 5);
                   p.setPen(QPen(QColor(190, 30, 30), 2));
                   p.drawLine(2, 2, 14, 14);
                   p.drawLine(14, 2, 2, 14);
               }));
    images.Add(QStringLiteral("lt"), ProgramToolIcon());
    return images;
}

// A list grid; the window's layout places it.
ui::Grid* newGrid(QWidget* parent, const char* name, std::initializer_list<desk::GridColumn> columns)
{
    // The empty rectangle is only a placeholder: LayoutPageContents sets the real geometry.
    return desk::NewListGrid(parent, name, QRect(), columns);
}

}  // namespace

void RegisterQueueWindows()
{
    // Each request for the form makes a new window parented to the given owner.
    ui::RegisterFormFactory(QStringLiteral("frmApplyManage"),
                            [](QWidget* owner) -> QWidget* { return new frmApplyManage(owner); });
}

// ---------------------------------------------------------------------------
// The queue changes

qint16 ChangeRequestKeepDays(const QString& callNo, const QString& location, const QString& certId,
                             const QString& keepDays, const QString& endDate)
{
    // The title's queue is locked before any change, as each queue change here does, so that two
    // changes to one title's queue cannot interleave.
    if (LockRequestQueue(callNo) != 0)
        return -1;
    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_keep_days=") + LIB_SqlQuote(keepDays) +
              QStringLiteral(",relegate_end_date=") + LIB_SqlQuote(endDate) + OpenRequest(callNo, location, certId);
    // Exactly one row must change. Zero rows means the request is no longer open, and that fails
    // as well; the result is also left in gintRet.
    gintRet = LIB_DB_ExecuteExpect(gstrSQL, 1);
    return gintRet;
}

qint16 CancelQueuedRequest(const QString& callNo, const QString& location, const QString& certId)
{
    if (LockRequestQueue(callNo) != 0)
        return -1;
    // The place the request holds now: the places behind it move up by one,
    // whatever the grid showed when it was loaded.
    SelectResult place;
    // A SelectResult's data starts at row 2, as every read in this file shows. When the request is
    // no longer open this finds no row, but the update below then changes no row and returns
    // before place is read.
    gstrSQL = QStringLiteral("SELECT relegate_no FROM relegate_lst") + OpenRequest(callNo, location, certId);
    if (LIB_DB_Select(gstrSQL, place, 0) != 0)
        return -1;
    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_flag=") + LIB_SqlQuote(RequestFlag::Cancelled) +
              QStringLiteral(",relegate_no=0") + OpenRequest(callNo, location, certId);
    // A request no longer open changes no row: nothing is cancelled, and the
    // queue must not move up either.
    if (LIB_DB_ExecuteExpect(gstrSQL, 1) != 0)
        return -1;
    // Uses the place read before the cancel, because the update has already set relegate_no to 0.
    return ShiftRequestQueue(callNo, location, static_cast<qint32>(place(2, 0).toLong()), true);
}

qint16 SwapQueuedRequests(const QString& callNo, const QString& location, const QString& certIdA,
                          const QString& certIdB)
{
    if (LockRequestQueue(callNo) != 0)
        return -1;
    SelectResult places;
    gstrSQL = QStringLiteral("SELECT cert_id,relegate_no FROM relegate_lst WHERE call_no=") + LIB_SqlQuote(callNo) +
              QStringLiteral(" AND location=") + LIB_SqlQuote(location) + QStringLiteral(" AND relegate_flag=") +
              LIB_SqlQuote(RequestFlag::Open) + QStringLiteral(" AND cert_id IN (") + LIB_SqlQuote(certIdA) + u',' +
              LIB_SqlQuote(certIdB) + u')';
    if (LIB_DB_Select(gstrSQL, places, 0) != 0)
        return -1;
    // The same reader twice would match only one row. Fewer than two rows means one of the
    // requests is no longer open, so nothing is swapped.
    if (certIdA == certIdB || places.RowCount() != 2)
        return QueueChangedElsewhere(QStringLiteral("SwapQueuedRequests"));
    // The select has no ORDER BY, so the row order is checked. Example: rows (B,5) then (A,4) give
    // aFirst false, placeA 4 and placeB 5; A then moves to 5 and B to 4.
    const bool aFirst = places(2, 0).toText() == certIdA;
    const Variant placeA = places(aFirst ? 2 : 3, 1);
    const Variant placeB = places(aFirst ? 3 : 2, 1);
    // Two updates, each expecting one row. If the second one fails, the caller's rollback also
    // undoes the first.
    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_no=") + LIB_SqlQuote(placeB) +
              OpenRequest(callNo, location, certIdA);
    if (LIB_DB_ExecuteExpect(gstrSQL, 1) != 0)
        return -1;
    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_no=") + LIB_SqlQuote(placeA) +
              OpenRequest(callNo, location, certIdB);
    gintRet = LIB_DB_ExecuteExpect(gstrSQL, 1);
    return gintRet;
}

qint16 CancelExpiredRequestsOfTitle(const QString& callNo, const QString& location, const QString& today,
                                    QStringList& cancelled)
{
    // Cleared first, so a failure leaves the caller no reader to log.
    cancelled.clear();
    if (LockRequestQueue(callNo) != 0)
        return -1;
    const QString expired = QStringLiteral(" WHERE call_no=") + LIB_SqlQuote(callNo) + QStringLiteral(" AND location=") +
                            LIB_SqlQuote(location) + QStringLiteral(" AND relegate_end_date<") + LIB_SqlQuote(today) +
                            QStringLiteral(" AND relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
    // The readers are those the update cancels, read under the lock, so the
    // log names each cancelled request once and no other.
    SelectResult readers;
    // In queue order, so the log rows follow the order of the queue.
    gstrSQL = QStringLiteral("SELECT cert_id FROM relegate_lst") + expired + QStringLiteral(" ORDER BY relegate_no");
    if (LIB_DB_Select(gstrSQL, readers, 0) != 0)
        return -1;
    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_flag=") + LIB_SqlQuote(RequestFlag::Cancelled) +
              QStringLiteral(",relegate_no=0") + expired;
    // The update must cancel exactly the rows just read under the lock. Any other count fails and
    // the caller rolls back.
    if (LIB_DB_ExecuteExpect(gstrSQL, readers.RowCount()) != 0)
        return -1;
    // Data rows run from 2 to RowCount()+1.
    for (qsizetype row = 2; row < readers.RowCount() + 2; ++row)
        cancelled.append(readers(row, 0).toText());
    return 0;
}

qint16 CancelExpiredRequestsOfLocation(const QString& location, const QString& today, qint64& cancelled)
{
    // Zero until the update has succeeded, so a failure reports nothing as cancelled.
    cancelled = 0;
    // Starts with a space and has no WHERE, so it can follow both "WHERE" and "AND"; the column
    // names are qualified for the three-table join below.
    const QString expired = QStringLiteral(" relegate_lst.location=") + LIB_SqlQuote(location) +
                            QStringLiteral(" AND relegate_lst.relegate_end_date<") + LIB_SqlQuote(today) +
                            QStringLiteral(" AND relegate_lst.relegate_flag=") + LIB_SqlQuote(RequestFlag::Open);
    // Every queue the clearing touches is locked, in one order, as a change
    // of one queue locks its title: a desk allocating from one of them waits.
    SelectResult locked;
    // The call_no_lst rows are locked in call_no order, and the selected rows themselves are not
    // used.
    gstrSQL = QStringLiteral("SELECT call_no FROM call_no_lst WHERE call_no IN (SELECT relegate_lst.call_no FROM "
                             "relegate_lst WHERE") +
              expired + QStringLiteral(") ORDER BY call_no FOR UPDATE");
    if (LIB_DB_Select(gstrSQL, locked, 0) != 0)
        return -1;
    SelectResult count;
    // Counted after the locks are held, so the update below can require exactly this many rows.
    gstrSQL = QStringLiteral("SELECT count(*) FROM relegate_lst WHERE") + expired;
    if (LIB_DB_Select(gstrSQL, count, 0) != 0)
        return -1;
    const qint64 expected = count(2, 0).toLong();

    // One log row for each request about to be cancelled, in one statement.
    const QString insert =
        QStringLiteral("INSERT INTO log_detl (log_type,log_date,log_time,wkr_no,computer,location_name,marc_rec_no,"
                       "cert_id,data1,data2) SELECT ") +
        LIB_SqlQuote("44006") + u',' + LIB_SqlQuote(LIB_GetEnv(1)) + u',' + LIB_SqlQuote(LIB_GetEnv(2)) + u',' +
        LIB_SqlQuote(gstrWorkerNo) + u',' + LIB_SqlQuote(gstrComputerName) + u',' +
        LIB_SqlQuote(GetLocationName(gstrLocation)) +
        QStringLiteral(",call_no_lst.marc_rec_no,relegate_lst.cert_id,location_lst.location_name,relegate_lst.call_no "
                       "FROM call_no_lst,relegate_lst,location_lst WHERE call_no_lst.call_no=relegate_lst.call_no AND "
                       "relegate_lst.location=location_lst.location AND") +
        expired;
    gstrSQL = insert;
    // The error state is reset so that the failed log write cannot be taken for a failure of the
    // update.
    if (LIB_DB_Execute(gstrSQL, 0) != 0) {
        // As every log write: a side note to the change, kept in the daily
        // log, that neither stops nor undoes it.
        LIB_WriteLogFile(LastError.gstrErrProc, LastError.gstrErrDesc, 0);
        LastError.gintErrKind = ERR_KIND_NONE;
        LastError.gstrErrMsgID.clear();
        LastError.gstrErrDesc.clear();
        LastError.gstrErrProc.clear();
    }

    gstrSQL = QStringLiteral("UPDATE relegate_lst SET relegate_flag=") + LIB_SqlQuote(RequestFlag::Cancelled) +
              QStringLiteral(",relegate_no=0 WHERE") + expired;
    // A count other than the one read means the rows changed despite the locks, and the caller
    // rolls back.
    if (LIB_DB_ExecuteExpect(gstrSQL, expected) != 0)
        return -1;
    cancelled = expected;
    return 0;
}

// ---------------------------------------------------------------------------
// The window

frmApplyManage::frmApplyManage(QWidget* parent) : PagedWindow(parent)
{
    setObjectName(QStringLiteral("frmApplyManage"));
    setWindowTitle(QStringLiteral("委托申请管理"));
    setFont(ui::SongFont());

    tbFindManage = new ui::CommandBar(this);
    tbFindManage->setObjectName(QStringLiteral("tbFindManage"));
    ilsToolBar = applyManageToolBarImages();

    lblTitle = new QLabel(QStringLiteral("馆藏地："), tbFindManage);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(ui::TwipsPoint(120, 150));
    lblTitle->adjustSize();
    cmbLocation = new QComboBox(tbFindManage);
    cmbLocation->setObjectName(QStringLiteral("cmbLocation"));
    cmbLocation->setEditable(false);
    cmbLocation->setGeometry(ui::TwipsRect(825, 75, 2000, 300));
    lblTitle->setBuddy(cmbLocation);
    imgSearch = new QLabel(this);
    imgSearch->setObjectName(QStringLiteral("imgSearch"));
    // The fixed width of the Search control that BuildBand places in its slot on the bar.
    imgSearch->setFixedWidth(ui::TwipsToScreenPixels(2600));

    fraBack[0] = new QGroupBox(QStringLiteral("委托书架"), this);
    fraBack[0]->setObjectName(QStringLiteral("fraBack_0"));
    spdBook = newGrid(fraBack[0], "spdBook",
                      {{u"索书号", 14}, {u"题名", 30}, {u"责任者", 16}, {u"出版社", 18}, {u"书刊等级", 10},
                       {u"<MARC_REC_NO>", 0}});
    fraBack[1] = new QGroupBox(QStringLiteral("委托调整"), fraBack[0]);
    fraBack[1]->setObjectName(QStringLiteral("fraBack_1"));
    spdReader = newGrid(fraBack[1], "spdReader",
                        {{u"证件号", 12}, {u"姓名", 10}, {u"读者类型", 12}, {u"读者等级", 10}, {u"委托日期", 20},
                         {u"委托保留天数", 12}, {u"委托截止日期", 12}});

    resize(ui::TwipsSize(kApplyManageWindowWidth, kApplyManageWindowHeight));
    // A single page whose frame is the titles frame, laid out with the margin constants above.
    DeclarePages(*tbFindManage, {{.frame = fraBack[0]}},
                 {kApplyManageFrameLeft, kApplyManageFrameTop, kApplyManageFrameWidthMargin, kApplyManageFrameHeightMargin});
    // Runs after the widgets exist and the page is declared, because it builds the bar and fills
    // the location list.
    Form_Load();

    // A cleared list reports index -1, and that must load no titles.
    On(cmbLocation, &QComboBox::currentIndexChanged, [this](int index) {
        if (index >= 0)
            runAction([this] { LoadApplyTitles(); });
    });
    // Clicks on the header row or below the last title reach LoadApplyQueue, which empties the
    // queue for them.
    On(spdBook, &ui::Grid::Click, [this](int row, int) { runAction([this, row] { LoadApplyQueue(row); }); });
    // The queue follows the keyboard through the titles.
    On(spdBook, &ui::Grid::KeyUp, [this](int*, int) { runAction([this] { LoadApplyQueue(spdBook->ActiveRow()); }); });
    On(spdReader, &ui::Grid::DblClick, [this](int row, int) {
        // A double click on the column titles (row 0) changes nothing.
        if (row > 0)
            runAction([this, row] { ModifyApply(row); });
    });
}

frmApplyManage::~frmApplyManage() = default;

void frmApplyManage::Form_Load()
{
    LIB_CenterForm(*this, 0);
    BuildApplyManageToolbar();
    LoadApplyLocations();
    // Both grids start empty, because nothing is listed until a location is chosen.
    spdBook->SetMaxRows(0);
    spdReader->SetMaxRows(0);
}

void frmApplyManage::BuildApplyManageToolbar()
{
    // The handler runs the command through runAction like every other event handler, and the
    // Search slot is given to imgSearch at kSearchSlotWidth pixels.
    BuildBand(
        kApplyManageToolItems, ilsToolBar,
        [this](ui::CommandItem* item) { runAction([this, item] { tbFindManage_ButtonClick(item); }); },
        {imgSearch, kSearchSlotWidth});
    // The location label and list lie on the bar, over the room kept for them.
    const auto raiseLocation = [this] {
        lblTitle->raise();
        cmbLocation->raise();
    };
    // Raised now and again after every rebuild of the bar, so the label and list stay above the
    // items placed in their room.
    raiseLocation();
    On(tbFindManage, &ui::CommandBar::Rebuilt, raiseLocation);
}

void frmApplyManage::LoadApplyLocations()
{
    // Every consignment desk, nothing chosen: nothing is listed until the
    // worker chooses one. A failure has been reported by the loader.
    LoadDeskList(*cmbLocation, m_varLocation, std::nullopt, false, DeskChoice::Nothing);
}

void frmApplyManage::runAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        // An open transaction was rolled back as the error left its scope.
        // The window is in no state to go on: it reports and closes.
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        // The window is closed after the report, with the pointer already reset from any
        // hourglass.
        LIB_UnloadForm(this);
    }
}

QString frmApplyManage::chosenLocation() const
{
    // The code of the chosen desk, taken from m_varLocation through ChosenCode.
    return ChosenCode(*cmbLocation, m_varLocation);
}

QString frmApplyManage::chosenLocationName() const
{
    // List index i is data row i+2 of m_varLocation, and column 1 holds the name. An empty string
    // is returned when nothing is chosen or the list is not loaded.
    const int index = cmbLocation->currentIndex();
    if (index < 0 || m_varLocation.IsEmpty() || index >= m_varLocation.RowCount())
        return {};
    return m_varLocation(index + 2, 1).toText();
}

void frmApplyManage::LayoutPageContents()
{
    const auto px = [](double twips) { return ui::TwipsToScreenPixels(twips); };
    const int outerHeight = fraBack[0]->height();
    const int outerWidth = fraBack[0]->width();
    const int queueHeight = px(kQueueFrameHeight);
    fraBack[1]->setGeometry(px(kQueueFrameLeft), std::max(0, outerHeight - queueHeight - px(100)),
                            std::max(0, outerWidth - px(240)), queueHeight);
    spdBook->setGeometry(px(kBookLeft), px(kBookTop), std::max(0, outerWidth - px(240)),
                         std::max(0, outerHeight - queueHeight - px(500)));
    spdReader->setGeometry(px(kReaderLeft), px(kReaderTop), std::max(0, fraBack[1]->width() - px(210)),
                           px(kReaderHeight));
}

// ---------------------------------------------------------------------------
// Lists

void frmApplyManage::LoadApplyTitles()
{
    Screen.SetMousePointer(vbHourglass);
    // The distinct titles with at least one open request at the chosen location, in call number
    // order. Column 0 is the call number, column 1 the MARC record number and column 2 the lending
    // grade.
    gstrSQL = QStringLiteral("SELECT DISTINCT call_no_lst.call_no,call_no_lst.marc_rec_no,call_no_lst.lend_grd "
                             "FROM relegate_lst,call_no_lst WHERE relegate_lst.location=") +
              LIB_SqlQuote(chosenLocation()) + QStringLiteral(" AND relegate_lst.relegate_flag=") +
              LIB_SqlQuote(RequestFlag::Open) +
              QStringLiteral(" AND relegate_lst.call_no=call_no_lst.call_no ORDER BY call_no_lst.call_no");
    SelectResult titles;
    // On failure the titles and queue already shown stay as they are.
    if (LIB_DB_Select(gstrSQL, titles, 0) != 0) {
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        return;
    }
    m_varTitle = titles;
    // Read by column 1, the MARC record number; records[i] is used as the record of data row i.
    const std::vector<MarcRec> records = BM_ReadMarcRecords(m_varTitle, 1);
    spdBook->SetRedraw(false);
    // Set to zero first so that no row of the old list is left behind.
    spdBook->SetMaxRows(0);
    spdBook->SetMaxRows(static_cast<int>(m_varTitle.RowCount()));
    for (qsizetype i = 0; i < m_varTitle.RowCount(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const MarcRec& record = records[static_cast<std::size_t>(i)];
        spdBook->SetTextMatrix(row, 1, m_varTitle(i + 2, 0).toText());
        spdBook->SetTextMatrix(row, 2, BM_GetMarcElement(record, 0));
        spdBook->SetTextMatrix(row, 3, BM_GetMarcElement(record, 1));
        spdBook->SetTextMatrix(row, 4, BM_GetMarcElement(record, 3));
        spdBook->SetTextMatrix(row, 5, GetLendGrdName(m_varTitle(i + 2, 2).toText()));
        // The hidden column 6 (width 0) holds the MARC record number, which LoadApplyQueue copies
        // into m_strMarcRecNo.
        spdBook->SetTextMatrix(row, 6, m_varTitle(i + 2, 1).toText());
    }
    spdBook->SetRedraw(true);
    // Any queue on screen belonged to the old list, so the queue and its title state are cleared.
    emptyQueue();
    Screen.SetMousePointer(vbDefault);
}

void frmApplyManage::emptyQueue()
{
    // The queue grid and the title state are cleared together, so the commands find no call number
    // once no title is shown.
    spdReader->SetMaxRows(0);
    m_varQueue = SelectResult();
    m_strCallNo.clear();
    m_strMarcRecNo.clear();
    m_queueRow = 0;
}

void frmApplyManage::LoadApplyQueue(int row)
{
    // The column titles (row 0) and rows past the last title have no queue.
    if (row < 1 || row > spdBook->MaxRows()) {
        // The column titles or past the titles: no title, no queue.
        emptyQueue();
        return;
    }
    const QString callNo = spdBook->TextMatrix(row, 1);
    gstrSQL = QStringLiteral("SELECT relegate_lst.cert_id,reader.name,reader.redr_type_code,reader.lend_grd,"
                             "relegate_lst.relegate_date,relegate_lst.relegate_keep_days,"
                             "relegate_lst.relegate_end_date,relegate_lst.relegate_no FROM relegate_lst,reader "
                             "WHERE relegate_lst.location=") +
              LIB_SqlQuote(chosenLocation()) + QStringLiteral(" AND relegate_lst.call_no=") + LIB_SqlQuote(callNo) +
              QStringLiteral(" AND relegate_lst.relegate_flag=") + LIB_SqlQuote(RequestFlag::Open) +
              QStringLiteral(" AND relegate_lst.cert_id=reader.cert_id ORDER BY relegate_lst.relegate_no");
    SelectResult queue;
    // On failure the queue on screen and its state stay as they were.
    if (LIB_DB_Select(gstrSQL, queue, 0) != 0) {
        LIB_ErrorHandle();
        return;
    }
    // The title state is set only after a successful read, so m_strCallNo, m_strMarcRecNo and
    // m_queueRow always describe the queue shown.
    m_varQueue = queue;
    m_strCallNo = callNo;
    m_strMarcRecNo = spdBook->TextMatrix(row, 6);
    m_queueRow = row;

    const QString today = LIB_GetEnv(1).toText();
    spdReader->SetRedraw(false);
    spdReader->SetMaxRows(0);
    spdReader->SetMaxRows(static_cast<int>(m_varQueue.RowCount()));
    for (qsizetype i = 0; i < m_varQueue.RowCount(); ++i) {
        const int r = static_cast<int>(i) + 1;
        spdReader->SetTextMatrix(r, 1, m_varQueue(i + 2, 0).toText());
        spdReader->SetTextMatrix(r, 2, m_varQueue(i + 2, 1).toText());
        spdReader->SetTextMatrix(r, 3, GetRedrTypeName(m_varQueue(i + 2, 2).toText()));
        spdReader->SetTextMatrix(r, 4, GetLendGrdName(m_varQueue(i + 2, 3).toText()));
        spdReader->SetTextMatrix(r, 5, m_varQueue(i + 2, 4).toText());
        spdReader->SetTextMatrix(r, 6, m_varQueue(i + 2, 5).toText());
        spdReader->SetTextMatrix(r, 7, m_varQueue(i + 2, 6).toText());
        // Compared as text, as the expired clears compare relegate_end_date with today in SQL.
        // Rows already past their end date are shown in kExpiredRowColor.
        if (m_varQueue(i + 2, 6).toText() < today)
            spdReader->SetRowForeColor(r, kExpiredRowColor);
    }
    spdReader->SetRedraw(true);
}

QString frmApplyManage::queueReader(int row) const
{
    // An empty result stands for "no reader", and the commands treat it as nothing to do.
    if (row < 1 || row > spdReader->MaxRows())
        return {};
    return spdReader->TextMatrix(row, 1);
}

// ---------------------------------------------------------------------------
// Commands

void frmApplyManage::tbFindManage_ButtonClick(ui::CommandItem* item)
{
    if (!item)
        return;
    const QString key = item->Key();
    // Every queue command needs at least one queue row. Clearing the whole location needs only a
    // listed title.
    const bool queueRows = spdReader->MaxRows() > 0;
    if (key == QLatin1String("Modify")) {
        if (queueRows)
            ModifyApply(spdReader->ActiveRow());
    } else if (key == QLatin1String("Delete")) {
        if (queueRows)
            DeleteApply();
    } else if (key == QLatin1String("Up")) {
        if (queueRows)
            MoveApply(0);
    } else if (key == QLatin1String("Down")) {
        if (queueRows)
            MoveApply(1);
    } else if (key == QLatin1String("DeleteOld")) {
        if (queueRows)
            ClearExpiredApplyOfTitle();
    } else if (key == QLatin1String("DeleteAllOld")) {
        if (spdBook->MaxRows() > 0)
            ClearExpiredApplyOfLocation();
    }
}

qint16 frmApplyManage::ModifyApply(int row)
{
    const QString certId = queueReader(row);
    if (certId.isEmpty())
        return 0;
    // Read from the grid into the members the editor is given through *this. After the editor
    // closes, the keep days and end date to write are taken from m_strKeepDay and m_strEndDate.
    m_strBeginDate = spdReader->TextMatrix(row, 5);
    m_strKeepDay = spdReader->TextMatrix(row, 6);
    m_strEndDate = spdReader->TextMatrix(row, 7);
    QPointer<frmApplyEdit> editor = new frmApplyEdit(*this, this);
    editor->ShowModal();
    LIB_UnloadForm(editor);
    // When gblnDlgOk is false, nothing is written.
    if (!gblnDlgOk)
        return 0;

    // The change and its log row share this transaction, so either both are kept or neither is.
    DbTransaction transaction;
    if (ChangeRequestKeepDays(m_strCallNo, chosenLocation(), certId, m_strKeepDay, m_strEndDate) != 0) {
        transaction.Rollback();
        LIB_ErrorHandle();
        return -1;
    }
    LIB_WriteLogDetail(QStringLiteral("44005"), m_strMarcRecNo, QString(), certId, chosenLocationName(), m_strCallNo);
    if (transaction.Commit() != 0) {
        // A failed commit is reported, and the queue reload is handed to LIB_ErrorHandleReadAgain.
        LIB_ErrorHandleReadAgain([this] { LoadApplyQueue(m_queueRow); });
        return -1;
    }
    LoadApplyQueue(m_queueRow);
    return 0;
}

qint16 frmApplyManage::DeleteApply()
{
    // An answer of 2 to message QCM003 leaves the queue as it is.
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return 0;
    const QString certId = queueReader(spdReader->ActiveRow());
    if (certId.isEmpty())
        return 0;
    DbTransaction transaction;
    if (CancelQueuedRequest(m_strCallNo, chosenLocation(), certId) != 0) {
        transaction.Rollback();
        LIB_ErrorHandle();
        return -1;
    }
    LIB_WriteLogDetail(QStringLiteral("44006"), m_strMarcRecNo, QString(), certId, chosenLocationName(), m_strCallNo);
    if (transaction.Commit() != 0) {
        LIB_ErrorHandleReadAgain([this] { LoadApplyQueue(m_queueRow); });
        return -1;
    }
    LoadApplyQueue(m_queueRow);
    return 0;
}

qint16 frmApplyManage::MoveApply(int direction)
{
    const int rows = spdReader->MaxRows();
    const int rowA = spdReader->ActiveRow();
    // Direction 0 moves the request up. Example: with 3 rows and row 1 active, up gives rowB 0, so
    // the command returns -1 and changes nothing.
    const int rowB = direction == 0 ? rowA - 1 : rowA + 1;
    if (rows <= 1 || rowA < 1 || rowA > rows || rowB < 1 || rowB > rows)
        return -1;
    const QString certIdA = queueReader(rowA);
    const QString certIdB = queueReader(rowB);

    DbTransaction transaction;
    if (SwapQueuedRequests(m_strCallNo, chosenLocation(), certIdA, certIdB) != 0) {
        transaction.Rollback();
        LIB_ErrorHandle();
        return -1;
    }
    const QString locationName = chosenLocationName();
    // One 44005 log row for each of the two readers whose place changed.
    LIB_WriteLogDetail(QStringLiteral("44005"), m_strMarcRecNo, QString(), certIdA, locationName, m_strCallNo);
    LIB_WriteLogDetail(QStringLiteral("44005"), m_strMarcRecNo, QString(), certIdB, locationName, m_strCallNo);
    if (transaction.Commit() != 0) {
        LIB_ErrorHandleReadAgain([this] { LoadApplyQueue(m_queueRow); });
        return -1;
    }
    LoadApplyQueue(m_queueRow);
    // The moved request stays chosen, so that it can be moved on.
    if (rowB <= spdReader->MaxRows() && queueReader(rowB) == certIdA)
        spdReader->SetActiveCell(rowB, 1);
    return 0;
}

qint16 frmApplyManage::ClearExpiredApplyOfTitle()
{
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return 0;
    QStringList cancelled;
    DbTransaction transaction;
    // The expired requests are the open ones whose end date is before today's date from
    // LIB_GetEnv(1).
    if (CancelExpiredRequestsOfTitle(m_strCallNo, chosenLocation(), LIB_GetEnv(1).toText(), cancelled) != 0) {
        transaction.Rollback();
        LIB_ErrorHandle();
        return -1;
    }
    const QString locationName = chosenLocationName();
    // Each cancelled reader is logged in the same transaction, before the commit.
    for (const QString& certId : cancelled)
        LIB_WriteLogDetail(QStringLiteral("44006"), m_strMarcRecNo, QString(), certId, locationName, m_strCallNo);
    if (transaction.Commit() != 0) {
        LIB_ErrorHandleReadAgain([this] { LoadApplyQueue(m_queueRow); });
        return -1;
    }
    LoadApplyQueue(m_queueRow);
    return 0;
}

qint16 frmApplyManage::ClearExpiredApplyOfLocation()
{
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return 0;
    Screen.SetMousePointer(vbHourglass);
    qint64 cancelled = 0;
    DbTransaction transaction;
    // Here the commit is part of the condition. The log rows were already inserted by
    // CancelExpiredRequestsOfLocation, so a failure of either step rolls everything back and the
    // titles are reloaded.
    if (CancelExpiredRequestsOfLocation(chosenLocation(), LIB_GetEnv(1).toText(), cancelled) != 0 ||
        transaction.Commit() != 0) {
        Screen.SetMousePointer(vbDefault);
        transaction.Rollback();
        LIB_ErrorHandleReadAgain([this] { LoadApplyTitles(); });
        return -1;
    }
    // Reloading the titles also empties the queue, since cleared titles may no longer be listed.
    LoadApplyTitles();
    Screen.SetMousePointer(vbDefault);
    return 0;
}
