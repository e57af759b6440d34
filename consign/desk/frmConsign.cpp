#include "consign/desk/frmConsign.h"

#include "circrules/barreadrule.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/deskshared.h"
#include "consign/desk/frmRedrAuth.h"
#include "consign/desk/frmRedrDetail.h"
#include "consign/desk/frmRedrRule.h"
#include "consign/desk/titlesearch.h"
#include "core/appinfo.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/sysparams.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/ownedwindows.h"
#include "platform/ui/readonlypanel.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"
#include "shell/frmAdmAuth.h"
#include "shell/laterwindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

qint16 gintQuerySelect = 0;
double gdblRedrDebt = 0;

namespace {

using ui::CommandStyle;

const QString kSettingsSection = QStringLiteral("Settings");
const QString kQuerySelectKey = QStringLiteral("QuerySelect");

constexpr qint32 kWhite = 0xFFFFFF;

constexpr int kF1 = 112;

// Frames 2 to 5 share one place; their grids one place inside them.
constexpr double kWorkingTop = 2760;
constexpr double kWorkingWidth = 11790;
constexpr double kWorkingHeight = 4680;
constexpr double kGridLeft = 90;
constexpr double kGridTop = 855;
constexpr double kGridWidth = 11610;
constexpr double kGridHeight = 3735;
// The title list's title column: its width where the list has room, and the
// least it gives up to keep the 提交申请 column in view, in characters.
constexpr double kApplyTitleChars = 30;
constexpr double kApplyTitleLeastChars = 12;

// A command-bar item as BuildConsignToolbar creates it.
struct ToolItem {
    const char* key;
    const char16_t* caption;
    const char16_t* toolTip;
    CommandStyle style;
    int shortcutKey;
    bool onStandardBand;
};

const ToolItem kToolItems[] = {
    {"Split1", u"", u"", CommandStyle::Separator, 0, true},
    {"Apply", u"委托申请", u"委托申请", CommandStyle::Check, kF1, false},
    {"Split2", u"", u"", CommandStyle::Separator, 0, false},
    {"Detail", u"详细信息", u"读者详细信息", CommandStyle::Normal, 0, true},
    {"Auth", u"基本权限", u"读者基本权限", CommandStyle::Normal, 0, true},
    {"Rule", u"借阅规则", u"读者借阅规则", CommandStyle::Normal, 0, true},
    {"Split3", u"", u"", CommandStyle::Separator, 0, true},
    {"ApplyList", u"申请列表", u"读者申请列表", CommandStyle::Check, 0, true},
    {"Split4", u"", u"", CommandStyle::Separator, 0, true},
    {"LendDetail", u"借阅信息", u"书刊借阅信息", CommandStyle::Check, 0, true},
    {"Split5", u"", u"", CommandStyle::Separator, 0, true},
};

// The items a loaded reader enables.
const char* const kReaderItems[] = {"Detail", "Auth", "Rule", "ApplyList", "LendDetail"};

void drawPerson(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
}

// The pictures of the command bar, by the keys the items name.
ui::ImageList toolBarImages()
{
    ui::ImageList images(QSize(16, 16));
    images.Add(QStringLiteral("Apply"), ApplyToolIcon());
    images.Add(QStringLiteral("Lend"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(30, 70, 140));
                   p.setBrush(QColor(70, 120, 200));
                   p.drawRect(2, 2, 9, 12);
                   p.setPen(QPen(QColor(20, 130, 60), 2));
                   p.drawLine(9, 8, 15, 8);
               }));
    images.Add(QStringLiteral("Return"), DrawToolIcon([](QPainter& p) {
                   p.setPen(QColor(30, 70, 140));
                   p.setBrush(QColor(70, 120, 200));
                   p.drawRect(5, 2, 9, 12);
                   p.setPen(QPen(QColor(200, 60, 40), 2));
                   p.drawLine(1, 8, 7, 8);
               }));
    images.Add(QStringLiteral("Detail"), DrawToolIcon([](QPainter& p) { drawPerson(p, QColor(60, 110, 180)); }));
    images.Add(QStringLiteral("Auth"), DrawToolIcon([](QPainter& p) {
                   drawPerson(p, QColor(60, 110, 180));
                   p.setBrush(QColor(230, 180, 40));
                   p.drawEllipse(QRectF(9, 9, 6, 6));
               }));
    images.Add(QStringLiteral("Rule"), DrawToolIcon([](QPainter& p) {
                   DrawListSheet(p, 4);
                   p.setPen(QPen(QColor(200, 60, 40), 2));
                   p.drawLine(3, 14, 13, 14);
               }));
    images.Add(QStringLiteral("ApplyList"), ApplyListToolIcon());
    images.Add(QStringLiteral("LendDetail"), DrawToolIcon([](QPainter& p) {
                   DrawListSheet(p, 3);
                   p.setPen(QPen(QColor(40, 70, 150), 2));
                   p.setBrush(Qt::NoBrush);
                   p.drawEllipse(QRectF(8, 8, 5, 5));
               }));
    images.Add(QStringLiteral("lt"), ProgramToolIcon());
    return images;
}

