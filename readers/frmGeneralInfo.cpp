/*
 * Builds and runs the union card window: a tab strip whose four tabs, numbered from 1, each show
 * one group box. The first box holds 27 read-only text boxes, of which the 19 in kDetailCells are
 * placed and shown; the other three boxes hold a list grid each. Form_Load selects tab 1 once the
 * opener has set G_Cert_id, and every tab click hides the other frames and reads its page afresh
 * through inetGeneral. Each loader waits on the service, so a close can come meanwhile:
 * QueryUnload cancels the request and sets m_closeAsked, the loader checks a QPointer to the
 * window before touching anything, and tabGeneral_Click unloads through closeIfAsked once the
 * loader has returned.
 */
#include "readers/frmGeneralInfo.h"

#include "core/config.h"
#include "core/formhelpers.h"
#include "core/gridfill.h"
#include "core/readerpassword.h"
#include "core/texthelpers.h"
#include "platform/net/inet.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/twips.h"
#include "readers/unioncard.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// The window's fixed client size in twips; the tab strip is inset 60 twips on each side of it.
constexpr double kGeneralInfoFormWidth = 9300;
constexpr double kGeneralInfoFormHeight = 4500;

// The card's fields among the 27: their captions are lblRedrCertCaption.
constexpr std::array<int, 4> kCardFields = {22, 23, 24, 25};
// Indices into the 27 fields of a detail reply, in the order the service sends them.
constexpr int kPasswordField = 16;
constexpr int kReaderStateField = 21;
constexpr int kCardStateField = 25;

// A caption and its box on the detail page: the field, its caption, the
// line (0 to 7) and the column (0 to 2) it starts in, and how many columns
// its box spans.
struct DetailCell {
    int field;
    const char16_t* caption;
    int line;
    int col;
    int span;
};
constexpr std::array<DetailCell, 19> kDetailCells = {{
    {0, u"通用证件号：", 0, 0, 1},
    {22, u"通用条码号：", 0, 1, 1},
    {2, u"姓    名：", 0, 2, 1},
    {16, u"密    码：", 1, 0, 1},
    {23, u"生效日期：", 1, 1, 1},
    {24, u"失效日期：", 1, 2, 1},
    {5, u"单    位：", 2, 0, 2},
    {1, u"馆 标 识：", 2, 2, 1},
    {12, u"EMAIL   ：", 3, 0, 2},
    {15, u"罚款金额：", 3, 2, 1},
    {20, u"押    金：", 4, 0, 1},
    {18, u"注册日期：", 4, 1, 1},
    {19, u"注销日期：", 4, 2, 1},
    {13, u"总借阅数：", 5, 0, 1},
    {14, u"年借阅数：", 5, 1, 1},
    {26, u"经 手 人：", 5, 2, 1},
    {17, u"附    注：", 6, 0, 3},
    {21, u"读者状态：", 7, 0, 1},
    {25, u"证件状态：", 7, 1, 1},
}};
// The detail page's grid of lines, in twips inside its frame.
constexpr double kCellLeft = 120;
constexpr double kCellTop = 360;
constexpr double kCaptionWidth = 1140;
constexpr double kBoxWidth = 1710;
constexpr double kColumnPitch = 2950;
constexpr double kLinePitch = 390;
constexpr double kBoxHeight = 300;

struct ListColumn {
    const char16_t* caption;
    int width;
};
// The columns every list page starts with (5, Marc记录号, hidden).
const std::vector<ListColumn> kItemColumns = {
    {u"财产号", 1100}, {u"证件号", 1100}, {u"图书馆代码", 1000}, {u"借书处名称", 1200}, {u"Marc记录号", 1100},
    {u"题名", 2400},   {u"责任者", 1400}, {u"出版社", 1600},     {u"出版年", 700},      {u"索书号", 1400},
};
// Each page's own columns come after the ten item columns. So a Lend grid has 15 columns with 应还日期
// in column 13, and a Debt grid has 17 with 处理状态 in column 16.
const std::vector<ListColumn> kLendColumns = {
    {u"工号", 900}, {u"借书日期", 1800}, {u"应还日期", 1800}, {u"续借日期", 1800}, {u"续借次数", 900}};
const std::vector<ListColumn> kLendHistColumns = {
    {u"借书人员", 900}, {u"借书日期", 1800}, {u"还书人员", 900}, {u"还书日期", 1800}};
