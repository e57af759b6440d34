#pragma once

// The slip print preview "打印预览": the modal window that turns the slip rows
// a caller left in the print hand-over (print/printdata.h) into slips
// (fines/slipcomposer.h), lays them one or two to a grid row on a white
// mock-up of the page, and previews and prints them. Apart from the page
// numbers the slips are all the printed document holds: no title, heading
// lines or column titles.
//
// It is the list preview (print/frmFlexPrint.h) cut down to slips and stands
// on the same pieces (print/pagemockup.h, ui::GridPrintTable, the window's
// own ui::PrinterDevice): its menus offer only printer set-up, page set-up,
// print, preview and the slips-per-row choice. The template, text-export,
// MARC-column, text-style and label-printing routines below are reached by
// no menu; they work as the list preview's do, on the slip grid and the
// window's labels.
//
// The caller, in this order:
//     1. fills gvarPrintData with the slip rows (rows 1..n, the kind in the
//        last column of row 1);
//     2. sets m_iAddOrder = 1, m_Cols = 1 (1 or 2: the window divides by it
//        and does not check it) and m_strApp, the slips' title;
//     3. ShowModal(): the first show loads the window, which reads the
//        members and the hand-over then; it returns once the window closed;
//     4. releases the window (LIB_UnloadForm), so the next use starts fresh.
// Afterwards gvarPrintData, glngPrintRows and glngPrintCols hold the slip
// layout, not the caller's rows.
//
// Sizes and positions are twips.

#include "core/form.h"
#include "print/gridexport.h"
#include "print/printdata.h"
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

namespace ui {
class Grid;
class PrintPreview;
class PrinterDevice;
}  // namespace ui

class frmPrtABF : public Form, public PrintTemplateWindow {
    Q_OBJECT

public:
    explicit frmPrtABF(QWidget* parent = nullptr);
    ~frmPrtABF() override;

    // ---- Members the caller sets before the window loads --------------------
    // The slips' title ("超期罚款单", "超期免罚单"): "打印预览－" and the title
    // is the caption; it names the user templates.
    QString m_strApp;
    // Slips per grid row, 1 or 2; the menus 每行一列 and 每行两列 change it.
    qint32 m_Cols = 0;
    // 1: column 0 carries the row numbers; else its column data is "Hide".
    // The column stays hidden in this window either way.
    qint16 m_iAddOrder = 0;
    // Accepted and not used (reset at unload), as is m_AutoPrt.
    qint16 m_iSimplePrint = 0;
    qint16 m_AutoPrt = 0;

    // ---- Loading ---------------------------------------------------------------
    void Load();
    bool IsLoaded() const { return m_loaded; }
    // Loads first, then shows the window modally through the message seam.
    int ShowModal();

    // ---- Controls (each accessor loads the window first) ---------------------
    ui::Grid& grdOrder();
    QFrame& frame1();
    // Labels 0..6 (hidden) and the worker's labels 7..LastLabel(); any other
    // index is run-time error 9.
    QLabel* lblInfo(int index);
    QPlainTextEdit& txtAdd();
    QFrame& lineScope();
    ui::PrintPreview& vpOrder();
    QScrollBar& hsb();
    QScrollBar& vsb();
    // The area below the menu bar: its size is the window's inner size.
    QWidget& ClientArea();
    ExportSaveDialog dlgFile;

    QMenuBar* menuBar = nullptr;
    QAction* menuSetup = nullptr;    // 打印机设置(&S)
    QAction* menuPage = nullptr;     // 页面设置(&A)
    QAction* menuPrint = nullptr;    // 打印(&P)
    QAction* menuPreview = nullptr;  // 打印预览(&V)
    QMenu* menuCol = nullptr;        // 每行列数选择
    QAction* menuCol1 = nullptr;     // 每行一列
    QAction* menuCol2 = nullptr;     // 每行两列

    // ---- State -------------------------------------------------------------------
    bool LayoutShown() const { return m_blnLayout; }
    // The caller's slip rows as the load copied them (m_varSource): every
    // composition starts from them.
    const PrintDataArray& SourceRows() const { return m_varSource; }
    int LastLabel() const { return m_iLastLabel; }
    int EditLabel() const { return m_iEditLabel; }
    ui::PrinterDevice& PrintDevice();
    QMarginsF DocMargins() const { return m_margins; }
    void SetDocMargins(const QMarginsF& marginsTwips) { m_margins = marginsTwips; }
    double PageWidth();
    double PageHeight();
    // The pages of the document BuildSlipDoc made; 0 when there is none.
    int DocPageCount() const { return m_docPages; }

