/*
 * Builds and opens the allocation desk's window, with four pages stacked at one place and brought
 * forward by the command bar tbFind. The constructor makes the image lists first, then each page's
 * frames, boxes, criteria and grid, and then lets the Init functions of the other page files wire
 * their controls. DeclarePages hands the bar, the pages, their barcode boxes and the grid margins
 * to PagedWindow, and Form_Load then empties every panel and grid. Form_Load also sets the dates
 * to today, reads parameter 56 and fills the location-group lists. The remaining handlers here
 * cover the page switch, the barcode entry of page 书刊划到 and the request page's group and desk
 * lists.
 */
#include "consign/allocation/frmFind.h"

#include "consign/allocation/locationgroups.h"
#include "core/codetables.h"
#include "core/sysparams.h"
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
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "shell/frmOption.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <algorithm>
#include <initializer_list>

namespace {

using ui::CommandStyle;

// The four pages lie at one place under the command bar; each page's grid
// takes the page's width less kGridWidthMargin and its height less a margin
// of its own, which leaves room for what stands above it.
constexpr double kPageLeft = 90;
// All sizes are twips, since every rectangle goes through ui::TwipsRect or ui::TwipsSize; each
// page is 12300 less 200 = 12100 wide and 8600 less 1000 = 7600 high.
constexpr double kPageTop = 450;
constexpr double kWindowWidth = 12300;
constexpr double kWindowHeight = 8600;
constexpr double kPageWidthMargin = 200;
constexpr double kPageHeightMargin = 1000;
constexpr double kGridLeft = 100;
constexpr double kGridWidthMargin = 200;
// For example, spdFind gets 7600 less 2450 = 5150 of height, and it starts at 720 + 1560 + 60 =
// 2340, under the strip and the item panel.
constexpr double kFindGridMargin = 2450;
constexpr double kApplyGridMargin = 1460;
constexpr double kFindListGridMargin = 1880;
constexpr double kConnectGridMargin = 2450;

// The item panels and the barcode strips of pages 0 and 3.
constexpr double kStripTop = 90;
// The strip runs from 90 to 660 and the panel from 720 to 2280, so the two never overlap.
constexpr double kStripHeight = 570;
constexpr double kPanelTop = 720;
constexpr double kPanelHeight = 1560;
// Each inner frame and grid starts at kGridLeft, so its width is 11700 less 100 = 11600.
constexpr double kInnerWidth = 11700;

// The command bar's items, in order: the separators and the four pages.
const desk::ToolItem kToolItems[] = {
    {"Split1", u"", CommandStyle::Separator},     {"Find", u"书刊划到", CommandStyle::Check},
    {"ApplyList", u"申请清单", CommandStyle::Check}, {"FindList", u"划到清单", CommandStyle::Check},
    {"Connect", u"书刊接收", CommandStyle::Check},   {"Split2", u"", CommandStyle::Separator},
};

// The main window's toolbar shows the same pictures under the same keys.
ui::ImageList toolBarImages()
{
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Find"), FindToolIcon());
    images.Add(QStringLiteral("ApplyList"), ApplyListToolIcon());
    images.Add(QStringLiteral("FindList"), FindListToolIcon());
    images.Add(QStringLiteral("Connect"), ConnectToolIcon());
    return images;
}

// The pictures of tbConnect's two actions, under the same keys as the actions' object names: a
// green tick for "Connect" and a printer for "Print".
ui::ImageList connectImages()
{
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Connect"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QPen(QColor(20, 130, 60), 2));
                   p.drawLine(2, 8, 6, 12);
                   p.drawLine(6, 12, 14, 4);
               }));
    images.Add(QStringLiteral("Print"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(60, 60, 60));
                   p.setBrush(QColor(220, 220, 220));
                   p.drawRect(1, 6, 14, 6);
                   p.setBrush(Qt::white);
                   p.drawRect(4, 1, 8, 5);
                   p.drawRect(4, 10, 8, 5);
               }));
    return images;
}

