/*
 * Times clicks on ten tabs of the reader information window for a reader given many rows in each
 * tab's table, against the select statements each click sends, run bare through the driver. The
 * code tables load, a quiet message seam records boxes, and removeRows then addRows clear and
 * rebuild every row named after BENCHR, copying a model reader's type, grade and department. For
 * each tab a select hook records the statements LIB_DB_Select runs during the first click, while
 * the server call count gives how many calls went out; the hook is removed before the warm runs.
 * The recorded statements are rewritten for the backend before they are timed bare, and removeRows
 * runs again once the window is closed.
 */
#include "bench/bench_roadtabs.h"

#include "bench/benchsupport.h"
#include "bench/quietseam.h"
#include "bench/windowclose.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectfault.h"
#include "platform/db/sqlrewrite.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"


#include <algorithm>
#include <cstdio>

namespace {

// 200 numbers, and the first 200 call numbers, copies and one of each code,
// for the rows of the run.
const QString kNumbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) ");
// Numbers the first 200 call numbers in call_no order as k from 1; a library with fewer titles
// yields fewer, and the cross join with n gives 200 rows for each title present.
const QString kTitles = QStringLiteral(
    "(SELECT call_no, row_number() OVER (ORDER BY call_no) AS k FROM (SELECT call_no FROM call_no_lst ORDER BY call_no LIMIT 200) t) c");
// The first 200 copies by prop_no, with their location, numbered k in the same way; each insert
// that selects from it adds one row per copy, so at most 200.
const QString kCopies = QStringLiteral(
    "(SELECT prop_no, location, row_number() OVER (ORDER BY prop_no) AS k FROM (SELECT prop_no, location FROM item ORDER BY prop_no "
    "LIMIT 200) t) c");

