// Times the writes of one scan at a desk on a library of a million copies:
// a consignment request taken into its title's queue, an ordinary loan, a
// return with a fine, and a hold loan signed as the allocation desk signs it.
// Each runs as the desks run it (the records routine or the server procedure
// through LIB_DB_CallProc, in a transaction) and, for comparison, as the bare
// driver would write the same rows with plain statements in a transaction.
// Both are rolled back, so the library is the same after the run. One line
// per write: the median, p90 and best warm time of each and the ratio of
// the medians. Target: every write of a scan under 20 ms through the layer,
// on its median run.
//
// Last the fine dialog's preparation for a reader with three unpaid fines
// and for one with 200, and its settlement (with points) and waiver of
// three fines (section "the fine dialog" below).
//
// Then the desk's lending actions whole, as a scan at the lending desk runs
// them (every statement, the procedure calls and the commit, no window
// drawing): an ordinary loan and the pick-up of an arrived consignment, each
// timed and then put back row by row, with the number of calls it made to
// the server (LIB_DB_ServerCalls: statements, procedures, begins, commits);
// then the return with a fine and the return that hands the copy to the next
// requester (alone, and first of a queue of 1,000 and of 10), the same way;
// then the allocation desk's allocation of a copy to the first of a queue of
// 1,000 and of 10 requests, the consignment desk's hand-over of it to the
// same queues (each under 10 ms on PostgreSQL and 3 ms on SQLite: the cost
// must not grow with the queue), and a reader's own cancel of the first
// request of a queue of 1,000 at the desk; last the arrival manager's
// waiting list and its release of the expired holds.
//
// Last of all the slip preview: 200 fine slips composed and shown, and the
// switch to two a row (section "the slips" below).
//
// bench_circ --sqlite FILE [--schema NAME] [--backend sqlite|postgresql|both] [--runs N]
//            [--only queues|fines|slips]
// (--only queues: the returns, the allocations and the cancel alone; --only
// fines: the fine dialog's preparation, settlement and waiver alone; --only
// slips: the slip preview alone)
// The library is the one vorlex-demo builds (scripts/bench desk builds it).

#include "bench/benchsupport.h"
#include "circrules/circrules.h"
#include "consign/allocation/allocation.h"
#include "consign/allocation/frmFindManage.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/handover.h"
#include "consign/desk/frmConsign.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/formhelpers.h"
#include "core/holdloansignature.h"
#include "fines/frmLendFine.h"
#include "fines/frmPrtABF.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "platform/ui/grid.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/currentreader.h"
#include "shell/mainsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QSignalBlocker>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using bench::Target;

// One action's line: its timings (median, p90, best), the statements of a
// run and whether the median stays under the target.
void printAction(const char* name, const std::vector<double>& samples, qint64 calls, double targetMs)
{
    const bench::Timing timing = bench::Summarise(samples);
    std::printf("%-42s %-44s %11lld  %s\n", name, qPrintable(bench::TimingText(timing)), static_cast<long long>(calls),
                timing.median < targetMs ? "yes" : "NO");
}

// The heading of a table of actions.
void printActionHeading(const char* target)
{
    std::printf("%-42s %-44s %11s  %s\n", "action", "time", "statements", target);
}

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


// ---- The desk's lending actions, whole ------------------------------------

// Rows of one table saved and written back after an action, on the desk's
// own session (a second connection would wait for its locks): by deleting
// what the condition finds now and inserting the saved rows (for rows
// nothing refers to), or by writing every saved column back over the row of
// the same key.
struct SavedRows {
    QString table;
    QString where;
    QString key;  // empty: delete and insert again
    db::Rowset rows;
};

SavedRows saveRows(QSqlDatabase&, const QString& table, const QString& where, const QString& key = {})
{
    return {table, where, key,
            gOraDatabase->connection().Query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where)};
}

void restoreRows(QSqlDatabase&, const std::vector<SavedRows>& all)
{
    db::Connection& session = gOraDatabase->connection();
    session.Begin();
    for (const SavedRows& saved : all) {
        if (saved.key.isEmpty())
            session.Execute(QStringLiteral("DELETE FROM ") + saved.table + QStringLiteral(" WHERE ") + saved.where);
        for (qsizetype r = 0; r < saved.rows.rowCount; ++r) {
            QStringList columns;
            QStringList marks;
            db::BindList binds;
            Variant keyValue;
            for (qsizetype c = 0; c < static_cast<qsizetype>(saved.rows.columns.size()); ++c) {
                const QString name = saved.rows.columns[static_cast<size_t>(c)].name.toLower();
                const QString bind = QStringLiteral("c%1").arg(c);
                columns.append(name);
                marks.append(saved.key.isEmpty() ? u':' + bind : name + QStringLiteral(" = :") + bind);
                binds.push_back({bind, saved.rows.value(r, c)});
                if (name == saved.key)
                    keyValue = saved.rows.value(r, c);
            }
            if (saved.key.isEmpty()) {
                session.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(saved.table, columns.join(u','), marks.join(u',')),
                                binds);
            } else {
                binds.push_back({QStringLiteral("k"), keyValue});
                session.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :k").arg(saved.table, marks.join(u','), saved.key),
                                binds);
            }
        }
    }
    session.Commit();
}

// On PostgreSQL the rows a run wrote and put back leave dead versions in
// the requests' table, a thousand a run; vacuumed after each run, the next
// one meets the table as a library's desks leave it, not 20 runs of churn.
void settleRequests()
{
    db::Connection& session = gOraDatabase->connection();
    if (session.backend() == db::Backend::Postgres)
        session.Execute(QStringLiteral("VACUUM relegate_lst"));
}

qint64 countOf(const QString& sql)
{
    return gOraDatabase->connection().Query(sql).value(0, 0).toLong();
}

struct LendingAction {
    const char* name;
    QString barcode;
    std::function<std::vector<SavedRows>()> save;
    std::function<bool()> done;  // the action made its change
};

// The reader of the card loaded at the desk; true when the desk took them.
bool loadReader(frmConsign& desk, const QString& card)
{
    desk.txtReader->setText(card);
    return desk.LoadConsignReader() == 0;
}

bool gridHolds(frmConsign& desk, const QString& barcode)
{
    for (int row = 1; row <= desk.spdLendBook->MaxRows(); ++row) {
        if (desk.spdLendBook->TextMatrix(row, 1) == barcode)
            return true;
    }
    return false;
}

// One run: the scan timed as the desk's Enter handler runs it, then the rows
// put back. The time in ms, the layer's calls in calls.
double runAction(QSqlDatabase& database, frmConsign& desk, const LendingAction& action, qint64& calls)
{
    const std::vector<SavedRows> saved = action.save();
    desk.txtLendBook->setText(action.barcode);
    const qint64 callsBefore = LIB_DB_ServerCalls();
    QElapsedTimer timer;
    timer.start();
    desk.LendArrivedConsignment();
    const double ms = timer.nsecsElapsed() / 1e6;
    calls = LIB_DB_ServerCalls() - callsBefore;
    const bool changed = action.done();
    restoreRows(database, saved);
    return changed ? ms : -1;
}

