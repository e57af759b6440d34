/*
 * Tests the news settings loader and saver, the cProfile INI reader, and the functions that write,
 * read and enumerate news.xml files. Each test gets a temporary client root through gstrPaths[0]
 * and a message table holding only ECM206. Message display is caught by a ScriptedMessages
 * installed with ScopedMessageSeam, so a test can check which messages were shown and that
 * problems() stays empty. Tests lay out fixture files under the temporary root, call the code
 * under test, then compare fields or exact file bytes.
 */
#include "infocenter/cProfile.h"
#include "infocenter/newsstore.h"
#include "core/config.h"
#include "platform/text/codepage.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using testsupport::Str;

// A client root of its own for each test, as gstrPaths[0] names it.
class NewsStoreTest : public ::testing::Test {
protected:
    // Saves both globals before replacing them so that TearDown can put them back for later tests;
    // if the temporary directory could not be made, the test stops here.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousRoot = gstrPaths[0];
        gstrPaths[0] = dir.path() + u'/';
        previousMessages = gvarMessages;
        // The table holds ECM206 only, the message the settings test expects when a settings file
        // cannot be used.
        gvarMessages = testsupport::MakeResult({u"msg_id"_qs, u"msg_content"_qs},
                                               {{u"ECM206"_qs, u"系统运行错误！"_qs}});
    }
    void TearDown() override
    {
        gstrPaths[0] = previousRoot;
        gvarMessages = previousMessages;
    }

    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }
    // Parent folders are made first so nested fixture paths such as InfoCenter/News/N1 work; a
    // failed ASSERT here ends only this helper, not the calling test.
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty array, so a byte comparison fails instead of the
    // test aborting.
    QByteArray readFile(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString previousRoot;
    SelectResult previousMessages;
};

