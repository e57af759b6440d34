/*
 * Tests the printer device by sending its output to a PDF file and reading that file back with the
 * pdftotext, pdfinfo and pdftoppm tools. Text, lines, boxes, page breaks, paper sizes and
 * rich-text ranges are all checked through that output, in points or in pixels at 100 dpi.
 * Multi-page documents go through PrintDocument and PrintPreview, both single-pass and two-pass,
 * so that footers can use the page count. Setup dialogs and the notice that a printout was saved
 * run through a ScriptedMessages seam, which answers each dialog in queue order and records it.
 * Refused values, killed documents and failed documents are checked for their error numbers and
 * for leaving no file and no changed state behind.
 */
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/twips.h"

#include "tests/support/runtimeerrors.h"
#include "tests/support/pdftools.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Page 0 leaves out -f and -l, so pdftotext extracts every page as one string. -layout keeps each
// printed line on one text line, which lets tests search for whole phrases.
QString pdfText(const QString& path, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path << QStringLiteral("-");
    return testsupport::RunTool(QStringLiteral("pdftotext"), arguments);
}

int pdfPages(const QString& path)
{
    // The page count comes from pdfinfo's "Pages:" line. If that line is missing, the result is
    // -1, and no page count a test expects can match it.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(testsupport::RunTool(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The size of one page in points, as pdfinfo reports it.
QSizeF pdfPageSize(const QString& path, int page)
{
    // Asking pdfinfo for a single page makes it print "Page N size: W x H". The pattern is built
    // with the same N, so it cannot match the size line of another page.
    const QString info = testsupport::RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                                            QStringLiteral("-l"), QString::number(page), path});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+)").arg(page)).match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

// Where a word lies on the first page, in points from the top left.
std::optional<QPointF> wordPosition(const QString& path, const QString& word)
{
    // With -bbox, pdftotext writes each word of page 1 as an HTML element that carries its
    // bounding box.
    const QString html = testsupport::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                               QStringLiteral("1"), QStringLiteral("-l"),
                                                               QStringLiteral("1"), path, QStringLiteral("-")});
    // The word is escaped, so the tests' labels are matched literally. A match needs the whole
    // element text, so "M1" does not match inside "M10". Only the first match is used.
    const QRegularExpression pattern(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

// The first page drawn at 100 dots per inch, so that one inch is 100 pixels.
QImage pdfImage(const QString& path, const QString& folder)
{
    // With -singlefile, pdftoppm writes exactly stem + ".png" and adds no page-number suffix,
    // which is the name loaded below.
    const QString stem = QDir(folder).filePath(QStringLiteral("page"));
    testsupport::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"), path, stem});
    return QImage(stem + QStringLiteral(".png"));
}

bool isDark(const QImage& image, int x, int y)
{
    // Pixels darker than mid-grey count as ink. Anti-aliased edges one or two pixels away
    // therefore still read as light.
    return qGray(image.pixel(x, y)) < 128;
}

QString withoutBlanks(QString text)
{
    // pdftotext inserts spaces and line breaks of its own, so texts are compared only after all
    // whitespace is stripped.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Each test gets a fresh device that writes to printout.pdf in its own temporary folder, with a
// 12-point CJK font.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a folder, every later path would point nowhere and each assertion would fail for
        // an unrelated reason.
        ASSERT_TRUE(folder.isValid());
        printer.UsePdfStandIn(pdf);
        printer.SetFontName(QStringLiteral("WenQuanYi Micro Hei"));
        printer.SetFontSize(12);
    }

    QTemporaryDir folder;
    // This initialiser reads folder, so folder must stay declared above pdf. Members are built in
    // declaration order.
    QString pdf = folder.filePath(QStringLiteral("printout.pdf"));
    ui::PrinterDevice printer;
};

