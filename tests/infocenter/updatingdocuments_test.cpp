// The release-notes documents of a folder read into the list of items: which
// documents count, which items they give, and in what order.

#include "infocenter/updatingdocuments.h"

#include "db/clientfolder.h"
#include "platform/text/paths.h"
#include "tests/support/childpeak.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// The tag passed to every LoadUpdatings call in these tests. The cases below refuse documents that
// carry it in another letter case, or that carry another tag before it.
const QString kTag = QStringLiteral("qz.vorlex.zi4");

using testsupport::Str;

// Wraps body in an XML declaration and an updating root and encodes the result as UTF-8, so each
// case writes a whole document. The root is the same in every case, so no test shows whether its
// name matters.
QByteArray Doc(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updating>") + body +
            QStringLiteral("</updating>\n"))
        .toUtf8();
}

// The properties block that a document's tag and issue time are read from. The cases show that
// only the first such block in a document counts.
QString Props(const QString& inner)
{
    return QStringLiteral("<properties>") + inner + QStringLiteral("</properties>");
}

// Both placeholders are filled by one arg call, so a percent sign with a digit in name is not
// substituted again. Values are not escaped, so they must hold no quote or angle bracket.
QString Prop(const QString& name, const QString& value)
{
    return QStringLiteral("<property name=\"%1\" value=\"%2\"/>").arg(name, value);
}

// With no argument this builds the property the reader accepts. Given another tag, it builds a
// property the reader refuses when it comes first, or stops at when it comes later.
QString TagProp(const QString& tag = kTag)
{
    return Prop(QStringLiteral("数字签名"), tag);
}

// Its value becomes the IssueTime of every item in the document, untrimmed. An empty QString
// writes value="", which the cases show gives no item.
QString TimeProp(const QString& time)
{
    return Prop(QStringLiteral("发布时间"), time);
}

// Only the subject varies, so Summary lines built from these items differ by file and subject
// alone.
QString Item(const QString& subject)
{
    return QStringLiteral("<item subject=\"%1\" catalog=\"借阅\" date=\"2026-11-01\" level=\"一般\" descript=\"d\"/>")
        .arg(subject);
}

// ASSERT_TRUE returns from this helper only, so a failed open skips this one file and the calling
// test goes on. The QFile is flushed and closed when it leaves scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Str(path);
    file.write(bytes);
}

// One item per record: its issue time, its file's name and its subject.
std::vector<std::string> Summary(const UpdatingDocuments& documents)
{
    std::vector<std::string> lines;
    // Records are numbered from 1 and index 0 is not read. A count of 2 reads m_Updatings[1] and
    // m_Updatings[2].
    for (int i = 1; i <= documents.UpdatingCount(); ++i) {
        const UpdatingRecord& record = documents.m_Updatings[static_cast<size_t>(i)];
        // Issue time 2026-11-30, path <tmp>/c.xml and subject one give "2026-11-30|c.xml|one".
        // Only the file name is kept, so the temporary folder's random path never enters an
        // expectation.
        lines.push_back(Str(record.IssueTime + u'|' + QFileInfo(record.FilePath).fileName() + u'|' + record.Subject));
    }
    return lines;
}

// name labels the case and becomes its test name. The files are written in the listed order, which
// is not name order. expected is the Summary after one load. listed is what LoadUpdatings must
// return.
struct FolderCase {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> files;
    std::vector<std::string> expected;
    // Every case leaves this true: a folder whose documents are all refused still counts as
    // listed.
    bool listed = true;
};