// The photo shown while no reader's own is loaded.
ui::ImageList photoImages()
{
    ui::ImageList images(QSize(120, 108));
    QPixmap pixmap(120, 108);
    pixmap.fill(QColor(236, 236, 236));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 180, 180));
    p.drawEllipse(QRectF(42, 14, 36, 36));
    p.drawRoundedRect(QRectF(24, 56, 72, 52), 24, 24);
    p.end();
    images.Add(QStringLiteral("Photo"), QIcon(pixmap));
    return images;
}

// A list grid at the working area's place.
ui::Grid* newGrid(QWidget* parent, const char* name, std::initializer_list<desk::GridColumn> columns)
{
    return desk::NewListGrid(parent, name, ui::TwipsRect(kGridLeft, kGridTop, kGridWidth, kGridHeight), columns);
}

QLabel* newLabel(QWidget* parent, const QString& caption, double left, double top)
{
    auto* label = new QLabel(caption, parent);
    label->move(ui::TwipsPoint(left, top));
    label->adjustSize();
    return label;
}

// The frame fraBack(index).
QFrame* newFrame(QWidget* parent, int index, const QRect& place)
{
    return desk::NewFrame(parent, ("fraBack_" + std::to_string(index)).c_str(), place, false);
}

// The key of a desk key: F1, F2 and F3 in any shift state.
QString deskKeyCommand(int key)
{
    switch (key) {
    case Qt::Key_F1: return QStringLiteral("Apply");
    case Qt::Key_F2: return QStringLiteral("Lend");
    case Qt::Key_F3: return QStringLiteral("Return");
    default: return {};
    }
}

}  // namespace

QString ReaderCardOfScan(const QString& scanned)
{
    const QString card = rt::Trim(scanned).toUpper();
    return gintBarReadUsed == 1 ? ApplyBarReadRule(card) : card;
}

