/*
 * Checks a library database for rows that break its cross-table rules. kRules pairs a readable
 * label with a SQL query that counts the offending rows, and LibraryRuleBreaches runs the queries
 * in table order on one connection, returning each label with its count. Most rules test that a
 * row's keys reach existing rows elsewhere, such as copies to titles and locations or loans to
 * readers, copies and open history. Others tie a copy's lend flag to its loans and arrivals, or a
 * reader's stored totals to the rows they sum. Money totals count only a difference above 0.005;
 * credit points must match exactly.
 */
#include "tests/support/libraryrules.h"

namespace testsupport {

namespace {

// Each query counts the rows that break one rule.
const std::pair<const char*, const char*> kRules[] = {
    {"copy without its title",
     "SELECT count(*) FROM item i WHERE NOT EXISTS (SELECT 1 FROM marc m WHERE m.marc_rec_no = i.marc_rec_no)"},
    {"copy whose call number is another title's",
     "SELECT count(*) FROM item i, call_no_lst c WHERE c.call_no = i.call_no AND c.marc_rec_no <> i.marc_rec_no"},
    {"copy at an unknown location",
     "SELECT count(*) FROM item i WHERE NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = i.location)"},
    {"circulating copy without its accession row",
     "SELECT count(*) FROM item i WHERE NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = i.prop_no "
     "AND a.bar_code = i.bar_code AND a.call_no = i.call_no)"},
    {"title without its record text",
     "SELECT count(*) FROM marc m WHERE NOT EXISTS (SELECT 1 FROM marc_data d WHERE d.marc_rec_no = m.marc_rec_no)"},
    {"loan of an unknown reader or copy",
     "SELECT count(*) FROM lend_lst l WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = l.cert_id) "
     "OR NOT EXISTS (SELECT 1 FROM item i WHERE i.prop_no = l.prop_no)"},
    {"loan whose copy is not marked lent or consigned",
     "SELECT count(*) FROM lend_lst l, item i WHERE i.prop_no = l.prop_no AND i.book_lend_flag NOT IN ('1', '3')"},
    {"copy marked lent or consigned without a loan",
     "SELECT count(*) FROM item i WHERE i.book_lend_flag IN ('1', '3') "
     "AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = i.prop_no)"},
    {"loan without its open history row",
     "SELECT count(*) FROM lend_lst l WHERE NOT EXISTS (SELECT 1 FROM lend_hist h WHERE h.prop_no_f = l.prop_no "
     "AND h.cert_id_f = l.cert_id AND h.ret_date IS NULL)"},
    {"open history row without its loan",
     "SELECT count(*) FROM lend_hist h WHERE h.ret_date IS NULL "
     "AND NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = h.prop_no_f)"},
    {"history of an unknown reader",
     "SELECT count(*) FROM lend_hist_bak h WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = h.cert_id_f)"},
    {"request for an unknown title or location",
     "SELECT count(*) FROM relegate_lst q WHERE NOT EXISTS (SELECT 1 FROM call_no_lst c WHERE c.call_no = q.call_no) "
     "OR NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = q.location) "
     "OR NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = q.relegate_location)"},
    {"request held at its own pick-up desk",
     "SELECT count(*) FROM relegate_lst WHERE location = relegate_location"},
    {"arrival without the served request of its reader and title",
     "SELECT count(*) FROM relegate_arri_lst a WHERE NOT EXISTS (SELECT 1 FROM relegate_lst q "
     "WHERE q.rele_key_no = a.rele_key_no AND q.cert_id = a.cert_id AND q.call_no = a.call_no AND q.relegate_flag = '1')"},
    {"arrival of a copy of another title",
     "SELECT count(*) FROM relegate_arri_lst a, item i WHERE i.prop_no = a.prop_no AND i.call_no <> a.call_no"},
    {"waiting arrival whose copy is not marked consigned or has no loan to the requester",
     "SELECT count(*) FROM relegate_arri_lst a, item i WHERE i.prop_no = a.prop_no AND a.relegate_end_flag IN ('1', '2') "
     "AND (i.book_lend_flag <> '3' OR NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = a.prop_no "
     "AND l.cert_id = a.cert_id))"},
    {"collected arrival whose copy is not on loan to the requester",
     "SELECT count(*) FROM relegate_arri_lst a, item i WHERE i.prop_no = a.prop_no AND a.relegate_end_flag = '3' "
     "AND (i.book_lend_flag <> '1' OR NOT EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = a.prop_no "
     "AND l.cert_id = a.cert_id))"},
    {"received arrival at another desk than its request's",
     "SELECT count(*) FROM relegate_arri_lst a, item i WHERE i.prop_no = a.prop_no AND a.relegate_end_flag = '2' "
     "AND i.cur_loca <> a.relegate_location"},
    {"open queue whose positions are not 1 to n",
     "SELECT count(*) FROM (SELECT call_no, location FROM relegate_lst WHERE relegate_flag = '0' "
     "GROUP BY call_no, location HAVING min(relegate_no) <> 1 OR max(relegate_no) <> count(*) "
     "OR count(DISTINCT relegate_no) <> count(*)) q"},
    {"card of an unknown reader",
     "SELECT count(*) FROM reader_cert c WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = c.cert_id)"},
    {"fine of an unknown reader",
     "SELECT count(*) FROM exceed_fine_lst f WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = f.cert_id)"},
    {"fine of an unknown copy",
     "SELECT count(*) FROM exceed_fine_lst f WHERE NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = f.prop_no)"},
    {"fine without the late return it was charged for",
     "SELECT count(*) FROM exceed_fine_lst f WHERE NOT EXISTS (SELECT 1 FROM lend_hist h WHERE h.cert_id_f = f.cert_id "
     "AND h.prop_no_f = f.prop_no AND h.lend_date = f.lend_date AND h.ret_date = f.ret_date AND h.excd_days > 0) "
     "AND NOT EXISTS (SELECT 1 FROM lend_hist_bak h WHERE h.cert_id_f = f.cert_id AND h.prop_no_f = f.prop_no "
     "AND h.lend_date = f.lend_date AND h.ret_date = f.ret_date AND h.excd_days > 0)"},
    {"unpaid fine with a settlement, or settled fine without its bill",
     "SELECT count(*) FROM exceed_fine_lst WHERE (debt_deal_flag = '0' AND (bill_no IS NOT NULL OR fine_date IS NOT NULL "
     "OR real_fine_amt IS NOT NULL)) OR (debt_deal_flag <> '0' AND (bill_no IS NULL OR fine_date IS NULL))"},
    {"settled fine without the account movement of its bill",
     "SELECT count(*) FROM exceed_fine_lst f WHERE f.debt_deal_flag <> '0' AND NOT EXISTS (SELECT 1 FROM deposit_account_lst d "
     "WHERE d.cert_id = f.cert_id AND d.bill_no = f.bill_no)"},
    {"reader whose debt is not the sum of their unpaid fines",
     "SELECT count(*) FROM reader r WHERE abs(COALESCE(r.debt_flag, 0) - COALESCE((SELECT sum(f.fine_amt) FROM exceed_fine_lst f "
     "WHERE f.cert_id = r.cert_id AND f.debt_deal_flag = '0'), 0)) > 0.005"},
    {"live history of an unknown reader or copy",
     "SELECT count(*) FROM lend_hist h WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = h.cert_id_f) "
     "OR NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = h.prop_no_f)"},
    {"archived history of an unknown copy",
     "SELECT count(*) FROM lend_hist_bak h WHERE NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = h.prop_no_f)"},
    {"loan returned before it was lent",
     "SELECT count(*) FROM (SELECT lend_date, ret_date FROM lend_hist UNION ALL SELECT lend_date, ret_date FROM lend_hist_bak) h "
     "WHERE h.ret_date < h.lend_date"},
    {"archived loan also in the live history",
     "SELECT count(*) FROM lend_hist_bak b WHERE EXISTS (SELECT 1 FROM lend_hist h WHERE h.cert_id_f = b.cert_id_f "
     "AND h.prop_no_f = b.prop_no_f AND h.lend_date = b.lend_date)"},
    {"reservation of an unknown reader, title or location",
     "SELECT count(*) FROM preg_lst p WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = p.cert_id) "
     "OR NOT EXISTS (SELECT 1 FROM call_no_lst c WHERE c.call_no = p.call_no) "
     "OR NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = p.location)"},
    {"reservation arrival without the arrived reservation of its reader and title",
     "SELECT count(*) FROM preg_arri_lst a WHERE NOT EXISTS (SELECT 1 FROM preg_lst p WHERE p.cert_id = a.cert_id "
     "AND p.call_no = a.call_no_f AND p.preg_flag = '1')"},
    {"reservation arrival of an unknown copy or a copy of another title",
     "SELECT count(*) FROM preg_arri_lst a WHERE NOT EXISTS (SELECT 1 FROM item i WHERE i.prop_no = a.prop_no "
     "AND i.call_no = a.call_no_f)"},
    {"waiting reservation arrival whose copy is not kept for it",
     "SELECT count(*) FROM preg_arri_lst a, item i WHERE i.prop_no = a.prop_no AND a.pregarri_deal_flag = '0' "
     "AND i.book_lend_flag <> '2'"},
    {"copy kept for a reservation without one waiting arrival",
     "SELECT count(*) FROM item i WHERE i.book_lend_flag = '2' AND (SELECT count(*) FROM preg_arri_lst a "
     "WHERE a.prop_no = i.prop_no AND a.pregarri_deal_flag = '0') <> 1"},
    {"lent reservation arrival without the reader's loan of the copy",
     "SELECT count(*) FROM preg_arri_lst a WHERE a.pregarri_deal_flag = '1' AND NOT EXISTS (SELECT 1 FROM lend_hist h "
     "WHERE h.cert_id_f = a.cert_id AND h.prop_no_f = a.prop_no AND h.preg_flag = '1')"},
    {"compensation of an unknown reader or copy",
     "SELECT count(*) FROM lost_recoup_lst c WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = c.cert_id) "
     "OR NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = c.prop_no)"},
    {"settled compensation without the account movement of its bill",
     "SELECT count(*) FROM lost_recoup_lst c WHERE c.bill_no IS NOT NULL AND NOT EXISTS (SELECT 1 FROM deposit_account_lst d "
     "WHERE d.cert_id = c.cert_id AND d.bill_no = c.bill_no)"},
    {"violation of an unknown reader, code or copy",
     "SELECT count(*) FROM reader_volt_lst v WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = v.cert_id) "
     "OR NOT EXISTS (SELECT 1 FROM violate_code c WHERE c.volt_code = v.volt_code) "
     "OR (v.prop_no IS NOT NULL AND NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = v.prop_no))"},
    {"paid violation without the account movement of its bill",
     "SELECT count(*) FROM reader_volt_lst v WHERE v.bill_no IS NOT NULL AND NOT EXISTS (SELECT 1 FROM deposit_account_lst d "
     "WHERE d.cert_id = v.cert_id AND d.bill_no = v.bill_no)"},
    {"reader with a penalty in force not marked as violating",
     "SELECT count(*) FROM reader r WHERE COALESCE(r.volt_flag, '0') <> '1' AND EXISTS (SELECT 1 FROM reader_volt_lst v "
     "WHERE v.cert_id = r.cert_id AND v.volt_deal_flag IN ('1', '2', '3'))"},
    {"account movement of an unknown reader",
     "SELECT count(*) FROM deposit_account_lst d WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = d.cert_id)"},
    {"account movement of an unknown item, type or direction",
     "SELECT count(*) FROM deposit_account_lst WHERE payment_item NOT IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B') "
     "OR payment_type NOT IN ('0', '1', '2', '3', '4', '5', '6', '7') OR payment_flag NOT IN ('0', '1')"},
    {"reader whose deposit is not the sum of their deposit movements",
     "SELECT count(*) FROM reader r WHERE abs(COALESCE(r.deposit, 0) - COALESCE((SELECT sum(d.payment_money) "
     "FROM deposit_account_lst d WHERE d.cert_id = r.cert_id AND d.payment_item = '0'), 0)) > 0.005"},
    {"reader whose prepaid balance is not their prepayments less the deductions from it",
     "SELECT count(*) FROM reader r WHERE abs(COALESCE(r.obligate, 0) - COALESCE((SELECT sum(d.payment_money) "
     "FROM deposit_account_lst d WHERE d.cert_id = r.cert_id AND d.payment_item = '9'), 0) + COALESCE((SELECT "
     "sum(abs(d.payment_money)) FROM deposit_account_lst d WHERE d.cert_id = r.cert_id AND d.payment_type = '2'), 0)) > 0.005"},
    {"credit movement of an unknown reader or kind",
     "SELECT count(*) FROM reader_credit_detl c WHERE NOT EXISTS (SELECT 1 FROM reader r WHERE r.cert_id = c.cert_id) "
     "OR NOT EXISTS (SELECT 1 FROM reader_credit_type t WHERE t.credit_code = c.credit_code)"},
    {"reader whose points are not the sum of their credit movements",
     "SELECT count(*) FROM reader r WHERE COALESCE(r.credit_num, 0) <> COALESCE((SELECT sum(c.credit_num) "
     "FROM reader_credit_detl c WHERE c.cert_id = r.cert_id), 0)"},
    {"register copy of an unknown title or at an unknown location",
     "SELECT count(*) FROM indi_acct a WHERE NOT EXISTS (SELECT 1 FROM marc m WHERE m.marc_rec_no = a.marc_rec_no) "
     "OR NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = a.dis_location)"},
    {"circulating copy at another home than its register's",
     "SELECT count(*) FROM item i, indi_acct a WHERE a.prop_no = i.prop_no AND a.dis_location <> i.location"},
    {"processing of a copy outside the register or without its batch",
     "SELECT count(*) FROM deal_log d WHERE NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = d.prop_no) "
     "OR NOT EXISTS (SELECT 1 FROM deal_batch_lst b WHERE b.deal_batch_no = d.deal_batch_no)"},
    {"transfer of a copy outside the register, without its batch or to where it was",
     "SELECT count(*) FROM goto_detl d WHERE NOT EXISTS (SELECT 1 FROM indi_acct a WHERE a.prop_no = d.prop_no) "
     "OR NOT EXISTS (SELECT 1 FROM goto_batch b WHERE b.batch_no = d.batch_no AND b.dst_loca <> d.src_loca)"},
    {"copy whose last transfer took it elsewhere than its home",
     "SELECT count(*) FROM goto_detl d, goto_batch b, indi_acct a WHERE b.batch_no = d.batch_no AND a.prop_no = d.prop_no "
     "AND b.dst_loca <> a.dis_location AND NOT EXISTS (SELECT 1 FROM goto_detl later WHERE later.prop_no = d.prop_no "
     "AND later.deal_date > d.deal_date)"},
    {"operation log row of a type the log types do not name",
     "SELECT count(*) FROM log_detl g WHERE NOT EXISTS (SELECT 1 FROM log_type t WHERE t.log_type = g.log_type)"},
    {"operation log row naming an unknown title, copy or reader",
     "SELECT count(*) FROM log_detl g WHERE (g.marc_rec_no IS NOT NULL AND NOT EXISTS (SELECT 1 FROM marc m "
     "WHERE m.marc_rec_no = g.marc_rec_no)) OR (g.prop_no IS NOT NULL AND NOT EXISTS (SELECT 1 FROM indi_acct a "
     "WHERE a.prop_no = g.prop_no)) OR (g.cert_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM reader r "
     "WHERE r.cert_id = g.cert_id))"},
    {"workload counter of a job the job types do not name",
     "SELECT count(*) FROM wkr_job_qty q WHERE NOT EXISTS (SELECT 1 FROM job_type j WHERE j.job_type = q.job_type)"},
    {"desk computer at an unknown location",
     "SELECT count(*) FROM loca_comp_lst c WHERE NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = c.location)"},
};

}  // namespace

// Each query returns a single count(*), and zero means the rule holds. Queries joining NOT EXISTS
// tests with OR count a row once however many of its links are missing: a loan whose reader and
// copy are both unknown adds 1. Queries that join two tables count per matching pair instead. The
// queue rule counts a group whose positions are 1, 2, 2 (maximum 2, three rows) or 1, 1, 3 (two
// distinct of three), but not 1, 2, 3.
std::vector<std::pair<QString, qint64>> LibraryRuleBreaches(db::Connection& session)
{
    // One pair per rule in kRules order, zero counts included, so every rule gets an entry.
    std::vector<std::pair<QString, qint64>> breaches;
    // The count is the cell at row 0, column 0 of the query's result, read as a long. In the
    // prepaid rule a reader passes when their balance equals the item "9" movements less the
    // absolute type "2" movements: prepayments of 50 and 20 with a deduction of -30 expect a
    // balance of 40.
    for (const auto& [rule, sql] : kRules)
        breaches.emplace_back(QString::fromUtf8(rule), session.Query(QString::fromUtf8(sql)).value(0, 0).toLong());
    // The labels keep their kRules text, so a nonzero count can be reported under the rule it
    // breaks.
    return breaches;
}

}  // namespace testsupport
