#include "fines/frmPrtABF.h"

#include "core/messages.h"
#include "core/texthelpers.h"
#include "fines/slipcomposer.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/gridprint.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/frmFlexPrtCustom.h"
#include "print/frmFlexPrtStyle.h"
#include "print/gridtextexport.h"
#include "print/marccolumns.h"
#include "print/pagemockup.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cmath>
#include <optional>

namespace {

constexpr int kDesignWidth = 11745;
constexpr int kDesignHeight = 10005;
constexpr int kBaseLabels = 7;
constexpr double kLoadMargin = 50;
// The page-number line's distance below the bottom margin.
constexpr double kPageNumberDrop = 300;
// The print component's spacing above the grid, on the mock-up and in the
// document.
constexpr double kGridSpacing = 40;
constexpr int kGridTopGap = 200;
constexpr int kGridWidthGap = 100;
constexpr int kGridHeightGap = 1600;
constexpr qint32 kTitleRowBack = 0xE0E0E0;
constexpr int kKeyEnter = 13;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;
const QString kHide = QStringLiteral("Hide");
const QString kCaption = QStringLiteral("打印预览");
const QString kLabelGap = QStringLiteral("     ");

int tw(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}

int px(double twips)
{
    return ui::TwipsToScreenPixels(twips);
}

int heightOf(const QWidget* w) { return tw(w->height()); }
int widthOf(const QWidget* w) { return tw(w->width()); }

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

// A hand-over cell the grid shows; a place outside the array is empty, as
// the hand-over of a failed composition may be narrower than the grid.
QString handOverText(qint32 row, qint32 col)
{
    if (row > gvarPrintData.UBoundRows() || col > gvarPrintData.UBoundCols())
        return {};
    return gvarPrintData(row, col).toText();
}

}  // namespace

// The document BuildSlipDoc made: the slip grid as it stood, the labels
// written into it, and what the page numbers are printed in.
struct frmPrtABF::Document {
    struct Run {
        QString text;
        QFont font;
        QColor color;
    };
    QMarginsF margins;
    QFont windowFont;
    QColor windowColor;
    std::vector<Run> runs;
    std::optional<ui::GridPrintTable> table;
};

frmPrtABF::frmPrtABF(QWidget* parent)
    : Form(parent,
           Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
               Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPrtABF"));
    setWindowTitle(kCaption);
}

frmPrtABF::~frmPrtABF()
{
    // The preview draws on the window's printer: it goes first.
    delete m_vpOrder;
}

// ---------------------------------------------------------------------------
// Loading and controls

void frmPrtABF::ensureLoaded()
{
    if (!m_loaded && !m_loading)
        Load();
}

void frmPrtABF::Load()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    buildControls();
    connectHandlers();
    m_loaded = true;
    m_loading = false;
    Form_Load();
}

int frmPrtABF::ShowModal()
{
    ensureLoaded();
    return Form::ShowModal();
}

ui::Grid& frmPrtABF::grdOrder()
{
    ensureLoaded();
    return *m_grdOrder;
}

QFrame& frmPrtABF::frame1()
{
    ensureLoaded();
    return *m_frame1;
}

QLabel* frmPrtABF::lblInfo(int index)
{
    ensureLoaded();
    if (index < 0 || index >= static_cast<int>(m_lblInfo.size()) || !m_lblInfo[static_cast<size_t>(index)])
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return m_lblInfo[static_cast<size_t>(index)];
}

QPlainTextEdit& frmPrtABF::txtAdd()
{
    ensureLoaded();
    return *m_txtAdd;
}

QFrame& frmPrtABF::lineScope()
{
    ensureLoaded();
    return *m_lineScope;
}

ui::PrintPreview& frmPrtABF::vpOrder()
{
    ensureLoaded();
    return *m_vpOrder;
}

QScrollBar& frmPrtABF::hsb()
{
    ensureLoaded();
    return *m_hsb;
}

QScrollBar& frmPrtABF::vsb()
{
    ensureLoaded();
    return *m_vsb;
}

QWidget& frmPrtABF::ClientArea()
{
    ensureLoaded();
    return *m_client;
}

ui::PrinterDevice& frmPrtABF::PrintDevice()
{
    ensureLoaded();
    return *m_printer;
}

double frmPrtABF::PageWidth()
{
    return PrintDevice().Width();
}

double frmPrtABF::PageHeight()
{
    return PrintDevice().Height();
}

