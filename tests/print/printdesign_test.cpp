// The preview's column designer, its print templates, its MARC columns and
// its text, HTML and XML exports. Windows run headless; the save dialog, the
// MARC pop-up and every box are answered through the scripted message seam.

#include "print/frmFlexPrint.h"
#include "print/frmFlexPrtCustom.h"
#include "print/frmFlexPrtNode.h"
#include "print/gridtextexport.h"
#include "print/marccolumns.h"
#include "print/printdata.h"
#include "print/printtemplate.h"

#include "core/config.h"
#include "db/demomarc.h"
#include "marc/marcrecord.h"
#include "platform/text/codepage.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"
#include "tests/support/xmlreaders.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using ui::MessageAnswer;
using C = frmFlexPrtCustom;
using testsupport::Str;

// The list a caller hands over: titles in row 0, record numbers in column 0,
// cell texts "r<row>c<col>" unless given.
void HandOver(int rows, const QStringList& titles, const std::vector<QStringList>& cells = {})
{
    // Row 0 carries the titles and column 0 the record numbers, so the loops write indices 0 to
    // rows and 0 to cols; the two globals record only the data counts, without the heading row or
    // the number column.
    const int cols = static_cast<int>(titles.size());
    gvarPrintData.ReDim(rows, cols);
    glngPrintRows = rows;
    glngPrintCols = cols;
    // Titles fill row 0 from column 1, so titles {"题名","作者"} give (0,1)="题名" and (0,2)="作者".
    for (int j = 1; j <= cols; ++j)
        gvarPrintData(0, j) = titles.at(j - 1);
    // Data rows run from 1 to rows; row i gets its number i as text in column 0.
    for (int i = 1; i <= rows; ++i) {
        gvarPrintData(i, 0) = QString::number(i);
        // Row i takes cells[i-1] when given, and each given row must have one entry per title;
        // otherwise the text is "r<row>c<col>", so HandOver(2, three titles) puts "r2c3" at (2,3).
        for (int j = 1; j <= cols; ++j)
            gvarPrintData(i, j) = i - 1 < static_cast<int>(cells.size()) ? cells[i - 1].at(j - 1)
                                                                         : QStringLiteral("r%1c%2").arg(i).arg(j);
    }
}

// Decodes with the workstation code page, the same one the exports write in; an unopenable file
// yields the marker "<missing>", so a comparison fails instead of the test stopping.
QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return text::FromCodePage(file.readAll());
}

// Starts at grid row 2, where the data begins: rows 0 and 1 are heading rows, and the tests set
// the first data cell at row 2.
QStringList Column(const ui::Grid& grid, int col)
{
    QStringList texts;
    for (int r = 2; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

// The settings grid has one header row, and each row below it stands for one print column; ColKey
// holds the title of the list column it came from, and is empty for a column the worker added.
QStringList Keys(const ui::Grid& setup)
{
    QStringList keys;
    for (int r = 1; r < setup.Rows(); ++r)
        keys << setup.TextMatrix(r, C::ColKey);
    return keys;
}

// `messages` comes from WindowTest and answers every box and modal dialog from a script; `client`
// lives as long as the fixture, and `folder` takes the exported files and the print device's PDF.
class PrintDesignTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every export path is built under this temporary folder, so the test stops here if the
        // folder could not be made.
        ASSERT_TRUE(folder.isValid());
    }

    // A preview made and loaded as a list window makes it.
    frmFlexPrint* Preview(const QString& app = QStringLiteral("借阅清单"), qint16 simplePrint = 0)
    {
        // Both fields are set before anything reads them: m_iSimplePrint 1 stands for a list
        // without record numbers, and m_strApp is the report title that names the template files.
        auto* window = new frmFlexPrint;
        window->m_iSimplePrint = simplePrint;
        window->m_strApp = app;
        // Boxes 0 to 6 get "框0" to "框6", the texts the text golden and the HTML checks look for.
        for (int k = 0; k <= 6; ++k)
            window->lblInfo(k)->setText(QStringLiteral("框%1").arg(k));
        // Printing is sent to a PDF in the temporary folder, so no printer is needed.
        window->PrintDevice().UsePdfStandIn(folder.filePath(QStringLiteral("preview.pdf")));
        return window;
    }

    QString Path(const QString& name) const { return folder.filePath(name); }

    // The worker types the path into the save dialog, or cancels it.
    void AnswerFileDialog(const QString& path)
    {
        // The handler runs when a modal dialog named "dlgFile" opens; an empty path rejects it, as
        // a worker pressing Cancel would.
        messages.queueModal(
            [path](QDialog& dialog) {
                auto& files = static_cast<QFileDialog&>(dialog);
                if (path.isEmpty()) {
                    files.reject();
                    return;
                }
                // Selecting the file and accepting hands the chosen path back to the export that
                // opened the dialog.
                files.selectFile(path);
                static_cast<QDialog&>(files).accept();
            },
            QStringLiteral("dlgFile"));
    }

    // Queues OK for the box that reports a finished export, passing the expected text along with
    // the answer.
    void ExpectDone() { messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("文件导出完毕！")}); }

    testsupport::TestClientFolder client;
    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// Exports

