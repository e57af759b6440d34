// Times the statements a desk runs on a library of a million copies: the
// look-ups of one scan at the consignment, allocation, receipt, check-in and
// arrival windows, and the lists of the queue manager, the arrival manager,
// the e-mail notice search and the check list. Each runs through the layer
// (LIB_DB_Select) and through the bare Qt driver, once in a fresh process (the
// first statement of a new session, with an empty page cache) and warm (many
// runs in one session, the layer and the bare driver in turn). One line per
// statement: the fresh times and their ratio, the layer's warm median, 90th
// percentile and best, the bare driver's warm median and the ratio of the
// medians; then each scan's look-up again inside a transaction. Targets, on
// the median: a scan's look-up within 1.3 times the bare driver, in a
// transaction too (on PostgreSQL one round trip per statement that
// succeeds); every list under 100 ms.
//
// The arrival manager's expiry batch changes rows, so its choices are timed as
// counts of the rows its three statements would change, as the window builds
// them (ExpiredHolds): each hold's copy found by its key, the pair of copy and
// reader as a row value.
//
// After the table, two studies that chose the session's settings:
//  - PostgreSQL: every list with random_page_cost at the server's default and
//    at 1.1 (the cost of a random read on a solid-state disk);
//  - SQLite: the lists in a fresh process under several page cache and
//    memory-mapped I/O sizes.
//
// Then the consignment desk's title search: a call-number prefix with at
// least 1,000 hits listed in a title grid as the desk lists them (the hits' call
// numbers and records read in batches), against the same statements through
// the bare driver and against the one-by-one reads (a call-number select and
// a record read per hit). Target: the listing under 300 ms.
//
// The batched feed (core/selectfeed.h): the first batch of a select of every
// copy (a million rows on the benchmark library) as the feed hands it, the
// median of several runs, against the bare driver's first row; then every
// row through the feed, with the growth of the process's resident memory,
// which must stay flat (a batch at a time). Target: the first batch under
// 100 ms. The title search above goes through the feed's keyed form; its
// median is judged against the same batches read without the feed, timed in
// turn with it: no slower (the listing before the feed took 34-42 ms for
// 1,393 hits on the million-copy library). Then the first screen of a long
// search (a two-character prefix): the time until the grid first shows
// titles, against the listing before, which drew its grid only after the
// last row. Target: under 100 ms, the whole listing no slower.
//
// Last, reader loading at the consignment desk: a card of a reader in good
// standing scanned into the desk's reader box and loaded with every check
// (LoadConsignReader), against its first statement, the reader and card
// select, through the bare driver. Target: under 20 ms.
//
// Then the allocation desk's two lists of a desk group, searched through the
// window's own buttons: the request list (the open requests picked up in the
// group, with their copy counts, loans and shelf numbers) and the allocation
// list (the copies allocated or received for the group, with their records).
// Target: each under 100 ms. Each list's first search in a new session, as a
// worker meets it after the login: new processes, each logged in with the
// desk open, the median, p90 and best of the first search against 100 ms.
// On PostgreSQL, the study behind the session's random_page_cost: each list
// through the window under the server's default and under 1.1, in turn.
//
// On PostgreSQL, the study behind the session's max_parallel_workers_per_gather
// of 0 (bench/bench_parallel.h): every list above, the log's and the reader
// and item windows' lists, with the setting at 0 and at the server's
// default in turn, idle and busy.
//
// Last, the operation-log search on the library's large log (bench/benchlogs.h).
//
// bench_desk --sqlite FILE [--schema NAME] [--backend sqlite|postgresql|both] [--runs N] [--only titles|scans|lists|feed|logs]
// (--only titles: the desk's title search and reader loading alone; --only
// scans: each scan's look-up alone, warm, outside and inside a transaction;
// --only lists: the allocation desk's two lists alone; --only feed: the
// batched feed and the title search through it; --only screen: the first
// screen of a long title search alone; --only logs: the log search alone;
// --only readers: the reader information window's look-ups and tabs and the
// reader search window alone; --only readersearch: the reader search window
// alone; --only loans: the reader information window's
// loan tabs alone; --only info: the item information window's quick search
// and its tabs alone; --only parallel: on PostgreSQL, the study of parallel
// plans alone)
// The library is the one vorlex-demo builds (scripts/bench desk builds it at
// the size scripts/bench library uses). PostgreSQL is measured when
// VORLEX_TEST_PG_* name a server.

#include "bench/bench_listmemory.h"
#include "bench/bench_parallel.h"
#include "bench/benchlogs.h"
#include "bench/benchsupport.h"
#include "bench/windowclose.h"
#include "bench/bench_items.h"
#include "bench/bench_itemtabs.h"
#include "bench/bench_readers.h"
#include "bench/bench_readerloans.h"
#include "bench/bench_vcard.h"
#include "bench/bench_readertabs.h"
#include "bench/bench_roadtabs.h"
#include "bench/quietseam.h"
#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmFindManage.h"
#include "consign/allocation/locationgroups.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/titlesearch.h"
#include "core/application.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/loginwarmup.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"
#include "core/selectfeed.h"
#include "platform/ui/messageseam.h"
#include "shell/mainsettings.h"
#include "marc/marcpara.h"
#include "platform/db/sqliteconnection.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <functional>

