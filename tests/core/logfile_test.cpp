/*
 * Tests the daily log writer LIB_WriteLogFile, together with the failures that reach it from
 * LIB_ErrorHandle and LIB_ReadIniFile. Each test builds a client folder, calls the function under
 * test and reads the written lines back through the folder. The fixture counts beeps, so a test
 * can tell a failure that beeped from a silent success. Every line starts with a 20-character
 * stamp, so the text is compared from position 20 on.
 */
#include "core/config.h"
#include "core/lasterror.h"
#include "core/logfile.h"

#include "platform/runtime/beep.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Installs a beep counter before each test and resets the shared client state afterwards, so
// LastError and other state left by one test cannot reach the next.
class DailyLog : public ::testing::Test {
protected:
    void SetUp() override { SetBeepHandler([this] { ++beeps; }); }
    void TearDown() override { testsupport::ResetClientState(); }

    int beeps = 0;
};

TEST_F(DailyLog, each_call_appends_one_dated_line_without_the_title)
{
    testsupport::TestClientFolder folder{QString()};
    EXPECT_EQ(LIB_WriteLogFile("title", "first", 0), 0);
    // The Chinese text and the semicolon come back unchanged, so only the stamp's own semicolon
    // separates date from text.
    EXPECT_EQ(LIB_WriteLogFile("title", "第二行;with a semicolon", 0), 0);
    const QStringList lines = folder.logLines();
    ASSERT_EQ(lines.size(), 2);
    // Ten date characters, a space, eight time characters and a semicolon make 10 + 1 + 8 + 1 =
    // 20, which is why the text is read from mid(20).
    static const QRegularExpression stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2};");
    for (const QString& line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(lines[0].mid(20).toStdString(), "first");
    EXPECT_EQ(lines[1].mid(20).toStdString(), "第二行;with a semicolon");
    EXPECT_EQ(beeps, 0);

    // Mode 1 starts the file anew: the two earlier lines are gone and only this one remains, while
    // mode 0 above appended.
    EXPECT_EQ(LIB_WriteLogFile("title", "anew", 1), 0);
    ASSERT_EQ(folder.logLines().size(), 1);
    EXPECT_EQ(folder.logLines()[0].mid(20).toStdString(), "anew");
}

// A text from outside (a server's message, an address from the database)
// may hold line breaks: the entry stays one dated line all the same.
TEST_F(DailyLog, a_text_with_line_breaks_stays_one_entry_on_one_line)
{
    testsupport::TestClientFolder folder{QString()};
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"x@example.org>\r\n2026-01-01 00:00:00;forged", "x@example.org> 2026-01-01 00:00:00;forged"},
        {"ERROR: no\nDETAIL: more", "ERROR: no DETAIL: more"},
        {"a\rb\n\nc", "a b  c"},
    };
    // A CR LF pair becomes one space and each lone CR or LF becomes a space of its own, so
    // "a\rb\n\nc" gives "a b  c" with two spaces before c.
    for (const auto& c : cases)
        EXPECT_EQ(LIB_WriteLogFile("title", QString::fromUtf8(c.text), 0), 0);
    const QStringList lines = folder.logLines();
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].mid(20).toStdString(), cases[i].written);
}

TEST_F(DailyLog, an_unknown_mode_or_a_missing_folder_writes_nothing_and_records_kind_1007)
{
    testsupport::TestClientFolder folder{QString()};
    // Mode 2 is neither append nor start anew: the call returns -1, writes no line, records the
    // kind and procedure in LastError and beeps once.
    EXPECT_EQ(LIB_WriteLogFile("title", "never", 2), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_LOGFILE);
    EXPECT_EQ(LastError.gstrErrProc.toStdString(), "LIB_WriteLogFile");
    EXPECT_TRUE(folder.logLines().isEmpty());
    EXPECT_EQ(beeps, 1);

    // With the LOG folder gone even a valid mode fails; LastError is reset first so the record
    // checked below comes from this call and not the one above.
    ASSERT_TRUE(QDir(folder.filePath("LOG")).removeRecursively());
    LastError = LastErrorRecord();
    EXPECT_EQ(LIB_WriteLogFile("title", "never", 0), -1);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_LOGFILE);
    EXPECT_FALSE(LastError.gstrErrDesc.isEmpty());
}

TEST_F(DailyLog, a_report_whose_log_cannot_be_written_keeps_the_ora_number_it_reported)
{
    testsupport::TestClientFolder folder{QString()};
    ASSERT_TRUE(QDir(folder.filePath("LOG")).removeRecursively());
    // A failed statement's report with the server error number that matches its description, as
    // LIB_ErrorHandle receives it.
    LastError.gintErrKind = ERR_KIND_EXECUTE;
    LastError.glngOraErr = 2292;
    LastError.gstrErrDesc = "ORA-02292: integrity constraint (FK_X_RE_Y) violated";
    // The guard of the test main answers the box; this test is about the record.
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed(messages);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    // Writing the report to the missing log folder fails, yet the handler returns 0, keeps the
    // reported number and clears the kind and description.
    EXPECT_EQ(LIB_ErrorHandle(), 0);
    EXPECT_EQ(LastError.glngOraErr, 2292);
    EXPECT_EQ(LastError.gintErrKind, 0);
    EXPECT_TRUE(LastError.gstrErrDesc.isEmpty());
}

TEST_F(DailyLog, a_configuration_file_that_cannot_be_read_is_a_failure_and_is_logged)
{
    testsupport::TestClientFolder folder{QString()};
    // A folder named like the configuration file exists but cannot be read as a file, so reading
    // fails with -1, beeps once and writes its message as the only log line.
    ASSERT_TRUE(QDir(folder.path()).mkdir("vorlex.ini"));  // there, but no file to read
    EXPECT_EQ(LIB_ReadIniFile(), -1);
    EXPECT_EQ(beeps, 1);
    const QStringList lines = folder.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].mid(20).toStdString(), "初始化文件[vorlex.ini]出错，请与系统管理员联系，恢复正常的文件。");
}

}  // namespace
