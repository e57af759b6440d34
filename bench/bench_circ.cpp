// Times the writes of one scan at a desk on a library of a million copies:
// a consignment request taken into its title's queue, an ordinary loan, a
// return with a fine, and a hold loan signed as the allocation desk signs it.
// Each runs as the desks run it (the records routine or the server procedure
// through LIB_DB_CallProc, in a transaction) and, for comparison, as the bare
// driver would write the same rows with plain statements in a transaction.
// Both are rolled back, so the library is the same after the run. One line
// per write: the best warm time of each and the ratio. Target: every write
// of a scan under 20 ms through the layer.
//
// bench_circ --sqlite FILE [--schema NAME] [--backend sqlite|postgresql|both] [--runs N]
// The library is the one vorlex-demo builds (scripts/bench desk builds it).

#include "bench/benchsupport.h"
#include "consign/desk/consignrecords.h"
#include "core/dbtransaction.h"
#include "core/holdloansignature.h"
#include "core/libdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench::Target;

QString q(const QString& value)
{
    return LIB_SqlQuote(value);
}

QStringList bareRow(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    if (!query.exec(sql) || !query.next())
        qFatal("bench_circ: no row for\n%s\n%s", qPrintable(sql), qPrintable(query.lastError().text()));
    QStringList row;
    for (int i = 0; i < query.record().count(); ++i)
        row.append(query.value(i).toString());
    return row;
}

// Rows of the demo library the writes work on.
struct Values {
    QString reader;       // a registered reader
    QString shelfCopy;    // a copy on the shelf
    QString lentCopy;     // a lent copy and its reader
    QString lentReader;
    QString rule;         // any circulation rule
    QString callNo;       // a title with copies at location, and no open
    QString location;     // request of reader for it
};

Values pickValues(QSqlDatabase& database)
{
    Values v;
    v.reader = bareRow(database, QStringLiteral("SELECT cert_id FROM reader WHERE redr_flag = '1' "
                                                "ORDER BY cert_id DESC LIMIT 1"))[0];
    v.shelfCopy = bareRow(database, QStringLiteral("SELECT prop_no FROM item WHERE book_lend_flag = '0' "
                                                   "AND book_stat_code = '41' ORDER BY prop_no DESC LIMIT 1"))[0];
    const QStringList lent = bareRow(database, QStringLiteral("SELECT prop_no, cert_id FROM lend_lst "
                                                              "ORDER BY prop_no DESC LIMIT 1"));
    v.lentCopy = lent[0];
    v.lentReader = lent[1];
    v.rule = bareRow(database, QStringLiteral("SELECT rule_no FROM circ_rule ORDER BY rule_no LIMIT 1"))[0];
    const QStringList title = bareRow(
        database, QStringLiteral("SELECT call_no, location FROM item WHERE NOT EXISTS (SELECT 1 FROM relegate_lst r "
                                 "WHERE r.call_no = item.call_no AND r.cert_id = ") +
                      q(v.reader) + QStringLiteral(") ORDER BY prop_no LIMIT 1"));
    v.callNo = title[0];
    v.location = title[1];
    return v;
}

void layerCall(const QString& call)
{
    if (LIB_DB_CallProc(call, 0) != 0)
        qFatal("layer: %s\n%s", qPrintable(LastError.gstrErrDesc), qPrintable(call));
}

