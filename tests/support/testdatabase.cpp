#include "tests/support/testdatabase.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/loginwarmup.h"
#include "core/oplog.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/runtime/beep.h"
#include "platform/ui/screen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

namespace {

db::Backend& backendSetting()
{
    static db::Backend backend = db::Backend::Sqlite;
    return backend;
}

QString environment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        ADD_FAILURE() << name << " is not set: the PostgreSQL tests run against the server that scripts/test starts";
        throw std::runtime_error("no test server");
    }
    return value;
}

QString postgresDsn(const QString& database, const QString& schema, int lockTimeoutMs)
{
    QString dsn = QStringLiteral("postgresql://%1:%2/%3?lock_timeout=%4")
                      .arg(environment("VORLEX_TEST_PG_HOST"), environment("VORLEX_TEST_PG_PORT"),
                           database.isEmpty() ? environment("VORLEX_TEST_PG_DATABASE") : database)
                      .arg(lockTimeoutMs);
    if (!schema.isEmpty())
        dsn += QStringLiteral("&schema=") + schema;
    return dsn;
}

// The session on the server's own test database that makes and drops the
// tests' databases. Its lock timeout outlasts a busy machine's build of the
// schema that another test's session holds the lock over.
std::shared_ptr<db::Connection> serverSession(const QString& user, const QString& password, const QString& database = {},
                                              const QString& schema = {})
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(postgresDsn(database, schema, 60000), QString());
    options.user = user;
    options.password = password;
    return db::Connection::Open(options);
}

// The names in the copied database: the test's empty schema, and the built
// one set aside beside it.
const QString kTestSchema = QStringLiteral("library");
const QString kBuiltSchema = QStringLiteral("library_built");

// The database every test's database is copied from, built by the first test
// that finds it missing while the others wait on the lock. Its name carries
// the digest of the schema text, so that a cluster kept between builds never
// hands out an older schema.
QString templateDatabase(db::Connection& server, const QString& user, const QString& password)
{
    static const QString name = [] {
        const QByteArray digest = QCryptographicHash::hash(demo::SchemaStatements().join(u'\n').toUtf8(),
                                                           QCryptographicHash::Sha1);
        return QStringLiteral("vorlex_schema_") + QString::fromLatin1(digest.toHex().left(16));
    }();
    const QString exists = QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name);
    if (server.Query(exists).value(0, 0).toLong() > 0)
        return name;
    server.Query(QStringLiteral("SELECT pg_advisory_lock(hashtext('%1'))").arg(name));
    try {
        if (server.Query(exists).value(0, 0).toLong() == 0) {
            // Built under a name of its own and renamed once whole, so that
            // a build that fails half way is never copied.
            const QString building = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
            server.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + building);
            server.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                          "LC_CTYPE 'C'")
                               .arg(building));
            {
                auto session = serverSession(user, password, building, kBuiltSchema);
                session->Execute(QStringLiteral("CREATE SCHEMA ") + kTestSchema);
                session->Execute(QStringLiteral("CREATE SCHEMA ") + kBuiltSchema);
                demo::CreateSchema(*session);
            }
            // The server waits for the build's session to end before it renames.
            server.Execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
    } catch (...) {
        server.Query(QStringLiteral("SELECT pg_advisory_unlock(hashtext('%1'))").arg(name));
        throw;
    }
    server.Query(QStringLiteral("SELECT pg_advisory_unlock(hashtext('%1'))").arg(name));
    return name;
}

}  // namespace

void SetBackendFromArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--backend=postgresql"))
            backendSetting() = db::Backend::Postgres;
        else if (argument == QLatin1String("--backend=sqlite"))
            backendSetting() = db::Backend::Sqlite;
    }
}

db::Backend CurrentBackend()
{
    return backendSetting();
}

QString BackendName()
{
    return CurrentBackend() == db::Backend::Postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

TestDatabase::TestDatabase()
{
    if (CurrentBackend() == db::Backend::Sqlite) {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(dsn(), QString());
        options.createIfMissing = true;
        db::Connection::Open(options);  // creates the file
        return;
    }
    m_user = environment("VORLEX_TEST_PG_USER");
    m_password = environment("VORLEX_TEST_PG_PASSWORD");
    m_database = QStringLiteral("t%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate64(), 0, 36);
    m_schema = kTestSchema;
    auto server = serverSession(m_user, m_password);
    server->Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_database, templateDatabase(*server, m_user, m_password)));
    m_builtSchemaAside = true;
}

