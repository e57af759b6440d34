#pragma once

// Colours as the windows give them: Windows colour numbers &H00BBGGRR (&HFF
// is red, &HFF0000 blue), or a system colour &H800000nn that names an
// element of the desktop's scheme (&H80000005 the window background). Every
// conversion between such a number and a Qt colour goes through here.

#include <QColor>
#include <QtGlobal>

namespace ui {

// The runtime's colour constants the windows use by name.
inline constexpr qint32 vbBlack = 0x000000;
inline constexpr qint32 vbRed = 0x0000FF;
inline constexpr qint32 vbGreen = 0x00FF00;
inline constexpr qint32 vbBlue = 0xFF0000;
inline constexpr qint32 vbWhite = 0xFFFFFF;
// Not one of the runtime's names: RGB (0, 0, 128), as the reader windows write notes.
inline constexpr qint32 kDarkBlue = 0x800000;
inline constexpr qint32 vbWindowBackground = static_cast<qint32>(0x80000005);
inline constexpr qint32 vbWindowText = static_cast<qint32>(0x80000008);
inline constexpr qint32 vbApplicationWorkspace = static_cast<qint32>(0x8000000C);
inline constexpr qint32 vbHighlight = static_cast<qint32>(0x8000000D);
inline constexpr qint32 vbHighlightText = static_cast<qint32>(0x8000000E);
inline constexpr qint32 vbButtonFace = static_cast<qint32>(0x8000000F);
inline constexpr qint32 vbButtonShadow = static_cast<qint32>(0x80000010);
inline constexpr qint32 vbButtonText = static_cast<qint32>(0x80000012);

// The colour number of red, green and blue parts (0 to 255 each), as the
// runtime's RGB function gives it.
constexpr qint32 RGB(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

// True for a system colour number (&H800000nn).
constexpr bool IsSystemColor(qint32 bgr)
{
    return (static_cast<quint32>(bgr) & 0x80000000u) != 0;
}

// The colour a number stands for. A system colour takes its present value
// from the application's palette; an index the desktop does not know gives
// black.
QColor ColorFromBgr(qint32 bgr);

// The number of a colour (its alpha is dropped). A system colour that went
// through ColorFromBgr comes back as the plain number of its present value.
qint32 BgrFromColor(const QColor& color);

}  // namespace ui
