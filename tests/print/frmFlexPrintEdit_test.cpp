// The print preview's grid editing, driven as the worker drives it: presses
// and double-clicks on the grid and the page, the pop-up menus' items chosen
// by their captions, and every dialog the commands open (the MARC subfield
// pop-up, the font and colour choosers, the style dialog) answered through
// the scripted message seam.

#include "print/frmFlexPrint.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtNode.h"
#include "print/frmFlexPrtStyle.h"
#include "print/printdata.h"
#include "tests/support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The list handed over: five titles with their record numbers.
const QStringList kTitles = {QStringLiteral("题名"), QStringLiteral("册数"), QStringLiteral("价格"),
                             QStringLiteral("备注")};
// In the list's order; the first row becomes grid row 2 with record number 1001, since grid row 0
// holds the titles and row 1 the hidden keys.
const std::vector<QStringList> kRows = {
    {QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("12.50"), QStringLiteral("甲")},
    {QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("8.00"), QStringLiteral("甲")},
    {QStringLiteral("E"), QStringLiteral("1"), QStringLiteral("30.00"), QStringLiteral("乙")},
    {QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("5.00"), QStringLiteral("乙")},
    {QStringLiteral("D"), QStringLiteral("7"), QStringLiteral("9.90"), QStringLiteral("丙")},
};

// Every column of one grid row, the row-number column 0 included.
QStringList TextsOf(ui::Grid& grid, int row)
{
    QStringList texts;
    for (int col = 0; col < grid.Cols(); ++col)
        texts << grid.TextMatrix(row, col);
    return texts;
}

// Data rows only: rows 0 and 1 hold the titles and the keys, so the walk starts at 2.
QStringList ColumnOf(ui::Grid& grid, int col)
{
    QStringList texts;
    for (int row = 2; row < grid.Rows(); ++row)
        texts << grid.TextMatrix(row, col);
    return texts;
}

// The captions of the visible titles, left to right.
QStringList VisibleTitles(ui::Grid& grid)
{
    // Column 0 holds row numbers, so titles start at 1; removed columns stay in the grid hidden
    // and are skipped.
    QStringList titles;
    for (int col = 1; col < grid.Cols(); ++col) {
        if (!grid.ColHidden(col))
            titles << grid.TextMatrix(0, col);
    }
    return titles;
}

