// vorlex-demo: builds the demo library (schema and data) and the client
// folder that opens it, and reports how fast each table loaded.

#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "db/schema.h"
#include "platform/db/connection.h"
#include "platform/db/sqlitefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// Created on first call and shared by every report line; callers flush it before long steps so
// that progress shows while a large load is still running.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Used only by main's handler, which prints one line here before exiting with 1.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns fallback when the option is absent. Otherwise the text must parse as an int of zero or
// more: "--items 12x", "--items -3" and a number beyond int range all throw invalid_argument
// naming the option and the text, which main turns into exit code 1. Zero passes, so "--log-rows
// 0" keeps the log to the library's own events.
int positiveOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0)
        throw std::invalid_argument(QStringLiteral("--%1 takes a whole number, not \"%2\"")
                                        .arg(name, parser.value(name))
                                        .toStdString());
    return value;
}

// The schema name goes into DDL, so only a plain lower-case identifier passes.
QString checkedSchemaName(const QString& name)
{
    // The first character is a lower-case letter or underscore, followed by at most 62 more of
    // those or digits, so 63 characters at most: "demo_2" passes, while "Demo", "2demo" and "a-b"
    // are refused.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument(QStringLiteral("the schema name \"%1\" is not a plain lower-case identifier")
                                        .arg(name)
                                        .toStdString());
    // Returned unchanged, so the caller pastes exactly the text that was checked.
    return name;
}

// Takes the DSN text as typed, not connect.dsn, which Parse resolved against the folder and whose
// timeout main zeroes, so the written configuration keeps a relative SQLite path relative.
demo::ClientFolderOptions clientFolderOptions(const db::ConnectOptions& connect, const QString& dsn)
{
    demo::ClientFolderOptions options;
    options.dsn = dsn;
    options.user = connect.user;
    options.password = connect.password;
    return options;
}

// Whatever WriteDemoClientFolder throws goes up to main's handler before the message is printed.
void writeClientFolder(const QString& folder, const demo::ClientFolderOptions& options)
{
    demo::WriteDemoClientFolder(folder, options);
    out() << "Wrote the client folder's configuration (vorlex.ini) and text files.\n";
}

// A negative field width in QString::arg left-justifies, so worker and password each fill five
// columns and the descriptions line up. The flush puts the list out before main returns.
void printLogins()
{
    out() << "Logins (worker / password):\n";
    for (const demo::DemoLogin& login : demo::DemoLogins())
        out() << QStringLiteral("  %1 / %2  %3\n").arg(login.worker, -5).arg(login.password, -5).arg(login.description);
    out().flush();
}

