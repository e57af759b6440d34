// The exports of the preview's list grid to a desktop database file and to a
// workbook, and the result-set export dialogs, driven as the worker drives
// them: the file dialog, the table window and every box are answered through
// the scripted message seam; the files written are read back.

#include "print/exportdialogs.h"
#include "print/frmExp2Table.h"
#include "print/gridexport.h"

#include "core/config.h"
#include "marc/marcpara.h"
#include "platform/db/desktopdb.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/grid.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// Builds a QStringList from UTF-8 literals, so the Chinese titles and values in the cases keep
// their characters.
QStringList Strs(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// A grid laid out as the preview lays out its list: row 0 the titles, row 1
// the hidden keys, data from row 2, column 0 the row numbers.
void FillPreviewGrid(ui::Grid& grid, const QStringList& titles, const QList<QStringList>& rows)
{
    // Columns are the titles plus column 0, rows the two header rows plus the data: two titles and
    // one row give a 3 by 3 grid. Only row 0 is fixed, so the hidden key row 1 lies in the data
    // area, which is why the exports are asked to start at row 2; a row shorter than the titles
    // leaves its last cells empty.
    grid.SetCols(static_cast<int>(titles.size()) + 1);
    grid.SetRows(2 + static_cast<int>(rows.size()));
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    for (int col = 1; col <= titles.size(); ++col) {
        grid.SetTextMatrix(0, col, titles.at(col - 1));
        grid.SetTextMatrix(1, col, QStringLiteral("key%1").arg(col));
    }
    grid.SetRowHidden(1, true);
    for (int row = 0; row < rows.size(); ++row) {
        grid.SetTextMatrix(row + 2, 0, QString::number(row + 1));
        for (int col = 1; col <= rows.at(row).size(); ++col)
            grid.SetTextMatrix(row + 2, col, rows.at(row).at(col - 1));
    }
}

// Every cell's text, row by row.
QList<QStringList> GridTexts(const ui::Grid& grid)
{
    // Every cell, fixed and hidden ones included, so a before and after comparison catches any row
    // added, removed or changed.
    QList<QStringList> texts;
    for (int row = 0; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col)
            cells << grid.TextMatrix(row, col);
        texts << cells;
    }
    return texts;
}

QByteArray UnzipEntry(const QString& archive, const QString& entry)
{
    QProcess unzip;
    // Runs unzip with -p, which writes the one entry to standard output; a failure to start, a run
    // over 30 seconds or a non-zero exit gives an empty array, which the readers see as a document
    // with no elements.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The first sheet of a workbook, as rows of cell texts; a row ends at its
// last written cell, and cells not written read "".
QList<QStringList> ReadWorkbook(const QString& path)
{
    QStringList shared;
    // Each <si> opens a new shared string and every <t> inside it is appended, so a string split
    // into several text runs reads whole.
    QXmlStreamReader strings(UnzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
            shared << QString();
        else if (strings.isStartElement() && strings.name() == QLatin1String("t"))
            shared.last() += strings.readElementText();
    }

    QMap<int, QMap<int, QString>> cells;
    QXmlStreamReader sheet(UnzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement || sheet.name() != QLatin1String("c"))
            continue;
        // A cell reference is column letters then a 1-based row: "AB12" gives col = 1*26+2 = 28
        // and row 11, stored at column index 27; letters are read as upper case A to Z.
        const QString reference = sheet.attributes().value(QLatin1String("r")).toString();
        // t="s" marks the value as an index into the shared strings; any other cell keeps its <v>
        // text as it stands, and a cell with no <v> reads "".
        const bool isShared = sheet.attributes().value(QLatin1String("t")) == QLatin1String("s");
        int col = 0;
        qsizetype i = 0;
        for (; i < reference.size() && reference.at(i).isLetter(); ++i)
            col = col * 26 + (reference.at(i).unicode() - 'A' + 1);
        const int row = reference.mid(i).toInt() - 1;
        QString text;
        // Reads on to this cell's own closing tag, so one cell's value never spills into the next.
        while (!(sheet.readNext() == QXmlStreamReader::EndElement && sheet.name() == QLatin1String("c"))) {
            if (sheet.isStartElement() && sheet.name() == QLatin1String("v")) {
                const QString value = sheet.readElementText();
                text = isShared ? shared.value(value.toInt()) : value;
            }
        }
        cells[row][col - 1] = text;
    }
    QList<QStringList> rows;
    // Rows and cells the workbook did not write read as empty: cells in rows 0 and 2 give three
    // rows, the middle one empty, and no cells at all give an empty list.
    const int last = cells.isEmpty() ? -1 : cells.lastKey();
    for (int row = 0; row <= last; ++row) {
        QStringList line;
        const QMap<int, QString> written = cells.value(row);
        const int lastCol = written.isEmpty() ? -1 : written.lastKey();
        for (int col = 0; col <= lastCol; ++col)
            line << written.value(col);
        rows << line;
    }
    return rows;
}