void frmPrtABF::buildControls()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    const auto item = [](QAction* action, const char* name) {
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    menuSetup = item(menuBar->addAction(QStringLiteral("打印机设置(&S)")), "menuSetup");
    menuPage = item(menuBar->addAction(QStringLiteral("页面设置(&A)")), "menuPage");
    menuPrint = item(menuBar->addAction(QStringLiteral("打印(&P)")), "menuPrint");
    menuPreview = item(menuBar->addAction(QStringLiteral("打印预览(&V)")), "menuPreview");
    menuCol = menuBar->addMenu(QStringLiteral("每行列数选择"));
    menuCol->setObjectName(QStringLiteral("menuCol"));
    menuCol1 = item(menuCol->addAction(QStringLiteral("每行一列")), "menuCol1");
    menuCol2 = item(menuCol->addAction(QStringLiteral("每行两列")), "menuCol2");
    menuCol1->setCheckable(true);
    menuCol2->setCheckable(true);

    m_printer = std::make_unique<ui::PrinterDevice>();
    const pagemockup::PageControls page = pagemockup::BuildPageControls(*this, menuBar, *m_printer);
    m_client = page.client;
    m_frame1 = page.frame1;
    m_txtAdd = page.txtAdd;
    m_lineScope = page.lineScope;
    m_vpOrder = page.vpOrder;
    m_hsb = page.hsb;
    m_vsb = page.vsb;

    setFont(ui::SongFont());
    m_lblInfo.resize(kBaseLabels);
    for (int i = 0; i < kBaseLabels; ++i) {
        auto* label = new QLabel(m_frame1);
        label->setObjectName(QStringLiteral("lblInfo_%1").arg(i));
        ui::SetControlArrayElement(label, QStringLiteral("lblInfo"), i);
        label->setFrameShape(QFrame::NoFrame);
        label->setAlignment(i == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        label->setFont(i == 0 ? ui::WindowFont(ui::kHeiTi, 14.25, {.bold = true})
                              : ui::WindowFont(QStringLiteral("Tahoma"), 9.75));
        // Hidden: their heights still take their room above the grid.
        label->resize(label->width(), QFontMetrics(label->font()).height());
        label->installEventFilter(this);
        label->hide();
        m_lblInfo[static_cast<size_t>(i)] = label;
    }

    m_grdOrder = new ui::Grid(ui::GridKind::Flex, m_frame1);
    m_grdOrder->setObjectName(QStringLiteral("grdOrder"));
    m_grdOrder->setGeometry(ui::TwipsRect(kLoadMargin, 1200, 9675, 5000));

    resize(ui::TwipsSize(kDesignWidth, kDesignHeight));
}

void frmPrtABF::connectHandlers()
{
    On(menuSetup, &QAction::triggered, [this] { menuSetup_Click(); });
    On(menuPage, &QAction::triggered, [this] { menuPage_Click(); });
    On(menuPrint, &QAction::triggered, [this] { menuPrint_Click(); });
    On(menuPreview, &QAction::triggered, [this] { menuPreview_Click(); });
    On(menuCol1, &QAction::triggered, [this] { menuCol1_Click(); });
    On(menuCol2, &QAction::triggered, [this] { menuCol2_Click(); });
    On(m_hsb, &QScrollBar::valueChanged, [this](int value) { m_frame1->move(px(-value), m_frame1->y()); });
    On(m_vsb, &QScrollBar::valueChanged, [this](int value) { m_frame1->move(m_frame1->x(), px(-value)); });

    ui::Grid* grid = m_grdOrder;
    On(grid, &ui::Grid::BeforeSelChange, [this] { grdOrder_BeforeSelChange(); });
    On(grid, &ui::Grid::MouseDown, [this](int button, int, int, int) { grdOrder_MouseDown(button); });
    On(grid, &ui::Grid::AfterUserResize, [this](int, int) { grdOrder_AfterUserResize(); });
}

bool frmPrtABF::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_loaded)
        return Form::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == m_frame1 && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (m_frame1->childAt(at))
            return false;
        if (type == QEvent::MouseButtonPress)
            Trap([&] { frame1_MouseDown(buttonCode(mouse->button()), 0, tw(at.x()), tw(at.y())); });
        else
            Trap([&] { frame1_DblClick(); });
        return true;
    }
    if (watched == m_client && type == QEvent::Resize) {
        Trap([this] { Form_Resize(); });
        return false;
    }
    if (watched == m_txtAdd && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int keyAscii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            keyAscii = kKeyEnter;
        else if (!key->text().isEmpty())
            keyAscii = key->text().at(0).unicode();
        if (keyAscii == 0)
            return false;
        Trap([&] { txtAdd_KeyPress(keyAscii); });
        return keyAscii == 0;
    }
    if (type == QEvent::MouseButtonPress) {
        const int index = labelIndexOf(watched);
        if (index >= 0) {
            const int button = buttonCode(static_cast<QMouseEvent*>(event)->button());
            Trap([&] { lblInfo_MouseDown(index, button); });
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

int frmPrtABF::labelIndexOf(const QObject* watched) const
{
    for (size_t index = 0; index < m_lblInfo.size(); ++index)
        if (m_lblInfo[index] && m_lblInfo[index].data() == watched)
            return static_cast<int>(index);
    return -1;
}

void frmPrtABF::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    if (m_loaded)
        Trap([this] { Form_Resize(); });
}

void frmPrtABF::Form_Load()
{
    m_iEditLabel = -1;
    m_iBaseLabels = kBaseLabels;
    m_iLastLabel = 0;
    m_fntDefault = font();
    m_blnLayout = true;
    menuCol1->setChecked(m_Cols == 1);
    menuCol2->setChecked(m_Cols != 1);

    QPalette white = m_frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_frame1->setPalette(white);
    if (!m_strApp.isEmpty())
        setWindowTitle(kCaption + QStringLiteral("－") + m_strApp);
    m_hsb->hide();
    m_vsb->hide();

    ui::Grid& grid = *m_grdOrder;
    grid.SetRows(1);
    grid.SetCols(std::max(1, m_Cols));
    grid.SetColHidden(0, true);
    grid.SetRowHidden(0, true);
    grid.SetWordWrap(true);
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    grid.SetEditable(ui::flexEDNone);
    grid.SetGridColor(0);

    Screen.SetMousePointer(vbHourglass);
    m_varSource = gvarPrintData;
    BuildSlips(m_varSource);
    initRawGrid(grid);
    Screen.SetMousePointer(vbDefault);

    m_margins = QMarginsF(kLoadMargin, kLoadMargin, kLoadMargin, kLoadMargin);
}

// ---------------------------------------------------------------------------
// The slips on the grid

void frmPrtABF::BuildSlips(const PrintDataArray& rows)
{
    ::BuildSlips(rows, m_Cols);
}

void frmPrtABF::initRawGrid(ui::Grid& grid)
{
    grid.SetRedraw(false);
    grid.SetCols(1);
    grid.SetCols(glngPrintCols + 1);
    grid.SetRows(glngPrintRows + 2);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    grid.SetCellBackColor(0, 0, 0, grid.Cols() - 1, kTitleRowBack);
    for (qint32 i = 0; i <= glngPrintRows; ++i) {
        for (qint32 j = 1; j <= glngPrintCols; ++j)
            grid.SetTextMatrix(i + 1, j, handOverText(i, j));
        const QString key = handOverText(i, 0);
        grid.SetRowData(i + 1, key.isEmpty() ? QVariant() : QVariant(key));
    }
    for (int j = 1; j < grid.Cols(); ++j) {
        grid.SetTextMatrix(0, j, grid.TextMatrix(1, j));
        grid.SetCellAlignment(0, j, ui::flexAlignCenterCenter);
    }
    if (m_iAddOrder == 1) {
        for (int r = 2; r < grid.Rows(); ++r)
            grid.SetTextMatrix(r, 0, QString::number(r - 1));
        grid.SetColData(0, QVariant());
    } else {
        grid.SetColData(0, kHide);
    }
    // Neither the title row nor the row numbers belong to a slip.
    grid.SetColHidden(0, true);
    grid.SetRowHidden(0, true);
    grid.SetRowHidden(1, true);
    grid.SetRedraw(true);
    grid.SetHighLight(ui::flexHighlightNever);
    ProperSize();
}

void frmPrtABF::ProperSize()
{
    ui::Grid& grid = grdOrder();
    grid.SetRedraw(false);
    const int width = static_cast<int>(std::lround(static_cast<double>(grid.Width()) / m_Cols));
    for (int j = 0; j < grid.Cols(); ++j)
        grid.SetColWidth(j, width);
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
    grid.SetRedraw(true);
}

void frmPrtABF::fitRows()
{
    ui::Grid& grid = grdOrder();
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
    if (grid.Rows() > 1)
        grid.SetRowHidden(1, true);
    for (int j = 1; j < grid.Cols(); ++j)
        if (grid.ColData(j).toString() == kHide)
            grid.SetColHidden(j, true);
}

void frmPrtABF::Form_Resize()
{
    if (!m_loaded)
        return;
    try {
        const int W = widthOf(m_client);
        const int H = heightOf(m_client);
        const double PW = PageWidth();
        if (W > 0) {
            m_frame1->resize(px(PW), m_frame1->height());
            m_frame1->move(px((W - PW) / 2), m_frame1->y());
            m_vpOrder->resize(px(W), m_vpOrder->height());
        }
        if (H > 0) {
            m_frame1->resize(m_frame1->width(), px(H));
            m_vpOrder->resize(m_vpOrder->width(), px(H));
        }
        pagemockup::PlaceScrollBar(*m_vsb, *m_frame1, heightOf(m_frame1), W, H, true);
        pagemockup::PlaceScrollBar(*m_hsb, *m_frame1, widthOf(m_frame1), W, H, m_blnLayout);

        ui::Grid& grid = *m_grdOrder;
        const double left = m_margins.left();
        const double width = W > 0 ? widthOf(m_frame1) - left - m_margins.right() - kGridWidthGap : widthOf(&grid);
        const double height = H > 0 ? heightOf(m_frame1) - heightOf(m_lblInfo[0]) - heightOf(m_lblInfo[1]) -
                                          heightOf(m_lblInfo[5]) - kGridHeightGap
                                    : heightOf(&grid);
        grid.setGeometry(px(left), px(kGridSpacing + kGridTopGap), std::max(0, px(width)), std::max(0, px(height)));
        const int colWidth = static_cast<int>(std::lround(static_cast<double>(grid.Width()) / m_Cols));
        for (int j = 0; j < grid.Cols(); ++j)
            grid.SetColWidth(j, colWidth);
        grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
        if (grid.Cols() > 1)
            grid.AutoSize(1, grid.Cols() - 1);
        subRedLine(*m_lineScope);
    } catch (const RuntimeError& error) {
        LIB_ShowMsg(error.description(), 0);
    }
}

void frmPrtABF::subRedLine(QFrame& line)
{
    pagemockup::PlaceScopeLine(line, *m_frame1,
                               PageWidth() + tw(m_grdOrder->x()) - m_margins.left() - m_margins.right());
}

void frmPrtABF::setSlipsPerRow(qint32 cols)
{
    menuCol1->setChecked(cols == 1);
    menuCol2->setChecked(cols != 1);
    m_Cols = cols;
    Screen.SetMousePointer(vbHourglass);
    BuildSlips(m_varSource);
    initRawGrid(*m_grdOrder);
    Screen.SetMousePointer(vbDefault);
}

void frmPrtABF::menuCol1_Click()
{
    setSlipsPerRow(1);
}

void frmPrtABF::menuCol2_Click()
{
    setSlipsPerRow(2);
}

// ---------------------------------------------------------------------------
// The document

void frmPrtABF::BuildSlipDoc()
{
    ensureLoaded();
    discardDocument();
    auto doc = std::make_shared<Document>();
    doc->margins = m_margins;
    doc->windowFont = font();
    doc->windowColor = palette().color(QPalette::WindowText);
    m_doc = doc;
    doc->table.emplace(*m_grdOrder);
    m_docPages = m_printer->CountPages(documentRoutine());
}

std::function<void(ui::PrinterDevice&)> frmPrtABF::documentRoutine() const
{
    std::shared_ptr<const Document> doc = m_doc;
    return [doc](ui::PrinterDevice& device) {
        if (!doc) {
            device.Painter();
            return;
        }
        // The page numbers go onto each page as it is finished, once the
        // count is known (the second pass).
        device.SetPageEndHandler([doc](ui::PrinterDevice& page) {
            pagemockup::PrintPageNumberLine(page, doc->margins, kPageNumberDrop, doc->windowFont, doc->windowColor,
                                            Qt::AlignLeft);
        });
        const pagemockup::PrintArea area = pagemockup::AreaOf(device, doc->margins);
        double y = area.top + kGridSpacing;
        for (const Document::Run& run : doc->runs) {
            device.SetFont(run.font);
            device.SetForeColor(run.color);
            const double height = device.TextHeight(run.text);
            device.PrintInRect(run.text, QRectF(area.left, y, area.width, height), Qt::AlignLeft | Qt::AlignTop);
            y += height;
        }
        if (doc->table && doc->table->RowCount() > 0 && doc->table->ColCount() > 0)
            doc->table->Print(device, y, {area.left, area.width, area.bottom, area.top});
    };
}

void frmPrtABF::discardDocument()
{
    m_doc.reset();
    m_docPages = 0;
    if (m_vpOrder && m_vpOrder->isVisible()) {
        m_vpOrder->SetDocument(documentRoutine(), ui::PageCounting::TwoPass);
        m_vpOrder->UpdatePreview();
    }
}

void frmPrtABF::pageChanged()
{
    BuildSlipDoc();
    Form_Resize();
    subRedLine(*m_lineScope);
}

void frmPrtABF::menuPreview_Click()
{
    if (m_blnLayout) {
        m_blnLayout = false;
        m_frame1->hide();
        m_vpOrder->setGeometry(m_client->rect());
        m_vpOrder->show();
        m_vpOrder->raise();
        BuildSlipDoc();
        m_vpOrder->SetDocument(documentRoutine(), ui::PageCounting::TwoPass);
        m_vpOrder->UpdatePreview();
        m_hsb->hide();
    } else {
        m_blnLayout = true;
        m_frame1->show();
        m_vpOrder->hide();
        pagemockup::PlaceScrollBar(*m_hsb, *m_frame1, widthOf(m_frame1), widthOf(m_client), heightOf(m_client), true);
    }
}

void frmPrtABF::menuPrint_Click()
{
    BuildSlipDoc();
    // An empty document never reaches the printer.
    if (m_docPages > 0 && m_printer->ShowPrintDialog(this))
        m_printer->PrintDocument(documentRoutine(), ui::PageCounting::TwoPass);
    discardDocument();
}

void frmPrtABF::menuPage_Click()
{
    QMarginsF margins = m_margins;
    if (m_printer->ShowPageSetup(margins, this)) {
        m_margins = margins;
        pageChanged();
    }
}

void frmPrtABF::menuSetup_Click()
{
    if (m_printer->ShowPrinterSetup(this))
        pageChanged();
}

// ---------------------------------------------------------------------------
// The worker's labels on the mock-up

void frmPrtABF::frame1_MouseDown(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    m_iLastX = static_cast<qint16>(x);
    m_iLastY = static_cast<qint16>(y);
}

void frmPrtABF::frame1_DblClick()
{
    m_iEditLabel = -1;
    pagemockup::OpenTextBox(txtAdd(), m_iLastX, m_iLastY, m_fntDefault);
}

void frmPrtABF::lblInfo_MouseDown(int index, int button)
{
    if (button == kRightButton) {
        m_iEditLabel = -1;
        return;
    }
    if (button != kLeftButton || index < m_iBaseLabels)
        return;
    QLabel* label = lblInfo(index);
    QPlainTextEdit& box = txtAdd();
    m_iEditLabel = static_cast<qint16>(index);
    box.setFont(label->font());
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, label->palette().color(QPalette::WindowText));
    box.setPalette(palette);
    box.setPlainText(label->text());
    box.setGeometry(label->geometry());
    box.show();
    box.raise();
    box.setFocus(Qt::OtherFocusReason);
}

