/*
 * Checks how connecting decides the storage of MARC records and how the select variants read those
 * records. The connect probes the marc_data pieces and sets gblnUnicodeMarc and gblnWideMarcTable.
 * In Unicode storage LIB_DB_SelectMarc rewrites its SQL into the form DumpMarcBriefColumns
 * produces, so each brief column comes back as a dump text decoded as BM_DecodeDump decodes.
 * LIB_DB_SelectDump decodes every dump text a select returns. The fixture resets client state,
 * counts beeps through a handler, and clears the two flags afterwards because they are globals
 * that outlive a test.
 */
#include "core/basLibCommon.h"
#include "core/unicodemarc.h"

#include "db/schema.h"
#include "platform/runtime/beep.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

// The record pieces declared as the two storage forms declare them: at most
// 2000 bytes of the code page, or wider Unicode text.
QStringList MarcTables(int pieceWidth)
{
    // Every marcNN piece gets the same width. Record 1 has a title and an author, record 2 a NULL
    // title, and only record 1 has a marc_data row.
    return {
        QStringLiteral("CREATE TABLE marc (marc_rec_no varchar(10) PRIMARY KEY, marc_type varchar(1), "
                       "doc_type_code varchar(2), lang_code varchar(3), m_call_no varchar(60), m_title varchar(400), "
                       "m_author varchar(200), m_publisher varchar(200), m_pub_year varchar(10), m_isbn varchar(40), "
                       "m_classno varchar(40))"),
        QStringLiteral("CREATE TABLE marc_data (marc_rec_no varchar(10) NOT NULL, data_serial numeric(4) NOT NULL, "
                       "marc01 varchar(%1), marc02 varchar(%1), marc03 varchar(%1))")
            .arg(pieceWidth),
        QStringLiteral("INSERT INTO marc (marc_rec_no, m_title, m_author) VALUES ('1', '红楼梦', '曹雪芹')"),
        QStringLiteral("INSERT INTO marc (marc_rec_no, m_title) VALUES ('2', NULL)"),
        QStringLiteral("INSERT INTO marc_data VALUES ('1', 1, '中文 MARC', NULL, NULL)"),
    };
}

class UnicodeMarc : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        testsupport::ResetClientState();
        SetBeepHandler([this] { ++beeps; });
    }

    void TearDown() override
    {
        gblnUnicodeMarc = false;
        gblnWideMarcTable = false;
        WindowTest::TearDown();
    }

    // The tables must exist before connectClient, because the connect probes them.
    void connect(const QStringList& schema)
    {
        database.run(schema);
        database.connectClient();
    }

    TestDatabase database;
    int beeps = 0;
};

TEST_F(UnicodeMarc, the_demo_schema_is_byte_storage_with_the_wide_marc_table_on_a_version_10_server)
{
    database.createSchema();
    // Both values are set away from what the demo schema gives, so the checks below show that the
    // connect set them.
    gblnUnicodeMarc = true;
    gintIdxTermBytes = 0;
    database.connectClient();

    EXPECT_FALSE(gblnUnicodeMarc);
    EXPECT_TRUE(gblnWideMarcTable);
    EXPECT_EQ(gintIdxTermBytes, 60);
    EXPECT_EQ(gintOraVersion, 10);
    // gstrSQL and gvarResult still hold the version query, the last one the connect ran; row 2 of
    // a result is its first data row.
    EXPECT_EQ(Str(gstrSQL), "select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'");
    EXPECT_EQ(gvarResult(2, 0), Variant("10.2.0.1.0"));
    EXPECT_EQ(LIB_GetOraVersion(), 10);
    EXPECT_EQ(beeps, 0);
}

TEST_F(UnicodeMarc, the_width_of_the_record_pieces_tells_the_storage)
{
    struct Case {
        int width;
        bool unicode;
    } const cases[] = {{2000, false}, {2001, true}, {4000, true}};
    // Each width gets a fresh database, because each connect reads the width of the pieces that
    // exist. Width 2000 stays byte storage and anything wider is Unicode.
    for (const Case& c : cases) {
        TestDatabase own;
        own.run(MarcTables(c.width));
        own.connectClient();
        EXPECT_EQ(gblnUnicodeMarc, c.unicode) << c.width;
        EXPECT_TRUE(gblnWideMarcTable) << c.width;
        EXPECT_EQ(Str(gstrSQL), "select value from NLS_DATABASE_PARAMETERS where PARAMETER='NLS_RDBMS_VERSION'");
    }
}