// Matches the whole caption exactly and gives null when the menu lacks it, which callers assert
// against.
QAction* FindItem(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

class FlexPrintEditTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every test starts from the standard list in a shown preview; tests needing another list
        // call Open again.
        Open(kTitles, kRows, 0);
    }

    // Hands a list over to a fresh preview, as a list window does, and shows
    // the preview.
    void Open(const QStringList& titles, const std::vector<QStringList>& rows, qint16 simplePrint)
    {
        // A second Open unloads the earlier preview before the shared print data is refilled.
        if (preview)
            preview->Unload();
        const qint32 rowCount = static_cast<qint32>(rows.size());
        const qint32 cols = static_cast<qint32>(titles.size());
        // The list is handed over through these globals, so they are filled before the preview is
        // created.
        gvarPrintData.ReDim(rowCount, cols);
        glngPrintRows = rowCount;
        glngPrintCols = cols;
        for (qint32 col = 1; col <= cols; ++col)
            gvarPrintData(0, col) = Variant(titles[col - 1]);
        for (qint32 row = 1; row <= rowCount; ++row) {
            gvarPrintData(row, 0) = Variant(QString::number(1000 + row));
            for (qint32 col = 1; col <= cols; ++col)
                gvarPrintData(row, col) = Variant(rows[static_cast<size_t>(row - 1)][col - 1]);
        }
        preview = new frmFlexPrint;
        preview->m_iSimplePrint = simplePrint;
        preview->m_strApp = QStringLiteral("书刊验收清单(已验收)");
        preview->lblInfo(1)->setText(QStringLiteral("验收人：张三"));
        preview->resize(1400, 1000);
        preview->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    }

    ui::Grid& grid() { return preview->grdOrder(); }

    // The point of a cell in the grid's viewport, or of a title in its
    // column header.
    QPoint CellPoint(int row, int col)
    {
        ui::Grid& g = grid();
        // A header's size counts only while it is shown.
        const int headerWidth = g.verticalHeader()->isVisible() ? g.verticalHeader()->width() : 0;
        const int headerHeight = g.horizontalHeader()->isVisible() ? g.horizontalHeader()->height() : 0;
        // ColPos and ColWidth are in twips, 15 to a pixel; the cell's centre is converted and the
        // header's size taken off to give viewport coordinates.
        return {(g.ColPos(col) + g.ColWidth(col) / 2) / 15 - headerWidth,
                (g.RowPos(row) + g.RowHeight(row) / 2) / 15 - headerHeight};
    }

    // A press of the given button where the worker points: a title (row 0),
    // a row number (column 0), a data cell, or (-1, -1) beyond the cells.
    void Press(Qt::MouseButton button, int row, int col)
    {
        ui::Grid& g = grid();
        if (row == 0) {
            QHeaderView* header = g.horizontalHeader();
            // Grid column col is header section col - 1, because column 0 is the vertical header;
            // the press is 5 pixels into the section, halfway down.
            const QPoint at(header->sectionViewportPosition(col - 1) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), button, Qt::NoModifier, at);
        } else if (col == 0) {
            QHeaderView* header = g.verticalHeader();
            // The row-number press uses the y of the row's first data cell.
            const QPoint at(header->width() / 2, CellPoint(row, 1).y());
            QTest::mouseClick(header->viewport(), button, Qt::NoModifier, at);
        } else if (row < 0) {
            // Three pixels inside the viewport's bottom-right corner, asserted to hit no cell.
            const QPoint at(g.viewport()->width() - 3, g.viewport()->height() - 3);
            ASSERT_FALSE(g.indexAt(at).isValid());
            QTest::mouseClick(g.viewport(), button, Qt::NoModifier, at);
        } else {
            QTest::mouseClick(g.viewport(), button, Qt::NoModifier, CellPoint(row, col));
        }
    }

    void DoubleClickTitle(int col)
    {
        QHeaderView* header = grid().horizontalHeader();
        const QPoint at(header->sectionViewportPosition(col - 1) + 5, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Which pop-up menu the last press opened; closes it, as the worker's
    // next click would.
    QMenu* Popped()
    {
        QMenu* shown = nullptr;
        // Only these three menus are looked at; two visible at once is a failure, and each found
        // is hidden so the next press starts with none open.
        for (QMenu* menu : {preview->mnuText, preview->mnuTable, preview->mnuStyle}) {
            if (menu->isVisible()) {
                EXPECT_EQ(shown, nullptr) << "two menus at once";
                shown = menu;
                menu->hide();
            }
        }
        return shown;
    }

    // Right-clicks (row, col), expects the menu and chooses the item along
    // the captions' path.
    void Command(int row, int col, QMenu* expected, const QStringList& path)
    {
        Press(Qt::RightButton, row, col);
        QMenu* menu = Popped();
        // A wrong menu or none stops Command before anything is chosen.
        ASSERT_EQ(menu, expected) << path.join(u'/').toStdString();
        Choose(menu, path);
    }

    void Choose(QMenu* menu, const QStringList& path)
    {
        for (int i = 0; i < path.size(); ++i) {
            QAction* item = FindItem(menu, path[i]);
            ASSERT_NE(item, nullptr) << path[i].toStdString();
            // Every step must be visible; only the last must be enabled, and it is triggered
            // directly instead of clicked.
            ASSERT_TRUE(item->isVisible()) << path[i].toStdString();
            // A step before the last must open a submenu, which is searched next.
            if (i + 1 < path.size()) {
                ASSERT_NE(item->menu(), nullptr) << path[i].toStdString();
                menu = item->menu();
            } else {
                ASSERT_TRUE(item->isEnabled()) << path[i].toStdString();
                item->trigger();
            }
        }
    }

    // The column whose key (row 1) is the given one.
    int ColumnKeyed(const QString& key)
    {
        // Row 1 holds each column's key, which a rename leaves alone; -1 when no column has it.
        for (int col = 1; col < grid().Cols(); ++col) {
            if (grid().TextMatrix(1, col) == key)
                return col;
        }
        return -1;
    }

    // The captions of the re-insert items of 插入列.
    QStringList ReinsertItems()
    {
        QStringList captions;
        const QList<QAction*> items = preview->mnuInsertCol->actions();
        // Items from index 2 on name the removed columns, in the order they were removed.
        for (qsizetype i = 2; i < items.size(); ++i)
            captions << items[i]->text();
        return captions;
    }

    frmFlexPrint* preview = nullptr;
};

// ---- Presses on the grid -------------------------------------------------------

TEST_F(FlexPrintEditTest, RightPressOpensTheMenuOfWhereItLands)
{
    struct Case {
        const char* where;
        int row;
        int col;
        // A pointer to member, so the menu is read from the preview that exists when the case
        // runs.
        QMenu* frmFlexPrint::*menu;
    };
    const Case cases[] = {
        {"title of the first column", 0, 1, &frmFlexPrint::mnuTable},
        {"title of a later column", 0, 3, &frmFlexPrint::mnuTable},
        {"data cell", 3, 2, &frmFlexPrint::mnuStyle},
        {"row number", 4, 0, &frmFlexPrint::mnuStyle},
        {"beyond the cells", -1, -1, &frmFlexPrint::mnuStyle},
    };
    for (const Case& c : cases) {
        Press(Qt::RightButton, c.row, c.col);
        EXPECT_EQ(Popped(), preview->*c.menu) << c.where;
    }
}

TEST_F(FlexPrintEditTest, LeftPressHighlightsOnlyFromTheRowNumbers)
{
    ui::Grid& g = grid();
    // A fresh preview highlights nothing.
    EXPECT_EQ(g.HighLight(), ui::flexHighlightNever);
    Press(Qt::LeftButton, 3, 0);
    EXPECT_EQ(g.HighLight(), ui::flexHighlightAlways);
    // A press on a data cell turns highlighting off again.
    Press(Qt::LeftButton, 3, 2);
    EXPECT_EQ(g.HighLight(), ui::flexHighlightNever);
    // A right press opens a menu and leaves the highlighting and the
    // selection as they were.
    Command(0, 2, preview->mnuTable, {QStringLiteral("选中列")});
    Press(Qt::RightButton, 4, 3);
    EXPECT_EQ(Popped(), preview->mnuStyle);
    EXPECT_EQ(g.HighLight(), ui::flexHighlightAlways);
    // 选中列 on column 2 selected its five data rows, 2 to 6, and the later right press on (4, 3) did
    // not move the selection.
    EXPECT_EQ(g.Selection(), (ui::GridRange{2, 2, 6, 2}));
}

// ---- Display commands ----------------------------------------------------------

TEST_F(FlexPrintEditTest, StyleAlignmentActsOnTheHighlightedCellsOrOnAll)
{
    ui::Grid& g = grid();
    // Highlighting off: every cell from row 1 and column 1 on.
    Command(3, 2, preview->mnuStyle, {QStringLiteral("对齐方式"), QStringLiteral("右对齐")});
    // Row 1, the hidden keys, is included; row 0 and column 0 are not.
    for (int row = 1; row < g.Rows(); ++row) {
        for (int col = 1; col < g.Cols(); ++col)
            EXPECT_EQ(g.CellAlignment(row, col), ui::flexAlignRightCenter) << row << "," << col;
    }
    // Highlighting on after 选中列: the selected column only.
    Command(0, 3, preview->mnuTable, {QStringLiteral("选中列")});
    // The press at (4, 3) only opens the menu; the column 选中列 highlighted is what changes.
    Command(4, 3, preview->mnuStyle, {QStringLiteral("对齐方式"), QStringLiteral("居中对齐")});
    for (int row = 2; row < g.Rows(); ++row) {
        EXPECT_EQ(g.CellAlignment(row, 3), ui::flexAlignCenterCenter) << row;
        EXPECT_EQ(g.CellAlignment(row, 2), ui::flexAlignRightCenter) << row;
    }
    // The key row lies outside the 选中列 selection.
    EXPECT_EQ(g.CellAlignment(1, 3), ui::flexAlignRightCenter);

    // Highlighting on after a left press in the row numbers: the cell the
    // worker had clicked.
    Press(Qt::LeftButton, 5, 4);
    Press(Qt::LeftButton, 2, 0);
    ASSERT_EQ(g.HighLight(), ui::flexHighlightAlways);
    Command(3, 1, preview->mnuStyle, {QStringLiteral("对齐方式"), QStringLiteral("左对齐")});
    // Only (5, 4) turned left; (3, 1), where the menu opened, keeps the earlier right alignment.
    EXPECT_EQ(g.CellAlignment(5, 4), ui::flexAlignLeftCenter);
    EXPECT_EQ(g.CellAlignment(4, 4), ui::flexAlignRightCenter);
    EXPECT_EQ(g.CellAlignment(3, 1), ui::flexAlignRightCenter);
}

TEST_F(FlexPrintEditTest, TextStyleActsOnTheHighlightedCellsOrOnTheGrid)
{
    ui::Grid& g = grid();
    Command(3, 2, preview->mnuStyle, {QStringLiteral("文本样式"), QStringLiteral("凸出")});
    // Without highlighting the style goes to the whole grid, fixed cells included.
    EXPECT_EQ(g.TextStyle(), ui::flexTextRaised);
    EXPECT_EQ(g.TextStyleFixed(), ui::flexTextRaised);
    Command(0, 2, preview->mnuTable, {QStringLiteral("选中列")});
    Command(3, 2, preview->mnuStyle, {QStringLiteral("文本样式"), QStringLiteral("凹进")});
    // With column 2 highlighted only its cells change; the grid's style and column 3 stay raised.
    EXPECT_EQ(g.TextStyle(), ui::flexTextRaised);
    EXPECT_EQ(g.CellTextStyle(3, 2), ui::flexTextInset);
    EXPECT_EQ(g.CellTextStyle(3, 3), ui::flexTextRaised);
}

TEST_F(FlexPrintEditTest, FontTakesNameSizeBoldAndItalicOnly)
{
    ui::Grid& g = grid();
    // Removed columns and the key row stay hidden after the re-fit.
    Command(0, 4, preview->mnuTable, {QStringLiteral("删除列")});
    const QFont before = g.font();

    // Cancelled: nothing changes.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QStringLiteral("dlgFont"));
    Command(3, 2, preview->mnuStyle, {QStringLiteral("字体")});
    EXPECT_EQ(g.font(), before);

    // A family the chooser offers in bold italic.
    QString styled;
    // The first family offering a Bold Italic style, so bold and italic can both be set for it.
    for (const QString& family : QFontDatabase::families()) {
        if (styled.isEmpty() && QFontDatabase::styles(family).contains(QStringLiteral("Bold Italic")))
            styled = family;
    }
    ASSERT_FALSE(styled.isEmpty());
    QFont wanted(styled);
    wanted.setPointSizeF(14);
    wanted.setBold(true);
    wanted.setItalic(true);
    // Underline and strike-out are chosen too but must not reach the grid.
    wanted.setUnderline(true);
    wanted.setStrikeOut(true);
    QString family;
    messages.queueModal(
        [wanted, &family](QDialog& dialog) {
            auto& chooser = static_cast<QFontDialog&>(dialog);
            chooser.setCurrentFont(wanted);
            // The grid is compared with the family the chooser ended up with, not the one asked
            // for.
            family = chooser.currentFont().family();
            dialog.accept();
        },
        QStringLiteral("dlgFont"));
    Command(3, 2, preview->mnuStyle, {QStringLiteral("字体")});
    EXPECT_FALSE(family.isEmpty());
    EXPECT_EQ(g.font().family(), family);
    EXPECT_EQ(g.font().pointSizeF(), 14);
    EXPECT_TRUE(g.font().bold());
    EXPECT_TRUE(g.font().italic());
    EXPECT_FALSE(g.font().underline());
    EXPECT_FALSE(g.font().strikeOut());
    EXPECT_TRUE(g.RowHidden(1));
    // The removed 备注 column sits last, still hidden, with its title.
    EXPECT_TRUE(g.ColHidden(g.Cols() - 1));
    EXPECT_EQ(g.TextMatrix(0, g.Cols() - 1), QStringLiteral("备注"));

    // Highlighted: the selected cells get it, the grid keeps its own.
    Command(0, 1, preview->mnuTable, {QStringLiteral("选中列")});
    // Seven points against the grid's 14, so the two fonts are told apart.
    QFont small = before;
    small.setPointSizeF(7);
    messages.queueModal(
        [small](QDialog& dialog) {
            static_cast<QFontDialog&>(dialog).setCurrentFont(small);
            dialog.accept();
        },
        QStringLiteral("dlgFont"));
    Command(3, 1, preview->mnuStyle, {QStringLiteral("字体")});
    EXPECT_EQ(g.CellFont(3, 1).pointSizeF(), 7);
    // Column 2 was not selected and keeps the grid's 14 points.
    EXPECT_EQ(g.CellFont(3, 2).pointSizeF(), 14);
    EXPECT_EQ(g.font().pointSizeF(), 14);

    // A small grid font: the re-fitted rows keep their least height.
    Press(Qt::LeftButton, 3, 2);
    ASSERT_EQ(g.HighLight(), ui::flexHighlightNever);
    messages.queueModal(
        [small](QDialog& dialog) {
            static_cast<QFontDialog&>(dialog).setCurrentFont(small);
            dialog.accept();
        },
        QStringLiteral("dlgFont"));
    Command(3, 2, preview->mnuStyle, {QStringLiteral("字体")});
    EXPECT_EQ(g.font().pointSizeF(), 7);
    // 300 twips, 20 pixels: rows do not shrink below it for a small font.
    for (int row = 2; row < g.Rows(); ++row)
        EXPECT_GE(g.RowHeight(row), 300) << row;
}

TEST_F(FlexPrintEditTest, ColourAndGridLinesOpenTheStyleDialogInTheirMode)
{
    struct Case {
        const char* item;
        qint16 mode;
        const char* hint;
    };
    // Both items open frmFlexPrtStyle; the mode and the help text tell which way it was opened.
    const Case cases[] = {
        {"颜色", 0, "点击颜色方块重新设定："},
        {"网格线", 1, "设定网格线风格："},
    };
    for (const Case& c : cases) {
        qint16 shownMode = -1;
        QString hint;
        messages.queueModal(
            [&](QDialog& dialog) {
                auto& style = static_cast<frmFlexPrtStyle&>(dialog);
                shownMode = style.iMode;
                hint = style.lblHelp->text();
                // Cancel closes the dialog so the next case can queue its own answer.
                style.cmdCancel->click();
            },
            QStringLiteral("frmFlexPrtStyle"));
        Command(3, 2, preview->mnuStyle, {QString::fromUtf8(c.item)});
        EXPECT_EQ(shownMode, c.mode) << c.item;
        EXPECT_EQ(hint, QString::fromUtf8(c.hint)) << c.item;
    }
}

// ---- Column commands -------------------------------------------------------------

TEST_F(FlexPrintEditTest, SortingRewritesTheRowNumbersOnlyWhenTheyAreShown)
{
    ui::Grid& g = grid();
    Command(0, 2, preview->mnuTable, {QStringLiteral("升序")});
    // Column 2 sorts by number, 1, 2, 3, 7, 10, not by text, which would put 10 before 2.
    EXPECT_EQ(ColumnOf(g, 2), (QStringList{"1", "2", "3", "7", "10"}));
    EXPECT_EQ(ColumnOf(g, 1), (QStringList{"E", "B", "C", "D", "A"}));
    // The row numbers are rewritten 1 to 5 after the sort.
    EXPECT_EQ(ColumnOf(g, 0), (QStringList{"1", "2", "3", "4", "5"}));
    // Row data goes with its row: the list's third row (E, 1 copy) carries 1003 and is now first.
    EXPECT_EQ(g.RowData(2).toString(), QStringLiteral("1003"));
    EXPECT_EQ(g.ColSort(2), ui::flexSortGenericAscending);

    Command(0, 1, preview->mnuTable, {QStringLiteral("降序")});
    EXPECT_EQ(ColumnOf(g, 1), (QStringList{"E", "D", "C", "B", "A"}));
    EXPECT_EQ(ColumnOf(g, 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(g.ColSort(1), ui::flexSortGenericDescending);

    // Row numbers off: column 0 is left as it is (its texts go with the rows).
    preview->m_iAddOrder = 0;
    for (int row = 2; row < g.Rows(); ++row)
        g.SetTextMatrix(row, 0, g.TextMatrix(row, 1).toLower());
    Command(0, 1, preview->mnuTable, {QStringLiteral("升序")});
    EXPECT_EQ(ColumnOf(g, 1), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(ColumnOf(g, 0), (QStringList{"a", "b", "c", "d", "e"}));
}

TEST_F(FlexPrintEditTest, AfterTheGridSortedAColumnItsDirectionAndRowNumbersFollow)
{
    ui::Grid& g = grid();
    struct Case {
        int order;
        int direction;
    };
    const Case cases[] = {{ui::flexSortGenericDescending, ui::flexSortGenericDescending},
                          {ui::flexSortGenericAscending, ui::flexSortGenericAscending}};
    for (const Case& c : cases) {
        // The grid is sorted directly and column 0 spoiled, so only grdOrder_AfterSort can bring
        // back 1 to 5 and set the direction.
        g.SortRows(3, c.order);
        for (int row = 2; row < g.Rows(); ++row)
            g.SetTextMatrix(row, 0, QStringLiteral("x"));
        preview->grdOrder_AfterSort(3, c.order);
        EXPECT_EQ(g.ColSort(3), c.direction);
        EXPECT_EQ(ColumnOf(g, 0), (QStringList{"1", "2", "3", "4", "5"}));
    }
}

TEST_F(FlexPrintEditTest, ColumnAlignmentLeavesTheTitleCentred)
{
    ui::Grid& g = grid();
    const struct {
        const char* item;
        int code;
    } cases[] = {{"右对齐", ui::flexAlignRightCenter},
                 {"居中对齐", ui::flexAlignCenterCenter},
                 {"左对齐", ui::flexAlignLeftCenter}};
    for (const auto& c : cases) {
        Command(0, 1, preview->mnuTable, {QStringLiteral("对齐方式"), QString::fromUtf8(c.item)});
        // Every row from the key row down takes the alignment; only the title row is left out.
        for (int row = 1; row < g.Rows(); ++row)
            EXPECT_EQ(g.CellAlignment(row, 1), c.code) << c.item << " row " << row;
        EXPECT_EQ(g.CellAlignment(0, 1), ui::flexAlignCenterCenter) << c.item;
        // The other columns keep theirs (册数 is right-aligned by its title).
        EXPECT_EQ(g.CellAlignment(2, 2), ui::flexAlignRightCenter) << c.item;
    }
}

TEST_F(FlexPrintEditTest, RemovedColumnsComeBackWhereTheWorkerAsks)
{
    ui::Grid& g = grid();
    const int cols = g.Cols();
    // 价格 (column 3) and then 题名 (column 1) go.
    Command(0, 3, preview->mnuTable, {QStringLiteral("删除列")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"题名", "册数", "备注"}));
    // A removed column stays in the grid: it moves to the last place, hidden, marked Hide in
    // ColData.
    EXPECT_EQ(g.TextMatrix(0, cols - 1), QStringLiteral("价格"));
    EXPECT_EQ(g.ColData(cols - 1).toString(), QStringLiteral("Hide"));
    Command(0, 1, preview->mnuTable, {QStringLiteral("删除列")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"册数", "备注"}));
    EXPECT_EQ(ReinsertItems(), (QStringList{"价格", "题名"}));
    // Removing leaves the column count unchanged.
    EXPECT_EQ(g.Cols(), cols);

    // 题名 back before 备注, then 价格 before 册数.
    const int notes = VisibleTitles(g).indexOf(QStringLiteral("备注"));
    ASSERT_EQ(notes, 1);
    // The press on grid column 2, which is 备注, puts 题名 back before it.
    Command(0, 2, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("题名")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"册数", "题名", "备注"}));
    EXPECT_EQ(ReinsertItems(), (QStringList{"价格"}));
    // Found by its key because its place changed; its Hide mark is gone and its data is in the
    // list's order.
    const int title = ColumnKeyed(QStringLiteral("题名"));
    EXPECT_TRUE(g.ColData(title).toString().isEmpty());
    EXPECT_EQ(ColumnOf(g, title), (QStringList{"C", "A", "E", "B", "D"}));
    Command(0, 1, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("价格")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"价格", "册数", "题名", "备注"}));
    EXPECT_TRUE(ReinsertItems().isEmpty());
    EXPECT_EQ(g.Cols(), cols);
    // The re-inserted title gets the title background 0xE0E0E0 like the others.
    EXPECT_EQ(g.CellBackColor(0, 1), 0xE0E0E0);

    // Removed again in another order: one item per removed column.
    Command(0, 4, preview->mnuTable, {QStringLiteral("删除列")});
    Command(0, 1, preview->mnuTable, {QStringLiteral("删除列")});
    Command(0, 1, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("备注")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"备注", "册数", "题名"}));
    // Column 2 is now 册数, so it follows 价格 in the re-insert items.
    Command(0, 2, preview->mnuTable, {QStringLiteral("删除列")});
    EXPECT_EQ(ReinsertItems(), (QStringList{"价格", "册数"}));
    EXPECT_EQ(VisibleTitles(g), (QStringList{"备注", "题名"}));
    EXPECT_EQ(g.Cols(), cols);
}