const std::vector<ListColumn> kDebtColumns = {{u"应罚款额", 900}, {u"实罚款额", 900}, {u"违章原因", 1400},
                                              {u"违章产生日期", 1800}, {u"工作人员", 900}, {u"处理状态", 900},
                                              {u"处理时间", 1800}};
// Grid columns counted from 1: 5 is Marc记录号, 13 the loan's 应还日期 and 16 the fine's 处理状态.
constexpr int kHiddenMarcColumn = 5;
constexpr int kLendDueColumn = 13;
constexpr int kDebtStateColumn = 16;
// A count the service gives beyond any list it keeps is not believed: the
// grid would hold that many empty rows.
constexpr double kMostRows = 100000;

// Gives a list grid the ten item columns followed by the page's own, with captions in header row 0
// and no data rows.
void setUpListGrid(ui::Grid& grid, const std::vector<ListColumn>& tail)
{
    std::vector<ListColumn> columns = kItemColumns;
    columns.insert(columns.end(), tail.begin(), tail.end());
    grid.SetMaxCols(static_cast<int>(columns.size()));
    // Row 0 keeps the captions, so MaxRows 0 means an empty list.
    grid.SetMaxRows(0);
    for (int col = 1; col <= static_cast<int>(columns.size()); ++col) {
        const ListColumn& column = columns[static_cast<size_t>(col - 1)];
        grid.SetTextMatrix(0, col, QString::fromUtf16(column.caption));
        grid.SetColWidth(col, column.width);
    }
    grid.SetOperationMode(ui::SpreadOperationMode::SingleSelect);
}

// A state field: 1 有效, 2 挂失 where the card's states are asked, any other
// number (or a text that is none) 注销.
QString stateText(const QString& field, bool card)
{
    // Example: "2" gives 挂失 for the card's state but 注销 for the reader's state.
    const std::optional<double> value = rt::ParseNumber(field);
    if (value && *value == 1)
        return QStringLiteral("有效");
    if (card && value && *value == 2)
        return QStringLiteral("挂失");
    return QStringLiteral("注销");
}

}  // namespace

