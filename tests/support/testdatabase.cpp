#include "tests/support/testdatabase.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/runtime/beep.h"
#include "platform/ui/screen.h"

#include <QCoreApplication>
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

QString postgresDsn(const QString& schema, int lockTimeoutMs)
{
    QString dsn = QStringLiteral("postgresql://%1:%2/%3?lock_timeout=%4")
                      .arg(environment("VORLEX_TEST_PG_HOST"), environment("VORLEX_TEST_PG_PORT"),
                           environment("VORLEX_TEST_PG_DATABASE"))
                      .arg(lockTimeoutMs);
    if (!schema.isEmpty())
        dsn += QStringLiteral("&schema=") + schema;
    return dsn;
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
    m_schema = QStringLiteral("t%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate64(), 0, 36);
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(postgresDsn(QString(), 5000), QString());
    options.user = m_user;
    options.password = m_password;
    db::Connection::Open(options)->Execute(QStringLiteral("CREATE SCHEMA ") + m_schema);
}

TestDatabase::~TestDatabase()
{
    if (m_schema.isEmpty())
        return;
    try {
        db::ConnectOptions options;
        options.dsn = db::Dsn::Parse(postgresDsn(QString(), 5000), QString());
        options.user = m_user;
        options.password = m_password;
        db::Connection::Open(options)->Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    } catch (const std::exception&) {
        // A test that stopped the server leaves its schema to the cluster's removal.
    }
}

QString TestDatabase::dsn(int lockTimeoutMs) const
{
    if (CurrentBackend() == db::Backend::Sqlite)
        return QStringLiteral("sqlite:%1?lock_timeout=%2").arg(m_folder.filePath(QStringLiteral("library.db"))).arg(lockTimeoutMs);
    return postgresDsn(m_schema, lockTimeoutMs);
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

void ResetClientState()
{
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
