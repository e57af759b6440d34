/*
 * Checks the settings store, where rt::SaveSetting, GetSetting and DeleteSetting keep text values
 * under an application, a section and a key inside rt::SettingsFolder(). Names match without
 * regard to case, and a missing key gives the default passed in. Reading creates nothing, an
 * application name cannot lead the file out of the folder, and the file is closed to group and
 * others. An empty section name is refused with error 5. The fixture points the store at a not yet
 * existing folder inside a fresh temporary folder.
 */
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Settings : public ::testing::Test {
protected:
    QTemporaryDir m_folder;
    // The store folder is only named, not made, so the first test can check that reading leaves it
    // absent.
    testsupport::ScopedEnvironment m_store{"VORLEX_SETTINGS_DIR", m_folder.path() + QStringLiteral("/store")};
};

TEST_F(Settings, a_missing_value_gives_the_default_and_a_saved_one_comes_back_as_written)
{
    // Nothing has been saved yet, so the default passed as the fourth argument comes back.
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Type"), QStringLiteral("False")),
              QStringLiteral("False"));
    EXPECT_FALSE(QDir(rt::SettingsFolder()).exists()) << "reading creates nothing";
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Type"), QStringLiteral("True"));
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Used"), QStringLiteral("1"));
    // Non-ASCII names, and a value holding '=', ';' and '/', must come back unchanged.
    rt::SaveSetting(QStringLiteral("流通"), QStringLiteral("窗口"), QStringLiteral("标题"), QStringLiteral("读者 = 1; a/b"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Type")), QStringLiteral("True"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Used")), QStringLiteral("1"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("流通"), QStringLiteral("窗口"), QStringLiteral("标题")), QStringLiteral("读者 = 1; a/b"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("Other"), QStringLiteral("BarReadRule"), QStringLiteral("Type"), QStringLiteral("x")),
              QStringLiteral("x")) << "each application name has its own values";
}

TEST_F(Settings, names_compare_in_any_case_and_an_overwrite_keeps_one_value)
{
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("BarReadRule"), QStringLiteral("Used"), QStringLiteral("1"));
    // The same names in other case overwrite the first value instead of adding a second key.
    rt::SaveSetting(QStringLiteral("lt"), QStringLiteral("BARREADRULE"), QStringLiteral("used"), QStringLiteral("0"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("Lt"), QStringLiteral("barreadrule"), QStringLiteral("USED")), QStringLiteral("0"));
}

TEST_F(Settings, a_key_or_a_whole_section_can_be_deleted)
{
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
    rt::SaveSetting(QStringLiteral("LT"), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2"));
    // The key is named in other case here too, and its neighbour B must survive.
    rt::DeleteSetting(QStringLiteral("LT"), QStringLiteral("s"), QStringLiteral("a"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("2"));
    // Without a key, the whole section is removed.
    rt::DeleteSetting(QStringLiteral("LT"), QStringLiteral("S"));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("LT"), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("gone")), QStringLiteral("gone"));
    // Deleting names that were never saved must not raise.
    rt::DeleteSetting(QStringLiteral("Never"), QStringLiteral("Saved"), QStringLiteral("Key"));
}

TEST_F(Settings, the_file_stays_in_the_settings_folder_and_only_its_owner_reads_it)
{
    // The '../' in the application name must not place a file beside the store folder. The value
    // must still be readable under that same name.
    rt::SaveSetting(QStringLiteral("../outside"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("outside.ini"))));
    EXPECT_EQ(rt::GetSetting(QStringLiteral("../outside"), QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v"));
    const QStringList files = QDir(rt::SettingsFolder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // Only the group and other bits are masked, so the owner's own bits do not affect the check.
    EXPECT_EQ(QFile::permissions(QDir(rt::SettingsFolder()).filePath(files.first())) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(Settings, an_empty_name_cannot_be_saved)
{
    // An error of another type is not caught here and fails the test.
    try {
        rt::SaveSetting(QStringLiteral("LT"), QString(), QStringLiteral("K"), QStringLiteral("v"));
        ADD_FAILURE() << "saved under an empty section";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), vbErr::InvalidProcedureCall);
    }
}

}  // namespace
