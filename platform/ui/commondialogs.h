#pragma once

// The desktop's colour and font choosers, run through the message seam under
// the captions the Chinese desktop gives them ("颜色", "字体") and the object
// names the tests answer them by ("dlgColor", "dlgFont").

#include <QColor>
#include <QFont>

#include <QString>

#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace ui {

// Loads Qt's own Chinese texts, so the desktop's dialogs (save file, printer
// and page set-up, the choosers) speak Chinese as the Chinese desktop's did
// and as every window of the program does. Without the translation files
// (Debian's qt6-translations-l10n) they stay in English. Once is enough.
void InstallDesktopTranslation();

// The colour chosen, or nothing when the worker cancelled.
std::optional<QColor> ChooseColor(QWidget* owner, const QColor& current);

// The font chosen, or nothing when the worker cancelled.
std::optional<QFont> ChooseFont(QWidget* owner, const QFont& current);

// One entry of an open dialog's file-type list: the text shown and its
// patterns ("*.txt;*.ini").
struct FileFilter {
    QString display;
    QString pattern;
};

// The title a file dialog carries when its caller gives none.
void SetProgramTitle(const QString& title);

// Makes Qt's file dialog one of the program's: run through the seam, titled
// (the program's title when the title is empty), its sizes and dates in
// Chinese, and its files' types told by their names alone ("文件夹", "INI
// 文件"): no file it lists is opened to guess its type, the library's SQLite
// file least of all (its session's locks would go with the descriptor's
// close).
void PrepareFileDialog(QFileDialog& dialog, const QString& title);

// The same names, sizes and dates for every file dialog shown in the program,
// also those Qt makes itself (the print dialog's output file); installed once
// by the program's application object.
void InstallFileDialogGuard();

// The desktop's open-file dialog, as the common-dialog control offered it:
// the caller sets the owner, title, file types and initial folder, then
// ShowOpen asks the worker through the message seam. The chosen file must
// exist. FileName is its full path afterwards, empty when he cancelled.
// Programs carry no extension on this platform, so a type whose pattern is
// "*.exe" also lists the executable files without one.
class OpenFileDialog {
public:
    QWidget* Owner = nullptr;
    QString DialogTitle;
    std::vector<FileFilter> Filters;
    QString InitDir;
    QString FileName;

    void ShowOpen();

    // The dialog's object name, by which a test answers it.
    static constexpr char kObjectName[] = "dlgOpenFile";
};

}  // namespace ui
