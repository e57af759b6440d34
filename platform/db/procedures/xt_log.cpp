#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"

namespace db {

namespace {

BindValue Bind(const char* name, const Variant& value)
{
    return {QString::fromLatin1(name), value};
}

}  // namespace

void xt_log_detl(ProcedureContext& call)
{
    call.RequireArguments(10);
    // The row carries the server's date and time, never the workstation's:
    // the log of one day must not depend on how each desk's clock is set.
    const QDateTime now = ServerClock::Now(call.session());
    BindList binds = {Bind("log_date", now.toString(QStringLiteral("yyyy-MM-dd"))),
                      Bind("log_time", now.toString(QStringLiteral("hh:mm:ss")))};
    static const char* const columns[] = {"log_type", "wkr_no", "computer", "location_name", "marc_rec_no",
                                          "prop_no", "cert_id", "data1", "data2", "data3"};
    for (int i = 0; i < 10; ++i)
        binds.push_back(Bind(columns[i], call.In(i)));
    call.session().Execute(QStringLiteral("INSERT INTO log_detl (log_date, log_time, log_type, wkr_no, computer, "
                                          "location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3) "
                                          "VALUES (:log_date, :log_time, :log_type, :wkr_no, :computer, :location_name, "
                                          ":marc_rec_no, :prop_no, :cert_id, :data1, :data2, :data3)"),
                           binds);
}

void XT_wkr_job_qty(ProcedureContext& call)
{
    call.RequireArguments(5);
    // One row per worker, job and server day: the workload window sums the
    // days of a period.
    const BindList binds = {Bind("job", call.In(0)),
                            Bind("wkr", call.In(1)),
                            Bind("day", ServerClock::Now(call.session()).toString(QStringLiteral("yyyy-MM-dd"))),
                            Bind("kind", Variant(call.In(2).toDouble())),
                            Bind("volume", Variant(call.In(3).toDouble())),
                            Bind("amount", Variant(call.In(4).toDouble()))};
    const QString add = QStringLiteral(
        "UPDATE wkr_job_qty SET kind = kind + :kind, volume = volume + :volume, amount = amount + :amount "
        "WHERE wkr_no_f = :wkr AND job_type = :job AND oper_date = :day");
    if (call.session().Execute(add, binds) > 0)
        return;
    try {
        call.session().Execute(QStringLiteral("INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) "
                                              "VALUES (:job, :wkr, :day, :kind, :volume, :amount)"),
                               binds);
    } catch (const DbError& error) {
        // The same worker's other workstation made the day's row between the
        // update and the insert; the failed insert undid only itself.
        if (error.oraNumber() != ora::UniqueConstraint)
            throw;
        call.session().Execute(add, binds);
    }
}

}  // namespace db