void frmPrtABF::txtAdd_KeyPress(int& keyAscii)
{
    if (keyAscii != kKeyEnter)
        return;
    QPlainTextEdit& box = txtAdd();
    if (m_iLastLabel == 0)
        m_iLastLabel = static_cast<qint16>(m_iBaseLabels - 1);
    if (m_iEditLabel >= 0) {
        QLabel* label = lblInfo(m_iEditLabel);
        label->setGeometry(box.geometry());
        label->setText(box.toPlainText());
        label->show();
        m_iEditLabel = -1;
    } else if (!box.toPlainText().trimmed().isEmpty()) {
        ++m_iLastLabel;
        auto* label = new QLabel(m_frame1);
        label->setObjectName(QStringLiteral("lblInfo_%1").arg(m_iLastLabel));
        ui::SetControlArrayElement(label, QStringLiteral("lblInfo"), m_iLastLabel);
        label->setFrameShape(QFrame::NoFrame);
        label->installEventFilter(this);
        if (m_iLastLabel >= static_cast<int>(m_lblInfo.size()))
            m_lblInfo.resize(static_cast<size_t>(m_iLastLabel) + 1);
        m_lblInfo[static_cast<size_t>(m_iLastLabel)] = label;
        pagemockup::TakeTextBox(*label, box);
    }
    pagemockup::CloseTextBox(box);
    keyAscii = 0;
}