void RegisterConsignDeskWindows()
{
    ui::RegisterFormFactory(QStringLiteral("frmConsign"), [](QWidget* owner) -> QWidget* { return new frmConsign(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmRedrDetail"), [](QWidget* owner) -> QWidget* { return new frmRedrDetail(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmRedrAuth"), [](QWidget* owner) -> QWidget* { return new frmRedrAuth(owner); });
    ui::RegisterFormFactory(QStringLiteral("frmRedrRule"), [](QWidget* owner) -> QWidget* { return new frmRedrRule(owner); });
}

// ---------------------------------------------------------------------------
// Building the window

frmConsign::frmConsign(QWidget* parent) : DeskWindow(parent)
{
    setObjectName(QStringLiteral("frmConsign"));
    setWindowTitle(QStringLiteral("委托申请"));
    setFont(ui::SongFont());

    tbConsign = new ui::CommandBar(this);
    tbConsign->setObjectName(QStringLiteral("tbConsign"));
    tbConsign->setFont(ui::WindowFont(ui::kSongTi, 9));
    ilsToolBar = toolBarImages();
    ilsPhoto = photoImages();

    buildReaderFrame();
    buildRequestFrame();
    buildLendFrame();
    buildReturnFrame();
    buildViolationFrame();

    resize(ui::TwipsSize(kWorkingWidth + 180, kWorkingTop + kWorkingHeight + 120));
    Form_Load();

    // F1, F2 and F3 are the desk's while the focus is in it (eventFilter); they
    // are seen before any box, grid or shortcut of the main window.
    qApp->installEventFilter(this);
    On(tbConsign, &ui::CommandBar::HeightChanged, [this] { layoutBand(); });
    layoutBand();
}

frmConsign::~frmConsign() = default;

void frmConsign::buildReaderFrame()
{
    fraBack[0] = newFrame(this, 0, ui::TwipsRect(90, 450, kWorkingWidth, 2310));
    QFrame* reader = fraBack[0];
    txtReader = desk::NewBox(reader, "txtReader", ui::TwipsRect(120, 150, 1860, 330));
    imgPhoto = new QLabel(reader);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setGeometry(ui::TwipsRect(120, 570, 1860, 1620));
    imgPhoto->setScaledContents(true);
    imgPhoto->setFrameShape(QFrame::StyledPanel);

    fraBack[1] = newFrame(reader, 1, ui::TwipsRect(2100, 90, 9600, 2130));
    QFrame* panel = fraBack[1];
    panel->setFrameShape(QFrame::NoFrame);
    // The details are disabled so that the worker cannot change them, and
    // the whole reader frame goes disabled once a reader is loaded; they are
    // still the reader's data, shown in the colours of live text.
    ui::ShowLiveColoursWhenDisabled(*panel, {QPalette::Text, QPalette::WindowText});
    const char16_t* const captions[] = {u"姓名：",     u"性别：",     u"单位：",
                                        u"证件号：",   u"读者类型：", u"失效日期：",
                                        u"借书册数(已借/最大)：", u"借书册数(年度/总计)：", u"欠款情况："};
    // Three columns of three, each label above its box, so that the longest
    // caption has the whole width of its column.
    constexpr double columnWidth = 3200;
    constexpr double rowHeight = 700;
    for (int i = 0; i < 9; ++i) {
        const double left = 60 + (i % 3) * columnWidth;
        const double top = 30 + (i / 3) * rowHeight;
        lblTitle[static_cast<std::size_t>(i)] = newLabel(panel, QString::fromUtf16(captions[i]), left, top);
        lblTitle[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("lblTitle_%1").arg(i));
        ui::SetControlArrayElement(lblTitle[static_cast<std::size_t>(i)], QStringLiteral("lblTitle"), i);
        QLineEdit* box = desk::NewBox(panel, "txtDetail", ui::TwipsRect(left, top + 270, columnWidth - 180, 330));
        box->setObjectName(QStringLiteral("txtDetail_%1").arg(i));
        ui::SetControlArrayElement(box, QStringLiteral("txtDetail"), i);
        box->setReadOnly(true);
        box->setEnabled(false);
        txtDetail[static_cast<std::size_t>(i)] = box;
        lblTitle[static_cast<std::size_t>(i)]->setBuddy(box);
    }

    On(txtReader, &QLineEdit::returnPressed, [this] { txtReader_Enter(); });
}

void frmConsign::buildRequestFrame()
{
    fraBack[2] = newFrame(this, 2, ui::TwipsRect(90, kWorkingTop, kWorkingWidth, kWorkingHeight));
    QFrame* frame = fraBack[2];
    lblTitle[9] = newLabel(frame, QStringLiteral("查询条件："), 120, 330);
    lblTitle[9]->setObjectName(QStringLiteral("lblTitle_9"));
    cmbQuery = new QComboBox(frame);
    cmbQuery->setObjectName(QStringLiteral("cmbQuery"));
    cmbQuery->setGeometry(ui::TwipsRect(120 + 1200, 270, 1800, 330));
    lblTitle[9]->setBuddy(cmbQuery);
    lblTitle[10] = newLabel(frame, QStringLiteral("查询内容："), 3420, 330);
    lblTitle[10]->setObjectName(QStringLiteral("lblTitle_10"));
    txtApplyBook = desk::NewBox(frame, "txtApplyBook", ui::TwipsRect(3420 + 1200, 270, 4200, 330));
    lblTitle[10]->setBuddy(txtApplyBook);

    spdApplyBook = newGrid(frame, "spdApplyBook",
                           {{u"索书号", 14}, {u"题名", kApplyTitleChars}, {u"责任者", 16}, {u"出版社", 16}, {u"馆藏地", 14},
                            {u"可借", 5}, {u"在馆", 5}, {u"已委托", 7}, {u"提交申请", 9}, {u"code", 0},
                            {u"flag", 0}});
    // A request's date, as a loan's, is the server's date and time run
    // together: its column takes the whole text.
    spdApplyList = newGrid(frame, "spdApplyList",
                           {{u"删除申请", 9}, {u"索书号", 14}, {u"馆藏地", 14}, {u"委托日期", 18},
                            {u"委托截止日期", 13}, {u"优先序号", 9}, {u"题名", 30}, {u"责任者", 16},
                            {u"出版社", 16}, {u"code", 0}});
    spdApplyList->SetCellTypeButton(-1, 1, QStringLiteral("删除"));
    spdLendDetail = newGrid(frame, "spdLendDetail",
                            {{u"索书号", 14}, {u"财产号", 12}, {u"馆藏地", 14}, {u"借出时间", 18},
                             {u"应还时间", 18}, {u"题名", 30}, {u"责任者", 16}, {u"出版社", 16}});

    On(cmbQuery, &QComboBox::currentIndexChanged, [this](int) { cmbQuery_Click(); });
    On(txtApplyBook, &QLineEdit::returnPressed, [this] { txtApplyBook_Enter(); });
    On(spdApplyBook, &ui::Grid::Click, [this](int row, int) {
        if (!spdApplyBook_EndsSubmit(row))
            spdApplyBook_RowChosen(row);
    });
    On(spdApplyBook, &ui::Grid::ComboCloseUp, [this](int row, int, bool) { spdApplyBook_RowChosen(row); });
    On(spdApplyBook, &ui::Grid::KeyUp, [this](int*, int) {
        if (!spdApplyBook_EndsSubmit(spdApplyBook->ActiveRow()) && spdApplyBook->MaxRows() > 0)
            spdApplyBook_RowChosen(spdApplyBook->ActiveRow());
    });
    On(spdApplyBook, &ui::Grid::ButtonClicked, [this](int row, int) {
        m_intSubmittedRow = SubmitConsignApply() == 0 ? row : 0;
        // The click's own Click follows at once, and the space bar's release
        // reaches the grid only when no window came between; any later event
        // on the row is the worker's next choice and must list it again.
        if (m_intSubmittedRow != 0)
            QTimer::singleShot(0, this, [this] { m_intSubmittedRow = 0; });
    });
    On(spdApplyBook, &ui::Grid::LeaveCell,
       [this](int row, int, int newRow, int, bool*) { spdApplyBook_LeaveCell(row, newRow); });
    On(spdApplyList, &ui::Grid::ButtonClicked, [this](int row, int col) { spdApplyList_ButtonClicked(row, col); });
}

void frmConsign::buildLendFrame()
{
    fraBack[3] = newFrame(this, 3, ui::TwipsRect(90, kWorkingTop, kWorkingWidth, kWorkingHeight));
    QFrame* frame = fraBack[3];
    lblTitle[11] = newLabel(frame, QStringLiteral("书刊条码："), 120, 330);
    lblTitle[11]->setObjectName(QStringLiteral("lblTitle_11"));
    txtLendBook = desk::NewBox(frame, "txtLendBook", ui::TwipsRect(120 + 1200, 270, 3000, 330));
    lblTitle[11]->setBuddy(txtLendBook);
    spdLendBook = newGrid(frame, "spdLendBook",
                          {{u"条码号", 12}, {u"题名", 30}, {u"索书号", 14}, {u"借出时间", 18}, {u"应还时间", 18},
                           {u"馆藏地", 14}, {u"借阅状态", 9}, {u"责任者", 16}, {u"出版社", 16}, {u"书刊状态", 9}});
    On(txtLendBook, &QLineEdit::returnPressed, [this] { txtLendBook_Enter(); });
}

void frmConsign::buildReturnFrame()
{
    fraBack[4] = newFrame(this, 4, ui::TwipsRect(90, kWorkingTop, kWorkingWidth, kWorkingHeight));
    QFrame* frame = fraBack[4];
    lblTitle[12] = newLabel(frame, QStringLiteral("书刊条码："), 120, 330);
    lblTitle[12]->setObjectName(QStringLiteral("lblTitle_12"));
    txtReturnBook = desk::NewBox(frame, "txtReturnBook", ui::TwipsRect(120 + 1200, 270, 3000, 330));
    lblTitle[12]->setBuddy(txtReturnBook);
    spdReturnBook = newGrid(frame, "spdReturnBook",
                            {{u"条码号", 12}, {u"题名", 30}, {u"索书号", 14}, {u"馆藏地", 14}, {u"借出时间", 18},
                             {u"应还时间", 18}, {u"超期天数", 9}, {u"责任者", 16}, {u"出版社", 16}});
    On(txtReturnBook, &QLineEdit::returnPressed, [this] { txtReturnBook_Enter(); });
}

void frmConsign::buildViolationFrame()
{
    fraBack[5] = newFrame(this, 5, ui::TwipsRect(90, kWorkingTop, kWorkingWidth, kWorkingHeight));
    // The punishment and payment dates carry the time of day too.
    spdVolt = newGrid(fraBack[5], "spdVolt",
                      {{u"处理状态", 10}, {u"处罚日期", 18}, {u"违章类型", 12}, {u"财产号", 12}, {u"馆藏地", 14},
                       {u"实际罚款额", 11}, {u"交款时间", 18}, {u"票据号", 10}, {u"停借截至日期", 13},
                       {u"经手人", 8}, {u"说明", 20}});
}

void frmConsign::Form_Load()
{
    LIB_CenterForm(*this, 0);
    imgPhoto->setPixmap(ilsPhoto.Image(QStringLiteral("Photo")).pixmap(ilsPhoto.ImageSize()));

    {
        const QSignalBlocker quiet(cmbQuery);
        cmbQuery->addItems({QStringLiteral("索书号"), QStringLiteral("题名"), QStringLiteral("责任者"),
                            QStringLiteral("出版社")});
        cmbQuery->setCurrentIndex(-1);
    }
    m_intQueryFirstSelect = 0;
    bool ok = false;
    const int stored =
        rt::GetSetting(App::Title(), kSettingsSection, kQuerySelectKey, QStringLiteral("0")).trimmed().toInt(&ok);
    // A stored value that names no field chooses the first.
    gintQuerySelect = static_cast<qint16>(ok && stored >= 0 && stored < cmbQuery->count() ? stored : 0);
    cmbQuery->setCurrentIndex(gintQuerySelect);

    BuildConsignToolbar();
    setReaderItemsEnabled(false);

    spdReturnBook->SetMaxRows(0);

    // Apply mode until the main window runs the mode switch, which it does
    // right after showing the desk.
    showWorkingFrame(2);
    showRequestGrid(spdApplyBook);
}

void frmConsign::BuildConsignToolbar()
{
    tbConsign->SetUpdateSwitch(false);
    for (const ToolItem& t : kToolItems) {
        const QString key = QString::fromLatin1(t.key);
        const bool separator = t.style == CommandStyle::Separator;
        tbConsign->AddItem(key, separator ? QString() : key, QString::fromUtf16(t.caption), t.style,
                           QString::fromUtf16(t.toolTip), t.shortcutKey, 0);
    }
    // F1 is also the main window's shortcut for opening the desk; two
    // shortcuts of one key in one window would cancel each other. The desk
    // takes F1 itself while it has the focus (eventFilter), so its item's
    // shortcut is bound to the bar alone and never competes.
    tbConsign->Item(QStringLiteral("Apply")).Action()->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    ui::CommandBand& standard = tbConsign->AddBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    for (const ToolItem& t : kToolItems) {
        if (t.onStandardBand)
            standard.Append(tbConsign->Item(QString::fromLatin1(t.key)));
    }
    tbConsign->SetImageList(ilsToolBar);
    tbConsign->SetToolBar(standard);
    tbConsign->SetUpdateSwitch(true);
    On(tbConsign, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbConsign_ButtonClick(item); });
}