TEST_F(PrinterTest, two_pages_of_chinese_text_reach_the_pdf_page_by_page)
{
    printer.Print(QStringLiteral("超期罚款单 读者：张三"));
    printer.Print(QStringLiteral("金额：12.50 元"));
    printer.NewPage();
    printer.Print(QStringLiteral("还书凭条 书名：红楼梦"));
    // NewPage has already moved the device to page 2 before EndDoc closes the document.
    EXPECT_EQ(printer.Page(), 2);
    printer.EndDoc();

    EXPECT_FALSE(printer.IsDocOpen());
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString first = pdfText(pdf, 1);
    const QString second = pdfText(pdf, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("超期罚款单 读者：张三"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("金额：12.50 元"))) << first.toStdString();
    // The third string is printed after NewPage, so page 1 must not hold it.
    EXPECT_FALSE(first.contains(QStringLiteral("还书凭条")));
    EXPECT_TRUE(second.contains(QStringLiteral("还书凭条 书名：红楼梦"))) << second.toStdString();
}

TEST_F(PrinterTest, text_lands_where_its_position_in_the_scale_mode_says)
{
    // Each case gives a position in one scale mode and where that position should land in points.
    // With 1440 twips to the inch and 72 points to the inch, 1440 and 2880 twips give 72 and 144
    // points, and 5670 twips gives 5670 / 20 = 283.5.
    struct Case {
        int scaleMode;
        double x, y;
        double pointsX, pointsY;  // expected, from the sheet's top left
    };
    const std::vector<Case> cases = {
        {vbTwips, 1440, 2880, 72, 144},
        {vbTwips, 0, 0, 0, 0},
        {vbTwips, 5670, 8505, 283.5, 425.25},
        {vbInches, 2, 1, 144, 72},
        {vbMillimeters, 50.8, 127, 144, 360},
        {vbCentimeters, 12.7, 2.54, 360, 72},
        {vbPoints, 300, 500, 300, 500},
        {vbPixels, 600, 300, 72, 36},  // the stand-in's dots, 600 to the inch
    };
    // Every case prints a distinct label M0, M1, … on the same page, so wordPosition can find each
    // label on its own.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        printer.SetScaleMode(cases[i].scaleMode);
        printer.SetCurrentX(cases[i].x);
        printer.SetCurrentY(cases[i].y);
        printer.Print(QStringLiteral("M%1").arg(i));
    }
    printer.EndDoc();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::optional<QPointF> at = wordPosition(pdf, QStringLiteral("M%1").arg(i));
        ASSERT_TRUE(at.has_value()) << "case " << i;
        // The glyph's side bearing and the font's ascent leave under two points.
        EXPECT_NEAR(at->x(), cases[i].pointsX, 2.0) << "case " << i;
        EXPECT_NEAR(at->y(), cases[i].pointsY, 2.0) << "case " << i;
    }
}

TEST_F(PrinterTest, lines_and_boxes_are_drawn_an_inch_from_the_origin_for_1440_twips)
{
    // At 100 dpi, 1440 twips is 100 pixels. The vertical line therefore covers x = 100, y 100–300,
    // and the horizontal line covers y = 300, x 100–300.
    printer.SetDrawWidth(6);  // a hundredth of an inch: one pixel at 100 dpi
    printer.Line(1440, 1440, 1440, 4320);  // down from (1", 1") to (1", 3")
    printer.Line(1440, 4320, 4320, 4320);  // across to (3", 3")
    // Line leaves the current position at the end point of the last line.
    EXPECT_DOUBLE_EQ(printer.CurrentX(), 4320);
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 4320);
    printer.Box(5760, 1440, 7200, 2880, Qt::black, true);  // filled, (4", 1") to (5", 2")
    printer.EndDoc();

    const QImage page = pdfImage(pdf, folder.path());
    ASSERT_FALSE(page.isNull());
    // Sampling 4 pixels to each side checks that the line is thin and not shifted. The box checks
    // work the same way: 5760–7200 twips across is 400–500 px, and 1440–2880 down is 100–200 px.
    EXPECT_TRUE(isDark(page, 100, 200));
    EXPECT_FALSE(isDark(page, 96, 200));
    EXPECT_FALSE(isDark(page, 104, 200));
    EXPECT_TRUE(isDark(page, 200, 300));
    EXPECT_FALSE(isDark(page, 200, 296));
    EXPECT_FALSE(isDark(page, 200, 304));
    EXPECT_TRUE(isDark(page, 450, 150));
    EXPECT_FALSE(isDark(page, 396, 150));
    EXPECT_FALSE(isDark(page, 504, 150));
    EXPECT_FALSE(isDark(page, 450, 96));
}

