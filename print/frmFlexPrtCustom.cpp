/*
 * Keeps one row of grdSetup per print column and converts between that settings grid and a print
 * grid in both directions. subReadGrid fills the rows from a print grid, storing in each row the
 * hand-over array column it draws from and the print column it was read from. ApplyColumnSettings
 * (run by OK) and subDrawGrid rebuild a print grid through prepareGrid, fillColumn and
 * showRowNumbers. Clicking the fixed handle column sets m_selectedRow, which highlight and the up,
 * down and delete buttons all share. cmdNewMarc appends a row and opens the frmFlexPrtNode pop-up
 * to fill its key; the row is dropped if the key stays empty.
 */
#include "print/frmFlexPrtCustom.h"

#include "platform/runtime/variant.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrint.h"
#include "print/frmFlexPrtNode.h"
#include "print/marccolumns.h"
#include "print/printdata.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <map>

namespace {

using printpreview::kHide;
using printpreview::kTitleRowBack;

// In a print grid, row 0 holds titles, row 1 keys, and array row r goes to grid row r + 1, so the
// first data row is 2.
constexpr int kFirstDataRow = 2;
// Twips width given to a row made by cmdNewMarc; fillColumn turns it into the print column's
// width.
constexpr int kNewMarcWidth = 900;
// The sort and alignment cells hold the code before each semicolon, the same "0", "1", "2" that
// subReadGrid writes and fillColumn and alignmentOfCode compare.
const QString kSortList = QStringLiteral("#0;不排序|#1;升序|#2;降序");
const QString kAlignList = QStringLiteral("#0;左对齐|#1;居中对齐|#2;右对齐");

// True for rows marked by subReadGrid or cmdNewMarc as having no source column, whose key cell
// opens the MARC pop-up.
bool isNewField(const ui::Grid& setup, int row)
{
    return setup.CellData(row, frmFlexPrtCustom::ColKey).toString() == QLatin1String(frmFlexPrtNode::kNewField);
}

// Any code other than "1" or "2", including an empty cell, gives left alignment.
int alignmentOfCode(const QString& code)
{
    if (code == QLatin1String("1"))
        return ui::flexAlignCenterCenter;
    if (code == QLatin1String("2"))
        return ui::flexAlignRightCenter;
    return ui::flexAlignLeftCenter;
}

// The first column of the hand-over array whose title is the key; 0 for none.
int sourceIndexOf(const QString& key)
{
    // Scans row 0 of the array left to right, so with duplicate titles the lowest index wins. An
    // empty key would match the first untitled column, which is why sourceIndexOfColumn never
    // passes one here.
    for (int k = 1; k <= glngPrintCols; ++k)
        if (gvarPrintData(0, k).toText() == key)
            return k;
    return 0;
}

// The source of print column i with that key: a keyed column by its key; a
// column without a key (the slip preview's, whose hand-over has no titles)
// the hand-over column at its own place when that one has no title either,
// so a template applied to slips keeps them.
int sourceIndexOfColumn(const QString& key, int i)
{
    if (!key.isEmpty())
        return sourceIndexOf(key);
    // With glngPrintCols 5 and an empty key: i 3 whose array title is empty gives 3; i 3 with a
    // title gives 0; i 7 gives 0.
    return i <= glngPrintCols && gvarPrintData(0, i).toText().isEmpty() ? i : 0;
}

// Array column 0 of row r is the row's record key; an empty one becomes a null QVariant, so such
// rows carry no row data.
QVariant rowKeyOf(int r)
{
    const Variant& key = gvarPrintData(r, 0);
    return key.isEmpty() ? QVariant() : QVariant(key.toText());
}

}  // namespace

