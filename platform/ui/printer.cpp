#include "platform/ui/printer.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// The process-wide printer; only this object registers releaseProcessPrinter, so its QPrinter is
// released when the application object is destroyed.
ui::PrinterDevice Printer;

namespace ui {

namespace {

constexpr int kInvalidProcedureCall = vbErr::InvalidProcedureCall;
constexpr int kInvalidPropertyValue = vbErr::InvalidPropertyValue;
constexpr int kPrinterError = vbErr::PrinterError;

// The stand-in prints at a laser printer's resolution, so that lengths in
// dots and the lines of DrawWidth 1 look as they would on paper.
constexpr int kStandInResolution = 600;

// When this variable is set and not empty, useDefault sends every printout to the file it names
// instead of any printer.
const QString kEnvironmentPdf = QStringLiteral("VORLEX_PRINTER_PDF");

// Every error raised here carries "Printer" as its source.
[[noreturn]] void raise(int number, const QString& description)
{
    throw RuntimeError(number, description, QStringLiteral("Printer"));
}

[[noreturn]] void printerError(const QString& reason)
{
    raise(kPrinterError, QStringLiteral("Printer error: %1").arg(reason));
}

// Where the counting pass writes its PDF: nowhere.
class DiscardDevice : public QIODevice {
public:
    // Opened on construction so that a QPdfWriter can write into it at once.
    DiscardDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Every byte is reported as written and then dropped, so the counting pass costs no file.
    qint64 writeData(const char*, qint64 length) override { return length; }
};

// Where the printouts go when there is no printer: the worker's documents
// folder, else the temporary folder.
QString defaultStandInFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A folder that is missing or cannot be found falls back to the temporary folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder;
}

// The name the printer carries while it stands in for a missing one; the
// documents themselves go to files of their own (newPrintoutPath).
QString folderStandInName(const QString& folder)
{
    // A fixed placeholder name; settleStandInLayout compares the printer's file name with it to
    // tell whether folder mode still holds.
    return QDir(folder).filePath(QStringLiteral("vorlex-printout.pdf"));
}

// A file of the folder that is not there yet, named for the time of the
// printout, so that no printout replaces an earlier one.
QString newPrintoutPath(const QString& folder)
{
    const QDir dir(folder);
    const QString stem =
        QStringLiteral("vorlex-printout-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // The counter starts at 2, so a second printout in the same second gets the stem with "-2",
    // and a third gets "-3".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(stem).arg(n));
    return path;
}

void tellWhereThePrintoutWent(const QString& path)
{
    MessageRequest box;
    box.title = QStringLiteral("提示");
    box.text = QStringLiteral("没有可用的打印机，打印内容已保存为 PDF 文件：\n%1").arg(QDir::toNativeSeparators(path));
    box.icon = MessageIcon::Information;
    box.buttons = MessageButtons::Ok;
    showMessage(box);
}

// The whole sheet prints on the stand-in: positions are taken from the
// sheet's corner, as on a printer without unprintable margins.
void settleStandIn(QPrinter& printer)
{
    // With zero margins the printable area equals the sheet, so PhysicalOffsetX/Y give 0 and
    // ScaleWidth equals Width.
    printer.setFullPage(false);
    printer.setResolution(kStandInResolution);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void useStandIn(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    settleStandIn(printer);
}

void useNative(QPrinter& printer, const QString& name)
{
    printer.setOutputFileName({});
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    printer.setFullPage(false);
}

// Gives the folder of the stand-in when it stands in for a missing printer,
// else nothing.
QString useDefault(QPrinter& printer)
{
    // The order of choice is the environment's file, then the default printer, then the first
    // installed printer, then the folder; only the last case returns a folder.
    const QString forced = qEnvironmentVariable(qPrintable(kEnvironmentPdf));
    if (!forced.isEmpty()) {
        useStandIn(printer, forced);
        return {};
    }
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty())
            info = all.first();
    }
    if (!info.isNull()) {
        useNative(printer, info.printerName());
        return {};
    }
    const QString folder = defaultStandInFolder();
    useStandIn(printer, folderStandInName(folder));
    return folder;
}

// A font the machine has may lack the ideographs (a Latin font the worker
// chose): the CJK font carries them, never one that maps ideographs to
// radicals, so a printed PDF can still be read back. The Windows names the
// windows ask for are mapped to the CJK font by the font substitution.
QStringList familiesFor(const QString& name)
{
    // A font that already is the CJK family is listed once, not twice.
    if (name.compare(kCjkFamily, Qt::CaseInsensitive) == 0)
        return {name};
    return {name, kCjkFamily};
}

QStringList linesOf(const QString& text)
{
    QString plain = text;
    // CRLF becomes LF before splitting, so "a\r\nb" gives two lines, and text ending in a newline
    // gives an empty last line.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return plain.split(QLatin1Char('\n'));
}

}  // namespace

