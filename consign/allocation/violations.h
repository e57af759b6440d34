#pragma once

// Not-collected violations: a reader who lets a consignment hold expire
// without collecting the copy gets a strike (violation code '98', deal flag
// '5'); when the reader's strikes reach the count of system parameter 34 they
// are replaced by one penalty row (a suspension, a fine or a plain entry, by
// the parameter's type) and, for most types, the reader is marked as having
// violations. The arrival manager records one when it releases a single
// expired hold.

#include <QString>

// System parameter 34, "count;type;value".
struct PickupViolationRule {
    // Strikes that make a penalty: the count's numeric value, rounded; 0 (or
    // no parameter) records nothing.
    qint32 limit = 0;
    // The penalty, compared as text: "0" suspension (days), "1" fine
    // (amount), "2" suspension without the reader's mark, any other a plain
    // entry.
    QString type;
    QString value;
};

// Reads system parameter 34 as the arrival manager keeps it while it is open.
PickupViolationRule ReadPickupViolationRule();

// Records one strike of that reader for that copy of that location (the
// copy's own location), and the penalty when the strikes reach the rule's
// count. It runs as one step of the caller's transaction: when any of its
// statements fails, everything it wrote is undone, the failure stays recorded
// for the caller to report, and the caller's transaction goes on. 0 when
// done (also when the count is not reached yet), -1 after a failure.
//
// Two rows of one reader never share a punish_date: a row that would fall in
// the same second as the reader's newest one takes the second after it.
qint16 AddPickupViolation(const PickupViolationRule& rule, const QString& certId, const QString& propNo,
                          const QString& location);

// The deal flag of a strike and the violation code of both kinds of row.
inline constexpr char kStrikeDealFlag[] = "5";
inline constexpr char kNotCollectedVoltCode[] = "98";