// A list grid across the page at top.
ui::Grid* newGrid(QWidget* parent, const char* name, double top, std::initializer_list<desk::GridColumn> columns)
{
    // The grid spans the same 11600 twips as the frames above it; the 3000 height is the one given
    // to the new grid here.
    return desk::NewListGrid(parent, name, ui::TwipsRect(kGridLeft, top, kInnerWidth - kGridLeft, 3000), columns);
}

// The barcode strip of pages 0 and 3: "书刊条码：" and its box.
QLineEdit* buildBarcodeStrip(QFrame* strip, const char* boxName)
{
    // The box starts at x 1350, which leaves room for the label placed at x 150 to its left.
    QLineEdit* box = desk::NewBox(strip, boxName, ui::TwipsRect(1350, 120, 3000, 330));
    desk::NewLabel(strip, u"书刊条码：", 150, 180, box);
    return box;
}

// The item panel of pages 0 and 3: eleven locked grey boxes in four rows of
// three, the title taking the width of two.
void buildItemPanel(QFrame* panel, std::initializer_list<desk::PanelBox> boxes)
{
    desk::BuildItemPanel(*panel, boxes, {3850, 1100, 2600});
}

}  // namespace

void RegisterAllocationWindows()
{
    // Each call of the factory makes a new window, owned by the widget passed in.
    ui::RegisterFormFactory(QStringLiteral("frmFind"), [](QWidget* owner) -> QWidget* { return new frmFind(owner); });
}

// ---------------------------------------------------------------------------
// Building the window

frmFind::frmFind(QWidget* parent) : PagedWindow(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("委托划到"));
    setFont(ui::SongFont());

    tbFind = new ui::CommandBar(this);
    tbFind->setObjectName(QStringLiteral("tbFind"));
    tbFind->setFont(ui::WindowFont(ui::kSongTi, 9));
    // Both image lists must exist before the pages are built, because buildConnectToolbar, run
    // from buildFindPage, reads ilsConnect's size and pictures.
    ilsToolBar = toolBarImages();
    ilsConnect = connectImages();

    // All four page frames share this one rectangle (90, 450, 12100, 7600), so only the page
    // brought forward is seen.
    const QRect pagePlace = ui::TwipsRect(kPageLeft, kPageTop, kWindowWidth - kPageWidthMargin,
                                          kWindowHeight - kPageHeightMargin);
    static const char* const pageNames[] = {"fraBack_0", "fraBack_1", "fraBack_2", "fraBack_3"};
    for (std::size_t page = 0; page < 4; ++page)
        fraBack[page] = desk::NewFrame(this, pageNames[page], pagePlace, true);

    // The builders run before the Init functions, because those wire controls the builders create;
    // DeclarePages comes after both, since it takes the barcode boxes and grids they made.
    buildFindPage();
    buildApplyListPage();
    buildFindListPage();
    buildConnectPage();
    InitApplyListPage();
    InitFindListPage();
    InitConnectPage();

    resize(ui::TwipsSize(kWindowWidth, kWindowHeight));
    DeclarePages(*tbFind,
                 {{"Find", fraBack[0], txtFindBook},
                  {"ApplyList", fraBack[1]},
                  {"FindList", fraBack[2]},
                  {"Connect", fraBack[3], txtConnectBook}},
                 {kPageLeft, kPageTop, kPageWidthMargin, kPageHeightMargin, kGridWidthMargin},
                 {{spdFind, kFindGridMargin},
                  {spdApplyList, kApplyGridMargin},
                  {spdFindList, kFindListGridMargin},
                  {spdConnect, kConnectGridMargin}});
    // Form_Load runs last, once every control exists, because it clears grids and boxes and fills
    // the group lists.
    Form_Load();
}

// The controls are Qt children of the window or its frames, so Qt deletes them with it.
frmFind::~frmFind() = default;