PrinterDevice::PrinterDevice()
{
    // The default font is SongTi at 9 points, with the CJK family as fallback.
    m_font.setFamilies(familiesFor(kSongTi));
    m_font.setPointSizeF(9);
}

PrinterDevice::PrinterDevice(QPagedPaintDevice& surface) : PrinterDevice()
{
    // The borrowed device is not owned; every page call goes to it, and no QPrinter of this object
    // is used for drawing.
    m_borrowed = &surface;
}

PrinterDevice::~PrinterDevice()
{
    // A document still open at destruction is abandoned, not printed.
    KillDoc();
}

// Runs as a post routine: any open document is abandoned and the cached layout and the QPrinter
// are released while Qt is still there.
void PrinterDevice::releaseProcessPrinter()
{
    ::Printer.KillDoc();
    ::Printer.m_range.reset();
    ::Printer.m_printer.reset();
}

QPrinter& PrinterDevice::printer() const
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(QStringLiteral("Vorlex"));
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(QPageLayout::Portrait);
        m_standInFolder = useDefault(*m_printer);
        if (this == &::Printer)
            qAddPostRoutine(&PrinterDevice::releaseProcessPrinter);
    }
    return *m_printer;
}

QPrinter* PrinterDevice::asPrinter() const
{
    if (!m_borrowed)
        return &printer();
    // A borrowed device that is no QPrinter (the counting pass's QPdfWriter) gives null; the
    // dialogs then raise error 5, and Copies reports 1.
    return dynamic_cast<QPrinter*>(m_borrowed);
}

QPagedPaintDevice& PrinterDevice::surface() const
{
    if (m_borrowed)
        return *m_borrowed;
    if (m_standInWriter)
        return *m_standInWriter;
    return printer();
}

const QPaintDevice& PrinterDevice::metricsDevice() const
{
    return surface();
}

// --- The printer --------------------------------------------------------------

void PrinterDevice::UseDefaultPrinter()
{
    refuseWhilePrinting();
    // A borrowed device keeps the target it came with.
    if (!m_borrowed)
        m_standInFolder = useDefault(printer());
}

bool PrinterDevice::UsePrinter(const QString& name)
{
    refuseWhilePrinting();
    // Returns false for a borrowed device or an unknown name, and leaves the printer as it was.
    if (m_borrowed || QPrinterInfo::printerInfo(name).isNull())
        return false;
    useNative(printer(), name);
    m_standInFolder.clear();
    return true;
}

void PrinterDevice::UsePdfStandIn(const QString& path)
{
    refuseWhilePrinting();
    if (m_borrowed)
        return;
    useStandIn(printer(), path);
    m_standInFolder.clear();
}

void PrinterDevice::UsePdfFolder(const QString& folder)
{
    refuseWhilePrinting();
    if (m_borrowed)
        return;
    useStandIn(printer(), folderStandInName(folder));
    // Folder mode: each document then gets a new file in the folder, and the path of the previous
    // printout is forgotten.
    m_standInFolder = folder;
    m_folderPrintout.clear();
}

QString PrinterDevice::DeviceName() const
{
    if (IsPdfStandIn())
        return QStringLiteral("PDF");
    const QPrinter* target = asPrinter();
    return target ? target->printerName() : QString();
}

bool PrinterDevice::IsPdfStandIn() const
{
    return !m_borrowed && printer().outputFormat() == QPrinter::PdfFormat;
}

QString PrinterDevice::PdfPath() const
{
    if (!IsPdfStandIn())
        return {};
    // In folder mode the path is the file written by the last EndDoc (empty until one has been
    // written); otherwise it is the fixed output file.
    return PdfFolder().isEmpty() ? printer().outputFileName() : m_folderPrintout;
}

QString PrinterDevice::PdfFolder() const
{
    // Made on first use, the printer chooses the stand-in then.
    if (!m_borrowed)
        printer();
    return m_standInFolder;
}

// A document in progress keeps its printer: the dialogs and the change of
// printer wait until it has ended.
void PrinterDevice::refuseWhilePrinting() const
{
    // A painter exists from the first output call until EndDoc or KillDoc, so its presence means
    // that a document is open.
    if (m_painter)
        raise(kInvalidProcedureCall, QStringLiteral("A document is being printed"));
}

