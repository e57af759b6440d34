#include "items/frmBookInfo.h"

#include "core/appinfo.h"
#include "core/gridfill.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/infowindow.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/selectfeed.h"
#include "core/startupreaders.h"
#include "items/bookhits.h"
#include "items/quicksearch.h"
#include "marc/brieflist.h"
#include "marc/searchterms.h"
#include "print/infoprint.h"
#include "platform/runtime/settings.h"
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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The design size of the window, in twips: at 1024 by 768 the card, six
// rows of the list and ten rows of a tab show.
constexpr double kFormWidth = 14400;
constexpr double kFormHeight = 10050;
constexpr double kInfoHeight = 1410;
constexpr double kListHeight = 1650;
// The toolbar's slot: the path list, the search box 15 right of it, and
// the copy switch.
constexpr double kPathListWidth = 1500;
constexpr double kSearchBoxWidth = 2245;
constexpr double kSearchBoxHeight = 300;
constexpr double kOnlyWidth = 3700;
constexpr int kColumnWidth = 1890;
constexpr int kDefaultLocaColWidth = 1890;

const QString kSettingsSection = QStringLiteral("Settings");
const QString kQuickListKey = QStringLiteral("QuickList");
const QString kLocaColKey = QStringLiteral("curLocaColHeight");

// The result list's columns 1 to 10; 11 (hidden) holds the record number.
constexpr const char16_t* kListHeaders[] = {u"题名",     u"责任者", u"出版社",     u"ISBN",   u"文献类型",
                                            u"语种",     u"国家代码", u"MARC类型", u"索书号", u"记录状态"};

// The card's labels (row, column) and the list column each value is copied
// from; the value stands right of its label.
struct CardCell {
    int row;
    int col;
    const char16_t* label;
    int listCol;
};
constexpr CardCell kCardCells[] = {
    {1, 1, u"题    名：", 1}, {1, 4, u"文献类型：", 5}, {1, 7, u"MARC类型：", 8},
    {3, 1, u"责 任 者：", 2}, {3, 4, u"语种代码：", 6}, {3, 7, u"索 书 号：", 9},
    {5, 1, u"出 版 社：", 3}, {5, 4, u"国家代码：", 7}, {5, 7, u"记录状态：", 10},
};

// The copy grid's headers, columns 1 to 20; column 5 takes the saved width.
constexpr const char16_t* kCopyHeaders[] = {
    u"索书号",   u"财产号",   u"条码号",     u"馆藏地",     u"当前所在地", u"年代/卷/期",   u"书刊状态",
    u"借阅状态", u"价格",     u"载体",       u"附件",       u"排架号",     u"入藏日期",     u"当年流通次数",
    u"总计流通次数", u"首次使用日期", u"最后使用日期", u"状态变更日期", u"经手人", u"说明"};

// The MARC text and the copy grid cover the tab's area in their tabs.
const QString kCallNoKey = QStringLiteral("CallNoInfo");
const QString kMarcKey = QStringLiteral("MarcInfo");
const QString kHistoryKey = QStringLiteral("LendHistory");

// A placement the window is too small for is skipped: the control keeps its
// place and size.
void place(QWidget* widget, double left, double top, double width, double height)
{
    if (!widget || width < 0 || height < 0)
        return;
    widget->setGeometry(ui::TwipsRect(left, top, width, height));
}

double twips(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}
double leftOf(const QWidget* w)
{
    return twips(w->x());
}
// In front of its siblings (the grid's own raise() raises run-time errors).
void toFront(QWidget* w)
{
    w->raise();
}
double widthOf(const QWidget* w)
{
    return twips(w->width());
}
double heightOf(const QWidget* w)
{
    return twips(w->height());
}
double bottomOf(const QWidget* w)
{
    return twips(w->y() + w->height());
}

// The saved width of the copy grid's column 5.
int savedLocaColWidth()
{
    bool ok = false;
    const int width = rt::GetSetting(App::Title(), kSettingsSection, kLocaColKey, QString::number(kDefaultLocaColWidth))
                          .trimmed()
                          .toInt(&ok);
    return ok && width >= 0 ? width : kDefaultLocaColWidth;
}

// The hits a search handed over in batches, as one result of the search:
// its field's name and type from the first batch, the numbers in the order
// read.
SelectResult HitsOf(SelectResult firstBatch, const QStringList& marcNos)
{
    SelectResult hits = SelectResult::Allocate(marcNos.size(), 1);
    if (!firstBatch.IsEmpty() && firstBatch.FieldCount() == 1) {
        const Variant* head = firstBatch.headData();
        std::copy(head, head + 2, hits.headData());
    }
    for (qsizetype r = 0; r < marcNos.size(); ++r)
        hits(r + 2, 0) = Variant(marcNos.at(r));
    return hits;
}

}  // namespace

// The sixteen tabs in their order, with the headers of vsInfo's columns 1
// to n and the loader of each. Outside the anonymous namespace: the loaders
// are private members.
struct frmBookInfoTabs {
    struct TabEntry {
        const char* key;
        const char16_t* caption;
        std::vector<const char16_t*> headers;
        void (frmBookInfo::*loader)();
    };