TEST_F(FlexPrintEditTest, ColumnsOfTheWorkerAndMarcColumnsAreRemovedForGood)
{
    ui::Grid& g = grid();
    const int cols = g.Cols();
    // A worker's column goes in at the pressed place and raises the column count.
    Command(0, 2, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("自定义列")});
    ASSERT_EQ(g.Cols(), cols + 1);
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("自定义列"));
    messages.queueModal(
        [](QDialog& dialog) {
            auto& popup = static_cast<frmFlexPrtNode&>(dialog);
            popup.txtUS->setText(QStringLiteral("245a"));
            // Return accepts the pop-up; with only the second box filled the key becomes $;245a.
            QTest::keyClick(popup.txtUS, Qt::Key_Return);
        },
        QStringLiteral("frmFlexPrtNode"));
    Command(0, 4, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("新增Marc子字段")});
    ASSERT_EQ(g.Cols(), cols + 2);
    EXPECT_EQ(g.TextMatrix(1, 4), QStringLiteral("$;245a."));
    // Both added columns leave the grid for good: no re-insert item, and the list's titles are
    // back as they were.
    Command(0, 4, preview->mnuTable, {QStringLiteral("删除列")});
    Command(0, 2, preview->mnuTable, {QStringLiteral("删除列")});
    EXPECT_EQ(g.Cols(), cols);
    EXPECT_EQ(VisibleTitles(g), kTitles);
    EXPECT_TRUE(ReinsertItems().isEmpty());
}