bool PrinterDevice::ShowPrinterSetup(QWidget* parent)
{
    refuseWhilePrinting();
    QPrinter* target = asPrinter();
    if (!target)
        raise(kInvalidProcedureCall, QStringLiteral("No printer to set up"));
    QPrintDialog dialog(target, parent);
    dialog.setObjectName(QStringLiteral("dlgPrinterSetup"));
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // Set-up chooses the printer and its paper; which pages to print is no
    // question here.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (runModal(dialog) != QDialog::Accepted)
        return false;
    settleStandInLayout();
    return true;
}

bool PrinterDevice::ShowPrintDialog(QWidget* parent)
{
    refuseWhilePrinting();
    QPrinter* target = asPrinter();
    if (!target)
        raise(kInvalidProcedureCall, QStringLiteral("No printer to print on"));
    QPrintDialog dialog(target, parent);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The document always prints whole, so the dialog offers no page range.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (runModal(dialog) != QDialog::Accepted)
        return false;
    settleStandInLayout();
    return true;
}

bool PrinterDevice::ShowPageSetup(QMarginsF& marginsTwips, QWidget* parent)
{
    refuseWhilePrinting();
    QPrinter* target = asPrinter();
    if (!target)
        raise(kInvalidProcedureCall, QStringLiteral("No printer to set up"));
    // The dialog edits the printer's margins; it is handed the document's
    // and the printer gets its own back afterwards, so that positions stay
    // taken from the printable area.
    const QPageLayout own = target->pageLayout();
    // Twips become points at kTwipsPerInch / 72 twips per point; for example, a 1440-twip margin
    // is handed over as 72 points.
    target->setPageMargins(marginsTwips / (kTwipsPerInch / 72.0), QPageLayout::Point);
    QPageSetupDialog dialog(target, parent);
    dialog.setObjectName(QStringLiteral("dlgPageSetup"));
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    const bool confirmed = runModal(dialog) == QDialog::Accepted;
    if (!confirmed) {
        // On cancel the printer gets back its whole layout, and the caller's margins are left
        // untouched.
        target->setPageLayout(own);
        return false;
    }
    // The margins chosen go back to the caller in twips, and the printer's own margins are put
    // back so positions still start at its printable area.
    marginsTwips = target->pageLayout().margins(QPageLayout::Point) * (kTwipsPerInch / 72.0);
    target->setPageMargins(own.margins(), own.units());
    settleStandInLayout();
    return true;
}

void PrinterDevice::settleStandInLayout()
{
    // A printer or a file the worker chose in a dialog replaces the folder.
    if (!m_standInFolder.isEmpty() &&
        (!IsPdfStandIn() || printer().outputFileName() != folderStandInName(m_standInFolder)))
        m_standInFolder.clear();
    if (IsPdfStandIn())
        settleStandIn(printer());
}

// --- Page set-up --------------------------------------------------------------

int PrinterDevice::PaperSize() const
{
    const int number = surface().pageLayout().pageSize().windowsId();
    // Sizes without a Windows paper number give windowsId 0 and are reported as the user-defined
    // size.
    return number > 0 ? number : vbPRPSUser;
}

void PrinterDevice::SetPaperSize(int paperNumber)
{
    // A paper number that Qt does not know maps to Custom, and it is refused like the user-defined
    // size.
    const QPageSize::PageSizeId id = QPageSize::id(paperNumber);
    if (paperNumber == vbPRPSUser || id == QPageSize::Custom)
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    const QPageSize size(id);
    bool taken = m_borrowed ? m_borrowed->setPageSize(size) : printer().setPageSize(size);
    if (taken && m_standInWriter)
        taken = m_standInWriter->setPageSize(size);
    if (!taken)
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
}

int PrinterDevice::Orientation() const
{
    return surface().pageLayout().orientation() == QPageLayout::Landscape ? vbPRORLandscape : vbPRORPortrait;
}

void PrinterDevice::SetOrientation(int orientation)
{
    if (orientation != vbPRORPortrait && orientation != vbPRORLandscape)
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    const QPageLayout::Orientation value =
        orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // A borrowed device is the only surface here, so the printer is left alone.
    if (m_borrowed) {
        m_borrowed->setPageOrientation(value);
        return;
    }
    printer().setPageOrientation(value);
    if (m_standInWriter)
        m_standInWriter->setPageOrientation(value);
}

int PrinterDevice::Copies() const
{
    const QPrinter* target = asPrinter();
    return target ? target->copyCount() : 1;
}

