// Slips: composed from the slip rows a caller hands over (each kind's
// built-in layout, or the library's template in the code page), placed one
// or two to a print row, shown by the slip preview frmPrtABF, printed to the
// PDF stand-in and read back, its templates and text export; and the fine
// dialog's settlement and waiver handing their rows to it while the switch
// gintPrintFineSlip is on.

#include "fines/frmPrtABF.h"
#include "fines/slipcomposer.h"

#include "core/config.h"
#include "platform/text/codepage.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/textfile.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/twips.h"
#include "print/frmFlexPrtCustom.h"
#include "tests/fines/lendfinefixture.h"
#include "tests/support/pdftools.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktest::Str;

// The library name and date every built-in sign-off ends with, also what the [图书馆] and [单据日期]
// placeholders become. Composed slips are compared against them, so they must match what the
// composer reads during these tests.
const QString kLibraryName = QStringLiteral("澜汐大学图书馆");
const QString kToday = QStringLiteral("2026-12-01");

// Indentation for framed(): 20 blanks before the title, 8 before body lines and 26 before the
// sign-off lines.
QString blanks(int n)
{
    return QString(n, u' ');
}

// A slip as the built-in layout frames it: an empty line, the title after 20
// blanks, the body lines as given, an empty line unless told otherwise, the
// three sign-off lines after 26 blanks and a last empty line, CR LF
// throughout.
QString framed(const QString& title, const QStringList& body, const QString& signOff, bool emptyBeforeSignOff = true)
{
    // The first line is empty and the second is the title. The caller's body follows.
    QStringList lines{QString(), blanks(20) + title};
    for (const QString& line : body)
        lines << (line.isEmpty() ? line : blanks(8) + line);
    // Only the reg case passes false, because its built-in layout runs the last body line straight
    // into the sign-off.
    if (emptyBeforeSignOff)
        lines << QString();
    // The sign-off is always three lines: the library name, the caller's value (for example column
    // 15 of a fine row, "0001"), and the date. An empty line closes the slip.
    lines << blanks(26) + kLibraryName << blanks(26) + signOff << blanks(26) + kToday << QString();
    // Joining with CR LF and appending one more CR LF ends the text with "2026-12-01\r\n\r\n". The
    // closing empty line is therefore terminated too, exactly as the composer writes it.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Slip rows: row 0 empty, each row's columns 1..n as given.
PrintDataArray slipRows(const std::vector<QStringList>& rows)
{
    // PrintDataArray is indexed from 1. Row 0 and column 0 are left unused, as the composer
    // expects.
    PrintDataArray array;
    // The array is as wide as the widest row. Shorter rows leave their trailing cells at the
    // default value, which is how "a row lacking a column" is built.
    qsizetype cols = 0;
    for (const QStringList& row : rows)
        cols = std::max(cols, row.size());
    // ReDim takes upper bounds. For example, two 16-column rows give ReDim(2, 16), with cells
    // (1..2, 1..16). An empty vector gives ReDim(0, 0), a title row only.
    array.ReDim(static_cast<qint32>(rows.size()), static_cast<qint32>(cols));
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            array(static_cast<qint32>(r + 1), static_cast<qint32>(c + 1)) = rows[r].at(c);
    return array;
}

// One fine as the fine dialog hands it over.
QStringList fineRow(const QString& title, const QString& paid, const QString& name = QStringLiteral("王芳"))
{
    // Sixteen columns, in the order the fine slip reads them: 1 property number, 3 title, 4 lent,
    // 5 returned, 7 fine due, 8 location, 9 due date, 10 detail, 11 amount paid, 12 name, 13
    // reader, 14 bill, 15 sign-off and 16 the kind.
    return {QStringLiteral("P0001"),      QStringLiteral("B0001"), title,           QStringLiteral("2026-10-01"),
            QStringLiteral("2026-11-20"), QStringLiteral("20天"),  QStringLiteral("2.00"), QStringLiteral("总馆借书处"),
            QStringLiteral("2026-10-31"), QStringLiteral("超期"),  paid,            name,
            QStringLiteral("R001"),       QStringLiteral("BILL1"), QStringLiteral("0001"), QStringLiteral("ExceedFine")};
}

QStringList lossRow(const QString& method)
{
    // Columns c1..c20 carry their own number, so the expected loss slip shows which column fills
    // each line.
    QStringList row;
    for (int c = 1; c <= 20; ++c)
        row << QStringLiteral("c%1").arg(c);
    // Zero-based index 13 is column 14, the method. "2" yields the 方式 line reading 赔钱, while "5"
    // yields no method line.
    row[13] = method;                  // 14
    // The expected slip shows this total as 【总    额】：12.5, without the sign or the trailing zero.
    row[17] = QStringLiteral("-12.50");  // 18, the total
    row << QStringLiteral("Lost");      // 21, the kind
    return row;
}

// The fixture points the configuration path gstrPaths[3] at a temporary folder, so that templates
// the tests write are the only ones the composer finds.
class Slips : public finetest::LendFineDialog {
public:
    void SetUp() override
    {
        LendFineDialog::SetUp();
        ASSERT_TRUE(cfg.isValid());
        // The old path is kept so TearDown can put it back, and later tests do not read from a
        // folder that is already deleted.
        savedCfg = gstrPaths[3];
        // The path ends in a slash because it is used as a folder prefix.
        gstrPaths[3] = cfg.path() + u'/';
        // The lt folder must exist before writeTemplate, since QFile::open does not create missing
        // folders.
        ASSERT_TRUE(QDir(cfg.path()).mkpath(QStringLiteral("lt")));
    }
    void TearDown() override
    {
        gstrPaths[3] = savedCfg;
        // The hand-over array and both counts are cleared, so each test starts with nothing handed
        // over.
        gvarPrintData.Erase();
        glngPrintRows = 0;
        glngPrintCols = 0;
        LendFineDialog::TearDown();
    }

    // A template in the workstation's code page; the folder case differs
    // from the system's "LT\" on purpose.
    void writeTemplate(const QString& file, const QString& text)
    {
        // The template goes under lt/ in cfg. ASSERT_TRUE in a void member only returns from this
        // helper, so a failed open ends the write, not the test.
        QFile out(cfg.filePath(QStringLiteral("lt/") + file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The text is encoded with text::ToCodePage, as templates are read back in the
        // workstation's code page.
        out.write(text::ToCodePage(text));
    }

    // The composed slip of print row r, column c.
    std::string slip(int r, int c = 1) { return Str(gvarPrintData(r, c).toText()); }

    // The folder and every template in it are removed with the fixture.
    QTemporaryDir cfg;
    QString savedCfg;
};

// ---- Built-in layouts ------------------------------------------------------------

TEST_F(Slips, each_kind_without_a_template_takes_its_built_in_layout)
{
    // Each column holds its own label (L1, R1, F1, …), so every expected line shows which column
    // the built-in layout took.
    QStringList lend;
    for (int c = 1; c <= 11; ++c)
        lend << QStringLiteral("L%1").arg(c);
    QStringList ret;
    for (int c = 1; c <= 13; ++c)
        ret << QStringLiteral("R%1").arg(c);
    QStringList recall;
    for (int c = 1; c <= 11; ++c)
        recall << QStringLiteral("F%1").arg(c);
    // An overdue or reminder row has only 10 columns (F1..F10). Its unit is F8, its certificate
    // F10 and its sign-off F7, where a recall reads F9, F11 and F8.
    QStringList overdue = recall.mid(0, 10);

    // Sets 1-based column col and appends the kind as the last column. For example, withCol(ret,
    // 11, "3天", "Ret") makes R11 "3天" and puts "Ret" in column 14.
    const auto withCol = [](QStringList row, int col, const QString& value, const QString& kind) {
        row[col - 1] = value;
        row << kind;
        return row;
    };
    // Columns 4..10 of a return row, shared by both Ret cases, which differ only in the
    // overdue-days line.
    const QStringList retBook = {QStringLiteral("【索 书 号】：R4"), QStringLiteral("【条 码 号】：R5"),
                                 QStringLiteral("【题    名】：R6"), QStringLiteral("【责 任 者】：R7"),
                                 QStringLiteral("【借阅日期】：R8"), QStringLiteral("【应还日期】：R9"),
                                 QStringLiteral("【还书日期】：R10")};
    // The reader block that opens a return slip: unit R1, name R2 and certificate R3.
    const QStringList head = {QString(), QStringLiteral("【单    位】：R1"), QStringLiteral("【姓    名】：R2"),
                              QStringLiteral("【证 件 号】：R3"), QString(), QStringLiteral("您所归还的书刊："), QString()};
    const QStringList recallBody = {QString(),
                                    QStringLiteral("【单    位】：F9"),
                                    QStringLiteral("【姓    名】：F1"),
                                    QStringLiteral("【证 件 号】：F11"),
                                    QString(),
                                    QStringLiteral("您所借阅的书刊："),
                                    QString(),
                                    QStringLiteral("【索 书 号】：F2"),
                                    QStringLiteral("【条 码 号】：F3"),
                                    QStringLiteral("【题    名】：F4"),
                                    QStringLiteral("【责 任 者】：F5"),
                                    QStringLiteral("【原还书日期】：F6"),
                                    QStringLiteral("【要求还书日期】：F7"),
                                    QString(),
                                    QStringLiteral("请在指定还书日期前将图书归还本馆！")};
    const QStringList overdueBody = {QString(),
                                     QString(),
                                     QStringLiteral("【单    位】：F8"),
                                     QStringLiteral("【姓    名】：F1"),
                                     QStringLiteral("【证 件 号】：F10"),
                                     QString(),
                                     QStringLiteral("您所借阅的书刊："),
                                     QString(),
                                     QStringLiteral("【索 书 号】：F2"),
                                     QStringLiteral("【条 码 号】：F3"),
                                     QStringLiteral("【题    名】：F4"),
                                     QStringLiteral("【责 任 者】：F5"),
                                     QStringLiteral("【应还书日期】：F6"),
                                     QString(),
                                     QStringLiteral("请尽快将图书归还本馆！")};
    // The loss slip's fixed lines. The total is column 18, and the sum line names columns 19, 16,
    // 17 and 20. The 备注 line is column 13.
    const QStringList lossHead = {QStringLiteral("【题    名】：c1"), QStringLiteral("【责 任 者】：c2"),
                                  QStringLiteral("【出 版 社】：c3"), QStringLiteral("【出 版 年】：c4"),
                                  QStringLiteral("【馆 藏 地】：c5"), QStringLiteral("【索 书 号】：c6"),
                                  QStringLiteral("【财 产 号】：c7"), QStringLiteral("【条 码 号】：c8"),
                                  QString(),                          QStringLiteral("【姓    名】：c9"),
                                  QStringLiteral("【证 件 号】：c10"), QStringLiteral("【总    额】：12.5"),
                                  QStringLiteral("【赔偿额 + 技术费 + 人工费 + 超期额】：c19 + c16 + c17 + c20"),
                                  QStringLiteral("【票 据 号】：c15"), QStringLiteral("【备    注】：c13")};

    // These expected figures show the composer's arithmetic. For money, "10.5" and "0.3" give
    // 10.20 (column 5 minus column 6, to two decimals). For print, "5元" with an empty column 6
    // gives 5.00. For reg, "8" gives 8.00. For Ret, "3天" gives 3 days and an empty cell gives 0. A
    // fine's paid "2" is shown unchanged.
    const struct {
        const char* name;
        QStringList row;
        QString expected;
    } cases[] = {
        {"ExceedFine", fineRow(QStringLiteral("红楼梦"), QStringLiteral("2")),
         framed(QStringLiteral("超期罚款"),
                {QString(), QString(), QStringLiteral("【题    名】：红楼梦"), QStringLiteral("【财 产 号】：P0001"),
                 QStringLiteral("【馆 藏 地】：总馆借书处"), QStringLiteral("【借书日期】：2026-10-01"),
                 QStringLiteral("【应还日期】：2026-10-31"), QStringLiteral("【还书日期】：2026-11-20"), QString(),
                 QStringLiteral("【姓    名】：王芳"), QStringLiteral("【证 件 号】：R001"),
                 QStringLiteral("【应罚款额】：2.00"), QStringLiteral("【实罚款额】：2"),
                 QStringLiteral("【票 据 号】：BILL1"), QStringLiteral("【明    细】：超期")},
                QStringLiteral("0001"))},
        {"Lend", QStringList(lend) << QStringLiteral("Lend"),
         framed(QStringLiteral("读者借阅单"),
                {QString(), QStringLiteral("【单    位】：L1"), QStringLiteral("【姓    名】：L2"),
                 QStringLiteral("【证 件 号】：L3"), QString(), QStringLiteral("您所借阅的书刊："), QString(),
                 QStringLiteral("【索 书 号】：L4"), QStringLiteral("【条 码 号】：L5"),
                 QStringLiteral("【题    名】：L6"), QStringLiteral("【责 任 者】：L7"),
                 QStringLiteral("【借阅日期】：L8"), QStringLiteral("【应还日期】：L9"),
                 QStringLiteral("【附    件】：L10")},
                QStringLiteral("L11"))},
        {"Ret, 3天 overdue", withCol(ret, 11, QStringLiteral("3天"), QStringLiteral("Ret")),
         framed(QStringLiteral("读者还书单"),
                head + retBook + QStringList{QStringLiteral("【超期天数】：3"), QStringLiteral("【附    件】：R12")},
                QStringLiteral("R13"))},
        {"Ret, column 11 empty", withCol(ret, 11, QString(), QStringLiteral("Ret")),
         framed(QStringLiteral("读者还书单"),
                head + retBook + QStringList{QStringLiteral("【超期天数】：0"), QStringLiteral("【附    件】：R12")},
                QStringLiteral("R13"))},
        {"money", QStringList{"M1", "M2", "M3", "M4", "10.5", "0.3", "M7", "M8", "M9", "M10", "M11", "money"},
         framed(QStringLiteral("读者缴费单"),
                {QString(), QStringLiteral("【单    位】：M3"), QStringLiteral("【姓    名】：M2"),
                 QStringLiteral("【证 件 号】：M1"), QString(), QStringLiteral("【缴费项目】：M10"),
                 QStringLiteral("【金    额】：10.20"), QStringLiteral("【缴费时间】：M7"),
                 QStringLiteral("【缴费方式】：M4"), QStringLiteral("【票 据 号】：M8"), QStringLiteral("【说    明】：M11")},
                QStringLiteral("M9"))},
        {"print, column 6 empty", QStringList{"P1", "P2", "P3", "P4", "5元", "", "P7", "P8", "P9", "print"},
         framed(QStringLiteral("读者缴费单"),
                {QString(), QStringLiteral("【姓    名】：P2"), QStringLiteral("【证 件 号】：P1"), QString(),
                 QStringLiteral("【缴费项目】：P4"), QStringLiteral("【金    额】：5.00"),
                 QStringLiteral("【缴费时间】：P3"), QStringLiteral("【缴费方式】：P7"), QStringLiteral("【票 据 号】：P8")},
                QStringLiteral("P9"))},
        {"reg, no empty line before the sign-off", QStringList{"G1", "G2", "G3", "8", "G5", "G6", "G7", "reg"},
         framed(QStringLiteral("读者缴费单"),
                {QString(), QStringLiteral("【单    位】：G3"), QStringLiteral("【姓    名】：G2"),
                 QStringLiteral("【证 件 号】：G1"), QString(), QStringLiteral("【缴费项目】：G7"),
                 QStringLiteral("【金    额】：8.00"), QStringLiteral("【缴费时间】：G5")},
                QStringLiteral("G6"), false)},
        {"loss with a method", lossRow(QStringLiteral("2")),
         framed(QStringLiteral("遗失赔偿单"),
                QStringList{QString(), QString(), QStringLiteral("【方    式】：赔钱"), QString()} + lossHead,
                QStringLiteral("c11"))},
        {"loss without a method", lossRow(QStringLiteral("5")),
         framed(QStringLiteral("遗失赔偿单"), QStringList{QString(), QString()} + lossHead, QStringLiteral("c11"))},
        {"BookAsback", QStringList(recall) << QStringLiteral("BookAsback"),
         framed(QStringLiteral("催还通知单"), recallBody, QStringLiteral("F8"))},
        {"OverAsback", QStringList(overdue) << QStringLiteral("OverAsback"),
         framed(QStringLiteral("催还通知单"), overdueBody, QStringLiteral("F7"))},
        {"RetAsback", QStringList(overdue) << QStringLiteral("RetAsback"),
         framed(QStringLiteral("到期提醒通知单"), overdueBody, QStringLiteral("F7"))},
    };
    // Each case is a single row at one slip per print row, so the whole slip lands in print cell
    // (1, 1).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSlips(slipRows({c.row}), 1);
        EXPECT_EQ(glngPrintRows, 1);
        EXPECT_EQ(slip(1), Str(c.expected));
    }
}

// ---- Templates ---------------------------------------------------------------------

TEST_F(Slips, a_template_in_the_code_page_has_its_kind_s_placeholders_replaced_in_order)
{
    // Lend columns are labelled 借1..借11: the name is column 2 and the title column 6.
    QStringList lend;
    for (int c = 1; c <= 11; ++c)
        lend << QStringLiteral("借%1").arg(c);
    lend << QStringLiteral("Lend");
    QStringList recall;
    for (int c = 1; c <= 11; ++c)
        recall << QStringLiteral("催%1").arg(c);
    // The name is column 1 and the title column 4. The expected 张催4：催4 shows [姓名] being replaced
    // first, after which the [题名] it brought in is replaced together with the template's own.
    recall[0] = QStringLiteral("张[题名]");  // the reader's name holds a placeholder
    // A reader-recall row of 11 columns. Its template file is LT_ForceAsb.ini.
    recall << QStringLiteral("RedrAsback");

    const struct {
        const char* name;
        QString file;
        QString text;
        std::vector<QStringList> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"a placeholder twice, another kind's left as written", QStringLiteral("LT_PrtLend.ini"),
         QStringLiteral("[姓名]借《[题名]》\r\n[姓名]付[金额]，[图书馆][单据日期]"),
         {lend},
         {"借2借《借6》\r\n借2付[金额]，澜汐大学图书馆2026-12-01"}},
        {"no placeholder: the same text for every row", QStringLiteral("LT_PrtLend.ini"),
         QStringLiteral("欢迎光临\r\n"),
         {lend, lend},
         {"欢迎光临\r\n", "欢迎光临\r\n"}},
        {"a name holding [题名] on a recall notice", QStringLiteral("LT_ForceAsb.ini"),
         QStringLiteral("[姓名]：[题名]"),
         {recall},
         {"张催4：催4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases reuse LT_PrtLend.ini; each writes it afresh. The file is removed
        // after its case so no later case or test picks it up.
        writeTemplate(c.file, c.text);
        BuildSlips(slipRows(c.rows), 1);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(slip(static_cast<int>(i) + 1), c.expected[i]);
        QFile::remove(cfg.filePath(QStringLiteral("lt/") + c.file));
    }
}

TEST_F(Slips, an_empty_template_or_a_folder_in_its_place_gives_the_built_in_layout)
{
    // The same rows are composed three times, so any difference comes only from the template file.
    const PrintDataArray rows = slipRows({fineRow(QStringLiteral("红楼梦"), QStringLiteral("2"))});
    BuildSlips(rows, 1);
    // Taken while no template exists, so this is the built-in layout.
    const std::string builtIn = slip(1);
    ASSERT_NE(builtIn.find("超期罚款"), std::string::npos);

    // An empty QString writes a zero-length file, which must not be taken as an empty template.
    writeTemplate(QStringLiteral("LT_ExceedFine.ini"), QString());
    BuildSlips(rows, 1);
    EXPECT_EQ(slip(1), builtIn);

    ASSERT_TRUE(QFile::remove(cfg.filePath(QStringLiteral("lt/LT_ExceedFine.ini"))));
    // A folder with the template's name cannot be read as a file, and the composer must still fall
    // back.
    ASSERT_TRUE(QDir(cfg.path()).mkpath(QStringLiteral("lt/LT_ExceedFine.ini")));
    BuildSlips(rows, 1);
    EXPECT_EQ(slip(1), builtIn);
}

// Both templates are present, so the output prefix 遗失 or 罚款 shows which kind was chosen.
TEST_F(Slips, the_kind_is_row_1_s_last_column_matched_exactly)
{
    // The loss-compensation slip's template tells which kind was composed.
    writeTemplate(QStringLiteral("LT_PrtRecp.ini"), QStringLiteral("遗失[姓名]"));
    writeTemplate(QStringLiteral("LT_ExceedFine.ini"), QStringLiteral("罚款[姓名]"));
    // A 21-column loss row whose kind cell does not match "ExceedFine" exactly. Like the empty
    // kind, it is composed as a loss slip, whose template reads the name from column 9.
    QStringList lowerCase = lossRow(QStringLiteral("1"));
    lowerCase.last() = QStringLiteral("exceedfine");
    QStringList emptyKind = lossRow(QStringLiteral("1"));
    emptyKind.last() = QString();
    QStringList lend = fineRow(QStringLiteral("书"), QStringLiteral("1"), QStringLiteral("乙"));
    // Column 16 of the second row says Lend. The expected 罚款乙 shows that row 1's kind alone
    // decides the layout of every row.
    lend[15] = QStringLiteral("Lend");

    const struct {
        const char* name;
        std::vector<QStringList> rows;
        std::vector<std::string> expected;
    } cases[] = {
        // The loss slip's name is column 9.
        {"exceedfine in lower case", {lowerCase}, {"遗失c9"}},
        {"an empty kind", {emptyKind}, {"遗失c9"}},
        {"a later row of another kind", {fineRow(QStringLiteral("书"), QStringLiteral("1"), QStringLiteral("甲")), lend},
         {"罚款甲", "罚款乙"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSlips(slipRows(c.rows), 1);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(slip(static_cast<int>(i) + 1), c.expected[i]);
    }
}

// ---- Placement -----------------------------------------------------------------------

TEST_F(Slips, slips_are_placed_one_or_two_to_a_print_row)
{
    // A template of only [姓名] makes each slip just the reader's name, so placement can be checked
    // cell by cell.
    writeTemplate(QStringLiteral("LT_ExceedFine.ini"), QStringLiteral("[姓名]"));
    // Slip i belongs to reader 读者i, so the order of placement shows in the cells.
    const auto rowsOf = [](int n) {
        std::vector<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back(fineRow(QStringLiteral("书"), QStringLiteral("1"), QStringLiteral("读者%1").arg(i)));
        return slipRows(rows);
    };
    const struct {
        const char* name;
        int slips;
        int perRow;
        int printRows;
        std::vector<std::vector<std::string>> cells;  // print rows 1.., columns 1..perRow
    } cases[] = {
        {"three, two a row", 3, 2, 2, {{"读者1", "读者2"}, {"读者3", ""}}},
        {"five, one a row", 5, 1, 5, {{"读者1"}, {"读者2"}, {"读者3"}, {"读者4"}, {"读者5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSlips(rowsOf(c.slips), c.perRow);
        EXPECT_EQ(glngPrintRows, c.printRows);
        EXPECT_EQ(glngPrintCols, c.perRow);
        // The array keeps one row per slip whatever the placement. Three slips two to a row give a
        // 3×2 array with rows 1..2 filled and row 3 empty, while glngPrintRows is ceil(3 / 2) = 2.
        EXPECT_EQ(gvarPrintData.UBoundRows(), c.slips);
        EXPECT_EQ(gvarPrintData.UBoundCols(), c.perRow);
        for (size_t r = 0; r < c.cells.size(); ++r)
            for (size_t k = 0; k < c.cells[r].size(); ++k)
                EXPECT_EQ(slip(static_cast<int>(r) + 1, static_cast<int>(k) + 1), c.cells[r][k]);
        // Rows past the last print row stay empty, up to the slip count.
        for (int r = c.printRows + 1; r <= c.slips; ++r)
            EXPECT_EQ(slip(r), "");
    }
}

// The counts are set from the rows and perRow even when composing fails. The money case's three
// rows at two a row still give 2 print rows. The array, however, keeps what the caller had.
TEST_F(Slips, a_run_that_fails_leaves_the_hand_over_as_it_was)
{
    const struct {
        const char* name;
        PrintDataArray rows;
        int perRow;
        int printRows;
    } cases[] = {
        {"a title row only", slipRows(std::vector<QStringList>{}), 1, 0},
        {"a money row whose column 5 is no number",
         slipRows({QStringList{"M1", "M2", "M3", "M4", "10", "0", "M7", "M8", "M9", "M10", "M11", "money"},
                   QStringList{"M1", "M2", "M3", "M4", "十元", "0", "M7", "M8", "M9", "M10", "M11", "money"},
                   QStringList{"M1", "M2", "M3", "M4", "10", "0", "M7", "M8", "M9", "M10", "M11", "money"}}),
         2, 2},
        {"a row lacking a column its kind reads", slipRows({QStringList{"L1", "L2", "Lend"}}), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1×1 "before" cell is seeded, so any replacement of the hand-over would show.
        gvarPrintData.ReDim(1, 1);
        gvarPrintData(1, 1) = QStringLiteral("before");
        BuildSlips(c.rows, c.perRow);
        EXPECT_EQ(glngPrintRows, c.printRows);
        EXPECT_EQ(glngPrintCols, c.perRow);
        // ASSERT, so slip(1) is never read from an array without row 1.
        ASSERT_EQ(gvarPrintData.UBoundRows(), 1);
        EXPECT_EQ(slip(1), "before");
    }
}

// ---- The window -------------------------------------------------------------------------

class SlipWindow : public Slips {
public:
    void SetUp() override
    {
        Slips::SetUp();
        ASSERT_TRUE(folder.isValid());
        pdf = folder.filePath(QStringLiteral("slips.pdf"));
        writeTemplate(QStringLiteral("LT_ExceedFine.ini"), QStringLiteral("罚款单\r\n姓名：[姓名]\r\n题名：[题名]"));
    }

    // n fine rows handed over, and the window made and loaded as the fine
    // dialog makes it.
    frmPrtABF* open(int n, const QString& app = QStringLiteral("超期罚款单"), int cols = 1)
    {
        // n fine rows, with title 书i and reader 读者i.
        std::vector<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back(fineRow(QStringLiteral("书%1").arg(i), QStringLiteral("1"), QStringLiteral("读者%1").arg(i)));
        gvarPrintData = slipRows(rows);
        glngPrintRows = n;
        // 16 is the fine row's width, as the fine dialog sets it before opening the window.
        glngPrintCols = 16;
        auto* window = new frmPrtABF;
        // The fields are set before Load because Load composes the slips from them and the
        // hand-over.
        window->m_iAddOrder = 1;
        window->m_Cols = cols;
        window->m_strApp = app;
        window->Load();
        // From here on, prints go to the pdf file in the folder instead of a printer.
        window->PrintDevice().UsePdfStandIn(pdf);
        window->PrintDevice().SetPaperSize(vbPRPSA4);
        window->resize(1000, 700);
        window->show();
        return window;
    }

    // The slips the grid shows, row by row, columns joined by "|".
    static std::string shown(frmPrtABF& window)
    {
        // Row 0 and row 1 (hidden) and column 0 (hidden) hold no slips, so reading starts at row 2
        // and column 1.
        ui::Grid& grid = window.grdOrder();
        std::string text;
        for (int r = 2; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c).section(u'\n', 1, 1).trimmed();
            text += Str(cells.join(u'|')) + ";";
        }
        return text;
    }

    QString pdfText()
    {
        // pdftotext writes to stdout ("-"). Blanks and tabs are removed so that matches do not
        // depend on PDF spacing; the built-in "【姓    名】" is read back as "【姓名】".
        return testsupport::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
            .remove(QRegularExpression(QStringLiteral("[ \\t]")));
    }

    QTemporaryDir folder;
    QString pdf;
};

TEST_F(SlipWindow, the_load_composes_the_slips_with_the_caption_and_margins_of_the_part)
{
    const struct {
        const char* name;
        QString app;
        const char* caption;
    } cases[] = {{"titled", QStringLiteral("超期罚款单"), "打印预览－超期罚款单"}, {"untitled", QString(), "打印预览"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmPrtABF* window = open(3, c.app);
        EXPECT_EQ(Str(window->windowTitle()), c.caption);
        // Load sets all four margins to 50 twips.
        EXPECT_EQ(window->DocMargins(), QMarginsF(50, 50, 50, 50));
        EXPECT_TRUE(window->menuCol1->isChecked());
        EXPECT_FALSE(window->menuCol2->isChecked());
        EXPECT_TRUE(window->grdOrder().ColHidden(0));
        EXPECT_TRUE(window->grdOrder().RowHidden(1));
        // Three slips at one per row give three grid rows.
        EXPECT_EQ(shown(*window), "姓名：读者1;姓名：读者2;姓名：读者3;");
        // The caller's rows are kept; the hand-over holds the slips.
        EXPECT_EQ(window->SourceRows().UBoundCols(), 16);
        // The hand-over now holds slips one column wide, not the 16 caller columns.
        EXPECT_EQ(gvarPrintData.UBoundCols(), 1);
        // The red line stands at the printable width's right edge.
        EXPECT_NEAR(ui::ScreenPixelsToTwips(window->lineScope().x()), window->PageWidth() - 50,
                    ui::kTwipsPerScreenPixel);
        // Each case unloads and deletes its window, so the next open() starts with a new one.
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

TEST_F(SlipWindow, switching_slips_per_row_composes_again_from_the_kept_rows)
{
    frmPrtABF* window = open(3);
    // menuCol2 sets m_Cols to 2 and composes again from SourceRows, not from the hand-over, which
    // by then already holds slips.
    window->menuCol2->trigger();
    EXPECT_EQ(window->m_Cols, 2);
    EXPECT_TRUE(window->menuCol2->isChecked());
    EXPECT_FALSE(window->menuCol1->isChecked());
    // Three slips two to a row leave the last cell empty, which shows as "姓名：读者3|".
    EXPECT_EQ(shown(*window), "姓名：读者1|姓名：读者2;姓名：读者3|;");
    window->menuCol1->trigger();
    EXPECT_EQ(shown(*window), "姓名：读者1;姓名：读者2;姓名：读者3;");
    window->menuCol2->trigger();
    // After switching 2 → 1 → 2, the grid must match a window opened with two columns directly, so
    // repeated switching adds nothing.
    const std::string twice = shown(*window);
    LIB_UnloadForm(window);
    testsupport::DeleteLaterNow();

    frmPrtABF* fresh = open(3, QStringLiteral("超期罚款单"), 2);
    EXPECT_EQ(shown(*fresh), twice);
    // Equal columns, half the grid each.
    EXPECT_NEAR(fresh->grdOrder().ColWidth(1), fresh->grdOrder().Width() / 2.0, ui::kTwipsPerScreenPixel);
}

TEST_F(SlipWindow, printing_asks_for_the_printer_and_prints_the_slips_with_page_numbers_only_inside_the_page)
{
    // The built-in layout: two rows of slips fill a page.
    ASSERT_TRUE(QFile::remove(cfg.filePath(QStringLiteral("lt/LT_ExceedFine.ini"))));
    // A bottom margin of 50 leaves no room for the page line. 1440 does, and the expected line
    // sits 1140 twips above the bottom edge.
    const struct {
        const char* name;
        double bottom;
        bool numbers;
    } cases[] = {{"margins of the load", 50, false}, {"a bottom margin of 1440", 1440, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten slips at two a row make five print rows. With the built-in layout, two rows fill a
        // page, so there are at least two pages.
        frmPrtABF* window = open(10);
        window->menuCol2->trigger();
        window->SetDocMargins(QMarginsF(50, 50, 50, c.bottom));
        // The old file is removed, so the exists check proves this print wrote it.
        QFile::remove(pdf);
        // The print dialog is answered with OK before the menu command opens it.
        messages.queueModal([](QDialog& box) { box.accept(); }, QStringLiteral("dlgPrint"));
        window->menuPrint->trigger();
        EXPECT_EQ(window->DocPageCount(), 0) << "the document is discarded after printing";
        ASSERT_TRUE(QFile::exists(pdf));
        // The page count comes from pdfinfo's "Pages:" line and is used to check the "of N pages"
        // text.
        const QRegularExpressionMatch info = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                 .match(testsupport::RunTool(QStringLiteral("pdfinfo"), {pdf}));
        ASSERT_TRUE(info.hasMatch());
        const int pages = info.captured(1).toInt();
        EXPECT_GE(pages, 2);
        const QString text = pdfText();
        for (int i = 1; i <= 10; ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("【姓名】：读者%1").arg(i))) << i;
        EXPECT_FALSE(text.contains(QStringLiteral("超期罚款单"))) << "no title is printed";
        EXPECT_EQ(text.contains(QStringLiteral("第1页，共%1页").arg(pages)), c.numbers) << Str(text);
        EXPECT_EQ(text.contains(QStringLiteral("第2页，共%1页").arg(pages)), c.numbers);
        if (c.numbers) {
            // 1140 twips above the page's bottom edge, at the left margin.
            const QString boxes = testsupport::RunTool(QStringLiteral("pdftotext"),
                                                       {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                                        QStringLiteral("1"), pdf, QStringLiteral("-")});
            const QRegularExpressionMatch word =
                QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>第</word>"))
                    .match(boxes);
            ASSERT_TRUE(word.hasMatch()) << Str(boxes);
            // pdftotext's boxes are in points, which are twips / 20. On a page 16838 twips high,
            // the number's top would be (16838 − 1140) / 20 ≈ 784.9 points. The left margin of 50
            // twips is 2.5 points.
            EXPECT_NEAR(word.captured(2).toDouble(), (window->PageHeight() - 1140) / 20.0, 3);
            EXPECT_NEAR(word.captured(1).toDouble(), 50 / 20.0, 3);
        }
        LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
    }
}

TEST_F(SlipWindow, a_cancelled_print_dialog_prints_nothing)
{
    frmPrtABF* window = open(2);
    // Reject stands for Cancel in the print dialog. No file is written and no document is kept.
    messages.queueModal([](QDialog& box) { box.reject(); }, QStringLiteral("dlgPrint"));
    window->menuPrint->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(window->DocPageCount(), 0);
}

TEST_F(SlipWindow, enter_in_the_label_box_adds_a_label_unless_the_text_is_blank)
{
    frmPrtABF* window = open(1);
    QFrame& page = window->frame1();
    // The spot must be bare page, not a child, so the double click reaches the page itself.
    const QPoint spot(5, 5);
    ASSERT_EQ(page.childAt(spot), nullptr);
    const struct {
        const char* name;
        QString typed;
        int lastLabel;
    } cases[] = {{"blank", QStringLiteral("   "), 6}, {"one letter", QStringLiteral("A"), 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A click followed by a double click at the spot opens txtAdd there, with its prompt text.
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
        QTest::mouseDClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
        QPlainTextEdit& box = window->txtAdd();
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(Str(box.toPlainText()), "在这里插入文本");
        box.setPlainText(c.typed);
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(window->LastLabel(), c.lastLabel);
    }
    // The new label takes the typed text, the spot as its top-left corner and the window's font.
    QLabel* label = window->lblInfo(7);
    EXPECT_EQ(Str(label->text()), "A");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->geometry().topLeft(), spot);
    EXPECT_EQ(label->font(), window->font());
    // Only labels up to LastLabel exist, so index 8 throws RuntimeError.
    EXPECT_THROW(window->lblInfo(8), RuntimeError);

    // A left press on it edits it in place; Enter puts the new text back.
    QTest::mouseClick(label, Qt::LeftButton);
    // EditLabel holds the label being edited. It returns to -1 once Enter stores the text, and
    // LastLabel is unchanged.
    EXPECT_EQ(window->EditLabel(), 7);
    window->txtAdd().setPlainText(QStringLiteral("B"));
    QTest::keyClick(&window->txtAdd(), Qt::Key_Return);
    EXPECT_EQ(Str(label->text()), "B");
    EXPECT_EQ(window->EditLabel(), -1);
    EXPECT_EQ(window->LastLabel(), 7);

    // The labels are the mock-up's only.
    messages.queueModal([](QDialog& box) { box.accept(); }, QStringLiteral("dlgPrint"));
    window->menuPrint->trigger();
    // The edited label is shown on the page but never printed, so no 'B' reaches the PDF.
    EXPECT_FALSE(pdfText().contains(u'B'));
}

TEST_F(SlipWindow, closing_while_previewing_discards_the_document_and_resets_the_members)
{
    frmPrtABF* window = open(2);
    // Preview replaces the layout with the vpOrder viewer and builds the document, so DocPageCount
    // is above 0 before Escape.
    window->menuPreview->trigger();
    EXPECT_FALSE(window->LayoutShown());
    EXPECT_TRUE(window->vpOrder().isVisible());
    EXPECT_GT(window->DocPageCount(), 0);
    // QPointer becomes null if the designer is deleted, so the later check is a null test or an
    // unloaded state.
    QPointer<frmFlexPrtCustom> designer = &window->TemplateDesigner();
    // The window must still exist after Escape for its members to be read. Only its unloaded state
    // and reset fields are checked.
    QPointer<frmPrtABF> alive(window);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->IsUnloaded());
    EXPECT_EQ(window->DocPageCount(), 0);
    EXPECT_EQ(Str(window->m_strApp), "");
    EXPECT_EQ(window->m_iAddOrder, 0);
    EXPECT_TRUE(!designer || designer->IsUnloaded());
}

// ---- Templates and the text export ------------------------------------------------------

TEST_F(SlipWindow, a_template_saved_on_the_slip_grid_applies_and_keeps_the_slips)
{
    frmPrtABF* window = open(3);
    window->menuCol2->trigger();
    // Label 0 and the margins are set to values Load does not use, so the fresh window can show
    // they came from the template.
    window->lblInfo(0)->setText(QStringLiteral("罚款清单"));
    window->SetDocMargins(QMarginsF(100, 200, 300, 1440));
    // Saving writes two files named after m_strApp, under 打印配置1 and 打印配置2, plus a .txt text copy
    // of the second.
    ASSERT_TRUE(window->SaveUserTemplate());
    const QString name = cfg.filePath(QStringLiteral("打印配置2/超期罚款单"));
    EXPECT_TRUE(QFile::exists(cfg.filePath(QStringLiteral("打印配置1/超期罚款单"))));
    EXPECT_TRUE(QFile::exists(name));
    const std::optional<text::TextFile> copy = text::ReadTextFile(name + ".txt");
    ASSERT_TRUE(copy);
    // Row 0 the titles (none for slips), then one row per slip column,
    // both printed.
    const QStringList lines = text::SplitLines(copy->text);
    ASSERT_GE(lines.size(), 3);
    // Field index 2 of each row is -1 for both slip columns, meaning both are printed.
    EXPECT_EQ(Str(lines[1].section(u'|', 2, 2)), "-1");
    EXPECT_EQ(Str(lines[2].section(u'|', 2, 2)), "-1");

    LIB_UnloadForm(window);
    testsupport::DeleteLaterNow();
    // Opened with the same two columns. The grid is read before applying, to show the template
    // keeps the composed slips.
    frmPrtABF* fresh = open(3, QStringLiteral("超期罚款单"), 2);
    const std::string slips = shown(*fresh);
    ASSERT_TRUE(fresh->CustomPrint());
    EXPECT_EQ(shown(*fresh), slips);
    EXPECT_EQ(Str(fresh->lblInfo(0)->text()), "罚款清单");
    EXPECT_EQ(fresh->DocMargins(), QMarginsF(100, 200, 300, 1440));
    EXPECT_TRUE(fresh->grdOrder().ColHidden(0));

    // The text copy read back: a third field of -1 checks column 3, any
    // other clears it.
    frmFlexPrtCustom& designer = fresh->TemplateDesigner();
    QFile out(cfg.filePath(QStringLiteral("edited.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A header row and two rows. Row 1's third field is -1, row 2's is 1.
    out.write("a|b|c|d|e|\r\nk1|t1|-1|0|1|\r\nk2|t2|1|2|0|\r\n");
    out.close();
    // The path is passed without an extension, and edited.txt is what gets read.
    fresh->LoadGridText(*designer.grdSetup, cfg.filePath(QStringLiteral("edited")));
    const ui::Grid& setup = *designer.grdSetup;
    EXPECT_EQ(Str(setup.TextMatrix(0, 3)), "c");
    EXPECT_EQ(Str(setup.TextMatrix(1, 2)), "t1");
    // Only -1 checks the cell. Row 2's "1" leaves it unchecked, while its other fields are copied
    // as text.
    EXPECT_TRUE(setup.CellChecked(1, 3));
    EXPECT_FALSE(setup.CellChecked(2, 3));
    EXPECT_EQ(Str(setup.TextMatrix(2, 4)), "2");
}

TEST_F(SlipWindow, applying_a_missing_template_says_the_file_is_missing)
{
    frmPrtABF* window = open(1, QStringLiteral("没有模板"));
    // No template exists under 没有模板, so applying it shows this message and returns false.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("配置文件不存在或被破坏")});
    EXPECT_FALSE(window->CustomPrint());
}

TEST_F(SlipWindow, the_text_export_writes_the_captions_and_the_slips_and_asks_before_replacing)
{
    frmPrtABF* window = open(2);
    window->lblInfo(0)->setText(QStringLiteral("标题"));
    window->lblInfo(3)->setText(QStringLiteral("第三行"));
    const QString path = folder.filePath(QStringLiteral("slips.txt"));
    // Queues the file dialog's answer: the title must be 保存到文本文件, then path is selected and
    // accepted. path is captured by reference and outlives both exports.
    const auto answerFile = [this, &path] {
        messages.queueModal(
            [&path](QDialog& box) {
                auto& files = static_cast<QFileDialog&>(box);
                EXPECT_EQ(Str(files.windowTitle()), "保存到文本文件");
                files.selectFile(path);
                static_cast<QDialog&>(files).accept();
            },
            QStringLiteral("dlgFile"));
    };
    answerFile();
    // The completion message comes after the file is written.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("文件导出完毕！")});
    ASSERT_TRUE(window->ExportSlipText(window->grdOrder()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = text::FromCodePage(file.readAll());
    file.close();
    // 81 '=' characters mark off the caption block.
    const QString bar(81, u'=');
    const QStringList lines = written.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(Str(lines[0]), "标题");
    EXPECT_EQ(lines[1], bar);
    EXPECT_EQ(Str(lines[4]), "第三行");
    EXPECT_EQ(lines[7], bar);
    EXPECT_EQ(Str(lines[8]), "");  // the slips' column titles: none
    EXPECT_TRUE(written.contains(QStringLiteral("姓名：读者2")));

    // Over the file: Cancel on "WCF011" leaves it.
    answerFile();
    // The file now exists, so the export asks with WCF011. Cancel returns false and leaves the
    // file as first written, although label 0 has changed.
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = QStringLiteral("WCF011")});
    window->lblInfo(0)->setText(QStringLiteral("改过"));
    EXPECT_FALSE(window->ExportSlipText(window->grdOrder()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(text::FromCodePage(file.readAll()), written);
}

// ---- The fine dialog's hand-over -------------------------------------------------------------

class FineSlips : public Slips {
public:
    void SetUp() override
    {
        Slips::SetUp();
        // Rights are granted to worker 0001 and read into gvarRights, which the fine dialog
        // consults before settling or waiving.
        library.GrantRights("0001", {"4051", "4024", "4040", "4043"});
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0001'", gvarRights, 0), 0);
    }
    void TearDown() override
    {
        // The switch is turned off again so tests outside this fixture do not open slip windows.
        gintPrintFineSlip = 0;
        Slips::TearDown();
    }
};

TEST_F(FineSlips, a_settlement_or_waiver_hands_its_rows_to_the_slips_only_while_the_switch_is_on)
{
    const struct {
        const char* name;
        qint16 switchOn;
        bool waive;
        const char* caption;
        const char* paid;
    } cases[] = {
        {"settled, switch off", 0, false, nullptr, nullptr},
        {"settled, switch on", 1, false, "打印预览－超期罚款单", "6|4"},
        {"waived, switch on", 1, true, "打印预览－超期免罚单", "0|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gintPrintFineSlip = c.switchOn;
        // An empty hand-over lets the off case show that nothing was handed over.
        gvarPrintData.ReDim(0, 0);
        // A reader with two fines under A01, 6.00 and 4.00.
        const QString reader = newReader({{"A01", 6.00}, {"A01", 4.00}});
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        // Each case gets its own bill: S0, S10 and S11.
        const QString bill = QStringLiteral("S%1").arg(c.switchOn * 10 + (c.waive ? 1 : 0));
        dialog->txtBillNo->setText(bill);
        std::string seen;
        // The worker's confirmation first, then the slips.
        if (c.waive)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.text = QStringLiteral("已选择2条记录,即将进行交款操作,是否继续?")});
        // Only the cases with the switch on open the slip window. The handler records its caption,
        // size and paid column, then closes it so the click returns.
        if (c.caption) {
            messages.queueModal(
                [&seen, reader, bill](QDialog& shown) {
                    auto& slips = static_cast<frmPrtABF&>(shown);
                    const PrintDataArray& rows = slips.SourceRows();
                    seen = Str(slips.windowTitle()) + "/" + std::to_string(rows.UBoundRows()) + "x" +
                           std::to_string(rows.UBoundCols()) + "/";
                    QStringList paid;
                    for (int r = 1; r <= rows.UBoundRows(); ++r) {
                        // Column 11 carries the amount paid: 6 and 4 when settled, 0 and 0 when
                        // waived.
                        paid << rows(r, 11).toText();
                        EXPECT_EQ(Str(rows(r, 13).toText()), Str(reader));
                        EXPECT_EQ(Str(rows(r, 14).toText()), Str(bill));
                        EXPECT_EQ(Str(rows(r, 15).toText()), "0001");
                        EXPECT_EQ(Str(rows(r, 16).toText()), "ExceedFine");
                        EXPECT_FALSE(rows(r, 1).toText().isEmpty());
                    }
                    seen += Str(paid.join(u'|'));
                    // The fines are committed before the slips are shown.
                    EXPECT_EQ(slips.grdOrder().Rows(), 4);
                    shown.close();
                },
                QStringLiteral("frmPrtABF"));
        }
        (c.waive ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        // Every queued answer was used, so no box or window the script expected was skipped.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (c.caption) {
            // The format is caption / rows x columns / paid, for example "打印预览－超期罚款单/2x16/6|4".
            EXPECT_EQ(seen, std::string(c.caption) + "/2x16/" + c.paid);
        } else {
            EXPECT_EQ(gvarPrintData.UBoundRows(), 0) << "nothing was handed over";
        }
        // The debt is cleared whether or not slips were printed.
        EXPECT_EQ(storedDebt(reader), 0);
        // Closes the dialog, so the next case prepares a new one.
        cancel();
    }
}

// The slip window fails as it opens, the settlement or waiver already
// committed; every other box and window is answered from the script.
class FailingSlipWindow : public ui::ScriptedMessages {
public:
    int runModal(QDialog& dialog) override
    {
        // Only the slip window fails. Every other dialog runs from the queued script.
        if (dialog.objectName() == QLatin1String("frmPrtABF"))
            throw RuntimeError(vbErr::SubscriptOutOfRange);
        return ScriptedMessages::runModal(dialog);
    }
};

TEST_F(FineSlips, a_slip_that_fails_after_the_commit_is_reported_and_the_worker_told_the_money_is_booked)
{
    const struct {
        const char* name;
        bool waive;
        const char* saved;
        const char* deposits;
        bool dialogOpen;  // a waiver lists what is left
    } cases[] = {
        {"settled", false, "结算已保存,超期罚款单未能打印!", "5|F1|10\n", false},
        {"waived", true, "免罚已保存,超期免罚单未能打印!", "6|F2|10\n", true},
    };
    // The seam stays installed for the whole loop, so both cases go through the failing window.
    FailingSlipWindow failing;
    ui::ScopedMessageSeam failingInstalled(failing);
    gintPrintFineSlip = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = newReader({{"A01", 6.00}, {"A01", 4.00}});
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        dialog->txtBillNo->setText(c.waive ? QStringLiteral("F2") : QStringLiteral("F1"));
        if (c.waive)
            failing.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            failing.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("已选择2条记录,即将进行交款操作,是否继续?")});
        // ECM206 reports the thrown error. The next answer is the dialog's note that the money is
        // booked but the slip is not printed.
        failing.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
        failing.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.saved)});
        (c.waive ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(failing.stepsLeft(), 0u);
        EXPECT_EQ(failing.problems().join(u'\n').toStdString(), "");
        // payment_item is 5 for a settlement and 6 for a waiver, the bill is the typed one, and 10
        // is 6.00 + 4.00.
        EXPECT_EQ(rows("SELECT payment_item, bill_no, payment_money FROM deposit_account_lst WHERE cert_id = '" + reader + "'"),
                  c.deposits);
        EXPECT_EQ(storedDebt(reader), 0);
        EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
        // A settlement closes the fine dialog, while a waiver leaves it open.
        EXPECT_EQ(dialog && !dialog->IsUnloaded(), c.dialogOpen);
        cancel();
    }
}

// The worker prints the slips in the slip window and the printer cannot
// write them: the window reports the failure as it reports every failed
// print, and once the worker has closed it the fine dialog says the money
// is booked and the slips are not printed, unless a later print there went
// through. The printer is the PDF file VORLEX_PRINTER_PDF names.
TEST_F(FineSlips, a_slip_print_that_fails_in_the_slip_window_is_told_as_booked_and_not_printed)
{
    QTemporaryDir printouts;
    ASSERT_TRUE(printouts.isValid());
    // The file a second print goes to, once the worker has switched printer.
    const QString printed = printouts.filePath(QStringLiteral("printed.pdf"));
    const struct {
        const char* name;
        bool waive;
        QString pdf;
        bool printedAfter;  // the worker takes another printer and prints again
        const char* saved;  // "" when nothing is said
        const char* deposits;
        bool dialogOpen;  // a waiver lists what is left
    } cases[] = {
        {"settled, a folder that is not there", false, printouts.filePath(QStringLiteral("missing/slips.pdf")), false,
         "结算已保存,超期罚款单未能打印!", "5|P1|10\n", false},
        {"waived, a file of the system's", true, QStringLiteral("/proc/version"), false, "免罚已保存,超期免罚单未能打印!",
         "6|P2|10\n", true},
        {"settled, printed on another printer after the failure", false,
         printouts.filePath(QStringLiteral("missing/slips.pdf")), true, "", "5|P3|10\n", false},
    };
    // Saved before the loop. The guard restores or unsets it when the test ends, even after an
    // ASSERT leaves early.
    const QByteArray forced = qgetenv("VORLEX_PRINTER_PDF");
    const auto restore = qScopeGuard([&forced] {
        if (forced.isNull())
            qunsetenv("VORLEX_PRINTER_PDF");
        else
            qputenv("VORLEX_PRINTER_PDF", forced);
    });
    gintPrintFineSlip = 1;
    int bill = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog makes its slip window, so that window's printer is the file named
        // here.
        qputenv("VORLEX_PRINTER_PDF", c.pdf.toUtf8());
        const QString reader = newReader({{"A01", 6.00}, {"A01", 4.00}});
        ASSERT_EQ(prepare(reader), 0);
        dialog->show();
        // Bills P1..P3, one for each case, are matched in the deposit rows.
        dialog->txtBillNo->setText(QStringLiteral("P%1").arg(++bill));
        if (c.waive)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "WLT285"});
        else
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("已选择2条记录,即将进行交款操作,是否继续?")});
        bool printedThere = false;
        messages.queueModal(
            [&c, &printed, &printedThere](QDialog& shown) {
                auto& slips = static_cast<frmPrtABF&>(shown);
                // The first print always fails here: the folder is missing, or /proc/version
                // cannot be written.
                slips.menuPrint->trigger();
                if (c.printedAfter) {
                    // The worker takes another printer and prints again. printedThere records
                    // whether that file was written.
                    slips.PrintDevice().UsePdfStandIn(printed);
                    slips.menuPrint->trigger();
                    printedThere = QFile::exists(printed);
                }
                shown.close();
            },
            QStringLiteral("frmPrtABF"));
        // The print dialog confirmed, as the other prints here confirm it,
        // then the window's report of the failed print.
        const auto pressPrint = [](QDialog& box) { box.accept(); };
        // Queued in the order the prints happen: the print dialog, then ECM206, then a second
        // print dialog only when printing again.
        messages.queueModal(pressPrint, QStringLiteral("dlgPrint"));
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
        if (c.printedAfter)
            messages.queueModal(pressPrint, QStringLiteral("dlgPrint"));
        // The booked-but-not-printed note only comes when the last print failed. An empty saved
        // means no note is queued.
        if (*c.saved)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.saved)});
        (c.waive ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        EXPECT_EQ(printedThere, c.printedAfter);
        EXPECT_EQ(rows("SELECT payment_item, bill_no, payment_money FROM deposit_account_lst WHERE cert_id = '" + reader + "'"),
                  c.deposits);
        EXPECT_EQ(storedDebt(reader), 0);
        EXPECT_DOUBLE_EQ(gdblRedrDebt, 0);
        EXPECT_EQ(dialog && !dialog->IsUnloaded(), c.dialogOpen);
        if (c.dialogOpen) {
            // After a waiver the dialog stays open, with no fines left to list.
            EXPECT_EQ(dialog->spdFine->MaxRows(), 0) << "nothing is left to list";
        }
        cancel();
        // Removes the file from the retry case, so no later case finds it already there.
        QFile::remove(printed);
    }
}

}  // namespace
