#pragma once

// The base of the two print previews: the list preview (print/frmFlexPrint.h)
// and the slip preview (fines/frmPrtABF.h). Both are modal dialogs that lay
// a grid taken from the print hand-over (print/printdata.h) on a white
// mock-up of the page, with the labels lblInfo around it, show the composed
// document in place of the page and print it on the window's own printer.
// What they share stands here once:
//   - loading on first access: the window is built (its constructor runs)
//     but not loaded; the first access to a control through its accessor,
//     Load() itself or ShowModal() loads it, and the load step reads the
//     hand-over members and the hand-over array at that moment;
//   - the menu bar with the four commands both previews have (printer set-up,
//     page set-up, print, preview), the page controls of print/pagemockup.h,
//     the seven labels lblInfo 0..6 and the grid grdOrder;
//   - the page mock-up's scrolling, the red line of the printable width and
//     the free texts the worker types onto the page;
//   - the printer, the document margins and the composed document with its
//     page-number line;
//   - the template, text-export, MARC-column, text-style and label routines
//     on the grid and the labels.
// A window adds its own menus and its grid's composition through the hooks
// below (BuildMenus, BuildControls, ConnectHandlers, Form_Load, Form_Resize,
// ComposeDocument, PageViewRestored, txtAdd_KeyPress).
//
// Sizes and positions are in twips throughout; the window converts them to
// the screen's pixels where it places its controls.

#include "core/form.h"
#include "platform/ui/gridprint.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtNode.h"
#include "print/gridexport.h"
#include "print/printtemplate.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QScrollBar;

namespace ui {
class Grid;
class PrintPreview;
class PrinterDevice;
}  // namespace ui

// What the previews' files share beside the window itself.
namespace printpreview {

inline constexpr int kHeadingBoxes = 7;  // lblInfo 0..6
inline constexpr qint32 kTitleRowBack = 0xE0E0E0;
// A template's word for a hidden column or box.
inline const QString kHide = QStringLiteral("Hide");

inline int tw(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}

inline int px(double twips)
{
    return ui::TwipsToScreenPixels(twips);
}

inline void setLeft(QWidget* w, double left) { w->move(px(left), w->y()); }
inline void setWidth(QWidget* w, double width) { w->resize(std::max(0, px(width)), w->height()); }
inline void setHeight(QWidget* w, double height) { w->resize(w->width(), std::max(0, px(height))); }

}  // namespace printpreview

class PrintPreviewWindow : public Form, public MarcColumnRefill, public PrintTemplateWindow {
    Q_OBJECT

public:
    ~PrintPreviewWindow() override;

    // ---- Hand-over members (set before the window loads) --------------------
    // The report title: appended to the caption "打印预览" and names the
    // report's templates.
    QString m_strApp;
    // 1: the fixed column 0 carries the row numbers; 0: its column data is
    // "Hide".
    qint16 m_iAddOrder = 0;
    // 1: the rows carry no MARC record number.
    qint16 m_iSimplePrint = 0;

    // ---- Loading -------------------------------------------------------------
    // Loads the window when it is not loaded yet; nothing otherwise. An error
    // of the load goes to the caller whose access loaded the window.
    void Load();
    bool IsLoaded() const { return m_loaded; }
    // Loads first, then shows the window modally through the message seam;
    // returns when it has closed.
    int ShowModal();

    // ---- Controls (each accessor loads the window first) ---------------------
    // The labels 0..6, and the free texts 7..LastBox(). Any other index is
    // run-time error 9.
    QLabel* lblInfo(int index);
    ui::Grid& grdOrder();
    QFrame& frame1();
    QPlainTextEdit& txtAdd();
    QFrame& lineScope();
    // The paginated document shown in place of the page frame.
    ui::PrintPreview& vpOrder();
    QScrollBar& hsb();
    QScrollBar& vsb();
    // The widget below the menu bar in which the page frame, the scroll bars
    // and the document view stand: its size is the window's inner size.
    QWidget& ClientArea();
    // The save dialog of the exports: it keeps the last file name chosen for
    // as long as the window lives.
    ExportSaveDialog dlgFile;

    // The menu bar and the commands both previews have; null until the
    // window has loaded.
    QMenuBar* menuBar = nullptr;
    QAction* menuSetup = nullptr;    // 打印机设置(&S)
    QAction* menuPage = nullptr;     // 页面设置(&A)
    QAction* menuPrint = nullptr;    // 打印(&P)
    QAction* menuPreview = nullptr;  // 打印预览(&V)