    static const std::vector<TabEntry>& all()
    {
        static const std::vector<TabEntry> tabs = {
            {"BaseInfo", u"基本信息",
             {u"索书号", u"流通类型", u"借阅等级", u"分类法", u"总复本数", u"在馆复本", u"可借复本", u"借出复本",
              u"当年流通次数", u"总计流通次数", u"当年阅览次数", u"总计阅览次数", u"当年预约次数", u"总计预约次数"},
             &frmBookInfo::subLoadBaseInfo},
            {"CallNoInfo", u"馆藏情况",
             {u"索书号", u"馆藏地", u"总复本数", u"在馆复本", u"可借复本", u"已借册数", u"当年借阅次数", u"总计借阅次数",
              u"年借阅率", u"总借阅率"},
             &frmBookInfo::subLoadCallNoInfo},
            {"LendInfo", u"借阅信息",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"借期", u"应还期",
              u"续借日期", u"续借次数", u"催还日期", u"催还次数", u"附件", u"经手人", u"借阅规则"},
             &frmBookInfo::subLoadLendInfo},
            {"LendHistory", u"借阅历史",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"借期", u"还期",
              u"超期时间", u"续借日期", u"续借次数", u"催还日期", u"催还次数", u"借书经手人", u"还书经手人", u"借书地",
              u"还书地", u"MARC记录号", u"分类法代码", u"附件", u"预约标识", u"委托标识", u"复印外借标识", u"借阅规则"},
             &frmBookInfo::subLoadLendHistory},
            {"PregInfo", u"预约情况",
             {u"索书号", u"馆藏地", u"预约日期", u"保留截止日期", u"到书保留天数", u"证件号", u"读者姓名", u"单位",
              u"职业", u"当前排列号", u"取书地", u"送书地", u"预约状态"},
             &frmBookInfo::subLoadPregInfo},
            {"PregArri", u"预约到馆",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"到书时间",
              u"通知时间", u"到书保留截止日期", u"到书保留天数", u"取书地", u"送书地", u"到书状态", u"物流状态",
              u"经手人"},
             &frmBookInfo::subLoadPregArri},
            {"LostInfo", u"遗失赔偿",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"操作日期",
              u"原始价格", u"技术处理费", u"人工服务费", u"实际赔款额", u"票据号", u"赔偿遗失类型", u"赔偿遗失操作状态",
              u"经手人", u"说明"},
             &frmBookInfo::subLoadLostInfo},
            {"VoltInfo", u"使用违章",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"违章类型",
              u"处理日期", u"实际罚款额", u"票据号", u"交款时间", u"停借截止日期", u"当前处理状态", u"经手人", u"说明"},
             &frmBookInfo::subLoadVoltInfo},
            {"OperateInfo", u"处理情况",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"处理类型", u"处理批次", u"处理日志标识", u"发生日期",
              u"原状态", u"费用", u"书刊去向", u"经手人", u"说明"},
             &frmBookInfo::subLoadOperateInfo},
            {"AdjustInfo", u"调拨情况",
             {u"索书号", u"财产号", u"条码号", u"调拨日期", u"调拨批次", u"原馆藏地", u"新馆藏地", u"原状态", u"新状态",
              u"经手人", u"说明"},
             &frmBookInfo::subLoadAdjustInfo},
            {"ExceedInfo", u"超期欠款",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"读者姓名", u"单位", u"职业", u"借出时间",
              u"还书时间", u"超期时间", u"应罚款额", u"实际罚款额", u"票据号", u"交款日期", u"欠款执行情况", u"经手人",
              u"说明", u"计时方式"},
             &frmBookInfo::subLoadExceedInfo},
            {"ArriInfo", u"即将到馆",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"年代-卷-期", u"书刊状态", u"批次", u"价格", u"载体",
              u"获得方式", u"附件", u"入藏日期", u"状态变更日期", u"经手人"},
             &frmBookInfo::subLoadArriInfo},
            {"MarcInfo", u"MARC信息", {}, &frmBookInfo::subLoadMarcInfo},
            {"ReleInfo", u"委托情况",
             {u"索书号", u"馆藏地", u"委托日期", u"保留截止日期", u"申请保留天数", u"委托馆藏地", u"证件号", u"姓名",
              u"单位", u"职业", u"当前排列号", u"送书地", u"委托状态"},
             &frmBookInfo::subLoadReleInfo},
            {"ReleArri", u"委托到馆",
             {u"索书号", u"财产号", u"条码号", u"馆藏地", u"证件号", u"姓名", u"单位", u"职业", u"划到时间", u"通知时间",
              u"划到保留截止日期", u"划到保留天数", u"委托借阅日期", u"委托还书日期", u"委托馆藏地", u"划到馆藏地",
              u"委托还书馆藏地", u"送书地", u"委托处理标识", u"经手人"},
             &frmBookInfo::subLoadReleArri},
            {"Simple", u"书目信息", {u"字段名称", u"内容"}, &frmBookInfo::subLoadSimple},
        };
        return tabs;
    }

    static const TabEntry* find(const QString& key)
    {
        for (const TabEntry& tab : all()) {
            if (key == QLatin1String(tab.key))
                return &tab;
        }
        return nullptr;
    }
};

// A dialog to X (a plain window is not): the window manager learns its owner
// and keeps it in front of the main window.
frmBookInfo::frmBookInfo(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmBookInfo"));
    setWindowTitle(QStringLiteral("书刊信息"));
    resize(ui::TwipsSize(kFormWidth, kFormHeight));
    hitListFeed.progress.title = QStringLiteral("书刊查询");
    hitListFeed.firstBatchRows = 50;
    // Each batch reads its own hits' brief records: batches of a thousand
    // bring the progress window and its Cancel up within a few tens of
    // milliseconds of Enter, and list a whole list as fast as larger ones.
    hitListFeed.batchRows = 1000;
    buildControls();
}

frmBookInfo::~frmBookInfo() = default;

