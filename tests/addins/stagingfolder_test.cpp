/*
 * Checks how install staging folders are named, made and cleared. StagingFolder::Make creates a
 * folder with a generated name and a lock file beside it, and dropping the object removes both
 * along with anything put inside. RemoveLeftStagingFolders deletes what interrupted installs left.
 * SetLeftStagingFoldersAside renames such folders to a .removing name at once and deletes them
 * later, once the event loop runs. Leftovers come from addintest::CutInstallStage, which leaves a
 * folder and its lock as a cut-off install would. Each check compares a sorted list of a folder's
 * entries, so hidden names count and directory order does not.
 */
#include "addins/stagingfolder.h"
#include "tests/addins/cutinstall.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

QStringList entries(const QString& folder)
{
    // Hidden is needed because every staging name starts with a dot; sorting makes the list
    // comparable with a sorted expectation.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void put(const QString& path, const QByteArray& bytes = "x")
{
    // The parent folders are made first. A failing ASSERT only returns from this helper, so the
    // calling test runs on with the failure recorded.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(StagingFolderNames, are_the_install_prefix_and_six_letters_or_digits_with_or_without_the_lock)
{
    struct Case {
        const char* name;
        bool staging;
    };
    // Accepted: the exact lower-case prefix .install-, then six letters or digits, then optionally
    // .lock or .removing but not both. Three or seven characters, a punctuation mark, another
    // prefix, an upper-case prefix or a second suffix all fail.
    const Case cases[] = {
        {".install-AbC123", true},
        {".install-AbC123.lock", true},
        {".install-AbC123.removing", true},
        {".install-AbC123.lock.removing", false},
        {".install-abc", false},
        {".install-ABCDEFG", false},
        {".install-ABCDE!", false},
        {"install-ABCDEF", false},
        {".installer-ABCDEF", false},
        {".install-ABCDEF.lock.rmlock", false},
        {".INSTALL-ABCDEF", false},
        {"divo.vorlex.zi4.a.1", false},
        {"sample", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStagingName(QString::fromLatin1(c.name)), c.staging) << c.name;
}

TEST(StagingFolder, is_made_beside_its_lock_and_goes_with_what_it_holds_and_the_lock_when_dropped)
{
    QTemporaryDir root;
    QString name;
    {
        const std::unique_ptr<StagingFolder> stage = StagingFolder::Make(root.path());
        ASSERT_NE(stage, nullptr);
        name = QFileInfo(stage->path()).fileName();
        EXPECT_TRUE(IsStagingName(name)) << Str(name);
        EXPECT_TRUE(QFileInfo(stage->path()).isDir());
        // While stage lives, its folder and lock sit side by side under root and nothing else is
        // there.
        EXPECT_EQ(entries(root.path()), (QStringList{name, name + QStringLiteral(".lock")}));
        put(stage->path() + QStringLiteral("/sample/addin.xml"), "<addin id=\"x\"/>");
        // Another start meanwhile leaves a running install's folder alone.
        RemoveLeftStagingFolders(root.path());
        EXPECT_TRUE(QFileInfo::exists(stage->path() + QStringLiteral("/sample/addin.xml")));
    }
    // Leaving the block destroys stage, which removes the folder with the descriptor put into it
    // and the lock, leaving root empty.
    EXPECT_EQ(entries(root.path()), QStringList());
}

TEST(StagingFolder, only_what_cut_installs_left_is_removed_and_never_through_a_link)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    put(outside.filePath(QStringLiteral("keep.txt")));

    const QString left = addintest::CutInstallStage(root.path());
    ASSERT_FALSE(left.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(left + QStringLiteral(".lock")));
    put(left + QStringLiteral("/addin.xml"), "<addin id=\"left\"/>");
    // A lock whose folder is gone already.
    const QString lockOnly = addintest::CutInstallStage(root.path());
    // Removing the folder leaves just the lock of this second leftover, which the sweep must clear
    // as well.
    ASSERT_TRUE(QDir(lockOnly).removeRecursively());
    // A folder without a lock, as an install that kept none left it.
    put(root.filePath(QStringLiteral(".install-noLock/deep/addin.xml")));

    const std::unique_ptr<StagingFolder> running = StagingFolder::Make(root.path());
    ASSERT_NE(running, nullptr);
    const QString runningName = QFileInfo(running->path()).fileName();
    // A link with a staging name to a folder outside root; the sweep must neither follow nor
    // delete it, and keep.txt surviving shows it was not followed.
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral(".install-Linked"))));
    put(root.filePath(QStringLiteral(".install-AFile1")));
    put(root.filePath(QStringLiteral(".install-abc/addin.xml")));
    put(root.filePath(QStringLiteral("sample/addin.xml")));

    // Removed: left and its lock, the lone lock, and .install-noLock with its subfolders. Kept: a
    // plain file and a link that carry staging names, a name with only three letters, the running
    // install's pair and an ordinary folder.
    RemoveLeftStagingFolders(root.path());
    QStringList kept{QStringLiteral(".install-AFile1"), QStringLiteral(".install-Linked"), QStringLiteral(".install-abc"),
                     runningName, runningName + QStringLiteral(".lock"), QStringLiteral("sample")};
    kept.sort();
    EXPECT_EQ(entries(root.path()), kept);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral(".install-Linked"))).isSymLink());
    EXPECT_EQ(entries(outside.path()), QStringList{QStringLiteral("keep.txt")});
}

