/*
 * Tests the barcode reading rule: ApplyBarReadRule cutting a card barcode out of a scanned code,
 * LoadBarReadRule filling gblnBarReadByPosition, gintBarReadUsed and gBarReadSegments from the
 * stored switches and the segment file, and SaveBarReadRule writing both and then loading again.
 * The apply cases set the globals directly. The load and save cases go through the settings and
 * the file under CFG/Lt in a client folder of the test's own. The fixture clears the stored
 * switches and the in-memory rule before and after each test, so every case sees only the state it
 * sets.
 */
#include "circrules/barreadrule.h"
#include "tests/circrules/barreadrulefixture.h"

#include "platform/runtime/settings.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testsupport::Str;

// The list as the load leaves it: the segments, then the empty entry.
std::vector<BarReadSegment> Loaded(std::vector<BarReadSegment> segments)
{
    // A load ends the list with a default-constructed segment, so expected lists written as plain
    // segments need that trailing entry added before they can equal gBarReadSegments.
    segments.emplace_back();
    return segments;
}

using testsupport::Setting;

void StoreSetting(const QString& key, const QString& value)
{
    // Same LT group and BarReadRule section that testsupport::Setting reads and ForgetBarReadRule
    // deletes, so the loader finds the value as if the user had saved it.
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), key, value);
}

