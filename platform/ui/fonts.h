#pragma once

// The fonts of the windows and printouts. The windows were drawn for Chinese
// Windows and name its fonts (宋体 9 point, 黑体, Microsoft YaHei, Tahoma ...),
// which a Linux machine does not have. Left to the machine, each missing name
// would become whatever fontconfig likes best among the fonts that happen to
// be installed (DejaVu where it is present, something else elsewhere), so
// the windows' layout and the printed positions would change from machine to
// machine. InstallFonts maps every such name, in one place, to the CJK font
// the install script provides: WenQuanYi Micro Hei, or its fixed-pitch face
// for the fixed-pitch names. A machine that does have the named font uses it.
//
// The windows therefore ask for the Windows name alone.

#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

// The CJK font the install script provides, and its fixed-pitch face.
inline const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");
inline const QString kCjkFixedPitchFamily = QStringLiteral("WenQuanYi Micro Hei Mono");

// The Windows font names the windows use.
inline const QString kSongTi = QStringLiteral("宋体");
inline const QString kHeiTi = QStringLiteral("黑体");
inline const QString kKaiTi = QStringLiteral("楷体_GB2312");
inline const QString kYaHei = QStringLiteral("Microsoft YaHei");
inline const QString kNewSongTi = QStringLiteral("新宋体");

// The Windows names that stand for a proportional and a fixed-pitch font:
// each is mapped to kCjkFamily or kCjkFixedPitchFamily.
QStringList ProportionalWindowsFamilies();
QStringList FixedPitchWindowsFamilies();

// Maps the Windows names through Qt's font substitution and gives the
// application the windows' own default font (宋体 9 point, the font a form
// on Chinese Windows starts with), so that no window's text depends on the
// machine's default font. Run once, after the application object is made.
void InstallFonts();

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A font a window fixes in code: the family by its Windows name, the size in
// points.
QFont WindowFont(const QString& family, qreal points, FontStyle style = {});

// The font most windows fix: 宋体 9 point.
QFont SongFont(FontStyle style = {});

// The font for text laid out in fixed columns: 新宋体 9 point, whose Latin
// characters are all one width.
QFont FixedPitchFont(qreal points = 9);

// How much more room the font takes here than the Windows font of its name
// and size took: widths measured on Windows for text in that font (a grid's
// column widths) are multiplied by it so that what fitted there fits here.
// 宋体 drew a Latin character or digit half an em wide and an ideograph a
// whole em; the mapped font is measured for its digits (the dates, numbers
// and call numbers of the lists are mostly made of them) and for an
// ideograph, and the larger of the two ratios is taken, so that neither
// kind of text is cut. 1 where the font is drawn as narrow as on Windows.
double WindowsTextScale(const QFont& font);

}  // namespace ui