TEST_F(FlexPrintEditTest, MarcColumnIsKeptOnlyWithAKey)
{
    ui::Grid& g = grid();
    const int cols = g.Cols();
    const QStringList titles = TextsOf(g, 0);
    // Titles and keys are saved to show that the cancelled pop-up changed neither row.
    const QStringList keys = TextsOf(g, 1);

    // Escape in the pop-up: nothing entered, the grid is as before.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& popup = static_cast<frmFlexPrtNode&>(dialog);
            EXPECT_TRUE(popup.txtCN->text().isEmpty());
            EXPECT_TRUE(popup.txtUS->text().isEmpty());
            // Escape closes the pop-up with no subfield, so no column is added.
            QTest::keyClick(popup.txtCN, Qt::Key_Escape);
        },
        QStringLiteral("frmFlexPrtNode"));
    Command(0, 2, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("新增Marc子字段")});
    EXPECT_EQ(g.Cols(), cols);
    EXPECT_EQ(TextsOf(g, 0), titles);
    EXPECT_EQ(TextsOf(g, 1), keys);

    // A subfield entered: the new column stands at the place pressed.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& popup = static_cast<frmFlexPrtNode&>(dialog);
            popup.txtCN->setText(QStringLiteral("200a"));
            QTest::keyClick(popup.txtCN, Qt::Key_Return);
        },
        QStringLiteral("frmFlexPrtNode"));
    Command(0, 2, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("新增Marc子字段")});
    ASSERT_EQ(g.Cols(), cols + 1);
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("新增Marc子字段"));
    // The key row holds the subfields as $first;second. with the second left empty.
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("$200a;."));
    EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("册数"));
    // Every title, the new one and column 0 included, has the title background.
    for (int col = 0; col < g.Cols(); ++col)
        EXPECT_EQ(g.CellBackColor(0, col), 0xE0E0E0) << col;
}

