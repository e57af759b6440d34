#pragma once

// The small file, folder, dialog and program helpers the add-in and theme
// code and the message centre share. None keeps state between calls and none
// shows a message: a failure shows only in the result. Booleans are -1 for
// true and 0 for false; statuses 0 for success and -1 for failure.
//
// Paths on this platform:
// - "The program folder" is the client folder gstrPaths[0] (the executable
//   itself lives elsewhere here).
// - "\" and "/" both separate. SetTrailingSlash adds the separator the path
//   already uses ("/" when it has none), so C:\a still becomes C:\a\.
// - A full path holds ":" (a drive, as Windows writes it) or is an absolute
//   path of this platform (a leading "/"). MakeFolderPath takes the latter as
//   a path on a drive whose root exists; a drive letter names no root here.
//   A relative path, and one that begins with "\", is taken under the program
//   folder.

#include <QString>

#include <vector>

class QWidget;

namespace ui {
class BrowserPane;
}

namespace text {
class XmlDocument;
class XmlNode;
}

// Whether the text is the ASCII name in any case, as descriptors compare
// their names.
bool SameIgnoringCase(const QString& text, const char* name);

// The child elements whose local name is the name in any case, in order.
std::vector<const text::XmlNode*> ChildElementsNamed(const text::XmlNode& element, const char* name);

// Writes the line to the daily log, leaving the last-error record as it
// was: a log that cannot be written (no LOG folder) must not change what a
// later failure reports.
void LogRefusal(const QString& text);

// Reads the XML file into the document. A file that is there but is not
// read (no regular file, larger than any document, not well-formed, past the
// reader's bounds) goes to the daily log with its path and the reason, as
// nobody else learns why a descriptor, an answer or a page was passed over;
// a missing file does not. The load's result.
bool LoadXmlFile(text::XmlDocument& document, const QString& path);

// Writes every picture the pane refuses in a page to the daily log, with the
// page's address and the reason.
void LogRefusedPictures(ui::BrowserPane& pane);

// The window style StartProgram is given; every style means a normal window.
inline constexpr qint32 vbNormalFocus = 1;

// The open-file dialog, owned by the window, with the title, the filter (pairs
// of display text and pattern, each followed by a zero character, as in
// "执行程序(*.exe)\0*.exe\0") and the initial folder. The chosen file must
// exist. Its full path, or "" when the worker cancelled.
QString ShowOpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& initialFolder);

// Makes the folder the process's current folder; -1 when it did.
qint16 SetCurrentFolder(const QString& path);

// The path up to and including its last separator; "" when it has none.
QString GetFolderOfPath(const QString& path);

// The path with a trailing separator added (bAdd) or one removed; "" stays "".
QString SetTrailingSlash(const QString& path, bool bAdd);

// Deletes the file; every failure is ignored.
void KillFileQuiet(const QString& path);

// Creates every missing folder of the path: 0 when they all exist afterwards,
// -1 otherwise (the folders made before a failure stay).
qint16 MakeFolderPath(const QString& path);

// -1 when the path is a full path (see above), 0 otherwise; two names for the
// one test, as their callers use them.
qint16 PathHasDrive(const QString& path);
qint16 IsFullPath(const QString& path);

// Deletes the folder with everything in it, read-only entries included (force
// is accepted; every caller passes true). The folder must be a strict
// subfolder of root, the folder its kind belongs to (the add-ins folder, the
// themes folder, InfoCenter\News): the root itself, anything outside it and a
// missing folder are refused. -1 when the folder is gone.
qint16 DeleteFolderTree(const QString& folder, const QString& root, bool force);

// The command line as a Windows program reads its own: blanks separate, double
// quotes group (a quote inside is written "" or \", backslashes before a quote
// are halved). The program first, its arguments after it.
QStringList SplitCommandLine(const QString& commandLine);

// One argument written so that SplitCommandLine reads it back as it is:
// unchanged when it holds no blank or quote and is not empty, otherwise in
// double quotes with each quote as \" and the backslashes before a quote, or
// before the closing quote, doubled.
QString QuoteCommandLineArgument(const QString& argument);

// Starts the program the command line names, with its arguments, never
// through a shell, and does not wait for it. 0 when it started; -1 with the
// reason in errorText otherwise. The window style is accepted; the program
// gets a normal window.
qint32 StartProgram(const QString& commandLine, qint32 windowStyle, QString& errorText);
