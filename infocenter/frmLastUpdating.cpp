/*
 * Shows a list of update records in a grid, in one of three modes: grouped under a row for each
 * issue time, grouped under a row for each catalogue, or as one flat list that can be sorted. A
 * popup menu in the header's corner switches the mode, changes the text size and opens a record's
 * document. SetUpdateSource must give the signature and folder before the first show; at that
 * show, Form_Load loads the records and builds the issue-time grouping. Each mode change rebuilds
 * the grid from m_Updatings (records 1 to UpdatingCount) through SetupGrid, a Build function and
 * ApplyUpdatingLayout. Group rows are marked by their RowData, and each group's items follow it
 * until the next group row.
 */
#include "infocenter/frmLastUpdating.h"

#include "core/appinfo.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/desktop.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>

namespace {

// Colours as the window's design gives them, red, green, blue.
constexpr qint32 Rgb(int red, int green, int blue)
{
    // Red goes in the low byte, as in a Windows colour number; for example, Rgb(49, 106, 197) is
    // 0xC56A31.
    return red | (green << 8) | (blue << 16);
}

constexpr qint32 kSelectionBack = Rgb(49, 106, 197);
constexpr qint32 kGroupText = Rgb(55, 104, 185);
constexpr qint32 kGroupLine = Rgb(123, 164, 224);

constexpr int kFormWidth = 7680;
constexpr int kFormHeight = 4560;
// The grid's place. The design measured the window with its classic frame (4
// pixels each side, a 19-pixel caption); here the client area is measured, so
// the frame's share is taken off the design's allowances (210 and 500 twips).
constexpr int kGridLeft = 45;
constexpr int kGridTop = 60;
// This is 90 twips, so the grid in the designed window is 7680 - 45 - 90 = 7545 twips wide.
constexpr int kWidthAllowance = 210 - 120;
// This is 95 twips, so the grid in the designed window is 4560 - 60 - 95 = 4405 twips high.
constexpr int kHeightAllowance = 500 - 405;

constexpr int kHeaderHeight = 350;
constexpr int kGroupRowHeight = 350;
// A new group row starts at 450 twips high; ApplyUpdatingLayout sets group rows back to 350.
constexpr int kNewGroupRowHeight = 450;
constexpr int kGroupedMarkWidth = 270;
// The width of column 0: 270 in the grouped layouts and 300 in the flat one.
constexpr int kFlatMarkWidth = 300;
// This much of the grid's width is kept free when the text column takes the width the other
// columns leave.
constexpr int kTextColumnSlack = 80;

// RowData of a group row.
const QVariant kGroupRowMark = QStringLiteral("Group");

QIcon BoxIcon(bool plus)
{
    return DrawToolIcon([plus](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(120, 140, 170));
        p.setBrush(Qt::white);
        // A small box with a minus bar; the plus version adds the upright bar.
        p.drawRect(3, 3, 9, 9);
        p.setPen(QColor(40, 60, 120));
        p.drawLine(5, 7, 10, 7);
        if (plus)
            p.drawLine(7, 5, 7, 10);
    });
}

QIcon PopupIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 60, 120));
        const QPointF arrow[3] = {{3.5, 6}, {12.5, 6}, {8, 11}};
        p.drawPolygon(arrow, 3);
    });
}

QIcon LineIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QColor(120, 140, 170));
        p.drawLine(8, 0, 8, 16);
    });
}

// A step of the layout that the grid refuses (a window too small for the
// computed widths) is left out; the next step still runs.
template <typename Step>
void Skipping(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

QString GroupedRowText(const UpdatingRecord& item)
{
    // The row has six tab-separated cells: empty for column 0, then the subject and, on a second
    // line indented two spaces, the description, then catalogue, date, level and the path for the
    // hidden last column.
    return QStringList{QString(), item.Subject + QStringLiteral("\r\n  ") + item.Descript, item.Catalog, item.Date,
                       item.Level, item.FilePath}
        .join(u'\t');
}

QString FlatRowText(const UpdatingRecord& item)
{
    // The row has seven cells, the same as the grouped ones but with the issue time second, which
    // gives the flat layout's extra column.
    return QStringList{QString(), item.IssueTime, item.Subject + QStringLiteral("\r\n  ") + item.Descript,
                       item.Catalog, item.Date, item.Level, item.FilePath}
        .join(u'\t');
}

}  // namespace