void frmConsign::layoutBand()
{
    // The bar takes the width of the window and the height its band needs;
    // the frames start under it.
    const int barHeight = tbConsign->Height();
    tbConsign->setGeometry(0, 0, width(), barHeight);
    const int designTop = ui::TwipsToScreenPixels(450);
    const int shift = std::max(0, barHeight + 2 - designTop);
    fraBack[0]->move(ui::TwipsToScreenPixels(90), designTop + shift);
    for (int i = 2; i <= 5; ++i)
        fraBack[static_cast<std::size_t>(i)]->move(ui::TwipsToScreenPixels(90), ui::TwipsToScreenPixels(kWorkingTop) + shift);
    m_bandShift = shift;
}

// ---------------------------------------------------------------------------
// Frames, grids and items

void frmConsign::showWorkingFrame(int index)
{
    for (int i = 2; i <= 5; ++i)
        fraBack[static_cast<std::size_t>(i)]->setVisible(i == index);
    fraBack[static_cast<std::size_t>(index)]->raise();
}

void frmConsign::showRequestGrid(ui::Grid* grid)
{
    for (ui::Grid* g : {spdApplyBook, spdApplyList, spdLendDetail})
        g->setVisible(g == grid);
    static_cast<QWidget*>(grid)->raise();
}

