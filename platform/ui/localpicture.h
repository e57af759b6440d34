#pragma once

// Pictures that something from outside names (a page, a theme, an add-in's
// descriptor): the file may be a device, a FIFO, a link to either or a file
// of any size, and its few bytes may unpack into gigabytes of pixels. Every
// such picture is read and decoded here, so that none blocks the window or
// takes the machine's memory.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

// The most a picture may unpack into, in bytes of pixels.
inline constexpr qint64 kPicturePixelLimit = qint64{128} * 1024 * 1024;

// The picture the bytes hold, unpacked only when the size its header gives
// fits pixelLimit. A null image when they hold none; refusal (when given)
// then says why for a picture too large to unpack and is empty otherwise.
// The kind of picture is told by the bytes alone, whatever a name says.
QImage DecodePicture(const QByteArray& bytes, qint64 pixelLimit, QString* refusal = nullptr);

// The picture of a local file, read only when it is a regular file of at
// most fileLimit bytes, opened without waiting and never through a link in
// its last component (text::ReadRegularFile), and decoded as DecodePicture
// decodes. A null image when it does not load; refusal (when given) says why
// the file was not read (missing, not a regular file, too large) or its
// picture refused (too many pixels), and is empty for a file read whole that
// holds no picture.
QImage ReadLocalPicture(const QString& path, qint64 fileLimit, qint64 pixelLimit = kPicturePixelLimit,
                        QString* refusal = nullptr);

}  // namespace ui