void frmBookInfo::buildControls()
{
    // The toolbar: the quick search's slot (path, box, copy switch), 查询
    // and 打印.
    tbStandard = new ui::CommandBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    auto* slot = new QWidget(this);
    cboQuickSearch = new QComboBox(slot);
    cboQuickSearch->setObjectName(QStringLiteral("cboQuickSearch"));
    cboQuickSearch->setEditable(false);
    const int rowHeight = std::max(cboQuickSearch->sizeHint().height(), ui::TwipsToScreenPixels(kSearchBoxHeight + 30));
    cboQuickSearch->setGeometry(0, 0, ui::TwipsToScreenPixels(kPathListWidth), rowHeight);
    txtQuickSearch = new ui::Grid(ui::GridKind::Flex, slot);
    txtQuickSearch->setObjectName(QStringLiteral("txtQuickSearch"));
    txtQuickSearch->setGeometry(ui::TwipsRect(kPathListWidth + 15, 15, kSearchBoxWidth, kSearchBoxHeight));
    chkOnly = new QCheckBox(QStringLiteral("仅显示本财产（条码）相关流通信息"), slot);
    chkOnly->setObjectName(QStringLiteral("chkOnly"));
    chkOnly->setChecked(true);
    const double chkLeft = kPathListWidth + 15 + kSearchBoxWidth + 90;
    chkOnly->setGeometry(ui::TwipsToScreenPixels(chkLeft), 0, ui::TwipsToScreenPixels(kOnlyWidth), rowHeight);
    slot->setFixedSize(ui::TwipsToScreenPixels(chkLeft + kOnlyWidth), rowHeight);
    ui::ImageList ilsMain;
    ilsMain.Add(QStringLiteral("Search"), FindToolIcon());
    static constexpr desk::ToolItem kItems[] = {
        {"Sep1", u"", ui::CommandStyle::Separator},  {"Quick", u"", ui::CommandStyle::Control},
        {"Sep2", u"", ui::CommandStyle::Separator},  {"Search", u"查询", ui::CommandStyle::Normal},
        {"Sep3", u"", ui::CommandStyle::Separator},  {"Print", u"打印", ui::CommandStyle::Normal},
    };
    desk::BuildStandardBand(*tbStandard, kItems, ilsMain, {slot, slot->width()});
    tbStandard->Item(QStringLiteral("Search")).SetToolTipText(QString());
    tbStandard->Item(QStringLiteral("Print")).SetToolTipText(QString());
    tbStandard->setGeometry(ui::TwipsToScreenPixels(45), ui::TwipsToScreenPixels(60),
                            ui::TwipsToScreenPixels(kFormWidth - 90), tbStandard->Height());
    On(tbStandard, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbStandard_ButtonClick(item); });
    On(cboQuickSearch, &QComboBox::activated, [this] { cboQuickSearch_Click(); });
    On(chkOnly, &QCheckBox::clicked, [this] { chkOnly_Click(); });
    On(txtQuickSearch, &ui::Grid::Click, [this] { StartQuickSearchEdit(); });
    On(txtQuickSearch, &ui::Grid::EnterCell, [this] { StartQuickSearchEdit(); });
    On(txtQuickSearch, &ui::Grid::GotFocus, [this] { StartQuickSearchEdit(); });
    On(txtQuickSearch, &ui::Grid::ChangeEdit, [this] {
        if (txtQuickSearch->Editing())
            txtQuickSearch->SetTextMatrix(1, 1, txtQuickSearch->EditText());
    });
    On(txtQuickSearch, &ui::Grid::KeyPressEdit, [this](int, int, int* keyAscii) { txtQuickSearch_KeyPressEdit(*keyAscii); });

    // The summary card.
    picInfo = new QFrame(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setGeometry(ui::TwipsRect(75, 480, kFormWidth - 150, kInfoHeight));
    vsBook = new ui::Grid(ui::GridKind::Flex, picInfo);
    vsBook->setObjectName(QStringLiteral("vsBook"));
    vsBook->SetRows(7);
    vsBook->SetCols(10);
    vsBook->SetFixedRows(0);
    vsBook->SetFixedCols(0);
    vsBook->SetScrollBars(ui::flexScrollBarNone);
    vsBook->SetEditable(ui::flexEDKbdMouse);
    vsBook->SetHighLight(ui::flexHighlightNever);
    vsBook->SetFocusRect(ui::flexFocusNone);
    for (const CardCell& cell : kCardCells)
        vsBook->SetTextMatrix(cell.row, cell.col, QString::fromUtf16(cell.label));
    On(vsBook, &ui::Grid::MouseDown, [this](int, int, int x, int y) { vsBook_MouseDown(x, y); });
    // Only the value cells may be edited (to select and copy their text).
    On(vsBook, &ui::Grid::BeforeEdit, [](int, int col, bool* cancel) { *cancel = col % 3 != 2; });

    // The result list.
    picList = new QFrame(this);
    picList->setObjectName(QStringLiteral("picList"));
    picList->setGeometry(ui::TwipsRect(75, 480 + kInfoHeight + 60, kFormWidth - 150, kListHeight));
    vsBookInfo = new ui::Grid(ui::GridKind::Flex, picList);
    vsBookInfo->setObjectName(QStringLiteral("vsBookInfo"));
    SetInfoGridLook(*vsBookInfo);
    On(vsBookInfo, &ui::Grid::Click, [this](int row, int) { vsBookInfo_Click(row); });
    On(vsBookInfo, &ui::Grid::KeyUp, [this](int* keyCode, int) { vsBookInfo_KeyUp(*keyCode); });
    On(vsBookInfo, &ui::Grid::MouseUp, [this](int, int, int x, int y) { ListGrid_MouseUp(*vsBookInfo, x, y); });

    buildTabArea();
    InitCardGrid();
    InitBookListGrid();
    LIB_InitFlexGrid(*txtQuickSearch);
    setTabOrder(cboQuickSearch, txtQuickSearch);
    Form_Resize();
}

void frmBookInfo::buildTabArea()
{
    picOtherInfo = new QFrame(this);
    picOtherInfo->setObjectName(QStringLiteral("picOtherInfo"));
    tbsBookInfo = new ui::TabStrip(picOtherInfo);
    tbsBookInfo->setObjectName(QStringLiteral("tbsBookInfo"));
    On(tbsBookInfo, &ui::TabStrip::Click, [this] { tbsBookInfo_Click(); });

    vsInfo = new ui::Grid(ui::GridKind::Flex, picOtherInfo);
    vsInfo->setObjectName(QStringLiteral("vsInfo"));
    SetInfoGridLook(*vsInfo);
    vsInfo->SetExplorerBar(ui::flexExSortShow);
    On(vsInfo, &ui::Grid::MouseUp, [this](int, int, int x, int y) { ListGrid_MouseUp(*vsInfo, x, y); });
    // Column 0 holds the count and opens the column menu: a header click
    // there sorts nothing, and sorting stays off until the menu has closed.
    On(vsInfo, &ui::Grid::BeforeSort, [this](int col, int, bool* cancel) {
        if (col == 0) {
            vsInfo->SetExplorerBar(ui::flexExNone);
            *cancel = true;
        }
    });
    vsItemInfo = new ui::Grid(ui::GridKind::Flex, picOtherInfo);
    vsItemInfo->setObjectName(QStringLiteral("vsItemInfo"));
    SetInfoGridLook(*vsItemInfo);
    vsItemInfo->hide();
    On(vsItemInfo, &ui::Grid::MouseUp, [this](int, int, int x, int y) { ListGrid_MouseUp(*vsItemInfo, x, y); });
    optInfo[0] = new QRadioButton(QStringLiteral("同种书刊"), picOtherInfo);
    optInfo[0]->setObjectName(QStringLiteral("optInfo0"));
    optInfo[1] = new QRadioButton(QStringLiteral("复本情况"), picOtherInfo);
    optInfo[1]->setObjectName(QStringLiteral("optInfo1"));
    optInfo[1]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        optInfo[static_cast<size_t>(i)]->adjustSize();
        optInfo[static_cast<size_t>(i)]->hide();
        On(optInfo[static_cast<size_t>(i)], &QRadioButton::clicked, [this, i] { optInfo_Click(i); });
    }
    txtMarc = new ui::Grid(ui::GridKind::Flex, picOtherInfo);
    txtMarc->setObjectName(QStringLiteral("txtMarc"));
    txtMarc->hide();
    // The MARC text is read only: an edit lets the worker select and copy
    // it, and what is typed is dropped.
    On(txtMarc, &ui::Grid::Click, [this] {
        if (txtMarc->Rows() > 1 && txtMarc->Cols() > 1) {
            txtMarc->SetActiveCell(1, 1);
            txtMarc->EditCell();
        }
    });
    On(txtMarc, &ui::Grid::ChangeEdit, [] {});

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
    fraDate->hide();
    On(cmdRefresh, &QPushButton::clicked, [this] { cmdRefresh_Click(); });
    On(cmdBak, &QPushButton::clicked, [this] { LendHistoryBak_Request(); });
    // Insert on the tab strip or the grid of the history tab: its backup.
    const auto insertKey = [this](const int* keyCode) {
        if (*keyCode == 45 && tbsBookInfo->SelectedKey() == kHistoryKey)
            LendHistoryBak_Request();
    };
    On(tbsBookInfo, &ui::TabStrip::KeyDown, [insertKey](int* keyCode, int) { insertKey(keyCode); });
    On(vsInfo, &ui::Grid::KeyDown, [insertKey](int* keyCode, int) { insertKey(keyCode); });
}