int frmConsign::WorkingFrame() const
{
    for (int i = 2; i <= 5; ++i) {
        if (!fraBack[static_cast<std::size_t>(i)]->isHidden())
            return i;
    }
    return -1;
}

ui::Grid* frmConsign::RequestGrid() const
{
    for (ui::Grid* g : {spdApplyBook, spdApplyList, spdLendDetail}) {
        if (!g->isHidden())
            return g;
    }
    return nullptr;
}

ui::CommandItem* frmConsign::barItem(const QString& key) const
{
    return tbConsign->HasItem(key) ? &tbConsign->Item(key) : nullptr;
}

void frmConsign::setItemChecked(const char* key, bool checked)
{
    if (ui::CommandItem* item = barItem(QString::fromLatin1(key)))
        item->SetChecked(checked);
}

void frmConsign::setReaderItemsEnabled(bool enabled)
{
    for (const char* key : kReaderItems)
        tbConsign->Item(QString::fromLatin1(key)).SetEnabled(enabled);
}

void frmConsign::ClearReaderPanel()
{
    for (QLineEdit* box : txtDetail)
        box->clear();
    imgPhoto->setPixmap(ilsPhoto.Image(QStringLiteral("Photo")).pixmap(ilsPhoto.ImageSize()));
    setReaderItemsEnabled(false);
}

// ---------------------------------------------------------------------------
// The mode switch

void frmConsign::ShowPage(const QString& key)
{
    RunDeskCommand(key);
}

void frmConsign::RunDeskCommand(const QString& key)
{
    runCommand(key, barItem(key));
}

void frmConsign::tbConsign_ButtonClick(ui::CommandItem* item)
{
    if (item)
        runCommand(item->Key(), item);
}

