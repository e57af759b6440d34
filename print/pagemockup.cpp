/*
 * Builds and drives the white page mock-up that the preview windows stand on. That covers the
 * controls themselves, the scroll bars and the red width line that follow the page's size, the
 * free-text edit box whose contents become a label, and the printed page-number line.
 * BuildPageControls runs once per window and returns pointers to widgets parented inside that
 * window. The other functions act on those controls or on a printer device and keep no state of
 * their own. Positions arrive in twips and are converted to screen pixels here.
 */
#include "print/pagemockup.h"

#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/twips.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace pagemockup {

namespace {

const QString kNewTextBox = QStringLiteral("在这里插入文本");
constexpr int kNewTextBoxWidth = 2000;
constexpr int kNewTextBoxHeight = 255;

}  // namespace

PageControls BuildPageControls(QWidget& window, QMenuBar* menuBar, ui::PrinterDevice& printer)
{
    PageControls page;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // setMenuBar puts the menu above the layout's items, so the client area takes the rest of the
    // window.
    layout->setMenuBar(menuBar);
    page.client = new QWidget(&window);
    page.client->setObjectName(QStringLiteral("clientArea"));
    layout->addWidget(page.client);

    // On the button-shadow colour, so that the white page stands out.
    QPalette shadow = window.palette();
    shadow.setColor(QPalette::Window, ui::ColorFromBgr(ui::vbButtonShadow));
    page.client->setPalette(shadow);
    page.client->setAutoFillBackground(true);

    page.frame1 = new QFrame(page.client);
    page.frame1->setObjectName(QStringLiteral("frame1"));
    page.frame1->setFrameShape(QFrame::NoFrame);
    page.frame1->setAutoFillBackground(true);
    // 11900 by 9000 twips is only the starting size; PlacePage sets the page's real width and
    // height later.
    page.frame1->setGeometry(ui::TwipsRect(0, 0, 11900, 9000));

    page.lineScope = new QFrame(page.frame1);
    page.lineScope->setObjectName(QStringLiteral("lineScope"));
    page.lineScope->setStyleSheet(QStringLiteral("QFrame#lineScope { border: none; border-left: 1px dotted red; }"));
    // Presses pass through the line to the page beneath it, so a press on the line still reaches
    // frame1's handlers.
    page.lineScope->setAttribute(Qt::WA_TransparentForMouseEvents);

    page.txtAdd = new QPlainTextEdit(page.frame1);
    page.txtAdd->setObjectName(QStringLiteral("txtAdd"));
    page.txtAdd->setFrameShape(QFrame::NoFrame);
    page.txtAdd->setPlainText(kNewTextBox);
    page.txtAdd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.txtAdd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's event filter receives the box's key presses and hands them to txtAdd_KeyPress.
    page.txtAdd->installEventFilter(&window);
    page.txtAdd->hide();

    // Hidden until the preview command shows it. It draws on the printer passed in, which is why
    // the window's destructor deletes it before the printer goes.
    page.vpOrder = new ui::PrintPreview(printer, page.client);
    page.vpOrder->setObjectName(QStringLiteral("vpOrder"));
    page.vpOrder->move(0, 0);
    page.vpOrder->hide();

    page.hsb = new QScrollBar(Qt::Horizontal, page.client);
    page.hsb->setObjectName(QStringLiteral("hsb"));
    page.vsb = new QScrollBar(Qt::Vertical, page.client);
    page.vsb->setObjectName(QStringLiteral("vsb"));

    // The page frame and the client area report presses and resizes to the window's filter, which
    // routes them to frame1_MouseDown, frame1_DblClick and Form_Resize.
    page.frame1->installEventFilter(&window);
    page.client->installEventFilter(&window);
    return page;
}

void SetGridTextStyle(ui::Grid& grid, int style)
{
    // While the highlight is always shown, only the selected block takes the style. A selection
    // with a negative corner changes nothing.
    if (grid.HighLight() == ui::flexHighlightAlways) {
        const ui::GridRange range = grid.Selection();
        if (range.row1 >= 0 && range.col1 >= 0)
            grid.SetCellTextStyle(range.row1, range.col1, range.row2, range.col2, style);
        return;
    }
    grid.SetTextStyle(style);
    grid.SetTextStyleFixed(style);
}