namespace {

using bench::Target;

enum class Kind { Scan, List };

struct Statement {
    QString name;
    Kind kind;
    QString sql;
};

// Values from the library itself, so that every statement finds rows.
struct Values {
    QString barcode;
    QString propNo;
    QString certId;
    QString callNo;
    QString location;        // the location with the most waiting arrivals
    QString locationGroup;   // its group
    QString queueLocation;   // the location with the most open requests
    QString queueCallNo;     // its title with the most open requests
    QString noticeBegin, noticeEnd;
    QString returnBegin, returnEnd;
    QString today;
};

QString q(const QString& value)
{
    return LIB_SqlQuote(value);
}

QStringList bareRow(QSqlDatabase& database, const QString& sql)
{
    return bench::BareRow(database, sql);
}

Values pickValues(QSqlDatabase& database)
{
    Values v;
    QStringList row = bareRow(database,
                              QStringLiteral("SELECT item.location, count(*) FROM relegate_arri_lst, item "
                                             "WHERE relegate_arri_lst.prop_no = item.prop_no AND relegate_end_flag < '3' "
                                             "GROUP BY item.location ORDER BY 2 DESC, 1"));
    if (row.isEmpty())
        qFatal("the library holds no waiting arrivals; build it with vorlex-demo");
    v.location = row[0];
    v.locationGroup = bareRow(database, QStringLiteral("SELECT location_property FROM location_lst WHERE location = '%1'")
                                            .arg(v.location)).value(0);
    row = bareRow(database, QStringLiteral("SELECT item.bar_code, item.prop_no, relegate_arri_lst.cert_id, item.call_no "
                                           "FROM relegate_arri_lst, item WHERE relegate_arri_lst.prop_no = item.prop_no "
                                           "AND relegate_end_flag = '1' AND item.location = '%1' ORDER BY 2")
                                .arg(v.location));
    v.barcode = row.value(0);
    v.propNo = row.value(1);
    v.certId = row.value(2);
    v.callNo = row.value(3);
    row = bareRow(database, QStringLiteral("SELECT location, count(*) FROM relegate_lst WHERE relegate_flag = '0' "
                                           "GROUP BY location ORDER BY 2 DESC, 1"));
    v.queueLocation = row.value(0);
    v.queueCallNo = bareRow(database, QStringLiteral("SELECT call_no, count(*) FROM relegate_lst WHERE relegate_flag = '0' "
                                                     "AND location = '%1' GROUP BY call_no ORDER BY 2 DESC, 1")
                                          .arg(v.queueLocation)).value(0);
    row = bareRow(database, QStringLiteral("SELECT min(relegate_noti_date), max(relegate_noti_date) FROM relegate_arri_lst"));
    v.noticeBegin = row.value(0).left(10);
    v.noticeEnd = row.value(1);
    row = bareRow(database, QStringLiteral("SELECT min(relegate_ret_date), max(relegate_ret_date) FROM relegate_arri_lst"));
    v.returnBegin = row.value(0).left(10);
    v.returnEnd = row.value(1).left(10);
    // The expiry batch's today: every waiting arrival of the location but the
    // last has expired.
    v.today = bareRow(database, QStringLiteral("SELECT max(relegate_keep_end_date) FROM relegate_arri_lst, item "
                                               "WHERE relegate_arri_lst.prop_no = item.prop_no AND item.location = '%1' "
                                               "AND relegate_end_flag < '3'")
                                    .arg(v.location)).value(0);
    if (v.today.isEmpty())
        v.today = QDate::currentDate().toString(Qt::ISODate);
    return v;
}

// The statements as the windows assemble them, with the library's values.
std::vector<Statement> statements(const Values& v)
{
    // The expiry batch's choices of a location's expired holds, as the
    // arrival manager sends them.
    const ExpiredHoldChoices expired = ExpiredHolds(v.today, v.location);
    const QString checkBase = QStringLiteral(" SELECT item.call_no,item.prop_no,item.marc_rec_no,item.location ") +
                              QStringLiteral(" FROM relegate_arri_lst,item ") +
                              QStringLiteral(" WHERE substr(relegate_arri_lst.relegate_ret_date,1,10)>=") + q(v.returnBegin) +
                              QStringLiteral(" AND substr(relegate_arri_lst.relegate_ret_date,1,10)<=") + q(v.returnEnd);
    return {
        // One scan.
        {QStringLiteral("receipt: the copy by barcode"), Kind::Scan,
         QStringLiteral(" SELECT item.prop_no,        item.marc_rec_no,        item.location,        item.call_no,"
                        "        item.bar_code,        item.book_stat_code,        item.book_lend_flag,        item.attachment,"
                        "        call_no_lst.lend_grd,        call_no_lst.circ_type_code,        item.price,        item.in_date "
                        "   FROM item,call_no_lst   WHERE item.bar_code=") +
             q(v.barcode) + QStringLiteral("    AND call_no_lst.call_no=item.call_no ")},
        {QStringLiteral("receipt: the copy's arrival"), Kind::Scan,
         QStringLiteral(" SELECT relegate_arri_lst.cert_id,relegate_arri_lst.relegate_location,reader.name,"
                        "        relegate_arri_lst.relegate_arri_date,relegate_arri_lst.relegate_keep_end_date,"
                        "        relegate_arri_lst.relegate_keep_days    FROM relegate_arri_lst,reader "
                        "  WHERE relegate_arri_lst.prop_no=") +
             q(v.propNo) +
             QStringLiteral("    AND relegate_arri_lst.relegate_end_flag='1'     AND relegate_arri_lst.cert_id=reader.cert_id ")},
        {QStringLiteral("receipt: the pick-up location's group"), Kind::Scan,
         QStringLiteral("SELECT location_property FROM location_lst WHERE location=") + q(v.location)},
        {QStringLiteral("allocation: copy counts"), Kind::Scan,
         QStringLiteral(" SELECT book_stat_code,book_lend_flag FROM item WHERE call_no=") + q(v.callNo) +
             QStringLiteral(" AND location=") + q(v.location)},
        {QStringLiteral("allocation: loan count"), Kind::Scan,
         QStringLiteral(" SELECT count(*) FROM lend_lst  WHERE cert_id=") + q(v.certId)},
        {QStringLiteral("allocation: shelf numbers"), Kind::Scan,
         QStringLiteral(" SELECT distinct indi_acct.shelf_no FROM indi_acct,item WHERE indi_acct.call_no=") + q(v.callNo) +
             QStringLiteral(" AND indi_acct.dis_location=") + q(v.location) +
             QStringLiteral(" AND indi_acct.book_stat_code='41'  AND item.book_lend_flag='0'  AND indi_acct.prop_no=item.prop_no ")},
        {QStringLiteral("check-in: the copy by barcode"), Kind::Scan,
         QStringLiteral("SELECT item.prop_no,item.marc_rec_no,item.location,item.call_no,item.bar_code,item.book_stat_code,"
                        "item.attachment,item.price,item.in_date,location_lst.location_property,item.cur_loca "
                        "FROM item,location_lst WHERE item.location=location_lst.location AND item.bar_code=") +
             q(v.barcode)},
        {QStringLiteral("check-in: the copy's return"), Kind::Scan,
         QStringLiteral("SELECT relegate_end_flag,cert_id FROM relegate_arri_lst WHERE prop_no=") + q(v.propNo) +
             QStringLiteral(" AND relegate_ret_date>=") + q(v.returnBegin) + QStringLiteral(" AND relegate_ret_date<=") +
             q(v.returnEnd + QStringLiteral(" 23:59:59")) + QStringLiteral(" AND relegate_end_flag='4' ORDER BY relegate_ret_date DESC")},
        {QStringLiteral("arrival: the open loan"), Kind::Scan,
         QStringLiteral(" SELECT lend_date FROM lend_hist WHERE prop_no_f=") + q(v.propNo) + QStringLiteral(" AND cert_id_f=") +
             q(v.certId) + QStringLiteral(" AND ret_date IS NULL ORDER BY lend_date DESC ")},
        // The lists.
        {QStringLiteral("queue manager: titles"), Kind::List,
         QStringLiteral("SELECT DISTINCT call_no_lst.call_no,call_no_lst.marc_rec_no,call_no_lst.lend_grd "
                        "FROM relegate_lst,call_no_lst WHERE relegate_lst.location=") +
             q(v.queueLocation) +
             QStringLiteral(" AND relegate_lst.relegate_flag='0' AND relegate_lst.call_no=call_no_lst.call_no "
                            "ORDER BY call_no_lst.call_no")},
        {QStringLiteral("queue manager: the queue"), Kind::List,
         QStringLiteral("SELECT relegate_lst.cert_id,reader.name,reader.redr_type_code,reader.lend_grd,relegate_lst.relegate_date,"
                        "relegate_lst.relegate_keep_days,relegate_lst.relegate_end_date,relegate_lst.relegate_no "
                        "FROM relegate_lst,reader WHERE relegate_lst.location=") +
             q(v.queueLocation) + QStringLiteral(" AND relegate_lst.call_no=") + q(v.queueCallNo) +
             QStringLiteral(" AND relegate_lst.relegate_flag='0' AND relegate_lst.cert_id=reader.cert_id "
                            "ORDER BY relegate_lst.relegate_no")},
        {QStringLiteral("arrival manager: the waiting copies"), Kind::List,
         QStringLiteral(" SELECT item.call_no,relegate_arri_lst.prop_no,item.marc_rec_no,"
                        " relegate_arri_lst.cert_id,reader.name,relegate_arri_lst.relegate_arri_date,relegate_arri_lst.relegate_noti_date,"
                        " relegate_arri_lst.relegate_keep_days,relegate_arri_lst.relegate_keep_end_date,relegate_arri_lst.relegate_location,"
                        "item.location  FROM relegate_arri_lst,item,reader  WHERE item.location=") +
             q(v.location) +
             QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no  AND relegate_arri_lst.cert_id=reader.cert_id "
                            " AND relegate_arri_lst.relegate_end_flag<") +
             q(QStringLiteral("3")) + QStringLiteral(" ORDER BY relegate_arri_lst.relegate_keep_end_date ")},
        // The expiry batch changes rows; its choices are timed as the counts
        // of the rows each of its three statements would change.
        {QStringLiteral("expiry batch: loans"), Kind::List, QStringLiteral(" SELECT count(*) FROM lend_lst") + expired.loans},
        {QStringLiteral("expiry batch: loan history"), Kind::List,
         QStringLiteral(" SELECT count(*) FROM lend_hist") + expired.history},
        {QStringLiteral("expiry batch: copies"), Kind::List, QStringLiteral(" SELECT count(*) FROM item") + expired.copies},
        {QStringLiteral("e-mail notices: the search"), Kind::List,
         QStringLiteral(" SELECT reader.email,item.marc_rec_no  FROM reader,relegate_arri_lst,item "
                        " WHERE relegate_arri_lst.relegate_noti_date>= ") +
             q(v.noticeBegin) + QStringLiteral(" AND relegate_arri_lst.relegate_noti_date<= ") + q(v.noticeEnd) +
             QStringLiteral(" AND item.location= ") + q(v.location) +
             QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no  AND relegate_arri_lst.cert_id=reader.cert_id"
                            " AND relegate_arri_lst.relegate_end_flag<") +
             q(QStringLiteral("3"))},
        {QStringLiteral("check list: returned copies"), Kind::List,
         checkBase + QStringLiteral(" AND relegate_arri_lst.relegate_end_flag=") + q(QStringLiteral("4")) +
             QStringLiteral(" AND item.location IN (SELECT location FROM location_lst WHERE location_property=") +
             q(v.locationGroup) + QStringLiteral(")") + QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no")},
        {QStringLiteral("return-to-stack list"), Kind::List,
         checkBase + QStringLiteral(" AND relegate_arri_lst.relegate_end_flag=") + q(QStringLiteral("4")) +
             QStringLiteral(" AND item.book_lend_flag=") + q(QStringLiteral("0")) +
             QStringLiteral(" AND relegate_arri_lst.relegate_ret_location IN (SELECT location FROM location_lst WHERE location_property=") +
             q(v.locationGroup) + QStringLiteral(")") + QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no ") +
             QStringLiteral(" AND item.location=") + q(v.location)},
    };
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

qsizetype layerRun(const QString& sql)
{
    SelectResult result;
    if (LIB_DB_Select(sql, result, 0) != 0)
        qFatal("layer: %s\n%s", qPrintable(LastError.gstrErrDesc), qPrintable(sql));
    return result.RowCount();
}

qsizetype bareRun(QSqlQuery& query, const QString& sql, bool sqlite)
{
    // The same modes the layer uses: stepping SQLite, whole results from the server.
    query.setForwardOnly(sqlite);
    if (!query.exec(sql))
        qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    qsizetype touched = 0;
    return bench::ReadAllRows(query, touched);
}

void connectLayer(const Target& target)
{
    gstrDbName = target.dsn;
    gstrDbUser = target.user;
    gstrDbPassword = target.password;
    if (LIB_DB_Connect() != 0)
        qFatal("connect: %s", qPrintable(LastError.gstrErrDesc));
}

void disconnectLayer()
{
    // The windows a section unloaded go now, as the event loop would take
    // them: the next backend's section does not run beside them, nor pay
    // for their lists.
    bench::RunEventsAfterClose();
    gOraDatabase.reset();
    gOraSession.reset();
}

double warm(int runs, const std::function<void()>& work);
bench::Timing warmTiming(int runs, const std::function<void()>& work);

struct Options {
    QString backend = QStringLiteral("both");
    QString sqliteFile;
    QString schema;
    int runs = 5;
    int fresh = 3;
    QString only;  // "titles": the title search and reader loading alone; "scans": the look-ups alone;
                   // "lists": the allocation desk's lists alone
};

// The child's side of a fresh-process measurement: connects, runs the
// statement once and prints its time.
int child(const Options& options, const QString& mode, const QString& sql, const QString& setup)
{
    const std::vector<Target> targets =
        bench::Targets(options.backend, QFileInfo(options.sqliteFile).absolutePath(), QFileInfo(options.sqliteFile).fileName(),
                       options.schema);
    const Target& target = targets.front();
    double ms = 0;
    double again = 0;  // the same session's median of three after it
    if (mode == QLatin1String("layer")) {
        connectLayer(target);
        ms = timed([&] { layerRun(sql); });
        again = warm(3, [&] { layerRun(sql); });
    } else {
        QSqlDatabase database = bench::OpenBareDatabase(target);
        {
            QSqlQuery query(database);
            // The layer's connect has read the schema and set the session up;
            // the bare session does as much before the clock starts.
            const bool sqlite = !target.sqlitePath.isEmpty();
            query.exec(sqlite ? QStringLiteral("SELECT count(*) FROM sqlite_master") : QStringLiteral("SELECT 1"));
            for (const QString& statement : setup.split(u';', Qt::SkipEmptyParts)) {
                if (!query.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            }
            ms = timed([&] { bareRun(query, sql, sqlite); });
            again = warm(3, [&] { bareRun(query, sql, sqlite); });
        }
        bench::CloseBareDatabase(database);
    }
    std::printf("%.3f %.3f\n", ms, again);
    return 0;
}

// A new process of this program in the child's mode on the target's
// library, with the mode's own arguments: the words it printed.
QStringList runChild(const Options& options, const Target& target, const QString& mode, const QStringList& own)
{
    QStringList arguments = {QStringLiteral("--child"), mode, QStringLiteral("--backend"), target.label};
    arguments << own;
    if (!options.sqliteFile.isEmpty())
        arguments << QStringLiteral("--sqlite") << options.sqliteFile;
    if (!options.schema.isEmpty())
        arguments << QStringLiteral("--schema") << options.schema;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("the %s process failed", qPrintable(mode));
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(u' ');
}

// A new process that logs in and searches the reader search window's text
// file (FirstReaderFileSearch).
std::function<QStringList(const QStringList&)> fileSearchProcess(const Options& options, const Target& target)
{
    return [&options, &target](const QStringList& own) {
        return runChild(options, target, QStringLiteral("first-file-search"), own);
    };
}

// The median of several fresh processes: the first statement's time, and
// the median of three after it in the same process.
std::pair<double, double> freshAndWarm(const Options& options, const Target& target, const QString& mode, const QString& sql,
                                       const QString& setup)
{
    std::vector<double> times;
    std::vector<double> warmTimes;
    for (int i = 0; i < options.fresh; ++i) {
        QStringList own = {QStringLiteral("--sql"), sql};
        if (!setup.isEmpty())
            own << QStringLiteral("--setup") << setup;
        const QStringList both = runChild(options, target, mode, own);
        times.push_back(both.value(0).toDouble());
        warmTimes.push_back(both.value(1).toDouble());
    }
    std::sort(times.begin(), times.end());
    std::sort(warmTimes.begin(), warmTimes.end());
    return {times[times.size() / 2], warmTimes[warmTimes.size() / 2]};
}

// What the layer's session sets that changes a plan or the cache, so that the
// bare driver is compared with the layer, not with other settings (the
// studies below compare the settings).
QString sessionSetup(const Target& target)
{
    if (!target.sqlitePath.isEmpty())
        return QStringLiteral("PRAGMA cache_size = %1;PRAGMA mmap_size = %2").arg(db::SqliteCacheSize).arg(db::SqliteMemoryMapBytes);
    return QStringLiteral("SET random_page_cost = 1.1;SET max_parallel_workers_per_gather = 0");
}

double fresh(const Options& options, const Target& target, const QString& mode, const QString& sql)
{
    return freshAndWarm(options, target, mode, sql, mode == QLatin1String("bare") ? sessionSetup(target) : QString()).first;
}

// The warm runs after one that warms up: what a worker meets once the desk
// has been used, judged on the median.
bench::Timing warmTiming(int runs, const std::function<void()>& work)
{
    work();
    return bench::Measure(runs, work);
}

double warm(int runs, const std::function<void()>& work)
{
    return warmTiming(runs, work).median;
}

// A scan's look-up against the bare driver in the same session; a list by its
// time, the fresh process's included. The warm times are medians.
const char* verdict(const Statement& s, double freshLayer, double warmLayer, double warmBare)
{
    if (s.kind == Kind::Scan)
        return warmLayer <= 1.3 * warmBare ? "ok" : "SLOW";
    return std::max(freshLayer, warmLayer) < 100 ? "ok" : "SLOW";
}

// The warm timings of a statement through the layer and through the bare
// driver, run in turn after one run of each that warms up: each meets the
// same moments of the machine's other work, so that a look-up of a tenth of
// a millisecond compares fairly with the other.
std::pair<bench::Timing, bench::Timing> pairedTimings(int runs, const std::function<void()>& layer,
                                                      const std::function<void()>& bare)
{
    layer();
    bare();
    std::vector<double> layerTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        layerTimes.push_back(timed(layer));
        bareTimes.push_back(timed(bare));
    }
    return {bench::Summarise(std::move(layerTimes)), bench::Summarise(std::move(bareTimes))};
}

// "median ... p90 ... best ... | bare ...  ratio 1.05": the layer's timings,
// the bare driver's median and the ratio of the medians, which a target of
// a look-up judges.
QString pairedText(const bench::Timing& layer, const bench::Timing& bare)
{
    return QStringLiteral("%1 | bare %2  ratio %3")
        .arg(bench::TimingText(layer))
        .arg(bench::TimeText(bare.median), 10)
        .arg(layer.median / bare.median, 5, 'f', 2);
}

// ---------------------------------------------------------------------------
// The desk's title search

// A call-number prefix with the fewest hits that are not fewer than wanted:
// the class of each of the first titles followed by "/" and one digit. (On
// the demo library a class holds some 6,600 titles and one digit picks a
// fifth of them: about 1,400 hits.)
QString titlePrefix(QSqlDatabase& database, bool sqlite, int wanted, qsizetype& hits)
{
    QSqlQuery query(database);
    if (sqlite)
        query.exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    if (!query.exec(QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no <= '0000000200'")))
        qFatal("bare driver: %s", qPrintable(query.lastError().text()));
    QStringList classes;
    while (query.next()) {
        const QString callNo = query.value(0).toString();
        const QString cls = callNo.left(callNo.indexOf(u'/') + 1);
        if (!cls.isEmpty() && !classes.contains(cls))
            classes << cls;
    }
    QString best;
    hits = 0;
    // A small library may have no prefix with so many hits: its largest
    // serves, said so, and the other sections go on.
    QString largest;
    qsizetype largestHits = 0;
    for (const QString& cls : classes) {
        for (int digit = 1; digit <= 9; ++digit) {
            const QString prefix = cls + QString::number(digit);
            const qsizetype count =
                bareRow(database, QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM call_no_lst WHERE call_no LIKE '%1%'").arg(prefix))
                    .value(0)
                    .toLongLong();
            if (count >= wanted && (best.isEmpty() || count < hits)) {
                best = prefix;
                hits = count;
            }
            if (count > largestHits) {
                largest = prefix;
                largestHits = count;
            }
        }
    }
    if (!best.isEmpty())
        return best;
    if (largest.isEmpty())
        qFatal("the library holds no call numbers; build it with vorlex-demo");
    std::printf("\n(no call-number prefix has %d hits in this library: the largest, \"%s\", has %lld)\n", wanted,
                qPrintable(largest), static_cast<long long>(largestHits));
    hits = largestHits;
    return largest;
}

QStringList searchHits(const QString& sql)
{
    SelectResult result;
    if (LIB_DB_Select(sql, result, 0) != 0)
        qFatal("layer: %s\n%s", qPrintable(LastError.gstrErrDesc), qPrintable(sql));
    QStringList numbers;
    for (qsizetype r = 2; r <= result.RowCount() + 1; ++r)
        numbers << result(r, 0).toText();
    return numbers;
}

// The title grid's columns, as the desk lays them out.
void layOutTitleGrid(ui::Grid& grid)
{
    grid.SetMaxCols(consign::kApplyColumns);
    grid.SetMaxRows(0);
}

// ---------------------------------------------------------------------------
// The first screen of a long title search

// The time from the start of a run to the first painting of a grid's data
// area.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(ui::Grid& grid) : m_grid(grid) { grid.viewport()->installEventFilter(this); }
    ~FirstPaint() override { m_grid.viewport()->removeEventFilter(this); }
    void start()
    {
        m_ms = -1;
        m_timer.start();
    }
    double ms() const { return m_ms; }
    // The grid painted now unless it has been since the start: the earliest
    // the worker can see what it holds once its drawing is resumed.
    void paintNow()
    {
        if (m_ms < 0)
            m_grid.repaint();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_ms < 0 && m_timer.isValid())
            m_ms = m_timer.nsecsElapsed() / 1e6;
        return false;
    }

private:
    ui::Grid& m_grid;
    QElapsedTimer m_timer;
    double m_ms = -1;
};

// The desk's title grid on the (offscreen) screen, drawn once, and the watch
// of its next paint.
struct ShownTitleGrid {
    ShownTitleGrid()
    {
        layOutTitleGrid(grid);
        grid.resize(1000, 600);
        grid.show();
        QCoreApplication::processEvents();
    }

    // The desk's search of a call-number prefix listed in the grid; first:
    // until the grid first showed titles, whole: until the last row (ms).
    consign::TitleListing list(const QString& text, double& first, double& whole)
    {
        painted.start();
        QElapsedTimer timer;
        timer.start();
        const consign::TitleListing listing = consign::ListTitleSearch(grid, 0, text);
        whole = timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();  // the last batches drawn, outside the time
        if (listing.result != 0)
            qFatal("layer: %s", qPrintable(LastError.gstrErrDesc));
        painted.paintNow();
        first = painted.ms();
        return listing;
    }

    ui::Grid grid{ui::GridKind::Spread};
    FirstPaint painted{grid};
};

// A two-character prefix as the desk searches it (the hits read as the
// search gives them, each batch listed as it comes, the first batch drawn at
// once) on a grid on the (offscreen) screen: the time until the grid first
// shows the titles, and the whole listing, against the listing as it was
// before, timed in turn with it: every hit's number read first, then listed
// in batches of 500 with the grid's drawing suspended until the last row.
// Target: the first screen under 100 ms (median), the whole listing no
// slower than before.
void measureFirstScreen(const Options& options, const Target& target, const QString& text)
{
    ShownTitleGrid shown;
    ui::Grid& grid = shown.grid;
    FirstPaint& painted = shown.painted;
    const int batch = consign::TitleBatchSize();
    int rows = 0;
    qsizetype hits = 0;
    std::vector<double> firstNow, wholeNow, firstBefore, wholeBefore;
    const auto now = [&] {
        double first = 0;
        double whole = 0;
        const consign::TitleListing listing = shown.list(text, first, whole);
        firstNow.push_back(first);
        wholeNow.push_back(whole);
        rows = listing.rows;
        hits = listing.hits;
    };
    const auto before = [&] {
        painted.start();
        QElapsedTimer timer;
        timer.start();
        consign::SetTitleBatchSize(500);
        grid.SetRedraw(false);
        const QStringList numbers = searchHits(consign::TitleSearchStatement(0, text));
        const int listed = consign::ListTitleHits(grid, numbers, text, true).rows;
        grid.SetRedraw(true);
        painted.paintNow();
        firstBefore.push_back(painted.ms());
        consign::SetTitleBatchSize(batch);
        wholeBefore.push_back(timer.nsecsElapsed() / 1e6);
        if (listed != rows)
            qFatal("the listing before listed %d rows, the desk's %d", listed, rows);
    };
    now();  // warms up
    firstNow.clear();
    wholeNow.clear();
    const int runs = std::max(options.runs, 7);
    for (int i = 0; i < runs; ++i) {
        now();
        before();
    }
    const bench::Timing first = bench::Summarise(firstNow);
    const bench::Timing whole = bench::Summarise(wholeNow);
    const bench::Timing oldFirst = bench::Summarise(firstBefore);
    const bench::Timing oldWhole = bench::Summarise(wholeBefore);
    std::printf("\n-- the first screen of a long title search: call numbers \"%s%%\", %lld hits, %d rows, batches of %d after a "
                "first of 100 (in turn with the listing before, %d runs)\n",
                qPrintable(text), static_cast<long long>(hits), rows, batch, runs);
    std::printf("%-44s %s | before %s | 100ms %s\n", "first screen drawn", qPrintable(bench::TimingText(first)),
                qPrintable(bench::TimingText(oldFirst)), first.median < 100 ? "ok" : "SLOW");
    std::printf("%-44s %s | before %s | ratio %5.2f | no slower %s\n", "whole listing", qPrintable(bench::TimingText(whole)),
                qPrintable(bench::TimingText(oldWhole)), whole.median / oldWhole.median,
                whole.median <= 1.05 * oldWhole.median ? "ok" : "SLOW");
    std::fflush(stdout);

    // The same listing as a session's first: nothing of the library in the
    // process's cache yet (what the runs above reuse from each other).
    const int processes = std::max(options.fresh, 5);
    std::vector<double> firstScreens;
    std::vector<double> wholes;
    for (int i = 0; i < processes; ++i) {
        const QStringList answer = runChild(options, target, QStringLiteral("first-listing"), {QStringLiteral("--text"), text});
        firstScreens.push_back(answer.value(0).toDouble());
        wholes.push_back(answer.value(1).toDouble());
    }
    const bench::Timing freshFirst = bench::Summarise(firstScreens);
    std::printf("%-44s %s | 100ms %s\n", qPrintable(QStringLiteral("first screen, a session's first (%1 processes)").arg(processes)),
                qPrintable(bench::TimingText(freshFirst)), freshFirst.median < 100 ? "ok" : "SLOW");
    std::printf("%-44s %s | (no target)\n", "whole listing, a session's first",
                qPrintable(bench::TimingText(bench::Summarise(wholes))));
    std::fflush(stdout);
}

// A child that stands for a desk after its login: the layer connected to
// the library and the MARC parameters read.
void loginChild(const Options& options)
{
    const std::vector<Target> targets =
        bench::Targets(options.backend, QFileInfo(options.sqliteFile).absolutePath(), QFileInfo(options.sqliteFile).fileName(),
                       options.schema);
    connectLayer(targets.front());
    if (BM_InitMarcPara() != 0)
        qFatal("MARC parameters: %s", qPrintable(LastError.gstrErrDesc));
}

// The child's side of a session's first long listing: a new process logs
// in and lists the prefix once as the desk's search does; prints the time
// until the grid first showed titles and until the last row.
int firstListingChild(const Options& options, const QStringList& arguments)
{
    loginChild(options);
    const QString text = bench::Option(arguments, QStringLiteral("--text"));
    double first = 0;
    double whole = 0;
    {
        ShownTitleGrid shown;
        shown.list(text, first, whole);
    }
    std::printf("%.3f %.3f\n", first, whole);
    disconnectLayer();
    return 0;
}

void measureTitleSearch(const Options& options, const Target& target, QSqlDatabase& database)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    qsizetype expected = 0;
    const QString text = titlePrefix(database, sqlite, 1000, expected);
    const QString search = consign::TitleSearchStatement(0, text);
    ui::Grid grid(ui::GridKind::Spread);
    layOutTitleGrid(grid);

    int rows = 0;
    auto batched = [&] {
        const QStringList numbers = searchHits(search);
        rows = consign::ListTitleHits(grid, numbers, text, true).rows;
    };
    auto oneByOne = [&] {
        const QStringList numbers = searchHits(search);
        std::vector<consign::TitleHit> hits;
        if (consign::ReadTitleHitsOneByOne(numbers, hits) != 0)
            qFatal("layer: %s", qPrintable(LastError.gstrErrDesc));
        grid.SetMaxRows(0);
        rows = consign::AppendTitleRows(grid, hits, text, true);
    };
    // The statements the batched listing sends, read whole through the bare
    // driver: the floor under the layer, its parsing and the grid.
    QSqlQuery query(database);
    auto bare = [&] {
        query.setForwardOnly(sqlite);
        if (!query.exec(search))
            qFatal("bare driver: %s", qPrintable(query.lastError().text()));
        QStringList numbers;
        while (query.next())
            numbers << query.value(0).toString();
        for (qsizetype from = 0; from < numbers.size(); from += consign::TitleBatchSize()) {
            QStringList quoted;
            for (const QString& number : numbers.mid(from, consign::TitleBatchSize()))
                quoted << q(number);
            const QString list = quoted.join(u',');
            bareRun(query, QStringLiteral("SELECT marc_rec_no, call_no FROM call_no_lst WHERE marc_rec_no IN (%1)").arg(list), sqlite);
            bareRun(query,
                    QStringLiteral("SELECT m.marc_type, m.doc_type_code, m.lang_code, m.country_code, m.marc_use_flag, m.cata_oper, "
                                   "m.cata_date, m.create_oper, m.create_date, m.opac_flag, m.catalog_level, m.marc_rec_no, "
                                   "d.marc01, d.marc02, d.marc03, d.marc_rec_no FROM marc_data d LEFT JOIN marc m "
                                   "ON m.marc_rec_no = d.marc_rec_no WHERE d.marc_rec_no IN (%1) ORDER BY d.marc_rec_no, d.data_serial")
                        .arg(list),
                    sqlite);
        }
    };

    // The listing as it ran before the feed: each batch's hits read with
    // ReadTitleHits and appended, the same statements without the feed.
    auto beforeFeed = [&] {
        const QStringList numbers = searchHits(search);
        grid.SetMaxRows(0);
        std::vector<consign::TitleHit> hits;
        rows = 0;
        for (qsizetype from = 0; from < numbers.size(); from += consign::TitleBatchSize()) {
            if (consign::ReadTitleHits(numbers.mid(from, consign::TitleBatchSize()), hits) != 0)
                qFatal("layer: %s", qPrintable(LastError.gstrErrDesc));
            rows += consign::AppendTitleRows(grid, hits, text, true);
        }
    };

    const double firstBatched = timed(batched);
    const bench::Timing warmBatchedTiming = warmTiming(options.runs, batched);
    const double warmBatched = warmBatchedTiming.median;
    const int batchedRows = rows;
    const int pairedRuns = std::max(options.runs, 9);
    const auto [medianFeed, medianBefore] = bench::MedianOfPaired(pairedRuns, batched, beforeFeed);
    if (rows != batchedRows)
        qFatal("the listing without the feed listed %d rows, through it %d", rows, batchedRows);
    const double warmBare = warm(options.runs, bare);
    const double classic = timed(oneByOne);
    if (rows != batchedRows)
        qFatal("the one-by-one reads listed %d rows, the batched %d", rows, batchedRows);
    std::printf("\n-- the desk's title search: call numbers \"%s%%\", %lld hits, %d rows in the title grid (ms)\n",
                qPrintable(text), static_cast<long long>(expected), batchedRows);
    std::printf("%-44s first %8.2f  warm %s  | bare statements %8.2f  ratio %5.2f | one by one %9.2f | 300ms %s\n",
                "title search listed in the grid", firstBatched, qPrintable(bench::TimingText(warmBatchedTiming)), warmBare,
                warmBatched / warmBare, classic, std::max(firstBatched, warmBatched) < 300 ? "ok" : "SLOW");
    // No slower than the listing before the feed (34-42 ms for 1,393 hits
    // on the million-copy library), the two timed in turn.
    std::printf("%-44s median %8.2f  without the feed %8.2f  ratio %5.2f (medians of %d, in turn) | 1.1x %s\n",
                "title search through the feed", medianFeed, medianBefore, medianFeed / medianBefore, pairedRuns,
                medianFeed <= 1.1 * medianBefore ? "ok" : "SLOW");

    // A two-character prefix, as a worker starting a search types it: tens of
    // thousands of hits, listed once (the desk shows its progress for it).
    const QString shortText = text.left(2);
    const QString shortSearch = consign::TitleSearchStatement(0, shortText);
    qsizetype shortHits = 0;
    const double longMs = timed([&] {
        const QStringList numbers = searchHits(shortSearch);
        shortHits = numbers.size();
        rows = consign::ListTitleHits(grid, numbers, shortText, true).rows;
    });
    std::printf("%-44s %lld hits, %d rows: %9.2f (no target)\n", qPrintable(QStringLiteral("the same for \"%1%\"").arg(shortText)),
                static_cast<long long>(shortHits), rows, longMs);
    std::fflush(stdout);
    measureFirstScreen(options, target, shortText);
}

// ---------------------------------------------------------------------------
// The batched feed

// The memory the process's allocations hold now, in KiB. Not its resident
// memory: the heap touched at start is resident before any list, and a feed
// that held every row would not show there until it outgrew it.
qint64 heapInUseKiB()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<qint64>((heap.uordblks + heap.hblkhd) / 1024);
}