class GridExport : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The message table gives the codes that scripted answers name, WCF011 and ECM206, their
        // texts; the export globals are cleared because each export and dialog leaves its columns,
        // file and table in them.
        gvarMessages = testsupport::MakeResult(
            {"msg_id", "msg_content"},
            {{QStringLiteral("WCF011"), QStringLiteral("文件已存在，是否覆盖？")},
             {QStringLiteral("ECM206"), QStringLiteral("系统运行错误！")}});
        gtypExpCols = {};
        gintExpColCount = 0;
        gstrExpMdbFile.clear();
        gstrExpTable.clear();
        gtypSrcCols = {};
        gintSrcColCount = 0;
    }

    void TearDown() override
    {
        // The field list case fills gMarcShowPara and gintMarcParaRows; they are cleared here so
        // no later case sees them.
        for (auto& rows : gMarcShowPara)
            rows.clear();
        gintMarcParaRows = 0;
        WindowTest::TearDown();
    }

    // Every file goes into a temporary folder that is removed with the fixture.
    QString Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // The worker types the path into the save dialog and saves, or cancels.
    void AnswerFileDialog(const QString& path, std::function<void(QFileDialog&)> check = {})
    {
        // An empty path cancels the dialog; otherwise check sees the dialog as it was set up,
        // before the path is selected and the dialog accepted.
        messages.queueModal(
            [path, check](QDialog& dialog) {
                auto& files = static_cast<QFileDialog&>(dialog);
                if (check)
                    check(files);
                if (path.isEmpty()) {
                    files.reject();
                    return;
                }
                files.selectFile(path);
                // The dialog's own accept, as its save button runs it.
                static_cast<QDialog&>(files).accept();
            },
            QStringLiteral("dlgFile"));
    }

    void AnswerTableWindow(std::function<void(frmExp2Table&)> handler)
    {
        messages.queueModal([handler](QDialog& dialog) { handler(static_cast<frmExp2Table&>(dialog)); },
                            QStringLiteral("frmExp2Table"));
    }

    // Exports to a new table of that name in the file, and checks the end box.
    void ExportToNewTable(const QString& path, const QString& table)
    {
        // The answers are queued in the order the export shows its windows: the file dialog, the
        // table window on the new-table option, then the closing box.
        AnswerFileDialog(path);
        AnswerTableWindow([table](frmExp2Table& window) {
            window.optTable[0]->setChecked(true);
            window.txtTable->setText(table);
            window.cmdOK->click();
        });
        messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("数据导出完毕!")});
        // Starts at row 2, the first data row of a grid filled by FillPreviewGrid.
        ExportGridToAccess(grid, 2, dlgFile);
    }

    // The client folder whose log lines the failure cases read.
    testsupport::TestClientFolder client;
    QTemporaryDir folder;
    ui::Grid grid{ui::GridKind::Flex};
    ExportSaveDialog dlgFile;
};

// ---- The desktop database file ---------------------------------------------------

TEST_F(GridExport, DesktopDatabaseQuotesEveryNameAndBindsEveryValue)
{
    // Table names, field names and values holding quotes, a statement separator and Chinese all
    // come back exactly as written.
    const QString path = Path("names.mdb");
    db::DesktopDatabase::Create(path);
    db::DesktopDatabase database(path);
    const QStringList fields = Strs({"O'Brien", "a \"quoted\" name", "drop table x; --", "题名"});
    database.Begin();
    database.CreateTextTable(QStringLiteral("表 'one'"), fields);
    database.InsertRow(QStringLiteral("表 'one'"), fields, Strs({"it's", "\"", "'); delete from x; --", "红楼梦"}));
    database.Commit();

    EXPECT_EQ(database.UserTables(), QStringList{QStringLiteral("表 'one'")});
    EXPECT_EQ(database.Fields(QStringLiteral("表 'one'")), fields);
    EXPECT_EQ(database.Rows(QStringLiteral("表 'one'")),
              QList<QStringList>{Strs({"it's", "\"", "'); delete from x; --", "红楼梦"})});
}

