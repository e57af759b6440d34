#pragma once

// The routines of the overdue-fine desk that the fine dialog shares with
// settlement and waiver: the statements on a reader's unpaid fine rows, the
// wait for rows another workstation holds, the bill number's default and its
// use check, the credit rule look-up and the points movement, and the texts
// the operation log gets. Nothing here shows a window; CountBillNo reports
// its own failure, as its callers expect.

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <optional>
#include <vector>

// The value GetCreditRuleValue gives for a rule that is switched off.
inline constexpr qint32 kCreditRuleDisabled = -99999999;

// Amounts in yuan as whole fen, halves away from zero (the "0.00" rounding).
qint64 FineFen(double yuan);
// Whole fen as the "0.00" text.
QString FineMoneyText(qint64 fen);
// Whole fen as a plain decimal without trailing zeros (12.5, 6, 0.05): the
// form of the amounts in the operation log's texts and in the statements
// that write them unquoted.
QString FineNumberText(qint64 fen);

// The largest amount the money columns the fine desk writes can hold
// (numeric(12,2), the deposit account's amount), in fen.
inline constexpr qint64 kFineMaxFen = 999'999'999'999;

// A money box's text as whole fen: nothing when ParseNumber does not read it
// as a number, otherwise its value taken from the decimal digits themselves,
// rounded at the fen with halves away from zero, so that 1.005 gives 101 as
// the "0.00" format shows it (a double holds 1.005 as 1.00499...). A value
// whose size is beyond kFineMaxFen gives kFineMaxFen + 1 with its sign: the
// caller refuses it as too large instead of meeting an overflow.
std::optional<qint64> FineFenOfText(QStringView text);

// The largest amount a fine row's own money columns (numeric(10,2):
// fine_amt, real_fine_amt) hold, in fen.
inline constexpr qint64 kFineRowMaxFen = 9'999'999'999;

// A settlement's collected money K shared over its selected rows, in grid
// order, all in fen; fines are the rows' fines, and their total is the
// payable amount P. Each row but the last collects f - V x f / P, V = P - K
// being what is not collected in money, rounded at the fen with halves away
// from zero (0 below 0), and the last row what is left of K: the share every
// workstation of the suite writes. Only where that would put a row below 0,
// or above its fine (with K above P, which the worker confirmed, above its
// fine and the whole K - P), is K shared by largest remainders instead: each
// row its fine's part of K (at most P) rounded down, the fen left one each to
// the rows with the largest remainders (the earlier on a tie), and any K - P
// on the last row; likewise when P is 0.
std::vector<qint64> FineRowAmounts(qint64 collected, const std::vector<qint64>& fines);
// The points n used in a settlement shared so: each row but the last takes
// n x f / P rounded to a whole number with halves to the even one, the last
// what is left of n; by largest remainders only where that would leave a row
// below 0, or when P is 0.
std::vector<qint64> FineRowPoints(qint64 points, const std::vector<qint64>& fines);

// The payable amount brought to the jiao by system parameter 9: 0 or 1 cut
// down (12.37 gives 12.30), 2 up from half a jiao (12.35 gives 12.40, 12.34
// gives 12.30). Empty for any other value: the caller leaves its box as it is.
std::optional<qint64> RoundFineToJiao(qint64 payableFen, double parameter9);

// The lock on a reader's unpaid fine rows, ending in "FOR UPDATE nowait":
// only exceed_fine_lst's rows, so that the copies and their loans stay free
// for the other desks while the dialog is open.
QString FineRowsLockStatement(const QString& certId);
// The reader's unpaid fine rows with their copy and loan, read without a
// lock after FineRowsLockStatement: prop_no, bar_code, marc_rec_no,
// lend_date, ret_date, fine_amt, location_f, norm_ret_date, remark,
// time_unit, excd_days (-1 when no history row matches). One row per fine,
// also when several history rows match its return time.
QString FineRowsStatement(const QString& certId);
// The record numbers of those fines' copies, for BM_LoadBriefList.
QString FineTitlesSubquery(const QString& certId);

// Waits until another session releases the rows the statement locks: the
// statement is run without its lower-case "nowait" (in gstrSQL, into
// gvarResult), which blocks until the rows are free or the layer's lock
// timeout ends the wait, and the transaction is rolled back, releasing them
// again. 0 when done (the select's outcome is not looked at), -1 after an
// unexpected failure. The caller has reported the lock before and gives up
// its operation after.
qint16 WaitLockedRow(const QString& statement);

// The number of deposit_account_lst rows that carry the bill number; -1
// after a failure, which it reports. An empty number counts 0.
qint32 CountBillNo(const QString& billNo);
// The statement CountBillNo runs.
QString BillNoCountStatement(const QString& billNo);
// The name a settlement or a waiver holds its bill number under until its
// commit (LIB_DB_HoldForTransaction), before it counts the number's uses.
QString FineBillHoldName(const QString& billNo);

// The bill number of an operation: the trimmed text upper-cased, unless it
// is empty or is the reader's id (gstrCurCertId) or card barcode
// (gstrRedrBarcode) in either case, which a scanner leaves in the box; then
// the worker number followed by the operation time's date as "yyyymmdd" and
// its time as "hhmmss" (worker A01 at 2024-03-05 14:07:09 gets
// A0120240305140709). The time is the server's "yyyy-mm-ddhh:mm:ss": its
// first 10 characters the date, the rest the time. Upper-cased here, however
// the operation was started (a button's key leaves the box without its focus
// loss), so that "yf001" and "YF001" are one number to the use check.
QString FineBillNumber(const QString& typed, const QString& operationTime);

// The width of the bill number columns, and the one character a settlement
// adds to it for its uncollected ("C") and points ("F") parts.
inline constexpr int kFineBillWidth = 40;
inline constexpr int kFineBillSuffixWidth = 1;
// The width of deposit_account_lst.remark and of exceed_fine_lst.remark.
inline constexpr int kFineDepositRemarkWidth = 200;
inline constexpr int kFineRowRemarkWidth = 400;

// False for text no column can store, whatever its length: a NUL, or half of
// a surrogate pair (the database layer refuses the statement that carries
// it).
bool FineTextStorable(const QString& text);

// The points value of a credit rule of gvarCreditRules (column 0 the code,
// 3 the value, 4 the flag): the first row of that code gives its value when
// its flag is 1 and kCreditRuleDisabled when not; 0 when no row has the code.
qint32 GetCreditRuleValue(const QString& ruleCode);

// Moves the reader's points through XT_reader_credit, the worker being the
// logged-in one: 0, or -1 with the failure left in the last-error record for
// the caller (nothing is reported here).
qint16 ChangeReaderCredit(const QString& certId, const QString& ruleCode, qint64 points, const QString& remark,
                          const QString& time);
