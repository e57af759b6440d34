/*
 * Checks the upgrade request and the cloud link. LIB_RunAutoUpdate writes ver.ini into CFG/Update
 * from system parameters 2 and 99, and asks the desktop to start the upgrade program when one is
 * installed. LIB_CloudName, LIB_CloudDigest and LIB_CloudAddress build the cloud address from
 * parameter 1 and the server date, and LIB_OpenCloud opens it. The fixture pins the server clock
 * so the digest repeats. It also swaps in a desktop handler that records each request and reports
 * success without acting, and restores the old handler afterwards.
 */
#include "core/config.h"
#include "core/libdb.h"
#include "core/upgrade.h"

#include "platform/db/procedures/serverclock.h"
#include "platform/text/codepage.h"
#include "platform/ui/desktop.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.connectClient();
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
        previous = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            requests.push_back(request);
            return true;
        });
    }
    void TearDown() override
    {
        ui::SetDesktopHandler(previous);
        testsupport::ResetClientState();
    }

    void parameters(const std::vector<std::vector<Variant>>& rows)
    {
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, rows);
    }

    QStringList requestLines() const
    {
        // The request file is read back in the code page and split at CRLF; a missing file gives
        // an empty list.
        QFile file(QDir(folder.filePath("CFG/Update")).filePath("ver.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return text::FromCodePage(file.readAll()).split("\r\n");
    }

    // An executable stub in the client folder is enough for the upgrade run to find a program to
    // start.
    void installProgram(const QString& name)
    {
        QFile program(folder.filePath(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{"[LIB-DATA]\r\n"};
    std::vector<ui::DesktopRequest> requests;
    ui::DesktopHandler previous;
};

TEST_F(Links, the_upgrade_request_names_the_service_and_the_version)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("CFG/Update"));
    struct Case {
        std::vector<std::vector<Variant>> parameters;
        QStringList lines;
    } const cases[] = {
        {{{"2", "https://service.example/lib"}, {"99", "1.0.26"}},
         {"[sys]", "url=https://service.example/lib/cloud", "locVer=1.0.26", "error=0", ""}},
        {{}, {"[sys]", "url=/cloud", "locVer=", "error=0", ""}},
    };
    // Parameter 2 with "/cloud" appended becomes the address and parameter 99 the local version.
    // Without parameters only the appended path remains. The trailing empty line comes from the
    // closing CRLF.
    for (const Case& c : cases) {
        parameters(c.parameters);
        EXPECT_EQ(LIB_RunAutoUpdate(), 0);
        EXPECT_EQ(requestLines(), c.lines);
    }
    EXPECT_TRUE(requests.empty()) << "no upgrade program is installed";

    // A start is requested only once a program exists, and it carries no arguments.
    installProgram("vorlex-update");
    EXPECT_EQ(LIB_RunAutoUpdate(), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, ui::DesktopRequest::Kind::StartProgram);
    EXPECT_EQ(Str(QFileInfo(requests[0].target).fileName()), "vorlex-update");
    EXPECT_TRUE(requests[0].arguments.isEmpty());
}

// Nothing creates CFG/Update here, so the run still returns 0 but writes no request and starts
// nothing.
TEST_F(Links, without_the_update_folder_nothing_is_written_or_started)
{
    installProgram("vorlex-update");
    EXPECT_EQ(LIB_RunAutoUpdate(), 0);
    EXPECT_TRUE(requestLines().isEmpty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(Links, the_cloud_address_carries_the_name_without_library_and_a_digest_of_the_day)
{
    // Both occurrences of 图书馆 are removed before encoding, leaving 示范大学, and each UTF-8 byte is
    // written as %XX.
    parameters({{"1", "示范图书馆大学图书馆"}});
    EXPECT_EQ(Str(LIB_CloudName()), "%E7%A4%BA%E8%8C%83%E5%A4%A7%E5%AD%A6") << "示范大学, every byte encoded";
    const QByteArray joined = text::ToCodePage(QStringLiteral("VLX-CLOUD-2026-KEY1") + QStringLiteral("示范大学") + "20261201");
    // The digest is the MD5 of the built-in key, the name and the server date as yyyymmdd, taken
    // in the code page; seven hex characters from index 3 are kept.
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Md5).toHex()).mid(3, 7);
    const QString today = LIB_CloudDigest();
    EXPECT_EQ(Str(today), Str(expected));
    EXPECT_EQ(Str(LIB_CloudDigest()), Str(today)) << "the same day, the same digest";
    // One second into the next day the date part changes, and so does the digest.
    db::ServerClock::Pin(QDateTime(QDate(2026, 12, 2), QTime(0, 0, 1)));
    EXPECT_NE(Str(LIB_CloudDigest()), Str(today));

    LIB_OpenCloud();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, ui::DesktopRequest::Kind::OpenUrl);
    EXPECT_EQ(Str(requests[0].target),
              Str("https://cloud.vorlex.example/visit.action?name=%E7%A4%BA%E8%8C%83%E5%A4%A7%E5%AD%A6&crc=" + LIB_CloudDigest()));
}

TEST_F(Links, an_english_name_is_encoded_byte_by_byte_and_the_key_and_page_are_settings)
{
    parameters({{"1", "Ab 1"}});
    // ASCII characters are encoded too, letters included.
    EXPECT_EQ(Str(LIB_CloudName()), "%41%62%20%31");
    const QString builtIn = LIB_CloudDigest();
    QFile ini(folder.filePath("vorlex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A [CLOUD] section in the configuration file replaces both the built-in key and the page.
    ini.write("[LIB-DATA]\r\n[CLOUD]\r\nKEY=another-key-of-19c\r\nURL=https://platform.example/v\r\n");
    ini.close();
    EXPECT_NE(Str(LIB_CloudDigest()), Str(builtIn));
    EXPECT_TRUE(LIB_CloudAddress().startsWith("https://platform.example/v?name=%41%62%20%31&crc="));
}

}  // namespace
