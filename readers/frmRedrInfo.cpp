/*
 * Runs the reader information window. The command bar carries a key list and a query box; below it
 * sit a header card (vsRedr, beside the portrait), a list of readers found (vsRedrInfo) and a tab
 * area (vsInfo, with the loan-history date range). An Enter in the box, or 查询 with text in it,
 * hands the text to the look-up for the chosen key. frmRedrInfoSet then takes a reader or a result
 * set, and lRedrSearch picks the path: 0 fills the card and adds a list row for one reader, 1
 * feeds the list in batches and then clicks its first row, 2 (a list click) fills the card alone.
 * showReader writes both grids and sets whether 通用证 is enabled, keeping the union id in
 * gstrGeneralInfoCertId. Closing only sets m_blnClosing; the feeding and the Enter handling check
 * it, and a QPointer to the window, after each step that may run events.
 */
#include "readers/frmRedrInfo.h"

#include "circrules/barreadrule.h"
#include "core/codetables.h"
#include "core/gridfill.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/infowindow.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/portrait.h"
#include "core/readersettings.h"
#include "core/selectfeed.h"
#include "core/startupreaders.h"
#include "platform/net/inet.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/grid.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "readers/readerdisplay.h"
#include "readers/readerlookup.h"
#include "shell/currentreader.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

// Set by showReader to the union card id of the reader on the card when UnionCardId gives one. A
// reader without one leaves the earlier value and only disables 通用证.
QString gstrGeneralInfoCertId;

namespace {

// The design size of the window and the design heights of the card and the
// list panels, in twips: at 1024 by 768 the card, five list rows and ten
// rows of a tab fit.
constexpr double kFormWidth = 14400;
constexpr double kFormHeight = 10050;
constexpr double kInfoHeight = 1560;
constexpr double kListHeight = 2400;
constexpr double kPhotoWidth = 1005;
constexpr double kPhotoHeight = 1320;
// The width of the query slot in twips, the key list and the box together.
constexpr double kQuerySlotWidth = 3500;

// The list's columns 1 to 10; 11 holds the reader type code.
constexpr std::array<const char16_t*, 10> kListCaptions = {u"条码号", u"证件号", u"姓名", u"身份证号", u"读者类型",
                                                           u"单位", u"借阅等级", u"职业", u"年级组", u"系别"};
// Widths of columns 1 to 10, in the order of kListCaptions.
constexpr std::array<int, 10> kListWidths = {1500, 1500, 1200, 2200, 1200, 1800, 1200, 1200, 1200, 1500};

// The card's labels and the reader query field of each value, by row and
// label column (the value stands right of its label); field 9 shows the
// department's name.
struct CardCell {
    int row;
    int col;
    const char16_t* label;
    int field;
};
// Labels sit in columns 1, 4 and 7 of rows 1, 3 and 5. showReader writes each value in the column
// right of its label (2, 5 or 8). Rows 0, 2, 4 and 6 and columns 0, 3, 6 and 9 are spacing that
// LayoutReaderCard sizes.
constexpr std::array<CardCell, 9> kCardCells = {{
    {1, 1, u"条 码 号：", 0},
    {1, 4, u"姓    名：", 2},
    {1, 7, u"借阅等级：", 6},
    {3, 1, u"证 件 号：", 1},
    {3, 4, u"读者类型：", 4},
    {3, 7, u"系    别：", 9},
    {5, 1, u"身份证号：", 3},
    {5, 4, u"单    位：", 5},
    {5, 7, u"年 级 组：", 8},
}};
// Starting widths of the card's ten columns; LayoutReaderCard replaces them whenever the window is
// laid out.
constexpr std::array<int, 10> kCardDesignWidths = {165, 915, 1680, 135, 945, 1815, 150, 900, 1335, 195};

// The combo's entries default to the captions the demo's caption file gives
// when the library's file lacks the key.
const char16_t* const kQueryDefaults[] = {u"条码号", u"证件号", u"身份证号", u"姓名", u"其他编号"};

// A layout statement whose size the window is too small for leaves the
// control as it was: the statement fails alone, as each did.
void placeIgnoringErrors(QWidget* widget, double left, double top, double width, double height)
{
    // A null widget, or a negative width or height as a small window gives, skips the statement.
    if (!widget || width < 0 || height < 0)
        return;
    widget->setGeometry(ui::TwipsRect(left, top, width, height));
}

double twipsOf(int pixels)
{
    // Screen pixels to twips, the unit of every layout sum in this window.
    return ui::ScreenPixelsToTwips(pixels);
}

// The default picture: a reader's silhouette on a light ground.
QPixmap defaultPortrait()
{
    // The picture has the portrait's design size.
    QPixmap picture(ui::TwipsSize(kPhotoWidth, kPhotoHeight));
    picture.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB8, 0xC4));
    const int w = picture.width();
    const int h = picture.height();
    // The head: a circle centred at 36% of the height, with a radius of a fifth of the width.
    p.drawEllipse(QPointF(w / 2.0, h * 0.36), w * 0.2, w * 0.2);
    // The shoulders: the upper half (0 to 180 degrees, in Qt's sixteenths of a degree) of an
    // ellipse whose top is at 58% of the height. The lower half would fall below the picture.
    p.drawChord(QRectF(w * 0.15, h * 0.58, w * 0.7, h * 0.7), 0, 180 * 16);
    return picture;
}

}  // namespace

