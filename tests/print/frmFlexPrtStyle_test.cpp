// The preview grid's style dialog, driven as the worker would: the dialog and
// its colour chooser are answered through the scripted message seam.

#include "print/frmFlexPrtStyle.h"

#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "tests/support/windowtest.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Four distinct values, so each of the dialog's four colour rows can be matched to the one grid
// property it reads and writes.
constexpr qint32 kBack = 0xF0F0F0;
constexpr qint32 kFore = 0x202020;
constexpr qint32 kLine = 0x808080;
constexpr qint32 kBorder = 0x404040;

class FlexPrtStyleTest : public testsupport::WindowTest {
protected:
    // Gridlines and fixed gridlines get different styles, flat and inset, so a case can see
    // whether the dialog copies the style to the title rows; the fixed colours come from the
    // system button colours and differ from kBack and kFore.
    void SetUp() override
    {
        WindowTest::SetUp();
        order.SetRows(6);
        order.SetCols(4);
        order.SetFixedRows(1);
        order.SetFixedCols(1);
        order.SetBackColor(kBack);
        order.SetForeColor(kFore);
        order.SetBackColorFixed(ui::vbButtonFace);
        order.SetForeColorFixed(ui::vbButtonText);
        order.SetGridColor(kLine);
        order.SetGridColorFixed(kLine);
        order.SetSheetBorder(kBorder);
        order.SetGridLines(ui::flexGridFlat);
        order.SetGridLinesFixed(ui::flexGridInset);
        order.SetGridLineWidth(1);
        // The preview highlights its selection only after 选中列.
        order.SetHighLight(ui::flexHighlightNever);
        // The cell at (2,2) is the selection that grid-line mode gives explicit colours to; (3,3)
        // and column 3 stay outside it.
        order.Select(2, 2);
    }

    // Shows the dialog in the given mode; the handler works in it while it is
    // shown.
    int Show(frmFlexPrtStyle& dialog, qint16 mode, std::function<void(frmFlexPrtStyle&)> handler)
    {
        // Mode 0 shows the four colour rows, mode 1 only the style row 4 and the width row 5; the
        // mode is set before each showing.
        dialog.iMode = mode;
        // Queued before ShowModal, which blocks; the handler is given the dialog captured here
        // rather than the QDialog the script passes in.
        messages.queueModal([&dialog, handler](QDialog&) { handler(dialog); }, QStringLiteral("frmFlexPrtStyle"));
        // The result is QDialog::Accepted after OK and QDialog::Rejected after Cancel, as the
        // cases below check.
        return dialog.ShowModal();
    }

    // The worker clicks the colour cell's button and picks a colour, or
    // cancels the chooser (an invalid colour).
    void ChooseColor(frmFlexPrtStyle& dialog, int row, const QColor& color)
    {
        // The chooser's answer is queued before the button signal is emitted, since the emit opens
        // the chooser modally and returns only after it closes; an invalid colour rejects the
        // chooser, which leaves the cell's colour as it was.
        messages.queueModal(
            [color](QDialog& chooser) {
                if (!color.isValid()) {
                    chooser.reject();
                    return;
                }
                static_cast<QColorDialog&>(chooser).setCurrentColor(color);
                chooser.accept();
            },
            QStringLiteral("dlgColor"));
        // Column 1 holds the values; rows 0 to 3 are the back, fore, gridline and border colours.
        emit dialog.grdColor->ButtonClicked(row, 1);
    }

    // The grid the dialog edits; the drawing case resizes it and grabs its viewport to read the
    // painted lines.
    ui::Grid order{ui::GridKind::Flex};
};

// One dialog object is shown twice in different modes: the first showing hides rows 0 to 3 and
// moves OK below the grid, the second shows them again, so hiding is redone at each showing, and
// Cancel hides the dialog without unloading it.
TEST_F(FlexPrtStyleTest, GridLineModeShowsOnlyTheStyleRows)
{
    frmFlexPrtStyle dialog(order);
    Show(dialog, 1, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.lblHelp->text(), QStringLiteral("设定网格线风格："));
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(d.grdColor->RowHidden(row)) << row;
        EXPECT_FALSE(d.grdColor->RowHidden(4));
        EXPECT_FALSE(d.grdColor->RowHidden(5));
        EXPECT_EQ(d.grdColor->TextMatrix(4, 0), QStringLiteral("网格线样式"));
        // flexGridFlat reads "正常显示", and the width 1 from SetUp reads "1".
        EXPECT_EQ(d.grdColor->TextMatrix(4, 1), QStringLiteral("正常显示"));
        EXPECT_EQ(d.grdColor->TextMatrix(5, 1), QStringLiteral("1"));
        EXPECT_GT(d.cmdOK->y(), d.grdColor->geometry().bottom());
        d.cmdCancel->click();
    });
    // The same dialog, kept loaded, shows the colours the next time.
    Show(dialog, 0, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.lblHelp->text(), QStringLiteral("点击颜色方块重新设定："));
        for (int row = 0; row < 4; ++row)
            EXPECT_FALSE(d.grdColor->RowHidden(row)) << row;
        EXPECT_EQ(d.grdColor->TextMatrix(0, 0), QStringLiteral("背景颜色"));
        EXPECT_EQ(d.grdColor->CellBackColor(0, 1), kBack);
        EXPECT_EQ(d.grdColor->CellBackColor(1, 1), kFore);
        EXPECT_EQ(d.grdColor->CellBackColor(2, 1), kLine);
        EXPECT_EQ(d.grdColor->CellBackColor(3, 1), kBorder);
        d.cmdCancel->click();
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsUnloaded());
}

