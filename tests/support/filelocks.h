#pragma once

// The POSIX record locks a process holds on a file, as the system lists them
// in /proc/locks: SQLite's sessions hold them on a library's file and its
// -shm while it is open, and a descriptor of the file closed anywhere in the
// process drops them all.
//
//     EXPECT_GT(testsupport::PosixLocksHeld(::getpid(), databasePath), 0);

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>

namespace testsupport {

// How many locks the process holds on the file now (a lock it waits for does
// not count); -1 when the file or the list cannot be read.
inline int PosixLocksHeld(qint64 pid, const QString& path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return -1;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray process = QByteArray::number(pid);
    const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(file.st_ino));
    int held = 0;
    // "1: POSIX  ADVISORY  READ 1234 fe:00:10952865 1073741826 1073742335";
    // a waiter's line has "->" before POSIX. The device is left out: a
    // layered file system lists another number than stat gives.
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4] == process && fields[5].endsWith(inode))
            ++held;
    }
    return held;
}

}  // namespace testsupport