// A dialog to X (a plain window is not): the window manager learns its owner
// and keeps it in front of the main window.
frmRedrInfo::frmRedrInfo(QWidget* parent) : Form(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRedrInfo"));
    setWindowTitle(QStringLiteral("读者信息查询"));
    resize(ui::TwipsSize(kFormWidth, kFormHeight));
    buildControls();
    inetGeneral = std::make_shared<net::InetControl>();
}

frmRedrInfo::~frmRedrInfo() = default;

void frmRedrInfo::buildControls()
{
    // The command bar: the query slot (the key list and the box), 查询, 通用证
    // and 打印.
    tbStandard = new ui::CommandBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    // NewQuerySlot makes cboQuery and txtQuery inside one widget, which the band takes at its own
    // width.
    QWidget* querySlot = NewQuerySlot(this, kQuerySlotWidth, cboQuery, "cboQuery", txtQuery, "txtQuery");
    ui::ImageList ilsMain;
    ilsMain.Add(QStringLiteral("Search"), FindToolIcon());
    static constexpr desk::ToolItem kItems[] = {
        {"Sep1", u"", ui::CommandStyle::Separator},  {"Query", u"", ui::CommandStyle::Control},
        {"Search", u"查询", ui::CommandStyle::Normal}, {"Sep2", u"", ui::CommandStyle::Separator},
        {"General", u"通用证", ui::CommandStyle::Normal}, {"Sep3", u"", ui::CommandStyle::Separator},
        {"Print", u"打印", ui::CommandStyle::Normal},
    };
    desk::BuildStandardBand(*tbStandard, kItems, ilsMain, {querySlot, querySlot->width()});
    tbStandard->Item(QStringLiteral("Search")).SetToolTipText(QString());
    tbStandard->Item(QStringLiteral("General")).SetToolTipText(QStringLiteral("通用证情况"));
    tbStandard->Item(QStringLiteral("Print")).SetToolTipText(QString());
    tbStandard->setGeometry(ui::TwipsToScreenPixels(45), ui::TwipsToScreenPixels(90),
                            ui::TwipsToScreenPixels(kFormWidth - 90), tbStandard->Height());
    On(tbStandard, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbStandard_ButtonClick(item); });
    On(cboQuery, &QComboBox::activated, [this] { cboQuery_Click(); });
    // An Enter in the box is caught by eventFilter.
    txtQuery->installEventFilter(this);

    // The header card.
    picInfo = new QFrame(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setGeometry(ui::TwipsRect(75, 480, kFormWidth - 150, kInfoHeight));
    imgDefault = new QLabel(picInfo);
    imgDefault->setObjectName(QStringLiteral("imgDefault"));
    imgDefault->setGeometry(ui::TwipsRect(0, (kInfoHeight - kPhotoHeight) / 2, kPhotoWidth, kPhotoHeight));
    imgDefault->setPixmap(defaultPortrait());
    // imgDefault stays hidden. It only keeps the default picture, which is copied into imgRedr
    // whenever a reader is shown.
    imgDefault->hide();
    imgRedr = new QLabel(picInfo);
    imgRedr->setObjectName(QStringLiteral("imgRedr"));
    imgRedr->setGeometry(imgDefault->geometry());
    imgRedr->setScaledContents(true);
    imgRedr->setFrameShape(QFrame::Box);
    imgRedr->setPixmap(imgDefault->pixmap());
    vsRedr = new ui::Grid(ui::GridKind::Flex, picInfo);
    vsRedr->setObjectName(QStringLiteral("vsRedr"));
    // Seven rows by ten columns, with no fixed row or column and no scroll bars, so the card shows
    // as plain text.
    vsRedr->SetRows(7);
    vsRedr->SetCols(10);
    vsRedr->SetFixedRows(0);
    vsRedr->SetFixedCols(0);
    vsRedr->SetScrollBars(ui::flexScrollBarNone);
    for (int col = 0; col < 10; ++col)
        vsRedr->SetColWidth(col, kCardDesignWidths[static_cast<size_t>(col)]);
    for (const CardCell& cell : kCardCells)
        vsRedr->SetTextMatrix(cell.row, cell.col, QString::fromUtf16(cell.label));
    vsRedr->setFocusPolicy(Qt::NoFocus);

    // The list of the readers found.
    picList = new QFrame(this);
    picList->setObjectName(QStringLiteral("picList"));
    // The list starts 60 twips under the card; Form_Resize keeps these gaps.
    picList->setGeometry(ui::TwipsRect(75, 480 + kInfoHeight + 60, kFormWidth - 150, kListHeight));
    vsRedrInfo = new ui::Grid(ui::GridKind::Flex, picList);
    vsRedrInfo->setObjectName(QStringLiteral("vsRedrInfo"));
    On(vsRedrInfo, &ui::Grid::Click, [this] { vsRedrInfo_Click(); });
    On(vsRedrInfo, &ui::Grid::MouseUp, [this](int button, int shift, int x, int y) { vsRedrInfo_MouseUp(button, shift, x, y); });

    // The tab area: the tabs, their page grid and the loan history's dates.
    picOtherInfo = new QFrame(this);
    picOtherInfo->setObjectName(QStringLiteral("picOtherInfo"));
    tbsRedrInfo = new ui::TabStrip(picOtherInfo);
    tbsRedrInfo->setObjectName(QStringLiteral("tbsRedrInfo"));
    On(tbsRedrInfo, &ui::TabStrip::Click, [this] { tbsRedrInfo_Click(); });
    vsInfo = new ui::Grid(ui::GridKind::Flex, picOtherInfo);
    vsInfo->setObjectName(QStringLiteral("vsInfo"));
    SetInfoGridLook(*vsInfo);
    vsInfo->SetExplorerBar(ui::flexExSortShow);
    On(vsInfo, &ui::Grid::MouseUp, [this](int button, int shift, int x, int y) { vsInfo_MouseUp(button, shift, x, y); });
    On(vsInfo, &ui::Grid::BeforeSort, [this](int col, int, bool*) { vsInfo_BeforeSort(col); });
    fraDate = desk::NewFrame(picOtherInfo, "fraDate", ui::TwipsRect(75, 400, 9000, 450), false);
    cboLend = desk::NewList(fraDate, "cboLend", ui::TwipsRect(60, 60, 1800, 330));
    dtpFrom = desk::NewDatePicker(fraDate, "dtpFrom", ui::TwipsRect(1980, 60, 1500, 330));
    dtpTo = desk::NewDatePicker(fraDate, "dtpTo", ui::TwipsRect(3900, 60, 1500, 330));
    lblTo = desk::NewLabel(fraDate, u"至", 3570, 105, dtpTo);
    cmdRefresh = desk::NewButton(fraDate, "cmdRefresh", u"", ui::TwipsRect(5520, 45, 360, 360));
    cmdRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    cmdRefresh->setToolTip(QStringLiteral("刷新"));
    cmdBak = desk::NewButton(fraDate, "cmdBak", u"", ui::TwipsRect(5940, 45, 360, 360));
    cmdBak->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdBak->setToolTip(QStringLiteral("查看借阅历史备份数据"));
    // The date range frame starts hidden.
    fraDate->hide();
    connectLoanTabs();

    InitReaderCardGrid();
    InitReaderListGrid();
    setTabOrder(cboQuery, txtQuery);
    // Lays out the panels once all of them exist.
    Form_Resize();
}

