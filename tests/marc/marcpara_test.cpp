/*
 * Checks BM_InitMarcPara, which fills the display and index rows, title lists, stop words and
 * catalogue-card items from the database and the client folder. It runs once for each storage
 * form. SetUp builds the schema and a generated demo library in one session, writes a client
 * folder pointing at it, reads the ini file and connects the client, asserting that the Unicode
 * flag follows the parameter. TearDown clears every global table the load fills so the next run
 * starts empty.
 */
#include "marc/marcfields.h"
#include "marc/marcpara.h"
#include "marc/marcrecord.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/unicodemarc.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "db/schema.h"
#include "platform/text/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class MarcParameters : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        auto session = database.connect();
        database.createSchema(*session, {GetParam()});
        demo::DemoOptions options;
        options.size = {20, 40, 60, 5};
        // A fixed date for the generator, rather than the clock's, so the demo data is the same on
        // every run.
        options.today = QDate(2026, 12, 1);
        options.unicodeMarc = GetParam();
        demo::GenerateDemoLibrary(*session, options);
        demo::WriteDemoClientFolder(folder.path(), {"sqlite:demo.db", "vorlex", QString()});
        ASSERT_EQ(LIB_ReadIniFile(), 0);
        database.connectClient();
        ASSERT_EQ(gblnUnicodeMarc, GetParam());
    }
    void TearDown() override
    {
        for (auto* table : {&gMarcIdxPara, &gMarcShowPara})
            for (auto& rows : *table)
                rows.clear();
        gintMarcParaRows = 0;
        gTitleFieldCN.clear();
        gTitleFieldUS.clear();
        gintCardItemCount = {0, 0};
        testsupport::ResetClientState();
    }

    void writeMarcInfo(const QString& text)
    {
        // Rewrites the card layout file in the code page, replacing whatever an earlier write left
        // there.
        QFile file(folder.filePath("CFG/BM/BaseParam/MarcInfo.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text::ToCodePage(text));
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{"[LIB-DATA]\r\n"};
};

TEST_P(MarcParameters, the_library_parameters_load_and_the_demo_records_show_through_them)
{
    ASSERT_EQ(BM_InitMarcPara(), 0) << Str(LastError.gstrErrDesc);
    // Eleven parameter rows, yet each type's table holds twelve rows.
    EXPECT_EQ(gintMarcParaRows, 11);
    for (const auto& rows : gMarcShowPara)
        EXPECT_EQ(rows.size(), 12u);
    EXPECT_EQ(Str(gMarcShowPara[0][2].MarcField), "200f,701a,702a");
    EXPECT_TRUE(gMarcShowPara[2][5].MarcField.isEmpty()) << "a type with fewer rows has empty rows at the end";
    EXPECT_EQ(gTitleFieldCN, (std::vector<QString>{"200a", "200e", "200d", ""}));
    EXPECT_EQ(gStopword[0].left(6), "THE,OF");
    EXPECT_GT(gintCardItemCount[0], 0);
    EXPECT_GT(gintCardItemCount[1], 0);

    // Each title's record shows the publisher and title its brief columns hold.
    SelectResult titles;
    ASSERT_EQ(LIB_DB_Select("SELECT marc_rec_no, m_title, m_publisher FROM marc WHERE rownum <= 25 ORDER BY marc_rec_no", titles, 0), 0);
    ASSERT_GT(titles.RowCount(), 0);
    // Result rows are addressed from 2 through RowCount()+1, so this loop visits each selected
    // title once.
    for (qsizetype row = 2; row <= titles.RowCount() + 1; ++row) {
        const MarcRec record = BM_ReadMarcRecord(titles(row, 0).toText());
        ASSERT_GT(record.FieldCount, 0) << Str(titles(row, 0).toText());
        // The assembled title only has to start with the brief column, since it can carry more
        // parts than m_title holds.
        EXPECT_TRUE(BM_GetMarcElement(record, 0).startsWith(titles(row, 1).toText())) << Str(titles(row, 0).toText());
        EXPECT_EQ(Str(BM_GetMarcElement(record, 3)), Str(titles(row, 2).toText())) << Str(titles(row, 0).toText());
    }
}

TEST_P(MarcParameters, three_stop_word_rows_leave_the_second_pass_empty)
{
    // With the type-3 stop words removed, slot 3 must come back empty while slot 2 still loads.
    database.connect()->Execute("DELETE FROM stopword WHERE stopword_type = '3'");
    ASSERT_EQ(BM_InitMarcPara(), 0);
    EXPECT_TRUE(gStopword[3].isEmpty());
    EXPECT_FALSE(gStopword[2].isEmpty());
}

TEST_P(MarcParameters, a_missing_title_table_fails_the_load_instead_of_using_a_stale_result)
{
    database.connect()->Execute("DROP TABLE title_field");
    // Plants a leftover result, so a load that read gvarResult after its select failed would put
    // "stale" in the title list.
    gvarResult = testsupport::MakeResult({"marc_field"}, {{"stale"}});
    EXPECT_EQ(BM_InitMarcPara(), -1);
    EXPECT_TRUE(std::find(gTitleFieldCN.begin(), gTitleFieldCN.end(), QString("stale")) == gTitleFieldCN.end());
}

TEST_P(MarcParameters, card_entries_stop_at_a_gap_and_a_malformed_one_fails_the_load)
{
    // Reading stops at the gap after 002, so 004 is never read. Blanks before the bar stay in the
    // name, and blanks after it are cut from the spec.
    writeMarcInfo("[CN]\r\n001=题名 |  200{a:e}\r\n002=出版|210ac,.\r\n004=never|606a \r\n[US]\r\n001=Title|245ab \r\n");
    ASSERT_EQ(BM_InitMarcPara(), 0);
    EXPECT_EQ(gintCardItemCount[0], 2);
    EXPECT_EQ(Str(gCardItem[0][0].Name), "题名 ") << "blanks before the bar stay with the name";
    EXPECT_EQ(Str(gCardItem[0][0].Spec), "200{a:e}");
    EXPECT_EQ(gintCardItemCount[1], 1);

    // An entry without a bar fails the whole load with -1 and appends the index-parameter error to
    // the log.
    writeMarcInfo("[CN]\r\n001=no bar here\r\n");
    EXPECT_EQ(BM_InitMarcPara(), -1);
    ASSERT_FALSE(folder.logLines().isEmpty());
    EXPECT_TRUE(folder.logLines().back().endsWith("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"));
}

INSTANTIATE_TEST_SUITE_P(StorageForms, MarcParameters, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Unicode" : "Bytes"; });

}  // namespace
