/*
 * Builders for the desk windows' widgets, each created with its parent as owner, then named and
 * placed, plus helpers for windows of stacked pages. BuildItemPanel places read-only grey boxes
 * with buddy labels on a row-and-column grid in twips. BuildStandardBand registers every item on
 * the bar before the band that lists them. PlaceBandAndPages returns the pixel push that
 * LayoutPages takes as bandShift, so the band is placed before the pages are sized.
 * BringPageToFront and FrontPageOf both read the shown state from the same page span.
 */
#include "platform/ui/deskcontrols.h"

#include "platform/ui/colors.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/grid.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>

namespace desk {

namespace {

// The grey of a box the worker cannot type into.
constexpr qint32 kLockedBoxColor = 0xC0C0C0;

}  // namespace

ui::Grid* NewListGrid(QWidget* parent, const char* name, const QRect& place, std::initializer_list<GridColumn> columns)
{
    // The grid is made read-only before any column is set up.
    auto* grid = new ui::Grid(ui::GridKind::Spread, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setGeometry(place);
    grid->SetOperationMode(ui::SpreadOperationMode::ReadOnly);
    // Column 0 is the row-number column, so with three columns MaxCols is 3 and the titles go to
    // columns 1, 2 and 3.
    grid->SetMaxCols(static_cast<int>(columns.size()));
    int col = 1;
    for (const GridColumn& c : columns) {
        grid->SetTextMatrix(0, col, QString::fromUtf16(c.title));
        // Any width of 0 or less hides the column instead of sizing it.
        if (c.width > 0)
            grid->SetColWidthChars(col, c.width);
        else
            grid->SetColHidden(col, true);
        ++col;
    }
    grid->SetColWidthChars(0, 3);
    // Only the title row remains; callers add the data rows.
    grid->SetMaxRows(0);
    return grid;
}

QFrame* NewFrame(QWidget* parent, const char* name, const QRect& place, bool page)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(page ? QFrame::NoFrame : QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(place);
    return frame;
}

QLabel* NewLabel(QWidget* parent, const char16_t* caption, double left, double top, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf16(caption), parent);
    label->move(ui::TwipsPoint(left, top));
    // The size is taken after the caption is set, so the label fits its text.
    label->adjustSize();
    label->setBuddy(buddy);
    return label;
}

QLineEdit* NewBox(QWidget* parent, const char* name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    return box;
}

QComboBox* NewList(QWidget* parent, const char* name, const QRect& place)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(false);
    combo->setGeometry(place);
    return combo;
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name, const QRect& place)
{
    auto* picker = new ui::DatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setGeometry(place);
    return picker;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char16_t* caption, const QRect& place)
{
    auto* button = new QPushButton(QString::fromUtf16(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without this, a focused button would take Enter as its own press.
    button->setAutoDefault(false);
    button->setGeometry(place);
    return button;
}

void BuildItemPanel(QFrame& panel, std::initializer_list<PanelBox> boxes, const PanelSpacing& spacing)
{
    // For row 1, column 2 with columnStep 2000, labelWidth 900 and boxWidth 1500: the label sits
    // at (4150, 525), the box at (5050, 480), 1500 wide, or 3500 when wide, and 300 high.
    constexpr double rowTop = 120;
    constexpr double rowStep = 360;
    // One grey palette, copied from the panel's, is given to every box.
    QPalette grey = panel.palette();
    grey.setColor(QPalette::Base, ui::ColorFromBgr(kLockedBoxColor));
    for (const PanelBox& b : boxes) {
        const double left = 150 + b.column * spacing.columnStep;
        const double top = rowTop + b.row * rowStep;
        const double width = b.wide ? spacing.columnStep + spacing.boxWidth : spacing.boxWidth;
        QLineEdit* box = NewBox(&panel, b.name, ui::TwipsRect(left + spacing.labelWidth, top, width, 300));
        box->setReadOnly(true);
        box->setPalette(grey);
        NewLabel(&panel, b.caption, left, top + 45, box);
        *b.box = box;
    }
}

void BuildStandardBand(ui::CommandBar& bar, std::span<const ToolItem> items, const ui::ImageList& images,
                       const BandControl& control)
{
    // Updates stay off while items and band are built, and come back on only after the toolbar is
    // set.
    bar.SetUpdateSwitch(false);
    for (const ToolItem& t : items) {
        const QString key = QString::fromLatin1(t.key);
        const QString caption = QString::fromUtf16(t.caption);
        const bool slot = t.style == ui::CommandStyle::Control;
        const bool pictured = t.style != ui::CommandStyle::Separator && !slot;
        // A pictured item uses its key as its picture's key; separators and control slots pass an
        // empty one.
        ui::CommandItem& item = bar.AddItem(key, pictured ? key : QString(), caption, t.style, caption);
        if (slot) {
            item.SetControl(control.widget);
            item.SetWidth(control.width);
        }
    }
    ui::CommandBand& standard = bar.AddBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    // The band looks each item up by key, so the items must all be added before this loop.
    for (const ToolItem& t : items)
        standard.Append(bar.Item(QString::fromLatin1(t.key)));
    bar.SetImageList(images);
    bar.SetHotImageList(images);
    bar.SetToolBar(standard);
    bar.SetUpdateSwitch(true);
}

// page must be a valid index into pages, since it is indexed directly after the loop.
void BringPageToFront(std::span<QWidget* const> pages, int page)
{
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i]->setVisible(static_cast<int>(i) == page);
    pages[static_cast<std::size_t>(page)]->raise();
}

int FrontPageOf(std::span<QWidget* const> pages)
{
    // isHidden reflects an explicit hide, so this still finds the front page before the window
    // itself is shown; with no pages or all hidden it gives -1.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i]->isHidden())
            return static_cast<int>(i);
    }
    return -1;
}