void PrinterDevice::SetCopies(int copies)
{
    // Copies below 1 are refused; on a borrowed device that is no printer the count is silently
    // ignored.
    if (copies < 1)
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    if (QPrinter* target = asPrinter())
        target->setCopyCount(copies);
}

void PrinterDevice::SetScaleMode(int mode)
{
    switch (mode) {
    case vbTwips:
    case vbPoints:
    case vbPixels:
    case vbInches:
    case vbMillimeters:
    // Only these six modes are taken; every other value raises the property error and leaves the
    // mode unchanged.
    case vbCentimeters: m_scaleMode = mode; return;
    default: raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    }
}

double PrinterDevice::dpiX() const
{
    return surface().logicalDpiX();
}

double PrinterDevice::dpiY() const
{
    return surface().logicalDpiY();
}

double PrinterDevice::unitsPerInch(double dpi) const
{
    switch (m_scaleMode) {
    case vbPoints: return 72.0;
    case vbPixels: return dpi;
    case vbInches: return 1.0;
    case vbMillimeters: return 25.4;
    case vbCentimeters: return 2.54;
    default: return kTwipsPerInch;
    }
}

double PrinterDevice::toDotsX(double units) const
{
    return units * dpiX() / unitsPerInch(dpiX());
}

double PrinterDevice::toDotsY(double units) const
{
    return units * dpiY() / unitsPerInch(dpiY());
}

double PrinterDevice::fromDotsX(double dots) const
{
    return dots * unitsPerInch(dpiX()) / dpiX();
}

double PrinterDevice::fromDotsY(double dots) const
{
    return dots * unitsPerInch(dpiY()) / dpiY();
}

double PrinterDevice::ToDots(double units) const
{
    return toDotsX(units);
}

double PrinterDevice::FromDots(double dots) const
{
    return fromDotsX(dots);
}

// Both from the page layout in millimetres, so that a sheet is as wide as
// its paper says and not as the nearest whole point or dot would make it
// (Qt rounds points to whole numbers and inches to hundredths; the paper
// sizes are defined in millimetres or in inches that are whole millimetre
// hundredths).
QRectF PrinterDevice::paperDots() const
{
    const QRectF mm = surface().pageLayout().fullRect(QPageLayout::Millimeter);
    // For example, A4 is 210 mm wide, so at 600 dpi the sheet is 210 / 25.4 * 600 ≈ 4960.6 dots
    // wide.
    return QRectF(0, 0, mm.width() / 25.4 * dpiX(), mm.height() / 25.4 * dpiY());
}

QRectF PrinterDevice::printableDots() const
{
    // paintRect leaves out the margins, so its left and top become the physical offsets and its
    // size becomes the scale size.
    const QRectF mm = surface().pageLayout().paintRect(QPageLayout::Millimeter);
    return QRectF(mm.left() / 25.4 * dpiX(), mm.top() / 25.4 * dpiY(), mm.width() / 25.4 * dpiX(),
                  mm.height() / 25.4 * dpiY());
}

double PrinterDevice::Width() const
{
    return fromDotsX(paperDots().width());
}

double PrinterDevice::Height() const
{
    return fromDotsY(paperDots().height());
}

double PrinterDevice::ScaleWidth() const
{
    return fromDotsX(printableDots().width());
}

double PrinterDevice::ScaleHeight() const
{
    return fromDotsY(printableDots().height());
}

double PrinterDevice::PhysicalOffsetX() const
{
    return fromDotsX(printableDots().left());
}

double PrinterDevice::PhysicalOffsetY() const
{
    return fromDotsY(printableDots().top());
}

double PrinterDevice::TwipsPerPixelX() const
{
    return kTwipsPerInch / dpiX();
}

double PrinterDevice::TwipsPerPixelY() const
{
    return kTwipsPerInch / dpiY();
}

// --- Drawing state ------------------------------------------------------------

double PrinterDevice::CurrentX() const
{
    return fromDotsX(m_x);
}

double PrinterDevice::CurrentY() const
{
    return fromDotsY(m_y);
}

void PrinterDevice::SetCurrentX(double x)
{
    // Positions are stored in dots, so a later change of ScaleMode leaves the point on the page
    // where it is.
    m_x = toDotsX(x);
}

void PrinterDevice::SetCurrentY(double y)
{
    m_y = toDotsY(y);
}

void PrinterDevice::SetFont(const QFont& font)
{
    m_font = font;
    // Only the family of the font given is kept, with the CJK fallback added after it.
    m_font.setFamilies(familiesFor(font.family()));
}

void PrinterDevice::SetFontName(const QString& name)
{
    m_font.setFamilies(familiesFor(name));
}

