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
    {"desk computer at an unknown location",
     "SELECT count(*) FROM loca_comp_lst c WHERE NOT EXISTS (SELECT 1 FROM location_lst l WHERE l.location = c.location)"},
};

}  // namespace

std::vector<std::pair<QString, qint64>> LibraryRuleBreaches(db::Connection& session)
{
    std::vector<std::pair<QString, qint64>> breaches;
    for (const auto& [rule, sql] : kRules)
        breaches.emplace_back(QString::fromUtf8(rule), session.Query(QString::fromUtf8(sql)).value(0, 0).toLong());
    return breaches;
}

}  // namespace testsupport