// Every style text fits column 1 in the grid's own font, and the title follows the mode: "网格线" for
// mode 1, "颜色" for mode 0.
TEST_F(FlexPrtStyleTest, EveryGridLineStyleShowsWholeInItsCellAndTheDialogIsTitledAfterItsMenuItem)
{
    frmFlexPrtStyle dialog(order);
    Show(dialog, 1, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("网格线"));
        const QFontMetrics metrics(d.grdColor->font());
        const int cell = d.grdColor->columnWidth(1);
        for (const char* style : {"正常显示", "不显示", "只显示水平线", "只显示垂直线"})
            EXPECT_LT(metrics.horizontalAdvance(QString::fromUtf8(style)), cell) << style;
        // The grid and the buttons stay inside the window.
        EXPECT_LE(d.grdColor->geometry().right(), d.width());
        EXPECT_LE(d.cmdCancel->geometry().right(), d.width());
        d.cmdCancel->click();
    });
    Show(dialog, 0, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("颜色"));
        d.cmdCancel->click();
    });
}

TEST_F(FlexPrtStyleTest, StyleAndWidthApplyToTheGridAndItsTitleRows)
{
    struct Case {
        QString text;
        int code;
        QString width;
    };
    // The style text is the only input: on OK, "只显示水平线" with width "3" sets both GridLines and
    // GridLinesFixed to flexGridFlatHorz and GridLineWidth to 3, and StyleText maps each code back
    // to the same text; a width of "0" is accepted.
    const Case cases[] = {
        {QStringLiteral("不显示"), ui::flexGridNone, QStringLiteral("0")},
        {QStringLiteral("正常显示"), ui::flexGridFlat, QStringLiteral("2")},
        {QStringLiteral("只显示水平线"), ui::flexGridFlatHorz, QStringLiteral("3")},
        {QStringLiteral("只显示垂直线"), ui::flexGridFlatVert, QStringLiteral("9")},
    };
    frmFlexPrtStyle dialog(order);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int result = Show(dialog, 1, [&](frmFlexPrtStyle& d) {
            d.grdColor->SetTextMatrix(4, 1, c.text);
            d.grdColor->SetTextMatrix(5, 1, c.width);
            d.cmdOK->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(order.GridLines(), c.code);
        EXPECT_EQ(order.GridLinesFixed(), c.code);
        EXPECT_EQ(order.GridLineWidth(), c.width.toInt());
        EXPECT_EQ(frmFlexPrtStyle::StyleText(c.code), c.text);
    }
}

TEST_F(FlexPrtStyleTest, TheGridDrawsTheChosenLines)
{
    struct Case {
        QString text;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {QStringLiteral("正常显示"), true, true},
        {QStringLiteral("不显示"), false, false},
        {QStringLiteral("只显示水平线"), true, false},
        {QStringLiteral("只显示垂直线"), false, true},
    };
    // The first showing, in colour mode, makes the gridlines red at width 2, so drawn lines show
    // as red pixels on the cell's edges; the later showings change only the style row.
    const QColor red(0xFF, 0, 0);
    order.resize(400, 200);
    order.SetHighLight(ui::flexHighlightNever);
    frmFlexPrtStyle dialog(order);
    Show(dialog, 0, [&](frmFlexPrtStyle& d) {
        ChooseColor(d, 2, red);
        d.grdColor->SetTextMatrix(5, 1, QStringLiteral("2"));
        d.cmdOK->click();
    });
    // A data cell away from the selection: its right edge and its bottom edge.
    const QRect cell = order.visualRect(order.model()->index(3, 1));
    ASSERT_TRUE(cell.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Show(dialog, 1, [&](frmFlexPrtStyle& d) {
            d.grdColor->SetTextMatrix(4, 1, c.text);
            d.cmdOK->click();
        });
        const QImage image = order.viewport()->grab().toImage();
        // A horizontal line shows at the bottom edge, a vertical one at the right edge: "只显示水平线"
        // gives red at the bottom only, "不显示" at neither.
        EXPECT_EQ(image.pixelColor(cell.center().x(), cell.bottom()) == red, c.horizontal);
        EXPECT_EQ(image.pixelColor(cell.right(), cell.center().y()) == red, c.vertical);
    }
}

// flexGridInset has no text in the list, so row 4 shows empty; OK keeps the inset style and also
// puts it on the title rows, which were flat, and an empty width cell leaves the width at 1.
TEST_F(FlexPrtStyleTest, AnUnknownStyleShowsEmptyAndIsKeptButCopiedToTheTitleRows)
{
    order.SetGridLines(ui::flexGridInset);
    order.SetGridLinesFixed(ui::flexGridFlat);
    frmFlexPrtStyle dialog(order);
    Show(dialog, 1, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.grdColor->TextMatrix(4, 1), QString());
        d.cmdOK->click();
    });
    EXPECT_EQ(order.GridLines(), ui::flexGridInset);
    EXPECT_EQ(order.GridLinesFixed(), ui::flexGridInset);
    EXPECT_EQ(order.GridLineWidth(), 1);

    // A width cell without a digit (its mask bypassed) leaves the width.
    Show(dialog, 1, [](frmFlexPrtStyle& d) {
        d.grdColor->SetTextMatrix(5, 1, QString());
        d.cmdOK->click();
    });
    EXPECT_EQ(order.GridLineWidth(), 1);
}

