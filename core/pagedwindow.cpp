/*
 * Keeps a command bar, its pages, their frames, the margins and the list grids for a child window.
 * DeclarePages must run first: it stores them, puts the first page in front and places everything.
 * After that, resizes and changes of the band's height place them again through
 * layoutBandAndPages. ChoosePage moves a page to the front by its place in m_pages.
 */
#include "core/pagedwindow.h"

#include "platform/ui/commandbar.h"

#include <QLineEdit>

#include <algorithm>
#include <utility>

PagedWindow::PagedWindow(QWidget* parent, Qt::WindowFlags flags) : DeskWindow(parent, flags) {}

PagedWindow::~PagedWindow() = default;

void PagedWindow::DeclarePages(ui::CommandBar& bar, std::initializer_list<Page> pages, const PagePlace& place,
                               std::initializer_list<desk::PageGrid> grids)
{
    m_bar = &bar;
    m_pages.assign(pages);
    // The frames are rebuilt in page order, so a page's index in m_pages is also its frame's index
    // for BringPageToFront and FrontPage.
    m_frames.clear();
    for (const Page& page : m_pages)
        m_frames.push_back(page.frame);
    m_place = place;
    m_grids.assign(grids);
    if (!m_frames.empty())
        desk::BringPageToFront(m_frames, 0);
    On(m_bar, &ui::CommandBar::HeightChanged, [this] { layoutBandAndPages(); });
    layoutBandAndPages();
}

void PagedWindow::BuildBand(std::span<const desk::ToolItem> items, const ui::ImageList& images,
                            std::function<void(ui::CommandItem*)> onClick, const desk::BandControl& control)
{
    // m_bar is dereferenced here, so DeclarePages must come first.
    desk::BuildStandardBand(*m_bar, items, images, control);
    On(m_bar, &ui::CommandBar::ButtonClick, std::move(onClick));
}

void PagedWindow::ChoosePage(const ui::CommandItem* item)
{
    if (!item)
        return;
    const QString& key = item->Key();
    const auto chosen = std::ranges::find(m_pages, key, &Page::key);
    if (chosen == m_pages.end())
        return;
    for (const Page& page : m_pages) {
        // Pages without a key have no band item to check.
        if (!page.key.isEmpty())
            m_bar->Item(page.key).SetChecked(page.key == key);
    }
    desk::BringPageToFront(m_frames, static_cast<int>(chosen - m_pages.begin()));
    if (chosen->firstBox) {
        chosen->firstBox->setFocus();
        chosen->firstBox->clear();
    }
}

ui::CommandItem* PagedWindow::BandItem(const QString& key) const
{
    return m_bar && m_bar->HasItem(key) ? &m_bar->Item(key) : nullptr;
}

int PagedWindow::FrontPage() const
{
    return desk::FrontPageOf(m_frames);
}

void PagedWindow::layoutBandAndPages()
{
    // Resizes that come before DeclarePages place nothing.
    if (!m_bar)
        return;
    // The returned shift is how far the band pushes the pages down, and LayoutPages sizes them
    // with it.
    const int bandShift = desk::PlaceBandAndPages(*m_bar, width(), m_frames, m_place.left, m_place.top);
    desk::LayoutPages(size(), bandShift, m_frames, m_grids, m_place.widthMargin, m_place.heightMargin,
                      m_place.gridWidthMargin);
    LayoutPageContents();
}

void PagedWindow::resizeEvent(QResizeEvent* event)
{
    DeskWindow::resizeEvent(event);
    layoutBandAndPages();
}

void PagedWindow::showEvent(QShowEvent* event)
{
    DeskWindow::showEvent(event);
    // The flag is passed by reference so the maximising happens on the first show only.
    desk::MaximiseOnFirstShow(*this, m_shownOnce);
}
