#pragma once

// What the circulation rule editor reads and writes, below the window. Each
// routine answers and shows nothing: a failure is left in the last-error
// record (its statement in gstrSQL) for the window to report.

#include "core/selectresult.h"

#include <QString>
#include <QStringList>

// The 36 columns rule_no to resp_wkr of the rule with that code, in table
// order, into rule (no data row when there is no such rule). 0, or -1 with
// rule left as it was.
qint16 ReadCircRule(const QString& code, SelectResult& rule);

enum class RuleLookup { No, Yes, Failed };

// Whether a rule with that code exists.
RuleLookup CircRuleCodeTaken(const QString& code);
// Whether a rule-composition row or a current loan refers to the rule: such
// a rule must stay in use.
RuleLookup CircRuleInUse(const QString& code);

// Saves one rule through the server procedure LT_circ_rule, in a transaction
// of its own: the procedure's 34 arguments as SQL literals, in its order. An
// empty list calls nothing (a change whose rule code is empty saves nothing).
// 0 once committed; -1 when the call or the commit failed, with the
// transaction already rolled back, so that no row stays locked while the
// window reports it.
qint16 SaveCircRule(const QStringList& arguments);
