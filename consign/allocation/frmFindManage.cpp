/*
 * Runs the arrival manager window, which lists one location's arrivals that still wait for their
 * reader and lets staff change the keep days of one, release one hold, release every expired hold
 * at once, or open the notice mailing. Choosing a location runs cmbLocation_Click, which queries
 * the arrivals into m_varArrival and fills spdBook from it. Every change reloads the list through
 * cmbLocation_Click. The editor and the releases read the hand-over members m_strPropNo and
 * m_strCertId from the active grid row. Each change runs in one DbTransaction, and an unexpected
 * exception goes through closeAfterRuntimeError, which rolls back and unloads the window.
 */
#include "consign/allocation/frmFindManage.h"

#include "consign/allocation/emailoption.h"
#include "consign/allocation/frmEmail.h"
#include "consign/allocation/locationgroups.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "shell/workercheck.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace {

using ui::CommandStyle;

// The window's design, in twips.
constexpr double kFindManageWindowWidth = 11880;
// The grid's size is derived from these: its width is 11880 - 210 - 240 = 11430 twips and its
// height is 7400 - 1000 - 420 = 5980 twips. DeclarePages gets the same margins.
constexpr double kFindManageWindowHeight = 7400;
constexpr double kFindManageFrameLeft = 90;
constexpr double kFindManageFrameTop = 480;
constexpr double kFindManageFrameWidthMargin = 210;
constexpr double kFindManageFrameHeightMargin = 1000;
constexpr double kFindManageGridLeft = 120;
constexpr double kFindManageGridTop = 300;
constexpr double kFindManageGridWidthMargin = 240;
constexpr double kFindManageGridHeightMargin = 420;
// The width of the bar's location choice, in pixels.
constexpr int kSearchWidth = 176;

// An arrival is still waiting for its reader below end flag '3' (collected).
constexpr char kUncollectedBelow[] = "3";
// This is written as relegate_end_flag by both releases, so a released arrival is no longer below
// kUncollectedBelow and leaves every later list and condition.
constexpr char kReleasedFlag[] = "4";
// Both log codes are passed as the first argument of LIB_WriteLogDetail, once for each released
// arrival or keep-days change.
constexpr char kReleaseLogCode[] = "44008";
constexpr char kKeepDaysLogCode[] = "44007";

// The keys here are the ones tbFindManage_ButtonClick compares. The Control item "Search" gets
// imgSearch as its widget through BuildBand.
const desk::ToolItem kFindManageToolItems[] = {
    {"Split1", u"", CommandStyle::Separator},        {"Search", u"", CommandStyle::Control},
    {"Split2", u"", CommandStyle::Separator},        {"Modify", u"修改", CommandStyle::Normal},
    {"Delete", u"删除", CommandStyle::Normal},       {"Split3", u"", CommandStyle::Separator},
    {"DeleteOld", u"清空", CommandStyle::Normal},    {"Split4", u"", CommandStyle::Separator},
    {"Email", u"邮件", CommandStyle::Normal},        {"Split5", u"", CommandStyle::Separator},
};

// Each icon is drawn in code on a 16x16 image and stored under a key. DrawToolIcon takes the
// painting lambda.
ui::ImageList findManageToolBarImages()
{
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Modify"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QPen(QColor(40, 70, 160), 2));
                   p.drawLine(3, 13, 13, 3);
                   p.drawLine(2, 14, 4, 14);
               }));
    images.Add(QStringLiteral("Delete"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QPen(QColor(190, 30, 30), 2));
                   p.drawLine(3, 3, 13, 13);
                   p.drawLine(13, 3, 3, 13);
               }));
    images.Add(QStringLiteral("DeleteOld"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(90, 90, 90));
                   p.setBrush(QColor(220, 220, 220));
                   p.drawRect(3, 4, 10, 11);
                   p.drawLine(1, 3, 15, 3);
                   p.drawLine(6, 1, 10, 1);
               }));
    images.Add(QStringLiteral("Email"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(60, 60, 60));
                   p.setBrush(QColor(250, 240, 200));
                   p.drawRect(1, 3, 14, 10);
                   p.drawLine(1, 3, 8, 9);
                   p.drawLine(15, 3, 8, 9);
               }));
    images.Add(QStringLiteral("lt"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(60, 60, 60));
                   p.drawEllipse(3, 3, 10, 10);
               }));
    return images;
}

