/*
 * Keeps the suite's code tables in global SelectResults, fills them from the database, and turns
 * codes into display texts. LoadBaseCodeTables walks kCodeTables in order, sending each select
 * through the shared gstrSQL and gintRet into its target. LoadLocationList fills gvarLocationList
 * with one of three selects. The name look-ups read the loaded tables through lookUp, so before a
 * load, or when no row matches, they hand back the code itself. The fixed texts and the state
 * tests compare against literal code lists kept in this file.
 */
#include "core/codetables.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/sysparams.h"

#include <initializer_list>
#include <utility>

// These are written in place by LoadBaseCodeTables through the pointers in kCodeTables. When a
// select fails, the load stops, and the tables after it are not selected again.
SelectResult gvarCircRule;
SelectResult gvarRuleComp;
SelectResult gvarStatType;
SelectResult gvarLocation;
SelectResult gvarCircType;
SelectResult gvarCircTypeSort;
SelectResult gvarClassifica;
SelectResult gvarClsGroup;
SelectResult gvarStatTemplate;
SelectResult gvarDocType;
SelectResult gvarCarrier;
SelectResult gvarGetMode;
SelectResult gvarLanguage;
SelectResult gvarCountry;
SelectResult gvarRedrType;
SelectResult gvarLendGrd;
SelectResult gvarVoltCode;
SelectResult gvarWorker;
SelectResult gvarCloseDay;
SelectResult gvarOpenTime;
SelectResult gvarDepartment;
SelectResult gvarLocaGroup;
SelectResult gvarGroupRuleComp;
SelectResult gvarLimitType;
SelectResult gvarCreditRules;
// This one is not in kCodeTables. Only LoadLocationList fills it, so it can be reloaded for
// another operation type without touching the other tables.
SelectResult gvarLocationList;