void frmBookInfo::InitCardGrid()
{
    vsBook->SetGridLines(ui::flexGridNone);
    vsBook->SetBackColor(ui::vbWindowBackground);
    vsBook->SetBackColorBkg(ui::vbWindowBackground);
    vsBook->SetSheetBorder(ui::vbWindowBackground);
}

void frmBookInfo::InitBookListGrid()
{
    GridRedrawOff redraw(*vsBookInfo);
    vsBookInfo->SetCols(12);
    vsBookInfo->SetRows(1);
    vsBookInfo->SetFixedRows(1);
    vsBookInfo->SetFixedCols(1);
    vsBookInfo->SetRowHeight(0, 300);
    vsBookInfo->SetColWidth(0, 300);
    vsBookInfo->SetTextMatrix(0, 0, QString());
    for (int col = 1; col <= 10; ++col) {
        vsBookInfo->SetTextMatrix(0, col, QString::fromUtf16(kListHeaders[col - 1]));
        vsBookInfo->SetColWidth(col, kColumnWidth);
    }
    vsBookInfo->SetTextMatrix(0, 11, QString());
    vsBookInfo->SetColHidden(11, true);
    vsBookInfo->SetBackColorBkg(ui::vbWindowBackground);
}

void frmBookInfo::subInitTabs()
{
    // Added silently: the strip's own choice of its first tab raises no
    // Click; the set-up selects the first tab itself once the lists are set.
    tbsBookInfo->Clear();
    for (const frmBookInfoTabs::TabEntry& tab : frmBookInfoTabs::all())
        tbsBookInfo->Add(QLatin1String(tab.key), QString::fromUtf16(tab.caption));
}

void frmBookInfo::pInitialize()
{
    const QPointer<frmBookInfo> self(this);
    LIB_CenterForm(*this, 0);
    m_blnClosing = false;
    InitCardGrid();
    InitBookListGrid();
    subInitTabs();
    BM_LoadSearchPaths();
    gstrSQL = QStringLiteral(" SELECT marc_rec_no FROM marc WHERE marc_rec_no = ") + LIB_SqlQuote(m_strMarcNo);
    BM_LoadBriefList(gstrSQL, 0);
    AddResultRow();
    m_lngBriefLoad = BM_BriefListLoad();
    if (!self || IsUnloaded())
        return;
    if (vsBookInfo->Rows() > 1)
        ShowCurrentRow();
    if (!self || IsUnloaded())
        return;
    m_strLastQuick.clear();
    m_strLastSeek.clear();

    cboQuickSearch->clear();
    const int paths = std::min<int>(gintSearchPathCount, static_cast<int>(gSearchPath.size()));
    for (int i = 0; i < paths; ++i)
        cboQuickSearch->addItem(gSearchPath[static_cast<size_t>(i)].Name);
    bool ok = false;
    int saved = rt::GetSetting(App::Title(), kSettingsSection, kQuickListKey, QStringLiteral("9")).trimmed().toInt(&ok);
    // A negative index, one past the list or a text that is no number: the
    // first path.
    if (!ok || saved < 0 || saved >= paths)
        saved = 0;
    cboQuickSearch->setCurrentIndex(paths > 0 ? saved : -1);
    // A Qt list does not signal an index set to the one it shows already:
    // the path change runs here in every case.
    cboQuickSearch_Click();

    cboLend->clear();
    cboLend->addItem(QStringLiteral("借阅时间范围"));
    cboLend->addItem(QStringLiteral("还书时间范围"));
    cboLend->setCurrentIndex(0);
    const QDate today = QDate::fromString(LIB_GetEnv(1).toText(), QStringLiteral("yyyy-MM-dd"));
    if (today.isValid()) {
        dtpTo->setDate(today);
        dtpFrom->setDate(today.addDays(-365));
    }

    txtQuickSearch->FinishEditing(false);
    txtQuickSearch->setGeometry(ui::TwipsRect(kPathListWidth + 15, 15, kSearchBoxWidth, kSearchBoxHeight));
    LIB_InitFlexGrid(*txtQuickSearch);
    txtQuickSearch->SetTextMatrix(1, 1, QString());

    tbsBookInfo->Select(1);
    if (!self || IsUnloaded())
        return;
    vsBookInfo->clearSelection();
    vsBookInfo->setCurrentIndex(QModelIndex());

    // A font setting the grids cannot take leaves them in the font they had.
    Trap([this] {
        LIB_SetGridFont(*vsBookInfo);
        LIB_SetGridFont(*vsInfo);
        LIB_SetGridFont(*vsItemInfo);
    });
    LIB_InitFlexGrid(*txtMarc);
    txtMarc->SetRowHeight(1, txtMarc->Height());
}