// A fixed-size dialog with only a title bar, a system menu and a close button. Its size is set
// from the same constants buildControls uses to place the tab strip, so it is set first.
frmGeneralInfo::frmGeneralInfo(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmGeneralInfo"));
    setWindowTitle(QStringLiteral("通用证信息"));
    setFixedSize(ui::TwipsSize(kGeneralInfoFormWidth, kGeneralInfoFormHeight));
    buildControls();
    // The opener sets G_Cert_id between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmGeneralInfo::~frmGeneralInfo() = default;

void frmGeneralInfo::buildControls()
{
    // Every query is handed this control, and QueryUnload asks it whether a request is running and
    // cancels it.
    inetGeneral = new net::InetControl(this);
    tabGeneral = new ui::TabStrip(this);
    tabGeneral->setObjectName(QStringLiteral("tabGeneral"));
    tabGeneral->setGeometry(ui::TwipsRect(60, 60, kGeneralInfoFormWidth - 120, kGeneralInfoFormHeight - 120));
    // The strip numbers its tabs from 1, while fraInfo is indexed from 0; tabGeneral_Click bridges
    // the two.
    const char16_t* pages[4] = {u"详细信息", u"借阅信息", u"借阅历史", u"超期罚款"};
    for (int page = 0; page < 4; ++page) {
        tabGeneral->Add(QString(), QString::fromUtf16(pages[page]));
        auto* frame = new QGroupBox(QString::fromUtf16(pages[page]), this);
        frame->setObjectName(QStringLiteral("fraInfo%1").arg(page));
        fraInfo[static_cast<size_t>(page)] = frame;
    }

    QGroupBox* details = fraInfo[0];
    // All 27 boxes are made, and all start hidden. Only those a DetailCell places are shown below,
    // so every field of a reply has a box to write into.
    for (int field = 0; field < 27; ++field) {
        auto* box = new QLineEdit(details);
        box->setObjectName(QStringLiteral("txtGeneral%1").arg(field));
        box->setReadOnly(true);
        box->hide();
        txtGeneral[static_cast<size_t>(field)] = box;
    }
    // The tab order follows kDetailCells: line by line, left to right.
    QWidget* previous = nullptr;
    for (const DetailCell& cell : kDetailCells) {
        const bool card = std::find(kCardFields.begin(), kCardFields.end(), cell.field) != kCardFields.end();
        auto* caption = new QLabel(QString::fromUtf16(cell.caption), details);
        // The four card fields get lblRedrCertCaption names and array slots, the rest get
        // lblRedrCaption ones, each indexed by field number. Slots of fields without a caption
        // stay null.
        caption->setObjectName(QStringLiteral("%1%2").arg(card ? u"lblRedrCertCaption" : u"lblRedrCaption").arg(cell.field));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const double left = kCellLeft + cell.col * kColumnPitch;
        const double top = kCellTop + cell.line * kLinePitch;
        caption->setGeometry(ui::TwipsRect(left, top, kCaptionWidth, kBoxHeight));
        (card ? lblRedrCertCaption : lblRedrCaption)[static_cast<size_t>(cell.field)] = caption;
        QLineEdit* box = txtGeneral[static_cast<size_t>(cell.field)];
        // A span adds one column pitch per extra column: span 2 gives 1710 + 2950 = 4660, and 附注
        // with span 3 gives 7610.
        const double width = kBoxWidth + (cell.span - 1) * kColumnPitch;
        box->setGeometry(ui::TwipsRect(left + kCaptionWidth, top, width, kBoxHeight));
        box->show();
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }

    // Each list grid lives in the frame of its page, so showing that frame shows the grid.
    auto newGrid = [this](int page, const char* name, const std::vector<ListColumn>& tail) {
        auto* grid = new ui::Grid(ui::GridKind::Spread, fraInfo[static_cast<size_t>(page)]);
        grid->setObjectName(QString::fromLatin1(name));
        setUpListGrid(*grid, tail);
        return grid;
    };
    spdLend = newGrid(1, "spdLend", kLendColumns);
    spdLendHist = newGrid(2, "spdLendHist", kLendHistColumns);
    spdDebt = newGrid(3, "spdDebt", kDebtColumns);

    // Placed now, and again in Form_Load after the window has been centred.
    placePages();
    fraInfo[0]->show();
    for (int page = 1; page < 4; ++page)
        fraInfo[static_cast<size_t>(page)]->hide();
    On(tabGeneral, &ui::TabStrip::Click, [this] { tabGeneral_Click(); });
}

void frmGeneralInfo::placePages()
{
    // All four frames share the tab strip's client area and are told apart only by which one is
    // visible.
    const QRect client = tabGeneral->ClientRect();
    for (QGroupBox* frame : fraInfo)
        frame->setGeometry(client);
    for (ui::Grid* grid : {spdLend, spdLendHist, spdDebt}) {
        const QRect inside = grid->parentWidget()->contentsRect();
        // The grid fills its frame's contents, inset 6 pixels on the left and right, 4 on top and
        // 6 at the bottom.
        grid->setGeometry(inside.adjusted(6, 4, -6, -6));
    }
}

void frmGeneralInfo::Form_Load()
{
    LIB_CenterForm(*this, 0);
    placePages();
    // Selecting page 0 reads it, as a click on its tab would.
    const QPointer<frmGeneralInfo> self(this);
    // Tab 1 is page 0. Its loader waits on the service, and the window may be closed or asked to
    // close meanwhile, hence the checks that follow.
    tabGeneral->Select(1);
    if (!self || IsUnloaded() || m_closeAsked)
        return;
    LIB_SetGridFont(*spdLend);
    LIB_SetGridFont(*spdLendHist);
    LIB_SetGridFont(*spdDebt);
    txtGeneral[0]->setFocus();
}

void frmGeneralInfo::tabGeneral_Click()
{
    // Tabs count from 1: tab 1 gives page 0 and tab 4 gives page 3. Any other index hides every
    // frame and reads nothing.
    const int page = tabGeneral->SelectedIndex() - 1;
    for (int other = 0; other < 4; ++other)
        fraInfo[static_cast<size_t>(other)]->setVisible(other == page);
    switch (page) {
    case 0:
        subLoadGeneralDetail();
        break;
    case 1:
        subLoadGeneralLend();
        break;
    case 2:
        subLoadGeneralLendHist();
        break;
    case 3:
        subLoadGeneralDebt();
        break;
    default:
        break;
    }
    // Runs only after the loader, so that a close asked during its request unloads once nothing of
    // that loader is still running.
    closeIfAsked();
}

void frmGeneralInfo::QueryUnload(bool& cancel)
{
    // With no request running, the close goes ahead at once.
    if (!inetGeneral->StillExecuting())
        return;
    cancel = true;
    m_closeAsked = true;
    inetGeneral->Cancel();
}

void frmGeneralInfo::closeIfAsked()
{
    // The flag is cleared before unloading, so a later call does nothing.
    if (m_closeAsked && !IsUnloaded()) {
        m_closeAsked = false;
        Unload();
    }
}

void frmGeneralInfo::subLoadGeneralDetail()
{
    const QPointer<frmGeneralInfo> self(this);
    // rest holds the reply, and each LIB_GetToken call below takes the next field off its front.
    // An empty reply leaves the boxes as they were.
    QString rest = QueryGeneralCert(G_Cert_id, QStringLiteral("CERT_ID"), *inetGeneral);
    // Closed while the service was asked: nothing more is touched.
    if (!self || IsUnloaded() || rest.isEmpty())
        return;
    std::array<QString, 27> fields;
    for (QString& field : fields)
        field = LIB_GetToken(rest, QString(kUnionFieldSep));
    for (int i = 0; i < 27; ++i)
        txtGeneral[static_cast<size_t>(i)]->setText(fields[static_cast<size_t>(i)]);
    // The password is never shown, only whether one is set.
    if (!fields[kPasswordField].isEmpty())
        txtGeneral[kPasswordField]->setText(kReaderPasswordMask);
    // The state fields are shown as words rather than numbers.
    txtGeneral[kReaderStateField]->setText(stateText(fields[kReaderStateField], false));
    txtGeneral[kCardStateField]->setText(stateText(fields[kCardStateField], true));
}

void frmGeneralInfo::subLoadGeneralLend()
{
    loadList(*spdLend, 1);
}

void frmGeneralInfo::subLoadGeneralLendHist()
{
    loadList(*spdLendHist, 2);
}

void frmGeneralInfo::subLoadGeneralDebt()
{
    loadList(*spdDebt, 3);
}

void frmGeneralInfo::loadList(ui::Grid& grid, qint16 kind)
{
    const QPointer<frmGeneralInfo> self(this);
    const QString today = LIB_GetEnv(1).toText();
    // The old rows go before the request, so a failed or empty reply leaves the page empty.
    grid.SetMaxRows(0);
    // Marc记录号 is hidden again at every load.
    grid.SetColHidden(kHiddenMarcColumn, true);
    QString rest = QueryGeneralReader(G_Cert_id, kind, *inetGeneral);
    if (!self || IsUnloaded() || rest.isEmpty())
        return;
    // The reply starts with a row count and a message, followed by records split by
    // kUnionRecordSep and fields split by kUnionFieldSep. A count that is no number leaves the
    // list empty.
    const std::optional<double> count = rt::ParseNumber(LIB_GetToken(rest, QString(kUnionFieldSep)));
    m_strMessage = LIB_GetToken(rest, QString(kUnionFieldSep));
    if (!count)
        return;
    // The count is rounded half to even and then capped: 2.5 gives 2 rows, and 250000 gives
    // 100000. Records beyond the count are dropped, and rows beyond the records stay empty.
    const int rows = static_cast<int>(std::min(rt::BankersRound(*count), kMostRows));
    if (rows <= 0)
        return;
    const GridRedrawOff redraw(grid);
    grid.SetMaxRows(rows);
    const QStringList records = rest.split(kUnionRecordSep);
    for (int r = 0; r < rows && r < records.size(); ++r) {
        const QStringList fields = records.at(r).split(kUnionFieldSep);
        // Fields beyond the grid's columns fall outside it and are dropped.
        for (int c = 0; c < fields.size() && c < grid.MaxCols(); ++c)
            grid.SetTextMatrix(r + 1, c + 1, fields.at(c));
    }
    // The loan history is not coloured.
    if (kind == 2)
        return;
    for (int row = 1; row <= rows; ++row) {
        bool red = false;
        if (kind == 1)
            red = grid.TextMatrix(row, kLendDueColumn) < today;
        else
            red = grid.TextMatrix(row, kDebtStateColumn) == u"0";
        // The colour covers the whole row, from column 1 to the last.
        grid.SetCellForeColor(row, 1, row, grid.MaxCols(), red ? ui::vbRed : ui::vbBlack);
    }
}
