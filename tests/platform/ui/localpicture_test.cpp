/*
 * Checks that a local picture is read only from a regular file within a byte bound, and decoded
 * only within a pixel bound, with a refusal text that gives the reason. The first test writes one
 * file per case into a temporary directory and reads each through ReadLocalPicture. The second
 * runs DecodePicture on a huge claimed size inside a child process and bounds its memory growth.
 */
#include "platform/ui/localpicture.h"
#include "tests/support/childpeak.h"
#include "tests/support/pagepictures.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::Str;

TEST(LocalPicture, only_a_regular_file_of_bounded_size_and_pixels_is_decoded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString picture = put("pic.png", testsupport::PngPicture());
    const QString text = put("note.png", "no picture at all");
    const QString bomb = put("bomb.png", testsupport::PngClaiming(20000, 20000));
    const QString big = put("big.png", testsupport::PngPicture());
    // One byte past the 1024-byte bound given to ReadLocalPicture below, so a valid picture is
    // refused for its size alone.
    ASSERT_TRUE(QFile::resize(big, 1025));
    const QString fifo = dir.filePath(u"pipe.png"_qs);
    // Opening a FIFO that has no writer blocks a reader, so this case can only pass if it is
    // refused by its kind.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(u"link.png"_qs);
    ASSERT_TRUE(QFile::link(picture, link));
    struct Case {
        QString path;
        QSize size;          // invalid: no picture
        QString refusal;     // the start of the reason given
    } const cases[] = {
        {picture, QSize(8, 8), QString()},
        {text, QSize(), QString()},
        {bomb, QSize(), u"图片太大：%1（20000×20000 像素）"_qs.arg(bomb)},
        {big, QSize(), u"文件太大"_qs},
        {fifo, QSize(), u"不是普通文件"_qs},
        {u"/dev/zero"_qs, QSize(), u"不是普通文件"_qs},
        // The caller follows links it takes; a link itself is not read.
        {link, QSize(), u"不是普通文件"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.path));
        QString refusal;
        const QImage image = ui::ReadLocalPicture(c.path, 1024, ui::kPicturePixelLimit, &refusal);
        // A null QImage has size 0×0, so every case without a picture is compared against that.
        EXPECT_EQ(image.size(), c.size.isValid() ? c.size : QSize(0, 0));
        // Only the start of a refusal is fixed; text that is no picture gives no refusal, just an
        // empty image.
        EXPECT_TRUE(c.refusal.isEmpty() ? refusal.isEmpty() : refusal.startsWith(c.refusal)) << Str(refusal);
    }
}

TEST(LocalPicture, a_picture_claiming_more_pixels_than_the_bound_is_refused_before_it_is_unpacked)
{
    const QByteArray bomb = testsupport::PngClaiming(20000, 20000);
    // Unpacked, 20000×20000 would be 400 million pixels, so the decode runs in a child where a
    // crash is contained and peak memory can be measured.
    const auto outcome = testsupport::RunInChild([&] {
        QString refusal;
        const QImage image = ui::DecodePicture(bomb, ui::kPicturePixelLimit, &refusal);
        return image.isNull() && refusal == u"图片太大：20000×20000 像素"_qs;
    });
    ASSERT_TRUE(outcome) << "the child crashed";
    EXPECT_TRUE(outcome->report);
    // Growth under 16 MiB shows the refusal came from the claimed size, before any pixels were
    // unpacked.
    EXPECT_LT(outcome->peakGrowthKiB, 16 * 1024);
    // Within the bound, the same kind of picture is unpacked.
    QString refusal;
    // The 8×8 picture passes a bound of 256 and fails 255, so the bound sits exactly at its 64
    // pixels times 4.
    EXPECT_FALSE(ui::DecodePicture(testsupport::PngPicture(), 256, &refusal).isNull());
    EXPECT_TRUE(refusal.isEmpty()) << Str(refusal);
    EXPECT_TRUE(ui::DecodePicture(testsupport::PngPicture(), 255, &refusal).isNull());
    EXPECT_EQ(Str(refusal), "图片太大：8×8 像素");
}

}  // namespace
