/*
 * Tests the module switch: reading the configuration's Modules section into the list of suite
 * modules, with a built-in list as fallback, and deriving each module's window title and socket
 * name from it. They also check opening a sibling: if a copy is already listening on the title's
 * socket, it is brought to the front; otherwise the program is started from the client folder with
 * the worker's login. Several tests swap in a desktop handler that records start requests and put
 * the previous one back at the end. With message boxes answered by script, a test can check that
 * nothing was reported.
 */
#include "shell/moduleswitch.h"

#include "core/appinfo.h"
#include "core/config.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/frmMain.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

using testsupport::Str;

// A module of the suite that only writes down the command line it was
// started with, beside itself.
constexpr char kModuleScript[] = "#!/bin/sh\nprintf '%s' \"$*\" > \"$(dirname \"$0\")/started-with.txt\"\n";

// Adds two helpers: one writes the client folder, the other reads back what the module script
// recorded.
class ModuleSwitch : public shelltest::MainWindowFixture {
protected:
    // The client folder with its configuration file and, in BIN, the module
    // script under the name given.
    void writeClientFolder(const QString& configuration, const QString& script = {})
    {
        // Truncate makes each call replace the earlier file, so the cases looped over below never
        // see the previous case's entries.
        QFile ini(folder.filePath(kConfigurationFileName));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(configuration.toUtf8());
        ini.close();
        // Without a script name only the configuration is written.
        if (script.isEmpty())
            return;
        QFile program(folder.filePath(script));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
        program.write(kModuleScript);
        program.close();
        // The owner execute bit is needed for the script to be run as a program.
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // An empty result means the script has not run yet, which callers poll on.
    QString startedWith() const
    {
        QFile file(folder.filePath("BIN/started-with.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// No configuration file is written here, so the built-in list must come back unchanged, with this
// program's own entry found by its title.
TEST_F(ModuleSwitch, without_a_modules_section_the_built_in_list_holds_this_program_among_its_siblings)
{
    const std::vector<SuiteModule> modules = SuiteModules();
    EXPECT_EQ(modules, BuiltInSuiteModules());
    ASSERT_GE(modules.size(), 2u);
    const auto own = std::find_if(modules.begin(), modules.end(), [](const SuiteModule& m) { return m.name == App::Title(); });
    ASSERT_NE(own, modules.end());
    EXPECT_EQ(Str(own->MenuKey()), "mnuJumpZI4");
    for (const SuiteModule& m : modules)
        EXPECT_FALSE(m.tag.isEmpty() || m.name.isEmpty() || m.program.isEmpty()) << Str(m.name);
}

TEST_F(ModuleSwitch, the_configuration_lists_the_modules_in_file_order_and_entries_without_a_name_are_left_out)
{
    struct Case {
        const char* name;
        const char* configuration;
        std::vector<SuiteModule> expected;
    };
    // These cases show the parsing rules. Spaces around "=" and "|" are trimmed. An entry without
    // a program uses its name as the program ("BM=编目" gives program "编目"). The section name
    // matches regardless of case. Entries with an empty name are dropped, and a section left with
    // none falls back to the built-in list.
    const std::vector<Case> cases = {
        {"three modules",
         "[Modules]\r\nZI4=借阅转办|vorlex\r\nlt = 流通 | bin/vorlex-circ\r\nBM=编目\r\n",
         {{"ZI4", "借阅转办", "vorlex"}, {"lt", "流通", "bin/vorlex-circ"}, {"BM", "编目", "编目"}}},
        {"an entry without a name", "[modules]\r\nLT=流通|circ\r\nXX=|nothing\r\n", {{"LT", "流通", "circ"}}},
        {"a section with nothing usable", "[Modules]\r\nXX=\r\n", BuiltInSuiteModules()},
        {"no section", "[Connect]\r\nDSN=sqlite:x.db\r\n", BuiltInSuiteModules()},
    };
    for (const Case& c : cases) {
        writeClientFolder(QString::fromUtf8(c.configuration));
        EXPECT_EQ(SuiteModules(), c.expected) << c.name;
    }
}

TEST_F(ModuleSwitch, a_module_window_title_carries_this_programs_version_and_the_module_name)
{
    EXPECT_EQ(Str(ModuleWindowTitle("流通")),
              "澜汐文献信息服务系统Vorlex" + std::to_string(App::Major) + "." + std::to_string(App::Minor) + " - 流通");
}

TEST_F(ModuleSwitch, each_title_has_its_own_socket_name_in_the_users_runtime_folder)
{
    // The name is derived from the title alone: the same title gives the same name twice and
    // different titles differ.
    const QString circulation = ModuleServerName(ModuleWindowTitle("流通"));
    const QString consignment = ModuleServerName(ModuleWindowTitle("借阅转办"));
    EXPECT_NE(circulation, consignment);
    EXPECT_EQ(circulation, ModuleServerName(ModuleWindowTitle("流通")));
    EXPECT_EQ(QFileInfo(circulation).absolutePath(), QDir(runtime.path()).absolutePath());
    EXPECT_TRUE(QRegularExpression("^vorlex-module-[0-9a-f]{24}$").match(QFileInfo(circulation).fileName()).hasMatch())
        << Str(circulation);
}

TEST_F(ModuleSwitch, choosing_this_programs_own_entry_brings_its_own_window_to_the_front_and_starts_nothing)
{
    std::vector<ui::DesktopRequest> started;
    // Returning true makes any start request visible in the list without launching anything.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        started.push_back(request);
        return true;
    });
    frmMain* main = loadMain();
    ASSERT_TRUE(main->Listener().IsListening());
    // Minimizing first lets the test see the window restored by the switch.
    main->showMinimized();
    QSignalSpy broughtToFront(&main->Listener(), &ModuleListener::BroughtToFront);
    // With no configuration written, the built-in list applies, and this entry is the program's
    // own.
    main->cmdBar->Item("mnuJumpZI4").Click();
    EXPECT_TRUE(broughtToFront.wait(5000));
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(started.empty());
    ui::SetDesktopHandler(previous);
}

TEST_F(ModuleSwitch, with_no_copy_running_the_module_is_started_with_the_workers_login)
{
    // LT points at the script in BIN, which writes its arguments to started-with.txt beside
    // itself.
    writeClientFolder("[Modules]\r\nZI4=借阅转办|vorlex\r\nLT=流通|BIN/circ.sh\r\n", "BIN/circ.sh");
    frmMain* main = loadMain();
    ASSERT_EQ(main->Modules().size(), 2u);
    main->cmdBar->Item("mnuJumpLT").Click();
    // The process runs on its own, so the test waits up to ten seconds for its output.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !startedWith().isEmpty(); }, 10000));
    // The single argument is the fixture's worker number and password joined by a slash.
    EXPECT_EQ(Str(startedWith()), "0002/2345");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ModuleSwitch, the_started_program_lies_in_the_client_folder_and_gets_only_the_login)
{
    std::vector<ui::DesktopRequest> started;
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        started.push_back(request);
        // A refused start is reported as NotStarted, with no message box.
        return false;  // as a program that cannot be started
    });
    const SuiteModule circulation{"LT", "流通", "vorlex-circ"};
    EXPECT_EQ(OpenSiblingModule(circulation), ModuleSwitchResult::NotStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].kind, ui::DesktopRequest::Kind::StartProgram);
    // A relative program name is resolved against the client folder.
    EXPECT_EQ(QFileInfo(started[0].target).absoluteFilePath(), QDir(folder.path()).absoluteFilePath("vorlex-circ"));
    EXPECT_EQ(started[0].arguments, QStringList{"0002/2345"});
    EXPECT_TRUE(messages.messages().empty()) << "nothing is reported";
    ui::SetDesktopHandler(previous);
}

