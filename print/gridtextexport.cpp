/*
 * Writes a preview list grid out as plain text, HTML or XML. Each public Export function asks for
 * a path through askFile, then hands a writer to writeReported, which runs it under the busy
 * pointer and answers with a done box or the RuntimeError's description. All three formats take
 * their columns from ExportedColumns and their rows as row 0 followed by rows 2 onward. The text
 * and HTML forms are built whole as one string that WriteExportFile writes in the code-page
 * encoding; the XML form fills a spread grid and lets that grid export itself.
 */
#include "print/gridtextexport.h"

#include "core/config.h"
#include "core/messages.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/textfile.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "print/gridexport.h"

#include <QFileInfo>

namespace {

const QString kExportLineEnd = QStringLiteral("\r\n");
// Rows 0 and 2 onward are written and row 1 is always skipped, in every format here.
constexpr int kExportFirstDataRow = 2;
constexpr int kTextBoxes = 6;  // the title and boxes 1 to 5

QString separatorLine()
{
    // 81 equals signs, used above and below the five text boxes.
    return QString(81, QLatin1Char('='));
}

// Cells follow the order of cols; an empty cols gives an empty string.
QString joinRow(const ui::Grid& grid, int row, const std::vector<int>& cols, const QString& between)
{
    QStringList cells;
    for (const int col : cols)
        cells << grid.TextMatrix(row, col);
    return cells.join(between);
}

QString escapeHtml(const QString& text)
{
    return text.toHtmlEscaped();
}

void exportDone()
{
    LIB_ShowPlainBox(QStringLiteral("文件导出完毕！"), ui::MessageIcon::None);
}

// A file that could not be written: the reason, in an error box.
void exportFailed(const RuntimeError& error)
{
    LIB_ShowPlainBox(error.description(), ui::MessageIcon::Error);
}

// Prepares and shows the dialog; the chosen path, or "" for a cancel.
QString askFile(ExportSaveDialog& dlgFile, const QString& title, const QString& filter, const QString& ext,
                bool clearName)
{
    // InitDir is reset on every call; FileName is cleared only when clearName is set, so the text
    // export reopens on the name left from the last use of dlgFile.
    dlgFile.InitDir = LIB_GetEnv(12).toText();
    dlgFile.DialogTitle = title;
    dlgFile.Filter = filter;
    dlgFile.DefaultExt = ext;
    if (clearName)
        dlgFile.FileName.clear();
    dlgFile.ShowSave();
    return dlgFile.FileName;
}

// Writes under the busy pointer; reports a failure.
template <typename Write>
bool writeReported(Write&& write, bool tellDone = true)
{
    // Only a RuntimeError is reported here; on both paths the pointer is restored before any box
    // shows.
    Screen.SetMousePointer(vbHourglass);
    try {
        write();
    } catch (const RuntimeError& error) {
        Screen.SetMousePointer(vbDefault);
        exportFailed(error);
        return false;
    }
    Screen.SetMousePointer(vbDefault);
    // With tellDone false the done box is skipped, yet the write still counts as a success.
    if (tellDone)
        exportDone();
    return true;
}

}  // namespace

// Column 0 is never exported here, unlike WriteGridWorkbook, which starts from column 0.
std::vector<int> ExportedColumns(const ui::Grid& grid)
{
    std::vector<int> cols;
    for (int col = 1; col < grid.Cols(); ++col)
        if (!grid.ColHidden(col))
            cols.push_back(col);
    return cols;
}

