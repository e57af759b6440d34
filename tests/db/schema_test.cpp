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
    "relegate_arri_lst", "exceed_fine_lst", "lost_recoup_lst", "deposit_account_lst", "lt_up_error", "lt_commit_mark", "log_type",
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

// The indexes a large list reads instead of its table: the expiry batch
// chooses a location's copies by location while it holds the write lock (else
// it reads every copy); the title search by call number reads a title's
// numbers from the index alone.
TEST_F(SchemaTest, the_indexes_that_spare_the_large_lists_their_table_reads)
{
    const bool sqlite = testsupport::CurrentBackend() == db::Backend::Sqlite;
    struct Case {
        const char* index;
        const char* table;
        const char* columns;
    } const cases[] = {
        {"item_location_idx", "item", "(location, prop_no)"},
        {"call_no_lst_title_idx", "call_no_lst", "(call_no, marc_rec_no)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const QString sql = sqlite ? QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '%1' "
                                                    "AND tbl_name = '%2'")
                                   : QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                                    "AND indexname = '%1' AND tablename = '%2'");
        const db::Rowset rows = session->Query(sql.arg(QLatin1String(c.index), QLatin1String(c.table)));
        ASSERT_EQ(rows.rowCount, 1);
        EXPECT_TRUE(rows.value(0, 0).toText().contains(QLatin1String(c.columns))) << rows.value(0, 0).toText().toStdString();
    }
    if (!sqlite)
        return;  // the server's plans on a few rows are no guide to a library's
    // SQLite takes an index that holds every column a select reads, whatever
    // the table's size: the title search never reads the table.
    const db::Rowset plan =
        session->Query(QStringLiteral("EXPLAIN QUERY PLAN SELECT DISTINCT marc_rec_no FROM call_no_lst WHERE call_no LIKE 'TP%'"));
    QStringList steps;
    for (qsizetype r = 0; r < plan.rowCount; ++r)
        steps << plan.value(r, 3).toText();
    EXPECT_TRUE(steps.join(u'\n').contains(QLatin1String("USING COVERING INDEX call_no_lst_title_idx"))) << steps.join(u'\n').toStdString();
}

// What a database's schema holds, as a text to compare: every table's
// columns, every index, constraint and sequence.
std::string SchemaDescription(db::Connection& session)
{
    if (testsupport::CurrentBackend() == db::Backend::Sqlite)
        return testsupport::QueryText(session, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
    std::string text;
    for (const QString& sql : {
             QStringLiteral("SELECT table_name, column_name, data_type, character_maximum_length, numeric_precision, "
                            "numeric_scale, is_nullable, column_default FROM information_schema.columns "
                            "WHERE table_schema = current_schema() ORDER BY table_name, column_name"),
             QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                            "ORDER BY tablename, indexname"),
             QStringLiteral("SELECT r.relname, c.conname, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                            "JOIN pg_class r ON r.oid = c.conrelid JOIN pg_namespace n ON n.oid = c.connamespace "
                            "WHERE n.nspname = current_schema() ORDER BY r.relname, c.conname"),
             QStringLiteral("SELECT sequence_name, start_value, increment FROM information_schema.sequences "
                            "WHERE sequence_schema = current_schema() ORDER BY sequence_name"),
         })
        text += testsupport::QueryText(session, sql) + "--\n";
    return text;
}

// A test's database is a copy of one built before it: it holds what the
// schema's statements build, all of it and nothing else, and no test sees
// another's rows or tables.
TEST(TestDatabaseCopy, holds_what_the_statements_build)
{
    TestDatabase copied;
    auto copiedSession = copied.connect();
    copied.createSchema(*copiedSession);
    TestDatabase built;
    auto builtSession = built.connect();
    demo::CreateSchema(*builtSession);
    const std::string description = SchemaDescription(*builtSession);
    EXPECT_NE(description.find("item_location_idx"), std::string::npos);
    EXPECT_EQ(SchemaDescription(*copiedSession), description);
}

TEST(TestDatabaseCopy, starts_empty_and_keeps_its_rows_to_itself)
{
    TestDatabase empty;
    auto emptySession = empty.connect();
    EXPECT_EQ(SchemaDescription(*emptySession).find("msg_mst"), std::string::npos);
    EXPECT_ANY_THROW(emptySession->Query(QStringLiteral("SELECT count(*) FROM msg_mst")));

    TestDatabase first;
    TestDatabase second;
    first.createSchema();
    second.createSchema();
    first.run({QStringLiteral("INSERT INTO msg_mst (msg_id, msg_content) VALUES ('900001', 'first')")});
    EXPECT_EQ(testsupport::QueryText(*first.connect(), QStringLiteral("SELECT msg_id FROM msg_mst")), "900001\n");
    EXPECT_EQ(testsupport::QueryText(*second.connect(), QStringLiteral("SELECT msg_id FROM msg_mst")), "");
    // A table one test makes stays in its own database.
    second.run({QStringLiteral("CREATE TABLE only_here (n integer)")});
    EXPECT_ANY_THROW(first.connect()->Query(QStringLiteral("SELECT count(*) FROM only_here")));
}

}  // namespace
