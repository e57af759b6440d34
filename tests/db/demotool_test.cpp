/*
 * Runs the demo tool as a child process against a client folder inside a fresh temporary
 * directory, then checks what the tool left behind: the database file, the configuration file, the
 * message-channel settings, the exit code and the printed text. RunTool is the only way the tool
 * is started. It merges both output channels so a test can search one string. ConfiguredDsn reads
 * the result back through the configuration file, and Count reads it back through a db::Connection
 * opened on the same folder. Each test, and each case of the account test, makes its own temporary
 * directory, so no run sees another's files.
 */
#include "db/schema.h"
#include "platform/text/inifile.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// exitCode keeps -1 and output stays empty when the tool does not finish in time, so a hang fails
// the exit-code assertion instead of passing silently.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// PGPASSWORD is always overwritten, with the given password or with an empty string, so a password
// exported in the shell that runs the tests never reaches the tool. The program path comes from
// the VORLEX_DEMO_TOOL macro.
ToolRun RunTool(const QStringList& arguments, const QString& databasePassword = QString())
{
    QProcess tool;
    // Refusals may be written to the error channel; merging it into the output lets the tests find
    // them with a single contains().
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), databasePassword);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VORLEX_DEMO_TOOL), arguments);
    // Waits up to 120000 ms. On timeout the default ToolRun is returned and the QProcess
    // destructor kills the still-running tool.
    if (!tool.waitForFinished(120000))
        return {};
    // Everything the tool printed is still buffered once it has finished, so a single readAll
    // after the wait gets the whole run.
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
}

// A library small enough to build quickly. It carries no --client-folder, so callers put their own
// folder in front of it.
const QStringList kSmallLibrary = {"--items", "300", "--titles", "150", "--readers", "80", "--requests", "20", "--today", "2026-12-01"};

// Returns an empty array when the file cannot be opened. Comparing the bytes before and after a
// run shows whether the tool rewrote the file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two-step lookup: LIB_SERVER in section LIB-DATA names another section, and that section's DSN
// key holds the connection string. If LIB_SERVER names section S, the result is S's DSN.
QString ConfiguredDsn(const QString& client)
{
    const text::IniFile ini(QDir(client).filePath(QStringLiteral("vorlex.ini")));
    return ini.value(ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")), QStringLiteral("DSN"));
}

// Reads column 0 of row 0 as an integer, so it is meant for single-value queries such as count(*).
qint64 Count(db::Connection& session, const QString& sql)
{
    return session.Query(sql).value(0, 0).toLong();
}

// What scripts/run does on a fresh machine and on every later start.
TEST(DemoTool, builds_the_library_from_nothing_and_later_only_lets_a_new_machine_in)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("demo"));
    const QStringList small = {"--client-folder", client, "--items", "300", "--titles", "150", "--readers", "80",
                               "--requests", "20", "--today", "2026-12-01"};

    // The first run starts from an empty folder and must create both the database and the
    // configuration file.
    const ToolRun first = RunTool(small + QStringList{"--workstation", "desk-one"});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains(QStringLiteral("0001  / 1234"))) << first.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("vorlex.ini"))));

    // The second run names another workstation. It must report the library as already there, not
    // rebuild it, and still exit 0.
    const ToolRun second = RunTool(small + QStringList{"--workstation", "desk-two"});
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("already there"))) << second.output.toStdString();

    db::ConnectOptions options;
    // The relative sqlite path is resolved against the client folder, so this opens the database
    // the tool wrote there.
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), client);
    auto session = db::Connection::Open(options);
    // Still 300 items after two runs: the second run added no copies.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM item")), 300);
    // Both workstation names are found in upper case, so the second run registered its machine
    // even though it built nothing.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM loca_comp_lst WHERE comp_name IN ('DESK-ONE', 'DESK-TWO')")), 2);
}

