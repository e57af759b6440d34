/*
 * Tests loading MARC records from a database in both storage forms, and parsing record bytes
 * directly. The MarcStore fixture rebuilds a test database for each storage form, stores a header
 * row in marc, and spreads the record text three pieces per row over marc_data before connecting
 * the client. Tests then call BM_ReadMarcRecord or BM_ReadMarcRecords and compare leaders,
 * directories and field texts. They also check what the loads leave in the globals gintRet,
 * gstrSQL and LastError. MarcParse gives BM_ParseMarcBytes hand-built bytes to check the leader
 * length, unreadable leaders, line breaks and directory entries that point outside the data.
 */
#include "marc/marcfields.h"
#include "marc/marcrecord.h"

#include "core/libdb.h"
#include "core/unicodemarc.h"
#include "db/demomarc.h"
#include "db/schema.h"
#include "platform/text/codepage.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// A CNMARC record with Chinese text, a control field and a repeated field.
QString ChineseRecord()
{
    // One control field and five data fields, with tag 606 twice, so a loader has to keep repeated
    // tags apart; the tests expect FieldCount 6 from it while Directory holds 7 entries.
    demo::MarcRecordBuilder builder;
    builder.addControlField("001", "0000000042");
    builder.addDataField("010", "  ", {{'a', "978-7-111-12345-6"}, {'d', "CNY35.00"}});
    builder.addDataField("200", "1 ", {{'a', "数据结构"}, {'e', "C语言版"}, {'f', "严蔚敏著"}});
    builder.addDataField("210", "  ", {{'a', "北京"}, {'c', "清华大学出版社"}, {'d', "2007"}});
    builder.addDataField("606", "0 ", {{'a', "数据结构"}});
    builder.addDataField("606", "0 ", {{'a', "程序设计"}});
    return builder.build();
}

class MarcStore : public ::testing::Test {
protected:
    // ResetClientState runs after every MarcStore test, so the storage form and other client
    // globals that open() and the loads set do not carry into the next test.
    void TearDown() override { testsupport::ResetClientState(); }

    // A database of one storage form holding the record under number 42, its
    // text cut into small pieces so that rows and columns are joined.
    void open(bool unicode, const QString& record, bool withHeader = true, bool longPieces = false)
    {
        // Each call replaces the previous database, so a loop that opens both storage forms starts
        // the second from an empty schema.
        database = std::make_unique<testsupport::TestDatabase>();
        auto session = database->connect();
        // The flag picks the storage form, and the ASSERT at the end of open() checks that
        // connectClient took up the same form into gblnUnicodeMarc.
        database->createSchema(*session, {unicode});
        if (!withHeader) {
            // The schema keeps every piece tied to its header; the loader
            // does not rely on it, and this table lets the test show so.
            session->Execute("DROP TABLE marc_data");
            // The piece columns are 4000 wide in Unicode storage and 2000 in byte storage, wide
            // enough for the long pieces of 1,800 characters or 2,000 bytes.
            session->Execute(QStringLiteral("CREATE TABLE marc_data (marc_rec_no varchar(10) NOT NULL, data_serial numeric(4) NOT NULL, "
                                            "marc01 varchar(%1), marc02 varchar(%1), marc03 varchar(%1))")
                                 .arg(unicode ? 4000 : 2000));
        }
        // Without this row marc has nothing for number 42, so the loader finds only data rows.
        if (withHeader) {
            session->Execute("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, lang_code, country_code, cata_oper, "
                             "cata_date) VALUES ('42', 'C', '01', 'CHI', 'CN', '0001', '2026-12-01')");
        }
        // Short pieces make one record span several rows and all three columns, so the loader has
        // to join pieces across both columns and rows to rebuild the text.
        const QStringList pieces = unicode ? demo::SplitByCharacters(record, longPieces ? 1800 : 37)
                                           : demo::SplitByCodePageBytes(record, longPieces ? 2000 : 50);
        // Three pieces go to each row, numbered from 1 by data_serial. QStringList::value gives an
        // empty string past the end, so with 7 pieces there are rows 1 to 3, and row 3 holds piece
        // 7 in marc01 with empty marc02 and marc03.
        for (qsizetype row = 0; row * 3 < pieces.size(); ++row) {
            session->Execute("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) VALUES ('42', :s, :a, :b, :c)",
                             {{"s", Variant(static_cast<qint64>(row + 1))},
                              {"a", Variant(pieces.value(row * 3))},
                              {"b", Variant(pieces.value(row * 3 + 1))},
                              {"c", Variant(pieces.value(row * 3 + 2))}});
        }
        // A failed ASSERT in a helper returns only from open(); gtest records the failure and the
        // test goes on.
        database->connectClient();
        ASSERT_EQ(gblnUnicodeMarc, unicode);
    }

