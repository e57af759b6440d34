#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"

namespace db {

namespace {

constexpr char kLogTable[] = "LOG_DETL";
constexpr DeclaredColumn kLogColumns[] = {
    DeclaredColumn::Text(kLogTable, "log_type", 5),       DeclaredColumn::Text(kLogTable, "wkr_no", 10),
    DeclaredColumn::Text(kLogTable, "computer", 64),      DeclaredColumn::Text(kLogTable, "location_name", 60),
    DeclaredColumn::Text(kLogTable, "marc_rec_no", 10),   DeclaredColumn::Text(kLogTable, "prop_no", 20),
    DeclaredColumn::Text(kLogTable, "cert_id", 20),       DeclaredColumn::Text(kLogTable, "data1", 200),
    DeclaredColumn::Text(kLogTable, "data2", 200),        DeclaredColumn::Text(kLogTable, "data3", 200),
};

constexpr char kJobTable[] = "WKR_JOB_QTY";
constexpr DeclaredColumn kJobColumns[] = {
    DeclaredColumn::Text(kJobTable, "job_type", 3, true), DeclaredColumn::Text(kJobTable, "wkr_no_f", 10, true),
    DeclaredColumn::Number(kJobTable, "kind", 9),         DeclaredColumn::Number(kJobTable, "volume", 9),
    DeclaredColumn::Number(kJobTable, "amount", 14, 2),
};

// An increment that is not given adds nothing: NULL would wipe the day's sum.
Variant Increment(const Variant& value)
{
    return value.isNull() ? Variant(0) : value;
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
    // Held to the table's widths here, so that the embedded backend refuses
    // what the server refuses.
    const std::vector<Variant> values = call.InColumns(kLogColumns);
    for (std::size_t i = 0; i < values.size(); ++i)
        binds.push_back(Bind(kLogColumns[i].name, values[i]));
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
    const std::vector<Variant> values = call.InColumns(kJobColumns);
    const BindList binds = {Bind("job", values[0]),
                            Bind("wkr", values[1]),
                            Bind("day", ServerClock::Now(call.session()).toString(QStringLiteral("yyyy-MM-dd"))),
                            Bind("kind", Increment(values[2])),
                            Bind("volume", Increment(values[3])),
                            Bind("amount", Increment(values[4]))};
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