// A PNG's first bytes: no XML at all.
const QByteArray kPicture = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// Each case's files go into their own fresh folder, together with a sub folder that the test adds.
std::vector<FolderCase> FolderCases()
{
    const QString t = QStringLiteral("2026-11-30");
    // In the case where the walk ends at the other tag, the issue time "first" is replaced by
    // "second" after the reader's tag, and "late" is never reached. In the name-order case, b.xml
    // is written first but still lands after a.xml, and the cut-off c.xml adds nothing without
    // failing the load.
    return {
        {"a text file and a picture are skipped",
         {{QStringLiteral("a.txt"), QByteArray("release notes, not XML\n")},
          {QStringLiteral("b.png"), kPicture},
          {QStringLiteral("c.xml"), Doc(Props(TagProp() + TimeProp(t)) + Item(QStringLiteral("one")))}},
         {"2026-11-30|c.xml|one"}},
        {"a document under any extension, or none, is read",
         {{QStringLiteral("notes.dat"), Doc(Props(TagProp() + TimeProp(t)) + Item(QStringLiteral("dat")))},
          {QStringLiteral("plain"), Doc(Props(TagProp() + TimeProp(t)) + Item(QStringLiteral("none")))}},
         {"2026-11-30|notes.dat|dat", "2026-11-30|plain|none"}},
        {"the tag in other letter case is another module's",
         {{QStringLiteral("a.xml"), Doc(Props(TagProp(QStringLiteral("QZ.VORLEX.ZI4")) + TimeProp(t)) + Item(QStringLiteral("x")))}},
         {}},
        {"no issue time, or an empty one, gives no item",
         {{QStringLiteral("a.xml"), Doc(Props(TagProp()) + Item(QStringLiteral("x")))},
          {QStringLiteral("b.xml"), Doc(Props(TagProp() + TimeProp(QString())) + Item(QStringLiteral("y")))}},
         {}},
        {"no properties block gives no item",
         {{QStringLiteral("a.xml"), Doc(Item(QStringLiteral("x")))}},
         {}},
        {"items before, between and after the properties alike",
         {{QStringLiteral("a.xml"), Doc(Item(QStringLiteral("before")) + Props(TagProp() + TimeProp(t)) +
                                        Item(QStringLiteral("after")))}},
         {"2026-11-30|a.xml|before", "2026-11-30|a.xml|after"}},
        {"names in any letter case and with a prefix; the property names exact",
         {{QStringLiteral("a.xml"),
           Doc(QStringLiteral("<PROPERTIES><Property NAME=\"数字签名\" Value=\"%1\"/><x:property xmlns:x=\"urn:x\" "
                              "x:name=\"发布时间\" value=\"%2\"/></PROPERTIES>"
                              "<Item Subject=\"upper\"/><x:ITEM xmlns:x=\"urn:x\" SUBJECT=\"prefixed\"/>")
                   .arg(kTag, t))},
          {QStringLiteral("b.xml"),
           Doc(Props(Prop(QStringLiteral(" 数字签名"), kTag) + TimeProp(t)) + Item(QStringLiteral("blank in the name")))}},
         {"2026-11-30|a.xml|upper", "2026-11-30|a.xml|prefixed"}},
        {"another tag before the reader's refuses the document",
         {{QStringLiteral("a.xml"), Doc(Props(TimeProp(t) + TagProp(QStringLiteral("qz.other")) + TagProp()) +
                                        Item(QStringLiteral("x")))}},
         {}},
        {"the reader's tag first accepts it; the walk ends at the other tag",
         {{QStringLiteral("a.xml"), Doc(Props(TimeProp(QStringLiteral("first")) + TagProp() + TimeProp(QStringLiteral("second")) +
                                              TagProp(QStringLiteral("qz.other")) + TimeProp(QStringLiteral("late"))) +
                                        Item(QStringLiteral("x")))}},
         {"second|a.xml|x"}},
        {"only the first properties block counts",
         {{QStringLiteral("a.xml"), Doc(Props(TagProp() + TimeProp(QStringLiteral("first"))) +
                                        Props(TagProp(QStringLiteral("qz.other")) + TimeProp(QStringLiteral("second"))) +
                                        Item(QStringLiteral("x")))},
          {QStringLiteral("b.xml"), Doc(Props(TimeProp(t)) + Props(TagProp() + TimeProp(t)) + Item(QStringLiteral("y")))}},
         {"first|a.xml|x"}},
        {"an item deeper than the root's children is not one",
         {{QStringLiteral("a.xml"), Doc(Props(TagProp() + TimeProp(t)) +
                                        QStringLiteral("<group><item subject=\"deep\"/></group>") + Item(QStringLiteral("top")))}},
         {"2026-11-30|a.xml|top"}},
        {"documents in the order of their names",
         {{QStringLiteral("b.xml"), Doc(Props(TagProp() + TimeProp(QStringLiteral("B"))) + Item(QStringLiteral("b1")) +
                                        Item(QStringLiteral("b2")))},
          {QStringLiteral("a.xml"), Doc(Props(TagProp() + TimeProp(QStringLiteral("A"))) + Item(QStringLiteral("a1")))},
          {QStringLiteral("c.xml"), QByteArray("<updating><properties>")}},
         {"A|a.xml|a1", "B|b.xml|b1", "B|b.xml|b2"}},
    };
}

// Each FolderCase runs as its own test of the one body below.
class UpdatingFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UpdatingFolders, load_the_items_of_the_accepted_documents_in_order)
{
    const FolderCase& c = GetParam();
    // A fresh folder per case; QTemporaryDir removes it with its contents when it leaves scope.
    QTemporaryDir dir;
    for (const auto& [name, bytes] : c.files)
        WriteFile(dir.filePath(name), bytes);
    // A folder below, with a document of its own, is not entered.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The subject "nested" is in no case's expected list, so descending into sub would fail every
    // case.
    WriteFile(dir.filePath(QStringLiteral("sub/nested.xml")),
              Doc(Props(TagProp() + TimeProp(QStringLiteral("t"))) + Item(QStringLiteral("nested"))));