    std::unique_ptr<testsupport::TestDatabase> database;
};

TEST_F(MarcStore, the_same_chinese_record_reads_alike_from_both_storage_forms)
{
    // The code-page bytes give the expected record length, because the leader's first five
    // characters hold the byte length, zero-padded, in both storage forms.
    const QString record = ChineseRecord();
    const QByteArray bytes = text::ToCodePage(record);
    std::vector<MarcRec> loaded;
    // The same text is stored once per form, and the database is rebuilt between the two passes.
    for (bool unicode : {false, true}) {
        open(unicode, record);
        loaded.push_back(BM_ReadMarcRecord("42"));
    }
    for (const MarcRec& r : loaded) {
        EXPECT_EQ(Str(r.MarcRecNo), "42");
        EXPECT_EQ(Str(r.MarcType), "C");
        EXPECT_EQ(Str(r.CataOper), "0001");
        EXPECT_EQ(r.FieldCount, 6);
        EXPECT_EQ(r.Directory.size(), 7u);
        EXPECT_EQ(Str(r.Leader.left(5)), Str(QStringLiteral("%1").arg(bytes.size(), 5, 10, QLatin1Char('0'))));
        // Field 2 is the 200 field (0 is 001, 1 is 010). Its text is the two indicators, then each
        // subfield introduced by character 31, with no field terminator.
        EXPECT_EQ(Str(BM_FieldText(r, 2)), Str(QString("1 ") + QChar(31) + "a数据结构" + QChar(31) + "eC语言版" + QChar(31) + "f严蔚敏著"));
        EXPECT_EQ(Str(BM_FieldText(r, 0)), "0000000042");
    }
    ASSERT_EQ(loaded.size(), 2u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Str(loaded[0].Directory[i].Tag), Str(loaded[1].Directory[i].Tag));
        // Equal starts show that directory positions count code-page bytes even when the text is
        // stored as Unicode.
        EXPECT_EQ(loaded[0].Directory[i].Start, loaded[1].Directory[i].Start);
        EXPECT_EQ(Str(BM_FieldText(loaded[0], i)), Str(BM_FieldText(loaded[1], i))) << i;
    }
    EXPECT_EQ(loaded[0].Data, loaded[1].Data);
}

// Pieces that end in blanks, pieces longer than the 500 characters a dump of
// the original read held, and a character outside the Basic Multilingual
// Plane: the record reads back byte for byte.
TEST_F(MarcStore, long_pieces_and_blanks_at_their_ends_read_back_whole_in_both_storage_forms)
{
    demo::MarcRecordBuilder builder;
    builder.addControlField("001", "0000000044");
    // The blanks end subfield a inside the field, and the subfield e character lies outside the
    // Basic Multilingual Plane, so it is a surrogate pair in UTF-16.
    builder.addDataField("200", "1 ", {{'a', QString(700, u'题') + QStringLiteral("    ")}, {'e', QStringLiteral("𠀀 end")}});
    // The first piece ends, and the second begins, inside a run of blanks:
    // the first run in byte storage (pieces of 2,000 bytes), the second in
    // Unicode storage (pieces of 1,800 characters).
    const QString summary =
        QString(400, u'x') + QString(250, u' ') + QString(300, u'y') + QString(300, u' ') + QString(300, u'z');
    builder.addDataField("330", "  ", {{'a', summary}});
    const QString record = builder.build();
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode" : "bytes");
        // Long pieces put the cuts at the blank runs the summary is laid out for.
        open(unicode, record, true, true);
        const MarcRec r = BM_ReadMarcRecord("42");
        ASSERT_EQ(r.FieldCount, 3);
        EXPECT_EQ(gintRet, 0);
        const QString title = QString("1 ") + QChar(31) + "a" + QString(700, u'题') + "    " + QChar(31) + "e𠀀 end";
        // The title is expected after a trip through the code page and back, in both storage
        // forms, so Unicode storage must give back what byte storage gives back.
        EXPECT_EQ(Str(BM_FieldText(r, 1)), Str(text::FromCodePage(text::ToCodePage(title))));
        EXPECT_EQ(Str(BM_FieldText(r, 2)), Str(QString("  ") + QChar(31) + "a" + summary));
        // The list's read of many records gives each the same record.
        const std::vector<MarcRec> listed = BM_ReadMarcRecords(QStringList{QStringLiteral("42")});
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].Data, r.Data);
        EXPECT_EQ(Str(listed[0].Leader), Str(r.Leader));
        EXPECT_EQ(Str(BM_FieldText(listed[0], 2)), Str(BM_FieldText(r, 2)));
    }
}

