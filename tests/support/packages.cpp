/*
 * Writes zip archives for tests with libzip, patches a written archive's headers in place,
 * fingerprints a folder's files and removes folders. WritePackage queues in-memory entries and
 * zero-filled entries that a callback source makes on demand; libzip reads all of them only inside
 * zip_close. WriteLies follows the end-of-central-directory record to each central header and its
 * local header, and overwrites the name, size or CRC in both. Snapshot maps relative paths to
 * SHA-1 digests, and RemoveFolder deletes the files on up to 16 threads before removing the tree.
 */
#include "tests/support/packages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

#include <zip.h>

namespace testsupport {

namespace {

// The zero entry's bytes, made as libzip reads them.
struct ZeroSource {
    // The entry's full length; given counts the bytes handed out since the last open, so reopening
    // starts again at zero.
    zip_uint64_t size = 0;
    zip_uint64_t given = 0;
    zip_error_t error{};
};

// libzip's callback for a user source. READ hands out at most length zeros: with size 10 and
// length 4, reads return 4, 4, 2 and then 0, which ends the entry. FREE deletes the state made in
// WritePackage, so the source owns it.
zip_int64_t readZeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<ZeroSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->given = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The lesser of what is asked and what is left; it cannot underflow because given never
        // passes size.
        const zip_uint64_t piece = std::min(length, source->size - source->given);
        std::memset(data, 0, piece);
        source->given += piece;
        return static_cast<zip_int64_t>(piece);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid |= ZIP_STAT_SIZE;
        stat->size = source->size;
        // STAT answers with the size of the struct it filled.
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Only the commands handled above are listed; the default branch reports any other command
        // as unsupported.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Builds the value from the high byte down: bytes 01 02 03 04 at that offset give 0x04030201.
quint32 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

quint32 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes.at(at)) | (static_cast<quint32>(static_cast<unsigned char>(bytes.at(at + 1))) << 8);
}

// Low byte first, the inverse of littleEndian32.
void setLittleEndian32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void WritePackage(const QString& path, const Package& entries)
{
    WritePackage(path, entries, {});
}

void WritePackage(const QString& path, const Package& entries, const std::vector<ZeroEntry>& zeros)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    // Each buffer must stay alive and in place until zip_close reads it; a list keeps element
    // addresses fixed as more are pushed, and the 0 passed to zip_source_buffer means libzip does
    // not free them.
    std::list<QByteArray> contents;  // read by the sources at the close
    for (const auto& [name, content] : entries) {
        contents.push_back(content);
        zip_source_t* source = zip_source_buffer(archive, contents.back().constData(),
                                                 static_cast<zip_uint64_t>(contents.back().size()), 0);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    for (const ZeroEntry& zero : zeros) {
        // Handed to the source, which deletes it in readZeros on FREE.
        auto* state = new ZeroSource{static_cast<zip_uint64_t>(zero.size), 0, {}};
        zip_error_init(&state->error);
        zip_source_t* source = zip_source_function(archive, readZeros, state);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, zero.name.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zero.name.constData();
        // The fastest level still packs zeros a thousandfold.
        ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1), 0);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

void WriteLies(const QString& path, const std::vector<EntryLie>& lies)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The record sits at the archive's end, so it is searched for from the back.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0) << "no end of the central directory";
    // Offset 10 holds the total entry count, offset 16 the start of the central directory.
    const quint32 entries = littleEndian16(bytes, end + 10);
    qsizetype central = littleEndian32(bytes, end + 16);
    for (quint32 i = 0; i < entries; ++i) {
        ASSERT_EQ(bytes.mid(central, 4), QByteArray("PK\x01\x02", 4));
        const quint32 nameLength = littleEndian16(bytes, central + 28);
        // A central header is 46 fixed bytes plus name, extra and comment: a 5-byte name with
        // neither of the others puts the next one at central + 51.
        const qsizetype next = central + 46 + nameLength + littleEndian16(bytes, central + 30) + littleEndian16(bytes, central + 32);
        // Offset 42 of the central header points at the entry's local header.
        const qsizetype local = littleEndian32(bytes, central + 42);
        ASSERT_EQ(bytes.mid(local, 4), QByteArray("PK\x03\x04", 4));
        const QByteArray name = bytes.mid(central + 46, nameLength);
        for (const EntryLie& lie : lies) {
            if (lie.name != name)
                continue;
            if (!lie.newName.isEmpty()) {
                // An equal length keeps every later offset in the file valid.
                ASSERT_EQ(lie.newName.size(), name.size()) << name.constData();
                // The local header must hold a name of the same length, or the replacement at
                // local + 30 would overwrite other bytes.
                ASSERT_EQ(littleEndian16(bytes, local + 26), nameLength);
                bytes.replace(central + 46, nameLength, lie.newName);
                bytes.replace(local + 30, nameLength, lie.newName);
            }
            if (lie.claimedSize) {
                // Uncompressed size: offset 24 in the central header, 22 in the local one.
                setLittleEndian32(bytes, central + 24, *lie.claimedSize);
                setLittleEndian32(bytes, local + 22, *lie.claimedSize);
            }
            if (lie.crc) {
                // CRC: offset 16 in the central header, 14 in the local one.
                setLittleEndian32(bytes, central + 16, *lie.crc);
                setLittleEndian32(bytes, local + 14, *lie.crc);
            }
        }
        central = next;
    }
    // The length is unchanged, so writing over the file from the start replaces it whole.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::map<std::string, QByteArray> Snapshot(const QString& folder)
{
    std::map<std::string, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The key is the path below the folder, such as "a/b.txt"; the value is the 20-byte SHA-1.
        files[QDir(folder).relativeFilePath(path).toStdString()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

bool RemoveFolder(const QString& path)
{
    std::vector<QString> files;
    for (QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        files.push_back(it.next());
    // The disk takes the removals of several files at once about as fast as
    // one: the time goes in waiting for it.
    constexpr size_t kAtOnce = 16;
    std::vector<std::thread> removers;
    // One thread per stride start, so never more threads than files: with 40 files, thread 0
    // removes 0, 16, 32 and thread 8 removes 8, 24.
    for (size_t first = 0; first < kAtOnce && first < files.size(); ++first) {
        // files is only read by the threads and outlives them, since all are joined before
        // returning.
        removers.emplace_back([&files, first] {
            for (size_t i = first; i < files.size(); i += kAtOnce)
                QFile::remove(files[i]);
        });
    }
    for (std::thread& remover : removers)
        remover.join();
    // Removes the emptied folders and anything still left; its result is the answer.
    return QDir(path).removeRecursively();
}

}  // namespace testsupport
