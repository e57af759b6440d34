#pragma once

// The operation-log search's tests: worker 0001 (李强) at workstation
// DESK-A01, a small library with a copy, a title, readers and log types of
// several business types, and the log rows each test adds through the
// fixture builder on a session of its own; the window works on the client's
// session.

#include "core/codetables.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "logstat/frmLogSearch.h"
#include "logstat/logfilterpanel.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/ui/grid.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace logtest {

using testsupport::Str;

class LogSearchFixture : public testsupport::WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        library.AddLocation({.code = "A01", .name = "总馆借书处", .campus = "01"});
        library.AddWorker({.number = "0001", .name = "李强"});
        library.AddWorker({.number = "0002", .name = "王芳"});
        library.AddWorkstation("DESK-A01", "A01");
        library.AddWorkstation("DESK-B01", "A01");
        library.AddLogType({.code = "41001", .name = "借书", .dataNames = {"馆藏地", "应还日期"}});
        library.AddLogType({.code = "41002", .name = "还书", .dataNames = {"馆藏地", "超期天数"}});
        library.AddLogType({.code = "44001", .name = "委托申请", .dataNames = {"馆藏地", "索书号"}});
        library.AddLogType({.code = "42012", .name = "超期罚款处理", .dataNames = {"", "票据号", ""}});
        library.AddLogType({.code = "61001", .name = "登录"});
        library.AddLogType({.code = "71001", .name = "统计报表", .dataNames = {"报表"}});
        library.AddLogType({.code = "11001", .name = "订购", .dataNames = {"订购号", "书商"}});
        database.run({
            "INSERT INTO doc_type_code (doc_type_code, doc_type_name, doc_type_prop, doc_type_sort, code_use_flag) "
            "VALUES ('01', '中文图书', '1', 1, '1')",
            "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('01', '本科生', '1')",
            "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D1', '计算机学院', '1')",
        });
        database.connectClient();
        std::vector<std::vector<Variant>> messageRows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            messageRows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, messageRows);
        gstrWorkerNo = "0001";
        gstrLocation = "A01";
        gstrComputerName = "DESK-A01";
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
    }

    void TearDown() override
    {
        if (window)
            LIB_UnloadForm(window);
        testsupport::DeleteLaterNow();
        logstat::LogSearchBatchSize() = {};
        WindowTest::TearDown();
    }

    // The window as the main window opens it: built, given the head, shown.
    frmLogSearch& open(const QString& head = QStringLiteral("4"))
    {
        window = new frmLogSearch;
        window->SetStatisticsHead(head);
        window->show();
        return *window;
    }

    logstat::LogFilterPanel& panel() { return *window->fraCondition; }

    // The search over the days given (from and to counted back from the
    // library's today), as the worker presses 查询.
    qint16 search(int fromDaysAgo, int toDaysAgo)
    {
        panel().DTPicker1[0]->setDate(library.Today().addDays(-fromDaysAgo));
        panel().DTPicker1[1]->setDate(library.Today().addDays(-toDaysAgo));
        return window->SearchLog();
    }

    // A list's entries, "|" between them.
    static std::string entries(const QComboBox& list)
    {
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items << list.itemText(i);
        return Str(items.join(u'|'));
    }

    // The data rows of spdLog, a line each, "|" between columns 1 to 12.
    std::string logRows()
    {
        std::string text;
        for (int row = 1; row <= window->spdLog->MaxRows(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 12; ++col)
                cells << window->spdLog->TextMatrix(row, col);
            text += Str(cells.join(u'|')) + "\n";
        }
        return text;
    }

    // The detail pane's values: column 2, "/" and column 4, rows 1 to 7.
    std::string pane()
    {
        QStringList title;
        QStringList reader;
        for (int row = 1; row <= 7; ++row) {
            title << window->spdInfo->TextMatrix(row, 2);
            reader << window->spdInfo->TextMatrix(row, 4);
        }
        return Str(title.join(u'|') + " / " + reader.join(u'|'));
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    QPointer<frmLogSearch> window;
};

}  // namespace logtest
