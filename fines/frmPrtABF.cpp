/*
 * Turns the caller's slip rows into a slip preview. On load it copies gvarPrintData into
 * m_varSource, composes slips with m_Cols to a grid row, and lays them on m_grdOrder with column 0
 * and rows 0 and 1 hidden. Each column is sized to the grid width divided by m_Cols. Resizing
 * places the page mock-up, the scroll bars and the grid below the labels. The slips-per-row menus
 * recompose from m_varSource. When composed, Document draws the labels' text runs top-down and
 * then prints the grid table below them.
 */
#include "fines/frmPrtABF.h"

#include "core/messages.h"
#include "fines/slipcomposer.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtCustom.h"
#include "print/pagemockup.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cmath>

namespace {

// The window's starting size in twips, applied at the end of BuildControls.
constexpr int kDesignWidth = 11745;
constexpr int kDesignHeight = 10005;
// The first seven labels belong to the window; lblInfo_MouseDown edits only labels from this index
// up, so the worker's labels are numbered from 7.
constexpr int kBaseLabels = 7;
constexpr double kLoadMargin = 50;
// The print component's spacing above the grid, on the mock-up and in the
// document.
constexpr double kGridSpacing = 40;
// Form_Resize puts the grid top at kGridSpacing + kGridTopGap = 240 twips, takes 100 more off its
// width after the margins and 1600 more off its height after three label heights.
constexpr int kGridTopGap = 200;
constexpr int kGridWidthGap = 100;
constexpr int kGridHeightGap = 1600;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;
constexpr int kKeyEnter = 13;
// Column data that marks a column fitRows hides again; fitRows reads it only from column 1 up.
const QString kHide = QStringLiteral("Hide");
// Five blanks put before each label's text in the document.
const QString kLabelGap = QStringLiteral("     ");

int tw(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}

int px(double twips)
{
    return ui::TwipsToScreenPixels(twips);
}

// Widget sizes in twips, the unit every layout sum here uses.
int heightOf(const QWidget* w) { return tw(w->height()); }
int widthOf(const QWidget* w) { return tw(w->width()); }

}  // namespace

// The document BuildSlipDoc made: the slip grid as it stood, and the labels
// written into it above the grid.
struct frmPrtABF::Document : PreviewDocument {
    std::vector<TextRun> runs;

    void Draw(ui::PrinterDevice& device) const override
    {
        const pagemockup::PrintArea area = pagemockup::AreaOf(device, margins);
        // Text runs stack from 40 twips below the printable top, each moving y down by its own
        // text height.
        double y = area.top + kGridSpacing;
        for (const TextRun& run : runs) {
            device.SetFont(run.font);
            device.SetForeColor(run.color);
            const double height = device.TextHeight(run.text);
            device.PrintInRect(run.text, QRectF(area.left, y, area.width, height), Qt::AlignLeft | Qt::AlignTop);
            y += height;
        }
        // The grid prints from the y below the last run, and only when it has at least one row and
        // one column.
        if (table && table->RowCount() > 0 && table->ColCount() > 0)
            table->Print(device, y, {area.left, area.width, area.bottom, area.top});
    }
};

frmPrtABF::frmPrtABF(QWidget* parent)
    : PrintPreviewWindow(parent,
                         Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                             Qt::WindowCloseButtonHint,
                         QStringLiteral("frmPrtABF"))
{
    m_printDialog = true;
}

frmPrtABF::~frmPrtABF() = default;

// ---------------------------------------------------------------------------
// Loading and controls

void frmPrtABF::BuildMenus()
{
    menuCol = menuBar->addMenu(QStringLiteral("每行列数选择"));
    menuCol->setObjectName(QStringLiteral("menuCol"));
    menuCol1 = menuCol->addAction(QStringLiteral("每行一列"));
    menuCol1->setObjectName(QStringLiteral("menuCol1"));
    menuCol2 = menuCol->addAction(QStringLiteral("每行两列"));
    menuCol2->setObjectName(QStringLiteral("menuCol2"));
    // Both are checkable; Form_Load and setSlipsPerRow always check exactly one of them.
    menuCol1->setCheckable(true);
    menuCol2->setCheckable(true);
}

