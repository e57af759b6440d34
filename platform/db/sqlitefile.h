#pragma once

#include <QString>

#include <cstdint>

struct sqlite3_file;
struct sqlite3_vfs;

namespace db {

// A SQLite library's file, or its write-ahead log, read through SQLite's own
// file layer rather than opened beside it. The locks the process's sessions
// hold on the file (the shared lock that tells another process the library
// is in use) are POSIX locks, the process's and not a descriptor's: closing
// any descriptor of the file drops them all, after which the next process to
// close the library takes itself for the last one, checkpoints the log and
// deletes it under the sessions still writing to it. SQLite keeps a
// descriptor it is asked to close open while the process holds locks on the
// file, so a file read through it leaves them in place. Read-only; nothing is
// created.
class SqliteFileReader {
public:
    enum class Part { Database, WriteAheadLog };

    // The library's file at databasePath, or its write-ahead log beside it;
    // not open (isOpen false) when it is not there or cannot be read.
    SqliteFileReader(const QString& databasePath, Part part);
    ~SqliteFileReader();
    SqliteFileReader(const SqliteFileReader&) = delete;
    SqliteFileReader& operator=(const SqliteFileReader&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // The file's size in bytes; -1 when it cannot be told.
    std::int64_t size() const;
    // Reads bytes from offset into buffer; false when the read failed or
    // ended before the bytes asked for.
    bool read(char* buffer, std::int64_t bytes, std::int64_t offset);

private:
    sqlite3_vfs* m_vfs = nullptr;
    sqlite3_file* m_file = nullptr;
    // The name the file layer was given, freed after the close.
    const char* m_name = nullptr;
};

// Whether any session, of this process or another, has the SQLite library at
// databasePath open, asked of SQLite itself: a connection of its own takes
// the file's exclusive lock at once (no wait), which every open session's
// shared lock refuses, and lets it go again; when it got the lock, its close
// leaves the file whole with its log checkpointed. Nothing is created. False
// when the file is not there or is no library SQLite can lock.
bool SqliteLibraryInUse(const QString& databasePath);

}  // namespace db
