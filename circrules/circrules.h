#pragma once

// Which circulation rule applies to a location, a circulation type and a
// reader type, and whether one location may serve another's items. Both look
// only at the tables loaded at login (gvarCircRule, gvarRuleComp,
// gvarLocationList): a rule changed in the database reaches the desks at the
// next login.
//
// The pattern language of the rule-composition columns, one pattern against
// one code, every comparison exact and case-sensitive:
//   - a pattern that is "*" once its blanks are trimmed matches every code;
//   - otherwise the text before the first "*" is a prefix that every
//     non-empty code beginning with it matches;
//   - failing that, the whole pattern is a comma-separated list of members,
//     untrimmed, compared literally ("A, B" holds " B", not "B"; "01,,02"
//     holds the empty member; a trailing comma adds none; "" holds none).

#include <QString>

// The 0-based position in gvarCircRule's data rows of the rule that the
// composition row with the highest number matching all three codes names;
// -1 when no row matches, when its rule is missing from the rule table, or
// when the tables were never loaded. The rule's in-use flag plays no part.
qint16 FindCircRuleIndex(const QString& location, const QString& circType, const QString& readerType);

// Whether the code matches the pattern, by the language above.
bool MatchRulePattern(const QString& code, const QString& pattern);

// Columns of gvarCircRule's rows that the desks read.
inline constexpr int kRuleNo = 0;
inline constexpr int kRuleTimeUnit = 2;       // "D" days, anything else hours
inline constexpr int kRuleTerm = 3;           // norm_term
inline constexpr int kRuleTypeLimit = 4;      // limt_lend_qty: loans of one circulation type at a location
inline constexpr int kRuleLocationLimit = 5;  // max_lend_qty: loans at a location
inline constexpr int kRuleGrace = 20;
inline constexpr int kRuleFirstUnits = 21;
inline constexpr int kRuleFirstPrice = 22;
inline constexpr int kRuleOtherPrice = 23;
inline constexpr int kRuleKeepCopies = 30;    // keep_book_qty: copies of a title that stay in the library

// Scope modes of a location's lists.
inline constexpr qint16 kScopeLend = 0;
inline constexpr qint16 kScopeReturn = 1;
inline constexpr qint16 kScopeFine = 2;

// Whether otherLocation is in the scope list (lend, return or fine by mode)
// of location's row in gvarLocationList: "" when it is (or for an unknown
// mode), "未设置" when the list is empty, else the list itself for the caller
// to name the allowed locations; the text "书刊或机器所在地不属于流通部门,请检查参数设置"
// when the location has no row, and "False" when the list was never loaded.
// The list splits at every comma and its members are compared untrimmed.
QString CheckLocationScope(const QString& location, const QString& otherLocation, qint16 mode);
