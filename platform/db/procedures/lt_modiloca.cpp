#include "platform/db/dberror.h"
#include "platform/db/procedures/serverprocedures.h"

namespace db {

namespace {

constexpr char kItem[] = "item";
constexpr DeclaredColumn kCopyKey = DeclaredColumn::Text(kItem, "prop_no", 20, true);
constexpr DeclaredColumn kLocation = DeclaredColumn::Text(kItem, "location", 10, true);
constexpr DeclaredColumn kCurrentLocation = DeclaredColumn::Text(kItem, "cur_loca", 10, true);

// reader_volt_lst's columns in table order, the order of the arguments.
constexpr DeclaredColumn kNewVoltColumns[] = {
    DeclaredColumn::Text(kVolt, "cert_id", 20, true),  DeclaredColumn::Text(kVolt, "punish_date", 19),
    DeclaredColumn::Text(kVolt, "volt_code", 4),       DeclaredColumn::Text(kVolt, "prop_no", 20),
    DeclaredColumn::Text(kVolt, "location_f", 10),     DeclaredColumn::Number(kVolt, "real_fine_amt", 10, 2),
    DeclaredColumn::Text(kVolt, "fine_date", 19),      DeclaredColumn::Text(kVolt, "bill_no", 40),
    DeclaredColumn::Text(kVolt, "froz_end_date", 10),  DeclaredColumn::Text(kVolt, "volt_deal_flag", 1),
    DeclaredColumn::Text(kVolt, "resp_wkr", 10),       DeclaredColumn::Text(kVolt, "remark", 200),
};
static_assert(std::size(kNewVoltColumns) == 12);

// Sets one column of the copy; an unknown copy is refused, so that a caller
// never takes a correction that changed nothing for one that was made.
void SetCopyColumn(ProcedureContext& call, const DeclaredColumn& column)
{
    call.RequireArguments(2);
    const Variant propNo = call.In(0, kCopyKey);
    const Variant location = call.In(1, column);
    const QString name = QString::fromLatin1(column.name);
    const qint64 changed = call.session().Execute(
        QStringLiteral("UPDATE item SET %1 = :location WHERE prop_no = :prop_no").arg(name),
        {{QStringLiteral("location"), location}, {QStringLiteral("prop_no"), propNo}});
    if (changed == 0) {
        throw DbError(circ::UnknownCopy,
                      QStringLiteral("%1: there is no copy %2").arg(call.name().toUpper(), propNo.toText()));
    }
}

}  // namespace

void LT_ModiLoca(ProcedureContext& call)
{
    SetCopyColumn(call, kLocation);
}

void lt_recover_curloca(ProcedureContext& call)
{
    SetCopyColumn(call, kCurrentLocation);
}

void LT_reader_volt_lst(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kNewVoltColumns)));
    // Every value is held to its column before the row is written, so that
    // the embedded backend refuses what the server refuses.
    const std::vector<Variant> values = call.InColumns(kNewVoltColumns);
    BindList binds;
    QStringList names;
    QStringList placeholders;
    for (size_t i = 0; i < values.size(); ++i) {
        const QString name = QString::fromLatin1(kNewVoltColumns[i].name);
        names.append(name);
        placeholders.append(u':' + name);
        binds.push_back({name, values[i]});
    }
    call.session().Execute(QStringLiteral("INSERT INTO reader_volt_lst (%1) VALUES (%2)")
                               .arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                           binds);
}

}  // namespace db