TEST_F(UnicodeMarc, a_database_without_marc_tables_connects_as_byte_storage_and_keeps_no_server_error)
{
    // Both flags are set beforehand, so the checks show that the connect cleared them.
    gblnUnicodeMarc = true;
    gblnWideMarcTable = true;
    connect({QStringLiteral("CREATE TABLE reader (cert_id varchar(20))")});
    EXPECT_FALSE(gblnUnicodeMarc);
    EXPECT_FALSE(gblnWideMarcTable);
    EXPECT_EQ(gintOraVersion, 10);
    // Together with ERR_KIND_NONE below, this shows that the missing tables leave no error behind.
    EXPECT_EQ(LIB_DB_OraErrNo(), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_NONE);
    EXPECT_EQ(beeps, 0);
}

TEST_F(UnicodeMarc, a_probe_that_fails_otherwise_fails_the_connect)
{
    // Here the marc tables exist but marc_data lacks the columns the other schemas give it. The
    // probe's query fails with a column error, and unlike missing tables, that fails the connect.
    database.run({QStringLiteral("CREATE TABLE marc_data (marc_rec_no varchar(10), marc01 varchar(4000))")});
    // LIB_DB_Connect is called directly, so the connection settings are filled in by hand.
    gstrDbName = database.dsn();
    gstrDbUser = database.user();
    gstrDbPassword = database.password();
    EXPECT_EQ(LIB_DB_Connect(), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_CONNECT);
    EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_Connect");
    EXPECT_TRUE(LastError.gstrErrDesc.startsWith(QLatin1String("ORA-00904"))) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(beeps, 1);
}

// The part after the colon is a comma list of hex bytes in either case, read in pairs as
// big-endian UTF-16 units. "4e,2d" gives 0x4E2D, which is 中, and "d8,40,dc,0" is a surrogate pair.
// Blanks around the whole list are trimmed, but blanks around an item are not.
TEST_F(UnicodeMarc, a_dump_text_decodes_to_the_utf16_units_its_bytes_make)
{
    struct Case {
        const char* dump;
        QString expected;
    } const cases[] = {
        {"Typ=1 Len=4: 0,41,0,42", QStringLiteral("AB")},
        {"Typ=1 Len=2: 4e,2d", QStringLiteral("中")},
        {"Typ=1 Len=2: 4E,2D", QStringLiteral("中")},
        {"Typ=1 Len=2 CharacterSet=AL16UTF16: 4e,2d", QStringLiteral("中")},
        {"Typ=1 Len=4: d8,40,dc,0", QStringLiteral("𠀀")},
        {"Typ=1 Len=6:  0,20,0,41,0,20 ", QStringLiteral(" A ")},
        // An odd last byte is the high byte of a last character.
        {"Typ=1 Len=3: 0,41,42", QStringLiteral("A") + QChar(0x4200)},
        {"NULL", QString()},
        {"", QString()},
        {"Typ=1 Len=0: ", QString()},
        {"Typ=1 without a colon", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_DecodeDump(QString::fromUtf8(c.dump))), Str(c.expected)) << c.dump;

    struct Bad {
        const char* dump;
        int error;
    } const bad[] = {
        {"Typ=1 Len=2: zz,1", vbErr::TypeMismatch},
        {"Typ=1 Len=2: 41,,42", vbErr::TypeMismatch},
        {"Typ=1 Len=2: 41, 42", vbErr::TypeMismatch},
        {"Typ=1 Len=2: 100,1", vbErr::Overflow},
    };
    for (const Bad& b : bad) {
        try {
            BM_DecodeDump(QString::fromUtf8(b.dump));
            ADD_FAILURE() << "decoded " << b.dump;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), b.error) << b.dump;
        }
    }
}