TEST_F(FlexPrintEditTest, SimplePrintOffersNoMarcColumn)
{
    // A list without record numbers.
    Open(kTitles, kRows, 1);
    Press(Qt::RightButton, 0, 1);
    ASSERT_EQ(Popped(), preview->mnuTable);
    // With simple printing the MARC item is hidden while the custom column item stays.
    EXPECT_FALSE(FindItem(preview->mnuInsertCol, QStringLiteral("新增Marc子字段"))->isVisible());
    EXPECT_TRUE(FindItem(preview->mnuInsertCol, QStringLiteral("自定义列"))->isVisible());
}

TEST_F(FlexPrintEditTest, DoubleClickOnAMarcTitleOpensThePopupWithItsSubfields)
{
    ui::Grid& g = grid();
    // A MARC-form key, with a leading space, makes column 3's title open the pop-up on a
    // double-click.
    g.SetTextMatrix(1, 3, QStringLiteral(" $200a;690b."));
    QString cn;
    QString us;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& popup = static_cast<frmFlexPrtNode&>(dialog);
            cn = popup.txtCN->text();
            us = popup.txtUS->text();
            popup.txtUS->setText(QStringLiteral("700a"));
            QTest::keyClick(popup.txtUS, Qt::Key_Return);
        },
        QStringLiteral("frmFlexPrtNode"));
    DoubleClickTitle(3);
    // The key is split at $, ; and the closing dot into the two boxes.
    EXPECT_EQ(cn, QStringLiteral("200a"));
    EXPECT_EQ(us, QStringLiteral("690b"));
    // Accepting writes the key back without the leading space.
    EXPECT_EQ(g.TextMatrix(1, 3), QStringLiteral("$200a;700a."));

    // A title of the caller's list opens nothing.
    DoubleClickTitle(2);
    // One dialog in all: the second double-click opened none.
    EXPECT_EQ(messages.dialogs().size(), 1u);
}