QString GridExportText(const ui::Grid& grid, const QStringList& boxes)
{
    // A missing box reads as empty and boxes past the sixth are ignored: with two entries, boxes 2
    // to 5 become four empty lines.
    const auto box = [&boxes](int k) { return k < boxes.size() ? boxes.at(k) : QString(); };
    // The heading is the title, a separator, boxes 1 to 5 one per line, and a second separator,
    // each line ending in CRLF.
    QString text = box(0) + kExportLineEnd + separatorLine() + kExportLineEnd;
    for (int k = 1; k < kTextBoxes; ++k)
        text += box(k) + kExportLineEnd;
    text += separatorLine() + kExportLineEnd;
    const std::vector<int> cols = ExportedColumns(grid);
    if (cols.empty())
        return text;
    const QString bar = QStringLiteral("|");
    // The titles row, then every data row, with cells joined by "|".
    text += joinRow(grid, 0, cols, bar) + kExportLineEnd;
    for (int row = kExportFirstDataRow; row < grid.Rows(); ++row)
        text += joinRow(grid, row, cols, bar) + kExportLineEnd;
    return text;
}

QString GridExportHtml(const ui::Grid& grid, const QString& title, const QString& information)
{
    QString html;
    html += QStringLiteral("<html><head>");
    html += QStringLiteral(" <meta http-equiv=Content-Type content='text/html; charset=gb2312'>");
    html += QStringLiteral(" <link href='style.css' rel='stylesheet' type='text/css'><STYLE>");
    html += QStringLiteral(" a,a:link  { font-family: 'Tahoma', 'Verdana', 'Arial'; color: gray; text-decoration: none; }");
    html += QStringLiteral(" a:visited { font-family: 'Tahoma', 'Verdana', 'Arial'; color: gray; text-decoration: none; }");
    html += QStringLiteral(" a:active  { font-family: 'Tahoma', 'Verdana', 'Arial'; color: black; text-decoration: none; }");
    html += QStringLiteral(" a:hover   { font-family: 'Tahoma', 'Verdana', 'Arial'; color: black; text-decoration: none; }");
    html += QStringLiteral(" body,td,select,input,div,form,textarea,center,option,pre,br {");
    html += QStringLiteral(" Font -family: 'Tahoma', 'Verdana', 'Arial'; font-size: ");
    html += QStringLiteral("9pt");
    html += QStringLiteral("; color: black; }");
    html += QStringLiteral(" body      { margin-top: 2px; margin-right: 2px; margin-bottom: 2px; margin-left: 2px;");
    html += QStringLiteral(" scrollbar-face-color: white;scrollbar-shadow-color: gainsboro;");
    html += QStringLiteral(" scrollbar-darkshadow-color: whitesmoke;scrollbar-highlight-color: gainsboro;");
    html += QStringLiteral(" scrollbar-3dlight-color: whitesmoke;scrollbar-track-color: white;");
    html += QStringLiteral(" scrollbar-arrow-color: gainsboro;overflow: auto; }");
    html += QStringLiteral(" .button   { font-family: 'Tahoma', 'Verdana', 'Arial'; background-color: white; height: 20px;");
    html += QStringLiteral(" border-width: 1px; border-style: solid; border-color: black; }");
    html += QStringLiteral(" .input    { font-family: 'Tahoma', 'Verdana', 'Arial'; background-color: white;");
    html += QStringLiteral(" border-width: 1px; border-style: solid; border-color: black; }  }");
    html += QStringLiteral(" .c1 {background: #e8f0ff;}");
    html += QStringLiteral(" .c2 {background: #e8f0ff;}");
    html += QStringLiteral(" .c3 {background: #e8f0ff;}");
    html += QStringLiteral(" </STYLE><title></title></head><body>");
    // The title and information are escaped, so any markup characters in them show as text.
    html += QStringLiteral("<div align='center'><p><width='20' height='23'> <strong><font ") + QStringLiteral("size='5'>") +
            escapeHtml(title) + QStringLiteral("</font></strong></p></div>");
    html += QStringLiteral("<div align='center'><p><width='20' height='23'> <font ") + QStringLiteral("size='3.5'>") +
            escapeHtml(information) + QStringLiteral("</font></p></div>");
    html += QStringLiteral("<table width='100%' border='1' cellpadding='0' cellspacing='2'>");
    const std::vector<int> cols = ExportedColumns(grid);
    // Every cell, the titles row included, gets class c2; with no exported columns each row is an
    // empty tr.
    const auto tableRow = [&](int row) {
        html += QStringLiteral(" <tr> ");
        for (const int col : cols)
            html += QStringLiteral("<td class='c2'>") + escapeHtml(grid.TextMatrix(row, col)) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    };
    tableRow(0);
    for (int row = kExportFirstDataRow; row < grid.Rows(); ++row)
        tableRow(row);
    html += QStringLiteral("</table><br>");
    html += QStringLiteral("</body></html>");
    return html + kExportLineEnd;
}