bool PlaceScrollBar(QScrollBar& bar, QWidget& page, int frameExtent, int innerWidth, int innerHeight, bool allowed)
{
    const bool horizontal = bar.orientation() == Qt::Horizontal;
    const int window = horizontal ? innerWidth : innerHeight;
    // Example: a page 12000 twips wide in a window 10000 wide, with the bar allowed, shows the
    // bar. At 10000 or less the bar is hidden and the page stays where it is.
    if (!allowed || frameExtent <= window) {
        bar.hide();
        return false;
    }
    // The thickness comes from the bar's size hint in pixels and is converted to twips, so it
    // matches the other measures.
    const int thickness = ui::ScreenPixelsToTwips(horizontal ? bar.sizeHint().height() : bar.sizeHint().width());
    if (horizontal) {
        bar.setGeometry(ui::TwipsRect(0, innerHeight - thickness, innerWidth, thickness));
        // The page goes back to 0 on the scrolled axis, to match the value 0 set below.
        page.move(0, page.y());
    } else {
        bar.setGeometry(ui::TwipsRect(innerWidth - thickness, 0, thickness, innerHeight));
        page.move(page.x(), 0);
    }
    // The range adds the bar's thickness because the bar covers that strip of the window. With a
    // page of 12000, a window of 10000 and a bar of 255 twips, the range is 0..2255.
    bar.setRange(0, frameExtent - window + thickness);
    bar.setSingleStep(thickness);
    // At least 1, so a window no wider than the bar still gets a valid page step.
    bar.setPageStep(std::max(1, window - thickness));
    bar.setValue(0);
    bar.show();
    bar.raise();
    return true;
}

void PlaceScopeLine(QFrame& line, const QFrame& page, double x)
{
    // x becomes pixels here; the line is 1 pixel wide and as tall as the page.
    line.setGeometry(ui::TwipsToScreenPixels(x), 0, 1, page.height());
    line.show();
    line.raise();
}

void OpenTextBox(QPlainTextEdit& box, int x, int y, const QFont& font)
{
    box.setPlainText(kNewTextBox);
    box.setGeometry(ui::TwipsRect(x, y, kNewTextBoxWidth, kNewTextBoxHeight));
    box.setFont(font);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, Qt::black);
    box.setPalette(palette);
    box.show();
    box.raise();
    // Focus goes to the box, so typing lands in it at once.
    box.setFocus(Qt::OtherFocusReason);
}

void TakeTextBox(QLabel& label, const QPlainTextEdit& box)
{
    label.setFont(box.font());
    QPalette palette = label.palette();
    // The label's text colour is the box's text colour, which is black as OpenTextBox set it
    // unless it has changed since.
    palette.setColor(QPalette::WindowText, box.palette().color(QPalette::Text));
    label.setPalette(palette);
    // The label takes the box's geometry, so the text stays where it was typed.
    label.setGeometry(box.geometry());
    label.setText(box.toPlainText());
    label.show();
}

void CloseTextBox(QPlainTextEdit& box)
{
    box.hide();
    // Only the box is hidden and its cursor moved; the text stays until OpenTextBox replaces it.
    box.moveCursor(QTextCursor::Start);
}

PrintArea AreaOf(const ui::PrinterDevice& device, const QMarginsF& margins)
{
    PrintArea area;
    // Margins are measured from the paper's edge, while the device draws from its printable area,
    // so the physical offset is taken off. A left margin of 1440 with an offset of 360 puts text
    // at 1080.
    area.left = margins.left() - device.PhysicalOffsetX();
    area.top = margins.top() - device.PhysicalOffsetY();
    // The width never goes below 0, even when the two margins together exceed the page.
    area.width = std::max(0.0, device.Width() - margins.left() - margins.right());
    // The bottom edge takes off the same vertical offset, so it is also in device positions.
    area.bottom = device.Height() - margins.bottom() - device.PhysicalOffsetY();
    return area;
}

void PrintPageNumberLine(ui::PrinterDevice& device, const QMarginsF& margins, double drop, const QFont& font,
                         const QColor& color, Qt::Alignment alignment)
{
    device.SetFont(font);
    device.SetForeColor(color);
    const QString number = QStringLiteral("第 %1 页，共 %2 页").arg(device.Page()).arg(device.PageCount());
    const PrintArea area = AreaOf(device, margins);
    // y lies drop twips below the bottom margin, in device positions. A page 16838 high, a bottom
    // margin of 1440, a drop of 300 and an offset of 0 give 15698.
    const double y = device.Height() - margins.bottom() + drop - device.PhysicalOffsetY();
    // The rectangle spans the printable width and one line of text. AlignTop is added to the
    // caller's horizontal alignment, so the line starts at y.
    device.PrintInRect(number, QRectF(area.left, y, area.width, device.TextHeight(number)),
                       static_cast<int>(alignment | Qt::AlignTop));
}

}  // namespace pagemockup
