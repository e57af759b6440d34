/*
 * Base window of the print previews. It builds its menu and page mock-up on first use, routes page
 * events to handlers, and turns a composed document into printing or an on-screen preview. Every
 * control accessor calls ensureLoaded, so the first touch of any control runs Load. Load builds
 * the menu, printer and page controls, wires the handlers and only then calls Form_Load, so
 * members set before that first touch are in place for Form_Load. LayHandOver copies the shared
 * hand-over array into a grid. A document is filled through BeginDocument and TakeDocument and
 * shared with every drawing routine made from it; it is dropped after a print command and on
 * unload.
 */
#include "print/printpreviewwindow.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtStyle.h"
#include "print/gridtextexport.h"
#include "print/marccolumns.h"
#include "print/pagemockup.h"
#include "print/printdata.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

using printpreview::kHeadingBoxes;
using printpreview::kTitleRowBack;
using printpreview::px;
using printpreview::setHeight;
using printpreview::setLeft;
using printpreview::setWidth;
using printpreview::tw;

const QString kCaption = QStringLiteral("打印预览");
// The page-number line's distance below the bottom margin.
constexpr double kPageNumberDrop = 300;


// The classic mouse button and shift codes of an event.
int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Shift, Ctrl and Alt combine as bits 1, 2 and 4: Ctrl+Shift gives 3.
int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

QAction* namedAction(QAction* action, const char* name)
{
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A hand-over place the grid shows; outside the array it is Empty.
Variant handOverCell(qint32 row, qint32 col)
{
    // Only the upper bounds are checked, so a hand-over smaller than the counts shows empty cells
    // instead of raising error 9.
    if (row > gvarPrintData.UBoundRows() || col > gvarPrintData.UBoundCols())
        return {};
    return gvarPrintData(row, col);
}

}  // namespace

PrintPreviewWindow::PreviewDocument::~PreviewDocument() = default;

void PrintPreviewWindow::PreviewDocument::FinishPage(ui::PrinterDevice& device) const
{
    // Uses the margins, font and colour copied into the document by BeginDocument, not the
    // window's current ones.
    pagemockup::PrintPageNumberLine(device, margins, kPageNumberDrop, windowFont, windowColor, pageNumberAlignment);
}

PrintPreviewWindow::PrintPreviewWindow(QWidget* parent, Qt::WindowFlags flags, const QString& name)
    : Form(parent, flags)
{
    setObjectName(name);
    setWindowTitle(kCaption);
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    // The document view draws on the window's printer: it goes first.
    delete m_vpOrder;
}

// ---------------------------------------------------------------------------
// Loading and controls

void PrintPreviewWindow::ensureLoaded()
{
    // m_loading stops an accessor called during Load from starting Load a second time.
    if (!m_loaded && !m_loading)
        Load();
}

void PrintPreviewWindow::Load()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Not native, so the menu stays inside the window, where BuildPageControls places it above the
    // client area.
    menuBar->setNativeMenuBar(false);
    menuSetup = namedAction(menuBar->addAction(QStringLiteral("打印机设置(&S)")), "menuSetup");
    menuPage = namedAction(menuBar->addAction(QStringLiteral("页面设置(&A)")), "menuPage");
    menuPrint = namedAction(menuBar->addAction(QStringLiteral("打印(&P)")), "menuPrint");
    menuPreview = namedAction(menuBar->addAction(QStringLiteral("打印预览(&V)")), "menuPreview");
    BuildMenus();

    // The printer is made before the page controls because the document view is built to draw on
    // it.
    m_printer = std::make_unique<ui::PrinterDevice>();
    const pagemockup::PageControls page = pagemockup::BuildPageControls(*this, menuBar, *m_printer);
    m_client = page.client;
    m_frame1 = page.frame1;
    m_txtAdd = page.txtAdd;
    m_lineScope = page.lineScope;
    m_vpOrder = page.vpOrder;
    m_hsb = page.hsb;
    m_vsb = page.vsb;

    setFont(ui::SongFont());
    // Box 0, the title, is centred; the other heading boxes are left-aligned.
    for (int i = 0; i < kHeadingBoxes; ++i)
        MakeInfoBox(i)->setAlignment(i == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    m_grdOrder = new ui::Grid(ui::GridKind::Flex, m_frame1);
    m_grdOrder->setObjectName(QStringLiteral("grdOrder"));
    BuildControls();

    On(menuSetup, &QAction::triggered, [this] { menuSetup_Click(); });
    On(menuPage, &QAction::triggered, [this] { menuPage_Click(); });
    On(menuPrint, &QAction::triggered, [this] { menuPrint_Click(); });
    On(menuPreview, &QAction::triggered, [this] { menuPreview_Click(); });
    // The scroll bars move the page the opposite way: a value of 500 puts frame1 at -500 twips.
    On(m_hsb, &QScrollBar::valueChanged, [this](int value) { setLeft(m_frame1, -value); });
    On(m_vsb, &QScrollBar::valueChanged, [this](int value) { m_frame1->move(m_frame1->x(), px(-value)); });
    On(m_grdOrder, &ui::Grid::BeforeSelChange, [this] { grdOrder_BeforeSelChange(); });
    ConnectHandlers();

    // m_loaded is set before Form_Load runs, so the accessors Form_Load calls do not try to load
    // again.
    m_loaded = true;
    m_loading = false;
    Form_Load();
}

