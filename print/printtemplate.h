#pragma once

// Print templates per report title: the worker's layout of a list in the
// print preview (columns chosen, ordered, retitled, sorted and aligned,
// heading boxes styled or hidden, the grid's colours and fonts, the page
// settings and margins) kept under the preview's report title (m_strApp) and
// applied again whenever the same list is printed. The preview's menu 模板(&M)
// runs SaveUserTemplate (保存用户设定) and CustomPrint (按用户模板打印).
// The slip preview (fines/frmPrtABF.h) carries the same routines on its slip
// grid and its labels, in the same files; no menu of it runs them.
//
// Files, for the report title T (path separators in T become "_"), under the
// configuration folder CFG (LIB_GetEnv 14); a title that cannot be a file
// name (see PrintTemplateTitleProblem) has none:
//   CFG/打印配置1/T      the print grid's own look, without rows: ui::Grid's
//                        file (JSON, see platform/ui/GRID.md) in its
//                        format-only mode: colours, fonts, grid lines.
//   CFG/打印配置2/T      the settings grid of the column designer, whole:
//                        ui::Grid's file in its everything mode (texts,
//                        check states, row and cell data, hidden rows and
//                        columns, cell fonts and colours).
//   CFG/打印配置2/T.txt  the settings grid's texts, one line per row (below).
//
// The settings grid as a template (columns 0 to 5 as print/frmFlexPrtCustom.h
// describes them):
//   row 0      row data: 1 when the row numbers are printed, else 0; cell data
//              of column 0: the page-settings string
//   rows 1..n  one per print column 1..n; rows up to 6 are filled with
//              hidden empty rows so that the style column reaches row 6
//   last column (hidden): the style column. Row k (0..6) is heading box k:
//              its text, its font as the cell font, its text colour as the
//              cell's fore colour, and cell data "Hide" when the box is
//              hidden. Boxes 7 and up (the worker's free texts) are not kept.
//              Each save adds one style column; readers take the last.
//
// Page-settings string: six values joined by ";": the paper number and the
// orientation of the preview's printer as whole numbers, then the left,
// right, top and bottom margins in twips as plain decimal numbers.
//
// The text copy (.txt): the workstation's code page, lines ending in CR LF,
// one line per settings row from row 0 down. A line holds the texts of
// columns 1 to the last, each followed by "|". In column 3 of rows 1 and
// below "-1" stands for a checked box, anything else for a cleared one.
// Escapes: inside a text, "\" is written "\\" and "|" is written "\|", so a
// text holding "|" stays one field; every CR LF pair inside a text is dropped.
// The text copy is read after the grid file, so its texts win.
//
// Where this client differs from the system it stands for: the title box
// keeps its own text through a save and an apply also when it is hidden
// (the system wrote "隐藏" in its place and showed that text afterwards);
// the hidden state of a box travels as cell data instead of as its text; a
// "|" in a text is escaped in the text copy.

#include <QMarginsF>
#include <QString>

class QLabel;
class frmFlexPrtCustom;

namespace ui {
class Grid;
class PrinterDevice;
}  // namespace ui

// What a print preview gives the template routines: the list preview and
// the slip preview alike. A box's hidden state is its "Tag" property
// (PrintPreviewWindow::BoxTag), "Hide" when it is not printed.
class PrintTemplateWindow {
public:
    virtual ~PrintTemplateWindow() = default;
    // The report title that names the files (m_strApp).
    virtual QString TemplateTitle() const = 0;
    // The print grid the template lays out.
    virtual ui::Grid& TemplateGrid() = 0;
    // The heading boxes 0 to 6 (labels of the window).
    virtual QLabel& TemplateBox(int index) = 0;
    // 1 when the grid's row numbers are shown, saved in the settings' row 0.
    virtual qint16 TemplateAddOrder() const = 0;
    // The window's printer (paper and orientation) and document margins.
    virtual ui::PrinterDevice& TemplatePrinter() = 0;
    virtual QMarginsF TemplateMargins() const = 0;
    virtual void SetTemplateMargins(const QMarginsF& marginsTwips) = 0;
    // The column designer whose settings grid carries the template.
    virtual frmFlexPrtCustom& TemplateDesigner() = 0;
    // A template has been applied: the page laid out again and the rows
    // fitted to their texts.
    virtual void TemplateApplied() = 0;
};

// The folders and the file (without ".txt") of a report title.
QString PrintTemplateFolder1();
QString PrintTemplateFolder2();
QString PrintTemplateName(const QString& reportTitle);

// Why a report title cannot name template files, or "" when it can: it is
// empty, "." or "..", holds a NUL, or gives a file name longer than the file
// system takes. Such a title has no template; the menu reports it.
QString PrintTemplateTitleProblem(const QString& reportTitle);

// The box the template commands report a failure in: the program's title and
// the error icon.
void ShowPrintTemplateError(const QString& text);

// 保存用户设定: saves the preview's layout under its report title. Nothing is
// shown; a title that names no file writes nothing, and a folder that cannot
// be made or a file that cannot be written ends the save silently (what was
// written before stays). True when all is saved.
bool SaveUserTemplate(PrintTemplateWindow& preview);

// 按用户模板打印: applies the saved layout to the preview. Any failure (no
// template yet, a title that names no file, a damaged file, a source column
// the current list does not have, a page setting that is no number) shows
// "配置文件不存在或被破坏" with the error icon; what the steps before it
// changed stays. True when applied.
bool CustomPrint(PrintTemplateWindow& preview);

// The parts, on the designer's settings grid.
void subSaveTxtStyle(PrintTemplateWindow& preview, ui::Grid& grid);
void subLoadTxtStyle(PrintTemplateWindow& preview, const ui::Grid& grid);
void subSavePrtCustom(PrintTemplateWindow& preview, ui::Grid& grid);
void subLoadPrtCustom(PrintTemplateWindow& preview, const ui::Grid& grid);
// file: the path without ".txt". Failures raise run-time errors.
void SaveGridText(const ui::Grid& grid, const QString& file);
void LoadGridText(ui::Grid& grid, const QString& file);

// Makes one folder (its parent must exist); false when it cannot be made or
// already exists.
bool CreatePrintConfigDir(const QString& path);
