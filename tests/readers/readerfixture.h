#pragma once

// The library behind the reader look-up and reader information tests: two
// reader types, a lending grade, two departments, the messages and the code
// tables loaded, the clock pinned at 2026-12-01 09:30, a client folder for
// the daily log. Each test adds its readers through the fixture builder on a
// session of its own; the windows work on the client's session.

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/readersettings.h"
#include "core/startupreaders.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/ui/screen.h"
#include "readers/readerlookup.h"
#include "shell/currentreader.h"
#include "tests/support/fixtures.h"
#include "tests/support/gridclick.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

namespace readertest {

using testsupport::ClickCell;
using testsupport::Str;

class ReaderFixture : public testsupport::WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        database.run({
            "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('01', '本科生', '1')",
            "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('02', '教师', '1')",
            "INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('1', '普通', '1')",
            "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D01', '中文系', '1')",
            "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D02', '物理系', '1')",
        });
        database.connectClient();
        std::vector<std::vector<Variant>> messageRows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            messageRows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, messageRows);
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"1", "澜汐大学图书馆"}});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    }

    void TearDown() override
    {
        gstrCurCertId.clear();
        gstrRedrCertId.clear();
        gstrRedrBarcode.clear();
        gintAutoSeek = 0;
        gstrRedrIdList.clear();
        gstrRedrBarcodeList.clear();
        gintRedrListCount = 0;
        gintRedrSearchLoaded = 0;
        gintRedrPhotoOn = 0;
        gstrGeneralUrl.clear();
        gstrGeneralLibCode.clear();
        gintGeneralRedrType = 0;
        gstrVCardMode.clear();
        for (QString& caption : gstrRedrCaption)
            caption.clear();
        for (QString& caption : gstrRedrCertCaption)
            caption.clear();
        WindowTest::TearDown();
    }

    // The text a message code shows.
    static QString MessageText(const QString& code) { return LIB_GetMsgText(code); }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
};

}  // namespace readertest