// A dialog with a maximize button and no minimize button.
frmLastUpdating::frmLastUpdating(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmLastUpdating"));
    setWindowTitle(QStringLiteral("最新更新"));
    setFont(ui::SongFont());
    resize(ui::TwipsSize(kFormWidth, kFormHeight));

    // Minus marks an expanded group and Plus a collapsed one; IsGroupExpanded tells the two apart
    // by this picture. Popup is the header's corner picture.
    ilsIcon.Add(QStringLiteral("Minus"), BoxIcon(false));
    ilsIcon.Add(QStringLiteral("Plus"), BoxIcon(true));
    ilsIcon.Add(QStringLiteral("Popup"), PopupIcon());
    ilsIcon.Add(QStringLiteral("lt"), LineIcon());

    const char16_t* captions[] = {
        u"分组显示", u"-", u"发布时间分组", u"更新分类分组", u"-",
        u"放大文本                ＋", u"缩小文本                －", u"-", u"在浏览器中查看    F5",
    };
    // Each caption is loaded as one menu item, in this order, including the "-" entries.
    for (const char16_t* caption : captions)
        mnuPop.Load(QString::fromUtf16(caption));

    vsUpdating = new ui::Grid(ui::GridKind::Flex, this);
    vsUpdating->setObjectName(QStringLiteral("vsUpdating"));
    vsUpdating->setGeometry(ui::TwipsRect(kGridLeft, kGridTop, kFormWidth - kGridLeft - kWidthAllowance,
                                          kFormHeight - kGridTop - kHeightAllowance));
    // The window sees the keys before the grid does.
    vsUpdating->installEventFilter(this);

    // Only the button matters to the handler; vsUpdating_MouseDown reads the row and column from
    // the grid itself.
    On(vsUpdating, &ui::Grid::MouseDown, [this](int button, int, int, int) { vsUpdating_MouseDown(button); });
    On(vsUpdating, &ui::Grid::MouseMove, [this](int, int, int, int) { vsUpdating_MouseMove(); });
    On(vsUpdating, &ui::Grid::Click, [this](int row, int col) { vsUpdating_Click(row, col); });
    On(vsUpdating, &ui::Grid::DblClick, [this](int row, int col) { vsUpdating_DblClick(row, col); });
    // Only the flat list sorts; the groups keep the order of their first item.
    On(vsUpdating, &ui::Grid::BeforeSort,
       [this](int col, int, bool* cancel) { *cancel = col == 0 || m_DisplayMode != kFlatList; });
    // Column 0 carries the group pictures and the last the document's path:
    // both keep their places.
    On(vsUpdating, &ui::Grid::BeforeMoveColumn, [this](int col, int position, bool* cancel) {
        // For example, with the flat layout's seven columns, last is 6. Moving column 0 or column
        // 6, or moving any column to position 0 or to 6 and beyond, is refused.
        const int last = vsUpdating->Cols() - 1;
        *cancel = col == 0 || position == 0 || col == last || position >= last;
    });

    // The opener names the folder between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmLastUpdating::~frmLastUpdating() = default;

void frmLastUpdating::SetUpdateSource(const QString& signature, const QString& loadPath)
{
    // Only stored here; Form_Load reads the records with them at the first show.
    m_Signature = signature;
    m_LoadPath = loadPath;
}

void frmLastUpdating::Form_Load()
{
    ResetUpdatings();
    setWindowTitle(App::Title() + QStringLiteral(" - 最新更新"));
    // Whether the folder was there or not, the window shows what was read.
    LoadUpdatings(m_LoadPath, m_Signature);
    // The menu is set to match the mode that follows: grouping on, by issue time.
    mnuPop.Item(mnuDisplayByIssueID).checked = true;
    mnuPop.Item(mnuDisplayByCatalog).checked = false;
    mnuPop.Item(mnuDisplayByGroup).checked = true;
    ShowMode(kByIssueTime);
    // Centred on the login window it was opened from.
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        // The window's frame is centred on the owner's frame.
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
}

void frmLastUpdating::FormUnload()
{
    m_Updatings.clear();
    // Clearing alone keeps the vector's storage; shrink_to_fit asks for it to be released as well.
    m_Updatings.shrink_to_fit();
}

// ---- The menu -----------------------------------------------------------------

void frmLastUpdating::mnuPop_Click(int item)
{
    switch (item) {
    case mnuDisplayByGroup: {
        // Turning grouping off shows the flat list and greys out the two grouping choices. Turning
        // it back on returns to whichever of the two is still checked.
        ui::PopupMenuItem& group = mnuPop.Item(mnuDisplayByGroup);
        group.checked = !group.checked;
        mnuPop.Item(mnuDisplayByIssueID).enabled = group.checked;
        mnuPop.Item(mnuDisplayByCatalog).enabled = group.checked;
        if (!group.checked)
            ShowMode(kFlatList);
        else
            ShowMode(mnuPop.Item(mnuDisplayByIssueID).checked ? kByIssueTime : kByCatalog);
        break;
    }
    case mnuDisplayByIssueID:
    case mnuDisplayByCatalog: {
        ui::PopupMenuItem& chosen = mnuPop.Item(item);
        // Choosing the choice that is already checked changes nothing. Otherwise the two behave as
        // a pair: checking one unchecks the other.
        if (chosen.checked)
            return;
        chosen.checked = true;
        mnuPop.Item(item == mnuDisplayByIssueID ? mnuDisplayByCatalog : mnuDisplayByIssueID).checked = false;
        ShowMode(item == mnuDisplayByIssueID ? kByIssueTime : kByCatalog);
        break;
    }
    case mnuFontZoomIn:
        FontZoom(true);
        break;
    case mnuFontZoomOut:
        FontZoom(false);
        break;
    case mnnViewInExplorer:
        mnnViewInExplorer_Click();
        break;
    default:
        break;
    }
}

void frmLastUpdating::ShowMode(int mode)
{
    // The mode is set before the rebuild because FitRows, ApplyUpdatingLayout and the sort guard
    // all read it. Any mode that is neither flat nor catalogue builds the issue-time grouping.
    m_DisplayMode = mode;
    if (mode == kFlatList)
        BuildFlatList();
    else if (mode == kByCatalog)
        BuildByCatalog();
    else
        BuildByIssueTime();
}

void frmLastUpdating::FontZoom(bool zoomIn)
{
    const double size = vsUpdating->FontSize();
    // At or past the limit in the chosen direction, nothing changes.
    if (zoomIn ? size >= kMaxFontSize : size <= kMinFontSize)
        return;
    vsUpdating->SetFontSize(size + (zoomIn ? kZoomStep : -kZoomStep));
    // The group labels keep their bold at the new size.
    QFont bold = vsUpdating->font();
    bold.setBold(true);
    for (int row = vsUpdating->FixedRows(); row < vsUpdating->Rows(); ++row) {
        if (IsGroupRow(row))
            vsUpdating->SetCellFont(row, 1, row, 4, bold);
    }
    // Column widths and row heights depend on the font, so the layout is refitted.
    ApplyUpdatingLayout();
}

void frmLastUpdating::mnnViewInExplorer_Click()
{
    const int row = vsUpdating->Row();
    // The header, a row outside the grid and a group row have no document to open.
    if (row < vsUpdating->FixedRows() || row >= vsUpdating->Rows() || IsGroupRow(row))
        return;
    const int pathCol = vsUpdating->Cols() - 1;
    vsUpdating->SetCol(pathCol);
    const QString path = vsUpdating->TextMatrix(row, pathCol);
    if (path.isEmpty())
        return;
    // One file address, whatever blanks the path holds; the desktop opens it
    // with the program it associates with the document, and nothing waits.
    // An opener that opens nothing is told with the path, or the worker
    // waits for a document that never comes.
    ui::OpenUrlOrTell(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// ---- Keys and the grid's mouse ------------------------------------------------

bool frmLastUpdating::eventFilter(QObject* watched, QEvent* event)
{
    // F5 is matched by key code, and + and - by the text the key produces, so any key that types
    // "+" or "-" zooms. Other keys and failed actions reach the grid as usual.
    if (watched == vsUpdating && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        Trap([&] {
            if (key->key() == Qt::Key_F5) {
                mnnViewInExplorer_Click();
                handled = true;
            } else if (key->text() == QStringLiteral("+")) {
                FontZoom(true);
                handled = true;
            } else if (key->text() == QStringLiteral("-")) {
                FontZoom(false);
                handled = true;
            }
        });
        if (handled)
            return true;
    }
    return Form::eventFilter(watched, event);
}

void frmLastUpdating::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    // The window is resized before vsUpdating is created, so a resize event may arrive while it is
    // still null.
    if (vsUpdating)
        ApplyUpdatingLayout();
}

void frmLastUpdating::vsUpdating_MouseDown(int button)
{
    const int row = vsUpdating->MouseRow();
    // Button 1 on column 0 of a group row toggles on the press. Other columns of a group row need
    // a double click, which vsUpdating_DblClick leaves to this press on column 0.
    if (button == 1 && vsUpdating->MouseCol() == 0 && IsGroupRow(row))
        ToggleGroup(row);
}

void frmLastUpdating::vsUpdating_DblClick(int row, int col)
{
    if (col != 0 && IsGroupRow(row))
        ToggleGroup(row);
}

void frmLastUpdating::vsUpdating_MouseMove()
{
    // m_handPointer remembers the current cursor, so it changes only when the pointer crosses
    // between group rows and other rows.
    const bool hand = IsGroupRow(vsUpdating->MouseRow());
    if (hand == m_handPointer)
        return;
    m_handPointer = hand;
    if (hand)
        vsUpdating->viewport()->setCursor(Qt::PointingHandCursor);
    else
        vsUpdating->viewport()->unsetCursor();
}

void frmLastUpdating::vsUpdating_Click(int row, int col)
{
    // The header's corner cell opens the menu; a negative result means nothing was chosen.
    if (row == 0 && col == 0) {
        const int chosen = mnuPop.Popup();
        if (chosen >= 0)
            mnuPop_Click(chosen);
        return;
    }
    // The current row decides, as the keyboard may have moved it since.
    mnuPop.Item(mnnViewInExplorer).enabled = !IsGroupRow(vsUpdating->Row());
}

// ---- Layouts ------------------------------------------------------------------

void frmLastUpdating::SetupGroupedGrid()
{
    SetupGrid({QString(), QStringLiteral("内容"), QStringLiteral("分类"), QStringLiteral("时间"),
               QStringLiteral("级别"), QString()});
}

void frmLastUpdating::SetupFlatGrid()
{
    SetupGrid({QString(), QStringLiteral("发布"), QStringLiteral("内容"), QStringLiteral("分类"),
               QStringLiteral("时间"), QStringLiteral("级别"), QString()});
}

void frmLastUpdating::SetupGrid(const QStringList& captions)
{
    ui::Grid& grid = *vsUpdating;
    // Drawing stays off while the grid is rebuilt and is turned back on at the end.
    grid.SetRedraw(false);
    grid.Clear();
    grid.SetFontSize(kFontSize);
    grid.setFrameShape(QFrame::Box);
    grid.SetBackColor(ui::vbWhite);
    grid.SetBackColorBkg(ui::vbWhite);
    grid.SetBackColorSel(kSelectionBack);
    grid.SetForeColorSel(ui::vbWhite);
    grid.SetHighLight(ui::flexHighlightWithFocus);
    grid.SetGridColor(ui::vbButtonFace);
    grid.SetGridColorFixed(ui::vbButtonFace);
    grid.SetWordWrap(true);
    grid.SetMergeCells(ui::flexMergeFree);
    // One fixed header row and one column per caption: six in the grouped layouts and seven in the
    // flat one.
    grid.SetRows(1);
    grid.SetCols(static_cast<int>(captions.size()));
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    for (int col = 0; col < grid.Cols(); ++col) {
        grid.SetTextMatrix(0, col, captions[col]);
        // Each column is shown again first, since the previous layout may have hidden its last
        // column.
        grid.SetColHidden(col, false);
    }
    grid.SetCellPicture(0, 0, ilsIcon.Image(QStringLiteral("Popup")));
    grid.SetRowHeight(0, kHeaderHeight);
    // The grouped width for column 0; FitRows sets the flat width when the flat list is shown.
    grid.SetColWidth(0, kGroupedMarkWidth);
    grid.SetExplorerBar(ui::flexExSortAndMove);
    grid.SetRedraw(true);
    // Once the header knows the columns again: a column hidden while the
    // grid's drawing is suspended does not stay hidden.
    grid.SetColHidden(grid.Cols() - 1, true);
}

// ---- Fills --------------------------------------------------------------------

void frmLastUpdating::BuildByIssueTime()
{
    BuildGrouped(&UpdatingRecord::IssueTime);
}

void frmLastUpdating::BuildByCatalog()
{
    BuildGrouped(&UpdatingRecord::Catalog);
}

void frmLastUpdating::BuildGrouped(QString UpdatingRecord::*key)
{
    SetupGroupedGrid();
    // Entry 0 of m_Groups is a placeholder, so FindGroupRow can use 0, the header's row, to mean
    // that no group was found.
    m_Groups.assign(1, UpdatingGroup{});
    vsUpdating->SetRedraw(false);
    // A trace for issue times A, B, A: A's group row goes at row 1 and its item at 2; B's group
    // row at 3 and its item at 4. The third record goes in at row 2, pushing the first A item to 3
    // and B's row to 4. The newest item of a group therefore sits right under its group row.
    for (int i = 1; i <= UpdatingCount(); ++i) {
        const UpdatingRecord& item = m_Updatings[static_cast<size_t>(i)];
        int groupRow = FindGroupRow(item.*key);
        if (groupRow == 0) {
            groupRow = AddGroupRow(item.*key);
            AddGroupKey(item.*key, groupRow);
        }
        AddGroupItemRow(groupRow, GroupedRowText(item));
    }
    FitRows();
    vsUpdating->SetRedraw(true);
    ApplyUpdatingLayout();
}

void frmLastUpdating::BuildFlatList()
{
    SetupFlatGrid();
    vsUpdating->SetRedraw(false);
    // The records go in one row each, in the order they are held.
    for (int i = 1; i <= UpdatingCount(); ++i)
        AddFlatRow(FlatRowText(m_Updatings[static_cast<size_t>(i)]));
    FitRows();
    vsUpdating->SetRedraw(true);
    ApplyUpdatingLayout();
}

int frmLastUpdating::FindGroupRow(const QString& key) const
{
    // A linear search with an exact, case-sensitive comparison of the keys.
    for (size_t i = 1; i < m_Groups.size(); ++i) {
        if (m_Groups[i].Key == key)
            return m_Groups[i].Row;
    }
    return 0;
}

void frmLastUpdating::AddGroupKey(const QString& key, int row)
{
    m_Groups.push_back({key, row});
}

int frmLastUpdating::AddGroupRow(const QString& key, int position)
{
    ui::Grid& grid = *vsUpdating;
    // Every position short of a data row, or past the last, means the end.
    if (position < 1 || position >= grid.Rows())
        position = grid.Rows();
    grid.AddItem(QString(), position);
    const int row = position;
    grid.SetRow(row);
    grid.SetCol(1);
    grid.SetCellPicture(row, 0, ilsIcon.Image(QStringLiteral("Minus")));
    grid.SetCellAlignment(row, 0, ui::flexAlignLeftCenter);
    for (int col = 1; col <= 4; ++col)
        grid.SetTextMatrix(row, col, key);
    grid.SetMergeRow(row, true);
    QFont bold = grid.font();
    bold.setBold(true);
    grid.SetCellFont(row, 1, row, 4, bold);
    grid.SetCellForeColor(row, 1, row, 4, kGroupText);
    grid.SetCellAlignment(row, 1, row, 4, ui::flexAlignLeftCenter);
    // The border in kGroupLine spans every column, the hidden path column included.
    grid.SetCellBorder(row, 0, row, grid.Cols() - 1, kGroupLine, 0, 0, 0, 2);
    grid.SetRowHeight(row, kNewGroupRowHeight);
    // This mark is what makes the row a group row for every later check.
    grid.SetRowData(row, kGroupRowMark);
    return row;
}

void frmLastUpdating::AddGroupItemRow(int groupRow, const QString& tabText)
{
    // A row that is not a group row takes no items.
    if (!IsGroupRow(groupRow))
        return;
    ui::Grid& grid = *vsUpdating;
    const int row = groupRow + 1;
    grid.AddItem(tabText, row);
    // The new row pushes every group at or below it down by one, keeping the recorded rows true
    // for later finds.
    for (size_t i = 1; i < m_Groups.size(); ++i) {
        if (m_Groups[i].Row >= row)
            ++m_Groups[i].Row;
    }
    FormatItemRow(row);
    // An item added to a collapsed group is hidden with the rest of it.
    if (!IsGroupExpanded(groupRow))
        grid.SetRowHidden(row, true);
}

void frmLastUpdating::AddFlatRow(const QString& tabText)
{
    vsUpdating->AddItem(tabText);
    // Flat rows are appended, so the new row is always the last.
    FormatItemRow(vsUpdating->Rows() - 1);
}

void frmLastUpdating::FormatItemRow(int row)
{
    ui::Grid& grid = *vsUpdating;
    // The alignment covers columns 1 to Cols - 2, leaving out the mark column and the path column.
    grid.SetCellAlignment(row, 1, row, grid.Cols() - 2, ui::flexAlignLeftTop);
}

void frmLastUpdating::FitRows()
{
    // Once for the whole fill rather than after every row: the sizes come
    // out the same, and a long folder fills in one pass.
    ui::Grid& grid = *vsUpdating;
    grid.SetAutoSizeMode(ui::flexAutoSizeColWidth);
    // Widths are fitted first, then the row heights for the wrapped text at those widths. Column 0
    // is reset afterwards because the fitting may have changed it.
    grid.AutoSize(1, grid.Cols() - 2);
    grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
    grid.AutoSize(1, grid.Cols() - 2);
    grid.SetColWidth(0, m_DisplayMode == kFlatList ? kFlatMarkWidth : kGroupedMarkWidth);
}

void frmLastUpdating::ApplyUpdatingLayout()
{
    ui::Grid& grid = *vsUpdating;
    Skipping([&] {
        // The grid fills the client area less the allowances; a size of zero or less is not
        // applied.
        const int width = ui::ScreenPixelsToTwips(this->width()) - kGridLeft - kWidthAllowance;
        const int height = ui::ScreenPixelsToTwips(this->height()) - kGridTop - kHeightAllowance;
        if (width > 0 && height > 0)
            grid.setGeometry(ui::TwipsRect(kGridLeft, kGridTop, width, height));
    });
    const bool flat = m_DisplayMode == kFlatList;
    // Grouped: the text in column 1 beside catalogue, date and level;
    // flat: the issue time first and the text in column 2.
    const int textCol = flat ? 2 : 1;
    const int lastShown = flat ? 5 : 4;
    Skipping([&] {
        // Every shown column except the text column is fitted to its contents.
        grid.SetAutoSizeMode(ui::flexAutoSizeColWidth);
        for (int col = 1; col <= lastShown; ++col) {
            if (col != textCol)
                grid.AutoSize(col);
        }
    });
    Skipping([&] {
        // The text column takes what is left. For example, with a grid of 7545, the slack of 80
        // leaves 7465; if the other shown columns take 3570, the text column gets 3895. If nothing
        // is left, the step is skipped and the column keeps its old width.
        int width = grid.Width() - kTextColumnSlack;
        for (int col = 0; col <= lastShown; ++col) {
            if (col != textCol)
                width -= grid.ColWidth(col);
        }
        if (width <= 0)
            throw RuntimeError(vbErr::InvalidPropertyValue);
        grid.SetColWidth(textCol, width);
    });
    Skipping([&] {
        grid.SetAutoSizeMode(ui::flexAutoSizeRowHeight);
        // Row heights follow the text column's wrapped text at its new width.
        grid.AutoSize(textCol);
    });
    Skipping([&] {
        // Autosizing also changes the header and group rows, so the header is set back to 350 and,
        // when grouped, the group rows too.
        grid.SetRowHeight(0, kHeaderHeight);
        if (flat)
            return;
        for (int row = grid.FixedRows(); row < grid.Rows(); ++row) {
            if (IsGroupRow(row))
                grid.SetRowHeight(row, kGroupRowHeight);
        }
    });
}

// ---- Groups -------------------------------------------------------------------

bool frmLastUpdating::IsGroupRow(int row) const
{
    // Rows outside the grid's data rows, the header among them, are never group rows.
    if (row < vsUpdating->FixedRows() || row >= vsUpdating->Rows())
        return false;
    return vsUpdating->RowData(row) == kGroupRowMark;
}

bool frmLastUpdating::IsGroupExpanded(int row) const
{
    if (!IsGroupRow(row))
        return false;
    // The group is expanded when its picture is the Minus image, compared by the pixmap's cache
    // key.
    return vsUpdating->CellPicture(row, 0).cacheKey() == ilsIcon.Image(QStringLiteral("Minus")).cacheKey();
}

void frmLastUpdating::SetGroupExpanded(int row, bool expanded)
{
    if (!IsGroupRow(row))
        return;
    ui::Grid& grid = *vsUpdating;
    grid.SetRow(row);
    grid.SetCol(0);
    grid.SetCellPicture(row, 0, ilsIcon.Image(expanded ? QStringLiteral("Minus") : QStringLiteral("Plus")));
    // The group's items are every row after it, up to the next group row or the end of the grid.
    for (int r = row + 1; r < grid.Rows() && !IsGroupRow(r); ++r)
        grid.SetRowHidden(r, !expanded);
}

void frmLastUpdating::ToggleGroup(int row)
{
    SetGroupExpanded(row, !IsGroupExpanded(row));
}

void RegisterReleaseNotesViewer()
{
    // The registered factory builds a new window each time, with the owner as its parent.
    ui::RegisterFormFactory(QStringLiteral("frmLastUpdating"),
                            [](QWidget* owner) -> QWidget* { return new frmLastUpdating(owner); });
}
