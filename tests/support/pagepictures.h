#pragma once

// Pictures for the tests of what a page or a theme may show, and the
// pictures of a page in a browser pane.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QtEndian>

#include <cstdint>

namespace testsupport {

// A small PNG picture, as a page's or a package's pictures are.
inline QByteArray PngPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG picture whose header claims width by height pixels in 8-bit RGB, as
// a decoding bomb does: a few hundred bytes that would unpack into
// width × height × 4 bytes. Its pixel data stops after the first row, as
// nothing should read further than the header.
inline QByteArray PngClaiming(quint32 width, quint32 height)
{
    const auto crc32 = [](const QByteArray& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char c : bytes) {
            crc ^= static_cast<std::uint8_t>(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        return bigEndian(static_cast<quint32>(data.size())) + typed + bigEndian(crc32(typed));
    };
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts the length before the zlib stream.
    const QByteArray firstRow = qCompress(QByteArray(1 + 3 * static_cast<qsizetype>(width), '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", firstRow) +
           chunk("IEND", {});
}

// Whether the view, drawn as it stands, shows a pixel of that colour: a
// picture's own pixels, whatever name the document keeps the picture under.
inline bool DrawsColour(QTextBrowser& view, const QColor& colour)
{
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (line[x] == colour.rgb())
                return true;
        }
    }
    return false;
}

// Whether the page in the view shows the picture its src names: the view
// lays the page out and draws it, and the document then holds the picture,
// with a pixel that is not transparent (what stands for a refused picture
// is all transparent).
inline bool PictureShown(QTextBrowser& view, const QString& src)
{
    view.grab();
    const QVariant held = view.document()->resource(QTextDocument::ImageResource, QUrl(src));
    QImage picture;
    if (held.userType() == QMetaType::QPixmap)
        picture = held.value<QPixmap>().toImage();
    else if (held.userType() == QMetaType::QImage)
        picture = held.value<QImage>();
    else if (held.userType() == QMetaType::QByteArray)
        picture.loadFromData(held.toByteArray());
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

}  // namespace testsupport
