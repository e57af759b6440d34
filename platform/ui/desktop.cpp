#include "platform/ui/desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {

DesktopHandler& installed()
{
    static DesktopHandler handler;
    return handler;
}

}  // namespace

bool OpenUrl(const QString& address)
{
    if (installed())
        return installed()({DesktopRequest::Kind::OpenUrl, address, {}, {}});
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (installed())
        return installed()({DesktopRequest::Kind::StartProgram, program, arguments, workingFolder});
    return QProcess::startDetached(program, arguments, workingFolder);
}

DesktopHandler SetDesktopHandler(DesktopHandler handler)
{
    DesktopHandler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

}  // namespace ui