TestDatabase::~TestDatabase()
{
    if (m_database.isEmpty())
        return;
    try {
        // Sessions the test left open end with it.
        serverSession(m_user, m_password)->Execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_database));
    } catch (const std::exception&) {
        // A test that stopped the server leaves its database to the cluster's removal.
    }
}

void TestDatabase::createSchema(db::Connection& session, const demo::SchemaOptions& options) const
{
    if (m_builtSchemaAside) {
        m_builtSchemaAside = false;
        if (!options.unicodeMarc) {
            // The session's search path names the schema, so the built one
            // is what it finds from now on.
            session.Execute(QStringLiteral("DROP SCHEMA ") + kTestSchema);
            session.Execute(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(kBuiltSchema, kTestSchema));
            return;
        }
        session.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(kBuiltSchema));
    }
    demo::CreateSchema(session, options);
}

void TestDatabase::createSchema(const demo::SchemaOptions& options) const
{
    createSchema(*connect(), options);
}

QString TestDatabase::dsn(int lockTimeoutMs) const
{
    if (CurrentBackend() == db::Backend::Sqlite)
        return QStringLiteral("sqlite:%1?lock_timeout=%2").arg(m_folder.filePath(QStringLiteral("library.db"))).arg(lockTimeoutMs);
    return postgresDsn(m_database, m_schema, lockTimeoutMs);
}

std::shared_ptr<db::Connection> TestDatabase::connect(int lockTimeoutMs) const
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(dsn(lockTimeoutMs), QString());
    options.user = m_user;
    options.password = m_password;
    return db::Connection::Open(options);
}

void TestDatabase::run(const QStringList& statements) const
{
    auto session = connect();
    for (const QString& statement : statements)
        session->Execute(statement);
}

void TestDatabase::connectClient(int lockTimeoutMs) const
{
    gstrDbName = dsn(lockTimeoutMs);
    gstrDbUser = m_user;
    gstrDbPassword = m_password;
    if (LIB_DB_Connect() != 0)
        ADD_FAILURE() << "LIB_DB_Connect failed: " << LastError.gstrErrDesc.toStdString();
}

std::string QueryText(db::Connection& session, const QString& sql)
{
    const db::Rowset found = session.Query(sql);
    std::string text;
    for (qsizetype r = 0; r < found.rowCount; ++r) {
        for (qsizetype c = 0; c < static_cast<qsizetype>(found.columns.size()); ++c)
            text += (c ? "|" : "") + found.value(r, c).toText().toStdString();
        text += "\n";
    }
    return text;
}

QString HeldLockMessage()
{
    return CurrentBackend() == db::Backend::Sqlite ? QString::fromUtf16(kLibraryBusyMessage).mid(1)
                                                   : QStringLiteral("该记录已经被锁定!");
}

QString LibraryLockedWhileWaiting()
{
    if (!gOraDatabase)
        return {};
    db::Connection& session = gOraDatabase->connection();
    if (session.backend() != db::Backend::Sqlite || session.IsLost() || !session.InTransaction())
        return {};
    return QStringLiteral("it waits while the client's transaction holds the library's write lock");
}

void ResetClientState()
{
    // A login's warm-up of the last test's library ends with it, and the
    // next login starts its own.
    ResetLoginWarmUp();
    gOraDatabase.reset();
    gOraSession.reset();
    gstrDbName.clear();
    gstrDbUser.clear();
    gstrDbPassword.clear();
    gstrSQL.clear();
    gintRet = 0;
    gvarResult = SelectResult();
    LastError = LastErrorRecord();
    Err.Clear();
    for (QString& path : gstrPaths)
        path.clear();
    gvarMessages = SelectResult();
    gvarSysParams = SelectResult();
    gvarRights = SelectResult();
    gvarLocation = SelectResult();
    gstrLocation.clear();
    gstrWorkerNo.clear();
    gstrWorkerPwd.clear();
    gstrComputerName.clear();
    gblnWorkerCode2 = false;
    core::SetExitHandler({});
    db::ServerClock::Reset();
    db::SetHoldLoanKey(QString());
    SetBeepHandler({});
    Screen.SetMousePointer(vbDefault);
}

}  // namespace testsupport