// The width is in characters, because it is passed to SetColWidthChars.
struct Column {
    const char16_t* title;
    double width;
};

// The arrival and notice dates may carry the time of day (a receipt that
// restarts the keep period writes the server's date and time): their columns
// take the whole text.
const Column kFindManageColumns[] = {
    {u"索书号", 9.25},        {u"财产号", 9},           {u"题名", 12},      {u"证件号", 8.58},
    {u"姓名", 7.12},          {u"委托到书日期", 17.5},  {u"到书通知日期", 17.5}, {u"保留天数", 6.75},
    {u"保留截至日期", 9.75},  {u"<MARC_REC_NO>", 10.58},
};

// The plain boxes of the e-mail guard: OK alone, the program's title.
void InformWithoutIcon(const QString& message)
{
    // MessageIcon::None gives the box no icon.
    LIB_ShowPlainBox(message, ui::MessageIcon::None);
}

// The arrivals of one location that wait for their reader and expired
// before today. The copy is found by its key, so that the database reads
// the arrivals, not every copy of the location.
QString expiredArrivals(const QString& today, const QString& location)
{
    // Both comparisons are on quoted text: the keep end date must be strictly before today, and
    // the end flag below '3'. The result starts with " WHERE", so callers append it straight after
    // a FROM.
    return QStringLiteral(" WHERE relegate_arri_lst.relegate_keep_end_date<") + LIB_SqlQuote(today) +
           QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<") + LIB_SqlQuote(kUncollectedBelow) +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM item WHERE item.prop_no=relegate_arri_lst.prop_no") +
           QStringLiteral(" AND item.location=") + LIB_SqlQuote(location) + QStringLiteral(")");
}

}  // namespace

// All four conditions reuse the same arrival condition. Within one transaction they therefore pick
// the same arrivals, provided they run before those arrivals' end flag changes. Loans and history
// match the (prop_no, cert_id) pair, and history also needs ret_date IS NULL. Copies match by
// prop_no alone.
ExpiredHoldChoices ExpiredHolds(const QString& today, const QString& location)
{
    const QString condition = expiredArrivals(today, location);
    const QString pairs =
        QStringLiteral(" (SELECT relegate_arri_lst.prop_no,relegate_arri_lst.cert_id FROM relegate_arri_lst ") + condition +
        QStringLiteral(")");
    return {
        condition,
        QStringLiteral(" WHERE (prop_no,cert_id) IN ") + pairs,
        QStringLiteral(" WHERE (prop_no_f,cert_id_f) IN ") + pairs + QStringLiteral(" AND ret_date IS NULL "),
        QStringLiteral(" WHERE prop_no IN ") + QStringLiteral(" (SELECT relegate_arri_lst.prop_no FROM relegate_arri_lst ") +
            condition + QStringLiteral(")"),
    };
}

void RegisterArrivalManagerWindows()
{
    // The factory creates a new window with the given owner each time the registry opens
    // "frmFindManage".
    ui::RegisterFormFactory(QStringLiteral("frmFindManage"),
                            [](QWidget* owner) -> QWidget* { return new frmFindManage(owner); });
}

// ---------------------------------------------------------------------------
// Building the window