void frmRedrInfo::InitReaderCardGrid()
{
    vsRedr->SetGridLines(ui::flexGridNone);
    vsRedr->SetBackColorBkg(ui::vbWindowBackground);
    vsRedr->SetSheetBorder(ui::vbWindowBackground);
}

void frmRedrInfo::InitReaderListGrid()
{
    GridRedrawOff redraw(*vsRedrInfo);
    // Column 0 is the fixed header column, columns 1 to 10 carry kListCaptions, and column 11
    // holds the hidden reader type code; column 8, 职业, is hidden as well. One row means only the
    // header, so this also empties the list.
    vsRedrInfo->SetCols(12);
    vsRedrInfo->SetRows(1);
    vsRedrInfo->SetFixedRows(1);
    vsRedrInfo->SetFixedCols(1);
    vsRedrInfo->SetRowHeight(0, 300);
    vsRedrInfo->SetColWidth(0, 300);
    for (int col = 1; col <= 10; ++col) {
        vsRedrInfo->SetTextMatrix(0, col, QString::fromUtf16(kListCaptions[static_cast<size_t>(col - 1)]));
        vsRedrInfo->SetColWidth(col, kListWidths[static_cast<size_t>(col - 1)]);
    }
    vsRedrInfo->SetColHidden(11, true);
    vsRedrInfo->SetColHidden(8, true);
    SetInfoGridLook(*vsRedrInfo);
    vsRedrInfo->SetFontSize(10.5);
}

