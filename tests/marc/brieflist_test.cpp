/*
 * Checks how the brief list is loaded, looked up and released. Each test runs twice, once over
 * byte storage and once over Unicode storage, against a test database seeded with three catalogue
 * records, their index entries and two order-catalogue records. SetUp rebuilds the schema and rows
 * and connects the client, which must then report Unicode MARC exactly when the widened schema was
 * used. Tests hand BM_LoadBriefList a subquery of record numbers and then read gBriefList, gstrSQL
 * and gintRet, or find entries with BM_FindBrief. TearDown clears the list and both Unicode flags
 * so no test inherits another's state.
 */
#include "core/libdb.h"
#include "core/unicodemarc.h"
#include "marc/brieflist.h"
#include "marc/searchterms.h"

#include "db/schema.h"
#include "platform/runtime/beep.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

// The suite's schema with the record pieces and the brief columns declared as
// a Unicode database declares them: wider than the 2000 bytes of byte storage.
QStringList UnicodeSchema()
{
    // Matches only the CREATE statements of the three tables that hold record pieces or brief
    // columns.
    static const QRegularExpression marcTable(QStringLiteral("\\bCREATE TABLE (marc|marc_data|asord_marc) \\("));
    // Group 1 keeps the column name (m_ columns or marc01 to marc03) and group 2 keeps the blanks
    // after it, so "m_title  varchar(N)" becomes "m_title  varchar(4000)" with its spacing
    // unchanged.
    static const QRegularExpression textColumn(QStringLiteral("\\b(m_\\w+|marc0[123])(\\s+)varchar\\(\\d+\\)"));
    QStringList statements = demo::SchemaStatements();
    for (QString& statement : statements) {
        // Columns of other tables keep their declared widths even when their names start with m_.
        if (statement.contains(marcTable))
            statement.replace(textColumn, QStringLiteral("\\1\\2varchar(4000)"));
    }
    return statements;
}

// Record 0001 fills every brief column, 0002 has a title with two trailing blanks and NULL
// publisher and ISBN, and 0003 has only its number. The index rows give 0001 under two groups, and
// the order catalogue adds 0001 and A0002.
const QStringList kRows = {
    QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, lang_code, country_code, marc_use_flag, m_call_no, "
                   "m_title, m_author, m_publisher, m_pub_year, m_isbn) VALUES ('0001', 'C', 'BK', 'chi', 'CN', '1', "
                   "'I242.4/1', '红楼梦', '曹雪芹', '人民文学出版社', '1982', '7-02-000220-X')"),
    QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, lang_code, country_code, marc_use_flag, m_call_no, "
                   "m_title, m_author, m_publisher, m_pub_year, m_isbn) VALUES ('0002', 'U', 'BK', 'eng', 'US', '0', "
                   "'PS3545', 'The Road  ', 'McCarthy', NULL, '2006', NULL)"),
    QStringLiteral("INSERT INTO marc (marc_rec_no) VALUES ('0003')"),
    QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('0001', 1, '中文 MARC')"),
    QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('0001', '02', '红楼梦')"),
    QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('0001', '03', '曹雪芹')"),
    QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('0002', '02', 'THE ROAD')"),
    QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('0003', '02', '红旗谱')"),
    QStringLiteral("INSERT INTO asord_marc (asord_marc_rec_no, doc_type_code, marc_type, lang_code, country_code, m_call_no, "
                   "m_title, m_author, m_publisher, m_pub_year, m_isbn) VALUES ('0001', 'BK', 'C', 'chi', 'CN', NULL, "
                   "'水浒传', '施耐庵', '中华书局', '2005', '7-101-00001-1')"),
    QStringLiteral("INSERT INTO asord_marc (asord_marc_rec_no, m_title) VALUES ('A0002', '西游记')"),
};

using Fields = std::array<const char*, 12>;

