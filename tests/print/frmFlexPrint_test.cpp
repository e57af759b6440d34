// The print preview as the list windows use it: a list handed over in the
// print array, the window loaded on the first touch of a control, laid out
// on its page mock-up and printed to the PDF stand-in, which is read back
// with poppler's pdftotext. Printer and page set-up are answered through the
// scripted message seam.

#include "print/frmFlexPrint.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/gridprint.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/twips.h"
#include "print/printdata.h"
#include "tests/support/windowtest.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives frmFlexPrint through its public members and controls, then checks what it builds, where
// it places things on screen and what it prints. HandOver fills the shared print array and its row
// and column counts, Make creates an unloaded window, and Shown loads it and sends its output to
// the test's temporary PDF. The array has to be filled before the window is first touched, because
// the grid is built when the window loads and later changes to the array are not picked up. Dialog
// handlers are queued on the message seam before the menu action that opens the dialog is
// triggered. Printed output is read back through runTool, which returns an empty string and
// records a non-fatal failure when the tool fails or runs longer than 60 seconds.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of one page (0: all), without the blanks the layout puts between
// words, so that a cell's text reads as one word.
QString pageText(const QString& pdf, int page = 0)
{
    // With page 0 or below there are no -f/-l bounds, so pdftotext reads the whole document; the
    // final "-" sends the text to standard output.
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    // Only spaces and tabs are removed, so line breaks remain and a count of "r1c1" cannot run
    // across two printed lines.
    return runTool(QStringLiteral("pdftotext"), arguments).remove(QRegularExpression(QStringLiteral("[ \\t]")));
}

// Returns -1 when pdfinfo has no "Pages:" line, and also when runTool failed and returned nothing.
int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Where the first word starting with `word` lies on a page: y of its top in
// points, or -1.
double wordTop(const QString& pdf, int page, const QString& word)
{
    // With -bbox, pdftotext writes one <word> element per word, carrying its xMin, yMin, xMax and
    // yMax in points; y grows down the page, which the tests' greater-than and less-than checks
    // rely on.
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // The pattern has no closing tag after the word, so it matches any word that begins with the
    // given text, and escaping keeps regex characters in that text literal.
    const QRegularExpression pattern(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\"[^>]*>%1").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(html);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The list a caller hands over: titles in row 0, keys in column 0, cell
// texts "r<row>c<col>".
void HandOver(int rows, int cols, const QStringList& titles = {})
{
    // The array is indexed 0..rows by 0..cols: row 0 holds the titles and column 0 holds the keys,
    // which is why HandOver(2, 3) later reports upper bounds of 2 and 3.
    gvarPrintData.ReDim(rows, cols);
    glngPrintRows = rows;
    glngPrintCols = cols;
    for (int j = 1; j <= cols; ++j)
        gvarPrintData(0, j) = j - 1 < titles.size() ? titles[j - 1] : QStringLiteral("列%1").arg(j);
    for (int i = 1; i <= rows; ++i) {
        // Keys start at 1001. Because the grid has two fixed rows, array row 1 ends up in grid row
        // 2, whose RowData is then "1001".
        gvarPrintData(i, 0) = 1000 + i;
        for (int j = 1; j <= cols; ++j)
            gvarPrintData(i, j) = QStringLiteral("r%1c%2").arg(i).arg(j);
    }
}

// These helpers give a widget's edges in twips, converted from whole screen pixels, so each
// comparison against a twip figure needs kPixel of tolerance.
int Left(const QWidget* w) { return ui::ScreenPixelsToTwips(w->x()); }
int Top(const QWidget* w) { return ui::ScreenPixelsToTwips(w->y()); }
int Right(const QWidget* w) { return ui::ScreenPixelsToTwips(w->x() + w->width()); }
int Bottom(const QWidget* w) { return ui::ScreenPixelsToTwips(w->y() + w->height()); }

// Twips placed on the screen are whole pixels: a place is right within one.
constexpr int kPixel = ui::kTwipsPerScreenPixel;

// Each test gets a new temporary folder, so the PDF file exists only if that test printed
// something; the empty-document test relies on this.
class FlexPrintTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // If the folder cannot be created, the assertion in SetUp stops the test before any window
        // is made.
        ASSERT_TRUE(folder.isValid());
        pdf = folder.filePath(QStringLiteral("preview.pdf"));
    }

    // A window made as a caller makes it, before anything loads it.
    frmFlexPrint* Make(qint16 simplePrint = 0, const QString& app = QStringLiteral("委托申请清单"))
    {
        // Nothing has loaded the window yet. The members must be set at this point, because the
        // first access to a control loads the window with whatever values the members hold at that
        // moment.
        auto* window = new frmFlexPrint;
        window->m_iSimplePrint = simplePrint;
        window->m_strApp = app;
        return window;
    }

    // Loaded, printing to the test's file, and shown at a size of its own.
    frmFlexPrint* Shown(int width = 1100, int height = 750)
    {
        frmFlexPrint* window = Make();
        // Touching lblInfo(0) loads the window, so Make's default members are in force from here
        // on.
        window->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
        window->PrintDevice().UsePdfStandIn(pdf);
        // Fixing A4 and portrait means the page width and height the tests measure against come
        // from the test itself.
        window->PrintDevice().SetPaperSize(vbPRPSA4);
        window->PrintDevice().SetOrientation(vbPRORPortrait);
        window->resize(width, height);
        window->show();
        // Tests call Form_Resize again after changing box texts, tags or grid settings, so the
        // layout reflects those changes before it is measured or printed.
        window->Form_Resize();
        return window;
    }

    QTemporaryDir folder;
    QString pdf;
};

