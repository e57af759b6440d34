/*
 * Times the reader information window's loan tabs for a reader made for the run, then removes that
 * reader's rows again. MeasureReaderLoanTabs clears any rows left under kReader, copies rows from
 * the library into that reader with buildReader and settles them on PostgreSQL. It then opens the
 * window and times each tab click: the first click, the warm runs, and the bare rerun through the
 * driver of the statement the click left in gstrSQL. After that it times the archive append, the
 * date filter (which must send no statement) and an ordinary reader's loan tab. Each result is
 * printed by line against a target in milliseconds.
 */
#include "bench/bench_readerloans.h"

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

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

// Every row this bench inserts and deletes is keyed by this certificate id, so dropReader can
// remove exactly those rows.
const QString kReader = QStringLiteral("BENCHL1");

// Both the first click and the warm median must be under the target: first 120, warm 40 and target
// 100 give SLOW.
const char* verdict(double first, double warm, double target)
{
    return std::max(first, warm) < target ? "ok" : "SLOW";
}

void line(const QString& what, double first, const bench::Timing& warm, double bare, double target)
{
    // The ratio is the warm median over the bare median; a bare time of 0 (the date filter, which
    // sends nothing) prints 0 instead of dividing.
    std::printf("%-46s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | %.0fms %s\n", qPrintable(what), first,
                qPrintable(bench::TimingText(warm)), bare, bare > 0 ? warm.median / bare : 0.0, target,
                verdict(first, warm.median, target));
    std::fflush(stdout);
}

// Both history tables take the same column list; only cert_id_f is set apart, to the bench reader.
const QString kHistoryColumns = QStringLiteral(
    "prop_no_f, marc_rec_no_f, lend_date, ret_date, excd_days, renew_date, renew_times, asback_date, asback_times, resp_wkr, "
    "ret_wkr, code1, code2, cls_id, attachment, preg_flag, rele_flag, copy_flag, rule_no_f, pda_flag");

// The reader's rows, copied from the library's own: the first rows of each
// table in its stored order.
void buildReader(QSqlDatabase& database, const QString& model)
{
    // The reader copies its type, lending grade and department from the model reader, so the
    // window finds the same code rows it finds for a real reader.
    bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd, r_dep_id) "
                                     "SELECT '%1', 'bench loans', redr_type_code, lend_grd, r_dep_id FROM reader WHERE cert_id = '%2'")
                          .arg(kReader, model));
    // Fifty items that are on no loan now, in prop_no order, lent with the same fixed dates,
    // worker and rule.
    bench::BareRun(database, QStringLiteral("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, renew_times, asback_times, "
                                     "resp_wkr, rule_no_f, pda_flag) SELECT '%1', item.prop_no, '2026-11-01 10:00:00', "
                                     "'2026-12-01', 0, 0, '0001', '0000000001', '0' FROM item WHERE NOT EXISTS "
                                     "(SELECT 1 FROM lend_lst WHERE lend_lst.prop_no = item.prop_no) ORDER BY item.prop_no LIMIT 50")
                          .arg(kReader));
    // Up to 2,000 returned rows from each history table, copied from other readers; the history
    // tab later shows the live and archived rows together.
    for (const char* table : {"lend_hist", "lend_hist_bak"}) {
        bench::BareRun(database, QStringLiteral("INSERT INTO %1 (cert_id_f, %2) SELECT '%3', %2 FROM %1 WHERE ret_date IS NOT NULL "
                                         "AND cert_id_f <> '%3' LIMIT 2000")
                              .arg(QString::fromLatin1(table), kHistoryColumns, kReader));
    }
    // DISTINCT keeps duplicate fine rows of other readers from being copied twice; at most 200
    // rows.
    bench::BareRun(database, QStringLiteral("INSERT INTO exceed_fine_lst (cert_id, prop_no, lend_date, ret_date, norm_ret_date, fine_amt, "
                                     "real_fine_amt, renew_times, asback_times, debt_deal_flag, rule_no_f, remark, time_unit) "
                                     "SELECT DISTINCT '%1', prop_no, lend_date, ret_date, norm_ret_date, fine_amt, real_fine_amt, "
                                     "renew_times, asback_times, debt_deal_flag, rule_no_f, remark, time_unit FROM exceed_fine_lst "
                                     "WHERE cert_id <> '%1' AND ret_date IS NOT NULL LIMIT 200")
                          .arg(kReader));
    bench::BareRun(database, QStringLiteral("INSERT INTO lost_recoup_lst (cert_id, prop_no, recoup_date, src_price, tech_fee, serv_fee, "
                                     "real_recoup_amt, bill_no, recoup_type, recoup_flag, resp_wkr, remark) "
                                     "SELECT '%1', prop_no, recoup_date, src_price, tech_fee, serv_fee, real_recoup_amt, bill_no, "
                                     "recoup_type, recoup_flag, resp_wkr, remark FROM lost_recoup_lst WHERE cert_id <> '%1' LIMIT 50")
                          .arg(kReader));
}

