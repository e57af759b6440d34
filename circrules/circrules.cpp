/*
 * Circulation rule lookup over the code tables loaded at login: the first composition row whose
 * location, circulation type and reader type patterns all match names a rule number, which
 * FindCircRuleIndex turns into a row index of gvarCircRule. CheckLocationScope reads one
 * location's comma-separated scope to test another location against it.
 */
#include "circrules/circrules.h"

#include "core/codetables.h"
#include "platform/runtime/strings.h"

#include <QStringList>

namespace {

// Rule-composition columns.
constexpr int kCompRuleNo = 1;
constexpr int kCompLocation = 2;
constexpr int kCompCircType = 3;
constexpr int kCompReaderType = 4;

// Location-list columns.
constexpr int kListLocation = 0;
constexpr int kListLend = 4;

// The composition patterns' members: cut at each comma, a trailing comma
// adding no member (unlike the scope lists below).
bool isPatternMember(const QString& code, const QString& pattern)
{
    // "A,B," has the members A and B; an empty pattern has none, so it matches no code.
    qsizetype from = 0;
    while (from < pattern.size()) {
        const qsizetype comma = pattern.indexOf(u',', from);
        const qsizetype end = comma < 0 ? pattern.size() : comma;
        if (QStringView(pattern).mid(from, end - from) == code)
            return true;
        if (comma < 0)
            break;
        from = comma + 1;
    }
    return false;
}

}  // namespace

bool MatchRulePattern(const QString& code, const QString& pattern)
{
    if (rt::Trim(pattern) == QLatin1String("*"))
        return true;
    // Text before the first star is a prefix: "AB*" matches "ABC" and "AB", but never an empty
    // code.
    const qsizetype star = pattern.indexOf(u'*');
    if (star >= 0 && !code.isEmpty() && code.startsWith(QStringView(pattern).left(star)))
        return true;
    return isPatternMember(code, pattern);
}

qint16 FindCircRuleIndex(const QString& location, const QString& circType, const QString& readerType)
{
    if (gvarRuleComp.IsEmpty() || gvarCircRule.IsEmpty())
        return -1;
    const qsizetype compositions = gvarRuleComp.RowCount();
    // Data rows start at row 2, after the two header rows.
    for (qsizetype row = 2; row < compositions + 2; ++row) {
        if (!MatchRulePattern(location, gvarRuleComp(row, kCompLocation).toText())
            || !MatchRulePattern(circType, gvarRuleComp(row, kCompCircType).toText())
            || !MatchRulePattern(readerType, gvarRuleComp(row, kCompReaderType).toText()))
            continue;
        const QString ruleNo = gvarRuleComp(row, kCompRuleNo).toText();
        const qsizetype rules = gvarCircRule.RowCount();
        // The result counts rule rows from 0, so the third rule row gives 2; the cap keeps it
        // within qint16.
        for (qsizetype rule = 0; rule < rules && rule <= 32767; ++rule) {
            if (gvarCircRule(rule + 2, 0).toText() == ruleNo)
                return static_cast<qint16>(rule);
        }
        // Only the first matching composition decides: if its rule number is absent, later
        // compositions are not tried.
        return -1;
    }
    return -1;
}

// Empty text when otherLocation is listed in the scope, the scope itself when it is not, and fixed
// texts for no loaded list, an unset scope or an unknown location.
QString CheckLocationScope(const QString& location, const QString& otherLocation, qint16 mode)
{
    if (gvarLocationList.IsEmpty())
        return QStringLiteral("False");
    const qsizetype rows = gvarLocationList.RowCount();
    for (qsizetype row = 2; row < rows + 2; ++row) {
        if (gvarLocationList(row, kListLocation).toText() != location)
            continue;
        if (mode < kScopeLend || mode > kScopeFine)
            return QString();
        // The column is kListLend plus mode, one column per scope mode.
        const QString scope = gvarLocationList(row, kListLend + mode).toText();
        // Here every comma cuts, a trailing one too: "A," allows the empty location.
        if (scope.isEmpty())
            return QStringLiteral("未设置");
        for (const QString& member : scope.split(u','))
            if (member == otherLocation)
                return QString();
        return scope;
    }
    return QStringLiteral("书刊或机器所在地不属于流通部门,请检查参数设置");
}