// Readies the window for a new use: the grids are emptied, the tabs and the card reset, the combo
// and the dates refilled and the query state cleared.
void frmRedrInfo::pInitialize()
{
    const QPointer<frmRedrInfo> self(this);
    // A step that fails ends the set-up there, without a message.
    try {
        LIB_CenterForm(*this, 0);
        InitReaderCardGrid();
        InitReaderListGrid();
        subInitTabs();
        // With the mode of the last feeding: after a list click the desk's
        // reader fills the card alone.
        subInitForm();
        // subInitForm unloads the window when the reader query fails.
        if (!self || IsUnloaded())
            return;
        txtQuery->clear();
        cboQuery->clear();
        // The combo's five keys, in the order txtQuery_KeyPress maps them: barcode, certificate
        // number, id card number, name and 其他编号. A caption the settings leave empty takes its
        // default.
        const QString captions[] = {gstrRedrCertCaption[0], gstrRedrCaption[0], gstrRedrCaption[3], gstrRedrCaption[4],
                                    gstrRedrCaption[33]};
        for (int i = 0; i < 5; ++i)
            cboQuery->addItem(captions[i].isEmpty() ? QString::fromUtf16(kQueryDefaults[i]) : captions[i]);
        cboQuery->setCurrentIndex(0);
        // Clears the box and the remembered queries, as a choice in the list would.
        cboQuery_Click();
        cboLend->clear();
        cboLend->addItem(QStringLiteral("借阅时间范围"));
        cboLend->addItem(QStringLiteral("还书时间范围"));
        cboLend->setCurrentIndex(0);
        // Today comes from the environment as yyyy-MM-dd. Any other form throws, and the catch
        // below then skips every later step, including the reset of the query state and of
        // m_blnClosing.
        const QDate today = QDate::fromString(LIB_GetEnv(1).toText(), QStringLiteral("yyyy-MM-dd"));
        if (!today.isValid())
            throw RuntimeError(vbErr::TypeMismatch);
        dtpTo->setDate(today);
        // The default range is the 365 days up to today.
        dtpFrom->setDate(today.addDays(-365));
        m_strLastQuery.clear();
        m_strSearchQuery.clear();
        lRedrSearch = 0;
        m_blnClosing = false;
        LIB_SetGridFont(*vsInfo);
        UpdateGeneralButton();
    } catch (...) {
    }
}