TEST_F(NewsStoreTest, the_settings_file_is_read_into_the_three_settings)
{
    // Taken before any load; together with the stamp taken after the load, a "now" value passes if
    // it matches either minute, which tolerates a minute boundary crossed mid-run.
    const QString before = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm");
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // none: no settings file
        bool result;
        qint32 checkCycle;
        qint32 timeout;
        QString lastNewsTime;  // "now": the local time when read
        bool reported;         // the general run-time message was shown
    } const cases[] = {
        {"no file", std::nullopt, true, 7, 8, u"old"_qs, false},
        {"LastNewsTime absent", "[NewsChannel]\r\nCheckCycle=5\r\nTimeout=10\r\n", true, 5, 10, u"now"_qs, false},
        {"LastNewsTime empty", "[NewsChannel]\r\nCheckCycle=5\r\nTimeout=10\r\nLastNewsTime=\r\n", true, 5, 10,
         u"now"_qs, false},
        {"both 0", "[NewsChannel]\r\nCheckCycle=0\r\nTimeout=0\r\nLastNewsTime=2026-01-02 03:04\r\n", true, 0, 0,
         u"2026-01-02 03:04"_qs, false},
        {"Timeout empty", "[NewsChannel]\r\nCheckCycle=15\r\nTimeout=\r\nLastNewsTime=2026-01-02 03:04\r\n", false, 15,
         8, u"old"_qs, true},
        {"CheckCycle not a number", "[NewsChannel]\r\nCheckCycle=abc\r\nTimeout=3\r\n", false, 7, 8, u"old"_qs, true},
        {"Timeout absent", "[NewsChannel]\r\nCheckCycle=1\r\n", false, 1, 8, u"old"_qs, true},
        {"another section", "[Other]\r\nCheckCycle=1\r\nTimeout=2\r\n", false, 7, 8, u"old"_qs, true},
        {"300 bytes", "[NewsChannel]\r\nCheckCycle=1\r\nTimeout=2\r\nLastNewsTime=" + QByteArray(300, 'x') + "\r\n", true,
         1, 2, QString(254, u'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the previous case's file makes "no file" really absent and keeps the existence
        // check at the end of the loop meaningful.
        QFile::remove(path(u"InfoCenter/setting.ini"_qs));
        if (c.file)
            writeFile(u"InfoCenter/setting.ini"_qs, *c.file);
        ui::ScriptedMessages messages;
        ui::ScopedMessageSeam installed{messages};
        if (c.reported)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206", .text = "系统运行错误！"});
        NewsSettings settings;
        // Non-zero starting values let the test tell fields the load left alone (7, 8, "old") from
        // fields it set.
        settings.m_lngCheckCycle = 7;
        settings.m_lngTimeout = 8;
        settings.m_strLastNewsTime = u"old"_qs;
        EXPECT_EQ(settings.LoadNewsSettings(), c.result);
        EXPECT_EQ(settings.m_lngCheckCycle, c.checkCycle);
        EXPECT_EQ(settings.m_lngTimeout, c.timeout);
        if (c.lastNewsTime == u"now") {
            const QString after = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm");
            EXPECT_TRUE(settings.m_strLastNewsTime == before || settings.m_strLastNewsTime == after)
                << Str(settings.m_strLastNewsTime);
        } else {
            EXPECT_EQ(Str(settings.m_strLastNewsTime), Str(c.lastNewsTime));
        }
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(messages.messages().size(), c.reported ? 1u : 0u);
        // Reading never creates the file.
        EXPECT_EQ(QFileInfo::exists(path(u"InfoCenter/setting.ini"_qs)), c.file.has_value());
    }
    // A default-constructed NewsSettings starts at zero with an empty time.
    const NewsSettings fresh;
    EXPECT_EQ(fresh.m_lngCheckCycle, 0);
    EXPECT_EQ(fresh.m_lngTimeout, 0);
    EXPECT_TRUE(fresh.m_strLastNewsTime.isEmpty());
}

TEST_F(NewsStoreTest, the_profile_reads_254_code_page_bytes_and_defaults_for_empty_values)
{
    // 150 Chinese characters are 300 bytes of the code page: 127 of them fit.
    const QString chinese(150, QChar(0x501F));
    // Long is 150 two-byte characters, so 300 code-page bytes; the reader keeps 254 bytes, which
    // is 127 characters.
    writeFile(u"p.ini"_qs, "[S]\r\nLong=" + text::ToCodePage(chinese) + "\r\nEmpty=\r\nN=12\r\nBig=40000\r\nWord=x\r\n");
    cProfile profile;
    EXPECT_TRUE(profile.File.isEmpty());
    // ReadFile fails on a missing path; after it succeeds on p.ini, Read() must be called before
    // any Get call.
    EXPECT_FALSE(profile.ReadFile(path(u"missing.ini"_qs)));
    EXPECT_TRUE(profile.ReadFile(path(u"p.ini"_qs)));
    EXPECT_TRUE(profile.Read());
    EXPECT_EQ(profile.GetValues(u"S"_qs, u"Long"_qs, u"d"_qs), chinese.left(127));
    EXPECT_EQ(Str(profile.GetValues(u"S"_qs, u"Empty"_qs, u"d"_qs)), "d");
    EXPECT_EQ(Str(profile.GetValues(u"S"_qs, u"None"_qs, u"d"_qs)), "d");
    EXPECT_EQ(profile.GetValueI(u"S"_qs, u"N"_qs, 5), 12);
    EXPECT_EQ(profile.GetValueI(u"S"_qs, u"Empty"_qs, 5), 5);
    // A large number (40000) and a word both yield 0 rather than the default 5, while an empty
    // value yields the default.
    EXPECT_EQ(profile.GetValueI(u"S"_qs, u"Big"_qs, 5), 0);
    EXPECT_EQ(profile.GetValueI(u"S"_qs, u"Word"_qs, 5), 0);
    // A value set in a new section can be read back from the same profile straight away.
    EXPECT_NE(profile.SetValue(u"T"_qs, u"K"_qs, u"v"_qs, false), 0);
    EXPECT_EQ(Str(profile.GetValues(u"T"_qs, u"K"_qs, QString())), "v");
}

TEST_F(NewsStoreTest, the_last_news_time_is_written_into_an_existing_file_only)
{
    NewsSettings settings;
    settings.m_strLastNewsTime = u"2026-12-13 20:00"_qs;
    // With no settings file, saving does nothing and creates no file.
    settings.SaveLastNewsTime();
    EXPECT_FALSE(QFileInfo::exists(path(u"InfoCenter/setting.ini"_qs)));

    writeFile(u"InfoCenter/setting.ini"_qs, "; kept\r\n[NewsChannel]\r\nCheckCycle=1\r\nTimeout=0\r\n");
    // With a file present, the time is appended to the NewsChannel section; the comment line, the
    // other keys and the CRLF endings stay byte for byte.
    settings.SaveLastNewsTime();
    EXPECT_EQ(readFile(u"InfoCenter/setting.ini"_qs),
              "; kept\r\n[NewsChannel]\r\nCheckCycle=1\r\nTimeout=0\r\nLastNewsTime=2026-12-13 20:00\r\n");
}

// Subject and link carry <, > and &, and content has a line break, so a round trip checks XML
// escaping; Readed keeps its default.
NewsRecord SampleRecord()
{
    NewsRecord record;
    record.NewsID = u"N1"_qs;
    record.Subject = u"借阅 <通知> & more"_qs;
    record.Content = u"第一行\n第二行"_qs;
    record.LinkUrl = u"http://example.org/a?b=1&c=2"_qs;
    record.IssueTime = u"2026-12-13 08:00"_qs;
    record.IssueOrgName = u"总馆"_qs;
    record.NewsType = u"W"_qs;
    return record;
}

// Compares every field, including Readed, with readable output on failure.
void ExpectSameRecord(const NewsRecord& got, const NewsRecord& expected)
{
    EXPECT_EQ(Str(got.NewsID), Str(expected.NewsID));
    EXPECT_EQ(Str(got.Subject), Str(expected.Subject));
    EXPECT_EQ(Str(got.Content), Str(expected.Content));
    EXPECT_EQ(Str(got.LinkUrl), Str(expected.LinkUrl));
    EXPECT_EQ(Str(got.IssueTime), Str(expected.IssueTime));
    EXPECT_EQ(Str(got.IssueOrgName), Str(expected.IssueOrgName));
    EXPECT_EQ(Str(got.NewsType), Str(expected.NewsType));
    EXPECT_EQ(got.Readed, expected.Readed);
}

TEST_F(NewsStoreTest, a_record_is_written_in_the_writers_order_and_read_back)
{
    // An old, longer news.xml in the folder is replaced.
    writeFile(u"InfoCenter/News/N1/news.xml"_qs, "<News><Subject>" + QByteArray(5000, 'o') + "</Subject></News>");
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    const NewsRecord record = SampleRecord();
    ASSERT_TRUE(SaveNewsXml(record));

    // Collects start-element names to check the element order the writer produces.
    QXmlStreamReader reader(readFile(u"InfoCenter/News/N1/news.xml"_qs));
    QStringList names;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            names << reader.name().toString();
    }
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(Str(names.join(u' ')), "News NewsID Subject Content LinkUrl NewsType IssueTime IssueOrgName");

    NewsRecord back;
    // The path is joined with a backslash after NewsFolderPath, and ReadNewsXml must accept it.
    ASSERT_TRUE(ReadNewsXml(NewsFolderPath(u"N1"_qs) + u"\\news.xml"_qs, back));
    ExpectSameRecord(back, record);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NewsStoreTest, news_xml_is_read_by_local_name_in_any_case_under_any_root)
{
    struct Case {
        const char* name;
        QByteArray xml;
        NewsRecord expected;
    };
    auto record = [](const char16_t* id, const char16_t* subject, const char16_t* time, const char16_t* link) {
        NewsRecord r;
        r.NewsID = QString::fromUtf16(id);
        r.Subject = QString::fromUtf16(subject);
        r.IssueTime = QString::fromUtf16(time);
        r.LinkUrl = QString::fromUtf16(link);
        return r;
    };
    // Names match by local name in any letter case under any root element. NewsID and IssueTime
    // are trimmed but Subject is not, a repeated element overwrites the earlier one, and only
    // direct children of the root count.
    const std::vector<Case> cases = {
        {"another root", "<Message><NewsID>A</NewsID><Subject>s</Subject></Message>", record(u"A", u"s", u"", u"")},
        {"small letters", "<news><newsid>B</newsid><SUBJECT>t</SUBJECT><issuetime>1</issuetime></news>",
         record(u"B", u"t", u"1", u"")},
        {"prefixed names", "<n:News xmlns:n=\"urn:x\"><n:NewsID>C</n:NewsID><n:LinkUrl>u</n:LinkUrl></n:News>",
         record(u"C", u"", u"", u"u")},
        {"blanks trimmed where the reader trims",
         "<News><NewsID>  D  </NewsID><Subject> s </Subject><IssueTime> 2026-01-01 </IssueTime></News>",
         record(u"D", u" s ", u"2026-01-01", u"")},
        {"the later element counts", "<News><NewsID>E1</NewsID><NewsID>E2</NewsID></News>", record(u"E2", u"", u"", u"")},
        {"only direct children", "<News><Body><NewsID>inner</NewsID></Body><NewsID>F</NewsID></News>",
         record(u"F", u"", u"", u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(u"x.xml"_qs, c.xml);
        NewsRecord got;
        ASSERT_TRUE(ReadNewsXml(path(u"x.xml"_qs), got));
        ExpectSameRecord(got, c.expected);
    }
    // Malformed XML returns false and leaves every field of the target record as it was, including
    // NewsID, which was read before the error.
    writeFile(u"bad.xml"_qs, "<News><NewsID>G</News>");
    NewsRecord untouched = SampleRecord();
    EXPECT_FALSE(ReadNewsXml(path(u"bad.xml"_qs), untouched));
    ExpectSameRecord(untouched, SampleRecord());
}

TEST_F(NewsStoreTest, the_enumeration_hands_over_every_readable_message_in_folder_order)
{
    // Folder a is valid, b is malformed, c has no link, d has no news.xml, e holds an ID that
    // differs from its folder name, and a loose tmp file sits beside the folders.
    writeFile(u"InfoCenter/News/a/news.xml"_qs, "<News><NewsID>a</NewsID><LinkUrl>http://x/</LinkUrl></News>");
    writeFile(u"InfoCenter/News/b/news.xml"_qs, "<News><NewsID>b</NewsID>");
    writeFile(u"InfoCenter/News/c/news.xml"_qs, "<News><NewsID>c</NewsID><Subject>no link</Subject></News>");
    ASSERT_TRUE(QDir().mkpath(path(u"InfoCenter/News/d"_qs)));
    writeFile(u"InfoCenter/News/e/news.xml"_qs, "<News><NewsID>other</NewsID></News>");
    writeFile(u"InfoCenter/News/tmpK1.tmp"_qs, "<News><NewsID>tmp</NewsID></News>");

    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    std::vector<NewsRecord> got;
    EnumerateStoredNews([&got](const NewsRecord& record) { got.push_back(record); });
    // Only a, c and e are handed over, in folder order; e keeps its own ID "other", and each
    // record comes back flagged Readed.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Str(got[0].NewsID), "a");
    EXPECT_EQ(Str(got[0].LinkUrl), "http://x/");
    EXPECT_EQ(Str(got[1].NewsID), "c");
    EXPECT_EQ(Str(got[1].LinkUrl), "");
    EXPECT_EQ(Str(got[2].NewsID), "other");
    for (const NewsRecord& record : got)
        EXPECT_TRUE(record.Readed);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NewsStoreTest, a_message_folder_that_cannot_be_made_fails_silently)
{
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    NewsRecord record = SampleRecord();
    for (const char16_t* id : {u"..", u"..\\..\\escaped", u"a/b", u""}) {
        record.NewsID = QString::fromUtf16(id);
        EXPECT_FALSE(SaveNewsXml(record)) << Str(record.NewsID);
    }
    EXPECT_FALSE(QFileInfo::exists(path(u"InfoCenter/news.xml"_qs)));
    EXPECT_FALSE(QFileInfo::exists(path(u"escaped"_qs)));

    // A plain file where the News folder belongs makes folder creation fail; the save returns
    // false and no message is shown.
    writeFile(u"InfoCenter/News"_qs, "a file where the folder should be");
    record.NewsID = u"N2"_qs;
    EXPECT_FALSE(SaveNewsXml(record));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

}  // namespace
