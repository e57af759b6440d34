/*
 * Builds and lays out the print preview's own parts: the export, column-designer and template
 * menus, a page-navigation bar over the document view, the grid filled from the hand-over array,
 * and the page mock-up with the seven heading boxes placed around the grid. Form_Load resets the
 * editing state, builds the grid and sets the page margins. Form_Resize does nothing until the
 * window has loaded, then places the grid and the boxes in twips. Free-text boxes from index 7 on
 * are made and removed on demand beside the fixed heading boxes.
 */
#include "print/frmFlexPrint.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/pagemockup.h"
#include "print/printdata.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using printpreview::kHeadingBoxes;
using printpreview::kHide;
using printpreview::px;
using printpreview::setHeight;
using printpreview::setLeft;
using printpreview::setWidth;
using printpreview::tw;

// The grid's width in twips until Form_Resize sets it to the page width minus both margins.
constexpr int kGridInitialWidth = 9675;
// Indexes 0 to 6 are the heading boxes, so LoadInfoBox and UnloadInfoBox refuse anything below 7.
constexpr int kFirstFreeBox = 7;
// Widths of row-number column 0; Form_Load and Form_Resize both choose between them by the row
// count.
constexpr int kRowNumberWidthFew = 315;
constexpr int kRowNumberWidthMany = 400;
// The row count (data rows and the two fixed rows) from which the row
// numbers need the wider column.
constexpr int kRowsForWideNumbers = 100;
// Rows lower than this are raised to it by applyRowHeightMin.
constexpr int kRowHeightMin = 300;
// Used both as the grid's first left edge and as the left and right page margins in Form_Load.
constexpr int kSideMargin = 680;
// Above this many grid columns the columns keep the widths of their
// contents instead of being scaled to the grid's width.
constexpr int kColsScaled = 12;

// These read a widget's pixel geometry back as twips; setTop takes twips and converts them to
// pixels.
int leftOf(const QWidget* w) { return tw(w->x()); }
int topOf(const QWidget* w) { return tw(w->y()); }
int widthOf(const QWidget* w) { return tw(w->width()); }
int heightOf(const QWidget* w) { return tw(w->height()); }
void setTop(QWidget* w, double top) { w->move(w->x(), px(top)); }

// The heading boxes take the size of their texts; an empty box keeps one
// line's height, so the boxes below it do not move up into it.
void fitHeadingBox(QLabel* box)
{
    // The font's line height is the least height of a box, whether it has text or not.
    const QFontMetrics metrics(box->font());
    if (box->text().isEmpty()) {
        box->resize(0, metrics.height());
        return;
    }
    const QSize hint = box->sizeHint();
    box->resize(hint.width(), std::max(hint.height(), metrics.height()));
}

}  // namespace

frmFlexPrint::frmFlexPrint(QWidget* parent)
    : PrintPreviewWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                         QStringLiteral("frmFlexPrint"))
{
}

frmFlexPrint::~frmFlexPrint() = default;

int frmFlexPrint::ShowModal()
{
    // Loading first means the controls exist before the window is maximised and shown.
    ensureLoaded();
    setWindowState(windowState() | Qt::WindowMaximized);
    return Form::ShowModal();
}

// ---------------------------------------------------------------------------
// Controls

