#pragma once

// The printer as the windows know it: the runtime's Printer object, which
// prints in twips from the top left of the printable area, keeps a current
// position and a font, and ends or kills the document; plus the printer,
// page and print dialogs and the page counting that "page n of m" needs.
//
// A PrinterDevice either owns a printer (the process-wide Printer, or one a
// window makes for itself) or draws on a surface someone else owns: the page
// the print preview asks for, or the silent surface of a counting pass. The
// same document routine therefore prints, previews and counts:
//
//     auto slips = [&](ui::PrinterDevice& p) {
//         p.SetPageEndHandler([](ui::PrinterDevice& q) {
//             q.SetCurrentX(680);
//             q.SetCurrentY(q.ScaleHeight() - 400);
//             q.Print(QStringLiteral("第 %1 页，共 %2 页").arg(q.Page()).arg(q.PageCount()));
//         });
//         for (...) p.Print(line);
//     };
//     Printer.PrintDocument(slips, ui::PageCounting::TwoPass);
//
// Where no printer exists, or the environment variable VORLEX_PRINTER_PDF
// names a file, a PDF file stands for the printer; the file appears complete
// when the document ends and not at all when it is killed. With no printer,
// each printout is a new file and the worker is told where it was written.
//
// Positions and sizes are in the scale mode's unit (twips unless changed);
// a device belongs to the user-interface thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;
class QSaveFile;
class QTextDocument;
class QWidget;

// Scale modes.
inline constexpr int vbTwips = 1;
inline constexpr int vbPoints = 2;
inline constexpr int vbPixels = 3;  // the printer's own dots
inline constexpr int vbInches = 5;
inline constexpr int vbMillimeters = 6;
inline constexpr int vbCentimeters = 7;

// Orientation.
inline constexpr int vbPRORPortrait = 1;
inline constexpr int vbPRORLandscape = 2;

// Paper sizes: the Windows paper numbers, which templates store; any number
// Qt knows is accepted, these are the common ones.
inline constexpr int vbPRPSLetter = 1;
inline constexpr int vbPRPSLegal = 5;
inline constexpr int vbPRPSA3 = 8;
inline constexpr int vbPRPSA4 = 9;
inline constexpr int vbPRPSA5 = 11;
inline constexpr int vbPRPSB5 = 13;  // JIS B5
inline constexpr int vbPRPSUser = 256;  // a size with no number of its own

namespace ui {

// How Print leaves the current position: at the start of the next line, or
// just after the text (the runtime's trailing ";").
enum class PrintEnd { NewLine, Stay };

// Whether a document learns its page count before it is drawn.
enum class PageCounting { None, TwoPass };

class PrinterDevice {
public:
    // A document: draws its pages on the device (NewPage between them) and
    // leaves the last page open; PrintDocument ends it. With two passes it
    // runs twice and must draw the same both times.
    using Document = std::function<void(PrinterDevice&)>;
    // Runs on the page being left, before the device leaves it.
    using PageHandler = std::function<void(PrinterDevice&)>;

    // Owns a printer: the default one (or the PDF stand-in), created on first
    // use.
    PrinterDevice();
    // Draws on a surface someone else owns and ends its painting at EndDoc.
    explicit PrinterDevice(QPagedPaintDevice& surface);
    // A document still open is killed.
    ~PrinterDevice();
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // --- The printer --------------------------------------------------------
    // The stand-in file when VORLEX_PRINTER_PDF names one, else the system's
    // default printer, else the first printer, else the stand-in for a
    // missing printer in the worker's documents folder (UsePdfFolder; the
    // temporary folder when there is no documents folder).
    void UseDefaultPrinter();
    // False when no printer has that name (the printer stays as it was).
    bool UsePrinter(const QString& name);
    // Every document goes to this file, replacing the last.
    void UsePdfStandIn(const QString& path);
    // The stand-in for a missing printer: every document goes to a new file
    // of the folder, "vorlex-printout-" and the date and time it was printed
    // (with "-2", "-3" ... when that name is taken), and once it is written
    // an information box tells the worker where.
    void UsePdfFolder(const QString& folder);
    // The printer's name; "PDF" for the stand-in.
    QString DeviceName() const;
    bool IsPdfStandIn() const;
    // The stand-in's file; for a missing printer's, the file the last document
    // went to (empty before the first).
    QString PdfPath() const;
    // The folder of a missing printer's stand-in, else empty.
    QString PdfFolder() const;

