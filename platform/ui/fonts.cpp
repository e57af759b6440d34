/*
 * Sets up the program's fonts. Two lists of Windows family names are fed to Qt's font substitution
 * table: proportional names point at kCjkFamily and fixed-pitch names at kCjkFixedPitchFamily. The
 * application default then becomes SongFont. WindowFont builds every font from a family, a point
 * size and the FontStyle flags, and SongFont and FixedPitchFont fix the family and the default
 * size. WindowsTextScale measures a font against Windows' half-em digits and whole-em ideographs
 * to give a factor for widths taken from Windows.
 */
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace ui {

QStringList ProportionalWindowsFamilies()
{
    return {
        kSongTi, QStringLiteral("SimSun"),
        kHeiTi, QStringLiteral("SimHei"),
        QStringLiteral("微软雅黑"), kYaHei,
        QStringLiteral("楷体"), QStringLiteral("KaiTi"), kKaiTi, QStringLiteral("KaiTi_GB2312"),
        QStringLiteral("仿宋"), QStringLiteral("FangSong"), QStringLiteral("仿宋_GB2312"), QStringLiteral("FangSong_GB2312"),
        QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Arial"),
        QStringLiteral("MS Sans Serif"), QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
    };
}

QStringList FixedPitchWindowsFamilies()
{
    return {
        kNewSongTi, QStringLiteral("NSimSun"),
        QStringLiteral("Courier New"), QStringLiteral("Courier"), QStringLiteral("Fixedsys"),
        QStringLiteral("Lucida Console"), QStringLiteral("Consolas"),
    };
}

void InstallFonts()
{
    // The substitutions are registered before the default font is set, in the same call.
    for (const QString& family : ProportionalWindowsFamilies())
        QFont::insertSubstitution(family, kCjkFamily);
    for (const QString& family : FixedPitchWindowsFamilies())
        QFont::insertSubstitution(family, kCjkFixedPitchFamily);
    QApplication::setFont(SongFont());
}

QFont WindowFont(const QString& family, qreal points, FontStyle style)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

QFont SongFont(FontStyle style)
{
    return WindowFont(kSongTi, 9, style);
}

QFont FixedPitchFont(qreal points)
{
    return WindowFont(kNewSongTi, points);
}

double WindowsTextScale(const QFont& font)
{
    const double em = QFontInfo(font).pixelSize();
    // A font Qt gives no pixel size for yields no ratio, and 1 leaves Windows widths as they are.
    if (em <= 0)
        return 1;
    const QFontMetricsF metrics(font);
    // The width is averaged over the ten digits: a 12-pixel em whose digits take 78 pixels in all
    // gives 7.8 per digit, against 6 for a half em, a ratio of 1.3.
    const double digit = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10;
    const double ideograph = metrics.horizontalAdvance(QStringLiteral("中"));
    // With that font's ideograph 12 pixels wide, the second ratio is 1.0, so 1.3 is returned.
    return std::max(digit / (em / 2), ideograph / em);
}

}  // namespace ui
