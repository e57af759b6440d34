#pragma once

// The demo library the login tests start from: this machine registered as
// TESTBOX at the main desk, and a worker AB12 whose number has letters and
// whose password ("Se/cr/et") has "/", with the login right, registered for
// TESTBOX.

#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "tests/support/testdatabase.h"

#include <QDate>

namespace shelltest {

inline void BuildLoginLibrary(const testsupport::TestDatabase& database)
{
    auto session = database.connect();
    database.createSchema(*session);
    demo::DemoOptions options;
    options.size = {20, 40, 60, 5};
    options.today = QDate(2026, 12, 1);
    options.workstations = {QStringLiteral("TESTBOX")};
    demo::GenerateDemoLibrary(*session, options);
    demo::FixtureBuilder(*session, options.today)
        .AddWorker({.number = "AB12", .name = "测试", .password = "Se/cr/et", .rights = {"4025"}, .computers = {"TESTBOX"}});
}

}  // namespace shelltest