TEST(TwipsTest, twips_become_device_units_and_screen_pixels)
{
    // device = twips / 1440 × dpi. For example, 720 twips at 1200 dpi gives 600. Each pair is also
    // converted back, so the two functions must be exact inverses.
    struct Case {
        double twips;
        double dpi;
        double device;
    };
    for (const Case& c : std::vector<Case>{{1440, 600, 600}, {1440, 72, 72}, {720, 1200, 600}, {15, 96, 1}, {0, 600, 0}}) {
        EXPECT_DOUBLE_EQ(ui::TwipsToDevice(c.twips, c.dpi), c.device) << c.twips << " at " << c.dpi;
        EXPECT_DOUBLE_EQ(ui::DeviceToTwips(c.device, c.dpi), c.twips) << c.twips << " at " << c.dpi;
    }
    struct ScreenCase {
        double twips;
        int pixels;
    };
    // Screen pixels use 15 twips each and round to the nearest pixel. 7/15 ≈ 0.47 gives 0, 8/15 ≈
    // 0.53 gives 1, 9675/15 = 645, and the sign is kept, so -15 gives -1.
    for (const ScreenCase& c : std::vector<ScreenCase>{{15, 1}, {1440, 96}, {7, 0}, {8, 1}, {9675, 645}, {-15, -1}})
        EXPECT_EQ(ui::TwipsToScreenPixels(c.twips), c.pixels) << c.twips;
}

TEST_F(PrinterTest, a_killed_document_leaves_no_printout_and_an_earlier_one_untouched)
{
    printer.Print(QStringLiteral("第一份"));
    // KillDoc before anything has been written must create no file and must reset the page number.
    printer.KillDoc();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(printer.Page(), 0);

    printer.Print(QStringLiteral("第二份"));
    printer.EndDoc();
    // A second document after EndDoc reopens the same path. Killing it must leave the earlier file
    // whole, with one page, and leave no partial or temporary file beside it.
    printer.Print(QStringLiteral("第三份"));
    printer.NewPage();
    printer.KillDoc();

    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("第二份")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("printout.pdf")});
}

TEST_F(PrinterTest, two_passes_put_the_page_count_in_every_footer)
{
    // PrintDocument may run this lambda more than once, so it installs its own page-end handler
    // each time and depends only on the device it is given.
    const auto document = [](ui::PrinterDevice& p) {
        p.SetPageEndHandler([](ui::PrinterDevice& q) {
            q.SetCurrentX(680);
            q.SetCurrentY(q.ScaleHeight() - 1000);
            // The footer sits 1000 twips above the bottom, inside the 1440-twip margin that the
            // body keeps clear, so it never overlaps a body line.
            q.Print(QStringLiteral("第 %1 页，共 %2 页").arg(q.Page()).arg(q.PageCount()));
        });
        // The body stops at a bottom margin of 1440 twips, so only the
        // layout knows how many pages there are.
        for (int line = 1; line <= 120; ++line) {
            // The page break is decided from the measured text height. The page count is therefore
            // known only after one pass has laid the whole body out.
            if (p.CurrentY() + p.TextHeight(QStringLiteral("行")) > p.ScaleHeight() - 1440)
                p.NewPage();
            p.Print(QStringLiteral("清单行 %1").arg(line));
        }
    };
    const int pages = printer.PrintDocument(document, ui::PageCounting::TwoPass);

    ASSERT_GE(pages, 2);
    EXPECT_EQ(pdfPages(pdf), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages))) << text.toStdString();
    }
    EXPECT_TRUE(pdfText(pdf, pages).contains(QStringLiteral("清单行 120")));
    // The page count is valid only during a two-pass document and reads 0 again once PrintDocument
    // returns.
    EXPECT_EQ(printer.PageCount(), 0);
}