TEST_F(MarcStore, a_character_the_code_page_lacks_keeps_its_place_and_every_later_field_in_both_storage_forms)
{
    demo::MarcRecordBuilder builder;
    builder.addControlField("001", "0000000043");
    // QChar(0xE5E5) stands in the middle of subfield a, so a wrong byte count for it would shift
    // the rest of field 200 and every field after it.
    builder.addDataField("200", "1 ", {{'a', QStringLiteral("数据") + QChar(0xE5E5) + QStringLiteral("结构")}, {'f', "严蔚敏著"}});
    builder.addDataField("210", "  ", {{'a', "北京"}, {'c', "清华大学出版社"}});
    builder.addDataField("606", "0 ", {{'a', "程序设计"}});
    const QString record = builder.build();
    const QChar sub(31);
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode" : "bytes");
        open(unicode, record);
        const MarcRec r = BM_ReadMarcRecord("42");
        ASSERT_EQ(r.FieldCount, 4);
        EXPECT_EQ(Str(r.Leader.left(5)), Str(record.left(5))) << "the length the record was written with";
        // The character comes back as "?" in both forms, and the other characters of the subfield
        // stay around it.
        EXPECT_EQ(Str(BM_FieldText(r, 1)), Str(QString("1 ") + sub + "a数据?结构" + sub + "f严蔚敏著"));
        EXPECT_EQ(Str(BM_FieldText(r, 2)), Str(QString("  ") + sub + "a北京" + sub + "c清华大学出版社"));
        EXPECT_EQ(Str(BM_FieldText(r, 3)), Str(QString("0 ") + sub + "a程序设计"));
    }
}

TEST_F(MarcStore, a_record_without_data_rows_is_empty_and_unicode_storage_keeps_its_number)
{
    for (bool unicode : {false, true}) {
        // An empty record gives no pieces, so the loop in open() inserts no marc_data rows, while
        // the header row is still stored.
        open(unicode, QString());
        const MarcRec r = BM_ReadMarcRecord("42");
        // Byte storage leaves the record number empty, while Unicode storage takes it from the
        // header.
        EXPECT_EQ(Str(r.MarcRecNo), unicode ? "42" : "") << unicode;
        EXPECT_EQ(r.FieldCount, 0);
        EXPECT_TRUE(r.Leader.isEmpty());
    }
}

TEST_F(MarcStore, data_without_a_header_row_parses_with_blank_header_fields)
{
    // Opened without a header row, so only marc_data holds number 42.
    open(false, ChineseRecord(), false);
    const MarcRec r = BM_ReadMarcRecord("42");
    EXPECT_EQ(r.FieldCount, 6);
    // Missing header fields come back padded with blanks (one for the type, ten for the date)
    // rather than empty, and the type index then reads as 0.
    EXPECT_EQ(Str(r.MarcType), " ");
    EXPECT_EQ(Str(r.CataDate), "          ");
    EXPECT_EQ(BM_MarcTypeIndex(r), 0) << "read as CNMARC";
}

// Byte storage reads the header and the text in one statement; what a load
// leaves in the shared buffer and result is still what the two reads leave.
TEST_F(MarcStore, a_load_leaves_the_statement_and_result_of_its_last_read)
{
    for (bool unicode : {false, true}) {
        open(unicode, ChineseRecord());
        // A value no successful load sets, so the check below shows that the load itself wrote
        // gintRet.
        gintRet = -7;
        const MarcRec r = BM_ReadMarcRecord("42");
        EXPECT_EQ(r.FieldCount, 6) << unicode;
        EXPECT_EQ(Str(r.CataDate), "2026-12-01") << unicode;
        EXPECT_EQ(gintRet, 0) << unicode;
        if (unicode)
            EXPECT_TRUE(gstrSQL.startsWith(QLatin1String("SELECT dump(substr(marc01,1,500),16),"))) << Str(gstrSQL);
        else
            EXPECT_EQ(Str(gstrSQL), "SELECT * FROM marc_data WHERE marc_rec_no='42' ORDER BY data_serial");
        EXPECT_EQ(LastError.gintErrKind, 0) << unicode;
    }
}

