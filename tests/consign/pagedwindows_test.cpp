// The consignment windows whose pages lie under their command bar's band:
// at every size each page stands under the band and ends where the design
// ends it, inside the window, however tall the band has grown.

#include "consign/allocation/frmApplyManage.h"
#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmFindManage.h"
#include "consign/allocation/frmReturnManage.h"

#include "platform/ui/commandbar.h"
#include "platform/ui/twips.h"
#include "tests/consign/deskreaderfixture.h"

#include <QGroupBox>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using desktest::Str;

int px(double twips)
{
    return ui::TwipsToScreenPixels(twips);
}

struct Window {
    const char* name;
    std::function<PagedWindow*()> open;
    std::function<ui::CommandBar&(PagedWindow&)> bar;
    std::function<std::vector<QWidget*>(PagedWindow&)> pages;
    // The design, in twips: the pages' corner and what they leave of the
    // window.
    double left;
    double top;
    double widthMargin;
    double heightMargin;
};

template <class W>
W& as(PagedWindow& window)
{
    return *qobject_cast<W*>(&window);
}

const Window kWindows[] = {
    {"frmFind", [] { return new frmFind; }, [](PagedWindow& w) -> ui::CommandBar& { return *as<frmFind>(w).tbFind; },
     [](PagedWindow& w) {
         const auto& f = as<frmFind>(w).fraBack;
         return std::vector<QWidget*>{f[0], f[1], f[2], f[3]};
     },
     90, 450, 200, 1000},
    {"frmReturnManage", [] { return new frmReturnManage; },
     [](PagedWindow& w) -> ui::CommandBar& { return *as<frmReturnManage>(w).tbReturnManage; },
     [](PagedWindow& w) {
         const auto& f = as<frmReturnManage>(w).fraBack;
         return std::vector<QWidget*>{f[0], f[1], f[2]};
     },
     45, 450, 200, 1000},
    {"frmApplyManage", [] { return new frmApplyManage; },
     [](PagedWindow& w) -> ui::CommandBar& { return *as<frmApplyManage>(w).tbFindManage; },
     [](PagedWindow& w) { return std::vector<QWidget*>{as<frmApplyManage>(w).fraBack[0]}; }, 45, 450, 210, 1000},
    {"frmFindManage", [] { return new frmFindManage; },
     [](PagedWindow& w) -> ui::CommandBar& { return *as<frmFindManage>(w).tbFindManage; },
     [](PagedWindow& w) { return std::vector<QWidget*>{as<frmFindManage>(w).fraBack}; }, 90, 480, 210, 1000},
};

class PagedConsignWindows : public desktest::DeskReaderFixture {};

TEST_F(PagedConsignWindows, every_page_stands_under_the_band_and_ends_inside_the_window_at_every_size)
{
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        QPointer<PagedWindow> window = w.open();
        window->show();
        ui::CommandBar& bar = w.bar(*window);
        // A band taller than the design, as a larger font or a list on the
        // bar makes it, pushes the pages down: at once, and at every size
        // after.
        bar.SetToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (const QSize size : {window->size(), QSize(1000, 700), QSize(760, 520)}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            window->resize(size);
            ASSERT_GT(bar.Height() + 2, px(w.top)) << "the band is taller than the design";
            EXPECT_EQ(bar.geometry(), QRect(0, 0, size.width(), bar.Height()));
            for (QWidget* page : w.pages(*window)) {
                SCOPED_TRACE(Str(page->objectName()));
                EXPECT_EQ(page->pos(), QPoint(px(w.left), bar.Height() + 2));
                EXPECT_EQ(page->width(), size.width() - px(w.widthMargin));
                EXPECT_EQ(page->y() + page->height(), size.height() - px(w.heightMargin) + px(w.top));
            }
        }
        LIB_UnloadForm(window);
    }
}

}  // namespace