// Create refuses a path that already exists, and opening throws both for a file that is not a
// database and for a missing path, without making a file there.
TEST_F(GridExport, DesktopDatabaseIsNeverMadeOverAnExistingFileNorOpenedFromAnotherKind)
{
    const QString path = Path("existing.mdb");
    db::DesktopDatabase::Create(path);
    EXPECT_GT(QFileInfo(path).size(), 0) << "a new file is a database to any program";
    EXPECT_THROW(db::DesktopDatabase::Create(path), RuntimeError);

    const QString text = Path("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(db::DesktopDatabase{text}, RuntimeError);
    EXPECT_THROW(db::DesktopDatabase{Path("missing.mdb")}, RuntimeError);
    EXPECT_FALSE(QFileInfo::exists(Path("missing.mdb"))) << "opening never makes a file";
}

// The descriptors of this process that are open on the file.
int DescriptorsOn(const QString& path)
{
    // Counts the entries of /proc/self/fd, a Linux interface, whose link target is the file's
    // canonical path.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

TEST_F(GridExport, AFileThatIsNoDatabaseIsLeftClosedWhenTheOpeningFails)
{
    // Whatever the file holds, the failed opening leaves no descriptor on
    // it: an export tried again and again must not run the program out of
    // files, nor keep another program's file open.
    const std::vector<QByteArray> contents = {QByteArray(4096, 'x'), QByteArray("SQLite format 3") + QByteArray(200, '\0'),
                                              QByteArray(100, '\0')};
    int n = 0;
    // The three contents are plain bytes, the SQLite file header followed by zeros, and zeros
    // only; each file is opened three times and must be left with no descriptor.
    for (const QByteArray& content : contents) {
        const QString path = folder.filePath(QStringLiteral("not-a-database-%1.mdb").arg(++n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_THROW(db::DesktopDatabase{path}, RuntimeError) << n;
        EXPECT_EQ(DescriptorsOn(path), 0) << n;
    }
    // A database that opens keeps its one descriptor until it is closed.
    const QString path = Path("made-to-count.mdb");
    // Inside the block the open database holds exactly one descriptor; leaving the block destroys
    // it and the count falls to zero.
    db::DesktopDatabase::Create(path);
    {
        db::DesktopDatabase database(path);
        EXPECT_EQ(DescriptorsOn(path), 1);
    }
    EXPECT_EQ(DescriptorsOn(path), 0);
}

// ExpFieldName turns each slash into an underscore and drops every blank, inner ones too: " a / b
// " gives "a_b", while a quote is kept and an empty title gives an empty name.
TEST_F(GridExport, FieldNamesComeFromTheTitlesWithSlashesReplacedAndBlanksRemoved)
{
    const struct {
        const char* title;
        const char* field;
    } cases[] = {
        {"已借/最大", "已借_最大"},
        {"题 名", "题名"},
        {" a / b ", "a_b"},
        {"O'Brien", "O'Brien"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(ExpFieldName(QString::fromUtf8(c.title))), c.field) << c.title;
}

// ---- Export to the desktop database ------------------------------------------------

TEST_F(GridExport, AccessExportWritesTheVisibleColumnsOfEveryRowIntoANewTable)
{
    // Column 3, titled 隐藏, is hidden and left out; the second data row is empty in every cell.
    FillPreviewGrid(grid, Strs({"已借/最大", "题 名", "隐藏", "O'Brien"}),
                    {Strs({"1/5", "红楼梦", "h1", "it's"}), Strs({"", "", "", ""}), Strs({"2/5", "", "h3", "x"})});
    grid.SetColHidden(3, true);
    const QString path = Path("list.mdb");

    // The save dialog is checked for its title, filter, suffix and starting folder, the one
    // LIB_GetEnv(12) names.
    AnswerFileDialog(path, [this](QFileDialog& files) {
        EXPECT_EQ(Str(files.windowTitle()), "保存到Access文件");
        EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("Microsoft Acess文件 (*.mdb)")});
        EXPECT_EQ(Str(files.defaultSuffix()), "mdb");
        EXPECT_EQ(files.directory().absolutePath(), QDir(LIB_GetEnv(12).toText()).absolutePath());
    });
    AnswerTableWindow([](frmExp2Table& window) {
        // A file just made holds no table to pick.
        EXPECT_TRUE(window.optTable[0]->isChecked());
        EXPECT_FALSE(window.optTable[1]->isEnabled());
        EXPECT_FALSE(window.cmdOK->isEnabled());
        // The name is trimmed and made upper case, "  books " becoming BOOKS; OK is enabled once
        // the box holds text.
        window.txtTable->setText(QStringLiteral("  books "));
        EXPECT_TRUE(window.cmdOK->isEnabled());
        window.cmdOK->click();
        EXPECT_EQ(window.prgExp->maximum(), 3) << "the progress counts every grid row, also the empty one";
        EXPECT_EQ(window.prgExp->value(), 3);
    });
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("数据导出完毕!")});
    ExportGridToAccess(grid, 2, dlgFile);

    // The export leaves the chosen file and table in the globals and the exported columns in
    // gtypExpCols with their grid columns: the third is grid column 4 because column 3 was hidden.
    EXPECT_EQ(Str(gstrExpMdbFile), Str(path));
    EXPECT_EQ(Str(gstrExpTable), "BOOKS");
    ASSERT_EQ(gintExpColCount, 3);
    EXPECT_EQ(gtypExpCols[2].Col, 4);
    db::DesktopDatabase database(path);
    EXPECT_EQ(database.UserTables(), QStringList{QStringLiteral("BOOKS")});
    EXPECT_EQ(database.Fields(QStringLiteral("BOOKS")), Strs({"已借_最大", "题名", "O'Brien"}));
    // The empty row wrote nothing; an empty cell gives its field no value.
    const QList<QStringList> rows = database.Rows(QStringLiteral("BOOKS"));
    // Three data rows in the grid but two in the table: the all-empty row is skipped, and the
    // empty 题名 cell of the third row is stored as null.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), Strs({"1/5", "红楼梦", "it's"}));
    EXPECT_EQ(Str(rows.at(1).at(0)), "2/5");
    EXPECT_TRUE(rows.at(1).at(1).isNull());
    EXPECT_EQ(Str(rows.at(1).at(2)), "x");
}

TEST_F(GridExport, TitlesThatGiveTheSameFieldExportEveryColumnUnderItsOwnField)
{
    const struct {
        QStringList titles;
        QStringList fields;
    } cases[] = {
        {Strs({"题 名", "题名"}), Strs({"题名", "题名_2"})},
        {Strs({"已借/最大", "已借_最大"}), Strs({"已借_最大", "已借_最大_2"})},
        {Strs({"x", "x", "x"}), Strs({"x", "x_2", "x_3"})},
        // Letter case aside, as the database compares; a suffix passes over a
        // name that another column has of its own.
        {Strs({"a", "A", "a_2"}), Strs({"a", "A_3", "a_2"})},
    };
    // Fields that come out equal get _2, _3 in column order. Names compare regardless of case, so
    // in the last case "A" clashes with "a", then "A_2" with the third column's own "a_2", and the
    // second column gets "A_3".
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.titles.join(u'|')));
        QStringList values;
        for (qsizetype i = 0; i < c.titles.size(); ++i)
            values << QStringLiteral("v%1").arg(i + 1);
        // The columns are cleared first so the grid keeps no cells of the previous case when it is
        // refilled.
        grid.SetCols(0);
        FillPreviewGrid(grid, c.titles, {values});
        const QString path = Path(QStringLiteral("same%1.mdb").arg(++n).toUtf8().constData());
        ExportToNewTable(path, QStringLiteral("list"));
        ASSERT_TRUE(QFileInfo::exists(path));
        db::DesktopDatabase database(path);
        EXPECT_EQ(database.Fields(QStringLiteral("LIST")), c.fields);
        EXPECT_EQ(database.Rows(QStringLiteral("LIST")), QList<QStringList>{values});
    }

    // The same list again into the table it made: the same fields take the
    // rows.
    AnswerFileDialog(Path("same4.mdb"));
    // same4.mdb is the last case's file, so the same grid goes into its table LIST, whose fields
    // a, A_3 and a_2 take the values again and the table holds the row twice.
    AnswerTableWindow([](frmExp2Table& window) {
        emit window.lstTable->itemClicked(window.lstTable->item(0));
        window.cmdOK->click();
    });
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("数据导出完毕!")});
    ExportGridToAccess(grid, 2, dlgFile);
    db::DesktopDatabase database(Path("same4.mdb"));
    EXPECT_EQ(database.Rows(QStringLiteral("LIST")), (QList<QStringList>{Strs({"v1", "v2", "v3"}), Strs({"v1", "v2", "v3"})}));
}

