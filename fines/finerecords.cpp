#include "fines/finerecords.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/db/dberror.h"
#include "platform/db/textgate.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "shell/currentreader.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

qint64 FineFen(double yuan)
{
    return std::llround(yuan * 100.0);
}

QString FineMoneyText(qint64 fen)
{
    return rt::Format(Variant(static_cast<double>(fen) / 100.0), QStringLiteral("0.00"));
}

QString FineNumberText(qint64 fen)
{
    return rt::NumberText(static_cast<double>(fen) / 100.0);
}

std::optional<qint64> FineFenOfText(QStringView text)
{
    const std::optional<double> number = rt::ParseNumber(text);
    if (!number)
        return std::nullopt;
    const QStringView t = text.trimmed();
    const qint64 tooLarge = kFineMaxFen + 1;
    if (t.startsWith(u'&')) {
        // A hexadecimal or octal text is a whole number, which the double
        // holds exactly.
        if (std::abs(*number) > static_cast<double>(kFineMaxFen / 100))
            return *number < 0 ? -tooLarge : tooLarge;
        return static_cast<qint64>(*number) * 100;
    }

    // ParseNumber has accepted the text, so it is ASCII of the form
    // [sign] digits [. digits] [e|d [sign] digits].
    qsizetype i = 0;
    const auto at = [&t, &i] { return i < t.size() ? t.at(i).toLatin1() : '\0'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    bool negative = false;
    if (at() == '+' || at() == '-')
        negative = t.at(i++) == u'-';
    QByteArray digits;
    qint64 shift = 2;  // where the fen are: two places right of the point
    for (; isDigit(at()); ++i)
        digits.append(at());
    if (at() == '.') {
        for (++i; isDigit(at()); ++i) {
            digits.append(at());
            --shift;
        }
    }
    if (at() == 'e' || at() == 'E' || at() == 'd' || at() == 'D') {
        ++i;
        bool exponentNegative = false;
        if (at() == '+' || at() == '-')
            exponentNegative = t.at(i++) == u'-';
        qint64 exponent = 0;
        // Any exponent this large already puts the amount out of reach.
        for (; isDigit(at()); ++i)
            exponent = std::min<qint64>(exponent * 10 + (at() - '0'), 1'000'000);
        shift += exponentNegative ? -exponent : exponent;
    }
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    // Nought stays nought whatever its exponent.
    if (digits.isEmpty())
        return 0;

    // The digits left of the fen's point, and the first one right of it,
    // which rounds.
    const qint64 whole = static_cast<qint64>(digits.size()) + shift;
    qint64 fen = 0;
    if (whole > 13)
        fen = tooLarge;
    for (qint64 k = 0; k < whole && fen != tooLarge; ++k)
        fen = fen * 10 + (k < digits.size() ? digits.at(static_cast<qsizetype>(k)) - '0' : 0);
    if (fen != tooLarge && whole >= 0 && whole < digits.size() && digits.at(static_cast<qsizetype>(whole)) >= '5')
        ++fen;
    fen = std::min(fen, tooLarge);
    return negative ? -fen : fen;
}

namespace {

// The products of an amount and a fine can pass 64 bits.
__extension__ typedef __int128 Wide;

// An amount shared over rows in proportion to their fines (none below 0):
// each row its share rounded down, and the units these roundings leave one
// each to the rows with the largest remainders (the earlier row on a tie).
// No row falls below 0, the shares add up to the amount, and while the
// amount is no more than the fines' total no row gets more than its fine.
// Rows that owe nothing at all leave the whole amount to the last row.
std::vector<qint64> shareByLargestRemainders(qint64 amount, const std::vector<qint64>& fines)
{
    std::vector<qint64> shares(fines.size(), 0);
    if (fines.empty())
        return shares;
    Wide total = 0;
    for (const qint64 fine : fines)
        total += std::max<qint64>(fine, 0);
    if (total == 0) {
        shares.back() = amount;
        return shares;
    }
    std::vector<Wide> remainders(fines.size());
    qint64 left = amount;
    for (size_t i = 0; i < fines.size(); ++i) {
        const Wide part = static_cast<Wide>(amount) * std::max<qint64>(fines[i], 0);
        shares[i] = static_cast<qint64>(part / total);
        remainders[i] = part % total;
        left -= shares[i];
    }
    std::vector<size_t> order(fines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&remainders](size_t a, size_t b) { return remainders[a] > remainders[b]; });
    for (size_t k = 0; left > 0 && k < order.size(); ++k, --left)
        ++shares[order[k]];
    return shares;
}

// The quotient of a non-negative numerator and a positive divisor rounded to
// a whole number: halves away from zero, or to the even number.
qint64 roundedQuotient(Wide numerator, Wide divisor, bool halvesToEven)
{
    const Wide quotient = numerator / divisor;
    const Wide twice = 2 * (numerator % divisor);
    const bool up = twice > divisor || (twice == divisor && (!halvesToEven || quotient % 2 != 0));
    return static_cast<qint64>(quotient + (up ? 1 : 0));
}

// Each row but the last its part of the amount, f x amount / P rounded, and
// the last what is left; empty when P is 0 (no part can be taken).
std::vector<qint64> shareByParts(qint64 amount, const std::vector<qint64>& fines, bool halvesToEven)
{
    Wide total = 0;
    for (const qint64 fine : fines)
        total += fine;
    if (fines.empty() || total <= 0)
        return {};
    std::vector<qint64> shares(fines.size(), 0);
    qint64 left = amount;
    for (size_t i = 0; i + 1 < fines.size(); ++i) {
        shares[i] = std::max<qint64>(0, roundedQuotient(static_cast<Wide>(amount) * fines[i], total, halvesToEven));
        left -= shares[i];
    }
    shares.back() = left;
    return shares;
}

}  // namespace