    // The dialogs, each run through the message seam and answering whether
    // the worker confirmed. A cancelled dialog changes nothing.
    // Printer set-up: printer, paper, orientation, copies.
    bool ShowPrinterSetup(QWidget* parent = nullptr);
    // The print dialog before a printout: the same choices under "打印".
    bool ShowPrintDialog(QWidget* parent = nullptr);
    // Page set-up: paper, orientation and the document's margins, which are
    // the caller's (in twips, in and out); the printer's own unprintable
    // margins do not change.
    bool ShowPageSetup(QMarginsF& marginsTwips, QWidget* parent = nullptr);

    // --- Page set-up --------------------------------------------------------
    // A change during a document applies from the next page on. Values the
    // printer cannot take are error 380.
    int PaperSize() const;
    void SetPaperSize(int paperNumber);
    int Orientation() const;
    void SetOrientation(int orientation);
    int Copies() const;  // the stand-in file holds one copy whatever is set
    void SetCopies(int copies);

    int ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int mode);  // the modes above; any other is error 380

    // The whole sheet, and the printable area the positions are taken in.
    double Width() const;
    double Height() const;
    double ScaleWidth() const;
    double ScaleHeight() const;
    // Where the printable area begins on the sheet (the printer's unprintable
    // left and top margins); 0 on the stand-in, whose whole sheet prints.
    double PhysicalOffsetX() const;
    double PhysicalOffsetY() const;
    // Twips to one of the printer's dots.
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;

    // --- Drawing state ------------------------------------------------------
    double CurrentX() const;
    double CurrentY() const;
    void SetCurrentX(double x);
    void SetCurrentY(double y);

    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font);
    QString FontName() const { return m_font.family(); }
    void SetFontName(const QString& name);
    double FontSize() const { return m_font.pointSizeF(); }
    void SetFontSize(double points);  // not above 0 is error 380
    bool FontBold() const { return m_font.bold(); }
    void SetFontBold(bool on);
    bool FontItalic() const { return m_font.italic(); }
    void SetFontItalic(bool on);
    bool FontUnderline() const { return m_font.underline(); }
    void SetFontUnderline(bool on);
    bool FontStrikethru() const { return m_font.strikeOut(); }
    void SetFontStrikethru(bool on);

    QColor ForeColor() const { return m_foreColor; }
    void SetForeColor(const QColor& color) { m_foreColor = color; }
    // Width of lines and boxes in the printer's dots (at least 1).
    int DrawWidth() const { return m_drawWidth; }
    void SetDrawWidth(int dots);

    // --- Output (each starts the document when none is open) ----------------
    // Text with its top at the current position. A line feed (CR LF or LF)
    // starts a new line at the left edge; a line that would run past the
    // bottom of the printable area goes to a new page first.
    void Print(const QString& text = {}, PrintEnd end = PrintEnd::NewLine);
    // Text inside a rectangle, aligned by Qt alignment flags, wrapped at word
    // boundaries when asked, and cut at the rectangle. The position stays.
    void PrintInRect(const QString& text, const QRectF& rect, int alignment = 0, bool wordWrap = false);
    // A line in the fore colour when no colour is given; the position moves
    // to its end.
    void Line(double x1, double y1, double x2, double y2, const QColor& color = {});
    // A rectangle by two corners, outlined, or filled with the colour.
    void Box(double x1, double y1, double x2, double y2, const QColor& color = {}, bool filled = false);
    // A picture at (x, y); a width or height not above 0 takes the picture's
    // own size (its stored resolution, else the screen's 15 twips a pixel).
    void PaintPicture(const QImage& picture, double x, double y, double width = 0, double height = 0);
    // Rich text, as a rich-edit box formats a range onto a printer: draws the
    // document's lines from character position `from` that fit in the
    // rectangle, laid out to its width, and returns the position of the first
    // line left over, or the text's length when all was drawn. At least one
    // line is drawn, so a loop over pages always ends.
    int FormatRange(const QTextDocument& document, int from, const QRectF& rect);
    // The whole rich text, page after page: on each page the lines that fit
    // in the rectangle (FormatRange), then pageDone for that page, then a new
    // page while text is left. An empty text still makes a page. The last
    // page stays open for the caller's EndDoc.
    void FormatPages(const QTextDocument& document, const QRectF& rect, const PageHandler& pageDone = {});

    // Measures in the current font, on the printer: the widest line, and the
    // height of its lines (one line for an empty text). A width above 0 wraps
    // the text at it, as PrintInRect does.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text, double wrapWidth = 0) const;

    // --- The document -------------------------------------------------------
    void NewPage();
    // Ends the document: the last page's handler runs and the printout goes
    // to the printer, or the stand-in file is written whole. Nothing happens
    // when no document is open.
    void EndDoc();
    // Abandons the document: nothing more reaches the printer, and the
    // stand-in file is not written.
    void KillDoc();
    bool IsDocOpen() const { return m_painter != nullptr; }
    // The page being drawn, from 1; 0 before the document starts.
    int Page() const { return m_page; }
    // The number of pages a counting pass found, 0 when none ran (and during
    // the counting pass itself).
    int PageCount() const { return m_pageCount; }
    // The pages the document fills on this printer's paper and resolution,
    // laid out on a silent surface; nothing is printed.
    int CountPages(const Document& document) const;
    void SetPageEndHandler(PageHandler handler) { m_pageEnd = std::move(handler); }

    // Draws the document and ends it; returns its number of pages. With two
    // passes it first lays the document out on a silent surface with this
    // device's paper and resolution to count the pages. A document already
    // open is error 5; a document that fails is killed and the error goes on.
    int PrintDocument(const Document& document, PageCounting counting = PageCounting::None);

    // The painter in the printer's dots with the printable area's top left at
    // (0, 0), for drawing no method above offers; starts the document.
    QPainter& Painter();
    // A length in the scale mode's unit in the printer's dots, and back.
    double ToDots(double units) const;
    double FromDots(double dots) const;