void PrinterDevice::SetFontSize(double points)
{
    // The negated test also refuses NaN, which fails every comparison.
    if (!(points > 0))
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    m_font.setPointSizeF(points);
}

void PrinterDevice::SetFontBold(bool on)
{
    m_font.setBold(on);
}

void PrinterDevice::SetFontItalic(bool on)
{
    m_font.setItalic(on);
}

void PrinterDevice::SetFontUnderline(bool on)
{
    m_font.setUnderline(on);
}

void PrinterDevice::SetFontStrikethru(bool on)
{
    m_font.setStrikeOut(on);
}

void PrinterDevice::SetDrawWidth(int dots)
{
    if (dots < 1)
        raise(kInvalidPropertyValue, RuntimeError::standardText(kInvalidPropertyValue));
    m_drawWidth = dots;
}

// Copies the settings that decide the layout of the pages, the page-end handler included, so that
// a second device paginates alike.
void PrinterDevice::copyStateFrom(const PrinterDevice& other)
{
    m_scaleMode = other.m_scaleMode;
    m_font = other.m_font;
    m_foreColor = other.m_foreColor;
    m_drawWidth = other.m_drawWidth;
    m_pageEnd = other.m_pageEnd;
}

// --- Output -------------------------------------------------------------------

void PrinterDevice::beginDocument()
{
    // Once a document is open, further output calls leave it as it is.
    if (m_painter)
        return;
    QPaintDevice* target = m_borrowed;
    if (!target && IsPdfStandIn()) {
        // In folder mode each document gets a new file name; otherwise the printer's fixed output
        // file is written.
        const QString path = m_standInFolder.isEmpty() ? printer().outputFileName() : newPrintoutPath(m_standInFolder);
        // The file is written aside and put in place whole at EndDoc, so a
        // killed document or a failed one never leaves half a printout.
        m_standInFile = std::make_unique<QSaveFile>(path);
        // An empty path or a file that cannot be opened ends with a printer error, and no writer
        // is made.
        if (path.isEmpty() || !m_standInFile->open(QIODevice::WriteOnly)) {
            m_standInFile.reset();
            printerError(QStringLiteral("cannot write %1").arg(path));
        }
        m_standInWriter = std::make_unique<QPdfWriter>(m_standInFile.get());
        // The writer takes the printer's resolution and layout, so lengths in dots mean the same
        // on it as on the printer.
        m_standInWriter->setResolution(printer().resolution());
        m_standInWriter->setPageLayout(printer().pageLayout());
        m_standInWriter->setCreator(QStringLiteral("Vorlex"));
        m_standInWriter->setTitle(printer().docName());
        target = m_standInWriter.get();
    }
    if (!target)
        target = &printer();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(target)) {
        m_standInWriter.reset();
        m_standInFile.reset();
        printerError(QStringLiteral("the printer %1 cannot start a document").arg(DeviceName()));
    }
    m_painter = std::move(painter);
    // A document starts on page 1, and NewPage counts up from there.
    m_page = 1;
}

void PrinterDevice::endPainting()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    // Clears everything tied to the open document, including the cached layout, whose layout was
    // bound to this painter's device.
    m_painter.reset();
    m_standInWriter.reset();
    m_range.reset();
    m_rangeSource = nullptr;
    m_page = 0;
    m_x = 0;
    m_y = 0;
}

void PrinterDevice::leavePage()
{
    if (!m_pageEnd)
        return;
    // m_inPageEnd stays set only while the handler runs, even when it throws, so that NewPage and
    // EndDoc can refuse calls made from inside it.
    m_inPageEnd = true;
    try {
        m_pageEnd(*this);
    } catch (...) {
        m_inPageEnd = false;
        throw;
    }
    m_inPageEnd = false;
}

void PrinterDevice::lineFeed()
{
    m_x = 0;
    // Moves to the left edge and down by the current font's line spacing, as measured on the
    // drawing surface.
    m_y += QFontMetricsF(m_font, &metricsDevice()).lineSpacing();
}

void PrinterDevice::drawTextLine(const QString& line)
{
    const QFontMetricsF metrics(m_font, &metricsDevice());
    // A line that would run off the printable area goes on the next page,
    // unless it is the first of its page (it would not fit anywhere) or the
    // page's own footer is being written.
    if (!m_inPageEnd && m_y > 0 && m_y + metrics.lineSpacing() > printableDots().height()) {
        // The column is kept across the page break, because NewPage resets the position to the
        // corner.
        const double x = m_x;
        NewPage();
        m_x = x;
    }
    if (!line.isEmpty()) {
        m_painter->setFont(m_font);
        m_painter->setPen(m_foreColor);
        // drawText takes the baseline, so the ascent is added to put the top of the line at m_y.
        m_painter->drawText(QPointF(m_x, m_y + metrics.ascent()), line);
    }
    // The position moves on by the width of the text even when nothing is drawn, so an empty line
    // advances by 0.
    m_x += metrics.horizontalAdvance(line);
}

