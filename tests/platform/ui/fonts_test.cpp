#include "platform/ui/fonts.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::Str;

// The fonts are installed by the application object, as the client's are.
TEST(WindowsFonts, every_windows_name_the_windows_ask_for_is_shown_in_the_cjk_font)
{
    for (const QString& family : ui::ProportionalWindowsFamilies())
        EXPECT_EQ(Str(QFontInfo(ui::WindowFont(family, 9)).family()), Str(ui::kCjkFamily)) << Str(family);
    for (const QString& family : ui::FixedPitchWindowsFamilies())
        EXPECT_EQ(Str(QFontInfo(ui::WindowFont(family, 9)).family()), Str(ui::kCjkFixedPitchFamily)) << Str(family);
}

TEST(WindowsFonts, the_names_the_windows_use_are_among_those_mapped)
{
    const QStringList proportional = ui::ProportionalWindowsFamilies();
    for (const QString& family : {ui::kSongTi, ui::kHeiTi, ui::kKaiTi, ui::kYaHei})
        EXPECT_TRUE(proportional.contains(family)) << Str(family);
    EXPECT_TRUE(ui::FixedPitchWindowsFamilies().contains(ui::kNewSongTi));
}

// The same text takes the same room whichever other fonts the machine has:
// what is measured is the CJK font itself.
TEST(WindowsFonts, a_window_font_measures_as_the_cjk_font_of_its_size)
{
    const QString text = QStringLiteral("Vorlex 借阅转办 w0001 - 1 -");
    struct Case {
        QFont asked;
        QString family;
        qreal points;
    } const cases[] = {
        {ui::SongFont(), ui::kCjkFamily, 9},
        {ui::WindowFont(ui::kHeiTi, 18), ui::kCjkFamily, 18},
        {ui::WindowFont(ui::kYaHei, 10.5), ui::kCjkFamily, 10.5},
        {ui::FixedPitchFont(), ui::kCjkFixedPitchFamily, 9},
    };
    for (const Case& c : cases) {
        QFont own(c.family);
        own.setPointSizeF(c.points);
        EXPECT_DOUBLE_EQ(QFontMetricsF(c.asked).horizontalAdvance(text), QFontMetricsF(own).horizontalAdvance(text))
            << Str(c.asked.family());
    }
}

TEST(WindowsFonts, the_styles_and_sizes_asked_for_are_kept)
{
    const QFont song = ui::SongFont({.bold = true, .underline = true});
    EXPECT_EQ(Str(song.family()), Str(ui::kSongTi));
    EXPECT_EQ(song.pointSizeF(), 9);
    EXPECT_TRUE(song.bold());
    EXPECT_FALSE(song.italic());
    EXPECT_TRUE(song.underline());
    const QFont wait = ui::WindowFont(ui::kHeiTi, 18, {.bold = true, .italic = true});
    EXPECT_EQ(wait.pointSizeF(), 18);
    EXPECT_TRUE(wait.bold() && wait.italic() && !wait.underline());
}

// Columns of the fixed-pitch font line up: every Latin character is as wide
// as any other, and every ideograph as any other.
TEST(WindowsFonts, the_fixed_pitch_font_lays_text_out_in_columns)
{
    const QFontMetricsF metrics(ui::FixedPitchFont());
    const qreal one = metrics.horizontalAdvance(QStringLiteral("i"));
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("W")), one);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("0")), one);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("条")), metrics.horizontalAdvance(QStringLiteral("码")));
}

// Widths measured on Windows grow by the larger of the two ratios: a digit of
// the mapped font to half an em (宋体's Latin characters and digits), an
// ideograph to a whole em. Scaled so, the room of a Windows width holds here
// the digits and the ideographs it held there, and no more than it needs for
// one of the two.
TEST(WindowsFonts, the_text_scale_is_the_larger_of_the_digit_and_ideograph_ratios_to_the_windows_font)
{
    const QFont fonts[] = {ui::SongFont(), ui::SongFont({.bold = true}), ui::WindowFont(ui::kSongTi, 10.5),
                           ui::WindowFont(ui::kSongTi, 12), ui::WindowFont(ui::kHeiTi, 18), ui::FixedPitchFont()};
    for (const QFont& font : fonts) {
        SCOPED_TRACE(Str(font.family()) + " " + std::to_string(font.pointSizeF()));
        const double em = QFontInfo(font).pixelSize();
        const QFontMetricsF metrics(font);
        const double digit = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10;
        const double ideograph = metrics.horizontalAdvance(QStringLiteral("书"));
        const double scale = ui::WindowsTextScale(font);
        EXPECT_DOUBLE_EQ(em, std::round(font.pointSizeF() * 96 / 72)) << "the em as Windows drew it at 96 dots an inch";
        EXPECT_LE(digit, scale * em / 2 + 1e-9);
        EXPECT_LE(ideograph, scale * em + 1e-9);
        EXPECT_TRUE(std::abs(digit - scale * em / 2) < 1e-9 || std::abs(ideograph - scale * em) < 1e-9);
    }
}

// A window that fixes no font shows the windows' default: 宋体 9 point, so
// it does not take the machine's default font either.
TEST(WindowsFonts, a_window_without_a_font_of_its_own_shows_song_ti_9_point)
{
    QLabel label(QStringLiteral("读者条码"));
    EXPECT_EQ(Str(label.font().family()), Str(ui::kSongTi));
    EXPECT_EQ(label.font().pointSizeF(), 9);
    EXPECT_EQ(Str(QFontInfo(label.font()).family()), Str(ui::kCjkFamily));
}

}  // namespace