void measureFeed(const Options& options, const Target& target, QSqlDatabase& database)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    const QString sql = QStringLiteral("SELECT prop_no, bar_code, call_no, location, marc_rec_no FROM item");
    const qsizetype items = bareRow(database, QStringLiteral("SELECT count(*) FROM item")).value(0).toLongLong();
    // No progress window: nobody is there to see it.
    FeedOptions feed;
    feed.progress.aboveBatches.reset();
    feed.progress.after.reset();
    const int runs = std::max(options.runs, 5);

    // The first batch: until it arrives, and the whole call with the feed
    // stopped there (the cursor closed, its transaction ended).
    std::vector<double> firstBatch;
    std::vector<double> stopped;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        double first = 0;
        const qint16 fed = LIB_DB_SelectFeed(sql, [&](const SelectResult&) {
            first = timer.nsecsElapsed() / 1e6;
            return false;
        }, feed);
        if (fed != 1)
            qFatal("the feed: %s", qPrintable(LastError.gstrErrDesc));
        stopped.push_back(timer.nsecsElapsed() / 1e6);
        firstBatch.push_back(first);
    }
    // The bare driver's first row: SQLite steps to it; the PostgreSQL driver
    // reads the whole result before it gives any row.
    QSqlQuery query(database);
    const double bareFirst = bench::MedianOf(runs, [&] {
        query.setForwardOnly(sqlite);
        if (!query.exec(sql) || !query.next())
            qFatal("bare driver: %s", qPrintable(query.lastError().text()));
        query.finish();
    });
    std::printf("\n-- the batched feed: every copy, %lld rows, in batches of %d (ms; medians of %d)\n",
                static_cast<long long>(items), feed.batchRows, runs);
    const double first = bench::Median(firstBatch);
    std::printf("%-44s median %8.2f  stopped there %8.2f | bare driver's first row %9.2f | 100ms %s\n",
                "the feed's first batch", first, bench::Median(stopped), bareFirst, first < 100 ? "ok" : "SLOW");
    std::fflush(stdout);

    // Every row, a batch at a time: the time, and the growth of the memory
    // allocations hold over the feed (sampled every 100 batches).
    const qint64 before = heapInUseKiB();
    qint64 peak = before;
    qsizetype rows = 0;
    int batches = 0;
    const double whole = timed([&] {
        if (LIB_DB_SelectFeed(sql, [&](const SelectResult& batch) {
                rows += batch.RowCount();
                if (++batches % 100 == 0)
                    peak = std::max(peak, heapInUseKiB());
                return true;
            }, feed) != 0)
            qFatal("the feed: %s", qPrintable(LastError.gstrErrDesc));
    });
    peak = std::max(peak, heapInUseKiB());
    std::printf("%-44s %9.2f for %lld rows in %d batches | memory grew %.1f MB | flat (< 32 MB) %s\n",
                "every row through the feed", whole, static_cast<long long>(rows), batches, (peak - before) / 1024.0,
                peak - before < 32 * 1024 ? "ok" : "GREW");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Reader loading at the desk

