#include "platform/ui/gridprint.h"

#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/twips.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

namespace {

// The room between a cell's edge and its text, as the grid leaves it.
constexpr double kTextPaddingTwips = 45;

// Maps a grid alignment code to Qt flags. The nine explicit codes map one to one. Any other code,
// the general one included, aligns by the text: a trimmed text that parses as a double, such as "
// 12.5 ", goes right. Otherwise, as with "abc" or an empty text that fails the parse, it goes
// left, always vertically centred.
int qtAlignment(int code, const QString& text)
{
    switch (code) {
    case flexAlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case flexAlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case flexAlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case flexAlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case flexAlignCenterCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case flexAlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case flexAlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case flexAlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case flexAlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default: {
        // General: numbers right, other text left.
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    }
}

struct LineSet {
    bool horz = true;
    bool vert = true;
    bool dotted = false;
};

// The flat, inset and raised variants of a style give the same lines here, because print draws
// plain lines only. Any style code not listed draws both directions, solid.
LineSet linesOf(int style)
{
    switch (style) {
    case flexGridNone: return {false, false, false};
    case flexGridFlatHorz:
    case flexGridInsetHorz:
    case flexGridRaisedHorz: return {true, false, false};
    case flexGridFlatVert:
    case flexGridInsetVert:
    case flexGridRaisedVert: return {false, true, false};
    case flexGridDots: return {true, true, true};
    default: return {true, true, false};
    }
}

// White is the paper: no fill needed.
QColor fillOf(qint32 bgr)
{
    const QColor color = ColorFromBgr(bgr);
    // The invalid colour returned for white is what drawRows tests with isValid to skip a block's
    // fill.
    return color == QColor(Qt::white) ? QColor() : color;
}

}  // namespace

GridPrintTable::GridPrintTable(const Grid& grid)
{
    std::vector<int> rows;
    std::vector<int> cols;
    // rows and cols hold the grid indices of the visible rows and columns in ascending order, so
    // printed row i stands for grid row rows[i]; takeMerges depends on this mapping.
    for (int r = 0; r < grid.Rows(); ++r) {
        if (!grid.RowHidden(r))
            rows.push_back(r);
    }
    for (int c = 0; c < grid.Cols(); ++c) {
        if (!grid.ColHidden(c))
            cols.push_back(c);
    }
    const int fixedRows = grid.FixedRows();
    const int fixedCols = grid.FixedCols();
    for (int r : rows) {
        m_rowHeights.push_back(grid.RowHeight(r));
        // Because rows is ascending, the counted fixed rows form a prefix: printed rows 0 to
        // m_headingRows - 1 are the heading that Print repeats.
        if (r < fixedRows)
            ++m_headingRows;
    }
    // The widths must be filled before the first cell() call, because cell() computes its index
    // with ColCount(), which is the size of m_colWidths. Storage is row-major: printed cell (i, j)
    // sits at i * ColCount() + j.
    for (int c : cols)
        m_colWidths.push_back(grid.ColWidth(c));
    m_wordWrap = grid.WordWrap();

    m_cells.resize(rows.size() * cols.size());
    const QFont gridFont = grid.font();
    m_fonts.push_back(gridFont);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        for (size_t j = 0; j < cols.size(); ++j) {
            const int c = cols[j];
            Cell& out = cell(static_cast<int>(i), static_cast<int>(j));
            out.text = grid.TextMatrix(r, c);
            const QFont font = grid.CellFont(r, c);
            // Cells in the grid's own font take index 0 without a search; any other font goes
            // through fontIndex.
            out.font = font == gridFont ? 0 : fontIndex(font);
            out.back = fillOf(grid.CellBackColor(r, c));
            out.fore = ColorFromBgr(grid.CellForeColor(r, c));
            out.alignment = qtAlignment(grid.CellAlignment(r, c), out.text);
            out.textStyle = grid.CellTextStyle(r, c);
            // A cell in a fixed row or a fixed column later draws its lines in the fixed style and
            // colour.
            out.fixed = r < fixedRows || c < fixedCols;
        }
    }
    if (grid.MergeCells() != flexMergeNever)
        takeMerges(grid, rows, cols);

