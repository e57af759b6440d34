#pragma once

// basExport: the export of a list grid, laid out as the print preview lays
// out its list (row 0 the column titles, row 1 the hidden column keys, data
// from row 2, column 0 the row numbers or hidden, hidden columns out of the
// print), to a desktop database and to a workbook; and the export state that
// the table window and the result-set dialogs share with it.
//
// The preview's 导出(&E) menu calls ExportGridToAccess and ExportGridToExcel
// with its grid and its file dialog; both return when the export has ended.
//
// What this client does differently from the system it stands for (see
// docs/differences.md): the desktop database is an SQLite file, written in one
// transaction through quoted identifiers, and a new file the worker did not
// fill is taken away again; the workbook is an .xlsx file written from the
// grid without inserting rows into it.

#include <QString>
#include <QStringList>

#include <array>

namespace ui {
class Grid;
}

// One collected column.
struct ExpColumn {
    QString Title;  // the column's title (grid row 0); the field name after ExpFieldName
    qint16 Col = 0;  // the grid column
    // Written only by the field-list editor (frmExportField); nothing reads them.
    qint16 Kind = 0;
    QString CnSubfield;
    QString UsSubfield;
};

// 51 entries, indexes 0 to 50: a list with more visible columns is refused.
inline constexpr int kExpColumnSlots = 51;
extern std::array<ExpColumn, kExpColumnSlots> gtypExpCols;
// Entries in use; those beyond keep what an earlier export left in them.
extern qint32 gintExpColCount;
// The desktop database file chosen for the export.
extern QString gstrExpMdbFile;
// The target table, upper case; "" when an Access export starts, set by the
// table window's OK.
extern QString gstrExpTable;

// The save dialog of the preview (its dlgFile): the caller sets the title,
// filter ("description|pattern|description|pattern"), default extension,
// file name and initial folder, then ShowSave asks the worker through the
// message seam. FileName is empty afterwards when he cancelled. An existing
// file is taken without asking, as the exports expect.
class ExportSaveDialog {
public:
    QString DialogTitle;
    QString Filter;
    QString DefaultExt;
    QString FileName;
    QString InitDir;

    void ShowSave();

    // The dialog's object name, by which a test answers it.
    static constexpr char kObjectName[] = "dlgFile";
};

// The field name a title gives: every "/" becomes "_", every blank is removed.
QString ExpFieldName(const QString& title);

// The fields of a list's titles, in their order: each title's field name,
// and where two of them meet (letter case aside) the later ones take the
// suffix "_2", "_3", ..., the first that no other field is named. The same
// titles always give the same fields, so a list goes into the table an
// earlier export of it made.
QStringList ExpFieldNames(const QStringList& titles);

// Collects the grid's visible columns from column 1 on into gtypExpCols and
// gintExpColCount. More than 51 raise run-time error 9, with the entries
// before it filled, as the fixed array did.
void CollectExpColumns(const ui::Grid& grid);

// "导出Access文件": collects the columns, asks for the file, creates it when
// it does not exist, and shows the table window, which writes the rows from
// firstDataRow on. Failures show "ECM206" and go to the daily log.
void ExportGridToAccess(ui::Grid& grid, qint16 firstDataRow, ExportSaveDialog& dlgFile);

// "导出Excel文件": asks for the workbook and writes it (WriteGridWorkbook);
// "导出到Excel完成！" after it, "导出到Excel错误！" and the reason when it fails.
// The grid is left exactly as it was.
void ExportGridToExcel(ui::Grid& grid, ExportSaveDialog& dlgFile, const QString& information, const QString& title);

// The workbook itself: one sheet "ExportData" whose rows are the title, the
// information line, the header (the titles of row 0) and the grid's rows
// from row 2 on, over the grid's visible columns from column 0 on, every cell
// as text. An existing file is replaced; a failure leaves it as it was.
// Raises a run-time error when the file cannot be written.
void WriteGridWorkbook(const ui::Grid& grid, const QString& path, const QString& information, const QString& title);
