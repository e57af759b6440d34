#pragma once

// The column designer "订单输出设置": one row of its settings grid grdSetup per
// column of a print grid, in which the worker chooses which columns are
// printed, in which order, with which title, sort and alignment, adds MARC
// subfield columns and chooses whether row numbers are printed. OK rebuilds
// the preview's print grid from the settings and the print hand-over array.
//
// The same settings grid carries the column part of a print template
// (print/printtemplate.h): subReadGrid turns a print grid into settings,
// subDrawGrid turns settings back into a print grid. Both work on any print
// grid laid out as the preview's (row 0 the titles, row 1 the hidden keys,
// data from row 2, column 0 the row numbers), which is how the fine
// settlement's slip preview uses them on its own grid.
//
// Settings grid (one fixed row, one fixed column):
//   column 0  cell data: the print column's width in twips
//   column 1  "列内容" the column key (read only): the hand-over array's title,
//             a MARC key without its "$", or empty for a custom column; cell
//             data "NewField" on a row without a source column
//   column 2  "列名" the printed title; its cell data is the print column the
//             row was read from (so that OK can keep a custom column's cells)
//   column 3  "是否输出" check box: printed
//   column 4  "是否排序" sort code "0" none, "1" ascending, "2" descending
//   column 5  "对齐方式" alignment code "0" left, "1" centre, "2" right
//   row data  the index k of the source column in gvarPrintData, 0 for none
//
// Where this client differs from the system it stands for: a custom column
// (one the worker added in the preview and typed cells into) keeps its cells
// when the designer closes with OK; the system emptied them.

#include "core/form.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QPushButton;
class frmFlexPrint;
class frmFlexPrtNode;

namespace ui {
class Grid;
}

class frmFlexPrtCustom : public Form {
    Q_OBJECT

public:
    // The settings grid's columns.
    enum SetupCol { ColWidth = 0, ColKey = 1, ColTitle = 2, ColPrint = 3, ColSort = 4, ColAlign = 5, SetupCols = 6 };

    // preview: the list preview whose members (m_iSimplePrint, m_iAddOrder)
    // the designer works with; null for a designer used on another grid,
    // which then keeps the row-number flag itself (AddOrder).
    explicit frmFlexPrtCustom(frmFlexPrint* preview = nullptr, QWidget* parent = nullptr);
    ~frmFlexPrtCustom() override;

    // The one designer of a preview, made (hidden) on first use and kept until
    // the preview goes.
    static frmFlexPrtCustom& Of(frmFlexPrint& preview);

    // Fills the settings grid from a print grid.
    void subReadGrid(const ui::Grid& grid);
    // Rebuilds a print grid from the settings grid and the hand-over array:
    // only the printed rows with a key or a source column become columns,
    // the rows are sorted by the columns' sort settings and numbered, and the
    // row numbers are shown as row 0's row data of the settings grid says
    // (1 shown).
    void subDrawGrid(ui::Grid& grid);

    // 1 when the print grid's row numbers are printed: the preview's
    // m_iAddOrder, or the designer's own flag without a preview.
    qint16 AddOrder() const;
    void SetAddOrder(qint16 addOrder);

    // The selected settings row; 0 for none.
    int SelectedRow() const { return m_selectedRow; }

    // The worker's actions, as the controls run them.
    void grdSetup_MouseDown(int button, int row, int col);
    void grdSetup_Click(int row, int col);
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdDel_Click();
    void cmdNewMarc_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    static constexpr int kSelectedBack = 0xFF0000;  // blue, as a Windows colour

    QGroupBox* fraSetup = nullptr;
    ui::Grid* grdSetup = nullptr;
    QPushButton* cmdNewMarc = nullptr;
    QPushButton* cmdDel = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QCheckBox* chkOrder = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();
    // The OK action's rebuild of the preview's print grid.
    void ApplyColumnSettings(ui::Grid& grid);
    // Step 1 and 2 common to both rebuilds: size, fixed parts, row data.
    void prepareGrid(ui::Grid& grid, int cols);
    // Title, key, data, sort and width of print column col from settings
    // row s; MARC keys get their "$".
    void fillColumn(ui::Grid& grid, int col, int s, bool markMarc);
    void showRowNumbers(ui::Grid& grid, bool show);
    void highlight(int row, bool on);
    void setButtons(bool upDown, bool del);
    void moveSelected(int to);
    // Opens the MARC pop-up over (row, ColKey) with the boxes given.
    void showMarcPopup(int row, const QString& cn, const QString& us);

    QPointer<frmFlexPrint> m_preview;
    qint16 m_iAddOrder = 1;
    int m_selectedRow = 0;
};
