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

enum class RuleSave { Saved, CodeTaken, Failed };

// Saves one rule through the server procedure LT_circ_rule, in a transaction
// of its own: the procedure's 34 arguments as SQL literals, in its order, the
// first being the quoted code. The procedure saves over a rule of that code,
// so each kind of work first makes sure of the row it means, in the same
// transaction:
// - a new rule (newRule) is inserted under its code before the call, so a
//   rule another workstation saved under that code since the check fails it
//   (CodeTaken) instead of being overwritten;
// - a change first locks the existing row; a rule deleted meanwhile fails it
//   with the changed-row record (LIB_DB_ExecuteExpect) rather than being made
//   again.
// An empty list calls nothing (a change whose rule code is empty saves
// nothing). Saved once committed. CodeTaken and Failed come with the
// transaction already rolled back, so that no row stays locked while the
// window tells the worker; after Failed the failure is in the last-error
// record, after CodeTaken the record is clear.
RuleSave SaveCircRule(bool newRule, const QString& code, const QStringList& arguments);
