/*
 * Checks the busy strip, a white panel sized in twips. It has two end caps drawn over a picture
 * that a timer slides across it. Construction leaves the strip hidden, with the timer already
 * running at 50 ms. ShowBusy shows the strip and the picture and speeds the timer to 20 ms;
 * HideBusy hides both and stops the timer. Each Tick moves the picture's twip position on by 15
 * and sends it back to -200 once it passes the strip's width less 100. The picture's pixel x
 * follows that position through the twips conversion.
 */
#include "platform/ui/busystrip.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ui::BusyStrip;

// The add-in manager's strip: 1455 by 255 twips.
constexpr int kWidth = 1455;
constexpr int kHeight = 255;

TEST(BusyStrip, made_hidden_with_its_caps_at_the_ends_and_its_timer_at_rest)
{
    QWidget window;
    BusyStrip strip(&window, kWidth, kHeight);
    EXPECT_EQ(strip.objectName(), QStringLiteral("picProcess"));
    EXPECT_EQ(strip.size(), ui::TwipsSize(kWidth, kHeight));
    EXPECT_FALSE(strip.isVisibleTo(&window));
    EXPECT_FALSE(strip.Busy());
    EXPECT_EQ(strip.palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(strip.LeftCap()->objectName(), QStringLiteral("imgProcessLeft"));
    EXPECT_EQ(strip.RightCap()->objectName(), QStringLiteral("imgProcessRight"));
    EXPECT_EQ(strip.Picture()->objectName(), QStringLiteral("imgProcess"));
    EXPECT_EQ(strip.Timer()->objectName(), QStringLiteral("tmProcess"));
    EXPECT_EQ(strip.LeftCap()->pos(), QPoint(0, 0));
    // geometry().right() is the last pixel column, counted inclusively, so a cap flush with the
    // right edge has right() equal to width minus one.
    EXPECT_EQ(strip.RightCap()->geometry().right(), strip.width() - 1);
    EXPECT_EQ(strip.RightCap()->width(), ui::TwipsToScreenPixels(BusyStrip::kCapWidth));
    EXPECT_EQ(strip.Picture()->size(), ui::TwipsSize(BusyStrip::kPictureWidth, BusyStrip::kPictureHeight));
    EXPECT_FALSE(strip.Picture()->isVisibleTo(&strip));

    // The timer runs from the start, at 50 ms, over the hidden picture.
    EXPECT_TRUE(strip.Timer()->isActive());
    EXPECT_EQ(strip.Timer()->interval(), 50);

    // The caps stand in front of the picture: they are the last children.
    const QObjectList& children = strip.children();
    // indexOf returns a qsizetype, and the casts let the positions compare as ints. A sibling
    // later in the child list is painted over earlier ones, so a higher index means the cap is
    // drawn in front.
    const int left = static_cast<int>(children.indexOf(strip.LeftCap()));
    const int right = static_cast<int>(children.indexOf(strip.RightCap()));
    const int picture = static_cast<int>(children.indexOf(strip.Picture()));
    EXPECT_GT(left, picture);
    EXPECT_GT(right, picture);
}

TEST(BusyStrip, shown_busy_it_runs_fast_and_hidden_it_stops)
{
    QWidget window;
    BusyStrip strip(&window, kWidth, kHeight);
    strip.ShowBusy();
    EXPECT_TRUE(strip.isVisibleTo(&window));
    EXPECT_TRUE(strip.Picture()->isVisibleTo(&strip));
    EXPECT_TRUE(strip.Timer()->isActive());
    EXPECT_EQ(strip.Timer()->interval(), 20);
    EXPECT_TRUE(strip.Busy());

    strip.HideBusy();
    EXPECT_FALSE(strip.isVisibleTo(&window));
    EXPECT_FALSE(strip.Picture()->isVisibleTo(&strip));
    EXPECT_FALSE(strip.Timer()->isActive());
    EXPECT_FALSE(strip.Busy());

    // Shown again, it runs again.
    strip.ShowBusy();
    EXPECT_TRUE(strip.Timer()->isActive());
}

TEST(BusyStrip, each_tick_moves_the_picture_fifteen_twips_until_past_the_end_then_back_to_minus_two_hundred)
{
    QWidget window;
    BusyStrip strip(&window, kWidth, kHeight);
    // The timer is stopped so that no real timeout moves the picture between SetPictureLeft and
    // the check. Each row then sees exactly one Tick.
    strip.Timer()->stop();
    const struct {
        int before;
        int after;
    } ticks[] = {
        {0, 15},
        {-200, -185},
        {kWidth - 100, kWidth - 85},  // at the margin: still moves on
        {kWidth - 99, -200},          // beyond it: back to the start
        {kWidth + 500, -200},
    };
    // With kWidth 1455 the margin is 1355. A left of 1355 still steps to 1370, while 1356 is past
    // the margin and goes back to -200.
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.before);
        strip.SetPictureLeft(t.before);
        strip.Tick();
        EXPECT_EQ(strip.PictureLeft(), t.after);
        // The widget's pixel x is compared through the same twips conversion, so the on-screen
        // position must follow the stored twip value.
        EXPECT_EQ(strip.Picture()->x(), ui::TwipsToScreenPixels(t.after));
    }
}

TEST(BusyStrip, a_full_round_comes_back_to_where_it_began)
{
    QWidget window;
    BusyStrip strip(&window, 1440, kHeight);
    strip.Timer()->stop();
    strip.SetPictureLeft(-200);
    int ticks = 0;
    // The cap of 1000 ticks ends the loop if the picture never returns, so a broken wrap fails the
    // count instead of hanging the test.
    do {
        strip.Tick();
        ++ticks;
    } while (strip.PictureLeft() != -200 && ticks < 1000);
    // From -200 in steps of 15 until beyond 1340 (1345), then one jump back.
    EXPECT_EQ(ticks, (1345 + 200) / 15 + 1);
}

TEST(BusyStrip, the_timer_drives_the_picture)
{
    QWidget window;
    BusyStrip strip(&window, kWidth, kHeight);
    strip.ShowBusy();
    const int start = strip.PictureLeft();
    // Emitting timeout directly runs the connected slot once without waiting. The empty braces
    // build the private signal tag that QTimer's timeout carries.
    emit strip.Timer()->timeout({});
    EXPECT_EQ(strip.PictureLeft(), start + 15);
}

TEST(BusyStrip, a_wider_strip_keeps_its_right_cap_at_its_right_end_and_is_placed_in_twips)
{
    QWidget window;
    BusyStrip strip(&window, 1440, kHeight);
    // ResizeTwips keeps the twip width and converts it to pixels, and the right cap moves with it.
    strip.ResizeTwips(3000, kHeight);
    EXPECT_EQ(strip.WidthTwips(), 3000);
    EXPECT_EQ(strip.width(), ui::TwipsToScreenPixels(3000));
    EXPECT_EQ(strip.RightCap()->geometry().right(), strip.width() - 1);
    // Resized in pixels, it learns the width when it shows.
    strip.resize(ui::TwipsToScreenPixels(1500), strip.height());
    // The parent window is shown first because the strip only becomes really visible once its
    // parent is shown.
    window.show();
    strip.ShowBusy();
    EXPECT_EQ(strip.WidthTwips(), 1500);
    EXPECT_EQ(strip.RightCap()->geometry().right(), strip.width() - 1);
    // MoveTwips places the strip by twip coordinates, converted the same way as sizes.
    strip.MoveTwips(4545, 4200);
    EXPECT_EQ(strip.pos(), ui::TwipsPoint(4545, 4200));
}

}  // namespace
