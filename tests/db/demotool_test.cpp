#include "db/schema.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunTool(const QStringList& arguments, const QString& databasePassword = QString())
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), databasePassword);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VORLEX_DEMO_TOOL), arguments);
    if (!tool.waitForFinished(120000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
}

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

    const ToolRun first = RunTool(small + QStringList{"--workstation", "desk-one"});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains(QStringLiteral("0001  / 1234"))) << first.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("vorlex.ini"))));

    const ToolRun second = RunTool(small + QStringList{"--workstation", "desk-two"});
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("already there"))) << second.output.toStdString();

    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), client);
    auto session = db::Connection::Open(options);
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM item")), 300);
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
    EXPECT_EQ(Count(*session, QStringLiteral("SELECT count(*) FROM log_detl")), 25000);
}

TEST(DemoTool, refuses_a_size_that_is_not_a_number_and_builds_nothing)
{
    QTemporaryDir folder;
    const QString client = folder.filePath(QStringLiteral("demo"));
    const ToolRun run = RunTool({"--client-folder", client, "--items", "many"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("--items takes a whole number"))) << run.output.toStdString();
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
        EXPECT_FALSE(run.output.contains(QStringLiteral("Creating the schema"))) << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("demo.db"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(client).filePath(QStringLiteral("vorlex.ini"))));
    }
}

}  // namespace