// ---------------------------------------------------------------------------
// Building the grid

TEST_F(FlexPrintTest, up_to_eleven_columns_fill_the_grid_width_and_from_twelve_keep_their_contents_width)
{
    struct Case {
        int cols;
        bool scaled;
    };
    // Eleven and twelve columns sit on either side of the limit between scaling the columns to
    // fill the grid and sizing each column to its contents.
    for (const Case& c : {Case{11, true}, Case{12, false}}) {
        SCOPED_TRACE(c.cols);
        HandOver(3, c.cols);
        frmFlexPrint* window = Make();
        ui::Grid& grid = window->grdOrder();
        ASSERT_EQ(grid.Cols(), c.cols + 1);
        int dataWidth = 0;
        for (int j = 1; j < grid.Cols(); ++j)
            dataWidth += grid.ColWidth(j);
        // The short "r<row>c<col>" texts keep the total content width well below 9675 − 1500 =
        // 8175 twips. That bound therefore separates the scaled case from the unscaled one.
        if (c.scaled) {
            // Scaled to the grid's 9675 twips (column 0 set afterwards).
            EXPECT_GT(dataWidth, 9675 - 1500);
            EXPECT_LE(dataWidth, 9675);
            EXPECT_EQ(grid.AutoSizeMode(), ui::flexAutoSizeRowHeight);
        } else {
            // Each column as wide as its contents: short texts, narrow columns.
            EXPECT_LT(dataWidth, 9675 - 1500);
            EXPECT_EQ(grid.AutoSizeMode(), ui::flexAutoSizeColWidth);
            EXPECT_LT(grid.ColWidth(1), 1500);
        }
        window->Unload();
    }
}

TEST_F(FlexPrintTest, the_row_number_column_widens_from_one_hundred_grid_rows)
{
    struct Case {
        int rows;
        int gridRows;
        int width;
    };
    // 97 data rows plus the two fixed rows make 99 grid rows, with a 315-twip column 0. One more
    // data row makes 100 grid rows, and column 0 widens to 400 twips.
    for (const Case& c : {Case{97, 99, 315}, Case{98, 100, 400}}) {
        SCOPED_TRACE(c.rows);
        HandOver(c.rows, 3);
        frmFlexPrint* window = Make();
        EXPECT_EQ(window->grdOrder().Rows(), c.gridRows);
        EXPECT_NEAR(window->grdOrder().ColWidth(0), c.width, kPixel);
        // The page layout keeps it.
        window->Form_Resize();
        EXPECT_NEAR(window->grdOrder().ColWidth(0), c.width, kPixel);
        window->Unload();
    }
}

TEST_F(FlexPrintTest, numeric_titles_align_their_columns_right_except_the_first_column)
{
    struct Case {
        QString title;
        int col;
        int alignment;
    };
    // Each case puts one title into one column of an otherwise fixed title list. A title that
    // right-aligns its column in column 2 or 3 still leaves column 1 left-aligned.
    const Case cases[] = {
        {QStringLiteral("定价"), 1, ui::flexAlignLeftCenter},   {QStringLiteral("定价"), 2, ui::flexAlignRightCenter},
        {QStringLiteral("册数"), 2, ui::flexAlignRightCenter},  {QStringLiteral("套数"), 3, ui::flexAlignRightCenter},
        {QStringLiteral("码洋"), 3, ui::flexAlignRightCenter},  {QStringLiteral("书名"), 2, ui::flexAlignLeftCenter},
        {QStringLiteral("复本数"), 1, ui::flexAlignLeftCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + QString::number(c.col)).toStdString());
        QStringList titles{QStringLiteral("题名"), QStringLiteral("著者"), QStringLiteral("出版社")};
        // Columns are numbered from 1 but the title list from 0, hence the minus one.
        titles[c.col - 1] = c.title;
        HandOver(4, 3, titles);
        frmFlexPrint* window = Make();
        ui::Grid& grid = window->grdOrder();
        EXPECT_EQ(grid.TextMatrix(0, c.col), c.title);
        // The title row is centred whatever the column's data alignment.
        EXPECT_EQ(grid.CellAlignment(0, c.col), ui::flexAlignCenterCenter);
        // The check starts at row 1, so the hidden second fixed row must also carry the column's
        // alignment.
        for (int row = 1; row < grid.Rows(); ++row)
            EXPECT_EQ(grid.CellAlignment(row, c.col), c.alignment) << row;
        window->Unload();
    }
}

