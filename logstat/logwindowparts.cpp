/*
 * Parts shared by the log windows: twips placement helpers, the toolbar with its query, print and
 * exit buttons and their drawn icons, the toolbar's fit to its strip, and the grid print.
 * PrintLogGrid copies the grid into the shared print globals, fills a preview's captions from the
 * filter panel's choices, and shows the preview modally.
 */
#include "logstat/logwindowparts.h"

#include "core/config.h"
#include "core/libdb.h"
#include "logstat/logfilterpanel.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

namespace logstat {

void placeTwips(QWidget& widget, int left, int top, int width, int height)
{
    widget.setGeometry(ui::TwipsRect(left, top, width, height));
}

int twipsOf(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}

namespace {

QIcon printIcon()
{
    // A printer drawn on the icon canvas: paper above the body and a sheet coming out below.
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
    });
}

QIcon exitIcon()
{
    // A door with a red arrow pointing out of it.
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QColor(90, 60, 30));
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(3, 1, 8, 14);
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(8, 8, 15, 8);
        p.drawLine(12, 5, 15, 8);
        p.drawLine(12, 11, 15, 8);
    });
}

}  // namespace

void BuildLogToolbar(ui::CommandBar& toolbar, ui::ImageList& images)
{
    toolbar.setObjectName(QStringLiteral("Toolbar1"));
    // These image keys are the same keys the buttons pass below.
    images.Add(QStringLiteral("go"), FindToolIcon());
    images.Add(QStringLiteral("print"), printIcon());
    images.Add(QStringLiteral("exit"), exitIcon());
    struct Button {
        const char* key;
        const char16_t* caption;
        const char16_t* tip;
        int accessKey;
    };
    // The captions keep their trailing blank; Alt and the marked letter
    // press the button, as the toolbar's access keys did.
    const Button buttons[] = {
        {"go", u"查询(&S) ", u"统计", 'S'},
        {"print", u"打印(&P) ", u"打印", 'P'},
        {"exit", u"退出(&E) ", u"退出", 'E'},
    };
    ui::CommandBand& band = toolbar.AddBar(QStringLiteral("Toolbar1"), QStringLiteral("工具栏"));
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        band.Append(toolbar.AddItem(key, key, QString::fromUtf16(b.caption), ui::CommandStyle::Normal,
                                    QString::fromUtf16(b.tip), b.accessKey, ui::CommandItem::AltMask));
    }
    toolbar.SetImageList(images);
    toolbar.SetToolBar(band);
}

void FitLogToolbar(ui::CommandBar& toolbar, const QWidget& strip)
{
    int firstButton = 0;
    // The "go" button's width decides the toolbar's width. If no widget is found it stays 0, and
    // the toolbar's own size hint is used.
    if (QWidget* button = toolbar.ToolBarWidget()->widgetForAction(toolbar.Item(QStringLiteral("go")).Action()))
        firstButton = ui::ScreenPixelsToTwips(button->sizeHint().width());
    const int width =
        std::max(ui::TwipsToScreenPixels(3 * firstButton + 120), toolbar.ToolBarWidget()->sizeHint().width());
    // The height is at least the strip's height, so the toolbar fills its strip.
    toolbar.resize(width, std::max(toolbar.Height(), strip.height()));
}

void PrintLogGrid(const QWidget& window, const ui::Grid& grid, int cols, const LogFilterPanel& panel)
{
    const QString period = panel.DateText(0) + QStringLiteral("到") + panel.DateText(1);
    const int rows = grid.MaxRows();
    // A grid with no data rows prints nothing and opens no preview.
    if (rows < 1)
        return;
    glngPrintRows = rows;
    glngPrintCols = cols;
    gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
    // Row 0, the header, is copied too; column 0 is never copied.
    for (int row = 0; row <= glngPrintRows; ++row) {
        for (int col = 1; col <= glngPrintCols; ++col)
            gvarPrintData(row, col) = Variant(grid.TextMatrix(row, col));
    }
    // The members before any control: the first control access loads the
    // preview, and its load reads them.
    auto* preview = new frmFlexPrint;
    preview->m_iSimplePrint = 1;
    preview->m_strApp = QString();
    preview->lblInfo(0)->setText(window.windowTitle());
    preview->lblInfo(1)->setText(QStringLiteral("统计时期: ") + period);
    preview->lblInfo(2)->setText(QStringLiteral("工作人员：") + panel.cboWkr->currentText());
    preview->lblInfo(3)->setText(QStringLiteral("业务类型：") + panel.cboType->currentText());
    preview->lblInfo(4)->setText(QStringLiteral("操作类型：") + panel.cboTypeDetail->currentText());
    preview->lblInfo(5)->setText(QStringLiteral("制表人：") + LIB_GetEnv(4).toText());
    preview->lblInfo(6)->setText(QStringLiteral("制表日期：") + LIB_GetEnv(1).toText());
    ui::Grid& list = preview->grdOrder();
    // Centres every cell of the preview's grid, from (0,0) to its last row and column.
    list.SetCellAlignment(0, 0, list.Rows() - 1, list.Cols() - 1, ui::flexAlignCenterCenter);
    preview->ShowModal();
}

}  // namespace logstat