TEST_F(FlexPrintEditTest, OnlyTitlesAndTheWorkersOwnColumnsTakeEdits)
{
    ui::Grid& g = grid();
    // The new column is column 3, so 价格 moves to 4 and is given a MARC key below.
    Command(0, 3, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("自定义列")});
    EXPECT_EQ(g.Editable(), ui::flexEDKbdMouse);
    g.SetTextMatrix(1, 4, QStringLiteral("$200a;."));
    struct Case {
        const char* what;
        int row;
        int col;
        bool edits;
    };
    const Case cases[] = {
        {"cell of the caller's column", 3, 2, false},
        {"cell of a MARC column", 3, 4, false},
        {"cell of the worker's column", 3, 3, true},
        {"title of the caller's column", 0, 2, true},
    };
    for (const Case& c : cases) {
        // Editing is started from code on each cell and ended again so the next case starts with
        // no editor.
        g.Select(c.row, c.col);
        g.EditCell();
        EXPECT_EQ(g.Editing(), c.edits) << c.what;
        g.FinishEditing(false);
    }
    // The worker clicks a cell and types: into his own column only.
    auto typeInto = [&](int row, int col, const QString& text) {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(row, col));
        // The first character starts the edit; the rest go to the editor.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        // Read before Return ends the edit, so the lambda tells whether typing opened an editor.
        const bool editing = g.Editing();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return editing;
    };
    EXPECT_TRUE(typeInto(4, 3, QStringLiteral("已核对")));
    EXPECT_EQ(g.TextMatrix(4, 3), QStringLiteral("已核对"));
    EXPECT_FALSE(typeInto(4, 2, QStringLiteral("9")));
    // Row 4 is the list's third row, E, which keeps its 1 copy.
    EXPECT_EQ(g.TextMatrix(4, 2), QStringLiteral("1"));
}

TEST_F(FlexPrintEditTest, RenameEditsTheTitleAndKeepsTheKey)
{
    ui::Grid& g = grid();
    // 重命名 opens the title editor at once.
    Command(0, 2, preview->mnuTable, {QStringLiteral("重命名")});
    ASSERT_TRUE(g.Editing());
    g.SetEditText(QStringLiteral("册数（合计）"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(g.Editing());
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("册数（合计）"));
    // The key in row 1 keeps the old title, and the key row stays hidden.
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("册数"));
    EXPECT_TRUE(g.RowHidden(1));
}