// ---------------------------------------------------------------------------
// The grid's notifications

void frmPrtABF::grdOrder_BeforeSelChange()
{
    grdOrder().SetHighLight(ui::flexHighlightAlways);
}

void frmPrtABF::grdOrder_MouseDown(int button)
{
    if (button != kLeftButton && button != kMiddleButton)
        return;
    ui::Grid& grid = grdOrder();
    grid.SetHighLight(grid.MouseCol() == 0 ? ui::flexHighlightAlways : ui::flexHighlightNever);
}

void frmPrtABF::grdOrder_AfterUserResize()
{
    fitRows();
}

// ---------------------------------------------------------------------------
// Routines no menu reaches

frmFlexPrtCustom& frmPrtABF::TemplateDesigner()
{
    // Loaded hidden on first use, as a reference to the designer loads it;
    // without a list preview it keeps the row-number choice itself.
    if (!m_designer || m_designer->IsUnloaded())
        m_designer = new frmFlexPrtCustom(nullptr, this);
    return *m_designer;
}

void frmPrtABF::TemplateApplied()
{
    // The designer's row-number choice is the slip window's from now on.
    if (m_designer)
        m_iAddOrder = m_designer->AddOrder();
    grdOrder().SetColHidden(0, true);
    Form_Resize();
    fitRows();
}

