#include "platform/db/dberror.h"
#include "platform/db/procedures/serverprocedures.h"

#include <QStringList>

#include <string_view>

namespace db {

namespace {

// The arguments of LT_UPD_reader_volt_lst: reader_volt_lst's columns in
// table order. The first two find the row.
constexpr DeclaredColumn kVoltUpdateColumns[] = {
    DeclaredColumn::Text(kVolt, "cert_id", 20, true),      DeclaredColumn::Text(kVolt, "punish_date", 19, true),
    DeclaredColumn::Text(kVolt, "volt_code", 4),           DeclaredColumn::Text(kVolt, "prop_no", 20),
    DeclaredColumn::Text(kVolt, "location_f", 10),         DeclaredColumn::Number(kVolt, "real_fine_amt", 10, 2),
    DeclaredColumn::Text(kVolt, "fine_date", 19),          DeclaredColumn::Text(kVolt, "bill_no", 40),
    DeclaredColumn::Text(kVolt, "froz_end_date", 10),      DeclaredColumn::Text(kVolt, "volt_deal_flag", 1),
    DeclaredColumn::Text(kVolt, "resp_wkr", 10),           DeclaredColumn::Text(kVolt, "remark", 200),
};
static_assert(std::size(kVoltUpdateColumns) == 12);

constexpr char kReader[] = "reader";

// The arguments of LT_UPD_reader_new: the reader's cert_id, then the reader
// columns it may change, volt_flag at argument 18 where the reader loading
// passes the violation count.
constexpr DeclaredColumn kReaderColumns[] = {
    DeclaredColumn::Text(kReader, "cert_id", 20, true),
    DeclaredColumn::Text(kReader, "name", 40),
    DeclaredColumn::Text(kReader, "sex", 1),
    DeclaredColumn::Text(kReader, "id_card", 20),
    DeclaredColumn::Text(kReader, "birthday", 10),
    DeclaredColumn::Text(kReader, "redr_type_code", 4),
    DeclaredColumn::Text(kReader, "lend_grd", 4),
    DeclaredColumn::Text(kReader, "education", 20),
    DeclaredColumn::Text(kReader, "occupation", 40),
    DeclaredColumn::Text(kReader, "duty", 40),
    DeclaredColumn::Text(kReader, "position", 40),
    DeclaredColumn::Text(kReader, "dept", 60),
    DeclaredColumn::Text(kReader, "address", 100),
    DeclaredColumn::Text(kReader, "postcode", 10),
    DeclaredColumn::Text(kReader, "tele", 40),
    DeclaredColumn::Text(kReader, "mobile", 20),
    DeclaredColumn::Text(kReader, "email", 100),
    DeclaredColumn::Text(kReader, "volt_flag", 4),
    DeclaredColumn::Text(kReader, "redr_flag", 1),
    DeclaredColumn::Text(kReader, "redr_reg_day", 10),
    DeclaredColumn::Text(kReader, "redr_del_day", 10),
    DeclaredColumn::Number(kReader, "deposit", 12, 2),
    DeclaredColumn::Number(kReader, "obligate", 12, 2),
    DeclaredColumn::Number(kReader, "debt_flag", 12, 2),
    DeclaredColumn::Number(kReader, "total_lend_qty", 9),
    DeclaredColumn::Number(kReader, "year_lend_qty", 9),
    DeclaredColumn::Text(kReader, "code01", 40),
    DeclaredColumn::Text(kReader, "r_dep_id", 10),
    DeclaredColumn::Text(kReader, "code02", 40),
    DeclaredColumn::Text(kReader, "code03", 40),
    DeclaredColumn::Text(kReader, "code04", 40),
    DeclaredColumn::Text(kReader, "remark", 400),
};
static_assert(std::size(kReaderColumns) == 32);
static_assert(std::string_view(kReaderColumns[17].name) == "volt_flag");

// Updates the columns whose argument is not NULL in the rows the first
// keyCount arguments find; the row must be there.
void UpdateGiven(ProcedureContext& call, const char* table, std::span<const DeclaredColumn> columns, int keyCount,
                 const QString& missing)
{
    call.RequireArguments(static_cast<int>(columns.size()));
    const std::vector<Variant> values = call.InColumns(columns);
    BindList binds;
    QStringList assignments;
    QStringList keys;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString name = QString::fromLatin1(columns[i].name);
        if (static_cast<int>(i) < keyCount) {
            keys.append(name + QStringLiteral(" = :") + name);
        } else if (values[i].isNull()) {
            continue;  // NULL leaves the column as it is
        } else {
            assignments.append(name + QStringLiteral(" = :") + name);
        }
        binds.push_back({name, values[i]});
    }
    // With nothing to change the statement still finds the row, so that a
    // row that is not there is reported all the same.
    if (assignments.isEmpty()) {
        const QString key = QString::fromLatin1(columns[0].name);
        assignments.append(key + QStringLiteral(" = ") + key);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(QString::fromLatin1(table), assignments.join(QStringLiteral(", ")),
                                 keys.join(QStringLiteral(" AND ")));
    if (call.session().Execute(sql, binds) == 0)
        throw DbError(circ::NoSuchRow, QStringLiteral("%1: %2").arg(call.name().toUpper(), missing));
}

}  // namespace

void LT_UPD_reader_volt_lst(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kVoltUpdateColumns)));
    UpdateGiven(call, kVolt, kVoltUpdateColumns, 2,
                QStringLiteral("reader %1 has no violation punished at %2").arg(call.In(0).toText(), call.In(1).toText()));
}

void LT_UPD_reader_new(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kReaderColumns)));
    UpdateGiven(call, kReader, kReaderColumns, 1, QStringLiteral("reader %1 does not exist").arg(call.In(0).toText()));
}

}  // namespace db