namespace {

// The target points at one of the globals above, and the loader selects into it directly. Adding a
// table means a global, its extern and an entry here, placed where its loading order should be.
struct CodeTable {
    SelectResult* target;
    const char* select;
};

// In loading order. Rule matching, the calendars and the desks read several
// of these by column position, so the select lists are part of the contract.
const CodeTable kCodeTables[] = {
    {&gvarCircRule,
     "SELECT rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, "
     "max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, "
     "use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, "
     "fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, "
     "thd_notice_no, preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr, "
     "rele_keep_days FROM circ_rule ORDER BY rule_no"},
    {&gvarRuleComp, "SELECT no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id FROM rule_comp ORDER BY no DESC"},
    {&gvarStatType, "SELECT stat_type_name, stat_type_code FROM stat_type_code"},
    {&gvarLocation, "SELECT location, location_name, location_property, short_loca_name FROM location_lst ORDER BY location_name"},
    {&gvarCircType,
     "SELECT circ_type_code, circ_type_name, remark FROM circ_type_code WHERE code_use_flag='1' ORDER BY circ_type_code"},
    {&gvarCircTypeSort, "SELECT cls_id, circ_type_code, class FROM circ_type_sort ORDER BY cls_id, circ_type_code"},
    {&gvarClassifica, "SELECT cls_id, cls_name, marc_field FROM classifica_code WHERE code_use_flag='1' ORDER BY cls_id"},
    {&gvarClsGroup, "SELECT grp_code, grp_name FROM cls_group ORDER BY grp_code"},
    {&gvarStatTemplate, "SELECT distinct template_no, template_name, cls_id FROM stat_template"},
    {&gvarDocType,
     "SELECT doc_type_code, doc_type_name, doc_type_prop FROM doc_type_code WHERE code_use_flag='1' ORDER BY doc_type_sort"},
    {&gvarCarrier, "SELECT carrier_code, carrier_name FROM carrier_code WHERE code_use_flag='1' ORDER BY carrier_code"},
    {&gvarGetMode, "SELECT get_mode_code, get_mode_name FROM get_mode_code WHERE code_use_flag='1' ORDER BY get_mode_code"},
    {&gvarLanguage, "SELECT lang_code, lang_name FROM language_code WHERE code_use_flag='1' ORDER BY lang_code"},
    {&gvarCountry, "SELECT country_code, country_name FROM country_code WHERE code_use_flag='1' ORDER BY country_code"},
    {&gvarRedrType,
     "SELECT redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, max_debt_amt, max_preg_qty, "
     "max_preg_days, deposit_base, deposit_ratio, redr_attr_1, redr_attr_2, redr_attr_3, UNION_CIRC_FLAG, "
     "max_rele_qty, max_rele_days FROM reader_type WHERE code_use_flag='1' ORDER BY redr_type_code"},
    {&gvarLendGrd, "SELECT lend_grd, remark FROM lend_grd WHERE code_use_flag='1' ORDER BY lend_grd"},
    {&gvarVoltCode, "SELECT volt_code, volt_name, df_type, df_value FROM violate_code WHERE code_use_flag='1' ORDER BY volt_code"},
    {&gvarWorker, "SELECT wkr_no, wkr_name FROM lib_worker ORDER BY wkr_name"},
    {&gvarCloseDay, "SELECT close_bgn_day, close_end_day, ext_days, location FROM CLOSE_DAY ORDER BY location, close_bgn_day"},
    {&gvarOpenTime, "SELECT morn_open_time, aftn_open_time, even_open_time, week, location FROM open_time ORDER BY week"},
    {&gvarDepartment, "SELECT dep_id, dep_name FROM department WHERE use_flag='1' ORDER BY dep_id"},
    {&gvarLocaGroup, "SELECT group_id, group_name FROM loca_group WHERE use_flag='1' ORDER BY group_id"},
    {&gvarGroupRuleComp,
     "SELECT r_group_id, redr_type_code_r, max_lend_qty, circ_type_code_r FROM group_rule_comp ORDER BY r_group_id"},
    {&gvarLimitType,
     "SELECT limit_type_code, limit_type_name FROM limit_type WHERE limit_use_flag='1' ORDER BY limit_type_code"},
    // Every rule, in use or not: the fine dialog tells a rule switched off
    // from one that is missing.
    {&gvarCreditRules,
     "SELECT credit_code, credit_name, credit_cont, credit_value, use_flag FROM reader_credit_rule ORDER BY credit_code"},
};

// The returned column of the first row whose key equals the code; the code
// itself when none does.
QString lookUp(const SelectResult& table, int keyColumn, int nameColumn, const QString& code, const QString& key)
{
    // A table that was never loaded, or that was loaded with no rows, answers with the code rather
    // than failing.
    if (table.IsEmpty())
        return code;
    // The key can differ from the code that is returned on a miss. For example,
    // GetLanguageName("chi") searches column 0 for "CHI", but it returns "chi" when no row holds
    // "CHI".
    const qsizetype row = table.FindRow(keyColumn, key);
    return row < 0 ? code : table(row, nameColumn).toText();
}

// The common case, where the key searched for is the code exactly as passed.
QString lookUp(const SelectResult& table, int keyColumn, int nameColumn, const QString& code)
{
    return lookUp(table, keyColumn, nameColumn, code, code);
}

// The pairs are scanned in list order, and the first key equal to the code wins. Each caller picks
// the fallback: either the code itself or the empty text.
QString fixedText(std::initializer_list<std::pair<const char*, const char16_t*>> texts, const QString& code,
                  const QString& otherwise)
{
    for (const auto& [key, text] : texts) {
        // The keys are ASCII literals, so the comparison is exact and case-sensitive. A code of
        // "3a" does not match "3A".
        if (code == QLatin1String(key))
            return QString::fromUtf16(text);
    }
    return otherwise;
}

}  // namespace

