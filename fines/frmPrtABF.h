#pragma once

// The slip print preview "打印预览": the modal window that turns the slip rows
// a caller left in the print hand-over (print/printdata.h) into slips
// (fines/slipcomposer.h), lays them one or two to a grid row on a white
// mock-up of the page, and previews and prints them. Apart from the page
// numbers the slips are all the printed document holds: no title, heading
// lines or column titles.
//
// It stands on the print preview base (print/printpreviewwindow.h) as the
// list preview (print/frmFlexPrint.h) does: the controls loaded on first
// access and their accessors, the page mock-up, the printer and document,
// the menus printer set-up, page set-up, print and preview, and the
// template, text-export, MARC-column and text-style routines are the
// base's. What is its own: the slips-per-row menu, the slip grid's
// composition, the labels the worker types and edits on the page, and the
// label-printing routine. The routines no menu reaches work as the list
// preview's do, on the slip grid and the window's labels.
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

#include "print/printdata.h"
#include "print/printpreviewwindow.h"

#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QMenu;

class frmPrtABF : public PrintPreviewWindow {
    Q_OBJECT

public:
    explicit frmPrtABF(QWidget* parent = nullptr);
    ~frmPrtABF() override;

    // ---- Members the caller sets before the window loads --------------------
    // m_strApp, the slips' title ("超期罚款单", "超期免罚单"): "打印预览－" and
    // the title is the caption; it names the user templates. m_iAddOrder 1:
    // column 0 carries the row numbers, else its column data is "Hide"; the
    // column stays hidden in this window either way. m_iSimplePrint is
    // accepted and not used (reset at unload), as is m_AutoPrt.
    // Slips per grid row, 1 or 2; the menus 每行一列 and 每行两列 change it.
    qint32 m_Cols = 0;
    qint16 m_AutoPrt = 0;

    QMenu* menuCol = nullptr;        // 每行列数选择
    QAction* menuCol1 = nullptr;     // 每行一列
    QAction* menuCol2 = nullptr;     // 每行两列

    // ---- State -------------------------------------------------------------------
    bool LayoutShown() const { return DesignView(); }
    // The caller's slip rows as the load copied them (m_varSource): every
    // composition starts from them.
    const PrintDataArray& SourceRows() const { return m_varSource; }
    // The highest label the worker made: 0 before the first.
    int LastLabel() const { return LastBox(); }
    // The label the edit box is editing; -1 while it makes a new one.
    int EditLabel() const { return m_iEditLabel; }

    // ---- The slips and the mock-up ------------------------------------------
    // One composition run with m_Cols slips to a row (BuildSlips of
    // fines/slipcomposer.h).
    void BuildSlips(const PrintDataArray& rows);
    void initRawGrid(ui::Grid& grid);
    void ProperSize();
    void Form_Resize() override;

    // ---- The worker's actions ------------------------------------------------------
    void menuCol1_Click();
    void menuCol2_Click();
    void frame1_DblClick() override;
    // A left press on a worker's label opens the edit box over it; a right
    // press ends the editing.
    void lblInfo_MouseDown(int index, int button) override;
    // Enter in the edit box puts its text into the label being edited, or
    // into a new label unless the text is blank.
    void txtAdd_KeyPress(int& keyAscii) override;
    void grdOrder_MouseDown(int button);
    void grdOrder_AfterUserResize();

    // ---- Routines no menu reaches ------------------------------------------------
    // The slip grid as a text file (the grid argument is not used: it is
    // always grdOrder; see ExportTextFile).
    bool ExportSlipText(const ui::Grid& grid);
    // Writes a label (unless its Tag is set) into the composed document:
    // five blanks and its caption, in its font and colour.
    void PrintInfoLabel(QLabel& label);

    // ---- What the template routines take ----------------------------------------
    frmFlexPrtCustom& TemplateDesigner() override;
    void TemplateApplied() override;

protected:
    void BuildMenus() override;
    void BuildControls() override;
    void ConnectHandlers() override;
    void Form_Load() override;
    void ComposeDocument() override { BuildSlipDoc(); }
    void PageViewRestored() override;
    void FormUnload() override;

private:
    struct Document;

    void setSlipsPerRow(qint32 cols);
    // The row heights fitted to the slips, row 1 and the "Hide" columns
    // hidden again.
    void fitRows();
    void BuildSlipDoc();

    QPointer<frmFlexPrtCustom> m_designer;
    PrintDataArray m_varSource;
    qint16 m_iBaseLabels = 7;
    qint16 m_iEditLabel = -1;
};
