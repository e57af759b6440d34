/*
 * Runs the 委托回库 window, whose command bar switches between three pages laid at one place: 书刊验收
 * checks in a returned consigned copy by its barcode and puts it at the top of its grid, 回库清单
 * lists returned copies at shelf locations, and 验收清单 lists returns checked in, not checked in, or
 * both. Each search builds its statement with returnListStatement into the shared gstrSQL, and
 * runListQuery reads it from there, fills the grid and adds title, author and publisher from each
 * copy's MARC record. Printing copies a grid (or, for the check page, a fresh query) into
 * gvarPrintData and hands it to the print preview. A list search keeps its dates in members, so
 * the print of that list shows the range it was searched with rather than what the pickers show
 * later.
 */
#include "consign/allocation/frmReturnManage.h"

#include "consign/allocation/checkin.h"
#include "consign/allocation/listwindows.h"
#include "consign/allocation/locationgroups.h"
#include "consign/desk/consignrecords.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "shell/frmOption.h"
#include "shell/mainsettings.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <initializer_list>

namespace {

using ui::CommandStyle;

// The three pages lie at one place under the command bar, each as large as
// the window less the margins; each page's grid takes the page's width less
// kReturnManageGridWidthMargin and its height less a margin of its own, which leaves room
// for what stands above it.
constexpr double kReturnManagePageLeft = 45;
// Worked through: the page's width is the window's 11075 less 200, that is 10875 twips, and its
// height 7645 less 1000, that is 6645 twips.
constexpr double kReturnManagePageTop = 450;
constexpr double kReturnManagePageWidthMargin = 200;
constexpr double kReturnManagePageHeightMargin = 1000;
// The window's size is the page size plus the margins, so that the pages come out at exactly 10875
// by 6645 twips.
constexpr double kReturnManageWindowWidth = 10875 + kReturnManagePageWidthMargin;
constexpr double kReturnManageWindowHeight = 6645 + kReturnManagePageHeightMargin;
constexpr double kReturnManageGridLeft = 100;
constexpr double kReturnManageGridWidthMargin = 200;
// Worked through for the check page: its grid gets 6645 - 3100 = 3545 twips of height, the rest of
// the page going to the two strips and the item panel above it.
constexpr double kCheckGridMargin = 3100;
// The two list pages keep less above their grids: 1400 and 1740 twips, matching their criteria
// frames of 1200 and 1560 twips plus their top offset and gap.
constexpr double kReturnListGridMargin = 1400;
constexpr double kCheckListGridMargin = 1740;
constexpr double kReturnManageInnerWidth = 10700;

// The strips and the item panel of page 书刊验收.
constexpr double kReturnManageStripHeight = 570;
// The strips and the panel stack with 40-twip gaps: the barcode strip starts at 90 + 570 + 40 =
// 700, the panel at 700 + 570 + 40 = 1310, and the check grid below it at 1310 + 1560 + 60 = 2930.
constexpr double kDateStripTop = 90;
constexpr double kBarcodeStripTop = kDateStripTop + kReturnManageStripHeight + 40;
constexpr double kReturnManagePanelTop = kBarcodeStripTop + kReturnManageStripHeight + 40;
constexpr double kReturnManagePanelHeight = 1560;

// The list grids' location column and their hidden record number.
constexpr int kLocationColumn = 6;
// Column 7 has width 0 in every list grid; it carries the MARC record number, which each print
// takes as its column 0.
constexpr int kMarcColumn = 7;

// The command bar's items, in order: the separators and the three pages.
const desk::ToolItem kReturnManageToolItems[] = {
    {"Split1", u"", CommandStyle::Separator},
    {"Check", u"书刊验收", CommandStyle::Check},
    {"ReturnList", u"回库清单", CommandStyle::Check},
    {"CheckList", u"验收清单", CommandStyle::Check},
    {"Split2", u"", CommandStyle::Separator},
};

// The main window's toolbar shows the same pictures for the same commands.
ui::ImageList returnManageToolBarImages()
{
    // The keys match those of kReturnManageToolItems, so each page's command shows its picture.
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Check"), FindToolIcon());
    images.Add(QStringLiteral("ReturnList"), ApplyListToolIcon());
    images.Add(QStringLiteral("CheckList"), FindListToolIcon());
    images.Add(QStringLiteral("lt"), ProgramToolIcon());
    return images;
}

// A list grid across the page at top.
ui::Grid* newReturnManageGrid(QWidget* parent, const char* name, double top, std::initializer_list<desk::GridColumn> columns)
{
    // Every list grid spans 10600 twips from the left margin; the height of 3000 is only where it
    // starts before DeclarePages sizes it.
    return desk::NewListGrid(
        parent, name, ui::TwipsRect(kReturnManageGridLeft, top, kReturnManageInnerWidth - kReturnManageGridLeft, 3000),
        columns);
}

// Every list of the window: the copies with a returned consignment row in
// the return-date range (only the date part of the stored return counts,
// both ends included) that meets the row conditions, the copies meeting the
// copy conditions. A copy returned twice in the range is listed once; the
// list goes by call number, as the copies stand on the shelves. The returns
// of a range are few beside the copies of a group, so the database starts
// from them and reaches each copy by its key.
QString returnListStatement(const QString& begin, const QString& end, const QString& returnConditions,
                      const QString& copyConditions)
{
    // returnConditions goes inside the parentheses and so narrows the return rows, copyConditions
    // after them and so narrows the copies; each must begin with " AND" or be empty. Since only
    // the first ten characters are compared, a return stamped late on the end day still falls
    // inside the range.
    return QStringLiteral(" SELECT item.call_no,item.prop_no,item.marc_rec_no,item.location ") +
           QStringLiteral(" FROM item ") +
           QStringLiteral(" WHERE item.prop_no IN (SELECT relegate_arri_lst.prop_no FROM relegate_arri_lst ") +
           QStringLiteral(" WHERE substr(relegate_arri_lst.relegate_ret_date,1,10)>=") + LIB_SqlQuote(begin) +
           QStringLiteral(" AND substr(relegate_arri_lst.relegate_ret_date,1,10)<=") + LIB_SqlQuote(end) +
           returnConditions + QStringLiteral(")") + copyConditions +
           QStringLiteral(" ORDER BY item.call_no,item.prop_no");
}

// The condition text appended to a return-row filter; the flag is compared as text.
QString flagIs(const QString& flag)
{
    return QStringLiteral(" AND relegate_arri_lst.relegate_end_flag=") + LIB_SqlQuote(flag);
}

// The titles of the printed columns; the location's only when it is printed.
void writePrintTitles(qint32 columns)
{
    // Row 0 of the print array holds the titles at columns 1 to 6; with 5 columns the location's
    // title (index 5) is never written.
    static const char16_t* const titles[] = {u"索书号", u"财产号", u"题名", u"责任者", u"出版社", u"馆藏地"};
    for (qint32 col = 1; col <= columns; ++col)
        gvarPrintData(0, col) = QString::fromUtf16(titles[col - 1]);
}

}  // namespace

