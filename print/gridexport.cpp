#include "print/gridexport.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "platform/db/desktopdb.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "print/frmExp2Table.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

std::array<ExpColumn, kExpColumnSlots> gtypExpCols;
qint32 gintExpColCount = 0;
QString gstrExpMdbFile;
QString gstrExpTable;

namespace {

// The preview's layout: row 0 the titles, row 1 the hidden keys, data from 2.
constexpr int kTitleRow = 0;
constexpr int kFirstPreviewDataRow = 2;

// Rows of the workbook above the grid's data rows.
constexpr lxw_row_t kWorkbookTitleRow = 0;
constexpr lxw_row_t kWorkbookInformationRow = 1;
constexpr lxw_row_t kWorkbookHeaderRow = 2;
constexpr lxw_row_t kWorkbookFirstDataRow = 3;

// The dialog's filter in Qt's form: "description (pattern)" per pair.
QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return {filter};
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), parts.at(i + 1));
    return filters;
}

// The run-time error in flight as the reporter would describe it.
QString currentErrorDescription()
{
    LIB_SetErrFromCurrentException();
    QString description = Err.Description;
    if (description.isEmpty())
        description = RuntimeError::standardText(Err.Number);
    Err.Clear();
    return description;
}

// The daily log takes the description when its switch is on. A failing log
// write leaves the error record as it found it.
void logDescription(const QString& source, const QString& description)
{
    if (!LIB_GetEnv(8).toBool())
        return;
    const LastErrorRecord before = LastError;
    if (LIB_WriteLogFile(source, description, 0) != 0)
        LastError = before;
}

// A file this export made and no table was written into is taken away again:
// the worker cancelled, or the writing failed and was rolled back.
void removeIfUnfilled(const QString& path)
{
    try {
        bool unfilled = false;
        {
            const db::DesktopDatabase database(path);
            unfilled = !database.HasUserTables();
        }
        if (unfilled)
            QFile::remove(path);
    } catch (const RuntimeError&) {
        // A file that cannot be read back is left for the worker to see.
    }
}

[[noreturn]] void raiseWorkbook(const QString& path, const QString& reason)
{
    throw RuntimeError(vbErr::PathFileAccessError, QStringLiteral("%1: %2").arg(path, reason),
                       QStringLiteral("WriteGridWorkbook"));
}

// Excel's column width, in characters of its default font, for a width in
// twips (15 to the pixel, about 7 pixels to a character plus 5 of padding).
double workbookColumnWidth(int twips)
{
    const double pixels = twips / 15.0;
    return pixels <= 12.0 ? 1.0 : (pixels - 5.0) / 7.0;
}

}  // namespace