// The log search's benchmark library: the log holds the rows asked for.
TEST(DemoTool, writes_an_operation_log_of_the_size_asked_for)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("demo"));
    const ToolRun run = RunTool({"--client-folder", client, "--items", "300", "--titles", "150", "--readers", "80", "--requests",
                                 "20", "--today", "2026-12-01", "--log-rows", "25000"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), client);
    auto session = db::Connection::Open(options);
    // The log table holds exactly the number of rows passed to --log-rows.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM log_detl")), 25000);
}

TEST(DemoTool, refuses_a_size_that_is_not_a_number_and_builds_nothing)
{
    QTemporaryDir folder;
    const QString client = folder.filePath(QStringLiteral("demo"));
    const ToolRun run = RunTool({"--client-folder", client, "--items", "many"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("--items takes a whole number"))) << run.output.toStdString();
    // A non-numeric size stops the tool before the database file exists.
    EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("demo.db"))));
}

// An account the configuration file cannot hold is refused before the tool
// creates a schema or loads a row, not after the whole library is in.
TEST(DemoTool, refuses_an_account_the_configuration_file_cannot_hold_before_it_builds_anything)
{
    struct Case {
        const char* what;
        QStringList arguments;
        QString password;
        const char* refusal;
    };
    // The password reaches the tool only through PGPASSWORD and the user only through --user. A
    // limit one past each refused length is not tried here.
    const Case cases[] = {
        {"a password of 128 bytes", {}, QString(128, u'p'), "at most 127"},
        {"a user of 256 bytes", {"--user", QString(256, u'u')}, QString(), "the user is longer than the client reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString client = folder.filePath(QStringLiteral("demo"));
        const ToolRun run = RunTool(QStringList{"--client-folder", client, "--items", "300", "--titles", "150", "--readers",
                                                "80", "--requests", "20", "--today", "2026-12-01"} +
                                        c.arguments,
                                    c.password);
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.refusal))) << run.output.toStdString();
        // The refusal must come before the tool announces schema creation, and neither file may
        // exist, so nothing was built and then abandoned.
        EXPECT_FALSE(run.output.contains(QStringLiteral("Creating the schema"))) << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("demo.db"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("vorlex.ini"))));
    }
}

// "vorlex-demo --dsn ..." without --client-folder must not turn the demo that
// scripts/run opens into another library behind the worker's back.
TEST(DemoTool, points_a_client_folder_at_another_library_only_when_asked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("demo"));
    const ToolRun first = RunTool(QStringList{"--client-folder", client} + kSmallLibrary);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains(QStringLiteral("Client folder: ") + QDir(client).absolutePath()))
        << first.output.toStdString();
    const QString configuration = QDir(client).filePath(QStringLiteral("vorlex.ini"));
    const QByteArray demoConfiguration = FileBytes(configuration);
    // The first build records the sqlite demo database as the folder's DSN; the later steps
    // compare against this.
    ASSERT_EQ(ConfiguredDsn(client), QStringLiteral("sqlite:demo.db"));

    // A different --dsn for a folder that already has a library, without --replace, is refused
    // with exit 1. The message names the DSN the folder already opens and the folder itself.
    const ToolRun unasked = RunTool(QStringList{"--client-folder", client, "--dsn", "sqlite:other.db"} + kSmallLibrary);
    EXPECT_EQ(unasked.exitCode, 1) << unasked.output.toStdString();
    EXPECT_TRUE(unasked.output.contains(QStringLiteral("already opens sqlite:demo.db"))) << unasked.output.toStdString();
    EXPECT_TRUE(unasked.output.contains(QStringLiteral("Client folder: ") + QDir(client).absolutePath()))
        << unasked.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("other.db"))));
    // The configuration file is unchanged byte for byte, not just its DSN.
    EXPECT_EQ(FileBytes(configuration), demoConfiguration);

    const ToolRun asked =
        RunTool(QStringList{"--client-folder", client, "--dsn", "sqlite:other.db", "--replace"} + kSmallLibrary);
    ASSERT_EQ(asked.exitCode, 0) << asked.output.toStdString();
    EXPECT_EQ(ConfiguredDsn(client), QStringLiteral("sqlite:other.db"));
    EXPECT_TRUE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("other.db"))));
}