// The rows a worker opens were written long before, and the server has since
// recorded them as committed; rows just written are not yet, and the first
// read of each would pay for that (on PostgreSQL half the server's time of
// the first history fill). Settled as the server's own vacuum settles them.
void settleReader(QSqlDatabase& database)
{
    // Only the QPSQL driver gets the vacuum; on other drivers the rows are read as they were
    // written.
    if (database.driverName() != QLatin1String("QPSQL"))
        return;
    for (const char* table : {"reader", "lend_lst", "lend_hist", "lend_hist_bak", "exceed_fine_lst", "lost_recoup_lst"})
        bench::BareRun(database, QStringLiteral("VACUUM %1").arg(QLatin1String(table)));
}

// The reader row goes last, after the rows that name its certificate id.
void dropReader(QSqlDatabase& database)
{
    bench::BareRun(database, QStringLiteral("DELETE FROM lend_lst WHERE cert_id = '%1'").arg(kReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM lend_hist WHERE cert_id_f = '%1'").arg(kReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM lend_hist_bak WHERE cert_id_f = '%1'").arg(kReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM exceed_fine_lst WHERE cert_id = '%1'").arg(kReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM lost_recoup_lst WHERE cert_id = '%1'").arg(kReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id = '%1'").arg(kReader));
}

}  // namespace

void MeasureReaderLoanTabs(int runs, QSqlDatabase& database)
{
    // The window needs the login's base data and code tables; if either load fails, the run aborts
    // with the layer's error.
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    bench::QuietSeam seam;
    // The seam stays installed for the whole measurement, so any message box is counted in
    // seam.boxes and never shown.
    const ui::ScopedMessageSeam installed(seam);

    const QStringList model = bench::ModelReader(database);
    // An ordinary reader: the one with the most loans up to twelve.
    const QStringList ordinary = bench::BareRow(database, QStringLiteral(
        "SELECT cert_id, COUNT(*) FROM lend_lst GROUP BY cert_id HAVING COUNT(*) <= 12 ORDER BY COUNT(*) DESC, cert_id"));
    if (model.isEmpty()) {
        std::printf("\n-- the loan tabs: the library has no reader\n");
        return;
    }
    // The drop comes before the build, so rows left by an earlier run that was cut short are not
    // doubled.
    dropReader(database);
    buildReader(database, model[0]);
    settleReader(database);

    // Both ids are cleared before pInitialize, so the window opens with no reader. The bench
    // reader is set only afterwards, for the tab clicks to load.
    gstrCurCertId.clear();
    gstrRedrCertId.clear();
    auto* window = new frmRedrInfo;
    window->pInitialize();
    gstrRedrCertId = kReader;

    std::printf("\n-- the reader information window's loan tabs: reader %s; a tab click (first = the first in this "
                "session; warm = %d runs; bare = the tab's statements through the driver) (ms)\n",
                qPrintable(kReader), runs);
    for (const char* key : {"LendInfo", "LendHistoryInfo", "ExceedInfo", "LostInfo"}) {
        const QString tab = QString::fromLatin1(key);
        seam.boxes = 0;
        // The first click is timed apart from the warm runs, because it pays for whatever the
        // session has not yet loaded.
        const double first = bench::TimeOf([&] { window->tbsRedrInfo->Select(tab); });
        const bench::Timing warm = bench::Measure(runs, [&] { window->tbsRedrInfo->Select(tab); });
        // The box count is checked after both the first and the warm clicks, so a box shown by any
        // of them aborts the run.
        if (seam.boxes != 0)
            qFatal("the loan tab %s showed a box: %s", key, qPrintable(seam.last));
        // Only the statement left in gstrSQL by the last click is rerun bare; a tab that sends
        // several statements is compared against its last one alone.
        const QString statement = gstrSQL;
        const double bare = bench::MedianOf(runs, [&] { bench::BareRun(database, statement); });
        // Rows() - 1 leaves out the heading row.
        line(QStringLiteral("%1, %2 rows").arg(tab).arg(window->vsInfo->Rows() - 1), first, warm, bare, 100);
    }

    // The archive appended to the live history: the tab loaded untimed
    // before each append.
    std::vector<double> appends;
    double firstAppend = 0;
    // runs + 1 appends: the first is kept as the first time, and the rest are summarised. The
    // history tab is reselected before each append, so every append starts from the live rows
    // only.
    for (int i = 0; i <= runs; ++i) {
        window->tbsRedrInfo->Select(QStringLiteral("LendHistoryInfo"));
        const double took = bench::TimeOf([&] { window->cmdBak->click(); });
        if (i == 0)
            firstAppend = took;
        else
            appends.push_back(took);
    }
    const QString archive = gstrSQL;
    const double bareArchive = bench::MedianOf(runs, [&] { bench::BareRun(database, archive); });
    line(QStringLiteral("archive append, %1 rows in all").arg(window->vsInfo->Rows() - 1), firstAppend, bench::Summarise(appends),
         bareArchive, 100);

    // The date filter over the live and archived rows, no statement.
    window->cboLend->setCurrentIndex(1);
    window->dtpFrom->setDate(QDate(2000, 1, 1));
    window->dtpTo->setDate(QDate(2025, 12, 31));
    // The layer's count of server calls is taken before the filter clicks and compared after them;
    // any statement sent by the filter aborts the run.
    const qint64 calls = LIB_DB_ServerCalls();
    const double firstFilter = bench::TimeOf([&] { window->cmdRefresh->click(); });
    const bench::Timing filter = bench::Measure(runs, [&] { window->cmdRefresh->click(); });
    // TextMatrix(0, 0) is the grid's top-left cell, printed here as the number of rows shown.
    line(QStringLiteral("date filter over %1 rows, %2 shown").arg(window->vsInfo->Rows() - 1).arg(window->vsInfo->TextMatrix(0, 0)),
         firstFilter, filter, 0, 100);
    if (LIB_DB_ServerCalls() != calls)
        qFatal("the date filter sent statements");

    if (!ordinary.isEmpty()) {
        // From a short tab, so that the first click does not also clear the
        // 4,000 rows above (which the history tab's own click pays).
        window->tbsRedrInfo->Select(QStringLiteral("LostInfo"));
        // The ordinary reader is timed against 20 ms rather than 100 ms.
        gstrRedrCertId = ordinary[0];
        const double first = bench::TimeOf([&] { window->tbsRedrInfo->Select(QStringLiteral("LendInfo")); });
        const bench::Timing warm = bench::Measure(runs, [&] { window->tbsRedrInfo->Select(QStringLiteral("LendInfo")); });
        const QString statement = gstrSQL;
        const double bare = bench::MedianOf(runs, [&] { bench::BareRun(database, statement); });
        line(QStringLiteral("LendInfo of an ordinary reader, %1 rows").arg(window->vsInfo->Rows() - 1), first, warm, bare, 20);
    }

    // The reader id is cleared and the window is closed before the rows are dropped, so the
    // library is left without the bench reader.
    gstrRedrCertId.clear();
    bench::CloseWindow(window);
    dropReader(database);
}