// A new key makes the old text and the remembered queries meaningless, so all three are cleared.
void frmRedrInfo::cboQuery_Click()
{
    m_strLastQuery.clear();
    m_strSearchQuery.clear();
    txtQuery->clear();
}

void frmRedrInfo::txtQuery_KeyPress(int& keyAscii)
{
    // Only Enter (13) is handled. Setting keyAscii to 0 tells eventFilter that the key was taken.
    if (keyAscii != 13)
        return;
    QString text = PrepareQueryText(*txtQuery);
    // An empty query leaves keyAscii at 13, so the Enter goes on to the box.
    if (text.isEmpty()) {
        txtQuery->setFocus();
        return;
    }
    Screen.SetMousePointer(vbHourglass);
    keyAscii = 0;
    // Every look-up from the box starts with lRedrSearch at 0.
    lRedrSearch = 0;
    const QPointer<frmRedrInfo> self(this);
    // The look-ups are given an empty keyword.
    const QString keyword;
    switch (cboQuery->currentIndex()) {
    case 0:
        // With a card-decoding mode set (neither empty nor "0"), the text is decoded first, and
        // subDecodeVCard may change it or empty it.
        if (!gstrVCardMode.isEmpty() && gstrVCardMode != u"0") {
            subDecodeVCard(text);
            // Closed while the decoding service was asked: nothing more is touched.
            if (!self || m_blnClosing || text.isEmpty()) {
                Screen.SetMousePointer(vbDefault);
                return;
            }
        }
        // The bar-reading rule may rewrite the barcode. A text that ends up empty searches nothing
        // and leaves the box as it was.
        if (gintBarReadUsed == 1)
            text = ApplyBarReadRule(text);
        Screen.SetMousePointer(vbDefault);
        if (text.isEmpty())
            return;
        // The box shows the barcode as searched, after decoding and the rule.
        txtQuery->setText(text);
        FindReaderByBarcode(text, this, keyword);
        break;
    case 1:
        FindReaderByCertId(text, this, keyword);
        break;
    case 2:
        FindReaderByIdCard(text, this, keyword);
        break;
    case 3:
        FindReaderByName(text, this, keyword);
        break;
    case 4:
        FindReaderByCode06(text, this, keyword);
        break;
    default:
        break;
    }
    Screen.SetMousePointer(vbDefault);
    // Closed while the look-up filled the list: nothing more is touched.
    if (!self || m_blnClosing)
        return;
    // The query is remembered and then selected whole, so the next scan or typing replaces it.
    m_strLastQuery = txtQuery->text();
    txtQuery->setSelection(0, static_cast<int>(txtQuery->text().size()));
    txtQuery->setFocus();
}

void frmRedrInfo::frmRedrInfoSet(const QString& certid, const QString& barcode, const SelectResult& varSearch)
{
    const QPointer<frmRedrInfo> self(this);
    // Modes 0 and 2 show one reader. subInitForm fills the card (and, in mode 0, a list row), then
    // the loans are selected. Mode 1 lists varSearch; any other mode does nothing.
    if (lRedrSearch == 0 || lRedrSearch == 2) {
        gstrRedrCertId = certid;
        gstrRedrBarcode = barcode;
        subInitForm();
        // A failed reader query closed the window.
        if (!self || IsUnloaded())
            return;
        subSelectLendInfo();
    } else if (lRedrSearch == 1) {
        feedReaderList(varSearch);
    }
}