// The rows the run adds, all named after BENCHR; taken away after it.
void addRows(QSqlDatabase& database, const QString& model)
{
    // BENCHR1 is the reader the window shows; BENCHR2 holds the other queue places and is the
    // f_cert_id of every limit.
    for (const char* reader : {"BENCHR1", "BENCHR2"}) {
        bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd, r_dep_id) "
                                         "SELECT '%1', 'bench road', redr_type_code, lend_grd, r_dep_id FROM reader WHERE cert_id = '%2'")
                              .arg(QString::fromLatin1(reader), model));
    }
    // Reservations and requests: the reader's row at place 150 of a queue of
    // 200 unexpired rows of each of 200 titles; the others' requests cancelled,
    // which count all the same and leave the one open request a reader may
    // hold alone.
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO preg_lst (cert_id, call_no, location, preg_date, preg_end_date, preg_keep_days, preg_no, take_location, preg_flag) "
        "SELECT CASE WHEN n.i = 150 THEN 'BENCHR1' ELSE 'BENCHR2' END, c.call_no, 'BENCHL', '2026-01-01 09:00:00', '2099-12-31', 7, n.i, "
        "'BENCHL', '0' FROM n, ") + kTitles);
    // Only the row at place 150 is BENCHR1's and takes relegate_flag '0'. rele_key_no is 900000000
    // + k * 1000 + i, distinct while i stays under 1000: title 3 at place 150 gives 900003150.
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, relegate_date, relegate_keep_days, relegate_end_date, "
        "relegate_location, wkr_no, relegate_flag, rele_key_no) "
        "SELECT CASE WHEN n.i = 150 THEN 'BENCHR1' ELSE 'BENCHR2' END, c.call_no, 'BENCHL', n.i, '2026-01-01 09:00:00', 15, "
        "'2099-12-31', 'BENCHP', '0001', CASE WHEN n.i = 150 THEN '0' ELSE '2' END, 900000000 + c.k * 1000 + n.i FROM n, ") + kTitles);
    // Copies whose k is divisible by 3 take pregarri_deal_flag '0' and the rest '1', so of 200
    // copies 66 carry '0'.
    bench::BareRun(database, QStringLiteral(
        "INSERT INTO preg_arri_lst (cert_id, prop_no, preg_arri_date, noti_send_date, keep_end_date, preg_keep_days, resp_wkr, "
        "take_location, take_flag, pregarri_deal_flag) SELECT 'BENCHR1', c.prop_no, '2026-01-01 09:00:00', '2026-01-01 09:01:00', "
        "'2026-01-08', 7, '0001', c.location, '0', CASE WHEN c.k % 3 = 0 THEN '0' ELSE '1' END FROM ") + kCopies);
    bench::BareRun(database, QStringLiteral(
        "INSERT INTO relegate_arri_lst (cert_id, prop_no, relegate_arri_date, relegate_noti_date, relegate_keep_end_date, "
        "relegate_keep_days, relegate_location, relegate_find_location, relegate_end_flag, resp_wkr) SELECT 'BENCHR1', c.prop_no, "
        "'2026-01-01 09:00:00', '2026-01-01', '2026-01-11', 10, 'BENCHP', c.location, '3', '0001' FROM ") + kCopies);
    // Even k takes volt_deal_flag '0' and odd k '1', so 200 copies give 100 of each.
    bench::BareRun(database, QStringLiteral(
        "INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, prop_no, location_f, real_fine_amt, volt_deal_flag, resp_wkr) "
        "SELECT 'BENCHR1', '2026-01-01 09:00:00', '01', c.prop_no, c.location, 1.5, CASE WHEN c.k % 2 = 0 THEN '0' ELSE '1' END, "
        "'0001' FROM ") + kCopies);
    // 200 payments whose money runs from 0.5 to 100 in steps of 0.5; even i takes payment_flag '1'
    // and odd i '0'.
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO deposit_account_lst (cert_id, payment_item, payment_time, payment_flag, payment_money, payment_type, bill_no, "
        "resp_wkr) SELECT 'BENCHR1', '5', '2026-01-0109:00:00', CASE WHEN n.i % 2 = 0 THEN '1' ELSE '0' END, n.i * 0.5, '0', "
        "'BENCHB', '0001' FROM n"));
    // 200 limits on BENCHR1 naming BENCHR2, with limit_flag alternating on the parity of i.
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO reader_limit (cert_id, f_cert_id, limit_flag, limit_type_code, limit_bgn_date, limit_end_date, oper_wkr, "
        "oper_date) SELECT 'BENCHR1', 'BENCHR2', CASE WHEN n.i % 2 = 0 THEN '1' ELSE '0' END, '01', '2026-01-01', '2026-12-31', "
        "'0001', '2026-01-01 09:00:00' FROM n"));
    // The shelf class belongs to BENCHR1, and its 200 books are tied to it only through class_id
    // BENCHS, which is how removeRows finds them.
    bench::BareRun(database, QStringLiteral("INSERT INTO virtual_shelf_class (class_id, class_name, user_id) VALUES ('BENCHS', 'bench', 'BENCHR1')"));
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO virtual_shelf_book (class_id, m_title, m_author, m_publisher, m_pub_year, m_call_no, m_isbn, in_date) "
        "SELECT 'BENCHS', 'title', 'author', 'publisher', '2020', 'I247/1', '978', '2026-01-01 09:00:00' FROM n"));
    // Every credit row takes the smallest credit_code in reader_credit_type; when that table is
    // empty, the subquery gives NULL.
    bench::BareRun(database, kNumbers + QStringLiteral(
        "INSERT INTO reader_credit_detl (cert_id, credit_code, credit_num, credit_cont, credit_date, resp_wkr) "
        "SELECT 'BENCHR1', (SELECT min(credit_code) FROM reader_credit_type), 10, 'bench', '2026-01-01 09:00:00', '0001' FROM n"));
    // suggest and recm_doc share every column except the date and the order flag, whose names fill
    // %2 and %3; n.i <= 100 gives 100 rows each, with the flag cycling 1, 2, 3, 0.
    for (const char* table : {"suggest", "recm_doc"}) {
        const bool suggest = QByteArray(table) == "suggest";
        bench::BareRun(database, kNumbers + QStringLiteral(
            "INSERT INTO %1 (cert_id, m_title, m_author, m_publisher, %2, repeat_flag, reason, %3, dc_reply_flag) "
            "SELECT 'BENCHR1', 'title', 'author', 'publisher', '2026-01-01', 0, 'bench', n.i % 4, 0 FROM n WHERE n.i <= 100")
                              .arg(QString::fromLatin1(table), suggest ? QStringLiteral("sug_date") : QStringLiteral("recm_date"),
                                   suggest ? QStringLiteral("order_flag") : QStringLiteral("order_reply_flag")));
    }
}

