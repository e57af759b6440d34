#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Local files named by something that came from outside (a page, a package):
// the name may point at a device, a FIFO, a link out of its folder or a file
// of any size, and none of them may block, exhaust or reach past the folder.
namespace text {

// Puts the message in *error where the caller asked for one.
void SetError(QString* error, const QString& message);

// The path with every link and "." or ".." resolved, when it names an
// existing entry strictly inside folder (itself resolved the same way);
// empty otherwise.
QString CanonicalPathInside(const QString& path, const QString& folder);

// The bytes of a regular file of at most limit bytes. A link in the last
// component, a FIFO or a device is refused without being opened, and were
// the entry to change meanwhile, the opening neither follows such a link nor
// waits for a FIFO's writer or a device; the opened file is checked again
// and read no further than the limit, however it grows meanwhile. Nothing,
// with the reason in error, for anything else.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit, QString* error = nullptr);

}  // namespace text