    const LineSet lines = linesOf(grid.GridLines());
    m_linesHorz = lines.horz;
    m_linesVert = lines.vert;
    m_linesDotted = lines.dotted;
    const LineSet fixedLines = linesOf(grid.GridLinesFixed());
    m_fixedLinesHorz = fixedLines.horz;
    m_fixedLinesVert = fixedLines.vert;
    m_lineColor = ColorFromBgr(grid.GridColor());
    m_fixedLineColor = ColorFromBgr(grid.GridColorFixed());
    m_borderColor = ColorFromBgr(grid.SheetBorder());
    // A grid line width of zero or less still prints one unit. drawRows converts this width
    // through kTwipsPerScreenPixel.
    m_lineWidthDots = std::max(1, grid.GridLineWidth());
}

// Returns the index of an equal font already in m_fonts, or appends the font and returns the new
// index, so duplicates share one entry.
int GridPrintTable::fontIndex(const QFont& font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return static_cast<int>(i);
    }
    m_fonts.push_back(font);
    return static_cast<int>(m_fonts.size()) - 1;
}

// Cells are scanned row by row, so a block's first printed cell is met before the cells it covers,
// which the covered test then skips. Covered cells store negative offsets back to the first cell.
// For a block at printed (2, 1) spanning two rows and two columns, cell (3, 2) gets rowSpan -1 and
// colSpan -1; drawRows adds these to find the first cell.
void GridPrintTable::takeMerges(const Grid& grid, const std::vector<int>& rows, const std::vector<int>& cols)
{
    // Only a cell equal to a neighbour in a row or column that merges can be
    // part of a block; the grid is asked for the block of those alone.
    const int rowCount = RowCount();
    const int colCount = ColCount();
    for (int i = 0; i < rowCount; ++i) {
        for (int j = 0; j < colCount; ++j) {
            Cell& here = cell(i, j);
            if (here.covered || here.text.isEmpty())
                continue;
            const int r = rows[static_cast<size_t>(i)];
            const int c = cols[static_cast<size_t>(j)];
            // The neighbour compared is the next printed cell, so a hidden row or column between
            // the two is passed over.
            const bool down = i + 1 < rowCount && grid.MergeCol(c) && cell(i + 1, j).text == here.text;
            const bool across = j + 1 < colCount && grid.MergeRow(r) && cell(i, j + 1).text == here.text;
            if (!down && !across)
                continue;
            const GridRange block = grid.MergedRange(r, c);
            // Only the grid cell that starts the block opens it here.
            if (block.row1 != r || block.col1 != c)
                continue;
            // The block's extent in printed rows and columns; hidden ones
            // inside it are simply not there.
            int lastRow = i;
            // Example: visible grid rows {0, 1, 3, 4} and a block over grid rows 1 to 3, found at
            // printed row 1. rows[2] = 3 lies within it and rows[3] = 4 does not, so lastRow is 2
            // and rowSpan is 2; hidden row 2 drops out.
            while (lastRow + 1 < rowCount && rows[static_cast<size_t>(lastRow) + 1] <= block.row2)
                ++lastRow;
            int lastCol = j;
            while (lastCol + 1 < colCount && cols[static_cast<size_t>(lastCol) + 1] <= block.col2)
                ++lastCol;
            here.rowSpan = lastRow - i + 1;
            here.colSpan = lastCol - j + 1;
            for (int a = i; a <= lastRow; ++a) {
                for (int b = j; b <= lastCol; ++b) {
                    if (a == i && b == j)
                        continue;
                    Cell& inside = cell(a, b);
                    inside.covered = true;
                    inside.rowSpan = i - a;  // back to the block's first cell
                    inside.colSpan = j - b;
                }
            }
        }
    }
}

double GridPrintTable::Width() const
{
    return std::accumulate(m_colWidths.begin(), m_colWidths.end(), 0.0);
}

double GridPrintTable::Height() const
{
    return std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0.0);
}

QString GridPrintTable::Text(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        return {};
    return cell(row, col).text;
}

