#pragma once

#include "platform/db/procedures/procedurecontext.h"

#include <vector>

namespace db {

// The refusals of the circulation procedures, numbered as the server numbers
// its procedures' own errors (ORA-20000 to ORA-20999).
namespace circ {
inline constexpr int UnknownReader = 20101;
inline constexpr int UnknownCopy = 20102;
inline constexpr int CopyOnLoan = 20103;
inline constexpr int CopyHeldForReservation = 20104;
inline constexpr int InvalidDueDate = 20105;
inline constexpr int SignatureRefused = 20106;
inline constexpr int NoSuchLoan = 20107;
inline constexpr int NoWaitingReservation = 20108;
inline constexpr int NoSuchRow = 20109;
inline constexpr int InvalidArgument = 20110;
}  // namespace circ

// The refusals of the reader procedures.
namespace readers {
inline constexpr int SelectRefused = 20121;
inline constexpr int ConditionRefused = 20122;
inline constexpr int CountRefused = 20123;
}  // namespace readers

// The tables that more than one procedure writes.
inline constexpr char kFine[] = "exceed_fine_lst";
inline constexpr char kVolt[] = "reader_volt_lst";

// A value bound to a statement's named parameter.
inline BindValue Bind(const char* name, const Variant& value)
{
    return {QString::fromLatin1(name), value};
}

struct ServerProcedure {
    const char* name;
    void (*body)(ProcedureContext&);
    // Reads and never writes: it runs without a transaction of its own, so
    // that on SQLite it does not wait for another workstation's write lock.
    bool onlyReads = false;
};

// Every procedure the server offers the client, by the name the client calls.
const std::vector<ServerProcedure>& ServerProcedures();

// SYS_GetServerDate(:date): the server's date and time as "yyyy-mm-ddhh:mm:ss".
void SYS_GetServerDate(ProcedureContext& call);

// xt_log_detl(log type, worker, computer, location name, MARC record number,
// property number, reader id, data1, data2, data3): one operation-log row,
// stamped with the server's date and time.
void xt_log_detl(ProcedureContext& call);

// XT_wkr_job_qty(job, worker, kind, volume, amount): adds to the worker's
// counters of the job for the server's day.
void XT_wkr_job_qty(ProcedureContext& call);

// LT_circ_rule(rule_no, rule_name, time_unit, norm_term, ..., keep_book_qty,
// renew_calc_flag, rule_flag, resp_wkr): the circ_rule columns rule_no to
// rule_flag in table order and the worker who saves them; updates the rule of
// that code or inserts it.
void LT_circ_rule(ProcedureContext& call);

// ---- Circulation: loans, returns, reservations --------------------------------
// Every argument is held to the column it fills (DeclaredColumn): a text too
// long fails with ORA-12899, a number that is none with ORA-01722, a missing
// key with ORA-01400. Refusals are ORA-201nn (db::circ above) and leave
// nothing written. Dates and date-times are text: "yyyy-mm-dd", and the
// server's date-time "yyyy-mm-ddhh:mm:ss" (no blank) from the server clock.

// LT_lendbook(cert_id, prop_no, due date, rule_no, attachment, worker): the
// hold loan a consignment desk makes when it hands a returned copy on to the
// next requester. It is LT_lendbook_new(the same six, '0', '1') with the
// history row marked as a consignment's (rele_flag '1').
void LT_lendbook(ProcedureContext& call);

// LT_lendbook_new(cert_id, prop_no, due date, rule_no, attachment, worker,
// pda_flag, count_flag) or, from the allocation desk, the same eight, two
// reserved arguments (not stored), the server date-time and a signature.
// A loan:
//  - lend_lst: a new row with lend_date the server date-time (for the signed
//    call, the signed date-time), norm_ret_date the due date as given
//    ("yyyy-mm-dd", or "yyyy-mm-ddhh:mm:ss" for an hour loan; anything that
//    is no date is refused), rule_no_f, attachment, resp_wkr, location_f the
//    copy's location, pda_flag argument 7 ('0' a desk's loan, '1' a hand-held
//    terminal's), no renewals or recalls;
//  - lend_hist: the open row (ret_date NULL) with the same lend_date, the
//    title's marc_rec_no_f and cls_id (call_no_lst), code1 the copy's
//    location, preg_flag '1' when the loan ends the reader's own arrived
//    reservation of the copy, rele_flag '1' for a hold loan (LT_lendbook and
//    the signed call), copy_flag '0';
//  - item.book_lend_flag '1' (a hold loan's caller then sets '3' itself);
//  - count_flag '1' counts the loan: reader.total_lend_qty and year_lend_qty,
//    the copy's and the title's year_circ_times and total_circ_times, the
//    copy's first and last use dates; '0' counts nothing;
//  - the reader's own reservation arrival of the copy (preg_arri_lst,
//    pregarri_deal_flag '0') is closed ('1').
// The copy's row and then the reader's are locked first, as the desks lock
// them before counting a reader's loans: a loan made here is waited for and
// counted by a desk checking the reader's limits.
// Refused: an unknown reader or copy, a copy that already has a loan (a
// second loan never overwrites the first), a copy kept for another reader's
// reservation, a due date that is no date. The signed call is refused unless
// the signature is characters 6 to 25 of the upper-case hexadecimal MD5 of
// the signed date-time, the hold-loan key (holdloankey.h) and prop_no, and
// the signed date-time lies within ten minutes of the server clock (a
// signature replayed later is refused); the refusal never says which part
// failed.
void LT_lendbook_new(ProcedureContext& call);

// LT_retbook_new(prop_no, cert_id, due date, overdue units, fine, unit, fine
// text, worker): a return.
//  - lend_lst: the reader's loan of the copy is deleted (no such loan:
//    refused);
//  - lend_hist: the open row of the reader and copy gets ret_date the server
//    date-time, excd_days the overdue units (days or hours), ret_wkr the
//    worker, and the loan's renewals and recalls;
//  - a fine above 0 books an unpaid exceed_fine_lst row (debt_deal_flag '0',
//    fine_amt, lend_date of the loan, ret_date as in lend_hist,
//    norm_ret_date the due date given, rule_no_f of the loan, time_unit the
//    unit, remark the fine text, location_f where the copy was lent, the
//    loan's renewals and recalls; nothing collected yet) and raises
//    reader.debt_flag by the fine, summed in whole fen;
//  - item.book_lend_flag '0'.
// A negative fine and a due date that is no date are refused.
void LT_retbook_new(ProcedureContext& call);

// LT_retpregbook(prop_no): a returned copy goes to the first reservation of
// its title waiting at its location (preg_lst, preg_flag '0', preg_end_date
// today or later, lowest preg_no first; the queue is locked meanwhile):
//  - preg_arri_lst: a new arrival (pregarri_deal_flag '0') with
//    preg_arri_date the server date-time, no notice date yet, keep_end_date
//    today plus the reservation's keep days (its end date when it has none),
//    the reservation's take_location and send address, take_flag '1' when
//    the copy must travel to another pick-up location, else '0';
//  - the reservation: preg_flag '1' (the book has arrived);
//  - item.book_lend_flag '2'.
// Refused: an unknown copy, a copy on loan or already kept for a
// reservation, no waiting reservation.
void LT_retpregbook(ProcedureContext& call);

// LT_UPD_reader_volt_lst: twelve arguments, reader_volt_lst's columns in
// table order (cert_id, punish_date, volt_code, prop_no, location_f,
// real_fine_amt, fine_date, bill_no, froz_end_date, volt_deal_flag, resp_wkr,
// remark). cert_id and punish_date find the rows; every other argument that
// is not NULL (or '') replaces its column, NULL leaves it as it is. No such
// row: refused.
void LT_UPD_reader_volt_lst(ProcedureContext& call);

// LT_UPD_reader_new: 32 arguments: cert_id, which finds the reader, then
// name, sex, id_card, birthday, redr_type_code, lend_grd, education,
// occupation, duty, position, dept, address, postcode, tele, mobile, email,
// volt_flag (argument 18), redr_flag, redr_reg_day, redr_del_day, deposit,
// obligate, debt_flag, total_lend_qty, year_lend_qty, code01, r_dep_id,
// code02, code03, code04, remark. An argument that is not NULL (or '')
// replaces its column, NULL leaves it as it is; the password and the credit
// points are not among them. No such reader: refused.
void LT_UPD_reader_new(ProcedureContext& call);

// ---- Copies and violations of the consignment road ------------------------------

// LT_ModiLoca(prop_no, location): the copy's own location (item.location)
// becomes the location given; the allocation desk stores so the location of
// a copy allocated while it stood at "99999". An unknown copy is refused.
void LT_ModiLoca(ProcedureContext& call);

// lt_recover_curloca(prop_no, location): the copy's current location
// (item.cur_loca) is set back to the location given, when a returned
// consigned copy is checked in at home. An unknown copy is refused.
void lt_recover_curloca(ProcedureContext& call);

// LT_reader_volt_lst: twelve arguments, reader_volt_lst's columns in table
// order (cert_id, punish_date, volt_code, prop_no, location_f, real_fine_amt,
// fine_date, bill_no, froz_end_date, volt_deal_flag, resp_wkr, remark); NULL
// (or '') leaves a column empty. Adds one violation row in the caller's
// transaction; only cert_id is required.
void LT_reader_volt_lst(ProcedureContext& call);

// ---- Overdue fines, the reader's account and points ------------------------------

// LT_UPD_exceed_fine_lst: 19 arguments, one per column of exceed_fine_lst:
//   1 prop_no, 2 cert_id, 3 lend_date   the row (all three required);
//   4 ret_date, 5 norm_ret_date, 6 fine_amt, 7 renew_date, 8 renew_times,
//   9 asback_date, 10 asback_times, 11 rule_no_f;
//   12 real_fine_amt, 13 bill_no, 14 fine_date, 15 debt_deal_flag,
//   16 resp_wkr, 17 remark;
//   18 time_unit, 19 location_f.
// The fine dialog fixes 1 to 3 and 12 to 17 and passes NULL for the others;
// positions 4 to 11, 18 and 19 take the remaining columns in table order.
// An argument that is not NULL (or '') replaces its column, NULL leaves it.
// Only an unpaid row (debt_deal_flag '0') is changed: a row that is missing
// or already closed is refused (ORA-20109, naming its prop_no) and nothing
// is written, so a fine is never settled or waived twice.
void LT_UPD_exceed_fine_lst(ProcedureContext& call);

// INSERT_DEPOSIT_ACCOUNT_LST(cert_id, payment_item, payment_type,
// payment_flag, payment_time, bill_no, resp_wkr, payment_money, remark): one
// deposit_account_lst row with exactly these values. It leaves the reader's
// balances alone: the callers write deposit, obligate and debt_flag
// themselves.
void INSERT_DEPOSIT_ACCOUNT_LST(ProcedureContext& call);

// XT_reader_credit(cert_id, credit_code, points, text, time, worker): the
// reader's credit_num changes by the signed points (a gain also raises
// credit_total_num) and one reader_credit_detl row records the movement. An
// unknown reader is refused (ORA-20101) with nothing written.
void XT_reader_credit(ProcedureContext& call);

// ---- Readers ----------------------------------------------------------------------

// LT_COMMON.GetReaderData(select text, n, conditions): the batch reader
// look-up from a text file. Afterwards the session's work table lt_tmp_table
// holds in its column text the reader id of every reader whose card barcode
// (or reader id) equals one of the values the conditions name, until the
// caller's transaction ends; no other session sees these rows. A call outside
// a transaction is a transaction of its own, whose rows are gone when it
// returns.
//
// It runs no SQL text it is handed. The select text must be, blanks and case
// aside, "SELECT READER.cert_id FROM READER, READER_CERT WHERE READER.cert_id
// = READER_CERT.cert_id" (else ORA-20121). Each of the first n elements of
// the condition table must be "AND ( READER_CERT.redr_cert_id = 'value' )" or
// "AND ( READER.cert_id = 'value' )", blanks and the case of the names aside,
// the value one quoted literal with apostrophes doubled (else ORA-20122); n
// more than the table holds, or negative, is ORA-20123. The values are taken
// out of the literals and bound, a bounded batch of them to one statement.
//
// The work table is a temporary table of the session indexed on text; it
// stands in front of the suite's own lt_tmp_table, which stays empty.
void LT_COMMON_GetReaderData(ProcedureContext& call);

}  // namespace db