TEST_F(GridExport, AccessExportIntoAnExistingTableAddsTheRowsAgain)
{
    FillPreviewGrid(grid, Strs({"书名", "作者"}), {Strs({"红楼梦", "曹雪芹"})});
    const QString path = Path("again.mdb");
    // A first export makes the table LOANS, which the next export finds listed.
    ExportToNewTable(path, QStringLiteral("Loans"));

    {
        // Another program's table, named in lower case, listed after it.
        db::DesktopDatabase database(path);
        database.Begin();
        database.CreateTextTable(QStringLiteral("other"), {QStringLiteral("书名")});
        database.Commit();
    }

    AnswerFileDialog(path);
    // With tables in the file the window opens on the existing-table option, its name box
    // read-only; the tables are listed with LOANS first, and clicking one copies its name into the
    // box.
    AnswerTableWindow([](frmExp2Table& window) {
        EXPECT_TRUE(window.optTable[1]->isChecked());
        EXPECT_TRUE(window.txtTable->isReadOnly());
        ASSERT_EQ(window.lstTable->count(), 2);
        EXPECT_EQ(Str(window.lstTable->item(0)->text()), "LOANS");
        window.lstTable->setCurrentRow(0);
        emit window.lstTable->itemClicked(window.lstTable->item(0));
        EXPECT_EQ(Str(window.txtTable->text()), "LOANS");
        window.cmdOK->click();
    });
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("数据导出完毕!")});
    ExportGridToAccess(grid, 2, dlgFile);

    db::DesktopDatabase database(path);
    EXPECT_EQ(database.Rows(QStringLiteral("LOANS")),
              (QList<QStringList>{Strs({"红楼梦", "曹雪芹"}), Strs({"红楼梦", "曹雪芹"})}));

    // The lower-case table is written under its own name.
    AnswerFileDialog(path);
    AnswerTableWindow([](frmExp2Table& window) {
        window.lstTable->setCurrentRow(1);
        emit window.lstTable->itemClicked(window.lstTable->item(1));
        window.cmdOK->click();
    });
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("数据导出完毕!")});
    // Column 2, 作者, is hidden, so only 书名 goes in; gstrExpTable holds the name upper-cased while
    // the rows go into the table under its lower-case name.
    grid.SetColHidden(2, true);
    ExportGridToAccess(grid, 2, dlgFile);
    EXPECT_EQ(Str(gstrExpTable), "OTHER");
    EXPECT_EQ(database.Rows(QStringLiteral("other")), QList<QStringList>{Strs({"红楼梦"})});
}

// The export is undone as a whole: the first grid row fits but the second names the missing field
// 作者, and afterwards the table holds only its earlier row, with the missing field named in the
// log.
TEST_F(GridExport, AFailingInsertLeavesNoRowAndAFailingNewTableLeavesNoFile)
{
    // The first row fits the table; the second names a field it lacks.
    FillPreviewGrid(grid, Strs({"书名", "作者"}), {Strs({"红楼梦", ""}), Strs({"水浒传", "施耐庵"})});
    const QString path = Path("partial.mdb");
    {
        db::DesktopDatabase::Create(path);
        db::DesktopDatabase database(path);
        database.Begin();
        // Lacks the field 作者.
        database.CreateTextTable(QStringLiteral("T"), {QStringLiteral("书名")});
        database.InsertRow(QStringLiteral("T"), {QStringLiteral("书名")}, {QStringLiteral("西游记")});
        database.Commit();
    }
    AnswerFileDialog(path);
    AnswerTableWindow([](frmExp2Table& window) {
        emit window.lstTable->itemClicked(window.lstTable->item(0));
        window.cmdOK->click();
    });
    // ECM206 is the run-error text from the message table, answered with OK.
    messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("ECM206")});
    ExportGridToAccess(grid, 2, dlgFile);
    {
        db::DesktopDatabase database(path);
        EXPECT_EQ(database.Rows(QStringLiteral("T")), QList<QStringList>{Strs({"西游记"})});
    }
    EXPECT_TRUE(client.logLines().join('\n').contains(QStringLiteral("作者"))) << Str(client.logLines().join('\n'));

    // A table name the database keeps for itself: the new table is refused,
    // and the file this export made goes with it.
    FillPreviewGrid(grid, Strs({"a/b", "c"}), {Strs({"1", "2"})});
    const QString fresh = Path("fresh.mdb");
    AnswerFileDialog(fresh);
    AnswerTableWindow([](frmExp2Table& window) {
        // "sqlite_new" begins with sqlite_, a prefix SQLite keeps for its own tables, so creating
        // it fails and the file this export made is removed.
        window.txtTable->setText(QStringLiteral("sqlite_new"));
        window.cmdOK->click();
    });
    messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("ECM206")});
    ExportGridToAccess(grid, 2, dlgFile);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(GridExport, CancellingLeavesNoNewFileAndAnExistingFileAsItWas)
{
    FillPreviewGrid(grid, Strs({"书名"}), {Strs({"红楼梦"})});
    // The file dialog cancelled: nothing, no box.
    AnswerFileDialog(QString());
    ExportGridToAccess(grid, 2, dlgFile);

    const QString path = Path("cancelled.mdb");
    AnswerFileDialog(path);
    // Cancelling the table window on a new path removes the file the export had made for it.
    AnswerTableWindow([](frmExp2Table& window) { window.cmdCancel->click(); });
    ExportGridToAccess(grid, 2, dlgFile);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a cancelled table window leaves no empty new file";

    const QString existing = Path("existing.mdb");
    db::DesktopDatabase::Create(existing);
    AnswerFileDialog(existing);
    AnswerTableWindow([](frmExp2Table& window) {
        // A file without tables: the window starts on a new table.
        EXPECT_TRUE(window.optTable[0]->isChecked());
        EXPECT_FALSE(window.optTable[1]->isEnabled());
        window.cmdCancel->click();
    });
    ExportGridToAccess(grid, 2, dlgFile);
    EXPECT_TRUE(QFileInfo::exists(existing)) << "a file the worker had is never taken away";
}