using bench::QuietSeam;

void measureReaderLoading(const Options& options, const Target& target, QSqlDatabase& database, const QString& location)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    // What the login and the main window load before a desk opens.
    gstrWorkerNo = QStringLiteral("ROOT");
    gstrLocation = location;
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationProperty() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    auto* desk = new frmConsign;

    // A reader who passes every check: the first of a few candidates whose
    // load shows no box.
    QSqlQuery query(database);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (!query.exec(QStringLiteral("SELECT reader_cert.redr_cert_id FROM reader_cert, reader WHERE reader_cert.cert_id = reader.cert_id "
                                   "AND reader_cert.cert_flag = '1' AND reader.redr_flag = '1' AND reader_cert.end_date > '%1' "
                                   "AND reader.volt_flag = '0' AND reader.debt_flag = 0 ORDER BY reader_cert.redr_cert_id")
                        .arg(today)))
        qFatal("bare driver: %s", qPrintable(query.lastError().text()));
    QStringList candidates;
    while (query.next() && candidates.size() < 200)
        candidates << query.value(0).toString();
    QString card;
    double first = 0;
    for (const QString& candidate : candidates) {
        seam.boxes = 0;
        desk->txtReader->setText(candidate);
        double ms = 0;
        qint16 result = -1;
        ms = timed([&] { result = desk->LoadConsignReader(); });
        if (result == 0 && seam.boxes == 0) {
            card = candidate;
            first = ms;
            break;
        }
    }
    if (card.isEmpty()) {
        std::printf("\n-- reader loading at the desk: no reader of the library loads without a message (last: %s)\n",
                    qPrintable(seam.last));
        LIB_UnloadForm(desk);
        return;
    }
    const bench::Timing warmLoad = warmTiming(options.runs, [&] {
        desk->txtReader->setText(card);
        if (desk->LoadConsignReader() != 0)
            qFatal("the reader %s no longer loads", qPrintable(card));
    });
    const QString name = desk->txtDetail[0]->text();

    // The whole search at the desk, with the reader loaded: the titles listed
    // and the first one's holding locations.
    qsizetype hits = 0;
    const QString text = titlePrefix(database, sqlite, 1000, hits);
    desk->cmbQuery->setCurrentIndex(0);
    int rows = 0;
    auto deskSearch = [&] {
        seam.boxes = 0;
        desk->txtApplyBook->setText(text);
        if (desk->SearchApplyTitles() != 0 || seam.boxes != 0)
            qFatal("the desk's search failed: %s", qPrintable(seam.last));
        rows = desk->spdApplyBook->MaxRows();
    };
    const double firstSearch = timed(deskSearch);
    const bench::Timing warmSearch = warmTiming(options.runs, deskSearch);

    const QString readerSelect = QStringLiteral("SELECT reader.cert_id, reader.redr_type_code, reader.name FROM reader_cert, reader "
                                                "WHERE reader_cert.redr_cert_id = ") +
                                 q(card) + QStringLiteral(" AND reader_cert.cert_id = reader.cert_id");
    const double warmBare = warm(options.runs, [&] { bareRun(query, readerSelect, sqlite); });
    std::printf("\n-- the desk's search \"%s\", %lld hits, %d rows with the first title's locations (ms)\n", qPrintable(text),
                static_cast<long long>(hits), rows);
    std::printf("%-44s first %8.2f  warm %s  | 300ms %s\n", "SearchApplyTitles", firstSearch,
                qPrintable(bench::TimingText(warmSearch)), std::max(firstSearch, warmSearch.median) < 300 ? "ok" : "SLOW");
    std::printf("\n-- reader loading at the desk: card %s, %s (ms)\n", qPrintable(card), qPrintable(name));
    std::printf("%-44s first %8.2f  warm %s  | bare reader select %8.2f | 20ms %s\n", "LoadConsignReader", first,
                qPrintable(bench::TimingText(warmLoad)), warmBare, std::max(first, warmLoad.median) < 20 ? "ok" : "SLOW");
    std::fflush(stdout);
    LIB_UnloadForm(desk);
}

