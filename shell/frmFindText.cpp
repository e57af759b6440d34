#include "shell/frmFindText.h"

#include "platform/runtime/strings.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/ownedwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The grid kinds the tool knows, by type name. The older spreadsheet kind
// ("vaSpread") has no control of its own in this program, so nothing is
// recognised for it: its lists are spreadsheets ("fpSpread") here.
const QString kFlexGrid = QStringLiteral("VSFlexGrid");
const QString kSpreadGrid = QStringLiteral("fpSpread");

// The highest selection mode each kind takes back.
constexpr int kLastFlexSelectionMode = ui::flexSelectionListBox;
constexpr int kLastSpreadOperationMode = static_cast<int>(ui::SpreadOperationMode::ExtendedSelect);

bool IsGridTypeName(const QString& typeName)
{
    // Case matters when the list is built; the search tells kinds apart by
    // the upper-cased name.
    return typeName == kFlexGrid || typeName == kSpreadGrid;
}

enum class GridKindName { Flex, Spread, Other };

GridKindName KindOf(const QWidget* control)
{
    const auto* grid = qobject_cast<const ui::Grid*>(control);
    if (!grid)
        return GridKindName::Other;
    const QString upper = grid->TypeName().toUpper();
    if (upper == kFlexGrid.toUpper())
        return GridKindName::Flex;
    if (upper == kSpreadGrid.toUpper())
        return GridKindName::Spread;
    return GridKindName::Other;
}

// The multiple-document frame: a main window whose middle is the area of the
// child windows.
QMdiArea* ChildAreaOf(QWidget* window)
{
    auto* frame = qobject_cast<QMainWindow*>(window);
    return frame ? qobject_cast<QMdiArea*>(frame->centralWidget()) : nullptr;
}

// The frame's active child window. The current sub-window, not the active
// one: while the tool itself is the active window the frame may count no
// child as active, and the one the worker was in is the one meant.
QWidget* ActiveChildOf(QMdiArea* area)
{
    QMdiSubWindow* child = area->currentSubWindow();
    return child ? child->widget() : nullptr;
}

// The control of the window that has (or last had) the focus. An editor open
// in a grid stands for its grid: to the worker it is one control.
QWidget* ActiveControlOf(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    if (!focus || focus == window)
        return nullptr;
    for (QWidget* inside = focus; inside && inside != window; inside = inside->parentWidget()) {
        if (auto* grid = qobject_cast<ui::Grid*>(inside))
            return grid;
    }
    return focus;
}

// Whether the control is one of the window's own, not one of a window that
// lies inside it (an owned dialog, a child window of the frame).
bool BelongsTo(const QWidget* control, const QWidget* window)
{
    for (const QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == window)
            return true;
        if (parent->isWindow() || ui::IsFormLoaded(parent))
            return false;
    }
    return false;
}

// The window's grids in the order of its control collection: the order in
// which the controls were put into the window, containers before what they
// hold.
void AppendGridsOf(QWidget* window, std::vector<QPointer<QWidget>>& grids)
{
    for (ui::Grid* grid : window->findChildren<ui::Grid*>()) {
        if (IsGridTypeName(grid->TypeName()) && BelongsTo(grid, window))
            grids.emplace_back(grid);
    }
}

}  // namespace