    // A label's Tag: a label whose Tag is not empty is not printed.
    static QString BoxTag(const QLabel& box);
    static void SetBoxTag(QLabel& box, const QString& tag);
    // The highest free-text index: 0 before the first free text.
    int LastBox() const { return m_iLastBox; }

    // ---- Page and document ----------------------------------------------------
    // The window's own print document: its printer, paper and orientation.
    ui::PrinterDevice& PrintDevice();
    // The document margins in twips (left, top, right, bottom).
    QMarginsF DocMargins() const { return m_margins; }
    void SetDocMargins(const QMarginsF& marginsTwips) { m_margins = marginsTwips; }
    // The page's width and height in twips, from the printer, paper and
    // orientation.
    double PageWidth();
    double PageHeight();
    // The pages of the composed document; 0 when there is none.
    int DocPageCount() const { return m_docPages; }
    // True while the page mock-up is shown, false while the document is.
    bool DesignView() const { return m_blnDesignView; }

    // The page mock-up's layout (the window's Resize step).
    virtual void Form_Resize() = 0;
    // Places the red line at the right edge of the printable width.
    void subRedLine(QFrame& line);

    // ---- Commands both menus have ----------------------------------------------
    // Printer set-up and page set-up lay the page out again when confirmed
    // and change nothing when cancelled.
    void menuSetup_Click();
    void menuPage_Click();
    // Composes the document and prints it whole; an empty document never
    // reaches the printer. A failure is the handler's, reported in the
    // window; PrintOutcome tells the caller too.
    void menuPrint_Click();
    // Shows the composed document in place of the page, or the page again.
    void menuPreview_Click();

    // ---- The worker on the page -------------------------------------------------
    // A press on the page keeps where it was; a double click opens the edit
    // box there for a new free text; Enter in the box is the window's.
    void frame1_MouseDown(int button, int shift, int x, int y);
    virtual void frame1_DblClick();
    virtual void txtAdd_KeyPress(int& keyAscii) = 0;
    // A press on label `index` (button 1 left, 2 right, 4 middle); nothing
    // unless the window takes it. The press does not reach the page.
    virtual void lblInfo_MouseDown(int index, int button);
    // A selection being made shows highlighted.
    void grdOrder_BeforeSelChange();

    // ---- Routines on the grid and the labels -------------------------------------
    // The templates (print/printtemplate.h) under m_strApp.
    bool SaveUserTemplate();
    // "配置文件不存在或被破坏" on any failure.
    bool CustomPrint();
    void subSaveTxtStyle(ui::Grid& grid);
    void subLoadTxtStyle(const ui::Grid& grid);
    void subSavePrtCustom(ui::Grid& grid);
    void subLoadPrtCustom(const ui::Grid& grid);
    void SaveGridText(const ui::Grid& grid, const QString& file);
    void LoadGridText(ui::Grid& grid, const QString& file);
    bool CreatePrintConfigDir(const QString& path);
    // The grid as a text file (print/gridtextexport.h): label 0's caption,
    // 81 "=", labels 1 to 5, 81 "=", the exported columns' titles and the
    // data rows joined with "|". True when the file was written.
    bool ExportTextFile();
    // Refills a MARC column from the rows' MARC records by the key in row 1;
    // a key without its "$" gets it.
    void subShowMarc(int col) override;
    // The text styles on the highlighted selection, or on every cell.
    void SetTextFlat();
    void SetTextRaised();
    void SetTextInset();

    // ---- What the template routines take ----------------------------------------
    QString TemplateTitle() const override { return m_strApp; }
    ui::Grid& TemplateGrid() override { return grdOrder(); }
    QLabel& TemplateBox(int index) override { return *lblInfo(index); }
    qint16 TemplateAddOrder() const override { return m_iAddOrder; }
    ui::PrinterDevice& TemplatePrinter() override { return PrintDevice(); }
    QMarginsF TemplateMargins() const override { return m_margins; }
    void SetTemplateMargins(const QMarginsF& marginsTwips) override { m_margins = marginsTwips; }

signals:
    // A print command's outcome: true when the printer took the whole
    // document, false when the command failed on the way (the composition,
    // the print dialog or the printer); nothing when the worker cancelled
    // the print dialog or the document was empty. The window has reported
    // the failure itself; a caller whose work the printout belongs to (a
    // slip of money booked) tells the worker what became of it.
    void PrintOutcome(bool printed);

protected:
    // The window is named `name` (its forms-registry name) and captioned
    // "打印预览".
    PrintPreviewWindow(QWidget* parent, Qt::WindowFlags flags, const QString& name);

