/*
 * Measures a text's column room two ways, by the grid's own automatic sizing and by the half-em
 * and em widths the text took on Windows, and joins the two through the padding the grid gives an
 * empty text.
 */
#include "tests/support/columnroom.h"

#include "platform/ui/grid.h"
#include "platform/ui/twips.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace testsupport {

int PixelsToShowWhole(const QFont& font, const QString& text)
{
    // A lone cell with no fixed rows or columns lets AutoSize fit column 0 to this text alone.
    ui::Grid probe(ui::GridKind::Flex);
    probe.setFont(font);
    probe.SetFixedRows(0);
    probe.SetFixedCols(0);
    probe.SetRows(1);
    probe.SetCols(1);
    probe.SetTextMatrix(0, 0, text);
    probe.AutoSize(0);
    return ui::TwipsToScreenPixels(probe.ColWidth(0));
}

double WindowsTextPixels(const QFont& font, const QString& text)
{
    const double em = QFontInfo(font).pixelSize();
    double width = 0;
    // Counted per UTF-16 unit: with a 16-pixel em, "ab张" gives 8 + 8 + 16 = 32.
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? em / 2 : em;
    return width;
}

bool ShowedWholeOnWindows(const QFont& font, const QString& text, double characters)
{
    // An empty text's width is the cell's padding and grid line alone: with a padding of 6, 32 + 6
    // fits five characters (40 pixels).
    const int padding = PixelsToShowWhole(font, QString());
    return WindowsTextPixels(font, text) + padding <= characters * kWindowsColumnUnitPixels;
}

int ColumnPixels(const ui::Grid& grid, int col)
{
    return ui::TwipsToScreenPixels(grid.ColWidth(col));
}

bool RowHeaderShowsWhole(const ui::Grid& grid, const QString& text)
{
    const QHeaderView& header = *grid.verticalHeader();
    QStyleOptionHeader option;
    option.initFrom(&header);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    return header.width() - 2 * margin >= header.fontMetrics().horizontalAdvance(text);
}

}  // namespace testsupport