// Lets the window be created by its name "frmReturnManage", with the owner passed as its parent.
void RegisterReturnManageWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmReturnManage"),
                            [](QWidget* owner) -> QWidget* { return new frmReturnManage(owner); });
}

// ---------------------------------------------------------------------------
// Building the window

frmReturnManage::frmReturnManage(QWidget* parent) : PagedWindow(parent)
{
    setObjectName(QStringLiteral("frmReturnManage"));
    setWindowTitle(QStringLiteral("委托回库"));
    setFont(ui::SongFont());

    // The command bar is created before the pages, and its images are kept in ilsToolBar for
    // InitReturnCommandBar to hand to BuildBand later.
    tbReturnManage = new ui::CommandBar(this);
    tbReturnManage->setObjectName(QStringLiteral("tbReturnManage"));
    tbReturnManage->setFont(ui::WindowFont(ui::kSongTi, 9));
    ilsToolBar = returnManageToolBarImages();

    const QRect pagePlace = ui::TwipsRect(kReturnManagePageLeft, kReturnManagePageTop,
                                          kReturnManageWindowWidth - kReturnManagePageWidthMargin,
                                          kReturnManageWindowHeight - kReturnManagePageHeightMargin);
    // The three pages are created first because each build step places its controls on fraBack[0],
    // fraBack[1] or fraBack[2]; the inner frames then take the indexes 3 to 7.
    static const char* const pageNames[] = {"fraBack_0", "fraBack_1", "fraBack_2"};
    for (std::size_t page = 0; page < std::size(pageNames); ++page)
        fraBack[page] = desk::NewFrame(this, pageNames[page], pagePlace, true);

    // The builders must run before DeclarePages, which is handed txtCheckBook and the three grids
    // they create.
    buildCheckPage();
    buildReturnListPage();
    buildCheckListPage();

    // The window gets its designed size before the pages and grids are declared with their
    // margins.
    resize(ui::TwipsSize(kReturnManageWindowWidth, kReturnManageWindowHeight));
    DeclarePages(
        *tbReturnManage, {{"Check", fraBack[0], txtCheckBook}, {"ReturnList", fraBack[1]}, {"CheckList", fraBack[2]}},
        {kReturnManagePageLeft, kReturnManagePageTop, kReturnManagePageWidthMargin, kReturnManagePageHeightMargin,
         kReturnManageGridWidthMargin},
        {{spdCheck, kCheckGridMargin}, {spdReturnList, kReturnListGridMargin}, {spdCheckList, kCheckListGridMargin}});
    // Form_Load runs last, once every control it fills or clears exists.
    Form_Load();
}

frmReturnManage::~frmReturnManage() = default;