TEST_F(PrinterTest, a_line_that_would_run_off_the_page_starts_the_next_one)
{
    const double line = printer.TextHeight(QStringLiteral("行"));
    // perPage is how many whole lines fit from the top. Printing one more line than that forces
    // exactly one automatic break.
    const int perPage = static_cast<int>(printer.ScaleHeight() / line);
    for (int n = 1; n <= perPage + 1; ++n)
        printer.Print(QStringLiteral("自动换页 %1").arg(n));
    EXPECT_EQ(printer.Page(), 2);
    // After the break, the last line is printed at the top of page 2, so the position has advanced
    // by one line.
    EXPECT_NEAR(printer.CurrentY(), line, 0.5);
    printer.EndDoc();

    EXPECT_EQ(pdfPages(pdf), 2);
    const QString first = pdfText(pdf, 1);
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("自动换页 %1\\b").arg(perPage))));
    EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral("自动换页 %1\\b").arg(perPage + 1))));
    EXPECT_TRUE(pdfText(pdf, 2).contains(QStringLiteral("自动换页 %1").arg(perPage + 1)));
}

TEST_F(PrinterTest, a_document_that_fails_is_killed_and_its_error_goes_on)
{
    // The document throws after drawing, so the partly drawn page must be thrown away and the
    // error raised to the caller unchanged.
    const auto failing = [](ui::PrinterDevice& p) {
        p.Print(QStringLiteral("半张"));
        throw RuntimeError(vbErr::TypeMismatch);
    };
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { printer.PrintDocument(failing, ui::PageCounting::TwoPass); }), vbErr::TypeMismatch);
    EXPECT_FALSE(printer.IsDocOpen());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrinterTest, print_moves_the_position_as_the_runtime_did)
{
    printer.SetCurrentX(500);
    printer.SetCurrentY(700);
    // With Stay, the position moves right by the text's width instead of going to the next line.
    printer.Print(QStringLiteral("借书"), ui::PrintEnd::Stay);
    EXPECT_NEAR(printer.CurrentX(), 500 + printer.TextWidth(QStringLiteral("借书")), 0.5);
    EXPECT_NEAR(printer.CurrentY(), 700, 0.5);

    // "\r\n" counts as a single line break. The text spans two lines, so X returns to 0 and Y
    // moves down two line heights.
    printer.Print(QStringLiteral("一\r\n二"));
    EXPECT_DOUBLE_EQ(printer.CurrentX(), 0);
    EXPECT_NEAR(printer.CurrentY(), 700 + printer.TextHeight(QStringLiteral("一\n二")), 0.5);
    // TextHeight of an empty string is one line, and two lines measure twice that.
    EXPECT_NEAR(printer.TextHeight(QStringLiteral("一\n二")), 2 * printer.TextHeight(QString()), 0.5);
    printer.KillDoc();
    // KillDoc resets the print position as well as the page.
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 0);
}

TEST_F(PrinterTest, paper_and_orientation_give_the_sheet_in_twips)
{
    struct Case {
        int paper;
        int orientation;
        double width, height;
    };
    // Sheet sizes in twips. A4 is 210 × 297 mm, which gives ≈ 11906 × 16838, and landscape swaps
    // the two. The tolerance of 3 allows for rounding from millimetres.
    const std::vector<Case> cases = {
        {vbPRPSA4, vbPRORPortrait, 11906, 16838},
        {vbPRPSA4, vbPRORLandscape, 16838, 11906},
        {vbPRPSLetter, vbPRORPortrait, 12240, 15840},
        {vbPRPSA5, vbPRORPortrait, 8391, 11906},
        {vbPRPSA3, vbPRORLandscape, 23811, 16838},
    };
    for (const Case& c : cases) {
        printer.SetPaperSize(c.paper);
        printer.SetOrientation(c.orientation);
        EXPECT_EQ(printer.PaperSize(), c.paper);
        EXPECT_EQ(printer.Orientation(), c.orientation);
        EXPECT_NEAR(printer.Width(), c.width, 3) << c.paper;
        EXPECT_NEAR(printer.Height(), c.height, 3) << c.paper;
        // The stand-in prints on the whole sheet.
        EXPECT_DOUBLE_EQ(printer.ScaleWidth(), printer.Width());
        EXPECT_DOUBLE_EQ(printer.ScaleHeight(), printer.Height());
        EXPECT_DOUBLE_EQ(printer.PhysicalOffsetX(), 0);
    }
}

