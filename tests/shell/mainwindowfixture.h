#pragma once

// The main window as the login leaves it: a fresh database with the
// workstation's location and the worker, the session open, the base data
// and the worker's rights loaded, per-user settings and the module switch's
// sockets in temporary folders, and every message box answered by script.

#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/procedures/serverclock.h"
#include "shell/frmMain.h"
#include "tests/support/fixtures.h"
#include "tests/support/windowtest.h"

#include <memory>

namespace shelltest {

// A suite that needs more rows or state runs this SetUp or TearDown first and
// then its own statements.
class MainWindowFixture : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema();
        library().AddLocation({.code = "A01", .name = "总馆借书处", .campus = "C1"});
        library().AddWorker({.number = "0002", .name = "李强", .password = "2345"});
        database.run({"INSERT INTO hanzi (hz, py) VALUES ('汐', 'xi')"});
        database.connectClient();
        std::vector<std::vector<Variant>> rows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            rows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, rows);
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"},
                                                {{"1", "澜汐大学图书馆"}, {"2", "http://opac.example.edu.cn/opac"}});
        gvarLocation = testsupport::MakeResult({"location", "location_name"}, {{"A01", "总馆借书处"}});
        gstrWorkerNo = "0002";
        gstrWorkerPwd = "2345";
        gstrLocation = "A01";
        gstrComputerName = "DESK-A01";
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    }


    frmMain* loadMain()
    {
        auto* main = new frmMain;
        EXPECT_TRUE(main->Load());
        main->show();
        return main;
    }

    // Closes the main window as the worker does, confirming the question.
    void closeMain(frmMain& main)
    {
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "QCM000"});
        main.close();
        testsupport::DeleteLaterNow();
    }

    // The rows a test adds to the library, on a session of the fixture's own.
    demo::FixtureBuilder& library()
    {
        if (!m_library) {
            m_librarySession = database.connect();
            m_library = std::make_unique<demo::FixtureBuilder>(*m_librarySession, QDate(2026, 12, 1));
        }
        return *m_library;
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};

private:
    std::shared_ptr<db::Connection> m_librarySession;
    std::unique_ptr<demo::FixtureBuilder> m_library;
};

}  // namespace shelltest