TEST_F(FlexPrintTest, the_grid_holds_titles_hidden_keys_row_keys_and_row_numbers)
{
    HandOver(3, 2, {QStringLiteral("题名"), QStringLiteral("册数")});
    // An empty key on array row 2 must give grid row 3 no RowData, while the rows around it keep
    // theirs.
    gvarPrintData(2, 0) = Variant();
    frmFlexPrint* window = Make();
    ui::Grid& grid = window->grdOrder();
    // Three data rows and two fixed rows make five grid rows. Both fixed rows hold the titles, and
    // the second one is hidden.
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_TRUE(grid.RowHidden(1));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("册数"));
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("册数"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("r2c1"));
    EXPECT_EQ(grid.RowData(2).toString(), QStringLiteral("1001"));
    EXPECT_FALSE(grid.RowData(3).isValid());
    // Column 0 numbers the data rows from 1, beginning at grid row 2.
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("3"));
    EXPECT_FALSE(grid.ColHidden(0));
    // The load sets m_iAddOrder to 1; closing the modal window sets it back to 0.
    EXPECT_EQ(window->m_iAddOrder, 1);
    EXPECT_EQ(grid.CellBackColor(0, 1), 0xE0E0E0);
    EXPECT_EQ(grid.CellBackColor(0, 2), 0xE0E0E0);
    EXPECT_EQ(grid.HighLight(), ui::flexHighlightNever);
    // The 680-twip side margins are the grid's left offset in the page mock-up, and 1360 twips is
    // their sum.
    EXPECT_EQ(window->DocMargins().left(), 680);
    EXPECT_EQ(window->DocMargins().right(), 680);
    EXPECT_TRUE(window->DesignView());
}

TEST_F(FlexPrintTest, an_empty_list_builds_the_two_fixed_rows_only)
{
    HandOver(0, 4);
    frmFlexPrint* window = Make();
    // With no data only the two fixed rows remain, and the four data columns plus column 0 give
    // five columns.
    EXPECT_EQ(window->grdOrder().Rows(), 2);
    EXPECT_EQ(window->grdOrder().Cols(), 5);
    EXPECT_EQ(window->grdOrder().TextMatrix(0, 4), QStringLiteral("列4"));
}

// ---------------------------------------------------------------------------
// Loading on first access

TEST_F(FlexPrintTest, the_caption_and_menus_follow_the_members_set_before_loading)
{
    struct Case {
        qint16 simple;
        QString app;
        QString caption;
        bool templates;
        bool marcColumn;
    };
    // The first case is the full window with an app name; the second is the simple window with
    // none, which hides the template menu and the MARC column item.
    const Case cases[] = {
        {0, QStringLiteral("委托申请清单"), QStringLiteral("打印预览－委托申请清单"), true, true},
        {1, QString(), QStringLiteral("打印预览"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        HandOver(2, 2);
        frmFlexPrint* window = Make(c.simple, c.app);
        // Setting members does not load the window; the lblInfo access on the next line does.
        EXPECT_FALSE(window->IsLoaded());
        window->lblInfo(1)->setText(QStringLiteral("制表日期"));
        EXPECT_TRUE(window->IsLoaded());
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->menuCustom->menuAction()->isVisible(), c.templates);
        ASSERT_NE(window->mnuInsertMarc, nullptr);
        EXPECT_EQ(window->mnuInsertMarc->isVisible(), c.marcColumn);
        EXPECT_TRUE(window->mnuInsertCustom->isVisible());
        // These popup menus exist but do not appear on the menu bar.
        for (QMenu* popup : {window->mnuText, window->mnuTable, window->mnuStyle}) {
            ASSERT_NE(popup, nullptr);
            EXPECT_FALSE(popup->menuAction()->isVisible()) << popup->title().toStdString();
        }
        QStringList captions;
        // Only visible top-level items are collected, in bar order, so the template menu appears
        // at the end only when templates are on.
        for (QAction* item : window->menuBar->actions()) {
            if (item->isVisible())
                captions << item->text();
        }
        QStringList expected{QStringLiteral("打印机设置(&S)"), QStringLiteral("输出项设置(&C)"),
                             QStringLiteral("页面设置(&A)"),   QStringLiteral("打印(&P)"),
                             QStringLiteral("打印预览(&V)"),   QStringLiteral("导出(&E)")};
        if (c.templates)
            expected << QStringLiteral("模板(&M)");
        EXPECT_EQ(captions, expected);
        EXPECT_EQ(window->menuExport->actions().size(), 5);
        window->Unload();
    }
}

TEST_F(FlexPrintTest, a_title_set_after_the_first_control_access_changes_nothing)
{
    HandOver(2, 2);
    auto* window = new frmFlexPrint;
    // The heading first: the window loads with the members as they were.
    window->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
    window->m_strApp = QStringLiteral("委托申请清单");
    window->m_iSimplePrint = 1;
    // The title has no app suffix because m_strApp was still empty when the heading access loaded
    // the window.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("打印预览"));
    EXPECT_FALSE(window->menuCustom->menuAction()->isVisible());
    // The MARC item is visible because m_iSimplePrint was still 0 at load time.
    EXPECT_TRUE(window->mnuInsertMarc->isVisible());
    // An array filled after loading is not shown.
    HandOver(5, 2);
    // Two data rows plus two fixed rows: the five rows handed over after loading are not shown.
    EXPECT_EQ(window->grdOrder().Rows(), 4);
}

TEST_F(FlexPrintTest, the_modal_window_opens_maximised_and_closing_resets_its_members_but_not_the_array)
{
    HandOver(2, 2);
    // A QPointer becomes null if closing deletes the window, and the member checks below are
    // skipped in that case.
    QPointer<frmFlexPrint> window = Make(1);
    window->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
    bool maximised = false;
    bool hasMinimise = true;
    // The handler runs once the modal dialog named frmFlexPrint is on screen. It records the
    // window's state and then closes it, which lets ShowModal return.
    messages.queueModal(
        [&](QDialog& shown) {
            maximised = shown.isMaximized();
            hasMinimise = shown.windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
            shown.close();
        },
        QStringLiteral("frmFlexPrint"));
    window->ShowModal();
    EXPECT_TRUE(maximised);
    EXPECT_FALSE(hasMinimise);
    if (window) {
        EXPECT_TRUE(window->IsUnloaded());
        EXPECT_EQ(window->m_strApp, QString());
        EXPECT_EQ(window->m_iSimplePrint, 0);
        EXPECT_EQ(window->m_iAddOrder, 0);
    }
    // Closing resets the window's members but leaves the shared array as HandOver filled it.
    EXPECT_EQ(gvarPrintData(2, 2).toText(), QStringLiteral("r2c2"));
}

TEST_F(FlexPrintTest, the_hand_over_array_raises_error_9_outside_its_bounds)
{
    HandOver(2, 3);
    EXPECT_EQ(gvarPrintData.UBoundRows(), 2);
    EXPECT_EQ(gvarPrintData.UBoundCols(), 3);
    // HandOver never writes cell (0,0), so it is still empty.
    EXPECT_TRUE(gvarPrintData(0, 0).isEmpty());
    // These cases go one past the row bound, one past the column bound, and below zero. Each must
    // throw a RuntimeError numbered SubscriptOutOfRange rather than return a value.
    for (auto [row, col] : {std::pair{3, 0}, std::pair{0, 4}, std::pair{-1, 0}}) {
        try {
            gvarPrintData(row, col);
            ADD_FAILURE() << row << "," << col;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), vbErr::SubscriptOutOfRange);
        }
    }
}