void measureLending(const Target& target, QSqlDatabase& database, int runs)
{
    const QString worker = bareRow(database, QStringLiteral("SELECT wkr_no FROM lib_worker ORDER BY wkr_no LIMIT 1"))[0];
    gstrWorkerNo = worker;
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0)
        qFatal("bench_circ: the login's tables");
    const QString today = LIB_GetEnv(1).toText();

    // Every box and dialog of the desk answered at once, and counted.
    ui::ScriptedMessages answers;
    ui::ScopedMessageSeam installed(answers);
    QPointer<frmConsign> desk = new frmConsign;
    desk->m_intDeskMode = frmConsign::ModeLend;

    std::printf("\n== %s: the desk's lending actions, %d warm runs, each put back (judged on the median)\n",
                qPrintable(target.label), runs);
    printActionHeading("under 20 ms");
    const auto report = [&](const char* name, const LendingAction* action) {
        if (!action) {
            std::printf("%-42s %10s %11s  %s\n", name, "-", "-", "no case found in the library");
            return;
        }
        std::vector<double> samples;
        qint64 calls = 0;
        for (int i = 0; i < runs; ++i) {
            const double ms = runAction(database, *desk, *action, calls);
            if (ms < 0)
                qFatal("bench_circ: %s made no change on run %d", name, i + 1);
            samples.push_back(ms);
        }
        printAction(name, samples, calls, 20);
    };

    // A pick-up: an arrival waiting within its keep period whose reader the
    // desk at the pick-up location loads with the copy in the loans grid.
    std::optional<LendingAction> pickUp;
    {
        QSqlQuery arrivals(database);
        arrivals.exec(QStringLiteral("SELECT a.cert_id, a.prop_no, a.relegate_location, i.bar_code, c.redr_cert_id "
                                     "FROM relegate_arri_lst a, item i, reader_cert c WHERE a.prop_no = i.prop_no "
                                     "AND a.cert_id = c.cert_id AND c.cert_flag = '1' AND a.relegate_end_flag < '3' "
                                     "AND i.book_lend_flag = '3' AND a.relegate_keep_end_date >= ") +
                      q(today) + QStringLiteral(" ORDER BY a.prop_no LIMIT 40"));
        while (!pickUp && arrivals.next()) {
            const QString reader = arrivals.value(0).toString();
            const QString copy = arrivals.value(1).toString();
            gstrLocation = arrivals.value(2).toString();
            LoadLocationProperty();
            if (!loadReader(*desk, arrivals.value(4).toString()) || !gridHolds(*desk, arrivals.value(3).toString()))
                continue;
            LendingAction action{"pick-up of an arrived consignment", arrivals.value(3).toString(),
                                 [&database, reader, copy] {
                                     return std::vector<SavedRows>{
                                         saveRows(database, "lend_lst", "prop_no = " + q(copy), "prop_no"),
                                         saveRows(database, "item", "prop_no = " + q(copy), "prop_no"),
                                         saveRows(database, "relegate_arri_lst", "prop_no = " + q(copy))};
                                 },
                                 [reader, copy] {
                                     return countOf("SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag = '3' AND "
                                                    "relegate_lend_date IS NOT NULL AND cert_id = " + q(reader) +
                                                    " AND prop_no = " + q(copy)) > 0 &&
                                            countOf("SELECT count(*) FROM item WHERE book_lend_flag = '1' AND prop_no = " +
                                                    q(copy)) > 0;
                                 }};
            qint64 calls = 0;
            if (runAction(database, *desk, action, calls) >= 0)
                pickUp = action;
        }
    }
    report("pick-up of an arrived consignment", pickUp ? &*pickUp : nullptr);

    // An ordinary loan: a reader the desk loads, and a copy on the shelf
    // without an attachment that the checks let the reader borrow.
    std::optional<LendingAction> loan;
    {
        gstrLocation = bareRow(database, QStringLiteral("SELECT location FROM location_lst ORDER BY location LIMIT 1"))[0];
        LoadLocationProperty();
        QSqlQuery readers(database);
        readers.exec(QStringLiteral("SELECT r.cert_id, c.redr_cert_id FROM reader r, reader_cert c WHERE r.cert_id = c.cert_id "
                                    "AND c.cert_flag = '1' AND r.redr_flag = '1' AND c.end_date >= ") +
                     q(today) + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.cert_id = r.cert_id) "
                                               "ORDER BY r.cert_id LIMIT 20"));
        QString reader;
        while (readers.next()) {
            if (loadReader(*desk, readers.value(1).toString())) {
                reader = readers.value(0).toString();
                break;
            }
        }
        QSqlQuery copies(database);
        copies.exec(QStringLiteral("SELECT prop_no, bar_code, call_no FROM item WHERE book_lend_flag = '0' AND book_stat_code = '41' "
                                   "AND (attachment IS NULL OR attachment = '') ORDER BY prop_no DESC LIMIT 40"));
        while (!reader.isEmpty() && !loan && copies.next()) {
            const QString copy = copies.value(0).toString();
            const QString callNo = copies.value(2).toString();
            LendingAction action{"ordinary loan at the desk", copies.value(1).toString(),
                                 [&database, reader, copy, callNo, worker] {
                                     return std::vector<SavedRows>{
                                         saveRows(database, "lend_lst", "prop_no = " + q(copy)),
                                         saveRows(database, "lend_hist", "prop_no_f = " + q(copy)),
                                         saveRows(database, "wkr_job_qty", "wkr_no_f = " + q(worker)),
                                         saveRows(database, "preg_arri_lst", "prop_no = " + q(copy)),
                                         saveRows(database, "item", "prop_no = " + q(copy), "prop_no"),
                                         saveRows(database, "reader", "cert_id = " + q(reader), "cert_id"),
                                         saveRows(database, "call_no_lst", "call_no = " + q(callNo), "call_no")};
                                 },
                                 [reader, copy] {
                                     return countOf("SELECT count(*) FROM lend_lst WHERE cert_id = " + q(reader) +
                                                    " AND prop_no = " + q(copy)) > 0;
                                 }};
            qint64 calls = 0;
            if (runAction(database, *desk, action, calls) >= 0)
                loan = action;
        }
    }
    report("ordinary loan at the desk", loan ? &*loan : nullptr);
    QStringList answered;
    for (const ui::MessageRequest& box : answers.messages())
        answered.append(box.code.isEmpty() ? box.text : box.code);
    for (const ui::ShownDialog& dialog : answers.dialogs())
        answered.append(dialog.objectName);
    std::printf("(answered on the way, while choosing the cases and in the runs: %s)\n", qPrintable(answered.join(QStringLiteral(", "))));
    LIB_UnloadForm(desk);
    delete desk.data();
}

// ---- The desk's returns, whole ----------------------------------------------

