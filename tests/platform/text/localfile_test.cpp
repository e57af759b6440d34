/*
 * Checks two helpers for local files. ReadRegularFile returns a file's bytes only for a regular
 * file no larger than a limit, and otherwise returns nothing along with an error text.
 * CanonicalPathInside returns a path's canonical form only when it lies strictly inside a folder
 * once links are resolved. Each test builds files, folders and symbolic links in a fresh temporary
 * folder.
 */
#include "platform/text/localfile.h"
#include "tests/platform/text/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocalFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString at(const QString& relative) const { return dir.filePath(relative); }
    // Creates the parent folders first so a test can name nested paths directly, then returns the
    // full path.
    QString put(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        testfiles::PutBytes(at(relative), bytes);
        return at(relative);
    }

    QTemporaryDir dir;
};

TEST_F(LocalFileTest, only_a_regular_file_within_the_limit_is_read)
{
    constexpr qint64 limit = 10;
    put(u"ten"_qs, "0123456789");
    put(u"eleven"_qs, "0123456789A");
    put(u"empty"_qs, {});
    QDir().mkpath(at(u"folder"_qs));
    ASSERT_TRUE(QFile::link(at(u"ten"_qs), at(u"link"_qs)));
    // A limit of 10 admits the ten-byte file and refuses the eleven-byte one. An empty file yields
    // an empty array, while a folder, a link even to an accepted file, a missing path and a device
    // are all refused.
    struct Case {
        QString path;
        std::optional<QByteArray> bytes;
    } const cases[] = {
        {at(u"ten"_qs), QByteArray("0123456789")},
        {at(u"empty"_qs), QByteArray()},
        {at(u"eleven"_qs), std::nullopt},
        {at(u"folder"_qs), std::nullopt},
        {at(u"link"_qs), std::nullopt},
        {at(u"missing"_qs), std::nullopt},
        {u"/dev/zero"_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        const std::optional<QByteArray> bytes = text::ReadRegularFile(c.path, limit, &error);
        EXPECT_EQ(bytes, c.bytes);
        // The error text is set exactly when nothing is read.
        EXPECT_EQ(error.isEmpty(), c.bytes.has_value()) << error.toStdString();
    }
}

TEST_F(LocalFileTest, a_path_is_inside_a_folder_only_with_its_links_resolved)
{
    const QString folder = at(u"page"_qs);
    put(u"page/a.png"_qs, "a");
    put(u"page/img/b.png"_qs, "b");
    put(u"secret.png"_qs, "s");
    put(u"pagex/c.png"_qs, "c");
    ASSERT_TRUE(QFile::link(at(u"secret.png"_qs), at(u"page/out.png"_qs)));
    ASSERT_TRUE(QFile::link(u"a.png"_qs, at(u"page/in.png"_qs)));
    ASSERT_TRUE(QFile::link(at(u"."_qs), at(u"page/up"_qs)));
    const QString real = QFileInfo(folder).canonicalFilePath();
    // out.png links outside, in.png links by a relative name to a sibling, and up links to the
    // parent, so only the resolved target decides. pagex merely shares the folder's name as a
    // prefix, and the folder itself does not count as inside.
    struct Case {
        QString path;
        QString inside;  // what the check answers
    } const cases[] = {
        {at(u"page/a.png"_qs), real + u"/a.png"_qs},
        {at(u"page/img/b.png"_qs), real + u"/img/b.png"_qs},
        {at(u"page/in.png"_qs), real + u"/a.png"_qs},
        {at(u"page/img/../a.png"_qs), real + u"/a.png"_qs},
        {at(u"page/../secret.png"_qs), QString()},
        {at(u"page/out.png"_qs), QString()},
        {at(u"page/up/secret.png"_qs), QString()},
        {at(u"pagex/c.png"_qs), QString()},
        {folder, QString()},
        {at(u"page/missing.png"_qs), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(text::CanonicalPathInside(c.path, folder).toStdString(), c.inside.toStdString());
    }
}

}  // namespace
