/*
 * Pins the twip conversions: 15 twips make a screen pixel, as 1440 to 96 shows, rounded to the
 * nearest pixel with halves away from zero, applied to each number of a rectangle, point or size
 * on its own, and converted back exactly.
 */
#include "platform/ui/twips.h"

#include <gtest/gtest.h>

namespace {

TEST(Twips, screen_pixels_round_to_the_nearest_with_halves_away_from_zero)
{
    struct Case {
        double twips;
        int pixels;
    } const cases[] = {
        {0, 0},       {7, 0},       {7.5, 1},     {8, 1},      {15, 1},     {22.4, 1},   {22.5, 2},
        {37.5, 3},    {-7, 0},      {-7.5, -1},   {-8, -1},    {-22.5, -2}, {-37.5, -3}, {1440, 96},
        {4560, 304},  {4567, 304},  {4568, 305},  {-4568, -305},
    };
    // 4567 / 15 is 304.47 and gives 304; 4568 / 15 is 304.53 and gives 305; 7.5 and -7.5 are exact
    // halves and give 1 and -1.
    for (const Case& c : cases)
        EXPECT_EQ(ui::TwipsToScreenPixels(c.twips), c.pixels) << c.twips;
}

TEST(Twips, rectangles_points_and_sizes_round_each_number_on_its_own)
{
    struct Case {
        double left, top, width, height;
        QRect pixels;
    } const cases[] = {
        {1770, 300, 2175, 330, QRect(118, 20, 145, 22)},
        // 8 twips is a pixel and 7 is none: the width does not borrow the left's rounding.
        {8, 7, 7, 8, QRect(1, 0, 0, 1)},
        {22.5, -22.5, 37.5, 15, QRect(2, -2, 3, 1)},
        {-8, -7, 0, 0, QRect(-1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // First case: 1770, 300, 2175 and 330 divide by 15 exactly into 118, 20, 145 and 22.
        EXPECT_EQ(ui::TwipsRect(c.left, c.top, c.width, c.height), c.pixels) << c.left << "," << c.top;
        EXPECT_EQ(ui::TwipsPoint(c.left, c.top), c.pixels.topLeft()) << c.left << "," << c.top;
        EXPECT_EQ(ui::TwipsSize(c.width, c.height), c.pixels.size()) << c.width << "x" << c.height;
    }
}

TEST(Twips, pixels_back_to_twips)
{
    EXPECT_EQ(ui::ScreenPixelsToTwips(-3), -45);  // whole pixels give whole twips
    // 4568 twips round to 305 pixels, which come back as 305 * 15 = 4575, not 4568.
    EXPECT_EQ(ui::ScreenPixelsToTwips(ui::TwipsToScreenPixels(4568)), 4575);
    EXPECT_DOUBLE_EQ(ui::ScreenPixelsToTwips(2.5), 37.5);
}

}  // namespace