    // ---- The slips and the mock-up ------------------------------------------
    // One composition run with m_Cols slips to a row (BuildSlips of
    // fines/slipcomposer.h).
    void BuildSlips(const PrintDataArray& rows);
    void initRawGrid(ui::Grid& grid);
    void ProperSize();
    void subRedLine(QFrame& line);
    void Form_Resize();

    // ---- The worker's actions ------------------------------------------------------
    void menuSetup_Click();
    void menuPage_Click();
    void menuPrint_Click();
    void menuPreview_Click();
    void menuCol1_Click();
    void menuCol2_Click();
    void frame1_MouseDown(int button, int shift, int x, int y);
    void frame1_DblClick();
    void lblInfo_MouseDown(int index, int button);
    void txtAdd_KeyPress(int& keyAscii);
    void grdOrder_BeforeSelChange();
    void grdOrder_MouseDown(int button);
    void grdOrder_AfterUserResize();

    // ---- Routines no menu reaches ------------------------------------------------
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
    // The slip grid as a text file (the grid argument is not used: it is
    // always grdOrder): label 0's caption, 81 "=", labels 1 to 5, 81 "=",
    // the visible columns' row-0 texts and then rows 2 on, joined with "|".
    bool ExportSlipText(const ui::Grid& grid);
    // Fills column col from the rows' MARC records by the key in row 1.
    void subShowMarc(int col);
    void SetTextFlat();
    void SetTextRaised();
    void SetTextInset();
    // Writes a label (unless its Tag is set) into the document being built:
    // five blanks and its caption, in its font and colour.
    void PrintInfoLabel(QLabel& label);

    // ---- What the template routines take ----------------------------------------
    QString TemplateTitle() const override { return m_strApp; }
    ui::Grid& TemplateGrid() override { return grdOrder(); }
    QLabel& TemplateBox(int index) override { return *lblInfo(index); }
    qint16 TemplateAddOrder() const override { return m_iAddOrder; }
    ui::PrinterDevice& TemplatePrinter() override { return PrintDevice(); }
    QMarginsF TemplateMargins() const override { return m_margins; }
    void SetTemplateMargins(const QMarginsF& marginsTwips) override { m_margins = marginsTwips; }
    frmFlexPrtCustom& TemplateDesigner() override;
    void TemplateApplied() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void FormUnload() override;

private:
    struct Document;

    void buildControls();
    void connectHandlers();
    void ensureLoaded();
    void Form_Load();
    void setSlipsPerRow(qint32 cols);
    // The row heights fitted to the slips, row 1 and the "Hide" columns
    // hidden again.
    void fitRows();
    void BuildSlipDoc();
    std::function<void(ui::PrinterDevice&)> documentRoutine() const;
    void discardDocument();
    void pageChanged();
    int labelIndexOf(const QObject* watched) const;

    bool m_loaded = false;
    bool m_loading = false;

    QWidget* m_client = nullptr;
    QFrame* m_frame1 = nullptr;
    std::vector<QPointer<QLabel>> m_lblInfo;
    QPlainTextEdit* m_txtAdd = nullptr;
    ui::Grid* m_grdOrder = nullptr;
    QFrame* m_lineScope = nullptr;
    ui::PrintPreview* m_vpOrder = nullptr;
    QScrollBar* m_hsb = nullptr;
    QScrollBar* m_vsb = nullptr;
    QPointer<frmFlexPrtCustom> m_designer;

    std::unique_ptr<ui::PrinterDevice> m_printer;
    QMarginsF m_margins;
    std::shared_ptr<Document> m_doc;
    int m_docPages = 0;

    PrintDataArray m_varSource;
    bool m_blnLayout = true;
    qint16 m_iLastX = 0;
    qint16 m_iLastY = 0;
    qint16 m_iBaseLabels = 7;
    qint16 m_iLastLabel = 0;
    qint16 m_iEditLabel = -1;
    QFont m_fntDefault;
};