void frmFind::buildFindPage()
{
    QFrame* page = fraBack[0];
    fraBack[5] = desk::NewFrame(page, "fraBack_5", ui::TwipsRect(kGridLeft, kStripTop, kInnerWidth - kGridLeft, kStripHeight),
                          false);
    txtFindBook = buildBarcodeStrip(fraBack[5], "txtFindBook");

    fraBack[4] = desk::NewFrame(page, "fraBack_4", ui::TwipsRect(kGridLeft, kPanelTop, kInnerWidth - kGridLeft, kPanelHeight),
                          false);
    // Only txtBookName has the last flag set, and it takes columns 0 and 1. That is why txtAuthor
    // sits in column 2 and row 0 holds two boxes, eleven in all.
    buildItemPanel(fraBack[4], {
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
                               });

    // Thirteen columns; the three untitled ones and <MARC_REC_NO> have width 0, so only the first
    // nine are seen.
    spdFind = newGrid(page, "spdFind", kPanelTop + kPanelHeight + 60,
                      {{u"索书号", 12}, {u"馆藏地", 14}, {u"财产号", 10}, {u"题名", 28}, {u"委托馆藏地", 14},
                       {u"证件号", 11}, {u"姓名", 8}, {u"到书日期", 11}, {u"到书保留截止日期", 16}, {u"", 0},
                       {u"", 0}, {u"", 0}, {u"<MARC_REC_NO>", 0}});

    buildConnectToolbar();
    On(txtFindBook, &QLineEdit::returnPressed, [this] { txtFindBook_Enter(); });
}

void frmFind::buildConnectToolbar()
{
    // Created hidden, and nothing shows it: its two commands are kept for the
    // allocations grid but are not offered to the worker.
    tbConnect = new QToolBar(fraBack[0]);
    tbConnect->setObjectName(QStringLiteral("tbConnect"));
    tbConnect->setIconSize(ilsConnect.ImageSize());
    tbConnect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    struct Button {
        const char* key;
        const char16_t* caption;
    };
    // Each action's object name is its key, and the handler receives that key by value, so the two
    // actions are told apart only by "Connect" and "Print".
    for (const Button& b : {Button{"Connect", u"接收"}, Button{"Print", u"打印"}}) {
        const QString key = QString::fromLatin1(b.key);
        QAction* action = tbConnect->addAction(ilsConnect.Image(key), QString::fromUtf16(b.caption));
        action->setObjectName(key);
        On(action, &QAction::triggered, [this, key] { tbConnect_ButtonClick(key); });
    }
    // The toolbar would sit at the right of the barcode strip, from x 9300 for 2300 twips.
    tbConnect->setGeometry(ui::TwipsRect(kInnerWidth - 2400, kStripTop + 90, 2300, 390));
    tbConnect->setVisible(false);
}

