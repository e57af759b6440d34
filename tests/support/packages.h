#pragma once

// Zip packages the tests write (the add-in and theme packages the managers
// install) and what a folder holds afterwards.

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A package: entry names (folders by their path, "/" between them) and
// contents, in archive order.
using Package = std::vector<std::pair<QByteArray, QByteArray>>;
// Writes the package as a zip archive at the path; a failure of the test when it cannot.
void WritePackage(const QString& path, const Package& entries);

// A small green picture as PNG bytes.
QByteArray pngBytes();

// Every file under the folder (hidden ones too), by its path relative to the
// folder, with a digest of its bytes.
std::map<std::string, QByteArray> Snapshot(const QString& folder);

}  // namespace testsupport
