#pragma once

// Twips, the unit in which the windows give every position and size: 1440 to
// the inch on paper, and 15 to a pixel on the screen (the 96 dots per inch
// the windows were drawn for).

#include <QPoint>
#include <QRect>
#include <QSize>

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

// Whole pixels are whole twips.
constexpr int ScreenPixelsToTwips(int pixels)
{
    return pixels * kTwipsPerScreenPixel;
}

// A window's design place in twips as screen pixels. Each number is rounded
// on its own, as the runtime placed a control, so a width does not depend on
// where the control stands.
inline QPoint TwipsPoint(double left, double top)
{
    return {TwipsToScreenPixels(left), TwipsToScreenPixels(top)};
}

inline QSize TwipsSize(double width, double height)
{
    return {TwipsToScreenPixels(width), TwipsToScreenPixels(height)};
}

inline QRect TwipsRect(double left, double top, double width, double height)
{
    return {TwipsPoint(left, top), TwipsSize(width, height)};
}

}  // namespace ui