// A lent copy for a return: its barcode, property number, borrower, home,
// title, a location whose returns its home takes, and the title's
// circulation type and lending grade.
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

// A loan made before today without an attachment, of a title no reservation
// waits for at the copy's home; overdue for the return with a fine.
ReturnCopy pickReturnCopy(QSqlDatabase& database, const QString& today, bool overdue)
{
    const QStringList row = bareRow(
        database,
        QStringLiteral("SELECT i.bar_code, i.prop_no, l.cert_id, i.location, i.call_no, ll.ret_location, "
                       "c.circ_type_code, c.lend_grd FROM lend_lst l, item i, location_lst ll, call_no_lst c "
                       "WHERE l.prop_no = i.prop_no AND ll.location = i.location AND c.call_no = i.call_no "
                       "AND i.book_lend_flag = '1' AND (l.attachment IS NULL OR l.attachment = '') "
                       "AND substr(l.lend_date, 1, 10) < ") +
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

// The return as the Enter of the return box runs it: a return with a fine
// at a desk of the copy's campus, and a return at a desk of another campus
// that hands the copy to a requester waiting at its home. Each run is timed
// with the layer's calls counted, then every row the return may change is
// put back (and the request made for the run removed).
void measureReturns(const Target& target, QSqlDatabase& database, int runs)
{
    gstrWorkerNo = bareRow(database, QStringLiteral("SELECT wkr_no FROM lib_worker ORDER BY wkr_no LIMIT 1"))[0];
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationList(-1) != 0)
        qFatal("bench_circ: the login's tables");
    gintFineReturn = 0;
    gintReturnClear = 1;
    const QString today = LIB_GetEnv(1).toText();
    ui::ScriptedMessages answers;
    ui::ScopedMessageSeam installed(answers);
    QPointer<frmConsign> desk = new frmConsign;
    desk->RunDeskCommand(QStringLiteral("Return"));

    std::printf("\n== %s: the desk's returns, %d warm runs, each put back (judged on the median)\n", qPrintable(target.label),
                runs);
    printActionHeading("under 20 ms");
    // The return that hands the copy on: to a lone requester, and to the
    // first of a queue of 1,000 and of 10, whose cost must not grow with the
    // queue.
    const struct {
        const char* name;
        bool handOver;
        int queue;  // the requests of other readers behind the requester
    } cases[] = {{"return with a fine", false, 0},
                 {"return handed to the next requester", true, 0},
                 {"return handed on, a queue of 1,000", true, 999},
                 {"return handed on, a queue of 10", true, 9}};
    for (const auto& returnCase : cases) {
        const char* name = returnCase.name;
        const bool handOver = returnCase.handOver;
        const ReturnCopy copy = pickReturnCopy(database, today, !handOver);
        QString requester;
        QStringList behind;
        if (handOver) {
            // The desk stands on a campus no location belongs to: every
            // copy is another campus's there.
            gstrLocation = bareRow(database, QStringLiteral("SELECT location FROM location_lst WHERE location <> ") +
                                                 q(copy.home) + QStringLiteral(" ORDER BY location LIMIT 1"))[0];
            LIB_DB_Select(QStringLiteral("SELECT 'another campus' FROM dual"), gvarLocationProperty, 0);
            requester = pickRequester(database, today, copy);
            if (returnCase.queue > 0) {
                QSqlQuery others(database);
                if (!others.exec(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id NOT IN (") + q(requester) + u',' +
                                 q(copy.reader) + QStringLiteral(") ORDER BY cert_id LIMIT ") +
                                 QString::number(returnCase.queue)))
                    qFatal("bench_circ: %s", qPrintable(others.lastError().text()));
                while (others.next())
                    behind.append(others.value(0).toString());
            }
        } else {
            gstrLocation = copy.returnedAt;
            LIB_DB_Select(QStringLiteral("SELECT location_property FROM location_lst WHERE location = ") + q(copy.home),
                          gvarLocationProperty, 0);
        }
        std::vector<double> samples;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<SavedRows> saved = {
                saveRows(database, "lend_lst", "prop_no = " + q(copy.propNo)),
                saveRows(database, "lend_hist", "prop_no_f = " + q(copy.propNo)),
                saveRows(database, "exceed_fine_lst", "prop_no = " + q(copy.propNo)),
                saveRows(database, "relegate_arri_lst", "prop_no = " + q(copy.propNo)),
                saveRows(database, "relegate_lst", "call_no = " + q(copy.callNo)),
                saveRows(database, "preg_arri_lst", "prop_no = " + q(copy.propNo)),
                saveRows(database, "wkr_job_qty", "wkr_no_f = " + q(gstrWorkerNo)),
                saveRows(database, "item", "prop_no = " + q(copy.propNo), "prop_no"),
                saveRows(database, "call_no_lst", "call_no = " + q(copy.callNo), "call_no"),
                saveRows(database, "reader", "cert_id IN (" + q(copy.reader) + u',' + q(requester) + u')', "cert_id")};
            if (handOver) {
                db::Connection& session = gOraDatabase->connection();
                session.Begin();
                session.Execute(QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, "
                                               "relegate_date, relegate_keep_days, relegate_end_date, relegate_location, "
                                               "wkr_no, relegate_flag, rele_key_no, rele_send_addr) VALUES (") +
                                q(requester) + u',' + q(copy.callNo) + u',' + q(copy.home) +
                                (behind.isEmpty() ? QStringLiteral(", 999, ") : QStringLiteral(", 1, ")) +
                                q(today + QStringLiteral("08:00:00")) + QStringLiteral(", 15, '2099-12-31', ") +
                                q(gstrLocation) + u',' + q(gstrWorkerNo) + QStringLiteral(", '0', 999999990, '')"));
                for (qsizetype i = 0; i < behind.size(); ++i) {
                    session.Execute(QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, "
                                                   "relegate_date, relegate_keep_days, relegate_end_date, relegate_location, "
                                                   "wkr_no, relegate_flag, rele_key_no, rele_send_addr) VALUES (") +
                                    q(behind[i]) + u',' + q(copy.callNo) + u',' + q(copy.home) + u',' +
                                    QString::number(i + 2) + u',' + q(today + QStringLiteral("08:00:00")) +
                                    QStringLiteral(", 15, '2099-12-31', ") + q(gstrLocation) + u',' + q(gstrWorkerNo) +
                                    QStringLiteral(", '0', ") + QString::number(999980000 + i) + QStringLiteral(", '')"));
                }
                session.Commit();
            }
            desk->txtReturnBook->setText(copy.barcode);
            const qint64 callsBefore = LIB_DB_ServerCalls();
            QElapsedTimer timer;
            timer.start();
            const qint16 result = desk->ReturnAtConsignDesk();
            samples.push_back(timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - callsBefore;
            const bool done =
                result == 0 &&
                (!handOver || countOf("SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag = '1' AND prop_no = " +
                                      q(copy.propNo) + " AND cert_id = " + q(requester)) == 1);
            restoreRows(database, saved);
            settleRequests();
            if (!done)
                qFatal("bench_circ: %s of %s made no change on run %d", name, qPrintable(copy.barcode), run + 1);
        }
        printAction(name, samples, calls, 20);
        std::fflush(stdout);
    }
    LIB_UnloadForm(desk);
    delete desk.data();
    gvarLocationProperty = SelectResult();
}