// The bool parameter selects the storage form: false for byte storage, true for Unicode storage.
class BriefListTest : public testsupport::WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        testsupport::ResetClientState();
        // Installs a do-nothing handler, so any beep raised by the code under test makes no sound
        // during the run.
        SetBeepHandler([] {});
        gBriefList.clear();
        // The Unicode run builds the widened statements. The byte run uses the suite's own schema.
        if (GetParam())
            database.run(UnicodeSchema());
        else
            database.createSchema();
        database.run(kRows);
        database.connectClient();
        // connectClient must derive gblnUnicodeMarc from the database it reaches, and that flag
        // must match the schema built above.
        ASSERT_EQ(gblnUnicodeMarc, GetParam());
    }

    void TearDown() override
    {
        gBriefList.clear();
        // Both flags are globals that connecting sets, so they are reset here rather than left for
        // the next test's connect.
        gblnUnicodeMarc = false;
        gblnWideMarcTable = false;
        WindowTest::TearDown();
    }

    void load(const QString& subquery, qint16 source = 0)
    {
        // On failure, prints the error description the loader left in LastError.
        ASSERT_EQ(BM_LoadBriefList(subquery, source), 0) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(gintRet, 0);
    }

    static void expectFields(const BriefRec& brief, const Fields& expected)
    {
        // field(i) runs in a fixed order: number, document type, use flag, MARC type, language,
        // country, call number, title, author, publisher, year, ISBN. The use flag sits at index 2
        // even though the select lists MARC_USE_FLAG last.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(Str(brief.field(i)), expected[static_cast<size_t>(i)]) << Str(brief.marc_rec_no) << " field " << i;
    }

    TestDatabase database;
};

TEST_P(BriefListTest, every_selected_record_gives_one_entry_with_its_columns_and_one_empty_entry_follows)
{
    // Three records give four entries, because an empty entry is appended after the loaded ones.
    load(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0001', '0002', '0003')"));
    ASSERT_EQ(gBriefList.size(), 4u);
    // Positions come from BM_FindBrief, so the test does not depend on the order the select
    // returns rows in.
    expectFields(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("0001")))],
                 {"0001", "BK", "1", "C", "chi", "CN", "I242.4/1", "红楼梦", "曹雪芹", "人民文学出版社", "1982", "7-02-000220-X"});
    // Values come as the select gives them: the plain select right-trims its
    // texts, a decoded DUMP keeps every character stored.
    expectFields(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("0002")))],
                 {"0002", "BK", "0", "U", "eng", "US", "PS3545", GetParam() ? "The Road  " : "The Road", "McCarthy", "",
                  "2006", ""});
    // A record with only its number reads as empty strings in every other field, and NULL columns
    // read as "" too.
    expectFields(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("0003")))],
                 {"0003", "", "", "", "", "", "", "", "", "", "", ""});
    expectFields(gBriefList[3], {"", "", "", "", "", "", "", "", "", "", "", ""});
    EXPECT_NE(BM_FindBrief(QStringLiteral("0001")), BM_FindBrief(QStringLiteral("0002")));
    // Field indices stop at 11, and index 12 raises the runtime subscript error.
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { gBriefList[0].field(12); }), vbErr::SubscriptOutOfRange);
}

// gstrSQL keeps the statement built around the subquery. The Unicode form reads the six text
// columns through dump(...,16), while the byte form selects them directly.
TEST_P(BriefListTest, the_statement_is_left_in_gstrSQL)
{
    load(QStringLiteral("SELECT marc_rec_no FROM marc"));
    if (GetParam()) {
        EXPECT_EQ(Str(gstrSQL),
                  "SELECT /*+ INDEX(MARC) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,COUNTRY_CODE, dump(M_CALL_NO,16) , "
                  "dump(M_TITLE,16) , dump(M_AUTHOR,16) , dump(M_PUBLISHER,16) , dump(M_PUB_YEAR,16) , dump(M_ISBN,16) ,"
                  "MARC_USE_FLAG FROM  marc WHERE marc_rec_no in (SELECT marc_rec_no FROM marc)");
    } else {
        EXPECT_EQ(Str(gstrSQL), "SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,COUNTRY_CODE,"
                                "M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,MARC_USE_FLAG FROM "
                                "marc WHERE marc_rec_no in (SELECT marc_rec_no FROM marc)");
    }
    EXPECT_EQ(gBriefList.size(), 4u);
}

