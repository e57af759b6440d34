/*
 * Times clicks on five tabs of the reader information window for a reader made for the run, and
 * sets each warm click against the statements it sent, run bare through the driver. The login's
 * base data and code tables load first. A quiet message seam records any box the window raises. A
 * model reader's type, grade and department seed a new reader with ten cards and two loss reports.
 * The window is opened once with no reader so the statements the five tabs send then can be
 * counted; the reader is then named in gstrRedrCertId, each tab is timed first, warm and bare, and
 * the added rows are deleted.
 */
#include "bench/bench_readertabs.h"

#include "bench/benchsupport.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

void MeasureReaderTabs(int runs, QSqlDatabase& database)
{
    // The rule tab matches the reader against the circulation rules the
    // login loads.
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    // While installed is alive, every message box the window raises is counted in seam.boxes with
    // its text in seam.last; the count is reset before each tab and checked after it, so a tab
    // that reports an error stops the run instead of being timed.
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);

    // A reader of the library's commonest type and department, given ten
    // cards and two loss reports for the run, taken away after it.
    const QStringList model = bench::ModelReader(database);
    // With no reader there is no model to copy, so the run prints one line and returns before
    // adding any row.
    if (model.isEmpty()) {
        std::printf("\n-- the reader tabs: the library has no reader\n");
        return;
    }
    const QString certId = QStringLiteral("BENCHT1");
    bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd, r_dep_id, password) "
                                     "SELECT %1, 'bench tabs', redr_type_code, lend_grd, r_dep_id, 'x' FROM reader WHERE cert_id = %2")
                          .arg(LIB_SqlQuote(certId), LIB_SqlQuote(model[0])));
    // Card i takes flag i % 4, except the last, which takes 1, and month digit i % 9 + 1: i = 5
    // gives flag 1 and month 6, and i = 9 gives flag 1 and month 1.
    for (int i = 0; i < 10; ++i) {
        bench::BareRun(database, QStringLiteral("INSERT INTO reader_cert (redr_cert_id, cert_id, cert_flag, oper_date, charge) "
                                         "VALUES ('BENCHTC%1', %2, '%3', '2026-0%4-01', 5)")
                              .arg(i)
                              .arg(LIB_SqlQuote(certId))
                              .arg(i == 9 ? 1 : i % 4)
                              .arg(i % 9 + 1));
    }
    // Loss reports name BENCHTC1 and BENCHTC2, two of the ten cards just added.
    for (int i = 0; i < 2; ++i) {
        bench::BareRun(database, QStringLiteral("INSERT INTO cert_loss (redr_cert_id, lose_date, cert_lose_flag, resp_wkr) "
                                         "VALUES ('BENCHTC%1', '2026-0%1-15 09:00:00', '1', '0001')")
                              .arg(i + 1));
    }

    // Both globals are cleared before the window is made, so pInitialize and the first pass over
    // the tabs see no reader.
    gstrCurCertId.clear();
    gstrRedrCertId.clear();
    auto* window = new frmRedrInfo;
    window->pInitialize();

    std::printf("\n-- the reader information window's card and rights tabs: reader %s with ten cards; a tab click "
                "(first = the first in this session; warm = %d runs; bare = the same statements through the driver) (ms)\n",
                qPrintable(certId), runs);
    // LIB_DB_ServerCalls is a running count, so its difference across the five selects is what the
    // tabs sent with no reader.
    const qint64 before = LIB_DB_ServerCalls();
    for (const char* key : {"BaseAuth", "PartInfo", "Rule", "CertLost", "CertInfo"})
        window->tbsRedrInfo->Select(QString::fromLatin1(key));
    std::printf("%-44s %lld statements\n", "the five tabs with no reader", static_cast<long long>(LIB_DB_ServerCalls() - before));

    // Set only after the pass with no reader, so every later select loads BENCHT1.
    gstrRedrCertId = certId;
    for (const char* key : {"BaseAuth", "PartInfo", "Rule", "CertLost", "CertInfo"}) {
        const QString tab = QString::fromLatin1(key);
        seam.boxes = 0;
        // The first select is timed on its own before Measure's warm runs, so it carries whatever
        // a tab does only on its first load in the session.
        const double first = bench::TimeOf([&] { window->tbsRedrInfo->Select(tab); });
        const bench::Timing warm = bench::Measure(runs, [&] { window->tbsRedrInfo->Select(tab); });
        if (seam.boxes != 0)
            qFatal("the reader tab %s showed a box: %s", key, qPrintable(seam.last));
        const int rows = window->vsInfo->Rows() - 1;
        // The statements the click sent: its last in gstrSQL, and for the
        // rights tab the reader's type before it.
        std::vector<QString> statements;
        if (tab == u"BaseAuth")
            statements.push_back(QStringLiteral("SELECT redr_type_code FROM reader WHERE cert_id = ") + LIB_SqlQuote(certId));
        statements.push_back(gstrSQL);
        const double bare = bench::MedianOf(runs, [&] {
            for (const QString& sql : statements)
                bench::BareRun(database, sql);
        });
        // The ratio is the warm median over the bare median; the mark needs both the first click
        // and the warm median under 20 ms, so a first click of 25 and a warm median of 8 prints
        // SLOW.
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | 20ms %s\n",
                    qPrintable(QStringLiteral("%1, %2 rows").arg(tab).arg(rows)), first, qPrintable(bench::TimingText(warm)), bare,
                    warm.median / bare, std::max(first, warm.median) < 20 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    gstrRedrCertId.clear();
    bench::CloseWindow(window);
    // Loss reports go first, then cards, then the reader: the reverse of the order they were
    // added.
    bench::BareRun(database, QStringLiteral("DELETE FROM cert_loss WHERE redr_cert_id LIKE 'BENCHTC%'"));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader_cert WHERE cert_id = 'BENCHT1'"));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id = 'BENCHT1'"));
}