// Any DbError from the probe counts as "no library yet", as it would be for an empty SQLite file
// or a fresh schema without msg_mst. Other exception types are not caught and reach main's
// handler.
bool holdsLibrary(db::Connection& session)
{
    try {
        session.Query(QStringLiteral("SELECT count(*) FROM msg_mst"));
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace

// Order of work: parse options, refuse a client folder that opens another library, clear the old
// library when asked, then either keep the library that is there or create the schema and load it,
// and write the client folder last.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlex-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the demo library and the client folder that opens it."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("client-folder"), QStringLiteral("The client folder to lay out (default: build/demo)."),
         QStringLiteral("folder"), QStringLiteral("build/demo")},
        {QStringLiteral("dsn"),
         QStringLiteral("Where the library goes: sqlite:<file> (relative to the client folder) or "
                        "postgresql://host:port/db?schema=name (default: sqlite:demo.db)."),
         QStringLiteral("dsn"), QStringLiteral("sqlite:demo.db")},
        {QStringLiteral("user"), QStringLiteral("The database account (PostgreSQL; the password comes from PGPASSWORD)."),
         QStringLiteral("user"), QStringLiteral("vorlex")},
        {QStringLiteral("replace"),
         QStringLiteral("Replace a library that is already there, and the client folder's configuration when it "
                        "opens another library.")},
        {QStringLiteral("unicode-marc"), QStringLiteral("Store the MARC record text in the Unicode form.")},
        {QStringLiteral("seed"), QStringLiteral("The random seed."), QStringLiteral("number")},
        {QStringLiteral("today"), QStringLiteral("The library's today (yyyy-MM-dd; default: the server's date)."),
         QStringLiteral("date")},
        {QStringLiteral("readers"), QStringLiteral("How many readers."), QStringLiteral("count")},
        {QStringLiteral("titles"), QStringLiteral("How many titles."), QStringLiteral("count")},
        {QStringLiteral("items"), QStringLiteral("How many items."), QStringLiteral("count")},
        {QStringLiteral("requests"), QStringLiteral("How many open consignment requests."), QStringLiteral("count")},
        {QStringLiteral("log-rows"),
         QStringLiteral("How many rows the operation log holds: a year of the desks' routine work is added to the library's "
                        "own events up to this many (for the log search's benchmark)."),
         QStringLiteral("count")},
        {QStringLiteral("workstation"),
         QStringLiteral("A computer name registered at the main campus's desk (default: this machine's name); may be repeated."),
         QStringLiteral("name")},
    });
    // Handles --help and unknown options by printing and exiting here, before the try block runs.
    parser.process(app);

    try {
        // Made absolute first, because Parse resolves a relative sqlite: path against it and the
        // messages show this full path.
        const QString folder = QDir(parser.value(QStringLiteral("client-folder"))).absolutePath();
        const QString dsnText = parser.value(QStringLiteral("dsn"));
        db::ConnectOptions connect;
        connect.dsn = db::Dsn::Parse(dsnText, folder);
        // Loading a large library runs statements far longer than a desk's;
        // the client folder it writes keeps the DSN as given.
        connect.dsn.statementTimeoutMs = 0;
        connect.user = parser.value(QStringLiteral("user"));
        // The password is read only from the environment, never from an option, so it stays out of
        // the command line.
        connect.password = qEnvironmentVariable("PGPASSWORD");
        connect.createIfMissing = true;
        // Refused here, before a schema or a library exists: the client
        // folder is written last, and a library without it opens nowhere.
        const demo::ClientFolderOptions clientOptions = clientFolderOptions(connect, dsnText);
        // Runs before any schema or file is touched, so a refused option leaves everything as it
        // was.
        demo::CheckClientFolderOptions(clientOptions);
        const bool replace = parser.isSet(QStringLiteral("replace"));
        out() << "Client folder: " << folder << '\n';
        out().flush();
        // A folder set up for one library is not pointed at another unasked:
        // "vorlex-demo --dsn postgresql://..." alone would otherwise turn the
        // embedded demo that scripts/run opens into the server's library.
        const std::optional<QString> configured = demo::ConfiguredDsn(folder);
        // Compares the text exactly as typed: "sqlite:demo.db" against "sqlite:./demo.db" counts
        // as another library and needs --replace.
        const bool opensThisLibrary = configured && *configured == dsnText;
        if (configured && !opensThisLibrary && !replace)
            throw std::invalid_argument(
                QStringLiteral("the client folder %1 already opens %2; name another folder with --client-folder, "
                               "or give --replace to build %3 anew and point this folder at it")
                    .arg(folder, configured->isEmpty() ? QStringLiteral("no library") : *configured, dsnText)
                    .toStdString());

        demo::DemoOptions options;
        if (parser.isSet(QStringLiteral("seed")))
            options.seed = parser.value(QStringLiteral("seed")).toULongLong();
        if (parser.isSet(QStringLiteral("today"))) {
            // The format is strict: "2026-2-3" yields an invalid date and is refused just below.
            options.today = QDate::fromString(parser.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
            if (!options.today.isValid())
                throw std::invalid_argument("--today takes a date written yyyy-MM-dd");
        }
        options.size.readers = positiveOption(parser, QStringLiteral("readers"), options.size.readers);
        options.size.titles = positiveOption(parser, QStringLiteral("titles"), options.size.titles);
        options.size.items = positiveOption(parser, QStringLiteral("items"), options.size.items);
        options.size.openRequests = positiveOption(parser, QStringLiteral("requests"), options.size.openRequests);
        // The fallback is 0 rather than the DemoSize default, so the routine log rows are only
        // added when --log-rows is given.
        options.size.logRows = positiveOption(parser, QStringLiteral("log-rows"), 0);
        options.workstations = parser.values(QStringLiteral("workstation"));
        options.unicodeMarc = parser.isSet(QStringLiteral("unicode-marc"));
        // The host name becomes the first workstation, the one DemoOptions places at the main
        // campus's desk.
        if (options.workstations.isEmpty())
            options.workstations.append(QSysInfo::machineHostName());

        // Created before anything else needs it, because a relative SQLite path points into this
        // folder.
        QDir().mkpath(folder);
        // Only a SQLite library with --replace is deleted here; without --replace an existing file
        // is kept and detected by holdsLibrary below.
        if (connect.dsn.backend == db::Backend::Sqlite && replace) {
            // A client that has the library open would go on writing into
            // the removed file, and lose every request it took after.
            if (db::SqliteLibraryInUse(connect.dsn.path))
                throw std::runtime_error(QStringLiteral("the library %1 is open in a client; close every client that "
                                                        "opens it, then run --replace again (the library is unchanged)")
                                             .arg(connect.dsn.path)
                                             .toStdString());
            // Its log and shared memory go with it: a log left behind would
            // be taken for the new file's.
            for (const char* part : {"", "-wal", "-shm"})
                QFile::remove(connect.dsn.path + QLatin1String(part));
        }
        // A schema in the DSN has to exist before the session opens inside it, so a second
        // connection without the schema is opened to create it (or drop and recreate it with
        // --replace). The name is pasted into DDL only after checkedSchemaName accepts it.
        if (connect.dsn.backend == db::Backend::Postgres && !connect.dsn.schema.isEmpty()) {
            db::ConnectOptions server = connect;
            server.dsn.schema.clear();
            auto admin = db::Connection::Open(server);
            const QString schema = checkedSchemaName(connect.dsn.schema);
            if (replace)
                admin->Execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            // IF NOT EXISTS lets a rerun without --replace keep the schema, which holdsLibrary
            // then finds filled.
            admin->Execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema));
        }

        auto session = db::Connection::Open(connect);
        // An existing library is never reloaded here; only the workstations are added to it.
        if (holdsLibrary(*session)) {
            // Kept as it is, with this machine let in, so that a run on a
            // renamed or new machine still opens it.
            out() << "The demo library is already there (--replace builds it anew).\n";
            for (const QString& name : options.workstations)
                demo::RegisterWorkstation(*session, name);
            // The folder is rewritten only when it does not already open this DSN, that is when it
            // had no configuration or --replace pointed it here.
            if (!opensThisLibrary)
                writeClientFolder(folder, clientOptions);
            printLogins();
            return 0;
        }
        out() << "Creating the schema...\n";
        out().flush();
        // The unicodeMarc flag is passed to CreateSchema, so the schema's setting matches the
        // storage form GenerateDemoLibrary writes.
        demo::CreateSchema(*session, {options.unicodeMarc});
        out() << "Loading the demo library (" << options.size.titles << " titles, " << options.size.items << " items, "
              << options.size.readers << " readers)...\n";
        out().flush();
        // Tables under 1000 rows are not reported, keeping the output to the tables whose speed
        // matters; when the load took no measurable time the rate shows as 0 instead of dividing
        // by zero.
        const demo::DemoReport report = demo::GenerateDemoLibrary(
            *session, options, [](const QString& table, qint64 rows, double seconds) {
                if (rows < 1000)
                    return;
                out() << QStringLiteral("  %1 %2 rows, %3 rows/s\n")
                             .arg(table, -22)
                             .arg(rows, 9)
                             .arg(seconds > 0 ? static_cast<qint64>(rows / seconds) : 0, 9);
                out().flush();
            });
        // The 1e-9 floor keeps the division defined when the whole load rounds to zero seconds.
        out() << QStringLiteral("%1 rows in %2 s, %3 rows/s\n")
                     .arg(report.totalRows())
                     .arg(report.seconds, 0, 'f', 1)
                     .arg(static_cast<qint64>(report.totalRows() / std::max(report.seconds, 1e-9)));

        // After a fresh load the folder is always written, even when it already opened this DSN.
        writeClientFolder(folder, clientOptions);
        printLogins();
        return 0;
    } catch (const std::exception& error) {
        err() << "vorlex-demo: " << error.what() << '\n';
        return 1;
    }
}
