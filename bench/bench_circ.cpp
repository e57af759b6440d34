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
// Then the desk's returns as whole actions (a return with a fine, and one
// that hands the copy to a waiting requester): the desk's own routine with
// every statement, procedure call and commit, its window never drawn, with
// the number of statements it sent; the rows it changed are written back
// after each run.
//
// bench_circ --sqlite FILE [--schema NAME] [--backend sqlite|postgresql|both] [--runs N]
// The library is the one vorlex-demo builds (scripts/bench desk builds it).

#include "bench/benchsupport.h"
#include "circrules/circrules.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/frmConsign.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/holdloansignature.h"
#include "core/libdb.h"
#include "platform/ui/messageseam.h"
#include "shell/mainsettings.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSqlField>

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

double warmBest(int runs, const std::function<void()>& work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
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

// ---- The desk's returns, as whole actions ------------------------------------

// Answers every box of the desk at once with OK, so that an action is timed
// without anyone reading its notices.
class AnswerEveryBox : public ui::MessageSeam {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest&) override { return ui::MessageAnswer::Ok; }
    ui::InputAnswer inputBox(const ui::InputRequest&) override { return ui::InputAnswer::cancel(); }
    int runModal(QDialog&) override { return QDialog::Accepted; }
};

// The rows of a table that an action may change, read through the bare
// driver before it and written back after it: rows the action may add or
// remove are deleted and inserted again; rows other tables refer to (key
// given) keep their row and get their values back.
struct Snapshot {
    QString table;
    QString where;
    std::vector<QSqlRecord> rows;
    QString key = {};
};

Snapshot takeSnapshot(QSqlDatabase& database, const QString& table, const QString& where, const QString& key = {})
{
    Snapshot snapshot{table, where, {}, key};
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where))
        qFatal("bench_circ: %s", qPrintable(query.lastError().text()));
    while (query.next())
        snapshot.rows.push_back(query.record());
    return snapshot;
}

void restoreSnapshots(QSqlDatabase& database, const std::vector<Snapshot>& snapshots)
{
    if (!database.transaction())
        qFatal("bench_circ: %s", qPrintable(database.lastError().text()));
    QSqlQuery query(database);
    for (const Snapshot& snapshot : snapshots) {
        if (!snapshot.key.isEmpty()) {
            for (const QSqlRecord& row : snapshot.rows) {
                QStringList assignments;
                for (int i = 0; i < row.count(); ++i)
                    assignments << row.fieldName(i) + QStringLiteral(" = ?");
                query.prepare(QStringLiteral("UPDATE ") + snapshot.table + QStringLiteral(" SET ") +
                              assignments.join(u',') + QStringLiteral(" WHERE ") + snapshot.key + QStringLiteral(" = ?"));
                for (int i = 0; i < row.count(); ++i)
                    query.addBindValue(row.value(i));
                query.addBindValue(row.value(snapshot.key));
                if (!query.exec())
                    qFatal("bench_circ: restoring %s: %s", qPrintable(snapshot.table), qPrintable(query.lastError().text()));
            }
            continue;
        }
        if (!query.exec(QStringLiteral("DELETE FROM ") + snapshot.table + QStringLiteral(" WHERE ") + snapshot.where))
            qFatal("bench_circ: %s", qPrintable(query.lastError().text()));
        for (const QSqlRecord& row : snapshot.rows) {
            QStringList names;
            QStringList marks;
            for (int i = 0; i < row.count(); ++i) {
                names << row.fieldName(i);
                marks << QStringLiteral("?");
            }
            query.prepare(QStringLiteral("INSERT INTO ") + snapshot.table + u'(' + names.join(u',') +
                          QStringLiteral(") VALUES (") + marks.join(u',') + u')');
            for (int i = 0; i < row.count(); ++i)
                query.addBindValue(row.value(i));
            if (!query.exec())
                qFatal("bench_circ: restoring %s: %s", qPrintable(snapshot.table), qPrintable(query.lastError().text()));
        }
    }
    database.commit();
}

// A lent copy for a return: its barcode, property number, borrower, home and
// title, and a location whose returns its home takes.
struct ReturnCopy {
    QString barcode;
    QString propNo;
    QString reader;
    QString home;
    QString callNo;
    QString returnedAt;
    QString circType;
    QString titleGrade;
};