TEST_F(FlexPrintEditTest, MergingJoinsEqualNeighboursOfTheColumn)
{
    ui::Grid& g = grid();
    Command(0, 4, preview->mnuTable, {QStringLiteral("合并相同项")});
    EXPECT_TRUE(g.MergeCol(4));
    // Column 4 reads 甲, 甲, 乙, 乙, 丙 from row 2, giving ranges 2 to 3 and 4 to 5 and row 6 alone.
    EXPECT_EQ(g.MergedRange(2, 4), (ui::GridRange{2, 4, 3, 4}));
    EXPECT_EQ(g.MergedRange(5, 4), (ui::GridRange{4, 4, 5, 4}));
    EXPECT_EQ(g.MergedRange(6, 4), (ui::GridRange{6, 4, 6, 4}));
    Command(0, 4, preview->mnuTable, {QStringLiteral("取消合并相同项")});
    EXPECT_FALSE(g.MergeCol(4));
    // Unmerged, each cell is its own range again.
    EXPECT_EQ(g.MergedRange(2, 4), (ui::GridRange{2, 4, 2, 4}));
}

TEST_F(FlexPrintEditTest, ReinsertBringsBackTheRemovedOfTwoEqualTitles)
{
    // Two columns of the caller's list under one title: the one removed is
    // the one that comes back, the other stays where it is.
    Open({QStringLiteral("日期"), QStringLiteral("册数"), QStringLiteral("日期")},
         {{QStringLiteral("2026-01-02"), QStringLiteral("1"), QStringLiteral("2026-02-03")},
          {QStringLiteral("2026-01-05"), QStringLiteral("2"), QStringLiteral("2026-02-06")}},
         0);
    ui::Grid& g = grid();
    // Column 3 is the second 日期 column, the one that must come back.
    Command(0, 3, preview->mnuTable, {QStringLiteral("删除列")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"日期", "册数"}));
    Command(0, 1, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("日期")});
    EXPECT_EQ(VisibleTitles(g), (QStringList{"日期", "日期", "册数"}));
    // Grid column 1 now holds the values of the list's third column and column 2 those of its
    // first.
    EXPECT_EQ(ColumnOf(g, 1), (QStringList{"2026-02-03", "2026-02-06"}));
    EXPECT_EQ(ColumnOf(g, 2), (QStringList{"2026-01-02", "2026-01-05"}));
    EXPECT_TRUE(ReinsertItems().isEmpty());
}

TEST_F(FlexPrintEditTest, InsertsInAWideListKeepTheRemovedColumnsHidden)
{
    // Twelve data columns: the sizing after an insert fits column widths.
    QStringList titles;
    QStringList row;
    // Twelve titles 列1 to 列12 with matching 内容 cells.
    for (int col = 1; col <= 12; ++col) {
        titles << QStringLiteral("列%1").arg(col);
        row << QStringLiteral("内容%1").arg(col);
    }
    Open(titles, {row, row}, 0);
    ui::Grid& g = grid();
    Command(0, 3, preview->mnuTable, {QStringLiteral("删除列")});
    Command(0, 1, preview->mnuTable, {QStringLiteral("插入列"), QStringLiteral("自定义列")});
    // After the insert and its re-fit the removed 列3 is still last and hidden; the 12 visible
    // titles are the 11 left plus the new one.
    EXPECT_TRUE(g.ColHidden(g.Cols() - 1));
    EXPECT_EQ(g.TextMatrix(0, g.Cols() - 1), QStringLiteral("列3"));
    EXPECT_EQ(VisibleTitles(g).size(), 12);
    EXPECT_EQ(VisibleTitles(g).first(), QStringLiteral("自定义列"));
    EXPECT_TRUE(g.RowHidden(1));
}

// ---- Free texts ---------------------------------------------------------------

class FreeTextTest : public FlexPrintEditTest {
protected:
    // A free spot on the page, in the left margin beside the grid.
    QPoint FreeSpot(int dy = 0)
    {
        QFrame& page = preview->frame1();
        // x 5 lies in the page's left margin; callers pass dy to set boxes 40 pixels apart.
        const QPoint spot(5, 150 + dy);
        EXPECT_LT(spot.y(), page.height());
        return spot;
    }

    // The worker double-clicks the page there and types a text, Enter ends it.
    void AddText(const QPoint& at, const QString& text)
    {
        QFrame& page = preview->frame1();
        // The spot must be bare page, or the clicks would reach a widget there.
        EXPECT_EQ(page.childAt(at), nullptr);
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(&page, Qt::LeftButton, Qt::NoModifier, at);
        QPlainTextEdit& box = preview->txtAdd();
        // A null text keeps the box's default text, which Enter then commits.
        if (!text.isNull())
            box.setPlainText(text);
        QTest::keyClick(&box, Qt::Key_Return);
    }
};

TEST_F(FreeTextTest, DoubleClickOpensTheNewTextBoxWhereThePagePressed)
{
    QFrame& page = preview->frame1();
    const QPoint spot = FreeSpot();
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
    QTest::mouseDClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
    QPlainTextEdit& box = preview->txtAdd();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.toPlainText(), QStringLiteral("在这里插入文本"));
    // The box opens at the pressed spot with its default text, 2000 by 255 twips.
    EXPECT_EQ(box.geometry(), QRect(spot, ui::TwipsSize(2000, 255)));
    EXPECT_EQ(box.palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_TRUE(box.hasFocus());
}