// Chooses the entry of a group list whose code is the group; false when the
// list has none.
bool chooseGroup(QComboBox& combo, const SelectResult& kept, const QString& group)
{
    for (int i = 0; i < combo.count(); ++i) {
        combo.setCurrentIndex(i);
        if (!LastEntryChosen(combo) && ChosenCode(combo, kept) == group)
            return true;
    }
    return false;
}

void chooseEveryGroup(QComboBox& combo)
{
    combo.setCurrentIndex(combo.count() - 1);
}

// The allocation desk's request list and allocation list of the desk group
// with the most rows, each over the whole range of its dates, searched by the
// window's buttons: the first search of the session and the warm ones
// (median, p90 and best; judged on the median).
void measureDeskLists(const Options& options, QSqlDatabase& database)
{
    // The request list: the pick-up group with the most open requests.
    QStringList row = bareRow(database, QStringLiteral("SELECT location_lst.location_property, count(*) FROM relegate_lst, location_lst "
                                                       "WHERE relegate_lst.relegate_location = location_lst.location "
                                                       "AND relegate_lst.relegate_flag = '0' GROUP BY location_lst.location_property "
                                                       "ORDER BY 2 DESC, 1"));
    const QString requestGroup = row.value(0);
    row = bareRow(database, QStringLiteral("SELECT min(relegate_date), max(relegate_date) FROM relegate_lst WHERE relegate_flag = '0'"));
    const QDate requestBegin = QDate::fromString(row.value(0).left(10), Qt::ISODate);
    const QDate requestEnd = QDate::fromString(row.value(1).left(10), Qt::ISODate);
    // The allocation list: the pick-up group with the most copies allocated
    // or received for it.
    row = bareRow(database, QStringLiteral("SELECT location_lst.location_property, count(*) FROM relegate_arri_lst, location_lst "
                                           "WHERE relegate_arri_lst.relegate_location = location_lst.location "
                                           "AND relegate_arri_lst.relegate_end_flag < '3' GROUP BY location_lst.location_property "
                                           "ORDER BY 2 DESC, 1"));
    const QString findGroup = row.value(0);
    row = bareRow(database, QStringLiteral("SELECT min(relegate_arri_date), max(relegate_arri_date) FROM relegate_arri_lst "
                                           "WHERE relegate_end_flag < '3'"));
    const QDate findBegin = QDate::fromString(row.value(0).left(10), Qt::ISODate);
    const QDate findEnd = QDate::fromString(row.value(1).left(10), Qt::ISODate);
    // The workstation stands in the allocation list's group: with parameter
    // 40 on, only the receiving group may list its arrivals.
    const QString workstation =
        bareRow(database, QStringLiteral("SELECT min(location) FROM location_lst WHERE location_property = %1").arg(q(findGroup)))
            .value(0);
    if (requestGroup.isEmpty() || findGroup.isEmpty() || workstation.isEmpty()) {
        std::printf("\n-- the allocation desk's lists: the library holds no requests or arrivals of a group\n");
        return;
    }
    gstrWorkerNo = QStringLiteral("ROOT");
    gstrLocation = workstation;
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationProperty() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    QuietSeam seam;
    const ui::ScopedMessageSeam installed(seam);
    auto* desk = new frmFind;

    if (!chooseGroup(*desk->cmbApplyTeam, desk->m_varTeam, requestGroup))
        qFatal("the request list offers no group %s", qPrintable(requestGroup));
    chooseEveryGroup(*desk->cmbApplyTeamII);
    chooseEveryGroup(*desk->cmbApplyLocation);
    int rows = 0;
    auto requestSearch = [&] {
        seam.boxes = 0;
        desk->cmdApplySearch->click();
        if (seam.boxes != 0 && seam.last != QStringLiteral("没有任何委托申请数据。"))
            qFatal("the request list failed: %s", qPrintable(seam.last));
        rows = desk->spdApplyList->MaxRows();
    };
    auto findSearch = [&] {
        seam.boxes = 0;
        desk->cmdFindSearch->click();
        if (seam.boxes != 0 && seam.last != QStringLiteral("没有任何委托到书数据。"))
            qFatal("the allocation list failed: %s", qPrintable(seam.last));
        rows = desk->spdFindList->MaxRows();
    };
    // Each list as the window opens it (today's dates), which a desk must
    // have within 100 ms, and over every date of its rows: the whole
    // period's thousands of rows, for scale.
    std::printf("\n-- the allocation desk's lists of a desk group, searched by the window's buttons (ms)\n");
    const auto line = [&](const char* name, QDateEdit& begin, QDateEdit& end, const QDate& from, const QDate& to,
                          const QString& group, const std::function<void()>& search) {
        begin.setDate(from);
        end.setDate(to);
        const double first = timed(search);
        const bench::Timing again = warmTiming(options.runs, search);
        const bool opening = from == to;
        std::printf("%-44s first %8.2f  warm %s  rows %6d | group %s, %s to %s | %s\n", name, first,
                    qPrintable(bench::TimingText(again)), rows, qPrintable(group), qPrintable(from.toString(Qt::ISODate)),
                    qPrintable(to.toString(Qt::ISODate)),
                    !opening ? "for scale" : std::max(first, again.median) < 100 ? "100ms ok" : "100ms SLOW");
        std::fflush(stdout);
    };
    const QDate today = QDate::currentDate();
    line("request list, today", *desk->dtpApplyBegin, *desk->dtpApplyEnd, today, today, requestGroup, requestSearch);
    line("request list, every date", *desk->dtpApplyBegin, *desk->dtpApplyEnd, requestBegin, requestEnd, requestGroup,
         requestSearch);

    if (!chooseGroup(*desk->cmbFindTeam, desk->m_varTeam, findGroup))
        qFatal("the allocation list offers no group %s", qPrintable(findGroup));
    chooseEveryGroup(*desk->cmbFindTeamII);
    desk->optType[0]->setChecked(true);
    desk->chkSend->setChecked(false);
    line("allocation list, today", *desk->dtpFindBegin, *desk->dtpFindEnd, today, today, findGroup, findSearch);
    line("allocation list, every date", *desk->dtpFindBegin, *desk->dtpFindEnd, findBegin, findEnd, findGroup, findSearch);
    std::fflush(stdout);
    LIB_UnloadForm(desk);
}

// ---------------------------------------------------------------------------
// The allocation desk's lists: the first search of a new session, and the
// planner's cost of a random read per list

// The desk groups measureDeskLists searches: the request list's pick-up group
// with the most open requests, the allocation list's with the most copies
// allocated or received for it, and a workstation of the latter (with
// parameter 40 on, only the receiving group may list its arrivals); the dates
// each list's rows span.
struct DeskGroups {
    QString requestGroup;
    QString findGroup;
    QString workstation;
    QDate requestBegin, requestEnd, findBegin, findEnd;
};

DeskGroups pickDeskGroups(QSqlDatabase& database)
{
    DeskGroups g;
    g.requestGroup = bareRow(database, QStringLiteral("SELECT location_lst.location_property, count(*) FROM relegate_lst, location_lst "
                                                      "WHERE relegate_lst.relegate_location = location_lst.location "
                                                      "AND relegate_lst.relegate_flag = '0' GROUP BY location_lst.location_property "
                                                      "ORDER BY 2 DESC, 1"))
                         .value(0);
    QStringList row =
        bareRow(database, QStringLiteral("SELECT min(relegate_date), max(relegate_date) FROM relegate_lst WHERE relegate_flag = '0'"));
    g.requestBegin = QDate::fromString(row.value(0).left(10), Qt::ISODate);
    g.requestEnd = QDate::fromString(row.value(1).left(10), Qt::ISODate);
    g.findGroup = bareRow(database, QStringLiteral("SELECT location_lst.location_property, count(*) FROM relegate_arri_lst, location_lst "
                                                   "WHERE relegate_arri_lst.relegate_location = location_lst.location "
                                                   "AND relegate_arri_lst.relegate_end_flag < '3' GROUP BY location_lst.location_property "
                                                   "ORDER BY 2 DESC, 1"))
                      .value(0);
    row = bareRow(database, QStringLiteral("SELECT min(relegate_arri_date), max(relegate_arri_date) FROM relegate_arri_lst "
                                           "WHERE relegate_end_flag < '3'"));
    g.findBegin = QDate::fromString(row.value(0).left(10), Qt::ISODate);
    g.findEnd = QDate::fromString(row.value(1).left(10), Qt::ISODate);
    if (!g.findGroup.isEmpty())
        g.workstation = bareRow(database, QStringLiteral("SELECT min(location) FROM location_lst WHERE location_property = %1")
                                              .arg(q(g.findGroup)))
                            .value(0);
    return g;
}

// The allocation desk opened as a worker opens it, logged in at the
// workstation: each list's search by its button, on the chosen dates.
class OpenedDesk {
public:
    explicit OpenedDesk(const DeskGroups& groups) : m_installed(m_seam)
    {
        gstrWorkerNo = QStringLiteral("ROOT");
        gstrLocation = groups.workstation;
        if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationProperty() != 0)
            qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
        m_desk = new frmFind;
        if (!chooseGroup(*m_desk->cmbApplyTeam, m_desk->m_varTeam, groups.requestGroup))
            qFatal("the request list offers no group %s", qPrintable(groups.requestGroup));
        chooseEveryGroup(*m_desk->cmbApplyTeamII);
        chooseEveryGroup(*m_desk->cmbApplyLocation);
        if (!chooseGroup(*m_desk->cmbFindTeam, m_desk->m_varTeam, groups.findGroup))
            qFatal("the allocation list offers no group %s", qPrintable(groups.findGroup));
        chooseEveryGroup(*m_desk->cmbFindTeamII);
        m_desk->optType[0]->setChecked(true);
        m_desk->chkSend->setChecked(false);
    }
    ~OpenedDesk() { LIB_UnloadForm(m_desk); }
    OpenedDesk(const OpenedDesk&) = delete;
    OpenedDesk& operator=(const OpenedDesk&) = delete;

    // The request list (or the allocation list) from one date to another;
    // the rows listed.
    int search(bool requests, const QDate& from, const QDate& to)
    {
        (requests ? m_desk->dtpApplyBegin : m_desk->dtpFindBegin)->setDate(from);
        (requests ? m_desk->dtpApplyEnd : m_desk->dtpFindEnd)->setDate(to);
        m_seam.boxes = 0;
        (requests ? m_desk->cmdApplySearch : m_desk->cmdFindSearch)->click();
        const QString none = requests ? QStringLiteral("没有任何委托申请数据。") : QStringLiteral("没有任何委托到书数据。");
        if (m_seam.boxes != 0 && m_seam.last != none)
            qFatal("the %s list failed: %s", requests ? "request" : "allocation", qPrintable(m_seam.last));
        return (requests ? m_desk->spdApplyList : m_desk->spdFindList)->MaxRows();
    }

private:
    QuietSeam m_seam;
    const ui::ScopedMessageSeam m_installed;
    frmFind* m_desk = nullptr;
};