TEST_F(FlexPrintTest, free_text_boxes_take_the_title_boxes_settings_and_count_from_seven)
{
    HandOver(2, 2);
    frmFlexPrint* window = Make();
    // LastBox counts only the free boxes, so it is 0 while only the fixed boxes 0..6 exist.
    EXPECT_EQ(window->LastBox(), 0);
    // A new box copies its settings from box 0, so setting a tag here shows whether the tag is
    // copied too.
    frmFlexPrint::SetBoxTag(*window->lblInfo(0), QStringLiteral("T"));
    QLabel* box = window->LoadInfoBox(7);
    EXPECT_EQ(window->lblInfo(7), box);
    EXPECT_EQ(window->LastBox(), 7);
    EXPECT_EQ(frmFlexPrint::BoxTag(*box), QStringLiteral("T"));
    EXPECT_TRUE(box->wordWrap());
    EXPECT_TRUE(box->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(box->isVisible());
    window->UnloadInfoBox(7);
    // Once box 7 is unloaded, asking for it throws just as it would for an index that never
    // existed.
    EXPECT_THROW(window->lblInfo(7), RuntimeError);
    // Index 6 belongs to the fixed boxes, so loading it as a free box throws.
    EXPECT_THROW(window->LoadInfoBox(6), RuntimeError);
}

// ---------------------------------------------------------------------------
// The page mock-up

TEST_F(FlexPrintTest, the_page_is_as_wide_as_the_paper_with_the_boxes_around_the_grid)
{
    HandOver(5, 3);
    frmFlexPrint* window = Shown();
    QFrame& frame = window->frame1();
    const ui::Grid& grid = window->grdOrder();
    const double pageWidth = window->PageWidth();
    EXPECT_NEAR(ui::ScreenPixelsToTwips(frame.width()), pageWidth, kPixel);
    const int inner = ui::ScreenPixelsToTwips(window->ClientArea().width());
    // The page sits centred in the client area. For example, an A4 page of about 11906 twips in a
    // client area of 15000 twips would start at (15000 − 11906) / 2 = 1547 twips.
    EXPECT_NEAR(Left(&frame), (inner - pageWidth) / 2, kPixel);
    EXPECT_NEAR(ui::ScreenPixelsToTwips(frame.height()), ui::ScreenPixelsToTwips(window->ClientArea().height()), kPixel);
    EXPECT_NEAR(Left(&grid), 680, kPixel);
    // On A4 the grid is therefore about 11906 − 1360 = 10546 twips wide.
    EXPECT_NEAR(ui::ScreenPixelsToTwips(grid.width()), pageWidth - 1360, kPixel);

    QLabel* box[7];
    for (int i = 0; i < 7; ++i)
        box[i] = window->lblInfo(i);
    EXPECT_NEAR(Top(box[0]), 300, kPixel);
    // The left edge counted twice plus the width equal the page width only when box 0 is centred;
    // two pixels of slack cover rounding at both edges.
    EXPECT_NEAR(Left(box[0]) * 2 + ui::ScreenPixelsToTwips(box[0]->width()), pageWidth, 2 * kPixel);
    EXPECT_NEAR(Left(box[1]), Left(&grid), kPixel);
    // Boxes stack down the page with gaps of 225 twips under box 0 and 200 twips at each step
    // below.
    EXPECT_NEAR(Top(box[1]), Bottom(box[0]) + 225, kPixel);
    EXPECT_NEAR(Top(&grid), Bottom(box[1]) + 200, kPixel);
    EXPECT_NEAR(Top(box[3]), Bottom(&grid) + 200, kPixel);
    EXPECT_NEAR(Top(box[5]), Bottom(box[3]) + 200, kPixel);
    EXPECT_NEAR(Left(box[6]), Left(box[5]), kPixel);
    EXPECT_NEAR(Top(box[6]), Bottom(box[5]) + 200, kPixel);
    // The grid takes the height left over after the boxes and 2000 twips of fixed space; the
    // rounding of several pixel heights adds up, hence two pixels of tolerance.
    EXPECT_NEAR(ui::ScreenPixelsToTwips(grid.height()),
                ui::ScreenPixelsToTwips(frame.height() - box[0]->height() - box[1]->height() - box[5]->height()
                                        - box[6]->height()) - 2000,
                2 * kPixel);

    // The red line at the printable width's right edge, down the whole page.
    QFrame& line = window->lineScope();
    // pageWidth − 1360 + 680 puts the line at the grid's right edge, about 680 + 10546 = 11226
    // twips on A4 portrait.
    EXPECT_NEAR(Left(&line), pageWidth + Left(&grid) - 1360, kPixel);
    EXPECT_EQ(line.y(), 0);
    EXPECT_EQ(line.height(), frame.height());
    EXPECT_TRUE(grid.RowHidden(1));
}

TEST_F(FlexPrintTest, boxes_two_and_four_go_beside_one_and_three_or_below_them_when_they_would_pass_the_grid)
{
    struct Case {
        QString first;
        bool wraps;
    };
    // The first text is short enough for box 2 or 4 to fit beside it; 200 wide characters leave no
    // room, so the partner box moves below.
    const Case cases[] = {{QStringLiteral("制表日期：2026-12-13"), false}, {QString(200, QChar(u'宽')), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wraps);
        HandOver(5, 3);
        frmFlexPrint* window = Shown();
        for (int i : {1, 3})
            window->lblInfo(i)->setText(c.first);
        window->lblInfo(2)->setText(QStringLiteral("制表人：张三"));
        window->lblInfo(4)->setText(QStringLiteral("共 5 条"));
        window->Form_Resize();
        const ui::Grid& grid = window->grdOrder();
        for (auto [first, second] : {std::pair{1, 2}, std::pair{3, 4}}) {
            QLabel* a = window->lblInfo(first);
            QLabel* b = window->lblInfo(second);
            if (c.wraps) {
                EXPECT_NEAR(Left(b), Left(&grid), kPixel);
                EXPECT_NEAR(Top(b), Bottom(a) + 100, kPixel);
            } else {
                // Beside: the second box starts 225 twips right of the first and on the same pixel
                // row. Below: it starts at the grid's left edge, 100 twips lower.
                EXPECT_NEAR(Left(b), Right(a) + 225, kPixel);
                EXPECT_EQ(b->y(), a->y());
            }
        }
        window->Unload();
    }
}

TEST_F(FlexPrintTest, a_page_wider_than_the_window_scrolls_across_in_the_design_view_only)
{
    HandOver(5, 3);
    // A 500-pixel window is narrower than the A4 page, so the horizontal bar appears and the page
    // starts at x 0 instead of being centred.
    frmFlexPrint* window = Shown(500, 600);
    EXPECT_TRUE(window->hsb().isVisible());
    EXPECT_FALSE(window->vsb().isVisible());
    EXPECT_EQ(window->frame1().x(), 0);
    const int barHeight = ui::ScreenPixelsToTwips(window->hsb().height());
    // The bar's range covers the page's overflow plus the bar's own height, both in twips.
    EXPECT_NEAR(window->hsb().maximum(),
                ui::ScreenPixelsToTwips(window->frame1().width() - window->ClientArea().width()) + barHeight, kPixel);
    // The bar's value is in twips, and the page moves left by the same amount.
    window->hsb().setValue(600);
    EXPECT_NEAR(Left(&window->frame1()), -600, kPixel);

    // The preview replaces the mock-up with vpOrder. The bar stays hidden even when a resize would
    // otherwise call for it.
    window->menuPreview->trigger();
    EXPECT_FALSE(window->hsb().isVisible());
    EXPECT_FALSE(window->frame1().isVisible());
    EXPECT_TRUE(window->vpOrder().isVisible());
    window->resize(480, 600);
    EXPECT_FALSE(window->hsb().isVisible());
    window->menuPreview->trigger();
    EXPECT_TRUE(window->hsb().isVisible());
    EXPECT_TRUE(window->frame1().isVisible());
    EXPECT_FALSE(window->vpOrder().isVisible());
    EXPECT_FALSE(window->vsb().isVisible());
}

// ---------------------------------------------------------------------------
// Printing

TEST_F(FlexPrintTest, a_long_list_prints_on_three_pages_with_title_column_titles_and_page_numbers)
{
    // 100 rows at the default layout take exactly three A4 portrait pages.
    HandOver(100, 3, {QStringLiteral("题名"), QStringLiteral("著者"), QStringLiteral("册数")});
    frmFlexPrint* window = Shown();
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(pdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString text = pageText(pdf, page);
        // Every page must carry its own page number out of three, the heading and the column
        // titles.
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页，共3页").arg(page))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("委托申请清单")));
        EXPECT_TRUE(text.contains(QStringLiteral("题名")));
        EXPECT_TRUE(text.contains(QStringLiteral("册数")));
        // The key row stays hidden.
        EXPECT_EQ(text.count(QStringLiteral("题名")), 1);
    }
    const QString all = pageText(pdf);
    // Each row's first cell must be printed exactly once across all pages. The lookahead stops a
    // match from running into a following digit, since blanks between words were stripped.
    for (int row = 1; row <= 100; ++row)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("r%1c1(?!\\d)").arg(row))), 1) << row;
    // The page number 300 twips (15 points) below the bottom margin.
    const double pageHeightPoints = window->PageHeight() / 20;
    const double marginPoints = window->DocMargins().bottom() / 20;
    // Page 2 is checked: the page number's top lies 15 points below the bottom margin line, within
    // 3 points.
    EXPECT_NEAR(wordTop(pdf, 2, QStringLiteral("第")), pageHeightPoints - marginPoints + 15, 3);
    // Printing discards the document.
    EXPECT_EQ(window->DocPageCount(), 0);
}