class BarReadRule : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // Clears the switches and the rule in memory so no test starts from what an earlier one
        // left.
        testsupport::ForgetBarReadRule();
    }

    void TearDown() override
    {
        // The same reset runs before the window test's own teardown, so neither globals nor stored
        // switches reach later tests.
        SetUp();
        WindowTest::TearDown();
    }

    // Writes the segment file at the path given under the configuration
    // folder, bytes as they are.
    void writeSegmentFile(const QByteArray& bytes, const QString& relative = QStringLiteral("CFG/Lt/BarReadRule.ini"))
    {
        const QString path = folder.filePath(relative);
        // Missing parent folders are made first, which also lets a test write a file where a
        // folder is expected.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // Truncate so a shorter file written by a later case keeps no bytes of an earlier one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray segmentFile() const
    {
        QFile file(folder.filePath(QStringLiteral("CFG/Lt/BarReadRule.ini")));
        // "<missing>" keeps a file never written apart from an empty one, which the save test
        // compares against an empty QByteArray.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    testsupport::TestClientFolder folder;
};

// ---------------------------------------------------------------------------
// Applying the rule

struct ApplyCase {
    const char* name;
    // True cuts the code by the segments; false reads it by its separator fields and ignores the
    // segments.
    bool byPosition;
    std::vector<BarReadSegment> segments;  // as loaded, the empty entry included
    QString code;
    QString expected;
};

// Empty without the trailing entry, as the globals stand before any load, unlike Loaded({}), which
// holds the one empty entry an empty file leaves.
const std::vector<BarReadSegment> kNeverLoaded = {};

TEST_F(BarReadRule, applying_reads_the_card_barcode_out_of_the_scanned_code)
{
    // Start is 1-based and counts characters: {1,4} and {9,2} on "ABCDEFGHIJKL" take "ABCD" and
    // "IJ", giving "ABCDIJ". With {5,10} the first segment ends at 5+10-1 = 14, so a 13-character
    // code is kept and a 14-character one is cut. In separator mode
    // "1234567025=22=33=44=ABCDEFGHIJ" gives its tenth character "5" followed by the first eight
    // characters after the fourth "=".
    const std::vector<ApplyCase> cases = {
        // Position mode.
        {"two segments are joined", true, Loaded({{"1", "4"}, {"9", "2"}}), "ABCDEFGHIJKL", "ABCDIJ"},
        {"a code shorter than the first segment's end is kept", true, Loaded({{"5", "10"}}), "ABCDEFGHIJKLM",
         "ABCDEFGHIJKLM"},
        {"a code reaching the first segment's end is cut", true, Loaded({{"5", "10"}}), "ABCDEFGHIJKLMN", "EFGHIJKLMN"},
        {"a short code is kept", true, Loaded({{"5", "10"}}), "ABC", "ABC"},
        {"an empty segment file keeps every code", true, Loaded({}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a later segment beyond the end gives what exists", true, Loaded({{"1", "2"}, {"5", "10"}}), "ABCDEFG",
         "ABEFG"},
        {"a later segment after the end gives nothing", true, Loaded({{"1", "2"}, {"20", "3"}}), "ABCDEFG", "AB"},
        {"a length of 0 gives nothing of its segment", true, Loaded({{"2", "0"}, {"3", "2"}}), "ABCDEFG", "CD"},
        {"digits with blanks and leading zeros are whole numbers", true, Loaded({{" 02", "03 "}}), "ABCDEFG", "BCD"},
        {"*SS* becomes 成 before the segments are cut", true, Loaded({{"1", "3"}, {"8", "1"}}), "ABCDEFG*SS*",
         "ABC成"},
        {"*SS* alone becomes 成", true, Loaded({{"1", "4"}}), "*SS*", "成"},
        // Position mode with a rule it cannot apply: the code stays.
        {"a rule never loaded keeps the code", true, kNeverLoaded, "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a rule never loaded still turns *SS* into 成", true, kNeverLoaded, "ABC*SS*", "ABC成"},
        {"a start of 0 keeps the code", true, Loaded({{"0", "4"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a start that is no number keeps the code", true, Loaded({{"A", "4"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a start with a fraction keeps the code", true, Loaded({{"1.5", "4"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"an empty start keeps the code", true, Loaded({{"", "4"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a negative length keeps the code", true, Loaded({{"1", "-4"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a line without a comma keeps the code", true, Loaded({{"14", ""}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a start beyond 16 bits keeps the code", true, Loaded({{"32768", "1"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"one bad segment after good ones keeps the whole code", true, Loaded({{"1", "4"}, {"9", "x"}}),
         "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        // Separator mode.
        {"four fields after 025 give 5 and eight characters", false, Loaded({}), "1234567025=22=33=44=ABCDEFGHIJ",
         "5ABCDEFGH"},
        {"fewer than eight characters after the fields give them all", false, Loaded({}), "1234567025=2=3=4=AB",
         "5AB"},
        {"nothing after the fourth field gives the empty text", false, Loaded({}), "1234567025=22=33=44=", ""},
        {"fewer than four fields give the empty text", false, Loaded({}), "1234567025=22=33", ""},
        {"another marker keeps the code", false, Loaded({}), "1234567026=22=33=44=ABCDEFGHIJ",
         "1234567026=22=33=44=ABCDEFGHIJ"},
        {"a code shorter than 10 characters is kept", false, Loaded({}), "123456702", "123456702"},
        {"the segments do not count", false, Loaded({{"1", "2"}}), "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"a rule never loaded reads fields all the same", false, kNeverLoaded, "1234567025=2=3=4=ABCDEFGHIJ",
         "5ABCDEFGH"},
        {"*SS* becomes 成 before the fields are cut", false, Loaded({}), "1234567025=2=3=4=AB*SS*", "5AB成"},
        {"*SS* becomes 成 in any other code", false, Loaded({}), "ABC*SS*", "ABC成"},
        {"*SS* alone becomes 成", false, Loaded({}), "*SS*", "成"},
        {"*SS* not at the end stays", false, Loaded({}), "AB*SS*C", "AB*SS*C"},
        {"lower-case *ss* stays", false, Loaded({}), "ABC*ss*", "ABC*ss*"},
    };
    for (const ApplyCase& c : cases) {
        // Each case sets both globals, so no case depends on the one before it.
        gblnBarReadByPosition = c.byPosition;
        gBarReadSegments = c.segments;
        EXPECT_EQ(Str(ApplyBarReadRule(c.code)), Str(c.expected)) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Loading the rule

TEST_F(BarReadRule, a_rule_never_loaded_has_no_segments_and_switches_off)
{
    // With no stored switch and no segment file the list stays fully empty, without even the
    // trailing entry an empty file gives.
    LoadBarReadRule();
    EXPECT_FALSE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 0);
    EXPECT_TRUE(gBarReadSegments.empty()) << "no segment file, so nothing was loaded";
}

TEST_F(BarReadRule, loading_reads_the_user_switches_and_the_shared_segment_file)
{
    StoreSetting(QStringLiteral("Type"), QStringLiteral("True"));
    StoreSetting(QStringLiteral("Used"), QStringLiteral("1"));
    // Lines end in CRLF here; the line-end cases below cover LF and CR alone.
    writeSegmentFile("1,4\r\n9,2\r\n");
    LoadBarReadRule();
    EXPECT_TRUE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 1);
    EXPECT_EQ(gBarReadSegments, Loaded({{"1", "4"}, {"9", "2"}}));
    // The loaded segments are the ones applying uses, matching the first apply case.
    EXPECT_EQ(Str(ApplyBarReadRule(QStringLiteral("ABCDEFGHIJKL"))), "ABCDIJ");

    StoreSetting(QStringLiteral("Type"), QStringLiteral("False"));
    StoreSetting(QStringLiteral("Used"), QStringLiteral("0"));
    // The segment file is still in place; only the switches turn off.
    LoadBarReadRule();
    EXPECT_FALSE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 0);
}

TEST_F(BarReadRule, each_line_is_cut_at_its_first_comma)
{
    struct FileCase {
        const char* name;
        QByteArray bytes;
        std::vector<BarReadSegment> expected;
    };
    // Each line is split at its first comma into start and length texts kept as written; numbers
    // are checked only when the rule is applied, as the apply cases with blanks and a missing
    // comma show.
    const std::vector<FileCase> cases = {
        {"an empty file", "", Loaded({})},
        {"the last line without its line end", "1,4\r\n9,2", Loaded({{"1", "4"}, {"9", "2"}})},
        {"lines ended by LF or CR", "1,4\n9,2\r3,1\n", Loaded({{"1", "4"}, {"9", "2"}, {"3", "1"}})},
        {"a line without a comma", "12\r\n", Loaded({{"12", ""}})},
        {"a second comma stays in the length", "1,2,3\r\n", Loaded({{"1", "2,3"}})},
        {"an empty line in between", "1,4\r\n\r\n9,2\r\n", Loaded({{"1", "4"}, {"", ""}, {"9", "2"}})},
        {"texts kept as written", " 1 , 4 \r\n", Loaded({{" 1 ", " 4 "}})},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF" "5,10\r\n", Loaded({{"5", "10"}})},
    };
    for (const FileCase& c : cases) {
        writeSegmentFile(c.bytes);
        // Cleared first, so what is compared comes from this load alone.
        gBarReadSegments.clear();
        LoadBarReadRule();
        EXPECT_EQ(gBarReadSegments, c.expected) << c.name;
    }
}

TEST_F(BarReadRule, the_segment_file_is_found_in_any_letter_case)
{
    // Both the folder and the file name differ in case from the usual path, which matters on file
    // systems that compare case.
    writeSegmentFile("3,8\r\n", QStringLiteral("CFG/lt/barreadrule.INI"));
    LoadBarReadRule();
    EXPECT_EQ(gBarReadSegments, Loaded({{"3", "8"}}));
}

TEST_F(BarReadRule, a_missing_segment_file_keeps_the_segments_loaded_before)
{
    writeSegmentFile("1,4\r\n");
    LoadBarReadRule();
    // After the first load holds {1,4}, the file is removed and a switch changed, so the next load
    // shows the switches still read and the segments kept.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("CFG/Lt/BarReadRule.ini"))));
    StoreSetting(QStringLiteral("Used"), QStringLiteral("1"));
    LoadBarReadRule();
    EXPECT_EQ(gintBarReadUsed, 1) << "the switches are read all the same";
    EXPECT_EQ(gBarReadSegments, Loaded({{"1", "4"}}));
}

TEST_F(BarReadRule, a_malformed_switch_ends_the_load_there)
{
    writeSegmentFile("1,4\r\n");
    gintBarReadUsed = 1;
    gBarReadSegments = Loaded({{"7", "7"}});

    // "perhaps" is neither True nor False, so the load stops before Used and before the file: Used
    // stays 1 and the hand-set {7,7} stays.
    StoreSetting(QStringLiteral("Type"), QStringLiteral("perhaps"));
    StoreSetting(QStringLiteral("Used"), QStringLiteral("0"));
    LoadBarReadRule();
    EXPECT_EQ(gintBarReadUsed, 1) << "Used comes after Type";
    EXPECT_EQ(gBarReadSegments, Loaded({{"7", "7"}}));

    StoreSetting(QStringLiteral("Type"), QStringLiteral("True"));
    // Type is read this time, but "yes" for Used stops the load again, so the file, coming after
    // it, is still not read.
    StoreSetting(QStringLiteral("Used"), QStringLiteral("yes"));
    LoadBarReadRule();
    EXPECT_TRUE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 1);
    EXPECT_EQ(gBarReadSegments, Loaded({{"7", "7"}}));
}

// ---------------------------------------------------------------------------
// Saving the rule

TEST_F(BarReadRule, saving_writes_file_and_switches_and_loads_the_rule_again)
{
    // The Lt folder does not exist yet, so this save also has to make it.
    ASSERT_FALSE(QDir(folder.filePath(QStringLiteral("CFG/Lt"))).exists());
    QString error;
    // The switches true and true are stored as Type "True" and Used "1", as the checks below show.
    ASSERT_TRUE(SaveBarReadRule(true, true, {{"1", "4"}, {"9", "2"}}, &error)) << Str(error);
    EXPECT_EQ(segmentFile(), QByteArray("1,4\r\n9,2\r\n")) << "the Lt folder is made on the first save";
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "True");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "1");
    EXPECT_TRUE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 1);
    EXPECT_EQ(gBarReadSegments, Loaded({{"1", "4"}, {"9", "2"}}));

    // An empty segment list writes an empty file, and the reload then holds only the trailing
    // entry.
    ASSERT_TRUE(SaveBarReadRule(false, false, {}, &error)) << Str(error);
    EXPECT_EQ(segmentFile(), QByteArray());
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "False");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "0");
    EXPECT_EQ(gBarReadSegments, Loaded({}));
}

TEST_F(BarReadRule, a_segment_file_that_cannot_be_written_changes_nothing)
{
    // The Lt folder's name taken by a file: the segment file cannot be made.
    writeSegmentFile("not a folder", QStringLiteral("CFG/Lt"));
    // Hand-set segments show that a failed save leaves the rule in memory untouched.
    gBarReadSegments = Loaded({{"7", "7"}});
    QString error;
    // Save reports failure with a message, stores neither switch and does not reload, so the
    // globals keep their reset and hand-set values.
    EXPECT_FALSE(SaveBarReadRule(true, true, {{"1", "4"}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Str(Setting(QStringLiteral("Type"))), "<absent>");
    EXPECT_EQ(Str(Setting(QStringLiteral("Used"))), "<absent>");
    EXPECT_FALSE(gblnBarReadByPosition);
    EXPECT_EQ(gintBarReadUsed, 0);
    EXPECT_EQ(gBarReadSegments, Loaded({{"7", "7"}}));
}

}  // namespace