int PrintPreviewWindow::ShowModal()
{
    ensureLoaded();
    return Form::ShowModal();
}

QLabel* PrintPreviewWindow::lblInfo(int index)
{
    ensureLoaded();
    // An index beyond the boxes made, or a slot that was never filled, raises error 9.
    if (index < 0 || index >= static_cast<int>(m_lblInfo.size()) || !m_lblInfo[static_cast<size_t>(index)])
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return m_lblInfo[static_cast<size_t>(index)];
}

ui::Grid& PrintPreviewWindow::grdOrder()
{
    ensureLoaded();
    return *m_grdOrder;
}

QFrame& PrintPreviewWindow::frame1()
{
    ensureLoaded();
    return *m_frame1;
}

QPlainTextEdit& PrintPreviewWindow::txtAdd()
{
    ensureLoaded();
    return *m_txtAdd;
}

QFrame& PrintPreviewWindow::lineScope()
{
    ensureLoaded();
    return *m_lineScope;
}

ui::PrintPreview& PrintPreviewWindow::vpOrder()
{
    ensureLoaded();
    return *m_vpOrder;
}

QScrollBar& PrintPreviewWindow::hsb()
{
    ensureLoaded();
    return *m_hsb;
}

QScrollBar& PrintPreviewWindow::vsb()
{
    ensureLoaded();
    return *m_vsb;
}

QWidget& PrintPreviewWindow::ClientArea()
{
    ensureLoaded();
    return *m_client;
}

ui::PrinterDevice& PrintPreviewWindow::PrintDevice()
{
    ensureLoaded();
    return *m_printer;
}

double PrintPreviewWindow::PageWidth()
{
    return PrintDevice().Width();
}

double PrintPreviewWindow::PageHeight()
{
    return PrintDevice().Height();
}

QString PrintPreviewWindow::BoxTag(const QLabel& box)
{
    // The tag lives in the dynamic property "Tag", so a box that was never tagged gives an empty
    // string.
    return box.property("Tag").toString();
}

void PrintPreviewWindow::SetBoxTag(QLabel& box, const QString& tag)
{
    box.setProperty("Tag", tag);
}

QLabel* PrintPreviewWindow::MakeInfoBox(int index)
{
    auto* box = new QLabel(m_frame1);
    box->setObjectName(QStringLiteral("lblInfo_%1").arg(index));
    ui::SetControlArrayElement(box, QStringLiteral("lblInfo"), index);
    box->setFrameShape(QFrame::NoFrame);
    box->installEventFilter(this);
    // The vector grows to fit the index, so boxes may be made in any order; skipped slots stay
    // null until their box is made.
    if (index >= static_cast<int>(m_lblInfo.size()))
        m_lblInfo.resize(static_cast<size_t>(index) + 1);
    m_lblInfo[static_cast<size_t>(index)] = box;
    return box;
}

int PrintPreviewWindow::boxIndexOf(const QObject* watched) const
{
    for (size_t index = 0; index < m_lblInfo.size(); ++index)
        if (m_lblInfo[index] && m_lblInfo[index].data() == watched)
            return static_cast<int>(index);
    return -1;
}