TEST_F(PrintDesignTest, the_text_export_writes_the_heading_and_the_visible_columns_from_row_two)
{
    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者"), QStringLiteral("价格")});
    frmFlexPrint* window = Preview();
    // Hiding column 2 (作者) keeps it out of the export: the golden holds only 题名 and 价格.
    window->grdOrder().SetColHidden(2, true);
    // Row 2 is the first data row; a "|" inside a cell is written as it stands, which gives the
    // golden line "r1c1|a|b".
    window->grdOrder().SetTextMatrix(2, 3, QStringLiteral("a|b"));

    AnswerFileDialog(Path(QStringLiteral("list.txt")));
    ExpectDone();
    // Item 1 is the text export.
    window->menuExp_Click(1);

    // The golden is box 0, a rule of 81 '=', boxes 1 to 5, the same rule again, then the titles
    // and each row joined by "|" with CR LF. Box 6 and the record numbers are left out.
    const QString bar(81, u'=');
    const QString golden = QStringLiteral("框0\r\n") + bar + QStringLiteral("\r\n框1\r\n框2\r\n框3\r\n框4\r\n框5\r\n") + bar +
                           QStringLiteral("\r\n题名|价格\r\nr1c1|a|b\r\nr2c1|r2c3\r\n");
    EXPECT_EQ(Str(ReadAll(Path(QStringLiteral("list.txt")))), Str(golden));
    // In the workstation's code page.
    QFile file(Path(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes must equal the golden encoded in the code page, not only the decoded text.
    EXPECT_EQ(file.readAll(), text::ToCodePage(golden));
}

TEST_F(PrintDesignTest, the_text_export_asks_before_replacing_a_file_and_html_and_xml_replace_without_asking)
{
    HandOver(1, {QStringLiteral("题名")});
    frmFlexPrint* window = Preview();
    // item is the export menu entry (1 text, 4 HTML, 5 XML), and asks says whether that export
    // asks before replacing a file.
    struct Case {
        int item;
        QString file;
        bool asks;
    };
    for (const Case& c : {Case{1, QStringLiteral("old.txt"), true}, Case{4, QStringLiteral("old.html"), false},
                          Case{5, QStringLiteral("old.xml"), false}}) {
        SCOPED_TRACE(c.item);
        const QString path = Path(c.file);
        {
            // Each case starts from a file that already holds "old", so we can tell a replaced
            // file from one left alone.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        AnswerFileDialog(path);
        // For the text export, Cancel answers the replace question, so the old content must stay;
        // HTML and XML get only the completion box.
        if (c.asks)
            messages.queueAnswer(MessageAnswer::Cancel);
        else
            ExpectDone();
        window->menuExp_Click(c.item);
        // The file keeps "old" exactly when the export asked and was cancelled.
        EXPECT_EQ(ReadAll(path) == QLatin1String("old"), c.asks);
        // The question: a warning with OK and Cancel.
        if (c.asks) {
            EXPECT_EQ(messages.messages().back().buttons, ui::MessageButtons::OkCancel);
            EXPECT_EQ(messages.messages().back().defaultButton, MessageAnswer::Cancel);
        }
    }
    // A cancelled dialog writes nothing, even after a name was chosen before.
    AnswerFileDialog(QString());
    window->menuExp_Click(4);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("old.html.html"))));
}

