/*
 * Tests the start-up readers that fill global settings from the client folder. They read reader
 * captions from LT_reader.ini, lending columns, index fields and reading type from LT_book.ini,
 * and search paths from BM_MarcIDX.ini, and they load the five item lists from the tmp_itemlist
 * table. StartUpReaders writes the ini files in the code page into a temporary client folder and
 * resets in TearDown every global the readers fill, because those globals outlive each test.
 * ItemLists fills a test database with 1200 rows, 600 of type 11 and 600 of type 15, before it
 * connects the client.
 */
#include "core/config.h"
#include "core/libdb.h"
#include "core/startupreaders.h"

#include "db/clientfolder.h"
#include "db/schema.h"
#include "platform/text/codepage.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class StartUpReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(folder.path()).mkpath("CFG/LT");
        QDir(folder.path()).mkpath("CFG/BM/BaseParam");
    }
    void TearDown() override
    {
        for (QString& caption : gstrRedrCaption)
            caption.clear();
        for (QString& caption : gstrRedrCertCaption)
            caption.clear();
        for (LendColumn& column : gLendColumns)
            column = LendColumn();
        gintLendColumnCount = gintIndexFieldCount = gintSearchPathCount = gintReadingType = 0;
        gSearchPath.clear();
        testsupport::ResetClientState();
    }

    // Written in the code page, as the installation's files are.
    void write(const QString& relative, const QString& text)
    {
        QFile file(folder.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text::ToCodePage(text));
    }

    testsupport::TestClientFolder folder{"[LIB-DATA]\r\n"};
};

TEST_F(StartUpReaders, reader_captions_skip_a_gap_and_keep_chinese)
{
    // R001 is absent and R034 lies past the last caption index 33, so both stay empty while the
    // others keep their Chinese text.
    write("CFG/LT/LT_reader.ini", "[读者]\r\nR000=证件号\r\nR002=借阅等级\r\nR033=最后\r\nR034=never\r\n[读者证件]\r\nR007=经手人\r\n");
    ASSERT_EQ(LoadReaderIniCaptions(), 0);
    EXPECT_EQ(Str(gstrRedrCaption[0]), "证件号");
    EXPECT_EQ(Str(gstrRedrCaption[1]), "");
    EXPECT_EQ(Str(gstrRedrCaption[2]), "借阅等级");
    EXPECT_EQ(Str(gstrRedrCaption[33]), "最后");
    EXPECT_EQ(Str(gstrRedrCaption[34]), "");
    EXPECT_EQ(Str(gstrRedrCertCaption[7]), "经手人");
}

TEST_F(StartUpReaders, lending_columns_stop_at_the_first_gap_and_take_255_bytes)
{
    const QString longElement = QString(300, u'9');
    // 003 is missing, so reading stops after 002 and 004 is never reached; Type=3abc is read by
    // its leading digits as 3.
    write("CFG/LT/LT_book.ini", "[LEND]\r\n001=题名;2400;0\r\n002=责任者;1200;" + longElement + "\r\n004=never;1;1\r\n"
                                "[INDEX FIELD]\r\n001=题名:02\r\n002=ISBN:05\r\n[阅览类型]\r\nType=3abc\r\n");
    write("CFG/BM/BaseParam/BM_MarcIDX.ini", "[使用检索途径]\r\n001=题名:02:1\r\n002=索书号:91:0\r\n");
    ASSERT_EQ(LoadBookIniSettings(), 0);
    ASSERT_EQ(gintLendColumnCount, 2);
    EXPECT_EQ(Str(gLendColumns[0].Caption), "题名");
    EXPECT_EQ(gLendColumns[0].Width, 2400);
    EXPECT_EQ(Str(gLendColumns[0].Element), "0");
    // "002=" plus the value: the value is cut at 255 bytes of the code page.
    EXPECT_EQ(text::CodePageLength("责任者;1200;" + gLendColumns[1].Element), 255);
    EXPECT_EQ(gintIndexFieldCount, 2);
    EXPECT_EQ(Str(gIndexFields[1].Name), "ISBN");
    EXPECT_EQ(Str(gIndexFields[1].Code), "05");
    EXPECT_EQ(gintReadingType, 3);
    ASSERT_EQ(gintSearchPathCount, 2);
    // gSearchPath has 21 entries whatever the file holds, and gintSearchPathCount tells how many
    // of them are filled.
    EXPECT_EQ(gSearchPath.size(), 21u);
    EXPECT_EQ(Str(gSearchPath[0].Name), "题名");
    EXPECT_EQ(Str(gSearchPath[0].Code), "02:1") << "the code holds the rest of the line";
    EXPECT_EQ(gSearchPath[0].Number, 0);
}

