#pragma once

// Twips, the unit in which the windows give every position and size: 1440 to
// the inch on paper, and 15 to a pixel on the screen (the 96 dots per inch
// the windows were drawn for).

#include <cmath>

namespace ui {

inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr int kTwipsPerScreenPixel = 15;

// Twips to the units of a device with the given dots per inch, and back.
constexpr double TwipsToDevice(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / kTwipsPerInch;
}

constexpr double DeviceToTwips(double units, double dotsPerInch)
{
    return units * kTwipsPerInch / dotsPerInch;
}

// Screen pixels, rounded to the nearest whole pixel (halves away from zero).
inline int TwipsToScreenPixels(double twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerScreenPixel));
}

constexpr double ScreenPixelsToTwips(double pixels)
{
    return pixels * kTwipsPerScreenPixel;
}

}  // namespace ui