std::vector<qint64> FineRowAmounts(qint64 collected, const std::vector<qint64>& fines)
{
    // f - V x f / P is f x K / P, K = P - V: each row its part of K.
    const qint64 payable = std::accumulate(fines.begin(), fines.end(), qint64{0});
    const qint64 over = std::max<qint64>(0, collected - payable);
    std::vector<qint64> shares = shareByParts(collected, fines, false);
    bool sound = !shares.empty();
    for (size_t i = 0; i < shares.size() && sound; ++i)
        sound = shares[i] >= 0 && shares[i] <= fines[i] + over;
    if (sound)
        return shares;
    shares = shareByLargestRemainders(collected - over, fines);
    if (!shares.empty())
        shares.back() += over;
    return shares;
}

std::vector<qint64> FineRowPoints(qint64 points, const std::vector<qint64>& fines)
{
    std::vector<qint64> shares = shareByParts(points, fines, true);
    if (!shares.empty() && std::all_of(shares.begin(), shares.end(), [](qint64 share) { return share >= 0; }))
        return shares;
    return shareByLargestRemainders(points, fines);
}

std::optional<qint64> RoundFineToJiao(qint64 payableFen, double parameter9)
{
    // Never below nothing: a payable amount is a sum of fines.
    const auto cut = [](qint64 fen) { return fen - fen % 10; };
    if (parameter9 == 0 || parameter9 == 1)
        return cut(payableFen);
    if (parameter9 == 2)
        return cut(payableFen + 5);
    return std::nullopt;
}

QString FineRowsLockStatement(const QString& certId)
{
    return QStringLiteral("SELECT prop_no FROM exceed_fine_lst WHERE cert_id = ") + LIB_SqlQuote(certId) +
           QStringLiteral(" AND debt_deal_flag = '0' FOR UPDATE nowait");
}

QString FineRowsStatement(const QString& certId)
{
    // The loan's overdue days come from its history row, found by the
    // return time; a return time that matches more than one history row
    // (two returns stamped in the same second) must not list the fine twice.
    // -1 stands for no history row, which a NULL number cannot say (it reads
    // as 0).
    return QStringLiteral("SELECT exceed_fine_lst.prop_no, item.bar_code, item.marc_rec_no, exceed_fine_lst.lend_date, "
                          "exceed_fine_lst.ret_date, exceed_fine_lst.fine_amt, exceed_fine_lst.location_f, "
                          "exceed_fine_lst.norm_ret_date, exceed_fine_lst.remark, exceed_fine_lst.time_unit, "
                          "COALESCE((SELECT MAX(lend_hist.excd_days) FROM lend_hist "
                          "WHERE lend_hist.prop_no_f = exceed_fine_lst.prop_no "
                          "AND lend_hist.cert_id_f = exceed_fine_lst.cert_id "
                          "AND exceed_fine_lst.ret_date LIKE lend_hist.ret_date), -1) "
                          "FROM item, exceed_fine_lst "
                          "WHERE exceed_fine_lst.cert_id = ") +
           LIB_SqlQuote(certId) +
           QStringLiteral(" AND exceed_fine_lst.debt_deal_flag = '0' AND exceed_fine_lst.prop_no = item.prop_no "
                          "ORDER BY exceed_fine_lst.lend_date, exceed_fine_lst.prop_no");
}

