#include "shell/richtextprint.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/printer.h"

#include <QRectF>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The page label's top, below the top of the printable area.
constexpr double kLabelTop = 360;

// Writes the page's label and header; positions are taken from the top left
// of the printable area, in twips.
void printPageHeading(ui::PrinterDevice& printer, const QRectF& text, double headerTop, const QString& header)
{
    const QString label = QStringLiteral("- %1 -").arg(printer.Page());
    printer.SetCurrentX(text.right() - printer.TextWidth(label));
    printer.SetCurrentY(kLabelTop);
    printer.Print(label, ui::PrintEnd::Stay);
    if (header.isEmpty())
        return;
    printer.SetCurrentX((printer.ScaleWidth() - printer.TextWidth(header)) / 2);
    printer.SetCurrentY(headerTop);
    printer.Print(header, ui::PrintEnd::Stay);
}

}  // namespace

bool PrintRichText(QTextEdit& box, int left, int top, int right, int bottom, const QString& header, QString* reason)
{
    ui::PrinterDevice& printer = Printer;
    try {
        printer.SetOrientation(vbPRORPortrait);
        printer.SetScaleMode(vbTwips);

        // The margins are measured from the sheet's edges, the positions from
        // the printable area's corner, which the printer's unprintable
        // offsets move in from the sheet's.
        const double offsetX = printer.PhysicalOffsetX();
        const double offsetY = printer.PhysicalOffsetY();
        const QRectF text(QPointF(left - offsetX, top - offsetY),
                          QPointF(printer.Width() - right - offsetX, printer.Height() - bottom - offsetY));
        const double headerTop = (top - offsetY) / 2;

        const QTextDocument& document = *box.document();
        const int length = document.characterCount() - 1;
        int from = 0;
        for (;;) {
            // Lays out and draws what fits from `from` on, opening the
            // document on the first page; an empty text still makes a page.
            const int next = printer.FormatRange(document, from, text);
            printPageHeading(printer, text, headerTop, header);
            // FormatRange draws at least one line a page, so the position
            // moves on; were it ever not to, the loop still ends.
            if (next >= length || next <= from)
                break;
            from = next;
            printer.NewPage();
        }
        printer.EndDoc();
        return true;
    } catch (const RuntimeError& error) {
        printer.KillDoc();
        if (reason)
            *reason = error.description();
        return false;
    }
}