// ---- The allocation desk's allocation, whole ------------------------------

// A copy on the shelf at its home without an attachment, of a title no open
// request waits for there, and a reader who may be given it, first of a
// queue of 1,000 (or 10) requests of other readers. The allocation of the
// copy is timed as the desk's scan runs it (the walk, the checks, the signed
// hold loan, the arrival, the request closed and the requests behind moved
// up), then every row it changed is put back; the consignment desk's
// hand-over of the same copy to the same queue (the walk the desk runs after
// a return, with the requester's rows deleted) the same way. The time must
// not grow with the queue: both under 10 ms on PostgreSQL and 3 ms on
// SQLite, on the median, for either queue.
void measureAllocation(const Target& target, QSqlDatabase& database, int runs)
{
    gstrWorkerNo = bareRow(database, QStringLiteral("SELECT wkr_no FROM lib_worker ORDER BY wkr_no LIMIT 1"))[0];
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationList(-1) != 0)
        qFatal("bench_circ: the login's tables");
    const QString today = LIB_GetEnv(1).toText();
    const QStringList row = bareRow(
        database,
        QStringLiteral("SELECT i.bar_code, i.prop_no, '', i.location, i.call_no, '', c.circ_type_code, c.lend_grd "
                       "FROM item i, call_no_lst c WHERE c.call_no = i.call_no AND i.book_lend_flag = '0' "
                       "AND i.book_stat_code = '41' AND (i.attachment IS NULL OR i.attachment = '') "
                       "AND NOT EXISTS (SELECT 1 FROM relegate_lst r WHERE r.call_no = i.call_no AND r.relegate_flag = '0') "
                       "ORDER BY i.prop_no DESC LIMIT 1"));
    const ReturnCopy copy{row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]};
    gstrLocation = copy.home;
    const QString requester = pickRequester(database, today, copy);
    QSqlQuery others(database);
    if (!others.exec(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id <> ") + q(requester) +
                     QStringLiteral(" ORDER BY cert_id LIMIT 999")))
        qFatal("bench_circ: %s", qPrintable(others.lastError().text()));
    QStringList queue = {requester};
    while (others.next())
        queue.append(others.value(0).toString());
    // The requester first, then length - 1 others.
    const auto writeQueue = [&](qsizetype length) {
        db::Connection& session = gOraDatabase->connection();
        session.Begin();
        for (qsizetype i = 0; i < std::min(length, queue.size()); ++i) {
            session.Execute(QStringLiteral("INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, "
                                           "relegate_date, relegate_keep_days, relegate_end_date, relegate_location, "
                                           "wkr_no, relegate_flag, rele_key_no, rele_send_addr) VALUES (") +
                            q(queue[i]) + u',' + q(copy.callNo) + u',' + q(copy.home) + u',' + QString::number(i + 1) +
                            u',' + q(today + QStringLiteral("08:00:00")) + QStringLiteral(", 15, '2099-12-31', ") +
                            q(copy.home) + u',' + q(gstrWorkerNo) + QStringLiteral(", '0', ") +
                            QString::number(999000000 + i) + QStringLiteral(", NULL)"));
        }
        session.Commit();
    };
    const auto saveAllocated = [&] {
        return std::vector<SavedRows>{
            saveRows(database, "lend_lst", "prop_no = " + q(copy.propNo)),
            saveRows(database, "lend_hist", "prop_no_f = " + q(copy.propNo)),
            saveRows(database, "relegate_arri_lst", "prop_no = " + q(copy.propNo)),
            saveRows(database, "relegate_lst", "call_no = " + q(copy.callNo)),
            // Today's lines of the copy, found by the log's date index: the
            // copy's every line by a scan of the whole log would pass the
            // library's log through SQLite's page cache before each run and
            // leave the desk's pages out of it, as no desk's day does.
            saveRows(database, "log_detl", "log_date = " + q(today) + " AND prop_no = " + q(copy.propNo)),
            saveRows(database, "wkr_job_qty", "wkr_no_f = " + q(gstrWorkerNo)),
            saveRows(database, "item", "prop_no = " + q(copy.propNo), "prop_no"),
            saveRows(database, "call_no_lst", "call_no = " + q(copy.callNo), "call_no"),
            saveRows(database, "reader", "cert_id = " + q(requester), "cert_id")};
    };
    // The requester got the copy and the one behind him is first now.
    const auto allocatedToRequester = [&](const QString& allocatedTo) {
        return allocatedTo == requester &&
               countOf("SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag = '1' AND prop_no = " +
                       q(copy.propNo) + " AND cert_id = " + q(requester)) == 1 &&
               countOf("SELECT count(*) FROM relegate_lst WHERE relegate_flag = '0' AND relegate_no = 1 "
                       "AND call_no = " + q(copy.callNo)) == 1;
    };
    ui::ScriptedMessages answers;
    ui::ScopedMessageSeam installed(answers);

    const bool sqlite = !target.sqlitePath.isEmpty();
    const double queueTarget = sqlite ? 3 : 10;
    std::printf("\n== %s: the allocation desk, %d warm runs, each put back (judged on the median)\n",
                qPrintable(target.label), runs);
    printActionHeading(sqlite ? "under 3 ms" : "under 10 ms");
    const struct {
        qsizetype length;
        const char* allocationName;
        const char* handOverName;
    } lengths[] = {
        {1000, "allocation, a queue of 1,000", "desk's hand-over, a queue of 1,000"},
        {10, "allocation, a queue of 10", "desk's hand-over, a queue of 10"},
    };
    for (const auto& length : lengths) {
        std::vector<double> allocations;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<SavedRows> saved = saveAllocated();
            writeQueue(length.length);
            AllocationDesk desk;
            desk.para56 = QStringLiteral("0");
            CopyAllocation allocation(desk);
            const qint64 callsBefore = LIB_DB_ServerCalls();
            QElapsedTimer timer;
            timer.start();
            const qint16 result = allocation.AllocateToNextApplicant(copy.barcode);
            allocations.push_back(timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - callsBefore;
            const bool done = result == 0 && allocatedToRequester(allocation.Allocated().certId);
            restoreRows(database, saved);
            settleRequests();
            if (!done)
                qFatal("bench_circ: the allocation of %s made no change on run %d", qPrintable(copy.barcode), run + 1);
        }
        printAction(length.allocationName, allocations, calls, queueTarget);
    }
    for (const auto& length : lengths) {
        std::vector<double> handOvers;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<SavedRows> saved = saveAllocated();
            writeQueue(length.length);
            HandOver handOver(ConsignDeskHandOverRules(), QString());
            const qint64 callsBefore = LIB_DB_ServerCalls();
            QElapsedTimer timer;
            timer.start();
            const qint16 result = handOver.AllocateToNextApplicant(copy.propNo);
            handOvers.push_back(timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - callsBefore;
            const bool done = result == 0 && allocatedToRequester(handOver.m_strAllocatedTo);
            restoreRows(database, saved);
            settleRequests();
            if (!done)
                qFatal("bench_circ: the hand-over of %s made no change on run %d", qPrintable(copy.propNo), run + 1);
        }
        printAction(length.handOverName, handOvers, calls, queueTarget);
    }

    // What no allocation from the head of a queue of 1,000 can go under:
    // the 999 requests behind the one served each move up a place, the
    // close-up statement alone through the bare driver, rolled back.
    {
        std::vector<double> closeUps;
        const std::vector<SavedRows> saved = {saveRows(database, "relegate_lst", "call_no = " + q(copy.callNo))};
        writeQueue(1000);
        for (int run = 0; run < runs; ++run) {
            if (!database.transaction())
                qFatal("bench_circ: %s", qPrintable(database.lastError().text()));
            QSqlQuery closeUp(database);
            QElapsedTimer timer;
            timer.start();
            const bool ok = closeUp.exec(QStringLiteral("UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE call_no = ") +
                                         q(copy.callNo) + QStringLiteral(" AND location = ") + q(copy.home) +
                                         QStringLiteral(" AND relegate_no > 1 AND relegate_flag = '0'"));
            closeUps.push_back(timer.nsecsElapsed() / 1e6);
            if (!ok || closeUp.numRowsAffected() != 999)
                qFatal("bench_circ: the close-up moved %d requests: %s", closeUp.numRowsAffected(),
                       qPrintable(closeUp.lastError().text()));
            closeUp.finish();
            database.rollback();
        }
        restoreRows(database, saved);
        settleRequests();
        printAction("the close-up of 999 places alone, bare", closeUps, 1, queueTarget);
    }

    // The reader's own cancel at the consignment desk: the first of the
    // queue leaves it and the 999 behind move up, in the desk's one
    // transaction. Timed by its median run.
    printActionHeading("under 20 ms");
    std::vector<double> cancels;
    qint64 calls = 0;
    for (int run = 0; run < runs; ++run) {
        const std::vector<SavedRows> saved = {saveRows(database, "relegate_lst", "call_no = " + q(copy.callNo))};
        writeQueue(1000);
        const qint64 callsBefore = LIB_DB_ServerCalls();
        QElapsedTimer timer;
        timer.start();
        qint16 result = 0;
        {
            DbTransaction transaction;
            result = LeaveRequestQueue(requester, copy.callNo, RequestFlag::Cancelled);
            if (result == 0)
                result = transaction.Commit();
        }
        cancels.push_back(timer.nsecsElapsed() / 1e6);
        calls = LIB_DB_ServerCalls() - callsBefore;
        const bool done = result == 0 &&
                          countOf("SELECT count(*) FROM relegate_lst WHERE relegate_flag = '0' AND relegate_no = 1 "
                                  "AND call_no = " + q(copy.callNo)) == 1;
        restoreRows(database, saved);
        settleRequests();
        if (!done)
            qFatal("bench_circ: the cancel of %s's request made no change on run %d", qPrintable(requester), run + 1);
    }
    printAction("reader's cancel, a queue of 1,000", cancels, calls, 20);
    std::fflush(stdout);
}

