#pragma once

// The print preview: the one modal window through which every list window
// prints. The caller hands its list over in gvarPrintData (print/printdata.h);
// the window lays it out in the grid grdOrder on a white page frame as wide
// as the printer's page, with seven heading boxes around the grid (lblInfo 0
// the title, 1 and 2 above the grid, 3 and 4 below it, 5 and 6 under those),
// lets the worker edit, style and restructure the list and add free texts,
// shows the paginated document in place of the page and prints it.
//
// Loading on first access. The window is built (its constructor runs) but
// not loaded: its controls do not exist yet. The first access to a control
// through its accessor below (lblInfo, grdOrder, frame1, ...), Load() itself,
// or ShowModal() loads it, and the load step reads m_iSimplePrint, m_strApp
// and the hand-over array at that moment. So a caller hands over in this
// order:
//     1. dimension and fill gvarPrintData, set glngPrintRows / glngPrintCols;
//     2. set m_iSimplePrint, then m_strApp;
//     3. set the heading texts through lblInfo(0..6) (this loads the window)
//        and format grdOrder() directly if it wants to;
//     4. ShowModal(); the caller goes on once the window has closed.
// A title or flag set after the load changes neither the caption nor the
// menus, and an array filled after it is not shown. The menu actions and the
// pop-up menus below are null until the window has loaded.
//
// Sizes and positions are in twips throughout; the window converts them to
// the screen's pixels where it places its controls.

#include "core/form.h"
#include "platform/runtime/variant.h"
#include "print/frmFlexPrtNode.h"
#include "print/printtemplate.h"

#include <QFont>
#include <QMarginsF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QScrollBar;

class frmFlexPrtStyle;

namespace ui {
class Grid;
class PrintPreview;
class PrinterDevice;
}  // namespace ui

class frmFlexPrint : public Form, public MarcColumnRefill, public PrintTemplateWindow {
    Q_OBJECT

public:
    explicit frmFlexPrint(QWidget* parent = nullptr);
    ~frmFlexPrint() override;

    // ---- Hand-over members (set before the window loads) --------------------
    // 1: the rows carry no MARC record number, so no MARC column can be added;
    // 0: column 0 of the hand-over array holds each row's marc_rec_no.
    qint16 m_iSimplePrint = 0;
    // The report title: appended to the caption, names the report's
    // templates; empty hides the template menu.
    QString m_strApp;
    // 1: the fixed column 0 shows the row numbers; 0: it is hidden and its
    // column data is "Hide". The load sets it to 1.
    qint16 m_iAddOrder = 0;

    // ---- Loading -------------------------------------------------------------
    // Loads the window when it is not loaded yet; nothing otherwise.
    void Load();
    bool IsLoaded() const { return m_loaded; }
    // Loads first, then shows the window maximised and modally through the
    // message seam; returns when it has closed.
    int ShowModal();

    // ---- Controls (each accessor loads the window first) ---------------------
    // The heading boxes 0..6, and the free-text boxes 7..LastBox(). Any other
    // index is run-time error 9.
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

    // A text box's Tag: a box whose Tag is not empty is not printed.
    static QString BoxTag(const QLabel& box);
    static void SetBoxTag(QLabel& box, const QString& tag);
    // Makes the free-text box `index` (from 7 on) with the title box's
    // settings (no border, several lines, text centred, its font and Tag),
    // hidden, and returns it; a box that index names already is returned as
    // it is. LastBox() rises to the index when it is below it.
    QLabel* LoadInfoBox(int index);
    // Removes a free-text box made by LoadInfoBox (the heading boxes stay).
    // LastBox() stays as it is: the caller that renumbers the boxes sets it.
    void UnloadInfoBox(int index);
    // The highest free-text index (m_iLastBox): 0 before the first free text.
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
    // The pages of the document BuildPrintDoc composed; 0 when there is none.
    int DocPageCount() const { return m_docPages; }
    bool DesignView() const { return m_blnDesignView; }