QString FineTitlesSubquery(const QString& certId)
{
    return QStringLiteral("SELECT item.marc_rec_no FROM exceed_fine_lst ,item WHERE exceed_fine_lst.cert_id=") +
           LIB_SqlQuote(certId) +
           QStringLiteral(" AND exceed_fine_lst.debt_deal_flag='0' AND exceed_fine_lst.prop_no=item.prop_no");
}

qint16 WaitLockedRow(const QString& statement)
{
    try {
        gstrSQL = statement;
        gstrSQL.replace(QStringLiteral("nowait"), QString());
        // Blocks until the other session lets the rows go (or the lock
        // timeout ends the wait); what it read does not matter.
        LIB_DB_Select(gstrSQL, gvarResult, 0);
        LIB_DB_Rollback();
        return 0;
    } catch (...) {
        LIB_DB_Rollback();
        return -1;
    }
}

QString BillNoCountStatement(const QString& billNo)
{
    return QStringLiteral(" SELECT COUNT(*) FROM deposit_account_lst ") + QStringLiteral("  WHERE bill_no = ") +
           LIB_SqlQuote(billNo) + QStringLiteral("    AND bill_no IS NOT NULL ");
}

QString FineBillHoldName(const QString& billNo)
{
    return QStringLiteral("fine bill ") + billNo;
}

qint32 CountBillNo(const QString& billNo)
{
    SelectResult counted;
    gstrSQL = BillNoCountStatement(billNo);
    gintRet = LIB_DB_Select(gstrSQL, counted, 0);
    if (gintRet != 0) {
        LIB_ErrorHandle();
        return -1;
    }
    return counted.RowCount() > 0 ? static_cast<qint32>(counted(2, 0).toDouble()) : 0;
}

QString FineBillNumber(const QString& typed, const QString& operationTime)
{
    const QString bill = typed.trimmed();
    const QString upper = bill.toUpper();
    // The reader's id or card is known in either case: the box upper-cases
    // what it holds when it loses the focus.
    const auto isReaders = [](const QString& text) { return text == gstrCurCertId || text == gstrRedrBarcode; };
    if (!bill.isEmpty() && !isReaders(bill) && !isReaders(upper))
        return upper;
    QString date = operationTime.left(10);
    QString time = operationTime.mid(10).trimmed();
    date.remove(u'-');
    time.remove(u':');
    return gstrWorkerNo + date + time;
}

bool FineTextStorable(const QString& text)
{
    try {
        db::RequireSendableText(text, u"the text");
    } catch (const db::DbError&) {
        return false;
    }
    return true;
}

qint32 GetCreditRuleValue(const QString& ruleCode)
{
    for (qsizetype row = 2; row <= gvarCreditRules.RowCount() + 1; ++row) {
        if (gvarCreditRules(row, 0).toText() != ruleCode)
            continue;
        if (rt::Val(gvarCreditRules(row, 4).toText()) != 1)
            return kCreditRuleDisabled;
        return static_cast<qint32>(gvarCreditRules(row, 3).toDouble());
    }
    return 0;
}

qint16 ChangeReaderCredit(const QString& certId, const QString& ruleCode, qint64 points, const QString& remark,
                          const QString& time)
{
    const QStringList arguments = {LIB_SqlQuote(certId),
                                   LIB_SqlQuote(ruleCode),
                                   LIB_SqlQuote(QString::number(points)),
                                   LIB_SqlQuote(remark),
                                   LIB_SqlQuote(time),
                                   LIB_SqlQuote(LIB_GetEnv(4).toText())};
    gstrSQL = QStringLiteral("XT_reader_credit ") + arguments.join(u',');
    return LIB_DB_CallProc(gstrSQL, 0) == 0 ? 0 : -1;
}