TEST_F(PrinterTest, an_orientation_changed_during_a_document_applies_from_the_next_page)
{
    // The orientation is set while page 1 is open. Page 1 must stay A4 portrait (595.3 pt wide),
    // and only page 2 is landscape (841.9 pt wide).
    printer.Print(QStringLiteral("竖"));
    printer.SetOrientation(vbPRORLandscape);
    printer.NewPage();
    printer.Print(QStringLiteral("横"));
    printer.EndDoc();

    EXPECT_NEAR(pdfPageSize(pdf, 1).width(), 595.3, 0.5);
    EXPECT_NEAR(pdfPageSize(pdf, 2).width(), 841.9, 0.5);
}

TEST_F(PrinterTest, rich_text_is_formatted_page_after_page_without_loss_or_repeat)
{
    QString text;
    // Paragraphs of one to three lines, so that pages also break inside them.
    for (int paragraph = 1; paragraph <= 50; ++paragraph) {
        // paragraph % 3 gives 2, 3 or 1 sentences in turn (paragraph 1 has 2, paragraph 2 has 3,
        // paragraph 3 has 1). Paragraphs of different lengths make page breaks fall inside
        // paragraphs as well as between them.
        text += QStringLiteral("第%1条").arg(paragraph);
        for (int sentence = 0; sentence <= paragraph % 3; ++sentence)
            text += QStringLiteral("读者应当爱护图书，按期归还所借书刊，逾期须交纳超期罚款%1。").arg(sentence);
        text += QLatin1Char('\n');
    }
    // Removes the trailing newline, so the text ends exactly at the last character the loop must
    // reach.
    text.chop(1);
    QTextDocument agreement;
    agreement.setDefaultFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
    agreement.setPlainText(text);

    // As the agreement viewer prints: a range per page until all has gone.
    const QRectF area(1400, 1400, printer.ScaleWidth() - 2800, 6000);
    const int length = static_cast<int>(text.size());
    int from = 0;
    int pages = 0;
    while (true) {
        ++pages;
        // FormatRange draws from index from into the area and returns the index of the first
        // character that did not fit.
        const int next = printer.FormatRange(agreement, from, area);
        // Requiring progress on every page stops the loop from running forever if FormatRange
        // returns the same index again.
        ASSERT_GT(next, from);
        if (next >= length)
            break;
        from = next;
        printer.NewPage();
    }
    printer.EndDoc();

    ASSERT_GE(pages, 3);
    EXPECT_EQ(pdfPages(pdf), pages);
    QString printed;
    for (int page = 1; page <= pages; ++page)
        printed += pdfText(pdf, page);
    // Joining every page and comparing without whitespace catches text that was lost at a page
    // break or printed twice.
    EXPECT_EQ(withoutBlanks(printed).toStdString(), withoutBlanks(text).toStdString());
}