TEST_F(MarcStore, a_failed_header_query_gives_an_empty_record_and_leaves_the_failure_recorded)
{
    // Only marc_data is created, with no marc table, so the header query fails.
    database = std::make_unique<testsupport::TestDatabase>();
    database->run({"CREATE TABLE marc_data (marc_rec_no varchar(10), data_serial numeric(4), marc01 varchar(2000), "
                   "marc02 varchar(2000), marc03 varchar(2000))"});
    database->connectClient();
    const MarcRec r = BM_ReadMarcRecord("42");
    EXPECT_TRUE(r.MarcRecNo.isEmpty());
    // The load returns an empty record and does not clear the error.
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT) << "left for the caller";
    EXPECT_LT(gintRet, 0);
}

// Every field of two loads, for comparing a record read in a list with the
// same record read alone.
void ExpectSameRecord(const MarcRec& listed, const MarcRec& alone)
{
    EXPECT_EQ(Str(listed.MarcRecNo), Str(alone.MarcRecNo));
    EXPECT_EQ(Str(listed.MarcType), Str(alone.MarcType));
    EXPECT_EQ(Str(listed.DocTypeCode), Str(alone.DocTypeCode));
    EXPECT_EQ(Str(listed.LangCode), Str(alone.LangCode));
    EXPECT_EQ(Str(listed.CataOper), Str(alone.CataOper));
    EXPECT_EQ(Str(listed.CataDate), Str(alone.CataDate));
    EXPECT_EQ(Str(listed.CatalogLevel), Str(alone.CatalogLevel));
    EXPECT_EQ(Str(listed.Leader), Str(alone.Leader));
    EXPECT_EQ(listed.FieldCount, alone.FieldCount);
    // An ASSERT here returns from the helper before the loop could index past the shorter
    // directory.
    ASSERT_EQ(listed.Directory.size(), alone.Directory.size());
    for (size_t i = 0; i < listed.Directory.size(); ++i) {
        EXPECT_EQ(Str(listed.Directory[i].Tag), Str(alone.Directory[i].Tag)) << i;
        EXPECT_EQ(listed.Directory[i].Start, alone.Directory[i].Start) << i;
        EXPECT_EQ(listed.Directory[i].Length, alone.Directory[i].Length) << i;
    }
    EXPECT_EQ(listed.Data, alone.Data);
}

