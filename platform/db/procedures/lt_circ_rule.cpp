#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"

#include <QStringList>

namespace db {

namespace {

constexpr char kTable[] = "circ_rule";

// The arguments of LT_circ_rule, in the order the caller passes them, and the
// circ_rule column each fills, as the table declares it.
constexpr DeclaredColumn kColumns[] = {
    DeclaredColumn::Text(kTable, "rule_no", 10, true),
    DeclaredColumn::Text(kTable, "rule_name", 50),
    DeclaredColumn::Text(kTable, "time_unit", 1),
    DeclaredColumn::Number(kTable, "norm_term", 6),
    DeclaredColumn::Number(kTable, "limt_lend_qty", 6),
    DeclaredColumn::Number(kTable, "max_lend_qty", 6),
    DeclaredColumn::Text(kTable, "perg_ysno", 1),
    DeclaredColumn::Text(kTable, "renew_ysno", 1),
    DeclaredColumn::Number(kTable, "max_renew_times", 4),
    DeclaredColumn::Number(kTable, "renew_bef_exp_days", 4),
    DeclaredColumn::Number(kTable, "fst_renew_days", 4),
    DeclaredColumn::Number(kTable, "add_renew_days", 4),
    DeclaredColumn::Number(kTable, "preg_keep_days", 4),
    DeclaredColumn::Number(kTable, "min_use_days", 4),
    DeclaredColumn::Number(kTable, "use_bef_exp_days", 4),
    DeclaredColumn::Number(kTable, "use_aft_asback_days", 4),
    DeclaredColumn::Number(kTable, "max_excd_times", 4),
    DeclaredColumn::Number(kTable, "fst_notice", 4),
    DeclaredColumn::Number(kTable, "snd_notice", 4),
    DeclaredColumn::Number(kTable, "thd_notice", 4),
    DeclaredColumn::Number(kTable, "unfine_ext_days", 4),
    DeclaredColumn::Number(kTable, "fst_fine_days", 4),
    DeclaredColumn::Number(kTable, "fst_fine_price", 7, 2),
    DeclaredColumn::Number(kTable, "other_fine_price", 5, 2),
    DeclaredColumn::Number(kTable, "tech_fee", 5, 2),
    DeclaredColumn::Number(kTable, "serv_fee", 5, 2),
    DeclaredColumn::Text(kTable, "fst_notice_no", 10),
    DeclaredColumn::Text(kTable, "snd_notice_no", 10),
    DeclaredColumn::Text(kTable, "thd_notice_no", 10),
    DeclaredColumn::Text(kTable, "preg_notice_no", 10),
    DeclaredColumn::Number(kTable, "keep_book_qty", 4),
    DeclaredColumn::Text(kTable, "renew_calc_flag", 1),
    DeclaredColumn::Text(kTable, "rule_flag", 1),
    DeclaredColumn::Text(kTable, "resp_wkr", 10),
};
constexpr int kArgumentCount = static_cast<int>(std::size(kColumns));
static_assert(kArgumentCount == 34);

}  // namespace

// LT_circ_rule saves one circulation rule by its code: the row is updated when
// it exists and inserted otherwise. Every passed column is written, with the
// server's date as the day of the change; a new row (or one holding only its
// code) also gets that date as its registration day, and holds consigned
// arrivals (rele_keep_days) as long as reserved ones (preg_keep_days), which
// the caller does not pass.
//
// The arguments are held to the table's declared columns (DeclaredColumn): a
// text that is too long fails with ORA-12899, a number beyond the column's
// precision with ORA-01438, a number argument that is no number with
// ORA-01722, and a rule without a code with ORA-01400.
void LT_circ_rule(ProcedureContext& call)
{
    call.RequireArguments(kArgumentCount);
    const std::vector<Variant> values = call.InColumns(kColumns);
    BindList binds;
    QStringList assignments;
    for (int i = 0; i < kArgumentCount; ++i) {
        const QString name = QString::fromLatin1(kColumns[i].name);
        binds.push_back({name, values[static_cast<size_t>(i)]});
        if (i > 0)
            assignments.append(name + QStringLiteral(" = :") + name);
    }

    const QString day = ServerClock::Now(call.session()).toString(QStringLiteral("yyyy-MM-dd"));
    binds.push_back({QStringLiteral("upt_day"), day});
    binds.push_back({QStringLiteral("reg_day"), day});
    binds.push_back({QStringLiteral("rele_keep_days"), binds[12].value});

    // A row without a registration day is one the editor has just inserted
    // under a new code, to hold that code against another workstation: it is
    // registered now.
    const QString update = QStringLiteral("UPDATE circ_rule SET ") + assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(", upt_day = :upt_day, reg_day = COALESCE(reg_day, :reg_day), "
                                          "rele_keep_days = COALESCE(rele_keep_days, :rele_keep_days) "
                                          "WHERE rule_no = :rule_no");
    if (call.session().Execute(update, binds) > 0)
        return;

    QStringList columns;
    for (const DeclaredColumn& column : kColumns)
        columns.append(QString::fromLatin1(column.name));
    columns << QStringLiteral("reg_day") << QStringLiteral("upt_day") << QStringLiteral("rele_keep_days");
    const QString insert = QStringLiteral("INSERT INTO circ_rule (") + columns.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES (:") + columns.join(QStringLiteral(", :")) + u')';
    try {
        call.session().Execute(insert, binds);
    } catch (const DbError& error) {
        // Another workstation saved a rule with the same code between the
        // update and the insert; the failed insert undid only itself.
        if (error.oraNumber() != ora::UniqueConstraint)
            throw;
        call.session().Execute(update, binds);
    }
}

}  // namespace db