// The child's side of a first opening: a new process logs in, opens the
// desk and searches one list on today's dates; prints that first search's
// time, the next one's in the same session, and the rows.
int firstOpeningChild(const Options& options, const QStringList& arguments)
{
    loginChild(options);
    DeskGroups groups;
    groups.requestGroup = bench::Option(arguments, QStringLiteral("--request-group"));
    groups.findGroup = bench::Option(arguments, QStringLiteral("--find-group"));
    groups.workstation = bench::Option(arguments, QStringLiteral("--workstation"));
    const bool requests = bench::Option(arguments, QStringLiteral("--list")) == QLatin1String("request");
    const QDate today = QDate::currentDate();
    int rows = 0;
    double first = 0;
    double second = 0;
    {
        OpenedDesk desk(groups);
        first = timed([&] { rows = desk.search(requests, today, today); });
        second = timed([&] { desk.search(requests, today, today); });
    }
    std::printf("%.3f %.3f %d\n", first, second, rows);
    disconnectLayer();
    return 0;
}

// Each list's first search in a new session, as a worker meets it after the
// login: the median, p90 and best of several new processes, judged on the
// median against 100 ms; beside it the search after it in the same session.
void measureFirstOpenings(const Options& options, const Target& target, QSqlDatabase& database)
{
    const DeskGroups groups = pickDeskGroups(database);
    if (groups.requestGroup.isEmpty() || groups.findGroup.isEmpty() || groups.workstation.isEmpty())
        return;
    const int processes = std::max(options.fresh, 11);
    std::printf("\n-- the allocation desk's lists on today's dates, the first search of a new session "
                "(%d new processes, each logged in with the desk open; ms)\n",
                processes);
    for (bool requests : {true, false}) {
        std::vector<double> firsts;
        std::vector<double> seconds;
        QString rows;
        for (int i = 0; i < processes; ++i) {
            const QStringList answer =
                runChild(options, target, QStringLiteral("first-opening"),
                         {QStringLiteral("--list"), requests ? QStringLiteral("request") : QStringLiteral("allocation"),
                          QStringLiteral("--request-group"), groups.requestGroup, QStringLiteral("--find-group"),
                          groups.findGroup, QStringLiteral("--workstation"), groups.workstation});
            firsts.push_back(answer.value(0).toDouble());
            seconds.push_back(answer.value(1).toDouble());
            rows = answer.value(2);
        }
        const bench::Timing first = bench::Summarise(firsts);
        const bench::Timing second = bench::Summarise(seconds);
        std::printf("%-26s first %s | next %s | rows %5s | 100ms %s\n",
                    requests ? "request list, today" : "allocation list, today", qPrintable(bench::TimingText(first)),
                    qPrintable(bench::TimingText(second)), qPrintable(rows), first.median < 100 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------------------
// A session's first opening of the three a worker meets slowest

// What a new process does up to its first opening: logs in as the client
// does (the connect, the tables the login loads), with or without the login's
// warm-up of the database (which the client starts while its login window
// waits and a worker's typing outlasts), opens the opening's window, then
// times the opening once, and three times more in the same session. Prints
// the first, the median of the next three, the rows listed and the warm-up's
// own time (0 without it).
int sessionFirstChild(const Options& options, const QStringList& arguments)
{
    const std::vector<Target> targets =
        bench::Targets(options.backend, QFileInfo(options.sqliteFile).absolutePath(), QFileInfo(options.sqliteFile).fileName(),
                       options.schema);
    connectLayer(targets.front());
    double warmUpMs = 0;
    if (bench::Option(arguments, QStringLiteral("--warm-up")) == QLatin1String("1"))
        warmUpMs = timed([] {
            StartLoginWarmUp();
            WaitForLoginWarmUp();
        });
    if (BM_InitMarcPara() != 0)
        qFatal("MARC parameters: %s", qPrintable(LastError.gstrErrDesc));
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationProperty() != 0)
        qFatal("the login's tables: %s", qPrintable(LastError.gstrErrDesc));
    const QString opening = bench::Option(arguments, QStringLiteral("--opening"));
    const QString text = bench::Option(arguments, QStringLiteral("--text"));
    double first = 0;
    std::vector<double> next;
    int rows = 0;
    if (opening == QLatin1String("titles")) {
        ShownTitleGrid shown;
        double firstScreen = 0;
        const auto list = [&] { rows = shown.list(text, firstScreen, first).rows; };
        list();
        for (int i = 0; i < 3; ++i) {
            double whole = 0;
            rows = shown.list(text, firstScreen, whole).rows;
            next.push_back(whole);
        }
    } else if (opening == QLatin1String("requests")) {
        DeskGroups groups;
        groups.requestGroup = bench::Option(arguments, QStringLiteral("--request-group"));
        groups.findGroup = bench::Option(arguments, QStringLiteral("--find-group"));
        groups.workstation = bench::Option(arguments, QStringLiteral("--workstation"));
        const QDate today = QDate::currentDate();
        OpenedDesk desk(groups);
        first = timed([&] { rows = desk.search(true, today, today); });
        for (int i = 0; i < 3; ++i)
            next.push_back(timed([&] { desk.search(true, today, today); }));
    } else {
        QuietSeam seam;
        const ui::ScopedMessageSeam installed(seam);
        gstrCurCertId.clear();
        gstrRedrCertId.clear();
        auto* window = new frmRedrInfo;
        window->pInitialize();
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        gstrRedrCertId = bench::Option(arguments, QStringLiteral("--reader"));
        const QString history = QStringLiteral("LendHistoryInfo");
        first = timed([&] { window->tbsRedrInfo->Select(history); });
        rows = window->vsInfo->Rows() - 1;
        for (int i = 0; i < 3; ++i) {
            window->tbsRedrInfo->Select(QStringLiteral("LostInfo"));
            next.push_back(timed([&] { window->tbsRedrInfo->Select(history); }));
        }
        if (seam.boxes != 0)
            qFatal("the loan history showed a box: %s", qPrintable(seam.last));
        gstrRedrCertId.clear();
        LIB_UnloadForm(window);
    }
    const LoginWarmUpFigures read = LastLoginWarmUp();
    std::printf("%.3f %.3f %d %.3f %lld %d\n", first, bench::Summarise(next).median, rows, warmUpMs,
                static_cast<long long>(read.fileBytes >> 20), read.statements);
    disconnectLayer();
    return 0;
}

// The reader whose loan history the study opens: the library's reader with
// the most returned loans when one has 1,000, else one given 1,000 returned
// loans copied from other readers' (spread over the library's copies), kept
// for the run and taken away after it. Empty when the library has no reader.
const QString kHistoryReader = QStringLiteral("BENCHF1");

QString historyReader(QSqlDatabase& database, bool& built)
{
    built = false;
    const QStringList most = bareRow(database, QStringLiteral("SELECT cert_id_f, count(*) FROM lend_hist WHERE ret_date IS NOT NULL "
                                                              "GROUP BY cert_id_f ORDER BY 2 DESC, 1"));
    if (most.value(1).toInt() >= 1000)
        return most.value(0);
    const QStringList model = bench::ModelReader(database);
    if (model.isEmpty())
        return {};
    const QString columns = QStringLiteral(
        "prop_no_f, marc_rec_no_f, lend_date, ret_date, excd_days, renew_date, renew_times, asback_date, asback_times, resp_wkr, "
        "ret_wkr, code1, code2, cls_id, attachment, preg_flag, rele_flag, copy_flag, rule_no_f, pda_flag");
    bench::BareRun(database, QStringLiteral("DELETE FROM lend_hist WHERE cert_id_f = '%1'").arg(kHistoryReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id = '%1'").arg(kHistoryReader));
    bench::BareRun(database, QStringLiteral("INSERT INTO reader (cert_id, name, redr_type_code, lend_grd, r_dep_id) "
                                            "SELECT '%1', 'bench first', redr_type_code, lend_grd, r_dep_id FROM reader "
                                            "WHERE cert_id = '%2'")
                                 .arg(kHistoryReader, model[0]));
    // The loans of every hundredth copy: copies and titles from all over the
    // library, as a reader's years of loans are.
    bench::BareRun(database, QStringLiteral("INSERT INTO lend_hist (cert_id_f, %1) SELECT '%2', %1 FROM lend_hist "
                                            "WHERE ret_date IS NOT NULL AND cert_id_f <> '%2' "
                                            "AND prop_no_f LIKE '%37' LIMIT 1000")
                                 .arg(columns, kHistoryReader));
    if (database.driverName() == QLatin1String("QPSQL")) {
        bench::BareRun(database, QStringLiteral("VACUUM ANALYZE lend_hist"));
        bench::BareRun(database, QStringLiteral("VACUUM reader"));
    }
    built = true;
    return kHistoryReader;
}

void dropHistoryReader(QSqlDatabase& database)
{
    bench::BareRun(database, QStringLiteral("DELETE FROM lend_hist WHERE cert_id_f = '%1'").arg(kHistoryReader));
    bench::BareRun(database, QStringLiteral("DELETE FROM reader WHERE cert_id = '%1'").arg(kHistoryReader));
}

// Runs the study's command before a new process (BENCH_COLD_COMMAND, as
// root: see measureSessionFirsts).
void runColdCommand(const QString& command)
{
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) != 0)
        qFatal("BENCH_COLD_COMMAND failed: %s", qPrintable(command));
}

// The title search listed in the desk's title grid, the allocation desk's
// request list of today and the reader information window's loan history,
// each the first opening of a new session: new processes, each logging in
// and opening the window before it times the opening; without the login's
// warm-up and with it, in turn, and the next openings of the same sessions.
// Judged on the median of the sessions' first openings with the warm-up
// against 150 ms. BENCH_COLD_COMMAND, a shell command, runs before each
// process: a study of the first search of the day, with the system's page
// cache emptied ("sync; echo 3 > /proc/sys/vm/drop_caches") and the
// PostgreSQL server restarted (its buffers empty); it slows every other
// program on the machine for a while.
void measureSessionFirsts(const Options& options, const Target& target, QSqlDatabase& database)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    const QString coldCommand = qEnvironmentVariable("BENCH_COLD_COMMAND");
    const bool cold = !coldCommand.isEmpty();
    qsizetype hits = 0;
    const QString text = titlePrefix(database, sqlite, 1000, hits);
    const DeskGroups groups = pickDeskGroups(database);
    bool built = false;
    const QString reader = historyReader(database, built);
    // Emptying the caches slows the machine's other work: three processes.
    const int processes = cold ? 3 : std::max(options.fresh, 7);
    std::printf("\n-- a session's first opening (%d new processes each, logged in with the window open, without and with the "
                "login's warm-up in turn%s; next = the median of the three after it in the same session; ms)\n",
                processes, cold ? "; BENCH_COLD_COMMAND before each" : "");
    struct Opening {
        const char* name;
        QString kind;
        QStringList own;
    };
    std::vector<Opening> openings;
    openings.push_back({"title search in the title grid", QStringLiteral("titles"), {QStringLiteral("--text"), text}});
    if (!groups.requestGroup.isEmpty() && !groups.workstation.isEmpty())
        openings.push_back({"request list of today",
                            QStringLiteral("requests"),
                            {QStringLiteral("--request-group"), groups.requestGroup, QStringLiteral("--find-group"), groups.findGroup,
                             QStringLiteral("--workstation"), groups.workstation}});
    if (!reader.isEmpty())
        openings.push_back({"reader window's loan history", QStringLiteral("history"), {QStringLiteral("--reader"), reader}});
    for (const Opening& opening : openings) {
        std::vector<double> firsts[2], nexts[2], warmUps;
        QString rows;
        QString warmUpRead;
        for (int i = 0; i < processes; ++i) {
            for (int warmUp : {0, 1}) {
                if (cold)
                    runColdCommand(coldCommand);
                QStringList own = opening.own;
                own << QStringLiteral("--opening") << opening.kind << QStringLiteral("--warm-up") << QString::number(warmUp);
                const QStringList answer = runChild(options, target, QStringLiteral("session-first"), own);
                firsts[warmUp].push_back(answer.value(0).toDouble());
                nexts[warmUp].push_back(answer.value(1).toDouble());
                rows = answer.value(2);
                if (warmUp) {
                    warmUps.push_back(answer.value(3).toDouble());
                    warmUpRead = sqlite ? QStringLiteral("%1 MB").arg(answer.value(4)) : QStringLiteral("%1 statements").arg(answer.value(5));
                }
            }
        }
        const bench::Timing before = bench::Summarise(firsts[0]);
        const bench::Timing after = bench::Summarise(firsts[1]);
        const bench::Timing next = bench::Summarise(nexts[1]);
        std::printf("%-30s rows %5s | first, no warm-up %s | first %s | next %s | warm-up %s (%s) | 150ms %s\n",
                    opening.name, qPrintable(rows), qPrintable(bench::TimingText(before)), qPrintable(bench::TimingText(after)),
                    qPrintable(bench::TimingText(next)), qPrintable(bench::TimingText(bench::Summarise(warmUps))),
                    qPrintable(warmUpRead),
                    after.median < 150 && next.median < 150 ? "ok" : "SLOW");
        std::fflush(stdout);
    }
    if (cold) {
        // The command may have restarted the server under this process's
        // own sessions.
        bench::CloseBareDatabase(database);
        database = bench::OpenBareDatabase(target);
        disconnectLayer();
        connectLayer(target);
        if (BM_InitMarcPara() != 0)
            qFatal("MARC parameters: %s", qPrintable(LastError.gstrErrDesc));
    }
    if (built)
        dropHistoryReader(database);
}

// The study behind the session's random_page_cost: each of the allocation
// desk's lists through the window, warm, under the server's default and
// under the session's 1.1 (the median of the runs; ms).
void measureDeskListCosts(const Options& options, QSqlDatabase& database)
{
    const DeskGroups groups = pickDeskGroups(database);
    if (groups.requestGroup.isEmpty() || groups.findGroup.isEmpty() || groups.workstation.isEmpty())
        return;
    db::Connection& session = gOraDatabase->connection();
    const QString initial = session.Query(QStringLiteral("SELECT current_setting('random_page_cost')")).value(0, 0).toText();
    const QStringList costs = {QStringLiteral("4"), QStringLiteral("1.1")};
    const QDate today = QDate::currentDate();
    struct List {
        const char* name;
        bool requests;
        QDate from, to;
    } const lists[] = {
        {"request list, today", true, today, today},
        {"request list, every date", true, groups.requestBegin, groups.requestEnd},
        {"allocation list, today", false, today, today},
        {"allocation list, every date", false, groups.findBegin, groups.findEnd},
    };
    const int runs = std::max(options.runs, 7);
    std::printf("\n-- random_page_cost: the allocation desk's lists through the window, warm, the settings in turn, "
                "median of %d (ms)\n",
                runs);
    OpenedDesk desk(groups);
    for (const List& list : lists) {
        std::printf("%-30s", list.name);
        int rows = 0;
        std::vector<std::vector<double>> times(static_cast<size_t>(costs.size()));
        for (int run = -1; run < runs; ++run) {  // a first round that warms up
            for (qsizetype c = 0; c < costs.size(); ++c) {
                session.Execute(QStringLiteral("SET random_page_cost = %1").arg(costs[c]));
                const double ms = timed([&] { rows = desk.search(list.requests, list.from, list.to); });
                if (run >= 0)
                    times[static_cast<size_t>(c)].push_back(ms);
            }
        }
        for (qsizetype c = 0; c < costs.size(); ++c) {
            const bench::Timing t = bench::Summarise(times[static_cast<size_t>(c)]);
            std::printf("  %s: median %9s p90 %9s", qPrintable(costs[c]), qPrintable(bench::TimeText(t.median)),
                        qPrintable(bench::TimeText(t.p90)));
        }
        std::printf("  rows %6d\n", rows);
        std::fflush(stdout);
    }
    session.Execute(QStringLiteral("SET random_page_cost = %1").arg(initial));
}

// The study behind the session's max_parallel_workers_per_gather of 0
// (bench/bench_parallel.h): the lists this program times, each with the
// setting at 0 and at the server's default in turn, idle and busy.
void measureParallelPlans(const Options& options, const Target& target, QSqlDatabase& database,
                          const std::vector<Statement>& list)
{
    std::vector<benchparallel::List> lists;
    for (const Statement& s : list) {
        if (s.kind == Kind::List)
            lists.push_back({s.name, [sql = s.sql] { layerRun(sql); }, s.sql});
    }
    // The desk's title search: a prefix of 1,000 hits listed in the title
    // grid, and the hits of its first two characters.
    qsizetype hits = 0;
    const QString text = titlePrefix(database, false, 1000, hits);
    auto grid = std::make_shared<ui::Grid>(ui::GridKind::Spread);
    layOutTitleGrid(*grid);
    const QString search = consign::TitleSearchStatement(0, text);
    lists.push_back({QStringLiteral("title search: \"%1\" listed").arg(text),
                     [grid, search, text] { consign::ListTitleHits(*grid, searchHits(search), text, true); }, QString()});
    const QString wide = consign::TitleSearchStatement(0, text.left(2));
    lists.push_back({QStringLiteral("title search: \"%1\", the hits").arg(text.left(2)), [wide] { searchHits(wide); }, wide});
    // The allocation desk's two lists through the window's buttons.
    const DeskGroups groups = pickDeskGroups(database);
    if (!groups.requestGroup.isEmpty() && !groups.findGroup.isEmpty() && !groups.workstation.isEmpty()) {
        auto desk = std::make_shared<OpenedDesk>(groups);
        const QDate today = QDate::currentDate();
        const struct {
            const char* name;
            bool requests;
            QDate from, to;
        } deskLists[] = {
            {"allocation desk: request list, today", true, today, today},
            {"allocation desk: request list, every date", true, groups.requestBegin, groups.requestEnd},
            {"allocation desk: allocation list, today", false, today, today},
            {"allocation desk: allocation list, every date", false, groups.findBegin, groups.findEnd},
        };
        for (const auto& d : deskLists)
            lists.push_back({QString::fromLatin1(d.name), [desk, d] { desk->search(d.requests, d.from, d.to); }, QString()});
    }
    for (benchparallel::List& l : benchparallel::LogLists(database))
        lists.push_back(std::move(l));
    for (benchparallel::List& l : benchparallel::ReaderAndItemLists(database))
        lists.push_back(std::move(l));
    benchparallel::MeasureParallelPlans(options.runs, target, database, lists);
}

// Each scan's look-up alone, warm, outside and inside a transaction: the
// layer's cost per statement, quick to repeat and to profile (--runs sets the
// repetitions; the layer and the bare driver run in turn, as many times each).
void measureScans(const Options& options, const Target& target, QSqlDatabase& database, const std::vector<Statement>& list)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    QSqlQuery query(database);
    std::printf("\n== %s: each scan's look-up, warm, %d runs each, the layer and the bare driver in turn "
                "(judged on the median)\n",
                qPrintable(target.label), options.runs);
    std::printf("%-44s %-7s %-50s | %15s %12s | %s\n", "statement", "", "layer", "bare median", "ratio", "1.3x");
    const auto line = [&](const QString& name, const char* where, const bench::Timing& layer, const bench::Timing& bare) {
        std::printf("%-44s %-7s %s | 1.3x %s\n", qPrintable(name), where, qPrintable(pairedText(layer, bare)),
                    layer.median <= 1.3 * bare.median ? "ok" : "SLOW");
        std::fflush(stdout);
    };
    // The sums of the medians, outside and inside a transaction.
    double sums[4] = {0, 0, 0, 0};
    for (const Statement& s : list) {
        if (s.kind != Kind::Scan)
            continue;
        const auto [layer, bare] = pairedTimings(options.runs, [&] { layerRun(s.sql); }, [&] { bareRun(query, s.sql, sqlite); });
        LIB_DB_BeginTrans();
        database.transaction();
        const auto [layerTxn, bareTxn] =
            pairedTimings(options.runs, [&] { layerRun(s.sql); }, [&] { bareRun(query, s.sql, sqlite); });
        // On PostgreSQL the bare statement also after the savepoint's
        // commands the layer sends in its message: what the server's
        // subtransaction costs, apart from what the layer adds.
        std::optional<std::pair<bench::Timing, bench::Timing>> savepointed;
        if (!sqlite) {
            const QString withSavepoint = QStringLiteral("RELEASE SAVEPOINT ora_bench; SAVEPOINT ora_bench; ") + s.sql;
            bareRun(query, QStringLiteral("SAVEPOINT ora_bench"), false);
            savepointed = pairedTimings(options.runs, [&] { layerRun(s.sql); }, [&] { bareRun(query, withSavepoint, false); });
        }
        LIB_DB_Rollback();
        database.rollback();
        line(s.name, "", layer, bare);
        line(QString(), "in txn", layerTxn, bareTxn);
        if (savepointed)
            line(QString(), "txn+sp", savepointed->first, savepointed->second);
        sums[0] += layer.median;
        sums[1] += bare.median;
        sums[2] += layerTxn.median;
        sums[3] += bareTxn.median;
    }
    std::printf("%-44s %-7s median %10s | bare %10s  ratio %5.2f\n", "all look-ups (sums of the medians)", "",
                qPrintable(bench::TimeText(sums[0])), qPrintable(bench::TimeText(sums[1])), sums[0] / sums[1]);
    std::printf("%-44s %-7s median %10s | bare %10s  ratio %5.2f\n", "", "in txn", qPrintable(bench::TimeText(sums[2])),
                qPrintable(bench::TimeText(sums[3])), sums[2] / sums[3]);
}