TEST_F(PrintDesignTest, html_escapes_markup_and_ampersands_in_cells_and_boxes)
{
    // Titles, cells and box 0 hold markup, an ampersand and quotes, so every path the HTML writer
    // takes for text gets checked for escaping.
    HandOver(2, {QStringLiteral("题名"), QStringLiteral("<i>备注</i>")},
             {{QStringLiteral("<b>粗</b>"), QStringLiteral("A & B")}, {QStringLiteral("x'y\""), QStringLiteral("c")}});
    frmFlexPrint* window = Preview();
    window->lblInfo(0)->setText(QStringLiteral("<script>标题</script>"));
    // Box 6 gets text of its own so the check on the information line can show it is left out.
    window->lblInfo(6)->setText(QStringLiteral("第六框"));

    AnswerFileDialog(Path(QStringLiteral("list.html")));
    ExpectDone();
    window->menuExp_Click(4);

    const QString html = ReadAll(Path(QStringLiteral("list.html")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><head> <meta http-equiv=Content-Type")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table><br></body></html>\r\n")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    // Data cells and title cells alike come out as td elements of class c2, with <, > and &
    // escaped.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class='c2'>&lt;b&gt;粗&lt;/b&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class='c2'>A &amp; B</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class='c2'>&lt;i&gt;备注&lt;/i&gt;</td>")));
    // Either form of the single quote is accepted; only the double quote must become &quot;.
    EXPECT_TRUE(html.contains(QStringLiteral("x&#39;y&quot;")) || html.contains(QStringLiteral("x'y&quot;")));
    // Box 0 becomes the size-5 heading, escaped like the cells.
    EXPECT_TRUE(html.contains(QStringLiteral("size='5'>&lt;script&gt;标题&lt;/script&gt;</font>")));
    // The information line: boxes 1 to 5 (not 6), one blank between.
    EXPECT_TRUE(html.contains(QStringLiteral("size='3.5'>框1 框2 框3 框4 框5</font>")));
    // One title row plus two data rows.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3);
}

TEST_F(PrintDesignTest, xml_is_well_formed_with_root_aa_and_one_bb_per_data_row)
{
    HandOver(3, {QStringLiteral("题名"), QStringLiteral("作者"), QStringLiteral("价格")},
             {{QStringLiteral("<b>"), QStringLiteral("A & B"), QStringLiteral("1")},
              {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("2")},
              {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("3")}});
    frmFlexPrint* window = Preview();
    // Column 3 (价格) is hidden, so each bb element should hold only two cells.
    window->grdOrder().SetColHidden(3, true);

    AnswerFileDialog(Path(QStringLiteral("list.xml")));
    ExpectDone();
    window->menuExp_Click(5);

    QFile file(Path(QStringLiteral("list.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // depth counts open elements: 1 is the root, 2 a row, 3 a cell.
    int depth = 0;
    int rows = 0;
    QString root;
    QStringList cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 1)
                root = xml.name().toString();
            else if (depth == 2) {
                EXPECT_EQ(xml.name().toString(), QStringLiteral("bb"));
                ++rows;
            } else if (depth == 3) {
                // readElementText consumes the cell's end element, so the loop never sees it and
                // the depth has to be lowered here.
                cells << xml.readElementText();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // A parse error would mean the markup in the cells was written unescaped.
    ASSERT_FALSE(xml.hasError()) << Str(xml.errorString());
    EXPECT_EQ(Str(root), "aa");
    EXPECT_EQ(rows, 3);
    // The hidden column and the row numbers are not there.
    EXPECT_EQ(cells, (QStringList{QStringLiteral("<b>"), QStringLiteral("A & B"), QStringLiteral("x"),
                                  QStringLiteral("y"), QStringLiteral("p"), QStringLiteral("q")}));
}

// Titles that are letters or numbers to Qt but no XML name may hold, titles
// that give the same name, and cells with a CR or a control character: the
// export ends with its closing box, and the file reads in expat and libxml2
// with one name per column and the cells as they were.
TEST_F(PrintDesignTest, xml_reads_in_strict_readers_whatever_the_titles_and_cells_hold)
{
    // U+FFFD is what the strict readers must get back for characters that XML cannot carry.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    struct Case {
        const char* label;
        QStringList titles;
        QStringList cells;
        QStringList names;
        QStringList readBack;
    };
    // In "titles", a second 题名 becomes 题名_2, characters that cannot appear in an XML name become
    // "_", and 单价½ becomes 单价__2 after 单价² took 单价_. In "cells", CR and CR LF survive, while the
    // control characters, U+FFFE and a lone low surrogate each read back as U+FFFD.
    const std::vector<Case> cases = {
        {"titles",
         {QStringLiteral("题名"), QStringLiteral("单价²"), QStringLiteral("单价½"), QStringLiteral("Ⅻ"), QStringLiteral("题名")},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")},
         {QStringLiteral("题名"), QStringLiteral("单价_"), QStringLiteral("单价__2"), QStringLiteral("_"), QStringLiteral("题名_2")},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}},
        {"cells",
         {QStringLiteral("题名"), QStringLiteral("索书号"), QStringLiteral("价格")},
         {QStringLiteral("a\rb\r\nc"), QStringLiteral("x") + QChar(0x01) + QChar(0x1B) + QChar(0xFFFE),
          QString(QChar(0xDC00)) + QStringLiteral("<&>")},
         {QStringLiteral("题名"), QStringLiteral("索书号"), QStringLiteral("价格")},
         {QStringLiteral("a\rb\r\nc"), QStringLiteral("x") + fffd + fffd + fffd, fffd + QStringLiteral("<&>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HandOver(1, c.titles, {c.cells});
        frmFlexPrint* window = Preview();
        const QString path = Path(QString::fromLatin1(c.label) + QStringLiteral(".xml"));
        AnswerFileDialog(path);
        ExpectDone();
        window->menuExp_Click(5);

        // XmllintRefusals gives libxml2's complaints about each file; an empty join means it read
        // the file without complaint.
        EXPECT_EQ(testsupport::XmllintRefusals({path}).join(u'\n').toStdString(), "");
        const testsupport::XmlReading reading = testsupport::ReadWithExpat(path);
        // Without expat's reading there are no elements to compare, so this case moves on to the
        // next.
        if (!reading.read) {
            ADD_FAILURE() << "expat: " << Str(reading.error);
            continue;
        }
        QStringList names;
        QStringList texts;
        for (const testsupport::XmlElement& element : reading.elements) {
            // Elements at depth 3 are the cells; their names are what the export made of the
            // column titles.
            if (element.depth == 3) {
                names << element.name;
                texts << element.text;
            }
        }
        EXPECT_EQ(Str(names.join(u'|')), Str(c.names.join(u'|')));
        EXPECT_EQ(Str(texts.join(u'|')), Str(c.readBack.join(u'|')));
    }
}

TEST_F(PrintDesignTest, a_failed_export_reports_and_leaves_no_file)
{
    HandOver(1, {QStringLiteral("题名")});
    frmFlexPrint* window = Preview();
    // A folder that is a file: nothing can be written below it.
    {
        // A plain file named "blocker" makes "blocker/list.out" a path below a file, so opening it
        // must fail for every export.
        QFile blocker(Path(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    for (const int item : {1, 4, 5}) {
        SCOPED_TRACE(item);
        const QString path = Path(QStringLiteral("blocker/list.out"));
        AnswerFileDialog(path);
        // OK answers the error box that each failed export has to show.
        messages.queueAnswer(MessageAnswer::Ok);
        window->menuExp_Click(item);
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_FALSE(QFile::exists(path));
    }
    // The failed exports leave nothing behind in the folder: "blocker" is still its only file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});
}

// ---------------------------------------------------------------------------
// The column designer

TEST_F(PrintDesignTest, designer_operations)
{
    // select is the settings row pressed on its handle; keys, selected, upDown and del are the
    // expected key column, selected row and button states afterwards.
    struct Case {
        const char* name;
        int select;  // settings row clicked on its handle; 0 a click elsewhere
        std::function<void(C&)> act;
        QStringList keys;
        int selected;
        bool upDown;
        bool del;
    };
    // Rows 1 to 3 come from the three list columns and carry their titles as keys; row 4 is the
    // added column, with an empty key.
    const QStringList start{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QString()};
    const Case cases[] = {
        {"a click on a list row enables moving, not deleting", 2, [](C&) {}, start, 2, true, false},
        {"a click on the custom row enables deleting", 4, [](C&) {}, start, 4, true, true},
        {"a click elsewhere selects nothing", 0, [](C&) {}, start, 0, false, false},
        {"up on row 1 does nothing", 1, [](C& d) { d.cmdUp_Click(); }, start, 1, true, false},
        {"up moves the row with its settings", 3, [](C& d) { d.cmdUp_Click(); },
         {QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("乙"), QString()}, 2, true, false},
        {"down on the last row does nothing", 4, [](C& d) { d.cmdDown_Click(); }, start, 4, true, true},
        {"down moves the row", 1, [](C& d) { d.cmdDown_Click(); },
         {QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙"), QString()}, 2, true, false},
        {"a list row is not deleted", 2, [](C& d) { d.cmdDel_Click(); }, start, 2, true, false},
        {"the custom row is deleted", 4, [](C& d) { d.cmdDel_Click(); }, start.mid(0, 3), 0, false, false},
    };
    HandOver(2, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    frmFlexPrint* window = Preview();
    ui::Grid& grid = window->grdOrder();
    // A custom column the worker added: no key.
    grid.SetCols(5);
    grid.SetTextMatrix(0, 4, QStringLiteral("自定义列"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The designer is read again from the grid in every case, so each case starts from the
        // order in `start` and not from the moves of the case before.
        C& designer = C::Of(*window);
        designer.subReadGrid(grid);
        ui::Grid& setup = *designer.grdSetup;
        // A press in column 0 of a row is a click on its handle; row 2's title cell stands for a
        // click elsewhere.
        if (c.select > 0)
            designer.grdSetup_MouseDown(1, c.select, 0);
        else
            designer.grdSetup_MouseDown(1, 2, C::ColTitle);
        c.act(designer);
        EXPECT_EQ(Keys(setup), c.keys);
        EXPECT_EQ(designer.SelectedRow(), c.selected);
        EXPECT_EQ(designer.cmdUp->isEnabled(), c.upDown);
        EXPECT_EQ(designer.cmdDown->isEnabled(), c.upDown);
        EXPECT_EQ(designer.cmdDel->isEnabled(), c.del);
        if (c.selected > 0) {
            // The selected row is painted with kSelectedBack; column 2 is one of its cells.
            EXPECT_EQ(setup.CellBackColor(c.selected, 2), C::kSelectedBack);
        }
        // The moved rows keep their source columns.
        for (int r = 1; r < setup.Rows(); ++r) {
            const QString key = setup.TextMatrix(r, C::ColKey);
            const int k = key.isEmpty() ? 0 : QStringLiteral("甲乙丙").indexOf(key) + 1;
            EXPECT_EQ(setup.RowData(r).toInt(), k) << r;
        }
    }
}

TEST_F(PrintDesignTest, ok_rebuilds_the_print_grid_and_a_custom_column_keeps_its_typed_cells)
{
    // The rows are handed over as B, C, A, so a sort and the list's own order give different
    // results.
    HandOver(3, {QStringLiteral("题名"), QStringLiteral("作者")},
             {{QStringLiteral("B书"), QStringLiteral("乙")},
              {QStringLiteral("C书"), QStringLiteral("丙")},
              {QStringLiteral("A书"), QStringLiteral("甲")}});
    frmFlexPrint* window = Preview();
    ui::Grid& grid = window->grdOrder();
    // A fourth grid column, 备注, is added with cells typed by hand in rows 2 to 4; the list has no
    // data for it.
    grid.SetCols(4);
    grid.SetTextMatrix(0, 3, QStringLiteral("备注"));
    grid.SetTextMatrix(2, 3, QStringLiteral("注B"));
    grid.SetTextMatrix(3, 3, QStringLiteral("注C"));
    grid.SetTextMatrix(4, 3, QStringLiteral("注A"));
    // The worker sorted the rows by title first.
    grid.SortRows(1, ui::flexSortGenericAscending);
    ASSERT_EQ(Column(grid, 3), (QStringList{QStringLiteral("注A"), QStringLiteral("注B"), QStringLiteral("注C")}));

    // The worker clears 作者, retitles and sorts 题名, right-aligns 备注 and
    // turns the row numbers off.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& d = static_cast<C&>(dialog);
            ui::Grid& setup = *d.grdSetup;
            setup.SetCellChecked(2, C::ColPrint, false);
            setup.SetTextMatrix(1, C::ColTitle, QStringLiteral("书名"));
            setup.SetTextMatrix(1, C::ColSort, QStringLiteral("2"));
            setup.SetTextMatrix(3, C::ColAlign, QStringLiteral("2"));
            d.chkOrder->setChecked(false);
            d.cmdOK->click();
        },
        QStringLiteral("frmFlexPrtCustom"));
    window->menuFields_Click();

    // The column the worker cleared stays in the grid, hidden, so the column count is unchanged.
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_EQ(Str(grid.TextMatrix(0, 1)), "书名");
    // Row 0 shows the new title while row 1 keeps the list's own title 题名.
    EXPECT_EQ(Str(grid.TextMatrix(1, 1)), "题名");
    // Rows back in the list's order; the custom cells went with their rows.
    EXPECT_EQ(Column(grid, 1), (QStringList{QStringLiteral("B书"), QStringLiteral("C书"), QStringLiteral("A书")}));
    EXPECT_EQ(Column(grid, 3), (QStringList{QStringLiteral("注B"), QStringLiteral("注C"), QStringLiteral("注A")}));
    EXPECT_EQ(Str(grid.TextMatrix(0, 3)), "备注");
    EXPECT_TRUE(grid.ColHidden(2));
    // The sort choice is stored on the column as descending.
    EXPECT_EQ(grid.ColSort(1), ui::flexSortGenericDescending);
    EXPECT_EQ(grid.CellAlignment(2, 3), ui::flexAlignRightCenter);
    // With row numbers off, column 0 is hidden and tagged "Hide", m_iAddOrder drops to 0 and row 1
    // is hidden.
    EXPECT_TRUE(grid.ColHidden(0));
    EXPECT_EQ(grid.ColData(0).toString(), QStringLiteral("Hide"));
    EXPECT_EQ(window->m_iAddOrder, 0);
    EXPECT_TRUE(grid.RowHidden(1));

    // Reopened: the unchecked column shows unchecked; checking it brings it back.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& d = static_cast<C&>(dialog);
            // The designer still shows the column cleared on the first OK, so it has kept its
            // state between the two openings.
            EXPECT_FALSE(d.grdSetup->CellChecked(2, C::ColPrint));
            d.grdSetup->SetCellChecked(2, C::ColPrint, true);
            d.chkOrder->setChecked(true);
            d.cmdOK->click();
        },
        QStringLiteral("frmFlexPrtCustom"));
    window->menuFields_Click();
    EXPECT_FALSE(grid.ColHidden(2));
    // The column comes back with the list's authors in hand-over order.
    EXPECT_EQ(Column(grid, 2), (QStringList{QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("甲")}));
    // Row numbers on again: column 0 holds 1 to 3 and m_iAddOrder is 1.
    EXPECT_EQ(Column(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(window->m_iAddOrder, 1);
}

TEST_F(PrintDesignTest, a_click_on_a_rows_handle_selects_it_and_a_click_elsewhere_lets_it_go)
{
    HandOver(2, {QStringLiteral("甲"), QStringLiteral("乙")});
    frmFlexPrint* window = Preview();
    C& designer = C::Of(*window);
    designer.subReadGrid(window->grdOrder());
    // The designer must be shown for the clicks below to reach its viewports.
    designer.show();
    ui::Grid& setup = *designer.grdSetup;
    QHeaderView* handles = setup.verticalHeader();
    // Row 2 is the second row below the fixed header row.
    const int y = handles->sectionViewportPosition(1) + handles->sectionSize(1) / 2;
    QTest::mouseClick(handles->viewport(), Qt::LeftButton, {}, QPoint(handles->width() / 2, y));
    EXPECT_EQ(designer.SelectedRow(), 2);
    EXPECT_TRUE(designer.cmdUp->isEnabled());
    EXPECT_EQ(setup.CellBackColor(2, C::ColAlign), C::kSelectedBack);

    // Model index (0, ColTitle-1) is grid row 1's title cell, since model rows and columns are one
    // lower than the grid's.
    const QRect title = setup.visualRect(setup.model()->index(0, C::ColTitle - 1));
    QTest::mouseClick(setup.viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(designer.SelectedRow(), 0);
    EXPECT_FALSE(designer.cmdUp->isEnabled());
    // Letting the row go also clears its highlight.
    EXPECT_NE(setup.CellBackColor(2, C::ColAlign), C::kSelectedBack);
    designer.hide();
}

TEST_F(PrintDesignTest, the_preview_keeps_one_designer_with_its_check_box_until_it_is_closed)
{
    HandOver(1, {QStringLiteral("题名")});
    frmFlexPrint* window = Preview();
    // C::Of hands out the preview's designer, creating one when there is none.
    C& first = C::Of(*window);
    first.chkOrder->setChecked(false);
    // A second call returns the same instance, so the check box keeps the state the worker left it
    // in.
    EXPECT_EQ(&C::Of(*window), &first);
    EXPECT_FALSE(C::Of(*window).chkOrder->isChecked());
    // After Unload a fresh designer is made, and its check box is ticked again.
    first.Unload();
    C& second = C::Of(*window);
    EXPECT_NE(&second, &first);
    EXPECT_EQ(&C::Of(*window), &second);
    EXPECT_TRUE(second.chkOrder->isChecked());
}

TEST_F(PrintDesignTest, a_new_marc_row_stays_with_its_key_and_goes_again_when_the_popup_is_left)
{
    HandOver(1, {QStringLiteral("题名")});
    frmFlexPrint* window = Preview();
    C& designer = C::Of(*window);
    designer.subReadGrid(window->grdOrder());
    ui::Grid& setup = *designer.grdSetup;

    // Leaving the pop-up adds no row: the setup still holds only its header and 题名.
    messages.queueModal([](QDialog& dialog) { static_cast<frmFlexPrtNode&>(dialog).reject(); },
                        QStringLiteral("frmFlexPrtNode"));
    designer.cmdNewMarc_Click();
    EXPECT_EQ(setup.Rows(), 2);

    messages.queueModal(
        [](QDialog& dialog) {
            auto& popup = static_cast<frmFlexPrtNode&>(dialog);
            // "200a" typed in txtCN becomes the key "200a;.", with the part after ";" left empty.
            popup.txtCN->setText(QStringLiteral("200a"));
            QTest::keyClick(popup.txtCN, Qt::Key_Return);
        },
        QStringLiteral("frmFlexPrtNode"));
    designer.cmdNewMarc_Click();
    ASSERT_EQ(setup.Rows(), 3);
    EXPECT_EQ(Str(setup.TextMatrix(2, C::ColKey)), "200a;.");
    // A new MARC row is printed, unsorted ("0") and 900 wide, and RowData 0 marks that no list
    // column stands behind it.
    EXPECT_TRUE(setup.CellChecked(2, C::ColPrint));
    EXPECT_EQ(Str(setup.TextMatrix(2, C::ColSort)), "0");
    EXPECT_EQ(setup.CellData(2, C::ColWidth).toInt(), 900);
    EXPECT_EQ(setup.RowData(2).toInt(), 0);

    // With a list that carries no record numbers there is no MARC button.
    frmFlexPrint* simple = Preview(QStringLiteral("简单"), 1);
    EXPECT_TRUE(C::Of(*simple).cmdNewMarc->isHidden());
}

// ---------------------------------------------------------------------------
// Templates

TEST_F(PrintDesignTest, a_template_saved_and_applied_to_a_fresh_preview_brings_the_layout_back)
{
    const QStringList titles{QStringLiteral("题名"), QStringLiteral("作者"), QStringLiteral("价格"),
                             QStringLiteral("数量")};
    const std::vector<QStringList> cells{
        {QStringLiteral("书一"), QStringLiteral("丁"), QStringLiteral("10"), QStringLiteral("1")},
        {QStringLiteral("书二"), QStringLiteral("乙"), QStringLiteral("20"), QStringLiteral("2")},
        {QStringLiteral("书三"), QStringLiteral("甲"), QStringLiteral("30"), QStringLiteral("3")},
        {QStringLiteral("书四"), QStringLiteral("丙"), QStringLiteral("40"), QStringLiteral("4")}};
    // The authors 丁, 乙, 甲, 丙 are out of order, so the author sort saved below visibly reorders the
    // rows.
    HandOver(4, titles, cells);
    frmFlexPrint* first = Preview(QStringLiteral("借阅清单"));
    ui::Grid& grid = first->grdOrder();
    grid.SetBackColor(0x00FFEEDD);

    C& designer = C::Of(*first);
    designer.subReadGrid(grid);
    ui::Grid& setup = *designer.grdSetup;
    // Pressing row 3's handle selects 价格, and moving it up gives 题名, 价格, 作者, 数量.
    designer.grdSetup_MouseDown(1, 3, 0);
    designer.cmdUp_Click();  // 题名, 价格, 作者, 数量
    setup.SetTextMatrix(1, C::ColTitle, QStringLiteral("书|名"));
    // Alignment "1" on 题名 comes back as centre-centre after the template is applied.
    setup.SetTextMatrix(1, C::ColAlign, QStringLiteral("1"));
    setup.SetCellData(2, C::ColWidth, 2100);
    // Row 3 is now 作者; sort "1" comes back as ascending. Row 4, 数量, is cleared and should vanish.
    setup.SetTextMatrix(3, C::ColSort, QStringLiteral("1"));
    setup.SetCellChecked(4, C::ColPrint, false);
    designer.chkOrder->setChecked(false);
    designer.cmdOK_Click();
    // cmdOK_Click has already rebuilt the grid, so 价格, now column 2, has width 2100 before the
    // save.
    ASSERT_EQ(grid.ColWidth(2), 2100);

    QFont titleFont = first->lblInfo(0)->font();
    titleFont.setBold(true);
    titleFont.setPointSize(17);
    first->lblInfo(0)->setFont(titleFont);
    first->lblInfo(0)->setText(QStringLiteral("年度借阅清单"));
    // Box 0 is styled and tagged "Hide", box 3 is tagged "Hide", box 2 is set red in BGR, and box
    // 5 is made italic, so each property can be checked after applying.
    frmFlexPrint::SetBoxTag(*first->lblInfo(0), QStringLiteral("Hide"));
    frmFlexPrint::SetBoxTag(*first->lblInfo(3), QStringLiteral("Hide"));
    QPalette red = first->lblInfo(2)->palette();
    red.setColor(QPalette::WindowText, ui::ColorFromBgr(0x0000FF));
    first->lblInfo(2)->setPalette(red);
    QFont italic = first->lblInfo(5)->font();
    italic.setItalic(true);
    first->lblInfo(5)->setFont(italic);
    // Box 7 is a free box; the template must leave it out.
    first->LoadInfoBox(7)->setText(QStringLiteral("自由文字"));
    first->SetDocMargins(QMarginsF(1000, 800, 900, 700));
    first->PrintDevice().SetOrientation(vbPRORLandscape);

    // One save writes a copy under each of the two template folders, plus a ".txt" copy next to
    // the second.
    ASSERT_TRUE(SaveUserTemplate(*first));
    const QString f2 = PrintTemplateFolder2() + QStringLiteral("借阅清单");
    EXPECT_TRUE(QFile::exists(PrintTemplateFolder1() + QStringLiteral("借阅清单")));
    EXPECT_TRUE(QFile::exists(f2));
    // The "|" inside the title is escaped in the text copy.
    EXPECT_TRUE(ReadAll(f2 + QStringLiteral(".txt")).contains(QStringLiteral("题名|书\\|名|-1|0|1|")));
    first->Unload();

    HandOver(4, titles, cells);
    frmFlexPrint* fresh = Preview(QStringLiteral("借阅清单"));
    // Portrait is set first so that the landscape found later can only have come from the
    // template.
    fresh->PrintDevice().SetOrientation(vbPRORPortrait);
    ui::Grid& again = fresh->grdOrder();
    ASSERT_TRUE(CustomPrint(*fresh));

    // Columns, titles and print flags: the unchecked column is gone.
    ASSERT_EQ(again.Cols(), 4);
    EXPECT_EQ(Str(again.TextMatrix(0, 1)), "书|名");
    EXPECT_EQ(Str(again.TextMatrix(0, 2)), "价格");
    EXPECT_EQ(Str(again.TextMatrix(0, 3)), "作者");
    EXPECT_EQ(Str(again.TextMatrix(1, 3)), "作者");
    // Sorted by 作者 ascending, the other columns moved with their rows.
    EXPECT_EQ(again.ColSort(3), ui::flexSortGenericAscending);
    // Ascending by code point: 丁 U+4E01, 丙 U+4E19, 乙 U+4E59, 甲 U+7532. The prices follow their
    // rows as 10, 40, 20, 30.
    EXPECT_EQ(Column(again, 3), (QStringList{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("乙"),
                                             QStringLiteral("甲")}));
    EXPECT_EQ(Column(again, 2), (QStringList{QStringLiteral("10"), QStringLiteral("40"), QStringLiteral("20"),
                                             QStringLiteral("30")}));
    EXPECT_EQ(again.CellAlignment(2, 1), ui::flexAlignCenterCenter);
    EXPECT_EQ(again.ColWidth(2), 2100);
    EXPECT_EQ(again.BackColor(), 0x00FFEEDD);
    // Row numbers off.
    EXPECT_TRUE(again.ColHidden(0));
    EXPECT_EQ(fresh->m_iAddOrder, 0);
    EXPECT_FALSE(C::Of(*fresh).chkOrder->isChecked());
    EXPECT_TRUE(again.RowHidden(1));

    // Box 0 keeps its text and stays hidden; boxes 1 to 6 keep this list's texts.
    EXPECT_EQ(Str(fresh->lblInfo(0)->text()), "年度借阅清单");
    EXPECT_EQ(Str(frmFlexPrint::BoxTag(*fresh->lblInfo(0))), "Hide");
    EXPECT_TRUE(fresh->lblInfo(0)->font().bold());
    EXPECT_EQ(fresh->lblInfo(0)->font().pointSize(), 17);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(Str(fresh->lblInfo(k)->text()), Str(QStringLiteral("框%1").arg(k))) << k;
    EXPECT_EQ(Str(frmFlexPrint::BoxTag(*fresh->lblInfo(3))), "Hide");
    EXPECT_EQ(Str(frmFlexPrint::BoxTag(*fresh->lblInfo(4))), "");
    // ColorFromBgr(0x0000FF) is red, and the applied box gives back the same BGR value.
    EXPECT_EQ(ui::BgrFromColor(fresh->lblInfo(2)->palette().color(QPalette::WindowText)), 0x0000FF);
    EXPECT_TRUE(fresh->lblInfo(5)->font().italic());
    EXPECT_FALSE(fresh->lblInfo(4)->font().italic());
    // Free boxes are not part of a template.
    EXPECT_EQ(fresh->LastBox(), 0);
    // Page settings and margins.
    EXPECT_EQ(fresh->DocMargins(), QMarginsF(1000, 800, 900, 700));
    EXPECT_EQ(fresh->PrintDevice().Orientation(), vbPRORLandscape);
}

TEST_F(PrintDesignTest, a_second_save_adds_a_style_column_and_the_apply_takes_the_last)
{
    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
    frmFlexPrint* window = Preview(QStringLiteral("两次"));
    // A title with a line break loses its CR LF in the text copy, which wins.
    window->grdOrder().SetTextMatrix(0, 1, QStringLiteral("题\r\n名"));
    ASSERT_TRUE(SaveUserTemplate(*window));
    window->lblInfo(0)->setText(QStringLiteral("第二次"));
    // A second save with a different box 0 text, so we can tell which save applying takes.
    ASSERT_TRUE(SaveUserTemplate(*window));
    // Two columns: three real rows, four hidden fillers up to row 6.
    const ui::Grid& setup = *C::Of(*window).grdSetup;
    // Each save added one style column to the settings grid.
    EXPECT_EQ(setup.Cols(), C::SetupCols + 2);
    // Two list columns fill rows 1 and 2; rows 3 to 6 are hidden fillers.
    ASSERT_EQ(setup.Rows(), 7);
    EXPECT_FALSE(setup.RowHidden(2));
    EXPECT_TRUE(setup.RowHidden(3));
    EXPECT_TRUE(setup.RowHidden(6));
    window->Unload();

    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
    frmFlexPrint* fresh = Preview(QStringLiteral("两次"));
    ASSERT_TRUE(CustomPrint(*fresh));
    // Applying takes the last save's box text.
    EXPECT_EQ(Str(fresh->lblInfo(0)->text()), "第二次");
    EXPECT_EQ(Str(fresh->grdOrder().TextMatrix(0, 1)), "题名");
    // The fillers made no columns.
    EXPECT_EQ(fresh->grdOrder().Cols(), 3);
}

TEST_F(PrintDesignTest, applying_without_a_template_or_with_a_list_too_narrow_reports_the_damage)
{
    HandOver(2, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    frmFlexPrint* window = Preview(QStringLiteral("无模板"));
    // No template exists under "无模板", so applying reports the damage as an error and leaves the
    // grid's four columns alone.
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("配置文件不存在或被破坏")});
    EXPECT_FALSE(CustomPrint(*window));
    EXPECT_EQ(window->grdOrder().Cols(), 4);
    EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);

    // Saved with three columns, applied to the same title with two.
    window->m_strApp = QStringLiteral("窄");
    ASSERT_TRUE(SaveUserTemplate(*window));
    window->Unload();
    HandOver(2, {QStringLiteral("甲"), QStringLiteral("乙")});
    frmFlexPrint* narrow = Preview(QStringLiteral("窄"));
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("配置文件不存在或被破坏")});
    EXPECT_FALSE(CustomPrint(*narrow));
}

// Every file under a folder with its bytes, by its path below the folder.
std::map<QString, QByteArray> FilesUnder(const QString& root)
{
    std::map<QString, QByteArray> files;
    // Walks subfolders and takes in hidden and system files too; a file that cannot be opened is
    // recorded as "<unreadable>", so a change still shows in the comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

QString WithNul(const QString& before, const QString& after)
{
    // Builds a title with U+0000 between the two parts.
    return before + QChar(u'\0') + after;
}

TEST_F(PrintDesignTest, a_report_title_that_names_no_file_is_reported_by_save_and_apply_and_writes_nothing)
{
    // Each title must be refused both when saving and when applying, with the reason as the start
    // of the error text.
    const struct {
        QString title;
        const char* reason;
    } cases[] = {
        {QString(), "报表标题为空"},
        {QStringLiteral("."), "报表标题“.”是文件夹的名字"},
        {QStringLiteral(".."), "报表标题“..”是文件夹的名字"},
        {WithNul(QStringLiteral("借阅"), QStringLiteral("清单")), "报表标题含有空字符"},
        {WithNul(QString(), QStringLiteral("清单")), "报表标题含有空字符"},
        // 84 characters of three bytes each and ".txt": 256 bytes, one too many.
        {QString(84, u'题'), "报表标题过长"},
    };
    // The folder LIB_GetEnv(14) returns is listed before and after each step; an unchanged map
    // means nothing was written.
    const QString config = LIB_GetEnv(14).toText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
        frmFlexPrint* window = Preview(c.title);
        const std::map<QString, QByteArray> before = FilesUnder(config);
        // Counting the boxes shown so far lets each step check that it added exactly one.
        const std::size_t shown = messages.messages().size();

        messages.queueAnswer(MessageAnswer::Ok,
                             {.text = QString::fromUtf8(c.reason) + QStringLiteral("，不能用作模板的文件名，模板没有保存。")});
        // menuCustom1 saves the template; its box text ends with "模板没有保存".
        window->menuCustom1_Click();
        ASSERT_EQ(messages.messages().size(), shown + 1);
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_EQ(FilesUnder(config), before);
        // SaveUserTemplate refuses the title by itself as well, not only behind the menu.
        EXPECT_FALSE(SaveUserTemplate(*window)) << "the save refuses the title also when called alone";
        EXPECT_EQ(FilesUnder(config), before);

        messages.queueAnswer(MessageAnswer::Ok,
                             {.text = QString::fromUtf8(c.reason) + QStringLiteral("，不能用作模板的文件名，没有按用户模板打印。")});
        // menuCustom2 applies the template; its box says nothing was printed from a user template,
        // and the grid keeps its three columns.
        window->menuCustom2_Click();
        ASSERT_EQ(messages.messages().size(), shown + 2);
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_EQ(window->grdOrder().Cols(), 3);
        window->Unload();
    }

    // One character less fits, and saves and applies as any other title.
    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
    // 83 characters of three bytes each plus ".txt" make 253 bytes, under the limit the
    // 84-character case goes over.
    frmFlexPrint* longest = Preview(QString(83, u'题'));
    longest->menuCustom1_Click();
    EXPECT_TRUE(QFile::exists(PrintTemplateFolder2() + QString(83, u'题') + QStringLiteral(".txt")));
    longest->menuCustom2_Click();
    EXPECT_EQ(longest->grdOrder().Cols(), 3);
}

TEST_F(PrintDesignTest, a_title_with_a_nul_never_touches_the_template_of_the_title_before_it)
{
    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
    // A normal save under 借阅清单, with a back colour of its own.
    frmFlexPrint* saved = Preview(QStringLiteral("借阅清单"));
    saved->grdOrder().SetBackColor(0x00FFEEDD);
    saved->menuCustom1_Click();
    saved->Unload();
    const QString config = LIB_GetEnv(14).toText();
    const std::map<QString, QByteArray> before = FilesUnder(config);
    // That one save wrote three files: the two template copies and the text copy.
    ASSERT_EQ(before.size(), 3u);

    HandOver(2, {QStringLiteral("题名"), QStringLiteral("作者")});
    // The title starts with "借阅清单", so a title cut at its NUL would name the file saved above.
    frmFlexPrint* other = Preview(WithNul(QStringLiteral("借阅清单"), QStringLiteral("副本")));
    other->grdOrder().SetBackColor(0x000000FF);
    other->lblInfo(0)->setText(QStringLiteral("副本"));
    // The answer for the refusal box; the files must stay byte for byte as they were.
    messages.queueAnswer(MessageAnswer::Ok);
    other->menuCustom1_Click();
    EXPECT_EQ(FilesUnder(config), before);

    // Nor is the other report's layout applied under it.
    messages.queueAnswer(MessageAnswer::Ok);
    // Applying is refused too: the back colour and box 0 text stay this preview's own.
    other->menuCustom2_Click();
    EXPECT_EQ(other->grdOrder().BackColor(), 0x000000FF);
    EXPECT_EQ(Str(other->lblInfo(0)->text()), "副本");
    // Exactly two boxes in the whole test, both the refusals; the save of 借阅清单 showed none.
    EXPECT_EQ(messages.messages().size(), 2u);
}

// ---------------------------------------------------------------------------
// MARC columns

MarcRec Record(const char* type, const QString& recNo, const QString& controlNo,
               const std::vector<std::pair<QString, QString>>& subfieldA)
{
    // Builds a record with control field 001 and one field per pair, with indicators "1 " and the
    // value in subfield a.
    demo::MarcRecordBuilder builder;
    builder.addControlField(QStringLiteral("001"), controlNo);
    for (const auto& [tag, value] : subfieldA)
        builder.addDataField(tag, QStringLiteral("1 "), {{u'a', value}});
    // The built text is encoded in the code page and parsed, as a stored record would be.
    MarcRec record = BM_ParseMarcBytes(text::ToCodePage(builder.build()));
    // The format letter and record number are set after parsing, on the parsed record.
    record.MarcType = QString::fromLatin1(type);
    record.MarcRecNo = recNo;
    return record;
}

TEST_F(PrintDesignTest, a_marc_column_takes_each_rows_subfield_by_its_records_format_in_one_batch_read)
{
    // Records for 1 and 5 (formats "C" and "X") carry field 200, while those for 2 and 4 ("U" and
    // lowercase "c") carry 245. Record 1's title has blanks at both ends.
    const MarcRec cn = Record("C", QStringLiteral("1"), QStringLiteral("CN001"), {{QStringLiteral("200"), QStringLiteral(" 红楼梦 ")}});
    const MarcRec us = Record("U", QStringLiteral("2"), QStringLiteral("US002"), {{QStringLiteral("245"), QStringLiteral("Dream")}});
    const MarcRec lower = Record("c", QStringLiteral("4"), QStringLiteral("US004"), {{QStringLiteral("245"), QStringLiteral("Chamber")}});
    const MarcRec other = Record("X", QStringLiteral("5"), QStringLiteral("CN005"), {{QStringLiteral("200"), QStringLiteral("水浒")}});
    int reads = 0;
    QStringList asked;
    // Counts the calls and keeps the numbers asked for; a number with no record, such as "3", gets
    // an empty MarcRec.
    const MarcRecordsReader reader = [&](const QStringList& numbers) {
        ++reads;
        asked = numbers;
        std::vector<MarcRec> records;
        for (const QString& n : numbers)
            records.push_back(n == QLatin1String("1")   ? cn
                              : n == QLatin1String("2") ? us
                              : n == QLatin1String("4") ? lower
                              : n == QLatin1String("5") ? other
                                                        : MarcRec{});
        return records;
    };
    // Two fixed rows, as in the print grid; rows 2 to 6 carry the record numbers 1 to 5 as their
    // RowData.
    ui::Grid grid(ui::GridKind::Flex);
    grid.SetCols(2);
    grid.SetRows(7);
    grid.SetFixedRows(2);
    const char* numbers[] = {"1", "2", "3", "4", "5"};
    for (int r = 2; r < 7; ++r)
        grid.SetRowData(r, QString::fromLatin1(numbers[r - 2]));

    struct Case {
        const char* key;
        QStringList expected;
    };
    // The part before ";" serves "C" and "X" records and the part after it "U" and "c" records:
    // case 4 reads 001 from records 2 and 4 and field 200 from records 1 and 5.
    const Case cases[] = {
        {"$200a;245a.", {QStringLiteral("红楼梦"), QStringLiteral("Dream"), QString(), QStringLiteral("Chamber"),
                         QStringLiteral("水浒")}},
        {"$;245a.", {QString(), QStringLiteral("Dream"), QString(), QStringLiteral("Chamber"), QString()}},
        {"$001a;.", {QStringLiteral("CN001"), QString(), QString(), QString(), QStringLiteral("CN005")}},
        {"$200a;001a.", {QStringLiteral("红楼梦"), QStringLiteral("US002"), QString(), QStringLiteral("US004"),
                         QStringLiteral("水浒")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        reads = 0;
        // The arguments are target column 1, the key's spec and rows 2 to 6; every fill must ask
        // once for all five numbers, 3 included.
        FillMarcColumn(grid, 1, MarcSpecFromPrintKey(QString::fromUtf8(c.key)), 2, 6, reader);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(asked, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QStringLiteral("5")}));
        // The title comes back without its blanks, and row 3, with no record, is left empty.
        EXPECT_EQ(Column(grid, 1), c.expected);
    }
    // A settings key reads the same way without its "$".
    const MarcColumnSpec setup = MarcSpecFromSetupKey(QStringLiteral("200a;245a."));
    EXPECT_EQ(Str(setup.Cn), "200a");
    EXPECT_EQ(Str(setup.Us), "245a");
    EXPECT_EQ(Str(MarcPrintKey(QStringLiteral("200a;245a."))), "$200a;245a.");
}

}  // namespace
