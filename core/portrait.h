#pragma once

#include <QString>

class QLabel;
class QPixmap;

// Copies a reader's photograph from reader_portrait into DOC/portrait.bmp,
// .gif or .jpg (by its first bytes) and shows it in the picture control: 1
// BMP, 2 GIF, 0 anything else (read as JPEG); -1 when the reader has none and
// the default picture was set. On a failure the control keeps its picture
// and the result is 0; nothing is shown or logged.
qint16 LoadReaderPortrait(const QString& certId, QLabel& picture, const QPixmap& defaultPicture);