void measure(const Options& options, const Target& target)
{
    const bool sqlite = !target.sqlitePath.isEmpty();
    QSqlDatabase database = bench::OpenBareDatabase(target);
    const Values values = pickValues(database);
    const std::vector<Statement> list = statements(values);
    connectLayer(target);
    // A worker's session begins with the login's warm-up of the library,
    // which the client runs while its login window waits and his typing
    // outlasts: a first search timed here is a session's first after it,
    // not one after the system gave the library's cached pages to others.
    // Each backend's section is a session of its own.
    ResetLoginWarmUp();
    StartLoginWarmUp();
    WaitForLoginWarmUp();
    if (BM_InitMarcPara() != 0)
        qFatal("MARC parameters: %s", qPrintable(LastError.gstrErrDesc));
    {
        QSqlQuery setup(database);
        for (const QString& statement : sessionSetup(target).split(u';', Qt::SkipEmptyParts))
            setup.exec(statement);
    }
    if (options.only == QLatin1String("scans")) {
        measureScans(options, target, database, list);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("titles")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        measureTitleSearch(options, target, database);
        measureReaderLoading(options, target, database, values.location);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("screen")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        qsizetype hits = 0;
        measureFirstScreen(options, target, titlePrefix(database, !target.sqlitePath.isEmpty(), 1000, hits).left(2));
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("feed")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        measureFeed(options, target, database);
        measureTitleSearch(options, target, database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("logs")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        benchlogs::MeasureLogSearch(options.runs, target, database);
        benchlogs::MeasureLogStat(options.runs, target, database);
        benchlistmemory::MeasureLogListMemory(database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("readers")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        MeasureReaderWindow(options.runs, !target.sqlitePath.isEmpty(), database);
        MeasureReaderTabs(options.runs, database);
        MeasureReaderLoanTabs(options.runs, database);
        MeasureReaderRoadTabs(options.runs, database);
        MeasureReaderSearchFirstScreen(options.runs, !target.sqlitePath.isEmpty(), database);
        MeasureReaderSearch(options.runs, !target.sqlitePath.isEmpty(), database, fileSearchProcess(options, target));
        MeasureVirtualCard(options.runs, database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("readersearch")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        MeasureReaderSearch(options.runs, !target.sqlitePath.isEmpty(), database, fileSearchProcess(options, target));
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("loans")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        MeasureReaderLoanTabs(options.runs, database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("info")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        MeasureItemWindow(options.runs, !target.sqlitePath.isEmpty(), database);
        MeasureItemTabs(options.runs, database, QFileInfo(options.sqliteFile).absolutePath());
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("parallel")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        if (!sqlite)
            measureParallelPlans(options, target, database, list);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("first")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        measureSessionFirsts(options, target, database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }
    if (options.only == QLatin1String("lists")) {
        std::printf("\n== %s\n", qPrintable(target.label));
        measureDeskLists(options, database);
        measureFirstOpenings(options, target, database);
        if (!sqlite)
            measureDeskListCosts(options, database);
        disconnectLayer();
        bench::CloseBareDatabase(database);
        return;
    }

    // A look-up takes a tenth of a millisecond: a few runs leave it to the
    // moment's noise, so each is repeated at least this often.
    const int scanRuns = std::max(options.runs, 200);
    const auto runsOf = [&](const Statement& s) { return s.kind == Kind::Scan ? scanRuns : options.runs; };
    std::printf("\n== %s: location %s, copy %s, reader %s (fresh = median of %d new processes; warm = %d runs, %d for a "
                "scan's look-up, the layer and the bare driver in turn; targets judged on the median)\n",
                qPrintable(target.label), qPrintable(values.location), qPrintable(values.propNo), qPrintable(values.certId),
                options.fresh, options.runs, scanRuns);
    std::printf("%-46s %7s | %9s %9s %6s | %-50s | %15s %12s | %s\n", "statement", "rows", "fresh", "bare", "ratio",
                "warm, the layer", "bare median", "ratio", "target");
    std::fflush(stdout);
    {
        QSqlQuery query(database);
        for (const Statement& s : list) {
            const qsizetype rows = layerRun(s.sql);
            const qsizetype bareRows = bareRun(query, s.sql, sqlite);
            if (rows != bareRows)
                qFatal("%s: the layer read %lld rows, the driver %lld", qPrintable(s.name), static_cast<long long>(rows),
                       static_cast<long long>(bareRows));
            const double freshLayer = fresh(options, target, QStringLiteral("layer"), s.sql);
            const double freshBare = fresh(options, target, QStringLiteral("bare"), s.sql);
            const auto [warmLayer, warmBare] =
                pairedTimings(runsOf(s), [&] { layerRun(s.sql); }, [&] { bareRun(query, s.sql, sqlite); });
            std::printf("%-46s %7lld | %9s %9s %6.2f | %s | %s %s\n", qPrintable(s.name), static_cast<long long>(rows),
                        qPrintable(bench::TimeText(freshLayer)), qPrintable(bench::TimeText(freshBare)),
                        freshLayer / freshBare, qPrintable(pairedText(warmLayer, warmBare)),
                        s.kind == Kind::Scan ? "1.3x" : "100ms", verdict(s, freshLayer, warmLayer.median, warmBare.median));
            std::fflush(stdout);
        }

        // Inside a transaction a statement must cost what it costs outside
        // one: on PostgreSQL the layer's savepoint around each statement must
        // not add round trips of its own.
        std::printf("\n-- inside a transaction: each scan's look-up, warm, %d runs, the layer and the bare driver in turn "
                    "(judged on the median)\n",
                    scanRuns);
        for (const Statement& s : list) {
            if (s.kind != Kind::Scan)
                continue;
            LIB_DB_BeginTrans();
            database.transaction();
            const auto [layer, bare] =
                pairedTimings(scanRuns, [&] { layerRun(s.sql); }, [&] { bareRun(query, s.sql, sqlite); });
            LIB_DB_Rollback();
            database.rollback();
            std::printf("%-44s %s | 1.3x %s\n", qPrintable(s.name), qPrintable(pairedText(layer, bare)),
                        layer.median <= 1.3 * bare.median ? "ok" : "SLOW");
            std::fflush(stdout);
        }

        if (!sqlite) {
            std::printf("\n-- random_page_cost: each list through the bare driver, warm (ms)\n");
            const QString initial = bareRow(database, QStringLiteral("SHOW random_page_cost")).value(0);
            double total[2] = {0, 0};
            for (const Statement& s : list) {
                if (s.kind != Kind::List)
                    continue;
                double ms[2];
                for (int i = 0; i < 2; ++i) {
                    bareRow(database, QStringLiteral("SET random_page_cost = %1").arg(i == 0 ? QStringLiteral("4") : QStringLiteral("1.1")));
                    ms[i] = warm(options.runs, [&] { bareRun(query, s.sql, false); });
                    total[i] += ms[i];
                }
                std::printf("%-44s  4: %9.2f   1.1: %9.2f\n", qPrintable(s.name), ms[0], ms[1]);
            }
            std::printf("%-44s  4: %9.2f   1.1: %9.2f\n", "all lists", total[0], total[1]);
            bareRow(database, QStringLiteral("SET random_page_cost = %1").arg(initial));
        } else {
            std::printf("\n-- SQLite page cache and memory-mapped I/O: each list through the bare driver in a fresh\n"
                        "   process, first run / median of the next three (ms)\n");
            // SQLite's default, a 64 MB cache, a small and a 16 MB cache over
            // the whole file mapped (the most this SQLite maps), and the
            // chosen one.
            const QStringList settings = {
                QStringLiteral("PRAGMA cache_size=-2000"), QStringLiteral("PRAGMA cache_size=-65536"),
                QStringLiteral("PRAGMA cache_size=-2000;PRAGMA mmap_size=2147418112"),
                QStringLiteral("PRAGMA cache_size=-16384;PRAGMA mmap_size=2147418112"), sessionSetup(target)};
            std::vector<double> total(static_cast<size_t>(settings.size()), 0);
            std::vector<double> totalWarm(static_cast<size_t>(settings.size()), 0);
            for (const Statement& s : list) {
                if (s.kind != Kind::List)
                    continue;
                std::printf("%-44s", qPrintable(s.name));
                for (qsizetype i = 0; i < settings.size(); ++i) {
                    const auto [first, after] = freshAndWarm(options, target, QStringLiteral("bare"), s.sql, settings[i]);
                    total[static_cast<size_t>(i)] += first;
                    totalWarm[static_cast<size_t>(i)] += after;
                    std::printf(" %7.1f/%-7.1f", first, after);
                }
                std::printf("\n");
                std::fflush(stdout);
            }
            std::printf("%-44s", "all lists");
            for (size_t i = 0; i < total.size(); ++i)
                std::printf(" %7.1f/%-7.1f", total[i], totalWarm[i]);
            std::printf("\n   columns: %s\n", qPrintable(settings.join(QLatin1String(" | "))));
        }
    }
    measureTitleSearch(options, target, database);
    measureFeed(options, target, database);
    measureReaderLoading(options, target, database, values.location);
    MeasureReaderWindow(options.runs, sqlite, database);
    MeasureReaderSearchFirstScreen(options.runs, sqlite, database);
    MeasureReaderSearch(options.runs, sqlite, database, fileSearchProcess(options, target));
    measureDeskLists(options, database);
    measureFirstOpenings(options, target, database);
    measureSessionFirsts(options, target, database);
    if (!sqlite)
        measureDeskListCosts(options, database);
    if (!sqlite)
        measureParallelPlans(options, target, database, list);
    benchlogs::MeasureLogSearch(options.runs, target, database);
    benchlogs::MeasureLogStat(options.runs, target, database);
    benchlistmemory::MeasureLogListMemory(database);
    disconnectLayer();
    bench::CloseBareDatabase(database);
}

}  // namespace

int main(int argc, char** argv)
{
    // The desk's search and reader loading fill widgets, on no screen; a
    // fresh-process child runs one statement and needs none.
    bool isChild = false;
    for (int i = 1; i < argc; ++i)
        isChild = isChild || std::strcmp(argv[i], "--child") == 0;
    // A first opening's child opens the desk's window, a first listing's the
    // title grid.
    for (int i = 1; i + 1 < argc; ++i)
        isChild = isChild && !(std::strcmp(argv[i], "--child") == 0 && (std::strcmp(argv[i + 1], "first-opening") == 0 ||
                                                                         std::strcmp(argv[i + 1], "first-listing") == 0 ||
                                                                         std::strcmp(argv[i + 1], "session-first") == 0 ||
                                                                         std::strcmp(argv[i + 1], "first-file-search") == 0));
    if (!isChild)
        bench::OffscreenWithoutDisplay();
    std::unique_ptr<QCoreApplication> application =
        isChild ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<VorlexApplication>(argc, argv);
    QCoreApplication& app = *application;
    Options options;
    QString childMode;
    QString sql;
    QString setup;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--backend"))
            options.backend = value;
        else if (name == QLatin1String("--sqlite"))
            options.sqliteFile = value;
        else if (name == QLatin1String("--schema"))
            options.schema = value;
        else if (name == QLatin1String("--runs"))
            options.runs = value.toInt();
        else if (name == QLatin1String("--child"))
            childMode = value;
        else if (name == QLatin1String("--sql"))
            sql = value;
        else if (name == QLatin1String("--setup"))
            setup = value;
        else if (name == QLatin1String("--only"))
            options.only = value;
        else
            continue;
        ++i;
    }
    if (options.sqliteFile.isEmpty() && options.backend != QLatin1String("postgresql"))
        qFatal("bench_desk: --sqlite names the library's file (scripts/bench desk builds it)");
    // A part this program does not have would time every part instead.
    static const QStringList parts =
        QStringLiteral("scans titles screen feed lists logs readers readersearch loans info parallel first").split(u' ');
    if (!options.only.isEmpty() && !parts.contains(options.only))
        qFatal("bench_desk: no part %s (--only %s)", qPrintable(options.only), qPrintable(parts.join(u'|')));
    // Every process here stands for a desk after its login: the client warms
    // its heap while the login window waits for the worker, and a worker's
    // typing outlasts the warm-up.
    rt::StartHeapWarmUp();
    rt::WaitForHeapWarmUp();
    if (childMode == QLatin1String("first-opening"))
        return firstOpeningChild(options, arguments);
    if (childMode == QLatin1String("first-file-search")) {
        loginChild(options);
        const int code = FirstReaderFileSearch(arguments);
        disconnectLayer();
        return code;
    }
    if (childMode == QLatin1String("first-listing"))
        return firstListingChild(options, arguments);
    if (childMode == QLatin1String("session-first"))
        return sessionFirstChild(options, arguments);
    if (!childMode.isEmpty())
        return child(options, childMode, sql, setup);

    const std::vector<Target> targets =
        bench::Targets(options.backend, QFileInfo(options.sqliteFile).absolutePath(), QFileInfo(options.sqliteFile).fileName(),
                       options.schema);
    bool firstSection = true;
    for (const Target& target : targets) {
        // The second backend's section stands for another desk's session,
        // whose client warmed its heap at its own start.
        if (!std::exchange(firstSection, false))
            rt::WarmHeapAgain();
        measure(options, target);
    }
    return 0;
}
