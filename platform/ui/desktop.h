#pragma once

// What the client asks of the desktop outside its own windows: open an
// address in the worker's browser, start another program. Tests put a
// recorder in place so that nothing is launched.

#include <QString>
#include <QStringList>

#include <functional>

namespace ui {

struct DesktopRequest {
    enum class Kind { OpenUrl, StartProgram } kind = Kind::OpenUrl;
    QString target;  // the address, or the program's path
    QStringList arguments;
    QString workingFolder;
};

// Opens the address with the desktop's handler (the default browser for
// http and https, the program the desktop gives a local file's type),
// without waiting for the browser. False when the desktop refused or no
// opener could be started. An opener that started and then ends in failure
// (xdg-open with no browser behind it) opened nothing either: failed runs
// then, from the event loop. One that keeps running is not waited for, and
// one still running when the program ends is left to run.
bool OpenUrl(const QString& address, std::function<void()> failed);

// Opens the address as OpenUrl does; when no browser could be started (none
// is set up), tells the worker so in a box, with the address to open
// himself (a local file's as its path), and returns false. An opener that
// started and then ends in failure is told the same, once it ends.
bool OpenUrlOrTell(const QString& address);

// Starts the program directly, never through a shell, and does not wait for
// it. False when it could not be started, with the reason (the process's own
// error text, which names neither the arguments nor the working folder) in
// errorText when one is given.
bool StartProgram(const QString& program, const QStringList& arguments = {}, const QString& workingFolder = {},
                  QString* errorText = nullptr);

// Puts a handler in place of the desktop until the returned one is put back;
// the handler's result is what the calls above return (a program it refuses
// reports kRefusedByHandler as its error text).
using DesktopHandler = std::function<bool(const DesktopRequest&)>;
inline constexpr char kRefusedByHandler[] = "The program was not started.";
DesktopHandler SetDesktopHandler(DesktopHandler handler);

}  // namespace ui