// Opening fails right after the file dialog, so only the ECM206 box is answered and no table
// window is queued; the file keeps its size.
TEST_F(GridExport, AFileThatIsNoDatabaseEndsWithTheErrorBeforeTheTableWindow)
{
    FillPreviewGrid(grid, Strs({"书名"}), {Strs({"红楼梦"})});
    const QString path = Path("notes.mdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray notes("these are notes, not a database, and they are long enough to tell\n");
    file.write(notes);
    file.close();
    AnswerFileDialog(path);
    messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("ECM206")});
    ExportGridToAccess(grid, 2, dlgFile);
    EXPECT_EQ(QFileInfo(path).size(), notes.size()) << "the file is left as it was";
}

TEST_F(GridExport, FiftyOneVisibleColumnsExportAndFiftyTwoStopBeforeTheFileDialog)
{
    // Each case has one title more than its visible count, with column 7 hidden, so exactly that
    // many columns are visible; 51 export, while 52 bring the ECM206 box and the file dialog never
    // opens.
    for (const int visible : {51, 52}) {
        SCOPED_TRACE(visible);
        QStringList titles;
        QStringList row;
        for (int col = 1; col <= visible + 1; ++col) {
            titles << QStringLiteral("c%1").arg(col);
            row << QString::number(col);
        }
        grid.SetCols(0);
        FillPreviewGrid(grid, titles, {row});
        // One hidden column more, which does not count.
        grid.SetColHidden(7, true);
        if (visible == 52) {
            const std::size_t shown = messages.dialogs().size();
            messages.queueAnswer(MessageAnswer::Ok, {.code = QStringLiteral("ECM206")});
            ExportGridToAccess(grid, 2, dlgFile);
            EXPECT_EQ(messages.dialogs().size(), shown) << "no file dialog";
            continue;
        }
        ExportToNewTable(Path("wide.mdb"), QStringLiteral("wide"));
        EXPECT_EQ(gintExpColCount, 51);
        db::DesktopDatabase database(Path("wide.mdb"));
        EXPECT_EQ(database.Fields(QStringLiteral("WIDE")).size(), 51);
        // Field 6 is c8 because c7, grid column 7, is hidden and skipped.
        EXPECT_EQ(Str(database.Fields(QStringLiteral("WIDE")).at(6)), "c8");
    }
    // The log names the limit of 51 columns.
    EXPECT_TRUE(client.logLines().join('\n').contains(QStringLiteral("51"))) << Str(client.logLines().join('\n'));
}

// ---- Export to a workbook ---------------------------------------------------------

TEST_F(GridExport, WorkbookRowsAreTitleInformationHeaderAndDataAndTheGridStaysAsItWas)
{
    // Column 2 is hidden and column 3 typed as double; row 3 is selected, to see that the export
    // leaves the selection where it was.
    FillPreviewGrid(grid, Strs({"书名", "隐藏", "价格"}), {Strs({"红楼梦", "h", "0012.50"}), Strs({"", "h", "3"})});
    grid.SetTextMatrix(0, 0, QStringLiteral("序号"));
    grid.SetColHidden(2, true);
    grid.SetColDataType(3, ui::flexDTDouble);
    grid.Select(3, 1);
    const QList<QStringList> before = GridTexts(grid);
    const QString path = Path("list.xlsx");

    AnswerFileDialog(path, [](QFileDialog& files) {
        EXPECT_EQ(Str(files.windowTitle()), "保存到Excel文件");
        EXPECT_EQ(Str(files.defaultSuffix()), "xlsx");
    });
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("导出到Excel完成！")});
    const QString information = QStringLiteral("馆藏地：总馆 日期：2026-12-13");
    const QString title = QStringLiteral("委托图书清单");
    ExportGridToExcel(grid, dlgFile, information, title);

    EXPECT_EQ(GridTexts(grid), before) << "no row is left in the grid, nor taken from it";
    EXPECT_EQ(grid.ColDataType(3), ui::flexDTDouble);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(Str(information), "馆藏地：总馆 日期：2026-12-13") << "the caller's texts are not appended to";

    // The sheet holds the title, the information line, the header taken from row 0 with 序号 from
    // column 0 and the hidden column dropped, then one row per data row; the hidden key row 1 is
    // not written.
    const QList<QStringList> rows = ReadWorkbook(path);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0), QStringList{title});
    EXPECT_EQ(rows.at(1), QStringList{information});
    EXPECT_EQ(rows.at(2), Strs({"序号", "书名", "价格"}));
    EXPECT_EQ(rows.at(3), Strs({"1", "红楼梦", "0012.50"})) << "every cell is text, as the grid shows it";
    EXPECT_EQ(rows.at(4), Strs({"2", "", "3"}));

    // Saved again under the same name: the new workbook replaces the old one,
    // and nothing is left beside it.
    AnswerFileDialog(path);
    messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("导出到Excel完成！")});
    ExportGridToExcel(grid, dlgFile, QString(), QStringLiteral("第二次"));
    EXPECT_EQ(ReadWorkbook(path).at(0), QStringList{QStringLiteral("第二次")});
    // Hidden files are listed too, so any temporary or backup file left beside the workbook would
    // show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.xlsx")});
}

