#pragma once

// The pictures of a page in a browser pane, for the tests of what a page may
// show.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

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

// Whether the page in the view shows the picture its src names: the view
// lays the page out and draws it, and the document then holds the picture.
inline bool PictureShown(QTextBrowser& view, const QString& src)
{
    view.grab();
    const QVariant picture = view.document()->resource(QTextDocument::ImageResource, QUrl(src));
    if (picture.userType() == QMetaType::QPixmap)
        return !picture.value<QPixmap>().isNull();
    if (picture.userType() == QMetaType::QImage)
        return !picture.value<QImage>().isNull();
    QPixmap pixmap;
    return picture.userType() == QMetaType::QByteArray && pixmap.loadFromData(picture.toByteArray());
}

}  // namespace testsupport
