#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/db/rowset.h"

namespace testsupport {
void SetBackendFromArguments(int argc, char** argv);
db::Backend CurrentBackend();
}

// One main for every test binary: a headless application (test discovery runs
// the binary without the test environment, so the platform falls back to
// offscreen here), the backend chosen by --backend=, then GoogleTest.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::SetBackendFromArguments(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Suites named "...OnPostgres" or "...OnSqlite" belong to one backend only,
    // also when the binary is run by hand.
    const std::string other = testsupport::CurrentBackend() == db::Backend::Postgres ? "*OnSqlite.*" : "*OnPostgres.*";
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" + other : ":" + other;
    GTEST_FLAG_SET(filter, filter);
    return RUN_ALL_TESTS();
}