frmFindManage::frmFindManage(QWidget* parent) : PagedWindow(parent)
{
    setObjectName(QStringLiteral("frmFindManage"));
    setWindowTitle(QStringLiteral("委托划到管理"));
    setFont(ui::SongFont());

    tbFindManage = new ui::CommandBar(this);
    tbFindManage->setObjectName(QStringLiteral("tbFindManage"));
    tbFindManage->setFont(ui::WindowFont(ui::kSongTi, 9));
    ilsToolBar = findManageToolBarImages();

    // The location choice sits on the bar, in the holder of its "Search" item.
    imgSearch = new QWidget(this);
    imgSearch->setObjectName(QStringLiteral("imgSearch"));
    auto* locationRow = new QHBoxLayout(imgSearch);
    locationRow->setContentsMargins(2, 0, 2, 0);
    lblTitle = new QLabel(QStringLiteral("馆藏地："), imgSearch);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAttribute(Qt::WA_TranslucentBackground);
    cmbLocation = new QComboBox(imgSearch);
    cmbLocation->setObjectName(QStringLiteral("cmbLocation"));
    cmbLocation->setEditable(false);
    lblTitle->setBuddy(cmbLocation);
    locationRow->addWidget(lblTitle);
    locationRow->addWidget(cmbLocation, 1);

    fraBack = new QGroupBox(QStringLiteral("到书调整"), this);
    fraBack->setObjectName(QStringLiteral("fraBack"));

    // The grid is read-only, so changes happen only through the editor and the command bar, never
    // by typing in a cell.
    spdBook = new ui::Grid(ui::GridKind::Spread, fraBack);
    spdBook->setObjectName(QStringLiteral("spdBook"));
    spdBook->setGeometry(
        ui::TwipsRect(kFindManageGridLeft, kFindManageGridTop,
                      kFindManageWindowWidth - kFindManageFrameWidthMargin - kFindManageGridWidthMargin,
                      kFindManageWindowHeight - kFindManageFrameHeightMargin - kFindManageGridHeightMargin));
    spdBook->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    spdBook->SetMaxCols(static_cast<int>(std::size(kFindManageColumns)));
    // Heading row 0 gets the titles, and column index col starts at 1, so kFindManageColumns[0] is
    // grid column 1.
    for (int col = 1; const Column& c : kFindManageColumns) {
        spdBook->SetTextMatrix(0, col, QString::fromUtf16(c.title));
        spdBook->SetColWidthChars(col, c.width);
        ++col;
    }
    // Column 10 holds marc_rec_no. The releases and the editor read it for the log, so it stays in
    // the grid but hidden.
    spdBook->SetColHidden(10, true);
    // Column 0 is the row-heading column.
    spdBook->SetColWidthChars(0, 2.25);

    resize(ui::TwipsSize(kFindManageWindowWidth, kFindManageWindowHeight));
    DeclarePages(*tbFindManage, {{.frame = fraBack}},
                 {kFindManageFrameLeft, kFindManageFrameTop, kFindManageFrameWidthMargin, kFindManageFrameHeightMargin,
                  kFindManageGridWidthMargin},
                 {{spdBook, kFindManageGridHeightMargin}});
    // Form_Load runs before the handlers below are connected, so index changes made while the
    // combo is being filled do not reach cmbLocation_Click.
    Form_Load();

    On(cmbLocation, &QComboBox::currentIndexChanged, [this](int) { cmbLocation_Click(); });
    // Grid::DblClick delivers (row, col), and EditArrivalKeepDays takes (col, row), hence the
    // swap.
    On(spdBook, &ui::Grid::DblClick, [this](int row, int col) { EditArrivalKeepDays(col, row); });
}

frmFindManage::~frmFindManage() = default;

void frmFindManage::Form_Load()
{
    LIB_CenterForm(*this, 0);
    BuildFindManageToolbar();
    // A failure has been reported; the window opens without locations.
    LoadFindLocations();
    // The list starts empty, because no location is chosen yet.
    spdBook->SetMaxRows(0);

    // The violation rule is read once here and cached. Only ReleaseArrival uses it, so a rule
    // changed later takes effect only when the window is opened again.
    const PickupViolationRule rule = ReadPickupViolationRule();
    m_lngVoltLimit = rule.limit;
    m_strVoltType = rule.type;
    m_strVoltValue = rule.value;
}

