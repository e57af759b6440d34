#include "print/frmFlexPrtStyle.h"

#include "platform/ui/colors.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kLeft = 90;
// The help line's width, and the least width of the grid under it.
constexpr int kHelpLabelWidth = 1950;
// Between the grid's columns and its border.
constexpr int kGridSpare = 60;
constexpr int kGridTop = 360;
constexpr int kTitleWidth = 1200;
constexpr int kButtonWidth = 900;
constexpr int kButtonHeight = 350;

// The entries of the style cell's list. Without item data: the grid would
// store an entry's number instead of its text, and the text is what 确定
// reads.
const QString kStyleList = QStringLiteral("正常显示|不显示|只显示水平线|只显示垂直线");

}  // namespace

frmFlexPrtStyle::frmFlexPrtStyle(ui::Grid& grdOrder, QWidget* parent)
    // No close box: the dialog closes through its two buttons only.
    : Form(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint, ui::FormKind::Owned),
      m_grdOrder(&grdOrder)
{
    setObjectName(QStringLiteral("frmFlexPrtStyle"));

    lblHelp = new QLabel(this);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setFont(ui::WindowFont(ui::kKaiTi, 9));
    lblHelp->setGeometry(ui::TwipsRect(kLeft, 90, kHelpLabelWidth, 240));

    grdColor = new ui::Grid(ui::GridKind::Flex, this);
    grdColor->setObjectName(QStringLiteral("grdColor"));
    grdColor->move(ui::TwipsPoint(kLeft, kGridTop));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    // Escape answers as 取消 does, and the dialog stays loaded.
    SetCancelButton(cmdCancel);

    // Every grid-line style shows whole in the value column, whatever the
    // font: the window grows by what the column needs beyond its own width.
    const QFontMetrics metrics(grdColor->font());
    int widest = 0;
    for (const QString& style : kStyleList.split(u'|'))
        widest = std::max(widest, metrics.horizontalAdvance(style));
    const int valueWidth = std::max(kHelpLabelWidth - kTitleWidth - kGridSpare, ui::ScreenPixelsToTwips(widest + 12));
    m_width = kTitleWidth + valueWidth + kGridSpare;
    resize(ui::TwipsSize(m_width + 2 * kLeft, 2895));
    lblHelp->resize(ui::TwipsSize(m_width, 240));

    On(grdColor, &ui::Grid::BeforeEdit, [this](int row, int col, bool* cancel) { grdColor_BeforeEdit(row, col, cancel); });
    On(grdColor, &ui::Grid::ButtonClicked, [this](int row, int col) { grdColor_CellButtonClick(row, col); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    Form_Load();
}

QString frmFlexPrtStyle::StyleText(int gridLines)
{
    switch (gridLines) {
    case ui::flexGridNone:
        return QStringLiteral("不显示");
    case ui::flexGridFlat:
        return QStringLiteral("正常显示");
    case ui::flexGridFlatHorz:
        return QStringLiteral("只显示水平线");
    case ui::flexGridFlatVert:
        return QStringLiteral("只显示垂直线");
    default:
        return {};
    }
}

int frmFlexPrtStyle::StyleCode(const QString& text)
{
    for (const int code : {ui::flexGridNone, ui::flexGridFlat, ui::flexGridFlatHorz, ui::flexGridFlatVert}) {
        if (text == StyleText(code))
            return code;
    }
    return -1;
}

void frmFlexPrtStyle::Form_Load()
{
    grdColor->SetRows(RowCount);
    grdColor->SetCols(2);
    grdColor->SetFixedRows(0);
    grdColor->SetFixedCols(0);
    grdColor->SetColWidth(0, kTitleWidth);
    grdColor->SetColWidth(1, m_width - kTitleWidth - kGridSpare);
    const QStringList titles{QStringLiteral("背景颜色"),   QStringLiteral("前景颜色"),   QStringLiteral("网格线颜色"),
                             QStringLiteral("外边框颜色"), QStringLiteral("网格线样式"), QStringLiteral("网格线宽度")};
    for (int row = 0; row < RowCount; ++row)
        grdColor->SetTextMatrix(row, 0, titles.at(row));
    grdColor->SetEditable(ui::flexEDKbdMouse);
    grdColor->SetHighLight(ui::flexHighlightNever);
}

void frmFlexPrtStyle::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Trap([this] { Form_Activate(); });
}

void frmFlexPrtStyle::Form_Activate()
{
    const int rowHeight = grdColor->RowHeight(0);
    int gridHeight = 0;
    // Named after the menu item that opened it; the window had no caption
    // of its own, and the desktop would have put the program's name there.
    if (iMode == 1) {
        setWindowTitle(QStringLiteral("网格线"));
        lblHelp->setText(QStringLiteral("设定网格线风格："));
        for (int row = RowBack; row <= RowBorderColor; ++row)
            grdColor->SetRowHidden(row, true);
        gridHeight = 2 * rowHeight + 160;
    } else {
        setWindowTitle(QStringLiteral("颜色"));
        lblHelp->setText(QStringLiteral("点击颜色方块重新设定："));
        for (int row = RowBack; row <= RowBorderColor; ++row)
            grdColor->SetRowHidden(row, false);
        // The style rows stay in the grid, below what it shows.
        gridHeight = 4 * rowHeight + 320;
    }
    grdColor->resize(ui::TwipsSize(m_width, gridHeight));

    const int buttonTop = kGridTop + gridHeight + 160;
    cmdOK->setGeometry(ui::TwipsRect(kLeft, buttonTop, kButtonWidth, kButtonHeight));
    cmdCancel->setGeometry(ui::TwipsRect(kLeft + m_width - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight));
    resize(width(), ui::TwipsToScreenPixels(buttonTop + kButtonHeight + 200));

    if (!m_grdOrder)
        return;
    const ui::Grid& order = *m_grdOrder;
    grdColor->SetCellBackColor(RowBack, 1, order.BackColor());
    grdColor->SetCellBackColor(RowFore, 1, order.ForeColor());
    grdColor->SetCellBackColor(RowLineColor, 1, order.GridColor());
    grdColor->SetCellBackColor(RowBorderColor, 1, order.SheetBorder());
    // A code outside the four keeps the cell's earlier text.
    const QString style = StyleText(order.GridLines());
    if (!style.isEmpty())
        grdColor->SetTextMatrix(RowLineStyle, 1, style);
    grdColor->SetTextMatrix(RowLineWidth, 1, QString::number(order.GridLineWidth()));
}

void frmFlexPrtStyle::grdColor_BeforeEdit(int row, int col, bool* cancel)
{
    if (col != 1) {
        *cancel = true;
        return;
    }
    switch (row) {
    case RowBack:
    case RowFore:
    case RowLineColor:
    case RowBorderColor:
        grdColor->SetEditMask(QString());
        grdColor->SetComboList(QStringLiteral("..."));
        break;
    case RowLineStyle:
        grdColor->SetEditMask(QString());
        grdColor->SetComboList(kStyleList);
        break;
    case RowLineWidth:
        // Exactly one digit.
        grdColor->SetComboList(QString());
        grdColor->SetEditMask(QStringLiteral("9"));
        break;
    default:
        *cancel = true;
        break;
    }
}

void frmFlexPrtStyle::grdColor_CellButtonClick(int row, int col)
{
    if (col != 1 || row < RowBack || row > RowBorderColor)
        return;
    // Cancelling the chooser keeps the colour the cell has.
    if (const std::optional<QColor> chosen = ui::ChooseColor(this, ui::ColorFromBgr(grdColor->CellBackColor(row, col))))
        grdColor->SetCellBackColor(row, col, ui::BgrFromColor(*chosen));
}

void frmFlexPrtStyle::cmdOK_Click()
{
    if (m_grdOrder) {
        ui::Grid& order = *m_grdOrder;
        const qint32 back = grdColor->CellBackColor(RowBack, 1);
        const qint32 fore = grdColor->CellBackColor(RowFore, 1);
        const qint32 lineColor = grdColor->CellBackColor(RowLineColor, 1);
        const qint32 borderColor = grdColor->CellBackColor(RowBorderColor, 1);
        const ui::GridRange selection = order.Selection();
        const bool hasSelection = selection.row1 >= 0 && selection.col1 >= 0;

        if (order.HighLight() == ui::flexHighlightAlways) {
            // A whole column was selected (选中列): only its cells take the colours.
            if (hasSelection) {
                order.SetCellBackColor(selection.row1, selection.col1, selection.row2, selection.col2, back);
                order.SetCellForeColor(selection.row1, selection.col1, selection.row2, selection.col2, fore);
            }
        } else {
            order.SetBackColor(back);
            order.SetForeColor(fore);
            // The title rows follow, so the printed list is in one set of colours.
            order.SetBackColorFixed(back);
            order.SetForeColorFixed(fore);
            if (hasSelection) {
                order.SetCellBackColor(selection.row1, selection.col1, selection.row2, selection.col2, back);
                order.SetCellForeColor(selection.row1, selection.col1, selection.row2, selection.col2, fore);
            }
        }

        order.SetGridColor(lineColor);
        order.SetGridColorFixed(lineColor);
        order.SetSheetBorder(borderColor);

        // A text outside the four leaves the style as it is.
        const int style = StyleCode(grdColor->TextMatrix(RowLineStyle, 1));
        if (style >= 0)
            order.SetGridLines(style);
        order.SetGridLinesFixed(order.GridLines());

        // A cell without a digit (only when its mask was bypassed) leaves the width.
        bool isNumber = false;
        const int width = grdColor->TextMatrix(RowLineWidth, 1).trimmed().toInt(&isNumber);
        if (isNumber && width >= 0)
            order.SetGridLineWidth(width);
    }
    done(QDialog::Accepted);
}

void frmFlexPrtStyle::cmdCancel_Click()
{
    done(QDialog::Rejected);
}
