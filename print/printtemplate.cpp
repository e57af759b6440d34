/*
 * Saves and restores a print preview's report template as two files named by the report title.
 * Folder 1 holds the grid's format; folder 2 holds the designer's setup grid, which
 * SaveUserTemplate fills in order: the designer reads the preview grid, a hidden style column is
 * appended for the seven heading labels, and the page settings go into cell (0,0) data. The setup
 * is then written both as a grid file and as a "|"-separated text copy. CustomPrint reads the
 * files back in the same order, with the text copy laid over the loaded setup grid, and redraws
 * the grid, labels and page from them. Any RuntimeError along either chain ends the command.
 */
#include "print/printtemplate.h"

#include "core/config.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/variant.h"
#include "platform/text/textfile.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/printer.h"
#include "platform/ui/screen.h"
#include "print/printpreviewwindow.h"
#include "print/frmFlexPrtCustom.h"
#include "print/printdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

using printpreview::kHide;

constexpr int kStyleRows = 7;  // heading boxes 0 to 6
const QString kLineEnd = QStringLiteral("\r\n");
const QString kTextSuffix = QStringLiteral(".txt");
// Bytes in one file name, as the file systems the client runs on allow.
constexpr qsizetype kLongestFileName = 255;

// Either separator counts as a trailing slash: "D:/data" gets one, "D:\data\" does not.
QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

// The "\r\n" pair is removed so that a cell cannot split its row when LoadGridText splits on line
// ends. Backslashes are escaped before pipes so that a pipe's own escape is not doubled: a|b\c
// becomes a\|b\\c.
QString escapeField(QString text)
{
    text.remove(kLineEnd);
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("|"), QStringLiteral("\\|"));
    return text;
}

// The fields of a line: texts each ended by an unescaped "|"; a last text
// without its "|" counts too.
QStringList splitFields(const QString& line)
{
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash takes the next character literally; a backslash that ends the line is kept
        // as itself.
        if (c == u'\\' && i + 1 < line.size()) {
            field += line.at(++i);
        } else if (c == u'|') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // SaveGridText ends every field with "|", so the empty text after the last one is dropped:
    // "a\|b|c|" gives "a|b" and "c". An empty line still gives one empty field.
    if (!field.isEmpty() || fields.isEmpty())
        fields << field;
    return fields;
}

[[noreturn]] void damaged(const QString& what)
{
    // Every damage is thrown as a RuntimeError, so the commands' single catch turns it into the
    // command's failure.
    throw RuntimeError(vbErr::TypeMismatch, what);
}

}  // namespace

QString PrintTemplateFolder1()
{
    return withSlash(LIB_GetEnv(14).toText()) + QStringLiteral("打印配置1/");
}

QString PrintTemplateFolder2()
{
    return withSlash(LIB_GetEnv(14).toText()) + QStringLiteral("打印配置2/");
}

QString PrintTemplateName(const QString& reportTitle)
{
    // A title is a file name here: a separator in it would name a folder.
    QString name = reportTitle;
    // "A/B" is stored as "A_B", so two titles that differ only in these characters share one
    // template.
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}

// Returns an empty text when the title can name the files, otherwise the reason in Chinese.
QString PrintTemplateTitleProblem(const QString& reportTitle)
{
    // The file system ends a name at a NUL: the title would write over the
    // files of the report named by what stands before it.
    if (reportTitle.contains(QChar(u'\0')))
        return QStringLiteral("报表标题含有空字符");
    const QString name = PrintTemplateName(reportTitle);
    if (name.isEmpty())
        return QStringLiteral("报表标题为空");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("报表标题“%1”是文件夹的名字").arg(name);
    // The text copy's name is the longest; a longer name than the file
    // system takes would fail halfway through the save.
    if (QFile::encodeName(name + kTextSuffix).size() > kLongestFileName)
        return QStringLiteral("报表标题过长");
    return {};
}

bool CreatePrintConfigDir(const QString& path)
{
    QString folder = path;
    // Trailing separators are stripped first. The result is false when the folder already exists,
    // so callers test for existence before calling. Only the last level is created.
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    if (folder.isEmpty() || QFileInfo::exists(folder))
        return false;
    return QDir().mkdir(folder);
}

// ---------------------------------------------------------------------------
// The parts