int PlaceBandAndPages(ui::CommandBar& bar, int windowWidth, std::span<QWidget* const> pages, double pageLeft,
                      double pageTop)
{
    const int barHeight = bar.Height();
    bar.setGeometry(0, 0, windowWidth, barHeight);
    const int designTop = ui::TwipsToScreenPixels(pageTop);
    // The 2 keeps a two-pixel gap under the band: a 40-pixel band over pages designed 30 pixels
    // down pushes them 12 pixels; designed 50 down, nothing.
    const int shift = std::max(0, barHeight + 2 - designTop);
    for (QWidget* page : pages)
        page->move(ui::TwipsToScreenPixels(pageLeft), designTop + shift);
    return shift;
}

void LayoutPages(const QSize& window, int bandShift, std::span<QWidget* const> pages, std::span<const PageGrid> grids,
                 double pageWidthMargin, double pageHeightMargin, double gridWidthMargin)
{
    // The push is taken off the height so the pages still end at the window's bottom margin.
    const int pageHeight = std::max(0, window.height() - ui::TwipsToScreenPixels(pageHeightMargin) - bandShift);
    const int pageWidth = std::max(0, window.width() - ui::TwipsToScreenPixels(pageWidthMargin));
    for (QWidget* page : pages)
        page->resize(pageWidth, pageHeight);
    for (const PageGrid& g : grids) {
        // Grids are sized from the page's size, not the window's.
        g.grid->resize(std::max(0, pageWidth - ui::TwipsToScreenPixels(gridWidthMargin)),
                       std::max(0, pageHeight - ui::TwipsToScreenPixels(g.heightMargin)));
    }
}

void MaximiseOnFirstShow(QWidget& window, bool& shownOnce)
{
    if (shownOnce)
        return;
    // The flag is set before the check, so a window not inside a sub-window also never tries
    // again.
    shownOnce = true;
    // Only an MDI sub-window frame is maximised; any other parent is left as it is.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        frame->showMaximized();
}

}  // namespace desk
