#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {
void SetBackendFromArguments(int argc, char** argv);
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
    return RUN_ALL_TESTS();
}
