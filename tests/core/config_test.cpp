/*
 * Checks how the client reads its configuration file and answers environment queries. Each case
 * writes a file into a TestClientFolder. It then compares the globals the reader fills
 * (gstrDbName, gstrDbUser, gstrDbPassword, gstrPaths), or what LIB_GetEnv and the hold loan key
 * functions return. The Configuration fixture needs no database, while ServerEnvironment adds a
 * TestDatabase for the server clock and for the message and parameter tables. Both fixtures reset
 * the client state in TearDown, so globals a test sets do not reach the next one.
 */
#include "core/config.h"
#include "core/libdb.h"

#include "db/schema.h"
#include "platform/db/oraclient.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/db/procedures/serverclock.h"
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

class Configuration : public ::testing::Test {
protected:
    // ResetClientState runs after every test, including one whose assertion failed, so globals
    // such as gstrDbName start clean in the next test.
    void TearDown() override { testsupport::ResetClientState(); }
};

TEST_F(Configuration, the_connection_section_is_the_one_lib_data_names)
{
    // The stored password comes from the same encoder the reader decodes with, so the "plain" case
    // checks the round trip through the file rather than a fixed scrambled text.
    const QString stored = LIB_EncodeDbPwd("s3cret");
    // 300 characters after "sqlite:" make a 307-character value, and the reader keeps the first
    // 255, which is what longDsn.left(255) expects.
    const QString longDsn = "sqlite:" + QString(300, u'x');
    struct Case {
        const char* what;
        QString file;
        QString dsn, user, password;
    } const cases[] = {
        {"plain", "[LIB-DATA]\r\nLIB_SERVER=DEMO\r\n[DEMO]\r\nDRIVER=x\r\nDSN=sqlite:demo.db\r\nUID=vorlex\r\nPWD=" + stored + "\r\n",
         "sqlite:demo.db", "vorlex", "s3cret"},
        {"any case", "[lib-data]\nlib_server=demo\n[Demo]\ndsn = sqlite:a.db \nuid=u\n", "sqlite:a.db", "u", ""},
        {"no LIB-DATA", "[DEMO]\nDSN=sqlite:demo.db\n", "", "", ""},
        {"empty PWD", "[LIB-DATA]\nLIB_SERVER=S\n[S]\nDSN=d\nPWD=\n", "d", "", ""},
        {"a value over 255 bytes", "[LIB-DATA]\nLIB_SERVER=S\n[S]\nDSN=" + longDsn + "\n", longDsn.left(255), "", ""},
        {"no file", QString(), "", "", ""},
    };
    for (const Case& c : cases) {
        // All three globals are set to "stale" first, so a case that expects empty values proves
        // the reader cleared them instead of leaving the previous case's values.
        gstrDbName = gstrDbUser = gstrDbPassword = "stale";
        // The expectations follow the construction directly, so building the folder with a file
        // must already have read it; a null QString writes no file at all.
        testsupport::TestClientFolder folder(c.file);
        EXPECT_EQ(Str(gstrDbName), Str(c.dsn)) << c.what;
        EXPECT_EQ(Str(gstrDbUser), Str(c.user)) << c.what;
        EXPECT_EQ(Str(gstrDbPassword), Str(c.password)) << c.what;
        // A second read returns 0 for every case, the missing file and the file without a LIB-DATA
        // section included: those leave the values empty rather than failing.
        EXPECT_EQ(LIB_ReadIniFile(), 0) << c.what;
    }
}