// gstrSQL and gintRet are globals shared with the rest of the program. After the loop they hold
// the last select run and its result.
qint16 LoadBaseCodeTables()
{
    try {
        for (const CodeTable& table : kCodeTables) {
            gstrSQL = QString::fromLatin1(table.select);
            gintRet = LIB_DB_Select(gstrSQL, *table.target, 0);
            // The statistics templates are a convenience of two search
            // windows; the login goes on without them.
            if (gintRet < 0 && table.target != &gvarStatTemplate) {
                // The failure is reported here, so the caller only has to stop the login on -1.
                LIB_ErrorHandle();
                return -1;
            }
        }
        // This is 0 even when the statistics templates' select failed, because that failure is the
        // one the loop passes over.
        return 0;
    } catch (const std::exception&) {
        // Only std::exception is caught here. The log gets a fixed message, not the exception's
        // text, and nothing is shown through LIB_ErrorHandle.
        LIB_WriteLogFile(QString(), QStringLiteral("初始化系统基本代码出错，请与代码管理员联系。"), 0);
        return -1;
    }
}

qint16 LoadLocationList(qint16 operType)
{
    try {
        // The operation type is quoted as an SQL literal before it goes into a select. On the -1
        // path it is computed but not used.
        const QString operation = LIB_SqlQuote(QString::number(operType));
        // -1 skips parameter 47 and location_sort entirely. It gives every location in
        // location_lst, ordered by name.
        if (operType == -1) {
            gstrSQL = QStringLiteral("SELECT location, location_name, location_property, short_loca_name, lend_location, "
                                     "ret_location, fine_location, group_id FROM location_lst ORDER BY location_name");
        } else if (LIB_GetSysPara(47).toText() == QLatin1String("1")) {
            // The join with user_location keeps only the locations assigned to gstrWorkerNo, so
            // this path needs the login to have set the worker number first. An empty worker
            // number matches no rows.
            gstrSQL = QStringLiteral(
                          "SELECT location_lst.location, location_name, location_property, short_loca_name, lend_location, "
                          "ret_location, fine_location, group_id FROM user_location, location_lst, location_sort "
                          "WHERE user_location.location = location_lst.location AND user_location.wkr_no = %1 "
                          "AND user_location.location = location_sort.location AND location_sort.oper_type = %2 "
                          "ORDER BY location_sort.sequence")
                          .arg(LIB_SqlQuote(gstrWorkerNo), operation);
        } else {
            // The rows are every location sorted for the operation type, whoever the worker is, in
            // the order of location_sort.sequence.
            gstrSQL = QStringLiteral(
                          "SELECT location_sort.location, location_name, location_property, short_loca_name, lend_location, "
                          "ret_location, fine_location, group_id FROM location_sort, location_lst "
                          "WHERE location_sort.location = location_lst.location AND location_sort.oper_type = %1 "
                          "ORDER BY sequence")
                          .arg(operation);
        }
        // Unlike LoadBaseCodeTables, a failed select is not reported here. The caller gets -1 and
        // has to report it itself.
        return LIB_DB_Select(gstrSQL, gvarLocationList, 0) < 0 ? -1 : 0;
    } catch (const std::exception&) {
        // Only an exception is reported here, through the common error handler.
        LIB_ErrorHandle();
        return -1;
    }
}

// Column 0 is the code and column 1 is the name in every select these look-ups read. Reordering a
// select list in kCodeTables would break them.
QString GetLocationName(const QString& code) { return lookUp(gvarLocation, 0, 1, code); }
QString GetDeptName(const QString& code) { return lookUp(gvarDepartment, 0, 1, code); }
QString GetDocTypeName(const QString& code) { return lookUp(gvarDocType, 0, 1, code); }
// Language and country codes are matched in upper case, but the code as passed is what comes back
// on a miss.
QString GetLanguageName(const QString& code) { return lookUp(gvarLanguage, 0, 1, code, code.toUpper()); }
QString GetCountryName(const QString& code) { return lookUp(gvarCountry, 0, 1, code, code.toUpper()); }
QString GetRedrTypeName(const QString& code) { return lookUp(gvarRedrType, 0, 1, code); }
// The row index lets callers read the other columns of the reader type, such as max_lend_qty in
// column 3. It is negative when the code is not there.
qsizetype FindRedrTypeRow(const QString& code)
{
    return gvarRedrType.FindRow(0, code);
}
QString GetWorkerName(const QString& code) { return lookUp(gvarWorker, 0, 1, code); }
QString GetLendGrdName(const QString& code) { return lookUp(gvarLendGrd, 0, 1, code); }
QString GetVoltName(const QString& code) { return lookUp(gvarVoltCode, 0, 1, code); }
QString GetCarrierName(const QString& code) { return lookUp(gvarCarrier, 0, 1, code); }
QString GetAcquireModeName(const QString& code) { return lookUp(gvarGetMode, 0, 1, code); }
QString GetCircTypeName(const QString& code) { return lookUp(gvarCircType, 0, 1, code); }
QString GetClassifName(const QString& code) { return lookUp(gvarClassifica, 0, 1, code); }
QString GetLimitTypeName(const QString& code) { return lookUp(gvarLimitType, 0, 1, code); }