void PrinterDevice::Print(const QString& text, PrintEnd end)
{
    beginDocument();
    const QStringList lines = linesOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Line feeds fall only between lines; without NewLine the position stays after the text,
        // so the next Print continues the same line.
        if (i > 0)
            lineFeed();
        drawTextLine(lines[i]);
    }
    if (end == PrintEnd::NewLine)
        lineFeed();
}

void PrinterDevice::PrintInRect(const QString& text, const QRectF& rect, int alignment, bool wordWrap)
{
    beginDocument();
    // The rectangle's width and height are converted as lengths, the same way as its corner.
    const QRectF box(toDotsX(rect.x()), toDotsY(rect.y()), toDotsX(rect.width()), toDotsY(rect.height()));
    int flags = alignment;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    // The clip and the pen are saved and restored, so they do not leak into later drawing.
    m_painter->save();
    m_painter->setClipRect(box);
    m_painter->setFont(m_font);
    m_painter->setPen(m_foreColor);
    m_painter->drawText(box, flags, text);
    m_painter->restore();
}

void PrinterDevice::Line(double x1, double y1, double x2, double y2, const QColor& color)
{
    beginDocument();
    // An invalid colour means ForeColor.
    QPen pen(color.isValid() ? color : m_foreColor);
    pen.setWidthF(m_drawWidth);
    // Flat caps make the stroke end exactly at the two end points instead of running past them.
    pen.setCapStyle(Qt::FlatCap);
    m_painter->setPen(pen);
    const QPointF end(toDotsX(x2), toDotsY(y2));
    m_painter->drawLine(QPointF(toDotsX(x1), toDotsY(y1)), end);
    // The current position moves to the end point, in dots.
    m_x = end.x();
    m_y = end.y();
}

void PrinterDevice::Box(double x1, double y1, double x2, double y2, const QColor& color, bool filled)
{
    beginDocument();
    const QColor ink = color.isValid() ? color : m_foreColor;
    // Normalising lets the two corners come in any order.
    const QRectF box = QRectF(QPointF(toDotsX(x1), toDotsY(y1)), QPointF(toDotsX(x2), toDotsY(y2))).normalized();
    if (filled) {
        m_painter->fillRect(box, ink);
    } else {
        QPen pen(ink);
        pen.setWidthF(m_drawWidth);
        // Miter joins keep the corners of the box square.
        pen.setJoinStyle(Qt::MiterJoin);
        m_painter->setPen(pen);
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawRect(box);
    }
    // The position goes to the second corner as given, even when normalising swapped the corners.
    m_x = toDotsX(x2);
    m_y = toDotsY(y2);
}

void PrinterDevice::PaintPicture(const QImage& picture, double x, double y, double width, double height)
{
    beginDocument();
    if (picture.isNull())
        return;
    // A picture without a stored resolution was made for the screen.
    const double pictureDpiX =
        picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 : kTwipsPerInch / kTwipsPerScreenPixel;
    const double pictureDpiY =
        picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() * 0.0254 : kTwipsPerInch / kTwipsPerScreenPixel;
    // A width or height of 0 or less keeps the picture's natural size; for example, 300 pixels
    // stored at 300 dpi print 600 dots wide on a 600-dpi surface, one inch.
    const double w = width > 0 ? toDotsX(width) : picture.width() * dpiX() / pictureDpiX;
    const double h = height > 0 ? toDotsY(height) : picture.height() * dpiY() / pictureDpiY;
    m_painter->drawImage(QRectF(toDotsX(x), toDotsY(y), w, h), picture);
}

QTextDocument& PrinterDevice::rangeDocument(const QTextDocument& source, double widthDots)
{
    // The clone is made again only when the source, its revision or the width changes, so the
    // successive pages of one document share a single layout.
    if (!m_range || m_rangeSource != &source || m_rangeRevision != source.revision() || m_rangeWidth != widthDots) {
        m_range.reset(source.clone());
        // The layout measures on the painter's device, so a painter must already be open
        // (FormatRange opens one first).
        m_range->documentLayout()->setPaintDevice(m_painter->device());
        // With no document margin, the text starts at the box's corner.
        m_range->setDocumentMargin(0);
        m_range->setTextWidth(widthDots);
        m_rangeSource = &source;
        m_rangeRevision = source.revision();
        m_rangeWidth = widthDots;
    }
    return *m_range;
}

