#include "platform/db/sqlitefile.h"

#include <QFile>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

namespace db {

SqliteFileReader::SqliteFileReader(const QString& databasePath, Part part)
{
    m_vfs = sqlite3_vfs_find(nullptr);
    if (!m_vfs)
        return;
    // The name in the form SQLite hands its file layer: the library's file
    // with its journal and log names, whose log name is the one its sessions
    // open.
    const QByteArray path = QFile::encodeName(databasePath);
    const QByteArray journal = path + "-journal";
    const QByteArray wal = path + "-wal";
    const sqlite3_filename name = sqlite3_create_filename(path.constData(), journal.constData(), wal.constData(), 0, nullptr);
    if (!name)
        return;
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(m_vfs->szOsFile));
    if (!file) {
        sqlite3_free_filename(name);
        return;
    }
    std::memset(file, 0, static_cast<size_t>(m_vfs->szOsFile));
    const int kind = part == Part::Database ? SQLITE_OPEN_MAIN_DB : SQLITE_OPEN_WAL;
    const char* opened = part == Part::Database ? name : sqlite3_filename_wal(name);
    int flags = 0;
    const int rc = m_vfs->xOpen(m_vfs, opened, file, SQLITE_OPEN_READONLY | kind, &flags);
    if (rc == SQLITE_OK) {
        m_file = file;
    } else {
        // A failed open may still have set its methods, to be closed.
        if (file->pMethods)
            file->pMethods->xClose(file);
        sqlite3_free(file);
    }
    m_name = name;
}

SqliteFileReader::~SqliteFileReader()
{
    if (m_file) {
        m_file->pMethods->xClose(m_file);
        sqlite3_free(m_file);
    }
    if (m_name)
        sqlite3_free_filename(m_name);
}

std::int64_t SqliteFileReader::size() const
{
    if (!m_file)
        return -1;
    sqlite3_int64 bytes = 0;
    return m_file->pMethods->xFileSize(m_file, &bytes) == SQLITE_OK ? bytes : -1;
}

bool SqliteFileReader::read(char* buffer, std::int64_t bytes, std::int64_t offset)
{
    if (!m_file || bytes <= 0 || bytes > INT32_MAX)
        return false;
    return m_file->pMethods->xRead(m_file, buffer, static_cast<int>(bytes), offset) == SQLITE_OK;
}

bool SqliteLibraryInUse(const QString& databasePath)
{
    if (!QFile::exists(databasePath))
        return false;
    sqlite3* connection = nullptr;
    const QByteArray path = QFile::encodeName(databasePath);
    int rc = sqlite3_open_v2(path.constData(), &connection, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(connection, 0);
        // Exclusive from its first access, also in the log mode, where the
        // lock is the file's own and not the shared memory's.
        rc = sqlite3_exec(connection,
                          "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master; COMMIT;",
                          nullptr, nullptr, nullptr);
    }
    const bool inUse = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
    sqlite3_close_v2(connection);
    return inUse;
}

}  // namespace db