ReturnCopy pickReturnCopy(QSqlDatabase& database, const QString& today, bool overdue)
{
    const QStringList row = bareRow(
        database,
        QStringLiteral("SELECT i.bar_code, i.prop_no, l.cert_id, i.location, i.call_no, ll.ret_location, "
                       "c.circ_type_code, c.lend_grd FROM lend_lst l, item i, location_lst ll, call_no_lst c "
                       "WHERE l.prop_no = i.prop_no AND ll.location = i.location AND c.call_no = i.call_no "
                       "AND i.book_lend_flag = '1' AND substr(l.lend_date, 1, 10) < ") +
            q(today) + (overdue ? QStringLiteral(" AND substr(l.norm_ret_date, 1, 10) < ") + q(today) : QString()) +
            QStringLiteral(" AND ll.ret_location IS NOT NULL AND ll.ret_location <> '' "
                           "AND EXISTS (SELECT 1 FROM reader_cert rc WHERE rc.cert_id = l.cert_id) "
                           "AND NOT EXISTS (SELECT 1 FROM preg_lst p WHERE p.call_no = i.call_no AND p.location = i.location "
                           "AND p.preg_end_date >= ") +
            q(today) + QStringLiteral(") ORDER BY i.prop_no") + (overdue ? QString() : QStringLiteral(" DESC")) +
            QStringLiteral(" LIMIT 1"));
    return {row[0], row[1], row[2], row[3], row[4], row[5].split(u',').value(0), row[6], row[7]};
}

// A reader who may be handed the copy: registered, with a valid card, no
// debt, violation or loan, no request for the title, a lending grade not
// below the title's, and a rule for the copy that keeps no shelf copy back.
QString pickRequester(QSqlDatabase& database, const QString& today, const ReturnCopy& copy)
{
    QSqlQuery query(database);
    const QString sql =
        QStringLiteral("SELECT r.cert_id, r.redr_type_code, r.lend_grd FROM reader r, reader_cert c "
                       "WHERE c.cert_id = r.cert_id AND c.cert_flag = '1' AND r.redr_flag = '1' "
                       "AND (r.debt_flag IS NULL OR r.debt_flag < 0.1) AND (r.volt_flag IS NULL OR r.volt_flag IN ('0', '')) "
                       "AND c.bgn_date <= ") +
        q(today) + QStringLiteral(" AND c.end_date >= ") + q(today) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.cert_id = r.cert_id) "
                       "AND NOT EXISTS (SELECT 1 FROM relegate_lst q WHERE q.cert_id = r.cert_id AND q.call_no = ") +
        q(copy.callNo) + QStringLiteral(") ORDER BY r.cert_id LIMIT 500");
    if (!query.exec(sql))
        qFatal("bench_circ: %s", qPrintable(query.lastError().text()));
    while (query.next()) {
        if (query.value(2).toString() < copy.titleGrade)
            continue;
        const qint16 rule = FindCircRuleIndex(copy.home, copy.circType, query.value(1).toString());
        if (rule < 0 || gvarCircRule(rule + 2, 30).toDouble() >= 1 || gvarCircRule(rule + 2, 5).toDouble() < 1 ||
            gvarCircRule(rule + 2, 4).toDouble() < 1)
            continue;
        return query.value(0).toString();
    }
    qFatal("bench_circ: no reader may be handed copy %s", qPrintable(copy.propNo));
}