// Records read as a list are the records read one by one, whatever is odd
// about them: pieces over several rows, no text, no header, an unreadable
// leader, a record cut short, a number asked for twice or not stored at all.
TEST_F(MarcStore, records_read_as_a_list_are_the_records_read_one_by_one_in_both_storage_forms)
{
    const QString chinese = ChineseRecord();
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode" : "bytes");
        // Number 42 has no header row, and the header rows of the numbers stored below go into
        // marc as usual.
        open(unicode, chinese, false);  // "42" without a header row
        auto session = database->connect();
        // Beside 42, the stored records cover a full record, one with no text, one whose leader is
        // unreadable, one cut to 70 characters, and one ending in CR LF.
        struct Stored {
            const char* number;
            bool header;
            QString text;
        } const stored[] = {
            {"43", true, chinese},
            {"44", true, QString()},
            {"45", true, QStringLiteral("garbage")},
            {"46", true, chinese.left(70)},
            {"47", true, chinese + QStringLiteral("\r\n")},
        };
        for (const Stored& record : stored) {
            // The day of cata_date is the number's last digit, so record 43 gets a date ending in
            // 03, which the check after the loop looks for.
            session->Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, lang_code, country_code, "
                                            "cata_oper, cata_date) VALUES ('%1', 'C', '01', 'CHI', 'CN', '0002', '2026-11-0%2')")
                                 .arg(QLatin1String(record.number))
                                 .arg(QLatin1String(record.number).right(1)));
            // These piece sizes, 41 and 45, differ from open()'s 37 and 50, so the records in the
            // list are cut at other places than 42.
            const QStringList pieces =
                unicode ? demo::SplitByCharacters(record.text, 41) : demo::SplitByCodePageBytes(record.text, 45);
            for (qsizetype row = 0; row * 3 < pieces.size(); ++row) {
                session->Execute("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) VALUES (:n, :s, :a, :b, :c)",
                                 {{"n", Variant(QString::fromLatin1(record.number))},
                                  {"s", Variant(static_cast<qint64>(row + 1))},
                                  {"a", Variant(pieces.value(row * 3))},
                                  {"b", Variant(pieces.value(row * 3 + 1))},
                                  {"c", Variant(pieces.value(row * 3 + 2))}});
            }
        }
        // The numbers come out of order, 99 is never stored and 42 is asked for twice; the result
        // must hold one entry per number asked for, in the order asked.
        const QStringList numbers = {"46", "42", "99", "43", "44", "45", "42", "47"};
        const std::vector<MarcRec> listed = BM_ReadMarcRecords(numbers);
        EXPECT_EQ(LastError.gintErrKind, 0);
        ASSERT_EQ(listed.size(), static_cast<size_t>(numbers.size()));
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            SCOPED_TRACE(Str(numbers[i]));
            // Each entry of the list is compared with a single read of the same number, done after
            // the list read.
            ExpectSameRecord(listed[static_cast<size_t>(i)], BM_ReadMarcRecord(numbers[i]));
        }
        EXPECT_EQ(listed[1].FieldCount, 6) << "the record without a header is read";
        EXPECT_EQ(Str(listed[3].CataDate), "2026-11-03");
        // An empty list of numbers gives an empty result.
        EXPECT_TRUE(BM_ReadMarcRecords({}).empty());
    }
}

TEST_F(MarcStore, a_list_whose_read_fails_is_read_one_by_one_with_their_failures)
{
    // The same database as the failed header test: marc_data only, with no marc table.
    database = std::make_unique<testsupport::TestDatabase>();
    database->run({"CREATE TABLE marc_data (marc_rec_no varchar(10), data_serial numeric(4), marc01 varchar(2000), "
                   "marc02 varchar(2000), marc03 varchar(2000))"});
    database->connectClient();
    const std::vector<MarcRec> listed = BM_ReadMarcRecords({"42", "43"});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].MarcRecNo.isEmpty());
    EXPECT_TRUE(listed[1].MarcRecNo.isEmpty());
    // Both reads fail, and LastError and gintRet hold what the second failure left.
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_SELECT) << "the last record's failure, as a read alone leaves it";
    EXPECT_LT(gintRet, 0);
}

// A record's read by its number plans the same for every record: a load of
// many records has the server plan it once, not once per record.
class MarcStoreOnPostgres : public MarcStore {};

TEST_F(MarcStoreOnPostgres, a_load_of_many_records_keeps_one_plan_for_the_read_in_both_storage_forms)
{
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode" : "bytes");
        open(unicode, ChineseRecord());
        // Seven loads of the same record; the plan counts checked below are derived from this
        // number.
        constexpr int kLoads = 7;
        for (int i = 0; i < kLoads; ++i)
            EXPECT_EQ(BM_ReadMarcRecord("42").FieldCount, 6) << i;
        // The data read joins marc_data to marc, and the server's list of prepared statements is
        // searched for that join's text; one row means all seven loads used one statement.
        const db::Rowset plans = gOraDatabase->connection().Query(
            QStringLiteral("SELECT generic_plans, custom_plans FROM pg_prepared_statements "
                           "WHERE statement LIKE '%FROM marc_data d LEFT JOIN marc m%'"));
        ASSERT_EQ(plans.rowCount, 1);
        // The first read runs as written, every later one through the kept statement.
        EXPECT_EQ(plans.value(0, 0).toLong(), kLoads - 1);
        EXPECT_EQ(plans.value(0, 1).toLong(), 0);
    }
}

// The record as the cataloguing module stores it, parsed from its bytes.
class MarcParse : public ::testing::Test {};

