// The client's entry point: the application object and the client folder,
// then the start-up sequence. The program lives on in the events of the login
// window and then of the main window, and ends when the last window closes.
// Arguments other than the options form the command line: "worker/password"
// logs in at once, as the suite's other modules start this one.

#include "app/programwindows.h"
#include "core/application.h"
#include "platform/db/oraclient.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/runtime/runtimefolder.h"
#include "shell/basZI4Main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QWindow>

int main(int argc, char** argv)
{
    // While the login window waits for the worker, so that the first lists of
    // the session find their memory mapped.
    rt::StartHeapWarmUp();
    // Before the application object, which looks for the folder at once.
    rt::EnsureRuntimeFolder();
    VorlexApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("client-folder"), QStringLiteral("The client folder (default: build/demo)."),
                      QStringLiteral("folder")});
    parser.addPositionalArgument(QStringLiteral("login"), QStringLiteral("Log in at once as worker/password."),
                                 QStringLiteral("[worker/password]"));
    parser.process(app);
    // Themes and add-ins move the working folder, so folders the environment
    // names relative to it are fixed now, as the client folder is.
    for (const char* name : {"VORLEX_SETTINGS_DIR", "VORLEX_PRINTER_PDF"}) {
        const QString path = qEnvironmentVariable(name);
        if (!path.isEmpty() && QDir::isRelativePath(path))
            qputenv(name, QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    }
    OraSession::SetClientFolder(parser.isSet(QStringLiteral("client-folder"))
                                    ? parser.value(QStringLiteral("client-folder"))
                                    : QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../demo")));

    // Every window opened by name is known before the first window opens.
    RegisterProgramWindows();
    Main(parser.positionalArguments().join(u' '));

    // A start that left no window open has nothing to wait for.
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return QApplication::exec();
    }
    return 0;
}