void frmFindManage::BuildFindManageToolbar()
{
    BuildBand(
        kFindManageToolItems, ilsToolBar, [this](ui::CommandItem* item) { tbFindManage_ButtonClick(item); },
        {imgSearch, kSearchWidth});
}

qint16 frmFindManage::LoadFindLocations()
{
    // DeskChoice::Nothing leaves the combo with no entry chosen, so cmbLocation_Click returns at
    // once until the worker picks one.
    return LoadDeskList(*cmbLocation, m_varLocation, std::nullopt, false, DeskChoice::Nothing);
}

QString frmFindManage::chosenLocation() const
{
    return ChosenCode(*cmbLocation, m_varLocation);
}

QString frmFindManage::chosenLocationName() const
{
    const int index = cmbLocation->currentIndex();
    // Combo index i reads result row i + 2, the same layout as m_varArrival, where data row r sits
    // at r + 1. For example, index 0 reads row 2, the first data row.
    if (index < 0 || index >= m_varLocation.RowCount())
        return {};
    return m_varLocation(index + 2, 1).toText();
}

void frmFindManage::closeAfterRuntimeError()
{
    // The steps run in this order: reset the pointer, record the exception as the last error, roll
    // back any open transaction, report, and then unload this window.
    Screen.SetMousePointer(vbDefault);
    LIB_SetErrFromCurrentException();
    LIB_DB_Rollback();
    LIB_ErrorHandle();
    LIB_UnloadForm(this);
}

// ---------------------------------------------------------------------------
// The list

qint16 frmFindManage::cmbLocation_Click()
{
    // With no location chosen, nothing is queried and the grid keeps what it shows.
    if (cmbLocation->currentIndex() < 0)
        return 0;
    try {
        Screen.SetMousePointer(vbHourglass);
        gstrSQL = QStringLiteral(" SELECT item.call_no,relegate_arri_lst.prop_no,item.marc_rec_no,") +
                  QStringLiteral(" relegate_arri_lst.cert_id,reader.name,relegate_arri_lst.relegate_arri_date,"
                                 "relegate_arri_lst.relegate_noti_date,") +
                  QStringLiteral(" relegate_arri_lst.relegate_keep_days,relegate_arri_lst.relegate_keep_end_date,"
                                 "relegate_arri_lst.relegate_location,item.location ") +
                  QStringLiteral(" FROM relegate_arri_lst,item,reader ") + QStringLiteral(" WHERE item.location=") +
                  LIB_SqlQuote(chosenLocation()) + QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no ") +
                  QStringLiteral(" AND relegate_arri_lst.cert_id=reader.cert_id ") +
                  QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<") + LIB_SqlQuote(kUncollectedBelow) +
                  QStringLiteral(" ORDER BY relegate_arri_lst.relegate_keep_end_date ");
        SelectResult arrivals;
        // Only arrivals below end flag '3' of copies at the chosen location are read, ordered by
        // keep end date, so the rows that expire first come first.
        gintRet = LIB_DB_Select(gstrSQL, arrivals, 0);
        // On failure, m_varArrival and the grid are left as they were.
        if (gintRet < 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return -1;
        }
        m_varArrival = arrivals;

        const QString today = LIB_GetEnv(1).toText();
        // The MARC records are read from result column 2 (marc_rec_no) and indexed by r - 1 for
        // data row r.
        const std::vector<MarcRec> records = BM_ReadMarcRecords(m_varArrival, 2);
        ui::Grid& grid = *spdBook;
        // Redraw stays off while the rows are filled. The catch turns it back on if an exception
        // leaves it off.
        grid.SetRedraw(false);
        grid.SetMaxRows(0);
        grid.SetMaxRows(static_cast<int>(m_varArrival.RowCount()));
        for (qsizetype r = 1; r <= m_varArrival.RowCount(); ++r) {
            const int line = static_cast<int>(r);
            const auto field = [&](int f) { return m_varArrival(r + 1, f).toText(); };
            // Grid column c takes result field c - 1, except for two columns. Column 3 shows the
            // title from the MARC record, and column 10 shows field 2 (marc_rec_no). For example,
            // grid column 9 takes field 8, the keep end date.
            for (int c = 1; c <= grid.MaxCols(); ++c) {
                if (c == 3) {
                    gMarcRec = records[static_cast<size_t>(r - 1)];
                    grid.SetTextMatrix(line, c, BM_GetMarcElement(gMarcRec, 0));
                } else if (c == 10) {
                    grid.SetTextMatrix(line, c, field(2));
                } else if (c <= 9) {
                    grid.SetTextMatrix(line, c, field(c - 1));
                }
            }
            // This is a text comparison of the keep end date with today's date from LIB_GetEnv(1).
            // A row whose hold ended before today is coloured, while one ending today is not.
            if (field(8) < today)
                grid.SetRowForeColor(line, kExpiredRowColor);
        }
        grid.SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
        return 0;
    } catch (...) {
        spdBook->SetRedraw(true);
        closeAfterRuntimeError();
        return -1;
    }
}