// With highlighting off, back and fore go to the whole grid: its colours, its fixed colours and
// every cell such as (4,3); the line colour goes to both gridline colours, the border to
// SheetBorder, and the style and width rows are written back unchanged.
TEST_F(FlexPrtStyleTest, ColoursGoToTheWholeGridWithoutHighlighting)
{
    const QColor back(0x11, 0x22, 0x33);
    const QColor fore(0x44, 0x55, 0x66);
    const QColor line(0x77, 0x88, 0x99);
    const QColor border(0xAA, 0xBB, 0xCC);
    frmFlexPrtStyle dialog(order);
    Show(dialog, 0, [&](frmFlexPrtStyle& d) {
        ChooseColor(d, 0, back);
        ChooseColor(d, 1, fore);
        ChooseColor(d, 2, line);
        ChooseColor(d, 3, border);
        // The chosen colour shows in its row's cell at once, in the form BgrFromColor gives,
        // before OK applies anything.
        EXPECT_EQ(d.grdColor->CellBackColor(0, 1), ui::BgrFromColor(back));
        d.cmdOK->click();
    });
    EXPECT_EQ(order.BackColor(), ui::BgrFromColor(back));
    EXPECT_EQ(order.ForeColor(), ui::BgrFromColor(fore));
    EXPECT_EQ(order.BackColorFixed(), ui::BgrFromColor(back));
    EXPECT_EQ(order.ForeColorFixed(), ui::BgrFromColor(fore));
    EXPECT_EQ(order.CellBackColor(4, 3), ui::BgrFromColor(back));
    EXPECT_EQ(order.CellForeColor(4, 3), ui::BgrFromColor(fore));
    EXPECT_EQ(order.GridColor(), ui::BgrFromColor(line));
    EXPECT_EQ(order.GridColorFixed(), ui::BgrFromColor(line));
    EXPECT_EQ(order.SheetBorder(), ui::BgrFromColor(border));
    // The style and width rows are applied too, unchanged.
    EXPECT_EQ(order.GridLines(), ui::flexGridFlat);
    EXPECT_EQ(order.GridLinesFixed(), ui::flexGridFlat);
    EXPECT_EQ(order.GridLineWidth(), 1);
}

// With the whole of column 2 selected and highlighting always on, back and fore go only to the
// cells of column 2 from row 1 down; the grid's own colours and column 3 keep kBack and kFore.
TEST_F(FlexPrtStyleTest, ColoursGoToTheSelectedColumnOnlyWhileHighlighting)
{
    // 选中列: the whole of column 2 selected and highlighted.
    order.Select(1, 2, order.Rows() - 1, 2);
    order.SetHighLight(ui::flexHighlightAlways);
    const QColor back(0x10, 0x20, 0x30);
    const QColor fore(0x40, 0x50, 0x60);
    frmFlexPrtStyle dialog(order);
    Show(dialog, 0, [&](frmFlexPrtStyle& d) {
        ChooseColor(d, 0, back);
        ChooseColor(d, 1, fore);
        d.cmdOK->click();
    });
    EXPECT_EQ(order.BackColor(), kBack);
    EXPECT_EQ(order.ForeColor(), kFore);
    for (int row = 1; row < order.Rows(); ++row) {
        EXPECT_EQ(order.CellBackColor(row, 2), ui::BgrFromColor(back)) << row;
        EXPECT_EQ(order.CellForeColor(row, 2), ui::BgrFromColor(fore)) << row;
        EXPECT_EQ(order.CellBackColor(row, 3), kBack) << row;
        EXPECT_EQ(order.CellForeColor(row, 3), kFore) << row;
    }
}

