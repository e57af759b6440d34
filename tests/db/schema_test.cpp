#include "db/schema.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = database.connect();
        demo::CreateSchema(*session);
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

// Every table and view the client reads or writes.
const QStringList kTables = {
    "msg_mst", "sys_comm_para", "lib_worker", "user_auth_lst", "user_comp_lst", "loca_comp_lst", "user_location",
    "location_lst", "location_sort", "loca_group", "circ_rule", "rule_comp", "group_rule_comp", "stat_type_code",
    "circ_type_code", "circ_type_sort", "classifica_code", "cls_group", "stat_template", "doc_type_code", "carrier_code",
    "get_mode_code", "language_code", "country_code", "violate_code", "close_day", "open_time", "department",
    "limit_type", "tmp_itemlist", "reader", "reader_cert", "reader_type", "lend_grd", "cert_loss", "reader_portrait",
    "reader_volt_lst", "reader_limit", "reader_credit_detl", "reader_credit_type", "reader_credit_rule", "virtual_shelf_class",
    "virtual_shelf_book", "suggest", "recm_doc", "lt_tmp_table", "marc", "marc_data", "marc_idx", "marc_idx_para",
    "title_field", "stopword", "asord_marc", "call_no_lst", "indi_acct", "item", "deal_log", "deal_batch_lst",
    "goto_detl", "goto_batch", "lend_lst", "lend_hist", "lend_hist_bak", "preg_lst", "preg_arri_lst", "relegate_lst",
    "relegate_arri_lst", "exceed_fine_lst", "lost_recoup_lst", "deposit_account_lst", "lt_up_error", "log_type",
    "log_detl", "job_type", "wkr_job_qty", "hanzi", "nls_database_parameters",
};

TEST_F(SchemaTest, loads_and_every_table_answers_a_query)
{
    for (const QString& table : kTables)
        EXPECT_NO_THROW(session->Query(QStringLiteral("SELECT * FROM %1 WHERE rownum = 1").arg(table))) << table.toStdString();
    EXPECT_EQ(session->Query(QStringLiteral("SELECT s_rele_key_no.nextval FROM dual")).value(0, 0), Variant(1));
    EXPECT_EQ(session->Query(QStringLiteral("select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'"))
                  .value(0, 0),
              Variant("10.2.0.1.0"));
}

// The expiry batch of a location's arrivals chooses its copies by location
// while it holds the write lock; without this index it reads every copy.
TEST_F(SchemaTest, the_copies_of_a_location_are_indexed_by_location_then_copy)
{
    const QString sql = testsupport::CurrentBackend() == db::Backend::Sqlite
                            ? QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'item_location_idx' "
                                             "AND tbl_name = 'item'")
                            : QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                             "AND indexname = 'item_location_idx' AND tablename = 'item'");
    const db::Rowset rows = session->Query(sql);
    ASSERT_EQ(rows.rowCount, 1);
    EXPECT_TRUE(rows.value(0, 0).toText().contains(QLatin1String("(location, prop_no)"))) << rows.value(0, 0).toText().toStdString();
}

}  // namespace