TEST_F(MarcParse, the_leader_gets_the_computed_length_and_a_missing_terminator)
{
    // Three entries, base address 61, 100 data bytes: the length is 161.
    QByteArray data;
    for (const char* field : {"aaaaaaaaa", "bbbbbbbbb"})
        data += QByteArray(field) + '\x1e';
    // Pads the data to exactly 100 bytes: 20 bytes for the two nine-byte fields with their
    // terminators, then 79 'c' bytes and one terminator.
    data += QByteArray(100 - data.size() - 1, 'c') + '\x1e';
    // Three 12-byte entries and a terminator make 37 bytes, which with the 24-byte leader gives
    // the base address 61 written in the leader.
    const QByteArray directory = "001001000000" "002001000010" "003008000020" "\x1e";
    QByteArray leader = "99999nam  2200061   4500";
    const QByteArray record = leader + directory + data;  // no record terminator
    MarcRec r = BM_ParseMarcBytes(record + '\x1d');
    // The 99999 in the stored leader is ignored and the length is computed: 61 + 100 + 1 = 162.
    EXPECT_EQ(Str(r.Leader), "00162nam  2200061   4500") << "the terminator counts";
    EXPECT_EQ(r.FieldCount, 3);
    EXPECT_EQ(Str(BM_FieldText(r, 1)), "bbbbbbbbb");

    // Without the record terminator the count is 161.
    r = BM_ParseMarcBytes(record);
    EXPECT_EQ(Str(r.Leader.left(5)), "00161");
}

TEST_F(MarcParse, line_breaks_in_the_stored_text_become_blanks_without_moving_fields)
{
    // The two characters of the replaced text and the one character with CR LF both take four
    // code-page bytes, so the directory built before the replace still matches the bytes.
    const QString text = ChineseRecord().replace(QStringLiteral("北京"), QStringLiteral("北\r\n"));
    const QByteArray bytes = text::ToCodePage(text).replace('\r', ' ').replace('\n', ' ');
    const MarcRec r = BM_ParseMarcBytes(bytes);
    // Field 3 is the 210 field, and the two bytes that held CR LF now read as two blanks after its
    // character.
    EXPECT_TRUE(BM_FieldText(r, 3).contains(QStringLiteral("北  ")));
    // Field 4, the first 606 field, still ends with its own text, so no field start moved.
    EXPECT_TRUE(BM_FieldText(r, 4).endsWith(QStringLiteral("数据结构")));
}

TEST_F(MarcParse, a_leader_that_cannot_be_read_gives_an_empty_record)
{
    // In turn: a base address that is not digits, a base address of 5 that falls inside the
    // leader, a base address of 99999 beyond the data, and a leader shorter than 24 bytes.
    for (const QByteArray& leader : {QByteArray("00100nam  22ABCDE   4500"), QByteArray("00100nam  2200005   4500"),
                                     QByteArray("00100nam  2299999   4500"), QByteArray("short")}) {
        const MarcRec r = BM_ParseMarcBytes(leader + "\x1d");
        EXPECT_EQ(r.FieldCount, 0) << leader.constData();
        EXPECT_TRUE(r.Leader.isEmpty()) << leader.constData();
    }
}

TEST_F(MarcParse, a_directory_pointing_outside_the_data_fails_that_field_alone)
{
    // The first field is 10 bytes (indicators, subfield mark, "aTitle", terminator), which matches
    // the first directory entry's length of 0010.
    const QByteArray data = QByteArray("1 \x1f" "aTitle\x1e") + "0 \x1f" "aAuthor\x1e" + "\x1d";
    // The second entry starts at 99000, beyond the data, and the third has "-001" where a length
    // should be; the leader's base address of 61 is again 24 plus 37.
    const QByteArray directory = "200001000000" "701001099000" "200-00100000" "\x1e";
    const QByteArray record = QByteArray("00000nam  2200061   4500") + directory + data;
    const MarcRec r = BM_ParseMarcBytes(record);
    ASSERT_EQ(r.FieldCount, 3);
    EXPECT_EQ(Str(BM_FieldText(r, 0)), Str(QString("1 ") + QChar(31) + "aTitle"));
    EXPECT_EQ(Str(BM_FieldText(r, 1)), "") << "start beyond the data";
    EXPECT_EQ(Str(BM_FieldText(r, 2)), "") << "a length that is no number";
    // The cursor is reset before each lookup, so neither lookup depends on where the other
    // stopped.
    BM_ResetMarcCursor();
    EXPECT_EQ(Str(BM_GetAllSubfields(r, "701a")), "");
    BM_ResetMarcCursor();
    // The bad entries do not stop the readable 200 field from being found.
    EXPECT_EQ(Str(BM_GetSubfield(r, "200a")), "Title");
}

}  // namespace
