/*
 * Tests PagedWindow, a window whose subclasses declare their page frames with an optional scanner
 * box and grids, then build a command band from item definitions. Clicking a page's item brings
 * that page alone to the front, presses its item, and empties and focuses its box. The layout
 * spans the band across the top and sizes every page and grid from twips margins; when the band is
 * taller than the design, the page is pushed down while its bottom stays fixed. ThreePages and
 * OnePage are the two subclasses under test, and the fixture adds a way to show a window active
 * and a check of which page is in front. The last test opens a window in an MDI area.
 */
#include "core/pagedwindow.h"

#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/twips.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using ui::CommandStyle;

// Twips go to pixels at the screen's resolution, so every expected geometry follows the display
// the tests run on.
int px(double twips)
{
    return ui::TwipsToScreenPixels(twips);
}

// The pages lie 90 twips from the left and 900 down, below a band of the
// usual height, leave 200 twips of the window's width and 1000 of its height,
// and a grid leaves 300 of its page's width.
constexpr double kPageLeft = 90;
constexpr double kPageTop = 900;
constexpr double kPageWidthMargin = 200;
constexpr double kPageHeightMargin = 1000;
constexpr double kGridWidthMargin = 300;
// The height a grid leaves of its page; it is given for each grid instead of with the page
// margins.
constexpr double kGridHeightMargin = 800;

// Separators, three check items whose keys match the page keys declared below, and a Print item
// that matches no page.
const desk::ToolItem kPageItems[] = {
    {"Split1", u"", CommandStyle::Separator}, {"One", u"一", CommandStyle::Check},
    {"Two", u"二", CommandStyle::Check},      {"Three", u"三", CommandStyle::Check},
    {"Split2", u"", CommandStyle::Separator}, {"Print", u"打印", CommandStyle::Normal},
};

// One dark square under each key, so the page items and Print all find a picture in the list.
ui::ImageList pictures()
{
    ui::ImageList images(QSize(16, 16));
    QPixmap square(16, 16);
    square.fill(Qt::darkBlue);
    for (const char* key : {"One", "Two", "Three", "Print"})
        images.Add(QString::fromLatin1(key), QIcon(square));
    return images;
}

// A window of three pages, as the desks declare theirs: "One" and "Three"
// start in a scanner's box, "Two" in none; the band also holds a command,
// "Print", that chooses no page. Its click handler records the keys it is
// given before it chooses the page.
class ThreePages : public PagedWindow {
public:
    // Pages and boxes are created and the window sized before the pages are declared, and the band
    // is built from the items only after that.
    ThreePages()
    {
        bar = new ui::CommandBar(this);
        for (std::size_t i = 0; i < pages.size(); ++i)
            pages[i] = desk::NewFrame(this, "fraPage", QRect(), true);
        boxOne = desk::NewBox(pages[0], "txtOne", ui::TwipsRect(100, 100, 2000, 300));
        boxTwo = desk::NewBox(pages[1], "txtTwo", ui::TwipsRect(100, 100, 2000, 300));
        boxThree = desk::NewBox(pages[2], "txtThree", ui::TwipsRect(100, 100, 2000, 300));
        grid = desk::NewListGrid(pages[1], "spdTwo", ui::TwipsRect(100, 600, 3000, 2000), {{u"题名", 20}});
        resize(ui::TwipsSize(9000, 6000));
        // "Two" has no box, so choosing it leaves the focus alone; the grid on page two is sized
        // with its own height margin.
        DeclarePages(*bar, {{"One", pages[0], boxOne}, {"Two", pages[1]}, {"Three", pages[2], boxThree}},
                     {kPageLeft, kPageTop, kPageWidthMargin, kPageHeightMargin, kGridWidthMargin},
                     {{grid, kGridHeightMargin}});
        BuildBand(kPageItems, pictures(), [this](ui::CommandItem* item) { tbPages_ButtonClick(item); });
    }

    // The key is recorded before ChoosePage runs, and "(none)" stands for a null item, so tests
    // can see clicks that chose no page.
    void tbPages_ButtonClick(ui::CommandItem* item)
    {
        clicked.append(item ? item->Key() : QStringLiteral("(none)"));
        ChoosePage(item);
    }
    // BandItem returns null for a key that is not in the band, and the handler then records
    // "(none)".
    void ShowPage(const QString& key) { tbPages_ButtonClick(BandItem(key)); }
    using PagedWindow::BandItem;

    ui::CommandBar* bar = nullptr;
    std::array<QFrame*, 3> pages{};
    QLineEdit* boxOne = nullptr;
    QLineEdit* boxTwo = nullptr;
    QLineEdit* boxThree = nullptr;
    ui::Grid* grid = nullptr;
    QStringList clicked;
};