// The arrival manager at the busiest location of the library that has no
// waiting arrivals of its own: its waiting
// list (the query and the titles of the copies) and the release of every
// expired hold, with kArrivals arrivals waiting there, half of them expired.
// The arrivals are written before each run and everything is put back after
// it. Target: each under 100 ms.
void measureArrivalManager(const Target& target, QSqlDatabase& database, int runs)
{
    constexpr int kArrivals = 200;
    const QString today = LIB_GetEnv(1).toText();
    // A location none of whose copies waits already, so that the run
    // releases only the arrivals it wrote.
    const QString location = bareRow(
        database, QStringLiteral("SELECT location FROM item WHERE location NOT IN (SELECT i.location FROM "
                                 "relegate_arri_lst a, item i WHERE i.prop_no = a.prop_no AND a.relegate_end_flag < '3') "
                                 "GROUP BY location ORDER BY count(*) DESC, location LIMIT 1"))[0];
    QSqlQuery picked(database);
    if (!picked.exec(QStringLiteral("SELECT prop_no, call_no FROM item WHERE location = ") + q(location) +
                     QStringLiteral(" AND book_lend_flag = '0' ORDER BY prop_no LIMIT ") + QString::number(kArrivals)))
        qFatal("bench_circ: %s", qPrintable(picked.lastError().text()));
    QStringList copies;
    QStringList callNos;
    while (picked.next()) {
        copies.append(picked.value(0).toString());
        callNos.append(picked.value(1).toString());
    }
    QSqlQuery readers(database);
    if (!readers.exec(QStringLiteral("SELECT cert_id FROM reader ORDER BY cert_id LIMIT ") + QString::number(kArrivals)))
        qFatal("bench_circ: %s", qPrintable(readers.lastError().text()));
    QStringList certIds;
    while (readers.next())
        certIds.append(readers.value(0).toString());
    const int count = static_cast<int>(std::min(copies.size(), certIds.size()));
    if (count == 0)
        qFatal("bench_circ: no free copy at %s", qPrintable(location));
    QStringList quotedCopies;
    for (int i = 0; i < count; ++i)
        quotedCopies.append(q(copies[i]));
    const QString copyList = u'(' + quotedCopies.join(u',') + u')';
    const bool desk = countOf(QStringLiteral("SELECT count(*) FROM location_sort WHERE oper_type = '3' AND location = ") +
                              q(location)) > 0;

    const auto writeArrivals = [&] {
        db::Connection& session = gOraDatabase->connection();
        session.Begin();
        if (!desk)
            session.Execute(QStringLiteral("INSERT INTO location_sort (location, oper_type, sequence) VALUES (") +
                            q(location) + QStringLiteral(", '3', 0)"));
        const QDate day = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
        for (int i = 0; i < count; ++i) {
            // Even rows expired ten days ago, odd ones kept until next week.
            const QString end = day.addDays(i % 2 == 0 ? -10 : 7).toString(QStringLiteral("yyyy-MM-dd"));
            session.Execute(QStringLiteral("INSERT INTO relegate_arri_lst (cert_id, prop_no, call_no, relegate_arri_date, "
                                           "relegate_noti_date, relegate_keep_end_date, relegate_keep_days, "
                                           "relegate_location, relegate_find_location, relegate_end_flag) VALUES (") +
                            q(certIds[i]) + u',' + q(copies[i]) + u',' + q(callNos[i]) + u',' + q(today) + u',' +
                            q(today) + u',' + q(end) + QStringLiteral(", 10, ") + q(location) + u',' + q(location) +
                            QStringLiteral(", '2')"));
        }
        session.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '3' WHERE prop_no IN ") + copyList);
        session.Commit();
    };

    ui::ScriptedMessages answers;
    ui::ScopedMessageSeam installed(answers);
    std::printf("\n== %s: the arrival manager, %d arrivals at %s, %d warm runs, each put back (judged on the median)\n",
                qPrintable(target.label), count, qPrintable(location), runs);
    printActionHeading("under 100 ms");
    std::vector<double> lists;
    std::vector<double> batches;
    qint64 listCalls = 0;
    qint64 batchCalls = 0;
    for (int run = 0; run < runs; ++run) {
        const std::vector<SavedRows> saved = {
            saveRows(database, "relegate_arri_lst", "prop_no IN " + copyList),
            saveRows(database, "log_detl", "log_type = '44008' AND prop_no IN " + copyList),
            saveRows(database, "location_sort", "oper_type = '3' AND location = " + q(location)),
            saveRows(database, "item", "prop_no IN " + copyList, "prop_no")};
        writeArrivals();
        auto* manager = new frmFindManage;
        int entry = -1;
        for (qsizetype k = 0; k < manager->m_varLocation.RowCount(); ++k) {
            if (manager->m_varLocation(k + 2, 0).toText() == location)
                entry = static_cast<int>(k);
        }
        {
            const QSignalBlocker quiet(manager->cmbLocation);
            manager->cmbLocation->setCurrentIndex(entry);
        }
        qint64 before = LIB_DB_ServerCalls();
        QElapsedTimer timer;
        timer.start();
        const bool listed = manager->cmbLocation_Click() == 0 && manager->spdBook->MaxRows() == count;
        lists.push_back(timer.nsecsElapsed() / 1e6);
        listCalls = LIB_DB_ServerCalls() - before;

        answers.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("QCM003")});
        before = LIB_DB_ServerCalls();
        timer.restart();
        const bool released = manager->ReleaseExpiredArrivals() == 0 && manager->spdBook->MaxRows() == count / 2;
        batches.push_back(timer.nsecsElapsed() / 1e6);
        batchCalls = LIB_DB_ServerCalls() - before;
        delete manager;
        restoreRows(database, saved);
        if (!listed || !released)
            qFatal("bench_circ: the arrival manager listed or released the wrong rows on run %d", run + 1);
    }
    printAction("arrival list", lists, listCalls, 100);
    printAction("release of the expired holds, and the list", batches, batchCalls, 100);
    std::fflush(stdout);
}