TEST_F(StartUpReaders, a_malformed_line_is_skipped_and_logged_and_the_rest_is_read)
{
    // Unlike a gap, a malformed line is skipped and reading goes on. 002 has no separators and 003
    // has a width that is not a number, so 001 and 004 become the two columns, and index field 001
    // without a colon leaves only 002.
    write("CFG/LT/LT_book.ini", "[LEND]\r\n001=题名;2400;0\r\n002=no separators\r\n003=出版社;wide;3\r\n004=出版年;600;5\r\n"
                                "[INDEX FIELD]\r\n001=no colon\r\n002=ISBN:05\r\n");
    write("CFG/BM/BaseParam/BM_MarcIDX.ini", "[使用检索途径]\r\n001=题名:02:1\r\n002=broken\r\n003=ISBN:05:0\r\n");
    // Any malformed line makes the result -1, even though the valid lines around it are still
    // read.
    EXPECT_EQ(LoadBookIniSettings(), -1);
    ASSERT_EQ(gintLendColumnCount, 2);
    EXPECT_EQ(Str(gLendColumns[1].Caption), "出版年");
    EXPECT_EQ(gintIndexFieldCount, 1);
    ASSERT_EQ(gintSearchPathCount, 2) << "the search paths are read all the same";
    EXPECT_EQ(Str(gSearchPath[1].Name), "ISBN");
    const QStringList logged = folder.logLines();
    // One log line for each of the four malformed lines: two lending lines, one index field and
    // one search path line.
    ASSERT_EQ(logged.size(), 4);
    EXPECT_TRUE(logged[0].contains("no separators")) << Str(logged[0]);
    EXPECT_TRUE(logged[3].contains("BM_MarcIDX.ini")) << Str(logged[3]);
}

TEST_F(StartUpReaders, the_demo_client_folders_files_read_whole)
{
    // The demo folder's files must read with no malformed line and therefore no log line, filling
    // captions 0 to 33 and certificate captions 0 to 7.
    demo::WriteDemoClientFolder(folder.path(), {"sqlite:demo.db", "vorlex", QString()});
    ASSERT_EQ(LIB_ReadIniFile(), 0);
    EXPECT_EQ(LoadReaderIniCaptions(), 0);
    EXPECT_EQ(LoadBookIniSettings(), 0) << "no malformed line";
    for (int i = 0; i <= 33; ++i)
        EXPECT_FALSE(gstrRedrCaption[i].isEmpty()) << i;
    for (int i = 0; i <= 7; ++i)
        EXPECT_FALSE(gstrRedrCertCaption[i].isEmpty()) << i;
    EXPECT_GT(gintLendColumnCount, 0);
    EXPECT_GT(gintIndexFieldCount, 0);
    EXPECT_GT(gintSearchPathCount, 0);
    EXPECT_TRUE(folder.logLines().isEmpty());
}

TEST_F(StartUpReaders, missing_files_leave_everything_empty)
{
    // Absent files are not an error: both readers return 0 and leave the globals empty.
    EXPECT_EQ(LoadReaderIniCaptions(), 0);
    EXPECT_EQ(LoadBookIniSettings(), 0);
    EXPECT_EQ(gintLendColumnCount, 0);
    EXPECT_EQ(gintSearchPathCount, 0);
    EXPECT_EQ(Str(gstrRedrCaption[0]), "");
}

class ItemLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto session = database.connect();
        database.createSchema(*session);
        // The mutable counter n gives rows 0 to 1199, with odd rows typed 11 and even rows typed
        // 15; returning false ends the insert.
        session->BulkInsert("tmp_itemlist", {"itemtype", "itemcontent"}, [n = 0](std::vector<Variant>& row) mutable {
            if (n == 1200)
                return false;
            row = {Variant(n % 2 ? "11" : "15"), Variant(QStringLiteral("value %1").arg(n, 4, 10, QLatin1Char('0')))};
            ++n;
            return true;
        });
        database.connectClient();
    }
    void TearDown() override
    {
        gvarItemList11 = gvarItemList12 = gvarItemList13 = gvarItemList14 = gvarItemList15 = SelectResult();
        testsupport::ResetClientState();
    }

    testsupport::TestDatabase database;
};

TEST_F(ItemLists, the_five_lists_load_in_order_and_the_limit_keeps_999)
{
    qint16 unlimited = 0;
    ASSERT_EQ(LoadItemLists(unlimited), 0);
    // Type 11 gets 600 rows and type 12 none; row 2 of list 15 is its first data row, value 0000,
    // from n = 0.
    EXPECT_EQ(gvarItemList11.RowCount(), 600);
    EXPECT_EQ(gvarItemList12.RowCount(), 0);
    EXPECT_EQ(gvarItemList15(2, 0), Variant("value 0000"));
    database.connect()->BulkInsert("tmp_itemlist", {"itemtype", "itemcontent"}, [n = 0](std::vector<Variant>& row) mutable {
        if (n == 600)
            return false;
        row = {Variant("11"), Variant(QStringLiteral("more %1").arg(n++))};
        return true;
    });
    qint16 limited = 1;
    // After the second insert type 11 has 1200 rows, and a non-zero limit flag keeps 999 of them.
    ASSERT_EQ(LoadItemLists(limited), 0);
    EXPECT_EQ(gvarItemList11.RowCount(), 999);
}

TEST_F(ItemLists, a_failed_list_is_reported_and_stops_the_load)
{
    // Dropping the table makes the load fail. One Ok answer is queued for the message it shows,
    // the script must record no problems, and gvarItemList12 is expected to stay empty.
    database.connect()->Execute("DROP TABLE tmp_itemlist");
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    qint16 flag = 0;
    EXPECT_EQ(LoadItemLists(flag), -1);
    EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    EXPECT_TRUE(gvarItemList12.IsEmpty());
}

}  // namespace
