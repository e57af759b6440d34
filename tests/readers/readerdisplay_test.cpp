// How a reader is shown: card states, sex, the union card rule, and the
// reader windows' settings read from the configuration file.

#include "readers/readerdisplay.h"

#include "core/infowindow.h"
#include "core/readersettings.h"
#include "platform/text/inifile.h"
#include "platform/ui/grid.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Only the exact codes "0", "2" and "3" get their own texts. Every other code shows the valid
// text, including an empty code, a padded code such as " 0" or "2 ", an unknown "9" and "00".
TEST(ReaderDisplay, card_state_texts_compare_the_code_exactly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "注销"}, {"2", "挂失"}, {"3", "停借"}, {"1", "有效"}, {"", "有效"},
        {"9", "有效"}, {" 0", "有效"}, {"00", "有效"}, {"2 ", "有效"},
    };
    for (const auto& [flag, text] : cases)
        EXPECT_EQ(CertFlagText(QString::fromUtf8(flag)), QString::fromUtf8(text)) << flag;
}

// The match is exact and case-sensitive, so "m" and an empty code both show the female text.
TEST(ReaderDisplay, only_M_is_male)
{
    const std::pair<const char*, const char*> cases[] = {{"M", "男"}, {"F", "女"}, {"", "女"}, {"m", "女"}};
    for (const auto& [sex, text] : cases)
        EXPECT_EQ(ReaderSexText(QString::fromUtf8(sex)), QString::fromUtf8(text)) << sex;
}

TEST(ReaderDisplay, the_reader_query_orders_the_cards_for_the_current_one)
{
    // The single quote in the id must come out doubled in the SQL literal, as 'R''1'.
    const QString sql = ReaderQueryText(QStringLiteral("R'1"));
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE reader.cert_id='R''1'")));
    // The cards come sorted by card flag, then by operation date, both descending, so the top row
    // is the current card.
    EXPECT_TRUE(sql.endsWith(QStringLiteral("ORDER BY reader_cert.cert_flag DESC,reader_cert.oper_date desc")));
    // The batch query puts the already-quoted list into the IN clause unchanged.
    EXPECT_TRUE(ReaderBatchQueryText(QStringLiteral("'A','B'")).contains(QStringLiteral("reader.cert_id IN ('A','B')")));
}

// Each case sets the three union globals, gives the arguments for UnionCardId, and gives the
// expected id. nullopt means no union card opens.
struct UnionCase {
    const char* label;
    const char* url;
    const char* libCode;
    qint16 unionType;
    const char* code02;
    const char* typeCode;
    std::optional<const char*> id;
};

TEST(ReaderDisplay, the_union_card_opens_for_a_code02_of_this_library)
{
    // "U123-" gives "U123" because its only dash ends the code. A lone "-" gives an empty id
    // rather than none. Once gstrGeneralLibCode is "L09", "U123-L09" also gives "U123". When an
    // address is set and the type code "07" matches union type 7, the passed reader id "R7" is
    // returned instead.
    const UnionCase cases[] = {
        {"first dash at the end", "", "", 0, "U123-", "01", "U123"},
        {"text after the dash", "", "", 0, "U123-L09", "01", std::nullopt},
        {"empty", "", "", 0, "", "01", std::nullopt},
        {"no dash", "", "", 0, "U123", "01", std::nullopt},
        {"a dash alone", "", "", 0, "-", "01", ""},
        {"two dashes, the first ends nothing", "", "", 0, "U1-2-", "01", std::nullopt},
        {"this library's code set", "", "L09", 0, "U123-L09", "01", "U123"},
        {"union readers by type, address set", "http://union", "", 7, "U123-L09", "07", "R7"},
        {"union type but no address", "", "", 7, "U123-L09", "07", std::nullopt},
        {"address set, another type", "http://union", "", 7, "U123-", "01", "U123"},
    };
    for (const UnionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // UnionCardId reads these globals, so each case sets all three before the call.
        gstrGeneralUrl = QString::fromLatin1(c.url);
        gstrGeneralLibCode = QString::fromLatin1(c.libCode);
        gintGeneralRedrType = c.unionType;
        const auto id = UnionCardId(QString::fromLatin1(c.code02), QString::fromLatin1(c.typeCode), QStringLiteral("R7"));
        ASSERT_EQ(id.has_value(), c.id.has_value());
        if (c.id) {
            EXPECT_EQ(*id, QString::fromLatin1(*c.id));
        }
    }
    // Resetting the globals keeps later tests from seeing this test's union settings.
    gstrGeneralUrl.clear();
    gstrGeneralLibCode.clear();
    gintGeneralRedrType = 0;
}

TEST(ReaderSettings, the_eight_settings_come_from_the_reader_section_and_stay_empty_without_it)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("vorlex.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // gintGeneralRedrType is written as "07" so the test checks that it is read as the number
        // 7.
        file.write("[READER]\ngintRedrPhotoOn=1\ngstrGeneralUrl=http://union.example\ngstrGeneralLibCode=L09\n"
                   "gintGeneralRedrType=07\ngstrVCardMode=2\ngstrVCardServer=http://card\ngstrVCardPrefix=VC\n"
                   "gintCardObjOn=1\n");
    }
    ReadReaderSettings(text::IniFile(path));
    EXPECT_EQ(gintRedrPhotoOn, 1);
    EXPECT_EQ(gstrGeneralUrl, QStringLiteral("http://union.example"));
    EXPECT_EQ(gstrGeneralLibCode, QStringLiteral("L09"));
    EXPECT_EQ(gintGeneralRedrType, 7);
    EXPECT_EQ(gstrVCardMode, QStringLiteral("2"));
    EXPECT_EQ(gstrVCardServer, QStringLiteral("http://card"));
    EXPECT_EQ(gstrVCardPrefix, QStringLiteral("VC"));
    EXPECT_EQ(gintCardObjOn, 1);

    // Reading a missing file sets all eight settings back to zero or empty. Values from the
    // earlier read are not kept.
    ReadReaderSettings(text::IniFile(folder.filePath(QStringLiteral("missing.ini"))));
    EXPECT_EQ(gintRedrPhotoOn, 0);
    EXPECT_EQ(gstrGeneralUrl, QString());
    EXPECT_EQ(gstrGeneralLibCode, QString());
    EXPECT_EQ(gintGeneralRedrType, 0);
    EXPECT_EQ(gstrVCardMode, QString());
    EXPECT_EQ(gstrVCardServer, QString());
    EXPECT_EQ(gstrVCardPrefix, QString());
    EXPECT_EQ(gintCardObjOn, 0);
}

TEST(InfoWindow, only_the_corner_cell_opens_the_column_menu)
{
    ui::Grid grid(ui::GridKind::Flex);
    grid.SetRows(3);
    grid.SetCols(3);
    grid.SetColWidth(0, 300);
    // Column 0 and row 0 are both 300 wide, so the corner covers x and y from 0 through 299. A
    // point at 300 on either axis already falls in the next cell.
    grid.SetRowHeight(0, 300);
    const struct {
        int x;
        int y;
        bool corner;
    } cases[] = {{0, 0, true}, {299, 299, true}, {300, 100, false}, {100, 300, false}, {1000, 1000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(InCornerCell(grid, c.x, c.y), c.corner) << c.x << "," << c.y;
}

}  // namespace
