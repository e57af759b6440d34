/*
 * Checks ResolvePath and RemoveFolderInside. ResolvePath maps a path written with backslashes or
 * slashes and in any letter case onto the names that exist under a base folder. RemoveFolderInside
 * deletes a folder only when it lies strictly inside a container. The tests build a tree in a
 * temporary folder and compare results against the real spellings. The removal tests check after
 * every attempt that nothing outside the target was touched.
 */
#include "platform/text/paths.h"
#include "tests/platform/text/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testfiles::PutBytes;
using testfiles::ReadBytes;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
    }

    // Joins with a forward slash, the form the expected resolved paths are compared in.
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    void makeFolder(const QString& relative) const { ASSERT_TRUE(QDir(root).mkpath(relative)) << relative.toStdString(); }
    void makeFile(const QString& relative, const QByteArray& content = "x") const { PutBytes(path(relative), content); }

    QTemporaryDir dir;
    QString root;
};

TEST_F(PathsTest, resolves_each_component_without_regard_to_case)
{
    makeFolder(QStringLiteral("cfg/Bm/BASEPARAM"));
    makeFile(QStringLiteral("cfg/Bm/BASEPARAM/bm_marcidx.INI"));
    makeFolder(QStringLiteral("Lt"));
    makeFile(QStringLiteral("Lt/BarReadRule.ini"));
    makeFolder(QStringLiteral("Dup"));
    makeFolder(QStringLiteral("DUP"));
    makeFolder(QStringLiteral("dUp"));

    // Among Dup, DUP and dUp, dup has no exact match and resolves to DUP, which sorts first
    // because upper-case letters come before lower-case ones in character code order. A ..
    // component is kept as written, not folded away.
    const QList<std::pair<QString, QString>> cases = {
        {"CFG\\BM\\BaseParam\\BM_MarcIDX.ini", "cfg/Bm/BASEPARAM/bm_marcidx.INI"},
        {"cfg/bm/baseparam/", "cfg/Bm/BASEPARAM"},
        {"Lt\\BarReadRule.ini", "Lt/BarReadRule.ini"},
        {"LT\\\\New\\File.txt", "Lt/New/File.txt"},   // missing parts keep their case
        {"CFG\\Update\\ver.ini", "cfg/Update/ver.ini"},
        {".\\cfg\\.\\BM", "cfg/Bm"},
        {"\\cfg", "cfg"},                               // still under the base
        {"Dup", "Dup"},                                 // the exact spelling wins
        {"dup", "DUP"},                                 // else the first in name order
        {"cfg\\..\\Lt", "cfg/../Lt"},
    };
    for (const auto& [written, expected] : cases) {
        // Each case is resolved both as a base plus a relative part and as one combined path with
        // a backslash, and both must give the same result.
        EXPECT_EQ(text::ResolvePath(root, written).toStdString(), path(expected).toStdString()) << written.toStdString();
        EXPECT_EQ(text::ResolvePath(root + QLatin1Char('\\') + written).toStdString(), path(expected).toStdString())
            << written.toStdString();
    }
    // A trailing slash on the base is dropped when nothing is appended.
    EXPECT_EQ(text::ResolvePath(root + QStringLiteral("/"), QString()), root);
}

// The message centre deletes one folder per message under InfoCenter\News.
class RemoveFolderInsideTest : public PathsTest {
protected:
    // Builds a target folder with nested content, a sibling of the container, a loose file inside
    // it, and a link inside the container that points at a folder outside.
    void SetUp() override
    {
        PathsTest::SetUp();
        container = path(QStringLiteral("InfoCenter/News"));
        makeFolder(QStringLiteral("InfoCenter/News/K1/pages"));
        makeFile(QStringLiteral("InfoCenter/News/K1/news.xml"));
        makeFile(QStringLiteral("InfoCenter/News/K1/pages/index.htm"));
        makeFolder(QStringLiteral("InfoCenter/Other"));
        makeFile(QStringLiteral("InfoCenter/News/tmp1.tmp"));
        makeFolder(QStringLiteral("outside/sub"));
        makeFile(QStringLiteral("outside/sub/keep.txt"), "keep");
        ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("InfoCenter/News/link"))));
    }

    // True while the outside file, the container and its sibling all still exist, so any removal
    // that reaches too far shows up.
    bool intact() const
    {
        return ReadBytes(path(QStringLiteral("outside/sub/keep.txt"))) == "keep" &&
               QFileInfo(container).isDir() && QFileInfo(path(QStringLiteral("InfoCenter/Other"))).isDir();
    }

    QString container;
};

TEST_F(RemoveFolderInsideTest, refuses_every_target_that_is_not_strictly_inside)
{
    // Refused: the container itself with or without a slash, its parent and its sibling, the link
    // and a path through it, a .. path that leaves the container, a missing entry, a plain file,
    // the temporary root and the filesystem root.
    const QStringList refused = {
        container,
        container + QStringLiteral("/"),
        path(QStringLiteral("InfoCenter")),
        path(QStringLiteral("InfoCenter/Other")),
        path(QStringLiteral("InfoCenter/News/link")),
        path(QStringLiteral("InfoCenter/News/link/sub")),
        path(QStringLiteral("InfoCenter/News/K1/../../Other")),
        path(QStringLiteral("InfoCenter/News/missing")),
        path(QStringLiteral("InfoCenter/News/tmp1.tmp")),
        root,
        QStringLiteral("/"),
    };
    for (const QString& target : refused) {
        EXPECT_FALSE(text::RemoveFolderInside(target, container)) << target.toStdString();
        EXPECT_TRUE(intact()) << target.toStdString();
    }
    // K1 must survive every refused call.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("InfoCenter/News/K1/news.xml"))));
    // When the container does not exist, even a real target is refused.
    EXPECT_FALSE(text::RemoveFolderInside(path(QStringLiteral("InfoCenter/News/K1")), path(QStringLiteral("nowhere"))));
}

TEST_F(RemoveFolderInsideTest, removes_a_subfolder_with_everything_in_it_but_follows_no_link)
{
    // The readonly folder lacks its owner's write bit, yet its contents must still go; escape
    // links to an outside folder that must survive.
    makeFolder(QStringLiteral("InfoCenter/News/K2/readonly"));
    makeFile(QStringLiteral("InfoCenter/News/K2/readonly/news.xml"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/sub")), path(QStringLiteral("InfoCenter/News/K2/escape"))));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("InfoCenter/News/K2/readonly")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    EXPECT_TRUE(text::RemoveFolderInside(path(QStringLiteral("InfoCenter/News/K2")), container));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("InfoCenter/News/K2"))));
    EXPECT_TRUE(intact());

    // Written as the system writes it, in another case.
    EXPECT_TRUE(text::RemoveFolderInside(root + QStringLiteral("\\INFOCENTER\\news\\k1"),
                                         root + QStringLiteral("\\infocenter\\NEWS\\")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("InfoCenter/News/K1"))));
    EXPECT_TRUE(intact());
    // The link inside the container is neither followed nor removed when K1 is deleted.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("InfoCenter/News/link"))).isSymLink());
}

}  // namespace