qint16 frmBookInfo::LoadBatchBriefs(const QStringList& marcNos, bool wholeList)
{
    if (m_strBriefSql.isEmpty() || marcNos.isEmpty())
        return 0;
    // A list of one batch: the search once more, as the subquery of one
    // read.
    if (wholeList)
        return BM_LoadBriefList(m_strBriefSql, 0);
    // Each batch of a longer list reads its own records only: however many
    // titles the search found, no read waits for all of them, and the
    // progress window's Cancel comes between two batches' reads.
    QStringList quoted;
    quoted.reserve(marcNos.size());
    for (const QString& marcNo : marcNos)
        quoted << LIB_SqlQuoteLookup(marcNo);
    return BM_LoadBriefList(quoted.join(u','), 0);
}

void frmBookInfo::AddResultRow()
{
    if (m_strMarcNo.isEmpty())
        return;
    AddResultRows({m_strMarcNo});
    // The row added is the current one.
    if (!IsUnloaded() && vsBookInfo->Rows() > 1)
        vsBookInfo->SetRow(vsBookInfo->Rows() - 1);
}

void frmBookInfo::AddResultRows(const QStringList& marcNos)
{
    if (marcNos.isEmpty())
        return;
    // A row that cannot be added closes the window, without a message.
    try {
        // The rows of a batch are added in one step: a list grown row by
        // row re-lays its header for every row.
        const int first = vsBookInfo->Rows();
        vsBookInfo->SetRows(first + static_cast<int>(marcNos.size()));
        for (int i = 0; i < marcNos.size(); ++i) {
            const int row = first + i;
            const QString& marcNo = marcNos.at(i);
            const BriefRec& brief = gBriefList.at(static_cast<size_t>(BM_FindBrief(marcNo)));
            const QString texts[] = {QString::number(row),
                                     brief.m_title,
                                     brief.m_author,
                                     brief.m_publisher,
                                     brief.m_isbn,
                                     GetDocTypeName(brief.doc_type_code),
                                     GetLanguageName(brief.lang_code),
                                     GetCountryName(brief.country_code),
                                     GetMarcTypeText(brief.marc_type),
                                     brief.m_call_no,
                                     GetBibStateText(brief.marc_use_flag),
                                     marcNo};
            for (int col = 0; col < 12; ++col)
                vsBookInfo->SetTextMatrix(row, col, texts[col]);
        }
    } catch (...) {
        Unload();
    }
}

bool frmBookInfo::ListHits(const std::function<void(const HitLister&)>& feed)
{
    const QPointer<frmBookInfo> self(this);
    bool closing = false;
    bool firstBatch = true;
    qsizetype listed = 0;
    {
        // The progress window is modal while it shows; before it does, the
        // rows listed must not be clicked nor a second search started.
        const InputFreeze freeze{tbStandard, cboQuickSearch, txtQuickSearch, chkOnly, vsBookInfo, tbsBookInfo};
        m_blnFilling = true;
        feed([&](const QStringList& marcNos, bool wholeList) {
            // Events run between batches, so that a close asked meanwhile
            // stops the list; not before the first, which shows at once:
            // what they would run there (the memory of the list a search
            // or a window closed before dropped, which on a long list takes
            // tens of milliseconds) comes behind the first screenful.
            if (!firstBatch)
                QCoreApplication::processEvents();
            if (!self || m_blnClosing || IsUnloaded()) {
                closing = true;
                return false;
            }
            {
                const GridRedrawOff redraw(*vsBookInfo);
                if (!marcNos.isEmpty())
                    m_strMarcNo = marcNos.constLast();
                // A failed read is reported and ends the list with the rows
                // listed so far.
                if (LoadBatchBriefs(marcNos, wholeList) < 0)
                    return false;
                AddResultRows(marcNos);
                m_lngBriefLoad = BM_BriefListLoad();
                listed += marcNos.size();
                if (!self || IsUnloaded()) {
                    closing = true;
                    return false;
                }
            }
            // The first screenful shows at once, while the rest is read.
            if (std::exchange(firstBatch, false))
                vsBookInfo->repaint();
            return true;
        });
        if (self)
            m_blnFilling = false;
    }
    if (!self || closing || m_blnClosing || IsUnloaded())
        return false;
    if (listed > 0 && vsBookInfo->Rows() > 1) {
        vsBookInfo->Select(1, 0, 1, vsBookInfo->Cols() - 1);
        vsBookInfo->SetRow(1);
        ShowCurrentRow();
    }
    return true;
}

void frmBookInfo::frmBookInfoSet()
{
    const qsizetype hits = gvarBookHits.RowCount();
    // No feed.grid: the window may be gone when a batch is handed back, so
    // each batch switches the list's drawing itself.
    const FeedOptions feed = hitListFeed;
    ListHits([&](const HitLister& list) {
        LIB_FeedHeldRows(
            hits,
            [&](qsizetype first, qsizetype count) {
                QStringList marcNos;
                marcNos.reserve(count);
                for (qsizetype r = first; r < first + count; ++r) {
                    QString marcNo = gvarBookHits(r + 2, 0).toText();
                    if (!marcNo.isEmpty())
                        marcNos.append(std::move(marcNo));
                }
                return list(marcNos, first == 0 && count == hits);
            },
            feed);
    });
}

void frmBookInfo::vsBookInfo_Click(int row)
{
    // A click on the header row leaves the current title as it is.
    if (row < vsBookInfo->FixedRows())
        return;
    ShowCurrentRow();
}

void frmBookInfo::vsBookInfo_KeyUp(int keyCode)
{
    // Up and Down move the current row; the row they reached is shown.
    if (keyCode == 38 || keyCode == 40)
        ShowCurrentRow();
}

void frmBookInfo::ShowCurrentRow()
{
    const int row = vsBookInfo->Row();
    if (row < 1 || row >= vsBookInfo->Rows())
        return;
    m_strMarcNo = vsBookInfo->TextMatrix(row, 11);
    // The tab is selected quietly here and loaded once below, whether or not
    // it was selected already.
    {
        const QSignalBlocker quiet(tbsBookInfo);
        tbsBookInfo->Select(kCallNoKey);
    }
    {
        GridRedrawOff redraw(*vsBook);
        for (const CardCell& cell : kCardCells)
            vsBook->SetTextMatrix(cell.row, cell.col + 1, vsBookInfo->TextMatrix(row, cell.listCol));
    }
    tbsBookInfo_Click();
}

// ---- The tabs ------------------------------------------------------------