// A manager's window: one page under a band of commands, whose control slot
// holds a widget taller than the design leaves the band, and a list inside
// the page that the window places itself.
class OnePage : public PagedWindow {
public:
    // The control is 1500 twips tall, more than the 900 the design leaves above the page, so it
    // makes the band taller.
    OnePage()
    {
        bar = new ui::CommandBar(this);
        choice = new QLineEdit(this);
        choice->setFixedHeight(px(1500));
        page = desk::NewFrame(this, "fraBack", QRect(), false);
        list = desk::NewListGrid(page, "spdList", QRect(), {{u"证件号", 12}});
        resize(ui::TwipsSize(9000, 6000));
        // One page with no key and no box, so it is in front from the start.
        DeclarePages(*bar, {{.frame = page}}, {kPageLeft, kPageTop, kPageWidthMargin, kPageHeightMargin});
        const desk::ToolItem items[] = {{"Search", u"", CommandStyle::Control},
                                        {"Split1", u"", CommandStyle::Separator},
                                        {"Modify", u"修改", CommandStyle::Normal}};
        // The {choice, 120} pair fills the Control item's slot at a width of 120.
        BuildBand(items, pictures(), [this](ui::CommandItem* item) { commands.append(item->Key()); },
                  {choice, 120});
    }

    ui::CommandBar* bar = nullptr;
    QLineEdit* choice = nullptr;
    QFrame* page = nullptr;
    ui::Grid* list = nullptr;
    QStringList commands;

protected:
    // Runs after the page is placed and fills it with the list inside a 10-pixel border.
    void LayoutPageContents() override { list->setGeometry(10, 10, page->width() - 20, page->height() - 20); }
};

class PagedWindows : public testsupport::WindowTest {
protected:
    // Shown and active, so that the focus can be looked at.
    static bool showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The page in front alone is shown, and its item alone pressed; none
    // before a page is chosen.
    static void expectFront(const ThreePages& window, int page, bool chosen = true)
    {
        // Keys in page order, used to find each page's band item.
        static const char* const keys[] = {"One", "Two", "Three"};
        EXPECT_EQ(window.FrontPage(), page);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(keys[i]);
            EXPECT_EQ(window.pages[static_cast<std::size_t>(i)]->isHidden(), i != page);
            // A check item is pressed only for the front page, and only once a page has been
            // chosen.
            EXPECT_EQ(window.bar->Item(QString::fromLatin1(keys[i])).Checked(), chosen && i == page);
        }
    }
};

// Page 0 is in front from construction, but no item is pressed, both before and after the window
// is shown.
TEST_F(PagedWindows, the_first_page_is_in_front_and_no_item_pressed_until_a_page_is_chosen)
{
    ThreePages window;
    expectFront(window, 0, false);
    window.show();
    expectFront(window, 0, false);
    EXPECT_TRUE(window.clicked.isEmpty());
}

