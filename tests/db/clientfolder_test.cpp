/*
 * Checks demo::WriteDemoClientFolder by reading back what it writes. Each fixture test gets a
 * fresh folder in a temporary directory, written with kDsn, kUser and no password. Helpers read a
 * file's bytes, decode them from the code page, and parse them as INI through ParseIni or split
 * them into CRLF lines. The fixture tests cover the folder tree, the configuration file and its
 * permissions, the scrambled password, encoding and line ends, and the shape each client reader
 * expects of its file. The free tests cover rewriting an existing folder, refused options, and a
 * folder that cannot be made.
 */
#include "db/clientfolder.h"

#include "core/config.h"

#include "platform/text/codepage.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

using IniEntries = QList<std::pair<QString, QString>>;

using testsupport::Str;

// Just enough of an INI reader to look at what was written: sections and
// entries in file order, a value being everything after the first "=".
struct Ini {
    // Sections are kept in file order; a repeated name adds a second section, which section()
    // never finds.
    QList<std::pair<QString, IniEntries>> sections;

    IniEntries section(const QString& name) const
    {
        // Returns the first section with that name, or an empty list when none matches.
        for (const auto& [sectionName, entries] : sections)
            if (sectionName == name)
                return entries;
        return {};
    }

    // A missing section or a missing key gives a null text, so it reads like an absent value.
    QString value(const QString& sectionName, const QString& key) const
    {
        for (const auto& [entryKey, entryValue] : section(sectionName))
            if (entryKey == key)
                return entryValue;
        return QString();
    }
};

Ini ParseIni(const QString& text)
{
    Ini ini;
    // Only CRLF splits lines, so a bare LF stays inside a line.
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // Empty lines and lines of blanks alone are skipped.
        if (line.trimmed().isEmpty())
            continue;
        // A header needs both brackets, and its name is the text between them.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            ini.sections.append({line.mid(1, line.size() - 2), {}});
        } else if (!ini.sections.isEmpty()) {
            const qsizetype equals = line.indexOf(u'=');
            // Only the first "=" splits, so "DSN=a=b" gives key DSN and value "a=b". A line
            // without "=" keeps the whole line as its key, since left(-1) returns everything, and
            // gets a null value.
            ini.sections.last().second.append({line.left(equals), equals < 0 ? QString() : line.mid(equals + 1)});
        }
    }
    return ini;
}

// The keys of a section as the client walks them: "001", "002", ... (or with
// a prefix, from another first number) without a gap.
void ExpectUnbrokenKeys(const IniEntries& entries, const QString& prefix, int first, const std::string& where)
{
    // With prefix "R" and first 0 the expected keys are R000, R001 and so on; numbers are padded
    // to three digits, so a key "1" would not match 001.
    int number = first;
    for (const auto& entry : entries)
        EXPECT_EQ(Str(entry.first), Str(prefix + QStringLiteral("%1").arg(number++, 3, 10, QLatin1Char('0')))) << where;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, which the callers' emptiness checks then
    // report.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const QString kDsn = QStringLiteral("sqlite:/srv/vorlex/circulation.db");
const QString kUser = QStringLiteral("circdesk");

class ClientFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("client"));
        // The target folder does not exist yet, so the writer has to create it; the empty password
        // is written as an empty PWD.
        demo::WriteDemoClientFolder(root, {kDsn, kUser, QString()});
    }

    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    QByteArray bytes(const QString& relative) const { return ReadBytes(path(relative)); }
    QString text(const QString& relative) const { return text::FromCodePage(bytes(relative)); }
    Ini ini(const QString& relative) const { return ParseIni(text(relative)); }
    QStringList lines(const QString& relative) const
    {
        // Files end with CRLF, so splitting leaves one empty last entry, which is dropped; blank
        // lines inside the file stay.
        QStringList all = text(relative).split(QStringLiteral("\r\n"));
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(ClientFolderTest, lays_out_every_client_folder)
{
    for (const char* folder : {"BIN", "DOC", "CFG", "LOG", "TMP", "DAT", "CFG/BM/BaseParam", "CFG/BM/CardParam",
                               "CFG/BM/Template", "CFG/BM/Z3950", "CFG/LT", "CFG/SYS", "CFG/Update", "CFG/CF",
                               "InfoCenter", "InfoCenter/News", "addins", "themes"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(folder))).isDir()) << folder;
}

