#pragma once

// The base of the main window's child windows whose command bar shows its
// "Standard" band across the top and whose pages lie on one another under
// it: the allocation desk (frmFind) and the return manager (frmReturnManage)
// with pages chosen by the band's items, the request queue manager
// (frmApplyManage) and the arrival manager (frmFindManage) with one page
// under a band of commands. A window declares its band and pages once, as it
// builds itself; from then on the base
//   - keeps the band across the window's width and the pages under it,
//     lower when the band is taller than the design, each page as large as
//     the window less its margins and each declared list grid as large as
//     its page less its own, at every resize and every change of the band's
//     height;
//   - switches the pages for the window's click handler (ChoosePage): the
//     item of the chosen page's key is pressed and those of the other pages
//     released, the page alone is shown (so that the keyboard never reaches
//     a control of a page behind it), and the page's first box is emptied
//     and takes the focus;
//   - opens the window maximised inside the main window, the first time it
//     is shown.
// The window keeps its own click handler: the main window calls it (through
// pages::Desk::ShowPage) with the item of the page it opens, and it may do
// more than choose a page.

#include "core/form.h"
#include "platform/ui/deskcontrols.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

class QLineEdit;
class QResizeEvent;
class QShowEvent;

namespace ui {
class CommandBar;
class CommandItem;
class ImageList;
}  // namespace ui

class PagedWindow : public DeskWindow {
    Q_OBJECT

public:
    explicit PagedWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~PagedWindow() override;

    // The page in front, by its place among the declared pages; -1 before
    // the pages are declared.
    int FrontPage() const;

protected:
    // A page: the key of the band's item that chooses it (empty for the one
    // page of a window whose band holds commands only), its frame, and the
    // box the worker starts the page in, a scanner's box, which is emptied
    // and takes the focus each time the page is chosen (null for none). A
    // page of no key is declared as {.frame = f}: the key's initialiser lets
    // it be left out.
    struct Page {
        QString key = {};
        QWidget* frame = nullptr;
        QLineEdit* firstBox = nullptr;
    };

    // Where the pages lie, in twips: their top left corner under a band no
    // taller than the design; what a page leaves of the window's width and
    // height; what a list grid leaves of its page's width.
    struct PagePlace {
        double left = 0;
        double top = 0;
        double widthMargin = 0;
        double heightMargin = 0;
        double gridWidthMargin = 0;
    };

    // The window's command bar and its pages in order, with the list grids
    // that follow their page's size. The first page is in front until
    // another is chosen; the band and the pages are placed at once.
    void DeclarePages(ui::CommandBar& bar, std::initializer_list<Page> pages, const PagePlace& place,
                      std::initializer_list<desk::PageGrid> grids = {});

    // Builds the "Standard" band of the declared bar (desk::BuildStandardBand)
    // and hands its clicks to the window's handler, trapped as every handler.
    void BuildBand(std::span<const desk::ToolItem> items, const ui::ImageList& images,
                   std::function<void(ui::CommandItem*)> onClick, const desk::BandControl& control = {});

    // The page switch for a clicked item: only its key is read, and a null
    // item or a key that chooses no page does nothing.
    void ChoosePage(const ui::CommandItem* item);
    // The bar's item of that key; null when the bar has none.
    ui::CommandItem* BandItem(const QString& key) const;

    // What the window places itself inside its pages, after the base has
    // placed the band, the pages and the declared grids.
    virtual void LayoutPageContents() {}

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutBandAndPages();

    ui::CommandBar* m_bar = nullptr;
    std::vector<Page> m_pages;
    // The pages' frames, in page order.
    std::vector<QWidget*> m_frames;
    PagePlace m_place;
    std::vector<desk::PageGrid> m_grids;
    bool m_shownOnce = false;
};
