#include "consign/desk/overduefine.h"

#include "circrules/calendar.h"
#include "circrules/circrules.h"
#include "consign/desk/duedate.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/logfile.h"
#include "core/sysparams.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"

#include <algorithm>
#include <limits>

namespace {


const QString kLogTitle = QStringLiteral("超期罚款");

[[noreturn]] void overflow()
{
    throw RuntimeError(vbErr::Overflow);
}

qint64 checkedProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        overflow();
    return product;
}

qint64 checkedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        overflow();
    return sum;
}

// A price in whole fen, rounded as its "0.00" text shows it. The price
// columns hold two decimals, so this is the price itself.
qint64 fenOf(const Variant& yuan)
{
    QString text = rt::Format(Variant(yuan.toDouble()), QStringLiteral("0.00"));
    text.remove(u'.');
    bool whole = false;
    const qint64 fen = text.toLongLong(&whole);
    if (!whole)
        overflow();
    return fen;
}

// Fen written as "0.00" writes yuan.
QString fenText(qint64 fen)
{
    const quint64 magnitude = fen < 0 ? 0 - static_cast<quint64>(fen) : static_cast<quint64>(fen);
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// The runtime's whole-number reading of a count (half to even); the count
// columns hold whole numbers.
qint64 countOf(const Variant& value)
{
    return value.toLong();
}

// The server's run-together "yyyy-mm-ddhh:mm:ss" read as a date and time.
QDateTime dateTimeOf(const QString& runTogether)
{
    return rt::CDate(Variant(rt::Left(runTogether, 10) + u' ' + rt::Mid(runTogether, 11)));
}

qint16 clampedUnits(qint64 units, bool& clamped)
{
    constexpr qint64 most = std::numeric_limits<qint16>::max();
    constexpr qint64 least = std::numeric_limits<qint16>::min();
    clamped = units > most || units < least;
    return static_cast<qint16>(std::clamp(units, least, most));
}

// Step 6 of both units: the fine of `units` overdue units and its text.
void chargeUnits(OverdueFine& fine, const FineRule& rule, qint64 units, const QString& firstWord, const QString& otherWord)
{
    const qint64 firstUnits = countOf(rule.firstUnits);
    const qint64 firstFen = fenOf(rule.firstPrice);
    const qint64 excess = units - firstUnits;
    if (excess > 0) {
        const qint64 otherFen = fenOf(rule.otherPrice);
        fine.fineFen = checkedSum(checkedProduct(firstUnits, firstFen), checkedProduct(excess, otherFen));
        fine.fineText = QString::number(firstUnits) + firstWord + fenText(firstFen) + u'+' + QString::number(excess)
                        + otherWord + fenText(otherFen);
    } else {
        fine.fineFen = checkedProduct(firstFen, units);
        fine.fineText = QString::number(units) + firstWord + fenText(firstFen);
    }
}

// System parameter 9: 1 cuts the fine down to whole jiao, 2 rounds it to the
// nearest jiao (halves up); any other value keeps the fen. Both towards zero
// after the half is added, as cutting the last digit of the "0.00" text did.
qint64 roundedFen(qint64 fen, double mode)
{
    if (mode == 1)
        return fen / 10 * 10;
    if (mode == 2)
        return checkedSum(fen, 5) / 10 * 10;
    return fen;
}

void computeDays(OverdueFine& fine, const OverdueFineInputs& in)
{
    const ClosedDayShift shift = SkipClosedDays(in.storedDueDate, in.closeDays, in.openTimes);
    fine.closedDaysLimitReached = shift.limitReached;
    const QString base = rt::Left(shift.date, 10);
    const QDateTime baseDate = rt::CDate(Variant(base));
    const QString grace = rt::Format(rt::DateAdd(QStringLiteral("d"), static_cast<double>(countOf(in.rule.graceUnits)), baseDate),
                                     QStringLiteral("yyyy-mm-dd"));
    // Read the server's date before it decides anything: a date that failed
    // to arrive must fail the return, not let every loan off its fine.
    const QDateTime today = rt::CDate(Variant(in.today));
    if (!(grace < in.today)) {
        fine.dueDate = grace;
        return;
    }
    fine.dueDate = base;
    const qint16 units = clampedUnits(rt::DateDiff(QStringLiteral("d"), baseDate, today), fine.unitsClamped);
    chargeUnits(fine, in.rule, units, QStringLiteral("首期天 * "), QStringLiteral("附加天 * "));
    fine.overdueUnits = units;
    fine.unitCode = QStringLiteral("D");
}

void computeHours(OverdueFine& fine, const OverdueFineInputs& in)
{
    const QDateTime graceEnd = rt::DateAdd(QStringLiteral("h"), static_cast<double>(countOf(in.rule.graceUnits)),
                                           dateTimeOf(in.storedDueDate));
    const QString grace = rt::Format(graceEnd, QStringLiteral("yyyy-mm-ddhh:mm:ss"));
    const QDateTime now = dateTimeOf(in.now);
    fine.dueDate = grace;
    if (!(grace < in.now))
        return;
    // DateDiff counts hour marks: both times are cut to their full hour.
    const qint16 units = clampedUnits(rt::DateDiff(QStringLiteral("h"), graceEnd, now), fine.unitsClamped);
    chargeUnits(fine, in.rule, units, QStringLiteral("首期小时 * "), QStringLiteral("附加小时 * "));
    fine.overdueUnits = units;
    fine.unitCode = QStringLiteral("H");
}

}  // namespace