    UpdatingDocuments documents;
    // Compared with listed rather than asserted true, so any case may expect a refusal of the
    // whole folder.
    EXPECT_EQ(documents.LoadUpdatings(dir.path(), kTag), c.listed);
    // m_Signature holds the tag passed in, whatever tags the documents carried.
    EXPECT_EQ(Str(documents.m_Signature), Str(kTag));
    EXPECT_EQ(Summary(documents), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdatingFolders, ::testing::ValuesIn(FolderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& param) {
                             // gtest names may hold only letters, digits and underscores. So "a
                             // text file and a picture are skipped" becomes
                             // a_text_file_and_a_picture_are_skipped.
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(UpdatingDocuments, a_missing_folder_an_empty_path_or_a_file_is_not_listed_and_keeps_what_was_read)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.xml")), Doc(Props(TagProp() + TimeProp(QStringLiteral("T"))) + Item(QStringLiteral("kept"))));

    UpdatingDocuments documents;
    // A first good load fills the list, so the later failing loads can show that they neither
    // clear it nor add to it.
    ASSERT_TRUE(documents.LoadUpdatings(dir.path(), kTag));
    const std::vector<std::string> kept{"T|a.xml|kept"};
    // A name that does not exist, an empty path, and a regular file instead of a folder.
    for (const QString& path : {dir.filePath(QStringLiteral("missing")), QString(), dir.filePath(QStringLiteral("a.xml"))}) {
        SCOPED_TRACE(Str(path));
        // Each of the three returns false and leaves the one record from the first load in place.
        EXPECT_FALSE(documents.LoadUpdatings(path, kTag));
        EXPECT_EQ(Summary(documents), kept);
    }
    // The current folder is not what an empty path names.
    const QString current = QDir::currentPath();
    // With a.xml's folder made current, an empty path taken as "." would find a.xml. The count of
    // zero shows that it is not taken that way.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    UpdatingDocuments fresh;
    EXPECT_FALSE(fresh.LoadUpdatings(QString(), kTag));
    EXPECT_EQ(fresh.UpdatingCount(), 0);
    // The EXPECTs above never return early, so the working folder is restored unless setCurrent
    // itself failed.
    QDir::setCurrent(current);
}

// A FIFO in the folder held the window until a writer came, and a link to
// /dev/zero filled the memory: only regular files are read (a link to one
// too), and what is passed over is said in the daily log.
TEST(UpdatingDocuments, a_fifo_or_a_device_in_the_folder_is_passed_over_at_once_and_logged)
{
    // Supplies the daily log whose lines are read at the end of the test.
    testsupport::TestClientFolder client;
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.xml")), Doc(Props(TagProp() + TimeProp(QStringLiteral("T"))) + Item(QStringLiteral("a"))));
    // Opening this FIFO for reading blocks until a writer opens it. A reader that opened every
    // entry would wait here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("b.xml"))).constData(), 0600), 0);
    // A link to /dev/zero never reaches end of file, so reading it whole would grow without bound.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("c.xml"))));
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath(QStringLiteral("d.xml")), Doc(Props(TagProp() + TimeProp(QStringLiteral("T"))) + Item(QStringLiteral("d"))));
    // A link to a regular file in another folder is still read, and it is listed under the link's
    // own name, d.xml.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("d.xml")), dir.filePath(QStringLiteral("d.xml"))));

    // Plain fields only, with a fixed 256-byte buffer for the joined summary.
    struct Listed {
        bool listed = false;
        char summary[256] = {};
    };
    // The load runs under a 20-second and 512 MiB limit. The outcome is empty when a limit is hit,
    // which the assertion below reports.
    const auto outcome = testsupport::RunInChild(
        [&] {
        Listed result;
        UpdatingDocuments documents;
        result.listed = documents.LoadUpdatings(dir.path(), kTag);
        std::string summary;
        for (const std::string& line : Summary(documents))
            summary += line + ';';
        // qstrncpy always writes the terminator, so a summary longer than 255 bytes is cut, not
        // left unterminated.
        qstrncpy(result.summary, summary.c_str(), sizeof result.summary);
        return result;
        },
        {.seconds = 20, .memoryMiB = 512});
    ASSERT_TRUE(outcome) << "the listing waited or ran out of memory";
    EXPECT_TRUE(outcome->report.listed);
    // a.xml and the linked d.xml, in name order. The FIFO b.xml and the device link c.xml give
    // nothing.
    EXPECT_STREQ(outcome->report.summary, "T|a.xml|a;T|d.xml|d;");
    const QStringList lines = client.logLines();
    // One log line names each entry passed over and there are two lines in all, so a.xml and the
    // link to a regular file log nothing.
    EXPECT_EQ(lines.filter(QStringLiteral("b.xml")).size(), 1) << Str(lines.join(u'\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("c.xml")).size(), 1) << Str(lines.join(u'\n'));
    EXPECT_EQ(lines.size(), 2) << Str(lines.join(u'\n'));
}

TEST(UpdatingDocuments, a_trailing_separator_reads_the_same_folder_and_the_loader_appends)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.xml")), Doc(Props(TagProp() + TimeProp(QStringLiteral("T"))) + Item(QStringLiteral("x"))));

    UpdatingDocuments documents;
    // The trailing separator is accepted and reads the same folder.
    EXPECT_TRUE(documents.LoadUpdatings(dir.path() + u'/', kTag));
    // A second load adds its records after those already held rather than replacing them, giving
    // two identical lines.
    EXPECT_TRUE(documents.LoadUpdatings(dir.path(), kTag));
    EXPECT_EQ(Summary(documents), (std::vector<std::string>{"T|a.xml|x", "T|a.xml|x"}));
    // The first record came from the path ending in "/", yet its FilePath is the plain absolute
    // path with no doubled separator.
    EXPECT_EQ(Str(documents.m_Updatings[1].FilePath), Str(QDir(dir.path()).absoluteFilePath(QStringLiteral("a.xml"))));
    // Empties the list, so later loads start from a count of zero.
    documents.ResetUpdatings();
    EXPECT_EQ(documents.UpdatingCount(), 0);
}

TEST(UpdatingDocuments, item_fields_are_taken_as_written_and_the_later_of_two_spellings_counts)
{
    QTemporaryDir dir;
    // The first item has no attributes at all. The second has every field, spaces in its subject,
    // and an attribute of no field. The third spells subject and catalog twice in different letter
    // cases.
    WriteFile(dir.filePath(QStringLiteral("a.xml")),
              Doc(Props(TagProp() + TimeProp(QStringLiteral(" 2026-11-30 "))) +
                  QStringLiteral("<item/>"
                                 "<item subject=\" S \" descript=\"D\" catalog=\"Cat\" date=\"d\" level=\"3\" other=\"o\"/>"
                                 "<item subject=\"first\" SUBJECT=\"second\" Catalog=\"one\" catalog=\"two\"/>")));

    UpdatingDocuments documents;
    ASSERT_TRUE(documents.LoadUpdatings(dir.path(), kTag));
    // The attribute-less item still yields a record, so the count is three.
    ASSERT_EQ(documents.UpdatingCount(), 3);
    const QString path = QDir(dir.path()).absoluteFilePath(QStringLiteral("a.xml"));
    // The spaces around the issue time are kept.
    const QString time = QStringLiteral(" 2026-11-30 ");
    // Every item field of the empty item is empty, while the time and path still come from the
    // document.
    EXPECT_EQ(documents.m_Updatings[1], (UpdatingRecord{time, path, {}, {}, {}, {}, {}}));
    // Beyond time and path, the field order is catalog, date, subject, descript, level, as the
    // attribute values show. The unknown attribute other has no field.
    EXPECT_EQ(documents.m_Updatings[2], (UpdatingRecord{time, path, QStringLiteral("Cat"), QStringLiteral("d"),
                                                        QStringLiteral(" S "), QStringLiteral("D"), QStringLiteral("3")}));
    // The later spelling in the element wins: SUBJECT after subject gives "second", and catalog
    // after Catalog gives "two".
    EXPECT_EQ(Str(documents.m_Updatings[3].Subject), "second");
    EXPECT_EQ(Str(documents.m_Updatings[3].Catalog), "two");
}

TEST(UpdatingDocuments, the_demo_client_folder_holds_one_issue_of_this_modules_notes)
{
    QTemporaryDir dir;
    demo::WriteDemoClientFolder(dir.path(), {});
    UpdatingDocuments documents;
    // The demo folder's notes for this module are found under update.
    ASSERT_TRUE(documents.LoadUpdatings(text::ResolvePath(dir.path(), QStringLiteral("update/借阅转办")), kTag));
    // Four items, each with an issue time, subject, description and catalog.
    ASSERT_EQ(documents.UpdatingCount(), 4);
    for (int i = 1; i <= documents.UpdatingCount(); ++i) {
        const UpdatingRecord& record = documents.m_Updatings[static_cast<size_t>(i)];
        EXPECT_EQ(Str(record.IssueTime), "2026-11-30");
        EXPECT_FALSE(record.Subject.isEmpty() || record.Descript.isEmpty() || record.Catalog.isEmpty());
    }
    UpdatingDocuments other;
    // Spelled with a capital U, the folder is still found, since the load returns true. Under
    // another tag, no document in it is accepted.
    ASSERT_TRUE(other.LoadUpdatings(text::ResolvePath(dir.path(), QStringLiteral("Update/借阅转办")), QStringLiteral("qz.vorlex.zi1")));
    EXPECT_EQ(other.UpdatingCount(), 0) << "another module's reader";
}

}  // namespace
