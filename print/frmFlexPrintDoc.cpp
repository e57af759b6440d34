#include "print/frmFlexPrint.h"

#include "platform/ui/grid.h"
#include "platform/ui/gridprint.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "print/pagemockup.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

// The space the document leaves above and below the grid.
constexpr double kGridSpacing = 200;
// The page-number line's distance below the bottom margin.
constexpr double kPageNumberDrop = 300;
// What follows each text box on its line.
const QString kBoxGap = QStringLiteral("     ");

// The part of the page the running text and the grid take.
using Area = pagemockup::PrintArea;

Area areaOf(const ui::PrinterDevice& device, const QMarginsF& margins)
{
    return pagemockup::AreaOf(device, margins);
}

QColor foreColorOf(const QLabel& box)
{
    return box.palette().color(QPalette::WindowText);
}

// Running text: draws the text from y on, line after line, going to a new
// page where a line does not fit (a fresh page takes at least one line);
// returns the y below its last line.
double flowText(ui::PrinterDevice& device, const QTextDocument& text, double y, const Area& area)
{
    // The same layout the device makes for FormatRange, to know where its
    // lines fall.
    std::unique_ptr<QTextDocument> laid(text.clone());
    laid->documentLayout()->setPaintDevice(device.Painter().device());
    laid->setDocumentMargin(0);
    laid->setTextWidth(device.ToDots(area.width));
    struct Line {
        int start;
        double top;
        double bottom;
    };
    std::vector<Line> lines;
    QAbstractTextDocumentLayout* layout = laid->documentLayout();
    for (QTextBlock block = laid->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft() - block.layout()->boundingRect().topLeft();
        const QTextLayout* blockLines = block.layout();
        for (int i = 0; i < blockLines->lineCount(); ++i) {
            const QTextLine line = blockLines->lineAt(i);
            const double top = origin.y() + line.y();
            lines.push_back({block.position() + line.textStart(), top, top + line.height()});
        }
    }

    size_t next = 0;
    bool freshPage = y <= area.top;
    while (next < lines.size()) {
        const double roomDots = device.ToDots(area.bottom - y);
        size_t end = next;
        while (end < lines.size() && lines[end].bottom - lines[next].top <= roomDots)
            ++end;
        if (end == next) {
            if (!freshPage) {
                device.NewPage();
                y = area.top;
                freshPage = true;
                continue;
            }
            end = next + 1;
        }
        device.FormatRange(text, lines[next].start, QRectF(area.left, y, area.width, area.bottom - y));
        y += device.FromDots(lines[end - 1].bottom - lines[next].top);
        next = end;
        freshPage = false;
        if (next < lines.size()) {
            device.NewPage();
            y = area.top;
            freshPage = true;
        }
    }
    return y;
}

}  // namespace

struct frmFlexPrint::DocRun {
    QString text;
    QFont font;
    QColor color;
};

struct frmFlexPrint::Document {
    QString header;
    QFont headerFont;
    QColor headerColor;
    QFont windowFont;
    QColor windowColor;
    QMarginsF margins;
    std::vector<DocRun> before;
    std::vector<DocRun> after;
    // The running text above and below the grid, made from the runs.
    std::unique_ptr<QTextDocument> beforeText;
    std::unique_ptr<QTextDocument> afterText;
    std::optional<ui::GridPrintTable> table;

    static std::unique_ptr<QTextDocument> textOf(const std::vector<DocRun>& runs)
    {
        if (runs.empty())
            return nullptr;
        auto text = std::make_unique<QTextDocument>();
        QTextCursor cursor(text.get());
        for (const DocRun& run : runs) {
            QTextCharFormat format;
            format.setFont(run.font);
            format.setForeground(run.color);
            QString plain = run.text;
            plain.remove(QLatin1Char('\r'));
            cursor.insertText(plain, format);
        }
        return text;
    }
};

// Built and destroyed here, where the composed document's type is complete.
frmFlexPrint::frmFlexPrint(QWidget* parent)
    : Form(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFlexPrint"));
    setWindowTitle(QStringLiteral("打印预览"));
}

frmFlexPrint::~frmFlexPrint()
{
    // The document view draws on the window's printer: it goes first.
    delete m_vpOrder;
}