void PrinterDevice::FormatPages(const QTextDocument& document, const QRectF& rect, const PageHandler& pageDone)
{
    // characterCount counts the final paragraph separator, so length is the last position at which
    // text can start.
    const int length = document.characterCount() - 1;
    int from = 0;
    for (;;) {
        // Each page is formatted, then pageDone runs on that page, so a footer can be drawn before
        // the page is left.
        const int next = FormatRange(document, from, rect);
        if (pageDone)
            pageDone(*this);
        // FormatRange draws at least one line a page, so the position moves
        // on; were it ever not to, the loop still ends.
        if (next >= length || next <= from)
            break;
        from = next;
        // A new page is started only when text remains, so no empty page is left at the end.
        NewPage();
    }
}

int PrinterDevice::FormatRange(const QTextDocument& document, int from, const QRectF& rect)
{
    beginDocument();
    const QRectF box(toDotsX(rect.x()), toDotsY(rect.y()), toDotsX(rect.width()), toDotsY(rect.height()));
    QTextDocument& laidOut = rangeDocument(document, box.width());
    QAbstractTextDocumentLayout* layout = laidOut.documentLayout();
    const int length = laidOut.characterCount() - 1;
    // Where a block's lines are placed in the document.
    const auto originOf = [layout](const QTextBlock& block) {
        // The block's bounding rect minus the layout's own bounding corner gives the offset that
        // turns a line's position into document coordinates.
        return layout->blockBoundingRect(block).topLeft() - block.layout()->boundingRect().topLeft();
    };

    // The lines from the one holding `from` on, as many as fit below the
    // first; the first always goes, however tall.
    QTextBlock firstBlock;
    int firstLine = 0;
    double top = 0;
    double bottom = 0;
    int next = length;
    bool full = false;
    for (QTextBlock block = laidOut.begin(); block.isValid() && !full; block = block.next()) {
        const QPointF origin = originOf(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int start = block.position() + line.textStart();
            // Lines lying wholly before `from` are skipped; the line that contains `from` opens
            // the page.
            if (start < from && start + line.textLength() <= from)
                continue;
            const double lineTop = origin.y() + line.y();
            const double lineBottom = lineTop + line.height();
            if (!firstBlock.isValid()) {
                firstBlock = block;
                firstLine = i;
                top = lineTop;
            } else if (lineBottom - top > box.height()) {
                next = start;
                full = true;
                break;
            }
            bottom = std::max(bottom, lineBottom);
        }
    }
    // With no line at or after `from`, nothing is drawn and length is returned, which ends
    // FormatPages.
    if (!firstBlock.isValid())
        return length;

    m_painter->save();
    // Shifts the page's first line up to the top of the box.
    m_painter->translate(box.left(), box.top() - top);
    m_painter->setClipRect(QRectF(0, top, box.width(), bottom - top));
    m_painter->setPen(Qt::black);
    // A PDF keeps the text of a line even where the painter's clip hides it,
    // and the layout also draws the line just above its clip: so the rest of
    // a paragraph begun on an earlier page is drawn line by line, and the
    // layout draws the whole paragraphs below it with a clip inside this
    // page's lines.
    double layoutTop = top;
    if (firstLine > 0) {
        const QPointF origin = originOf(firstBlock);
        const QTextLayout* lines = firstBlock.layout();
        for (int i = firstLine; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // Lines from `next` on belong to the following page.
            if (firstBlock.position() + line.textStart() >= next)
                break;
            line.draw(m_painter.get(), origin);
        }
        // The manual drawing covers the rest of the first block, so the layout's pass starts below
        // that block.
        layoutTop = layout->blockBoundingRect(firstBlock).bottom();
    }
    if (bottom - layoutTop > 2) {
        QAbstractTextDocumentLayout::PaintContext context;
        // The clip is shrunk by one dot at each end, so the layout draws neither the line just
        // above it nor one just below; it is skipped when 2 dots or fewer remain.
        context.clip = QRectF(0, layoutTop + 1, box.width(), bottom - layoutTop - 2);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(m_painter.get(), context);
    }
    m_painter->restore();
    // The start of the first text not drawn, which is the `from` of the following page.
    return next;
}