// A path in a folder that does not exist: the box starts with the fixed error text and carries a
// reason after it, with the error icon, and the grid is unchanged.
TEST_F(GridExport, AWorkbookThatCannotBeWrittenShowsTheErrorAndLeavesTheGridAsItWas)
{
    FillPreviewGrid(grid, Strs({"书名"}), {Strs({"红楼梦"})});
    const QList<QStringList> before = GridTexts(grid);
    AnswerFileDialog(Path("missing-folder/list.xlsx"));
    messages.queueAnswer(MessageAnswer::Ok);
    ExportGridToExcel(grid, dlgFile, QString(), QString());
    ASSERT_FALSE(messages.messages().empty());
    const ui::MessageRequest box = messages.messages().back();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("导出到Excel错误！"))) << Str(box.text);
    EXPECT_TRUE(box.text.size() > QStringLiteral("导出到Excel错误！").size()) << "the reason follows";
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
    EXPECT_EQ(GridTexts(grid), before);

    // The file dialog cancelled: nothing, no box.
    AnswerFileDialog(QString());
    ExportGridToExcel(grid, dlgFile, QString(), QString());
    // The count stays at one: a cancelled file dialog adds no box.
    EXPECT_EQ(messages.messages().size(), 1u);
}

// ---- The result-set dialogs -------------------------------------------------------

TEST_F(GridExport, FieldListOpensEmptyWithoutSourcesAndOffersTheMarcElements)
{
    // Entries 1 and 3 have empty group names and are not offered, so after the fixed 自定义 the
    // element list holds 题名 and 责任者; with no source columns the list opens with no rows, and New
    // adds one whose only source is MARC信息.
    gintMarcParaRows = 3;
    gMarcShowPara[0].assign(4, MarcParaRow{});
    gMarcShowPara[0][0].GrpName = QStringLiteral("题名");
    gMarcShowPara[0][2].GrpName = QStringLiteral("责任者");
    auto* window = new frmExportField;
    EXPECT_EQ(window->spdExp->MaxRows(), 0);
    window->tbStandard_ButtonClick(QStringLiteral("New"));
    ASSERT_EQ(window->spdExp->MaxRows(), 1);
    EXPECT_EQ(window->spdExp->ComboItems(1, frmExportField::ColSource), QStringList{QStringLiteral("MARC信息")});
    EXPECT_EQ(window->spdExp->ComboItems(1, frmExportField::ColElement), Strs({"自定义", "题名", "责任者"}));
}