void frmRedrInfo::feedReaderList(const SelectResult& varSearch)
{
    const QPointer<frmRedrInfo> self(this);
    // varSearch's rows are read from index 2, one reader each, with its certificate number in
    // column 0.
    QStringList certIds;
    certIds.reserve(varSearch.RowCount());
    for (qsizetype row = 0; row < varSearch.RowCount(); ++row)
        certIds << varSearch(row + 2, 0).toText();

    bool closing = false;
    {
        // A click on the list or an Enter in the box while the list is fed
        // would pick a reader or start a second look-up inside this one.
        const InputFreeze freeze{tbStandard, cboQuery, txtQuery, vsRedrInfo};
        FeedOptions feed;
        feed.progress.title = QStringLiteral("读者查询");
        feed.progress.rows = certIds.size();
        // The first batch holds 50 keys.
        feed.firstBatchRows = 50;
        // No feed.grid: the window may be gone when a batch is handed back,
        // and each row switches the list's drawing itself.
        const qint16 fed = LIB_DB_SelectByKeys(
            [](const QString& keys) { return ReaderBatchQueryText(keys); }, kReaderQueryKeyField, certIds,
            [&](const SelectResult& rows, const QStringList& keys) {
                // The list is drawn once a batch, not once a reader.
                const GridRedrawOff redraw(*vsRedrInfo);
                // The walk matches rows to keys in step, so it relies on a batch's rows coming
                // grouped by reader in the order of keys. Example, keys A, B, C and rows A, A, C:
                // A takes its first row and skips the second, B finds no row and gets an empty
                // one, and C takes the third.
                qsizetype row = 0;
                for (const QString& certId : keys) {
                    // The reader's first row is its current card; a reader
                    // without a joined row still gets its (empty) row.
                    QStringList fields;
                    if (row < rows.RowCount() && rows(row + 2, kReaderQueryKeyField).toText() == certId) {
                        for (int f = 0; f < 12; ++f)
                            fields << rows(row + 2, f).toText();
                    }
                    while (row < rows.RowCount() && rows(row + 2, kReaderQueryKeyField).toText() == certId)
                        ++row;
                    // Events run once per reader, so a close can come between readers. A close
                    // stops the feed by returning false.
                    QCoreApplication::processEvents();
                    if (!self || m_blnClosing) {
                        closing = true;
                        return false;
                    }
                    // Each reader becomes the current one while its row is written; the barcode
                    // global takes the certificate number as well.
                    gstrRedrCertId = certId;
                    gstrRedrBarcode = certId;
                    // listRedraw is false because the batch's GridRedrawOff already holds the
                    // list's drawing.
                    showReader(fields, false);
                }
                return true;
            },
            feed);
        // A failed query is reported and the window closed, unless the window is already gone or
        // closing.
        if (fed < 0 && self && !closing) {
            LIB_ErrorHandle();
            Unload();
            return;
        }
    }
    if (!self)
        return;
    // A close during the feed is carried out only here, once the freeze has released the controls.
    if (closing) {
        Unload();
        return;
    }
    // The first reader listed becomes the current one, as a click on it.
    if (vsRedrInfo->Rows() > 1) {
        vsRedrInfo->SetRow(1);
        vsRedrInfo->Select(1, 1, 1, vsRedrInfo->Cols() - 1);
        vsRedrInfo_Click();
    }
}

void frmRedrInfo::subInitForm()
{
    // With no current reader, the card and the list are left alone.
    if (gstrRedrCertId.isEmpty())
        return;
    gstrSQL = ReaderQueryText(gstrRedrCertId);
    SelectResult reader;
    gintRet = LIB_DB_Select(gstrSQL, reader, 0);
    // A failed query is reported and the window unloaded; callers check a QPointer afterwards.
    if (gintRet < 0) {
        LIB_ErrorHandle();
        Unload();
        return;
    }
    QStringList fields;
    // A reader with no row still goes to showReader with no fields. That blanks the card and, in
    // mode 0, adds an empty list row.
    if (reader.RowCount() > 0) {
        for (int f = 0; f < 12; ++f)
            fields << reader(2, f).toText();
    }
    showReader(fields);
}