double GridPrintTable::Print(PrinterDevice& device, double top, const Place& place) const
{
    if (RowCount() == 0 || ColCount() == 0)
        return top;

    std::vector<double> widths = m_colWidths;
    const double natural = Width();
    // A maxWidth of zero or less means no limit. Example: maxWidth 9000 against a natural width of
    // 12000 gives a factor of 0.75, so a 2000-twip column prints 1500 wide. Row heights are never
    // scaled.
    if (place.maxWidth > 0 && natural > place.maxWidth) {
        const double factor = place.maxWidth / natural;
        for (double& width : widths)
            width *= factor;
    }
    std::vector<double> lefts(widths.size());
    double x = place.left;
    for (size_t j = 0; j < widths.size(); ++j) {
        lefts[j] = x;
        x += widths[j];
    }

    double headingHeight = 0;
    for (int i = 0; i < m_headingRows; ++i)
        headingHeight += m_rowHeights[static_cast<size_t>(i)];

    double y = top;
    int next = m_headingRows;
    // A start at or above the page top counts as a fresh page. A first row that does not fit there
    // is then forced onto it, instead of opening another empty page.
    bool freshPage = top <= place.pageTop;
    for (;;) {
        // The rows that fit below the headings on this page; on a fresh page
        // at least one, however tall.
        double room = place.bottom - y - headingHeight;
        // last = next - 1 means no body row has been taken yet; the loop adds rows while their
        // total height still fits in room.
        int last = next - 1;
        double used = 0;
        while (last + 1 < RowCount() && used + m_rowHeights[static_cast<size_t>(last) + 1] <= room) {
            ++last;
            used += m_rowHeights[static_cast<size_t>(last)];
        }
        const bool rowsLeft = next < RowCount();
        // When nothing fits and the page is not fresh, the loop breaks to a new page and measures
        // again. On a fresh page it takes the next row alone, however tall, so the loop always
        // advances.
        if (rowsLeft && last < next) {
            if (!freshPage) {
                device.NewPage();
                y = place.pageTop;
                freshPage = true;
                continue;
            }
            last = next;
            used = m_rowHeights[static_cast<size_t>(next)];
        }
        // Headings are drawn on every run, even when no body rows remain. A table made only of
        // heading rows prints them once; next then reaches RowCount and the loop ends.
        if (m_headingRows > 0) {
            drawRows(device, 0, m_headingRows - 1, y, lefts, widths);
            y += headingHeight;
        }
        if (last >= next) {
            // Only a row forced onto a fresh page can reach past the bottom, and the clip cuts its
            // drawing at place.bottom in dots.
            const bool overflows = y + used > place.bottom;
            QPainter& painter = device.Painter();
            if (overflows) {
                // A row taller than the page is cut at the bottom margin.
                painter.save();
                painter.setClipRect(QRectF(QPointF(0, 0), QPointF(device.ToDots(place.left + place.maxWidth + Width()),
                                                                  device.ToDots(place.bottom))));
            }
            drawRows(device, next, last, y, lefts, widths);
            if (overflows)
                painter.restore();
            y += used;
        }
        next = last + 1;
        if (next >= RowCount())
            break;
        // A new page starts only while rows remain, so after the last run the caller goes on from
        // the returned y on the same page.
        device.NewPage();
        y = place.pageTop;
        freshPage = true;
    }
    return y;
}