void subSaveTxtStyle(PrintTemplateWindow& preview, ui::Grid& grid)
{
    // The style column goes one past the current last column, so it lands after whatever columns
    // the setup grid holds.
    const int style = grid.Cols();
    grid.SetCols(style + 1);
    grid.SetColHidden(style, true);
    // A grid shorter than seven rows gets hidden padding rows with row data 0.
    if (grid.Rows() < kStyleRows) {
        const int first = grid.Rows();
        grid.SetRows(kStyleRows);
        for (int r = first; r < kStyleRows; ++r) {
            grid.SetRowHidden(r, true);
            grid.SetRowData(r, 0);
        }
    }
    for (int k = 0; k < kStyleRows; ++k) {
        const QLabel& box = preview.TemplateBox(k);
        grid.SetTextMatrix(k, style, box.text());
        // Only a tag of exactly "Hide" survives; any other non-empty tag is saved as empty and
        // comes back as printed.
        grid.SetCellData(k, style, PrintPreviewWindow::BoxTag(box) == kHide ? QVariant(kHide) : QVariant());
        grid.SetCellFont(k, style, k, style, box.font());
        grid.SetCellForeColor(k, style, ui::BgrFromColor(box.palette().color(QPalette::WindowText)));
    }
    // Row 0's row data keeps the add-order flag; subLoadTxtStyle does not read it back.
    grid.SetRowData(0, static_cast<int>(preview.TemplateAddOrder()));
}

void subLoadTxtStyle(PrintTemplateWindow& preview, const ui::Grid& grid)
{
    // The style column is the last one. It must stand after the designer's SetupCols columns, so a
    // grid of only SetupCols columns counts as damaged.
    const int style = grid.Cols() - 1;
    if (style < frmFlexPrtCustom::SetupCols || grid.Rows() < kStyleRows)
        damaged(QStringLiteral("no style column"));
    for (int k = 0; k < kStyleRows; ++k) {
        QLabel& box = preview.TemplateBox(k);
        box.setFont(grid.CellFont(k, style));
        QPalette palette = box.palette();
        palette.setColor(QPalette::WindowText, ui::ColorFromBgr(grid.CellForeColor(k, style)));
        box.setPalette(palette);
        PrintPreviewWindow::SetBoxTag(box, grid.CellData(k, style).toString() == kHide ? kHide : QString());
    }
    // Boxes 1 to 6 keep the texts the list window gave them.
    preview.TemplateBox(0).setText(grid.TextMatrix(0, style));
}

void subSavePrtCustom(PrintTemplateWindow& preview, ui::Grid& grid)
{
    ui::PrinterDevice& printer = preview.TemplatePrinter();
    const QMarginsF margins = preview.TemplateMargins();
    // Stored order is paper, orientation, left, right, top, bottom, e.g. "9;1;1440;1440;720;720".
    const QStringList values{QString::number(printer.PaperSize()),  QString::number(printer.Orientation()),
                             QString::number(margins.left()),       QString::number(margins.right()),
                             QString::number(margins.top()),        QString::number(margins.bottom())};
    grid.SetCellData(0, 0, values.join(u';'));
}

void subLoadPrtCustom(PrintTemplateWindow& preview, const ui::Grid& grid)
{
    QString rest = grid.CellData(0, 0).toString();
    double values[6] = {};
    // All six values must parse as numbers; the first one that does not aborts the load before the
    // printer is touched.
    for (double& value : values) {
        bool ok = false;
        value = LIB_GetToken(rest, QStringLiteral(";")).trimmed().toDouble(&ok);
        if (!ok)
            damaged(QStringLiteral("page setting is no number"));
    }
    ui::PrinterDevice& printer = preview.TemplatePrinter();
    printer.SetPaperSize(static_cast<int>(values[0]));
    printer.SetOrientation(static_cast<int>(values[1]));
    // Left, right, top, bottom as stored; the document keeps left, top,
    // right, bottom.
    preview.SetTemplateMargins(QMarginsF(values[2], values[4], values[3], values[5]));
}

void SaveGridText(const ui::Grid& grid, const QString& file)
{
    QString text;
    for (int r = 0; r < grid.Rows(); ++r) {
        QString line;
        // Column 0 is skipped, and every cell, the last included, ends with "|". Below the title
        // row, the print column is written as its check state.
        for (int c = 1; c < grid.Cols(); ++c) {
            QString cell = grid.TextMatrix(r, c);
            if (r > 0 && c == frmFlexPrtCustom::ColPrint)
                cell = grid.CellChecked(r, c) ? QStringLiteral("-1") : QStringLiteral("0");
            line += escapeField(cell) + u'|';
        }
        text += line + kLineEnd;
    }
    const QString path = file + kTextSuffix;
    QString reason;
    // Written in the code-page encoding; a failure is thrown with the writer's reason.
    if (!text::WriteTextFile(path, text, text::TextEncoding::CodePage, &reason))
        throw RuntimeError(vbErr::PathFileAccessError, reason);
}