void frmPrtABF::BuildControls()
{
    for (int i = 0; i < kBaseLabels; ++i) {
        QLabel* label = m_lblInfo[static_cast<size_t>(i)];
        // Label 0 is bold Hei at 14.25 pt, the other base labels Tahoma at 9.75 pt.
        label->setFont(i == 0 ? ui::WindowFont(ui::kHeiTi, 14.25, {.bold = true})
                              : ui::WindowFont(QStringLiteral("Tahoma"), 9.75));
        // Hidden: their heights still take their room above the grid.
        label->resize(label->width(), QFontMetrics(label->font()).height());
        label->hide();
    }
    // The grid's design-time place; once loaded, Form_Resize moves and sizes it.
    m_grdOrder->setGeometry(ui::TwipsRect(kLoadMargin, 1200, 9675, 5000));
    resize(ui::TwipsSize(kDesignWidth, kDesignHeight));
}

void frmPrtABF::ConnectHandlers()
{
    On(menuCol1, &QAction::triggered, [this] { menuCol1_Click(); });
    On(menuCol2, &QAction::triggered, [this] { menuCol2_Click(); });
    ui::Grid* grid = m_grdOrder;
    On(grid, &ui::Grid::MouseDown, [this](int button, int, int, int) { grdOrder_MouseDown(button); });
    On(grid, &ui::Grid::AfterUserResize, [this](int, int) { grdOrder_AfterUserResize(); });
}

