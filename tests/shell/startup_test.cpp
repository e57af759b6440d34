/*
 * Tests the program's start-up. ClientVersionText is checked on its own, then the StartUp fixture
 * builds a login library and writes a client folder naming it before each Main call. Exit calls
 * are recorded rather than ending the process, so a failed start-up leaves the splash behind for
 * inspection. Each message box is answered from a queue of scripted answers, and the tests then
 * check the splash's mode and status, whether a main window opened, the globals the login sets,
 * and the daily log.
 */
#include "shell/basZI4Main.h"

#include "core/config.h"
#include "core/exitservice.h"
#include "core/logfile.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "platform/db/oraclient.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/screen.h"
#include "shell/frmCircLogo.h"
#include "shell/frmMain.h"
#include "tests/support/fixtures.h"
#include "tests/shell/loginlibrary.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// Only the revision's first two digits are kept: 1023 gives "10" and 99999 gives "99", while 0, 7
// and 10 appear whole.
TEST(ClientVersion, is_major_minor_and_the_first_two_digits_of_the_revision)
{
    struct Case {
        int major;
        int minor;
        int revision;
        const char* text;
    } const cases[] = {
        {5, 5, 1023, "5.5.10"}, {1, 0, 0, "1.0.0"}, {2, 3, 7, "2.3.7"}, {1, 2, 10, "1.2.10"}, {10, 20, 99999, "10.20.99"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(ClientVersionText(c.major, c.minor, c.revision)), c.text);
    EXPECT_EQ(Str(ClientVersionText()), "1.0.0") << "the version the demo library expects";
}

// The demo library and the client folder that names it, as a workstation
// finds them before the program starts; this machine is TESTBOX.
class StartUp : public testsupport::WindowTest {
protected:
    // The library is built before the configuration is written, because writeConfiguration needs
    // the database's DSN. The exit handler only collects codes, so a start-up that ends still
    // leaves its windows open. Every desktop request is answered true, and the previous handler is
    // kept for TearDown.
    void SetUp() override
    {
        shelltest::BuildLoginLibrary(database);
        writeConfiguration(database.dsn());
        core::SetExitHandler([this](int code) { exits.push_back(code); });
        previousDesktop = ui::SetDesktopHandler([](const ui::DesktopRequest&) { return true; });
    }

    // Resets the globals that Main and the login fill, so the next test starts with no worker,
    // command or locations left over.
    void TearDown() override
    {
        closeEverything();
        ui::SetDesktopHandler(previousDesktop);
        gstrCommand.clear();
        gblnDlgOk = false;
        gstrWorkerEmail.clear();
        gstrWorkerTel.clear();
        gvarWorkerLocations = SelectResult();
        WindowTest::TearDown();
    }

    // Also called by a test to point the same folder at a database that does not exist.
    void writeConfiguration(const QString& dsn)
    {
        demo::WriteDemoClientFolder(folder.path(), {dsn, database.user(), database.password()});
    }

    static frmCircLogo* splash() { return qobject_cast<frmCircLogo*>(ui::FindLoadedForm("frmCircLogo")); }

    // Only a visible frmMain counts, so a hidden one left over from an earlier login is not taken
    // as a login.
    static frmMain* mainWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<frmMain*>(window); main && main->isVisible())
                return main;
        }
        return nullptr;
    }

    // Loaded forms go first, then every frmMain top-level is deleted directly. Pending deleteLater
    // calls run last, so the next Main finds no windows.
    static void closeEverything()
    {
        testsupport::DestroyLoadedForms();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmMain*>(window))
                delete window;
        }
        testsupport::DeleteLaterNow();
    }

    // The program ended at start-up: the splash never reached its login mode.
    void expectEndedBeforeLogin()
    {
        EXPECT_EQ(exits.size(), 1u);
        // An ASSERT rather than an EXPECT, because the next line dereferences splash().
        ASSERT_NE(splash(), nullptr);
        // An empty mode, where a waiting splash shows "登录", marks a start-up that stopped before
        // the login step.
        EXPECT_EQ(Str(splash()->Mode()), "");
        EXPECT_EQ(mainWindow(), nullptr);
    }

    testsupport::ScopedEnvironment computerName{"VORLEX_COMPUTER_NAME", QStringLiteral("TESTBOX")};
    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    // One entry for each exit-handler call; empty means the program never ended.
    std::vector<int> exits;
    ui::DesktopHandler previousDesktop;
};