TEST_F(FlexPrintTest, boxes_one_to_four_print_before_the_grid_and_five_and_six_after_a_tagged_box_not_at_all)
{
    HandOver(3, 2, {QStringLiteral("题名"), QStringLiteral("册数")});
    frmFlexPrint* window = Shown();
    const QStringList texts{QString(), QStringLiteral("甲一"), QStringLiteral("乙二"), QStringLiteral("丙三"),
                            QStringLiteral("丁四"),  QStringLiteral("戊五"), QStringLiteral("己六")};
    for (int i = 1; i < 7; ++i)
        window->lblInfo(i)->setText(texts[i]);
    // A box tagged "Hide" keeps its text in the window but is left out of the printout.
    frmFlexPrint::SetBoxTag(*window->lblInfo(2), QStringLiteral("Hide"));
    window->Form_Resize();
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pageText(pdf, 1);
    EXPECT_FALSE(text.contains(QStringLiteral("乙二")));
    // The top of the title row marks where the grid starts on page 1.
    const double grid = wordTop(pdf, 1, QStringLiteral("题名"));
    ASSERT_GT(grid, 0);
    for (const QString& before : {QStringLiteral("甲一"), QStringLiteral("丙三"), QStringLiteral("丁四")}) {
        const double top = wordTop(pdf, 1, before);
        EXPECT_GT(top, 0) << before.toStdString();
        EXPECT_LT(top, grid) << before.toStdString();
    }
    // Boxes 1, 3 and 4 follow one another on a line.
    EXPECT_NEAR(wordTop(pdf, 1, QStringLiteral("甲一")), wordTop(pdf, 1, QStringLiteral("丁四")), 1);
    for (const QString& after : {QStringLiteral("戊五"), QStringLiteral("己六")})
        EXPECT_GT(wordTop(pdf, 1, after), wordTop(pdf, 1, QStringLiteral("r3c1"))) << after.toStdString();
}