frmFindText::frmFindText(QWidget* owner)
    // A dialog, not a tool window: a tool window counts as active while its
    // owner is, and the tool must see every time the worker goes elsewhere.
    : Form(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFindText"));
    setWindowTitle(QStringLiteral("查找文本"));

    lblCaption = new QLabel(QStringLiteral("查找内容(&F)："), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    cmbValue = new QComboBox(this);
    cmbValue->setObjectName(QStringLiteral("cmbValue"));
    cmbValue->setEditable(true);
    // The list holds only what the tool adds to it: Enter searches and adds
    // nothing, and no entry is completed into what the worker types.
    cmbValue->setInsertPolicy(QComboBox::NoInsert);
    cmbValue->setCompleter(nullptr);
    cmbValue->setMinimumContentsLength(24);
    lblCaption->setBuddy(cmbValue);

    fraSearch = new QGroupBox(QStringLiteral("查找"), this);
    fraSearch->setObjectName(QStringLiteral("fraSearch"));
    optSearch[0] = new QRadioButton(QStringLiteral("当前列表(&G)"), fraSearch);
    optSearch[1] = new QRadioButton(QStringLiteral("当前窗体(&W)"), fraSearch);
    optSearch[2] = new QRadioButton(QStringLiteral("所有窗体(&A)"), fraSearch);
    auto* searchLayout = new QVBoxLayout(fraSearch);
    for (std::size_t i = 0; i < optSearch.size(); ++i) {
        optSearch[i]->setObjectName(QStringLiteral("optSearch%1").arg(i));
        ui::SetControlArrayElement(optSearch[i], QStringLiteral("optSearch"), static_cast<int>(i));
        searchLayout->addWidget(optSearch[i]);
    }
    optSearch[0]->setChecked(true);

    fraWay = new QGroupBox(QStringLiteral("方向"), this);
    fraWay->setObjectName(QStringLiteral("fraWay"));
    optWay[0] = new QRadioButton(QStringLiteral("向前"), fraWay);
    optWay[1] = new QRadioButton(QStringLiteral("向后"), fraWay);
    auto* wayLayout = new QVBoxLayout(fraWay);
    for (std::size_t i = 0; i < optWay.size(); ++i) {
        optWay[i]->setObjectName(QStringLiteral("optWay%1").arg(i));
        ui::SetControlArrayElement(optWay[i], QStringLiteral("optWay"), static_cast<int>(i));
        wayLayout->addWidget(optWay[i]);
    }
    wayLayout->addStretch();
    optWay[1]->setChecked(true);

    chkWhole = new QCheckBox(QStringLiteral("全字匹配(&O)"), this);
    chkWhole->setObjectName(QStringLiteral("chkWhole"));
    chkCase = new QCheckBox(QStringLiteral("区分大小写(&S)"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));

    cmdFind = new QPushButton(QStringLiteral("查找下一个(&N)"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("帮助(&H)"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdCancel->setAutoDefault(false);
    cmdHelp->setAutoDefault(false);
    // Escape hides the tool as 取消 does.
    SetCancelButton(cmdCancel);
    // Enter anywhere in the window runs the search.
    cmdFind->setAutoDefault(false);
    cmdFind->setDefault(true);

    // Nothing to search until an owner is given.
    cmdFind->setEnabled(false);
    for (QRadioButton* option : optSearch)
        option->setEnabled(false);

    auto* textLayout = new QHBoxLayout;
    textLayout->addWidget(lblCaption);
    textLayout->addWidget(cmbValue, 1);
    auto* frameLayout = new QHBoxLayout;
    frameLayout->addWidget(fraSearch);
    frameLayout->addWidget(fraWay);
    auto* optionLayout = new QHBoxLayout;
    optionLayout->addWidget(chkWhole);
    optionLayout->addWidget(chkCase);
    optionLayout->addStretch();
    auto* leftLayout = new QVBoxLayout;
    leftLayout->addLayout(textLayout);
    leftLayout->addLayout(frameLayout);
    leftLayout->addLayout(optionLayout);
    auto* buttonLayout = new QVBoxLayout;
    buttonLayout->addWidget(cmdFind);
    buttonLayout->addWidget(cmdCancel);
    buttonLayout->addWidget(cmdHelp);
    buttonLayout->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(leftLayout, 1);
    layout->addLayout(buttonLayout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    On(cmbValue, &QComboBox::editTextChanged, [this] { cmbValue_Change(); });
    On(cmbValue, &QComboBox::activated, [this] { cmbValue_Change(); });
    On(cmdFind, &QPushButton::clicked, [this] { cmdFind_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    // 帮助 has no action.

    Form_Load();
}

frmFindText::~frmFindText() = default;

void frmFindText::Form_Load()
{
    m_lastFound.clear();
    m_pendingHit = false;
}

void frmFindText::FormUnload()
{
    m_windows.clear();
    m_grids.clear();
    m_currentGrid.clear();
    m_currentWindow.clear();
    m_gridIndex = 0;
}

void frmFindText::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The change comes when the tool takes the activation and when it loses
    // it; the tool acts once, when it stops being the program's active window.
    const bool active = QApplication::activeWindow() == this;
    const bool left = m_active && !active;
    m_active = active;
    if (left && !m_showingMessage && !IsUnloaded())
        Form_Deactivate();
}

void frmFindText::Form_Deactivate()
{
    // The worker went elsewhere, perhaps into another grid or window: the
    // list follows the scope as it is now. A failure leaves the list as far
    // as it got; the worker can only go on searching.
    try {
        RestoreGridSelMode();
        CollectGrids();
        EnableFindOptions();
    } catch (...) {
    }
}

void frmFindText::SetSearchOwner(QWidget* owner)
{
    if (!owner)
        return;
    m_windows.clear();
    m_owner = owner;
    m_ownerIsFrame = ChildAreaOf(owner) != nullptr;
    if (m_ownerIsFrame) {
        // Hidden windows count: they are loaded. The list is taken only here,
        // so windows opened later wait for the next command.
        for (const ui::LoadedForm& form : ui::LoadedForms()) {
            QWidget* window = form.window.data();
            if (window && window != this && window != owner && window->isEnabled())
                m_windows.emplace_back(window);
        }
    }
    CollectGrids();
    EnableFindOptions();
}

void frmFindText::CollectGrids()
{
    m_currentWindow.clear();
    m_currentGrid.clear();
    m_grids.clear();
    m_savedSelMode = -1;
    m_gridIndex = 0;
    if (m_owner) {
        if (QMdiArea* area = m_ownerIsFrame ? ChildAreaOf(m_owner) : nullptr)
            m_currentWindow = ActiveChildOf(area);
        else if (!m_ownerIsFrame)
            m_currentWindow = m_owner;
    }
    if (optSearch[0]->isChecked()) {
        // Whatever the control, it is searched; one that is no grid ends the
        // pass with nothing found.
        if (m_currentWindow) {
            if (QWidget* control = ActiveControlOf(m_currentWindow))
                m_grids.emplace_back(control);
        }
    } else if (optSearch[1]->isChecked()) {
        if (m_currentWindow)
            AppendGridsOf(m_currentWindow, m_grids);
    } else if (optSearch[2]->isChecked()) {
        for (const QPointer<QWidget>& window : m_windows) {
            if (window)
                AppendGridsOf(window, m_grids);
        }
    }
    if (!m_grids.empty())
        m_gridIndex = 1;
}

void frmFindText::EnableFindOptions()
{
    cmdFind->setEnabled(false);
    for (QRadioButton* option : optSearch)
        option->setEnabled(false);
    if (!m_owner)
        return;
    optSearch[2]->setEnabled(m_ownerIsFrame);
    // Enabled whatever the box holds: an empty text is searched like any other.
    cmdFind->setEnabled(true);
    optSearch[0]->setEnabled(true);
    optSearch[1]->setEnabled(true);
}

void frmFindText::cmbValue_Change()
{
    cmdFind->setEnabled(!rt::Trim(cmbValue->currentText()).isEmpty());
}

void frmFindText::AddRecentText(const QString& text)
{
    for (int i = 0; i < cmbValue->count(); ++i) {
        if (cmbValue->itemText(i) == text)
            return;
    }
    // Adding to the list leaves the box as the worker typed it (the first
    // entry of an empty list would otherwise become the box's text).
    const QString typed = cmbValue->currentText();
    const QSignalBlocker quiet(cmbValue);
    cmbValue->addItem(text);
    if (cmbValue->currentText() != typed)
        cmbValue->setEditText(typed);
}

void frmFindText::cmdFind_Click()
{
    const QString text = rt::Trim(cmbValue->currentText());
    const bool backward = optWay[0]->isChecked();
    // While a hit is pending the search goes on at the stored cell, also for
    // a new text: the new text is searched from where the old one was found.
    const bool continuing = m_pendingHit;
    if (text != m_lastFound && m_pendingHit) {
        AddRecentText(text);
        m_pendingHit = false;
    }
    const bool whole = chkWhole->checkState() != Qt::Unchecked;
    const bool caseSensitive = chkCase->checkState() != Qt::Unchecked;
    if (m_gridIndex == 0)
        return;

    const int count = static_cast<int>(m_grids.size());
    for (int entry = m_gridIndex; entry <= count; ++entry) {
        RestoreGridSelMode();
        m_currentGrid = m_grids[static_cast<std::size_t>(entry - 1)];
        SaveGridSelMode();
        if (FindInGrid(continuing && entry == m_gridIndex, backward, text, whole, caseSensitive)) {
            m_gridIndex = entry;
            m_lastFound = text;
            m_pendingHit = true;
            return;
        }
    }

    RestoreGridSelMode();
    // A pass that ran on from a hit has searched everything after it.
    ShowPassMessage(m_pendingHit ? QStringLiteral("已搜索指定区域！") : QStringLiteral("未找到搜索文本！"));
    m_lastFound.clear();
    m_storedRow = 0;
    m_storedCol = 0;
    m_pendingHit = false;
    m_gridIndex = 1;
}

void frmFindText::cmdCancel_Click()
{
    if (m_pendingHit && !rt::Trim(cmbValue->currentText()).isEmpty())
        AddRecentText(cmbValue->currentText());
    m_pendingHit = false;
    // Hidden, not unloaded: the recent texts and options stay for the next time.
    hide();
}

bool frmFindText::FindInGrid(bool continuing, bool backward, const QString& text, bool whole, bool caseSensitive)
{
    const GridKindName kind = KindOf(m_currentGrid);
    if (kind == GridKindName::Other)
        return false;
    ui::Grid& grid = *qobject_cast<ui::Grid*>(m_currentGrid.data());
    const bool spread = kind == GridKindName::Spread;

    // A spreadsheet's data starts at row and column 1 (0 holds the headers);
    // a flexible grid's fixed rows and columns are read like any other.
    const int lastRow = spread ? grid.MaxRows() : grid.Rows() - 1;
    const int lastCol = spread ? grid.MaxCols() : grid.Cols() - 1;
    const int firstRow = spread ? 1 : 0;
    const int firstCol = spread ? 1 : 0;

    int startRow = 0;
    int startCol = 0;
    if (continuing) {
        startRow = m_storedRow;
        startCol = m_storedCol;
    } else if (backward) {
        startRow = lastRow;
        startCol = lastCol;
    }
    // A cell stored in another, larger grid lies past this one's end.
    if (!spread && startRow > lastRow)
        return false;

    const auto matches = [&](int row, int col) {
        // Only cells of the grid are read. A stored cell may lie past the
        // edge: one column beyond a hit in the first or last column, or rows
        // beyond a smaller spreadsheet's end after the list was rebuilt.
        if (row < 0 || row > lastRow || col < 0 || col > lastCol)
            return false;
        if (grid.ColHidden(col))
            return false;
        return CellMatches(grid.TextMatrix(row, col), text, whole, caseSensitive);
    };
    // The spreadsheet searches its hidden rows; the flexible grid skips them,
    // except the row it starts in.
    const auto rowSkipped = [&](int row) { return !spread && grid.RowHidden(row); };

    int hitRow = -1;
    int hitCol = -1;
    if (!backward) {
        for (int col = std::max(startCol, 0); col <= lastCol && hitRow < 0; ++col) {
            if (matches(startRow, col)) {
                hitRow = startRow;
                hitCol = col;
            }
        }
        for (int row = std::max(startRow + 1, firstRow); row <= lastRow && hitRow < 0; ++row) {
            if (rowSkipped(row))
                continue;
            for (int col = firstCol; col <= lastCol; ++col) {
                if (matches(row, col)) {
                    hitRow = row;
                    hitCol = col;
                    break;
                }
            }
        }
    } else {
        for (int col = std::min(startCol, lastCol); col >= firstCol && hitRow < 0; --col) {
            if (matches(startRow, col)) {
                hitRow = startRow;
                hitCol = col;
            }
        }
        for (int row = std::min(startRow - 1, lastRow); row >= firstRow && hitRow < 0; --row) {
            if (rowSkipped(row))
                continue;
            for (int col = lastCol; col >= firstCol; --col) {
                if (matches(row, col)) {
                    hitRow = row;
                    hitCol = col;
                    break;
                }
            }
        }
    }
    if (hitRow < 0)
        return false;

    // The grid scrolls to its new active cell by itself; the focus stays here.
    grid.Select(hitRow, hitCol);
    if (!spread)
        grid.EditCell();
    m_storedRow = hitRow;
    m_storedCol = backward ? hitCol - 1 : hitCol + 1;
    return true;
}

bool frmFindText::CellMatches(const QString& cellText, const QString& text, bool whole, bool caseSensitive) const
{
    const QString cell = caseSensitive ? cellText : cellText.toUpper();
    const QString find = caseSensitive ? text : text.toUpper();
    if (whole)
        return cell == find;
    // An empty text is found in every cell that holds text.
    return rt::InStr(cell, find) >= 1;
}

void frmFindText::SaveGridSelMode()
{
    switch (KindOf(m_currentGrid)) {
    case GridKindName::Flex:
        m_savedSelMode = qobject_cast<ui::Grid*>(m_currentGrid.data())->SelectionMode();
        break;
    case GridKindName::Spread:
        m_savedSelMode = static_cast<int>(qobject_cast<ui::Grid*>(m_currentGrid.data())->OperationMode());
        break;
    case GridKindName::Other:
        m_savedSelMode = 0;
        break;
    }
}

void frmFindText::RestoreGridSelMode()
{
    auto* grid = qobject_cast<ui::Grid*>(m_currentGrid.data());
    switch (KindOf(grid)) {
    case GridKindName::Flex:
        if (m_savedSelMode >= 0 && m_savedSelMode <= kLastFlexSelectionMode)
            grid->SetSelectionMode(m_savedSelMode);
        break;
    case GridKindName::Spread:
        if (m_savedSelMode >= 0 && m_savedSelMode <= kLastSpreadOperationMode)
            grid->SetOperationMode(static_cast<ui::SpreadOperationMode>(m_savedSelMode));
        break;
    case GridKindName::Other:
        break;
    }
}

void frmFindText::ShowPassMessage(const QString& text)
{
    m_showingMessage = true;
    const auto shown = qScopeGuard([this] { m_showingMessage = false; });
    ui::showMessage({.code = {},
                     .title = QStringLiteral("提示"),
                     .text = text,
                     .icon = ui::MessageIcon::Warning,
                     .buttons = ui::MessageButtons::Ok,
                     .defaultButton = ui::MessageAnswer::Ok});
}

void ShowFindText(QWidget* owner)
{
    frmFindText* tool = nullptr;
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        if (auto* loaded = qobject_cast<frmFindText*>(form.window.data()))
            tool = loaded;
    }
    if (!tool)
        tool = new frmFindText(owner);
    ui::BringToFront(*tool);
    tool->SetSearchOwner(owner);
}
