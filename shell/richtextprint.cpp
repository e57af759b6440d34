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

        // Each page carries its label and the header; an empty text still
        // makes a page.
        printer.FormatPages(*box.document(), text, [&](ui::PrinterDevice& page) {
            printPageHeading(page, text, headerTop, header);
        });
        printer.EndDoc();
        return true;
    } catch (const RuntimeError& error) {
        printer.KillDoc();
        if (reason)
            *reason = error.description();
        return false;
    }
}
