#pragma once

// A grid printed as a table into a print document: what the print previews
// need of the grid beside showing it. The grid is taken as it stands on the
// screen, at one moment (GridPrintTable's constructor): its visible rows and
// columns in their order, the texts, widths and heights, alignments, fonts,
// text styles, colours, grid lines and merged cells; hidden rows and columns
// are left out. Printing it later draws that snapshot, so a document routine
// that draws the table twice (the page count's two passes) draws the same.
//
// The table flows onto as many pages as it needs, breaking between rows; the
// visible fixed rows (the title row) head every page it continues on. A table
// wider than the room it is given is narrowed to it, every column in
// proportion, and cell texts are cut at their cells.
//
// Sizes are twips: the grid's twips on the screen are the printed twips.

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

namespace ui {

class Grid;
class PrinterDevice;

class GridPrintTable {
public:
    explicit GridPrintTable(const Grid& grid);

    // The visible rows and columns taken, and how many of those rows are
    // fixed (the rows repeated at the top of each page).
    int RowCount() const { return static_cast<int>(m_rowHeights.size()); }
    int ColCount() const { return static_cast<int>(m_colWidths.size()); }
    int HeadingRows() const { return m_headingRows; }
    // The table's natural width and height.
    double Width() const;
    double Height() const;
    // The text of a printed cell (visible row and column, from 0).
    QString Text(int row, int col) const;

    // Where the table goes on the page: x of its left edge and the room it
    // may take across, the lowest y it may reach on a page, and where it goes
    // on on each new page. Positions as the device takes them.
    struct Place {
        double left = 0;
        double maxWidth = 0;
        double bottom = 0;
        double pageTop = 0;
    };

    // Draws the table from y = top on, going to new pages as it needs
    // (NewPage); returns the y just below its last row. A row taller than a
    // whole page is cut at the bottom.
    double Print(PrinterDevice& device, double top, const Place& place) const;

private:
    struct Cell {
        QString text;
        int font = 0;  // into m_fonts
        QColor back;   // invalid: not filled
        QColor fore;
        int alignment = 0;  // Qt flags
        int textStyle = 0;
        bool fixed = false;
        // A merged block: the first cell carries its extent in printed rows
        // and columns; the cells it covers are marked covered.
        int rowSpan = 1;
        int colSpan = 1;
        bool covered = false;
    };

    const Cell& cell(int row, int col) const { return m_cells[static_cast<size_t>(row * ColCount() + col)]; }
    Cell& cell(int row, int col) { return m_cells[static_cast<size_t>(row * ColCount() + col)]; }
    int fontIndex(const QFont& font);
    void takeMerges(const Grid& grid, const std::vector<int>& rows, const std::vector<int>& cols);
    // Draws printed rows first..last at y, the columns at the given lefts.
    void drawRows(PrinterDevice& device, int first, int last, double y, const std::vector<double>& lefts,
                  const std::vector<double>& widths) const;

    std::vector<double> m_rowHeights;
    std::vector<double> m_colWidths;
    std::vector<Cell> m_cells;
    std::vector<QFont> m_fonts;
    int m_headingRows = 0;
    bool m_wordWrap = false;

    // The lines between the cells: which ones, their colour and width.
    bool m_linesHorz = true;
    bool m_linesVert = true;
    bool m_linesDotted = false;
    bool m_fixedLinesHorz = true;
    bool m_fixedLinesVert = true;
    QColor m_lineColor;
    QColor m_fixedLineColor;
    QColor m_borderColor;
    int m_lineWidthDots = 1;
};

}  // namespace ui