TEST_F(FlexPrintTest, free_text_boxes_print_above_or_below_the_grid_by_their_place_and_not_beside_it)
{
    HandOver(3, 2, {QStringLiteral("题名"), QStringLiteral("册数")});
    frmFlexPrint* window = Shown();
    window->lblInfo(1)->setText(QStringLiteral("甲一"));
    window->Form_Resize();
    const ui::Grid& grid = window->grdOrder();
    struct Place {
        QString text;
        int top;
    };
    // Each place is relative to the current layout. One box sits 15 twips above the bottom of box
    // 1, one lies inside the grid's band, and one starts at the grid's bottom edge.
    const Place places[] = {
        {QStringLiteral("上方文字"), Bottom(window->lblInfo(1)) - 15},
        {QStringLiteral("旁边文字"), Top(&grid) + 300},
        {QStringLiteral("下方文字"), Bottom(&grid)},
    };
    // Free boxes are numbered from 7, after the fixed ones.
    int index = 7;
    for (const Place& place : places) {
        QLabel* box = window->LoadInfoBox(index++);
        box->setText(place.text);
        box->setGeometry(ui::TwipsRect(1000, place.top, 2000, 255));
        box->show();
    }
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pageText(pdf, 1);
    // A box within the grid's vertical band is dropped from the printout rather than printed
    // beside the grid.
    EXPECT_FALSE(text.contains(QStringLiteral("旁边文字")));
    const double gridTop = wordTop(pdf, 1, QStringLiteral("题名"));
    EXPECT_LT(wordTop(pdf, 1, QStringLiteral("上方文字")), gridTop);
    EXPECT_GT(wordTop(pdf, 1, QStringLiteral("上方文字")), 0);
    EXPECT_GT(wordTop(pdf, 1, QStringLiteral("下方文字")), wordTop(pdf, 1, QStringLiteral("r3c1")));
}

