#pragma once

// The base of every test that drives windows. The windows run headless (the
// test main chooses the offscreen platform when no display is set); here each
// test gets:
//   - the scripted message seam installed, so every box and modal window is
//     answered from the test's script (messages.queueAnswer, queueModal ...);
//   - per-user settings and the runtime folder (the module switch's sockets)
//     in temporary folders of its own, so no test reads or writes another's
//     or the person's running it;
//   - at TearDown: every window still loaded destroyed, a failure for any box
//     nobody expected or any step of the script left unused, and the client's
//     process-wide state (session, error record, clock) put back.
// A suite with state of its own overrides SetUp/TearDown and calls these
// first (SetUp) or last (TearDown).

#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

class WindowTest : public ::testing::Test {
protected:
    WindowTest() { messages.setWaitCheck(&LibraryLockedWhileWaiting); }

    void SetUp() override {}

    void TearDown() override
    {
        DestroyLoadedForms();
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        ResetClientState();
    }

    QTemporaryDir settings;
    ScopedEnvironment settingsFolder{"VORLEX_SETTINGS_DIR", settings.path()};
    QTemporaryDir runtime;
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", runtime.path()};
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
};

}  // namespace testsupport
