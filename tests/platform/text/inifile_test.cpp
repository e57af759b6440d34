/*
 * Checks the INI reader and writer against the profile-string functions. An IniFile loaded from a
 * path answers value, find, sectionNames, keyNames and hasSection, and the free functions read,
 * write or delete through a path on each call. Each test puts raw bytes into a fresh temporary
 * folder through the fixture, runs a read or a write, and compares the result or the file's bytes.
 * Reads are checked for letter case, blanks, quotes, comments, repeated names, encodings and a
 * byte buffer that cuts only at whole code-page characters. Writes are checked to touch only their
 * own line, keep the file's encoding and permission bits, and refuse names and values that would
 * break the file.
 */
#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/text/textfile.h"
#include "tests/platform/text/files.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testfiles::ModeBits;
using testfiles::PutBytes;
using testfiles::ReadBytes;
using text::TextEncoding;


using testsupport::Str;

// Gives every test its own empty temporary folder. The helpers default to test.ini inside it, so a
// test that uses one file never has to name it.
class IniFileTest : public ::testing::Test {
protected:
    // Stops the test before any file work when the temporary folder could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name = QStringLiteral("test.ini")) const { return dir.filePath(name); }
    void put(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        PutBytes(path(name), bytes);
    }
    // Reads the file back raw, so the write tests compare bytes rather than parsed text.
    QByteArray bytes(const QString& name = QStringLiteral("test.ini")) const { return ReadBytes(path(name)); }

    QTemporaryDir dir;
};

// A configuration file as people leave them: a comment, blanks, a line that
// is no entry, a commented-out key, a section repeated in another case.
const QByteArray kConfiguration = "; written by the installer\r\n"
                                  "[LIB-DATA]\r\n"
                                  "LIB_SERVER=DEMO\r\n"
                                  "\r\n"
                                  "[Demo]\r\n"
                                  "  DSN =  sqlite:demo.db  \r\n"
                                  "UID=vorlex\r\n"
                                  "uid=second\r\n"
                                  "PWD=\r\n"
                                  "; SERVER=commented\r\n"
                                  "no entry here\r\n"
                                  "QUOTED=\"  two words  \"\r\n"
                                  "HALF=\"open\r\n"
                                  "[demo]\r\n"
                                  "DSN=from the second section\r\n"
                                  "EXTRA=x\r\n";

TEST_F(IniFileTest, reads_keys_as_the_private_profile_read_does)
{
    put(kConfiguration);
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    };
    // Each case is read twice, through a loaded IniFile and through the free function, and both
    // must agree. The last four cases show defaults. A missing key returns the default with its
    // trailing blanks cut, and an unknown section, an empty section name or an empty key also
    // falls back to the default.
    const QList<Case> cases = {
        {"lib-data", "lib_server", "", "DEMO"},                   // any case
        {"DEMO", "dsn", "", "sqlite:demo.db"},                    // blanks around key and value
        {"Demo", "UID", "", "vorlex"},                            // the first key of a name
        {"Demo", "EXTRA", "none", "none"},                        // the first section of a name only
        {"Demo", "PWD", "none", ""},                              // present and empty is no default
        {"Demo", "SERVER", "none", "none"},                       // a comment is no entry
        {"Demo", "no entry here", "none", "none"},                // nor is a line without "="
        {"Demo", "QUOTED", "", "  two words  "},                  // a pair of quotes is dropped
        {"Demo", "HALF", "", "\"open"},                           // a single one stays
        {"Demo", "missing", "trailing blanks go   ", "trailing blanks go"},
        {"Nowhere", "DSN", "none", "none"},
        {"", "DSN", "none", "none"},
        {"Demo", "", "none", "none"},
    };
    // Const and loaded once, so every case reads the same parsed content.
    const text::IniFile ini(path());
    for (const Case& c : cases) {
        // Streamed after each failed expectation so the failing case can be told apart.
        const std::string where = std::string(c.section) + "/" + c.key;
        EXPECT_EQ(Str(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                QString::fromUtf8(c.defaultValue))),
                  c.expected)
            << where;
        EXPECT_EQ(Str(text::GetPrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                    QString::fromUtf8(c.defaultValue), path())),
                  c.expected)
            << where;
    }
    // find tells an empty value from an absent key: PWD= is present with an empty value, while the
    // commented SERVER line yields no value at all.
    EXPECT_TRUE(ini.find(QStringLiteral("demo"), QStringLiteral("pwd")).has_value());
    EXPECT_FALSE(ini.find(QStringLiteral("demo"), QStringLiteral("server")).has_value());
}