void frmConsign::runCommand(const QString& key, ui::CommandItem* item)
{
    if (key == QLatin1String("Apply"))
        enterMode(ModeApply, item);
    else if (key == QLatin1String("Lend"))
        enterMode(ModeLend, item);
    else if (key == QLatin1String("Return"))
        enterMode(ModeReturn, item);
    else if (key == QLatin1String("Detail"))
        showReaderDetail();
    else if (key == QLatin1String("Auth"))
        showLaterDialog(QStringLiteral("frmRedrAuth"), QStringLiteral("基本权限"));
    else if (key == QLatin1String("Rule"))
        showLaterDialog(QStringLiteral("frmRedrRule"), QStringLiteral("借阅规则"));
    else if (key == QLatin1String("ApplyList"))
        toggleApplyList(item && item->Checked());
    else if (key == QLatin1String("LendDetail"))
        toggleLendDetail(item && item->Checked());
}

void frmConsign::enterMode(DeskMode mode, ui::CommandItem* item)
{
    static const char* const rights[] = {"4026", "4027", "4028"};
    qint16 kind = 0;
    if (LIB_CheckRight(QString::fromLatin1(rights[mode]), kind, true) == 0) {
        // Refused: the mode and the screen stay as they were.
        if (item)
            item->SetChecked(false);
        return;
    }
    if (item)
        item->SetChecked(true);
    m_intDeskMode = mode;
    if (mode != ModeApply) {
        // The mode items the bar holds; it holds "Apply" only.
        setItemChecked("Apply", false);
        setItemChecked(mode == ModeLend ? "Return" : "Lend", false);
    }
    setItemChecked("ApplyList", false);
    setItemChecked("LendDetail", false);

    switch (mode) {
    case ModeApply:
        fraBack[0]->setEnabled(true);
        showWorkingFrame(2);
        fraBack[2]->setEnabled(false);
        txtReader->setFocus();
        txtReader->clear();
        txtApplyBook->clear();
        showRequestGrid(spdApplyBook);
        spdApplyList->SetMaxRows(0);
        spdLendDetail->SetMaxRows(0);
        spdApplyBook->SetMaxRows(0);
        break;
    case ModeLend:
        fraBack[0]->setEnabled(true);
        showWorkingFrame(3);
        fraBack[3]->setEnabled(false);
        txtReader->setFocus();
        txtReader->clear();
        txtLendBook->clear();
        spdLendBook->SetMaxRows(0);
        break;
    case ModeReturn:
        // The reader comes from the returned book.
        fraBack[0]->setEnabled(false);
        txtReader->clear();
        showWorkingFrame(4);
        fraBack[4]->setEnabled(true);
        txtReturnBook->setFocus();
        txtReturnBook->clear();
        // The returns grid keeps its rows: the worker sees the whole session's returns.
        break;
    }
    lblTitle[3]->setText(mode == ModeReturn ? QStringLiteral("条码号：") : QStringLiteral("证件号："));
    lblTitle[3]->adjustSize();
    ClearReaderPanel();
}

void frmConsign::showReaderDetail()
{
    gstrRedrBarcode = m_intDeskMode == ModeReturn ? txtDetail[3]->text() : txtReader->text();
    showLaterDialog(QStringLiteral("frmRedrDetail"), QStringLiteral("详细信息"));
}

void frmConsign::showLaterDialog(const QString& name, const QString& command)
{
    QWidget* window = OpenLaterWindow(name, command, this);
    // A dialog that unloaded itself while loading (its read failed and was
    // reported) is not shown.
    if (!window || !ui::IsFormLoaded(window))
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        ui::runModal(*dialog);
    else
        ui::BringToFront(*window);
}

void frmConsign::toggleApplyList(bool pressed)
{
    setItemEnabled("LendDetail", !pressed);
    showRequestGrid(pressed ? spdApplyList : spdApplyBook);
}

void frmConsign::toggleLendDetail(bool pressed)
{
    setItemEnabled("ApplyList", !pressed);
    if (!pressed) {
        showRequestGrid(spdApplyBook);
        return;
    }
    showRequestGrid(spdLendDetail);
    if (LoadTitleLoans() < 0)
        spdLendDetail->SetMaxRows(0);
}

void frmConsign::setItemEnabled(const char* key, bool enabled)
{
    if (ui::CommandItem* item = barItem(QString::fromLatin1(key)))
        item->SetEnabled(enabled);
}

// ---------------------------------------------------------------------------
// The four boxes

namespace {

QString scannedText(const QLineEdit& box)
{
    return rt::Trim(box.text()).toUpper();
}

// The command barcode: a scan that means "start again" rather than a book or
// a title. An empty parameter is no command barcode.
bool isCommandBarcode(const QString& scanned)
{
    const QString command = LIB_GetSysPara(22).toText();
    return !command.isEmpty() && command == scanned;
}

}  // namespace