TEST_F(FlexPrintTest, cancelled_set_ups_change_nothing_and_confirmed_ones_follow_the_new_page)
{
    HandOver(5, 3);
    frmFlexPrint* window = Shown();
    const int frameWidth = window->frame1().width();
    const int gridWidth = window->grdOrder().width();
    const int lineLeft = window->lineScope().x();
    const QMarginsF margins = window->DocMargins();

    // Each handler is consumed by the next dialog with that name. Rejecting both set-up dialogs
    // must leave the layout, the margins and the orientation as they were, with no document built.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QStringLiteral("dlgPrinterSetup"));
    window->menuSetup->trigger();
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QStringLiteral("dlgPageSetup"));
    window->menuPage->trigger();
    EXPECT_EQ(window->frame1().width(), frameWidth);
    EXPECT_EQ(window->grdOrder().width(), gridWidth);
    EXPECT_EQ(window->lineScope().x(), lineLeft);
    EXPECT_EQ(window->DocMargins(), margins);
    EXPECT_EQ(window->DocPageCount(), 0);  // no document was built
    EXPECT_EQ(window->PrintDevice().Orientation(), vbPRORPortrait);

    // The worker turns the paper in the printer set-up and confirms.
    messages.queueModal(
        [window](QDialog& dialog) {
            window->PrintDevice().SetOrientation(vbPRORLandscape);
            dialog.accept();
        },
        QStringLiteral("dlgPrinterSetup"));
    window->menuSetup->trigger();
    const double wide = window->PageWidth();
    EXPECT_GT(window->frame1().width(), frameWidth);
    EXPECT_NEAR(ui::ScreenPixelsToTwips(window->frame1().width()), wide, kPixel);
    EXPECT_NEAR(ui::ScreenPixelsToTwips(window->grdOrder().width()), wide - 1360, kPixel);
    EXPECT_NEAR(Left(&window->lineScope()), wide + Left(&window->grdOrder()) - 1360, kPixel);
    // An accepted set-up builds the document, unlike the rejected ones above.
    EXPECT_GT(window->DocPageCount(), 0);

    // Wider margins in the page set-up: the grid narrows, the red line moves.
    messages.queueModal(
        [](QDialog& dialog) { dialog.accept(); }, QStringLiteral("dlgPageSetup"));
    // The margins are changed before the page set-up is accepted, and the grid is expected to
    // shrink to the width between the left and right margins.
    window->SetDocMargins(QMarginsF(680, 1440, 680, 1440));
    window->menuPage->trigger();
    EXPECT_NEAR(window->DocMargins().left(), 680, 3);
    EXPECT_NEAR(ui::ScreenPixelsToTwips(window->grdOrder().width()),
                wide - window->DocMargins().left() - window->DocMargins().right(), kPixel);
}