TEST_F(PrinterTest, empty_rich_text_still_makes_one_page)
{
    QTextDocument empty;
    // A space opens the page, so the document has one page even though the empty rich text draws
    // nothing and FormatRange returns 0.
    printer.Print(QStringLiteral(" "));
    EXPECT_EQ(printer.FormatRange(empty, 0, QRectF(1400, 1400, 8000, 8000)), 0);
    printer.EndDoc();
    EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(PrinterTest, values_the_printer_cannot_take_are_refused_with_the_runtime_errors)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    // Each case makes one call the device must refuse, together with the runtime error number
    // expected for it.
    const std::vector<Case> cases = {
        {"orientation 3", [&] { printer.SetOrientation(3); }, 380},
        {"paper 9999", [&] { printer.SetPaperSize(9999); }, 380},
        {"paper without a number", [&] { printer.SetPaperSize(vbPRPSUser); }, 380},
        {"no copies", [&] { printer.SetCopies(0); }, 380},
        {"scale mode in characters", [&] { printer.SetScaleMode(4); }, 380},
        {"font of no size", [&] { printer.SetFontSize(0); }, 380},
        {"draw width 0", [&] { printer.SetDrawWidth(0); }, 380},
        {"new page while a page is left",
         [&] {
             // A page-end handler that starts a new page, run while EndDoc closes the last page,
             // must be refused.
             printer.SetPageEndHandler([](ui::PrinterDevice& p) { p.NewPage(); });
             printer.Print(QStringLiteral("x"));
             printer.EndDoc();
         },
         5},
        {"a printout that cannot be written",
         [&] {
             // The parent folder does not exist, so opening the output file fails on the first
             // Print.
             printer.UsePdfStandIn(folder.filePath(QStringLiteral("no such folder/out.pdf")));
             printer.Print(QStringLiteral("x"));
         },
         482},
    };
    // After each case, KillDoc and clearing the handler reset the device, so one case's open
    // document or handler cannot affect the next.
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::RaisedErrorNumber(c.call), c.number) << c.what;
        printer.KillDoc();
        printer.SetPageEndHandler({});
    }
    // A refused value must leave the property unchanged, so the defaults must still hold after
    // every case.
    EXPECT_EQ(printer.Orientation(), vbPRORPortrait);
    EXPECT_EQ(printer.PaperSize(), vbPRPSA4);
    EXPECT_EQ(printer.Copies(), 1);
}

TEST_F(PrinterTest, printer_set_up_runs_through_the_message_seam_and_a_cancel_changes_nothing)
{
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    // The script answers dialogs in queue order: the first setup dialog is cancelled, the second
    // is confirmed, and then the print dialog is confirmed.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QStringLiteral("dlgPrinterSetup"));
    messages.queueModal([](QDialog& dialog) { dialog.accept(); }, QStringLiteral("dlgPrinterSetup"));
    messages.queueModal([](QDialog& dialog) { dialog.accept(); }, QStringLiteral("dlgPrint"));

    printer.SetOrientation(vbPRORLandscape);
    // Cancelling returns false and must keep the landscape orientation that was set before the
    // dialog opened.
    EXPECT_FALSE(printer.ShowPrinterSetup());
    EXPECT_EQ(printer.Orientation(), vbPRORLandscape);
    EXPECT_TRUE(printer.ShowPrinterSetup());
    EXPECT_TRUE(printer.ShowPrintDialog());

    // Confirmed with the stand-in chosen, the printout still goes to its file.
    EXPECT_TRUE(printer.IsPdfStandIn());
    EXPECT_EQ(printer.PdfPath(), pdf);
    EXPECT_EQ(printer.Orientation(), vbPRORLandscape);
    EXPECT_DOUBLE_EQ(printer.PhysicalOffsetX(), 0);
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
    // Every queued dialog must have run exactly once. Index 2 is the print dialog, whose title
    // differs from the setup dialog's.
    ASSERT_EQ(messages.dialogs().size(), 3u);
    EXPECT_EQ(messages.dialogs()[0].title, QStringLiteral("打印设置"));
    EXPECT_EQ(messages.dialogs()[0].result, QDialog::Rejected);
    EXPECT_EQ(messages.dialogs()[2].title, QStringLiteral("打印"));
}

TEST_F(PrinterTest, page_set_up_edits_the_document_margins_and_the_paper_but_not_the_printable_area)
{
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    messages.queueModal(
        [](QDialog& dialog) {
            // The dialog's "landscape" radio button is clicked directly, as a user would click it,
            // before the dialog is accepted.
            auto* landscape = dialog.findChild<QRadioButton*>(QStringLiteral("landscape"));
            ASSERT_NE(landscape, nullptr);
            landscape->click();
            dialog.accept();
        },
        QStringLiteral("dlgPageSetup"));
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QStringLiteral("dlgPageSetup"));

    QMarginsF margins(1440, 720, 1440, 720);
    EXPECT_TRUE(printer.ShowPageSetup(margins));
    // The margins come back after passing through the dialog's own units, so they only need to
    // match within a few twips.
    EXPECT_NEAR(margins.left(), 1440, 3);
    EXPECT_NEAR(margins.top(), 720, 3);
    EXPECT_EQ(printer.Orientation(), vbPRORLandscape);
    // With PDF output, the printable area remains the whole sheet even after page setup.
    EXPECT_DOUBLE_EQ(printer.ScaleWidth(), printer.Width());

    QMarginsF untouched(100, 100, 100, 100);
    // A cancelled page setup returns false and must not write to the margins it was given.
    EXPECT_FALSE(printer.ShowPageSetup(untouched));
    EXPECT_EQ(untouched, QMarginsF(100, 100, 100, 100));
    EXPECT_EQ(printer.Orientation(), vbPRORLandscape);
    EXPECT_DOUBLE_EQ(printer.PhysicalOffsetY(), 0);
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
}

