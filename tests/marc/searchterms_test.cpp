/*
 * Tests how search terms are prepared: the stop-word flag lookup in gMarcIdxPara, stop removal
 * driven by gStopword, cutting a term to a byte limit, ISBN and EAN conversions, and the SQL
 * literal for each storage form. It also tests how BM_LoadSearchPaths reads BM_MarcIDX.ini.
 * SearchTerms restores the globals after each test, including gintIdxTermBytes back to 60.
 * SearchPaths writes the file into a test client folder and seeds gSearchPath as the login leaves
 * it. It then checks the list, the count, the message boxes and the log lines.
 */
#include "core/startupreaders.h"
#include "core/unicodemarc.h"
#include "marc/marcpara.h"
#include "marc/searchterms.h"

#include "platform/text/codepage.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QDir>
#include <QFile>

#include <iterator>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class SearchTerms : public ::testing::Test {
protected:
    void TearDown() override
    {
        gStopword = {};
        gMarcIdxPara = {};
        gblnUnicodeMarc = false;
        gintIdxTermBytes = 60;
    }
};

TEST_F(SearchTerms, the_stop_word_flag_of_the_first_cnmarc_group_with_the_code_decides)
{
    // Code "01" appears twice in group 0, and the first entry's flag of 1 decides. Code "05" is 0
    // in group 0 even though group 1 has it as 1. Code "07" has 2, and only 1 reads as true. The
    // empty entries match neither "1" nor "".
    gMarcIdxPara[0] = {{"01", "200a", "正题名", 1}, {"05", "010a", "ISBN", 0}, {"07", "225a", "丛编", 2},
                       {"01", "200a", "again", 0},  {}, {}};
    gMarcIdxPara[1] = {{"05", "020a", "ISBN", 1}};
    struct Case {
        const char* code;
        bool expected;
    } const cases[] = {
        {"01", true}, {"05", false}, {"07", false}, {"09", false}, {"1", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BM_IsStopwordGroup(QString::fromUtf8(c.code)), c.expected) << c.code;
}

TEST_F(SearchTerms, stop_characters_stop_words_and_stop_strings_are_removed_in_that_order)
{
    // The first element is a comma-separated word list and the second a comma-separated list of
    // strings such as "(" and "《》". The characters of ".," and the quote are removed wherever they
    // stand.
    gStopword = {QStringLiteral("THE,OF,的"), QStringLiteral("(,), ［ ,《》"), QStringLiteral(".,"), QStringLiteral("\"")};
    struct Case {
        const char* term;
        const char* expected;
    } const cases[] = {
        {"THE HISTORY, OF (CHINA).", "HISTORY CHINA"},
        {"  the   history of  china ", "history china"},
        {"THE OF", ""},
        {"THE, OF.", ""},
        {"   ", ""},
        {"", ""},
        // A word is compared whole and in upper case: THEORY stays.
        {"THEORY OF \"FIELDS\"", "THEORY FIELDS"},
        // Each stop string on its own, a two-character one only whole.
        {"(A) ［B］ 《》C 《D", "A B］ C 《D"},
        // Removing a stop character may join two words into one.
        {"OF.THE", "OFTHE"},
        // What the stop strings leave is not trimmed again.
        {"HISTORY (", "HISTORY "},
        {"中国 的 历史", "中国 历史"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_RemoveStopwords(QString::fromUtf8(c.term))), c.expected) << c.term;
}

TEST_F(SearchTerms, a_lower_case_stop_word_list_drops_nothing)
{
    // The term is compared in upper case while the list is not, so a lower-case word never
    // matches; the upper-case list above drops lower-case words.
    gStopword = {QStringLiteral("the,of"), QString(), QString(), QString()};
    EXPECT_EQ(Str(BM_RemoveStopwords(QStringLiteral("the history of china"))), "the history of china");
}

TEST_F(SearchTerms, without_stop_words_a_term_is_only_trimmed_and_its_blanks_folded)
{
    EXPECT_EQ(Str(BM_RemoveStopwords(QStringLiteral("  A  B "))), "A B");
}

TEST_F(SearchTerms, the_kept_characters_fit_the_byte_limit_without_blanks_at_the_cut)
{
    // The result counts UTF-16 units: forty characters of two bytes each fit 60 bytes as 30
    // characters.
    const QString chinese40 = QString(40, QChar(0x4E2D));
    struct Case {
        QString text;
        qint16 limit;
        qint16 expected;
    } const cases[] = {
        {chinese40, 60, 30},
        {QStringLiteral("AB CD"), 3, 2},
        {QStringLiteral("ABC"), 3, 3},
        {QStringLiteral("AB"), 3, 3},
        {QString(), 60, 1},
        {QStringLiteral("A中"), 2, 1},
        {QStringLiteral("A中"), 3, 2},
        {QStringLiteral("中  文"), 3, 1},
        {QStringLiteral("中文"), 1, 0},
        {QStringLiteral("AB"), 0, 0},
        {QStringLiteral("  AB"), 1, 0},
        // A character beyond GBK takes four bytes and is never split.
        {QStringLiteral("A𠀀B"), 4, 1},
        {QStringLiteral("A𠀀B"), 5, 3},
        {QStringLiteral("A𠀀B"), 6, 4},
        // A lone surrogate cannot be sized: it counts two bytes.
        {QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BM_CharsWithinBytes(c.text, c.limit), c.expected) << Str(c.text) << " within " << c.limit;
}

TEST_F(SearchTerms, a_chinese_term_is_cut_to_the_index_terms_sixty_bytes_as_the_search_windows_cut_it)
{
    const QString zhong(1, QChar(0x4E2D));
    struct Case {
        QString term;
        QString kept;
    } const cases[] = {
        {zhong.repeated(31), zhong.repeated(30)},
        {zhong.repeated(29) + QStringLiteral("A") + zhong, zhong.repeated(29) + QStringLiteral("A")},
        {zhong.repeated(29) + QStringLiteral("AB"), zhong.repeated(29) + QStringLiteral("AB")},
        {zhong.repeated(29) + QStringLiteral(" ") + zhong, zhong.repeated(29)},
        {QStringLiteral("ISBN") + zhong.repeated(28), QStringLiteral("ISBN") + zhong.repeated(28)},
        {QStringLiteral("ISBN") + zhong.repeated(29), QStringLiteral("ISBN") + zhong.repeated(28)},
        {QString(61, u'A'), QString(60, u'A')},
    };
    for (const Case& c : cases) {
        // With the 60-byte limit, 31 two-byte characters (62 bytes) keep 30. With "ISBN" and 29 of
        // them (4 + 58 = 62 bytes), 28 are kept. With 29 of them, a blank and one more (61 bytes),
        // 29 are kept, because the blank at the cut is dropped.
        const QString kept = c.term.left(BM_CharsWithinBytes(c.term, gintIdxTermBytes));
        EXPECT_EQ(Str(kept), Str(c.kept)) << Str(c.term);
        EXPECT_LE(text::CodePageLength(kept), 60) << Str(c.term);
    }
}

TEST_F(SearchTerms, an_ean_becomes_the_hyphenated_term_the_index_holds)
{
    // 978 and the EAN check digit are dropped and an ISBN-10 check digit is computed. For
    // 750123456 the weighted sum 7×10+5×9+0×8+1×7+2×6+3×5+4×4+5×3+6×2 is 192, 192 mod 11 is 5, and
    // 11 − 5 gives 6. The publisher part is 5012 because its first digit is 5.
    struct Case {
        const char* ean;
        const char* expected;
    } const cases[] = {
        {"9787501234566", "7-5012-3456-6"},
        {"9780306406157", "0-306-40615-2"},
        // Publisher lengths 2 to 6 by the publisher's first digit.
        {"9787020002205", "7-02-000220-X"},
        {"9787115104271", "7-115-10427-1"},
        {"9787300000010", "7-300-00001-0"},
        {"9787800000001", "7-80000-000-1"},
        {"9787900000003", "7-900000-00-3"},
        // The EAN's own check digit is not looked at.
        {"9787501234560", "7-5012-3456-6"},
        // Not all digits: hyphenated, no check digit.
        {"97875012A4566", "7-5012-A456-"},
        {"978750123456X", "7-5012-3456-6"},
        // An ISSN.
        {"9770317847001", "0317-847"},
        // An ISBN beginning 979 has no 10-digit form.
        {"9791032700012", "9791032700012"},
        {"9798886451740", "9798886451740"},
        {"6901234567892", "6901234567892"},
        {"978750123456", "978750123456"},
        {"97875012345660", "97875012345660"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_EanToIsbn(QString::fromUtf8(c.ean))), c.expected) << c.ean;
}

TEST_F(SearchTerms, the_other_isbn_form_is_searched_without_its_check_digit)
{
    // An ISBN-10 becomes the 978 form and a 13-digit form becomes the 10-digit form, each without
    // its check digit; hyphens are kept where the term had them. Terms too short for either form
    // give an empty string.
    struct Case {
        const char* term;
        const char* expected;
    } const cases[] = {
        {"7-5012-3456-6", "978-7-5012-3456-"},
        {"978-7-5012-3456-6", "7-5012-3456-"},
        {"7501234566", "978750123456"},
        {"750123456X", "978750123456"},
        {"9787501234566", "750123456"},
        {"9770317847001", "0317847"},
        // An ISBN-13 beginning 979 has no ISBN-10 to search beside it.
        {"979-10-327-0001-2", ""},
        {"9791032700012", ""},
        {"7-5012-3456", ""},
        {"750123456", ""},
        {"97875012345", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(BM_IsbnSearchForm(QString::fromUtf8(c.term))), c.expected) << c.term;
}

TEST_F(SearchTerms, the_sql_literal_of_a_term_follows_the_storage)
{
    // Byte storage quotes the term and doubles each quote, and Unicode storage wraps
    // BM_UnistrEscape's output in unistr. A NUL or a lone surrogate gives '' in both.
    struct Case {
        bool unicode;
        QString term;
        const char* expected;
    } const cases[] = {
        {false, QStringLiteral("AB%"), "'AB%'"},
        {false, QStringLiteral("O'NEIL%"), "'O''NEIL%'"},
        {false, QStringLiteral("中文%"), "'中文%'"},
        {true, QStringLiteral("AB%"), "unistr('\\0041\\0042\\0025')"},
        {true, QStringLiteral("O'N"), "unistr('\\004F\\0027\\004E')"},
        {true, QStringLiteral("中%"), "unistr('\\4E2D\\0025')"},
        {true, QString(), "unistr('')"},
        // A term no index term can hold matches nothing in either storage.
        {false, QStringLiteral("AB") + QChar(u'\0'), "''"},
        {true, QStringLiteral("AB") + QChar(u'\0'), "''"},
        {false, QStringLiteral("AB") + QChar(0xD800), "''"},
        {true, QChar(0xDC00) + QStringLiteral("AB"), "''"},
    };
    for (const Case& c : cases) {
        gblnUnicodeMarc = c.unicode;
        EXPECT_EQ(Str(BM_SqlTextLiteral(c.term)), c.expected) << Str(c.term);
    }
}

class SearchPaths : public testsupport::WindowTest {
protected:
    // The folder the ini file is written to must exist before writePaths opens it.
    void SetUp() override { QDir(folder.path()).mkpath(QStringLiteral("CFG/BM/BaseParam")); }
    void TearDown() override
    {
        gSearchPath.clear();
        gintSearchPathCount = 0;
        WindowTest::TearDown();
    }

    // Written in the code page, as the installation's files are.
    void writePaths(const QString& entries)
    {
        // The file starts with its section header followed by the given entries; each entry is
        // key=name:code:number, with keys 001, 002 and so on.
        QFile file(folder.filePath(QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text::ToCodePage(QStringLiteral("[使用检索途径]\r\n") + entries));
    }

    // The list as the login leaves it: 21 entries, the first `count` in use.
    void loginList(qint16 count)
    {
        // Every code is "login" plus its index, so entries the loader did not touch stand out.
        gSearchPath.assign(21, SearchPath());
        for (int i = 0; i < 21; ++i)
            gSearchPath[static_cast<size_t>(i)] = {QStringLiteral("login%1").arg(i), QStringLiteral("name%1").arg(i), 0};
        gintSearchPathCount = count;
    }

    testsupport::TestClientFolder folder{QStringLiteral("[LIB-DATA]\r\n")};
};

TEST_F(SearchPaths, each_entry_gives_name_code_and_number_and_the_count_stays_as_the_login_set_it)
{
    loginList(2);
    // Key 004 is missing, so 005 is never read. The blanks around " 3 " are dropped, and the list
    // shrinks to the three entries read while the count keeps the login's 2.
    writePaths(QStringLiteral("001=题名:02:1\r\n002=索书号:91:0\r\n003=ISBN:05: 3 \r\n005=never:99:9\r\n"));
    EXPECT_TRUE(BM_LoadSearchPaths());
    EXPECT_EQ(gintSearchPathCount, 2);
    ASSERT_EQ(gSearchPath.size(), 3u) << "the list holds the keys read";
    EXPECT_EQ(Str(gSearchPath[0].Name), "题名");
    EXPECT_EQ(Str(gSearchPath[0].Code), "02");
    EXPECT_EQ(gSearchPath[0].Number, 1);
    EXPECT_EQ(Str(gSearchPath[1].Code), "91");
    EXPECT_EQ(Str(gSearchPath[2].Name), "ISBN");
    EXPECT_EQ(gSearchPath[2].Number, 3);
    EXPECT_TRUE(folder.logLines().isEmpty());
}

TEST_F(SearchPaths, missing_parts_are_empty_or_zero_and_more_than_21_entries_are_read)
{
    // A missing code or number reads as empty or 0, and a fourth part is ignored. Keys 005 to 030
    // carry the list past the login's 21 entries.
    QString entries = QStringLiteral("001=题名\r\n002=责任者:03\r\n003=主题词:04:\r\n004=丛编:07:2:extra\r\n");
    for (int i = 5; i <= 30; ++i)
        entries += QStringLiteral("%1=path%1:%1:%1\r\n").arg(i, 3, 10, QLatin1Char('0'));
    writePaths(entries);
    EXPECT_TRUE(BM_LoadSearchPaths());
    ASSERT_EQ(gSearchPath.size(), 30u);
    struct Expected {
        const char* name;
        const char* code;
        qint16 number;
    } const expected[] = {{"题名", "", 0}, {"责任者", "03", 0}, {"主题词", "04", 0}, {"丛编", "07", 2}, {"path005", "005", 5}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Str(gSearchPath[i].Name), expected[i].name) << i;
        EXPECT_EQ(Str(gSearchPath[i].Code), expected[i].code) << i;
        EXPECT_EQ(gSearchPath[i].Number, expected[i].number) << i;
    }
    EXPECT_EQ(Str(gSearchPath[29].Code), "030");
}

TEST_F(SearchPaths, without_a_first_key_the_list_is_left_alone)
{
    // A file with no entries, one whose first key is 002, and no file at all each leave the
    // login's list and still return true.
    for (const QString& entries : {QString(), QStringLiteral("002=题名:02:1\r\n")}) {
        loginList(3);
        writePaths(entries);
        EXPECT_TRUE(BM_LoadSearchPaths());
        ASSERT_EQ(gSearchPath.size(), 21u);
        EXPECT_EQ(Str(gSearchPath[0].Code), "login0");
    }
    loginList(3);
    QFile::remove(folder.filePath(QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini")));
    EXPECT_TRUE(BM_LoadSearchPaths());
    EXPECT_EQ(gSearchPath.size(), 21u);
}

TEST_F(SearchPaths, a_file_that_lost_entries_since_the_login_leaves_the_counted_entries_in_place)
{
    // Two entries are read, but the login counted four, so the list keeps four: entries 0 and 1
    // from the file, 2 and 3 from the login.
    loginList(4);
    writePaths(QStringLiteral("001=题名:02:1\r\n002=ISBN:05:0\r\n"));
    EXPECT_TRUE(BM_LoadSearchPaths());
    ASSERT_EQ(gSearchPath.size(), 4u) << "the windows list gintSearchPathCount entries";
    EXPECT_EQ(Str(gSearchPath[1].Code), "05");
    EXPECT_EQ(Str(gSearchPath[2].Code), "login2");
    EXPECT_EQ(Str(gSearchPath[3].Code), "login3");
}

TEST_F(SearchPaths, a_number_that_is_none_is_reported_and_logged_and_the_entries_before_it_stay)
{
    struct Case {
        const char* entry;
        const char* box;
    } const cases[] = {{"题名:02:one", "CM206"}, {"题名:02:40000", "CM205"}};
    for (const Case& c : cases) {
        loginList(1);
        writePaths(QStringLiteral("001=ISBN:05:0\r\n002=") + QString::fromUtf8(c.entry) +
                   QStringLiteral("\r\n003=丛编:07:1\r\n"));
        // The queued answer closes the expected box; its text is the box code the loader must
        // show.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QString::fromUtf8(c.box)});
        EXPECT_TRUE(BM_LoadSearchPaths()) << c.entry;
        // Reading stops at the bad second entry, so the list holds only 001 and the third entry is
        // never reached.
        ASSERT_EQ(gSearchPath.size(), 1u) << c.entry;
        EXPECT_EQ(Str(gSearchPath[0].Code), "05") << c.entry;
        const QStringList logged = folder.logLines();
        // The last two log lines are the error text and then the line naming the file.
        ASSERT_GE(logged.size(), 2) << c.entry;
        EXPECT_TRUE(logged[logged.size() - 2].endsWith(QStringLiteral(";初始化编目数据参数出错，请请恢复cfg\\bm\\baseparam。")))
            << Str(logged[logged.size() - 2]);
        EXPECT_TRUE(logged.back().contains(QStringLiteral(";文件出错在"))) << Str(logged.back());
        EXPECT_TRUE(logged.back().endsWith(QStringLiteral("BM_MarcIDX.ini"))) << Str(logged.back());
    }
}

}  // namespace
