#include "platform/ui/desktop.h"

#include "platform/ui/messageseam.h"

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

bool OpenUrlOrTell(const QString& address)
{
    if (OpenUrl(address))
        return true;
    // Otherwise the reason goes to the program's error output only, and the
    // worker waits for a page that never comes.
    showMessage({.code = {},
                 .title = QStringLiteral("提示"),
                 .text = QStringLiteral("无法启动浏览器。请在浏览器中打开以下地址：\n%1").arg(address),
                 .icon = MessageIcon::Warning});
    return false;
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                  QString* errorText)
{
    if (installed()) {
        const bool started = installed()({DesktopRequest::Kind::StartProgram, program, arguments, workingFolder});
        if (!started && errorText)
            *errorText = QString::fromLatin1(kRefusedByHandler);
        return started;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (process.startDetached())
        return true;
    if (errorText)
        *errorText = process.errorString();
    return false;
}

DesktopHandler SetDesktopHandler(DesktopHandler handler)
{
    DesktopHandler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

}  // namespace ui