void frmConsign::resetOverrideGrant()
{
    if (auto* override = qobject_cast<frmAdmAuth*>(ui::FindLoadedForm(QStringLiteral("frmAdmAuth"))))
        override->m_blnAdmAuth = false;
}

void frmConsign::txtReader_Enter()
{
    const QString scanned = ReaderCardOfScan(txtReader->text());
    txtReader->setText(scanned);
    if (scanned.isEmpty())
        return;
    if (m_intDeskMode == ModeApply)
        showWorkingFrame(2);
    else if (m_intDeskMode == ModeLend)
        showWorkingFrame(3);
    else
        return;

    if (LoadConsignReader() < 0) {
        // LoadConsignReader has said why.
        txtReader->clear();
        txtReader->setFocus();
        return;
    }
    fraBack[0]->setEnabled(false);
    if (m_intDeskMode == ModeApply) {
        fraBack[2]->setEnabled(true);
        txtApplyBook->clear();
        txtApplyBook->setFocus();
    } else {
        fraBack[3]->setEnabled(true);
        txtLendBook->setFocus();
    }
}

void frmConsign::txtApplyBook_Enter()
{
    const QString scanned = scannedText(*txtApplyBook);
    txtApplyBook->setText(scanned);
    if (scanned.isEmpty())
        return;
    resetOverrideGrant();
    // Released, whichever of them is enabled: the search shows the titles.
    setItemChecked("ApplyList", false);
    setItemChecked("LendDetail", false);
    showRequestGrid(spdApplyBook);
    if (isCommandBarcode(scanned)) {
        // The reader is dropped; the desk waits for the next card.
        RunDeskCommand(QStringLiteral("Apply"));
        return;
    }
    SearchApplyTitles();
    txtApplyBook->clear();
    txtApplyBook->setFocus();
}

void frmConsign::txtLendBook_Enter()
{
    const QString scanned = scannedText(*txtLendBook);
    txtLendBook->setText(scanned);
    if (scanned.isEmpty())
        return;
    resetOverrideGrant();
    if (isCommandBarcode(scanned)) {
        RunDeskCommand(QStringLiteral("Lend"));
        return;
    }
    LendArrivedConsignment();
    txtLendBook->clear();
    txtLendBook->setFocus();
}

void frmConsign::txtReturnBook_Enter()
{
    // No command barcode here: every scan is a book to take back.
    const QString scanned = scannedText(*txtReturnBook);
    txtReturnBook->setText(scanned);
    if (scanned.isEmpty())
        return;
    ReturnAtConsignDesk();
    txtReturnBook->clear();
    txtReturnBook->setFocus();
}

void frmConsign::cmbQuery_Click()
{
    // The choice made while the window opens leaves the focus where it is;
    // every later choice of a field puts the worker into the request box.
    if (m_intQueryFirstSelect != 0)
        txtApplyBook->setFocus();
    else
        m_intQueryFirstSelect = 1;
}

// ---------------------------------------------------------------------------
// The title grid

void frmConsign::spdApplyBook_RowChosen(int row)
{
    ui::Grid& grid = *spdApplyBook;
    if (row <= 0 || row > grid.MaxRows())
        return;
    const int titleRow = spdApplyBook_TitleRowOf(row);
    m_varCallNo = Variant(grid.TextMatrix(titleRow, 1));
    if (titleRow != row)
        return;  // a location row: only the current call number changes

    for (int col : {5, 6, 7, 8, 10})
        grid.SetTextMatrix(row, col, QString());
    // The location rows under the title, up to the next title row.
    while (row + 1 <= grid.MaxRows() && grid.TextMatrix(row + 1, 1).isEmpty()) {
        grid.DeleteRows(row + 1, 1);
        grid.SetMaxRows(grid.MaxRows() - 1);
    }
    LoadTitleLocations();
}

int frmConsign::spdApplyBook_TitleRowOf(int row) const
{
    int titleRow = row;
    while (titleRow > 1 && spdApplyBook->TextMatrix(titleRow, 1).isEmpty())
        --titleRow;
    return titleRow;
}

bool frmConsign::spdApplyBook_EndsSubmit(int row)
{
    const int submitted = std::exchange(m_intSubmittedRow, 0);
    return submitted > 0 && submitted == row;
}

void frmConsign::spdApplyBook_LeaveCell(int row, int newRow)
{
    if (newRow == -1 || newRow == row)
        return;
    ui::Grid& grid = *spdApplyBook;
    if (row > 0 && row <= grid.MaxRows()) {
        grid.SetTextMatrix(row, 0, QString());
        grid.SetRowBackColor(row, kWhite);
    }
    if (newRow > 0 && newRow <= grid.MaxRows()) {
        grid.SetTextMatrix(newRow, 0, QStringLiteral("*"));
        grid.SetRowBackColor(newRow, kMarkedRowColor);
    }
}