void GridPrintTable::drawRows(PrinterDevice& device, int first, int last, double y, const std::vector<double>& lefts,
                              const std::vector<double>& widths) const
{
    QPainter& painter = device.Painter();
    const int colCount = ColCount();
    // The top of each printed row of this run.
    std::vector<double> tops(static_cast<size_t>(last - first + 2));
    tops[0] = y;
    for (int i = first; i <= last; ++i)
        tops[static_cast<size_t>(i - first + 1)] = tops[static_cast<size_t>(i - first)] + m_rowHeights[static_cast<size_t>(i)];
    const double right = lefts.back() + widths.back();

    // One drawable rectangle: a single cell, or a merged block cut to this run. It carries the
    // cell that holds the text and colours, and the last column the block reaches, which the
    // vertical-line pass uses.
    struct Block {
        QRectF rect;  // twips
        const Cell* cell;
        int endCol;
    };
    std::vector<Block> blocks;
    blocks.reserve(static_cast<size_t>((last - first + 1) * colCount));
    for (int i = first; i <= last; ++i) {
        for (int j = 0; j < colCount; ++j) {
            const Cell* here = &cell(i, j);
            int anchorRow = i;
            int anchorCol = j;
            if (here->covered) {
                anchorRow = i + here->rowSpan;
                anchorCol = j + here->colSpan;
                // A block begun on an earlier page shows again at the top of
                // this one; otherwise its first cell draws it.
                if (!(anchorCol == j && anchorRow < first && i == first))
                    continue;
                here = &cell(anchorRow, anchorCol);
            }
            // A block that continues past this run is cut at the run's last row. The next run
            // draws it again through the covered test above.
            const int endRow = std::min(last, anchorRow + here->rowSpan - 1);
            const int endCol = anchorCol + here->colSpan - 1;
            const double x1 = lefts[static_cast<size_t>(j)];
            const double x2 = lefts[static_cast<size_t>(endCol)] + widths[static_cast<size_t>(endCol)];
            const double y1 = tops[static_cast<size_t>(i - first)];
            const double y2 = tops[static_cast<size_t>(endRow - first + 1)];
            blocks.push_back({QRectF(QPointF(x1, y1), QPointF(x2, y2)), here, endCol});
        }
    }

    // Backgrounds first, so that no fill covers a line or a text.
    for (const Block& block : blocks) {
        if (block.cell->back.isValid())
            device.Box(block.rect.left(), block.rect.top(), block.rect.right(), block.rect.bottom(), block.cell->back,
                       true);
    }

    // Texts straight on the painter, one font and pen change at a time: a
    // text that fits its cell needs no clip, and one that does not is cut at
    // its cell by the painter itself.
    const auto toDots = [&device](const QRectF& r) {
        return QRectF(device.ToDots(r.left()), device.ToDots(r.top()), device.ToDots(r.width()),
                      device.ToDots(r.height()));
    };
    int font = -1;
    QColor fore;
    int textFlags = m_wordWrap ? Qt::TextWordWrap : 0;
    for (const Block& block : blocks) {
        const Cell& c = *block.cell;
        if (c.text.isEmpty())
            continue;
        // font -1 and an invalid fore force the first cell to set both. After that, the painter's
        // font and pen change only when a cell differs from the one before it.
        if (c.font != font) {
            font = c.font;
            painter.setFont(m_fonts[static_cast<size_t>(font)]);
        }
        const QRectF text = toDots(block.rect.adjusted(kTextPaddingTwips, 0, -kTextPaddingTwips, 0));
        if (c.textStyle == flexTextRaised || c.textStyle == flexTextInset) {
            // The relief is drawn as shapes, so that the text itself is in
            // the document once.
            const double shift = device.ToDots(c.textStyle == flexTextRaised ? -15 : 15);
            QFont printed = m_fonts[static_cast<size_t>(font)];
            // Sets a pixel size in device dots from the point size: points times dots per inch
            // over 72. Example: at 600 dots an inch, a 10-point font gets round(83.3) = 83 dots;
            // the size is never less than 1.
            printed.setPixelSize(std::max(1, static_cast<int>(std::lround(printed.pointSizeF() * device.ToDots(kTwipsPerInch) / 72.0))));
            const QFontMetricsF metrics(printed);
            const QString firstLine = c.text.section(QLatin1Char('\n'), 0, 0);
            const QRectF shifted = text.translated(shift, shift);
            // The path starts at the box's top plus the ascent, which is the first line's baseline
            // as the alignment places it. Only that first line gets the relief.
            const QRectF bounds = metrics.boundingRect(shifted, c.alignment, firstLine);
            QPainterPath path;
            path.addText(bounds.left(), bounds.top() + metrics.ascent(), printed, firstLine);
            painter.save();
            painter.setClipRect(shifted);
            painter.fillPath(path, QColor(Qt::white));
            painter.restore();
            // Clearing fore makes the pen be set again below for this cell's own text.
            fore = QColor();
        }
        if (c.fore != fore) {
            fore = c.fore;
            painter.setPen(fore);
        }
        painter.drawText(text, c.alignment | textFlags, c.text);
    }

    // The lines: each block's bottom and right edge, and the table's top and
    // left edge, in the fixed or the normal cells' style. Edges that continue
    // one another become one line, and each style is drawn at once.
    struct Lines {
        QColor color;
        bool dotted = false;
        std::vector<QLineF> lines;
    };
    Lines fixedLines{m_fixedLineColor, false, {}};
    Lines normalLines{m_lineColor, m_linesDotted, {}};
    Lines border{m_borderColor, false, {}};
    // The last vertical line per column edge and style, to be lengthened.
    std::vector<std::pair<int, int>> lastVertical(static_cast<size_t>(colCount), {-1, -1});
    for (const Block& block : blocks) {
        const bool fixed = block.cell->fixed;
        Lines& set = fixed ? fixedLines : normalLines;
        const QRectF r = toDots(block.rect);
        if (fixed ? m_fixedLinesHorz : m_linesHorz) {
            // Blocks come row by row, so neighbours in a row are consecutive. A line at the same
            // bottom whose end meets this block's left edge within 0.01 dot is lengthened.
            // Example: two bottoms at y 500, one ending at x 1000 and the next starting at x 1000,
            // become one line.
            if (!set.lines.empty() && set.lines.back().y1() == r.bottom() && set.lines.back().y2() == r.bottom()
                && std::abs(set.lines.back().x2() - r.left()) < 0.01)
                set.lines.back().setP2(QPointF(r.right(), r.bottom()));
            else
                set.lines.emplace_back(r.left(), r.bottom(), r.right(), r.bottom());
        }
        if (fixed ? m_fixedLinesVert : m_linesVert) {
            // The column edge the block ends at.
            const int edge = block.endCol;
            auto& [style, index] = lastVertical[static_cast<size_t>(edge)];
            const int styleId = fixed ? 1 : 0;
            // A line at this edge in the same style, ending where this block's top begins, is
            // lengthened downward instead of adding a new line. A column of unmerged cells thus
            // gives one vertical line per edge.
            if (style == styleId && index >= 0 && std::abs(set.lines[static_cast<size_t>(index)].y2() - r.top()) < 0.01
                && set.lines[static_cast<size_t>(index)].x1() == r.right())
                set.lines[static_cast<size_t>(index)].setP2(QPointF(r.right(), r.bottom()));
            else {
                set.lines.emplace_back(r.right(), r.top(), r.right(), r.bottom());
                style = styleId;
                index = static_cast<int>(set.lines.size()) - 1;
            }
        }
    }
    const bool anyLines = m_linesHorz || m_linesVert || m_fixedLinesHorz || m_fixedLinesVert;
    if (anyLines) {
        // The border takes the run's top and left edges, so the heading run and the body run each
        // get their own.
        const QPointF topLeft(device.ToDots(lefts.front()), device.ToDots(tops.front()));
        border.lines.emplace_back(topLeft, QPointF(device.ToDots(right), topLeft.y()));
        border.lines.emplace_back(topLeft, QPointF(topLeft.x(), device.ToDots(tops.back())));
    }
    const double lineDots = std::max(1.0, m_lineWidthDots * device.ToDots(kTwipsPerScreenPixel));
    // The sets are drawn in this order, so where lines meet the border lies over fixed lines, and
    // fixed lines lie over normal ones.
    for (const Lines* set : {&normalLines, &fixedLines, &border}) {
        if (set->lines.empty())
            continue;
        QPen pen(set->color);
        pen.setWidthF(lineDots);
        // Flat caps end each line at its own coordinates, so joined and lengthened lines do not
        // overhang.
        pen.setCapStyle(Qt::FlatCap);
        if (set->dotted)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLines(set->lines.data(), static_cast<int>(set->lines.size()));
    }
}

}  // namespace ui
