#pragma once

// What a benchmark process holds at a moment: the heap in use (mallinfo2:
// what its allocations hold, not what the allocator keeps free) and its
// resident memory, as a worker's system monitor shows it.

#include <malloc.h>
#include <unistd.h>

#include <QtGlobal>

#include <fstream>

namespace bench {

struct Held {
    qint64 heap = 0;
    qint64 resident = 0;
};

inline Held HeldNow()
{
    const struct mallinfo2 info = mallinfo2();
    Held now;
    now.heap = static_cast<qint64>(info.uordblks + info.hblkhd);
    std::ifstream statm("/proc/self/statm");
    qint64 size = 0;
    qint64 pages = 0;
    statm >> size >> pages;
    now.resident = pages * sysconf(_SC_PAGESIZE);
    return now;
}

inline double Megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / (1 << 20);
}

}  // namespace bench