TEST_F(PagedWindows, a_pages_item_brings_the_page_alone_to_the_front_presses_its_item_and_starts_it_in_its_box)
{
    ThreePages window;
    ASSERT_TRUE(showActive(window));
    struct Case {
        const char* key;
        int page;
        QLineEdit* ThreePages::* box;  // null: the page starts in no box
    };
    const Case cases[] = {
        {"Three", 2, &ThreePages::boxThree}, {"Two", 1, nullptr}, {"One", 0, &ThreePages::boxOne},
        {"One", 0, &ThreePages::boxOne},     {"Three", 2, &ThreePages::boxThree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Before each click every box holds text and the focus is on boxTwo, so each case shows
        // which box was emptied and where the focus went.
        for (QLineEdit* box : {window.boxOne, window.boxTwo, window.boxThree})
            box->setText(QStringLiteral("B0001"));
        window.boxTwo->setFocus();
        window.bar->Item(QString::fromLatin1(c.key)).Click();
        EXPECT_EQ(window.clicked.last(), QString::fromLatin1(c.key)) << "the window's handler had the click";
        expectFront(window, c.page);
        if (c.box) {
            // Reaches the case's box through the member pointer on this window.
            QLineEdit* box = window.*c.box;
            EXPECT_EQ(QApplication::focusWidget(), box) << "the page starts in its box";
            EXPECT_EQ(box->text(), QString()) << "emptied for the next scan";
        } else {
            EXPECT_EQ(QApplication::focusWidget(), window.boxTwo) << "the focus stays where it was";
        }
        // Only the chosen page's box is emptied; "One" and "Three" come twice, so choosing the
        // front page again still empties its box.
        for (QLineEdit* box : {window.boxOne, window.boxTwo, window.boxThree}) {
            if (!c.box || box != window.*c.box) {
                EXPECT_EQ(box->text(), QStringLiteral("B0001")) << "the other boxes keep their text";
            }
        }
    }
}

TEST_F(PagedWindows, a_key_or_item_that_chooses_no_page_changes_nothing)
{
    ThreePages window;
    ASSERT_TRUE(showActive(window));
    window.ShowPage(QStringLiteral("Three"));
    expectFront(window, 2);
    window.boxThree->setText(QStringLiteral("B0002"));
    window.boxOne->setFocus();

    // A missing key gives null, and Print, which chooses no page, is still found.
    EXPECT_EQ(window.BandItem(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(window.BandItem(QStringLiteral("Print")), &window.bar->Item(QStringLiteral("Print")));
    window.ShowPage(QStringLiteral("Nothing"));
    window.ShowPage(QStringLiteral("one"));  // keys are compared exactly
    window.bar->Item(QStringLiteral("Print")).Click();
    window.bar->Item(QStringLiteral("Split1")).Click();  // a separator sends no click
    // The unknown key and the wrongly cased key each reach the handler as a null item; Print
    // reaches it by its key, and the separator sends nothing.
    EXPECT_EQ(window.clicked, (QStringList{"Three", "(none)", "(none)", "Print"}));
    expectFront(window, 2);
    EXPECT_EQ(window.boxThree->text(), QStringLiteral("B0002"));
    EXPECT_EQ(QApplication::focusWidget(), window.boxOne);
}

TEST_F(PagedWindows, the_band_spans_the_window_and_the_pages_and_their_grids_take_its_size_under_it)
{
    ThreePages window;
    window.show();
    // The last size is smaller than the margins, which is why the expected page and grid sizes are
    // clamped at zero.
    for (const QSize size : {QSize(900, 640), QSize(1200, 800), QSize(300, 100)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        EXPECT_EQ(window.bar->geometry(), QRect(0, 0, size.width(), window.bar->Height()));
        // The band must fit 2 pixels above the design's page top, or the page positions checked
        // below would move.
        ASSERT_LE(window.bar->Height() + 2, px(kPageTop)) << "a band of the design's height";
        const int pageHeight = std::max(0, size.height() - px(kPageHeightMargin));
        const int pageWidth = std::max(0, size.width() - px(kPageWidthMargin));
        for (QFrame* page : window.pages)
            EXPECT_EQ(page->geometry(), QRect(px(kPageLeft), px(kPageTop), pageWidth, pageHeight));
        EXPECT_EQ(window.grid->pos(), ui::TwipsPoint(100, 600)) << "a grid keeps its place";
        EXPECT_EQ(window.grid->size(), QSize(std::max(0, pageWidth - px(kGridWidthMargin)),
                                             std::max(0, pageHeight - px(kGridHeightMargin))));
    }
}

TEST_F(PagedWindows, a_band_taller_than_the_design_pushes_the_page_down_and_holds_the_windows_control)
{
    OnePage window;
    window.show();
    // The control sits in the Search slot at the width given, and it shows no picture.
    ASSERT_EQ(window.bar->Item(QStringLiteral("Search")).Control(), window.choice);
    EXPECT_EQ(window.bar->Item(QStringLiteral("Search")).Width(), 120);
    EXPECT_EQ(window.bar->Item(QStringLiteral("Search")).Image(), QString()) << "a control slot shows no picture";
    EXPECT_EQ(window.bar->Item(QStringLiteral("Modify")).Image(), QStringLiteral("Modify"));
    EXPECT_EQ(window.FrontPage(), 0);
    for (const QSize size : {QSize(900, 640), QSize(1000, 700)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        const int barHeight = window.bar->Height();
        ASSERT_GT(barHeight + 2, px(kPageTop)) << "the band is taller than the design";
        // Under a taller band the page's top is 2 pixels below it, while its bottom stays where
        // the design puts it, so the page loses height.
        EXPECT_EQ(window.page->pos(), QPoint(px(kPageLeft), barHeight + 2)) << "the page stands under the band";
        EXPECT_EQ(window.page->width(), size.width() - px(kPageWidthMargin));
        EXPECT_EQ(window.page->y() + window.page->height(), size.height() - px(kPageHeightMargin) + px(kPageTop))
            << "and ends where the design ends it, inside the window";
        EXPECT_EQ(window.list->geometry(), QRect(10, 10, window.page->width() - 20, window.page->height() - 20))
            << "the window placed what the page holds after the page";
    }
    // A band that grows with the window's size unchanged takes the page
    // down with it.
    const int before = window.page->y();
    auto* taller = new QLineEdit(&window);
    taller->setFixedHeight(px(2000));
    window.bar->Item(QStringLiteral("Search")).SetControl(taller);
    ASSERT_GT(window.bar->Height() + 2, before);
    EXPECT_EQ(window.page->y(), window.bar->Height() + 2);
    EXPECT_EQ(window.page->y() + window.page->height(), window.height() - px(kPageHeightMargin) + px(kPageTop));
    EXPECT_EQ(window.list->height(), window.page->height() - 20);

    // A Normal item's click reaches the window's handler with its key.
    window.bar->Item(QStringLiteral("Modify")).Click();
    EXPECT_EQ(window.commands, QStringList{"Modify"});
}

TEST_F(PagedWindows, the_window_opens_maximised_in_the_main_window_the_first_time_it_is_shown)
{
    // A 1000×700 MDI area, shown before the window is added to it.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* window = new ThreePages;
    QMdiSubWindow* frame = area.addSubWindow(window);
    window->show();
    // Maximised on its first show.
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    // Hiding and showing again after the worker restored the window leaves it restored.
    frame->hide();
    frame->show();
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(frame->isMaximized()) << "as the worker left it";
}

}  // namespace
