// Two desks' clients on one embedded library, each in a process of its own,
// with the demo tool opening the library between them. SQLite tells a process
// that others have the library open by the POSIX locks their sessions hold on
// the file and its -shm; a client that dropped its own (a descriptor of the
// file opened and closed beside SQLite does) looks gone, and the next process
// to close the library checkpoints the write-ahead log and deletes it under
// the client still writing to it: rows one desk wrote never reach the other,
// and the file's indexes lose rows.

#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/loginwarmup.h"
#include "platform/db/connection.h"
#include "platform/db/oraclient.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/desktop.h"
#include "shell/basZI4Main.h"
#include "shell/frmMain.h"
#include "tests/support/filelocks.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QAbstractProxyModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

using testsupport::Str;
using ui::MessageAnswer;

// The guard on each wait for another process; each ends on its event first.
constexpr int kProcessGuardMs = 60000;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunDemoTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VORLEX_DEMO_TOOL), arguments);
    if (!tool.waitForFinished(kProcessGuardMs))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
}

// The next line the other desk says, as soon as it is there; empty when the
// desk ended first.
QString ReadLine(QProcess& desk)
{
    const QDeadlineTimer guard(kProcessGuardMs);
    while (!desk.canReadLine()) {
        if (guard.hasExpired() || !desk.waitForReadyRead(static_cast<int>(guard.remainingTime())))
            return QString();
    }
    return QString::fromUtf8(desk.readLine()).trimmed();
}

qint64 CountLog(db::Connection& session, const char* worker, const char* type)
{
    return session
        .Query(QStringLiteral("SELECT count(*) FROM log_detl WHERE wkr_no = :wkr AND log_type = :type"),
               {{QStringLiteral("wkr"), Variant(QString::fromLatin1(worker))},
                {QStringLiteral("type"), Variant(QString::fromLatin1(type))}})
        .value(0, 0)
        .toLong();
}

// The login and closing rows of the two desks' workers, read beside both
// clients on a connection of the test's own: "0001:60042" = count.
std::map<std::string, qint64> LoginRows(const QString& library)
{
    std::map<std::string, qint64> counts;
    {
        QSqlDatabase reading = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("twodesks-rows"));
        reading.setDatabaseName(library);
        if (reading.open()) {
            QSqlQuery rows(reading);
            rows.exec(QStringLiteral("SELECT wkr_no || ':' || log_type, count(*) FROM log_detl WHERE wkr_no IN ('0001', '0002') "
                                     "AND log_type IN ('60042', '60043') GROUP BY wkr_no, log_type"));
            while (rows.next())
                counts[rows.value(0).toString().toStdString()] = rows.value(1).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("twodesks-rows"));
    return counts;
}

class TwoDesksOnSqlite : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        core::SetExitHandler([this](int code) { exits.push_back(code); });
        previousDesktop = ui::SetDesktopHandler([](const ui::DesktopRequest&) { return true; });
    }

    void TearDown() override
    {
        if (east.state() != QProcess::NotRunning) {
            east.kill();
            east.waitForFinished(kProcessGuardMs);
        }
        testsupport::DestroyLoadedForms();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmMain*>(window))
                delete window;
        }
        testsupport::DeleteLaterNow();
        ui::SetDesktopHandler(previousDesktop);
        core::SetExitHandler({});
        gstrCommand.clear();
        WindowTest::TearDown();
    }

    // The east campus's desk on a machine of its own: its own settings and
    // runtime folders, the desk's registered name.
    void startEastDesk()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORLEX_COMPUTER_NAME"), QStringLiteral("DESK-B01"));
        environment.insert(QStringLiteral("VORLEX_SETTINGS_DIR"), eastSettings.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), eastRuntime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        east.setProcessEnvironment(environment);
        east.start(QStringLiteral(VORLEX_OTHER_DESK), {QStringLiteral("--client-folder"), folder, QStringLiteral("0002/2345")});
    }

    // What the open-file dialog's type column says of each file, read once
    // the dialog has listed them all.
    QStringList typesInDialog(const QStringList& names)
    {
        QStringList types;
        messages.queueModal(
            [&](QDialog& shown) {
                auto& dialog = static_cast<QFileDialog&>(shown);
                const auto* files = qobject_cast<const QFileSystemModel*>(dialog.proxyModel()->sourceModel());
                const auto typeOf = [&](const QString& name) {
                    const QModelIndex index = files->index(QDir(folder).filePath(name));
                    return index.isValid() ? files->type(index) : QString();
                };
                const bool listed = QTest::qWaitFor(
                    [&] { return std::all_of(names.begin(), names.end(), [&](const QString& name) { return !typeOf(name).isEmpty(); }); },
                    kProcessGuardMs);
                EXPECT_TRUE(listed) << "the dialog lists the client folder";
                for (const QString& name : names)
                    types << typeOf(name);
                dialog.reject();
            },
            QString::fromLatin1(ui::OpenFileDialog::kObjectName));
        ui::OpenFileDialog dialog;
        dialog.DialogTitle = QStringLiteral("选择要安装的插件");
        dialog.InitDir = folder;
        dialog.ShowOpen();
        return types;
    }

    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("demo"));
    QTemporaryDir eastSettings;
    QTemporaryDir eastRuntime;
    QProcess east;
    std::vector<int> exits;
    ui::DesktopHandler previousDesktop;
};