    // ---- The window's hooks into the load ----------------------------------------
    // Its own commands on menuBar, after the four shared ones.
    virtual void BuildMenus() = 0;
    // Its own settings of the labels and the grid, and its own controls,
    // once the page, the labels 0..6 and the grid stand.
    virtual void BuildControls() = 0;
    // Its own handlers, after the shared commands, scroll bars and grid
    // selection have theirs.
    virtual void ConnectHandlers() = 0;
    // The load step proper, once the controls exist.
    virtual void Form_Load() = 0;

    // ---- The window's hooks into the document --------------------------------------
    // Composes the document from the mock-up (BeginDocument, TakeDocument).
    virtual void ComposeDocument() = 0;
    // The page is shown again after the document.
    virtual void PageViewRestored() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Resets the hand-over members, discards the document and unloads the
    // style dialogs opened over the grid.
    void FormUnload() override;

    void ensureLoaded();
    // Makes label `index` on the page, registered in the lblInfo array and
    // watched by the window, and returns it; the caller sets it up.
    QLabel* MakeInfoBox(int index);
    // The part of the load both previews run: no free text, the page white,
    // the caption with the report title, the scroll bars hidden.
    void PreparePage();
    // The page frame as wide as the printer's page and centred in the window
    // W by H twips, as high as the window; the document view as large.
    void PlacePage(int W, int H);
    // The hand-over array on the grid: rows 1 to glngPrintRows + 1 from the
    // array's rows 0 to glngPrintRows, columns 1 to glngPrintCols from its
    // columns of the same numbers, column 0 as each row's row data; two
    // fixed rows (row 0 the column titles, copied from row 1 and centred,
    // on grey), fixed column 0. A place outside the array is empty: the
    // hand-over of a failed slip composition may be narrower than the grid.
    void LayHandOver(ui::Grid& grid);

    // Running text of a document: a label's text, font and colour.
    struct TextRun {
        QString text;
        QFont font;
        QColor color;
    };
    // Adds `text` in the label's font and colour, unless the label's Tag
    // says it is not printed.
    static void AppendTextRun(std::vector<TextRun>& runs, const QLabel& box, const QString& text);

    // A composed document: what it took from the mock-up, drawn by the same
    // routine for the preview, the count and the printer.
    struct PreviewDocument {
        virtual ~PreviewDocument();
        // Draws the pages (twice where the page count is printed) and leaves
        // the last one open.
        virtual void Draw(ui::PrinterDevice& device) const = 0;
        // Runs on every page before it is left: the page-number line
        // "第 n 页，共 m 页" 300 twips below the bottom margin in the window's
        // font and colour.
        virtual void FinishPage(ui::PrinterDevice& device) const;

        QMarginsF margins;
        QFont windowFont;
        QColor windowColor;
        Qt::Alignment pageNumberAlignment = Qt::AlignLeft;
        std::optional<ui::GridPrintTable> table;
    };
    // Discards the document and starts `doc` with the margins and the
    // window's font and colour.
    void BeginDocument(PreviewDocument& doc);
    // The document is composed: its pages are counted as the printer would
    // lay them out.
    void TakeDocument(std::shared_ptr<PreviewDocument> doc);
    // The routine that draws the composed document; it draws one blank page
    // once the document is discarded: a view given no page at all keeps the
    // pages it had.
    std::function<void(ui::PrinterDevice&)> documentRoutine() const;
    void discardDocument();
    // The page has changed: the document, the frame, the grid and the red
    // line follow.
    void pageChanged();

    bool m_loaded = false;
    bool m_loading = false;
    // The slip preview asks for the printer before it prints; the list
    // preview prints on the current printer.
    bool m_printDialog = false;

    QWidget* m_client = nullptr;
    QFrame* m_frame1 = nullptr;
    std::vector<QPointer<QLabel>> m_lblInfo;
    QPlainTextEdit* m_txtAdd = nullptr;
    ui::Grid* m_grdOrder = nullptr;
    QFrame* m_lineScope = nullptr;
    ui::PrintPreview* m_vpOrder = nullptr;
    QScrollBar* m_hsb = nullptr;
    QScrollBar* m_vsb = nullptr;

    std::unique_ptr<ui::PrinterDevice> m_printer;
    QMarginsF m_margins;
    std::shared_ptr<PreviewDocument> m_doc;
    int m_docPages = 0;

    bool m_blnDesignView = true;
    qint16 m_iClickX = 0;
    qint16 m_iClickY = 0;
    qint16 m_iLastBox = 0;
    QFont m_fntNewBox;

private:
    int boxIndexOf(const QObject* watched) const;
};