// Times ReturnAtConsignDesk as the Enter of the return box runs it: every
// query, statement and procedure call and every commit, no drawing (the desk
// is never shown) and no one reading its boxes. The library is restored
// after each run from snapshots of every row the return may change.
void measureDeskReturns(QSqlDatabase& database, int runs)
{
    AnswerEveryBox answerer;
    ui::ScopedMessageSeam installed{answerer};
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationList(-1) != 0)
        qFatal("bench_circ: the tables loaded at login: %s", qPrintable(LastError.gstrErrDesc));
    gstrWorkerNo = bareRow(database, QStringLiteral("SELECT wkr_no FROM lib_worker ORDER BY wkr_no LIMIT 1"))[0];
    gintFineReturn = 0;
    gintReturnClear = 1;
    const QString today = LIB_GetServerDate().left(10);
    QPointer<frmConsign> desk = new frmConsign;
    desk->RunDeskCommand(QStringLiteral("Return"));

    struct Action {
        const char* name;
        bool handOver;
    };
    std::printf("%-42s %10s %11s  %s\n", "desk action", "best ms", "statements", "under 20 ms");
    for (const Action& action : {Action{"return with a fine", false}, Action{"return handed to the next requester", true}}) {
        const ReturnCopy copy = pickReturnCopy(database, today, !action.handOver);
        QString requester;
        if (action.handOver) {
            // The desk stands on another campus than the copy's home.
            gstrLocation = bareRow(database, QStringLiteral("SELECT location FROM location_lst WHERE location <> ") +
                                                 q(copy.home) + QStringLiteral(" ORDER BY location LIMIT 1"))[0];
            gvarLocationProperty = SelectResult();
            LIB_DB_Select(QStringLiteral("SELECT 'another campus' FROM dual"), gvarLocationProperty, 0);
            requester = pickRequester(database, today, copy);
        } else {
            gstrLocation = copy.returnedAt;
            LIB_DB_Select(QStringLiteral("SELECT location_property FROM location_lst WHERE location = ") + q(copy.home),
                          gvarLocationProperty, 0);
        }
        const QString readers = QStringLiteral("cert_id IN (") + q(copy.reader) + u',' + q(requester) + u')';
        double best = 1e18;
        qint64 statements = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<Snapshot> before = {
                takeSnapshot(database, QStringLiteral("lend_lst"), QStringLiteral("prop_no = ") + q(copy.propNo)),
                takeSnapshot(database, QStringLiteral("lend_hist"), QStringLiteral("prop_no_f = ") + q(copy.propNo)),
                takeSnapshot(database, QStringLiteral("exceed_fine_lst"), QStringLiteral("prop_no = ") + q(copy.propNo)),
                takeSnapshot(database, QStringLiteral("reader"), readers, QStringLiteral("cert_id")),
                takeSnapshot(database, QStringLiteral("item"), QStringLiteral("prop_no = ") + q(copy.propNo), QStringLiteral("prop_no")),
                takeSnapshot(database, QStringLiteral("call_no_lst"), QStringLiteral("call_no = ") + q(copy.callNo),
                             QStringLiteral("call_no")),
                takeSnapshot(database, QStringLiteral("wkr_job_qty"), QStringLiteral("wkr_no_f = ") + q(gstrWorkerNo)),
                takeSnapshot(database, QStringLiteral("relegate_arri_lst"), QStringLiteral("prop_no = ") + q(copy.propNo)),
                takeSnapshot(database, QStringLiteral("relegate_lst"), QStringLiteral("call_no = ") + q(copy.callNo)),
                takeSnapshot(database, QStringLiteral("preg_arri_lst"), QStringLiteral("prop_no = ") + q(copy.propNo)),
            };
            if (action.handOver) {
                QSqlQuery insert(database);
                if (!insert.exec(QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, "
                                                "relegate_date, relegate_keep_days, relegate_end_date, relegate_location, "
                                                "wkr_no, relegate_flag, rele_key_no, rele_send_addr) VALUES (") +
                                 q(requester) + u',' + q(copy.callNo) + u',' + q(copy.home) + QStringLiteral(", 999, ") +
                                 q(today + QStringLiteral("08:00:00")) + QStringLiteral(", 15, '2099-12-31', ") +
                                 q(gstrLocation) + u',' + q(gstrWorkerNo) + QStringLiteral(", '0', 999999990, '')")))
                    qFatal("bench_circ: %s", qPrintable(insert.lastError().text()));
            }
            desk->txtReturnBook->setText(copy.barcode);
            const qint64 sentBefore = LIB_DB_StatementsSent();
            QElapsedTimer timer;
            timer.start();
            const qint16 result = desk->ReturnAtConsignDesk();
            best = std::min(best, timer.nsecsElapsed() / 1e6);
            statements = LIB_DB_StatementsSent() - sentBefore;
            if (result != 0)
                qFatal("bench_circ: the return of %s failed: %s", qPrintable(copy.barcode), qPrintable(LastError.gstrErrDesc));
            if (action.handOver &&
                bareRow(database, QStringLiteral("SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag = '1' "
                                                 "AND prop_no = ") + q(copy.propNo) + QStringLiteral(" AND cert_id = ") +
                                      q(requester))[0] != QLatin1String("1"))
                qFatal("bench_circ: copy %s was not handed to %s", qPrintable(copy.propNo), qPrintable(requester));
            restoreSnapshots(database, before);
        }
        std::printf("%-42s %10.2f %11lld  %s\n", action.name, best, static_cast<long long>(statements),
                    best < 20 ? "yes" : "NO");
        std::fflush(stdout);
    }
    delete desk;
    gvarLocationProperty = SelectResult();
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
        const double layer = warmBest(runs, write.layer);
        if (write.bare.isEmpty()) {
            std::printf("%-42s %10.2f %10s %7s  %s\n", write.name, layer, "-", "-", layer < 20 ? "yes" : "NO");
            continue;
        }
        const double bare = warmBest(runs, [&] { bareWrite(database, write.bare); });
        std::printf("%-42s %10.2f %10.2f %7.2f  %s\n", write.name, layer, bare, layer / bare, layer < 20 ? "yes" : "NO");
    }
    std::printf("\n== %s: the desk's returns as whole actions, best of %d warm, restored\n", qPrintable(target.label), runs);
    measureDeskReturns(database, runs);
    gOraDatabase.reset();
    gOraSession.reset();
    bench::CloseBareDatabase(database);
}

}  // namespace

int main(int argc, char** argv)
{
    // The desk's actions run on its window, which is never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