// ---- The fine dialog ----------------------------------------------------------

// The preparation of the overdue-fine dialog (initShowForm: the reader, the
// lock on the unpaid rows, their read, the titles, the list and the scope
// of every row, the totals) for a reader with three unpaid fines and for one
// with 200, the fines written for the run on copies of the library. Each run
// prepares a dialog and cancels it (rolling its transaction back); the fines
// are removed and the readers' debts put back at the end. Targets: 20 ms for
// three fines, 100 ms for 200, on the median.
void measureFinePreparation(const Target& target, QSqlDatabase& database, int runs)
{
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationList(-1) != 0)
        qFatal("bench_circ: the login's tables");
    // The grid font the main window reads at its load.
    gstrFontSize = QStringLiteral("9");
    const int sizes[] = {3, 200};
    QSqlQuery readers(database);
    if (!readers.exec(QStringLiteral("SELECT cert_id FROM reader WHERE cert_id NOT IN (SELECT cert_id FROM exceed_fine_lst "
                                     "WHERE debt_deal_flag = '0') ORDER BY cert_id LIMIT 2")))
        qFatal("bench_circ: %s", qPrintable(readers.lastError().text()));
    QStringList certIds;
    while (readers.next())
        certIds.append(readers.value(0).toString());
    QSqlQuery copies(database);
    if (!copies.exec(QStringLiteral("SELECT prop_no, location FROM item ORDER BY prop_no LIMIT 203")))
        qFatal("bench_circ: %s", qPrintable(copies.lastError().text()));
    QStringList propNos;
    QStringList locations;
    while (copies.next()) {
        propNos.append(copies.value(0).toString());
        locations.append(copies.value(1).toString());
    }
    if (certIds.size() < 2 || propNos.size() < 203)
        qFatal("bench_circ: no readers or copies for the fines");
    // The desk sits at the first copy's location, so that its fines are
    // payable and the others are tested against its scope.
    gstrLocation = locations[0];
    QStringList quotedReaders;
    for (const QString& certId : certIds)
        quotedReaders.append(q(certId));
    const QString readerList = u'(' + quotedReaders.join(u',') + u')';
    const std::vector<SavedRows> saved = {saveRows(database, "reader", "cert_id IN " + readerList, "cert_id")};

    db::Connection& session = gOraDatabase->connection();
    session.Begin();
    int copy = 0;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < sizes[k]; ++i, ++copy) {
            session.Execute(QStringLiteral("INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, norm_ret_date, "
                                           "fine_amt, debt_deal_flag, time_unit, location_f, remark) VALUES (") +
                            q(propNos[copy]) + u',' + q(certIds[k]) +
                            QStringLiteral(", '2020-01-0110:00:00', '2020-02-0514:00:00', '2020-01-31', 0.5, '0', 'D', ") +
                            q(locations[copy]) + QStringLiteral(", '5首期天 * 0.10')"));
        }
        session.Execute(QStringLiteral("UPDATE reader SET debt_flag = ") + QString::number(sizes[k] * 0.5) +
                        QStringLiteral(" WHERE cert_id = ") + q(certIds[k]));
    }
    session.Commit();

    ui::ScriptedMessages answers;
    ui::ScopedMessageSeam installed(answers);
    std::printf("\n== %s: the fine dialog's preparation, %d warm runs, each cancelled (judged on the median)\n",
                qPrintable(target.label), runs);
    printActionHeading("under 20 / 100 ms");
    for (int k = 0; k < 2; ++k) {
        std::vector<double> samples;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            gstrCurCertId = certIds[k];
            gdblRedrDebt = sizes[k] * 0.5;
            auto* dialog = new frmLendFine;
            const qint64 before = LIB_DB_ServerCalls();
            QElapsedTimer timer;
            timer.start();
            const qint16 prepared = dialog->initShowForm();
            samples.push_back(timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - before;
            const bool listed = prepared == 0 && dialog->spdFine->MaxRows() == sizes[k] && answers.problems().isEmpty();
            LIB_DB_Rollback();
            delete dialog;
            if (!listed)
                qFatal("bench_circ: the fine dialog listed the wrong rows on run %d", run + 1);
        }
        const QByteArray name = QStringLiteral("preparation, %1 unpaid fines").arg(sizes[k]).toUtf8();
        printAction(name.constData(), samples, calls, k == 0 ? 20 : 100);
    }
    std::fflush(stdout);

    session.Begin();
    // Only the fines written for the run: the readers may have closed ones of their own.
    session.Execute(QStringLiteral("DELETE FROM exceed_fine_lst WHERE lend_date = '2020-01-0110:00:00' AND "
                                   "ret_date = '2020-02-0514:00:00' AND cert_id IN ") + readerList);
    session.Commit();
    restoreRows(database, saved);
}