bool frmPrtABF::SaveUserTemplate()
{
    return ::SaveUserTemplate(*this);
}

bool frmPrtABF::CustomPrint()
{
    return ::CustomPrint(*this);
}

void frmPrtABF::subSaveTxtStyle(ui::Grid& grid)
{
    ::subSaveTxtStyle(*this, grid);
}

void frmPrtABF::subLoadTxtStyle(const ui::Grid& grid)
{
    ::subLoadTxtStyle(*this, grid);
}

void frmPrtABF::subSavePrtCustom(ui::Grid& grid)
{
    ::subSavePrtCustom(*this, grid);
}

void frmPrtABF::subLoadPrtCustom(const ui::Grid& grid)
{
    ::subLoadPrtCustom(*this, grid);
}

void frmPrtABF::SaveGridText(const ui::Grid& grid, const QString& file)
{
    ::SaveGridText(grid, file);
}

void frmPrtABF::LoadGridText(ui::Grid& grid, const QString& file)
{
    ::LoadGridText(grid, file);
}

bool frmPrtABF::CreatePrintConfigDir(const QString& path)
{
    return ::CreatePrintConfigDir(path);
}

bool frmPrtABF::ExportSlipText(const ui::Grid& grid)
{
    Q_UNUSED(grid);
    QStringList captions;
    for (int k = 0; k <= 5; ++k)
        captions << lblInfo(k)->text();
    return ExportGridText(grdOrder(), captions, dlgFile);
}