// ---------------------------------------------------------------------------
// Cancelling one's own request

void frmConsign::spdApplyList_ButtonClicked(int row, int col)
{
    Q_UNUSED(row);
    if (col != 1)
        return;
    if (LIB_ShowMsg(QStringLiteral("QCM003"), 0) == 2)
        return;
    try {
        const int active = spdApplyList->ActiveRow();
        const QString callNo = spdApplyList->TextMatrix(active, 2);
        if (callNo.isEmpty())
            return;
        DbTransaction transaction;
        // Every open request of the reader for the call number is cancelled,
        // at whichever holding location it waits; the rows tell their places
        // and holding locations, read under the title's lock: the grid may be
        // older than another desk's change of the queues. Another desk that
        // cancelled or allocated them first is reported, and nothing changes.
        if (LeaveRequestQueue(gstrCurCertId, callNo, RequestFlag::Cancelled) != 0 || transaction.Commit() != 0) {
            transaction.Rollback();
            LIB_ErrorHandleReadAgain([this] { LoadOwnApplyList(0); });
            return;
        }
        LoadOwnApplyList(0);
    } catch (...) {
        closeAfterRuntimeError();
    }
}

void frmConsign::closeAfterRuntimeError()
{
    LIB_SetErrFromCurrentException();
    LIB_DB_Rollback();
    LIB_ErrorHandle();
    LIB_UnloadForm(this);
}

// ---------------------------------------------------------------------------
// Keys, resizing, closing

bool frmConsign::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return DeskWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)) || IsUnloaded())
        return DeskWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString command = deskKeyCommand(key->key());
    if (command.isEmpty())
        return DeskWindow::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, so that no shortcut of the main window takes it.
        key->accept();
        return true;
    }
    if (!key->isAutoRepeat())
        Trap([&] { RunDeskCommand(command); });
    return true;
}

void frmConsign::resizeEvent(QResizeEvent* event)
{
    DeskWindow::resizeEvent(event);
    layoutBand();
    // Each step on its own; the frames never shrink below nothing.
    const int frameHeight = std::max(0, height() - ui::TwipsToScreenPixels(3300) - m_bandShift);
    const int frameWidth = std::max(0, width() - ui::TwipsToScreenPixels(180));
    fraBack[2]->resize(frameWidth, frameHeight);
    fraBack[5]->resize(frameWidth, frameHeight);
    const int gridHeight = std::max(0, fraBack[2]->height() - ui::TwipsToScreenPixels(960));
    const int gridWidth = std::max(0, fraBack[2]->width() - ui::TwipsToScreenPixels(200));
    for (ui::Grid* grid : {spdApplyBook, spdApplyList, spdLendDetail})
        grid->resize(gridWidth, gridHeight);
    spdVolt->resize(std::max(0, fraBack[5]->width() - ui::TwipsToScreenPixels(200)),
                    std::max(0, fraBack[5]->height() - ui::TwipsToScreenPixels(960)));
    fitApplyTitleColumn();
}

void frmConsign::fitApplyTitleColumn()
{
    // The request is made with the 提交 button of the last column the
    // worker sees: on a list narrower than the columns (the desk maximised
    // on a screen 1024 wide) the title column gives up what the list lacks,
    // with room kept for the vertical scroll bar a long list brings, so that
    // no scrolling is needed to reach the button.
    ui::Grid& grid = *spdApplyBook;
    int room = grid.maximumViewportSize().width() - grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    for (int col = 1; col <= consign::kApplySubmit; ++col) {
        if (col != consign::kApplyTitle && !grid.ColHidden(col))
            room -= ui::TwipsToScreenPixels(grid.ColWidth(col));
    }
    const int most = ui::TwipsToScreenPixels(grid.ColWidthToTwips(kApplyTitleChars));
    const int least = ui::TwipsToScreenPixels(grid.ColWidthToTwips(kApplyTitleLeastChars));
    grid.SetColWidth(consign::kApplyTitle, ui::ScreenPixelsToTwips(std::clamp(room, least, most)));
}

void frmConsign::showEvent(QShowEvent* event)
{
    DeskWindow::showEvent(event);
    // The desk opens maximized inside the main window.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            frame->showMaximized();
    }
}

void frmConsign::FormUnload()
{
    gintQuerySelect = static_cast<qint16>(cmbQuery->currentIndex());
    rt::SaveSetting(App::Title(), kSettingsSection, kQuerySelectKey, QString::number(gintQuerySelect));
    LIB_UnloadForm(ui::FindLoadedForm(QStringLiteral("frmReleKeepDay")));
}