// ---------------------------------------------------------------------------
// The command bar

void frmFindManage::tbFindManage_ButtonClick(ui::CommandItem* item)
{
    // A null item, or an empty list, makes every key do nothing.
    if (!item || spdBook->MaxRows() < 1)
        return;
    const QString& key = item->Key();
    if (key == QLatin1String("Modify"))
        EditArrivalKeepDays(1, spdBook->ActiveRow());
    else if (key == QLatin1String("Delete"))
        ReleaseArrival();
    else if (key == QLatin1String("DeleteOld"))
        ReleaseExpiredArrivals();
    else if (key == QLatin1String("Email"))
        ShowEmailWindow();
}

void frmFindManage::ShowEmailWindow()
{
    // The dialog opens only with an SMTP address set. A missing sender address blocks it only when
    // gintEmailBak is 1.
    if (gstrSmtpAddress.isEmpty()) {
        InformWithoutIcon(QString::fromUtf16(u"请设置好SMTP服务器地址。"));
        return;
    }
    if (gstrEmailAddress.isEmpty() && gintEmailBak == 1) {
        InformWithoutIcon(QString::fromUtf16(u"请设置好发件人Email地址。"));
        return;
    }
    // QPointer becomes null if the dialog is deleted while it is shown modally.
    QPointer<frmEmail> dialog = new frmEmail(this);
    dialog->m_strLocation = chosenLocation();
    dialog->ShowModal();
    LIB_UnloadForm(dialog);
}

// ---------------------------------------------------------------------------
// Keep days

void frmFindManage::EditArrivalKeepDays(int /*col*/, int row)
{
    if (row < 1 || row > spdBook->MaxRows())
        return;
    try {
        // These members are the hand-over that frmFindEdit reads through the reference to this
        // window. The later UPDATE writes whatever m_strKeepDay and m_strEndDate hold after the
        // editor closes.
        m_strPropNo = spdBook->TextMatrix(row, 2);
        m_strCertId = spdBook->TextMatrix(row, 4);
        m_strBeginDate = spdBook->TextMatrix(row, 6);
        m_strKeepDay = spdBook->TextMatrix(row, 8);
        m_strEndDate = spdBook->TextMatrix(row, 9);
        const QString callNo = spdBook->TextMatrix(row, 1);
        const QString marcRecNo = spdBook->TextMatrix(row, 10);

        // The flag is reset first, so that a true left by an earlier dialog is not taken as this
        // editor's OK.
        gblnDlgOk = false;
        QPointer<frmFindEdit> editor = new frmFindEdit(*this, this);
        editor->ShowModal();
        LIB_UnloadForm(editor);
        if (!gblnDlgOk)
            return;

        DbTransaction transaction;
        // An arrival collected or released meanwhile keeps what it has.
        gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET relegate_keep_days=") + LIB_SqlQuote(m_strKeepDay) +
                  QStringLiteral(",") + QStringLiteral(" relegate_keep_end_date=") + LIB_SqlQuote(m_strEndDate) +
                  QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(m_strCertId) + QStringLiteral(" AND prop_no=") +
                  LIB_SqlQuote(m_strPropNo) + QStringLiteral(" AND relegate_end_flag<") + LIB_SqlQuote(kUncollectedBelow);
        // The call passes 1, the single arrival it targets. A negative result, such as one from an
        // arrival collected meanwhile, rolls back, reports and leaves the list as it is.
        gintRet = LIB_DB_ExecuteExpect(gstrSQL, 1);
        if (gintRet < 0) {
            transaction.Rollback();
            LIB_ErrorHandle();
            return;
        }
        LIB_WriteLogDetail(QString::fromLatin1(kKeepDaysLogCode), marcRecNo, m_strPropNo, m_strCertId,
                           chosenLocationName(), callNo, QString());
        // A failed commit is reported, with cmbLocation_Click as the reload.
        if (transaction.Commit() < 0) {
            LIB_ErrorHandleReadAgain([this] { cmbLocation_Click(); });
            return;
        }
        cmbLocation_Click();
    } catch (...) {
        closeAfterRuntimeError();
    }
}