TEST_F(Configuration, a_code_page_file_with_a_chinese_section_name_is_read)
{
    testsupport::TestClientFolder folder;
    QFile file(folder.filePath("vorlex.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written in the code page, not UTF-8, and the section that the LIB_SERVER value
    // names must be found by its non-ASCII name.
    file.write(text::ToCodePage("[LIB-DATA]\r\nLIB_SERVER=演示库\r\n[演示库]\r\nDSN=sqlite:演示.db\r\nUID=馆员\r\n"));
    file.close();
    ASSERT_EQ(LIB_ReadIniFile(), 0);
    EXPECT_EQ(Str(gstrDbName), Str("sqlite:演示.db"));
    EXPECT_EQ(Str(gstrDbUser), Str("馆员"));
}

TEST_F(Configuration, the_hold_loan_key_is_read_from_its_section_and_a_key_that_is_not_ten_ascii_characters_is_logged_unshown)
{
    struct Case {
        const char* what;
        QString file;
        QString key;  // "" for the built-in one
        bool logged;
    } const cases[] = {
        {"no section", "[LIB-DATA]\nLIB_SERVER=S\n", "", false},
        {"a key", "[CONSIGN]\nHoldLoanKey=Zz9Yy8Xx7W\n", "Zz9Yy8Xx7W", false},
        {"any case", "[consign]\nholdloankey = Ab#dEf!hIj \n", "Ab#dEf!hIj", false},
        {"empty", "[CONSIGN]\nHoldLoanKey=\n", "", false},
        {"nine characters", "[CONSIGN]\nHoldLoanKey=Zz9Yy8Xx7\n", "", true},
        {"eleven characters", "[CONSIGN]\nHoldLoanKey=Zz9Yy8Xx7WV\n", "", true},
        {"a Chinese character", "[CONSIGN]\nHoldLoanKey=Zz9Yy8Xx7键\n", "", true},
        {"a blank inside", "[CONSIGN]\nHoldLoanKey=Zz9Yy 8Xx7\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale key is set first so that the "no section" and "empty" cases prove the reader
        // puts the built-in key back instead of keeping the last one.
        db::SetHoldLoanKey(QStringLiteral("Stale12345"));
        testsupport::TestClientFolder folder(c.file);
        // An empty expected key means the built-in one; cases with a rejected key also land here,
        // since a rejected key leaves the built-in key in place.
        if (c.key.isEmpty())
            EXPECT_TRUE(db::HoldLoanKeyIsDefault());
        else
            EXPECT_EQ(Str(db::HoldLoanKey()), Str(c.key));
        const QString log = folder.logLines().join(u'\n');
        // Only the rejected keys leave a line naming HoldLoanKey; a good key and an absent one log
        // nothing about it.
        EXPECT_EQ(log.contains(QStringLiteral("HoldLoanKey")), c.logged) << Str(log);
        // The written value is the text after the first '=' up to the end of that line, trimmed,
        // e.g. "Zz9Yy 8Xx7" for the blank case; no log line may contain it, whether or not the key
        // was taken.
        const QString written = c.file.section(u'=', 1).section(u'\n', 0, 0).trimmed();
        if (!written.isEmpty()) {
            EXPECT_FALSE(log.contains(written)) << "the key is never logged";
        }
    }
}

TEST_F(Configuration, the_password_scramble_round_trips_and_never_shows_the_password)
{
    // Empty text, characters the file format itself uses (';', '=', a blank), non-ASCII text and a
    // long value must all decode back to the same password.
    for (const QString& password : {QString(), QString("a"), QString("P@ss word;="), QString("口令123"), QString(200, u'z')}) {
        const QString stored = LIB_EncodeDbPwd(password);
        EXPECT_EQ(Str(LIB_DecodeDbPwd(stored)), Str(password));
        // The empty password is left out of this check, since every text contains the empty
        // string.
        if (!password.isEmpty()) {
            EXPECT_FALSE(stored.contains(password)) << Str(password);
        }
    }
    // A text that does not follow the scramble gives a wrong or shortened
    // password, never a longer text.
    for (const QString& stored : {QString("zz"), QString("ABC"), QString("口令"), QString("0")})
        EXPECT_LE(LIB_DecodeDbPwd(stored).size(), stored.size()) << Str(stored);
}

TEST_F(Configuration, a_password_the_file_keeps_reads_back_whole_and_a_longer_one_is_refused_when_written)
{
    const QString e = QStringLiteral("é");  // two bytes
    const QString kou = QStringLiteral("口");  // three bytes
    struct Case {
        const char* what;
        QString password;
        bool kept;
    } const cases[] = {
        {"127 ASCII", QString(127, u'a'), true},
        {"128 ASCII", QString(128, u'a'), false},
        {"42 Chinese", kou.repeated(42), true},
        {"42 Chinese and one ASCII", kou.repeated(42) + u'a', true},
        {"43 Chinese", kou.repeated(43), false},
        {"60 Chinese", kou.repeated(60), false},
        {"63 two-byte and one ASCII", e.repeated(63) + u'a', true},
        {"64 two-byte", e.repeated(64), false},
    };
    for (const Case& c : cases) {
        // The limit counts bytes as the comments beside e and kou give them: 42 three-byte
        // characters are 126 bytes and one ASCII more makes 127, kept; 43 are 129, refused; 63
        // two-byte characters plus one ASCII are 127, while 64 are 128.
        const QString refusal = LIB_DbPwdRefusal(c.password);
        EXPECT_EQ(refusal.isEmpty(), c.kept) << c.what;
        if (!c.kept) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("at most 127"))) << Str(refusal);
            continue;
        }
        // Through the reader, which takes 255 characters of a value.
        testsupport::TestClientFolder folder("[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=d\r\nPWD=" +
                                             LIB_EncodeDbPwd(c.password) + "\r\n");
        // Kept passwords are read back through a real file, so whatever the encoder turns them
        // into must still survive the reader's 255-character cut.
        EXPECT_EQ(Str(gstrDbPassword), Str(c.password)) << c.what;
    }
}