void frmFind::buildApplyListPage()
{
    QFrame* page = fraBack[1];
    fraBack[6] = desk::NewFrame(page, "fraBack_6", ui::TwipsRect(kGridLeft, kStripTop, kInnerWidth - kGridLeft, 1250), false);
    QFrame* criteria = fraBack[6];
    // In each of the three columns the control starts 1500 twips right of its label, and the
    // columns are 3800 twips apart.
    constexpr double labelLeft[] = {150, 3950, 7750};
    constexpr double controlLeft[] = {1650, 5450, 9250};
    constexpr double controlWidth = 2000;
    constexpr double firstRow = 180;
    constexpr double secondRow = 700;

    dtpApplyBegin =
        desk::NewDatePicker(criteria, "dtpApplyBegin", ui::TwipsRect(controlLeft[0], firstRow, controlWidth, 330));
    // A label 45 twips lower than its control puts its text near the middle of the 330-high
    // control.
    desk::NewLabel(criteria, u"申请起始日期：", labelLeft[0], firstRow + 45, dtpApplyBegin);
    dtpApplyEnd = desk::NewDatePicker(criteria, "dtpApplyEnd", ui::TwipsRect(controlLeft[1], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"申请截止日期：", labelLeft[1], firstRow + 45, dtpApplyEnd);
    // The button is 30 higher and 390 tall, so its middle (150 + 195 = 345) matches the middle of
    // the controls in that row (180 + 165 = 345).
    cmdApplySearch =
        desk::NewButton(criteria, "cmdApplySearch", u"查询(&S)", ui::TwipsRect(labelLeft[2], firstRow - 30, 1300, 390));
    cmdApplyPrint =
        desk::NewButton(criteria, "cmdApplyPrint", u"打印(&P)", ui::TwipsRect(labelLeft[2] + 1500, firstRow - 30, 1300, 390));

    cmbApplyTeam = desk::NewList(criteria, "cmbApplyTeam", ui::TwipsRect(controlLeft[0], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"委托馆藏组：", labelLeft[0], secondRow + 45, cmbApplyTeam);
    cmbApplyTeamII = desk::NewList(criteria, "cmbApplyTeamII", ui::TwipsRect(controlLeft[1], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"被委托馆藏组：", labelLeft[1], secondRow + 45, cmbApplyTeamII);
    cmbApplyLocation =
        desk::NewList(criteria, "cmbApplyLocation", ui::TwipsRect(controlLeft[2], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"被委托馆藏地：", labelLeft[2], secondRow + 45, cmbApplyLocation);

    // The grid starts 40 twips under the criteria frame: 90 + 1250 + 40 = 1380.
    spdApplyList = newGrid(page, "spdApplyList", kStripTop + 1250 + 40,
                           {{u"索书号", 12}, {u"题名", 28}, {u"责任者", 14}, {u"出版社", 14}, {u"委托馆藏地", 14},
                            {u"证件号", 11}, {u"姓名", 8}, {u"馆藏地", 14}, {u"可借数量", 8}, {u"在馆数量", 8},
                            {u"电话", 12}, {u"移动电话", 12}, {u"邮箱", 18}, {u"已借/最大", 9},
                            {u"密集库排架号", 14}, {u"送书地", 20}});
    // Shown only while every holding location is chosen (cmbApplyLocation).
    spdApplyList->SetColHidden(8, true);

    // currentIndexChanged also fires when the code changes the choice, so choosing the first group
    // while the lists load already fills cmbApplyLocation.
    On(cmbApplyTeamII, &QComboBox::currentIndexChanged, [this](int) { cmbApplyTeamII_Click(); });
    // In the same way, choosing "所有馆藏地" in LoadGroupLocations shows the hidden column at once.
    On(cmbApplyLocation, &QComboBox::currentIndexChanged, [this](int) { cmbApplyLocation_Click(); });
}

void frmFind::buildFindListPage()
{
    QFrame* page = fraBack[2];
    fraBack[7] = desk::NewFrame(page, "fraBack_7", ui::TwipsRect(kGridLeft, kStripTop, kInnerWidth - kGridLeft, 1680), false);
    QFrame* criteria = fraBack[7];
    constexpr double labelLeft[] = {150, 3950, 7750};
    constexpr double controlLeft[] = {1650, 5450, 9250};
    constexpr double controlWidth = 2000;
    constexpr double firstRow = 180;
    constexpr double secondRow = 700;
    constexpr double thirdRow = 1220;

    dtpFindBegin = desk::NewDatePicker(criteria, "dtpFindBegin", ui::TwipsRect(controlLeft[0], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"到书起始日期：", labelLeft[0], firstRow + 45, dtpFindBegin);
    dtpFindEnd = desk::NewDatePicker(criteria, "dtpFindEnd", ui::TwipsRect(controlLeft[1], firstRow, controlWidth, 330));
    desk::NewLabel(criteria, u"到书截止日期：", labelLeft[1], firstRow + 45, dtpFindEnd);

    cmbFindTeam = desk::NewList(criteria, "cmbFindTeam", ui::TwipsRect(controlLeft[0], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"委托馆藏组：", labelLeft[0], secondRow + 45, cmbFindTeam);
    cmbFindTeamII = desk::NewList(criteria, "cmbFindTeamII", ui::TwipsRect(controlLeft[1], secondRow, controlWidth, 330));
    desk::NewLabel(criteria, u"划到馆藏组：", labelLeft[1], secondRow + 45, cmbFindTeamII);
    // The check box takes the third column of the second row, next to the two group lists.
    chkSend = new QCheckBox(QStringLiteral("只查看送书清单"), criteria);
    chkSend->setObjectName(QStringLiteral("chkSend"));
    chkSend->setGeometry(ui::TwipsRect(labelLeft[2], secondRow, 3000, 330));

    // The three radio buttons share the parent criteria and no other radio button stands there, so
    // Qt's default auto-exclusive rule makes them one group.
    const char16_t* const types[] = {u"查看全部书刊", u"查看已接收书刊", u"查看未接收书刊"};
    for (std::size_t i = 0; i < optType.size(); ++i) {
        optType[i] = new QRadioButton(QString::fromUtf16(types[i]), criteria);
        optType[i]->setObjectName(QStringLiteral("optType_%1").arg(i));
        ui::SetControlArrayElement(optType[i], QStringLiteral("optType"), static_cast<int>(i));
        optType[i]->setGeometry(ui::TwipsRect(labelLeft[i], thirdRow, 3000, 330));
    }
    // The page opens listing every copy.
    optType[0]->setChecked(true);

    // The three buttons sit at 7750, 9000 and 10250; the last ends at 11350, inside the 11600-wide
    // frame.
    cmdFindSearch =
        desk::NewButton(criteria, "cmdFindSearch", u"查询(&S)", ui::TwipsRect(labelLeft[2], firstRow - 30, 1100, 390));
    cmdConnect =
        desk::NewButton(criteria, "cmdConnect", u"接收(&C)", ui::TwipsRect(labelLeft[2] + 1250, firstRow - 30, 1100, 390));
    cmdFindPrint =
        desk::NewButton(criteria, "cmdFindPrint", u"打印(&P)", ui::TwipsRect(labelLeft[2] + 2500, firstRow - 30, 1100, 390));

    // The grid starts at 90 + 1680 + 40 = 1810; <MARC_REC_NO> and <RELEGATE_KEEP_DAYS> have width
    // 0 and carry data that is not shown.
    spdFindList = newGrid(page, "spdFindList", kStripTop + 1680 + 40,
                          {{u"索书号", 12}, {u"馆藏地", 14}, {u"财产号", 10}, {u"题名", 28}, {u"委托馆藏地", 14},
                           {u"证件号", 11}, {u"姓名", 8}, {u"到书日期", 17.5}, {u"到书保留截止日期", 16},
                           {u"读者条码号", 12}, {u"电话", 12}, {u"移动电话", 12}, {u"<MARC_REC_NO>", 0},
                           {u"<RELEGATE_KEEP_DAYS>", 0}, {u"送书地", 20}});
}

void frmFind::buildConnectPage()
{
    QFrame* page = fraBack[3];
    fraBack[9] = desk::NewFrame(page, "fraBack_9", ui::TwipsRect(kGridLeft, kStripTop, kInnerWidth - kGridLeft, kStripHeight),
                          false);
    txtConnectBook = buildBarcodeStrip(fraBack[9], "txtConnectBook");

    fraBack[8] = desk::NewFrame(page, "fraBack_8", ui::TwipsRect(kGridLeft, kPanelTop, kInnerWidth - kGridLeft, kPanelHeight),
                          false);
    buildItemPanel(fraBack[8], {
                                   {&txtBookNameII, "txtBookNameII", u"题名：", 0, 0, true},
                                   {&txtAuthorII, "txtAuthorII", u"责任者：", 0, 2, false},
                                   {&txtStateII, "txtStateII", u"书刊状态：", 1, 0, false},
                                   {&txtLocationII, "txtLocationII", u"馆藏地：", 1, 1, false},
                                   {&txtPublII, "txtPublII", u"出版社：", 1, 2, false},
                                   {&txtPropnoII, "txtPropnoII", u"财产号：", 2, 0, false},
                                   {&txtBarCodeII, "txtBarCodeII", u"条码号：", 2, 1, false},
                                   {&txtCallnoII, "txtCallnoII", u"索书号：", 2, 2, false},
                                   {&txtPriceII, "txtPriceII", u"价格：", 3, 0, false},
                                   {&txtInDateII, "txtInDateII", u"入藏日期：", 3, 1, false},
                                   {&txtAttachII, "txtAttachII", u"附件：", 3, 2, false},
                               });

    // A receipt that restarts the keep period shows the server's date and
    // time as the arrival date: its column takes the whole text.
    spdConnect = newGrid(page, "spdConnect", kPanelTop + kPanelHeight + 60,
                         {{u"索书号", 9.25}, {u"馆藏地", 15.25}, {u"财产号", 9.00}, {u"题名", 15.50},
                          {u"委托馆藏地", 15.25}, {u"证件号", 9.58}, {u"姓名", 9.25}, {u"到书日期", 17.5},
                          {u"到书保留截止日期", 12.75}, {u"<MARC_REC_NO>", 0}});
}

void frmFind::Form_Load()
{
    LIB_CenterForm(*this, 0);
    InitFindCommandBar();

    // Each grid starts with no rows and each panel with empty boxes, so the window never opens
    // showing an earlier session's data.
    ClearItemPanel();
    spdFind->SetMaxRows(0);

    // The search pages start with both ends of their date range set to today.
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {dtpApplyBegin, dtpApplyEnd, dtpFindBegin, dtpFindEnd})
        picker->setDate(today);
    spdApplyList->SetMaxRows(0);
    spdFindList->SetMaxRows(0);

    ClearReceiveItemPanel();
    spdConnect->SetMaxRows(0);

    // Read before anything that can fail: a load that stopped early must not
    // leave the parameter unread, which would relax the allocation's debt and
    // overdue checks.
    m_strPara56 = QStringLiteral("0");
    m_strPara56 = LIB_GetSysPara(56).toText();

    // A failure is reported by the loader; the window then opens as far as
    // it came.
    LoadLocationGroups();
}

void frmFind::InitFindCommandBar()
{
    // The band is built from kToolItems with ilsToolBar's pictures; each click reaches
    // tbFind_ButtonClick with the item clicked.
    BuildBand(kToolItems, ilsToolBar, [this](ui::CommandItem* item) { tbFind_ButtonClick(item); });
}

// ---------------------------------------------------------------------------
// Pages

void frmFind::ShowPage(const QString& key)
{
    // BandItem looks up the bar's item of that key, and the page switch then runs just as a click
    // on that item would.
    tbFind_ButtonClick(BandItem(key));
}

void frmFind::tbFind_ButtonClick(ui::CommandItem* item)
{
    ChoosePage(item);
}

// ---------------------------------------------------------------------------
// Page 书刊划到

void frmFind::ClearItemPanel()
{
    for (QLineEdit* box : {txtBookName, txtState, txtLocation, txtCallno, txtPropno, txtBarCode, txtAuthor, txtPubl,
                           txtPrice, txtInDate, txtAttach})
        box->clear();
}

void frmFind::ShowItemPanel(const SelectResult& item)
{
    // Every field comes from data row 2 of the item result; for example field(1) is marc_rec_no
    // and field(5) is book_stat_code.
    const auto field = [&item](int column) { return item(2, column).toText(); };
    // gMarcRec is shared, so reading this copy's record replaces whatever record was current
    // before.
    gMarcRec = BM_ReadMarcRecord(field(1));
    // MARC elements 0, 1 and 3 give the title, author and publisher.
    txtBookName->setText(BM_GetMarcElement(gMarcRec, 0));
    txtState->setText(GetBookStateText(field(5)));
    txtLocation->setText(GetLocationName(field(2)));
    txtCallno->setText(field(3));
    txtPropno->setText(field(0));
    // The barcode box shows the text as scanned and normalised, not a value read from the item
    // row.
    txtBarCode->setText(rt::Trim(txtFindBook->text()).toUpper());
    txtAuthor->setText(BM_GetMarcElement(gMarcRec, 1));
    txtPubl->setText(BM_GetMarcElement(gMarcRec, 3));
    txtPrice->setText(field(10));
    txtInDate->setText(field(11));
    txtAttach->setText(field(7));
}

void frmFind::AddNewestRow(ui::Grid& grid, const QStringList& cells)
{
    // With redraw off, the row count, colours and texts change without a repaint in between.
    grid.SetRedraw(false);
    grid.SetMaxRows(grid.MaxRows() + 1);
    // When the grid was empty it now has one row, the new one, so there is no earlier top row to
    // give back its background.
    if (grid.MaxRows() > 1)
        grid.SetRowBackColor(1, ui::vbWindowBackground);
    grid.InsertRows(1, 1);
    grid.SetRowBackColor(1, kNewestRowColor);
    // A cell beyond the grid's columns is dropped, and cell i goes to column i + 1.
    for (int i = 0; i < cells.size() && i < grid.MaxCols(); ++i)
        grid.SetTextMatrix(1, i + 1, cells[i]);
    grid.SetRedraw(true);
}

void frmFind::txtFindBook_Enter()
{
    // The panel is emptied first, so an empty scan or a refused allocation leaves no earlier copy
    // on show.
    ClearItemPanel();
    // The check digit is cut from the text as scanned, before the trim: a
    // trailing blank is dropped in its place.
    txtFindBook->setText(rt::Trim(ZI4_CutCheckDigit(txtFindBook->text())).toUpper());
    // The box is read back after normalising, so the allocation gets the trimmed, upper-cased
    // barcode.
    const QString barcode = txtFindBook->text();
    if (barcode.isEmpty())
        return;
    // The QPointer becomes null if the window is deleted while the allocation runs.
    const QPointer<frmFind> alive(this);
    AllocateToNextApplicant(barcode);
    // An unexpected failure of the allocation closes the window.
    if (!alive || IsUnloaded())
        return;
    // The box is cleared and focused for the next scan only when the window is still open.
    txtFindBook->clear();
    txtFindBook->setFocus();
}

void frmFind::tbConnect_ButtonClick(const QString& key)
{
    // The toolbar is never shown, so neither command is reachable from the
    // screen; the results are not looked at.
    if (key == QLatin1String("Connect"))
        BatchReceive(*spdFind);
    else if (key == QLatin1String("Print"))
        PrintAllocatedList();
}

// ---------------------------------------------------------------------------
// Page 书刊接收

void frmFind::ClearReceiveItemPanel()
{
    for (QLineEdit* box : {txtBookNameII, txtStateII, txtLocationII, txtCallnoII, txtPropnoII, txtBarCodeII,
                           txtAuthorII, txtPublII, txtPriceII, txtInDateII, txtAttachII})
        box->clear();
}

// ---------------------------------------------------------------------------
// Location groups and desks

qint16 frmFind::LoadLocationGroups()
{
    // All four group lists share m_varTeam, so entry k of any of them stands for data row k of
    // that one result.
    return LoadGroupLists(m_varTeam,
                          {{cmbApplyTeam, true}, {cmbApplyTeamII, true}, {cmbFindTeam, true}, {cmbFindTeamII, true}});
}

qint16 frmFind::LoadGroupLocations(const QString& group)
{
    // An empty group becomes std::nullopt, which lists the desks of every group.
    return LoadDeskList(*cmbApplyLocation, m_varApplyLocation,
                        group.isEmpty() ? std::nullopt : std::optional<QString>(group), true, DeskChoice::All);
}

void frmFind::cmbApplyTeamII_Click()
{
    // An index below 0 means the list has no entry chosen, as while it is being cleared or
    // refilled, so there is no group to read.
    if (cmbApplyTeamII->currentIndex() < 0)
        return;
    // For example, choosing the last entry, the "all" entry, passes "" and lists every group's
    // desks; any other entry passes its group code from m_varTeam.
    LoadGroupLocations(LastEntryChosen(*cmbApplyTeamII) ? QString() : ChosenCode(*cmbApplyTeamII, m_varTeam));
}

void frmFind::cmbApplyLocation_Click()
{
    // The column is hidden unless the last entry, the "all" entry, is chosen.
    spdApplyList->SetColHidden(8, !LastEntryChosen(*cmbApplyLocation));
}