private:
    friend class PrintPreview;

    // Releases the process-wide printer while the application still exists.
    static void releaseProcessPrinter();

    QPrinter& printer() const;
    // The printer behind the device: its own, or the surface when that is a
    // printer (the preview's); null for any other surface.
    QPrinter* asPrinter() const;
    void copyStateFrom(const PrinterDevice& other);
    QPagedPaintDevice& surface() const;
    double dpiX() const;
    double dpiY() const;
    double unitsPerInch(double dpi) const;
    double toDotsX(double units) const;
    double toDotsY(double units) const;
    double fromDotsX(double dots) const;
    double fromDotsY(double dots) const;
    QRectF paperDots() const;
    QRectF printableDots() const;
    const QPaintDevice& metricsDevice() const;

    void beginDocument();
    void endPainting();
    void leavePage();
    void drawTextLine(const QString& line);
    void lineFeed();
    void refuseWhilePrinting() const;
    void settleStandInLayout();
    QTextDocument& rangeDocument(const QTextDocument& source, double widthDots);

    // The printer this device owns, made on first use, or null when it draws
    // on someone else's surface.
    mutable std::unique_ptr<QPrinter> m_printer;
    QPagedPaintDevice* m_borrowed = nullptr;

    // An open document: the painter, and for the stand-in the writer and the
    // file it writes into, made real only at EndDoc.
    std::unique_ptr<QSaveFile> m_standInFile;
    // The folder of the stand-in for a missing printer (chosen with the
    // printer, hence mutable), and the file its last document went to.
    mutable QString m_standInFolder;
    QString m_folderPrintout;
    std::unique_ptr<QPdfWriter> m_standInWriter;
    std::unique_ptr<QPainter> m_painter;

    int m_scaleMode = vbTwips;
    double m_x = 0;  // the current position in the printer's dots
    double m_y = 0;
    QFont m_font;
    QColor m_foreColor = Qt::black;
    int m_drawWidth = 1;
    int m_page = 0;
    int m_pageCount = 0;
    bool m_inPageEnd = false;
    PageHandler m_pageEnd;

    // The rich text laid out for the printer by FormatRange, kept while the
    // same text is printed page by page.
    std::unique_ptr<QTextDocument> m_range;
    const QTextDocument* m_rangeSource = nullptr;
    int m_rangeRevision = -1;
    double m_rangeWidth = -1;
};

}  // namespace ui

// The runtime's Printer object: the process-wide printer.
extern ui::PrinterDevice Printer;
