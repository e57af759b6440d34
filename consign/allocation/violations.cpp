#include "consign/allocation/violations.h"

#include "consign/desk/deskshared.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/libdb.h"
#include "core/sysparams.h"
#include "core/texthelpers.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace {

// A stored violation time: the date, an optional separator, the time.
QDateTime parseTime(const QString& stamp)
{
    if (stamp.size() < 18)
        return {};
    const QDate date = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(stamp.right(8), QStringLiteral("HH:mm:ss"));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// The time of the reader's next violation row: the server's date and time
// (environment value 0), or one second past the reader's newest row when
// that one is not earlier, written as the server writes its time. An empty
// text after a failed read, recorded.
bool nextViolationTime(const QString& certId, QString& stamp)
{
    const QString now = LIB_GetEnv(0).toText();
    const QDateTime nowTime = parseTime(now);
    if (!nowTime.isValid()) {
        stamp = now;
        return true;
    }
    gstrSQL = QStringLiteral(" select punish_date from reader_volt_lst where cert_id = ") + LIB_SqlQuote(certId);
    SelectResult rows;
    gintRet = LIB_DB_Select(gstrSQL, rows, 0);
    if (gintRet < 0)
        return false;
    QDateTime newest;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
        const QDateTime t = parseTime(rows(r, 0).toText());
        if (t.isValid() && (!newest.isValid() || t > newest))
            newest = t;
    }
    QDateTime chosen = nowTime;
    if (newest.isValid() && newest >= nowTime)
        chosen = newest.addSecs(1);
    const QString separator = now.mid(10, now.size() - 18);
    stamp = chosen.toString(QStringLiteral("yyyy-MM-dd")) + separator + chosen.toString(QStringLiteral("HH:mm:ss"));
    return true;
}

// One row through LT_reader_volt_lst; each value quoted, or NULL.
qint16 addViolationRow(const QStringList& values)
{
    QStringList arguments;
    for (const QString& value : values)
        arguments.append(value.isNull() ? QStringLiteral("NULL") : LIB_SqlQuote(value));
    gstrSQL = QStringLiteral(" LT_reader_volt_lst ") + arguments.join(u',');
    gintRet = LIB_DB_CallProc(gstrSQL, 0);
    return gintRet;
}

qint16 recordViolation(const PickupViolationRule& rule, const QString& certId, const QString& propNo,
                       const QString& location)
{
    const QString worker = LIB_GetEnv(4).toText();
    const QString code = QString::fromLatin1(kNotCollectedVoltCode);
    const QString strike = QString::fromLatin1(kStrikeDealFlag);

    // The reader's row first: another desk recording a violation of the
    // same reader meanwhile waits here, and then counts this strike and
    // stamps its own row after it. Without the lock both would count their
    // own strike alone, and neither would give the penalty the two make.
    SelectResult locked;
    gstrSQL = ReaderLockSql(certId);
    gintRet = LIB_DB_Select(gstrSQL, locked, 0);
    if (gintRet < 0)
        return -1;

    QString when;
    if (!nextViolationTime(certId, when))
        return -1;
    if (addViolationRow({certId, when, code, propNo, location, {}, {}, {}, {}, strike, worker, {}}) < 0)
        return -1;

    gstrSQL = QStringLiteral(" select count(*) from reader_volt_lst ") + QStringLiteral(" where volt_code = ") +
              LIB_SqlQuote(code) + QStringLiteral(" and volt_deal_flag = ") + LIB_SqlQuote(strike) +
              QStringLiteral(" and cert_id = ") + LIB_SqlQuote(certId);
    SelectResult counted;
    gintRet = LIB_DB_Select(gstrSQL, counted, 0);
    if (gintRet < 0)
        return -1;
    if (rt::Val(counted(2, 0).toText()) < rule.limit)
        return 0;

    // The penalty, by the rule's type.
    const QString today = LIB_GetEnv(1).toText();
    const auto afterDays = [&] {
        const QDate day = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
        return day.addDays(static_cast<qint64>(std::floor(rt::Val(rule.value)))).toString(QStringLiteral("yyyy-MM-dd"));
    };
    QString amount;
    QString until;
    QString dealFlag;
    if (rule.type == QLatin1String("0")) {
        until = afterDays();
        dealFlag = QStringLiteral("1");
    } else if (rule.type == QLatin1String("1")) {
        amount = rt::Format(Variant(rt::Val(rule.value)), QStringLiteral("0.00"));
        dealFlag = QStringLiteral("2");
    } else if (rule.type == QLatin1String("2")) {
        until = afterDays();
        dealFlag = QStringLiteral("7");
    } else {
        dealFlag = QStringLiteral("7");
    }
    if (!nextViolationTime(certId, when))
        return -1;
    if (addViolationRow({certId, when, code, {}, {}, amount, {}, {}, until, dealFlag, worker,
                         QString::fromUtf16(u"因超过委托到书超期限制违章")}) < 0)
        return -1;

    // The strikes that made the penalty go; only not-collected ones, so that
    // a deal-flag '5' row of another violation stays.
    gstrSQL = QStringLiteral(" delete from reader_volt_lst ") + QStringLiteral(" where cert_id = ") +
              LIB_SqlQuote(certId) + QStringLiteral(" and volt_code = ") + LIB_SqlQuote(code) +
              QStringLiteral(" and volt_deal_flag = ") + LIB_SqlQuote(strike);
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    if (gintRet < 0)
        return -1;

    if (rule.type != QLatin1String("2")) {
        gstrSQL = QStringLiteral(" update reader set volt_flag = ") + LIB_SqlQuote("1") +
                  QStringLiteral(" where cert_id = ") + LIB_SqlQuote(certId);
        gintRet = LIB_DB_Execute(gstrSQL, 0);
        if (gintRet < 0)
            return -1;
    }
    return 0;
}

}  // namespace

PickupViolationRule ReadPickupViolationRule()
{
    QString raw = LIB_GetSysPara(34).toText();
    PickupViolationRule rule;
    const QString count = LIB_GetToken(raw, QStringLiteral(";"));
    rule.type = LIB_GetToken(raw, QStringLiteral(";"));
    rule.value = LIB_GetToken(raw, QStringLiteral(";"));
    rule.limit = static_cast<qint32>(rt::BankersRound(rt::Val(count)));
    return rule;
}

qint16 AddPickupViolation(const PickupViolationRule& rule, const QString& certId, const QString& propNo,
                          const QString& location)
{
    return LIB_DB_RunAtomically([&] { return recordViolation(rule, certId, propNo, location); });
}