void frmBookInfo::tbsBookInfo_Click()
{
    const QString key = tbsBookInfo->SelectedKey();
    if (key.isEmpty())
        return;
    LayoutTabArea(key);
    picOtherInfo->update();
    subSetTabHeaders(key);
    if (m_strMarcNo.isEmpty()) {
        vsInfo->SetRows(1);
        vsInfo->SetTextMatrix(0, 0, QString());
        return;
    }
    m_strBakMarcNo.clear();
    Screen.SetMousePointer(vbHourglass);
    const QPointer<frmBookInfo> self(this);
    // A loader's failure is reported; the tab keeps what it had listed.
    Trap([&] { RunLoader(key); });
    if (!self)
        return;
    const int rows = vsInfo->Rows();
    vsInfo->SetTextMatrix(0, 0, rows > 1 ? QString::number(rows - 1) : QString());
    if (rows > 1 && vsInfo->Cols() > 1)
        vsInfo->SetCellAlignment(1, 1, rows - 1, vsInfo->Cols() - 1, ui::flexAlignLeftCenter);
    tbsBookInfo->update();
    Screen.SetMousePointer(vbDefault);
}

void frmBookInfo::RunLoader(const QString& key)
{
    if (const frmBookInfoTabs::TabEntry* tab = frmBookInfoTabs::find(key))
        (this->*(tab->loader))();
}

void frmBookInfo::LayoutTabArea(const QString& key)
{
    const double clientTop = twips(tbsBookInfo->ClientTop());
    const double clientHeight = twips(tbsBookInfo->ClientHeight());
    const double width = widthOf(tbsBookInfo);
    if (key == kCallNoKey) {
        txtMarc->hide();
        fraDate->hide();
        for (QRadioButton* option : optInfo) {
            option->show();
            toFront(option);
        }
        place(optInfo[0], 75, clientTop + 90, widthOf(optInfo[0]), heightOf(optInfo[0]));
        place(optInfo[1], leftOf(optInfo[0]) + widthOf(optInfo[0]), clientTop + 90, widthOf(optInfo[1]),
              heightOf(optInfo[1]));
        const double gridTop = bottomOf(optInfo[0]) + 90;
        const double gridHeight = clientHeight - heightOf(optInfo[0]) - 210;
        place(vsInfo, 75, gridTop, width - 180, gridHeight);
        place(vsItemInfo, 75, gridTop, width - 180, gridHeight);
        const bool copies = optInfo[1]->isChecked();
        vsInfo->setVisible(!copies);
        vsItemInfo->setVisible(copies);
        toFront(copies ? vsItemInfo : vsInfo);
    } else if (key == kMarcKey) {
        for (QRadioButton* option : optInfo)
            option->hide();
        vsItemInfo->hide();
        fraDate->hide();
        txtMarc->show();
        toFront(txtMarc);
        place(txtMarc, 75, clientTop + 90, width - 180, clientHeight - 120);
        if (txtMarc->Rows() > 1 && clientHeight - 120 >= 0)
            txtMarc->SetRowHeight(1, static_cast<int>(clientHeight - 120));
    } else if (key == kHistoryKey) {
        for (QRadioButton* option : optInfo)
            option->hide();
        vsItemInfo->hide();
        txtMarc->hide();
        fraDate->show();
        place(fraDate, 75, clientTop + 15, widthOf(fraDate), heightOf(fraDate));
        vsInfo->show();
        toFront(vsInfo);
        place(vsInfo, 75, bottomOf(fraDate) + 90, width - 180, clientHeight - heightOf(fraDate) - 210);
    } else {
        for (QRadioButton* option : optInfo)
            option->hide();
        vsItemInfo->hide();
        txtMarc->hide();
        fraDate->hide();
        vsInfo->show();
        toFront(vsInfo);
        place(vsInfo, 75, clientTop + 90, width - 180, clientHeight - 120);
    }
    // The history tab tells how its backup rows are shown.
    tbsBookInfo->setToolTip(key == kHistoryKey ? QStringLiteral("按 Insert 键可显示借阅历史备份表中的借阅历史记录")
                                               : QString());
}

void frmBookInfo::subSetTabHeaders(const QString& key)
{
    m_lngLocaColWidth = savedLocaColWidth();
    const frmBookInfoTabs::TabEntry* tab = frmBookInfoTabs::find(key);
    static const std::vector<const char16_t*> none;
    const std::vector<const char16_t*>& headers = tab ? tab->headers : none;
    {
        GridRedrawOff redraw(*vsInfo);
        vsInfo->Clear();
        vsInfo->SetCols(static_cast<int>(headers.size()) + 1);
        vsInfo->SetRows(1);
        vsInfo->SetFixedRows(1);
        vsInfo->SetFixedCols(0);
        vsInfo->SetRowHeight(0, 300);
        vsInfo->SetColWidth(0, 300);
        vsInfo->SetColHidden(0, false);
        int col = 1;
        for (const char16_t* header : headers) {
            vsInfo->SetColWidth(col, kColumnWidth);
            vsInfo->SetTextMatrix(0, col, QString::fromUtf16(header));
            vsInfo->SetColHidden(col, false);
            ++col;
        }
        vsInfo->SetForeColor(0x000000);
        vsInfo->SetBackColorBkg(ui::vbWindowBackground);
        vsInfo->SetSheetBorder(ui::vbWindowBackground);
    }
    if (key == kCallNoKey) {
        GridRedrawOff redraw(*vsItemInfo);
        // Columns hidden with the column menu stay hidden here.
        std::vector<bool> hidden(21, false);
        for (int col = 0; col < std::min(vsItemInfo->Cols(), 21); ++col)
            hidden[static_cast<size_t>(col)] = vsItemInfo->ColHidden(col);
        vsItemInfo->Clear();
        vsItemInfo->SetCols(21);
        vsItemInfo->SetRows(1);
        vsItemInfo->SetFixedRows(1);
        vsItemInfo->SetFixedCols(0);
        vsItemInfo->SetRowHeight(0, 300);
        vsItemInfo->SetColWidth(0, 300);
        for (int col = 1; col <= 20; ++col) {
            vsItemInfo->SetColWidth(col, col == 5 ? m_lngLocaColWidth : kColumnWidth);
            vsItemInfo->SetTextMatrix(0, col, QString::fromUtf16(kCopyHeaders[col - 1]));
            vsItemInfo->SetColHidden(col, hidden[static_cast<size_t>(col)]);
        }
        vsItemInfo->SetBackColorBkg(ui::vbWindowBackground);
        vsItemInfo->SetSheetBorder(ui::vbWindowBackground);
    }
}