// After OK in grid-line mode the selected cell (2,2) holds kBack and kFore as its own colours, so
// a later change of the grid's colours reaches (3,3) but not (2,2).
TEST_F(FlexPrtStyleTest, GridLineModeGivesTheSelectionExplicitColours)
{
    frmFlexPrtStyle dialog(order);
    Show(dialog, 1, [](frmFlexPrtStyle& d) { d.cmdOK->click(); });
    // The grid's colours change later; the cell keeps the ones it was given.
    order.SetBackColor(0x00FFFF);
    order.SetForeColor(0x0000FF);
    EXPECT_EQ(order.CellBackColor(2, 2), kBack);
    EXPECT_EQ(order.CellForeColor(2, 2), kFore);
    EXPECT_EQ(order.CellBackColor(3, 3), 0x00FFFF);
}

// Cancel applies nothing, not even explicit colours on the selection, so (2,2) still follows the
// grid's back colour; the next showing reads the grid again, so its cells show the grid's present
// values, not the cancelled edits.
TEST_F(FlexPrtStyleTest, CancelChangesNothingAndTheNextShowingReadsAfresh)
{
    frmFlexPrtStyle dialog(order);
    const int result = Show(dialog, 0, [](frmFlexPrtStyle& d) {
        d.grdColor->SetCellBackColor(0, 1, 0x123456);
        d.grdColor->SetCellBackColor(2, 1, 0x654321);
        d.grdColor->SetTextMatrix(4, 1, QStringLiteral("不显示"));
        d.grdColor->SetTextMatrix(5, 1, QStringLiteral("5"));
        d.cmdCancel->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(order.BackColor(), kBack);
    EXPECT_EQ(order.GridColor(), kLine);
    EXPECT_EQ(order.GridLines(), ui::flexGridFlat);
    EXPECT_EQ(order.GridLinesFixed(), ui::flexGridInset);
    EXPECT_EQ(order.GridLineWidth(), 1);
    EXPECT_EQ(order.CellBackColor(2, 2), kBack);
    order.SetBackColor(0x00FFFF);
    EXPECT_EQ(order.CellBackColor(2, 2), 0x00FFFF);

    Show(dialog, 0, [](frmFlexPrtStyle& d) {
        EXPECT_EQ(d.grdColor->CellBackColor(0, 1), 0x00FFFF);
        EXPECT_EQ(d.grdColor->CellBackColor(2, 1), kLine);
        EXPECT_EQ(d.grdColor->TextMatrix(4, 1), QStringLiteral("正常显示"));
        EXPECT_EQ(d.grdColor->TextMatrix(5, 1), QStringLiteral("1"));
        d.cmdCancel->click();
    });
}

// A cancelled chooser leaves the cell at kBack, and OK then writes kBack back unchanged.
TEST_F(FlexPrtStyleTest, CancellingTheChooserKeepsTheColour)
{
    frmFlexPrtStyle dialog(order);
    Show(dialog, 0, [&](frmFlexPrtStyle& d) {
        ChooseColor(d, 0, QColor());
        EXPECT_EQ(d.grdColor->CellBackColor(0, 1), kBack);
        d.cmdOK->click();
    });
    EXPECT_EQ(order.BackColor(), kBack);
}

// Column 0 cannot be edited. A colour cell edits with the combo list "...", the style row with the
// four style texts, and the width row with no list and the mask "9", a single digit; each edit is
// ended without saving.
TEST_F(FlexPrtStyleTest, EditingIsRefusedOutsideTheValues)
{
    frmFlexPrtStyle dialog(order);
    Show(dialog, 0, [](frmFlexPrtStyle& d) {
        ui::Grid& grid = *d.grdColor;
        grid.Select(0, 0);
        grid.EditCell();
        EXPECT_FALSE(grid.Editing());

        grid.Select(0, 1);
        grid.EditCell();
        EXPECT_TRUE(grid.Editing());
        EXPECT_EQ(grid.ComboList(), QStringLiteral("..."));
        grid.FinishEditing(false);

        grid.Select(4, 1);
        grid.EditCell();
        EXPECT_TRUE(grid.Editing());
        EXPECT_EQ(grid.ComboList(), QStringLiteral("正常显示|不显示|只显示水平线|只显示垂直线"));
        grid.FinishEditing(false);

        grid.Select(5, 1);
        grid.EditCell();
        EXPECT_TRUE(grid.Editing());
        EXPECT_EQ(grid.ComboList(), QString());
        EXPECT_EQ(grid.EditMask(), QStringLiteral("9"));
        grid.FinishEditing(false);
        d.cmdCancel->click();
    });
}

}  // namespace