// The bare driver's statements of one write, in a transaction rolled back.
void bareWrite(QSqlDatabase& database, const QStringList& statements)
{
    if (!database.transaction())
        qFatal("bare driver: %s", qPrintable(database.lastError().text()));
    QSqlQuery query(database);
    for (const QString& sql : statements) {
        if (!query.exec(sql))
            qFatal("bare driver: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
        while (query.isSelect() && query.next()) {
        }
    }
    database.rollback();
}

struct Write {
    const char* name;
    std::function<void()> layer;
    QStringList bare;
};

std::vector<Write> writes(const Values& v, bool sqlite)
{
    // The layer keeps SQLite's sequences itself and locks by its transaction;
    // the bare driver has neither there.
    const QString nextKey = sqlite ? QStringLiteral("SELECT 1") : QStringLiteral("SELECT nextval('s_rele_key_no')");
    const QString due = QStringLiteral("2099-12-31");
    std::vector<Write> list;
    list.push_back(
        {"request into its title's queue",
         [v] {
             qint32 position = 0;
             qint64 key = 0;
             DbTransaction transaction;
             if (InsertConsignRequest({.certId = v.reader, .callNo = v.callNo, .location = v.location, .keepDays = 15,
                                       .endDate = "2099-12-31", .requestDate = "2099-12-0110:00:00",
                                       .pickupLocation = v.location, .worker = "0001"},
                                      position, key) != 0)
                 qFatal("layer: %s\n%s", qPrintable(LastError.gstrErrDesc), qPrintable(gstrSQL));
         },
         {sqlite ? RequestQueueLockSql(v.callNo).remove(QStringLiteral(" FOR UPDATE")) : RequestQueueLockSql(v.callNo),
          RequestQueueEndSql(v.callNo, v.location), nextKey,
          QStringLiteral("INSERT INTO relegate_lst (cert_id,call_no,location,relegate_no,relegate_date,relegate_keep_days,"
                         "relegate_end_date,relegate_location,wkr_no,relegate_flag,rele_key_no,rele_send_addr) VALUES (") +
              q(v.reader) + u',' + q(v.callNo) + u',' + q(v.location) +
              QStringLiteral(",1,'2099-12-0110:00:00','15','2099-12-31',") + q(v.location) +
              QStringLiteral(",'0001','0',999999999,'')")}});
    // The bare loan writes the rows the procedure writes, without its checks.
    list.push_back(
        {"ordinary loan (LT_lendbook_new)",
         [v, due] {
             DbTransaction transaction;
             layerCall(QStringLiteral("LT_lendbook_new ") + QStringList{q(v.reader), q(v.shelfCopy), q(due), q(v.rule),
                                                                        q(""), q("0001"), q("0"), q("1")}
                                                                .join(u','));
         },
         {QStringLiteral("SELECT location, call_no, marc_rec_no, book_lend_flag FROM item WHERE prop_no = ") + q(v.shelfCopy),
          QStringLiteral("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, rule_no_f, resp_wkr) VALUES (") +
              q(v.reader) + u',' + q(v.shelfCopy) + QStringLiteral(",'2099-12-0110:00:00',") + q(due) + u',' + q(v.rule) +
              QStringLiteral(",'0001')"),
          QStringLiteral("INSERT INTO lend_hist (cert_id_f, prop_no_f, lend_date, resp_wkr) VALUES (") + q(v.reader) +
              u',' + q(v.shelfCopy) + QStringLiteral(",'2099-12-0110:00:00','0001')"),
          QStringLiteral("UPDATE item SET book_lend_flag = '1' WHERE prop_no = ") + q(v.shelfCopy),
          QStringLiteral("UPDATE reader SET total_lend_qty = total_lend_qty + 1 WHERE cert_id = ") + q(v.reader)}});
    list.push_back(
        {"hold loan, signed (LT_lendbook_new, 12)",
         [v, due] {
             DbTransaction transaction;
             const QString now = LIB_GetServerDate();
             layerCall(QStringLiteral("LT_lendbook_new ") +
                       QStringList{q(v.reader), q(v.shelfCopy), q(due), q(v.rule), q(""), q("0001"), q("0"), q("1"), q(""),
                                   q(""), q(now), q(LIB_HoldLoanSignature(now, v.shelfCopy))}
                           .join(u','));
         },
         {}});
    list.push_back(
        {"return with a fine (LT_retbook_new)",
         [v] {
             DbTransaction transaction;
             layerCall(QStringLiteral("LT_retbook_new ") + QStringList{q(v.lentCopy), q(v.lentReader), q("2000-01-01"), "3",
                                                                       "0.3", q("D"), q("3首期天 * 0.10"), q("0001")}
                                                               .join(u','));
         },
         {QStringLiteral("SELECT lend_date, rule_no_f FROM lend_lst WHERE prop_no = ") + q(v.lentCopy),
          QStringLiteral("DELETE FROM lend_lst WHERE prop_no = ") + q(v.lentCopy),
          QStringLiteral("UPDATE lend_hist SET ret_date = '2099-12-0110:00:00', excd_days = 3 WHERE prop_no_f = ") +
              q(v.lentCopy) + QStringLiteral(" AND ret_date IS NULL"),
          QStringLiteral("INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, fine_amt, debt_deal_flag) VALUES (") +
              q(v.lentCopy) + u',' + q(v.lentReader) + QStringLiteral(",'2099-12-0110:00:00',0.3,'0')"),
          QStringLiteral("UPDATE reader SET debt_flag = coalesce(debt_flag, 0) + 0.3 WHERE cert_id = ") + q(v.lentReader),
          QStringLiteral("UPDATE item SET book_lend_flag = '0' WHERE prop_no = ") + q(v.lentCopy)}});
    return list;
}

void measure(const Target& target, int runs)
{
    gstrDbName = target.dsn;
    gstrDbUser = target.user;
    gstrDbPassword = target.password;
    if (LIB_DB_Connect() != 0)
        qFatal("connect: %s", qPrintable(LastError.gstrErrDesc));
    QSqlDatabase database = bench::OpenBareDatabase(target);
    const bool sqlite = !target.sqlitePath.isEmpty();
    const Values values = pickValues(database);

    std::printf("\n== %s: the writes of a scan, best of %d warm, rolled back\n", qPrintable(target.label), runs);
    std::printf("%-42s %10s %10s %7s  %s\n", "write", "layer ms", "bare ms", "ratio", "under 20 ms");
    for (const Write& write : writes(values, sqlite)) {
        const double layer = bench::BestOf(runs, write.layer);
        if (write.bare.isEmpty()) {
            std::printf("%-42s %10.2f %10s %7s  %s\n", write.name, layer, "-", "-", layer < 20 ? "yes" : "NO");
            continue;
        }
        const double bare = bench::BestOf(runs, [&] { bareWrite(database, write.bare); });
        std::printf("%-42s %10.2f %10.2f %7.2f  %s\n", write.name, layer, bare, layer / bare, layer < 20 ? "yes" : "NO");
    }
    gOraDatabase.reset();
    gOraSession.reset();
    bench::CloseBareDatabase(database);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString backend = QStringLiteral("both");
    QString sqliteFile;
    QString schema;
    int runs = 20;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--backend"))
            backend = value;
        else if (name == QLatin1String("--sqlite"))
            sqliteFile = value;
        else if (name == QLatin1String("--schema"))
            schema = value;
        else if (name == QLatin1String("--runs"))
            runs = value.toInt();
    }
    if (sqliteFile.isEmpty() && backend != QLatin1String("postgresql"))
        qFatal("bench_circ: --sqlite names the library's file (scripts/bench desk builds it)");
    for (const Target& target : bench::Targets(backend, QFileInfo(sqliteFile).absolutePath(),
                                               QFileInfo(sqliteFile).fileName(), schema))
        measure(target, runs);
    return 0;
}