TEST_F(StartUp, without_a_command_line_the_splash_waits_in_login_mode)
{
    // An empty command line attempts no login, so the splash is left waiting for input.
    Main(QString());
    EXPECT_TRUE(exits.empty());
    frmCircLogo* window = splash();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Str(window->Mode()), "登录");
    EXPECT_EQ(Str(window->lblStatus->text()), "用户登录");
    EXPECT_EQ(window->MousePointer(), vbDefault);
    EXPECT_EQ(Str(window->cboUser->currentText()), "");
    EXPECT_EQ(Str(window->txtPwd->text()), "");
    EXPECT_EQ(mainWindow(), nullptr);
    // What the steps before the login leave behind.
    EXPECT_GT(gvarMessages.RowCount(), 0);
    EXPECT_GT(gvarSysParams.RowCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("CFG/Update/ver.ini"))) << "the auto-upgrade request is written";
    EXPECT_EQ(Str(gstrWorkerNo), "");
}

TEST_F(StartUp, a_command_line_logs_in_at_once)
{
    struct Case {
        const char* commandLine;
        const char* worker;    // in the login box afterwards
        const char* password;  // in the password box afterwards
        const char* refusal;   // "" when the login passes
        const char* workerNo;
    } const cases[] = {
        {"0001/1234", "0001", "1234", "", "0001"},
        // Without "/" the whole line is the worker number and the password is empty.
        {"0001", "0001", "", "ECM502", ""},
        // Split at the first "/": the others belong to the password.
        {"ab12/SE/CR/ET", "ab12", "SE/CR/ET", "", "AB12"},
        {"0001/12/34", "0001", "12/34", "ECM502", ""},
    };
    // Each case closes its windows and clears gstrWorkerNo at its end, so the next Main starts
    // from a fresh start-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // The refusal box is queued before Main, and stepsLeft() of 0 afterwards shows the box was
        // actually shown and answered.
        if (*c.refusal)
            messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.refusal)});
        Main(QString::fromLatin1(c.commandLine));
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(exits.empty());
        EXPECT_EQ(Str(gstrCommand), c.password) << "the part after the first \"/\" stays in the command";
        // A passing login stores the worker number upper-cased ("ab12" becomes "AB12"); a refused
        // one leaves it empty.
        EXPECT_EQ(Str(gstrWorkerNo), c.workerNo);
        if (*c.refusal) {
            // Not a start-up failure: the splash waits with both fields filled.
            frmCircLogo* window = splash();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(Str(window->Mode()), "登录");
            EXPECT_EQ(Str(window->cboUser->currentText()), c.worker);
            EXPECT_EQ(Str(window->txtPwd->text()), c.password);
            EXPECT_EQ(window->MousePointer(), vbDefault);
            EXPECT_EQ(mainWindow(), nullptr);
        } else {
            EXPECT_EQ(splash(), nullptr) << "the splash closes";
            EXPECT_NE(mainWindow(), nullptr);
        }
        // The password never reaches the daily log.
        for (const QString& line : folder.logLines()) {
            // Empty passwords are skipped, since an empty string is contained in every line.
            if (*c.password) {
                EXPECT_FALSE(line.contains(QString::fromLatin1(c.password))) << Str(line);
            }
        }
        closeEverything();
        gstrWorkerNo.clear();
    }
}

TEST_F(StartUp, an_unreadable_configuration_ends_the_program)
{
    // A folder where the file should be: there, but not readable as a file.
    ASSERT_TRUE(QFile::remove(folder.filePath("vorlex.ini")));
    // Creating a folder under the file's name makes the path exist but fail to read as a file,
    // which differs from a missing configuration.
    ASSERT_TRUE(QDir(folder.path()).mkdir("vorlex.ini"));
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "系统环境出错，启动失败！"});
    Main(QString());
    expectEndedBeforeLogin();
    // The status label is left at the step where start-up stopped.
    EXPECT_EQ(Str(splash()->lblStatus->text()), "取系统环境变量...");
}

TEST_F(StartUp, a_database_that_cannot_be_opened_ends_the_program_before_the_base_data)
{
    // On SQLite the database is a file under a folder that does not exist, so it cannot be
    // created. On PostgreSQL it is a database name on the test server taken from the environment.
    const QString missing = testsupport::CurrentBackend() == db::Backend::Sqlite
                                ? QStringLiteral("sqlite:%1").arg(folder.filePath("no-such-folder/library.db"))
                                : QStringLiteral("postgresql://%1:%2/vorlex_no_such_library")
                                      .arg(qEnvironmentVariable("VORLEX_TEST_PG_HOST"), qEnvironmentVariable("VORLEX_TEST_PG_PORT"));
    writeConfiguration(missing);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "与数据库连接失败，启动失败！"});
    Main(QString());
    expectEndedBeforeLogin();
    EXPECT_EQ(Str(splash()->lblStatus->text()), "连接数据库...");
    EXPECT_TRUE(gvarMessages.IsEmpty()) << "the base data is never read";
}

