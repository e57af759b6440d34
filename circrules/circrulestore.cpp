/*
 * Reads, checks and saves circ_rule rows, placing each statement in gstrSQL before it runs so that
 * a failure leaves it beside the last-error record. AnyRow gives the three-way answer that the
 * code check and the in-use check share. SaveCircRule claims or locks the rule's row before it
 * calls the server procedure, all in one transaction that it commits or rolls back before
 * returning.
 */
#include "circrules/circrulestore.h"

#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/db/dberror.h"

namespace {

// Yes when the query gives at least one row.
RuleLookup AnyRow(const QString& sql)
{
    gstrSQL = sql;
    SelectResult result;
    if (LIB_DB_Select(gstrSQL, result, 0) != 0)
        return RuleLookup::Failed;
    // Only the row count matters; the selected values are never read.
    return result.RowCount() > 0 ? RuleLookup::Yes : RuleLookup::No;
}

}  // namespace

qint16 ReadCircRule(const QString& code, SelectResult& rule)
{
    // Column position n in this list is the editor's field n, from 0 rule_no to 35 resp_wkr, so
    // the select order must not change on its own.
    gstrSQL = QStringLiteral(
                  "SELECT rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, "
                  "max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, "
                  "use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, "
                  "unfine_ext_days, fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, "
                  "snd_notice_no, thd_notice_no, preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, "
                  "upt_day, resp_wkr FROM circ_rule") +
              QStringLiteral("  WHERE circ_rule.rule_no=") + LIB_SqlQuote(code) + QStringLiteral(" ORDER BY rule_no");
    return LIB_DB_Select(gstrSQL, rule, 0) != 0 ? -1 : 0;
}

RuleLookup CircRuleCodeTaken(const QString& code)
{
    return AnyRow(QStringLiteral("SELECT circ_rule.rule_no ") + QStringLiteral("FROM circ_rule ") +
                  QStringLiteral("where rule_no=") + LIB_SqlQuote(code));
}

RuleLookup CircRuleInUse(const QString& code)
{
    // A Yes or a Failed from the composition table ends the lookup here; only a No goes on to ask
    // the current loans.
    const RuleLookup composition = AnyRow(QStringLiteral("SELECT rule_comp.rule_no ") +
                                          QStringLiteral("FROM rule_comp  where rule_no=") + LIB_SqlQuote(code));
    if (composition != RuleLookup::No)
        return composition;
    return AnyRow(QStringLiteral("SELECT lend_lst.rule_no_f ") + QStringLiteral("FROM lend_lst where rule_no_f=") +
                  LIB_SqlQuote(code));
}

RuleSave SaveCircRule(bool newRule, const QString& code, const QStringList& arguments)
{
    DbTransaction transaction;
    if (!arguments.isEmpty()) {
        if (newRule) {
            // The primary key decides between two workstations saving the
            // same new code; the procedure then fills the row it finds.
            gstrSQL = QStringLiteral("INSERT INTO circ_rule (rule_no) VALUES (") + LIB_SqlQuote(code) + u')';
            if (LIB_DB_Execute(gstrSQL, 0) != 0) {
                transaction.Rollback();
                // Only a duplicate key means that another save claimed the code first; any other
                // error stays a plain failure.
                if (LastError.glngOraErr != db::ora::UniqueConstraint)
                    return RuleSave::Failed;
                // Cleared so that CodeTaken leaves no error behind for the window to report.
                LastError = LastErrorRecord();
                return RuleSave::CodeTaken;
            }
        } else {
            // Setting upt_day to itself changes nothing but locks the row until the transaction
            // ends; a rule deleted meanwhile matches no row, and LIB_DB_ExecuteExpect, asked for
            // exactly one, fails.
            gstrSQL = QStringLiteral("UPDATE circ_rule SET upt_day = upt_day WHERE rule_no=") + LIB_SqlQuote(code);
            if (LIB_DB_ExecuteExpect(gstrSQL, 1) != 0) {
                transaction.Rollback();
                return RuleSave::Failed;
            }
        }
        gstrSQL = QStringLiteral("LT_circ_rule ") + arguments.join(u',');
        if (LIB_DB_CallProc(gstrSQL, 0) != 0) {
            transaction.Rollback();
            return RuleSave::Failed;
        }
    }
    return transaction.Commit() == 0 ? RuleSave::Saved : RuleSave::Failed;
}