TEST(PrinterDefaultTest, without_a_printer_the_default_is_the_pdf_stand_in)
{
    // The variable forces PDF output. It is saved first and cleared, so the default search sees
    // the machine's real printers.
    const QByteArray forced = qgetenv("VORLEX_PRINTER_PDF");
    qunsetenv("VORLEX_PRINTER_PDF");
    ui::PrinterDevice device;
    device.UseDefaultPrinter();
    // The expected result depends on whether the machine has any printers, so both outcomes are
    // checked.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_TRUE(device.IsPdfStandIn());
        // Each printout goes to a new file of the documents folder (or the
        // temporary folder); none has been written yet.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        EXPECT_TRUE(device.PdfFolder() == documents || device.PdfFolder() == QDir::tempPath())
            << device.PdfFolder().toStdString();
        // With a folder and no path, each printout gets its own file name when it is written.
        EXPECT_EQ(device.PdfPath(), QString());
        EXPECT_EQ(device.DeviceName(), QStringLiteral("PDF"));
    } else {
        EXPECT_FALSE(device.IsPdfStandIn());
        EXPECT_EQ(device.PdfFolder(), QString());
    }

    // The process-wide printer finds its printer the same way.
    EXPECT_FALSE(::Printer.DeviceName().isEmpty());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("forced.pdf"));
    // With the variable set to a file, that exact path is used, and folder mode is turned off.
    qputenv("VORLEX_PRINTER_PDF", path.toUtf8());
    device.UseDefaultPrinter();
    EXPECT_TRUE(device.IsPdfStandIn());
    EXPECT_EQ(device.PdfPath(), path);
    EXPECT_EQ(device.PdfFolder(), QString());
    // isNull separates "was not set" from "was set to an empty value", so the environment is
    // restored exactly.
    if (forced.isNull())
        qunsetenv("VORLEX_PRINTER_PDF");
    else
        qputenv("VORLEX_PRINTER_PDF", forced);
}

// With no printer, every printout is a file of its own in the folder, and
// the worker is told which once it has been written.
TEST_F(PrinterTest, a_missing_printers_stand_in_writes_each_printout_to_a_new_file_and_says_where)
{
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    const QString outbox = folder.filePath(QStringLiteral("printouts"));
    ASSERT_TRUE(QDir().mkpath(outbox));
    // Files of the names the printouts would take in the next seconds are
    // never replaced.
    QStringList earlier;
    const QDateTime now = QDateTime::currentDateTime();
    // Files named with the timestamp for now, now + 1 and now + 2 seconds are created first. A
    // printout written in that window would take one of these names if the device did not avoid
    // files that already exist.
    for (int second = 0; second < 3; ++second) {
        earlier << QDir(outbox).filePath(QStringLiteral("vorlex-printout-") +
                                         now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                         QStringLiteral(".pdf"));
        QFile file(earlier.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }

    printer.UsePdfFolder(outbox);
    EXPECT_TRUE(printer.IsPdfStandIn());
    EXPECT_EQ(printer.PdfFolder(), outbox);
    EXPECT_EQ(printer.PdfPath(), QString());

    const QStringList texts = {QStringLiteral("第一份凭条"), QStringLiteral("第二份凭条"), QStringLiteral("第三份凭条")};
    QStringList written;
    for (const QString& text : texts) {
        // Each printout shows one information box, so an OK answer is queued before each document.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        const int before = static_cast<int>(messages.messages().size());
        printer.PrintDocument([&](ui::PrinterDevice& p) { p.Print(text); });
        ASSERT_EQ(static_cast<int>(messages.messages().size()), before + 1);
        const QString path = printer.PdfPath();
        written << path;
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(outbox).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("vorlex-printout-"))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf")));
        // The file contains only the document's own text, so each printout is in a separate file.
        EXPECT_EQ(withoutBlanks(pdfText(path)).toStdString(), text.toStdString());

        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(box.title.toStdString(), "提示");
        EXPECT_EQ(box.icon, ui::MessageIcon::Information);
        EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
        EXPECT_EQ(box.code, QString());
        EXPECT_EQ(box.text.toStdString(),
                  QStringLiteral("没有可用的打印机，打印内容已保存为 PDF 文件：\n%1").arg(QDir::toNativeSeparators(path)).toStdString());
    }
    // removeDuplicates returns how many entries it removed, so 0 means the three printouts got
    // three different paths.
    EXPECT_EQ(written.removeDuplicates(), 0) << written.join(u' ').toStdString();
    // The files created earlier must still hold their original contents.
    for (const QString& path : earlier) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("earlier")) << path.toStdString();
    }
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
}

