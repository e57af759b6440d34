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
// http and https). False when the desktop refused.
bool OpenUrl(const QString& address);

// Starts the program directly, never through a shell, and does not wait for
// it. False when it could not be started.
bool StartProgram(const QString& program, const QStringList& arguments = {}, const QString& workingFolder = {});

// Puts a handler in place of the desktop until the returned one is put back;
// the handler's result is what the calls above return.
using DesktopHandler = std::function<bool(const DesktopRequest&)>;
DesktopHandler SetDesktopHandler(DesktopHandler handler);

}  // namespace ui