// ---------------------------------------------------------------------------
// Releases

qint16 frmFindManage::ReleaseArrival()
{
    // A result of 2 from the confirmation ends the call with 0 and changes nothing.
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return 0;
    const int row = spdBook->ActiveRow();
    // The row must exist both in the grid and in m_varArrival, because the pick-up location and
    // the copy's location are read from m_varArrival.
    if (row < 1 || row > spdBook->MaxRows() || row > m_varArrival.RowCount())
        return 0;
    try {
        m_strPropNo = spdBook->TextMatrix(row, 2);
        m_strCertId = spdBook->TextMatrix(row, 4);
        const QString callNo = spdBook->TextMatrix(row, 1);
        const QString marcRecNo = spdBook->TextMatrix(row, 10);
        const QString keepEndDate = spdBook->TextMatrix(row, 9);
        // Data row r is m_varArrival row r + 1. Field 9 is the arrival's pick-up location, written
        // below as relegate_ret_location, and field 10 is the copy's location, used for the
        // violation.
        const QString pickup = m_varArrival(row + 1, 9).toText();
        const QString copyLocation = m_varArrival(row + 1, 10).toText();
        const QString today = LIB_GetEnv(1).toText();

        DbTransaction transaction;
        const auto fail = [&] {
            transaction.Rollback();
            LIB_ErrorHandle();
            return qint16(-1);
        };

        // The arrival first, then its loan and its copy, the order in which a
        // pick-up at the desk takes them: the two wait for each other rather
        // than deadlock. Only an arrival still waiting for its reader is
        // released. A copy collected (or released) meanwhile changes no row,
        // and then its loan and its lending flag are left alone.
        gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET ") + QStringLiteral(" relegate_lend_date=") +
                  LIB_SqlQuote(today) + QStringLiteral(",") + QStringLiteral(" relegate_ret_date=") +
                  LIB_SqlQuote(today) + QStringLiteral(",") + QStringLiteral(" relegate_ret_location=") +
                  LIB_SqlQuote(pickup) + QStringLiteral(",") + QStringLiteral(" relegate_end_flag=") +
                  LIB_SqlQuote(kReleasedFlag) + QStringLiteral(" WHERE cert_id=") + LIB_SqlQuote(m_strCertId) +
                  QStringLiteral(" AND prop_no=") + LIB_SqlQuote(m_strPropNo) +
                  QStringLiteral(" AND relegate_end_flag<") + LIB_SqlQuote(kUncollectedBelow);
        // The count of 1 makes an arrival that is no longer waiting fail here, so the steps that
        // follow never run for it.
        gintRet = LIB_DB_ExecuteExpect(gstrSQL, 1);
        if (gintRet < 0)
            return fail();

        // The newest open history row of this copy and reader.
        gstrSQL = QStringLiteral(" SELECT lend_date FROM lend_hist") + QStringLiteral(" WHERE prop_no_f=") +
                  LIB_SqlQuote(m_strPropNo) + QStringLiteral(" AND cert_id_f=") + LIB_SqlQuote(m_strCertId) +
                  QStringLiteral(" AND ret_date IS NULL") + QStringLiteral(" ORDER BY lend_date DESC ");
        SelectResult history;
        gintRet = LIB_DB_Select(gstrSQL, history, 0);
        if (gintRet < 0)
            return fail();
        // Because of the descending order, result row 2, the first data row, holds the newest open
        // lend_date. With no open row the string stays empty, and the history delete is skipped.
        const QString lendDate = history.RowCount() > 0 ? history(2, 0).toText() : QString();

        // The hold loan of this reader only.
        gstrSQL = QStringLiteral(" DELETE FROM lend_lst") + QStringLiteral(" WHERE prop_no=") +
                  LIB_SqlQuote(m_strPropNo) + QStringLiteral(" AND cert_id=") + LIB_SqlQuote(m_strCertId);
        // This deletes the lend_lst rows of this copy and this reader only, whatever their number,
        // including none.
        gintRet = LIB_DB_Execute(gstrSQL, 0);
        if (gintRet < 0)
            return fail();

        if (!lendDate.isEmpty()) {
            // Only the one history row found above is removed, matched by its lend_date and still
            // open.
            gstrSQL = QStringLiteral(" DELETE FROM lend_hist") + QStringLiteral(" WHERE prop_no_f=") +
                      LIB_SqlQuote(m_strPropNo) + QStringLiteral(" AND cert_id_f=") + LIB_SqlQuote(m_strCertId) +
                      QStringLiteral(" AND lend_date=") + LIB_SqlQuote(lendDate) +
                      QStringLiteral(" AND ret_date IS NULL");
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet < 0)
                return fail();
        }

        // The lending flag of the copy is cleared by prop_no, whatever reader it was held for.
        gstrSQL = QStringLiteral(" UPDATE item SET book_lend_flag=") + LIB_SqlQuote("0") + QStringLiteral(" WHERE prop_no=") +
                  LIB_SqlQuote(m_strPropNo);
        gintRet = LIB_DB_Execute(gstrSQL, 0);
        if (gintRet < 0)
            return fail();

        // A violation that cannot be recorded is undone alone: the release
        // goes on, and the failure is reported once the release is done.
        std::optional<LastErrorRecord> violationFailure;
        // A violation is added only for a hold whose keep end date, taken as text from grid column
        // 9, is before today, and only when the cached limit is above 0.
        if (keepEndDate < today && m_lngVoltLimit > 0) {
            if (AddPickupViolation({m_lngVoltLimit, m_strVoltType, m_strVoltValue}, m_strCertId, m_strPropNo,
                                   copyLocation) < 0) {
                // The failure is kept aside and LastError cleared, so the release can still be
                // logged and committed. The error is put back and reported after the reload.
                violationFailure = LastError;
                LastError = LastErrorRecord{};
            }
        }

        LIB_WriteLogDetail(QString::fromLatin1(kReleaseLogCode), marcRecNo, m_strPropNo, m_strCertId,
                           chosenLocationName(), callNo, QString());
        // A failed commit is reported with a reload, and the kept violation failure is then not
        // reported.
        if (transaction.Commit() < 0) {
            LIB_ErrorHandleReadAgain([this] { cmbLocation_Click(); });
            return -1;
        }
        cmbLocation_Click();
        if (violationFailure) {
            LastError = *violationFailure;
            LIB_ErrorHandle();
        }
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

qint16 frmFindManage::ReleaseExpiredArrivals()
{
    // A result of 2 from the confirmation ends the call with 0.
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return 0;
    try {
        Screen.SetMousePointer(vbHourglass);
        const QString location = chosenLocation();
        const QString locationName = chosenLocationName();
        const QString today = LIB_GetEnv(1).toText();
        const ExpiredHoldChoices choices = ExpiredHolds(today, location);
        const QString& condition = choices.arrivals;

        DbTransaction transaction;
        const auto fail = [&] {
            transaction.Rollback();
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return qint16(-1);
        };

        // The arrivals first, then their loans and copies, in the order a
        // pick-up at the desk and the release of one hold take them: a desk
        // collecting one of them meanwhile is waited for (its arrival is then
        // no longer expired and waiting, and stays out of the batch), and
        // none of them can be collected until the batch is done.
        gstrSQL = QStringLiteral(" SELECT relegate_arri_lst.prop_no FROM relegate_arri_lst ") + condition +
                  QStringLiteral(" FOR UPDATE");
        SelectResult locked;
        gintRet = LIB_DB_Select(gstrSQL, locked, 0);
        if (gintRet < 0)
            return fail();

        // The arrivals released are the ones the database holds now, not the
        // rows the list showed when it was loaded.
        gstrSQL = QStringLiteral(" SELECT relegate_arri_lst.prop_no,relegate_arri_lst.cert_id,item.call_no,"
                                 "item.marc_rec_no ") +
                  QStringLiteral(" FROM relegate_arri_lst,item ") + condition +
                  QStringLiteral(" AND item.prop_no=relegate_arri_lst.prop_no ") +
                  QStringLiteral(" ORDER BY relegate_arri_lst.relegate_keep_end_date,relegate_arri_lst.prop_no ");
        // These rows give the count the final UPDATE must match and the values for each log line.
        // The columns are 0 prop_no, 1 cert_id, 2 call_no and 3 marc_rec_no.
        SelectResult expired;
        gintRet = LIB_DB_Select(gstrSQL, expired, 0);
        if (gintRet < 0)
            return fail();

        // With no expired arrival, nothing is changed and the empty transaction is still
        // committed.
        if (expired.RowCount() > 0) {
            // The loans, history and copies are chosen by subqueries on arrivals still below flag
            // '3'. They must therefore run before the arrival UPDATE below, which sets flag '4'
            // and would take those arrivals out of every subquery.
            gstrSQL = QStringLiteral(" DELETE FROM lend_lst") + choices.loans;
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet < 0)
                return fail();
            gstrSQL = QStringLiteral(" DELETE FROM lend_hist") + choices.history;
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet < 0)
                return fail();
            gstrSQL = QStringLiteral(" UPDATE item SET book_lend_flag=") + LIB_SqlQuote("0") + choices.copies;
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet < 0)
                return fail();
            // The arrivals go home last, as one statement; they must be the
            // ones read above.
            gstrSQL = QStringLiteral(" UPDATE relegate_arri_lst SET ") + QStringLiteral(" relegate_lend_date=") +
                      LIB_SqlQuote(today) + QStringLiteral(",") + QStringLiteral(" relegate_ret_date=") +
                      LIB_SqlQuote(today) + QStringLiteral(",") +
                      QStringLiteral(" relegate_ret_location=relegate_location,") +
                      QStringLiteral(" relegate_end_flag=") + LIB_SqlQuote(kReleasedFlag) + condition;
            // The expected count is the number of arrivals read under the lock. A different count
            // fails and rolls everything back.
            gintRet = LIB_DB_ExecuteExpect(gstrSQL, expired.RowCount());
            if (gintRet < 0)
                return fail();
            // Data rows sit at 2 to RowCount + 1. Every log line uses the chosen location's name.
            for (qsizetype r = 2; r <= expired.RowCount() + 1; ++r) {
                LIB_WriteLogDetail(QString::fromLatin1(kReleaseLogCode), expired(r, 3).toText(), expired(r, 0).toText(),
                                   expired(r, 1).toText(), locationName, expired(r, 2).toText(), QString());
            }
        }
        if (transaction.Commit() < 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandleReadAgain([this] { cmbLocation_Click(); });
            return -1;
        }
        cmbLocation_Click();
        Screen.SetMousePointer(vbDefault);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}