TEST_F(TwoDesksOnSqlite, each_client_keeps_its_locks_sees_the_others_rows_and_leaves_the_library_whole)
{
    // The demo library as scripts/run builds it, this machine at the main
    // campus's desk.
    const ToolRun built = RunDemoTool({"--client-folder", folder, "--items", "40", "--titles", "20", "--readers", "20",
                                       "--requests", "5", "--workstation", "TESTBOX"});
    ASSERT_EQ(built.exitCode, 0) << Str(built.output);
    const QString library = QDir(folder).filePath(QStringLiteral("demo.db"));
    // The demo's own days of logins and closings.
    std::map<std::string, qint64> expected = LoginRows(library);

    startEastDesk();
    const QString ready = ReadLine(east);
    ASSERT_TRUE(ready.startsWith(QStringLiteral("ready "))) << Str(ready) << Str(QString::fromUtf8(east.readAllStandardError()));

    // This process is the main campus's desk: the program's start-up and
    // login, the login's warm-up to its end, then a file dialog on the
    // client folder, as the add-in manager opens it to install.
    testsupport::ScopedEnvironment computer{"VORLEX_COMPUTER_NAME", QStringLiteral("TESTBOX")};
    OraSession::SetClientFolder(folder);
    Main(QStringLiteral("0001/1234"));
    ASSERT_NE(frmMain::Instance(), nullptr) << "the main desk logged in";
    WaitForLoginWarmUp();
    EXPECT_GE(LastLoginWarmUp().fileBytes, QFileInfo(library).size()) << "the warm-up read the library";
    const QStringList types = typesInDialog({"demo.db", "demo.db-wal", "demo.db-shm", "vorlex.ini", "CFG"});
    EXPECT_EQ(Str(types.join(u'|')), "DB 文件|DB-WAL 文件|DB-SHM 文件|INI 文件|文件夹");

    const auto expectLocksHeld = [&](const char* when) {
        const std::pair<const char*, qint64> desks[] = {{"the main desk", ::getpid()}, {"the east desk", east.processId()}};
        for (const auto& [desk, pid] : desks) {
            for (const char* file : {"demo.db", "demo.db-shm"}) {
                EXPECT_GT(testsupport::PosixLocksHeld(pid, QDir(folder).filePath(QString::fromLatin1(file))), 0)
                    << desk << " holds no lock on " << file << " " << when;
            }
        }
    };
    expectLocksHeld("after the warm-ups and the file dialog");

    // The demo tool opens the library meanwhile and lets a machine in. Two
    // desks still have it open, so its close leaves the write-ahead log.
    const ToolRun again = RunDemoTool({"--client-folder", folder, "--workstation", "DESK-X01"});
    ASSERT_EQ(again.exitCode, 0) << Str(again.output);
    EXPECT_TRUE(again.output.contains(QStringLiteral("already there"))) << Str(again.output);
    expectLocksHeld("after the demo tool");

    // Each desk sees the other's login.
    db::Connection& session = gOraDatabase->connection();
    EXPECT_EQ(CountLog(session, "0002", "60042"), ++expected["0002:60042"]);
    east.write("count 0001 60042\n");
    EXPECT_EQ(Str(ReadLine(east)), "count " + std::to_string(++expected["0001:60042"]));

    // The east desk ends through 退出系统; its closing row reaches this desk.
    east.write("quit\n");
    ASSERT_TRUE(east.waitForFinished(kProcessGuardMs));
    EXPECT_EQ(east.exitCode(), 0) << Str(QString::fromUtf8(east.readAllStandardError()));
    EXPECT_EQ(CountLog(session, "0002", "60043"), ++expected["0002:60043"]);

    // This desk ends the same way.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM000"});
    frmMain::Instance()->cmdBar->Item(QStringLiteral("mnuExit")).Click();
    testsupport::DeleteLaterNow();
    EXPECT_EQ(frmMain::Instance(), nullptr);

    // Both gone: the library is whole and holds every row either wrote.
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("twodesks-check"));
        check.setDatabaseName(library);
        ASSERT_TRUE(check.open());
        QSqlQuery integrity(check);
        ASSERT_TRUE(integrity.exec(QStringLiteral("PRAGMA integrity_check")));
        QStringList problems;
        while (integrity.next())
            problems << integrity.value(0).toString();
        EXPECT_EQ(Str(problems.join(u'\n')), "ok");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("twodesks-check"));
    ++expected["0001:60043"];
    EXPECT_EQ(LoginRows(library), expected);
}

}  // namespace