// A custom MARC row is accepted only when both its CN and US subfields are four characters of the
// valid form; a missing, short or long one brings an error box, leaves the count at 0 and keeps
// the window loaded.
TEST_F(GridExport, FieldListAcceptsOnlyFourCharacterSubfieldsForACustomMarcField)
{
    const struct {
        const char* cn;
        const char* us;
        bool accepted;
    } cases[] = {
        {"200a", "245a", true}, {"200", "245a", false}, {"200ab", "245a", false},
        {"", "245a", false},    {"200a", "", false},     {"200a", "24", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cn + std::string("/") + c.us);
        gintSrcColCount = 1;
        gtypSrcCols[0].Title = QStringLiteral("书名");
        gtypSrcCols[0].Col = 4;
        gintExpColCount = 0;
        auto* window = new frmExportField;
        ASSERT_EQ(window->spdExp->MaxRows(), 1);
        // A row built from a source column has its subfield cells locked.
        EXPECT_TRUE(window->spdExp->Locked(1, frmExportField::ColCnSubfield)) << "a source column's row";
        // A custom MARC row, inserted before the source row.
        window->spdExp->SetActiveCell(1, 1);
        window->tbStandard_ButtonClick(QStringLiteral("New"));
        ASSERT_EQ(window->spdExp->MaxRows(), 2);
        EXPECT_EQ(window->spdExp->ActiveRow(), 1);
        EXPECT_FALSE(window->spdExp->Locked(1, frmExportField::ColCnSubfield));
        window->spdExp->SetTextMatrix(1, frmExportField::ColName, QStringLiteral(" marc "));
        window->spdExp->SetTextMatrix(1, frmExportField::ColCnSubfield, QString::fromUtf8(c.cn));
        window->spdExp->SetTextMatrix(1, frmExportField::ColUsSubfield, QString::fromUtf8(c.us));
        // The source row's MARC cells are ignored whatever they hold.
        EXPECT_EQ(Str(window->spdExp->TextMatrix(2, frmExportField::ColName)), "书名");
        window->spdExp->SetTextMatrix(2, frmExportField::ColCnSubfield, QStringLiteral("x"));
        if (!c.accepted)
            messages.queueAnswer(MessageAnswer::Ok, {.text = QStringLiteral("输入的不是正确的MARC子字段")});
        window->cmdOK->click();
        if (c.accepted) {
            EXPECT_EQ(gintExpColCount, 2);
            // The name " marc " is trimmed and made upper case, and a custom row points at grid
            // column 0.
            EXPECT_EQ(Str(gtypExpCols[0].Title), "MARC");
            EXPECT_EQ(gtypExpCols[0].Col, 0);
            EXPECT_EQ(gtypExpCols[0].Kind, 0);
            EXPECT_EQ(Str(gtypExpCols[0].CnSubfield), "200a");
            EXPECT_EQ(Str(gtypExpCols[0].UsSubfield), "245a");
            EXPECT_EQ(Str(gtypExpCols[1].Title), "书名");
            EXPECT_EQ(gtypExpCols[1].Col, 4);
            EXPECT_EQ(gtypExpCols[1].Kind, 0);
            EXPECT_TRUE(gtypExpCols[1].CnSubfield.isEmpty());
            EXPECT_FALSE(ui::IsFormLoaded(window));
        } else {
            EXPECT_EQ(gintExpColCount, 0) << "the count is set only by a complete OK";
            EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
            ASSERT_TRUE(ui::IsFormLoaded(window)) << "the worker can correct the row";
            LIB_UnloadForm(window);
        }
        testsupport::DestroyLoadedForms();
    }
}

// Down and Up carry a row's source choice and its locked cells with it, Up on row 1 leaves it
// there, and Delete removes the active row.
TEST_F(GridExport, FieldListMovesRowsUpAndDownWithTheirSettings)
{
    gintSrcColCount = 2;
    gtypSrcCols[0].Title = QStringLiteral("书名");
    gtypSrcCols[0].Col = 1;
    gtypSrcCols[1].Title = QStringLiteral("作者");
    gtypSrcCols[1].Col = 2;
    auto* window = new frmExportField;
    window->spdExp->SetActiveCell(1, 1);
    window->tbStandard_ButtonClick(QStringLiteral("New"));  // a MARC row at row 1
    EXPECT_EQ(window->spdExp->MaxRows(), 3);
    EXPECT_EQ(window->spdExp->ActiveRow(), 1);
    window->tbStandard_ButtonClick(QStringLiteral("Down"));
    EXPECT_EQ(window->spdExp->ActiveRow(), 2);
    EXPECT_EQ(Str(window->spdExp->TextMatrix(1, frmExportField::ColName)), "书名");
    EXPECT_EQ(window->spdExp->ComboIndex(1, frmExportField::ColSource), 1);
    EXPECT_TRUE(window->spdExp->Locked(1, frmExportField::ColCnSubfield));
    EXPECT_EQ(window->spdExp->ComboIndex(2, frmExportField::ColSource), 0);
    EXPECT_FALSE(window->spdExp->Locked(2, frmExportField::ColCnSubfield));
    window->tbStandard_ButtonClick(QStringLiteral("Up"));
    window->tbStandard_ButtonClick(QStringLiteral("Up"));  // the first row stays first
    EXPECT_EQ(window->spdExp->ActiveRow(), 1);
    EXPECT_EQ(window->spdExp->ComboIndex(1, frmExportField::ColSource), 0);
    window->tbStandard_ButtonClick(QStringLiteral("Delete"));
    EXPECT_EQ(window->spdExp->MaxRows(), 2);
    EXPECT_EQ(Str(window->spdExp->TextMatrix(1, frmExportField::ColName)), "书名");
}

// With the new-file option an existing path brings an error box naming it and nothing is recorded;
// with the existing-file option the path is only recorded; either way the window closes and the
// file still holds "kept".
TEST_F(GridExport, NewAccessFileFailsOnAnExistingFileAndAnExistingOneIsOnlyRecorded)
{
    const QString path = Path("kept.mdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();

    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        gstrExpMdbFile.clear();
        auto* window = new frmExpAccessFile;
        EXPECT_TRUE(window->optFile[0]->isChecked());
        window->optFile[existing ? 1 : 0]->setChecked(true);
        AnswerFileDialog(path, [](QFileDialog& files) { EXPECT_EQ(Str(files.windowTitle()), "保存结果集"); });
        if (!existing)
            messages.queueAnswer(MessageAnswer::Ok);
        window->cmdOK->click();
        EXPECT_FALSE(ui::IsFormLoaded(window));
        EXPECT_EQ(Str(gstrExpMdbFile), existing ? Str(path) : "");
        QFile check(path);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("kept"));
        testsupport::DestroyLoadedForms();
    }
    // Only the first pass showed a box, so the front of the list is that error.
    ASSERT_FALSE(messages.messages().empty());
    EXPECT_EQ(messages.messages().front().icon, ui::MessageIcon::Error);
    EXPECT_TRUE(messages.messages().front().text.contains(path)) << Str(messages.messages().front().text);

    // A new name makes the database.
    auto* window = new frmExpAccessFile;
    AnswerFileDialog(Path("made.mdb"));
    window->cmdOK->click();
    // A new name makes a database file that then opens without error.
    EXPECT_NO_THROW(db::DesktopDatabase{Path("made.mdb")});
}