// The message seam of the settlement's runs: the worker's confirmation
// starts the clock.
class ConfirmationClock : public ui::ScriptedMessages {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        const ui::MessageAnswer answer = ScriptedMessages::showMessage(request);
        timer.start();
        return answer;
    }
    QElapsedTimer timer;
};

// The fine dialog's settlement of three fines, 500 of the reader's points
// deducting part of it, and its waiver of three fines, each timed from the
// worker's confirmation (the rows' question, "WLT285") until the click is
// done: for the settlement its commit and the dialog's close, for the waiver
// its commit and the list prepared again. Each run writes the three fines,
// prepares the dialog untimed, settles or waives, and then the fines are
// removed and every row the run wrote (the reader, its account, points and
// log rows, the worker's counters) put back. Target: 20 ms each, on the
// median.
void measureFineSettlement(const Target& target, QSqlDatabase& database, int runs)
{
    if (LIB_LoadBaseData() != 0 || LoadBaseCodeTables() != 0 || LoadLocationList(-1) != 0)
        qFatal("bench_circ: the login's tables");
    gstrFontSize = QStringLiteral("9");
    gstrWorkerNo = bareRow(database, QStringLiteral("SELECT wkr_no FROM lib_worker ORDER BY wkr_no LIMIT 1"))[0];
    // The rights to settle and to waive, for this worker alone.
    if (LIB_DB_Select(QStringLiteral("SELECT '4051' AS modu_code UNION ALL SELECT '4024'"), gvarRights, 0) != 0)
        qFatal("bench_circ: the rights");
    const QString reader = bareRow(database, QStringLiteral("SELECT cert_id FROM reader WHERE cert_id NOT IN (SELECT cert_id "
                                                            "FROM exceed_fine_lst WHERE debt_deal_flag = '0') "
                                                            "ORDER BY cert_id LIMIT 1"))[0];
    QSqlQuery copies(database);
    if (!copies.exec(QStringLiteral("SELECT prop_no, location FROM item ORDER BY prop_no LIMIT 3")))
        qFatal("bench_circ: %s", qPrintable(copies.lastError().text()));
    QStringList propNos;
    QString location;
    while (copies.next()) {
        propNos.append(copies.value(0).toString());
        location = copies.value(1).toString();
    }
    if (propNos.size() < 3)
        qFatal("bench_circ: no copies for the fines");
    // Every fine is payable at the desk: all three at its location.
    gstrLocation = location;
    const QString today = LIB_GetEnv(1).toText();
    const QString ours = QStringLiteral("lend_date = '2020-01-0110:00:00' AND ret_date = '2020-02-0514:00:00' AND cert_id = ") +
                         q(reader);

    ConfirmationClock answers;
    ui::ScopedMessageSeam installed(answers);
    std::printf("\n== %s: the fine dialog's settlement and waiver of three fines, %d warm runs, each put back "
                "(judged on the median)\n",
                qPrintable(target.label), runs);
    printActionHeading("under 20 ms");
    for (const bool waiver : {false, true}) {
        std::vector<double> samples;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<SavedRows> saved = {
                saveRows(database, "reader", "cert_id = " + q(reader), "cert_id"),
                saveRows(database, "deposit_account_lst", "cert_id = " + q(reader)),
                saveRows(database, "reader_credit_detl", "cert_id = " + q(reader)),
                saveRows(database, "log_detl", "log_date = " + q(today) + " AND log_type = '42012' AND cert_id = " + q(reader)),
                saveRows(database, "wkr_job_qty", "wkr_no_f = " + q(gstrWorkerNo))};
            db::Connection& session = gOraDatabase->connection();
            session.Begin();
            for (const QString& propNo : propNos) {
                session.Execute(QStringLiteral("INSERT INTO exceed_fine_lst (prop_no, cert_id, lend_date, ret_date, "
                                               "norm_ret_date, fine_amt, debt_deal_flag, time_unit, location_f, remark) VALUES (") +
                                q(propNo) + u',' + q(reader) +
                                QStringLiteral(", '2020-01-0110:00:00', '2020-02-0514:00:00', '2020-01-31', 0.5, '0', 'D', ") +
                                q(location) + QStringLiteral(", '5首期天 * 0.10')"));
            }
            session.Execute(QStringLiteral("UPDATE reader SET debt_flag = 1.5, credit_num = 5000 WHERE cert_id = ") + q(reader));
            session.Commit();

            gstrCurCertId = reader;
            gdblRedrDebt = 1.5;
            QPointer<frmLendFine> dialog = new frmLendFine;
            if (dialog->initShowForm() != 0 || dialog->m_intCount != 3)
                qFatal("bench_circ: the fine dialog did not list the three fines");
            dialog->txtBillNo->setText(QStringLiteral("BENCHFINE01"));
            if (!waiver) {
                dialog->txtTrueFineExceed->setText(QStringLiteral("1.50"));
                // The points rule as the library's rule 900002 would give it.
                dialog->m_lngCreditRate = -100;
                dialog->chkCredit->setChecked(true);
                dialog->tmrCredit->stop();
                dialog->txtCredit->setText(QStringLiteral("500"));
            }
            answers.queueAnswer(ui::MessageAnswer::Ok);
            const qint64 before = LIB_DB_ServerCalls();
            (waiver ? dialog->cmdCancelExceed : dialog->cmdOK)->click();
            samples.push_back(answers.timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - before;
            const bool done = answers.problems().isEmpty() && answers.stepsLeft() == 0 &&
                              countOf("SELECT count(*) FROM exceed_fine_lst WHERE debt_deal_flag = '1' AND " + ours) == 3 &&
                              (waiver ? dialog && dialog->spdFine->MaxRows() == 0 : !dialog || dialog->IsUnloaded());
            if (dialog)
                LIB_UnloadForm(dialog);
            LIB_DB_Rollback();
            session.Begin();
            session.Execute(QStringLiteral("DELETE FROM exceed_fine_lst WHERE ") + ours);
            session.Commit();
            restoreRows(database, saved);
            if (!done)
                qFatal("bench_circ: the fine dialog's %s did not close the three fines on run %d",
                       waiver ? "waiver" : "settlement", run + 1);
        }
        printAction(waiver ? "waiver of three fines, to the list again" : "settlement of three fines with points", samples,
                    calls, 20);
    }
    std::fflush(stdout);
}