TEST_F(IniFileTest, lists_sections_and_keys_once_each_in_file_order)
{
    put(kConfiguration);
    const text::IniFile ini(path());
    // [demo] repeats [Demo] in another case, so only the first spelling is listed. Its keys are
    // not added, uid repeats UID, and the comment, the line without = and EXTRA all stay out of
    // keyNames.
    EXPECT_EQ(ini.sectionNames(), (QStringList{"LIB-DATA", "Demo"}));
    EXPECT_EQ(ini.keyNames(QStringLiteral("DEMO")), (QStringList{"DSN", "UID", "PWD", "QUOTED", "HALF"}));
    EXPECT_TRUE(ini.keyNames(QStringLiteral("Nowhere")).isEmpty());
    EXPECT_TRUE(ini.hasSection(QStringLiteral("lib-data")));
    // The free functions read the same lists straight from the path, with the section name matched
    // in any case.
    EXPECT_EQ(text::GetPrivateProfileSectionNames(path()), ini.sectionNames());
    EXPECT_EQ(text::GetPrivateProfileKeyNames(QStringLiteral("lib-DATA"), path()), QStringList{"LIB_SERVER"});
}

TEST_F(IniFileTest, reads_chinese_names_in_every_encoding_and_line_end)
{
    // Mixes bare line feeds with CR LF and puts blanks around one =, so each encoding must also
    // cope with mixed line ends and trimming.
    const QString content = QStringLiteral("[使用检索途径]\n001=题名:02:1\r\n002 = 责任者:03:1\n[读者]\nR000=证件号\n");
    const QList<std::pair<const char*, QByteArray>> files = {
        {"code page", text::ToCodePage(content)},
        {"UTF-8", content.toUtf8()},
        {"UTF-8 with BOM", text::kUtf8Bom + content.toUtf8()},
    };
    // The same text saved in the code page, in UTF-8 and in UTF-8 with a BOM must read alike, with
    // no encoding passed to the reader.
    for (const auto& [what, raw] : files) {
        put(raw);
        const text::IniFile ini(path());
        EXPECT_EQ(Str(ini.value(QStringLiteral("使用检索途径"), QStringLiteral("001"))), "题名:02:1") << what;
        EXPECT_EQ(Str(ini.value(QStringLiteral("使用检索途径"), QStringLiteral("002"))), "责任者:03:1") << what;
        // r000 finds R000: key names are matched without regard to letter case, even in a section
        // with a Chinese name.
        EXPECT_EQ(Str(ini.value(QStringLiteral("读者"), QStringLiteral("r000"))), "证件号") << what;
        EXPECT_EQ(ini.sectionNames(), (QStringList{"使用检索途径", "读者"})) << what;
        // A Chinese name matches only as written.
        EXPECT_TRUE(ini.value(QStringLiteral("读者证件"), QStringLiteral("R000")).isEmpty()) << what;
    }
}