QString frmBookInfo::CopyRestriction() const
{
    if (!chkOnly->isVisibleTo(const_cast<frmBookInfo*>(this)) || !chkOnly->isChecked())
        return QString();
    const QString code = SelectedPathCode();
    const QString term = rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper();
    if (code == u"92")
        return QStringLiteral(" AND item.prop_no LIKE ") + LIB_SqlQuoteLookup(term + u'%');
    if (code == u"93")
        return QStringLiteral(" AND item.bar_code LIKE ") + LIB_SqlQuoteLookup(term + u'%');
    return QString();
}

// ---- The quick search ----------------------------------------------------

QString frmBookInfo::SelectedPathCode() const
{
    const int index = cboQuickSearch->currentIndex();
    if (index < 0 || index >= static_cast<int>(gSearchPath.size()))
        return QString();
    return gSearchPath[static_cast<size_t>(index)].Code;
}

void frmBookInfo::StartQuickSearchEdit()
{
    if (txtQuickSearch->Rows() < 2 || txtQuickSearch->Cols() < 2 || txtQuickSearch->Editing())
        return;
    txtQuickSearch->SetActiveCell(1, 1);
    txtQuickSearch->EditCell();
}

void frmBookInfo::cboQuickSearch_Click()
{
    StartQuickSearchEdit();
    m_strLastQuick.clear();
    m_strLastSeek.clear();
    chkOnly->hide();
    const QString code = SelectedPathCode();
    if (code == u"92") {
        chkOnly->setText(QStringLiteral("仅显示本财产相关流通信息"));
        chkOnly->show();
    } else if (code == u"93") {
        chkOnly->setText(QStringLiteral("仅显示本条码相关流通信息"));
        chkOnly->show();
    }
}

void frmBookInfo::txtQuickSearch_KeyPressEdit(int& keyAscii)
{
    if (keyAscii != 13)
        return;
    // Enter searches and does nothing else: no button of the window takes it.
    keyAscii = 0;
    QuickSearchEnter();
}

void frmBookInfo::QuickSearchEnter()
{
    if (m_blnFilling)
        return;
    const QPointer<frmBookInfo> self(this);
    if (SelectedPathCode() == u"93") {
        if (txtQuickSearch->Editing())
            txtQuickSearch->SetTextMatrix(1, 1, txtQuickSearch->EditText());
        else
            txtQuickSearch->SetActiveCell(1, 1);
        const QString barcode = rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper();
        if (barcode.isEmpty())
            return;
        // The box shows the barcode as it is searched.
        txtQuickSearch->SetTextMatrix(1, 1, barcode);
        if (txtQuickSearch->Editing())
            txtQuickSearch->SetEditText(barcode);
    }
    const qint64 hits = intQuickSearch();
    if (!self)
        return;
    if (hits != 0) {
        if (!IsUnloaded())
            m_strLastQuick = rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper();
        return;
    }
    LIB_ShowMsg(QStringLiteral("IBM001"), 0);
}

qint64 frmBookInfo::intQuickSearch()
{
    try {
        if (cboQuickSearch->currentIndex() < 0)
            return 0;
        const QString code = SelectedPathCode();
        const QString term = QuickSearchTerm(code, txtQuickSearch->TextMatrix(1, 1));
        if (term.isEmpty())
            return 0;
        gstrSQL = QuickSearchStatement(code, term);
        const QString search = gstrSQL;
        // The hits are listed as the search reads them: the first screenful
        // does not wait for the whole search, which may find half the
        // library. The hits' brief records are read as the list is filled.
        // The rows are read as the index holds them and each record listed
        // at its first row, so that no server gathers every hit before it
        // hands the first.
        const QString rows = QuickSearchRowsStatement(code, term);
        m_strBriefSql = search;
        Screen.SetMousePointer(vbHourglass);
        // The feed's own copy: the window may be gone before the feed ends.
        FeedOptions feed = hitListFeed;
        // A list long enough for the progress window is counted then, so
        // that the worker sees how many titles it holds; a count that fails
        // leaves the bar without its end.
        feed.progress.count = [search]() -> qsizetype {
            SelectResult counted;
            if (LIB_DB_Select(QStringLiteral("SELECT count(*) FROM (") + search + QStringLiteral(") hits"), counted, 0) != 0 ||
                counted.RowCount() < 1)
                return 0;
            return counted(2, 0).toLong();
        };
        const int firstRows = feed.firstBatchRows > 0 ? std::min(feed.firstBatchRows, feed.batchRows) : feed.batchRows;
        const QPointer<frmBookInfo> self(this);
        QStringList found;
        QSet<QString> met;
        SelectResult firstBatch;
        qint16 fed = 0;
        ListHits([&](const HitLister& list) {
            fed = LIB_DB_SelectFeed(
                rows,
                [&](const SelectResult& batch) {
                    const bool first = found.isEmpty();
                    if (first) {
                        // A search that finds titles replaces the list.
                        Screen.SetMousePointer(vbDefault);
                        vsBookInfo->SetRows(1);
                        firstBatch = batch;
                    }
                    QStringList marcNos;
                    marcNos.reserve(batch.RowCount());
                    for (qsizetype r = 0; r < batch.RowCount(); ++r) {
                        QString marcNo = batch(r + 2, 0).toText();
                        // A record matching by two of its terms is listed once.
                        if (met.contains(marcNo))
                            continue;
                        met.insert(marcNo);
                        found.append(marcNo);
                        if (!marcNo.isEmpty())
                            marcNos.append(std::move(marcNo));
                    }
                    // A first batch that is not full is the whole list.
                    return list(marcNos, first && batch.RowCount() < firstRows);
                },
                feed);
        });
        Screen.SetMousePointer(vbDefault);
        gvarBookHits = HitsOf(firstBatch, found);
        if (!self)
            return found.size();
        m_strBriefSql.clear();
        // The rows listed before a failure stay.
        if (fed < 0)
            LIB_ErrorHandle();
        return found.size();
    } catch (...) {
        // A failure of the search itself closes the window.
        Screen.SetMousePointer(vbDefault);
        Unload();
        return 0;
    }
}

// ---- The other events ----------------------------------------------------