TEST_F(Configuration, the_client_folders_are_named_under_the_configuration_folder_in_the_case_they_exist)
{
    testsupport::TestClientFolder folder("[LIB-DATA]\n");
    // Only the baseparam folder is created, and in lower case; the other CFG/bm folders do not
    // exist and keep the case the client names them with.
    QDir(folder.path()).mkpath("CFG/bm/baseparam");
    ASSERT_EQ(LIB_ReadIniFile(), 0);
    // Every expected path starts from the folder's absolute path and ends with '/'.
    const QString root = QDir(folder.path()).absolutePath() + u'/';
    struct Case {
        qint16 number;
        QString expected;
    } const cases[] = {
        {10, root},
        {11, root + "BIN/"},
        {12, root + "DOC/"},
        {13, root + "TMP/"},
        {14, root + "CFG/"},
        {15, root + "LOG/"},
        {16, root + "DAT/"},
        {17, root + "CFG/bm/baseparam/"},
        {18, root + "CFG/bm/CardParam/"},
        {19, root + "CFG/bm/Template/"},
        {20, root + "CFG/bm/Z3950/"},
    };
    // Numbers 10 to 20 name folders: 10 is the root itself, 11 to 16 are its direct folders, and
    // 17 to 20 are the ones under CFG/bm.
    for (const Case& c : cases)
        EXPECT_EQ(Str(LIB_GetEnv(c.number).toText()), Str(c.expected)) << c.number;
    // After reading the file, gstrPaths[4] holds the same log folder that number 15 returns.
    EXPECT_EQ(Str(gstrPaths[4]), Str(root + "LOG/"));
}

TEST_F(Configuration, environment_values_without_the_server)
{
    gstrLocation = "A01";
    gstrWorkerNo = "0001";
    gstrWorkerPwd = "1234";
    // Numbers 3, 4 and 5 return the location, worker number and worker password globals as set,
    // and 8 returns true; none of them needs a connection.
    EXPECT_EQ(LIB_GetEnv(3), Variant("A01"));
    EXPECT_EQ(LIB_GetEnv(4), Variant("0001"));
    EXPECT_EQ(LIB_GetEnv(5), Variant("1234"));
    EXPECT_EQ(LIB_GetEnv(8), Variant(true));
    // With no server connected, 6, 21, -1 and 100 all give an empty text rather than an error.
    for (qint16 number : {6, 21, -1, 100})
        EXPECT_EQ(LIB_GetEnv(number), Variant("")) << number;
}

class ServerEnvironment : public ::testing::Test {
protected:
    void TearDown() override { testsupport::ResetClientState(); }
    testsupport::TestDatabase database;
};

TEST_F(ServerEnvironment, the_server_date_and_time_are_cut_from_its_18_character_text)
{
    database.connectClient();
    // Pinning the server clock fixes the text: number 0 gives 18 characters, the 10-character date
    // joined to the 8-character time with no blank; 1 takes the first 10, 2 the last 8, 7 the
    // first 4, and 9 puts a blank between date and time.
    db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 8, 7)));
    struct Case {
        qint16 number;
        QString expected;
    } const cases[] = {
        {0, "2026-12-0109:08:07"}, {1, "2026-12-01"}, {2, "09:08:07"}, {7, "2026"}, {9, "2026-12-01 09:08:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(LIB_GetEnv(c.number).toText()), Str(c.expected)) << c.number;
}

TEST_F(ServerEnvironment, base_data_loads_messages_descending_and_parameters_ascending)
{
    database.connectClient();
    auto session = database.connect();
    // The schema must exist before the rows go in, and these inserts are what LIB_LoadBaseData
    // then reads.
    database.createSchema(*session);
    session->Execute("INSERT INTO msg_mst (msg_id, msg_content) VALUES ('ECM002', 'a')");
    session->Execute("INSERT INTO msg_mst (msg_id, msg_content) VALUES ('QCM000', 'b')");
    session->Execute("INSERT INTO sys_comm_para (sys_para_code, sys_para_value) VALUES ('8', '-3')");
    session->Execute("INSERT INTO sys_comm_para (sys_para_code, sys_para_value) VALUES ('1', 'lib')");
    // Messages load by code descending, so QCM000 comes before ECM002. Parameters load ascending,
    // so code '1' comes before '8'. Position (2, 0) holds the first value, as in the other result
    // reads of these tests.
    ASSERT_EQ(LIB_LoadBaseData(), 0);
    EXPECT_EQ(gvarMessages(2, 0), Variant("QCM000"));
    EXPECT_EQ(gvarSysParams(2, 0), Variant("1"));
    EXPECT_EQ(gvarSysParams.RowCount(), 2);
}

TEST_F(ServerEnvironment, a_missing_message_table_is_reported_by_its_code_alone)
{
    // The folder made without a file gives this test its own log to count.
    testsupport::TestClientFolder folder{QString()};
    database.connectClient();
    ui::ScriptedMessages messages;
    // The scripted seam takes the message boxes, and one Ok is queued for the single box expected.
    ui::ScopedMessageSeam installed(messages);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    // Without createSchema there is no msg_mst table, so loading returns -1 and the box carries
    // the bare code; the log gets the failure and the statement that failed.
    EXPECT_EQ(LIB_LoadBaseData(), -1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].text), "CM012") << "no message table yet: the code is the text";
    EXPECT_EQ(folder.logLines().size(), 2) << "the failure and its statement";
}

}  // namespace