void WriteGridXml(const ui::Grid& grid, const QString& path)
{
    // The hidden sheet: the exported columns' titles as its headers, print
    // row j + 1 as its row j.
    const std::vector<int> cols = ExportedColumns(grid);
    // std::max keeps the count at zero for a grid with fewer than two rows.
    const int rows = std::max(0, grid.Rows() - kExportFirstDataRow);
    ui::Grid sheet(ui::GridKind::Spread);
    sheet.SetRedraw(false);
    sheet.SetMaxCols(static_cast<int>(cols.size()));
    sheet.SetMaxRows(rows);
    // The sheet's column 0 and row 0 of data stay empty. With cols {1, 3} and four grid rows, the
    // sheet has two columns and two rows, and grid row 2 lands in sheet row 1.
    for (int j = 0; j < static_cast<int>(cols.size()); ++j) {
        sheet.SetTextMatrix(0, j + 1, grid.TextMatrix(0, cols[j]));
        for (int r = 0; r < rows; ++r)
            sheet.SetTextMatrix(r + 1, j + 1, grid.TextMatrix(r + kExportFirstDataRow, cols[j]));
    }
    sheet.ExportToXML(path, QStringLiteral("aa"), QStringLiteral("bb"));
}

void WriteExportFile(const QString& path, const QString& text)
{
    QString reason;
    // A failed write raises the standard path/file access text, then the path, then the reason in
    // parentheses when one is given; writeReported catches it and shows it.
    if (!text::WriteTextFile(path, text, text::TextEncoding::CodePage, &reason))
        throw RuntimeError(vbErr::PathFileAccessError,
                           RuntimeError::standardText(vbErr::PathFileAccessError) + QStringLiteral(": ") + path +
                               (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QStringLiteral(")")));
}

bool ExportGridText(const ui::Grid& grid, const QStringList& boxes, ExportSaveDialog& dlgFile)
{
    const QString path =
        askFile(dlgFile, QStringLiteral("保存到文本文件"), QStringLiteral("文本文件|*.txt"), QString(), false);
    if (path.isEmpty())
        return false;
    // Only the text export asks before taking an existing file; an answer of 2 ends it without
    // writing and returns false. The HTML and XML exports overwrite without asking.
    if (QFileInfo::exists(path) && LIB_ShowMsg(QStringLiteral("WCF011"), 0) == 2)
        return false;
    // A list without any exported column ends after the heading, and the
    // export then ends without its closing box.
    return writeReported([&] { WriteExportFile(path, GridExportText(grid, boxes)); },
                         !ExportedColumns(grid).empty());
}

bool ExportGridHtml(const ui::Grid& grid, const QString& title, const QString& information,
                    ExportSaveDialog& dlgFile)
{
    const QString path =
        askFile(dlgFile, QStringLiteral("保存到html文件"), QStringLiteral("html文件|*.html"), QStringLiteral("html"), true);
    if (path.isEmpty())
        return false;
    // Returns true only after the file is written and the done box shown; a cancel or a reported
    // failure gives false.
    return writeReported([&] { WriteExportFile(path, GridExportHtml(grid, title, information)); });
}

bool ExportGridXml(const ui::Grid& grid, ExportSaveDialog& dlgFile)
{
    const QString path =
        askFile(dlgFile, QStringLiteral("保存到xml文件"), QStringLiteral("xml文件|*.xml"), QStringLiteral("xml"), true);
    if (path.isEmpty())
        return false;
    return writeReported([&] { WriteGridXml(grid, path); });
}