// A start sets a cut install's folder aside at once and removes it only
// once its own work is done and the event loop runs.
TEST(StagingFolder, a_start_sets_what_cut_installs_left_aside_and_removes_it_once_the_event_loop_runs)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    put(outside.filePath(QStringLiteral("keep.txt")));
    const QString left = addintest::CutInstallStage(root.path());
    ASSERT_FALSE(left.isEmpty());
    put(left + QStringLiteral("/deep/addin.xml"), "<addin id=\"left\"/>");
    const QString name = QFileInfo(left).fileName();
    // Set aside by an earlier start that ended before it was removed.
    put(root.filePath(QStringLiteral(".install-Earlie.removing/addin.xml")));
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral(".install-Linked.removing"))));
    const std::unique_ptr<StagingFolder> running = StagingFolder::Make(root.path());
    ASSERT_NE(running, nullptr);
    const QString runningName = QFileInfo(running->path()).fileName();

    // Renames at once: left gains .removing and its lock is gone, names already ending in
    // .removing stay as they are, and the running install is untouched.
    SetLeftStagingFoldersAside(root.path());
    QStringList aside{name + QStringLiteral(".removing"), QStringLiteral(".install-Earlie.removing"),
                      QStringLiteral(".install-Linked.removing"), runningName, runningName + QStringLiteral(".lock")};
    aside.sort();
    EXPECT_EQ(entries(root.path()), aside);
    EXPECT_TRUE(QFileInfo::exists(root.filePath(name + QStringLiteral(".removing/deep/addin.xml"))));

    QStringList kept{QStringLiteral(".install-Linked.removing"), runningName, runningName + QStringLiteral(".lock")};
    kept.sort();
    // The later removal takes the .removing folders but leaves the link of that name in place.
    // qWaitFor turns the event loop for up to a minute until the list matches, and prints the last
    // list if it never does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries(root.path()) == kept; }, 60000)) << Str(entries(root.path()).join(u','));
    EXPECT_EQ(entries(outside.path()), QStringList{QStringLiteral("keep.txt")});
}

// An earlier start that ended before its removal did may have left the very
// name a cut install's folder would be set aside under.
TEST(StagingFolder, a_start_whose_aside_name_is_taken_sets_the_folder_aside_under_another_and_removes_both)
{
    QTemporaryDir root;
    const QString left = addintest::CutInstallStage(root.path());
    ASSERT_FALSE(left.isEmpty());
    put(left + QStringLiteral("/deep/addin.xml"), "<addin id=\"left\"/>");
    const QString name = QFileInfo(left).fileName();
    const QString taken = name + QStringLiteral(".removing");
    // Occupies exactly the name left would be renamed to, with content that must survive the
    // renaming.
    put(root.filePath(taken + QStringLiteral("/earlier.bin")));

    SetLeftStagingFoldersAside(root.path());
    // At once: both set aside, each with what it held, neither removed yet.
    const QStringList now = entries(root.path());
    // Only two entries: the lock of left is already gone and nothing has been deleted yet.
    ASSERT_EQ(now.size(), 2) << Str(now.join(u','));
    EXPECT_TRUE(now.contains(taken));
    // The second entry is the renamed left, whose new name is not known in advance, so it is
    // whichever entry is not taken.
    QString other = now[0] == taken ? now[1] : now[0];
    EXPECT_TRUE(IsStagingName(other) && other.endsWith(QStringLiteral(".removing"))) << Str(other);
    EXPECT_EQ(entries(root.filePath(taken)), QStringList{QStringLiteral("earlier.bin")});
    EXPECT_TRUE(QFileInfo::exists(root.filePath(other + QStringLiteral("/deep/addin.xml"))));

    // Both the older folder and the renamed one go once the event loop runs, leaving root empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries(root.path()).isEmpty(); }, 60000))
        << Str(entries(root.path()).join(u','));
}

}  // namespace