    // ---- Routines other windows and the template, designer and export
    // ---- code call -------------------------------------------------------------
    // Builds the grid from the hand-over array.
    void initRawGrid(ui::Grid& grid);
    // Fits the column widths to the grid's width.
    void ProperSize();
    // Places the red line at the right edge of the printable width.
    void subRedLine(QFrame& line);
    // The page mock-up's layout (the window's Resize step).
    void Form_Resize();
    // Composes the document from the mock-up's current state.
    void BuildPrintDoc();
    // Refills a MARC column from the rows' MARC records.
    void subShowMarc(int col) override;

    // ---- What the template routines take (print/printtemplate.h) -------------
    QString TemplateTitle() const override { return m_strApp; }
    ui::Grid& TemplateGrid() override { return grdOrder(); }
    QLabel& TemplateBox(int index) override { return *lblInfo(index); }
    qint16 TemplateAddOrder() const override { return m_iAddOrder; }
    ui::PrinterDevice& TemplatePrinter() override { return PrintDevice(); }
    QMarginsF TemplateMargins() const override { return DocMargins(); }
    void SetTemplateMargins(const QMarginsF& marginsTwips) override { SetDocMargins(marginsTwips); }
    frmFlexPrtCustom& TemplateDesigner() override;
    void TemplateApplied() override;

    // ---- Commands of the menu bar ----------------------------------------------
    void menuSetup_Click();
    void menuFields_Click();
    void menuPage_Click();
    void menuPrint_Click();
    void menuPreview_Click();
    void menuExp_Click(int index);  // 1..5
    void menuCustom1_Click();
    void menuCustom2_Click();

    QMenuBar* menuBar = nullptr;
    QAction* menuSetup = nullptr;    // 打印机设置(&S)
    QAction* menuFields = nullptr;   // 输出项设置(&C)
    QAction* menuPage = nullptr;     // 页面设置(&A)
    QAction* menuPrint = nullptr;    // 打印(&P)
    QAction* menuPreview = nullptr;  // 打印预览(&V)
    QMenu* menuExport = nullptr;     // 导出(&E)
    QAction* menuExp[5] = {};        // menuExp01..05
    QMenu* menuCustom = nullptr;     // 模板(&M)
    QAction* menuCustom1 = nullptr;  // 保存用户设定
    QAction* menuCustom2 = nullptr;  // 按用户模板打印

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void FormUnload() override;

    // ---- Grid editing (frmFlexPrintEdit.cpp) ----
public:
    // The pop-up menus: text boxes, column commands, display commands, and
    // the insert-column menu of the column commands with its two fixed items
    // and, after them, one re-insert item per removed column of the caller's
    // list (captioned with its title, in the order of removal). A right press
    // on the grid opens 表格操作 over a title and 展现样式 elsewhere; a right
    // press on a text box opens 文本操作 for that box.
    QMenu* mnuText = nullptr;          // 文本操作
    QMenu* mnuTable = nullptr;         // 表格操作
    QMenu* mnuStyle = nullptr;         // 展现样式
    QMenu* mnuInsertCol = nullptr;     // 插入列
    QAction* mnuInsertMarc = nullptr;  // 新增Marc子字段
    QAction* mnuInsertCustom = nullptr;  // 自定义列
    QAction* mnuTextHide = nullptr;    // 隐藏 (checked while the box is not printed)
    QAction* mnuTextDelete = nullptr;  // 删除 (free-text boxes only)

    void grdOrder_MouseDown(int button, int shift, int x, int y);
    void grdOrder_DblClick();
    void grdOrder_BeforeEdit(int row, int col, bool& cancel);
    void grdOrder_AfterUserChange();
    void grdOrder_BeforeSelChange();
    void grdOrder_AfterSort(int col, int order);
    void frame1_MouseDown(int button, int shift, int x, int y);
    void frame1_DblClick();
    void txtAdd_KeyPress(int& keyAscii);
    // A right press on text box `index` opens 文本操作 for it. The heading
    // boxes and the free texts made by Enter in txtAdd have it; code that
    // makes a box with LoadInfoBox otherwise (a template) calls it.
    void OfferTextMenu(int index);

private:
    // Makes the pop-up menus on the menu bar (the load hides them).
    void BuildEditMenus();
    // Opens a pop-up menu at the mouse; its items run when chosen.
    void PopupMenu(QMenu* menu);