// Lays out the controls in twips, wires each control's signal to its handler, and only then runs
// Form_Load, which needs grdSetup and the buttons to exist.
frmFlexPrtCustom::frmFlexPrtCustom(frmFlexPrint* preview, QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
           ui::FormKind::Owned),
      m_preview(preview)
{
    setObjectName(QStringLiteral("frmFlexPrtCustom"));
    setWindowTitle(QStringLiteral("订单输出设置"));

    fraSetup = new QGroupBox(QStringLiteral("输出内容"), this);
    fraSetup->setObjectName(QStringLiteral("fraSetup"));
    fraSetup->setGeometry(ui::TwipsRect(120, 90, 6360, 4335));

    grdSetup = new ui::Grid(ui::GridKind::Flex, fraSetup);
    grdSetup->setObjectName(QStringLiteral("grdSetup"));
    grdSetup->setGeometry(ui::TwipsRect(120, 270, 6120, 3420));

    // No button takes the default role when it gains focus, so Return does not press one by
    // accident.
    const auto button = [this](QWidget* parentWidget, const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, parentWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdNewMarc = button(fraSetup, QStringLiteral("自定义Marc子字段"), "cmdNewMarc");
    cmdNewMarc->setGeometry(ui::TwipsRect(120, 3780, 1800, 375));
    cmdDel = button(fraSetup, QStringLiteral("×"), "cmdDel");
    cmdDel->setGeometry(ui::TwipsRect(4560, 3780, 495, 375));
    cmdUp = button(fraSetup, QStringLiteral("↑"), "cmdUp");
    cmdUp->setGeometry(ui::TwipsRect(5145, 3780, 495, 375));
    cmdDown = button(fraSetup, QStringLiteral("↓"), "cmdDown");
    cmdDown->setGeometry(ui::TwipsRect(5730, 3780, 495, 375));

    chkOrder = new QCheckBox(QStringLiteral("是否打印行序号"), this);
    chkOrder->setObjectName(QStringLiteral("chkOrder"));
    chkOrder->setGeometry(ui::TwipsRect(240, 4560, 2000, 300));
    cmdOK = button(this, QStringLiteral("确定(&O)"), "cmdOK");
    cmdOK->setGeometry(ui::TwipsRect(4080, 4500, 1140, 375));
    cmdCancel = button(this, QStringLiteral("取消(&C)"), "cmdCancel");
    cmdCancel->setGeometry(ui::TwipsRect(5340, 4500, 1140, 375));
    SetCancelButton(cmdCancel);

    setFixedSize(ui::TwipsSize(6600, 5040));

    // The handler reads the row and column under the mouse from the grid rather than from the
    // event's coordinates.
    On(grdSetup, &ui::Grid::MouseDown, [this](int buttonCode, int, int, int) {
        grdSetup_MouseDown(buttonCode, grdSetup->MouseRow(), grdSetup->MouseCol());
    });
    On(grdSetup, &ui::Grid::Click, [this](int row, int col) { grdSetup_Click(row, col); });
    On(grdSetup, &ui::Grid::BeforeEdit, [this](int, int col, bool* cancel) {
        // The key is the designer's, never the worker's.
        if (col == ColKey)
            *cancel = true;
    });
    On(cmdUp, &QPushButton::clicked, [this] { cmdUp_Click(); });
    On(cmdDown, &QPushButton::clicked, [this] { cmdDown_Click(); });
    On(cmdDel, &QPushButton::clicked, [this] { cmdDel_Click(); });
    On(cmdNewMarc, &QPushButton::clicked, [this] { cmdNewMarc_Click(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    Form_Load();
}

frmFlexPrtCustom::~frmFlexPrtCustom() = default;

frmFlexPrtCustom& frmFlexPrtCustom::Of(frmFlexPrint& preview)
{
    // One closed with its close box is unloaded and waits for its deletion:
    // it is no longer the preview's designer.
    for (auto* designer :
         preview.findChildren<frmFlexPrtCustom*>(QStringLiteral("frmFlexPrtCustom"), Qt::FindDirectChildrenOnly))
        if (!designer->IsUnloaded())
            return *designer;
    // Parented to the preview, so Qt deletes it together with the preview.
    return *new frmFlexPrtCustom(&preview, &preview);
}

void frmFlexPrtCustom::Form_Load()
{
    // Leaves only the header row; data rows come from subReadGrid or cmdNewMarc. ColPrint becomes
    // a check box column, and the sort and alignment columns get their code lists.
    ui::Grid& g = *grdSetup;
    g.SetRedraw(false);
    g.SetCols(SetupCols);
    g.SetRows(1);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    // Twips, in SetupCol order.
    const int widths[SetupCols] = {225, 1560, 1545, 825, 900, 900};
    const QStringList headers{QString(), QStringLiteral("列内容"), QStringLiteral("列名"),
                              QStringLiteral("是否输出"), QStringLiteral("是否排序"), QStringLiteral("对齐方式")};
    for (int c = 0; c < SetupCols; ++c) {
        g.SetColWidth(c, widths[c]);
        g.SetTextMatrix(0, c, headers.at(c));
    }
    g.SetColDataType(ColPrint, ui::flexDTBoolean);
    g.SetColComboList(ColSort, kSortList);
    g.SetColComboList(ColAlign, kAlignList);
    g.SetEditable(ui::flexEDKbdMouse);
    g.SetRedraw(true);

    setButtons(false, false);
    // Without a preview the button stays visible.
    cmdNewMarc->setVisible(!(m_preview && m_preview->m_iSimplePrint == 1));
    chkOrder->setChecked(true);
}

qint16 frmFlexPrtCustom::AddOrder() const
{
    return m_preview ? m_preview->m_iAddOrder : m_iAddOrder;
}

void frmFlexPrtCustom::SetAddOrder(qint16 addOrder)
{
    if (m_preview)
        m_preview->m_iAddOrder = addOrder;
    else
        m_iAddOrder = addOrder;
}

// ---------------------------------------------------------------------------
// Print grid → settings

void frmFlexPrtCustom::subReadGrid(const ui::Grid& grid)
{
    // Empties every data cell first, then gives one settings row per print column: a print grid of
    // 5 columns (row numbers plus 4) yields 5 rows, the header plus rows 1 to 4.
    ui::Grid& g = *grdSetup;
    g.SetRedraw(false);
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        for (int c = g.FixedCols(); c < g.Cols(); ++c)
            g.SetTextMatrix(r, c, QString());
    // At least the header row, even for a print grid with no columns.
    g.SetRows(std::max(1, grid.Cols()));
    // Takes the selection colour off the old row before forgetting it; highlight ignores rows that
    // are out of range.
    highlight(m_selectedRow, false);
    m_selectedRow = 0;
    setButtons(false, false);

    for (int i = 1; i < grid.Cols(); ++i) {
        g.SetRowHidden(i, false);
        // The key is read from the hidden row 1.
        const QString key = grid.TextMatrix(1, i);
        g.SetTextMatrix(i, ColKey, key);
        g.SetTextMatrix(i, ColTitle, grid.TextMatrix(0, i));
        g.SetCellChecked(i, ColPrint, !grid.ColHidden(i));
        // Any other sort value leaves ColSort empty from the clearing above, and fillColumn then
        // sets no sort.
        switch (grid.ColSort(i)) {
        case ui::flexSortNone: g.SetTextMatrix(i, ColSort, QStringLiteral("0")); break;
        case ui::flexSortGenericAscending: g.SetTextMatrix(i, ColSort, QStringLiteral("1")); break;
        case ui::flexSortGenericDescending: g.SetTextMatrix(i, ColSort, QStringLiteral("2")); break;
        default: break;
        }
        // Alignment is read from the key row's cell; anything other than centre or right is stored
        // as "0".
        const int alignment = grid.Rows() > 1 ? grid.CellAlignment(1, i) : ui::flexAlignLeftCenter;
        g.SetTextMatrix(i, ColAlign,
                        alignment == ui::flexAlignCenterCenter  ? QStringLiteral("1")
                        : alignment == ui::flexAlignRightCenter ? QStringLiteral("2")
                                                                : QStringLiteral("0"));
        // A keyed column found in the array loses the NewField mark. Otherwise the key is shown
        // without its first character, the "$" that txtBox_KeyPress puts before a MARC key:
        // "$200a;." shows as "200a;.".
        const int k = sourceIndexOfColumn(key, i);
        g.SetRowData(i, k);
        if (k > 0) {
            g.SetCellData(i, ColKey, QVariant());
        } else {
            g.SetTextMatrix(i, ColKey, key.mid(1));
            g.SetCellData(i, ColKey, QString::fromLatin1(frmFlexPrtNode::kNewField));
        }
        // ApplyColumnSettings uses this print column index to find the cells the worker typed into
        // a custom column.
        g.SetCellData(i, ColTitle, i);
        g.SetCellData(i, ColWidth, grid.ColWidth(i));
    }
    g.SetRedraw(true);
}

// ---------------------------------------------------------------------------
// Settings → print grid

void frmFlexPrtCustom::prepareGrid(ui::Grid& grid, int cols)
{
    // Going down to column 0 and then up to cols drops every old data column before the new count
    // is made. Rows are the two fixed rows plus one per array row, each with its record key as row
    // data for later row matching.
    grid.SetRedraw(false);
    grid.SetCols(1);
    grid.SetCols(cols);
    grid.SetRows(glngPrintRows + 2);
    grid.SetFixedCols(1);
    grid.SetFixedRows(2);
    grid.SetCellBackColor(0, 0, 0, grid.Cols() - 1, kTitleRowBack);
    for (int r = 1; r <= glngPrintRows; ++r)
        grid.SetRowData(r + 1, rowKeyOf(r));
}

void frmFlexPrtCustom::fillColumn(ui::Grid& grid, int col, int s, bool markMarc)
{
    // Array row r goes to grid row r + 1. A row without a source column is filled by
    // FillMarcColumn from the spec parsed from its key, over rows 2 to glngPrintRows + 1.
    const ui::Grid& g = *grdSetup;
    const QString key = g.TextMatrix(s, ColKey);
    grid.SetTextMatrix(0, col, g.TextMatrix(s, ColTitle));
    grid.SetTextMatrix(1, col, key);
    const int k = g.RowData(s).toInt();
    if (k != 0) {
        for (int r = 1; r <= glngPrintRows; ++r)
            grid.SetTextMatrix(r + 1, col, gvarPrintData(r, k).toText());
    } else {
        FillMarcColumn(grid, col, MarcSpecFromSetupKey(key), kFirstDataRow, glngPrintRows + 1);
        if (markMarc && !key.trimmed().isEmpty())
            grid.SetTextMatrix(1, col, MarcPrintKey(key));
    }
    // An empty or unknown sort code leaves the column's sort as it was.
    const QString sort = g.TextMatrix(s, ColSort);
    if (sort == QLatin1String("0"))
        grid.SetColSort(col, ui::flexSortNone);
    else if (sort == QLatin1String("1"))
        grid.SetColSort(col, ui::flexSortGenericAscending);
    else if (sort == QLatin1String("2"))
        grid.SetColSort(col, ui::flexSortGenericDescending);
    // A row with no width data gives 0.
    grid.SetColWidth(col, g.CellData(s, ColWidth).toInt());
}

void frmFlexPrtCustom::showRowNumbers(ui::Grid& grid, bool show)
{
    // Also records the flag through SetAddOrder, so the preview's m_iAddOrder matches what is
    // shown. A hidden number column is marked with kHide in its column data.
    SetAddOrder(show ? 1 : 0);
    for (int r = 1; r <= glngPrintRows; ++r)
        grid.SetTextMatrix(r + 1, 0, show ? QString::number(r) : QString());
    grid.SetColHidden(0, !show);
    grid.SetColData(0, show ? QVariant() : QVariant(kHide));
}

void frmFlexPrtCustom::ApplyColumnSettings(ui::Grid& grid)
{
    // Collects the custom columns' cells before the grid is rebuilt, then makes print column s
    // from settings row s, pastes the kept cells back, applies visibility and alignment, sizes
    // columns and numbers rows.
    const ui::Grid& g = *grdSetup;

    // The cells the worker typed into custom columns, by the row each array
    // row had in the old grid: the rows are matched by their record number
    // and source cells (the worker may have sorted them), else by place.
    std::map<int, QStringList> customCells;
    {
        // Old print columns whose key names an array title, each paired with that title's array
        // index.
        std::vector<std::pair<int, int>> sources;  // old column, array index
        for (int c = 1; c < grid.Cols(); ++c)
            if (const int k = sourceIndexOf(grid.TextMatrix(1, c)); k > 0)
                sources.emplace_back(c, k);
        // Each old row is filed under its record key plus its source cells, joined by the 0x1f
        // separator so that neighbouring parts cannot run together. Equal signatures queue their
        // rows in order.
        QHash<QString, std::deque<int>> oldRows;
        for (int row = kFirstDataRow; row < grid.Rows(); ++row) {
            QStringList parts{grid.RowData(row).toString()};
            for (const auto& [c, k] : sources)
                parts << grid.TextMatrix(row, c);
            oldRows[parts.join(QChar(0x1f))].push_back(row);
        }
        std::vector<int> oldRowOf(glngPrintRows + 2, -1);
        std::vector<bool> taken(grid.Rows(), false);
        // Each array row builds the same signature from array values and takes the first unused
        // old row with it: two array rows alike that match old rows 5 and 7 get 5 and 7 in turn.
        for (int r = 1; r <= glngPrintRows; ++r) {
            QStringList parts{rowKeyOf(r).toString()};
            for (const auto& [c, k] : sources)
                parts << gvarPrintData(r, k).toText();
            auto found = oldRows.find(parts.join(QChar(0x1f)));
            if (found != oldRows.end() && !found->empty()) {
                oldRowOf[r] = found->front();
                found->pop_front();
                taken[oldRowOf[r]] = true;
            }
        }
        // Unmatched array row r falls back to old row r + 1 when that row exists and no other row
        // claimed it: r 3 takes old row 4.
        for (int r = 1; r <= glngPrintRows; ++r)
            if (oldRowOf[r] < 0 && r + 1 < grid.Rows() && !taken[r + 1])
                oldRowOf[r] = r + 1;
        // Only rows with no source, a blank key and a recorded print column inside the old grid
        // keep cells. Rows from cmdNewMarc have no recorded column (0) and are skipped.
        for (int s = 1; s < g.Rows(); ++s) {
            const int from = g.CellData(s, ColTitle).toInt();
            if (g.RowData(s).toInt() != 0 || !g.TextMatrix(s, ColKey).trimmed().isEmpty() || from < 1 ||
                from >= grid.Cols())
                continue;
            QStringList cells;
            for (int r = 1; r <= glngPrintRows; ++r)
                cells << (oldRowOf[r] > 0 ? grid.TextMatrix(oldRowOf[r], from) : QString());
            customCells[s] = cells;
        }
    }

    // One print column per settings row, in the settings order; column 0 holds the row numbers.
    prepareGrid(grid, g.Rows());
    for (int s = 1; s < g.Rows(); ++s) {
        fillColumn(grid, s, s, true);
        if (const auto kept = customCells.find(s); kept != customCells.end())
            for (int r = 1; r <= glngPrintRows; ++r)
                grid.SetTextMatrix(r + 1, s, kept->second.at(r - 1));
        // Unchecked rows still become columns here, only hidden, unlike subDrawGrid, which leaves
        // them out.
        grid.SetColHidden(s, !g.CellChecked(s, ColPrint));
        if (grid.Rows() > 1)
            grid.SetCellAlignment(1, s, grid.Rows() - 1, s, alignmentOfCode(g.TextMatrix(s, ColAlign)));
    }
    grid.SetCols(g.Rows());

    if (grid.Cols() > 1)
        grid.Select(1, 1, 1, grid.Cols() - 1);
    if (grid.Cols() > 1)
        grid.AutoSize(1, grid.Cols() - 1);
    // Here the number flag comes from the check box. subDrawGrid takes it from row 0's row data
    // instead.
    showRowNumbers(grid, chkOrder->isChecked());
    for (int r = 1; r <= glngPrintRows; ++r)
        grid.SetCellAlignment(r + 1, 0, ui::flexAlignLeftCenter);
    // The key row stays in the grid, hidden, for subReadGrid and the MARC pop-up to read.
    grid.SetRowHidden(1, true);
    grid.SetRedraw(true);
    grid.SetHighLight(ui::flexHighlightNever);
}

void frmFlexPrtCustom::subDrawGrid(ui::Grid& grid)
{
    const ui::Grid& g = *grdSetup;
    // Allocates one column per settings row as an upper bound. m counts the columns kept, and
    // SetCols trims the rest: with rows 1 to 4, row 2 unchecked and row 4 a blank custom row, rows
    // 1 and 3 become columns 1 and 2 and Cols becomes 3.
    prepareGrid(grid, g.Rows() + 1);
    int m = 0;
    for (int s = 1; s < g.Rows(); ++s) {
        if (!g.CellChecked(s, ColPrint) || (g.TextMatrix(s, ColKey).trimmed().isEmpty() && g.RowData(s).toInt() == 0))
            continue;
        ++m;
        fillColumn(grid, m, s, true);
        const QString align = g.TextMatrix(s, ColAlign);
        // Only valid codes set alignment, over the data rows alone.
        if (grid.Rows() > kFirstDataRow &&
            (align == QLatin1String("0") || align == QLatin1String("1") || align == QLatin1String("2")))
            grid.SetCellAlignment(kFirstDataRow, m, grid.Rows() - 1, m, alignmentOfCode(align));
    }
    grid.SetCols(m + 1);
    grid.SetCellAlignment(0, 0, 0, grid.Cols() - 1, ui::flexAlignCenterCenter);

    if (grid.Cols() > 1) {
        grid.Select(1, 1, 1, grid.Cols() - 1);
        // Sorting happens before showRowNumbers, so the numbers count rows in their sorted order.
        grid.SortByColSettings(1, grid.Cols() - 1);
        grid.AutoSize(1, grid.Cols() - 1);
    }
    grid.SetRowHidden(1, true);

    const bool numbers = g.RowData(0).toInt() == 1;
    chkOrder->setChecked(numbers);
    showRowNumbers(grid, numbers);
    grid.SetRedraw(true);
    grid.SetHighLight(ui::flexHighlightNever);
}

// ---------------------------------------------------------------------------
// The worker's actions

void frmFlexPrtCustom::highlight(int row, bool on)
{
    ui::Grid& g = *grdSetup;
    // Ignores row 0, rows beyond the grid and grids without data columns; switching off restores
    // the grid's own back colour.
    if (row < 1 || row >= g.Rows() || g.Cols() < 2)
        return;
    g.SetCellBackColor(row, 1, row, g.Cols() - 1, on ? kSelectedBack : g.BackColor());
}

void frmFlexPrtCustom::setButtons(bool upDown, bool del)
{
    cmdUp->setEnabled(upDown);
    cmdDown->setEnabled(upDown);
    cmdDel->setEnabled(del);
}

void frmFlexPrtCustom::grdSetup_MouseDown(int button, int row, int col)
{
    // Only a button-code-1 press on the handle column selects. Delete is enabled just for rows
    // without a source column.
    if (button == 1 && col == 0 && row >= 1 && row < grdSetup->Rows()) {
        highlight(m_selectedRow, false);
        m_selectedRow = row;
        highlight(row, true);
        setButtons(true, grdSetup->RowData(row).toInt() == 0);
        return;
    }
    // Anywhere else (and the right button on the handle): no row selected.
    highlight(m_selectedRow, false);
    m_selectedRow = 0;
    setButtons(false, false);
}

void frmFlexPrtCustom::grdSetup_Click(int row, int col)
{
    // Only the key cell of a NewField row opens the pop-up, prefilled from the names parsed out of
    // its current key.
    if (col != ColKey || row < 1 || row >= grdSetup->Rows() || !isNewField(*grdSetup, row))
        return;
    const MarcColumnSpec spec = MarcSpecFromSetupKey(grdSetup->TextMatrix(row, ColKey));
    showMarcPopup(row, spec.Cn, spec.Us);
}

void frmFlexPrtCustom::moveSelected(int to)
{
    ui::Grid& g = *grdSetup;
    // m_selectedRow follows the moved row, and the grid's current cell goes to its key.
    g.SetRowPosition(m_selectedRow, to);
    m_selectedRow = to;
    g.SetRow(to);
    g.SetCol(ColKey);
}

void frmFlexPrtCustom::cmdUp_Click()
{
    // Also stops when nothing is selected (0); row 1 is already the top.
    if (m_selectedRow <= 1)
        return;
    moveSelected(m_selectedRow - 1);
}

void frmFlexPrtCustom::cmdDown_Click()
{
    // The last data row is Rows() - 1.
    if (m_selectedRow < 1 || m_selectedRow >= grdSetup->Rows() - 1)
        return;
    moveSelected(m_selectedRow + 1);
}

void frmFlexPrtCustom::cmdDel_Click()
{
    if (m_selectedRow < 1 || m_selectedRow >= grdSetup->Rows())
        return;
    // Only a row without a source column: a list column is left out of
    // print by its check box.
    if (grdSetup->RowData(m_selectedRow).toInt() != 0)
        return;
    // The removed row's index no longer names anything, so the selection is cleared.
    grdSetup->RemoveItem(m_selectedRow);
    m_selectedRow = 0;
    setButtons(false, false);
}

void frmFlexPrtCustom::showMarcPopup(int row, const QString& cn, const QString& us)
{
    // The pop-up has no parent. The QPointer turns null if the pop-up is deleted while ShowNote
    // runs, so Unload is only called on one still alive and loaded.
    QPointer<frmFlexPrtNode> popup = new frmFlexPrtNode;
    popup->txtCN->setText(cn);
    popup->txtUS->setText(us);
    popup->ShowNote(*grdSetup, row, ColKey);
    if (popup && !popup->IsUnloaded())
        popup->Unload();
}

void frmFlexPrtCustom::cmdNewMarc_Click()
{
    ui::Grid& g = *grdSetup;
    // The new row is printed, unsorted, without a source, marked NewField and given the default
    // width, and becomes current before the pop-up fills its key.
    const int row = g.Rows();
    g.SetRows(row + 1);
    g.SetRowHidden(row, false);
    g.SetCellChecked(row, ColPrint, true);
    g.SetTextMatrix(row, ColSort, QStringLiteral("0"));
    g.SetRowData(row, 0);
    g.SetCellData(row, ColKey, QString::fromLatin1(frmFlexPrtNode::kNewField));
    g.SetCellData(row, ColWidth, kNewMarcWidth);
    g.SetRow(row);
    g.SetCol(ColKey);

    showMarcPopup(row, QString(), QString());

    // A pop-up closed without a valid entry leaves the key empty, and the unfinished row is
    // removed.
    if (row < g.Rows() && g.TextMatrix(row, ColKey).isEmpty())
        g.RemoveItem(row);
}

void frmFlexPrtCustom::cmdOK_Click()
{
    // The hourglass is reset even when the rebuild throws, and the exception is passed on. Without
    // a preview nothing is rebuilt and the dialog just closes.
    if (m_preview) {
        Screen.SetMousePointer(vbHourglass);
        try {
            ApplyColumnSettings(m_preview->grdOrder());
        } catch (...) {
            Screen.SetMousePointer(vbDefault);
            throw;
        }
        Screen.SetMousePointer(vbDefault);
    }
    done(QDialog::Accepted);
}

void frmFlexPrtCustom::cmdCancel_Click()
{
    done(QDialog::Rejected);
}