void frmReturnManage::buildCheckPage()
{
    QFrame* page = fraBack[0];
    const double stripWidth = kReturnManageInnerWidth - kReturnManageGridLeft;

    // The date strip: the return-date range whose returns a check-in may match, and the two
    // buttons that print checked-in or not-yet-checked-in copies.
    fraBack[3] = desk::NewFrame(
        page, "fraBack_3", ui::TwipsRect(kReturnManageGridLeft, kDateStripTop, stripWidth, kReturnManageStripHeight),
        false);
    dtpBegin = desk::NewDatePicker(fraBack[3], "dtpBegin", ui::TwipsRect(1650, 120, 1800, 330));
    desk::NewLabel(fraBack[3], u"还书起始日期：", 150, 165, dtpBegin);
    dtpEnd = desk::NewDatePicker(fraBack[3], "dtpEnd", ui::TwipsRect(5150, 120, 1800, 330));
    desk::NewLabel(fraBack[3], u"还书截至日期：", 3650, 165, dtpEnd);
    cmdCheck = desk::NewButton(fraBack[3], "cmdCheck", u"已验(&C)", ui::TwipsRect(7400, 90, 1300, 390));
    cmdUnCheck = desk::NewButton(fraBack[3], "cmdUnCheck", u"未验(&P)", ui::TwipsRect(8900, 90, 1300, 390));

    // The barcode strip: each scan entered here checks one copy in.
    fraBack[5] = desk::NewFrame(
        page, "fraBack_5", ui::TwipsRect(kReturnManageGridLeft, kBarcodeStripTop, stripWidth, kReturnManageStripHeight),
        false);
    txtCheckBook = desk::NewBox(fraBack[5], "txtCheckBook", ui::TwipsRect(1350, 120, 3000, 330));
    desk::NewLabel(fraBack[5], u"书刊条码：", 150, 180, txtCheckBook);

    fraBack[4] = desk::NewFrame(
        page, "fraBack_4",
        ui::TwipsRect(kReturnManageGridLeft, kReturnManagePanelTop, stripWidth, kReturnManagePanelHeight), false);
    // Each entry names the box pointer to fill, its object name, its caption and its row and
    // column in the panel; the three numbers after the list are the panel's column widths.
    desk::BuildItemPanel(*fraBack[4], {
        {&txtBookName, "txtBookName", u"题名：", 0, 0, true},
        {&txtAuthor, "txtAuthor", u"责任者：", 0, 2, false},
        {&txtState, "txtState", u"书刊状态：", 1, 0, false},
        {&txtLocation, "txtLocation", u"馆藏地：", 1, 1, false},
        {&txtPubl, "txtPubl", u"出版社：", 1, 2, false},
        {&txtPropno, "txtPropno", u"财产号：", 2, 0, false},
        {&txtBarCode, "txtBarCode", u"条码号：", 2, 1, false},
        {&txtCallno, "txtCallno", u"索书号：", 2, 2, false},
        {&txtPrice, "txtPrice", u"价格：", 3, 0, false},
        {&txtInDate, "txtInDate", u"入藏日期：", 3, 1, false},
        {&txtAttach, "txtAttach", u"附件：", 3, 2, false},
    }, {3500, 1050, 2300});

    // Seven columns in the order CheckInConsignReturn writes them; the zero-width "code" column
    // holds the copy's MARC record number.
    spdCheck = newReturnManageGrid(page, "spdCheck", kReturnManagePanelTop + kReturnManagePanelHeight + 60,
                       {{u"索书号", 12.75}, {u"财产号", 13.33}, {u"题名", 22.25}, {u"责任者", 17.5},
                        {u"出版社", 17.62}, {u"馆藏地", 15.75}, {u"code", 0}});

    On(txtCheckBook, &QLineEdit::returnPressed, [this] { txtCheckBook_Enter(); });
    // Both buttons print the same query over the date strip's range and differ only in the flag
    // asked for.
    On(cmdCheck, &QPushButton::clicked, [this] { PrintCheckedCopies(true); });
    On(cmdUnCheck, &QPushButton::clicked, [this] { PrintCheckedCopies(false); });
}

