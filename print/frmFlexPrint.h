#pragma once

// The print preview: the one modal window through which every list window
// prints. The caller hands its list over in gvarPrintData (print/printdata.h);
// the window lays it out in the grid grdOrder on a white page frame as wide
// as the printer's page, with seven heading boxes around the grid (lblInfo 0
// the title, 1 and 2 above the grid, 3 and 4 below it, 5 and 6 under those),
// lets the worker edit, style and restructure the list and add free texts,
// shows the paginated document in place of the page and prints it.
//
// It stands on the print preview base (print/printpreviewwindow.h): the
// controls loaded on first access and their accessors, the page mock-up,
// the printer and document, the shared menu commands and the template,
// export and style routines are the base's. What is its own: the export,
// column-designer and template menus, the pop-up menus of grid editing, the
// heading boxes laid out around the grid and the grid's composition.
//
// Loading on first access. The first access to a control through its
// accessor (lblInfo, grdOrder, frame1, ...), Load() itself, or ShowModal()
// loads the window, and the load step reads m_iSimplePrint, m_strApp and the
// hand-over array at that moment. So a caller hands over in this order:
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

#include "platform/runtime/variant.h"
#include "print/printpreviewwindow.h"

#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QLabel;
class QMenu;

class frmFlexPrtStyle;

class frmFlexPrint : public PrintPreviewWindow {
    Q_OBJECT

public:
    explicit frmFlexPrint(QWidget* parent = nullptr);
    ~frmFlexPrint() override;

    // The hand-over members (print/printpreviewwindow.h), as this window
    // reads them: m_iSimplePrint 1 when the rows carry no MARC record number,
    // so no MARC column can be added (0: column 0 of the hand-over array
    // holds each row's marc_rec_no); m_strApp empty hides the template menu;
    // m_iAddOrder 1 when the fixed column 0 shows the row numbers (the load
    // sets it to 1).

    // Loads first, then shows the window maximised and modally through the
    // message seam; returns when it has closed.
    int ShowModal();

    // ---- Controls --------------------------------------------------------------
    // Makes the free-text box `index` (from 7 on) with the title box's
    // settings (no border, several lines, text centred, its font and Tag),
    // hidden, and returns it; a box that index names already is returned as
    // it is. LastBox() rises to the index when it is below it.
    QLabel* LoadInfoBox(int index);
    // Removes a free-text box made by LoadInfoBox (the heading boxes stay).
    // LastBox() stays as it is: the caller that renumbers the boxes sets it.
    void UnloadInfoBox(int index);

    // ---- Routines other windows and the template, designer and export
    // ---- code call -------------------------------------------------------------
    // Builds the grid from the hand-over array.
    void initRawGrid(ui::Grid& grid);
    // Fits the column widths to the grid's width.
    void ProperSize();
    // The page mock-up's layout (the window's Resize step).
    void Form_Resize() override;
    // Composes the document from the mock-up's current state.
    void BuildPrintDoc();

    // ---- What the template routines take (print/printtemplate.h) -------------
    frmFlexPrtCustom& TemplateDesigner() override;
    void TemplateApplied() override;

    // ---- Commands of the menu bar ----------------------------------------------
    // (打印机设置, 页面设置, 打印 and 打印预览 are the base's.)
    void menuFields_Click();
    void menuExp_Click(int index);  // 1..5
    void menuCustom1_Click();
    void menuCustom2_Click();

    QAction* menuFields = nullptr;   // 输出项设置(&C)
    QMenu* menuExport = nullptr;     // 导出(&E)
    QAction* menuExp[5] = {};        // menuExp01..05
    QMenu* menuCustom = nullptr;     // 模板(&M)
    QAction* menuCustom1 = nullptr;  // 保存用户设定
    QAction* menuCustom2 = nullptr;  // 按用户模板打印

protected:
    void BuildMenus() override;
    void BuildControls() override;
    void ConnectHandlers() override;
    void Form_Load() override;
    void ComposeDocument() override { BuildPrintDoc(); }
    void PageViewRestored() override { Form_Resize(); }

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
    void grdOrder_AfterSort(int col, int order);
    // Enter in the edit box makes a free-text box of what it holds.
    void txtAdd_KeyPress(int& keyAscii) override;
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
    // The composed document (frmFlexPrintDoc.cpp).
    struct Document;

    void buildNavigation();
    void showPageNumber();
    // Rows are at least 300 twips high.
    void applyRowHeightMin();
    // Writes one text box as running text of the document being composed.
    void PrintTextBox(QLabel& box);

    // The document view's page navigation, and where it tells the page.
    QWidget* m_vpNavigation = nullptr;
    QLabel* m_vpPage = nullptr;
    QPointer<frmFlexPrtStyle> m_style;

    // While BuildPrintDoc composes, the part PrintTextBox writes into.
    std::vector<TextRun>* m_composing = nullptr;

    qint16 m_iCurBox = -1;
};
