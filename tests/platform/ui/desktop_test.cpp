#include "platform/ui/desktop.h"
#include "tests/support/desktopopener.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The client closed while the opener still runs (it may run as long as the
// browser it started): the application object frees the opener's watch as
// it goes, and the opener runs on to its own end; nothing is said.
TEST(DesktopOpening, a_watch_freed_with_the_program_lets_a_running_opener_run_on)
{
    testsupport::DesktopOpener opener(testsupport::DesktopOpener::Kind::KeepsRunning);
    ASSERT_TRUE(ui::OpenUrlOrTell(QStringLiteral("https://www.vorlex.example/")));
    const QList<QProcess*> watches = opener.watches();
    ASSERT_EQ(watches.size(), 1) << "the application object holds the watch, to free it at its end";
    EXPECT_EQ(watches.front()->state(), QProcess::Running);
    // As the application object deletes it when the program ends.
    delete watches.front();
    opener.letGo();
    EXPECT_TRUE(opener.waitEnded()) << "the opener was ended with its watch";
    EXPECT_EQ(opener.opened(), QStringList{"https://www.vorlex.example/"});
}

}  // namespace