TEST_F(ModuleSwitch, a_missing_program_is_not_started_and_nothing_is_reported)
{
    EXPECT_EQ(OpenSiblingModule({"QK", "期刊", "BIN/no-such-program"}), ModuleSwitchResult::NotStarted);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ModuleSwitch, a_running_window_keeps_its_title_and_a_socket_left_behind_is_taken_over)
{
    QWidget first;
    QWidget second;
    ModuleListener holder(first);
    ModuleListener latecomer(second);
    const QString title = ModuleWindowTitle("流通");
    ASSERT_TRUE(holder.Listen(title));
    // While the holder listens, a second Listen on the same title fails and the holder keeps
    // listening.
    EXPECT_FALSE(latecomer.Listen(title)) << "a second copy does not answer for the first";
    EXPECT_TRUE(holder.IsListening());
    holder.Close();

    // A module that ended without closing its socket leaves the file behind.
    const QByteArray path = QFile::encodeName(ModuleServerName(title));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised, so copying a path shorter than sun_path leaves its
    // terminating zero in place.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(descriptor);
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));

    // The stale file is taken over, because no process answers on it.
    EXPECT_TRUE(latecomer.Listen(title));
    QSignalSpy broughtToFront(&latecomer, &ModuleListener::BroughtToFront);
    // With the latecomer listening, the switch connects and brings it forward, so the program path
    // is never used.
    EXPECT_EQ(OpenSiblingModule({"LT", "流通", "BIN/not-needed"}), ModuleSwitchResult::BroughtToFront);
    EXPECT_TRUE(broughtToFront.wait(5000));
}

}  // namespace
