#include "platform/db/dberror.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"
#include "platform/runtime/format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace db {

namespace {

// One argument of LT_circ_rule and the circ_rule column it fills, with the
// column's declared width: characters of a text, or the precision and scale
// of a number.
struct RuleColumn {
    const char* name;
    bool number;
    int width;
    int scale;
};

// In the order the caller passes them.
constexpr RuleColumn kColumns[] = {
    {"rule_no", false, 10, 0},
    {"rule_name", false, 50, 0},
    {"time_unit", false, 1, 0},
    {"norm_term", true, 6, 0},
    {"limt_lend_qty", true, 6, 0},
    {"max_lend_qty", true, 6, 0},
    {"perg_ysno", false, 1, 0},
    {"renew_ysno", false, 1, 0},
    {"max_renew_times", true, 4, 0},
    {"renew_bef_exp_days", true, 4, 0},
    {"fst_renew_days", true, 4, 0},
    {"add_renew_days", true, 4, 0},
    {"preg_keep_days", true, 4, 0},
    {"min_use_days", true, 4, 0},
    {"use_bef_exp_days", true, 4, 0},
    {"use_aft_asback_days", true, 4, 0},
    {"max_excd_times", true, 4, 0},
    {"fst_notice", true, 4, 0},
    {"snd_notice", true, 4, 0},
    {"thd_notice", true, 4, 0},
    {"unfine_ext_days", true, 4, 0},
    {"fst_fine_days", true, 4, 0},
    {"fst_fine_price", true, 7, 2},
    {"other_fine_price", true, 5, 2},
    {"tech_fee", true, 5, 2},
    {"serv_fee", true, 5, 2},
    {"fst_notice_no", false, 10, 0},
    {"snd_notice_no", false, 10, 0},
    {"thd_notice_no", false, 10, 0},
    {"preg_notice_no", false, 10, 0},
    {"keep_book_qty", true, 4, 0},
    {"renew_calc_flag", false, 1, 0},
    {"rule_flag", false, 1, 0},
    {"resp_wkr", false, 10, 0},
};
constexpr int kArgumentCount = static_cast<int>(std::size(kColumns));
static_assert(kArgumentCount == 34);

QString QualifiedName(const RuleColumn& column)
{
    return QStringLiteral("\"CIRC_RULE\".\"%1\"").arg(QString::fromLatin1(column.name).toUpper());
}

// A number argument as the server converts it: numbers as they are, a text
// only when it is a plain decimal number (blanks around it allowed); then
// rounded to the column's scale and held to its precision.
Variant NumberValue(const Variant& value, const RuleColumn& column)
{
    double number = 0;
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return Variant::Null();
    case Variant::Kind::Long:
    case Variant::Kind::Double:
        number = value.toDouble();
        break;
    case Variant::Kind::Text: {
        static const QRegularExpression decimal(
            QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
        if (!decimal.match(value.textRef()).hasMatch())
            throw DbError(ora::InvalidNumber, QStringLiteral("invalid number"));
        number = value.textRef().trimmed().toDouble();
        break;
    }
    default:
        throw DbError(ora::InvalidNumber, QStringLiteral("invalid number"));
    }
    if (std::isnan(number))
        throw DbError(ora::InvalidNumber, QStringLiteral("invalid number"));
    // Rounded on its decimal digits, half away from zero, as the server rounds
    // to a column's scale.
    if (std::isfinite(number)) {
        const QString pattern = column.scale > 0 ? QStringLiteral("0.") + QString(column.scale, u'0') : QStringLiteral("0");
        number = rt::Format(Variant(number), pattern).toDouble();
    }
    if (!std::isfinite(number) || std::fabs(number) >= std::pow(10.0, column.width - column.scale)) {
        throw DbError(ora::ValueLargerThanPrecision,
                      QStringLiteral("value larger than specified precision allowed for this column"));
    }
    return number;
}

Variant TextValue(const Variant& value, const RuleColumn& column)
{
    if (value.isEmpty() || value.isNull())
        return Variant::Null();
    if (value.isBytes())
        throw DbError(ora::InconsistentDatatypes, QStringLiteral("inconsistent datatypes: expected CHAR got BINARY"));
    const QString text = value.toText();
    if (text.isEmpty())
        return Variant::Null();
    if (text.size() > column.width) {
        throw DbError(ora::ValueTooLarge, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)")
                                              .arg(QualifiedName(column))
                                              .arg(text.size())
                                              .arg(column.width));
    }
    return text;
}

}  // namespace

// LT_circ_rule saves one circulation rule by its code: the row is updated when
// it exists and inserted otherwise. Every passed column is written, with the
// server's date as the day of the change; a new row also gets that date as
// its registration day, and holds consigned arrivals (rele_keep_days) as long
// as reserved ones (preg_keep_days), which the caller does not pass.
//
// The widths are the table's own and are checked here, so that a value the
// server would refuse is refused on every backend (the embedded one keeps
// whatever it is given): a text that is too long fails with ORA-12899, a
// number beyond the column's precision with ORA-01438, and a number argument
// that is no number with ORA-01722.
void LT_circ_rule(ProcedureContext& call)
{
    call.RequireArguments(kArgumentCount);
    BindList binds;
    QStringList assignments;
    for (int i = 0; i < kArgumentCount; ++i) {
        const RuleColumn& column = kColumns[i];
        const Variant value = column.number ? NumberValue(call.In(i), column) : TextValue(call.In(i), column);
        const QString name = QString::fromLatin1(column.name);
        binds.push_back({name, value});
        if (i > 0)
            assignments.append(name + QStringLiteral(" = :") + name);
    }
    if (binds.front().value.isNull())
        throw DbError(ora::CannotInsertNull, QStringLiteral("cannot insert NULL into (%1)").arg(QualifiedName(kColumns[0])));

    const QString day = ServerClock::Now(call.session()).toString(QStringLiteral("yyyy-MM-dd"));
    binds.push_back({QStringLiteral("upt_day"), day});
    binds.push_back({QStringLiteral("reg_day"), day});
    binds.push_back({QStringLiteral("rele_keep_days"), binds[12].value});

    const QString update = QStringLiteral("UPDATE circ_rule SET ") + assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(", upt_day = :upt_day WHERE rule_no = :rule_no");
    if (call.session().Execute(update, binds) > 0)
        return;

    QStringList columns;
    for (const RuleColumn& column : kColumns)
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