void ExportSaveDialog::ShowSave()
{
    QFileDialog dialog;
    dialog.setObjectName(QLatin1String(kObjectName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ui::PrepareFileDialog(dialog, DialogTitle);
    // The exports take an existing file without asking, as they always did.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!Filter.isEmpty())
        dialog.setNameFilters(nameFilters(Filter));
    dialog.setDefaultSuffix(DefaultExt);
    if (!InitDir.isEmpty())
        dialog.setDirectory(InitDir);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (ui::runModal(dialog) != QDialog::Accepted) {
        FileName.clear();
        return;
    }
    const QStringList chosen = dialog.selectedFiles();
    FileName = chosen.isEmpty() ? QString() : chosen.constFirst();
}

QString ExpFieldName(const QString& title)
{
    QString field = title;
    field.replace(QLatin1Char('/'), QLatin1Char('_'));
    field.remove(QLatin1Char(' '));
    return field;
}

QStringList ExpFieldNames(const QStringList& titles)
{
    // The desktop database, as the one it stands for, tells field names
    // apart without regard to case.
    const auto key = [](const QString& name) { return name.toCaseFolded(); };
    QStringList fields;
    QSet<QString> taken;
    for (const QString& title : titles) {
        fields << ExpFieldName(title);
        taken.insert(key(fields.constLast()));
    }
    // A suffix never takes a name another column has of its own, so that a
    // column keeps its field from one export to the next whatever the
    // columns before it are called.
    QSet<QString> used;
    for (QString& field : fields) {
        if (!used.contains(key(field))) {
            used.insert(key(field));
            continue;
        }
        QString candidate;
        for (int suffix = 2;; ++suffix) {
            candidate = QStringLiteral("%1_%2").arg(field).arg(suffix);
            if (!taken.contains(key(candidate)) && !used.contains(key(candidate)))
                break;
        }
        field = candidate;
        used.insert(key(field));
    }
    return fields;
}

void CollectExpColumns(const ui::Grid& grid)
{
    qint32 count = 0;
    for (int col = 1; col < grid.Cols(); ++col) {
        if (grid.ColHidden(col))
            continue;
        if (count >= kExpColumnSlots)
            throw RuntimeError(vbErr::SubscriptOutOfRange,
                               QStringLiteral("导出的列超过%1列").arg(kExpColumnSlots), QStringLiteral("basExport"));
        ExpColumn& column = gtypExpCols[static_cast<std::size_t>(count)];
        column.Title = grid.TextMatrix(kTitleRow, col);
        column.Col = static_cast<qint16>(col);
        ++count;
    }
    gintExpColCount = count;
}

void ExportGridToAccess(ui::Grid& grid, qint16 firstDataRow, ExportSaveDialog& dlgFile)
{
    QString createdFile;
    QPointer<frmExp2Table> window;
    try {
        // Before the dialog: a list too wide for the table is refused before
        // the worker chooses a file.
        CollectExpColumns(grid);

        dlgFile.DialogTitle = QStringLiteral("保存到Access文件");
        dlgFile.InitDir = LIB_GetEnv(12).toText();
        dlgFile.Filter = QStringLiteral("Microsoft Acess文件|*.mdb");
        dlgFile.DefaultExt = QStringLiteral("mdb");
        dlgFile.FileName.clear();
        dlgFile.ShowSave();
        if (dlgFile.FileName.isEmpty())
            return;

        gstrExpMdbFile = dlgFile.FileName;
        gstrExpTable.clear();

        qint16 mode = 1;
        if (!QFileInfo::exists(gstrExpMdbFile)) {
            // Made now, so that a path that cannot be written fails before the
            // table window; taken away again below when nothing fills it.
            db::DesktopDatabase::Create(gstrExpMdbFile);
            createdFile = gstrExpMdbFile;
            mode = 0;
        }

        window = new frmExp2Table;
        window->mode = mode;
        window->vsfExp = &grid;
        window->iRowStart = firstDataRow;
        window->Load();
        window->ShowModal();
        LIB_UnloadForm(window);
    } catch (...) {
        const QString description = currentErrorDescription();
        LIB_UnloadForm(window);
        Screen.SetMousePointer(vbDefault);
        LIB_ShowMsg(QStringLiteral("ECM206"), 0);
        logDescription(QStringLiteral("ExportGridToAccess"), description);
    }
    if (!createdFile.isEmpty())
        removeIfUnfilled(createdFile);
}

void ExportGridToExcel(ui::Grid& grid, ExportSaveDialog& dlgFile, const QString& information, const QString& title)
{
    try {
        dlgFile.DialogTitle = QStringLiteral("保存到Excel文件");
        dlgFile.Filter = QStringLiteral("Microsoft Excel文件|*.xlsx");
        dlgFile.DefaultExt = QStringLiteral("xlsx");
        dlgFile.FileName.clear();
        dlgFile.ShowSave();
        if (dlgFile.FileName.isEmpty())
            return;

        Screen.SetMousePointer(vbHourglass);
        WriteGridWorkbook(grid, dlgFile.FileName, information, title);
        Screen.SetMousePointer(vbDefault);
        LIB_ShowMsg(QStringLiteral("I导出到Excel完成！"), 0);
    } catch (...) {
        const QString description = currentErrorDescription();
        Screen.SetMousePointer(vbDefault);
        // No type letter: the whole text in an error box.
        LIB_ShowMsg(QStringLiteral("导出到Excel错误！") + description, 0);
        logDescription(QStringLiteral("ExportGridToExcel"), description);
    }
}

void WriteGridWorkbook(const ui::Grid& grid, const QString& path, const QString& information, const QString& title)
{
    std::vector<int> columns;
    for (int col = 0; col < grid.Cols(); ++col) {
        if (!grid.ColHidden(col))
            columns.push_back(col);
    }

    // Written beside the target and put in its place at the end, so that a
    // failure leaves an existing file as it was.
    const QFileInfo target(path);
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!part.open())
        raiseWorkbook(path, part.errorString());
    const QByteArray partName = QFile::encodeName(part.fileName());
    part.close();
    // The workbook is the worker's file like any other, not a private one.
    part.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther);

    lxw_workbook* workbook = workbook_new(partName.constData());
    if (!workbook)
        raiseWorkbook(path, QStringLiteral("workbook_new"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "ExportData");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // Every cell is text, so a number stored as text is what was meant.
    worksheet_ignore_errors(sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:XFD1048576");

    lxw_error failure = LXW_NO_ERROR;
    const auto write = [&](lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format = nullptr) {
        if (failure != LXW_NO_ERROR || text.isEmpty())
            return;
        failure = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format);
    };

    // The title and the information line stand in their first cell alone, so
    // that their text runs on across the empty cells beside it.
    write(kWorkbookTitleRow, 0, title, bold);
    write(kWorkbookInformationRow, 0, information);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto col = static_cast<lxw_col_t>(i);
        write(kWorkbookHeaderRow, col, grid.TextMatrix(kTitleRow, columns[i]), bold);
        if (failure == LXW_NO_ERROR)
            failure = worksheet_set_column(sheet, col, col, workbookColumnWidth(grid.ColWidth(columns[i])), nullptr);
    }
    lxw_row_t row = kWorkbookFirstDataRow;
    for (int gridRow = kFirstPreviewDataRow; gridRow < grid.Rows() && failure == LXW_NO_ERROR; ++gridRow, ++row) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            write(row, static_cast<lxw_col_t>(i), grid.TextMatrix(gridRow, columns[i]));
        if (grid.RowHidden(gridRow) && failure == LXW_NO_ERROR) {
            lxw_row_col_options hidden = {};
            hidden.hidden = 1;
            failure = worksheet_set_row_opt(sheet, row, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        }
    }

    const lxw_error closed = workbook_close(workbook);
    if (failure == LXW_NO_ERROR && closed != LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR)
        raiseWorkbook(path, QString::fromUtf8(lxw_strerror(failure)));
    if (std::rename(partName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        raiseWorkbook(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The part now is the target: nothing left for the temporary to remove.
    part.setAutoRemove(false);
}