void frmPrtABF::Form_Load()
{
    // -1 means no label is being edited, so the next Enter in the edit box makes a new label.
    m_iEditLabel = -1;
    m_iBaseLabels = kBaseLabels;
    PreparePage();
    menuCol1->setChecked(m_Cols == 1);
    // Any value other than 1, including 0, checks 每行两列.
    menuCol2->setChecked(m_Cols != 1);

    ui::Grid& grid = *m_grdOrder;
    grid.SetRows(1);
    // std::max keeps the grid at one column or more even when m_Cols is 0 or negative.
    grid.SetCols(std::max(1, m_Cols));
    grid.SetColHidden(0, true);
    grid.SetRowHidden(0, true);
    grid.SetWordWrap(true);
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    grid.SetEditable(ui::flexEDNone);
    grid.SetGridColor(0);

    Screen.SetMousePointer(vbHourglass);
    // Later recompositions from the menus start from this copy, not from the hand-over, which ends
    // up holding the slip layout.
    m_varSource = gvarPrintData;
    BuildSlips(m_varSource);
    initRawGrid(grid);
    Screen.SetMousePointer(vbDefault);

    // Margins of 50 twips on each side; Form_Resize starts the grid at the left margin.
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
    // Redraw stays off while the grid is rebuilt and is turned back on at the end.
    grid.SetRedraw(false);
    grid.SetCols(1);
    LayHandOver(grid);
    if (m_iAddOrder == 1) {
        // Row r is numbered r - 1, so the first slip row, row 2, shows 1.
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
    // Every column, hidden column 0 included, gets the grid width divided by m_Cols and rounded; a
    // width of 9675 with two slips per row gives 4838 each.
    const int width = static_cast<int>(std::lround(static_cast<double>(grid.Width()) / m_Cols));
    for (int j = 0; j < grid.Cols(); ++j)
        grid.SetColWidth(j, width);
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    // Row heights are fitted only from column 1 up, and only when that column exists.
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
    // AutoSize can show row 1 again, so it is hidden here; the check spares a grid that holds only
    // row 0.
    if (grid.Rows() > 1)
        grid.SetRowHidden(1, true);
    for (int j = 1; j < grid.Cols(); ++j)
        if (grid.ColData(j).toString() == kHide)
            grid.SetColHidden(j, true);
}

void frmPrtABF::Form_Resize()
{
    // Before the load the controls and margins are not set, so a resize does nothing.
    if (!m_loaded)
        return;
    try {
        const int W = widthOf(m_client);
        const int H = heightOf(m_client);
        PlacePage(W, H);
        pagemockup::PlaceScrollBar(*m_vsb, *m_frame1, heightOf(m_frame1), W, H, true);
        pagemockup::PlaceScrollBar(*m_hsb, *m_frame1, widthOf(m_frame1), W, H, m_blnDesignView);

        ui::Grid& grid = *m_grdOrder;
        const double left = m_margins.left();
        // Width is the frame width less both margins and 100; a frame 12000 twips wide gives
        // 11800. When the client width is 0 the grid keeps its current width.
        const double width = W > 0 ? widthOf(m_frame1) - left - m_margins.right() - kGridWidthGap : widthOf(&grid);
        // Height is the frame height less the heights of labels 0, 1 and 5 and a further 1600; a
        // client height of 0 keeps the grid's current height.
        const double height = H > 0 ? heightOf(m_frame1) - heightOf(m_lblInfo[0]) - heightOf(m_lblInfo[1]) -
                                          heightOf(m_lblInfo[5]) - kGridHeightGap
                                    : heightOf(&grid);
        // Sizes are clamped at 0, so a frame too small for the sums gives an empty grid rather
        // than a negative size.
        grid.setGeometry(px(left), px(kGridSpacing + kGridTopGap), std::max(0, px(width)), std::max(0, px(height)));
        const int colWidth = static_cast<int>(std::lround(static_cast<double>(grid.Width()) / m_Cols));
        for (int j = 0; j < grid.Cols(); ++j)
            grid.SetColWidth(j, colWidth);
        grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
        if (grid.Cols() > 1)
            grid.AutoSize(1, grid.Cols() - 1);
        subRedLine(*m_lineScope);
    } catch (const RuntimeError& error) {
        // A runtime error during layout is shown to the worker and the resize ends there.
        LIB_ShowMsg(error.description(), 0);
    }
}

void frmPrtABF::setSlipsPerRow(qint32 cols)
{
    menuCol1->setChecked(cols == 1);
    menuCol2->setChecked(cols != 1);
    // m_Cols is set before recomposing, because BuildSlips and ProperSize read it.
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
    auto doc = std::make_shared<Document>();
    BeginDocument(*doc);
    doc->table.emplace(*m_grdOrder);
    TakeDocument(std::move(doc));
}

void frmPrtABF::PageViewRestored()
{
    pagemockup::PlaceScrollBar(*m_hsb, *m_frame1, widthOf(m_frame1), widthOf(m_client), heightOf(m_client), true);
}

void frmPrtABF::PrintInfoLabel(QLabel& label)
{
    // Only this window's documents are held here.
    if (auto* doc = static_cast<Document*>(m_doc.get()))
        AppendTextRun(doc->runs, label, kLabelGap + label.text());
}

// ---------------------------------------------------------------------------
// The worker's labels on the mock-up

void frmPrtABF::frame1_DblClick()
{
    // A double-click on the page starts a new label rather than going on with an edit.
    m_iEditLabel = -1;
    PrintPreviewWindow::frame1_DblClick();
}

void frmPrtABF::lblInfo_MouseDown(int index, int button)
{
    // A right press only forgets the label being edited and leaves the box as it is; the next
    // Enter makes a new label.
    if (button == kRightButton) {
        m_iEditLabel = -1;
        return;
    }
    // Base labels, index below 7, cannot be edited.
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
    // 0 means no worker label yet; it becomes 6 so that the first new label gets index 7, just
    // after the base labels.
    if (m_iLastBox == 0)
        m_iLastBox = static_cast<qint16>(m_iBaseLabels - 1);
    if (m_iEditLabel >= 0) {
        QLabel* label = lblInfo(m_iEditLabel);
        label->setGeometry(box.geometry());
        label->setText(box.toPlainText());
        label->show();
        m_iEditLabel = -1;
    } else if (!box.toPlainText().trimmed().isEmpty()) {
        ++m_iLastBox;
        pagemockup::TakeTextBox(*MakeInfoBox(m_iLastBox), box);
    }
    pagemockup::CloseTextBox(box);
    keyAscii = 0;
}

// ---------------------------------------------------------------------------
// The grid's notifications

void frmPrtABF::grdOrder_MouseDown(int button)
{
    if (button != kLeftButton && button != kMiddleButton)
        return;
    ui::Grid& grid = grdOrder();
    // A press in column 0 keeps the highlight always on; a press anywhere else turns it off.
    grid.SetHighLight(grid.MouseCol() == 0 ? ui::flexHighlightAlways : ui::flexHighlightNever);
}

void frmPrtABF::grdOrder_AfterUserResize()
{
    // A user resize can show rows and columns again, so fitRows re-fits the heights and hides row
    // 1 and the "Hide" columns again.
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
    // Column 0 is hidden again after a template is applied, whatever row-number choice the
    // designer holds.
    grdOrder().SetColHidden(0, true);
    Form_Resize();
    fitRows();
}

bool frmPrtABF::ExportSlipText(const ui::Grid& grid)
{
    Q_UNUSED(grid);
    return ExportTextFile();
}

// ---------------------------------------------------------------------------
// Unload

void frmPrtABF::FormUnload()
{
    PrintPreviewWindow::FormUnload();
    // The template designer is released together with the window.
    LIB_UnloadForm(m_designer);
}
