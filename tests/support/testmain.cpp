#include "core/application.h"
#include "platform/db/rowset.h"
#include "platform/ui/scriptedmessages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {
bool ChooseXServer(int argc, char** argv);
void SetBackendFromArguments(int argc, char** argv);
db::Backend CurrentBackend();
}

namespace {

// Every box a test did not ask for is a fault of the code under test: it is
// answered at once (never shown, so no test waits for a person) and fails the
// test that caused it.
class UnexpectedBoxes : public ::testing::EmptyTestEventListener {
public:
    explicit UnexpectedBoxes(ui::ScriptedMessages& guard) : m_guard(guard) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_messages = m_guard.messages().size();
        m_inputs = m_guard.inputs().size();
        m_dialogs = m_guard.dialogs().size();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (size_t i = m_messages; i < m_guard.messages().size(); ++i) {
            const ui::MessageRequest& box = m_guard.messages()[i];
            ADD_FAILURE() << "a message box nobody expected: code \"" << box.code.toStdString() << "\", text \""
                          << box.text.toStdString() << "\"";
        }
        for (size_t i = m_inputs; i < m_guard.inputs().size(); ++i)
            ADD_FAILURE() << "an input box nobody expected: " << m_guard.inputs()[i].prompt.toStdString();
        for (size_t i = m_dialogs; i < m_guard.dialogs().size(); ++i)
            ADD_FAILURE() << "a modal window nobody expected: " << m_guard.dialogs()[i].objectName.toStdString();
    }

private:
    ui::ScriptedMessages& m_guard;
    size_t m_messages = 0;
    size_t m_inputs = 0;
    size_t m_dialogs = 0;
};

}  // namespace

// "--x-server=bare" or "--x-server=wm" runs the binary on the X server that
// scripts/test started for that run (VORLEX_TEST_DISPLAY, or
// VORLEX_TEST_DISPLAY_WM where a window manager runs) with the real xcb
// platform. The listing that registers the tests needs no server; a run
// without one fails at once rather than pass on the offscreen platform.
bool testsupport::ChooseXServer(int argc, char** argv)
{
    const char* variable = nullptr;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--x-server=bare")
            variable = "VORLEX_TEST_DISPLAY";
        else if (argument == "--x-server=wm")
            variable = "VORLEX_TEST_DISPLAY_WM";
        else if (argument.startsWith("--gtest_list_tests"))
            listing = true;
    }
    if (!variable || listing)
        return true;
    const QByteArray display = qgetenv(variable);
    if (display.isEmpty()) {
        std::fprintf(stderr, "%s is not set: the display tests run on the X server that scripts/test starts\n", variable);
        return false;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// One main for every test binary: the program's headless application object (test discovery runs
// the binary without the test environment, so the platform falls back to
// offscreen here), the backend chosen by --backend=, the guard against boxes
// nobody expected, then GoogleTest.
int main(int argc, char** argv)
{
    if (!testsupport::ChooseXServer(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nor the runtime folder of the person running it (where the suite's
    // modules find each other), and none is looked for before the
    // application object is made; the window tests give each test its own.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    VorlexApplication app(argc, argv);
    // No test reads or writes the settings of the person running it.
    QTemporaryDir settings;
    qputenv("VORLEX_SETTINGS_DIR", settings.path().toLocal8Bit());
    testsupport::SetBackendFromArguments(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Suites named "...OnPostgres" or "...OnSqlite" belong to one backend only,
    // also when the binary is run by hand. The listing that registers the
    // tests is left whole: it runs without a backend, and the registration
    // picks each backend's suites itself.
    if (!GTEST_FLAG_GET(list_tests)) {
        const std::string other = testsupport::CurrentBackend() == db::Backend::Postgres ? "*OnSqlite.*" : "*OnPostgres.*";
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-" + other : ":" + other;
        GTEST_FLAG_SET(filter, filter);
    }

    ui::ScriptedMessages guard;
    ui::ScopedMessageSeam installed(guard);
    // The guard reports before the printer writes the test's verdict.
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new UnexpectedBoxes(guard));
    if (printer)
        listeners.Append(printer);
    return RUN_ALL_TESTS();
}
