// Another desk's client, in a process of its own, for the tests of two desks
// on one library: the program's own start-up logs the worker in (the login
// warm-up included) on the client folder given, then the desk answers one
// line at a time on its standard input:
//   "count WORKER TYPE"  the operation-log rows of that worker and type its
//                        session sees: "count N"
//   "quit"               ends as 退出系统 does (the log's closing row, the
//                        database closed), the process then exits
// It says "ready PID" once logged in, "failed" when the start-up ended
// without a main window. Whatever went against the script goes to standard
// error, and the exit code is 1.
//
//     otherdesk --client-folder DIR 0002/2345

#include "core/application.h"
#include "core/libdb.h"
#include "platform/db/oraclient.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/basZI4Main.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString readLine()
{
    std::string line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return QString::fromStdString(line).trimmed();
}

}  // namespace

int main(int argc, char** argv)
{
    VorlexApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("client-folder"), QStringLiteral("The client folder."), QStringLiteral("folder")});
    parser.addPositionalArgument(QStringLiteral("login"), QStringLiteral("worker/password"));
    parser.process(app);
    OraSession::SetClientFolder(parser.value(QStringLiteral("client-folder")));

    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    int exitCode = 0;
    const auto reportProblems = [&] {
        const QStringList problems = messages.problems();
        if (!problems.isEmpty()) {
            std::fputs((problems.join(u'\n') + u'\n').toUtf8().constData(), stderr);
            exitCode = 1;
        }
    };

    Main(parser.positionalArguments().join(u' '));
    if (!frmMain::Instance()) {
        say(QStringLiteral("failed"));
        reportProblems();
        return 1;
    }
    say(QStringLiteral("ready %1").arg(QCoreApplication::applicationPid()));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QStringList words = readLine().split(u' ', Qt::SkipEmptyParts);
        if (words.value(0) == QLatin1String("count") && words.size() == 3) {
            const db::Rowset rows = gOraDatabase->connection().Query(
                QStringLiteral("SELECT count(*) FROM log_detl WHERE wkr_no = :wkr AND log_type = :type"),
                {{QStringLiteral("wkr"), Variant(words[1])}, {QStringLiteral("type"), Variant(words[2])}});
            say(QStringLiteral("count %1").arg(rows.value(0, 0).toText()));
        } else if (words.value(0) == QLatin1String("quit")) {
            input.setEnabled(false);
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("QCM000")});
            frmMain::Instance()->cmdBar->Item(QStringLiteral("mnuExit")).Click();
        } else {
            // The standard input closed, or a line the desk does not know:
            // the test that drives it has gone.
            std::fputs("otherdesk: no such command\n", stderr);
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    });
    const int loopCode = QApplication::exec();
    reportProblems();
    return exitCode ? exitCode : loopCode;
}