TEST_F(StartUp, unreadable_base_data_ends_the_program_after_the_report)
{
    // Dropping the parameters table makes the base-data read fail. That produces the ECM012 report
    // first, then the start-up failure box, and the answers are queued in that same order.
    database.run({"DROP TABLE sys_comm_para"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM012"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "系统初始化出错，启动失败！"});
    Main(QString());
    expectEndedBeforeLogin();
}

TEST_F(StartUp, a_version_the_database_does_not_expect_ends_the_program)
{
    // Each value differs from the expected "1.0.0": a higher revision, too few parts, too many
    // parts, and a missing parameter row (nullopt, which deletes the row).
    const std::optional<const char*> expected[] = {"1.0.1", "1.0", "1.0.0.0", std::nullopt};
    for (const std::optional<const char*>& version : expected) {
        SCOPED_TRACE(version.value_or("(missing)"));
        database.run({version ? QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '99'")
                                    .arg(QLatin1String(*version))
                              : QStringLiteral("DELETE FROM sys_comm_para WHERE sys_para_code = '99'")});
        messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "客户端和服务端版本不一致。"});
        // A command line is given so the test shows the version check runs, and ends the program,
        // before the login.
        Main("0001/1234");
        ASSERT_FALSE(messages.messages().empty());
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(Str(box.title), "澜汐文献信息服务系统");
        EXPECT_EQ(box.icon, ui::MessageIcon::Error);
        EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
        expectEndedBeforeLogin();
        EXPECT_EQ(Str(gstrWorkerNo), "") << "the command line's login never runs";
        // Exits are cleared, and windows closed, so the next variant's expectEndedBeforeLogin
        // again counts exactly one exit.
        exits.clear();
        closeEverything();
    }
}

// A worker starts the client from another folder with a relative client
// folder, as scripts/run does; a theme's picture or an add-in's import then
// moves the working folder into the client folder, more than once.
TEST_F(StartUp, a_relative_client_folder_keeps_naming_its_folder_when_the_working_folder_moves)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString previousWorkingFolder = QDir::currentPath();
    // The guard restores the working folder even when an ASSERT returns early, so later tests are
    // not run from the temporary folder.
    const auto backHome = qScopeGuard([&] { QDir::setCurrent(previousWorkingFolder); });
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // The relative path is taken from the new working folder, so it names the client folder only
    // while the working folder stays there.
    const QString relative = QDir(elsewhere.path()).relativeFilePath(folder.path());
    ASSERT_TRUE(QDir::isRelativePath(relative)) << Str(relative);
    OraSession::SetClientFolder(relative);

    Main(QStringLiteral("0001/1234"));
    ASSERT_NE(mainWindow(), nullptr) << "the start-up and the login ran";
    // Moving twice to gstrPaths[0] only succeeds both times if that path was made absolute; a
    // relative one would be resolved again from the first move's folder.
    for (int move = 0; move < 2; ++move)
        ASSERT_TRUE(QDir::setCurrent(gstrPaths[0])) << "the way a theme or an add-in moves it, move " << move;

    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link.
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    struct Case {
        const char* what;
        QString path;
        QString expected;
    } const cases[] = {
        {"the session's client folder", OraSession::ClientFolder(), root},
        {"the client folder", gstrPaths[0], root},
        {"BIN", gstrPaths[1], root + QStringLiteral("/BIN")},
        {"CFG", gstrPaths[3], root + QStringLiteral("/CFG")},
        {"LOG", gstrPaths[4], root + QStringLiteral("/LOG")},
        {"CFG\\BM\\BaseParam", gstrPaths[7], root + QStringLiteral("/CFG/BM/BaseParam")},
        {"environment value 10", LIB_GetEnv(10).toText(), root},
        {"the configuration file", ClientFolderPath(QString::fromLatin1(kConfigurationFileName)),
         root + QLatin1Char('/') + QString::fromLatin1(kConfigurationFileName)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(QDir::isAbsolutePath(c.path)) << c.what << ": " << Str(c.path);
        QString path = c.path;
        // A trailing slash is dropped so "…/BIN/" and "…/BIN" compare equal; the size check keeps
        // a lone "/" whole.
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        EXPECT_EQ(Str(QFileInfo(path).canonicalFilePath()), Str(c.expected)) << c.what << ": " << Str(c.path);
    }

    // The daily log lands in the client folder's LOG, where the error boxes
    // send the worker.
    LIB_WriteLogFile(QStringLiteral("测试"), QStringLiteral("工作目录已移动"), 0);
    // Read after the working folder has moved, so a log written relative to that folder would not
    // appear here.
    const QStringList lines = folder.logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("工作目录已移动"))) << Str(lines.back());
}

}  // namespace
