#include "platform/ui/desktop.h"

#include "platform/ui/messageseam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ui {

namespace {

DesktopHandler& installed()
{
    static DesktopHandler handler;
    return handler;
}

void TellNoBrowser(const QString& address)
{
    // A file's address, escaped, reads as nothing the worker recognises; a
    // browser takes its path as well.
    const QUrl url(address, QUrl::StrictMode);
    const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : address;
    showMessage({.code = {},
                 .title = QStringLiteral("提示"),
                 .text = QStringLiteral("无法启动浏览器。请在浏览器中打开以下地址：\n%1").arg(shown),
                 .icon = MessageIcon::Warning});
}

// The opener, watched while it runs. Qt ends the program a QProcess still
// runs when the QProcess is deleted, and the opener may run as long as the
// browser it started (on some desktops it is the browser, which the worker
// still reads after closing the client): the watch the application object
// deletes at the program's end lets it go instead.
class OpenerWatch final : public QProcess {
public:
    using QProcess::QProcess;
    OpenerWatch(const OpenerWatch&) = delete;
    OpenerWatch& operator=(const OpenerWatch&) = delete;
    ~OpenerWatch() override
    {
        if (state() != NotRunning)
            setProcessState(NotRunning);
    }
};

}  // namespace

// Through the desktop's opener, xdg-open: it ends in failure when no browser
// is behind it, or none that took the address. Without xdg-open, Qt looks
// for a browser itself and says only whether it started one.
bool OpenUrl(const QString& address, std::function<void()> failed)
{
    if (installed())
        return installed()({DesktopRequest::Kind::OpenUrl, address, {}, {}});
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // Owned by the application object, so that a watch whose opener outlives
    // the program is freed with it.
    auto* process = new OpenerWatch(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // The browser inherits the opener's output: a pipe nobody reads would
    // stop it once full.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed = std::move(failed)](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed();
                     });
    process->start();
    if (process->waitForStarted())
        return true;
    delete process;
    return false;
}

bool OpenUrlOrTell(const QString& address)
{
    // Otherwise the reason goes to the program's error output only, and the
    // worker waits for a page that never comes.
    if (OpenUrl(address, [address] { TellNoBrowser(address); }))
        return true;
    TellNoBrowser(address);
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
