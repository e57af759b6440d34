#pragma once

// The overdue fine of a loan returned at the consignment desk: whether the
// loan is overdue, by how many days or hours, what it owes and how that was
// reached, for the server procedure that records the return. Nothing here
// reads the database beyond the server's clock, writes it or shows anything.
//
// A rule counts a loan in days ("D") or in hours (any other unit). The loan
// owes nothing until its grace period (unfine_ext_days, in the rule's unit)
// has passed; then fst_fine_days units cost fst_fine_price each and every
// unit after them other_fine_price. Money is counted in whole fen; the fine
// is then cut or rounded to jiao by system parameter 9.

#include "core/selectresult.h"

#include <QString>

// The columns of a rule row the fine reads. The counts and prices are read
// as numbers, a text value included.
struct FineRule {
    QString timeUnit;        // time_unit
    Variant graceUnits;      // unfine_ext_days
    Variant firstUnits;      // fst_fine_days
    Variant firstPrice;      // fst_fine_price, yuan a unit
    Variant otherPrice;      // other_fine_price, yuan a unit

    bool countsInDays() const { return timeUnit == QLatin1String("D"); }
};

// The rule in data row `row` (2 for the first) of a table laid out as
// gvarCircRule.
FineRule FineRuleOfRow(const SelectResult& rules, qsizetype row);

struct OverdueFineInputs {
    // "yyyy-mm-dd" for a loan counted in days, "yyyy-mm-ddhh:mm:ss" (no blank)
    // for one counted in hours: lend_lst.norm_ret_date.
    QString storedDueDate;
    FineRule rule;
    // The closed periods and opening times of the copy's location, as
    // GetLocationCloseDays and GetLocationOpenTimes give them; read for a
    // loan counted in days only.
    SelectResult closeDays;
    SelectResult openTimes;
    QString today;  // the server's date "yyyy-mm-dd"; read for days only
    QString now;    // the server's "yyyy-mm-ddhh:mm:ss"; read for hours only
    double roundingMode = 0;  // system parameter 9
};

struct OverdueFine {
    // What the procedure is given as the due date. Days: the shifted due date
    // when the loan is overdue, else that date plus the grace days. Hours: the
    // stored due time plus the grace hours, "yyyy-mm-ddhh:mm:ss".
    QString dueDate;
    // Overdue days (from the shifted due date, grace days included) or hours
    // (whole clock hours from the end of the grace period); 0 when not
    // overdue. Held to 16 bits: a count beyond 32767 is clamped to it, and
    // the fine and its text are reckoned on the clamped count so that the
    // three agree.
    qint16 overdueUnits = 0;
    qint64 fineFen = 0;
    QString unitCode;  // "D" or "H" for an overdue loan, else ""
    // How the fine was reached, with the prices before rounding:
    // "7首期天 * 0.10+3附加天 * 0.20"; "" when not overdue.
    QString fineText;

    bool unitsClamped = false;
    // The copy's location opens on no day the search could reach: the stored
    // due date was used unshifted, and the caller should say so.
    bool closedDaysLimitReached = false;
    // The loan's rule is missing from the rule table and the first rule was
    // used (set by CalcOverdueFine, which logs it).
    bool ruleMissing = false;

    // A due date, server date or rule value that cannot be read or counted
    // with: the run-time error it raised; 0 when the fine was computed.
    int errorNumber = 0;
    QString errorDescription;

    bool failed() const { return errorNumber != 0; }
    double fine() const { return static_cast<double>(fineFen) / 100; }  // yuan
};

// The fine from its inputs alone. A failure comes back in errorNumber, with
// the other results at their starting values.
OverdueFine ComputeOverdueFine(const OverdueFineInputs& inputs);

// The fine of a loan being returned, from the process-wide values: the rule
// ruleNo of gvarCircRule (the first rule of the table when it is missing, with
// a daily-log line naming the missing rule), the server's date or time
// (LIB_GetEnv 1 for a day rule, 0 for an hour rule, asked anew), system
// parameter 9, and for a day rule the closed days and opening times of the
// copy's location, left in gvarLocaCloseDay and gvarLocaOpenTime. A location
// that opens on no reachable day is logged and flagged. A value that cannot
// be read, and an empty rule table, raise the run-time error for the
// return's error path to report and roll back.
OverdueFine CalcOverdueFine(const QString& storedDueDate, const QString& ruleNo, const QString& location);
