// The client's entry point. Until the start-up sequence and the login window
// stand on it, the program checks the database layer on the embedded demo
// library: it opens (and on the first run creates) the library file, runs a
// few statements through the query helpers and prints what came back.

#include "core/basLibCommon.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool createDemoLibrary(const QString& dsn)
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(dsn, OraSession::ClientFolder());
    options.createIfMissing = true;
    auto session = db::Connection::Open(options);
    const QStringList statements = {
        QStringLiteral("CREATE TABLE reader_type (type_code varchar(4) CONSTRAINT pk_reader_type PRIMARY KEY, "
                       "type_name varchar(40) NOT NULL, lend_qty numeric(4))"),
        QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY, "
                       "name varchar(40) NOT NULL, reader_type varchar(4) CONSTRAINT fk_reader_ref_type "
                       "REFERENCES reader_type (type_code), debt numeric(12,2), valid_date varchar(10))"),
        QStringLiteral("CREATE SEQUENCE s_rele_key_no START WITH 1 INCREMENT BY 1"),
        QStringLiteral("INSERT INTO reader_type VALUES ('01', '本科生', 10)"),
        QStringLiteral("INSERT INTO reader_type VALUES ('02', '教师', 30)"),
        QStringLiteral("INSERT INTO reader VALUES ('R0001', '张三', '01', 0, '2027-06-30')"),
        QStringLiteral("INSERT INTO reader VALUES ('R0002', '李四', '02', 1.5, '2028-12-31')"),
        QStringLiteral("INSERT INTO reader VALUES ('R0003', '王五', '01', NULL, '')"),
    };
    session->Begin();
    for (const QString& statement : statements)
        session->Execute(statement);
    session->Commit();
    return true;
}

void printResult(const SelectResult& result)
{
    for (qsizetype r = 0; r <= result.UBoundRow(); ++r) {
        QStringList cells;
        for (int c = 0; c < result.FieldCount(); ++c)
            cells.append(result(r, c).toText());
        out() << (r == 0 ? "  names  " : r == 1 ? "  types  " : r == result.UBoundRow() ? "  spare  " : "  row    ")
              << cells.join(QLatin1String(" | ")) << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorlex"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("client-folder"), QStringLiteral("The client folder."), QStringLiteral("folder")});
    parser.process(app);
    const QString clientFolder = parser.isSet(QStringLiteral("client-folder"))
                                     ? parser.value(QStringLiteral("client-folder"))
                                     : QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("client"));
    QDir().mkpath(clientFolder);
    OraSession::SetClientFolder(clientFolder);

    gstrDbName = QStringLiteral("sqlite:demo.db");
    try {
        if (!QFileInfo::exists(QDir(clientFolder).filePath(QStringLiteral("demo.db"))))
            createDemoLibrary(gstrDbName);
    } catch (const std::exception& error) {
        out() << "The demo library could not be created: " << error.what() << '\n';
        return 1;
    }

    out() << "Database check on " << QDir(clientFolder).filePath(QStringLiteral("demo.db")) << '\n';
    if (LIB_DB_Connect() != 0) {
        out() << "Connect failed: " << LastError.gstrErrDesc << '\n';
        return 1;
    }
    out() << "Server date: " << LIB_GetServerDate() << '\n';

    gstrSQL = QStringLiteral("SELECT r.cert_id, r.name, t.type_name, r.debt, r.valid_date, t.lend_qty "
                             "FROM reader r, reader_type t WHERE r.reader_type = t.type_code ORDER BY r.cert_id");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return 1;
    }
    out() << "Readers (" << gvarResult.RowCount() << " rows, " << gvarResult.FieldCount() << " fields):\n";
    printResult(gvarResult);

    gintRet = LIB_DB_Execute(QStringLiteral("INSERT INTO reader VALUES ('R0001', 'dup', '01', 0, NULL)"), 0);
    out() << "A second R0001 is refused: " << LastError.gstrErrDesc << " (ORA " << LastError.glngOraErr << ")\n";
    LIB_ErrorHandle();

    gstrSQL = QStringLiteral("SELECT s_rele_key_no.nextval FROM dual");
    if (LIB_DB_Select(gstrSQL, gvarResult, 0) == 0)
        out() << "Next request key: " << gvarResult(2, 0).toText() << '\n';
    out().flush();
    return 0;
}