TEST_F(FlexPrintTest, printing_while_previewing_prints_and_leaves_an_empty_preview)
{
    HandOver(60, 3);
    frmFlexPrint* window = Shown();
    window->menuPreview->trigger();
    EXPECT_FALSE(window->DesignView());
    // Sixty rows take at least two pages, and the view shows every page of the document.
    EXPECT_GE(window->vpOrder().PageCount(), 2);
    EXPECT_EQ(window->vpOrder().PageCount(), window->DocPageCount());
    // The view's own navigation.
    auto* label = window->vpOrder().findChild<QLabel*>(QStringLiteral("lblPage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("第 1 页，共 %1 页").arg(window->DocPageCount()));
    // Clicking the view's last-page button and then its previous-page button must move CurrentPage
    // and rewrite the page label.
    window->vpOrder().findChild<QToolButton*>(QStringLiteral("cmdLastPage"))->click();
    EXPECT_EQ(window->vpOrder().CurrentPage(), window->DocPageCount());
    window->vpOrder().findChild<QToolButton*>(QStringLiteral("cmdPreviousPage"))->click();
    EXPECT_EQ(window->vpOrder().CurrentPage(), window->DocPageCount() - 1);
    EXPECT_EQ(label->text(),
              QStringLiteral("第 %1 页，共 %2 页").arg(window->DocPageCount() - 1).arg(window->DocPageCount()));
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_GE(pdfPages(pdf), 2);
    // One blank page is left in view.
    EXPECT_EQ(window->vpOrder().PageCount(), 1);
    EXPECT_EQ(window->DocPageCount(), 0);
    // Back to the page and into the preview again: the document is made anew.
    window->menuPreview->trigger();
    EXPECT_TRUE(window->DesignView());
    window->menuPreview->trigger();
    EXPECT_GE(window->vpOrder().PageCount(), 2);
}

TEST_F(FlexPrintTest, an_empty_document_is_never_sent_to_the_printer)
{
    HandOver(3, 2);
    frmFlexPrint* window = Shown();
    // Boxes 1..6 are hidden by tag, and column 0 plus every data column by hiding or tagging. With
    // nothing left in the grid, printing must not create the PDF file.
    for (int i = 1; i < 7; ++i)
        frmFlexPrint::SetBoxTag(*window->lblInfo(i), QStringLiteral("Hide"));
    ui::Grid& grid = window->grdOrder();
    grid.SetColHidden(0, true);
    for (int j = 1; j < grid.Cols(); ++j)
        grid.SetColData(j, QStringLiteral("Hide"));
    window->Form_Resize();
    window->menuPrint->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(window->DocPageCount(), 0);
}

TEST_F(FlexPrintTest, the_printed_grid_follows_hidden_columns_merges_and_row_numbers)
{
    HandOver(4, 3, {QStringLiteral("题名"), QStringLiteral("著者"), QStringLiteral("出版社")});
    for (int i = 1; i <= 4; ++i)
        gvarPrintData(i, 2) = QStringLiteral("同一著者");
    frmFlexPrint* window = Shown();
    ui::Grid& grid = window->grdOrder();
    // Column 3 is tagged "Hide", so neither its title nor its cells may be printed.
    grid.SetColData(3, QStringLiteral("Hide"));
    // With free merging on column 2, the four equal author cells must print as a single text.
    grid.SetMergeCells(ui::flexMergeFree);
    grid.SetMergeCol(2, true);
    window->Form_Resize();
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pageText(pdf, 1);
    EXPECT_FALSE(text.contains(QStringLiteral("出版社")));
    EXPECT_FALSE(text.contains(QStringLiteral("r1c3")));
    EXPECT_EQ(text.count(QStringLiteral("同一著者")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("r4c1")));
}

}  // namespace

namespace {

// The table the document prints, taken from a grid as it stands.
TEST_F(FlexPrintTest, the_printed_table_takes_the_visible_rows_and_columns_in_order)
{
    // This grid is built directly, without the window, so the print table can be checked against
    // known positions and texts.
    ui::Grid grid(ui::GridKind::Flex);
    grid.SetRows(6);
    grid.SetCols(4);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 4; ++c)
            grid.SetTextMatrix(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    grid.SetRowHidden(1, true);
    grid.SetRowHidden(4, true);
    grid.SetColHidden(2, true);
    // After the move, column position 1 holds the old column 3, position 2 the old column 1, and
    // position 3 the hidden old column 2. The widths set next therefore go to old column 3 (1000)
    // and to the hidden column (2000).
    grid.SetColPosition(3, 1);
    grid.SetColWidth(1, 1000);
    grid.SetColWidth(3, 2000);

    const ui::GridPrintTable table(grid);
    // Rows 0, 2, 3 and 5 remain, in that order. Only fixed row 0 is visible, so there is one
    // heading row.
    EXPECT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.HeadingRows(), 1);
    struct Case {
        int row;
        int col;
        const char* text;
    };
    // Table column 1 shows the moved old column 3 ("0.3"), and row 4 lies past the table, so its
    // text is empty.
    for (const Case& c : {Case{0, 0, "0.0"}, Case{0, 1, "0.3"}, Case{0, 2, "0.1"}, Case{1, 1, "2.3"},
                          Case{2, 2, "3.1"}, Case{3, 0, "5.0"}, Case{4, 0, ""}}) {
        EXPECT_EQ(table.Text(c.row, c.col).toStdString(), c.text) << c.row << "," << c.col;
    }
    // Only the visible positions 0..2 add to the width; the hidden column's 2000 twips do not
    // count.
    EXPECT_NEAR(table.Width(), grid.ColWidth(0) + grid.ColWidth(1) + grid.ColWidth(2), 1);
}

TEST_F(FlexPrintTest, raised_and_inset_text_prints_its_text_once)
{
    HandOver(3, 2, {QStringLiteral("题名"), QStringLiteral("著者")});
    frmFlexPrint* window = Shown();
    ui::Grid& grid = window->grdOrder();
    // Grid rows 2 and 3 hold array rows 1 and 2. Raised and inset styles must not print their text
    // twice.
    grid.SetCellTextStyle(2, 1, 2, 1, ui::flexTextRaised);
    grid.SetCellTextStyle(3, 1, 3, 1, ui::flexTextInset);
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pageText(pdf, 1);
    EXPECT_EQ(text.count(QStringLiteral("r1c1")), 1);
    EXPECT_EQ(text.count(QStringLiteral("r2c1")), 1);
}

}  // namespace

namespace {

TEST_F(FlexPrintTest, a_grid_wider_than_the_printable_width_is_narrowed_to_it)
{
    QStringList titles;
    for (int j = 1; j <= 16; ++j)
        titles << QStringLiteral("标题%1").arg(j);
    // Sixteen columns of long text keep their content widths, which adds up to more than the page.
    HandOver(3, 16, titles);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 16; ++j)
            gvarPrintData(i, j) = QStringLiteral("很长很长的一段文字%1").arg(j);
    }
    frmFlexPrint* window = Shown();
    int gridWidth = 0;
    for (int j = 0; j < window->grdOrder().Cols(); ++j)
        gridWidth += window->grdOrder().ColWidth(j);
    ASSERT_GT(gridWidth, window->PageWidth());
    window->menuPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>标题16</word>")).match(html);
    ASSERT_TRUE(last.hasMatch());
    // The printable right edge in points, calculated from the page width and the right margin.
    const double rightMargin = (window->PageWidth() - window->DocMargins().right()) / 20;
    // The last title must start left of that edge, but within 100 points of it, so the table is
    // narrowed to fit rather than cut off or crowded to the left.
    EXPECT_LT(last.captured(1).toDouble(), rightMargin);
    EXPECT_GT(last.captured(1).toDouble(), rightMargin - 100);
}

}  // namespace