TEST_F(ClientFolderTest, configuration_file_names_the_database_and_only_its_owner_may_read_it)
{
    const Ini configuration = ini(QStringLiteral("vorlex.ini"));
    // LIB_SERVER names the section that holds the connection, here DEMO.
    EXPECT_EQ(Str(configuration.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"))), "DEMO");
    // The six keys must appear in this order with these values, and no others.
    const IniEntries expected = {{"DRIVER", ""}, {"DSN", kDsn}, {"SERVER", ""},
                                 {"UID", kUser}, {"PWD", ""},   {"DATABASE", ""}};
    EXPECT_EQ(configuration.section(QStringLiteral("DEMO")), expected);
    // The configuration file stays plain ASCII, byte by byte.
    for (const char byte : bytes(QStringLiteral("vorlex.ini")))
        EXPECT_LT(static_cast<unsigned char>(byte), 0x80);

    // The owner may read and write, and group and others get no permission bit at all.
    const QFileDevice::Permissions permissions = QFileInfo(path(QStringLiteral("vorlex.ini"))).permissions();
    EXPECT_TRUE(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(permissions.testAnyFlags(QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

TEST_F(ClientFolderTest, an_account_password_is_written_under_the_scramble_the_client_reads)
{
    // The password holds ";" and "=" to show that both survive the round trip.
    demo::WriteDemoClientFolder(root, {QStringLiteral("postgresql://db.example:5432/library"), kUser, QStringLiteral("s3cret;=x")});
    const QString stored = ini(QStringLiteral("vorlex.ini")).value(QStringLiteral("DEMO"), QStringLiteral("PWD"));
    EXPECT_FALSE(stored.isEmpty());
    // The plain password must not appear anywhere in the file's bytes.
    EXPECT_FALSE(bytes(QStringLiteral("vorlex.ini")).contains("s3cret"));
    EXPECT_EQ(Str(LIB_DecodeDbPwd(stored)), "s3cret;=x");
}

TEST_F(ClientFolderTest, a_password_longer_than_the_configuration_file_keeps_is_refused_before_anything_is_written)
{
    const QString fresh = QDir(root).filePath(QStringLiteral("fresh"));
    try {
        // 128 characters of "p" is one past the limit the error message names.
        demo::WriteDemoClientFolder(fresh, {QStringLiteral("postgresql://db.example/library"), kUser, QString(128, u'p')});
        ADD_FAILURE() << "a 128-byte password was written";
    } catch (const std::invalid_argument& refused) {
        EXPECT_TRUE(QString::fromStdString(refused.what()).contains(QStringLiteral("at most 127"))) << refused.what();
    }
    // The refusal comes before the configuration file is written, so none exists afterwards.
    EXPECT_FALSE(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("vorlex.ini"))));

    // At exactly 127 characters the password is written and decodes back unchanged.
    demo::WriteDemoClientFolder(fresh, {QStringLiteral("postgresql://db.example/library"), kUser, QString(127, u'p')});
    const QString stored = ini(QStringLiteral("fresh/vorlex.ini")).value(QStringLiteral("DEMO"), QStringLiteral("PWD"));
    EXPECT_EQ(Str(LIB_DecodeDbPwd(stored)), Str(QString(127, u'p')));
}

TEST_F(ClientFolderTest, every_text_file_is_in_the_workstation_code_page_with_cr_lf_lines)
{
    const QList<std::pair<QString, QString>> files = {
        {"vorlex.ini", "[LIB-DATA]"},
        {"CFG/LT/LT_reader.ini", "[读者证件]"},
        {"CFG/LT/LT_book.ini", "[阅览类型]"},
        {"CFG/BM/BaseParam/BM_MarcIDX.ini", "[使用检索途径]"},
        {"CFG/BM/BaseParam/MarcInfo.ini", "题名"},
        {"CFG/LT/BarReadRule.ini", ","},
        {"CFG/SYS/ruleedit.txt", "借阅规则代码"},
        {"CFG/LT/ZI4_Email_Name.ini", "]*"},
        {"CFG/LT/ZI4_Email_Body.ini", "取书"},
        {"CFG/LT/LT_ForceAsb.ini", "[要求还书日期]"},
        {"CFG/LT/LT_ExceedAsb.ini", "[应还书日期]"},
        {"CFG/LT/LT_RetAsb.ini", "到期提醒通知单"},
        {"CFG/LT/LT_ExceedFine.ini", "[应罚款额]"},
        {"CFG/LT/LT_PrtLend.ini", "[借阅日期]"},
        {"CFG/LT/LT_PrtRet.ini", "[超期天数]"},
        {"CFG/LT/LT_PrtMoney.ini", "[缴费方式]"},
        {"CFG/LT/LT_PrtPrint.ini", "[缴费项目]"},
        {"CFG/LT/LT_PrtReg.ini", "[缴费时间]"},
        {"CFG/LT/LT_PrtRecp.ini", "[方式]"},
        {"InfoCenter/setting.ini", "[NewsChannel]"},
    };
    // Every listed file must survive decoding and re-encoding byte for byte, hold its fragment,
    // end in CRLF, and have no line feed without a carriage return before it.
    for (const auto& [file, fragment] : files) {
        const QByteArray raw = bytes(file);
        ASSERT_FALSE(raw.isEmpty()) << Str(file);
        EXPECT_EQ(text::ToCodePage(text::FromCodePage(raw)), raw) << Str(file) << " is no code-page text";
        EXPECT_TRUE(text::FromCodePage(raw).contains(fragment)) << Str(file);
        // UTF-8 and Latin-1 differ only for non-ASCII fragments. For those, the UTF-8 bytes must
        // be absent, which shows the file is not UTF-8; ASCII fragments such as "," and "]*" skip
        // the check.
        if (fragment.toUtf8() != fragment.toLatin1()) {
            EXPECT_FALSE(raw.contains(fragment.toUtf8())) << Str(file) << " holds UTF-8";
        }
        EXPECT_TRUE(raw.endsWith("\r\n")) << Str(file);
        // Counting every "\n" against every "\r\n" finds any bare line feed.
        EXPECT_EQ(raw.count('\n'), raw.count("\r\n")) << Str(file) << " has a line feed without carriage return";
    }
}

TEST_F(ClientFolderTest, search_paths_are_the_eleven_name_code_number_triples_in_order)
{
    // Each value is a name, a two-digit code and a 0 or 1 joined by colons, and the keys run from
    // 001 to 011.
    const IniEntries expected = {
        {"001", "题名:02:1"},   {"002", "责任者:03:1"}, {"003", "主题词:04:1"}, {"004", "ISBN:05:0"},
        {"005", "分类号:06:0"}, {"006", "丛编:07:1"},   {"007", "出版社:09:1"}, {"008", "索书号:91:0"},
        {"009", "财产号:92:0"}, {"010", "条码号:93:0"}, {"011", "正题名:01:1"},
    };
    const IniEntries paths =
        ini(QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini")).section(QStringLiteral("使用检索途径"));
    EXPECT_EQ(paths, expected);
    // A missing or extra colon-separated part fails here.
    for (const auto& [key, value] : paths)
        EXPECT_EQ(value.split(u':').size(), 3) << Str(key);
}

TEST_F(ClientFolderTest, lending_columns_and_index_fields_split_as_the_start_up_reader_splits_them)
{
    const Ini book = ini(QStringLiteral("CFG/LT/LT_book.ini"));
    const IniEntries lend = book.section(QStringLiteral("LEND"));
    // The first entry is the title, at width 2400 with element 0.
    EXPECT_EQ(lend.first(), (std::pair<QString, QString>("001", "题名;2400;0")));
    ExpectUnbrokenKeys(lend, QString(), 1, "LEND");
    EXPECT_LE(lend.size(), 11);
    for (const auto& [key, value] : lend) {
        const QStringList fields = value.split(u';');
        ASSERT_EQ(fields.size(), 3) << Str(key);
        bool widthIsNumber = false;
        bool elementIsNumber = false;
        // The width must parse as a 16-bit number above 0, and the element as an integer.
        EXPECT_GT(fields[1].toShort(&widthIsNumber), 0) << Str(key);
        fields[2].toInt(&elementIsNumber);
        EXPECT_TRUE(widthIsNumber && elementIsNumber) << Str(key);
    }

    // Every index field names one of the search paths' index groups.
    QSet<QString> groups;
    const Ini searchPaths = ini(QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini"));
    for (const auto& entry : searchPaths.section(QStringLiteral("使用检索途径")))
        groups.insert(entry.second.section(u':', 1, 1));
    const IniEntries indexFields = book.section(QStringLiteral("INDEX FIELD"));
    EXPECT_EQ(indexFields.size(), 7);
    ExpectUnbrokenKeys(indexFields, QString(), 1, "INDEX FIELD");
    for (const auto& [key, value] : indexFields) {
        EXPECT_FALSE(value.section(u':', 0, 0).isEmpty()) << Str(key);
        // Everything after the first colon must be one group code, so "题名:02" passes and "题名:02:1"
        // would not.
        EXPECT_TRUE(groups.contains(value.section(u':', 1))) << Str(value);
    }
    EXPECT_EQ(Str(book.value(QStringLiteral("阅览类型"), QStringLiteral("Type"))), "0");
}

TEST_F(ClientFolderTest, each_lending_column_lands_under_the_grid_title_it_names_and_the_copys_state_stays_its_own)
{
    // The desk fills its lending grid's title column from the first entry and
    // column 7 + i from entry i; column 10, 书刊状态, it fills itself.
    struct Column {
        int gridColumn;
        const char* title;
        const char* element;  // the MARC display element of that title
    };
    const Column columns[] = {{2, "题名", "0"}, {8, "责任者", "1"}, {9, "出版社", "3"}};
    const IniEntries lend = ini(QStringLiteral("CFG/LT/LT_book.ini")).section(QStringLiteral("LEND"));
    ASSERT_FALSE(lend.isEmpty());
    for (qsizetype i = 0; i < lend.size(); ++i) {
        // Entry 0 maps to column 2 and entry i to column 7 + i, so entry 1 lands on 8 and entry 2
        // on 9. Only those three columns are listed, so a fourth entry, which would land on column
        // 10, fails the assertion below.
        const int gridColumn = i == 0 ? 2 : 7 + static_cast<int>(i);
        const QStringList fields = lend[i].second.split(u';');
        ASSERT_EQ(fields.size(), 3) << Str(lend[i].first);
        const auto column = std::find_if(std::begin(columns), std::end(columns),
                                         [gridColumn](const Column& c) { return c.gridColumn == gridColumn; });
        ASSERT_NE(column, std::end(columns)) << Str(lend[i].second) << " would fill grid column " << gridColumn;
        EXPECT_EQ(Str(fields[0]), column->title) << "column " << gridColumn;
        EXPECT_EQ(Str(fields[2]), column->element) << "column " << gridColumn;
    }
}

TEST_F(ClientFolderTest, card_layout_entries_hold_a_caption_and_a_field_layout_the_card_can_compose)
{
    const Ini cards = ini(QStringLiteral("CFG/BM/BaseParam/MarcInfo.ini"));
    const QList<std::pair<QString, QStringList>> sections = {
        {"CN", {"200", "205", "210", "215", "225", "010", "606", "690"}},
        {"US", {"245", "250", "260", "300", "490", "020", "650", "050"}},
    };
    for (const auto& [name, requiredTags] : sections) {
        const IniEntries entries = cards.section(name);
        ASSERT_FALSE(entries.isEmpty()) << Str(name);
        // Each section holds at most 151 entries, numbered from 001 without a gap.
        EXPECT_LE(entries.size(), 151) << Str(name);
        ExpectUnbrokenKeys(entries, QString(), 1, Str(name));
        QSet<QString> tags;
        for (const auto& [key, value] : entries) {
            const std::string where = Str(name + QLatin1Char('/') + key + QLatin1Char('=') + value);
            const qsizetype bar = value.indexOf(u'|');
            // The bar must stand after position 0, so the caption before it cannot be empty.
            ASSERT_GT(bar, 0) << where;
            // After the bar come a three-digit tag, then the codes, then one last character that
            // the check drops. For "200{a{e}" the tag is 200 and the codes are "{a{e".
            const QString fieldLayout = value.mid(bar + 1).trimmed();
            ASSERT_GE(fieldLayout.size(), 5) << where;
            const QString tag = fieldLayout.left(3);
            const QString codes = fieldLayout.mid(3).chopped(1);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{3}$")).match(tag).hasMatch()) << where;
            tags.insert(tag);
            // With "{" every code follows its own separator; without it the
            // codes come first and one separator closes the string.
            const QRegularExpression codePattern(codes.contains(u'{')
                                                     ? QStringLiteral("^\\{[a-z0-9]([^a-z0-9][a-z0-9])*$")
                                                     : QStringLiteral("^[a-z0-9]+[^a-z0-9]$"));
            EXPECT_TRUE(codePattern.match(codes).hasMatch()) << where;
        }
        // Each section must use at least its listed tags.
        for (const QString& tag : requiredTags)
            EXPECT_TRUE(tags.contains(tag)) << Str(name) << " lacks " << Str(tag);
    }
}

TEST_F(ClientFolderTest, reader_captions_label_every_field_the_windows_ask_for)
{
    const Ini captions = ini(QStringLiteral("CFG/LT/LT_reader.ini"));
    const IniEntries reader = captions.section(QStringLiteral("读者"));
    // There must be exactly 34 captions, keyed R000 to R033, none of them empty.
    ASSERT_EQ(reader.size(), 34);
    ExpectUnbrokenKeys(reader, QStringLiteral("R"), 0, "读者");
    for (const auto& [key, value] : reader)
        EXPECT_FALSE(value.isEmpty()) << Str(key);
    const QList<std::pair<int, QString>> fixed = {
        {0, "证件号"}, {1, "读者类型"}, {3, "身份证号"}, {4, "姓名"},  {7, "单位"},     {8, "职业"},
        {9, "职称"},   {10, "职位"},    {21, "年级组"},  {29, "系别"}, {33, "其他编号"},
    };
    // The index counts entries in file order, and ExpectUnbrokenKeys ties that order to the key,
    // so index 4 is R004.
    for (const auto& [index, caption] : fixed)
        EXPECT_EQ(Str(reader[index].second), Str(caption)) << index;

    const IniEntries card = captions.section(QStringLiteral("读者证件"));
    // There must be eight card captions, R000 to R007, the first being the barcode caption.
    ASSERT_EQ(card.size(), 8);
    ExpectUnbrokenKeys(card, QStringLiteral("R"), 0, "读者证件");
    EXPECT_EQ(Str(card[0].second), "条码号");
}

TEST_F(ClientFolderTest, slip_templates_hold_exactly_the_placeholders_of_their_kind)
{
    const QStringList reader = {"[单位]", "[姓名]", "[证件号]"};
    const QStringList book = {"[索书号]", "[条码号]", "[题名]", "[责任者]"};
    const QStringList notice = {"[图书馆]", "[馆藏地]", "[催还日期]"};
    const QStringList receipt = {"[图书馆]", "[经手人]", "[单据日期]"};
    const QList<std::pair<QString, QStringList>> templates = {
        {"LT_ForceAsb.ini", reader + book + notice + QStringList{"[原还书日期]", "[要求还书日期]"}},
        {"LT_ExceedAsb.ini", reader + book + notice + QStringList{"[应还书日期]"}},
        {"LT_RetAsb.ini", reader + book + notice + QStringList{"[应还书日期]"}},
        {"LT_ExceedFine.ini", receipt + QStringList{"[姓名]", "[证件号]", "[题名]", "[财产号]", "[借书日期]",
                                                    "[还书日期]", "[应还日期]", "[应罚款额]", "[实罚款额]",
                                                    "[票据号]", "[明细]", "[馆藏地]"}},
        {"LT_PrtLend.ini", reader + book + receipt + QStringList{"[借阅日期]", "[应还日期]", "[附件]"}},
        {"LT_PrtRet.ini",
         reader + book + receipt + QStringList{"[借阅日期]", "[应还日期]", "[还书日期]", "[超期天数]", "[附件]"}},
        {"LT_PrtMoney.ini", reader + receipt + QStringList{"[缴费项目]", "[缴费方式]", "[金额]", "[缴费时间]",
                                                           "[票据号]", "[说明]"}},
        {"LT_PrtPrint.ini", receipt + QStringList{"[缴费项目]", "[姓名]", "[证件号]", "[缴费方式]", "[金额]",
                                                  "[缴费时间]", "[票据号]"}},
        {"LT_PrtReg.ini", reader + receipt + QStringList{"[缴费项目]", "[金额]", "[缴费时间]"}},
        {"LT_PrtRecp.ini", receipt + QStringList{"[方式]", "[姓名]", "[证件号]", "[题名]", "[责任者]", "[索书号]",
                                                 "[出版社]", "[出版年]", "[馆藏地]", "[财产号]", "[条码号]",
                                                 "[总额]", "[明细]", "[票据号]", "[备注]"}},
    };
    // A placeholder is any bracketed text without inner brackets or a line break. Matches are
    // gathered into sets, so repeats and order do not matter, but any extra or missing placeholder
    // fails.
    const QRegularExpression placeholder(QStringLiteral("\\[[^\\[\\]\\r\\n]*\\]"));
    for (const auto& [file, expected] : templates) {
        QSet<QString> found;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text(QStringLiteral("CFG/LT/") + file)))
            found.insert(match.captured());
        const QSet<QString> wanted(expected.begin(), expected.end());
        EXPECT_EQ(found, wanted) << Str(file) << ": " << Str(QStringList(found.begin(), found.end()).join(u' '));
    }
}

TEST_F(ClientFolderTest, rule_editor_help_lines_carry_their_field_index_and_title)
{
    const QStringList help = lines(QStringLiteral("CFG/SYS/ruleedit.txt"));
    ASSERT_FALSE(help.isEmpty());
    // Each line starts with a two-digit index, then a full-width colon, a title with no further
    // full-width colon, a second full-width colon and a non-blank character.
    const QRegularExpression line(QStringLiteral("^(\\d\\d)：[^：]+：\\S"));
    int previous = -1;
    for (const QString& entry : help) {
        const QRegularExpressionMatch match = line.match(entry);
        ASSERT_TRUE(match.hasMatch()) << Str(entry);
        const int index = match.captured(1).toInt();
        // Indexes must rise strictly, so a duplicate or out-of-order line fails.
        EXPECT_GT(index, previous) << Str(entry);
        EXPECT_LE(index, 50) << Str(entry);
        previous = index;
    }
    EXPECT_TRUE(help.first().startsWith(QStringLiteral("00：借阅规则代码：")));
}

TEST_F(ClientFolderTest, mail_texts_read_back_as_a_default_signature_and_a_body)
{
    // The signature list as the start-up loader reads it: the text after the
    // "]*" header up to the line that is "*".
    const QStringList signatures = lines(QStringLiteral("CFG/LT/ZI4_Email_Name.ini"));
    QStringList headers;
    QStringList defaultSignature;
    bool inDefault = false;
    bool open = false;
    // A line starting with "[" opens a signature, and it is the default one when the line ends in
    // "]*". A line of "*" closes it, and only the lines between the default header and its "*" are
    // kept.
    for (const QString& entry : signatures) {
        if (entry.startsWith(u'[')) {
            // A header while a signature is still open means the previous signature lacked its
            // "*".
            EXPECT_FALSE(open) << "signature before " << Str(entry) << " is not closed";
            headers << entry;
            inDefault = entry.endsWith(QStringLiteral("]*"));
            open = true;
        } else if (entry == QStringLiteral("*")) {
            EXPECT_TRUE(open);
            open = false;
            inDefault = false;
        } else if (inDefault) {
            defaultSignature << entry;
        }
    }
    EXPECT_FALSE(open);
    // There must be exactly two signatures, a plain one first and the default second.
    ASSERT_EQ(headers.size(), 2);
    EXPECT_TRUE(headers[0].endsWith(u']'));
    EXPECT_TRUE(headers[1].endsWith(QStringLiteral("]*")));
    EXPECT_FALSE(defaultSignature.join(QString()).trimmed().isEmpty());

    // The client drops the body's last two characters: they must be its only line break.
    const QByteArray body = bytes(QStringLiteral("CFG/LT/ZI4_Email_Body.ini"));
    EXPECT_TRUE(body.endsWith("\r\n"));
    EXPECT_FALSE(body.chopped(2).endsWith("\n"));
    EXPECT_TRUE(text::FromCodePage(body).contains(QStringLiteral("服务台")));
}

TEST_F(ClientFolderTest, barcode_rule_segments_and_news_settings_read_as_numbers)
{
    const QStringList segments = lines(QStringLiteral("CFG/LT/BarReadRule.ini"));
    ASSERT_FALSE(segments.isEmpty());
    for (const QString& segment : segments) {
        // Each segment is two decimal numbers joined by a comma, the first at least 1.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+),(\\d+)$")).match(segment);
        ASSERT_TRUE(match.hasMatch()) << Str(segment);
        EXPECT_GE(match.captured(1).toInt(), 1) << Str(segment);
    }

    const Ini news = ini(QStringLiteral("InfoCenter/setting.ini"));
    for (const char* key : {"CheckCycle", "Timeout"}) {
        bool isNumber = false;
        // A missing key gives a null text, which fails the number check as well.
        news.value(QStringLiteral("NewsChannel"), QString::fromLatin1(key)).toInt(&isNumber);
        EXPECT_TRUE(isNumber) << key;
    }
    // LastNewsTime must have the form yyyy-MM-dd hh:mm.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                    .match(news.value(QStringLiteral("NewsChannel"), QStringLiteral("LastNewsTime")))
                    .hasMatch());
}

TEST(ClientFolder, rewrites_its_own_files_in_folders_of_any_case_and_leaves_other_files_alone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // The folders exist in lower case beforehand, and the writer must reuse them.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("cfg/lt")));
    const auto put = [&](const QString& relative, const QByteArray& content) {
        QFile file(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    put(QStringLiteral("cfg/lt/lt_book.ini"), "[LEND]\r\n001=old;1;0\r\n");
    put(QStringLiteral("cfg/lt/notes.txt"), "keep me");
    put(QStringLiteral("vorlex.ini"), "[LIB-DATA]\r\nLIB_SERVER=OLD\r\n");
    // Others may read the old file, so the check at the end shows that the writer tightens
    // permissions on a file it replaces.
    ASSERT_TRUE(QFile::setPermissions(root + QStringLiteral("/vorlex.ini"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    // Default options are used; the check below reads back their DSN and user.
    demo::WriteDemoClientFolder(root, {});

    // QDir name filters ignore case unless QDir::CaseSensitive is given, so a single entry proves
    // that no CFG was made beside cfg.
    EXPECT_EQ(QDir(root).entryList({"cfg"}, QDir::Dirs), QStringList{"cfg"}) << "a second CFG beside cfg";
    EXPECT_EQ(QDir(root + QStringLiteral("/cfg")).entryList({"lt"}, QDir::Dirs), QStringList{"lt"});
    EXPECT_EQ(QDir(root + QStringLiteral("/cfg/lt")).entryList({"lt_book.ini"}, QDir::Files),
              QStringList{"lt_book.ini"});
    // lt_book.ini is overwritten with the demo lending columns, while notes.txt keeps its bytes.
    EXPECT_TRUE(text::FromCodePage(ReadBytes(root + QStringLiteral("/cfg/lt/lt_book.ini")))
                    .contains(QStringLiteral("001=题名;2400;0")));
    EXPECT_EQ(ReadBytes(root + QStringLiteral("/cfg/lt/notes.txt")), "keep me");
    EXPECT_TRUE(
        ReadBytes(root + QStringLiteral("/vorlex.ini")).contains("DSN=sqlite:demo.db\r\nSERVER=\r\nUID=vorlex"));
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/vorlex.ini")).permissions().testFlag(QFileDevice::ReadOther));
}

TEST(ClientFolder, refuses_options_the_client_could_not_read_back)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The CRLF in the first DSN would add its own PWD line, and the LF in the second user name
    // would break the UID line. The third DSN is 256 characters long, mostly non-ASCII.
    const QList<demo::ClientFolderOptions> refused = {
        {QStringLiteral("sqlite:demo.db\r\nPWD=x"), QStringLiteral("vorlex"), QString()},
        {QStringLiteral("sqlite:demo.db"), QStringLiteral("vor\nlex"), QString()},
        {QStringLiteral("sqlite:") + QString(249, u'库'), QStringLiteral("vorlex"), QString()},
    };
    for (const demo::ClientFolderOptions& options : refused)
        EXPECT_THROW(demo::WriteDemoClientFolder(dir.path(), options), std::invalid_argument) << Str(options.dsn);
    // All three are refused before any configuration file exists.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("vorlex.ini"))));
}

TEST(ClientFolder, fails_when_a_folder_cannot_be_made)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file named CFG takes the folder's place, so creating CFG must fail.
    QFile blocker(dir.filePath(QStringLiteral("CFG")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(demo::WriteDemoClientFolder(dir.path(), {}), std::runtime_error);
    // A file given as the root fails as well.
    EXPECT_THROW(demo::WriteDemoClientFolder(blocker.fileName(), {}), std::runtime_error);
}

}  // namespace