void frmFlexPrint::BuildPrintDoc()
{
    ensureLoaded();
    discardDocument();
    auto doc = std::make_shared<Document>();
    QLabel* title = m_lblInfo[0];
    doc->header = title->text();
    doc->headerFont = title->font();
    doc->headerColor = foreColorOf(*title);
    doc->windowFont = font();
    doc->windowColor = palette().color(QPalette::WindowText);
    doc->margins = m_margins;

    QLabel* box1 = m_lblInfo[1];
    const int box1Bottom = box1->y() + box1->height();
    const int gridBottom = m_grdOrder->y() + m_grdOrder->height();

    m_composing = &doc->before;
    for (int i = 1; i <= 4; ++i)
        PrintTextBox(*m_lblInfo[static_cast<size_t>(i)]);
    for (int i = 7; i <= m_iLastBox && i < static_cast<int>(m_lblInfo.size()); ++i) {
        QLabel* box = m_lblInfo[static_cast<size_t>(i)];
        if (box && box->y() <= box1Bottom)
            PrintTextBox(*box);
    }
    doc->table.emplace(*m_grdOrder);
    m_composing = &doc->after;
    PrintTextBox(*m_lblInfo[5]);
    PrintTextBox(*m_lblInfo[6]);
    for (int i = 7; i <= m_iLastBox && i < static_cast<int>(m_lblInfo.size()); ++i) {
        QLabel* box = m_lblInfo[static_cast<size_t>(i)];
        if (box && box->y() >= gridBottom)
            PrintTextBox(*box);
    }
    m_composing = nullptr;
    doc->beforeText = Document::textOf(doc->before);
    doc->afterText = Document::textOf(doc->after);
    m_doc = doc;

    // The pages are counted as the printer would lay them out.
    m_docPages = m_printer->CountPages(documentRoutine());
}

void frmFlexPrint::PrintTextBox(QLabel& box)
{
    if (!m_composing || !BoxTag(box).isEmpty())
        return;
    m_composing->push_back({box.text() + kBoxGap, box.font(), foreColorOf(box)});
}

std::function<void(ui::PrinterDevice&)> frmFlexPrint::documentRoutine() const
{
    std::shared_ptr<const Document> doc = m_doc;
    return [doc](ui::PrinterDevice& device) {
        if (!doc) {
            // A preview whose document was discarded shows one blank page:
            // a view given no page at all keeps the pages it had.
            device.Painter();
            return;
        }
        device.SetPageEndHandler([doc](ui::PrinterDevice& page) { PrintPageNumbers(page, *doc); });
        const Area area = areaOf(device, doc->margins);
        double y = area.top;
        if (doc->beforeText)
            y = flowText(device, *doc->beforeText, y, area);
        if (doc->table && doc->table->RowCount() > 0 && doc->table->ColCount() > 0) {
            y += kGridSpacing;
            y = doc->table->Print(device, y, {area.left, area.width, area.bottom, area.top});
            y += kGridSpacing;
        }
        if (doc->afterText)
            flowText(device, *doc->afterText, y, area);
    };
}

void frmFlexPrint::PrintPageNumbers(ui::PrinterDevice& device, const Document& doc)
{
    const Area area = areaOf(device, doc.margins);
    // The title, centred at the top of every page in the title box's font.
    if (!doc.header.isEmpty()) {
        device.SetFont(doc.headerFont);
        device.SetForeColor(doc.headerColor);
        const double height = device.TextHeight(doc.header);
        const double top = std::max(0.0, (doc.margins.top() - height) / 2 - device.PhysicalOffsetY());
        device.PrintInRect(doc.header, QRectF(area.left, top, area.width, height), Qt::AlignHCenter | Qt::AlignTop);
    }
    pagemockup::PrintPageNumberLine(device, doc.margins, kPageNumberDrop, doc.windowFont, doc.windowColor,
                                    Qt::AlignHCenter);
}

void frmFlexPrint::discardDocument()
{
    m_doc.reset();
    m_docPages = 0;
    if (m_vpOrder && m_vpOrder->isVisible()) {
        m_vpOrder->SetDocument(documentRoutine(), ui::PageCounting::TwoPass);
        m_vpOrder->UpdatePreview();
    }
}

void frmFlexPrint::pageChanged()
{
    BuildPrintDoc();
    Form_Resize();
    subRedLine(*m_lineScope);
}

void frmFlexPrint::menuSetup_Click()
{
    if (m_printer->ShowPrinterSetup(this))
        pageChanged();
}

void frmFlexPrint::menuPage_Click()
{
    QMarginsF margins = m_margins;
    if (m_printer->ShowPageSetup(margins, this)) {
        m_margins = margins;
        pageChanged();
    }
}

void frmFlexPrint::menuPreview_Click()
{
    if (m_blnDesignView) {
        m_blnDesignView = false;
        BuildPrintDoc();
        m_frame1->hide();
        m_vpOrder->setGeometry(m_client->rect());
        m_vpOrder->show();
        m_vpOrder->raise();
        m_vpOrder->SetDocument(documentRoutine(), ui::PageCounting::TwoPass);
        m_vpOrder->UpdatePreview();
        m_hsb->hide();
    } else {
        m_blnDesignView = true;
        m_frame1->show();
        m_vpOrder->hide();
        Form_Resize();
    }
}

void frmFlexPrint::menuPrint_Click()
{
    BuildPrintDoc();
    if (m_docPages > 0)
        m_printer->PrintDocument(documentRoutine(), ui::PageCounting::TwoPass);
    discardDocument();
}