TEST_P(BriefListTest, a_released_list_is_empty_as_before_the_first_load_and_each_load_is_numbered)
{
    // BM_BriefListLoad counts successful loads. Releasing the list does not turn the count back.
    const quint64 before = BM_BriefListLoad();
    load(QStringLiteral("SELECT marc_rec_no FROM marc"));
    EXPECT_EQ(BM_BriefListLoad(), before + 1);
    BM_ReleaseBriefList();
    EXPECT_TRUE(gBriefList.empty());
    // Release frees the storage as well as the entries, leaving no trailing empty entry, so a
    // lookup then raises the subscript error.
    EXPECT_EQ(gBriefList.capacity(), 0u);
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { BM_FindBrief(QStringLiteral("0001")); }), vbErr::SubscriptOutOfRange);
    EXPECT_EQ(BM_BriefListLoad(), before + 1);
    // The next load finds its records by the index it builds anew.
    load(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '0002'"));
    EXPECT_EQ(BM_BriefListLoad(), before + 2);
    // One matching record plus the empty entry, so a lookup of 0001 lands on index 1, the empty
    // entry.
    ASSERT_EQ(gBriefList.size(), 2u);
    EXPECT_EQ(BM_FindBrief(QStringLiteral("0002")), 0);
    EXPECT_EQ(BM_FindBrief(QStringLiteral("0001")), 1);
}

TEST_P(BriefListTest, a_record_missing_from_the_list_reads_as_the_empty_entry_not_as_the_first_record)
{
    load(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0001', '0002')"));
    ASSERT_EQ(gBriefList.size(), 3u);
    // Numbers must match exactly: a trailing blank or a shortened "1" finds nothing and returns
    // the empty entry's index, 2.
    for (const char* number : {"0003", "0001 ", "1", ""}) {
        EXPECT_EQ(BM_FindBrief(QString::fromUtf8(number)), 2) << number;
    }
    EXPECT_EQ(Str(gBriefList[2].m_title), "");
}

TEST_P(BriefListTest, the_look_up_answers_as_a_scan_of_the_list_would_also_for_a_list_replaced_by_its_callers)
{
    load(QStringLiteral("SELECT marc_rec_no FROM marc"));
    ASSERT_EQ(gBriefList.size(), 4u);
    // Reference answer: compare every entry except the last, return the first match, and otherwise
    // return the last index.
    const auto scan = [](const QString& number) {
        const qint32 spare = static_cast<qint32>(gBriefList.size()) - 1;
        for (qint32 i = 0; i < spare; ++i) {
            if (gBriefList[static_cast<size_t>(i)].marc_rec_no == number)
                return i;
        }
        return spare;
    };
    // A stored number found first answers with its position. "A0002" exists only in the order
    // catalogue, and "0004" and "0001 " exist nowhere, so all three answer with the last index.
    const auto expectScan = [&](const char* label) {
        for (const char* number : {"0001", "0002", "0003", "A0002", "0004", "0001 ", ""})
            EXPECT_EQ(BM_FindBrief(QString::fromUtf8(number)), scan(QString::fromUtf8(number))) << label << ": " << number;
    };
    expectScan("as loaded");
    // Callers own the list too: one they put in its place, with a number
    // given twice (the first entry answers), is looked up as it now stands.
    const auto brief = [](const char* number) {
        BriefRec rec;
        rec.marc_rec_no = QString::fromUtf8(number);
        return rec;
    };
    // Traced through scan: "0003" gives 0 (its first entry), "0001" gives 1, "0004" gives 3, and
    // "" or "A0002" give 4, since the last entry is never compared.
    gBriefList = {brief("0003"), brief("0001"), brief("0003"), brief("0004"), brief("")};
    expectScan("replaced");
}

TEST_P(BriefListTest, a_subquery_without_numbers_leaves_only_the_empty_entry)
{
    // No rows match, so the list holds only the empty entry and any lookup answers 0.
    load(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = 'none'"));
    ASSERT_EQ(gBriefList.size(), 1u);
    EXPECT_EQ(BM_FindBrief(QStringLiteral("0001")), 0);
    EXPECT_EQ(Str(gBriefList[0].m_title), "");
}

TEST_P(BriefListTest, a_number_the_subquery_gives_twice_gives_one_entry)
{
    // Record 0001 appears under both groups 02 and 03, yet it loads once, giving 0001, 0002, 0003
    // and the empty entry.
    load(QStringLiteral("SELECT marc_rec_no FROM marc_idx WHERE marc_idx_grp IN ('02', '03')"));
    ASSERT_EQ(gBriefList.size(), 4u);
    int entriesOf0001 = 0;
    for (const BriefRec& brief : gBriefList)
        entriesOf0001 += brief.marc_rec_no == QLatin1String("0001") ? 1 : 0;
    EXPECT_EQ(entriesOf0001, 1);
}

TEST_P(BriefListTest, the_quick_search_statement_in_gstrSQL_loads_the_records_its_term_finds)
{
    struct Case {
        QString term;
        // The numbers whose records the term must load. The index stores "THE ROAD" in capitals,
        // so "the%" finds nothing.
        std::vector<const char*> numbers;
    } const cases[] = {
        {QStringLiteral("红楼%"), {"0001"}},
        {QStringLiteral("红%"), {"0001", "0003"}},
        {QStringLiteral("THE%"), {"0002"}},
        {QStringLiteral("the%"), {}},
    };
    for (const Case& c : cases) {
        // The quick-search statement is assembled in gstrSQL and then passed back as the subquery,
        // so loading overwrites the very string it reads from.
        gstrSQL = QStringLiteral("SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = ") + LIB_SqlQuote("02") +
                  QStringLiteral(" AND  marc_idx_cont LIKE ") + BM_SqlTextLiteral(c.term);
        load(gstrSQL);
        // One entry per record found plus the empty entry, for example two for "红楼%" and three for
        // "红%".
        ASSERT_EQ(gBriefList.size(), c.numbers.size() + 1) << Str(c.term);
        for (const char* number : c.numbers)
            EXPECT_LT(BM_FindBrief(QString::fromUtf8(number)), static_cast<qint32>(c.numbers.size())) << Str(c.term) << ": " << number;
    }
}

TEST_P(BriefListTest, the_order_catalogue_gives_its_own_records_without_a_use_flag)
{
    // Source 1 reads asord_marc keyed by asord_marc_rec_no. It yields 0001, A0002 and the empty
    // entry.
    load(QStringLiteral("SELECT asord_marc_rec_no FROM asord_marc"), 1);
    ASSERT_EQ(gBriefList.size(), 3u);
    expectFields(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("0001")))],
                 {"0001", "BK", "", "C", "chi", "CN", "", "水浒传", "施耐庵", "中华书局", "2005", "7-101-00001-1"});
    EXPECT_EQ(Str(gBriefList[static_cast<size_t>(BM_FindBrief(QStringLiteral("A0002")))].m_title), "西游记");
    // The order table has no use flag, so every entry, the empty one included, reads "".
    for (const BriefRec& brief : gBriefList)
        EXPECT_EQ(Str(brief.marc_use_flag), "") << Str(brief.marc_rec_no);
    EXPECT_TRUE(gstrSQL.contains(QLatin1String("asord_marc WHERE asord_marc_rec_no in (SELECT asord_marc_rec_no FROM asord_marc)")))
        << Str(gstrSQL);
}