void frmBookInfo::tbStandard_ButtonClick(ui::CommandItem* button)
{
    if (!button)
        return;
    const QString& key = button->Key();
    if (key == u"Search") {
        if (txtQuickSearch->Editing())
            txtQuickSearch->SetTextMatrix(1, 1, txtQuickSearch->EditText());
        if (!rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper().isEmpty())
            QuickSearchEnter();
        else
            cmdBookSeek_Click();
    } else if (key == u"Print") {
        subPrintInfo();
    }
}

void frmBookInfo::optInfo_Click(int index)
{
    ui::Grid* shown = index == 0 ? vsInfo : vsItemInfo;
    ui::Grid* hidden = index == 0 ? vsItemInfo : vsInfo;
    shown->show();
    toFront(shown);
    hidden->hide();
}

void frmBookInfo::chkOnly_Click()
{
    tbsBookInfo_Click();
}

void frmBookInfo::vsBook_MouseDown(int x, int y)
{
    Q_UNUSED(y);
    int col = -1;
    for (int c = 0; c < vsBook->Cols(); ++c) {
        if (x >= vsBook->ColPos(c) && x < vsBook->ColPos(c) + vsBook->ColWidth(c)) {
            col = c;
            break;
        }
    }
    const int row = vsBook->MouseRow();
    if (col % 3 != 2 || row < 0)
        return;
    vsBook->SetActiveCell(row, col);
    vsBook->EditCell();
}

void frmBookInfo::cmdRefresh_Click()
{
    const QString from = dtpFrom->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = dtpTo->date().toString(QStringLiteral("yyyy-MM-dd"));
    Screen.SetMousePointer(vbHourglass);
    const int col = cboLend->currentIndex() == 0 ? 9 : 10;
    const QPointer<frmBookInfo> self(this);
    int shown = 0;
    for (int row = 1; row < vsInfo->Rows(); ++row) {
        QCoreApplication::processEvents();
        // Closed meanwhile: nothing more is touched.
        if (!self || IsUnloaded())
            return;
        if (row >= vsInfo->Rows() || col >= vsInfo->Cols())
            break;
        const QString text = vsInfo->TextMatrix(row, col).left(10);
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        const QString day = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : text;
        const bool inside = from <= day && day <= to;
        vsInfo->SetRowHidden(row, !inside);
        shown += inside ? 1 : 0;
    }
    vsInfo->SetTextMatrix(0, 0, QString::number(shown));
    Screen.SetMousePointer(vbDefault);
}

void frmBookInfo::ListGrid_MouseUp(ui::Grid& grid, int x, int y)
{
    if (!InCornerCell(grid, x, y))
        return;
    const QPointer<frmBookInfo> self(this);
    mnuPopup.Show(grid);
    if (self && &grid == vsInfo)
        vsInfo->SetExplorerBar(ui::flexExSortShow);
}

void frmBookInfo::subPrintInfo()
{
    const QString key = tbsBookInfo->SelectedKey();
    // The MARC text is no list.
    if (key.isEmpty() || key == kMarcKey)
        return;
    ui::Grid& grid = key == kCallNoKey && !optInfo[0]->isChecked() ? *vsItemInfo : *vsInfo;
    PrintInfoGrid(grid, QStringLiteral("书刊信息"), tbsBookInfo->Caption(tbsBookInfo->SelectedIndex()));
}

// ---- Activation, closing, layout -----------------------------------------

void frmBookInfo::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsUnloaded() && !m_blnFilling)
        txtQuickSearch->setFocus();
}

void frmBookInfo::QueryUnload(bool& cancel)
{
    Q_UNUSED(cancel);
    // Stops a hit list being listed.
    m_blnClosing = true;
}

void frmBookInfo::FormUnload()
{
    // The last search's hits and their brief records are listed by now; no
    // other window reads them, and a search of half the library holds tens
    // of megabytes. The brief records stay when another window has loaded
    // its own since.
    gvarBookHits = SelectResult();
    if (BM_BriefListLoad() == m_lngBriefLoad)
        BM_ReleaseBriefList();
    const int index = std::max(cboQuickSearch->currentIndex(), 0);
    rt::SaveSetting(App::Title(), kSettingsSection, kQuickListKey, QString::number(index));
    if (vsItemInfo->Cols() > 5)
        rt::SaveSetting(App::Title(), kSettingsSection, kLocaColKey, QString::number(vsItemInfo->ColWidth(5)));
}

void frmBookInfo::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    Form_Resize();
}

void frmBookInfo::Form_Resize()
{
    if (!picOtherInfo)
        return;
    const double w = twips(width());
    const double h = twips(height());
    // A toolbar taller than the design pushes the panels down by what it
    // takes more, so that it never covers the card.
    const double infoTop = std::max(480.0, twips(tbStandard->geometry().bottom() + 3));
    place(picInfo, 75, infoTop, w - 150, heightOf(picInfo));
    place(vsBook, 0, 0, widthOf(picInfo), heightOf(picInfo));
    place(picList, 75, bottomOf(picInfo) + 60, w - 150, heightOf(picList));
    place(vsBookInfo, 30, 30, widthOf(picList) - 60, heightOf(picList) - 60);
    place(picOtherInfo, 75, bottomOf(picList) + 60, w - 150, h - bottomOf(picList) - 120);
    place(tbsBookInfo, 30, 30, widthOf(picOtherInfo) - 60, heightOf(picOtherInfo) - 60);
    const QString key = tbsBookInfo->SelectedKey();
    LayoutTabArea(key.isEmpty() ? QStringLiteral("BaseInfo") : key);
    LayoutCard();
}

void frmBookInfo::LayoutCard()
{
    const double gridWidth = vsBook->Width();
    const double gridHeight = vsBook->Height();
    for (int k = 0; k <= 9; k += 3)
        vsBook->SetColWidth(k, 200);
    const double valueWidth = std::round((gridWidth - 3600 - 400 - 150) / 3);
    for (int k = 1; k <= 7; k += 3) {
        vsBook->SetColWidth(k, 1000);
        if (valueWidth >= 0)
            vsBook->SetColWidth(k + 1, static_cast<int>(valueWidth));
    }
    vsBook->SetRowHeight(0, 200);
    vsBook->SetRowHeight(6, 200);
    const double spacer = std::round((gridHeight - 600 - 2.0 * vsBook->RowHeight(1)) / 2);
    if (spacer >= 0) {
        vsBook->SetRowHeight(2, static_cast<int>(spacer));
        vsBook->SetRowHeight(4, static_cast<int>(spacer));
    }
}
