#pragma once

// The desktop's opener as a test sets it up, with the client's own opening
// in use (the desktop handler put aside): an xdg-open that ends in failure
// (no browser behind it), one that keeps running until it is let go (as it
// may while the browser it started runs), one that keeps running and then
// ends in failure when let go, or none at all, and no browser besides. PATH
// holds only the opener's folder while it stands.

#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

class DesktopOpener {
public:
    enum class Kind { Failing, KeepsRunning, FailsWhenLetGo, None };

    explicit DesktopOpener(Kind kind)
        : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_defaultBrowser(qgetenv("DEFAULT_BROWSER")),
          m_handler(ui::SetDesktopHandler(nullptr))
    {
        const QString opened = m_folder.filePath(QStringLiteral("opened"));
        const QString go = m_folder.filePath(QStringLiteral("go"));
        if (kind != Kind::None) {
            QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
            if (script.open(QIODevice::WriteOnly)) {
                script.write("#!/bin/sh\nPATH=/usr/bin:/bin\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
                if (kind != Kind::Failing)
                    script.write("while [ -d '" + m_folder.path().toUtf8() + "' ] && [ ! -e '" + go.toUtf8() +
                                 "' ]; do sleep 0.05; done\n[ -d '" + m_folder.path().toUtf8() + "' ] && : > '" +
                                 m_folder.filePath(QStringLiteral("ended")).toUtf8() + "'\n");
                script.write(kind == Kind::KeepsRunning ? "exit 0\n" : "exit 3\n");
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        qputenv("PATH", m_folder.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~DesktopOpener()
    {
        letGo();
        qputenv("PATH", m_path);
        restore("BROWSER", m_browser);
        restore("DEFAULT_BROWSER", m_defaultBrowser);
        ui::SetDesktopHandler(m_handler);
    }
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // The addresses the opener was started with, in order.
    QStringList opened() const
    {
        QFile file(m_folder.filePath(QStringLiteral("opened")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Ends an opener that keeps running, as a closed browser ends it (or
    // the failure behind one that fails when let go).
    void letGo()
    {
        QFile go(m_folder.filePath(QStringLiteral("go")));
        if (go.open(QIODevice::WriteOnly))
            go.close();
    }
    // Waits until an opener that keeps running has run to its own end after
    // letGo (one killed before never gets there); false when it has not by
    // the deadline (a guard).
    bool waitEnded(int milliseconds = 20000) const
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!QFile::exists(m_folder.filePath(QStringLiteral("ended")))) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
    // The client's watches on this opener: each one started and not yet
    // freed. An opener's end has been heard once its watch is gone.
    QList<QProcess*> watches() const
    {
        QList<QProcess*> found;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            for (QProcess* process : application->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
                if (process->program() == m_folder.filePath(QStringLiteral("xdg-open")))
                    found << process;
            }
        }
        return found;
    }
    // Runs events until the client has heard every opener it started here
    // end; false when it has not by the deadline (a guard).
    bool waitHeard(int milliseconds = 20000) const
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!watches().isEmpty()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_folder;
    QByteArray m_path;
    QByteArray m_browser;
    QByteArray m_defaultBrowser;
    ui::DesktopHandler m_handler;
};

// Runs events until the seam has shown count boxes; false when it has not
// by the deadline (a guard).
inline bool WaitForBoxes(const ui::ScriptedMessages& messages, std::size_t count, int milliseconds = 20000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (messages.messages().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

}  // namespace testsupport