TEST_P(BriefListTest, a_failed_select_is_reported_and_keeps_the_list_it_had)
{
    // Before any load, a lookup raises the subscript error.
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { BM_FindBrief(QStringLiteral("0001")); }), vbErr::SubscriptOutOfRange) << "no list yet";

    // Queues the OK answer for the message box the failure raises, so the test runs unattended.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("CM012")});
    EXPECT_EQ(BM_LoadBriefList(QStringLiteral("SELECT marc_rec_no FROM no_such_table"), 0), -1);
    EXPECT_EQ(gintRet, -1);
    EXPECT_EQ(testsupport::RaisedErrorNumber([] { BM_FindBrief(QStringLiteral("0001")); }), vbErr::SubscriptOutOfRange) << "still no list";

    load(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '0002'"));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("CM012")});
    // Returns -1, sets gintRet to -1 and leaves the failed statement in gstrSQL, while the list
    // loaded just before stays intact.
    EXPECT_EQ(BM_LoadBriefList(QStringLiteral("SELECT marc_rec_no FROM no_such_table"), 1), -1);
    EXPECT_EQ(gintRet, -1);
    EXPECT_TRUE(gstrSQL.contains(QLatin1String("no_such_table"))) << Str(gstrSQL);
    ASSERT_EQ(gBriefList.size(), 2u);
    EXPECT_EQ(BM_FindBrief(QStringLiteral("0002")), 0);
    EXPECT_EQ(Str(gBriefList[0].m_author), "McCarthy");
}

// Names each run by its storage form, "Bytes" or "Unicode", so test names show which schema
// failed.
INSTANTIATE_TEST_SUITE_P(Storage, BriefListTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& storage) {
                             return storage.param ? std::string("Unicode") : std::string("Bytes");
                         });

}  // namespace