// Lower-case select, distinct and from are upper-cased wherever they stand, even inside from_loca
// and in a subquery. The first select list is upper-cased and split at commas. Each item that
// names a brief column, alias included, is wrapped as " dump(ITEM,16) ", and other items get no
// padding. The text after the first from keeps its case apart from those key words.
TEST_F(UnicodeMarc, the_select_list_dumps_every_item_that_names_a_marc_brief_column)
{
    struct Case {
        const char* sql;
        const char* rewritten;
    } const cases[] = {
        {"select m_title, marc_rec_no from marc where x", "SELECT  dump(M_TITLE,16) ,MARC_REC_NO FROM  marc where x"},
        {"select distinct m_title from marc", "SELECT  DISTINCT  dump(M_TITLE,16)  FROM  marc"},
        {"select t.m_author a, t.marc_rec_no from marc t", "SELECT  dump(T.M_AUTHOR A,16) ,T.MARC_REC_NO FROM  marc t"},
        {"select 'abc', m_isbn from marc", "SELECT 'ABC', dump(M_ISBN,16)  FROM  marc"},
        {"  select m_call_no,m_publisher,m_pub_year,m_classno from marc",
         "SELECT  dump(M_CALL_NO,16) , dump(M_PUBLISHER,16) , dump(M_PUB_YEAR,16) , dump(M_CLASSNO,16)  FROM  marc"},
        {"select m_heading, m_see, m_seealso from authority",
         "SELECT  dump(M_HEADING,16) , dump(M_SEE,16) , dump(M_SEEALSO,16)  FROM  authority"},
        // The first empty item ends the list.
        {"select m_title,,marc_rec_no from marc", "SELECT  dump(M_TITLE,16)  FROM  marc"},
        // Only the lower-case words are key words, wherever they stand.
        {"select m_title from marc where marc_rec_no in (select marc_rec_no from marc_idx where from_loca = 'a')",
         "SELECT  dump(M_TITLE,16)  FROM  marc where marc_rec_no in (SELECT marc_rec_no FROM marc_idx where FROM_loca = 'a')"},
        {"select m_title from marc where marc_rec_no in (select distinct marc_rec_no from marc_idx)",
         "SELECT  DISTINCT  dump(M_TITLE,16)  FROM  marc where marc_rec_no in (SELECT DISTINCT marc_rec_no FROM marc_idx)"},
        {"Select m_title From marc", "SELECT  FROM "},
        // A comma inside an item cuts it: invalid SQL, refused by the server.
        {"select nvl(m_title, 'x'), marc_rec_no from marc", "SELECT  dump(NVL(M_TITLE,16) ,'X'),MARC_REC_NO FROM  marc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(DumpMarcBriefColumns(QString::fromUtf8(c.sql))), c.rewritten) << c.sql;
}

TEST_F(UnicodeMarc, in_byte_storage_both_selects_are_the_plain_select)
{
    connect(MarcTables(2000));
    ASSERT_FALSE(gblnUnicodeMarc);
    // The two dump-shaped literals show that byte storage decodes nothing.
    QString sql = QStringLiteral("select m_title, 'Typ=1 Len=2: 4e,2d', 'NULL' from marc where marc_rec_no = '1'");
    const QString before = sql;
    SelectResult plain, marc, dump;
    ASSERT_EQ(LIB_DB_Select(sql, plain, 0), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(LIB_DB_SelectMarc(sql, marc, 0), 0) << Str(LastError.gstrErrDesc);
    // In byte storage the SQL keeps its text; only Unicode storage rewrites it.
    EXPECT_EQ(Str(sql), Str(before));
    ASSERT_EQ(LIB_DB_SelectDump(sql, dump, 0), 0) << Str(LastError.gstrErrDesc);
    // Rows 0 and 1, which come before the data, are compared as well as the data row.
    for (int c = 0; c < 3; ++c) {
        for (qsizetype r = 0; r <= 2; ++r) {
            EXPECT_EQ(marc(r, c), plain(r, c)) << r << "," << c;
            EXPECT_EQ(dump(r, c), plain(r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(plain(2, 0), Variant("红楼梦"));
    EXPECT_EQ(plain(2, 1), Variant("Typ=1 Len=2: 4e,2d"));
}

TEST_F(UnicodeMarc, in_unicode_storage_the_brief_columns_come_back_as_text)
{
    connect(MarcTables(4000));
    ASSERT_TRUE(gblnUnicodeMarc);
    gstrSQL = QStringLiteral("select marc_rec_no, m_title, m_author from marc order by marc_rec_no");
    // The SQL is passed by reference and is left rewritten in gstrSQL.
    ASSERT_EQ(LIB_DB_SelectMarc(gstrSQL, gvarResult, 0), 0) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(Str(gstrSQL), "SELECT MARC_REC_NO, dump(M_TITLE,16) , dump(M_AUTHOR,16)  FROM  marc order by marc_rec_no");
    ASSERT_EQ(gvarResult.RowCount(), 2);
    // Row 0 names each column as the server returned it, so it shows the dump expression rather
    // than M_TITLE.
    EXPECT_EQ(gvarResult(0, 1), Variant("DUMP(M_TITLE,16)"));
    EXPECT_EQ(gvarResult(1, 1), Variant(10));
    EXPECT_EQ(gvarResult(2, 0), Variant("1"));
    EXPECT_EQ(gvarResult(2, 1), Variant("红楼梦"));
    EXPECT_EQ(gvarResult(2, 2), Variant("曹雪芹"));
    EXPECT_EQ(gvarResult(3, 1), Variant("")) << "a NULL column dumps as NULL, which decodes to the empty text";
    EXPECT_EQ(beeps, 0);
}

TEST_F(UnicodeMarc, in_unicode_storage_the_dump_select_decodes_every_dump_text_and_nothing_else)
{
    connect(MarcTables(4000));
    ASSERT_TRUE(gblnUnicodeMarc);
    // substr(marc01,501,500) starts past the end of the short piece and, like the NULL marc02,
    // decodes to the empty text.
    const QString sql = QStringLiteral(
        "SELECT dump(substr(marc01,1,500),16), dump(substr(marc01,501,500),16), dump(marc02,16), data_serial, "
        "'Typ=1 Len=2: 4e,2d', 'NULL', 'plain' FROM marc_data WHERE marc_rec_no='1' ORDER BY data_serial");
    SelectResult result;
    ASSERT_EQ(LIB_DB_SelectDump(sql, result, 0), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(result.RowCount(), 1);
    // data_serial comes back as the number 1.0 and 'plain' comes back untouched, while the literal
    // dump text and 'NULL' decode like real dumps.
    const std::vector<Variant> expected = {Variant("中文 MARC"), Variant(""), Variant(""), Variant(1.0),
                                           Variant("中"), Variant(""), Variant("plain")};
    for (int c = 0; c < static_cast<int>(expected.size()); ++c)
        EXPECT_EQ(result(2, c), expected[static_cast<size_t>(c)]) << c;
}

TEST_F(UnicodeMarc, a_failed_variant_select_is_recorded_as_a_select_and_keeps_the_old_result)
{
    connect(MarcTables(4000));
    SelectResult result;
    // A first select gives result a row to keep, so the failed selects below can be seen to leave
    // it alone.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '1'"), result, 0), 0);

    QString sql = QStringLiteral("select m_title from no_such_table");
    // The rewritten SQL fails on the missing table; the error is booked under LIB_DB_Select with
    // the server's number 942.
    EXPECT_EQ(LIB_DB_SelectMarc(sql, result, 0), -1);
    EXPECT_EQ(Str(sql), "SELECT  dump(M_TITLE,16)  FROM  no_such_table") << "the rewritten text stays with the caller";
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_Select");
    EXPECT_EQ(LastError.glngOraErr, 942);
    EXPECT_EQ(result(2, 0), Variant("1"));

    // Clears the first error, so the second check sees only its own.
    LastError = LastErrorRecord();
    // Decoding fails after the server has answered, so this is a select error that carries no
    // server number.
    EXPECT_EQ(LIB_DB_SelectDump(QStringLiteral("SELECT 'Typ=1 Len=1: zz' FROM dual"), result, 0), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT);
    EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_Select");
    EXPECT_EQ(LastError.glngOraErr, -1) << "not a server error";
    EXPECT_EQ(result(2, 0), Variant("1"));
    // One beep for each failed select.
    EXPECT_EQ(beeps, 2);
}

}  // namespace
