/*
 * Checks rt::EnsureRuntimeFolder, which keeps a runtime folder already named in XDG_RUNTIME_DIR.
 * Otherwise it makes runtime-<user> under TMPDIR with mode 0700, names it in XDG_RUNTIME_DIR and
 * finds it again on a later call. An entry already at that path is taken only when it is a real
 * folder, which is then set to 0700. A link or a file gives an empty result and leaves the
 * variable empty. The fixture points TMPDIR at a fresh temporary folder and clears XDG_RUNTIME_DIR
 * for each test.
 */
#include "platform/runtime/runtimefolder.h"

#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ScopedEnvironment;

using testsupport::Str;

// The folder's permission bits, or -1 when it is not a real folder.
int folderMode(const QString& path)
{
    // lstat is used rather than stat, so a link to a folder is seen as a link and reported as -1.
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return -1;
    return static_cast<int>(status.st_mode & 0777);
}

// temporary is declared before the environment members, so its folder exists when TMPDIR is set
// from its path.
class RuntimeFolder : public ::testing::Test {
protected:
    QTemporaryDir temporary;
    ScopedEnvironment temporaryFolder{"TMPDIR", temporary.path()};
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", QString()};
    // expected is the path the function must pick when no session folder is named.
    const QString expected = QDir(temporary.path()).filePath(QStringLiteral("runtime-") +
                                                             QFile::decodeName(getpwuid(getuid())->pw_name));
};

TEST_F(RuntimeFolder, a_runtime_folder_the_session_names_is_kept)
{
    QTemporaryDir session;
    // The variable is named before the call, so the function must return the session folder as it
    // is and make nothing under TMPDIR.
    ScopedEnvironment named{"XDG_RUNTIME_DIR", session.path()};
    EXPECT_EQ(Str(rt::EnsureRuntimeFolder()), Str(session.path()));
    EXPECT_EQ(Str(qEnvironmentVariable("XDG_RUNTIME_DIR")), Str(session.path()));
    EXPECT_FALSE(QFileInfo::exists(expected));
}

TEST_F(RuntimeFolder, without_one_the_users_private_folder_is_made_and_named_and_taken_again)
{
    EXPECT_EQ(Str(rt::EnsureRuntimeFolder()), Str(expected));
    EXPECT_EQ(Str(qEnvironmentVariable("XDG_RUNTIME_DIR")), Str(expected));
    EXPECT_EQ(folderMode(expected), 0700);

    // The next start finds it there.
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    // With the variable cleared, the folder made by the first call must be found and kept at 0700.
    EXPECT_EQ(Str(rt::EnsureRuntimeFolder()), Str(expected));
    EXPECT_EQ(folderMode(expected), 0700);
}

// Each case lays one kind of entry at the expected path, clears the variable, and checks whether
// the function takes the entry or refuses it.
TEST_F(RuntimeFolder, what_already_lies_at_that_name_is_taken_only_when_it_is_the_users_own_folder)
{
    QTemporaryDir elsewhere;
    struct Case {
        const char* what;
        std::function<void()> lay;
        bool taken;
    } const cases[] = {
        {"the user's folder open to others", [&] { ASSERT_EQ(mkdir(QFile::encodeName(expected).constData(), 0755), 0); },
         true},
        {"a link to a folder",
         [&] { ASSERT_TRUE(QFile::link(elsewhere.path(), expected)); }, false},
        {"a file",
         [&] {
             QFile file(expected);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This clears what the previous case laid: a file or link through remove, a folder through
        // removeRecursively.
        QFile::remove(expected);
        QDir(expected).removeRecursively();
        c.lay();
        // The variable is cleared so the function has to look at the laid entry instead of a name
        // from the last case.
        qputenv("XDG_RUNTIME_DIR", QByteArray());
        const QString folder = rt::EnsureRuntimeFolder();
        if (c.taken) {
            EXPECT_EQ(Str(folder), Str(expected));
            // The folder laid with 0755 must come back narrowed to 0700.
            EXPECT_EQ(folderMode(expected), 0700);
            EXPECT_EQ(Str(qEnvironmentVariable("XDG_RUNTIME_DIR")), Str(expected));
        } else {
            EXPECT_EQ(Str(folder), "");
            EXPECT_TRUE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
        }
    }
    QFile::remove(expected);
}

}  // namespace
