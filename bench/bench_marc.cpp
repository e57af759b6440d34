// Loads bibliographic records one by one as the windows do (BM_ReadMarcRecord,
// then title, author and publisher), against the bare per-record select of
// the same marc_data rows through the Qt SQL driver. Each record's read
// through the layer and its bare select are timed in turn, so that other work
// on the machine weighs on both alike; one line per backend and storage form
// with the median, the 90th percentile and the best read of each and the
// ratio of the medians. Target: the median within 2 times the bare select's.
//
// Then the same under load ("busy"): background threads, each on a
// connection of its own, run selects that scan the record table without a
// pause while the reads are timed, as the other workstations of a library do
// to its server. --busy 0 leaves the busy lines out.
//
// bench_marc [--records N] [--passes N] [--backend sqlite|postgresql|both] [--form bytes|unicode|both] [--busy THREADS]
// PostgreSQL is measured when VORLEX_TEST_PG_* name a server (scripts/bench).

#include "bench/backgroundload.h"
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
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::BackgroundLoad;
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

struct Reads {
    bench::Timing layer;
    bench::Timing bare;
};

// Each record read through the layer and by the bare select in turn, passes
// times over the records: a timing per read.
Reads timeReads(const Target& target, const QStringList& numbers, int passes)
{
    QSqlDatabase database = bench::OpenBareDatabase(target);
    std::vector<double> layerTimes;
    std::vector<double> bareTimes;
    {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        qsizetype characters = 0;
        qsizetype bytes = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (const QString& number : numbers) {
                layerTimes.push_back(bench::TimeOf([&] {
                    gMarcRec = BM_ReadMarcRecord(number);
                    characters += BM_GetMarcElement(gMarcRec, 0).size() + BM_GetMarcElement(gMarcRec, 1).size() +
                                  BM_GetMarcElement(gMarcRec, 3).size();
                }));
                bareTimes.push_back(bench::TimeOf([&] {
                    if (!query.exec(QStringLiteral("SELECT marc01, marc02, marc03 FROM marc_data WHERE marc_rec_no = '%1' "
                                                   "ORDER BY data_serial")
                                        .arg(number)))
                        qFatal("bare driver: %s", qPrintable(query.lastError().text()));
                    while (query.next())
                        bytes += query.value(0).toString().size() + query.value(1).toString().size() +
                                 query.value(2).toString().size();
                }));
            }
        }
        if (characters == 0)
            qFatal("the loader read nothing");
        if (bytes == 0)
            qFatal("bare driver read nothing");
    }
    bench::CloseBareDatabase(database);
    return {bench::Summarise(std::move(layerTimes)), bench::Summarise(std::move(bareTimes))};
}

void printReads(const Target& target, bool unicode, qsizetype records, const char* load, const Reads& reads)
{
    const double ratio = reads.layer.median / reads.bare.median;
    std::printf("%-10s %-7s %-4s %6lld records, a record's read | BM_ReadMarcRecord + 3 elements %s | bare marc_data select %s "
                "| ratio %.2f (p90 %.2f) | 2x %s\n",
                qPrintable(target.label), unicode ? "unicode" : "bytes", load, static_cast<long long>(records),
                qPrintable(bench::TimingText(reads.layer)), qPrintable(bench::TimingText(reads.bare)), ratio,
                reads.layer.p90 / reads.bare.p90, ratio <= 2.0 ? "ok" : "SLOW");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenWithoutDisplay();
    VorlexApplication app(argc, argv);
    int records = 10000;
    int passes = 3;
    int busy = 4;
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
        else if (arguments[i] == QLatin1String("--busy"))
            busy = std::max(0, arguments[i + 1].toInt());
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
            // A pass first, so that the server keeps the read prepared and
            // both find the rows in its cache.
            timeReads(target, numbers, 1);
            printReads(target, unicode, numbers.size(), "idle", timeReads(target, numbers, passes));
            if (busy > 0) {
                const BackgroundLoad load(target, busy);
                const Reads reads = timeReads(target, numbers, passes);
                printReads(target, unicode, numbers.size(), "busy", reads);
                std::printf("%-10s %-7s busy: %d threads, %lld scans of marc_data meanwhile\n", qPrintable(target.label),
                            unicode ? "unicode" : "bytes", busy, static_cast<long long>(load.Selects()));
            }
        }
    }
    return 0;
}
