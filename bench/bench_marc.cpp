// Loads bibliographic records one by one as the windows do (BM_ReadMarcRecord,
// then title, author and publisher), against the bare per-record select of
// the same marc_data rows through the Qt SQL driver. One line per backend and
// storage form: both times and the ratio. Target: within 2 times the bare select.
// Each is the best of several passes over the records, the loader's and the
// bare select's taken in turn, so that other work on the machine weighs on
// both alike.
//
// bench_marc [--records N] [--passes N] [--backend sqlite|postgresql|both] [--form bytes|unicode|both]
// PostgreSQL is measured when VORLEX_TEST_PG_* name a server (scripts/bench).

#include "bench/benchsupport.h"
#include "core/application.h"
#include "core/config.h"
#include "core/libdb.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "db/schema.h"
#include "marc/marcfields.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"
#include "platform/db/oraclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::Target;

QStringList buildLibrary(const Target& target, int records, bool unicode)
{
    db::ConnectOptions options;
    options.dsn = db::Dsn::Parse(target.dsn, QString());
    options.user = target.user;
    options.password = target.password;
    options.createIfMissing = true;
    if (options.dsn.backend == db::Backend::Postgres) {
        db::ConnectOptions server = options;
        server.dsn.schema.clear();
        auto admin = db::Connection::Open(server);
        admin->Execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(options.dsn.schema));
        admin->Execute(QStringLiteral("CREATE SCHEMA %1").arg(options.dsn.schema));
    }
    auto session = db::Connection::Open(options);
    demo::CreateSchema(*session, {unicode});
    demo::DemoOptions demoOptions;
    demoOptions.size = {100, records, records, 10};
    demoOptions.unicodeMarc = unicode;
    demo::GenerateDemoLibrary(*session, demoOptions);
    QStringList numbers;
    const db::Rowset rows = session->Query(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
    for (qsizetype r = 0; r < rows.rowCount; ++r)
        numbers.append(rows.value(r, 0).toText());
    return numbers;
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double bareSelects(const Target& target, const QStringList& numbers)
{
    QSqlDatabase database = bench::OpenBareDatabase(target);
    double elapsed = 0;
    {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        elapsed = timed([&] {
            qsizetype bytes = 0;
            for (const QString& number : numbers) {
                if (!query.exec(QStringLiteral("SELECT marc01, marc02, marc03 FROM marc_data WHERE marc_rec_no = '%1' "
                                               "ORDER BY data_serial")
                                    .arg(number)))
                    qFatal("bare driver: %s", qPrintable(query.lastError().text()));
                while (query.next())
                    bytes += query.value(0).toString().size() + query.value(1).toString().size() + query.value(2).toString().size();
            }
            if (bytes == 0)
                qFatal("bare driver read nothing");
        });
    }
    bench::CloseBareDatabase(database);
    return elapsed;
}

double loader(const QStringList& numbers)
{
    return timed([&] {
        qsizetype characters = 0;
        for (const QString& number : numbers) {
            gMarcRec = BM_ReadMarcRecord(number);
            characters += BM_GetMarcElement(gMarcRec, 0).size() + BM_GetMarcElement(gMarcRec, 1).size() +
                          BM_GetMarcElement(gMarcRec, 3).size();
        }
        if (characters == 0)
            qFatal("the loader read nothing");
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VorlexApplication app(argc, argv);
    int records = 10000;
    int passes = 3;
    QString backend = QStringLiteral("both");
    QString form = QStringLiteral("both");
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--records"))
            records = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--passes"))
            passes = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--backend"))
            backend = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--form"))
            form = arguments[i + 1];
    }

    QTemporaryDir folder;
    const std::vector<Target> targets =
        bench::Targets(backend, folder.path(), QStringLiteral("marc.db"), QStringLiteral("bench_marc"));

    demo::WriteDemoClientFolder(folder.path(), {"sqlite:marc.db", "vorlex", QString()});
    OraSession::SetClientFolder(folder.path());
    LIB_ReadIniFile();
    for (const Target& target : targets) {
        for (bool unicode : {false, true}) {
            if (form != QLatin1String("both") && (form == QLatin1String("unicode")) != unicode)
                continue;
            QFile::remove(folder.filePath(QStringLiteral("marc.db")));
            const QStringList numbers = buildLibrary(target, records, unicode);
            gstrDbName = target.dsn;
            gstrDbUser = target.user;
            gstrDbPassword = target.password;
            if (LIB_DB_Connect() != 0 || BM_InitMarcPara() != 0)
                qFatal("%s: %s", qPrintable(target.label), qPrintable(LastError.gstrErrDesc));
            double bare = 1e300;
            double ours = 1e300;
            for (int pass = 0; pass < passes; ++pass) {
                bare = std::min(bare, bareSelects(target, numbers));
                ours = std::min(ours, loader(numbers));
            }
            std::printf("%-10s %-7s %6lld records: BM_ReadMarcRecord + 3 elements %8.1f ms, bare marc_data select %8.1f ms, "
                        "ratio %.2f\n",
                        qPrintable(target.label), unicode ? "unicode" : "bytes", static_cast<long long>(numbers.size()), ours, bare,
                        ours / bare);
            std::fflush(stdout);
        }
    }
    return 0;
}
