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

// The running text above the grid, the grid, the running text below it; the
// title on top of every page.
struct frmFlexPrint::Document : PreviewDocument {
    QString header;
    QFont headerFont;
    QColor headerColor;
    std::vector<TextRun> before;
    std::vector<TextRun> after;
    std::unique_ptr<QTextDocument> beforeText;
    std::unique_ptr<QTextDocument> afterText;

    void Draw(ui::PrinterDevice& device) const override
    {
        const Area area = areaOf(device, margins);
        double y = area.top;
        if (beforeText)
            y = flowText(device, *beforeText, y, area);
        if (table && table->RowCount() > 0 && table->ColCount() > 0) {
            y += kGridSpacing;
            y = table->Print(device, y, {area.left, area.width, area.bottom, area.top});
            y += kGridSpacing;
        }
        if (afterText)
            flowText(device, *afterText, y, area);
    }

    // The running text above and below the grid, made from the runs.
    static std::unique_ptr<QTextDocument> textOf(const std::vector<TextRun>& runs)
    {
        if (runs.empty())
            return nullptr;
        auto text = std::make_unique<QTextDocument>();
        QTextCursor cursor(text.get());
        for (const TextRun& run : runs) {
            QTextCharFormat format;
            format.setFont(run.font);
            format.setForeground(run.color);
            QString plain = run.text;
            plain.remove(QLatin1Char('\r'));
            cursor.insertText(plain, format);
        }
        return text;
    }

    void FinishPage(ui::PrinterDevice& device) const override
    {
        // The title, centred at the top of every page in the title box's font.
        if (!header.isEmpty()) {
            const Area area = areaOf(device, margins);
            device.SetFont(headerFont);
            device.SetForeColor(headerColor);
            const double height = device.TextHeight(header);
            const double top = std::max(0.0, (margins.top() - height) / 2 - device.PhysicalOffsetY());
            device.PrintInRect(header, QRectF(area.left, top, area.width, height), Qt::AlignHCenter | Qt::AlignTop);
        }
        PreviewDocument::FinishPage(device);
    }
};

void frmFlexPrint::BuildPrintDoc()
{
    auto doc = std::make_shared<Document>();
    BeginDocument(*doc);
    doc->pageNumberAlignment = Qt::AlignHCenter;
    QLabel* title = m_lblInfo[0];
    doc->header = title->text();
    doc->headerFont = title->font();
    doc->headerColor = foreColorOf(*title);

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
    TakeDocument(std::move(doc));
}

void frmFlexPrint::PrintTextBox(QLabel& box)
{
    if (m_composing)
        AppendTextRun(*m_composing, box, box.text() + kBoxGap);
}