double PrinterDevice::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(m_font, &metricsDevice());
    double widest = 0;
    // The width of multi-line text is that of its widest line.
    for (const QString& line : linesOf(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return fromDotsX(widest);
}

double PrinterDevice::TextHeight(const QString& text, double wrapWidth) const
{
    const QFontMetricsF metrics(m_font, &metricsDevice());
    if (wrapWidth > 0) {
        // A height of 1e9 dots acts as no limit; empty text still counts as one line's height.
        const QRectF bounds(0, 0, toDotsX(wrapWidth), 1e9);
        const double height = metrics.boundingRect(bounds, Qt::TextWordWrap, text).height();
        return fromDotsY(std::max(height, metrics.height()));
    }
    // Without wrapping, each line takes one line spacing, and empty text counts as one line.
    return fromDotsY(linesOf(text).size() * metrics.lineSpacing());
}

// --- The document -------------------------------------------------------------

void PrinterDevice::NewPage()
{
    // NewPage from inside the page-end handler is refused, since it would run the handler again.
    if (m_inPageEnd)
        raise(kInvalidProcedureCall, QStringLiteral("NewPage while a page is being left"));
    beginDocument();
    // The handler runs while the old page is still current, so a footer lands on it.
    leavePage();
    bool started = false;
    if (m_borrowed)
        started = m_borrowed->newPage();
    else if (m_standInWriter)
        started = m_standInWriter->newPage();
    else
        started = printer().newPage();
    if (!started)
        printerError(QStringLiteral("the printer %1 cannot start a new page").arg(DeviceName()));
    // The page number rises and the position returns to the corner of the new page.
    ++m_page;
    m_x = 0;
    m_y = 0;
}

void PrinterDevice::EndDoc()
{
    if (m_inPageEnd)
        raise(kInvalidProcedureCall, QStringLiteral("EndDoc while a page is being left"));
    if (!m_painter)
        return;
    try {
        // When the page-end handler fails, the document is abandoned rather than ended
        // half-written.
        leavePage();
    } catch (...) {
        KillDoc();
        throw;
    }
    const bool ended = m_painter->end();
    // The printer's state is read before endPainting clears the document.
    const bool nativeFailed = !m_borrowed && !m_standInWriter && printer().printerState() == QPrinter::Error;
    endPainting();
    if (m_standInFile) {
        const QString path = m_standInFile->fileName();
        // The temporary file is put in place only when the painter ended well; otherwise no file
        // appears.
        const bool written = ended && m_standInFile->commit();
        m_standInFile.reset();
        if (!written)
            printerError(QStringLiteral("cannot write %1").arg(path));
        // In folder mode the file's path is kept for PdfPath, and the worker is told where it
        // went.
        if (!m_standInFolder.isEmpty()) {
            m_folderPrintout = path;
            tellWhereThePrintoutWent(path);
        }
        return;
    }
    if (!ended || nativeFailed)
        printerError(QStringLiteral("the printer %1 did not take the document").arg(DeviceName()));
}

void PrinterDevice::KillDoc()
{
    if (!m_painter)
        return;
    if (!m_borrowed && !m_standInWriter)
        printer().abort();
    endPainting();
    if (m_standInFile) {
        m_standInFile->cancelWriting();
        m_standInFile.reset();
    }
}

int PrinterDevice::CountPages(const Document& document) const
{
    // The counting pass draws on a PDF writer that discards its bytes, with the same resolution
    // and layout, so it breaks pages as the real run will.
    DiscardDevice sink;
    QPdfWriter silent(&sink);
    silent.setResolution(qRound(dpiX()));
    silent.setPageLayout(surface().pageLayout());
    PrinterDevice counter(silent);
    // Scale, font, colour, line width and the page-end handler are copied, since any of them can
    // move a page break.
    counter.copyStateFrom(*this);
    document(counter);
    // The page count is read before EndDoc, because endPainting resets it to 0.
    const int pages = counter.Page();
    counter.EndDoc();
    return pages;
}

int PrinterDevice::PrintDocument(const Document& document, PageCounting counting)
{
    refuseWhilePrinting();
    // Holds the counted total while the document runs, and 0 when there is no counting pass.
    m_pageCount = counting == PageCounting::TwoPass ? CountPages(document) : 0;
    int pages = 0;
    try {
        document(*this);
        // Read before EndDoc, which resets the page number.
        pages = m_page;
        EndDoc();
    } catch (...) {
        // Any failure abandons the document, so no half-document is printed.
        KillDoc();
        m_pageCount = 0;
        throw;
    }
    m_pageCount = 0;
    return pages;
}

QPainter& PrinterDevice::Painter()
{
    // Asking for the painter opens the document, as any output call would.
    beginDocument();
    return *m_painter;
}

}  // namespace ui