void frmPrtABF::subShowMarc(int col)
{
    ui::Grid& grid = grdOrder();
    QString key = grid.TextMatrix(1, col);
    if (!key.startsWith(u'$'))
        key.prepend(u'$');
    Screen.SetMousePointer(vbHourglass);
    FillMarcColumn(grid, col, MarcSpecFromPrintKey(key), 2, grid.Rows() - 1);
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
    Screen.SetMousePointer(vbDefault);
}

void frmPrtABF::SetTextFlat()
{
    pagemockup::SetGridTextStyle(grdOrder(), 0);
}

void frmPrtABF::SetTextRaised()
{
    pagemockup::SetGridTextStyle(grdOrder(), 1);
}

void frmPrtABF::SetTextInset()
{
    pagemockup::SetGridTextStyle(grdOrder(), 2);
}

void frmPrtABF::PrintInfoLabel(QLabel& label)
{
    if (!frmFlexPrint::BoxTag(label).isEmpty() || !m_doc)
        return;
    m_doc->runs.push_back({kLabelGap + label.text(), label.font(), label.palette().color(QPalette::WindowText)});
}

// ---------------------------------------------------------------------------
// Unload

void frmPrtABF::FormUnload()
{
    m_strApp.clear();
    m_iAddOrder = 0;
    m_iSimplePrint = 0;
    discardDocument();
    LIB_UnloadForm(m_designer);
    for (auto* style : findChildren<frmFlexPrtStyle*>())
        LIB_UnloadForm(style);
}
