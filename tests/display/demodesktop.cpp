/*
 * Runs the demo client against a SQLite demo library built once per process in a temporary client
 * folder. SetUpTestSuite builds the library and keeps a pristine copy. SetUp restores the working
 * database from that copy before each test, points the client at the folder by a relative path and
 * catches exit codes instead of ending the process. Start pins the server clock and runs Main, and
 * must come before Click, which uses the main window. TearDown closes that window by answering its
 * exit prompt, drops the fixture session and restores the environment and the working folder.
 */
#include "tests/display/demodesktop.h"

#include "app/programwindows.h"

#include "core/exitservice.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/connection.h"
#include "platform/db/oraclient.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "shell/basZI4Main.h"
#include "shell/frmMain.h"
#include "tests/support/fixtures.h"
#include "tests/support/xdisplay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace displaytest {

namespace {

// The generated library and the environment variable set in SetUp both use this name, so the
// client finds itself among the library's workstations.
const QString kComputer = QStringLiteral("DISPLAYBOX");

QTemporaryDir& folder()
{
    // The static local lives for the whole process, so every suite shares one folder and one
    // pristine copy, and the folder is removed at exit.
    static QTemporaryDir made;
    return made;
}

QString databasePath()
{
    return QDir(folder().path()).filePath(QStringLiteral("demo.db"));
}

QString pristinePath()
{
    return QDir(folder().path()).filePath(QStringLiteral("demo.pristine"));
}

db::ConnectOptions demoConnection()
{
    db::ConnectOptions options;
    // The relative "demo.db" is resolved against the client folder, which is the same file as
    // databasePath().
    options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), folder().path());
    options.createIfMissing = true;
    return options;
}

}  // namespace

DemoDesktop::DemoDesktop() = default;
DemoDesktop::~DemoDesktop() = default;

QDate DemoDesktop::today()
{
    // Taken once, so a run that crosses midnight still builds the library and pins the clock on
    // the same day.
    static const QDate day = QDate::currentDate();
    return day;
}

QString DemoDesktop::clientFolder()
{
    return folder().path();
}

void DemoDesktop::SetUpTestSuite()
{
    // A pristine copy already exists when an earlier suite in this process built it; it is reused
    // rather than generated again.
    if (QFile::exists(pristinePath()))
        return;
    ASSERT_TRUE(folder().isValid());
    demo::WriteDemoClientFolder(folder().path(), {});
    {
        // The block ends before the copy, so the building session is released before its file is
        // copied.
        auto session = db::Connection::Open(demoConnection());
        demo::CreateSchema(*session);
        demo::DemoOptions options;
        options.workstations = {kComputer};
        options.today = today();
        demo::GenerateDemoLibrary(*session, options);
    }
    ASSERT_TRUE(QFile::copy(databasePath(), pristinePath()));
}

void DemoDesktop::SetUp()
{
    WindowTest::SetUp();
    ASSERT_TRUE(QFile::exists(pristinePath())) << "the demo library was not built";
    // A leftover WAL or journal from the previous test would be applied to the fresh copy, so all
    // of them go first.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(databasePath() + QString::fromLatin1(suffix));
    ASSERT_TRUE(QFile::copy(pristinePath(), databasePath()));
    // The copy can inherit the pristine file's permissions; the owner needs write access for the
    // client to change rows.
    QFile(databasePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("VORLEX_COMPUTER_NAME", kComputer.toLatin1());
    // As scripts/run gives it: relative to the folder the program starts in,
    // which is not the client folder itself.
    m_workingFolder = QDir::currentPath();
    QDir start(folder().path());
    ASSERT_TRUE(start.cdUp());
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    // For a folder /tmp/x-abc the program starts in /tmp and is given "x-abc".
    OraSession::SetClientFolder(start.relativeFilePath(folder().path()));
    core::SetExitHandler([this](int code) { exits.push_back(code); });
    RegisterProgramWindows();
}

frmMain* DemoDesktop::Start(const QString& commandLine)
{
    // Every test starts at 9:30 on the same day the library was generated for.
    db::ServerClock::Pin(QDateTime(today(), QTime(9, 30, 0)));
    Main(commandLine);
    m_main = qobject_cast<frmMain*>(ui::FindLoadedForm(QStringLiteral("frmMain")));
    return m_main;
}

void DemoDesktop::TearDown()
{
    if (m_main) {
        // Closing the main window shows message QCM000; the queued Ok lets the close go through.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("QCM000")});
        // The guard turns null once the window is destroyed, which is what WaitGone waits for.
        const QPointer<QWidget> guard(m_main.data());
        m_main->close();
        EXPECT_TRUE(WaitGone(guard)) << "the main window stayed on the screen";
        testsupport::DeleteLaterNow();
    }
    // The builder holds a reference to the session, so it is released first.
    m_library.reset();
    m_librarySession.reset();
    WindowTest::TearDown();
    qunsetenv("VORLEX_COMPUTER_NAME");
    if (!m_workingFolder.isEmpty())
        QDir::setCurrent(m_workingFolder);
}

void DemoDesktop::Click(const QString& bar, const QString& key)
{
    // Any bar name other than "menu" selects the toolbar.
    ui::CommandBar* commands = bar == QLatin1String("menu") ? m_main->cmdBar : m_main->tbToolBar;
    commands->Item(key).Click();
}

QWidget* DemoDesktop::WaitForForm(const QString& name)
{
    QWidget* found = nullptr;
    // The predicate stores the form it finds; on timeout the caller gets null.
    if (!QTest::qWaitFor([&] { return (found = ui::FindLoadedForm(name)) != nullptr; }, testsupport::kScreenWait))
        return nullptr;
    return found;
}

demo::FixtureBuilder& DemoDesktop::library()
{
    // Opened lazily on first use, and kept until TearDown.
    if (!m_library) {
        m_librarySession = db::Connection::Open(demoConnection());
        m_library = std::make_unique<demo::FixtureBuilder>(*m_librarySession, today());
    }
    return *m_library;
}

QString DemoDesktop::DemoValue(const QString& sql)
{
    const db::Rowset found = db::Connection::Open(demoConnection())->Query(sql);
    // Only the first row's first column is read; with no row the test is marked failed but goes on
    // with an empty string.
    if (found.rowCount < 1) {
        ADD_FAILURE() << "the demo library has no row for: " << sql.toStdString();
        return {};
    }
    return found.value(0, 0).toText();
}

}  // namespace displaytest
