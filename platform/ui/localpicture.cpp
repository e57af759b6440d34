#include "platform/ui/localpicture.h"

#include "platform/text/localfile.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>

#include <algorithm>
#include <optional>

namespace ui {

namespace {

// The picture, or a null image with the size the header claimed in tooLarge
// when its pixels would not fit the limit.
QImage decodeWithin(const QByteArray& bytes, qint64 pixelLimit, QSize& tooLarge)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header tells the size before a single pixel is unpacked: a picture
    // of a few kilobytes may claim 20000 by 20000 pixels.
    const QSize size = reader.size();
    if (size.isValid()) {
        const QImage::Format kind = reader.imageFormat();
        const qint64 bitsPerPixel =
            kind == QImage::Format_Invalid ? 32 : std::max(1, int{QImage::toPixelFormat(kind).bitsPerPixel()});
        // Rows are padded to whole 32-bit words, as the image holds them.
        const qint64 bytesPerLine = (qint64{size.width()} * bitsPerPixel + 31) / 32 * 4;
        if (bytesPerLine * size.height() > pixelLimit) {
            tooLarge = size;
            return {};
        }
    }
    return reader.read();
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1×%2 像素").arg(size.width()).arg(size.height());
}

}  // namespace

QImage DecodePicture(const QByteArray& bytes, qint64 pixelLimit, QString* refusal)
{
    QSize tooLarge;
    QImage picture = decodeWithin(bytes, pixelLimit, tooLarge);
    if (refusal)
        *refusal = tooLarge.isValid() ? QStringLiteral("图片太大：%1").arg(sizeText(tooLarge)) : QString();
    return picture;
}

QImage ReadLocalPicture(const QString& path, qint64 fileLimit, qint64 pixelLimit, QString* refusal)
{
    if (refusal)
        refusal->clear();
    const std::optional<QByteArray> bytes = text::ReadRegularFile(path, fileLimit, refusal);
    if (!bytes)
        return {};
    QSize tooLarge;
    QImage picture = decodeWithin(*bytes, pixelLimit, tooLarge);
    if (tooLarge.isValid() && refusal)
        *refusal = QStringLiteral("图片太大：%1（%2）").arg(path, sizeText(tooLarge));
    return picture;
}

}  // namespace ui