QLabel* frmFlexPrint::LoadInfoBox(int index)
{
    ensureLoaded();
    // Heading boxes can be neither made nor replaced here, so an index below 7 raises
    // SubscriptOutOfRange.
    if (index < kFirstFreeBox)
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    if (index < static_cast<int>(m_lblInfo.size()) && m_lblInfo[static_cast<size_t>(index)])
        return m_lblInfo[static_cast<size_t>(index)];
    // The new box copies the title box's font, palette and Tag, so free texts look like the title
    // until restyled.
    const QLabel* title = m_lblInfo[0];
    QLabel* box = MakeInfoBox(index);
    box->setWordWrap(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(title->font());
    box->setPalette(title->palette());
    SetBoxTag(*box, BoxTag(*title));
    box->hide();
    // LastBox only rises: for example, with LastBox at 7, LoadInfoBox(9) makes it 9, and a later
    // LoadInfoBox(8) leaves it at 9.
    if (m_iLastBox < index)
        m_iLastBox = static_cast<qint16>(index);
    return box;
}

void frmFlexPrint::UnloadInfoBox(int index)
{
    ensureLoaded();
    // Only a free-text slot that exists can be unloaded; an index past the end raises instead of
    // being ignored.
    if (index < kFirstFreeBox || index >= static_cast<int>(m_lblInfo.size()))
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    if (QLabel* box = m_lblInfo[static_cast<size_t>(index)]) {
        box->hide();
        // The box is hidden at once, but deleteLater frees it only when control returns to the
        // event loop.
        box->deleteLater();
    }
    m_lblInfo[static_cast<size_t>(index)] = nullptr;
    // Trailing empty slots are trimmed, never below the seven heading boxes: with boxes 7 to 9 and
    // slot 8 already empty, unloading 9 pops slots 9 and 8 and leaves 8 slots.
    while (m_lblInfo.size() > kHeadingBoxes && !m_lblInfo.back())
        m_lblInfo.pop_back();
}

void frmFlexPrint::BuildMenus()
{
    menuFields = new QAction(QStringLiteral("输出项设置(&C)"), menuBar);
    menuFields->setObjectName(QStringLiteral("menuFields"));
    // Inserting before the base's menuPage puts 输出项设置 ahead of the page menu on the bar.
    menuBar->insertAction(menuPage, menuFields);
    menuExport = menuBar->addMenu(QStringLiteral("导出(&E)"));
    menuExport->setObjectName(QStringLiteral("menuExport"));
    const QString exportCaptions[5] = {QStringLiteral("导出文本文件"), QStringLiteral("导出Access文件"),
                                       QStringLiteral("导出Excel文件"), QStringLiteral("导出html文件"),
                                       QStringLiteral("导出xml文件")};
    for (int i = 0; i < 5; ++i) {
        menuExp[i] = menuExport->addAction(exportCaptions[i]);
        // The number is padded to two digits, so i = 0 gives "menuExp01".
        menuExp[i]->setObjectName(QStringLiteral("menuExp%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    menuCustom = menuBar->addMenu(QStringLiteral("模板(&M)"));
    menuCustom->setObjectName(QStringLiteral("menuCustom"));
    menuCustom1 = menuCustom->addAction(QStringLiteral("保存用户设定"));
    menuCustom1->setObjectName(QStringLiteral("menuCustom1"));
    menuCustom2 = menuCustom->addAction(QStringLiteral("按用户模板打印"));
    menuCustom2->setObjectName(QStringLiteral("menuCustom2"));
}

void frmFlexPrint::BuildControls()
{
    buildNavigation();
    m_lblInfo[0]->setFont(ui::WindowFont(ui::kHeiTi, 16, {.bold = true}));
    m_grdOrder->setGeometry(ui::TwipsRect(kSideMargin, 1200, kGridInitialWidth, 5000));
}

// The document view's own page navigation, above its pages.
void frmFlexPrint::buildNavigation()
{
    m_vpNavigation = new QWidget(m_vpOrder);
    m_vpNavigation->setObjectName(QStringLiteral("vpNavigation"));
    auto* row = new QHBoxLayout(m_vpNavigation);
    row->setContentsMargins(4, 2, 4, 2);
    // Every button runs its action and then refreshes the page label, so the label follows each
    // jump or zoom.
    const auto button = [this, row](const QString& caption, const QString& name, auto action) {
        auto* b = new QToolButton(m_vpNavigation);
        b->setText(caption);
        b->setObjectName(name);
        row->addWidget(b);
        On(b, &QToolButton::clicked, [this, action] {
            action();
            showPageNumber();
        });
    };
    ui::PrintPreview* view = m_vpOrder;
    button(QStringLiteral("首页"), QStringLiteral("cmdFirstPage"), [view] { view->SetCurrentPage(1); });
    // Paging is clamped: previous stops at page 1, next stops at PageCount().
    button(QStringLiteral("上一页"), QStringLiteral("cmdPreviousPage"),
           [view] { view->SetCurrentPage(std::max(1, view->CurrentPage() - 1)); });
    button(QStringLiteral("下一页"), QStringLiteral("cmdNextPage"),
           [view] { view->SetCurrentPage(std::min(view->PageCount(), view->CurrentPage() + 1)); });
    button(QStringLiteral("末页"), QStringLiteral("cmdLastPage"), [view] { view->SetCurrentPage(view->PageCount()); });
    button(QStringLiteral("放大"), QStringLiteral("cmdZoomIn"), [view] { view->ZoomIn(); });
    button(QStringLiteral("缩小"), QStringLiteral("cmdZoomOut"), [view] { view->ZoomOut(); });
    button(QStringLiteral("整页"), QStringLiteral("cmdFitPage"), [view] { view->FitInView(); });
    button(QStringLiteral("页宽"), QStringLiteral("cmdFitWidth"), [view] { view->FitToWidth(); });
    m_vpPage = new QLabel(m_vpNavigation);
    m_vpPage->setObjectName(QStringLiteral("lblPage"));
    row->addWidget(m_vpPage);
    row->addStretch();
    // The bar goes above the pages only when the view's layout is a vertical box.
    if (auto* column = qobject_cast<QVBoxLayout*>(m_vpOrder->layout()))
        column->insertWidget(0, m_vpNavigation);
    // The label is also refreshed whenever the view reports a changed preview, not only after the
    // buttons.
    On(m_vpOrder, &ui::PrintPreview::previewChanged, [this] { showPageNumber(); });
}

void frmFlexPrint::showPageNumber()
{
    const int pages = m_vpOrder->PageCount();
    // With no pages the label is emptied rather than showing page 0.
    m_vpPage->setText(pages > 0 ? QStringLiteral("第 %1 页，共 %2 页").arg(m_vpOrder->CurrentPage()).arg(pages)
                                : QString());
}

void frmFlexPrint::ConnectHandlers()
{
    On(menuFields, &QAction::triggered, [this] { menuFields_Click(); });
    for (int i = 0; i < 5; ++i)
        On(menuExp[i], &QAction::triggered, [this, i] { menuExp_Click(i + 1); });
    On(menuCustom1, &QAction::triggered, [this] { menuCustom1_Click(); });
    On(menuCustom2, &QAction::triggered, [this] { menuCustom2_Click(); });

    ui::Grid* grid = m_grdOrder;
    On(grid, &ui::Grid::MouseDown,
       [this](int button, int shift, int x, int y) { grdOrder_MouseDown(button, shift, x, y); });
    On(grid, &ui::Grid::DblClick, [this](int, int) { grdOrder_DblClick(); });
    On(grid, &ui::Grid::BeforeEdit, [this](int row, int col, bool* cancel) { grdOrder_BeforeEdit(row, col, *cancel); });
    // The worker's changes to a cell or to the grid's layout.
    On(grid, &ui::Grid::AfterEdit, [this](int, int) { grdOrder_AfterUserChange(); });
    On(grid, &ui::Grid::AfterMoveColumn, [this](int, int) { grdOrder_AfterUserChange(); });
    // A width the worker drags must stay: in the width mode the re-fit would
    // size the column back to its contents at once. In the row-height mode the
    // rows follow the new width.
    On(grid, &ui::Grid::AfterUserResize, [this, grid](int, int) {
        // ProperSize leaves the grid in row-height mode, so after a normal load a dragged width
        // triggers the re-fit of row heights.
        if (grid->AutoSizeMode() == ui::flexAutoSizeRowHeight)
            grdOrder_AfterUserChange();
    });
    On(grid, &ui::Grid::AfterSort, [this](int col, int order) { grdOrder_AfterSort(col, order); });
}

// ---------------------------------------------------------------------------
// Load

void frmFlexPrint::Form_Load()
{
    // -1 means no text box is current for the 文本操作 commands.
    m_iCurBox = -1;
    m_iLastReinsert = 0;
    PreparePage();

    BuildEditMenus();
    // The pop-up menus live on the menu bar only to exist; they are hidden from it and opened by
    // right presses instead.
    for (QMenu* popup : {mnuText, mnuTable, mnuStyle}) {
        if (popup)
            popup->menuAction()->setVisible(false);
    }
    // Without MARC record numbers in the hand-over array, a MARC subfield column cannot be added.
    if (m_iSimplePrint == 1 && mnuInsertMarc)
        mnuInsertMarc->setVisible(false);

    if (m_strApp.isEmpty())
        menuCustom->menuAction()->setVisible(false);
    m_iAddOrder = 1;

    Screen.SetMousePointer(vbHourglass);
    initRawGrid(*m_grdOrder);
    Screen.SetMousePointer(vbDefault);

    // Rows() counts the two fixed rows too: 98 data rows give 100, which already takes the wider
    // column.
    m_grdOrder->SetColWidth(0, m_grdOrder->Rows() < kRowsForWideNumbers ? kRowNumberWidthFew : kRowNumberWidthMany);
    m_grdOrder->SetScrollBars(ui::flexScrollBarBoth);
    applyRowHeightMin();

    // Top and bottom margins are 1440 twips, one inch.
    m_margins = QMarginsF(kSideMargin, 1440, kSideMargin, 1440);
}

// Rows are at least 300 twips high.
void frmFlexPrint::applyRowHeightMin()
{
    ui::Grid& grid = *m_grdOrder;
    // The caller's redraw state is restored afterwards, so this can run inside a longer batch that
    // keeps redraw off.
    const bool redraw = grid.Redraw();
    grid.SetRedraw(false);
    for (int row = 0; row < grid.Rows(); ++row) {
        if (grid.RowHeight(row) < kRowHeightMin)
            grid.SetRowHeight(row, kRowHeightMin);
    }
    grid.SetRedraw(redraw);
}

void frmFlexPrint::initRawGrid(ui::Grid& grid)
{
    // Cutting to one column and clearing empties the grid before LayHandOver lays the hand-over
    // array into it.
    grid.SetRedraw(false);
    grid.SetCols(1);
    grid.SetRedraw(true);
    grid.SetRedraw(false);
    grid.Clear();

    LayHandOver(grid);

    const int lastRow = grid.Rows() - 1;
    for (int j = 1; j < grid.Cols(); ++j) {
        const QString title = grid.TextMatrix(1, j);
        // Only columns after the first data column can be numeric: their row-1 text containing 数,
        // 套, 价 or 洋 makes them right-aligned, every other column left-aligned.
        const bool numeric = j > 1
                             && (title.contains(u'数') || title.contains(u'套') || title.contains(u'价')
                                 || title.contains(u'洋'));
        // The guard skips the alignment when the grid has no row below the title row.
        if (lastRow >= 1)
            grid.SetCellAlignment(1, j, lastRow, j, numeric ? ui::flexAlignRightCenter : ui::flexAlignLeftCenter);
    }

    // Data starts at row 2, so row i shows i - 1: row 2 is numbered 1.
    for (int i = 2; i <= lastRow; ++i)
        grid.SetTextMatrix(i, 0, QString::number(i - 1));
    grid.SetColHidden(0, false);
    grid.SetColData(0, QVariant());

    grid.SetRowHidden(1, true);
    grid.SetRedraw(true);
    grid.SetHighLight(ui::flexHighlightNever);

    // Up to 12 columns are stretched to fill the grid's width; more keep their content widths, and
    // the grid scrolls.
    if (grid.Cols() > kColsScaled)
        grid.AutoSize(1, grid.Cols() - 1);
    else
        ProperSize();
}

void frmFlexPrint::ProperSize()
{
    ui::Grid& grid = *m_grdOrder;
    grid.SetRedraw(false);
    grid.SetAutoSizeMode(ui::flexAutoSizeColWidth);
    // Column widths are first fitted to their contents, then scaled by one factor: a 9675-twip
    // grid with widths summing to 7740 gives 1.25, so a 1000-twip column becomes 1250.
    grid.AutoSize(0, grid.Cols() - 1);
    double sum = 0;
    for (int j = 0; j < grid.Cols(); ++j)
        sum += grid.ColWidth(j);
    // A zero sum, as with no measured width, skips the scaling rather than dividing by zero.
    if (sum > 0) {
        const double factor = grid.Width() / sum;
        for (int j = 0; j < grid.Cols(); ++j)
            grid.SetColWidth(j, static_cast<int>(std::nearbyint(grid.ColWidth(j) * factor)));
    }
    // Row heights are fitted after the final widths, so wrapped cells get their height for those
    // widths.
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    grid.AutoSize(1, grid.Cols() - 1);
    grid.SetRedraw(true);
}

// ---------------------------------------------------------------------------
// Page mock-up

void frmFlexPrint::Form_Resize()
{
    // Resize events before loading find no controls to place.
    if (!m_loaded)
        return;
    const int W = widthOf(m_client);
    const int H = heightOf(m_client);
    const double PW = PageWidth();
    const double ML = m_margins.left();
    const double MR = m_margins.right();
    QLabel* box[kHeadingBoxes];
    // The boxes are fitted to their texts before any position is computed from their sizes.
    for (int i = 0; i < kHeadingBoxes; ++i) {
        box[i] = m_lblInfo[static_cast<size_t>(i)];
        fitHeadingBox(box[i]);
    }

    PlacePage(W, H);

    const int frameWidth = widthOf(m_frame1);
    pagemockup::PlaceScrollBar(*m_hsb, *m_frame1, frameWidth, W, H, m_blnDesignView);

    ui::Grid* grid = m_grdOrder;
    // The width and height are set only while the client area has a size, so a minimised window
    // keeps the last layout.
    if (W > 0)
        setWidth(grid, PW - ML - MR);
    if (H > 0)
        setHeight(grid, heightOf(m_frame1) - heightOf(box[0]) - heightOf(box[1]) - heightOf(box[5])
                            - heightOf(box[6]) - 2000);
    setLeft(grid, ML);

    setTop(box[0], 300);
    if (W > 0)
        setLeft(box[0], (frameWidth - widthOf(box[0])) / 2.0);

    const int gridLeft = leftOf(grid);
    const int gridRight = gridLeft + widthOf(grid);
    // The second box goes 225 twips right of the first, or, when that start lies past the grid's
    // right edge, 100 twips below the first at the grid's left; for example, a grid from 680 to
    // 10355 and a first box ending at 9000 give a start of 9225, so the box stays beside it.
    const auto besideOrBelow = [&](QLabel* first, QLabel* second) {
        const int left = leftOf(first) + widthOf(first) + 225;
        if (gridRight < left) {
            setLeft(second, gridLeft);
            setTop(second, topOf(first) + heightOf(first) + 100);
        } else {
            setLeft(second, left);
            setTop(second, topOf(first));
        }
    };
    setLeft(box[1], gridLeft);
    setTop(box[1], topOf(box[0]) + heightOf(box[0]) + 225);
    besideOrBelow(box[1], box[2]);

    // The print document's spacing above the grid: none.
    setTop(grid, topOf(box[1]) + heightOf(box[1]) + 200);

    setLeft(box[3], gridLeft);
    setTop(box[3], topOf(grid) + heightOf(grid) + 200);
    besideOrBelow(box[3], box[4]);
    setLeft(box[5], gridLeft);
    setTop(box[5], topOf(box[3]) + heightOf(box[3]) + 200);
    setLeft(box[6], leftOf(box[5]));
    setTop(box[6], topOf(box[5]) + heightOf(box[5]) + 200);

    // Row 1 and the columns marked kHide are hidden again here, so every layout pass restores
    // them.
    grid->SetRowHidden(1, true);
    for (int j = 1; j < grid->Cols(); ++j) {
        if (grid->ColData(j).toString() == kHide)
            grid->SetColHidden(j, true);
    }
    // The row-number width is reset by the row count, so a column resize or re-fit does not keep a
    // changed width.
    grid->SetColWidth(0, grid->Rows() < kRowsForWideNumbers ? kRowNumberWidthFew : kRowNumberWidthMany);

    subRedLine(*m_lineScope);
}