TEST_F(IniFileTest, a_value_is_read_through_a_buffer_of_whole_code_page_characters)
{
    const QString ideograph = QStringLiteral("题");   // two bytes
    const QString fourBytes = QStringLiteral("𠀀");   // four bytes, a surrogate pair
    struct Case {
        const char* what;
        QString value;
        int buffer;
        QString expected;
    };
    // A buffer holds one byte less of value than its size: 256 gives at most 255 bytes, 255 gives
    // 254, and 1 gives nothing. A character that would cross the limit is dropped whole. 127
    // two-byte ideographs take 254 bytes, and a 128th would need 256. After one a, 1 + 127 × 2 =
    // 255 fits. 254 c plus an ideograph needs 256. 253 d plus a four-byte character needs 257,
    // while 251 + 4 = 255 fits.
    const QList<Case> cases = {
        {"300 ASCII bytes", QString(300, u'a'), 256, QString(255, u'a')},
        {"exactly 255 bytes", QString(255, u'b'), 256, QString(255, u'b')},
        {"150 ideographs", ideograph.repeated(150), 256, ideograph.repeated(127)},
        {"odd start", u'a' + ideograph.repeated(150), 256, u'a' + ideograph.repeated(127)},
        {"one byte short of a character", QString(254, u'c') + ideograph, 256, QString(254, u'c')},
        {"four-byte character across the limit", QString(253, u'd') + fourBytes, 256, QString(253, u'd')},
        {"four-byte character that fits", QString(251, u'e') + fourBytes, 256, QString(251, u'e') + fourBytes},
        {"the 255-byte buffer of the message centre", QString(300, u'f'), 255, QString(254, u'f')},
        {"a buffer of one byte", QStringLiteral("g"), 1, QString()},
    };
    for (const Case& c : cases) {
        // The value is written in the code page, so the byte counts above are code-page bytes.
        put(text::ToCodePage(QStringLiteral("[LEND]\r\n001=") + c.value + QStringLiteral("\r\n")));
        const text::IniFile ini(path());
        EXPECT_EQ(Str(ini.value(QStringLiteral("LEND"), QStringLiteral("001"), QString(), c.buffer)),
                  Str(c.expected))
            << c.what;
        // find applies no buffer and returns the whole stored value; only value cuts it.
        EXPECT_EQ(Str(*ini.find(QStringLiteral("LEND"), QStringLiteral("001"))), Str(c.value)) << c.what;
    }
    // The default goes through the same buffer.
    EXPECT_EQ(Str(text::IniFile().value(QStringLiteral("LEND"), QStringLiteral("001"), ideograph.repeated(200))),
              Str(ideograph.repeated(127)));
}