// The message channels are the library's own; building the demo anew keeps them.
TEST(DemoTool, a_library_built_anew_keeps_the_message_channels_the_library_added)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("demo"));
    ASSERT_EQ(RunTool(QStringList{"--client-folder", client} + kSmallLibrary).exitCode, 0);
    // Channel settings live in a separate settings file below the client folder's InfoCenter
    // directory.
    const QString settings = QDir(client).filePath(QStringLiteral("InfoCenter/setting.ini"));
    {
        text::IniFile ini(settings);
        ASSERT_TRUE(ini.exists());
        ASSERT_TRUE(ini.setValue(QStringLiteral("Channels"), QStringLiteral("campus-news"),
                                 QStringLiteral("http://news.library.edu.cn/feed/")));
        ASSERT_TRUE(ini.save());
    }

    const ToolRun again = RunTool(QStringList{"--client-folder", client, "--replace"} + kSmallLibrary);
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    const text::IniFile ini(settings);
    EXPECT_EQ(ini.value(QStringLiteral("Channels"), QStringLiteral("campus-news")),
              QStringLiteral("http://news.library.edu.cn/feed/"));
    // After the rebuild, the channel the test added survives next to the Timeout value the tool
    // writes, so the tool merges into the file instead of overwriting it.
    EXPECT_EQ(ini.value(QStringLiteral("NewsChannel"), QStringLiteral("Timeout")), QStringLiteral("0"));
}

// A client keeps writing into the file it opened: the library is not
// pulled out from under it, and once every client has closed it, it is.
TEST(DemoTool, replace_refuses_while_a_client_has_the_library_open_and_leaves_it_unchanged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("demo"));
    ASSERT_EQ(RunTool(QStringList{"--client-folder", client} + kSmallLibrary).exitCode, 0);
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), client);
    {
        auto desk = db::Connection::Open(options);
        const QString marked = QStringLiteral("SELECT count(*) FROM reader WHERE dept = 'KEPT'");
        // Marks one reader so a rebuilt database would show up as the mark disappearing.
        desk->Execute(QStringLiteral("UPDATE reader SET dept = 'KEPT' WHERE cert_id = (SELECT min(cert_id) FROM reader)"));

        const ToolRun refused = RunTool(QStringList{"--client-folder", client, "--replace"} + kSmallLibrary);
        EXPECT_EQ(refused.exitCode, 1) << "refused, as a refusal of the tool ends";
        EXPECT_TRUE(refused.output.contains(QStringLiteral("is open in a client"))) << refused.output.toStdString();
        // The desk's own library, still its file: what it wrote stays and it
        // goes on writing.
        EXPECT_TRUE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("demo.db"))));
        // The mark written before the refusal is still there, so the refused run changed nothing
        // in the open file.
        EXPECT_EQ(Count(*desk, marked), 1);
        desk->Execute(QStringLiteral("UPDATE reader SET dept = 'KEPT' WHERE cert_id = (SELECT max(cert_id) FROM reader)"));
        auto another = db::Connection::Open(options);
        // A fresh connection sees the second mark written after the refusal, so the file the desk
        // writes to is still the one that every new client opens.
        EXPECT_EQ(Count(*another, marked), 2);
    }

    const ToolRun replaced = RunTool(QStringList{"--client-folder", client, "--replace"} + kSmallLibrary);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output.toStdString();
    auto session = db::Connection::Open(options);
    // With every connection closed, --replace rebuilds the library, and both marks are gone.
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM reader WHERE dept = 'KEPT'")), 0);
}

}  // namespace