bool PrintPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Until loading has finished, nothing is routed to the handlers.
    if (!m_loaded)
        return Form::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (watched == m_frame1 && mouse) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        // Only presses on the page itself, not on a control standing on it.
        if (m_frame1->childAt(at))
            return false;
        // A single press records the button, the shift state and the position in twips; a double
        // click goes to frame1_DblClick.
        if (type == QEvent::MouseButtonPress) {
            const int button = buttonCode(press->button());
            const int shift = shiftCode(press->modifiers());
            Trap([&] { frame1_MouseDown(button, shift, tw(at.x()), tw(at.y())); });
        } else {
            Trap([&] { frame1_DblClick(); });
        }
        // Both kinds of press on the bare page are consumed.
        return true;
    }
    if (watched == m_client && type == QEvent::Resize) {
        Trap([this] { Form_Resize(); });
        // Returning false lets the client area still handle its own resize.
        return false;
    }
    if (watched == m_txtAdd && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int keyAscii = 0;
        // Enter and Return both become the return code, other keys give their first character, and
        // keys with no text are left to the box.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            keyAscii = ui::vbKeyReturn;
        else if (!key->text().isEmpty())
            keyAscii = key->text().at(0).unicode();
        if (keyAscii == 0)
            return false;
        Trap([&] { txtAdd_KeyPress(keyAscii); });
        // A handler that sets the code to 0 swallows the key.
        return keyAscii == 0;
    }
    if (mouse) {
        // A label's press is the window's; it does not reach the page under it.
        const int index = boxIndexOf(watched);
        if (index >= 0) {
            if (type == QEvent::MouseButtonPress) {
                const int button = buttonCode(static_cast<QMouseEvent*>(event)->button());
                Trap([&] { lblInfo_MouseDown(index, button); });
            }
            // A double click on a label is consumed as well, without any handler.
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void PrintPreviewWindow::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    // Each time the loaded window is shown, Form_Resize lays the page out again.
    if (m_loaded)
        Trap([this] { Form_Resize(); });
}

void PrintPreviewWindow::PreparePage()
{
    m_iLastBox = 0;
    m_fntNewBox = font();
    m_blnDesignView = true;
    QPalette white = m_frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_frame1->setPalette(white);
    if (!m_strApp.isEmpty())
        setWindowTitle(kCaption + QStringLiteral("－") + m_strApp);
    m_hsb->hide();
    m_vsb->hide();
}

void PrintPreviewWindow::LayHandOver(ui::Grid& grid)
{
    // Column 0 holds the row keys, and rows shift down by one: hand-over row i goes to grid row i
    // + 1, putting the titles in row 1 and the data from row 2. For example, C = 3 and R = 10 give
    // 4 columns and 12 rows.
    grid.SetCols(glngPrintCols + 1);
    grid.SetRows(glngPrintRows + 2);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    grid.SetCellBackColor(0, 0, 0, grid.Cols() - 1, kTitleRowBack);
    for (qint32 i = 0; i <= glngPrintRows; ++i) {
        for (qint32 j = 1; j <= glngPrintCols; ++j)
            grid.SetTextMatrix(i + 1, j, handOverCell(i, j).toText());
        const Variant key = handOverCell(i, 0);
        // An Empty key leaves the row data unset, not set to an empty string.
        grid.SetRowData(i + 1, key.isEmpty() ? QVariant() : QVariant(key.toText()));
    }
    // Row 0 repeats the titles of row 1, centred.
    for (int j = 1; j < grid.Cols(); ++j) {
        grid.SetTextMatrix(0, j, grid.TextMatrix(1, j));
        grid.SetCellAlignment(0, j, ui::flexAlignCenterCenter);
    }
}

// ---------------------------------------------------------------------------
// The page mock-up

void PrintPreviewWindow::PlacePage(int W, int H)
{
    const double PW = PageWidth();
    // A width or height of 0 or less leaves that side alone. The page is centred across W: a 12000
    // page in a window of 14000 twips starts at 1000.
    if (W > 0) {
        setWidth(m_frame1, PW);
        setLeft(m_frame1, (W - PW) / 2);
        setWidth(m_vpOrder, W);
    }
    if (H > 0) {
        setHeight(m_frame1, H);
        setHeight(m_vpOrder, H);
    }
}

void PrintPreviewWindow::subRedLine(QFrame& line)
{
    // The line stands at the page width less both margins, shifted by the grid's left position. A
    // page of 11906 with margins of 1440 each and the grid at 0 puts it at 9026.
    pagemockup::PlaceScopeLine(line, *m_frame1,
                               PageWidth() + tw(m_grdOrder->x()) - m_margins.left() - m_margins.right());
}

void PrintPreviewWindow::frame1_MouseDown(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    // The press position is kept as 16-bit values for the double click that follows it.
    m_iClickX = static_cast<qint16>(x);
    m_iClickY = static_cast<qint16>(y);
}

void PrintPreviewWindow::frame1_DblClick()
{
    // The box opens at the last press, in the font PreparePage took from the window unless it has
    // changed since.
    pagemockup::OpenTextBox(txtAdd(), m_iClickX, m_iClickY, m_fntNewBox);
}

void PrintPreviewWindow::lblInfo_MouseDown(int index, int button)
{
    Q_UNUSED(index);
    Q_UNUSED(button);
}

void PrintPreviewWindow::grdOrder_BeforeSelChange()
{
    // Any selection change turns the highlight on, so the text-style commands then style only the
    // selection, as SetGridTextStyle does.
    grdOrder().SetHighLight(ui::flexHighlightAlways);
}

// ---------------------------------------------------------------------------
// The document

void PrintPreviewWindow::AppendTextRun(std::vector<TextRun>& runs, const QLabel& box, const QString& text)
{
    // A box with a tag adds nothing to the document; only untagged boxes become text runs.
    if (!BoxTag(box).isEmpty())
        return;
    runs.push_back({text, box.font(), box.palette().color(QPalette::WindowText)});
}

void PrintPreviewWindow::BeginDocument(PreviewDocument& doc)
{
    ensureLoaded();
    // Any earlier document is dropped first, so a stale one is never drawn.
    discardDocument();
    doc.margins = m_margins;
    doc.windowFont = font();
    doc.windowColor = palette().color(QPalette::WindowText);
}

void PrintPreviewWindow::TakeDocument(std::shared_ptr<PreviewDocument> doc)
{
    m_doc = std::move(doc);
    // The pages are counted at once by running the document on the printer; menuPrint_Click prints
    // only when the count is above 0.
    m_docPages = m_printer->CountPages(documentRoutine());
}

std::function<void(ui::PrinterDevice&)> PrintPreviewWindow::documentRoutine() const
{
    // The routine holds its own shared pointer, so the document outlives discardDocument for as
    // long as a view still holds the routine.
    std::shared_ptr<const PreviewDocument> doc = m_doc;
    return [doc](ui::PrinterDevice& device) {
        if (!doc) {
            // With no document, the routine only touches the painter and draws nothing.
            device.Painter();
            return;
        }
        // The page numbers go onto each page as it is finished, once the
        // count is known (the second pass).
        device.SetPageEndHandler([doc](ui::PrinterDevice& page) { doc->FinishPage(page); });
        doc->Draw(device);
    };
}

void PrintPreviewWindow::discardDocument()
{
    m_doc.reset();
    m_docPages = 0;
    // A visible preview gets the empty routine and is redrawn, so it stops showing the dropped
    // document.
    if (m_vpOrder && m_vpOrder->isVisible()) {
        m_vpOrder->SetDocument(documentRoutine(), ui::PageCounting::TwoPass);
        m_vpOrder->UpdatePreview();
    }
}

void PrintPreviewWindow::pageChanged()
{
    // After a printer or page change, the document is composed again, the page laid out again, and
    // the red line moved to the new width.
    ComposeDocument();
    Form_Resize();
    subRedLine(*m_lineScope);
}

// ---------------------------------------------------------------------------
// Commands

void PrintPreviewWindow::menuSetup_Click()
{
    if (m_printer->ShowPrinterSetup(this))
        pageChanged();
}

void PrintPreviewWindow::menuPage_Click()
{
    QMarginsF margins = m_margins;
    if (m_printer->ShowPageSetup(margins, this)) {
        m_margins = margins;
        pageChanged();
    }
}

void PrintPreviewWindow::menuPrint_Click()
{
    try {
        ComposeDocument();
        // Nothing prints when the document has no page. The print dialog is shown only when
        // m_printDialog is set, and cancelling it prints nothing and emits no outcome.
        if (m_docPages > 0 && (!m_printDialog || m_printer->ShowPrintDialog(this))) {
            m_printer->PrintDocument(documentRoutine(), ui::PageCounting::TwoPass);
            emit PrintOutcome(true);
        }
    } catch (...) {
        // A failure reports false and passes the error on, so the discard below is not reached.
        emit PrintOutcome(false);
        throw;
    }
    discardDocument();
}

void PrintPreviewWindow::menuPreview_Click()
{
    // The command toggles between views. From design view it composes the document and shows it in
    // the view over the whole client area; from the preview it shows the page again.
    if (m_blnDesignView) {
        m_blnDesignView = false;
        ComposeDocument();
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
        PageViewRestored();
    }
}

// ---------------------------------------------------------------------------
// Routines on the grid and the labels

bool PrintPreviewWindow::SaveUserTemplate()
{
    return ::SaveUserTemplate(*this);
}

bool PrintPreviewWindow::CustomPrint()
{
    return ::CustomPrint(*this);
}

void PrintPreviewWindow::subSaveTxtStyle(ui::Grid& grid)
{
    ::subSaveTxtStyle(*this, grid);
}

void PrintPreviewWindow::subLoadTxtStyle(const ui::Grid& grid)
{
    ::subLoadTxtStyle(*this, grid);
}

void PrintPreviewWindow::subSavePrtCustom(ui::Grid& grid)
{
    ::subSavePrtCustom(*this, grid);
}

void PrintPreviewWindow::subLoadPrtCustom(const ui::Grid& grid)
{
    ::subLoadPrtCustom(*this, grid);
}

void PrintPreviewWindow::SaveGridText(const ui::Grid& grid, const QString& file)
{
    ::SaveGridText(grid, file);
}

void PrintPreviewWindow::LoadGridText(ui::Grid& grid, const QString& file)
{
    ::LoadGridText(grid, file);
}

bool PrintPreviewWindow::CreatePrintConfigDir(const QString& path)
{
    return ::CreatePrintConfigDir(path);
}

bool PrintPreviewWindow::ExportTextFile()
{
    QStringList captions;
    // Heading boxes 0 to 5 are passed; lblInfo raises error 9 if any of them was not made.
    for (int k = 0; k <= 5; ++k)
        captions << lblInfo(k)->text();
    return ExportGridText(grdOrder(), captions, dlgFile);
}

void PrintPreviewWindow::subShowMarc(int col)
{
    ui::Grid& grid = grdOrder();
    // The hourglass shows while the records are read. Both the normal path and the error path put
    // drawing and the pointer back.
    Screen.SetMousePointer(vbHourglass);
    try {
        // Row 1 holds the column's key; the data rows run from 2 to the last.
        const QString key = grid.TextMatrix(1, col);
        const MarcColumnSpec spec = MarcSpecFromPrintKey(key);
        grid.SetRedraw(false);
        FillMarcColumn(grid, col, spec, 2, grid.Rows() - 1);
        if (!key.trimmed().startsWith(u'$'))
            grid.SetTextMatrix(1, col, QStringLiteral("$") + key);
        grid.SetRedraw(true);
        // The sizing covers columns 1 to the last and leaves the key column 0 as it is.
        if (grid.Cols() > 1)
            grid.AutoSize(1, grid.Cols() - 1);
    } catch (...) {
        grid.SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
        throw;
    }
    Screen.SetMousePointer(vbDefault);
}

void PrintPreviewWindow::SetTextFlat()
{
    pagemockup::SetGridTextStyle(grdOrder(), 0);
}

void PrintPreviewWindow::SetTextRaised()
{
    pagemockup::SetGridTextStyle(grdOrder(), 1);
}

void PrintPreviewWindow::SetTextInset()
{
    pagemockup::SetGridTextStyle(grdOrder(), 2);
}

// ---------------------------------------------------------------------------
// Unload

void PrintPreviewWindow::FormUnload()
{
    // Unloading clears the application name and the flags set before loading, drops the document,
    // and unloads every style window made under this one.
    m_strApp.clear();
    m_iAddOrder = 0;
    m_iSimplePrint = 0;
    discardDocument();
    for (auto* style : findChildren<frmFlexPrtStyle*>())
        LIB_UnloadForm(style);
}