void frmRedrInfo::showReader(const QStringList& fields, bool listRedraw)
{
    // Fields beyond the list read as empty text.
    auto field = [&fields](int index) { return index < fields.size() ? fields.at(index) : QString(); };
    // Anything else that fails leaves what was written and the window open.
    Trap([&] {
        if (lRedrSearch != 2) {
            std::optional<GridRedrawOff> redraw;
            if (listRedraw)
                redraw.emplace(*vsRedrInfo);
            // The new row goes after the last one: with only the header (Rows 1) it becomes row 1.
            // Fields 0 to 10 go to columns 1 to 11.
            const int row = vsRedrInfo->Rows();
            vsRedrInfo->SetRows(row + 1);
            for (int col = 1; col <= 11; ++col)
                vsRedrInfo->SetTextMatrix(row, col, field(col - 1));
            // Column 10, 系别, holds field 9 and is shown as the department's name.
            vsRedrInfo->SetTextMatrix(row, 10, GetDeptName(vsRedrInfo->TextMatrix(row, 10)));
        }
        // Mode 1 only lists readers; the card stays as it is.
        if (lRedrSearch == 1)
            return;
        {
            GridRedrawOff redraw(*vsRedr);
            for (const CardCell& cell : kCardCells) {
                const QString value = field(cell.field);
                vsRedr->SetTextMatrix(cell.row, cell.col + 1, cell.field == 9 ? GetDeptName(value) : value);
            }
        }
        // The default picture is set first, so a reader without a portrait, or with photos off,
        // does not keep the previous reader's picture.
        imgRedr->setPixmap(imgDefault->pixmap());
        if (gintRedrPhotoOn == 1)
            LoadReaderPortrait(field(1), *imgRedr, imgDefault->pixmap());
        m_blnGeneral = false;
        // UnionCardId is given field 11, field 10 (the reader type code) and the current
        // certificate number. A reader it gives no id for leaves 通用证 disabled.
        if (const auto unionId = UnionCardId(field(11), field(10), gstrRedrCertId)) {
            m_blnGeneral = true;
            gstrGeneralInfoCertId = *unionId;
        }
        UpdateGeneralButton();
    });
}

void frmRedrInfo::UpdateGeneralButton()
{
    tbStandard->Item(QStringLiteral("General")).SetEnabled(m_blnGeneral);
}

void frmRedrInfo::vsRedrInfo_Click()
{
    // A data row is needed, since row 0 is the header.
    if (vsRedrInfo->Rows() < 2)
        return;
    const int row = vsRedrInfo->Row();
    if (row < 1)
        return;
    // The certificate number is in column 2 and the barcode in column 1, as kListCaptions orders
    // them.
    const QString certId = vsRedrInfo->TextMatrix(row, 2);
    const QString barcode = vsRedrInfo->TextMatrix(row, 1);
    lRedrSearch = 2;
    // Mode 2 fills the card alone and leaves the list; varResult is not read in this mode.
    frmRedrInfoSet(certId, barcode, varResult);
}

void frmRedrInfo::vsRedrInfo_MouseUp(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    // Only a release over the corner cell opens the column menu, whichever button it was.
    if (InCornerCell(*vsRedrInfo, x, y))
        subShowColumnMenu(*vsRedrInfo);
}

void frmRedrInfo::tbStandard_ButtonClick(ui::CommandItem* button)
{
    if (!button)
        return;
    const QString& key = button->Key();
    if (key == u"Search") {
        lRedrSearch = 0;
        // With text in the box, 查询 acts as an Enter in it; an empty box goes to
        // cmdRedrQuery_Click.
        if (!rt::Trim(txtQuery->text()).isEmpty()) {
            int keyAscii = 13;
            txtQuery_KeyPress(keyAscii);
        } else {
            cmdRedrQuery_Click();
        }
    } else if (key == u"General") {
        subShowGeneralInfo();
    } else if (key == u"Print") {
        subPrintInfo();
    }
}

bool frmRedrInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter and Return in the box, while the window is loaded, are handled here; everything
    // else goes on to Form.
    if (watched == txtQuery && event->type() == QEvent::KeyPress && !IsUnloaded()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            int keyAscii = 13;
            Trap([&] { txtQuery_KeyPress(keyAscii); });
            // A key the handling did not take goes on as typed.
            return keyAscii == 0;
        }
    }
    return Form::eventFilter(watched, event);
}

void frmRedrInfo::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    // Each time the window becomes active, the query box takes the focus, ready for the next
    // query.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsUnloaded())
        txtQuery->setFocus();
}

void frmRedrInfo::QueryUnload(bool& cancel)
{
    // The close is never cancelled here.
    Q_UNUSED(cancel);
    // Ends a list being fed and the Enter handling that started it.
    m_blnClosing = true;
}

void frmRedrInfo::FormUnload()
{
    // The search window is unloaded with this one when it was loaded.
    if (gintRedrSearchLoaded == 1)
        subUnloadRedrSearch();
}

