#pragma once

// The demo library the login tests start from: this machine registered as
// TESTBOX at the main desk, and a worker AB12 whose number has letters and
// whose password ("Se/cr/et") has "/", with the login right, registered for
// TESTBOX.

#include "core/workerpassword.h"
#include "db/demolibrary.h"
#include "db/schema.h"
#include "tests/support/testdatabase.h"

#include <QDate>

namespace shelltest {

inline void BuildLoginLibrary(const testsupport::TestDatabase& database)
{
    auto session = database.connect();
    demo::CreateSchema(*session);
    demo::DemoOptions options;
    options.size = {20, 40, 60, 5};
    options.today = QDate(2026, 12, 1);
    options.workstations = {QStringLiteral("TESTBOX")};
    demo::GenerateDemoLibrary(*session, options);
    database.run({
        QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, password, wkr_flag, code2) VALUES ('AB12', '测试', '%1', '1', '0')")
            .arg(LIB_WorkerPasswordDigest(QStringLiteral("Se/cr/et"))),
        "INSERT INTO user_auth_lst (wkr_no, modu_code) VALUES ('AB12', '4025')",
        "INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('AB12', 'TESTBOX')",
    });
}

}  // namespace shelltest