    // Steps the commands share: the automatic sizing over columns 1 to the
    // last; the key row and the removed columns hidden again; the row
    // numbers rewritten (when they are shown); the re-fit and the grey title
    // row after an insert; a titled column added at a position.
    void FitDataColumns();
    void HideKeyRowAndRemoved();
    void RenumberRows();
    void AfterInsert();
    int AddColumnAt(int position, const QString& title);
    // The MARC subfield pop-up over (row, col), its boxes prefilled.
    void ShowMarcPopup(int row, int col, const QString& cn, const QString& us);

    // 表格操作, on the column right-clicked (m_iMouseCol).
    void mnuTableSort_Click(int order);
    void mnuTableAlign_Click(int alignment);
    void mnuInsertMarc_Click();
    void mnuInsertCustom_Click();
    void mnuReinsert_Click(QAction* item);
    void mnuTableDelete_Click();
    void mnuTableRename_Click();
    void mnuTableSelect_Click();
    void mnuTableMerge_Click(bool merge);
    // 展现样式: the highlighted selection, or every data cell.
    void mnuStyleAlign_Click(int alignment);
    void mnuStyleText_Click(int style);
    void mnuStyleFont_Click();
    void mnuStyleDialog_Click(int mode);
    // 文本操作, on m_iCurBox.
    void lblInfo_ContextMenu(QLabel& box);
    QLabel* CurrentBox();
    void mnuTextFont_Click();
    void mnuTextHide_Click();
    void mnuTextColor_Click();
    void mnuTextDelete_Click();

    Variant m_varMouseRow;
    qint16 m_iMouseCol = -1;
    qint16 m_iLastReinsert = 0;
    // ---- end of grid editing ----

private:
    // The composed document's parts (frmFlexPrintDoc.cpp).
    struct DocRun;
    struct Document;

    void buildControls();
    void Form_Load();
    void ensureLoaded();
    void connectHandlers();
    void buildNavigation();
    void showPageNumber();
    // Rows are at least 300 twips high.
    void applyRowHeightMin();
    // Writes one text box as running text of the document being composed.
    void PrintTextBox(QLabel& box);
    // The routine that draws the composed document (twice: the page numbers
    // need the page count); it draws nothing once the document is discarded.
    std::function<void(ui::PrinterDevice&)> documentRoutine() const;
    // The page-end handler: the title on top and the page number line.
    static void PrintPageNumbers(ui::PrinterDevice& device, const Document& doc);
    void discardDocument();
    // The page width has changed: the frame, the grid and the red line follow.
    void pageChanged();

    bool m_loaded = false;
    bool m_loading = false;

    QWidget* m_client = nullptr;
    QFrame* m_frame1 = nullptr;
    std::vector<QPointer<QLabel>> m_lblInfo;
    QPlainTextEdit* m_txtAdd = nullptr;
    ui::Grid* m_grdOrder = nullptr;
    QFrame* m_lineScope = nullptr;
    ui::PrintPreview* m_vpOrder = nullptr;
    // The document view's page navigation, and where it tells the page.
    QWidget* m_vpNavigation = nullptr;
    QLabel* m_vpPage = nullptr;
    QScrollBar* m_hsb = nullptr;
    QScrollBar* m_vsb = nullptr;
    QPointer<frmFlexPrtStyle> m_style;

    std::unique_ptr<ui::PrinterDevice> m_printer;
    QMarginsF m_margins;

    // The composed document: what BuildPrintDoc took from the mock-up.
    std::shared_ptr<Document> m_doc;
    // While BuildPrintDoc composes, the part PrintTextBox writes into.
    std::vector<DocRun>* m_composing = nullptr;
    int m_docPages = 0;

    bool m_blnDesignView = true;
    qint16 m_iClickX = 0;
    qint16 m_iClickY = 0;
    qint16 m_iLastBox = 0;
    qint16 m_iCurBox = -1;
    QFont m_fntNewBox;
};