TEST_F(FreeTextTest, EnterMakesABoxUnlessTheTextIsBlank)
{
    struct Case {
        QString typed;
        int lastBox;  // afterwards
    };
    const Case cases[] = {
        {QString(), 7},  // the default text unchanged
        {QStringLiteral("   "), 7},
        {QStringLiteral("制表：李四"), 8},
    };
    int dx = 0;
    for (const Case& c : cases) {
        const QPoint spot = FreeSpot(dx);
        AddText(spot, c.typed);
        EXPECT_FALSE(preview->txtAdd().isVisible());
        // LastBox was 6: the default text makes box 7, a blank text none, and a real text box 8.
        EXPECT_EQ(preview->LastBox(), c.lastBox) << c.typed.toStdString();
        // The text box's cursor is back at 0 after each Enter.
        EXPECT_EQ(preview->txtAdd().textCursor().position(), 0);
        dx += 40;
    }
    QLabel* first = preview->lblInfo(7);
    EXPECT_EQ(first->text(), QStringLiteral("在这里插入文本"));
    EXPECT_EQ(first->geometry(), QRect(FreeSpot(0), ui::TwipsSize(2000, 255)));
    EXPECT_TRUE(first->isVisible());
    QLabel* second = preview->lblInfo(8);
    EXPECT_EQ(second->text(), QStringLiteral("制表：李四"));
    // The blank case made no box, so box 8 is the third spot, 80 below.
    EXPECT_EQ(second->geometry().topLeft(), FreeSpot(80));
    // Enter made no line break.
    EXPECT_FALSE(second->text().contains(u'\n'));
    // A new box takes the text box's font.
    EXPECT_EQ(second->font(), preview->txtAdd().font());
}

TEST_F(FreeTextTest, TextMenuHidesColoursAndDeletesABox)
{
    AddText(FreeSpot(0), QStringLiteral("第一"));
    AddText(FreeSpot(40), QStringLiteral("第二"));
    AddText(FreeSpot(80), QStringLiteral("第三"));
    ASSERT_EQ(preview->LastBox(), 9);
    auto rightClick = [this](QLabel* box) {
        // The desktop's right click on a box, as the window system delivers it.
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        // The context-menu event is sent straight to the label; Popped then reports which menu it
        // opened.
        QApplication::sendEvent(box, &press);
        return Popped();
    };
    auto item = [this](const char* caption) { return FindItem(preview->mnuText, QString::fromUtf8(caption)); };

    // 隐藏 switches the box's mark, with its check.
    ASSERT_EQ(rightClick(preview->lblInfo(8)), preview->mnuText);
    EXPECT_FALSE(item("隐藏")->isChecked());
    Choose(preview->mnuText, {QStringLiteral("隐藏")});
    // BoxTag reads the box's mark; 隐藏 sets it to Hide, and the next menu shows the item checked.
    EXPECT_EQ(frmFlexPrint::BoxTag(*preview->lblInfo(8)), QStringLiteral("Hide"));
    ASSERT_EQ(rightClick(preview->lblInfo(8)), preview->mnuText);
    EXPECT_TRUE(item("隐藏")->isChecked());

    // 颜色 through the colour chooser.
    messages.queueModal(
        [](QDialog& dialog) {
            static_cast<QColorDialog&>(dialog).setCurrentColor(Qt::red);
            dialog.accept();
        },
        QStringLiteral("dlgColor"));
    ASSERT_EQ(rightClick(preview->lblInfo(9)), preview->mnuText);
    Choose(preview->mnuText, {QStringLiteral("颜色")});
    EXPECT_EQ(preview->lblInfo(9)->palette().color(QPalette::WindowText), QColor(Qt::red));

    // 字体 through the font chooser: size, bold and italic, no underline.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& chooser = static_cast<QFontDialog&>(dialog);
            QFont wanted = chooser.currentFont();
            wanted.setPointSizeF(16);
            wanted.setUnderline(true);
            chooser.setCurrentFont(wanted);
            dialog.accept();
        },
        QStringLiteral("dlgFont"));
    ASSERT_EQ(rightClick(preview->lblInfo(9)), preview->mnuText);
    Choose(preview->mnuText, {QStringLiteral("字体")});
    EXPECT_EQ(preview->lblInfo(9)->font().pointSizeF(), 16);
    // The size reaches the box; the chooser's underline does not.
    EXPECT_FALSE(preview->lblInfo(9)->font().underline());
    const QFont ninth = preview->lblInfo(9)->font();

    // 删除 of box 7: 8 and 9 move down, with their marks, and 9 goes.
    const QRect eighth = preview->lblInfo(8)->geometry();
    ASSERT_EQ(rightClick(preview->lblInfo(7)), preview->mnuText);
    Choose(preview->mnuText, {QStringLiteral("删除")});
    // Deleting 7 moves 8 and 9 down by one, so LastBox drops to 8.
    EXPECT_EQ(preview->LastBox(), 8);
    EXPECT_EQ(preview->lblInfo(7)->text(), QStringLiteral("第二"));
    EXPECT_EQ(preview->lblInfo(7)->geometry(), eighth);
    EXPECT_EQ(frmFlexPrint::BoxTag(*preview->lblInfo(7)), QStringLiteral("Hide"));
    EXPECT_EQ(preview->lblInfo(8)->text(), QStringLiteral("第三"));
    EXPECT_EQ(preview->lblInfo(8)->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(preview->lblInfo(8)->font(), ninth);
    // Asking for a box past LastBox throws RuntimeError.
    EXPECT_THROW(preview->lblInfo(9), RuntimeError);
    // Box 9 had no mark, so the new box 8 has none.
    EXPECT_TRUE(frmFlexPrint::BoxTag(*preview->lblInfo(8)).isEmpty());

    // A heading box offers the menu but cannot be deleted.
    ASSERT_EQ(rightClick(preview->lblInfo(1)), preview->mnuText);
    // Box 1 holds the heading set in Open; its menu opens but 删除 is disabled.
    EXPECT_FALSE(item("删除")->isEnabled());
}

}  // namespace