FineRule FineRuleOfRow(const SelectResult& rules, qsizetype row)
{
    FineRule rule;
    rule.timeUnit = rules(row, kRuleTimeUnit).toText();
    rule.graceUnits = rules(row, kRuleGrace);
    rule.firstUnits = rules(row, kRuleFirstUnits);
    rule.firstPrice = rules(row, kRuleFirstPrice);
    rule.otherPrice = rules(row, kRuleOtherPrice);
    return rule;
}

OverdueFine ComputeOverdueFine(const OverdueFineInputs& inputs)
{
    OverdueFine fine;
    try {
        if (inputs.rule.countsInDays())
            computeDays(fine, inputs);
        else
            computeHours(fine, inputs);
        fine.fineFen = roundedFen(fine.fineFen, inputs.roundingMode);
        return fine;
    } catch (const RuntimeError& error) {
        OverdueFine failed;
        failed.errorNumber = error.number();
        failed.errorDescription = error.description();
        return failed;
    }
}

OverdueFine CalcOverdueFine(const QString& storedDueDate, const QString& ruleNo, const QString& location)
{
    const SelectResult& rules = gvarCircRule;
    if (rules.IsEmpty() || rules.RowCount() == 0) {
        // Without a rule there is nothing to fine by; a return that went on
        // would drop the fine without a word.
        LIB_WriteLogFile(kLogTitle, QStringLiteral("流通规则表为空, 借阅规则[%1]的超期罚款无法计算。").arg(ruleNo), 0);
        throw RuntimeError(vbErr::SubscriptOutOfRange, QStringLiteral("流通规则表为空, 无法计算超期罚款"),
                           QStringLiteral("CalcOverdueFine"));
    }
    qsizetype ruleRow = -1;
    for (qsizetype row = 2; row < rules.RowCount() + 2; ++row) {
        if (rules(row, kRuleNo).toText() == ruleNo) {
            ruleRow = row;
            break;
        }
    }
    const bool ruleMissing = ruleRow < 0;
    if (ruleMissing) {
        // The first rule stands in, as it always has; the log shows which
        // loans were fined by it.
        ruleRow = 2;
        LIB_WriteLogFile(kLogTitle,
                         QStringLiteral("借阅规则[%1]不在流通规则表中, 应还日期[%2]的超期罚款按第一条规则[%3]计算。")
                             .arg(ruleNo, storedDueDate, rules(ruleRow, kRuleNo).toText()),
                         0);
    }

    OverdueFineInputs inputs;
    inputs.storedDueDate = storedDueDate;
    inputs.rule = FineRuleOfRow(rules, ruleRow);
    if (inputs.rule.countsInDays()) {
        gvarLocaCloseDay = GetLocationCloseDays(location);
        gvarLocaOpenTime = GetLocationOpenTimes(location);
        inputs.closeDays = gvarLocaCloseDay;
        inputs.openTimes = gvarLocaOpenTime;
        inputs.today = LIB_GetEnv(1).toText();
    } else {
        inputs.now = LIB_GetEnv(0).toText();
    }
    const Variant mode = LIB_GetSysPara(9);
    inputs.roundingMode = mode.isNumber() ? mode.toDouble() : rt::Val(mode.toText());

    OverdueFine fine = ComputeOverdueFine(inputs);
    if (fine.failed()) {
        throw RuntimeError(fine.errorNumber,
                           QStringLiteral("%1 (借阅规则[%2], 应还日期[%3])").arg(fine.errorDescription, ruleNo, storedDueDate),
                           QStringLiteral("CalcOverdueFine"));
    }
    fine.ruleMissing = ruleMissing;
    if (fine.closedDaysLimitReached) {
        LIB_WriteLogFile(kLogTitle,
                         QStringLiteral("馆藏地[%1]的闭馆日与开馆时间里找不到开馆日, 应还日期[%2]未顺延。").arg(location, storedDueDate),
                         0);
    }
    return fine;
}
