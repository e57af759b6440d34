#include "platform/db/dberror.h"
#include "platform/db/procedures/serverprocedures.h"

#include <QStringList>

#include <string_view>

namespace db {

namespace {

// The arguments of LT_UPD_exceed_fine_lst. The fine dialog's callers fix
// positions 1 to 3 (the row's key) and 12 to 17; the others take the rest of
// the table's columns in table order, so that every column of the row can be
// named and none twice.
constexpr DeclaredColumn kFineColumns[] = {
    DeclaredColumn::Text(kFine, "prop_no", 20, true),        // 1
    DeclaredColumn::Text(kFine, "cert_id", 20, true),        // 2
    DeclaredColumn::Text(kFine, "lend_date", 19, true),      // 3
    DeclaredColumn::Text(kFine, "ret_date", 19),             // 4
    DeclaredColumn::Text(kFine, "norm_ret_date", 19),        // 5
    DeclaredColumn::Number(kFine, "fine_amt", 10, 2),        // 6
    DeclaredColumn::Text(kFine, "renew_date", 19),           // 7
    DeclaredColumn::Number(kFine, "renew_times", 4),         // 8
    DeclaredColumn::Text(kFine, "asback_date", 19),          // 9
    DeclaredColumn::Number(kFine, "asback_times", 4),        // 10
    DeclaredColumn::Text(kFine, "rule_no_f", 10),            // 11
    DeclaredColumn::Number(kFine, "real_fine_amt", 10, 2),   // 12
    DeclaredColumn::Text(kFine, "bill_no", 40),              // 13
    DeclaredColumn::Text(kFine, "fine_date", 19),            // 14
    DeclaredColumn::Text(kFine, "debt_deal_flag", 1),        // 15
    DeclaredColumn::Text(kFine, "resp_wkr", 10),             // 16
    DeclaredColumn::Text(kFine, "remark", 400),              // 17
    DeclaredColumn::Text(kFine, "time_unit", 1),             // 18
    DeclaredColumn::Text(kFine, "location_f", 10),           // 19
};
static_assert(std::size(kFineColumns) == 19);
static_assert(std::string_view(kFineColumns[11].name) == "real_fine_amt");
static_assert(std::string_view(kFineColumns[16].name) == "remark");

constexpr char kDeposit[] = "deposit_account_lst";

// The arguments of INSERT_DEPOSIT_ACCOUNT_LST, in the callers' order.
constexpr DeclaredColumn kDepositColumns[] = {
    DeclaredColumn::Text(kDeposit, "cert_id", 20, true),   DeclaredColumn::Text(kDeposit, "payment_item", 1),
    DeclaredColumn::Text(kDeposit, "payment_type", 1),     DeclaredColumn::Text(kDeposit, "payment_flag", 1),
    DeclaredColumn::Text(kDeposit, "payment_time", 19),    DeclaredColumn::Text(kDeposit, "bill_no", 40),
    DeclaredColumn::Text(kDeposit, "resp_wkr", 10),        DeclaredColumn::Number(kDeposit, "payment_money", 12, 2),
    DeclaredColumn::Text(kDeposit, "remark", 200),
};
static_assert(std::size(kDepositColumns) == 9);

constexpr char kCredit[] = "reader_credit_detl";

// The arguments of XT_reader_credit, in the callers' order.
constexpr DeclaredColumn kCreditColumns[] = {
    DeclaredColumn::Text(kCredit, "cert_id", 20, true),       DeclaredColumn::Text(kCredit, "credit_code", 10),
    DeclaredColumn::Number(kCredit, "credit_num", 9, 0, true), DeclaredColumn::Text(kCredit, "credit_cont", 200),
    DeclaredColumn::Text(kCredit, "credit_date", 19),         DeclaredColumn::Text(kCredit, "resp_wkr", 10),
};
static_assert(std::size(kCreditColumns) == 6);

// An INSERT of every column, one bound value each, in the columns' order.
void InsertRow(ProcedureContext& call, const char* table, std::span<const DeclaredColumn> columns,
               const std::vector<Variant>& values)
{
    BindList binds;
    QStringList names;
    QStringList placeholders;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString name = QString::fromLatin1(columns[i].name);
        names.append(name);
        placeholders.append(u':' + name);
        binds.push_back({name, values[i]});
    }
    call.session().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")),
                                    placeholders.join(QStringLiteral(", "))),
                           binds);
}

}  // namespace

void LT_UPD_exceed_fine_lst(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kFineColumns)));
    const std::vector<Variant> values = call.InColumns(kFineColumns);
    BindList binds;
    QStringList assignments;
    for (size_t i = 0; i < values.size(); ++i) {
        const QString name = QString::fromLatin1(kFineColumns[i].name);
        binds.push_back({name, values[i]});
        if (i >= 3 && !values[i].isNull())
            assignments.append(name + QStringLiteral(" = :") + name);
    }
    // With nothing to change the statement still finds the row, so that a
    // fine that is missing or already closed is refused all the same.
    if (assignments.isEmpty())
        assignments.append(QStringLiteral("prop_no = prop_no"));
    // Only an unpaid row is closed: a second settlement or waiver of the same
    // fine (another desk's, or the same dialog's after a stale read) finds
    // nothing and is refused, so that no fine is collected twice. On the
    // server the second writer waits for the first and then sees the row
    // closed.
    const qint64 changed = call.session().Execute(
        QStringLiteral("UPDATE exceed_fine_lst SET %1 WHERE prop_no = :prop_no AND cert_id = :cert_id "
                       "AND lend_date = :lend_date AND debt_deal_flag = '0'")
            .arg(assignments.join(QStringLiteral(", "))),
        binds);
    if (changed == 0) {
        throw DbError(circ::NoSuchRow, QStringLiteral("%1: the fine of copy %2 lent to reader %3 at %4 is not unpaid")
                                           .arg(call.name().toUpper(), values[0].toText(), values[1].toText(),
                                                values[2].toText()));
    }
}

void INSERT_DEPOSIT_ACCOUNT_LST(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kDepositColumns)));
    InsertRow(call, kDeposit, kDepositColumns, call.InColumns(kDepositColumns));
}

void XT_reader_credit(ProcedureContext& call)
{
    call.RequireArguments(static_cast<int>(std::size(kCreditColumns)));
    const std::vector<Variant> values = call.InColumns(kCreditColumns);
    // A gain also counts towards the reader's total ever earned; a deduction
    // lowers only the points held.
    const double points = values[2].toDouble();
    const qint64 changed = call.session().Execute(
        QStringLiteral("UPDATE reader SET credit_num = COALESCE(credit_num, 0) + :points, "
                       "credit_total_num = COALESCE(credit_total_num, 0) + :gain WHERE cert_id = :cert_id"),
        {{QStringLiteral("points"), Variant(points)},
         {QStringLiteral("gain"), Variant(points > 0 ? points : 0.0)},
         {QStringLiteral("cert_id"), values[0]}});
    if (changed == 0)
        throw DbError(circ::UnknownReader, QStringLiteral("%1: there is no reader %2").arg(call.name().toUpper(), values[0].toText()));
    InsertRow(call, kCredit, kCreditColumns, values);
}

}  // namespace db