// ---- the slips ----------------------------------------------------------------
// The slip preview as the fine dialog opens it for 200 settled fines: the
// load, which composes every slip (the library's name, and the server's date
// asked for each slip, as the slips print it) and fills the grid, and the
// worker's switch to two slips a row, which composes them all again. The
// bare floor is the server's time asked 200 times through the driver, the
// one statement a composition makes per slip. Target: under one second, on
// the median.
void measureSlips(const Target& target, QSqlDatabase& database, int runs)
{
    constexpr int kSlips = 200;
    if (LIB_LoadBaseData() != 0)
        qFatal("bench_circ: the system parameters");
    PrintDataArray rows;
    rows.ReDim(kSlips, 16);
    for (int r = 1; r <= kSlips; ++r) {
        for (int c = 1; c <= 10; ++c)
            rows(r, c) = QStringLiteral("第%1条罚款的第%2栏").arg(r).arg(c);
        rows(r, 11) = QStringLiteral("0.50");
        rows(r, 12) = QStringLiteral("王芳");
        rows(r, 13) = QStringLiteral("R%1").arg(r);
        rows(r, 14) = QStringLiteral("BENCHSLIP");
        rows(r, 15) = QStringLiteral("0001");
        rows(r, 16) = QStringLiteral("ExceedFine");
    }
    std::printf("\n== %s: the slip preview of %d fine slips, %d warm runs (judged on the median)\n",
                qPrintable(target.label), kSlips, runs);
    std::printf("%-42s %-44s %11s %10s %7s  %s\n", "action", "layer", "statements", "bare med.", "ratio", "under 1 s");
    const bench::Timing bare = bench::Measure(runs, [&] {
        QSqlQuery query(database);
        for (int i = 0; i < kSlips; ++i)
            if (!query.exec(QStringLiteral("SELECT CURRENT_TIMESTAMP")) || !query.next())
                qFatal("bench_circ: %s", qPrintable(query.lastError().text()));
    });
    for (const bool twoARow : {false, true}) {
        std::vector<double> samples;
        qint64 calls = 0;
        for (int run = 0; run < runs; ++run) {
            gvarPrintData = rows;
            glngPrintRows = kSlips;
            glngPrintCols = 16;
            QPointer<frmPrtABF> window = new frmPrtABF;
            window->m_iAddOrder = 1;
            window->m_Cols = 1;
            window->m_strApp = QStringLiteral("超期罚款单");
            qint64 before = LIB_DB_ServerCalls();
            QElapsedTimer timer;
            timer.start();
            window->Load();
            if (twoARow) {
                before = LIB_DB_ServerCalls();
                timer.start();
                window->menuCol2_Click();
            }
            samples.push_back(timer.nsecsElapsed() / 1e6);
            calls = LIB_DB_ServerCalls() - before;
            const int shown = window->grdOrder().Rows() - 2;
            LIB_UnloadForm(window);
            if (shown != (twoARow ? kSlips / 2 : kSlips))
                qFatal("bench_circ: the slip preview showed %d rows", shown);
        }
        const bench::Timing layer = bench::Summarise(samples);
        std::printf("%-42s %-44s %11lld %10s %7.2f  %s\n",
                    twoARow ? "slips: two a row, composed again" : "slips: 200 composed and shown",
                    qPrintable(bench::TimingText(layer)), static_cast<long long>(calls),
                    qPrintable(bench::TimeText(bare.median)), layer.median / bare.median,
                    layer.median < 1000 ? "yes" : "NO");
    }
    std::fflush(stdout);
}

// only: "queues" times the returns, the allocations and the cancel alone;
// "fines" the fine dialog alone; "slips" the slip preview alone.
void measure(const Target& target, int runs, const QString& only)
{
    gstrDbName = target.dsn;
    gstrDbUser = target.user;
    gstrDbPassword = target.password;
    if (LIB_DB_Connect() != 0)
        qFatal("connect: %s", qPrintable(LastError.gstrErrDesc));
    QSqlDatabase database = bench::OpenBareDatabase(target);
    const bool sqlite = !target.sqlitePath.isEmpty();
    if (only == QLatin1String("queues")) {
        measureReturns(target, database, runs);
        measureAllocation(target, database, runs);
        gOraDatabase.reset();
        gOraSession.reset();
        bench::CloseBareDatabase(database);
        return;
    }
    if (only == QLatin1String("slips")) {
        measureSlips(target, database, runs);
        gOraDatabase.reset();
        gOraSession.reset();
        bench::CloseBareDatabase(database);
        return;
    }
    if (only == QLatin1String("fines")) {
        measureFinePreparation(target, database, runs);
        measureFineSettlement(target, database, runs);
        gOraDatabase.reset();
        gOraSession.reset();
        bench::CloseBareDatabase(database);
        return;
    }
    const Values values = pickValues(database);

    std::printf("\n== %s: the writes of a scan, %d warm runs, rolled back (judged on the median)\n", qPrintable(target.label),
                runs);
    std::printf("%-42s %-44s %10s %7s  %s\n", "write", "layer", "bare med.", "ratio", "under 20 ms");
    for (const Write& write : writes(values, sqlite)) {
        const bench::Timing layer = bench::Measure(runs, write.layer);
        const QString layerText = bench::TimingText(layer);
        if (write.bare.isEmpty()) {
            std::printf("%-42s %-44s %10s %7s  %s\n", write.name, qPrintable(layerText), "-", "-",
                        layer.median < 20 ? "yes" : "NO");
            continue;
        }
        const bench::Timing bare = bench::Measure(runs, [&] { bareWrite(database, write.bare); });
        std::printf("%-42s %-44s %10s %7.2f  %s\n", write.name, qPrintable(layerText), qPrintable(bench::TimeText(bare.median)),
                    layer.median / bare.median, layer.median < 20 ? "yes" : "NO");
    }
    measureLending(target, database, runs);
    measureReturns(target, database, runs);
    measureAllocation(target, database, runs);
    measureArrivalManager(target, database, runs);
    measureFinePreparation(target, database, runs);
    measureFineSettlement(target, database, runs);
    measureSlips(target, database, runs);
    gOraDatabase.reset();
    gOraSession.reset();
    bench::CloseBareDatabase(database);
}

}  // namespace

int main(int argc, char** argv)
{
    // The desk's window runs its lending and returns without being shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString backend = QStringLiteral("both");
    QString sqliteFile;
    QString schema;
    QString only;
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
        else if (name == QLatin1String("--only"))
            only = value;
    }
    if (sqliteFile.isEmpty() && backend != QLatin1String("postgresql"))
        qFatal("bench_circ: --sqlite names the library's file (scripts/bench desk builds it)");
    // A part this program does not have would time every part instead.
    if (!only.isEmpty() && only != QLatin1String("queues") && only != QLatin1String("fines") && only != QLatin1String("slips"))
        qFatal("bench_circ: no part %s (--only queues|fines|slips)", qPrintable(only));
    for (const Target& target : bench::Targets(backend, QFileInfo(sqliteFile).absolutePath(),
                                               QFileInfo(sqliteFile).fileName(), schema))
        measure(target, runs, only);
    return 0;
}