TEST_F(PrinterTest, a_printout_that_fails_or_is_killed_in_the_folder_tells_nothing_and_leaves_no_file)
{
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    const QString outbox = folder.filePath(QStringLiteral("printouts"));
    ASSERT_TRUE(QDir().mkpath(outbox));
    printer.UsePdfFolder(outbox);

    // A killed document and a failed document both write nothing in folder mode, so the folder
    // stays empty and no message is shown.
    printer.Print(QStringLiteral("作废"));
    printer.KillDoc();
    const auto failing = [](ui::PrinterDevice& p) {
        p.Print(QStringLiteral("出错"));
        throw RuntimeError(13, QStringLiteral("Type mismatch"));
    };
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { printer.PrintDocument(failing); }), 13);
    EXPECT_TRUE(QDir(outbox).entryList(QDir::Files).isEmpty()) << QDir(outbox).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(printer.PdfPath(), QString());
    EXPECT_TRUE(messages.messages().empty());

    // Named files, a named printer or the default put the folder aside.
    printer.UsePdfStandIn(pdf);
    EXPECT_EQ(printer.PdfFolder(), QString());
    printer.Print(QStringLiteral("指定文件"));
    printer.EndDoc();
    EXPECT_EQ(printer.PdfPath(), pdf);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(QDir(outbox).entryList(QDir::Files).isEmpty());
}

TEST_F(PrinterTest, the_preview_draws_the_document_that_prints)
{
    const auto document = [](ui::PrinterDevice& p) {
        // The footer uses PageCount, so the preview needs two passes, the same as a real printout.
        p.SetPageEndHandler([](ui::PrinterDevice& q) {
            q.SetCurrentY(q.ScaleHeight() - 600);
            q.Print(QStringLiteral("%1/%2").arg(q.Page()).arg(q.PageCount()));
        });
        for (int page = 1; page <= 3; ++page) {
            if (page > 1)
                p.NewPage();
            p.Print(QStringLiteral("预览第%1页").arg(page));
        }
    };
    ui::PrintPreview preview(printer);
    preview.SetDocument(document, ui::PageCounting::TwoPass);
    // UpdatePreview runs the document into the preview only. No PDF is written even though the
    // device has a PDF output path.
    preview.UpdatePreview();
    EXPECT_EQ(preview.PageCount(), 3);
    preview.SetCurrentPage(3);
    EXPECT_EQ(preview.CurrentPage(), 3);
    // Previewing writes no printout.
    EXPECT_FALSE(QFile::exists(pdf));

    // The document throws during layout, and the preview must raise the same error to its caller.
    preview.SetDocument([](ui::PrinterDevice& p) {
        p.Print(QStringLiteral("一页"));
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    });
    EXPECT_EQ(testsupport::RaisedErrorNumber([&] { preview.UpdatePreview(); }), vbErr::SubscriptOutOfRange);
}

}  // namespace