// Choosing an existing text file asks with WCF011: Cancel keeps the window and records nothing, OK
// records the path and closes the window.
TEST_F(GridExport, TextFileChoiceAsksBeforeTakingAnExistingFile)
{
    const QString path = Path("result.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        MessageAnswer answer;
        bool taken;
    } cases[] = {{MessageAnswer::Cancel, false}, {MessageAnswer::Ok, true}};
    for (const auto& c : cases) {
        gstrExpMdbFile.clear();
        auto* window = new frmExp2File;
        window->optTextFile->setChecked(true);
        AnswerFileDialog(path, [](QFileDialog& files) {
            EXPECT_EQ(Str(files.windowTitle()), "保存结果集到文本文件");
            EXPECT_EQ(Str(files.defaultSuffix()), "txt");
        });
        messages.queueAnswer(c.answer, {.code = QStringLiteral("WCF011")});
        window->cmdOK->click();
        EXPECT_EQ(ui::IsFormLoaded(window), !c.taken);
        EXPECT_EQ(Str(gstrExpMdbFile), c.taken ? Str(path) : "");
        testsupport::DestroyLoadedForms();
    }
    EXPECT_EQ(QFileInfo(path).size(), 0) << "the window writes nothing into the file";
}

// MSysObjects is not listed, so only Loans appears, its case kept; switching the options back and
// forth still lists it once, and the combo is shown only under the existing-table option.
TEST_F(GridExport, AccessTableDialogListsEachTableOnceAndKeepsTheNamesCase)
{
    gstrExpMdbFile = Path("tables.mdb");
    db::DesktopDatabase::Create(gstrExpMdbFile);
    {
        db::DesktopDatabase database(gstrExpMdbFile);
        database.CreateTextTable(QStringLiteral("Loans"), {QStringLiteral("a")});
        database.CreateTextTable(QStringLiteral("MSysObjects"), {QStringLiteral("a")});
    }
    gintExpColCount = 2;
    gtypExpCols[0].Title = QStringLiteral("已借/最大");
    gtypExpCols[1].Title = QStringLiteral("题 名");

    auto* window = new frmExpAccessTable;
    EXPECT_TRUE(window->optTable[0]->isChecked());
    EXPECT_FALSE(window->cboTable->isVisibleTo(window));
    window->optTable[1]->setChecked(true);
    window->optTable[0]->setChecked(true);
    window->optTable[1]->setChecked(true);
    EXPECT_TRUE(window->cboTable->isVisibleTo(window));
    ASSERT_EQ(window->cboTable->count(), 1);
    EXPECT_EQ(Str(window->cboTable->currentText()), "Loans");
    window->cmdOK->click();
    EXPECT_EQ(Str(gstrExpTable), "Loans");
    testsupport::DestroyLoadedForms();

    // A new table: upper case, the titles as they stand.
    window = new frmExpAccessTable;
    // A new table is named in upper case after trimming, and its fields are the titles as they
    // stand, slash and blank included, unlike the grid export.
    window->txtTable->setText(QStringLiteral(" result "));
    window->cmdOK->click();
    EXPECT_EQ(Str(gstrExpTable), "RESULT");
    db::DesktopDatabase database(gstrExpMdbFile);
    EXPECT_EQ(database.Fields(QStringLiteral("RESULT")), Strs({"已借/最大", "题 名"}));
}

// Mode 0 starts on a new table, with the existing-table option and OK disabled in an empty file;
// mode 1 starts on the existing-table option, and picking FIRST writes into it without making
// another table.
TEST_F(GridExport, TableDialogMakesANewTableOrTakesAListedOne)
{
    gstrExpMdbFile = Path("choose.mdb");
    db::DesktopDatabase::Create(gstrExpMdbFile);
    gintExpColCount = 1;
    gtypExpCols[0].Title = QStringLiteral("书名");

    auto* window = new frmExpTable;
    window->mode = 0;
    ASSERT_TRUE(window->Form_Load());
    EXPECT_FALSE(window->optTable[1]->isEnabled());
    EXPECT_FALSE(window->cmdOK->isEnabled());
    window->txtTable->setText(QStringLiteral("first"));
    window->cmdOK->click();
    EXPECT_EQ(Str(gstrExpTable), "FIRST");
    EXPECT_EQ(db::DesktopDatabase(gstrExpMdbFile).UserTables(), QStringList{QStringLiteral("FIRST")});
    testsupport::DestroyLoadedForms();

    window = new frmExpTable;
    window->mode = 1;
    ASSERT_TRUE(window->Form_Load());
    EXPECT_TRUE(window->optTable[1]->isChecked());
    emit window->lstTable->itemClicked(window->lstTable->item(0));
    window->cmdOK->click();
    EXPECT_EQ(Str(gstrExpTable), "FIRST");
    EXPECT_EQ(db::DesktopDatabase(gstrExpMdbFile).UserTables(), QStringList{QStringLiteral("FIRST")});
    testsupport::DestroyLoadedForms();

    // A file that cannot be listed: logged, and the window closes without a box.
    gstrExpMdbFile = Path("absent.mdb");
    window = new frmExpTable;
    window->mode = 1;
    // Form_Load returns false for an absent file, unloads the window and logs the file name, with
    // no box queued.
    EXPECT_FALSE(window->Form_Load());
    EXPECT_FALSE(ui::IsFormLoaded(window));
    EXPECT_TRUE(client.logLines().join('\n').contains(QStringLiteral("absent.mdb")));
}

}  // namespace
