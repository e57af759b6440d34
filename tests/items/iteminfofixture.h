#pragma once

// The item information window over a test library of either backend, for
// the tests of its tabs and its MARC index search dialog: the client state
// of bookinfoclient.h, the code tables loaded, and the search paths 题名 02, 责任者 03, ISBN 05, 索书号 91, 财产号 92, 条码号 93.

#include "core/codetables.h"
#include "core/config.h"
#include "core/formhelpers.h"
#include "core/messages.h"
#include "core/startupreaders.h"
#include "core/unicodemarc.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "items/bookhits.h"
#include "items/frmBookInfo.h"
#include "marc/marcpara.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "tests/items/bookinfoclient.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QComboBox>
#include <QDateTime>
#include <QPointer>

#include <memory>
#include <string>

namespace itemtests {

using testsupport::Str;

struct Path {
    const char* name;
    const char* code;
};
inline constexpr Path kPaths[] = {{"题名", "02"},   {"责任者", "03"}, {"ISBN", "05"},
                                  {"索书号", "91"}, {"财产号", "92"}, {"条码号", "93"}};
inline int PathIndex(const char* code)
{
    for (int i = 0; i < static_cast<int>(std::size(kPaths)); ++i) {
        if (QLatin1String(kPaths[i].code) == QLatin1String(code))
            return i;
    }
    return -1;
}

class ItemWindowTest : public testsupport::WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        database.connectClient();
        bookinfotest::PrepareClient();
        gSearchPath.clear();
        for (const Path& path : kPaths)
            gSearchPath.push_back({QString::fromLatin1(path.code), QString::fromUtf8(path.name), 0});
        gintSearchPathCount = static_cast<qint16>(gSearchPath.size());
    }

    void TearDown() override
    {
        if (window)
            LIB_UnloadForm(window);
        gSearchPath.clear();
        gintSearchPathCount = 0;
        gStopword = {};
        gMarcIdxPara = {};
        gvarBookHits = SelectResult();
        WindowTest::TearDown();
    }

    // Opened once, after the test's rows are in (the code tables are read
    // then); later calls keep the window as the test left it.
    frmBookInfo& open()
    {
        if (!window) {
            EXPECT_EQ(LoadBaseCodeTables(), 0);
            window = new frmBookInfo;
            window->hitListFeed.progress.after.reset();
            window->pInitialize();
            if (window && !window->IsUnloaded())
                window->show();
        }
        return *window;
    }

    void choosePath(const char* code)
    {
        const int index = PathIndex(code);
        window->cboQuickSearch->setCurrentIndex(index);
        emit window->cboQuickSearch->activated(index);
    }

    // The tab of the key shown for the title, as the tab strip loads it.
    ui::Grid& showTab(const QString& marcNo, const QString& key)
    {
        open();
        window->m_strMarcNo = marcNo;
        window->tbsBookInfo->Select(key);
        return *window->vsInfo;
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    QPointer<frmBookInfo> window;
};

}  // namespace itemtests