// Any state outside 0 to 5 is shown as its raw code.
QString GetCircStateText(const QString& code)
{
    return fixedText({{"0", u"在馆"}, {"1", u"借出"}, {"2", u"预约回馆"}, {"3", u"委托借出"}, {"4", u"馆际借出"}, {"5", u"馆际还回"}},
                     code, code);
}

// States 4 and 5 are missing from this list, so they come back as "4" and "5".
QString GetCircStateShortText(const QString& code)
{
    return fixedText({{"0", u"在馆"}, {"1", u"借出"}, {"2", u"预约回馆"}, {"3", u"委托借出"}}, code, code);
}

// An unknown processing state gives the empty text, not the code.
QString GetBookStateText(const QString& code)
{
    return fixedText({{"11", u"正常验收"}, {"12", u"赠送验收"}, {"13", u"交换验收"}, {"14", u"自采验收"}, {"15", u"送编验收"},
                      {"16", u"在编"},     {"17", u"典藏处理"}, {"33", u"书刊修补"}, {"34", u"破损报废"}, {"35", u"剔旧报废"},
                      {"36", u"赠送出"},   {"37", u"交换出"},   {"38", u"丢失"},     {"39", u"遗失赔偿"}, {"3A", u"下架装订"},
                      {"3B", u"声明丢失"}, {"3C", u"停借"},     {"41", u"可借"},     {"42", u"非可借"},   {"43", u"阅览"},
                      {"44", u"业务用书"}, {"45", u"保留本"},   {"46", u"分馆藏书"}},
                     code, QString());
}

QString GetBibStateText(const QString& code)
{
    return fixedText({{"0", u"待订"}, {"1", u"订购"}, {"2", u"待编"}, {"3", u"已编"}, {"4", u"审校"}}, code, QString());
}

QString GetMarcTypeText(const QString& code)
{
    // Both "C" and "N" give "CN". The lower-case codes are distinct keys, with texts of their own.
    return fixedText({{"C", u"CN"}, {"N", u"CN"}, {"U", u"US"}, {"c", u"CN规范"}, {"u", u"US规范"}}, code, QString());
}

QString GetBookDealText(const QString& code)
{
    return fixedText({{"01", u"书刊修补"}, {"02", u"书刊回验"}, {"03", u"书刊剔旧"}, {"04", u"书刊赠送"}, {"05", u"书刊交换"}}, code,
                     QString());
}

// The loop reads the header's list, so the statements and this test keep a single list of states.
bool IsArrivingStateCode(const QString& code)
{
    for (const char* state : kArrivingStateCodes) {
        if (code == QLatin1String(state))
            return true;
    }
    return false;
}

// The result is -1 for a held state and 0 otherwise, not a bool. A caller may test for -1 or for
// nonzero.
qint16 IsHoldingStateCode(const QString& code)
{
    // 3C is compared in upper case. The list is kept here on its own, apart from
    // kArrivingStateCodes.
    for (const char* state : {"33", "41", "42", "3C", "43", "44", "45", "46"}) {
        if (code == QLatin1String(state))
            return -1;
    }
    return 0;
}