void frmRedrInfo::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    Form_Resize();
}

void frmRedrInfo::Form_Resize()
{
    // Returns while the controls are not yet built.
    if (!picOtherInfo)
        return;
    const double w = twipsOf(width());
    const double h = twipsOf(height());
    // A command bar taller than the design pushes the panels down by what
    // it takes more, so that it never covers the card.
    const double barBottom = twipsOf(tbStandard->geometry().bottom() + 3);
    // The card never starts above 480 twips, its design top.
    const double infoTop = std::max(480.0, barBottom);
    auto left = [](const QWidget* widget) { return twipsOf(widget->x()); };
    auto top = [](const QWidget* widget) { return twipsOf(widget->y()); };
    auto wide = [](const QWidget* widget) { return twipsOf(widget->width()); };
    auto high = [](const QWidget* widget) { return twipsOf(widget->height()); };
    Q_UNUSED(left);

    placeIgnoringErrors(picInfo, 75, infoTop, w - 150, high(picInfo));
    // The card grid fills the card to the right of the portrait, 45 twips away from it.
    placeIgnoringErrors(vsRedr, wide(imgRedr) + 45, 0, wide(picInfo) - wide(imgRedr) - 45, high(picInfo));
    // Panels stack downwards with 60 twips between them, and the tab area takes what is left above
    // a 120-twip margin. Example, at height 10050 with the card at 480: the list's top is 480 +
    // 1560 + 60 = 2100, and the tab area's top is 4560 with a height of 10050 − 4500 − 120 = 5430.
    placeIgnoringErrors(picList, 75, top(picInfo) + high(picInfo) + 60, w - 150, high(picList));
    placeIgnoringErrors(vsRedrInfo, 30, 30, wide(picList) - 60, high(picList) - 60);
    placeIgnoringErrors(picOtherInfo, 75, top(picList) + high(picList) + 60, w - 150,
                        h - (top(picList) + high(picList)) - 120);
    placeIgnoringErrors(tbsRedrInfo, 30, 30, wide(picOtherInfo) - 60, high(picOtherInfo) - 60);
    // The inner parts come last, since they read the panels' new sizes.
    placeInfoGrid();
    LayoutReaderCard();
}

void frmRedrInfo::LayoutReaderCard()
{
    // Columns come in threes: 0, 3, 6 and 9 are spacers 200 wide, 1, 4 and 7 hold labels 1000
    // wide, and 2, 5 and 8 hold the values, which share the width left over equally. The guards
    // keep the loop inside the grid, so with ten columns, column 9 gets only its spacer.
    const int cols = vsRedr->Cols();
    const double gridWidth = vsRedr->Width();
    const double gridHeight = vsRedr->Height();
    for (int k = 0; k <= 9; k += 3) {
        if (k < cols)
            vsRedr->SetColWidth(k, 200);
        if (k + 2 < cols)
            vsRedr->SetColWidth(k + 1, 1000);
        if (k + 3 < cols) {
            vsRedr->SetColAlignment(k + 2, ui::flexAlignLeftCenter);
            // Example: a grid 12000 wide gives (12000 − 4150) / 3 = 2616.67, rounded to 2617. A
            // grid too narrow for a width of zero or more keeps the old width.
            const double valueWidth = rt::BankersRound((gridWidth - 3600 - 400 - 150) / 3);
            if (valueWidth >= 0)
                vsRedr->SetColWidth(k + 2, static_cast<int>(valueWidth));
        }
    }
    const int rowHeight = vsRedr->RowHeight(1);
    vsRedr->SetRowHeight(0, 200);
    // Rows 0 and 6 are 200 high, and rows 2 and 4 each get half of the height less 600 and twice
    // row 1's height. Example, a grid 1560 high with rows 300 high: (1560 − 600 − 600) / 2 = 180.
    // A negative result leaves both rows as they were.
    const double spacer = rt::BankersRound((gridHeight - 600 - 2.0 * rowHeight) / 2);
    if (spacer >= 0) {
        vsRedr->SetRowHeight(2, static_cast<int>(spacer));
        vsRedr->SetRowHeight(4, static_cast<int>(spacer));
    }
    vsRedr->SetRowHeight(6, 200);
}