// Deletes every row addRows makes, books before their shelf class and the readers last. It also
// runs before addRows, so rows left by a run that stopped partway are not added a second time.
void removeRows(QSqlDatabase& database)
{
    for (const char* sql : {
             "DELETE FROM preg_lst WHERE cert_id IN ('BENCHR1', 'BENCHR2')",
             "DELETE FROM relegate_lst WHERE cert_id IN ('BENCHR1', 'BENCHR2')",
             "DELETE FROM preg_arri_lst WHERE cert_id = 'BENCHR1'",
             "DELETE FROM relegate_arri_lst WHERE cert_id = 'BENCHR1'",
             "DELETE FROM reader_volt_lst WHERE cert_id = 'BENCHR1'",
             "DELETE FROM deposit_account_lst WHERE cert_id = 'BENCHR1'",
             "DELETE FROM reader_limit WHERE cert_id = 'BENCHR1'",
             "DELETE FROM virtual_shelf_book WHERE class_id = 'BENCHS'",
             "DELETE FROM virtual_shelf_class WHERE class_id = 'BENCHS'",
             "DELETE FROM reader_credit_detl WHERE cert_id = 'BENCHR1'",
             "DELETE FROM suggest WHERE cert_id = 'BENCHR1'",
             "DELETE FROM recm_doc WHERE cert_id = 'BENCHR1'",
             "DELETE FROM reader WHERE cert_id IN ('BENCHR1', 'BENCHR2')",
         })
        bench::BareRun(database, QString::fromLatin1(sql));
}

}  // namespace

void MeasureReaderRoadTabs(int runs, QSqlDatabase& database)
{
    if (LoadBaseCodeTables() != 0)
        qFatal("the code tables: %s", qPrintable(LastError.gstrErrDesc));
    bench::QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    const QStringList model = bench::ModelReader(database);
    if (model.isEmpty()) {
        std::printf("\n-- the reservation, consignment and account tabs: the library has no reader\n");
        return;
    }
    removeRows(database);
    addRows(database, model[0]);

    gstrCurCertId.clear();
    gstrRedrCertId.clear();
    auto* window = new frmRedrInfo;
    window->pInitialize();
    // Named only after pInitialize, so the window starts with no reader and each tab select loads
    // BENCHR1.
    gstrRedrCertId = QStringLiteral("BENCHR1");
    std::printf("\n-- the reader information window's reservation, consignment, violation and account tabs: a reader with "
                "200 rows in each (reservations and requests at place 150 of queues of 200, 100 suggestions and 100 "
                "recommendations); a tab click (first = the first in this session; warm = %d runs; bare = the click's "
                "LIB_DB_Select statements through the driver, without its record reads) (ms)\n",
                runs);
    for (const char* key : {"PregInfo", "PregArriInfo", "ReleInfo", "ReleArriInfo", "VoltInfo", "Deposit", "Limit", "Class", "Credit",
                            "Suggest"}) {
        const QString tab = QString::fromLatin1(key);
        seam.boxes = 0;
        // The statements the click sends through LIB_DB_Select, seen as they
        // go (the check never fails one).
        QStringList statements;
        // The hook returns false, so no select is failed; it only appends each statement. Because
        // it is installed just around the first click, the list holds that click's statements
        // alone.
        LIB_DB_SetSelectFaultForTests([&](const QString& sql) {
            statements << sql;
            return false;
        });
        const qint64 calls = LIB_DB_ServerCalls();
        const double first = bench::TimeOf([&] { window->tbsRedrInfo->Select(tab); });
        // sent is every server call of the first click, counted apart from the statements the hook
        // saw.
        const qint64 sent = LIB_DB_ServerCalls() - calls;
        // An empty function removes the hook, so the warm runs add nothing to the list.
        LIB_DB_SetSelectFaultForTests({});
        const bench::Timing warm = bench::Measure(runs, [&] { window->tbsRedrInfo->Select(tab); });
        if (seam.boxes != 0)
            qFatal("the reader tab %s showed a box: %s", key, qPrintable(seam.last));
        const int rows = window->vsInfo->Rows() - 1;
        // In the backend's own words, as the layer sends them.
        const db::Backend backend = database.driverName() == QLatin1String("QSQLITE") ? db::Backend::Sqlite : db::Backend::Postgres;
        for (QString& sql : statements)
            sql = db::RewriteStatement(sql, backend).text;
        const double bare = bench::MedianOf(runs, [&] {
            for (const QString& sql : statements)
                bench::BareRun(database, sql);
        });
        // The ratio is warm median over bare median; the mark needs both the first click and the
        // warm median under 100 ms.
        std::printf("%-44s first %8.2f  warm %s  | bare %8.2f  ratio %5.2f | %lld statements | 100ms %s\n",
                    qPrintable(QStringLiteral("%1, %2 rows").arg(tab).arg(rows)), first, qPrintable(bench::TimingText(warm)), bare,
                    warm.median / bare, static_cast<long long>(sent), std::max(first, warm.median) < 100 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    gstrRedrCertId.clear();
    bench::CloseWindow(window);
    // Called after the window is closed, removing every BENCHR row that addRows made.
    removeRows(database);
}
