#pragma once

// The preview's own exports of its list grid (the grid laid out as the print
// preview lays it out: row 0 the column titles, row 1 the hidden column keys,
// data from row 2, column 0 the row numbers): a plain text file, an HTML
// page and an XML file. The workbook and the desktop database go through
// print/gridexport.h.
//
// Exported columns: column 1 to the last, hidden ones left out; column 0 and
// row 1 are never exported. Every cell goes as its text.
//
// Every file is written whole to a temporary file beside the target and then
// renamed over it, so an export that fails leaves the old file (or none) and
// never half a file. Where this client differs from the system it stands
// for: the HTML page escapes the texts it takes from the boxes and cells
// ("<", ">", "&" and quotes), so a cell that holds markup shows as text and
// cannot change the page; a failed HTML or XML export reports the reason
// instead of failing silently.

#include <QString>
#include <QStringList>

#include <vector>

class ExportSaveDialog;

namespace ui {
class Grid;
}

// The grid columns an export writes, in grid order.
std::vector<int> ExportedColumns(const ui::Grid& grid);

// The text file's lines, each ending with CR LF: boxes[0] (the title), a line
// of 81 "=", boxes[1..5] one line each, the "=" line again, the titles of the
// exported columns joined by "|", then one line per data row joined the same
// way. boxes holds the texts of heading boxes 0 to 5 (missing ones are
// empty). With no exported column the text ends after the second "=" line.
QString GridExportText(const ui::Grid& grid, const QStringList& boxes);

// The whole HTML page (one line, CR LF at its end): the title in large
// print, the information line below it, and a table of the exported columns'
// titles and the data rows. Texts are escaped.
QString GridExportHtml(const ui::Grid& grid, const QString& title, const QString& information);

// The XML file: root element "aa", one element "bb" per data row, one element
// per exported column inside it named by the column's title (ui::Grid's XML
// export names them, each column distinctly, and writes only what strict XML
// readers take). Raises a run-time error when the file cannot be written;
// the old file then stays as it was.
void WriteGridXml(const ui::Grid& grid, const QString& path);

// Writes the text in the workstation's code page through a temporary file.
// Raises run-time error 75 when it cannot be written.
void WriteExportFile(const QString& path, const QString& text);

// The three menu commands. Each asks for the file with dlgFile (in the
// document folder), writes it and ends with "文件导出完毕！". The text export
// asks "WCF011" before it replaces a file; HTML and XML replace it without
// asking. A cancelled dialog writes nothing. A failure is reported and
// leaves no partial file. True when the file was written.
bool ExportGridText(const ui::Grid& grid, const QStringList& boxes, ExportSaveDialog& dlgFile);
bool ExportGridHtml(const ui::Grid& grid, const QString& title, const QString& information,
                    ExportSaveDialog& dlgFile);
bool ExportGridXml(const ui::Grid& grid, ExportSaveDialog& dlgFile);
