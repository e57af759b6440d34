/*
 * Tests LoadReaderPortrait, which reads a reader's photograph from reader_portrait and writes it
 * to a portrait file in the client folder's DOC folder. The file's extension follows the format
 * found in the first bytes. The call shows the picture in the label and returns 1 for BMP, 2 for
 * GIF and 0 for JPG. A reader with no photograph gets the default picture and -1. A photograph
 * that cannot be shown, or a file that cannot be written, returns 0 and leaves the label as it
 * was.
 */
#include "core/config.h"
#include "core/libdb.h"
#include "core/portrait.h"

#include "db/schema.h"
#include "tests/support/fixtures.h"
#include "tests/support/testdatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A real picture of the format, padded to the size: the readers stop at the
// picture's own end.
QByteArray Picture(const char* format, qsizetype size)
{
    // An 8×6 image; any padding added after it lies past the picture's end, so the file size shows
    // whether every stored byte was written.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    if (qstrcmp(format, "GIF") == 0) {
        // Qt reads GIF but does not write it: a 1x1 GIF by hand.
        bytes = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
    }
    // Zero bytes pad the picture up to size; a picture already longer is left as it is.
    if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

class ReaderPortrait : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.createSchema();
        database.connectClient();
        defaultPicture = QPixmap(2, 2);
        defaultPicture.fill(Qt::red);
    }
    void TearDown() override { testsupport::ResetClientState(); }

    // Deletes before inserting, so each reader has at most one photograph row.
    void store(const QString& reader, const QByteArray& photograph)
    {
        auto session = database.connect();
        session->Execute("DELETE FROM reader_portrait WHERE p_cert_id = :r", {{"r", Variant(reader)}});
        session->Execute("INSERT INTO reader_portrait (p_cert_id, rearder_portrait) VALUES (:r, :p)",
                         {{"r", Variant(reader)}, {"p", Variant(photograph)}});
    }

    // The size of the named file under DOC; for a file that does not exist, QFileInfo gives 0.
    qint64 fileSize(const char* name) const { return QFileInfo(QDir(folder.filePath("DOC")).filePath(name)).size(); }

    testsupport::TestDatabase database;
    // A client folder whose configuration holds only an empty LIB-DATA section.
    testsupport::TestClientFolder folder{"[LIB-DATA]\r\n"};
    QLabel picture;
    QPixmap defaultPicture;
};

TEST_F(ReaderPortrait, the_format_comes_from_the_first_bytes_and_the_file_holds_exactly_the_photograph)
{
    struct Case {
        const char* format;
        qsizetype size;
        const char* file;
        qint16 result;
    } const cases[] = {
        {"BMP", 20480, "portrait.bmp", 1},   // two full chunks, then an empty read
        {"GIF", 100, "portrait.gif", 2},     // one short chunk
        {"JPG", 50000, "portrait.jpg", 0},
        {"JPG", 30000, "portrait.jpg", 0},   // a shorter one replaces the longer
        {"BMP", 10241, "portrait.bmp", 1},
    };
    // Each case stores a new photograph for the same reader; the shorter JPG after the longer one
    // checks that the file is cut to the new length.
    for (const Case& c : cases) {
        store("R1", Picture(c.format, c.size));
        picture.clear();
        EXPECT_EQ(LoadReaderPortrait("R1", picture, defaultPicture), c.result) << c.format << " " << c.size;
        EXPECT_EQ(fileSize(c.file), c.size) << c.format << " " << c.size;
        EXPECT_FALSE(picture.pixmap().isNull()) << c.format << " " << c.size;
    }
}

TEST_F(ReaderPortrait, a_reader_without_a_photograph_gets_the_default_picture)
{
    // No row for this reader gives -1 and the 2×2 default picture, and an empty stored photograph
    // is treated the same way.
    EXPECT_EQ(LoadReaderPortrait("NOBODY", picture, defaultPicture), -1);
    EXPECT_EQ(picture.pixmap().size(), QSize(2, 2));
    store("R2", QByteArray());
    EXPECT_EQ(LoadReaderPortrait("R2", picture, defaultPicture), -1);
}

TEST_F(ReaderPortrait, a_failure_keeps_the_picture_and_shows_nothing)
{
    store("R3", Picture("JPG", 5000));
    ASSERT_EQ(LoadReaderPortrait("R3", picture, defaultPicture), 0);
    const QSize shown = picture.pixmap().size();
    // These bytes begin like a BMP but hold no picture, so the call returns 0 and the label keeps
    // its last picture.
    store("R3", QByteArray("BM this is no picture"));
    EXPECT_EQ(LoadReaderPortrait("R3", picture, defaultPicture), 0);
    EXPECT_EQ(picture.pixmap().size(), shown);
    // Without the DOC folder nothing can be written, and even a valid GIF leaves the label
    // unchanged.
    ASSERT_TRUE(QDir(folder.filePath("DOC")).removeRecursively());
    store("R3", Picture("GIF", 64));
    EXPECT_EQ(LoadReaderPortrait("R3", picture, defaultPicture), 0) << "no DOC folder to write into";
    EXPECT_EQ(picture.pixmap().size(), shown);
}

}  // namespace