TEST_F(IniFileTest, a_missing_file_reads_as_defaults_and_a_delete_leaves_it_missing)
{
    const text::IniFile ini(path(QStringLiteral("missing.ini")));
    EXPECT_FALSE(ini.exists());
    // A file that is not there is no failed load: loadFailed stays false and every read gives its
    // default.
    EXPECT_FALSE(ini.loadFailed());
    EXPECT_EQ(Str(ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"), QStringLiteral("x"))), "x");
    EXPECT_TRUE(ini.sectionNames().isEmpty());
    const QString missing = path(QStringLiteral("missing.ini"));
    // Deleting from a missing file counts as success and must not create the file, as the last
    // check confirms.
    EXPECT_TRUE(text::DeletePrivateProfileKey(QStringLiteral("S"), QStringLiteral("k"), missing));
    EXPECT_TRUE(text::DeletePrivateProfileSection(QStringLiteral("S"), missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(IniFileTest, what_cannot_be_read_reads_as_defaults_and_is_never_overwritten)
{
    const QString folder = path(QStringLiteral("setting.ini"));
    // A folder under the ini name is something that exists but cannot be loaded as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("setting.ini")));
    const text::IniFile ini(folder);
    // Unlike a missing file, this sets loadFailed, yet reads still fall back to their defaults.
    EXPECT_TRUE(ini.loadFailed());
    EXPECT_EQ(Str(ini.value(QStringLiteral("NewsChannel"), QStringLiteral("Timeout"), QStringLiteral("0"))), "0");
    // A write or delete on a path that cannot be loaded reports false, and the folder stays in
    // place.
    EXPECT_FALSE(text::WritePrivateProfileString(QStringLiteral("NewsChannel"), QStringLiteral("Timeout"),
                                                 QStringLiteral("1"), folder));
    EXPECT_FALSE(text::DeletePrivateProfileSection(QStringLiteral("NewsChannel"), folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The file before every write below; the [DEMO] header ends with a bare line
// feed and the last line has no line end at all.
const QByteArray kBefore = "; configuration\r\n"
                           "[LIB-DATA]\r\n"
                           "LIB_SERVER = DEMO   \r\n"
                           "garbage line\r\n"
                           "\r\n"
                           "[DEMO]\n"
                           "DSN=old\r\n"
                           "\r\n"
                           "[Other]\r\n"
                           "x=1";

TEST_F(IniFileTest, a_write_changes_only_its_own_line_and_keeps_the_rest_byte_for_byte)
{
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // Replacing a value keeps the text before =, blank included, and writes the new value straight
    // after it without the old blanks. A new key goes after the section's last entry but before
    // its trailing blank line, ending in CR LF even under a header that ends in a bare line feed.
    // A last line without a line end is given CR LF before anything follows it. A new section is
    // appended after a blank line.
    const QList<Case> cases = {
        {"replace in place", "demo", "dsn", "new",
         "; configuration\r\n[LIB-DATA]\r\nLIB_SERVER = DEMO   \r\ngarbage line\r\n\r\n[DEMO]\nDSN=new\r\n\r\n"
         "[Other]\r\nx=1"},
        {"replace keeps what stands before the =", "LIB-DATA", "lib_server", "TEST",
         "; configuration\r\n[LIB-DATA]\r\nLIB_SERVER =TEST\r\ngarbage line\r\n\r\n[DEMO]\nDSN=old\r\n\r\n"
         "[Other]\r\nx=1"},
        {"new key after the section's last line", "Demo", "UID", "vorlex",
         "; configuration\r\n[LIB-DATA]\r\nLIB_SERVER = DEMO   \r\ngarbage line\r\n\r\n[DEMO]\nDSN=old\r\nUID=vorlex\r\n"
         "\r\n[Other]\r\nx=1"},
        {"new key after a last line without line end", "other", "y", "2",
         "; configuration\r\n[LIB-DATA]\r\nLIB_SERVER = DEMO   \r\ngarbage line\r\n\r\n[DEMO]\nDSN=old\r\n\r\n"
         "[Other]\r\nx=1\r\ny=2\r\n"},
        {"new section at the end", "New", "k", "v",
         "; configuration\r\n[LIB-DATA]\r\nLIB_SERVER = DEMO   \r\ngarbage line\r\n\r\n[DEMO]\nDSN=old\r\n\r\n"
         "[Other]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same bytes, so no case builds on another.
        put(kBefore);
        ASSERT_TRUE(text::WritePrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                    QString::fromUtf8(c.value), path()))
            << c.what;
        // Compared as std::string so that a failure prints the differing bytes.
        EXPECT_EQ(bytes().toStdString(), c.after.toStdString()) << c.what;
        // A read after the write must return the value just written, whatever case the section
        // name was given in.
        EXPECT_EQ(Str(text::GetPrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                    QString(), path())),
                  c.value)
            << c.what;
    }
}

TEST_F(IniFileTest, a_write_keeps_the_file_s_encoding)
{
    const QString before = QStringLiteral("[读者]\r\nR000=证件号\r\n");
    const QString after = QStringLiteral("[读者]\r\nR000=证件号\r\nR001=读者类型\r\n");
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    // Each file keeps the encoding it was read in. When the file has no [读者] section yet, the new
    // section is appended after a blank line.
    const QList<Case> cases = {
        {"code page", text::ToCodePage(before), text::ToCodePage(after)},
        {"UTF-8", before.toUtf8(), after.toUtf8()},
        {"UTF-8 with BOM", text::kUtf8Bom + before.toUtf8(), text::kUtf8Bom + after.toUtf8()},
        // Pure ASCII is the code page's own format.
        {"ASCII", "[X]\r\n", text::ToCodePage(QStringLiteral("[X]\r\n\r\n[读者]\r\nR001=读者类型\r\n"))},
    };
    for (const Case& c : cases) {
        put(c.before);
        ASSERT_TRUE(text::WritePrivateProfileString(QStringLiteral("读者"), QStringLiteral("R001"),
                                                    QStringLiteral("读者类型"), path()))
            << c.what;
        // Compared as hex so that a failure shows the encoding bytes.
        EXPECT_EQ(bytes().toHex().toStdString(), c.after.toHex().toStdString()) << c.what;
    }
}

TEST_F(IniFileTest, a_write_creates_a_missing_file_in_the_code_page_but_no_missing_folder)
{
    const QString file = path(QStringLiteral("BM_MarcIDX.ini"));
    // A missing file is created in the code page with CR LF line ends, as the bytes compared below
    // show.
    ASSERT_TRUE(text::WritePrivateProfileString(QStringLiteral("使用检索途径"), QStringLiteral("001"),
                                                QStringLiteral("题名:02:1"), file));
    EXPECT_EQ(ReadBytes(file), text::ToCodePage(QStringLiteral("[使用检索途径]\r\n001=题名:02:1\r\n")));

    // The write fails when the folder above the file is missing, and it does not create that
    // folder.
    EXPECT_FALSE(text::WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"),
                                                 path(QStringLiteral("nowhere/setting.ini"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

TEST_F(IniFileTest, a_write_keeps_the_permission_bits_of_the_file)
{
    // Each mode is set before the write and must read back unchanged after it.
    const QList<QFileDevice::Permissions> modes = {
        QFileDevice::ReadOwner | QFileDevice::WriteOwner,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup,
    };
    for (const QFileDevice::Permissions mode : modes) {
        put(kBefore);
        ASSERT_TRUE(QFile::setPermissions(path(), mode));
        ASSERT_TRUE(text::WritePrivateProfileString(QStringLiteral("DEMO"), QStringLiteral("PWD"),
                                                    QStringLiteral("secret"), path()));
        EXPECT_EQ(ModeBits(path()), mode);
    }
    // After both writes only test.ini remains, so no temporary or backup file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.ini")});
}

TEST_F(IniFileTest, refuses_names_and_values_that_would_break_the_file)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Refused: an empty or blank section, an empty key, a key holding = or starting with ; or [, a
    // section holding ], and a line break in a section, key or value. Each case is tried on its
    // own.
    const QList<Case> refused = {
        {"", "k", "v"},      {"  ", "k", "v"},     {"S", "", "v"},     {"S", "a=b", "v"}, {"S", ";k", "v"},
        {"S", "[k", "v"},    {"a]b", "k", "v"},    {"S\r\n", "k", "v"}, {"S", "k\n", "v"}, {"S", "k", "a\r\nb=c"},
    };
    put(kBefore);
    for (const Case& c : refused) {
        EXPECT_FALSE(text::WritePrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                     QString::fromUtf8(c.value), path()))
            << c.section << "/" << c.key << "=" << c.value;
    }
    // No refused write may touch the file: its bytes must still equal kBefore.
    EXPECT_EQ(bytes(), kBefore);
}

TEST_F(IniFileTest, a_long_value_is_written_whole_and_read_back_cut)
{
    const QString value = QStringLiteral("题").repeated(150);
    // 150 two-byte ideographs make 300 code-page bytes, and they are stored without any cut.
    ASSERT_TRUE(text::WritePrivateProfileString(QStringLiteral("LEND"), QStringLiteral("001"), value, path()));
    const text::IniFile ini(path());
    EXPECT_EQ(Str(*ini.find(QStringLiteral("LEND"), QStringLiteral("001"))), Str(value));
    // Read through value with its default buffer, the same entry comes back as 127 ideographs, 254
    // bytes, because a 128th would make 256.
    EXPECT_EQ(text::CodePageLength(ini.value(QStringLiteral("LEND"), QStringLiteral("001"))), 254);
}

TEST_F(IniFileTest, deletes_a_key_or_a_section_and_nothing_else)
{
    // Two sections named A and a hold key k in different cases, with a comment inside [A] and a
    // blank line before [B].
    const QByteArray before = "; top\r\n[A]\r\nk=1\r\n; about j\r\nj=2\r\nK=3\r\n\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n";
    struct Case {
        const char* what;
        bool section;
        const char* sectionName;
        const char* key;
        QByteArray after;
    };
    // Deleting key K from section a removes k=1 and K=3 from the first [A] only, keeping the
    // comment and [a]'s k=5. Deleting section A removes [A] with its comment and blank line and
    // also removes [a]. A key or section that is not there leaves the bytes as they were and still
    // reports success.
    const QList<Case> cases = {
        {"every entry of the key in the section read", false, "a", "K",
         "; top\r\n[A]\r\n; about j\r\nj=2\r\n\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n"},
        {"a key elsewhere is untouched", false, "B", "j", before},
        {"every section of the name", true, "A", nullptr, "; top\r\n[B]\r\nk=4\r\n"},
        {"a missing section", true, "C", nullptr, before},
    };
    for (const Case& c : cases) {
        put(before);
        const QString sectionName = QString::fromUtf8(c.sectionName);
        EXPECT_TRUE(c.section ? text::DeletePrivateProfileSection(sectionName, path())
                              : text::DeletePrivateProfileKey(sectionName, QString::fromUtf8(c.key), path()))
            << c.what;
        EXPECT_EQ(bytes().toStdString(), c.after.toStdString()) << c.what;
    }

    put(before);
    text::IniFile ini(path());
    // On a loaded IniFile a removal reports whether there was anything to remove, so removing the
    // same key or section again returns false.
    EXPECT_TRUE(ini.removeKey(QStringLiteral("A"), QStringLiteral("j")));
    EXPECT_FALSE(ini.removeKey(QStringLiteral("A"), QStringLiteral("j")));
    EXPECT_TRUE(ini.removeSection(QStringLiteral("b")));
    EXPECT_FALSE(ini.removeSection(QStringLiteral("b")));
    // Only A is left, because b matched [B] in another case.
    EXPECT_EQ(ini.sectionNames(), QStringList{"A"});
}

TEST_F(IniFileTest, finds_the_file_in_any_letter_case)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cfg/bm/baseparam")));
    put(text::ToCodePage(QStringLiteral("[CN]\r\n001=题名与责任说明|200{a:e/f;g}\r\n")),
        QStringLiteral("cfg/bm/baseparam/marcinfo.ini"));
    // Written with backslashes and in other letter cases than the folders and file on disk.
    const QString written = dir.path() + QStringLiteral("\\CFG\\BM\\BaseParam\\MarcInfo.ini");
    EXPECT_EQ(Str(text::GetPrivateProfileString(QStringLiteral("cn"), QStringLiteral("001"), QString(), written)),
              "题名与责任说明|200{a:e/f;g}");
    ASSERT_TRUE(text::WritePrivateProfileString(QStringLiteral("CN"), QStringLiteral("002"), QStringLiteral("x|y"),
                                                written));
    // The write lands in the existing marcinfo.ini rather than creating a file under the written
    // spelling.
    EXPECT_EQ(QDir(path(QStringLiteral("cfg/bm/baseparam"))).entryList(QDir::Files),
              QStringList{QStringLiteral("marcinfo.ini")});
}

TEST_F(IniFileTest, an_ini_built_in_memory_lays_out_sections_separated_by_a_blank_line)
{
    // Made without a path, the IniFile starts empty and is filled through setValue.
    text::IniFile ini;
    ASSERT_TRUE(ini.setValue(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"), QStringLiteral("DEMO")));
    ASSERT_TRUE(ini.setValue(QStringLiteral("DEMO"), QStringLiteral("DSN"), QStringLiteral("sqlite:demo.db")));
    ASSERT_TRUE(ini.setValue(QStringLiteral("DEMO"), QStringLiteral("PWD"), QString()));
    // Sections come in the order first set, with keys in order within them, CR LF line ends and a
    // blank line between sections; an empty value is written as key=.
    EXPECT_EQ(ini.toBytes().toStdString(),
              "[LIB-DATA]\r\nLIB_SERVER=DEMO\r\n\r\n[DEMO]\r\nDSN=sqlite:demo.db\r\nPWD=\r\n");
    EXPECT_FALSE(ini.save()) << "no path to write to";
}

}  // namespace