void frmReturnManage::buildReturnListPage()
{
    QFrame* page = fraBack[1];
    constexpr double criteriaHeight = 1200;
    fraBack[6] = desk::NewFrame(
        page, "fraBack_6",
        ui::TwipsRect(kReturnManageGridLeft, 90, kReturnManageInnerWidth - kReturnManageGridLeft, criteriaHeight),
        false);
    QFrame* criteria = fraBack[6];
    constexpr double labelLeft[] = {150, 3650, 7150};
    constexpr double controlLeft[] = {1650, 5150};
    constexpr double controlWidth = 1800;
    constexpr double firstRow = 180;
    constexpr double secondRow = 700;

    // The return list's criteria: a return-date range on the first row, group and location on the
    // second, search and print at the right.
    dtpReturnBegin =
        desk::NewDatePicker(criteria, "dtpReturnBegin", ui::TwipsRect(controlLeft[0], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"还书起始日期：", labelLeft[0], firstRow + 45, dtpReturnBegin);
    dtpReturnEnd = desk::NewDatePicker(criteria, "dtpReturnEnd", ui::TwipsRect(controlLeft[1], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"还书截至日期：", labelLeft[1], firstRow + 45, dtpReturnEnd);
    cmbReturnTeam = desk::NewList(criteria, "cmbReturnTeam", ui::TwipsRect(controlLeft[0], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"馆藏组：", labelLeft[0], secondRow + 45, cmbReturnTeam);
    cmbReturnLocation =
        desk::NewList(criteria, "cmbReturnLocation", ui::TwipsRect(controlLeft[1], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"馆藏地：", labelLeft[1], secondRow + 45, cmbReturnLocation);
    cmdReturnSearch =
        desk::NewButton(criteria, "cmdReturnSearch", u"查询(&S)", ui::TwipsRect(labelLeft[2], firstRow - 30, 1300, 390));
    cmdReturnPrint =
        desk::NewButton(criteria, "cmdReturnPrint", u"打印(&P)", ui::TwipsRect(labelLeft[2] + 1500, firstRow - 30, 1300, 390));

    spdReturnList = newReturnManageGrid(page, "spdReturnList", 90 + criteriaHeight + 40,
                            {{u"索书号", 12.75}, {u"财产号", 13.33}, {u"题名", 22.62}, {u"责任者", 17.62},
                             {u"出版社", 17.12}, {u"馆藏地", 15.75}, {u"marc", 0}});

    // The desk list follows the chosen group: each change of group reloads cmbReturnLocation.
    On(cmbReturnTeam, &QComboBox::currentIndexChanged, [this](int) { LoadReturnLocations(); });
    // The location column shows only while the last entry, which stands for all locations, is
    // chosen; for one desk it would repeat the same name on every row.
    On(cmbReturnLocation, &QComboBox::currentIndexChanged,
       [this](int) { spdReturnList->SetColHidden(kLocationColumn, !LastEntryChosen(*cmbReturnLocation)); });
    On(cmdReturnSearch, &QPushButton::clicked, [this] { SearchReturnList(); });
    On(cmdReturnPrint, &QPushButton::clicked, [this] { PrintReturnList(); });
}

void frmReturnManage::buildCheckListPage()
{
    QFrame* page = fraBack[2];
    constexpr double criteriaHeight = 1560;
    fraBack[7] = desk::NewFrame(
        page, "fraBack_7",
        ui::TwipsRect(kReturnManageGridLeft, 90, kReturnManageInnerWidth - kReturnManageGridLeft, criteriaHeight),
        false);
    QFrame* criteria = fraBack[7];
    constexpr double labelLeft[] = {150, 3650, 7150};
    constexpr double controlLeft[] = {1650, 5150};
    constexpr double controlWidth = 1800;
    constexpr double firstRow = 180;
    constexpr double secondRow = 650;
    constexpr double thirdRow = 1120;

    // The check list's criteria: the same date range, then the group of the return location and
    // the copy's location, then the three radio buttons.
    dtpCheckBegin = desk::NewDatePicker(criteria, "dtpCheckBegin", ui::TwipsRect(controlLeft[0], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"还书起始日期：", labelLeft[0], firstRow + 45, dtpCheckBegin);
    dtpCheckEnd = desk::NewDatePicker(criteria, "dtpCheckEnd", ui::TwipsRect(controlLeft[1], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"还书截至日期：", labelLeft[1], firstRow + 45, dtpCheckEnd);
    cmbCheckTeam = desk::NewList(criteria, "cmbCheckTeam", ui::TwipsRect(controlLeft[0], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"委托馆藏组：", labelLeft[0], secondRow + 45, cmbCheckTeam);
    cmbCheckLocation =
        desk::NewList(criteria, "cmbCheckLocation", ui::TwipsRect(controlLeft[1], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"馆藏地：", labelLeft[1], secondRow + 45, cmbCheckLocation);

    // The index of each button picks both the flag in SearchCheckList and the print title in
    // PrintCheckList: 0 both, 1 checked in, 2 only returned.
    const char16_t* const types[] = {u"查看全部书刊", u"查看已验收书刊", u"查看未验收书刊"};
    for (std::size_t i = 0; i < optType.size(); ++i) {
        optType[i] = new QRadioButton(QString::fromUtf16(types[i]), criteria);
        optType[i]->setObjectName(QStringLiteral("optType_%1").arg(i));
        ui::SetControlArrayElement(optType[i], QStringLiteral("optType"), static_cast<int>(i));
        optType[i]->setGeometry(ui::TwipsRect(labelLeft[i], thirdRow, 2800, 330));
    }
    // The list starts on "all", so a first search shows returned and checked-in rows alike.
    optType[0]->setChecked(true);

    cmdCheckSearch =
        desk::NewButton(criteria, "cmdCheckSearch", u"查询(&S)", ui::TwipsRect(labelLeft[2], firstRow - 30, 1300, 390));
    cmdCheckPrint =
        desk::NewButton(criteria, "cmdCheckPrint", u"打印(&P)", ui::TwipsRect(labelLeft[2] + 1500, firstRow - 30, 1300, 390));

    spdCheckList = newReturnManageGrid(page, "spdCheckList", 90 + criteriaHeight + 40,
                           {{u"索书号", 12.75}, {u"财产号", 13.33}, {u"题名", 22.5}, {u"责任者", 17.75},
                            {u"出版社", 17.12}, {u"馆藏地", 15.75}, {u"marc", 0}});

    // As on the return list: the location column shows only when all locations are chosen.
    On(cmbCheckLocation, &QComboBox::currentIndexChanged,
       [this](int) { spdCheckList->SetColHidden(kLocationColumn, !LastEntryChosen(*cmbCheckLocation)); });
    On(cmdCheckSearch, &QPushButton::clicked, [this] { SearchCheckList(); });
    On(cmdCheckPrint, &QPushButton::clicked, [this] { PrintCheckList(); });
}

void frmReturnManage::Form_Load()
{
    LIB_CenterForm(*this, 0);
    InitReturnCommandBar();

    // Every date range starts at today, so a first search or print covers only today's returns.
    const QDate today = QDate::currentDate();
    dtpBegin->setDate(today);
    dtpEnd->setDate(today);
    // The item panel and all three grids start empty; later fills only add rows or replace a list.
    ClearCheckItemPanel();
    spdCheck->SetMaxRows(0);
    dtpReturnBegin->setDate(today);
    dtpReturnEnd->setDate(today);
    spdReturnList->SetMaxRows(0);
    dtpCheckBegin->setDate(today);
    dtpCheckEnd->setDate(today);
    spdCheckList->SetMaxRows(0);

    // A failure is reported by the loader; the window then opens without
    // the desks of the check list.
    if (LoadReturnManageGroups() >= 0)
        LoadCheckLocations();
}

// The band's clicks all go to tbReturnManage_ButtonClick, which turns a command into its page.
void frmReturnManage::InitReturnCommandBar()
{
    BuildBand(kReturnManageToolItems, ilsToolBar, [this](ui::CommandItem* item) { tbReturnManage_ButtonClick(item); });
}

// ---------------------------------------------------------------------------
// Pages

void frmReturnManage::ShowPage(const QString& key)
{
    // Opening a page by key ("Check", "ReturnList" or "CheckList") takes the same path as a click
    // on its command.
    tbReturnManage_ButtonClick(BandItem(key));
}

void frmReturnManage::tbReturnManage_ButtonClick(ui::CommandItem* item)
{
    ChoosePage(item);
}

// ---------------------------------------------------------------------------
// Page 书刊验收: the check-in

void frmReturnManage::ClearCheckItemPanel()
{
    // All eleven boxes of the item panel, so a new scan never shows fields of the copy before it.
    for (QLineEdit* box : {txtBookName, txtAuthor, txtState, txtLocation, txtPubl, txtPropno, txtBarCode, txtCallno,
                           txtPrice, txtInDate, txtAttach})
        box->clear();
}

void frmReturnManage::ShowCheckItemPanel(const SelectResult& copy)
{
    // The fields come from the first data row of the copy, which is row 2 of the result, by the
    // CheckInCopy column indexes.
    const auto field = [&copy](int column) { return copy(2, column).toText(); };
    gMarcRec = BM_ReadMarcRecord(field(CheckInCopy::MarcNo));
    txtPropno->setText(field(CheckInCopy::PropNo));
    // The barcode shown is the box's text, already trimmed and cut by txtCheckBook_Enter, not a
    // column of the result.
    txtBarCode->setText(rt::Trim(txtCheckBook->text()).toUpper());
    txtLocation->setText(GetLocationName(field(CheckInCopy::Location)));
    txtState->setText(GetBookStateText(field(CheckInCopy::BookState)));
    txtCallno->setText(field(CheckInCopy::CallNo));
    // MARC elements 0, 1 and 3 fill the boxes captioned 题名, 责任者 and 出版社; the record is left in the
    // shared gMarcRec.
    txtBookName->setText(BM_GetMarcElement(gMarcRec, 0));
    txtAuthor->setText(BM_GetMarcElement(gMarcRec, 1));
    txtPubl->setText(BM_GetMarcElement(gMarcRec, 3));
    txtPrice->setText(field(CheckInCopy::Price));
    txtInDate->setText(field(CheckInCopy::InDate));
    txtAttach->setText(field(CheckInCopy::Attachment));
}

void frmReturnManage::txtCheckBook_Enter()
{
    ClearCheckItemPanel();
    // The check digit is cut from the text as scanned (a scanner's trailing
    // blank is dropped before it, not in its place), then the trim.
    txtCheckBook->setText(rt::Trim(ZI4_CutCheckDigit(txtCheckBook->text())).toUpper());
    const QString barcode = txtCheckBook->text();
    if (barcode.isEmpty())
        return;
    // The check-in may unload the window through closeAfterRuntimeError, so its pointer is watched
    // across the call.
    const QPointer<frmReturnManage> alive(this);
    CheckInConsignReturn(barcode);
    // An unexpected failure of the check-in closes the window.
    if (!alive || IsUnloaded())
        return;
    // Short of the window closing, the box is emptied and focused for the next scan whatever the
    // check-in answered.
    txtCheckBook->clear();
    txtCheckBook->setFocus();
}

qint16 frmReturnManage::CheckInConsignReturn(const QString& barcode)
{
    try {
        // The date strip's range is read at each scan and kept in members; only returns in that
        // range are offered to the check-in.
        m_strBeginDate = DateText(*dtpBegin);
        m_strEndDate = DateText(*dtpEnd);

        SelectResult copy;
        // ReadCheckInCopy answers below 0 on a failure, above 0 when no copy has the barcode, and
        // 0 with the copy in row 2.
        const qint16 found = ReadCheckInCopy(barcode, copy);
        if (found < 0) {
            LIB_ErrorHandle();
            return -1;
        }
        if (found > 0) {
            // An unknown barcode gets the message code ELT130 and counts as a failure here: the
            // panel stays empty and no row is added.
            LIB_ShowMsg(QStringLiteral("ELT130"), 0);
            return -1;
        }
        ShowCheckItemPanel(copy);

        CheckInOutcome outcome;
        // A nonzero answer ends the scan with no row added to the grid.
        if (CheckInReturnedCopy(copy, m_strBeginDate, m_strEndDate, OwnLocationGroup(), outcome) != 0)
            return -1;

        const auto field = [&copy](int column) { return copy(2, column).toText(); };
        const QString marcNo = field(CheckInCopy::MarcNo);
        // The record is read again by its number before the row is built, so the cells take title,
        // author and publisher from this copy.
        gMarcRec = BM_ReadMarcRecord(marcNo);
        // The cells in grid column order 1 to 7, the last the hidden record number.
        const QStringList cells = {field(CheckInCopy::CallNo),
                                   field(CheckInCopy::PropNo),
                                   BM_GetMarcElement(gMarcRec, 0),
                                   BM_GetMarcElement(gMarcRec, 1),
                                   BM_GetMarcElement(gMarcRec, 3),
                                   GetLocationName(field(CheckInCopy::Location)),
                                   marcNo};
        // The newest check-in goes on top: the grid grows by one row, the previous top row gets
        // back the window colour, and row 1 takes the newest-row colour.
        spdCheck->SetRedraw(false);
        spdCheck->SetMaxRows(spdCheck->MaxRows() + 1);
        if (spdCheck->MaxRows() > 1)
            spdCheck->SetRowBackColor(1, ui::vbWindowBackground);
        spdCheck->InsertRows(1, 1);
        spdCheck->SetRowBackColor(1, kNewestRowColor);
        for (int col = 1; col <= cells.size(); ++col)
            spdCheck->SetTextMatrix(1, col, cells[col - 1]);
        // A copy the check-in could not match keeps its row but shows it in kUnmatchedTextColor; a
        // matched one is written in colour 0.
        spdCheck->SetRowForeColor(1, outcome.matched ? 0 : kUnmatchedTextColor);
        spdCheck->SetRedraw(true);
        return 0;
    } catch (...) {
        closeAfterRuntimeError();
        return -1;
    }
}

// ---------------------------------------------------------------------------
// The lists and their prints

void frmReturnManage::PrintCheckedCopies(bool checkedIn)
{
    try {
        Screen.SetMousePointer(vbHourglass);
        // This print reads the pickers at the moment of printing, not the dates of the last scan.
        const QString begin = DateText(*dtpBegin);
        const QString end = DateText(*dtpEnd);
        // Copies are limited to locations in this workstation's own group; the flag decides
        // between checked-in and only-returned returns.
        gstrSQL = returnListStatement(begin, end, flagIs(checkedIn ? ArrivalFlag::CheckedIn : ArrivalFlag::Returned),
                                InLocationGroup(QStringLiteral("item.location"), OwnLocationGroup()));
        SelectResult rows;
        gintRet = LIB_DB_Select(gstrSQL, rows, 0);
        if (gintRet < 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return;
        }
        const qint32 count = static_cast<qint32>(rows.RowCount());
        if (count == 0) {
            Screen.SetMousePointer(vbDefault);
            Inform(QStringLiteral("没有任何书刊验收数据。"));
            return;
        }
        // The array is sized by rows and columns, with row 0 for titles and column 0 for the
        // record number, so data rows run 1 to count.
        glngPrintRows = count;
        glngPrintCols = 6;
        gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
        writePrintTitles(glngPrintCols);
        // All records are read in one call from the result's data rows, which start at row 2;
        // records[r] belongs to result row r + 2.
        const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, 2);
        for (qint32 r = 0; r < count; ++r) {
            const auto field = [&rows, r](int column) { return rows(r + 2, column).toText(); };
            gMarcRec = records[static_cast<std::size_t>(r)];
            // Column 0 takes marc_rec_no and columns 1 to 6 follow the titles: call number,
            // property number, title, author, publisher, location name.
            gvarPrintData(r + 1, 0) = field(2);
            gvarPrintData(r + 1, 1) = field(0);
            gvarPrintData(r + 1, 2) = field(1);
            gvarPrintData(r + 1, 3) = BM_GetMarcElement(gMarcRec, 0);
            gvarPrintData(r + 1, 4) = BM_GetMarcElement(gMarcRec, 1);
            gvarPrintData(r + 1, 5) = BM_GetMarcElement(gMarcRec, 3);
            gvarPrintData(r + 1, 6) = GetLocationName(field(3));
        }
        const QString title = checkedIn ? QStringLiteral("书刊验收清单(已验收)") : QStringLiteral("书刊验收清单(未验收)");
        handOverToPreview(title, {QStringLiteral("还书起始日期：") + begin, QStringLiteral("还书截止日期：") + end,
                                  QString(), QString(), QStringLiteral("总计：%1册").arg(count)});
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmReturnManage::SearchCheckList()
{
    try {
        Screen.SetMousePointer(vbHourglass);
        // The dates are kept in members so PrintCheckList heads its print with the range this list
        // was searched for.
        m_strCheckBegin = DateText(*dtpCheckBegin);
        m_strCheckEnd = DateText(*dtpCheckEnd);
        QString returned;
        // "All" is the range from the Returned flag to the CheckedIn flag, both ends included,
        // compared by the database as text.
        if (optType[1]->isChecked())
            returned = flagIs(ArrivalFlag::CheckedIn);
        else if (optType[2]->isChecked())
            returned = flagIs(ArrivalFlag::Returned);
        else
            returned = QStringLiteral(" AND relegate_arri_lst.relegate_end_flag>=") +
                       LIB_SqlQuote(ArrivalFlag::Returned) +
                       QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<=") +
                       LIB_SqlQuote(ArrivalFlag::CheckedIn);
        // The group narrows where the copy was returned, not where it is shelved; the last entry
        // stands for all groups and adds nothing.
        if (!LastEntryChosen(*cmbCheckTeam))
            returned += InLocationGroup(QStringLiteral("relegate_arri_lst.relegate_ret_location"),
                                ChosenCode(*cmbCheckTeam, m_varTeam));
        // With all locations, the copies are narrowed to this workstation's own group instead of
        // one desk.
        const bool allLocations = LastEntryChosen(*cmbCheckLocation);
        const QString copies = allLocations ? InLocationGroup(QStringLiteral("item.location"), OwnLocationGroup())
                                            : QStringLiteral(" AND item.location=") +
                                                  LIB_SqlQuote(ChosenCode(*cmbCheckLocation, m_varCheckLocation));
        gstrSQL = returnListStatement(m_strCheckBegin, m_strCheckEnd, returned, copies);
        // runListQuery reads the statement from gstrSQL, so it must be set just before the call.
        runListQuery(*spdCheckList, allLocations, QStringLiteral("没有任何委托验收数据。"));
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmReturnManage::SearchReturnList()
{
    try {
        Screen.SetMousePointer(vbHourglass);
        // The dates are kept for PrintReturnList, as on the check list.
        m_strReturnBegin = DateText(*dtpReturnBegin);
        m_strReturnEnd = DateText(*dtpReturnEnd);
        // Only returns not yet checked in, at a return location of this workstation's own group.
        const QString returned = flagIs(ArrivalFlag::Returned) +
                                 InLocationGroup(QStringLiteral("relegate_arri_lst.relegate_ret_location"), OwnLocationGroup());
        // Only copies on the shelf, either at the chosen desk or, with all desks chosen, anywhere
        // in the chosen group.
        QString copies = QStringLiteral(" AND item.book_lend_flag=") + LIB_SqlQuote(BookLendFlag::OnShelf);
        const bool allLocations = LastEntryChosen(*cmbReturnLocation);
        copies += allLocations ? InLocationGroup(QStringLiteral("item.location"), ChosenCode(*cmbReturnTeam, m_varTeam))
                               : QStringLiteral(" AND item.location=") +
                                     LIB_SqlQuote(ChosenCode(*cmbReturnLocation, m_varReturnLocation));
        gstrSQL = returnListStatement(m_strReturnBegin, m_strReturnEnd, returned, copies);
        runListQuery(*spdReturnList, allLocations, QStringLiteral("没有任何委托回库数据。"));
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmReturnManage::runListQuery(ui::Grid& grid, bool allLocations, const QString& emptyText)
{
    SelectResult rows;
    gintRet = LIB_DB_Select(gstrSQL, rows, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    // An empty result also empties the grid, so no rows of an earlier search stay behind its
    // message.
    if (rows.RowCount() == 0) {
        grid.SetMaxRows(0);
        Screen.SetMousePointer(vbDefault);
        Inform(emptyText);
        return;
    }
    // The location's name only while every location is chosen: for one
    // location the column is hidden, and left empty.
    GridColumnMap columns = {GridColumn(0, 1), GridColumn(1, 2), GridColumn(2, kMarcColumn)};
    if (allLocations)
        columns.push_back(GridColumn(3, kLocationColumn, [](const Variant& v) { return GetLocationName(v.toText()); }));
    grid.SetRedraw(false);
    if (LIB_FillGrid(grid, rows, columns) != 0) {
        grid.SetRedraw(true);
        LIB_ErrorHandle();
        return;
    }
    // Title, author and publisher are added after the fill; result row r + 2 lands in grid row r +
    // 1.
    const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, 2);
    for (int r = 0; r < static_cast<int>(records.size()); ++r) {
        gMarcRec = records[static_cast<std::size_t>(r)];
        grid.SetTextMatrix(r + 1, 3, BM_GetMarcElement(gMarcRec, 0));
        grid.SetTextMatrix(r + 1, 4, BM_GetMarcElement(gMarcRec, 1));
        grid.SetTextMatrix(r + 1, 5, BM_GetMarcElement(gMarcRec, 3));
    }
    grid.SetRedraw(true);
    Screen.SetMousePointer(vbDefault);
}

void frmReturnManage::PrintCheckList()
{
    try {
        static const char16_t* const titles[] = {u"委托验收清单(全部)", u"委托验收清单(已验收)",
                                                 u"委托验收清单(未验收)"};
        // The last checked button wins; with none checked the title is the "all" one.
        int option = 0;
        for (int i = 0; i < 3; ++i) {
            if (optType[static_cast<std::size_t>(i)]->isChecked())
                option = i;
        }
        // The title and location lines come from the controls at print time, the dates from the
        // last search.
        printListGrid(*spdCheckList, LastEntryChosen(*cmbCheckLocation), QStringLiteral("没有任何委托验收数据。"),
                      QString::fromUtf16(titles[option]), m_strCheckBegin, m_strCheckEnd,
                      QStringLiteral("委托馆藏组：") + cmbCheckTeam->currentText(),
                      QStringLiteral("馆藏地：") + cmbCheckLocation->currentText());
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmReturnManage::PrintReturnList()
{
    try {
        printListGrid(*spdReturnList, LastEntryChosen(*cmbReturnLocation), QStringLiteral("没有任何委托回库数据。"),
                      QStringLiteral("委托回库清单"), m_strReturnBegin, m_strReturnEnd,
                      QStringLiteral("馆藏组：") + cmbReturnTeam->currentText(),
                      QStringLiteral("馆藏地：") + cmbReturnLocation->currentText());
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmReturnManage::printListGrid(ui::Grid& grid, bool allLocations, const QString& emptyText, const QString& title,
                                    const QString& begin, const QString& end, const QString& line3,
                                    const QString& line4)
{
    // The print takes the grid as it stands; an empty grid, as before any search, only gets the
    // message.
    const qint32 count = grid.MaxRows();
    if (count == 0) {
        Inform(emptyText);
        return;
    }
    Screen.SetMousePointer(vbHourglass);
    // For one location the location column is left out of the print, and
    // line 4 names the location instead.
    glngPrintRows = count;
    // The location column is the last printed one, so leaving it out is just one column fewer: 5
    // instead of 6.
    glngPrintCols = allLocations ? 6 : 5;
    gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
    writePrintTitles(glngPrintCols);
    for (qint32 row = 1; row <= count; ++row) {
        // Grid and print columns share their indexes 1 to 6, and the hidden column 7 feeds column
        // 0.
        gvarPrintData(row, 0) = grid.TextMatrix(row, kMarcColumn);
        for (qint32 col = 1; col <= glngPrintCols; ++col)
            gvarPrintData(row, col) = grid.TextMatrix(row, col);
    }
    handOverToPreview(title, {QStringLiteral("还书起始日期：") + begin, QStringLiteral("还书截止日期：") + end, line3,
                              line4, QStringLiteral("总计：%1册").arg(count)});
    Screen.SetMousePointer(vbDefault);
}

void frmReturnManage::handOverToPreview(const QString& title, const QStringList& lines)
{
    // The hand-over's order: the members first, then the headings, whose
    // first access loads the preview with the members and the array.
    auto* preview = new frmFlexPrint;
    // The lines passed fill headings 1 to lines.size(); both callers pass five, which leaves
    // heading 6 for the date and operator.
    preview->m_iSimplePrint = 0;
    preview->m_strApp = title;
    preview->lblInfo(0)->setText(title);
    for (int i = 0; i < lines.size(); ++i)
        preview->lblInfo(i + 1)->setText(lines[i]);
    // Heading 6 takes two values from LIB_GetEnv: index 1 after "制表日期：" and index 4 after "经手人：".
    preview->lblInfo(6)->setText(QStringLiteral("制表日期：") + LIB_GetEnv(1).toText() + QStringLiteral("  经手人：") +
                                 LIB_GetEnv(4).toText());
    // The preview is modal, so the arrays it reads stay as written until it closes.
    preview->ShowModal();
}

void frmReturnManage::closeAfterRuntimeError()
{
    // In this order: the cursor restored, the exception recorded, any open transaction rolled
    // back, the error shown, the window unloaded; callers return at once after it.
    Screen.SetMousePointer(vbDefault);
    LIB_SetErrFromCurrentException();
    LIB_DB_Rollback();
    LIB_ErrorHandle();
    LIB_UnloadForm(this);
}

// ---------------------------------------------------------------------------
// Location groups and desks

qint16 frmReturnManage::LoadReturnManageGroups()
{
    // The return list always stands on one group: its group list has no
    // entry for all groups.
    return LoadGroupLists(m_varTeam, {{cmbReturnTeam, false}, {cmbCheckTeam, true}});
}

qint16 frmReturnManage::LoadCheckLocations()
{
    // The check list's desks come from this workstation's own group whatever cmbCheckTeam shows;
    // cmbCheckTeam narrows the return location instead.
    return LoadDeskList(*cmbCheckLocation, m_varCheckLocation, OwnLocationGroup(), true, DeskChoice::First);
}

qint16 frmReturnManage::LoadReturnLocations()
{
    // With no group chosen, as while cmbReturnTeam is still empty, there are no desks to load and
    // the call is no failure.
    if (cmbReturnTeam->currentIndex() < 0)
        return 0;
    return LoadDeskList(*cmbReturnLocation, m_varReturnLocation, ChosenCode(*cmbReturnTeam, m_varTeam), true,
                        DeskChoice::First);
}