void LoadGridText(ui::Grid& grid, const QString& file)
{
    const QString path = file + kTextSuffix;
    const std::optional<text::TextFile> read = text::ReadTextFile(path);
    if (!read)
        throw RuntimeError(vbErr::FileNotFound, path);
    QStringList lines = read->text.split(kLineEnd);
    // The final "\r\n" leaves an empty last element, which is dropped.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitFields(lines.at(i));
        // Field k goes to column k, mirroring the skipped column 0. The grid must already be large
        // enough from LoadGrid, and a larger copy aborts after the earlier rows are already
        // written.
        for (int k = 1; k <= fields.size(); ++k) {
            const QString& field = fields.at(k - 1);
            if (i >= grid.Rows() || k >= grid.Cols())
                damaged(QStringLiteral("text copy larger than the grid"));
            if (i > 0 && k == frmFlexPrtCustom::ColPrint)
                grid.SetCellChecked(i, k, field == QLatin1String("-1"));
            else
                grid.SetTextMatrix(i, k, field);
        }
    }
    // The sort column's choices are set again after the text is laid down.
    grid.SetColComboList(frmFlexPrtCustom::ColSort, QStringLiteral("#0;不排序|#1;升序|#2;降序"));
}

// ---------------------------------------------------------------------------
// The two commands

void ShowPrintTemplateError(const QString& text)
{
    LIB_ShowPlainBox(text, ui::MessageIcon::Error);
}

bool SaveUserTemplate(PrintTemplateWindow& preview)
{
    try {
        // A bad title or a failure makes the save return false without any message.
        if (!PrintTemplateTitleProblem(preview.TemplateTitle()).isEmpty())
            return false;
        const QString name = PrintTemplateName(preview.TemplateTitle());
        const QString f1 = PrintTemplateFolder1();
        const QString f2 = PrintTemplateFolder2();
        if (!QFileInfo::exists(f1) && !CreatePrintConfigDir(f1))
            return false;
        preview.TemplateGrid().SaveGrid(f1 + name, ui::flexFileFormat);
        frmFlexPrtCustom& designer = preview.TemplateDesigner();
        ui::Grid& setup = *designer.grdSetup;
        // The designer reads the grid before the style column is appended after its columns.
        designer.subReadGrid(preview.TemplateGrid());
        subSaveTxtStyle(preview, setup);
        subSavePrtCustom(preview, setup);
        if (!QFileInfo::exists(f2) && !CreatePrintConfigDir(f2))
            return false;
        // The setup is saved twice. On load, the text copy is laid over the grid file's cells.
        setup.SaveGrid(f2 + name, ui::flexFileAll);
        SaveGridText(setup, f2 + name);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

bool CustomPrint(PrintTemplateWindow& preview)
{
    // The hourglass is reset on both the failure and the success path.
    Screen.SetMousePointer(vbHourglass);
    try {
        if (!PrintTemplateTitleProblem(preview.TemplateTitle()).isEmpty())
            damaged(QStringLiteral("report title names no file"));
        const QString name = PrintTemplateName(preview.TemplateTitle());
        ui::Grid& grid = preview.TemplateGrid();
        grid.LoadGrid(PrintTemplateFolder1() + name, ui::flexFileFormat);
        frmFlexPrtCustom& designer = preview.TemplateDesigner();
        ui::Grid& setup = *designer.grdSetup;
        setup.LoadGrid(PrintTemplateFolder2() + name, ui::flexFileAll);
        LoadGridText(setup, PrintTemplateFolder2() + name);
        // A row pointing past the current list's last column names nothing.
        for (int s = 1; s < setup.Rows(); ++s)
            if (setup.RowData(s).toInt() > glngPrintCols || setup.RowData(s).toInt() < 0)
                damaged(QStringLiteral("source column beyond the list"));
        designer.subDrawGrid(grid);
        subLoadTxtStyle(preview, setup);
        subLoadPrtCustom(preview, setup);
        // Called only after every part has been applied without a throw.
        preview.TemplateApplied();
    } catch (const RuntimeError&) {
        Screen.SetMousePointer(vbDefault);
        ShowPrintTemplateError(QStringLiteral("配置文件不存在或被破坏"));
        return false;
    }
    Screen.SetMousePointer(vbDefault);
    return true;
}
