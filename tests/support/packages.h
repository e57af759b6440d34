#pragma once

// Zip packages the tests write (the add-in and theme packages the managers
// install) and what a folder holds afterwards.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A package: entry names (folders by their path, "/" between them) and
// contents, in archive order.
using Package = std::vector<std::pair<QByteArray, QByteArray>>;
// Writes the package as a zip archive at the path; a failure of the test when it cannot.
void WritePackage(const QString& path, const Package& entries);

// An entry of that many zero bytes, made while the archive is written: a
// package that unpacks to a gigabyte takes a megabyte or so on disk and
// nothing in the test's memory.
struct ZeroEntry {
    QByteArray name;
    qint64 size = 0;
};
// The package's entries, then the zero entries.
void WritePackage(const QString& path, const Package& entries, const std::vector<ZeroEntry>& zeros);

// What a hostile package says of its entries that is not so, written into
// both headers of every entry of that name: another name of the same length
// (two entries of one name, which no archiver writes), the size it claims
// unpacked, its CRC.
struct EntryLie {
    QByteArray name;
    QByteArray newName = {};
    std::optional<quint32> claimedSize = {};
    std::optional<quint32> crc = {};
};
void WriteLies(const QString& path, const std::vector<EntryLie>& lies);

// Every file under the folder (hidden ones too), by its path relative to the
// folder, with a digest of its bytes.
std::map<std::string, QByteArray> Snapshot(const QString& folder);

// Removes a folder and everything in it, its files many at a time. On a file
// system that hands each freed block back to the disk (mounted "discard")
// every removal of a file that reached the disk waits for the disk: ten
// thousand removed one by one took 18 s on a virtual machine. False when
// something stayed.
bool RemoveFolder(const QString& path);

}  // namespace testsupport
